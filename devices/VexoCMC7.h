// VexoCMC7: the CMC7 magnetic band of a Brazilian cheque (34 characters):
// parsed and checked, or built from its fields, and split into bank,
// branch, clearing house, cheque number and account with their check
// digits.
#pragma once

#include <string>

#include "fiscal/base/VexoBase.h"

class TVexoCMC7 : public TVexoComponent {
public:
  explicit TVexoCMC7(TVexoComponent* AOwner = nullptr) : TVexoComponent(AOwner) { ZeraCampos(); }

  const std::string& CMC7() const { return FCMC7; }
  // Raises on a malformed band; an empty one leaves every field empty.
  void SetCMC7(const std::string& AValue);
  void MontaCMC7(const std::string& pBanco, const std::string& pAgencia, const std::string& pTipificacao,
                 const std::string& pCamaraCompesacao, const std::string& pNrCheque, const std::string& pConta);
  void MontaCMC7(const std::string& Bloco1, const std::string& Bloco2, const std::string& Bloco3);
  void ZeraCampos();

  const std::string& CMC7Bloco1() const { return FBloco1; }
  const std::string& CMC7Bloco2() const { return FBloco2; }
  const std::string& CMC7Bloco3() const { return FBloco3; }
  const std::string& Banco() const { return FBanco; }
  const std::string& Agencia() const { return FAgencia; }
  char DvCCT() const { return FDvCCT; }
  const std::string& Comp() const { return FComp; }
  const std::string& Numero() const { return FNumero; }
  char Tipificacao() const { return FTipificacao; }
  char DvBcoAg() const { return FDvBcoAg; }
  const std::string& Conta() const { return FConta; }
  char DvCMC7() const { return FDvCMC7; }
  int C1() const { return FC1; }
  int C2() const { return FC2; }
  int C3() const { return FC3; }

private:
  std::string FCMC7, FBloco1, FBloco2, FBloco3, FBanco, FAgencia, FComp, FNumero, FConta;
  char FDvCCT = ' ', FTipificacao = ' ', FDvBcoAg = ' ', FDvCMC7 = ' ';
  int FC1 = 0, FC2 = 0, FC3 = 0;
};

std::string CalcDigitoCMC7(const std::string& Documento, int PesoImpar, int PesoPar);
bool ValidaCMC7(const std::string& CMC7);
int CalculaC1(const std::string& Chave);
int CalculaC2(const std::string& Chave);
int CalculaC3(const std::string& Chave);
// How many leading digits of the account field a bank does not use.
int DigitosaIgnorarConta(const std::string& Banco);
