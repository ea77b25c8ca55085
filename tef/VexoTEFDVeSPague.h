// VexoTEFDVeSPague: the TEF client of the V&SPague client service, reached
// over TCP (the local machine, port 60906, by default) with frames of text
// lines name="value". Every operation opens the service ("iniciar"), asks
// it to run a named transaction ("executar"), answers its data-collection
// questions through the host's events (menus, fields, yes/no), turns the
// final answer's transacao_ keys into the shared TEF response, and later
// confirms or undoes the transaction and closes the service ("finalizar").
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "tef/VexoTEFDClass.h"
#include "tef/VexoTEFSocket.h"

// Memo: extra lines to show beside the options; ItemSelecionado answers
// the 0-based option.
using TVexoTEFDVeSPagueExibeMenu = std::function<void(const std::string& Titulo, const TStringList& Opcoes,
                                                      const TStringList& Memo, int& ItemSelecionado)>;
using TVexoTEFDVeSPagueObtemCampo = std::function<void(const std::string& Titulo, const std::string& Mascara,
                                                       char Tipo, std::string& Resposta, bool& Digitado)>;

// One frame: lines name="value". The values are kept as on the wire, their
// control and 8-bit bytes as \xNN escapes.
class TVexoTEFDVeSPagueCmd {
public:
  void Clear();
  TStringList& Params() { return FParams; }
  const TStringList& Params() const { return FParams; }
  bool IsColeta = false;

  int Sequencial();
  void SetSequencial(int AValue);
  int Retorno() const;
  void SetRetorno(int AValue);
  std::string Servico() const { return GetParamString("servico"); }
  // A new request: the lines emptied, the next sequence, status 1.
  void SetServico(const std::string& AValue);
  // The frame's text: each line and CR LF, the values' backslashes, line
  // breaks and 8-bit bytes escaped (made bytes again on the wire).
  std::string FrameEnvio() const;
  // Parses the wire text of a received frame by its quoting: a quoted value
  // runs to the quote that ends a line, line breaks included.
  void SetFrameEnvio(const std::string& AValue);
  // The frame's lines for a log, every card number in them masked.
  std::string Registro() const;

  void AddParamString(const std::string& Name, const std::string& Text);
  void AddParamInteger(const std::string& Name, int Value);
  void AddParamDouble(const std::string& Name, double Value);
  // 'D' date, 'H' or 'T' time, anything else both.
  void AddParamDateTime(const std::string& Name, TDateTime Value, char Tipo = 'T');
  void AddParamStrings(const std::string& Name, const TStringList& List);
  std::string GetParamString(const std::string& Name) const;
  int GetParamInteger(const std::string& Name) const;
  double GetParamDouble(const std::string& Name) const;
  TDateTime GetParamDateTime(const std::string& Name) const;
  void GetParamStrings(const std::string& Name, TStringList& List) const;

private:
  // The value as on its line; an existing line keeps its place.
  std::string ValorBruto(const std::string& Name) const;
  void SetLinha(const std::string& Name, const std::string& Valor);
  TStringList FParams;
  int FSequencial = 0;
};

// The V&SPague result keys mapped onto the response.
class TVexoTEFDRespVeSPague : public TVexoTEFDResp {
public:
  TVexoTEFDRespVeSPague() { TipoGP = gpVeSPague; }
  bool GetTransacaoAprovada() const override { return true; }
  void ConteudoToProperty() override;
  // One key line of the answer, its value escaped again.
  void GravaInformacao(const std::string& Chave, const std::string& Informacao);
};

// The service's date-time texts: "yyyy-mm-dd hh:nn:ss.zzz" or "dd/mm/yyyy ...";
// 0 when unreadable.
TDateTime VSDateTimeToDateTime(const std::string& AString);

class TVexoTEFDVeSPague : public TVexoTEFDClass {
public:
  explicit TVexoTEFDVeSPague(TVexoTEFD* AOwner);
  ~TVexoTEFDVeSPague() override;

  std::string Aplicacao;
  std::string AplicacaoVersao;
  // Parameters of the V&SPague client program (server address and port).
  std::string GPExeParams;
  std::string EnderecoIP = "127.0.0.1";
  std::string Porta = "60906";
  bool TemPendencias = false;
  std::string TransacaoADM;
  std::string TransacaoCRT = "Cartao Vender";
  std::string TransacaoCHQ = "Cheque Consultar";
  std::string TransacaoCNC = "Administracao Cancelar";
  std::string TransacaoOpcao;
  std::string TransacaoReImpressao = "Administracao Reimprimir";
  std::string TransacaoPendente = "Administracao Pendente";
  TVexoTEFDVeSPagueExibeMenu OnExibeMenu;
  TVexoTEFDVeSPagueObtemCampo OnObtemCampo;
  // The 16 bytes that end every frame of the service.
  std::string Terminador = "\r\n\t\t\r\n\t\t\t\r\n\t\t\r\n\t";

  // Milliseconds of one wait for the service; below 100 is refused.
  int TimeOut() const { return FTimeOut; }
  void SetTimeOut(int AValue);
  bool CancelandoTransacao() const { return FCancelandoTransacao; }

  TVexoTEFDVeSPagueCmd& ReqVS() { return FReqVS; }
  TVexoTEFDVeSPagueCmd& RespVS() { return FRespVS; }
  TVexoTEFSocket* Socket() { return FSocket.get(); }

  // Always 2.
  void SetNumVias(int) override { TVexoTEFDClass::SetNumVias(2); }
  void FinalizarRequisicao() override;
  void ProcessarResposta() override;
  bool ProcessarRespostaPagamento(const std::string& IndiceFPG_ECF, double Valor) override;
  void Inicializar() override;
  void DesInicializar() override;
  void AtivarGP() override;
  void VerificaAtivo() override;
  void VerificarTransacoesPendentesClass(bool aVerificarCupom) override;
  void ATV() override;
  bool ADM() override;
  bool CRT(double Valor, const std::string& IndiceFPG_ECF, const std::string& DocumentoVinculado = "",
           int Moeda = 0) override;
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
  // The transaction of the current response, cancelled with the service.
  bool CNC() override;
  bool CNC(const std::string& Rede, const std::string& NSU, TDateTime DataHoraTransacao, double Valor,
           const std::string& CodigoAutorizacaoTransacao = "") override;
  using TVexoTEFDClass::CNF;
  using TVexoTEFDClass::NCN;

  // The socket error, 0 when connected (or closed).
  int Conectar();
  int DesConectar();
  // Sends the request and waits for the service's answer into RespVS.
  void TransmiteCmd();
  void ServicoIniciar();
  void ServicoFinalizar();
  void ExecutarTranscaoPendente(const std::string& NSU, double Valor);
  void FinalizarTranscaoPendente();

protected:
  std::string NomeClasse() const override { return "TVexoTEFDVeSPague"; }

private:
  int FazerRequisicao(const std::string& Transacao, const std::string& AHeader, double Valor,
                      const std::string& Documento, const std::string& ListaParams);
  int ContinuarRequisicao(bool ImprimirComprovantes);
  void ProcessarColeta();
  void AvaliaErro();
  bool Enviar(bool Reconectar);
  // `iniciar` or `finalizar` asked until the service answers it with status
  // 1 (a bounded number of times); the request takes the service's sequence.
  bool PedirServico(const std::string& Servico, bool IgnorarFalhas);
  // The confirmation (0) or undo (9) of the transaction named in Finalizacao.
  void Encerrar(const std::string& Finalizacao, int Retorno);
  // Finishes the service's transaction and shows its message; the status
  // the last answer had before.
  int FinalizarServico();
  bool Coleta(const TVexoTEFDVeSPagueCmd& Cmd) const;
  TVexoTEFDRespVeSPague& RespVeSPague() { return static_cast<TVexoTEFDRespVeSPague&>(*FResp); }

  std::unique_ptr<TVexoTEFSocket> FSocket;
  TVexoTEFDVeSPagueCmd FReqVS;
  TVexoTEFDVeSPagueCmd FRespVS;
  int FTimeOut = 1000;
  bool FCancelandoTransacao = false;
};
