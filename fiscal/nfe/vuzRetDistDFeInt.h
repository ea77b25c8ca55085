// vuzRetDistDFeInt: the answer of the national DF-e distribution
// (retDistDFeInt): each distributed document (docZip) unpacked from its
// Base64 and compressed form and read: the summary of a document (resNFe)
// or of an event (resEvento), a processed document (nfeProc) or a
// processed event (procEventoNFe).
#pragma once

#include <memory>
#include <string>

#include "platform/Currency.h"
#include "fiscal/base/VexoBase.h"
#include "fiscal/dfe/vuzConversao.h"
#include "fiscal/dfe/vuzLeitor.h"
#include "platform/DateUtils.h"

// The summary of a document, or what the distribution reads of a processed
// one.
class TresDFe {
public:
  std::string chDFe;
  std::string CNPJCPF;
  std::string xNome;
  std::string IE;
  TDateTime dhEmi = 0;
  TvuzTipoNFe tpNF = tnEntrada;
  Currency vNF;
  std::string digVal;
  std::string nProt;
  TDateTime dhRecbto = 0;
  TSituacaoDFe cSitDFe = snAutorizado;
};

// The summary of an event.
class TresEvento {
public:
  int cOrgao = 0;
  std::string CNPJCPF;
  std::string chDFe;
  TDateTime dhEvento = 0;
  TvuzTpEvento tpEvento = teNaoMapeado;
  int nSeqEvento = 0;
  std::string xEvento;
  TDateTime dhRecbto = 0;
  std::string nProt;
};

class TDetEventoCTe {
public:
  std::string chCTe;
  TpcteModal modal = mdRodoviario;
  TDateTime dhEmi = 0;
  std::string nProt;
  TDateTime dhRecbto = 0;
};

class TDetEventoEmit {
public:
  std::string CNPJ;
  std::string IE;
  std::string xNome;
};

class TitensAverbadosCollectionItem {
public:
  TDateTime dhEmbarque = 0;
  TDateTime dhAverbacao = 0;
  std::string nDue;
  int nItem = 0;
  int nItemDue = 0;
  int qItem = 0;
  int motAlteracao = 0;
};

class TitensAverbadosCollection : public TVexoObjectList<TitensAverbadosCollectionItem> {
public:
  TitensAverbadosCollectionItem* New();
};

class TprocEvento_DetEvento {
public:
  std::string versao;
  std::string descEvento;
  std::string nProt;
  std::string xJust;
  std::string xCorrecao;
  int tpAutor = 0;
  std::string verAplic;
  TDetEventoCTe CTe;
  TDetEventoEmit Emit;  // tag emit ("emit" is a macro of Qt, whose printouts include this)

  TitensAverbadosCollection& itensAverbados() { return *FitensAverbados; }
  // The list given takes the place of the one held.
  void SetitensAverbados(std::unique_ptr<TitensAverbadosCollection> AValue) { FitensAverbados = std::move(AValue); }

private:
  std::unique_ptr<TitensAverbadosCollection> FitensAverbados = std::make_unique<TitensAverbadosCollection>();
};

class TprocEvento_RetInfEvento {
public:
  std::string Id;
  TvuzTipoAmbiente tpAmb = taHomologacao;
  std::string verAplic;
  int cOrgao = 0;
  int cStat = 0;
  std::string xMotivo;
  std::string chDFe;
  TvuzTpEvento tpEvento = teNaoMapeado;
  std::string xEvento;
  int nSeqEvento = 0;
  std::string CNPJDest;
  std::string emailDest;
  int cOrgaoAutor = 0;
  TDateTime dhRegEvento = 0;
  std::string nProt;
};

// A processed event.
class TprocEvento {
public:
  std::string Id;
  int cOrgao = 0;
  TvuzTipoAmbiente tpAmb = taHomologacao;
  std::string CNPJ;
  std::string chDFe;
  TDateTime dhEvento = 0;
  TvuzTpEvento tpEvento = teNaoMapeado;
  int nSeqEvento = 0;
  std::string verEvento;
  TprocEvento_DetEvento detEvento;
  TprocEvento_RetInfEvento RetinfEvento;
};

// One distributed document.
class TdocZipCollectionItem {
public:
  std::string NSU;
  TSchemaDFe schema = schresNFe;
  std::string InfZip;  // the compressed content as received (Base64)
  TresDFe resDFe;
  TresEvento resEvento;
  TprocEvento procEvento;
  std::string XML;      // the document, with an XML declaration
  std::string NomeArq;  // full name of the file it was saved to; "" when not saved
};

class TdocZipCollection : public TVexoObjectList<TdocZipCollectionItem> {
public:
  TdocZipCollectionItem* New();
};

class TRetDistDFeInt {
public:
  // ATpDFe: the document family's name ("NFe"), which forms the tag names.
  explicit TRetDistDFeInt(std::string ATpDFe);

  TLeitor Leitor;  // the caller puts the text in Leitor.Arquivo
  std::string versao;
  TvuzTipoAmbiente tpAmb = taHomologacao;
  std::string verAplic;
  int cStat = 0;
  std::string xMotivo;
  TDateTime dhResp = 0;
  std::string ultNSU;
  std::string maxNSU;
  std::string XML;  // a copy of the text read

  TdocZipCollection& docZip() { return *FdocZip; }
  // The list given takes the place of the one held.
  void SetdocZip(std::unique_ptr<TdocZipCollection> AValue) { FdocZip = std::move(AValue); }
  const std::string& tpDFe() const { return FtpDFe; }

  // False without retDistDFeInt. A document that cannot be unpacked or
  // read (an unknown schema, damaged Base64 or compressed data) raises
  // Exception with the cause: a distribution is never read in part.
  bool LerXml();
  // The file's text read as an answer.
  bool LerXMLFromFile(const std::string& CaminhoArquivo);

private:
  void LerDocumento(TdocZipCollectionItem& Item);
  void LerResumoDFe(TLeitor& Documento, TdocZipCollectionItem& Item);
  void LerResumoEvento(TLeitor& Documento, TdocZipCollectionItem& Item);
  void LerDFeProcessado(TLeitor& Documento, TdocZipCollectionItem& Item);
  void LerEventoProcessado(TLeitor& Documento, TdocZipCollectionItem& Item);
  TvuzTpEvento LerTipoEvento(TLeitor& Documento);

  std::unique_ptr<TdocZipCollection> FdocZip = std::make_unique<TdocZipCollection>();
  std::string FtpDFe;
};
