// The NF-e component as the till sets it up, for the tests and the
// benchmark: the shop's certificate of the test CA, the official schemas,
// every folder inside a temporary one, São Paulo's NFC-e in homologation
// with a CSC; and a sale of a few items to fill a document with. Header
// only: the benchmarks use it too.
#pragma once

#include <openssl/evp.h>

#include <string>

#include "fiscal/base/VexoUtil.h"
#include "fiscal/dfe/vuzAuxiliar.h"
#include "fiscal/nfe/VexoNFe.h"
#include "testing/nfe/NFCeVenda.h"
#include "testing/TestCertificates.h"
#include "testing/TestTools.h"

namespace nfeteste {

inline const std::string CPastaSchemas = QUORSYS_SHARED_DIR "/schemas/nfe-4.00";
inline constexpr const char* CIdCSC = "000001";
inline constexpr const char* CCSC = "0123456789ABCDEF0123456789ABCDEF";

// The sample sale of `Itens` items made by the test shop (the e-CNPJ of the
// test certificates) in homologation.
inline void PreencherVenda(TNFe& NFe, int Itens, int Numero = 123) {
  fake::MontarNFCe(NFe, Itens);
  NFe.Ide.tpAmb = taHomologacao;
  NFe.Ide.nNF = Numero;
  NFe.Emit.CNPJCPF = fake::TestCertificates::kShopCnpj;
  NFe.Emit.xNome = fake::TestCertificates::kShopName;
  NFe.Emit.xFant = "EMPRESA DE TESTE";
}

// The component of a till: certificate, schemas, folders, NFC-e of São
// Paulo in homologation, a CSC, the Brazilian time zone written "-03:00".
class TNFeConfigurada {
public:
  fake::TempDir Pasta;
  TVexoNFe NFe;

  TNFeConfigurada() {
    TConfiguracoesNFe& cfg = NFe.Configuracoes();
    cfg.Geral().SetSSLCryptLib(cryOpenSSL);
    cfg.Geral().SetSSLHttpLib(httpOpenSSL);
    cfg.Geral().SetSSLXmlSignLib(xsLibXml2);
    cfg.Geral().SetModeloDF(moNFCe);
    cfg.Geral().SetVersaoDF(ve400);
    cfg.Geral().SetIdCSC(CIdCSC);
    cfg.Geral().SetCSC(CCSC);
    cfg.Certificados().SetDadosPFX(fake::TestCertificates::Get().Shop.Pkcs12("1234"));
    cfg.Certificados().SetSenha("1234");
    cfg.WebServices().SetUF("SP");
    cfg.WebServices().Ambiente = taHomologacao;
    cfg.WebServices().TimeZoneConf.SetModoDeteccao(tzManual);
    cfg.WebServices().TimeZoneConf.SetTimeZoneStr("-03:00");
    cfg.Arquivos().SetPathSchemas(CPastaSchemas);
    cfg.Arquivos().SetPathSalvar(Pasta.File("docs"));
    cfg.Arquivos().PathNFe = Pasta.File("nfe");
    cfg.Arquivos().PathEvento = Pasta.File("eventos");
    cfg.Arquivos().PathInu = Pasta.File("inu");
    cfg.Arquivos().SetSepararPorMes(true);
  }

  // A new document of the list, filled as a sale.
  NotaFiscal& NovaVenda(int Itens = 3, int Numero = 123) {
    NotaFiscal& nota = *NFe.NotasFiscais().Add();
    PreencherVenda(nota.NFe, Itens, Numero);
    return nota;
  }
};

// SHA-1 of the text as 40 upper-case hexadecimal digits, made with OpenSSL
// directly.
inline std::string SHA1Hex(const std::string& Texto) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int tamanho = 0;
  EVP_Digest(Texto.data(), Texto.size(), digest, &tamanho, EVP_sha1(), nullptr);
  static const char* const hexa = "0123456789ABCDEF";
  std::string texto;
  for (unsigned int i = 0; i < tamanho; ++i) {
    texto += hexa[digest[i] >> 4];
    texto += hexa[digest[i] & 15];
  }
  return texto;
}

}  // namespace nfeteste
