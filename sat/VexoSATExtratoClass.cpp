/*
 * Picks the sale, the cancellation and the layout that a derived report will draw, keeps the link
 * with the SAT component the same on both sides, and builds the QR code's text. The printing
 * methods here draw nothing.
 */
#include "sat/VexoSATExtratoClass.h"

#include "fiscal/base/VexoUtil.h"
#include "sat/VexoSAT.h"

TVexoSATExtratoClass::TVexoSATExtratoClass(TVexoComponent* AOwner) : TVexoDFeReport(AOwner) {
  FormularioContinuo = true;
}

std::string TVexoSATExtratoClass::GetSeparadorPathPDF(const std::string& aInitialPath) {
  return PathWithDelim(aInitialPath) + "SAT";
}

// Unlinks first, so the SAT component does not keep a pointer to a destroyed receipt.
TVexoSATExtratoClass::~TVexoSATExtratoClass() { SetVexoSAT(nullptr); }

void TVexoSATExtratoClass::SetVexoSAT(TVexoSAT* AValue) {
  if (AValue == FVexoSAT) return;
  TVexoSAT* anterior = FVexoSAT;
  // The field changes before the other side is told, so a call back with the same value stops at
  // the check above.
  FVexoSAT = nullptr;
  if (anterior && anterior->Extrato() == this) anterior->SetExtrato(nullptr);
  FVexoSAT = AValue;
  if (AValue && AValue->Extrato() != this) AValue->SetExtrato(this);
}

TCFe* TVexoSATExtratoClass::SelecionarCFe(TCFe* ACFe) const {
  if (ACFe) return ACFe;
  if (!FVexoSAT) throw EVexoSATErro("Componente VexoSAT não atribuído");
  // Points into the SAT component, so it is valid only while that lives.
  return &FVexoSAT->CFe;
}

TCFeCanc* TVexoSATExtratoClass::SelecionarCFeCanc(TCFeCanc* ACFeCanc) const {
  if (ACFeCanc) return ACFeCanc;
  if (!FVexoSAT) throw EVexoSATErro("Componente VexoSAT não atribuído");
  return &FVexoSAT->CFeCanc;
}

void TVexoSATExtratoClass::ImprimirExtrato(TCFe* ACFe) {
  CFe = SelecionarCFe(ACFe);
  LayOut = lCompleto;
}

void TVexoSATExtratoClass::ImprimirExtratoResumido(TCFe* ACFe) {
  CFe = SelecionarCFe(ACFe);
  LayOut = lResumido;
}

void TVexoSATExtratoClass::ImprimirExtratoCancelamento(TCFe* ACFe, TCFeCanc* ACFeCanc) {
  CFe = SelecionarCFe(ACFe);
  CFeCanc = SelecionarCFeCanc(ACFeCanc);
  LayOut = lCancelamento;
}

// A sale of 12.5 on 5 January 2024 at 14:03:09 gives ID|20240105140309|12.50|document|signature.
// An empty document still keeps its separators.
std::string TVexoSATExtratoClass::CalcularConteudoQRCode(const std::string& ID, TDateTime dEmi_hEmi, double Valor,
                                                         const std::string& CPF_CNPJ,
                                                         const std::string& assinaturaQRCODE) {
  // The value with a point whatever the locale.
  return ID + "|" + FormatDateTime("yyyymmddhhnnss", dEmi_hEmi) + "|" + FloatToString(Valor, '.', "0.00") + "|" +
         Trim(CPF_CNPJ) + "|" + assinaturaQRCODE;
}
