/*
 * Gives the till's screens their common steps: working out the next document number, printing with
 * a retry, timed label notices, and calls forwarded to the functions held in GanchosCaixa. Each
 * forwarding function tests its hook first, because calling an empty std::function throws. With an
 * empty hook, the two display calls do nothing and the two yes/no questions answer false, all
 * without a log line; the others log the skipped step through SemGancho, and those with a result
 * return a substitute text.
 */
#include "backoffice/UCaixa.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>


#include "app/Aplicacao.h"
#include "app/ArquivoLog.h"
#include "app/Dialogos.h"
#include "app/Entities.h"
#include "app/ImpressaoRelatorio.h"
#include "app/UDialog.h"
#include "app/funcoes.h"
#include "app/modulo.h"
#include "backoffice/GanchosCaixa.h"
#include "backoffice/menu_fiscal.h"
#include "fiscal/base/StrUtilsEx.h"
#include "fiscal/base/VexoUtil.h"
#include "report/Relatorio.h"

// Reads every row and compares the numbers in code. Text that is not a number counts as 0, so rows
// "41", "" and "57" give 58, and an empty table gives 1. Nothing is written, so two calls in a row
// can return the same number.
int64_t ProximoDocumento() {
  TQuery q(&frmmodulo->Conexao_pdv, "select NUMERO from SEQUENCIA");
  q.Open();
  int64_t maior = 0;
  for (; !q.Eof(); q.Next()) maior = std::max(maior, StrToInt64Def(Trim(q.FieldByName("NUMERO").AsString()), 0));
  return maior + 1;
}

std::string ModeloRelatorio(const std::string& nome) { return Application::Folder() + "Report/" + nome; }

std::optional<std::string> ImprimirComNovaTentativa(TRelatorio& relatorio, const TRelOpcoesImpressao& opcoes,
                                                    const std::string& tipo, const std::string& numero) {
  // Each turn prepares the report afresh, so a failure in preparing and one in printing both lead
  // to the same question. A Preparar that returns false ends the loop with an empty text, which
  // the caller cannot tell from a printed report; only a refused retry gives nullopt.
  for (;;) {
    try {
      if (!relatorio.Preparar()) return std::string();
      return ImprimeRelatorio(relatorio.Documento(), opcoes, tipo, numero);
    } catch (const std::exception& e) {
      LogPDV(std::string("Erro na impressão: ") + e.what());
      if (!KDialog(std::string(e.what()) + "\rDeseja tentar outra vez?", "Atenção", tdtPergunta, false, 0))
        return std::nullopt;
    }
  }
}

void AvisoTemporario(QLabel* label, const std::string& texto, const QColor& cor, int ms,
                     const std::function<void()>& depois) {
  label->setText(QString::fromStdString(texto));
  label->setStyleSheet(QString("color: %1;").arg(cor.name()));
  label->repaint();
  // The label is also the timer's context object, so Qt drops the pending call when the label is
  // destroyed, and `depois` does not run on a closed window.
  QPointer<QLabel> vivo(label);
  QTimer::singleShot(ms, label, [vivo, depois] {
    if (vivo) Application::Protect(depois);
  });
}

void MostraMenuFiscal(QWidget* dono) {
  TfrmMenu_Fiscal menu(dono);
  ShowModal(menu);
}

namespace {

void SemGancho(const std::string& passo) { LogPDV("Passo não disponível nesta instalação: " + passo); }

}  // namespace

void Imprime_display(const std::string& texto, const QColor& cor) {
  if (GanchosCaixa.Imprime_display) GanchosCaixa.Imprime_display(texto, cor);
}

void Imprime_display_anterior() {
  if (GanchosCaixa.Imprime_display_anterior) GanchosCaixa.Imprime_display_anterior();
}

bool VendaAberta() { return GanchosCaixa.VendaAberta && GanchosCaixa.VendaAberta(); }

void UltimoDocumento(const std::string& numero) {
  if (!GanchosCaixa.UltimoDocumento) {
    SemGancho("número do último documento " + numero);
    return;
  }
  GanchosCaixa.UltimoDocumento(numero);
}

std::string EnviarFEmail(const std::string& titulo, const std::string& corpo, const std::string& anexo,
                         const std::string& email) {
  if (!GanchosCaixa.EnviarFEmail) {
    SemGancho("envio de e-mail \"" + titulo + "\"");
    return "envio de e-mail não disponível nesta instalação";
  }
  return GanchosCaixa.EnviarFEmail(titulo, corpo, anexo, email);
}

bool EmailConfigurado() { return GanchosCaixa.EmailConfigurado && GanchosCaixa.EmailConfigurado(); }

std::string LinhaGerencial(const std::string& porta, const std::string& linha) {
  if (!GanchosCaixa.Imp_Usa_Gerencial) {
    SemGancho("linha de relatório gerencial na impressora");
    return "";
  }
  return GanchosCaixa.Imp_Usa_Gerencial(porta, linha);
}

std::string AbreGerencial(const std::string& porta, const std::string& titulo) {
  if (!GanchosCaixa.Imp_Abre_Gerencial) {
    SemGancho("abertura de relatório gerencial na impressora");
    return "";
  }
  return GanchosCaixa.Imp_Abre_Gerencial(porta, titulo);
}

std::string FechaGerencial(const std::string& porta) {
  if (!GanchosCaixa.Imp_Fecha_Gerencial) {
    SemGancho("fechamento de relatório gerencial na impressora");
    return "";
  }
  return GanchosCaixa.Imp_Fecha_Gerencial(porta);
}
