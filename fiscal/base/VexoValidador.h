// VexoValidador: check digits, validation of Brazilian document numbers (CPF,
// CNPJ, state registrations, GTIN...) and their display forms.
//
// Validation results are texts: empty means valid, otherwise the Portuguese
// message that callers show unchanged. The validity checks never raise on
// malformed input (only when the caller asks for it with `RaiseExcept`).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "fiscal/base/VexoBase.h"

// ============================================================ check digits
enum TVexoCalcDigFormula { frModulo11 = 0, frModulo10PIS = 1, frModulo10 = 2 };

// Weighted check digit over a text of decimal digits. The weights cycle from
// `MultiplicadorInicial` to `MultiplicadorFinal` (either direction), applied
// from the rightmost character leftwards; a character that is not a digit
// counts 0 but takes its weight.
class TVexoCalcDigito {
public:
  int MultiplicadorInicial = 2;
  int MultiplicadorFinal = 9;
  // Weight of the rightmost character when it lies inside the cycle.
  int MultiplicadorAtual = 0;
  TVexoCalcDigFormula FormulaDigito = frModulo11;
  // The digits the check digit is computed over (without the check digit).
  std::string Documento;

  // Results of the last Calcular.
  int DigitoFinal() const { return FDigitoFinal; }
  int SomaDigitos() const { return FSomaDigitos; }
  int ModuloFinal() const { return FModuloFinal; }

  // Weights 2..9, modulus 11; `Documento` and the results are kept.
  void CalculoPadrao();
  void Calcular();

private:
  int FDigitoFinal = 0;
  int FSomaDigitos = 0;
  int FModuloFinal = 0;
};

// The modulus-11 check digit ("0".."9") of `Documento` with the weights
// Inicial..Final cycling from the right; 0 when the remainder is below 2.
std::string Modulo11(std::string_view Documento, int Inicial = 2, int Final = 9);

// ============================================================ validator
enum TVexoValTipoDocto {
  docCPF = 0,
  docCNPJ = 1,
  docUF = 2,
  docInscEst = 3,
  docNumCheque = 4,
  docPIS = 5,
  docCEP = 6,
  docCartaoCredito = 7,
  docSuframa = 8,
  docGTIN = 9,
  docRenavam = 10,
  docEmail = 11,
  docCNH = 12,
  docPrefixoGTIN = 13,
  docCAEPF = 14,
  docPlacaMercosul = 15,
  docCNS = 16
};

// GS1 company-prefix ranges; only the bounds decide whether a prefix is
// allotted.
struct TVexoPrefixoGTIN {
  int Minimo;
  int Maximo;
  bool Restrito;
  const char* Nome;
};
extern const TVexoPrefixoGTIN ARRAY_PREFIX_GTIN[127];

using TVexoMsgErroEvent = std::function<void(const std::string& Mensagem)>;

// The caller sets `Documento` and `TipoDocto` (and `Complemento`, the state
// code, for state registrations and postal codes), calls `Validar` and reads
// `MsgErro`; `Formatar` gives the display form.
class TVexoValidador : public TVexoComponent {
public:
  explicit TVexoValidador(TVexoComponent* AOwner = nullptr);

  // Characters removed from `Documento` before checking.
  std::string IgnorarChar = "./-";
  // State code (UF) for docInscEst and docCEP; stored unchanged.
  std::string Complemento;
  // Raise an Exception with the message when invalid.
  bool RaiseExcept = false;
  // Called with the message by each Validar that ends invalid.
  TVexoMsgErroEvent OnMsgErro;
  TVexoValTipoDocto TipoDocto = docCPF;
  // An empty (or all blank) document is valid.
  bool PermiteVazio = false;
  // Left-fill short numbers with "0" to the kind's length before checking.
  bool AjustarTamanho = false;
  // Append the calculated check digit to check-digit messages.
  bool ExibeDigitoCorreto = false;

  const std::string& Documento() const { return FDocumento; }
  void SetDocumento(const std::string& AValue);
  // The cleaned text the checks work on.
  const std::string& DoctoValidado() const { return FDoctoValidado; }
  // Empty when the last Validar found the document valid.
  std::string MsgErro() const;
  // The check digit(s) the last check computed.
  const std::string& DigitoCalculado() const { return FDigitoCalculado; }
  TVexoCalcDigito& Modulo() { return FModulo; }

  bool Validar();
  // Display form of `Documento`; does not validate.
  std::string Formatar() const;

private:
  std::string LimpaDocto(std::string_view AValue) const;
  void AjustarTamanhoDocto(int Tamanho);
  // The cleaned text has exactly Tamanho characters, all digits.
  bool TemDigitos(int Tamanho) const;
  // The check digit of Texto by `Modulo` with its current settings.
  int CalcularDigito(const std::string& Texto);
  void DefinirMsgDigito(const std::string& Mensagem, std::string_view Separador);
  std::string NomeTipoDocto() const;
  std::string ValidaUF(const std::string& AUF) const;

  void ValidarCPF();
  void ValidarCNPJ();
  void ValidarCAEPF();
  void ValidarUF();
  void ValidarIE();
  void ValidarCheque();
  void ValidarPIS();
  void ValidarCEP();
  void ValidarCartaoCredito();
  void ValidarSuframa();
  void ValidarGTIN();
  void ValidarPrefixoGTIN();
  void ValidarRenavam();
  void ValidarEmail();
  void ValidarCNH();
  void ValidarPlaca();
  void ValidarCNS();
  // The two modulus-11 check digits of a CNPJ (or CAEPF) over its first 12
  // characters.
  void CalcularDigitosCNPJ(int& Digito1, int& Digito2);

  std::string FDocumento;
  std::string FDoctoValidado;
  std::string FMsgErro;
  std::string FDigitoCalculado;
  TVexoCalcDigito FModulo;
};

// ------------------------------------------------------------ wrappers
// Each runs one Validar on a validator of its own (no exception, empty not
// allowed) and returns "" when valid, else the message.
std::string ValidarDocumento(TVexoValTipoDocto ATipo, std::string_view ADocumento,
                             std::string_view AComplemento = "");
std::string ValidarCPF(std::string_view Documento);
std::string ValidarCNPJ(std::string_view Documento);
// CNPJ when the text holds more than 11 digits, else CPF.
std::string ValidarCNPJouCPF(std::string_view Documento);
std::string ValidarIE(std::string_view AIE, std::string_view AUF);
std::string ValidarGTIN(std::string_view AGTIN);
std::string ValidarPrefixoGTIN(std::string_view AGTIN);

// ============================================================ display forms
// They never validate and never fail: odd input gives an odd text.

// "*" in the mask takes one character of the value; anything else is copied.
// Fills the mask from its right end, "0" for the stars the value cannot fill.
std::string FormatarMascaraNumerica(std::string_view AValue, std::string_view Mascara);
// Fills the mask from the left and stops when the mask or the value ends.
std::string FormatarMascaraDinamica(std::string_view AValue, std::string_view Mascara);
// The value without the mask's literals where it repeats them.
std::string RemoverMascara(std::string_view AValue, std::string_view Mascara);

std::string FormatarFone(std::string_view AValue, std::string_view DDDPadrao = "");
std::string FormatarCPF(std::string_view AValue);
std::string FormatarCNPJ(std::string_view AValue);
std::string FormatarCAEPF(std::string_view AValue);
std::string FormatarCNPJouCPF(std::string_view AValue);
std::string FormatarCheque(std::string_view AValue);
std::string FormatarPIS(std::string_view AValue);
std::string FormatarCEP(std::string_view AValue);
std::string FormatarCEP(int AValue);
std::string FormatarSUFRAMA(std::string_view AValue);
std::string FormatarPlaca(std::string_view AValue);
std::string FormatarIE(std::string_view AValue, std::string_view UF);
std::string MascaraIE(std::string_view AValue, std::string_view UF);
