// TfrmStatus: the window "Status Comunicação SEFAZ " that shows what the
// NF-e component is doing during a web-service call.
#pragma once

#include <QDialog>

#include <string>

class QLabel;

class TfrmStatus : public QDialog {
public:
  TfrmStatus();

  // Shows the message (the environment is not shown), creating the window
  // when there is none, and paints it at once.
  static void MensagemStatus(const std::string& AAmbiente, const std::string& AMensagem);
  // Frees the window.
  static void Fechar();

  QLabel* lblStatus;
};

inline TfrmStatus* frmStatus = nullptr;
