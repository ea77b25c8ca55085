/*
 * Talks to a card manager through files: a request goes into REQ, then its status and, for some
 * operations, its answer are read from RESP into global variables. Procedures leave "0" or "1" in
 * `sTEFRetorno`, which callers test before the next step. A sale checks that the manager is
 * active, sends the request, keeps a copy of the answer and writes the receipt. It stays pending
 * until `TEFFechaOperacao` confirms it with CNF or `TEFNaoConfirmaOperacao` undoes it with NCN.
 * After a crash, `TEFVerificaOperacaoPendente` restores the answer from the copy and undoes it.
 */
#include "app/unTEF.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "app/Aplicacao.h"
#include "app/ConfiguracaoLocal.h"
#include "app/Dialogos.h"
#include "app/Estado.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/CodePages.h"
#include "tef/VexoTEFComum.h"
#include "tef/telas/Tef_bandeira.h"
#include "tef/telas/mensagem.h"

namespace fs = std::filesystem;

namespace {

const std::string CRLF = "\r\n";

// The answer fields the layer keeps, and their globals.
struct TCampoGlobal {
  const char* Campo;
  std::string* Global;
};
// One table serves two ends: a row added here is both filled from answers and cleared by
// `TEFLimpaVariaveis`. It holds just the addresses of the globals, so it does not matter which is
// initialized first.
const TCampoGlobal CCampos[] = {
    {"002-000", &sTEFDoctoVinculado}, {"003-000", &sTEFValorTotal},   {"004-000", &sTEFMoeda},
    {"005-000", &sTEFCMC7},           {"006-000", &sTEFTipoDePessoa}, {"007-000", &sTEFDoctoPessoa},
    {"008-000", &sTEFDataDoCheque},   {"009-000", &sTEFStatusTransac}, {"010-000", &sTEFNomeDaRede},
    {"011-000", &sTEFTipoTransac},    {"012-000", &sTEFNSUTransacao}, {"013-000", &sTEFCodAutorizacao},
    {"014-000", &sTEFNumeroLote},     {"015-000", &sTEFTsTransacaoH}, {"016-000", &sTEFTsTransacaoL},
    {"017-000", &sTEFTipoParcela},    {"022-000", &sTEFDataTransacao}, {"023-000", &sTEFHoraTransacao},
    {"024-000", &sTEFDataPreDatado},  {"025-000", &sTEFNumTransCanc}, {"026-000", &sTEFTsTransCanc},
    {"027-000", &sTEFFinalizacao},    {"030-000", &sTEFMensOperador}, {"031-000", &sTEFMensCliente},
    {"032-000", &sTEFAutenticacao},   {"033-000", &sTEFBanco},        {"034-000", &sTEFAgencia},
    {"035-000", &sTEFAgenciaDC},      {"036-000", &sTEFCtaCorrente},  {"037-000", &sTEFCtaCorrenteDC},
    {"038-000", &sTEFNumCheque},      {"039-000", &sTEFNumChequeDC},  {"040-000", &sTEFAdministradora}};

// The request fields and the operations that send them.
struct TCampoRequisicao {
  const char* Campo;
  std::string* Global;
  // Searched as text for the operation's code; the commas keep a three-letter code from matching
  // across two neighbours.
  const char* Operacoes;
};
// The order of the rows is the order of the lines in the request. An operation named in no row,
// such as ATV or ADM, sends just its header, number and end line.
const TCampoRequisicao CRequisicao[] = {
    {"002-000", &sTEFDoctoVinculado, "CHQ,CRT,CNC,CNF,NCN"},
    {"003-000", &sTEFValorTotal, "CHQ,CRT,CNC"},
    {"004-000", &sTEFMoeda, "CRT"},
    {"005-000", &sTEFCMC7, "CHQ,CNC"},
    {"006-000", &sTEFTipoDePessoa, "CHQ,CNC"},
    {"007-000", &sTEFDoctoPessoa, "CHQ,CNC"},
    {"008-000", &sTEFDataDoCheque, "CHQ,CNC"},
    {"010-000", &sTEFNomeDaRede, "CNC,CNF,NCN"},
    {"012-000", &sTEFNSUTransacao, "CNC,CNF,NCN"},
    {"022-000", &sTEFDataTransacao, "CNC"},
    {"023-000", &sTEFHoraTransacao, "CNC"},
    {"027-000", &sTEFFinalizacao, "CNF,NCN"},
    {"033-000", &sTEFBanco, "CHQ,CNC"},
    {"034-000", &sTEFAgencia, "CHQ,CNC"},
    {"035-000", &sTEFAgenciaDC, "CHQ,CNC"},
    {"036-000", &sTEFCtaCorrente, "CHQ,CNC"},
    {"037-000", &sTEFCtaCorrenteDC, "CHQ,CNC"},
    {"038-000", &sTEFNumCheque, "CHQ,CNC"},
    {"039-000", &sTEFNumChequeDC, "CHQ,CNC"}};

// The debug trace of the failure points, with the application's switch.
void Depuracao(const std::string& Texto) {
  // An empty letter shows nothing, which lets `TEFFechaOperacao` run without a trace of its own.
  if (bHabilita_msg && !Texto.empty()) ShowMessage(Texto);
}

// The outcome of a procedure, "0" or "1".
void Retorno(char Valor) { sTEFRetorno.assign(1, Valor); }

// Raises nothing, so `return Falha(...)` leaves a procedure's body with the "1" in place.
void Falha(const std::string& Letra) {
  Depuracao(Letra);
  Retorno('1');
}

// A procedure of the layer: "0" at the start, "1" (after its letter) on any
// error raised inside.
void Executa(const std::string& Letra, const std::function<void()>& Corpo) {
  // The outcome is one global shared by nested procedures. Each call starts it at "0" again, so a
  // caller must test it right after the inner call, before another one overwrites it.
  Retorno('0');
  try {
    Corpo();
  } catch (const std::exception&) {
    Falha(Letra);
  }
}

void Aviso(const std::string& Texto, const std::string& Titulo = "Atenção") {
  texto_msg = Texto;
  MessageBox(Texto, Titulo, TBotoesMensagem::bmOk, TIconeMensagem::imAviso);
}

// The hourglass while the manager is waited for.
class TAmpulheta {
public:
  // Without an application object there is no cursor to change. Override cursors stack, so nested
  // waits each take back their own.
  TAmpulheta() {
    if (qApp) QApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~TAmpulheta() {
    if (qApp) QApplication::restoreOverrideCursor();
  }
};

// Waits, the screen kept alive.
void Pausa(int Milissegundos) {
  // Events are handled at least once, even for a pause of zero. The sleep is cut into slices of at
  // most 50 ms so the screen keeps responding, and the added millisecond keeps the last slice from
  // being a sleep of zero.
  const TDateTime fim = IncMilliSecond(Now(), Milissegundos);
  for (;;) {
    Application::ProcessMessages();
    if (Now() >= fim) return;
    Sleep(static_cast<unsigned>(std::min<int64_t>(50, MilliSecondsBetween(fim, Now()) + 1)));
  }
}

// The name is looked up on disk at each call, so a file the manager has since created in another
// letter case is found. Paths should therefore not be kept across a wait.
std::string Manager(const std::string& Nome) { return TEFArquivo(sTEFPath, Nome); }
std::string Proprio(const std::string& Nome) { return TEFArquivo(sTEFTemp_Path, Nome); }

TStringList LerLinhas(const std::string& Arquivo) {
  TStringList linhas;
  linhas.LoadFromFile(Arquivo);
  return linhas;
}

// Text is UTF-8 in memory and is turned into the ANSI code page on its way to the file.
void GravarLinhas(const std::string& Arquivo, const TStringList& Linhas, bool Acrescentar = false) {
  WriteToTXT(Arquivo, Utf8ToAnsi(Linhas.Text()), Acrescentar, false, false);
}

// A file whose size cannot be read counts as empty. The size is asked first, so `erro` is set by
// the time it is tested.
bool Vazio(const std::string& Arquivo) {
  std::error_code erro;
  return fs::file_size(Arquivo, erro) == 0 || erro;
}

void Apagar(const std::string& Arquivo) {
  if (FileExists(Arquivo)) DeleteFile(Arquivo);
}

// The value of a field line of a list; empty when absent.
std::string ValorDe(const TStringList& Linhas, const std::string& Campo) {
  // The first line that starts with the field wins. Its value begins at position 11, after the
  // seven characters of the field and " = ".
  for (const std::string& l : Linhas)
    if (StartsStr(Campo, l)) return RightFromPos(l, 11);
  return "";
}

std::string Reais(const std::string& Centavos) {
  // Cents to reais: "2500" becomes 25.0 and then "25,00". Text that is no number gives 0,00.
  return FormatFloatBr(StrToInt64Def(Trim(Centavos), 0) / 100.0, "###,###,##0.00");
}

}  // namespace

// ============================================================ helpers

std::string RightFromPos(const std::string& sString, int iPos) {
  // Positions count from 1. The whole length is passed as the count, which is more than what
  // remains, so the text is taken to its end.
  return Trim(CopyNativeString(sString, iPos, LengthNativeString(sString)));
}

// Each end is tested on its own, so a text with one quote loses just that one. The second test for
// empty covers a text that was a single quote. Blanks inside the quotes stay, which keeps the
// indentation of receipt lines.
std::string RemoveAspas(const std::string& sString) {
  std::string s = Trim(sString);
  if (!s.empty() && s.front() == '"') s.erase(0, 1);
  if (!s.empty() && s.back() == '"') s.pop_back();
  return s;
}

std::string TEFSystemDrive() { return PathWithoutDelim(ConfiguracaoLocal::Caminho("TEF", "RaizTEF", "/")); }

// Builds the path one part at a time from the root, taking the name found on disk where it differs
// in case. The exact name is preferred, and a folder is read just when that name is missing. For
// "/x/TEF_DIAL/RESP/a.001" with "Tef_Dial/RESP" on disk and no such file, it gives
// "/x/Tef_Dial/RESP/a.001".
std::string TEFArquivo(const std::string& Pasta, const std::string& Nome) {
  const fs::path pedido = fs::path(Pasta + Nome).lexically_normal();
  fs::path resultado = pedido.root_path();
  std::error_code erro;
  for (const fs::path& parte : pedido.relative_path()) {
    fs::path candidato = resultado / parte;
    // A relative path starts with nothing resolved, which stands for the current folder.
    if (!fs::exists(candidato, erro) && fs::is_directory(resultado.empty() ? "." : resultado, erro)) {
      const std::string procurado = UpperCase(parte.string());
      for (const fs::directory_entry& e : fs::directory_iterator(resultado.empty() ? "." : resultado, erro))
        if (UpperCase(e.path().filename().string()) == procurado) {
          candidato = resultado / e.path().filename();
          break;
        }
    }
    // A part not found keeps the case given. It is no folder, so the parts after it are simply
    // appended.
    resultado = candidato;
  }
  return resultado.string();
}

// ============================================================ procedures

void TEFLimpaVariaveis() {
  for (const TCampoGlobal& c : CCampos) c.Global->clear();
  static const char* const pastas[] = {"/TEF_DIAL/", "/TEF_DISC/", "/HiperTEF/HiperLINK/"};
  // A value outside 0 to 2 leaves the folder as it was.
  if (iTEFTecban >= 0 && iTEFTecban <= 2) sTEFPath = TEFSystemDrive() + pastas[iTEFTecban];
}

// Clears what an interrupted operation left, then makes the last answer available again for the
// undo. It must run before the test for a pending answer.
void TEFVerificaArquivosPendentes() {
  Executa("a", [] {
    Apagar(Manager("REQ/IntPos.tmp"));
    Apagar(Manager("REQ/IntPos.001"));
    Apagar(Manager("RESP/IntPos.Sts"));
    Apagar(Proprio("TEF.Imp"));
    Apagar(Proprio("TEFParc.txt"));
    // An answer lost by a crash comes back from the kept copy.
    const std::string copia = Proprio("IntPos.001");
    if (FileExists(copia)) {
      const std::string resposta = Manager("RESP/IntPos.001");
      // The manager's own file, when still there, wins over the copy. The copy is deleted in both
      // cases, because `TEFVerificaIntPos001` writes a new one just when none exists.
      if (!FileExists(resposta)) WriteFileBytes(resposta, ReadFileBytes(copia));
      DeleteFile(copia);
    }
  });
}

// Succeeds when an answer is there and has content. A missing file traces "c", an empty one "b";
// "S" also tells the operator, while "N" is for callers to whom nothing pending is normal.
void TEFVerificaTEFTmp(const std::string& sExibeErro) {
  Executa("d", [&] {
    const std::string resposta = Manager("RESP/IntPos.001");
    if (!FileExists(resposta))
      Falha("c");
    else if (Vazio(resposta))
      Falha("b");
    if (sTEFRetorno == "1" && sExibeErro == "S") Aviso("Não existe nenhuma operação pendente!", "Atenção!");
  });
}

void TEFVerificaTEFParam() {
  Executa("e", [] {
    ForceDirectories(PathWithoutDelim(sTEFTemp_Path));
    const std::string contador = Proprio("TEFNorvik.dat");
    // Four zero bytes start the numbering. An existing counter is left alone, so the numbers go on
    // from one run to the next.
    if (!FileExists(contador)) WriteFileBytes(contador, IntToLEStr(0, 4));
  });
}

void TEFProximoNSU() {
  Executa("g", [] {
    TEFVerificaTEFParam();
    if (sTEFRetorno == "1") return Falha("f");
    Retorno('0');
    const std::string contador = Proprio("TEFNorvik.dat");
    const std::string bytes = ReadFileBytes(contador);
    // A counter cut short raises, which `Executa` turns into a failure; no number is guessed.
    if (bytes.size() < 4) throw EConvertError("contador");
    uint32_t n = 0;
    // The lowest byte is stored first, so the loop goes from the last to the first: bytes 02 01 00
    // 00 give 258, and the next number is 259.
    for (int i = 3; i >= 0; --i) n = (n << 8) | static_cast<unsigned char>(bytes[static_cast<size_t>(i)]);
    iTEFProximoNSU = static_cast<int>(n + 1);
    // Saved before the request is written, so a request that fails later does not give its number
    // to the next one.
    WriteFileBytes(contador, IntToLEStr(iTEFProximoNSU, 4));
  });
}

void TEFCriaArquivoREQIntPos001() {
  Executa("h", [] {
    const std::string requisicao = Manager("REQ/IntPos.tmp");
    ForceDirectories(ExtractFileDir(requisicao));
    // Starts the temporary file empty, since `TEFGravaOperacao` appends its lines to it.
    WriteFileBytes(requisicao, "");
  });
}

// Sends one request and waits for what it brings. The steps depend on each other: temporary file,
// identifiers, number, lines, rename, status and, for some operations, the answer.
void TEFGravaOperacao(const std::string& sOperacao) {
  Executa("u", [&] {
    TEFCriaArquivoREQIntPos001();
    if (sTEFRetorno == "1") return;
    // A confirmation or an undo takes its identifiers from the pending answer, so it works after a
    // restart, when the globals are empty. They must be read before the file is deleted, and the
    // file goes before the request is sent.
    if (sOperacao == "CNF" || sOperacao == "NCN") {
      TEFVerificaTEFTmp("S");
      if (sTEFRetorno == "0") {
        const TStringList pendente = LerLinhas(Manager("RESP/IntPos.001"));
        sTEFDoctoVinculado = ValorDe(pendente, "002-000");
        sTEFNomeDaRede = ValorDe(pendente, "010-000");
        sTEFNSUTransacao = ValorDe(pendente, "012-000");
        sTEFFinalizacao = ValorDe(pendente, "027-000");
        DeleteFile(Manager("RESP/IntPos.001"));
      }
    }
    TEFProximoNSU();
    if (sTEFRetorno == "1") return;
    TStringList requisicao;
    requisicao.Add("000-000 = " + sOperacao);
    requisicao.Add("001-000 = " + std::to_string(iTEFProximoNSU));
    // A field goes out when its row names the operation and its global is not blank, so a blank
    // one leaves no line at all.
    for (const TCampoRequisicao& c : CRequisicao)
      if (std::string(c.Operacoes).find(sOperacao) != std::string::npos && !Trim(*c.Global).empty())
        requisicao.Add(std::string(c.Campo) + " = " + *c.Global);
    requisicao.Add("999-999 = 0");
    const std::string temporario = Manager("REQ/IntPos.tmp");
    GravarLinhas(temporario, requisicao, true);
    // The manager only ever sees a complete request: it appears by a rename,
    // never written in place, and one already waiting is not overwritten.
    if (!RenameFile(temporario, Manager("REQ/IntPos.001"))) DeleteFile(temporario);
    TEFVerificaIntPosSts(sOperacao, iTEFProximoNSU);
    // These four bring an answer file. ATV, CNF and NCN are finished once their status arrives.
    if (sTEFRetorno == "0" && (sOperacao == "ADM" || sOperacao == "CHQ" || sOperacao == "CRT" || sOperacao == "CNC"))
      TEFVerificaIntPos001(sOperacao, iTEFProximoNSU);
  });
}

void TEFVerificaIntPosSts(const std::string& sOperacao, int iNSU) {
  TAmpulheta ampulheta;
  Executa("o", [&] {
    std::string status;
    // Each round pauses one second before it looks, and there is one round more than the setting:
    // 7 waits up to eight seconds, 0 waits one.
    for (int pausas = 0; pausas <= iTEFTempoEspera; ++pausas) {
      Pausa(1000);
      status = Manager("RESP/IntPos.Sts");
      if (FileExists(status)) break;
    }
    if (!FileExists(status)) return Falha("n");
    if (Vazio(status)) return Falha("m");
    const TStringList linhas = LerLinhas(status);
    // The status must repeat the operation, and the number too when its second line carries one;
    // this keeps a status meant for another request from being accepted.
    if (linhas.Count() == 0 || Trim(linhas[0]) != "000-000 = " + sOperacao) return Falha("j");
    if (linhas.Count() > 1 && StartsStr("001-000", linhas[1]) && RightFromPos(linhas[1], 11) != std::to_string(iNSU))
      return Falha("l");
    DeleteFile(status);
  });
}

// Waits for the answer with this request's number, copies it, checks it, loads its fields into the
// globals and shows the operator's message. It returns "0" just for a transaction status of "0".
void TEFVerificaIntPos001(const std::string& sOperacao, int iNSU) {
  TAmpulheta ampulheta;
  Retorno('0');
  try {
    std::string arquivo, quantidadeLinhas;
    // The answer to this request: an answer to another one is thrown away.
    TDateTime inicio = Now();
    for (bool achou = false; !achou;) {
      arquivo = Manager("RESP/IntPos.001");
      if (!FileExists(arquivo)) {
        Pausa(100);
        if (SecondsBetween(Now(), inicio) >= iTEFTempoResposta) {
          // Yes starts the count again from now, so the question returns after another full
          // `iTEFTempoResposta` seconds. Any other reply ends the wait as a failure.
          if (MessageBox("O Gerenciador Padrão não respondeu." + CRLF + "Deseja continuar aguardando ?", "Atenção",
                         TBotoesMensagem::bmSimNao, TIconeMensagem::imPergunta) != TRespostaMensagem::rmSim)
            return Falha("ra");
          inicio = Now();
        }
        continue;
      }
      // The name can appear before the manager has finished writing the content, hence the pause
      // before reading.
      Pausa(1500);
      try {
        const TStringList linhas = LerLinhas(arquivo);
        std::string identificador;
        for (const std::string& l : linhas)
          if (StartsStr("001-000", l)) {
            identificador = RightFromPos(l, 11);
            break;
          }
        // An answer without a number line leaves the identifier empty and is discarded like one
        // for another request.
        achou = identificador == std::to_string(iNSU);
        if (!achou) DeleteFile(arquivo);
      } catch (const std::exception&) {
        // A file that cannot be read yet does not end the operation: the loop tries again after
        // five seconds.
        Pausa(5000);
      }
    }
    // The kept copy of the answer.
    const std::string copia = Proprio("IntPos.001");
    // The copy is made before the answer is examined, so a crash from here on can still be undone.
    // Writing is tried ten times, and then the procedure fails with "t".
    for (int tentativa = 0; !FileExists(copia); ++tentativa) {
      if (tentativa == 10) return Falha("t");
      ForceDirectories(PathWithoutDelim(sTEFTemp_Path));
      WriteFileBytes(copia, ReadFileBytes(arquivo));
    }

    if (Vazio(arquivo)) return Falha("r");
    const TStringList linhas = LerLinhas(arquivo);
    if (linhas.Count() == 0) return Falha("r");
    if (Trim(linhas[0]) != "000-000 = " + sOperacao) return Falha("p");
    if (linhas.Count() > 1 && StartsStr("001-000", linhas[1]) && RightFromPos(linhas[1], 11) != std::to_string(iNSU))
      return Falha("q");
    // The instalment lines found in one pass: the stated count goes no
    // further than the layout's sequences and costs no search per line.
    std::map<std::string, std::string> linhasParcelas;
    // Keyed by the full field, such as "019-001". If a field comes twice, the first value stays,
    // as `emplace` does not replace.
    for (const std::string& l : linhas)
      if (StartsStr("019-", l) || StartsStr("020-", l) || StartsStr("021-", l))
        linhasParcelas.emplace(l.substr(0, 7), RightFromPos(l, 11));
    const auto parcela = [&linhasParcelas](const std::string& Campo) {
      const auto it = linhasParcelas.find(Campo);
      return it == linhasParcelas.end() ? std::string() : it->second;
    };
    // Starts at the third line, since the first two are the operation and the number checked
    // above. A field the answer does not name keeps its global, so the value and document set for
    // the sale survive.
    for (int i = 2; i < linhas.Count(); ++i) {
      const std::string& l = linhas[i];
      const std::string campo = l.substr(0, 7);
      for (const TCampoGlobal& c : CCampos)
        if (campo == c.Campo) *c.Global = RightFromPos(l, 11);
      if (campo == "028-000") quantidadeLinhas = RightFromPos(l, 11);
      if (campo == "018-000") {
        TStringList parcelas;
        // A count that is no number becomes 0 and gives an empty file; a huge one stops at
        // `CMaxSequencia`.
        const int n = std::min(StrToIntDef(RightFromPos(l, 11), 0), CMaxSequencia);
        for (int k = 1; k <= n; ++k) {
          const std::string sequencia = IntToStrZero(k, 3);
          const std::string vencimento = parcela("019-" + sequencia);
          const std::string valor = parcela("020-" + sequencia);
          const std::string nsu = parcela("021-" + sequencia);
          // Two digits at least: 1 gives "01" and 100 gives "100", while the fields themselves are
          // looked up with three, as "001".
          const std::string numero = k < 10 ? "0" + std::to_string(k) : std::to_string(k);
          // An instalment lacking its date, value or NSU is left out, and the others keep their
          // own numbers. Value and NSU are padded to 12, and a longer text widens its column
          // instead of being cut.
          if (!vencimento.empty() && !valor.empty() && !nsu.empty())
            parcelas.Add(numero + vencimento + PadRight(valor, std::max(12, LengthNativeString(valor))) +
                         PadRight(nsu, std::max(12, LengthNativeString(nsu))));
        }
        GravarLinhas(Proprio("TEFParc.txt"), parcelas);
      }
    }

    if (!Trim(sTEFMensOperador).empty()) {
      std::vector<std::string> detalhes;
      if (!Trim(sTEFNomeDaRede).empty()) detalhes.push_back("Rede: " + sTEFNomeDaRede);
      if (!Trim(sTEFDoctoVinculado).empty()) detalhes.push_back("Docto No: " + Trim(sTEFDoctoVinculado));
      if (!Trim(sTEFValorTotal).empty()) detalhes.push_back("Valor: " + Reais(sTEFValorTotal));
      // Added to the global itself, so later readers of `sTEFMensOperador` see the status as well.
      if (sTEFStatusTransac != "0") sTEFMensOperador += " - Status " + sTEFStatusTransac;
      // A refusal, or an answer with no receipt lines, needs a box the operator must close. An
      // approval with a receipt shows its text on the timed form and goes on.
      if (sTEFStatusTransac != "0" || quantidadeLinhas == "0") {
        std::string texto;
        if (quantidadeLinhas == "0") {
          texto = CRLF + CRLF + CRLF + sTEFMensOperador;
        } else {
          for (const std::string& d : detalhes) texto += d + CRLF;
          texto += sTEFMensOperador;
        }
        Aviso(texto);
      } else {
        TEFMensagem("", "", "", sTEFMensOperador);
      }
    }
    // A refused transaction has nothing to confirm or undo, so its answer is deleted. The "1"
    // keeps the sale procedures from writing a receipt.
    if (sTEFStatusTransac != "0") {
      Falha("s");
      Apagar(Manager("RESP/IntPos.001"));
    }
  } catch (const std::exception& e) {
    // A read error shows its own message in the debug trace.
    Falha(e.what());
  }
}

void TEFVerificaGerenciadorAtivo() {
  TAmpulheta ampulheta;
  Executa("z", [] {
    ForceDirectories(PathWithoutDelim(sTEFTemp_Path));
    TEFGravaOperacao("ATV");
    // The operator may stop asking a manager that never answers.
    while (sTEFRetorno == "1") {
      texto_msg = "Gerenciador Padrão não está ativo!";
      if (MessageBox(texto_msg + CRLF + "Deseja tentar novamente ?", "Atenção", TBotoesMensagem::bmSimNao,
                     TIconeMensagem::imAviso) != TRespostaMensagem::rmSim)
        return;
      TEFGravaOperacao("ATV");
    }
  });
}

// Two requests: the activity check and, if it succeeds, the sale. The fields of the sale must be
// in the globals beforehand.
void TEFPedidoAutorizacaoCartao() {
  Executa("k", [] {
    TEFVerificaGerenciadorAtivo();
    if (sTEFRetorno == "0") TEFGravaOperacao("CRT");
  });
}

void TEFPedidoAutorizacaoCheque() {
  Executa("w", [] {
    TEFVerificaGerenciadorAtivo();
    if (sTEFRetorno == "0") TEFGravaOperacao("CHQ");
  });
}

// Sends nothing to the manager: it turns the 029 lines of the pending answer into the receipt
// file. The answer stays on disk for `TEFFechaOperacao`.
void TEFConfirmaOperacao() {
  Executa("v", [] {
    TEFVerificaTEFTmp("S");
    if (sTEFRetorno == "1") return;
    TStringList comprovante;
    for (const std::string& l : LerLinhas(Manager("RESP/IntPos.001")))
      if (l.substr(0, 3) == "029") comprovante.Add(RemoveAspas(RightFromPos(l, 11)));
    const std::string imp = Proprio("TEF.Imp");
    // An answer without receipt lines is still a success. An older receipt file is removed so that
    // it is not taken for this sale's.
    if (comprovante.Count() == 0) {
      Apagar(imp);
      return;
    }
    TStringList impressao;
    // Two copies, each followed by three blank lines of three spaces.
    for (int vez = 0; vez < 2; ++vez) {
      impressao.AddStrings(comprovante);
      for (int i = 0; i < 3; ++i) impressao.Add("   ");
    }
    GravarLinhas(imp, impressao);
  });
}

// Success leaves the transaction pending; the caller still has to close it with `TEFFechaOperacao`
// or undo it.
void TEFVendaCartao() {
  Executa("1", [] {
    TEFPedidoAutorizacaoCartao();
    if (sTEFRetorno == "0") TEFConfirmaOperacao();
  });
}

void TEFVendaCheque() {
  Executa("2", [] {
    TEFPedidoAutorizacaoCheque();
    if (sTEFRetorno == "0") TEFConfirmaOperacao();
  });
}

void TEFFechaOperacao() {
  Executa("", [] {
    TEFGravaOperacao("CNF");
    // The receipt file is deleted just when the confirmation went through, while the kept copy
    // goes either way.
    const bool confirmada = sTEFRetorno == "0";
    if (confirmada) Apagar(Proprio("TEF.Imp"));
    Apagar(Proprio("IntPos.001"));
    Retorno(confirmada ? '0' : '1');
  });
}

// Tells the operator which transaction is cancelled and then sends the undo. `TEFGravaOperacao`
// reads the identifiers from the answer again and deletes it, so the answer must still be there at
// that point.
void TEFNaoConfirmaOperacao() {
  Executa("x", [] {
    TEFVerificaTEFTmp("S");
    if (sTEFRetorno == "1") return;
    const TStringList pendente = LerLinhas(Manager("RESP/IntPos.001"));
    const std::string nsu = ValorDe(pendente, "012-000");
    const std::string valor = ValorDe(pendente, "003-000");
    const std::string rede = ValorDe(pendente, "010-000");
    const std::string textoValor = valor.empty() ? "" : "Valor:" + Reais(valor);
    texto_msg = "Cancelada a transação:" + CRLF + "Rede: " + Trim(rede) + CRLF + "Doc No: " + Trim(nsu) + CRLF +
                textoValor;
    // Without a network, NSU or value there is nothing to name in an undo, so the answer is
    // dropped with no notice and no request.
    if (Trim(rede).empty() && Trim(nsu).empty() && Trim(textoValor).empty()) {
      Apagar(Manager("RESP/IntPos.001"));
    } else {
      if (!BlockInputLoaded) LoadBlockInput();
      // Input may still be blocked from the message form; it is released before the notice, which
      // the operator has to close.
      if (xBlockInput) xBlockInput(false);
      Aviso(texto_msg);
      TEFGravaOperacao("NCN");
    }
    // Without this the next check would restore the answer and undo the same transaction again.
    Apagar(Proprio("IntPos.001"));
  });
}

// The order matters: the clean-up may bring back a lost answer, and the test after it looks for
// that file. The activity check does not touch a pending answer, so it is still there to undo.
void TEFVerificaOperacaoPendente() {
  Executa("i", [] {
    TEFVerificaArquivosPendentes();
    if (sTEFRetorno == "1") return;
    TEFVerificaTEFTmp("N");
    if (sTEFRetorno == "1") {
      Retorno('0');  // nothing pending
      return;
    }
    TEFVerificaGerenciadorAtivo();
    TEFNaoConfirmaOperacao();
  });
}

void TEFMensagem(const std::string& sLinha1, const std::string& sLinha2, const std::string& sLinha3,
                 const std::string& sLinha4) {
  // Freed at the end, which releases the input it blocked.
  auto form = std::make_unique<TfrmMensagem>();
  form->show();
  form->lblLinha1->setText(QString::fromStdString(sLinha1));
  form->lblLinha2->setText(QString::fromStdString(sLinha2));
  form->lblLinha3->setText(QString::fromStdString(sLinha3));
  form->lblLinha4->setText(QString::fromStdString(sLinha4));
  // Draws the texts at once, before the pause begins. The form is not modal: `Pausa` keeps it
  // alive for `iTEFTempoMensagem` seconds, and at 0 it goes after one round of events.
  form->repaint();
  Pausa(iTEFTempoMensagem * 1000);
}

void TEFEscolheBandeira() {
  auto* form = new TfrmTef_Bandeira;
  // Called when a network is chosen; a form closed without a choice changes nothing. `Pasta`
  // starts with a slash, as the root carries none at its end, and `sTEFPath` holds until
  // `TEFLimpaVariaveis` sets it again.
  form->OnEscolha = [](int Bandeira, const std::string& Pasta) {
    Tef_Bandeira_escolhida = std::to_string(Bandeira);
    sTEFPath = TEFSystemDrive() + Pasta;
  };
  ShowModal(*form);
}
