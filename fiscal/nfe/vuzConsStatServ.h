// vuzConsStatServ: the service-status request (consStatServ) and the
// reader of its answer (retConsStatServ).
#pragma once

#include <string>

#include "fiscal/dfe/vuzConversao.h"
#include "fiscal/dfe/vuzGerador.h"
#include "fiscal/dfe/vuzLeitor.h"
#include "platform/DateUtils.h"

class TConsStatServ {
public:
  TGerador Gerador;
  TvuzTipoAmbiente tpAmb = taHomologacao;
  int cUF = 0;
  std::string Versao;          // "4.00"
  std::string NameSpace;       // the xmlns attribute, written as given
  std::string SufixoGrupo;     // after "consStatServ"; empty for the NF-e
  bool GerarcUF = true;

  // True when the writer raised no alert.
  bool GerarXML();
  // The current date-time as 14 digits + "-ped-sta.xml".
  std::string ObterNomeArquivo() const;
};

class TRetConsStatServ {
public:
  explicit TRetConsStatServ(std::string ASufixoGrupo = "") : FSufixoGrupo(std::move(ASufixoGrupo)) {}

  TLeitor Leitor;
  std::string versao;
  TvuzTipoAmbiente tpAmb = taHomologacao;
  std::string verAplic;
  int cStat = 0;
  std::string xMotivo;
  int cUF = 0;
  TDateTime dhRecbto = 0;
  int TMed = 0;
  TDateTime dhRetorno = 0;
  std::string xObs;

  // False when the group is missing or reading failed.
  bool LerXml();

private:
  std::string FSufixoGrupo;
};
