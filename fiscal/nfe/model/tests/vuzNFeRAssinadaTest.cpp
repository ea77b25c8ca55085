// A signed NFC-e read back into the model and written again still verifies:
// signed by the libxml2 signer with a shop certificate made at test time,
// checked by the same facade's own verifier.
#include <gtest/gtest.h>

#include <string>

#include "fiscal/dfe/VexoDFeSSL.h"
#include "fiscal/dfe/tests/CertificadosTeste.h"
#include "fiscal/nfe/model/tests/NFeRTeste.h"
#include "fiscal/nfe/model/vuzNFeR.h"
#include "fiscal/nfe/model/vuzNFeW.h"
#include "testing/nfe/NFCeVenda.h"

namespace {

// The facade as the till's NFC-e component has it: certificate back-end,
// libxml2 signer, the shop's e-CNPJ certificate from the test CA.
class NFCeAssinada : public ::testing::Test {
protected:
  void SetUp() override {
    static const teste::TCertificadoTeste cert = teste::Autoridade().Emitir({});
    Ssl.SetSSLCryptLib(cryWinCrypt);
    Ssl.SetSSLXmlSignLib(xsLibXml2);
    Ssl.SetDadosPFX(cert.PFX("1234"));
    Ssl.SetSenha("1234");
  }

  // The signature verifies, without a message.
  bool Confere(const std::string& XML) {
    std::string msg;
    return Ssl.VerificarAssinatura(XML, msg, "infNFe") && msg.empty();
  }

  // The document written again by a writer of its own, signature included.
  static std::string Reescrever(TNFe& NFe) {
    TNFeW w(NFe);
    w.GerarXml();
    return w.Gerador.ArquivoFormatoXML;
  }

  // The signed element, from its start tag through its end tag.
  static std::string InfNFe(const std::string& XML) {
    const size_t inicio = XML.find("<infNFe ");
    const size_t fim = XML.find("</infNFe>");
    return inicio == std::string::npos || fim == std::string::npos ? "" : XML.substr(inicio, fim + 9 - inicio);
  }

  TDFeSSL Ssl;
};

TEST_F(NFCeAssinada, LidaEEscritaDeNovoAindaConfere) {
  const std::string assinada = Ssl.Assinar(fake::NFCeDoEscritor(3), "NFe", "infNFe");
  ASSERT_TRUE(Confere(assinada));

  TNFe nfe;
  NFeRTeste::Ler(nfe, assinada);
  EXPECT_FALSE(nfe.signature.SignatureValue.empty());
  EXPECT_EQ(nfe.signature.URI, "#" + nfe.infNFe.ID);
  const std::string reescrita = Reescrever(nfe);
  // The signed part comes back byte for byte; the signature block in the
  // writer's form (the signer closes its empty elements with end tags).
  EXPECT_EQ(InfNFe(reescrita), InfNFe(assinada));
  EXPECT_TRUE(Confere(reescrita));

  // Tampering with the signed part is caught after the round trip too.
  nfe.Det[1]->Prod.xProd = "OUTRO PRODUTO";
  EXPECT_FALSE(Confere(Reescrever(nfe)));
}

// The QR code the component adds after signing lies outside the signed
// part: the document with it, read and written again, still verifies.
TEST_F(NFCeAssinada, ComQRCodeDepoisDeAssinar) {
  TNFe nfe;
  NFeRTeste::Ler(nfe, Ssl.Assinar(fake::NFCeDoEscritor(2), "NFe", "infNFe"));
  nfe.infNFeSupl.qrCode = "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=" + nfe.infNFe.ID.substr(3) +
                          "|2|2|1|0123456789ABCDEF0123456789ABCDEF01234567";
  nfe.infNFeSupl.urlChave = "https://www.homologacao.nfce.fazenda.sp.gov.br/consulta";
  const std::string comQRCode = Reescrever(nfe);
  ASSERT_TRUE(Confere(comQRCode));

  TNFe lida;
  NFeRTeste::Ler(lida, comQRCode);
  const std::string reescrita = Reescrever(lida);
  EXPECT_EQ(reescrita, comQRCode);
  EXPECT_TRUE(Confere(reescrita));
}

// A well-formed document whose signature values hold escaped markup: read
// and written again, the markup stays text and reads back the same.
TEST(NFeAssinaturaLida, ValoresComMarcacaoNaoViramElementos) {
  const std::string assinatura =
      "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><Reference URI=\"#NFe" +
      NFeRTeste::CChave +
      "\"><DigestValue>QUJD</DigestValue></Reference></SignedInfo>"
      "<SignatureValue>QUJD&lt;/SignatureValue&gt;&lt;injected/&gt;&lt;SignatureValue&gt;</SignatureValue>"
      "<KeyInfo><X509Data><X509Certificate>Q0VS&amp;VA==</X509Certificate></X509Data></KeyInfo></Signature>";
  TNFe nfe;
  NFeRTeste::Ler(nfe, NFeRTeste::Documento("", "4.00", assinatura));
  ASSERT_EQ(nfe.signature.SignatureValue, "QUJD</SignatureValue><injected/><SignatureValue>");

  TNFeW w(nfe);
  w.GerarXml();
  const std::string escrita = w.Gerador.ArquivoFormatoXML;
  EXPECT_EQ(escrita.find("<injected/>"), std::string::npos);
  EXPECT_NE(escrita.find("<SignatureValue>QUJD&lt;/SignatureValue&gt;&lt;injected/&gt;&lt;SignatureValue&gt;"
                         "</SignatureValue>"),
            std::string::npos);

  TNFe lida;
  NFeRTeste::Ler(lida, escrita);
  EXPECT_EQ(lida.signature.SignatureValue, nfe.signature.SignatureValue);
  EXPECT_EQ(lida.signature.X509Certificate, "Q0VS&VA==");
  TNFeW w2(lida);
  w2.GerarXml();
  EXPECT_EQ(w2.Gerador.ArquivoFormatoXML, escrita);
}

}  // namespace
