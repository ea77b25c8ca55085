// VexoUtil: paths, files, logs, programs, run-time libraries, XML and HTML
// text by plain search, INI given as text or file, and the byte scrambling.
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <map>
#include <mutex>

#include "fiscal/base/VexoUtil.h"
#include "platform/CodePages.h"
#include "platform/Process.h"
#include "platform/Utf8.h"

namespace fs = std::filesystem;

// ============================================================ paths, files, programs

std::string ApplicationPath() {
  return PathWithDelim(ExtractFilePath(ParamStr0()));
}

std::string PathWithDelim(std::string_view APath) {
  std::string result = Trim(APath);
  if (!result.empty() && result.back() != PathDelim) result += PathDelim;
  return result;
}

std::string PathWithoutDelim(std::string_view APath) {
  std::string result = Trim(APath);
  while (!result.empty() && (result.back() == '/' || result.back() == '\\')) result.pop_back();
  return result;
}

namespace {

// The name part of a mask as an fnmatch pattern: only "*" and "?" are
// wildcards; "[" stands for itself (a name such as "nota[1].xml"), and so
// does a backslash (FNM_NOESCAPE).
std::string PadraoDaMascara(std::string_view AMascara) {
  std::string padrao;
  for (char c : AMascara) padrao += c == '[' ? std::string("[[]") : std::string(1, c);
  return padrao;
}

// The entries of the mask's folder whose names match its last part. Matching
// ignores case, as the tills the masks come from did.
std::vector<fs::directory_entry> EntriesMatching(const std::string& FileMask) {
  std::vector<fs::directory_entry> result;
  std::string folder = ExtractFilePath(FileMask);
  std::string pattern = PadraoDaMascara(ExtractFileName(FileMask));
  if (pattern.empty()) return result;
  std::error_code ec;
  fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD | FNM_NOESCAPE) == 0) result.push_back(*it);
  }
  return result;
}

}  // namespace

bool FilesExists(const std::string& FileMask) {
  return !EntriesMatching(FileMask).empty();
}

void FindFiles(const std::string& FileMask, TStringList& AStringList, bool IncludePath,
               TFindFileSortType SortType, TFindFileSortDirection SortDirection) {
  AStringList.Clear();
  std::string folder = IncludePath ? ExtractFilePath(FileMask) : std::string();
  TStringList found;
  for (const fs::directory_entry& entry : EntriesMatching(FileMask)) {
    std::string name = folder + entry.path().filename().string();
    if (SortType == fstDateTime)
      name = FormatDateTime("yyyymmddhhnnss", FileAgeDateTime(entry.path().string())) + "|" + name;
    found.Add(name);
  }
  if (SortType == fstNone) {
    AStringList.Assign(found);
    return;
  }
  found.Sort();
  for (int i = 0; i < found.Count(); ++i) {
    int index = SortDirection == fsdDescending ? found.Count() - 1 - i : i;
    std::string name = found[index];
    if (SortType == fstDateTime) name.erase(0, name.find('|') + 1);
    AStringList.Add(name);
  }
}

namespace {

[[noreturn]] void RaiseFileError(const std::string& AFile, int AErrno) {
  throw EFCreateError("Não foi possível gravar o arquivo \"" + AFile + "\". " + SysErrorMessage(AErrno));
}

// Closes the descriptor on every path out.
struct TFileDescriptor {
  int fd;
  ~TFileDescriptor() {
    if (fd >= 0) close(fd);
  }
};

void WriteAll(int fd, std::string_view bytes, const std::string& AFile) {
  while (!bytes.empty()) {
    ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      RaiseFileError(AFile, errno);
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
}

}  // namespace

void WriteToTXT(const std::string& ArqTXT, std::string_view ABinaryString, bool AppendIfExists,
                bool AddLineBreak, bool ForceDirectory) {
  if (ArqTXT.empty()) return;
  bool exists = FileExists(ArqTXT);
  if (exists && ABinaryString.empty()) return;  // an existing file is never emptied here
  if (!exists && ForceDirectory) {
    std::string folder = ExtractFileDir(ArqTXT);
    if (!folder.empty()) ForceDirectories(folder);
  }

  // Appending to a file that did not exist is creating it; never truncating
  // there keeps the lines of a writer that created it a moment ago.
  bool append = AppendIfExists;
  TFileDescriptor file{open(ArqTXT.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : 0), 0666)};
  if (file.fd < 0) RaiseFileError(ArqTXT, errno);
  // Writers of the same file (log lines from several threads or programs)
  // take turns instead of mixing their bytes; readers are not held back.
  while (flock(file.fd, LOCK_EX) != 0)
    if (errno != EINTR) RaiseFileError(ArqTXT, errno);
  if (!append && ftruncate(file.fd, 0) != 0) RaiseFileError(ArqTXT, errno);

  std::string data(ABinaryString);
  if (AddLineBreak) data += sLineBreak;
  WriteAll(file.fd, data, ArqTXT);
}

void WriteToFile(const std::string& Arq, std::string_view ABinaryString, bool ForceDirectory) {
  WriteToTXT(Arq, ABinaryString, false, false, ForceDirectory);
}

void WriteLog(const std::string& ArqTXT, std::string_view ABinaryString, bool Traduz) {
  if (ArqTXT.empty()) return;
  try {
    WriteToTXT(ArqTXT, Traduz ? TranslateUnprintable(ABinaryString) : std::string(ABinaryString), true, true,
               false);
  } catch (...) {
    // A log write never disturbs the caller; a missing folder means no log.
  }
}

std::string TranslateUnprintable(std::string_view ABinaryString) {
  std::string result;
  result.reserve(ABinaryString.size());
  for (char c : ABinaryString) {
    auto b = static_cast<uint8_t>(c);
    switch (b) {
      case 0: result += "[NUL]"; break;
      case 1: result += "[SOH]"; break;
      case 2: result += "[STX]"; break;
      case 3: result += "[ETX]"; break;
      case 5: result += "[ENQ]"; break;
      case 6: result += "[ACK]"; break;
      case 8: result += "[BS]"; break;
      case 9: result += "[TAB]"; break;
      case 10: result += "[LF]"; break;
      case 12: result += "[FF]"; break;
      case 13: result += "[CR]"; break;
      case 17: result += "[WAK]"; break;
      case 21: result += "[NAK]"; break;
      case 27: result += "[ESC]"; break;
      case 28: result += "[FS]"; break;
      case 29: result += "[GS]"; break;
      default:
        if (b >= 32 && b <= 126)
          result += c;
        else
          result += "[" + std::to_string(b) + "]";
    }
  }
  return result;
}

bool FlushFileToDisk(const std::string& sFile) {
  TFileDescriptor file{open(sFile.c_str(), O_RDONLY | O_CLOEXEC)};
  return file.fd >= 0 && fsync(file.fd) == 0;
}

namespace {

// A word the shell takes as it is: blanks and shell characters included.
std::string PalavraDoShell(std::string_view APalavra) {
  std::string result = "'";
  for (char c : APalavra) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return result + "'";
}

}  // namespace

void RunCommand(const std::string& Command, const std::string& Params, bool Wait, int WindowState) {
  std::string program = Trim(Command);
  if (program.empty()) return;  // never let the parameters run as a command
  try {
    // The command is one program, whatever blanks its path holds (a folder
    // such as "Gerenciador Padrao"); the parameters are split as a command
    // line.
    RunCommandLine(PalavraDoShell(program) + " " + Trim(Params), Wait);
  } catch (...) {
    // Starting a program reports nothing to the caller.
  }
}

std::string GetFileVersion(const std::string& AFile) {
  std::error_code ec;
  fs::path file = fs::canonical(AFile, ec);  // "libssl.so" names its versioned file
  std::string name = ec ? ExtractFileName(AFile) : file.filename().string();
  size_t so = name.find(".so.");
  if (so == std::string::npos) return "";
  std::string version = name.substr(so + 4);
  bool digitExpected = true;
  for (char c : version) {
    if (c == '.' && !digitExpected)
      digitExpected = true;
    else if (c >= '0' && c <= '9')
      digitExpected = false;
    else
      return "";
  }
  return digitExpected ? "" : version;
}

// ============================================================ libraries and system

namespace {

// Libraries loaded by FunctionDetect: each call adds one load, each
// UnLoadLibrary releases one.
struct TBibliotecaCarregada {
  TLibHandle Handle = nullptr;
  int Cargas = 0;
};

std::mutex BibliotecasLock;
// Never destroyed: an object that unloads its library from its own
// destructor at the program's exit (a static TEF client) may run after this
// file's statics are gone.
std::map<std::string, TBibliotecaCarregada>& Bibliotecas() {
  static auto* bibliotecas = new std::map<std::string, TBibliotecaCarregada>();
  return *bibliotecas;
}

}  // namespace

std::function<bool(bool)> xBlockInput;
bool BlockInputLoaded = false;

bool FunctionDetect(const std::string& LibName, const std::string& FuncName, void*& LibPointer,
                    TLibHandle& LibHandle) {
  LibPointer = nullptr;
  LibHandle = LoadLibrary(LibName);
  if (!LibHandle) return false;
  {
    std::lock_guard<std::mutex> lock(BibliotecasLock);
    TBibliotecaCarregada& biblioteca = Bibliotecas()[LibName];
    biblioteca.Handle = LibHandle;
    ++biblioteca.Cargas;
  }
  LibPointer = GetProcAddress(LibHandle, FuncName);
  return LibPointer != nullptr;
}

bool FunctionDetect(const std::string& LibName, const std::string& FuncName, void*& LibPointer) {
  TLibHandle handle = nullptr;
  return FunctionDetect(LibName, FuncName, LibPointer, handle);
}

bool UnLoadLibrary(const std::string& LibName) {
  if (LibName.empty()) return true;
  TLibHandle handle;
  {
    std::lock_guard<std::mutex> lock(BibliotecasLock);
    auto it = Bibliotecas().find(LibName);
    if (it == Bibliotecas().end()) return true;
    handle = it->second.Handle;
    if (--it->second.Cargas == 0) Bibliotecas().erase(it);
  }
  return FreeLibrary(handle);
}

void LoadBlockInput() {
  // The application installs xBlockInput (the desktop's input block); here
  // there is nothing further to resolve.
  BlockInputLoaded = true;
}

std::string GetLastErrorAsHexaStr(int WinErro) {
  int code = WinErro != 0 ? WinErro : GetLastError();
  return IntToHex(static_cast<uint32_t>(code), 8);
}

void RttiSetProp(IVexoPropriedades* AObject, const std::string& AProp, const std::string& AValue) {
  if (AObject) AObject->SetPropriedade(AProp, AValue);
}

// ============================================================ XML and HTML text

namespace {

bool IsXmlBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Byte offset of the first "<" + key followed by a blank or ">", or npos.
size_t AcharInicioTag(std::string_view texto, std::string_view chave) {
  std::string abertura = "<" + std::string(chave);
  for (size_t pos = texto.find(abertura); pos != std::string_view::npos; pos = texto.find(abertura, pos + 1)) {
    size_t seguinte = pos + abertura.size();
    if (seguinte < texto.size() && (IsXmlBlank(texto[seguinte]) || texto[seguinte] == '>')) return pos;
  }
  return std::string_view::npos;
}

// The content of the first element named `Chave`, without the prefix retry.
// Positions are byte offsets: the tags are ASCII and never match inside a
// multi-byte character, so cutting there keeps the text's characters whole.
bool SepararElemento(std::string_view AString, std::string_view Chave, bool MantemChave, bool AIgnoreCase,
                     bool& FimEncontrado, std::string& Resultado) {
  std::string copia = AIgnoreCase ? UpperCase(AString) : std::string(AString);
  std::string chave = AIgnoreCase ? UpperCase(Chave) : std::string(Chave);
  size_t fim = copia.find("/" + chave + ">");
  FimEncontrado = fim != std::string::npos;
  size_t inicio = AcharInicioTag(copia, chave);
  if (!FimEncontrado || inicio == std::string::npos) return false;

  if (MantemChave) {
    // Up to the ">" of the same end tag: "</cStatus>" does not close <cStat>.
    if (fim < inicio) return false;
    size_t depoisFim = fim + chave.size() + 2;
    Resultado = std::string(AString.substr(inicio, depoisFim - inicio));
    return true;
  }
  size_t fechaInicio = copia.find('>', inicio);
  if (fechaInicio == std::string::npos || fim < fechaInicio + 2) return false;
  size_t conteudo = fechaInicio + 1;
  Resultado = std::string(AString.substr(conteudo, fim - 1 - conteudo));
  return true;
}

}  // namespace

std::string SeparaDados(std::string_view AString, std::string_view Chave, bool MantemChave, bool PermitePrefixo,
                        bool AIgnoreCase) {
  if (Chave.empty()) return "";
  bool fimEncontrado = false;
  std::string resultado;
  if (SepararElemento(AString, Chave, MantemChave, AIgnoreCase, fimEncontrado, resultado)) return resultado;
  if (fimEncontrado || !PermitePrefixo) return "";

  // The element may carry a namespace prefix: <ns2:retConsSitNFe>.
  size_t doisPontos = AString.find(":" + std::string(Chave));
  if (doisPontos == std::string_view::npos || doisPontos == 0) return "";
  size_t abertura = AString.rfind('<', doisPontos);
  if (abertura == std::string_view::npos) return "";
  std::string prefixo(AString.substr(abertura + 1, doisPontos - abertura - 1));
  return SeparaDados(AString, prefixo + ":" + std::string(Chave), MantemChave, false, AIgnoreCase);
}

std::string SeparaDadosArray(const std::vector<std::string>& AArray, std::string_view AString, bool MantemChave,
                             bool PermitePrefixo, bool AIgnoreCase) {
  for (const std::string& chave : AArray) {
    std::string resultado = Trim(SeparaDados(AString, chave, MantemChave, PermitePrefixo, AIgnoreCase));
    if (!resultado.empty()) return resultado;
  }
  return "";
}

std::string LerTagXML(std::string_view AXML, std::string_view ATag, bool IgnoreCase) {
  return SeparaDados(AXML, ATag, false, true, IgnoreCase);
}

std::string RetornarConteudoEntre(std::string_view Frase, std::string_view Inicio, std::string_view Fim,
                                  bool IncluiInicioFim) {
  if (Inicio.empty() || Fim.empty()) return "";
  size_t inicio = Frase.find(Inicio);
  if (inicio == std::string_view::npos) return "";
  size_t depoisInicio = inicio + Inicio.size();
  size_t fim = Frase.find(Fim, depoisInicio);
  if (fim == std::string_view::npos) return "";
  if (IncluiInicioFim) return std::string(Frase.substr(inicio, fim + Fim.size() - inicio));
  return std::string(Frase.substr(depoisInicio, fim - depoisInicio));
}

namespace {

bool IsXmlChar(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

struct TEntidade {
  std::string_view Nome;
  std::string_view Texto;
};

constexpr std::array<TEntidade, 31> CEntidades{{
    {"amp", "&"},     {"lt", "<"},       {"gt", ">"},      {"quot", "\""},    {"apos", "'"},
    {"aacute", "á"},  {"Aacute", "Á"},   {"acirc", "â"},   {"Acirc", "Â"},    {"atilde", "ã"},
    {"Atilde", "Ã"},  {"agrave", "à"},   {"Agrave", "À"},  {"eacute", "é"},   {"Eacute", "É"},
    {"ecirc", "ê"},   {"Ecirc", "Ê"},    {"iacute", "í"},  {"Iacute", "Í"},   {"oacute", "ó"},
    {"Oacute", "Ó"},  {"otilde", "õ"},   {"Otilde", "Õ"},  {"ocirc", "ô"},    {"Ocirc", "Ô"},
    {"uacute", "ú"},  {"Uacute", "Ú"},   {"uuml", "ü"},    {"Uuml", "Ü"},     {"ccedil", "ç"},
    {"Ccedil", "Ç"},
}};

// The character of a numeric reference ("#233", "#xE9"); false when it is not
// one or names a character XML does not allow.
bool TraduzirReferenciaNumerica(std::string_view nome, std::string& texto) {
  if (nome.size() < 2 || nome[0] != '#') return false;
  bool hexa = nome[1] == 'x' || nome[1] == 'X';
  std::string_view digitos = nome.substr(hexa ? 2 : 1);
  if (digitos.empty()) return false;
  char32_t codigo = 0;
  for (char c : digitos) {
    int valor;
    if (c >= '0' && c <= '9')
      valor = c - '0';
    else if (hexa && c >= 'a' && c <= 'f')
      valor = c - 'a' + 10;
    else if (hexa && c >= 'A' && c <= 'F')
      valor = c - 'A' + 10;
    else
      return false;
    codigo = codigo * (hexa ? 16 : 10) + static_cast<char32_t>(valor);
    if (codigo > 0x10FFFF) return false;
  }
  if (!IsXmlChar(codigo)) return false;
  texto.clear();
  Utf8Append(texto, codigo);
  return true;
}

// The first five entities are XML's own; the others are accented letters.
constexpr std::size_t CEntidadesXML = 5;

bool TraduzirEntidade(std::string_view nome, std::string& texto, bool letrasAcentuadas) {
  const std::size_t quantas = letrasAcentuadas ? CEntidades.size() : CEntidadesXML;
  for (std::size_t i = 0; i < quantas; ++i)
    if (const TEntidade& entidade = CEntidades[i]; entidade.Nome == nome) {
      texto = entidade.Texto;
      return true;
    }
  return TraduzirReferenciaNumerica(nome, texto);
}

bool IsNomeEntidade(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '#';
}

std::string CodificarEntidades(std::string_view texto) {
  std::string result;
  result.reserve(texto.size() + texto.size() / 8);
  for (char c : texto) {
    switch (c) {
      case '&': result += "&amp;"; break;
      case '<': result += "&lt;"; break;
      case '>': result += "&gt;"; break;
      case '"': result += "&quot;"; break;
      case '\'': result += "&#39;"; break;
      default: result += c;
    }
  }
  return result;
}

}  // namespace

// One pass over the text: what an entity gives is never read again, so
// "&amp;lt;" gives "&lt;". Unknown entities stay as they are.
std::string DecodificarEntidadesXML(std::string_view texto, bool LetrasAcentuadas) {
  std::string result;
  result.reserve(texto.size());
  size_t pos = 0;
  while (pos < texto.size()) {
    size_t amp = texto.find('&', pos);
    if (amp == std::string_view::npos) {
      result.append(texto.substr(pos));
      break;
    }
    result.append(texto.substr(pos, amp - pos));
    size_t fimNome = amp + 1;
    while (fimNome < texto.size() && IsNomeEntidade(texto[fimNome])) ++fimNome;
    std::string caractere;
    if (fimNome < texto.size() && texto[fimNome] == ';' &&
        TraduzirEntidade(texto.substr(amp + 1, fimNome - amp - 1), caractere, LetrasAcentuadas)) {
      result += caractere;
      pos = fimNome + 1;
    } else {
      result += '&';
      pos = amp + 1;
    }
  }
  return result;
}

std::string RemoverCaracteresInvalidosXML(std::string_view AText) {
  std::string result;
  result.reserve(AText.size());
  for (size_t pos = 0; pos < AText.size();) {
    char32_t caractere = 0;
    size_t tamanho = Utf8Decode(AText, pos, caractere);
    if (tamanho == 0)
      result += AText[pos++];  // not UTF-8: left as it is, this only drops characters
    else {
      if (IsXmlChar(caractere)) result.append(AText.substr(pos, tamanho));
      pos += tamanho;
    }
  }
  return result;
}

std::string ParseText(std::string_view Texto, bool Decode, bool IsUTF8) {
  std::string texto = DecodeToString(Texto, IsUTF8);
  if (Decode) return DecodificarEntidadesXML(texto, true);
  return CodificarEntidades(RemoverCaracteresInvalidosXML(texto));
}

void AcharProximaTag(std::string_view ABinaryString, int PosIni, std::string& ATag, int& PosTag) {
  ATag.clear();
  PosTag = 0;
  size_t inicio = ABinaryString.find('<', PosIni > 1 ? static_cast<size_t>(PosIni - 1) : 0);
  if (inicio == std::string_view::npos) return;
  size_t fim = ABinaryString.find('>', inicio + 1);
  if (fim == std::string_view::npos) return;
  inicio = ABinaryString.rfind('<', fim);  // a later "<" before the ">" starts the tag
  ATag = LowerCase(ABinaryString.substr(inicio, fim - inicio + 1));
  PosTag = static_cast<int>(inicio) + 1;
}

std::string StripHTML(std::string_view AHTMLString) {
  // Tags are ASCII: the text's own characters pass through untouched.
  std::string texto(AHTMLString);
  std::string tag;
  int posTag = 0;
  AcharProximaTag(texto, 1, tag, posTag);
  while (posTag > 0) {
    texto.erase(static_cast<size_t>(posTag - 1), tag.size());
    AcharProximaTag(texto, posTag, tag, posTag);
  }
  return texto;
}

bool XmlEhUTF8(std::string_view AXML) {
  std::string inicio = LowerCase(LeftStrNativeString(AXML, 50));
  size_t encoding = inicio.find("encoding");
  return encoding != std::string::npos && inicio.find("utf-8", encoding + 8) != std::string::npos;
}

std::string ConverteXMLtoUTF8(std::string_view AXML) {
  if (XmlEhUTF8(AXML)) return std::string(AXML);
  // The text is UTF-8 already: it only needs the declaration saying so. A
  // declaration of another encoding at its start would now be false, and a
  // second declaration would make the document unreadable: it is replaced.
  std::string xml(AXML);
  std::string inicio = TrimLeft(xml);
  if (inicio.size() > 5 && inicio.compare(0, 5, "<?xml") == 0 && IsXmlBlank(inicio[5]))
    xml = TrimLeft(RemoverDeclaracaoXML(inicio));
  return std::string(CUTF8DeclaracaoXML) + xml;
}

std::string ConverteXMLtoNativeString(std::string_view AXML) {
  if (!XmlEhUTF8(AXML)) return std::string(AXML);
  return RemoverDeclaracaoXML(UTF8ToNativeString(AXML));
}

namespace {

// The encoding named by the declaration at the start of the text, in lower
// case; empty when there is none.
std::string EncodingDeclarado(std::string_view AXML) {
  const std::string inicio = TrimLeft(std::string(AXML.substr(0, 200)));
  if (inicio.compare(0, 5, "<?xml") != 0) return "";
  const std::string declaracao = LowerCase(inicio.substr(0, inicio.find("?>")));
  size_t pos = declaracao.find("encoding");
  if (pos == std::string::npos) return "";
  pos = declaracao.find_first_of("\"'", pos);
  if (pos == std::string::npos) return "";
  const size_t fim = declaracao.find(declaracao[pos], pos + 1);
  return fim == std::string::npos ? "" : Trim(declaracao.substr(pos + 1, fim - pos - 1));
}

// The code page of an encoding name; 0 when it is none this program knows.
unsigned CodePageDoEncoding(const std::string& Nome) {
  static const std::map<std::string, unsigned> CNomes = {
      {"utf-8", CP_UTF8},           {"utf8", CP_UTF8},           {"iso-8859-1", 28591}, {"iso8859-1", 28591},
      {"latin1", 28591},            {"latin-1", 28591},          {"iso-8859-2", 28592}, {"iso-8859-15", 28605},
      {"us-ascii", 20127},          {"ascii", 20127},            {"ibm850", 850},       {"cp850", 850},
      {"ibm437", 437},              {"cp437", 437},              {"ibm860", 860},       {"cp860", 860}};
  const auto achado = CNomes.find(Nome);
  if (achado != CNomes.end()) return achado->second;
  for (const char* prefixo : {"windows-", "cp"}) {
    if (Nome.rfind(prefixo, 0) != 0) continue;
    const unsigned numero = static_cast<unsigned>(StrToIntDef(Nome.substr(std::string_view(prefixo).size()), 0));
    if (numero >= 1250 && numero <= 1258) return numero;
  }
  return 0;
}

}  // namespace

std::string DecodificarXML(std::string_view AXML) {
  const unsigned pagina = CodePageDoEncoding(EncodingDeclarado(AXML));
  if (pagina == 0 || pagina == CP_UTF8) return UTF8ToNativeString(AXML);
  return CodePageToUtf8(AXML, pagina);
}

std::string ObtemDeclaracaoXML(std::string_view AXML) {
  size_t inicio = AXML.find("<?");
  if (inicio == std::string_view::npos) return "";
  size_t fim = AXML.find("?>", inicio + 2);
  if (fim == std::string_view::npos) return "";
  return std::string(AXML.substr(inicio, fim + 2 - inicio));
}

std::string RemoverDeclaracaoXML(std::string_view AXML) {
  std::string xml(AXML);
  std::string declaracao = ObtemDeclaracaoXML(xml);
  if (!declaracao.empty()) xml.erase(xml.find(declaracao), declaracao.size());
  return xml;
}

std::string InserirDeclaracaoXMLSeNecessario(std::string_view AXML, std::string_view ADeclaracao) {
  bool declaracaoValida = StartsStr("<?", ADeclaracao) && EndsStr("?>", ADeclaracao);
  if (declaracaoValida && ObtemDeclaracaoXML(AXML).empty()) return std::string(ADeclaracao) + std::string(AXML);
  return std::string(AXML);
}

// ============================================================ INI as text or file

void LerIniArquivoOuString(const std::string& IniArquivoOuString, TMemIniFile& AMemIni) {
  TStringList linhas;
  if (StringIsINI(IniArquivoOuString)) {
    // An escaped byte that is no UTF-8 is a character of the Windows code
    // page, as in a file.
    linhas.SetText(TextFileToUtf8(StringToBinaryString(IniArquivoOuString)));
  } else {
    if (!StringIsAFile(IniArquivoOuString)) throw Exception("String INI informada não é válida.");
    if (!FileExists(IniArquivoOuString))
      throw Exception(Format("Arquivo: %s não encontrado.", IniArquivoOuString));
    linhas.LoadFromFile(IniArquivoOuString);
  }
  AMemIni.SetStrings(linhas);
}

bool StringIsINI(std::string_view AString) {
  return AString.find('[') != std::string_view::npos && AString.find(']') != std::string_view::npos &&
         AString.find('=') != std::string_view::npos;
}

bool StringIsXML(std::string_view AString) {
  return AString.find('<') != std::string_view::npos && AString.find('>') != std::string_view::npos;
}

bool StringIsAFile(std::string_view AString) {
  return !AString.empty() && !StringIsXML(AString) && !StringIsINI(AString) && LengthNativeString(AString) <= 254;
}

// ============================================================ scrambling

AnsiString StrCrypt(std::string_view AString, std::string_view StrChave) {
  AnsiString result(AString);
  if (AString.empty() || StrChave.empty()) return result;
  for (size_t i = 0; i < result.size(); ++i) {
    char chave = StrChave[i % StrChave.size()];
    if (result[i] != chave) result[i] = static_cast<char>(result[i] ^ chave);
  }
  return result;
}
