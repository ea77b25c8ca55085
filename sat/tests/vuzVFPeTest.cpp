// The payment validator's messages: the command documents of the four
// requests, the request read back, the answers read from the Integrador's
// files, and the four operations against the fake Integrador.
#include "sat/vuzVFPe.h"

#include <gtest/gtest.h>

#include <string>

#include "sat/tests/IntegradorTeste.h"
#include "sat/vuzVFPeW.h"

namespace {

using fake::IntegradorAnswer;
using fake::IntegradorCommand;
using fake::IntegradorPeer;

// An ordinary key, different from CChaveAcessoValidadorFixa. The difference matters, because the
// fixed key changes how the payment total is written.
const std::string CChave = "25CFE38D-3B92-46C0-91CA-CFF751A82D3D";

// Builds one parameter as the command document holds it. Nothing is escaped here, so a caller
// expecting markup in a value has to pass it already escaped.
std::string Parametro(const std::string& Nome, const std::string& Valor) {
  return "<Parametro><Nome>" + Nome + "</Nome><Valor>" + Valor + "</Valor></Parametro>";
}

// A payment request within the bounds of its fields, so tests can spoil single values.
// HabilitarControleAntiFraude and EmitirCupomNFCE are left at their defaults, which are written as
// false.
TEnviarPagamento Pagamento(const std::string& Chave = CChave) {
  TEnviarPagamento p;
  p.ChaveAcessoValidador = Chave;
  p.ChaveRequisicao = "26359854-5698-1365-9856-965478231456";
  p.Estabelecimento = "10";
  p.SerialPOS = "ABC123";
  p.CNPJ = "11222333000181";
  p.IcmsBase = 1.8;
  p.ValorTotalVenda = 10.5;
  p.HabilitarMultiplosPagamentos = true;
  p.CodigoMoeda = "BRL";
  p.OrigemPagamento = "Mesa 1";
  return p;
}

// The key goes into the Construtor part and the other values into the method's own Parametros.
// Identificador was not set and is written as 0; sending through the Integrador is what fills it.
TEST(VFPeW, RequestIsAMethodOfTheValidatorWithItsKeyAsConstructorParameter) {
  TVerificarStatusValidador v;
  v.ChaveAcessoValidador = CChave;
  v.IDFila = 12;
  v.CNPJ = "11222333000181";
  EXPECT_EQ(v.AsXMLString(),
            "<Integrador><Identificador><Valor>0</Valor></Identificador><Componente Nome=\"VFP-e\">"
            "<Metodo Nome=\"VerificarStatusValidador\"><Construtor><Parametros>" +
                Parametro("chaveAcessoValidador", CChave) + "</Parametros></Construtor><Parametros>" +
                Parametro("idFila", "12") + Parametro("cnpj", "11222333000181") +
                "</Parametros></Metodo></Componente></Integrador>");
}

TEST(VFPeW, EveryRequestWritesItsParametersInOrder) {
  TStatusPagamento s;
  s.ChaveAcessoValidador = CChave;
  s.CodigoAutorizacao = "AUT1";
  s.Bin = "123456";
  s.DonoCartao = "MARIA";
  s.DataExpiracao = "12/29";
  s.InstituicaoFinanceira = "BANCO";
  s.Parcelas = 3;
  s.CodigoPagamento = "PG1";
  s.ValorPagamento = 25.9;
  s.IDFila = 4;
  s.Tipo = "1";
  s.UltimosQuatroDigitos = 4321;
  // The search runs from the opening to the closing Parametros tag, so a parameter added, lost or
  // moved makes it fail. The names are matched with their letter case, which is uneven: idFila
  // stands beside Tipo.
  EXPECT_NE(s.AsXMLString().find(
                "<Parametros>" + Parametro("CodigoAutorizacao", "AUT1") + Parametro("Bin", "123456") +
                Parametro("DonoCartao", "MARIA") + Parametro("DataExpiracao", "12/29") +
                Parametro("InstituicaoFinanceira", "BANCO") + Parametro("Parcelas", "3") +
                Parametro("CodigoPagamento", "PG1") + Parametro("ValorPagamento", "25.90") + Parametro("idFila", "4") +
                Parametro("Tipo", "1") + Parametro("UltimosQuatroDigitos", "4321") + "</Parametros>"),
            std::string::npos)
      << s.AsXMLString();

  TRespostaFiscal r;
  r.ChaveAcessoValidador = CChave;
  r.IDFila = 4;
  r.ChaveAcesso = "35240511222333000181590000000000011234567890";
  r.Nsu = "999";
  r.NumerodeAprovacao = "777";
  r.Bandeira = "VISA";
  r.Adquirente = "REDE";
  r.CNPJ = "11222333000181";
  // Markup in a value must arrive as text, so the expected parameter is spelled with its escapes.
  r.ImpressaoFiscal = "<b>ok</b>";
  r.NumeroDocumento = "42";
  EXPECT_NE(r.AsXMLString().find(
                "<Parametros>" + Parametro("idFila", "4") + Parametro("ChaveAcesso", r.ChaveAcesso) +
                Parametro("Nsu", "999") + Parametro("NumerodeAprovacao", "777") + Parametro("Bandeira", "VISA") +
                Parametro("Adquirente", "REDE") + Parametro("CNPJ", r.CNPJ) +
                Parametro("ImpressaoFiscal", "&lt;b&gt;ok&lt;/b&gt;") + Parametro("NumeroDocumento", "42") +
                "</Parametros>"),
            std::string::npos)
      << r.AsXMLString();
}

TEST(VFPeW, PaymentTotalIsWrittenWithACommaOnlyForTheFixedValidatorKey) {
  const std::string documento = Pagamento().AsXMLString();
  // The CNPJ parameter is spelled Cnpj in this request, cnpj in the validator's status and CNPJ in
  // the fiscal answer. Correcting one to match the others would change the message.
  EXPECT_NE(documento.find("<Parametros>" + Parametro("ChaveRequisicao", "26359854-5698-1365-9856-965478231456") +
                           Parametro("Estabelecimento", "10") + Parametro("SerialPos", "ABC123") +
                           Parametro("Cnpj", "11222333000181") + Parametro("IcmsBase", "1.80") +
                           Parametro("ValorTotalVenda", "10.50") +
                           Parametro("HabilitarMultiplosPagamentos", "true") +
                           Parametro("HabilitarControleAntiFraude", "false") + Parametro("CodigoMoeda", "BRL") +
                           Parametro("EmitirCupomNFCE", "false") + Parametro("OrigemPagamento", "Mesa 1") +
                           "</Parametros>"),
            std::string::npos)
      << documento;
  // With the fixed key 10.5 is written as 10,5, without the second decimal that the other form,
  // 10.50, has.
  EXPECT_NE(Pagamento(std::string(CChaveAcessoValidadorFixa)).AsXMLString().find(Parametro("ValorTotalVenda", "10,5")),
            std::string::npos);
}

TEST(VFPeW, ValueOutOfBoundsIsAnAlertAndStillWritten) {
  TEnviarPagamento p = Pagamento();
  // One value is too long and the next one is empty; each raises one alert, which makes the two
  // counted below.
  p.OrigemPagamento = std::string(100, 'x');
  p.CodigoMoeda.clear();
  // The writer is used directly because AsXMLString gives the text and not the alerts.
  TEnviarPagamentoW w(p);
  EXPECT_FALSE(w.GerarXml());
  EXPECT_EQ(w.Gerador.ListaDeAlertas.Count(), 2) << w.Gerador.ListaDeAlertas.Text();
  // The hundred characters are written uncut.
  EXPECT_NE(w.Gerador.ArquivoFormatoXML.find(Parametro("OrigemPagamento", std::string(100, 'x'))), std::string::npos);
  // The unspoiled request raises nothing, so the false result above comes from the two changed
  // values.
  EXPECT_TRUE(TEnviarPagamentoW(Pagamento()).GerarXml());
}

TEST(VFPeR, PaymentRequestReadsBackFromItsCommandAndFromElements) {
  TEnviarPagamento original = Pagamento();
  original.Identificador = 321;
  const std::string elementos =
      "<EnviarPagamento><identificador>321</identificador><chaveAcessoValidador>" + CChave +
      "</chaveAcessoValidador><chaveRequisicao>26359854-5698-1365-9856-965478231456</chaveRequisicao>"
      "<Estabelecimento>10</Estabelecimento><CNPJ>11222333000181</CNPJ><SerialPOS>ABC123</SerialPOS>"
      "<IcmsBase>1.80</IcmsBase><ValorTotalVenda>10.50</ValorTotalVenda></EnviarPagamento>";
  // The same expectations run over the command form, where values are Nome and Valor pairs, and
  // over the form with one element per field.
  for (const std::string& documento : {original.AsXMLString(), elementos}) {
    TEnviarPagamento lido;
    // Set to true beforehand, while the command document says false. A reader that did take this
    // field would switch it off.
    lido.EmitirCupomNFCE = true;
    lido.SetAsXMLString(documento);
    EXPECT_EQ(lido.Identificador, 321);
    EXPECT_EQ(lido.ChaveAcessoValidador, CChave);
    EXPECT_EQ(lido.ChaveRequisicao, original.ChaveRequisicao);
    EXPECT_EQ(lido.Estabelecimento, "10");
    EXPECT_EQ(lido.CNPJ, "11222333000181");
    EXPECT_EQ(lido.SerialPOS, "ABC123");
    EXPECT_DOUBLE_EQ(lido.IcmsBase, 1.8);
    EXPECT_DOUBLE_EQ(lido.ValorTotalVenda, 10.5);
    // What the reader does not read keeps its value.
    EXPECT_TRUE(lido.EmitirCupomNFCE);
    // The original has this flag on and its command says true, yet the object read back stays at
    // false. A request that went through text has therefore lost its flags.
    EXPECT_FALSE(lido.HabilitarMultiplosPagamentos);
  }
}

TEST(VFPeR, BareOrWrappedAnswersOfStatusAndFiscalAnswer) {
  const std::string envolvida = IntegradorPeer::AnswerDocument(9, IntegradorAnswer::Retorno("42"));
  TRespostaStatusPagamento status;
  // Text that is no Integrador document is taken as the answer itself.
  status.SetAsXMLString("OK");
  EXPECT_EQ(status.Retorno, "OK");
  EXPECT_EQ(status.XML, "OK");
  // In the wrapped form the answer is taken out of the document, and the Integrador's own number
  // and code go to IntegradorResposta. The number 9 belongs to the envelope and 42 to the
  // validator.
  status.SetAsXMLString(envolvida);
  EXPECT_EQ(status.Retorno, "42");
  EXPECT_EQ(status.IntegradorResposta.Identificador, 9);
  EXPECT_EQ(status.IntegradorResposta.Codigo, "AP");

  TRetornoRespostaFiscal fiscal;
  fiscal.SetAsXMLString("123");
  EXPECT_EQ(fiscal.IdRespostaFiscal, "123");
  // The object that read the bare answer is used again; the new reading replaces the old value.
  fiscal.SetAsXMLString(envolvida);
  EXPECT_EQ(fiscal.IdRespostaFiscal, "42");
  EXPECT_EQ(fiscal.IntegradorResposta.Valor, "Arquivo processado");
}

TEST(VFPeR, PaymentAndValidatorStatusAnswers) {
  IntegradorAnswer pagamento;
  pagamento.Body =
      "<Resposta><IdPagamento>321</IdPagamento><Mensagem>Pagamento registrado</Mensagem>"
      "<StatusPagamento>aguardando</StatusPagamento><retorno>ok</retorno></Resposta>";
  TRespostaPagamento p;
  p.SetAsXMLString(IntegradorPeer::AnswerDocument(5, pagamento));
  // The payment's number comes from the answer's body and the 5 below from the Integrador's
  // envelope; the two are independent.
  EXPECT_EQ(p.IDPagamento, 321);
  EXPECT_EQ(p.Mensagem, "Pagamento registrado");
  EXPECT_EQ(p.StatusPagamento, "aguardando");
  EXPECT_EQ(p.Retorno, "ok");
  EXPECT_EQ(p.IntegradorResposta.Identificador, 5);

  IntegradorAnswer status;
  status.Body =
      "<Resposta><CodigoAutorizacao>AUT1</CodigoAutorizacao><Bin>123456</Bin><DonoCartao>MARIA</DonoCartao>"
      "<DataExpiracao>12/29</DataExpiracao><InstituicaoFinanceira>BANCO</InstituicaoFinanceira>"
      "<Parcelas>3</Parcelas><UltimosQuatroDigitos>4321</UltimosQuatroDigitos><CodigoPagamento>PG1</CodigoPagamento>"
      "<ValorPagamento>25.90</ValorPagamento><IdFila>4</IdFila><Tipo>1</Tipo></Resposta>";
  TRespostaVerificarStatusValidador v;
  v.SetAsXMLString(IntegradorPeer::AnswerDocument(6, status));
  EXPECT_EQ(v.CodigoAutorizacao, "AUT1");
  EXPECT_EQ(v.Bin, "123456");
  EXPECT_EQ(v.DonoCartao, "MARIA");
  EXPECT_EQ(v.DataExpiracao, "12/29");
  EXPECT_EQ(v.InstituicaoFinanceira, "BANCO");
  EXPECT_EQ(v.Parcelas, 3);
  EXPECT_EQ(v.UltimosQuatroDigitos, 4321);
  EXPECT_EQ(v.CodigoPagamento, "PG1");
  EXPECT_DOUBLE_EQ(v.ValorPagamento, 25.9);
  EXPECT_EQ(v.IDFila, 4);
  EXPECT_EQ(v.Tipo, "1");
  EXPECT_EQ(v.IntegradorResposta.Identificador, 6);

  // An answer without the Integrador's part leaves it cleared.
  v.SetAsXMLString("<Resposta><Bin>654321</Bin></Resposta>");
  EXPECT_EQ(v.Bin, "654321");
  EXPECT_EQ(v.CodigoAutorizacao, "");
  // Zero and an empty code mean that no envelope came, so a caller must not take them for an
  // answer of the Integrador.
  EXPECT_EQ(v.IntegradorResposta.Identificador, 0);
  EXPECT_EQ(v.IntegradorResposta.Codigo, "");
  EXPECT_EQ(v.XML, "<Resposta><Bin>654321</Bin></Resposta>");
}

// Brings in the shared fixture with its fake peer, client and log; the separate name keeps these
// tests in a suite of their own.
class VFPeIntegradorTest : public integradorteste::IntegradorFixture {};

TEST_F(VFPeIntegradorTest, PaymentGoesToTheValidatorUnderTheSessionAndItsAnswerIsRead) {
  // The answer is built from the command received. Adding 1 to the identifier makes the payment
  // number differ from the session number, so a mix-up of the two would show.
  Peer.SetHandler([](const IntegradorCommand& c) {
    IntegradorAnswer a;
    a.Body = "<Resposta><IdPagamento>" + std::to_string(c.Identifier + 1) +
             "</IdPagamento><Mensagem>Pagamento registrado</Mensagem><StatusPagamento>aguardando</StatusPagamento>"
             "</Resposta>";
    return a;
  });
  TEnviarPagamento pedido = Pagamento();
  // Starts from 0 so that the number found after the call can be seen to come from the session.
  pedido.Identificador = 0;
  const std::unique_ptr<TRespostaPagamento> resposta = Integrador.EnviarPagamento(pedido);
  const int sessao = Integrador.NumeroSessao();
  // The operation writes into the request it is given, so the caller's object carries the session
  // number afterwards.
  EXPECT_EQ(pedido.Identificador, sessao);
  // at() throws when no command arrived, which fails the test instead of reading past the end.
  const IntegradorCommand c = Peer.Commands().at(0);
  // The file name is the method in lower case followed by the session number.
  EXPECT_EQ(c.File, "enviarpagamento-" + std::to_string(sessao) + ".xml");
  EXPECT_EQ(c.Identifier, sessao);
  EXPECT_EQ(c.Component, "VFP-e");
  EXPECT_EQ(c.Method, "EnviarPagamento");
  EXPECT_EQ(c.Constructor, (fake::NamedValues{{"chaveAcessoValidador", CChave}}));
  EXPECT_EQ(c.Parameter("ValorTotalVenda"), "10.50");
  EXPECT_EQ(resposta->IDPagamento, sessao + 1);
  EXPECT_EQ(resposta->Mensagem, "Pagamento registrado");
  EXPECT_EQ(resposta->IntegradorResposta.Identificador, sessao);
  // The text as received stays available next to the parsed fields.
  EXPECT_EQ(resposta->XML, Integrador.UltimaResposta());
  EXPECT_NE(Log().find(" - EnviarPagamento( <Integrador>"), std::string::npos);
}

TEST_F(VFPeIntegradorTest, TheOtherThreeMessagesNameTheirMethodAndReadTheirAnswer) {
  Peer.SetHandler([](const IntegradorCommand& c) {
    // Echoing the method's name ties each answer to its operation; a request sent under another
    // method would return another text.
    IntegradorAnswer a = IntegradorAnswer::Retorno(c.Method + "-ok");
    // The extra element is checked on the validator's status, the answer that has a Bin field.
    a.Body += "<Bin>123456</Bin>";
    return a;
  });
  TStatusPagamento status;
  EXPECT_EQ(Integrador.EnviarStatusPagamento(status)->Retorno, "EnviarStatusPagamento-ok");
  TVerificarStatusValidador verificar;
  // The result is kept in a variable because two of its fields are checked; the other calls read
  // one field from a temporary.
  const auto validador = Integrador.VerificarStatusValidador(verificar);
  EXPECT_EQ(validador->Retorno, "VerificarStatusValidador-ok");
  EXPECT_EQ(validador->Bin, "123456");
  TRespostaFiscal fiscal;
  EXPECT_EQ(Integrador.RespostaFiscal(fiscal)->IdRespostaFiscal, "RespostaFiscal-ok");

  const std::vector<IntegradorCommand> comandos = Peer.Commands();
  // The count is asserted first because the loop indexes the three names by the position of the
  // command.
  ASSERT_EQ(comandos.size(), 3u);
  const char* metodos[] = {"EnviarStatusPagamento", "VerificarStatusValidador", "RespostaFiscal"};
  for (size_t i = 0; i < comandos.size(); ++i) {
    EXPECT_EQ(comandos[i].Method, metodos[i]);
    // The names are listed in the order of the calls above, so this also checks that the commands
    // arrived in that order.
    EXPECT_EQ(comandos[i].File, LowerCase(metodos[i]) + "-" + std::to_string(comandos[i].Identifier) + ".xml");
  }
  // The identifier is written back into this kind of request too, and it matches the second
  // command.
  EXPECT_EQ(verificar.Identificador, comandos[1].Identifier);
}

}  // namespace
