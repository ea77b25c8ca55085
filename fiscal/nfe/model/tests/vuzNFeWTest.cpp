// The writer outside the items: frame, key, envelope, identification,
// parties, totals, transport, billing, payment and closing groups.
#include "fiscal/nfe/model/vuzNFeW.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fiscal/base/VexoUtil.h"
#include "fiscal/dfe/VexoDFeUtil.h"
#include "fiscal/dfe/vuzAuxiliar.h"
#include "fiscal/nfe/model/tests/NFeTeste.h"
#include "platform/CodePages.h"

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

namespace {

// Drives the NF-e/NFC-e XML writer from a filled document and compares the text, the alerts and
// the values written back into the document. The fixture binds one writer to one document, so a
// test changes a field or option, runs the writer again and reads the new result; text and alerts
// start afresh at each run. Expected strings that hold the key or its check digit are built after
// the run, because the writer computes them then. The last part is a table of broken documents,
// each with a fresh writer and the exact list of alerts it must raise. An alert makes the result
// false but does not stop the XML from being written to its end.
const std::string CNS = "xmlns=\"http://www.portalfiscal.inf.br/nfe\"";

// A writer over an NFC-e head, offsets by the Brazilian rule by state.
class NFeW : public ::testing::Test {
protected:
  // The writer was built on an empty document and is filled here: it reads the document when it
  // generates, not when it is constructed. The zone table is handed over by address, so it must
  // live as long as the writer is used.
  void SetUp() override {
    Fusos.SetModoDeteccao(tzVUZ);
    W.Gerador.TimeZoneConf = &Fusos;
    fake::PreencherNFCe(NFe);
  }

  // Returns false as soon as the run leaves an alert, even though the XML is complete by then.
  // Tests that look at the text of a document they know to be incomplete call it without checking
  // the result.
  bool Gerar() { return W.GerarXml(); }
  const std::string& XML() const { return W.Gerador.ArquivoFormatoXML; }
  std::vector<std::string> Alertas() const { return W.Gerador.ListaDeAlertas.List(); }
  // The text of the first element `tag` written (start tag to end tag).
  std::string Grupo(const std::string& tag) const {
    // The start tag is searched without its ">" so that elements with attributes are found too. It
    // therefore also matches a longer name with the same beginning: "transp" finds the transp
    // group because it comes before transporta. The tags themselves are part of the returned text.
    return RetornarConteudoEntre(XML(), "<" + tag, "</" + tag + ">", true);
  }

  // Declaration order matters: members are built from top to bottom and destroyed in reverse, so
  // the document exists when the writer binds to it and both it and the zone table outlive the
  // writer.
  TTimeZoneConf Fusos;
  TNFe NFe;
  TNFeW W{NFe};
};

// ============================================================ frame and key

TEST_F(NFeW, EnvelopeSemProtocolo) {
  ASSERT_TRUE(Gerar()) << W.Gerador.ListaDeAlertas.Text();
  // The Id is read from the document after the run, since the writer puts it there. Matching from
  // the first character also shows that nothing precedes the NFe element.
  EXPECT_THAT(XML(), StartsWith("<NFe " + CNS + "><infNFe versao=\"4.00\" Id=\"" + NFe.infNFe.ID + "\"><ide>"));
  EXPECT_THAT(XML(), EndsWith("</infNFe></NFe>"));
  EXPECT_EQ(W.Versao, "4.00");
  EXPECT_TRUE(W.Usar_tcDe4);
}

TEST_F(NFeW, EnvelopeComProtocolo) {
  // Filling the protocol changes the root: nfeProc then wraps both the NFe, which keeps its own
  // namespace, and the protNFe that follows it.
  TProcNFe& proc = NFe.procNFe;
  proc.tpAmb = taProducao;
  proc.verAplic = "SP_NFE_PL009_V4";
  proc.chNFe = "35240311222333000181650010000001231102030405";
  // No offset is given with the receipt time, so the writer takes the one the rule yields for that
  // date, -03:00.
  proc.dhRecbto = EncodeDateTime(2024, 3, 15, 14, 25, 40, 0);
  proc.nProt = "135240000012345";
  proc.digVal = "vFL68WETQ+mvj1aJAMDx+oVi928=";
  proc.cStat = 100;
  proc.xMotivo = "Autorizado o uso da NF-e";
  ASSERT_TRUE(Gerar());
  EXPECT_THAT(XML(), StartsWith("<nfeProc versao=\"4.00\" " + CNS + "><NFe " + CNS + ">"));
  EXPECT_THAT(XML(), EndsWith("</NFe><protNFe versao=\"4.00\"><infProt><tpAmb>1</tpAmb>"
                              "<verAplic>SP_NFE_PL009_V4</verAplic><chNFe>35240311222333000181650010000001231102030405"
                              "</chNFe><dhRecbto>2024-03-15T14:25:40-03:00</dhRecbto><nProt>135240000012345</nProt>"
                              "<digVal>vFL68WETQ+mvj1aJAMDx+oVi928=</digVal><cStat>100</cStat>"
                              "<xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe></nfeProc>"));

  // The protocol's texts are escaped; cMsg and xMsg come only with content.
  proc.xMotivo = "A & B <C>";
  // A message code alone brings both elements: xMsg is written with no text beside cMsg. In the
  // first run, with neither filled, xMotivo was directly followed by the end of infProt.
  proc.cMsg = 7;
  ASSERT_TRUE(Gerar());
  EXPECT_THAT(XML(), HasSubstr("<xMotivo>A &amp; B &lt;C&gt;</xMotivo><cMsg>7</cMsg><xMsg></xMsg></infProt>"));
}

TEST_F(NFeW, ChaveDeAcessoGravadaNoDocumento) {
  NFe.Ide.cNF = 0;  // draws a code
  ASSERT_TRUE(Gerar());
  // The 44 digits are, from position 0: state (2), year and month (4), CNPJ (14), model (2),
  // series (3), number (9), emission type (1), code (8) and check digit (1). That places the code
  // at 35 and the check digit at 43.
  const std::string chave = OnlyNumber(NFe.infNFe.ID);
  ASSERT_EQ(NFe.infNFe.ID, "NFe" + chave);
  ASSERT_EQ(chave.size(), 44u);
  EXPECT_TRUE(ValidarChave(chave));
  EXPECT_EQ(W.ChaveNFe, chave);
  EXPECT_EQ(NFe.Ide.cDV, chave.back() - '0');
  // The conversion to a number drops leading zeros, so the XML is compared with the key's own
  // eight characters further down instead of with the number.
  EXPECT_EQ(NFe.Ide.cNF, std::stoi(chave.substr(35, 8)));
  EXPECT_NE(NFe.Ide.cNF, 0);
  EXPECT_EQ(chave.substr(0, 20), "35240311222333000181");
  // 65 is the model, 001 the series, 000000123 the number and 1 the emission type: short values
  // are padded with zeros to their fixed width.
  EXPECT_EQ(chave.substr(20, 15), "650010000001231");
  EXPECT_THAT(XML(), HasSubstr("<cNF>" + chave.substr(35, 8) + "</cNF>"));
  EXPECT_THAT(XML(), HasSubstr("<cDV>" + chave.substr(43) + "</cDV>"));
  EXPECT_EQ(W.ObterNomeArquivo(), chave + "-nfe.xml");

  // A code other than zero is kept and goes into the key unchanged; drawing one is left to the
  // zero case.
  NFe.Ide.cNF = 10203040;
  ASSERT_TRUE(Gerar());
  EXPECT_EQ(OnlyNumber(NFe.infNFe.ID).substr(35, 8), "10203040");

  // A document read with the CF-e's model still has an NF-e key: its code
  // is taken where the NF-e key holds it, not where a CF-e key would.
  NFe.Ide.modelo = 59;
  // Seven digits are padded to 01020304 in the key. A CF-e key has a six-digit code at position
  // 37, so reading it by that layout would give 020304 and store 20304 in the document instead of
  // 1020304.
  NFe.Ide.cNF = 1020304;
  Gerar();
  EXPECT_EQ(OnlyNumber(NFe.infNFe.ID).substr(35, 8), "01020304");
  EXPECT_EQ(NFe.Ide.cNF, 1020304);
  EXPECT_THAT(XML(), HasSubstr("<cNF>01020304</cNF>"));
}

TEST_F(NFeW, AvulsaDaOCNPJDaChave) {
  // The issuing agency's CNPJ takes the place of the emitter's 11222333000181 in positions 6 to 19
  // of the key. The avulsa group itself comes right after emit.
  NFe.Avulsa.CNPJ = "11444777000161";
  NFe.Avulsa.xOrgao = "SEFAZ";
  NFe.Avulsa.matr = "123";
  NFe.Avulsa.xAgente = "AGENTE";
  NFe.Avulsa.UF = "SP";
  NFe.Avulsa.repEmi = "REPARTICAO";
  ASSERT_TRUE(Gerar()) << W.Gerador.ListaDeAlertas.Text();
  EXPECT_EQ(W.ChaveNFe.substr(6, 14), "11444777000161");
  EXPECT_THAT(XML(), HasSubstr("</emit><avulsa><CNPJ>11444777000161</CNPJ><xOrgao>SEFAZ</xOrgao>"));
}

TEST_F(NFeW, DestinatarioDaNFCeEDaNFe) {
  ASSERT_TRUE(Gerar());
  // An NFC-e may go to an unnamed consumer: with nothing filled in, the whole dest group is left
  // out.
  EXPECT_THAT(XML(), Not(HasSubstr("<dest>")));

  // The mask is removed before writing, and the eleven digits left make it a CPF element rather
  // than a CNPJ one.
  NFe.Dest.CNPJCPF = "111.444.777-35";
  NFe.Dest.xNome = "CONSUMIDOR";
  NFe.Dest.indIEDest = inNaoContribuinte;
  ASSERT_TRUE(Gerar());
  EXPECT_EQ(Grupo("dest"), "<dest><CPF>11144477735</CPF><xNome>CONSUMIDOR</xNome><indIEDest>9</indIEDest></dest>");

  // The country of an address the NFC-e leaves out makes no foreigner: the
  // CPF is written, as the document read back would write it.
  NFe.Dest.EnderDest.cPais = 639;
  ASSERT_TRUE(Gerar());
  EXPECT_EQ(Grupo("dest"), "<dest><CPF>11144477735</CPF><xNome>CONSUMIDOR</xNome><indIEDest>9</indIEDest></dest>");
  NFe.Dest.EnderDest.cPais = 1058;

  TNFe nfe;
  NFeTeste::PreencherNFe(nfe);
  // An NF-e cannot drop its customer as an NFC-e does: without a number the group is still
  // written, with a CNPJ of fourteen zeros. This takes a document and a writer of its own, leaving
  // the fixture's NFC-e as it is.
  nfe.Dest.CNPJCPF = "";
  TNFeW w(nfe);
  w.GerarXml();
  EXPECT_THAT(w.Gerador.ArquivoFormatoXML, HasSubstr("<dest><CNPJ>00000000000000</CNPJ>"));
}

// An NFC-e leaves out a customer IE of blanks only, and the registration
// check still reports it.
TEST_F(NFeW, IEEmBrancoDoConsumidorDaNFCe) {
  NFe.Dest.CNPJCPF = "111.444.777-35";
  // Blanks count as empty here, so no IE element appears. The indicator is not set in this test
  // and comes out as 1.
  NFe.Dest.IE = "   ";
  ASSERT_TRUE(Gerar()) << W.Gerador.ListaDeAlertas.Text();
  EXPECT_EQ(Grupo("dest"), "<dest><CPF>11144477735</CPF><indIEDest>1</indIEDest></dest>");

  // Registration numbers are checked only with this option, which is off by default. The check
  // looks at the value held in the document, so it raises an alert for an element that is not in
  // the XML.
  W.Opcoes.ValidarInscricoes = true;
  EXPECT_FALSE(Gerar());
  // An alert reads as the path of the enclosing groups, the layout's field code, the element name
  // with its description, and the message. Comparing the whole list also proves that nothing else
  // was reported.
  EXPECT_EQ(Alertas(), std::vector<std::string>{"TAG:<dest> ID:E17/IE(Inscrição Estadual) - Conteúdo inválido."});
  EXPECT_EQ(Grupo("dest"), "<dest><CPF>11144477735</CPF><indIEDest>1</indIEDest></dest>");
}

TEST_F(NFeW, QRCodeEURLDeConsulta) {
  const std::string chave = "35240311222333000181650010000001231102030405";
  const std::string hash = std::string(40, 'A');
  // The "?p=" in the address selects the plain form: the code is written as escaped text, without
  // a CDATA section.
  NFe.infNFeSupl.qrCode = "https://www.nfce.fazenda.sp.gov.br/qrcode?p=" + chave + "|2|1|1|" + hash;
  NFe.infNFeSupl.urlChave = "https://www.nfce.fazenda.sp.gov.br/consulta?a=1&b=2";
  ASSERT_TRUE(Gerar()) << W.Gerador.ListaDeAlertas.Text();
  EXPECT_THAT(XML(), HasSubstr("</infNFe><infNFeSupl><qrCode>" + NFe.infNFeSupl.qrCode +
                               "</qrCode><urlChave>https://www.nfce.fazenda.sp.gov.br/consulta?a=1&amp;b=2"
                               "</urlChave></infNFeSupl></NFe>"));

  // A code in its "?p=" form with an ampersand is escaped.
  NFe.infNFeSupl.qrCode += "&x=1";
  // Escaping happens at writing time: the document keeps the raw ampersand and the XML gets &amp;.
  ASSERT_TRUE(Gerar());
  EXPECT_THAT(XML(), HasSubstr("|" + hash + "&amp;x=1</qrCode>"));

  // Any other form goes in a CDATA section, whose delimiters count in the size.
  NFe.infNFeSupl.qrCode = "https://nfce.sp.gov.br/qrcode?chNFe=" + chave + "&nVersao=100&tpAmb=1";
  ASSERT_TRUE(Gerar()) << W.Gerador.ListaDeAlertas.Text();
  EXPECT_THAT(XML(), HasSubstr("<qrCode><![CDATA[" + NFe.infNFeSupl.qrCode + "]]></qrCode>"));
  NFe.infNFeSupl.qrCode = std::string(88, 'x');  // 100 with its delimiters
  EXPECT_TRUE(Gerar());
  // The delimiters take 9 and 3 characters, so 87 makes 99, one short of the minimum, where 88
  // made exactly 100.
  NFe.infNFeSupl.qrCode = std::string(87, 'x');
  EXPECT_FALSE(Gerar());

  // A "]]>" would end the section early: it is split between two sections.
  // A CDATA start, a wrapper the reader would take away, is left out, with an
  // alert.
  NFe.infNFeSupl.qrCode = std::string(88, 'x') + "]]><x/><![CDATA[";
  EXPECT_FALSE(Gerar());
  EXPECT_THAT(XML(), HasSubstr("<qrCode><![CDATA[" + std::string(88, 'x') + "]]]]><![CDATA[><x/>]]></qrCode>"));
  EXPECT_EQ(Alertas(), std::vector<std::string>{"TAG:<infNFeSupl> ID:ZX02/qrCode(Texto com o QR-Code impresso no "
                                                "DANFE NFC-e.) - Conteúdo inválido."});

  // A character XML forbids is left out, with an alert, before the form is
  // chosen: "?\0p=" is written as "?p=", escaped, as it reads back.
  NFe.infNFeSupl.qrCode = "https://www.nfce.fazenda.sp.gov.br/qrcode?" + std::string(1, '\0') + "p=" + chave +
                          "|2|1|1|" + hash + "\x01";
  EXPECT_FALSE(Gerar());
  EXPECT_THAT(XML(), HasSubstr("<qrCode>https://www.nfce.fazenda.sp.gov.br/qrcode?p=" + chave + "|2|1|1|" + hash +
                               "</qrCode>"));
  EXPECT_EQ(Alertas(), std::vector<std::string>{"TAG:<infNFeSupl> ID:ZX02/qrCode(Texto com o QR-Code impresso no "
                                                "DANFE NFC-e.) - Conteúdo inválido."});

  NFe.infNFe.Versao = 3.10;
  // At 3.10 the group holds the code alone: urlChave is still filled in the document but is not
  // written.
  NFe.infNFeSupl.qrCode = std::string(88, 'x');
  Gerar();
  EXPECT_THAT(XML(), HasSubstr("]]></qrCode></infNFeSupl>"));

  // The group hangs on the code: once that is empty, the address left in urlChave is not enough to
  // bring it.
  NFe.infNFeSupl.qrCode.clear();
  Gerar();
  EXPECT_THAT(XML(), Not(HasSubstr("infNFeSupl")));
}

TEST_F(NFeW, BlocoDeAssinatura) {
  ASSERT_TRUE(Gerar());
  EXPECT_THAT(XML(), Not(HasSubstr("<Signature")));

  // The supplementary group is filled so that its place is covered as well: it stands between
  // infNFe and Signature.
  NFe.infNFeSupl.qrCode = "https://www.nfce.fazenda.sp.gov.br/qrcode?p=" + std::string(44, '1') + "|2|1|1|" +
                          std::string(40, 'A');
  NFe.infNFeSupl.urlChave = "https://www.nfce.fazenda.sp.gov.br/consulta";
  NFe.signature.DigestValue = "vFL68WETQ+mvj1aJAMDx+oVi928=";
  NFe.signature.SignatureValue = "c2lnbmF0dXJl";
  NFe.signature.X509Certificate = "Y2VydGlmaWNhdGU=";
  ASSERT_TRUE(Gerar());
  const std::string chave = OnlyNumber(NFe.infNFe.ID);
  // The reference is not an input: the writer derives it from the Id it has just generated, so it
  // follows the key of the current run.
  EXPECT_EQ(NFe.signature.URI, "#NFe" + chave);
  EXPECT_THAT(XML(), HasSubstr("</infNFeSupl><Signature "));
  EXPECT_THAT(XML(), HasSubstr("URI=\"#NFe" + chave + "\""));
  EXPECT_THAT(XML(), EndsWith("</Signature></NFe>"));

  // The skeleton for unsigned documents only.
  W.Opcoes.GerarTagAssinatura = taSomenteParaNaoAssinada;
  // The three signature values are still filled here, so the document counts as signed and this
  // option writes no block at all.
  ASSERT_TRUE(Gerar());
  EXPECT_THAT(XML(), Not(HasSubstr("<Signature")));
  // Clearing the values turns the document into an unsigned one, and the same option now writes
  // the block with empty values, ready to be completed.
  NFe.signature.Clear();
  ASSERT_TRUE(Gerar());
  EXPECT_THAT(XML(), HasSubstr("<DigestValue></DigestValue>"));
  W.Opcoes.GerarTagAssinatura = taNunca;
  ASSERT_TRUE(Gerar());
  EXPECT_THAT(XML(), Not(HasSubstr("<Signature")));
}

TEST_F(NFeW, AlertaDaFalsoMasEscreveTudo) {
  // A required text that is missing becomes an empty element plus an alert, and the groups after
  // it are still written up to the closing tags.
  NFe.Emit.xNome = "";
  EXPECT_FALSE(Gerar());
  EXPECT_EQ(Alertas(), std::vector<std::string>{"TAG:<emit> ID:C03/xNome(Razão Social ou Nome) - Nenhum valor informado."});
  EXPECT_THAT(XML(), HasSubstr("<xNome/>"));
  EXPECT_THAT(XML(), EndsWith("</infNFe></NFe>"));
}

// The TXT form is filled from the templates only when asked for.
TEST_F(NFeW, FormatoTXTDosModelos) {
  // Each template line starts with a group code in angle brackets, which does not reach the
  // output. The bytes C2 A8 are the UTF-8 form of the mark that closes a field name. A hexadecimal
  // escape takes in all hexadecimal digits that follow, so the character after the mark must not
  // be one; here it is a bar, a carriage return or the end of the literal.
  W.Opcoes.LayoutTXT = "<B01> B|CUF\xC2\xA8|NATOP\xC2\xA8|MOD\xC2\xA8\r\n<C01> C|XNOME\xC2\xA8|IE\xC2\xA8";
  ASSERT_TRUE(Gerar());
  // Having templates is not enough: without the option the text stays empty while the XML is
  // produced as usual.
  EXPECT_EQ(W.Gerador.ArquivoFormatoTXT, "");
  W.Opcoes.GerarTXTSimultaneamente = true;
  ASSERT_TRUE(Gerar());
  EXPECT_EQ(W.Gerador.ArquivoFormatoTXT, "B|35|VENDA AO CONSUMIDOR|65\r\nC|MERCADO EXEMPLO LTDA|110042490114\r\n");
}

// ============================================================ identification

TEST_F(NFeW, IdentificacaoDaNFCe) {
  ASSERT_TRUE(Gerar());
  // The check digit is the one value taken from the document, which the writer has just updated.
  // The rest is literal, so a changed order or an extra element fails the comparison.
  EXPECT_EQ(Grupo("ide"),
            "<ide><cUF>35</cUF><cNF>10203040</cNF><natOp>VENDA AO CONSUMIDOR</natOp><mod>65</mod><serie>1</serie>"
            "<nNF>123</nNF><dhEmi>2024-03-15T14:25:36-03:00</dhEmi><tpNF>1</tpNF><idDest>1</idDest>"
            "<cMunFG>3550308</cMunFG><tpImp>4</tpImp><tpEmis>1</tpEmis><cDV>" + std::to_string(NFe.Ide.cDV) +
            "</cDV><tpAmb>1</tpAmb><finNFe>1</finNFe><indFinal>1</indFinal><indPres>1</indPres>"
            "<procEmi>0</procEmi><verProc>Quorsys 1.0</verProc></ide>");

  // Zero is a meaningful value for this indicator, so it is written as 0, between indPres and
  // procEmi; the first run, with the indicator unset, has no such element.
  NFe.Ide.indIntermed = iiOperacaoSemIntermediador;
  NFe.Ide.dSaiEnt = NFe.Ide.dEmi;  // no dhSaiEnt in an NFC-e
  ASSERT_TRUE(Gerar());
  EXPECT_THAT(Grupo("ide"), HasSubstr("<indPres>1</indPres><indIntermed>0</indIntermed><procEmi>"));
  EXPECT_THAT(Grupo("ide"), Not(HasSubstr("dhSaiEnt")));
}

TEST_F(NFeW, SaidaDaNFe) {
  NFeTeste::PreencherNFe(NFe);
  // A date of zero means no departure time, and the optional element is left out without an alert.
  NFe.Ide.dSaiEnt = 0;
  ASSERT_TRUE(Gerar()) << W.Gerador.ListaDeAlertas.Text();
  EXPECT_THAT(XML(), Not(HasSubstr("dhSaiEnt")));
  NFe.Ide.dSaiEnt = EncodeDateTime(2024, 3, 16, 8, 0, 0, 0);
  ASSERT_TRUE(Gerar());
  EXPECT_THAT(XML(), HasSubstr("</dhEmi><dhSaiEnt>2024-03-16T08:00:00-03:00</dhSaiEnt><tpNF>"));
}

// Date-times read with an offset are written back with it; new ones get the
// offset of their own date under the rule.
TEST_F(NFeW, DeslocamentoLidoOuCalculado) {
  // The model is switched to 55 because an NFC-e writes no departure time, and the offset of that
  // field is to be tested too.
  NFe.Ide.modelo = 55;
  NFe.Ide.dSaiEnt = EncodeDateTime(2024, 3, 16, 8, 0, 0, 0);
  NFe.Ide.dEmiUTC = "-02:00";
  // December 2018 falls in daylight saving, so the computed offset is -02:00, while the departure
  // in March 2024 gets -03:00. The offset follows the date of each field, not the date of the run.
  NFe.Ide.dhCont = EncodeDateTime(2018, 12, 1, 10, 0, 0, 0);  // daylight saving in São Paulo
  NFe.Ide.xJust = "SEM CONEXAO COM A SEFAZ DO ESTADO";
  Gerar();
  EXPECT_THAT(XML(), HasSubstr("<dhEmi>2024-03-15T14:25:36-02:00</dhEmi>"));
  EXPECT_THAT(XML(), HasSubstr("<dhSaiEnt>2024-03-16T08:00:00-03:00</dhSaiEnt>"));
  EXPECT_THAT(XML(), HasSubstr("<dhCont>2018-12-01T10:00:00-02:00</dhCont>"));
  // A stored offset wins over the computed one: the same date now ends in -03:00. The clock time
  // stays at 10:00, as the offset is appended and nothing is converted.
  NFe.Ide.dhContUTC = "-03:00";
  NFe.Ide.dSaiEntUTC = "Z";
  Gerar();
  EXPECT_THAT(XML(), HasSubstr("<dhCont>2018-12-01T10:00:00-03:00</dhCont>"));
  EXPECT_THAT(XML(), HasSubstr("<dhSaiEnt>2024-03-16T08:00:00Z</dhSaiEnt>"));
}

TEST_F(NFeW, Contingencia) {
  ASSERT_TRUE(Gerar());
  EXPECT_THAT(XML(), Not(HasSubstr("dhCont")));
  EXPECT_THAT(XML(), Not(HasSubstr("xJust")));

  // A justification without its date-time: an alert and an empty element,
  // never the zero date.
  NFe.Ide.xJust = "SEM CONEXAO COM A SEFAZ DO ESTADO";
  EXPECT_FALSE(Gerar());
  EXPECT_THAT(XML(), HasSubstr("<verProc>Quorsys 1.0</verProc><dhCont/><xJust>SEM CONEXAO COM A SEFAZ DO ESTADO</xJust>"));
  // A zero date-time stands for 30 December 1899, so that year in the XML would mean the empty
  // value had been formatted as a date.
  EXPECT_THAT(XML(), Not(HasSubstr("1899")));
  EXPECT_EQ(Alertas(), std::vector<std::string>{
                           "TAG:<ide> ID:B28/dhCont(Data e Hora de entrada em contingencia) - Nenhum valor informado."});

  NFe.Ide.dhCont = EncodeDateTime(2024, 3, 15, 14, 0, 0, 0);
  ASSERT_TRUE(Gerar());
  EXPECT_THAT(XML(), HasSubstr("<dhCont>2024-03-15T14:00:00-03:00</dhCont><xJust>"));
}

TEST_F(NFeW, DocumentosReferenciados) {
  TNFrefCollectionItem* ref = NFe.Ide.NFref.New();
  // A generated key is used because the writer checks referenced keys for length and content.
  ref->refNFe = GerarChaveAcesso(35, EncodeDate(2024, 3, 1), "11222333000181", 1, 1, 1, 10000001, 55);
  ref->RefNF.cUF = 35;
  ref->RefNF.AAMM = "2403";
  ref->RefNF.CNPJ = "11222333000181";
  // The model is held as a number but written with two digits, so 1 becomes 01.
  ref->RefNF.modelo = 1;
  ref->RefNF.serie = 1;
  ref->RefNF.nNF = 10;
  ASSERT_TRUE(Gerar()) << W.Gerador.ListaDeAlertas.Text();
  EXPECT_THAT(XML(), HasSubstr("<verProc>Quorsys 1.0</verProc><NFref><refNFe>" + ref->refNFe +
                               "</refNFe><refNF><cUF>35</cUF><AAMM>2403</AAMM><CNPJ>11222333000181</CNPJ>"
                               "<mod>01</mod><serie>1</serie><nNF>10</nNF></refNF></NFref></ide>"));

  // Below 3.00 the references come right after cMunFG.
  NFe.infNFe.Versao = 2.00;
  Gerar();
  EXPECT_THAT(XML(), HasSubstr("<cMunFG>3550308</cMunFG><NFref><refNFe>"));
  EXPECT_THAT(XML(), HasSubstr("<dEmi>2024-03-15</dEmi>"));
}

// ============================================================ parties

TEST_F(NFeW, Emitente) {
  ASSERT_TRUE(Gerar());
  EXPECT_EQ(Grupo("emit"),
            "<emit><CNPJ>11222333000181</CNPJ><xNome>MERCADO EXEMPLO LTDA</xNome><xFant>MERCADO EXEMPLO</xFant>"
            "<enderEmit><xLgr>RUA DAS FLORES</xLgr><nro>100</nro><xBairro>CENTRO</xBairro><cMun>3550308</cMun>"
            "<xMun>SAO PAULO</xMun><UF>SP</UF><CEP>01001000</CEP><cPais>1058</cPais><xPais>BRASIL</xPais>"
            "<fone>1133334444</fone></enderEmit><IE>110042490114</IE><CRT>3</CRT></emit>");
  // The word for exempt is accepted where a registration number is expected, and a country code of
  // zero is written as Brazil's 1058.
  NFe.Emit.IE = "ISENTO";
  NFe.Emit.EnderEmit.cPais = 0;
  ASSERT_TRUE(Gerar());
  EXPECT_THAT(XML(), HasSubstr("<IE>ISENTO</IE>"));
  EXPECT_THAT(XML(), HasSubstr("<cPais>1058</cPais>"));
}

TEST_F(NFeW, DestinatarioEstrangeiroEHomologacao) {
  NFeTeste::PreencherNFe(NFe);
  NFe.Dest.CNPJCPF = "";
  NFe.Dest.idEstrangeiro = "AR123456";
  // A country other than 1058 makes the address a foreign one: municipality code, name and state
  // are replaced by 9999999, EXTERIOR and EX, whatever the filled document held.
  NFe.Dest.EnderDest.cPais = 639;
  NFe.Dest.EnderDest.xPais = "ARGENTINA";
  NFe.Dest.indIEDest = inNaoContribuinte;
  NFe.Dest.IE = "";
  // In the test environment the customer's name is replaced in the XML by a fixed text. The
  // replacement stays out of the document, as the check of its name shows, so the same document
  // can be written again with the real one.
  NFe.Ide.tpAmb = taHomologacao;
  ASSERT_TRUE(Gerar()) << W.Gerador.ListaDeAlertas.Text();
  EXPECT_THAT(Grupo("dest"), StartsWith("<dest><idEstrangeiro>AR123456</idEstrangeiro><xNome>"
                                        "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL</xNome>"));
  EXPECT_THAT(Grupo("dest"), HasSubstr("<cMun>9999999</cMun><xMun>EXTERIOR</xMun><UF>EX</UF>"));
  EXPECT_EQ(NFe.Dest.xNome, "DISTRIBUIDORA DESTINO S.A.");
  // A document that goes to no authority keeps the name.
  W.Opcoes.TextosHomologacao = false;
  ASSERT_TRUE(Gerar());
  EXPECT_THAT(Grupo("dest"), HasSubstr("<xNome>DISTRIBUIDORA DESTINO S.A.</xNome>"));
  W.Opcoes.TextosHomologacao = true;

  // Below 3.10 the IE indicator is not written and set back in the model.
  NFe.infNFe.Versao = 3.00;
  // Unlike the replaced name, this one does change the document: after the run the indicator holds
  // the contributor value instead of the exempt one.
  NFe.Dest.indIEDest = inIsento;
  Gerar();
  EXPECT_EQ(NFe.Dest.indIEDest, inContribuinte);
  EXPECT_THAT(XML(), Not(HasSubstr("indIEDest")));
}

TEST_F(NFeW, RetiradaEntregaEAutorizados) {
  // A street of blanks counts as no street, and the pickup group is left out.
  NFe.Retirada.xLgr = "   ";
  ASSERT_TRUE(Gerar());
  EXPECT_THAT(XML(), Not(HasSubstr("<retirada>")));

  NFe.Entrega.CNPJCPF = "11144477735";
  NFe.Entrega.xLgr = "RUA B";
  NFe.Entrega.nro = "1";
  NFe.Entrega.xBairro = "BAIRRO";
  NFe.Entrega.cMun = 3550308;
  NFe.Entrega.xMun = "SAO PAULO";
  NFe.Entrega.UF = "SP";
  NFe.Entrega.IE = "ISENTO";
  ASSERT_TRUE(Gerar()) << W.Gerador.ListaDeAlertas.Text();
  EXPECT_EQ(Grupo("entrega"),
            "<entrega><CPF>11144477735</CPF><xLgr>RUA B</xLgr><nro>1</nro><xBairro>BAIRRO</xBairro>"
            "<cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF><IE>ISENTO</IE></entrega>");

  // The limit is reported, not enforced: all eleven entries are written and the alert tells that
  // ten is the maximum. Its path is empty because autXML has no enclosing group in the alert's
  // terms.
  for (int i = 0; i < 11; ++i) NFe.autXML.New()->CNPJCPF = "11222333000181";
  EXPECT_FALSE(Gerar());
  EXPECT_EQ(CountStr(XML(), "<autXML>"), 11);
  EXPECT_EQ(Alertas(), std::vector<std::string>{
                           "TAG: ID:G50/autXML() - Número de ocorrências maior que o máximo permitido - Máximo 10."});
}

// With the option, an address without its municipality code or name gets it
// from the municipality service's cache; the document keeps what it held.
TEST_F(NFeW, MunicipiosNormatizados) {
  NFeTeste::TPastaTemporaria pasta;
  std::string cache;
  // The 27 federation units, 26 states and the Federal District, as "code|abbreviation"; the loop
  // completes each line with a name, a region and two zero fields.
  for (const char* estado : {"11|RO", "12|AC", "13|AM", "14|RR", "15|PA", "16|AP", "17|TO", "21|MA", "22|PI",
                             "23|CE", "24|RN", "25|PB", "26|PE", "27|AL", "28|SE", "29|BA", "31|MG", "32|ES",
                             "33|RJ", "35|SP", "41|PR", "42|SC", "43|RS", "50|MS", "51|MT", "52|GO", "53|DF"})
    cache += std::string(estado) + "|Estado|R|Região|0|0\r\n";
  cache += "3509502|Campinas|35|SP|0|0\r\n3550308|São Paulo|35|SP|0|0\r\n";
  // The cache is written in the ANSI code page, not in UTF-8, so the accented names must be
  // converted first. The writer is given the folder, not the file.
  WriteFileBytes(pasta.Arquivo("VexoIBGE.txt"), Utf8ToAnsi(cache));
  W.Opcoes.NormatizarMunicipios = true;
  W.Opcoes.PathArquivoMunicipios = pasta.Caminho.string();

  // The two directions of the lookup: here the name is known and the code comes from the cache,
  // while the pickup place below has its code and lacks the name.
  NFe.Emit.EnderEmit.cMun = 0;
  NFe.Emit.EnderEmit.xMun = "São Paulo";
  NFe.Entrega.CNPJCPF = "11144477735";
  NFe.Entrega.xLgr = "RUA B";
  NFe.Entrega.nro = "1";
  NFe.Entrega.xBairro = "CENTRO";
  NFe.Entrega.cMun = 3509502;
  NFe.Entrega.UF = "SP";
  NFe.Retirada.CNPJCPF = "11144477735";
  NFe.Retirada.xLgr = "RUA C";
  NFe.Retirada.nro = "2";
  NFe.Retirada.xBairro = "CENTRO";
  NFe.Retirada.cMun = 3509502;
  NFe.Retirada.UF = "SP";
  Gerar();
  // The name is also written without its accent, although the document and the cache both have it.
  EXPECT_THAT(Grupo("enderEmit"), HasSubstr("<cMun>3550308</cMun><xMun>Sao Paulo</xMun>"));
  EXPECT_THAT(Grupo("retirada"), HasSubstr("<cMun>3509502</cMun><xMun>Campinas</xMun>"));
  // The delivery place is written as held, without correction.
  EXPECT_THAT(Grupo("entrega"), HasSubstr("<cMun>3509502</cMun><xMun/>"));
  // The completed address exists in the XML only; code and name in the document are still missing
  // after the run.
  EXPECT_EQ(NFe.Emit.EnderEmit.cMun, 0);
  EXPECT_EQ(NFe.Retirada.xMun, "");
}

// ============================================================ totals, transport, billing

TEST_F(NFeW, TotaisZerados) {
  ASSERT_TRUE(Gerar());
  // Amounts of zero are written here rather than left out, in this fixed order.
  EXPECT_EQ(Grupo("total"),
            "<total><ICMSTot><vBC>0.00</vBC><vICMS>0.00</vICMS><vICMSDeson>0.00</vICMSDeson><vFCP>0.00</vFCP>"
            "<vBCST>0.00</vBCST><vST>0.00</vST><vFCPST>0.00</vFCPST><vFCPSTRet>0.00</vFCPSTRet>"
            "<vProd>0.00</vProd><vFrete>0.00</vFrete><vSeg>0.00</vSeg><vDesc>0.00</vDesc><vII>0.00</vII>"
            "<vIPI>0.00</vIPI><vIPIDevol>0.00</vIPIDevol><vPIS>0.00</vPIS><vCOFINS>0.00</vCOFINS>"
            "<vOutro>0.00</vOutro><vNF>0.00</vNF></ICMSTot></total>");

  NFe.infNFe.Versao = 3.00;
  Gerar();
  EXPECT_THAT(Grupo("ICMSTot"), Not(HasSubstr("vICMSDeson")));
  // The search for vFCP covers vFCPST and vFCPSTRet as well, since both names begin with it.
  EXPECT_THAT(Grupo("ICMSTot"), Not(HasSubstr("vFCP")));
  EXPECT_THAT(Grupo("ICMSTot"), Not(HasSubstr("vIPIDevol")));
}

TEST_F(NFeW, TotaisDeServicosERetencoes) {
  // One amount is enough to bring the services group, which then requires its date: missing, it
  // gives an alert and an empty element. The service amounts left at zero are not written, nor is
  // the regime set to none.
  NFe.Total.ISSQNtot.vServ = Currency(100);
  NFe.Total.ISSQNtot.cRegTrib = RTISSNenhum;
  NFe.Total.retTrib.vIRRF = Currency(1.5);
  EXPECT_FALSE(Gerar());
  EXPECT_THAT(XML(), HasSubstr("</ICMSTot><ISSQNtot><vServ>100.00</vServ><dCompet/></ISSQNtot>"
                               "<retTrib><vIRRF>1.50</vIRRF></retTrib></total>"));
  EXPECT_EQ(Alertas(), std::vector<std::string>{
                           "TAG:<total><ISSQNtot> ID:W22a/dCompet(Data da Prestação do Serviço) - Nenhum valor informado."});
}

TEST_F(NFeW, Transporte) {
  ASSERT_TRUE(Gerar());
  EXPECT_EQ(Grupo("transp"), "<transp><modFrete>9</modFrete></transp>");

  NFe.Transp.Transporta.xNome = "TRANSPORTES RAPIDOS";
  // Blanks around the text are removed first, so the exempt word is recognized and written without
  // them.
  NFe.Transp.Transporta.IE = "  ISENTO ";
  ASSERT_TRUE(Gerar());
  EXPECT_EQ(Grupo("transporta"),
            "<transporta><xNome>TRANSPORTES RAPIDOS</xNome><IE>ISENTO</IE></transporta>");

  // The dot is stripped from the CFOP, and this one field brings the whole withholding group with
  // its amounts at zero. The municipality code 0 is both too short and not valid, which accounts
  // for the two alerts.
  NFe.Transp.retTransp.CFOP = "5.352";
  EXPECT_FALSE(Gerar());
  EXPECT_EQ(Grupo("retTransp"), "<retTransp><vServ>0.00</vServ><vBCRet>0.00</vBCRet><pICMSRet>0.00</pICMSRet>"
                                "<vICMSRet>0.00</vICMSRet><CFOP>5352</CFOP><cMunFG>0</cMunFG></retTransp>");
  EXPECT_EQ(Alertas().size(), 2u);

  // Emptying the CFOP removes the only content of the withholding group, so the next run has
  // neither the group nor its alerts.
  NFe.Transp.retTransp.CFOP.clear();
  TVolCollectionItem* vol = NFe.Transp.Vol.New();
  vol->qVol = 2;
  vol->esp = "CAIXA";
  vol->pesoL = Currency(10.5);
  // Each seal gets a lacres group of its own, in the order they were added. The net weight has
  // three decimals, and the gross weight, left at zero, is not written.
  vol->Lacres.New()->nLacre = "L-1";
  vol->Lacres.New()->nLacre = "L-2";
  ASSERT_TRUE(Gerar());
  EXPECT_EQ(Grupo("vol"), "<vol><qVol>2</qVol><esp>CAIXA</esp><pesoL>10.500</pesoL><lacres><nLacre>L-1</nLacre>"
                          "</lacres><lacres><nLacre>L-2</nLacre></lacres></vol>");
}

// The invoice number and the installment's number and due date are required
// by the layout's rule but optional in the schema, which refuses them empty:
// missing, they are alerts and are not written.
TEST_F(NFeW, FaturaEDuplicatas) {
  NFe.Cobr.Fat.vLiq = Currency(90);
  EXPECT_FALSE(Gerar());
  EXPECT_EQ(Grupo("cobr"), "<cobr><fat><vOrig>0.00</vOrig><vDesc>0.00</vDesc><vLiq>90.00</vLiq></fat></cobr>");
  EXPECT_EQ(Alertas(), std::vector<std::string>{"TAG:<cobr><fat> ID:Y03/nFat(Número da fatura) - Nenhum valor informado."});
  // The option governs more than the number: without it the missing nFat raises no alert and the
  // zero amounts vOrig and vDesc disappear as well.
  W.Opcoes.CamposFatObrigatorios = false;
  ASSERT_TRUE(Gerar());
  EXPECT_EQ(Grupo("cobr"), "<cobr><fat><vLiq>90.00</vLiq></fat></cobr>");

  TDupCollectionItem* dup = NFe.Cobr.Dup.New();
  dup->vDup = Currency(90);
  EXPECT_FALSE(Gerar());  // nDup and dVenc are required from 4.00
  EXPECT_EQ(Grupo("dup"), "<dup><vDup>90.00</vDup></dup>");
  // One alert is for the installment's number and one for its due date. The invoice adds none,
  // because its fields were made optional above.
  EXPECT_EQ(Alertas().size(), 2u);
  dup->nDup = "001";
  dup->dVenc = EncodeDate(2024, 4, 15);
  ASSERT_TRUE(Gerar());
  EXPECT_EQ(Grupo("dup"), "<dup><nDup>001</nDup><dVenc>2024-04-15</dVenc><vDup>90.00</vDup></dup>");
  dup->nDup.clear();
  dup->dVenc = 0;
  // At 3.10 the same empty number and date are accepted without an alert.
  NFe.infNFe.Versao = 3.10;
  ASSERT_TRUE(Gerar()) << W.Gerador.ListaDeAlertas.Text();
  EXPECT_THAT(XML(), HasSubstr("<dup><vDup>90.00</vDup></dup></cobr>"));
}

// ============================================================ payment

TEST_F(NFeW, PagamentoComTrocoECartao) {
  TpagCollectionItem* dinheiro = NFe.pag.Add();
  dinheiro->tPag = fpDinheiro;
  dinheiro->vPag = Currency(50);
  // The change belongs to the whole group: it comes once, after the last detPag.
  NFe.pag.vTroco = Currency(7.5);
  ASSERT_TRUE(Gerar());
  EXPECT_EQ(Grupo("pag"), "<pag><detPag><tPag>01</tPag><vPag>50.00</vPag></detPag><vTroco>7.50</vTroco></pag>");

  // Being a card payment does not bring the card group by itself; with no card data there is only
  // the type and the amount.
  TpagCollectionItem* cartao = NFe.pag.Add();
  cartao->tPag = fpCartaoCredito;
  cartao->vPag = Currency(20);
  ASSERT_TRUE(Gerar());
  EXPECT_THAT(Grupo("pag"), HasSubstr("<detPag><tPag>03</tPag><vPag>20.00</vPag></detPag>"));
  // The integration type alone is enough to open the card group, with no CNPJ, brand or
  // authorization.
  cartao->tpIntegra = tiPagNaoIntegrado;
  ASSERT_TRUE(Gerar());
  EXPECT_THAT(Grupo("pag"),
              HasSubstr("<tPag>03</tPag><vPag>20.00</vPag><card><tpIntegra>2</tpIntegra></card></detPag>"));
  // The payment indicator precedes the type although it is set last: the order in the XML comes
  // from the layout.
  cartao->indPag = ipVista;
  cartao->CNPJ = "11444777000161";
  cartao->tBand = bcVisa;
  cartao->cAut = "AUT123";
  ASSERT_TRUE(Gerar());
  EXPECT_THAT(Grupo("pag"), HasSubstr("<detPag><indPag>0</indPag><tPag>03</tPag><vPag>20.00</vPag><card><tpIntegra>2"
                                      "</tpIntegra><CNPJ>11444777000161</CNPJ><tBand>01</tBand><cAut>AUT123</cAut>"
                                      "</card></detPag>"));

  NFe.pag.vTroco = Currency(0);
  ASSERT_TRUE(Gerar());
  EXPECT_THAT(XML(), Not(HasSubstr("vTroco")));

  // Below 4.00 each payment is a pag group of its own, without change.
  NFe.infNFe.Versao = 3.10;
  // The change is set again to show that the version, not a zero amount, keeps it out. The card's
  // payment indicator is still filled too, yet its pag group begins with tPag.
  NFe.pag.vTroco = Currency(1);
  ASSERT_TRUE(Gerar());
  EXPECT_THAT(XML(), HasSubstr("<pag><tPag>01</tPag><vPag>50.00</vPag></pag><pag><tPag>03</tPag>"));
  EXPECT_THAT(XML(), Not(HasSubstr("detPag")));
  EXPECT_THAT(XML(), Not(HasSubstr("vTroco")));
}

// ============================================================ additional information and closing groups

TEST_F(NFeW, InformacoesAdicionais) {
  // A line break inside the text is written as a semicolon, so the content stays on one line.
  NFe.InfAdic.infCpl = "LINHA 1\r\nLINHA 2";
  ASSERT_TRUE(Gerar());
  EXPECT_EQ(Grupo("infAdic"), "<infAdic><infCpl>LINHA 1;LINHA 2</infCpl></infAdic>");

  TobsContCollectionItem* cont = NFe.InfAdic.obsCont.New();
  // The same text is given to both kinds of note: the contributor's field name keeps its trailing
  // blanks, while the tax authority's is trimmed.
  cont->xCampo = "Campo  ";
  cont->xTexto = "Texto";
  TobsFiscoCollectionItem* fisco = NFe.InfAdic.obsFisco.New();
  fisco->xCampo = "Campo  ";
  fisco->xTexto = "Texto";
  NFe.InfAdic.procRef.New()->nProc = "PROC1";
  ASSERT_TRUE(Gerar());
  EXPECT_THAT(Grupo("infAdic"), HasSubstr("<obsCont xCampo=\"Campo  \"><xTexto>Texto</xTexto></obsCont>"
                                          "<obsFisco xCampo=\"Campo\"><xTexto>Texto</xTexto></obsFisco>"
                                          "<procRef><nProc>PROC1</nProc><indProc>0</indProc></procRef></infAdic>"));

  // The field name is an attribute value: escaped.
  cont->xCampo = "A&B \"C\" <D>";
  ASSERT_TRUE(Gerar());
  EXPECT_THAT(XML(), HasSubstr("<obsCont xCampo=\"A&amp;B &quot;C&quot; &lt;D&gt;\">"));
}

TEST_F(NFeW, ExportacaoECana) {
  // This field does not open the export group at 4.00, so the XML shows no trace of it.
  NFe.exporta.UFembarq = "SP";
  ASSERT_TRUE(Gerar());
  EXPECT_THAT(XML(), Not(HasSubstr("exporta")));

  NFe.cana.safra = "2023/2024";
  NFe.cana.ref = "03/2024";
  // One delivery day with no quantity is enough: the day becomes an attribute, quantities are
  // written with ten decimals and amounts with two, all at zero.
  NFe.cana.fordia.New()->dia = 1;
  ASSERT_TRUE(Gerar());
  EXPECT_EQ(Grupo("cana"), "<cana><safra>2023/2024</safra><ref>03/2024</ref><forDia dia=\"1\">"
                           "<qtde>0.0000000000</qtde></forDia><qTotMes>0.0000000000</qTotMes>"
                           "<qTotAnt>0.0000000000</qTotAnt><qTotGer>0.0000000000</qTotGer><vFor>0.00</vFor>"
                           "<vTotDed>0.00</vTotDed><vLiqFor>0.00</vLiqFor></cana>");
}

TEST_F(NFeW, ResponsavelTecnicoECSRT) {
  ASSERT_TRUE(Gerar());
  EXPECT_EQ(Grupo("infRespTec"), "<infRespTec><CNPJ>11222333000181</CNPJ><xContato>SUPORTE QUORSYS</xContato>"
                                 "<email>suporte@quorsys.com.br</email><fone>1133334444</fone></infRespTec>");

  // The document's own idCSRT and hashCSRT never reach the XML: the writer's
  // settings are the one source.
  NFe.infRespTec.idCSRT = 99;
  NFe.infRespTec.hashCSRT = "HASH-DO-DOCUMENTO";
  ASSERT_TRUE(Gerar());
  EXPECT_THAT(XML(), Not(HasSubstr("CSRT")));
  // The code and its identifier are set on the writer, not on the document. The identifier is
  // written with two digits, 01.
  W.IdCSRT = 1;
  W.CSRT = "G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO";
  ASSERT_TRUE(Gerar());
  EXPECT_THAT(Grupo("infRespTec"),
              HasSubstr("<fone>1133334444</fone><idCSRT>01</idCSRT><hashCSRT>" +
                        CalcularHashCSRT(W.CSRT, W.ChaveNFe) + "</hashCSRT></infRespTec>"));

  // The company's CNPJ decides on the group: without it nothing is written, though the contact
  // data and the writer's code are still set.
  NFe.infRespTec.CNPJ.clear();
  ASSERT_TRUE(Gerar());
  EXPECT_THAT(XML(), Not(HasSubstr("infRespTec")));
}

// ============================================================ alert rules

struct CasoAlerta {
  // One way to break a valid document. The function may change the document, the writer's options
  // or both, and the alerts are the complete list expected, in the order they are raised.
  const char* nome;
  std::function<void(TNFe&, TNFeW&)> quebrar;
  std::vector<std::string> alertas;
};

// The message for too many entries, with the limit and not the number found.
std::string Maximo(int n) {
  return "Número de ocorrências maior que o máximo permitido - Máximo " + std::to_string(n) + ".";
}

const std::vector<CasoAlerta>& CasosDeAlerta() {
  // Built at the first call and shared afterwards. The functions capture nothing and work on the
  // document they receive, so the cases do not depend on one another.
  static const std::vector<CasoAlerta> casos = {
      {"cUF", [](TNFe& n, TNFeW&) { n.Ide.cUF = 99; },
       {"TAG:<ide> ID:B02/cUF(Código do UF (Unidade da Federação)) - Conteúdo inválido."}},
      {"cMunFG", [](TNFe& n, TNFeW&) { n.Ide.cMunFG = 3550309; },
       {"TAG:<ide> ID:B12/cMunFG(Código do Município FG) - Conteúdo inválido."}},
      {"xJust sem dhCont", [](TNFe& n, TNFeW&) { n.Ide.xJust = "SEM CONEXAO COM A INTERNET"; },
       {"TAG:<ide> ID:B28/dhCont(Data e Hora de entrada em contingencia) - Nenhum valor informado."}},
      {"refNFe", [](TNFe& n, TNFeW&) { n.Ide.NFref.New()->refNFe = "123"; },
       {"TAG:<ide><NFref> ID:B13/refNFe(Chave de acesso das NF-e referenciadas) - Tamanho menor que o mínimo "
        "permitido [123].",
        "TAG:<ide><NFref> ID:B13/refNFe(Chave de acesso das NF-e referenciadas) - Conteúdo inválido."}},
      {"refNF", [](TNFe& n, TNFeW&) {
         TRefNF& r = n.Ide.NFref.New()->RefNF;
         // Month 13 makes the period invalid, and 55 is not a model this kind of reference
         // accepts. The other fields are valid, so exactly two alerts come, in the order of the
         // elements.
         r.cUF = 35; r.AAMM = "2413"; r.CNPJ = "11222333000181"; r.modelo = 55; r.serie = 1; r.nNF = 1;
       },
       {"TAG:<ide><NFref><refNF> ID:B16/AAMM(Ano e Mês) - Periodo inválido.",
        "TAG:<ide><NFref><refNF> ID:B18/mod(Modelo) - Modelo de documento inválido."}},
      {"mais de 500 referências", [](TNFe& n, TNFeW&) {
         // The 501 references are left empty, and still the count is the only alert.
         for (int i = 0; i < 501; ++i) n.Ide.NFref.New();
       },
       {"TAG:<ide> ID:B12a/NFref(Quantidade de Documento Fiscal) - " + Maximo(500)}},
      {"IE do emitente vazia", [](TNFe& n, TNFeW& w) { n.Emit.IE = ""; w.Opcoes.ValidarInscricoes = true; },
       {"TAG:<emit> ID:C17/IE(Inscrição Estadual) - Nenhum valor informado."}},
      {"UF do emitente", [](TNFe& n, TNFeW&) { n.Emit.EnderEmit.UF = "sp"; },
       {"TAG:<emit><enderEmit> ID:C12/UF(Sigla da UF) - Conteúdo inválido."}},
      {"município do emitente", [](TNFe& n, TNFeW&) { n.Emit.EnderEmit.cMun = 0; },
       {"TAG:<emit><enderEmit> ID:C10/cMun(Código do Município) - Conteúdo inválido."}},
      {"UF do destinatário", [](TNFe& n, TNFeW&) {
         // The NF-e replaces the NFC-e for this case because the customer's address is not written
         // in an NFC-e.
         NFeTeste::PreencherNFe(n);
         n.Dest.EnderDest.UF = "ZZ";
       },
       {"TAG:<dest><enderDest> ID:E12/UF(Sigla da UF) - Conteúdo inválido."}},
      {"país do destinatário", [](TNFe& n, TNFeW&) {
         NFeTeste::PreencherNFe(n);
         n.Dest.EnderDest.cPais = 1059;
         // A country other than 1058 makes the customer a foreigner, so a foreign identification
         // is given and the unknown country code remains the only alert.
         n.Dest.idEstrangeiro = "X1";
       },
       {"TAG:<dest><enderDest> ID:E14/cPais(Código do País) - Conteúdo inválido."}},
      {"SUFRAMA", [](TNFe& n, TNFeW& w) {
         NFeTeste::PreencherNFe(n);
         n.Dest.ISUF = "123456780";
         // Without this option the number would be written unchecked and the case would raise no
         // alert.
         w.Opcoes.ValidarInscricoes = true;
       },
       {"TAG:<dest> ID:E18/ISUF(Inscrição na SUFRAMA) - Conteúdo inválido."}},
      {"município da entrega", [](TNFe& n, TNFeW&) {
         n.Entrega.CNPJCPF = "11222333000181"; n.Entrega.xLgr = "RUA A"; n.Entrega.nro = "1";
         // The rest of the address is complete, as each missing required field would add an alert
         // of its own.
         n.Entrega.xBairro = "B"; n.Entrega.cMun = 1234567; n.Entrega.xMun = "CIDADE"; n.Entrega.UF = "SP";
       },
       {"TAG:<entrega> ID:G07/cMun(Código do Município) - Conteúdo inválido."}},
      {"mais de 10 autorizados", [](TNFe& n, TNFeW&) {
         for (int i = 0; i < 11; ++i) n.autXML.New()->CNPJCPF = "11222333000181";
       },
       {"TAG: ID:G50/autXML() - " + Maximo(10)}},
      {"dCompet", [](TNFe& n, TNFeW&) { n.Total.ISSQNtot.vISS = Currency(1); },
       {"TAG:<total><ISSQNtot> ID:W22a/dCompet(Data da Prestação do Serviço) - Nenhum valor informado."}},
      {"UF da transportadora", [](TNFe& n, TNFeW&) { n.Transp.Transporta.UF = "XX"; },
       {"TAG:<transp><transporta> ID:X10/UF(Sigla da UF) - Conteúdo inválido."}},
      {"retenção só com CFOP", [](TNFe& n, TNFeW&) { n.Transp.retTransp.CFOP = "5352"; },
       {"TAG:<transp><retTransp> ID:X17/cMunFG(Código do Município FG) - Tamanho menor que o mínimo permitido [0].",
        "TAG:<transp><retTransp> ID:X17/cMunFG(Código do Município FG) - Conteúdo inválido."}},
      {"UF do veículo", [](TNFe& n, TNFeW&) { n.Transp.veicTransp.placa = "ABC1234"; n.Transp.veicTransp.UF = "XX"; },
       {"TAG:<transp><veicTransp> ID:X20/UF(Sigla da UF) - Conteúdo inválido."}},
      {"seis reboques", [](TNFe& n, TNFeW&) {
         for (int i = 0; i < 6; ++i) n.Transp.Reboque.New()->placa = "ABC1234";
       },
       {"TAG:<transp> ID:X22/reboque(Reboque) - " + Maximo(5)}},
      {"fatura sem número", [](TNFe& n, TNFeW&) { n.Cobr.Fat.vLiq = Currency(1); },
       {"TAG:<cobr><fat> ID:Y03/nFat(Número da fatura) - Nenhum valor informado."}},
      {"mais de 120 duplicatas", [](TNFe& n, TNFeW&) {
         for (int i = 0; i < 121; ++i) {
           TDupCollectionItem* d = n.Cobr.Dup.New();
           // Number and due date are required at 4.00, so they are filled in all 121 to leave the
           // count as the only alert. That they all share one number is not reported.
           d->nDup = "001"; d->dVenc = EncodeDate(2024, 4, 15); d->vDup = Currency(1);
         }
       },
       {"TAG:<cobr> ID:Y07/dup(Numero do item) - " + Maximo(120)}},
      {"cartão só com CNPJ", [](TNFe& n, TNFeW&) {
         TpagCollectionItem* p = n.pag.New();
         // The CNPJ opens the card group, and an open group requires the integration type.
         p->tPag = fpCartaoDebito; p->vPag = Currency(1); p->CNPJ = "11444777000161";
       },
       {"TAG:<pag><detPag><card> ID:YA04a/tpIntegra(Tipo de Integração para pagamento) - Nenhum valor informado."}},
      {"mais de 100 pagamentos", [](TNFe& n, TNFeW&) {
         for (int i = 0; i < 101; ++i) n.pag.New()->vPag = Currency(1);
       },
       {"TAG: ID:YA01/pag() - " + Maximo(100)}},
      {"nome de campo do contribuinte", [](TNFe& n, TNFeW&) {
         // The layout allows 20 characters for the name, so 21 is one too many. The second name
         // has nothing but blanks, which counts as missing; the alerts follow the order of the
         // notes.
         n.InfAdic.obsCont.New()->xCampo = std::string(21, 'c');
         n.InfAdic.obsCont.New()->xCampo = "  ";
         for (TobsContCollectionItem* o : n.InfAdic.obsCont) o->xTexto = "T";
       },
       {"TAG:<infAdic> ID:ZO5/xCampo(Identificação do Campo) - Tamanho maior que o máximo permitido.",
        "TAG:<infAdic> ID:ZO5/xCampo(Identificação do Campo) - Nenhum valor informado."}},
      {"onze observações do fisco", [](TNFe& n, TNFeW&) {
         for (int i = 0; i < 11; ++i) {
           TobsFiscoCollectionItem* o = n.InfAdic.obsFisco.New();
           o->xCampo = "C"; o->xTexto = "T";
         }
       },
       {"TAG:<infAdic> ID:Z07/obsFisco(Observações de interesse do fisco) - " + Maximo(10)}},
      {"UF de saída do país", [](TNFe& n, TNFeW&) { n.exporta.UFSaidaPais = "XX"; n.exporta.xLocExporta = "PORTO"; },
       {"TAG:<exporta> ID:ZA02/UFSaidaPais(Sigla da UF onde ocorrerá o embarque dos produtos) - Conteúdo inválido."}},
      {"32 dias de cana", [](TNFe& n, TNFeW&) {
         // All 32 entries are for day 1: the number of entries is limited to 31, and the repeated
         // day raises nothing.
         for (int i = 0; i < 32; ++i) n.cana.fordia.New()->dia = 1;
       },
       {"TAG:<cana> ID:ZC04/forDia(Grupo de Fornecimento diário de cana) - " + Maximo(31)}},
      {"onze deduções", [](TNFe& n, TNFeW&) {
         for (int i = 0; i < 11; ++i) {
           TDeducCollectionItem* d = n.cana.deduc.New();
           d->xDed = "TAXA"; d->vDed = Currency(1);
         }
       },
       {"TAG:<cana> ID:ZC10/deduc(Grupo de Deduções – Taxas e Contribuições) - " + Maximo(10)}},
      {"CNPJ do responsável técnico", [](TNFe& n, TNFeW&) { n.infRespTec.CNPJ = "11222333000182"; },
       {"TAG:<infRespTec> ID:#82/CNPJ(CNPJ(MF)) - Conteúdo inválido."}},
      {"QR code curto", [](TNFe& n, TNFeW&) {
         // These 10 characters with the 12 of the CDATA delimiters make 22, far below the minimum
         // of 100. The alert quotes the wrapped text, as that is what was measured.
         n.infNFeSupl.qrCode = "https://qr";
         n.infNFeSupl.urlChave = "https://www.fazenda.sp.gov.br/nfce";
       },
       {"TAG:<infNFeSupl> ID:ZX02/qrCode(Texto com o QR-Code impresso no DANFE NFC-e.) - Tamanho menor que o mínimo "
        "permitido [<![CDATA[https://qr]]>]."}},
  };
  return casos;
}

TEST(NFeWAlertas, DocumentosQuebrados) {
  for (const CasoAlerta& caso : CasosDeAlerta()) {
    // Zone table, document and writer are new for each case, so a broken field or a changed option
    // cannot reach the next one.
    TTimeZoneConf fusos;
    fusos.SetModoDeteccao(tzVUZ);
    TNFe nfe;
    fake::PreencherNFCe(nfe);
    TNFeW w(nfe);
    w.Gerador.TimeZoneConf = &fusos;
    // The break comes after the document is filled and the writer is set up; earlier, the filling
    // could overwrite it.
    caso.quebrar(nfe, w);
    // The checks here do not end the loop: a failing case is reported by its name and the
    // remaining ones still run.
    EXPECT_FALSE(w.GerarXml()) << caso.nome;
    EXPECT_EQ(w.Gerador.ListaDeAlertas.List(), caso.alertas) << caso.nome;
    // Whatever the break, the XML must reach its closing tag: an alert never cuts the document
    // short.
    EXPECT_THAT(w.Gerador.ArquivoFormatoXML, EndsWith("</NFe>")) << caso.nome;
  }
}

}  // namespace
