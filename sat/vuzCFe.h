// vuzCFe: the in-memory CF-e-SAT (model 59), one plain class per XML group
// of the layout, fields named after the tags. The sale screen fills it, the
// SAT component presets it, sends its application request and loads the
// authorised document back into it, and the receipt prints from it.
//
// The classes live in namespace vuzCFe because the NF-e model uses the same
// group names (TEmit, TDest, TTotal, ...); TCFe itself is also global.
//
// Every group is held by value and created with its owner; lists own their
// items, and New and Add append an item with its defaults.
#pragma once

#include <string>
#include <string_view>

#include "platform/Currency.h"
#include "fiscal/base/VexoBase.h"
#include "fiscal/base/VexoUtil.h"
#include "fiscal/dfe/vuzConversao.h"
#include "fiscal/dfe/vuzSignature.h"
#include "platform/DateUtils.h"
#include "platform/SysUtils.h"

namespace vuzCFe {

// The owning list of one group of the CF-e models.
template <class T>
class TCFeLista : public TVexoObjectList<T> {
public:
  // Appends a new item with its defaults and returns it.
  T* New() {
    T* item = new T;
    TVexoObjectList<T>::Add(item);
    return item;
  }
  T* Add() { return New(); }
};

// The text of a CF-e or cancellation file, each line followed by CR LF (a
// UTF-8 signature dropped; bytes that are not UTF-8 read as Windows-1252).
// Raises EFOpenError when the file cannot be read.
std::string LerArquivoXML(const std::string& AFileName);

// What the CF-e and its cancellation share: the writer's options, the XML
// last written or read, and their file and text forms, over each
// document's own GerarXML and SetXMLString.
template <class TDocumento>
class TDocumentoCFe {
public:
  bool IdentarXML = false;
  bool RetirarAcentos = true;   // replace accented letters
  bool RetirarEspacos = true;   // collapse runs of blanks
  int TamanhoIdentacao = 3;     // blanks per indentation level
  std::string NomeArquivo;      // file last loaded or saved
  AnsiString XMLOriginal;       // last XML written or loaded

  // Reads the file's text (lines joined by CR LF) into the document;
  // raises EFOpenError when it cannot be read.
  bool LoadFromFile(const std::string& AFileName) {
    Documento().SetXMLString(LerArquivoXML(AFileName));
    NomeArquivo = AFileName;
    return true;
  }
  // XMLOriginal, or the whole document written now when there is none.
  AnsiString GetAsXMLString() { return XMLOriginal.empty() ? Documento().GerarXML(false) : XMLOriginal; }
  // Writes GetAsXMLString to the file (replaced; no folder created).
  bool SaveToFile(const std::string& AFileName) {
    WriteToTXT(AFileName, GetAsXMLString(), false, false);
    NomeArquivo = AFileName;
    return true;
  }

protected:
  // The document's options into a writer's field writer.
  void CopiarOpcoes(TGeradorOpcoes& Opcoes) const {
    Opcoes.RetirarAcentos = RetirarAcentos;
    Opcoes.RetirarEspacos = RetirarEspacos;
    Opcoes.IdentarXML = IdentarXML;
    Opcoes.TamanhoIdentacao = TamanhoIdentacao;
  }

private:
  TDocumento& Documento() { return static_cast<TDocumento&>(*this); }
};

// The date of Dia at the time of day of Hora. Encoded again from their
// parts: before 1899-12-30 the day number is negative and the time of day
// counts away from zero, so the two are not simply added.
inline TDateTime DataEHora(TDateTime Dia, TDateTime Hora) {
  int ano, mes, dia, hora, minuto, segundo, ms;
  DecodeDate(Dia, ano, mes, dia);
  DecodeTime(Hora, hora, minuto, segundo, ms);
  return EncodeDateTime(ano, mes, dia, hora, minuto, segundo, ms);
}

// A date-time held once and shown as its date and its time of day: setting
// the date keeps the time and the reverse.
class TDataHoraCFe {
public:
  TDateTime dhEmi = 0;

  TDateTime dEmi() const { return DateOf(dhEmi); }
  TDateTime hEmi() const { return TimeOf(dhEmi); }
  void SetdEmi(TDateTime AValue) { dhEmi = DataEHora(AValue, dhEmi); }
  void SethEmi(TDateTime AValue) { dhEmi = DataEHora(dhEmi, AValue); }
};

// ============================================================ root and identification
class TInfCFe {
public:
  Currency versao;          // layout of the authorised CF-e
  Currency versaoDadosEnt;  // layout of the application's data (0.07, 0.08)
  int versaoSB = 0;         // SAT software version
  std::string ID;           // the 44-digit access key, without "CFe"

  void Clear() { *this = TInfCFe(); }
};

// The identification fields the CF-e and its cancellation share.
class TideBase : public TDataHoraCFe {
public:
  int cUF = 0;
  int cNF = 0;
  int modelo = 0;  // tag mod
  int nserieSAT = 0;
  int nCFe = 0;
  int cDV = 0;
  std::string CNPJ;    // the software house's
  std::string signAC;  // the commercial application's signature
  std::string assinaturaQRCODE;
  int numeroCaixa = 0;

  // What one document fills: number, code, emission, check digit, QR signature.
  void ClearSessao();
};

class Tide : public TideBase {
public:
  TvuzTipoAmbiente tpAmb = taHomologacao;

  void Clear() { *this = Tide(); }
};

// ============================================================ parties
class TenderEmit {
public:
  std::string xLgr;
  std::string nro;
  std::string xCpl;
  std::string xBairro;
  std::string xMun;
  int CEP = 0;
};

class TEmit {
public:
  std::string CNPJ;
  std::string xNome;
  std::string xFant;
  TenderEmit EnderEmit;
  std::string IE;
  std::string IM;
  TvuzRegTrib cRegTrib = RTSimplesNacional;
  TvuzRegTribISSQN cRegTribISSQN = RTISSNenhum;
  TvuzindRatISSQN indRatISSQN = irSim;

  void Clear() { *this = TEmit(); }
};

class TDest {
public:
  std::string CNPJCPF;  // digits or formatted
  std::string xNome;
};

class TEntrega {
public:
  std::string xLgr;
  std::string nro;
  std::string xCpl;
  std::string xBairro;
  std::string xMun;
  std::string UF;

  bool TemDados() const;
};

// ============================================================ items
class TobsFiscoDetCollectionItem {
public:
  std::string xCampoDet;
  std::string xTextoDet;
};
class TobsFiscoDetCollection : public TCFeLista<TobsFiscoDetCollectionItem> {};

class TProd {
public:
  std::string cProd;
  std::string cEAN;
  bool EhCombustivel = false;  // fuel: price with three decimals, truncation rule
  std::string xProd;
  std::string NCM;
  std::string CEST;
  std::string CFOP;
  std::string uCom;
  Currency qCom;
  double vUnCom = 0;  // the only amount kept as a real number
  Currency vProd;
  TvuzindRegra indRegra = irArredondamento;
  Currency vDesc;
  Currency vOutro;
  Currency vItem;
  Currency vRatDesc;
  Currency vRatAcr;
  TobsFiscoDetCollection obsFiscoDet;
};

class TICMS {
public:
  TvuzOrigemMercadoria orig = oeNacional;
  TvuzCSTIcms CST = cst00;
  TvuzCSOSNIcms CSOSN = csosnVazio;
  Currency pICMS;
  Currency vICMS;
};

class TPIS {
public:
  TvuzCstPis CST = pis01;
  Currency vBC;
  Currency pPIS;
  Currency vPIS;
  Currency qBCProd;
  Currency vAliqProd;
};

class TPISST {
public:
  Currency vBc;
  Currency pPis;
  Currency qBCProd;
  Currency vAliqProd;
  Currency vPIS;
};

class TCOFINS {
public:
  TvuzCstCofins CST = cof01;
  Currency vBC;
  Currency pCOFINS;
  Currency vCOFINS;
  Currency vAliqProd;
  Currency qBCProd;
};

class TCOFINSST {
public:
  Currency vBC;
  Currency pCOFINS;
  Currency qBCProd;
  Currency vAliqProd;
  Currency vCOFINS;
};

class TISSQN {
public:
  Currency vDeducISSQN;
  Currency vBC;
  Currency vAliq;
  Currency vISSQN;
  int cMunFG = 0;
  std::string cListServ;
  std::string cServTribMun;
  int cNatOp = 0;  // above 0: a service item (ISSQN instead of ICMS)
  TvuzindIncentivo indIncFisc = iiNao;
};

class TImposto {
public:
  Currency vItem12741;  // approximate taxes of the item
  TICMS ICMS;
  TPIS PIS;
  TPISST PISST;
  TCOFINS COFINS;
  TCOFINSST COFINSST;
  TISSQN ISSQN;
};

class TDetCollectionItem {
public:
  int nItem = 0;
  TProd Prod;
  TImposto Imposto;
  std::string infAdProd;
};
class TDetCollection : public TCFeLista<TDetCollectionItem> {};

// ============================================================ totals, payments, observations
class TICMSTot {
public:
  Currency vICMS, vProd, vDesc, vPIS, vCOFINS, vPISST, vCOFINSST, vOutro;
};

class TISSQNtot {
public:
  Currency vBC, vISS, vPIS, vCOFINS, vPISST, vCOFINSST;
};

class TDescAcrEntr {
public:
  Currency vDescSubtot;
  Currency vAcresSubtot;
};

class TTotal {
public:
  TICMSTot ICMSTot;
  Currency vCFe;
  TISSQNtot ISSQNtot;
  TDescAcrEntr DescAcrEntr;
  Currency vCFeLei12741;  // approximate taxes of the document

  void Clear() { *this = TTotal(); }
};

class TMPCollectionItem {
public:
  TvuzCodigoMP cMP = mpDinheiro;
  Currency vMP;
  int cAdmC = 0;  // card administrator
};

class TMPCollection : public TCFeLista<TMPCollectionItem> {
public:
  Currency vTroco;  // change

  void Clear() {
    TCFeLista<TMPCollectionItem>::Clear();
    vTroco = Currency();
  }
};

class TobsFiscoCollectionItem {
public:
  std::string xCampo;
  std::string xTexto;
};
class TobsFiscoCollection : public TCFeLista<TobsFiscoCollectionItem> {};

class TInfAdic {
public:
  std::string infCpl;
  // The tax authority's observations inside infAdic (layout 0.07 and before).
  TobsFiscoCollection obsFisco;
};

}  // namespace vuzCFe

// ============================================================ the document
class TCFe : public vuzCFe::TDocumentoCFe<TCFe> {
public:
  bool AjustarTagNro = true;  // writer option: one- and two-digit street numbers zero-filled

  vuzCFe::TInfCFe infCFe;
  vuzCFe::Tide ide;
  vuzCFe::TEmit Emit;
  vuzCFe::TDest Dest;
  vuzCFe::TEntrega Entrega;
  vuzCFe::TDetCollection Det;
  vuzCFe::TTotal Total;
  vuzCFe::TMPCollection Pagto;
  vuzCFe::TInfAdic InfAdic;
  // The tax authority's observations of the document (layout 0.08 on).
  vuzCFe::TobsFiscoCollection obsFisco;
  TSignature signature;

  TCFe() { Clear(); }
  TCFe(const TCFe&) = delete;
  TCFe& operator=(const TCFe&) = delete;

  // Everything back to the defaults.
  void Clear();
  // Empties what one sale fills and keeps what the SAT settings preset:
  // infCFe, ide's state, model, serial, environment, CNPJ, signAC, till
  // number and the whole issuer.
  void ClearSessao();

  // The application's request (ApenasTagsAplicacao) or the whole document,
  // UTF-8 with its declaration; kept in XMLOriginal. The writer's alerts are
  // not looked at: use TCFeW for them.
  AnsiString GerarXML(bool ApenasTagsAplicacao);
  // Reads the XML (UTF-8, with or without declaration) into the document
  // through TCFeR and keeps the bytes in XMLOriginal. The reader's errors
  // reach the caller, the document then partly filled.
  void SetXMLString(const AnsiString& AValue);
  // A sale in INI form (text or file name), read over the current values;
  // items, payments and observations are appended. INI errors reach the
  // caller; a value that cannot be read empties the document and gives
  // false.
  bool LoadFromIni(const std::string& IniArquivoOuString);
};

// The owning list of documents of a batch.
class TLoteCFeCollection : public vuzCFe::TCFeLista<TCFe> {};
