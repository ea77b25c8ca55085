// The fuel panel of the sale screen (PN_POSTO): the nozzles ("BOMBAS/BICOS")
// with their state, and the dispensings still pending ("ABASTECIMENTOS
// PENDENTES") that the cashier sells with Enter.
//
// The pumps' automation records every dispensing in the fuel database
// (f_auto, app/Posto.h): the panel reads its nozzles and pending dispensings
// from there, and keeps them fresh with the dispensings' poll; each nozzle's
// day-meter row it keeps in the till's own database. The link to
// the concentrator itself is polled as the automation leaves its state on
// the system clipboard ("2": the link failed); a command to the
// concentrator that gets no answer in time marks every nozzle "FALHA"; a
// till with no link to carry commands to the concentrator sends none and
// waits for no answer. The dispensings' poll reads the fuel database off the
// screen's thread: a slow or silent database never holds the cashier.
#pragma once

#include <QFrame>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/CaixaDaVenda.h"
#include "app/TrabalhoRemoto.h"
#include "platform/Currency.h"
#include "platform/DateUtils.h"

class QLabel;
class QPushButton;
class QTableWidget;
class QTimer;

// Where the automation leaves the state of its link: the system clipboard.
// Empty when it cannot be read.
class IAreaTransferencia {
public:
  virtual ~IAreaTransferencia() = default;
  virtual std::optional<std::string> Texto() = 0;
};
// The system clipboard (Qt's).
std::unique_ptr<IAreaTransferencia> AreaTransferenciaDoSistema();

struct TBicoPosto {
  std::string Bico;   // the nozzle's number
  std::string Canal;  // its channel in the automation
  std::string Combustivel;
  std::string Status;  // "PRONTA", "FALHA", ...
  // Its pump and tank, where the fuel database gives them (bicos.bomba,
  // bicos.tanque); empty otherwise.
  std::string Bomba, Tanque;
};

struct TAbastecimentoPosto {
  int64_t Registro = 0;
  std::string Data;  // "dd/mm/yyyy", where the fuel database gives it (abastecimentos.data)
  std::string Hora;  // "hh:mm:ss"
  std::string Bico, Canal, Combustivel;
  std::string Bomba, Tanque;  // its nozzle's
  double Qtde = 0;      // litres
  Currency Unitario;    // price per litre
  Currency Total;
  std::string EI, EF;  // the pump's meter before and after it
};

// The start meter of a dispensing: the meter the nozzle's previous
// dispensing left, when there is one that is not above this one's end meter
// (the readings compared as numbers); otherwise the end meter less the
// litres.
std::string EncerranteInicial(const std::optional<std::string>& anterior, const std::string& final, double litros);

// The status a concentrator's status answer gives a nozzle position
// ("(S" + one letter per position, from 1): empty when the answer has none.
std::string StatusDoBico(const std::string& resposta, int posicao);

// What the fuel database gives the panel: the nozzles (with no state yet)
// and the pending dispensings with their meters.
struct TLeituraPosto {
  std::vector<TBicoPosto> Bicos;
  std::vector<TAbastecimentoPosto> Pendentes;
};
TLeituraPosto LePosto(TConnection& posto);

// The nozzles' day-meter rows in the till's database (POSTO_BICO_MOVIMENTO,
// by the nozzle's number), written as the panel starts: a nozzle whose
// latest row is of an earlier day than `dia` gets one of `dia` that starts
// and ends at the meter that row ended on, with no volume; a nozzle with no
// row yet, one at 0. A nozzle with a row of `dia` gets none (the panel
// started again that day).
void AbreMovimentoDoDia(TConnection& local, const std::vector<TBicoPosto>& bicos, TDateTime dia);

// The panel's state, with no widgets: the link to the concentrator, the
// nozzles and the pending dispensings, as the fuel database last gave them.
class TModeloPosto {
public:
  enum TLigacao { lgDesligada, lgConectada, lgFalha };

  bool bPosto_ok = false;  // the link is in use: the timers poll it
  std::string sPosto_Comando, sPosto_Resposta;
  TLigacao Ligacao = lgDesligada;
  // The fuel database answered the last read.
  bool BaseRespondendo = true;
  // The concentrator failed (the automation said so, or a command went
  // unanswered): later answers do not undo it.
  bool ConcentradorFalhou = false;
  std::string Situacao;  // the link's caption
  std::vector<TBicoPosto> Bicos;
  std::vector<TAbastecimentoPosto> Pendentes;
  // Whether the sales opened from now on print the vehicle (plate, km, the
  // customer's seller) on the receipt: the till's plate setting once the
  // panel starts at a fuel station's till, and always once the cashier
  // shows the panel ("Abastecimento"). Each sale keeps its own
  // (TVendaAberta::CadastraPlaca).
  bool PlacaNasVendas = false;

  // Reads the nozzles and the pending dispensings (LePosto, then Aplica or
  // SemBase); false when the fuel database did not answer.
  bool Atualiza();
  // The lists the fuel database gave; a nozzle keeps the state the
  // concentrator last gave it.
  void Aplica(TLeituraPosto leitura);
  // The fuel database did not answer: the lists stay as they were, the link
  // is shown failed, and the outage is logged once.
  void SemBase(const std::string& causa);
  // The link is on (after Atualiza, at the start of the sale screen).
  void Liga();
  // The clipboard read by the nozzles' poll: the command to send, if any.
  std::optional<std::string> PollBicos(const std::optional<std::string>& area);
  // The same for the dispensings' poll.
  std::optional<std::string> PollAbastecimentos(const std::optional<std::string>& area);
  void EnviaComando(const std::string& comando);
  // The command got no answer in time.
  void SemResposta();
  // An answer of the concentrator to the last command.
  void Resposta(const std::string& texto);
  // The concentrator's link failed: every nozzle "FALHA".
  void Falha();
  // The dispensing sold: off the pending list.
  void Vendido(int64_t registro);
  const TAbastecimentoPosto* Pendente(int64_t registro) const;
  int iQtde_bico() const { return static_cast<int>(Bicos.size()); }

private:
  // The link's state and caption, from the database's and the
  // concentrator's; the nozzles "FALHA" while either failed.
  void MostraSituacao();
};

class TPainelPosto : public QFrame {
public:
  // `caixa`: the till whose day-meter rows it writes and whose fuel
  // database it reads; `area`: where the link's state is read (the system
  // clipboard when null).
  TPainelPosto(const TCaixaDaVenda& caixa, QWidget* dono, std::unique_ptr<IAreaTransferencia> area = nullptr);

  TModeloPosto Modelo;

  // Start-up: the lists read, the nozzles' day-meter rows written
  // (AbreMovimentoDoDia), the link on, the polls started, the pending grid
  // focused. False when the fuel database did not answer.
  bool Inicia();
  // The polls stopped (the sale screen closes).
  void Para();
  // The grids from the model.
  void Mostra();
  // The dispensing of the selected pending row (none: no row selected).
  std::optional<TAbastecimentoPosto> Selecionado() const;
  void Vendido(int64_t registro);
  void FocaPendentes();
  void DefineAreaTransferencia(std::unique_ptr<IAreaTransferencia> area) { FArea = std::move(area); }

  // Handlers.
  void timer_bicoTimer();
  void timer_abastecimentoTimer();
  void timer_respostaTimer();
  // Records the command and, when there is a link to the concentrator,
  // sends it and waits `timeout` ms for its answer.
  void EnviaComando(const std::string& comando, int timeout);
  // The concentrator answered the last command.
  void RespostaConcentrador(const std::string& texto);
  // The dispensings' read of the fuel database is under way.
  bool Lendo() const { return FLeitura.Ocupado(); }

  // Carries a command to the pumps' concentrator (its answer comes back
  // through RespostaConcentrador). None: this till has no link to it.
  std::function<void(const std::string& comando)> Concentrador;

  // Enter on the pending grid, and the "&Fechar" button; the sale screen's.
  std::function<void()> AoVender;
  std::function<void()> AoFechar;
  // The pending grid took the focus.
  std::function<void()> AoEntrar;

  QTableWidget* grid_bico;
  QTableWidget* grid_abastecimento;
  QFrame* sh_status_conexao;
  QLabel* lb_status_conexao;
  QPushButton* Button2;
  QTimer* timer_bico;
  QTimer* timer_abastecimento;
  QTimer* timer_resposta;

protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
  void MostraLigacao();
  // The poll's read of the fuel database, off the screen's thread.
  void LeBase();
  const TCaixaDaVenda FCaixa;
  std::unique_ptr<IAreaTransferencia> FArea;
  TTrabalhoRemoto FLeitura{this};
  // Dispensings sold so far: a read begun before a sale may still list its
  // dispensing, and is not shown.
  int FVendidos = 0;
};
