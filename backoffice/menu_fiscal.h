// TfrmMenu_Fiscal: the modal window "Menu Fiscal" that the lookups, the
// service orders and the tables open on F8; it has no controls and no
// behaviour of its own in this system.
#pragma once

#include <QDialog>

class TfrmMenu_Fiscal : public QDialog {
public:
  explicit TfrmMenu_Fiscal(QWidget* dono = nullptr);
};
