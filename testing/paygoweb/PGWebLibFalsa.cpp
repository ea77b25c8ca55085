// A fake PayGo Web library for the tests. It exports the functions of the
// vendor's library with their C signatures (16-bit return codes, 8-bit
// zero-terminated texts, the 12500-byte capture record) and plays a payment
// host behind them, following a scenario. Everything it keeps lives in the
// working folder given to PW_iInit, so that a till process killed in the
// middle of a sale finds the same host when it starts again:
//
//   cenario.txt  the scenario, read again at every PW_iInit and
//                PW_iNewTransac. Lines "key=value" before the first line
//                "transacao" are settings; then one block per transaction,
//                used in turn (a transaction beyond the last block is a plain
//                approval). Settings: versao (the library's version text),
//                bloquear_pendente=1 (a new transaction is refused with
//                PWRET_FROMHOSTPENDTRN while one awaits its confirmation),
//                recusar_parametro=<code> (PW_iAddParam refuses that code),
//                pinpad_dado=<text>|cancelar (the answer of PW_iPPGetUserData),
//                rede=<name> (the network of the approvals).
//                Block lines, each a kind followed by "|key=value" fields:
//                  menu|info=..|prompt=..|opcoes=TEXT:VALUE,..|atalho=1|inicial=0
//                  digitado|info=..|prompt=..|tipos=..|min=..|max=..|validacao=..
//                           |mascara=..|ocultar=1|msgvalidacao=..|msgconfirmacao=..
//                           |valormin=..|valormax=..|inicial=..|previa=..|capturas=..
//                  cartao|entrada=1 (typed) or 2 (PIN-pad)|vencimento=0 (also ask it)
//                  pinpad|tipo=<PWDAT kind>|visor=<text>|fim=ok|cancelar|timeout|fallback
//                  remover (remove the card), aguardar|vezes=N (PWRET_NOTHING)
//                  qrcode|dados=..   codbarras|info=..|prompt=..
//                  info|<code>=<value> (a result value of the transaction)
//                  resultado|aprovada | negada|msg=.. | cancelada|msg=.. | pendente
//   diario.txt   the journal: one line per call, "function|argument|...",
//                and "Resultado|<outcome>|reqnum|locref|extref|virtmerch|authsyst"
//                when a transaction ends.
//   estado.txt   the host's state: blocks used, the transaction counter and
//                the transactions awaiting confirmation.
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

// C linkage keeps each name unmangled, so a program can find it by its plain text. Default
// visibility keeps it exported even when the build hides symbols by default.
#define PGWEB_EXPORTA extern "C" __attribute__((visibility("default")))

// ============================================================ the library's records
// Under the names its callers give them (the sanitizers compare the types
// of the functions called through pointers by their names).

struct TPW_GetData {
  // For menu and typed steps this is the code under which the answer must come back through
  // PW_iAddParam. Respondido looks it up there at the next PW_iExecTransac.
  uint16_t wIdentificador;
  uint8_t bTipoDeDado;
  char szPrompt[84];
  uint8_t bNumOpcoesMenu;
  // At most 40 options, each text holding 40 characters and its zero; PreencherRegistro stops at
  // the fortieth option, and Copiar cuts longer texts.
  char vszTextoMenu[40][41];
  char vszValorMenu[40][256];
  char szMascaraDeCaptura[41];
  uint8_t bTiposEntradaPermitidos;
  uint8_t bTamanhoMinimo;
  uint8_t bTamanhoMaximo;
  uint32_t ulValorMinimo;
  uint32_t ulValorMaximo;
  uint8_t bOcultarDadosDigitados;
  uint8_t bValidacaoDado;
  uint8_t bAceitaNulo;
  char szValorInicial[41];
  uint8_t bTeclasDeAtalho;
  char szMsgValidacao[84];
  char szMsgConfirmacao[84];
  char szMsgDadoMaior[84];
  char szMsgDadoMenor[84];
  uint8_t bCapturarDataVencCartao;
  // The byte before it ends at offset 12402, so the compiler leaves two bytes of padding to reach
  // 12404. Adding or moving a byte field above would shift this silently but for the assertions
  // below.
  uint32_t ulTipoEntradaCartao;
  uint8_t bItemInicial;
  uint8_t bNumeroCapturas;
  char szMsgPrevia[84];
  uint8_t bTipoEntradaCodigoBarras;
  uint8_t bOmiteMsgAlerta;
  uint8_t bIniciaPelaEsquerda;
  uint8_t bNotificarCancelamento;
  uint8_t bAlinhaPelaDireita;
  uint8_t bIndice;
};
// The caller reads this record through its own definition, so the layout is a binary contract.
// Here 2 + 1 + 84 + 1 bytes precede the menu texts, and 88 + 40 * 41 gives 1728.
static_assert(offsetof(TPW_GetData, vszValorMenu) == 1728);
static_assert(offsetof(TPW_GetData, ulValorMinimo) == 12012);
static_assert(offsetof(TPW_GetData, ulTipoEntradaCartao) == 12404);
static_assert(offsetof(TPW_GetData, bIndice) == 12499);
static_assert(sizeof(TPW_GetData) == 12500);

#pragma pack(push, 1)
// 1 + 3 * 21 + 1 gives the 65 bytes that PW_iGetOperationsEx compares with the caller's
// iStructSize.
struct TPW_OperationsEx {
  uint8_t bOperType;
  char szOperName[21];
  char szAuthSyst[21];
  char szValue[21];
  uint8_t fAuthPreferential;
};
#pragma pack(pop)
static_assert(sizeof(TPW_OperationsEx) == 65);

namespace {

// ============================================================ codes

enum : int16_t {
  // The 16-bit base is the return type of the exported functions, so the codes can be returned
  // directly and queued in EventosPinPad.
  OK = 0, INVPARAM = -2499, MOREDATA = -2497, NODATA = -2496, DISPLAY = -2495, INVCALL = -2494,
  NOTHING = -2493, BUFOVFLW = -2492, CANCEL = -2491, TIMEOUT = -2490, TRNNOTINIT = -2488, DLLNOTINIT = -2487,
  FALLBACK = -2486, WRITERR = -2485, NOMANDATORY = -2483, INVALIDTRN = -2482, FROMHOST = -2596,
  FROMHOSTPENDTRN = -2599
};
enum : uint8_t {
  DAT_MENU = 1, DAT_TYPED = 2, DAT_CARDINF = 3, DAT_PPENCPIN = 6, DAT_BARCODE = 12, DAT_PPREMCRD = 13,
  DAT_DSPQRCODE = 20
};
// The operation changes how a transaction ends: a sale needs an amount in parameter 37, a void
// echoes some of its parameters, an administrative one without steps ends with nothing to confirm,
// and the version query uses up no block.
enum : uint8_t { OPER_ADMIN = 32, OPER_SALE = 33, OPER_SALEVOID = 34, OPER_VERSION = 252 };

// ============================================================ scenario

using TCampos = std::map<std::string, std::string>;

struct TPasso {
  std::string Tipo;
  TCampos Campos;
  // The default stands in for an absent key alone: "msg=" yields an empty text, not the default
  // message.
  std::string Campo(const std::string& Nome, const std::string& Padrao = "") const {
    const auto it = Campos.find(Nome);
    return it == Campos.end() ? Padrao : it->second;
  }
  // Here an empty value also takes the default, unlike Campo. Text that is not a number becomes 0
  // through atoi.
  int Numero(const std::string& Nome, int Padrao = 0) const {
    const std::string v = Campo(Nome);
    return v.empty() ? Padrao : std::atoi(v.c_str());
  }
};

struct TCenario {
  TCampos Config;
  // The block at index n belongs to the transaction that starts when BlocosUsados is n, so
  // inserting a block shifts the ones after it.
  std::vector<std::vector<TPasso>> Blocos;
};

// Empty pieces are kept and the result has at least one element, even for an empty text. LerPasso
// relies on that for partes[0], and CarregarEstado for counting five fields when some are empty.
std::vector<std::string> Separar(const std::string& Texto, char Separador) {
  std::vector<std::string> partes;
  std::string atual;
  for (char c : Texto) {
    if (c == Separador) {
      partes.push_back(atual);
      atual.clear();
    } else {
      atual += c;
    }
  }
  partes.push_back(atual);
  return partes;
}

TPasso LerPasso(const std::string& Linha) {
  TPasso passo;
  const std::vector<std::string> partes = Separar(Linha, '|');
  passo.Tipo = partes[0];
  for (size_t i = 1; i < partes.size(); ++i) {
    // The cut is at the first equals sign, so a value may contain others. A bare word such as
    // "aprovada" becomes a key with an empty value, which PW_iExecTransac tests by presence.
    const size_t igual = partes[i].find('=');
    if (igual == std::string::npos)
      passo.Campos[partes[i]] = "";
    else
      passo.Campos[partes[i].substr(0, igual)] = partes[i].substr(igual + 1);
  }
  return passo;
}

// ============================================================ state

struct TPendente {
  // The order matters: Linha writes the fields in it and CarregarEstado reads them back by
  // position. In an approval they are the results 50, 68, 69, 54 and 53.
  std::string ReqNum, LocRef, ExtRef, VirtMerch, AuthSyst;
  // This text is both the line stored in estado.txt and the key by which PW_iConfirmation compares
  // two transactions.
  std::string Linha() const { return ReqNum + "|" + LocRef + "|" + ExtRef + "|" + VirtMerch + "|" + AuthSyst; }
};

// The one state behind the exported functions. PW_iNewTransac copies a block into Passos,
// PW_iExecTransac walks it, PW_iAddParam fills Parametros, and PW_iGetResult reads Resultados.
// Each exported function takes Lock at its start; the helpers expect it to be held already and
// must not take it, because the mutex is not recursive.
struct TEstado {
  std::mutex Lock;
  std::string Pasta;
  bool Inicializada = false;
  // Kept in estado.txt.
  int BlocosUsados = 0;
  // Raised by one at each approval and the source of its numbers. Being kept on disk, it goes on
  // counting after a restart instead of repeating identifiers.
  int Sequencia = 0;
  std::vector<TPendente> Pendentes;
  // The transaction under way.
  TCenario Cenario;
  // True from PW_iNewTransac until Encerrar. In between, parameters and PIN-pad operations are
  // accepted.
  bool EmTransacao = false;
  uint8_t Operacao = 0;
  std::map<uint16_t, std::string> Parametros;
  std::vector<TPasso> Passos;
  // Index of the next step to play. A capture step is passed as soon as its record is handed out,
  // so the step being answered is the one at Passo - 1.
  size_t Passo = 0;
  int Aguardos = 0;
  bool Encerrada = false;
  std::map<uint16_t, std::string> Resultados;
  // The PIN-pad operation under way.
  bool PinPadAtivo = false;
  // The codes still to be returned, one for each call of PW_iPPEventLoop.
  std::deque<int16_t> EventosPinPad;
  std::string Visor;
  uint8_t TipoRegistroAtual = 0;
};

// The object is built at the first call, so an exported function can use it without depending on
// the order in which globals are constructed.
TEstado& Estado() {
  static TEstado estado;
  return estado;
}

// Building a std::string from a null pointer is undefined, so null arguments become empty texts
// here.
std::string S(const char* Texto) { return Texto ? Texto : ""; }

std::string Arquivo(const std::string& Nome) { return Estado().Pasta + "/" + Nome; }

void Anotar(const std::vector<std::string>& Campos) {
  // Before a valid PW_iInit there is no folder to write to, so earlier calls leave no trace in the
  // journal.
  if (Estado().Pasta.empty()) return;
  std::string linha;
  for (size_t i = 0; i < Campos.size(); ++i) linha += (i ? "|" : "") + Campos[i];
  linha += "\n";
  // Opening and closing the file for each line hands it to the system at once, so the journal
  // keeps it if the process is killed right after.
  if (FILE* f = std::fopen(Arquivo("diario.txt").c_str(), "a")) {
    std::fputs(linha.c_str(), f);
    std::fclose(f);
  }
}

void SalvarEstado() {
  TEstado& e = Estado();
  std::string texto = "blocos=" + std::to_string(e.BlocosUsados) + "\nsequencia=" + std::to_string(e.Sequencia) + "\n";
  for (const TPendente& p : e.Pendentes) texto += "pendente=" + p.Linha() + "\n";
  // The new state is written beside the old one and then renamed over it. A process killed halfway
  // leaves the previous estado.txt whole, not a truncated file.
  const std::string temporario = Arquivo("estado.tmp");
  if (FILE* f = std::fopen(temporario.c_str(), "w")) {
    std::fputs(texto.c_str(), f);
    std::fclose(f);
    std::rename(temporario.c_str(), Arquivo("estado.txt").c_str());
  }
}

void CarregarEstado() {
  TEstado& e = Estado();
  // A missing file means a new host: no blocks used, no sequence and nothing pending.
  e.BlocosUsados = e.Sequencia = 0;
  e.Pendentes.clear();
  std::ifstream f(Arquivo("estado.txt"));
  std::string linha;
  while (std::getline(f, linha)) {
    // Searching backwards from position 0 can match just at the start, which makes this a prefix
    // test. The offsets 7, 10 and 9 are the lengths of the prefixes.
    if (linha.rfind("blocos=", 0) == 0) e.BlocosUsados = std::atoi(linha.c_str() + 7);
    if (linha.rfind("sequencia=", 0) == 0) e.Sequencia = std::atoi(linha.c_str() + 10);
    if (linha.rfind("pendente=", 0) == 0) {
      const std::vector<std::string> p = Separar(linha.substr(9), '|');
      if (p.size() == 5) e.Pendentes.push_back({p[0], p[1], p[2], p[3], p[4]});
    }
  }
}

void CarregarCenario() {
  TCenario& c = Estado().Cenario;
  // Starting from an empty scenario drops the settings and blocks of the previous reading. Without
  // a cenario.txt it stays empty.
  c = TCenario();
  std::ifstream f(Arquivo("cenario.txt"));
  std::string linha;
  while (std::getline(f, linha)) {
    // getline removes the newline but leaves the carriage return of a file with Windows line ends,
    // which would keep "transacao" from matching.
    if (!linha.empty() && linha.back() == '\r') linha.pop_back();
    if (linha.empty() || linha[0] == '#') continue;
    // From this line on, the rest of the file belongs to blocks. A setting placed below it is read
    // as a step of an unknown kind and skipped when played.
    if (linha == "transacao") {
      c.Blocos.emplace_back();
    } else if (c.Blocos.empty()) {
      const size_t igual = linha.find('=');
      if (igual != std::string::npos) c.Config[linha.substr(0, igual)] = linha.substr(igual + 1);
    } else {
      c.Blocos.back().push_back(LerPasso(linha));
    }
  }
}

std::string Config(const std::string& Chave, const std::string& Padrao = "") {
  const auto it = Estado().Cenario.Config.find(Chave);
  return it == Estado().Cenario.Config.end() ? Padrao : it->second;
}

// Pads on the left and does not cut: 7 at width 6 gives "000007", while 1234567 at width 6 stays
// as it is.
std::string Zeros(long long Numero, int Largura) {
  std::string s = std::to_string(Numero);
  return s.size() < static_cast<size_t>(Largura) ? std::string(Largura - s.size(), '0') + s : s;
}

std::string Agora() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  // Four digits for the year and two for each of five other parts make 14, plus the closing zero.
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y%m%d%H%M%S", &tm);
  return buf;
}

// N is deduced from the destination array, so the limit follows the field's own size. The text is
// cut at N - 1 bytes and the rest is zeroed, which leaves a closing zero.
template <size_t N>
void Copiar(char (&Destino)[N], const std::string& Valor) {
  std::memset(Destino, 0, N);
  std::memcpy(Destino, Valor.data(), std::min(Valor.size(), N - 1));
}

// An absent parameter and an empty one look the same here. Respondido looks in the map itself
// because for it an empty answer counts.
std::string Parametro(uint16_t Info) {
  const auto it = Estado().Parametros.find(Info);
  return it == Estado().Parametros.end() ? "" : it->second;
}

// Amount text of cents: "1234" gives "12,34".
std::string Reais(const std::string& Centavos) {
  const long long c = std::atoll(Centavos.c_str());
  return std::to_string(c / 100) + "," + Zeros(c % 100, 2);
}

// ============================================================ the transaction

void Encerrar(const std::string& Desfecho) {
  TEstado& e = Estado();
  e.Encerrada = true;
  // Later calls of PW_iAddParam and PW_iExecTransac now get TRNNOTINIT. Resultados is left alone,
  // so the caller can still read the outcome until the next PW_iNewTransac.
  e.EmTransacao = false;
  // The count comes first because indexing the map would create an empty entry, and PW_iGetResult
  // would then answer OK where it should say NODATA.
  const auto r = [&](uint16_t info) { return e.Resultados.count(info) ? e.Resultados[info] : std::string(); };
  Anotar({"Resultado", Desfecho, r(50), r(68), r(69), r(54), r(53)});
}

// The values of an approval, and its place among the transactions awaiting
// confirmation.
int16_t Aprovar() {
  TEstado& e = Estado();
  const int n = ++e.Sequencia;
  std::map<uint16_t, std::string>& r = e.Resultados;
  const std::string valor = Parametro(37).empty() ? "0" : Parametro(37);
  const bool cancelamento = e.Operacao == OPER_SALEVOID;
  // A card number in parameter 193 means it was typed, and result 192 becomes "1". Otherwise a
  // fixed number is used and 192 becomes "2".
  const bool digitado = !Parametro(193).empty();
  const std::string cartao = digitado ? Parametro(193) : "5555666677778884";
  r[37] = valor;
  if (!Parametro(38).empty()) r[38] = Parametro(38);
  if (!Parametro(40).empty()) r[40] = Parametro(40);
  r[41] = Parametro(41).empty() ? "1" : Parametro(41);
  r[49] = r[72] = Agora();
  // The identifiers derive from the same counter. The first approval gets "000001" here, then
  // "EST0001", "LOC00001", "9000001" and "A00001".
  r[50] = Zeros(n, 6);
  // A void stays on the network named in its parameter 53, if there is one; other approvals take
  // the configured name.
  r[53] = cancelamento && !Parametro(53).empty() ? Parametro(53) : Config("rede", "REDE");
  r[54] = "EST" + Zeros(n, 4);
  r[56] = "123456789";
  r[59] = "1";
  r[66] = cancelamento ? "CANCELAMENTO APROVADO" : "TRANSACAO APROVADA";
  r[67] = "1";
  r[68] = "LOC" + Zeros(n, 5);
  r[69] = "9" + Zeros(n, 6);
  r[70] = "A" + Zeros(n, 5);
  r[75] = r[196] = "MASTERCARD";
  r[192] = digitado ? "1" : "2";
  r[193] = cartao;
  if (!Parametro(194).empty()) r[194] = Parametro(194);
  // The first six and last four digits stay visible: "5555666677778884" becomes
  // "555566******8884". The size tests keep the unsigned subtractions from wrapping around on a
  // short number.
  r[200] = cartao.substr(0, 6) + std::string(cartao.size() > 10 ? cartao.size() - 10 : 0, '*') +
           cartao.substr(cartao.size() > 4 ? cartao.size() - 4 : 0);
  r[244] = "3";
  const std::string titulo = cancelamento ? "CANCELAMENTO DE VENDA" : "VENDA CREDITO A VISTA";
  const std::string corpo = "REDE " + r[53] + "\r\nVALOR: R$ " + Reais(valor) + "\r\nNSU: " + r[69] +
                            "\r\nAUTORIZACAO: " + r[70] + "\r\n";
  r[82] = titulo + "\r\n" + corpo;
  r[83] = titulo + "\r\nVIA DO ESTABELECIMENTO\r\n" + corpo;
  r[84] = titulo + "\r\nVIA DO CLIENTE\r\n" + corpo;
  r[85] = titulo + " - VIA REDUZIDA\r\nNSU: " + r[69] + "\r\n";
  // A void returns these parameters as results under the same codes. An empty one adds no result,
  // so reading it gives NODATA.
  if (cancelamento) {
    for (uint16_t info : {88, 87, 115, 96, 114, 120})
      if (!Parametro(info).empty()) r[info] = Parametro(info);
  }
  // The info lines are applied after the defaults so that they win, wherever they stand in the
  // block, even below resultado. The receipts are already built by then, so changing 37 here does
  // not alter the amount printed in them.
  for (const TPasso& p : e.Passos)
    if (p.Tipo == "info")
      for (const auto& [codigo, v] : p.Campos) r[static_cast<uint16_t>(std::atoi(codigo.c_str()))] = v;
  // Read after the info lines, so "info|67=0" gives an approval that awaits no confirmation.
  if (r[67] == "1") e.Pendentes.push_back({r[50], r[68], r[69], r[54], r[53]});
  // Saved before the caller learns of the approval, so a till killed before confirming finds the
  // transaction pending when it starts again.
  SalvarEstado();
  Encerrar("aprovada");
  return OK;
}

// One capture record for the step.
void PreencherRegistro(const TPasso& p, TPW_GetData& g) {
  // Fields that do not concern the step's kind must read as zero, not as leftovers of the caller's
  // previous record.
  std::memset(&g, 0, sizeof g);
  g.wIdentificador = static_cast<uint16_t>(p.Numero("info"));
  Copiar(g.szPrompt, p.Campo("prompt"));
  Copiar(g.szMsgPrevia, p.Campo("previa"));
  g.bNumeroCapturas = static_cast<uint8_t>(p.Numero("capturas"));
  if (p.Tipo == "menu") {
    g.bTipoDeDado = DAT_MENU;
    const std::vector<std::string> opcoes = Separar(p.Campo("opcoes"), ',');
    for (size_t i = 0; i < opcoes.size() && i < 40; ++i) {
      const size_t dois = opcoes[i].find(':');
      // "SIM:1" shows SIM and returns 1. Without a colon, substr takes the whole text and the
      // value repeats it.
      Copiar(g.vszTextoMenu[i], opcoes[i].substr(0, dois));
      Copiar(g.vszValorMenu[i], dois == std::string::npos ? opcoes[i] : opcoes[i].substr(dois + 1));
      g.bNumOpcoesMenu = static_cast<uint8_t>(i + 1);
    }
    g.bTeclasDeAtalho = static_cast<uint8_t>(p.Numero("atalho"));
    g.bItemInicial = static_cast<uint8_t>(p.Numero("inicial"));
  } else if (p.Tipo == "digitado" || p.Tipo == "codbarras") {
    // Typed and barcode captures share these fields and differ in the record type and in where
    // Respondido looks for the answer.
    g.bTipoDeDado = p.Tipo == "digitado" ? DAT_TYPED : DAT_BARCODE;
    Copiar(g.szMascaraDeCaptura, p.Campo("mascara"));
    g.bTiposEntradaPermitidos = static_cast<uint8_t>(p.Numero("tipos", 1));
    g.bTamanhoMinimo = static_cast<uint8_t>(p.Numero("min"));
    g.bTamanhoMaximo = static_cast<uint8_t>(p.Numero("max"));
    g.ulValorMinimo = static_cast<uint32_t>(p.Numero("valormin"));
    g.ulValorMaximo = static_cast<uint32_t>(p.Numero("valormax"));
    g.bOcultarDadosDigitados = static_cast<uint8_t>(p.Numero("ocultar"));
    g.bValidacaoDado = static_cast<uint8_t>(p.Numero("validacao"));
    Copiar(g.szValorInicial, p.Campo("inicial"));
    Copiar(g.szMsgValidacao, p.Campo("msgvalidacao"));
    Copiar(g.szMsgConfirmacao, p.Campo("msgconfirmacao"));
    Copiar(g.szMsgDadoMaior, p.Campo("msgmaior"));
    Copiar(g.szMsgDadoMenor, p.Campo("msgmenor"));
    g.bTipoEntradaCodigoBarras = static_cast<uint8_t>(p.Numero("entrada", 1));
  } else if (p.Tipo == "cartao") {
    g.bTipoDeDado = DAT_CARDINF;
    // The card number has a fixed code, whatever info the step carries, and Respondido looks under
    // the same one.
    g.wIdentificador = 193;
    g.ulTipoEntradaCartao = static_cast<uint32_t>(p.Numero("entrada", 2));
    g.bCapturarDataVencCartao = static_cast<uint8_t>(p.Numero("vencimento", 1));
    g.bTiposEntradaPermitidos = 1;
    g.bTamanhoMinimo = 13;
    g.bTamanhoMaximo = 19;
  } else if (p.Tipo == "pinpad") {
    g.bTipoDeDado = static_cast<uint8_t>(p.Numero("tipo", DAT_PPENCPIN));
  } else if (p.Tipo == "remover") {
    g.bTipoDeDado = DAT_PPREMCRD;
  } else if (p.Tipo == "qrcode") {
    g.bTipoDeDado = DAT_DSPQRCODE;
    // The code's content travels as result 8055 and not in the record, so the caller fetches it
    // with PW_iGetResult after receiving this record.
    Estado().Resultados[8055] = p.Campo("dados");
  } else if (p.Tipo == "tipo") {
    // Sends the given type number as it stands, so a scenario can present a record type that has
    // no kind of its own here.
    g.bTipoDeDado = static_cast<uint8_t>(p.Numero("valor"));
  }
}

// A step the engine answered with PW_iAddParam: was it answered?
bool Respondido(const TPasso& p) {
  // Presence is what counts: an empty text sent by PW_iAddParam is an answer too.
  if (p.Tipo == "menu" || p.Tipo == "digitado") return Estado().Parametros.count(static_cast<uint16_t>(p.Numero("info")));
  if (p.Tipo == "codbarras") return Estado().Parametros.count(234);
  if (p.Tipo == "cartao" && p.Numero("entrada", 2) == 1) return Estado().Parametros.count(193);
  // PIN-pad, card removal, QR code and raw type steps expect no parameter, so the next
  // PW_iExecTransac moves past them without a check.
  return true;
}

// The kinds that stop PW_iExecTransac and hand a record to the caller. The list must agree with
// the branches of PreencherRegistro: a kind added there alone would be skipped as unknown.
bool Captura(const std::string& Tipo) {
  return Tipo == "menu" || Tipo == "digitado" || Tipo == "cartao" || Tipo == "pinpad" || Tipo == "remover" ||
         Tipo == "qrcode" || Tipo == "codbarras" || Tipo == "tipo";
}

// Starts a PIN-pad operation for the current record.
int16_t IniciarPinPad(uint16_t Indice) {
  TEstado& e = Estado();
  if (!e.EmTransacao) return TRNNOTINIT;
  // Records are handed out one at a time, so 0 is the one valid index. With Passo still at 0 no
  // record has been given, and Passo - 1 would wrap around.
  if (Indice != 0 || e.Passo == 0) return INVPARAM;
  const TPasso& p = e.Passos[e.Passo - 1];
  e.PinPadAtivo = true;
  e.EventosPinPad.clear();
  e.Visor = p.Campo("visor");
  // With a visor text and fim=timeout, the event loop returns DISPLAY, NOTHING and then TIMEOUT.
  // Without the text it starts at NOTHING.
  if (!e.Visor.empty()) e.EventosPinPad.push_back(DISPLAY);
  e.EventosPinPad.push_back(NOTHING);
  const std::string fim = p.Campo("fim", "ok");
  // An unknown value of fim counts as ok.
  e.EventosPinPad.push_back(fim == "cancelar" ? CANCEL : fim == "timeout" ? TIMEOUT : fim == "fallback" ? FALLBACK : OK);
  return OK;
}

}  // namespace

// ============================================================ the library's functions

PGWEB_EXPORTA int16_t PW_iInit(const char* pszWorkingDir) {
  TEstado& e = Estado();
  std::lock_guard<std::mutex> lock(e.Lock);
  const std::string pasta = S(pszWorkingDir);
  struct stat st {};
  // The test comes before Pasta is changed, so a bad folder leaves the previous one in use and
  // writes nothing to the journal.
  if (pasta.empty() || stat(pasta.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return WRITERR;
  e.Pasta = pasta;
  Anotar({"PW_iInit", pasta});
  CarregarEstado();
  CarregarCenario();
  // A second call still switches to the given folder and reads its files again; the return code
  // alone tells the caller that the library was already running.
  if (e.Inicializada) return INVCALL;
  e.Inicializada = true;
  return OK;
}

// Begins a transaction by discarding whatever the previous one left, including its results, so
// those must be read before this call. One that was still open is dropped without a Resultado
// line.
PGWEB_EXPORTA int16_t PW_iNewTransac(uint8_t bOper) {
  TEstado& e = Estado();
  std::lock_guard<std::mutex> lock(e.Lock);
  Anotar({"PW_iNewTransac", std::to_string(bOper)});
  if (!e.Inicializada) return DLLNOTINIT;
  // Both files are read again, so a test can rewrite the scenario between two transactions without
  // restarting the library.
  CarregarEstado();
  CarregarCenario();
  e.EmTransacao = true;
  e.Encerrada = false;
  e.Operacao = bOper;
  e.Parametros.clear();
  e.Resultados.clear();
  e.Passos.clear();
  e.Passo = 0;
  e.Aguardos = 0;
  e.PinPadAtivo = false;
  if (bOper != OPER_VERSION) {
    const int bloco = e.BlocosUsados++;
    // Beyond the last block Passos stays empty, and PW_iExecTransac goes straight to its ending.
    if (bloco < static_cast<int>(e.Cenario.Blocos.size())) e.Passos = e.Cenario.Blocos[static_cast<size_t>(bloco)];
    // The block counts as used from the start: if the till is killed during the sale, the next
    // transaction takes the following block and does not repeat this one.
    SalvarEstado();
  }
  return OK;
}

PGWEB_EXPORTA int16_t PW_iAddParam(uint16_t wParam, const char* pszValue) {
  TEstado& e = Estado();
  std::lock_guard<std::mutex> lock(e.Lock);
  Anotar({"PW_iAddParam", std::to_string(wParam), S(pszValue)});
  if (!e.Inicializada) return DLLNOTINIT;
  if (!e.EmTransacao) return TRNNOTINIT;
  // A refusal leaves the transaction open and explains itself in result 66. The caller may go on
  // with other parameters.
  if (Config("recusar_parametro") == std::to_string(wParam)) {
    e.Resultados[66] = "PARAMETRO INVALIDO";
    return INVPARAM;
  }
  // A code sent twice keeps its last value.
  e.Parametros[wParam] = S(pszValue);
  return OK;
}

// Called again and again until the transaction ends. MOREDATA hands over one record, which the
// caller answers before calling again; NOTHING asks for another call; the final codes come after
// Encerrar, and INVPARAM for lack of room leaves the transaction open.
PGWEB_EXPORTA int16_t PW_iExecTransac(TPW_GetData vstParam[], int16_t* piNumParam) {
  TEstado& e = Estado();
  std::lock_guard<std::mutex> lock(e.Lock);
  Anotar({"PW_iExecTransac", std::to_string(piNumParam ? *piNumParam : -1)});
  if (!e.Inicializada) return DLLNOTINIT;
  if (!e.EmTransacao || !piNumParam || !vstParam) return TRNNOTINIT;
  // The count goes in as the room in vstParam and comes out as the records filled. It is zeroed
  // first, so the returns below report no record except MOREDATA, which sets it to 1.
  const int16_t espaco = *piNumParam;
  *piNumParam = 0;

  if (e.Operacao == OPER_VERSION) {
    e.Resultados[66] = Config("versao", "0004.0000.0090.0000");
    e.Resultados[67] = "0";
    Encerrar("versao");
    return OK;
  }
  // Comes before the amount check and the steps, so a blocked transaction asks the user nothing.
  // Its block has already been used up by PW_iNewTransac.
  if (Config("bloquear_pendente") == "1" && !e.Pendentes.empty()) {
    const TPendente& p = e.Pendentes.front();
    // The oldest pending transaction is described under these five codes, which gives the caller
    // what PW_iConfirmation needs to settle it.
    e.Resultados[32517] = p.AuthSyst;
    e.Resultados[32518] = p.VirtMerch;
    e.Resultados[32519] = p.ReqNum;
    e.Resultados[32520] = p.LocRef;
    e.Resultados[32521] = p.ExtRef;
    e.Resultados[66] = "EXISTE TRANSACAO PENDENTE";
    Encerrar("pendente");
    return FROMHOSTPENDTRN;
  }
  if (e.Operacao == OPER_SALE && Parametro(37).empty()) {
    Encerrar("sem-valor");
    return NOMANDATORY;
  }
  // The step asked before must have been answered.
  if (e.Passo > 0 && Captura(e.Passos[e.Passo - 1].Tipo) && !Respondido(e.Passos[e.Passo - 1])) {
    Encerrar("sem-resposta");
    return NOMANDATORY;
  }
  // Going on with the transaction closes the PIN-pad operation of the previous step, even if its
  // events were not all read.
  e.PinPadAtivo = false;
  while (e.Passo < e.Passos.size()) {
    const TPasso& p = e.Passos[e.Passo];
    if (p.Tipo == "aguardar") {
      // With vezes=2 the first two calls return NOTHING while the counter goes to 1 and 2. The
      // third finds 2 < 2 false, clears the counter for a later wait and plays the next step in
      // the same call.
      if (e.Aguardos++ < p.Numero("vezes", 1)) return NOTHING;
      e.Aguardos = 0;
      ++e.Passo;
      continue;
    }
    if (Captura(p.Tipo)) {
      // Returned before the step is passed, so a new call with room for a record gets this same
      // step.
      if (espaco < 1) return INVPARAM;
      PreencherRegistro(p, vstParam[0]);
      e.TipoRegistroAtual = vstParam[0].bTipoDeDado;
      *piNumParam = 1;
      ++e.Passo;
      return MOREDATA;
    }
    if (p.Tipo == "resultado") {
      // A resultado line naming none of the three words below is an approval.
      std::string desfecho = "aprovada";
      for (const char* d : {"negada", "cancelada", "pendente"})
        if (p.Campos.count(d)) desfecho = d;
      if (desfecho == "negada" || desfecho == "cancelada") {
        const std::string msg = p.Campo("msg", desfecho == "negada" ? "TRANSACAO NEGADA" : "OPERACAO CANCELADA");
        e.Resultados[66] = msg;
        e.Resultados[116] = msg;
        e.Resultados[117] = "CANCELADA";
        Encerrar(desfecho);
        return desfecho == "negada" ? FROMHOST : CANCEL;
      }
      if (desfecho == "pendente") {
        // The scenario can claim a pending transaction when the host has none; a request number of
        // zeros then stands in its place.
        const TPendente p0 = e.Pendentes.empty() ? TPendente{"000000", "", "", "", ""} : e.Pendentes.front();
        e.Resultados[32517] = p0.AuthSyst;
        e.Resultados[32518] = p0.VirtMerch;
        e.Resultados[32519] = p0.ReqNum;
        e.Resultados[32520] = p0.LocRef;
        e.Resultados[32521] = p0.ExtRef;
        Encerrar("pendente");
        return FROMHOSTPENDTRN;
      }
      // Steps below a resultado line are not played, though Aprovar still reads the info lines
      // among them.
      return Aprovar();
    }
    ++e.Passo;  // info lines and the unknown
  }
  // The test is on the whole block, not on the steps left: an administrative operation that had
  // steps but no resultado line ends as an approval below.
  if (e.Operacao == OPER_ADMIN && e.Passos.empty()) {
    e.Resultados[66] = "OPERACAO REALIZADA";
    e.Resultados[67] = "0";
    Encerrar("administrativa");
    return OK;
  }
  return Aprovar();
}

PGWEB_EXPORTA int16_t PW_iGetResult(uint16_t iInfo, char* pszData, uint32_t ulDataSize) {
  TEstado& e = Estado();
  std::lock_guard<std::mutex> lock(e.Lock);
  Anotar({"PW_iGetResult", std::to_string(iInfo), std::to_string(ulDataSize)});
  if (!e.Inicializada) return DLLNOTINIT;
  const auto it = e.Resultados.find(iInfo);
  if (it == e.Resultados.end()) return NODATA;
  // The closing zero needs room too: "000001" takes 7 bytes. When the buffer is too small nothing
  // is written, so the caller can try again with a larger one.
  if (it->second.size() + 1 > ulDataSize) return BUFOVFLW;
  std::memcpy(pszData, it->second.c_str(), it->second.size() + 1);
  return OK;
}

// Settles a pending transaction when all five identifiers match exactly. The value of ulResult
// goes to the journal and changes nothing else: whatever it is, the transaction leaves the list.
PGWEB_EXPORTA int16_t PW_iConfirmation(uint32_t ulResult, const char* pszReqNum, const char* pszLocRef,
                                       const char* pszExtRef, const char* pszVirtMerch, const char* pszAuthSyst) {
  TEstado& e = Estado();
  std::lock_guard<std::mutex> lock(e.Lock);
  Anotar({"PW_iConfirmation", std::to_string(ulResult), S(pszReqNum), S(pszLocRef), S(pszExtRef), S(pszVirtMerch),
          S(pszAuthSyst)});
  if (!e.Inicializada) return DLLNOTINIT;
  // The list on disk replaces the one in memory before the search, so the decision rests on what
  // was last saved.
  CarregarEstado();
  const TPendente alvo{S(pszReqNum), S(pszLocRef), S(pszExtRef), S(pszVirtMerch), S(pszAuthSyst)};
  const auto it = std::find_if(e.Pendentes.begin(), e.Pendentes.end(),
                               [&](const TPendente& p) { return p.Linha() == alvo.Linha(); });
  // Confirming the same transaction twice ends here the second time, since the first call removed
  // it.
  if (it == e.Pendentes.end()) return INVALIDTRN;
  e.Pendentes.erase(it);
  SalvarEstado();
  return OK;
}

PGWEB_EXPORTA int16_t PW_iIdleProc() {
  std::lock_guard<std::mutex> lock(Estado().Lock);
  Anotar({"PW_iIdleProc"});
  return Estado().Inicializada ? OK : DLLNOTINIT;
}

PGWEB_EXPORTA int16_t PW_iGetOperations(uint8_t, void*, int16_t* piNumOperations) {
  std::lock_guard<std::mutex> lock(Estado().Lock);
  Anotar({"PW_iGetOperations"});
  // Reports an empty list and leaves the caller's array untouched.
  if (piNumOperations) *piNumOperations = 0;
  return OK;
}

// The caller polls this after starting a PIN-pad operation. Each call takes one event from the
// queue IniciarPinPad filled and returns it as the code.
PGWEB_EXPORTA int16_t PW_iPPEventLoop(char* pszDisplay, uint32_t ulDisplaySize) {
  TEstado& e = Estado();
  std::lock_guard<std::mutex> lock(e.Lock);
  Anotar({"PW_iPPEventLoop", std::to_string(ulDisplaySize)});
  if (!e.Inicializada) return DLLNOTINIT;
  if (!e.PinPadAtivo || e.EventosPinPad.empty()) return INVCALL;
  const int16_t evento = e.EventosPinPad.front();
  e.EventosPinPad.pop_front();
  if (evento == DISPLAY && pszDisplay && ulDisplaySize > 0) {
    // The text is cut to leave room for the zero; a display size of 0 is excluded above because
    // the subtraction would wrap around.
    const size_t n = std::min<size_t>(e.Visor.size(), ulDisplaySize - 1);
    std::memcpy(pszDisplay, e.Visor.data(), n);
    pszDisplay[n] = 0;
  }
  // The last event ends the operation, so one more call returns INVCALL.
  if (e.EventosPinPad.empty()) e.PinPadAtivo = false;
  return evento;
}

PGWEB_EXPORTA int16_t PW_iPPAbort() {
  TEstado& e = Estado();
  std::lock_guard<std::mutex> lock(e.Lock);
  Anotar({"PW_iPPAbort"});
  // The transaction and its position are kept, so the operation for the same step can be started
  // again.
  e.PinPadAtivo = false;
  e.EventosPinPad.clear();
  return OK;
}

// The functions generated here behave alike: the step's fim field decides the outcome, not which
// one was called. The name is also turned into text, so the journal shows which function the
// caller chose.
#define PGWEB_PINPAD(nome)                                 \
  PGWEB_EXPORTA int16_t nome(uint16_t uiIndex) {           \
    std::lock_guard<std::mutex> lock(Estado().Lock);       \
    Anotar({#nome, std::to_string(uiIndex)});              \
    return IniciarPinPad(uiIndex);                         \
  }
// Building with PGWEB_SEM_OPCIONAIS leaves out the functions inside the conditional sections, so a
// lookup of their names fails as with a library that lacks them.
PGWEB_PINPAD(PW_iPPGetCard)
PGWEB_PINPAD(PW_iPPGetPIN)
PGWEB_PINPAD(PW_iPPGetData)
PGWEB_PINPAD(PW_iPPGoOnChip)
PGWEB_PINPAD(PW_iPPFinishChip)
PGWEB_PINPAD(PW_iPPConfirmData)
PGWEB_PINPAD(PW_iPPGenericCMD)
#ifndef PGWEB_SEM_OPCIONAIS
PGWEB_PINPAD(PW_iPPDataConfirmation)
PGWEB_PINPAD(PW_iPPTestKey)
#endif

PGWEB_EXPORTA int16_t PW_iPPRemoveCard() {
  std::lock_guard<std::mutex> lock(Estado().Lock);
  Anotar({"PW_iPPRemoveCard"});
  // This function has no index parameter, so it uses 0, the index IniciarPinPad accepts.
  return IniciarPinPad(0);
}

PGWEB_EXPORTA int16_t PW_iPPDisplay(const char* pszMsg) {
  std::lock_guard<std::mutex> lock(Estado().Lock);
  // The message is not shown anywhere; the journal is where a test can check it.
  Anotar({"PW_iPPDisplay", S(pszMsg)});
  return Estado().Inicializada ? OK : DLLNOTINIT;
}

PGWEB_EXPORTA int16_t PW_iPPGetUserData(uint16_t uiMessageId, uint8_t bMinLen, uint8_t bMaxLen, int16_t iToutSec,
                                        char* pszData) {
  std::lock_guard<std::mutex> lock(Estado().Lock);
  Anotar({"PW_iPPGetUserData", std::to_string(uiMessageId), std::to_string(bMinLen), std::to_string(bMaxLen),
          std::to_string(iToutSec)});
  if (!Estado().Inicializada) return DLLNOTINIT;
  const std::string dado = Config("pinpad_dado", "12345678909");
  if (dado == "cancelar") return CANCEL;
  // The answer is cut at bMaxLen, and the zero follows it, so pszData needs room for bMaxLen + 1
  // bytes. The minimum length is recorded but not enforced.
  std::memcpy(pszData, dado.c_str(), std::min<size_t>(dado.size(), bMaxLen) );
  pszData[std::min<size_t>(dado.size(), bMaxLen)] = 0;
  return OK;
}

PGWEB_EXPORTA int16_t PW_iPPWaitEvent(uint32_t* pulEvent) {
  std::lock_guard<std::mutex> lock(Estado().Lock);
  Anotar({"PW_iPPWaitEvent"});
  if (pulEvent) *pulEvent = 0;
  return OK;
}

PGWEB_EXPORTA int16_t PW_iTransactionInquiry(const char*, TPW_GetData*, int16_t* piNumData) {
  std::lock_guard<std::mutex> lock(Estado().Lock);
  Anotar({"PW_iTransactionInquiry"});
  if (piNumData) *piNumData = 0;
  return OK;
}

#ifndef PGWEB_SEM_OPCIONAIS
PGWEB_EXPORTA int16_t PW_iPPGetPINBlock(uint8_t, const char*, uint8_t, uint8_t, int16_t, const char*, char*) {
  std::lock_guard<std::mutex> lock(Estado().Lock);
  Anotar({"PW_iPPGetPINBlock"});
  return OK;
}

PGWEB_EXPORTA int16_t PW_iWaitConfirmation() {
  std::lock_guard<std::mutex> lock(Estado().Lock);
  Anotar({"PW_iWaitConfirmation"});
  return OK;
}

PGWEB_EXPORTA int16_t PW_iGetOperationsEx(uint8_t bOperType, TPW_OperationsEx vstOperations[],
                                          int16_t* piNumOperations, uint16_t iStructSize) {
  std::lock_guard<std::mutex> lock(Estado().Lock);
  Anotar({"PW_iGetOperationsEx", std::to_string(bOperType), std::to_string(piNumOperations ? *piNumOperations : -1),
          std::to_string(iStructSize)});
  if (!Estado().Inicializada) return DLLNOTINIT;
  // The size check catches a caller whose record differs from the 65 bytes used here, before
  // anything is written. Two places are required because the answer has two entries.
  if (iStructSize != sizeof(TPW_OperationsEx) || !piNumOperations || *piNumOperations < 2) return INVPARAM;
  std::memset(vstOperations, 0, sizeof(TPW_OperationsEx) * 2);
  // The requested type is echoed in both entries; the list itself does not depend on it.
  vstOperations[0].bOperType = bOperType;
  Copiar(vstOperations[0].szOperName, "CREDITO");
  Copiar(vstOperations[0].szAuthSyst, "REDE");
  vstOperations[1].bOperType = bOperType;
  Copiar(vstOperations[1].szOperName, "DEBITO");
  Copiar(vstOperations[1].szAuthSyst, "CIELO");
  vstOperations[1].fAuthPreferential = 1;
  *piNumOperations = 2;
  return OK;
}
#endif
