// A sale as the sale screen fills it, shared by the SAT tests and
// benchmarks: the SAT's presets, two goods items (one with a discount) of a
// Simples Nacional shop, payment in cash and by card, a consumer's CPF and
// the additional text.
#pragma once

#include <string>

#include "platform/Currency.h"
#include "platform/DateUtils.h"
#include "sat/vuzCFe.h"

namespace vendateste {

inline const std::string CNPJSoftwareHouse = "16716114000172";
inline const std::string CNPJEmitente = "11222333000181";
inline const std::string IEEmitente = "111111111111";
inline const std::string CPFConsumidor = "11144477735";
// The application's signature: 344 characters, as a SAT expects it.
inline const std::string SignAC = std::string(340, 'A') + "BCD=";

// What the SAT component presets before a sale.
inline void PresetSAT(TCFe& CFe) {
  CFe.infCFe.versaoDadosEnt = Currency::FromRaw(800);
  CFe.ide.CNPJ = CNPJSoftwareHouse;
  CFe.ide.signAC = SignAC;
  CFe.ide.numeroCaixa = 1;
  CFe.ide.modelo = 59;
  CFe.Emit.CNPJ = CNPJEmitente;
  CFe.Emit.IE = IEEmitente;
  CFe.Emit.cRegTrib = RTSimplesNacional;
  CFe.Emit.indRatISSQN = irNao;
}

inline vuzCFe::TDetCollectionItem* Item(TCFe& CFe, const std::string& cProd, const std::string& xProd,
                                        Currency qCom, double vUnCom) {
  vuzCFe::TDetCollectionItem* item = CFe.Det.New();
  item->nItem = CFe.Det.Count();
  vuzCFe::TProd& prod = item->Prod;
  prod.cProd = cProd;
  prod.cEAN = "7891000100103";
  prod.xProd = xProd;
  prod.NCM = "22021000";
  prod.CEST = "0300700";
  prod.CFOP = "5102";
  prod.uCom = "UN";
  prod.qCom = qCom;
  prod.vUnCom = vUnCom;
  item->Imposto.ICMS.orig = oeNacional;
  item->Imposto.ICMS.CSOSN = csosn102;
  item->Imposto.PIS.CST = pis49;
  item->Imposto.COFINS.CST = cof49;
  return item;
}

// The sale of the sale screen: 2 x 7.50 and 1 x 12.90 with 0.90 off, paid
// 10.00 by card and 20.00 in cash.
inline void PreencherVenda(TCFe& CFe) {
  CFe.ide.cNF = 123456;
  CFe.ide.nCFe = 42;
  CFe.ide.dhEmi = EncodeDateTime(2024, 5, 23, 14, 30, 15, 0);
  CFe.Dest.CNPJCPF = CPFConsumidor;
  Item(CFe, "001", "REFRIGERANTE COLA 2L", Currency(2), 7.5)->Imposto.vItem12741 = Currency::FromRaw(41000);
  vuzCFe::TDetCollectionItem* bolo = Item(CFe, "002", "BOLO DE CENOURA", Currency(1), 12.9);
  bolo->Prod.vDesc = Currency::FromRaw(9000);
  bolo->Imposto.vItem12741 = Currency::FromRaw(35000);
  CFe.Total.vCFeLei12741 = Currency::FromRaw(76000);
  vuzCFe::TMPCollectionItem* cartao = CFe.Pagto.New();
  cartao->cMP = mpCartaodeCredito;
  cartao->vMP = Currency(10);
  cartao->cAdmC = 5;
  CFe.Pagto.New()->vMP = Currency(20);
  CFe.InfAdic.infCpl = "Volte sempre;Obrigado pela preferência";
}

}  // namespace vendateste
