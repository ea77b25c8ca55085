// The DANFE printer interface: its two-way link to the NF-e component, the
// print operations a concrete printer leaves out, and the printed texts.
#include "fiscal/nfe/VexoNFeDANFEClass.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "fiscal/dfe/tests/MensagemTeste.h"
#include "testing/nfe/NFeComponenteTeste.h"

using teste::Mensagem;

namespace {

// A printer of the report engine's kind: it prints the DANFE only.
class TImpressoraTeste : public TVexoDFeDANFeReport {
public:
  // The name returned here is the one that the messages for operations left out must show, so it
  // differs from the C++ class name on purpose of the test below.
  std::string ClassName() const override { return "TVexoNFeDANFCEFR"; }
  void ImprimirDANFE(TNFe* ANFe) override {
    // The call is recorded before the simulated failure, with the value Cancelada has at that
    // moment. The flag is reset afterwards, so it could not be checked later from the printer
    // itself.
    Impressas.push_back({ANFe, Cancelada});
    if (Falhar) throw std::runtime_error("impressora desligada");
  }
  struct TImpressao {
    TNFe* NFe;
    bool Cancelada;
  };
  std::vector<TImpressao> Impressas;
  bool Falhar = false;
};

// The link can be made from either side, and each side must then report the other. Moving the
// printer to a second component has to clear the pointer held by the first, or two components
// would claim one printer.
TEST(VexoNFeDANFE, VinculoNosDoisSentidos) {
  TVexoNFe nfe;
  TImpressoraTeste danfe;
  danfe.SetVexoNFE(&nfe);
  EXPECT_EQ(nfe.DANFE(), &danfe);
  EXPECT_EQ(danfe.VexoNFe(), &nfe);

  TVexoNFe outra;
  outra.SetDANFE(&danfe);  // the printer leaves the first component
  EXPECT_EQ(nfe.DANFE(), nullptr);
  EXPECT_EQ(danfe.VexoNFe(), &outra);

  outra.SetDANFE(nullptr);
  EXPECT_EQ(danfe.VexoNFe(), nullptr);
}

// The setter takes a general component and checks its type before it changes anything, so a
// refused call leaves the earlier link whole on the printer's side.
TEST(VexoNFeDANFE, ComponenteDeOutroTipoERecusado) {
  TVexoNFe nfe;
  TImpressoraTeste danfe;
  danfe.SetVexoNFE(&nfe);
  TVexoComponent qualquer;
  EXPECT_EQ(Mensagem([&] { danfe.SetVexoNFE(&qualquer); }), "VexoDANFE.NFE deve ser do tipo TVexoNFe");
  EXPECT_EQ(danfe.VexoNFe(), &nfe);  // the old link stays
}

// Either object may be destroyed first. The inner scopes end one side while the other lives on,
// and the survivor must hold null and not a dangling pointer.
TEST(VexoNFeDANFE, QuemSaiDesfazOVinculo) {
  TImpressoraTeste danfe;
  {
    TVexoNFe nfe;
    nfe.SetDANFE(&danfe);
  }
  EXPECT_EQ(danfe.VexoNFe(), nullptr);

  TVexoNFe nfe;
  {
    TImpressoraTeste temporaria;
    nfe.SetDANFE(&temporaria);
  }
  EXPECT_EQ(nfe.DANFE(), nullptr);
}

TEST(VexoNFeDANFE, OperacoesNaoImplementadasNomeiamAClasse) {
  TImpressoraTeste danfe;
  std::stringstream pdf;
  // The message joins the operation's name with what ClassName() returns, so a concrete printer
  // that overrides it is named correctly even though the base class raises the error.
  EXPECT_EQ(Mensagem([&] { danfe.ImprimirDANFEPDF(pdf); }), "ImprimirDANFEPDF não implementado em: TVexoNFeDANFCEFR");
  EXPECT_EQ(Mensagem([&] { danfe.ImprimirEVENTO(); }), "ImprimirEVENTO não implementado em: TVexoNFeDANFCEFR");
  EXPECT_EQ(Mensagem([&] { danfe.ImprimirINUTILIZACAOPDF(); }),
            "ImprimirINUTILIZACAOPDF não implementado em: TVexoNFeDANFCEFR");
  TVexoDFeDANFeReport base;
  EXPECT_EQ(Mensagem([&] { base.ImprimirDANFEResumido(); }),
            "ImprimirDANFEResumido não implementado em: TVexoDFeDANFeReport");
  // In the base class even the plain DANFE is left to the concrete printer, and calling it raises
  // as well.
  EXPECT_THROW(base.ImprimirDANFE(), EVexoNFeException);
}

// Cancelada is true only while the print runs. It must be reset on the way out of an exception
// too, or the next ordinary print would come out marked as cancelled.
TEST(VexoNFeDANFE, CanceladoVoltaAFalsoMesmoNaFalha) {
  TImpressoraTeste danfe;
  danfe.ImprimirDANFECancelado();
  ASSERT_EQ(danfe.Impressas.size(), 1u);
  EXPECT_TRUE(danfe.Impressas[0].Cancelada);
  EXPECT_FALSE(danfe.Cancelada);

  danfe.Falhar = true;
  EXPECT_THROW(danfe.ImprimirDANFECancelado(), std::runtime_error);
  EXPECT_FALSE(danfe.Cancelada);
}

TEST(VexoNFeDANFE, DocumentosEListaImprimemPeloDANFEAssociado) {
  nfeteste::TNFeConfigurada ambiente;
  NotaFiscal& nota = ambiente.NovaVenda();
  // With no printer linked, a single document names the component after its own model, here the
  // NFC-e, while the list uses the general DANFE text.
  EXPECT_EQ(Mensagem([&] { nota.Imprimir(); }), "Componente DANFCe não associado.");
  EXPECT_EQ(Mensagem([&] { ambiente.NFe.NotasFiscais().Imprimir(); }), "Componente DANFE não associado.");
  EXPECT_THROW(ambiente.NFe.ImprimirEvento(), EVexoDFeException);

  TImpressoraTeste danfe;
  ambiente.NFe.SetDANFE(&danfe);
  // A single document passes its own NFe to the printer. The list passes null, which the printer
  // has to take as a request for all loaded documents.
  nota.Imprimir();
  ambiente.NFe.NotasFiscais().ImprimirCancelado();
  ASSERT_EQ(danfe.Impressas.size(), 2u);
  EXPECT_EQ(danfe.Impressas[0].NFe, &nota.NFe);
  EXPECT_EQ(danfe.Impressas[1].NFe, nullptr);  // every loaded document
  EXPECT_TRUE(danfe.Impressas[1].Cancelada);
}

TEST(VexoNFeDANFE, NovaNotaTomaOTipoDoDANFE) {
  nfeteste::TNFeConfigurada ambiente;
  TImpressoraTeste danfe;
  // The type is set on the printer before it is linked. A note added afterwards takes it as its
  // tpImp.
  danfe.SetTipoDANFE(tiNFCe);
  ambiente.NFe.SetDANFE(&danfe);
  EXPECT_EQ(ambiente.NFe.NotasFiscais().Add()->NFe.Ide.tpImp, tiNFCe);
}

TEST(VexoNFeDANFE, PastaDoPDFSegueOsSeparadoresDosArquivos) {
  nfeteste::TNFeConfigurada ambiente;
  TImpressoraTeste danfe;
  EXPECT_EQ(danfe.GetSeparadorPathPDF("/tmp/pdf"), "/tmp/pdf");  // no component
  ambiente.NFe.SetDANFE(&danfe);
  EXPECT_EQ(danfe.GetSeparadorPathPDF("/tmp/pdf"), "/tmp/pdf");  // no document

  ambiente.NovaVenda();
  TArquivosConfNFe& arquivos = ambiente.NFe.Configuracoes().Arquivos();
  // The PDF folder follows the separators set for the files of the documents. Under the base come
  // the CNPJ, then the month of emission and then the model literal, which gives
  // pdf/<CNPJ>/202403/NFCe/. GetPathPDF ends with the delimiter.
  arquivos.EmissaoPathNFe = true;
  arquivos.AdicionarLiteral = true;
  arquivos.SepararPorCNPJ = true;
  danfe.SetPathPDF(ambiente.Pasta.File("pdf"));
  danfe.UsaSeparadorPathPDF = true;
  EXPECT_EQ(danfe.GetPathPDF(),
            ambiente.Pasta.File("pdf") + "/" + fake::TestCertificates::kShopCnpj + "/202403/NFCe/");  // the sale's month
}

TEST(VexoNFeDANFE, TextosImpressos) {
  TImpressoraTeste danfe;
  EXPECT_EQ(danfe.SeparadorDetalhamentos(), "\r\n");
  danfe.QuebraLinhaEmDetalhamentos = false;
  EXPECT_EQ(danfe.SeparadorDetalhamentos(), " - ");

  danfe.ImprimeCodigoEan = true;
  // The first argument is the EAN and the second is the shop's own code. "SEM GTIN" counts as no
  // EAN, so the own code is printed, and both are trimmed.
  EXPECT_EQ(danfe.ManterCodigo("SEM GTIN", " 123 "), "123");
  EXPECT_EQ(danfe.ManterCodigo(" 7891000100103 ", "123"), "7891000100103");
  danfe.ImprimeCodigoEan = false;
  EXPECT_EQ(danfe.ManterCodigo("7891000100103", "123"), "123");

  EXPECT_EQ(danfe.ManterNomeImpresso("RAZAO", "FANTASIA"), "RAZAO");
  danfe.ImprimeNomeFantasia = true;
  EXPECT_EQ(danfe.ManterNomeImpresso("RAZAO", "FANTASIA"), "FANTASIA");
  // An empty trade name falls back to the company name even with the option on.
  EXPECT_EQ(danfe.ManterNomeImpresso("RAZAO", ""), "RAZAO");

  EXPECT_EQ(danfe.ManterUnidades(" UN ", " CX "), "UN\r\nCX");
  EXPECT_EQ(danfe.ManterUnidades("UN", " "), "UN");
  // Sets three decimals for quantities. Unit values keep their own setting, which is why 1.5 still
  // prints as "1,50".
  danfe.CasasDecimais().SetqCom(3);
  EXPECT_EQ(danfe.ManterQuantidades(2, 0), "2,000");
  // The second quantity is the taxable one. When it is zero it is left out along with its line
  // break, and otherwise it goes on a second line.
  EXPECT_EQ(danfe.ManterQuantidades(2, 12), "2,000\r\n12,000");
  EXPECT_EQ(danfe.ManterValoresUnitarios(1.5, 0), "1,50");

  EXPECT_EQ(danfe.TrataDocumento(""), "");
  // The kind of document is told by its length, 11 digits for CPF and 14 for CNPJ. The result
  // starts with a space so that it can be appended to other text.
  EXPECT_EQ(danfe.TrataDocumento("12345678909"), " CPF: 123.456.789-09");
  EXPECT_EQ(danfe.TrataDocumento("12345678000195"), " CNPJ: 12.345.678/0001-95");

  // With the net total on, the discount is taken off: 10 - 1.5 = 8.50. With it off, the gross
  // value is printed.
  EXPECT_EQ(danfe.ManterVprod(10, 1.5), "8,50");
  danfe.ImprimeTotalLiquido = false;
  EXPECT_EQ(danfe.ManterVprod(10, 1.5), "10,00");
  EXPECT_EQ(danfe.ManterdvTotTrib(12.5), "0,00");
  danfe.ExibeTotalTributosItem = true;
  EXPECT_EQ(danfe.ManterdvTotTrib(12.5), "12,50");
  // Both codes are passed each time, and the tax regime decides which is printed: the CSOSN for
  // Simples Nacional, the CST for the normal regime.
  EXPECT_EQ(danfe.ManterCst(crtSimplesNacional, csosn102, cst00), "102");
  EXPECT_EQ(danfe.ManterCst(crtRegimeNormal, csosn102, cst60), "60");
}

TEST(VexoNFeDANFE, TextosDoDocumento) {
  TImpressoraTeste danfe;
  TNFe nfe;
  // A separator is added only when complementary text follows and the tax office's text does not
  // already end in a semicolon. So "ABC;" stays as it is, "ABC" becomes "ABC; ", and without
  // complement nothing is added.
  nfe.InfAdic.infAdFisco = "ABC;";
  nfe.InfAdic.infCpl = "complemento";
  EXPECT_EQ(danfe.ManterInfAdFisco(nfe), "ABC;");
  nfe.InfAdic.infAdFisco = "ABC";
  EXPECT_EQ(danfe.ManterInfAdFisco(nfe), "ABC; ");
  nfe.InfAdic.infCpl.clear();
  EXPECT_EQ(danfe.ManterInfAdFisco(nfe), "ABC");

  EXPECT_EQ(danfe.ManterInfContr(nfe), "");
  for (auto [campo, texto] : {std::pair{"c1", "t1"}, std::pair{"c2", "t2"}}) {
    TobsContCollectionItem* obs = nfe.InfAdic.obsCont.New();
    obs->xCampo = campo;
    obs->xTexto = texto;
  }
  // Entries are joined by a bare semicolon, and only the last one is followed by "; ".
  EXPECT_EQ(danfe.ManterInfContr(nfe), "c1: t1;c2: t2; ");
  danfe.ImprimeInfContr = false;
  EXPECT_EQ(danfe.ManterInfContr(nfe), "");
  TprocRefCollectionItem* proc = nfe.InfAdic.procRef.New();
  proc->nProc = "123";
  proc->indProc = ipSEFAZ;
  EXPECT_EQ(danfe.ManterProcreferenciado(nfe), "PROCESSO OU ATO CONCESSÓRIO Nº: 123 - ORIGEM: SEFAZ; ");

  TDetCollectionItem* item = nfe.Det.New();
  item->Prod.xProd = "PAO";
  // The additional text is trimmed, and each semicolon in it becomes a line break below the
  // product's name.
  item->infAdProd = " lote 1;validade 2 ";
  EXPECT_EQ(danfe.ManterXProd(nfe, 0), "PAO\r\nlote 1\r\nvalidade 2");
  // Only index 0 exists. An index past the end gives an empty string and does not raise.
  EXPECT_EQ(danfe.ManterXProd(nfe, 1), "");
  danfe.ExibeInforAdicProduto = infSeparadamente;
  EXPECT_EQ(danfe.ManterXProd(nfe, 0), "PAO");
}

}  // namespace
