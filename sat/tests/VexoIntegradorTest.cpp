// The Integrador file exchange against the fake Integrador: the command
// document and its files, the answer and its fields, answers of other
// sessions and half-written ones, the waits, the re-posting of a command
// nobody takes, a late answer, the copies and the log.
#include "sat/VexoIntegrador.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "fiscal/base/VexoUtil.h"
#include "platform/CodePages.h"
#include "sat/tests/IntegradorTeste.h"

namespace {

using fake::IntegradorAnswer;
using fake::IntegradorCommand;
using fake::IntegradorPeer;
using integradorteste::Arquivos;
using integradorteste::IntegradorFixture;
using integradorteste::RelogioVirtual;

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
int Ocorrencias(const std::string& Texto, const std::string& Parte) {
  int n = 0;
  for (size_t p = Texto.find(Parte); p != std::string::npos; p = Texto.find(Parte, p + 1)) ++n;
  return n;
}

// GoogleTest builds a new fixture for each test, so folders, fake Integrador and component start
// fresh. A test that calls neither FixarSessao nor sets a handler of its own gets a session number
// picked by the component and can read it only after sending.
class VexoIntegradorTest : public IntegradorFixture {
protected:
  // Every command numbered by the test.
  void FixarSessao(int Sessao) {
    Integrador.OnGetNumeroSessao = [Sessao](int& NumeroSessao) { NumeroSessao = Sessao; };
  }
  // Clear has to come first, because it empties the component name, the method name and the
  // parameters. It also keeps a second command in the same test from carrying the parameters of
  // the first.
  void Preparar(const std::string& Metodo = "ConsultarMFe") {
    Integrador.Clear();
    Integrador.NomeComponente = "MF-e";
    Integrador.NomeMetodo = Metodo;
  }
};

TEST_F(VexoIntegradorTest, CommandIsPostedWholeAndItsAnswerSplit) {
  // The answer echoes the command's identifier, since the component picks the session here and the
  // test cannot know it beforehand.
  Peer.SetHandler([](const IntegradorCommand& c) {
    return IntegradorAnswer::Retorno(std::to_string(c.Identifier) + "|08000|MF-e em operação|0000|");
  });
  Preparar();
  Integrador.Parametros().SetValues("a", "1");
  Integrador.Parametros().SetValues("b", "2");
  const std::string resposta = Integrador.Enviar(true);
  // Read after Enviar, which is what numbers the command.
  const std::string sessao = IntToStr(Integrador.NumeroSessao());

  EXPECT_EQ(resposta, sessao + "|08000|MF-e em operação|0000|");
  // The closing "|" of the answer yields a fifth, empty field.
  EXPECT_EQ(Integrador.Respostas().List(), (std::vector<std::string>{sessao, "08000", "MF-e em operação", "0000", ""}));
  ASSERT_EQ(Peer.Commands().size(), 1u);
  const IntegradorCommand c = Peer.Commands()[0];
  EXPECT_EQ(c.Component, "MF-e");
  EXPECT_EQ(c.Method, "ConsultarMFe");
  EXPECT_EQ(c.Identifier, Integrador.NumeroSessao());
  // The test set only a and b; Enviar(true) puts numeroSessao in front of them. With Enviar(false)
  // the parameter is not added, as the next test shows.
  EXPECT_EQ(c.ParameterNames(), (std::vector<std::string>{"numeroSessao", "a", "b"}));
  EXPECT_EQ(c.Parameter("numeroSessao"), sessao);
  // The method part is lower-cased and carries the moment of the command.
  EXPECT_TRUE(std::regex_match(c.File, std::regex("consultarmfe-\\d{14}-" + sessao + "\\.xml"))) << c.File;
  EXPECT_EQ(Integrador.ComandoIntegrador().IntegradorResposta.Codigo, "AP");
  EXPECT_EQ(Integrador.ComandoIntegrador().IntegradorResposta.Identificador, Integrador.NumeroSessao());
  EXPECT_TRUE(Integrador.UltimaResposta().starts_with("<?xml")) << Integrador.UltimaResposta();
  EXPECT_FALSE(Integrador.ErroTimeout());
  // Nothing is left behind: the command was taken, the answer deleted.
  EXPECT_EQ(Arquivos(Peer.InputDir()), 0);
  EXPECT_EQ(Arquivos(Peer.OutputDir()), 0);

  const std::string log = Log();
  // PastaInput already ends in a delimiter, and cutting four characters removes ".xml". The log
  // must show the command written as .tmp and then renamed, so that a reader waiting for .xml
  // files never meets a half-written one.
  const std::string base = Integrador.PastaInput() + c.File.substr(0, c.File.size() - 4);
  EXPECT_NE(log.find(" - Sessão: " + sessao + ", Dados: <Integrador><Identificador>"), std::string::npos);
  EXPECT_NE(log.find(" - Criando arquivo: " + base + ".tmp\r\n"), std::string::npos);
  EXPECT_NE(log.find(" - Renomeando arquivo: " + base + ".tmp para: " + base + ".xml\r\n"), std::string::npos);
  EXPECT_NE(log.find(" - AguardaArqResposta, sessao: " + sessao), std::string::npos);
  EXPECT_NE(log.find(" - RespostaIntegrador: <?xml"), std::string::npos);
  EXPECT_NE(log.find(" - Sessão: " + sessao + ", Resposta: " + resposta + "\r\n"), std::string::npos);
  EXPECT_TRUE(std::regex_search(log, std::regex("^\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d{3} - "))) << log;
}

TEST_F(VexoIntegradorTest, DocumentEscapesTextButNotCDATAAndIsWrittenInTheWindowsCodePage) {
  FixarSessao(4321);
  Integrador.Clear();
  Integrador.NomeComponente = "NFCE";
  // The true flag puts an "H" before the method name.
  Integrador.SetNomeMetodo("NfeStatusServico2Soap12", true);
  // CDATA goes out as it stands apart from its encoding: "ção" becomes the bytes E7 E3 6F. The
  // plain text of the next parameter is also simplified: "São  Paulo <b>" loses its accent and one
  // of its two spaces, and its angle brackets are escaped.
  Integrador.Parametros().SetValues("dados", "<![CDATA[<a>ção</a>]]>");
  Integrador.Parametros().SetValues("texto", "São  Paulo <b>");
  Integrador.Enviar(false);
  ASSERT_EQ(Peer.Commands().size(), 1u);
  // The identifier carries session 4321 even though Enviar(false) leaves numeroSessao out of the
  // parameters. In the literal, the escape \xE3 ends before "o" only because "o" is no hexadecimal
  // digit; a letter from a to f there would be swallowed by it.
  EXPECT_EQ(Peer.Commands()[0].Text,
            "<Integrador><Identificador><Valor>4321</Valor></Identificador><Componente Nome=\"NFCE\">"
            "<Metodo Nome=\"HNfeStatusServico2Soap12\"><Parametros>"
            "<Parametro><Nome>dados</Nome><Valor><![CDATA[<a>\xE7\xE3o</a>]]></Valor></Parametro>"
            "<Parametro><Nome>texto</Nome><Valor>Sao Paulo &lt;b&gt;</Valor></Parametro>"
            "</Parametros></Metodo></Componente></Integrador>");
  EXPECT_EQ(Peer.Commands()[0].Parameter("dados"), "<a>ção</a>");
}

// The answer text comes from the method's answer element when there is one, otherwise the whole
// file is handed back. Each case pairs an answer document with the text and the fields expected
// from it.
TEST_F(VexoIntegradorTest, MethodAnswerIsTakenFromTheAnswerFile) {
  struct Caso {
    IntegradorAnswer Resposta;
    std::string Esperado;  // "*": the whole answer file
    std::vector<std::string> Campos;
  };
  // With code "EE" even a well-formed return is not read, so the caller gets the whole document.
  IntegradorAnswer ee = IntegradorAnswer::Retorno("nao lido");
  ee.Code = "EE";
  IntegradorAnswer outro;
  outro.Body = "<outro>y</outro>";
  IntegradorAnswer simples;
  simples.Body = "<Resposta>texto simples</Resposta>";
  // A leading backslash and quote are dropped together, so \"1|2 becomes 1|2, while a lone leading
  // quote is kept as part of the first field. Empty fields between separators survive, as in a||b.
  const std::vector<Caso> casos = {
      {IntegradorAnswer::Retorno("\\\"1|2"), "1|2", {"1", "2"}},
      {IntegradorAnswer::Retorno("\"1|2"), "\"1|2", {"\"1", "2"}},
      {IntegradorAnswer::Retorno("a||b"), "a||b", {"a", "", "b"}},
      {simples, "texto simples", {"texto simples"}},
      {ee, "*", {}},
      {outro, "*", {}},
  };
  for (const Caso& caso : casos) {
    // Capturing caso by reference is enough, because the handler is replaced on each turn before
    // the next command is sent.
    Peer.SetHandler([&](const IntegradorCommand&) { return caso.Resposta; });
    Preparar();
    const std::string resposta = Integrador.Enviar(true);
    if (caso.Esperado == "*") {
      // The component trims the file's text before returning it, so the expected document is
      // trimmed as well.
      EXPECT_EQ(resposta, Trim(IntegradorPeer::AnswerDocument(Integrador.NumeroSessao(), caso.Resposta)));
    } else {
      EXPECT_EQ(resposta, caso.Esperado);
      EXPECT_EQ(Integrador.Respostas().List(), caso.Campos);
    }
  }
}

TEST_F(VexoIntegradorTest, ErrorElementIsRaisedWhenThereIsNoMethodAnswer) {
  Peer.SetHandler([](const IntegradorCommand&) { return IntegradorAnswer::Erro("Metodo invalido"); });
  Preparar("Inexistente");
  try {
    Integrador.Enviar(true);
    // FAIL records the failure and returns from the test; it is not caught by the handler below.
    FAIL() << "an error answer was taken";
  } catch (const EIntegradorException& e) {
    EXPECT_STREQ(e.what(), "Metodo invalido");
  }
  // The message stays readable on the component after the exception, and the log names the
  // exception's class in front of it.
  EXPECT_EQ(Integrador.ErroResposta(), "Metodo invalido");
  EXPECT_EQ(Integrador.ComandoIntegrador().IntegradorResposta.Codigo, "ER");
  EXPECT_NE(Log().find(" - EIntegradorException: Metodo invalido\r\n"), std::string::npos);
}

TEST_F(VexoIntegradorTest, OnlyTheAnswerOfItsOwnSessionIsReadAndDeleted) {
  FixarSessao(1234);
  // Both foreign files are in the output folder before the command is sent, so the component has
  // to pass over them while it looks for its own answer.
  Peer.Post("outra-sessao.xml", IntegradorPeer::AnswerDocument(4321, IntegradorAnswer::Retorno("de outro caixa")));
  // An identifier whose digits alone would make this session's number.
  std::string danificado = IntegradorPeer::AnswerDocument(1234, IntegradorAnswer::Retorno("danificado"));
  // The 19 characters replaced are the whole element: 7 for the opening tag, 4 for the number and
  // 8 for the closing tag. If the text were not found, replace would throw, hence the assertion
  // first.
  const size_t valor = danificado.find("<Valor>1234</Valor>");
  ASSERT_NE(valor, std::string::npos);
  Peer.Post("danificado.xml", danificado.replace(valor, 19, "<Valor>12-34</Valor>"));
  Preparar();
  EXPECT_EQ(Integrador.Enviar(true), "1234|OK");
  EXPECT_TRUE(FileExists(Peer.OutputDir() + "/outra-sessao.xml"));
  EXPECT_TRUE(FileExists(Peer.OutputDir() + "/danificado.xml"));
  // The component's own answer has been deleted, so just the two foreign files remain.
  EXPECT_EQ(Arquivos(Peer.OutputDir()), 2);
}

TEST_F(VexoIntegradorTest, AnswerFileIsReadInItsEncoding) {
  const std::string documento = IntegradorPeer::AnswerDocument(31, IntegradorAnswer::Retorno("31|Operação"));
  // Writes each code point as one 16-bit unit after the byte order mark, which is enough for
  // characters below U+10000. "ç" (U+00E7) becomes E7 00 in little-endian and 00 E7 in big-endian
  // order.
  auto utf16 = [&](bool BigEndian) {
    std::string bytes = BigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char32_t c : Utf8ToUtf32(documento)) {
      const char alto = static_cast<char>(c >> 8), baixo = static_cast<char>(c & 0xFF);
      bytes += BigEndian ? std::string{alto, baixo} : std::string{baixo, alto};
    }
    return bytes;
  };
  // The answers are made before the command is numbered, so the session must be fixed to the 31
  // they carry.
  FixarSessao(31);
  Peer.SetMode(IntegradorPeer::Mode::Silent);
  // UTF-8 and both UTF-16 orders come with a byte order mark; the last file is in the Windows code
  // page and has none.
  for (const std::string& arquivo :
       {"\xEF\xBB\xBF" + documento, utf16(false), utf16(true), std::string(Utf8ToAnsi(documento))}) {
    Peer.Post("resposta.xml", arquivo);
    Preparar();
    EXPECT_EQ(Integrador.Enviar(true), "31|Operação");
  }
}

TEST_F(VexoIntegradorTest, HalfWrittenAnswerIsLeftUntilItIsWhole) {
  FixarSessao(777);
  Peer.SetMode(IntegradorPeer::Mode::Silent);
  RelogioVirtual relogio(Integrador.ComandoIntegrador());
  const std::string arquivo = Peer.OutputDir() + "/resposta-777.xml";
  const std::string inteira = IntegradorPeer::AnswerDocument(777, IntegradorAnswer::Retorno("777|OK"));
  // The cut falls inside the opening tag, after "<Integrado", so the first half is not well-formed
  // XML.
  const std::string metade = inteira.substr(0, inteira.find("<IntegradorResposta>") + 10);
  bool escrita = false;
  // Antes runs before each pause. On the first one no time has gone and the half is written; from
  // two virtual seconds on it is replaced by the whole. The escrita flag keeps the comparison with
  // the half from running again once the file is complete.
  relogio.Antes = [&](double Segundos) {
    if (Segundos == 0) WriteFileBytes(arquivo, metade);
    if (Segundos >= 2 && !escrita) {
      // Seen many times, it is still there, untouched.
      EXPECT_EQ(ReadFileBytes(arquivo), metade);
      WriteFileBytes(arquivo, inteira);
      escrita = true;
    }
  };
  Preparar();
  EXPECT_EQ(Integrador.Enviar(true), "777|OK");
  EXPECT_TRUE(escrita);
  EXPECT_FALSE(FileExists(arquivo));
}

TEST_F(VexoIntegradorTest, WaitLastsTheCommandsTimeOutAndAtLeast25Seconds) {
  Peer.SetMode(IntegradorPeer::Mode::Silent);
  struct Caso {
    int Timeout, TimeOutComando;
    double Segundos;
  };
  // A command time-out of zero falls back to the component's, and the result is raised to at least
  // 25. So 30 and 0 give 30, 10 and 0 give 25, 30 and 40 give 40, and 60 and 20 give 25, because
  // the command's 20 wins over 60 before the minimum applies.
  for (const Caso& caso : {Caso{30, 0, 30}, Caso{10, 0, 25}, Caso{30, 40, 40}, Caso{60, 20, 25}}) {
    SCOPED_TRACE(caso.Timeout * 100 + caso.TimeOutComando);
    // A new clock for each case starts the count of seconds at zero again.
    RelogioVirtual relogio(Integrador.ComandoIntegrador());
    Integrador.SetTimeout(caso.Timeout);
    try {
      Integrador.ComandoIntegrador().EnviaComando(1, "Metodo", caso.TimeOutComando, "<Integrador/>");
      FAIL() << "an answer came from nowhere";
    } catch (const EComandoIntegradorException& e) {
      EXPECT_STREQ(e.what(), "Sem Resposta do Integrador");
    }
    EXPECT_TRUE(Integrador.ErroTimeout());
    // The virtual clock moves by whole pauses, so the wait may end slightly past its limit.
    EXPECT_NEAR(relogio.Segundos(), caso.Segundos, 0.2);
    EXPECT_EQ(Arquivos(Peer.InputDir()), 0);
  }
  EXPECT_NE(Log().find(" - EComandoIntegradorException: Sem Resposta do Integrador\r\n"), std::string::npos);
}

TEST_F(VexoIntegradorTest, CommandNobodyTakesIsPostedAgainEveryFiveSecondsAndRemovedAtTheEnd) {
  Peer.SetMode(IntegradorPeer::Mode::Ignore);
  // With 25 seconds from 14:00:00, the command is replaced at 5, 10, 15 and 20 seconds. Four files
  // are therefore deleted as unprocessed: the first, without a time in its name, and those of
  // 140005, 140010 and 140015. The one posted at 140020 is still there when the wait ends and is
  // removed under a different log message.
  Integrador.SetTimeout(25);
  RelogioVirtual relogio(Integrador.ComandoIntegrador());  // 14:00:00
  EXPECT_THROW(Integrador.ComandoIntegrador().EnviaComando(7, "Metodo", 0, "<Integrador/>"),
               EComandoIntegradorException);
  const std::string log = Log();
  const std::string base = Integrador.PastaInput() + "metodo-7";
  EXPECT_EQ(Ocorrencias(log, "Apagando arquivo não processado: "), 4) << log;
  EXPECT_NE(log.find("Apagando arquivo não processado: " + base + ".xml\r\n"), std::string::npos);
  for (const char* hora : {"140005", "140010", "140015"})
    EXPECT_NE(log.find("Apagando arquivo não processado: " + base + "-" + hora + ".xml\r\n"), std::string::npos)
        << hora;
  EXPECT_NE(log.find(" - Apagando arquivo: " + base + "-140020.xml\r\n"), std::string::npos) << log;
  EXPECT_EQ(Arquivos(Peer.InputDir()), 0);
  EXPECT_NEAR(relogio.Segundos(), 25, 0.2);
}

TEST_F(VexoIntegradorTest, LateAnswerIsNoAnswerAndDoesNotAnswerTheNextCommand) {
  Peer.SetMode(IntegradorPeer::Mode::Late);
  FixarSessao(100);
  {
    // Virtual seconds pass faster than the fake Integrador's own work, so each pause first waits
    // in real time for the command to be taken. The inner block ends the virtual clock before the
    // second command, which runs on the real one.
    RelogioVirtual relogio(Integrador.ComandoIntegrador());
    // The Integrador takes the command before the wait runs out.
    relogio.Antes = [&](double) { ASSERT_TRUE(Peer.WaitCommands(1, 5000)); };
    Preparar();
    EXPECT_THROW(Integrador.Enviar(true), EComandoIntegradorException);
    EXPECT_TRUE(Integrador.ErroTimeout());
  }
  Peer.ReleaseLate();
  // The late file must already be on disk before the next command goes out, otherwise the test
  // would not show that it is passed over.
  ASSERT_TRUE(FileExists(Peer.OutputDir() + "/resposta-100.xml"));

  Peer.SetMode(IntegradorPeer::Mode::Answer);
  FixarSessao(200);
  Preparar();
  EXPECT_EQ(Integrador.Enviar(true), "200|OK");
  // The time-out flag of the first command does not outlast a successful second one.
  EXPECT_FALSE(Integrador.ErroTimeout());
  EXPECT_TRUE(FileExists(Peer.OutputDir() + "/resposta-100.xml"));
}

TEST_F(VexoIntegradorTest, CommandAndAnswerAreCopiedToTheBackupFolderOfTheDay) {
  FixarSessao(55);
  Integrador.SetPastaBackup(Pasta.File("Backup"));
  Preparar();
  Integrador.Enviar(true);
  const std::string pasta = Pasta.File("Backup") + "/" + FormatDateTime("yyyymmdd", Now()) + "/";
  const IntegradorCommand c = Peer.Commands().at(0);
  EXPECT_EQ(ReadFileBytes(pasta + c.File), c.Text);
  TStringList respostas;
  // The copy of the answer starts with the method name in its original case, unlike the command's
  // file name, and ends with the session; the wildcard covers the part between.
  FindFiles(pasta + "ConsultarMFe-*-resposta-55.xml", respostas);
  ASSERT_EQ(respostas.Count(), 1);
  EXPECT_EQ(ReadFileBytes(respostas[0]), Integrador.UltimaResposta());
}

TEST_F(VexoIntegradorTest, CopyThatCannotBeWrittenCostsNeitherCommandNorAnswer) {
  // A folder cannot be created beneath a plain file, so both copies fail whatever the rights of
  // the user running the test.
  WriteFileBytes(Pasta.File("arquivo"), "x");
  Integrador.SetPastaBackup(Pasta.File("arquivo/Backup"));
  FixarSessao(56);
  Preparar();
  EXPECT_EQ(Integrador.Enviar(true), "56|OK");
  // One message for the command's copy and one for the answer's.
  EXPECT_EQ(Ocorrencias(Log(), " - Erro ao gravar a cópia: " + Pasta.File("arquivo/Backup/")), 2);
}

TEST_F(VexoIntegradorTest, CommandThatCannotBePostedFailsAtOnce) {
  Integrador.SetPastaInput(Pasta.File("nao-existe"));
  RelogioVirtual relogio(Integrador.ComandoIntegrador());
  try {
    Integrador.ComandoIntegrador().EnviaComando(1, "Metodo", 0, "<Integrador/>");
    FAIL() << "posted into a missing folder";
  } catch (const EComandoIntegradorException& e) {
    // The .tmp file is the first thing created, so it is the name reported.
    EXPECT_EQ(std::string(e.what()), "Erro ao criar o arquivo: " + Pasta.File("nao-existe/metodo-1.tmp"));
  }
  // No pause was made: the failure is raised before any waiting for an answer.
  EXPECT_EQ(relogio.Segundos(), 0);
}

TEST_F(VexoIntegradorTest, MethodNameIsRequired) {
  Preparar("");
  try {
    Integrador.Enviar(true);
    FAIL() << "sent without a method";
  } catch (const EIntegradorException& e) {
    EXPECT_STREQ(e.what(), "NomeMetodo não definido");
  }
  // The missing name is noticed before a file is written, so the fake Integrador sees nothing.
  EXPECT_TRUE(Peer.Commands().empty());
}

TEST_F(VexoIntegradorTest, SessionNumberComesFromTheHandlerWhenAboveZero) {
  int recebido = -1;
  // The handler receives the number the component has drawn and may replace it. 55 is taken, while
  // 0 and -3 are ignored and the drawn number stands.
  for (int dado : {55, 0, -3}) {
    Integrador.OnGetNumeroSessao = [&](int& NumeroSessao) {
      recebido = NumeroSessao;
      NumeroSessao = dado;
    };
    const int sessao = Integrador.GerarNumeroSessao();
    EXPECT_EQ(sessao, dado > 0 ? dado : recebido);
    EXPECT_EQ(Integrador.NumeroSessao(), sessao);
    EXPECT_TRUE(sessao >= 0 && sessao <= 999998) << sessao;
  }
}

TEST_F(VexoIntegradorTest, SessionOfTheIntegradorIsQueriedWithItsOwnCommand) {
  // A parameter left from earlier use must not travel with the query, so the list checked below
  // holds numeroSessao alone.
  Integrador.Parametros().SetValues("resto", "de antes");
  Integrador.ConsultarNumeroSessaoIntegrador(1234);
  const IntegradorCommand c = Peer.Commands().at(0);
  EXPECT_EQ(c.Component, "ConsultaNumeroSessao");
  EXPECT_EQ(c.Method, "numeroSessao");
  EXPECT_EQ(c.Parameters, (fake::NamedValues{{"numeroSessao", "1234"}}));
  EXPECT_NE(Log().find(" - ConsultarNumeroSessaoIntegrador( 1234 )\r\n"), std::string::npos);
}

TEST(VexoIntegrador, NamesAndFolders) {
  // A bare component rather than the fixture's, so that the default folder and time-out can be
  // seen.
  TVexoIntegrador integrador;
  integrador.SetNomeMetodo("NfeStatusServico2Soap12", true);
  EXPECT_EQ(integrador.NomeMetodo, "HNfeStatusServico2Soap12");
  integrador.SetNomeMetodo("NfeStatusServico2Soap12", false);
  EXPECT_EQ(integrador.NomeMetodo, "NfeStatusServico2Soap12");
  EXPECT_EQ(integrador.PastaInput(), "/Integrador/Input/");
  EXPECT_EQ(integrador.Timeout(), 30);
  integrador.SetPastaInput(" /srv/integrador/entrada ");
  EXPECT_EQ(integrador.PastaInput(), "/srv/integrador/entrada/");
  // Unlike the input folder, the backup folder is given back as it was set, without a closing
  // delimiter.
  integrador.SetPastaBackup("/srv/copias");
  EXPECT_EQ(integrador.PastaBackup(), "/srv/copias");
  integrador.Parametros().SetValues("x", "1");
  integrador.NomeComponente = "MF-e";
  integrador.Clear();
  EXPECT_EQ(integrador.Parametros().Count(), 0);
  EXPECT_EQ(integrador.NomeComponente, "");
  EXPECT_EQ(integrador.NomeMetodo, "");
  EXPECT_EQ(integrador.NumeroSessao(), 0);
}

}  // namespace
