/*
 * Connects the till to the card payment (TEF) component: it holds the component's settings,
 * answers its events and ties its transactions to the current sale. The single TIntegracaoTEF
 * fills in paths and callbacks when it is created; ConfigurarTEF must then run to locate the PayGo
 * Web library and start it. During a payment the component calls back to show menus, fields and
 * messages, to ask for the sale's state and to print receipts, and the answers come from FVenda.
 * FinalizarVendaTef and CancelarVendaTef close or undo the pending transactions, and their results
 * return through the confirm and cancel events to mark the sale's payments.
 */
#include "app/IntegracaoTEF.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QPushButton>

#include "app/Aplicacao.h"
#include "app/ArquivoLog.h"
#include "app/ConfiguracaoLocal.h"
#include "app/Dialogos.h"
#include "app/Estado.h"
#include "app/modulo.h"
#include "app/ImpressaoRelatorio.h"
#include "fiscal/base/VexoImage.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/CodePages.h"
#include "report/Relatorio.h"
#include "tef/VexoTEFDCappta.h"
#include "tef/VexoTEFDCliDTEF.h"
#include "tef/VexoTEFDCliSiTef.h"
#include "tef/telas/frExibeMensagem.h"
#include "tef/telas/frMenuTEF.h"
#include "tef/telas/frObtemCampo.h"

namespace {

const std::string CRLF = "\r\n";

// The till's own windows take no keyboard or mouse input while it is set:
// what the TEF component blocks while it prints and confirms (the questions
// it asks in between are shown with the input free).
class TBloqueioEntrada : public QObject {
public:
  using QObject::QObject;
  // Switched by the function in xBlockInput and read on each event the application delivers.
  bool Bloqueado = false;

protected:
  // Returning true swallows the event. Only keyboard, mouse, wheel and touch are stopped; painting
  // and timers go through, so the windows keep redrawing while blocked.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (Bloqueado) switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd: return true;
        default: break;
      }
    return QObject::eventFilter(watched, event);
  }
};

// The input block of the whole program, installed once on the application.
void InstalarBloqueioEntrada() {
  // Does nothing when a block function is already set or no application exists yet, so the
  // QApplication must be created before the first use of IntegracaoTEF.
  if (xBlockInput || !qApp) return;
  // The application is the parent and deletes the filter.
  auto* bloqueio = new TBloqueioEntrada(qApp);
  qApp->installEventFilter(bloqueio);
  // xBlockInput can outlive the application object, since the destructor of the static integration
  // calls it at exit. The QPointer becomes null when the filter is deleted, and the call then
  // changes nothing.
  QPointer<TBloqueioEntrada> ponteiro(bloqueio);
  xBlockInput = [ponteiro](bool Bloqueia) {
    if (ponteiro) ponteiro->Bloqueado = Bloqueia;
    return true;
  };
}


std::string Reais(Currency Valor) { return FormatFloatBr(Valor); }

// A vendor library named by the settings: a path, or a file name looked for
// in the till folder first and then by the system's search.
void LerBiblioteca(const std::string& Chave, const std::string& Padrao, std::string& Pasta, std::string& Nome) {
  const std::string biblioteca = ConfiguracaoLocal::Ler("TEF", Chave, Padrao);
  if (biblioteca.find('/') != std::string::npos) {
    const std::string caminho = ConfiguracaoLocal::Caminho("TEF", Chave, Padrao);
    Pasta = ExtractFileDir(caminho);
    Nome = ExtractFileName(caminho);
  } else {
    // An empty folder leaves the search to the system. A bare name whose file is in the till
    // folder gets that folder, without its trailing delimiter.
    Pasta = FileExists(Application::Folder() + biblioteca) ? PathWithoutDelim(Application::Folder()) : "";
    Nome = biblioteca;
  }
}

}  // namespace

// Built on the first call and destroyed at program exit, so the place of the first call decides
// when the constructor reads the settings.
TIntegracaoTEF& IntegracaoTEF() {
  static TIntegracaoTEF integracao;
  return integracao;
}

// ============================================================ creation: the stored settings

TIntegracaoTEF::TIntegracaoTEF()
    : PortaDoCaixa([] { return frmmodulo ? frmmodulo->Ajustes.Impressora.Porta : std::string(); }) {
  InstalarBloqueioEntrada();
  const std::string pasta = Application::Folder();
  VexoTEFD1.Name = "VexoTEFD1";
  VexoTEFD1.SetPathBackup(pasta + "TEF");
  VexoTEFD1.SetMultiplosCartoes(true);
  VexoTEFD1.SetAutoFinalizarCupom(false);
  VexoTEFD1.SetEsperaSTS(7);
  // PayGo works by exchanging files: the request side is under REQ and the status and response
  // under RESP, all below the till folder.
  TVexoTEFDClassTXT& paygo = VexoTEFD1.TEFPayGo();
  paygo.ArqLOG = pasta + "TEF.log";
  paygo.SetArqTemp(pasta + "Tef/REQ/intpos.tmp");
  paygo.SetArqReq(pasta + "Tef/REQ/intpos.001");
  paygo.SetArqSTS(pasta + "Tef/RESP/intpos.sts");
  paygo.SetArqResp(pasta + "Tef/RESP/intpos.001");
  TVexoTEFDPayGoWeb& web = VexoTEFD1.TEFPayGoWeb();
  web.ArqLOG = pasta + "TEF.log";
  web.Habilitado = true;
  web.SetPortaPinPad(3);
  web.SetSuportaViasDiferenciadas(true);
  web.SetUtilizaSaldoTotalVoucher(false);
  web.SetConfirmarTransacoesPendentes(true);
  web.SetPerguntarCartaoDigitadoAposCancelarLeitura(false);
  web.SetDiretorioTrabalho(pasta + "TEF/PGWeb");

  // The handlers capture `this`, so the object must stay at one address. It does, as the static
  // inside IntegracaoTEF, and the component that stores them is its own member.
  web.OnExibeMenu() = [this](const std::string& Titulo, const TStringList& Opcoes, int& Item, bool& Cancelado) {
    VexoTEFD1PayGoWebExibeMenu(Titulo, Opcoes, Item, Cancelado);
  };
  web.OnObtemCampo() = [this](const TVexoTEFPGWebAPIDefinicaoCampo& Definicao, std::string& Resposta, bool& Validado,
                              bool& Cancelado) {
    VexoTEFD1PayGoWebObtemCampo(Definicao, Resposta, Validado, Cancelado);
  };
  web.OnExibeMensagem() = [this](const std::string& Mensagem, TVexoTEFPGWebAPITerminalMensagem Terminal, int Tempo) {
    VexoTEFD1PayGoWebExibeMensagem(Mensagem, Terminal, Tempo);
  };
  web.OnAguardaPinPad() = [this](TVexoTEFPGWebAPIOperacaoPinPad Operacao, bool& Cancelar) {
    VexoTEFD1PayGoWebAguardaPinPad(Operacao, Cancelar);
  };
  web.OnAvaliarTransacaoPendente = [this](uint32_t& Status, const std::string& Mensagem, TVexoTEFDResp& Resp) {
    VexoTEFD1PayGoWebAvaliarTransacaoPendente(Status, Mensagem, Resp);
  };

  VexoTEFD1.OnAguardaResp = [this](const std::string& Arquivo, int Segundos, bool& Interromper) {
    VexoTEFD1AguardaResp(Arquivo, Segundos, Interromper);
  };
  VexoTEFD1.OnExibeMsg = [this](TVexoTEFDOperacaoMensagem Operacao, const std::string& Mensagem, int& Resultado) {
    VexoTEFD1ExibeMsg(Operacao, Mensagem, Resultado);
  };
  VexoTEFD1.OnExibeQRCode = [this](const std::string& Dados) { VexoTEFD1ExibeQRCode(Dados); };
  // The component blocks the till's windows itself (its input block).
  VexoTEFD1.OnBloqueiaMouseTeclado = [](bool, bool& Tratado) { Tratado = false; };
  VexoTEFD1.OnComandaECF = [this](TVexoTEFDOperacaoECF Operacao, TVexoTEFDResp& Resp, int& Retorno) {
    VexoTEFD1ComandaECF(Operacao, Resp, Retorno);
  };
  // The till has no work to do for these steps, so they answer 1, the success value ComandaECF
  // also gives.
  VexoTEFD1.OnComandaECFSubtotaliza = [](double, int& Retorno) { Retorno = 1; };
  VexoTEFD1.OnComandaECFPagamento = [](const std::string&, double, int& Retorno) { Retorno = 1; };
  VexoTEFD1.OnComandaECFAbreVinculado = [](const std::string&, const std::string&, double, int& Retorno) {
    Retorno = 1;
  };
  VexoTEFD1.OnComandaECFImprimeVia = [this](TVexoTEFDTipoRelatorio Tipo, int Via, const TStringList& Imagem,
                                            int& Retorno) { VexoTEFD1ComandaECFImprimeVia(Tipo, Via, Imagem, Retorno); };
  VexoTEFD1.OnInfoECF = [this](TVexoTEFDInfoECF Operacao, std::string& Retorno) { VexoTEFD1InfoECF(Operacao, Retorno); };
  VexoTEFD1.OnAntesFinalizarRequisicao = [this](TVexoTEFDReq& Req) { VexoTEFD1AntesFinalizarRequisicao(Req); };
  VexoTEFD1.OnDepoisConfirmarTransacoes = [this](TVexoTEFDRespostasPendentes& Lista) {
    VexoTEFD1DepoisConfirmarTransacoes(Lista);
  };
  VexoTEFD1.OnDepoisCancelarTransacoes = [this](TVexoTEFDRespostasPendentes& Lista) {
    VexoTEFD1DepoisCancelarTransacoes(Lista);
  };
  // Lets the till's windows handle their events while the component waits.
  VexoTEFD1.OnProcessaMensagens = [] { Application::ProcessMessages(); };

  // The other library clients' files, for a host that selects them.
  TVexoTEFCliSiTefAPI& clisitef = VexoTEFD1.TEFCliSiTef().CliSiTefAPI();
  LerBiblioteca("BibliotecaCliSiTef", CNomeLibCliSiTefPadrao, clisitef.PathDLL, clisitef.NomeDLL);
  TVexoTEFDCliDTEF& dtef = VexoTEFD1.TEFCliDTEF();
  LerBiblioteca("BibliotecaDTEF", CNomeLibDTEFPadrao, dtef.PathDLL, dtef.NomeDLL);
  TVexoTEFDCappta& cappta = VexoTEFD1.TEFCappta();
  LerBiblioteca("BibliotecaCappta", CNomeLibCapptaPadrao, cappta.PathDLL, cappta.NomeDLL);
}

TIntegracaoTEF::~TIntegracaoTEF() {
  // The till never stays blocked.
  if (xBlockInput) xBlockInput(false);
}

// Failures to write the log are dropped. This is called from the component's events and from catch
// blocks, where a new exception would replace the error being handled.
void TIntegracaoTEF::Log(const std::string& Texto) const {
  try {
    LogPDV(Texto);
  } catch (const std::exception&) {
  }
}

// With no sale attached the till counts as free, so the events can ask for the status without
// testing FVenda first.
TStatusVenda TIntegracaoTEF::StatusVenda() const { return FVenda ? FVenda->GetStatusVenda() : stsLivre; }

// Setting the status the sale already has is skipped, so repeated events do not trigger it again;
// without a sale the call is ignored.
void TIntegracaoTEF::SetStatusVenda(TStatusVenda AValue) {
  if (FVenda && FVenda->GetStatusVenda() != AValue) FVenda->SetStatusVenda(AValue);
}

// ============================================================ the routines of the sale screen

namespace {

// A till without the card client installed says so, and where it goes,
// instead of the loader's words about a missing function.
void ExigeBibliotecaPayGoWeb(const TVexoTEFDPayGoWeb& web) {
  // Joined only to probe the library and to name it in the log; an empty folder leaves the bare
  // name for the system's search.
  const std::string biblioteca = web.PathDLL().empty() ? web.NomeDLL() : PathWithDelim(web.PathDLL()) + web.NomeDLL();
  void* funcao = nullptr;
  // Looking up one known function proves that the library loads and is the expected one. The probe
  // then releases it again.
  if (FunctionDetect(biblioteca, "PW_iInit", funcao)) {
    UnLoadLibrary(biblioteca);
    return;
  }
  LogPDV("TEF: a biblioteca do PayGo Web " + biblioteca + " não pôde ser carregada.");
  throw Exception("O cliente de cartões (PayGo Web) não está instalado neste caixa: a biblioteca \"" + web.NomeDLL() +
                  "\" não foi encontrada.\rCopie-a para a pasta do caixa ou informe o seu caminho em Biblioteca, "
                  "na seção [TEF] de cfg/cfg.ini (README, \"Card payments (TEF)\").");
}

}  // namespace

// May be called again: the general options are set each time, but the library and working folder
// only while PayGo Web is not initialised. A changed library path therefore has no effect once the
// client has started.
void TIntegracaoTEF::ConfigurarTEF() {
  VexoTEFD1.SetArqLOG(Application::Folder() + "wawawawa.txt");
  VexoTEFD1.TrocoMaximo = 0;
  VexoTEFD1.ImprimirViaClienteReduzida = false;
  VexoTEFD1.SetMultiplosCartoes(true);
  VexoTEFD1.ConfirmarAntesDosComprovantes = true;
  VexoTEFD1.SetNumeroMaximoCartoes(3);
  VexoTEFD1.SuportaDesconto = true;
  VexoTEFD1.SuportaSaque = true;
  VexoTEFD1.Identificacao.SetSoftwareHouse("Quorsys");
  VexoTEFD1.Identificacao.SetRegistroCertificacao("");
  VexoTEFD1.Identificacao.SetNomeAplicacao("Quorsys");
  VexoTEFD1.Identificacao.SetVersaoAplicacao("1.0");

  TVexoTEFDPayGoWeb& web = VexoTEFD1.TEFPayGoWeb();
  web.SetExibicaoQRCode(qreAuto);
  if (!web.Inicializado()) {
    // The library: a path of the settings, or a bare name found in the till
    // folder or through the system's search.
    const std::string biblioteca = ConfiguracaoLocal::Ler("TEF", "Biblioteca", CNomeLibPGWebPadrao);
    // A slash marks a path, which ConfiguracaoLocal::Caminho resolves before it is split into
    // folder and name.
    if (biblioteca.find('/') != std::string::npos) {
      const std::string caminho = ConfiguracaoLocal::Caminho("TEF", "Biblioteca", CNomeLibPGWebPadrao);
      web.SetPathDLL(ExtractFileDir(caminho));
      web.SetNomeDLL(ExtractFileName(caminho));
    } else {
      web.SetPathDLL(FileExists(Application::Folder() + biblioteca) ? PathWithoutDelim(Application::Folder()) : "");
      web.SetNomeDLL(biblioteca);
    }
    web.SetDiretorioTrabalho(ConfiguracaoLocal::Caminho("TEF", "DiretorioTrabalho", "TEF/PGWeb"));
    // Must follow the folder and name above, which it probes, and come before Inicializar, so that
    // a missing client ends in the message written for the operator.
    ExigeBibliotecaPayGoWeb(web);
  }
  VexoTEFD1.Inicializar(gpPayGoWeb);
  VexoTEFD1.ExibirMensagemPinPad("Quorsys PDV");
}

// Needs a sale: FVenda is used without a test, and FinalizarVendaTef checks it first. The text is
// laid out for 48 columns.
void TIntegracaoTEF::GravarResumo() const {
  const auto negrito = [](const std::string& Rotulo, Currency Valor) { return Rotulo + "<b>" + Reais(Valor) + "</b>"; };
  std::vector<std::string> linhas = {
      PadCenter(" COMPROVANTE DE OPERAÇÃO ", 48, U'-'),
      "Número: <b>" + Poem_Zeros(FVenda->NumOperacao(), 6) + "</b>",
      "Data/Hora: <b>" + FormatDateTimeBr(FVenda->DHInicio(), "DD/MM/YYYY hh:nn:ss") + "</b>",
      "",
      negrito("Valor Inicial...: ", FVenda->ValorInicial()),
      negrito("Total Descontos.: ", FVenda->TotalDesconto()),
      negrito("Total Acréscimos: ", FVenda->TotalAcrescimo()),
      negrito("VALOR FINAL.....: ", FVenda->TotalVenda()),
      "",
      PadCenter(" Pagamentos ", 48, U'-')};
  // Cancelled payments are left out of the list. The bars separate description, value and network
  // for PadSpace, which spreads them over the 48 columns.
  for (const TPagamentoTEF& p : FVenda->Pagamentos())
    if (!p.Cancelada)
      linhas.push_back(PadSpace(p.TipoPagamento + " - " + FVenda->DescricaoTipoPagamento(p.TipoPagamento) + "|" +
                                    Reais(p.ValorPago) + "|" + p.Rede,
                                48, U'|'));
  linhas.push_back(negrito("Total Pago......: ", FVenda->TotalPago()));
  // The change line appears only when there is change to give.
  if (FVenda->Troco() > 0) linhas.push_back(negrito("Troco...........: ", FVenda->Troco()));
  std::string texto;
  for (const std::string& l : linhas) texto += l + CRLF;
  // The lines are built in UTF-8 and converted as one text just before writing.
  WriteToTXT(Application::Folder() + "tempComprovanteTEF.txt", Utf8ToAnsi(texto), false, false, false);
}

// Three steps guarded separately: the summary, the receipts and the pinpad's idle message. A
// standard exception in one is logged and does not leave this function. Without a sale, or with a
// total of zero, only the pinpad message is sent.
void TIntegracaoTEF::FinalizarVendaTef() {
  if (FVenda && FVenda->TotalVenda() > 0) {
    // The summary is a courtesy of the receipts: a disk that cannot take it
    // does not stand between a recorded sale and its cards.
    try {
      GravarResumo();
    } catch (const std::exception& e) {
      Log("FinalizarVendaTef: resumo dos cartões não gravado: " + std::string(e.what()));
    }
    try {
      // Set before printing because the pending-transaction check offers to keep a transaction
      // only for a finished sale. If the program stops during the receipts, the status already
      // says the sale was concluded.
      SetStatusVenda(stsFinalizada);
      VexoTEFD1.ImprimirTransacoesPendentes();
    } catch (const std::exception& e) {
      Log("FinalizarVendaTef: " + std::string(e.what()));
      try {
        // Receipts that could not be printed undo the cards: the sale goes from finished to
        // cancelled and the pending transactions are reversed.
        CancelarVendaTef();
      } catch (const std::exception& erro) {
        Log("FinalizarVendaTef: " + std::string(erro.what()));
      }
    }
  }
  try {
    // Kept apart from the block above so that a pinpad that does not answer cannot cause the sale
    // to be cancelled.
    VexoTEFD1.ExibirMensagemPinPad("Quorsys PDV");
  } catch (const std::exception& e) {
    Log("FinalizarVendaTef: " + std::string(e.what()));
  }
}

void TIntegracaoTEF::CancelarVendaTef() {
  // The undo's own receipts ask the host to cancel the sale: that is this.
  if (FCancelando) return;
  FCancelando = true;
  Log("- CancelarVenda");
  try {
    // Cancelled first: the undo prints with the host free, and a run that
    // stops half-way undoes the rest at its next start.
    SetStatusVenda(stsCancelada);
    VexoTEFD1.CancelarTransacoesPendentes();
  } catch (...) {
    // Reset on failure as well; left set, it would make each later cancellation return without
    // doing anything.
    FCancelando = false;
    throw;
  }
  FCancelando = false;
}

// ============================================================ the component's events

void TIntegracaoTEF::VexoTEFD1InfoECF(TVexoTEFDInfoECF Operacao, std::string& Retorno) {
  switch (Operacao) {
    // Without a sale the subtotal is answered as 0.
    case ineSubTotal: Retorno = FloatToStr(FVenda ? FVenda->TotalVenda().ToDouble() : 0); break;
    case ineEstadoECF:
      // Free, cancelled, finished and both card-operation statuses all answer "L". A till with no
      // sale does too, since StatusVenda then gives stsLivre. Only a status not listed here gets
      // "O".
      switch (StatusVenda()) {
        case stsIniciada: Retorno = "V"; break;
        case stsEmPagamento: Retorno = "P"; break;
        case stsLivre:
        case stsCancelada:
        case stsAguardandoTEF:
        case stsOperacaoTEF:
        case stsFinalizada: Retorno = "L"; break;
        default: Retorno = "O"; break;
      }
      break;
    // With 100.00 in the sale's payments and 30.10 in the pending answers, this returns 69.90.
    // Rounding to two places removes what the double may bring along.
    case ineTotalAPagar:
      // What is still to pay; the component keeps its answers' total as a double.
      Retorno = FloatToStr(((FVenda ? FVenda->TotalPago() : Currency()) -
                            Currency(VexoTEFD1.RespostasPendentes().TotalPago()))
                               .Rounded(2)
                               .ToDouble());
      break;
  }
}

void TIntegracaoTEF::VexoTEFD1ComandaECF(TVexoTEFDOperacaoECF Operacao, TVexoTEFDResp&, int& RetornoECF) {
  // Exceptions are turned into the answer 0 so that they do not travel through the component; 1
  // means done.
  try {
    switch (Operacao) {
      case opeFechaGerencial:
      case opeFechaVinculado:
        // Only a sale in the middle of a card operation is moved to finished. Closing a report in
        // any other status leaves the sale as it is.
        if (StatusVenda() == stsOperacaoTEF) SetStatusVenda(stsFinalizada);
        break;
      case opeSubTotalizaCupom:
        // Moves forward from started only, so a second subtotal does not pull back a sale that is
        // further along.
        if (StatusVenda() == stsIniciada) SetStatusVenda(stsEmPagamento);
        break;
      case opeFechaCupom: FinalizarVendaTef(); break;
      case opeCancelaCupom: CancelarVendaTef(); break;
      // Operations the till has no part in fall through to the success answer below.
      default: break;
    }
    RetornoECF = 1;
  } catch (const std::exception& e) {
    Log("ComandaECF " + NomeOperacaoECF(Operacao) + ": " + e.what());
    RetornoECF = 0;
  }
}

void TIntegracaoTEF::VexoTEFD1ComandaECFImprimeVia(TVexoTEFDTipoRelatorio, int Via, const TStringList& Imagem,
                                                   int& RetornoECF) {
  // The receipt report prints the copy's text on the queue the TEF settings
  // name, or where the till's other documents go (a till with a file port
  // gets a PDF, as with the sale's own receipt); a copy that did not print
  // is the host's failure (the component asks whether to try again).
  try {
    TRelatorio fxReportTef;
    fxReportTef.CarregarModelo(Application::Folder() + "Report/ComprovanteTEF.fr3");
    // The receipt goes in as quoted text, so that its characters are read as a literal value by
    // the report.
    fxReportTef.SetVariavel("texto", TextoCitado(Imagem.Text()));
    if (fxReportTef.Preparar()) {
      TRelOpcoesImpressao opcoes;
      opcoes.MostrarDialogo = false;
      opcoes.MostrarProgresso = false;
      // Keeps ImprimeRelatorioNaPorta from opening its box about the PDF, which would stop the
      // card operation until someone answered.
      opcoes.Silencioso = true;
      opcoes.NomeDocumento = "Comprovante TEF " + std::to_string(Via) + "a via";
      const std::string fila = ConfiguracaoLocal::Ler("TEF", "Impressora");
      // An empty setting falls back to PortaDoCaixa. The number is the time to the millisecond
      // plus the copy, so the two copies of one receipt get different file names.
      ImprimeRelatorioNaPorta(fxReportTef.Documento(), opcoes, fila.empty() ? PortaDoCaixa() : fila, "ComprovanteTEF",
                              FormatDateTime("yyyymmdd-hhnnsszzz", Now()) + "-" + std::to_string(Via));
    }
    RetornoECF = 1;
  } catch (const std::exception& e) {
    Log("Comprovante TEF: " + std::string(e.what()));
    RetornoECF = 0;
  }
}

// Only opmOK and opmYesNo can fill AModalResult; the other operations leave it as it came. The
// removal cases send a single space because MensagemTEF takes an empty text as nothing to change.
void TIntegracaoTEF::VexoTEFD1ExibeMsg(TVexoTEFDOperacaoMensagem Operacao, const std::string& Mensagem,
                                       int& AModalResult) {
  switch (Operacao) {
    case opmOK:
      // With PayGo Web the message closes by itself after 5000 ms and AModalResult is not touched;
      // other clients wait for the operator's OK.
      if (VexoTEFD1.GPAtual() == gpPayGoWeb)
        VexoTEFD1PayGoWebExibeMensagem(Mensagem, tmOperador, 5000);
      else
        AModalResult = MessageBox(Mensagem, Application::Title(), TBotoesMensagem::bmOk, TIconeMensagem::imInformacao) ==
                               TRespostaMensagem::rmOk
                           ? mrOk
                           : mrCancel;
      break;
    case opmYesNo:
      // Any answer but Yes, closing the box included, becomes mrNo.
      AModalResult = MessageBox(Mensagem, Application::Title(), TBotoesMensagem::bmSimNao,
                                TIconeMensagem::imPergunta) == TRespostaMensagem::rmSim
                         ? mrYes
                         : mrNo;
      break;
    case opmExibirMsgOperador: MensagemTEF(Mensagem, ""); break;
    case opmRemoverMsgOperador: MensagemTEF(" ", ""); break;
    case opmExibirMsgCliente: MensagemTEF("", Mensagem); break;
    case opmRemoverMsgCliente: MensagemTEF("", " "); break;
    case opmDestaqueVia: {
      // A negative pause counts as zero.
      const uint64_t fim = GetTickCount64() + static_cast<uint64_t>(std::max(0, PausaDestaqueVia));
      while (GetTickCount64() < fim) {
        // Waits in slices so that the windows stay alive: 500 ms becomes about 200, 200 and 100.
        // Should the clock pass `fim` after the loop's test, the unsigned subtraction wraps to a
        // huge number, and the limit of 200 keeps the sleep short.
        Sleep(static_cast<unsigned>(std::min<uint64_t>(200, fim - GetTickCount64())));
        Application::ProcessMessages();
      }
      break;
    }
  }
}

void TIntegracaoTEF::VexoTEFD1ExibeQRCode(const std::string& Dados) {
  // The display is a callback the screen supplies; without one the code is only noted in the log.
  if (!ExibirQRCode) {
    Log("QR Code do TEF sem tela para exibi-lo");
    return;
  }
  // Empty data is the request to take the code off the screen, passed on as an empty file name.
  if (Dados.empty()) {
    ExibirQRCode("");
    return;
  }
  // One pixel a module, a quiet zone of two modules.
  TVexoBitmap simbolo;
  PintarQRCode(Dados, simbolo, qrUTF8NoBOM);
  // The margin is part of the bitmap: a symbol of 21 modules gives 23 by 23 pixels, and copying it
  // one pixel in leaves a white border on each side.
  TVexoBitmap bitmap(simbolo.Width() + 2, simbolo.Height() + 2, pf1bit, clWhite);
  for (int y = 0; y < simbolo.Height(); ++y)
    for (int x = 0; x < simbolo.Width(); ++x) bitmap.SetPixel(x + 1, y + 1, simbolo.Pixel(x, y));
  const std::string arquivo = Application::Folder() + "qrcode.bmp";
  // The file has one fixed name, so a screen that shows it must load it afresh on each call. It is
  // written before the callback receives its path.
  WriteFileBytes(arquivo, bitmap.SaveToBMP());
  ExibirQRCode(arquivo);
}

void TIntegracaoTEF::VexoTEFD1AguardaResp(const std::string& Arquivo, int SegundosTimeOut, bool& Interromper) {
  // The cancel request is used once: it is cleared as it is passed on, so it does not also
  // interrupt the next wait.
  if (FCanceladoPeloOperador) {
    FCanceladoPeloOperador = false;
    Interromper = true;
    return;
  }
  const TVexoTEFDTipo gp = VexoTEFD1.GPAtual();
  if (gp == gpCliSiTef || gp == gpVeSPague || gp == gpPayGoWeb) {
    // The input block swallows keys, Esc among them, so it is lifted before the operator is told
    // to press it. Once lifted the condition is false, which keeps the log line from repeating on
    // later calls.
    if (Arquivo == "23" && VexoTEFD1.TecladoBloqueado()) {
      VexoTEFD1.BloquearMouseTeclado(false);
      Log("Aguardando Resposta do Pinpad.  Pressione <ESC> para Cancelar");
      FCanceladoPeloOperador = false;
    }
  } else if (SegundosTimeOut != FTempoDeEspera) {
    Log("Aguardando: " + Arquivo + " " + std::to_string(SegundosTimeOut));
    FTempoDeEspera = SegundosTimeOut;
  }
  // Delivers waiting key presses; a cancel raised by one of them is seen on the next call.
  Application::ProcessMessages();
}

void TIntegracaoTEF::VexoTEFD1AntesFinalizarRequisicao(TVexoTEFDReq& Req) {
  Log("Enviando: " + Req.Header() + " ID: " + std::to_string(Req.ID()));
  // Each request starts clean: a cancel left over from the previous one would otherwise stop this
  // one at its first wait.
  FCanceladoPeloOperador = false;
  FTempoDeEspera = 0;
  // The extra fields below belong to the file-based PayGo client only.
  if (VexoTEFD1.GPAtual() != gpPayGo) return;
  if (Req.Header() == "CRT") {
    // Code "03" writes 1 in field 731 and "04" writes 2; other codes add nothing.
    if (FIndicePagto == "03" || FIndicePagto == "04") {
      Req.GravaInformacao(730, 0, "1");
      Req.GravaInformacao(731, 0, FIndicePagto == "03" ? "1" : "2");
    }
    // Used for one CRT request only, so the next payment does not inherit this one's code.
    FIndicePagto.clear();
  }
  if (FTestePayGo <= 0) return;
  // The PayGo certification scripts.
  using TCampos = std::vector<std::pair<int, const char*>>;
  TCampos campos;
  if (Req.Header() == "CRT") {
    switch (FTestePayGo) {
      case 2: campos = {{10, "CERTIF"}, {730, "1"}, {731, "1"}, {732, "1"}}; break;
      case 3: campos = {{10, "CERTIF"}, {18, "3"}, {730, "1"}, {731, "2"}, {732, "3"}}; break;
      case 4: campos = {{4, "1"}}; break;
      case 27: campos = {{10, "CERTIF"}, {749, "8"}, {750, "1"}}; break;
      default: break;
    }
  } else if (Req.Header() == "ADM" && FTestePayGo == 31) {
    campos = {{3, "1"}};
  }
  for (const auto& [campo, valor] : campos) Req.GravaInformacao(campo, 0, valor);
  // The script applies to a single request and is cleared even when that request matched none of
  // its cases.
  FTestePayGo = 0;
}

void TIntegracaoTEF::VexoTEFD1DepoisConfirmarTransacoes(TVexoTEFDRespostasPendentes& RespostasPendentes) {
  // Indexed by ParceladoPor, so the order must follow that enumeration, and a new value there
  // needs a text here.
  static const char* const parcelados[] = {"parcNenhum", "parcADM", "parcLoja"};
  for (int i = 0; i < RespostasPendentes.Count(); ++i) {
    TVexoTEFResp& r = *RespostasPendentes.Objects(i);
    Log("Confirmado: " + r.Header + " ID: " + std::to_string(r.ID));
    Log("- Rede: " + r.Rede + ", NSU: " + r.NSU);
    Log("- Parcelas: " + std::to_string(r.QtdParcelas) + ", parcelado por: " + parcelados[r.ParceladoPor]);
    Log("- É Débito: " + BoolToStr(r.Debito) + ", É Crédito: " + BoolToStr(r.Credito) +
        ", Valor: " + FormatFloat("###,###,##0.00", r.ValorTotal));
    Log("- Campo 11: " + r.LeInformacao(11, 0).GetAsString());
    // The sale finds the payment by network, NSU and value together. Without a sale, the
    // transactions are still logged.
    if (FVenda) FVenda->ConfirmarPagamento(r.Rede, r.NSU, Currency(r.ValorTotal));
  }
}

void TIntegracaoTEF::VexoTEFD1DepoisCancelarTransacoes(TVexoTEFDRespostasPendentes& RespostasPendentes) {
  for (int i = 0; i < RespostasPendentes.Count(); ++i) {
    TVexoTEFResp& r = *RespostasPendentes.Objects(i);
    Log("Cancelada: " + r.Header + " ID: " + std::to_string(r.ID));
    Log("- Rede: " + r.Rede + ", NSU: " + r.NSU);
    // Uses the same three values as the confirmation, so a transaction cancels the payment it
    // belongs to.
    if (FVenda) FVenda->CancelarPagamento(r.Rede, r.NSU, Currency(r.ValorTotal));
  }
}

// ============================================================ the PayGo Web screens

void TIntegracaoTEF::VexoTEFD1PayGoWebExibeMenu(const std::string& Titulo, const TStringList& Opcoes,
                                                int& ItemSelecionado, bool& Cancelado) {
  Log("PayGoWebExibeMenu: " + Titulo + CRLF + Opcoes.Text());
  // A menu without options cannot be answered, so it counts as cancelled; this also protects the
  // read of the first option below.
  if (Opcoes.Count() == 0) {
    Cancelado = true;
    return;
  }
  TFormMenuTEF menu(QApplication::activeWindow());
  menu.SetTitulo(Titulo);
  menu.SetOpcoes(Opcoes);
  menu.btVoltar->setVisible(false);
  // Options that already carry their numbers, such as "1 - ...", turn the shortcut keys on; the
  // first one is taken as the sign for the whole list.
  menu.UsaTeclasDeAtalho = StartsStr("1 - ", Opcoes[0]);
  menu.SetItemSelecionado(ItemSelecionado);
  // On cancel the selected item keeps the value it came with, and only the flag changes.
  if (ShowModal(menu) == QDialog::Accepted)
    ItemSelecionado = menu.ItemSelecionado();
  else
    Cancelado = true;
}

void TIntegracaoTEF::VexoTEFD1PayGoWebObtemCampo(const TVexoTEFPGWebAPIDefinicaoCampo& DefinicaoCampo,
                                                 std::string& Resposta, bool&, bool& Cancelado) {
  Log("PayGoWebObtemCampo: " + DefinicaoCampo.Titulo);
  // The window is set up from the field's definition: title, lengths, initial value and whether
  // typing is hidden.
  TFormObtemCampo campo(QApplication::activeWindow());
  campo.OnAviso = [](const std::string& Texto) { ShowMessage(Texto); };
  campo.SetTitulo(DefinicaoCampo.Titulo);
  campo.TamanhoMaximo = DefinicaoCampo.TamanhoMaximo;
  campo.TamanhoMinimo = DefinicaoCampo.TamanhoMinimo;
  campo.SetResposta(DefinicaoCampo.ValorInicial);
  campo.SetOcultar(DefinicaoCampo.OcultarDadosDigitados);
  campo.btVoltar->setVisible(false);
  const std::string& mascara = DefinicaoCampo.MascaraDeCaptura;
  // Money fields are recognised by their mask, not by the entry type, and take the currency mode
  // in place of mask and type.
  const bool dinheiro = mascara.find("R$") != std::string::npos || mascara.find("@,@@") != std::string::npos;
  if (dinheiro) {
    campo.TipoCampo = tcoCurrency;
  } else {
    campo.SetMascara(mascara);
    switch (DefinicaoCampo.TiposEntradaPermitidos) {
      // A read-only field is shown with its initial value, but the operator cannot type in it.
      case pgApenasLeitura: campo.edtResposta->setEnabled(false); break;
      case pgtNumerico: campo.TipoCampo = tcoNumeric; break;
      case pgtAlfabetico: campo.TipoCampo = tcoAlfa; break;
      case pgtAlfaNum: campo.TipoCampo = tcoAlfaNum; break;
      default: campo.TipoCampo = tcoString; break;
    }
  }
  Cancelado = ShowModal(campo) != QDialog::Accepted;
  // Money goes back as digits only: "1.234,56" becomes "123456", the value in cents. The answer is
  // filled even on cancel, so the caller must look at the flag first.
  Resposta = dinheiro ? OnlyNumber(campo.Resposta()) : campo.Resposta();
}

// An empty operator text means leave the display alone, while a single space blanks it. The
// customer's text is not shown on the till's screen; such a call only lets the windows process
// their events.
void TIntegracaoTEF::MensagemTEF(const std::string& MsgOperador, const std::string& MsgCliente) {
  if (!MsgOperador.empty()) {
    if (ImprimeDisplay)
      ImprimeDisplay(MsgOperador);
    else
      Log("Mensagem TEF sem tela: " + MsgOperador);
  }
  Application::ProcessMessages();
}

void TIntegracaoTEF::VexoTEFD1PayGoWebExibeMensagem(const std::string& Mensagem,
                                                    TVexoTEFPGWebAPITerminalMensagem Terminal,
                                                    int MilissegundosExibicao) {
  // An empty message or a negative time asks for no waiting: the text goes to the operator's or
  // the customer's line and the call returns at once. Other messages open a window that is given
  // the time as its limit.
  if (Mensagem.empty() || MilissegundosExibicao < 0) {
    if (Terminal == tmTodas) return;
    // A space, because MensagemTEF would ignore an empty text and leave the old one standing.
    const std::string texto = Mensagem.empty() ? " " : Mensagem;
    if (Terminal == tmOperador)
      MensagemTEF(texto, "");
    else
      MensagemTEF("", texto);
    return;
  }
  TFormExibeMensagem tela(QApplication::activeWindow());
  tela.SetMensagem(Mensagem);
  tela.TempoEspera = MilissegundosExibicao;
  ShowModal(tela);
}

void TIntegracaoTEF::VexoTEFD1PayGoWebAguardaPinPad(TVexoTEFPGWebAPIOperacaoPinPad, bool& Cancelar) {
  // Consumed here as in AguardaResp: whichever wait sees the cancel first clears it.
  if (FCanceladoPeloOperador) {
    FCanceladoPeloOperador = false;
    Cancelar = true;
  } else if (StatusVenda() != stsAguardandoTEF) {
    // The change is made on the first wait; while the sale stays in that status, later calls only
    // process events.
    SetStatusVenda(stsAguardandoTEF);
    FCanceladoPeloOperador = false;
  }
  Application::ProcessMessages();
}

void TIntegracaoTEF::VexoTEFD1PayGoWebAvaliarTransacaoPendente(uint32_t& Status, const std::string& Mensagem,
                                                               TVexoTEFDResp& Resp) {
  // A transaction is kept only for a sale that was finished, and only when
  // the operator says so; anything else (a sale under way or cancelled,
  // Esc, closing the question) undoes it.
  if (StatusVenda() != stsFinalizada) {
    Log("Transação TEF pendente desfeita (venda não finalizada): " + Mensagem);
    Status = PWCNF_REV_MANU_AUT;
    return;
  }
  int resposta = mrNone;
  // Goes through the same yes/no path as the component's own questions, so `resposta` comes back
  // as mrYes or mrNo.
  VexoTEFD1ExibeMsg(opmYesNo, Mensagem + CRLF + CRLF + "Confirmar ?", resposta);
  if (resposta != mrYes) {
    Status = PWCNF_REV_MANU_AUT;
    return;
  }
  Log("Transação TEF pendente confirmada: " + Mensagem);
  // Both receipt copies are written to the log, leaving a record of what was kept after the fact.
  Log(Resp.ImagemComprovante1aVia.Text());
  Log(Resp.ImagemComprovante2aVia.Text());
  Status = PWCNF_CNF_MANU_AUT;
}
