// RelDados: the in-memory tables a report reads. A table has a name (the
// name templates use), typed fields and rows; the program fills it row by
// row and registers it with the report. Texts are UTF-8 and are cut to the
// field's width, counted in characters. Names of tables and fields are
// matched without regard to case.
#pragma once

#include <QImage>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/Currency.h"

// Every error of the report engine: a template that cannot be read, a name
// a template uses that nobody defined, an output that cannot be written.
class ERelatorio : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

enum class TRelTipoCampo { Texto, Float, Inteiro, Booleano, DataHora, Blob, Imagem };

struct TRelCampo {
  std::string Nome;
  TRelTipoCampo Tipo = TRelTipoCampo::Texto;
  int Tamanho = 0;  // texts: the most characters kept; 0 means no limit
};

// A date and time as days since 1899-12-30 (the program's TDateTime).
struct TRelDataHora {
  double Dias = 0;
};

// One value of a row: nothing (the field was not filled), text or bytes
// (texts and blobs), a number, a flag, a date-time or a picture.
using TRelValor = std::variant<std::monostate, std::string, double, int64_t, bool, TRelDataHora, QImage>;

class TRelDataSet {
public:
  explicit TRelDataSet(std::string Nome) : FNome(std::move(Nome)) {}

  const std::string& Nome() const { return FNome; }

  // Defines the fields anew; the rows are dropped.
  void DefinirCampos(std::vector<TRelCampo> Campos);
  const std::vector<TRelCampo>& Campos() const { return FCampos; }
  // Index of the field, -1 when the table has none of that name.
  int IndiceCampo(std::string_view Campo) const;

  // Drops every row; the fields stay.
  void Limpar();
  // Appends an empty row; the Set operations fill the last row.
  void Acrescentar();
  // Removes the last row (a row that turned out not to be wanted).
  void RemoverUltima();
  int Linhas() const { return static_cast<int>(FLinhas.size()); }

  // Setters of the last row; an unknown field or a value of the wrong type
  // for the field raises ERelatorio naming the table and the field.
  void SetTexto(std::string_view Campo, std::string_view Valor);
  void SetFloat(std::string_view Campo, double Valor);
  // Money into a number field, which templates format by their masks.
  void SetCurrency(std::string_view Campo, Currency Valor);
  void SetInteiro(std::string_view Campo, int64_t Valor);
  void SetBooleano(std::string_view Campo, bool Valor);
  void SetDataHora(std::string_view Campo, double Dias);
  void SetBlob(std::string_view Campo, std::string Bytes);
  void SetImagem(std::string_view Campo, const QImage& Imagem);

  // Readers (row 0-based); an unset value reads as empty text, 0 or false.
  const TRelValor& Valor(int Linha, int Campo) const;
  std::string Texto(std::string_view Campo, int Linha = 0) const;
  double Float(std::string_view Campo, int Linha = 0) const;
  int64_t Inteiro(std::string_view Campo, int Linha = 0) const;
  bool Booleano(std::string_view Campo, int Linha = 0) const;
  double DataHora(std::string_view Campo, int Linha = 0) const;

  // The row templates read outside a band that runs over this table: the
  // first one, or the one the running band is at.
  int LinhaAtual() const { return FLinhaAtual; }
  void SetLinhaAtual(int Linha) { FLinhaAtual = Linha; }

private:
  int CampoObrigatorio(std::string_view Campo, TRelTipoCampo Tipo) const;
  const TRelValor& ValorDe(std::string_view Campo, int Linha) const;
  TRelValor& Celula(int Campo);

  std::string FNome;
  std::vector<TRelCampo> FCampos;
  std::vector<std::vector<TRelValor>> FLinhas;
  int FLinhaAtual = 0;
};

// Text cut to its first `Caracteres` characters (code points).
std::string RelCortarTexto(std::string_view Texto, int Caracteres);
