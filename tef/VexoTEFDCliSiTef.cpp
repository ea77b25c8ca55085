/*
 * Drives a card payment library through a dialogue: an operation starts a function, then a loop
 * carries out the commands the library sends back, through the host's events or answers prepared
 * beforehand, until the status is no longer 10000. Inicializar has to run first, since a request
 * is refused while the API is not initialised. Operations go through Executar, which joins the
 * start and the loop; on status 0 the response is printed or registered as a payment. CNF and NCN
 * later close the transaction through FinalizarTransacao. The response, the prepared answers and
 * the cancellation, reprint and waiting flags are shared between these steps.
 */
#include "tef/VexoTEFDCliSiTef.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "fiscal/base/StrUtilsEx.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/CodePages.h"
#include "tef/VexoTEFD.h"
#include "tef/VexoTEFPayGoComum.h"

namespace {

const std::string CRLF = "\r\n";
// 20000 bytes of text plus the closing zero. TextoDaBiblioteca assumes this size, so a buffer
// handed to it must be at least this long or hold a zero earlier.
constexpr int CTamanhoBuffer = 20001;
// The status that keeps the dialogue open. Another value ends it: 0 is success and the rest go to
// AvaliaErro.
constexpr int CComandoPendente = 10000;

// The %s takes the NSU of the response. It is shown after cancellations, which cannot be undone
// when their receipt fails.
const std::string CMsgReimprimir =
    "Transação TEF efetuada.\r\nFavor reimprimir último Cupom.\r\n%s\r\n(Para Cielo utilizar os 6 últimos dígitos.)";

// "@" and "/n" are the library's line breaks.
std::string ProcessaMensagemTela(const std::string& Mensagem) {
  // "APROVADA@RETIRE/nCARTAO" becomes three lines.
  return FastStringReplace(FastStringReplace(Mensagem, "@", CRLF), "/n", CRLF);
}

// The digits of a cheque field, zero-filled on the left to its width (a
// longer value keeps its first digits).
std::string Digitos(const std::string& Valor, int Tamanho) {
  // "12-3" with width 6 gives "000123", and an empty field gives zeros only, so the parts of a
  // cheque keep their positions when joined.
  return PadLeft(OnlyNumber(Trim(Valor)), Tamanho, U'0');
}

}  // namespace

// The request, response and status file names are emptied because the exchange goes through
// library calls. The response object is replaced by the CliSiTef kind before a request can use it,
// and the qualified SetNumVias call reaches the base setter whatever this class does with its own.
TVexoTEFDCliSiTef::TVexoTEFDCliSiTef(TVexoTEFD* AOwner) : TVexoTEFDClass(AOwner) {
  FTipo = gpCliSiTef;
  Name = "CliSiTef";
  SetArqReq("");
  SetArqResp("");
  SetArqSTS("");
  SetArqTemp("");
  SetGPExeName("");
  FResp = std::make_unique<TVexoTEFDRespCliSiTef>();
  TVexoTEFDClass::SetNumVias(2);
}

TVexoTEFDCliSiTef::~TVexoTEFDCliSiTef() = default;

// Three conditions must hold together: a software house name, a host event that subtotals the
// sale, and payments not registered automatically. The answer changes both the start-up parameters
// and the restrictions of CRT and CHQ, so the two stay in agreement as long as these settings do
// not change in between.
bool TVexoTEFDCliSiTef::SuportaDesconto() const {
  const TVexoTEFD& dono = Dono();
  return !dono.Identificacao.SoftwareHouse().empty() && dono.OnComandaECFSubtotaliza &&
         !dono.AutoEfetuarPagamento();
}

std::string TVexoTEFDCliSiTef::TextoDaBiblioteca(const char* Buffer) const {
  // strnlen stops at the first zero or at the buffer's size, so a completely filled buffer is not
  // read past its end. Trailing blanks sent by the library are lost here.
  const std::string bytes = TrimRight(std::string(Buffer, strnlen(Buffer, CTamanhoBuffer)));
  return UsaUTF8 ? VexoStrToAnsi(bytes) : AnsiToNativeString(bytes);
}

// The program's texts are UTF-8; they are converted on the way out unless the library itself works
// in UTF-8.
std::string TVexoTEFDCliSiTef::TextoParaBiblioteca(const std::string& Texto) const {
  return UsaUTF8 ? Texto : Utf8ToAnsi(Texto);
}

// ============================================================ start and stop

void TVexoTEFDCliSiTef::Inicializar() {
  // A repeated call does nothing, so the library is configured once per start.
  if (FInicializado) return;
  // The command loop calls these two events without testing them, and an empty std::function would
  // throw in the middle of a transaction. Optional events such as OnAguardaResp are tested where
  // they are used.
  if (!OnExibeMenu) throw EVexoTEFDErro("Evento \"OnExibeMenu\" não programado");
  if (!OnObtemCampo) throw EVexoTEFDErro("Evento \"OnObtemCampo\" não programado");
  FAPI.SetInicializada(true);

  // With a port of zero or less, a PortaPinPad the host put in the parameters itself stays as it
  // is.
  if (PortaPinPad > 0) ParametrosAdicionais.SetValues("PortaPinPad", std::to_string(PortaPinPad));
  // A version given by the host wins. Otherwise it is the name padded to 8 characters plus "10":
  // "VEXO" gives "VEXO", four blanks and "10".
  if (ParametrosAdicionais.Values("VersaoAutomacaoCielo").empty() && SuportaDesconto())
    ParametrosAdicionais.SetValues("VersaoAutomacaoCielo", PadRight(Dono().Identificacao.SoftwareHouse(), 8) + "10");
  // The lines become one bracketed list: "A=1" and "B=2" give "[A=1;B=2]". Trim drops the last
  // line break, which would otherwise leave a semicolon before the bracket.
  std::string paramAdic = "[" + FastStringReplace(Trim(ParametrosAdicionais.Text()), CRLF, ";") + "]";
  // The second group is added when both registrations are filled in; with one of them alone
  // nothing is sent.
  if (!CNPJEstabelecimento.empty() && !CNPJSoftwareHouse.empty())
    paramAdic += "[ParmsClient=1=" + CNPJEstabelecimento + ";2=" + CNPJSoftwareHouse + "]";

  // Logged before the call, so the "Resultado: 0" is the fixed fourth argument and not the
  // outcome. The outcome appears as the exception below or as the "Inicializado" log line.
  GravaLog("*** ConfiguraIntSiTefInterativoEx. EnderecoIP: " + EnderecoIP + " CodigoLoja: " + CodigoLoja +
           " NumeroTerminal: " + NumeroTerminal + " Resultado: 0" + " ParametrosAdicionais: " + paramAdic);
  const int sts = FAPI.ConfiguraIntSiTefInterativo(TextoParaBiblioteca(EnderecoIP), TextoParaBiblioteca(CodigoLoja),
                                                  TextoParaBiblioteca(NumeroTerminal), 0,
                                                  TextoParaBiblioteca(paramAdic));
  const std::string erro = TVexoTEFCliSiTefAPI::TraduzirErroInicializacao(sts);
  if (!erro.empty()) throw EVexoTEFDErro(erro);

  GravaLog(Name + " Inicializado CliSiTEF");
  // The flag is set last: if the check of pending transactions throws, FInicializado stays false
  // and the next call goes through the whole start again.
  VerificarTransacoesPendentesClass(true);
  FInicializado = true;
}

void TVexoTEFDCliSiTef::DesInicializar() {
  // From here FazerRequisicao refuses new functions, even if the base's own shutdown fails
  // afterwards.
  FAPI.SetInicializada(false);
  TVexoTEFDClass::DesInicializar();
}

void TVexoTEFDCliSiTef::AtivarGP() { throw EVexoTEFDErro("CliSiTef não pode ser ativado localmente"); }

void TVexoTEFDCliSiTef::VerificarIniciouRequisicao() {
  // The flag is raised when a request starts or continues and lowered by FinalizarTransacao, so
  // this throws again once the transaction was confirmed or undone.
  if (!FIniciouRequisicao) throw EVexoTEFDErro("Nenhuma Requisição Iniciada");
}

// ============================================================ a library function

int TVexoTEFDCliSiTef::FazerRequisicao(int Funcao, const std::string& AHeader, double Valor,
                                       const std::string& Documento, const std::string& ListaRestricoes) {
  if (!FAPI.Inicializada()) throw EVexoTEFDErro("CliSiTEF não inicializado");
  std::string documento = Documento;
  // The document falls back from the argument to DocumentoFiscal and then to the time, for example
  // "143005", so the library gets a non-empty number to finalise by later.
  if (documento.empty()) documento = DocumentoFiscal.empty() ? FormatDateTime("hhnnss", Now()) : DocumentoFiscal;
  Req().Clear();
  Req().SetHeader(AHeader);
  Req().SetDocumentoVinculado(documento);
  Req().SetValorTotal(Valor);
  // ContinuarRequisicao holds this flag for the length of its loop. An event handler that starts
  // another operation from inside the loop is stopped here, before the library is called.
  if (FAguardandoResposta) throw EVexoTEFDErro("Requisição anterior não concluida");

  // "[10]" becomes "[10]{TipoTratamento=4}" for a card or cheque payment. The search keeps the
  // mark from being added twice when the host already wrote it.
  std::string restricoes = ListaRestricoes;
  if (restricoes.find("{TipoTratamento=4}") == std::string::npos && (AHeader == "CRT" || AHeader == "CHQ") &&
      SuportaDesconto())
    restricoes += "{TipoTratamento=4}";

  FIniciouRequisicao = true;
  const TDateTime dataHora = DataHoraFiscal > 0 ? DataHoraFiscal : Now();
  const std::string data = FormatDateTime("yyyymmdd", dataHora);
  const std::string hora = FormatDateTime("hhnnss", dataHora);
  const std::string valor = FormatFloatBr(Valor);
  // The list of finalised documents lasts one request, so the same document number can be
  // confirmed again after a new one starts.
  FDocumentosProcessados.clear();
  GravaLog("*** IniciaFuncaoSiTefInterativo. Modalidade: " + std::to_string(Funcao) + " Valor: " + valor +
           " Documento: " + documento + " Data: " + data + " Hora: " + hora + " Operador: " + Operador +
           " Restricoes: " + restricoes);
  const int resultado =
      FAPI.IniciaFuncaoSiTefInterativo(Funcao, valor, TextoParaBiblioteca(documento), data, hora,
                                       TextoParaBiblioteca(Operador), TextoParaBiblioteca(restricoes));

  // The previous response is wiped whether or not the function started; whoever needs its data
  // must copy it before a new request.
  Resp().Clear();
  ++FIDSeq;
  if (documento.empty()) documento = std::to_string(FIDSeq);
  // These entries record the request itself in the response: header, sequence number, document and
  // value, next to the fields the library sends later.
  Resp().Conteudo.GravaInformacao(899, 100, AHeader);
  Resp().Conteudo.GravaInformacao(899, 101, std::to_string(FIDSeq));
  Resp().Conteudo.GravaInformacao(899, 102, documento);
  // The value goes in as cents and must be rounded: 19.99 * 100 is slightly under 1999 in floating
  // point, and truncating would store 1998.
  Resp().Conteudo.GravaInformacao(899, 103, std::to_string(std::llround(Valor * 100)));
  Resp().TipoGP = gpCliSiTef;
  return resultado;
}

int TVexoTEFDCliSiTef::Executar(int Funcao, const std::string& AHeader, double Valor, const std::string& Documento,
                                const std::string& ListaRestricoes) {
  // A start that returns something other than 10000 is already final and skips the loop. The loop
  // runs with false, so receipts are not printed during the dialogue but stay in the response for
  // the caller to process.
  int sts = FazerRequisicao(Funcao, AHeader, Valor, Documento, ListaRestricoes);
  if (sts == CComandoPendente) sts = ContinuarRequisicao(false);
  if (sts != 0) AvaliaErro(sts);
  return sts;
}

void TVexoTEFDCliSiTef::AvaliaErro(int Sts) {
  // The status still reaches the caller when messages are turned off or when it has no translated
  // text; only the message to the operator is left out.
  if (!ExibirErroRetorno) return;
  const std::string erro = TVexoTEFCliSiTefAPI::TraduzirErroTransacao(Sts);
  if (!erro.empty()) Dono().DoExibeMsg(opmOK, erro);
}

// ============================================================ the command loop

int TVexoTEFDCliSiTef::ContinuarRequisicao(bool ImprimirComprovantes) {
  TVexoTEFD& dono = Dono();
  // These are filled by the library on each call and handed back on the next one, so they must
  // live outside the loop. continua is this side's reply: 0 goes on, 1 goes back, -1 interrupts.
  int16_t proximoComando = 0, tamanhoMinimo = 0, tamanhoMaximo = 0;
  int32_t tipoCampo = 0, continua = 0;
  std::string msgOperador, msgCliente, tituloMenu, resposta;
  bool gerencialAberto = false, impressaoOk = true, houveImpressao = false, interromper = false;
  bool ehCarteiraDigital = false, finalizarInterrompida = false, fechaGerencialAberto = true;
  bool respostaDigitada = false;
  FIniciouRequisicao = true;
  // Both flags describe the transaction about to run and are set again by its result fields; a
  // value left from the previous one would change how this one is finalised.
  FCancelamento = FReimpressao = false;
  FArqBackUp.clear();
  FAguardandoResposta = true;
  std::vector<char> buffer(CTamanhoBuffer, '\0');
  int status = CComandoPendente;
  // Counts the failures of the whole request, not of one receipt field.
  int tentativasImpressao = 0;

  const auto exibe = [&](TVexoTEFDOperacaoMensagem Operacao, const std::string& Texto) {
    // tipoCampo is captured by reference, so the third argument follows the field of the current
    // command.
    return dono.DoExibeMsg(Operacao, Texto, tipoCampo == 5005);
  };
  // Asks the host whether to give up waiting for a digital wallet. Giving up sends -1 to the
  // library and also marks the transaction to be undone when the loop ends.
  const auto verificaCarteira = [&] {
    interromper = false;
    if (dono.OnAguardaResp) dono.OnAguardaResp("52", 0, interromper);
    if (interromper) {
      continua = -1;
      finalizarInterrompida = true;
    }
  };
  const auto copiaDeRecuperacao = [&] {
    // Each copy replaces the one before it. Its path is kept so that the end of the loop can
    // delete it.
    CopiarResposta();
    FArqBackUp = Resp().ArqBackup();
  };
  // The receipt fields printed as they come (ImprimirComprovantes): the
  // field of this command and, on a retry, again from the first via.
  const auto imprimeComprovante = [&] {
    // Set before the first line is printed, so that a printing that fails at once is still
    // finalised, as not confirmed. The copy is also taken first, while the printer has not been
    // touched.
    if (!houveImpressao) {
      houveImpressao = true;
      copiaDeRecuperacao();
    }
    // Normally one field is printed per call. After a failure on field 122 the range becomes 121
    // to 122, and both receipts come out again.
    int inicio = tipoCampo;
    for (bool repetir = true; repetir;) {
      repetir = false;
      try {
        for (int i = inicio; i <= tipoCampo; ++i) {
          // Runs on the first receipt and after a failure: whatever the printer has open is closed
          // or cancelled according to its state, and it must then report 'L'. Between the two
          // receipts it is skipped, since it would close the report they share.
          if (fechaGerencialAberto) {
            const char estado = dono.EstadoECF();
            if (estado == 'C')
              dono.ComandarECF(opeFechaVinculado);
            else if (estado == 'G' || estado == 'R')
              dono.ComandarECF(opeFechaGerencial);
            else if (estado == 'N' || estado == 'P' || estado == 'V')
              dono.ComandarECF(opeCancelaCupom);
            gerencialAberto = fechaGerencialAberto = false;
            if (dono.EstadoECF() != 'L') throw EVexoTEFDECF("ECF não está LIVRE");
          }
          TStringList via;
          via.SetText(ChangeLineBreak(StringToBinaryString(Resp().LeInformacao(i, 0).GetAsString()), CRLF));
          // A blank receipt field prints nothing and does not open a report.
          if (!Trim(via.Text()).empty()) {
            if (!gerencialAberto) {
              dono.ComandarECF(opeAbreGerencial);
              gerencialAberto = true;
            } else {
              dono.ComandarECF(opePulaLinhas);
              dono.DoExibeMsg(opmDestaqueVia, Format("Destaque a %dª Via", 1));
            }
            // Field 121 is receipt 1 and field 122 is receipt 2.
            dono.ECFImprimeVia(trGerencial, i - 120, via);
            impressaoOk = true;
          }
          // If field 122 does not come, the report stays open and the end of the loop closes it.
          if (i == 122 && gerencialAberto) {
            dono.ComandarECF(opeFechaGerencial);
            gerencialAberto = false;
          }
        }
      } catch (const EVexoTEFDECF&) {
        impressaoOk = false;
      }
      if (impressaoOk) break;
      // With MaximoTentativas at 3, the first and second failures ask the operator and the third
      // gives up without asking. Giving up leaves impressaoOk false, which makes the finalisation
      // undo a sale.
      if (++tentativasImpressao < dono.MaximoTentativas &&
          dono.DoExibeMsg(opmYesNo, "Erro na impressão.\r\nDeseja tentar novamente ?") == mrYes) {
        // The report broken by the failure has to be closed before printing restarts from the
        // first receipt.
        fechaGerencialAberto = repetir = true;
        inicio = 121;
      } else {
        continua = -1;
      }
    }
  };
  // A capture through the host's field event, with the input free.
  const auto captura = [&](const std::string& Mensagem, TVexoTEFDCliSiTefOperacaoCampo Operacao, bool& Digitado,
                           bool& VoltarMenu) {
    dono.BloquearMouseTeclado(false);
    // Input is free only while the host's event runs, and is blocked again even if the event
    // throws. resposta comes in holding any answer prepared for this field, which the event may
    // keep or replace.
    Finalmente(
        [&] {
          OnObtemCampo(VexoStr(Mensagem), tamanhoMinimo, tamanhoMaximo, tipoCampo, Operacao, resposta, Digitado,
                       VoltarMenu);
        },
        [&] { dono.BloquearMouseTeclado(true); });
    // Makes the next log line show asterisks in place of what the operator typed.
    respostaDigitada = true;
  };

  dono.BloquearMouseTeclado(true);
  Finalmente(
      [&] {
        do {
          GravaLog("ContinuaFuncaoSiTefInterativo, Chamando: Continua = " + std::to_string(continua) +
                   " Buffer = " + (respostaDigitada ? std::string(resposta.size(), '*') : resposta));
          const std::string paraBiblioteca = TextoParaBiblioteca(resposta);
          // The buffer carries the answer out and the message in. Clearing it removes the rest of
          // the last message, and copying at most 20000 bytes leaves the closing zero in place.
          std::fill(buffer.begin(), buffer.end(), '\0');
          memcpy(buffer.data(), paraBiblioteca.data(), std::min<size_t>(paraBiblioteca.size(), CTamanhoBuffer - 1));
          status = FAPI.ContinuaFuncaoSiTefInterativo(proximoComando, tipoCampo, tamanhoMinimo, tamanhoMaximo,
                                                      buffer.data(), CTamanhoBuffer, continua);
          // A reply holds for one call; what follows must ask for going back or interrupting
          // again.
          continua = 0;
          const std::string mensagem = TextoDaBiblioteca(buffer.data());
          resposta.clear();
          respostaDigitada = false;
          // Commands that capture nothing count as answered, so only a failed capture or menu sets
          // digitado to false.
          bool voltarMenu = false, digitado = true;
          // The card's expiry date never reaches the log.
          const bool oculta = proximoComando == 0 && tipoCampo == 1002;
          GravaLog("ContinuaFuncaoSiTefInterativo, Retornos: STS = " + std::to_string(status) +
                   " ProximoComando = " + std::to_string(proximoComando) + " TipoCampo = " +
                   std::to_string(tipoCampo) + " Buffer = " + (oculta ? std::string(mensagem.size(), '*') : mensagem) +
                   " Tam.Min = " + std::to_string(tamanhoMinimo) + " Tam.Max = " + std::to_string(tamanhoMaximo));

          if (status == CComandoPendente) {
            // Takes the answer prepared for this field number, such as the cheque data from CHQ or
            // the sale data from CNC. Commands that do not set resposta send it back as it is.
            if (tipoCampo > 0) resposta = Respostas.Values(std::to_string(tipoCampo));
            switch (proximoComando) {
              case 0:
                // Result fields; the expiry date is not kept (the record is saved).
                if (tipoCampo != 1002) RespCliSiTef().GravaInformacao(tipoCampo, mensagem);
                switch (tipoCampo) {
                  // The recovery copy is renewed at these fields, so it holds what has arrived up
                  // to the latest of them.
                  case 1: case 133: case 952: copiaDeRecuperacao(); break;
                  // For these fields their arrival is what counts, so the text just stored is
                  // followed by "True".
                  case 15: case 25: case 29: RespCliSiTef().GravaInformacao(tipoCampo, "True"); break;
                  // A reprint has nothing to confirm or undo; the flag makes FinalizarTransacao
                  // return without calling the library.
                  case 56: case 57: case 58: FReimpressao = true; break;
                  // From here on, messages sent with command 3 also give the host the chance to
                  // interrupt.
                  case 107: ehCarteiraDigital = true; break;
                  // A cancellation is finalised with code 1 even when its printing fails.
                  case 110: FCancelamento = true; break;
                  case 121: case 122:
                    if (ImprimirComprovantes) imprimeComprovante();
                    break;
                  default: break;
                }
                break;
              case 1:
                msgOperador = ProcessaMensagemTela(mensagem);
                exibe(opmExibirMsgOperador, msgOperador);
                break;
              case 2:
                msgCliente = ProcessaMensagemTela(mensagem);
                exibe(opmExibirMsgCliente, msgCliente);
                break;
              case 3:
                msgOperador = msgCliente = ProcessaMensagemTela(mensagem);
                exibe(opmExibirMsgOperador, msgOperador);
                exibe(opmExibirMsgCliente, msgCliente);
                if (ehCarteiraDigital) verificaCarteira();
                break;
              // The title stays for the menus that follow until command 14 clears it or another
              // title arrives.
              case 4: tituloMenu = VexoStr(mensagem); break;
              case 11:
                msgOperador.clear();
                exibe(opmRemoverMsgOperador, "");
                break;
              case 12:
                msgCliente.clear();
                exibe(opmRemoverMsgCliente, "");
                break;
              case 13:
                msgOperador.clear();
                msgCliente.clear();
                exibe(opmRemoverMsgOperador, "");
                exibe(opmRemoverMsgCliente, "");
                break;
              case 14: tituloMenu.clear(); break;
              case 20:
                // The library expects "0" for yes and "1" for no.
                resposta = exibe(opmYesNo, mensagem.empty() ? "CONFIRMA ?" : mensagem) == mrYes ? "0" : "1";
                // interromper outlives the pass that set it and would send -1 again at the end of
                // this one. A "no" to field 5013 withdraws the interruption, and the dialogue goes
                // on with 0.
                if (tipoCampo == 5013 && resposta == "1") interromper = false;
                break;
              case 21: {
                TStringList opcoes;
                for (const std::string& opcao : Split(';', mensagem)) opcoes.Add(opcao);
                // Starts outside the list, so an event that returns without choosing is taken as
                // no answer and interrupts.
                int item = -1;
                dono.BloquearMouseTeclado(false);
                Finalmente([&] { OnExibeMenu(tituloMenu, opcoes, item, voltarMenu); },
                           [&] { dono.BloquearMouseTeclado(true); });
                if (!voltarMenu) {
                  if (item >= 0 && item < opcoes.Count()) {
                    const std::string& opcao = opcoes[item];
                    // The text before the colon is the answer: choosing "2:Parcelado" sends "2".
                    // An option without a colon is sent whole.
                    resposta = opcao.substr(0, opcao.find(':'));
                  } else {
                    digitado = false;
                  }
                }
                break;
              }
              case 22: exibe(opmOK, mensagem.empty() ? "PRESSIONE <ENTER>" : mensagem); break;
              case 23:
                // Cleared first, so the reply of this pass alone decides; without the event the
                // wait cannot be interrupted here.
                interromper = false;
                if (dono.OnAguardaResp) dono.OnAguardaResp("23", 0, interromper);
                if (interromper) continua = -1;
                break;
              case 30:
                captura(mensagem, tcString, digitado, voltarMenu);
                // A card number typed by hand is kept masked.
                RespCliSiTef().GravaInformacao(tipoCampo, MascararSeCartao(resposta));
                break;
              case 31: captura(mensagem, tcCMC7, digitado, voltarMenu); break;
              case 34:
                captura(mensagem, tcDouble, digitado, voltarMenu);
                // Brings the typed amount to one format; text that is not a number becomes zero.
                resposta = FormatFloatBr(StringToFloatDef(resposta, 0));
                break;
              case 35: captura(mensagem, tcBarCode, digitado, voltarMenu); break;
              case 41: captura(mensagem, tcStringMask, digitado, voltarMenu); break;
              case 50: dono.DoExibeQRCode(ProcessaMensagemTela(mensagem)); break;
              case 51: dono.DoExibeQRCode(""); break;
              case 52: verificaCarteira(); break;
              default: break;
            }
          } else {
            GravaLog("*** ContinuaFuncaoSiTefInterativo, Finalizando: STS = " + std::to_string(status));
          }

          // Going back wins over interrupting when both are set. Neither leaves the loop: the
          // library gets the reply on the next call and decides itself when to end.
          if (voltarMenu)
            continua = 1;
          else if (!digitado || interromper)
            continua = -1;
          // The library is about to show another step, so the messages of the abandoned one are
          // taken off both displays.
          if ((voltarMenu && status == CComandoPendente) || !digitado) {
            dono.DoExibeMsg(opmRemoverMsgOperador, "");
            dono.DoExibeMsg(opmRemoverMsgCliente, "");
          }
        } while (status == CComandoPendente);
      },
      [&] {
        // The properties first: the finalisation needs the document and date.
        Resp().ConteudoToProperty();
        Finalmente(
            [&] {
              // Covers a report left open when field 122 did not come or printing stopped. Failing
              // to close it counts as a failed printing, so the sale is undone instead of
              // confirmed.
              if (gerencialAberto) {
                try {
                  dono.ComandarECF(opeFechaGerencial);
                } catch (const std::exception&) {
                  impressaoOk = false;
                }
              }
              if (!Trim(FArqBackUp).empty() && FileExists(FArqBackUp)) DeleteFile(FArqBackUp);
              // In a run without printing neither condition holds, and the transaction stays open
              // until the host calls CNF or NCN. A cancellation in a printing run is finalised
              // even if no receipt was printed.
              if (houveImpressao || (ImprimirComprovantes && FCancelamento))
                FinalizarTransacao(impressaoOk, Resp().DocumentoVinculado, "");
              // If the line above already finalised this document, the list of processed documents
              // makes this call return at once.
              if (finalizarInterrompida) FinalizarTransacao(false, Resp().DocumentoVinculado, "");
            },
            [&] {
              // Must happen even when the finalisation throws: otherwise the input stays blocked
              // and FazerRequisicao refuses the requests that follow.
              dono.BloquearMouseTeclado(false);
              FAguardandoResposta = false;
            });
        if (LogDebug) GravaLog(Resp().Conteudo.Conteudo().Text());
        if (houveImpressao && FCancelamento) dono.DoExibeMsg(opmOK, Format(CMsgReimprimir, Resp().NSU));
      });
  return status;
}

// ============================================================ finalisation

void TVexoTEFDCliSiTef::FinalizarTransacao(bool Confirma, const std::string& DocumentoVinculado,
                                           const std::string& ParamAdic) {
  // Prepared answers belong to one transaction and are dropped before the early return, so that a
  // reprint or a repeated call also clears them.
  Respostas.Clear();
  FIniciouRequisicao = false;
  // Each document is confirmed once per request; the comparison is by whole
  // document, so that "12" is not taken for a part of "123".
  if (FReimpressao || ("|" + FDocumentosProcessados).find("|" + DocumentoVinculado + "|") != std::string::npos)
    return;
  // Noted before the library is called, so a second confirmation or undo of the same document in
  // this request is ignored, even if the call fails. The first decision stands.
  FDocumentosProcessados += DocumentoVinculado + "|";

  TDateTime dataHora = Resp().DataHoraTransacaoComprovante;
  // An unfilled or old receipt date is replaced by the current time. Date() is midnight, so on the
  // 10th a receipt of the 7th at 00:00 is replaced and one of the 7th at 00:01 is kept.
  if (dataHora <= IncDay(Date(), -3)) dataHora = Now();
  const std::string data = FormatDateTime("yyyymmdd", dataHora);
  const std::string hora = FormatDateTime("hhnnss", dataHora);
  // NCN on a cancellation therefore still sends 1, and the operator is told below to reprint the
  // receipt instead of hearing that nothing was done.
  const int16_t codigo = (Confirma || FCancelamento) ? 1 : 0;
  GravaLog("*** FinalizaTransacaoSiTefInterativo. Confirma: " + std::string(codigo == 1 ? "SIM" : "NAO") +
           " Documento: " + DocumentoVinculado + " Data: " + data + " Hora: " + hora);
  FAPI.FinalizaFuncaoSiTefInterativo(codigo, TextoParaBiblioteca(DocumentoVinculado), data, hora,
                                     TextoParaBiblioteca(ParamAdic));
  if (Confirma) return;
  if (FCancelamento) {
    Dono().DoExibeMsg(opmOK, Format(CMsgReimprimir, Resp().NSU));
    return;
  }
  char estado;
  try {
    estado = Dono().EstadoECF();
  } catch (const std::exception&) {
    // A printer that cannot be asked is treated as state 'O', and the message then leaves out the
    // request to keep the coupon.
    estado = 'O';
  }
  Dono().DoExibeMsg(opmOK, estado == 'O' ? "Transação não efetuada." : "Transação não efetuada.\r\nFavor reter o Cupom");
}

void TVexoTEFDCliSiTef::CNF(const std::string&, const std::string&, const std::string& Finalizacao,
                            const std::string& DocumentoVinculado) {
  // The library finds the transaction by document, date and time, so network and NSU are not used.
  // Finalizacao travels as the additional parameters.
  FinalizarTransacao(true, DocumentoVinculado, Finalizacao);
}

void TVexoTEFDCliSiTef::NCN(const std::string&, const std::string&, const std::string& Finalizacao, double,
                            const std::string& DocumentoVinculado) {
  // Shares the once-per-request rule with CNF: a document already confirmed is not undone by a
  // later call.
  FinalizarTransacao(false, DocumentoVinculado, Finalizacao);
}

// ============================================================ results

void TVexoTEFDCliSiTef::CopiarResposta() {
  // One backup exists at a time. If the old one cannot be deleted this throws before the base
  // makes a new copy, so two backups of one transaction do not pile up.
  if (!Trim(FArqBackUp).empty()) {
    if (FileExists(FArqBackUp) && !DeleteFile(FArqBackUp))
      throw EVexoTEFArquivo(Format("Não foi possivel apagar o arquivo \"%s\" de backup!", FArqBackUp));
    FArqBackUp.clear();
  }
  TVexoTEFDClass::CopiarResposta();
}

void TVexoTEFDCliSiTef::ProcessarResposta() {
  GravaLog(Name + " ProcessarResposta: " + Req().Header());
  Dono().SetEstadoResp(respProcessando);
  // Without receipt lines there is nothing to print, and the pending list is not touched.
  if (Resp().QtdLinhasComprovante <= 0) return;
  TVexoTEFDRespostasPendentes& pendentes = Dono().RespostasPendentes();
  // The list takes ownership through release(), so it gets its own copy and the client's response
  // remains usable after the list is cleared.
  auto copia = std::make_unique<TVexoTEFDRespCliSiTef>();
  copia->Assign(Resp());
  pendentes.Add(copia.release());
  Finalmente(
      [&] {
        ImprimirRelatorio();
        if (Dono().OnDepoisConfirmarTransacoes) Dono().OnDepoisConfirmarTransacoes(pendentes);
      },
      [&] { pendentes.Clear(); });
}

bool TVexoTEFDCliSiTef::ProcessarRespostaPagamento(const std::string& IndiceFPG_ECF, double Valor) {
  return RegistrarRespostaPagamento(IndiceFPG_ECF, Valor, "Erro na impressão.\r\nDeseja tentar novamente ?");
}

// ============================================================ operations

void TVexoTEFDCliSiTef::ATV() {
  if (Executar(OperacaoATV, "ATV", 0, "", "") == 0) ProcessarResposta();
}

bool TVexoTEFDCliSiTef::ADM() {
  if (Executar(OperacaoADM, "ADM", 0, "", Restricoes) != 0) return false;
  ProcessarResposta();
  return true;
}

bool TVexoTEFDCliSiTef::CRT(double Valor, const std::string& IndiceFPG_ECF, const std::string& DocumentoVinculado,
                            int) {
  // A value of zero skips the check against the sale.
  if (Valor != 0) VerificarTransacaoPagamento(Valor);
  // "[10]" is used when the host gave no restrictions of its own. An empty document is resolved
  // further in FazerRequisicao.
  if (Executar(OperacaoCRT, "CRT", Valor, DocumentoVinculado.empty() ? DocumentoFiscal : DocumentoVinculado,
               Restricoes.empty() ? "[10]" : Restricoes) != 0)
    return false;
  return ProcessarRespostaPagamento(IndiceFPG_ECF, Valor);
}

bool TVexoTEFDCliSiTef::CHQ(double Valor, const std::string& IndiceFPG_ECF, const std::string& DocumentoVinculado,
                            const std::string& CMC7, char TipoPessoa, const std::string& DocumentoPessoa,
                            TDateTime DataCheque, const std::string& Banco, const std::string& Agencia,
                            const std::string& AgenciaDC, const std::string& Conta, const std::string& ContaDC,
                            const std::string& Cheque, const std::string& ChequeDC, const std::string& Compensacao) {
  // Unlike CRT, the check against the sale also needs a document given by the caller.
  if (!DocumentoVinculado.empty() && Valor != 0) VerificarTransacaoPagamento(Valor);
  // The answers are stored by field number and picked up by the loop when the library asks for
  // that field. Fields 502 and 506 are set only when the data was given, so otherwise the
  // operator's answer is needed.
  Respostas.SetValues("501", TipoPessoa == 'J' ? "1" : "0");
  if (!Trim(DocumentoPessoa).empty()) Respostas.SetValues("502", OnlyNumber(Trim(DocumentoPessoa)));
  if (DataCheque != 0) Respostas.SetValues("506", FormatDateTime("ddmmyyyy", DataCheque));
  // "1:" announces the magnetic line as read, "0:" typed data of fixed width: 3+3+4+1+10+1+6+1, 29
  // digits. Clearing "18", bank "341" and branch "1234" start it as "0:0183411234".
  Respostas.SetValues("517", !CMC7.empty() ? "1:" + CMC7
                                           : "0:" + Digitos(Compensacao, 3) + Digitos(Banco, 3) +
                                                 Digitos(Agencia, 4) + Digitos(AgenciaDC, 1) + Digitos(Conta, 10) +
                                                 Digitos(ContaDC, 1) + Digitos(Cheque, 6) + Digitos(ChequeDC, 1));
  if (Executar(OperacaoCHQ, "CHQ", Valor, DocumentoVinculado.empty() ? DocumentoFiscal : DocumentoVinculado,
               Restricoes.empty() ? "[15;25]" : Restricoes) != 0)
    return false;
  return ProcessarRespostaPagamento(IndiceFPG_ECF, Valor);
}

bool TVexoTEFDCliSiTef::CNC() {
  const TVexoTEFDResp& r = Resp();
  // The strings are copied because the new request clears Resp(), and the other overload takes its
  // arguments by reference.
  return CNC(std::string(r.Rede), std::string(r.NSU), r.DataHoraTransacaoComprovante, r.ValorTotal,
             std::string(r.CodigoAutorizacaoTransacao));
}

bool TVexoTEFDCliSiTef::CNC(const std::string&, const std::string& NSU, TDateTime DataHoraTransacao, double Valor,
                            const std::string&) {
  // The answers identifying the sale must be in place before Executar, because the loop reads them
  // as the library asks. The same value serves both fields; network and authorisation code are not
  // used.
  Respostas.SetValues("146", FormatFloat("0.00", Valor));
  Respostas.SetValues("147", FormatFloat("0.00", Valor));
  Respostas.SetValues("515", FormatDateTime("ddmmyyyy", DataHoraTransacao));
  Respostas.SetValues("516", NSU);
  if (Executar(OperacaoCNC, "CNC", Valor, "", Restricoes.empty() ? "[10]" : Restricoes) != 0) return false;
  ProcessarResposta();
  return true;
}

bool TVexoTEFDCliSiTef::PRE(double Valor, const std::string&, int) {
  // A pre-authorisation is printed but not registered as a payment, so it is not checked against
  // the sale.
  if (Executar(OperacaoPRE, "PRE", Valor, "", Restricoes) != 0) return false;
  ProcessarResposta();
  return true;
}

bool TVexoTEFDCliSiTef::CDP(const std::string& EntidadeCliente, std::string& Resposta) {
  // "F" asks for type 1, "J" for type 2, and other text, including an empty one, for type 3. An
  // empty reply from the pin pad makes the method return false.
  const int tipo = EntidadeCliente == "F" ? 1 : EntidadeCliente == "J" ? 2 : 3;
  Resposta = ObtemDadoPinPadDiretoEx(tipo, PinPadChaveAcesso, PinPadIdentificador);
  return !Resposta.empty();
}

void TVexoTEFDCliSiTef::ExibirMensagemPinPad(const std::string& MsgPinPad) {
  const int sts = DefineMensagemPermanentePinPad(MsgPinPad);
  // A non-zero status raises an exception only when it has a translated text; ExibirErroRetorno
  // plays no part here.
  const std::string erro = sts != 0 ? TVexoTEFCliSiTefAPI::TraduzirErroTransacao(sts) : "";
  if (!erro.empty()) throw EVexoTEFDErro(erro);
}

// ============================================================ pass-throughs

int TVexoTEFDCliSiTef::DefineMensagemPermanentePinPad(const std::string& Mensagem) {
  return FAPI.DefineMensagemPermanentePinPad(TextoParaBiblioteca(Mensagem));
}

int TVexoTEFDCliSiTef::ObtemQuantidadeTransacoesPendentes(TDateTime Data, const std::string& CupomFiscal) {
  return FAPI.ObtemQuantidadeTransacoesPendentes(Data, TextoParaBiblioteca(CupomFiscal));
}

bool TVexoTEFDCliSiTef::VerificaPresencaPinPad() {
  GravaLog("VerificaPresencaPinpad", true);
  return FAPI.VerificaPresencaPinPad();
}

int TVexoTEFDCliSiTef::ValidaCampoCodigoEmBarras(const std::string& Dados, int16_t& Tipo) {
  GravaLog("ValidaCampoCodigoEmBarras -> Dados:" + Dados, true);
  return FAPI.ValidaCampoCodigoEmBarras(Dados, Tipo);
}

int TVexoTEFDCliSiTef::EnviaRecebeSiTefDireto(int16_t RedeDestino, int16_t FuncaoSiTef, int16_t OffsetCartao,
                                              const std::string& DadosTx, std::string& DadosRx,
                                              int16_t& CodigoResposta, int16_t TempoEsperaRx,
                                              const std::string& CupomFiscal, bool Confirmar) {
  GravaLog("EnviaRecebeSiTefDireto -> Rede:" + std::to_string(RedeDestino) + ", Funcao:" +
               std::to_string(FuncaoSiTef) + ", OffSetCartao:" + std::to_string(OffsetCartao) + ", DadosTX:" +
               DadosTx + ", TimeOut" + std::to_string(TempoEsperaRx) + " Cupom:" + CupomFiscal + ", " +
               (Confirmar ? "Confirmar" : "NAO Confirmar"),
           true);
  // The operator comes from the client's own property. The data and the coupon go on as received,
  // without TextoParaBiblioteca, so the caller supplies them in the form the library expects.
  return FAPI.EnviaRecebeSiTefDireto(RedeDestino, FuncaoSiTef, OffsetCartao, DadosTx, DadosRx, CodigoResposta,
                                     TempoEsperaRx, CupomFiscal, Confirmar, Operador);
}

std::string TVexoTEFDCliSiTef::ObtemDadoPinPadDiretoEx(int TipoDocumento, const std::string& ChaveAcesso,
                                                      const std::string& Identificador) {
  return FAPI.ObtemDadoPinPadDiretoEx(TipoDocumento, ChaveAcesso, Identificador);
}
