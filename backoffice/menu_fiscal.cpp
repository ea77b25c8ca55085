#include "backoffice/menu_fiscal.h"

TfrmMenu_Fiscal::TfrmMenu_Fiscal(QWidget* dono) : QDialog(dono) {
  setObjectName("frmMenu_Fiscal");
  setWindowTitle("Menu Fiscal");
  resize(320, 200);
}
