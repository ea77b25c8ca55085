// VexoValidador: check-digit calculator, document validator and display forms.
// The state registration rules live in VexoValidadorIE.cpp.
#include "fiscal/base/VexoValidador.h"

#include <algorithm>

#include <array>

#include "fiscal/base/VexoUtil.h"

// ============================================================ check digits
void TVexoCalcDigito::CalculoPadrao() {
  // Every check that uses FModulo starts here, because the calculator is shared and keeps the
  // weights and formula of the check before it. Callers change single settings only after this
  // call, as ValidarCPF does with MultiplicadorFinal.
  MultiplicadorInicial = 2;
  MultiplicadorFinal = 9;
  MultiplicadorAtual = 0;
  FormulaDigito = frModulo11;
}

// Walks the text from right to left, adding digit times weight while the weight cycles between
// MultiplicadorInicial and MultiplicadorFinal, then turns the sum into a digit by FormulaDigito.
// The weight in use is a local copy, so repeated calls with the same settings give the same
// result. Sum, remainder and digit stay readable afterwards; ValidarCNS needs all three.
void TVexoCalcDigito::Calcular() {
  FSomaDigitos = 0;
  FDigitoFinal = 0;
  FModuloFinal = 0;

  const bool Crescente = MultiplicadorInicial <= MultiplicadorFinal;
  // MultiplicadorAtual replaces the first weight only when it lies inside an ascending range. The
  // default 0 lies outside 2 to 9, so counting starts at 2; a descending range starts at
  // MultiplicadorInicial.
  int Multiplicador = (MultiplicadorInicial <= MultiplicadorAtual && MultiplicadorAtual <= MultiplicadorFinal)
                          ? MultiplicadorAtual
                          : MultiplicadorInicial;
  const std::u32string Texto = Utf8ToUtf32(Documento);
  for (auto it = Texto.rbegin(); it != Texto.rend(); ++it) {
    // A character that is no digit counts as 0 but still uses up a weight, so a separator left in
    // the text shifts the weights of everything to its left.
    const int Valor = CharIsNum(*it) ? static_cast<int>(*it - U'0') : 0;
    int Produto = Valor * Multiplicador;
    if (FormulaDigito == frModulo10 && Produto > 9) {
      // The first two digits of the product as written (16 gives 7).
      const std::string Digitos = std::to_string(Produto);
      Produto = (Digitos[0] - '0') + (Digitos[1] - '0');
    }
    FSomaDigitos += Produto;

    // The weight wraps after the last one: with 2 to 9, the ninth digit from the right is weighed
    // by 2 again.
    if (Crescente) {
      if (++Multiplicador > MultiplicadorFinal) Multiplicador = MultiplicadorInicial;
    } else {
      if (--Multiplicador < MultiplicadorFinal) Multiplicador = MultiplicadorInicial;
    }
  }

  switch (FormulaDigito) {
    case frModulo11:
      FModuloFinal = FSomaDigitos % 11;
      // Remainders 0 and 1 would give 11 and 10, which are not single digits, so both become 0;
      // remainder 5 gives 6. FModuloFinal keeps the raw remainder, which lets a caller tell the
      // two cases apart.
      FDigitoFinal = FModuloFinal < 2 ? 0 : 11 - FModuloFinal;
      break;
    case frModulo10PIS:
      FModuloFinal = FSomaDigitos % 11;
      FDigitoFinal = 11 - FModuloFinal;
      // Remainder 0 gives 11 and remainder 1 gives 10; both become 0.
      if (FDigitoFinal > 9) FDigitoFinal = 0;
      break;
    case frModulo10:
      FModuloFinal = FSomaDigitos % 10;
      FDigitoFinal = 10 - FModuloFinal;
      // Only remainder 0 gets here with more than one digit: 10 - 0 is 10, which becomes 0.
      if (FDigitoFinal > 9) FDigitoFinal = 0;
      break;
  }
}

// One-off calculation with its own calculator, so nothing carries over between calls. "123" with
// weights 2 to 9 gives 3*2 + 2*3 + 1*4 = 16, remainder 5, and returns "6".
std::string Modulo11(std::string_view Documento, int Inicial, int Final) {
  TVexoCalcDigito Calculo;
  Calculo.MultiplicadorInicial = Inicial;
  Calculo.MultiplicadorFinal = Final;
  Calculo.MultiplicadorAtual = 0;
  Calculo.FormulaDigito = frModulo11;
  Calculo.Documento = std::string(Documento);
  Calculo.Calcular();
  return std::to_string(Calculo.DigitoFinal());
}

// ============================================================ tables
const TVexoPrefixoGTIN ARRAY_PREFIX_GTIN[127] = {
    {0, 19, false, "GS1 US"},
    {20, 29, true, "Números de circulação restrita dentro da região"},
    {30, 39, false, "GS1 US"},
    {40, 49, true, "GS1 Números de circulação restrita dentro da empresa"},
    {50, 59, true, "GS1 US reserved for future use"},
    {60, 139, false, "GS1 US"},
    {200, 299, true, "GS1 Números de circulação restrita dentro da região"},
    {300, 379, false, "GS1 France"},
    {380, 380, false, "GS1 Bulgaria"},
    {383, 383, false, "GS1 Slovenija"},
    {385, 385, false, "GS1 Croatia"},
    {387, 387, false, "GS1 BIH (Bosnia-Herzegovina)"},
    {389, 389, false, "GS1 Montenegro"},
    {400, 440, false, "GS1 Germany"},
    {450, 459, false, "GS1 Japan"},
    {490, 499, false, "GS1 Japan"},
    {460, 469, false, "GS1 Russia"},
    {470, 470, false, "GS1 Kyrgyzstan"},
    {471, 471, false, "GS1 Taiwan"},
    {474, 474, false, "GS1 Estonia"},
    {475, 475, false, "GS1 Latvia"},
    {476, 476, false, "GS1 Azerbaijan"},
    {477, 477, false, "GS1 Lithuania"},
    {478, 478, false, "GS1 Uzbekistan"},
    {479, 479, false, "GS1 Sri Lanka"},
    {480, 480, false, "GS1 Philippines"},
    {481, 481, false, "GS1 Belarus"},
    {482, 482, false, "GS1 Ukraine"},
    {483, 483, false, "GS1 Turkmenistan"},
    {484, 484, false, "GS1 Moldova"},
    {485, 485, false, "GS1 Armenia"},
    {486, 486, false, "GS1 Georgia"},
    {487, 487, false, "GS1 Kazakstan"},
    {488, 488, false, "GS1 Tajikistan"},
    {489, 489, false, "GS1 Hong Kong"},
    {500, 509, false, "GS1 UK"},
    {520, 521, false, "GS1 Association Greece"},
    {528, 528, false, "GS1 Lebanon"},
    {529, 529, false, "GS1 Cyprus"},
    {530, 530, false, "GS1 Albania"},
    {531, 531, false, "GS1 Macedonia"},
    {535, 535, false, "GS1 Malta"},
    {539, 539, false, "GS1 Ireland"},
    {540, 549, false, "GS1 Belgium & Luxembourg"},
    {560, 560, false, "GS1 Portugal"},
    {569, 569, false, "GS1 Iceland"},
    {570, 579, false, "GS1 Denmark"},
    {590, 590, false, "GS1 Poland"},
    {594, 594, false, "GS1 Romania"},
    {599, 599, false, "GS1 Hungary"},
    {600, 601, false, "GS1 South Africa"},
    {603, 603, false, "GS1 Ghana"},
    {604, 604, false, "GS1 Senegal"},
    {608, 608, false, "GS1 Bahrain"},
    {609, 609, false, "GS1 Mauritius"},
    {611, 611, false, "GS1 Morocco"},
    {613, 613, false, "GS1 Algeria"},
    {615, 615, false, "GS1 Nigeria"},
    {616, 616, false, "GS1 Kenya"},
    {618, 618, false, "GS1 Ivory Coast"},
    {619, 619, false, "GS1 Tunisia"},
    {620, 620, false, "GS1 Tanzania"},
    {621, 621, false, "GS1 Syria"},
    {622, 622, false, "GS1 Egypt"},
    {623, 623, false, "GS1 Brunei"},
    {624, 624, false, "GS1 Libya"},
    {625, 625, false, "GS1 Jordan"},
    {626, 626, false, "GS1 Iran"},
    {627, 627, false, "GS1 Kuwait"},
    {628, 628, false, "GS1 Saudi Arabia"},
    {629, 629, false, "GS1 Emirates"},
    {640, 649, false, "GS1 Finland"},
    {690, 699, false, "GS1 China"},
    {700, 709, false, "GS1 Norway"},
    {729, 729, false, "GS1 Israel"},
    {730, 739, false, "GS1 Sweden"},
    {740, 740, false, "GS1 Guatemala"},
    {741, 741, false, "GS1 El Salvador"},
    {742, 742, false, "GS1 Honduras"},
    {743, 743, false, "GS1 Nicaragua"},
    {744, 744, false, "GS1 Costa Rica"},
    {745, 745, false, "GS1 Panama"},
    {746, 746, false, "GS1 Republica Dominicana"},
    {750, 750, false, "GS1 Mexico"},
    {754, 755, false, "GS1 Canada"},
    {759, 759, false, "GS1 Venezuela"},
    {760, 769, false, "GS1 Schweiz; Suisse; Svizzera"},
    {770, 771, false, "GS1 Colombia"},
    {773, 773, false, "GS1 Uruguay"},
    {775, 775, false, "GS1 Peru"},
    {777, 777, false, "GS1 Bolivia"},
    {778, 779, false, "GS1 Argentina"},
    {780, 780, false, "GS1 Chile"},
    {784, 784, false, "GS1 Paraguay"},
    {786, 786, false, "GS1 Ecuador"},
    {789, 790, false, "GS1 Brasil"},
    {800, 839, false, "GS1 Italy"},
    {840, 849, false, "GS1 Spain"},
    {850, 850, false, "GS1 Cuba"},
    {858, 858, false, "GS1 Slovakia"},
    {859, 859, false, "GS1 Czech"},
    {860, 860, false, "GS1 Serbia"},
    {865, 865, false, "GS1 Mongolia"},
    {867, 867, false, "GS1 North Korea"},
    {868, 869, false, "GS1 Turkey"},
    {870, 879, false, "GS1 Netherlands"},
    {880, 880, false, "GS1 South Korea"},
    {884, 884, false, "GS1 Cambodia"},
    {885, 885, false, "GS1 Thailand"},
    {888, 888, false, "GS1 Singapore"},
    {890, 890, false, "GS1 India"},
    {893, 893, false, "GS1 Vietnam"},
    {896, 896, false, "GS1 Pakistan"},
    {899, 899, false, "GS1 Indonesia"},
    {900, 919, false, "GS1 Austria"},
    {930, 939, false, "GS1 Australia"},
    {940, 949, false, "GS1 New Zealand"},
    {950, 950, true, "GS1 Global Office"},
    {951, 951, true, "Numeracao para EPC Tag Data Standard"},
    {955, 955, false, "GS1 Malaysia"},
    {958, 958, false, "GS1 Macau"},
    {960, 969, true, "Global Office (GTIN-8s)"},
    {977, 977, true, "Serial publications (ISSN)"},
    {978, 979, true, "Bookland (ISBN)"},
    {980, 980, true, "Refund receipts"},
    {981, 984, true, "GS1 Coupon identification for common currency areas"},
    {990, 999, true, "GS1 Coupon identification"},
};

namespace {

// One range of postal codes belonging to a state. Both ends have eight digits, so comparing them
// as text with an eight-digit code gives the numeric order. A state may own several ranges, as AM
// does, and the rows are not sorted, so a lookup has to be ready to scan them all.
struct TFaixaCEP {
  const char* Inicio;
  const char* Fim;
  const char* UF;
};

// Postal-code ranges by state, compared as text.
constexpr TFaixaCEP cFaixasCEP[] = {
    {"01000000", "19999999", "SP"},
    {"20000000", "28999999", "RJ"},
    {"29000000", "29999999", "ES"},
    {"30000000", "39999999", "MG"},
    {"40000000", "48999999", "BA"},
    {"49000000", "49999999", "SE"},
    {"50000000", "56999999", "PE"},
    {"57000000", "57999999", "AL"},
    {"58000000", "58999999", "PB"},
    {"59000000", "59999999", "RN"},
    {"60000000", "63999999", "CE"},
    {"64000000", "64999999", "PI"},
    {"65000000", "65999999", "MA"},
    {"66000000", "68899999", "PA"},
    {"68900000", "68999999", "AP"},
    {"69000000", "69299999", "AM"},
    {"69300000", "69399999", "RR"},
    {"69400000", "69899999", "AM"},
    {"69900000", "69999999", "AC"},
    {"70000000", "72799999", "DF"},
    {"72800000", "72999999", "GO"},
    {"73000000", "73699999", "DF"},
    {"73700000", "76799999", "GO"},
    {"77000000", "77999999", "TO"},
    {"78000000", "78899999", "MT"},
    {"76800000", "76999999", "RO"},
    {"79000000", "79999999", "MS"},
    {"80000000", "87999999", "PR"},
    {"88000000", "89999999", "SC"},
    {"90000000", "99999999", "RS"},
};

// Compared exactly, in upper case. "EX" is accepted as a state code but owns no row in cFaixasCEP,
// so a postal code checked against it is refused.
constexpr std::array<const char*, 28> cUFs = {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO", "MA",
                                              "MT", "MS", "MG", "PA", "PB", "PR", "PE", "PI", "RJ", "RN",
                                              "RS", "RO", "RR", "SC", "SP", "SE", "TO", "EX"};

// Names of the kinds in the empty-document message, by ordinal.
constexpr std::array<const char*, 17> cNomesTipoDocto = {
    "CPF", "CNPJ", "UF", "Inscrição Estadual", "Número de Cheque", "PIS", "CEP", "Número de Cartão", "SUFRAMA",
    "GTIN", "Renavam", "E-Mail", "Carteira Nacional de Habilitação", "Prefixo do Código GTIN", "CAEPF", "Placa",
    "Número Cartão Nacional do SUS"};

// Characters an e-mail address may not hold (a blank first).
constexpr std::u32string_view cCaracteresInvalidosEmail =
    U" àâêôûãõáéíóúçüñýÀÂÊÔÛÃÕÁÉÍÓÚÇÜÑÝ*;:\\|#$%&*§!()][{}<>˜ˆ´ªº+¹²³";

// Needs an ASCII digit; callers test the text with StrIsNumber or TemDigitos first.
int ValorDigito(char C) { return C - '0'; }

// The text is one digit repeated.
bool DigitosRepetidos(const std::string& Texto) {
  // Needs a text that is not empty, because front() is read; callers have already checked for
  // eleven digits.
  return Texto.find_first_not_of(Texto.front()) == std::string::npos;
}

// GS1 check digit of a GTIN body: the code without its last digit, at most
// 13 digits.
int CalcularDVGTIN(std::string_view Corpo) {
  // Weights 3 and 1 alternate from the last digit; the zeros that pad a
  // shorter body to 13 digits add nothing.
  int Soma = 0;
  int Peso = 3;
  // 4 - Peso swaps 3 and 1 at each step. For "1234567" the sum is 21 + 6 + 15 + 4 + 9 + 2 + 3 =
  // 60.
  for (auto C = Corpo.rbegin(); C != Corpo.rend(); ++C, Peso = 4 - Peso) Soma += ValorDigito(*C) * Peso;
  // The outer remainder turns 10 into 0 when the sum is a multiple of ten: 60 gives check digit 0,
  // so 12345670 is valid.
  return (10 - Soma % 10) % 10;
}

}  // namespace

// ============================================================ validator
TVexoValidador::TVexoValidador(TVexoComponent* AOwner) : TVexoComponent(AOwner) {}

// Setting the text already held changes nothing, so the last result survives. A new text puts a
// message in place until Validar runs, because an empty message means a valid document. The text
// is cleaned with the TipoDocto and IgnorarChar of this moment, so set those first if the cleaned
// form is read before Validar.
void TVexoValidador::SetDocumento(const std::string& AValue) {
  if (AValue == FDocumento) return;
  FDocumento = AValue;
  FMsgErro = "Função Validar não foi chamada";
  FDigitoCalculado.clear();
  FDoctoValidado = LimpaDocto(AValue);
}

std::string TVexoValidador::MsgErro() const { return VexoStr(FMsgErro); }

// Gives the form that is checked and displayed: characters of IgnorarChar dropped, upper case,
// trimmed. E-mail is only trimmed, so its characters and letter case are kept. Trimming comes last
// because dropping a separator can bare a blank, as in "- 123".
std::string TVexoValidador::LimpaDocto(std::string_view AValue) const {
  if (TipoDocto == docEmail) return Trim(AValue);
  // Documents and their separators are ASCII: filtered byte by byte, off the
  // code-point conversions (the fiscal writers validate every item's GTIN).
  const auto Ascii = [](std::string_view s) {
    // The cast matters where char is signed: a byte from 0x80 up would be negative there and pass
    // for ASCII.
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  };
  // Both texts must be ASCII for the byte filter. A multi-byte character in IgnorarChar would be
  // matched byte by byte and could remove half of another character that shares its first byte.
  if (Ascii(AValue) && Ascii(IgnorarChar)) {
    std::string Limpo;
    for (char C : AValue)
      if (IgnorarChar.find(C) == std::string::npos) Limpo += C;
    return Trim(UpperCase(Limpo));
  }
  const std::u32string Ignorar = Utf8ToUtf32(IgnorarChar);
  std::u32string Limpo;
  for (char32_t C : Utf8ToUtf32(AValue))
    if (Ignorar.find(C) == std::u32string::npos) Limpo += C;
  return Trim(UpperCase(Utf32ToUtf8(Limpo)));
}

// Cleans the text again, since TipoDocto or IgnorarChar may have changed after SetDocumento, and
// passes it to the check of its kind. Those checks return nothing: they leave FMsgErro empty for a
// valid document and fill it otherwise, so it must be cleared before they run. An unknown kind
// throws whatever RaiseExcept says.
bool TVexoValidador::Validar() {
  // Keeps TipoDocto usable as an index into cNomesTipoDocto and ensures that the switch below has
  // a case for it.
  if (TipoDocto < docCPF || TipoDocto > docCNS) throw Exception("Tipo de documento informado inválido!");

  FMsgErro.clear();
  FDoctoValidado = LimpaDocto(FDocumento);
  FDigitoCalculado.clear();

  // Trimming would hide a control character (a NUL at the end) that the
  // caller's own text still holds: such a text is refused whole.
  const bool controle = std::any_of(FDocumento.begin(), FDocumento.end(), [](char C) {
    // Without the cast, the bytes of accented letters could be negative and count as control
    // characters.
    return static_cast<unsigned char>(C) < 0x20 || C == '\x7F';
  });
  // Tested before the empty case: a text holding just a tab is refused even with PermiteVazio,
  // while one holding just blanks is accepted there.
  if (controle) {
    FMsgErro = std::string(cNomesTipoDocto[TipoDocto]) + " não pode conter caracteres de controle.";
  } else if (FDoctoValidado.empty()) {
    if (PermiteVazio) return true;
    FMsgErro = std::string(cNomesTipoDocto[TipoDocto]) + " não pode ser vazio.";
  } else {
    switch (TipoDocto) {
      case docCPF: ValidarCPF(); break;
      case docCNPJ: ValidarCNPJ(); break;
      case docUF: ValidarUF(); break;
      case docInscEst: ValidarIE(); break;
      case docNumCheque: ValidarCheque(); break;
      case docPIS: ValidarPIS(); break;
      case docCEP: ValidarCEP(); break;
      case docCartaoCredito: ValidarCartaoCredito(); break;
      case docSuframa: ValidarSuframa(); break;
      case docGTIN: ValidarGTIN(); break;
      case docRenavam: ValidarRenavam(); break;
      case docEmail: ValidarEmail(); break;
      case docCNH: ValidarCNH(); break;
      case docPrefixoGTIN: ValidarPrefixoGTIN(); break;
      case docCAEPF: ValidarCAEPF(); break;
      case docPlacaMercosul: ValidarPlaca(); break;
      case docCNS: ValidarCNS(); break;
    }
    if (FMsgErro.empty()) return true;
  }

  const std::string Mensagem = MsgErro();
  // The handler runs before the exception, so it receives the message even when RaiseExcept ends
  // the call.
  if (OnMsgErro) OnMsgErro(Mensagem);
  if (RaiseExcept) throw Exception(Mensagem);
  return false;
}

// Short numbers only: a longer one is left as it is, so that the length
// check refuses it instead of a cut-down number passing.
void TVexoValidador::AjustarTamanhoDocto(int Tamanho) {
  // Restores leading zeros, such as those lost when a number was stored as an integer: "191"
  // becomes "00000000191" for eleven digits. Letters are padded too, and TemDigitos refuses them
  // afterwards.
  if (AjustarTamanho && LengthNativeString(FDoctoValidado) < Tamanho)
    FDoctoValidado = PadLeft(FDoctoValidado, Tamanho, U'0');
}

bool TVexoValidador::TemDigitos(int Tamanho) const {
  // Once this holds, callers cut and index the text by byte, which is correct because each digit
  // takes one byte.
  return LengthNativeString(FDoctoValidado) == Tamanho && StrIsNumber(FDoctoValidado);
}

// Uses FModulo with whatever weights and formula the caller has set. The sum and remainder stay in
// FModulo until the next call, so read them before calculating another digit.
int TVexoValidador::CalcularDigito(const std::string& Texto) {
  FModulo.Documento = Texto;
  FModulo.Calcular();
  return FModulo.DigitoFinal();
}

// FDigitoCalculado must be set before this call, since its value is added to the message when
// ExibeDigitoCorreto is on.
void TVexoValidador::DefinirMsgDigito(const std::string& Mensagem, std::string_view Separador) {
  FMsgErro = Mensagem;
  if (ExibeDigitoCorreto) FMsgErro += std::string(Separador) + FDigitoCalculado;
}

// Returns the error text, empty when the state is known, so the result can go straight into
// FMsgErro. The comparison respects case: LimpaDocto upper-cases a document, but a Complemento has
// to arrive in upper case.
std::string TVexoValidador::ValidaUF(const std::string& AUF) const {
  for (const char* UF : cUFs)
    if (AUF == UF) return "";
  return "UF inválido: " + AUF;
}

void TVexoValidador::ValidarCPF() {
  AjustarTamanhoDocto(11);
  if (!TemDigitos(11)) {
    FMsgErro = "CPF deve ter 11 dígitos. (Apenas números)";
    return;
  }
  // Needed apart from the digits, because repeated numbers satisfy the arithmetic: nine ones give
  // a sum of 54, remainder 10 and digit 1, and the second digit is again 1.
  if (DigitosRepetidos(FDoctoValidado)) {
    FMsgErro = "CPF inválido !";
    return;
  }

  FModulo.CalculoPadrao();
  // The second digit is taken over ten digits, which need weights 2 to 11. With the standard limit
  // of 9 the weights would wrap back to 2 too early.
  FModulo.MultiplicadorFinal = 11;
  const std::string Corpo = FDoctoValidado.substr(0, 9);
  const std::string Digito1 = std::to_string(CalcularDigito(Corpo));
  // The first digit becomes the last one of the new body. For 123456789 the sum 210 leaves 1,
  // giving 0; then 1234567890 sums to 255, leaves 2 and gives 9, so the full number is
  // 12345678909.
  const std::string Digito2 = std::to_string(CalcularDigito(Corpo + Digito1));
  FDigitoCalculado = Digito1 + Digito2;

  if (FDoctoValidado.substr(9, 2) != FDigitoCalculado) DefinirMsgDigito("CPF inválido.", ".. Dígito calculado: ");
}

// Shared by CNPJ and CAEPF, and needs fourteen digits already checked. The twelve-digit body uses
// weights 2 to 9, then 2 to 5. For 123456780001 the sum 222 leaves 2, giving 9; with that 9
// appended, the sum 237 leaves 6, giving 5. Digits: 95.
void TVexoValidador::CalcularDigitosCNPJ(int& Digito1, int& Digito2) {
  FModulo.CalculoPadrao();
  const std::string Corpo = FDoctoValidado.substr(0, 12);
  Digito1 = CalcularDigito(Corpo);
  Digito2 = CalcularDigito(Corpo + std::to_string(Digito1));
}

void TVexoValidador::ValidarCNPJ() {
  AjustarTamanhoDocto(14);
  if (!TemDigitos(14)) {
    FMsgErro = "CNPJ deve ter 14 dígitos. (Apenas números)";
    return;
  }
  // Fourteen zeros sum to 0 and give the digits 00, which would match, so they are refused by
  // hand.
  if (FDoctoValidado == std::string(14, '0')) {
    FMsgErro = "CNPJ inválido.";
    return;
  }

  int Digito1, Digito2;
  CalcularDigitosCNPJ(Digito1, Digito2);
  FDigitoCalculado = std::to_string(Digito1) + std::to_string(Digito2);

  if (FDoctoValidado.substr(12, 2) != FDigitoCalculado) DefinirMsgDigito("CNPJ inválido.", ".. Digito calculado: ");
}

void TVexoValidador::ValidarCAEPF() {
  AjustarTamanhoDocto(14);
  if (!TemDigitos(14)) {
    FMsgErro = "CAEPF deve ter 14 dígitos. (Apenas números)";
    return;
  }
  if (FDoctoValidado == std::string(14, '0')) {
    FMsgErro = "CAEPF inválido.";
    return;
  }

  int Digito1, Digito2;
  CalcularDigitosCNPJ(Digito1, Digito2);
  // CAEPF takes the CNPJ digits as one number and adds 12, dropping the hundred. From 123456780001
  // the pair 95 becomes 107 and then 07; IntToStrZero keeps the leading zero that the text
  // comparison needs.
  int Par = Digito1 * 10 + Digito2 + 12;
  if (Par > 99) Par -= 100;
  FDigitoCalculado = IntToStrZero(Par, 2);

  if (FDoctoValidado.substr(12, 2) != FDigitoCalculado) DefinirMsgDigito("CAEPF inválido.", ".. Digito calculado: ");
}

void TVexoValidador::ValidarUF() { FMsgErro = ValidaUF(FDoctoValidado); }

// No length is required: the last digit is the check digit and all before it is the body. "1236"
// passes, as the body "123" gives 6.
void TVexoValidador::ValidarCheque() {
  if (!StrIsNumber(FDoctoValidado)) {
    FMsgErro = "Digite apenas os números do Cheque";
    return;
  }
  FModulo.CalculoPadrao();
  const std::string Corpo = FDoctoValidado.substr(0, FDoctoValidado.size() - 1);
  FDigitoCalculado = std::to_string(CalcularDigito(Corpo));

  if (FDoctoValidado.substr(FDoctoValidado.size() - 1) != FDigitoCalculado)
    DefinirMsgDigito("Número de Cheque inválido.", ".. Dígito correto: ");
}

void TVexoValidador::ValidarPIS() {
  AjustarTamanhoDocto(11);
  if (!TemDigitos(11)) {
    FMsgErro = "PIS deve ter 11 dígitos. (Apenas números)";
    return;
  }
  // Ten digits take weights 2 to 9 and then 2 and 3. For 1234567890 the sum is 231, remainder 0,
  // so 11 becomes 0 and 12345678900 is valid.
  FModulo.CalculoPadrao();
  FModulo.FormulaDigito = frModulo10PIS;
  FDigitoCalculado = std::to_string(CalcularDigito(FDoctoValidado.substr(0, 10)));

  if (FDoctoValidado.substr(10, 1) != FDigitoCalculado) DefinirMsgDigito("PIS inválido.", ".. Dígito calculado: ");
}

// Checks the length, then looks the code up in cFaixasCEP. Complemento may hold a state, which
// must then own the range; when blank, a range of any state will do.
void TVexoValidador::ValidarCEP() {
  AjustarTamanhoDocto(8);
  if (!TemDigitos(8)) {
    FMsgErro = "CEP deve ter 8 dígitos. (Apenas números)";
    return;
  }
  // The trimmed state is written back, so the caller's Complemento changes too. This lets a blank
  // one count as absent and makes the comparison with the table exact.
  Complemento = Trim(Complemento);
  if (!Complemento.empty()) {
    FMsgErro = ValidaUF(Complemento);
    if (!FMsgErro.empty()) return;
  }

  // Leaving from inside the loop is the success path, with FMsgErro still empty. 69350000 passes
  // alone or with "RR", but with "AM" no row fits and the message names that state.
  for (const TFaixaCEP& Faixa : cFaixasCEP)
    if (Faixa.Inicio <= FDoctoValidado && FDoctoValidado <= Faixa.Fim &&
        (Complemento.empty() || Complemento == Faixa.UF))
      return;

  FMsgErro = Complemento.empty() ? "CEP inválido !" : "CEP inválido para " + Complemento + " !";
}

void TVexoValidador::ValidarCartaoCredito() {
  if (!StrIsNumber(FDoctoValidado)) {
    FMsgErro = "Cartão deve ter apenas Números";
    return;
  }
  // Luhn: weights 2, 1, 2... from the digit next to the check digit
  // leftwards, the digits of each product added. Anchoring the weights on
  // the right keeps the cards of odd length (15-digit ones) valid.
  const std::string Corpo = FDoctoValidado.substr(0, FDoctoValidado.size() - 1);
  int Soma = 0;
  for (size_t i = 0; i < Corpo.size(); ++i) {
    const int Produto = ValorDigito(Corpo[Corpo.size() - 1 - i]) * (i % 2 == 0 ? 2 : 1);
    // A product is at most 18, so tens plus units covers it. For the body 7992739871 the parts add
    // up to 67 and the check digit is 3.
    Soma += Produto / 10 + Produto % 10;
  }
  FDigitoCalculado = std::to_string((10 - Soma % 10) % 10);

  if (FDoctoValidado.substr(FDoctoValidado.size() - 1) != FDigitoCalculado)
    DefinirMsgDigito("Numero do Cartão Inválido.", ".. Dígito calculado: ");
}

// The ninth digit checks the first eight, which use weights 2 to 9 exactly once. For 12345678 the
// sum is 156, remainder 2, digit 9. Digits after the ninth are not compared.
void TVexoValidador::ValidarSuframa() {
  if (FDoctoValidado.size() < 9 || !StrIsNumber(FDoctoValidado)) {
    FMsgErro = "Código SUFRAMA deve ter no mínimo 9 dígitos. (Apenas números)";
    return;
  }
  FModulo.CalculoPadrao();
  FDigitoCalculado = std::to_string(CalcularDigito(FDoctoValidado.substr(0, 8)));

  if (FDoctoValidado.substr(8, 1) != FDigitoCalculado)
    DefinirMsgDigito("Número SUFRAMA inválido.", " Dígito calculado: ");
}

void TVexoValidador::ValidarGTIN() {
  if (!StrIsNumber(FDoctoValidado)) {
    FMsgErro = "Código GTIN inválido, o código GTIN deve conter somente números.";
    return;
  }
  // Needed before the split below: the last digit is the check digit in all four lengths, so one
  // calculation serves them all.
  const size_t Tamanho = FDoctoValidado.size();
  if (Tamanho != 8 && Tamanho != 12 && Tamanho != 13 && Tamanho != 14) {
    FMsgErro = "Código GTIN inválido, o código GTIN deve ter 8, 12, 13 ou 14 caracteres.";
    return;
  }
  FDigitoCalculado = std::to_string(CalcularDVGTIN(FDoctoValidado.substr(0, Tamanho - 1)));

  if (FDoctoValidado.substr(Tamanho - 1) != FDigitoCalculado)
    DefinirMsgDigito("Código GTIN inválido.", " Dígito calculado: ");
}

// The prefix is read from the checked digits (never from the separators the
// caller may have typed): the company prefix of a GTIN-8 is its first three
// digits, of the longer forms the three after the first of the 14-digit form.
void TVexoValidador::ValidarPrefixoGTIN() {
  // The check digit is settled first, and its message stands if it fails. Past this point the text
  // has 8, 12, 13 or 14 digits, so the cuts below stay in range.
  ValidarGTIN();
  if (!FMsgErro.empty()) return;

  const std::string GTIN14 = PadLeft(FDoctoValidado, 14, U'0');
  // Padding lines the forms up. 123456789012 becomes 00123456789012, whose digits two to four give
  // 012, prefix 12. A GTIN-8 gets six zeros in front, so its own first three digits start at index
  // 6; a longer code beginning with that many zeros is read the same way.
  const std::string Prefixo = GTIN14.compare(0, 6, "000000") != 0 ? GTIN14.substr(1, 3) : GTIN14.substr(6, 3);
  const int ValorPrefixo = std::stoi(Prefixo);

  // The rows are not in ascending order (490 comes before 460), so the scan must not stop at the
  // first larger one. The true or false in a row is not consulted: prefix 250 passes, while 150
  // lies in no row.
  for (const TVexoPrefixoGTIN& Faixa : ARRAY_PREFIX_GTIN)
    if (Faixa.Minimo <= ValorPrefixo && ValorPrefixo <= Faixa.Maximo) return;

  FMsgErro = Format("Prefixo \"%d\" do GTIN \"%s\" informado inválido", ValorPrefixo, FDocumento);
}

void TVexoValidador::ValidarRenavam() {
  AjustarTamanhoDocto(11);
  if (!TemDigitos(11)) {
    FMsgErro = "RENAVAM deve ter 11 dígitos. (Apenas números)";
    return;
  }
  constexpr std::string_view Pesos = "3298765432";
  int Soma = 0;
  // Weights go left to right over the first ten digits; the eleventh is the check digit.
  for (size_t i = 0; i < Pesos.size(); ++i) Soma += ValorDigito(FDoctoValidado[i]) * ValorDigito(Pesos[i]);
  // Multiplying by 10 before the remainder gives the same as subtracting it from 11. For
  // 0000000001 the sum is 2, and 20 % 11 gives digit 9. A result of 10 is written as 0.
  const int Digito = (Soma * 10) % 11;
  FDigitoCalculado = std::to_string(Digito == 10 ? 0 : Digito);

  if (FDoctoValidado.substr(10, 1) != FDigitoCalculado)
    DefinirMsgDigito("RENAVAM inválido.", ".. Dígito calculado: ");
}

void TVexoValidador::ValidarEmail() {
  // Checks the text as typed, not the trimmed copy, so a blank at either end is refused as an
  // invalid character. Code points are used so that length and forbidden characters are counted by
  // character, not by byte.
  const std::u32string Email = Utf8ToUtf32(FDocumento);
  if (Email.size() < 8) {
    FMsgErro = "e-mail não pode conter menos do que 8 caracteres!";
    return;
  }

  const size_t Arroba = Email.find(U'@');
  // The order of these tests matters. Finding "@" comes first, and refusing it as first or last
  // character makes the reads at Arroba - 1 and Arroba + 1 stay inside the text. A dot is also
  // required somewhere after the "@".
  const bool Valido = Arroba != std::u32string::npos && Email.find(U'@', Arroba + 1) == std::u32string::npos &&
                      Email.find(U"..") == std::u32string::npos && Email.front() != U'.' &&
                      Email.front() != U'@' && Email.back() != U'.' && Email.back() != U'@' &&
                      Email[Arroba - 1] != U'.' && Email[Arroba + 1] != U'.' &&
                      Email.find(U'.', Arroba + 1) != std::u32string::npos &&
                      Email.find_first_of(cCaracteresInvalidosEmail) == std::u32string::npos;
  if (!Valido) FMsgErro = "e-mail inválido!";
}

// Short numbers are not padded here, even with AjustarTamanho on. The calculated digits are not
// kept either, so FDigitoCalculado stays empty and the message never shows them.
void TVexoValidador::ValidarCNH() {
  if (!TemDigitos(11)) {
    FMsgErro = "C.N.H. deve ter 11 dígitos. (Apenas números)";
    return;
  }
  if (DigitosRepetidos(FDoctoValidado)) {
    FMsgErro = "C.N.H. não deve conter números repetidos !";
    return;
  }

  int Soma1 = 0, Soma2 = 0;
  for (int i = 0; i < 9; ++i) {
    // The same nine digits are weighed twice, 9 down to 1 for the first digit and 1 up to 9 for
    // the second.
    Soma1 += ValorDigito(FDoctoValidado[i]) * (9 - i);
    Soma2 += ValorDigito(FDoctoValidado[i]) * (i + 1);
  }
  int Digito1 = Soma1 % 11;
  int Deslocamento = 0;
  // A first remainder of 10 is written as 0 and takes 2 off the second digit. For 000000050 the
  // first sum is 10, so the digit is 0; the second is 40 % 11 = 7, less 2 gives 5, and 00000005005
  // is valid.
  if (Digito1 == 10) {
    Digito1 = 0;
    Deslocamento = -2;
  }
  int Digito2 = Soma2 % 11 + Deslocamento;
  // The subtraction can give -2 or -1; adding 11 makes them 9 or 10, and the next line turns 10
  // into 0. The order of the two lines matters.
  if (Digito2 < 0) Digito2 += 11;
  if (Digito2 > 9) Digito2 = 0;

  if (FDoctoValidado.substr(9, 2) != std::to_string(Digito1) + std::to_string(Digito2))
    FMsgErro = "C.N.H. Inválida !!";
}

void TVexoValidador::ValidarPlaca() {
  // Only length and character class are checked, not where letters and digits stand, so both
  // "ABC1234" and "ABC1D23" pass.
  bool Valida = FDoctoValidado.size() == 7;
  for (char C : FDoctoValidado) Valida = Valida && CharIsAlphaNum(static_cast<unsigned char>(C));
  if (!Valida) FMsgErro = "Placa deve ter 7 dígitos. (Somente letras e números)";
}

// The definitive cards (1, 2) carry a PIS-like base and its check digit; the
// provisional ones (7, 8, 9) weigh all fifteen digits to a multiple of 11.
void TVexoValidador::ValidarCNS() {
  AjustarTamanhoDocto(15);
  if (LengthNativeString(FDoctoValidado) != 15) {
    FMsgErro = "O número do Cartão Nacional do SUS deve ter 15 dígitos";
    return;
  }

  bool Valido = false;
  if (StrIsNumber(FDoctoValidado)) {
    const char Primeiro = FDoctoValidado.front();
    FModulo.CalculoPadrao();
    FModulo.MultiplicadorFinal = 15;
    if (Primeiro == '1' || Primeiro == '2') {
      // Eleven digits with weights 5 to 15 leave 4 to 1 for the last four digits of the card.
      FModulo.MultiplicadorInicial = 5;
      const std::string Base = FDoctoValidado.substr(0, 11);
      const int Digito = CalcularDigito(Base);
      const int Soma = FModulo.SomaDigitos();
      // Remainder 1 would need a check digit of 10. The suffix "001" adds 1 times weight 2 to the
      // sum, so the remainder becomes 3 and the digit 8. Otherwise "000" and the usual digit
      // follow: base 10000000000 sums to 15, remainder 4, digit 7, giving 100000000000007.
      const std::string Esperado = FModulo.ModuloFinal() == 1 ? Base + "001" + std::to_string(11 - (Soma + 2) % 11)
                                                              : Base + "000" + std::to_string(Digito);
      Valido = FDoctoValidado == Esperado;
    } else if (Primeiro == '7' || Primeiro == '8' || Primeiro == '9') {
      FModulo.MultiplicadorInicial = 1;
      // Called for the remainder it leaves, not for the digit. For 700000000000005 the sum is 7*15
      // + 5 = 110, a multiple of 11, so the card is valid.
      CalcularDigito(FDoctoValidado);
      Valido = FModulo.ModuloFinal() == 0;
    }
  }
  if (!Valido) FMsgErro = "O número do Cartão Nacional do SUS informado é inválido!";
}

// Display only: it does not validate, and FDocumento is left as it is. Kinds without a form of
// their own give the cleaned text.
std::string TVexoValidador::Formatar() const {
  const std::string Texto = LimpaDocto(FDocumento);
  switch (TipoDocto) {
    case docCPF: return FormatarCPF(Texto);
    case docCNPJ: return FormatarCNPJ(Texto);
    case docInscEst: return FormatarIE(Texto, Complemento);
    case docNumCheque: return FormatarCheque(Texto);
    case docPIS: return FormatarPIS(Texto);
    case docCEP: return FormatarCEP(Texto);
    case docSuframa: return FormatarSUFRAMA(Texto);
    case docCAEPF: return FormatarCAEPF(Texto);
    case docPlacaMercosul: return FormatarPlaca(Texto);
    default: return Texto;
  }
}

// ------------------------------------------------------------ wrappers
std::string ValidarDocumento(TVexoValTipoDocto ATipo, std::string_view ADocumento, std::string_view AComplemento) {
  // A fresh validator for each call shares no state between callers. TipoDocto goes in before
  // SetDocumento, which already cleans the text by it. The result of Validar can be dropped
  // because the message tells it: empty means valid.
  TVexoValidador Validador;
  Validador.TipoDocto = ATipo;
  Validador.Complemento = std::string(AComplemento);
  Validador.SetDocumento(std::string(ADocumento));
  Validador.Validar();
  return Validador.MsgErro();
}

std::string ValidarCPF(std::string_view Documento) { return ValidarDocumento(docCPF, Documento); }

std::string ValidarCNPJ(std::string_view Documento) { return ValidarDocumento(docCNPJ, Documento); }

std::string ValidarCNPJouCPF(std::string_view Documento) {
  // Decided by the count of digits alone: up to eleven are checked as a CPF, so an empty text gets
  // the CPF message.
  return OnlyNumber(Documento).size() > 11 ? ValidarCNPJ(Documento) : ValidarCPF(Documento);
}

std::string ValidarIE(std::string_view AIE, std::string_view AUF) { return ValidarDocumento(docInscEst, AIE, AUF); }

namespace {
// Digits alone, of a GTIN's length, with the right check digit: what the
// validator passes without a message, checked without building one (the
// fiscal writers check the barcodes of every item).
bool GTINCorreto(std::string_view GTIN) {
  const size_t Tamanho = GTIN.size();
  // The length test also ensures the text is not empty before its last character is read below.
  if ((Tamanho != 8 && Tamanho != 12 && Tamanho != 13 && Tamanho != 14) || !StrIsNumber(GTIN)) return false;
  return CalcularDVGTIN(GTIN.substr(0, Tamanho - 1)) == ValorDigito(GTIN.back());
}
}  // namespace

std::string ValidarGTIN(std::string_view AGTIN) {
  // A shortcut for correct bare digits only. All else goes through the full validator, which
  // cleans the text first and can still accept it.
  if (GTINCorreto(AGTIN)) return "";
  return ValidarDocumento(docGTIN, AGTIN);
}

std::string ValidarPrefixoGTIN(std::string_view AGTIN) { return ValidarDocumento(docPrefixoGTIN, AGTIN); }

// ============================================================ display forms
namespace {

// The characters From..To (1-based, inclusive) of the text.
std::string Trecho(std::string_view Texto, int De, int Ate) { return CopyNativeString(Texto, De, Ate - De + 1); }

// Joins the given character spans of the text with the separators between
// them: Partes {1,3, 4,6} with Separadores "." gives "abc.def".
std::string Montar(std::string_view Texto, std::initializer_list<std::pair<int, int>> Partes,
                   std::string_view Separadores) {
  std::string Resultado;
  size_t i = 0;
  for (const auto& [De, Ate] : Partes) {
    // Separadores is read by byte and needs one ASCII character fewer than there are spans.
    if (i > 0) Resultado += Separadores[i - 1];
    Resultado += Trecho(Texto, De, Ate);
    ++i;
  }
  return Resultado;
}

}  // namespace

// Fills the "*" places from the right. Places left over become zeros, and characters of the value
// that find no place are dropped from its left: with "***.***", "12345" gives "012.345" and
// "1234567" gives "234.567".
std::string FormatarMascaraNumerica(std::string_view AValue, std::string_view Mascara) {
  const std::u32string Valor = Utf8ToUtf32(Trim(AValue));
  std::u32string Resultado = Utf8ToUtf32(Mascara);
  auto Proximo = Valor.rbegin();
  for (auto it = Resultado.rbegin(); it != Resultado.rend(); ++it) {
    if (*it != U'*') continue;
    *it = Proximo != Valor.rend() ? *Proximo++ : U'0';
  }
  return Utf32ToUtf8(Resultado);
}

// Fills from the left and stops with the value, so neither zeros nor a trailing separator appear:
// with "***.***", "12345" gives "123.45" and "123" stays "123".
std::string FormatarMascaraDinamica(std::string_view AValue, std::string_view Mascara) {
  const std::u32string Valor = Utf8ToUtf32(Trim(AValue));
  std::u32string Resultado;
  auto Proximo = Valor.begin();
  for (char32_t C : Utf8ToUtf32(Mascara)) {
    if (Proximo == Valor.end()) break;
    Resultado += C == U'*' ? *Proximo++ : C;
  }
  return Utf32ToUtf8(Resultado);
}

std::string RemoverMascara(std::string_view AValue, std::string_view Mascara) {
  const std::u32string Valor = Utf8ToUtf32(Trim(AValue));
  const std::u32string Mask = Utf8ToUtf32(Mascara);
  std::u32string Resultado;
  // A character is dropped only where it equals the mask's own literal, so an unmasked value is
  // not damaged: with "***.***", both "123.456" and "123456" give "123456". Anything beyond the
  // mask's length is cut.
  for (size_t i = 0; i < std::min(Valor.size(), Mask.size()); ++i)
    if (Mask[i] == U'*' || Mask[i] != Valor[i]) Resultado += Valor[i];
  return Utf32ToUtf8(Resultado);
}

std::string FormatarFone(std::string_view AValue, std::string_view DDDPadrao) {
  std::string Fone = OnlyNumber(AValue);
  // Read before the zeros are removed, since the choice of mask below still needs to know it.
  const bool ComecaComZero = !Fone.empty() && Fone.front() == '0';
  Fone = RemoveZerosEsquerda(Fone);
  size_t Tamanho = Fone.size();
  if (Tamanho == 0 || Fone == "0") return "";

  // Up to nine digits hold no area code, so the default one is put in front when given.
  if (Tamanho <= 9 && !DDDPadrao.empty()) {
    // The count grows by two even for a one-character area code.
    Fone = CopyNativeString(DDDPadrao, 1, 2) + Fone;
    Tamanho += 2;
  }
  if (Tamanho > 12) {
    // Country code, then the number without the trunk zeros.
    Fone = Fone.substr(0, 2) + RemoveZerosEsquerda(Fone.substr(2));
    Tamanho = Fone.size();
  }

  std::string_view Mascara;
  // The mask follows the count of digits and is filled from the right. 08001234567 has lost its
  // zero by now, but the eleven places of "****-***-****" put it back: 0800-123-4567. Shorter
  // numbers also get zeros, as in 0123-4567.
  if (Tamanho <= 8)
    Mascara = "****-****";
  else if (Tamanho == 9)
    Mascara = "*****-****";
  else if (Tamanho == 10)
    Mascara = ComecaComZero && Fone.compare(1, 2, "00") == 0 ? "****-***-****" : "(**)****-****";
  else if (Tamanho == 11)
    Mascara = "(**)*****-****";
  else if (Tamanho == 12)
    Mascara = "+**(**)****-****";
  else
    Mascara = "+**(**)*****-****";
  return FormatarMascaraNumerica(Fone, Mascara);
}

std::string FormatarCPF(std::string_view AValue) {
  return Montar(PadLeft(OnlyNumber(AValue), 11, U'0'), {{1, 3}, {4, 6}, {7, 9}, {10, 11}}, "..-");
}

std::string FormatarCNPJ(std::string_view AValue) {
  return Montar(PadLeft(OnlyNumber(AValue), 14, U'0'), {{1, 2}, {3, 5}, {6, 8}, {9, 12}, {13, 14}}, "../-");
}

std::string FormatarCAEPF(std::string_view AValue) {
  // Same fourteen digits as a CNPJ but grouped differently: 12345678000107 is shown as
  // 123.456.780/001-07.
  return Montar(PadLeft(OnlyNumber(AValue), 14, U'0'), {{1, 3}, {4, 6}, {7, 9}, {10, 12}, {13, 14}}, "../-");
}

std::string FormatarCNPJouCPF(std::string_view AValue) {
  const std::string Numeros = OnlyNumber(AValue);
  // Without this, padding would show an empty value as a CPF made of zeros.
  if (Numeros.empty()) return "";
  return Numeros.size() == 14 ? FormatarCNPJ(Numeros) : FormatarCPF(Numeros);
}

std::string FormatarCheque(std::string_view AValue) {
  return Montar(PadLeft(Trim(AValue), 7, U'0'), {{1, 6}, {7, 7}}, "-");
}

std::string FormatarPIS(std::string_view AValue) {
  // Only trimmed, unlike the CPF form: separators already in the text count as characters and
  // shift the groups, so pass bare digits.
  return Montar(PadLeft(Trim(AValue), 11, U'0'), {{1, 2}, {3, 7}, {8, 10}, {11, 11}}, "...");
}

std::string FormatarCEP(std::string_view AValue) {
  std::string CEP = OnlyNumber(AValue);
  // Up to five digits are read as an old code: "1234" becomes 01234 and then 01234-000. Six or
  // seven are taken as a full code that lost its leading zeros: 1310100 gives 01310-100.
  if (CEP.size() < 5) CEP = PadLeft(CEP, 5, U'0');
  // Five digits are the old postal codes: the sector digits are zeros.
  CEP = CEP.size() == 5 ? PadRight(CEP, 8, U'0') : PadLeft(CEP, 8, U'0');
  return Montar(CEP, {{1, 5}, {6, 8}}, "-");
}

std::string FormatarCEP(int AValue) { return FormatarCEP(std::to_string(AValue)); }

std::string FormatarSUFRAMA(std::string_view AValue) { return std::string(AValue); }

std::string FormatarPlaca(std::string_view AValue) {
  return Montar(UpperCase(Trim(AValue)), {{1, 3}, {4, 7}}, "-");
}

std::string FormatarIE(std::string_view AValue, std::string_view UF) {
  // An exempt registration has no number to mask and is returned as typed.
  if (UpperCase(Trim(AValue)) == "ISENTO") return std::string(AValue);
  return FormatarMascaraNumerica(OnlyAlphaNum(AValue), MascaraIE(AValue, UF));
}

std::string MascaraIE(std::string_view AValue, std::string_view UF) {
  const std::string Estado = UpperCase(UF);
  // Some states have two forms told apart by length. The count covers the text as given,
  // separators included.
  const int Tamanho = LengthNativeString(AValue);

  if (Estado == "AC") return "**.***.***/***-**";
  if (Estado == "AL" || Estado == "AP" || Estado == "ES" || Estado == "MA" || Estado == "PI") return "*********";
  if (Estado == "AM" || Estado == "GO" || Estado == "MS" || Estado == "SE") return "**.***.***-*";
  if (Estado == "BA") return "*******-**";
  if (Estado == "CE" || Estado == "PB" || Estado == "RR") return "********-*";
  if (Estado == "DF") return "***********-**";
  if (Estado == "MT") return "**********-*";
  if (Estado == "MG") return "***.***.***/****";
  if (Estado == "PA") return "**-******-*";
  if (Estado == "PR") return "***.*****-**";
  if (Estado == "PE") return Tamanho > 9 ? "**.*.***.*******-*" : "*******-**";
  if (Estado == "RJ") return "**.***.**-*";
  if (Estado == "RN") return Tamanho > 9 ? "**.*.***.***-*" : "**.***.***-*";
  if (Estado == "RS") return "***/*******";
  if (Estado == "RO") return Tamanho > 13 ? "*************-*" : "***.*****-*";
  if (Estado == "SC") return "***.***.***";
  if (Estado == "SP")
    return Tamanho >= 2 && AValue.front() == 'P' ? "*-********.*/***" : "***.***.***.***";
  if (Estado == "TO") return Tamanho == 11 ? "**.**.******-*" : "**.***.***-*";
  // An unknown state gets one place per character, so a value without separators comes out
  // unchanged.
  return std::string(Tamanho, '*');
}
