/*
 * Parses the strings of a template into parts and evaluates those parts against a TRelContexto,
 * which supplies the values. TRelTextoExpr and TRelCondicao both break their source down to
 * references read by RelLerReferencia, and both turn values into text through RelFormatarValor.
 * Syntax errors surface as ERelatorio in the constructors, so Avaliar no longer deals with
 * template syntax. The references handed out by Referencias let the report resolve tables and
 * fields before it asks for an evaluation.
 */
#include "report/RelExpressao.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "fiscal/base/VexoUtil.h"
#include "platform/SysUtils.h"

namespace {

// A number written either way ("1,5" or "1.5"); false for anything else.
bool LerNumero(std::string_view Texto, double& Numero) {
  std::string t = Trim(Texto);
  if (t.empty()) return false;
  for (char& c : t)
    if (c == ',') c = '.';
  const char* fim = t.data() + t.size();
  // The whole text must be consumed, so "12abc" fails, and so does "1.234,5", which has become
  // "1.234.5" and stops at the second point.
  auto [p, erro] = std::from_chars(t.data(), fim, Numero);
  return erro == std::errc() && p == fim;
}

// Dates count as their day number and flags as 1 or 0; a text counts when all of it reads as a
// number. Empty values and pictures give false, which makes Avaliar compare them as text.
bool ValorNumerico(const TRelValor& Valor, double& Numero) {
  if (const auto* d = std::get_if<double>(&Valor)) return Numero = *d, true;
  if (const auto* i = std::get_if<int64_t>(&Valor)) return Numero = static_cast<double>(*i), true;
  if (const auto* b = std::get_if<bool>(&Valor)) return Numero = *b ? 1 : 0, true;
  if (const auto* dh = std::get_if<TRelDataHora>(&Valor)) return Numero = dh->Dias, true;
  if (const auto* s = std::get_if<std::string>(&Valor)) return LerNumero(*s, Numero);
  return false;
}

bool Verdadeiro(const TRelValor& Valor) {
  if (std::holds_alternative<std::monostate>(Valor)) return false;
  // Texts are tested before numbers, so the text "0" is true: only a blank text is false.
  if (const auto* s = std::get_if<std::string>(&Valor)) return !Trim(*s).empty();
  if (const auto* img = std::get_if<QImage>(&Valor)) return !img->isNull();
  double n = 0;
  return ValorNumerico(Valor, n) && n != 0;
}

// Splits at a word (" e ", " ou ") outside quotes, without regard to case.
std::vector<std::string_view> DividirPor(std::string_view Texto, std::string_view Palavra) {
  // The parts are views into Texto, which must outlive them. A text without the word comes back
  // whole, as one part.
  std::vector<std::string_view> partes;
  size_t inicio = 0;
  bool aspas = false;
  for (size_t i = 0; i < Texto.size(); ++i) {
    if (Texto[i] == '\'') aspas = !aspas;
    // The spaces belong to Palavra, so an "e" inside a name does not split. "a = 'x e y' e b"
    // gives "a = 'x e y'" and "b".
    if (!aspas && i + Palavra.size() <= Texto.size() && SameText(Texto.substr(i, Palavra.size()), Palavra)) {
      partes.push_back(Texto.substr(inicio, i - inicio));
      i += Palavra.size() - 1;
      inicio = i + 1;
    }
  }
  partes.push_back(Texto.substr(inicio));
  return partes;
}

}  // namespace

std::string TRelReferencia::Descricao() const {
  switch (Tipo) {
    case Campo: return DataSet + "." + Nome;
    case Soma: return "SOMA(" + DataSet + "." + Nome + ")";
    case Contagem: return "CONTAGEM(" + DataSet + ")";
    default: return Nome;
  }
}

TRelReferencia RelLerReferencia(std::string_view Texto) {
  TRelReferencia r;
  std::string_view corpo = Texto;
  // The first bar ends the name; whatever follows is the mask, kept untrimmed, further bars
  // included.
  if (const size_t barra = Texto.find('|'); barra != std::string_view::npos) {
    r.Formato = std::string(Texto.substr(barra + 1));
    corpo = Texto.substr(0, barra);
  }
  std::string nome = Trim(corpo);
  if (nome.empty()) throw ERelatorio("Campo vazio em \"" + std::string(Texto) + "\"");

  // Gives the trimmed argument when nome is prefixo(...), else an empty string. For
  // "SOMA(Itens.Valor)", 17 characters, it takes 17 - 4 - 2 = 11 from position 5: "Itens.Valor".
  const auto funcao = [&](std::string_view prefixo) -> std::string {
    if (nome.size() > prefixo.size() + 1 && SameText(std::string_view(nome).substr(0, prefixo.size()), prefixo) &&
        nome[prefixo.size()] == '(' && nome.back() == ')')
      return Trim(std::string_view(nome).substr(prefixo.size() + 1, nome.size() - prefixo.size() - 2));
    return {};
  };
  const auto tabelaCampo = [&](const std::string& s) {
    const size_t ponto = s.find('.');
    if (ponto == std::string::npos || ponto == 0 || ponto + 1 == s.size())
      throw ERelatorio("Esperado Tabela.Campo em \"" + std::string(Texto) + "\"");
    r.DataSet = Trim(s.substr(0, ponto));
    r.Nome = Trim(s.substr(ponto + 1));
  };

  if (std::string arg = funcao("SOMA"); !arg.empty()) {
    r.Tipo = TRelReferencia::Soma;
    tabelaCampo(arg);
  } else if (std::string tab = funcao("CONTAGEM"); !tab.empty()) {
    r.Tipo = TRelReferencia::Contagem;
    r.DataSet = tab;
  } else if (nome.find('.') != std::string::npos) {
    r.Tipo = TRelReferencia::Campo;
    tabelaCampo(nome);
  } else {
    static const std::pair<const char*, TRelReferencia::TTipo> embutidas[] = {
        {"Pagina", TRelReferencia::Pagina}, {"TotalPaginas", TRelReferencia::TotalPaginas},
        {"Linha", TRelReferencia::Linha},   {"Data", TRelReferencia::Data},
        {"Hora", TRelReferencia::Hora}};
    // A name that matches no built-in stays a variable; a built-in wins over a variable of the
    // same name.
    r.Tipo = TRelReferencia::Variavel;
    for (const auto& [n, t] : embutidas)
      if (SameText(nome, n)) r.Tipo = t;
    r.Nome = nome;
  }
  return r;
}

std::string RelFormatarValor(const TRelValor& Valor, std::string_view Formato) {
  if (const auto* s = std::get_if<std::string>(&Valor)) return *s;
  if (const auto* d = std::get_if<double>(&Valor))
    return FormatFloatBr(*d, Formato.empty() ? std::string_view("0.###############") : Formato);
  if (const auto* i = std::get_if<int64_t>(&Valor))
    return Formato.empty() ? std::to_string(*i) : FormatFloatBr(static_cast<long double>(*i), Formato);
  if (const auto* b = std::get_if<bool>(&Valor)) return *b ? "S" : "N";
  if (const auto* dh = std::get_if<TRelDataHora>(&Valor)) {
    if (dh->Dias == 0) return {};
    if (!Formato.empty()) return FormatDateTimeBr(dh->Dias, Formato);
    const bool soData = dh->Dias == std::floor(dh->Dias);
    return FormatDateTimeBr(dh->Dias, soData ? "dd/mm/yyyy" : "dd/mm/yyyy hh:nn:ss");
  }
  return {};
}

// ============================================================ texts
TRelTextoExpr::TRelTextoExpr(std::string_view Fonte) {
  std::string literal;
  // Plain characters are gathered into one part. Empty ones are not stored, so an empty source
  // leaves Vazio true. The clear makes the moved-from string usable again.
  const auto fechaLiteral = [&] {
    if (literal.empty()) return;
    FPartes.push_back({false, std::move(literal), {}});
    literal.clear();
  };
  for (size_t i = 0; i < Fonte.size(); ++i) {
    if (Fonte[i] != '[') {
      literal += Fonte[i];
      continue;
    }
    if (i + 1 < Fonte.size() && Fonte[i + 1] == '[') {
      literal += '[';
      ++i;
      continue;
    }
    // The first "]" closes the field, so a mask cannot contain one. Outside a field "]" is plain
    // text: "a[[b]" prints "a[b]".
    const size_t fim = Fonte.find(']', i + 1);
    if (fim == std::string_view::npos) throw ERelatorio("Colchete sem fechamento em \"" + std::string(Fonte) + "\"");
    fechaLiteral();
    FPartes.push_back({true, {}, RelLerReferencia(Fonte.substr(i + 1, fim - i - 1))});
    i = fim;
  }
  fechaLiteral();
}

bool TRelTextoExpr::Literal() const {
  for (const TParte& p : FPartes)
    if (p.EhReferencia) return false;
  return true;
}

std::string TRelTextoExpr::Avaliar(const TRelContexto& Contexto) const {
  std::string r;
  for (const TParte& p : FPartes)
    r += p.EhReferencia ? RelFormatarValor(Contexto.Valor(p.Referencia), p.Referencia.Formato) : p.Texto;
  return r;
}

std::vector<const TRelReferencia*> TRelTextoExpr::Referencias() const {
  // The pointers lead into FPartes and last only while this object lives unchanged. Tabela and
  // IndiceCampo can be filled through them, const as they are, because both are mutable.
  std::vector<const TRelReferencia*> r;
  for (const TParte& p : FPartes)
    if (p.EhReferencia) r.push_back(&p.Referencia);
  return r;
}

// ============================================================ conditions
TRelCondicao::TComparacao TRelCondicao::LerComparacao(std::string_view Texto) {
  TComparacao c;
  std::string t = Trim(Texto);
  if (t.size() > 4 && SameText(std::string_view(t).substr(0, 4), "nao ")) {
    c.Negada = true;
    t = Trim(std::string_view(t).substr(4));
  }
  static const char* operadores[] = {"<>", ">=", "<=", "=", ">", "<"};
  size_t pos = std::string::npos;
  for (const char* op : operadores) {
    const size_t p = t.find(op);
    // The leftmost operator wins and, at the same place, the longest. In "a <> 0" both "<>" and
    // "<" start at 2, so "<>" stays; in "a = '>='" the "=" at 2 comes before the quoted one.
    if (p != std::string::npos && (pos == std::string::npos || p < pos || (p == pos && std::strlen(op) > c.Operador.size()))) {
      pos = p;
      c.Operador = op;
    }
  }
  if (pos == std::string::npos) {
    c.Operando = RelLerReferencia(t);
    return c;
  }
  c.Operando = RelLerReferencia(std::string_view(t).substr(0, pos));
  std::string literal = Trim(std::string_view(t).substr(pos + c.Operador.size()));
  if (literal.size() >= 2 && literal.front() == '\'' && literal.back() == '\'') {
    c.Literal = literal.substr(1, literal.size() - 2);
  } else if (LerNumero(literal, c.Numero)) {
    // The text is kept beside the number because Avaliar falls back to it when the value is not
    // numeric.
    c.LiteralNumerico = true;
    c.Literal = literal;
  } else {
    throw ERelatorio("Condição inválida: \"" + std::string(Texto) + "\" (texto entre apóstrofos ou número)");
  }
  return c;
}

TRelCondicao::TRelCondicao(std::string_view Fonte) {
  // A blank source leaves FOu empty, for which Avaliar gives false, so a caller must ask Vazia to
  // tell no condition from a failed one.
  if (Trim(Fonte).empty()) return;
  // Splitting by "ou" first makes "e" bind tighter: "a ou b e c" becomes the groups {a} and {b,
  // c}.
  for (std::string_view ou : DividirPor(Fonte, " ou ")) {
    std::vector<TComparacao> e;
    for (std::string_view parte : DividirPor(ou, " e ")) e.push_back(LerComparacao(parte));
    FOu.push_back(std::move(e));
  }
}

bool TRelCondicao::Avaliar(const TRelContexto& Contexto) const {
  for (const auto& e : FOu) {
    bool todas = true;
    for (const TComparacao& c : e) {
      const TRelValor v = Contexto.Valor(c.Operando);
      bool r;
      if (c.Operador.empty()) {
        r = Verdadeiro(v);
      } else {
        int cmp;
        double n = 0;
        // An unquoted literal makes the comparison numeric if the value allows it. A value of 10
        // passes "> 9", but against '9' it is compared as text, where "10" sorts before "9".
        if (c.LiteralNumerico && ValorNumerico(v, n)) {
          cmp = n < c.Numero ? -1 : (n > c.Numero ? 1 : 0);
        } else {
          const std::string s = RelFormatarValor(v, c.Operando.Formato);
          cmp = s.compare(c.Literal);
          cmp = cmp < 0 ? -1 : (cmp > 0 ? 1 : 0);
        }
        const std::string& op = c.Operador;
        r = op == "=" ? cmp == 0
          : op == "<>" ? cmp != 0
          : op == ">" ? cmp > 0
          : op == "<" ? cmp < 0
          : op == ">=" ? cmp >= 0
          : cmp <= 0;
      }
      if (c.Negada) r = !r;
      if (!r) {
        todas = false;
        break;
      }
    }
    if (todas) return true;
  }
  return false;
}

std::vector<const TRelReferencia*> TRelCondicao::Referencias() const {
  std::vector<const TRelReferencia*> r;
  for (const auto& e : FOu)
    for (const TComparacao& c : e) r.push_back(&c.Operando);
  return r;
}
