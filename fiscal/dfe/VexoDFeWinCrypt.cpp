// Keys on tokens go through OpenSSL's PKCS#11 engine, which OpenSSL 3.0
// offers only through its deprecated engine interface.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "fiscal/dfe/VexoDFeWinCrypt.h"

#include <openssl/crypto.h>
#include <openssl/engine.h>
#include <openssl/err.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "fiscal/base/VexoUtil.h"
#include "fiscal/dfe/VexoDFeException.h"

namespace fs = std::filesystem;

// ============================================================ serial numbers, A3 list
std::string NormalizarNumeroSerie(std::string_view ANumeroSerie) {
  std::string numero = RemoveString(" ", ANumeroSerie);
  // Zeros go in whole pairs, so a byte such as 0A keeps its own zero: "00 0A BC" becomes "000ABC"
  // and then "0ABC". The bound zeros + 2 <= size ends the scan on empty or all-zero input, where
  // "0000" gives "".
  size_t zeros = 0;
  while (zeros + 2 <= numero.size() && numero.compare(zeros, 2, "00") == 0) zeros += 2;
  return numero.substr(zeros);
}

namespace {
// Guards the list below. Each helper takes it for itself and std::mutex is not recursive, so no
// helper may call another while holding it.
std::mutex GA3Mutex;
// Plain text such as "8ABC,12F0,", shared by all TDFeWinCrypt objects of the process: a serial
// registered through one is found by the others. LerInfoCertificadoCarregado adds to it and
// DescarregarCertificado takes away.
std::string GCertificadosA3ComPin;

bool A3ComPin(const std::string& ANumeroSerie) {
  std::lock_guard<std::mutex> trava(GA3Mutex);
  // find("") matches at position 0, so without the empty test a blank serial would be reported as
  // registered.
  return !ANumeroSerie.empty() && GCertificadosA3ComPin.find(ANumeroSerie) != std::string::npos;
}

void AdicionarA3ComPin(const std::string& ANumeroSerie) {
  std::lock_guard<std::mutex> trava(GA3Mutex);
  GCertificadosA3ComPin += ANumeroSerie + ",";
}

void RemoverA3ComPin(const std::string& ANumeroSerie) {
  std::lock_guard<std::mutex> trava(GA3Mutex);
  GCertificadosA3ComPin = RemoveString(ANumeroSerie + ",", GCertificadosA3ComPin);
}
}  // namespace

std::string CertificadosA3ComPin() {
  std::lock_guard<std::mutex> trava(GA3Mutex);
  // The copy is made while the lock is held, so the caller gets a snapshot that later additions
  // and removals do not touch.
  return GCertificadosA3ComPin;
}

// ============================================================ PFX and PIN
void PFXDataToCertContextWinApi(std::string_view DadosPFX, std::string_view Senha, X509Ptr& Cert,
                                EVP_PKEYPtr& Chave, X509StackPtr& Cadeia) {
  unsigned long codigo = 0;
  // There is no default: a new TLeituraPFX value needs its own case, or it would leave the switch
  // and return as Ok does.
  switch (LerPFX(DadosPFX, Senha, Cert, Chave, Cadeia, &codigo)) {
    case TLeituraPFX::Ok: return;
    case TLeituraPFX::NaoEhPFX:
      throw EVexoDFeException("PFXDataToCertContextWinApi: DadosPFX informado não são válidos");
    case TLeituraPFX::SenhaErrada:
      throw EVexoDFeException("PFXDataToCertContextWinApi: Senha informada está errada");
    case TLeituraPFX::FalhaLeitura:
      // The mask keeps the low 32 bits, so the code fits 8 hexadecimal digits where unsigned long
      // has 64 bits.
      throw EVexoDFeException("PFXDataToCertContextWinApi: Falha em \"PFXImportCertStore\" Erro: " +
                              IntToHex(codigo & 0xFFFFFFFF, 8));
    case TLeituraPFX::SemChavePrivada:
      throw EVexoDFeException("PFXDataToCertContextWinApi: Falha ao localizar o Certificado com a Chave Privada.");
  }
}

// A normal return does not prove the key was opened: it also happens for an unlisted code when
// RaiseUnknown is false. Callers must look at the key itself.
void CheckPINError(unsigned long ErrorCode, bool RaiseUnknown) {
  switch (ErrorCode) {
    case 0: return;
    case CKR_PIN_INCORRECT_:
    case CKR_PIN_INVALID_:
    case CKR_PIN_LEN_RANGE_:
      throw EVexoDFeException("O cartão não pode ser acessado porque o PIN errado foi apresentado.");
    case CKR_PIN_LOCKED_:
      throw EVexoDFeException(
          "O cartão não pode ser acessado porque o número máximo de tentativas de entrada de PIN foi atingido");
    default:
      if (RaiseUnknown)
        throw EVexoDFeException("Falha ao Definir PIN do Certificado. Erro: " + IntToHex(ErrorCode & 0xFFFFFFFF, 8));
  }
}

// ============================================================ token keys
// A key on a token: the PKCS#11 module and the key's URI, and the engine that
// holds the open session while a key is open.
struct TDFeWinCrypt::TChaveToken {
  std::string Modulo;
  std::string URI;
  // Not null only while this object holds both engine references, the one from ENGINE_by_id and
  // the one from ENGINE_init.
  ENGINE* Engine = nullptr;

  ~TChaveToken() { Fechar(); }
  void Fechar() {
    if (Engine == nullptr) return;
    // ENGINE_finish gives back the ENGINE_init reference and ENGINE_free the ENGINE_by_id one.
    // Clearing the pointer afterwards makes a second call, such as the destructor's, do nothing.
    ENGINE_finish(Engine);
    ENGINE_free(Engine);
    Engine = nullptr;
  }
};

namespace {
// The PKCS#11 return code among the thread's OpenSSL errors (the engine
// reports it as the reason of its "PKCS#11 module" errors); else the last
// OpenSSL error code; the queue is emptied.
unsigned long CodigoErroPKCS11() {
  unsigned long codigo = 0, ultimo = 0, e;
  // The loop goes on after the PKCS#11 code is found, so that no old error stays queued for the
  // next OpenSSL call. The first PKCS#11 reason is kept, but the last of the other codes.
  while ((e = ERR_get_error()) != 0) {
    ultimo = e;
    const char* biblioteca = ERR_lib_error_string(e);
    if (codigo == 0 && biblioteca != nullptr && std::string_view(biblioteca) == "PKCS#11 module")
      codigo = ERR_GET_REASON(e);
  }
  // Never 0: an empty queue gives 1, because CheckPINError takes 0 as success.
  return codigo != 0 ? codigo : (ultimo != 0 ? ultimo : 1);
}

std::string LerValor(const TStringList& linhas, std::string_view nome) {
  // Trimmed so that blanks around a value in the reference file do not become part of the module
  // path or the URI.
  return Trim(linhas.Values(nome));
}
}  // namespace

// ============================================================ TDFeCertStore
TDFeCertStore::TDFeCertStore(std::string APasta) : FPasta(PathWithoutDelim(APasta)) {
  // The error_code overloads report failures here instead of throwing filesystem_error, so they
  // end in the single EVexoDFeException below.
  std::error_code erro;
  if (!fs::is_directory(FPasta, erro)) {
    fs::create_directories(FPasta, erro);
    // The mode is set only on a folder made here; one that already existed keeps its own.
    if (!erro) fs::permissions(FPasta, fs::perms::owner_all, erro);
  }
  if (erro || !fs::is_directory(FPasta, erro))
    throw EVexoDFeException("Erro ao abrir a pasta de Certificados: " + FPasta);
}

std::string TDFeCertStore::PastaPadrao(TSSLStoreLocation ALocation, const std::string& AStoreName) {
  if (ALocation == slLocalMachine) return ApplicationPath() + "Certificados/" + AStoreName;
  const char* dados = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  // An XDG_DATA_HOME that is set but empty counts as unset. With HOME unset as well, the base is
  // "/.local/share".
  std::string base = dados != nullptr && *dados != '\0' ? std::string(dados)
                                                          : std::string(home != nullptr ? home : "") + "/.local/share";
  return PathWithDelim(base) + "quorsys/Certificados/" + AStoreName;
}

std::vector<TDFeCertStore::TCertificadoStore> TDFeCertStore::Certificados() const {
  std::vector<fs::path> arquivos;
  std::error_code erro;
  // A folder that cannot be opened gives an end iterator, and so an empty list instead of an
  // exception.
  for (const fs::directory_entry& entrada : fs::directory_iterator(FPasta, erro)) {
    std::string extensao = LowerCase(entrada.path().extension().string());
    if (entrada.is_regular_file() && (extensao == ".crt" || extensao == ".pem" || extensao == ".cer"))
      arquivos.push_back(entrada.path());
  }
  // Directory iteration has no defined order. Sorting makes Localizar pick the same file each time
  // when two hold the same serial number.
  std::sort(arquivos.begin(), arquivos.end());

  std::vector<TCertificadoStore> certificados;
  for (const fs::path& arquivo : arquivos) {
    TCertificadoStore c;
    // A file that cannot be opened, or that does not parse as a certificate, is left out, so one
    // bad file does not hide the rest of the store.
    try {
      c.Certificado = LerCertificadoX509(ReadFileBytes(arquivo.string()));
    } catch (const EFOpenError&) {
      continue;
    }
    if (!c.Certificado) continue;
    c.Arquivo = arquivo.string();
    // The first key file found wins, so a ".pfx" hides a ".p11" of the same name. These extensions
    // are tried in lower case only, while those of the certificate files match in either case.
    for (const char* extensao : {".pfx", ".p12", ".p11"}) {
      fs::path chave = arquivo;
      chave.replace_extension(extensao);
      if (fs::is_regular_file(chave, erro)) {
        c.ArquivoChave = chave.string();
        c.Token = std::string_view(extensao) == ".p11";
        break;
      }
    }
    certificados.push_back(std::move(c));
  }
  return certificados;
}

bool TDFeCertStore::Localizar(const std::string& ANumeroSerie, TCertificadoStore& AEncontrado) const {
  const std::string procurado = NormalizarNumeroSerie(ANumeroSerie);
  // The folder is read again on each call, so a certificate added since the store was opened is
  // found. The list is a temporary, which is why the match can be moved out of it.
  for (TCertificadoStore& c : Certificados()) {
    if (NormalizarNumeroSerie(GetSerialNumber(c.Certificado.get())) == procurado) {
      AEncontrado = std::move(c);
      return true;
    }
  }
  return false;
}

void TDFeCertStore::Gravar(const X509* ACertificado, std::string_view AExtensaoChave, std::string_view AChave) {
  const std::string base = PathWithDelim(FPasta) + GetSerialNumber(ACertificado);
  // Old files of this serial go first, whatever their extension. Otherwise, when a PFX entry is
  // replaced by a token reference, the old ".pfx" would still be chosen ahead of the new ".p11".
  for (const char* extensao : {".crt", ".pem", ".cer", ".pfx", ".p12", ".p11"}) DeleteFile(base + extensao);

  const std::string base64 = CertToDERBase64(ACertificado);
  if (base64.empty()) throw EVexoDFeException("Erro ao gravar Certificado: " + ErroOpenSSL());
  std::string pem = "-----BEGIN CERTIFICATE-----\n";
  // PEM lines hold 64 characters; substr shortens the last one, so 130 characters give lines of
  // 64, 64 and 2.
  for (size_t i = 0; i < base64.size(); i += 64) pem += base64.substr(i, 64) + "\n";
  pem += "-----END CERTIFICATE-----\n";

  // The key first: a certificate is never listed without the key it came with.
  WriteFileBytes(base + std::string(AExtensaoChave), AChave, 0600);
  WriteFileBytes(base + ".crt", pem, 0644);
}

std::string TDFeCertStore::ImportarPFX(const AnsiString& ADadosPFX, const std::string& ASenha) {
  X509Ptr cert;
  EVP_PKEYPtr chave;
  X509StackPtr cadeia;
  // Opening the PFX comes before any file is touched: a wrong password raises here and leaves the
  // store as it was.
  PFXDataToCertContextWinApi(ADadosPFX, ASenha, cert, chave, cadeia);
  // The data is stored as received, still under its own password, so a later load by serial number
  // needs that same password in the facade.
  Gravar(cert.get(), ".pfx", ADadosPFX);
  return GetSerialNumber(cert.get());
}

std::string TDFeCertStore::ImportarCertificadoToken(std::string_view ACertificado, const std::string& AModulo,
                                                    const std::string& AURI) {
  X509Ptr cert = LerCertificadoX509(ACertificado);
  if (!cert) throw EVexoDFeException("Certificado informado não é válido");
  // These are the two lines CarregarCertificadoDeNumeroSerie reads back through LerValor. The
  // module and the URI are not tried here; that happens when SetCertContextPassword opens the key.
  Gravar(cert.get(), ".p11", "modulo=" + AModulo + "\r\nuri=" + AURI + "\r\n");
  return GetSerialNumber(cert.get());
}

// ============================================================ TDFeWinCrypt
TDFeWinCrypt::TDFeWinCrypt(TDFeSSL& ADFeSSL) : TDFeSSLCryptClass(ADFeSSL) {}

// Defined in this file because TChaveToken is incomplete in the header, and the unique_ptr to it
// needs the full type to be destroyed.
TDFeWinCrypt::~TDFeWinCrypt() { DescarregarCertificado(); }

std::string TDFeWinCrypt::Versao() { return OpenSSL_version(OPENSSL_VERSION); }

void TDFeWinCrypt::OpenSystemStore() {
  if (FpStore) return;
  // A configured StorePath wins, and StoreLocation and StoreName then serve only for the error
  // message.
  const std::string pasta = FpDFeSSL.StorePath.empty()
                                ? TDFeCertStore::PastaPadrao(FpDFeSSL.StoreLocation, FpDFeSSL.StoreName)
                                : FpDFeSSL.StorePath;
  try {
    FpStore = std::make_unique<TDFeCertStore>(pasta);
  } catch (const EVexoDFeException&) {
    throw EVexoDFeException("TDFeWinCrypt. Erro ao abrir StoreName: " + FpDFeSSL.StoreName +
                            " Location: " + std::to_string(FpDFeSSL.StoreLocation));
  }
}

const TDFeCertContext* TDFeWinCrypt::GetCertContextWinApi() {
  CarregarCertificadoSeNecessario();
  // Loading a token certificate does not by itself open its key, so a key still closed is opened
  // here, with unknown codes raised.
  if (!FChave && FToken) SetCertContextPassword(FpDFeSSL.Senha(), true);
  FContexto.Certificado = FCert.get();
  FContexto.ChavePrivada = FChave.get();
  // The context lends pointers owned by FCert and FChave, and is itself a member: callers must not
  // free them or keep them past DescarregarCertificado. ChavePrivada is null for a public-only
  // certificate.
  return &FContexto;
}

AnsiString TDFeWinCrypt::GetCertPFXData() {
  // The result is kept until DescarregarCertificado, so the export runs once per loaded
  // certificate.
  if (FpPFXData.empty()) {
    CarregarCertificadoSeNecessario();
    if (!FpDFeSSL.DadosPFX().empty()) {
      FpPFXData = FpDFeSSL.DadosPFX();
    } else {
      // FToken is tested too because an open token key makes FChave non-null, although its private
      // part cannot be exported.
      if (!FChave || FToken) throw EVexoDFeExceptionNoPrivateKey("Certificado não permite Exportar Chave Privada.");
      FpPFXData = GerarPFX(FCert.get(), FChave.get(), FCadeia.get(), FpDFeSSL.Senha());
    }
  }
  return FpPFXData;
}

void TDFeWinCrypt::CarregarCertificadoDeDadosPFX() {
  PFXDataToCertContextWinApi(FpDFeSSL.DadosPFX(), FpDFeSSL.Senha(), FCert, FChave, FCadeia);
}

void TDFeWinCrypt::CarregarCertificadoDeNumeroSerie() {
  OpenSystemStore();
  const std::string numeroSerie = FpDFeSSL.NumeroSerie();
  TDFeCertStore::TCertificadoStore entrada;
  if (!FpStore->Localizar(numeroSerie, entrada))
    throw EVexoDFeException("Certificado Série: \"" + numeroSerie + "\", não encontrado!");

  // Only the reference and the public certificate are taken here. FChave stays null until
  // SetCertContextPassword opens the key with the PIN.
  if (entrada.Token) {
    TStringList referencia;
    referencia.SetText(ReadFileBytes(entrada.ArquivoChave));
    FToken = std::make_unique<TChaveToken>();
    FToken->Modulo = LerValor(referencia, "modulo");
    FToken->URI = LerValor(referencia, "uri");
    FCert = std::move(entrada.Certificado);
  } else if (!entrada.ArquivoChave.empty()) {
    PFXDataToCertContextWinApi(ReadFileBytes(entrada.ArquivoChave), FpDFeSSL.Senha(), FCert, FChave, FCadeia);
    // The file beside the certificate may hold another one. By now the members are already filled
    // from it, so they are emptied before raising; otherwise the wrong certificate would stay
    // loaded and sign.
    if (X509_cmp(FCert.get(), entrada.Certificado.get()) != 0) {
      FCert.reset();
      FChave.reset();
      FCadeia.reset();
      throw EVexoDFeException("Certificado Série: \"" + numeroSerie + "\", arquivo " + entrada.ArquivoChave +
                              " contém outro Certificado");
    }
  } else {
    // Public only: validating works, while CalcHash raises when asked to sign.
    FCert = std::move(entrada.Certificado);
  }
}

void TDFeWinCrypt::GetCertContextInfo(TDadosCertificado& ADados, bool CheckIsHardware) const {
  GetCertInfo(ADados, FCert.get());
  if (CheckIsHardware) ADados.Tipo = CertIsHardware() ? tpcA3 : tpcA1;
}

void TDFeWinCrypt::LerInfoCertificadoCarregado() {
  if (!FCert) throw EVexoDFeException("Certificado Digital não Carregado!");
  GetCertContextInfo(FpDadosCertificado, true);
  FpCertificadoLido = true;
  const std::string numeroSerie = FpDadosCertificado.NumeroSerie;
  // The PIN is handed over here only for a token certificate, with a password set, whose serial is
  // not yet registered. Later reads in the process therefore do not present it again.
  if (FpDadosCertificado.Tipo != tpcA3 || FpDFeSSL.Senha().empty() || A3ComPin(numeroSerie)) return;
  try {
    // With RaiseUnknown false an unlisted code does not raise here. FChave then stays null, and
    // the next signing opens the key again with RaiseUnknown true.
    SetCertContextPassword(FpDFeSSL.Senha(), false);
  } catch (const EVexoDFeException&) {
    // A refused PIN is not tried again: tokens block after a few attempts.
    FpDFeSSL.SetSenha("");
    throw;
  }
  AdicionarA3ComPin(numeroSerie);
}

void TDFeWinCrypt::SetCertContextPassword(const std::string& PIN, bool RaiseUnknown) {
  if (!FToken) return;
  // The key goes before the engine, since it works through the session that Fechar ends.
  FChave.reset();
  FToken->Fechar();
  if (PIN.empty()) return;

  // Clears errors left by earlier calls, which CodigoErroPKCS11 could otherwise take for this
  // attempt's.
  ERR_clear_error();
  ENGINE* engine = ENGINE_by_id("pkcs11");
  if (engine == nullptr)
    throw EVexoDFeException("Suporte a PKCS#11 do OpenSSL (engine pkcs11) não encontrado: " + ErroOpenSSL());
  // The module path must be set before ENGINE_init. If either step fails, only the ENGINE_by_id
  // reference is held, hence ENGINE_free without ENGINE_finish.
  if (ENGINE_ctrl_cmd_string(engine, "MODULE_PATH", FToken->Modulo.c_str(), 0) != 1 || ENGINE_init(engine) != 1) {
    ENGINE_free(engine);
    throw EVexoDFeException("Falha ao carregar o módulo PKCS#11: " + FToken->Modulo + ". " + ErroOpenSSL());
  }
  EVP_PKEY* chave = nullptr;
  if (ENGINE_ctrl_cmd_string(engine, "PIN", PIN.c_str(), 0) == 1)
    chave = ENGINE_load_private_key(engine, FToken->URI.c_str(), nullptr, nullptr);
  if (chave == nullptr) {
    // The code is read before the engine is released, so that errors from the release cannot mix
    // with it. The release in turn comes before CheckPINError, which may throw and would leave
    // both references held.
    unsigned long codigo = CodigoErroPKCS11();
    ENGINE_finish(engine);
    ENGINE_free(engine);
    CheckPINError(codigo, RaiseUnknown);
    return;
  }
  ERR_clear_error();
  // Both engine references pass to FToken, and Fechar gives them back.
  FToken->Engine = engine;
  FChave.reset(chave);
}

EVP_MDPtr TDFeWinCrypt::Digest(TSSLDgst ADigest) const {
  if (ADigest == dgstRMD160)
    throw EVexoDFeException("Digest " + NomeSSLDgst(ADigest) + " não suportado em " + ClassName());
  EVP_MDPtr md = CarregarDigest(ADigest);
  if (!md)
    throw EVexoDFeException("O Provedor de Criptografia não suporta o algoritmo: " + NomeSSLDgst(ADigest));
  return md;
}

AnsiString TDFeWinCrypt::CalcHash(std::string_view AStream, TSSLDgst Digest, bool Assina) {
  // The parameter Digest hides the method of the same name, so this-> is required. An unsupported
  // algorithm raises here, before any certificate is loaded or PIN used.
  EVP_MDPtr md = this->Digest(Digest);
  if (!Assina) return CalcularDigest(AStream, md.get());
  CarregarCertificadoSeNecessario();
  if (!FChave && FToken) SetCertContextPassword(FpDFeSSL.Senha(), true);
  if (!FChave) throw EVexoDFeException("Certificado não possui Chave Privada para Assinatura");
  return AssinarDados(AStream, md.get(), FChave.get());
}

bool TDFeWinCrypt::ValidarHash(std::string_view AStream, TSSLDgst Digest, std::string_view Hash, bool Assinado) {
  EVP_MDPtr md = this->Digest(Digest);
  if (!Assinado) return ConferirDigest(AStream, md.get(), Hash);
  // Checking a signature needs only the public certificate, so no token key is opened on this
  // path.
  if (!FCert) FpDFeSSL.CarregarCertificado();
  return VerificarAssinaturaDados(AStream, md.get(), FCert.get(), Hash);
}

void TDFeWinCrypt::DescarregarCertificado() {
  const std::string numeroSerie = FpDadosCertificado.NumeroSerie;
  if (A3ComPin(numeroSerie)) {
    try {
      // An empty PIN closes the key and the engine session. Exceptions are swallowed because the
      // destructor also comes through here, and one leaving it would end the program.
      SetCertContextPassword("", true);
    } catch (const std::exception&) {
    }
    RemoverA3ComPin(numeroSerie);
  }
  // FChave must be reset before FToken, whose destructor releases the engine the key depends on.
  FChave.reset();
  FToken.reset();
  FCert.reset();
  FCadeia.reset();
  FpStore.reset();
  // The exported PFX holds the private key, and clear() alone would only set the length to zero,
  // leaving the bytes in memory.
  OPENSSL_cleanse(FpPFXData.data(), FpPFXData.size());
  FpPFXData.clear();
  // Drops the lent pointers, which would otherwise point to the certificate and key just freed.
  FContexto = TDFeCertContext{};
  TDFeSSLCryptClass::DescarregarCertificado();
}

std::string TDFeWinCrypt::SelecionarCertificado() {
  if (!FpDFeSSL.OnSelecionarCertificado) NaoSuportado("SelecionarCertificado");
  DescarregarCertificado();
  LerCertificadosStore();
  std::string numeroSerie = FpDFeSSL.OnSelecionarCertificado(FpListaCertificados);
  DescarregarCertificado();
  // An empty answer leaves the facade's NumeroSerie as it was, though the certificate loaded
  // before the call has been unloaded.
  if (!numeroSerie.empty()) FpDFeSSL.SetNumeroSerie(numeroSerie);
  return numeroSerie;
}

void TDFeWinCrypt::LerCertificadosStore() {
  FpListaCertificados.Clear();
  // The store is left as it was found: one opened just for this listing is closed again, also on
  // an exception, and one already open stays open.
  const bool estavaAberta = FpStore != nullptr;
  OpenSystemStore();
  try {
    for (const TDFeCertStore::TCertificadoStore& c : FpStore->Certificados())
      GetCertInfo(*FpListaCertificados.New(), c.Certificado.get());
  } catch (...) {
    if (!estavaAberta) FpStore.reset();
    throw;
  }
  if (!estavaAberta) FpStore.reset();
}

bool TDFeWinCrypt::CarregarCertificadoPublico(const std::string& DadosX509Base64) {
  // Unloading first drops any earlier key or token, so the public certificate is never paired with
  // a key that belongs to another.
  DescarregarCertificado();
  FCert = LerCertificadoX509Base64(DadosX509Base64);
  if (!FCert) return false;
  GetCertContextInfo(FpDadosCertificado, false);
  // False here still leaves the certificate in FCert; only a text that does not decode to a
  // certificate leaves it empty.
  return !FpDadosCertificado.SubjectName().empty();
}
