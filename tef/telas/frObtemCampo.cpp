/*
 * Takes one typed value and reshapes it on the way. eventFilter decides by kind and maximum
 * whether a printable key enters the field; each text change then runs edtRespostaChange, which
 * rewrites money or masked text in its display form, and Resposta turns that back into the plain
 * value. Lengths are measured on Resposta, not on the text shown, both while typing and in done,
 * which can refuse OK. The kind and the mask must be set before the form is shown, since showEvent
 * prepares the field from them.
 */
#include "tef/telas/frObtemCampo.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "fiscal/base/VexoUtil.h"
#include "fiscal/base/VexoValidador.h"
#include "tef/telas/frMenuTEF.h"

namespace {

// The digits of the text as a number of cents.
int64_t Centavos(const QString& Texto) {
  // "R$ 12,34" gives 1234, and a text without digits gives 0. Fifteen digits fit an int64_t and
  // are still exact as a double, which Resposta relies on.
  return StrToInt64Def(OnlyNumber(Texto.toStdString()).substr(0, 15), 0);
}

}  // namespace

TFormObtemCampo::TFormObtemCampo(QWidget* AOwner) : QDialog(AOwner) {
  setObjectName("FormObtemCampo");
  setWindowTitle("Entre com a Informação");
  resize(422, 170);
  setMinimumSize(420, 170);
  QFont fonte = font();
  fonte.setPixelSize(19);
  setFont(fonte);

  lTitulo = new QLabel(this);
  lTitulo->setObjectName("lTitulo");
  lTitulo->setAlignment(Qt::AlignCenter);
  lTitulo->setWordWrap(true);
  edtResposta = new QLineEdit(this);
  edtResposta->setObjectName("edtResposta");
  edtResposta->installEventFilter(this);
  connect(edtResposta, &QLineEdit::textChanged, this, [this] { edtRespostaChange(); });

  btOk = new QPushButton("&OK", this);
  btOk->setObjectName("btOk");
  btOk->setDefault(true);
  btCancel = new QPushButton("Cancelar", this);
  btCancel->setObjectName("btCancel");
  btVoltar = new QPushButton("Voltar", this);
  btVoltar->setObjectName("btVoltar");
  connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
  // The same result as the menu's button, so a caller can treat both screens alike.
  connect(btVoltar, &QPushButton::clicked, this, [this] { done(mrVoltarTEF); });

  auto* botoes = new QHBoxLayout;
  botoes->addWidget(btVoltar);
  botoes->addStretch();
  botoes->addWidget(btCancel);
  botoes->addWidget(btOk);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lTitulo, 1);
  layout->addWidget(edtResposta);
  layout->addLayout(botoes);
}

std::string TFormObtemCampo::Titulo() const { return lTitulo->text().toStdString(); }

void TFormObtemCampo::SetTitulo(const std::string& AValue) {
  QString texto = QString::fromStdString(AValue);
  const int quebras = static_cast<int>(texto.count('\r'));
  // The pair goes first, so that "\r\n" becomes one line break and not two.
  texto.replace("\r\n", "\n").replace('\r', '\n');
  lTitulo->setText(texto);
  resize(width(), height() + quebras * QFontMetrics(lTitulo->font()).boundingRect('H').height());
}

void TFormObtemCampo::SetMascara(const std::string& AValue) {
  std::string mascara = AValue;
  // Leaves one sign for a position to type, the one showEvent counts.
  std::replace(mascara.begin(), mascara.end(), '@', '*');
  FMascara = mascara;
}

// The echo mode is itself the state; no separate flag has to be kept in step.
bool TFormObtemCampo::Ocultar() const { return edtResposta->echoMode() == QLineEdit::Password; }

void TFormObtemCampo::SetOcultar(bool AValue) {
  edtResposta->setEchoMode(AValue ? QLineEdit::Password : QLineEdit::Normal);
}

std::string TFormObtemCampo::Resposta() const {
  const std::string texto = edtResposta->text().toStdString();
  // Money is tested first, so a mask has no effect on it. "R$ 12,34" is 1234 cents and comes out
  // as "12.34".
  if (TipoCampo == tcoCurrency) return FloatToString(static_cast<double>(Centavos(edtResposta->text())) / 100, '.', "0.00");
  if (!FMascara.empty()) return RemoverMascara(texto, FMascara);
  return texto;
}

void TFormObtemCampo::SetResposta(const std::string& AValue) { edtResposta->setText(QString::fromStdString(AValue)); }

// For money this is the length of a text such as "12.34", with the point counted.
int TFormObtemCampo::TamanhoResposta() const { return LengthNativeString(Resposta()); }

void TFormObtemCampo::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (TipoCampo == tcoCurrency) {
    // Money starts from zero at each showing, and the digits typed push in from the right.
    edtResposta->setText("R$ 0,00");
    edtResposta->deselect();
    edtResposta->setCursorPosition(static_cast<int>(edtResposta->text().size()));
  } else if (!FMascara.empty()) {
    const int posicoes = static_cast<int>(std::count(FMascara.begin(), FMascara.end(), '*'));
    if (TamanhoMaximo == 0) TamanhoMaximo = posicoes;
    if (TamanhoMinimo == 0) TamanhoMinimo = posicoes;
  }
  edtResposta->setFocus();
}

bool TFormObtemCampo::eventFilter(QObject* watched, QEvent* event) {
  if (watched != edtResposta || event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
  auto* tecla = static_cast<QKeyEvent*>(event);
  const int codigo = tecla->key();
  if (codigo == Qt::Key_Return || codigo == Qt::Key_Enter) {
    // Short of the minimum, Enter does nothing.
    return TamanhoMinimo > 0 && TamanhoResposta() < TamanhoMinimo;
  }
  // Let through before the printable test, so that correcting and cancelling work for every kind
  // of field.
  if (codigo == Qt::Key_Backspace || codigo == Qt::Key_Escape) return false;
  const QString texto = tecla->text();
  if (texto.size() != 1 || !texto[0].isPrint()) return false;  // movement and editing keys
  QChar c = texto[0];
  const bool digito = c >= '0' && c <= '9';
  const bool letra = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  bool aceita = true;
  switch (TipoCampo) {
    case tcoNumeric:
    case tcoCurrency: aceita = digito; break;
    case tcoAlfa: aceita = letra; break;
    case tcoAlfaNum: aceita = digito || letra; break;
    case tcoString: break;
  }
  // Only the two letter kinds are put in capitals; free text keeps its case.
  if (aceita && (TipoCampo == tcoAlfa || TipoCampo == tcoAlfaNum)) c = c.toUpper();
  if (aceita && TamanhoMaximo > 0 && TamanhoResposta() >= TamanhoMaximo) aceita = false;
  // Inserted by hand because the character may have been changed. The key is then consumed whether
  // accepted or not; letting it go on would type it a second time.
  if (aceita) edtResposta->insert(QString(c));
  return true;
}

void TFormObtemCampo::edtRespostaChange() {
  // The setText calls below emit textChanged again; without this guard the method would call
  // itself.
  if (FAjustando) return;
  FAjustando = true;
  if (TipoCampo == tcoCurrency) {
    // Typing 3 after "R$ 0,12" gives "R$ 0,123", whose digits make 123 cents, shown as "R$ 1,23".
    edtResposta->setText(
        QString::fromStdString("R$ " + FormatFloatBr(static_cast<long double>(Centavos(edtResposta->text())) / 100)));
    edtResposta->setCursorPosition(static_cast<int>(edtResposta->text().size()));
  } else if (!FMascara.empty()) {
    // The literals are taken out before the mask is applied again, so those already shown are not
    // taken for typed characters.
    const std::string digitado = RemoverMascara(edtResposta->text().toStdString(), FMascara);
    edtResposta->setText(QString::fromStdString(FormatarMascaraDinamica(digitado, FMascara)));
    edtResposta->setCursorPosition(static_cast<int>(edtResposta->text().size()));
  }
  FAjustando = false;
}

// OK, Cancel and Voltar all end here, but only Accepted is checked, so the operator can always
// leave an incomplete field by the other two. With a minimum of 4, the answer "123" is refused.
void TFormObtemCampo::done(int r) {
  if (r == QDialog::Accepted) {
    std::string aviso;
    if (TamanhoMinimo > 0 && TamanhoResposta() < TamanhoMinimo)
      aviso = "O Tamanho Mínimo para este campo e: " + std::to_string(TamanhoMinimo);
    else if (TamanhoMaximo > 0 && TamanhoResposta() > TamanhoMaximo)
      aviso = "O Tamanho Maximo para este campo e: " + std::to_string(TamanhoMaximo);
    if (!aviso.empty()) {
      edtResposta->setFocus();
      if (OnAviso) OnAviso(aviso);
      // Leaving without QDialog::done keeps the form open with the typed text.
      return;
    }
  }
  QDialog::done(r);
}
