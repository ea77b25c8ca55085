// The NF-e writer on an NFC-e of 1, 50 and 990 items (990 is the layout's
// limit), as the till writes it at the end of a sale. Goals on one core:
// under 0.3 ms for 50 items and under 5 ms for 990, so that closing a sale
// never waits for the XML.
#include <benchmark/benchmark.h>

#include <string>

#include "fiscal/dfe/vuzAuxiliar.h"
#include "fiscal/nfe/model/vuzNFeW.h"
#include "platform/DateUtils.h"

namespace {

void MontarNFCe(TNFe& NFe, int Itens) {
  NFe.infNFe.Versao = 4.00;
  TIde& ide = NFe.Ide;
  ide.cUF = 35;
  ide.cNF = 10203040;
  ide.natOp = "VENDA AO CONSUMIDOR";
  ide.modelo = 65;
  ide.serie = 1;
  ide.nNF = 123;
  ide.dEmi = EncodeDateTime(2024, 3, 15, 14, 25, 36, 0);
  ide.tpNF = tnSaida;
  ide.cMunFG = 3550308;
  ide.tpImp = tiNFCe;
  ide.indFinal = cfConsumidorFinal;
  ide.indPres = pcPresencial;
  ide.verProc = "Quorsys 1.0";
  NFe.Emit.CNPJCPF = "11222333000181";
  NFe.Emit.xNome = "MERCADO EXEMPLO LTDA";
  NFe.Emit.EnderEmit.xLgr = "RUA DAS FLORES";
  NFe.Emit.EnderEmit.nro = "100";
  NFe.Emit.EnderEmit.xBairro = "CENTRO";
  NFe.Emit.EnderEmit.cMun = 3550308;
  NFe.Emit.EnderEmit.xMun = "SAO PAULO";
  NFe.Emit.EnderEmit.UF = "SP";
  NFe.Emit.EnderEmit.CEP = 1001000;
  NFe.Emit.IE = "110042490114";

  Currency total;
  for (int i = 1; i <= Itens; ++i) {
    TDetCollectionItem* item = NFe.Det.New();
    TProd& prod = item->Prod;
    prod.nItem = i;
    prod.cProd = std::to_string(1000 + i);
    prod.cEAN = "7891000100103";
    prod.xProd = "REFRIGERANTE COLA LATA 350ML ção";
    prod.NCM = "22021000";
    prod.setCFOP("5102");
    prod.uCom = prod.uTrib = "UN";
    prod.qCom = prod.qTrib = Currency(2);
    prod.vUnCom = prod.vUnTrib = 4.99;
    prod.vProd = Currency(9.98);
    prod.cEANTrib = prod.cEAN;
    TICMS& icms = item->Imposto.ICMS;
    icms.CST = i % 2 ? cst00 : cst60;
    icms.modBC = dbiValorOperacao;
    icms.vBC = prod.vProd;
    icms.pICMS = Currency(18);
    icms.vICMS = Currency(1.8);
    item->Imposto.vTotTrib = Currency(3.1);
    total += prod.vProd;
  }
  NFe.Total.ICMSTot.vProd = NFe.Total.ICMSTot.vNF = total;
  NFe.Transp.modFrete = mfSemFrete;
  TpagCollectionItem* pag = NFe.pag.Add();
  pag->tPag = fpDinheiro;
  pag->vPag = total + Currency(10);
  NFe.pag.vTroco = Currency(10);
  NFe.infRespTec.CNPJ = "11222333000181";
  NFe.infRespTec.xContato = "SUPORTE";
  NFe.infRespTec.email = "suporte@quorsys.com.br";
  NFe.infRespTec.fone = "1133334444";
  NFe.infNFeSupl.qrCode = "https://www.nfce.fazenda.sp.gov.br/NFCeConsultaPublica/Paginas/ConsultaQRCode.aspx?p="
                          "35240311222333000181650010000001231102030407|2|1|1|0123456789ABCDEF0123456789ABCDEF01234567";
  NFe.infNFeSupl.urlChave = "https://www.nfce.fazenda.sp.gov.br/consulta";
}

// The first generation of a sale: the document is still unsigned, so no
// signature block (the second generation adds one block of fixed size). The
// writer's write-backs (key, "SEM GTIN") give the same values on every run.
void BM_NFeWGerarXml(benchmark::State& state) {
  const int itens = static_cast<int>(state.range(0));
  TNFe nfe;
  MontarNFCe(nfe, itens);
  TTimeZoneConf fusos;
  fusos.SetModoDeteccao(tzVUZ);
  size_t tamanho = 0;
  for (auto _ : state) {
    TNFeW w(nfe);
    w.Gerador.TimeZoneConf = &fusos;
    bool ok = w.GerarXml();
    benchmark::DoNotOptimize(ok);
    tamanho = w.Gerador.ArquivoFormatoXML.size();
  }
  state.SetItemsProcessed(state.iterations() * itens);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(tamanho));
}
BENCHMARK(BM_NFeWGerarXml)->Arg(1)->Arg(50)->Arg(990)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
