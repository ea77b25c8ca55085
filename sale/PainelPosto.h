// The fuel panel of the sale screen (PN_POSTO): the nozzles ("BOMBAS/BICOS")
// with their state, and the dispensings still pending ("ABASTECIMENTOS
// PENDENTES") that the cashier sells with Enter.
//
// The pumps' automation records every dispensing in the fuel database
// (f_auto, app/Posto.h): the panel reads its nozzles and pending dispensings
// from there, and keeps them fresh with the dispensings' poll. The link to
// the concentrator itself is polled as the automation leaves its state on
// the system clipboard ("2": the link failed); a command to the
// concentrator that gets no answer in time marks every nozzle "FALHA".
#pragma once

#include <QFrame>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
  double Unitario = 0;  // price per litre
  double Total = 0;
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
  std::string Situacao;  // the link's caption
  std::vector<TBicoPosto> Bicos;
  std::vector<TAbastecimentoPosto> Pendentes;

  // Reads the nozzles and the pending dispensings. A fuel database that
  // does not answer leaves the lists as they were, marks the link failed and
  // is logged once per outage; false then.
  bool Atualiza();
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
  // The link failed: every nozzle "FALHA".
  void Falha();
  // The dispensing sold: off the pending list.
  void Vendido(int64_t registro);
  const TAbastecimentoPosto* Pendente(int64_t registro) const;
  int iQtde_bico() const { return static_cast<int>(Bicos.size()); }
};

class TPainelPosto : public QFrame {
public:
  // `area`: where the link's state is read (the system clipboard when null).
  explicit TPainelPosto(QWidget* dono, std::unique_ptr<IAreaTransferencia> area = nullptr);

  TModeloPosto Modelo;

  // Start-up: the lists read and the link on, the polls started, the
  // pending grid focused. False when the fuel database did not answer.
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
  void EnviaComando(const std::string& comando, int timeout);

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
  std::unique_ptr<IAreaTransferencia> FArea;
};
