/*
 * Builds, formats and checks the keys and numbers of fiscal documents, and handles XML by text
 * search and concatenation, without escaping the values it inserts. An access key takes its
 * numeric code from the caller or from a random draw repeated until it is accepted, and ends in a
 * check digit computed over the rest. The identifier finder returns the value that the signature
 * template expects as its URI. The municipality lookups share one service object, whose cache
 * folder is set again at each call; the other functions keep no state between calls.
 */
#include "fiscal/dfe/VexoDFeUtil.h"

#include <openssl/rand.h>
#include <openssl/sha.h>

#include <cstring>

#include "fiscal/base/VexoIBGE.h"
#include "fiscal/base/VexoUtil.h"
#include "fiscal/base/VexoValidador.h"
#include "fiscal/dfe/VexoDFeException.h"
#include "fiscal/dfe/vuzAuxiliar.h"
#include "platform/CodePages.h"

namespace {

constexpr std::string_view CNamespaceDSig = "http://www.w3.org/2000/09/xmldsig#";
constexpr std::string_view CCanonicalXML = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
constexpr std::string_view CEnvelopedSignature = "http://www.w3.org/2000/09/xmldsig#enveloped-signature";

// Uniform integer in [0, Limite) from the cryptographic source.
uint32_t NumeroAleatorio(uint32_t Limite) {
  // Draws at or above the last whole multiple of the limit are discarded, so
  // that every value is equally likely.
  const uint32_t descarte = UINT32_MAX - UINT32_MAX % Limite;
  while (true) {
    unsigned char bytes[sizeof(uint32_t)];
    // RAND_bytes reports success with 1. On any other result the buffer holds no usable random
    // data, so the draw fails instead of giving a predictable code.
    if (RAND_bytes(bytes, sizeof bytes) != 1)
      throw EVexoDFeException("Falha do gerador de números aleatórios ao gerar o código numérico");
    uint32_t valor;
    std::memcpy(&valor, bytes, sizeof valor);
    // With the limit 99999999 the cut is 4199999958, 42 times the limit, so about one draw in 45
    // is repeated. Limite must not be 0, as the remainder would be undefined.
    if (valor < descarte) return valor % Limite;
  }
}

std::string ElementoAlgoritmo(std::string_view Nome, std::string_view Algoritmo) {
  return "<" + std::string(Nome) + " Algorithm=\"" + std::string(Algoritmo) + "\" />";
}

// The shared municipality service, created on the first lookup, with its
// cache file moved into the given folder.
TVexoIBGE& GetVexoIBGE(const std::string& PathArquivoMunicipios) {
  // Constructed once and kept until the program ends. The language guards the construction against
  // concurrent first calls, but not the folder change and the searches that follow.
  static TVexoIBGE VexoIBGE1;
  std::string pasta = PathWithDelim(PathArquivoMunicipios.empty() ? ApplicationPath() : PathArquivoMunicipios);
  std::string arquivo = ExtractFileName(VexoIBGE1.GetCacheArquivo());
  // The folder is replaced at each call, so a lookup with an empty path goes back to the program's
  // folder even after one that named another. The file name already set in the service is kept.
  VexoIBGE1.SetCacheArquivo(pasta + (arquivo.empty() ? "VexoIBGE.txt" : arquivo));
  return VexoIBGE1;
}

}  // namespace

std::string GerarChaveAcesso(int AUF, TDateTime ADataEmissao, std::string_view ACNPJ, int ASerie,
                             int ANumero, int ATpEmi, int ACodigo, int AModelo) {
  // Both 0 and -1 lead to a random code. The test for -2 and below must stay in the else branch:
  // tested first, it would set the code to 0 and the random draw would then replace it.
  int codigo = ACodigo == -1 ? 0 : ACodigo;
  if (codigo == 0)
    codigo = GerarCodigoDFe(ANumero);
  else if (codigo <= -2)
    codigo = 0;
  int ano, mes, dia;
  DecodeDate(ADataEmissao, ano, mes, dia);
  // The field widths 2+2+2+14+2+3+9+1+8 give 43 digits, and their order is part of the key. The
  // year keeps two digits (2024 gives 24), and punctuation in the CNPJ is dropped before padding.
  std::string chave = Poem_Zeros(AUF, 2) + Poem_Zeros(ano % 100, 2) + Poem_Zeros(mes, 2) +
                      Poem_Zeros(OnlyNumber(ACNPJ), 14) + Poem_Zeros(AModelo, 2) + Poem_Zeros(ASerie, 3) +
                      Poem_Zeros(ANumero, 9) + Poem_Zeros(ATpEmi, 1) + Poem_Zeros(codigo, 8);
  // The check digit covers the 43 digits before it, so it has to be computed last; it becomes the
  // 44th.
  return chave + Modulo11(chave, 2, 9);
}

// Draws again until ValidarCodigoDFe accepts the code, with no limit on attempts. The largest
// draw, 99999998, fits the eight digits that the key reserves for it.
int GerarCodigoDFe(int AnDF) {
  int codigo;
  do
    codigo = static_cast<int>(NumeroAleatorio(99999999));
  while (!ValidarCodigoDFe(codigo, AnDF));
  return codigo;
}

// Non-digits are dropped first, so a key that is already formatted gives the same text again. A
// 44-digit key becomes 11 groups, 54 characters with the blanks; the length is not checked, and a
// last group may be shorter.
std::string FormatarChaveAcesso(std::string_view AChave) {
  std::string digitos = OnlyNumber(AChave);
  std::string resultado;
  for (size_t i = 0; i < digitos.size(); i += 4) {
    if (!resultado.empty()) resultado += ' ';
    resultado += digitos.substr(i, 4);
  }
  return resultado;
}

// The number is padded to nine digits and cut in three: "1234" becomes "000001234" and then
// "000.001.234". CopyNativeString counts positions from 1.
std::string FormatarNumeroDocumentoFiscal(std::string_view AValue) {
  std::string numero = Poem_Zeros(Trim(AValue), 9);
  return CopyNativeString(numero, 1, 3) + "." + CopyNativeString(numero, 4, 3) + "." + CopyNativeString(numero, 7, 3);
}

// An empty text and twelve zeros are accepted as no register given. Otherwise the first two digits
// must be a year at most one away from the current one, and the last three a sequence from 001;
// the seven between are not checked. The digit test comes before std::stoi, which would throw on
// other text.
bool ValidaRE(std::string_view AValue) {
  if (AValue.empty() || AValue == "000000000000") return true;
  if (AValue.size() != 12 || !StrIsNumber(AValue)) return false;
  int anoAtual = YearOf(Date()) % 100;
  int ano = std::stoi(std::string(AValue.substr(0, 2)));
  int sequencia = std::stoi(std::string(AValue.substr(9, 3)));
  return ano >= anoAtual - 1 && ano <= anoAtual + 1 && sequencia >= 1 && sequencia <= 999;
}

bool ValidaDrawback(std::string_view AValue) {
  std::string digitos = OnlyNumber(AValue);
  // An 11-digit number loses its first two digits, so 20240000017 is checked as 240000017. From
  // here on, digits 1 and 2 are the year and digit 9 is the check digit over the first eight.
  if (digitos.size() == 11) digitos = digitos.substr(2);
  if (digitos.size() != 9) return false;
  int anoAtual = YearOf(Date()) % 100;
  int ano = std::stoi(digitos.substr(0, 2));
  return ano >= anoAtual - 2 && ano <= anoAtual + 2 && Modulo11(digitos.substr(0, 8), 2, 9) == digitos.substr(8, 1);
}

// The last two of the 20 digits are check digits. The first covers 18 digits and the second covers
// 19, the first check digit included.
bool ValidaRECOPI(std::string_view AValue) {
  std::string digitos = OnlyNumber(AValue);
  return digitos.size() == 20 && Modulo11(digitos.substr(0, 18), 1, 18) == digitos.substr(18, 1) &&
         Modulo11(digitos.substr(0, 19), 1, 19) == digitos.substr(19, 1);
}

bool ValidaNVE(std::string_view AValue) {
  if (AValue.size() != 6) return false;
  for (size_t i = 0; i < 6; ++i) {
    // Without the cast a byte above 127 could become a negative number where char is signed. The
    // pattern is two letters and four digits, such as AB1234, with no blanks trimmed.
    auto c = static_cast<unsigned char>(AValue[i]);
    if (i < 2 ? !CharIsAlpha(c) : !CharIsNum(c)) return false;
  }
  return true;
}

// "<signature" in any letter case, searched without a lower-case copy of a
// document that may be large, from its end, where a signature stands.
bool XmlEstaAssinado(std::string_view AXML) {
  static constexpr std::string_view CTag = "<signature";
  // Position 0 needs its own case: i - 1 would wrap to npos, and rfind would start again from the
  // end without finishing. Setting the bit 0x20 folds the letter's case, a cheap test that spares
  // most tags the full comparison.
  for (size_t i = AXML.rfind('<'); i != std::string_view::npos; i = i == 0 ? std::string_view::npos : AXML.rfind('<', i - 1))
    if (i + 1 < AXML.size() && (AXML[i + 1] | 0x20) == 's' && SameText(AXML.substr(i, CTag.size()), CTag)) return true;
  return false;
}

std::string DeBase64(std::string_view Texto) {
  try {
    return DecodeBase64(Texto);
  } catch (const EConvertError&) {
    // Empty and damaged input look the same to the caller, who has to test the text beforehand if
    // the difference matters.
    return "";
  }
}

std::string SignatureElement(std::string_view URI, bool AddX509Data, std::string_view IdSignature, TSSLDgst Digest) {
  std::string_view metodoAssinatura, metodoDigest;
  switch (Digest) {
    case dgstSHA256:
      metodoAssinatura = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256";
      metodoDigest = "http://www.w3.org/2001/04/xmlenc#sha256";
      break;
    case dgstSHA512:
      metodoAssinatura = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha512";
      metodoDigest = "http://www.w3.org/2001/04/xmlenc#sha512";
      break;
    // Digests other than SHA-256 and SHA-512, the MD ones included, get the SHA-1 algorithms.
    default:
      metodoAssinatura = "http://www.w3.org/2000/09/xmldsig#rsa-sha1";
      metodoDigest = "http://www.w3.org/2000/09/xmldsig#sha1";
      break;
  }
  // The URI is given without its "#". An empty one leaves the reference empty, which in XML-DSig
  // means the whole document.
  std::string referencia = URI.empty() ? "" : "#" + std::string(URI);
  std::string xml = "<Signature xmlns=\"" + std::string(CNamespaceDSig) + "\"" + std::string(IdSignature) + ">";
  xml += "<SignedInfo>";
  xml += ElementoAlgoritmo("CanonicalizationMethod", CCanonicalXML);
  xml += ElementoAlgoritmo("SignatureMethod", metodoAssinatura);
  xml += "<Reference URI=\"" + referencia + "\">";
  xml += "<Transforms>";
  // Transforms run in the order written: the signature is first taken out of the signed content,
  // then the rest is canonicalized. A signer must compute the digest in the same order.
  xml += ElementoAlgoritmo("Transform", CEnvelopedSignature);
  xml += ElementoAlgoritmo("Transform", CCanonicalXML);
  xml += "</Transforms>";
  xml += ElementoAlgoritmo("DigestMethod", metodoDigest);
  xml += "<DigestValue></DigestValue>";
  xml += "</Reference>";
  xml += "</SignedInfo>";
  xml += "<SignatureValue></SignatureValue>";
  xml += "<KeyInfo>";
  if (AddX509Data) xml += "<X509Data><X509Certificate></X509Certificate></X509Data>";
  xml += "</KeyInfo>";
  xml += "</Signature>";
  return xml;
}

std::string EncontrarURI(std::string_view AXML, std::string_view docElement, std::string_view IdAttr) {
  std::string atributo = IdAttr.empty() ? "Id" : std::string(IdAttr);
  size_t inicio = 0;
  if (!docElement.empty()) {
    // The name is matched as the beginning of a tag, and the attribute search then runs from there
    // to the end of the text, not just within that tag.
    inicio = AXML.find("<" + std::string(docElement));
    if (inicio == std::string_view::npos) return "";
  }
  size_t posAtributo = AXML.find(atributo + "=", inicio);
  if (posAtributo == std::string_view::npos) return "";
  size_t aspasInicial = AXML.find('"', posAtributo + atributo.size() + 1);
  if (aspasInicial == std::string_view::npos) throw EVexoDFeException("Não encontrei inicio do URI: aspas inicial");
  size_t aspasFinal = AXML.find('"', aspasInicial + 1);
  if (aspasFinal == std::string_view::npos) throw EVexoDFeException("Não encontrei inicio do URI: aspas final");
  // The value comes without quotes and without "#": Id="NFe35" gives NFe35, and SignatureElement
  // adds the "#".
  return std::string(AXML.substr(aspasInicial + 1, aspasFinal - aspasInicial - 1));
}

std::string ObterNomeMunicipio(std::string_view /*xUF*/, int cMun, const std::string& PathArquivoMunicipios) {
  TVexoIBGE& ibge = GetVexoIBGE(PathArquivoMunicipios);
  // The first entry of the list may be read once the search reports at least one match; the same
  // holds for the lookup by name below.
  return ibge.BuscarPorCodigo(cMun) > 0 ? ibge.Cidades()[0]->Municipio : "";
}

int ObterCodigoMunicipio(const std::string& xMun, const std::string& xUF, const std::string& PathArquivoMunicipios) {
  TVexoIBGE& ibge = GetVexoIBGE(PathArquivoMunicipios);
  return ibge.BuscarPorNome(xMun, xUF, false) > 0 ? ibge.Cidades()[0]->CodMunicipio : 0;
}

std::string CalcularHashCSRT(std::string_view ACSRT, std::string_view AChave) {
  // The hash depends on the exact bytes, so both the order, CSRT before key, and the code page are
  // part of the result.
  AnsiString texto = Utf8ToAnsi(std::string(ACSRT) + std::string(AChave));
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(texto.data()), texto.size(), digest);
  // The 20 raw digest bytes are encoded, not their hexadecimal text, which would give 56
  // characters instead of 28.
  return EncodeBase64(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

std::string ObterDFeXML(std::string_view AXML, std::string_view Grupo, std::string_view NameSpace) {
  std::string abertura = "<" + std::string(Grupo) + " xmlns";
  std::string fechamento = "</" + std::string(Grupo) + ">";
  std::string elemento;
  size_t inicio = AXML.find(abertura);
  size_t fim = inicio == std::string_view::npos ? inicio : AXML.find(fechamento, inicio + abertura.size());
  // An element whose start tag has xmlns right after its name is copied unchanged and NameSpace is
  // ignored. Otherwise its content is extracted and wrapped in a new start tag that carries
  // NameSpace.
  if (fim != std::string_view::npos) {
    elemento = AXML.substr(inicio, fim + fechamento.size() - inicio);
  } else {
    std::string conteudo = SeparaDados(AXML, Grupo, false, true, true);
    if (!conteudo.empty())
      elemento = "<" + std::string(Grupo) + " xmlns=\"" + std::string(NameSpace) + "\">" + conteudo + fechamento;
  }
  // Leaves before the declaration is added, so an absent element gives an empty text and not a
  // lone declaration.
  if (elemento.empty()) return "";
  return ObtemDeclaracaoXML(AXML) + elemento;
}
