// The self-updater: TFrmUpdater, opened from the main window after the
// supervisor's password, brings the till's files up to date from the
// maker's FTP server ([Atualizacao] of cfg/cfg.ini, ClienteFTP.h) on the
// worker TThreadConnection: the stable release (the highest version folder
// of "/release/Estavel"), the beta ("/release/Beta") or a chosen version,
// then the support tools ("/release/Ferramentas" into "Ferramentas/").
//
// A pass replaces every file it brings, or none. A file is downloaded when
// the server's copy is newer, into a staging folder, and kept only complete
// with the size the server gave and with the checksum the server publishes
// for it: "<file>.sha256" beside it, or its line in the folder's
// "SHA256SUMS"; a file with neither fails the pass. Zip archives are
// unpacked there too, and the program's archive must hold the program. Only when every file of the pass is
// staged are they all moved into place (TInstalacao); any failure leaves
// the old files and says so. The program's archive keeps the running
// executable as "<name>_Backup" and restarts into the new one; when the new
// one cannot be started the backup is put back.
#pragma once

#include <QDialog>

#include <atomic>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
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

// Files replaced together. Each new file is written into the staging folder
// first (Temporario) and given its place (Adiciona); Conclui moves them all
// into place, keeping every file it replaces until the last one is in.
// When one cannot be moved, the ones already moved are taken out and the
// old files put back, so a failure leaves the old set. The staging folder
// goes at the end either way.
class TInstalacao {
public:
  explicit TInstalacao(std::string preparo);
  ~TInstalacao();
  TInstalacao(const TInstalacao&) = delete;
  TInstalacao& operator=(const TInstalacao&) = delete;

  // A new file's path in the staging folder.
  std::string Temporario();
  // The staged file `novo` will replace (or create) `destino`; a later file
  // for the same place takes the earlier one's.
  void Adiciona(const std::string& novo, const std::string& destino);
  // The file that `destino` replaces is kept as `copia` (an older copia
  // goes) instead of being deleted.
  void GuardaAnterior(const std::string& destino, const std::string& copia);
  // Everything into place, in the order added; raises with the cause after
  // putting the old files back.
  void Conclui();
  // No file of the folder changed: before Conclui, or after a failure whose
  // old files all went back.
  bool Intacta() const { return FIntacta; }

private:
  struct TArquivo {
    std::string Novo, Destino;
  };
  std::string FPreparo;
  std::vector<TArquivo> FArquivos;
  std::vector<std::pair<std::string, std::string>> FCopias;
  int FSequencia = 0;
  bool FIntacta = true;
};

// Unpacks every file of the archive into the staging folder, each to take
// its place under `pasta`; returns each one's path inside the archive and
// its staged file. Nothing is added unless all of it unpacked; entries that
// would land outside the folder make the archive bad. Raises with the cause.
struct TArquivoZip {
  std::string Nome, Arquivo;
};
std::vector<TArquivoZip> DescompactaZip(const std::string& zip, const std::string& pasta, TInstalacao& instalacao);

// A plain file name: not empty, not "." or "..", without a folder separator
// or a control character. Names a server lists must be plain to be written.
bool NomeDeArquivoSimples(const std::string& nome);

// Replaces this process with the program (execv), with these arguments
// and SIGINT and SIGTERM no longer blocked (platform/Sinais.h); returns
// only when it could not be started, with the cause, the mask as it was.
std::string ReiniciaPrograma(const std::string& programa, const std::vector<std::string>& args);

// The version folders' names read as numbers (the application's format),
// from the second entry to the last but one; raises when one is not a
// number.
std::vector<std::string> VersoesDaListagem(const std::vector<TEntradaFTP>& entradas);

// A file's SHA-256 as the server publishes it (hexadecimal), and the file
// of the server that publishes it.
struct TSomaPublicada {
  std::string Valor, Origem;
};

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
  // Stages the files of the server's folder that are newer than those of
  // `local`; each one that fails is logged and counted as a failure of the
  // pass.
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
  // The checksum the server publishes for the file `nome` of the folder:
  // its own "<nome>.sha256" (one of `somas`) and its lines in the folder's
  // list "SHA256SUMS" (when `temLista`; read once into `lista`); none when
  // neither has it. Raises when they do not all give the same checksum.
  std::optional<TSomaPublicada> SomaPublicada(const std::string& pastaRemota, const std::string& nome,
                                              const std::vector<std::string>& somas,
                                              std::optional<std::multimap<std::string, std::string>>& lista,
                                              bool temLista);
  std::string LeArquivoRemoto(const std::string& remoto);
  // Downloads one file into the staging folder: its path there, complete
  // with the server's size and the checksum published for it.
  std::string BaixaTemporario(const std::string& remoto, const TEntradaFTP& entrada, const TSomaPublicada& soma);
  void InstalaZip(const std::string& temporario, const std::string& local, const std::string& nome, bool raiz);
  void Falha(const std::string& nome, const std::string& causa);

  TClienteFTP FFtp;
  TInstalacao* FInstalacao = nullptr;  // the pass's staged files
  std::vector<std::string> FFalhas;    // the files of the pass that failed, with the cause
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
