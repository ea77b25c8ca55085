// The documents and the printers of the DANFE tests: the sample sale as an
// authorised NFC-e (key computed by the writer, the tax authority's
// protocol, its QR code), an NF-e of the same sale, and an NF-e component
// with the receipt printer linked as the till links them.
#pragma once

#include <string>

#include "fiscal/base/VexoUtil.h"
#include "fiscal/base/VexoValidador.h"
#include "fiscal/dfe/VexoDFeUtil.h"
#include "fiscal/nfe/VexoNFe.h"
#include "fiscal/nfe/danfe/VexoNFeDANFEFR.h"
#include "fiscal/nfe/model/vuzNFeW.h"
#include "platform/DateUtils.h"
#include "testing/nfe/NFCeVenda.h"
#include "testing/TestTools.h"

namespace danfeteste {

inline const std::string CModelos = QUORSYS_SOURCE_DIR "/caixa/";
inline constexpr const char* CProtocolo = "135240000123456";

// The writer's key in infNFe.ID (the document is written once).
inline void GerarChave(TNFe& NFe) {
  TNFeW escritor(NFe);
  escritor.GerarXml();
}

// The sample sale authorised: key, QR code and protocol 100.
inline void NFCeAutorizada(TNFe& NFe, int Itens = 3) {
  fake::MontarNFCe(NFe, Itens);
  GerarChave(NFe);
  fake::IncluirQRCode(NFe);
  NFe.procNFe.tpAmb = NFe.Ide.tpAmb;
  NFe.procNFe.chNFe = OnlyNumber(NFe.infNFe.ID);
  NFe.procNFe.nProt = CProtocolo;
  NFe.procNFe.cStat = 100;
  NFe.procNFe.xMotivo = "Autorizado o uso da NF-e";
  NFe.procNFe.dhRecbto = EncodeDateTime(2024, 3, 15, 14, 25, 40, 0);
}

// The document before the tax authority answered (issued offline).
inline void SemProtocolo(TNFe& NFe) {
  NFe.procNFe.nProt.clear();
  NFe.procNFe.cStat = 0;
  NFe.procNFe.xMotivo.clear();
  NFe.procNFe.dhRecbto = 0;
}

// The same sale as an NF-e (model 55) to a company, printed on A4.
inline void NFeAutorizada(TNFe& NFe, int Itens = 3) {
  fake::MontarNFCe(NFe, Itens);
  NFe.Ide.modelo = 55;
  NFe.Ide.tpImp = tiRetrato;
  NFe.Ide.natOp = "VENDA DE MERCADORIA";
  NFe.Ide.indFinal = cfNao;
  NFe.Dest.CNPJCPF = "11444777000161";
  NFe.Dest.xNome = "CLIENTE EXEMPLO LTDA";
  NFe.Dest.EnderDest.xLgr = "AVENIDA BRASIL";
  NFe.Dest.EnderDest.nro = "2000";
  NFe.Dest.EnderDest.xBairro = "JARDIM AMÉRICA";
  NFe.Dest.EnderDest.cMun = 3550308;
  NFe.Dest.EnderDest.xMun = "São Paulo";
  NFe.Dest.EnderDest.UF = "SP";
  NFe.Dest.EnderDest.CEP = 1310100;
  NFe.Dest.indIEDest = inContribuinte;
  NFe.Dest.IE = "110042490114";
  GerarChave(NFe);
  NFe.procNFe.nProt = CProtocolo;
  NFe.procNFe.cStat = 100;
  NFe.procNFe.dhRecbto = EncodeDateTime(2024, 3, 15, 14, 25, 40, 0);
}

// The component with the receipt printer linked and set as the till sets
// it (no preview, the shipped 80 mm template, PDF files in a folder of the
// test's own).
class TImpressoraNFCe {
public:
  fake::TempDir Pasta;
  TVexoNFe NFe;
  TVexoNFeDANFCEFR DANFE;

  TImpressoraNFCe() {
    TConfiguracoesNFe& cfg = NFe.Configuracoes();
    cfg.Geral().SetModeloDF(moNFCe);
    cfg.Geral().SetVersaoDF(ve400);
    cfg.Geral().SetIdCSC("000001");
    cfg.Geral().SetCSC("0123456789ABCDEF0123456789ABCDEF");
    cfg.WebServices().SetUF("SP");
    cfg.Arquivos().SetPathSalvar(Pasta.File("docs"));
    DANFE.SetVexoNFE(&NFe);
    DANFE.SetTipoDANFE(tiNFCe);
    DANFE.ImprimeTributos = trbSeparadamente;
    DANFE.ImprimeNomeFantasia = true;
    DANFE.Sistema = "QuorSys PDV";
    DANFE.SetMargemSuperior(0.8);
    DANFE.SetMargemInferior(0.8);
    DANFE.SetMargemEsquerda(0.6);
    DANFE.SetMargemDireita(0.51);
    DANFE.MostraPreview = false;
    DANFE.SetFastFile(CModelos + "Schemas/DANFeNFCe.fr3");
    DANFE.SetPathPDF(Pasta.File("pdf"));
  }

  // A document of the component's list.
  TNFe& Nova() { return NFe.NotasFiscais().Add()->NFe; }
  TRelDataSet& Tabela(const char* Nome) { return *DANFE.dmDanfe().frxReport.DataSet(Nome); }
  // Fills the tables of the document as a print request would.
  void Carregar(TNFe& Documento) {
    DANFE.dmDanfe().SetDataSetsToFrxReport();
    DANFE.dmDanfe().NFe = &Documento;
    DANFE.dmDanfe().CarregaDadosNFe();
  }
};

// pdftotext of the file, every run of blanks and line breaks one blank (a
// text wrapped on the page reads as one).
inline std::string TextoDoPDF(const std::string& Arquivo) {
  const std::string texto = fake::RunTool("pdftotext " + fake::ShellQuote(Arquivo) + " -").Output;
  std::string r;
  for (char c : texto) {
    const bool branco = c == ' ' || c == '\n' || c == '\r' || c == '\f';
    if (!branco) r += c;
    else if (!r.empty() && r.back() != ' ') r += ' ';
  }
  return r;
}

}  // namespace danfeteste
