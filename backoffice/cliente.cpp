/*
 * Registers a new customer in the local CLIENTE table from a modal form. The CAMPOS list drives
 * the edits, the insert statement and its parameters, while the Campos map ties each column to its
 * edit. F2 and the save button both reach bt_gravarClick, which closes the form once the row is
 * stored.
 */
#include "backoffice/cliente.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Aplicacao.h"
#include "app/Dialogos.h"
#include "app/Entities.h"
#include "app/modulo.h"
#include "backoffice/UCaixa.h"

namespace {

// The first text of each pair goes straight into the SQL, so it must be a real column of CLIENTE.
// CIDADE and UF have to stay, because the constructor fetches their edits by name. The order here
// is also the order of the rows on the form.
const std::pair<const char*, const char*> CAMPOS[] = {
    {"NOME", "Nome:"},         {"CPF", "CPF/CNPJ:"},       {"CEP", "CEP:"},       {"ENDERECO", "Endereço:"},
    {"END_NUM", "Número:"},    {"COMPLEMENTO", "Complemento:"}, {"BAIRRO", "Bairro:"}, {"CIDADE", "Cidade:"},
    {"UF", "UF:"},             {"TELEFONE1", "Telefone 1:"}, {"TELEFONE2", "Telefone 2:"}, {"EMAIL", "E-mail:"}};

}  // namespace

Tfrm_cliente::Tfrm_cliente(QWidget* dono) : QDialog(dono) {
  setObjectName("frm_cliente");
  setWindowTitle("Cadastro de Clientes");
  auto* titulo = new QLabel("Cadastro de Clientes", this);
  titulo->setStyleSheet("background: #1f3b5a; color: white; font-size: 16pt; font-weight: bold; padding: 8px;");
  auto* campos = new QFormLayout;
  for (const auto& [coluna, rotulo] : CAMPOS) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString("ed_") + QString(coluna).toLower());
    const TColunaEntidade* c = Entidade("CLIENTE").Coluna(coluna);
    // A column without an entity entry or with size 0 keeps QLineEdit's default limit.
    if (c && c->Tamanho > 0) e->setMaxLength(c->Tamanho);
    // Typed in capitals.
    connect(e, &QLineEdit::textEdited, e, [e](const QString& texto) {
      // textEdited fires for the user's edits only, so the setText below does not call this again.
      // setText moves the cursor to the end; putting it back lets someone correct the middle of a
      // word.
      if (texto != texto.toUpper()) {
        const int cursor = e->cursorPosition();
        e->setText(texto.toUpper());
        e->setCursorPosition(cursor);
      }
    });
    campos->addRow(rotulo, e);
    Campos[coluna] = e;
  }
  // A new customer is most likely from the shop's own city.
  Campos["CIDADE"]->setText(QString::fromStdString(frmmodulo->RetornaStringTabela("CIDADE", "EMITENTE", 1, "COD_EMP")));
  Campos["UF"]->setText(QString::fromStdString(frmmodulo->RetornaStringTabela("UF", "EMITENTE", 1, "COD_EMP")));
  bt_gravar = new QPushButton("F2 | Gravar", this);
  bt_gravar->setObjectName("bt_gravar");
  bt_cancelar = new QPushButton("ESC | Cancelar", this);
  bt_cancelar->setObjectName("bt_cancelar");
  for (QPushButton* b : {bt_gravar, bt_cancelar}) {
    b->setMinimumHeight(40);
    b->setAutoDefault(false);
  }
  connect(bt_gravar, &QPushButton::clicked, this, [this] { Application::Protect([this] { bt_gravarClick(); }); });
  connect(bt_cancelar, &QPushButton::clicked, this, &QDialog::reject);
  auto* botoes = new QHBoxLayout;
  botoes->addStretch();
  botoes->addWidget(bt_gravar);
  botoes->addWidget(bt_cancelar);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(titulo);
  layout->addLayout(campos);
  layout->addLayout(botoes);
  setMinimumWidth(560);
}

void Tfrm_cliente::Executar(QWidget* dono) {
  Tfrm_cliente form(dono);
  ShowModal(form);
}

void Tfrm_cliente::keyPressEvent(QKeyEvent* evento) {
  if (evento->key() == Qt::Key_F2) {
    Application::Protect([this] { bt_gravarClick(); });
    return;
  }
  QDialog::keyPressEvent(evento);
}

int Tfrm_cliente::bt_gravarClick() {
  TQuery q(&frmmodulo->Conexao_pdv, "select max(CODIGO) as codigo from cliente");
  q.Open();
  // The new code follows the highest one: 41 gives 42.
  const int codigo = static_cast<int>(q.FieldByName("codigo").AsInteger()) + 1;
  std::string colunas = "CODIGO, SITUACAO, EX", valores = ":CODIGO, 1, 0";
  // Both lists grow in step: after NOME they read CODIGO, SITUACAO, EX, NOME and :CODIGO, 1, 0,
  // :NOME. The typed text is bound as parameters and does not become part of the statement.
  for (const auto& [coluna, rotulo] : CAMPOS) {
    colunas += std::string(", ") + coluna;
    valores += std::string(", :") + coluna;
  }
  q.SetSQL("insert into CLIENTE (" + colunas + ") values (" + valores + ")");
  q.ParamByName("CODIGO").SetInteger(codigo);
  for (const auto& [coluna, rotulo] : CAMPOS)
    q.ParamByName(coluna).SetString(CabeNaColuna("CLIENTE", coluna, Campos[coluna]->text().toStdString()));
  q.ExecSQL();
  // Reached only when the insert did not throw; otherwise the form stays open with what was typed.
  accept();
  return codigo;
}
