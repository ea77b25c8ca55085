// vuzNFe: the in-memory NF-e / NFC-e (models 55 and 65), one plain class per
// XML group of the layout, fields named after the tags. One object serves
// every layout version the writer and the reader handle (2.00 to 4.00).
//
// Rules common to every class:
// - A group is never absent: each owner holds its groups and lists by value,
//   created with it; a group without data has empty fields and the writer
//   decides from the values whether to write it.
// - Lists (the "...Collection" classes) own their items; New and Add append
//   an item with its defaults. Nothing refers back to its owner.
// - Assign(Source) makes a deep copy: scalars and texts, each group by its
//   own Assign, each list item by item. Assigning a list property (a plain
//   `=`) copies the given list's items; the given list stays with the caller.
// - Date-times the reader fills from a text with a UTC offset keep that
//   offset beside them ("...UTC"), so that writing the document again
//   reproduces it; a value set here leaves it empty and the writer computes
//   the offset of its own date. Whoever changes such a date-time clears its
//   offset.
#pragma once

#include <string>
#include <string_view>

#include "platform/Currency.h"
#include "fiscal/base/VexoBase.h"
#include "fiscal/dfe/vuzConversao.h"
#include "fiscal/dfe/vuzSignature.h"
#include "fiscal/nfe/model/vuzConversaoNFe.h"
#include "fiscal/nfe/model/vuzProcNFe.h"
#include "platform/DateUtils.h"

// ============================================================ lists
// The owning list of one group of the model.
template <class T>
class TNFeCollection : public TVexoObjectList<T> {
public:
  TNFeCollection() = default;
  TNFeCollection(const TNFeCollection& Source) : TVexoObjectList<T>() { Assign(Source); }
  TNFeCollection& operator=(const TNFeCollection& Source) {
    if (this != &Source) Assign(Source);
    return *this;
  }

  // Appends a new item with its defaults and returns it.
  T* New() {
    T* item = new T;
    TVexoObjectList<T>::Add(item);
    return item;
  }
  T* Add() { return New(); }
  T* GetItem(int Index) const { return this->Items(Index); }
  // Puts Value (owned from then on) at Index; the item that stood there is freed.
  void SetItem(int Index, T* Value) { this->SetItems(Index, Value); }

  void Assign(const TNFeCollection& Source) {
    this->Clear();
    for (const T* item : Source) New()->Assign(*item);
  }
};

// ============================================================ document and identification
class TInfNFe {
public:
  std::string ID;     // "NFe" + the 44-digit access key; the writer sets it
  double Versao = 0;  // layout version; 0 or less: not set

  // The stored version, or 2.00 when none is set.
  double GetVersao() const;
  // The versao attribute: versao="4.00" ("2.00" when none is set).
  std::string VersaoStr() const;
  // Copies ID and the version as GetVersao reads it.
  void Assign(const TInfNFe& Source);
};

class TRefNF {
public:
  int cUF = 0;
  std::string AAMM;  // YYMM
  std::string CNPJ;
  int modelo = 0;    // tag mod
  int serie = 0;
  int nNF = 0;

  void Assign(const TRefNF& Source) { *this = Source; }
};

class TRefECF {
public:
  TvuzECFModRef modelo = ECFModRefVazio;  // tag mod
  std::string nECF;
  std::string nCOO;

  void Assign(const TRefECF& Source) { *this = Source; }
};

class TRefNFP {
public:
  int cUF = 0;
  std::string AAMM;
  std::string CNPJCPF;
  std::string IE;
  std::string modelo;  // tag mod; text, unlike TRefNF
  int serie = 0;
  int nNF = 0;

  void Assign(const TRefNFP& Source) { *this = Source; }
};

class TNFrefCollectionItem {
public:
  std::string refNFe;
  std::string refCTe;
  TRefNF RefNF;
  TRefECF RefECF;
  TRefNFP RefNFP;

  void Assign(const TNFrefCollectionItem& Source) { *this = Source; }
};
class TNFrefCollection : public TNFeCollection<TNFrefCollectionItem> {};

class TIde {
public:
  int cUF = 0;
  int cNF = 0;  // the key's eight-digit code; 0 and -1 draw one, -2 and below give zeros
  std::string natOp;
  TvuzIndicadorPagamento indPag = ipVista;  // layouts before 4.00
  int modelo = 0;                           // tag mod: 55 NF-e, 65 NFC-e
  int serie = 0;
  int nNF = 0;
  TDateTime dEmi = 0;
  TDateTime dSaiEnt = 0;
  TDateTime hSaiEnt = 0;  // layouts before 3.00
  TvuzTipoNFe tpNF = tnEntrada;
  TvuzDestinoOperacao idDest = doInterna;
  int cMunFG = 0;
  TNFrefCollection NFref;
  TvuzTipoImpressao tpImp = tiSemGeracao;
  TvuzTipoEmissao tpEmis = teNormal;
  int cDV = 0;
  TvuzTipoAmbiente tpAmb = taProducao;
  TvuzFinalidadeNFe finNFe = fnNormal;
  TvuzConsumidorFinal indFinal = cfNao;
  TvuzPresencaComprador indPres = pcNao;
  TindIntermed indIntermed = iiSemOperacao;
  TvuzProcessoEmissao procEmi = peAplicativoContribuinte;
  std::string verProc;
  TDateTime dhCont = 0;
  std::string xJust;
  // The offsets dEmi, dSaiEnt and dhCont were read with ("-03:00").
  std::string dEmiUTC;
  std::string dSaiEntUTC;
  std::string dhContUTC;

  void Assign(const TIde& Source) { *this = Source; }
};

// ============================================================ parties
// The address fields of the issuer, the recipient and the pick-up and
// delivery places.
class TEndereco {
public:
  std::string xLgr;
  std::string nro;
  std::string xCpl;
  std::string xBairro;
  int cMun = 0;
  std::string xMun;
  std::string UF;
  int CEP = 0;
  // TNFe sets the issuer's and the recipient's to 1058, "BRASIL".
  int cPais = 0;
  std::string xPais;
  std::string fone;
};

class TenderEmit : public TEndereco {
public:
  void Assign(const TenderEmit& Source) { *this = Source; }
};

class TEmit {
public:
  std::string CNPJCPF;
  std::string xNome;
  std::string xFant;
  TenderEmit EnderEmit;
  std::string IE;
  std::string IEST;
  std::string IM;
  std::string CNAE;
  TvuzCRT CRT = crtRegimeNormal;

  void Assign(const TEmit& Source) { *this = Source; }
};

class TAvulsa {
public:
  std::string CNPJ;
  std::string xOrgao;
  std::string matr;
  std::string xAgente;
  std::string fone;
  std::string UF;
  std::string nDAR;
  TDateTime dEmi = 0;
  Currency vDAR;
  std::string repEmi;
  TDateTime dPag = 0;

  void Assign(const TAvulsa& Source) { *this = Source; }
};

class TenderDest : public TEndereco {
public:
  void Assign(const TenderDest& Source) { *this = Source; }
};

class TDest {
public:
  std::string CNPJCPF;
  std::string idEstrangeiro;
  std::string xNome;
  TenderDest EnderDest;
  TvuzindIEDest indIEDest = inContribuinte;
  std::string IE;
  std::string ISUF;
  std::string IM;
  std::string Email;  // tag email

  void Assign(const TDest& Source) { *this = Source; }
};

// A pick-up (TRetirada) or delivery (TEntrega) place.
class TLocal : public TEndereco {
public:
  std::string CNPJCPF;
  std::string xNome;
  std::string Email;  // tag email
  std::string IE;
};

class TRetirada : public TLocal {
public:
  void Assign(const TRetirada& Source) { *this = Source; }
};

class TEntrega : public TLocal {
public:
  void Assign(const TEntrega& Source) { *this = Source; }
};

class TautXMLCollectionItem {
public:
  std::string CNPJCPF;

  void Assign(const TautXMLCollectionItem& Source) { *this = Source; }
};
class TautXMLCollection : public TNFeCollection<TautXMLCollectionItem> {};

// ============================================================ items: product specifics
class TAdiCollectionItem {
public:
  int nAdicao = 0;
  int nSeqAdi = 0;  // tag nSeqAdic
  std::string cFabricante;
  Currency vDescDI;
  std::string nDraw;

  void Assign(const TAdiCollectionItem& Source) { *this = Source; }
};
class TAdiCollection : public TNFeCollection<TAdiCollectionItem> {};

class TDICollectionItem {
public:
  std::string nDi;  // tag nDI
  TDateTime dDi = 0;
  std::string xLocDesemb;
  std::string UFDesemb;
  TDateTime dDesemb = 0;
  TvuzTipoViaTransp tpViaTransp = tvMaritima;
  Currency vAFRMM;
  TvuzTipoIntermedio tpIntermedio = tiContaPropria;
  std::string CNPJ;
  std::string UFTerceiro;
  std::string cExportador;
  TAdiCollection adi;

  void Assign(const TDICollectionItem& Source) { *this = Source; }
};
class TDICollection : public TNFeCollection<TDICollectionItem> {};

class TdetExportCollectionItem {
public:
  std::string nDraw;
  std::string nRE;
  std::string chNFe;
  Currency qExport;

  void Assign(const TdetExportCollectionItem& Source) { *this = Source; }
};
class TdetExportCollection : public TNFeCollection<TdetExportCollectionItem> {};

class TRastroCollectionItem {
public:
  std::string nLote;
  Currency qLote;
  TDateTime dFab = 0;
  TDateTime dVal = 0;
  std::string cAgreg;

  void Assign(const TRastroCollectionItem& Source) { *this = Source; }
};
class TRastroCollection : public TNFeCollection<TRastroCollectionItem> {};

class TveicProd {
public:
  TvuzTipoOperacao tpOP = toVendaConcessionaria;  // tag tpOp
  std::string chassi;
  std::string cCor;
  std::string xCor;
  std::string pot;
  std::string Cilin;  // tag cilin
  std::string pesoL;
  std::string pesoB;
  std::string nSerie;
  std::string tpComb;
  std::string nMotor;
  std::string CMT;
  std::string dist;
  int anoMod = 0;
  int anoFab = 0;
  std::string tpPint;
  int tpVeic = 0;
  int espVeic = 0;
  std::string VIN;
  TvuzCondicaoVeiculo condVeic = cvAcabado;
  std::string cMod;
  std::string cCorDENATRAN;
  int lota = 0;
  int tpRest = 0;

  // The printed name of tpComb ("02 - GASOLINA"); tpComb itself outside 1 to 18.
  std::string CombDescricao() const;
  void Assign(const TveicProd& Source) { *this = Source; }
};

class TmedCollectionItem {
public:
  std::string cProdANVISA;
  std::string xMotivoIsencao;
  std::string nLote;
  Currency qLote;
  TDateTime dFab = 0;
  TDateTime dVal = 0;
  Currency vPMC;

  void Assign(const TmedCollectionItem& Source) { *this = Source; }
};
class TmedCollection : public TNFeCollection<TmedCollectionItem> {};

class TarmaCollectionItem {
public:
  TvuzTipoArma tpArma = taUsoPermitido;
  std::string nSerie;
  std::string nCano;
  std::string descr;

  void Assign(const TarmaCollectionItem& Source) { *this = Source; }
};
class TarmaCollection : public TNFeCollection<TarmaCollectionItem> {};

class TCIDE {
public:
  Currency qBCProd;
  Currency vAliqProd;
  Currency vCIDE;

  void Assign(const TCIDE& Source) { *this = Source; }
};

class TICMSComb {
public:
  Currency vBCICMS;
  Currency vICMS;
  Currency vBCICMSST;
  Currency vICMSST;

  void Assign(const TICMSComb& Source) { *this = Source; }
};

class TICMSInter {
public:
  Currency vBCICMSSTDest;
  Currency vICMSSTDest;

  void Assign(const TICMSInter& Source) { *this = Source; }
};

class TICMSCons {
public:
  Currency vBCICMSSTCons;
  Currency vICMSSTCons;
  std::string UFcons;

  void Assign(const TICMSCons& Source) { *this = Source; }
};

class Tencerrante {
public:
  int nBico = 0;
  int nBomba = 0;
  int nTanque = 0;
  Currency vEncIni;
  Currency vEncFin;

  void Assign(const Tencerrante& Source) { *this = Source; }
};

class TComb {
public:
  int cProdANP = 0;  // 0 or less: the item is no fuel
  Currency pMixGN;   // layouts before 4.00
  std::string descANP;
  Currency pGLP;
  Currency pGNn;
  Currency pGNi;
  Currency vPart;
  std::string CODIF;
  Currency qTemp;
  std::string UFcons;  // tag UFCons
  TCIDE CIDE;
  TICMSComb ICMS;
  TICMSInter ICMSInter;
  TICMSCons ICMSCons;
  Tencerrante encerrante;

  // Copies every field and group.
  void Assign(const TComb& Source) { *this = Source; }
};

class TNVECollectionItem {
public:
  std::string NVE;

  void Assign(const TNVECollectionItem& Source) { *this = Source; }
};
class TNVECollection : public TNFeCollection<TNVECollectionItem> {};

class TProd {
public:
  std::string cProd;
  int nItem = 0;
  std::string cEAN;  // from 4.00 the writer stores "SEM GTIN" when blank
  std::string xProd;
  std::string NCM;
  std::string EXTIPI;
  std::string CFOP;
  std::string uCom;
  Currency qCom;
  double vUnCom = 0;
  Currency vProd;
  std::string cEANTrib;
  std::string uTrib;
  Currency qTrib;
  double vUnTrib = 0;
  Currency vFrete;
  Currency vSeg;
  Currency vDesc;
  Currency vOutro;
  TvuzIndicadorTotal IndTot = itSomaTotalNFe;  // tag indTot
  TDICollection DI;
  std::string xPed;
  std::string nItemPed;
  TdetExportCollection detExport;
  TRastroCollection rastro;
  TveicProd veicProd;
  TmedCollection med;
  TarmaCollection arma;
  TComb comb;
  std::string nRECOPI;
  std::string nFCI;
  TNVECollection NVE;
  std::string CEST;
  TvuzIndEscala indEscala = ieNenhum;
  std::string CNPJFab;
  std::string cBenef;
  std::string cBarra;
  std::string cBarraTrib;

  void setCFOP(const std::string& Value) { CFOP = Value; }
  void Assign(const TProd& Source) { *this = Source; }
};

// ============================================================ items: taxes
// Every ICMS situation of both regimes in one object; the writer picks the
// fields of the item's CST or CSOSN.
class TICMS {
public:
  TvuzOrigemMercadoria orig = oeNacional;
  TvuzCSTIcms CST = cst00;
  TvuzCSOSNIcms CSOSN = csosnVazio;
  TvuzDeterminacaoBaseIcms modBC = dbiMargemValorAgregado;
  Currency pRedBC;
  Currency vBC;
  Currency pICMS;
  Currency vICMS;
  TvuzDeterminacaoBaseIcmsST modBCST = dbisPrecoTabelado;
  Currency pMVAST;
  Currency pRedBCST;
  Currency vBCST;
  Currency pICMSST;
  Currency vICMSST;
  std::string UFST;
  Currency pBCOp;
  Currency vBCSTRet;
  Currency vICMSSTRet;
  TvuzMotivoDesoneracaoICMS motDesICMS = mdiTaxi;
  Currency pCredSN;
  Currency vCredICMSSN;
  Currency vBCSTDest;
  Currency vICMSSTDest;
  Currency vICMSDeson;
  Currency vICMSOp;
  Currency pDif;
  Currency vICMSDif;
  Currency vBCFCP;
  Currency pFCP;
  Currency vFCP;
  Currency vBCFCPST;
  Currency pFCPST;
  Currency vFCPST;
  Currency vBCFCPSTRet;
  Currency pFCPSTRet;
  Currency vFCPSTRet;
  Currency pST;
  Currency pRedBCEfet;
  Currency vBCEfet;
  Currency pICMSEfet;
  Currency vICMSEfet;
  Currency vICMSSubstituto;
  Currency vICMSSTDeson;
  TvuzMotivoDesoneracaoICMS motDesICMSST = mdiTaxi;
  Currency vFCPDif;
  Currency vFCPEfet;
  Currency pFCPDif;

  void Assign(const TICMS& Source) { *this = Source; }
};

class TIPI {
public:
  std::string clEnq;
  std::string CNPJProd;
  std::string cSelo;
  int qSelo = 0;
  std::string cEnq;
  TvuzCstIpi CST = ipi00;
  Currency vBC;
  Currency qUnid;
  Currency vUnid;
  Currency pIPI;
  Currency vIPI;

  void Assign(const TIPI& Source) { *this = Source; }
};

class TII {
public:
  Currency vBc;  // tag vBC
  Currency vDespAdu;
  Currency vII;
  Currency vIOF;

  void Assign(const TII& Source) { *this = Source; }
};

class TPIS {
public:
  TvuzCstPis CST = pis01;
  Currency vBC;
  Currency pPIS;
  Currency vPIS;
  Currency qBCProd;
  Currency vAliqProd;

  void Assign(const TPIS& Source) { *this = Source; }
};

class TPISST {
public:
  Currency vBc;  // tag vBC
  Currency pPis;  // tag pPIS
  Currency qBCProd;
  Currency vAliqProd;
  Currency vPIS;
  TIndSomaPISST indSomaPISST = ispNenhum;

  void Assign(const TPISST& Source) { *this = Source; }
};

class TCOFINS {
public:
  TvuzCstCofins CST = cof01;
  Currency vBC;
  Currency pCOFINS;
  Currency vCOFINS;
  Currency vBCProd;  // used by no writer or reader
  Currency vAliqProd;
  Currency qBCProd;

  void Assign(const TCOFINS& Source) { *this = Source; }
};

class TCOFINSST {
public:
  Currency vBC;
  Currency pCOFINS;
  Currency qBCProd;
  Currency vAliqProd;
  Currency vCOFINS;
  TIndSomaCOFINSST indSomaCOFINSST = iscNenhum;

  void Assign(const TCOFINSST& Source) { *this = Source; }
};

class TISSQN {
public:
  Currency vBC;
  Currency vAliq;
  Currency vISSQN;
  int cMunFG = 0;
  std::string cListServ;
  TvuzISSQNcSitTrib cSitTrib = ISSQNcSitTribVazio;
  Currency vDeducao;
  Currency vOutro;
  Currency vDescIncond;
  Currency vDescCond;
  TvuzindISSRet indISSRet = iirSim;
  Currency vISSRet;
  TvuzindISS indISS = iiExigivel;
  std::string cServico;
  int cMun = 0;
  int cPais = 0;
  std::string nProcesso;
  TvuzindIncentivo indIncentivo = iiSim;

  void Assign(const TISSQN& Source) { *this = Source; }
};

class TICMSUFDest {
public:
  Currency vBCUFDest;
  Currency vBCFCPUFDest;
  Currency pFCPUFDest;
  Currency pICMSUFDest;
  Currency pICMSInter;
  Currency pICMSInterPart;  // the group is written only when above 0
  Currency vFCPUFDest;
  Currency vICMSUFDest;
  Currency vICMSUFRemet;

  void Assign(const TICMSUFDest& Source) { *this = Source; }
};

class TImposto {
public:
  Currency vTotTrib;
  TICMS ICMS;
  TIPI IPI;
  TII II;
  TPIS PIS;
  TPISST PISST;
  TCOFINS COFINS;
  TCOFINSST COFINSST;
  TISSQN ISSQN;
  TICMSUFDest ICMSUFDest;

  void Assign(const TImposto& Source) { *this = Source; }
};

class TDetCollectionItem {
public:
  TProd Prod;
  TImposto Imposto;
  Currency pDevol;
  Currency vIPIDevol;
  std::string infAdProd;

  void Assign(const TDetCollectionItem& Source) { *this = Source; }
};
class TDetCollection : public TNFeCollection<TDetCollectionItem> {};

// ============================================================ totals
class TICMSTot {
public:
  Currency vBC;
  Currency vICMS;
  Currency vICMSDeson;
  Currency vFCPUFDest;
  Currency vICMSUFDest;
  Currency vICMSUFRemet;
  Currency vFCP;
  Currency vBCST;
  Currency vST;
  Currency vFCPST;
  Currency vFCPSTRet;
  Currency vProd;
  Currency vFrete;
  Currency vSeg;
  Currency vDesc;
  Currency vII;
  Currency vIPI;
  Currency vIPIDevol;
  Currency vPIS;
  Currency vCOFINS;
  Currency vOutro;
  Currency vNF;
  Currency vTotTrib;

  void Assign(const TICMSTot& Source) { *this = Source; }
};

class TISSQNtot {
public:
  Currency vServ;
  Currency vBC;
  Currency vISS;
  Currency vPIS;
  Currency vCOFINS;
  TDateTime dCompet = 0;
  Currency vDeducao;
  Currency vOutro;
  Currency vDescIncond;
  Currency vDescCond;
  Currency vISSRet;
  TvuzRegTribISSQN cRegTrib = RTISSMicroempresaMunicipal;

  void Assign(const TISSQNtot& Source) { *this = Source; }
};

class TretTrib {
public:
  Currency vRetPIS;
  Currency vRetCOFINS;
  Currency vRetCSLL;
  Currency vBCIRRF;
  Currency vIRRF;
  Currency vBCRetPrev;
  Currency vRetPrev;

  void Assign(const TretTrib& Source) { *this = Source; }
};

class TTotal {
public:
  TICMSTot ICMSTot;
  TISSQNtot ISSQNtot;
  TretTrib retTrib;

  void Assign(const TTotal& Source) { *this = Source; }
};

// ============================================================ transport
class TTransporta {
public:
  std::string CNPJCPF;
  std::string xNome;
  std::string IE;
  std::string xEnder;
  std::string xMun;
  std::string UF;

  void Assign(const TTransporta& Source) { *this = Source; }
};

class TretTransp {
public:
  Currency vServ;
  Currency vBCRet;
  Currency pICMSRet;
  Currency vICMSRet;
  std::string CFOP;
  int cMunFG = 0;

  void Assign(const TretTransp& Source) { *this = Source; }
};

class TveicTransp {
public:
  std::string placa;
  std::string UF;
  std::string RNTC;

  void Assign(const TveicTransp& Source) { *this = Source; }
};

class TreboqueCollectionItem {
public:
  std::string placa;
  std::string UF;
  std::string RNTC;

  void Assign(const TreboqueCollectionItem& Source) { *this = Source; }
};
class TreboqueCollection : public TNFeCollection<TreboqueCollectionItem> {};

class TLacresCollectionItem {
public:
  std::string nLacre;

  void Assign(const TLacresCollectionItem& Source) { *this = Source; }
};
class TLacresCollection : public TNFeCollection<TLacresCollectionItem> {};

class TVolCollectionItem {
public:
  int qVol = 0;
  std::string esp;
  std::string marca;
  std::string nVol;
  Currency pesoL;
  Currency pesoB;
  TLacresCollection Lacres;

  void Assign(const TVolCollectionItem& Source) { *this = Source; }
};
class TVolCollection : public TNFeCollection<TVolCollectionItem> {};

class TTransp {
public:
  TvuzModalidadeFrete modFrete = mfContaEmitente;
  TTransporta Transporta;
  TretTransp retTransp;
  TveicTransp veicTransp;
  TVolCollection Vol;
  TreboqueCollection Reboque;
  std::string vagao;
  std::string balsa;

  void Assign(const TTransp& Source) { *this = Source; }
};

// ============================================================ billing and payment
class TFat {
public:
  std::string nFat;
  Currency vOrig;
  Currency vDesc;
  Currency vLiq;

  void Assign(const TFat& Source) { *this = Source; }
};

class TDupCollectionItem {
public:
  std::string nDup;
  TDateTime dVenc = 0;
  Currency vDup;

  void Assign(const TDupCollectionItem& Source) { *this = Source; }
};
class TDupCollection : public TNFeCollection<TDupCollectionItem> {};

class TCobr {
public:
  TFat Fat;
  TDupCollection Dup;

  void Assign(const TCobr& Source) { *this = Source; }
};

// One payment (group detPag).
class TpagCollectionItem {
public:
  TvuzFormaPagamento tPag = fpDinheiro;
  std::string xPag;
  Currency vPag;
  TtpIntegra tpIntegra = tiNaoInformado;
  std::string CNPJ;
  TvuzBandeiraCartao tBand = bcNaoInformada;  // no brand given: left out
  std::string cAut;
  TvuzIndicadorPagamento indPag = ipNenhum;  // empty code: left out unless set

  void Assign(const TpagCollectionItem& Source) { *this = Source; }
};

// The payments and the change given.
class TpagCollection : public TNFeCollection<TpagCollectionItem> {
public:
  Currency vTroco;

  // Copies vTroco and a copy of every payment, in order.
  void Assign(const TpagCollection& Source) { *this = Source; }
};

class TinfIntermed {
public:
  std::string CNPJ;
  std::string idCadIntTran;

  void Assign(const TinfIntermed& Source) { *this = Source; }
};

// ============================================================ additional information
class TobsContCollectionItem {
public:
  std::string xCampo;  // written as attribute
  std::string xTexto;

  void Assign(const TobsContCollectionItem& Source) { *this = Source; }
};
class TobsContCollection : public TNFeCollection<TobsContCollectionItem> {};

class TobsFiscoCollectionItem {
public:
  std::string xCampo;  // written as attribute
  std::string xTexto;

  void Assign(const TobsFiscoCollectionItem& Source) { *this = Source; }
};
class TobsFiscoCollection : public TNFeCollection<TobsFiscoCollectionItem> {};

class TprocRefCollectionItem {
public:
  std::string nProc;
  TvuzIndicadorProcesso indProc = ipSEFAZ;

  void Assign(const TprocRefCollectionItem& Source) { *this = Source; }
};
class TprocRefCollection : public TNFeCollection<TprocRefCollectionItem> {};

class TInfAdic {
public:
  std::string infAdFisco;
  std::string infCpl;
  TobsContCollection obsCont;
  TobsFiscoCollection obsFisco;
  TprocRefCollection procRef;

  void Assign(const TInfAdic& Source) { *this = Source; }
};

class TExporta {
public:
  std::string UFembarq;    // layouts before 3.10
  std::string xLocEmbarq;  // layouts before 3.10
  std::string UFSaidaPais;
  std::string xLocExporta;
  std::string xLocDespacho;

  void Assign(const TExporta& Source) { *this = Source; }
};

class TCompra {
public:
  std::string xNEmp;
  std::string xPed;
  std::string xCont;

  void Assign(const TCompra& Source) { *this = Source; }
};

class TForDiaCollectionItem {
public:
  int dia = 0;  // written as attribute
  Currency qtde;

  void Assign(const TForDiaCollectionItem& Source) { *this = Source; }
};
class TForDiaCollection : public TNFeCollection<TForDiaCollectionItem> {};

class TDeducCollectionItem {
public:
  std::string xDed;
  Currency vDed;

  void Assign(const TDeducCollectionItem& Source) { *this = Source; }
};
class TDeducCollection : public TNFeCollection<TDeducCollectionItem> {};

class TCana {
public:
  std::string safra;
  std::string ref;
  TForDiaCollection fordia;
  double qTotMes = 0;
  double qTotAnt = 0;
  double qTotGer = 0;
  TDeducCollection deduc;
  Currency vFor;
  Currency vTotDed;
  Currency vLiqFor;

  void Assign(const TCana& Source) { *this = Source; }
};

// ============================================================ closing groups
// Supplementary NFC-e data; the NF-e component fills it after signing.
class TinfNFeSupl {
public:
  std::string qrCode;
  std::string urlChave;

  void Assign(const TinfNFeSupl& Source) { *this = Source; }
};

class TinfRespTec {
public:
  std::string CNPJ;
  std::string xContato;
  std::string email;
  std::string fone;
  // Not written: the writer takes the CSRT from its own settings.
  int idCSRT = 0;
  std::string hashCSRT;

  void Assign(const TinfRespTec& Source) { *this = Source; }
};

// ============================================================ the document
class TNFe {
public:
  TInfNFe infNFe;
  TIde Ide;
  TEmit Emit;
  TAvulsa Avulsa;
  TDest Dest;
  TRetirada Retirada;
  TEntrega Entrega;
  TDetCollection Det;
  TTotal Total;
  TTransp Transp;
  TCobr Cobr;
  TpagCollection pag;
  TinfIntermed infIntermed;
  TInfAdic InfAdic;
  TExporta exporta;
  TCompra compra;
  TCana cana;
  TSignature signature;  // read back after signing; written by the writer
  TProcNFe procNFe;      // with nProt set the writer wraps the document in nfeProc
  TautXMLCollection autXML;
  TinfNFeSupl infNFeSupl;
  TinfRespTec infRespTec;

  // An empty document; issuer and recipient addresses in Brazil (1058, "BRASIL").
  TNFe();
  TNFe(const TNFe&) = delete;
  TNFe& operator=(const TNFe&) = delete;

  // A deep copy of the whole document, signature and protocol included.
  void Assign(const TNFe& Source);
  // Fills the document from XML text in the system's 8-bit code page through
  // the reader (TNFeR); the reader's errors reach the caller, the document
  // then partly filled.
  void SetXMLString(std::string_view AValue);
};
