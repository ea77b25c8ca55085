/*
 * Sets up a till for a test and takes it down again. The constructor fills a temporary folder and
 * the local database with templates, settings, counters and two users, and installs one callback
 * that passes each modal form to the handler registered under its objectName. A test may add its
 * own rows and handlers, then calls Inicia, which starts the program's objects and puts the
 * operator's session into the shared settings. GravaVenda writes sale rows straight into the
 * tables, without passing through a form. The destructor clears the global hooks, so nothing a
 * test captured stays reachable for the next one.
 */
#include "Caixa.h"

#include <QLabel>
#include <QLineEdit>
#include <QApplication>
#include <QTest>
#include <QTimer>

#include <filesystem>

#include <gtest/gtest.h>

#include "app/Aplicacao.h"
#include "app/Estado.h"
#include "app/modulo.h"
#include "app/UDialog.h"
#include "app/senha_supervisor.h"
#include "backoffice/GanchosCaixa.h"

// Writes the CUPOM row first and then its payments and items, which point back to it through
// COD_CUPOM. One TQuery is reused, so its parameters must be filled again after each SetSQL. The
// sale belongs to till 1 and starts with EX 0.
void GravaVenda(TConnection& conexao, const TVendaTeste& v) {
  TQuery q(&conexao,
           "insert into CUPOM (CODIGO, DATA, HORA, COD_VENDEDOR, COD_OPERADOR, CANCELADO, VALOR_TROCO, VALOR_TOTAL,"
           " VALOR_DESCONTO, VALOR_ACRESCIMO, VALOR_PRODUTO, COD_CAIXA, EX) values (:c, :d, :h, :v, :o, :can, :t,"
           " :tot, :des, :acr, :prod, 1, 0)");
  q.ParamByName("c").SetString(v.Codigo);
  q.ParamByName("d").SetDateTime(v.Data);
  q.ParamByName("h").SetDateTime(v.Hora);
  q.ParamByName("v").SetInteger(v.Vendedor);
  q.ParamByName("o").SetInteger(v.Operador);
  q.ParamByName("can").SetInteger(v.Cancelado);
  q.ParamByName("t").SetFloat(v.Troco);
  q.ParamByName("tot").SetFloat(v.Total);
  q.ParamByName("des").SetFloat(v.Desconto);
  q.ParamByName("acr").SetFloat(v.Acrescimo);
  // Works back from the final total to the products' value: a total of 25.5 with 2.5 of discount
  // gives 28, and a total of 40 with 1 of surcharge gives 39.
  q.ParamByName("prod").SetFloat(v.Total - v.Acrescimo + v.Desconto);
  q.ExecSQL();
  int n = 0;
  for (const TLinhaPagamento& f : v.Formas) {
    q.SetSQL("insert into CUPOM_FORMA (CODIGO, COD_CUPOM, FORMA, VALOR, PRESTACAO, TIPO, FORMA_TIPO, EX)"
             " values (:c, :cupom, :f, :v, 1, 'VENDA', :t, 0)");
    // The payment's key is the sale's code plus F and a counter from 1, so sale V5 with two
    // payments gets V5F1 and V5F2.
    q.ParamByName("c").SetString(v.Codigo + "F" + IntToStr(++n));
    q.ParamByName("cupom").SetString(v.Codigo);
    q.ParamByName("f").SetString(f.Forma);
    q.ParamByName("v").SetFloat(f.Valor);
    q.ParamByName("t").SetInteger(f.FormaTipo);
    q.ExecSQL();
  }
  n = 0;
  for (const auto& [produto, qtde, total] : v.Itens) {
    q.SetSQL("insert into CUPOM_ITEM (CODIGO, ITEM, COD_PRODUTO, UNIDADE, QTDE, VALOR_UNITARIO, VALOR_SUBTOTAL,"
             " VALOR_DESCONTO, VALOR_ACRESCIMO, VALOR_TOTAL, CST, ALIQUOTA, COD_TOTALIZADOR, CANCELADO, COD_CUPOM)"
             " values (:c, :i, :p, 'UN', :q, :u, :t, 0, 0, :t, '000', 0, 'T', 0, :cupom)");
    // The increment happens here, so ITEM below takes the same number: the first item of S1 is
    // S1I1 with ITEM 1.
    q.ParamByName("c").SetString(v.Codigo + "I" + IntToStr(++n));
    q.ParamByName("i").SetInteger(n);
    q.ParamByName("p").SetInteger(produto);
    q.ParamByName("q").SetFloat(qtde);
    // The unit price comes from the line's total, 45 for 3 units giving 15. The quantity must not
    // be zero.
    q.ParamByName("u").SetFloat(total / qtde);
    q.ParamByName("t").SetFloat(total);
    q.ParamByName("cupom").SetString(v.Codigo);
    q.ExecSQL();
  }
}

// The cast is unchecked, so this must be registered only under the supervisor form's objectName.
// The text matches the password that the constructor gives to user 9.
void AutorizaSupervisor(QDialog& form) {
  auto& s = static_cast<TfrmSenha_Supervisor&>(form);
  s.ed_senha->setText("9999");
  QTest::keyClick(s.ed_senha, Qt::Key_Return);
}

TCaixa::TCaixa(std::map<std::string, Variant> parametros, bool firebird) : Ambiente(firebird) {
  namespace fs = std::filesystem;
  // The copy below has no overwrite option and throws when a target exists, so the Report folder
  // must not already hold these templates. The source folder must contain plain files.
  fs::create_directories(Ambiente.Pasta + "Report");
  for (const fs::directory_entry& e : fs::directory_iterator(std::string(QUORSYS_SOURCE_DIR) + "/caixa/Report"))
    fs::copy_file(e.path(), Ambiente.Pasta + "Report/" + e.path().filename().string());

  std::map<std::string, Variant> linha = {
      {"COD_CAIXA", 1},        {"TIPO_Z", 1},        {"IMP_PRODUTOS", 1},         {"MODULO_ATIVADO", 1},
      {"HAB_POSTO", 1},        {"ENVIA_EST", 1},     {"IMP_FECHAMENTO", 1},       {"QTD_VIAS_FECHAMENTO", 1},
      {"SOLICITA_DES", 0},     {"EMAIL_OP", "0"},    {"HAB_2V_SANGRIA", 1},       {"FECHAMENTO_AGRUPARVENDEDOR", 1},
      {"IMPRESSORA_PORTA", ""}, {"BANCO_HOST", ""},  {"BANCO_CAMINHO_BASE", ""},  {"HOST_POSTO", ""},
      {"CAIXA_ALOGIN", 1},     {"EXIBE_ESTQ_VENDA", 1}, {"HAB_TOUCH", 1},         {"IMP_ENC", 1}};
  // The caller's columns replace the defaults of the same name or add new ones, so this must run
  // before the row is written.
  for (const auto& [coluna, valor] : parametros) linha[coluna] = valor;
  Ambiente.LinhaParametros(linha);
  Ambiente.Executa("insert into CONFIG (CODIGO, CAIXA_SITUACAO, TOTALIZADOR_SANGRIA, TOTALIZADOR_SUPRIMENTO,"
                   " FECHAMENTO) values (1, 'FECHADO', 'SA', 'SU', :f)",
                   {{"f", Variant::FromDateTime(EncodeDate(2020, 1, 1))}});
  // NUMERO holds the last number used, so the first sale after 123 is 124. BAIXA and FECHAMENTO
  // hold the next one: the first write-off takes 41 and the first closing takes 5.
  Ambiente.Executa("insert into SEQUENCIA (NUMERO, SANGRIA, SUPRIMENTO, BAIXA, FECHAMENTO) values ('123', 0, 0, 41, 5)");
  Ambiente.Usuario(OPERADOR, NomeOperador, "1234", "1", 1, "MARIA");
  Ambiente.Usuario(9, "SUPERVISOR", "9999", "4", 1, "SUPER");

  // The handler is looked up when a form appears, so a test can replace an entry of Formularios
  // between two forms. The callback keeps this object's address, so the TCaixa must stay where it
  // was built.
  Ambiente.Formulario = [this](QDialog& form) {
    const std::string nome = form.objectName().toStdString();
    if (nome == "frmDialog") {
      auto& d = static_cast<TfrmDialog&>(form);
      const std::string texto = d.lblmen->text().toStdString();
      // The text is recorded before an answer is looked for, so unanswered questions appear in
      // KDialogs too.
      KDialogs.push_back(texto);
      auto resposta = RespostasKDialog.find(texto);
      if (resposta != RespostasKDialog.end()) d.done(resposta->second ? QDialog::Accepted : QDialog::Rejected);
      return;
    }
    auto it = Formularios.find(nome);
    if (it != Formularios.end()) it->second(form);
  };
  // A default that a test can replace by assigning the same key.
  Formularios["frmSenha_Supervisor"] = AutorizaSupervisor;
}

// A program end asked for during the test leaves Qt refusing every event
// loop after it; one loop of the application's own puts that right for the
// next test of the process.
TCaixa::~TCaixa() {
  // The hooks are global and often capture a test's local variables by reference, which are gone
  // once the test ends.
  GanchosCaixa = {};
  if (Application::Terminated()) {
    // The exit is queued before exec because exec blocks; the timer fires inside the new loop and
    // ends it at once.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
  }
}

// Ambiente.Inicia comes first because the lines after it write through frmmodulo. Till and
// operator share one period start, and the till is left closed, so a test that needs it open must
// open it.
void TCaixa::Inicia(TDateTime abertura) {
  Ambiente.Inicia();
  frmmodulo->Ajustes.Operador = OPERADOR;
  frmmodulo->Ajustes.NomeOperador = NomeOperador;
  frmmodulo->Ajustes.Data = Date();
  frmmodulo->Ajustes.AberturaOperador = abertura;
  frmmodulo->Ajustes.AberturaCaixa = abertura;
  frmmodulo->Ajustes.CaixaAberto = false;
  // With the port cleared, a test that prints has to set the printer again after this call.
  frmmodulo->Ajustes.Impressora.Porta.clear();
}
