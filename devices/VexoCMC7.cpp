/*
 * Builds, checks and splits the band. Both MontaCMC7 forms pad and join their parts and pass the
 * result to SetCMC7, so a built band meets the same checks as one that was read. SetCMC7 clears
 * the fields, matches the layout, verifies the three check digits through ValidaCMC7 and then cuts
 * the fields by fixed offsets. C1, C2 and C3 are worked out from those fields, with modulo 11
 * rather than the band's own digit rule.
 */
#include "devices/VexoCMC7.h"

#include "fiscal/base/VexoUtil.h"
#include "fiscal/base/VexoValidador.h"

namespace {

const std::string cModelo1 = "<99999999<9999999999>999999999999:";
const std::string cModelo2 = "=99999999=9999999999^999999999999/";

int CalculaC(const std::string& Chave, size_t Tamanho, const std::string& Nome) {
  if (Chave.size() != Tamanho) throw EVexoException("Parâmetros inválidos para o cálculo do " + Nome + ".");
  // A result of Modulo11 that is not a number counts as 0.
  return StrToIntDef(Modulo11(Chave, 2, 9), 0);
}

}  // namespace

// A product above 9 counts as the sum of its two digits, and the total is completed to the next
// ten: "0010001" with weights 2 and 1 sums to 4 and gives "6", while a total ending in 0 gives
// "0".
std::string CalcDigitoCMC7(const std::string& Documento, int PesoImpar, int PesoPar) {
  int soma = 0;
  for (size_t i = 0; i < Documento.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(Documento[i]))) continue;
    int produto = (Documento[i] - '0') * (i % 2 == 0 ? PesoImpar : PesoPar);
    if (produto > 9) produto = produto / 10 + produto % 10;
    soma += produto;
  }
  return std::string(1, static_cast<char>('0' + (10 - soma % 10) % 10));
}

bool ValidaCMC7(const std::string& CMC7) {
  const std::string d = OnlyNumber(CMC7);
  if (d.size() != 30) return false;
  // The digits cross over: the one closing block 1 covers block 2, and the first of block 3 covers
  // bank and branch.
  return d.substr(7, 1) == CalcDigitoCMC7(d.substr(8, 10), 1, 2) &&
         d.substr(18, 1) == CalcDigitoCMC7(d.substr(0, 7), 2, 1) &&
         d.substr(29, 1) == CalcDigitoCMC7(d.substr(19, 10), 1, 2);
}

int CalculaC1(const std::string& Chave) { return CalculaC(Chave, 10, "C1"); }
int CalculaC2(const std::string& Chave) { return CalculaC(Chave, 10, "C2"); }
int CalculaC3(const std::string& Chave) { return CalculaC(Chave, 6, "C3"); }

int DigitosaIgnorarConta(const std::string& Banco) {
  // Compared as a number, so "001" and "1" choose the same case.
  switch (StrToIntDef(Banco, 0)) {
    case 1:
    case 33:
    case 479: return 2;
    case 41:
    case 104: return 0;
    case 341:
    case 399: return 4;
    case 389: return 1;
    default: return 3;
  }
}

void TVexoCMC7::ZeraCampos() {
  FCMC7.clear();
  FBloco1.clear();
  FBloco2.clear();
  FBloco3.clear();
  FBanco.clear();
  FAgencia.clear();
  FComp.clear();
  FNumero.clear();
  FConta.clear();
  FDvCCT = FTipificacao = FDvBcoAg = FDvCMC7 = ' ';
  FC1 = FC2 = FC3 = 0;
}

void TVexoCMC7::SetCMC7(const std::string& AValue) {
  // Cleared before the checks, so a rejected band does not leave the previous cheque's fields
  // behind.
  ZeraCampos();
  const std::string banda = Trim(AValue);
  if (banda.empty()) return;
  if (banda.size() != 34) throw EVexoException("Banda CMC7 deve ter 34 caracteres");
  for (size_t i = 0; i < 33; ++i) {
    const char c = banda[i];
    if (cModelo1[i] == '9') {
      if (!std::isdigit(static_cast<unsigned char>(c)))
        throw EVexoException(Format("Caracter da posição %d da Banda deve ser numérico", static_cast<int>(i + 1)));
    } else if (c != cModelo1[i] && c != cModelo2[i]) {
      throw EVexoException(Format("Caracter da posição %d da Banda deve ser %s ou %s", static_cast<int>(i + 1),
                                  std::string(1, cModelo1[i]), std::string(1, cModelo2[i])));
    }
  }
  if (!ValidaCMC7(banda)) throw EVexoException("CMC7 Inválido");
  try {
    FBloco1 = banda.substr(1, 8);
    FBloco2 = banda.substr(10, 10);
    FBloco3 = banda.substr(21, 12);
    FBanco = banda.substr(1, 3);
    FAgencia = banda.substr(4, 4);
    FDvCCT = banda[8];
    FComp = banda.substr(10, 3);
    FNumero = banda.substr(13, 6);
    FTipificacao = banda[19];
    FDvBcoAg = banda[21];
    const int ignorar = DigitosaIgnorarConta(FBanco);
    // Bank 341 skips four digits, so its account is the six characters from offset 26.
    FConta = banda.substr(22 + static_cast<size_t>(ignorar), 10 - static_cast<size_t>(ignorar));
    FDvCMC7 = banda[32];
    FC1 = CalculaC1(FComp + FBanco + FAgencia);
    // CalculaC demands exactly ten characters, so the shortened account is padded again.
    FC2 = CalculaC2(Poem_Zeros(FConta, 10));
    FC3 = CalculaC3(Poem_Zeros(FNumero, 6));
    FCMC7 = banda;
  } catch (const std::exception&) {
    // A failure while splitting empties the fields instead of raising, unlike the checks above.
    ZeraCampos();
  }
}

void TVexoCMC7::MontaCMC7(const std::string& pBanco, const std::string& pAgencia, const std::string& pTipificacao,
                          const std::string& pCamaraCompesacao, const std::string& pNrCheque,
                          const std::string& pConta) {
  const std::string banco = Poem_Zeros(pBanco, 3), agencia = Poem_Zeros(pAgencia, 4), conta = Poem_Zeros(pConta, 10),
                    numero = Poem_Zeros(pNrCheque, 6), camara = Poem_Zeros(pCamaraCompesacao, 3);
  const int tipificacao = StrToIntDef(Trim(pTipificacao), 0);
  // Text that is not a number became 0 and is refused here too.
  if (tipificacao < 5 || tipificacao > 9) throw EVexoException("Campo Tipificação deve estar na faixa 5..9");
  const std::string tipo = IntToStr(tipificacao);
  const std::string dv2 = CalcDigitoCMC7(camara + numero + tipo, 1, 2);
  const std::string dv1 = CalcDigitoCMC7(banco + agencia, 2, 1);
  const std::string dv3 = CalcDigitoCMC7(conta, 1, 2);
  SetCMC7("<" + banco + agencia + dv2 + "<" + camara + numero + tipo + ">" + dv1 + conta + dv3 + ":");
}

void TVexoCMC7::MontaCMC7(const std::string& Bloco1, const std::string& Bloco2, const std::string& Bloco3) {
  SetCMC7("<" + Poem_Zeros(Bloco1, 8) + "<" + Poem_Zeros(Bloco2, 10) + ">" + Poem_Zeros(Bloco3, 12) + ":");
}
