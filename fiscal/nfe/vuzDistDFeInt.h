// vuzDistDFeInt: the request of the national DF-e distribution
// (distDFeInt): the documents of interest to a CNPJ or CPF after the last
// NSU received, of one NSU, or of one access key.
#pragma once

#include <string>

#include "fiscal/dfe/vuzConversao.h"
#include "fiscal/dfe/vuzGerador.h"

class TDistDFeInt {
public:
  // The names the document family uses: the namespace attribute as written
  // ("xmlns=\"...\""), the outer group ("nfeDadosMsg"; none when empty) and
  // the key's group and tag ("consChNFe", "chNFe").
  TDistDFeInt(std::string AVersao, std::string ANameSpace, std::string AtagGrupoMsg, std::string AtagconsChDFe,
              std::string AtagchDFe, bool AGerarcUFAutor);

  TGerador Gerador;
  TvuzTipoAmbiente tpAmb = taHomologacao;
  int cUFAutor = 0;  // left out when 0
  std::string CNPJCPF;
  // Exactly one query is written: NSU, else Chave, else ultNSU.
  std::string ultNSU;
  std::string NSU;
  std::string Chave;

  // Writes the request into Gerador.ArquivoFormatoXML; true without alerts.
  bool GerarXML();
  // The current date-time as 14 digits + "-con-dist-dfe.xml".
  std::string ObterNomeArquivo() const;

private:
  std::string FVersao;
  std::string FNameSpace;
  std::string FtagGrupoMsg;
  std::string FtagconsChDFe;
  std::string FtagchDFe;
  bool FGerarcUFAutor;
};
