// vuzCFeW: the writer of the CF-e-SAT XML. It writes either the application's
// request (the fields the commercial application supplies; the SAT completes,
// signs and authorises it) or the whole document. Problems in the data never
// stop it: each is one line in Gerador.ListaDeAlertas, and GerarXml succeeds
// exactly when that list is empty. The text carries no XML declaration.
#pragma once

#include <string>
#include <string_view>

#include "fiscal/dfe/vuzConversao.h"
#include "fiscal/dfe/vuzGerador.h"
#include "sat/vuzCFe.h"

namespace vuzCFeW {

// The options of the CF-e writers (the cancellation's too), apart from
// those of their TGerador.
class TGeradorOpcoes {
public:
  bool AjustarTagNro = true;  // street numbers through ExecutarAjusteTagNro
  bool GerarTagIPIparaNaoTributado = true;
  bool GerarTXTSimultaneamente = false;
  bool NormatizarMunicipios = false;
  TvuzTagAssinatura GerarTagAssinatura = taSomenteSeAssinada;
  std::string PathArquivoMunicipios;
  bool ValidarInscricoes = false;
  bool ValidarListaServicos = false;  // cListServ looked up in the service list
};

// Groups the field writer leaves out of the path it reports in alerts.
inline constexpr std::string_view CIgnorarTagNivel = "|?xml version|CFe xmlns|infCFe versao|obsCont|obsFisco|";

// One attribute of a start tag: a blank, the name, "=" and the value
// escaped, in double quotes.
std::string Atributo(std::string_view Nome, std::string_view Valor);
// The signature block of a CF-e or cancellation when the rule asks for it,
// appended to the writer's text; its reference URI is the key's digits.
void GerarAssinatura(TGerador& Gerador, TSignature& Signature, TvuzTagAssinatura Regra, const std::string& ID);
// The issuer's state registration: digits only, blank-filled to 12 for the
// size checks (the text filter trims the blanks again).
std::string IEParaEscrita(std::string_view IE);
// The issuer's address (group enderEmit); Ocorrencia is that of all its
// fields but xCpl: optional in the CF-e, required in the cancellation.
void GerarEnderEmit(TGerador& Gerador, const vuzCFe::TenderEmit& Ender, bool AjustarTagNro, int16_t Ocorrencia);
// The street number as it will be written, zero-filled (AjustarTagNro) by
// what the writer's text filter leaves of it.
std::string NroAjustado(const TGerador& Gerador, bool AjustarTagNro, std::string_view Nro);
// A list of tax authority's observations, each an obsFisco element with its
// xCampo attribute; the IDs of the count alert, of the xCampo alerts, of the
// group and of xTexto.
void GerarObsFisco(TGerador& Gerador, const vuzCFe::TobsFiscoCollection& Lista, std::string_view IDLista,
                   std::string_view IDCampo, std::string_view IDGrupo, std::string_view IDTexto);

}  // namespace vuzCFeW

class TCFeW {
public:
  TGerador Gerador;
  TCFe& CFe;  // not owned
  vuzCFeW::TGeradorOpcoes Opcoes;
  bool ApenasTagsAplicacao = false;

  explicit TCFeW(TCFe& AOwner);
  TCFeW(const TCFeW&) = delete;
  TCFeW& operator=(const TCFeW&) = delete;

  // Writes the request or the whole document into Gerador.ArquivoFormatoXML;
  // true when no alert was raised.
  bool GerarXml(bool AApenasTagsAplicacao);
  // The key's digits + "-cfe.xml".
  std::string ObterNomeArquivo() const;

private:
  bool Completo() const { return !ApenasTagsAplicacao; }
  bool Versao008() const;  // versaoDadosEnt 0.08 or later
  bool Versao007() const;  // versaoDadosEnt 0.07 or earlier

  void GerarInfCFe();
  void GerarIde();
  void GerarEmit();
  void GerarEmitEnderEmit();
  void GerarDest();
  void GerarEntrega();
  void GerarDet();
  void GerarDetProd(vuzCFe::TDetCollectionItem& Item);
  void GerarDetobsFiscoDet(const vuzCFe::TProd& Prod);
  void GerarDetImposto(const vuzCFe::TDetCollectionItem& Item);
  void GerarDetImpostoICMS(const vuzCFe::TICMS& ICMS);
  void GerarDetImpostoPIS(const vuzCFe::TPIS& PIS);
  void GerarDetImpostoPISST(const vuzCFe::TPISST& PISST);
  void GerarDetImpostoCOFINS(const vuzCFe::TCOFINS& COFINS);
  void GerarDetImpostoCOFINSST(const vuzCFe::TCOFINSST& COFINSST);
  void GerarDetImpostoISSQN(const vuzCFe::TISSQN& ISSQN);
  void GerarTotal();
  void GerarTotalICMSTotal();
  void GerarTotalISSQNtot();
  void GerarDescAcrEntr();
  void GerarPagto();
  void GerarInfAdic();
  void GerarInfAdicObsFisco();
  void GerarCFeObsFisco();
};
