// The self-updater: TFrmUpdater, opened from the main window after the
// supervisor's password, brings the till's files up to date from the
// maker's FTP server ([Atualizacao] of cfg/cfg.ini, ClienteFTP.h) on the
// worker TThreadConnection: the stable release (the highest version folder
// of "/release/Estavel"), the beta ("/release/Beta") or a chosen version,
// then the support tools ("/release/Ferramentas" into "Ferramentas/").
//
// A file is downloaded when the server's copy is newer, under a temporary
// name that replaces the file only once it is complete with the size the
// server gave. A zip archive is unpacked into a staging folder first and
// moved into place only when all of it unpacked, so a bad archive leaves
// the old files. The program's own archive keeps the running executable as
// "<name>_Backup" and restarts into the new one; when the new one cannot be
// started the backup is put back.
#pragma once

#include <QDialog>

#include <atomic>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/ClienteFTP.h"

class QButtonGroup;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QVBoxLayout;

// Unpacks every entry of the archive into `pasta` (made when missing),
// replacing what is there. Nothing is replaced unless all of it unpacked;
// entries that would land outside the folder make the archive bad. Raises
// with the cause. `antesDeMover` runs after the unpacking, before the files
// are moved into place.
void DescompactaZip(const std::string& zip, const std::string& pasta, const std::function<void()>& antesDeMover = {});

// Replaces this process with the program (execv), with these arguments;
// returns only when it could not be started, with the cause.
std::string ReiniciaPrograma(const std::string& programa, const std::vector<std::string>& args);

// The version folders' names read as numbers (the application's format),
// from the second entry to the last but one; raises when one is not a
// number.
std::vector<std::string> VersoesDaListagem(const std::vector<TEntradaFTP>& entradas);

// What the worker tells the form; called on the worker's thread.
struct TEventosAtualizacao {
  std::function<void(const std::string& texto)> Status;
  std::function<void(const std::string& arquivo, int64_t total)> InicioTransferencia;
  std::function<void(int64_t feitos, int64_t total)> Progresso;
  std::function<void()> FimTransferencia;
};

// How a pass ended.
struct TResultadoAtualizacao {
  bool Sucesso = false;
  std::string Mensagem;  // the message for the operator
  std::string Titulo;
  bool PrecisaReiniciar = false;
};

class TThreadConnection {
public:
  TThreadConnection(TConfigFTP config, int versao, std::string down_versao, TEventosAtualizacao eventos);
  ~TThreadConnection();

  // The pass on a thread of its own at the lowest priority; `fim` gets its
  // result on that thread.
  void Start(std::function<void(const TResultadoAtualizacao&)> fim);
  // Asks the pass to stop (the transfer under way is abandoned) and waits.
  void Terminate();
  // One pass, on the calling thread.
  TResultadoAtualizacao Execute();

  bool ConectarAoServidorFTP(std::string& erro);
  void Getversoes();
  void GetRaiz();
  void GetFerramentas();
  void GetFileFTP(const std::string& remote, const std::string& local, bool raiz);

  // The running executable's name without extension, and its folder (the
  // till folder, ending with "/"): taken from the process, set by tests.
  std::string NomeExe;
  std::string Pasta;
  std::string down_versao;
  bool PrecisaReiniciar = false;

  static std::string ExtractName(const std::string& path);
  // "/SERVER/" for QuorManager, "/PDV/" for any other program.
  std::string Raiz() const;

private:
  void Log(const std::string& texto);
  void Status(const std::string& texto);
  // Downloads one file under a temporary name; the temporary file's path,
  // complete with the server's size.
  std::string BaixaTemporario(const std::string& remoto, const std::string& local, const TEntradaFTP& entrada);
  void InstalaZip(const std::string& temporario, const std::string& local, const std::string& nome, bool raiz);

  TClienteFTP FFtp;
  int FVersao;
  TEventosAtualizacao FEventos;
  std::atomic<bool> vKill{false};
  std::thread FThread;
};

class TFrmUpdater : public QDialog {
public:
  explicit TFrmUpdater(QWidget* parent = nullptr);
  ~TFrmUpdater() override;

  void FormShow();
  void rg_versaoClick();
  void btn_buscarClick();
  void rg_selectClick();
  void btnVerificaClick();
  void Image2Click();

  // The updater's settings; the executable's name and folder (tests).
  std::function<TConfigFTP()> Configuracao = ConfigFTPDoCaixa;
  std::string NomeExe;
  std::string Pasta;
  // Restarts the program; returns the cause when it could not (tests replace it).
  std::function<std::string(const std::string& programa)> Reiniciar;

  QGroupBox* rg_versao;
  QButtonGroup* rg_versaoBotoes;
  QGroupBox* rg_select;
  QButtonGroup* rg_selectBotoes;
  QPushButton* btn_buscar;
  QPushButton* btnVerifica;
  QPushButton* Image2;
  QLabel* lbKbTrans;
  QLabel* Label1;
  QLabel* MediaLabel;
  QProgressBar* ProgressBar1;
  QStatusBar* SB;

  int versao = 0;
  std::string down_versao;
  // The pass under way ends: the result is shown (on the interface thread).
  bool Atualizando() const { return FThread != nullptr; }

protected:
  void showEvent(QShowEvent* event) override;
  void reject() override;

private:
  void Fim(const TResultadoAtualizacao& resultado);
  void Progresso(int64_t feitos, int64_t total);

  QVBoxLayout* FLayoutVersoes;
  std::unique_ptr<TThreadConnection> FThread;
  std::string ArqAtualFTP;
  int64_t nTamanhoTotal = 0;
  double STime = 0;
};
