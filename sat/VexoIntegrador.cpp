/*
 * Exchanges commands and answers with the Integrador through two folders. TVexoIntegrador draws a
 * session number, builds the command document and hands it to its TComandoIntegrador, which posts
 * the file, polls the output folder for the answer with that number and cuts the method's text out
 * of it. The payment messages take the same path but read the whole answer file, kept in Resposta.
 * FNumeroSessao ties the steps together: it must be drawn before the document is built, because
 * the document carries it. Failures are logged and then raised as exceptions.
 */
#include "sat/VexoIntegrador.h"

#include <chrono>

#include "fiscal/base/VexoUtil.h"
#include "platform/CodePages.h"
#include "platform/Utf8.h"
#include "sat/vuzVFPe.h"
#include "sat/vuzVFPeW.h"

namespace {

// TDateTime counts in days, so a wait in seconds is multiplied by this before it is added to a
// clock value.
constexpr double CSegundo = 1.0 / 86400.0;
// Floor of the wait: a command asking for 10 seconds still waits 25.
constexpr int CEsperaMinima = 25;        // seconds
constexpr int CIntervaloRepostagem = 5;  // seconds
// Counts the pauses, not the reads: the counter is tested after a failed read, so a file is read
// up to six times with five pauses of 500 ms, about 2.5 seconds.
constexpr int CTentativasDeLeitura = 5;

// The text of a file of UTF-16 code units (after its signature).
std::string Utf16ParaTexto(std::string_view Bytes, bool BigEndian) {
  std::string texto;
  // Reads the code unit at byte i and the one after it, so the caller must make sure that i + 1 is
  // inside the text.
  auto unidade = [&](size_t i) -> char32_t {
    const auto a = static_cast<unsigned char>(Bytes[i]), b = static_cast<unsigned char>(Bytes[i + 1]);
    return BigEndian ? (a << 8 | b) : (b << 8 | a);
  };
  // An odd byte left at the end is dropped, since it is not a whole code unit.
  for (size_t i = 0; i + 1 < Bytes.size(); i += 2) {
    char32_t cp = unidade(i);
    // A high surrogate is joined with the unit after it, if that is a low one. D83D DE00 gives
    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. Without a partner the unit is passed on as it
    // stands.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < Bytes.size()) {
      const char32_t baixa = unidade(i + 2);
      if (baixa >= 0xDC00 && baixa <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (baixa - 0xDC00);
        // Steps over the low surrogate, which the loop would otherwise append as a second
        // character.
        i += 2;
      }
    }
    Utf8Append(texto, cp);
  }
  return texto;
}

// A text file's content as text: a UTF-16 or UTF-8 signature says its
// encoding; without one it is UTF-8 when it reads as such, else the
// Windows code page.
std::string TextoDoArquivo(std::string_view Bytes) {
  if (Bytes.starts_with("\xFF\xFE")) return Utf16ParaTexto(Bytes.substr(2), false);
  if (Bytes.starts_with("\xFE\xFF")) return Utf16ParaTexto(Bytes.substr(2), true);
  return TextFileToUtf8(Bytes);
}

}  // namespace

// ============================================================ answer identification

void TIntegradorResposta::Clear() {
  Identificador = 0;
  Codigo.clear();
  Valor.clear();
}

// Fields that the answer lacks are not touched, so Clear must run first or values of the previous
// answer remain; EnviaComando does that at its start.
void TIntegradorResposta::LerResposta(const std::string& XML) {
  Leitor.Arquivo = XML;
  if (Leitor.rExtrai(1, "Integrador").empty()) return;
  if (!Leitor.rExtrai(2, "Identificador").empty()) Identificador = Leitor.rCodigo("valor");
  if (!Leitor.rExtrai(2, "IntegradorResposta").empty()) {
    Codigo = Leitor.rCampo(tcStr, "Codigo").AsString();
    Valor = Leitor.rCampo(tcStr, "Valor").AsString();
  }
}

// ============================================================ the exchange

TComandoIntegrador::TComandoIntegrador(TVexoIntegrador& AOwner)
    : Relogio([] { return Now(); }), Pausa([](unsigned ms) { Sleep(ms); }), FOwner(AOwner) {
  // Where the Integrador keeps its folders on drive C of a Windows till.
  SetPastaInput("/Integrador/Input/");
  SetPastaOutput("/Integrador/Output/");
}

void TComandoIntegrador::SetPastaInput(std::string_view AValue) {
  if (AValue != FPastaInput) FPastaInput = PathWithDelim(AValue);
}

void TComandoIntegrador::SetPastaOutput(std::string_view AValue) {
  if (AValue != FPastaOutput) FPastaOutput = PathWithDelim(AValue);
}

// Resets the results of the last exchange; the folders, Timeout and PastaBackup are settings and
// stay.
void TComandoIntegrador::Clear() {
  Erro.clear();
  Resposta.clear();
  ErroTimeout = false;
  IntegradorResposta.Clear();
}

TDateTime TComandoIntegrador::Agora() const { return Relogio(); }

void TComandoIntegrador::Falhar(const std::string& Mensagem) {
  FOwner.DoLog("EComandoIntegradorException: " + Mensagem);
  throw EComandoIntegradorException(Mensagem);
}

// Files the copy in a subfolder named after the current day, for the command as well as for its
// answer.
void TComandoIntegrador::GravarBackup(const std::string& NomeArquivo, const std::string& Texto) {
  if (PastaBackup.empty()) return;
  const std::string arquivo =
      PathWithDelim(PastaBackup) + FormatDateTime("yyyymmdd", Agora()) + PathDelim + NomeArquivo + ".xml";
  // A copy that cannot be written must not cost the command nor its answer.
  try {
    WriteToTXT(arquivo, Utf8ToAnsi(Texto), false, false, true);
  } catch (const std::exception& E) {
    FOwner.DoLog("Erro ao gravar a cópia: " + arquivo + " - " + E.what());
  }
}

// Writing under .tmp and renaming afterwards keeps a half-written command from appearing under the
// .xml name.
std::string TComandoIntegrador::CriarArquivo(const std::string& Base, const std::string& Comando) {
  const std::string temporario = Base + ".tmp", postado = Base + ".xml";
  FOwner.DoLog("Criando arquivo: " + temporario);
  try {
    WriteToFile(temporario, Utf8ToAnsi(Comando));
  } catch (const std::exception&) {
    Falhar("Erro ao criar o arquivo: " + temporario);
  }
  if (!FileExists(temporario)) Falhar("Erro ao criar o arquivo: " + temporario);
  // Copied before the rename, so the backup exists even when the command cannot be posted.
  GravarBackup(ExtractFileName(Base), Comando);
  FOwner.DoLog("Renomeando arquivo: " + temporario + " para: " + postado);
  if (!RenameFile(temporario, postado)) {
    // Leaves no temporary file behind before the error is raised.
    DeleteFile(temporario);
    Falhar("Erro ao renomear o arquivo: " + temporario + " para: " + postado);
  }
  return postado;
}

// A read can fail while the file is still held by its writer, so a failure is followed by a pause
// and another try instead of an error.
std::string TComandoIntegrador::LerArquivoResposta(const std::string& Arquivo) {
  for (int tentativa = 0;; ++tentativa) {
    // Gone meanwhile: another till's answer, taken by it.
    if (!FileExists(Arquivo)) return "";
    try {
      TStringList linhas;
      linhas.SetText(TextoDoArquivo(ReadFileBytes(Arquivo)));
      return linhas.Text();
    } catch (const std::exception&) {
    }
    if (tentativa == CTentativasDeLeitura) return "";
    Pausa(500);
  }
}

// Makes one pass over the output folder and does not wait for the answer; EnviaComando repeats it.
// Files of other sessions are left where they are.
std::string TComandoIntegrador::AguardaArqResposta(int numeroSessao) {
  FOwner.DoLog(DateTimeToStr(Agora()) + " - AguardaArqResposta, sessao: " + IntToStr(numeroSessao));
  TStringList arquivos;
  FindFiles(FPastaOutput + "*.xml", arquivos, true);
  Pausa(50);
  for (const std::string& arquivo : arquivos) {
    const std::string texto = LerArquivoResposta(arquivo);
    Leitor.Arquivo = texto;
    // The session is the number written there: digits picked out of a
    // damaged identifier could make another till's answer look like ours.
    if (texto.empty() || Leitor.rExtrai(1, "Identificador").empty() ||
        Leitor.rCodigo("Valor") != numeroSessao)
      continue;
    // An answer still being written is left for a later look.
    if (texto.find("</Integrador>") == std::string::npos) continue;
    // Taking the answer means deleting it, so a later pass does not find it again.
    DeleteFile(arquivo);
    return Trim(texto);
  }
  return "";
}

// Looks for the text in "retorno", then in "Resposta". With neither of them and no "Erro", the
// whole file is the result. With just an "Erro" the result is empty, and Enviar raises that error
// text.
std::string TComandoIntegrador::ExtrairResposta(const std::string& Texto) {
  Leitor.Arquivo = Texto;
  Leitor.Grupo = Texto;
  std::string resultado = Leitor.rCampo(tcStr, "retorno").AsString();
  if (resultado.empty()) resultado = Leitor.rCampo(tcStr, "Resposta").AsString();
  Erro = Leitor.rCampo(tcStr, "Erro").AsString();
  if (resultado.empty() && Erro.empty()) resultado = Texto;
  return resultado;
}

std::string TComandoIntegrador::EnviaComando(int numeroSessao, const std::string& Nome, int TimeOutComando,
                                             const std::string& Comando) {
  Clear();
  const std::string sessao = IntToStr(numeroSessao);
  const std::string base = FPastaInput + LowerCase(Nome) + "-" + sessao;
  std::string postado = CriarArquivo(base, Comando);

  // With Timeout at 30, a TimeOutComando of 0 waits 30 seconds, 40 waits 40, and 10 is raised to
  // 25.
  int espera = TimeOutComando < 1 ? Timeout : TimeOutComando;
  if (espera <= CEsperaMinima) espera = CEsperaMinima;
  const TDateTime limite = Agora() + espera * CSegundo;
  TDateTime repostagem = Agora() + CIntervaloRepostagem * CSegundo;

  std::string resposta = AguardaArqResposta(numeroSessao);
  while (resposta.empty() && Agora() < limite) {
    Pausa(100);
    resposta = AguardaArqResposta(numeroSessao);
    // Before the reposting time, or with an answer in hand, control goes back to the loop
    // condition, which decides whether to go on.
    if (!resposta.empty() || Agora() <= repostagem) continue;
    repostagem = Agora() + CIntervaloRepostagem * CSegundo;
    // Posted again only when the Integrador has not taken it meanwhile:
    // never two copies of one command.
    if (FileExists(postado)) {
      FOwner.DoLog("Apagando arquivo não processado: " + postado);
      // The new name gets the time of day appended. If the delete fails, nothing is posted and
      // postado keeps the old name for the next check.
      if (DeleteFile(postado)) postado = CriarArquivo(base + "-" + FormatDateTime("hhnnss", Agora()), Comando);
    }
  }

  // A command still lying here was not picked up. It is removed so that it cannot be carried out
  // after the caller has stopped waiting.
  if (FileExists(postado)) {
    FOwner.DoLog("Apagando arquivo: " + postado);
    DeleteFile(postado);
  }
  if (resposta.empty()) {
    // Set before Falhar, which throws, so that the caller can tell a timeout from a failed
    // posting.
    ErroTimeout = true;
    Falhar("Sem Resposta do Integrador");
  }

  GravarBackup(Nome + "-resposta-" + sessao, resposta);
  FOwner.DoLog("RespostaIntegrador: " + resposta);
  // The whole file is kept here because EnviarMensagemVFPe reads it from this field, not from the
  // return value.
  Resposta = resposta;
  IntegradorResposta.LerResposta(resposta);
  if (IntegradorResposta.Codigo == "EE") return resposta;
  return ExtrairResposta(resposta);
}

// ============================================================ the component

TVexoIntegrador::TVexoIntegrador(TVexoComponent* AOwner)
    : TVexoComponent(AOwner),
      FComandoIntegrador(*this),
      FAleatorio(static_cast<std::mt19937::result_type>(
          std::chrono::high_resolution_clock::now().time_since_epoch().count())) {}

TVexoIntegrador::~TVexoIntegrador() = default;

void TVexoIntegrador::Clear() {
  FNumeroSessao = 0;
  NomeMetodo.clear();
  NomeComponente.clear();
  FParametros.Clear();
}

// "H" is put before the method name for Homologacao: "Abc" becomes "HAbc".
void TVexoIntegrador::SetNomeMetodo(const std::string& ANomeMetodo, bool Homologacao) {
  NomeMetodo = Homologacao ? "H" + ANomeMetodo : ANomeMetodo;
}

int TVexoIntegrador::GerarNumeroSessao() {
  FNumeroSessao = std::uniform_int_distribution<int>(0, 999998)(FAleatorio);
  if (OnGetNumeroSessao) {
    // The handler gets a copy holding the drawn number; if it leaves 0 or a negative value there,
    // the drawn number stays.
    int outro = FNumeroSessao;
    OnGetNumeroSessao(outro);
    if (outro > 0) FNumeroSessao = outro;
  }
  return FNumeroSessao;
}

void TVexoIntegrador::DoLog(const std::string& AString) { GravarLogComponente(OnGravarLog, ArqLOG, AString); }

void TVexoIntegrador::Falhar(const std::string& Mensagem) {
  DoLog("EIntegradorException: " + Mensagem);
  throw EIntegradorException(Mensagem);
}

// Builds the text in order: method header with the session, the parameters in list order, then the
// closing part. The generator is emptied first so that nothing of the previous command remains.
std::string TVexoIntegrador::GerarDocumento() {
  Gerador.ArquivoFormatoXML.clear();
  Gerador.ListaDeAlertas.Clear();
  TMetodo metodo(Gerador);
  metodo.GerarMetodo(FNumeroSessao, NomeComponente, NomeMetodo);
  TParametro parametro(Gerador);
  for (int i = 0; i < FParametros.Count(); ++i) {
    // A document wrapped in CDATA goes as it is.
    const std::string valor = FParametros.ValueFromIndex(i);
    parametro.GerarParametro(FParametros.Names(i), valor, valor.find("<![CDATA[") == std::string::npos);
  }
  metodo.FinalizarMetodo();
  return Gerador.ArquivoFormatoXML;
}

std::string TVexoIntegrador::Enviar(bool AdicionarNumeroSessao) {
  FRespostas.Clear();
  FComandoIntegrador.Clear();
  // Drawn before GerarDocumento, which writes FNumeroSessao into the document.
  const std::string sessao = IntToStr(GerarNumeroSessao());
  if (AdicionarNumeroSessao) FParametros.Insert(0, "numeroSessao=" + sessao);
  const std::string documento = GerarDocumento();
  if (NomeMetodo.empty()) Falhar("NomeMetodo não definido");

  // The time stamp becomes part of the file name; EnviaComando lowercases this name and appends
  // the session.
  const std::string metodo = NomeMetodo + "-" + FormatDateTime("yyyymmddhhnnss", FComandoIntegrador.Relogio());
  DoLog("Sessão: " + sessao + ", Dados: " + documento);
  std::string resposta = FComandoIntegrador.EnviaComando(FNumeroSessao, metodo, 0, documento);
  DoLog("Sessão: " + sessao + ", Resposta: " + resposta);
  if (resposta.empty())
    Falhar(FComandoIntegrador.Erro.empty() ? std::string("Sem resposta do Integrador") : FComandoIntegrador.Erro);
  // Drops a backslash and quote at the very start, which would otherwise end up in the first field
  // of FRespostas.
  if (resposta.starts_with("\\\"")) resposta.erase(0, 2);
  AddDelimitedTextToList(resposta, '|', FRespostas, '\0');
  return resposta;
}

// Two numbers are in play: ANumeroSessao is the session asked about and travels as a parameter,
// while Enviar draws a new one for this exchange. Passing false keeps that new number from being
// inserted as a second numeroSessao.
std::string TVexoIntegrador::ConsultarNumeroSessaoIntegrador(int ANumeroSessao) {
  DoLog("ConsultarNumeroSessaoIntegrador( " + IntToStr(ANumeroSessao) + " )");
  Clear();
  NomeComponente = "ConsultaNumeroSessao";
  NomeMetodo = "numeroSessao";
  FParametros.SetValues("numeroSessao", IntToStr(ANumeroSessao));
  return Enviar(false);
}

// ============================================================ payment validator

template <class TResposta, class TPedido>
std::unique_ptr<TResposta> TVexoIntegrador::EnviarMensagemVFPe(TPedido& Pedido, const std::string& Metodo) {
  auto resposta = std::make_unique<TResposta>();
  // Must precede AsXMLString, or the document would carry an old identifier and its answer would
  // not be matched.
  Pedido.Identificador = GerarNumeroSessao();
  const std::string documento = Pedido.AsXMLString();
  DoLog(Metodo + "( " + documento + " )");
  FComandoIntegrador.EnviaComando(FNumeroSessao, Metodo, 0, documento);
  resposta->SetAsXMLString(FComandoIntegrador.Resposta);
  return resposta;
}

std::unique_ptr<TRespostaPagamento> TVexoIntegrador::EnviarPagamento(TEnviarPagamento& Pagamento) {
  return EnviarMensagemVFPe<TRespostaPagamento>(Pagamento, "EnviarPagamento");
}

std::unique_ptr<TRespostaStatusPagamento> TVexoIntegrador::EnviarStatusPagamento(TStatusPagamento& StatusPagamento) {
  return EnviarMensagemVFPe<TRespostaStatusPagamento>(StatusPagamento, "EnviarStatusPagamento");
}

std::unique_ptr<TRespostaVerificarStatusValidador> TVexoIntegrador::VerificarStatusValidador(
    TVerificarStatusValidador& AVerificarStatusValidador) {
  return EnviarMensagemVFPe<TRespostaVerificarStatusValidador>(AVerificarStatusValidador,
                                                               "VerificarStatusValidador");
}

std::unique_ptr<TRetornoRespostaFiscal> TVexoIntegrador::RespostaFiscal(TRespostaFiscal& ARespostaFiscal) {
  return EnviarMensagemVFPe<TRetornoRespostaFiscal>(ARespostaFiscal, "RespostaFiscal");
}
