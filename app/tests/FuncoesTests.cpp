// The shared routines: the CONFIG key-value store, record keys, receipt
// text, tax codes, the fiscal-printer check and the logs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "Ambiente.h"
#include "app/Aplicacao.h"
#include "app/ArquivoLog.h"
#include "app/Estado.h"
#include "app/Ganchos.h"
#include "app/UThreadUpdate.h"
#include "app/funcoes.h"
#include "app/modulo.h"

namespace {

// ------------------------------------------------------------ CONFIG key-value store

class ParametroTest : public ::testing::Test {
protected:
  // The shop's row, codigo 1, exists before Inicia() runs and holds no parnom, so each test starts
  // with one row that is not a key row.
  void SetUp() override {
    ambiente.LinhaParametros();
    ambiente.Executa("insert into config (codigo, caixa_situacao) values (1, 'ABERTO')");
    ambiente.Inicia();
  }
  TAmbiente ambiente;
};

TEST_F(ParametroTest, AMissingKeyIsStoredWithItsDefaultInARowOfItsOwn) {
  // Reading is also writing here: with no row for the key, the call returns the default and
  // inserts it.
  EXPECT_EQ(LerParametro("COLUNA_CONSULTA_PRODUTOS", "I", 0).AsInteger(), 0);
  // The table is queried directly, since a second LerParametro() would return the default 0
  // whether or not the first call had stored it.
  TQuery q(&frmmodulo->Conexao_pdv, "select codigo, parval, partip, caixa_situacao from config where parnom = :n");
  q.ParamByName("n").SetString("COLUNA_CONSULTA_PRODUTOS");
  q.Open();
  ASSERT_EQ(q.RecordCount(), 1);
  EXPECT_EQ(q.FieldByName("parval").AsString(), "0");
  EXPECT_EQ(q.FieldByName("partip").AsString(), "I");
  EXPECT_GT(q.FieldByName("codigo").AsInteger(), 1);  // never the shop's row
  EXPECT_TRUE(q.FieldByName("caixa_situacao").IsNull());
  // The shop's row is untouched and still the first.
  q.SetSQL("select codigo, caixa_situacao, parnom from config order by codigo");
  q.Open();
  EXPECT_EQ(q.FieldByName("codigo").AsInteger(), 1);
  EXPECT_EQ(q.FieldByName("caixa_situacao").AsString(), "ABERTO");
  EXPECT_TRUE(q.FieldByName("parnom").IsNull());
}

// The last data load is the shop's row's: none before any, whatever key
// rows follow it; then its date and time.
TEST_F(ParametroTest, TheLastDataLoadIsTheShopsRows) {
  // This read is made for its side effect: it leaves a key row with no load date beside the shop's
  // row. A lookup that took whichever row came last would miss the date set on codigo 1 below.
  EXPECT_EQ(LerParametro("COLUNA_CONSULTA_PRODUTOS", "I", 0).AsInteger(), 0);
  EXPECT_EQ(UltimaCarga(frmmodulo->Conexao_pdv), "");
  ambiente.Executa("update config set carga_data = '10/03/2026', carga_hora = '07:00' where codigo = 1");
  EXPECT_EQ(UltimaCarga(frmmodulo->Conexao_pdv), "10/03/2026 às 07:00");
}

// Each value goes to text on writing and back to its type on reading. The defaults passed when
// reading differ from the stored values, 0 against 1.5 or false against true, so a lookup that
// failed to find its key could not pass.
TEST_F(ParametroTest, ValuesKeepTheirTypeThroughTheStore) {
  GravarParametro("TAXA", "N", 1.5);
  GravarParametro("DIA", "D", Variant::FromDateTime(EncodeDate(2024, 2, 29)));
  GravarParametro("ATIVO", "B", true);
  // The apostrophe would end the literal early if the value were pasted unescaped into the SQL
  // text.
  GravarParametro("NOME", "C", "Loja d'Ávila");
  GravarParametro("QTD", "I", 42);
  EXPECT_DOUBLE_EQ(LerParametro("TAXA", "N", 0).AsFloat(), 1.5);
  EXPECT_EQ(LerParametro("DIA", "D", 0).AsDateTime(), EncodeDate(2024, 2, 29));
  EXPECT_TRUE(LerParametro("ATIVO", "B", false).AsBoolean());
  EXPECT_EQ(LerParametro("NOME", "C", "").AsString(), "Loja d'Ávila");
  EXPECT_EQ(LerParametro("QTD", "I", 0).AsInteger(), 42);
  // An existing key is updated in place.
  GravarParametro("QTD", "I", 43);
  EXPECT_EQ(LerParametro("QTD", "I", 0).AsInteger(), 43);
  // Reading the value back cannot show a second row for the key; the count can.
  EXPECT_EQ(ambiente.Valor("select count(*) from config where parnom = 'QTD'").AsInteger(), 1);
  // Defaults of every type come back as given.
  EXPECT_DOUBLE_EQ(LerParametro("NOVA_TAXA", "N", 2.25).AsFloat(), 2.25);
  // For a missing key the default also goes through the store, so a date has to be passed as a
  // date Variant to match type D.
  EXPECT_EQ(LerParametro("NOVO_DIA", "D", Variant::FromDateTime(EncodeDate(2020, 1, 31))).AsDateTime(),
            EncodeDate(2020, 1, 31));
  EXPECT_TRUE(LerParametro("NOVO_ATIVO", "B", true).AsBoolean());
}

TEST_F(ParametroTest, AValueThatDoesNotConvertStopsTheOperationWithItsMessage) {
  // The row is inserted by SQL so that the text 'abc' sits under type I, whatever
  // GravarParametro() would make of such a value.
  ambiente.Executa("insert into config (codigo, parnom, parval, partip) values (9, 'RUIM', 'abc', 'I')");
  EXPECT_THROW(LerParametro("RUIM", "I", 0), EAbort);
  EXPECT_TRUE(ambiente.Mostrou("Erro de leitura de parâmetro da função LerParametro()"));
  // The type the caller passes decides the conversion, not the partip in the row: the row still
  // says I, yet reading it as text succeeds. The lower-case c shows that the case of the type
  // letter does not matter.
  EXPECT_EQ(LerParametro("RUIM", "c", 0).AsString(), "abc");
}

// Text that does not fit its type is replaced, not refused: 0.00 for N, today's date for D, 0 for
// I. An unknown type letter gives empty text.
TEST(ParametroTexto, StoredFormsOfEachType) {
  // The expected decimal comma and day-first dates depend on the global FormatSettings, so they
  // are set before any conversion.
  AcertaPadraoData();
  EXPECT_EQ(RetornarParametroString("n", 1.5), "1,5");
  EXPECT_EQ(RetornarParametroString("N", "1,5"), "1,5");
  EXPECT_EQ(RetornarParametroString("N", "abc"), "0.00");
  EXPECT_EQ(RetornarParametroString("D", Variant::FromDateTime(EncodeDate(2024, 12, 1))), "01/12/2024");
  EXPECT_EQ(RetornarParametroString("D", "01/12/2024"), "01/12/2024");
  EXPECT_EQ(RetornarParametroString("D", "x"), DateToStr(Date()));
  EXPECT_EQ(RetornarParametroString("I", 7), "7");
  EXPECT_EQ(RetornarParametroString("I", "x"), "0");
  EXPECT_EQ(RetornarParametroString("B", true), "1");
  EXPECT_EQ(RetornarParametroString("B", false), "0");
  // For type B only a true value gives 1; the integer 5 does not count as true.
  EXPECT_EQ(RetornarParametroString("B", 5), "0");
  EXPECT_EQ(RetornarParametroString("C", "texto"), "texto");
  EXPECT_EQ(RetornarParametroString("Z", "texto"), "");
}

// ------------------------------------------------------------ keys and text

TEST(Textos, ZerosDigitsAndRecordKeys) {
  // Zerar() fills up to the width but never cuts: six digits asked for in three come back whole.
  EXPECT_EQ(Zerar("123456", 3), "123456");
  EXPECT_EQ(Zerar("42", 6), "000042");
  EXPECT_EQ(Zerar("", 2), "00");
  EXPECT_EQ(somenteNumero("12.345-6"), "123456");
  EXPECT_EQ(somenteNumero("abc"), "");
  const std::string serie = "CX007";
  // The serial is filled with zeros on the left to 20 characters, and the receipt number, also
  // zero-filled, ends the key. Fixed widths keep the parts at the same positions in every key of
  // this form.
  EXPECT_EQ(codifica_cupom(serie, "123"), "000000000000000CX007001000000000123");
  // Item, payment and credit keys are the receipt key plus a three-digit number, 4 giving 004 and
  // 12 giving 012, so all records of one receipt share its key as a prefix.
  EXPECT_EQ(codifica_item(serie, "123", 4), codifica_cupom(serie, "123") + "004");
  EXPECT_EQ(codifica_forma(serie, "123", 12), codifica_cupom(serie, "123") + "012");
  EXPECT_EQ(codifica_crediario(serie, "123", 1), codifica_cupom(serie, "123") + "001");
}

TEST(Textos, ReceiptTextIsFilledAndCutInPrinterCharacters) {
  EXPECT_EQ(texto_justifica("ABC", 5, "*", taCentralizado), "*ABC");
  EXPECT_EQ(texto_justifica("ABC", 6, "*", taCentralizado), "**ABC*");
  // The name tells where the text stands, so the fill goes on the other side: after it for
  // taEsquerda, before it for taDireita.
  EXPECT_EQ(texto_justifica("ABC", 5, "-", taEsquerda), "ABC--");
  EXPECT_EQ(texto_justifica("ABC", 5, " ", taDireita), "  ABC");
  // Text that is too long loses its end even when aligned right: ABCDEFG in 4 gives ABCD, not
  // DEFG.
  EXPECT_EQ(texto_justifica("ABCDEFG", 4, " ", taDireita), "ABCD");
  EXPECT_EQ(texto_justifica("ABC", 0, "*", taCentralizado), "");
  // Accented letters become one printer byte each before the width counts.
  EXPECT_EQ(texto_justifica("AÇÃO", 6, ".", taEsquerda), std::string("A\x80" "AO..", 6));
}

// The printer's code page (437) keeps the letters it has and gives the plain
// letter for those it lacks: none is dropped, none becomes another letter.
TEST(Textos, TheReceiptKeepsEveryLetterInThePrintersCodePage) {
  // The code page has ç, é and Ü but no ã, õ, Â or Ê, which become plain letters. A character with
  // no plain letter, such as the euro sign, becomes a question mark.
  const std::pair<const char*, std::string> casos[] = {
      {"LOJA DEMONSTRAÇÃO", "LOJA DEMONSTRA\x80" "AO"},
      {"çéãõÜ ª", "\x87\x82" "ao\x9A \xA6"},
      {"Âncora à beira", "Ancora \x85 beira"},
      {"PREFERÊNCIA è ì ù û Ä Ö", "PREFERENCIA \x8A \x8D \x97 \x96 \x8E \x99"},
      {"Ação€", "A\x87" "ao?"},
  };
  for (const auto& [texto, bytes] : casos) EXPECT_EQ(tiraacento(texto), bytes) << texto;
  // The display variant uses plain letters throughout, even for characters the receipt keeps as
  // code-page bytes: ü gives u, º gives o and ª gives a.
  EXPECT_EQ(Tiraacento_display("Ação Über ºª ñ"), "Acao Uber oa n");
}

TEST(Textos, TaxCodesForTheFiscalPrinter) {
  struct Caso { const char* cst; double aliquota; int ecf; const char* codigo; };
  for (const Caso& c : std::vector<Caso>{{"060", 18, 0, "FF"}, {"010", 0, 4, "F"},  {"070", 7, 1, "FF"},
                                         {"040", 0, 0, "II"}, {"030", 0, 4, "I"},  {"041", 0, 0, "NN"},
                                         {"051", 0, 4, "N"},  {"090", 0, 2, "NN"}, {"000", 18, 0, "1800"},
                                         {"000", 7, 4, "0700"}, {"020", 12.5, 0, "1250"}})
    EXPECT_EQ(Retorna_aliquota(c.cst, c.aliquota, c.ecf), c.codigo) << c.cst << " " << c.aliquota;
}

TEST(Textos, BrazilianFormatsAreApplied) {
  // Starting from a point proves that the call below sets the comma, even if an earlier test in
  // the same process already applied the formats.
  FormatSettings.DecimalSeparator = '.';
  AcertaPadraoData();
  EXPECT_EQ(FormatSettings.ShortDateFormat, "dd/mm/yyyy");
  EXPECT_EQ(FormatSettings.DecimalSeparator, ',');
  EXPECT_EQ(FormatSettings.ThousandSeparator, '.');
  // The name arrays count from 0 with Sunday first, so index 6 is Saturday; month index 1 is
  // February.
  EXPECT_EQ(FormatSettings.LongDayNames[6], "Sábado");
  EXPECT_EQ(FormatSettings.ShortMonthNames[1], "Fev");
  EXPECT_EQ(FormatSettings.LongMonthNames[2], "Março");
}

// ------------------------------------------------------------ fiscal printer and main-window helpers

TEST(Principal, FiscalPrinterCheckRetriesUntilTheOperatorGivesUp) {
  TAmbiente ambiente;
  ambiente.LinhaParametros({{"COD_CAIXA", 2}});
  ambiente.Inicia();
  // The answers are used in order: yes asks the printer again, no ends the loop. Two failed tries
  // therefore leave exactly two messages.
  ambiente.Respostas = {TRespostaMensagem::rmSim, TRespostaMensagem::rmNao};
  EXPECT_FALSE(verifica_ecf());
  ASSERT_EQ(ambiente.Mensagens.size(), 2u);
  EXPECT_EQ(ambiente.Mensagens[0].Texto, "Erro ao verificar número de série no ECF!\rDeseja tentar outra vez?");
  EXPECT_EQ(ambiente.Mensagens[0].Titulo, "Erro");

  // Cleared so that the count below covers only the next two calls: the matching serial adds no
  // message and the differing one adds a single message, with no retry offered.
  ambiente.Mensagens.clear();
  // The spaces around the serial must not make the comparison fail.
  Ganchos.ECF_Numero_Serie = [](int) { return std::string(" CX002 "); };
  EXPECT_TRUE(verifica_ecf());
  Ganchos.ECF_Numero_Serie = [](int) { return std::string("BE0912"); };
  EXPECT_FALSE(verifica_ecf());
  // Ganchos is global and outlives this test. The hook is removed before the ASSERT, which would
  // leave the function on failure and keep the hook in place for later tests.
  Ganchos.ECF_Numero_Serie = nullptr;
  ASSERT_EQ(ambiente.Mensagens.size(), 1u);
  EXPECT_EQ(ambiente.Mensagens[0].Texto,
            "O número de sério do ECF não confere com o registrado no PAF!\rA função não será executada!\r"
            "Mensagem Retornada do ECF: BE0912");
}

TEST(Codigos, IntegersAndFilesInUse) {
  TAmbiente ambiente;
  EXPECT_EQ(IsInteger("123"), 123);
  // Text that is not wholly a number gives 0, not its leading digits, so a caller cannot tell it
  // from a real 0.
  EXPECT_EQ(IsInteger("12a"), 0);
  EXPECT_EQ(IsInteger(""), 0);
  const std::string arquivo = ambiente.Pasta + "venda.ini";
  // A file that does not exist counts as not in use.
  EXPECT_FALSE(IsFileInUse(arquivo));
  WriteFileBytes(arquivo, "x");
  EXPECT_FALSE(IsFileInUse(arquivo));
  // A flock() lock belongs to this opening of the file, so a separate opening meets it even within
  // the same process. That lets one test both hold the lock and check for it.
  const int fd = ::open(arquivo.c_str(), O_RDWR);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  EXPECT_TRUE(IsFileInUse(arquivo));
  ::close(fd);
}

TEST(Codigos, SequenceCodesComeFromTheBackOffice) {
  if (!SocketMySQL()) GTEST_SKIP() << "QUORSYS_TEST_MYSQL_SOCKET não definido: sem servidor MariaDB de teste";
  TBancoMySQL banco("sequencias_");
  banco.Raiz.ExecSQL("create table " + banco.Nome + ".c000000 (codigo varchar(6) primary key, sequencia int)");
  banco.Raiz.ExecSQL("insert into " + banco.Nome + ".c000000 values ('000048', 17), ('000032', 0)");
  TAmbiente ambiente;
  banco.Configura(ambiente);
  ambiente.LinhaParametros({{"BANCO_HOST", "localhost"}, {"BANCO_CAMINHO_BASE", banco.Nome}});
  ambiente.Inicia();
  // The stored number is the next one to hand out: 17 is returned and the sequence moves on, so
  // the second call gives 18.
  EXPECT_EQ(codifica("000048", 6), "000017");
  EXPECT_EQ(codifica("000048", 6), "000018");
  // A sequence still at 0 starts at 1, returned in ten digits whatever width was asked for; from 2
  // on the requested width applies.
  EXPECT_EQ(codifica("000032", 6), "0000000001");
  EXPECT_EQ(codifica("000032", 6), "000002");
  // The quote is part of the value looked up, not of the SQL. No such code exists, so the result
  // is empty and the operator sees the message.
  EXPECT_EQ(codifica("' or 1=1 --", 6), "");
  EXPECT_TRUE(ambiente.Mostrou(
      "Não foi possível concluir com a operação!\rErro: Código de sequência não encontrado na tabela de códigos."));
}

// ------------------------------------------------------------ logs

class LogTest : public ::testing::Test {
protected:
  // Splits at CR LF only, so a lone LF would stay inside a line. An empty file gives no lines.
  std::vector<std::string> Linhas(const std::string& nome) {
    const std::string texto = ReadFileBytes(ambiente.Pasta + nome);
    std::vector<std::string> linhas;
    size_t inicio = 0, fim;
    while ((fim = texto.find("\r\n", inicio)) != std::string::npos) {
      linhas.push_back(texto.substr(inicio, fim - inicio));
      inicio = fim + 2;
    }
    // EXPECT and not ASSERT, because a fatal assertion can only be used in a function returning
    // void.
    EXPECT_EQ(inicio, texto.size()) << "the last line ends with CR LF";
    return linhas;
  }
  void Preenche(const std::string& nome, int linhas) {
    std::string texto;
    for (int i = 0; i < linhas; ++i) texto += "linha\r\n";
    WriteFileBytes(ambiente.Pasta + nome, texto);
  }
  TAmbiente ambiente;
};

TEST_F(LogTest, EachEntryIsOneStampedLineInUtf8) {
  LogPDV("Conexão recusada");
  const auto linhas = Linhas("logPDV.txt");
  ASSERT_EQ(linhas.size(), 1u);
  const std::string& l = linhas[0];
  // The stamp and its separator take 24 bytes. The text has 16 characters but 17 bytes, as ã takes
  // two in UTF-8.
  ASSERT_EQ(l.size(), 24u + 17u);
  EXPECT_EQ(l[0], '[');
  // Offsets 3 and 6 hold the date slashes, 11 the space, 14 and 17 the time colons; the closing
  // bracket is at 20, which is why the tests compare from there.
  EXPECT_EQ(l.substr(3, 1) + l.substr(6, 1) + l.substr(11, 1) + l.substr(14, 1) + l.substr(17, 1), "// ::");
  EXPECT_EQ(l.substr(20), "] : Conexão recusada");
  EXPECT_EQ(l.substr(7, 4), IntToStr(YearOf(Now())));
}

TEST_F(LogTest, AFullLogStartsOverWithTheLimitLine) {
  // The limit is checked before writing: a file already at 3,000 lines is emptied, then gets the
  // limit line and the new entry.
  Preenche("logPDV.txt", 3000);
  LogPDV("nova");
  auto linhas = Linhas("logPDV.txt");
  ASSERT_EQ(linhas.size(), 2u);
  EXPECT_EQ(linhas[0].substr(20), "] : Limite de Linhas Atingido! Limpando log...");
  EXPECT_EQ(linhas[1].substr(20), "] : nova");

  Preenche("logPDV.txt", 2999);
  LogPDV("nova");
  EXPECT_EQ(Linhas("logPDV.txt").size(), 3000u);
  LogPDV("outra");
  EXPECT_EQ(Linhas("logPDV.txt").size(), 2u);
}

TEST_F(LogTest, LineBreaksInATextCountTowardTheLimit) {
  // The entry with a break adds two lines, 2,997 to 2,999, and c makes 3,000, so d starts over.
  // Counting entries instead would reach only 2,999 before d and let the file grow past the limit.
  Preenche("logPDV.txt", 2997);
  LogPDV("a\r\nb");
  EXPECT_EQ(Linhas("logPDV.txt").size(), 2999u);
  LogPDV("c");
  EXPECT_EQ(Linhas("logPDV.txt").size(), 3000u);
  LogPDV("d");
  EXPECT_EQ(Linhas("logPDV.txt").size(), 2u);
}

TEST_F(LogTest, BelowTheLineLimitAnEntryIsAppendedAndTheFileKeptAsItWas) {
  // 2,999 long lines, ended as another program may end them (LF alone, and a
  // last line without an ending): far more bytes than the limit, fewer lines.
  std::string antes;
  for (int i = 0; i < 2998; ++i) antes += std::string(70, 'x') + "\n";
  // The unended line counts as a line too: 2,998 plus this one is 2,999, which leaves room for one
  // entry.
  antes += "sem fim";
  WriteFileBytes(ambiente.Pasta + "logPDV.txt", antes);
  LogPDV("nova");
  const std::string depois = ReadFileBytes(ambiente.Pasta + "logPDV.txt");
  ASSERT_GT(depois.size(), antes.size());
  EXPECT_TRUE(depois.compare(0, antes.size(), antes) == 0) << "the lines already there are kept as they were";
  // The open line is closed first; otherwise the new stamp would run on from its text.
  EXPECT_EQ(depois.substr(antes.size(), 2), "\r\n");
  EXPECT_EQ(depois.substr(antes.size() + 2 + 20), "] : nova\r\n");
  // Those 3,000 lines are the limit: the next entry starts the file over.
  LogPDV("outra");
  auto linhas = Linhas("logPDV.txt");
  ASSERT_EQ(linhas.size(), 2u);
  EXPECT_EQ(linhas[0].substr(20), "] : Limite de Linhas Atingido! Limpando log...");
  EXPECT_EQ(linhas[1].substr(20), "] : outra");
}

TEST_F(LogTest, ALogChangedByAnotherProgramIsCountedAgain) {
  const std::string arquivo = ambiente.Pasta + "logPDV.txt";
  // Lines added behind the till's back, to the same file, reach the limit.
  Preenche("logPDV.txt", 2990);
  // This leaves 2,991 lines, and the nine added below make 3,000. A count merely remembered from
  // this call would stay at 2,991 and append.
  LogPDV("nova");
  std::string mais;
  for (int i = 0; i < 9; ++i) mais += "outro programa\r\n";
  // Opened for appending, so it remains the same file and only grows.
  const int fd = ::open(arquivo.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, mais.data(), mais.size()), static_cast<ssize_t>(mais.size()));
  ::close(fd);
  LogPDV("limite");
  ASSERT_EQ(Linhas("logPDV.txt").size(), 2u);

  // A file put in its place with as many bytes as the till left, in more
  // lines than the limit, starts over too.
  Preenche("logPDV.txt", 2990);
  LogPDV("nova");
  // 2,990 lines of 7 bytes plus an entry of 30 make 20,960 bytes; refilled with two-byte lines,
  // that is 10,480 lines.
  const int64_t tamanho = FileSize(arquivo);
  std::string curtas;
  while (static_cast<int64_t>(curtas.size()) + 2 <= tamanho) curtas += "x\n";
  curtas.resize(tamanho, 'x');
  WriteFileBytes(arquivo + ".novo", curtas);
  // The rename puts a different file under the same name with the same size, so comparing sizes
  // alone would not reveal the change.
  ASSERT_EQ(::rename((arquivo + ".novo").c_str(), arquivo.c_str()), 0);
  LogPDV("substituido");
  ASSERT_EQ(Linhas("logPDV.txt").size(), 2u);
  EXPECT_EQ(Linhas("logPDV.txt")[1].substr(20), "] : substituido");

  // Left as the till wrote it, the file is counted as it grows.
  Preenche("logPDV.txt", 2990);
  // Five entries of two lines each take 2,990 to exactly 3,000, so the file must not start over
  // until the next entry.
  for (int i = 0; i < 5; ++i) LogPDV("a\r\nb");
  EXPECT_EQ(Linhas("logPDV.txt").size(), 3000u);
  LogPDV("c");
  EXPECT_EQ(Linhas("logPDV.txt").size(), 2u);
}

TEST_F(LogTest, TheDisplayLogLosesWhatItCannotWriteTheGeneralLogRaises) {
  LogDisplay("PRODUTO NAO ENCONTRADO");
  EXPECT_EQ(Linhas("logDisplay.txt")[0].substr(20), "] : PRODUTO NAO ENCONTRADO");
  // A folder where the file should be cannot be written, whoever runs.
  for (const char* nome : {"logDisplay.txt", "logPDV.txt"}) {
    // The file has to go first, since a folder cannot be created under a name already taken by a
    // file.
    DeleteFile(ambiente.Pasta + nome);
    ForceDirectories(ambiente.Pasta + nome);
  }
  EXPECT_NO_THROW(LogDisplay("x"));
  // Callers of LogPDV() have to expect an exception when the log cannot be written; callers of
  // LogDisplay() do not, and get no sign of the loss.
  EXPECT_THROW(LogPDV("x"), std::exception);
}

TEST_F(LogTest, TheUpdaterLogHasTheSameRule) {
  // The updater writes to a file of its own, with the same limit of 3,000 lines and the same two
  // lines after starting over.
  Preenche("logUpdate.txt", 3000);
  UThreadUpdate::Log("baixando");
  EXPECT_EQ(Linhas("logUpdate.txt").size(), 2u);
}

}  // namespace
