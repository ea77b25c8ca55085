/*
 * Writes a cancellation document as XML in one of two forms: the application's request, or the
 * whole cancellation. GerarXml resets the output text, stores the chosen form and calls the group
 * methods in layout order. They append to the same Gerador, so the order of calls is the order of
 * the tags, and they ask Completo which fields belong to the form. Problems in the data collect as
 * alerts while the writing goes on.
 */
#include "sat/vuzCFeCancW.h"

#include "fiscal/base/VexoUtil.h"
#include "fiscal/dfe/vuzAuxiliar.h"

TCFeCancW::TCFeCancW(TCFeCanc& AOwner) : CFeCanc(AOwner) {
  Gerador.FIgnorarTagNivel = std::string(vuzCFeW::CIgnorarTagNivel);
}

std::string TCFeCancW::ObterNomeArquivo() const { return OnlyNumber(CFeCanc.infCFe.ID) + "-can-cfe.xml"; }

bool TCFeCancW::GerarXml(bool AApenasTagsAplicacao) {
  Gerador.LayoutArquivoTXT.Clear();
  Gerador.ArquivoFormatoXML = std::string(CUTF8DeclaracaoXML);
  if (Gerador.Opcoes.IdentarXML) Gerador.ArquivoFormatoXML += sLineBreak;
  Gerador.ArquivoFormatoTXT.clear();
  // Set before the first group, since Completo answers from it.
  ApenasTagsAplicacao = AApenasTagsAplicacao;

  const vuzCFeCanc::TInfCFe& inf = CFeCanc.infCFe;
  Gerador.wGrupo("CFeCanc");
  std::string infCFe = "infCFe";
  // The whole cancellation has versao, Id and chCanc as attributes; the request carries chCanc
  // alone.
  if (Completo()) {
    // One more blank after the values of versao and Id.
    infCFe += vuzCFeW::Atributo("versao", FloatToString(inf.versao, '.', "0.00")) + " ";
    infCFe += vuzCFeW::Atributo("Id", inf.ID) + " ";
  }
  infCFe += vuzCFeW::Atributo("chCanc", inf.chCanc);
  Gerador.wGrupo(infCFe, "A01");
  if (Completo()) {
    Gerador.wCampo(tcDatCFe, "A07", "dEmi", 10, 10, 0, TvuzValor::DataHora(inf.dhEmi), "Data de emissão");
    Gerador.wCampo(tcHorCFe, "A08", "hEmi", 8, 8, 0, TvuzValor::DataHora(inf.dhEmi), "Hora de emissão");
  }
  GerarIde();
  GerarEmit();
  GerarDest();
  GerarTotal();
  GerarInfAdic();
  Gerador.wGrupo("/infCFe");
  // Written after infCFe is closed and before CFeCanc is, so the signature is a sibling of infCFe.
  vuzCFeW::GerarAssinatura(Gerador, CFeCanc.signature, Opcoes.GerarTagAssinatura, inf.ID);
  Gerador.wGrupo("/CFeCanc");
  return Gerador.ListaDeAlertas.Count() == 0;
}

void TCFeCancW::GerarIde() {
  const vuzCFeCanc::Tide& ide = CFeCanc.ide;
  Gerador.wGrupo("ide", "B01");
  if (Completo()) {
    Gerador.wCampo(tcInt, "B02", "cUF", 2, 2, 1, ide.cUF, "Código do UF (Unidade da Federação)");
    // An unknown state code adds an alert; it does not stop the writing.
    if (!ValidarCodigoUF(ide.cUF))
      Gerador.wAlerta("B02", "cUF", "Código do UF (Unidade da Federação)", "Conteúdo inválido");
    // Six digits; a longer number keeps its last six.
    Gerador.wCampo(tcStr, "B03", "cNF", 6, 6, 1, vuzAuxiliar::IntToStrZero(ide.cNF, 6),
                   "Número da Nota Fiscal Eletrônica");
    Gerador.wCampo(tcInt, "B04", "mod", 2, 2, 1, ide.modelo, "Modelo");
    Gerador.wCampo(tcInt, "B05", "nserieSAT", 9, 9, 1, ide.nserieSAT, "Série do Documento Fiscal");
    // The number 42 is handed over as "000042", which meets the six-character size.
    Gerador.wCampo(tcInt, "B06", "nCFe", 6, 6, 1, vuzAuxiliar::IntToStrZero(ide.nCFe, 6),
                   "Número do Cupom Fiscal Eletronico");
    Gerador.wCampo(tcDatCFe, "B07", "dEmi", 10, 10, 1, TvuzValor::DataHora(ide.dhEmi), "Data de emissão");
    Gerador.wCampo(tcHorCFe, "B08", "hEmi", 8, 8, 0, TvuzValor::DataHora(ide.dhEmi), "Hora de emissão");
    Gerador.wCampo(tcInt, "B09", "cDV", 1, 1, 1, ide.cDV, "Digito Verificador");
  }
  // The fields from here to numeroCaixa, apart from the QR signature, go into both forms.
  Gerador.wCampoCNPJCPF("B10", "B10", ide.CNPJ);
  Gerador.wCampo(tcStr, "B11", "signAC", 344, 344, 1, ide.signAC, "Assinatura do Aplicativo Comercial");
  if (Completo())
    Gerador.wCampo(tcStr, "B12", "assinaturaQRCODE", 441, 441, 1, ide.assinaturaQRCODE,
                   "Assinatura Digital para uso em QRCODE");
  Gerador.wCampo(tcInt, "B13", "numeroCaixa", 3, 3, 1, ide.numeroCaixa,
                 "Número do Caixa ao qual o SAT está conectado");
  Gerador.wGrupo("/ide");
}

// In the request emit is an empty group.
void TCFeCancW::GerarEmit() {
  Gerador.wGrupo("emit", "C01");
  if (Completo()) {
    const vuzCFeCanc::TEmit& emit = CFeCanc.Emit;
    Gerador.wCampoCNPJCPF("C02", "C02", emit.CNPJ);
    Gerador.wCampo(tcStr, "C03", "xNome", 1, 60, 1, emit.xNome, "Razão Social ou Nome");
    Gerador.wCampo(tcStr, "C04", "xFant", 1, 60, 0, emit.xFant, "Razão Social ou Nome");
    vuzCFeW::GerarEnderEmit(Gerador, emit.EnderEmit, Opcoes.AjustarTagNro, 1);
    Gerador.wCampo(tcStrOrig, "C12", "IE", 2, 14, 1, vuzCFeW::IEParaEscrita(emit.IE), "Inscrição Estadual");
    Gerador.wCampo(tcStr, "C13", "IM", 1, 15, 0, emit.IM, "Inscrição Municipal");
  }
  Gerador.wGrupo("/emit");
}

// The group is written even when no consumer is named. A request at versao 0.06 gives the
// consumer's number and one at 0.08 does not; a whole cancellation gives it at any version.
void TCFeCancW::GerarDest() {
  Gerador.wGrupo("dest", "E01");
  // The request names the consumer only in the layouts before 0.07.
  if (Completo() || CFeCanc.infCFe.versao < 0.07) {
    const std::string& doc = CFeCanc.Dest.CNPJCPF;
    if (!Trim(doc).empty()) Gerador.wCampoCNPJCPF("E02", "E03", doc, false);
  }
  Gerador.wGrupo("/dest");
}

void TCFeCancW::GerarTotal() {
  Gerador.wGrupo("total", "W01");
  if (Completo()) Gerador.wCampo(tcDe2, "W11", "vCFe", 1, 15, 1, CFeCanc.Total.vCFe, "Valor Total do CF-e");
  Gerador.wGrupo("/total");
}

void TCFeCancW::GerarInfAdic() {
  const vuzCFe::TobsFiscoCollection& obs = CFeCanc.InfAdic.obsFisco;
  // Without observations the group is left out altogether. A request made from a document that has
  // some writes the group with nothing inside.
  if (obs.Count() == 0) return;
  Gerador.wGrupo("infAdic", "Z01");
  // The observations stay inside infAdic at every version; from 0.08 on only the ID passed for
  // their group changes.
  if (Completo())
    vuzCFeW::GerarObsFisco(Gerador, obs, "Z03", "Z04", CFeCanc.infCFe.versao >= 0.08 ? "ZA02" : "Z04", "Z05");
  Gerador.wGrupo("/infAdic");
}
