// The data module: start-up normalisation, the till's settings, the
// payment forms, the one-value lookups and the three connections.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include "Ambiente.h"
#include "app/Aplicacao.h"
#include "app/ConfiguracaoLocal.h"
#include "app/Estado.h"
#include "app/Ganchos.h"
#include "app/UDialog.h"
#include "app/modulo.h"
#include "app/msg_operador.h"
#include "testing/ServidorLento.h"

namespace {

// No PARAMETROS row is inserted here, so the row checked below is the one start-up creates. Its
// columns are filled with 1, and till number 1 gives the series CX001; the server columns are the
// exception and stay empty.
TEST(DataModule, AnEmptyDatabaseGetsOneTillRowOfOnes) {
  TAmbiente ambiente;
  ambiente.Usuario(5, "MARIA", "1", "1", 0);
  // Clearing both columns makes start-up fill them in: INFO4 is taken from the user's name and
  // SITUACAO becomes 1.
  ambiente.Executa("update adm set situacao = null, info4 = null");
  ambiente.Inicia();
  EXPECT_EQ(frmmodulo->Ajustes.Caixa, 1);
  EXPECT_EQ(frmmodulo->Ajustes.Serie, "CX001");
  EXPECT_EQ(frmmodulo->RetornaStringTabela("NFCE_ID_TOKEN", "PARAMETROS", 1, "COD_CAIXA"), "1");
  EXPECT_EQ(frmmodulo->RetornaIntegerTabela("HAB_TOUCH", "PARAMETROS", 1, "COD_CAIXA"), 1);
  EXPECT_EQ(ambiente.Valor("select count(*) from parametros").AsInteger(), 1);
  // No server: no back office or fuel station is looked for at host "1".
  for (const char* servidor : {"BANCO_HOST", "BANCO_CAMINHO_BASE", "HOST_POSTO"})
    EXPECT_EQ(frmmodulo->RetornaStringTabela(servidor, "PARAMETROS", 1, "COD_CAIXA"), "") << servidor;
  // A till that logged nothing has no log file at all, so a missing file passes as well as one
  // without the word.
  EXPECT_FALSE(FileExists(ambiente.Pasta + "logPDV.txt") &&
               LeArquivoTexto(ambiente.Pasta + "logPDV.txt").find("servidor") != std::string::npos);
  // Users get a login name and a state.
  EXPECT_EQ(frmmodulo->RetornaStringTabela("INFO4", "ADM", 5, "CODIGO"), "MARIA");
  EXPECT_EQ(frmmodulo->RetornaIntegerTabela("SITUACAO", "ADM", 5, "CODIGO"), 1);
  EXPECT_FALSE(Application::Terminated());
}

// The three columns start at 0 and the first start sets each to 1, which is why their sum must be
// 3. A second start must not repeat that, or it would overwrite what the shop chose in between.
TEST(DataModule, TheShopDefaultsForTablesKitchenAndStockApplyOnce) {
  TAmbiente ambiente;
  ambiente.LinhaParametros({{"HABILITA_MESA", 0}, {"HABILITA_IMP_COZ", 0}, {"EXIBE_ESTQ_VENDA", 0}});
  ambiente.Inicia();
  // The till is shut down before the table is read, so the sum is what start-up left stored.
  ambiente.Encerra();
  EXPECT_EQ(ambiente.Valor("select habilita_mesa + habilita_imp_coz + exibe_estq_venda from parametros").AsInteger(), 3);
  // A later change by the shop survives the next starts.
  ambiente.Executa("update parametros set exibe_estq_venda = 0");
  ambiente.Inicia();
  // The column reads inverted: 0 stored in EXIBE_ESTQ_VENDA means that the stock is shown.
  EXPECT_TRUE(frmmodulo->Ajustes.ExibirEstoque);
  ambiente.Encerra();
  EXPECT_EQ(ambiente.Valor("select exibe_estq_venda from parametros").AsInteger(), 0);
}

// One start of the till: the columns of its PARAMETROS row, the usa_tef_tecban value of its CONFIG
// row, and the checks to run once frmmodulo has loaded both. Columns left out of the map keep
// whatever value the database and start-up give them.
struct CasoAjuste {
  std::map<std::string, Variant> parametros;
  int usaTefTecban;
  std::function<void()> confere;
};

// Several columns are stored inverted, so 0 switches the setting on: HAB_TEF, HAB_TOUCH,
// BLOCK_ESTQ_NEG, AUTORIZA_CAN_ITEM and MODULO_ATIVADO. EMAIL_OP works the other way round, with a
// leading 1 meaning on.
TEST(DataModule, SettingsOfThisTillFollowTheirRules) {
  const std::vector<CasoAjuste> casos = {
      {{{"COD_CAIXA", 7}, {"IMPRESSORA_TIPO", 0}, {"GAVETA_TIPO", 1}, {"CONFERE_CASA_DECIMAL", 5},
        {"TIPODANFENFCE", 7}, {"HAB_TEF", 0}, {"HAB_TOUCH", 0}, {"BLOCK_ESTQ_NEG", 0}, {"EMAIL_OP", "1x"},
        {"CAIXA_ALOGIN", 3}, {"DESC_ACRES", "DA"}, {"EMAIL_ENDREC", "a@b.c"}},
       2,
       [] {
         // The till number is padded to three digits, so 7 becomes CX007; a longer number such as
         // 1234 is kept whole further down.
         EXPECT_EQ(frmmodulo->Ajustes.Serie, "CX007");
         EXPECT_EQ(frmmodulo->Ajustes.Impressora.Tipo, SemImpressora);
         EXPECT_EQ(frmmodulo->Ajustes.Gaveta, GavImpNaoFiscal);
         // The number of decimals is held between 2 and 3: the 5 given here comes down to 3, and
         // the 0 of the next case goes up to 2.
         EXPECT_EQ(frmmodulo->Ajustes.CasasDecimais, 3);
         // Kind 7 has no suffix of its own, so the result is empty, whereas 2 and 4 in the later
         // cases each give one.
         EXPECT_EQ(frmmodulo->Ajustes.TipoDanfe, "");
         EXPECT_TRUE(frmmodulo->Ajustes.TEF);
         // TEFTecBan needs both TEF switched on and usa_tef_tecban equal to 1. Here TEF is on but
         // the value is 2; in the next case the value is 1 but TEF is off; only the third case
         // meets both conditions.
         EXPECT_FALSE(frmmodulo->Ajustes.TEFTecBan);
         EXPECT_TRUE(frmmodulo->Ajustes.Touch);
         EXPECT_TRUE(frmmodulo->Ajustes.BloqueiaEstoqueNegativo);
         // Only the leading 1 of "1x" matters; what follows it is ignored.
         EXPECT_TRUE(frmmodulo->Ajustes.EmailFechamento);
         EXPECT_EQ(iForcaLogin, 3);
         EXPECT_EQ(frmmodulo->Ajustes.DescontoAcrescimo, "DA");
         EXPECT_EQ(femail_strDest, "a@b.c");
       }},
      {{{"COD_CAIXA", 1234}, {"IMPRESSORA_TIPO", 1}, {"GAVETA_TIPO", 2}, {"CONFERE_CASA_DECIMAL", 0},
        {"TIPODANFENFCE", 2}, {"HAB_TEF", 1}, {"EMAIL_OP", "0"}},
       1,
       [] {
         EXPECT_EQ(frmmodulo->Ajustes.Serie, "CX1234");
         EXPECT_EQ(frmmodulo->Ajustes.Impressora.Tipo, NaoFiscal);
         EXPECT_EQ(frmmodulo->Ajustes.Gaveta, SemGaveta);
         EXPECT_EQ(frmmodulo->Ajustes.CasasDecimais, 2);
         EXPECT_EQ(frmmodulo->Ajustes.TipoDanfe, " 48mm");
         EXPECT_FALSE(frmmodulo->Ajustes.TEF);
         EXPECT_FALSE(frmmodulo->Ajustes.TEFTecBan);
         EXPECT_FALSE(frmmodulo->Ajustes.Touch);
         EXPECT_FALSE(frmmodulo->Ajustes.BloqueiaEstoqueNegativo);
         EXPECT_FALSE(frmmodulo->Ajustes.EmailFechamento);
       }},
      {{{"HAB_TEF", 0}, {"TIPODANFENFCE", 4}, {"AUTORIZA_CAN_ITEM", 0}, {"MODULO_ATIVADO", 0}},
       1,
       [] {
         EXPECT_TRUE(frmmodulo->Ajustes.TEF);
         EXPECT_TRUE(frmmodulo->Ajustes.TEFTecBan);
         EXPECT_EQ(frmmodulo->Ajustes.TipoDanfe, "[Reduzida]");
         EXPECT_TRUE(frmmodulo->Ajustes.SenhaCancelaItem);
         // This case leaves out the coupon's column, so opening the item's password rule must not
         // open the coupon's as well.
         EXPECT_FALSE(frmmodulo->Ajustes.SenhaCancelaCupom);
         EXPECT_TRUE(frmmodulo->Ajustes.ModuloExterno);
       }},
  };
  // Each case gets a fresh till and database, so no row or setting of one case can satisfy the
  // checks of another.
  for (const CasoAjuste& caso : casos) {
    TAmbiente ambiente;
    ambiente.LinhaParametros(caso.parametros);
    // Both rows must be in place before Inicia, because the settings are loaded during start-up.
    // The same CONFIG values, apart from usa_tef_tecban, serve all cases and are checked after
    // each case's own checks.
    ambiente.Executa(
        "insert into config (codigo, usa_tef_tecban, muda_qtde, desconto_maximo, totalizador_sangria, abertura)"
        " values (1, :tecban, 1, 12.5, 'SA', :abertura)",
        {{"tecban", caso.usaTefTecban}, {"abertura", Variant::FromDateTime(EncodeDate(2024, 3, 1))}});
    ambiente.Inicia();
    caso.confere();
    EXPECT_TRUE(frmmodulo->Ajustes.MudaQuantidade);
    // muda_total is not among the inserted columns, so this shows that MudaQuantidade does not
    // carry over to it.
    EXPECT_FALSE(frmmodulo->Ajustes.MudaTotal);
    EXPECT_DOUBLE_EQ(frmmodulo->Ajustes.DescontoMaximo, 12.5);
    EXPECT_EQ(frmmodulo->Ajustes.IndiceSangria, "SA");
  }
}

// The closing report's e-mail follows each start's setting: turned off, it
// stays off after a start that had it on.
TEST(DataModule, TheClosingEmailSettingIsReadOffAsWellAsOn) {
  // On and off alternate, so a value left over from the previous start would fail the next one.
  // "10" counts as on through its first character, and an empty text counts as off.
  const std::vector<std::pair<std::string, bool>> casos = {{"1", true}, {"0", false}, {"10", true}, {"", false}};
  for (const auto& [emailOp, esperado] : casos) {
    TAmbiente ambiente;
    ambiente.LinhaParametros({{"EMAIL_OP", emailOp}});
    ambiente.Inicia();
    EXPECT_EQ(frmmodulo->Ajustes.EmailFechamento, esperado) << "EMAIL_OP \"" << emailOp << "\"";
  }
}

// The hook stands in for the scale's driver and records the model, speed and port it receives. A
// second start uses a hook that throws, to show that the error stays inside start-up.
TEST(DataModule, TheScaleIsSetUpFromTheTillsSettings) {
  std::vector<std::string> chamadas;
  Ganchos.ConfigurarBalanca = [&](int modelo, int velocidade, const std::string& porta) {
    chamadas.push_back(IntToStr(modelo) + "/" + IntToStr(velocidade) + "/" + porta);
  };
  {
    TAmbiente ambiente;
    ambiente.LinhaParametros({{"BALANCA_MODELO", 3}, {"BALANCA_VELOCIDADE", 9600}, {"BALANCA_PORTA", "/dev/ttyS0"},
                              {"BALANCA_TIMEOUT", 2500}});
    ambiente.Inicia();
    EXPECT_EQ(frmmodulo->Ajustes.TempoBalanca, 2500);
  }
  // A failing scale leaves start-up going.
  Ganchos.ConfigurarBalanca = [](int, int, const std::string&) { throw Exception("porta ocupada"); };
  {
    TAmbiente ambiente;
    ambiente.LinhaParametros({{"CONFERE_CASA_DECIMAL", 0}});
    ambiente.Inicia();
    // Column value 0 read as 2 decimals shows that the settings were still loaded despite the
    // failing scale.
    EXPECT_EQ(frmmodulo->Ajustes.CasasDecimais, 2);
    EXPECT_FALSE(Application::Terminated());
  }
  // Ganchos outlives the test, so the throwing hook must be removed or later starts would call it.
  Ganchos.ConfigurarBalanca = nullptr;
  // Exactly one call was recorded, since the second start used the other hook. The double slash is
  // the separator followed by the port's own leading slash.
  EXPECT_EQ(chamadas, std::vector<std::string>{"3/9600//dev/ttyS0"});
}

// Tests add their payment forms with Forma before calling Inicia, because start-up builds both the
// lists by kind and tbForma_Pgto from the table.
class FormasTest : public ::testing::Test {
protected:
  void Forma(const std::string& codigo, const std::string& nome, int tipo) {
    ambiente.Executa("insert into formas (codigo, forma_pgto, tipo) values (:c, :n, :t)",
                     {{"c", codigo}, {"n", nome}, {"t", tipo}});
  }
  TAmbiente ambiente;
};

TEST_F(FormasTest, FlagsHideNamesInTheOrderOfTheLists) {
  // Each character is the flag of one name, in list order. The third, 0, falls on CHEQUE PRE, so
  // three of the four forms remain in tbForma_Pgto.
  ambiente.LinhaParametros({{"FORMAS_PGTO", "1101"}});
  Forma("1", "DINHEIRO", 0);
  Forma("2", "CHEQUE", 1);
  Forma("3", "CHEQUE PRE", 1);
  Forma("4", "CREDITO", 2);
  ambiente.Inicia();
  const auto& formas = frmmodulo->tbForma_Pgto;
  ASSERT_EQ(formas.size(), 3u);
  EXPECT_EQ(formas[0].Nome, "DINHEIRO");
  EXPECT_EQ(formas[1].Nome, "CHEQUE");
  EXPECT_EQ(formas[2].Nome, "CREDITO");
  for (int i = 0; i < 3; ++i) {
    // The ids run on without a gap after the hidden name: CREDITO, fourth in the table, gets id 3.
    EXPECT_EQ(formas[i].id, i + 1);
    EXPECT_EQ(formas[i].forma_tipo, i);
  }
  // The flags affect tbForma_Pgto only; the list by kind still holds both cheques.
  EXPECT_EQ(frmmodulo->Ajustes.Formas[tpCheque].Count(), 2);
}

// The kind stored in FORMAS is not the number used in sale records: 9 becomes 5 and 7 becomes 9,
// while 4 stays 4. A name that is unknown, or whose kind is not accepted, gives -1. The empty flag
// text hides neither the agreement nor the other forms looked up here.
TEST_F(FormasTest, KindsAreRenumberedForTheSaleRecords) {
  ambiente.LinhaParametros({{"FORMAS_PGTO", ""}});
  Forma("1", "CONVENIO", 9);
  Forma("2", "PRESENTE", 7);
  Forma("3", "PIX", 11);
  Forma("4", "CREDIARIO", 4);
  Forma("5", "VALE", 5);
  Forma("6", "VALE", 6);
  ambiente.Inicia();
  EXPECT_EQ(frmmodulo->Ajustes.Formas[tpConvenio].Count(), 1);
  EXPECT_EQ(frmmodulo->Ajustes.Formas[tpValePresente].Count(), 1);
  EXPECT_EQ(frmmodulo->tbeFormaparaIntTipo("CONVENIO"), 5);
  EXPECT_EQ(frmmodulo->tbeFormaparaIntTipo("PRESENTE"), 9);
  EXPECT_EQ(frmmodulo->tbeFormaparaIntTipo("CREDIARIO"), 4);
  EXPECT_EQ(frmmodulo->tbeFormaparaIntTipo("PIX"), -1);  // kind 11 is no kind
  // The name VALE is stored with kinds 5 and 6, and a lookup by name can return only one number.
  EXPECT_EQ(frmmodulo->tbeFormaparaIntTipo("VALE"), 7);  // the later one wins
  // The name is compared with its case, so the lower-case spelling finds nothing.
  EXPECT_EQ(frmmodulo->tbeFormaparaIntTipo("convenio"), -1);
  // The agreement comes right after the cards, before the store credit.
  EXPECT_EQ(frmmodulo->tbForma_Pgto.front().Nome, "CONVENIO");
}

TEST(Consultas, LookupsOfOneValue) {
  TAmbiente ambiente;
  ambiente.LinhaParametros({{"COD_CAIXA", 3}, {"CAMINHO_LOGO", "/img/logo.png"}});
  ambiente.Inicia();
  EXPECT_EQ(frmmodulo->RetornaIntegerTabela("COD_CAIXA", "PARAMETROS", 3, "COD_CAIXA"), 3);
  EXPECT_EQ(frmmodulo->RetornaStringTabela("CAMINHO_LOGO", "PARAMETROS", 3, "COD_CAIXA"), "/img/logo.png");
  // A key that matches no row gives 0 for the integer lookup and an empty text for the string one,
  // so callers cannot tell a missing row from a stored 0 or blank.
  EXPECT_EQ(frmmodulo->RetornaIntegerTabela("COD_CAIXA", "PARAMETROS", 99, "COD_CAIXA"), 0);
  EXPECT_EQ(frmmodulo->RetornaStringTabela("CAMINHO_LOGO", "PARAMETROS", 99, "COD_CAIXA"), "");
  EXPECT_EQ(frmmodulo->RetornaStringTabela("PERGUNTA_PLACA", "PARAMETROS", 3, "COD_CAIXA"), "1");
  // The variant lookup does keep the difference: with no user in ADM it returns null.
  EXPECT_TRUE(frmmodulo->RetornaCampoTabela("CODIGO", "ADM").IsNull());
  // Names that are not plain identifiers never reach the database.
  EXPECT_THROW(frmmodulo->RetornaCampoTabela("COD_CAIXA FROM PARAMETROS; DELETE", "PARAMETROS"), EDatabaseError);
  // The name check covers each position: the field in the line above, the key column here and the
  // table in the next line. These names become part of the SQL text, where a bound parameter
  // cannot be used.
  EXPECT_THROW(frmmodulo->RetornaIntegerTabela("COD_CAIXA", "PARAMETROS", 3, "1 = 1 OR COD_CAIXA"), EDatabaseError);
  EXPECT_THROW(frmmodulo->RetornaStringTabela("COD_CAIXA", "PARAMETROS p,", 3, "COD_CAIXA"), EDatabaseError);
  // A column that does not exist is the database's error.
  EXPECT_THROW(frmmodulo->RetornaCampoTabela("NAO_EXISTE", "PARAMETROS"), EDatabaseError);
}

// A release needs a matching password, the asked level and an active user. RUI fails on the state,
// being added with 0, and LIA on the level.
TEST(Consultas, OnlyAnActiveUserOfTheLevelReleases) {
  TAmbiente ambiente;
  ambiente.Usuario(1, "ANA", "111", "4");
  ambiente.Usuario(2, "RUI", "222", "4", 0);
  ambiente.Usuario(3, "LIA", "333", "1");
  ambiente.Inicia();
  // Supervisor is cleared first, so the 1 read after the release can only be ANA's code.
  frmmodulo->Ajustes.Supervisor = 0;
  EXPECT_TRUE(frmmodulo->GerenteLiberou("111", "4"));
  EXPECT_EQ(frmmodulo->Ajustes.Supervisor, 1);
  EXPECT_FALSE(frmmodulo->GerenteLiberou("222", "4"));
  EXPECT_FALSE(frmmodulo->GerenteLiberou("333", "4"));
  // The quotes have to be compared as password text; read as SQL, the OR would make the condition
  // true.
  EXPECT_FALSE(frmmodulo->GerenteLiberou("' or '1' = '1", "4"));
}

TEST(Conexoes, AnUnreachableLocalDatabaseEndsTheProgramWithItsMessage) {
  TAmbiente ambiente;
  // /dev/null is a device and not a folder, so no file can be created below it, even by root.
  ambiente.Configura("BancoLocal", "Arquivo", "/dev/null/DATPDV.db");
  std::vector<std::string> textos;
  // The fatal message appears in a TfrmDialog form, so its text is collected as the form comes up,
  // before start-up ends the program.
  ambiente.Formulario = [&](QDialog& form) {
    if (auto* d = dynamic_cast<TfrmDialog*>(&form)) textos.push_back(d->lblmen->text().toStdString());
  };
  ambiente.Inicia(false);
  EXPECT_TRUE(Application::Terminated());
  EXPECT_EQ(Application::ExitCode(), 1);
  // One dialog only: start-up must not go on to further steps that would fail on the same missing
  // database.
  ASSERT_EQ(textos.size(), 1u);
  EXPECT_EQ(textos[0],
            "Não foi possível conectar ao banco de dados local!\nBanco de dados local /dev/null/DATPDV.db: uma parte "
            "do caminho não é uma pasta.\n O sistema será finalizado!");
}

TEST(Conexoes, ATillWithoutABackOfficeTriesNoConnection) {
  TAmbiente ambiente;
  // A path holding only a space counts as blank, just like the empty host, so neither column asks
  // for a connection.
  ambiente.LinhaParametros({{"BANCO_HOST", ""}, {"BANCO_CAMINHO_BASE", " "}, {"HOST_POSTO", ""}});
  ambiente.Inicia();
  EXPECT_FALSE(frmmodulo->Conexao_server.Connected());
  // Its socket names nobody: a try would have been logged.
  EXPECT_FALSE(FileExists(ambiente.Pasta + "logPDV.txt") &&
               LeArquivoTexto(ambiente.Pasta + "logPDV.txt").find("servidor") != std::string::npos);
  EXPECT_FALSE(Application::Terminated());
}

TEST(Conexoes, AnUnreachableBackOfficeIsLoggedAndStartUpGoesOn) {
  TAmbiente ambiente;
  // The 5 in CONFERE_CASA_DECIMAL is there for the check further down, where it must have been
  // read as 3.
  ambiente.LinhaParametros({{"BANCO_HOST", "127.0.0.1"}, {"BANCO_CAMINHO_BASE", "retaguarda"}, {"CONFERE_CASA_DECIMAL", 5}});
  ambiente.Inicia();
  EXPECT_FALSE(frmmodulo->Conexao_server.Connected());
  const std::string log = LeArquivoTexto(ambiente.Pasta + "logPDV.txt");
  EXPECT_NE(log.find("] : Não consegui conectar na base do servidor. "), std::string::npos) << log;
  EXPECT_EQ(frmmodulo->Ajustes.CasasDecimais, 3);  // the settings after it were read
  EXPECT_FALSE(Application::Terminated());
}

// A back office that takes the connection and never answers: the start
// waits for it off the screen's thread, the screen live and a notice telling
// the cashier that the till waits, within its time-out; then it goes on
// without it, the cause logged. The time-out leaves the notice, shown a
// quarter of a second into the wait, seconds on the screen, which a loaded
// machine's slow ticks still see.
TEST(Conexoes, AStartWithASilentBackOfficeTellsTheCashierItWaits) {
  TAmbiente ambiente;
  // The socket lives in the till's folder, so the server is created after ambiente and goes away
  // before it.
  fake::ServidorMudo muda(ambiente.Pasta + "muda.sock");
  ambiente.Configura("Retaguarda", "Socket", muda.Socket());
  // With 3 seconds of time-out and the notice coming up after a quarter of a second, it stays for
  // about 2.75 seconds, some 137 ticks of the 20 ms timer.
  ambiente.Configura("Retaguarda", "TempoLimite", "3");
  ambiente.LinhaParametros({{"BANCO_HOST", "localhost"}, {"BANCO_CAMINHO_BASE", "retaguarda"}});
  int ticks = 0, avisando = 0;
  // The timer fires only while this thread processes events, so ticks counted during Inicia prove
  // that the wait did not block the screen. avisando counts the ticks at which the notice was
  // visible.
  QTimer tela;
  tela.setInterval(20);
  QObject::connect(&tela, &QTimer::timeout, [&] {
    ++ticks;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* aviso = dynamic_cast<TfrmMsg_Operador*>(w); aviso && aviso->isVisible() &&
                                                              aviso->lb_msg->text().contains("retaguarda"))
        ++avisando;
  });
  tela.start();
  ambiente.Inicia();
  tela.stop();
  // At least one connection shows that the till really reached the silent server and did not fail
  // earlier; more than one is accepted.
  EXPECT_GE(muda.Conexoes(), 1);
  EXPECT_GT(ticks, 0);
  EXPECT_GT(avisando, 0);
  EXPECT_FALSE(frmmodulo->Conexao_server.Connected());
  const std::string log = LeArquivoTexto(ambiente.Pasta + "logPDV.txt");
  EXPECT_NE(log.find("] : Não consegui conectar na base do servidor. "), std::string::npos) << log;
  EXPECT_FALSE(Application::Terminated());
  // The notice is gone once the start goes on.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* aviso = dynamic_cast<TfrmMsg_Operador*>(w)) EXPECT_FALSE(aviso->isVisible());
}

// The log of an unreachable back office and of a missing companion program
// cannot be written: start-up still goes to its end.
TEST(Conexoes, ALogThatCannotBeWrittenDoesNotStopStartUp) {
  TAmbiente ambiente;
  ambiente.LinhaParametros({{"EMAIL_ENDREC", "caixa@loja.com.br"}});
  ForceDirectories(ambiente.Pasta + "logPDV.txt");  // a folder where the file should be, whoever runs
  // Start-up sets the separator to a comma, so a point set beforehand shows whether that step was
  // reached.
  FormatSettings.DecimalSeparator = '.';
  ASSERT_NO_THROW(ambiente.Inicia());
  EXPECT_EQ(FormatSettings.DecimalSeparator, ',');  // the main window's creation went on
  EXPECT_EQ(femail_strDest, "caixa@loja.com.br");   // the data module's too
  EXPECT_FALSE(Application::Terminated());
  // The line that could not be written is shown by the standard error message.
  ASSERT_EQ(ambiente.Mensagens.size(), 1u);
  EXPECT_EQ(ambiente.Mensagens[0].Icone, TIconeMensagem::imErro);
}

TEST(Conexoes, AReachableMariaDBBackOfficeConnects) {
  if (!SocketMySQL()) GTEST_SKIP() << "QUORSYS_TEST_MYSQL_SOCKET não definido: sem servidor MariaDB de teste";
  // The database is declared before ambiente, so it outlives the till that connects to it.
  TBancoMySQL banco("retaguarda_");
  TAmbiente ambiente;
  banco.Configura(ambiente);
  ambiente.LinhaParametros(
      {{"BANCO_HOST", "localhost"}, {"BANCO_CAMINHO_BASE", banco.Nome}, {"HOST_POSTO", "posto.local"}});
  ambiente.Inicia();
  ASSERT_TRUE(frmmodulo->Conexao_server.Connected());
  EXPECT_EQ(frmmodulo->Conexao_server.Dialect(), TSqlDialect::sdMySQL);
  // The server itself is asked which database is in use, which proves more than an open
  // connection: the name in BANCO_CAMINHO_BASE was selected too.
  frmmodulo->query_servidor.SetSQL("select database() as banco");
  frmmodulo->query_servidor.Open();
  EXPECT_EQ(frmmodulo->query_servidor.FieldByName("banco").AsString(), banco.Nome);
  // The fuel station is prepared, not connected.
  EXPECT_FALSE(frmmodulo->conexao_posto.Connected());
  // HOST_POSTO only fills in the connection parameters at start-up; the database name f_auto does
  // not come from the row.
  EXPECT_EQ(frmmodulo->ParametrosPosto.Server, "posto.local");
  EXPECT_EQ(frmmodulo->ParametrosPosto.Database, "f_auto");
}

// An empty Firebird back office in the till's folder: its file.
std::string RetaguardaFirebirdVazia(const TAmbiente& ambiente) {
  // The returned path goes into BANCO_CAMINHO_BASE. The connection that creates the file is local
  // to this function, so it is gone before the till opens the same file.
  const std::string arquivo = ambiente.Pasta + "retaguarda.fdb";
  TConnection criar;
  TConnectionParams p;
  p.Dialect = TSqlDialect::sdFirebird;
  p.Database = arquivo;
  p.UserName = "SYSDBA";
  p.CreateDatabase = true;
  criar.Open(p);
  return arquivo;
}

TEST(Conexoes, AFirebirdFileBackOfficeConnects) {
  TAmbiente ambiente;
  const std::string arquivo = RetaguardaFirebirdVazia(ambiente);
  // The host is empty, yet a connection is made: a path to an .fdb file is enough to name a back
  // office.
  ambiente.LinhaParametros({{"BANCO_HOST", ""}, {"BANCO_CAMINHO_BASE", arquivo}});
  ambiente.Inicia();
  ASSERT_TRUE(frmmodulo->Conexao_server.Connected());
  EXPECT_EQ(frmmodulo->Conexao_server.Dialect(), TSqlDialect::sdFirebird);
}

TEST(Conexoes, FirebirdIsChosenByTheSecondArgumentInAnyCase) {
  // The choice depends on the position, so "/nf" fills the first place, and the mixed case of
  // "-FireBird" tests the comparison.
  TAmbiente ambiente(false, {"/nf", "-FireBird"});
  ambiente.Inicia();
  EXPECT_TRUE(frmmodulo->Ajustes.Firebird);
  EXPECT_EQ(frmmodulo->Conexao_pdv.Dialect(), TSqlDialect::sdFirebird);
  EXPECT_TRUE(FileExists(ambiente.Pasta + "BD/DATPDV.FDB"));
  // The new Firebird file gets its first till row in the same way as the default database.
  EXPECT_EQ(frmmodulo->Ajustes.Caixa, 1);
}

// The back office's and the fuel database's time-outs come from their
// sections: 5 and 2 seconds by default, the lock wait kept below the
// answer's time-out.
TEST(Conexoes, EachServersTimeOutsComeFromItsSection) {
  // TempoLimite is left unset for Posto, and EsperaBloqueio is set above Retaguarda's time-out, so
  // the default and the cap are both exercised.
  TAmbiente ambiente;
  ambiente.Configura("Retaguarda", "TempoLimite", "8");
  ambiente.Configura("Retaguarda", "EsperaBloqueio", "20");
  ambiente.Configura("Posto", "EsperaBloqueio", "1");
  struct TCaso {
    const char* Secao;
    int Tempo, Espera;
  };
  // Retaguarda's lock wait of 20 is cut to 7, one second below its time-out of 8. Posto keeps its
  // 1, being below the default time-out of 5.
  for (const TCaso& c : {TCaso{"Retaguarda", 8, 7}, TCaso{"Posto", 5, 1}}) {
    const TConnectionParams p = ConfiguracaoLocal::BancoMySQL(c.Secao, "servidor", "banco");
    EXPECT_EQ(p.ConnectTimeout, c.Tempo) << c.Secao;
    EXPECT_EQ(p.AnswerTimeout, c.Tempo) << c.Secao;
    EXPECT_EQ(p.LockWaitTimeout, c.Espera) << c.Secao;
  }
  // An empty value counts as not set, so the lock wait returns to its default.
  ambiente.Configura("Posto", "EsperaBloqueio", "");
  EXPECT_EQ(ConfiguracaoLocal::BancoMySQL("Posto", "servidor", "f_auto").LockWaitTimeout, 2);
}

// A Firebird back office has the same time-outs as a MariaDB one.
TEST(Conexoes, AFirebirdBackOfficeHasItsSectionsTimeOuts) {
  TAmbiente ambiente;
  const std::string arquivo = RetaguardaFirebirdVazia(ambiente);
  ambiente.LinhaParametros({{"BANCO_HOST", ""}, {"BANCO_CAMINHO_BASE", arquivo}});
  ambiente.Configura("Retaguarda", "TempoLimite", "8");
  // A wait of 3 is already below the time-out of 8, so it must arrive unchanged.
  ambiente.Configura("Retaguarda", "EsperaBloqueio", "3");
  ambiente.Inicia();
  ASSERT_TRUE(frmmodulo->Conexao_server.Connected());
  // The values are read from the open connection, not from ConfiguracaoLocal, so they are the ones
  // start-up really passed on.
  const TConnectionParams& p = frmmodulo->Conexao_server.Params();
  EXPECT_EQ(p.Dialect, TSqlDialect::sdFirebird);
  EXPECT_EQ(p.ConnectTimeout, 8);
  EXPECT_EQ(p.AnswerTimeout, 8);
  EXPECT_EQ(p.LockWaitTimeout, 3);
}

// A database that does not answer, or a record in use, reaches the
// operator in Portuguese; the log keeps the driver's own words.
TEST(Conexoes, ADatabaseFailureIsToldInPortuguese) {
  TAmbiente ambiente;
  ambiente.Inicia();
  const char* semResposta =
      "O servidor de banco de dados não respondeu.\rVerifique a rede e o servidor e tente outra vez.";
  // The operator's text is chosen by the kind of failure, not by the driver's words. A server that
  // stays silent and a result left unconfirmed share one text, while dfOther lets the driver's
  // message through.
  const std::pair<TDbFailure, const char*> casos[] = {
      {TDbFailure::dfNoAnswer, semResposta},
      {TDbFailure::dfUnconfirmed, semResposta},
      {TDbFailure::dfLocked, "Outro caixa ou terminal está usando o mesmo registro.\rTente outra vez."},
      {TDbFailure::dfOther, "Table 'x.c000074' doesn't exist"},
  };
  for (const auto& [falha, texto] : casos) {
    // The first three kinds all carry the same English text, so their Portuguese messages can only
    // have come from the kind.
    const EDatabaseError erro(falha == TDbFailure::dfOther ? texto : "Lost connection to server during query", falha);
    const std::string causa = erro.what();
    // Protect catches the exception, logs it and shows it, so the loop goes on to the next kind.
    Application::Protect([&erro] { throw erro; });
    ASSERT_FALSE(ambiente.Mensagens.empty());
    // Messages pile up over the rounds, so the last one belongs to the current kind.
    EXPECT_EQ(ambiente.Mensagens.back().Texto, texto);
    EXPECT_NE(LeArquivoTexto(ambiente.Pasta + "logPDV.txt").find("Erro: " + causa), std::string::npos);
  }
}

TEST(Conexoes, WhichBackOfficeIsFirebird) {
  // Two things are needed: the .fdb extension in either case, and a path that begins with drive C
  // or a slash.
  for (const char* firebird : {"C:\\Dorireduru\\BD\\RET.FDB", "c:\\bd\\ret.fdb", "/srv/bd/ret.fdb", "/srv/RET.FDB"})
    EXPECT_TRUE(RetaguardaFirebird(firebird)) << firebird;
  // Each of these misses one condition: another drive, a plain database name, a different
  // extension, a file name without a path, and an empty text.
  for (const char* mysql : {"D:\\bd\\ret.fdb", "quorsys", "/srv/ret.db", "ret.fdb", ""})
    EXPECT_FALSE(RetaguardaFirebird(mysql)) << mysql;
}

}  // namespace
