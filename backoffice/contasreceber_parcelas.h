// The instalments of the receivables (back-office table c000049) as the
// browser shows them: the interest and fine settings of the back office,
// and the days late, interest plus fine and amount to pay now worked out
// for each instalment on the day it is looked at.
#pragma once

#include <string>
#include <vector>

#include "platform/Currency.h"
#include "platform/DateUtils.h"

class TQuery;

// The back office's interest settings (c000001).
struct TConfigJuros {
  int Carencia = 0;       // grace days before an instalment never paid is charged
  bool Dinheiro = false;  // interest in money per day (else a percentage per day)
  double Taxa = 0;        // interest per day late
  double Multa = 0;       // fine, a percentage charged once
};

// From the open query on c000001.
TConfigJuros LerConfigJuros(const TQuery& config);

// Display states (SITUACAO2).
enum TSituacaoParcela { spAVencer = 1, spPaga = 2, spVencida = 3, spVenceHoje = 4, spSemSaldo = 5 };

struct TParcela {
  std::string Codigo, CodCliente, CodVenda, CodVendedor, CodCaixa, Documento, Tipo, NossoNumero, CodCedente, CodRegiao;
  // The bank of the boleto, where the back office keeps it with the row.
  std::string Banco, Agencia, Conta;
  TDateTime DataEmissao = 0, DataVencimento = 0, DataPagamento = 0;  // 0: none
  Currency ValorOriginal, ValorAtual, ValorPago, ValorJuros, ValorDesconto;
  int Situacao = 0;  // 1 open, 2 paid
  // Worked out (CalculaParcela).
  int Situacao2 = 0;  // 0: no icon
  int Dias = 0;
  Currency Juros;     // interest plus fine
  Currency Restante;  // to pay now
  // Ticked in the browser.
  bool Selecionada = false;
};

// The worked-out columns of the instalment on `hoje` (a date).
void CalculaParcela(TParcela& parcela, const TConfigJuros& config, TDateTime hoje);

// Every row of the open query on c000049, worked out on `hoje`.
std::vector<TParcela> LerParcelas(TQuery& query, const TConfigJuros& config, TDateTime hoje);

// An amount as the screens and the receipt show it: "###,###,##0.00".
std::string Dinheiro(Currency valor);
