// The document model: defaults, the version rule, the lists and deep copies.
#include "fiscal/nfe/model/vuzNFe.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/CodePages.h"
#include "platform/SysUtils.h"

namespace {

// Checks the NF-e model: starting values, the version fallback, the lists that own their items,
// and copying by Assign or by assignment of a list. PreencherDocumento puts data at many nested
// levels, and the copy test destroys that source before looking at the result, so any sharing
// between the two would show. The last test goes through SetXMLString and needs the nfe.xml file
// under QUORSYS_TEST_DATA_DIR.
TEST(vuzNFe, DocumentoNovoTemOsPadroes) {
  TNFe nfe;
  EXPECT_EQ(nfe.infNFe.Versao, 0);
  EXPECT_EQ(nfe.infNFe.GetVersao(), 2.00);
  EXPECT_EQ(nfe.infNFe.VersaoStr(), "versao=\"2.00\"");
  EXPECT_EQ(nfe.Emit.EnderEmit.cPais, 1058);
  EXPECT_EQ(nfe.Emit.EnderEmit.xPais, "BRASIL");
  EXPECT_EQ(nfe.Dest.EnderDest.cPais, 1058);
  EXPECT_EQ(nfe.Dest.EnderDest.xPais, "BRASIL");
  EXPECT_EQ(nfe.Retirada.cPais, 0);
  EXPECT_EQ(nfe.Entrega.cPais, 0);
  EXPECT_EQ(nfe.Retirada.xPais, "");
  EXPECT_EQ(nfe.Emit.CRT, crtRegimeNormal);
  EXPECT_EQ(nfe.pag.vTroco, Currency(0));
  EXPECT_EQ(nfe.Transp.modFrete, mfContaEmitente);
  EXPECT_EQ(nfe.Ide.indIntermed, iiSemOperacao);
  EXPECT_EQ(nfe.Dest.indIEDest, inContribuinte);
  for (int n : {nfe.Det.Count(), nfe.autXML.Count(), nfe.Ide.NFref.Count(), nfe.Transp.Vol.Count(),
                nfe.Transp.Reboque.Count(), nfe.Cobr.Dup.Count(), nfe.pag.Count(), nfe.InfAdic.obsCont.Count(),
                nfe.InfAdic.obsFisco.Count(), nfe.InfAdic.procRef.Count(), nfe.cana.fordia.Count(),
                nfe.cana.deduc.Count()})
    EXPECT_EQ(n, 0);
}

TEST(vuzNFe, RegraDaVersao) {
  TInfNFe inf;
  // Both 0, the initial value, and -1 count as no version, and GetVersao then answers 2.00 while
  // the field keeps what it was given.
  inf.Versao = -1;
  EXPECT_EQ(inf.GetVersao(), 2.00);
  EXPECT_EQ(inf.VersaoStr(), "versao=\"2.00\"");
  inf.Versao = 4;
  EXPECT_EQ(inf.GetVersao(), 4);
  EXPECT_EQ(inf.VersaoStr(), "versao=\"4.00\"");
  inf.Versao = 3.1;
  // The attribute text has two decimals, so 3.1 must be written as 3.10.
  EXPECT_EQ(inf.VersaoStr(), "versao=\"3.10\"");

  TInfNFe semVersao, copia;
  semVersao.ID = "NFe123";
  copia.Assign(semVersao);
  // Assign stores the effective version, not the raw field: the source still holds 0 and the copy
  // receives 2.00. Comparing the two Versao fields after a copy can therefore show a difference.
  EXPECT_EQ(copia.Versao, 2.00);
  EXPECT_EQ(copia.ID, "NFe123");
}

TEST(vuzNFe, ItemNovoTemOsPadroes) {
  TNFe nfe;
  TDetCollectionItem* item = nfe.Det.New();
  EXPECT_EQ(item->Prod.indEscala, ieNenhum);
  EXPECT_EQ(item->Prod.IndTot, itSomaTotalNFe);
  // A new item starts with a real tax code, cst00, while CSOSN starts with an explicit empty
  // value. CST alone cannot tell an item that was never filled from one set to cst00.
  EXPECT_EQ(item->Imposto.ICMS.CST, cst00);
  EXPECT_EQ(item->Imposto.ICMS.CSOSN, csosnVazio);
  EXPECT_EQ(item->Imposto.ISSQN.cSitTrib, ISSQNcSitTribVazio);
  EXPECT_EQ(item->Prod.comb.cProdANP, 0);
  for (int n : {item->Prod.DI.Count(), item->Prod.NVE.Count(), item->Prod.detExport.Count(),
                item->Prod.rastro.Count(), item->Prod.med.Count(), item->Prod.arma.Count()})
    EXPECT_EQ(n, 0);

  TpagCollectionItem* pag = nfe.pag.Add();
  EXPECT_EQ(pag->indPag, ipNenhum);
  EXPECT_EQ(pag->tBand, bcNaoInformada);
  // The number is fixed as well as the name, so reordering the enumeration cannot change it
  // unnoticed.
  EXPECT_EQ(static_cast<int>(pag->tBand), 255);
  EXPECT_EQ(pag->tPag, fpDinheiro);
}

TEST(vuzNFe, ListasNewAddESetItem) {
  TDetCollection det;
  // Add and New both append an item and return the pointer that the list holds, so the caller
  // fills it in place and must not free it.
  TDetCollectionItem* a = det.Add();
  EXPECT_EQ(det.GetItem(det.Count() - 1), a);
  TDetCollectionItem* b = det.New();
  EXPECT_EQ(det.Count(), 2);
  EXPECT_EQ(det[1], b);

  // SetItem puts the new item in place and frees the one that was there.
  auto* novo = new TDetCollectionItem;
  novo->Prod.cProd = "NOVO";
  det.SetItem(0, novo);
  EXPECT_EQ(det[0]->Prod.cProd, "NOVO");
  EXPECT_EQ(det.Count(), 2);
  // With two items the valid indexes are 0 and 1; the count itself is already out of range and
  // raises EListError.
  EXPECT_THROW(det.GetItem(2), EListError);
}

TEST(vuzNFe, CombDescricao) {
  TveicProd veic;
  // A one-digit code is padded before the lookup, so 2 and 02 give the same text. A code without a
  // description, such as 19, AB or the empty string, is returned unchanged and does not raise.
  const std::pair<std::string, std::string> casos[] = {
      {"02", "02 - GASOLINA"}, {"2", "02 - GASOLINA"}, {"18", "18 - GASOLINA/ELETRICO"},
      {"19", "19"},           {"AB", "AB"},           {"", ""},
  };
  for (const auto& [tpComb, esperado] : casos) {
    veic.tpComb = tpComb;
    EXPECT_EQ(veic.CombDescricao(), esperado) << tpComb;
  }
}

// A document whose every level carries data, to see the copy reach each one.
void PreencherDocumento(TNFe& nfe) {
  nfe.infNFe.Versao = 4;
  nfe.Ide.natOp = "VENDA";
  nfe.Ide.NFref.New()->refNFe = "35200111222333000181550010000000011000000016";
  nfe.Ide.dEmiUTC = "-02:00";
  nfe.Emit.xNome = "EMITENTE";
  nfe.autXML.New()->CNPJCPF = "11144477735";
  // Values vary with i, so an item copied twice or out of order is noticed: pGLP runs 10, 20, 30
  // and the ICMS vBC 100, 200, 300.
  for (int i = 1; i <= 3; ++i) {
    TDetCollectionItem* item = nfe.Det.New();
    item->Prod.nItem = i;
    item->Prod.cProd = "P" + std::to_string(i);
    item->Prod.DI.New()->adi.New()->nAdicao = i;
    item->Prod.comb.cProdANP = 210203001;
    item->Prod.comb.pGLP = Currency(10 * i);
    item->Prod.comb.vPart = Currency(i);
    item->Prod.comb.encerrante.nBico = i;
    item->Imposto.ICMS.vBC = Currency(100 * i);
  }
  nfe.Transp.Vol.New()->Lacres.New()->nLacre = "L1";
  // vTroco belongs to the payment collection, so a copy that only walked the items would lose it.
  nfe.pag.vTroco = Currency(5);
  nfe.pag.New()->vPag = Currency(20);
  nfe.InfAdic.obsCont.New()->xCampo = "Campo";
  nfe.cana.fordia.New()->dia = 3;
  nfe.signature.DigestValue = "DIGEST";
  nfe.procNFe.nProt = "135240000000001";
  nfe.procNFe.dhRecbtoUTC = "-03:00";
  nfe.infNFeSupl.qrCode = "QR";
  nfe.infRespTec.CNPJ = "11222333000181";
}

TEST(vuzNFe, AssignCopiaODocumentoInteiroSemPartilhar) {
  auto origem = std::make_unique<TNFe>();
  PreencherDocumento(*origem);
  TNFe copia;
  copia.Det.New();  // replaced by the copy
  copia.Assign(*origem);
  // Kept only to compare addresses. The reset below frees the item, so this pointer must not be
  // dereferenced.
  const TDetCollectionItem* primeiroDaOrigem = origem->Det[0];
  origem.reset();  // the copy must not depend on the source

  ASSERT_EQ(copia.Det.Count(), 3);
  EXPECT_NE(copia.Det[0], primeiroDaOrigem);
  for (int i = 0; i < 3; ++i) {
    const TDetCollectionItem& item = *copia.Det[i];
    EXPECT_EQ(item.Prod.cProd, "P" + std::to_string(i + 1));
    EXPECT_EQ(item.Prod.DI[0]->adi[0]->nAdicao, i + 1);
    EXPECT_EQ(item.Imposto.ICMS.vBC, Currency(100 * (i + 1)));
    // Every field of the fuel group is copied.
    EXPECT_EQ(item.Prod.comb.pGLP, Currency(10 * (i + 1)));
    EXPECT_EQ(item.Prod.comb.vPart, Currency(i + 1));
    EXPECT_EQ(item.Prod.comb.encerrante.nBico, i + 1);
  }
  EXPECT_EQ(copia.infNFe.Versao, 4);
  EXPECT_EQ(copia.Ide.NFref[0]->refNFe, "35200111222333000181550010000000011000000016");
  EXPECT_EQ(copia.Ide.dEmiUTC, "-02:00");
  EXPECT_EQ(copia.autXML[0]->CNPJCPF, "11144477735");
  EXPECT_EQ(copia.Transp.Vol[0]->Lacres[0]->nLacre, "L1");
  EXPECT_EQ(copia.pag.vTroco, Currency(5));
  EXPECT_EQ(copia.pag[0]->vPag, Currency(20));
  EXPECT_EQ(copia.InfAdic.obsCont[0]->xCampo, "Campo");
  EXPECT_EQ(copia.cana.fordia[0]->dia, 3);
  EXPECT_EQ(copia.signature.DigestValue, "DIGEST");
  EXPECT_EQ(copia.procNFe.nProt, "135240000000001");
  EXPECT_EQ(copia.procNFe.dhRecbtoUTC, "-03:00");
  EXPECT_EQ(copia.infNFeSupl.qrCode, "QR");
  EXPECT_EQ(copia.infRespTec.CNPJ, "11222333000181");
  // PreencherDocumento never sets this field, so the check shows that a default survives the copy
  // too.
  EXPECT_EQ(copia.Emit.EnderEmit.cPais, 1058);
}

TEST(vuzNFe, AssignDeDocumentoSemVersaoGuardaDoisPontoZero) {
  TNFe origem, copia;
  copia.Assign(origem);
  EXPECT_EQ(copia.infNFe.Versao, 2.00);
}

TEST(vuzNFe, AssignDePagamentosTrocaALista) {
  TpagCollection origem, destino;
  origem.vTroco = Currency(5);
  origem.New()->tPag = fpCartaoCredito;
  origem.New()->vPag = Currency(12.5);
  // The target starts longer than the source, three items against two, so leftovers would show in
  // the count.
  for (int i = 0; i < 3; ++i) destino.New()->xPag = "ANTIGO";

  destino.Assign(origem);
  ASSERT_EQ(destino.Count(), 2);
  EXPECT_EQ(destino.vTroco, Currency(5));
  EXPECT_EQ(destino[0]->tPag, fpCartaoCredito);
  EXPECT_EQ(destino[1]->vPag, Currency(12.5));
  // The source item has no xPag, so an empty value here proves that ANTIGO did not survive from
  // the replaced entry.
  EXPECT_EQ(destino[1]->xPag, "");
  EXPECT_NE(destino[0], origem[0]);
}

// Writing a list property copies the given list's items; the given list stays
// with the caller, intact.
TEST(vuzNFe, AtribuirUmaListaCopiaOsItens) {
  TNFe nfe;
  TautXMLCollection dada;
  dada.New()->CNPJCPF = "11222333000181";
  nfe.autXML = dada;
  ASSERT_EQ(nfe.autXML.Count(), 1);
  // Different addresses mean each list owns its own item; a shared pointer would be freed by both.
  EXPECT_NE(nfe.autXML[0], dada[0]);
  EXPECT_EQ(dada.Count(), 1);
  EXPECT_EQ(nfe.autXML[0]->CNPJCPF, "11222333000181");
}

// The document filled from XML text in the 8-bit code page, through the reader.
TEST(vuzNFe, SetXMLStringLeODocumento) {
  const std::string xml = ReadFileBytes(std::string(QUORSYS_TEST_DATA_DIR) + "/nfe.xml");
  TNFe nfe;
  nfe.SetXMLString(Utf8ToAnsi(xml));
  // The ID keeps the NFe prefix before the 44 digits of the key. The document number inside that
  // key, 000004567, matches the nNF of 4567 checked next.
  EXPECT_EQ(nfe.infNFe.ID, "NFe35240311222333000181550010000045671102030409");
  EXPECT_EQ(nfe.Ide.nNF, 4567);
  EXPECT_EQ(nfe.Ide.dEmiUTC, "-03:00");
  EXPECT_EQ(nfe.Emit.xNome, "MERCADO EXEMPLO LTDA");
  EXPECT_EQ(nfe.Dest.EnderDest.xMun, "RIO DE JANEIRO");
  ASSERT_EQ(nfe.Det.Count(), 6);
  EXPECT_EQ(nfe.Det[4]->Prod.veicProd.chassi, "9BWZZZ377VT004251");
  EXPECT_EQ(nfe.Cobr.Dup.Count(), 2);

  TNFe quebrada;
  // A version that is not a number stops the read with an exception and does not fall back to
  // 2.00, which is kept for a version that was never set.
  EXPECT_THROW(quebrada.SetXMLString("<NFe><infNFe versao=\"x\" Id=\"NFe1\"></infNFe></NFe>"), Exception);
}

}  // namespace
