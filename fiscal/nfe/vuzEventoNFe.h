// vuzEventoNFe: one NF-e / NFC-e event as it is sent (TInfEvento with its
// kind-specific detail TDetEvento) and as the authority answers it
// (TRetInfEvento), with the descriptions of the event kinds.
#pragma once

#include <string>

#include "platform/Currency.h"
#include "fiscal/dfe/vuzConversao.h"
#include "fiscal/nfe/model/vuzConversaoNFe.h"
#include "fiscal/nfe/model/vuzNFe.h"
#include "platform/DateUtils.h"

// The default conditions of use of a correction letter.
extern const char* const CCondicaoUsoCCe;

class TitemPedidoCollectionItem {
public:
  Currency qtdeItem;
  int numItem = 0;

  void Assign(const TitemPedidoCollectionItem& Source) { *this = Source; }
};
using TitemPedidoCollection = TNFeCollection<TitemPedidoCollectionItem>;

class TDestinatario {
public:
  std::string UF;
  std::string CNPJCPF;
  std::string idEstrangeiro;
  std::string IE;
};

class TDetEvento {
public:
  std::string versao;
  std::string descEvento;  // filled when read back; the writer takes the kind's
  std::string xCorrecao;
  std::string nProt;
  std::string xJust;
  int cOrgaoAutor = 0;
  TvuzTipoAutor tpAutor = taEmpresaEmitente;
  std::string verAplic;
  TDateTime dhEmi = 0;
  TvuzTipoNFe tpNF = tnEntrada;
  std::string IE;
  TDestinatario dest;
  Currency vNF;
  Currency vICMS;
  Currency vST;
  TitemPedidoCollection itemPedido;
  std::string idPedidoCancelado;
  std::string chNFeRef;
  TDateTime dhEntrega = 0;
  std::string nDoc;
  std::string xNome;
  double latGPS = 0;
  double longGPS = 0;
  std::string hashComprovante;
  TDateTime dhHashComprovante = 0;
  std::string nProtEvento;
  TautXMLCollection autXML;
  TAutorizacao tpAutorizacao = taNaoPermite;

  const std::string& xCondUso() const { return FxCondUso; }
  // An empty text stores the correction letter's default conditions.
  void SetxCondUso(const std::string& AValue);

private:
  std::string FxCondUso;
};

class TInfEvento {
public:
  std::string id;  // "ID" + event code + key + two-digit sequence; set by the writer
  TvuzTipoAmbiente tpAmb = taProducao;
  std::string CNPJ;  // the author's CNPJ or CPF
  std::string chNFe;
  TDateTime dhEvento = 0;
  TvuzTpEvento tpEvento = teNaoMapeado;
  int nSeqEvento = 0;
  std::string versaoEvento;
  TDetEvento detEvento;

  // The stored receiving body, else the state of the key (0 when the key
  // does not start with digits).
  int cOrgao() const;
  void SetcOrgao(int AValue) { FcOrgao = AValue; }
  // The text the message carries in descEvento; "" for a kind without one.
  std::string DescEvento() const;
  // The six-digit code of the kind.
  std::string TipoEvento() const;
  // The printable description of a kind; "Não Definido" for the others.
  static std::string DescricaoTipoEvento(TvuzTpEvento ATipo);

private:
  int FcOrgao = 0;
};

class TRetchNFePendCollectionItem {
public:
  std::string ChavePend;

  void Assign(const TRetchNFePendCollectionItem& Source) { *this = Source; }
};
using TRetchNFePendCollection = TNFeCollection<TRetchNFePendCollectionItem>;

// The authority's answer to one event.
class TRetInfEvento {
public:
  std::string Id;
  std::string NomeArquivo;  // the saved processed event
  TvuzTipoAmbiente tpAmb = taProducao;
  std::string verAplic;
  int cOrgao = 0;
  int cStat = 0;
  std::string xMotivo;
  std::string chNFe;
  TvuzTpEvento tpEvento = teNaoMapeado;
  std::string xEvento;
  int nSeqEvento = 0;
  std::string CNPJDest;
  std::string emailDest;
  int cOrgaoAutor = 0;
  TDateTime dhRegEvento = 0;     // as the authority wrote it
  std::string dhRegEventoUTC;    // and its UTC offset ("-03:00")
  std::string nProt;
  TRetchNFePendCollection chNFePend;
  AnsiString XML;  // the answer fragment, or the processed event once registered

  // Copies every field but the pending keys.
  void Assign(const TRetInfEvento& Source);
};

class TRetInfEventoCollectionItem {
public:
  TRetInfEvento RetInfEvento;
};
using TRetInfEventoCollection = TNFeCollection<TRetInfEventoCollectionItem>;

// One event of a batch: request, signature and answer.
class TInfEventoCollectionItem {
public:
  TInfEvento InfEvento;
  TSignature signature;
  TRetInfEvento RetInfEvento;
  std::string XML;  // the stored text the entry was read from
};
using TInfEventoCollection = TNFeCollection<TInfEventoCollectionItem>;
