/*
 * Records cash put into the drawer. The constructor gives the shared cash-movement form its texts,
 * its receipt layout and a default reason. Each entry point builds a form for one movement:
 * Executar shows it to the cashier, ComandoModulo feeds it a command text and returns whether it
 * was recorded. GravaDocumento then writes two rows under one code, the non-fiscal document and
 * its payment line.
 */
#include "backoffice/suprimento.h"

#include <QLineEdit>

#include "app/Dialogos.h"
#include "app/Entities.h"
#include "app/Estado.h"
#include "app/modulo.h"
#include "backoffice/UCaixa.h"
#include "devices/unECF.h"
#include "platform/db/Database.h"

TfrmSuprimento::TfrmSuprimento(QWidget* dono)
    : TfrmMovimentoCaixa({"frmSuprimento", "Suprimento", "Suprimento de Caixa", "Entrada:", "SUPRIMENTO",
                          "SUPRIMENTO", "SUP", "Suprimento.fr3"},
                         dono) {
  edt_retirada->setText("Fundo de Caixa");
}

void TfrmSuprimento::Executar(QWidget* dono) {
  TfrmSuprimento form(dono);
  ShowModal(form);
}

bool TfrmSuprimento::ComandoModulo(const std::string& texto, QWidget* dono) {
  TfrmSuprimento form(dono);
  return Comando(form, texto);
}

TDateTime HoraDoRelogio(int modelo) {
  const std::string relogio = cECF_Data_Hora(modelo);
  TDateTime hora = 0;
  // The size test keeps substr within the text: "12/12/2026 07:41:30" has 19 characters and yields
  // "07:41:30". A shorter answer such as "ERRO", or characters that are no time, falls through to
  // the computer's clock, so an unreadable printer clock does not stop a supply.
  if (relogio.size() >= 19 && TryStrToTime(relogio.substr(11, 8), hora, FormatSettings)) return hora;
  return Time();
}

void TfrmSuprimento::GravaDocumento(TQuery& q, const std::string& codigo, Currency valor) {
  q.SetSQL(
      "insert into NAO_FISCAL (CODIGO, ECF, DATA, INDICE, DESCRICAO, VALOR, HORA, COO, DENOMINACAO, MOTIVO, EX,"
      " CODVENDEDOR, COD_OPERADOR) values (:codigo, :ecf, :data, :indice, 'SUPRIMENTO', :valor, :hora, '', 'CN',"
      " :motivo, 0, :vendedor, :operador)");
  q.ParamByName("codigo").SetString(codigo);
  q.ParamByName("ecf").SetString(frmmodulo->Ajustes.Serie);
  q.ParamByName("data").SetDateTime(frmmodulo->Ajustes.Data);
  q.ParamByName("indice").SetString(frmmodulo->Ajustes.IndiceSuprimento);
  q.ParamByName("valor").SetCurrency(valor);
  q.ParamByName("hora").SetDateTime(HoraDoRelogio());
  q.ParamByName("motivo").SetString(CabeNaColuna("NAO_FISCAL", "MOTIVO", edt_retirada->text().toStdString()));
  q.ParamByName("vendedor").SetInteger(frmmodulo->Ajustes.Operador);
  q.ParamByName("operador").SetInteger(frmmodulo->Ajustes.Operador);
  q.ExecSQL();
  // "DINEHIRO": the name the payment-means report lists supplies under.
  q.SetSQL(
      "insert into CUPOM_FORMA (CODIGO, COD_CUPOM, FORMA, VALOR, PRESTACAO, TIPO, FORMA_TIPO, EX)"
      " values (:codigo, :codigo, 'DINEHIRO', :valor, 1, 'SUPRIMENTO', 0, 0)");
  // :codigo stands twice in the statement and is bound once, so the payment line carries the
  // movement's code both as its own CODIGO and as COD_CUPOM.
  q.ParamByName("codigo").SetString(codigo);
  q.ParamByName("valor").SetCurrency(valor);
  q.ExecSQL();
}
