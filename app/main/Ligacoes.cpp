/*
 * Fills the hooks through which the shell, the sale and the cash drawer reach screens and devices
 * they do not call directly. Most hooks are lambdas that read frmVenda, frmPrincipal and frmmodulo
 * when they are called, not when they are assigned, so the wiring can run before those forms
 * exist. Hooks that need the sale screen's own state test frmVenda first and answer false or do
 * nothing without it. Those that use frmmodulo do not test it, so the data module must exist by
 * the time they are called.
 */
#include "app/main/Ligacoes.h"

#include <QLabel>

#include <optional>
#include <string>

#include "app/Aplicacao.h"
#include "app/Dialogos.h"
#include "app/Estado.h"
#include "app/Ganchos.h"
#include "app/funcoes.h"
#include "app/modulo.h"
#include "app/principal.h"
#include "backoffice/GanchosCaixa.h"
#include "backoffice/UCaixa.h"
#include "backoffice/abastecimento.h"
#include "backoffice/baixa.h"
#include "backoffice/caixa_abertura.h"
#include "backoffice/caixa_fechamento.h"
#include "backoffice/cliente_consulta.h"
#include "backoffice/comanda.h"
#include "backoffice/contasreceber.h"
#include "backoffice/contasreceber_pgto.h"
#include "backoffice/mesas.h"
#include "backoffice/os.h"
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
#include "platform/CodePages.h"
#include "report/RelDocumento.h"
#include "sale/Balanca.h"
#include "sale/BloqueioEntrada.h"
#include "sale/UFuncoes.h"
#include "sale/cupom_menu.h"
#include "sale/notascomprovantes.h"
#include "sale/notasconsumidor.h"
#include "sale/uVendaClass.h"
#include "sale/venda.h"

namespace {

// The till's last document's number (the open sale's while one is); none
// without the sale screen.
std::string NumeroDoUltimoDocumento() { return frmVenda ? frmVenda->Venda.Numero : ""; }

// The sale and the devices in the shell's hooks.
void LigaVenda() {
  Ganchos.CriarVenda = [] {
    CriarVenda(Application::Folder() + "venda.ini");
    RegistraVendaTEF();
  };
  Ganchos.StatusVendaLivre = [] { SetStatusVenda(stsLivre); };
  // The till is asked of the data module at each call, so the sale screen gets it as it stands
  // then.
  Ganchos.MostrarVenda = [] { MostraTelaVenda(frmPrincipal, frmmodulo->CaixaDaVenda()); };
  // A sale screen not yet created counts as not visible; the null test must come first.
  Ganchos.VendaVisivel = [] { return frmVenda != nullptr && frmVenda->isVisible(); };
  Ganchos.ConfigurarBalanca = ConfigurarBalanca;
  Ganchos.AlertaContingencia = [](const std::string& texto) {
    // Without a main window there is no label to write on, and the text is dropped.
    if (frmPrincipal) frmPrincipal->lblAlertaContingencia->setText(QString::fromStdString(texto));
  };
  // The consumer's identification form lifts and restores the block through this pointer, and
  // skips both while it is unset.
  xBlockInput = BlockInput;
  Dialogos::DefinirAntesDeMostrar(DescartaAntesDeMostrar);
  // Reads the setting at each call, so a change of printer type counts from the next question
  // without wiring the hook again.
  ECFImpressoraFiscal = [] { return frmmodulo->Ajustes.Impressora.Tipo == Fiscal; };
  // The main window's toolbar screens.
  Ganchos.NotasConsumidor = [] {
    // The form is a local object: it is destroyed when the hook returns, before its parent could
    // delete it.
    TfrmNotasconsumidor notas(frmmodulo->CaixaDaVenda(), frmPrincipal);
    ShowModal(notas);
  };
  Ganchos.CupomMenu = [] { TfrmCupom_Menu::Executar(frmmodulo->Conexao_pdv, frmPrincipal); };
  Ganchos.BaixaEstoque = [] { TFrm_Baixa::Executar(frmPrincipal); };
}

// The cash drawer and the devices in the shell's hooks.
void LigaCaixa() {
  Ganchos.CriarCaixaAbertura = [] { TfrmCaixa_Abertura::Criar(); };
  Ganchos.ECF_Numero_Serie = [](int modelo) { return cECF_Numero_Serie(modelo); };
  Ganchos.ECF_Fecha = [](int modelo) { cECF_Fecha(modelo); };
  Ganchos.DisplayTeclado = [](const std::string& linha1, const std::string& linha2) {
    FormFeed();
    // Each text goes through Tiraacento_display first and is converted from UTF-8 last, just
    // before it is sent. The line feed and carriage return between the two texts put the second at
    // the start of the next row.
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
  Ganchos.MostrarCaixaFechamento = [](bool fecharCaixa, bool autorizado) {
    // The order differs from the hook's: the parent form stands between the two flags, with
    // autorizado last.
    TfrmCaixa_Fechamento::Executar(fecharCaixa, frmVenda, autorizado);
  };
  Ganchos.Vendedor = [](int& codigo, std::string& nome) {
    const std::optional<TVendedor> vendedor = TfrmVendedor::Executar(frmVenda);
    // No salesperson chosen: false, and the caller's codigo and nome keep their values. Both are
    // written only when the answer is true.
    if (!vendedor) return false;
    codigo = vendedor->Codigo;
    nome = vendedor->Nome;
    return true;
  };
  Ganchos.ProdutoConsulta = [](const std::string& texto) { return TfrmProduto_consulta::Executar(texto, frmVenda); };
  Ganchos.TabelaPreco = [](const std::string& codigo, const std::string& nome) {
    // The hook carries the code as text and the screen takes a number: "12" becomes 12, while an
    // empty or non-numeric code becomes 0.
    return Tfrmtabela_preco::Executar(StrToIntDef(codigo, 0), nome, frmVenda);
  };
  Ganchos.Placa = [] { return Tfrm_placa::Executar(frmVenda); };
  Ganchos.PrecoConsulta = [] { TfrmPreco_consulta::Executar(frmVenda); };
  Ganchos.ClienteConsulta = [] { TfrmCliente_consulta::Executar("", frmVenda); };
  Ganchos.LocalizaCliente = [] { return Tfrmxloc_cliente::Executar(frmVenda); };
  Ganchos.Suprimento = [] { TfrmSuprimento::Executar(frmVenda); };
  // The withdrawal's row keeps the number of the till's last document.
  Ganchos.Sangria = [] { TfrmSangria::Executar(NumeroDoUltimoDocumento(), frmVenda); };
  Ganchos.SuprimentoModulo = [](const std::string& texto) { return TfrmSuprimento::ComandoModulo(texto, frmVenda); };
  Ganchos.SangriaModulo = [](const std::string& texto) {
    // The number is read when the command arrives, as in the Sangria hook, and is empty without a
    // sale screen.
    return TfrmSangria::ComandoModulo(texto, NumeroDoUltimoDocumento(), frmVenda);
  };
  Ganchos.MenuFiscal = [] { MostraMenuFiscal(frmVenda); };
  Ganchos.Abastecimentos = [](const std::function<bool()>& abreVenda) {
    return Tfrm_abastecimento::Executar(abreVenda, frmVenda);
  };
  Ganchos.NotasComprovantes = [] {
    TfrmNotasComprovantes comprovantes(frmmodulo->CaixaDaVenda(), frmVenda);
    ShowModal(comprovantes);
  };
  // The receivables print their receipt through the sale's receipt printer.
  Ganchos.ContasReceber = [] { Tfrmcontasreceber::Executar(frmVenda); };
  Ganchos.AcertaRecebimento = [] { AcertaRecebimento(); };
  LigaGerencialAoCaixa();
  // Restaurant tables and tabs, on the data module's back-office connection.
  Ganchos.Mesas = [](const std::string& mesa_consumida) { return TfrmMesas::Executar(mesa_consumida, frmVenda); };
  Ganchos.Comandas = [] { return TFComanda::Executar(frmVenda); };
  Ganchos.OrdemServico = [] { return TfrmOS::Executar(frmVenda); };
  Ganchos.EsperaRetaguarda = []() -> std::shared_ptr<void> {
    // The caller sets how long the step lasts by holding the pointer. Although its type is void,
    // the shared pointer made here still runs the destructor of the real step when the last copy
    // goes. With a sale screen the step is tied to that sale; without one a plain remote step
    // stands in.
    if (!frmVenda) return std::make_shared<TPassoRemoto>(TBaseRemota::Retaguarda);
    return std::make_shared<TPassoDaVenda>(*frmVenda, TBaseRemota::Retaguarda);
  };
  GanchosCaixa.Abre_Venda = [](const TOrdemServicoEntregue& ordem) {
    // False without a sale screen; otherwise the answer is the sale's own, given the service order
    // converted into a sale's origin.
    return frmVenda != nullptr && frmVenda->Abre_Venda(OrigemOrdemServico(ordem));
  };
  GanchosCaixa.CancelaOrdemServico = [](const std::string& codigo, const std::vector<TItemOrdemServico>& itens) {
    // The sale works on imported items, so each item of the order is wrapped in one, in the same
    // order. The order's code is padded to 6 digits to form the origin's key: "123" becomes
    // "000123", and a longer code stays whole.
    std::vector<TItemImportado> importados;
    for (const TItemOrdemServico& item : itens) importados.push_back({item});
    return frmVenda != nullptr && frmVenda->CancelaNaVenda({toOrdemServico, Zerar(codigo, 6)}, importados, false);
  };

  GanchosCaixa.Imprime_display = [](const std::string& texto, const QColor& cor) {
    if (frmVenda) frmVenda->Imprime_display(texto, cor);
  };
  GanchosCaixa.Imprime_display_anterior = [] {
    if (frmVenda) frmVenda->Imprime_display_anterior();
  };
  // Without a sale screen no sale counts as open.
  GanchosCaixa.VendaAberta = [] { return frmVenda != nullptr && frmVenda->Venda.Aberta; };
  GanchosCaixa.UltimoDocumento = [](const std::string& numero) {
    if (frmVenda) frmVenda->Venda.DocumentoImpresso(numero);
  };
  GanchosCaixa.FecharVenda = [] {
    if (frmVenda) frmVenda->close();
  };
  GanchosCaixa.EnviarFEmail = [](const std::string& titulo, const std::string& corpo, const std::string& anexo,
                                 const std::string& email) { return frmmodulo->EnviarFEmail(titulo, corpo, anexo, email); };
  GanchosCaixa.EmailConfigurado = [] { return Tfrmmodulo::EmailConfigurado(); };
}

// The printouts' preview tells its own failures in the program's message
// boxes.
void LigaRelatorios() {
  ErroNaVisualizacao = [](const std::string& titulo, const std::string& texto) {
    // The hook gives the title first, but MessageBox takes the text first, hence the swap.
    MessageBox(texto, titulo, TBotoesMensagem::bmOk, TIconeMensagem::imErro);
  };
}

}  // namespace

void LigaGerencialAoCaixa() {
  // The program's till, its receipt printer at the port.
  const auto impressora = [](const TCaixaDaVenda& caixa, const std::string& porta) {
    // A copy of the till's printer settings in which only the port is replaced. The till's own
    // settings keep their port, so a report sent to another port does not redirect later receipts.
    TImpressoraCaixa i = caixa.Ajustes().Impressora;
    i.Porta = porta;
    return i;
  };
  // The helper is captured by value because the hooks outlive this function; a reference to it
  // would dangle once the function returns. Each of the three hooks fetches the till once per call
  // and uses that same object both for the printer settings and for the print routine.
  GanchosCaixa.Imp_Usa_Gerencial = [impressora](const std::string& porta, const std::string& linha) {
    const TCaixaDaVenda caixa = frmmodulo->CaixaDaVenda();
    return Imp_Usa_Gerencial(caixa, impressora(caixa, porta), linha);
  };
  GanchosCaixa.Imp_Abre_Gerencial = [impressora](const std::string& porta, const std::string& titulo) {
    const TCaixaDaVenda caixa = frmmodulo->CaixaDaVenda();
    return Imp_Abre_Gerencial(caixa, impressora(caixa, porta), titulo);
  };
  GanchosCaixa.Imp_Fecha_Gerencial = [impressora](const std::string& porta) {
    const TCaixaDaVenda caixa = frmmodulo->CaixaDaVenda();
    return Imp_Fecha_Gerencial(caixa, impressora(caixa, porta));
  };
}

// Called once by main, after the QApplication exists and before QuorSys starts the program. The
// four groups assign different hooks, so their order does not matter; a hook assigned in two of
// them would keep the later routine.
void LigaGanchos() {
  LigaVenda();
  LigaCaixa();
  LigaVendaECaixa();
  LigaRelatorios();
}
