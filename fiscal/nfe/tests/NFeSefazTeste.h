// The NF-e component of the till talking HTTPS, with the shop's
// certificate, to the fake tax authority of testing/; and the independent
// checks of what it saves (xmllint with the official schemas, xmlsec1
// trusting the test CA only).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "testing/nfe/NFeComponenteTeste.h"
#include "testing/SefazNFe.h"

namespace nfeteste {

inline const std::string CWsdl = "http://www.portalfiscal.inf.br/nfe/wsdl/";

class NFeNaSefaz : public ::testing::Test {
protected:
  NFeNaSefaz() : Sefaz(CPastaSchemas) {
    fake::WriteBinaryFile(Ambiente.Pasta.File("ca.pem"), fake::TestCertificates::Get().CA.CertificatePem);
    TConfiguracoesNFe& cfg = NFe().Configuracoes();
    cfg.WebServices().SetArquivoCA(Ambiente.Pasta.File("ca.pem"));
    cfg.WebServices().SetTimeOut(10000);
    TStringList tabela;
    tabela.SetText(Sefaz.ServicesTable(
        "NFCe", "SP",
        "URL-QRCode=https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode\r\n"
        "URL-ConsultaNFCe=https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica"));
    cfg.WebServices().SetParams(tabela);
  }

  TVexoNFe& NFe() { return Ambiente.NFe; }
  NotaFiscal& NovaVenda(int Itens = 3, int Numero = 123) { return Ambiente.NovaVenda(Itens, Numero); }

  // The requests the authority received for a service ("NFeAutorizacao4").
  int Pedidos(const std::string& Servico) {
    int quantos = 0;
    for (const fake::SefazRequest& pedido : Sefaz.Server().Journal()) quantos += pedido.Namespace == CWsdl + Servico;
    return quantos;
  }

  // The next answer of a service ("NFeAutorizacao4"): the message given,
  // inside the authority's SOAP envelope.
  void Responder(const std::string& Servico, const std::string& Mensagem) {
    Sefaz.Server().Queue(CWsdl + Servico,
                         fake::SefazAnswer::Soap(fake::SefazServer::Envelope(CWsdl + Servico, Mensagem)));
  }

  // xmllint's verdict on a text against an official schema: "" when valid.
  std::string ErroDeSchema(const std::string& Texto, const std::string& Schema) {
    const std::string arquivo = Ambiente.Pasta.File("schema-" + std::to_string(++FArquivos) + ".xml");
    fake::WriteBinaryFile(arquivo, Texto);
    const fake::ToolResult r = fake::RunTool("xmllint --noout --schema " + fake::ShellQuote(CPastaSchemas + "/" + Schema) +
                                             " " + fake::ShellQuote(arquivo));
    return r.ExitCode == 0 ? "" : r.Errors + r.Output;
  }

  // xmlsec1's verdict on the signature of the element `Elemento` (by its
  // Id), trusting the test CA only: "" when it verifies.
  std::string ErroDeAssinatura(const std::string& Arquivo, const std::string& Elemento) {
    const fake::ToolResult r = fake::RunTool(
        "xmlsec1 --verify --id-attr:Id " + fake::ShellQuote("http://www.portalfiscal.inf.br/nfe:" + Elemento) +
        " --trusted-pem " + fake::ShellQuote(Ambiente.Pasta.File("ca.pem")) + " " + fake::ShellQuote(Arquivo));
    return r.ExitCode == 0 ? "" : r.Errors + r.Output;
  }

  TNFeConfigurada Ambiente;
  fake::SefazNFe Sefaz;

private:
  int FArquivos = 0;
};

}  // namespace nfeteste
