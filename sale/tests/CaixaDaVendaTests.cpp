// The till the sale's model is handed: built for a test from a connection
// and fiscal components of its own, with no data module; built by the data
// module in the program, its settings the data module's one object.
#include <gtest/gtest.h>

#include <map>
#include <type_traits>
#include <utility>
#include <vector>

#include "Caixa.h"
#include "CaixaDoModelo.h"
#include "app/Estado.h"
#include "app/modulo.h"
#include "fiscal/nfe/VexoNFe.h"
#include "platform/IniFiles.h"
#include "sale/UFuncoes.h"

// The sale reads the till's settings and writes none: its till hands them
// read-only, what the shop changes going through the data module.
static_assert(std::is_const_v<std::remove_reference_t<decltype(std::declval<TCaixaDaVenda&>().Ajustes())>>);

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

// Every field of the program's settings is what the data module's start
// read from PARAMETROS, CONFIG, EMITENTE, FORMAS and cfg/cfg.ini (each set to
// a value of its own here), or, for what the login, the data module's
// routines the sale screen calls and the till's opening write later, its
// value before them; and every till the data module builds reads that one
// object.
TEST(CaixaDaVenda, TheProgramsTillReadsTheProgramsStateWhenAsked) {
  TCaixa caixa;
  const std::map<std::string, Variant> parametros = {
      {"COD_CAIXA", 7},           {"IMPRESSORA_TIPO", 1},     {"GAVETA_TIPO", 1},           {"DANFE_COPIAS", 3},
      {"IDENTIFICA_VENDEDOR", 4}, {"SOLICITA_ID_CUPOM", 5},   {"BLOCK_ESTQ_NEG", 0},        {"FECHAMENTO_AGRUPARVENDEDOR", 0},
      {"EXIBE_ESTQ_VENDA", 0},    {"WEB", 0},                 {"DESC_ACRES", "DA"},         {"HAB_POSTO", 0},
      {"IMP_FECHAMENTO", 0},      {"TIPODANFENFCE", 2},       {"HAB_TOUCH", 0},             {"BALANCA_MODELO", 1},
      {"BALANCA_TIMEOUT", 9},     {"AUTORIZA_CAN_ITEM", 0},   {"AUTORIZA_CAN_CUPOM", 0},    {"AUTORIZA_DESC_ACRES", 0},
      {"AUTORIZA_FECHAMENTO", 0}, {"CADASTRA_CRED", 0},       {"BALANCA_NDIGITOS", 6},      {"HAB_LOGO", 0},
      {"CAMINHO_LOGO", "/logo/teste.png"}, {"MODULO_ATIVADO", 0}, {"CONFERE_CASA_DECIMAL", 1}, {"HAB_TEF", 0},
      {"EMAIL_OP", "1"},          {"TEXTO_RODAPE", "RODAPE DO TESTE"}};
  for (const auto& [coluna, valor] : parametros) caixa.Parametro(coluna, valor);
  // The shop's row of CONFIG (the key-value rows come after it).
  caixa.Executa("insert into config (codigo) values (1)");
  caixa.Executa(
      "update config set SENHA_DESCONTO = 1, DESCONTO_MAXIMO = 12.5, COMPROVANTE_CREDIARIO = 1, "
      "COMPROVANTE_CREDIARIO_PRODUTO = 1, TOTALIZADOR_NF_RECEBIMENTO = 'T1', NOME_TOTALIZADOR_NF_RECEBIMENTO = 'RECEB', "
      "TOTALIZADOR_SANGRIA = 'S1', TOTALIZADOR_SUPRIMENTO = 'U1', MUDA_QTDE = 1, MUDA_UNITARIO = 1, MUDA_TOTAL = 1, "
      "USA_TEF_TECBAN = 1");
  TIniFile(caixa.Pasta + "cfg/cfg.ini").WriteString("Impressora", "Serial", "BAUD=9600 PARITY=N");
  TIniFile(caixa.Pasta + "cfg/cfg.ini").WriteString("Impressora", "Pausa", "7");
  caixa.Inicia();
  const TAjustesVenda& a = frmmodulo->Ajustes;
  auto sim = [](bool b) { return std::string(b ? "sim" : "não"); };
  const std::vector<std::pair<std::string, std::pair<std::string, std::string>>> campos = {
      {"Caixa", {IntToStr(a.Caixa), "7"}},
      {"Serie", {a.Serie, "CX007"}},
      {"Fiscal", {IntToStr(a.Fiscal), "0"}},
      {"Firebird", {sim(a.Firebird), "não"}},
      {"CaixaAberto", {sim(a.CaixaAberto), "sim"}},  // the fixture opens the till
      {"AberturaCaixa", {FloatToStr(a.AberturaCaixa), "0"}},
      {"Data", {FloatToStr(a.Data), FloatToStr(Date())}},
      {"AberturaOperador", {FloatToStr(a.AberturaOperador), "0"}},
      {"Operador", {IntToStr(a.Operador), "0"}},
      {"NomeOperador", {a.NomeOperador, ""}},
      {"Supervisor", {IntToStr(a.Supervisor), "0"}},
      {"Impressora.Tipo", {IntToStr(a.Impressora.Tipo), IntToStr(NaoFiscal)}},
      {"Impressora.Serial", {a.Impressora.Serial, "BAUD=9600 PARITY=N"}},
      {"Impressora.Pausa", {IntToStr(a.Impressora.Pausa), "7"}},
      {"Impressora.LinhasFinal", {IntToStr(a.Impressora.LinhasFinal), "5"}},
      {"Gaveta", {IntToStr(a.Gaveta), IntToStr(GavImpNaoFiscal)}},
      {"DigitosBalanca", {IntToStr(a.DigitosBalanca), "6"}},
      // The scale's port does not open here: its timeout is not taken.
      {"TempoBalanca", {IntToStr(a.TempoBalanca), "0"}},
      {"ModeloTeclado", {IntToStr(a.ModeloTeclado), "0"}},
      {"Touch", {sim(a.Touch), "sim"}},
      {"Parametros.TEXTO_RODAPE", {a.Parametros.TEXTO_RODAPE, "RODAPE DO TESTE"}},
      {"Parametros.IMPRESSORA_TIPO", {IntToStr(a.Parametros.IMPRESSORA_TIPO), "1"}},
      {"Parametros.CONFERE_CASA_DECIMAL", {IntToStr(a.Parametros.CONFERE_CASA_DECIMAL), "1"}},
      {"CopiasDanfe", {IntToStr(a.CopiasDanfe), "3"}},
      {"Parametros.IDENTIFICA_VENDEDOR", {IntToStr(a.Parametros.IDENTIFICA_VENDEDOR), "4"}},
      {"IdentificaCodCupom", {IntToStr(a.IdentificaCodCupom), "5"}},
      {"BloqueiaEstoqueNegativo", {sim(a.BloqueiaEstoqueNegativo), "sim"}},
      {"FechamentoAgrupaVendedor", {sim(a.FechamentoAgrupaVendedor), "sim"}},
      // The shop's defaults, applied once per database, show no stock.
      {"ExibirEstoque", {sim(a.ExibirEstoque), "não"}},
      {"Web", {sim(a.Web), "sim"}},
      {"Posto", {sim(a.Posto), "sim"}},
      {"ImprimeFechamento", {sim(a.ImprimeFechamento), "sim"}},
      {"DescontoAcrescimo", {a.DescontoAcrescimo, "DA"}},
      {"TipoDanfe", {a.TipoDanfe, " 48mm"}},
      {"SenhaCancelaItem", {sim(a.SenhaCancelaItem), "sim"}},
      {"SenhaCancelaCupom", {sim(a.SenhaCancelaCupom), "sim"}},
      {"SenhaDescontoAcrescimo", {sim(a.SenhaDescontoAcrescimo), "sim"}},
      {"SenhaFechamento", {sim(a.SenhaFechamento), "sim"}},
      {"CadastraCrediario", {sim(a.CadastraCrediario), "sim"}},
      {"LogoHabilitado", {sim(a.LogoHabilitado), "sim"}},
      {"CaminhoLogo", {a.CaminhoLogo, "/logo/teste.png"}},
      {"CasasDecimais", {IntToStr(a.CasasDecimais), "3"}},
      {"TEF", {sim(a.TEF), "sim"}},
      {"TEFTecBan", {sim(a.TEFTecBan), "sim"}},
      {"EmailFechamento", {sim(a.EmailFechamento), "sim"}},
      {"IdentificaConsumidor", {sim(a.IdentificaConsumidor), "não"}},
      {"ModuloExterno", {sim(a.ModuloExterno), "sim"}},
      {"NomeModulo", {a.NomeModulo, "quorsys"}},
      {"SenhaDesconto", {IntToStr(a.SenhaDesconto), "1"}},
      {"DescontoMaximo", {FloatToStr(a.DescontoMaximo), FloatToStr(12.5)}},
      {"ComprovanteCrediario", {IntToStr(a.ComprovanteCrediario), "1"}},
      {"ComprovanteCrediarioProduto", {IntToStr(a.ComprovanteCrediarioProduto), "1"}},
      {"TotalizadorRecebimento", {a.TotalizadorRecebimento, "T1"}},
      {"NomeTotalizadorRecebimento", {a.NomeTotalizadorRecebimento, "RECEB"}},
      {"IndiceSangria", {a.IndiceSangria, "S1"}},
      {"IndiceSuprimento", {a.IndiceSuprimento, "U1"}},
      {"MudaQuantidade", {sim(a.MudaQuantidade), "sim"}},
      {"MudaUnitario", {sim(a.MudaUnitario), "sim"}},
      {"MudaTotal", {sim(a.MudaTotal), "sim"}},
      {"ColunaConsultaProdutos", {IntToStr(a.ColunaConsultaProdutos), "0"}},
      {"ViasFechamento", {IntToStr(a.ViasFechamento), "1"}},
      {"PermiteOS", {sim(a.PermiteOS), "não"}},
      {"PermiteDAV", {sim(a.PermiteDAV), "não"}},
      {"Ramo", {a.Ramo, ""}},
      {"Emitente.CNPJ", {a.Emitente.CNPJ, "11222333000181"}},
      {"Emitente.Fantasia", {a.Emitente.Fantasia, "MERCADO BOM PREÇO"}},
  };
  for (const auto& [campo, valores] : campos) EXPECT_EQ(valores.first, valores.second) << campo;
  // The issuer's other fields, the settings of the screens and the payment
  // names, whole, as their readers give them.
  const TEmitenteCaixa emitente = *LeEmitente(caixa.Banco());
  for (const auto& [lido, esperado] :
       std::vector<std::pair<std::string, std::string>>{{a.Emitente.Nome, emitente.Nome}, {a.Emitente.CEP, emitente.CEP},
                                                        {a.Emitente.Telefone, emitente.Telefone}, {a.Emitente.IE, emitente.IE},
                                                        {a.Emitente.CNAE, emitente.CNAE}, {a.Emitente.IM, emitente.IM}})
    EXPECT_EQ(lido, esperado);
  const TParametrosCaixa p = LeParametrosCaixa(caixa.Banco(), 7);
  EXPECT_EQ(a.Parametros.IMPRESSORA_MODELO, p.IMPRESSORA_MODELO);
  EXPECT_EQ(a.Parametros.NFCE_SERIE, p.NFCE_SERIE);
  const auto formas = LeFormasPorTipo(caixa.Banco());
  for (size_t tipo = 0; tipo < formas.size(); ++tipo) EXPECT_EQ(a.Formas[tipo].Text(), formas[tipo].Text()) << tipo;

  // One object, the data module's, whichever till asks and however often.
  TCaixaDaVenda till = frmmodulo->CaixaDaVenda();
  EXPECT_EQ(&till.Ajustes(), &frmmodulo->Ajustes);
  EXPECT_EQ(&till.Ajustes(), &frmmodulo->CaixaDaVenda().Ajustes());
  EXPECT_EQ(&std::as_const(till).Ajustes(), &till.Ajustes());
  EXPECT_EQ(&till.Banco(), &frmmodulo->Conexao_pdv);
  EXPECT_EQ(&till.NFCe(), frmmodulo->VEXONFCe);
  EXPECT_EQ(till.Retaguarda.Conexao, &frmmodulo->Conexao_server);
  EXPECT_EQ(till.Posto, &frmmodulo->ParametrosPosto);
  EXPECT_EQ(&till.FormasPagamento(), &frmmodulo->tbForma_Pgto);

  // What the program changes is what the till reads next.
  frmmodulo->Ajustes.PortaGaveta = "/dev/gaveta-teste";
  EXPECT_EQ(till.Ajustes().PortaGaveta, "/dev/gaveta-teste");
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

  frmmodulo->Ajustes.Supervisor = 0;
  EXPECT_FALSE(till.GerenteLiberou("1111", "4"));
  EXPECT_TRUE(till.GerenteLiberou("4321", "4"));
  EXPECT_EQ(frmmodulo->Ajustes.Supervisor, 1);
  frmmodulo->Ajustes.Emitente.CNPJ.clear();
  EXPECT_TRUE(till.CarregaEmitente());
  EXPECT_EQ(frmmodulo->Ajustes.Emitente.CNPJ, "11222333000181");
  caixa.Parametro("TEXTO_RODAPE", "NOVO RODAPE");
  till.RelerParametros();
  EXPECT_EQ(frmmodulo->Ajustes.Parametros.TEXTO_RODAPE, "NOVO RODAPE");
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
