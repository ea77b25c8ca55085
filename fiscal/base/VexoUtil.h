// VexoUtil: the free routines every fiscal, TEF, SAT, scale, printer and
// validation component stands on. Text is UTF-8 in std::string; routines that
// count characters (lengths, widths, positions: 1-based) count Unicode code
// points. Byte strings (AnsiString) hold raw bytes and are never re-encoded;
// the routines ending in "A" count bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Classes.h"
#include "platform/Currency.h"
#include "platform/DateUtils.h"
#include "platform/DynLibs.h"
#include "platform/IniFiles.h"
#include "platform/SysUtils.h"

// ============================================================ tests and filters
bool EstaVazio(std::string_view AValue);
bool NaoEstaVazio(std::string_view AValue);
bool EstaZerado(double AValue);
bool EstaZerado(int AValue);
bool EstaZerado(int64_t AValue);
bool NaoEstaZerado(double AValue);
std::string IfEmptyThen(const std::string& AValue, const std::string& DefaultValue, bool DoTrim = false);
bool CharIsAlpha(char32_t C);
bool CharIsNum(char32_t C);
bool CharIsAlphaNum(char32_t C);
bool CharIsHexa(char32_t C);
bool CharIsBinary(char32_t C);
bool CharIsBase64(char32_t C);
bool StrIsNumber(std::string_view S);
bool StrIsAlphaNum(std::string_view S);
bool StrIsHexa(std::string_view S);
bool StrIsBinary(std::string_view S);
bool StrIsBase64(std::string_view S);
std::string OnlyNumber(std::string_view AValue);
std::string OnlyAlphaNum(std::string_view AValue);
// The characters of the text that occur in `CharSet` (both UTF-8 text).
std::string OnlyCharsInSet(std::string_view AValue, std::string_view CharSet);

// ============================================================ filling and cutting
// A longer input is cut to its FIRST nLen characters; nLen <= 0 gives "".
std::string PadRight(std::string_view AString, int nLen, char32_t Caracter = U' ');
std::string PadLeft(std::string_view AString, int nLen, char32_t Caracter = U' ');
std::string PadCenter(std::string_view AString, int nLen, char32_t Caracter = U' ');
AnsiString PadRightA(std::string_view AString, int nLen, char Caracter = ' ');
AnsiString PadLeftA(std::string_view AString, int nLen, char Caracter = ' ');
AnsiString PadCenterA(std::string_view AString, int nLen, char Caracter = ' ');
std::string PadSpace(std::string_view AString, int nLen, char32_t Separador, char32_t Caracter = U' ',
                     bool RemoverEspacos = true);
std::string Space(int Tamanho);
std::string Poem_Zeros(std::string_view Texto, int Tamanho);
std::string Poem_Zeros(int64_t NumInteiro, int Tamanho);
std::string IntToStrZero(int64_t NumInteiro, int Tamanho);
std::string RemoveZerosEsquerda(std::string_view ANumStr);

// ============================================================ numbers
double RoundABNT(double AValue, int Digits, double Delta = 0.00001);
// The same rule on money, exact: to `Digits` decimals (0 to 4, the sign
// ignored), an exact half to the even digit.
Currency RoundABNT(Currency AValue, int Digits);
long double SimpleRoundToEX(long double AValue, int ADigit = -2);
int64_t TruncFix(long double X);
int ComparaValor(double ValorUm, double ValorDois, double Tolerancia);
long double CompareVersions(std::string_view VersionStr1, std::string_view VersionStr2, char Delimiter = '.');
// StringToFloat and StringDecimalToFloat raise EConvertError on text that is
// not a number; the locale separators are those of the process-wide settings.
double StringToFloat(std::string_view NumString);
double StringToFloatDef(std::string_view NumString, double DefaultValue);
double StringDecimalToFloat(std::string_view AValue, int DecimalDigits = 2);
std::string FloatToString(double AValue, char SeparadorDecimal = '.', std::string_view AFormat = "");
std::string FloatMask(int DecimalDigits = 2, bool UseThousandSeparator = true);
std::string FormatFloatBr(long double AValue, std::string_view AFormat = "");
std::string FormatFloatBr(Currency AValue, std::string_view AFormat = "");
TFormatSettings CreateFormatSettings();
// An amount of money typed as it is written in Brazil, in reais and cents:
// "1.234,56", "1234,5", ",50", "75". A lone "." is the decimal point before
// one or two digits ("75.50") and groups thousands before three ("1.234").
// Blanks around and a leading "-" are allowed; any other text, a third
// decimal included, gives nullopt. A field that takes more decimals (a price
// of three, "0,285"; up to four) says so in `casas`: a lone "." before no
// more digits than that is then the decimal point ("1.234" is 1,234).
std::optional<Currency> ValorDigitado(std::string_view texto, int casas = 2);

// ============================================================ dates and times
std::string FormatDateBr(TDateTime ADateTime, std::string_view AFormat = "");
std::string FormatDateTimeBr(TDateTime ADate, std::string_view AFormat = "");
TDateTime StringToDateTime(std::string_view DateTimeString, std::string_view Format = "");
TDateTime StringToDateTimeDef(std::string_view DateTimeString, TDateTime DefaultValue, std::string_view Format = "");
TDateTime StoD(std::string_view YYYYMMDDhhnnss);
std::string DTtoS(TDateTime DataHora);

// ============================================================ text encoding
// The ANSI code page is Windows-1252.
std::string VexoStr(const std::string& AString);
std::string VexoStrToAnsi(std::string_view AString);
AnsiString NativeStringToUTF8(std::string_view AString);
std::string UTF8ToNativeString(std::string_view AUTF8String);
std::string AnsiToNativeString(std::string_view AAnsiString);
std::string DecodeToString(std::string_view ABinaryString, bool StrIsUTF8);
// Re-encodes from code page CP_Atual to CP_Destino (Windows numbers; 0 is ANSI).
// An unknown code page gives an empty result.
AnsiString TranslateString(std::string_view S, unsigned CP_Destino, unsigned CP_Atual = 0);
char AnsiChr(uint8_t b);
int LengthNativeString(std::string_view AString);
std::string LeftStrNativeString(std::string_view AString, int ACount);
std::string RightStrNativeString(std::string_view AString, int ACount);
// The platform's Copy on text: `Count` characters from the 1-based `Index`,
// clamped to the text.
std::string CopyNativeString(std::string_view AString, int Index, int Count);
// 1-based character position of `SubStr` from character `Offset`; 0 when absent.
int PosNativeString(std::string_view SubStr, std::string_view AString, int Offset = 1);
std::u32string Utf8ToUtf32(std::string_view AString);
std::string Utf32ToUtf8(std::u32string_view AString);
std::string ChangeLineBreak(std::string_view AText, std::string_view NewLineBreak);
std::string TiraAcentos(std::string_view AString);
uint8_t TiraAcento(uint8_t AChar);
// Lines of at most `Colunas` characters of the (UTF-8) text, each ended by
// LF; a width below 1 counts as 1.
AnsiString AjustaLinhas(std::string_view Texto, int Colunas, int NumMaxLinhas = 0, bool PadLinhas = false);

// ============================================================ search, replace, split
using TSplitResult = std::vector<std::string>;
int CountStr(std::string_view AString, std::string_view SubStr);
int PosLast(std::string_view SubStr, std::string_view S);
int PosExA(std::string_view SubStr, std::string_view S, int Offset = 1);  // byte positions
std::string RemoveString(std::string_view sSubStr, std::string_view sString);
char FindDelimiterInText(std::string_view AText, std::string_view Delimiters = "");
int AddDelimitedTextToList(std::string_view AText, char ADelimiter, TStringList& AStringList, char AQuoteChar = '"');
TSplitResult Split(char ADelimiter, std::string_view AString);

// ============================================================ bits, hexadecimal, escapes
bool TestBit(int AValue, uint8_t AIndex);
void SetBit(int& AValue, uint8_t AIndex);
std::string IntToBin(int64_t Value, int Digits);
int BinToInt(std::string_view Value);
AnsiString IntToLEStr(int64_t AInteger, int BytesStr = 2);
AnsiString IntToBEStr(int64_t AInteger, int BytesStr = 2);
int BEStrToInt(std::string_view ABinaryString);
AnsiString HexToAscii(std::string_view HexStr);
bool TryHexToAscii(std::string_view HexStr, AnsiString& AsciiStr);
AnsiString HexToAsciiDef(std::string_view HexStr, const AnsiString& Default);
std::string AsciiToHex(std::string_view ABinaryString);
std::string BinaryStringToString(std::string_view AString);
AnsiString StringToBinaryString(std::string_view AString);

// ============================================================ paths, files, programs
enum TFindFileSortType { fstNone = 0, fstDateTime = 1, fstFileName = 2 };
enum TFindFileSortDirection { fsdNone = 0, fsdAscending = 1, fsdDescending = 2 };

// Folders end with the platform's delimiter ("/").
std::string ApplicationPath();
std::string PathWithDelim(std::string_view APath);
std::string PathWithoutDelim(std::string_view APath);
// Masks: "*" and "?" in the name part, matched without regard to case;
// files and folders alike, never "." and "..".
bool FilesExists(const std::string& FileMask);
void FindFiles(const std::string& FileMask, TStringList& AStringList, bool IncludePath = true,
               TFindFileSortType SortType = fstNone, TFindFileSortDirection SortDirection = fsdNone);
// Writes the bytes (and CR LF) at the end of the file, or into a new or
// emptied one; an existing file is never emptied by empty data. Writers of
// the same file take turns. Raises EFCreateError when it cannot be written.
void WriteToTXT(const std::string& ArqTXT, std::string_view ABinaryString, bool AppendIfExists = true,
                bool AddLineBreak = true, bool ForceDirectory = false);
void WriteToFile(const std::string& Arq, std::string_view ABinaryString, bool ForceDirectory = false);
// Appends one line; swallows every error and creates no folder.
void WriteLog(const std::string& ArqTXT, std::string_view ABinaryString, bool Traduz = false);
std::string TranslateUnprintable(std::string_view ABinaryString);
// fsync of an existing file; true when it succeeded.
bool FlushFileToDisk(const std::string& sFile);
// Window show states, kept for the callers that pass them; a program has no
// window state here.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
// Starts the program Trim(Command) (one path, blanks included) with the
// command line Trim(Params) (split by /bin/sh), waiting for its end with
// `Wait`; nothing runs for a blank Command. Never raises.
void RunCommand(const std::string& Command, const std::string& Params = "", bool Wait = false,
                int WindowState = SW_SHOWNORMAL);
// The version numbers of a shared library's file name ("libssl.so.3" gives
// "3"), the nearest thing to a version resource here; a symbolic link
// ("libssl.so") gives the version of the file it names; empty when none.
std::string GetFileVersion(const std::string& AFile);

// ============================================================ libraries and system
// Each FunctionDetect that loads the library adds one load of it (by name),
// each UnLoadLibrary releases one.
bool FunctionDetect(const std::string& LibName, const std::string& FuncName, void*& LibPointer);
bool FunctionDetect(const std::string& LibName, const std::string& FuncName, void*& LibPointer,
                    TLibHandle& LibHandle);
bool UnLoadLibrary(const std::string& LibName);
// The input-blocking function (true blocks, false releases); empty until the
// application installs one. LoadBlockInput only marks the resolution as done.
extern std::function<bool(bool)> xBlockInput;
extern bool BlockInputLoaded;
void LoadBlockInput();
std::string GetLastErrorAsHexaStr(int WinErro = 0);

// Objects whose published properties can be set by name from text.
class IVexoPropriedades {
public:
  virtual ~IVexoPropriedades() = default;
  // True when the object has the property (and took the value).
  virtual bool SetPropriedade(const std::string& AProp, const std::string& AValue) = 0;
};
void RttiSetProp(IVexoPropriedades* AObject, const std::string& AProp, const std::string& AValue);

// ============================================================ XML and HTML text
inline constexpr std::string_view CUTF8DeclaracaoXML = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
std::string SeparaDados(std::string_view AString, std::string_view Chave, bool MantemChave = false,
                        bool PermitePrefixo = true, bool AIgnoreCase = true);
std::string SeparaDadosArray(const std::vector<std::string>& AArray, std::string_view AString,
                             bool MantemChave = false, bool PermitePrefixo = true, bool AIgnoreCase = true);
std::string LerTagXML(std::string_view AXML, std::string_view ATag, bool IgnoreCase = true);
std::string RetornarConteudoEntre(std::string_view Frase, std::string_view Inicio, std::string_view Fim,
                                  bool IncluiInicioFim = false);
// The bytes read as UTF-8 (IsUTF8) or Windows-1252, then, decoding: in one
// pass over the text, the named entities (&amp; &lt; &gt; &quot; &apos; and
// the accented letters) and numeric references become their characters
// ("&amp;lt;" gives "&lt;"); encoding: the characters XML forbids dropped,
// then & < > " ' escaped.
std::string ParseText(std::string_view Texto, bool Decode = true, bool IsUTF8 = true);
std::string StripHTML(std::string_view AHTMLString);
void AcharProximaTag(std::string_view ABinaryString, int PosIni, std::string& ATag, int& PosTag);
bool XmlEhUTF8(std::string_view AXML);
// The text is UTF-8 already: a text not declared UTF-8 gets the UTF-8
// declaration, which replaces a declaration of another encoding at its start.
std::string ConverteXMLtoUTF8(std::string_view AXML);
std::string ConverteXMLtoNativeString(std::string_view AXML);
// The text of XML bytes as read from a file or a peer, in UTF-8: without a
// declaration, or declared UTF-8, the bytes are UTF-8 (bytes that are not
// are taken as Windows-1252); declared in another encoding this program
// knows (ISO-8859-1, Windows-1252 and the others of CodePageSupported),
// they are converted from it. The declaration is left as it was.
std::string DecodificarXML(std::string_view AXML);
std::string ObtemDeclaracaoXML(std::string_view AXML);
std::string RemoverDeclaracaoXML(std::string_view AXML);
std::string InserirDeclaracaoXMLSeNecessario(std::string_view AXML,
                                             std::string_view ADeclaracao = CUTF8DeclaracaoXML);
// Decodes, in one pass, the XML entities (amp, lt, gt, quot, apos), the
// decimal and hexadecimal character references and, when asked, the named
// accented letters ("&ccedil;"); "&amp;lt;" gives "&lt;".
std::string DecodificarEntidadesXML(std::string_view Texto, bool LetrasAcentuadas);
// Removes the characters XML 1.0 forbids (controls other than TAB, LF and CR).
std::string RemoverCaracteresInvalidosXML(std::string_view AText);

// ============================================================ INI as text or file
// INI content (with "\x" escapes) or the name of an INI file; raises
// Exception "String INI informada não é válida." or "Arquivo: %s não encontrado.".
void LerIniArquivoOuString(const std::string& IniArquivoOuString, TMemIniFile& AMemIni);
bool StringIsINI(std::string_view AString);
bool StringIsXML(std::string_view AString);
bool StringIsAFile(std::string_view AString);

// ============================================================ compressed data
// The bytes of gzip or zlib data, or of the first entry of a ZIP archive
// (VexoCompress's DeCompress).
AnsiString UnZip(std::istream& AStream);
AnsiString UnZip(std::string_view ABinaryString);

// ============================================================ scrambling
// Reversible XOR scrambling with a cyclic key, kept for the files and
// settings that hold its output. It hides nothing from anyone who looks.
AnsiString StrCrypt(std::string_view AString, std::string_view StrChave);
