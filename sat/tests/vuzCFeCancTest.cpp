// The cancellation CF-e: its application request, the whole document, the
// reader, and documents written and read back.
#include "sat/vuzCFeCanc.h"

#include <gtest/gtest.h>

#include <string>

#include "sat/vuzCFeCancR.h"
#include "sat/vuzCFeCancW.h"
#include "testing/CFeVenda.h"
#include "testing/EspacosNasTags.h"

namespace {

using namespace vendateste;

// Exercises the SAT cancellation document in both directions: fields written as XML by GerarXML or
// TCFeCancW, and XML read into fields by SetXMLString. The tests that write from fields start from
// PedidoDeCancelamento and then change what they need. Round trips write one object, read the text
// into a second, empty its XMLOriginal and write again, so a field lost or altered on the way
// shows up as a text difference. Two emission dates run through it all: infCFe.dhEmi belongs to
// the cancelled sale, ide.dhEmi to the cancellation itself, and they share the same tag names.
const std::string Chave = "35240511222333000181599000040190000421234567";

// Fills the fields shared by the request and the whole document. The cancellation's own key
// (infCFe.ID) and date (ide.dhEmi) stay unset, so a test that needs them must set them after this
// call.
void PedidoDeCancelamento(TCFeCanc& Canc) {
  Canc.infCFe.versao = 0.08;
  Canc.infCFe.chCanc = "CFe" + Chave;
  Canc.infCFe.dhEmi = EncodeDateTime(2024, 5, 23, 14, 30, 15, 0);
  Canc.ide.CNPJ = CNPJSoftwareHouse;
  Canc.ide.signAC = SignAC;
  Canc.ide.numeroCaixa = 1;
  Canc.Dest.CNPJCPF = CPFConsumidor;
}

TEST(CFeCanc, RequestOfLayout008) {
  TCFeCanc canc;
  PedidoDeCancelamento(canc);
  // At layout 0.08 the request carries neither the version, an Id nor the dates, and dest stays
  // empty although PedidoDeCancelamento set a consumer. The register number is padded to three
  // digits, 1 becoming 001.
  EXPECT_EQ(canc.GerarXML(true),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFeCanc><infCFe chCanc=\"CFe" + Chave +
                "\"><ide><CNPJ>16716114000172</CNPJ><signAC>" + SignAC +
                "</signAC><numeroCaixa>001</numeroCaixa></ide><emit></emit><dest></dest><total></total></infCFe>"
                "</CFeCanc>");
  EXPECT_EQ(canc.XMLOriginal, canc.GetAsXMLString());
}

TEST(CFeCanc, RequestBefore007NamesTheConsumer) {
  TCFeCanc canc;
  PedidoDeCancelamento(canc);
  // The version must change before GerarXML, since it decides whether dest is filled: the same
  // consumer left out at 0.08 is written as a CPF at 0.06.
  canc.infCFe.versao = 0.06;
  EXPECT_NE(canc.GerarXML(true).find("<dest><CPF>11144477735</CPF></dest>"), std::string::npos);
}

TEST(CFeCanc, WholeDocument) {
  TCFeCanc canc;
  PedidoDeCancelamento(canc);
  canc.infCFe.ID = "35240511222333000181599000040190000431111112";
  canc.ide.cNF = 1234567;
  canc.ide.nCFe = 43;
  canc.Emit.CNPJ = CNPJEmitente;
  canc.Emit.xNome = "LOJA";
  canc.Total.vCFe = Currency(25);
  TCFeCancW writer(canc);
  // The result is false, yet the complete text is still left in Gerador, which is why the checks
  // below can go on reading it.
  EXPECT_FALSE(writer.GerarXml(false));
  const std::string& xml = writer.Gerador.ArquivoFormatoXML;
  // Both Id and chCanc are preceded by two blanks, and the match is exact. The dates ahead of ide
  // come from infCFe.dhEmi: 2024-05-23 14:30:15 is split into 20240523 and 143015.
  EXPECT_NE(xml.find("<infCFe versao=\"0.08\"  Id=\"35240511222333000181599000040190000431111112\"  chCanc=\"CFe" +
                     Chave + "\"><dEmi>20240523</dEmi><hEmi>143015</hEmi><ide>"),
            std::string::npos)
      << xml;
  // Six digits, the last ones.
  EXPECT_NE(xml.find("<cNF>234567</cNF>"), std::string::npos);
  EXPECT_NE(xml.find("<nCFe>000043</nCFe>"), std::string::npos);
  EXPECT_NE(xml.find("<total><vCFe>25.00</vCFe></total>"), std::string::npos);
  // Unlike the request, the whole document names the consumer at layout 0.08 too.
  EXPECT_NE(xml.find("<dest><CPF>11144477735</CPF></dest>"), std::string::npos);
  // The dates are shorter than their layout minimums.
  EXPECT_NE(writer.Gerador.ListaDeAlertas.Text().find("ID:A07/dEmi(Data de emissão) - Tamanho menor que o mínimo"),
            std::string::npos);
  EXPECT_EQ(writer.ObterNomeArquivo(), "35240511222333000181599000040190000431111112-can-cfe.xml");
}

TEST(CFeCanc, ReaderTakesTheDatesBeforeIdeAsTheCancelledSales) {
  TCFeCanc canc;
  canc.InfAdic.obsFisco.New();  // dropped by the reader's clearing
  // The text holds dEmi and hEmi twice, once before ide and once inside it, with different values,
  // so a reader that mixed up the two places would be caught by the date checks below.
  canc.SetXMLString(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFeCanc><infCFe Id=\"CFe35240511222333000181599000040190000431111112\""
      " chCanc=\"CFe" + Chave + "\" versao=\"0.08\"><dEmi>20240523</dEmi><hEmi>143015</hEmi><ide><cUF>35</cUF>"
      "<cNF>654321</cNF><mod>59</mod><nserieSAT>900004019</nserieSAT><nCFe>000043</nCFe><dEmi>20240524</dEmi>"
      "<hEmi>080000</hEmi><cDV>2</cDV><CNPJ>16716114000172</CNPJ><signAC>s</signAC><assinaturaQRCODE>Q</assinaturaQRCODE>"
      "<numeroCaixa>001</numeroCaixa></ide><emit><CNPJ>11222333000181</CNPJ><xNome></xNome><enderEmit><xLgr>RUA</xLgr>"
      "<CEP>01001000</CEP></enderEmit><IE>111111111111</IE></emit><dest><CPF>11144477735</CPF></dest><total>"
      "<vCFe>25.00</vCFe></total><infAdic><obsFisco xCampo=\"c\"><xTexto>t</xTexto></obsFisco></infAdic></infCFe>"
      "<Signature><SignedInfo><Reference URI=\"#x\"/></SignedInfo><SignatureValue>c2ln</SignatureValue></Signature>"
      "</CFeCanc>");
  // The reader strips the CFe prefix from the Id but leaves it in chCanc, so the two keys are not
  // held in the same form.
  EXPECT_EQ(canc.infCFe.ID, "35240511222333000181599000040190000431111112");
  EXPECT_EQ(canc.infCFe.chCanc, "CFe" + Chave);
  EXPECT_DOUBLE_EQ(canc.infCFe.versao, 0.08);
  EXPECT_EQ(FormatDateTime("yyyymmddhhnnss", canc.infCFe.dhEmi), "20240523143015");
  EXPECT_EQ(FormatDateTime("yyyymmddhhnnss", canc.ide.dhEmi), "20240524080000");
  EXPECT_EQ(canc.ide.nCFe, 43);
  EXPECT_EQ(canc.ide.cNF, 654321);
  EXPECT_EQ(canc.Emit.xNome, "");
  // The postal code is held as a number: 01001000 loses its leading zero and becomes 1001000.
  EXPECT_EQ(canc.Emit.EnderEmit.CEP, 1001000);
  EXPECT_EQ(canc.Dest.CNPJCPF, CPFConsumidor);
  EXPECT_EQ(canc.Total.vCFe, Currency(25));
  // One item means that the blank one added before reading is gone and the one in the text was
  // added.
  ASSERT_EQ(canc.InfAdic.obsFisco.Count(), 1);
  EXPECT_EQ(canc.InfAdic.obsFisco[0]->xTexto, "t");
  EXPECT_EQ(canc.signature.SignatureValue, "c2ln");

  // Clear keeps the cancelled sale's emission.
  canc.Clear();
  EXPECT_EQ(FormatDateTime("yyyymmddhhnnss", canc.infCFe.dhEmi), "20240523143015");
  // The rest checked here is emptied as usual, so a caller reusing the object must overwrite
  // infCFe.dhEmi itself.
  EXPECT_TRUE(canc.infCFe.chCanc.empty());
  EXPECT_EQ(canc.ide.nCFe, 0);
}

// What a SAT may answer: the start tags broken over lines, the attributes
// of infCFe on lines of their own.
TEST(CFeCanc, ReadWholeWithLineBreaksAndTabsInsideItsStartTags) {
  TCFeCanc original;
  PedidoDeCancelamento(original);
  original.infCFe.ID = "35240511222333000181599000040190000431111112";
  original.ide.cUF = 35;
  original.ide.nCFe = 43;
  original.ide.dhEmi = EncodeDateTime(2024, 5, 24, 8, 0, 0, 0);
  original.Emit.CNPJ = CNPJEmitente;
  original.Total.vCFe = Currency(25);
  const AnsiString xml = original.GerarXML(false);
  std::string espacado = fake::ComEspacosNasTags(xml);
  // Each pass turns a quote and two blanks into a quote, a line break and a tab. The replacement
  // contains no blank, so the search cannot match it again and the loop ends.
  for (size_t p; (p = espacado.find("\"  ")) != std::string::npos;) espacado.replace(p, 3, "\"\r\n\t");
  // Guards the test itself: if the start tag still had its plain blank, the reading below would
  // prove nothing about line breaks.
  ASSERT_EQ(espacado.find("<infCFe "), std::string::npos);

  TCFeCanc lido;
  lido.SetXMLString(espacado);
  EXPECT_EQ(lido.infCFe.ID, original.infCFe.ID);
  EXPECT_EQ(lido.infCFe.chCanc, original.infCFe.chCanc);
  EXPECT_EQ(lido.infCFe.dhEmi, original.infCFe.dhEmi);
  EXPECT_EQ(lido.ide.dhEmi, original.ide.dhEmi);
  // Emptied so that the text compared is built from the fields that were read, not from the text
  // kept by SetXMLString.
  lido.XMLOriginal.clear();
  EXPECT_EQ(lido.GerarXML(false), xml);
}

TEST(CFeCanc, WrittenAndReadBack) {
  TCFeCanc original;
  PedidoDeCancelamento(original);
  original.infCFe.ID = "35240511222333000181599000040190000431111112";
  original.ide.cUF = 35;
  original.ide.nserieSAT = 900004019;
  original.ide.nCFe = 43;
  original.ide.dhEmi = EncodeDateTime(2024, 5, 24, 8, 0, 0, 0);
  original.Emit.CNPJ = CNPJEmitente;
  original.Emit.xNome = "LOJA";
  original.Emit.EnderEmit.xLgr = "RUA A";
  original.Total.vCFe = Currency(25);
  vuzCFe::TobsFiscoCollectionItem* obs = original.InfAdic.obsFisco.New();
  obs->xCampo = "xCampo1";
  obs->xTexto = "texto";
  const AnsiString xml = original.GerarXML(false);

  TCFeCanc lido;
  lido.SetXMLString(xml);
  lido.XMLOriginal.clear();
  EXPECT_EQ(lido.GerarXML(false), xml);
}

// Written, read and written again, the same text: the cancelled sale's date
// is never taken from ide when it has none of its own, and the software
// house's document comes back as it was written.
TEST(CFeCanc, RewrittenAsRead) {
  TCFeCanc original;
  PedidoDeCancelamento(original);
  // Zero stands for no date, so dEmi and hEmi must be missing before ide while ide has its own.
  original.infCFe.dhEmi = 0;
  original.ide.dhEmi = EncodeDateTime(2024, 5, 24, 8, 0, 0, 0);
  // Eleven digits with leading zeros, where the other tests use fourteen: treating it as a number
  // or padding it would change the text.
  original.ide.CNPJ = "00167161142";
  const AnsiString xml = original.GerarXML(false);
  // Asserts that the first dEmi of the text is the first one after the ide start tag, 5 being the
  // length of that tag. A date written ahead of ide would make the left side smaller.
  ASSERT_EQ(xml.find("<dEmi>"), xml.find("<ide>") + 5 + xml.substr(xml.find("<ide>") + 5).find("<dEmi>"));
  TCFeCanc lido;
  lido.SetXMLString(xml);
  EXPECT_EQ(lido.infCFe.dhEmi, 0);
  EXPECT_EQ(lido.ide.CNPJ, "00167161142");
  lido.XMLOriginal.clear();
  EXPECT_EQ(lido.GerarXML(false), xml);
}

// The key of an Id attribute is what the writer writes back of it: a "CFE"
// that only shows once the characters XML forbids are gone, or blanks the
// reader trims, do not make the key drift between readings; a real key is
// its 44 digits.
TEST(CFeCanc, KeyOfTheIdIsTheSameReadAgain) {
  // Matching ignores case and has to be repeated: taking CFE out of CCFEFE1 leaves CFE1, which a
  // second reading would shorten again, so the reader must reach 1 at once. Entities are decoded
  // first, so the fifth case gives 12 & 3 once the prefix and the blank after it are gone. In the
  // third case the literal is split because F and E are hex digits and would otherwise join the
  // escape.
  const struct {
    // Id is raw attribute text, entities included; Chave is the key expected from it.
    std::string Id, Chave;
  } casos[] = {
      {"CFe" + Chave, Chave},
      {"cfe" + Chave, Chave},
      {std::string("C\x01\x02" "FE") + Chave, Chave},
      {"CCFEFE1", "1"},
      {"CFE 12 &amp; 3", "12 & 3"},
      {"&lt;CFe&gt;9", "<>9"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.Id);
    TCFeCanc canc;
    canc.SetXMLString("<CFeCanc><infCFe versao=\"0.08\" Id=\"" + caso.Id + "\" chCanc=\"CFe" + Chave +
                      "\"><ide/><emit/><dest/><total/></infCFe></CFeCanc>");
    EXPECT_EQ(canc.infCFe.ID, caso.Chave);
    const AnsiString xml = canc.GerarXML(false);
    TCFeCanc lido;
    lido.SetXMLString(xml);
    // The second reading must give the same key as the first, which is what keeps the document
    // stable however often it is stored and loaded.
    EXPECT_EQ(lido.infCFe.ID, caso.Chave);
    lido.XMLOriginal.clear();
    EXPECT_EQ(lido.GerarXML(false), xml);
  }
}

}  // namespace
