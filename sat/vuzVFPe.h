// vuzVFPe: the messages of the payment validator (the Integrador's "VFP-e"),
// which ties a card payment taken on a separate terminal to the sale's
// fiscal document: four requests, each written as an Integrador command, and
// the four answers read from the Integrador's answer files.
#pragma once

#include <string>

#include "sat/VexoIntegrador.h"

// The validator's own access key: with it the sale's total goes with a
// comma and no fixed decimals.
inline constexpr std::string_view CChaveAcessoValidadorFixa = "4B7C8E48-A5B6-9D2A-A6D7-977F7CE2F81C";

// ============================================================ requests
class TEnviarPagamento {
public:
  TEnviarPagamento() { Clear(); }

  int Identificador = 0;
  std::string ChaveAcessoValidador;
  std::string ChaveRequisicao;
  std::string Estabelecimento;
  std::string SerialPOS;
  std::string CNPJ;
  double IcmsBase = 0;
  double ValorTotalVenda = 0;
  bool HabilitarMultiplosPagamentos = false;
  bool HabilitarControleAntiFraude = false;
  std::string CodigoMoeda;
  bool EmitirCupomNFCE = false;
  std::string OrigemPagamento;

  // The identification, keys and values; the switches, the currency and the
  // origin keep what they have.
  void Clear();
  // The command document.
  std::string AsXMLString() const;
  // Reads such a document back into the fields it carries.
  void SetAsXMLString(const std::string& AValue);
};

class TStatusPagamento {
public:
  int Identificador = 0;
  std::string ChaveAcessoValidador;
  std::string CodigoAutorizacao;
  std::string Bin;
  std::string DonoCartao;
  std::string DataExpiracao;
  std::string InstituicaoFinanceira;
  int Parcelas = 0;
  std::string CodigoPagamento;
  double ValorPagamento = 0;
  int IDFila = 0;
  std::string Tipo;
  int UltimosQuatroDigitos = 0;

  void Clear() { *this = TStatusPagamento(); }
  std::string AsXMLString() const;
};

class TVerificarStatusValidador {
public:
  int Identificador = 0;
  std::string ChaveAcessoValidador;
  int IDFila = 0;
  std::string CNPJ;

  void Clear() { *this = TVerificarStatusValidador(); }
  std::string AsXMLString() const;
};

class TRespostaFiscal {
public:
  int Identificador = 0;
  std::string ChaveAcessoValidador;
  int IDFila = 0;
  std::string ChaveAcesso;
  std::string Nsu;
  std::string NumerodeAprovacao;
  std::string Bandeira;
  std::string Adquirente;
  std::string CNPJ;
  std::string ImpressaoFiscal;
  std::string NumeroDocumento;

  void Clear() { *this = TRespostaFiscal(); }
  std::string AsXMLString() const;
};

// ============================================================ answers
// Each keeps the whole answer file in XML; Clear empties everything else.
class TRespostaPagamento {
public:
  TIntegradorResposta IntegradorResposta;
  int IDPagamento = 0;
  std::string Mensagem;
  std::string StatusPagamento;
  std::string XML;
  std::string Retorno;

  void Clear();
  // Keeps the text in XML and reads it.
  void SetAsXMLString(const std::string& AValue);
};

class TRespostaStatusPagamento {
public:
  TIntegradorResposta IntegradorResposta;
  std::string Retorno;
  std::string XML;

  void Clear();
  void SetAsXMLString(const std::string& AValue);
};

class TRespostaVerificarStatusValidador {
public:
  TIntegradorResposta IntegradorResposta;
  std::string CodigoAutorizacao;
  std::string Bin;
  std::string DonoCartao;
  std::string DataExpiracao;
  std::string InstituicaoFinanceira;
  int Parcelas = 0;
  int UltimosQuatroDigitos = 0;
  std::string CodigoPagamento;
  double ValorPagamento = 0;
  int IDFila = 0;
  std::string Tipo;
  std::string XML;
  std::string Retorno;

  void Clear();
  void SetAsXMLString(const std::string& AValue);
};

class TRetornoRespostaFiscal {
public:
  TIntegradorResposta IntegradorResposta;
  std::string IdRespostaFiscal;
  std::string XML;

  void Clear();
  void SetAsXMLString(const std::string& AValue);
};
