/*
 * Computes digests and RSA signatures with OpenSSL, signs files with a closing "EAD" line and
 * verifies it, and converts RSA keys between PEM, PFX, XML and OpenSSH forms. String, list and
 * file overloads are turned into streams; hashing and signing then meet in DigestOrSign, which
 * reads through ReadBlocks. Keys are fetched anew for each operation from the component's events,
 * or for the private key also from a file, and pass through KeyFromText. Failures detected here
 * mostly leave through Raise as EVexoEADException, while VerifySignature reports a mismatch as
 * false.
 */
#include "fiscal/base/VexoEAD.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/decoder.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/rsa.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "fiscal/base/StreamUtils.h"
#include "fiscal/base/VexoUtil.h"

namespace {

// Makes an OpenSSL free function the deleter type of a unique_ptr. The function is a template
// argument, so the deleter holds no state, and handles are released on every exit, including when
// Raise or an event handler throws.
template <class T, void (*Free)(T*)>
struct Freer {
  void operator()(T* p) const { Free(p); }
};
using PKey = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY, EVP_PKEY_free>>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, Freer<EVP_MD_CTX, EVP_MD_CTX_free>>;
using PKeyCtx = std::unique_ptr<EVP_PKEY_CTX, Freer<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;
using Md = std::unique_ptr<EVP_MD, Freer<EVP_MD, EVP_MD_free>>;
using Bio = std::unique_ptr<BIO, Freer<BIO, BIO_free_all>>;
using BigNum = std::unique_ptr<BIGNUM, Freer<BIGNUM, BN_free>>;

// Indexed by the numeric value of TVexoEADDgst in FetchDigest, so the order must follow that
// enumeration.
const char* const DigestNames[] = {"md2", "md4", "md5", "rmd160", "sha", "sha1", "sha256", "sha512"};

const char* const ChaveDesconhecida =
    "Não foi possível verificar a assinatura do arquivo:\r\n\r\n"
    "Verifique se a chave informada é mesmo a chave correta antes de continuar.\r\n\r\n"
    "Verifique também se o arquivo foi assinado com a DLL de algum fabricante de impressoras fiscais, os fabricantes "
    "de impressoras fiscais criptografam o MD5 do arquivo antes de efetuar a criptografia para a assinatura EAD o que "
    "torna possível a verificação da assinatura somente utilizando o aplicativo eECFc, somente este aplicativo possui "
    "as rotinas de descriptografia para cada fabricante.";

[[noreturn]] void Raise(const std::string& AMessage) {
  // OpenSSL keeps its errors in a queue per thread; emptying it stops this failure from being
  // taken for one of a later call. The OpenSSL reason is lost, so AMessage must explain the
  // failure alone.
  ERR_clear_error();
  throw EVexoEADException(AMessage);
}

// The library context of the component, started once per process: the
// default algorithms and, when installed, the legacy ones (MD4).
OSSL_LIB_CTX* Library() {
  // C++ runs the initialiser of a function-local static once even when threads arrive together.
  // The context is never freed and serves until the process ends.
  static OSSL_LIB_CTX* context = [] {
    OSSL_LIB_CTX* created = OSSL_LIB_CTX_new();
    // Loading a provider explicitly turns off OpenSSL's automatic fallback to the default one, so
    // it has to be named here besides the legacy one.
    OSSL_PROVIDER_load(created, "default");
    OSSL_PROVIDER_load(created, "legacy");
    // A missing legacy provider is tolerated; its error entries are dropped so that they do not
    // linger in the queue.
    ERR_clear_error();
    return created;
  }();
  return context;
}

Md FetchDigest(TVexoEADDgst Digest) {
  Md md(EVP_MD_fetch(Library(), DigestNames[Digest], nullptr));
  // An algorithm that none of the loaded providers offers ends here, before any data is read.
  if (!md) Raise(std::string("Erro ao carregar Digest: ") + DigestNames[Digest]);
  return md;
}

void CheckFile(const std::string& NomeArquivo) {
  if (Trim(NomeArquivo).empty()) Raise("Nome do arquivo não informado!");
  if (!FileExists(NomeArquivo)) Raise("Arquivo: " + NomeArquivo + " não encontrado!");
}

std::ifstream OpenFile(const std::string& NomeArquivo) {
  CheckFile(NomeArquivo);
  // Binary mode keeps line breaks untranslated, so digests and signatures cover the exact bytes on
  // disk.
  std::ifstream file(NomeArquivo, std::ios::binary);
  if (!file) throw EFOpenError("Não foi possível abrir o arquivo " + NomeArquivo);
  return file;
}

AnsiString BioText(BIO* bio) {
  char* data = nullptr;
  // data points into the BIO's own buffer, so the bytes are copied out before the caller's Bio
  // frees it.
  long size = BIO_get_mem_data(bio, &data);
  return AnsiString(data, static_cast<size_t>(size));
}

// Writes only the public half, so a private key may be passed as well; CalcularChavePublica and
// LerChavesPFX depend on that.
AnsiString PublicPem(EVP_PKEY* key) {
  Bio bio(BIO_new(BIO_s_mem()));
  if (!PEM_write_bio_PUBKEY(bio.get(), key)) Raise("Erro ao ler chave Publica RSA");
  return BioText(bio.get());
}

AnsiString PrivatePem(EVP_PKEY* key) {
  Bio bio(BIO_new(BIO_s_mem()));
  // The traditional form gives an RSA key the "BEGIN RSA PRIVATE KEY" heading. With no cipher and
  // no password given, the text is not encrypted.
  if (!PEM_write_bio_PrivateKey_traditional(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr))
    Raise("Erro ao ler a Chave");
  return BioText(bio.get());
}

PKey KeyFromModulusAndExponent(const std::string& AModulo, const std::string& AExpoente) {
  const std::string modulo = Trim(AModulo), expoente = Trim(AExpoente);
  if (modulo.empty()) Raise("Erro: Modulo não informada");
  if (expoente.empty()) Raise("Erro: Expoente não informado");
  BIGNUM* parsed = nullptr;
  // BN_hex2bn stops at the first character that is not a hex digit and returns how many it used,
  // so comparing with the full length refuses trailing rubbish: "10001" gives 5 of 5, "10x01" only
  // 2 of 5.
  bool ok = BN_hex2bn(&parsed, expoente.c_str()) == static_cast<int>(expoente.size());
  BigNum e(parsed);
  if (!ok) Raise("Erro: Expoente inválido");
  // Must be reset: given a non-null pointer, BN_hex2bn would store the modulus in the number that
  // e already owns.
  parsed = nullptr;
  ok = BN_hex2bn(&parsed, modulo.c_str()) == static_cast<int>(modulo.size());
  BigNum n(parsed);
  if (!ok) Raise("Erro: Modulo inválido");

  std::unique_ptr<OSSL_PARAM_BLD, Freer<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free>> builder(OSSL_PARAM_BLD_new());
  OSSL_PARAM* params = nullptr;
  EVP_PKEY* key = nullptr;
  PKeyCtx context(EVP_PKEY_CTX_new_from_name(Library(), "RSA", nullptr));
  // Each step runs only if those before it succeeded. The builder keeps references to n and e
  // until OSSL_PARAM_BLD_to_param, so both must live that long; EVP_PKEY_fromdata then makes the
  // key's own copy, and params can be freed on either outcome.
  ok = builder && OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) &&
       OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_E, e.get()) &&
       (params = OSSL_PARAM_BLD_to_param(builder.get())) && context && EVP_PKEY_fromdata_init(context.get()) == 1 &&
       EVP_PKEY_fromdata(context.get(), &key, EVP_PKEY_PUBLIC_KEY, params) == 1;
  OSSL_PARAM_free(params);
  if (!ok) Raise("Erro ao atribuir Chave lida");
  return PKey(key);
}

// A PEM key (private or public as asked) or the XML key form (public).
PKey KeyFromText(const AnsiString& AChave, bool APrivada) {
  // The tag alone selects the XML form, and APrivada is not consulted on that path: the result
  // carries just a modulus and a public exponent.
  if (AChave.find("<modulo>") != AnsiString::npos)
    return KeyFromModulusAndExponent(LerTagXML(AChave, "modulo"), LerTagXML(AChave, "expoente_publico"));
  const std::string pem = ChangeLineBreak(Trim(AChave), "\n");
  EVP_PKEY* key = nullptr;
  // The null structure name accepts any PEM layout the decoder knows, such as PKCS#1 or PKCS#8,
  // while "RSA" refuses other key types. The selection makes a public PEM fail when a private key
  // is asked for.
  std::unique_ptr<OSSL_DECODER_CTX, Freer<OSSL_DECODER_CTX, OSSL_DECODER_CTX_free>> decoder(
      OSSL_DECODER_CTX_new_for_pkey(&key, "PEM", nullptr, "RSA",
                                    APrivada ? OSSL_KEYMGMT_SELECT_KEYPAIR : OSSL_KEYMGMT_SELECT_PUBLIC_KEY,
                                    Library(), nullptr));
  const unsigned char* data = reinterpret_cast<const unsigned char*>(pem.data());
  size_t size = pem.size();
  if (!decoder || OSSL_DECODER_from_data(decoder.get(), &data, &size) != 1 || !key) {
    EVP_PKEY_free(key);
    Raise("Erro ao ler a Chave");
  }
  return PKey(key);
}

PKey PrivateKey(const TVexoEAD& AEAD) {
  // The event comes first; the file is read only when the handler is absent or left nothing but
  // blanks. A key supplied by the event therefore wins over ArquivoChavePrivada.
  AnsiString chave;
  if (AEAD.OnGetChavePrivada) AEAD.OnGetChavePrivada(chave);
  if (Trim(chave).empty() && !Trim(AEAD.ArquivoChavePrivada).empty()) {
    CheckFile(AEAD.ArquivoChavePrivada);
    chave = ReadFileBytes(AEAD.ArquivoChavePrivada);
  }
  if (Trim(chave).empty())
    Raise("Chave RSA Privada não especificada no evento: \"OnGetChavePrivada\" nem em \"ArquivoChavePrivada\"");
  return KeyFromText(chave, true);
}

PKey PublicKey(const TVexoEAD& AEAD) {
  AnsiString chave;
  if (AEAD.OnGetChavePublica) AEAD.OnGetChavePublica(chave);
  // Unlike the private key, the public one has no file to fall back on.
  if (Trim(chave).empty()) Raise("Chave RSA Publica não especificada no evento: \"OnGetChavePublica\"");
  return KeyFromText(chave, false);
}

// Hands the first ASize bytes of the stream (from 0) to AUpdate in blocks of
// BufferSize, reporting progress.
template <class Update>
void ReadBlocks(const TVexoEAD& AEAD, std::istream& AStream, int64_t ASize, Update AUpdate) {
  // Starts at the beginning whatever the caller's position. With ASize 5000 and a buffer of 2048
  // the blocks are 2048, 2048 and 904 bytes, and progress is reported as 0, 2048, 4096 and 5000.
  StreamSeek(AStream, 0);
  if (AEAD.OnProgress) AEAD.OnProgress(0, ASize);
  int64_t done = 0;
  while (done < ASize) {
    AnsiString block = ReadStreamBytes(AStream, std::min<int64_t>(AEAD.BufferSize(), ASize - done));
    // A stream shorter than ASize ends the loop quietly; without this exit done would stop growing
    // and the loop would not end.
    if (block.empty()) break;
    AUpdate(block);
    done += static_cast<int64_t>(block.size());
    if (AEAD.OnProgress) AEAD.OnProgress(done, ASize);
  }
}

AnsiString Saida(const AnsiString& ABytes, TVexoEADDgstOutput AOutputType) {
  switch (AOutputType) {
    case outHexa: return AsciiToHex(ABytes);
    case outBase64: return Trim(EncodeBase64(ABytes));
    default: return ABytes;
  }
}

// The digest of the first ASize bytes of the stream, or with a private key
// their signature; AErro is raised when the library fails.
AnsiString DigestOrSign(const TVexoEAD& AEAD, std::istream& AStream, int64_t ASize, TVexoEADDgst Digest, bool Assinar,
                        const char* AErro) {
  Md md = FetchDigest(Digest);
  // A key is requested only for signing, so plain hashing works with no key configured.
  PKey key = Assinar ? PrivateKey(AEAD) : PKey();
  MdCtx context(EVP_MD_CTX_new());
  // The signing call takes the digest by name and fetches it again from the same library context,
  // whereas the plain digest uses md directly.
  bool ok = context && (Assinar ? EVP_DigestSignInit_ex(context.get(), nullptr, EVP_MD_get0_name(md.get()), Library(),
                                                        nullptr, key.get(), nullptr) == 1
                                : EVP_DigestInit_ex2(context.get(), md.get(), nullptr) == 1);
  ReadBlocks(AEAD, AStream, ASize, [&](const AnsiString& block) {
    // Once ok is false no further update is made, but the remaining blocks are still read and
    // their progress reported; the error is raised after the last one.
    ok = ok && (Assinar ? EVP_DigestSignUpdate(context.get(), block.data(), block.size())
                        : EVP_DigestUpdate(context.get(), block.data(), block.size())) == 1;
  });
  AnsiString result;
  if (Assinar) {
    size_t size = 0;
    // The first call, with no buffer, only asks for the largest possible size. The second writes
    // the signature and sets size to its real length, to which the result is then cut.
    ok = ok && EVP_DigestSignFinal(context.get(), nullptr, &size) == 1;
    result.resize(size);
    ok = ok && EVP_DigestSignFinal(context.get(), reinterpret_cast<unsigned char*>(result.data()), &size) == 1;
    result.resize(size);
  } else {
    unsigned int size = 0;
    // Room for the longest digest OpenSSL has; the final call sets the true length, for example 16
    // bytes for MD5, and the rest is cut off.
    result.resize(EVP_MAX_MD_SIZE);
    ok = ok && EVP_DigestFinal_ex(context.get(), reinterpret_cast<unsigned char*>(result.data()), &size) == 1;
    result.resize(size);
  }
  if (!ok) Raise(AErro);
  return result;
}

// Assinatura is taken as raw bytes, so a hexadecimal or Base64 signature must be decoded by the
// caller first. A mismatch and a library failure both answer false, but an unavailable digest or a
// missing or unreadable key raises.
bool VerifySignature(const TVexoEAD& AEAD, std::istream& AStream, const AnsiString& Assinatura, TVexoEADDgst Digest) {
  Md md = FetchDigest(Digest);
  PKey key = PublicKey(AEAD);
  MdCtx context(EVP_MD_CTX_new());
  bool ok = context && EVP_DigestVerifyInit_ex(context.get(), nullptr, EVP_MD_get0_name(md.get()), Library(), nullptr,
                                               key.get(), nullptr) == 1;
  ReadBlocks(AEAD, AStream, StreamSize(AStream), [&](const AnsiString& block) {
    ok = ok && EVP_DigestVerifyUpdate(context.get(), block.data(), block.size()) == 1;
  });
  ok = ok && EVP_DigestVerifyFinal(context.get(), reinterpret_cast<const unsigned char*>(Assinatura.data()),
                                   Assinatura.size()) == 1;
  // A failed verification leaves entries in OpenSSL's queue even though it is an ordinary answer
  // here.
  ERR_clear_error();
  return ok;
}

// The PKCS#1 signature of an MD5 digest, checked under the public key.
bool Md5SignatureMatches(EVP_PKEY* AKey, const AnsiString& ASignature, const AnsiString& ADigest) {
  PKeyCtx context(EVP_PKEY_CTX_new_from_pkey(Library(), AKey, nullptr));
  Md md5(EVP_MD_fetch(Library(), "md5", nullptr));
  // EVP_PKEY_verify does no hashing of its own: ADigest must already be the 16 MD5 bytes. That
  // lets VerificarEAD compute the digest once and use it in both of its checks.
  bool ok = context && md5 && EVP_PKEY_verify_init(context.get()) == 1 &&
            EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) == 1 &&
            EVP_PKEY_CTX_set_signature_md(context.get(), md5.get()) == 1 &&
            EVP_PKEY_verify(context.get(), reinterpret_cast<const unsigned char*>(ASignature.data()), ASignature.size(),
                            reinterpret_cast<const unsigned char*>(ADigest.data()), ADigest.size()) == 1;
  ERR_clear_error();
  return ok;
}

// The signature taken through the bare RSA public operation, without PKCS#1
// formatting: fiscal printer makers wrap the digest their own way.
AnsiString RawPublicDecrypt(EVP_PKEY* AKey, const AnsiString& ASignature) {
  PKeyCtx context(EVP_PKEY_CTX_new_from_pkey(Library(), AKey, nullptr));
  AnsiString result(ASignature.size(), '\0');
  size_t size = result.size();
  bool ok = context && EVP_PKEY_verify_recover_init(context.get()) == 1 &&
            EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_NO_PADDING) == 1 &&
            EVP_PKEY_verify_recover(context.get(), reinterpret_cast<unsigned char*>(result.data()), &size,
                                    reinterpret_cast<const unsigned char*>(ASignature.data()), ASignature.size()) == 1;
  ERR_clear_error();
  // Without padding the result is as long as the modulus, so 128 bytes means a 1024-bit key. Any
  // other outcome raises instead of returning an empty block.
  if (!ok || size != 128) Raise("Erro ao descriptografar EAD");
  result.resize(size);
  return result;
}

std::string BigNumHex(EVP_PKEY* AKey, const char* AName) {
  BIGNUM* value = nullptr;
  if (EVP_PKEY_get_bn_param(AKey, AName, &value) != 1) Raise("Erro ao ler chave Publica RSA");
  // The number was allocated for this call and belongs to it, as does the hex text below, which is
  // copied before being freed.
  BigNum owner(value);
  char* hex = BN_bn2hex(value);
  std::string result(hex ? hex : "");
  OPENSSL_free(hex);
  return result;
}

// Bytes of a hexadecimal number as the library prints it (no leading zero
// digits): an odd count gets a "0" in front.
AnsiString NumberBytes(std::string AHex) {
  // "10001" has five digits and becomes "010001", which gives the bytes 01 00 01.
  if (AHex.size() % 2) AHex.insert(0, "0");
  return HexToAscii(AHex);
}

// An OpenSSH block: 4-byte big-endian length, then the bytes.
AnsiString SshBlock(std::string_view ABytes) {
  // "ssh-rsa" becomes 00 00 00 07 followed by its seven characters.
  return IntToBEStr(static_cast<int64_t>(ABytes.size()), 4) + std::string(ABytes);
}

// Reads the block at APos and moves APos past it, so consecutive calls walk through the key. Both
// the length field and the announced bytes must lie inside AData; otherwise it raises, as it does
// for empty data.
AnsiString ReadSshBlock(const AnsiString& AData, size_t& APos) {
  if (APos + 4 > AData.size()) Raise("Conteudo de chave Publica de OpenSSH inválido");
  // The unsigned cast keeps a length with its top bit set from becoming negative and slipping
  // under the bounds test.
  int64_t size = static_cast<uint32_t>(BEStrToInt(AData.substr(APos, 4)));
  APos += 4;
  if (APos + size > AData.size()) Raise("Conteudo de chave Publica de OpenSSH inválido");
  AnsiString block = AData.substr(APos, static_cast<size_t>(size));
  APos += static_cast<size_t>(size);
  return block;
}

}  // namespace

TVexoEAD::TVexoEAD(TVexoComponent* AOwner) : TVexoComponent(AOwner) {}

// Values below 1024, zero and negatives included, become 1024. A block size of zero would make
// ReadBlocks stop at once, and the digest would cover nothing.
void TVexoEAD::SetBufferSize(int AValue) { FBufferSize = std::max(AValue, 1024); }

std::string TVexoEAD::OpenSSL_Version() const { return ::OpenSSL_version(OPENSSL_VERSION); }

// ------------------------------------------------------------ digests
AnsiString TVexoEAD::CalcularHashArquivo(const std::string& NomeArquivo, TVexoEADDgst Digest,
                                         TVexoEADDgstOutput OutputType) {
  std::ifstream file = OpenFile(NomeArquivo);
  return CalcularHash(file, Digest, OutputType);
}

AnsiString TVexoEAD::CalcularHash(std::string_view AString, TVexoEADDgst Digest, TVexoEADDgstOutput OutputType) {
  std::istringstream stream{std::string(AString)};
  return CalcularHash(stream, Digest, OutputType);
}

AnsiString TVexoEAD::CalcularHash(const TStringList& AStringList, TVexoEADDgst Digest,
                                  TVexoEADDgstOutput OutputType) {
  return CalcularHash(AStringList.Text(), Digest, OutputType);
}

AnsiString TVexoEAD::CalcularHash(std::istream& AStream, TVexoEADDgst Digest, TVexoEADDgstOutput OutputType) {
  // StreamSize makes the digest cover the whole stream, not just what follows the current
  // position.
  return Saida(DigestOrSign(*this, AStream, StreamSize(AStream), Digest, false, "Erro ao calcular o Hash"),
               OutputType);
}

std::string TVexoEAD::MD5FromFile(const std::string& APathArquivo) {
  return CalcularHashArquivo(APathArquivo, dgstMD5, outHexa);
}

std::string TVexoEAD::MD5FromString(std::string_view AString) { return CalcularHash(AString, dgstMD5, outHexa); }

// ------------------------------------------------------------ signatures
AnsiString TVexoEAD::CalcularAssinaturaArquivo(const std::string& NomeArquivo, TVexoEADDgst Digest,
                                               TVexoEADDgstOutput OutputType) {
  std::ifstream file = OpenFile(NomeArquivo);
  return CalcularAssinatura(file, Digest, OutputType);
}

AnsiString TVexoEAD::CalcularAssinatura(std::string_view AString, TVexoEADDgst Digest,
                                        TVexoEADDgstOutput OutputType) {
  std::istringstream stream{std::string(AString)};
  return CalcularAssinatura(stream, Digest, OutputType);
}

AnsiString TVexoEAD::CalcularAssinatura(const TStringList& AStringList, TVexoEADDgst Digest,
                                        TVexoEADDgstOutput OutputType) {
  return CalcularAssinatura(AStringList.Text(), Digest, OutputType);
}

AnsiString TVexoEAD::CalcularAssinatura(std::istream& AStream, TVexoEADDgst Digest, TVexoEADDgstOutput OutputType) {
  return Saida(DigestOrSign(*this, AStream, StreamSize(AStream), Digest, true, "Erro ao calcular a Assinatura"),
               OutputType);
}

bool TVexoEAD::VerificarAssinatura(std::string_view AString, const AnsiString& Assinatura, TVexoEADDgst Digest) {
  std::istringstream stream{std::string(AString)};
  return VerificarAssinatura(stream, Assinatura, Digest);
}

bool TVexoEAD::VerificarAssinatura(const TStringList& AStringList, const AnsiString& Assinatura,
                                   TVexoEADDgst Digest) {
  return VerificarAssinatura(AStringList.Text(), Assinatura, Digest);
}

bool TVexoEAD::VerificarAssinatura(std::istream& AStream, const AnsiString& Assinatura, TVexoEADDgst Digest) {
  return VerifySignature(*this, AStream, Assinatura, Digest);
}

std::string TVexoEAD::CalcularEADArquivo(const std::string& NomeArquivo) {
  return CalcularAssinaturaArquivo(NomeArquivo, dgstMD5, outHexa);
}

std::string TVexoEAD::CalcularEAD(std::string_view AString) { return CalcularAssinatura(AString, dgstMD5, outHexa); }

std::string TVexoEAD::CalcularEAD(const TStringList& AStringList) {
  return CalcularAssinatura(AStringList, dgstMD5, outHexa);
}

std::string TVexoEAD::CalcularEAD(std::istream& AStream) { return CalcularAssinatura(AStream, dgstMD5, outHexa); }

// ------------------------------------------------------------ EAD line
std::string TVexoEAD::AssinarArquivoComEAD(const std::string& NomeArquivo, bool RemoveEADSeExistir) {
  // Signs the file in place. Without RemoveEADSeExistir an EAD line already there stays and
  // becomes part of the signed content.
  AnsiString content = ReadFileBytes(NomeArquivo);
  if (RemoveEADSeExistir) RemoveEAD(content);
  // The EAD must start a line of its own, and the break added for it is signed too: "ABC" is
  // signed as "ABC" plus CR LF. It therefore has to be added before CalcularEAD runs.
  if (content.empty() || content.back() != '\n') content += "\r\n";
  const std::string ead = "EAD" + CalcularEAD(content);
  content += ead;
  WriteFileBytes(NomeArquivo, content);
  return ead;
}

std::string TVexoEAD::RemoveEADArquivo(const std::string& NomeArquivo) {
  CheckFile(NomeArquivo);
  AnsiString content = ReadFileBytes(NomeArquivo);
  std::string ead = RemoveEAD(content);
  // A file without an EAD is not rewritten.
  if (!ead.empty()) WriteFileBytes(NomeArquivo, content);
  return ead;
}

std::string TVexoEAD::RemoveEAD(AnsiString& AConteudo) {
  std::istringstream stream(AConteudo);
  std::string ead = LeEAD(stream);
  // The text from LeEAD includes the line breaks after the EAD, so they are cut too: 259
  // characters plus CR LF remove 261 bytes. When there is no EAD the text is empty and nothing is
  // cut.
  AConteudo.resize(AConteudo.size() - ead.size());
  return ead;
}

std::string TVexoEAD::LeEADArquivo(const std::string& NomeArquivo) {
  std::ifstream file = OpenFile(NomeArquivo);
  return LeEAD(file);
}

std::string TVexoEAD::LeEAD(std::istream& AStream) {
  const int64_t position = StreamPosition(AStream);
  const AnsiString content = StreamToBytes(AStream);
  StreamSeek(AStream, position);
  size_t end = content.size();
  while (end > 0 && (content[end - 1] == '\r' || content[end - 1] == '\n')) --end;
  // 259 is "EAD" plus the 256 hex digits of a 128-byte signature. For 1000 bytes ending in CR LF,
  // end is 998 and the candidate starts at 739.
  const size_t start = end > 259 ? end - 259 : 0;
  // Upper-casing lets a lower-case "ead" line be recognised. The original line breaks are put back
  // so that callers can subtract the length from the content's size.
  std::string ead = UpperCase(Trim(std::string_view(content).substr(start, end - start))) + content.substr(end);
  return ead.starts_with("EAD") ? ead : "";
}

bool TVexoEAD::VerificarEADArquivo(const std::string& NomeArquivo) {
  std::ifstream file = OpenFile(NomeArquivo);
  return VerificarEAD(file);
}

bool TVexoEAD::VerificarEAD(std::string_view AString) {
  std::istringstream stream{std::string(AString)};
  return VerificarEAD(stream);
}

bool TVexoEAD::VerificarEAD(const TStringList& AStringList) {
  if (AStringList.Count() == 0) Raise("Conteudo Informado é vazio");
  // Works on a copy, so the caller's list keeps its last line. That line is taken as the EAD; if
  // it is blank, the stream form searches the end of the remaining text instead.
  TStringList dados(AStringList);
  const std::string ead = dados[dados.Count() - 1];
  dados.Delete(dados.Count() - 1);
  std::istringstream stream(dados.Text());
  return VerificarEAD(stream, ead);
}

// Answers true or raises; it never returns false. An EAD passed in is checked against the whole
// stream, whereas one found at the end is excluded from the digest.
bool TVexoEAD::VerificarEAD(std::istream& AStream, const std::string& AEAD) {
  std::string ead = Trim(AEAD);
  int64_t size = StreamSize(AStream);
  if (ead.empty()) {
    const std::string tail = LeEAD(AStream);
    ead = Trim(tail);
    // With 1261 bytes and a tail of 261, the digest covers the first 1000, the same bytes
    // AssinarArquivoComEAD signed.
    size -= static_cast<int64_t>(tail.size());
  }
  if (StartsText("EAD", ead)) ead.erase(0, 3);
  if (ead.empty()) Raise("Registro EAD não informado ou não existe no final do Arquivo");
  AnsiString signature;
  // 256 hex digits make 128 bytes, so only signatures from 1024-bit keys get past this point.
  if (!TryHexToAscii(ead, signature) || signature.size() != 128) Raise("EAD deve conter 256 caracteres");
  PKey key = PublicKey(*this);
  const AnsiString digest =
      DigestOrSign(*this, AStream, size, dgstMD5, false, "Erro ao calcular MD5 do arquivo sem EAD");

  // The standard PKCS#1 form is tried first, since RawPublicDecrypt, used for the other form, can
  // itself raise.
  if (Md5SignatureMatches(key.get(), signature, digest)) return true;
  if (RawPublicDecrypt(key.get(), signature).find(digest) != AnsiString::npos) return true;
  Raise(ChaveDesconhecida);
}

// ------------------------------------------------------------ keys
void TVexoEAD::GerarChaves(AnsiString& AChavePublica, AnsiString& AChavePrivada) {
  // 1024 bits gives the 128-byte signatures that VerificarEAD requires. The function takes
  // variable arguments and reads a size_t for RSA, so the cast is needed: a plain int would be
  // passed with the wrong type.
  PKey key(EVP_PKEY_Q_keygen(Library(), nullptr, "RSA", static_cast<size_t>(1024)));
  if (!key) Raise("Erro ao gerar par de Chaves RSA");
  AChavePrivada = PrivatePem(key.get());
  // The public key is derived by reading back the private PEM just written, so the two texts
  // belong together and an unreadable private text raises.
  AChavePublica = PublicPem(KeyFromText(AChavePrivada, true).get());
}

AnsiString TVexoEAD::CalcularChavePublica() { return PublicPem(PrivateKey(*this).get()); }

void TVexoEAD::CalcularModuloeExpoente(std::string& Modulo, std::string& Expoente) {
  PKey key = PublicKey(*this);
  Modulo = BigNumHex(key.get(), OSSL_PKEY_PARAM_RSA_N);
  Expoente = BigNumHex(key.get(), OSSL_PKEY_PARAM_RSA_E);
}

void TVexoEAD::LerChavesArquivoPFX(const std::string& AArquivoPFX, const std::string& Senha,
                                   AnsiString& AChavePrivada, AnsiString& AChavePublica) {
  CheckFile(AArquivoPFX);
  // The private key comes before the public one here, the reverse of GerarChaves. Both parameters
  // have the same type, so the compiler does not notice a swap.
  LerChavesPFX(ReadFileBytes(AArquivoPFX), Senha, AChavePrivada, AChavePublica);
}

void TVexoEAD::LerChavesPFX(std::istream& AStreamPFX, const std::string& Senha, AnsiString& AChavePrivada,
                            AnsiString& AChavePublica) {
  LerChavesPFX(StreamToBytes(AStreamPFX), Senha, AChavePrivada, AChavePublica);
}

void TVexoEAD::LerChavesPFX(std::string_view ADadosPFX, const std::string& Senha, AnsiString& AChavePrivada,
                            AnsiString& AChavePublica) {
  // The BIO reads the caller's bytes in place without copying them.
  Bio bio(BIO_new_mem_buf(ADadosPFX.data(), static_cast<int>(ADadosPFX.size())));
  std::unique_ptr<PKCS12, Freer<PKCS12, PKCS12_free>> pfx(d2i_PKCS12_bio(bio.get(), nullptr));
  if (!pfx) Raise("Erro ao ler PFX");
  EVP_PKEY* key = nullptr;
  X509* certificate = nullptr;
  // A PFX may parse correctly and hold only certificates, so the key is tested as well.
  bool ok = PKCS12_parse(pfx.get(), Senha.c_str(), &key, &certificate, nullptr) == 1 && key;
  // Ownership is taken before the outcome is tested, so that Raise frees a key already extracted.
  // The certificate is not used and is released at once.
  PKey owner(key);
  X509_free(certificate);
  if (!ok) Raise("Erro ao interpretar PFX");
  AChavePrivada = PrivatePem(key);
  AChavePublica = PublicPem(key);
}

std::string TVexoEAD::ConverteChavePublicaParaOpenSSH() {
  std::string modulo, expoente;
  CalcularModuloeExpoente(modulo, expoente);
  // OpenSSH orders the fields type, exponent, modulus, and reads numbers as signed. The zero byte
  // keeps a modulus with its top bit set positive; a 1024-bit one then takes 129 bytes, with
  // length 00 00 00 81.
  return "ssh-rsa " + EncodeBase64(SshBlock("ssh-rsa") + SshBlock(NumberBytes(expoente)) +
                                   SshBlock(std::string(1, '\0') + NumberBytes(modulo)));
}

AnsiString TVexoEAD::ConverterChavePublicaDeOpenSSH(const std::string& AChavePublicaOpenSSH) {
  const std::string text = Trim(AChavePublicaOpenSSH);
  const size_t start = text.find(' ');
  // Takes the text between the first and second space. With no comment after the key the second
  // search finds nothing and substr runs to the end; with no space at all the field is empty and
  // ReadSshBlock raises.
  const std::string field = start == std::string::npos ? "" : text.substr(start + 1, text.find(' ', start + 1) - start - 1);
  AnsiString data;
  try {
    data = DecodeBase64(field);
  } catch (const EConvertError&) {
    Raise("Conteudo de chave Publica de OpenSSH inválido");
  }
  size_t pos = 0;
  // The type inside the encoded data decides; the word before the first space is not compared.
  if (ReadSshBlock(data, pos) != "ssh-rsa") Raise("Conteudo de chave Publica de OpenSSH inválido");
  // The exponent must be read before the modulus, as the data stores them, although
  // KeyFromModulusAndExponent takes the modulus first. A leading zero byte in the modulus does not
  // change its value.
  const AnsiString expoente = ReadSshBlock(data, pos);
  const AnsiString modulo = ReadSshBlock(data, pos);
  return PublicPem(KeyFromModulusAndExponent(AsciiToHex(modulo), AsciiToHex(expoente)).get());
}

std::string TVexoEAD::GerarXMLeECFc(const std::string& NomeSwHouse) {
  std::string modulo, expoente;
  CalcularModuloeExpoente(modulo, expoente);
  // The modulo and expoente_publico tags are the ones KeyFromText looks for, so renaming them here
  // would stop ConverteXMLeECFcParaOpenSSL from reading this output.
  const std::string lines[] = {"<?xml version=\"1.0\"?>",
                               "",
                               "<empresa_desenvolvedora>",
                               "  <nome>" + NomeSwHouse + "</nome>",
                               "  <chave>",
                               "    <modulo>" + modulo + "</modulo>",
                               "    <expoente_publico>" + expoente + "</expoente_publico>",
                               "  </chave>",
                               "</empresa_desenvolvedora>"};
  std::string xml;
  for (const std::string& line : lines) xml += line + "\r\n";
  return xml;
}

bool TVexoEAD::GerarXMLeECFc(const std::string& NomeSwHouse, const std::string& Diretorio) {
  WriteToTXT(PathWithDelim(Diretorio) + NomeSwHouse + ".xml", GerarXMLeECFc(NomeSwHouse), false, false, true);
  return true;
}

AnsiString TVexoEAD::ConverteXMLeECFcParaOpenSSL(const std::string& ArquivoXML) {
  if (!FileExists(ArquivoXML)) Raise("Arquivo: " + ArquivoXML + " não encontrado!");
  // KeyFromText chooses the form by content, so a file holding a public PEM is accepted here too.
  return PublicPem(KeyFromText(ReadFileBytes(ArquivoXML), false).get());
}
