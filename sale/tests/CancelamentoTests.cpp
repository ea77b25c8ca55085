// Cancelling each kind of sale: the open one, a receipt (also of an earlier
// business day), an authorised NFC-e through the authority's event (from the
// sale screen and from the NFC-e manager), a SAT CF-e; and the reprint.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <set>

#include "Caixa.h"
#include "Documentos.h"
#include "Retaguarda.h"
#include "app/Estado.h"
#include "app/modulo.h"
#include "app/senha_supervisor.h"
#include "fiscal/nfe/VexoNFe.h"
#include "fiscal/base/VexoUtil.h"
#include "sale/CancelamentoNFCe.h"
#include "sale/ImportacaoRetaguarda.h"
#include "sale/notasconsumidor.h"
#include "sale/venda.h"
#include "sat/VexoSAT.h"
#include "testing/nfe/NFeComponenteTeste.h"
#include "testing/CupsServer.h"
#include "testing/SefazNFe.h"

namespace {

const char* const CJustificativa = "Cliente desistiu da compra no caixa";

std::string TextoDoPDF(const std::string& arquivo) {
  return fake::RunTool("pdftotext -layout " + fake::ShellQuote(arquivo) + " -").Output;
}

// The exchanges kept in the save folder: each name (what comes before the
// part) with its parts ("ped-sit", "sit", ...); a file the till left under
// the component's own name ("1-env-lot.xml", "<key>-sit.xml",
// "<time>-sta.xml") fails the test.
std::map<std::string, std::set<std::string>> Trocas(const std::string& pasta) {
  // Written after the cashier's wait.
  frmmodulo->VEXONFCe->AguardarRegistros();
  static const std::regex nome("(.+?)-(env-lot|pro-lot|ped-eve|eve|ped-sit|sit|ped-sta|sta)\\.xml");
  static const std::regex doComponente("(\\d{1,2}|\\d{14}|\\d{44})-(env-lot|pro-lot|ped-eve|eve|ped-sit|sit|ped-sta|sta)\\.xml");
  std::map<std::string, std::set<std::string>> trocas;
  for (const auto& e : std::filesystem::directory_iterator(pasta)) {
    const std::string arquivo = e.path().filename().string();
    EXPECT_FALSE(std::regex_match(arquivo, doComponente)) << arquivo;
    std::smatch partes;
    if (std::regex_match(arquivo, partes, nome)) trocas[partes[1].str()].insert(partes[2].str());
  }
  return trocas;
}

class Cancelamento : public ::testing::Test {
protected:
  void SetUp() override {
    PreparaLoja(caixa);
  }
  TfrmVenda& Inicia() {
    caixa.Inicia();
    return caixa.Venda();
  }
  int64_t Conta(const std::string& sql) { return caixa.Valor(sql).AsInteger(); }
  std::string Campo(const std::string& sql) { return caixa.Valor(sql).AsString(); }
  TCaixa caixa;
};

TEST_F(Cancelamento, VendaAbertaFicaGravadaCanceladaComItensEFormas) {
  TfrmVenda& v = Inicia();
  Registra(v, {"6", "1"});
  frmmodulo->Ajustes.Supervisor = 7;
  v.Cancela_cupom_aberto();
  EXPECT_FALSE(v.Venda.Aberta);
  ASSERT_EQ(Conta("select count(*) from cupom"), 1);
  EXPECT_EQ(Campo("select numero from cupom"), "000123");
  EXPECT_EQ(Conta("select cancelado from cupom"), 1);
  EXPECT_EQ(Conta("select canc_ex from cupom"), 1);
  EXPECT_EQ(Conta("select cod_sup_aut from cupom"), 7);
  EXPECT_EQ(Conta("select count(*) from cupom_item where cancelado = 1"), 2);
  EXPECT_EQ(Conta("select count(*) from cupom_temp"), 0);
  EXPECT_EQ(Campo("select pdv_aberto from parametros"), "NAO");
  EXPECT_NE(fake::ReadBinaryFile(caixa.PortaImpressora()).find("VENDA CANCELADA"), std::string::npos);
}

// The given-up sale's header comes from the routine the confirmation uses:
// its figures as they stood, nothing paid back, no consumer and no document.
TEST_F(Cancelamento, VendaAbertaGravaOCabecalhoSemConsumidorNemDocumento) {
  TfrmVenda& v = Inicia();
  Registra(v, {"6", "1"});
  struct TVoltaOperador {
    int Antes = frmmodulo->Ajustes.Operador;
    ~TVoltaOperador() { frmmodulo->Ajustes.Operador = Antes; }
  } volta;
  frmmodulo->Ajustes.Operador = 3;
  v.Cancela_cupom_aberto();
  ASSERT_EQ(Conta("select count(*) from cupom"), 1);
  EXPECT_DOUBLE_EQ(caixa.Valor("select valor_produto from cupom").AsFloat(), 36.99);
  EXPECT_DOUBLE_EQ(caixa.Valor("select valor_total from cupom").AsFloat(), 36.99);
  EXPECT_DOUBLE_EQ(caixa.Valor("select valor_pago from cupom").AsFloat(), 36.99);
  EXPECT_DOUBLE_EQ(caixa.Valor("select valor_troco from cupom").AsFloat(), 0);
  EXPECT_EQ(Conta("select qtde_item from cupom"), 2);
  EXPECT_EQ(Conta("select cod_vendedor from cupom"), 3);
  EXPECT_EQ(Conta("select cod_operador from cupom"), 3);
  EXPECT_EQ(Conta("select count(*) from cupom where cpf_consumidor is null and nome_consumidor is null and "
                  "nfce_num is null and nfce_serie is null and chave_nfce is null and offline is null"),
            1);
}

TEST_F(Cancelamento, AbastecimentoImportadoCanceladoAbertoFicaCancelado) {
  TfrmVenda& v = Inicia();
  Registra(v, {"6"});
  v.LancaAbastecimento = true;
  v.Cancela_cupom_aberto();
  EXPECT_FALSE(v.LancaAbastecimento);
  ASSERT_EQ(Conta("select count(*) from cupom"), 1);
  EXPECT_EQ(Conta("select cancelado from cupom"), 1);
  EXPECT_EQ(Conta("select count(*) from cupom_temp"), 0);
}

// The fuel dispensing a line sold stays on its item row whether the sale is
// confirmed or given up while open: releasing a cancelled sale's dispensings
// reads it from there.
class AbastecimentoDoItem : public Cancelamento, public ::testing::WithParamInterface<bool> {};

TEST_P(AbastecimentoDoItem, FicaNaLinhaDaVenda) {
  const bool cancelada = GetParam();
  TfrmVenda& v = Inicia();
  ASSERT_TRUE(v.AbreVendaBloqueada());
  TItemRetaguarda item;
  item.Codigo = 6;
  item.Nome = "PRODUTO DE QUINZE";
  item.Unidade = "UN";
  item.CST = "000";
  item.Qtde = 1;
  item.Preco = item.Total = Currency(15.0);
  ASSERT_TRUE(ImportaDocumento(v.Caixa, v.Venda, v.Venda.Numero, v.Venda.Origem, {{item, 4711}}).empty());
  if (cancelada)
    v.Cancela_cupom_aberto();
  else
    Paga(v, 0, 15);
  ASSERT_EQ(Conta("select count(*) from cupom_item"), 1);
  EXPECT_EQ(Conta("select cancelado from cupom_item"), cancelada ? 1 : 0);
  EXPECT_EQ(Conta("select NUMABAST from cupom_item"), 4711);
}

INSTANTIATE_TEST_SUITE_P(ConfirmadaOuCancelada, AbastecimentoDoItem, ::testing::Bool());

// A pre-sale opened on the till and given up: only its own record ends
// cancelled, never the finished sale recorded later in the day, whether or
// not an earlier attempt had already written the open sale's record.
class CancelamentoPreVenda : public Cancelamento, public ::testing::WithParamInterface<bool> {};

TEST_P(CancelamentoPreVenda, SoCancelaASuaVenda) {
  // The pre-sale on a Firebird back office in the till's folder.
  TRetaguardaVenda retaguarda(caixa, true);
  TfrmVenda& v = Inicia();
  // Taken by the open sale below (000124 of till 1): its mark.
  retaguarda.Executa("insert into c000074 (codigo, tipo, situacao, cupom_fiscal) values ('000055', 0, 2, '001-000124')");
  Registra(v, {"6"});
  Paga(v, 0, 15);
  ASSERT_EQ(Conta("select count(*) from cupom where numero = '000123'"), 1);
  caixa.Executa("update cupom set data = :d", {{"d", Variant::FromDateTime(frmmodulo->Ajustes.Data + 1)}});
  Registra(v, {"6"});
  ASSERT_EQ(v.Venda.Numero, "000124");
  if (GetParam())
    caixa.Executa("insert into cupom (codigo, numero, cancelado, cod_caixa, data, hora) values "
                  "('ANTERIOR', '000124', 0, 1, :d, :d)",
                  {{"d", Variant::FromDateTime(frmmodulo->Ajustes.Data)}});
  // The open sale holds the pre-sale it took.
  v.Venda.Origem = {toPreVenda, "000055", std::nullopt, eoTomada};
  v.Cancela_cupom_aberto();
  EXPECT_FALSE(v.Venda.Aberta);
  EXPECT_EQ(retaguarda.Valor("select situacao from c000074").AsInteger(), 3);
  EXPECT_EQ(Conta("select cancelado from cupom where numero = '000123'"), 0);
  EXPECT_EQ(Conta("select count(*) from cupom where numero = '000124' and cancelado = 0"), 0);
  EXPECT_EQ(Conta("select count(*) from cupom where numero = '000124' and cancelado = 1"), 1);
}

INSTANTIATE_TEST_SUITE_P(RegistroDaVendaAberta, CancelamentoPreVenda, ::testing::Bool());

TEST_F(Cancelamento, ReciboDeOutroDiaEAtualizadoPelaChaveDaVenda) {
  TfrmVenda& v = Inicia();
  Registra(v, {"6"});
  Paga(v, 0, 15);
  ASSERT_EQ(Conta("select count(*) from cupom"), 1);
  // The next business day, the receipt of the day before is cancelled.
  frmmodulo->Ajustes.Data += 1;
  ASSERT_TRUE(v.Cancela_cupom_fechado("123"));
  EXPECT_EQ(Conta("select cancelado from cupom"), 1);
  EXPECT_EQ(Conta("select canc_ex from cupom"), 0);
  EXPECT_EQ(Conta("select count(*) from cupom_item where cancelado = 1"), 1);
}

// The cancellation report follows the till's printer: this till's printer is
// a file, so the report is a PDF in the till folder, even with a print
// server at hand.
TEST_F(Cancelamento, RelatorioDeCancelamentoSegueAImpressoraDoCaixa) {
  if (!fake::CupsServer::Available()) GTEST_SKIP() << "cupsd não está instalado";
  fake::CupsServer cups;
  cups.AddQueue("Bobina", true);
  TfrmVenda& v = Inicia();
  Registra(v, {"6"});
  Paga(v, 0, 15);
  ASSERT_TRUE(v.Cancela_cupom_fechado(""));
  const std::string pdf = caixa.Pasta + "PDF/Cancelamento-000123.pdf";
  ASSERT_TRUE(FileExists(pdf));
  const std::string texto = TextoDoPDF(pdf);
  // A non-fiscal receipt's.
  EXPECT_NE(texto.find("CUPOM NÃO FISCAL CANCELADO"), std::string::npos) << texto;
  EXPECT_EQ(texto.find("CUPOM FISCAL CANCELADO"), std::string::npos) << texto;
  EXPECT_NE(texto.find("Número: 000123"), std::string::npos) << texto;
  EXPECT_NE(texto.find("Sem Chave"), std::string::npos) << texto;
  EXPECT_NE(texto.find("R$15,00"), std::string::npos) << texto;
  // Handed to the queue, it would be one of its jobs by now.
  EXPECT_EQ(cups.JobsTaken("Bobina"), 0);
}

// A sale given up (true) or a receipt cancelled once (false) is refused the
// second time: nothing printed again, who authorised the first kept.
class VendaJaCancelada : public Cancelamento, public ::testing::WithParamInterface<bool> {};

TEST_P(VendaJaCancelada, NaoECanceladaDeNovo) {
  TfrmVenda& v = Inicia();
  Registra(v, {"6"});
  frmmodulo->Ajustes.Supervisor = 7;
  if (GetParam())
    v.Cancela_cupom_aberto();
  else {
    Paga(v, 0, 15);
    ASSERT_TRUE(v.Cancela_cupom_fechado(""));
  }
  ASSERT_EQ(Conta("select cancelado from cupom"), 1);
  const std::string pdf = caixa.Pasta + "PDF/Cancelamento-000123.pdf";
  if (FileExists(pdf)) DeleteFile(pdf);
  const std::string impresso = fake::ReadBinaryFile(caixa.PortaImpressora());
  frmmodulo->Ajustes.Supervisor = 9;
  EXPECT_FALSE(v.Cancela_cupom_fechado(""));
  EXPECT_EQ(Mensagem(v), "Cupom já cancelado!");
  EXPECT_EQ(Conta("select cod_sup_aut from cupom"), 7);
  EXPECT_FALSE(FileExists(pdf));
  EXPECT_EQ(fake::ReadBinaryFile(caixa.PortaImpressora()), impresso);
}

INSTANTIATE_TEST_SUITE_P(DesistidaOuRecibo, VendaJaCancelada, ::testing::Bool());

// A give-back that finds nothing to give back (the back office or another
// till changed the document meanwhile) ends the document's part in the sale
// and says so in the log.
TEST_F(Cancelamento, DevolucaoSemNadaADevolverFicaNoLog) {
  Inicia();
  for (const bool cancela : {false, true}) {
    TOrigemVenda origem{toPreVenda, "000055", std::nullopt, eoTomada};
    EXPECT_FALSE(PassoNaRetaguarda(caixa.Banco(), "000001", origem, PassoDevolve(cancela, eoTomada),
                                   [](TOrigemVenda&, const TTrabalhoDoPasso&, const TAntesDoCommit&) { return false; }));
    EXPECT_EQ(origem.Estado, eoDevolvida);
  }
  const std::string log = fake::ReadBinaryFile(caixa.Pasta + "logPDV.txt");
  const std::string linha = "pré-venda nº 000055 já não estava com esta venda; nada foi devolvido.";
  const size_t primeira = log.find(linha);
  ASSERT_NE(primeira, std::string::npos) << log;
  EXPECT_NE(log.find(linha, primeira + 1), std::string::npos) << log;
}

// One statement of the program cancels a recorded sale, the one routine's:
// a copy elsewhere would leave the sale's items, vouchers or dispensings
// behind, or miss its way to the back office.
TEST(CancelamentoDaVendaGravada, UmaSoInstrucaoCancelaUmaVenda) {
  namespace fs = std::filesystem;
  const std::regex cancela(R"(update\s+cupom\s+set[^"]*cancelado\s*=\s*1)", std::regex::icase);
  const fs::path raiz = QUORSYS_SOURCE_DIR;
  std::vector<std::string> achadas;
  for (auto i = fs::recursive_directory_iterator(raiz); i != fs::recursive_directory_iterator(); ++i) {
    const std::string nome = i->path().filename().string();
    // Build folders, the repository's own data and the tests' fixtures.
    if (i->is_directory() && ((i.depth() == 0 && (nome.starts_with("build") || nome.starts_with("."))) ||
                              nome == "tests")) {
      i.disable_recursion_pending();
      continue;
    }
    if (i->path().extension() != ".cpp" && i->path().extension() != ".h") continue;
    const std::string texto = fake::ReadBinaryFile(i->path().string());
    const auto n = std::distance(std::sregex_iterator(texto.begin(), texto.end(), cancela), std::sregex_iterator());
    for (std::ptrdiff_t k = 0; k < n; ++k) achadas.push_back(fs::relative(i->path(), raiz).string());
  }
  EXPECT_EQ(achadas, std::vector<std::string>{"sale/VendaGravada.cpp"});
}

TEST_F(Cancelamento, NumeroDesconhecidoNaoAchaVenda) {
  TfrmVenda& v = Inicia();
  EXPECT_FALSE(v.Cancela_cupom_fechado("0' or '1'='1"));
  EXPECT_EQ(Mensagem(v), "Cupom não encontrado!");
}

class CancelamentoNFCe : public Cancelamento {
protected:
  CancelamentoNFCe() : sefaz(nfeteste::CPastaSchemas) {}
  void SetUp() override {
    Cancelamento::SetUp();
    PreparaNFCe(caixa, sefaz);
  }
  fake::SefazNFe sefaz;
};

TEST_F(CancelamentoNFCe, PelaTelaDeVendaComEvento135) {
  TfrmVenda& v = Inicia();
  Registra(v, {"6"});
  Paga(v, 0, 15);
  const std::string chave = Campo("select chave_nfce from cupom");
  ASSERT_EQ(sefaz.DocumentStatus(chave), 100);
  const std::string transmitida =
      PastaNFCe(caixa) + "Transmitidas/" + FormatDateTime("yyyymm", Now()) + "/" + chave + "-nfe.xml";
  ASSERT_TRUE(FileExists(transmitida));

  // Giving up the justification changes nothing.
  EXPECT_FALSE(v.Cancela_cupom_fechado(""));
  EXPECT_EQ(sefaz.DocumentStatus(chave), 100);
  EXPECT_EQ(Conta("select cancelado from cupom"), 0);

  caixa.Entradas = {CJustificativa};
  ASSERT_TRUE(v.Cancela_cupom_fechado(""));
  EXPECT_EQ(sefaz.DocumentStatus(chave), 101);
  EXPECT_EQ(Conta("select cancelado from cupom"), 1);
  EXPECT_EQ(Campo("select nfce_cancelada from cupom"), "S");
  EXPECT_EQ(Conta("select count(*) from cupom_item where cancelado = 1"), 1);
  EXPECT_FALSE(FileExists(transmitida));
  EXPECT_EQ(Arquivos(PastaNFCe(caixa) + "Canceladas", chave + "-nfe.xml").size(), 1u);
  EXPECT_TRUE(caixa.Mostrou("Mensagem: Cancelamento de NF-e homologado"));
  // A second cancellation is refused.
  EXPECT_FALSE(v.Cancela_cupom_fechado(""));
  EXPECT_TRUE(caixa.Mostrou("NFCe já Cancelada"));
}

TEST_F(CancelamentoNFCe, PeloGerenciadorComSupervisor) {
  caixa.Executa("insert into adm (codigo, info1, info2, info3, info4, situacao) values (2, 'ANA', '9876', '4', 'ANA', 1)");
  TfrmVenda& v = Inicia();
  Registra(v, {"6"});
  Paga(v, 0, 15);
  const std::string chave = Campo("select chave_nfce from cupom");
  caixa.Formulario = [](QDialog& form) {
    if (auto* s = dynamic_cast<TfrmSenha_Supervisor*>(&form)) {
      s->findChild<QLineEdit*>("ed_senha")->setText("9876");
      QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      s->ed_senhaKeyPress(&enter);
    }
  };
  TfrmNotasconsumidor notas(v.Caixa);
  notas.FormShow();
  notas.btnOKClick();
  ASSERT_EQ(notas.Linhas().size(), 1u);
  notas.DBGrid1->selectRow(0);
  caixa.Entradas = {CJustificativa};
  notas.btnCancelarClick();
  EXPECT_EQ(sefaz.DocumentStatus(chave), 101);
  EXPECT_EQ(Campo("select nfce_cancelada from cupom"), "S");
  EXPECT_EQ(Conta("select cod_sup_aut from cupom"), 2);
  notas.DBGrid1->selectRow(0);
  notas.ds_nfceDataChange();
  EXPECT_EQ(notas.pnMen->text().toStdString(), "Cancelamento autorizado por: ANA");
  EXPECT_EQ(TfrmNotasconsumidor::CorDaLinha(notas.Linhas()[0]), QColor(255, 145, 145));
}

// The authority registers the cancellation, but its protocol query still
// answers the document authorised: the sale is cancelled all the same, with
// the event's protocol, and the lag is logged.
TEST_F(CancelamentoNFCe, EventoRegistradoComConsultaAtrasadaCancelaAVenda) {
  TfrmVenda& v = Inicia();
  Registra(v, {"6"});
  Paga(v, 0, 15);
  const std::string chave = Campo("select chave_nfce from cupom");
  const std::string autorizacao = Campo("select nfce_protocolo from cupom");
  const std::string transmitida =
      PastaNFCe(caixa) + "Transmitidas/" + FormatDateTime("yyyymm", Now()) + "/" + chave + "-nfe.xml";
  ASSERT_TRUE(FileExists(transmitida));
  sefaz.QueueSituation(100);
  caixa.Entradas = {CJustificativa};
  ASSERT_TRUE(v.Cancela_cupom_fechado(""));
  EXPECT_EQ(sefaz.DocumentStatus(chave), 101);
  EXPECT_EQ(Conta("select cancelado from cupom"), 1);
  EXPECT_EQ(Campo("select nfce_cancelada from cupom"), "S");
  EXPECT_EQ(Conta("select count(*) from cupom_item where cancelado = 1"), 1);
  EXPECT_TRUE(caixa.Mostrou("Mensagem: Cancelamento de NF-e homologado"));
  EXPECT_FALSE(FileExists(transmitida));
  // The cancelled document carries the event's protocol and time as sent.
  const std::vector<std::string> canceladas = Arquivos(PastaNFCe(caixa) + "Canceladas", chave + "-nfe.xml");
  ASSERT_EQ(canceladas.size(), 1u);
  const std::string xml = fake::ReadBinaryFile(canceladas[0]);
  const std::vector<std::string> eventos = Arquivos(PastaNFCe(caixa) + "Canceladas", "-procEventoNFe.xml");
  ASSERT_EQ(eventos.size(), 1u);
  const std::string evento = fake::ReadBinaryFile(eventos[0]);
  const std::string protocolo = RetornarConteudoEntre(SeparaDados(evento, "retEvento"), "<nProt>", "</nProt>");
  const std::string registro = RetornarConteudoEntre(evento, "<dhRegEvento>", "</dhRegEvento>");
  ASSERT_FALSE(protocolo.empty());
  EXPECT_NE(protocolo, autorizacao);
  EXPECT_NE(xml.find("<dhRecbto>" + registro + "</dhRecbto><nProt>" + protocolo + "</nProt>"), std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<cStat>135</cStat>"), std::string::npos) << xml;
  const fake::ToolResult schema = fake::RunTool("xmllint --noout --schema " +
                                                fake::ShellQuote(nfeteste::CPastaSchemas + "/procNFe_v4.00.xsd") + " " +
                                                fake::ShellQuote(canceladas[0]));
  EXPECT_EQ(schema.ExitCode, 0) << schema.Errors;
  EXPECT_NE(fake::ReadBinaryFile(caixa.Pasta + "logPDV.txt").find("a consulta ainda responde 100"), std::string::npos);
  // Nothing is tried again at the authority.
  EXPECT_FALSE(v.Cancela_cupom_fechado(""));
  EXPECT_TRUE(caixa.Mostrou("NFCe já Cancelada"));
}

// The authority takes 15 to 255 characters, counted as characters (not
// bytes) and without the blanks around them.
TEST(JustificativaCancelamento, De15A255Caracteres) {
  const struct {
    std::string Texto;
    bool Aceita;
  } casos[] = {{std::string(14, 'x'), false},
               {std::string(15, 'x'), true},
               {"  " + std::string(14, 'x') + "  ", false},
               {"Devolução à vista", true},  // 17 characters, 20 bytes
               {"çãéíõ çãéíõ çã", false},    // 14 characters, 26 bytes
               {std::string(255, 'x'), true},
               {std::string(256, 'x'), false},
               {"", false}};
  for (const auto& c : casos)
    EXPECT_EQ(ConfereJustificativaCancelamento(c.Texto).empty(), c.Aceita) << "[" << c.Texto << "]";
  EXPECT_EQ(ConfereJustificativaCancelamento("curta"),
            "A justificativa do cancelamento deve ter de 15 a 255 caracteres (informados: 5).");
}

class GerenciadorNFCe : public CancelamentoNFCe {
protected:
  void SetUp() override {
    CancelamentoNFCe::SetUp();
    caixa.Executa("insert into adm (codigo, info1, info2, info3, info4, situacao) values (2, 'ANA', '9876', '4', 'ANA', 1)");
    caixa.Formulario = [](QDialog& form) {
      if (auto* s = dynamic_cast<TfrmSenha_Supervisor*>(&form)) {
        s->findChild<QLineEdit*>("ed_senha")->setText("9876");
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        s->ed_senhaKeyPress(&enter);
      }
    };
  }
  // One authorised sale; the manager of the till opened on it.
  TfrmNotasconsumidor& VendeEAbre() {
    TfrmVenda& v = Inicia();
    Registra(v, {"6"});
    Paga(v, 0, 15);
    gerenciador = std::make_unique<TfrmNotasconsumidor>(v.Caixa);
    TfrmNotasconsumidor& notas = *gerenciador;
    notas.FormShow();
    notas.btnOKClick();
    EXPECT_EQ(notas.Linhas().size(), 1u);
    notas.DBGrid1->selectRow(0);
    return notas;
  }
  std::string Chave() { return Campo("select chave_nfce from cupom"); }
  size_t PedidosDeEvento() {
    size_t n = 0;
    for (const auto& pedido : sefaz.Server().Journal()) n += pedido.Body.find("<envEvento") != std::string::npos;
    return n;
  }
  std::unique_ptr<TfrmNotasconsumidor> gerenciador;
};

TEST_F(GerenciadorNFCe, JustificativaCurtaRecusadaAntesDoEnvio) {
  TfrmNotasconsumidor& notas = VendeEAbre();
  const std::string chave = Chave();
  caixa.Entradas = {"desistiu"};
  notas.btnCancelarClick();
  EXPECT_TRUE(caixa.Mostrou("A justificativa do cancelamento deve ter de 15 a 255 caracteres (informados: 8)."));
  EXPECT_EQ(PedidosDeEvento(), 0u);
  EXPECT_EQ(sefaz.DocumentStatus(chave), 100);
  EXPECT_EQ(Campo("select nfce_cancelada from cupom"), "N");
}

// A failure shows the document's own number, and the cause in the message.
TEST_F(GerenciadorNFCe, FalhaDoEventoMostraONumeroEACausa) {
  TfrmNotasconsumidor& notas = VendeEAbre();
  const std::string chave = Chave();
  sefaz.Server().Queue("http://www.portalfiscal.inf.br/nfe/wsdl/NFeRecepcaoEvento4",
                       fake::SefazAnswer::HttpError(503, "<html><body>Em manutencao</body></html>"));
  caixa.Entradas = {CJustificativa};
  caixa.Dialogos.clear();
  notas.btnCancelarClick();
  ASSERT_FALSE(caixa.Dialogos.empty());
  const std::string dialogo = caixa.Dialogos.back();
  EXPECT_NE(dialogo.find("Erro ao enviar Evento"), std::string::npos) << dialogo;
  EXPECT_NE(dialogo.find("Número da NFCe: 41"), std::string::npos) << dialogo;
  EXPECT_NE(dialogo.find("Erro HTTP: 503"), std::string::npos) << dialogo;
  EXPECT_NE(dialogo.find("Em manutencao"), std::string::npos) << dialogo;
  EXPECT_EQ(dialogo.find("cStat: 0"), std::string::npos) << dialogo;
  EXPECT_EQ(sefaz.DocumentStatus(chave), 100);
  EXPECT_EQ(Campo("select nfce_cancelada from cupom"), "N");
}

// "Registered but not linked" (136) and "registered out of time" (155)
// cancel the sale as 135 does, with the event's protocol.
TEST_F(GerenciadorNFCe, EventoRegistrado136CancelaAVenda) {
  TfrmNotasconsumidor& notas = VendeEAbre();
  const std::string chave = Chave();
  sefaz.QueueEvent(136);
  caixa.Entradas = {CJustificativa};
  notas.btnCancelarClick();
  EXPECT_EQ(Campo("select nfce_cancelada from cupom"), "S");
  EXPECT_EQ(Conta("select cancelado from cupom"), 1);
  EXPECT_TRUE(caixa.Mostrou("cStat: 136"));
  EXPECT_EQ(sefaz.DocumentStatus(chave), 100);  // not linked: the authority's query still says 100
  EXPECT_EQ(Arquivos(PastaNFCe(caixa) + "Canceladas", chave + "-nfe.xml").size(), 1u);
  EXPECT_FALSE(FileExists(PastaNFCe(caixa) + "Transmitidas/" + FormatDateTime("yyyymm", Now()) + "/" + chave +
                          "-nfe.xml"));
}

// The manager's query finds the NFC-e cancelled at the authority (by
// another program, or an answer this till never got): the sale is cancelled
// here whole, its items with it, and its cancellation goes to the back
// office and the web.
TEST_F(GerenciadorNFCe, ConsultaCanceladaNaSefazCancelaAVendaInteira) {
  TfrmNotasconsumidor& notas = VendeEAbre();
  caixa.Executa("update cupom set canc_ex = 1, web_ex = 1");
  sefaz.QueueSituation(101);
  notas.btnConsultarClick();
  EXPECT_TRUE(caixa.Mostrou("101"));
  EXPECT_EQ(Conta("select cancelado from cupom"), 1);
  EXPECT_EQ(Campo("select nfce_cancelada from cupom"), "S");
  EXPECT_EQ(Conta("select count(*) from cupom_item where cancelado = 0"), 0);
  EXPECT_EQ(Conta("select canc_ex from cupom"), 0);
  EXPECT_EQ(Conta("select web_ex from cupom"), 0);
}

// Every exchange with the authority is kept, named after its document's
// key and its time: two sales and the cancellation of the second leave
// each request and answer, none overwritten by the next.
TEST_F(CancelamentoNFCe, CadaTrocaComASefazFicaGuardada) {
  TfrmVenda& v = Inicia();
  for (int i = 0; i < 2; ++i) {
    Registra(v, {"6"});
    Paga(v, 0, 15);
  }
  caixa.Entradas = {CJustificativa};
  ASSERT_TRUE(v.Cancela_cupom_fechado(""));
  const std::string primeira = Campo("select chave_nfce from cupom where nfce_num = 41");
  const std::string segunda = Campo("select chave_nfce from cupom where nfce_num = 42");
  ASSERT_EQ(sefaz.DocumentStatus(segunda), 101);
  std::map<std::string, int> guardados;
  const std::regex nome("(\\d{44})-\\d{17}-([a-z-]+)\\.xml");
  for (const auto& e : std::filesystem::directory_iterator(PastaNFCe(caixa) + "Salvar")) {
    const std::string arquivo = e.path().filename().string();
    EXPECT_FALSE(arquivo.starts_with("1-")) << arquivo;
    std::smatch partes;
    if (std::regex_match(arquivo, partes, nome)) ++guardados[partes[1].str() + " " + partes[2].str()];
  }
  // The query that confirms the cancellation too.
  EXPECT_EQ(guardados, (std::map<std::string, int>{{primeira + " env-lot", 1},
                                                   {primeira + " pro-lot", 1},
                                                   {segunda + " env-lot", 1},
                                                   {segunda + " pro-lot", 1},
                                                   {segunda + " ped-eve", 1},
                                                   {segunda + " eve", 1},
                                                   {segunda + " ped-sit", 1},
                                                   {segunda + " sit", 1}}));
  // Each exchange under one name of its own: a request with its answer.
  for (const auto& [troca, partes] : Trocas(PastaNFCe(caixa) + "Salvar")) {
    const bool pedido = partes.count("ped-sit") + partes.count("ped-eve") + partes.count("env-lot") +
                        partes.count("ped-sta");
    EXPECT_EQ(partes.size(), 2u) << troca;
    EXPECT_TRUE(pedido) << troca;
  }
}

// Two protocol queries of one NFC-e (the manager's "Consultar Entrega"
// twice) keep both exchanges, each request with its answer.
TEST_F(GerenciadorNFCe, DuasConsultasDaMesmaChaveFicamGuardadas) {
  TfrmNotasconsumidor& notas = VendeEAbre();
  const std::string chave = Chave();
  notas.btnConsultarClick();
  notas.btnConsultarClick();
  int consultas = 0;
  for (const auto& [troca, partes] : Trocas(PastaNFCe(caixa) + "Salvar")) {
    if (partes.count("ped-sit") == 0 && partes.count("sit") == 0) continue;
    ++consultas;
    EXPECT_TRUE(troca.starts_with(chave + "-")) << troca;
    EXPECT_EQ(partes, (std::set<std::string>{"ped-sit", "sit"})) << troca;
  }
  EXPECT_EQ(consultas, 2);
}

// The status requests (one as the sale screen opens, one before the first
// NFC-e) keep theirs the same way, with no key.
TEST_F(CancelamentoNFCe, CadaPedidoDeStatusFicaComSuaResposta) {
  TfrmVenda& v = Inicia();
  v.StatusSefaz.Esquece();
  Registra(v, {"6"});
  Paga(v, 0, 15);
  int pedidos = 0;
  for (const auto& [troca, partes] : Trocas(PastaNFCe(caixa) + "Salvar")) {
    if (partes.count("ped-sta") == 0 && partes.count("sta") == 0) continue;
    ++pedidos;
    EXPECT_TRUE(std::regex_match(troca, std::regex("\\d{17}(-\\d+)?"))) << troca;
    EXPECT_EQ(partes, (std::set<std::string>{"ped-sta", "sta"})) << troca;
  }
  EXPECT_EQ(pedidos, 2);
}

// A file that holds another document than the key to cancel is refused
// before anything is sent.
TEST_F(CancelamentoNFCe, ArquivoDeOutraNFCeNaoCancelaNada) {
  TfrmVenda& v = Inicia();
  for (int i = 0; i < 2; ++i) {
    Registra(v, {"6"});
    Paga(v, 0, 15);
  }
  const std::string primeira = Campo("select chave_nfce from cupom where nfce_num = 41");
  const std::string segunda = Campo("select chave_nfce from cupom where nfce_num = 42");
  v.Caixa.NFCe().Configuracoes().Arquivos().PathNFe = v.Caixa.Ajustes().Parametros.NFCE_PASTA_TRANSMITIDAS;
  const TCancelamentoNFCe r =
      CancelaNFCe(v.Caixa, primeira, ArquivoNFCeDaVenda(v.Caixa, segunda, Date()), CJustificativa);
  EXPECT_NE(r.Erro.find("guarda a NFC-e " + segunda + ", não a " + primeira), std::string::npos) << r.Erro;
  EXPECT_FALSE(r.Cancelada());
  EXPECT_EQ(sefaz.DocumentStatus(primeira), 100);
  EXPECT_EQ(sefaz.DocumentStatus(segunda), 100);
}

// F4 asks for a supervisor, and the cancelled NFC-e's record names who
// authorised it, as the NFC-e manager's cancellation does.
TEST_F(CancelamentoNFCe, F4GravaOSupervisorQueAutorizou) {
  caixa.Parametro("AUTORIZA_CAN_CUPOM", 0);
  caixa.Executa("insert into adm (codigo, info1, info2, info3, info4, situacao) values (2, 'ANA', '9876', '4', 'ANA', 1)");
  TfrmVenda& v = Inicia();
  Registra(v, {"6"});
  Paga(v, 0, 15);
  ASSERT_FALSE(v.Venda.Aberta);
  frmmodulo->Ajustes.Supervisor = 0;
  v.CancelarCupom1Click();  // F4
  ASSERT_TRUE(v.pn_senha_cancelar->isVisible());
  caixa.Entradas = {CJustificativa};
  Digita(v.ed_senha, "9876");
  Enter(v.ed_senha);
  EXPECT_EQ(Campo("select nfce_cancelada from cupom"), "S");
  EXPECT_EQ(Conta("select cod_sup_aut from cupom"), 2);
}

TEST_F(CancelamentoNFCe, PelaTelaDeVendaComEvento155) {
  TfrmVenda& v = Inicia();
  Registra(v, {"6"});
  Paga(v, 0, 15);
  sefaz.QueueEvent(155);
  caixa.Entradas = {CJustificativa};
  ASSERT_TRUE(v.Cancela_cupom_fechado(""));
  EXPECT_EQ(Campo("select nfce_cancelada from cupom"), "S");
  EXPECT_TRUE(caixa.Mostrou("cStat: 155"));
}

// A refused event changes nothing and says why.
TEST_F(CancelamentoNFCe, EventoRecusadoMostraOMotivo) {
  TfrmVenda& v = Inicia();
  Registra(v, {"6"});
  Paga(v, 0, 15);
  sefaz.QueueEvent(573);
  caixa.Entradas = {CJustificativa};
  EXPECT_FALSE(v.Cancela_cupom_fechado(""));
  EXPECT_EQ(Campo("select nfce_cancelada from cupom"), "N");
  EXPECT_EQ(Conta("select cancelado from cupom"), 0);
  EXPECT_TRUE(caixa.Mostrou("cStat: 573"));
  EXPECT_TRUE(caixa.Mostrou("Rejeicao: Duplicidade de evento"));
}

class CancelamentoSAT : public Cancelamento {
protected:
  void SetUp() override {
    Cancelamento::SetUp();
    PreparaSAT(caixa);
  }
  void TearDown() override { frmmodulo->VexoSAT->SetInicializado(false); }
};

TEST_F(CancelamentoSAT, CFeCanceladoNoSATFicaCanceladoNaVenda) {
  TfrmVenda& v = Inicia();
  Registra(v, {"6"});
  Paga(v, 0, 15);
  ASSERT_EQ(Conta("select count(*) from cupom"), 1);
  ASSERT_TRUE(v.Cancela_cupom_fechado(""));
  EXPECT_EQ(Conta("select cancelado from cupom"), 1);
  EXPECT_EQ(Arquivos(caixa.Pasta + "SAT/Cancelamentos", ".xml").size(), 1u);
}

TEST_F(CancelamentoSAT, CancelamentoRecusadoPeloSATNaoCancelaAVenda) {
  TfrmVenda& v = Inicia();
  Registra(v, {"6"});
  Paga(v, 0, 15);
  ASSERT_EQ(Conta("select count(*) from cupom"), 1);
  ConfiguraEmuladorSAT("modo", "rejeitar");
  EXPECT_FALSE(v.Cancela_cupom_fechado(""));
  EXPECT_EQ(Conta("select cancelado from cupom"), 0);
  EXPECT_TRUE(caixa.Mostrou("Cancelamento do CF-e não realizado"));
  ConfiguraEmuladorSAT("modo", "normal");
}

}  // namespace
