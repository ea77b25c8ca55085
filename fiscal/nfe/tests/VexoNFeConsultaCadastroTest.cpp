// The taxpayer register query: its request and the reading of its answer,
// and the service against the fake tax authority.
#include <gtest/gtest.h>

#include "fiscal/dfe/tests/MensagemTeste.h"
#include "fiscal/nfe/tests/NFeSefazTeste.h"
#include "fiscal/nfe/vuzConsCad.h"

using nfeteste::CWsdl;
using nfeteste::NFeNaSefaz;

namespace {

// Covers the register query at two levels. The plain tests build a request and compare it whole,
// then read answers made by the helper functions below. The fixture tests send the query through
// the component to a fake tax authority, and check the parsed records together with the journal of
// what was sent. In both, one identifier at most goes into a request, and the answer is read into
// a list of records plus header fields.
const std::string CInicio = "<ConsCad xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"2.00\"><infCons>"
                            "<xServ>CONS-CAD</xServ><UF>SP</UF>";

struct TCasoConsCad {
  // Identificador is the fragment expected between the fixed start and the closing tags. It is
  // empty when no identifier is given.
  std::string Nome, IE, CNPJ, CPF, Identificador;
};

// The message class accepts all three fields at once and picks one when writing: IE first, then
// CNPJ, then CPF. With none of them GerarXML still returns true and writes only the service and
// the state.
TEST(ConsCad, UmSoIdentificadorPelaPrioridade) {
  const TCasoConsCad casos[] = {
      {"IE antes de tudo", "110042490114", "12345678000195", "12345678909", "<IE>110042490114</IE>"},
      {"CNPJ antes do CPF", "", "12345678000195", "12345678909", "<CNPJ>12345678000195</CNPJ>"},
      {"CPF", "", "", "12345678909", "<CPF>12345678909</CPF>"},
      {"nenhum", "", "", "", ""},
  };
  for (const TCasoConsCad& caso : casos) {
    TConsCad consulta;
    consulta.UF = "SP";
    consulta.IE = caso.IE;
    consulta.CNPJ = caso.CNPJ;
    consulta.CPF = caso.CPF;
    consulta.Versao = "2.00";
    EXPECT_TRUE(consulta.GerarXML()) << caso.Nome;
    EXPECT_EQ(consulta.Gerador.ArquivoFormatoXML, CInicio + caso.Identificador + "</infCons></ConsCad>") << caso.Nome;
  }
}

// Builds one register record. The escaped ampersand in the name checks that reading decodes
// entities, and the CEP has seven digits because it is read as an integer.
std::string Cadastro(const std::string& CNPJ, const std::string& IE) {
  return "<infCad><IE>" + IE + "</IE><CNPJ>" + CNPJ +
         "</CNPJ><UF>SP</UF><cSit>1</cSit><indCredNFe>1</indCredNFe><indCredCTe>4</indCredCTe><xNome>MERCADO "
         "&amp; CIA</xNome><xRegApur>NORMAL</xRegApur><CNAE>4711302</CNAE><dIniAtiv>2010-01-04</dIniAtiv>"
         "<dUltSit>2011-02-05</dUltSit><ender><xLgr>RUA A</xLgr><nro>10</nro><xBairro>CENTRO</xBairro><cMun>3550308"
         "</cMun><xMun>SAO PAULO</xMun><CEP>1001000</CEP></ender></infCad>";
}

// Builds the whole answer around zero or more records. Its own CNPJ has only 13 digits, so a test
// can tell whether the reader pads it to 14.
std::string Resposta(int cStat, const std::string& Cadastros) {
  return "<retConsCad versao=\"2.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infCons><verAplic>SP_NFE_PL009"
         "</verAplic><cStat>" +
         std::to_string(cStat) +
         "</cStat><xMotivo>Consulta cadastro com mais de uma ocorrencia</xMotivo><UF>SP</UF><CNPJ>1234567000195</CNPJ>"
         "<dhCons>2024-05-10T10:15:30-03:00</dhCons><cUF>35</cUF>" +
         Cadastros + "</infCons></retConsCad>";
}

TEST(RetConsCad, RegistrosNaOrdemEODocumentoDoUltimo) {
  TRetConsCad retorno;
  // The two records carry different documents, so both their order and the source of the answer's
  // CNPJ can be seen. The second one is sent with 13 digits, as is the answer's own.
  retorno.Leitor.Arquivo = Resposta(112, Cadastro("11222333000181", "110042490114") + Cadastro("1234567000195", "987"));
  ASSERT_TRUE(retorno.LerXML());
  EXPECT_EQ(retorno.versao, "2.00");
  EXPECT_EQ(retorno.cStat, 112);
  EXPECT_EQ(retorno.cUF, 35);
  // The expected time is the one written in the answer, 10:15:30. The -03:00 offset does not shift
  // it.
  EXPECT_EQ(retorno.dhCons, EncodeDateTime(2024, 5, 10, 10, 15, 30, 0));
  ASSERT_EQ(retorno.InfCad.Count(), 2);
  const TInfCadCollectionItem& primeiro = *retorno.InfCad.Items(0);
  EXPECT_EQ(primeiro.CNPJ, "11222333000181");
  EXPECT_EQ(primeiro.IE, "110042490114");
  EXPECT_EQ(primeiro.xNome, "MERCADO & CIA");
  EXPECT_EQ(primeiro.CNAE, 4711302);
  EXPECT_EQ(primeiro.dIniAtiv, EncodeDate(2010, 1, 4));
  EXPECT_EQ(primeiro.dUltSit, EncodeDate(2011, 2, 5));
  EXPECT_EQ(primeiro.cMun, 3550308);
  EXPECT_EQ(primeiro.CEP, 1001000);
  // The authority may drop a leading zero; the answer's own document is
  // the last record's.
  EXPECT_EQ(retorno.InfCad.Items(1)->CNPJ, "01234567000195");
  EXPECT_EQ(retorno.CNPJ, "01234567000195");
}

// An answer with infCons but no infCad still leaves one blank record in the list, so a count of 1
// does not prove that a taxpayer was found. Callers have to look at cStat. The document then comes
// from the header, padded from 1234567000195 to 01234567000195.
TEST(RetConsCad, SemRegistroFicaUmVazioESemInfConsFalha) {
  TRetConsCad retorno;
  retorno.Leitor.Arquivo = Resposta(259, "");
  ASSERT_TRUE(retorno.LerXML());
  ASSERT_EQ(retorno.InfCad.Count(), 1);
  EXPECT_EQ(retorno.InfCad.Items(0)->CNPJ, "");
  EXPECT_EQ(retorno.CNPJ, "01234567000195");

  TRetConsCad vazio;
  // Here cStat sits directly under the root. Without the infCons group LerXML returns false and
  // adds no record at all, not even the blank one.
  vazio.Leitor.Arquivo = "<retConsCad versao=\"2.00\"><cStat>111</cStat></retConsCad>";
  EXPECT_FALSE(vazio.LerXML());
  EXPECT_EQ(vazio.InfCad.Count(), 0);
}

// ============================================================ the service
class ConsultaCadastro : public NFeNaSefaz {
protected:
  TNFeConsultaCadastro& Servico() { return NFe().WebServices().ConsultaCadastro; }
};

// Setting a filled identifier clears the other two, so the last one set wins. Setting an empty one
// clears only itself: after SetCNPJ("") the IE set just before is still there.
TEST_F(ConsultaCadastro, UmIdentificadorApagaOsOutros) {
  TNFeConsultaCadastro& consulta = Servico();
  consulta.SetIE("110042490114");
  consulta.SetCPF("12345678909");
  consulta.SetCNPJ(fake::TestCertificates::kShopCnpj);
  EXPECT_EQ(consulta.IE(), "");
  EXPECT_EQ(consulta.CPF(), "");
  EXPECT_EQ(consulta.CNPJ(), fake::TestCertificates::kShopCnpj);
  consulta.SetIE("110042490114");
  consulta.SetCNPJ("");
  EXPECT_EQ(consulta.IE(), "110042490114");
  EXPECT_EQ(consulta.CNPJ(), "");
}

TEST_F(ConsultaCadastro, UmaOcorrenciaPorCNPJ) {
  TNFeConsultaCadastro& consulta = Servico();
  std::vector<TStatusVexoNFe> estados;
  // Records the status at each change, so the check further down can compare the whole sequence
  // and not only the final state.
  NFe().OnStatusChange = [&](TVexoDFe*) { estados.push_back(NFe().Status()); };
  consulta.SetCNPJ(fake::TestCertificates::kShopCnpj);
  ASSERT_TRUE(consulta.Executar()) << consulta.Msg;
  EXPECT_EQ(consulta.cStat, 111);
  EXPECT_EQ(consulta.Msg, "Consulta cadastro com uma ocorrencia");
  EXPECT_EQ(consulta.UF, "SP");
  EXPECT_EQ(consulta.cUF, 35);
  EXPECT_GT(consulta.DhCons, 0);
  ASSERT_EQ(consulta.RetConsCad().InfCad.Count(), 1);
  const TInfCadCollectionItem& cadastro = *consulta.RetConsCad().InfCad.Items(0);
  EXPECT_EQ(cadastro.xNome, fake::TestCertificates::kShopName);
  EXPECT_EQ(cadastro.IE, "110042490114");
  EXPECT_EQ(cadastro.cSit, 1);
  EXPECT_EQ(cadastro.cMun, 3550308);
  // Exactly two changes are expected, into the query status and back to idle.
  EXPECT_EQ(estados, (std::vector<TStatusVexoNFe>{stNFeCadastro, stIdle}));

  // Layout 4.00: no SOAP header, the request in nfeDadosMsg of the service.
  const std::vector<fake::SefazRequest> pedidos = Sefaz.Server().Journal();
  // Only one request may have been sent, so index 0 below is this query.
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].Namespace, CWsdl + "CadConsultaCadastro4");
  EXPECT_EQ(pedidos[0].Body.find("Header"), std::string::npos);
  EXPECT_NE(pedidos[0].Body.find("<nfeDadosMsg xmlns=\"" + CWsdl + "CadConsultaCadastro4\"><ConsCad"),
            std::string::npos);
  EXPECT_TRUE(Sefaz.SchemaFailures().empty());
}

TEST_F(ConsultaCadastro, VariasOcorrenciasENenhuma) {
  // A second taxpayer with the CNPJ the shop is already registered under, but another IE. A query
  // by CNPJ now matches both and gives 112, while a query by IE can still single one out.
  fake::SefazNFe::Taxpayer filial;
  filial.CNPJ = fake::TestCertificates::kShopCnpj;
  filial.IE = "110042490115";
  filial.Name = "EMPRESA DE TESTE LTDA FILIAL";
  Sefaz.RegisterTaxpayer(filial);

  TNFeConsultaCadastro& consulta = Servico();
  consulta.SetCNPJ(fake::TestCertificates::kShopCnpj);
  ASSERT_TRUE(consulta.Executar());
  EXPECT_EQ(consulta.cStat, 112);
  ASSERT_EQ(consulta.RetConsCad().InfCad.Count(), 2);
  EXPECT_EQ(consulta.RetConsCad().InfCad.Items(1)->IE, "110042490115");

  // By the state registration, one of them.
  consulta.SetIE("110042490115");
  ASSERT_TRUE(consulta.Executar());
  EXPECT_EQ(consulta.cStat, 111);
  EXPECT_EQ(consulta.RetConsCad().InfCad.Items(0)->xNome, "EMPRESA DE TESTE LTDA FILIAL");

  // The same service object is used again, so this also clears the IE of the query before. A
  // rejection makes Executar return false without raising, with the reason left in Msg, and the
  // list holds the single blank record of an answer without infCad.
  consulta.SetCPF("12345678909");
  EXPECT_FALSE(consulta.Executar());
  EXPECT_EQ(consulta.cStat, 259);
  EXPECT_EQ(consulta.Msg, "Rejeicao: CNPJ da consulta nao cadastrado como contribuinte na UF");
  EXPECT_EQ(consulta.RetConsCad().InfCad.Count(), 1);
}

TEST_F(ConsultaCadastro, MatoGrossoTemElementoEEnvelopeProprios) {
  // The services table is replaced by the one for MT, and LerParamsIni is then called so that the
  // component takes its addresses from it. Both steps have to come before the query.
  TStringList tabela;
  tabela.SetText(Sefaz.ServicesTable("NFCe", "MT"));
  NFe().Configuracoes().WebServices().SetParams(tabela);
  NFe().LerParamsIni();
  fake::SefazNFe::Taxpayer mato;
  mato.UF = "MT";
  mato.CNPJ = "11222333000181";
  mato.Name = "COMERCIO DE CUIABA LTDA";
  Sefaz.RegisterTaxpayer(mato);

  TNFeConsultaCadastro& consulta = Servico();
  // The state is chosen on the service itself, and the rest of the configuration is left alone.
  consulta.UF = "MT";
  consulta.SetCNPJ("11222333000181");
  ASSERT_TRUE(consulta.Executar()) << consulta.Msg;
  EXPECT_EQ(consulta.RetConsCad().InfCad.Items(0)->xNome, "COMERCIO DE CUIABA LTDA");
  const std::string corpo = Sefaz.Server().Journal().back().Body;
  EXPECT_NE(corpo.find("<consultaCadastro xmlns=\"" + CWsdl + "CadConsultaCadastro4\"><nfeDadosMsg><ConsCad"),
            std::string::npos);
  // The element is the state's only for its own query.
  EXPECT_EQ(consulta.BodyElement, "nfeDadosMsg");

  // Any letter case names the state.
  Responder("CadConsultaCadastro4", Resposta(111, Cadastro("11222333000181", "131234567")));
  // The answer queued above is used for this call, because only the request's body element matters
  // here. Lower case must still select the MT element.
  consulta.UF = "mt";
  ASSERT_TRUE(consulta.Executar());
  EXPECT_NE(Sefaz.Server().Journal().back().Body.find("<consultaCadastro xmlns="), std::string::npos);
}

TEST_F(ConsultaCadastro, FalhaDeTransporteTemOTextoDoServico) {
  // The queued 503 replaces the fake authority's normal answer for this service.
  Sefaz.Server().Queue(CWsdl + "CadConsultaCadastro4", fake::SefazAnswer::HttpError(503, "fora do ar"));
  Servico().SetCNPJ(fake::TestCertificates::kShopCnpj);
  const std::string erro = teste::Mensagem<EVexoDFeException>([&] { Servico().Executar(); });
  // A transport failure raises, unlike a rejection, which only returns false. The text starts with
  // the service's own name, and the status must be back to idle even though the call ended in an
  // exception.
  EXPECT_TRUE(StartsStr("WebService Consulta Cadastro:\r\n- Inativo ou Inoperante tente novamente.", erro)) << erro;
  EXPECT_EQ(NFe().Status(), stIdle);
}

}  // namespace
