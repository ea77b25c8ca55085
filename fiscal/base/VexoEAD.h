// VexoEAD: digests, RSA signatures and key handling of files, texts and
// streams, and the "EAD" line: the last line of a text file carrying the
// RSA signature of the MD5 digest of everything before it. Cryptography is
// OpenSSL 3. No key is compiled in: the private key comes from the
// OnGetChavePrivada event or from the file named by ArquivoChavePrivada.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

#include "fiscal/base/VexoBase.h"
#include "platform/Classes.h"
#include "platform/SysUtils.h"

enum TVexoEADDgst { dgstMD2, dgstMD4, dgstMD5, dgstRMD160, dgstSHA, dgstSHA1, dgstSHA256, dgstSHA512 };
// outHexa: two upper-case hexadecimal digits a byte; outBase64: standard
// Base64; outBinary: the raw bytes.
enum TVexoEADDgstOutput { outHexa, outBase64, outBinary };

// Fills `Chave` with a key text: PEM, or the XML key form.
using TVexoEADGetChave = std::function<void(AnsiString& Chave)>;
using TVexoEADOnProgress = std::function<void(int64_t PosByte, int64_t TotalSize)>;

class EVexoEADException : public Exception {
public:
  using Exception::Exception;
};

class TVexoEAD : public TVexoComponent {
public:
  explicit TVexoEAD(TVexoComponent* AOwner = nullptr);

  TVexoEADGetChave OnGetChavePrivada;
  TVexoEADGetChave OnGetChavePublica;
  TVexoEADOnProgress OnProgress;
  // The private key file (PEM or XML key form) used when OnGetChavePrivada
  // is not assigned or gives no key.
  std::string ArquivoChavePrivada;

  int BufferSize() const { return FBufferSize; }
  void SetBufferSize(int AValue);  // at least 1024
  std::string OpenSSL_Version() const;

  // ---------------------------------------------------------------- digests
  // Strings are bytes as they are; a string list is digested as its text
  // (each line followed by CR LF); a stream from position 0.
  AnsiString CalcularHashArquivo(const std::string& NomeArquivo, TVexoEADDgst Digest,
                                 TVexoEADDgstOutput OutputType = outHexa);
  AnsiString CalcularHash(std::string_view AString, TVexoEADDgst Digest, TVexoEADDgstOutput OutputType = outHexa);
  AnsiString CalcularHash(const TStringList& AStringList, TVexoEADDgst Digest,
                          TVexoEADDgstOutput OutputType = outHexa);
  AnsiString CalcularHash(std::istream& AStream, TVexoEADDgst Digest, TVexoEADDgstOutput OutputType = outHexa);
  std::string MD5FromFile(const std::string& APathArquivo);
  std::string MD5FromString(std::string_view AString);

  // ---------------------------------------------------------------- signatures
  // RSA PKCS#1 v1.5 signatures of the digest with the private key.
  AnsiString CalcularAssinaturaArquivo(const std::string& NomeArquivo, TVexoEADDgst Digest,
                                       TVexoEADDgstOutput OutputType = outHexa);
  AnsiString CalcularAssinatura(std::string_view AString, TVexoEADDgst Digest,
                                TVexoEADDgstOutput OutputType = outHexa);
  AnsiString CalcularAssinatura(const TStringList& AStringList, TVexoEADDgst Digest,
                                TVexoEADDgstOutput OutputType = outHexa);
  AnsiString CalcularAssinatura(std::istream& AStream, TVexoEADDgst Digest, TVexoEADDgstOutput OutputType = outHexa);
  // `Assinatura` is the raw signature; checked with the public key.
  bool VerificarAssinatura(std::string_view AString, const AnsiString& Assinatura, TVexoEADDgst Digest);
  bool VerificarAssinatura(const TStringList& AStringList, const AnsiString& Assinatura, TVexoEADDgst Digest);
  bool VerificarAssinatura(std::istream& AStream, const AnsiString& Assinatura, TVexoEADDgst Digest);
  // The hexadecimal MD5 signature (no "EAD" in front).
  std::string CalcularEADArquivo(const std::string& NomeArquivo);
  std::string CalcularEAD(std::string_view AString);
  std::string CalcularEAD(const TStringList& AStringList);
  std::string CalcularEAD(std::istream& AStream);

  // ---------------------------------------------------------------- EAD line
  // Signs the file in place (CR LF added first when it does not end with
  // LF) and returns the EAD line written.
  std::string AssinarArquivoComEAD(const std::string& NomeArquivo, bool RemoveEADSeExistir = false);
  // Removes the EAD line at the end and returns it (empty when none).
  std::string RemoveEADArquivo(const std::string& NomeArquivo);
  std::string RemoveEAD(AnsiString& AConteudo);
  // The EAD line at the end with the line breaks after it, or empty.
  std::string LeEADArquivo(const std::string& NomeArquivo);
  std::string LeEAD(std::istream& AStream);
  // True when the EAD signature is valid; every other outcome raises.
  bool VerificarEADArquivo(const std::string& NomeArquivo);
  bool VerificarEAD(std::string_view AString);
  // The last line of the list is the EAD; the lines before it are the data.
  bool VerificarEAD(const TStringList& AStringList);
  // An empty AEAD is taken from the end of the stream.
  bool VerificarEAD(std::istream& AStream, const std::string& AEAD = "");

  // ---------------------------------------------------------------- keys
  // A new 1024-bit pair as PEM texts: the public key, then the private key.
  void GerarChaves(AnsiString& AChavePublica, AnsiString& AChavePrivada);
  AnsiString CalcularChavePublica();
  // Upper-case hexadecimal modulus and exponent of the public key.
  void CalcularModuloeExpoente(std::string& Modulo, std::string& Expoente);
  void LerChavesArquivoPFX(const std::string& AArquivoPFX, const std::string& Senha, AnsiString& AChavePrivada,
                           AnsiString& AChavePublica);
  void LerChavesPFX(std::string_view ADadosPFX, const std::string& Senha, AnsiString& AChavePrivada,
                    AnsiString& AChavePublica);
  void LerChavesPFX(std::istream& AStreamPFX, const std::string& Senha, AnsiString& AChavePrivada,
                    AnsiString& AChavePublica);
  std::string ConverteChavePublicaParaOpenSSH();
  AnsiString ConverterChavePublicaDeOpenSSH(const std::string& AChavePublicaOpenSSH);
  // The XML key file of the software house, and the same written to
  // Diretorio/NomeSwHouse.xml.
  std::string GerarXMLeECFc(const std::string& NomeSwHouse);
  bool GerarXMLeECFc(const std::string& NomeSwHouse, const std::string& Diretorio);
  AnsiString ConverteXMLeECFcParaOpenSSL(const std::string& ArquivoXML);

private:
  int FBufferSize = 32768;
};
