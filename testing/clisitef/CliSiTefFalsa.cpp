// A fake CliSiTef library for the tests. It exports the vendor library's
// functions with their C signatures and plays the payment network behind
// the interactive dialogue, following a scenario in the folder named by the
// environment variable QUORSYS_CLISITEF_FALSA (testing/CenarioFalso.h):
//
//   settings     configura=<status of ConfiguraIntSiTefInterativoEx>,
//                pinpad_dado=<the data the PIN pad "reads">
//   a block      the lines of one function, used in turn (a function beyond
//                the last block is a plain approval):
//                  inicia|<status>          IniciaFuncao answers it at once
//                  cmd|<comando>|<tipocampo>|<min>|<max>|<text>
//                  fim|<status>             the function ends (0 approved)
//                texts may hold {valor}, {doc}, {nsu}, {data} and "\n".
//   diario.txt   Configura|ip|loja|terminal|param, Inicia|modalidade|valor|doc|data|hora|operador|restricoes,
//                Continua|<continua>|<buffer>, Resultado|<status>|doc|nsu,
//                Finaliza|<confirma>|doc|data|hora|param, Confirmada|doc|nsu,
//                Desfeita|doc|nsu, MensagemPinPad|text, ...
//   estado.txt   blocos (used), contador, pendente=doc|nsu (approved, not
//                yet finalised).
// An automation that answers -1 (cancel) ends the function with -2; 1 (back)
// shows the last command again.
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "testing/CenarioFalso.h"

// Keeps one function's dialogue going across separate C calls. IniciaFuncaoSiTefInterativo picks
// the script and resets the shared state, ContinuaFuncaoSiTefInterativo hands out one command a
// call while it returns 10000, and FinalizaFuncaoSiTefInterativo settles what was approved.
// Position and texts live in memory, but counters and pending approvals go through estado.txt, so
// they outlast the process. Exports have C linkage and default visibility, so that a client can
// find them by their plain names.
#define CLISITEF_EXPORTA extern "C" __attribute__((visibility("default")))

namespace {

using namespace fake::cenario;

// Passo is the next line to play and Ultimo the one last shown, kept so that going back can repeat
// it. Ativa is true only between a start that returned 10000 and the end of the dialogue.
struct TFuncao {
  std::vector<TLinha> Passos;
  size_t Passo = 0;
  size_t Ultimo = 0;
  std::string Valor, Documento, NSU;
  bool Ativa = false;
};

TFuncao& Funcao() {
  static TFuncao f;
  return f;
}

// Read again on each call, so a change of the variable takes effect at once; when it is unset, the
// current folder serves.
std::string Pasta() {
  const char* pasta = std::getenv("QUORSYS_CLISITEF_FALSA");
  return pasta ? pasta : ".";
}
std::string Arquivo(const std::string& Nome) { return Pasta() + "/" + Nome; }
void Diario(const TLinha& Campos) { Anotar(Arquivo("diario.txt"), Campos); }
// Building a std::string from a null pointer is undefined, so the callers' C strings pass through
// here.
std::string S(const char* Texto) { return Texto ? Texto : ""; }

std::string Agora() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y%m%d%H%M%S", &tm);
  return buf;
}

// The \n in these texts is still a backslash and an n, and the placeholders are still raw: Texto
// resolves both when a command is handed out.
std::vector<TLinha> Aprovacao() {
  std::vector<TLinha> passos;
  for (const char* linha : {"cmd|1|0|0|0|AGUARDE, PROCESSANDO", "cmd|0|100|0|0|0200", "cmd|0|105|0|0|{data}",
                            "cmd|0|121|0|0|VIA CLIENTE\\nVALOR {valor}\\nNSU {nsu}",
                            "cmd|0|122|0|0|VIA ESTABELECIMENTO\\nVALOR {valor}\\nNSU {nsu}", "cmd|0|133|0|0|{nsu}",
                            "cmd|0|134|0|0|{nsu}", "cmd|0|135|0|0|AUT{nsu}", "cmd|0|156|0|0|REDECARD",
                            "cmd|0|950|0|0|01425787000104", "cmd|0|952|0|0|AUT{nsu}", "fim|0"})
    passos.push_back(Separar(linha));
  return passos;
}

std::string Texto(const std::string& Modelo) {
  const TFuncao& f = Funcao();
  std::string t = QuebrasDeLinha(Modelo);
  t = Substituir(t, "{valor}", f.Valor);
  t = Substituir(t, "{doc}", f.Documento);
  t = Substituir(t, "{nsu}", f.NSU);
  return Substituir(t, "{data}", Agora());
}

// Closes a running dialogue, so that a further Continua gets -9, and journals the result. Only
// status 0 leaves a pending entry, such as 123|100001 for document 123, which the finalisation
// settles.
int32_t Encerrar(int32_t Status) {
  TFuncao& f = Funcao();
  f.Ativa = false;
  Diario({"Resultado", std::to_string(Status), f.Documento, f.NSU});
  if (Status == 0) {
    TEstado e = LerEstado(Arquivo("estado.txt"));
    e.emplace("pendente", f.Documento + "|" + f.NSU);
    GravarEstado(Arquivo("estado.txt"), e);
  }
  return Status;
}

// Cuts to Capacidade - 1 bytes to leave room for the terminator: capacity 4 and ABCDE give ABC. A
// null or zero-sized buffer is left alone.
void Copiar(char* Destino, size_t Capacidade, const std::string& Valor) {
  if (!Destino || Capacidade == 0) return;
  const size_t n = std::min(Valor.size(), Capacidade - 1);
  std::memcpy(Destino, Valor.data(), n);
  Destino[n] = '\0';
}

}  // namespace

CLISITEF_EXPORTA int32_t ConfiguraIntSiTefInterativoEx(const char* pEnderecoIP, const char* pCodigoLoja,
                                                       const char* pNumeroTerminal, int16_t ConfiguraResultado,
                                                       const char* pParametrosAdicionais) {
  Diario({"Configura", S(pEnderecoIP), S(pCodigoLoja), S(pNumeroTerminal), std::to_string(ConfiguraResultado),
          S(pParametrosAdicionais)});
  // The scenario is read afresh on each call, and without a configura setting the status is 0.
  return std::atoi(Ler(Arquivo("cenario.txt")).Valor("configura", "0").c_str());
}

CLISITEF_EXPORTA int32_t IniciaFuncaoSiTefInterativo(int32_t Modalidade, const char* pValor,
                                                     const char* pNumeroCuponFiscal, const char* pDataFiscal,
                                                     const char* pHorario, const char* pOperador,
                                                     const char* pParamAdic) {
  Diario({"Inicia", std::to_string(Modalidade), S(pValor), S(pNumeroCuponFiscal), S(pDataFiscal), S(pHorario),
          S(pOperador), S(pParamAdic)});
  const TCenario cenario = Ler(Arquivo("cenario.txt"));
  TEstado e = LerEstado(Arquivo("estado.txt"));
  // usados is the index of this function's block, and both counters are saved before it is played,
  // so a block counts as used even if refused or cancelled. With one block in the scenario, usados
  // 0 takes it and usados 1 gets the plain approval.
  const int usados = Numero(e, "blocos");
  const int contador = Numero(e, "contador") + 1;
  DefinirNumero(e, "blocos", usados + 1);
  DefinirNumero(e, "contador", contador);
  GravarEstado(Arquivo("estado.txt"), e);

  TFuncao& f = Funcao();
  f = TFuncao();
  f.Valor = S(pValor);
  f.Documento = S(pNumeroCuponFiscal);
  // Built on the saved counter, so numbers go on rising from one process to the next: counter 1
  // gives 100001.
  f.NSU = std::to_string(100000 + contador);
  f.Passos = usados < static_cast<int>(cenario.Blocos.size()) ? cenario.Blocos[usados] : Aprovacao();
  // Ativa is still false here, so no dialogue follows and a Continua call would get -9.
  if (!f.Passos.empty() && f.Passos[0][0] == "inicia") return std::atoi(f.Passos[0].at(1).c_str());
  f.Ativa = true;
  return 10000;
}

CLISITEF_EXPORTA int32_t ContinuaFuncaoSiTefInterativo(int16_t* ProximoComando, int32_t* TipoCampo,
                                                       int16_t* TamanhoMinimo, int16_t* TamanhoMaximo,
                                                       char* pBuffer, int32_t TamMaxBuffer,
                                                       int32_t ContinuaNavegacao) {
  TFuncao& f = Funcao();
  // pBuffer carries the caller's answer in and the next text out, so it must be journaled before
  // Copiar overwrites it.
  Diario({"Continua", std::to_string(ContinuaNavegacao), S(pBuffer)});
  if (!f.Ativa) return -9;
  if (ContinuaNavegacao == -1) return Encerrar(-2);
  // With Ultimo 2 and Passo 3, going back sets Passo to 2 and shows that command again; going back
  // once more repeats it and never reaches an earlier one.
  if (ContinuaNavegacao == 1) f.Passo = f.Ultimo;
  // A script that runs out without a fim line counts as approved.
  if (f.Passo >= f.Passos.size()) return Encerrar(0);
  f.Ultimo = f.Passo;
  const TLinha& passo = f.Passos[f.Passo++];
  if (passo[0] == "fim") return Encerrar(std::atoi(passo.at(1).c_str()));
  *ProximoComando = static_cast<int16_t>(std::atoi(passo.at(1).c_str()));
  *TipoCampo = std::atoi(passo.at(2).c_str());
  *TamanhoMinimo = static_cast<int16_t>(std::atoi(passo.at(3).c_str()));
  *TamanhoMaximo = static_cast<int16_t>(std::atoi(passo.at(4).c_str()));
  Copiar(pBuffer, static_cast<size_t>(TamMaxBuffer), Texto(passo.size() > 5 ? passo[5] : ""));
  return 10000;
}

CLISITEF_EXPORTA void FinalizaFuncaoSiTefInterativo(int16_t pConfirma, const char* pCupomFiscal,
                                                    const char* pDataFiscal, const char* pHoraFiscal,
                                                    const char* pParamAdic) {
  const std::string documento = S(pCupomFiscal);
  Diario({"Finaliza", std::to_string(pConfirma), documento, S(pDataFiscal), S(pHoraFiscal), S(pParamAdic)});
  TEstado e = LerEstado(Arquivo("estado.txt"));
  // Goes through all entries and drops the pending ones of this document, whether confirmed or
  // undone; others stay. The loop goes on from the iterator erase returns, since the erased one is
  // no longer valid.
  for (auto it = e.begin(); it != e.end();) {
    const TLinha pendente = Separar(it->second);
    if (it->first == "pendente" && pendente[0] == documento) {
      Diario({pConfirma == 1 ? "Confirmada" : "Desfeita", documento, pendente.at(1)});
      it = e.erase(it);
    } else {
      ++it;
    }
  }
  GravarEstado(Arquivo("estado.txt"), e);
}

CLISITEF_EXPORTA int32_t EscreveMensagemPermanentePinPad(const char* Mensagem) {
  Diario({"MensagemPinPad", S(Mensagem)});
  return 0;
}

// Counts by document alone; the date is only journaled.
CLISITEF_EXPORTA int32_t ObtemQuantidadeTransacoesPendentes(const char* DataFiscal, const char* CupomFiscal) {
  Diario({"QuantidadePendentes", S(DataFiscal), S(CupomFiscal)});
  const TEstado e = LerEstado(Arquivo("estado.txt"));
  int n = 0;
  for (const auto& [chave, valor] : e)
    if (chave == "pendente" && Separar(valor)[0] == S(CupomFiscal)) ++n;
  return n;
}

CLISITEF_EXPORTA int32_t ValidaCampoCodigoEmBarras(const char* Dados, int16_t* Tipo) {
  Diario({"ValidaCodigoBarras", S(Dados)});
  *Tipo = 1;
  return 0;
}

CLISITEF_EXPORTA int32_t EnviaRecebeSiTefDireto(int16_t RedeDestino, int16_t FuncaoSiTef, int16_t OffsetCartao,
                                                const char* DadosTx, int16_t TamDadosTx, char* DadosRx,
                                                int16_t TamMaxDadosRx, int16_t* CodigoResposta,
                                                int16_t TempoEsperaRx, const char* CuponFiscal,
                                                const char* DataFiscal, const char* Horario, const char* Operador,
                                                int16_t TipoTransacao) {
  Diario({"EnviaRecebe", std::to_string(RedeDestino), std::to_string(FuncaoSiTef), std::to_string(OffsetCartao),
          S(DadosTx), std::to_string(TamDadosTx), std::to_string(TempoEsperaRx), S(CuponFiscal), S(DataFiscal),
          S(Horario), S(Operador), std::to_string(TipoTransacao)});
  // Echoes the data between a prefix and three blanks: ABC gives RESPOSTA ABC and the blanks, 15
  // characters, and that length is the return value.
  const std::string resposta = "RESPOSTA " + S(DadosTx) + "   ";
  Copiar(DadosRx, static_cast<size_t>(TamMaxDadosRx), resposta);
  *CodigoResposta = 0;
  return static_cast<int32_t>(resposta.size());
}

CLISITEF_EXPORTA int32_t VerificaPresencaPinPad() { return 1; }

CLISITEF_EXPORTA int32_t ObtemDadoPinPadDiretoEx(const char* ChaveAcesso, const char* Identificador,
                                                 const char* Entrada, char* Saida) {
  Diario({"ObtemDadoPinPad", S(ChaveAcesso), S(Identificador), S(Entrada)});
  const std::string dado = Ler(Arquivo("cenario.txt")).Valor("pinpad_dado");
  if (dado.empty()) return -2;
  // The signature carries no buffer size, so the limit is fixed: at most 22 characters and the
  // terminator.
  Copiar(Saida, 23, dado);
  return 0;
}

#ifndef CLISITEF_SEM_LEDIGITO
// Always answers the key 7. Defining CLISITEF_SEM_LEDIGITO builds the library without this export,
// so that a client can be run against one that lacks it.
CLISITEF_EXPORTA int32_t LeDigitoPinPad(const char* MensagemDisplay, char* Digito) {
  Diario({"LeDigitoPinPad", S(MensagemDisplay)});
  Copiar(Digito, 6, "7");
  return 0;
}
#endif
