// The lists of finished sales: the receipts manager (list, colours,
// cancellation under a supervisor, reprint from the XML), the sales list
// (filters, who authorised a cancellation, the printed report and its
// totals) and the payment-means report, and the sale screen's commands that
// open them.
#include <gtest/gtest.h>

#include <tuple>

#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>
#include <filesystem>
#include <tuple>

#include "Caixa.h"
#include "Documentos.h"
#include "app/Estado.h"
#include "app/modulo.h"
#include "app/senha_supervisor.h"
#include "app/tests/Ambiente.h"
#include "fiscal/base/VexoUtil.h"
#include "report/tests/VisualizacaoTeste.h"
#include "sale/cupom_menu.h"
#include "sale/meios_pagamento.h"
#include "sale/notascomprovantes.h"
#include "sale/notasconsumidor.h"
#include "sale/venda.h"

namespace {

// Blanks of a line of pdftotext's layout squeezed to one.
std::string Compacto(const std::string& texto) {
  // Works on the whole text rather than line by line: a blank is kept unless it follows another
  // blank or would open the result. Line breaks stay, so an indented line keeps one leading blank.
  // "Troco      R$   2,63" becomes "Troco R$ 2,63", which lets a test search for a label and its
  // amount together, whatever the column widths.
  std::string r;
  for (char c : texto)
    if (c != ' ' || (!r.empty() && r.back() != ' ')) r += c;
  return r;
}

// Fixture for the tests of this group: a prepared shop with two extra operators, sale rows written
// straight into the database by Grava, and a hook that answers the supervisor's dialog. Rows may
// be planted before or after Inicia, which starts the till and hands back its sale screen.
class Listas : public ::testing::Test {
protected:
  void SetUp() override {
    PreparaLoja(caixa);
    // info2 is what the password dialog compares and info3 is the user's level. Both operators
    // have level 1, which is not enough to authorise a cancellation: the cancellation test types
    // 555 and is refused, while the NFC-e manager's test has a level 4 user accepted.
    caixa.Executa("insert into adm (codigo, info1, info2, info3, info4, situacao) values "
                  "(5, 'BIA', '555', '1', 'BIA', 1), (6, 'CAIO', '666', '1', 'CAIO', 1)");
  }
  // Web belongs to the global settings, not to the fixture, and one test turns it on. It is undone
  // here rather than at the end of that test because TearDown still runs when an ASSERT leaves the
  // body early.
  void TearDown() override { frmmodulo->Ajustes.Web = false; }
  TfrmVenda& Inicia() {
    caixa.Inicia();
    return caixa.Venda();
  }
  // A sale record as the confirmation writes it.
  struct TVenda {
    // The tests fill this struct by position, so the order of the fields is part of its use.
    // {"000020", 0, 0, 0, 5, 7, 100, 10, 0, 90} is a sale of today, not cancelled, offline 0,
    // operator 5, customer 7, products 100, discount 10, no surcharge, total 90. A field put in
    // the middle would shift the values of the existing rows.
    std::string Numero;
    int Dias = 0;  // before today
    int Cancelado = 0;
    // Decides which list shows the sale: rows with 2 are receipts and belong to the receipts
    // manager, rows with 0 or 3 appear in the sales list.
    int Offline = 0;
    int Operador = 5;
    int Cliente = 0;  // 0: none
    double Produto = 0, Desconto = 0, Acrescimo = 0, Total = 0;
    int Supervisor = 0;
  };
  void Grava(const TVenda& v) {
    // The key is "CX" plus the number, and the drawer test relies on that form when it ties its
    // cupom_forma rows to the sale. Paid equals total and the change is zero, so a test that needs
    // change or a given till updates the row afterwards.
    std::map<std::string, Variant> p = {{"codigo", std::string("CX") + v.Numero},
                                        {"numero", v.Numero},
                                        {"data", Variant::FromDateTime(Date() - v.Dias)},
                                        {"cancelado", v.Cancelado},
                                        {"offline", v.Offline},
                                        {"operador", v.Operador},
                                        {"produto", v.Produto},
                                        {"desconto", v.Desconto},
                                        {"acrescimo", v.Acrescimo},
                                        {"total", v.Total},
                                        {"pago", v.Total},
                                        {"sup", v.Supervisor}};
    // Zero means no customer here and is sent as an empty Variant, so that the column does not
    // receive 0 as if it were a customer's code.
    p["cliente"] = v.Cliente ? Variant(v.Cliente) : Variant();
    // The date and the hour take the same value, the day without a time of its own. Sales planted
    // on one day therefore do not differ by hour, and the order the tests expect among them has to
    // come from the number.
    caixa.Executa("insert into cupom (codigo, numero, data, hora, cancelado, offline, cod_operador, cod_cliente, "
                  "valor_produto, valor_desconto, valor_acrescimo, valor_total, valor_pago, valor_troco, cod_sup_aut, "
                  "cod_caixa, nfce_num, nfce_serie) values (:codigo, :numero, :data, :data, :cancelado, :offline, "
                  ":operador, :cliente, :produto, :desconto, :acrescimo, :total, :pago, 0, :sup, 1, 0, 1)",
                  p);
  }
  // The supervisor's password typed in its dialog (Escape when empty).
  void Supervisor(const std::string& senha) {
    // The hook stays in place until another one replaces it, so one call can serve several
    // dialogs. The password is captured by value because the dialog opens after this method has
    // returned. Other forms are left alone, and the key goes straight to the dialog's handler, so
    // focus plays no part.
    caixa.Formulario = [senha](QDialog& form) {
      auto* s = dynamic_cast<TfrmSenha_Supervisor*>(&form);
      if (!s) return;
      s->ed_senha->setText(QString::fromStdString(senha));
      QKeyEvent tecla(QEvent::KeyPress, senha.empty() ? Qt::Key_Escape : Qt::Key_Return, Qt::NoModifier);
      s->ed_senhaKeyPress(&tecla);
    };
  }
  int64_t Conta(const std::string& sql) { return caixa.Valor(sql).AsInteger(); }
  std::string Campo(const std::string& sql) { return caixa.Valor(sql).AsString(); }
  TCaixa caixa;
};

// Reads the rows the form holds, in their order, and not the cells of its grid; tests that care
// about what is drawn check DBGrid1 as well. It serves any form whose Linhas() gives rows with a
// NUMERO.
template <class Form>
std::vector<std::string> Numeros(const Form& f) {
  std::vector<std::string> r;
  for (const auto& l : f.Linhas()) r.push_back(l.NUMERO);
  return r;
}

// ============================================================ receipts manager

TEST_F(Listas, ComprovantesDoDiaComSuasCores) {
  Inicia();
  caixa.Executa("insert into cliente (codigo, nome) values (7, 'JOANA')");
  Grava({"000010", 0, 0, 2, 5, 7, 10, 0, 0, 10});  // a customer's
  Grava({"000011", 0, 1, 2, 5, 0, 20, 0, 0, 20});  // no customer, cancelled
  Grava({"000012", 0, 0, 2, 5, 0, 30, 0, 0, 30});
  Grava({"000013", 0, 0, 0, 5, 0, 40, 0, 0, 40});  // an NFC-e
  Grava({"000009", 1, 0, 2, 5, 0, 50, 0, 0, 50});  // yesterday's
  TfrmNotasComprovantes notas(frmmodulo->CaixaDaVenda());
  notas.FormShow();  // today, all situations, highest number first
  EXPECT_EQ(notas.Combo->currentText(), "Todas");
  EXPECT_EQ(notas.pnMen->text(), "");
  // Of the five sales two are left out: 000013 is today's but no receipt (offline 0), and 000009
  // is a receipt but yesterday's.
  EXPECT_EQ(Numeros(notas), (std::vector<std::string>{"000012", "000011", "000010"}));
  ASSERT_EQ(notas.DBGrid1->rowCount(), 3);
  // Rows run from the highest number down, so row 2 is 000010, row 1 the cancelled 000011 and row
  // 0 the active 000012.
  EXPECT_EQ(notas.DBGrid1->item(2, 2)->text(), "JOANA");
  EXPECT_EQ(notas.DBGrid1->item(1, 3)->text(), "20,00");
  EXPECT_EQ(notas.DBGrid1->item(0, 0)->background().color(), QColor(187, 255, 187));
  EXPECT_EQ(notas.DBGrid1->item(1, 0)->background().color(), QColor(255, 145, 145));
  EXPECT_EQ(notas.DBGrid1->item(1, 0)->foreground().color(), QColor(Qt::black));

  notas.Combo->setCurrentIndex(1);  // "Canceladas"
  notas.btnOKClick();
  EXPECT_EQ(Numeros(notas), std::vector<std::string>{"000011"});
  notas.Combo->setCurrentIndex(0);
  // Only the first date moves back; the last one is still today, so the period covers both days
  // and 000009 joins the list at its end.
  notas.dataini->setDate(QDate::currentDate().addDays(-1));
  notas.btnOKClick();
  EXPECT_EQ(Numeros(notas), (std::vector<std::string>{"000012", "000011", "000010", "000009"}));
}

TEST(CoresDosComprovantes, PelaSituacaoDaVenda) {
  // The colour is a static function of the row, so this needs neither a shop nor a form. An
  // invalid QColor stands for no colour of its own. The last case holds 0, which would be green,
  // with the null flag set: the flag has to win over the value.
  const struct {
    bool Nulo;
    int Cancelado;
    QColor Cor;
  } casos[] = {{false, 1, QColor(255, 145, 145)}, {false, 0, QColor(187, 255, 187)}, {false, 2, QColor()},
               {true, 0, QColor()}};
  for (const auto& c : casos) {
    TfrmNotasComprovantes::TLinha l;
    l.CanceladoNulo = c.Nulo;
    l.CANCELADO = c.Cancelado;
    EXPECT_EQ(TfrmNotasComprovantes::CorDaLinha(l), c.Cor) << c.Cancelado;
  }
}

// Only the sale chosen is cancelled, by its key: the NFC-e of another day
// with the same number stays as it was.
TEST_F(Listas, CancelamentoDoComprovanteComSupervisor) {
  TfrmVenda& v = Inicia();
  // Two items of 15,00 paid with exactly 30,00. They also give the sale two item rows, which the
  // cancellation must mark along with the sale.
  Registra(v, {"6", "6"});
  Paga(v, 0, 30);
  // The checks below tell the two sales numbered 000123 apart by offline alone, 2 for this one and
  // 0 for the planted one, so the test stops here if the till recorded something else.
  ASSERT_EQ(Conta("select offline from cupom where numero = '000123'"), 2);
  Grava({"000123", 3, 0, 0, 5, 0, 15, 0, 0, 15});  // the same number, days ago
  // With Web on, the cancellation also leaves the cancelled XML in the snd folder, checked further
  // down.
  frmmodulo->Ajustes.Web = true;
  TfrmNotasComprovantes notas(frmmodulo->CaixaDaVenda());
  notas.FormShow();
  ASSERT_EQ(Numeros(notas), std::vector<std::string>{"000123"});
  notas.DBGrid1->selectRow(0);

  // Without the supervisor nothing changes: given up, or a wrong password.
  for (const char* senha : {"", "555"}) {
    // The empty password closes the dialog with Escape; 555 is a real user's, but of a level that
    // may not authorise. Both have to leave the sale and its items untouched.
    Supervisor(senha);
    notas.btnCancelarClick();
    EXPECT_EQ(Conta("select count(*) from cupom where cancelado = 1"), 0) << senha;
    EXPECT_EQ(Conta("select count(*) from cupom_item where cancelado = 1"), 0) << senha;
  }
  EXPECT_FALSE(caixa.Mostrou("Cupom Cancelado"));

  Supervisor("4321");
  // The row selected before the refused attempts is still the selected one, so this acts on the
  // same sale without choosing it again.
  notas.btnCancelarClick();
  EXPECT_TRUE(caixa.Mostrou("Cupom Cancelado"));
  EXPECT_EQ(Conta("select cancelado from cupom where offline = 2"), 1);
  EXPECT_EQ(Campo("select nfce_cancelada from cupom where offline = 2"), "S");
  EXPECT_EQ(Conta("select cod_sup_aut from cupom where offline = 2"), 1);
  EXPECT_EQ(Conta("select canc_ex from cupom where offline = 2"), 0);
  // Both items of the sale. The planted sale has no item rows, so the count cannot be filled by
  // it; its own row is checked just below.
  EXPECT_EQ(Conta("select count(*) from cupom_item where cancelado = 1"), 2);
  EXPECT_EQ(Conta("select cancelado from cupom where offline = 0"), 0);
  EXPECT_EQ(Campo("select coalesce(nfce_cancelada, '') from cupom where offline = 0"), "");
  // The receipt's XML goes to the web folder as cancelled.
  EXPECT_TRUE(FileExists(caixa.Pasta + "snd/CP000123.xml.cancxml"));
  // The list shows it cancelled.
  ASSERT_EQ(notas.Linhas().size(), 1u);
  // No click on Ok in between: the form read its list again by itself after cancelling.
  EXPECT_EQ(notas.DBGrid1->item(0, 0)->background().color(), QColor(255, 145, 145));

  // Cancelled once: a second cancellation keeps who authorised it.
  caixa.Executa("insert into adm (codigo, info1, info2, info3, info4, situacao) values (8, 'ZECA', '888', '4', 'ZECA', 1)");
  // Another user of level 4, not the one who authorised the first time. With the same person
  // twice, cod_sup_aut would stay 1 even if the second attempt had overwritten it.
  Supervisor("888");
  notas.btnCancelarClick();
  EXPECT_TRUE(caixa.Mostrou("A venda 000123 já está cancelada."));
  EXPECT_EQ(Conta("select cod_sup_aut from cupom where offline = 2"), 1);
}

TEST_F(Listas, ReimpressaoDoComprovantePeloXML) {
  TfrmVenda& v = Inicia();
  Registra(v, {"6"});
  Paga(v, 0, 15);
  TfrmNotasComprovantes notas(frmmodulo->CaixaDaVenda());
  notas.FormShow();
  ASSERT_EQ(Numeros(notas), std::vector<std::string>{"000123"});
  notas.DBGrid1->selectRow(0);
  const std::string pdf = caixa.Pasta + "PDF/Reimpressao-000123.pdf";
  // Checked before printing so that the file found afterwards can only come from the reprint.
  ASSERT_FALSE(FileExists(pdf));
  notas.btnImprimirClick();
  ASSERT_TRUE(FileExists(pdf));
  const std::string texto = TextoDoPDF(pdf);
  EXPECT_NE(texto.find("COMPROVANTE DE VENDA"), std::string::npos) << texto;
  // The receipt prints the number with nine digits in groups of three: 000123 becomes 000.000.123.
  EXPECT_NE(texto.find("Venda nº 000.000.123"), std::string::npos) << texto;
  // The selection survives the reprint, and the second click further down depends on it to act on
  // the same sale.
  EXPECT_EQ(notas.DBGrid1->currentRow(), 0);

  // Its XML removed: the path tried is told, nothing printed.
  const std::string xml = Campo("select chave_nfce from cupom");
  // For a receipt, chave_nfce holds the path of its stored XML, which is why the value can be
  // removed as a file.
  std::filesystem::remove(xml);
  // The first reprint's PDF goes too; left there, it would make the last check fail although
  // nothing new was printed.
  std::filesystem::remove(pdf);
  caixa.Dialogos.clear();
  notas.btnImprimirClick();
  ASSERT_EQ(caixa.Dialogos.size(), 1u);
  // rfind with position 0 asks whether the text starts with these words; the path that was looked
  // for comes after them.
  EXPECT_EQ(caixa.Dialogos[0].rfind("Arquivo XML não encontrado", 0), 0u) << caixa.Dialogos[0];
  EXPECT_NE(caixa.Dialogos[0].find("-nfe.xml"), std::string::npos) << caixa.Dialogos[0];
  EXPECT_FALSE(FileExists(pdf));
}

// A reprint shows its own sale: no change where it gave none, though the
// sale before it gave some; and its items as sold, the receipt being no
// NFC-e of the test environment (nor its stored XML).
TEST_F(Listas, ReimpressaoComOsValoresDaPropriaVenda) {
  TfrmVenda& v = Inicia();
  Registra(v, {"6"});
  Paga(v, 0, 15);  // 000123, no change
  // The order of the sales matters: the one with change is the till's latest when 000123 is
  // reprinted, so a change left over from it would show on a receipt that gave none. 24,62 less
  // 21,99 is 2,63.
  Registra(v, {"1"});
  Paga(v, 0, 24.62);  // 000124: 21,99, change 2,63
  ASSERT_FALSE(v.Venda.Aberta);
  for (const auto& [numero, produto, troco] : {std::tuple<std::string, std::string, std::string>{"000123", "PRODUTO DE QUINZE", ""},
                                             {"000124", "ARROZ TIPO 1 5KG", "2,63"}}) {
    const std::string xml = fake::ReadBinaryFile(caixa.Pasta + "Comprovantes/CP" + numero + ".xml");
    EXPECT_NE(xml.find("<xProd>" + produto + "</xProd>"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("HOMOLOGACAO"), std::string::npos) << xml;
    // Reprints by number, without a list open, and returns true when it printed. The stored XML is
    // checked first, so a wrong description can be traced either to the file or to the printing of
    // it.
    ASSERT_TRUE(v.reimprime_cupom_fechado(numero));
    const std::string texto = TextoDoPDF(caixa.Pasta + "PDF/Reimpressao-" + numero + ".pdf");
    EXPECT_NE(texto.find(produto), std::string::npos) << texto;
    EXPECT_EQ(texto.find("HOMOLOGACAO"), std::string::npos) << texto;
    // A sale without change must not carry the word at all, not even with a zero amount. Where
    // there is change, the text is squeezed first because label and value stand in separate
    // columns.
    if (troco.empty())
      EXPECT_EQ(texto.find("Troco"), std::string::npos) << numero << "\n" << texto;
    else
      EXPECT_NE(Compacto(texto).find("Troco R$ " + troco), std::string::npos) << numero << "\n" << texto;
  }
}

// A reprint says what the sale was, as its paper receipt did: a discount
// given on the sale is the sale's, whole in the totals, never shared out
// as if given on each item.
TEST_F(Listas, ReimpressaoComODescontoDaVenda) {
  TfrmVenda& v = Inicia();
  // Three items of 15,00 make 45,00. The 10 typed below is a percentage, so the discount is 4,50.
  Registra(v, {"6", "6", "6"});
  Tecla(v.ed_barra, Qt::Key_F3);
  ASSERT_TRUE(v.ED_DESC_ACRE->hasFocus());
  Digita(v.ED_DESC_ACRE, "10");
  Enter(v.ED_DESC_ACRE);
  Processa();
  // Ten per cent asks for no password here. Were the panel open, the F1 that follows would not
  // conclude the sale.
  ASSERT_FALSE(v.pn_senha_cancelar->isVisible());
  Tecla(v.cb_forma1, Qt::Key_F1);
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  // The discount is recorded on the sale and the items' discounts sum to zero. The reprint has to
  // keep that split, so the record is confirmed before the paper and the PDF are compared.
  ASSERT_DOUBLE_EQ(caixa.Valor("select valor_desconto from cupom").AsFloat(), 4.5);
  ASSERT_DOUBLE_EQ(caixa.Valor("select sum(valor_desconto) from cupom_item").AsFloat(), 0);
  const std::string papel = LeArquivoImpressora(caixa.PortaImpressora());
  EXPECT_NE(papel.find(": 4,50"), std::string::npos) << papel;

  ASSERT_TRUE(v.reimprime_cupom_fechado("000123"));
  const std::string texto = Compacto(TextoDoPDF(caixa.Pasta + "PDF/Reimpressao-000123.pdf"));
  EXPECT_EQ(texto.find("Desconto no item"), std::string::npos) << texto;
  EXPECT_NE(texto.find("Desconto R$ -4,50"), std::string::npos) << texto;
}

TEST_F(Listas, ComprovanteCanceladoNaoEReimpresso) {
  TfrmVenda& v = Inicia();
  Registra(v, {"6"});
  Paga(v, 0, 15);
  // Cancelled directly in the database, before the form reads it. The list in its first situation
  // still shows the sale, so the refusal has to come from the print command itself.
  caixa.Executa("update cupom set cancelado = 1");
  TfrmNotasComprovantes notas(frmmodulo->CaixaDaVenda());
  notas.FormShow();
  notas.DBGrid1->selectRow(0);
  notas.btnImprimirClick();
  EXPECT_TRUE(caixa.Mostrou("A venda 000123 está cancelada: o comprovante não é reimpresso."));
  EXPECT_FALSE(FileExists(caixa.Pasta + "PDF/Reimpressao-000123.pdf"));
}

// The NFC-e manager lists the receipts too: it reprints one with the
// receipt's template, and records the supervisor who authenticated, never
// another user who has the same password.
TEST_F(Listas, GerenciadorNFCeReimprimeECancelaOComprovante) {
  // Both users share a password, and the one without the level has the lower code. A search by
  // password alone could stop at code 3; the sale has to record code 4.
  caixa.Executa("insert into adm (codigo, info1, info2, info3, info4, situacao) values "
                "(3, 'LIA', '9876', '1', 'LIA', 1), (4, 'ANA', '9876', '4', 'ANA', 1)");
  TfrmVenda& v = Inicia();
  Registra(v, {"6"});
  Paga(v, 0, 15);
  TfrmNotasconsumidor notas(frmmodulo->CaixaDaVenda());
  notas.FormShow();
  notas.btnOKClick();
  ASSERT_EQ(notas.Linhas().size(), 1u);
  notas.DBGrid1->selectRow(0);
  notas.btnImprimirClick();
  // The receipt's XML is found from this form as well, though it is not an NFC-e's.
  EXPECT_FALSE(caixa.Mostrou("Arquivo XML não encontrado"));
  const std::string pdf = caixa.Pasta + "PDF/Reimpressao-000123.pdf";
  ASSERT_TRUE(FileExists(pdf));
  EXPECT_NE(TextoDoPDF(pdf).find("COMPROVANTE DE VENDA"), std::string::npos);

  Supervisor("9876");
  notas.btnCancelarClick();
  EXPECT_TRUE(caixa.Mostrou("Cupom Cancelado"));
  EXPECT_EQ(Conta("select cancelado from cupom"), 1);
  EXPECT_EQ(Conta("select cod_sup_aut from cupom"), 4);
}

// ============================================================ sales list

class ListaDeVendas : public Listas {
protected:
  // The base SetUp has to come first, since it prepares the shop the rows go into. Within each row
  // the total is products less discount plus surcharge: 100 - 10 = 90 and 30 + 5 = 35. The report
  // test builds its totals on these amounts, so changing one here changes them there.
  void SetUp() override {
    Listas::SetUp();
    caixa.Executa("insert into cliente (codigo, nome) values (7, 'JOANA')");
    Grava({"000020", 0, 0, 0, 5, 7, 100, 10, 0, 90});
    Grava({"000021", 0, 1, 0, 6, 0, 50, 0, 0, 50, 1});   // cancelled by the manager
    Grava({"000022", 0, 0, 3, 6, 0, 30, 0, 5, 35});      // contingency, sent later
    Grava({"000023", 0, 0, 2, 5, 0, 70, 0, 0, 70});      // a receipt: never here
    Grava({"000024", 0, 0, 0, 42, 0, 20, 0, 0, 20});     // an operator no longer registered
    Grava({"000019", 1, 0, 0, 5, 0, 12.5, 0, 0, 12.5});  // yesterday's
    Grava({"000018", 1, 1, 0, 5, 0, 8, 0, 0, 8, 1});     // yesterday's, cancelled
    Inicia();
  }
};

TEST_F(ListaDeVendas, FiltraPorPeriodoSituacaoEOperador) {
  TfrmCupom_Menu lista(frmmodulo->Conexao_pdv);
  lista.FormShow();
  EXPECT_TRUE(lista.Linhas().empty());  // until "Filtrar"
  std::vector<std::string> operadores;
  for (int i = 0; i < lista.CBOperador->count(); ++i) operadores.push_back(lista.CBOperador->itemText(i).toStdString());
  EXPECT_EQ(operadores, (std::vector<std::string>{"Todos", "GERENTE", "BIA", "CAIO"}));
  // Dias is how far back the period starts; it ends today. Situacao is 0 for all, 1 for active and
  // 2 for cancelled. The case {0, 1, 1} is empty because GERENTE authorised a cancellation but
  // sold nothing: the filter goes by who sold. {1, 2, 2} gives 000018 and not 000021, which CAIO
  // sold.
  const struct {
    int Dias;
    int Situacao;
    int Operador;
    std::vector<std::string> Numeros;
  } casos[] = {
      {0, 0, 0, {"000024", "000022", "000021", "000020"}},
      {0, 1, 0, {"000024", "000022", "000020"}},
      {0, 2, 0, {"000021"}},
      {0, 0, 2, {"000020"}},
      {0, 0, 3, {"000022", "000021"}},
      {0, 2, 3, {"000021"}},
      {0, 1, 1, {}},
      {1, 0, 0, {"000024", "000022", "000021", "000020", "000019", "000018"}},
      {1, 2, 2, {"000018"}},
  };
  // Each case sets all three filters again, so none depends on what the case before it left
  // chosen.
  for (const auto& c : casos) {
    lista.dataini->setDate(QDate::currentDate().addDays(-c.Dias));
    lista.CbSituacao->setCurrentIndex(c.Situacao);
    lista.CBOperador->setCurrentIndex(c.Operador);
    lista.btnOKClick();
    EXPECT_EQ(Numeros(lista), c.Numeros) << c.Dias << " " << c.Situacao << " " << c.Operador;
    EXPECT_EQ(lista.DBGrid1->rowCount(), static_cast<int>(c.Numeros.size()));
  }
}

TEST_F(ListaDeVendas, LinhasComCoresEQuemAutorizouOCancelamento) {
  TfrmCupom_Menu lista(frmmodulo->Conexao_pdv);
  lista.FormShow();
  lista.btnOKClick();
  // Stops here if the order is wrong, since the cells below are addressed by row: 0 is 000024, 1
  // is 000022, 2 is 000021 and 3 is 000020.
  ASSERT_EQ(Numeros(lista), (std::vector<std::string>{"000024", "000022", "000021", "000020"}));
  const QTableWidget& g = *lista.DBGrid1;
  EXPECT_EQ(g.item(3, 3)->text(), "JOANA");
  EXPECT_EQ(g.item(3, 4)->text(), "10,00");
  EXPECT_EQ(g.item(2, 6)->text(), "50,00");
  EXPECT_EQ(g.item(1, 5)->text(), "5,00");
  EXPECT_EQ(g.item(1, 7)->text(), "CAIO");
  // The operator of 000024 is not in adm. The sale has to stay in the list with a blank name; a
  // join that dropped it would also take its 20,00 out of the totals.
  EXPECT_EQ(g.item(0, 7)->text(), "");
  EXPECT_EQ(g.item(2, 0)->background().color(), QColor(255, 145, 145));
  EXPECT_EQ(g.item(3, 0)->background().color(), QColor(187, 255, 187));
  // Moving the current row is enough to write the line of who authorised, and moving on to an
  // active sale has to clear it again.
  lista.DBGrid1->setCurrentCell(2, 0);
  EXPECT_EQ(lista.pnMen->text(), "Cancelamento autorizado por: GERENTE");
  lista.DBGrid1->setCurrentCell(3, 0);
  EXPECT_EQ(lista.pnMen->text(), "");
}

// The report's totals: the cancelled sales apart, the others summed, each
// day with its own total and count. It is previewed first and printed from
// the preview where the till's reports go (a PDF on this till's file port).
TEST_F(ListaDeVendas, RelatorioComOsTotaisDaLista) {
  TfrmCupom_Menu lista(frmmodulo->Conexao_pdv);
  lista.FormShow();
  lista.dataini->setDate(QDate::currentDate().addDays(-1));
  lista.btnOKClick();
  // Seven sales were planted, and the receipt 000023 is not among them.
  ASSERT_EQ(lista.Linhas().size(), 6u);
  const TDateTime ontem = Date() - 1, hoje = Date();
  const std::string pdf = caixa.Pasta + "PDF/Vendas-" + FormatDateTime("yyyymmdd", ontem) + "-" +
                          FormatDateTime("yyyymmdd", hoje) + ".pdf";
  // Only seen: nothing printed.
  const auto vista = relteste::CapturarVisualizacao();
  // This capture does not print, so the click has to end in a preview and leave no file.
  lista.btnImprimirClick();
  EXPECT_EQ(vista->Titulo.toStdString(), "Relatório de Vendas");
  EXPECT_GE(vista->Paginas, 1);
  EXPECT_EQ(vista->BotoesImprimir, 1);
  EXPECT_FALSE(FileExists(pdf));
  // Printed from the preview.
  const auto impressa = relteste::CapturarVisualizacao(true);
  // The same click, now with the capture told to press print in the preview; the PDF comes from
  // there.
  lista.btnImprimirClick();
  EXPECT_TRUE(impressa->Imprimiu);
  ASSERT_TRUE(FileExists(pdf));
  EXPECT_TRUE(caixa.Mostrou(pdf));
  const std::string texto = Compacto(TextoDoPDF(pdf));
  // The period's figures follow from the planted sales. SubTotal is the products of the active
  // ones, 100 + 30 + 20 + 12,50 = 162,50; less 10,00 of discounts and plus 5,00 of surcharges it
  // gives 157,50, which is also 145,00 + 12,50 of the two days. The cancelled ones, 50 + 8 =
  // 58,00, enter neither these sums nor the ticket counts.
  for (const std::string& esperado :
       {std::string("Relatório de Vendas"), std::string("Operador: Todos"), std::string("Situação: Todas"),
        "Período: " + FormatDateTime("dd/mm/yy", ontem) + " à " + FormatDateTime("dd/mm/yy", hoje),
        // today: 90 + 35 + 20 active, 50 cancelled; yesterday: 12,50 active, 8 cancelled
        std::string("Total do Período: R$ 145,00 3 TICKETS."), std::string("Canceladas no dia: R$ 50,00"),
        std::string("Total do Período: R$ 12,50 1 TICKETS."), std::string("Canceladas no dia: R$ 8,00"),
        std::string("Canceladas R$ 58,00"), std::string("SubTotal R$ 162,50"), std::string("Descontos R$ 10,00"),
        std::string("Acréscimos R$ 5,00"), std::string("Total R$ 157,50"), std::string("JOANA"),
        std::string("CANCELADA")})
    EXPECT_NE(texto.find(esperado), std::string::npos) << esperado << "\n" << texto;
  // Today's day first, as the list.
  EXPECT_LT(texto.find("Data: " + FormatDateTime("dd/mm/yyyy", hoje)),
            texto.find("Data: " + FormatDateTime("dd/mm/yyyy", ontem)));

  // Only the cancelled: their sum is the "Canceladas" total, nothing else.
  lista.CbSituacao->setCurrentIndex(2);
  // With the period back to today alone, yesterday's cancelled 8,00 drops out and 50,00 is left.
  lista.dataini->setDate(QDate::currentDate());
  lista.btnOKClick();
  // What the preview showed is not looked at this time; the capture is needed for its press on
  // print, which writes the PDF read next.
  relteste::CapturarVisualizacao(true);
  lista.btnImprimirClick();
  // The file's name carries both dates, so this report of one day does not fall on the two-day one
  // printed above.
  const std::string so = Compacto(TextoDoPDF(caixa.Pasta + "PDF/Vendas-" + FormatDateTime("yyyymmdd", hoje) + "-" +
                                             FormatDateTime("yyyymmdd", hoje) + ".pdf"));
  EXPECT_NE(so.find("Situação: Canceladas"), std::string::npos) << so;
  EXPECT_NE(so.find("Canceladas R$ 50,00"), std::string::npos) << so;
  EXPECT_NE(so.find("Total R$ 0,00"), std::string::npos) << so;
}

TEST_F(ListaDeVendas, ListaVaziaNaoImprime) {
  TfrmCupom_Menu lista(frmmodulo->Conexao_pdv);
  lista.FormShow();
  // Printed without filtering first: the shop has sales, but the list is empty until the filter
  // runs.
  lista.btnImprimirClick();
  EXPECT_TRUE(caixa.Mostrou("Nenhuma venda na lista"));
  EXPECT_TRUE(Arquivos(caixa.Pasta + "PDF", ".pdf").empty());
}

// A till whose sales of the period are all receipts is told where they are,
// on the list and instead of an empty report.
TEST_F(Listas, VendasEmComprovantesSaoIndicadasNoLugarDeUmRelatorioVazio) {
  Grava({"000030", 0, 0, 2, 5, 0, 70, 0, 0, 70});
  Grava({"000031", 0, 1, 2, 5, 0, 10, 0, 0, 10});
  Inicia();
  TfrmCupom_Menu lista(frmmodulo->Conexao_pdv);
  lista.FormShow();
  lista.btnOKClick();
  EXPECT_TRUE(lista.Linhas().empty());
  // The panel and the message on printing use the same constant, so the operator reads the same
  // words in both places.
  EXPECT_EQ(lista.pnMen->text().toStdString(), VENDAS_EM_COMPROVANTES);
  lista.btnImprimirClick();
  EXPECT_TRUE(caixa.Mostrou(VENDAS_EM_COMPROVANTES));
  EXPECT_TRUE(Arquivos(caixa.Pasta + "PDF", ".pdf").empty());
  // A day with none of them: nothing to say but that the list is empty.
  lista.dataini->setDate(QDate::currentDate().addDays(-3));
  // The last date has to move as well; left at today, the period would still include the two
  // receipts.
  lista.datafin->setDate(QDate::currentDate().addDays(-2));
  lista.btnOKClick();
  EXPECT_EQ(lista.pnMen->text().toStdString(), "");
  // Emptied so that the message found next belongs to this click and not to the one before.
  caixa.Mensagens.clear();
  lista.btnImprimirClick();
  EXPECT_TRUE(caixa.Mostrou("Nenhuma venda na lista: escolha o período e filtre antes de imprimir."));
}

// ============================================================ payment means

// Two payments alike on one day are two payments; cancelled sales and
// other tills are left out.
TEST_F(Listas, MeiosDePagamentoSomamCadaPagamento) {
  TfrmVenda& v = Inicia();
  // Three equal payments on one day, numbered 000123 to 000125. Alike in means, type, date and
  // amount, they would collapse into one if the query dropped duplicates.
  for (int i = 0; i < 3; ++i) {
    Registra(v, {"6"});
    Paga(v, 0, 15);
  }
  ASSERT_EQ(Conta("select count(*) from cupom"), 3);
  caixa.Executa("update cupom set cancelado = 1 where numero = '000125'");
  Registra(v, {"6", "6"});
  // Paid by another means on purpose: if this sale, given to another till just below, slipped into
  // the report, it would show as a second line.
  Paga(v, 1, 30);
  caixa.Executa("update cupom set ecf = 'OUTRO' where numero = '000126'");
  const std::vector<TfrmMeios_Pagamento::TLinha> linhas = TfrmMeios_Pagamento::Totais(caixa.Banco(), frmmodulo->Ajustes.Serie, Date(), Date());
  ASSERT_EQ(linhas.size(), 1u);
  EXPECT_EQ(linhas[0].Forma, "DINHEIRO");
  EXPECT_EQ(linhas[0].Tipo, "CUPOM NAO FISCAL");
  // Two payments of 15,00: the third one's sale is cancelled.
  EXPECT_EQ(linhas[0].Total, Currency(30));
  EXPECT_TRUE(TfrmMeios_Pagamento::Totais(caixa.Banco(), frmmodulo->Ajustes.Serie, Date() - 2, Date() - 1).empty());

  // Imprime works from the lines it is given and returns the path of the PDF it wrote.
  const std::string pdf = TfrmMeios_Pagamento::Imprime(linhas, frmmodulo->Ajustes.Serie, Date(), Date());
  ASSERT_FALSE(pdf.empty());
  const std::string texto = Compacto(TextoDoPDF(pdf));
  EXPECT_NE(texto.find("MEIOS DE PAGAMENTO"), std::string::npos) << texto;
  EXPECT_NE(texto.find("Periodo: " + FormatDateTime("dd/mm/yyyy", Date()) + " a " +
                       FormatDateTime("dd/mm/yyyy", Date())),
            std::string::npos)
      << texto;
  EXPECT_NE(texto.find("DINHEIRO CUPOM NAO FISCAL " + FormatDateTime("dd/mm/yyyy", Date()) + " 30,00"),
            std::string::npos)
      << texto;
  EXPECT_NE(texto.find("Total do Periodo................: R$ 30,00"), std::string::npos) << texto;
}

// What the drawer holds by means: the change comes off the cash (off a
// sale's cash line, or as change when the sale had none), a receipt by the
// means it came in, supplies in and withdrawals out; the cash in the drawer
// at the end.
TEST_F(Listas, MeiosDePagamentoMostramOQueFicaNaGaveta) {
  TfrmVenda& v = Inicia();
  Registra(v, {"6"});
  Paga(v, 0, 20);  // 15,00 paid with 20,00
  const Variant hoje = Variant::FromDateTime(Date());
  // Plants a sale with its payments. Grava does not write the till's serial number, and the report
  // leaves out sales of other tills, so ecf is set afterwards together with the change. The sale's
  // own values can stay at zero because the report takes its amounts from cupom_forma and
  // valor_troco.
  auto venda = [&](const std::string& numero, double troco, const std::vector<std::tuple<std::string, int, double>>& formas) {
    Grava({numero, 0, 0, 2, 5, 0, 0, 0, 0, 0});
    caixa.Executa("update cupom set ecf = :ecf, valor_troco = :troco where numero = :numero",
                  {{"ecf", frmmodulo->Ajustes.Serie}, {"troco", troco}, {"numero", numero}});
    // Numbers the payments within the sale. Elements of a braced list are evaluated from left to
    // right, so the ++n in the key comes before the n stored as prestacao: the first payment of
    // 000201 gets the key CX0002011 and number 1.
    int n = 0;
    for (const auto& [forma, tipo, valor] : formas)
      caixa.Executa("insert into cupom_forma (codigo, cod_cupom, forma, valor, prestacao, tipo, forma_tipo, ex) values"
                    " (:codigo, :cupom, :forma, :valor, :n, 'CUPOM NAO FISCAL', :tipo, 0)",
                    {{"codigo", "CX" + numero + IntToStr(++n)}, {"cupom", "CX" + numero}, {"forma", forma},
                     {"valor", valor}, {"n", n}, {"tipo", tipo}});
  };
  // The 5,00 of change comes off the cash line, 25 - 5 = 20, and the card keeps its 30,00.
  venda("000201", 5, {{"CARTAO CREDITO", 2, 30}, {"DINHEIRO", 0, 25}});
  // With no cash line to take it from, the 2,50 of change appears as a TROCO line of its own,
  // negative and in cash.
  venda("000202", 2.5, {{"TROCA", 10, 10}});  // a voucher worth more than the sale
  auto documento = [&](const std::string& codigo, const std::string& ecf, const std::string& indice,
                       const std::string& descricao, double valor) {
    caixa.Executa("insert into nao_fiscal (codigo, ecf, data, indice, descricao, valor, hora, denominacao) values"
                  " (:codigo, :ecf, :data, :indice, :descricao, :valor, :data, 'CN')",
                  {{"codigo", codigo}, {"ecf", ecf}, {"data", hoje}, {"indice", indice}, {"descricao", descricao},
                   {"valor", valor}});
  };
  documento(frmmodulo->Ajustes.Serie + "SUP0", frmmodulo->Ajustes.Serie, "SU", "SUPRIMENTO", 100);
  // Recorded as a positive amount; the report is what turns the withdrawal into -30,00.
  documento(frmmodulo->Ajustes.Serie + "SAN0", frmmodulo->Ajustes.Serie, "SA", "SANGRIA", 30);
  // The receipt's ecf is not the till's serial number, which shows only at the start of its key.
  // Its 140,00 is not listed as one amount but by the two means planted below, 40 + 100.
  documento(frmmodulo->Ajustes.Serie + "REC1", "NAO FISCAL", "RC", "RECEBIMENTO", 140);
  // Its key begins with the receipt's own key and its value is zero: it must add no line and must
  // not make the receipt count twice.
  documento(frmmodulo->Ajustes.Serie + "REC1RG", "NAO FISCAL", "RG", "RELATÓRIO GERENCIAL", 0);
  int n = 0;
  for (const auto& [forma, tipo, valor] : std::vector<std::tuple<std::string, int, double>>{
           {"DINHEIRO", 0, 40}, {"BANCO", 10, 100}})
    caixa.Executa("insert into cupom_forma (codigo, cod_cupom, forma, valor, prestacao, tipo, forma_tipo, ex) values"
                  " (:codigo, :cupom, :forma, :valor, :n, 'RECEBIMENTO', :tipo, 0)",
                  {{"codigo", frmmodulo->Ajustes.Serie + "REC1" + IntToStr(++n)}, {"cupom", frmmodulo->Ajustes.Serie + "REC1"}, {"forma", forma},
                   {"valor", valor}, {"n", n}, {"tipo", tipo}});

  const std::vector<TfrmMeios_Pagamento::TLinha> linhas = TfrmMeios_Pagamento::Totais(caixa.Banco(), frmmodulo->Ajustes.Serie, Date(), Date());
  std::vector<std::string> vistas;
  for (const auto& l : linhas)
    vistas.push_back(l.Forma + "|" + l.Tipo + "|" + l.Total.ToString(2) + (l.Dinheiro ? "|em dinheiro" : ""));
  // Cash from sales and cash from receipts stay on separate lines because the type is part of the
  // grouping: 35,00 is 15 from the first sale plus 20 from 000201, and 40,00 is the receipt's. The
  // mark of cash is also on the withdrawal, the supply and the change, which is how they reach the
  // drawer's sum.
  EXPECT_EQ(vistas, (std::vector<std::string>{"BANCO|RECEBIMENTO|100.00",
                                              "CARTAO CREDITO|CUPOM NAO FISCAL|30.00",
                                              "DINHEIRO|CUPOM NAO FISCAL|35.00|em dinheiro",
                                              "DINHEIRO|RECEBIMENTO|40.00|em dinheiro",
                                              "SANGRIA|SANGRIA|-30.00|em dinheiro",
                                              "SUPRIMENTO|SUPRIMENTO|100.00|em dinheiro",
                                              "TROCA|CUPOM NAO FISCAL|10.00",
                                              "TROCO|CUPOM NAO FISCAL|-2.50|em dinheiro"}));
  // 15 + (25 - 5) in the sales' cash, 40 received, 100 in, 30 out, 2,50 of
  // change given on the voucher.
  EXPECT_EQ(TfrmMeios_Pagamento::DinheiroEmCaixa(linhas), Currency(142.5));
  const std::string texto = Compacto(TextoDoPDF(TfrmMeios_Pagamento::Imprime(linhas, frmmodulo->Ajustes.Serie, Date(), Date())));
  EXPECT_NE(texto.find("DINHEIRO NO CAIXA...............: R$ 142,50"), std::string::npos) << texto;
}

TEST_F(Listas, MeiosDePagamentoPorFormaComTotalDeCadaUma) {
  // The lines are made by hand, so this looks at the printing alone. They come ordered by means,
  // with each means' days together.
  const std::vector<TfrmMeios_Pagamento::TLinha> linhas = {
      {"CARTAO CREDITO", "CUPOM NAO FISCAL", Date() - 1, Currency(10)},
      {"CARTAO CREDITO", "CUPOM NAO FISCAL", Date(), Currency(25.5)},
      {"DINHEIRO", "CUPOM NAO FISCAL", Date(), Currency(1234.5)}};
  Inicia();
  const std::string texto = Compacto(TextoDoPDF(TfrmMeios_Pagamento::Imprime(linhas, frmmodulo->Ajustes.Serie, Date() - 1, Date())));
  // The two days of card sum to 10,00 + 25,50 = 35,50. The cash amount is above a thousand to show
  // the separator, 1.234,50.
  const size_t credito = texto.find("Total do Periodo................: R$ 35,50");
  const size_t dinheiro = texto.find("Total do Periodo................: R$ 1.234,50");
  ASSERT_NE(credito, std::string::npos) << texto;
  ASSERT_NE(dinheiro, std::string::npos) << texto;
  // Checks the layout by position: a means' days come before its total, and the next means starts
  // after that total.
  EXPECT_LT(texto.find("25,50"), credito);
  EXPECT_GT(texto.find("DINHEIRO"), credito);
}

// A second report of the same dates (the day's payments grew meanwhile) is
// written beside the first, which stays as it was; the operator is told
// where each one went.
TEST_F(Listas, MeiosDePagamentoDasMesmasDatasGuardaOsDois) {
  Inicia();
  std::vector<std::string> arquivos, textos;
  for (const double dinheiro : {15.0, 30.0}) {
    const std::vector<TfrmMeios_Pagamento::TLinha> linhas = {
        {"DINHEIRO", "CUPOM NAO FISCAL", Date(), Currency(dinheiro)}};
    arquivos.push_back(TfrmMeios_Pagamento::Imprime(linhas, frmmodulo->Ajustes.Serie, Date(), Date()));
  }
  const std::string nome = caixa.Pasta + "PDF/MeiosPagamento-" + FormatDateTime("yyyymmdd", Date()) + "-" +
                           FormatDateTime("yyyymmdd", Date());
  // The second file takes a suffix instead of the first one's name. The listing of the folder that
  // follows has to match exactly, so no third file may appear either.
  EXPECT_EQ(arquivos, (std::vector<std::string>{nome + ".pdf", nome + "_2.pdf"}));
  EXPECT_EQ(Arquivos(caixa.Pasta + "PDF", ".pdf"), arquivos);
  EXPECT_NE(Compacto(TextoDoPDF(arquivos[0])).find("R$ 15,00"), std::string::npos);
  EXPECT_NE(Compacto(TextoDoPDF(arquivos[1])).find("R$ 30,00"), std::string::npos);
  for (const std::string& arquivo : arquivos)
    EXPECT_TRUE(caixa.Mostrou("Documento \"Meios de Pagamento\" gravado em PDF:\r" + arquivo)) << arquivo;
}

// Enter in the first date moves to the second, Enter in the second runs
// "Ok": a period without payments is told, nothing printed; one with
// payments gives the report and closes the dialog.
TEST_F(Listas, MeiosDePagamentoPeloTeclado) {
  TfrmVenda& v = Inicia();
  // The checks inside the dialog run in the hook and leave their results here. Both start false,
  // so the test also fails if the dialog never opens.
  bool naData = false, avisou = false;
  caixa.Formulario = [&](QDialog& form) {
    auto* m = dynamic_cast<TfrmMeios_Pagamento*>(&form);
    if (!m) return;
    EXPECT_EQ(m->ed_data_ini->date(), QDate::currentDate());
    QTest::keyClick(m->ed_data_ini, Qt::Key_Return);
    // focusWidget() gives the field the dialog would send keys to, and so does not need the window
    // to be the active one, as hasFocus() would.
    naData = m->focusWidget() == m->ed_data_fim;
    QTest::keyClick(m->ed_data_fim, Qt::Key_Return);
    avisou = caixa.Mostrou("Nenhum pagamento deste caixa no período.");
    // A period without payments leaves the dialog open, and Executar would not return until it
    // closes.
    form.reject();
  };
  TfrmMeios_Pagamento::Executar(frmmodulo->CaixaDaVenda(), nullptr);
  EXPECT_TRUE(naData);
  EXPECT_TRUE(avisou);
  EXPECT_TRUE(Arquivos(caixa.Pasta + "PDF", ".pdf").empty());

  Registra(v, {"6"});
  Paga(v, 0, 15);
  // Neither Accepted nor Rejected, so a dialog that never opened cannot pass for one that was
  // accepted.
  int resultado = -1;
  caixa.Formulario = [&](QDialog& form) {
    auto* m = dynamic_cast<TfrmMeios_Pagamento*>(&form);
    if (!m) return;
    QTest::keyClick(m->ed_data_ini, Qt::Key_Return);
    QTest::keyClick(m->ed_data_fim, Qt::Key_Return);
    resultado = form.result();
    // If the report did not close the dialog, it is closed here, so that the test fails on the
    // result below instead of waiting for ever.
    if (resultado != QDialog::Accepted) form.reject();
  };
  TfrmMeios_Pagamento::Executar(frmmodulo->CaixaDaVenda(), nullptr);
  EXPECT_EQ(resultado, QDialog::Accepted);
  const std::vector<std::string> pdfs = Arquivos(caixa.Pasta + "PDF", ".pdf");
  // Counted by name so that any other PDF in the folder does not enter the count.
  EXPECT_EQ(std::count_if(pdfs.begin(), pdfs.end(),
                          [](const std::string& p) { return p.find("MeiosPagamento") != std::string::npos; }),
            1);
}

// ============================================================ the sale screen's commands

TEST_F(Listas, TelaDeVendaAbreAListaEOsMeiosDePagamento) {
  std::vector<std::string> telas;
  // Set before the till starts, so any dialog opened on the way would be recorded too and break
  // the exact comparison. Each one is closed at once, since the command that opened it waits for
  // its end.
  caixa.Formulario = [&](QDialog& form) {
    telas.push_back(form.objectName().toStdString());
    form.reject();
  };
  TfrmVenda& v = Inicia();
  Tecla(v.ed_barra, Qt::Key_P, Qt::ControlModifier);
  EXPECT_EQ(telas, std::vector<std::string>{"frmCupom_Menu"});
  // The command is found by its text among the screen's actions. If the text changes, nothing is
  // triggered and the comparison below fails for want of the second dialog.
  for (QAction* a : v.actions())
    if (a->text() == "Meios de Pagamento") a->trigger();
  EXPECT_EQ(telas, (std::vector<std::string>{"frmCupom_Menu", "frmMeios_Pagamento"}));
}

}  // namespace
