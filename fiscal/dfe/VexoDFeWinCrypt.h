// VexoDFeWinCrypt: the certificate back-end of the shop's certificate store
// (TDFeWinCrypt, the kind cryWinCrypt), the store itself (TDFeCertStore) and
// keys held on tokens (A3 certificates) through PKCS#11.
//
// The store is a folder. Each certificate is a public certificate file
// (".crt", ".pem" or ".cer"; PEM or DER) with its key beside it under the
// same name: a PKCS#12 file (".pfx" or ".p12") opened with the facade's
// password, or a token reference (".p11": the lines "modulo=" with the
// PKCS#11 module's file and "uri=" with the key's PKCS#11 URI) whose PIN is
// the facade's password. A certificate without a key file beside it is
// public only. Certificates are found by serial number, compared as
// hexadecimal without blanks or leading "00" pairs. The folder is made with
// mode 0700, files holding keys with 0600.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fiscal/dfe/VexoDFeOpenSSL.h"
#include "fiscal/dfe/VexoDFeSSL.h"

// The serial number as the store compares it: blanks and leading "00"
// pairs removed ("00 8A BC" gives "8ABC").
std::string NormalizarNumeroSerie(std::string_view ANumeroSerie);

// The serial numbers of token certificates whose PIN was handed over in this
// process, each followed by ",".
std::string CertificadosA3ComPin();

class TDFeCertStore {
public:
  struct TCertificadoStore {
    std::string Arquivo;       // the public certificate file
    std::string ArquivoChave;  // the key file beside it; "" when none
    bool Token = false;        // the key file is a token reference
    X509Ptr Certificado;
  };

  // Opens the folder, creating it (0700) when missing; raises
  // EVexoDFeException when it cannot.
  explicit TDFeCertStore(std::string APasta);

  // The folder of a store when none is configured: the till folder's
  // "Certificados/" for slLocalMachine, the user's data folder
  // ($XDG_DATA_HOME, else ~/.local/share) + "/quorsys/Certificados/" for the
  // other locations; then the store's name.
  static std::string PastaPadrao(TSSLStoreLocation ALocation, const std::string& AStoreName);

  const std::string& Pasta() const { return FPasta; }
  // The store's certificates in file-name order.
  std::vector<TCertificadoStore> Certificados() const;
  // The first certificate of that serial number, in file-name order.
  bool Localizar(const std::string& ANumeroSerie, TCertificadoStore& AEncontrado) const;
  // Adds PFX data (checked with its password) as the public certificate and
  // the PFX file, replacing an entry of the same serial number; returns the
  // serial number. Raises the messages of PFXDataToCertContextWinApi.
  std::string ImportarPFX(const AnsiString& ADadosPFX, const std::string& ASenha);
  // Adds a certificate (PEM or DER) whose key is on a token.
  std::string ImportarCertificadoToken(std::string_view ACertificado, const std::string& AModulo,
                                       const std::string& AURI);

private:
  void Gravar(const X509* ACertificado, std::string_view AExtensaoChave, std::string_view AChave);

  std::string FPasta;
};

// Opens PFX data: the certificate that goes with the private key, the key
// and the chain. Raises EVexoDFeException "PFXDataToCertContextWinApi: ..."
// (not PFX, wrong password, unreadable, no certificate with a key).
void PFXDataToCertContextWinApi(std::string_view DadosPFX, std::string_view Senha, X509Ptr& Cert,
                                EVP_PKEYPtr& Chave, X509StackPtr& Cadeia);

// PKCS#11 return codes of a PIN that was refused.
inline constexpr unsigned long CKR_PIN_INCORRECT_ = 0xA0;
inline constexpr unsigned long CKR_PIN_INVALID_ = 0xA1;
inline constexpr unsigned long CKR_PIN_LEN_RANGE_ = 0xA2;
inline constexpr unsigned long CKR_PIN_LOCKED_ = 0xA4;
// 0 passes; a wrong or blocked PIN raises its message; any other code raises
// "Falha ao Definir PIN do Certificado. Erro: " + 8 hexadecimal digits only
// when RaiseUnknown.
void CheckPINError(unsigned long ErrorCode, bool RaiseUnknown);

class TDFeWinCrypt : public TDFeSSLCryptClass {
public:
  explicit TDFeWinCrypt(TDFeSSL& ADFeSSL);
  ~TDFeWinCrypt() override;

  std::string ClassName() const override { return "TDFeWinCrypt"; }

  // Loads the certificate when needed, and the token's key with the PIN.
  const TDFeCertContext* GetCertContextWinApi() override;
  // The facade's PFX data, else the loaded certificate exported with its key
  // and chain under the facade's password (EVexoDFeExceptionNoPrivateKey for
  // a key that cannot leave its token).
  AnsiString GetCertPFXData() override;
  void CarregarCertificadoDeDadosPFX() override;
  void CarregarCertificadoDeNumeroSerie() override;
  // Reads the record; for a token certificate with a password, hands the PIN
  // over (a refused PIN empties the facade's password and raises).
  void LerInfoCertificadoCarregado() override;
  std::string Versao() override;
  AnsiString CalcHash(std::string_view AStream, TSSLDgst Digest, bool Assina) override;
  bool ValidarHash(std::string_view AStream, TSSLDgst Digest, std::string_view Hash, bool Assinado) override;
  void DescarregarCertificado() override;
  // Through the facade's OnSelecionarCertificado; the chosen serial number
  // becomes the facade's NumeroSerie.
  std::string SelecionarCertificado() override;
  void LerCertificadosStore() override;
  bool CarregarCertificadoPublico(const std::string& DadosX509Base64) override;

  // Opens the configured store unless one is open.
  void OpenSystemStore();
  TDFeCertStore* Store() const { return FpStore.get(); }
  X509* Certificado() const { return FCert.get(); }
  bool CertIsHardware() const { return FToken != nullptr; }

private:
  struct TChaveToken;

  void GetCertContextInfo(TDadosCertificado& ADados, bool CheckIsHardware) const;
  // Opens the token's key with the PIN (an empty PIN closes it); nothing for
  // a key that is not on a token.
  void SetCertContextPassword(const std::string& PIN, bool RaiseUnknown);
  EVP_MDPtr Digest(TSSLDgst ADigest) const;

  std::unique_ptr<TDFeCertStore> FpStore;
  X509Ptr FCert;
  EVP_PKEYPtr FChave;
  X509StackPtr FCadeia;
  std::unique_ptr<TChaveToken> FToken;
  TDFeCertContext FContexto;
  AnsiString FpPFXData;
};
