// The send of a caller's own message to the address and SOAP action it
// chooses, against the fake tax authority.
#include <gtest/gtest.h>

#include "fiscal/dfe/tests/MensagemTeste.h"
#include "fiscal/nfe/tests/NFeSefazTeste.h"

using nfeteste::CWsdl;
using teste::Mensagem;

namespace {

// Sent byte for byte: the first test looks for this exact text in the body the server received.
// The versao attribute is also where the expected Versao() of "4.00" comes from; a message without
// it, as in the next test, gives an empty version.
const std::string CConsStatServ =
    "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb><cUF>35</cUF>"
    "<xServ>STATUS</xServ></consStatServ>";

class EnvioWebService : public nfeteste::NFeNaSefaz {
protected:
  TNFeEnvioWebService& Servico() { return NFe().WebServices().EnvioWebService; }
};

TEST_F(EnvioWebService, MensagemDoChamadorComAcaoCompleta) {
  TNFeEnvioWebService& envio = Servico();
  std::vector<TStatusVexoNFe> estados;
  // Records the status at each change, so the comparison below checks the order as well as the
  // return to idle after the send.
  NFe().OnStatusChange = [&](TVexoDFe*) { estados.push_back(NFe().Status()); };
  envio.XMLEnvio = CConsStatServ;
  envio.URLEnvio = Sefaz.Server().Url("/ws/NFeStatusServico4");
  // The action goes out as given, in quotes in the SOAPAction header and bare as the namespace of
  // the request.
  envio.SoapAction = CWsdl + "NFeStatusServico4/nfeStatusServicoNF";
  ASSERT_TRUE(envio.Executar());
  EXPECT_EQ(envio.Versao(), "4.00");
  EXPECT_EQ(estados, (std::vector<TStatusVexoNFe>{stEnvioWebService, stIdle}));
  // The body of the answer, whatever the authority said in it.
  EXPECT_TRUE(StartsStr("<nfeResultMsg", envio.RetWS)) << envio.RetWS;
  EXPECT_NE(envio.RetWS.find("<cStat>107</cStat>"), std::string::npos);
  EXPECT_NE(envio.RetornoWS.find("<soap:Body>"), std::string::npos);

  const fake::SefazRequest pedido = Sefaz.Server().Journal().back();
  EXPECT_EQ(pedido.Header("SOAPAction"), "\"" + envio.SoapAction + "\"");
  EXPECT_EQ(pedido.Namespace, envio.SoapAction);
  EXPECT_NE(pedido.Body.find(CConsStatServ), std::string::npos);
  EXPECT_TRUE(Sefaz.SchemaFailures().empty());
  // Nothing is saved for a message the service does not know.
  EXPECT_FALSE(DirectoryExists(NFe().Configuracoes().Arquivos().PathSalvar()) &&
               FilesExists(PathWithDelim(NFe().Configuracoes().Arquivos().PathSalvar()) + "*.xml"));
}

// For a service that takes requests without an action (a strict SOAP 1.2
// one refuses them).
TEST_F(EnvioWebService, SemAcaoESemVersao) {
  Sefaz.Server().SetStrict(false);
  TNFeEnvioWebService& envio = Servico();
  envio.XMLEnvio = "<qualquer><coisa>1</coisa></qualquer>";
  envio.URLEnvio = Sefaz.Server().Url("/ws/Outro");
  // "*" means that no action is sent: the header arrives empty, while the property itself keeps
  // the "*".
  envio.SoapAction = "*";
  // Two rounds, because a send that cleared or replaced the caller's "*" would only show in the
  // next one.
  for (int vez = 1; vez <= 2; ++vez) {
    Sefaz.Server().Queue("*", fake::SefazAnswer::Soap(fake::SefazServer::Envelope("*", "<resposta>ok</resposta>")));
    ASSERT_TRUE(envio.Executar()) << vez;
    EXPECT_EQ(envio.Versao(), "");
    EXPECT_NE(envio.RetWS.find("<resposta>ok</resposta>"), std::string::npos);
    EXPECT_EQ(Sefaz.Server().Journal().back().Header("SOAPAction"), "");
    // The caller's setting stays for the next send.
    EXPECT_EQ(envio.SoapAction, "*");
  }
}

TEST_F(EnvioWebService, CorpoComOutroPrefixoNaoEResposta) {
  TNFeEnvioWebService& envio = Servico();
  envio.XMLEnvio = CConsStatServ;
  envio.URLEnvio = Sefaz.Server().Url("/ws/NFeStatusServico4");
  envio.SoapAction = CWsdl + "NFeStatusServico4";
  const std::string resposta =
      "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\"><env:Body><nfeResultMsg>x</nfeResultMsg>"
      "</env:Body></env:Envelope>";
  // The envelope is well formed, but its body has the prefix "env", which the service does not
  // recognise. The send then counts as having had no answer.
  Sefaz.Server().Queue(envio.SoapAction, fake::SefazAnswer::Soap(resposta));
  // The message ends with the raw answer, so the caller can still read what the server returned.
  const std::string erro = Mensagem<EVexoDFeException>([&] { envio.Executar(); });
  EXPECT_EQ(erro, "WebService: " + envio.SoapAction +
                      "\r\n- Inativo ou Inoperante tente novamente.\r\nErro ao obter resposta do webservice.\r\n" +
                      resposta);

  // The body under a second prefix is found.
  Sefaz.Server().Queue(envio.SoapAction,
                       fake::SefazAnswer::Soap("<x:soap:Envelope><x:soap:Body><r>1</r></x:soap:Body></x:soap:Envelope>"));
  // Only what lies between the body tags reaches RetWS, here "<r>1</r>", without the envelope.
  ASSERT_TRUE(envio.Executar());
  EXPECT_EQ(envio.RetWS, "<r>1</r>");
}

TEST_F(EnvioWebService, EnderecoOuAcaoFaltando) {
  TNFeEnvioWebService& envio = Servico();
  envio.XMLEnvio = CConsStatServ;
  envio.SoapAction = CWsdl + "NFeStatusServico4";
  // Each of the two calls lacks one thing only, first the address and then the action, so each
  // message can be tied to its own check.
  EXPECT_EQ(Mensagem<EVexoDFeException>([&] { envio.Executar(); }), "URL não definida para: TNFeEnvioWebService");
  envio.URLEnvio = Sefaz.Server().Url("/ws/NFeStatusServico4");
  envio.SoapAction.clear();
  EXPECT_EQ(Mensagem<EVexoDFeException>([&] { envio.Executar(); }), "Servico não definido para: TNFeEnvioWebService");
  // Both checks come before any request, and the exceptions still leave the component idle, ready
  // for another call.
  EXPECT_TRUE(Sefaz.Server().Journal().empty());
  EXPECT_EQ(NFe().Status(), stIdle);
}

}  // namespace
