// A fake D-TEF library for the tests. It exports the vendor library's 24
// functions with their C signatures and plays the card network behind them,
// following a scenario in the folder named by the environment variable
// QUORSYS_DTEF_FALSA (testing/CenarioFalso.h), where it also leaves its
// receipt files (<folder>/<control>.<terminal>, <folder>/ULTIMO.PRN):
//
//   settings     terminal=<the receipt files' extension, default 001>,
//                confirmacao=<status of the confirmations, default 0>
//   a block      one library function, used in turn (beyond the last block:
//                an approval with a receipt):
//                  resultado|<status>                the function's status
//                  registro|tipo=CCR|operacao=AV|saque=<digits>|desconto=<digits>|cnpj=<14 digits>
//                  linha|<receipt line>              ({valor} {controle} allowed)
//                  controle|<number>                 the cancellations' answer
//   diario.txt   Inicializa, Identificacao|fabricante|versao|reservado, one line per
//                transaction function with its arguments, Confirma...|nsu,
//                FinalizaTransacao, Desfeita|controle, Finalizada|controle, ...
//   estado.txt   blocos (used), pendente=<controle>|<0 or 1 confirmed>.
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "testing/CenarioFalso.h"

// Answers each library call from files, so a test can dictate the results and read back what was
// asked. A payment or administrative call is logged first, then takes the next scenario block,
// whose status decides whether it succeeds. An approved payment writes a receipt, fills two
// fixed-position records in memory and adds a pending entry to the state file. A confirmation
// turns that entry from 0 to 1, so it must come before FinalizaTransacao, which logs the entry as
// finished or undone and removes it. The block counter and pending entries live on disk; the
// records last only as long as the process.
#define DTEF_EXPORTA extern "C" __attribute__((visibility("default")))

namespace {

using namespace fake::cenario;

// The variable is read at each call, so a change of folder takes effect at once; without it the
// files are looked for in the current directory.
std::string Pasta() {
  const char* pasta = std::getenv("QUORSYS_DTEF_FALSA");
  return pasta ? pasta : ".";
}
std::string Arquivo(const std::string& Nome) { return Pasta() + "/" + Nome; }
void Diario(const TLinha& Campos) { Anotar(Arquivo("diario.txt"), Campos); }
// A null argument becomes an empty string, because building a std::string from a null pointer is
// undefined.
std::string S(const char* Texto) { return Texto ? Texto : ""; }

// The records of the last transaction.
std::string& RegistroBasico() {
  // Static, so that the record a payment fills is still there when ObtemLogUltimaTransacao asks
  // for it; empty until the first approval.
  static std::string r;
  return r;
}
std::string& RegistroEstendido() {
  static std::string r;
  return r;
}

// `Posicao` counts from 1 and must not be 0: "AV" at 112 replaces offsets 111 and 112. A short
// record is first padded with spaces, because replace throws when its start lies beyond the end.
void Escrever(std::string& Registro, size_t Posicao, const std::string& Valor) {
  if (Registro.size() < Posicao - 1 + Valor.size()) Registro.resize(Posicao - 1 + Valor.size(), ' ');
  Registro.replace(Posicao - 1, Valor.size(), Valor);
}

// Pads on the left: "1500" at width 12 becomes "000000001500". Longer text is not cut, so in a
// record it would run into what follows the field.
std::string Zeros(const std::string& Digitos, size_t Largura) {
  return Digitos.size() >= Largura ? Digitos : std::string(Largura - Digitos.size(), '0') + Digitos;
}

// Looks for "Chave=" at the start of each field and returns what follows; the first match wins.
// The search starts at 1 because element 0 holds the kind of line, such as "registro".
std::string Campo(const TLinha& Linha, const std::string& Chave, const std::string& Padrao) {
  for (size_t i = 1; i < Linha.size(); ++i)
    if (Linha[i].rfind(Chave + "=", 0) == 0) return Linha[i].substr(Chave.size() + 1);
  return Padrao;
}

// The next block of the scenario (an approval beyond the last one).
std::vector<TLinha> ProximoBloco() {
  const TCenario cenario = Ler(Arquivo("cenario.txt"));
  TEstado e = LerEstado(Arquivo("estado.txt"));
  const int usados = Numero(e, "blocos");
  // The counter is saved before the block is handed out, so a block that refuses the transaction
  // is used up too, and the next call moves on to the following one.
  DefinirNumero(e, "blocos", usados + 1);
  GravarEstado(Arquivo("estado.txt"), e);
  if (usados < static_cast<int>(cenario.Blocos.size())) return cenario.Blocos[usados];
  return {Separar("linha|      COMPROVANTE D-TEF"), Separar("linha|VALOR: {valor}"),
          Separar("linha|NSU D-TEF: {controle}"), Separar("linha|   VIA ESTABELECIMENTO"),
          Separar("linha|VALOR: {valor}")};
}

// The first "resultado" line decides, and a block without one counts as an approval. A status that
// is not a number also gives 0, as atoi does; a "resultado" line with no second field makes at()
// throw.
int Status(const std::vector<TLinha>& Bloco) {
  for (const TLinha& l : Bloco)
    if (l[0] == "resultado") return std::atoi(l.at(1).c_str());
  return 0;
}

// Joins the block's "linha" entries, each ended by CR LF, and replaces any earlier file of that
// name. `Valor` goes in exactly as the caller passed it, with no formatting. If the file can't be
// opened, nothing is written and no error is reported.
void GravarComprovante(const std::string& Nome, const std::vector<TLinha>& Bloco, const std::string& Valor,
                       const std::string& Controle) {
  std::string texto;
  for (const TLinha& l : Bloco)
    if (l[0] == "linha") texto += Substituir(Substituir(l.at(1), "{valor}", Valor), "{controle}", Controle) + "\r\n";
  if (FILE* f = std::fopen(Arquivo(Nome).c_str(), "w")) {
    std::fputs(texto.c_str(), f);
    std::fclose(f);
  }
}

std::string Terminal() { return Ler(Arquivo("cenario.txt")).Valor("terminal", "001"); }

// A payment function: its status; an approval leaves the receipt file, the
// records of the last transaction and a pending transaction.
int32_t Pagamento(const std::string& Nome, const char* pValor, const char* pCupom, const char* pControle,
                  const std::string& TipoPadrao) {
  Diario({Nome, S(pValor), S(pCupom), S(pControle)});
  const std::vector<TLinha> bloco = ProximoBloco();
  const int status = Status(bloco);
  // A refusal leaves here, before the receipt, the records and the state are touched, so the
  // records still describe the last approved payment.
  if (status != 0) return status;
  const std::string controle = S(pControle);
  GravarComprovante(controle + "." + Terminal(), bloco, S(pValor), controle);

  TLinha registro = {"registro"};
  // With several "registro" lines the last one wins; with none, the bare one above makes each
  // Campo call return its default.
  for (const TLinha& l : bloco)
    if (l[0] == "registro") registro = l;
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char data[16], hora[16];
  std::strftime(data, sizeof data, "%d%m%Y", &tm);
  std::strftime(hora, sizeof hora, "%H%M%S", &tm);
  std::string& basico = RegistroBasico();
  // Both records are refilled with spaces, so nothing of an earlier payment shows through. The
  // last field written here takes positions 215 to 226, inside the 230.
  basico.assign(230, ' ');
  Escrever(basico, 1, "DTEF000001");
  Escrever(basico, 11, Campo(registro, "tipo", TipoPadrao));
  Escrever(basico, 14, data);
  Escrever(basico, 22, hora);
  Escrever(basico, 112, Campo(registro, "operacao", "AV"));
  Escrever(basico, 215, Zeros(Campo(registro, "saque", "0"), 12));
  std::string& estendido = RegistroEstendido();
  estendido.assign(140, ' ');
  Escrever(estendido, 51, Zeros(Campo(registro, "desconto", "0"), 12));
  Escrever(estendido, 120, Campo(registro, "cnpj", "01425787000104"));

  TEstado e = LerEstado(Arquivo("estado.txt"));
  // Stored as control and flag, for example "123456|0"; Confirmar and FinalizaTransacao split it
  // at the bar.
  e.emplace("pendente", controle + "|0");
  GravarEstado(Arquivo("estado.txt"), e);
  return 0;
}

// An administrative function: its receipt under `Controle`.
int32_t Administrativa(const std::string& Nome, const std::string& Controle, const std::string& Arquivo_) {
  Diario({Nome, Controle});
  const std::vector<TLinha> bloco = ProximoBloco();
  const int status = Status(bloco);
  // An empty `Arquivo_` means no receipt, though the block has been used all the same. The value
  // is passed empty, so {valor} disappears from the text.
  if (status == 0 && !Arquivo_.empty()) GravarComprovante(Arquivo_, bloco, "", Controle);
  return status;
}

std::string ControleDoBloco(const std::vector<TLinha>& Bloco, const std::string& Padrao) {
  for (const TLinha& l : Bloco)
    if (l[0] == "controle") return l.at(1);
  return Padrao;
}

// A nonzero "confirmacao" setting returns before the state is read, so the payment stays at 0 and
// FinalizaTransacao logs it as Desfeita. An `NSU` that matches no pending control changes no
// entry, yet the answer is still 0.
int32_t Confirmar(const std::string& Nome, const char* NSU) {
  Diario({Nome, S(NSU)});
  const int status = std::atoi(Ler(Arquivo("cenario.txt")).Valor("confirmacao", "0").c_str());
  if (status != 0) return status;
  TEstado e = LerEstado(Arquivo("estado.txt"));
  for (auto& [chave, valor] : e)
    if (chave == "pendente" && Separar(valor)[0] == S(NSU)) valor = S(NSU) + "|1";
  GravarEstado(Arquivo("estado.txt"), e);
  return 0;
}

// Narrows each UTF-16 unit to one char, which keeps ASCII such as phone digits intact but not
// other characters. A null pointer gives an empty string.
std::string Ascii(const char16_t* Texto) {
  std::string r;
  for (; Texto && *Texto; ++Texto) r += static_cast<char>(*Texto);
  return r;
}

}  // namespace

DTEF_EXPORTA int32_t InicializaDPOS() {
  Diario({"InicializaDPOS"});
  return 0;
}

DTEF_EXPORTA int32_t FinalizaDPOS() {
  Diario({"FinalizaDPOS"});
  return 0;
}

DTEF_EXPORTA int32_t IdentificacaoAutomacaoComercial(const char* p1, const char* p2, const char* p3) {
  Diario({"IdentificacaoAutomacaoComercial", S(p1), S(p2), S(p3)});
  return 0;
}

DTEF_EXPORTA int32_t TransacaoCartaoCredito(const char* p1, const char* p2, const char* p3) {
  return Pagamento("TransacaoCartaoCredito", p1, p2, p3, "CCR");
}
DTEF_EXPORTA int32_t TransacaoCartaoDebito(const char* p1, const char* p2, const char* p3) {
  return Pagamento("TransacaoCartaoDebito", p1, p2, p3, "CDB");
}
DTEF_EXPORTA int32_t TransacaoCartaoVoucher(const char* p1, const char* p2, const char* p3) {
  return Pagamento("TransacaoCartaoVoucher", p1, p2, p3, "CCV");
}
DTEF_EXPORTA int32_t TransacaoCartaoFrota(const char* p1, const char* p2, const char* p3) {
  return Pagamento("TransacaoCartaoFrota", p1, p2, p3, "FRT");
}
DTEF_EXPORTA int32_t TransacaoPreAutorizacaoCartaoCredito(const char* p1, const char* p2, const char* p3) {
  return Pagamento("TransacaoPreAutorizacaoCartaoCredito", p1, p2, p3, "CCR");
}
DTEF_EXPORTA int32_t TransacaoQRCode(const char* p1, const char* p2, const char* p3, const char* p4) {
  // Pagamento logs only three arguments, so the fourth gets a diary line of its own, ahead of the
  // payment's.
  Diario({"TransacaoQRCodeReservado", S(p4)});
  return Pagamento("TransacaoQRCode", p1, p2, p3, "QRC");
}
DTEF_EXPORTA int32_t TransacaoCheque(const char* pValorTransacao, const char* pNumeroCupomVenda,
                                     const char* pNumeroControle, const char* pQuantidadeCheques,
                                     const char* pPeriodicidadeCheques, const char* pDataPrimeiroCheque,
                                     const char* pCarenciaPrimeiroCheque) {
  Diario({"TransacaoChequeCondicoes", S(pQuantidadeCheques), S(pPeriodicidadeCheques), S(pDataPrimeiroCheque),
          S(pCarenciaPrimeiroCheque)});
  return Pagamento("TransacaoCheque", pValorTransacao, pNumeroCupomVenda, pNumeroControle, "CHQ");
}

DTEF_EXPORTA int32_t TransacaoCancelamentoPagamento(char* pBuffer) {
  Diario({"TransacaoCancelamentoPagamento"});
  const std::vector<TLinha> bloco = ProximoBloco();
  const int status = Status(bloco);
  if (status != 0) return status;
  const std::string controle = ControleDoBloco(bloco, "777777");
  // At most 6 bytes are copied and no terminator is added, so the caller's buffer must supply it.
  // The receipt's name uses the whole control, even when it is longer.
  std::memcpy(pBuffer, controle.data(), std::min<size_t>(controle.size(), 6));
  GravarComprovante(controle + "." + Terminal(), bloco, "", controle);
  return 0;
}

DTEF_EXPORTA int32_t TransacaoCancelamentoPagamentoCompleta(char* pValor, char* pNumeroNSU, char* pControle,
                                                            char* pPermiteAlteracao, char* pReservado) {
  Diario({"TransacaoCancelamentoPagamentoCompleta", S(pPermiteAlteracao), S(pReservado)});
  const std::vector<TLinha> bloco = ProximoBloco();
  const int status = Status(bloco);
  if (status != 0) return status;
  const std::string controle = ControleDoBloco(bloco, "888888");
  // These three buffers are filled without terminators: 12 bytes of value, 4 of NSU and up to 7 of
  // control. The default "888888" sets only six, leaving the seventh byte as the caller had it.
  std::memcpy(pValor, "000000001000", 12);
  std::memcpy(pNumeroNSU, "1234", 4);
  std::memcpy(pControle, controle.data(), std::min<size_t>(controle.size(), 7));
  GravarComprovante(controle + "." + Terminal(), bloco, "", controle);
  return 0;
}

// The reprint and the instalment query leave ULTIMO.PRN only when there is
// something to print: the tests write it themselves.
DTEF_EXPORTA int32_t TransacaoReimpressaoCupom() { return Administrativa("TransacaoReimpressaoCupom", "", ""); }

DTEF_EXPORTA int32_t TransacaoConsultaParcelas(const char* p1) {
  return Administrativa("TransacaoConsultaParcelas", S(p1), "");
}

DTEF_EXPORTA int32_t TransacaoResumoVendas(const char* p1) {
  return Administrativa("TransacaoResumoVendas", S(p1), S(p1) + "." + Terminal());
}

DTEF_EXPORTA int32_t TransacaoResgatePremio(const char* p1, const char* p2) {
  // Administrativa logs a name and a control only, so the first argument travels inside the name,
  // after a bar.
  return Administrativa("TransacaoResgatePremio|" + S(p1), S(p2), "");
}

DTEF_EXPORTA int32_t TransacaoRecargaCelular(const char16_t* pCodigoArea, const char16_t* pNumeroTelefone,
                                             const char* pNumeroControle) {
  return Administrativa("TransacaoRecargaCelular|" + Ascii(pCodigoArea) + "|" + Ascii(pNumeroTelefone),
                        S(pNumeroControle), S(pNumeroControle) + "." + Terminal());
}

DTEF_EXPORTA int32_t ConfirmaCartao(const char* p1) { return Confirmar("ConfirmaCartao", p1); }
DTEF_EXPORTA int32_t ConfirmaCartaoCredito(const char* p1) { return Confirmar("ConfirmaCartaoCredito", p1); }
DTEF_EXPORTA int32_t ConfirmaCartaoDebito(const char* p1) { return Confirmar("ConfirmaCartaoDebito", p1); }
DTEF_EXPORTA int32_t ConfirmaCartaoVoucher(const char* p1) { return Confirmar("ConfirmaCartaoVoucher", p1); }
DTEF_EXPORTA int32_t ConfirmaCartaoFrota(const char* p1) { return Confirmar("ConfirmaCartaoFrota", p1); }

DTEF_EXPORTA int32_t FinalizaTransacao() {
  Diario({"FinalizaTransacao"});
  TEstado e = LerEstado(Arquivo("estado.txt"));
  // erase returns the entry after the removed one, so the iterator advances by itself only when
  // nothing was erased.
  for (auto it = e.begin(); it != e.end();) {
    if (it->first == "pendente") {
      const TLinha p = Separar(it->second);
      // An entry still at 0 was never confirmed: "123456|0" is logged as Desfeita with 123456,
      // "123456|1" as Finalizada.
      Diario({p.at(1) == "1" ? "Finalizada" : "Desfeita", p[0]});
      it = e.erase(it);
    } else {
      ++it;
    }
  }
  GravarEstado(Arquivo("estado.txt"), e);
  return 0;
}

DTEF_EXPORTA int32_t ObtemLogUltimaTransacao(char* pBuffer) {
  // The buffer carries the request in and the record out, so the request is copied before the
  // buffer is cleared. Anything other than "LOGESTENDIDO" gets the basic record.
  const std::string pedido = S(pBuffer);
  Diario({"ObtemLogUltimaTransacao", pedido});
  const std::string& registro = pedido == "LOGESTENDIDO" ? RegistroEstendido() : RegistroBasico();
  // The caller must provide at least 258 bytes. Copying no more than 257 keeps the last one zero,
  // so the answer is always terminated; before any approval it is all zeros.
  std::memset(pBuffer, 0, 258);
  std::memcpy(pBuffer, registro.data(), std::min<size_t>(registro.size(), 257));
  return 0;
}
