// VexoDFeUtil: the access key of fiscal documents (composition and numeric
// code), key and number formatting, the checks of export, drawback, RECOPI
// and NVE numbers, the XML-DSig signature template, the finder of the signed
// element's identifier, municipality lookups, the CSRT hash and the
// extraction of one DF-e element from a larger XML text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/DateUtils.h"

// Digest of a signature (the signer, the certificate back-ends and the
// signing facade choose by it).
enum TSSLDgst : uint8_t { dgstMD2, dgstMD4, dgstMD5, dgstRMD160, dgstSHA, dgstSHA1, dgstSHA256, dgstSHA512 };

// The 44-digit access key. ACodigo: 0 and -1 ask for a random numeric code,
// -2 and below for eight zeros. Numbers wider than their field keep their
// leftmost digits; nothing is validated here (the writer checks its fields).
std::string GerarChaveAcesso(int AUF, TDateTime ADataEmissao, std::string_view ACNPJ, int ASerie,
                             int ANumero, int ATpEmi, int ACodigo, int AModelo = 55);
// A numeric code that ValidarCodigoDFe accepts for document number AnDF,
// drawn from the cryptographic random source (0 to 99,999,998). Raises
// EVexoDFeException when the source fails.
int GerarCodigoDFe(int AnDF);

// The key's digits in groups of four separated by blanks.
std::string FormatarChaveAcesso(std::string_view AChave);
// "999.999.999".
std::string FormatarNumeroDocumentoFiscal(std::string_view AValue);

bool ValidaRE(std::string_view AValue);        // export register
bool ValidaDrawback(std::string_view AValue);  // drawback act
bool ValidaRECOPI(std::string_view AValue);
bool ValidaNVE(std::string_view AValue);

bool XmlEstaAssinado(std::string_view AXML);
// The bytes of a Base64 text; none when the text is damaged.
std::string DeBase64(std::string_view Texto);
// The empty signature element, ready for a signer. IdSignature is inserted
// as given into the start tag (" Id=\"...\"" with its leading blank).
std::string SignatureElement(std::string_view URI, bool AddX509Data, std::string_view IdSignature = "",
                             TSSLDgst Digest = dgstSHA1);
// The identifier value (IdAttr, "Id" when empty) of the element to be
// signed, searched from the first docElement when given; "" when none.
// Raises EVexoDFeException when the value's double quotes are missing.
std::string EncontrarURI(std::string_view AXML, std::string_view docElement = "", std::string_view IdAttr = "");

// Municipality lookups through the process-wide municipality service, whose
// cache file is kept in `PathArquivoMunicipios` (the program's folder when
// empty). Errors of the service (a code of 0, a state it does not know)
// reach the caller. Not to be called from two threads at once.
// The municipality's name; "" when not found. The state plays no part.
std::string ObterNomeMunicipio(std::string_view xUF, int cMun, const std::string& PathArquivoMunicipios = "");
// The code of the first municipality of the state whose name begins with
// xMun; 0 when none.
int ObterCodigoMunicipio(const std::string& xMun, const std::string& xUF, const std::string& PathArquivoMunicipios = "");

// SHA-1 of CSRT + key (in the ANSI code page), in Base64 (28 characters).
std::string CalcularHashCSRT(std::string_view ACSRT, std::string_view AChave);
// The element `Grupo` of the XML with its namespace, preceded by the text's
// XML declaration; "" when absent.
std::string ObterDFeXML(std::string_view AXML, std::string_view Grupo, std::string_view NameSpace);
