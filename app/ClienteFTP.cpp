/*
 * Fetches listings, file details and files from an FTP server through one libcurl handle. Settings
 * come from the till's ini file and are copied into the client. Each request follows the same
 * path: Prepara wipes the handle and sets the shared options, the method adds its own, and Executa
 * runs it and turns a failure into EClienteFTP. The callbacks collect data into a string or a
 * file, and the two parsers turn listing text into entries. FCurl and FConectado are the shared
 * state; Conecta sets the flag, while Desconecta and connection-level failures in Executa clear
 * it.
 */
#include "app/ClienteFTP.h"

#include <curl/curl.h>

#include <cstdio>
#include <memory>

#include "app/ConfiguracaoLocal.h"
#include "platform/IniFiles.h"

// TempoLimite is not read from the file, so it keeps the 30 seconds of its declaration. The server
// name is trimmed before the test, so a name made of blanks counts as not configured.
TConfigFTP ConfigFTPDoCaixa() {
  const TMemIniFile ini(ConfiguracaoLocal::Arquivo());
  TConfigFTP c;
  c.Servidor = Trim(ini.ReadString("Atualizacao", "Servidor", ""));
  c.Porta = ini.ReadInteger("Atualizacao", "Porta", 21);
  c.Usuario = ini.ReadString("Atualizacao", "Usuario", "");
  c.Senha = ini.ReadString("Atualizacao", "Senha", "");
  c.CertificadoCA = ini.ReadString("Atualizacao", "CertificadoCA", "");
  c.PermitirSemTLS = ini.ReadBool("Atualizacao", "PermitirSemTLS", false);
  if (c.Servidor.empty())
    throw EClienteFTP("O servidor de atualização não está configurado ([Atualizacao] Servidor em cfg/cfg.ini)");
  return c;
}

namespace {

// The header holds the handle as void*, which spares its users the libcurl header; the cast back
// is kept in this one place.
CURL* Curl(void* p) { return static_cast<CURL*>(p); }

// Empty parts are kept: "a;b;" gives "a", "b" and "", and an empty text gives one empty part.
// Callers therefore have to skip empties themselves.
std::vector<std::string> Partes(const std::string& texto, char separador) {
  std::vector<std::string> partes;
  size_t inicio = 0;
  while (inicio <= texto.size()) {
    size_t fim = texto.find(separador, inicio);
    if (fim == std::string::npos) fim = texto.size();
    partes.push_back(texto.substr(inicio, fim - inicio));
    inicio = fim + 1;
  }
  return partes;
}

size_t GuardaTexto(char* dados, size_t tamanho, size_t n, void* destino) {
  static_cast<std::string*>(destino)->append(dados, tamanho * n);
  return tamanho * n;
}

// fwrite counts whole items, so the product is the bytes really written. On a full disk it falls
// below what libcurl handed over, and libcurl then ends the transfer with a write error.
size_t GuardaArquivo(char* dados, size_t tamanho, size_t n, void* destino) {
  return std::fwrite(dados, tamanho, n, static_cast<std::FILE*>(destino)) * tamanho;
}

struct TProgresso {
  const std::function<bool(int64_t)>* Funcao;
};

// A non-zero return makes libcurl abort the transfer, so a false from the caller's function
// reaches it as an EClienteFTP from Executa.
int Progresso(void* p, curl_off_t, curl_off_t recebidos, curl_off_t, curl_off_t) {
  const auto* progresso = static_cast<TProgresso*>(p);
  return (*progresso->Funcao)(recebidos) ? 0 : 1;
}

// "20261212203000[.sss]" (UTC) as a time.
std::time_t DataMLSD(const std::string& texto) {
  // Fewer than six numbers read gives 0, the unknown date; a fraction after the seconds is left
  // unread. For 20261212203000 the fields become year 126 (since 1900) and month 11 (January is
  // 0). timegm takes them as UTC, where mktime would apply the till's time zone.
  std::tm tm{};
  if (std::sscanf(texto.c_str(), "%4d%2d%2d%2d%2d%2d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour, &tm.tm_min,
                  &tm.tm_sec) != 6)
    return 0;
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  return timegm(&tm);
}

// "type=file;size=10;modify=20261212203000; name" per line.
std::vector<TEntradaFTP> LeMLSD(const std::string& texto) {
  std::vector<TEntradaFTP> entradas;
  for (std::string linha : Partes(texto, '\n')) {
    if (!linha.empty() && linha.back() == '\r') linha.pop_back();
    // The first space ends the facts, so a name may itself hold spaces. Lines without one, such as
    // the empty part after the last line break, are skipped.
    const size_t espaco = linha.find(' ');
    if (espaco == std::string::npos) continue;
    TEntradaFTP e;
    e.Nome = linha.substr(espaco + 1);
    e.Conhecida = true;
    std::string tipo;
    for (const std::string& fato : Partes(linha.substr(0, espaco), ';')) {
      const size_t igual = fato.find('=');
      if (igual == std::string::npos) continue;
      const std::string nome = LowerCase(fato.substr(0, igual)), valor = fato.substr(igual + 1);
      if (nome == "type") tipo = LowerCase(valor);
      if (nome == "size") e.Tamanho = StrToInt64Def(valor, -1);
      if (nome == "modify") e.Data = DataMLSD(valor);
    }
    // These two types stand for the listed folder itself and its parent, which are not contents of
    // it.
    if (tipo == "cdir" || tipo == "pdir") continue;
    e.Pasta = tipo == "dir";
    entradas.push_back(e);
  }
  return entradas;
}

// Only names are known here, so Conhecida stays false and Tamanho stays -1. ExtractFileName is
// there for servers that answer with a path before each name.
std::vector<TEntradaFTP> LeNomes(const std::string& texto) {
  std::vector<TEntradaFTP> entradas;
  for (std::string nome : Partes(texto, '\n')) {
    if (!nome.empty() && nome.back() == '\r') nome.pop_back();
    nome = ExtractFileName(nome);
    if (nome.empty() || nome == "." || nome == "..") continue;
    TEntradaFTP e;
    e.Nome = nome;
    entradas.push_back(e);
  }
  return entradas;
}

}  // namespace

TClienteFTP::TClienteFTP(TConfigFTP config) : FConfig(std::move(config)) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  FCurl = curl_easy_init();
  if (!FCurl) throw EClienteFTP("Não foi possível iniciar o cliente FTP");
}

TClienteFTP::~TClienteFTP() { curl_easy_cleanup(Curl(FCurl)); }

std::string TClienteFTP::Url(const std::string& caminho) const {
  std::string url = "ftp://" + FConfig.Servidor + ":" + IntToStr(FConfig.Porta);
  // Each part of the path escaped on its own; the slashes stay.
  std::string parte;
  // Escapes the part gathered so far and empties it, so "/a b/c" becomes "/a%20b/c". Escaping the
  // whole path at once would turn its slashes into %2F. An empty part, as between two slashes,
  // adds nothing.
  auto fecha = [&] {
    if (parte.empty()) return;
    char* escapada = curl_easy_escape(Curl(FCurl), parte.c_str(), static_cast<int>(parte.size()));
    url += escapada;
    curl_free(escapada);
    parte.clear();
  };
  if (caminho.empty() || caminho[0] != '/') url += '/';
  for (char c : caminho) {
    if (c == '/') {
      fecha();
      url += '/';
    } else {
      parte += c;
    }
  }
  fecha();
  return url;
}

// The options every request shares; the connection stays open between them.
void TClienteFTP::Prepara() {
  CURL* c = Curl(FCurl);
  // The reset drops the previous request's options, including pointers to that call's local
  // buffers, but keeps the live connection. It must therefore come before a method sets its own
  // options.
  curl_easy_reset(c);
  curl_easy_setopt(c, CURLOPT_USERNAME, FConfig.Usuario.c_str());
  curl_easy_setopt(c, CURLOPT_PASSWORD, FConfig.Senha.c_str());
  // CURLUSESSL_ALL fails the request when TLS is refused, which Executa reports separately;
  // CURLUSESSL_TRY carries on in clear.
  curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(FConfig.PermitirSemTLS ? CURLUSESSL_TRY : CURLUSESSL_ALL));
  curl_easy_setopt(c, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
  if (!FConfig.CertificadoCA.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, FConfig.CertificadoCA.c_str());
  curl_easy_setopt(c, CURLOPT_IPRESOLVE, static_cast<long>(CURL_IPRESOLVE_V4));
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(FConfig.TempoLimite));
  curl_easy_setopt(c, CURLOPT_FTP_RESPONSE_TIMEOUT, static_cast<long>(FConfig.TempoLimite));
  // A transfer that stops moving ends instead of waiting for ever.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  // Under 1 byte per second for this long ends the transfer as a timeout, which also clears
  // FConectado.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(FConfig.TempoLimite));
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_TRANSFERTEXT, 0L);
  curl_easy_setopt(c, CURLOPT_PROXY, "");
}

void TClienteFTP::Executa(const std::string& oque) {
  char erro[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(Curl(FCurl), CURLOPT_ERRORBUFFER, erro);
  const CURLcode rc = curl_easy_perform(Curl(FCurl));
  // The buffer is local and the handle outlives this call, so it is detached before any return or
  // throw.
  curl_easy_setopt(Curl(FCurl), CURLOPT_ERRORBUFFER, nullptr);
  if (rc == CURLE_OK) return;
  if (rc == CURLE_USE_SSL_FAILED) {
    FConectado = false;
    throw EClienteFTP("O servidor " + FConfig.Servidor +
                      " não aceita conexão segura (TLS); a conexão foi encerrada sem enviar a senha. FTP sem TLS só é "
                      "aceito de um espelho local, com PermitirSemTLS=1 em [Atualizacao] de cfg/cfg.ini");
  }
  long resposta = 0;
  curl_easy_getinfo(Curl(FCurl), CURLINFO_RESPONSE_CODE, &resposta);
  // After these errors there is no usable session. Others, such as a missing file, leave
  // FConectado as it was.
  if (rc == CURLE_COULDNT_CONNECT || rc == CURLE_COULDNT_RESOLVE_HOST || rc == CURLE_LOGIN_DENIED ||
      rc == CURLE_OPERATION_TIMEDOUT)
    FConectado = false;
  throw EClienteFTP(oque + ": " + (erro[0] ? std::string(erro) : curl_easy_strerror(rc)) +
                    (resposta ? " (resposta " + IntToStr(static_cast<int>(resposta)) + ")" : ""));
}

void TClienteFTP::Conecta() {
  // Must come first, because closing an open connection replaces the handle that the following
  // lines configure.
  Desconecta();
  Prepara();
  curl_easy_setopt(Curl(FCurl), CURLOPT_URL, Url("/").c_str());
  // Without a body the request logs in and transfers no listing.
  curl_easy_setopt(Curl(FCurl), CURLOPT_NOBODY, 1L);
  Executa("Não foi possível conectar a " + FConfig.Servidor);
  FConectado = true;
}

void TClienteFTP::Desconecta() {
  if (!FConectado) return;
  // A new handle closes the old control connection (QUIT).
  curl_easy_cleanup(Curl(FCurl));
  FCurl = curl_easy_init();
  FConectado = false;
}

std::vector<TEntradaFTP> TClienteFTP::Lista(const std::string& pasta) {
  std::string url = Url(pasta);
  // The final slash makes libcurl treat the address as a folder rather than a file to download.
  if (url.back() != '/') url += '/';
  std::string texto;
  Prepara();
  curl_easy_setopt(Curl(FCurl), CURLOPT_URL, url.c_str());
  curl_easy_setopt(Curl(FCurl), CURLOPT_CUSTOMREQUEST, "MLSD");
  curl_easy_setopt(Curl(FCurl), CURLOPT_WRITEFUNCTION, GuardaTexto);
  curl_easy_setopt(Curl(FCurl), CURLOPT_WRITEDATA, &texto);
  try {
    Executa("Não foi possível listar " + pasta);
    return LeMLSD(texto);
  } catch (const EClienteFTP&) {
    long resposta = 0;
    // The code is still that of the failed request, since Prepara has not run again. A 502 goes on
    // to the plain names; a 550, or 0 when no reply came, is passed on to the caller.
    curl_easy_getinfo(Curl(FCurl), CURLINFO_RESPONSE_CODE, &resposta);
    // 500 to 504: the server has not got the machine listing.
    if (resposta < 500 || resposta > 504) throw;
  }
  texto.clear();
  Prepara();
  curl_easy_setopt(Curl(FCurl), CURLOPT_URL, url.c_str());
  curl_easy_setopt(Curl(FCurl), CURLOPT_DIRLISTONLY, 1L);
  curl_easy_setopt(Curl(FCurl), CURLOPT_WRITEFUNCTION, GuardaTexto);
  curl_easy_setopt(Curl(FCurl), CURLOPT_WRITEDATA, &texto);
  Executa("Não foi possível listar " + pasta);
  return LeNomes(texto);
}

TEntradaFTP TClienteFTP::Informacao(const std::string& caminho) {
  Prepara();
  curl_easy_setopt(Curl(FCurl), CURLOPT_URL, Url(caminho).c_str());
  curl_easy_setopt(Curl(FCurl), CURLOPT_NOBODY, 1L);
  curl_easy_setopt(Curl(FCurl), CURLOPT_FILETIME, 1L);
  Executa("Não foi possível consultar " + caminho);
  TEntradaFTP e;
  e.Nome = ExtractFileName(caminho);
  e.Conhecida = true;
  // libcurl gives -1 for a value the server did not supply: a missing size raises, while a missing
  // date becomes 0.
  curl_off_t tamanho = -1, data = -1;
  curl_easy_getinfo(Curl(FCurl), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &tamanho);
  curl_easy_getinfo(Curl(FCurl), CURLINFO_FILETIME_T, &data);
  if (tamanho < 0) throw EClienteFTP("O servidor não informou o tamanho de " + caminho);
  e.Tamanho = tamanho;
  e.Data = data > 0 ? static_cast<std::time_t>(data) : 0;
  return e;
}

void TClienteFTP::Baixa(const std::string& caminho, const std::string& destino,
                        const std::function<bool(int64_t)>& progresso) {
  // Opening empties an existing file, and the pointer closes it on every way out, exceptions
  // included.
  std::unique_ptr<std::FILE, decltype(&std::fclose)> arquivo(std::fopen(destino.c_str(), "wb"), std::fclose);
  if (!arquivo) throw EClienteFTP("Não foi possível criar " + destino + ": " + SysErrorMessage(errno));
  Prepara();
  curl_easy_setopt(Curl(FCurl), CURLOPT_URL, Url(caminho).c_str());
  curl_easy_setopt(Curl(FCurl), CURLOPT_WRITEFUNCTION, GuardaArquivo);
  curl_easy_setopt(Curl(FCurl), CURLOPT_WRITEDATA, arquivo.get());
  // Lives on this stack frame, which is enough because Executa returns only when the transfer has
  // ended.
  TProgresso p{&progresso};
  if (progresso) {
    curl_easy_setopt(Curl(FCurl), CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(Curl(FCurl), CURLOPT_XFERINFOFUNCTION, Progresso);
    curl_easy_setopt(Curl(FCurl), CURLOPT_XFERINFODATA, &p);
  }
  Executa("Não foi possível baixar " + caminho);
  // The last bytes may still sit in the stdio buffer; flushing here lets a disk error be raised
  // before the file is closed.
  if (std::fflush(arquivo.get()) != 0) throw EClienteFTP("Não foi possível gravar " + destino + ": " + SysErrorMessage(errno));
}
