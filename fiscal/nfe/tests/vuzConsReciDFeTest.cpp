// The receipt answer read into an object that read one before: only this
// answer's protocols, none when it was not processed.
#include "fiscal/nfe/vuzConsReciDFe.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Recibo(int cStat, int Protocolos) {
  std::string texto = "<retConsReciNFe versao=\"4.00\"><tpAmb>2</tpAmb><nRec>351000000012345</nRec><cStat>" +
                      std::to_string(cStat) + "</cStat><xMotivo>x</xMotivo><cUF>35</cUF>";
  for (int i = 1; i <= Protocolos; ++i)
    texto += "<protNFe versao=\"4.00\"><infProt><chNFe>K" + std::to_string(i) + "</chNFe><cStat>100</cStat>"
             "<nProt>13524000001234" + std::to_string(i) + "</nProt></infProt></protNFe>";
  return texto + "</retConsReciNFe>";
}

TEST(RetConsReci, CadaRespostaComOsSeusProtocolos) {
  TRetConsReciDFe retorno;
  retorno.Leitor.Arquivo = Recibo(104, 2);
  ASSERT_TRUE(retorno.LerXML());
  ASSERT_EQ(retorno.ProtDFe.Count(), 2);
  EXPECT_EQ(retorno.ProtDFe.Items(1)->chDFe, "K2");

  ASSERT_TRUE(retorno.LerXML());
  EXPECT_EQ(retorno.ProtDFe.Count(), 2);

  retorno.Leitor.Arquivo = Recibo(105, 0);
  ASSERT_TRUE(retorno.LerXML());
  EXPECT_EQ(retorno.cStat, 105);
  EXPECT_EQ(retorno.ProtDFe.Count(), 0);
}

}  // namespace
