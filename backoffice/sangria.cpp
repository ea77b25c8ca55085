/*
 * The cash withdrawal form: TfrmMovimentoCaixa gets its texts in the constructor, and this class
 * adds the record and the number of copies. Executar shows the form modally, while ComandoModulo
 * builds the same form and hands it with a text to Comando. The COO given by the caller is kept in
 * FCOO until GravaDocumento writes it.
 */
#include "backoffice/sangria.h"

#include <QLineEdit>

#include "app/Dialogos.h"
#include "app/Entities.h"
#include "app/Estado.h"
#include "app/modulo.h"
#include "backoffice/UCaixa.h"
#include "platform/db/Database.h"

TfrmSangria::TfrmSangria(const std::string& coo, QWidget* dono)
    : TfrmMovimentoCaixa({"frmSangria", "Retirada", "Sangria de Caixa", "Motivo da Retirada:", "SANGRIA", "SANGRIA",
                          "SAN", "Sangria.fr3"},
                         dono),
      FCOO(coo) {}

void TfrmSangria::Executar(const std::string& coo, QWidget* dono) {
  TfrmSangria form(coo, dono);
  ShowModal(form);
}

bool TfrmSangria::ComandoModulo(const std::string& texto, const std::string& coo, QWidget* dono) {
  TfrmSangria form(coo, dono);
  return Comando(form, texto);
}

void TfrmSangria::GravaDocumento(TQuery& q, const std::string& codigo, Currency valor) {
  // The description, 'CN' and the 0 of EX are fixed; the rest is bound as parameters, so a quote
  // in the typed reason does not break the statement.
  q.SetSQL(
      "insert into NAO_FISCAL (CODIGO, ECF, DATA, INDICE, DESCRICAO, VALOR, HORA, COO, GNF, DENOMINACAO, MOTIVO, EX,"
      " COD_SUP, CODVENDEDOR, COD_CAIXA, COD_OPERADOR) values (:codigo, :ecf, :data, :indice, 'SANGRIA', :valor,"
      " :hora, :coo, :gnf, 'CN', :motivo, 0, :sup, :vendedor, :caixa, :operador)");
  q.ParamByName("codigo").SetString(codigo);
  q.ParamByName("ecf").SetString(frmmodulo->Ajustes.Serie);
  // The date is the one held in Ajustes, while the hour is read as the row is written.
  q.ParamByName("data").SetDateTime(frmmodulo->Ajustes.Data);
  q.ParamByName("indice").SetString(frmmodulo->Ajustes.IndiceSangria);
  q.ParamByName("valor").SetCurrency(valor);
  q.ParamByName("hora").SetDateTime(Time());
  q.ParamByName("coo").SetString(CabeNaColuna("NAO_FISCAL", "COO", FCOO));
  q.ParamByName("gnf").SetString(CabeNaColuna("NAO_FISCAL", "GNF", sGNF));
  q.ParamByName("motivo").SetString(CabeNaColuna("NAO_FISCAL", "MOTIVO", edt_retirada->text().toStdString()));
  q.ParamByName("sup").SetInteger(frmmodulo->Ajustes.Supervisor);
  // CODVENDEDOR and COD_OPERADOR both receive the operator.
  q.ParamByName("vendedor").SetInteger(frmmodulo->Ajustes.Operador);
  q.ParamByName("caixa").SetInteger(frmmodulo->Ajustes.Caixa);
  q.ParamByName("operador").SetInteger(frmmodulo->Ajustes.Operador);
  q.ExecSQL();
}

int TfrmSangria::Vias() {
  return frmmodulo->Ajustes.Parametros.HAB_2V_SANGRIA == 0 ? 2 : 1;
}
