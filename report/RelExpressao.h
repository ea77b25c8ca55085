// RelExpressao: the texts and conditions of a template. A text is literal
// text with fields in brackets ("Total: [CalculoImposto.VNF|,0.00]"); a
// condition compares fields with literals ("Parametros.Imagem <> ''").
// Both are parsed when the template is read; the names they use are checked
// against the report's tables and variables before anything is laid out.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "report/RelDados.h"

// One field of a text or one operand of a condition.
struct TRelReferencia {
  enum TTipo { Campo, Variavel, Pagina, TotalPaginas, Linha, Data, Hora, Soma, Contagem };
  TTipo Tipo = Variavel;
  std::string DataSet;  // Campo, Soma, Contagem
  std::string Nome;     // the field, or the variable
  std::string Formato;  // after "|": number or date-time mask

  // Filled by the report when it checks the names (the table and the
  // field's index), read while it lays the template out.
  mutable const TRelDataSet* Tabela = nullptr;
  mutable int IndiceCampo = -1;

  std::string Descricao() const;
};

// What a text or a condition asks of the report while it is laid out.
class TRelContexto {
public:
  virtual ~TRelContexto() = default;
  virtual TRelValor Valor(const TRelReferencia& Referencia) const = 0;
};

// Text of a value: texts as they are, numbers by the mask (Brazilian
// separators; no mask: the shortest text), date-times by the mask (none:
// "dd/mm/yyyy hh:nn:ss", the time left out at midnight; 0 prints nothing),
// flags "S" or "N", pictures nothing.
std::string RelFormatarValor(const TRelValor& Valor, std::string_view Formato);

class TRelTextoExpr {
public:
  TRelTextoExpr() = default;
  // Raises ERelatorio for an unclosed bracket or an empty field; "[[" is a
  // literal "[".
  explicit TRelTextoExpr(std::string_view Fonte);

  bool Vazio() const { return FPartes.empty(); }
  // True when the text has no field at all.
  bool Literal() const;
  std::string Avaliar(const TRelContexto& Contexto) const;
  // The fields used, for the report's name check.
  std::vector<const TRelReferencia*> Referencias() const;

private:
  struct TParte {
    bool EhReferencia = false;
    std::string Texto;
    TRelReferencia Referencia;
  };
  std::vector<TParte> FPartes;
};

// "a", "nao a", "a = 'x'", "a <> 0", "a > 1,5" ... joined by " e " and
// " ou " (e binds tighter). A lone operand is true when it is not empty,
// not zero and not false. Numbers compare as numbers, texts as texts.
class TRelCondicao {
public:
  TRelCondicao() = default;
  explicit TRelCondicao(std::string_view Fonte);

  bool Vazia() const { return FOu.empty(); }
  bool Avaliar(const TRelContexto& Contexto) const;
  std::vector<const TRelReferencia*> Referencias() const;

private:
  struct TComparacao {
    bool Negada = false;
    TRelReferencia Operando;
    std::string Operador;  // empty: the operand's own truth
    std::string Literal;
    bool LiteralNumerico = false;
    double Numero = 0;
  };
  static TComparacao LerComparacao(std::string_view Texto);
  std::vector<std::vector<TComparacao>> FOu;
};

// Parses "Tabela.Campo", "Variavel", "SOMA(Tabela.Campo)", "CONTAGEM(Tabela)"
// and the built-ins Pagina, TotalPaginas, Linha, Data and Hora, with an
// optional "|mask".
TRelReferencia RelLerReferencia(std::string_view Texto);
