/*
 * Runs the till's main window, from start-up to the confirmed close. The constructor builds the
 * toolbar and timers, then opens and updates the local database before it starts the timers it
 * needs at once. Each show made by the program leads to FormShow, which reads the data module's
 * settings, so frmmodulo must exist by then. CarregaSistemaVenda takes the operator through login,
 * till number and cash opening before the sale screen's hook is called. Meanwhile the timers keep
 * companion programs running, end the order module when no sale screen shows, and import
 * back-office files over the same local connection the sales use.
 */
#include "app/principal.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <filesystem>

#include "app/Aplicacao.h"
#include "app/ArquivoLog.h"
#include "app/ConfiguracaoLocal.h"
#include "app/DatabaseManager.h"
#include "app/Dialogos.h"
#include "app/Estado.h"
#include "app/FireDacFirebirdConnection.h"
#include "app/Ganchos.h"
#include "app/ImportacaoWeb.h"
#include "app/UUpdater.h"
#include "app/UDialog.h"
#include "app/funcoes.h"
#include "app/modulo.h"
#include "app/senha.h"
#include "app/senha_supervisor.h"
#include "app/senha_touch.h"
#include "platform/Process.h"

bool EstaExecutando(const std::string& name) { return ProcessRunning(name); }

// Returns 1 only when the process was running and KillProcesses reported success; 0 covers both
// "was not running" and "could not be ended".
int KillTask(const std::string& name) {
  if (!ProcessRunning(name)) return 0;
  return KillProcesses(name, 1000) ? 1 : 0;
}

namespace {

// The timers' log lines: a log that cannot be written stops nothing.
// A screen another library shows; while it is not there, the operator is
// told so and the missing screen is logged.
void TelaAusente(const std::function<void()>& gancho, const std::string& nome, const std::string& aviso) {
  if (gancho) {
    gancho();
    return;
  }
  RegistraNoLog("Tela não disponível nesta versão: " + nome);
  MessageBox(aviso, "Aviso", TBotoesMensagem::bmOk, TIconeMensagem::imInformacao);
}

}  // namespace

TfrmPrincipal::TfrmPrincipal() {
  // Set before anything else, so that code run from this constructor, such as the CriarVenda hook,
  // already finds the window.
  frmPrincipal = this;
  setObjectName("frmPrincipal");
  setWindowTitle("QuorSys - PDV NFC-e");

  ToolBar1 = addToolBar("ToolBar1");
  ToolBar1->setObjectName("ToolBar1");
  ToolBar1->setMovable(false);
  Vendas = ToolBar1->addAction("Vendas");
  Vendas->setObjectName("Vendas");
  // Qt tells the main Return key from the keypad's Enter, so both are bound.
  Vendas->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
  connect(Vendas, &QAction::triggered, this, [this] { Application::Protect([this] { CarregaSistemaVenda(); }); });
  // Takes the action member by reference, because it fills it in, but the connection copies the
  // method pointer, since the click comes long after this lambda has returned. A null pointer
  // makes a button with no handler: btnSair is wired to close() below and btnbackup stays
  // disabled.
  auto botao = [this](QAction*& acao, const char* nome, const char* texto, void (TfrmPrincipal::*clique)()) {
    acao = ToolBar1->addAction(texto);
    acao->setObjectName(nome);
    if (clique) connect(acao, &QAction::triggered, this, [this, clique] { Application::Protect([&] { (this->*clique)(); }); });
  };
  botao(Config, "Config", "NFC-e Vendas", &TfrmPrincipal::ConfigClick);
  botao(btnRel, "btnRel", "Relatórios", &TfrmPrincipal::btnRelClick);
  botao(btnAtualizador, "btnAtualizador", "Atualização", &TfrmPrincipal::btnAtualizadorClick);
  botao(btnSair, "btnSair", "Sair", nullptr);
  connect(btnSair, &QAction::triggered, this, &QWidget::close);
  botao(btnbackup, "btnbackup", "Backup", nullptr);
  btnbackup->setEnabled(false);
  botao(btn_baixa, "btn_baixa", "Baixa de Estoque", &TfrmPrincipal::btn_baixaClick);
  // An action without a button: adding it to the window is what makes Escape work, with the same
  // close() as btnSair.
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
  lbl_versao = new QLabel("Versão Atual: 2,8", centro);
  lbl_versao->setObjectName("lbl_versao");
  layout->addWidget(Panel1);
  layout->addWidget(lblAlertaContingencia);
  layout->addStretch();
  layout->addWidget(lbl_versao);
  setCentralWidget(centro);
  resize(1024, 768);

  // Not started here: FormShow starts it when Ajustes.Web is set, and from then on tmrWebTimer
  // decides after each tick whether it runs again.
  tmrWeb = new QTimer(this);
  tmrWeb->setObjectName("tmrWeb");
  tmrWeb->setInterval(500);
  connect(tmrWeb, &QTimer::timeout, this, [this] { tmrWebTimer(); });
  tmrModulo = new QTimer(this);
  tmrModulo->setObjectName("tmrModulo");
  tmrModulo->setInterval(500);
  connect(tmrModulo, &QTimer::timeout, this, [this] { Application::Protect([this] { tmrModuloTimer(); }); });
  tmrquorsys_sync = new QTimer(this);
  tmrquorsys_sync->setObjectName("tmrquorsys_sync");
  tmrquorsys_sync->setInterval(1000);
  connect(tmrquorsys_sync, &QTimer::timeout, this, [this] { tmrquorsys_syncTimer(); });

  // Called before the local database is opened and updated, so the hook cannot count on either.
  if (Ganchos.CriarVenda) Ganchos.CriarVenda();
  // With -compara as first or second argument the program is asked to end once the structure
  // update was tried, whether it worked or not.
  const bool compara = Application::ParamStr(1) == "-compara" || Application::ParamStr(2) == "-compara";
  // A local database that cannot be opened is reported once, by the data
  // module, which then ends the program.
  if (!FireDacFirebirdConnection->Conecta()) {
    if (compara) Application::Terminate();
    // Leaving here means no companion and no running timers; the window itself is already built.
    return;
  }
  try {
    orm = FireDacFirebirdConnection->CreateConnection();
    TDatabaseManager(*orm).Update();
  } catch (const std::exception& e) {
    // When CreateConnection itself throws, orm was not assigned, so the message leaves the
    // database path out.
    Application::HandleException(Exception("Não foi possível atualizar a estrutura do banco de dados local " +
                                           (orm ? orm->Params().Database : std::string()) + " (" + e.what() + ")."));
    if (compara) Application::Terminate();
    return;
  }
  if (compara) Application::Terminate();
  IniciaCompanheiro("QuorsysEC", "QuorsysEC", UsaFirebirdLocal() ? std::vector<std::string>{"-firebird"}
                                                                  : std::vector<std::string>{});
  tmrModulo->start();
  tmrquorsys_sync->start();
  move(0, 0);
  try {
    // A failure here is dropped on purpose of the empty handler: the window and its timers are
    // already working.
    AcertaPadraoData();
  } catch (const std::exception&) {
  }
}

TfrmPrincipal::~TfrmPrincipal() {
  // Cleared only while it still points here, so a window created later keeps its own pointer.
  if (frmPrincipal == this) frmPrincipal = nullptr;
}

// A companion runs beside the till; its absence is only logged, and nothing
// about it (not even a log that cannot be written) stops the caller. A
// missing program is logged once, not every second.
void TfrmPrincipal::IniciaCompanheiro(const std::string& chave, const std::string& padrao,
                                      const std::vector<std::string>& parametros) {
  try {
    const std::string programa = ConfiguracaoLocal::Caminho("Programas", chave, padrao);
    std::string falha;
    // Compared by file name alone: a copy started from another folder also counts as running and
    // no second one is launched.
    if (EstaExecutando(ExtractFileName(programa)))
      falha.clear();
    else if (!FileExists(programa))
      falha = "Programa companheiro não encontrado: " + programa;
    else if (RunProgram(programa, parametros, false) != 0)
      falha = "Não foi possível iniciar o programa companheiro: " + programa;
    // The last failure is kept for each key and logged only when its text changes. Missing,
    // missing, running, missing gives two log lines, because the running pass empties the entry.
    std::string& anterior = FFalhaCompanheiro[chave];
    if (!falha.empty() && falha != anterior) RegistraNoLog(falha);
    anterior = falha;
  } catch (const std::exception&) {
  }
}

void TfrmPrincipal::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Spontaneous shows come from the window system, such as a restore after minimising, and must
  // not ask for the login again. The zero timer lets this event finish first, so FormShow's modal
  // screens do not open inside it.
  if (!event->spontaneous())
    QTimer::singleShot(0, this, [this] { Application::Protect([this] { FormShow(); }); });
}

void TfrmPrincipal::FormShow() {
  if (Ganchos.StatusVendaLivre) Ganchos.StatusVendaLivre();
  if (frmmodulo->Ajustes.Web) tmrWeb->start();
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
  // Exactly 100 waiting notes give only the red label; from 101 on a dialog comes as well.
  if (contagem > 100)
    KDialog("ATENÇÃO! " + IntToStr(contagem) + " notas estão em contingencia e sem enviar!", "Aviso", tdtInfo, false,
            10);

  Panel1->setText(frmmodulo->Ajustes.Fiscal == 1 ? "Aplicativo Emissor de NFC-e ( Frente de Caixa)"
                                           : "Aplicativo Emissor de Comprovante ( Frente de Caixa)");
  // With zero the login opens as soon as the window shows; otherwise it waits for the Vendas
  // action.
  if (iForcaLogin == 0) CarregaSistemaVenda();
}

// Passes three gates in order: an authenticated operator, a till number other than 0, and a cash
// period that is not left closed. Failing one returns to the main window, where Vendas starts
// again from the login.
void TfrmPrincipal::CarregaSistemaVenda() {
  bativa_venda = true;
  // Cleared before the login, so that a cancelled one cannot pass on the success of an earlier
  // one.
  busuario_autenticado = false;
  sFuncao_Senha = "001";

  if (frmmodulo->Ajustes.Touch) {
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

  if (frmmodulo->Ajustes.Caixa == 0) {
    MessageBox("Número do caixa nao definido, favor verificar", "Mensagem");
    return;
  }

  frmmodulo->Ajustes.Data = Date();
  query.Connection = &frmmodulo->Conexao_pdv;
  query.SetSQL("select * from adm where codigo = :cod");
  query.ParamByName("cod").SetInteger(frmmodulo->Ajustes.Operador);
  query.Open();
  frmmodulo->Ajustes.CaixaAberto = true;
  // An operator without an adm row keeps the opening time already held in Ajustes.
  if (!query.IsEmpty()) frmmodulo->Ajustes.AberturaOperador = query.FieldByName("DATA_USUARIO").AsDateTime();

  // The shop's row comes first: key-value rows never take its code.
  query.SetSQL("select * from config order by codigo");
  query.Open();
  if (!query.IsEmpty()) {
    // The fields are copied out before the close because the same query object runs the updates
    // below.
    frmmodulo->Ajustes.AberturaCaixa = query.FieldByName("ABERTURA").AsDateTime();
    const TDateTime fechamento = query.FieldByName("FECHAMENTO").AsDateTime();
    const std::string situacao = query.FieldByName("CAIXA_SITUACAO").AsString();
    query.Close();
    // Both conditions are needed: with FECHADO and a FECHAMENTO of 18:00 the question comes at
    // 18:01 but not at 17:59. An empty config table skips the check and the sale goes on.
    if (Now() > fechamento && situacao == "FECHADO") {
      if (MessageBox("C A I X A   F E C H A D O!\rDeseja realizar a sua abertura?", "Aviso",
                     TBotoesMensagem::bmSimNao, TIconeMensagem::imPergunta) == TRespostaMensagem::rmSim) {
        // One reading of the clock serves both tables and the settings, so their opening times are
        // equal.
        const TDateTime agora = Now();
        // There is no where clause: each config row, and below each adm row, takes the new opening
        // time.
        query.SetSQL("update config set ABERTURA = :data");
        query.ParamByName("data").SetDateTime(agora);
        query.ExecSQL();
        query.SetSQL("update adm set data_usuario = :data ");
        query.ParamByName("data").SetDateTime(agora);
        query.ExecSQL();
        frmmodulo->Ajustes.AberturaOperador = agora;
        frmmodulo->Ajustes.AberturaCaixa = agora;
        frmmodulo->Ajustes.CaixaAberto = false;
        bativa_venda = true;
      } else {
        MessageBox("As funções de venda serão bloqueadas!", "Atenção", TBotoesMensagem::bmOk, TIconeMensagem::imAviso);
        bativa_venda = false;
      }
    }
  }
  query.Close();

  if (!bativa_venda) return;
  // Set even without a MostrarVenda hook; from here on tmrModuloTimer may end the order module.
  FTelaVendaCriada = true;
  if (Ganchos.MostrarVenda) Ganchos.MostrarVenda();
}

void TfrmPrincipal::ConfigClick() { TelaAusente(Ganchos.NotasConsumidor, "TfrmNotasconsumidor", "O gerenciador de NFC-e não está disponível nesta versão."); }

void TfrmPrincipal::btnRelClick() {
  if (!TfrmSenha_Supervisor::Autoriza(this)) return;
  TelaAusente(Ganchos.CupomMenu, "TfrmCupom_Menu", "O relatório de vendas não está disponível nesta versão.");
}

void TfrmPrincipal::btnAtualizadorClick() {
  if (!TfrmSenha_Supervisor::Autoriza(this)) return;
  TFrmUpdater atualizador(this);
  ShowModal(atualizador);
}

void TfrmPrincipal::btn_baixaClick() { TelaAusente(Ganchos.BaixaEstoque, "TFrm_Baixa", "A baixa de estoque não está disponível nesta versão."); }

// Called each second, so a companion that ended is started again on the next tick.
void TfrmPrincipal::tmrquorsys_syncTimer() { IniciaCompanheiro("QuorsysSync", "quorsys_sync"); }

// The sale screen starts the order module's program while it is shown.
void TfrmPrincipal::tmrModuloTimer() {
  // Nothing is ended before the sale screen was first asked for, nor in a till without the
  // external module.
  if (!frmmodulo->Ajustes.ModuloExterno || !FTelaVendaCriada) return;
  if (Ganchos.VendaVisivel && Ganchos.VendaVisivel()) return;
  // A NomeModulo of "Pedidos" ends the process "pedidos_module". This repeats on each tick while
  // the sale screen is hidden, and KillTask returns at once when nothing runs.
  KillTask(LowerCase(frmmodulo->Ajustes.NomeModulo + "_module"));
}

// Polls every 50 ms for up to 5 seconds, handling events so the window keeps responding. Those
// events can run other code of the till, so callers must check again whatever may have changed
// meanwhile.
bool TfrmPrincipal::EsperaArquivoLivre(const std::string& arquivo) {
  const uint64_t limite = GetTickCount64() + 5000;
  while (IsFileInUse(arquivo)) {
    if (GetTickCount64() >= limite) {
      // A file that stays busy is logged once: the remembered name silences later ticks until
      // another file is waited for or one comes free.
      if (FArquivoEmUso != arquivo) RegistraNoLog("Arquivo do WEB em uso por outro programa; será importado depois: " + arquivo);
      FArquivoEmUso = arquivo;
      return false;
    }
    Application::ProcessMessages();
    Sleep(50);
  }
  FArquivoEmUso.clear();
  return true;
}

// One back-office file per tick. A file that fails goes to "rcv_errors" and
// the timer stays off until the window is shown again.
void TfrmPrincipal::tmrWebTimer() {
  // Stopped first because EsperaArquivoLivre handles events, and a running timer would enter this
  // method again from there. Each path that wants another tick has to start it again.
  tmrWeb->stop();
  std::string arquivo;
  try {
    IniciaCompanheiro("Dovizur", "dovizur");
    arquivo = ProximoArquivoWeb(Application::Folder() + "rcv/");
  } catch (const std::exception& e) {
    RegistraNoLog(std::string("Erro ao pesquisar arquivos do WEB: ") + e.what());
    // A failed search also leaves the timer off until FormShow starts it.
    return;
  }
  TConnection& conexao = frmmodulo->Conexao_pdv;
  // A file still being written, or a transaction of the sale under way,
  // waits for a later tick.
  const TMarcaArquivo lido = MarcaDoArquivo(arquivo);
  // The order matters: without a file nothing else is tested, and a file that changed too recently
  // does not reach the wait of up to 5 seconds. The transaction is tested last, since a sale may
  // have begun one while that wait handled events.
  if (arquivo.empty() || !ArquivoParado(arquivo, EsperaArquivoWebMs) || !EsperaArquivoLivre(arquivo) ||
      conexao.InTransaction()) {
    tmrWeb->start();
    return;
  }
  try {
    ImportaArquivoWeb(conexao, arquivo);
    frmmodulo->LerParametrosTelas();  // the issuer's NFC-e series comes with it
    frmmodulo->CarregaFormas();
  } catch (const EImportacaoWeb& e) {
    // Its writer went on meanwhile: nothing of it was kept, and it is read
    // again once it stops changing.
    if (MarcaDoArquivo(arquivo) != lido) {
      RegistraNoLog("Arquivo do WEB alterado durante a leitura; será lido de novo: " + arquivo);
      tmrWeb->start();
      return;
    }
    for (const std::string& linha : LinhasDoErroWeb(e)) RegistraNoLog(linha);
    try {
      const std::string pasta = Application::Folder() + "rcv_errors/";
      ForceDirectories(pasta);
      // The rename replaces a file of the same name already in rcv_errors. If it fails, the file
      // stays in rcv and can be picked up again once the timer restarts.
      std::filesystem::rename(arquivo, pasta + ExtractFileName(arquivo));
    } catch (const std::exception& e2) {
      RegistraNoLog("Erro ao mover o arquivo do WEB para rcv_errors: " + arquivo + " (" + e2.what() + ")");
    }
    return;
  } catch (const std::exception& e) {
    // Not the file's fault (the database refused the transaction): it stays
    // for the next time the window shows.
    RegistraNoLog(std::string("Erro ao pesquisar arquivos do WEB: ") + e.what());
    return;
  }
  // With the timer left off, a file that cannot be deleted is not imported again on every tick.
  if (!DeleteFile(arquivo)) {
    RegistraNoLog("Arquivo do WEB importado mas não apagado (a importação fica parada): " + arquivo);
    return;
  }
  tmrWeb->start();
}

void TfrmPrincipal::closeEvent(QCloseEvent* event) {
  // Starts as false, so without an answer from the dialog the window stays open.
  bool confirma = false;
  Application::Protect(
      [&] { confirma = KDialog("Confirma o fechamento do Sistema?", "DoriReduru", tdtPergunta, false, 0); });
  if (!confirma) {
    event->ignore();
    return;
  }
  // Reached only after the operator confirmed, and before the close is accepted.
  if (Ganchos.ECF_Fecha) Application::Protect([] { Ganchos.ECF_Fecha(0); });
  event->accept();
}
