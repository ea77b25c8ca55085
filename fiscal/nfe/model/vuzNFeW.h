// vuzNFeW: the writer of the NF-e / NFC-e XML. It composes the access key
// and writes it back into the document, writes every group through its
// TGerador, and wraps the document in nfeProc when it carries its protocol.
// Problems in the data never stop it: each is one line in
// Gerador.ListaDeAlertas, and GerarXml succeeds exactly when that list is
// empty. The NF-e component sets the options before each generation.
#pragma once

#include <string>

#include "fiscal/dfe/vuzConversao.h"
#include "fiscal/dfe/vuzGerador.h"
#include "fiscal/nfe/model/vuzNFe.h"

namespace vuzNFeW {

// The options of the NF-e writer (apart from those of its TGerador).
class TGeradorOpcoes {
public:
  bool GerarTagIPIparaNaoTributado = true;  // IPI group also for non-taxed codes
  bool GerarTXTSimultaneamente = false;     // also fill the TXT form from LayoutTXT
  bool NormatizarMunicipios = false;        // complete municipality code or name
  TvuzTagAssinatura GerarTagAssinatura = taSomenteSeAssinada;
  std::string PathArquivoMunicipios;  // folder of the municipality cache file
  bool ValidarInscricoes = false;     // state registrations of the parties
  bool ValidarListaServicos = false;  // ISSQN service-list item
  bool CamposFatObrigatorios = true;  // every fat field required from 4.00
  TForcarGeracaoTag ForcarGerarTagRejeicao938 = fgtNunca;  // vICMSSubstituto even when zero
  // In the test environment, the texts the authority asks for over the
  // recipient's name and the first item of an NFC-e. Off for a document
  // that is only a record and goes to no authority (a non-fiscal receipt).
  bool TextosHomologacao = true;
  // The TXT record templates of the layout (one record a line), loaded into
  // the typed writer when GerarTXTSimultaneamente is set.
  std::string LayoutTXT;
};

// The text of an occurrence-limit alert ("... - Máximo 10").
std::string MsgMaximo(int Maximo);

}  // namespace vuzNFeW

class TNFeW {
public:
  TGerador Gerador;
  TNFe& NFe;  // not owned
  vuzNFeW::TGeradorOpcoes Opcoes;
  bool Usar_tcDe4 = false;  // layout 3.10 or later: percentages with four decimals
  std::string Versao;       // "4.00"
  std::string ChaveNFe;     // the 44 digits of the last generation
  // The technical responsible's security code (CSRT) and its identifier: the
  // only source of idCSRT and hashCSRT in infRespTec.
  int IdCSRT = 0;
  std::string CSRT;

  explicit TNFeW(TNFe& AOwner);
  TNFeW(const TNFeW&) = delete;
  TNFeW& operator=(const TNFeW&) = delete;

  // Writes the whole document into Gerador.ArquivoFormatoXML; true when no
  // alert was raised (the text is written all the same).
  bool GerarXml();
  // The key digits of infNFe.ID + "-nfe.xml".
  std::string ObterNomeArquivo() const;
  // The infNFeSupl group alone, as GerarXml writes it (for a document
  // signed already, whose signed element must not be written again).
  std::string GerarXmlInfNFeSupl();

private:
  double VersaoDF() const { return NFe.infNFe.GetVersao(); }

  // ---------------------------------------------------- frame (vuzNFeW.cpp)
  void GerarInfNFe();
  void GerarInfNFeSupl();
  void GerarAssinatura();
  void GerarProtNFe();

  // ---------------------------------------------------- identification and parties
  void GerarIde();
  void GerarIdeNFref();
  void GerarIdeNFrerefNFe(int i);
  void GerarIdeNFrefRefNF(int i);
  void GerarRefNFP(int i);
  void GerarIdeNFrerefCTe(int i);
  void GerarRefECF(int i);
  void GerarEmit();
  void GerarEmitEnderEmit();
  void GerarAvulsa();
  void GerarDest();
  void GerarDestEnderDest(std::string& UF);
  void GerarRetirada();
  void GerarEntrega();
  // The rows retirada and entrega share; L is their ID letter ("F", "G").
  void GerarLocal(const std::string& TAG, const std::string& L, const TLocal& Local, const std::string& xUF,
                  const std::string& xMun, int cMun);
  void GerarautXML();
  // The municipality an address writes: xUF, xMun and cMun are the results,
  // the rest the address as held.
  void AjustarMunicipioUF(std::string& xUF, std::string& xMun, int& cMun, int cPais, const std::string& vxUF,
                          const std::string& vxMun, int vcMun) const;
  // A fiscal date-time with its offset: the offset it was read with, or the
  // one of the issuer's state at that moment.
  std::string DataHoraUTC(TDateTime DataHora, const std::string& UTCLido) const;

  // ---------------------------------------------------- totals, transport, billing
  void GerarTotal();
  void GerarTotalICMSTotal();
  void GerarTotalISSQNtot();
  void GerarTotalretTrib();
  void GerarTransp();
  void GerarTranspTransporta();
  void GerarTranspRetTransp();
  void GerarTranspVeicTransp();
  void GerarTranspReboque();
  void GerarTranspVol();
  void GerarTranspVolLacres(int i);
  void GerarCobr();
  void GerarCobrFat();
  void GerarCobrDup();

  // ---------------------------------------------------- payment, additional information, closing groups
  void Gerarpag();
  void GerarInfIntermed();
  void GerarInfAdic();
  void GerarInfAdicObsCont();
  void GerarInfAdicObsFisco();
  void GerarInfAdicProcRef();
  void GerarExporta();
  void GerarCompra();
  void GerarCana();
  void GerarforDia();
  void GerarDeduc();
  void GerarinfRespTec();

  // ==================================================== items (vuzNFeWItens.cpp)
  // Index is the 0-based position of the item in NFe.Det.
  void GerarDet();
  void GerarDetProd(int Index);
  void GerarDetImposto(int Index);
  // product specifics
  void GerarDetProdNVE(int Index);
  void GerarDetProdDI(int Index);
  void GerarDetProdDIadi(int Index, int DIIndex);
  void GerarDetProddetExport(int Index);
  void GerarDetProdRastro(int Index);
  void GerarDetProdVeicProd(int Index);
  void GerarDetProdMed(int Index);
  void GerarDetProdArma(int Index);
  void GerarDetProdComb(int Index);
  void GerarDetProdCombCIDE(int Index);
  void GerarDetProdCombencerrante(int Index);
  void GerarDetProdCombICMS(int Index);
  void GerarDetProdCombICMSInter(int Index);
  void GerarDetProdCombICMSCons(int Index);
  // ICMS of both regimes
  void GerarDetImpostoICMS(int Index);
  std::string BuscaTag(TvuzCSTIcms CST) const;
  int OcorrenciasVICMSSubstituto() const;
  // the other taxes and the devolution
  void GerarDetImpostoIPI(int Index);
  void GerarDetImpostoII(int Index);
  void GerarDetImpostoPIS(int Index);
  void GerarDetImpostoPISST(int Index);
  void GerarDetImpostoCOFINS(int Index);
  void GerarDetImpostoCOFINSST(int Index);
  void GerarDetImpostoISSQN(int Index);
  void GerarDetImpostoICMSUFDest(int Index);
  void GerarDetDevol(int Index);
  // ==================================================== end of items
};
