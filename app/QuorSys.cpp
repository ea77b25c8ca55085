/*
 * Takes one process from its arguments to its exit status. QuorSys hands "-prepara" and
 * "-operador" to functions of their own; any other command line goes to Executa, which builds the
 * forms, lets DecideModo pick the mode through the lock file, and enters the event loop unless the
 * program has already been ended. The chosen mode is left in Nome, Hand and the data module's
 * Ajustes.Fiscal. EncerraPelosSinais ends that loop when a signal arrives.
 */
#include "app/QuorSys.h"

#include <QApplication>
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "app/Aplicacao.h"
#include "app/ArquivoLog.h"
#include "app/Dialogos.h"
#include "app/Estado.h"
#include "app/FireDacFirebirdConnection.h"
#include "app/Ganchos.h"
#include "app/PreparaCaixa.h"
#include "app/modulo.h"
#include "app/msg_operador.h"
#include "app/principal.h"
#include "app/senha.h"
#include "app/status.h"
#include "platform/Sinais.h"

namespace {

// An open-file-description lock: taken atomically, released with the file
// (or the process), and visible to other processes without taking it.
struct TJanela {
  // -1 while nothing is held. The object owns the descriptor, so it is passed by reference: a
  // copy's destructor would close it and drop the lock.
  int fd = -1;
  ~TJanela() {
    if (fd >= 0) ::close(fd);
  }
  // Takes the title; false when another process holds it.
  bool Registrar(const std::string& titulo) {
    // A write lock needs a descriptor open for writing; O_CLOEXEC keeps a started program from
    // inheriting it and holding the lock after the till has ended.
    fd = ::open(ArquivoJanela(titulo).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) throw EOSError("Não foi possível criar " + ArquivoJanela(titulo), errno);
    // Zeroed, the start and length cover the whole file, and l_pid is 0 as the F_OFD commands
    // require.
    struct flock trava {};
    trava.l_type = F_WRLCK;
    trava.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &trava) == 0) return true;
    ::close(fd);
    fd = -1;
    return false;
  }
};

}  // namespace

std::string ArquivoJanela(const std::string& titulo) { return Application::Folder() + titulo + ".lock"; }

bool JanelaAberta(const std::string& titulo) {
  const int fd = ::open(ArquivoJanela(titulo).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock trava {};
  trava.l_type = F_WRLCK;
  trava.l_whence = SEEK_SET;
  // The kernel answers F_UNLCK when the write lock could be placed, else it describes the lock in
  // the way; nothing is locked by asking.
  const bool aberta = ::fcntl(fd, F_OFD_GETLK, &trava) == 0 && trava.l_type != F_UNLCK;
  ::close(fd);
  return aberta;
}

namespace {

// The fiscal instance, or a receipt-only one; false when this process must
// end because a fiscal instance runs and the till allows no second one.
bool DecideModo(TJanela& janela) {
  // Returns before the lock is tried, so the fiscal title stays free and Hand keeps its value.
  if (LowerCase(Application::ParamStr(1)) == "/nf") {
    Nome = TITULO_COMPROVANTE;
    frmmodulo->Ajustes.Fiscal = 0;
    return true;
  }
  Hand = !janela.Registrar(Nome);
  if (!Hand) {
    frmmodulo->Ajustes.Fiscal = 1;
    return true;
  }
  // The title is taken: LOCKUM_APP 1 for this till lets the process go on as receipt-only, any
  // other value ends it.
  if (frmmodulo->RetornaIntegerTabela("LOCKUM_APP", "PARAMETROS", frmmodulo->Ajustes.Caixa, "COD_CAIXA") == 1) {
    Nome = TITULO_COMPROVANTE;
    frmmodulo->Ajustes.Fiscal = 0;
    MessageBox("Já existe uma sessão aberta de NFC-e, por questões de segurança e integridade, será aberta uma "
               "instância apenas para comprovante não fiscal.",
               "Atenção", TBotoesMensagem::bmOk, TIconeMensagem::imErro);
    return true;
  }
  MessageBox("Já existe uma sessão aberta do Aplicativo.", "Atenção", TBotoesMensagem::bmOk, TIconeMensagem::imErro);
  return false;
}

}  // namespace

bool ComandoDeTerminal(const std::vector<std::string>& args) {
  auto argumento = [&args](size_t i) { return i < args.size() ? args[i] : std::string(); };
  return argumento(0) == "-compara" || argumento(1) == "-compara" || argumento(0) == "-prepara" ||
         argumento(0) == "-operador";
}

namespace {

// The start-up, the message loop and the end.
int Executa() {
  // Declared first, so destroyed last: the connection outlives the forms and the data module.
  auto conexao = std::make_unique<TFireDacFirebirdConnection>();
  FireDacFirebirdConnection = conexao.get();
  auto principal = std::make_unique<TfrmPrincipal>();
  auto modulo = std::make_unique<Tfrmmodulo>();
  auto senha = std::make_unique<Tfrmsenha>();
  frmsenha = senha.get();
  auto msgOperador = std::make_unique<TfrmMsg_Operador>();
  frmMsg_Operador = msgOperador.get();
  frmStatus = new TfrmStatus;
  if (Ganchos.CriarCaixaAbertura) Ganchos.CriarCaixaAbertura();

  TJanela janela;
  Nome = TITULO_NFCE;
  if (!Application::Terminated()) {
    // A second instance refused, or a till folder where the instance cannot
    // note itself, ends the program as a failure.
    try {
      if (!DecideModo(janela)) {
        Application::SetExitCode(1);
        Application::Terminate();
      }
    } catch (const std::exception& e) {
      Application::HandleException(e);
      Application::SetExitCode(1);
      Application::Terminate();
    }
  }

  int codigo = 0;
  if (!Application::Terminated()) {
    Application::SetTitle(Nome);
    principal->setWindowTitle(QString::fromStdString(Nome));
    principal->show();
    codigo = QApplication::exec();
  }

  TfrmStatus::Fechar();
  // The forms are destroyed on return; cleared here, the globals do not point at them while that
  // happens.
  frmsenha = nullptr;
  frmMsg_Operador = nullptr;
  FireDacFirebirdConnection = nullptr;
  // A status set on the way, by a refusal or a signal, outranks the loop's own.
  return Application::ExitCode() != 0 ? Application::ExitCode() : codigo;
}

}  // namespace

void EncerraPelosSinais(TSinaisDeFim& sinais) {
  // The slot keeps a reference to `sinais`, which must therefore outlive this notifier, a child of
  // the application.
  auto* leitor = new QSocketNotifier(sinais.Descritor(), QSocketNotifier::Read, qApp);
  QObject::connect(leitor, &QSocketNotifier::activated, qApp, [&sinais] {
    const int sinal = sinais.Le();
    if (sinal == 0) return;
    RegistraNoLog("Encerrado pelo sinal SIG" + std::string(sigabbrev_np(sinal)) + ".");
    // A till refused or failing meanwhile keeps its failure's status.
    if (Application::ExitCode() == 0) Application::SetExitCode(128 + sinal);
    Application::Terminate();
  });
}

int QuorSys(const std::vector<std::string>& args) {
  Application::Initialize(args, Application::Folder());
  if (Application::ParamStr(1) == "-prepara") return PreparaCaixa();
  if (Application::ParamStr(1) == "-operador") return CadastraOperador();
  // Set before Executa, so that a terminal command's start-up messages already open no window.
  Dialogos::DefinirModoTexto(ComandoDeTerminal(args));
  const int codigo = Executa();
  Dialogos::DefinirModoTexto(false);
  return codigo;
}
