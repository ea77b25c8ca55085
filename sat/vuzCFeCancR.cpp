/*
 * Fills a cancellation document from its XML, group by group. Each rExtrai call selects a group
 * and the field reads after it look in that selection, so a read has to follow the extraction of
 * its own group. A group absent from the XML leaves what Clear left. The signature comes last, its
 * helper setting the reader back to the whole text.
 */
#include "sat/vuzCFeCancR.h"

#include "fiscal/base/VexoUtil.h"
#include "sat/vuzCFeR.h"

TCFeCancR::TCFeCancR(TCFeCanc& AOwner) : CFeCanc(AOwner) {}

bool TCFeCancR::LerXml() {
  auto texto = [&](std::string_view TAG) { return Leitor.rCampo(tcStr, TAG).AsString(); };
  auto inteiro = [&](std::string_view TAG) { return Leitor.rCampo(tcInt, TAG).AsInteger(); };
  auto data = [&](std::string_view TAG) { return Leitor.rCampo(tcDatCFe, TAG).AsDateTime(); };
  auto hora = [&](std::string_view TAG) { return Leitor.rCampo(tcHorCFe, TAG).AsDateTime(); };

  // Clear spares infCFe's date and time; they are replaced below once the infCFe group is found.
  CFeCanc.Clear();
  Leitor.Grupo = Leitor.Arquivo;

  if (!Leitor.rExtrai(1, "infCFe").empty()) {
    vuzCFeCanc::TInfCFe& inf = CFeCanc.infCFe;
    inf.ID = vuzCFeR::ChaveDoId(Leitor.rAtributo("Id=", "infCFe").AsString());
    // A version that is absent or not a number becomes 0, which the writer then treats as a layout
    // before 0.07.
    inf.versao = StringToFloatDef(Leitor.rAtributo("versao=", "infCFe").AsString(), 0);
    inf.chCanc = Leitor.rAtributo("chCanc=", "infCFe").AsString();
    // The dEmi and hEmi before ide, when there: never the ones of ide.
    inf.SetdEmi(Leitor.rCampo(tcDatCFe, "dEmi", "ide").AsDateTime());
    inf.SethEmi(Leitor.rCampo(tcHorCFe, "hEmi", "ide").AsDateTime());
  }

  if (!Leitor.rExtrai(1, "ide").empty()) {
    vuzCFeCanc::Tide& ide = CFeCanc.ide;
    ide.cUF = inteiro("cUF");
    ide.cNF = inteiro("cNF");
    ide.modelo = inteiro("mod");
    ide.nserieSAT = inteiro("nserieSAT");
    ide.nCFe = inteiro("nCFe");
    ide.cDV = inteiro("cDV");
    ide.numeroCaixa = inteiro("numeroCaixa");
    ide.SetdEmi(data("dEmi"));
    ide.SethEmi(hora("hEmi"));
    // Written as CPF when it has 11 digits: read back as it was written.
    ide.CNPJ = Leitor.rCampoCNPJCPF();
    ide.signAC = texto("signAC");
    ide.assinaturaQRCODE = texto("assinaturaQRCODE");
  }

  if (!Leitor.rExtrai(1, "emit").empty()) {
    vuzCFeCanc::TEmit& emit = CFeCanc.Emit;
    emit.CNPJ = Leitor.rCampoCNPJCPF();
    emit.xNome = texto("xNome");
    emit.xFant = texto("xFant");
    emit.IE = texto("IE");
    emit.IM = texto("IM");
    // The issuer's own fields are read before this, because the selection now narrows to the
    // address.
    if (!Leitor.rExtrai(2, "enderEmit").empty()) {
      vuzCFe::TenderEmit& ender = emit.EnderEmit;
      ender.xLgr = texto("xLgr");
      ender.nro = texto("nro");
      ender.xCpl = texto("xCpl");
      ender.xBairro = texto("xBairro");
      ender.xMun = texto("xMun");
      ender.CEP = inteiro("CEP");
    }
  }

  if (!Leitor.rExtrai(1, "dest").empty()) CFeCanc.Dest.CNPJCPF = Leitor.rCampoCNPJCPF();
  if (!Leitor.rExtrai(1, "total").empty()) CFeCanc.Total.vCFe = vuzCFeR::Valor(Leitor, "vCFe");

  if (!Leitor.rExtrai(1, "infAdic").empty()) {
    // One item is added for each obsFisco found, its name taken from the attribute and its text
    // from the tag inside.
    Leitor.rExtraiCada(2, "obsFisco", "", [&](int) {
      vuzCFe::TobsFiscoCollectionItem* obs = CFeCanc.InfAdic.obsFisco.New();
      obs->xCampo = Leitor.rAtributo("xCampo=", "obsFisco").AsString();
      obs->xTexto = texto("xTexto");
    });
  }

  vuzCFeR::LerAssinatura(Leitor, CFeCanc.signature);
  return true;
}
