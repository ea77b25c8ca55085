/*
 * Builds a minimal document, writes it with TNFeW and checks pieces of the resulting XML. A test
 * fills the head, adds items and changes only what it studies; Gerar then gathers the writer's
 * result, text and alerts in one TResultado. VerificarGrupoDoItem runs that whole path for a
 * single item. The head must come before the items, and the schema check needs the shared folder.
 */
#include "NFeWItensComum.h"

#include <gtest/gtest.h>

#include "NFeTeste.h"

namespace NFeWItens {

void PreencherDocumento(TNFe& NFe, int Modelo) {
  if (Modelo == 65)
    fake::PreencherNFCe(NFe);
  else
    NFeTeste::PreencherNFe(NFe);
  // The payment of 10 equals the vProd of one unchanged NovoItem; a test with more items or other
  // values has to adjust it if the totals matter.
  TpagCollectionItem* Pagamento = NFe.pag.Add();
  Pagamento->tPag = fpDinheiro;
  Pagamento->vPag = 10;
}

TDetCollectionItem& NovoItem(TNFe& NFe) {
  TDetCollectionItem& Det = *NFe.Det.New();
  TProd& Prod = Det.Prod;
  // New has already added the item, so Count includes it and the first item gets 1.
  Prod.nItem = NFe.Det.Count();
  Prod.cProd = "001";
  Prod.cEAN = "7891000053508";
  Prod.xProd = "CERVEJA LATA 350ML";
  Prod.NCM = "22030000";
  Prod.CFOP = "5102";
  Prod.uCom = "UN";
  Prod.qCom = 1;
  Prod.vUnCom = 10;
  Prod.vProd = 10;
  Prod.cEANTrib = "7891000053508";
  Prod.uTrib = "UN";
  Prod.qTrib = 1;
  Prod.vUnTrib = 10;

  TICMS& ICMS = Det.Imposto.ICMS;
  ICMS.CST = cst00;
  ICMS.modBC = dbiValorOperacao;
  ICMS.vBC = 10;
  ICMS.pICMS = 18;
  // 10 at 18% is 1.80.
  ICMS.vICMS = Currency::FromString("1.80");

  Det.Imposto.PIS.CST = pis01;
  Det.Imposto.PIS.vBC = 10;
  Det.Imposto.PIS.pPIS = Currency::FromString("1.65");
  // 10 at 1.65% is 0.165, written as 0.17 with two decimals.
  Det.Imposto.PIS.vPIS = Currency::FromString("0.17");
  Det.Imposto.COFINS.CST = cof01;
  Det.Imposto.COFINS.vBC = 10;
  Det.Imposto.COFINS.pCOFINS = Currency::FromString("7.6");
  Det.Imposto.COFINS.vCOFINS = Currency::FromString("0.76");
  return Det;
}

TResultado Gerar(TNFeW& Writer) {
  // Overwrites whatever the caller chose for this option; the writer's other options stay as set.
  Writer.Opcoes.GerarTagAssinatura = taSempre;
  TResultado r;
  r.Ok = Writer.GerarXml();
  r.XML = Writer.Gerador.ArquivoFormatoXML;
  // Copied out because the other overload's writer ends with its call.
  for (int i = 0; i < Writer.Gerador.ListaDeAlertas.Count(); ++i) r.Alertas.push_back(Writer.Gerador.ListaDeAlertas[i]);
  return r;
}

TResultado Gerar(TNFe& NFe) {
  TNFeW Writer(NFe);
  return Gerar(Writer);
}

void PrintTo(const TCasoGrupoDoItem& c, std::ostream* os) { *os << c.Nome; }

void VerificarGrupoDoItem(const TCasoGrupoDoItem& c) {
  TNFe NFe;
  PreencherDocumento(NFe);
  c.Preparar(NovoItem(NFe));

  const TResultado r = Gerar(NFe);
  EXPECT_EQ(Trecho(r.XML, c.Inicio, c.Fim), c.Esperado);
  EXPECT_TRUE(r.Ok) << ::testing::PrintToString(r.Alertas);
  // The skip comes after the fragment checks, so these still count without the schemas. GTEST_SKIP
  // returns from this function only, and the calling test goes on.
  if (!SchemaDisponivel()) GTEST_SKIP() << "schemas não encontrados";
  EXPECT_EQ(ValidarNoSchema(r.XML), "") << r.XML;
}

bool SchemaDisponivel() { return !NFeTeste::DiretorioSchemas().empty(); }

std::string ValidarNoSchema(const std::string& XML) { return NFeTeste::ValidarNoSchema(XML, "nfe_v4.00.xsd"); }

std::string Entre(const std::string& Texto, const std::string& Inicio, const std::string& Fim) {
  const size_t i = Texto.find(Inicio);
  if (i == std::string::npos) return "";
  // Searching past Inicio keeps a Fim that also occurs inside Inicio from matching there.
  const size_t f = Texto.find(Fim, i + Inicio.size());
  if (f == std::string::npos) return "";
  return Texto.substr(i, f - i);
}

std::string Trecho(const std::string& Texto, const std::string& Inicio, const std::string& Fim) {
  const size_t i = Texto.find(Inicio);
  if (i == std::string::npos) return "";
  const size_t f = Texto.find(Fim, i + Inicio.size());
  if (f == std::string::npos) return "";
  return Texto.substr(i, f + Fim.size() - i);
}

std::string Alerta(const std::string& Nivel, const std::string& ID, const std::string& TAG,
                   const std::string& Descricao, const std::string& Msg) {
  return "TAG:" + Nivel + " ID:" + ID + "/" + TAG + "(" + Descricao + ") - " + Msg + ".";
}

}  // namespace NFeWItens
