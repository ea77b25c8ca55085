// Small routines many screens share: the typed key-value settings of table
// CONFIG, the keys of the sale records, the back office's code sequences,
// fixed-width text for the receipt printer, digit filters and zero filling,
// the fiscal-printer tax codes, the Brazilian formats, the login check and
// the one-value input dialog.
#pragma once

#include <QSize>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/SysUtils.h"
#include "platform/Variants.h"

class QFont;
class TConnection;

enum TAlinhamento { taEsquerda = 0, taDireita = 1, taCentralizado = 2 };

// ------------------------------------------------------------ CONFIG key-value store
// Types: "C" text, "N" floating number, "D" date (short date format), "I"
// integer, "B" boolean ("1"/"0"); any other letter reads as text.
// The value of the key; a missing key is stored with the default first. A
// stored value that does not convert shows "Erro de leitura de parâmetro da
// função LerParametro()" and aborts the caller's operation (EAbort).
Variant LerParametro(const std::string& psNome, const std::string& psTipo, const Variant& pvDefault);
// Stores the value; a new key gets a row of its own with a fresh code (code
// 1 is the shop's row).
void GravarParametro(const std::string& psNome, const std::string& psTipo, const Variant& pvValor);
// The value as stored: "N" in the application's number format ("0.00" when
// it is not a number), "D" a short date (today when it is not a date), "I"
// ("0" when not an integer), "B" "1" or "0"; a text already in the stored
// form of its type counts as that value.
std::string RetornarParametroString(const std::string& psTipo, const Variant& pvValor);

// ------------------------------------------------------------ sale record keys
// Zerar(serie, 20) + "001" + Zerar(numero, 12), serie the till's
// (TAjustesVenda::Serie), numero the document's (a sale's, a report's), then
// the number of the item, payment or instalment in 3 digits (codifica_linha:
// after the document's key).
std::string codifica_cupom(const std::string& serie, const std::string& numero);
std::string codifica_linha(const std::string& cupom, int linha);
std::string codifica_item(const std::string& serie, const std::string& numero, int item);
std::string codifica_forma(const std::string& serie, const std::string& numero, int idForma);
std::string codifica_crediario(const std::string& serie, const std::string& numero, int idPrestacao);

// The next number of the document sequence (SEQUENCIA.NUMERO) that every
// document of the till takes, a sale's and a management report's alike:
// the largest plus 1, stored back in the till's database `banco` and
// returned; 0 (the cause logged) when it cannot be read or stored.
double Max(TConnection& banco);

// ------------------------------------------------------------ codes, numbers and files
// The next code of a back-office sequence (table c000000), zero-padded to
// qtde_digitos; empty, after a message, when the sequence is unknown.
std::string codifica(const std::string& Tabela, int qtde_digitos);
// `n` codes of a back-office sequence on `conexao`, zero-padded to
// qtde_digitos, drawn in a transaction of their own and committed at once:
// a transaction that writes rows under them later holds no row of the
// sequence, which every station of the shop numbers with (a change not made
// skips its codes). A sequence the back office lacks raises EDatabaseError;
// any failure leaves the connection closed, so the server undoes what it did
// not commit.
std::vector<std::string> CodigosDaSequencia(TConnection& conexao, const std::string& Tabela, int qtde_digitos,
                                            size_t n);
// When the last data load reached the till (CONFIG's carga_data and
// carga_hora, as "date às time"); empty before any.
std::string UltimaCarga(TConnection& conexao);
// The integer value of s; 0 when s is not an integer.
int IsInteger(const std::string& s);
// True when the file exists and another process holds a lock on it, or it
// cannot be opened for reading and writing.
bool IsFileInUse(const std::string& fName);
// What shows that a file's content changed: its size and modification
// time (-1 and 0 when it is missing).
struct TMarcaArquivo {
  int64_t Tamanho = -1;
  int64_t Modificado = 0;  // nanoseconds since 1970
  bool operator==(const TMarcaArquivo&) const = default;
};
TMarcaArquivo MarcaDoArquivo(const std::string& arquivo);
// The SHA-256 of the file's bytes in upper-case hexadecimal; raises when it
// cannot be read.
std::string Sha256Arquivo(const std::string& arquivo);
// The file exists and has not been written for at least `ms` milliseconds:
// a writer that is still at it keeps it changing.
bool ArquivoParado(const std::string& arquivo, int ms);
// Every file of the folder and of its subfolders deleted; the folders stay.
void DelFilesFromDir(const std::string& pasta);
// The external order module's folder ("<module name>_module/" in the till
// folder).
std::string PastaModulo();

// ------------------------------------------------------------ text
// Left-padded with "0" to qtde characters; a longer text stays whole.
std::string Zerar(const std::string& texto, int qtde);
std::string somenteNumero(const std::string& sNum);
// The receipt printer's code page (the ESC/POS printers' own).
inline constexpr unsigned CP_IMPRESSORA = 437;
// Receipt-printer text (bytes of the printer's code page, see tiraacento)
// filled with `caracter` and cut to the width; centred text takes an even
// width (one less when odd).
AnsiString texto_justifica(const std::string& texto, int qtde_caracteres, const std::string& caracter,
                           TAlinhamento Alinhamento);
// Text in the printer's code page: each letter as the printer has it (Ç, é,
// ã where it has them), else its plain letter (Ã becomes A, Ê becomes E);
// any other character it lacks becomes "?".
AnsiString tiraacento(const std::string& Str);
std::string Tiraacento_display(const std::string& Str);

// ------------------------------------------------------------ fiscal printer
// The tax code of an item: "FF", "II", "NN" (single letters for printer
// model 4) or the rate's digits ("1800" for 18%).
std::string Retorna_aliquota(const std::string& cst, double aliquota, int COD_ECF);
// The fiscal printer's serial number matches this till (asks to retry when
// the printer bridge answers "ERRO").
bool verifica_ecf();
void Imprime_display_teclado(const std::string& linha1, const std::string& linha2);

// Short date "dd/mm/yyyy", decimal comma, thousands point, Portuguese day
// and month names.
void AcertaPadraoData();

// ------------------------------------------------------------ login
// The special user code that asks for a supervisor's password.
inline constexpr const char* CODIGO_SUPERVISOR = "GRAVELO";
// Checks a login against the active ADM users. The special code accepts the
// password of any active supervisor (level 4); any other code is compared
// for equality with the user's code, then login name, then name (upper
// case), with the password; for purpose "001" the user becomes the operator.
bool Executa_Login(const std::string& codigo, const std::string& senha, const std::string& funcao);
// The ADM code of the active supervisor (level 4, the lowest code) whose
// password it is, kept in Ajustes.Supervisor as the one who authorised last; none
// when no supervisor has it.
std::optional<int> SupervisorDaSenha(const std::string& senha);

// ------------------------------------------------------------ input dialog
// One value in a modal dialog; `Mascara` is an edit mask of the platform
// ("999.999.999-99;0;_"). True with the typed value on OK.
bool InputQuery(const std::string& ACaption, const std::string& APrompt, const std::string& Mascara, bool senha,
                std::string& Value);
// Average width of the letters A-Z and a-z and the height of the font.
QSize GetAveCharSize(const QFont& fonte);
