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
  QWidget* Dono = nullptr;  // the window it was shown over
  int Paginas = -1;
  bool ExportarPDF = false;  // the toolbar has the export button
  int BotoesImprimir = 0;    // visible print buttons
  bool Imprimiu = false;     // the program's print button was pressed
};

// Call before the code that opens the (modal) preview. With `imprimir`, the
// program's print button is pressed before the window is closed.
inline std::shared_ptr<TVisualizacaoVista> CapturarVisualizacao(bool imprimir = false) {
  auto vista = std::make_shared<TVisualizacaoVista>();
  QTimer::singleShot(0, [vista, imprimir] {
    for (QWidget* janela : QApplication::topLevelWidgets())
      if (auto* previa = qobject_cast<QPrintPreviewDialog*>(janela)) {
        vista->Titulo = previa->windowTitle();
        vista->Bordas = previa->windowFlags();
        vista->Dono = previa->parentWidget();
        vista->Paginas = previa->findChild<QPrintPreviewWidget*>()->pageCount();
        const QString textoImprimir = QCoreApplication::translate("QPrintPreviewDialog", "Print");
        QAction* doPrograma = nullptr;
        for (QToolBar* barra : previa->findChildren<QToolBar*>())
          for (QAction* acao : barra->actions()) {
            vista->ExportarPDF |= acao->objectName() == "ExportarPDF";
            const bool botao = acao->objectName() == "Imprimir" || acao->text() == textoImprimir;
            vista->BotoesImprimir += botao && acao->isVisible();
            if (acao->objectName() == "Imprimir") doPrograma = acao;
          }
        if (imprimir && doPrograma) {
          doPrograma->trigger();
          vista->Imprimiu = true;
        }
        previa->reject();
      }
  });
  return vista;
}

}  // namespace relteste
