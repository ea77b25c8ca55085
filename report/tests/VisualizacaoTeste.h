// The preview window as the tests see it: what it showed, captured as soon
// as it opens, after which it is closed. Header only: the DANFE tests use
// it too.
#pragma once

#include <QApplication>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QTimer>
#include <QToolBar>

#include <memory>

namespace relteste {

struct TVisualizacaoVista {
  QString Titulo;
  Qt::WindowFlags Bordas;
  int Paginas = -1;
  bool ExportarPDF = false;  // the toolbar has the export button
};

// Call before the code that opens the (modal) preview.
inline std::shared_ptr<TVisualizacaoVista> CapturarVisualizacao() {
  auto vista = std::make_shared<TVisualizacaoVista>();
  QTimer::singleShot(0, [vista] {
    for (QWidget* janela : QApplication::topLevelWidgets())
      if (auto* previa = qobject_cast<QPrintPreviewDialog*>(janela)) {
        vista->Titulo = previa->windowTitle();
        vista->Bordas = previa->windowFlags();
        vista->Paginas = previa->findChild<QPrintPreviewWidget*>()->pageCount();
        for (QToolBar* barra : previa->findChildren<QToolBar*>())
          for (QAction* acao : barra->actions()) vista->ExportarPDF |= acao->objectName() == "ExportarPDF";
        previa->reject();
      }
  });
  return vista;
}

}  // namespace relteste
