// A fiscal component with an Integrador linked: the SOAP envelope of a
// tax-authority call travels through the fake Integrador instead of HTTPS,
// and the answer's fields (counted from 0) decide: field 6 is the service's
// answer, a shorter answer is refused with its field 2.
#include <gtest/gtest.h>

#include <string>

#include "fiscal/dfe/VexoDFeException.h"
#include "fiscal/dfe/tests/ComponenteTeste.h"
#include "sat/VexoIntegrador.h"
#include "sat/tests/IntegradorTeste.h"
#include "testing/SefazServer.h"

namespace {

using fake::IntegradorAnswer;
using fake::IntegradorCommand;
using teste::TComponenteTeste;
using teste::TStatusServicoTeste;

// The status service as the NF-e services name themselves to the Integrador.
class TStatusPeloIntegrador : public TStatusServicoTeste {
public:
  using TStatusServicoTeste::TStatusServicoTeste;

protected:
  void DefinirDadosIntegrador() override {
    TStatusServicoTeste::DefinirDadosIntegrador();
    FPDFeOwner->Integrador()->SetNomeComponente("NFCE");
    FPDFeOwner->Integrador()->SetNomeMetodo("NfeStatusServico2Soap12",
                                            FPConfiguracoes->WebServices().Ambiente == taHomologacao);
  }
};

const std::string CResultado =
    "<nfeResultMsg xmlns=\"" + teste::CWsdlStatus +
    "\"><retConsStatServ versao=\"4.00\"><tpAmb>2</tpAmb><cStat>107</cStat><xMotivo>Servico em Operacao</xMotivo>"
    "</retConsStatServ></nfeResultMsg>";

class IntegradorDFeTest : public integradorteste::IntegradorFixture {
protected:
  IntegradorDFeTest() {
    TStringList tabela;
    tabela.SetText("[NFCe_SP_H]\r\nNfeStatusServico_4.00=https://sefaz.exemplo/ws/NFeStatusServico4.asmx\r\n");
    dfe.Configuracoes().WebServices().SetParams(tabela);
    dfe.SetIntegrador(&Integrador);
  }
  // The Integrador answers the line "session|" + Campos.
  void Responder(const std::string& Campos) {
    Peer.SetHandler([Campos](const IntegradorCommand& c) {
      return IntegradorAnswer::Retorno(std::to_string(c.Identifier) + "|" + Campos);
    });
  }

  TComponenteTeste dfe;
  TStatusPeloIntegrador status{&dfe};
};

TEST_F(IntegradorDFeTest, EnvelopeGoesThroughTheIntegradorAndField6IsTheAnswer) {
  for (const std::string& resultado : {EncodeBase64(fake::SefazServer::Envelope(teste::CWsdlStatus, CResultado)),
                                       CResultado}) {
    Responder("1|Processado|a|b|c|" + resultado);
    status.cStat = 0;
    EXPECT_TRUE(status.Executar());
    EXPECT_EQ(status.cStat, 107);
    EXPECT_EQ(status.xMotivo, "Servico em Operacao");
  }
  const IntegradorCommand c = Peer.Commands().at(0);
  EXPECT_EQ(c.Component, "NFCE");
  EXPECT_EQ(c.Method, "HNfeStatusServico2Soap12");
  EXPECT_EQ(c.ParameterNames(), (std::vector<std::string>{"numeroSessao", "versaoDados", "cUF", "dados"}));
  EXPECT_EQ(c.Parameter("versaoDados"), "4.00");
  EXPECT_EQ(c.Parameter("cUF"), "35");
  const std::string envelope = DecodeBase64(c.Parameter("dados"));
  EXPECT_TRUE(envelope.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap12:Envelope ")) << envelope;
  EXPECT_NE(envelope.find("<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"),
            std::string::npos);
}

TEST_F(IntegradorDFeTest, ShortAnswersAreRefused) {
  struct Caso {
    std::string Campos;  // after the session
    std::string Mensagem;
  };
  // Six fields: the third is the message; fewer than three: no answer.
  for (const Caso& caso : {Caso{"1|Servico do MF-e indisponivel|a|b|c", "Servico do MF-e indisponivel"},
                           Caso{"1|Falha", "Falha"}, Caso{"1", "Resposta do Integrador inválida"}}) {
    Responder(caso.Campos);
    try {
      status.Executar();
      FAIL() << caso.Campos;
    } catch (const EVexoDFeException& e) {
      EXPECT_NE(std::string(e.what()).find(caso.Mensagem), std::string::npos) << e.what();
    }
    EXPECT_EQ(status.TratouResposta, 0);
  }
}

}  // namespace
