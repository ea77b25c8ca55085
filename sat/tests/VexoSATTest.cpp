// The SAT component against the emulated SAT library: a sale and its
// cancellation filed, the session recovery, the answers that must not count
// as an authorised document, the binding and the other operations.
#include "sat/VexoSAT.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fiscal/base/VexoUtil.h"
#include "fiscal/dfe/vuzAuxiliar.h"
#include "sat/tests/EmuladorSAT.h"

namespace {

using namespace vendateste;

// The folder of a document of this year and month under the base folder.
std::string PastaDoMes(const std::string& Base, TDateTime Data) {
  // The month has two digits and the path ends in a slash, so callers append the file name
  // directly: 23 May 2024 under Base gives Base/2024/05/.
  return Base + "/" + FormatDateTime("yyyy", Data) + "/" + FormatDateTime("mm", Data) + "/";
}

// The search resumes one character after each match, so overlapping matches count: "aa" occurs
// twice in "aaa". The tests pass an operation name with its bar, which cannot overlap itself.
int Ocorrencias(const std::string& Texto, const std::string& Parte) {
  int n = 0;
  for (size_t p = Texto.find(Parte); p != std::string::npos; p = Texto.find(Parte, p + 1)) ++n;
  return n;
}

TEST_F(SATTeste, SaleIsAuthorisedReadAndFiledByYearAndMonth) {
  SAT.Inicializar();
  const std::string resposta = Vender();
  EXPECT_EQ(SAT.Resposta.codigoDeRetorno, 6000);
  // The text returned to the caller and the one the component keeps must be the same answer.
  EXPECT_EQ(resposta, SAT.RespostaComando());
  const std::string chave = SAT.CFe.infCFe.ID;
  ASSERT_TRUE(ValidarChave(chave)) << chave;
  EXPECT_EQ(SAT.CFe.ide.nserieSAT, 900004019);
  EXPECT_EQ(SAT.CFe.ide.nCFe, 1);
  EXPECT_EQ(SAT.CFe.ide.assinaturaQRCODE.size(), 344u);
  EXPECT_EQ(SAT.CFe.Emit.xNome, "LOJA DE TESTE LTDA");
  EXPECT_EQ(SAT.CFe.Total.vCFe, Currency(27));
  EXPECT_EQ(SAT.CFe.Pagto.vTroco, Currency(3));
  // Det counts from zero, so this is the second item of the sale.
  EXPECT_EQ(SAT.CFe.Det[1]->Prod.vItem, Currency(12));
  EXPECT_EQ(SAT.CFe.Dest.CNPJCPF, CPFConsumidor);
  // Accented text came back through UTF-8 (RetirarAcentos only touches what we write).
  EXPECT_EQ(SAT.CFe.obsFisco[0]->xTexto, "Documento emitido por emulador de SAT");

  const std::string pasta = PastaDoMes(Pasta.File("SAT/Transmitidas"), SAT.CFe.ide.dEmi());
  EXPECT_EQ(SAT.CFe.NomeArquivo, pasta + "AD" + chave + ".xml");
  ASSERT_TRUE(FileExists(SAT.CFe.NomeArquivo));
  // Read into a separate object, so the check depends on the file and not on what SAT.CFe already
  // holds.
  TCFe doArquivo;
  doArquivo.LoadFromFile(SAT.CFe.NomeArquivo);
  EXPECT_EQ(doArquivo.infCFe.ID, chave);

  TStringList enviados;
  // Filed by the emission date of the sale as it was sent.
  FindFiles(PastaDoMes(Pasta.File("SAT/Enviadas"), EncodeDate(2024, 5, 23)) + "AD*-env.xml", enviados);
  // ASSERT because the next line reads enviados[0], which needs at least one file. Exactly one
  // also rules out a second copy of the same request.
  ASSERT_EQ(enviados.Count(), 1);
  // Found at position 0, so nothing may stand before the XML declaration, nor a line break between
  // it and the CFe tag. The first attribute is versaoDadosEnt because the request has no key yet.
  EXPECT_EQ(ReadFileBytes(enviados[0]).find("<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFe><infCFe versaoDadosEnt"), 0u);

  // A diary line is the operation, the session, the activation code and the data, separated by
  // bars.
  EXPECT_NE(Emulador.Diario().find("EnviarDadosVenda|" + IntToStr(SAT.numeroSessao()) + "|12345678|<?xml"),
            std::string::npos);
  const std::string log = Log();
  EXPECT_NE(log.find("VexoSAT.Inicializado"), std::string::npos);
  EXPECT_NE(log.find("  Inicio do Envio"), std::string::npos);
  EXPECT_NE(log.find("  Tempo de Processamento: "), std::string::npos);
  EXPECT_NE(log.find("  Gravando XML Venda recebido: " + SAT.CFe.NomeArquivo), std::string::npos);
  EXPECT_FALSE(SAT.AguardandoResposta());
}

TEST_F(SATTeste, LastSaleIsCancelledFromItsFile) {
  SAT.Inicializar();
  Vender();
  const std::string chave = SAT.CFe.infCFe.ID;
  const std::string arquivo = SAT.CFe.NomeArquivo;
  // Emptied so that the cancellation can use only what the stored file gives back.
  SAT.CFe.Clear();
  // The sale screen loads the stored file and cancels it.
  SAT.CFe.LoadFromFile(arquivo);
  SAT.CancelarUltimaVenda();
  EXPECT_EQ(SAT.Resposta.codigoDeRetorno, 7000);
  // The key is kept bare in infCFe.ID but carries the CFe prefix in chCanc, so comparing the two
  // needs the prefix added.
  EXPECT_EQ(SAT.CFeCanc.infCFe.chCanc, "CFe" + chave);
  ASSERT_TRUE(ValidarChave(SAT.CFeCanc.infCFe.ID));
  EXPECT_EQ(SAT.CFeCanc.Total.vCFe, Currency(27));
  const std::string nome =
      PastaDoMes(Pasta.File("SAT/Cancelamentos"), SAT.CFeCanc.ide.dEmi()) + "ADC" + SAT.CFeCanc.infCFe.ID + ".xml";
  EXPECT_EQ(SAT.CFeCanc.NomeArquivo, nome);
  EXPECT_TRUE(FileExists(nome));
  // The request named the sale by its key with the CFe prefix.
  const std::string diario = Emulador.Diario();
  // Here the key goes out with its prefix, whereas the MF-e binding sends it without.
  EXPECT_NE(diario.find("CancelarUltimaVenda|" + IntToStr(SAT.numeroSessao()) + "|12345678|CFe" + chave + "|"),
            std::string::npos);
  EXPECT_NE(diario.find("<infCFe chCanc=\"CFe" + chave + "\">"), std::string::npos);
}

// The lines of a document laid out by xmllint, an independent reader.
std::vector<std::string> Linhas(const std::string& Xml, const std::string& Pasta) {
  // One fixed name, overwritten on each call. That works because the output is taken in before the
  // function returns, but two calls at once in the same folder would clash.
  const std::string arquivo = Pasta + "/documento.xml";
  WriteFileBytes(arquivo, Xml);
  const fake::ToolResult r = fake::RunTool("xmllint --format " + fake::ShellQuote(arquivo));
  // EXPECT and not ASSERT, because a fatal assertion can only be used in a function returning
  // void. After a failure the function still returns whatever lines there were.
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  TStringList linhas;
  linhas.SetText(r.Output);
  return {linhas.begin(), linhas.end()};
}

// What lies inside infCFe, one element a line, and the attributes of its
// start tag with the key's "CFe" prefix left out.
struct TCorpo {
  // One name=value line for each attribute present, in the fixed order Corpo looks them up, so the
  // order in the document does not matter.
  std::string Atributos;
  std::vector<std::string> Elementos;
};

// Walks the formatted lines with one flag: the infCFe start tag sets it, the end tag clears it,
// and only lines between them are kept. Neither tag enters the list, and the signature, which lies
// outside infCFe, is left to the caller to check.
TCorpo Corpo(const std::string& Xml, const std::string& Pasta) {
  TCorpo corpo;
  bool dentro = false;
  for (const std::string& linha : Linhas(Xml, Pasta)) {
    // Indentation is removed, so two documents compare by content whatever their nesting in the
    // file.
    const std::string l = Trim(linha);
    if (l.starts_with("<infCFe ")) {
      dentro = true;
      TStringList atributos;
      for (const char* nome : {"Id", "versao", "versaoDadosEnt", "versaoSB", "chCanc"}) {
        // The leading space and the equals sign with its quote make the match exact: looking for
        // versao does not stop at versaoDadosEnt or versaoSB.
        const size_t p = l.find(std::string(" ") + nome + "=\"");
        if (p == std::string::npos) continue;
        // Skips the space, the name, the equals sign and the opening quote, hence the 3 beside the
        // name's length. For Id right after "<infCFe", p is 7 and the value starts at 7 + 2 + 3 =
        // 12.
        const size_t inicio = p + std::strlen(nome) + 3;
        std::string valor = l.substr(inicio, l.find('"', inicio) - inicio);
        // Only Id loses its prefix. The one in chCanc is kept and must therefore match on both
        // sides.
        if (std::string(nome) == "Id" && valor.starts_with("CFe")) valor.erase(0, 3);
        atributos.Add(std::string(nome) + "=" + valor);
      }
      corpo.Atributos = atributos.Text();
    } else if (l == "</infCFe>") {
      dentro = false;
    } else if (dentro) {
      corpo.Elementos.push_back(l);
    }
  }
  return corpo;
}

// The CF-e and the cancellation the SAT authorised, read and written whole
// again, carry the same fields and signature; written, read and written once
// more, the same bytes.
TEST_F(SATTeste, AuthorisedDocumentsAreWrittenAsTheyWereRead) {
  SAT.Inicializar();
  Vender();
  const std::string venda = ReadFileBytes(SAT.CFe.NomeArquivo);
  TCFe cfe;
  cfe.LoadFromFile(SAT.CFe.NomeArquivo);
  // With the original text emptied, the XML generated next has to be built from the fields that
  // were read.
  cfe.XMLOriginal.clear();
  const std::string escrita = cfe.GerarXML(false);
  const TCorpo doSAT = Corpo(venda, Pasta.Path()), nosso = Corpo(escrita, Pasta.Path());
  EXPECT_EQ(nosso.Atributos, doSAT.Atributos);
  // Guards the comparison that follows: two empty lists would be equal and prove nothing.
  ASSERT_GT(doSAT.Elementos.size(), 100u);
  EXPECT_EQ(nosso.Elementos, doSAT.Elementos);
  // Corpo leaves the signature out, so its three values are looked for directly, both in the file
  // from the SAT and in the text written again.
  for (const std::string& valor : {cfe.signature.DigestValue, cfe.signature.SignatureValue,
                                   cfe.signature.X509Certificate}) {
    ASSERT_FALSE(valor.empty());
    EXPECT_NE(venda.find(valor), std::string::npos);
    EXPECT_NE(escrita.find(valor), std::string::npos);
  }
  TCFe relido;
  relido.SetXMLString(escrita);
  relido.XMLOriginal.clear();
  // The first writing may differ from the SAT's file in layout, but from then on reading and
  // writing must reproduce every byte.
  EXPECT_EQ(relido.GerarXML(false), escrita);

  SAT.CFe.LoadFromFile(SAT.CFe.NomeArquivo);
  SAT.CancelarUltimaVenda();
  const std::string cancelamento = ReadFileBytes(SAT.CFeCanc.NomeArquivo);
  TCFeCanc canc;
  canc.LoadFromFile(SAT.CFeCanc.NomeArquivo);
  canc.XMLOriginal.clear();
  const std::string escritoCanc = canc.GerarXML(false);
  const TCorpo cancDoSAT = Corpo(cancelamento, Pasta.Path()), nossoCanc = Corpo(escritoCanc, Pasta.Path());
  // The same comparison for the cancellation, where the attributes include the key of the
  // cancelled sale.
  EXPECT_EQ(nossoCanc.Atributos, cancDoSAT.Atributos);
  ASSERT_GT(cancDoSAT.Elementos.size(), 20u);
  EXPECT_EQ(nossoCanc.Elementos, cancDoSAT.Elementos);
  EXPECT_NE(escritoCanc.find("<SignatureValue>" + canc.signature.SignatureValue + "</SignatureValue>"),
            std::string::npos);
  TCFeCanc cancRelido;
  cancRelido.SetXMLString(escritoCanc);
  cancRelido.XMLOriginal.clear();
  // The byte-for-byte check holds for the cancellation as well, again after its original text has
  // been emptied.
  EXPECT_EQ(cancRelido.GerarXML(false), escritoCanc);
}

TEST_F(SATTeste, WrongSessionOnceIsRecoveredByASessionQuery) {
  SAT.Inicializar();
  Emulador.Configurar("modo", "sessao-errada-uma-vez");
  Vender();
  const int enviada = SAT.Resposta.numeroSessao;
  EXPECT_TRUE(ValidarChave(SAT.CFe.infCFe.ID));
  EXPECT_TRUE(FileExists(SAT.CFe.NomeArquivo));
  const std::string log = Log();
  // The emulator answers with the session after the one sent, wrapping at a million: 123 comes
  // back as 124, and 999999 as 0. The exact text is checked with both numbers in their order.
  EXPECT_NE(log.find(Format("   ERRO: Sessao retornada pelo SAT [%d], diferente da enviada [%d].",
                            (enviada + 1) % 1000000, enviada)),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(Format("   Consultando Sessao [%d], tentativa: 1", enviada)), std::string::npos);
  EXPECT_NE(log.find(Format("   Sessao [%d] recuperada com sucesso", enviada)), std::string::npos);
  // A single query was enough, and the recovery left the error count at zero.
  EXPECT_EQ(Ocorrencias(Emulador.Diario(), "ConsultarNumeroSessao|"), 1);
  EXPECT_EQ(SAT.ErrosSessaoCount(), 0);
}

TEST_F(SATTeste, WrongSessionAlwaysFailsAfterOneQuery) {
  SAT.Inicializar();
  Emulador.Configurar("modo", "sessao-errada-sempre");
  try {
    Vender();
    FAIL() << "the sale was taken";
  } catch (const EVexoSATErro& e) {
    // Only the start of the message is compared, since the session numbers in it change from run
    // to run.
    EXPECT_TRUE(std::string(e.what()).starts_with("ERRO: Sessao retornada pelo SAT [")) << e.what();
  }
  // The answer to the query has the wrong session too, and that must not set off another query in
  // turn.
  EXPECT_EQ(Ocorrencias(Emulador.Diario(), "ConsultarNumeroSessao|"), 1);
  EXPECT_FALSE(SAT.AguardandoResposta());
  // The count is cleared on failure as well as on recovery, so the next command starts with no
  // errors carried over.
  EXPECT_EQ(SAT.ErrosSessaoCount(), 0);
  // The folder is not even created, so no document was filed under any name.
  EXPECT_FALSE(DirectoryExists(Pasta.File("SAT/Transmitidas")));
}

// Answers that must never give an authorised CF-e, whatever their error field.
struct TCasoFalha {
  const char* Modo;
  const char* Mensagem;
};

class SATFalhas : public SATTeste, public ::testing::WithParamInterface<TCasoFalha> {};

TEST_P(SATFalhas, NothingIsTakenAsAnAuthorisedCFe) {
  SAT.Inicializar();
  Emulador.Configurar("modo", GetParam().Modo);
  try {
    Vender();
    FAIL() << "the sale was taken";
  } catch (const EVexoSATErro& e) {
    // A fragment is enough, because some of the messages continue with a session number or other
    // detail.
    EXPECT_NE(std::string(e.what()).find(GetParam().Mensagem), std::string::npos) << e.what();
  }
  // The document must be left without a key or a file name, since either would make it look like
  // an issued sale to later code.
  EXPECT_TRUE(SAT.CFe.infCFe.ID.empty());
  EXPECT_TRUE(SAT.CFe.NomeArquivo.empty());
  EXPECT_FALSE(DirectoryExists(Pasta.File("SAT/Transmitidas")));
  EXPECT_FALSE(SAT.AguardandoResposta());
}

INSTANTIATE_TEST_SUITE_P(Modos, SATFalhas,
                         ::testing::Values(TCasoFalha{"sessao-desconhecida", "ERRO: SAT nao respondeu a sessao ["},
                                           TCasoFalha{"rejeitar", "Rejeição: CNPJ da Software House difere"},
                                           TCasoFalha{"resposta-curta", "Resposta do SAT incompleta"},
                                           TCasoFalha{"resposta-corrompida", "não está em Base64"}),
                         [](const auto& info) {
                           // Test names may not contain hyphens, so "sessao-desconhecida" becomes
                           // "sessao_desconhecida". The names must also stay unique, which they do
                           // as long as the modes differ.
                           std::string nome = info.param.Modo;
                           for (char& c : nome)
                             if (c == '-') c = '_';
                           return nome;
                         });

// The device's message is free text: quotes in it, matched or not, do not
// move the fields after it.
TEST_F(SATTeste, QuotesInTheMessageKeepTheSaleAuthorised) {
  SAT.Inicializar();
  // The first message has a matched pair of quotes and the second a lone one. A splitter that gave
  // quotes a meaning could swallow the bars after the lone one and lose the key and the XML.
  for (const char* mensagem : {"\"Emitido\" com sucesso", "Emitido \"com sucesso"}) {
    Emulador.Configurar("mensagemVenda", mensagem);
    Vender();
    EXPECT_EQ(SAT.Resposta.codigoDeRetorno, 6000);
    // The quotes must also survive in the message, neither stripped nor doubled.
    EXPECT_EQ(SAT.Resposta.mensagemRetorno, mensagem);
    EXPECT_TRUE(ValidarChave(SAT.CFe.infCFe.ID)) << mensagem;
    EXPECT_TRUE(FileExists(SAT.CFe.NomeArquivo)) << mensagem;
  }
}

TEST_F(SATTeste, RejectionWithAZeroErrorFieldIsStillARejection) {
  SAT.Inicializar();
  Emulador.Configurar("modo", "rejeitar");
  EXPECT_THROW(Vender(), EVexoSATErro);
  // The outcome is decided by the return code, not the error field: 6010 with error 0 still
  // raises, where 6000 is an authorised sale.
  EXPECT_EQ(SAT.Resposta.codigoDeErro, 0);
  EXPECT_EQ(SAT.Resposta.codigoDeRetorno, 6010);
}

TEST_F(SATTeste, RejectedCancellationFilesNothing) {
  SAT.Inicializar();
  Vender();
  // Set after the sale, so the sale itself is authorised and only the cancellation is refused.
  Emulador.Configurar("modo", "rejeitar");
  EXPECT_THROW(SAT.CancelarUltimaVenda(), EVexoSATErro);
  EXPECT_FALSE(DirectoryExists(Pasta.File("SAT/Cancelamentos")));
  // A key that is not the last sale's.
  Emulador.Configurar("modo", "normal");
  // The emulator is back to normal, so the refusal can only come from the key, which is not that
  // of the sale just made.
  SAT.CFe.infCFe.ID = "35240511222333000181599000040190000999999990";
  EXPECT_THROW(SAT.CancelarUltimaVenda(), EVexoSATErro);
}

TEST_F(SATTeste, WithoutValidationAWrongSessionIsOnlyLogged) {
  // Turns off the check that would otherwise query the session and then fail, so the same emulator
  // mode now lets the sale through.
  SAT.ValidarNumeroSessaoResposta = false;
  SAT.Inicializar();
  Emulador.Configurar("modo", "sessao-errada-sempre");
  Vender();
  EXPECT_TRUE(ValidarChave(SAT.CFe.infCFe.ID));
  EXPECT_EQ(Ocorrencias(Emulador.Diario(), "ConsultarNumeroSessao|"), 0);
  // The mismatch still leaves its line in the log, which is then the only trace of it.
  EXPECT_NE(Log().find("ERRO: Sessao retornada pelo SAT"), std::string::npos);
}

TEST_F(SATTeste, AnswerOutsideACommandChangesNothing) {
  SAT.Inicializar();
  // This mode makes the sale itself cost one session query, which gives the count further down its
  // starting value.
  Emulador.Configurar("modo", "sessao-errada-uma-vez");
  Vender();
  const std::string chave = SAT.CFe.infCFe.ID;
  const int sessao = SAT.Resposta.numeroSessao;
  // The sale screen's extra finish after each sale.
  EXPECT_EQ(SAT.FinalizaComando("FIm"), "FIm");
  EXPECT_EQ(SAT.Resposta.numeroSessao, sessao);
  EXPECT_EQ(SAT.Resposta.codigoDeRetorno, 6000);
  EXPECT_EQ(SAT.CFe.infCFe.ID, chave);
  // Still the one query from the sale, so the stray text was not taken for a wrong session.
  EXPECT_EQ(Ocorrencias(Emulador.Diario(), "ConsultarNumeroSessao|"), 1);
  EXPECT_NE(Log().find("Resposta fora de comando ignorada: FIm"), std::string::npos);
}

TEST_F(SATTeste, ASecondCommandWhileWaitingIsRefused) {
  SAT.Inicializar();
  int sessao = -1;
  // The hook runs while the sale is waiting for its answer, which is the moment when a second
  // command must be refused. The exception leaves the hook and ends the sale too.
  SAT.OnEnviarDadosVenda = [&](const AnsiString&, AnsiString&) {
    // Taken before the nested call, so the message can be compared with the number of the command
    // that was really waiting.
    sessao = SAT.numeroSessao();
    SAT.ConsultarSAT();
  };
  try {
    Vender();
    FAIL();
  } catch (const EVexoSATErro& e) {
    EXPECT_EQ(std::string(e.what()), "SAT ocupado!\r\n" + Format("Aguardando resposta da sessão %d", sessao));
  }
  // The refused command drew no session number of its own; otherwise the waiting one would have
  // lost its number.
  EXPECT_EQ(SAT.numeroSessao(), sessao);
  EXPECT_FALSE(SAT.AguardandoResposta());
  EXPECT_EQ(Ocorrencias(Emulador.Diario(), "ConsultarSAT|"), 0);
}

TEST_F(SATTeste, HooksAnswerInsteadOfTheLibrary) {
  SAT.Inicializar();
  // The answer starts with the current session number, because hook answers pass through the same
  // session check as those of the library.
  SAT.OnConsultarSAT = [&](AnsiString& Resposta) { Resposta = IntToStr(SAT.numeroSessao()) + "|08000|SAT ok|0000|"; };
  // A starting value that no answer here supplies, so an unchanged -1 shows the handler was not
  // called.
  int codigoSEFAZ = -1;
  std::string mensagemSEFAZ;
  SAT.OnMensagemSEFAZ = [&](int Codigo, const std::string& Mensagem) {
    codigoSEFAZ = Codigo;
    mensagemSEFAZ = Mensagem;
  };
  SAT.OnConsultaStatusOperacional = [&](AnsiString& Resposta) {
    Resposta = IntToStr(SAT.numeroSessao()) + "|10000|Resposta com Sucesso.|0|Aviso|";
  };
  SAT.ConsultarSAT();
  EXPECT_EQ(SAT.Resposta.codigoDeRetorno, 8000);
  EXPECT_EQ(codigoSEFAZ, -1);
  SAT.ConsultarStatusOperacional();
  EXPECT_EQ(mensagemSEFAZ, "Aviso");
  // An empty diary means that neither the two operations nor Inicializar reached the library.
  EXPECT_EQ(Emulador.Diario(), "");
}

TEST_F(SATTeste, OperationalStatusFillsStatusAndNetwork) {
  SAT.Config.infCFe_versaoDadosEnt = 0;
  SAT.Inicializar();  // learns the layout from the device
  // The device reports its layout as text, 00.08, and the configuration receives it as the number
  // 0.08.
  EXPECT_DOUBLE_EQ(SAT.Config.infCFe_versaoDadosEnt, 0.08);
  EXPECT_EQ(SAT.Status.NSERIE, "900004019");
  EXPECT_EQ(SAT.Status.STATUS_LAN, lanCONECTADO);
  EXPECT_EQ(SAT.Status.NIVEL_BATERIA, batALTO);
  EXPECT_EQ(SAT.Status.VER_LAYOUT, "00.08");
  EXPECT_EQ(SAT.Status.LISTA_FINAL, "000000");
  EXPECT_EQ(FormatDateTime("yyyymmdd", SAT.Status.CERT_VENCIMENTO), "20290101");
  EXPECT_EQ(SAT.Status.ESTADO_OPERACAO, opDESBLOQUEADO);
  EXPECT_EQ(SAT.Rede.tipoLan, lanDHCP);
  EXPECT_EQ(SAT.Rede.lanIP, "192.168.0.10");
  EXPECT_EQ(SAT.Status.LAN_MAC, "00:11:22:33:44:55");
  // The device's layout is 0.08, so asking for 0.09 must raise.
  EXPECT_THROW(SAT.VerificarVersaoSAT(0.09), EVexoSATErro);

  // 27 fields: no LISTA_FINAL, the dates one field earlier.
  SAT.OnConsultaStatusOperacional = [&](AnsiString& Resposta) {
    // The empty field after the 0 counts as a field. Numbered from one, the address mode IPFIX is
    // field 7, the date read as DH_CFe is field 23 and the operating state is field 27. With
    // LISTA_FINAL present, the fields after it would each stand one place later.
    Resposta = IntToStr(SAT.numeroSessao()) +
               "|10000|ok|0||1|IPFIX|1.2.3.4|mac|m|g|d1|d2|NAO_CONECTADO|MEDIO|t|u|20240101120000|sb|0.07|ult|ini|"
               "20240102030405|20240103000000|20240104000000|20250101000000|BLOQUEIO_SEFAZ";
  };
  SAT.ConsultarStatusOperacional();
  // The first answer had set it to 000000, so an empty value shows that a shorter answer clears
  // the old one instead of leaving it.
  EXPECT_TRUE(SAT.Status.LISTA_FINAL.empty());
  EXPECT_EQ(FormatDateTime("yyyymmddhhnnss", SAT.Status.DH_CFe), "20240102030405");
  EXPECT_EQ(SAT.Status.ESTADO_OPERACAO, opBLOQUEIO_SEFAZ);
  EXPECT_EQ(SAT.Status.STATUS_LAN, lanNAO_CONECTADO);
  EXPECT_EQ(SAT.Rede.tipoLan, lanIPFIX);
}

TEST_F(SATTeste, InitialisationFailsWhenTheLayoutCannotBeRead) {
  SAT.Config.infCFe_versaoDadosEnt = 0;
  // Three fields only, with a code other than the 10000 of a good answer, so there is no layout to
  // read.
  SAT.OnConsultaStatusOperacional = [&](AnsiString& Resposta) { Resposta = IntToStr(SAT.numeroSessao()) + "|10099|x"; };
  EXPECT_THROW(SAT.Inicializar(), EVexoSATErro);
  // A failure halfway must not leave the component counted as initialised.
  EXPECT_FALSE(SAT.Inicializado());
}

TEST_F(SATTeste, SessionQueryOnlyPassesTheSessionToConsultarSAT) {
  SAT.Inicializar();
  SAT.ConsultarSAT();
  // The whole diary is compared, so this is the only call made, and it carries no activation code.
  EXPECT_EQ(Emulador.Diario(), "ConsultarSAT|" + IntToStr(SAT.numeroSessao()) + "\n");
}

TEST_F(SATTeste, ChangingTheActivationCodeKeepsTheCodesOutOfTheLog) {
  SAT.Inicializar();
  SAT.TrocarCodigoDeAtivacao("", 1, "87654321");
  EXPECT_EQ(SAT.Resposta.codigoDeRetorno, 18000);
  // The library needs the real codes, with the new one given twice as value and confirmation. Only
  // the log hides them.
  EXPECT_NE(Emulador.Diario().find("TrocarCodigoDeAtivacao|" + IntToStr(SAT.numeroSessao()) + "|12345678|1|87654321|"
                                   "87654321"),
            std::string::npos);
  const std::string log = Log();
  EXPECT_NE(log.find("TrocarCodigoDeAtivacao(********, 1, ******** )"), std::string::npos) << log;
  // The current code is searched for over the whole log, not just in the line of this command.
  EXPECT_EQ(log.find("12345678"), std::string::npos);
  EXPECT_EQ(log.find("87654321"), std::string::npos);
}

TEST_F(SATTeste, EndToEndTestDeviceLogAndNetwork) {
  SAT.Inicializar();
  SAT.InicializaCFe();
  PreencherVenda(SAT.CFe);
  SAT.TesteFimAFim(SAT.CFe.GerarXML(true));
  EXPECT_EQ(SAT.Resposta.codigoDeRetorno, 9000);
  ASSERT_TRUE(ValidarChave(SAT.CFe.infCFe.ID));
  // The document of the end-to-end test goes to the same folder as real sales, and the -teste
  // ending keeps it apart from them.
  EXPECT_TRUE(FileExists(PastaDoMes(Pasta.File("SAT/Transmitidas"), SAT.CFe.ide.dEmi()) + "AD" + SAT.CFe.infCFe.ID +
                         "-teste.xml"));

  TStringList log;
  // The device log can be taken into a list or written to a named file. An empty name is refused
  // with an exception.
  SAT.ExtrairLogs(log);
  EXPECT_GE(log.Count(), 1);
  EXPECT_NE(log[0].find(";INFO;sessao "), std::string::npos);
  const std::string arquivo = Pasta.File("logsat.txt");
  SAT.ExtrairLogs(arquivo);
  EXPECT_TRUE(FileExists(arquivo));
  EXPECT_THROW(SAT.ExtrairLogs(std::string()), EVexoSATErro);

  SAT.ConfigurarInterfaceDeRede();
  EXPECT_NE(Emulador.Diario().find("<tipoInter>ETHE</tipoInter>"), std::string::npos);
  // Given as text, the configuration is also read into SAT.Rede, so the fields checked below come
  // from this string and no longer from the Ethernet settings sent before.
  SAT.ConfigurarInterfaceDeRede(
      "<config><tipoInter>WIFI</tipoInter><SSID>LOJA</SSID><codigo>chave-wifi</codigo><tipoLan>PPPoE</tipoLan>"
      "<usuario>u</usuario><senha>senha-pppoe</senha><proxy>1</proxy><proxy_senha>senha-proxy</proxy_senha></config>");
  EXPECT_EQ(SAT.Rede.tipoInter, infWIFI);
  EXPECT_EQ(SAT.Rede.senha, "senha-pppoe");
  EXPECT_EQ(SAT.Resposta.codigoDeRetorno, 12000);
  // The library gets the keys; the log does not.
  EXPECT_NE(Emulador.Diario().find("<senha>senha-pppoe</senha>"), std::string::npos);
  const std::string registro = Log();
  EXPECT_NE(registro.find("<codigo>********</codigo>"), std::string::npos);
  // Three keys under three different tags, so each tag that carries a secret has to be masked.
  for (const char* segredo : {"chave-wifi", "senha-pppoe", "senha-proxy"})
    EXPECT_EQ(registro.find(segredo), std::string::npos) << segredo;
}

TEST_F(SATTeste, OtherOperationsReachTheLibrary) {
  SAT.Inicializar();
  SAT.AssociarAssinatura("16.716.114/0001-72", "assinatura");
  // The CNPJ is given with punctuation, but both the library and the log line must show it as
  // digits alone.
  SAT.AtivarSAT(1, "11.222.333/0001-81", 35);
  SAT.AtualizarSoftwareSAT();
  SAT.BloquearSAT();
  SAT.DesbloquearSAT();
  SAT.ComunicarCertificadoICPBRASIL("certificado");
  const std::string diario = Emulador.Diario();
  // Each part is looked for on its own, so order is not checked. The search is case-sensitive,
  // which keeps "BloquearSAT|" from being satisfied by the DesbloquearSAT line.
  for (const char* parte : {"AssociarAssinatura|", "|16716114000172|assinatura", "AtivarSAT|", "|1|12345678|11222333000181|35",
                            "AtualizarSoftwareSAT|", "BloquearSAT|", "DesbloquearSAT|", "|certificado"})
    EXPECT_NE(diario.find(parte), std::string::npos) << parte;
  EXPECT_NE(Log().find("AtivarSAT( 1, 11222333000181, 35 )"), std::string::npos);
}

// ============================================================ the binding

TEST(SATBinding, LibraryWithoutTheEndToEndTestFailsToStart) {
  // Each emulator object has its own library path, and the expected message needs that path, so it
  // is read from the object.
  EmuladorSAT emulador(QUORSYS_SAT_EMULADOR_SEM_TESTE);
  TVexoSAT sat;
  sat.SetModelo(satDinamico_cdecl);
  sat.SetNomeDLL(emulador.Caminho());
  try {
    sat.Inicializar();
    FAIL();
  } catch (const EVexoSATErro& e) {
    // The message names both the function that could not be found and the library, and the test
    // requires the exact text.
    EXPECT_EQ(std::string(e.what()),
              "Erro ao carregar a função: TesteFimAFim na Biblioteca: " + emulador.Caminho());
  }
  EXPECT_FALSE(sat.Inicializado());
  // The failure does not unselect the model: the binding remains, only not initialised.
  EXPECT_EQ(sat.ModeloStr(), "Emulador_SAT_Dinamico_cdecl");
}

TEST(SATBinding, MissingLibraryFiles) {
  TVexoSAT sat;
  sat.SetModelo(satDinamico_stdcall);
  sat.SetNomeDLL("/nao/existe/libsat.so");
  // Two checks in one: the inner catch compares the text and throws again, and the outer macro
  // then confirms the type. If nothing is thrown at all, the macro fails the test.
  EXPECT_THROW(
      {
        try {
          sat.Inicializar();
        } catch (const EVexoSATErro& e) {
          EXPECT_EQ(std::string(e.what()), "Arquivo não encontrado: /nao/existe/libsat.so");
          throw;
        }
      },
      EVexoSATErro);
  // A bare name goes to the system's search, and fails to load.
  sat.SetNomeDLL("libsatinexistente.so");
  // Without a folder in the name there is no file check first, so the failure shows up at the
  // first function asked for, AssociarAssinatura, and not as a missing file.
  try {
    sat.Inicializar();
    FAIL();
  } catch (const EVexoSATErro& e) {
    EXPECT_EQ(std::string(e.what()),
              "Erro ao carregar a função: AssociarAssinatura na Biblioteca: libsatinexistente.so");
  }
}

TEST(SATBinding, LibraryIsReleasedAtTheEnd) {
  TVexoSAT sat;
  sat.SetModelo(satDinamico_stdcall);
  sat.SetNomeDLL(QUORSYS_SAT_EMULADOR);
  // No fixture is used here, so the activation code handler has to be set by hand.
  sat.OnGetcodigoDeAtivacao = [](AnsiString& Chave) { Chave = "12345678"; };
  sat.Inicializar();
  sat.ConsultarSAT();
  sat.DesInicializar();
  // Nothing of the library stays loaded.
  void* carregada = dlopen(QUORSYS_SAT_EMULADOR, RTLD_NOW | RTLD_NOLOAD);
  // RTLD_NOLOAD gives a handle only if the library is still loaded, and never loads it. Such a
  // handle adds a reference, which is given back before the check so a failure does not keep the
  // library in memory for later tests.
  if (carregada) dlclose(carregada);
  EXPECT_EQ(carregada, nullptr);
  // After DesInicializar a command must raise rather than call through addresses of a library that
  // has been unloaded.
  EXPECT_THROW(sat.ConsultarSAT(), EVexoSATErro);
}

}  // namespace
