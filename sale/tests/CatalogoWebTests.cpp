// The README's example of the web import file: loaded into a new demo till
// as the README says, and the product it adds sold, paid with the payment
// form it adds.
#include <gtest/gtest.h>

#include <QComboBox>

#include <fstream>

#include "Caixa.h"
#include "Documentos.h"
#include "app/Estado.h"
#include "app/modulo.h"
#include "app/ImportacaoWeb.h"
#include "fiscal/base/VexoUtil.h"
#include "sale/venda.h"

namespace {

// The README's example file: its indented block from "<?xml" to "</sync>".
std::string ExemploDoReadme() {
  std::ifstream readme(std::string(QUORSYS_SOURCE_DIR) + "/README.md");
  std::string linha, xml;
  bool dentro = false;
  while (std::getline(readme, linha)) {
    if (linha.rfind("    <?xml", 0) == 0) dentro = true;
    if (!dentro) continue;
    xml += linha.substr(4) + "\n";
    if (linha == "    </sync>") break;
  }
  return xml;
}

TEST(CatalogoWeb, TheReadmesExampleFileAddsAProductAndAFormThatASaleUses) {
  const std::string exemplo = ExemploDoReadme();
  ASSERT_NE(exemplo.find("</sync>"), std::string::npos) << "o exemplo do README não foi encontrado";

  // A new till as the run command makes it.
  TCaixa caixa("", false);
  ASSERT_EQ(PreparaComoORun(caixa.Pasta, {"-demo"}), 0);
  std::filesystem::copy(std::string(QUORSYS_SOURCE_DIR) + "/caixa", caixa.Pasta,
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing);

  ForceDirectories(caixa.Pasta + "rcv");
  const std::string arquivo = caixa.Pasta + "rcv/RECV0001.xml";
  fake::WriteBinaryFile(arquivo, exemplo);
  ASSERT_EQ(ProximoArquivoWeb(caixa.Pasta + "rcv/"), arquivo);
  ImportaArquivoWeb(caixa.Banco(), arquivo);
  const std::string codigo = caixa.Valor("select codigo from estoque where cod_barra = '7896004000015'").AsString();
  EXPECT_EQ(codigo, "11");  // after the ten demo products

  caixa.Fiscal = 1;  // the till's fiscal instance, as it starts without "/nf"
  caixa.Inicia();
  TfrmVenda& v = caixa.Venda();
  Registra(v, {"7896004000015"});
  ASSERT_TRUE(v.Venda.Aberta) << Mensagem(v);
  const int pix = v.cb_forma1->findText("PIX");
  ASSERT_GE(pix, 0);
  Paga(v, pix, 6.49);
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  EXPECT_EQ(caixa.Valor("select cod_produto from cupom_item").AsString(), codigo);
  EXPECT_EQ(caixa.Valor("select count(*) from cupom_forma where forma = 'PIX'").AsInteger(), 1);
  caixa.Encerra();
}

}  // namespace
