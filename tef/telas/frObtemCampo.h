// TFormObtemCampo: one value typed by the operator for a TEF library, with
// its length limits, a capture mask ("*" marks a position to type, other
// characters are literal), a kind (free text, digits, money, letters,
// letters and digits) and hidden typing. Closing with OK is refused while
// the answer is shorter than the minimum or longer than the maximum.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

enum TTipoCampo { tcoString, tcoNumeric, tcoCurrency, tcoAlfa, tcoAlfaNum };

class TFormObtemCampo : public QDialog {
public:
  explicit TFormObtemCampo(QWidget* AOwner = nullptr);

  std::string Titulo() const;
  // Each line break makes the screen one line taller.
  void SetTitulo(const std::string& AValue);
  // Money: "1234.56"; with a mask: the typed characters without its
  // literals; otherwise the text as typed.
  std::string Resposta() const;
  void SetResposta(const std::string& AValue);
  const std::string& Mascara() const { return FMascara; }
  // Stored with every "@" made "*".
  void SetMascara(const std::string& AValue);
  int TamanhoMinimo = 0;  // 0: no limit
  int TamanhoMaximo = 0;  // 0: no limit
  TTipoCampo TipoCampo = tcoString;
  bool Ocultar() const;
  void SetOcultar(bool AValue);

  // How a refusal to close is told: the program passes its own message
  // boxes, these screens knowing none; left empty, the field only keeps
  // the focus.
  std::function<void(const std::string&)> OnAviso;

  QLabel* lTitulo;
  QLineEdit* edtResposta;
  QPushButton* btOk;
  QPushButton* btCancel;
  QPushButton* btVoltar;

  void done(int r) override;

protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void edtRespostaChange();
  int TamanhoResposta() const;
  std::string FMascara;
  bool FAjustando = false;
};
