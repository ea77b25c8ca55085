// The till the sale's model is handed: built for a test from a connection
// and fiscal components of its own, with no data module; built by the data
// module in the program, its settings those of the program's state at the
// moment asked.
#include <gtest/gtest.h>

#include "Caixa.h"
#include "CaixaDoModelo.h"
#include "app/Estado.h"
#include "app/modulo.h"
#include "fiscal/nfe/VexoNFe.h"
#include "sale/UFuncoes.h"

TEST(CaixaDaVenda, BuiltFromAConnectionWithNoDataModule) {
  TCaixa caixa;
  caixa.Parametro("NFCE_NUMERO", 41);
  caixa.Parametro("MODULO_NUMPED", 7);
  caixa.Parametro("MODULO_LAVRENCA_NUMBAT", 12);
  caixa.Parametro("TEXTO_RODAPE", "VOLTE SEMPRE");
  caixa.Parametro("NFCE_UF", "RJ");
  TCaixaDoModelo modelo(caixa.Banco());
  ASSERT_EQ(frmmodulo, nullptr);
  const TCaixaDaVenda& till = modelo.Caixa;

  EXPECT_EQ(&till.Banco(), &caixa.Banco());
  EXPECT_EQ(till.NumeroNFCe(), 41);
  EXPECT_EQ(till.NumeroPedidoModulo(), 7);
  EXPECT_EQ(till.NumeroBatidosModulo(), 12);
  EXPECT_EQ(till.NomeDoUsuario(1), "GERENTE");
  EXPECT_EQ(till.NomeDoUsuario(99), "");
  EXPECT_EQ(till.Ajustes().Parametros.TEXTO_RODAPE, "VOLTE SEMPRE");
  EXPECT_EQ(till.Ajustes().Emitente.CNPJ, "11222333000181");
  EXPECT_EQ(till.Ajustes().Emitente.Fantasia, "MERCADO BOM PREÇO");
  EXPECT_EQ(&till.NFCe(), modelo.Fiscais.NFCe.get());

  // The NFC-e settings of the till's row applied to its own component.
  till.ConfigurarNFCe();
  EXPECT_EQ(till.NFCe().Configuracoes().WebServices().UF(), "RJ");

  // What the test sets is what the model reads next.
  modelo.Ajustes.TEF = true;
  modelo.Formas = {{"DINHEIRO", 1, 0}, {"CARTAO CREDITO", 2, 2}};
  EXPECT_TRUE(till.Ajustes().TEF);
  EXPECT_EQ(till.TipoDaForma("CARTAO CREDITO"), 2);
  EXPECT_EQ(till.TipoDaForma("CHEQUE"), -1);
}

TEST(CaixaDaVenda, TheProgramsTillReadsTheProgramsStateWhenAsked) {
  TCaixa caixa;
  caixa.Inicia();
  const TCaixaDaVenda till = frmmodulo->CaixaDaVenda();
  EXPECT_EQ(&till.Banco(), &frmmodulo->Conexao_pdv);
  EXPECT_EQ(&till.NFCe(), frmmodulo->VEXONFCe);
  EXPECT_EQ(till.Retaguarda.Conexao, &frmmodulo->Conexao_server);
  EXPECT_EQ(till.Posto, &frmmodulo->ParametrosPosto);
  EXPECT_EQ(&till.FormasPagamento(), &frmmodulo->tbForma_Pgto);

  const bool tef = bTEF;
  bTEF = !tef;
  EXPECT_EQ(till.Ajustes().TEF, !tef);
  bTEF = tef;
  const std::string gaveta = sPortaGaveta;
  sPortaGaveta = "/dev/gaveta-teste";
  EXPECT_EQ(till.Ajustes().PortaGaveta, "/dev/gaveta-teste");
  sPortaGaveta = gaveta;
  caixa.Parametro("TEXTO_RODAPE", "ATE LOGO");
  EXPECT_EQ(till.Ajustes().Parametros.TEXTO_RODAPE, "ATE LOGO");
  caixa.Parametro("NFCE_NUMERO", 88);
  EXPECT_EQ(till.NumeroNFCe(), 88);
}

// What the sale screen asks of its till: read on the till's database, the
// SAT's receipt among its components, and the data module's routines that
// move the program's state wired to the data module.
TEST(CaixaDaVenda, TheScreensQuestionsGoThroughTheTill) {
  TCaixa caixa;
  caixa.Inicia();
  const TCaixaDaVenda till = frmmodulo->CaixaDaVenda();
  caixa.Parametro("PDV_ABERTO", "SIM");
  caixa.Parametro("HABILITA_MESA", 1);
  EXPECT_EQ(till.SituacaoPDV(), "SIM");
  EXPECT_TRUE(till.MesasHabilitadas());
  caixa.Parametro("PDV_ABERTO", "NAO");
  caixa.Parametro("HABILITA_MESA", 0);
  EXPECT_EQ(till.SituacaoPDV(), "NAO");
  EXPECT_FALSE(till.MesasHabilitadas());
  EXPECT_EQ(&till.Extrato(), frmmodulo->VexoSATExtratoFortes);

  iCodSuper = 0;
  EXPECT_FALSE(till.GerenteLiberou("1111", "4"));
  EXPECT_TRUE(till.GerenteLiberou("4321", "4"));
  EXPECT_EQ(iCodSuper, 1);
  emitente_cnpj.clear();
  EXPECT_TRUE(till.CarregaEmitente());
  EXPECT_EQ(emitente_cnpj, "11222333000181");
  caixa.Parametro("TEXTO_RODAPE", "NOVO RODAPE");
  till.RelerParametros();
  EXPECT_EQ(ParametrosCaixa.TEXTO_RODAPE, "NOVO RODAPE");
  // No e-mail server set: the data module's failure comes back.
  EXPECT_NE(till.EnviarEmail("Assunto", "Texto", "", "cliente@exemplo.com.br").find("servidor de e-mail"),
            std::string::npos);
}

// The receipt printer is the till's: every copy of the program's till, made
// before or after the printer was, prints on the one printer of the data
// module; a test's till, and its copies, on one of their own.
TEST(CaixaDaVenda, TheProgramsTillCopiesShareOnePrinterATestTillHasItsOwn) {
  TCaixa caixa;
  caixa.Inicia();
  const TCaixaDaVenda antes = frmmodulo->CaixaDaVenda();
  TImpressao& doPrograma = ImpressaoDoCaixa(frmmodulo->CaixaDaVenda());
  EXPECT_EQ(&ImpressaoDoCaixa(antes), &doPrograma);
  EXPECT_EQ(&ImpressaoDoCaixa(frmmodulo->CaixaDaVenda()), &doPrograma);

  TCaixaDoModelo modelo(caixa.Banco());
  const TCaixaDaVenda copia = modelo.Caixa;
  TImpressao& doTeste = ImpressaoDoCaixa(modelo.Caixa);
  EXPECT_NE(&doTeste, &doPrograma);
  EXPECT_EQ(&ImpressaoDoCaixa(copia), &doTeste);
}
