// The tag reader's searches (block filters, the per-group tag index) against
// a literal transcription of its search rules, over random markup of every
// length around the block sizes: same groups, same field texts, whether a
// group is searched for its first field or through its index after many.
#include "fiscal/dfe/vuzLeitor.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>
#include <vector>

#include "platform/SysUtils.h"

namespace {

// ------------------------------------------------------------ the rules, literally

std::string Maiusculas(std::string Texto) {
  for (char& c : Texto)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return Texto;
}

// 1-based position, 0 when none.
size_t Pos(const std::string& Agulha, const std::string& Texto) {
  const size_t p = Texto.find(Agulha);
  return p == std::string::npos ? 0 : p + 1;
}

std::string Escapar(const std::string& Texto) {
  return std::regex_replace(Texto, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

// The content of a field: rCampo's steps 1 to 5.
std::string CampoLiteral(const std::string& Grupo, const std::string& TAG, const std::string& Parada) {
  const std::string G = Maiusculas(Grupo);
  const std::string T = Maiusculas(Trim(TAG));
  const size_t ini = Pos("<" + T + ">", G);
  size_t fim;
  if (!Trim(Parada).empty()) {
    fim = Pos("<" + Maiusculas(Trim(Parada)) + ">", G);
    std::smatch parada;
    if (fim == 0 && std::regex_search(G, parada, std::regex("<" + Escapar(Maiusculas(Trim(Parada))) + "[ \t\r\n]")))
      fim = static_cast<size_t>(parada.position(0)) + 1;
    if (fim == 0) fim = ini;
  } else {
    fim = Pos("</" + T + ">", G);
  }
  if (fim < ini) return "";
  size_t inicio;  // 1-based
  if (ini == 0) {
    // A start tag with whitespace after the name, before the end: after its
    // ">"; else after the last ">" before the end.
    std::smatch achado;
    const bool comEspaco = std::regex_search(G, achado, std::regex("<" + Escapar(T) + "[ \t\r\n]")) &&
                           static_cast<size_t>(achado.position(0)) < fim;
    const size_t maior = comEspaco ? Grupo.find('>', static_cast<size_t>(achado.position(0)))
                                   : Grupo.substr(0, fim).rfind('>');
    inicio = maior == std::string::npos ? 1 : maior + 2;
  } else {
    inicio = ini + T.size() + 2;
  }
  const size_t fechamento = Pos("</" + T + ">", G);
  if (fechamento == 0 || fechamento < inicio) return "";
  return Trim(Grupo.substr(inicio - 1, fechamento - inicio));
}

// rExtrai's steps 2 to 6 on the text of the level above.
std::string ExtraiLiteral(std::string Texto, const std::string& TagInicio, std::string TagFim, int item) {
  if (TagFim.empty()) TagFim = TagInicio;
  const auto PosFim = [&](const std::string& t) {
    size_t p = Pos("</" + TagFim + ">", t);
    return p != 0 ? p : Pos("</" + TagFim + ":", t);
  };
  for (int i = 1; i < item; ++i) {
    const size_t p = Pos("</" + TagFim + ">", Texto);
    Texto = p != 0 ? Texto.substr(std::min(Texto.size(), p - 1 + TagFim.size() + 3))
                   : Texto.substr(std::min(Texto.size(), TagFim.size() + 2));
  }
  Texto = Texto.substr(0, PosFim(Texto) + TagFim.size() + 2);
  // "<" + the name, whitespace and the attributes as written (when the tag
  // has some), then ">", else XML whitespace, else ":".
  const size_t branco = TagInicio.find(' ');
  const std::string abertura = "<" + Escapar(TagInicio.substr(0, branco)) +
                               (branco == std::string::npos ? "" : "[ \t\r\n]+" + Escapar(TagInicio.substr(branco + 1)));
  size_t ini = 0;
  for (const char* final : {">", "[ \t\r\n]", ":"}) {
    std::smatch achado;
    if (std::regex_search(Texto, achado, std::regex(abertura + final))) {
      ini = static_cast<size_t>(achado.position(0)) + 1;
      break;
    }
  }
  if (ini == 0) return "";
  Texto = Texto.substr(ini - 1);
  return TrimRight(Texto.substr(0, PosFim(Texto) + TagFim.size() + 2));
}

// ------------------------------------------------------------ random markup

const std::vector<std::string> CPedacos = {
    "<a>", "</a>", "<A>", "</A>", "<ab>", "</ab>", "<a x=\"1\">", "<a:b>", "</a:b>", "<b>", "</b>", "<B >",
    "</b>", "<x>", "</x>", "<", ">", "</", "texto", " ", "\r\n", "1", "<a<b>", "<!-- <a> -->", "</a:",
    "<a\n>", "<a\tx=\"1\">", "<a\r\n x=\"1\"\n>", "\t"};
const std::vector<std::string> CTags = {"a", "A", "ab", "b", "x", "a:b", "a x=\"1\"", ""};

std::string Marcacao(std::mt19937& Sorteio, size_t Pedacos) {
  std::uniform_int_distribution<size_t> pedaco(0, CPedacos.size() - 1);
  std::string texto;
  for (size_t i = 0; i < Pedacos; ++i) texto += CPedacos[pedaco(Sorteio)];
  return texto;
}

TEST(LeitorBusca, CamposComoAsRegras) {
  std::mt19937 sorteio(20240315);
  std::uniform_int_distribution<size_t> tag(0, CTags.size() - 1);
  for (size_t pedacos = 0; pedacos < 120; ++pedacos) {
    for (int repeticao = 0; repeticao < 6; ++repeticao) {
      TLeitor leitor;
      leitor.Grupo = Marcacao(sorteio, pedacos);
      // Many fields of one group: the first searched, the others through the index.
      for (int leitura = 0; leitura < 12; ++leitura) {
        const std::string TAG = CTags[tag(sorteio)];
        const std::string parada = leitura % 4 == 3 ? CTags[tag(sorteio)] : "";
        ASSERT_EQ(leitor.rCampo(tcEsp, TAG, parada).AsString(), CampoLiteral(leitor.Grupo, TAG, parada))
            << "grupo [" << leitor.Grupo << "] tag [" << TAG << "] parada [" << parada << "]";
      }
    }
  }
}

// A group changed in place, to another text of the same size, is searched
// as the new text.
TEST(LeitorBusca, GrupoTrocadoNoMesmoLugar) {
  TLeitor leitor;
  leitor.Grupo = "<g><a>1</a><b>2</b></g>";
  for (int i = 0; i < 5; ++i) EXPECT_EQ(leitor.rCampo(tcEsp, "a").AsString(), "1");
  leitor.Grupo = "<g><b>1</b><a>2</a></g>";
  EXPECT_EQ(leitor.rCampo(tcEsp, "a").AsString(), "2");
  leitor.Grupo[6] = '9';
  EXPECT_EQ(leitor.rCampo(tcEsp, "b").AsString(), "9");
}

TEST(LeitorBusca, GruposComoAsRegras) {
  std::mt19937 sorteio(20240316);
  std::uniform_int_distribution<size_t> tag(0, CTags.size() - 1);
  std::uniform_int_distribution<int> item(1, 3);
  for (size_t pedacos = 0; pedacos < 120; ++pedacos) {
    for (int repeticao = 0; repeticao < 6; ++repeticao) {
      TLeitor leitor;
      leitor.Arquivo = Marcacao(sorteio, pedacos);
      std::string nivel1;
      for (int extracao = 0; extracao < 8; ++extracao) {
        const std::string inicio = CTags[tag(sorteio)];
        const std::string fim = extracao % 3 == 2 ? CTags[tag(sorteio)] : "";
        const int n = item(sorteio);
        const std::string esperado = ExtraiLiteral(leitor.Arquivo, Trim(inicio), Trim(fim), n);
        ASSERT_EQ(leitor.rExtrai(1, inicio, fim, n), esperado)
            << "texto [" << leitor.Arquivo << "] inicio [" << inicio << "] fim [" << fim << "] item " << n;
        if (!esperado.empty()) nivel1 = esperado;
        // A level searches the group last cut at the level above.
        const std::string interno = CTags[tag(sorteio)];
        ASSERT_EQ(leitor.rExtrai(2, interno, "", 1), ExtraiLiteral(nivel1, Trim(interno), "", 1))
            << "nivel 1 [" << nivel1 << "] tag [" << interno << "]";
      }
    }
  }
}

// Every element in turn, each search starting where the one before ended:
// the elements rExtrai finds with item 1, 2, 3 ..., up to the first that
// has no closing tag left after it.
TEST(LeitorBusca, CadaElementoComoOsItens) {
  std::mt19937 sorteio(20240316);
  std::uniform_int_distribution<size_t> tag(0, CTags.size() - 2);  // a name, never empty
  for (size_t pedacos = 0; pedacos < 120; ++pedacos) {
    for (int repeticao = 0; repeticao < 6; ++repeticao) {
      const std::string texto = Marcacao(sorteio, pedacos);
      const std::string inicio = CTags[tag(sorteio)], fim = repeticao % 2 ? CTags[tag(sorteio)] : inicio;
      const std::string fechamento = "</" + Trim(fim) + ">";
      std::vector<std::string> esperados;
      size_t de = 0;
      for (int item = 1;; ++item) {
        const std::string elemento = ExtraiLiteral(texto, Trim(inicio), Trim(fim), item);
        if (elemento.empty()) break;
        esperados.push_back(elemento);
        de = texto.find(fechamento, de);
        if (de == std::string::npos) break;
        de += fechamento.size();
      }
      TLeitor leitor;
      leitor.Arquivo = texto;
      std::vector<std::string> lidos;
      const int total = leitor.rExtraiCada(1, inicio, fim, [&](int item) {
        EXPECT_EQ(item, static_cast<int>(lidos.size()) + 1);
        lidos.push_back(leitor.Grupo);
      });
      ASSERT_EQ(lidos, esperados) << "texto [" << texto << "] tags [" << inicio << "] [" << fim << "]";
      EXPECT_EQ(total, static_cast<int>(lidos.size()));
      EXPECT_EQ(leitor.Grupo, "");
    }
  }
}

}  // namespace
