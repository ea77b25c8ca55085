// The SAT component on its own: answer lines, settings, folders and file
// names, argument checks, batch files, e-mail and receipt preconditions.
#include "sat/VexoSAT.h"

#include <gtest/gtest.h>

#include <string>

#include "fiscal/base/VexoMail.h"
#include "fiscal/base/VexoUtil.h"
#include "sat/VexoSATExtratoClass.h"
#include "testing/CFeVenda.h"
#include "testing/SmtpServer.h"
#include "testing/TestTools.h"

namespace {

using namespace vendateste;

// An answer line with the values expected after parsing. Fields that are absent or not numeric are
// expected as 0 or as empty text, except that a line too short to split gives itself as the
// message.
struct TCasoResposta {
  const char* Linha;
  int Sessao, Retorno, Erro;
  const char* Mensagem;
  int CodigoSEFAZ;
  const char* MensagemSEFAZ;
};

// The third field is an error code only when it is exactly four digits; then message, SEFAZ code
// and SEFAZ message follow it. Otherwise the third field is itself the message and the rest moves
// up one: in 7|08000|123|x|9|y the message is "123", "x" reads as code 0 and "9" is the SEFAZ
// message. The four-field line ending in "curta" is too short and becomes the message whole, while
// five fields are split.
const TCasoResposta CasosResposta[] = {
    {"123|06000", 123, 6000, 0, "123|06000", 0, ""},
    {"123|06000|0000|Emitido com sucesso|0|Aviso|QkFTRTY0", 123, 6000, 0, "Emitido com sucesso", 0, "Aviso"},
    {"7|06010|1234| Rejeicao |15| Msg |", 7, 6010, 1234, "Rejeicao", 15, "Msg"},
    {"7|08000|SAT em operação|0|", 7, 8000, 0, "SAT em operação", 0, ""},
    {"7|08000|123|x|9|y", 7, 8000, 0, "123", 0, "9"},
    {"7|08000|12a4|x|9|y", 7, 8000, 0, "12a4", 0, "9"},
    {"7|06000|0000|curta", 7, 6000, 0, "7|06000|0000|curta", 0, ""},
    {"FIm", 0, 0, 0, "FIm", 0, ""},
    {"", 0, 0, 0, "", 0, ""},
    {"abc|xyz|1|2|3", 0, 0, 0, "1", 2, "3"},
    // A double quote is text like any other: every "|" separates a field.
    {"9|06000|0000|\"Emitido\" com sucesso|0|a \"b|QkFTRTY0", 9, 6000, 0, "\"Emitido\" com sucesso", 0, "a \"b"},
    {"9|06000|0000|\"Emitido com sucesso|0||QkFTRTY0", 9, 6000, 0, "\"Emitido com sucesso", 0, ""},
};

class SATResposta : public ::testing::TestWithParam<TCasoResposta> {};

TEST_P(SATResposta, Campos) {
  const TCasoResposta& c = GetParam();
  TVexoSATResposta r;
  r.SetRetornoStr(c.Linha);
  EXPECT_EQ(r.numeroSessao, c.Sessao);
  EXPECT_EQ(r.codigoDeRetorno, c.Retorno);
  EXPECT_EQ(r.codigoDeErro, c.Erro);
  EXPECT_EQ(r.mensagemRetorno, c.Mensagem);
  EXPECT_EQ(r.codigoSEFAZ, c.CodigoSEFAZ);
  EXPECT_EQ(r.mensagemSEFAZ, c.MensagemSEFAZ);
  // The raw line is kept unchanged, even where the parsed messages were trimmed.
  EXPECT_EQ(r.RetornoStr(), c.Linha);
}

// The prefix makes the suite run as Linhas/SATResposta, apart from the plain tests below that are
// registered as SATResposta.
INSTANTIATE_TEST_SUITE_P(Linhas, SATResposta, ::testing::ValuesIn(CasosResposta));

TEST(SATResposta, EveryFieldIsKept) {
  TVexoSATResposta r;
  r.SetRetornoStr("1|2||4| |");
  // Five separators make six fields. The list keeps a blank field as it came, so the fifth is a
  // space and not empty.
  ASSERT_EQ(r.RetornoLst.Count(), 6);
  EXPECT_EQ(r.RetornoLst[2], "");
  EXPECT_EQ(r.RetornoLst[4], " ");
  EXPECT_EQ(r.RetornoLst[5], "");
}

TEST(SATResposta, QuotesDoNotJoinFields) {
  // In the third line, a splitter that honoured quotes would take everything between the two lone
  // quotes as one field and shift all that follows. The count of 13 and the content of index 6
  // guard against that.
  const char* linhas[] = {
      "9|06000|0000|\"Emitido\" com sucesso|0||QkFTRTY0|CFe35|20240101|x|1,00|y|z",
      "9|06000|0000|\"Emitido com sucesso|0||QkFTRTY0|CFe35|20240101|x|1,00|y|z",
      "9|06000|0000|Emitido com sucesso|0|\"|QkFTRTY0|\"|20240101|x|1,00|y|z",
  };
  for (const char* linha : linhas) {
    TVexoSATResposta r;
    r.SetRetornoStr(linha);
    EXPECT_EQ(r.RetornoLst.Count(), 13) << linha;
    EXPECT_EQ(r.RetornoLst[6], "QkFTRTY0") << linha;
  }
}

TEST(SATComponente, LibraryNameSetting) {
  TVexoSAT sat;
  // Blanks around the name are trimmed, and a path ending in a delimiter gets the default library
  // name appended. An empty setting leaves the bare name, and a path with a file name is kept.
  sat.SetNomeDLL(" /opt/sat/ ");
  EXPECT_EQ(sat.NomeDLL(), "/opt/sat/libsat.so");
  sat.SetNomeDLL("");
  EXPECT_EQ(sat.NomeDLL(), "libsat.so");
  sat.SetNomeDLL("/opt/sat/libdimep.so");
  EXPECT_EQ(sat.NomeDLL(), "/opt/sat/libdimep.so");
}

TEST(SATComponente, ModelAndInitialisation) {
  TVexoSAT sat;
  EXPECT_EQ(sat.ModeloStr(), "Não Definido");
  EXPECT_THROW(sat.Inicializar(), EVexoSATErro);  // no model
  // The refusal does not spoil the component: the next model is accepted.
  EXPECT_THROW(sat.SetModelo(mfe_Integrador_XML), EVexoSATErro);
  sat.SetModelo(satDinamico_stdcall);
  EXPECT_EQ(sat.ModeloStr(), "Emulador_SAT_Dinamico");
  // Commands need an initialised SAT; argument errors come first.
  EXPECT_THROW(sat.ConsultarSAT(), EVexoSATErro);
  try {
    // An argument of blanks alone counts as not given.
    sat.EnviarDadosVenda("   ");
    FAIL();
  } catch (const EVexoSATErro& e) {
    EXPECT_EQ(std::string(e.what()), "Parâmetro: \"dadosVenda\" não informado");
  }
  EXPECT_THROW(sat.CancelarUltimaVenda("", "<CFeCanc/>"), EVexoSATErro);
  EXPECT_THROW(sat.CancelarUltimaVenda("CFe1", " "), EVexoSATErro);
  // None of the refused calls used up a session number or left the component waiting.
  EXPECT_EQ(sat.numeroSessao(), 0);
  EXPECT_FALSE(sat.AguardandoResposta());
}

TEST(SATComponente, BareBindingNamesWhatIsMissing) {
  TVexoSAT sat;
  try {
    // Goes straight to the binding, past the component's own argument checks. With no model
    // chosen, the message carries both the procedure and the undefined model's name.
    sat.SAT().EnviarDadosVenda("x");
    FAIL();
  } catch (const EVexoSATErro& e) {
    EXPECT_EQ(std::string(e.what()), "Procedure: EnviarDadosVenda \r\n não implementada para o SAT: Não Definido");
  }
}

TEST(SATComponente, CodePageSettings) {
  TVexoSAT sat;
  EXPECT_FALSE(sat.Config.EhUTF8());
  sat.Config.SetEhUTF8(true);
  EXPECT_EQ(sat.Config.PaginaDeCodigo, 65001);
  // Switching UTF-8 off resets the code page to 0 only if it was 65001, the UTF-8 page. Another
  // page, such as 850 below, is left alone.
  sat.Config.SetEhUTF8(false);
  EXPECT_EQ(sat.Config.PaginaDeCodigo, 0);
  sat.Config.PaginaDeCodigo = 850;
  sat.Config.SetEhUTF8(false);
  EXPECT_EQ(sat.Config.PaginaDeCodigo, 850);
}

TEST(SATComponente, PresetOfANewCFe) {
  TVexoSAT sat;
  sat.Config.ide_CNPJ = CNPJSoftwareHouse;
  sat.Config.ide_numeroCaixa = 3;
  sat.Config.ide_tpAmb = taProducao;
  sat.Config.emit_CNPJ = CNPJEmitente;
  sat.Config.emit_IM = "123";
  sat.Config.emit_cRegTrib = RTRegimeNormal;
  sat.Config.infCFe_versaoDadosEnt = 0.08;
  sat.OnGetsignAC = [](AnsiString& Chave) { Chave = SignAC; };
  // An item left from an earlier sale, to show that InicializaCFe empties the document before
  // presetting it.
  sat.CFe.Det.New();
  sat.InicializaCFe();
  EXPECT_EQ(sat.CFe.Det.Count(), 0);
  EXPECT_EQ(sat.CFe.ide.modelo, 59);
  EXPECT_EQ(sat.CFe.ide.numeroCaixa, 3);
  // The signature comes from the OnGetsignAC handler, not from Config like the other presets.
  EXPECT_EQ(sat.CFe.ide.signAC, SignAC);
  EXPECT_EQ(sat.CFe.ide.tpAmb, taProducao);
  EXPECT_EQ(sat.CFe.Emit.IM, "123");
  EXPECT_EQ(sat.CFe.Emit.cRegTrib, RTRegimeNormal);
  // Currency holds four decimals as an integer, so 0.08 has the raw value 800.
  EXPECT_EQ(sat.CFe.infCFe.versaoDadosEnt, Currency::FromRaw(800));
}

TEST(SATComponente, CancellationRequestFromTheLastSale) {
  TVexoSAT sat;
  PresetSAT(sat.CFe);
  PreencherVenda(sat.CFe);
  // The sale's ID holds the bare key; the cancellation refers to it with "CFe" in front.
  sat.CFe.infCFe.ID = "35240511222333000181599000040190000421234567";
  sat.CFe.infCFe.versao = Currency::FromRaw(800);
  sat.CFe2CFeCanc();
  EXPECT_EQ(sat.CFeCanc.infCFe.chCanc, "CFe35240511222333000181599000040190000421234567");
  EXPECT_DOUBLE_EQ(sat.CFeCanc.infCFe.versao, 0.08);
  EXPECT_EQ(sat.CFeCanc.infCFe.dhEmi, sat.CFe.ide.dhEmi);
  EXPECT_EQ(sat.CFeCanc.ide.signAC, SignAC);
  EXPECT_EQ(sat.CFeCanc.Dest.CNPJCPF, CPFConsumidor);
}

// The switches of the folder levels, a date and the path they should give. The month and day
// setters act on each other, so a case with Dia set needs Mes set too.
struct TCasoPasta {
  bool CNPJ, Modelo, Ano, Mes, Dia;
  TDateTime Data;
  const char* Esperado;  // below the base folder
};

TEST(SATComponente, FoldersOfTheFiles) {
  // Without a year level the month folder carries the year itself, "202205", so that the same
  // month of two years stays apart. The CNPJ folder is made of the digits alone, whatever
  // punctuation was passed.
  const TCasoPasta casos[] = {
      {false, false, true, true, false, EncodeDate(2022, 5, 23), "2022/05/"},
      {false, false, false, true, false, EncodeDate(2022, 5, 23), "202205/"},
      {false, false, true, true, true, EncodeDate(2022, 5, 23), "2022/05/23/"},
      {true, true, true, false, false, EncodeDate(2022, 5, 23), "11222333000181/CFe/2022/"},
      {false, false, false, false, false, 0, ""},
  };
  for (const TCasoPasta& c : casos) {
    TVexoSAT sat;
    TVexoSATConfigArquivos& a = sat.ConfigArquivos;
    a.SetPastaCFeVenda("/base/vendas/");
    a.SepararPorCNPJ = c.CNPJ;
    a.SepararPorModelo = c.Modelo;
    a.SepararPorAno = c.Ano;
    a.SetSepararPorMes(c.Mes);
    a.SetSepararPorDia(c.Dia);
    // An empty first argument stands for the sale folder set above.
    EXPECT_EQ(a.CalcPath("", "11.222.333/0001-81", c.Data), std::string("/base/vendas/") + c.Esperado);
  }
  // Day implies month; no month, no day.
  TVexoSAT sat;
  sat.ConfigArquivos.SetSepararPorDia(true);
  EXPECT_TRUE(sat.ConfigArquivos.SepararPorMes());
  sat.ConfigArquivos.SetSepararPorMes(false);
  EXPECT_FALSE(sat.ConfigArquivos.SepararPorDia());
  // A zero date takes today's; no CNPJ anywhere adds no folder.
  sat.ConfigArquivos.SepararPorAno = true;
  sat.ConfigArquivos.SepararPorCNPJ = true;
  EXPECT_EQ(sat.ConfigArquivos.CalcPath("/x", "", 0), "/x/" + FormatDateTime("yyyy", Now()) + "/");
  // Empty folders are the program's folder with their names.
  EXPECT_EQ(TVexoSAT().ConfigArquivos.PastaCFeCancelamento(), ApplicationPath() + "Cancelamentos");
  // The application may move the folder.
  sat.OnCalcPath = [](std::string& Pasta, const std::string& CNPJ, TDateTime) { Pasta += "/loja"; };
  // The handler adds to the path after the date levels are in it, and the closing delimiter is put
  // on after the handler has run.
  EXPECT_EQ(sat.ConfigArquivos.CalcPath("/x", "", EncodeDate(2020, 1, 1)), "/x/2020/loja/");
}

TEST(SATComponente, FileNamesWithBlankPrefixes) {
  fake::TempDir pasta;
  TVexoSAT sat;
  // A blank prefix is used literally: it is neither trimmed nor replaced by the default, so the
  // file names start with a space.
  sat.ConfigArquivos.PrefixoArqCFe = " ";
  sat.ConfigArquivos.PrefixoArqCFeCanc = " ";
  sat.CFe.infCFe.ID = "35240511222333000181599000040190000421234567";
  EXPECT_EQ(sat.CalcCFeNomeArq(pasta.Path()),
            pasta.Path() + "/ 35240511222333000181599000040190000421234567.xml");
  // The key loses its "CFe" in the file name, and the suffix goes in before the extension.
  sat.CFeCanc.infCFe.chCanc = "CFe35240511222333000181599000040190000421234567";
  EXPECT_EQ(sat.CalcCFeCancNomeArq(pasta.Path(), "", "-env"),
            pasta.Path() + "/ 35240511222333000181599000040190000421234567-env.xml");
}

TEST(SATComponente, BatchFiles) {
  fake::TempDir pasta;
  TVexoSAT sat;
  sat.ConfigArquivos.SetPastaCFeVenda(pasta.File("vendas"));
  const std::string lote = pasta.File("lote.xml");
  std::string texto = "<LoteCFe>";
  for (int i = 1; i <= 3; ++i)
    texto += "<CFe><infCFe Id=\"CFe3524051122233300018159900004019000042123456" + IntToStr(i) +
             "\" versao=\"0.08\"><ide><nserieSAT>900004019</nserieSAT><dEmi>20240523</dEmi></ide><emit><CNPJ>"
             "11222333000181</CNPJ></emit></infCFe></CFe>\r\n";
  WriteFileBytes(lote, texto + "</LoteCFe>");
  // The true flag also saves each document read into the sale folder. No year or month level is
  // switched on here, so the files lie directly in it, under the default prefix "AD".
  ASSERT_TRUE(sat.LerLoteCFe(lote, true));
  ASSERT_EQ(sat.LoteCFe.Count(), 3);
  EXPECT_EQ(sat.LoteCFe[2]->infCFe.ID, "35240511222333000181599000040190000421234563");
  EXPECT_TRUE(FileExists(pasta.File("vendas/AD35240511222333000181599000040190000421234561.xml")));

  // The root element decides which list is filled. Reading a new batch empties the lists first, so
  // the three sales are gone afterwards.
  WriteFileBytes(lote, "<LoteCFeCanc><CFeCanc><infCFe Id=\"CFe1\" chCanc=\"CFe2\"></infCFe></CFeCanc></LoteCFeCanc>");
  ASSERT_TRUE(sat.LerLoteCFe(lote, false));
  EXPECT_EQ(sat.LoteCFe.Count(), 0);
  ASSERT_EQ(sat.LoteCFeCanc.Count(), 1);
  EXPECT_EQ(sat.LoteCFeCanc[0]->infCFe.chCanc, "CFe2");

  WriteFileBytes(lote, "<CFe></CFe>");
  // A single CFe is not a batch: the call returns false, and the cancellations of the previous
  // reading are cleared all the same.
  EXPECT_FALSE(sat.LerLoteCFe(lote, false));
  EXPECT_EQ(sat.LoteCFeCanc.Count(), 0);
}

TEST(SATComponente, MailAndReceiptNeedTheirComponents) {
  TVexoSAT sat;
  EXPECT_THROW(sat.EnviarEmail("a@b.c", "CF-e", nullptr, nullptr, nullptr), EVexoSATErro);
  try {
    sat.ImprimirExtrato();
    FAIL();
  } catch (const EVexoSATErro& e) {
    EXPECT_EQ(std::string(e.what()), "Nenhum componente \"VexoSATExtrato\" associado");
  }
  TVexoSATExtratoClass extrato;
  extrato.SetVexoSAT(&sat);
  EXPECT_EQ(sat.Extrato(), &extrato);
  EXPECT_THROW(sat.ImprimirExtratoResumido(), EVexoSATErro);  // no CF-e in memory
  EXPECT_THROW(sat.ImprimirExtratoCancelamento(), EVexoSATErro);
  // Only the sale loaded is enough for the cancellation receipt.
  sat.CFe.infCFe.ID = "1";
  sat.ImprimirExtratoCancelamento();
  EXPECT_EQ(extrato.LayOut, lCancelamento);
  // The receipt points at the component's own documents and holds no copies, so they must outlive
  // its use of them.
  EXPECT_EQ(extrato.CFe, &sat.CFe);
  EXPECT_EQ(extrato.CFeCanc, &sat.CFeCanc);
}

TEST(SATComponente, ReceiptLinkIsTwoWayAndDroppedByEitherSide) {
  TVexoSATExtratoClass extrato;
  {
    TVexoSAT sat;
    sat.SetExtrato(&extrato);
    EXPECT_EQ(extrato.VexoSAT(), &sat);
    TVexoSAT outro;
    // Linking the receipt to another component also clears the first one's pointer, so a receipt
    // never hangs on two components.
    extrato.SetVexoSAT(&outro);
    EXPECT_EQ(sat.Extrato(), nullptr);
    EXPECT_EQ(outro.Extrato(), &extrato);
  }
  // Both components ended with the block, and the receipt was told to forget its own.
  EXPECT_EQ(extrato.VexoSAT(), nullptr);
  EXPECT_THROW(extrato.ImprimirExtrato(), EVexoSATErro);
  TVexoSAT sat;
  {
    TVexoSATExtratoClass temporario;
    // The other direction: the receipt is destroyed first, and the component must not keep a
    // dangling pointer to it.
    sat.SetExtrato(&temporario);
  }
  EXPECT_EQ(sat.Extrato(), nullptr);
}

TEST(SATComponente, MailCarriesTheCFe) {
  fake::SmtpServer servidor;
  TVexoSAT sat;
  TVexoMail mail;
  mail.Host = "127.0.0.1";
  // The fake server chooses its port, so it has to be asked for it.
  mail.Port = IntToStr(servidor.Port());
  mail.From = "loja@quorsys.test";
  mail.TimeOut = 10000;
  sat.MAIL = &mail;
  // Just the presets and an ID, without XML generated or loaded, so that sending has to produce
  // the document by itself.
  PresetSAT(sat.CFe);
  sat.CFe.infCFe.ID = "35240511222333000181599000040190000421234567";
  TStringList mensagem, copia;
  mensagem.Add("<b>Seu cupom</b>");
  copia.Add("contador@quorsys.test");
  sat.EnviarEmail("cliente@quorsys.test", "CF-e", &mensagem, &copia, nullptr);
  ASSERT_EQ(servidor.Messages().size(), 1u);
  const fake::SmtpMessage enviada = servidor.Messages()[0];
  // The addressee and the one on the copy list.
  EXPECT_EQ(enviada.Recipients.size(), 2u);
  EXPECT_NE(enviada.Data.find("AD35240511222333000181599000040190000421234567.xml"), std::string::npos);
  // The CF-e was written for the attachment, as nothing was loaded.
  EXPECT_FALSE(sat.CFe.XMLOriginal.empty());
}

TEST(SATComponente, QRCodeText) {
  // Five fields joined by "|": the key, the moment without punctuation, the value with a point and
  // two decimals, the consumer's document trimmed of blanks, and the signature.
  EXPECT_EQ(TVexoSATExtratoClass::CalcularConteudoQRCode("3524", EncodeDateTime(2024, 5, 23, 14, 30, 15, 0), 10.5,
                                                         " 11144477735 ", "QR=="),
            "3524|20240523143015|10.50|11144477735|QR==");
  // A zero date is 30 December 1899 at midnight, the origin of TDateTime. 1234.567 is rounded to
  // 1234.57 without a thousands separator, and a missing document leaves its field empty so that
  // the positions hold.
  EXPECT_EQ(TVexoSATExtratoClass::CalcularConteudoQRCode("1", 0, 1234.567, "", "Q"), "1|18991230000000|1234.57||Q");
}

}  // namespace
