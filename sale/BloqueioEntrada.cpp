#include "sale/BloqueioEntrada.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPointer>
#include <QShortcutEvent>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "app/ArquivoLog.h"
#include "app/Dialogos.h"

namespace {

struct TTeclaRetida {
  QPointer<QWidget> Janela;
  std::unique_ptr<QKeyEvent> Tecla;
  uint64_t Digitacao;  // the typing it belongs to (0: none)
};

// What becomes of the keys held once the till is free.
enum class TDestino { SegueFoco, Campo, Descarta };

bool Modificador(int tecla) {
  return tecla == Qt::Key_Shift || tecla == Qt::Key_Control || tecla == Qt::Key_Alt || tecla == Qt::Key_Meta ||
         tecla == Qt::Key_AltGr;
}

// A key that types a character into a field (not Enter, nor a space).
bool Digita(const QKeyEvent& tecla) {
  const int k = tecla.key();
  const QString digitado = tecla.text();
  return k != Qt::Key_Return && k != Qt::Key_Enter && !digitado.isEmpty() && digitado[0].isPrint() &&
         !digitado[0].isSpace();
}

// The key as the cashier reads it back: what it typed, or its name.
void AcrescentaTecla(QString& texto, const QKeyEvent& tecla) {
  const int k = tecla.key();
  if (Modificador(k)) return;
  if (Digita(tecla)) {
    texto += tecla.text();
    return;
  }
  const QString nome = k == Qt::Key_Return || k == Qt::Key_Enter
                           ? QStringLiteral("ENTER")
                           : QKeySequence(tecla.keyCombination()).toString(QKeySequence::PortableText).toUpper();
  if (!texto.isEmpty() && !texto.endsWith(' ')) texto += ' ';
  texto += '[' + nome + "] ";
}

// Holds back the keyboard and the mouse from the windows that were open
// when the block began; a window opened since (a question, a message) takes
// them, so that nobody waits on a message nobody can answer. The keys held
// wait in a queue for the till to be free, and go where the work's end
// sends them.
class TEntradaRetida : public QObject {
public:
  explicit TEntradaRetida(QObject* dono) : QObject(dono) {
    // The rest of a cut typing can no longer come: what was dropped is told.
    FFimDoCorte.setSingleShot(true);
    FFimDoCorte.setInterval(static_cast<int>(kDigitacaoContinua));
    connect(&FFimDoCorte, &QTimer::timeout, this, [this] {
      if (Livre()) Avisa();
    });
  }

  bool Bloqueada = false;
  int Trabalhos = 0;
  QPointer<QWidget> JanelaLivre;
  std::vector<int> TeclasLivres;

  void Bloqueia(bool bloquear) {
    if (bloquear && !Bloqueada) {
      FJanelas.clear();
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) FJanelas.emplace_back(w);
      if (!FOcupada) FJanelasDoInicio = FJanelas;
      FOcupada = true;
    }
    Bloqueada = bloquear;
    if (Livre()) Liberta();
  }

  void Descarta() {
    FDestino = TDestino::Descarta;
    FCampo = nullptr;
    DescartaSemEfeito();
    DescartaFila();
    // The typing under way was aimed at what is now refused or asked.
    Corta();
    if (Livre()) Liberta();
  }

  // A window about to show over the held ones would have the keys already
  // typed for them thrown away unseen: they are taken in first, and
  // dropped with the rest. The drop is decided before they come in: where
  // the work lets input in, they would reach whatever has the focus now
  // (the placeholder CONFIRMAR leaves it on, which takes them with no
  // effect), ahead of the keys held before them.
  void DescartaAntesDeMostrar() {
    if (Ocupada()) {
      FDestino = TDestino::Descarta;
      QCoreApplication::processEvents();
    }
    Descarta();
  }

  void Aponta(QWidget* campo) {
    FDestino = TDestino::Campo;
    FCampo = campo;
    if (Livre()) Liberta();
  }

  bool RecusaEntregue() {
    if (!FEntregando) return false;
    // Told as typed, whether its press or its release acts: after what a
    // button took of its typing before it.
    DescartaSemEfeito();
    AcrescentaTecla(FDescartadas, *FEntregando);
    Anota(*FEntregando);
    Descarta();
    return true;
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::ShortcutOverride:
      case QEvent::KeyPress:
      case QEvent::KeyRelease: {
        auto* tecla = static_cast<QKeyEvent*>(event);
        NotaVerificacao(tecla);
        if (RestoDoCorte(tecla) || Retem(watched, tecla)) return true;
        NotaInicio(watched, *tecla);
        return false;
      }
      case QEvent::Shortcut: {
        QWidget* janela = JanelaDe(watched);
        const QKeySequence atalho = static_cast<QShortcutEvent*>(event)->key();
        if (!atalho.isEmpty() && TeclaLivre(janela, atalho[0].key())) return false;
        return Bloqueada && Retida(janela);
      }
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel: return Bloqueada && Retida(JanelaDe(watched));
      case QEvent::WindowActivate:
        // Back from a question shown over it: its keys go on.
        if (Aguardando(qobject_cast<QWidget*>(watched))) ReproduzDepois();
        return false;
      default: return false;
    }
  }

private:
  bool Ocupada() const { return Bloqueada || Trabalhos > 0; }
  bool Livre() const { return !Ocupada(); }

  // Events of no window (the application, a shortcut map) follow the
  // window in front.
  static QWidget* JanelaDe(QObject* watched) {
    auto* widget = qobject_cast<QWidget*>(watched);
    return widget ? widget->window() : QApplication::activeWindow();
  }

  static bool Entre(const std::vector<QPointer<QWidget>>& janelas, const QWidget* janela) {
    return janela && std::any_of(janelas.begin(), janelas.end(), [&](const QPointer<QWidget>& w) { return w == janela; });
  }
  bool Retida(const QWidget* janela) const { return Entre(FJanelas, janela); }

  bool Aguardando(const QWidget* janela) const {
    return janela && std::any_of(FTeclas.begin(), FTeclas.end(), [&](const TTeclaRetida& t) { return t.Janela == janela; });
  }

  // A key the work takes at once in that window.
  bool TeclaLivre(const QWidget* janela, int tecla) const {
    return Ocupada() && janela && janela == JanelaLivre &&
           std::find(TeclasLivres.begin(), TeclasLivres.end(), tecla) != TeclasLivres.end();
  }

  // A key for a held window waits while the input is blocked; one for a
  // window the work began over waits also while the work lets input in,
  // once the work has aimed or dropped its keys (a form the work opened
  // meanwhile goes on taking its own). A window that takes only some keys
  // holds the others whatever the work lets in.
  bool Segura(const QWidget* janela, int tecla) const {
    if (!Ocupada()) return false;
    if (janela && janela == JanelaLivre) return !TeclaLivre(janela, tecla);
    if (Bloqueada) return Retida(janela);
    return FDestino != TDestino::SegueFoco && Entre(FJanelasDoInicio, janela);
  }

  // A key of a held window waits; so does one typed for a window whose
  // earlier keys still wait, behind them. Keys reach the window's widgets
  // (the window itself hands them on), where the focus is known.
  bool Retem(QObject* watched, QKeyEvent* tecla) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || DaTeclaEntregue(*tecla)) return false;
    QWidget* janela = widget->window();
    const bool retem = Segura(janela, tecla->key()) || (Trabalhos == 0 && Aguardando(janela));
    if (!retem) return false;
    if (tecla->type() == QEvent::ShortcutOverride) {
      // Claimed, so that no command runs now: the key itself follows and
      // waits, and its command runs when the key is acted on.
      tecla->accept();
      return true;
    }
    auto copia = std::make_unique<QKeyEvent>(tecla->type(), tecla->key(), tecla->modifiers(), tecla->nativeScanCode(),
                                             tecla->nativeVirtualKey(), tecla->nativeModifiers(), tecla->text(),
                                             tecla->isAutoRepeat(), tecla->count());
    copia->setTimestamp(tecla->timestamp());
    FTeclas.push_back({janela, std::move(copia), tecla->type() == QEvent::KeyRelease ? 0 : Digitacao(*tecla)});
    // Dropped from the start when the work already ended otherwise.
    if (FDestino == TDestino::Descarta) DescartaFila();
    return true;
  }

  // The till is free: the keys held go where the work's end sends them.
  void Liberta() {
    if (FDestino == TDestino::Descarta) {
      DescartaFila();
    } else if (FDestino == TDestino::Campo && FCampo && Aguardando(FCampo->window()) && FCampo->isVisible() &&
               FCampo->isEnabled()) {
      FCampo->setFocus();
    }
    FDestino = TDestino::SegueFoco;
    FCampo = nullptr;
    FOcupada = false;
    ReproduzDepois();
    AvisaNoFimDoCorte();
  }

  // ---- the typings

  // The typing a key belongs to: the one under way when it comes within
  // kDigitacaoContinua of the last key, else a new one (a press and the
  // check for a command before it share their time). None for a key with no
  // time of its own.
  uint64_t Digitacao(const QKeyEvent& tecla) {
    const unsigned long instante = tecla.timestamp();
    if (instante == 0) return FDigitacao = 0;
    // The window system's clock is 32 bits of milliseconds: it wraps.
    const auto intervalo = static_cast<uint32_t>(instante - FUltimoInstante);
    if (FDigitacao == 0 || intervalo >= kDigitacaoContinua) {
      FDigitacao = ++FDigitacoes;
      // A new typing: the cut one has ended.
      if (FFimDoCorte.isActive()) {
        FFimDoCorte.stop();
        if (Livre()) Avisa();
      }
    }
    FUltimoInstante = instante;
    return FDigitacao;
  }

  // A drop cuts the typing under way: the rest of it goes too.
  void Corta() {
    if (FDigitacao != 0) FCortada = FDigitacao;
  }

  // The check for a command that comes first with the key acted on (it
  // goes from the focus up to the window) is that key's: it carries the
  // key's time, earlier than the keys typed since.
  void NotaVerificacao(QKeyEvent* tecla) {
    if (!FSobreposicao || tecla->type() != QEvent::ShortcutOverride) return;
    FSobreposicao = false;
    FVerificacao = tecla;
  }
  bool DaTeclaEntregue(const QKeyEvent& tecla) const { return &tecla == FEntregando || &tecla == FVerificacao; }

  // A key of a cut typing that comes after the drop is dropped, whatever
  // window it reaches, and so is the release of every key so dropped.
  bool RestoDoCorte(QKeyEvent* tecla) {
    if (DaTeclaEntregue(*tecla)) return false;
    if (tecla->type() == QEvent::KeyRelease) {
      const auto solta = std::find(FSoltas.begin(), FSoltas.end(), tecla->key());
      if (solta == FSoltas.end()) return false;
      FSoltas.erase(solta);
      return true;
    }
    const uint64_t digitacao = Digitacao(*tecla);
    if (digitacao == 0 || digitacao != FCortada) return false;
    if (tecla->type() == QEvent::ShortcutOverride) {
      // Claimed, so that no command runs: the key itself follows.
      tecla->accept();
      return true;
    }
    DescartaInicio(digitacao);
    Anota(*tecla);
    FSoltas.push_back(tecla->key());
    AvisaNoFimDoCorte();
    return true;
  }

  // What the typing under way put into a field: the characters a field
  // took of it since its last other key. A modifier changes nothing, and
  // only a widget counts (a key reaches its window first).
  void NotaInicio(QObject* watched, const QKeyEvent& tecla) {
    if (tecla.type() == QEvent::KeyRelease || Modificador(tecla.key()) || !watched->isWidgetType()) return;
    const uint64_t digitacao = DaTeclaEntregue(tecla) ? FDigitacaoEntregando : Digitacao(tecla);
    auto* campo = qobject_cast<QLineEdit*>(watched);
    NotaSemEfeito(watched, tecla, digitacao);
    if (digitacao != 0 && campo && Digita(tecla)) {
      // The check for a command comes first: the key itself follows.
      if (tecla.type() == QEvent::ShortcutOverride) return;
      if (FInicio.Campo == campo && FInicio.Digitacao == digitacao)
        FInicio.Texto += tecla.text();
      else
        FInicio = {campo, tecla.text(), digitacao};
      return;
    }
    FInicio = {};
  }

  // A character of the typing under way typed on a button with the focus,
  // which takes it with no effect: noted, so that a drop of the typing
  // lists it with the rest.
  void NotaSemEfeito(QObject* watched, const QKeyEvent& tecla, uint64_t digitacao) {
    if (digitacao == 0 || tecla.type() != QEvent::KeyPress || !Digita(tecla)) return;
    if (!qobject_cast<QAbstractButton*>(watched) || watched != QApplication::focusWidget()) return;
    if (FSemEfeito.Digitacao != digitacao) FSemEfeito = {QString(), digitacao};
    FSemEfeito.Texto += tecla.text();
  }

  // The typing under way is dropped: what of it a button took is told.
  void DescartaSemEfeito() {
    const TSemEfeito semEfeito = FSemEfeito;
    FSemEfeito = {};
    if (semEfeito.Digitacao == 0 || semEfeito.Digitacao != FDigitacao || semEfeito.Texto.isEmpty()) return;
    FDescartadas += semEfeito.Texto;
    if (!FBipou) QApplication::beep();
    FBipou = true;
  }

  // A key of the typing whose start a field took is dropped: that start is
  // taken out of the field, and told first.
  void DescartaInicio(uint64_t digitacao) {
    if (digitacao == 0 || FInicio.Digitacao != digitacao) return;
    const QPointer<QLineEdit> campo = FInicio.Campo;
    const QString texto = FInicio.Texto;
    FInicio = {};
    if (!campo || !campo->text().endsWith(texto)) return;
    campo->setText(campo->text().chopped(static_cast<int>(texto.size())));
    FDescartadas += texto;
    if (!FBipou) QApplication::beep();
    FBipou = true;
  }

  // What was dropped is told once the till is free and the typing a drop
  // cut can no longer go on.
  void AvisaNoFimDoCorte() {
    if (!FBipou) return;
    if (FCortada != 0 && FCortada == FDigitacao)
      FFimDoCorte.start();
    else
      Avisa();
  }

  // Outside the event being handled now: the keys come after it, as they
  // came after it when typed.
  void ReproduzDepois() {
    if (!FTeclas.empty()) QMetaObject::invokeMethod(this, [this] { Reproduz(); }, Qt::QueuedConnection);
  }

  // A key dropped, noted for the cashier (a press: its release follows it);
  // the first of a run is heard at once.
  void Anota(const QKeyEvent& tecla) {
    if (tecla.type() == QEvent::KeyPress && &tecla != FEntregando) AcrescentaTecla(FDescartadas, tecla);
    if (!FBipou) QApplication::beep();
    FBipou = true;
  }

  void DescartaFila() {
    if (FTeclas.empty()) return;
    for (const TTeclaRetida& t : FTeclas) {
      DescartaInicio(t.Digitacao);
      Anota(*t.Tecla);
    }
    FTeclas.clear();
    Corta();
  }

  // What was dropped, told once the till is free.
  void Avisa() {
    FFimDoCorte.stop();
    if (!FBipou) return;
    const QString teclas = FDescartadas.trimmed();
    FDescartadas.clear();
    FBipou = false;
    if (teclas.isEmpty()) return;
    const std::string texto =
        "As teclas digitadas enquanto o caixa trabalhava foram descartadas: " + teclas.toStdString();
    RegistraNoLog(texto);
    try {
      Notifica(texto, "Teclas descartadas");
    } catch (const std::exception& e) {
      RegistraNoLog("Aviso de teclas descartadas: " + std::string(e.what()));
    }
  }

  // The keys held, in order, each to what has the focus when its turn
  // comes; a key that sets the till working leaves the next ones for the
  // end of that work. A window under a question waits for it to close; a
  // window closed takes its keys with it.
  void Reproduz() {
    if (FReproduzindo) return;
    FReproduzindo = true;
    while (Livre() && !FTeclas.empty()) {
      QPointer<QWidget> janela = FTeclas.front().Janela;
      if (!janela) {
        FTeclas.pop_front();
        continue;
      }
      QWidget* modal = QApplication::activeModalWidget();
      if (modal && modal != janela) break;
      const std::unique_ptr<QKeyEvent> tecla = std::move(FTeclas.front().Tecla);
      FDigitacaoEntregando = FTeclas.front().Digitacao;
      FTeclas.pop_front();
      QWidget* foco = QApplication::focusWidget();
      if (!foco || foco->window() != janela) foco = janela->focusWidget() ? janela->focusWidget() : janela.data();
      FEntregando = tecla.get();
      FSobreposicao = tecla->type() == QEvent::KeyPress;
      QCoreApplication::sendEvent(foco, tecla.get());
      FEntregando = FVerificacao = nullptr;
      FSobreposicao = false;
      // What the key set going (a field selecting its text as it takes the
      // focus) comes before the next key, as it would between two typed.
      QCoreApplication::sendPostedEvents();
    }
    FReproduzindo = false;
  }

  std::vector<QPointer<QWidget>> FJanelas;
  // The windows held when the till began to work, and whether it has.
  std::vector<QPointer<QWidget>> FJanelasDoInicio;
  bool FOcupada = false;
  std::deque<TTeclaRetida> FTeclas;
  TDestino FDestino = TDestino::SegueFoco;
  QPointer<QWidget> FCampo;
  // The keys dropped since the till was last free, as typed.
  QString FDescartadas;
  bool FBipou = false;
  // The key being acted on passes, and so does the check for a command
  // that Qt makes before it; keys typed meanwhile do not.
  const QKeyEvent* FEntregando = nullptr;
  bool FSobreposicao = false;
  const QKeyEvent* FVerificacao = nullptr;
  uint64_t FDigitacaoEntregando = 0;
  bool FReproduzindo = false;
  // The typings: the last key's, and when it came (the window system's
  // clock); the one a drop cut; the keys whose press was dropped as the
  // rest of it; what a field took of the typing under way.
  uint64_t FDigitacao = 0, FDigitacoes = 0, FCortada = 0;
  unsigned long FUltimoInstante = 0;
  std::vector<int> FSoltas;
  struct TInicio {
    QPointer<QLineEdit> Campo;
    QString Texto;
    uint64_t Digitacao = 0;
  } FInicio;
  struct TSemEfeito {
    QString Texto;
    uint64_t Digitacao = 0;
  } FSemEfeito;
  QTimer FFimDoCorte;
};

QPointer<TEntradaRetida> entrada;

TEntradaRetida* Entrada() {
  if (!entrada && qApp) {
    entrada = new TEntradaRetida(qApp);
    qApp->installEventFilter(entrada);
  }
  return entrada;
}

}  // namespace

void AcompanhaTeclas() { Entrada(); }

bool BlockInput(bool bloquear) {
  if (TEntradaRetida* e = Entrada()) e->Bloqueia(bloquear);
  return true;
}

bool EntradaBloqueada() { return entrada && entrada->Bloqueada; }

TTrabalhoCaixa::TTrabalhoCaixa() : FBloqueadaAntes(EntradaBloqueada()) {
  if (TEntradaRetida* e = Entrada()) {
    ++e->Trabalhos;
    e->Bloqueia(true);
  }
}

TTrabalhoCaixa::~TTrabalhoCaixa() {
  if (!entrada) return;
  --entrada->Trabalhos;
  entrada->Bloqueia(FBloqueadaAntes);
}

void DescartaTeclasRetidas() {
  if (entrada) entrada->Descarta();
}

void DescartaAntesDeMostrar() {
  if (entrada) entrada->DescartaAntesDeMostrar();
}

void ApontaTeclasRetidas(QWidget* campo) {
  if (TEntradaRetida* e = Entrada()) e->Aponta(campo);
}

bool RecusaTeclaRetida() { return entrada && entrada->RecusaEntregue(); }

TTeclasLivres::TTeclasLivres(QWidget* janela, std::initializer_list<int> teclas) {
  if (TEntradaRetida* e = Entrada()) {
    e->JanelaLivre = janela ? janela->window() : nullptr;
    e->TeclasLivres.assign(teclas);
  }
}

TTeclasLivres::~TTeclasLivres() {
  if (!entrada) return;
  entrada->JanelaLivre = nullptr;
  entrada->TeclasLivres.clear();
}
