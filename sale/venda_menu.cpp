// The item screen's commands that no other part of the sale covers: the
// lookups, the customer and its report, the drawer, the document managers,
// the till's cash screens, the TEF administrative menu, the sale-number
// panel, the printer-kind switch and the logo.
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPixmap>

#include "app/Aplicacao.h"
#include "app/ArquivoLog.h"
#include "app/Dialogos.h"
#include "app/Ganchos.h"
#include "app/IntegracaoTEF.h"
#include "app/UDialog.h"
#include "app/funcoes.h"
#include "app/modulo.h"
#include "app/senha.h"
#include "app/senha_supervisor.h"
#include "fiscal/base/VexoUtil.h"
#include "sale/BloqueioEntrada.h"
#include "sale/GradeVenda.h"
#include "sale/ImportacaoRetaguarda.h"
#include "sale/ModuloExterno.h"
#include "sale/UFuncoes.h"
#include "sale/cupom_menu.h"
#include "sale/meios_pagamento.h"
#include "sale/notasconsumidor.h"
#include "sale/venda.h"

void LogGancho(const std::string& nome);

namespace {

void Tela(const std::function<void()>& gancho, const char* nome) {
  if (gancho)
    gancho();
  else
    LogGancho(nome);
}

void MostraFechamento(bool fecharCaixa, bool autorizado) {
  if (Ganchos.MostrarCaixaFechamento)
    Ganchos.MostrarCaixaFechamento(fecharCaixa, autorizado);
  else
    LogGancho("TfrmCaixa_Fechamento");
}

}  // namespace

void TfrmVenda::MontaNumeroCupom() {
  pn_numero_cupom = new QFrame(FConteudo);
  pn_numero_cupom->setObjectName("pn_numero_cupom");
  pn_numero_cupom->setGeometry(300, 300, 420, 70);
  pn_numero_cupom->setStyleSheet("QFrame#pn_numero_cupom { background: #e8edf3; border: 3px solid #f0a000; }");
  auto* rotulo = new QLabel("Num. Cupom:", pn_numero_cupom);
  rotulo->setGeometry(16, 16, 200, 36);
  QFont f = rotulo->font();
  f.setPointSize(14);
  f.setBold(true);
  rotulo->setFont(f);
  ed_numero_cupom = new TEditNumerico(pn_numero_cupom, "000#");
  ed_numero_cupom->setObjectName("ed_numero_cupom");
  ed_numero_cupom->setGeometry(220, 16, 180, 36);
  ed_numero_cupom->installEventFilter(this);
  pn_numero_cupom->hide();
}

// ============================================================ commands

void TfrmVenda::CancelarCupom1Click() {
  img_foto_produto->hide();
  if (Caixa.Ajustes().SenhaCancelaCupom) {
    AbreSenha("Cancelar Cupom");
    return;
  }
  if (Venda.Aberta)
    Cancela_cupom_aberto();
  else
    Cancela_cupom_fechado("");
}

void TfrmVenda::ConsultadePreos1Click() {
  Imprime_display("Consulta de Preço", clWhite);
  Tela(Ganchos.PrecoConsulta, "TfrmPreco_consulta");
  Imprime_display_anterior();
}

void TfrmVenda::ConsultadeClientes1Click() {
  Imprime_display("Consulta Cliente", clWhite);
  Tela(Ganchos.ClienteConsulta, "TfrmCliente_consulta");
  Imprime_display_anterior();
}

void TfrmVenda::MenuFiscal2Click() {
  if (Venda.Aberta) {
    Imprime_display("DOCUMENTO SENDO EMITIDO!", clYellow);
    Pausa(1000);
    Imprime_display("INFORME O PRODUTO...", clWhite);
    return;
  }
  Tela(Ganchos.MenuFiscal, "TfrmMenu_Fiscal");
}

void TfrmVenda::N4Click() {
  if (Caixa.Ajustes().Parametros.ATIVA_N_FISCAL == Caixa.Ajustes().Fiscal) {
    TfrmNotasconsumidor notas(Caixa, this);
    ShowModal(notas);
    // The manager sent the last NFC-e issued in contingency: the authority
    // takes documents again, so the window the failures opened ends and the
    // label says so (a window the cashier chose lasts the whole run).
    const bool janelaDeFalhas = Caixa.Contingencia->Ate < Now() + 1;
    if (lbModo->text() == "MODO CONTINGENCIA" && janelaDeFalhas && NFCeEmContingenciaPorEnviar(Caixa.Banco()) == 0) {
      Caixa.Contingencia->Forcada = false;
      MostraStatusSefaz(true);
    }
  } else {
    Tela(Ganchos.NotasComprovantes, "TfrmNotasComprovantes");
  }
}

void TfrmVenda::Cupons1Click() { TfrmCupom_Menu::Executar(Caixa.Banco(), this); }

void TfrmVenda::MeiosdePagamento1Click() { TfrmMeios_Pagamento::Executar(Caixa, this); }

void TfrmVenda::Assinararquivo1Click() {
  QFileDialog dialogo(this, "Assinar arquivo");
  dialogo.setObjectName("OpenDialog");
  // Qt's own dialog: the dialog service shows it as any other form.
  dialogo.setOption(QFileDialog::DontUseNativeDialog);
  dialogo.setFileMode(QFileDialog::ExistingFile);
  dialogo.setNameFilter("Arquivo Texto (*.txt)");
  ShowModal(dialogo);
}

void TfrmVenda::CaixaIndisponvel1Click() {
  std::optional<TCliente> localizado;
  if (Ganchos.LocalizaCliente)
    localizado = Ganchos.LocalizaCliente();
  else
    LogGancho("Tfrmxloc_cliente");
  if (localizado) {
    // A customer of the register brings the address the document is sent
    // to; anyone else none.
    ClienteLocalizado(*localizado, Venda.Cliente);
  } else  // left without a choice: the customer stays, now seen by the cashier
    Venda.Cliente.Importado = false;
  lblconsumidor->setText(QString::fromStdString("Consumidor: " + Venda.Cliente.Nome));
  if (Venda.Aberta) GravaClienteTemp(Caixa.Banco(), Venda.Cliente);
}

void TfrmVenda::ImprimirdadosclienteClick() {
  if (Venda.Cliente.CPF.empty()) CaixaIndisponvel1Click();
  if (resultado_pesquisa1.empty()) return;
  ImprimeDadosCliente(Caixa, IsInteger(Venda.Cliente.Codigo));
}

void TfrmVenda::AcionaGaveta1Click() { AbreSenha("Abrir Gaveta"); }

void TfrmVenda::alterar_num_cupomClick() {
  if (!Venda.Aberta) {
    MostraRecusa("CUPOM NÃO ABERTO!");
    return;
  }
  Imprime_display("ALTERAR NUMERO DO CUPOM...", clWhite);
  pn_numero_cupom->show();
  pn_numero_cupom->raise();
  ed_numero_cupom->SetValue(0);
  ed_numero_cupom->setFocus();
  ed_numero_cupom->selectAll();
}

void TfrmVenda::Recebimento1Click() {
  // The receivables read and write as steps of their own connections.
  if (!ConectaRetaguardaPerguntando(Caixa, *this)) return;
  Tela(Ganchos.ContasReceber, "Tfrmcontasreceber");
  Caixa.Retaguarda.Fecha();
}

void TfrmVenda::FecharCaixa1Click() {
  if (Venda.Aberta) return;
  SobOutraTela([this] {
    // The supervisor who authorises here authorises the whole closing.
    if (Caixa.Ajustes().SenhaFechamento) {
      if (!TfrmSenha_Supervisor::Autoriza(this)) return;
    }
    MostraFechamento(true, Caixa.Ajustes().SenhaFechamento);
  });
}

void TfrmVenda::FecharUsuario1Click() {
  SobOutraTela([] { MostraFechamento(false, false); });
}

// QDialog's own hiding would end this screen's modal loop, and the cashier
// would be logged out when the other screen is left: the window is hidden
// as a plain widget. A close asked meanwhile (a closing that ends the
// period) ends the loop once the other screen is done.
void TfrmVenda::SobOutraTela(const std::function<void()>& tela) {
  FSobOutraTela = true;
  FFechadaSobOutraTela = false;
  QWidget::setVisible(false);
  try {
    tela();
  } catch (...) {
    FSobOutraTela = false;
    show();
    throw;
  }
  FSobOutraTela = false;
  show();
  if (FFechadaSobOutraTela) {
    hide();
    return;
  }
  activateWindow();
  FocoCodigo();
}

void TfrmVenda::Minimiza() {
  showMinimized();
  if (QWidget* principal = parentWidget()) principal->window()->showMinimized();
}

void TfrmVenda::Suprimento1Click() {
  if (Venda.Aberta) return;
  if (TfrmSenha_Supervisor::Autoriza(this)) Tela(Ganchos.Suprimento, "TfrmSuprimento");
}

void TfrmVenda::Sangria1Click() {
  if (Venda.Aberta) return;
  if (TfrmSenha_Supervisor::Autoriza(this)) Tela(Ganchos.Sangria, "TfrmSangria");
}

void TfrmVenda::rocarOperador1Click() {
  // Given up, the operator already logged in stays.
  if (!Tfrmsenha::Entra(this, "001")) {
    FocoCodigo();
    return;
  }
  lb_operador->setText(QString::fromStdString(Utf32ToUtf8(Utf8ToUtf32(Caixa.Ajustes().NomeOperador).substr(0, 10))));
  MessageBox("Troca efetuada com sucesso!", "Aviso", TBotoesMensagem::bmOk, TIconeMensagem::imInformacao);
}

void TfrmVenda::EFModoAdministrativo1Click() {
  if (!FConfirmacao.TEFConfigurado) {
    IntegracaoTEF().ConfigurarTEF();
    FConfirmacao.TEFConfigurado = true;
  }
  IntegracaoTEF().VexoTEFD1.ADM(gpNenhum);
}

int TfrmVenda::ImgTipoImpressora(int Tipo) {
  static const char* const cores[] = {"#8a8a8a", "#2fb34a", "#e8c21a"};
  static const char* const dicas[] = {"Sem impressora", "Impressora não fiscal", "Impressora fiscal"};
  if (Tipo >= 0 && Tipo <= 2) {
    imgImpressora->setStyleSheet(QString("background: %1; border-radius: 15px;").arg(cores[Tipo]));
    imgImpressora->setToolTip(QString::fromUtf8(dicas[Tipo]));
  }
  return Caixa.Ajustes().Impressora.Tipo;
}

void TfrmVenda::trocaImpressaoClick() {
  iImpressora += 1;
  // The kind is the till's setting: stored and taken by the settings' owner.
  Caixa.TrocaImpressora(iImpressora);
  ImgTipoImpressora(iImpressora);
  if (iImpressora > 1) iImpressora = -1;
}

void TfrmVenda::MostraLogoMarca(bool Value) {
  if (Caixa.Ajustes().LogoHabilitado) img_logo->setVisible(Value);
  if (FileExists(Caixa.Ajustes().CaminhoLogo))
    img_logo->setPixmap(QPixmap(QString::fromStdString(Caixa.Ajustes().CaminhoLogo)));
}

// ============================================================ the sale-number panel

void TfrmVenda::ed_numero_cupomKeyPress(int key) {
  if (key == Qt::Key_Escape) {
    FSairCampo = true;
    Imprime_display("INFORME O PRODUTO...", clWhite);
    pn_numero_cupom->hide();
    BlockInput(false);
    FocoCodigo();
    return;
  }
  ed_numero_cupom->SetValue(ed_numero_cupom->Value());
  const std::string digitado = ed_numero_cupom->text().toStdString();
  const std::string numero = digitado == "0000" ? "" : digitado;
  const std::string modo = lb_produto->text().toStdString();
  if (modo == "ALTERAR NUMERO DO CUPOM...") {
    Venda.NumeroVenda = numero;
    Imprime_display("NUMERO DO CUPOM: " + Venda.Numero, clWhite);
    Imprime_display("INFORME O PRODUTO...", clWhite);
  } else if (modo == "DIGITE O NUMERO DO CUPOM...") {
    TrocaDaVenda(numero);
  } else if (modo == "REIMPRIMIR CUPOM...") {
    Imprime_display("REIMPRIMINDO CUPOM: " + numero, clWhite);
    // A printer that fails is told once, and the keyboard stays with the sale.
    pn_numero_cupom->hide();
    FocoCodigo();
    try {
      if (!reimprime_cupom_fechado(numero)) {
        MostraRecusa("CUPOM " + numero + " NÃO PODE SER REIMPRESSO!");
      }
    } catch (const std::exception& e) {
      LogPDV("Reimpressão do cupom " + numero + ": " + e.what());
      KDialog("Não foi possível reimprimir o cupom " + numero + ":\r" + e.what(), "Atenção", tdtErro, false, 0);
    }
    Imprime_display("INFORME O PRODUTO...", clWhite);
  } else {
    return;
  }
  pn_numero_cupom->hide();
  FocoCodigo();
}
