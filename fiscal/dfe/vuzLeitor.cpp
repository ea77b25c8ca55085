#include "fiscal/dfe/vuzLeitor.h"

#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <iterator>

#include "fiscal/base/VexoUtil.h"
#include "fiscal/dfe/vuzAuxiliar.h"

namespace {

constexpr int CNiveis = 11;

// The integer of `Tamanho` characters from the 1-based `Inicio`; a part that
// is not a number raises EConvertError.
int Parte(std::string_view Texto, int Inicio, int Tamanho) {
  return StrToInt(CopyNativeString(Texto, Inicio, Tamanho));
}

TDateTime LerData(std::string_view c, int Ano, int Mes, int Dia) {
  return EncodeDate(Parte(c, Ano, 4), Parte(c, Mes, 2), Parte(c, Dia, 2));
}

TDateTime LerHora(std::string_view c, int Hora, int Minuto, int Segundo) {
  return EncodeTime(Parte(c, Hora, 2), Parte(c, Minuto, 2), Parte(c, Segundo, 2), 0);
}

// Date and time encoded together: before 1899-12-30 the day number is
// negative and the time of day counts away from zero, so the two values
// are not simply added.
TDateTime LerDataHora(std::string_view c, int Ano, int Mes, int Dia, int Hora, int Minuto, int Segundos) {
  return EncodeDateTime(Parte(c, Ano, 4), Parte(c, Mes, 2), Parte(c, Dia, 2), Parte(c, Hora, 2), Parte(c, Minuto, 2),
                        Segundos, 0);
}

// "yyyy-mm-ddThh:nn:ss", "dd/mm/yyyyThh:nn:ss", "dd/mm/yyyy hh:nn:ss" or
// "dd/mm/yyyyhh:nn:ss"; missing seconds count 0 and whatever follows them
// (a UTC offset) is ignored.
TDateTime LerDataHora(std::string_view c) {
  int hora = 12, minuto = 15, segundo = 18;
  const bool barras = c.find('/') != std::string_view::npos;
  if (barras) {
    const std::string separador = CopyNativeString(c, 11, 1);
    if (separador != "T" && separador != " ") hora = 11, minuto = 14, segundo = 17;
  }
  const int segundos = StrToIntDef(CopyNativeString(c, segundo, 2), 0);
  return barras ? LerDataHora(c, 7, 4, 1, hora, minuto, segundos) : LerDataHora(c, 1, 6, 9, hora, minuto, segundos);
}

// The UTC offset at the end of a date-time text: "Z" or sign, hh, ":", mm.
std::string OffsetUTC(std::string_view c) {
  constexpr size_t CMinimo = 16;  // "yyyy-mm-ddThh:nn"
  if (c.size() > CMinimo && c.back() == 'Z') return "Z";
  if (c.size() < CMinimo + 6) return "";
  const std::string_view offset = c.substr(c.size() - 6);
  const auto digito = [&](size_t i) { return offset[i] >= '0' && offset[i] <= '9'; };
  if ((offset[0] == '+' || offset[0] == '-') && digito(1) && digito(2) && offset[3] == ':' && digito(4) && digito(5))
    return std::string(offset);
  return "";
}

int CasasDecimais(TvuzTipoCampo Tipo) {
  switch (Tipo) {
    case tcDe2: return 2;
    case tcDe3: return 3;
    case tcDe4: return 4;
    case tcDe5: return 5;
    case tcDe6: return 6;
    case tcDe7: return 7;
    case tcDe8: return 8;
    case tcDe10: return 10;
    default: return 0;
  }
}

// ASCII upper case by table: the searches below call it for every character.
constexpr std::array<char, 256> CMaiusculas = [] {
  std::array<char, 256> tabela{};
  for (int c = 0; c < 256; ++c) tabela[static_cast<size_t>(c)] = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return tabela;
}();
char Maiuscula(char c) { return CMaiusculas[static_cast<unsigned char>(c)]; }

bool IguaisSemCaixa(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i)
    if (Maiuscula(A[i]) != Maiuscula(B[i])) return false;
  return true;
}

// 0-based position of Agulha in Texto from Inicio on (ASCII case ignored
// when SemCaixa), npos when none. Blocks of 16 characters are filtered by two
// characters of the needle together, its last and its first after the "<"
// and "/" that all markup shares, and the candidates compared in full.
template <bool SemCaixa>
size_t ProcurarEm(std::string_view Texto, std::string_view Agulha, size_t Inicio) {
  const size_t n = Texto.size();
  const size_t m = Agulha.size();
  if (Inicio > n || n - Inicio < m) return std::string_view::npos;
  if (m == 0) return Inicio;
  const char* base = Texto.data();
  const auto Igual = [](char a, char b) { return SemCaixa ? Maiuscula(a) == Maiuscula(b) : a == b; };
  // Compared in place, without a call: the block loop keeps its registers.
  const auto Encontrada = [&](size_t pos) {
    for (size_t j = 0; j < m; ++j)
      if (!Igual(base[pos + j], Agulha[j])) return false;
    return true;
  };
  // The needle's first character after the "<" and "/" that all markup shares.
  size_t k = 0;
  while (k + 2 < m && (Agulha[k] == '<' || Agulha[k] == '/')) ++k;
  size_t i = Inicio;
#if defined(__SSE2__)
  if (m >= 2) {
    // Without case, a letter is compared with its lower-case bit set on both sides.
    const auto Letra = [](char c) { return SemCaixa && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')); };
    const char c1 = Agulha[k], c2 = Agulha.back();
    const __m128i primeiro = _mm_set1_epi8(static_cast<char>(Letra(c1) ? c1 | 0x20 : c1));
    const __m128i ultimo = _mm_set1_epi8(static_cast<char>(Letra(c2) ? c2 | 0x20 : c2));
    const __m128i dobraPrimeiro = _mm_set1_epi8(Letra(c1) ? 0x20 : 0);
    const __m128i dobraUltimo = _mm_set1_epi8(Letra(c2) ? 0x20 : 0);
    // The candidates of the 16 positions from Bloco on, one bit each.
    const auto Candidatos = [=](size_t Bloco) {
      __m128i inicios = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + Bloco + k));
      __m128i fins = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + Bloco + m - 1));
      if constexpr (SemCaixa) {
        inicios = _mm_or_si128(inicios, dobraPrimeiro);
        fins = _mm_or_si128(fins, dobraUltimo);
      }
      return static_cast<uint32_t>(
          _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(inicios, primeiro), _mm_cmpeq_epi8(fins, ultimo))));
    };
    // The first candidate found in full, of those marked from Bloco on.
    const auto Verificar = [&](size_t Bloco, uint32_t candidatos) {
      for (; candidatos != 0; candidatos &= candidatos - 1) {
        const size_t pos = Bloco + static_cast<size_t>(__builtin_ctz(candidatos));
        if (Encontrada(pos)) return pos;
      }
      return std::string_view::npos;
    };
    // 32 positions a turn, then 16, then the last 16 again without those done.
    for (; i + m - 1 + 32 <= n; i += 32) {
      const uint32_t candidatos = Candidatos(i) | (Candidatos(i + 16) << 16);
      if (candidatos == 0) continue;
      const size_t pos = Verificar(i, candidatos);
      if (pos != std::string_view::npos) return pos;
    }
    if (i + m - 1 + 16 <= n) {
      const size_t pos = Verificar(i, Candidatos(i));
      if (pos != std::string_view::npos) return pos;
      i += 16;
    }
    if (i + m <= n && n >= Inicio + m - 1 + 16) {
      const size_t ultimo16 = n - (m - 1) - 16;
      return Verificar(ultimo16, Candidatos(ultimo16) >> (i - ultimo16) << (i - ultimo16));
    }
  }
#endif
  for (; i + m <= n; ++i)
    if (Igual(base[i + k], Agulha[k]) && Igual(base[i + m - 1], Agulha.back()) && Encontrada(i)) return i;
  return std::string_view::npos;
}

constexpr std::string_view CInicioCDATA = "<![CDATA[";
constexpr std::string_view CFimCDATA = "]]>";

// The first "<![CDATA[" of Texto from Inicio on, npos when none: found by
// its "!", rare in fiscal XML, which the library's scan finds fastest.
size_t InicioDeCDATA(std::string_view Texto, size_t Inicio) {
  const char* const base = Texto.data();
  for (size_t i = Inicio + 1; i < Texto.size(); ++i) {
    const void* exclamacao = memchr(base + i, '!', Texto.size() - i);
    if (exclamacao == nullptr) break;
    i = static_cast<size_t>(static_cast<const char*>(exclamacao) - base);
    if (Texto.substr(i - 1, CInicioCDATA.size()) == CInicioCDATA) return i - 1;
  }
  return std::string_view::npos;
}

// 0-based position of the first Prefixo followed by one of the characters
// of Finais, the earlier character of Finais winning over any position of a
// later one ("<Tag>" anywhere before "<Tag "); npos when none.
size_t ProcurarSeguidoDe(TTextoXML& Texto, std::string_view Prefixo, std::string_view Finais) {
  size_t melhor = std::string_view::npos;
  size_t prioridade = Finais.size();
  for (size_t pos = Texto.Posicao(Prefixo); pos != std::string_view::npos; pos = Texto.Posicao(Prefixo, pos + 1)) {
    const size_t fim = pos + Prefixo.size();
    if (fim >= Texto.Texto().size()) break;
    const size_t p = Finais.find(Texto.Texto()[fim]);
    if (p == std::string_view::npos || p >= prioridade) continue;
    melhor = pos;
    prioridade = p;
    if (p == 0) break;
  }
  return melhor;
}

// The whitespace XML allows between a tag's name and its attributes or its
// end: a start tag written by another program may break its line there.
bool EhEspacoXML(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

size_t PularEspacos(std::string_view Texto, size_t Pos) {
  while (Pos < Texto.size() && EhEspacoXML(Texto[Pos])) ++Pos;
  return Pos;
}

// 0-based position of the first start tag of TagInicio: "<" + its name,
// then, when TagInicio carries attributes after a blank, whitespace and
// those attributes as written, and then ">" (such a tag anywhere comes
// first), else whitespace, else ":" (the name used as a namespace prefix).
// npos when none.
size_t ProcurarAbertura(TTextoXML& TextoXML, std::string_view TagInicio) {
  const std::string_view Texto = TextoXML.Texto();
  const size_t branco = TagInicio.find_first_of(" \t\r\n");
  const std::string prefixo = "<" + std::string(TagInicio.substr(0, branco));
  const std::string_view atributos =
      branco == std::string_view::npos ? std::string_view() : TagInicio.substr(PularEspacos(TagInicio, branco));
  constexpr int CNenhuma = 3;
  size_t melhor = std::string_view::npos;
  int prioridade = CNenhuma;
  for (size_t pos = TextoXML.Posicao(prefixo); pos != std::string_view::npos;
       pos = TextoXML.Posicao(prefixo, pos + 1)) {
    size_t fim = pos + prefixo.size();
    if (!atributos.empty()) {
      const size_t depois = PularEspacos(Texto, fim);
      if (depois == fim || Texto.substr(depois, atributos.size()) != atributos) continue;
      fim = depois + atributos.size();
    }
    if (fim >= Texto.size()) break;
    const char c = Texto[fim];
    const int p = c == '>' ? 0 : EhEspacoXML(c) ? 1 : c == ':' ? 2 : CNenhuma;
    if (p >= prioridade) continue;
    melhor = pos;
    prioridade = p;
    if (p == 0) break;
  }
  return melhor;
}

// What tells tokens apart at a glance, ASCII case ignored: the size and
// the first and last characters (tokens of equal signature are compared in
// full).
uint32_t Assinatura(const char* Token, size_t Tamanho) {
  if (Tamanho == 0) return 0;
  return static_cast<uint32_t>(Tamanho & 0xFFFF) |
         static_cast<uint32_t>(static_cast<unsigned char>(Maiuscula(Token[0]))) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(Maiuscula(Token[Tamanho - 1]))) << 24;
}

bool EhBranco(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view AparaEsquerda(std::string_view Texto) {
  while (!Texto.empty() && EhBranco(Texto.front())) Texto.remove_prefix(1);
  return Texto;
}

// Each this many characters of a group let one more field be read by
// searching it before it is indexed: indexing costs a few searches of the
// whole group.
constexpr size_t CTamanhoPorLeitura = 4096;

int BuscasAntesDoIndice(std::string_view Texto) { return 1 + static_cast<int>(Texto.size() / CTamanhoPorLeitura); }

std::string_view Apara(std::string_view Texto) {
  Texto = AparaEsquerda(Texto);
  while (!Texto.empty() && EhBranco(Texto.back())) Texto.remove_suffix(1);
  return Texto;
}

}  // namespace

// ============================================================ searches

size_t TTextoXML::ForaDeCDATA(size_t Pos) {
  // The sections that open before Pos, in turn.
  while (FSeguinte < Pos) {
    const size_t abre = InicioDeCDATA(FTexto.substr(0, Pos), FSeguinte);
    if (abre == std::string_view::npos) {
      // One that opens later starts no sooner than its size before Pos.
      FSeguinte = std::max(FSeguinte, Pos - std::min(Pos, CInicioCDATA.size() - 1));
      break;
    }
    const size_t conteudo = abre + CInicioCDATA.size();
    const size_t fecha = ProcurarEm<false>(FTexto, CFimCDATA, conteudo);
    FSecoes.push_back({conteudo, fecha == std::string_view::npos ? fecha : fecha + CFimCDATA.size()});
    FSeguinte = FSecoes.back().Fim;
  }
  // The last section that opens before Pos holds it, or none does.
  const auto depois = std::upper_bound(FSecoes.begin(), FSecoes.end(), Pos,
                                       [](size_t p, const TSecao& secao) { return p < secao.Conteudo; });
  if (depois == FSecoes.begin()) return Pos;
  const size_t fim = std::prev(depois)->Fim;
  return fim == std::string_view::npos || Pos < fim ? fim : Pos;
}

template <bool SemCaixa>
size_t TTextoXML::Procurar(std::string_view Agulha, size_t Inicio) {
  for (size_t pos = ProcurarEm<SemCaixa>(FTexto, Agulha, Inicio); pos != std::string_view::npos;) {
    const size_t fora = ForaDeCDATA(pos);
    if (fora == pos || fora == std::string_view::npos) return fora;
    pos = ProcurarEm<SemCaixa>(FTexto, Agulha, fora);  // after the section that holds it
  }
  return std::string_view::npos;
}

size_t TTextoXML::Posicao(std::string_view Agulha, size_t Inicio) { return Procurar<false>(Agulha, Inicio); }

size_t TTextoXML::PosicaoSemCaixa(std::string_view Agulha, size_t Inicio) { return Procurar<true>(Agulha, Inicio); }

TTextoXML TTextoXML::Inicio(size_t Tamanho) const {
  TTextoXML inicio = *this;
  inicio.FTexto = FTexto.substr(0, Tamanho);
  return inicio;
}

size_t PosicaoNoTexto(std::string_view Texto, std::string_view Agulha, size_t Inicio) {
  return TTextoXML(Texto).Posicao(Agulha, Inicio);
}

TTagComAtributo ProcurarTagComAtributo(std::string_view Texto, std::string_view Nome, std::string_view Atributo,
                                       size_t Inicio) {
  TTextoXML texto(Texto);
  return ProcurarTagComAtributo(texto, Nome, Atributo, Inicio);
}

TTagComAtributo ProcurarTagComAtributo(TTextoXML& TextoXML, std::string_view Nome, std::string_view Atributo,
                                       size_t Inicio) {
  const std::string_view Texto = TextoXML.Texto();
  const std::string prefixo = "<" + std::string(Nome);
  for (size_t pos = TextoXML.Posicao(prefixo, Inicio); pos != std::string_view::npos;
       pos = TextoXML.Posicao(prefixo, pos + 1)) {
    size_t i = pos + prefixo.size();
    const size_t nome = PularEspacos(Texto, i);
    if (nome == i || Texto.substr(nome, Atributo.size()) != Atributo) continue;
    i = PularEspacos(Texto, nome + Atributo.size());
    if (i >= Texto.size() || Texto[i] != '=') continue;
    i = PularEspacos(Texto, i + 1);
    if (i >= Texto.size() || (Texto[i] != '"' && Texto[i] != '\'')) continue;
    const size_t fecha = Texto.find(Texto[i], i + 1);
    if (fecha == std::string_view::npos) continue;
    return TTagComAtributo{pos, fecha + 1, Texto.substr(i + 1, fecha - i - 1)};
  }
  return {};
}

TLeitor::TLeitor() : FNivel(CNiveis) {}

std::string& TLeitor::Nivel(int Indice) {
  if (Indice < 0 || Indice >= CNiveis) throw EListError("List index out of bounds (" + IntToStr(Indice) + ")");
  return FNivel[static_cast<size_t>(Indice)];
}

bool TLeitor::CarregarArquivo(const std::string& CaminhoArquivo) {
  TStringList linhas;
  linhas.LoadFromFile(CaminhoArquivo);
  Arquivo = linhas.Text();
  return true;
}

bool TLeitor::CarregarArquivo(std::istream& Stream) {
  Arquivo.assign(std::istreambuf_iterator<char>(Stream), std::istreambuf_iterator<char>());
  return true;
}

// ============================================================ tag index

// The high bits of the signature times the golden ratio spread the
// signatures over the slots.
size_t TLeitor::TIndiceTags::Inicio(uint32_t Assinatura) const {
  return static_cast<size_t>((Assinatura * 0x9E3779B97F4A7C15ull) >> (64 - FBits));
}

std::string_view TLeitor::TIndiceTags::Token(const TTag& Tag) const {
  return std::string_view(FTexto).substr(Tag.Posicao + 1, Tag.Fecha - Tag.Posicao - 1);
}

// The first position of a token stays: a later equal token is left out.
void TLeitor::TIndiceTags::Inserir(const TTag& Nova) {
  const size_t mascara = FTags.size() - 1;
  for (size_t i = Inicio(Nova.Assinatura);; i = (i + 1) & mascara) {
    TTag& tag = FTags[i];
    if (tag.Fecha == 0) {
      tag = Nova;
      ++FOcupadas;
      return;
    }
    if (tag.Assinatura == Nova.Assinatura && IguaisSemCaixa(Token(tag), Token(Nova))) return;
  }
}

// Twice the room, the tags entered again.
void TLeitor::TIndiceTags::Crescer() {
  std::vector<TTag> anteriores(2 * FTags.size());
  anteriores.swap(FTags);
  ++FBits;
  FOcupadas = 0;
  for (const TTag& tag : anteriores)
    if (tag.Fecha != 0) Inserir(tag);
}

void TLeitor::TIndiceTags::Indexar(std::string_view Texto) {
  FTexto.assign(Texto);
  FBits = 4;  // room for a tag every four characters
  while ((size_t{1} << FBits) < Texto.size() / 4) ++FBits;
  FTags.assign(size_t{1} << FBits, TTag{});
  FOcupadas = 0;

  const char* const inicio = FTexto.data();
  const char* const fim = inicio + FTexto.size();
  for (const char* abre = static_cast<const char*>(memchr(inicio, '<', FTexto.size())); abre != nullptr;
       abre = static_cast<const char*>(memchr(abre + 1, '<', static_cast<size_t>(fim - abre - 1)))) {
    // A CDATA section holds text, never tags: indexing goes on after it.
    if (std::string_view(abre, static_cast<size_t>(fim - abre)).substr(0, CInicioCDATA.size()) == CInicioCDATA) {
      const size_t fimCDATA = std::string_view(FTexto).find(CFimCDATA, static_cast<size_t>(abre - inicio));
      if (fimCDATA == std::string::npos) break;
      abre = inicio + fimCDATA + CFimCDATA.size() - 1;
      continue;
    }
    const char* fecha = static_cast<const char*>(memchr(abre + 1, '>', static_cast<size_t>(fim - abre - 1)));
    if (fecha == nullptr) break;  // nor does any "<" after it have a ">"
    if (2 * FOcupadas >= FTags.size()) Crescer();  // at most half full
    Inserir(TTag{Assinatura(abre + 1, static_cast<size_t>(fecha - abre - 1)), static_cast<uint32_t>(abre - inicio),
                 static_cast<uint32_t>(fecha - inicio)});
  }
  FMontado = true;
}

size_t TLeitor::TIndiceTags::Primeira(std::string_view Chave) const {
  const uint32_t assinatura = Assinatura(Chave.data(), Chave.size());
  const size_t mascara = FTags.size() - 1;
  for (size_t i = Inicio(assinatura);; i = (i + 1) & mascara) {
    const TTag& tag = FTags[i];
    if (tag.Fecha == 0) return std::string::npos;
    if (tag.Assinatura == assinatura && IguaisSemCaixa(Token(tag), Chave)) return tag.Posicao;
  }
}

int TLeitor::TContagem::Contar(std::string_view Texto) {
  if (Texto.data() != Dados || Texto.size() != Tamanho) {
    Dados = Texto.data();
    Tamanho = Texto.size();
    Leituras = 0;
  }
  return ++Leituras;
}

// ============================================================ groups

std::string TLeitor::rExtrai(int nivel, std::string_view TagInicio, std::string_view TagFim, int item) {
  TagInicio = Apara(TagInicio);
  TagFim = Apara(TagFim);
  if (TagFim.empty()) TagFim = TagInicio;

  TTextoXML texto(nivel == 1 ? std::string_view(Arquivo) : std::string_view(Nivel(nivel - 1)));
  std::string_view resultado;
  const bool achado = CortarGrupo(texto, TagInicio, TagFim, item, resultado);
  // Emptied only now: the tags may be views of it.
  Grupo.clear();
  if (!achado) return "";

  return Guardar(nivel, resultado);
}

std::string& TLeitor::Guardar(int nivel, std::string_view Resultado) {
  while (!Resultado.empty() && EhBranco(Resultado.back())) Resultado.remove_suffix(1);
  std::string& texto = Nivel(nivel);
  texto.assign(Resultado);
  Grupo = texto;
  return texto;
}

int TLeitor::rExtraiCada(int nivel, std::string_view TagInicio, std::string_view TagFim,
                         const std::function<void(int item)>& Ler) {
  const std::string inicio(Apara(TagInicio));
  std::string fim(Apara(TagFim));
  if (fim.empty()) fim = inicio;
  // The text of the level above, kept aside: Ler cuts groups of its own.
  const std::string texto = nivel == 1 ? Arquivo : Nivel(nivel - 1);
  const std::string fechamento = "</" + fim + ">";
  int item = 0;
  for (size_t de = 0; de <= texto.size();) {
    // The text after the closing tags of the elements already read, as
    // rExtrai skips them.
    TTextoXML resto(std::string_view(texto).substr(de));
    std::string_view resultado;
    if (!CortarGrupo(resto, inicio, fim, 1, resultado)) break;
    Guardar(nivel, resultado);
    Ler(++item);
    const size_t proximo = resto.Posicao(fechamento);
    if (proximo == std::string_view::npos) break;
    de += proximo + fechamento.size();
  }
  // As after rExtrai of the item past the last one.
  Grupo.clear();
  return item;
}

// The search rules of rExtrai, on the text of the level above.
bool TLeitor::CortarGrupo(TTextoXML& Acima, std::string_view TagInicio, std::string_view TagFim, int item,
                          std::string_view& Resultado) {
  // Tamanho of the text up to the end of the closing tag found at `pos`
  // ("</" + TagFim + ">" or "</" + TagFim + ":", whichever comes first).
  const auto AteFechamento = [&](size_t pos) {
    return pos == std::string::npos ? TagFim.size() + 2 : pos + TagFim.size() + 3;
  };

  std::string& fechamento = FFechamento;  // "</" + TagFim, and ">" when skipping items
  fechamento.assign("</");
  fechamento += TagFim;
  // The text after the items skipped.
  TTextoXML* texto = &Acima;
  TTextoXML depoisDosItens{std::string_view()};
  for (int i = 1; i < item; ++i) {
    if (i == 1) fechamento += '>';
    std::string_view resto = texto->Texto();
    const size_t pos = texto->Posicao(fechamento);
    resto.remove_prefix(std::min(resto.size(), pos != std::string::npos ? pos + fechamento.size() : TagFim.size() + 2));
    depoisDosItens = TTextoXML(resto);
    texto = &depoisDosItens;
  }
  if (item > 1) fechamento.pop_back();
  const size_t fim = ProcurarSeguidoDe(*texto, fechamento, ">:");
  TTextoXML ateOFim = texto->Inicio(std::min(texto->Texto().size(), AteFechamento(fim)));

  const size_t ini = ProcurarAbertura(ateOFim, TagInicio);
  if (ini == std::string::npos) return false;

  // The first closing tag from the start on is the one found, when the
  // start lies before it (none comes earlier, and the text ends with it).
  TTextoXML grupo(ateOFim.Texto().substr(ini));
  const size_t fimDoGrupo = fim != std::string::npos && ini < fim ? fim - ini : ProcurarSeguidoDe(grupo, fechamento, ">:");
  Resultado = grupo.Texto().substr(0, std::min(grupo.Texto().size(), AteFechamento(fimDoGrupo)));
  return true;
}

// ============================================================ fields

bool TLeitor::GrupoIndexado() {
  if (Grupo.size() > UINT32_MAX) return false;  // positions held in 32 bits
  if (FTagsGrupo.Serve(Grupo)) return true;
  if (FLeiturasGrupo.Contar(Grupo) <= BuscasAntesDoIndice(Grupo)) return false;
  FTagsGrupo.Indexar(Grupo);
  return true;
}

size_t TLeitor::ProcurarTag(TTextoXML& Texto, std::string_view Token, bool Indexado) {
  // A token holding ">" is no text between "<" and the next ">": never indexed.
  if (Indexado && Token.find('>') == std::string_view::npos) return FTagsGrupo.Primeira(Token);
  FBusca.assign(1, '<');
  FBusca += Token;
  FBusca += '>';
  return Texto.PosicaoSemCaixa(FBusca);
}

size_t TLeitor::AberturaComEspaco(TTextoXML& Texto, std::string_view TAG, size_t Ate) {
  FBusca.assign(1, '<');
  FBusca += TAG;
  const std::string_view texto = Texto.Texto();
  for (size_t pos = Texto.PosicaoSemCaixa(FBusca); pos != std::string::npos && pos < Ate;
       pos = Texto.PosicaoSemCaixa(FBusca, pos + 1))
    if (pos + FBusca.size() < texto.size() && EhEspacoXML(texto[pos + FBusca.size()])) return pos;
  return std::string::npos;
}

std::string_view TLeitor::ConteudoCampo(std::string_view TAG, std::string_view TAGparada) {
  // "/" + the tag upper-cased: the closing tag's token, and after its "/"
  // the start tag's.
  std::string& fechamento = FFechamento;
  fechamento.assign(1, '/');
  fechamento += Apara(TAG);
  for (char& c : fechamento) c = Maiuscula(c);
  const std::string_view TAGMaiusculo = std::string_view(fechamento).substr(1);
  const bool indexado = GrupoIndexado();
  TTextoXML grupo(Grupo);
  // Without its closing tag a field is empty, whatever else the group holds.
  const size_t fim0 = ProcurarTag(grupo, fechamento, indexado);
  if (fim0 == std::string::npos) return {};
  // 1-based positions, 0 when absent.
  const auto Pos1 = [](size_t p) { return p == std::string::npos ? size_t{0} : p + 1; };

  const size_t ini = Pos1(ProcurarTag(grupo, TAGMaiusculo, indexado));
  size_t fim = fim0 + 1;
  TAGparada = Apara(TAGparada);
  if (!TAGparada.empty()) {
    std::string& parada = FParada;
    parada.assign(TAGparada);
    for (char& c : parada) c = Maiuscula(c);
    fim = Pos1(ProcurarTag(grupo, parada, indexado));
    if (fim == 0) fim = Pos1(AberturaComEspaco(grupo, parada, std::string::npos));
    if (fim == 0) fim = ini;
  }
  if (fim < ini) return {};

  // 0-based start of the content.
  size_t inicio;
  if (ini == 0) {
    // A start tag with whitespace after its name (and attributes, maybe):
    // the content starts after its ">"; without one, after the last ">"
    // before the end.
    const size_t abertura = AberturaComEspaco(grupo, TAGMaiusculo, fim);
    const size_t maior = abertura != std::string::npos ? Grupo.find('>', abertura)
                         : fim > 0                     ? Grupo.rfind('>', fim - 1)
                                                       : std::string::npos;
    inicio = maior == std::string::npos ? 0 : maior + 1;
  } else {
    inicio = ini - 1 + TAGMaiusculo.size() + 2;
  }
  if (fim0 < inicio) return {};
  return Apara(std::string_view(Grupo).substr(inicio, fim0 - inicio));
}

TvuzValor TLeitor::rCampo(TvuzTipoCampo Tipo, std::string_view TAG, std::string_view TAGparada) {
  const std::string_view c = ConteudoCampo(TAG, TAGparada);

  switch (Tipo) {
    case tcStr: return ReverterFiltroTextoXML(c);
    case tcEsp: return c;
    case tcInt: return c.empty() ? 0 : StrToIntDef(OnlyNumber(c), 0);
    case tcInt64: return c.empty() ? int64_t{0} : StrToInt64Def(OnlyNumber(c), 0);
    case tcBoolStr:
    case tcStrOrig:
    case tcNumStr: throw Exception("Tag <" + UpperCase(Trim(TAG)) + "> com conteúdo inválido. " + std::string(c));
    default: break;
  }

  if (const int decimais = CasasDecimais(Tipo)) {
    if (c.empty()) return 0.0;
    return FloatIsIntString ? StringDecimalToFloat(c, decimais) : StringToFloatDef(c, 0);
  }

  // Dates and times.
  if (c.empty()) return 0;
  switch (Tipo) {
    case tcDat: return TvuzValor::DataHora(LerData(c, 1, 6, 9));
    case tcDatHor: return TvuzValor::DataHora(LerDataHora(c));
    case tcHor: return TvuzValor::DataHora(LerHora(c, 1, 4, 7));
    case tcDatCFe: return TvuzValor::DataHora(LerData(c, 1, 5, 7));
    case tcHorCFe: return TvuzValor::DataHora(LerHora(c, 1, 3, 5));
    case tcDatVcto: return TvuzValor::DataHora(LerData(c, 7, 4, 1));
    case tcDatHorCFe: return TvuzValor::DataHora(LerDataHora(c, 1, 5, 7, 9, 11, Parte(c, 13, 2)));
    default: return 0;
  }
}

TDateTime TLeitor::rCampoDataHoraUTC(std::string_view TAG, std::string& UTC, std::string_view TAGparada) {
  const std::string_view c = ConteudoCampo(TAG, TAGparada);
  UTC = OffsetUTC(c);
  return c.empty() ? 0 : LerDataHora(c);
}

int TLeitor::rCodigo(std::string_view TAG, std::string_view TAGparada) {
  const std::string_view c = ConteudoCampo(TAG, TAGparada);
  constexpr size_t CMaximo = 9;  // digits that always fit an int
  if (c.empty() || c.size() > CMaximo || c.find_first_not_of("0123456789") != std::string_view::npos) return 0;
  return StrToInt(c);
}

std::string TLeitor::rCampoCNPJCPF(std::string_view TAGparada) {
  std::string documento = rCampo(tcStr, "CNPJ", TAGparada).AsString();
  if (Trim(documento).empty()) documento = rCampo(tcStr, "CPF", TAGparada).AsString();
  return documento;
}

TvuzValor TLeitor::rAtributo(const std::string& Atributo_, const std::string& Tag_) {
  const std::string Atributo = Trim(Atributo_);
  if (Atributo.empty()) return std::string();
  const std::string Tag = Trim(Tag_);

  // The name as searched, and its 0-based position from `inicio`.
  std::string procurado;
  const auto Procurar = [&](size_t inicio) {
    if (!Atributo.empty() && Atributo.back() == '=') {
      procurado = Atributo;
      return Grupo.find(procurado, inicio);
    }
    procurado = Atributo + "=";
    size_t pos = Grupo.find(procurado, inicio);
    if (pos == std::string::npos) {
      procurado = Atributo + " ";
      pos = Grupo.find(procurado, inicio);
    }
    return pos;
  };

  size_t pos = Procurar(0);
  if (!Tag.empty()) {
    const size_t tagPos = Grupo.find(Tag);
    if (tagPos != std::string::npos && (pos == std::string::npos || tagPos > pos)) pos = Procurar(tagPos);
  }
  if (pos == std::string::npos) return std::string();

  const std::string_view resto = Apara(std::string_view(Grupo).substr(pos + procurado.size()));
  const size_t aspas = resto.find('"');
  const size_t apostrofo = resto.find('\'');
  const char delimitador = (apostrofo != std::string::npos && apostrofo < aspas) ? '\'' : '"';
  const size_t abre = delimitador == '"' ? aspas : apostrofo;
  if (abre == std::string::npos) return std::string();

  const std::string_view valor = AparaEsquerda(resto.substr(abre + 1));
  const size_t fecha = valor.find(delimitador);
  if (fecha == std::string::npos || fecha == 0) return std::string();
  return ReverterFiltroTextoXML(valor.substr(0, fecha));
}

int TLeitor::PosLast(std::string_view SubStr, std::string_view S) const { return ::PosLast(SubStr, S); }

void TLeitor::GroupStore() { FGroup.push_back(Grupo); }

void TLeitor::GroupRestore(bool ARemoveLast) {
  if (FGroup.empty()) {
    Grupo = Arquivo;
    return;
  }
  Grupo = FGroup.back();
  if (ARemoveLast) FGroup.pop_back();
}
