// State registration (IE) check of the document validator: one engine driven
// by a small rule per state (length, character mask, check-digit methods).
#include <array>
#include <sstream>

#include "fiscal/base/VexoUtil.h"
#include "fiscal/base/VexoValidador.h"

namespace {

// Mask entries that mean "a digit"; the two check digits are noted apart.
const std::string cDVX = "DVX";
const std::string cDVY = "DVY";
const std::string c0_9 = "0-9";

constexpr int cPosicoes = 14;

// Weight rows; column 1 is the rightmost of the fourteen positions.
constexpr int cPesos[14][cPosicoes] = {
    {0, 2, 3, 4, 5, 6, 7, 8, 9, 2, 3, 4, 5, 6},    //
    {0, 0, 2, 3, 4, 5, 6, 7, 8, 9, 2, 3, 4, 5},    //
    {2, 0, 3, 4, 5, 6, 7, 8, 9, 2, 3, 4, 5, 6},    //
    {0, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0, 0, 0, 0},    //
    {0, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0, 0, 0},    //
    {0, 2, 3, 4, 5, 6, 7, 0, 0, 8, 9, 0, 0, 0},    //
    {0, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3, 4, 5},    //
    {0, 2, 3, 4, 5, 6, 7, 2, 3, 4, 5, 6, 7, 8},    //
    {0, 0, 2, 3, 4, 5, 6, 7, 2, 3, 4, 5, 6, 7},    //
    {0, 0, 2, 1, 2, 1, 2, 1, 2, 1, 1, 2, 1, 0},    //
    {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 2, 3, 0},  //
    {0, 0, 0, 0, 10, 8, 7, 6, 5, 4, 3, 1, 0, 0},   //
    {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 2, 3, 0, 0},   //
    {0, 0, 2, 3, 4, 5, 6, 7, 8, 3, 4, 5, 6, 7}};

// How one check digit is derived. Method letters: A adds the tens of every
// product to the sum; B multiplies the sum by 10; C adds 5 + 4 x (value for
// 11); E makes the digit the modulus minus the remainder (else the remainder).
struct TDigitoIE {
  std::string Metodos;
  int Modulo = 0;
  int LinhaPesos = 0;  // 0: no such digit
};

struct TRegraIE {
  int Tamanho = 0;
  // Entry 0 is the rightmost character.
  std::array<std::string, cPosicoes> Mascara;
  TDigitoIE Digito1{"E", 11, 1};
  TDigitoIE Digito2;
  int Valor10 = 0;  // digit used when the computation gives 10
  int Valor11 = 0;  // ... gives 11
};

// Builds a rule from its mask written left to right: "d" a digit ("d6" six of
// them), "X" and "Y" the first and second check digits, "[...]" a list
// ("7,8") or range ("1-9"), anything else a literal character.
TRegraIE Regra(int Tamanho, std::string_view Mascara, TDigitoIE Digito1, TDigitoIE Digito2 = {},
               int Valor10 = 0, int Valor11 = 0) {
  std::vector<std::string> Entradas;
  std::istringstream Fonte{std::string(Mascara)};
  for (std::string Termo; Fonte >> Termo;) {
    if (Termo == "X")
      Entradas.push_back(cDVX);
    else if (Termo == "Y")
      Entradas.push_back(cDVY);
    else if (Termo.front() == '[')
      Entradas.push_back(Termo.substr(1, Termo.size() - 2));
    else if (Termo.front() == 'd')
      Entradas.insert(Entradas.end(), Termo.size() > 1 ? std::stoi(Termo.substr(1)) : 1, c0_9);
    else
      Entradas.push_back(Termo);
  }

  TRegraIE Resultado;
  Resultado.Tamanho = Tamanho;
  for (size_t i = 0; i < Entradas.size(); ++i) Resultado.Mascara[i] = Entradas[Entradas.size() - 1 - i];
  Resultado.Digito1 = std::move(Digito1);
  Resultado.Digito2 = std::move(Digito2);
  Resultado.Valor10 = Valor10;
  Resultado.Valor11 = Valor11;
  return Resultado;
}

const TDigitoIE cPadrao{"E", 11, 1};

// The rule of the state. BA and MT fill the number with zeros on the left
// (whatever the caller asked), so `Texto` may change.
TRegraIE RegraIE(const std::string& UF, std::string& Texto) {
  const size_t Tamanho = Texto.size();

  if (UF == "AC")
    return Tamanho == 9 ? Regra(9, "0 1 d6 X", cPadrao) : Regra(13, "0 1 d9 X Y", {"E", 11, 2}, {"E", 11, 1});
  if (UF == "AL") return Regra(9, "2 4 d6 X", {"BD", 11, 1});
  if (UF == "AP") {
    if (Texto < "030170010") return Regra(9, "0 3 d6 X", {"CE", 11, 1});
    if (Texto <= "030190229") return Regra(9, "0 3 d6 X", {"CE", 11, 1}, {}, 0, 1);
    return Regra(9, "0 3 d6 X", cPadrao);
  }
  if (UF == "AM") return Regra(9, "d8 X", cPadrao);
  if (UF == "BA") {
    if (Tamanho < 9) Texto = PadLeft(Texto, 9, U'0');
    const int Modulo = std::string_view("0123458").find(Texto[1]) != std::string_view::npos ? 10 : 11;
    return Regra(9, "d7 Y X", {"E", Modulo, 2}, {"E", Modulo, 3});
  }
  if (UF == "CE") return Regra(9, "0 d7 X", cPadrao);
  if (UF == "DF") return Regra(13, "0 [7,8] d9 X Y", {"E", 11, 2}, {"E", 11, 1});
  if (UF == "ES") return Regra(9, "d8 X", cPadrao);
  if (UF == "GO") {
    // The state issues registrations beginning 20 to 29 too, beside 10, 11
    // and 15; the check digit is computed the same way.
    if (Texto.starts_with('2')) return Regra(9, "2 d7 X", cPadrao);
    const int Valor10 = ("101031050" <= Texto && Texto <= "101199979") ? 1 : 0;
    return Regra(9, "1 [0,1,5] d6 X", cPadrao, {}, Valor10, 0);
  }
  if (UF == "MA") return Regra(9, "1 2 d6 X", cPadrao);
  if (UF == "MT") {
    if (Tamanho == 9) Texto = PadLeft(Texto, 11, U'0');
    return Regra(11, "d10 X", cPadrao);
  }
  if (UF == "MS") return Regra(9, "2 8 d6 X", cPadrao);
  if (UF == "MG") return Regra(13, "d11 X Y", {"AE", 10, 10}, {"E", 11, 11});
  if (UF == "PA") return Regra(9, "1 5 d6 X", cPadrao);
  if (UF == "PB") return Regra(9, "1 6 d6 X", cPadrao);
  if (UF == "PR") return Regra(10, "d8 X Y", {"E", 11, 9}, {"E", 11, 8});
  if (UF == "PE")
    return Tamanho == 14 ? Regra(14, "1 8 [1-9] d10 X", {"E", 11, 7}, {}, 0, 1)
                         : Regra(9, "d7 X Y", {"E", 11, 14}, {"E", 11, 7});
  if (UF == "PI") return Regra(9, "1 9 d6 X", cPadrao);
  if (UF == "RJ") return Regra(8, "[1,7,8,9] d6 X", {"E", 11, 8});
  if (UF == "RN")
    return Tamanho == 9 ? Regra(9, "2 0 d6 X", {"BD", 11, 1}) : Regra(10, "2 0 d7 X", {"BD", 11, 11});
  if (UF == "RS") return Regra(10, "d9 X", cPadrao);
  if (UF == "RO")
    return Tamanho == 9 ? Regra(9, "[1-9] d7 X", {"E", 11, 4}, {}, 0, 1) : Regra(14, "d13 X", cPadrao, {}, 0, 1);
  if (UF == "RR") return Regra(9, "2 4 d6 X", {"D", 9, 5});
  if (UF == "SC") return Regra(9, "d8 X", cPadrao);
  if (UF == "SE") return Regra(9, "d8 X", cPadrao);
  if (UF == "SP")
    return Texto.front() == 'P' ? Regra(13, "P d8 X d d d", {"D", 11, 12})
                                : Regra(12, "d8 X d d Y", {"D", 11, 12}, {"D", 11, 13});
  if (UF == "TO")
    return Tamanho == 11 ? Regra(11, "2 9 [0,9] [1,2,3,9] d6 X", {"E", 11, 6}) : Regra(9, "d8 X", cPadrao);
  return TRegraIE{};  // EX: no registration rule
}

bool EhDigito(char C) { return C >= '0' && C <= '9'; }

bool ConfereMascara(char C, const std::string& Entrada) {
  if (Entrada.empty()) return C == ' ';
  if (Entrada == cDVX || Entrada == cDVY || Entrada == c0_9) return EhDigito(C);
  if (Entrada.find(',') != std::string::npos) return Entrada.find(C) != std::string::npos;
  if (Entrada.size() == 3 && Entrada[1] == '-') return Entrada[0] <= C && C <= Entrada[2];
  return Entrada == std::string(1, C);
}

// `Texto` holds the fourteen positions, blanks on the left.
int CalcularDigitoIE(const std::string& Texto, const TDigitoIE& Digito, const TRegraIE& Regra) {
  const auto Tem = [&](char Metodo) { return Digito.Metodos.find(Metodo) != std::string::npos; };
  int Soma = 0;
  int Dezenas = 0;
  for (int Coluna = 1; Coluna <= cPosicoes; ++Coluna) {
    const char C = Texto[cPosicoes - Coluna];
    if (!EhDigito(C)) continue;
    const int Produto = (C - '0') * cPesos[Digito.LinhaPesos - 1][Coluna - 1];
    Soma += Produto;
    Dezenas += Produto / 10;
  }
  if (Tem('A'))
    Soma += Dezenas;
  else if (Tem('B'))
    Soma *= 10;
  else if (Tem('C'))
    Soma += 5 + 4 * Regra.Valor11;

  const int Resto = Soma % Digito.Modulo;
  const int Resultado = Tem('E') ? Digito.Modulo - Resto : Resto;
  if (Resultado == 10) return Regra.Valor10;
  if (Resultado == 11) return Regra.Valor11;
  return Resultado;
}

// The first character a digit or the "P" of the rural producers of SP, every
// other one a digit, and at least two.
bool CaracteresValidosIE(const std::string& Texto) {
  if (Texto.size() < 2 || !(EhDigito(Texto[0]) || Texto[0] == 'P')) return false;
  return StrIsNumber(std::string_view(Texto).substr(1));
}

}  // namespace

void TVexoValidador::ValidarIE() {
  if (UpperCase(Trim(FDoctoValidado)) == "ISENTO") return;
  if (Complemento.empty()) {
    FMsgErro = "Informe a UF no campo Complemento";
    return;
  }
  FMsgErro = ValidaUF(Complemento);
  if (!FMsgErro.empty()) return;
  if (!CaracteresValidosIE(FDoctoValidado)) {
    FMsgErro = "Caracteres inválidos na Inscrição Estadual";
    return;
  }

  std::string Texto = FDoctoValidado;
  const TRegraIE Regra = RegraIE(Complemento, Texto);
  // Only a short number is filled: a longer one must fail the length test.
  if (AjustarTamanho && static_cast<int>(Texto.size()) < Regra.Tamanho) Texto = PadLeft(Texto, Regra.Tamanho, U'0');

  const int Tamanho = static_cast<int>(Texto.size());
  if (Regra.Tamanho <= 0 || Regra.Tamanho != Tamanho) {
    FMsgErro = Format("Tamanho inválido: Esperado %d caracteres, mas foram digitados somente %d caracteres.",
                      Regra.Tamanho, Tamanho);
  } else {
    const std::string Posicoes = PadLeft(Texto, cPosicoes, U' ');
    char DVX = ' ', DVY = ' ';
    for (int i = 0; i < cPosicoes && FMsgErro.empty(); ++i) {
      const std::string& Entrada = Regra.Mascara[cPosicoes - 1 - i];
      const char C = Posicoes[i];
      if (!ConfereMascara(C, Entrada))
        FMsgErro = Format("Dígito %d deveria ser %s ", i + 1 - (cPosicoes - Tamanho), Entrada);
      else if (Entrada == cDVX)
        DVX = C;
      else if (Entrada == cDVY)
        DVY = C;
    }

    if (FMsgErro.empty()) {
      const auto Conferir = [&](const TDigitoIE& Digito, char Informado) {
        const int Calculado = CalcularDigitoIE(Posicoes, Digito, Regra);
        FDigitoCalculado = std::to_string(Calculado);
        if (Informado - '0' == Calculado) return true;
        DefinirMsgDigito("Dígito verificador inválido.", ".. Calculado: ");
        return false;
      };
      if (Conferir(Regra.Digito1, DVX) && Regra.Digito2.LinhaPesos > 0) Conferir(Regra.Digito2, DVY);
    }
  }

  FDoctoValidado = Trim(Texto);
  if (!FMsgErro.empty()) FMsgErro = "Insc.Estadual inválida para " + Complemento + " " + FMsgErro;
}
