#include "devices/VexoTagProcessor.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A processor with "<n>", "</n>" simple and "<b1>", "<ean13>" block tags;
// simple tags translate to "{tag}", blocks to "[tag:content]".
class Processador : public ::testing::Test {
protected:
  void SetUp() override {
    p.AddTags({"n", "</N>"}, {"Liga Negrito", "Desliga Negrito"}, false);
    p.AddTags({"<b1>", "<ean13>", "<ignorar_tags>"}, {"Bloco", "Barras"}, true);
    p.OnTraduzirTag = [](const std::string& tag, AnsiString& t) { t = "{" + tag + "}"; };
    p.OnTraduzirTagBloco = [](const std::string& tag, const AnsiString& conteudo, AnsiString& t) {
      t = "[" + tag + ":" + conteudo + "]";
    };
    p.OnAdicionarBlocoResposta = [this](const AnsiString& pedaco) { pedacos.push_back(pedaco); };
  }
  TVexoTagProcessor p;
  std::vector<std::string> pedacos;
};

TEST_F(Processador, TextoComTagsSimplesDesconhecidasEColchetesSoltos) {
  const struct {
    const char *Entrada, *Saida;
  } casos[] = {
      {"abc", "abc"},
      {"a<n>b</n>c", "a{<n>}b{</n>}c"},
      {"<N>x", "{<n>}x"},          // tags match whatever their case
      {"<x>y", "<x>y"},            // unknown: printed as written
      {"<ABC>", "<abc>"},          // ... in lower case
      {"a<b", "a<b"},              // a lone "<" stays
      {"<<n>", "<{<n>}"},          // the last "<" before ">" starts the tag
      {"<ean13>123", "123"},       // a block without its end: the opening tag goes
      {"<ean13>789</ean13>", "[<ean13>:789]"},
  };
  for (const auto& c : casos) EXPECT_EQ(p.DecodificarTagsFormatacao(c.Entrada), c.Saida) << c.Entrada;
}

TEST_F(Processador, PedacosDoNivelDeCimaSaoAvisados) {
  p.DecodificarTagsFormatacao("abc");
  EXPECT_EQ(pedacos, std::vector<std::string>{"abc"});
  pedacos.clear();
  p.DecodificarTagsFormatacao("x<b1><n>y</b1>z");
  // The block's own pieces (decoded inside) are not reported.
  EXPECT_EQ(pedacos, (std::vector<std::string>{"x", "[<b1>:{<n>}y]", "z"}));
}

TEST_F(Processador, BlocoAninhadoDoMesmoNomeTerminaNoPrimeiroFechamento) {
  // The content a<b1>b decodes to ab (the inner opening tag has no end of
  // its own); c and the second closing tag follow outside, the tag printed
  // as it is not registered.
  EXPECT_EQ(p.DecodificarTagsFormatacao("<b1>a<b1>b</b1>c</b1>"), "[<b1>:ab]c</b1>");
}

TEST_F(Processador, IgnorarTagsEDesligarATraducao) {
  EXPECT_EQ(p.DecodificarTagsFormatacao("<ignorar_tags><n>x</n></ignorar_tags>"), "<n>x</n>");
  p.IgnorarTags = true;
  EXPECT_EQ(p.DecodificarTagsFormatacao("<n>x</n><b1>y<n></b1>"), "xy<n>");
  p.IgnorarTags = false;
  p.TraduzirTags = false;
  EXPECT_EQ(p.DecodificarTagsFormatacao("<n>x</n>"), "<n>x</n>");
}

TEST_F(Processador, SemTradutorDeBlocoOConteudoBrutoSai) {
  p.OnTraduzirTagBloco = nullptr;
  EXPECT_EQ(p.DecodificarTagsFormatacao("<b1><n>z</b1>"), "<n>z");
}

TEST_F(Processador, ExcecaoDoTradutorRestauraAProfundidade) {
  p.OnTraduzirTag = [](const std::string&, AnsiString&) { throw std::runtime_error("falhou"); };
  EXPECT_THROW(p.DecodificarTagsFormatacao("<b1><n></b1>"), std::runtime_error);
  p.OnTraduzirTag = [](const std::string& tag, AnsiString& t) { t = "{" + tag + "}"; };
  pedacos.clear();
  p.DecodificarTagsFormatacao("a");
  EXPECT_EQ(pedacos, std::vector<std::string>{"a"});  // back at the top level
}

TEST_F(Processador, ListaDeTagsEBuscas) {
  TVexoTag tag;
  tag.SetNome(" </CORTE> ");
  EXPECT_EQ(tag.Nome(), "</corte>");
  tag.SetNome("n");
  EXPECT_EQ(tag.Nome(), "<n>");
  p.AddTags({"<n>"}, {}, true);  // registered twice: found first as registered first
  EXPECT_FALSE(p.Tags().AcharTag("<N>")->EhBloco);
  EXPECT_EQ(p.Tags().AcharTag("n"), nullptr);  // no bracket completion when looking up
  EXPECT_EQ(p.Tags().Objects(5)->Sequencia, 6);
  TStringList lista;
  p.RetornarTags(lista, true);
  ASSERT_EQ(lista.Count(), 6);
  EXPECT_EQ(lista[0], "<n> - Liga Negrito");
  EXPECT_EQ(lista[3], "<ean13> - Bloco - Barras");
  EXPECT_EQ(lista[4], "<ignorar_tags> - Bloco - ");
  EXPECT_EQ(lista[5], "<n> - Bloco - ");
  p.RetornarTags(lista, false);
  EXPECT_EQ(lista[1], "</n>");
}

}  // namespace
