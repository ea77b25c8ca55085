// The exchanges with the tax authority the till keeps (the request and the
// answer of each send of a document or of an event, of each protocol query
// and of each status request), the audit trail a shop needs when the
// authority disputes a document. The NF-e component saves them under names
// every exchange of their kind repeats: a send under the batch's number
// ("1-env-lot.xml", "1-pro-lot.xml", "1-ped-eve.xml", "1-eve.xml"), a query
// under the document's key ("<key>-ped-sit.xml", "<key>-sit.xml"), a status
// request under the second it was written ("<time>-ped-sta.xml", its answer
// maybe a second later). Each exchange is therefore renamed as soon as it
// ends, its request and answer under one name no later exchange takes, and
// the next one keeps its own beside it.
#pragma once

#include <string>

#include "fiscal/dfe/VexoDFe.h"
#include "platform/DateUtils.h"

class TDFeWebService;
class TNFeConsulta;
class TNFeStatusServico;
class TVexoNFe;

// While it lives, one exchange; when it ends (whatever came of it) the
// files it kept in the component's save folder become
// "<chave>-<yyyymmddhhnnsszzz>-<name>.xml" ("<yyyymmddhhnnsszzz>-<name>.xml"
// without a key), with "-2", "-3"... after the time should an earlier
// exchange have ended in the same millisecond. A file that cannot be
// renamed is logged with its cause and left where it is: the exchange's
// outcome stands. No caller waits for them: they are written, and renamed,
// after its wait (TRegistrosAdiados), and none is read back.
class TArquivosDoEnvio {
public:
  // A send of batch `lote` about the document of key `chave`: every file
  // "<lote>-<name>.xml".
  TArquivosDoEnvio(TVexoNFe& nfe, std::string lote, std::string chave);
  // A call of `servico` about the document of key `chave` (empty: none):
  // its request and answer ("<prefix>-<ArqEnv>.xml", "<prefix>-<ArqResp>.xml"
  // and their "-soap" texts), the prefix `prefixo` or, empty, any second
  // the call lasted.
  TArquivosDoEnvio(TVexoNFe& nfe, const TDFeWebService& servico, std::string prefixo, std::string chave);
  ~TArquivosDoEnvio();
  TArquivosDoEnvio(const TArquivosDoEnvio&) = delete;
  TArquivosDoEnvio& operator=(const TArquivosDoEnvio&) = delete;

private:
  TVexoNFe& FNFe;
  const TDFeWebService* FServico = nullptr;
  const std::string FPrefixo, FChave;
  const TDateTime FInicio;
  const TRegistrosAdiados FAdiados;
};

// The protocol query of the document of key `chave`, its exchange kept.
// Raises as the query does.
TNFeConsulta& ConsultaGuardada(TVexoNFe& nfe, const std::string& chave);
// The authority's service status asked, its exchange kept. Raises as the
// request does.
TNFeStatusServico& StatusGuardado(TVexoNFe& nfe);
