// A till for the cash drawer's tests: its folder with the report templates,
// its settings, counters, users and products, the data module started, the
// operator logged in, and sales written as the sale screen writes them.
#pragma once

#include <QDialog>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/tests/Ambiente.h"
#include "platform/DateUtils.h"

struct TLinhaPagamento {
  std::string Forma;
  int FormaTipo;  // in the numbering the sale stores
  double Valor;
};

struct TVendaTeste {
  std::string Codigo;
  TDateTime Data = 0;  // date only
  TDateTime Hora = 0;  // time of day
  int Vendedor = 1;
  int Operador = 1;
  int Cancelado = 0;
  double Troco = 0, Total = 0, Desconto = 0, Acrescimo = 0;
  std::vector<TLinhaPagamento> Formas;
  // Items: product code, quantity, total.
  std::vector<std::tuple<int, double, double>> Itens;
};

// The day the tests run.
inline const TDateTime HOJE = Date();

// Writes a sale (CUPOM, CUPOM_FORMA, CUPOM_ITEM) on the connection.
void GravaVenda(TConnection& conexao, const TVendaTeste& venda);

class TCaixa {
public:
  // `parametros`: PARAMETROS columns of till 1 besides the defaults of the
  // tests (no back office, no module, no fuel, simplified closing).
  explicit TCaixa(std::map<std::string, Variant> parametros = {}, bool firebird = false);
  ~TCaixa();

  TAmbiente Ambiente;
  // The operator (code 1) and the supervisor (code 9, password "9999").
  static constexpr int OPERADOR = 1;
  std::string NomeOperador = "MARIA \"TITA\" D'ÁVILA";

  // Starts the program's objects and logs the operator in at `abertura`
  // (the till's and the operator's period start).
  void Inicia(TDateTime abertura);

  // The form driver: by each modal form's objectName, what to do with it.
  std::map<std::string, std::function<void(QDialog&)>> Formularios;
  // KDialog's answers by text (true: confirmed); texts not listed are left
  // (not confirmed). Every KDialog text shown, in order.
  std::map<std::string, bool> RespostasKDialog;
  std::vector<std::string> KDialogs;

  TConnection& Banco() { return Ambiente.Banco(); }
  Variant Valor(const std::string& sql) { return Ambiente.Valor(sql); }
};

// Types the supervisor's password in its dialog.
void AutorizaSupervisor(QDialog& form);
