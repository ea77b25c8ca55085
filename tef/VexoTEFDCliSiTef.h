// VexoTEFDCliSiTef: the TEF client of the CliSiTef library. No files: every
// operation is a dialogue with the library, which hands back one command at
// a time (show a message, offer a menu, capture a field, ask yes or no, show
// a QR code, report a result field); the client carries each out through the
// component's host callbacks and its own two events and answers, until the
// library reports the end. Result fields become the numbered lines of the
// response; a transaction is closed by confirming or undoing it with the
// library's finalisation.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "tef/VexoTEFCliSiTefComum.h"
#include "tef/VexoTEFDClass.h"

enum TVexoTEFDCliSiTefOperacaoCampo { tcString, tcDouble, tcCMC7, tcBarCode, tcStringMask };

// ItemSelecionado comes in as -1 and answers the 0-based option.
using TVexoTEFDCliSiTefExibeMenu = std::function<void(const std::string& Titulo, const TStringList& Opcoes,
                                                      int& ItemSelecionado, bool& VoltarMenu)>;
using TVexoTEFDCliSiTefObtemCampo =
    std::function<void(const std::string& Titulo, int TamanhoMinimo, int TamanhoMaximo, int TipoCampo,
                       TVexoTEFDCliSiTefOperacaoCampo Operacao, std::string& Resposta, bool& Digitado,
                       bool& VoltarMenu)>;

class TVexoTEFDCliSiTef : public TVexoTEFDClass {
public:
  explicit TVexoTEFDCliSiTef(TVexoTEFD* AOwner);
  ~TVexoTEFDCliSiTef() override;

  std::string EnderecoIP;
  std::string CodigoLoja;
  std::string NumeroTerminal;
  std::string CNPJEstabelecimento;
  std::string CNPJSoftwareHouse;
  std::string Operador;
  int PortaPinPad = 0;
  // Lines name=value sent when the library is configured.
  TStringList ParametrosAdicionais;
  std::string Restricoes;
  // Empty: the current time "hhmmss".
  std::string DocumentoFiscal;
  // 0: now.
  TDateTime DataHoraFiscal = 0;
  int OperacaoATV = 111;
  int OperacaoADM = 110;
  int OperacaoCRT = 0;
  int OperacaoCHQ = 1;
  int OperacaoCNC = 200;
  int OperacaoPRE = 115;
  int OperacaoReImpressao = 112;
  TVexoTEFDCliSiTefExibeMenu OnExibeMenu;
  TVexoTEFDCliSiTefObtemCampo OnObtemCampo;
  // Shows the translated status after a failed operation.
  bool ExibirErroRetorno = false;
  // The library writes UTF-8 (else the ANSI code page).
  bool UsaUTF8 = false;
  // Answers given to the library by itself, lines TipoCampo=answer; emptied
  // at every finalisation.
  TStringList Respostas;
  std::string PinPadChaveAcesso;
  std::string PinPadIdentificador;

  TVexoTEFCliSiTefAPI& CliSiTefAPI() { return FAPI; }
  const std::string& PathDLL() const { return FAPI.PathDLL; }
  void SetPathDLL(const std::string& AValue) { FAPI.PathDLL = AValue; }
  const std::string& NomeDLL() const { return FAPI.NomeDLL; }
  void SetNomeDLL(const std::string& AValue) { FAPI.NomeDLL = AValue; }

  bool IniciouRequisicao() const { return FIniciouRequisicao; }
  bool Reimpressao() const { return FReimpressao; }
  bool Cancelamento() const { return FCancelamento; }
  const std::string& DocumentosProcessados() const { return FDocumentosProcessados; }

  // Always 2.
  void SetNumVias(int) override { TVexoTEFDClass::SetNumVias(2); }
  void CopiarResposta() override;
  void ProcessarResposta() override;
  bool ProcessarRespostaPagamento(const std::string& IndiceFPG_ECF, double Valor) override;
  void VerificarIniciouRequisicao() override;
  void Inicializar() override;
  void DesInicializar() override;
  void AtivarGP() override;
  void VerificaAtivo() override {}
  void ATV() override;
  bool ADM() override;
  bool CRT(double Valor, const std::string& IndiceFPG_ECF, const std::string& DocumentoVinculado = "",
           int Moeda = 0) override;
  bool CDP(const std::string& EntidadeCliente, std::string& Resposta) override;
  bool CHQ(double Valor, const std::string& IndiceFPG_ECF, const std::string& DocumentoVinculado = "",
           const std::string& CMC7 = "", char TipoPessoa = ' ', const std::string& DocumentoPessoa = "",
           TDateTime DataCheque = 0, const std::string& Banco = "", const std::string& Agencia = "",
           const std::string& AgenciaDC = "", const std::string& Conta = "", const std::string& ContaDC = "",
           const std::string& Cheque = "", const std::string& ChequeDC = "",
           const std::string& Compensacao = "") override;
  void NCN(const std::string& Rede, const std::string& NSU, const std::string& Finalizacao, double Valor = 0,
           const std::string& DocumentoVinculado = "") override;
  void CNF(const std::string& Rede, const std::string& NSU, const std::string& Finalizacao,
           const std::string& DocumentoVinculado = "") override;
  // The transaction of the current response, cancelled with the library.
  bool CNC() override;
  bool CNC(const std::string& Rede, const std::string& NSU, TDateTime DataHoraTransacao, double Valor,
           const std::string& CodigoAutorizacaoTransacao = "") override;
  bool PRE(double Valor, const std::string& DocumentoVinculado = "", int Moeda = 0) override;
  void ExibirMensagemPinPad(const std::string& MsgPinPad) override;
  using TVexoTEFDClass::CNF;
  using TVexoTEFDClass::NCN;

  // Pass-throughs to the library.
  int DefineMensagemPermanentePinPad(const std::string& Mensagem);
  int ObtemQuantidadeTransacoesPendentes(TDateTime Data, const std::string& CupomFiscal);
  bool VerificaPresencaPinPad();
  int ValidaCampoCodigoEmBarras(const std::string& Dados, int16_t& Tipo);
  int EnviaRecebeSiTefDireto(int16_t RedeDestino, int16_t FuncaoSiTef, int16_t OffsetCartao,
                             const std::string& DadosTx, std::string& DadosRx, int16_t& CodigoResposta,
                             int16_t TempoEsperaRx, const std::string& CupomFiscal, bool Confirmar);
  std::string ObtemDadoPinPadDiretoEx(int TipoDocumento, const std::string& ChaveAcesso,
                                      const std::string& Identificador);

  // Confirms (or undoes) the transactions of the document with the library.
  void FinalizarTransacao(bool Confirma, const std::string& DocumentoVinculado, const std::string& ParamAdic);
  // Starts a library function; its status (10000: go on with the commands).
  int FazerRequisicao(int Funcao, const std::string& AHeader, double Valor, const std::string& Documento,
                      const std::string& ListaRestricoes);
  // The command loop; the library's last status. With ImprimirComprovantes
  // the receipt fields are printed as they come.
  int ContinuarRequisicao(bool ImprimirComprovantes);
  void AvaliaErro(int Sts);

protected:
  std::string NomeClasse() const override { return "TVexoTEFDCliSiTef"; }

private:
  // The host accepts a discount on the sale's subtotal.
  bool SuportaDesconto() const;
  // The text the library left in the buffer, as this program's text.
  std::string TextoDaBiblioteca(const char* Buffer) const;
  std::string TextoParaBiblioteca(const std::string& Texto) const;
  // A whole operation: start, commands, and the status.
  int Executar(int Funcao, const std::string& AHeader, double Valor, const std::string& Documento,
               const std::string& ListaRestricoes);
  TVexoTEFDRespCliSiTef& RespCliSiTef() { return static_cast<TVexoTEFDRespCliSiTef&>(*FResp); }

  TVexoTEFCliSiTefAPI FAPI;
  bool FIniciouRequisicao = false;
  bool FReimpressao = false;
  bool FCancelamento = false;
  std::string FDocumentosProcessados;
  std::string FArqBackUp;
};
