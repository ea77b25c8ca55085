// quorsys: the till program. Switches: "/nf" (first argument, any case) a
// receipt-only instance; "-firebird" (first or second, any case) the local
// database is Firebird; "-compara" (first or second, exact) update the local
// schema and end; "-prepara" and "-operador" (first) prepare a new till and
// add an operator (app/PreparaCaixa.h). The terminal commands need no
// display; the till itself does, and says so in Portuguese when there is
// none.
#include <QApplication>
#include <QLabel>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "app/Aplicacao.h"
#include "app/ArquivoLog.h"
#include "app/ConfiguracaoLocal.h"
#include "app/Dialogos.h"
#include "app/Estado.h"
#include "app/Ganchos.h"
#include "app/QuorSys.h"
#include "app/funcoes.h"
#include "app/principal.h"
#include "backoffice/GanchosCaixa.h"
#include "backoffice/UCaixa.h"
#include "backoffice/baixa.h"
#include "backoffice/caixa_abertura.h"
#include "backoffice/caixa_fechamento.h"
#include "backoffice/cliente_consulta.h"
#include "backoffice/contasreceber.h"
#include "backoffice/placa.h"
#include "backoffice/preco_consulta.h"
#include "backoffice/produto_consulta.h"
#include "backoffice/sangria.h"
#include "backoffice/suprimento.h"
#include "backoffice/tabela_preco.h"
#include "backoffice/vendedor.h"
#include "backoffice/xloc_cliente.h"
#include "devices/unECF.h"
#include "fiscal/base/VexoUtil.h"
#include "fiscal/nfe/model/vuzConversaoNFe.h"
#include "platform/CodePages.h"
#include "platform/Process.h"
#include "sale/Balanca.h"
#include "sale/UFuncoes.h"
#include "sale/notasconsumidor.h"
#include "sale/BloqueioEntrada.h"
#include "sale/uVendaClass.h"
#include "sale/venda.h"

namespace {

// The libraries above the shell take their places in it.
void LigaGanchos() {
  Ganchos.CriarVenda = [] {
    CriarVenda(Application::Folder() + "venda.ini");
    RegistraVendaTEF();
  };
  Ganchos.StatusVendaLivre = [] { SetStatusVenda(stsLivre); };
  Ganchos.MostrarVenda = [] { MostraTelaVenda(frmPrincipal); };
  Ganchos.VendaVisivel = [] { return frmVenda != nullptr && frmVenda->isVisible(); };
  Ganchos.ConfigurarBalanca = ConfigurarBalanca;
  Ganchos.AlertaContingencia = [](const std::string& texto) {
    if (frmPrincipal) frmPrincipal->lblAlertaContingencia->setText(QString::fromStdString(texto));
  };
  xBlockInput = BlockInput;
  // The main window's toolbar screens.
  Ganchos.NotasConsumidor = [] {
    TfrmNotasconsumidor notas(frmPrincipal);
    ShowModal(notas);
  };
  Ganchos.BaixaEstoque = [] { TFrm_Baixa::Executar(frmPrincipal); };
}

std::string Variavel(const char* nome) {
  const char* valor = std::getenv(nome);
  return valor ? valor : "";
}

// On standard error and, when it can be written, in the till's log.
void SemTela(const std::string& causa) {
  const std::string texto =
      "Não foi possível abrir a tela do caixa: " + causa +
      ". Rode o programa numa sessão gráfica (DISPLAY ou WAYLAND_DISPLAY), ou use QT_QPA_PLATFORM=offscreen para "
      "testes.";
  std::fprintf(stderr, "%s\n", texto.c_str());
  try {
    LogPDV(texto);
  } catch (const std::exception&) {
  }
}

QtMessageHandler tratadorAnterior = nullptr;

// Qt ends the program when no display can be opened; it ends with a
// Portuguese message and status 1 instead.
void TratadorDaTela(QtMsgType tipo, const QMessageLogContext& contexto, const QString& mensagem) {
  if (tipo != QtFatalMsg) {
    if (tratadorAnterior) tratadorAnterior(tipo, contexto, mensagem);
    return;
  }
  SemTela(mensagem.toStdString());
  std::fflush(nullptr);
  _exit(1);
}

// The fiscal printer's and the keyboard display's libraries, as the till's
// settings name them ([ECF] of cfg/cfg.ini).
void ConfiguraECF() {
  TBibliotecasECF& b = BibliotecasECF;
  b.Bematech = ConfiguracaoLocal::Ler("ECF", "Bematech", b.Bematech);
  b.Daruma = ConfiguracaoLocal::Ler("ECF", "Daruma", b.Daruma);
  b.Convecf = ConfiguracaoLocal::Ler("ECF", "Convecf", b.Convecf);
  b.Epson = ConfiguracaoLocal::Ler("ECF", "Epson", b.Epson);
  b.Tec44 = ConfiguracaoLocal::Ler("ECF", "Tec44", b.Tec44);
  b.PastaRetorno = ConfiguracaoLocal::Ler("ECF", "PastaRetorno", b.PastaRetorno);
  ECFImpressoraFiscal = [] { return TipoImpressora == Fiscal; };
}

// The cash drawer and the devices in the shell's hooks.
void LigaCaixa() {
  Ganchos.CriarCaixaAbertura = [] { TfrmCaixa_Abertura::Criar(); };
  Ganchos.ECF_Numero_Serie = [](int modelo) { return cECF_Numero_Serie(modelo); };
  Ganchos.ECF_Fecha = [](int modelo) { cECF_Fecha(modelo); };
  Ganchos.DisplayTeclado = [](const std::string& linha1, const std::string& linha2) {
    FormFeed();
    DispStr(Utf8ToAnsi(Tiraacento_display(linha1)));
    LineFeed();
    CarRet();
    DispStr(Utf8ToAnsi(Tiraacento_display(linha2)));
  };
  GanchosCaixa.IniciarPrincipal = [] {
    if (frmPrincipal) frmPrincipal->FormShow();
  };
}

// The sale screen and the cash drawer's screens call each other.
void LigaVendaECaixa() {
  Ganchos.MostrarCaixaAbertura = [] { TfrmCaixa_Abertura::Executar(frmVenda); };
  Ganchos.MostrarCaixaFechamento = [](bool fecharCaixa) { TfrmCaixa_Fechamento::Executar(fecharCaixa, frmVenda); };
  Ganchos.Vendedor = [](int& codigo, std::string& nome) {
    const std::optional<TVendedor> vendedor = TfrmVendedor::Executar(frmVenda);
    if (!vendedor) return false;
    codigo = vendedor->Codigo;
    nome = vendedor->Nome;
    return true;
  };
  Ganchos.ProdutoConsulta = [](const std::string& texto) { return TfrmProduto_consulta::Executar(texto, frmVenda); };
  // Closed by its exit picture, the price table leaves the price as it was.
  Ganchos.TabelaPreco = [](const std::string& codigo, const std::string& nome) {
    return Tfrmtabela_preco::Executar(StrToIntDef(codigo, 0), nome, frmVenda).value_or(rProd_preco);
  };
  Ganchos.Placa = [] { return Tfrm_placa::Executar(frmVenda); };
  Ganchos.PrecoConsulta = [] { TfrmPreco_consulta::Executar(frmVenda); };
  Ganchos.ClienteConsulta = [] { TfrmCliente_consulta::Executar("", frmVenda); };
  Ganchos.LocalizaCliente = [] { Tfrmxloc_cliente::Executar(frmVenda); };
  Ganchos.Suprimento = [] { TfrmSuprimento::Executar(frmVenda); };
  Ganchos.Sangria = [] { TfrmSangria::Executar(frmVenda); };
  Ganchos.MenuFiscal = [] { MostraMenuFiscal(frmVenda); };
  // The receivables print their receipt through the sale's receipt printer.
  Ganchos.ContasReceber = [] { Tfrmcontasreceber::Executar(frmVenda); };
  GanchosCaixa.Imp_Usa_Gerencial = Imp_Usa_Gerencial;

  GanchosCaixa.Localizar_Produto = [](const std::string& texto) {
    return frmVenda != nullptr && frmVenda->Localizar_Produto(texto);
  };
  GanchosCaixa.Imprime_display = [](const std::string& texto, const QColor& cor) {
    if (frmVenda) frmVenda->Imprime_display(texto, cor);
  };
  GanchosCaixa.Imprime_display_anterior = [] {
    if (frmVenda) frmVenda->Imprime_display_anterior();
  };
  GanchosCaixa.VendaAberta = [] { return bVenda; };
  GanchosCaixa.QueryVenda = []() -> TQuery* { return frmVenda ? &frmVenda->query : nullptr; };
  GanchosCaixa.MostraConsumidor = [](const std::string& texto) {
    if (frmVenda) frmVenda->lblconsumidor->setText(QString::fromStdString(texto));
  };
  GanchosCaixa.FecharVenda = [] {
    if (frmVenda) frmVenda->close();
  };
}

}  // namespace

int main(int argc, char** argv) {
  ManterMemoriaLiberada();
  const std::vector<std::string> args(argv + 1, argv + argc);
  // The till's preparation and its operators need no Qt application.
  if (!args.empty() && (args[0] == "-prepara" || args[0] == "-operador")) return QuorSys(args);
  if (ComandoDeTerminal(args)) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  } else if (Variavel("QT_QPA_PLATFORM").empty() && Variavel("DISPLAY").empty() &&
             Variavel("WAYLAND_DISPLAY").empty()) {
    SemTela("nenhuma tela definida (DISPLAY vazio)");
    return 1;
  }
  tratadorAnterior = qInstallMessageHandler(TratadorDaTela);
  QApplication aplicacao(argc, argv);
  qInstallMessageHandler(tratadorAnterior);
  // The NF-e event codes are known to the fiscal layer from the start.
  InicializarConversaoNFe();
  LigaGanchos();
  ConfiguraECF();
  LigaCaixa();
  LigaVendaECaixa();
  return QuorSys(args);
}
