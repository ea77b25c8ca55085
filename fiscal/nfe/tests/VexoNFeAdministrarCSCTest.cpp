// The CSC administration of the NFC-e: its request and the reading of its
// answer, the service against the fake tax authority, and the codes kept
// out of every saved file and log line.
#include <gtest/gtest.h>

#include <algorithm>

#include "fiscal/dfe/tests/MensagemTeste.h"
#include "fiscal/nfe/tests/NFeSefazTeste.h"
#include "fiscal/nfe/vuzAdmCSCNFCe.h"

using nfeteste::NFeNaSefaz;
using teste::Mensagem;

namespace {

// Tests the CSC messages alone on literal XML first, then the whole service over HTTPS through a
// fixture that turns saving on and collects the log. Each test gets a fresh fixture, so tests do
// not depend on each other, but within NovoConsultaERevogacao every call builds on the codes the
// fake authority already holds. The root comes from the test certificate's CNPJ because the
// authority refuses a root that differs from it.
const std::string CRaiz = std::string(fake::TestCertificates::kShopCnpj).substr(0, 8);

// The result of GerarXML is ignored here, so a request that raised alerts would still return its
// text. tpAmb is left unset, and the 2 in the expected texts comes from the class's own default.
std::string Pedido(TvuzIndOperacao Operacao, int IdCsc = 0, const std::string& Codigo = "") {
  TAdmCSCNFCe pedido;
  pedido.Versao = "1.00";
  pedido.indOP = Operacao;
  pedido.raizCNPJ = "12345678";
  pedido.idCsc = IdCsc;
  pedido.codigoCsc = Codigo;
  pedido.GerarXML();
  return pedido.Gerador.ArquivoFormatoXML;
}

TEST(AdmCSCNFCe, SoARevogacaoLevaOCodigo) {
  const std::string inicio = "<admCscNFCe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><tpAmb>2</tpAmb>";
  EXPECT_EQ(Pedido(ioConsultaCSC), inicio + "<indOp>1</indOp><raizCNPJ>12345678</raizCNPJ></admCscNFCe>");
  EXPECT_EQ(Pedido(ioNovoCSC), inicio + "<indOp>2</indOp><raizCNPJ>12345678</raizCNPJ></admCscNFCe>");
  // The whole text is compared, so element order and padding count: idCsc 1 must go out as 000001.
  EXPECT_EQ(Pedido(ioRevogaCSC, 1, "ABCDEF0123456789"),
            inicio + "<indOp>3</indOp><raizCNPJ>12345678</raizCNPJ><dadosCsc><idCsc>000001</idCsc><codigoCsc>"
                     "ABCDEF0123456789</codigoCsc></dadosCsc></admCscNFCe>");
}

TEST(AdmCSCNFCe, CodigoCurtoVaiComAlerta) {
  TAdmCSCNFCe pedido;
  pedido.Versao = "1.00";
  pedido.indOP = ioRevogaCSC;
  pedido.raizCNPJ = "12345678";
  pedido.idCsc = 2;
  pedido.codigoCsc = "ABC123";
  // An alert makes GerarXML return false but does not stop the writing: the short code is still in
  // the text, and the caller decides by the result.
  EXPECT_FALSE(pedido.GerarXML());
  EXPECT_NE(pedido.Gerador.ArquivoFormatoXML.find("<codigoCsc>ABC123</codigoCsc>"), std::string::npos);
  ASSERT_EQ(pedido.Gerador.ListaDeAlertas.Count(), 1);
  EXPECT_NE(pedido.Gerador.ListaDeAlertas[0].find("AP08"), std::string::npos);
}

TEST(RetAdmCSCNFCe, CodigosNaOrdemDaResposta) {
  // The closing tag is left out so that each answer below can add its own dadosCsc groups, or
  // none.
  const std::string cabeca = "<retAdmCscNFCe versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2"
                             "</tpAmb><indOp>1</indOp><cStat>150</cStat><xMotivo>Consulta realizada</xMotivo>";
  TRetAdmCSCNFCe dois;
  dois.Leitor.Arquivo = cabeca +
                        "<dadosCsc><idCsc>000001</idCsc><codigoCsc>AAAAAAAAAAAAAAAA</codigoCsc></dadosCsc>"
                        "<dadosCsc><idCsc>000002</idCsc><codigoCsc>BBBBBBBBBBBBBBBB</codigoCsc></dadosCsc>"
                        "</retAdmCscNFCe>";
  ASSERT_TRUE(dois.LerXml());
  EXPECT_EQ(dois.versao, "1.00");
  EXPECT_EQ(dois.tpAmb, taHomologacao);
  EXPECT_EQ(dois.indOP, ioConsultaCSC);
  EXPECT_EQ(dois.cStat, 150);
  ASSERT_EQ(dois.dadosCsc.Count(), 2);
  EXPECT_EQ(dois.dadosCsc.Items(0)->idCsc, 1);
  EXPECT_EQ(dois.dadosCsc.Items(1)->idCsc, 2);
  EXPECT_EQ(dois.dadosCsc.Items(1)->codigoCsc, "BBBBBBBBBBBBBBBB");

  TRetAdmCSCNFCe nenhum;
  nenhum.Leitor.Arquivo = cabeca + "</retAdmCscNFCe>";
  ASSERT_TRUE(nenhum.LerXml());
  // An answer without dadosCsc still leaves one item, with idCsc 0 and an empty code. Count()
  // therefore cannot tell "no codes" from "one code"; look at the item's fields.
  ASSERT_EQ(nenhum.dadosCsc.Count(), 1);
  EXPECT_EQ(nenhum.dadosCsc.Items(0)->idCsc, 0);
  EXPECT_EQ(nenhum.dadosCsc.Items(0)->codigoCsc, "");

  TRetAdmCSCNFCe outro;
  // With another root element nothing is read: the 107 in the text does not reach cStat.
  outro.Leitor.Arquivo = "<retConsStatServ><cStat>107</cStat></retConsStatServ>";
  EXPECT_FALSE(outro.LerXml());
  EXPECT_EQ(outro.cStat, 0);
}

// ============================================================ the service
class AdministrarCSC : public NFeNaSefaz {
protected:
  // Without saved files and log lines, the checks that a code is absent would pass on nothing.
  AdministrarCSC() {
    NFe().Configuracoes().Geral().Salvar = true;
    NFe().Configuracoes().WebServices().Salvar = true;
    NFe().OnGerarLog = [this](const std::string& Linha, bool&) { Log += Linha + "\n"; };
  }
  TAdministrarCSCNFCe& Servico() { return NFe().WebServices().AdministrarCSCNFCe; }
  // The text of every file the component saved.
  std::string Salvos() {
    TStringList arquivos;
    // The last argument true returns names with their path, which ReadFileBytes needs.
    FindFiles(PathWithDelim(NFe().Configuracoes().Arquivos().PathSalvar()) + "*.xml", arquivos, true);
    std::string texto;
    for (const std::string& arquivo : arquivos.List()) texto += ReadFileBytes(arquivo);
    return texto;
  }

  std::string Log;
};

TEST_F(AdministrarCSC, NovoConsultaERevogacao) {
  ASSERT_TRUE(NFe().AdministrarCSC(CRaiz, ioConsultaCSC, 0, ""));
  // Having no active code is an answer, not a failure: the call returns true with 153.
  EXPECT_EQ(Servico().retAdmCSCNFCe().cStat, 153);

  ASSERT_TRUE(NFe().AdministrarCSC(CRaiz, ioNovoCSC, 0, ""));
  EXPECT_EQ(Servico().retAdmCSCNFCe().cStat, 151);
  ASSERT_TRUE(NFe().AdministrarCSC(CRaiz, ioNovoCSC, 0, ""));
  // This is a copy of the list, so after the revocation below it still holds both codes for the
  // later comparisons.
  const auto ativos = Sefaz.ActiveCscs(CRaiz);
  ASSERT_EQ(ativos.size(), 2u);
  // The reference points into the service's current answer, so it is read before the next call
  // replaces that answer. The answer to a creation brings just the new code, the second in the
  // authority's list.
  const TRetdadosCscCollectionItem& novo = *Servico().retAdmCSCNFCe().dadosCsc.Items(0);
  EXPECT_EQ(novo.idCsc, ativos[1].first);
  EXPECT_EQ(novo.codigoCsc, ativos[1].second);
  EXPECT_EQ(Servico().Msg, "Novo CSC gerado com sucesso");

  // No third active code.
  EXPECT_EQ(Mensagem<EVexoDFeException>([&] { NFe().AdministrarCSC(CRaiz, ioNovoCSC, 0, ""); }),
            "Rejeicao: Contribuinte ja possui dois CSC ativos");

  ASSERT_TRUE(NFe().AdministrarCSC(CRaiz, ioConsultaCSC, 0, ""));
  TRetAdmCSCNFCe& consulta = Servico().retAdmCSCNFCe();
  EXPECT_EQ(consulta.cStat, 150);
  EXPECT_EQ(consulta.indOP, ioConsultaCSC);
  ASSERT_EQ(consulta.dadosCsc.Count(), 2);
  EXPECT_EQ(consulta.dadosCsc.Items(0)->codigoCsc, ativos[0].second);

  // The revocation names the code by id and text together; repeating it with the same pair is
  // refused, since that code is no longer active.
  ASSERT_TRUE(NFe().AdministrarCSC(CRaiz, ioRevogaCSC, ativos[0].first, ativos[0].second));
  EXPECT_EQ(Servico().retAdmCSCNFCe().cStat, 152);
  EXPECT_EQ(Sefaz.ActiveCscs(CRaiz), (std::vector<std::pair<int, std::string>>{ativos[1]}));
  EXPECT_EQ(Mensagem<EVexoDFeException>(
                [&] { NFe().AdministrarCSC(CRaiz, ioRevogaCSC, ativos[0].first, ativos[0].second); }),
            "Rejeicao: CSC a revogar nao esta ativo");
  // The two refusals above therefore came from the authority's rules and not from malformed
  // requests.
  EXPECT_TRUE(Sefaz.SchemaFailures().empty());
  EXPECT_EQ(Sefaz.Server().Journal().back().Namespace, nfeteste::CWsdl + "CscNFCe");

  // The codes went out and came back, but none reached a file or the log.
  const std::string salvos = Salvos();
  // The mask must be present, which proves that messages carrying codes were saved; on an empty
  // text the searches below would pass too.
  EXPECT_NE(salvos.find("<codigoCsc>****</codigoCsc>"), std::string::npos);
  for (const auto& [id, codigo] : ativos) {
    EXPECT_EQ(salvos.find(codigo), std::string::npos) << codigo;
    EXPECT_EQ(Log.find(codigo), std::string::npos) << codigo;
  }
}

TEST_F(AdministrarCSC, ArquivosSalvosSemOsCodigos) {
  ASSERT_TRUE(NFe().AdministrarCSC(CRaiz, ioNovoCSC, 0, ""));
  const std::string codigo = Servico().retAdmCSCNFCe().dadosCsc.Items(0)->codigoCsc;
  // An empty code would be found in any text, so its length is checked before it is searched for.
  ASSERT_EQ(codigo.size(), 16u);
  TStringList arquivos;
  FindFiles(PathWithDelim(NFe().Configuracoes().Arquivos().PathSalvar()) + "*.xml", arquivos, false);
  // Named after the moment of each save: the request's and the answer's
  // may fall in different seconds.
  std::vector<std::string> sufixos;
  // Drops the 14 digits of date and time: 20240510101531-ped-csc.xml gives -ped-csc.xml. This
  // needs bare names, hence the false passed to FindFiles.
  for (const std::string& arquivo : arquivos.List()) sufixos.push_back(arquivo.substr(14));
  std::sort(sufixos.begin(), sufixos.end());
  EXPECT_EQ(sufixos, (std::vector<std::string>{"-csc-soap.xml", "-csc.xml", "-ped-csc-soap.xml", "-ped-csc.xml"}));
  EXPECT_EQ(Salvos().find(codigo), std::string::npos);
  // The service's own copy keeps the code for the caller.
  EXPECT_NE(Servico().RetWS.find(codigo), std::string::npos);
}

TEST_F(AdministrarCSC, RaizDeOutroContribuinteRecusada) {
  EXPECT_EQ(Mensagem<EVexoDFeException>([&] { NFe().AdministrarCSC("11222333", ioConsultaCSC, 0, ""); }),
            "Rejeicao: Raiz do CNPJ difere do CNPJ do certificado digital");
  // The refusal raises, yet the answer stays readable in the service.
  EXPECT_EQ(Servico().retAdmCSCNFCe().cStat, 462);
}

TEST_F(AdministrarCSC, FalhaComARespostaNaoMostraOsCodigos) {
  // An answer the service does not recognise: the error carries it, with
  // the codes hidden.
  Sefaz.Server().Queue(nfeteste::CWsdl + "CscNFCe",
                       fake::SefazAnswer::Soap("<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\">"
                                               "<soap:Body><outra><dadosCsc><idCsc>000001</idCsc><codigoCsc>"
                                               "SEGREDO123456789</codigoCsc></dadosCsc></outra></soap:Body>"
                                               "</soap:Envelope>"));
  const std::string erro = Mensagem<EVexoDFeException>([&] { NFe().AdministrarCSC(CRaiz, ioConsultaCSC, 0, ""); });
  EXPECT_TRUE(StartsStr("WebService Administrar CSC da NFC-e:\r\n- Inativo ou Inoperante tente novamente.", erro))
      << erro;
  EXPECT_NE(erro.find("Erro ao obter resposta do webservice."), std::string::npos);
  // The code sits under an unknown element, so hiding it cannot depend on the answer having been
  // understood.
  EXPECT_EQ(erro.find("SEGREDO"), std::string::npos) << erro;
  EXPECT_EQ(Log.find("SEGREDO"), std::string::npos);
  EXPECT_EQ(Salvos().find("SEGREDO"), std::string::npos);
}

}  // namespace
