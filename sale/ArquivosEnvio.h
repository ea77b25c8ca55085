// The exchanges with the tax authority the till keeps (the request and the
// answer of each send of a document or of an event), the audit trail a
// shop needs when the authority disputes a document. The NF-e component
// saves them under the batch's number ("1-env-lot.xml", "1-pro-lot.xml",
// "1-ped-eve.xml", "1-eve.xml"), which every send of the till repeats; each
// exchange is therefore renamed after the document's key and the time as
// soon as it ends, and the next one keeps its own beside it.
#pragma once

#include <string>

class TVexoNFe;

// While it lives, a send of batch `lote` about the document of key `chave`;
// when it ends (whatever came of the send) the files the send kept in the
// component's save folder, "<lote>-<name>.xml", become
// "<chave>-<yyyymmddhhnnsszzz>-<name>.xml". A file that cannot be renamed is
// logged with its cause and left where it is: the send's outcome stands.
class TArquivosDoEnvio {
public:
  TArquivosDoEnvio(TVexoNFe& nfe, std::string lote, std::string chave);
  ~TArquivosDoEnvio();
  TArquivosDoEnvio(const TArquivosDoEnvio&) = delete;
  TArquivosDoEnvio& operator=(const TArquivosDoEnvio&) = delete;

private:
  TVexoNFe& FNFe;
  const std::string FLote, FChave;
};
