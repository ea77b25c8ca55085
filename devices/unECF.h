// The fiscal-printer bridge (unit unECF): free routines that read figures
// from a fiscal printer (ECF) and print management reports on it through
// one of four vendor libraries, chosen by the model number every routine
// takes first: 1 BEMAFI32, 2 Daruma32, 3 CONVECF, 4 InterfaceEpson. The
// routines never raise errors of their own: they answer texts ("OK", "SIM"
// or "NAO", a figure, a message, or "ERRO"); only a figure that cannot be
// read as a number raises the conversion error.
//
// The libraries are loaded at run time (dlopen) on first use, by the file
// names of BibliotecasECF (set from the till's settings by the program
// entry). A model whose library or function is not there answers as a
// model outside 1 to 4: "ERRO" or an empty text, as each routine says.
//
// Also here: the POS keyboard's display library (Tec44Win), whose calls
// the callers guard with Ajustes.ModeloTeclado = 1.
//
// Unit state shared by every routine, touched only by the user-interface
// thread; each routine reads it right after its own vendor call.
#pragma once

#include <functional>
#include <string>

#include "platform/Currency.h"

struct TBibliotecasECF {
  // File names; a name without "/" is looked for in the program's folder.
  std::string Bematech = "libBEMAFI32.so";
  std::string Daruma = "libDaruma32.so";
  std::string Convecf = "libCONVECF.so";
  std::string Epson = "libInterfaceEpson.so";
  std::string Tec44 = "libTec44Win.so";
  // Where models 1 and 3 find the summary file "Retorno.txt" their library
  // writes for the gross sales of the last Z reduction (the root of the
  // system's drive, for the libraries of that system).
  std::string PastaRetorno = "/";
};
inline TBibliotecasECF BibliotecasECF;

// Whether the till's receipt printer is the fiscal kind (the application's
// Ajustes.Impressora.Tipo = Fiscal); the clock of cECF_Data_Hora depends on it.
// Unset: it is not.
inline std::function<bool()> ECFImpressoraFiscal;

inline int IRetorno = 0;  // return code of the last vendor call
inline int iACK = 0;      // acknowledge byte of the last status query (6 ACK, 21 NAK)
inline int iST1 = 0;
inline int iST2 = 0;
inline std::string ecfMSG;

// The amount with the pattern "########0." and `decimais` zeros, in the
// application's number format; with no decimals, or `tirarSeparador`, the
// first decimal separator is removed.
std::string FormatarValor(Currency valor, int decimais, bool tirarSeparador);

std::string cECF_Analisa_Retorno(int modelo);
std::string cECF_Retorno_Impressora(int modelo);
std::string cECF_Fecha(int modelo);
std::string cECF_Numero_Serie(int modelo);
std::string cECF_Numero_Cupom(int modelo);
std::string cECF_Numero_Contador_Cupom(int modelo);
std::string cECF_Numero_Contador_Relatorio_Gerencial(int modelo);
std::string cECF_Numero_Contador_Operacao_NF(int modelo);
// Outside the fiscal printer mode: the computer's date and time in the
// short date and long time formats ("10/12/2026 14:05:09").
std::string cECF_Data_Hora(int modelo);
std::string cECF_Cupom_Fiscal_Aberto(int modelo);
std::string cECF_Grande_Total(int modelo);
std::string cECF_ReducaoZ_Venda_Bruta(int modelo);
std::string cECF_ReducaoZ_Totalizador_Geral(int modelo);
std::string cECF_Abre_Gerencial(int modelo, const std::string& linha);
std::string cECF_Usa_Gerencial(int modelo, const std::string& linha);
std::string cECF_Fecha_Gerencial(int modelo);
bool EPSON_CupomFiscalAberto();
std::string EPSON_NumeroSerie();

// The keyboard display; a missing library does nothing. DispStr takes
// 8-bit text (the callers strip the accents and convert it).
void OpenTec44();
void CloseTec44();
void DispStr(const std::string& texto);
void CarRet();
void LineFeed();
void FormFeed();
