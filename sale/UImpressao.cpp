#include "sale/UImpressao.h"

#include <QCoreApplication>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/ArquivoLog.h"
#include "app/funcoes.h"
#include "devices/VexoDevice.h"

namespace {

// The file or device of a port, or empty for a print queue.
std::string Arquivo(const std::string& porta) {
  const std::string u = UpperCase(porta);
  if (StartsStr("FILE:", u)) return porta.substr(5);
  if (StartsStr("RAW:", u) || porta == "*") return "";
  if (StartsStr("LPT", u)) return DispositivoParalelo(u);
  if (StartsStr("COM", u)) return DispositivoSerial(u);
  return porta.find('/') != std::string::npos ? porta : "";
}

// A device (a port's character device), not a regular file.
bool Dispositivo(const std::string& arquivo) {
  struct stat st {};
  return !arquivo.empty() && ::stat(arquivo.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

}  // namespace

TImpressao::TImpressao() = default;
TImpressao::~TImpressao() {
  if (FArquivo >= 0) ::close(FArquivo);
  EnviaPendentes();
}

int TImpressao::PausaPorLinha() const { return Dispositivo(Arquivo(FPorta)) ? iPausaLinhaImpressao : 0; }

bool TImpressao::AbreImpressao() {
  FechaImpressao();
  try {
    const std::string arquivo = Arquivo(FPorta);
    if (arquivo.empty()) {
      if (!FFila) FFila = std::make_unique<TVexoDevice>();
      const std::string fila = StartsStr("RAW:", UpperCase(FPorta)) ? FPorta : "RAW:" + FPorta;
      // Lines still waiting for another queue go there first, or nowhere
      // when it does not take them.
      if (FFila->Porta() != fila && !FPendente.empty()) try {
          Conclui();
        } catch (const std::exception& e) {
          RegistraNoLog(std::string(e.what()) + " (linhas descartadas: a impressora mudou)");
          FPendente.clear();
          FEnvioFalhou = false;
        }
      FFila->SetPorta(fila);
      // The queue is looked up once: the device keeps it.
      FFila->Ativar();
    } else {
      // A regular file grows; a device is written as it is.
      const bool dispositivo = Dispositivo(arquivo);
      FArquivo = ::open(arquivo.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | (dispositivo ? 0 : O_APPEND | O_CREAT), 0644);
      if (FArquivo < 0) return FImpressaoAberta = false;
    }
    FImpressaoAberta = true;
  } catch (const std::exception&) {
    FImpressaoAberta = false;
  }
  return FImpressaoAberta;
}

void TImpressao::FechaImpressao() {
  FImpressaoAberta = false;
  if (FArquivo >= 0) ::close(FArquivo);
  FArquivo = -1;
  if (FFila) FFila->Desativar();
}

void TImpressao::Escreve(const AnsiString& bytes) {
  if (!FImpressaoAberta) throw EInOutError("Erro de E/S: não foi possível abrir a porta " + FPorta);
  if (FFila && FArquivo < 0) {
    // What a job that failed left goes first: no line passes it.
    if (FEnvioFalhou) Conclui();
    FPendente += bytes;
    if (!FOcio) {
      FOcio = std::make_unique<QTimer>();
      FOcio->setSingleShot(true);
      FOcio->setInterval(kOcioFila);
      QObject::connect(FOcio.get(), &QTimer::timeout, [this] { EnviaPendentes(); });
      // A program that ends sends what waits.
      if (QCoreApplication* aplicacao = QCoreApplication::instance())
        QObject::connect(aplicacao, &QCoreApplication::aboutToQuit, FOcio.get(), [this] { EnviaPendentes(); });
    }
    FOcio->start();
    return;
  }
  size_t feito = 0;
  while (feito < bytes.size()) {
    const ssize_t n = ::write(FArquivo, bytes.data() + feito, bytes.size() - feito);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw EInOutError("Erro de E/S na porta " + FPorta + ": " + std::strerror(errno));
    feito += static_cast<size_t>(n);
  }
}

bool TImpressao::Imprime(const std::string& sTexto, const TFonte& Fonte) {
  if (!FImpressaoAberta) AbreImpressao();
  AnsiString sFonte;
  if (Fonte.Tem(fNegrito)) sFonte += cINegrito;
  if (Fonte.Tem(fItalico)) sFonte += cIItalico;
  if (Fonte.Tem(tExp)) sFonte += cIExpandido;
  if (Fonte.Tem(t10cpi)) sFonte += c10cpi;
  if (Fonte.Tem(t12cpi)) sFonte += c12cpi;
  if (Fonte.Tem(t17cpi)) sFonte += c17cpi;
  if (Fonte.Tem(Justif)) sFonte += cJustif;
  const AnsiString sFonteDeslig = cFNegrito + cFExpandido + cFItalico;
  // Every line in the printer's code page (aligned lines are converted as
  // they are filled).
  AnsiString texto = tiraacento(sTexto);
  for (TFonteItem alinhamento : {Esquerda, Centraliza, Direita})
    if (Fonte.Tem(alinhamento)) texto = JustificaTexto(sTexto, 48, TFonte{alinhamento}, " ");
  try {
    if (Fonte.Tem(Justif))
      Escreve(sFonte + cJustif + texto + sFonteDeslig + "\r\n");
    else
      Escreve(sFonte + texto + sFonteDeslig + "\r\n");
  } catch (const EInOutError&) {
    throw;
  } catch (const std::exception& e) {
    throw EInOutError(std::string("Erro de E/S na porta ") + FPorta + ": " + e.what());
  }
  if (const int pausa = PausaPorLinha(); pausa > 0) Sleep(pausa);
  if (FConcomitante) FechaImpressao();
  return true;
}

void TImpressao::EnviaPendentes() {
  try {
    Conclui();
  } catch (const std::exception& e) {
    RegistraNoLog(std::string(e.what()) + " (as linhas aguardam a próxima impressão)");
  }
}

void TImpressao::Conclui() {
  if (FOcio) FOcio->stop();
  if (FPendente.empty()) {
    FEnvioFalhou = false;
    return;
  }
  try {
    FFila->EnviaString(FPendente);
  } catch (const std::exception& e) {
    FEnvioFalhou = true;
    throw EInOutError(std::string("Erro de E/S na porta ") + FPorta + ": " + e.what());
  }
  FPendente.clear();
  FEnvioFalhou = false;
}

std::string TImpressao::JustificaTexto(const std::string& texto, int qtde_caracteres, const TFonte& tipo,
                                       const std::string& caracter) {
  if (tipo.Tem(Direita)) return texto_justifica(texto, qtde_caracteres, caracter, taDireita);
  if (tipo.Tem(Esquerda)) return texto_justifica(texto, qtde_caracteres, caracter, taEsquerda);
  if (tipo.Tem(Centraliza)) return texto_justifica(texto, qtde_caracteres, caracter, taCentralizado);
  return tiraacento(texto);
}

std::string TImpressao::tiraacento(const std::string& texto) { return ::tiraacento(texto); }

void TImpressao::Expulsa() {
  if (FLinhasFinal < 0) return;
  if (!FImpressaoAberta) AbreImpressao();
  for (int i = 0; i <= FLinhasFinal; ++i) Escreve("\x0C");
  if (FConcomitante) FechaImpressao();
}
