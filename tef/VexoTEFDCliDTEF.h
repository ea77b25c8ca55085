// VexoTEFDCliDTEF: the TEF client of the D-TEF library. Each operation is
// one blocking call into the library, which runs its own screens and its
// dialogue with the card network, keeps its own record of the last
// transaction and leaves the receipt text in files. The client chooses the
// function (asking the host through its two events), calls it with the
// amount, the sale's document and a control number (the time), and turns
// the receipt file and the fixed-position record of the last transaction
// into a response; administrative functions print their receipt at once and
// are confirmed to the library straight away.
#pragma once

#include <functional>
#include <string>

#include "tef/VexoTEFBiblioteca.h"
#include "tef/VexoTEFDClass.h"

// The library's Linux file name; the program's settings may name another.
inline constexpr const char* CNomeLibDTEFPadrao = "DPOSDRV.so";

// The library's functions: 32-bit results, 8-bit zero-terminated texts
// (the phone top-up's area code and number are UTF-16).
using TDTEFSemArgumentos = int32_t (*)();
using TDTEFTexto = int32_t (*)(const char* p1);
using TDTEFTexto2 = int32_t (*)(const char* p1, const char* p2);
using TDTEFTexto3 = int32_t (*)(const char* p1, const char* p2, const char* p3);
using TDTEFTexto4 = int32_t (*)(const char* p1, const char* p2, const char* p3, const char* p4);
using TDTEFCheque = int32_t (*)(const char* pValorTransacao, const char* pNumeroCupomVenda,
                                const char* pNumeroControle, const char* pQuantidadeCheques,
                                const char* pPeriodicidadeCheques, const char* pDataPrimeiroCheque,
                                const char* pCarenciaPrimeiroCheque);
using TDTEFRecargaCelular = int32_t (*)(const char16_t* pCodigoArea, const char16_t* pNumeroTelefone,
                                        const char* pNumeroControle);
using TDTEFBuffer = int32_t (*)(char* pBuffer);
using TDTEFCancelamentoCompleta = int32_t (*)(char* pValor, char* pNumeroNSU, char* pControle,
                                              char* pPermiteAlteracao, char* pReservado);

// OnObtemInformacao: the card or transaction type (the function numbers),
// -1 coming in.
using TVexoTEFDCliDTEFExibeMenu = std::function<void(const std::string& Titulo, const TStringList& Opcoes,
                                                     int& ItemSelecionado, bool& VoltarMenu)>;
using TVexoTEFDCliDTEFObtemInformacao = std::function<void(int& ItemSelecionado)>;

// A D-TEF response: the lines the client builds from the receipt and the
// library's record. It exists only when the library approved.
class TVexoTEFDRespCliDTEF : public TVexoTEFDResp {
public:
  TVexoTEFDRespCliDTEF() { TipoGP = gpCliDTEF; }
  bool GetTransacaoAprovada() const override { return true; }
  void ConteudoToProperty() override;
};

class TVexoTEFDCliDTEF : public TVexoTEFDClass {
public:
  explicit TVexoTEFDCliDTEF(TVexoTEFD* AOwner);
  ~TVexoTEFDCliDTEF() override;

  // The prefix of the library's receipt files (names appended as they are).
  const std::string& ArqResp() const { return FArqRespDTEF; }
  void SetArqResp(const std::string& AValue) { FArqRespDTEF = Trim(AValue); }
  // The extension of the per-transaction receipt file.
  std::string NumeroTerminal;
  std::string PathDLL;
  std::string NomeDLL = CNomeLibDTEFPadrao;
  std::string LibFullName() const { return TVexoTEFBiblioteca::NomeCompleto(PathDLL, NomeDLL); }
  TVexoTEFDCliDTEFExibeMenu OnExibeMenu;
  TVexoTEFDCliDTEFObtemInformacao OnObtemInformacao;
  // The clock of the requests' dates and control numbers.
  std::function<TDateTime()> Agora = [] { return Now(); };
  const std::string& DocumentosProcessados() const { return FDocumentosProcessados; }

  bool ProcessarRespostaPagamento(const std::string& IndiceFPG_ECF, double Valor) override;
  void Inicializar() override;
  void DesInicializar() override;
  void AtivarGP() override;
  void VerificaAtivo() override {}
  bool ADM() override;
  bool CRT(double Valor, const std::string& IndiceFPG_ECF, const std::string& DocumentoVinculado = "",
           int Moeda = 0) override;
  bool CHQ(double Valor, const std::string& IndiceFPG_ECF, const std::string& DocumentoVinculado = "",
           const std::string& CMC7 = "", char TipoPessoa = ' ', const std::string& DocumentoPessoa = "",
           TDateTime DataCheque = 0, const std::string& Banco = "", const std::string& Agencia = "",
           const std::string& AgenciaDC = "", const std::string& Conta = "", const std::string& ContaDC = "",
           const std::string& Cheque = "", const std::string& ChequeDC = "",
           const std::string& Compensacao = "") override;
  // Undoes what the library holds unconfirmed.
  void NCN(const std::string& Rede, const std::string& NSU, const std::string& Finalizacao, double Valor = 0,
           const std::string& DocumentoVinculado = "") override;
  void CNF(const std::string& Rede, const std::string& NSU, const std::string& Finalizacao,
           const std::string& DocumentoVinculado = "") override;
  // The library cancels a payment only through its own administrative
  // screen: a cancellation asked with the transaction's data raises
  // EVexoTEFDSemDesfazimento, so that the charged transaction is kept.
  bool CNC() override;
  bool CNC(const std::string& Rede, const std::string& NSU, TDateTime DataHoraTransacao, double Valor,
           const std::string& CodigoAutorizacaoTransacao = "") override;
  using TVexoTEFDClass::CNF;
  using TVexoTEFDClass::NCN;

  // The backups after a restart, confirmed, deleted, and the operator asked
  // to reprint the last receipt.
  void ConfirmarEReimprimirTransacoesPendentes();

protected:
  std::string NomeClasse() const override { return "TVexoTEFDCliDTEF"; }

private:
  void LoadDLLFunctions();
  int FazerRequisicao(int Funcao, const std::string& AHeader, double Valor, const std::string& Documento);
  // Calls the function's library entry; its status.
  int ChamarFuncao(int Funcao, const std::string& Valor, const std::string& Cupom, std::string& Controle);
  void FinalizarTransacao(const std::string& Operacao, bool Confirma, const std::string& NSU,
                          const std::string& DocumentoVinculado);
  // The response lines from the receipt and the library's records.
  void MontaArquivoResposta(const std::string& aNSU, TStringList& aRetorno);
  std::string ObtemLog(const std::string& Tipo);
  int ChamarConfirmacao(TDTEFTexto Funcao, const std::string& NSU);
  int FinalizaTransacao();

  std::string FArqRespDTEF;
  std::string FDocumentosProcessados;
  TVexoTEFBiblioteca FBiblioteca;
  TDTEFTexto3 xIdentificacaoAutomacaoComercial = nullptr;
  TDTEFTexto2 xTransacaoResgatePremio = nullptr;
  TDTEFRecargaCelular xTransacaoRecargaCelular = nullptr;
  TDTEFCheque xTransacaoCheque = nullptr;
  TDTEFTexto3 xTransacaoCartaoCredito = nullptr;
  TDTEFTexto xConfirmaCartaoCredito = nullptr;
  TDTEFTexto3 xTransacaoCartaoDebito = nullptr;
  TDTEFTexto xConfirmaCartaoDebito = nullptr;
  TDTEFTexto3 xTransacaoCartaoVoucher = nullptr;
  TDTEFTexto4 xTransacaoQRCode = nullptr;
  TDTEFTexto xConfirmaCartaoVoucher = nullptr;
  TDTEFTexto3 xTransacaoCartaoFrota = nullptr;
  TDTEFTexto xConfirmaCartaoFrota = nullptr;
  TDTEFBuffer xTransacaoCancelamentoPagamento = nullptr;
  TDTEFTexto3 xTransacaoPreAutorizacaoCartaoCredito = nullptr;
  TDTEFTexto xTransacaoConsultaParcelas = nullptr;
  TDTEFTexto xTransacaoResumoVendas = nullptr;
  TDTEFSemArgumentos xTransacaoReimpressaoCupom = nullptr;
  TDTEFTexto xConfirmaCartao = nullptr;
  TDTEFSemArgumentos xFinalizaTransacao = nullptr;
  TDTEFBuffer xObtemLogUltimaTransacao = nullptr;
  TDTEFSemArgumentos xInicializaDPOS = nullptr;
  TDTEFSemArgumentos xFinalizaDPOS = nullptr;
  TDTEFCancelamentoCompleta xTransacaoCancelamentoPagamentoCompleta = nullptr;
};
