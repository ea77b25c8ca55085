// The NF-e reader after the items: totals, transport, billing, payments by
// version, additional information, closing groups, the signature, the QR
// code and the authorisation protocol of an nfeProc.
#include "fiscal/nfe/model/vuzNFeR.h"

#include <gtest/gtest.h>

#include <string>

#include "fiscal/base/StrUtilsEx.h"
#include "fiscal/nfe/model/tests/NFeRTeste.h"
#include "platform/DateUtils.h"
#include "platform/SysUtils.h"

using NFeRTeste::Documento;
using NFeRTeste::Ler;

namespace {

// Feeds small NF-e fragments through the reader and checks the model they leave behind. Documento
// wraps a fragment into a document, its second argument being the layout version and its third the
// extra groups such as infNFeSupl and Signature; Ler then parses the text into the TNFe the caller
// passes in. Several cases put data in that object first, because the reader clears some groups on
// a read and leaves others as they were. Others expect an exception and then inspect the same
// object, which keeps what was assigned before the failure.
TEST(LeitorNFeTotais, Totais) {
  TNFe nfe;
  Ler(nfe, Documento("<total><ICMSTot><vBC>1.00</vBC><vICMS>2.00</vICMS><vICMSDeson>3.00</vICMSDeson>"
                     "<vFCPUFDest>4.00</vFCPUFDest><vFCP>5.00</vFCP><vBCST>6.00</vBCST><vST>7.00</vST>"
                     "<vFCPSTRet>8.00</vFCPSTRet><vProd>9.00</vProd><vIPIDevol>10.00</vIPIDevol>"
                     "<vNF>11.00</vNF><vTotTrib>12.00</vTotTrib></ICMSTot><ISSQNtot><vServ>13.00</vServ>"
                     "<vISS>14.00</vISS><dCompet>2024-03-15</dCompet><vISSRet>15.00</vISSRet>"
                     "<cRegTrib>6</cRegTrib></ISSQNtot><retTrib><vRetPIS>16.00</vRetPIS>"
                     "<vRetPrev>17.00</vRetPrev></retTrib></total>"));
  const TTotal& t = nfe.Total;
  // Each amount in the XML is different, so a field filled from a neighbouring tag is caught. This
  // matters for names that share a prefix: vFCP is 5 while vFCPUFDest is 4 and vFCPSTRet is 8.
  EXPECT_EQ(t.ICMSTot.vBC, Currency(1));
  EXPECT_EQ(t.ICMSTot.vFCPUFDest, Currency(4));
  EXPECT_EQ(t.ICMSTot.vFCPSTRet, Currency(8));
  EXPECT_EQ(t.ICMSTot.vIPIDevol, Currency(10));
  EXPECT_EQ(t.ICMSTot.vNF, Currency(11));
  EXPECT_EQ(t.ICMSTot.vTotTrib, Currency(12));
  EXPECT_EQ(t.ISSQNtot.vServ, Currency(13));
  EXPECT_EQ(t.ISSQNtot.dCompet, EncodeDate(2024, 3, 15));
  EXPECT_EQ(t.ISSQNtot.vISSRet, Currency(15));
  // The tag holds a numeric code, and 6 must select this enumerator.
  EXPECT_EQ(t.ISSQNtot.cRegTrib, RTISSMEEPP);
  EXPECT_EQ(t.retTrib.vRetPIS, Currency(16));
  EXPECT_EQ(t.retTrib.vRetPrev, Currency(17));
}

TEST(LeitorNFeTotais, TransporteComVolumesELacres) {
  TNFe nfe;
  // A trailer is left in the list before the read. The fragment has a transp group but no reboque,
  // so the zero count checked below shows that reading transp empties the list even when nothing
  // refills it.
  nfe.Transp.Reboque.New()->placa = "ANTERIOR";
  Ler(nfe, Documento(
               "<transp><modFrete>1</modFrete><transporta><CPF>11144477735</CPF><xNome>JOAO</xNome>"
               "<IE>ISENTO</IE><xEnder>RUA</xEnder><xMun>JUNDIAI</xMun><UF>SP</UF></transporta>"
               "<retTransp><vServ>100.00</vServ><vBCRet>100.00</vBCRet><pICMSRet>12.00</pICMSRet>"
               "<vICMSRet>12.00</vICMSRet><CFOP>5353</CFOP><cMunFG>3550308</cMunFG></retTransp>"
               "<veicTransp><placa>ABC1D23</placa><UF>SP</UF><RNTC>123</RNTC></veicTransp>"
               "<vol><qVol>1</qVol><esp>CAIXA</esp><pesoL>1.250</pesoL><lacres><nLacre>L1</nLacre></lacres>"
               "<lacres><nLacre>L2</nLacre></lacres></vol><vol><qVol>2</qVol><pesoB>2.500</pesoB>"
               "<lacres><nLacre>L3</nLacre></lacres><lacres><nLacre>L4</nLacre></lacres></vol></transp>"));
  const TTransp& t = nfe.Transp;
  EXPECT_EQ(t.modFrete, mfContaDestinatario);
  // The carrier is identified by a CPF tag here, and the reader stores it in the joint CNPJCPF
  // field.
  EXPECT_EQ(t.Transporta.CNPJCPF, "11144477735");
  EXPECT_EQ(t.Transporta.xMun, "JUNDIAI");
  EXPECT_EQ(t.retTransp.pICMSRet, Currency(12));
  EXPECT_EQ(t.retTransp.CFOP, "5353");
  EXPECT_EQ(t.retTransp.cMunFG, 3550308);
  EXPECT_EQ(t.veicTransp.RNTC, "123");
  EXPECT_EQ(t.Reboque.Count(), 0);
  ASSERT_EQ(t.Vol.Count(), 2);
  EXPECT_EQ(t.Vol[0]->pesoL, Currency::FromString("1.25"));
  EXPECT_EQ(t.Vol[1]->qVol, 2);
  EXPECT_EQ(t.Vol[1]->pesoB, Currency::FromString("2.5"));
  // Seals belong to the volume that encloses them. Two volumes with two seals each must give 2 and
  // 2; a search over the whole transp group would find four, and would give L1 instead of L3 as
  // the first seal of the second volume.
  ASSERT_EQ(t.Vol[0]->Lacres.Count(), 2);
  ASSERT_EQ(t.Vol[1]->Lacres.Count(), 2);
  EXPECT_EQ(t.Vol[0]->Lacres[1]->nLacre, "L2");
  EXPECT_EQ(t.Vol[1]->Lacres[0]->nLacre, "L3");
}

// cMunFG is converted to an integer with no fallback, so an empty tag raises EConvertError instead
// of reading as 0.
TEST(LeitorNFeTotais, MunicipioDaRetencaoSemNumeroInterrompeALeitura) {
  TNFe nfe;
  EXPECT_THROW(Ler(nfe, Documento("<transp><modFrete>1</modFrete><retTransp><vServ>1.00</vServ><cMunFG></cMunFG>"
                                  "</retTransp></transp>")),
               EConvertError);
  // modFrete is assigned before the retTransp group is reached, and the failure does not undo it.
  // After an exception the object therefore holds a partly read document.
  EXPECT_EQ(nfe.Transp.modFrete, mfContaDestinatario);
}

TEST(LeitorNFeTotais, Cobranca) {
  TNFe nfe;
  Ler(nfe, Documento("<cobr><fat><nFat>12</nFat><vOrig>100.00</vOrig><vDesc>1.00</vDesc><vLiq>99.00</vLiq></fat>"
                     "<dup><nDup>001</nDup><dVenc>2024-04-15</dVenc><vDup>49.50</vDup></dup>"
                     "<dup><nDup>002</nDup><dVenc>2024-05-15</dVenc><vDup>49.50</vDup></dup></cobr>"));
  EXPECT_EQ(nfe.Cobr.Fat.nFat, "12");
  EXPECT_EQ(nfe.Cobr.Fat.vLiq, Currency(99));
  ASSERT_EQ(nfe.Cobr.Dup.Count(), 2);
  // The number is kept as text, so the leading zeros of 002 survive.
  EXPECT_EQ(nfe.Cobr.Dup[1]->nDup, "002");
  EXPECT_EQ(nfe.Cobr.Dup[1]->dVenc, EncodeDate(2024, 5, 15));
  EXPECT_EQ(nfe.Cobr.Dup[1]->vDup, Currency::FromString("49.5"));
}

// Clearing the instalments depends on the cobr group, not on the dup tags: without cobr the old
// list stays, and with cobr it is emptied first.
TEST(LeitorNFeTotais, DuplicatasSoSaoEsvaziadasComACobranca) {
  TNFe sem;
  sem.Cobr.Dup.New()->nDup = "ANTERIOR";
  Ler(sem, Documento("<total/>"));
  EXPECT_EQ(sem.Cobr.Dup.Count(), 1);

  TNFe comFatura;
  comFatura.Cobr.Dup.New()->nDup = "ANTERIOR";
  // The group is present with an invoice but no dup, so the earlier entry goes and nothing takes
  // its place.
  Ler(comFatura, Documento("<cobr><fat><nFat>1</nFat></fat></cobr>"));
  EXPECT_EQ(comFatura.Cobr.Dup.Count(), 0);
}

// In layout 4.00 a single pag group holds repeated detPag entries, each becoming one item. The
// change, vTroco, appears once beside them and is stored on the collection itself, not on an item.
TEST(LeitorNFeTotais, PagamentosDe400ComTroco) {
  TNFe nfe;
  Ler(nfe, Documento("<pag><detPag><indPag>0</indPag><tPag>01</tPag><vPag>50.00</vPag></detPag>"
                     "<detPag><tPag>03</tPag><vPag>20.00</vPag><card><tpIntegra>1</tpIntegra>"
                     "<CNPJ>11444777000161</CNPJ><tBand>02</tBand><cAut>123456</cAut></card></detPag>"
                     "<detPag><tPag>99</tPag><xPag>PIX DA LOJA</xPag><vPag>5.00</vPag><card><tpIntegra>2"
                     "</tpIntegra></card></detPag><vTroco>5.00</vTroco></pag>"));
  const TpagCollection& pag = nfe.pag;
  ASSERT_EQ(pag.Count(), 3);
  EXPECT_EQ(pag.vTroco, Currency(5));
  EXPECT_EQ(pag[0]->indPag, ipVista);
  EXPECT_EQ(pag[0]->tPag, fpDinheiro);
  EXPECT_EQ(pag[0]->tBand, bcNaoInformada);  // no card
  // The second payment has no indPag tag, and its absence reads as ipNenhum. It must stay distinct
  // from the code 0 of the first payment, which means ipVista.
  EXPECT_EQ(pag[1]->indPag, ipNenhum);
  EXPECT_EQ(pag[1]->tPag, fpCartaoCredito);
  EXPECT_EQ(pag[1]->tpIntegra, tiPagIntegrado);
  EXPECT_EQ(pag[1]->CNPJ, "11444777000161");
  EXPECT_EQ(pag[1]->tBand, bcMasterCard);
  EXPECT_EQ(pag[1]->cAut, "123456");
  EXPECT_EQ(pag[2]->tPag, fpOutro);
  EXPECT_EQ(pag[2]->xPag, "PIX DA LOJA");
  EXPECT_EQ(pag[2]->tpIntegra, tiPagNaoIntegrado);
  EXPECT_EQ(pag[2]->tBand, bcNaoInformada);  // card without a brand
}

// The version decides how pag is read. In 3.10 the pag tag itself repeats and each one is a
// payment, with no detPag inside; in 2.00 the group is not read at all.
TEST(LeitorNFeTotais, PagamentosPorVersao) {
  TNFe v310;
  Ler(v310, Documento("<pag><tPag>01</tPag><vPag>10.00</vPag></pag><pag><tPag>04</tPag><vPag>20.00</vPag></pag>",
                      "3.10"));
  ASSERT_EQ(v310.pag.Count(), 2);
  EXPECT_EQ(v310.pag[1]->tPag, fpCartaoDebito);
  EXPECT_EQ(v310.pag[1]->vPag, Currency(20));

  TNFe v200;
  // The preset amount of 7 differs from the 10.00 in the XML, so the checks below tell three
  // outcomes apart: list untouched, list emptied, and list filled from the tag.
  v200.pag.New()->vPag = 7;
  Ler(v200, Documento("<pag><tPag>01</tPag><vPag>10.00</vPag></pag>", "2.00"));
  ASSERT_EQ(v200.pag.Count(), 1);
  EXPECT_EQ(v200.pag[0]->vPag, Currency(7));
}

TEST(LeitorNFeTotais, InformacoesAdicionais) {
  TNFe nfe;
  Ler(nfe, Documento("<infAdic><infAdFisco>FISCO</infAdFisco><infCpl>A &amp; B</infCpl>"
                     "<obsCont xCampo=\"Pedido\"><xTexto>PED-1</xTexto></obsCont><obsCont><xTexto>SEM CAMPO</xTexto>"
                     "</obsCont><obsFisco xCampo=\"Regime &lt;especial&gt;\"><xTexto>X</xTexto></obsFisco>"
                     "<procRef><nProc>PROC-1</nProc><indProc>2</indProc></procRef></infAdic>"
                     "<infIntermed><CNPJ>11444777000161</CNPJ><idCadIntTran>LOJA1</idCadIntTran></infIntermed>"));
  const TInfAdic& inf = nfe.InfAdic;
  EXPECT_EQ(inf.infAdFisco, "FISCO");
  EXPECT_EQ(inf.infCpl, "A & B");
  ASSERT_EQ(inf.obsCont.Count(), 2);
  EXPECT_EQ(inf.obsCont[0]->xCampo, "Pedido");
  EXPECT_EQ(inf.obsCont[0]->xTexto, "PED-1");
  // An obsCont without its xCampo attribute still produces an item, with an empty name and its
  // text intact.
  EXPECT_EQ(inf.obsCont[1]->xCampo, "");
  EXPECT_EQ(inf.obsCont[1]->xTexto, "SEM CAMPO");
  ASSERT_EQ(inf.obsFisco.Count(), 1);
  // Entities are decoded in attribute values as well as in element text, so &lt;especial&gt; comes
  // back with real angle brackets.
  EXPECT_EQ(inf.obsFisco[0]->xCampo, "Regime <especial>");
  ASSERT_EQ(inf.procRef.Count(), 1);
  EXPECT_EQ(inf.procRef[0]->indProc, ipJusticaEstadual);
  EXPECT_EQ(nfe.infIntermed.CNPJ, "11444777000161");
  EXPECT_EQ(nfe.infIntermed.idCadIntTran, "LOJA1");
}

TEST(LeitorNFeTotais, ExportacaoCompraCanaEResponsavelTecnico) {
  TNFe nfe;
  Ler(nfe, Documento("<exporta><UFEmbarq>RJ</UFEmbarq><xLocEmbarq>PORTO A</xLocEmbarq><UFSaidaPais>SP</UFSaidaPais>"
                     "<xLocExporta>SANTOS</xLocExporta><xLocDespacho>CAMPINAS</xLocDespacho></exporta>"
                     "<compra><xNEmp>E1</xNEmp><xPed>P1</xPed><xCont>C1</xCont></compra>"
                     "<cana><safra>2023/2024</safra><ref>03/2024</ref><forDia dia=\"1\"><qtde>10.1234567891</qtde>"
                     "</forDia><forDia dia=\"2\"><qtde>20.0000000000</qtde></forDia><qTotMes>30.1234567891</qTotMes>"
                     "<qTotAnt>5.0000000000</qTotAnt><qTotGer>35.1234567891</qTotGer><deduc><xDed>TAXA</xDed>"
                     "<vDed>1.00</vDed></deduc><vFor>100.00</vFor><vTotDed>1.00</vTotDed><vLiqFor>99.00</vLiqFor>"
                     "</cana><infRespTec><CNPJ>11222333000181</CNPJ><xContato>SUPORTE</xContato>"
                     "<email>s@exemplo.com.br</email><fone>1133334444</fone><idCSRT>01</idCSRT>"
                     "<hashCSRT>aGFzaA==</hashCSRT></infRespTec>"));
  EXPECT_EQ(nfe.exporta.UFembarq, "RJ");
  EXPECT_EQ(nfe.exporta.xLocEmbarq, "PORTO A");
  EXPECT_EQ(nfe.exporta.UFSaidaPais, "SP");
  EXPECT_EQ(nfe.exporta.xLocDespacho, "CAMPINAS");
  EXPECT_EQ(nfe.compra.xCont, "C1");
  const TCana& cana = nfe.cana;
  EXPECT_EQ(cana.safra, "2023/2024");
  ASSERT_EQ(cana.fordia.Count(), 2);
  EXPECT_EQ(cana.fordia[1]->dia, 2);
  // Currency keeps four decimals, so 10.1234567891 is rounded to 10.1235, whereas the totals keep
  // all ten. Adding the stored daily amounts gives 30.1235, not the 30.1234567891 of qTotMes, so
  // the two must not be compared for equality.
  EXPECT_EQ(cana.fordia[0]->qtde, Currency::FromString("10.1235"));  // a Currency field
  EXPECT_DOUBLE_EQ(cana.qTotMes, 30.1234567891);                    // a Double field
  EXPECT_DOUBLE_EQ(cana.qTotGer, 35.1234567891);
  ASSERT_EQ(cana.deduc.Count(), 1);
  EXPECT_EQ(cana.deduc[0]->xDed, "TAXA");
  EXPECT_EQ(cana.vLiqFor, Currency(99));
  EXPECT_EQ(nfe.infRespTec.xContato, "SUPORTE");
  // idCSRT is stored as an integer, so 01 becomes 1 and the leading zero has to be restored by
  // whoever writes it out. The hash next to it stays as the text found in the tag.
  EXPECT_EQ(nfe.infRespTec.idCSRT, 1);
  EXPECT_EQ(nfe.infRespTec.hashCSRT, "aGFzaA==");
}

// The dia attribute is required: without it the conversion raises EConvertError, unlike the
// missing xCampo of an obsCont, which reads as empty. The safra value read earlier remains in the
// object.
TEST(LeitorNFeTotais, FornecimentoSemDiaInterrompeALeitura) {
  TNFe nfe;
  EXPECT_THROW(Ler(nfe, Documento("<cana><safra>2024</safra><forDia><qtde>1.0</qtde></forDia></cana>")),
               EConvertError);
  EXPECT_EQ(nfe.cana.safra, "2024");
}

TEST(LeitorNFeTotais, QRCode) {
  // qrCode is the raw content of the element as written in the XML, and esperado is the text the
  // model must hold after CDATA sections are unwrapped and entities decoded.
  struct Caso {
    std::string qrCode;
    std::string esperado;
  };
  // An entity is decoded outside a CDATA section but stays literal inside one, hence the different
  // fate of &amp; in the second and fourth rows. The last row must keep the marker formed when its
  // two sections are joined, while the third row loses the marker pair left in its text.
  const Caso casos[] = {
      {"<![CDATA[https://exemplo/qr?chNFe=1&nVersao=100]]>", "https://exemplo/qr?chNFe=1&nVersao=100"},
      {"https://exemplo/qr?p=1|2&amp;3", "https://exemplo/qr?p=1|2&3"},
      // A wrapper inside the wrapper goes too (the first of each marker).
      {"<![CDATA[<![CDATA[https://exemplo/qr]]>]]>", "https://exemplo/qr"},
      // Markup inside the section is text; a "]]>" of the code spans two sections.
      {"<![CDATA[https://exemplo/qr?<detPag></qrCode>&amp;]]>", "https://exemplo/qr?<detPag></qrCode>&amp;"},
      {"<![CDATA[https://exemplo/qr?a]]]]><![CDATA[>b]]>", "https://exemplo/qr?a]]>b"},
  };
  for (const Caso& caso : casos) {
    TNFe nfe;
    Ler(nfe, Documento("", "4.00",
                       "<infNFeSupl><qrCode>" + caso.qrCode +
                           "</qrCode><urlChave>https://exemplo/consulta</urlChave></infNFeSupl>"));
    EXPECT_EQ(nfe.infNFeSupl.qrCode, caso.esperado) << caso.qrCode;
    // urlChave follows the code, so it also shows that a closing qrCode tag inside a section does
    // not end the element early.
    EXPECT_EQ(nfe.infNFeSupl.urlChave, "https://exemplo/consulta");
  }
}

// Tags inside the QR code's CDATA section are its text: the payments are the
// document's own.
TEST(LeitorNFeTotais, MarcacaoNoQRCodeNaoEhLida) {
  TNFe nfe;
  Ler(nfe, Documento("<pag><detPag><tPag>01</tPag><vPag>10.00</vPag></detPag></pag>",
                     "4.00",
                     "<infNFeSupl><qrCode><![CDATA[https://exemplo/qr?<detPag><tPag>03</tPag><vPag>9.00</vPag>"
                     "</detPag>]]></qrCode></infNFeSupl>"));
  // A scan of the raw text for detPag would find a second payment, the one of 9.00 written in the
  // QR code.
  ASSERT_EQ(nfe.pag.Count(), 1);
  EXPECT_EQ(nfe.pag[0]->vPag, Currency(10));
  EXPECT_EQ(nfe.infNFeSupl.qrCode, "https://exemplo/qr?<detPag><tPag>03</tPag><vPag>9.00</vPag></detPag>");
}

TEST(LeitorNFeTotais, Assinatura) {
  TNFe nfe;
  Ler(nfe, Documento("", "4.00",
                     "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><Reference URI=\"#NFe" +
                         NFeRTeste::CChave +
                         "\"><DigestValue>ZGlnZXN0</DigestValue></Reference></SignedInfo><SignatureValue>c2lnbmF0dXJl"
                         "</SignatureValue><KeyInfo><X509Data><X509Certificate>Y2VydA==</X509Certificate></X509Data>"
                         "</KeyInfo></Signature>"));
  // The URI keeps its leading # and the NFe prefix; only what follows them is the access key.
  EXPECT_EQ(nfe.signature.URI, "#NFe" + NFeRTeste::CChave);
  EXPECT_EQ(nfe.signature.DigestValue, "ZGlnZXN0");
  EXPECT_EQ(nfe.signature.SignatureValue, "c2lnbmF0dXJl");
  EXPECT_EQ(nfe.signature.X509Certificate, "Y2VydA==");

  // The same object is read again from a document with no Signature. All four fields must come
  // back empty, or the earlier signature would appear to belong to the new document.
  Ler(nfe, Documento(""));
  EXPECT_EQ(nfe.signature.URI, "");
  EXPECT_EQ(nfe.signature.DigestValue, "");
  EXPECT_EQ(nfe.signature.SignatureValue, "");
  EXPECT_EQ(nfe.signature.X509Certificate, "");
}

TEST(LeitorNFeTotais, ProtocoloDoDocumentoDeDistribuicao) {
  const std::string protocolo =
      "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009_V4</verAplic><chNFe>" +
      NFeRTeste::CChave +
      "</chNFe><dhRecbto>2024-03-15T14:25:40-02:00</dhRecbto><nProt>135240000012345</nProt>"
      "<digVal>vFL68WETQ+mvj1aJAMDx+oVi928=</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e"
      "</xMotivo><cMsg>200</cMsg><xMsg>Mensagem &amp; aviso</xMsg></infProt></protNFe>";
  TNFe nfe;
  // The protocol is a sibling of the document inside nfeProc, so the reader has to look for it
  // outside the NFe element.
  Ler(nfe, "<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">" + Documento("") + protocolo +
               "</nfeProc>");
  const TProcNFe& proc = nfe.procNFe;
  EXPECT_EQ(proc.tpAmb, taHomologacao);
  EXPECT_EQ(proc.verAplic, "SP_NFE_PL009_V4");
  EXPECT_EQ(proc.chNFe, NFeRTeste::CChave);
  // The time is kept as written, without conversion by its offset: 14:25:40 stays 14:25:40, and
  // the -02:00 goes to dhRecbtoUTC. Both fields are needed to know the actual instant.
  EXPECT_EQ(proc.dhRecbto, EncodeDateTime(2024, 3, 15, 14, 25, 40, 0));
  EXPECT_EQ(proc.dhRecbtoUTC, "-02:00");
  EXPECT_EQ(proc.nProt, "135240000012345");
  EXPECT_EQ(proc.digVal, "vFL68WETQ+mvj1aJAMDx+oVi928=");
  EXPECT_EQ(proc.cStat, 100);
  EXPECT_EQ(proc.xMotivo, "Autorizado o uso da NF-e");
  EXPECT_EQ(proc.cMsg, 200);
  EXPECT_EQ(proc.xMsg, "Mensagem & aviso");

  // A damaged status is no code: "1A00" is not an authorised document.
  TNFe danificado;
  Ler(danificado, "<nfeProc versao=\"4.00\">" + Documento("") +
                      FastStringReplace(protocolo, "<cStat>100</cStat>", "<cStat>1A00</cStat>") + "</nfeProc>");
  EXPECT_EQ(danificado.procNFe.nProt, "135240000012345");
  // An unreadable cStat gives 0 and the read goes on, unlike cMunFG, which raises. Taking the
  // leading digit would have given 1, and skipping the letter would have given 100.
  EXPECT_EQ(danificado.procNFe.cStat, 0);

  TNFe semProtocolo;
  // Without a protNFe the reader leaves procNFe alone, while the signature is cleared. An object
  // reused for another document therefore keeps the previous protocol number unless the caller
  // resets it.
  semProtocolo.procNFe.nProt = "ANTERIOR";
  Ler(semProtocolo, Documento(""));
  EXPECT_EQ(semProtocolo.procNFe.nProt, "ANTERIOR");
}

}  // namespace
