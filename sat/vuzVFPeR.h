// vuzVFPeR: the readers of the payment validator's answers (and of a
// payment request, read back). Each reads Leitor.Arquivo into its object;
// field names are matched without regard to letter case.
#pragma once

#include "fiscal/dfe/vuzLeitor.h"
#include "sat/vuzVFPe.h"

class TEnviarPagamentoR {
public:
  explicit TEnviarPagamentoR(TEnviarPagamento& AEnviarPagamento) : EnviarPagamento(AEnviarPagamento) {}
  TLeitor Leitor;
  TEnviarPagamento& EnviarPagamento;  // not owned
  bool LerXml();
};

class TRespostaPagamentoR {
public:
  explicit TRespostaPagamentoR(TRespostaPagamento& ARespostaPagamento) : RespostaPagamento(ARespostaPagamento) {}
  TLeitor Leitor;
  TRespostaPagamento& RespostaPagamento;  // not owned
  bool LerXml();
};

class TRespostaStatusPagamentoR {
public:
  explicit TRespostaStatusPagamentoR(TRespostaStatusPagamento& ARespostaStatusPagamento)
      : RespostaStatusPagamento(ARespostaStatusPagamento) {}
  TLeitor Leitor;
  TRespostaStatusPagamento& RespostaStatusPagamento;  // not owned
  bool LerXml();
};

class TRespostaVerificarStatusValidadorR {
public:
  explicit TRespostaVerificarStatusValidadorR(TRespostaVerificarStatusValidador& AResposta) : Resposta(AResposta) {}
  TLeitor Leitor;
  TRespostaVerificarStatusValidador& Resposta;  // not owned
  bool LerXml();
};

class TRetornoRespostaFiscalR {
public:
  explicit TRetornoRespostaFiscalR(TRetornoRespostaFiscal& ARetornoRespostaFiscal)
      : RetornoRespostaFiscal(ARetornoRespostaFiscal) {}
  TLeitor Leitor;
  TRetornoRespostaFiscal& RetornoRespostaFiscal;  // not owned
  bool LerXml();
};
