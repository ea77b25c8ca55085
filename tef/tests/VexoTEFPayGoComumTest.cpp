// PayGo codes, the PayGo Web response mapping and the acquirer table.
#include <gtest/gtest.h>

#include "fiscal/base/VexoUtil.h"
#include "tef/VexoTEFPayGoComum.h"
#include "tef/VexoTEFPayGoRedes.h"
#include "testing/TestTools.h"

namespace {

// A code without a name comes back as its family's prefix plus the decimal number: -1 gives
// "PWRET_-1" and 9999 gives "PWINFO_9999". PWINFOTemNome is what tells such a made-up name from a
// known one.
TEST(PayGoCodigos, NamesAndTheNamelessCodes) {
  EXPECT_EQ(PWRETToString(0), "PWRET_OK");
  EXPECT_EQ(PWRETToString(-2491), "PWRET_CANCEL");
  EXPECT_EQ(PWRETToString(-2599), "PWRET_FROMHOSTPENDTRN");
  // A name keeps its own prefix: this code is looked up as a PWRET but is called PWOFF.
  EXPECT_EQ(PWRETToString(-2448), "PWOFF_OFFMAXTABERR");
  EXPECT_EQ(PWRETToString(-2113), "PWRET_PPS_CANCEL");
  EXPECT_EQ(PWRETToString(-400), "PWRET_PPS_TIMEOUT2");
  EXPECT_EQ(PWRETToString(-1), "PWRET_-1");
  EXPECT_EQ(PWINFOToString(PWINFO_PAYMNTTYPE), "PWINFO_PAYMNTTYPE");
  EXPECT_EQ(PWINFOToString(65500), "PWINFO_CONFTRANSIDENT");
  EXPECT_EQ(PWINFOToString(9999), "PWINFO_9999");
  EXPECT_FALSE(PWINFOTemNome(9999));
  EXPECT_EQ(PWOPERToString(PWOPER_SALE), "PWOPER_SALE");
  EXPECT_EQ(PWOPERToString(99), "PWOPER_99");
  EXPECT_EQ(PWCNFToString(PWCNF_REV_FISC_AUT), "PWCNF_REV_FISC_AUT");
  EXPECT_EQ(PWCNFToString(5), "PWCNF_5");
  EXPECT_EQ(PWDATToString(PWDAT_DSPQRCODE), "PWDAT_DSPQRCODE");
  EXPECT_EQ(PWVALToString(4), "PWVAL_MMAA");
  EXPECT_EQ(PWTYPToString(7), "PWTYP_AlfaNumEsp");
  EXPECT_EQ(PWDPINToString(13), "PWDPIN_DIGITE_O_CNPJ");
}

// Currency numbers with no known pair fall through instead of failing, and a key=value text is
// split at its first "=" only.
TEST(PayGoCodigos, CurrencyAndKeyValue) {
  EXPECT_EQ(MoedaToISO4217(0), 986);
  EXPECT_EQ(MoedaToISO4217(2), 978);
  EXPECT_EQ(MoedaToISO4217(7), 7);
  EXPECT_EQ(ISO4217ToMoeda(840), 1);
  // An unknown ISO number is cut to its low byte: 0x1234 leaves 0x34.
  EXPECT_EQ(ISO4217ToMoeda(0x1234), 0x34);
  std::string k, v;
  // An empty key is refused, and so is a text with no "=" at all.
  EXPECT_FALSE(ParseKeyValue("=1", k, v));
  EXPECT_FALSE(ParseKeyValue("sem", k, v));
  ASSERT_TRUE(ParseKeyValue("41=a=b", k, v));
  EXPECT_EQ(k, "41");
  EXPECT_EQ(v, "a=b");
}

// A response made of PayGo Web values, as the client writes them.
class Mapeamento : public ::testing::Test {
protected:
  // Writing an information again replaces its value, which is how the tests below change one field
  // and map once more.
  void Valor(uint16_t Info, const std::string& Texto) { R.Conteudo.GravaInformacao(Info, 0, Texto); }
  // Can be called repeatedly on the same response; what was written before stays in the content
  // and is mapped again.
  void Mapear() { R.ConteudoToProperty(); }
  TVexoTEFDRespPayGoWeb R;
};

TEST_F(Mapeamento, ApprovalAmountsNetworkAndCardData) {
  // Information 0 holds the engine's return code, and "0" is the one that approves here.
  Valor(0, "0");
  // Amounts travel in cents without a separator: "1234" becomes 12.34.
  Valor(PWINFO_TOTAMNT, "1234");
  Valor(PWINFO_CURRENCY, "986");
  // The request number fills two fields: as a number it loses its zeros (42), as NSU_TEF it keeps
  // them ("000042").
  Valor(PWINFO_REQNUM, "000042");
  // Written in lower case on purpose: the acquirer is found regardless of case, and its row
  // supplies the CNPJ and the code checked below.
  Valor(PWINFO_AUTHSYST, "cielo");
  Valor(PWINFO_CARDNAME, "VISA");
  Valor(PWINFO_CARDNAMESTD, "VISA ELECTRON");
  Valor(PWINFO_AUTEXTREF, "123456");
  Valor(PWINFO_CARDFULLPAN, "411111******1111");
  Valor(PWINFO_DATETIME, "20240305140709");
  // The double backslash leaves \x0D as four plain characters, the escaped form the mapping has to
  // decode; the leading break does not reach the operator's text.
  Valor(PWINFO_RESULTMSG, "\\x0DAPROVADA");
  Mapear();
  EXPECT_TRUE(R.TransacaoAprovada());
  EXPECT_DOUBLE_EQ(R.ValorTotal, 12.34);
  EXPECT_EQ(R.Moeda, 0);
  EXPECT_EQ(R.NumeroLoteTransacao, 42);
  EXPECT_EQ(R.NSU_TEF, "000042");
  EXPECT_EQ(R.NSU, "123456");
  EXPECT_EQ(R.NFCeSAT.Autorizacao, "123456");
  // The acquirer row fills the brand first; the standard card name replaces it.
  EXPECT_EQ(R.NFCeSAT.CNPJCredenciadora, "01.027.058/0001-91");
  // The table's number 12 is padded to three digits.
  EXPECT_EQ(R.NFCeSAT.CodCredenciadora, "012");
  EXPECT_EQ(R.NFCeSAT.Bandeira, "VISA ELECTRON");
  // The masked card number yields its first six digits here and its last four just below.
  EXPECT_EQ(R.BIN, "411111");
  EXPECT_EQ(R.NFCeSAT.UltimosQuatroDigitos, "1111");
  EXPECT_EQ(R.DataHoraTransacaoLocal, EncodeDateTime(2024, 3, 5, 14, 7, 9, 0));
  EXPECT_EQ(R.TextoEspecialOperador, "APROVADA");
}

TEST_F(Mapeamento, CardTypeFinancingAndNotApproved) {
  struct Caso {
    const char* Tipo;
    bool Credito, Debito;
  };
  // The three types run on one response, so each mapping must also clear the flag set by the one
  // before: after "1", type "2" has to bring Credito back to false.
  for (const Caso& c : {Caso{"1", true, false}, Caso{"2", false, true}, Caso{"3", false, false}}) {
    Valor(PWINFO_CARDTYPE, c.Tipo);
    Mapear();
    EXPECT_EQ(R.Credito, c.Credito) << c.Tipo;
    EXPECT_EQ(R.Debito, c.Debito) << c.Tipo;
  }
  Valor(PWINFO_FINTYPE, "2");
  Mapear();
  EXPECT_EQ(R.TipoOperacao, opParcelado);
  EXPECT_EQ(R.ParceladoPor, parcADM);
  Valor(PWINFO_FINTYPE, "1");
  Mapear();
  EXPECT_EQ(R.TipoOperacao, opAvista);

  // With a cancel code, the operator's text is taken from the cancel message instead of the result
  // message.
  Valor(0, "-2491");
  Valor(PWINFO_CNCDSPMSG, "\\x0DOPERACAO CANCELADA");
  Mapear();
  EXPECT_FALSE(R.TransacaoAprovada());
  EXPECT_EQ(R.TextoEspecialOperador, "OPERACAO CANCELADA");
  // Without the engine's code it is never approved.
  R.Conteudo.GravaInformacao(0, 0, "");
  Mapear();
  EXPECT_FALSE(R.TransacaoAprovada());
  // With no cancel message either, a fixed text is used, so the operator's text does not end up
  // empty.
  Valor(PWINFO_CNCDSPMSG, "");
  Mapear();
  EXPECT_EQ(R.TextoEspecialOperador, "TRANSACAO FINALIZADA");
}

// Follows which receipt text lands in each copy as the short form, the print choice and a blank
// merchant text come into play, all on one response.
TEST_F(Mapeamento, ReceiptChoices) {
  Valor(PWINFO_RCPTFULL, "COMPLETO");
  // The escaped \x0D\x0A pair becomes a line break, so this text counts as two lines.
  Valor(PWINFO_RCPTMERCH, "LOJA\\x0D\\x0ALINHA 2");
  Valor(PWINFO_RCPTCHOLDER, "CLIENTE");
  Valor(PWINFO_RCPTCHSHORT, "REDUZIDA");
  Mapear();
  EXPECT_EQ(R.ImagemComprovante1aVia.Text(), "CLIENTE\r\n");
  EXPECT_EQ(R.ImagemComprovante2aVia.Count(), 2);
  EXPECT_EQ(R.QtdLinhasComprovante, 2);
  R.ViaClienteReduzida = true;
  Mapear();
  EXPECT_EQ(R.ImagemComprovante1aVia.Text(), "REDUZIDA\r\n");
  // Choice "2" prints the merchant's copy alone, so the customer's copy from the previous mapping
  // must be emptied.
  Valor(PWINFO_RCPTPRN, "2");
  Mapear();
  EXPECT_EQ(R.ImagemComprovante1aVia.Count(), 0);
  EXPECT_EQ(R.ImagemComprovante2aVia[0], "LOJA");
  // A text of blanks counts as missing, and the full receipt takes its place.
  Valor(PWINFO_RCPTMERCH, " ");
  Mapear();
  EXPECT_EQ(R.ImagemComprovante2aVia.Text(), "COMPLETO\r\n");
}

TEST_F(Mapeamento, InstalmentsAddUpToTheTotal) {
  Valor(PWINFO_TOTAMNT, "10000");
  Valor(PWINFO_DATETIME, "20240110120000");
  Valor(PWINFO_INSTALLMENTS, "3");
  Valor(PWINFO_AUTEXTREF, "55");
  Mapear();
  ASSERT_EQ(R.Parcelas.Count(), 3);
  EXPECT_DOUBLE_EQ(R.Parcelas[0]->Valor, 33.33);
  EXPECT_DOUBLE_EQ(R.Parcelas[1]->Valor, 33.33);
  EXPECT_DOUBLE_EQ(R.Parcelas[2]->Valor, 33.34);
  // Due dates advance 30 days at a time, not by calendar month: January 10 plus 30 days is
  // February 9, and plus 90 days is April 9.
  EXPECT_EQ(R.Parcelas[0]->Vencimento, EncodeDate(2024, 2, 9));
  EXPECT_EQ(R.Parcelas[2]->Vencimento, EncodeDate(2024, 4, 9));
  EXPECT_EQ(R.Parcelas[1]->NSUParcela, "55");
}

// An oversized amount is dropped rather than carried over: the 99 instalments are still created,
// each with a value of 0.
TEST_F(Mapeamento, AnAmountNoPaymentReachesGivesNoInstalmentValue) {
  Valor(PWINFO_INSTALLMAMNT, "88888888888888888");
  Valor(PWINFO_INSTALLMENTS, "99");
  Mapear();
  ASSERT_EQ(R.Parcelas.Count(), 99);
  for (const TVexoTEFRespParcela* parcela : R.Parcelas) EXPECT_DOUBLE_EQ(parcela->Valor, 0);
}

TEST(PayGoRedes, TheBuiltInTableWithoutAFile) {
  // The path does not exist; the constructor accepts that and uses the built-in rows, unlike
  // SetFileName in the next test.
  TVexoTEFPayGoTabelaRedes tabela("/nada/RedesPayGo.txt");
  const TVexoTEFPayGoRede* visa = tabela.Find(44);
  ASSERT_NE(visa, nullptr);
  EXPECT_EQ(visa->NomeTrad, "VISANET");
  EXPECT_EQ(visa->NomePGWeb, "CIELO");
  EXPECT_EQ(visa->CodSATCFe, 12);
  EXPECT_EQ(visa->CNPJ, "01.027.058/0001-91");
  EXPECT_EQ(tabela.Count(), 86);
  // The search ignores case and surrounding blanks, and looks only at the PayGo Web name;
  // "VISANET" is the other name of the same row, so it finds nothing.
  EXPECT_EQ(tabela.FindPGWeb(" cielo ")->Codigo, 44);
  EXPECT_EQ(tabela.FindPGWeb("VISANET"), nullptr);
  EXPECT_EQ(tabela.FindPGWeb("ALELO")->Codigo, 95);
  const TVexoTEFPayGoRede* org = tabela.Find(16);
  EXPECT_EQ(org->CodSATCFe, 999);
  EXPECT_EQ(org->CNPJ, "");
  // The blanks in this CNPJ and the next are part of the stored text and are compared exactly.
  EXPECT_EQ(tabela.Find(18)->CNPJ, "12.815.827 /0001-32");
  EXPECT_EQ(tabela.Find(90)->CNPJ, "24.734.420/0001-60 ");
}

TEST(PayGoRedes, AFileBesideTheProgramReplacesTheTable) {
  fake::TempDir pasta;
  // Only codes 1 and 3 survive: the "#" line is a comment, 002 has too few fields and "X" is not a
  // number.
  WriteFileBytes(pasta.File("RedesPayGo.txt"), "#comentario\r\n001|UM|UNO|5|11.111.111/0001-11\r\n002|DOIS\r\n"
                                               "X|RUIM|RUIM|1|2\r\n003|TRES|TRES|7\r\n");
  TVexoTEFPayGoTabelaRedes tabela(pasta.File("RedesPayGo.txt"));
  EXPECT_EQ(tabela.FindPGWeb("uno")->CodSATCFe, 5);
  EXPECT_EQ(tabela.Find(2), nullptr);  // two fields
  EXPECT_EQ(tabela.Count(), 2);
  EXPECT_EQ(tabela.Find(3)->CNPJ, "");  // four fields: no CNPJ
  try {
    tabela.SetFileName(pasta.File("outra.txt"));
    // FAIL records the failure and returns from the test, so reaching this line does not run the
    // catch below.
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), "Arquivo: " + pasta.File("outra.txt") + " não encontrado");
  }
  // The failed change leaves the earlier file name in place.
  EXPECT_EQ(tabela.FileName(), pasta.File("RedesPayGo.txt"));
}

}  // namespace
