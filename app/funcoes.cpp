/*
 * Gathers helpers the till shares: typed settings kept as text in the CONFIG table, keys and
 * sequence numbers for records, file checks, text shaped for the receipt printer, login and a
 * masked input box. Settings pass through one text form both ways: RetornarParametroString
 * produces it, GravarParametro stores it and LerParametro converts it back. Settings and login run
 * on the same frmmodulo->query, so each call replaces the statement and result the previous one
 * left there. The text helpers build on each other, with tiraacento giving one byte per character
 * and texto_justifica counting those bytes as columns.
 */
#include "app/funcoes.h"

#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>
#include <map>

#include <fcntl.h>
#include <time.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/Aplicacao.h"
#include "app/ArquivoLog.h"
#include "app/Dialogos.h"
#include "app/Estado.h"
#include "app/Ganchos.h"
#include "app/modulo.h"
#include "fiscal/base/VexoEAD.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/ChaveBusca.h"
#include "platform/CodePages.h"
#include "platform/DateUtils.h"

// ============================================================ CONFIG key-value store

std::string RetornarParametroString(const std::string& psTipo, const Variant& pvValor) {
  // The type letter, in either case, picks the stored form. A value that cannot be read as that
  // type becomes the type's default instead of an error: zero for N and I, today for D, "0" for B.
  // An unknown letter gives empty text.
  const std::string tipo = UpperCase(psTipo);
  const TVarType vt = pvValor.VarType();
  const std::string texto = vt == TVarType::varString ? Trim(pvValor.AsString()) : "";
  // Returned before the trimmed copy is used, so character settings keep their leading and
  // trailing spaces.
  if (tipo == "C") return pvValor.AsString();
  if (tipo == "N") {
    double v = 0;
    if (vt == TVarType::varInteger || vt == TVarType::varDouble) return FloatToStr(pvValor.AsFloat());
    if (vt == TVarType::varString && TryStrToFloat(texto, v, FormatSettings)) return FloatToStr(v);
    return "0.00";
  }
  if (tipo == "D") {
    TDateTime d = 0;
    if (vt == TVarType::varDate) return DateToStr(pvValor.AsDateTime());
    if (vt == TVarType::varString && TryStrToDate(texto, d, FormatSettings)) return DateToStr(d);
    return DateToStr(Date());
  }
  if (tipo == "I") {
    int64_t i = 0;
    if (vt == TVarType::varInteger) return IntToStr(pvValor.AsInteger());
    if (vt == TVarType::varString && TryStrToInt64(texto, i)) return IntToStr(i);
    return "0";
  }
  if (tipo == "B") {
    if (vt == TVarType::varBoolean) return pvValor.AsBoolean() ? "1" : "0";
    // Only the exact texts "1" and "0" are taken as booleans; a text such as "true" falls to the
    // "0" below.
    if (vt == TVarType::varString && (texto == "1" || texto == "0")) return texto;
    return "0";
  }
  return "";
}

namespace {

// The key's stored text; false when the key has no row.
bool LerValorParametro(const std::string& psNome, std::string& valor) {
  // Uses the shared query, so a caller must set its own SQL after this call, not before. `valor`
  // is left as it was when the key has no row.
  TQuery& q = frmmodulo->query;
  q.SetSQL("Select PARNOM, PARVAL, PARTIP FROM CONFIG WHERE PARNOM = :nome");
  q.ParamByName("nome").SetString(psNome);
  q.Open();
  const bool achou = !q.IsEmpty();
  if (achou) valor = q.FieldByName("PARVAL").AsString();
  q.Close();
  return achou;
}

}  // namespace

// A key without a row is created with the default and then read back, so the first read goes
// through the same text and conversion as later ones. Reading a setting can therefore write to the
// database.
Variant LerParametro(const std::string& psNome, const std::string& psTipo, const Variant& pvDefault) {
  std::string valor;
  if (!LerValorParametro(psNome, valor)) {
    GravarParametro(psNome, psTipo, RetornarParametroString(psTipo, pvDefault));
    LerValorParametro(psNome, valor);
  }
  const std::string tipo = UpperCase(psTipo);
  try {
    if (tipo == "N") return StrToFloat(valor);
    if (tipo == "D") return Variant::FromDateTime(StrToDate(valor));
    if (tipo == "I") return StrToInt(valor);
    if (tipo == "B") return valor == "1";
    return valor;
  } catch (const EConvertError&) {
    // Stored text that does not convert to the asked type is reported to the operator, and Abort
    // leaves the function without a value; the default is not used in its place.
    MessageBox("Erro de leitura de parâmetro da função LerParametro()", "Erro", TBotoesMensagem::bmOk,
               TIconeMensagem::imErro);
    Abort();
  }
}

namespace {

// One attempt at update or insert, chosen by looking the key up first. Database errors go out to
// GravarParametro, which decides whether to try again.
void GravaParametroUmaVez(const std::string& psNome, const std::string& psTipo, const std::string& valor) {
  std::string atual;
  TQuery& q = frmmodulo->query;
  if (LerValorParametro(psNome, atual)) {
    q.SetSQL("UPDATE CONFIG SET  PARVAL = :valor,  PARTIP = :tipo WHERE PARNOM = :nome");
  } else {
    // A fresh code above every row, and never 1: that is the shop's row.
    q.SetSQL("select max(CODIGO) as maior from CONFIG");
    q.Open();
    // With 40 as the highest code the new row gets 41; the lower bound of 2 matters only when the
    // highest is below 1.
    const int64_t codigo = std::max<int64_t>(q.FieldByName("maior").AsInteger() + 1, 2);
    q.SetSQL("INSERT INTO CONFIG (CODIGO, PARNOM, PARVAL, PARTIP) VALUES (:codigo, :nome, :valor, :tipo)");
    q.ParamByName("codigo").SetInteger(codigo);
  }
  // Both statements use these three parameter names, so they are bound once here, after whichever
  // SQL was set. Binding them earlier would be lost when the SQL is replaced.
  q.ParamByName("valor").SetString(valor);
  q.ParamByName("tipo").SetString(psTipo);
  q.ParamByName("nome").SetString(psNome);
  q.ExecSQL();
}

}  // namespace

// The value is converted once, before the attempts, so each retry writes the same text.
void GravarParametro(const std::string& psNome, const std::string& psTipo, const Variant& pvValor) {
  const std::string valor = RetornarParametroString(psTipo, pvValor);
  // Another instance of the till starting at the same moment (the fiscal
  // one and a receipt-only one) may write a key between the look and the
  // insert, taking the code or the key: looked at again, it is written.
  const int TENTATIVAS = 5;
  for (int tentativa = 1;; ++tentativa) try {
      GravaParametroUmaVez(psNome, psTipo, valor);
      return;
    } catch (const EDatabaseError&) {
      // Only database errors are retried, at once and without a pause; the fifth failure goes to
      // the caller.
      if (tentativa == TENTATIVAS) throw;
    }
}

// ============================================================ sale record keys

std::string codifica_cupom(const std::string& serie, const std::string& numero) {
  // The receipt key is 20 + 3 + 12 = 35 characters: serial "123" and number "45" give 17 zeros,
  // "123", "001", ten zeros and "45". Zerar pads but does not cut, so a longer serial or number
  // lengthens the key.
  return Zerar(serie, 20) + "001" + Zerar(numero, 12);
}
std::string codifica_linha(const std::string& cupom, int linha) { return cupom + Zerar(IntToStr(linha), 3); }
// Items, payment forms and instalments get keys of the same shape: item 1 and form 1 of one
// receipt produce the same string, so the key alone does not tell which kind of record it belongs
// to.
std::string codifica_item(const std::string& serie, const std::string& numero, int item) {
  return codifica_linha(codifica_cupom(serie, numero), item);
}
std::string codifica_forma(const std::string& serie, const std::string& numero, int idForma) {
  return codifica_linha(codifica_cupom(serie, numero), idForma);
}
std::string codifica_crediario(const std::string& serie, const std::string& numero, int idPrestacao) {
  return codifica_linha(codifica_cupom(serie, numero), idPrestacao);
}

// ============================================================ codes, numbers and files

namespace {

// `sequencia` holds the next number to hand out, not the last one used: with 15 stored and six
// digits, the caller gets "000015" and 16 is written. An empty result means the table has no
// counter row, and nothing is written.
std::string ProximoCodigo(TQuery& q, const std::string& Tabela, int qtde_digitos) {
  q.SetSQL("select * from c000000 where codigo = :codigo");
  q.ParamByName("codigo").SetString(Tabela);
  q.Open();
  if (q.IsEmpty()) {
    q.Close();
    return "";
  }
  const int64_t sequencia = q.FieldByName("sequencia").AsInteger();
  q.Close();
  const std::string codigo = sequencia > 0 ? Zerar(IntToStr(sequencia), qtde_digitos) : "0000000001";
  q.SetSQL("update c000000 set sequencia = :sequencia where codigo = :codigo");
  q.ParamByName("sequencia").SetInteger(sequencia > 0 ? sequencia + 1 : 2);
  q.ParamByName("codigo").SetString(Tabela);
  q.ExecSQL();
  return codigo;
}

}  // namespace

// The code table and the rows it numbers are the back office's.
std::string codifica(const std::string& Tabela, int qtde_digitos) {
  // A missing counter is shown to the operator and still returned as empty text, so callers must
  // test for it before using the code. Database errors are not caught here.
  const std::string codigo = ProximoCodigo(frmmodulo->qradic_mestre, Tabela, qtde_digitos);
  if (codigo.empty())
    ShowMessage("Não foi possível concluir com a operação!\rErro: Código de sequência não encontrado na tabela de "
                "códigos.");
  return codigo;
}

// Reads the first row by code, and gives empty text when there is no row or its load date is
// blank.
std::string UltimaCarga(TConnection& conexao) {
  TQuery q(&conexao, "select carga_data, carga_hora from config order by codigo");
  q.Open();
  if (q.IsEmpty() || Trim(q.FieldByName("carga_data").AsString()).empty()) return "";
  return q.FieldByName("carga_data").AsString() + " às " + q.FieldByName("carga_hora").AsString();
}

// Reserves `n` consecutive codes in one transaction, so they cost one update instead of one per
// code. Either the whole block is returned or the cause is raised.
std::vector<std::string> CodigosDaSequencia(TConnection& conexao, const std::string& Tabela, int qtde_digitos,
                                            size_t n) {
  if (n == 0) return {};
  int64_t proximo = 0;
  try {
    conexao.StartTransaction();
    // One statement takes them all: the row is held only until the commit.
    TQuery muda(&conexao,
                "update c000000 set sequencia = (case when sequencia > 0 then sequencia else 1 end) + :n"
                " where codigo = :codigo");
    muda.ParamByName("n").SetInteger(static_cast<int64_t>(n));
    muda.ParamByName("codigo").SetString(Tabela);
    // No row changed means the counter does not exist; raising here takes the same cleanup path as
    // a database error.
    if (muda.ExecSQL() == 0)
      throw EDatabaseError("o contador " + Tabela + " não está na tabela de códigos (c000000)");
    TQuery le(&conexao, "select sequencia from c000000 where codigo = :codigo");
    le.ParamByName("codigo").SetString(Tabela);
    le.Open();
    // Read inside the same transaction, so this is the counter after the addition: one past the
    // last code reserved.
    proximo = le.Fields(0).AsInteger();
    conexao.Commit();
  } catch (...) {
    try {
      // The connection is closed rather than left with an unfinished transaction. A failure to
      // close is only logged, so that the rethrow below still carries the original cause.
      conexao.Close();
    } catch (const std::exception& e) {
      RegistraNoLog("Retaguarda: conexão não fechada: " + std::string(e.what()));
    }
    throw;
  }
  std::vector<std::string> codigos;
  // The block ends just before the new counter: 10 stored and n = 3 leave 13, giving 10, 11 and
  // 12. A counter at zero counts as 1, so it leaves 4 and gives 1, 2 and 3.
  for (int64_t codigo = proximo - static_cast<int64_t>(n); codigo < proximo; ++codigo)
    codigos.push_back(Zerar(IntToStr(codigo), qtde_digitos));
  return codigos;
}

// Takes the next document number by raising the stored one: 41 becomes 42, and 42 is returned. Any
// failure is logged and returned as 0, which callers must treat as no number.
double Max(TConnection& banco) {
  try {
    TQuery q(&banco, "Select Max(NUMERO) as Maior from SEQUENCIA");
    q.Open();
    double maior = 0;
    if (!TryStrToFloat(q.FieldByName("Maior").AsString(), maior)) maior = 0;
    q.SetSQL("Select NUMERO from SEQUENCIA");
    q.Open();
    if (q.IsEmpty()) throw EDatabaseError("A tabela SEQUENCIA não tem registro para numerar os documentos");
    const std::string atual = q.FieldByName("NUMERO").AsString();
    // The update names the value just read, so if another connection changed it in between, no row
    // matches and the count check below refuses the number.
    q.SetSQL("update SEQUENCIA set NUMERO = :novo where NUMERO = :atual");
    q.ParamByName("novo").SetString(FloatToStr(maior + 1));
    q.ParamByName("atual").SetString(atual);
    if (q.ExecSQL() != 1) throw EDatabaseError("O número " + atual + " da tabela SEQUENCIA mudou durante a leitura");
    return maior + 1;
  } catch (const std::exception& e) {
    RegistraNoLog(std::string("Número do documento: ") + e.what());
    return 0;
  }
}

// Returns the number itself, not a yes or no: "25" gives 25, while both "0" and text that is not
// an integer give 0.
int IsInteger(const std::string& s) {
  int valor = 0;
  return TryStrToInt(s, valor) ? valor : 0;
}

// A missing file is not in use; one that cannot be opened for reading and writing counts as in
// use, whatever the cause. The lock test does not wait, and since flock is advisory it notices
// only holders that also use flock. Closing the descriptor releases the lock taken for the test.
bool IsFileInUse(const std::string& fName) {
  if (!FileExists(fName)) return false;
  const int fd = ::open(fName.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return true;
  const bool emUso = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  return emUso;
}

// Size and modification time in nanoseconds, to compare two moments of a file: 2 seconds and 5
// nanoseconds become 2000000005. When the file cannot be read the default mark is returned, which
// ArquivoParado recognises by a negative size.
TMarcaArquivo MarcaDoArquivo(const std::string& arquivo) {
  struct stat st {};
  if (::stat(arquivo.c_str(), &st) != 0) return {};
  return {static_cast<int64_t>(st.st_size), static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

std::string Sha256Arquivo(const std::string& arquivo) {
  return TVexoEAD().CalcularHashArquivo(arquivo, dgstSHA256, outHexa);
}

// True when the file was last modified at least `ms` milliseconds ago; with 2000, at least
// 2000000000 nanoseconds must have passed. A missing file is not settled, nor is one whose time
// lies ahead of the clock when `ms` is zero or more.
bool ArquivoParado(const std::string& arquivo, int ms) {
  const TMarcaArquivo marca = MarcaDoArquivo(arquivo);
  if (marca.Tamanho < 0) return false;
  struct timespec agora {};
  ::clock_gettime(CLOCK_REALTIME, &agora);
  const int64_t passado = static_cast<int64_t>(agora.tv_sec) * 1000000000 + agora.tv_nsec - marca.Modificado;
  return passado >= static_cast<int64_t>(ms) * 1000000;
}

// Removes files in subfolders too but leaves the folders themselves. A file that cannot be removed
// is skipped without notice, so callers cannot assume the folder ended up empty.
void DelFilesFromDir(const std::string& pasta) {
  namespace fs = std::filesystem;
  std::error_code erro;
  if (!fs::is_directory(pasta, erro)) return;
  for (const fs::directory_entry& entrada : fs::recursive_directory_iterator(pasta, erro))
    if (!entrada.is_directory(erro)) fs::remove(entrada.path(), erro);
}

std::string PastaModulo() { return Application::Folder() + frmmodulo->Ajustes.NomeModulo + "_module/"; }

// ============================================================ text

std::string Zerar(const std::string& texto, int qtde) {
  // Text already at or over the width is returned whole, not cut. The record keys above depend on
  // this padding for their fixed widths.
  const int falta = qtde - LengthNativeString(texto);
  return falta > 0 ? std::string(falta, '0') + texto : texto;
}

// Signs and separators go as well: "-12,50" becomes "1250".
std::string somenteNumero(const std::string& sNum) {
  std::string r;
  for (char c : sNum)
    if (c >= '0' && c <= '9') r += c;
  return r;
}

// Gives exactly one byte for each code point, so the size of the result is the number of printed
// columns; texto_justifica relies on that.
AnsiString tiraacento(const std::string& Str) {
  AnsiString r;
  for (char32_t c : Utf8ToUtf32(Str)) {
    if (c < 0x80) {
      r += static_cast<char>(c);
      continue;
    }
    // The printer's own byte for the letter; the plain letter where its code
    // page has none: a letter is never dropped.
    const AnsiString byte = Utf8ToCodePage(Utf32ToUtf8(std::u32string(1, c)), CP_IMPRESSORA);
    // A "?" here means the code page lacks the letter. It cannot be a real question mark, which
    // was already copied as ASCII above.
    if (byte.size() == 1 && byte != "?") {
      r += byte;
      continue;
    }
    const std::string simples = SemAcentos(Utf32ToUtf8(std::u32string(1, c)));
    r += simples.size() == 1 ? simples[0] : '?';
  }
  return r;
}

std::string Tiraacento_display(const std::string& Str) { return SemAcentos(Str); }

AnsiString texto_justifica(const std::string& texto, int qtde_caracteres, const std::string& caracter,
                           TAlinhamento Alinhamento) {
  // Converted before measuring, because accented letters take more than one byte in UTF-8 and
  // would be counted as extra columns.
  AnsiString s = tiraacento(texto);
  const AnsiString enchimento = tiraacento(caracter);
  int largura = qtde_caracteres;
  // Centring adds filler in pairs, one on each side, and works on an even width: asked for 41
  // columns, it gives 40.
  if (Alinhamento == taCentralizado && largura % 2 != 0) largura -= 1;
  largura = std::max(largura, 0);
  // An empty filler would never lengthen the text and the loop would not end; without one the text
  // is only cut, and may stay shorter than the width.
  if (!enchimento.empty())
    while (static_cast<int>(s.size()) < largura) {
      if (Alinhamento == taEsquerda)
        s += enchimento;
      else if (Alinhamento == taDireita)
        s = enchimento + s;
      else
        s = enchimento + s + enchimento;
    }
  // Cuts long text and any filler beyond the width. "ABC" centred in 8 with spaces grows to 5, 7
  // and 9 columns, then loses the last one, leaving three spaces before it and two after.
  return s.substr(0, largura);
}

// ============================================================ fiscal printer

std::string Retorna_aliquota(const std::string& cst, double aliquota, int COD_ECF) {
  // Model 4 takes one letter for the tax situations without a rate, the others the letter doubled.
  const bool letra = COD_ECF == 4;
  if (cst == "060" || cst == "010" || cst == "070") return letra ? "F" : "FF";
  if (cst == "040" || cst == "030") return letra ? "I" : "II";
  if (cst == "041" || cst == "050" || cst == "051" || cst == "090") return letra ? "N" : "NN";
  // The rate goes as four digits without the separator: 18 becomes "18,00" and then "1800", and 7
  // becomes "0700".
  return somenteNumero(FormatFloat("00.00", aliquota, TFormatSettings::Brazilian()));
}

bool verifica_ecf() {
  for (;;) {
    // A printer model the bridge does not drive answers "ERRO", as the
    // bridge does; without a bridge no model is driven.
    sMsg = Trim(Ganchos.ECF_Numero_Serie ? Ganchos.ECF_Numero_Serie(0) : "ERRO");
    // Any answer other than No reads the serial number again, so the loop lasts until the printer
    // answers or the operator gives up. The last reply stays in sMsg after the function returns.
    if (sMsg == "ERRO") {
      if (MessageBox("Erro ao verificar número de série no ECF!\rDeseja tentar outra vez?", "Erro",
                     TBotoesMensagem::bmSimNao, TIconeMensagem::imErro) == TRespostaMensagem::rmNao)
        return false;
      continue;
    }
    if (sMsg == frmmodulo->Ajustes.Serie) return true;
    MessageBox("O número de sério do ECF não confere com o registrado no PAF!\rA função não será executada!\r"
               "Mensagem Retornada do ECF: " + sMsg,
               "Erro", TBotoesMensagem::bmOk, TIconeMensagem::imErro);
    return false;
  }
}

void Imprime_display_teclado(const std::string& linha1, const std::string& linha2) {
  if (frmmodulo->Ajustes.ModeloTeclado == 1 && Ganchos.DisplayTeclado) Ganchos.DisplayTeclado(linha1, linha2);
}

// Changes the global FormatSettings, which RetornarParametroString uses to read numbers and dates
// from text. It must run before such settings are handled, so that "1,5" is read with a decimal
// comma and dates as day, month, year.
void AcertaPadraoData() {
  static const char* const diasCurtos[] = {"Dom", "Seg", "Ter", "Qua", "Qui", "Sex", "Sab"};
  static const char* const diasLongos[] = {"Domingo", "Segunda", "Terça", "Quarta", "Quinta", "Sexta", "Sábado"};
  static const char* const mesesCurtos[] = {"Jan", "Fev", "Mar", "Abr", "Mai", "Jun",
                                            "Jul", "Ago", "Set", "Out", "Nov", "Dez"};
  static const char* const mesesLongos[] = {"Janeiro", "Fevereiro", "Março",    "Abril",   "Maio",     "Junho",
                                            "Julho",   "Agosto",    "Setembro", "Outubro", "Novembro", "Dezembro"};
  FormatSettings.ShortDateFormat = "dd/mm/yyyy";
  FormatSettings.DecimalSeparator = ',';
  FormatSettings.ThousandSeparator = '.';
  for (int i = 0; i < 7; ++i) {
    FormatSettings.ShortDayNames[i] = diasCurtos[i];
    FormatSettings.LongDayNames[i] = diasLongos[i];
  }
  for (int i = 0; i < 12; ++i) {
    FormatSettings.ShortMonthNames[i] = mesesCurtos[i];
    FormatSettings.LongMonthNames[i] = mesesLongos[i];
  }
}

// ============================================================ login

std::optional<int> SupervisorDaSenha(const std::string& senha) {
  // When several active supervisors share the password, the lowest code is taken. When none
  // matches, the supervisor recorded earlier stays in Ajustes.
  TQuery& q = frmmodulo->query;
  q.SetSQL("select CODIGO from ADM where INFO3 = :nivel and INFO2 = :senha and SITUACAO = 1 order by CODIGO");
  q.ParamByName("nivel").SetString("4");
  q.ParamByName("senha").SetString(senha);
  q.Open();
  std::optional<int> supervisor;
  if (!q.IsEmpty()) supervisor = static_cast<int>(q.FieldByName("CODIGO").AsInteger());
  q.Close();
  // Who authorised last: recorded with withdrawals, supplies and cancellations.
  if (supervisor) frmmodulo->Ajustes.Supervisor = *supervisor;
  return supervisor;
}

bool Executa_Login(const std::string& codigo, const std::string& senha, const std::string& funcao) {
  // The supervisor's code is checked by password and level alone, and does not change the current
  // operator.
  if (codigo == CODIGO_SUPERVISOR) return SupervisorDaSenha(senha).has_value();
  TQuery& q = frmmodulo->query;
  q.SetSQL("select CODIGO, INFO1, INFO4 from ADM where INFO2 = :senha and SITUACAO = 1");
  q.ParamByName("senha").SetString(senha);
  q.Open();
  // The code as the user's code, else as login name, else as name.
  const auto coincide = [&](int busca) {
    if (busca == 0) return q.FieldByName("CODIGO").AsString() == codigo;
    // Only the column is put in upper case, so `codigo` must already arrive in upper case to match
    // a login name or a name.
    return AnsiUpperCase(q.FieldByName(busca == 1 ? "INFO4" : "INFO1").AsString()) == codigo;
  };
  // The rows are walked once for each kind of match, so a user code in the last row wins over a
  // login name in the first.
  for (int busca = 0; busca < 3; ++busca)
    for (q.First(); !q.Eof(); q.Next())
      if (coincide(busca)) {
        // Only function "001" makes the user the till's current operator; for others this is just
        // a check of the password. A user code that is not a number is recorded as 0.
        if (funcao == "001") {
          int codigoUsuario = 0;
          frmmodulo->Ajustes.Operador =
              TryStrToInt(q.FieldByName("CODIGO").AsString(), codigoUsuario) ? codigoUsuario : 0;
          frmmodulo->Ajustes.NomeOperador = q.FieldByName("INFO1").AsString();
        }
        q.Close();
        return true;
      }
  q.Close();
  return false;
}

// ============================================================ input dialog

namespace {

// The platform's edit mask ("mask;keep literals;blank") in Qt's notation;
// `literal` tells which positions of the text are literals.
QString MascaraQt(const std::string& mascara, std::vector<bool>& literal, bool& manterLiterais) {
  // "00/00/0000;0;_" becomes "99/99/9999;_" for Qt, with positions 2 and 5 marked as literals. The
  // digits swap because here 0 is a required digit and 9 an optional one, while Qt has them the
  // other way round.
  const TSplitResult partes = Split(';', mascara);
  // Literals are dropped from the result only when the second part is "0"; a mask without that
  // part keeps them.
  manterLiterais = partes.size() < 2 || partes[1] != "0";
  static const std::map<char, char> posicoes = {{'0', '9'}, {'9', '0'}, {'L', 'A'}, {'l', 'a'}, {'A', 'N'},
                                                {'a', 'n'}, {'C', 'X'}, {'c', 'x'}, {'#', '#'}};
  const std::string especiais = "ANnXx90DdHhBb#><!{}[]\\";
  QString qt;
  const std::string& m = partes.empty() ? std::string() : partes[0];
  for (size_t i = 0; i < m.size(); ++i) {
    const char c = m[i];
    // Case marks and "!" take no position in the text, so they add nothing to `literal`, which
    // must stay aligned with the displayed characters.
    if (c == '>' || c == '<') {
      qt += QChar(c);
    } else if (c == '!') {
      continue;
    } else if (auto it = posicoes.find(c); it != posicoes.end()) {
      qt += QChar(it->second);
      literal.push_back(false);
    } else {
      // A backslash makes the next character a literal, even one that would otherwise stand for a
      // position; those with a meaning in Qt are escaped again below.
      const char lit = (c == '\\' && i + 1 < m.size()) ? m[++i] : c;
      if (especiais.find(lit) != std::string::npos) qt += '\\';
      qt += QChar(lit);
      literal.push_back(true);
    }
  }
  // Returned without the blank suffix, so that the caller can recognise an absent mask by its
  // emptiness.
  if (qt.isEmpty()) return qt;
  return qt + ";" + QString::fromStdString(partes.size() > 2 && !partes[2].empty() ? partes[2] : "_");
}

}  // namespace

// Averages the width of the 52 letters, in whole pixels; InputQuery scales its layout by it.
QSize GetAveCharSize(const QFont& fonte) {
  const QFontMetrics fm(fonte);
  return QSize(fm.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52, fm.height());
}

bool InputQuery(const std::string& ACaption, const std::string& APrompt, const std::string& Mascara, bool senha,
                std::string& Value) {
  QDialog form;
  form.setObjectName("InputQuery");
  form.setWindowTitle(QString::fromStdString(ACaption));
  const QSize media = GetAveCharSize(form.font());
  const int cx = media.width(), cy = media.height();
  // Positions are in dialog units, a quarter of the average character width and an eighth of its
  // height, so the box follows the font: with 8 by 16 pixels it is 360 by 126.
  form.setFixedSize(180 * cx / 4, 63 * cy / 8);

  auto* prompt = new QLabel(QString::fromStdString(APrompt), &form);
  prompt->move(8 * cx / 4, 8 * cy / 8);
  auto* edit = new QLineEdit(&form);
  edit->setObjectName("Edit");
  edit->setGeometry(8 * cx / 4, 19 * cy / 8, 164 * cx / 4, edit->sizeHint().height());
  edit->setMaxLength(255);
  std::vector<bool> literal;
  bool manterLiterais = true;
  const QString mascaraQt = MascaraQt(Mascara, literal, manterLiterais);
  // The mask is set before the text, so that the initial value is fitted into its positions.
  if (!mascaraQt.isEmpty()) edit->setInputMask(mascaraQt);
  if (senha) edit->setEchoMode(QLineEdit::Password);
  edit->setText(QString::fromStdString(Value));
  edit->selectAll();
  prompt->setBuddy(edit);

  auto* ok = new QPushButton("Ok", &form);
  ok->setObjectName("Ok");
  ok->setDefault(true);
  ok->setGeometry(38 * cx / 4, 41 * cy / 8, 50 * cx / 4, 14 * cy / 8);
  auto* cancelar = new QPushButton("Cancelar", &form);
  cancelar->setObjectName("Cancelar");
  cancelar->setGeometry(92 * cx / 4, 41 * cy / 8, 50 * cx / 4, 14 * cy / 8);
  QObject::connect(ok, &QPushButton::clicked, &form, &QDialog::accept);
  QObject::connect(cancelar, &QPushButton::clicked, &form, &QDialog::reject);

  // Cancelling leaves `Value` as the caller passed it.
  if (ShowModal(form) != QDialog::Accepted) return false;
  if (mascaraQt.isEmpty() || manterLiterais) {
    Value = edit->text().toStdString();
    return true;
  }
  // Without literals: only the typed positions, blanks left out.
  const QString texto = edit->displayText();
  // MascaraQt ends each mask it returns with the blank character, so the last character is the one
  // to leave out.
  const QChar branco = mascaraQt.back();
  QString valor;
  // With literals dropped, "12/3_/____" gives "123": the slashes are skipped by position and the
  // underscores as blanks. Positions past the end of `literal` count as typed.
  for (int i = 0; i < texto.size(); ++i)
    if ((i >= static_cast<int>(literal.size()) || !literal[i]) && texto[i] != branco) valor += texto[i];
  Value = valor.toStdString();
  return true;
}
