// The NFC-e of the signing tests and the benchmark: written by the NF-e
// writer from a document of the test shop (the e-CNPJ of the test
// certificates), and a hand-made indented fixture of the same shape. Header
// only: the benchmarks use it too.
#pragma once

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "fiscal/base/Currency.h"
#include "fiscal/nfe/model/vuzNFe.h"
#include "fiscal/nfe/model/vuzNFeW.h"
#include "platform/DateUtils.h"

namespace teste {

// An NFC-e of `Itens` items: a Simples Nacional shop in São Paulo, test
// environment, paid in cash.
inline void PreencherNFCe(TNFe& nfe, int Itens) {
  nfe.infNFe.Versao = 4.00;
  TIde& ide = nfe.Ide;
  ide.cUF = 35;
  ide.cNF = 45678912;
  ide.natOp = "VENDA AO CONSUMIDOR";
  ide.modelo = 65;
  ide.serie = 1;
  ide.nNF = 123;
  ide.dEmi = EncodeDateTime(2024, 5, 10, 10, 15, 30, 0);
  ide.tpNF = tnSaida;
  ide.idDest = doInterna;
  ide.cMunFG = 3550308;
  ide.tpImp = tiNFCe;
  ide.tpEmis = teNormal;
  ide.tpAmb = taHomologacao;
  ide.finNFe = fnNormal;
  ide.indFinal = cfConsumidorFinal;
  ide.indPres = pcPresencial;
  ide.procEmi = peAplicativoContribuinte;
  ide.verProc = "Quorsys 1.0";

  TEmit& emit = nfe.Emit;
  emit.CNPJCPF = "11222333000181";
  emit.xNome = "PADARIA SÃO JOSÉ LTDA";
  emit.xFant = "PADARIA SÃO JOSÉ";
  emit.EnderEmit.xLgr = "RUA DAS FLORES";
  emit.EnderEmit.nro = "100";
  emit.EnderEmit.xBairro = "CENTRO";
  emit.EnderEmit.cMun = 3550308;
  emit.EnderEmit.xMun = "SAO PAULO";
  emit.EnderEmit.UF = "SP";
  emit.EnderEmit.CEP = 1001000;
  emit.EnderEmit.fone = "1133334444";
  emit.IE = "110042490114";
  emit.CRT = crtSimplesNacional;

  Currency total;
  for (int i = 1; i <= Itens; ++i) {
    TDetCollectionItem& det = *nfe.Det.New();
    TProd& prod = det.Prod;
    prod.nItem = i;
    prod.cProd = std::to_string(1000 + i);
    prod.cEAN = "SEM GTIN";
    prod.xProd = "PAO FRANCES KG " + std::to_string(i);
    prod.NCM = "19059090";
    prod.CFOP = "5102";
    prod.uCom = "UN";
    prod.qCom = 2;
    prod.vUnCom = 4.5;
    prod.vProd = 9;
    prod.cEANTrib = "SEM GTIN";
    prod.uTrib = "UN";
    prod.qTrib = 2;
    prod.vUnTrib = 4.5;
    det.Imposto.vTotTrib = Currency::FromString("1.35");
    det.Imposto.ICMS.CSOSN = csosn102;
    det.Imposto.PIS.CST = pis07;
    det.Imposto.COFINS.CST = cof07;
    total = total + prod.vProd;
  }
  nfe.Total.ICMSTot.vProd = total;
  nfe.Total.ICMSTot.vNF = total;
  nfe.Transp.modFrete = mfSemFrete;
  TpagCollectionItem* pagamento = nfe.pag.Add();
  pagamento->tPag = fpDinheiro;
  pagamento->vPag = total;
  nfe.InfAdic.infCpl = "Val Aprox Tributos R$ 1,35 (15,00%) Fonte: IBPT";
}

// That NFC-e as the writer makes it by default, not yet signed.
inline std::string NFCeDoEscritor(int Itens) {
  TNFe nfe;
  PreencherNFCe(nfe, Itens);
  TNFeW escritor(nfe);
  if (!escritor.GerarXml()) {
    std::string alertas;
    for (int i = 0; i < escritor.Gerador.ListaDeAlertas.Count(); ++i)
      alertas += escritor.Gerador.ListaDeAlertas[i] + "\n";
    throw std::runtime_error("NFC-e com alertas:\n" + alertas);
  }
  return escritor.Gerador.ArquivoFormatoXML;
}

inline std::string LerArquivo(const std::string& Nome) {
  std::ifstream arquivo(Nome, std::ios::binary);
  if (!arquivo) throw std::runtime_error("Arquivo não encontrado: " + Nome);
  std::ostringstream texto;
  texto << arquivo.rdbuf();
  return texto.str();
}

// The fixture, found from this header's folder.
inline std::string NFCeExemplo() {
  std::string pasta = __FILE__;
  pasta.erase(pasta.rfind('/') + 1);
  return LerArquivo(pasta + "data/nfce-exemplo.xml");
}

// The document as the writer makes it by default: no line breaks or
// indentation between the elements.
inline std::string SemIdentacao(const std::string& xml) {
  std::string compacto;
  for (size_t i = 0; i < xml.size(); ++i) {
    if (xml[i] != '\n') {
      compacto += xml[i];
      continue;
    }
    while (i + 1 < xml.size() && xml[i + 1] == ' ') ++i;
  }
  return compacto;
}

}  // namespace teste
