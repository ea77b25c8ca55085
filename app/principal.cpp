#include "app/principal.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/Aplicacao.h"
#include "app/ArquivoLog.h"
#include "app/ConfiguracaoLocal.h"
#include "app/DatabaseManager.h"
#include "app/Dialogos.h"
#include "app/Estado.h"
#include "app/FireDacFirebirdConnection.h"
#include "app/Ganchos.h"
#include "app/UDialog.h"
#include "app/funcoes.h"
#include "app/modulo.h"
#include "app/senha.h"
#include "app/senha_touch.h"
#include "platform/Process.h"

bool EstaExecutando(const std::string& name) { return ProcessRunning(name); }

TfrmPrincipal::TfrmPrincipal() {
  frmPrincipal = this;
  setObjectName("frmPrincipal");
  setWindowTitle("QuorSys - PDV NFC-e");

  ToolBar1 = addToolBar("ToolBar1");
  ToolBar1->setObjectName("ToolBar1");
  ToolBar1->setMovable(false);
  Vendas = ToolBar1->addAction("Vendas");
  Vendas->setObjectName("Vendas");
  Vendas->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
  connect(Vendas, &QAction::triggered, this, [this] { Application::Protect([this] { CarregaSistemaVenda(); }); });
  btnSair = ToolBar1->addAction("Sair");
  btnSair->setObjectName("btnSair");
  connect(btnSair, &QAction::triggered, this, &QWidget::close);
  E1 = new QAction("Sair", this);
  E1->setObjectName("E1");
  E1->setShortcut(QKeySequence(Qt::Key_Escape));
  addAction(E1);
  connect(E1, &QAction::triggered, this, &QWidget::close);
  statusBar()->setObjectName("StatusBar1");
  statusBar()->showMessage("(Enter) Vendas    (Esc) Sair");

  auto* centro = new QWidget(this);
  auto* layout = new QVBoxLayout(centro);
  Panel1 = new QLabel(centro);
  Panel1->setObjectName("Panel1");
  Panel1->setAlignment(Qt::AlignCenter);
  QFont fonte = Panel1->font();
  fonte.setPointSize(18);
  fonte.setBold(true);
  Panel1->setFont(fonte);
  lblAlertaContingencia = new QLabel(centro);
  lblAlertaContingencia->setObjectName("lblAlertaContingencia");
  lblAlertaContingencia->setAlignment(Qt::AlignCenter);
  lblAlertaContingencia->setStyleSheet("color: red; font-weight: bold;");
  layout->addWidget(Panel1);
  layout->addWidget(lblAlertaContingencia);
  layout->addStretch();
  setCentralWidget(centro);
  resize(1024, 768);

  tmrWeb = new QTimer(this);
  tmrWeb->setObjectName("tmrWeb");
  tmrWeb->setInterval(500);
  connect(tmrWeb, &QTimer::timeout, this, [] {
    if (Ganchos.ImportacaoWeb) Application::Protect(Ganchos.ImportacaoWeb);
  });

  if (Ganchos.CriarVenda) Ganchos.CriarVenda();
  const bool compara = Application::ParamStr(1) == "-compara" || Application::ParamStr(2) == "-compara";
  // A local database that cannot be opened is reported once, by the data
  // module, which then ends the program.
  if (!FireDacFirebirdConnection->Conecta()) {
    if (compara) Application::Terminate();
    return;
  }
  try {
    orm = FireDacFirebirdConnection->CreateConnection();
    TDatabaseManager(*orm).Update();
  } catch (const std::exception& e) {
    Application::HandleException(Exception("Não foi possível atualizar a estrutura do banco de dados local " +
                                           (orm ? orm->Params().Database : std::string()) + " (" + e.what() + ")."));
    if (compara) Application::Terminate();
    return;
  }
  if (compara) Application::Terminate();
  IniciaProgramaCompanheiro();
  move(0, 0);
  try {
    AcertaPadraoData();
  } catch (const std::exception&) {
  }
}

TfrmPrincipal::~TfrmPrincipal() {
  if (frmPrincipal == this) frmPrincipal = nullptr;
}

// The companion program runs beside the till; its absence is only logged,
// and nothing about it (not even a log that cannot be written) stops the
// start-up.
void TfrmPrincipal::IniciaProgramaCompanheiro() {
  try {
    const std::string programa = ConfiguracaoLocal::Caminho("Programas", "QuorsysEC", "QuorsysEC");
    if (EstaExecutando(ExtractFileName(programa))) return;
    if (!FileExists(programa)) {
      LogPDV("Programa companheiro não encontrado: " + programa);
      return;
    }
    std::vector<std::string> parametros;
    if (UsaFirebirdLocal()) parametros.push_back("-firebird");
    if (RunProgram(programa, parametros, false) != 0)
      LogPDV("Não foi possível iniciar o programa companheiro: " + programa);
  } catch (const std::exception&) {
  }
}

void TfrmPrincipal::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!event->spontaneous())
    QTimer::singleShot(0, this, [this] { Application::Protect([this] { FormShow(); }); });
}

void TfrmPrincipal::FormShow() {
  if (Ganchos.StatusVendaLivre) Ganchos.StatusVendaLivre();
  if (frmmodulo->RetornaIntegerTabela("WEB", "PARAMETROS", iNumCaixa, "COD_CAIXA") == 0) tmrWeb->start();
  setWindowState(windowState() | Qt::WindowMaximized);

  query.Connection = &frmmodulo->Conexao_pdv;
  query.SetSQL("select count(*) as contagem from cupom where offline = 1 and data <= :data");
  query.ParamByName("data").SetDateTime(Date());
  query.Open();
  const int64_t contagem = query.FieldByName("contagem").AsInteger();
  query.Close();
  if (contagem > 0)
    lblAlertaContingencia->setText(
        QString::fromStdString("Atenção! " + IntToStr(contagem) + " notas estão em contingencia e sem enviar!"));
  if (contagem > 100)
    KDialog("ATENÇÃO! " + IntToStr(contagem) + " notas estão em contingencia e sem enviar!", "Aviso", tdtInfo, false,
            10);

  Panel1->setText(nfce_ou_comprovante == 1 ? "Aplicativo Emissor de NFC-e ( Frente de Caixa)"
                                           : "Aplicativo Emissor de Comprovante ( Frente de Caixa)");
  if (iForcaLogin == 0) CarregaSistemaVenda();
}

void TfrmPrincipal::CarregaSistemaVenda() {
  bativa_venda = true;
  busuario_autenticado = false;
  sPortaNaoFiscal = frmmodulo->RetornaStringTabela("IMPRESSORA_PORTA", "PARAMETROS", iNumCaixa, "COD_CAIXA");
  sPortaImpressoraCozinha =
      frmmodulo->RetornaStringTabela("IMPRESSORA_COZINHA_PORTA", "PARAMETROS", iNumCaixa, "COD_CAIXA");
  sPortaGaveta = frmmodulo->RetornaStringTabela("GAVETA_PORTA", "PARAMETROS", iNumCaixa, "COD_CAIXA");
  iQtdLinhasFinal = 5;
  sFuncao_Senha = "001";

  if (hab_touch) {
    Tfrmsenha_touch login(this);
    ShowModal(login);
  } else {
    Tfrmsenha login(this);
    ShowModal(login);
  }
  if (!busuario_autenticado) {
    // The keyboard comes back here (without a window manager nobody else
    // gives it back): Enter shows the login again, Escape closes the till.
    activateWindow();
    return;
  }

  if (iNumCaixa == 0) {
    MessageBox("Número do caixa nao definido, favor verificar", "Mensagem");
    return;
  }

  dData_Sistema = Date();
  query.Connection = &frmmodulo->Conexao_pdv;
  query.SetSQL("select * from adm where codigo = :cod");
  query.ParamByName("cod").SetInteger(icodigo_Usuario);
  query.Open();
  bCaixa_aberto = true;
  if (!query.IsEmpty()) dData_Abertura = query.FieldByName("DATA_USUARIO").AsDateTime();

  // The shop's row comes first: key-value rows never take its code.
  query.SetSQL("select * from config order by codigo");
  query.Open();
  if (!query.IsEmpty()) {
    dData_Abertura_Caixa = query.FieldByName("ABERTURA").AsDateTime();
    const TDateTime fechamento = query.FieldByName("FECHAMENTO").AsDateTime();
    const std::string situacao = query.FieldByName("CAIXA_SITUACAO").AsString();
    query.Close();
    if (Now() > fechamento && situacao == "FECHADO") {
      if (MessageBox("C A I X A   F E C H A D O!\rDeseja realizar a sua abertura?", "Aviso",
                     TBotoesMensagem::bmSimNao, TIconeMensagem::imPergunta) == TRespostaMensagem::rmSim) {
        const TDateTime agora = Now();
        query.SetSQL("update config set ABERTURA = :data");
        query.ParamByName("data").SetDateTime(agora);
        query.ExecSQL();
        query.SetSQL("update adm set data_usuario = :data ");
        query.ParamByName("data").SetDateTime(agora);
        query.ExecSQL();
        dData_Abertura = agora;
        dData_Abertura_Caixa = agora;
        bCaixa_aberto = false;
        bativa_venda = true;
      } else {
        MessageBox("As funções de venda serão bloqueadas!", "Atenção", TBotoesMensagem::bmOk, TIconeMensagem::imAviso);
        bativa_venda = false;
      }
    }
  }
  query.Close();

  if (bativa_venda && Ganchos.MostrarVenda) Ganchos.MostrarVenda();
}

void TfrmPrincipal::closeEvent(QCloseEvent* event) {
  bool confirma = false;
  Application::Protect(
      [&] { confirma = KDialog("Confirma o fechamento do Sistema?", "DoriReduru", tdtPergunta, false, 0); });
  if (!confirma) {
    event->ignore();
    return;
  }
  if (Ganchos.ECF_Fecha) Application::Protect([] { Ganchos.ECF_Fecha(0); });
  event->accept();
}
