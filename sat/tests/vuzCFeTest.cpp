// The CF-e document: its defaults and clearing, emission date and time,
// files, and the INI form of a sale.
#include "sat/vuzCFe.h"

#include <gtest/gtest.h>

#include <string>

#include "fiscal/base/VexoUtil.h"
#include "sat/vuzCFeW.h"
#include "testing/CFeVenda.h"
#include "testing/TestTools.h"

namespace {

using namespace vendateste;

TEST(CFe, NewDocumentHasTheLayoutsDefaults) {
  TCFe cfe;
  EXPECT_EQ(cfe.ide.tpAmb, taHomologacao);
  EXPECT_EQ(cfe.Emit.cRegTrib, RTSimplesNacional);
  EXPECT_EQ(cfe.Emit.indRatISSQN, irSim);
  EXPECT_EQ(cfe.Emit.cRegTribISSQN, RTISSNenhum);
  EXPECT_TRUE(cfe.RetirarAcentos);
  EXPECT_TRUE(cfe.AjustarTagNro);
  // With an IM filled in, the missing cRegTribISSQN below comes from the RTISSNenhum default and
  // not from an empty IM.
  cfe.Emit.IM = "123";
  // The full form is written because tpAmb and cRegTrib are not part of the application's request.
  const std::string xml = cfe.GerarXML(false);
  EXPECT_EQ(xml.find("cRegTribISSQN"), std::string::npos);
  EXPECT_NE(xml.find("<tpAmb>2</tpAmb>"), std::string::npos);
  EXPECT_NE(xml.find("<cRegTrib>1</cRegTrib>"), std::string::npos);
  EXPECT_NE(xml.find("<indRatISSQN>S</indRatISSQN>"), std::string::npos);
}

TEST(CFe, ClearSessaoKeepsThePresetsOfTheSAT) {
  TCFe cfe;
  PresetSAT(cfe);
  PreencherVenda(cfe);
  cfe.Emit.xNome = "LOJA";
  cfe.NomeArquivo = "AD1.xml";
  // Writing once before the clearing means that the check of XMLOriginal at the end does not run
  // on a document that was never written.
  cfe.GerarXML(true);
  cfe.ClearSessao();
  EXPECT_EQ(cfe.ide.CNPJ, CNPJSoftwareHouse);
  EXPECT_EQ(cfe.ide.signAC, SignAC);
  EXPECT_EQ(cfe.ide.numeroCaixa, 1);
  EXPECT_EQ(cfe.Emit.xNome, "LOJA");
  // FromRaw counts ten-thousandths, so 800 is layout 0.08. The layout has to outlive the sale,
  // because the writer chooses fields such as CEST and the place of obsFisco by it.
  EXPECT_EQ(cfe.infCFe.versaoDadosEnt, Currency::FromRaw(800));
  EXPECT_EQ(cfe.Det.Count(), 0);
  EXPECT_EQ(cfe.Pagto.Count(), 0);
  EXPECT_EQ(cfe.Pagto.vTroco, Currency());
  EXPECT_EQ(cfe.Total.vCFeLei12741, Currency());
  EXPECT_EQ(cfe.ide.nCFe, 0);
  EXPECT_EQ(cfe.ide.dhEmi, 0);
  EXPECT_TRUE(cfe.Dest.CNPJCPF.empty());
  EXPECT_TRUE(cfe.InfAdic.infCpl.empty());
  EXPECT_TRUE(cfe.NomeArquivo.empty());
  EXPECT_TRUE(cfe.XMLOriginal.empty());
}

// The single field dhEmi holds both parts. Each setter takes its own part from the argument and
// keeps the other: SetdEmi is given 14:00 but the clock stays at 09:30, and SethEmi is given a
// bare time but the day stays 2024-05-01.
TEST(CFe, DateAndTimeOfEmissionAreSetApart) {
  TCFe cfe;
  cfe.ide.dhEmi = EncodeDateTime(2023, 1, 2, 9, 30, 0, 0);
  cfe.ide.SetdEmi(EncodeDateTime(2024, 5, 1, 14, 0, 0, 0));
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", cfe.ide.dhEmi), "2024-05-01 09:30");
  cfe.ide.SethEmi(EncodeTime(18, 45, 10, 0));
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", cfe.ide.dhEmi), "2024-05-01 18:45:10");
  EXPECT_EQ(cfe.ide.dEmi(), EncodeDate(2024, 5, 1));
}

TEST(CFe, FileRoundTripKeepsTheFilesText) {
  fake::TempDir pasta;
  const std::string arquivo = pasta.File("AD1.xml");
  // As a Windows till wrote it: a UTF-8 signature and CR LF line breaks.
  WriteFileBytes(arquivo,
                 "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<CFe><infCFe Id=\"CFe1\" versao=\"0.08\">"
                 "<ide><nserieSAT>900004019</nserieSAT></ide><emit><xNome>PADARIA SÃO JOÃO</xNome></emit>"
                 "</infCFe></CFe>\r\n");
  TCFe cfe;
  ASSERT_TRUE(cfe.LoadFromFile(arquivo));
  EXPECT_EQ(cfe.NomeArquivo, arquivo);
  // RetirarAcentos is on by default, yet loading leaves the accents in the model. They are removed
  // when a document is written, so a new writing would differ from the file's text.
  EXPECT_EQ(cfe.Emit.xNome, "PADARIA SÃO JOÃO");
  EXPECT_EQ(cfe.ide.nserieSAT, 900004019);
  // The document's XML is the file's text, not a new writing.
  EXPECT_EQ(cfe.GetAsXMLString(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<CFe><infCFe Id=\"CFe1\" versao=\"0.08\"><ide><nserieSAT>"
            "900004019</nserieSAT></ide><emit><xNome>PADARIA SÃO JOÃO</xNome></emit></infCFe></CFe>\r\n");

  const std::string copia = pasta.File("copia.xml");
  ASSERT_TRUE(cfe.SaveToFile(copia));
  // The signature bytes were dropped on loading and do not come back in the copy, while the CR LF
  // breaks stay.
  EXPECT_EQ(ReadFileBytes(copia), cfe.GetAsXMLString());
  EXPECT_EQ(cfe.NomeArquivo, copia);
  // A missing file throws instead of returning false, so a caller cannot rely on the result alone.
  EXPECT_THROW(cfe.LoadFromFile(pasta.File("nada.xml")), EFOpenError);
}

TEST(CFe, SaleInIniForm) {
  TCFe cfe;
  PresetSAT(cfe);
  // The text uses both decimal marks, and 1,5 and 4.99 must both be read as fractions. Presets are
  // loaded first, so that keys absent from the text can be told from keys that were read.
  ASSERT_TRUE(cfe.LoadFromIni(
      "[Identificacao]\nnCFe=17\ndhEmi=23/05/2024 14:30:00\n"
      "[Emitente]\nRazao=LOJA INI\nCEP=1001000\n"
      "[Destinatario]\nCPF=11144477735\nNomeRazao=MARIA\n"
      "[Produto001]\nCodigo=10\nDescricao=ARROZ\nCFOP=5102\nUnidade=KG\nQuantidade=1,5\nValorUnitario=4.99\n"
      "ValorDesconto=0.5\nvTotTrib=1.23\n"
      "[ICMS001]\nCSOSN=102\n"
      "[PIS001]\nCST=49\n"
      "[Produto003]\nCodigo=30\nDescricao=GASOLINA\nCombustivel=1\n"
      "[Produto004]\nCodigo=40\nCombustivel=2\n"
      "[ISSQN001]\nAliquota=5\ncNatOp=1\n"
      "[Total]\nValorNota=7.00\nvTroco=3\n"
      "[ISSQNtot]\nValorBaseISS=20\n"
      "[DescAcrEntr]\nvDescSubtot=0.25\n"
      "[pag001]\ncMP=\n"
      "[Pagto001]\ntpag=03\nvPag=10\ncAdmC=5\n"
      "[DadosAdicionais]\nComplemento=Obrigado\n"
      "[ObsFisco001]\nCampo=xCampo1\nTexto=xTexto1\n"));
  EXPECT_EQ(cfe.ide.nCFe, 17);
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", cfe.ide.dhEmi), "23/05/2024 14:30");
  EXPECT_EQ(cfe.ide.CNPJ, CNPJSoftwareHouse);  // absent: kept
  EXPECT_EQ(cfe.Emit.xNome, "LOJA INI");
  EXPECT_EQ(cfe.Emit.CNPJ, CNPJEmitente);
  // The postal code is held as a number; the writer restores the leading zero, giving 01001000.
  EXPECT_EQ(cfe.Emit.EnderEmit.CEP, 1001000);
  EXPECT_EQ(cfe.Dest.CNPJCPF, CPFConsumidor);
  // Item 2 has no section: the items end at item 1.
  ASSERT_EQ(cfe.Det.Count(), 1);
  const vuzCFe::TDetCollectionItem& arroz = *cfe.Det[0];
  EXPECT_EQ(arroz.Prod.cProd, "10");
  // 1,5 is 15000 ten-thousandths. The unit price next to it is a floating-point field and is
  // therefore compared with a tolerance.
  EXPECT_EQ(arroz.Prod.qCom, Currency::FromRaw(15000));
  EXPECT_DOUBLE_EQ(arroz.Prod.vUnCom, 4.99);
  EXPECT_EQ(arroz.Prod.vDesc, Currency::FromRaw(5000));
  EXPECT_EQ(arroz.Prod.indRegra, irArredondamento);
  EXPECT_EQ(arroz.Imposto.vItem12741, Currency::FromRaw(12300));
  EXPECT_EQ(arroz.Imposto.ICMS.CSOSN, csosn102);
  // The section gives a CSOSN and no CST, so CST is still cst00. The emitter's cRegTrib decides
  // which of the two the writer uses.
  EXPECT_EQ(arroz.Imposto.ICMS.CST, cst00);
  EXPECT_EQ(arroz.Imposto.PIS.CST, pis49);
  EXPECT_EQ(arroz.Imposto.ISSQN.vAliq, Currency(5));
  // [ISSQN001] has no key for this field; iiSim is what reading leaves in that case.
  EXPECT_EQ(arroz.Imposto.ISSQN.indIncFisc, iiSim);
  EXPECT_EQ(cfe.Total.vCFe, Currency(7));
  EXPECT_EQ(cfe.Total.ISSQNtot.vBC, Currency(20));
  EXPECT_EQ(cfe.Total.DescAcrEntr.vDescSubtot, Currency::FromRaw(2500));
  // The change is given under [Total] but belongs to Pagto in the model.
  EXPECT_EQ(cfe.Pagto.vTroco, Currency(3));
  // The first pag section has no code: its Pagto twin is read.
  ASSERT_EQ(cfe.Pagto.Count(), 1);
  EXPECT_EQ(cfe.Pagto[0]->cMP, mpCartaodeCredito);
  EXPECT_EQ(cfe.Pagto[0]->vMP, Currency(10));
  EXPECT_EQ(cfe.Pagto[0]->cAdmC, 5);
  EXPECT_EQ(cfe.InfAdic.infCpl, "Obrigado");
  // Layout 0.08: the observation belongs to the document.
  ASSERT_EQ(cfe.obsFisco.Count(), 1);
  EXPECT_EQ(cfe.obsFisco[0]->xTexto, "xTexto1");
}

TEST(CFe, IniFuelFlagAndGaps) {
  TCFe cfe;
  ASSERT_TRUE(cfe.LoadFromIni("[infCFe]\nversao=0.07\n[Produto001]\ncProd=1\nCombustivel=1\n[Produto002]\ncProd=2\n"
                              "Combustivel=2\n[ObsFisco001]\nxCampo=c\nxTexto=t\n"));
  ASSERT_EQ(cfe.Det.Count(), 2);
  EXPECT_TRUE(cfe.Det[0]->Prod.EhCombustivel);
  // The value counts, not the presence of the key: 1 marks fuel and 2 does not.
  EXPECT_FALSE(cfe.Det[1]->Prod.EhCombustivel);
  EXPECT_EQ(cfe.infCFe.versaoDadosEnt, Currency::FromRaw(700));
  // Under layout 0.07 the same section fills the list inside InfAdic, and the document's own list
  // stays empty.
  EXPECT_EQ(cfe.InfAdic.obsFisco.Count(), 1);
  EXPECT_EQ(cfe.obsFisco.Count(), 0);
}

// Failures come in two forms. Text that is no INI and a path that does not exist throw, while a
// bad value inside a readable INI returns false.
TEST(CFe, IniErrors) {
  TCFe cfe;
  EXPECT_THROW(cfe.LoadFromIni("<CFe/>"), Exception);
  EXPECT_THROW(cfe.LoadFromIni("/nao/existe/venda.ini"), Exception);
  // A value past the money range empties the document.
  PresetSAT(cfe);
  // The presets loaded just before are lost as well, so after a false result the document must be
  // set up again before it is used.
  EXPECT_FALSE(cfe.LoadFromIni("[Total]\nvCFe=1e30\n"));
  EXPECT_TRUE(cfe.ide.CNPJ.empty());
}

}  // namespace
