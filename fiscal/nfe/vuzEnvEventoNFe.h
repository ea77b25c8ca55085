// vuzEnvEventoNFe: a batch of NF-e / NFC-e events (TEventoNFe): the
// writer of the envEvento message, the file names of batch requests, and
// the readers of a stored event and of events described in INI text.
#pragma once

#include <cstdint>
#include <string>

#include "fiscal/dfe/vuzGerador.h"
#include "fiscal/nfe/vuzEventoNFe.h"

// The batch request's file name of a kind that has none.
class EventoException : public EVexoException {
public:
  using EVexoException::EVexoException;
};

class TEventoNFe {
public:
  TGerador Gerador;
  int64_t idLote = 0;
  TInfEventoCollection Evento;
  // The layout version of every versao attribute and of verEvento ("1.00").
  std::string Versao;

  TEventoNFe() = default;
  TEventoNFe(const TEventoNFe&) = delete;
  TEventoNFe& operator=(const TEventoNFe&) = delete;

  // Writes envEvento into Gerador.ArquivoFormatoXML (emptied first), each
  // event's Id into its entry; true when the writer's alert list is empty
  // (earlier alerts count: the list is not emptied here). Problems with the
  // data are alerts, never exceptions.
  bool GerarXML();
  // The file name of a batch request of that kind; EventoException for a
  // kind outside the table.
  std::string ObterNomeArquivo(TvuzTpEvento tpEvento) const;

  // A stored event (the request or its procEventoNFe) appended to Evento;
  // the answer reader's result. The file is read as a text file.
  bool LerXML(const std::string& CaminhoArquivo);
  bool LerXMLFromString(const std::string& AXML);
  // Replaces Evento by the events of INI text (or of the INI file named);
  // with CCe every event is a correction letter.
  bool LerFromIni(const std::string& AIniString, bool CCe = false);

private:
  void GerarEvento(TInfEventoCollectionItem& Item);
  void GerarAutor(const TInfEvento& Info);
  void GerarDetalhe(const TInfEvento& Info);
  void GerarEPEC(const TInfEvento& Info);
  void GerarAutorDoEvento(const TDetEvento& Det);
  void GerarDestinatarioEPEC(const TDestinatario& Dest);
  // A fiscal date-time with the UTC offset of the state of cOrgao.
  std::string DataHora(TDateTime Valor, int cOrgao) const;
};
