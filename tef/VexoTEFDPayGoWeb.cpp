/*
 * Runs payment, administrative and cancellation operations as transactions of the PayGo Web engine
 * object. An operation passes through FazerRequisicao, which starts the engine with key=value
 * parameters and resets the response, and then ContinuarRequisicao, which runs it and copies the
 * result values into that response; further processing follows only on success. Confirmations and
 * undos take their references from a response and go to the engine through FinalizarTransacao. At
 * start-up the backup files are read one by one into the same current response and settled, so
 * code there must copy what it needs before starting another transaction.
 */
#include "tef/VexoTEFDPayGoWeb.h"

#include <cmath>

#include "fiscal/base/VexoUtil.h"
#include "tef/VexoTEFD.h"

namespace {

const std::string CRLF = "\r\n";

// The amount in cents: times 100, rounded to two decimals, truncated.
std::string Centavos(double Valor) {
  // Rounding before truncating keeps a binary fraction from costing a cent: 19.99 * 100 can come
  // out as 1998.9999..., which rounds to 1999.00 and gives "1999". A real fraction of a cent is
  // cut off: 10.999 gives "1099".
  return std::to_string(static_cast<int64_t>(std::trunc(SimpleRoundToEX(static_cast<long double>(Valor) * 100, -2))));
}

}  // namespace

TVexoTEFDPayGoWeb::TVexoTEFDPayGoWeb(TVexoTEFD* AOwner)
    : TVexoTEFDClass(AOwner), FPGWebAPI(std::make_unique<TVexoTEFPGWebAPI>()) {
  // The callbacks capture this; the engine belongs to this object through a unique_ptr, so it does
  // not outlive what they point to.
  FPGWebAPI->OnGravarLog = [this](const std::string& ALogLine, bool&) { GravaLog(ALogLine); };
  FPGWebAPI->OnAvaliarTransacaoPendente = [this](uint32_t& Status, const std::string& ReqNum,
                                                 const std::string& LocRef, const std::string& ExtRef,
                                                 const std::string& VirtMerch, const std::string& AuthSyst) {
    AvaliarTransacaoPendenteAPI(Status, ReqNum, LocRef, ExtRef, VirtMerch, AuthSyst);
  };
  FPGWebAPI->OnExibeQRCode = [this](const std::string& Dados) { Dono().DoExibeQRCode(Dados); };
  FTipo = gpPayGoWeb;
  Name = "PayGoWeb";
  // The concrete response type decides how ConteudoToProperty reads the record that
  // ObterDadosTransacao fills.
  FResp = std::make_unique<TVexoTEFDRespPayGoWeb>();
}

TVexoTEFDPayGoWeb::~TVexoTEFDPayGoWeb() = default;

std::string TVexoTEFDPayGoWeb::ReqNum(const TVexoTEFResp& Resposta) {
  // With no NSU_TEF text the lot number stands in, so the result is never empty: a lot number of
  // zero gives "0".
  return !Resposta.NSU_TEF.empty() ? Resposta.NSU_TEF : std::to_string(Resposta.NumeroLoteTransacao);
}

// ============================================================ start and stop

void TVexoTEFDPayGoWeb::Inicializar() {
  // A second call does nothing while the client is initialised.
  if (FInicializado) return;
  TVexoTEFD& dono = Dono();
  FPGWebAPI->SetSoftwareHouse(dono.Identificacao.SoftwareHouse());
  FPGWebAPI->SetNomeAplicacao(dono.Identificacao.NomeAplicacao());
  FPGWebAPI->SetVersaoAplicacao(dono.Identificacao.VersaoAplicacao());
  FPGWebAPI->SuportaDesconto = dono.SuportaDesconto;
  FPGWebAPI->SuportaSaque = dono.SuportaSaque;
  FPGWebAPI->ImprimeViaClienteReduzida = dono.ImprimirViaClienteReduzida;
  // The engine is switched on before the pending check, because that check sends confirmations and
  // cancellations through it.
  FPGWebAPI->SetInicializada(true);
  GravaLog(Name + " Inicializado " + Name);
  VerificarTransacoesPendentesClass(true);
  // Set last: if the pending check throws, the client does not count as initialised and a later
  // call runs the whole start again.
  FInicializado = true;
}

void TVexoTEFDPayGoWeb::DesInicializar() {
  FPGWebAPI->SetInicializada(false);
  TVexoTEFDClass::DesInicializar();
}

void TVexoTEFDPayGoWeb::AtivarGP() { throw EVexoTEFDErro("AtivarGP não se aplica a " + Name); }

// ============================================================ transactions

void TVexoTEFDPayGoWeb::FazerRequisicao(uint16_t PWOPER, const std::string& AHeader, double Valor,
                                        const std::string& Documento, int Moeda,
                                        const TStringList* ParametrosAdicionaisTransacao) {
  GravaLog("FazerRequisicao: Oper:" + PWOPERToString(static_cast<uint8_t>(PWOPER)) + ", Header:" + AHeader +
           ", Valor:" + FloatToStr(Valor) + ", Documento:" + Documento);
  // Applies to payment headers with several cards allowed, and comes before the request and
  // response are overwritten for the new transaction.
  if (TransacaoEPagamento(AHeader) && Dono().MultiplosCartoes()) ConfirmarTransacoesAnteriores();
  Req().SetHeader(AHeader);
  Req().SetDocumentoVinculado(Documento);
  Req().SetValorTotal(Valor);

  TStringList parametros;
  // Without a value neither amount nor currency is sent, which is how the ATV and ADM calls start.
  if (Valor > 0) {
    // The exponent 2 says that the amount has two implied decimals: 25.90 goes out as 2590.
    parametros.Add(std::to_string(PWINFO_CURREXP) + "=2");
    parametros.Add(std::to_string(PWINFO_TOTAMNT) + "=" + Centavos(Valor));
    parametros.Add(std::to_string(PWINFO_CURRENCY) + "=" +
                   std::to_string(MoedaToISO4217(static_cast<uint8_t>(Moeda))));
  }
  if (!Documento.empty()) parametros.Add(std::to_string(PWINFO_FISCALREF) + "=" + Trim(Documento));
  if (ParametrosAdicionaisTransacao) parametros.AddStrings(*ParametrosAdicionaisTransacao);
  // The engine starts before the response is cleared, so an exception here leaves the previous
  // response and the sequence number untouched.
  FPGWebAPI->IniciarTransacao(static_cast<uint8_t>(PWOPER), &parametros);

  Resp().Clear();
  ++FIDSeq;
  // A request without a document uses its sequence number instead: if FIDSeq becomes 42, both
  // 899-101 and 899-102 hold 42.
  const std::string documento = Documento.empty() ? std::to_string(FIDSeq) : Documento;
  // These fields must follow Clear, which would wipe them, and are written before the outcome is
  // known, so the record identifies its request whatever the engine returns.
  Resp().Conteudo.GravaInformacao(899, 100, AHeader);
  Resp().Conteudo.GravaInformacao(899, 101, std::to_string(FIDSeq));
  Resp().Conteudo.GravaInformacao(899, 102, documento);
  Resp().TipoGP = gpPayGoWeb;
}

bool TVexoTEFDPayGoWeb::ContinuarRequisicao() {
  bool resultado = false;
  // The copy is the closing step of the pair, so the response is filled for a refused transaction
  // too; success is told by the return value alone.
  Finalmente([&] { resultado = FPGWebAPI->ExecutarTransacao(); }, [&] { ObterDadosTransacao(); });
  return resultado;
}

void TVexoTEFDPayGoWeb::ObterDadosTransacao() {
  TVexoTEFParametros& dados = FPGWebAPI->DadosDaTransacao;
  // The engine is asked for the values only if it has not collected them already.
  if (dados.Count() == 0) FPGWebAPI->ObterDadosDaTransacao();
  for (int i = 0; i < dados.Count(); ++i) {
    std::string chave, valor;
    // Lines that are not key=value, or whose key is not a number from zero up, are skipped,
    // because the key becomes the field number of the record.
    if (!ParseKeyValue(dados[i], chave, valor)) continue;
    int codigo = -1;
    if (!TryStrToInt(chave, codigo) || codigo < 0) continue;
    // Card data and passwords never go into the record (it is saved to
    // disk): of the card number only the BIN and the last four digits.
    if (codigo == PWINFO_CARDEXPDATE || codigo == PWINFO_AUTHMNGTUSER || codigo == PWINFO_AUTHTECHUSER) continue;
    if (codigo == PWINFO_CARDFULLPAN) valor = MascararCartao(valor);
    // Values are stored under their PWINFO number with index 0, which is where CNC looks them up
    // again.
    Resp().Conteudo.GravaInformacao(codigo, 0, valor);
  }
  Resp().ViaClienteReduzida = Dono().ImprimirViaClienteReduzida;
  // Comes last because the properties are derived from the complete record.
  Resp().ConteudoToProperty();
}

void TVexoTEFDPayGoWeb::ATV() {
  FazerRequisicao(OperacaoATV, "ATV", 0, "", 0);
  if (ContinuarRequisicao()) ProcessarResposta();
}

bool TVexoTEFDPayGoWeb::ADM() {
  FazerRequisicao(OperacaoADM, "ADM", 0, "", 0);
  const bool resultado = ContinuarRequisicao();
  if (resultado) ProcessarResposta();
  return resultado;
}

bool TVexoTEFDPayGoWeb::CRT(double Valor, const std::string& IndiceFPG_ECF, const std::string& DocumentoVinculado,
                            int Moeda) {
  // A zero value skips this check and also the amount parameters in FazerRequisicao, so the
  // transaction starts without an amount.
  if (Valor != 0) VerificarTransacaoPagamento(Valor);
  FazerRequisicao(OperacaoCRT, "CRT", Valor, DocumentoVinculado, Moeda);
  // The payment is registered only if the transaction succeeded; a failure in either step gives
  // false.
  return ContinuarRequisicao() && ProcessarRespostaPagamento(IndiceFPG_ECF, Valor);
}

// Of the arguments only the value, the payment index and the document are used. The cheque's own
// details are accepted for the common interface and not passed on.
bool TVexoTEFDPayGoWeb::CHQ(double Valor, const std::string& IndiceFPG_ECF, const std::string& DocumentoVinculado,
                            const std::string&, char, const std::string&, TDateTime, const std::string&,
                            const std::string&, const std::string&, const std::string&, const std::string&,
                            const std::string&, const std::string&, const std::string&) {
  if (Valor != 0) VerificarTransacaoPagamento(Valor);
  FazerRequisicao(OperacaoCHQ, "CHQ", Valor, DocumentoVinculado, 0);
  return ContinuarRequisicao() && ProcessarRespostaPagamento(IndiceFPG_ECF, Valor);
}

// Unlike CRT there is no payment check and no payment index: the answer goes through the general
// ProcessarResposta, as for ADM.
bool TVexoTEFDPayGoWeb::PRE(double Valor, const std::string& DocumentoVinculado, int Moeda) {
  FazerRequisicao(OperacaoPRE, "PRE", Valor, DocumentoVinculado, Moeda);
  const bool resultado = ContinuarRequisicao();
  if (resultado) ProcessarResposta();
  return resultado;
}

// ============================================================ confirmation and undo

const TVexoTEFResp& TVexoTEFDPayGoWeb::RespostaDe(const std::string& Rede, const std::string& NSU,
                                                  const std::string& Finalizacao) {
  // The first pending response of this manager that matches on all three identifiers wins. The
  // result is a reference into the pending list or to the current response, so it must be used
  // before either one changes.
  const TVexoTEFDRespostasPendentes& pendentes = Dono().RespostasPendentes();
  for (int i = 0; i < pendentes.Count(); ++i) {
    const TVexoTEFDResp* r = pendentes.Resposta(i);
    if (r && r->TipoGP == gpPayGoWeb && r->Rede == Rede && r->NSU == NSU && r->Finalizacao == Finalizacao) return *r;
  }
  return Resp();
}

void TVexoTEFDPayGoWeb::CNF() {
  // The base class gets to settle only a response that asks for confirmation; otherwise the call
  // has no effect.
  if (Resp().Confirmar) TVexoTEFDClass::CNF();
}

void TVexoTEFDPayGoWeb::NCN() {
  if (Resp().Confirmar) TVexoTEFDClass::NCN();
}

void TVexoTEFDPayGoWeb::CNF(const std::string& Rede, const std::string& NSU, const std::string& Finalizacao,
                            const std::string&) {
  const TVexoTEFResp& r = RespostaDe(Rede, NSU, Finalizacao);
  // Request number and establishment come from the response found, the other identifiers from the
  // arguments.
  FinalizarTransacao(PWCNF_CNF_AUTO, ReqNum(r), Finalizacao, NSU, r.Estabelecimento, Rede);
}

void TVexoTEFDPayGoWeb::CNF(TVexoTEFDResp& Resposta) {
  // A transaction the library did not ask to confirm has nothing to settle.
  if (!Resposta.Confirmar) {
    GravaLog(Name + " CNF dispensada: Rede: " + Resposta.Rede + " NSU: " + Resposta.NSU);
    return;
  }
  FinalizarTransacao(PWCNF_CNF_AUTO, ReqNum(Resposta), Resposta.Finalizacao, Resposta.NSU, Resposta.Estabelecimento,
                     Resposta.Rede);
}

void TVexoTEFDPayGoWeb::NCN(const std::string& Rede, const std::string& NSU, const std::string& Finalizacao, double,
                            const std::string&) {
  const TVexoTEFResp& r = RespostaDe(Rede, NSU, Finalizacao);
  // Same sources as in CNF, with a reversal status; the value and the document are not needed by
  // the engine call.
  FinalizarTransacao(PWCNF_REV_FISC_AUT, ReqNum(r), Finalizacao, NSU, r.Estabelecimento, Rede);
}

bool TVexoTEFDPayGoWeb::CNC() {
  const TVexoTEFDResp& r = Resp();
  // The strings are copied because the overload takes references, and FazerRequisicao clears the
  // response they would point into.
  return CNC(std::string(r.Rede), std::string(r.NSU), r.DataHoraTransacaoLocal, r.ValorTotal,
             std::string(r.CodigoAutorizacaoTransacao));
}

bool TVexoTEFDPayGoWeb::CNC(const std::string& Rede, const std::string& NSU, TDateTime DataHoraTransacao, double Valor,
                            const std::string& CodigoAutorizacaoTransacao) {
  TStringList parametros;
  const auto adiciona = [&](uint16_t info, const std::string& valor) {
    parametros.Add(std::to_string(info) + "=" + valor);
  };
  adiciona(PWINFO_AUTHSYST, Rede);
  adiciona(PWINFO_TRNORIGNSU, NSU);
  adiciona(PWINFO_TRNORIGDATE, FormatDateTime("ddmmyy", DataHoraTransacao));
  // In this format nn stands for the minutes: 14:07:09 is sent as 140709.
  adiciona(PWINFO_TRNORIGTIME, FormatDateTime("hhnnss", DataHoraTransacao));
  adiciona(PWINFO_TRNORIGAMNT, Centavos(Valor));
  // A known authorisation code goes out under both parameters; an unknown one is left out rather
  // than sent empty.
  if (!CodigoAutorizacaoTransacao.empty()) {
    adiciona(PWINFO_TRNORIGAUTH, CodigoAutorizacaoTransacao);
    adiciona(PWINFO_TRNORIGAUTHCODE, CodigoAutorizacaoTransacao);
  }
  // The very transaction of the current response: its own references too.
  TVexoTEFDResp& r = Resp();
  // Network, NSU, value and time must all agree, so that references of another transaction are not
  // attached. The tolerance of 0.001 is far below a cent and only absorbs floating-point noise.
  // This has to happen before FazerRequisicao, which clears the response r refers to.
  if (r.Rede == Rede && r.NSU == NSU && ComparaValor(r.ValorTotal, Valor, 0.001) == 0 &&
      CompareDateTime(r.DataHoraTransacaoLocal, DataHoraTransacao) == 0) {
    adiciona(PWINFO_TRNORIGLOCREF, r.Finalizacao);
    adiciona(PWINFO_TRNORIGREQNUM, ReqNum(r));
    for (uint16_t info : {PWINFO_CARDTYPE, PWINFO_VIRTMERCH, PWINFO_AUTMERCHID, PWINFO_FINTYPE}) {
      const std::string valor = Trim(r.LeInformacao(info, 0).GetAsString());
      if (!valor.empty()) adiciona(info, valor);
    }
  }
  // From here on the current response is that of the cancellation, not of the sale being
  // cancelled.
  FazerRequisicao(OperacaoCNC, "CNC", Valor, "", 0, &parametros);
  const bool resultado = ContinuarRequisicao();
  if (resultado) ProcessarResposta();
  return resultado;
}

bool TVexoTEFDPayGoWeb::CDP(const std::string& EntidadeCliente, std::string& Resposta) {
  Resposta.clear();
  int id;
  // Three letters are shorthand for numeric types; other input is taken as the number itself. Text
  // that is no number becomes 0, which the switch rejects with an exception.
  if (EntidadeCliente == "F")
    id = 7;
  else if (EntidadeCliente == "X")
    id = 3;
  else if (EntidadeCliente == "J")
    id = 13;
  else
    id = StrToIntDef(EntidadeCliente, 0);
  // Each type fixes the shortest and longest entry accepted: "F" becomes 7 and needs exactly 11
  // characters, while "X" becomes 3 and allows 8 or 9.
  int minimo = 0, maximo = 0;
  switch (id) {
    case 1: case 2: minimo = maximo = 2; break;
    case 3: case 4: minimo = 8; maximo = 9; break;
    case 5: case 6: minimo = 10; maximo = 11; break;
    case 7: case 8: minimo = maximo = 11; break;
    case 9: case 10: minimo = 5; maximo = 11; break;
    case 11: minimo = maximo = 4; break;
    case 12: minimo = 3; maximo = 5; break;
    case 13: case 14: minimo = maximo = 14; break;
    default:
      throw EVexoTEFDErro(Format("Captura Tipo: %s não suportada por: %s", EntidadeCliente, NomeClasse()));
  }
  Resposta = FPGWebAPI->ObterDadoPinPad(static_cast<uint16_t>(id), static_cast<uint8_t>(minimo),
                                        static_cast<uint8_t>(maximo), 30);
  return !Resposta.empty();
}

void TVexoTEFDPayGoWeb::ExibirMensagemPinPad(const std::string& MsgPinPad) {
  FPGWebAPI->ExibirMensagemPinPad(MsgPinPad);
}

// ============================================================ pending transactions

void TVexoTEFDPayGoWeb::AvaliarTransacaoPendenteAPI(uint32_t& Status, const std::string&, const std::string&,
                                                    const std::string& pszExtRef, const std::string&,
                                                    const std::string& pszAuthSyst) {
  // The setting gives the default decision, and the handler may replace it through the reference.
  // The message names the transaction by the engine's arguments, not by the current response.
  Status = ConfirmarTransacoesPendentes() ? PWCNF_CNF_MANU_AUT : PWCNF_REV_MANU_AUT;
  if (OnAvaliarTransacaoPendente)
    OnAvaliarTransacaoPendente(Status, Format("Transação Pendente.\r\n%s\r\nNSU: %s", pszAuthSyst, pszExtRef),
                               Resp());
}

void TVexoTEFDPayGoWeb::VerificarTransacoesPendentesClass(bool) {
  TVexoTEFD& dono = Dono();
  // The list is emptied first, since the backup files on disk are what gets settled here.
  dono.RespostasPendentes().Clear();
  TVexoTEFDRespostasPendentes confirmadas, canceladas;
  std::string nsusConfirmadas, nsusCanceladas;

  TStringList listados;
  FindFiles(MascaraBackup(), listados, true, fstFileName, fsdAscending);
  // Cancellations, administrative operations and unconfirmed payments are
  // settled before the payments already confirmed.
  TStringList arquivos, restantes;
  // Walking down from the end puts the moved files in reverse order; the first listed file follows
  // them, then the rest as listed. With a, b, c, d, where b and d are to be moved, the order
  // becomes d, b, a, c.
  for (int k = listados.Count() - 1; k >= 1; --k) {
    bool mover = false;
    if (FileExists(listados[k])) {
      Resp().LeArquivo(listados[k]);
      // The header is searched for inside the list text. An empty one would be found in any text,
      // hence the test before it.
      mover = (!Resp().Header.empty() && std::string("CNC,ADM").find(Resp().Header) != std::string::npos) ||
              !Resp().CNFEnviado();
    }
    if (mover) arquivos.Add(listados[k]);
  }
  if (listados.Count() > 0) arquivos.Add(listados[0]);
  for (int k = 1; k < listados.Count(); ++k)
    if (arquivos.IndexOf(listados[k]) < 0) arquivos.Add(listados[k]);

  // Counts the attempts on the file at the head of the queue and returns to zero when that file is
  // done or given up.
  int tentativas = 0;
  while (arquivos.Count() > 0) {
    const std::string arquivo = arquivos[0];
    if (!FileExists(arquivo)) {
      arquivos.Delete(0);
      continue;
    }
    // A file leaves the queue only when it is settled or given up, so a retry starts over by
    // reading the same file again.
    try {
      Resp().LeArquivo(arquivo);
      bool manter = false;
      // A record that needs no confirmation goes straight to the deletion below, without a
      // question or an entry in the lists.
      if (Resp().Confirmar) {
        uint32_t status = ConfirmarTransacoesPendentes() ? PWCNF_CNF_MANU_AUT : PWCNF_REV_PWR_AUT;
        if (OnAvaliarTransacaoPendente)
          OnAvaliarTransacaoPendente(
              status,
              Format("Transação Pendente.\r\n%s\r\nR$ %s\r\n%s\r\nNSU: %s - Autorização: %s",
                     FormatDateTimeBr(Resp().DataHoraTransacaoLocal), FormatFloatBr(Resp().ValorTotal), Resp().Rede,
                     Resp().NSU, Resp().CodigoAutorizacaoTransacao),
              Resp());
        // The handler may have set another status; only these two count as confirming, and
        // everything else is treated as an undo.
        bool confirmar = status == PWCNF_CNF_AUTO || status == PWCNF_CNF_MANU_AUT;
        auto copia = std::make_unique<TVexoTEFDRespPayGoWeb>();
        // Copied before CNC runs, because the cancellation replaces the current response while the
        // original data is still needed for the lists and messages.
        copia->Assign(Resp());
        // A confirmation not yet sent is settled with the chosen status. One already sent needs
        // nothing more if the decision is to confirm, and a cancellation if it is to undo.
        if (!confirmar && Resp().CNFEnviado()) {
          // Confirmed already: undone by a cancellation at the host.
          if (!CNC()) {
            confirmar = true;
            manter = true;
          }
        } else if (!Resp().CNFEnviado()) {
          FinalizarTransacao(status, ReqNum(*copia), copia->Finalizacao, copia->NSU, copia->Estabelecimento,
                             copia->Rede);
        }
        std::string& nsus = confirmar ? nsusConfirmadas : nsusCanceladas;
        if (!Trim(copia->NSU).empty()) nsus += Trim(copia->NSU) + CRLF;
        // Kept at the host against the decision: its record is never lost.
        if (manter) MoverParaNaoResolvidas(arquivo, *copia);
        (confirmar ? confirmadas : canceladas).Add(copia.release());
      }
      // A kept record has already been moved to the unresolved ones, so there is no deletion for
      // it.
      if (!manter) ApagaEVerifica(arquivo);
      arquivos.Delete(0);
      tentativas = 0;
    } catch (const std::exception& e) {
      // Given up, the file stays for the next start.
      if (!TentarNovamente(e.what(), tentativas)) {
        arquivos.Delete(0);
        tentativas = 0;
      }
    }
  }

  if (confirmadas.Count() > 0) {
    // A handler replaces the message entirely. The lists are local, so a handler must not keep
    // references to them after it returns.
    if (dono.OnDepoisConfirmarTransacoes)
      dono.OnDepoisConfirmarTransacoes(confirmadas);
    else if (!nsusConfirmadas.empty())
      dono.DoExibeMsg(opmOK, Format("Transação TEF Confirmada.\r\nFavor reimprimir último Comprovante.\r\n%s",
                                    nsusConfirmadas));
  }
  // Checked independently of the confirmed ones: a single start can report both results.
  if (canceladas.Count() > 0) {
    if (dono.OnDepoisCancelarTransacoes)
      dono.OnDepoisCancelarTransacoes(canceladas);
    else if (!nsusCanceladas.empty())
      dono.DoExibeMsg(opmOK, Format("Transação TEF Cancelada.\r\n%s", nsusCanceladas));
  }
}
