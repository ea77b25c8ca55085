// quorsys: the till program. Switches: "/nf" (first argument, any case) a
// receipt-only instance; "-firebird" (first or second, any case) the local
// database is Firebird; "-compara" (first or second, exact) update the local
// schema and end; "-prepara" and "-operador" (first) prepare a new till and
// add an operator (app/PreparaCaixa.h). The terminal commands need no
// display; the till itself does, and says so in Portuguese when there is
// none. SIGTERM and SIGINT end the till as its closing does
// (EncerraPelosSinais, app/QuorSys.h).
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <unistd.h>

#include "app/ArquivoLog.h"
#include "app/ConfiguracaoLocal.h"
#include "app/QuorSys.h"
#include "app/main/Ligacoes.h"
#include "devices/unECF.h"
#include "fiscal/nfe/model/vuzConversaoNFe.h"
#include "platform/Process.h"
#include "platform/Sinais.h"

namespace {

std::string Variavel(const char* nome) {
  const char* valor = std::getenv(nome);
  return valor ? valor : "";
}

// On standard error and, when it can be written, in the till's log.
void FalhaNoInicio(const std::string& texto) {
  std::fprintf(stderr, "%s\n", texto.c_str());
  RegistraNoLog(texto);
}

void SemTela(const std::string& causa) {
  FalhaNoInicio("Não foi possível abrir a tela do caixa: " + causa +
                ". Rode o programa numa sessão gráfica (DISPLAY ou WAYLAND_DISPLAY), ou use QT_QPA_PLATFORM=offscreen "
                "para testes.");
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
}

}  // namespace

int main(int argc, char** argv) {
  ManterMemoriaLiberada();
  const std::vector<std::string> args(argv + 1, argv + argc);
  // The till's preparation and its operators need no Qt application.
  if (!args.empty() && (args[0] == "-prepara" || args[0] == "-operador")) return QuorSys(args);
  // The till's end signals are read on its event loop, blocked before Qt or
  // a database client starts a thread (each inherits the mask) or installs
  // a handler of its own. The terminal commands keep the system's handling:
  // -compara runs no event loop to read them, and the password prompt of
  // -prepara and -operador gives the terminal its echo back on Ctrl-C from
  // a handler of its own, which a blocked signal would never reach.
  std::optional<TSinaisDeFim> sinais;
  if (ComandoDeTerminal(args)) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  } else if (Variavel("QT_QPA_PLATFORM").empty() && Variavel("DISPLAY").empty() &&
             Variavel("WAYLAND_DISPLAY").empty()) {
    SemTela("nenhuma tela definida (DISPLAY vazio)");
    return 1;
  } else {
    try {
      sinais.emplace();
    } catch (const std::exception& e) {
      FalhaNoInicio("Não foi possível preparar o encerramento do caixa pelos sinais SIGTERM e SIGINT: " +
                    std::string(e.what()));
      return 1;
    }
  }
  tratadorAnterior = qInstallMessageHandler(TratadorDaTela);
  QApplication aplicacao(argc, argv);
  qInstallMessageHandler(tratadorAnterior);
  if (sinais) EncerraPelosSinais(*sinais);
  // The NF-e event codes are known to the fiscal layer from the start.
  InicializarConversaoNFe();
  ConfiguraECF();
  LigaGanchos();
  return QuorSys(args);
}
