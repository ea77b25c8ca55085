// The NF-e reader's frame (Id, version, quotes, nfeProc), the identification
// with its referenced documents and the parties: version switches, defaults
// of absent groups and values, offsets kept beside the date-times.
#include "fiscal/nfe/model/vuzNFeR.h"

#include <gtest/gtest.h>

#include <string>

#include "fiscal/nfe/model/tests/NFeRTeste.h"
#include "platform/DateUtils.h"
#include "platform/SysUtils.h"

using NFeRTeste::Documento;
using NFeRTeste::Ler;

namespace {

// Holds both date styles at once, on different days: dhEmi in May 2022 and dEmi in January 2021.
// The result shows which tag a version read. The offsets -03:00, -02:00 and -04:00 also differ, so
// one kept beside the wrong date-time would be noticed.
const std::string CIde =
    "<ide><cUF>35</cUF><cNF>10203040</cNF><natOp>VENDA</natOp><indPag>1</indPag><mod>55</mod><serie>1</serie>"
    "<nNF>123</nNF><dhEmi>2022-05-23T10:11:12-03:00</dhEmi><dhSaiEnt>2022-05-24T08:00:00-02:00</dhSaiEnt>"
    "<dEmi>2021-01-02</dEmi><dSaiEnt>2021-01-03</dSaiEnt><hSaiEnt>07:08:09</hSaiEnt><tpNF>1</tpNF>"
    "<idDest>2</idDest><cMunFG>3550308</cMunFG><tpImp>1</tpImp><tpEmis>9</tpEmis><cDV>7</cDV><tpAmb>2</tpAmb>"
    "<finNFe>4</finNFe><indFinal>1</indFinal><indPres>2</indPres><indIntermed>1</indIntermed><procEmi>3</procEmi>"
    "<verProc>Quorsys 1.0</verProc><dhCont>2022-05-23T09:00:00-04:00</dhCont><xJust>SEM INTERNET NA LOJA</xJust>"
    "</ide>";

// Carries idEstrangeiro, indIEDest and IM, which are skipped in a 2.00 document, and leaves the
// country out of the address so that its default can be seen.
const std::string CDest =
    "<dest><CPF>11144477735</CPF><idEstrangeiro>AB123</idEstrangeiro><xNome>JOSE</xNome>"
    "<enderDest><xLgr>RUA</xLgr><nro>1</nro><xBairro>CENTRO</xBairro><cMun>3304557</cMun><xMun>RIO</xMun>"
    "<UF>RJ</UF><CEP>22021001</CEP><fone>2133334444</fone></enderDest><indIEDest>9</indIEDest><IE>ISENTO</IE>"
    "<ISUF>123456789</ISUF><IM>998877</IM><email>jose@exemplo.com.br</email></dest>";

TEST(LeitorNFe, IdSemDigitosEhRecusado) {
  TNFe nfe;
  // The attribute exists but has no digits after the prefix, and it is refused with the message
  // for a missing one.
  const std::string xml = "<NFe><infNFe versao=\"4.00\" Id=\"NFe\">" + CIde + "</infNFe></NFe>";
  try {
    Ler(nfe, xml);
    // Reached only if Ler returns normally. The try block is used instead of EXPECT_THROW because
    // the text of the message is checked too.
    FAIL() << "sem exceção";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Não encontrei o atributo: Id");
  }
  // The Id is stored before it is checked, so the refused text stays in the model, while the
  // fields of ide are still untouched.
  EXPECT_EQ(nfe.infNFe.ID, "NFe");
  EXPECT_EQ(nfe.Ide.cUF, 0);  // nothing else read
}

TEST(LeitorNFe, VersaoAusenteOuInvalidaEhRecusada) {
  const std::string chave = "Id=\"NFe" + NFeRTeste::CChave + "\"";
  // Text that is no number, no attribute at all and a negative number are refused alike. Zero is
  // not: VersaoZeroLeComo200 accepts it.
  for (const std::string& infNFe :
       {"<infNFe versao=\"abc\" " + chave + ">", "<infNFe " + chave + ">", "<infNFe versao=\"-1\" " + chave + ">"}) {
    TNFe nfe;
    try {
      Ler(nfe, "<NFe>" + infNFe + CIde + "</infNFe></NFe>");
      // ADD_FAILURE instead of FAIL, so that one bad case does not stop the others from running.
      ADD_FAILURE() << infNFe << ": sem exceção";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "Não encontrei o atributo: versao") << infNFe;
    }
    // The Id is read and accepted before the version is checked, so it is already in the model
    // when the exception comes.
    EXPECT_EQ(nfe.infNFe.ID, "NFe" + NFeRTeste::CChave) << infNFe;
  }
}

TEST(LeitorNFe, IdentificacaoDe400) {
  TNFe nfe;
  Ler(nfe, Documento(CIde));
  const TIde& ide = nfe.Ide;
  EXPECT_EQ(nfe.infNFe.ID, "NFe" + NFeRTeste::CChave);
  EXPECT_EQ(nfe.infNFe.Versao, 4.0);
  EXPECT_EQ(ide.cUF, 35);
  EXPECT_EQ(ide.cNF, 10203040);
  EXPECT_EQ(ide.natOp, "VENDA");
  EXPECT_EQ(ide.indPag, ipPrazo);  // read in every version
  EXPECT_EQ(ide.modelo, 55);
  EXPECT_EQ(ide.serie, 1);
  EXPECT_EQ(ide.nNF, 123);
  // The value comes from dhEmi; the dEmi tag of January 2021, also present, is passed over in this
  // version.
  EXPECT_EQ(ide.dEmi, EncodeDateTime(2022, 5, 23, 10, 11, 12, 0));
  EXPECT_EQ(ide.dEmiUTC, "-03:00");
  EXPECT_EQ(ide.dSaiEnt, EncodeDateTime(2022, 5, 24, 8, 0, 0, 0));
  EXPECT_EQ(ide.dSaiEntUTC, "-02:00");
  // In 4.00 the exit time is part of dSaiEnt, so the separate hSaiEnt stays 0 although the XML
  // writes 07:08:09.
  EXPECT_EQ(ide.hSaiEnt, 0);
  EXPECT_EQ(ide.tpNF, tnSaida);
  EXPECT_EQ(ide.idDest, doInterestadual);
  EXPECT_EQ(ide.cMunFG, 3550308);
  EXPECT_EQ(ide.tpImp, tiRetrato);
  EXPECT_EQ(ide.tpEmis, teOffLine);
  EXPECT_EQ(ide.cDV, 7);
  EXPECT_EQ(ide.tpAmb, taHomologacao);
  EXPECT_EQ(ide.finNFe, fnDevolucao);
  EXPECT_EQ(ide.indFinal, cfConsumidorFinal);
  EXPECT_EQ(ide.indPres, pcInternet);
  EXPECT_EQ(ide.indIntermed, iiOperacaoComIntermediador);
  EXPECT_EQ(ide.procEmi, peContribuinteAplicativoFisco);
  EXPECT_EQ(ide.verProc, "Quorsys 1.0");
  EXPECT_EQ(ide.dhCont, EncodeDateTime(2022, 5, 23, 9, 0, 0, 0));
  EXPECT_EQ(ide.dhContUTC, "-04:00");
  EXPECT_EQ(ide.xJust, "SEM INTERNET NA LOJA");
}

// The local date and time are kept as written: the same instant written
// with another offset is another date-time, each with its own offset.
TEST(LeitorNFe, DataHoraGuardaOHorarioLocalEOFuso) {
  struct Caso {
    const char* dhEmi;
    TDateTime dEmi;
    const char* UTC;
  };
  // The first three cases are the same instant, yet their date-times differ by up to three hours,
  // 10:11:12 against 13:11:12. Comparing two notes by dEmi alone is therefore not enough; the
  // offset must be applied. A "Z" is kept as written, and a missing offset gives empty text.
  const Caso casos[] = {
      {"2022-05-23T10:11:12-03:00", EncodeDateTime(2022, 5, 23, 10, 11, 12, 0), "-03:00"},
      {"2022-05-23T11:11:12-02:00", EncodeDateTime(2022, 5, 23, 11, 11, 12, 0), "-02:00"},
      {"2022-05-23T13:11:12Z", EncodeDateTime(2022, 5, 23, 13, 11, 12, 0), "Z"},
      {"2022-05-23T10:11:12", EncodeDateTime(2022, 5, 23, 10, 11, 12, 0), ""},
  };
  for (const Caso& caso : casos) {
    TNFe nfe;
    Ler(nfe, Documento(std::string("<ide><dhEmi>") + caso.dhEmi + "</dhEmi></ide>"));
    EXPECT_EQ(nfe.Ide.dEmi, caso.dEmi) << caso.dhEmi;
    EXPECT_EQ(nfe.Ide.dEmiUTC, caso.UTC) << caso.dhEmi;
  }
}

TEST(LeitorNFe, Versao200LeDatasSemFusoEIgnoraCamposDe300) {
  TNFe nfe;
  nfe.Ide.dEmiUTC = "-03:00";  // left by an earlier read
  // The XML still contains all the later fields, so the defaults below show that the version makes
  // the reader skip them, not that they are absent.
  Ler(nfe, Documento(CIde + CDest, "2.00"));
  const TIde& ide = nfe.Ide;
  EXPECT_EQ(nfe.infNFe.GetVersao(), 2.0);
  EXPECT_EQ(ide.dEmi, EncodeDate(2021, 1, 2));
  EXPECT_EQ(ide.dSaiEnt, EncodeDate(2021, 1, 3));
  // In this layout date and time are separate tags, and dSaiEnt holds the day alone.
  EXPECT_EQ(ide.hSaiEnt, EncodeTime(7, 8, 9, 0));
  // The old offset must be cleared. Kept, it would stand beside a date that was written without
  // one.
  EXPECT_EQ(ide.dEmiUTC, "");
  EXPECT_EQ(ide.idDest, doInterna);
  EXPECT_EQ(ide.indFinal, cfNao);
  EXPECT_EQ(ide.indPres, pcNao);
  EXPECT_EQ(ide.indIntermed, iiSemOperacao);
  EXPECT_EQ(ide.dhCont, EncodeDateTime(2022, 5, 23, 9, 0, 0, 0));  // every version
  EXPECT_EQ(nfe.Dest.idEstrangeiro, "");
  // The XML writes 9, which 4.00 reads as inNaoContribuinte; here it is skipped and the field
  // takes this default.
  EXPECT_EQ(nfe.Dest.indIEDest, inContribuinte);
  EXPECT_EQ(nfe.Dest.IM, "");
  EXPECT_EQ(nfe.Dest.IE, "ISENTO");
}

TEST(LeitorNFe, Versao310LeCamposDe300SemOsDe400) {
  TNFe nfe;
  // This version stands between the two switches: it takes the date-times and fields that 2.00
  // skips, but not yet indIntermed.
  Ler(nfe, Documento(CIde + CDest, "3.10"));
  EXPECT_EQ(nfe.infNFe.Versao, 3.1);
  EXPECT_EQ(nfe.Ide.dEmi, EncodeDateTime(2022, 5, 23, 10, 11, 12, 0));
  EXPECT_EQ(nfe.Ide.idDest, doInterestadual);
  EXPECT_EQ(nfe.Ide.indFinal, cfConsumidorFinal);
  EXPECT_EQ(nfe.Ide.indPres, pcInternet);
  // The XML writes 1, which only the 4.00 test reads as an operation with an intermediary.
  EXPECT_EQ(nfe.Ide.indIntermed, iiSemOperacao);
  EXPECT_EQ(nfe.Dest.idEstrangeiro, "AB123");
  EXPECT_EQ(nfe.Dest.indIEDest, inNaoContribuinte);
  EXPECT_EQ(nfe.Dest.IM, "998877");
}

TEST(LeitorNFe, VersaoZeroLeComo200) {
  TNFe nfe;
  Ler(nfe, Documento(CIde, "0"));
  // The raw field keeps the 0, while GetVersao turns it into 2.0. Code that chooses a layout
  // should ask GetVersao, since a comparison on Versao would see 0.
  EXPECT_EQ(nfe.infNFe.Versao, 0);
  EXPECT_EQ(nfe.infNFe.GetVersao(), 2.0);
  EXPECT_EQ(nfe.Ide.dEmi, EncodeDate(2021, 1, 2));
}

TEST(LeitorNFe, CodigoNumericoZeradoOuAusente) {
  struct Caso {
    const char* ide;
    int cNF;
  };
  // A numeric code of all zeros and a missing one both become -2, so the model does not confuse
  // them with a real code; leading zeros in front of a real number are simply dropped, 00000042
  // giving 42.
  for (const Caso& caso : {Caso{"<ide><cNF>00000000</cNF></ide>", -2}, Caso{"<ide><cUF>35</cUF></ide>", -2},
                           Caso{"<ide><cNF>00000042</cNF></ide>", 42}}) {
    TNFe nfe;
    Ler(nfe, Documento(caso.ide));
    EXPECT_EQ(nfe.Ide.cNF, caso.cNF) << caso.ide;
  }
}

TEST(LeitorNFe, CodigosAusentesDaoOValorDeCodigoVazio) {
  TNFe nfe;
  Ler(nfe, Documento("<ide><cUF>35</cUF></ide><emit><xNome>LOJA</xNome></emit>"));
  EXPECT_EQ(nfe.Ide.indPag, ipNenhum);
  EXPECT_EQ(nfe.Ide.indIntermed, iiSemOperacao);
  // Here the default is a real regime, not an empty marker as in indPag, so the model does not
  // show that the tag was missing.
  EXPECT_EQ(nfe.Emit.CRT, crtRegimeNormal);
}

TEST(LeitorNFe, SemDestinatarioSoMudaOIndicadorDeIE) {
  TNFe nfe;
  // Data of an earlier note. With no dest in the XML the old recipient survives and only the
  // indicator changes, so a caller who reuses a TNFe must clear Dest first. The lists behave
  // differently: IdentificacaoSemReferenciasEsvaziaALista expects them emptied.
  nfe.Dest.xNome = "ANTERIOR";
  nfe.Dest.CNPJCPF = "11144477735";
  Ler(nfe, Documento(CIde));
  EXPECT_EQ(nfe.Dest.indIEDest, inNaoContribuinte);
  EXPECT_EQ(nfe.Dest.xNome, "ANTERIOR");
  EXPECT_EQ(nfe.Dest.CNPJCPF, "11144477735");
}

TEST(LeitorNFe, DestinatarioEEndereco) {
  TNFe nfe;
  Ler(nfe, Documento(CIde + CDest));
  const TDest& dest = nfe.Dest;
  // A CPF and a CNPJ fill the same field; the model does not record which tag was written.
  EXPECT_EQ(dest.CNPJCPF, "11144477735");
  EXPECT_EQ(dest.xNome, "JOSE");
  EXPECT_EQ(dest.ISUF, "123456789");
  EXPECT_EQ(dest.Email, "jose@exemplo.com.br");
  EXPECT_EQ(dest.EnderDest.xLgr, "RUA");
  EXPECT_EQ(dest.EnderDest.cMun, 3304557);
  // The postal code is an integer while the phone number stays text.
  EXPECT_EQ(dest.EnderDest.CEP, 22021001);
  EXPECT_EQ(dest.EnderDest.fone, "2133334444");
  // CDest writes no country, so both values are the reader's defaults for an address.
  EXPECT_EQ(dest.EnderDest.cPais, 1058);
  EXPECT_EQ(dest.EnderDest.xPais, "BRASIL");
}

// The issuer's and recipient's addresses default to Brazil; the places do not.
TEST(LeitorNFe, PaisPadraoSoNosEnderecosDasPartes) {
  TNFe nfe;
  // Cleared beforehand so that the 1058 and BRASIL checked below can only be set by the reading,
  // not left from the note's construction.
  nfe.Emit.EnderEmit.cPais = 0;
  nfe.Emit.EnderEmit.xPais.clear();
  // The delivery place has its address fields directly in the group, without an inner address
  // element such as enderEmit.
  Ler(nfe, Documento("<emit><CNPJ>11222333000181</CNPJ><xNome>LOJA</xNome><enderEmit><xLgr>RUA A</xLgr>"
                     "<cMun>3550308</cMun></enderEmit><IE>110042490114</IE><CRT>1</CRT></emit>"
                     "<entrega><CPF>11144477735</CPF><xLgr>RUA B</xLgr><cMun>3304557</cMun><UF>RJ</UF>"
                     "<email>b@exemplo.com.br</email><IE>ISENTO</IE></entrega>"));
  EXPECT_EQ(nfe.Emit.CNPJCPF, "11222333000181");
  EXPECT_EQ(nfe.Emit.IE, "110042490114");
  EXPECT_EQ(nfe.Emit.CRT, crtSimplesNacional);
  EXPECT_EQ(nfe.Emit.EnderEmit.xLgr, "RUA A");
  EXPECT_EQ(nfe.Emit.EnderEmit.cPais, 1058);
  EXPECT_EQ(nfe.Emit.EnderEmit.xPais, "BRASIL");
  EXPECT_EQ(nfe.Entrega.CNPJCPF, "11144477735");
  EXPECT_EQ(nfe.Entrega.xLgr, "RUA B");
  EXPECT_EQ(nfe.Entrega.Email, "b@exemplo.com.br");
  EXPECT_EQ(nfe.Entrega.IE, "ISENTO");
  EXPECT_EQ(nfe.Entrega.cPais, 0);
  EXPECT_EQ(nfe.Entrega.xPais, "");
  // No retirada in the XML: the delivery place's street must not end up in the pickup place.
  EXPECT_EQ(nfe.Retirada.xLgr, "");
}

// The country name is taken as written, in the issuer's and the
// recipient's addresses alike: a recipient abroad keeps its own.
TEST(LeitorNFe, NomeDoPaisComoEscrito) {
  TNFe nfe;
  // The issuer's name is in mixed case and must not be turned into the default BRASIL, though the
  // code 1058 is the same.
  Ler(nfe, Documento("<emit><CNPJ>11222333000181</CNPJ><enderEmit><xLgr>RUA A</xLgr><cPais>1058</cPais>"
                     "<xPais>Brasil</xPais></enderEmit></emit><dest><idEstrangeiro>P123456</idEstrangeiro>"
                     "<xNome>LI WEI</xNome><enderDest><xLgr>CHANG AN</xLgr><cMun>9999999</cMun><xMun>EXTERIOR</xMun>"
                     "<UF>EX</UF><cPais>1600</cPais><xPais>CHINA</xPais></enderDest></dest>"));
  EXPECT_EQ(nfe.Emit.EnderEmit.xPais, "Brasil");
  EXPECT_EQ(nfe.Dest.EnderDest.cPais, 1600);
  EXPECT_EQ(nfe.Dest.EnderDest.xPais, "CHINA");
}

TEST(LeitorNFe, AvulsaERetirada) {
  TNFe nfe;
  Ler(nfe, Documento("<avulsa><CNPJ>11222333000181</CNPJ><xOrgao>SEFAZ</xOrgao><matr>77</matr>"
                     "<xAgente>MARIA</xAgente><UF>SP</UF><nDAR>99</nDAR><dEmi>2024-03-01</dEmi>"
                     "<vDAR>12.34</vDAR><repEmi>REP</repEmi><dPag>2024-03-02</dPag></avulsa>"
                     "<retirada><CNPJ>11444777000161</CNPJ><xNome>DEPOSITO</xNome><xLgr>RUA C</xLgr>"
                     "<cPais>1058</cPais><xPais>BRASIL</xPais></retirada>"));
  EXPECT_EQ(nfe.Avulsa.CNPJ, "11222333000181");
  EXPECT_EQ(nfe.Avulsa.xAgente, "MARIA");
  EXPECT_EQ(nfe.Avulsa.dEmi, EncodeDate(2024, 3, 1));
  EXPECT_EQ(nfe.Avulsa.dPag, EncodeDate(2024, 3, 2));
  EXPECT_EQ(nfe.Avulsa.vDAR, Currency::FromString("12.34"));
  EXPECT_EQ(nfe.Retirada.CNPJCPF, "11444777000161");
  EXPECT_EQ(nfe.Retirada.xNome, "DEPOSITO");
  // This 1058 is written in the XML. The places have no default, as the delivery place without a
  // country shows in PaisPadraoSoNosEnderecosDasPartes.
  EXPECT_EQ(nfe.Retirada.cPais, 1058);
}

TEST(LeitorNFe, DocumentosReferenciados) {
  TNFe nfe;
  // An old reference that must go before the new ones are added; kept, it would make the count 5
  // and shift the positions.
  nfe.Ide.NFref.New()->refNFe = "ANTERIOR";
  Ler(nfe, Documento("<ide><cUF>35</cUF>"
                     "<NFref><refNFe>35240311222333000181550010000000091100000090</refNFe></NFref>"
                     "<NFref><refNF><cUF>33</cUF><AAMM>2403</AAMM><CNPJ>11444777000161</CNPJ><mod>01</mod>"
                     "<serie>2</serie><nNF>77</nNF></refNF></NFref>"
                     "<NFref><refNFP><cUF>35</cUF><AAMM>2402</AAMM><CPF>11144477735</CPF><IE>ISENTO</IE>"
                     "<mod>04</mod><serie>0</serie><nNF>12</nNF></refNFP></NFref>"
                     "<NFref><refECF><mod>2D</mod><nECF>001</nECF><nCOO>000123</nCOO></refECF></NFref>"
                     "</ide>"));
  const TNFrefCollection& refs = nfe.Ide.NFref;
  ASSERT_EQ(refs.Count(), 4);
  EXPECT_EQ(refs[0]->refNFe, "35240311222333000181550010000000091100000090");
  EXPECT_EQ(refs[1]->RefNF.cUF, 33);
  EXPECT_EQ(refs[1]->RefNF.AAMM, "2403");
  EXPECT_EQ(refs[1]->RefNF.CNPJ, "11444777000161");
  // An integer here, so "01" becomes 1.
  EXPECT_EQ(refs[1]->RefNF.modelo, 1);
  EXPECT_EQ(refs[1]->RefNF.nNF, 77);
  EXPECT_EQ(refs[2]->RefNFP.CNPJCPF, "11144477735");
  EXPECT_EQ(refs[2]->RefNFP.IE, "ISENTO");
  // Text in this group, yet the leading zero of "04" is gone. Code that compares this model must
  // use "4".
  EXPECT_EQ(refs[2]->RefNFP.modelo, "4");
  EXPECT_EQ(refs[2]->RefNFP.nNF, 12);
  EXPECT_EQ(refs[2]->RefECF.modelo, ECFModRefVazio);  // "04" is no ECF model
  // Each entry has room for all kinds of reference. Those not written stay blank, and 77 from the
  // entry before is not carried over.
  EXPECT_EQ(refs[2]->RefNF.nNF, 0);
  EXPECT_EQ(refs[3]->RefECF.modelo, ECFModRef2D);
  // The ECF numbers are text and keep their zeros.
  EXPECT_EQ(refs[3]->RefECF.nECF, "001");
  EXPECT_EQ(refs[3]->RefECF.nCOO, "000123");
}

TEST(LeitorNFe, IdentificacaoSemReferenciasEsvaziaALista) {
  TNFe nfe;
  nfe.Ide.NFref.New()->refNFe = "ANTERIOR";
  nfe.autXML.New()->CNPJCPF = "ANTERIOR";
  // CIde has no NFref and the document has no autXML, yet both lists are emptied: for lists,
  // absence means none, not unchanged.
  Ler(nfe, Documento(CIde));
  EXPECT_EQ(nfe.Ide.NFref.Count(), 0);
  EXPECT_EQ(nfe.autXML.Count(), 0);
}

TEST(LeitorNFe, AutorizadosAoDownload) {
  TNFe nfe;
  Ler(nfe, Documento("<autXML><CNPJ>11444777000161</CNPJ></autXML><autXML><CPF>11144477735</CPF></autXML>"));
  ASSERT_EQ(nfe.autXML.Count(), 2);
  // As for the recipient, either document number goes into the one CNPJCPF field.
  EXPECT_EQ(nfe.autXML[0]->CNPJCPF, "11444777000161");
  EXPECT_EQ(nfe.autXML[1]->CNPJCPF, "11144477735");
}

// Field tags match in any case, group tags only as written.
TEST(LeitorNFe, CaixaDasTags) {
  TNFe nfe;
  // Two groups differ only in case. XNOME is found inside emit, but the EMIT group is passed over,
  // so its xFant does not reach the issuer.
  Ler(nfe, Documento("<emit><XNOME>LOJA</XNOME></emit><EMIT><xFant>OUTRA</xFant></EMIT>"));
  EXPECT_EQ(nfe.Emit.xNome, "LOJA");
  EXPECT_EQ(nfe.Emit.xFant, "");
  // With no lower-case emit to prefer, the upper-case group is still not taken. A second note is
  // used so that LOJA from the first cannot show here.
  TNFe outra;
  Ler(outra, Documento("<EMIT><xNome>LOJA</xNome></EMIT>"));
  EXPECT_EQ(outra.Emit.xNome, "");
}

TEST(LeitorNFe, AtributosEntreApostrofos) {
  TNFe nfe;
  Ler(nfe, "<NFe><infNFe versao='3.10' Id='NFe" + NFeRTeste::CChave + "'>" + CIde + "</infNFe></NFe>");
  EXPECT_EQ(nfe.infNFe.ID, "NFe" + NFeRTeste::CChave);
  EXPECT_EQ(nfe.infNFe.Versao, 3.1);
  EXPECT_EQ(nfe.Ide.nNF, 123);
}

// The root and its namespaces are not looked at: a distribution document
// reads as its NFe.
TEST(LeitorNFe, DocumentoDeDistribuicao) {
  TNFe nfe;
  // The document stands one level deeper, after a declaration and inside a root with its own
  // versao and namespace, and the same fields must come out.
  Ler(nfe, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\" "
           "xmlns=\"http://www.portalfiscal.inf.br/nfe\">" + Documento(CIde) + "</nfeProc>");
  EXPECT_EQ(nfe.infNFe.ID, "NFe" + NFeRTeste::CChave);
  EXPECT_EQ(nfe.infNFe.Versao, 4.0);
  EXPECT_EQ(nfe.Ide.nNF, 123);
}

TEST(LeitorNFe, DataMalFormadaInterrompeALeitura) {
  TNFe nfe;
  // Month 13 and day 45 do not exist. A malformed date raises, where a malformed money value would
  // have read as 0.
  EXPECT_THROW(Ler(nfe, Documento("<ide><nNF>5</nNF><dhEmi>2022-13-45T10:00:00-03:00</dhEmi></ide>")), EConvertError);
  // Fields read before the bad date stay in the model, so after the exception the note is partly
  // filled and should not be used as a complete one.
  EXPECT_EQ(nfe.Ide.nNF, 5);
}

}  // namespace
