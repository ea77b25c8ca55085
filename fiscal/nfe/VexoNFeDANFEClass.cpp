/*
 * Links a DANFE printer to one NF-e component and turns document fields into the texts that get
 * printed. The link is held on both sides: SetVexoNFE changes both ends, the destructor clears the
 * component's end and NotificarRemocao clears the printer's. Apart from the cancelled variant,
 * which sets a flag and delegates to ImprimirDANFE, the print operations here only raise an error
 * naming the operation and class, so a report printer has to override them. The text builders read
 * the public option fields at call time, so options must be set before printing starts.
 */
#include "fiscal/nfe/VexoNFeDANFEClass.h"

#include "fiscal/base/StrUtilsEx.h"
#include "fiscal/base/VexoUtil.h"
#include "fiscal/base/VexoValidador.h"
#include "fiscal/nfe/VexoNFe.h"

TVexoDFeDANFeReport::TVexoDFeDANFeReport(TVexoComponent* AOwner) : TVexoDFeReport(AOwner) {}

// The component is told to drop its printer only if it still points to this one; a different
// printer linked since then is left alone.
TVexoDFeDANFeReport::~TVexoDFeDANFeReport() {
  if (FVexoNFe != nullptr && FVexoNFe->DANFE() == this) FVexoNFe->SetDANFE(nullptr);
}

void TVexoDFeDANFeReport::SetVexoNFE(TVexoComponent* AValue) {
  // FVexoNFe is assigned before SetDANFE is called below, so a nested call with the same component
  // would end here instead of looping.
  if (AValue == FVexoNFe) return;
  auto* nfe = dynamic_cast<TVexoNFe*>(AValue);
  // Null passes this check and means unlinking. The check stands before any assignment, so a
  // refused component changes nothing.
  if (AValue != nullptr && nfe == nullptr) throw EVexoNFeException("VexoDANFE.NFE deve ser do tipo TVexoNFe");
  TVexoNFe* antigo = FVexoNFe;
  FVexoNFe = nfe;
  if (antigo != nullptr && antigo->DANFE() != nullptr) antigo->SetDANFE(nullptr);
  if (nfe != nullptr) nfe->SetDANFE(this);
}

// Only the pointer is compared and dropped. The component is not called, because it is already
// being destroyed.
void TVexoDFeDANFeReport::NotificarRemocao(const TVexoComponent* AComponente) {
  if (AComponente != nullptr && AComponente == FVexoNFe) FVexoNFe = nullptr;
}

// ============================================================ print operations
void TVexoDFeDANFeReport::ErroAbstract(const std::string& NomeProcedure) const {
  throw EVexoNFeException(NomeProcedure + " não implementado em: " + ClassName());
}

void TVexoDFeDANFeReport::ImprimirDANFE(TNFe*) { ErroAbstract("ImprimirDANFE"); }

void TVexoDFeDANFeReport::ImprimirDANFECancelado(TNFe* ANFe) {
  Cancelada = true;
  // The flag is lowered by a destructor so that this also happens when ImprimirDANFE throws, as
  // the base version does. Otherwise the next ordinary print would come out as cancelled.
  struct TRestaurar {
    bool& Cancelada;
    ~TRestaurar() { Cancelada = false; }
  } restaurar{Cancelada};
  ImprimirDANFE(ANFe);
}

void TVexoDFeDANFeReport::ImprimirDANFEResumido(TNFe*) { ErroAbstract("ImprimirDANFEResumido"); }
void TVexoDFeDANFeReport::ImprimirDANFEPDF(TNFe*) { ErroAbstract("ImprimirDANFEPDF"); }
void TVexoDFeDANFeReport::ImprimirDANFEPDF(std::stringstream&, TNFe*) { ErroAbstract("ImprimirDANFEPDF"); }
void TVexoDFeDANFeReport::ImprimirDANFEResumidoPDF(TNFe*) { ErroAbstract("ImprimirDANFEResumidoPDF"); }
void TVexoDFeDANFeReport::ImprimirDANFEResumidoPDF(std::stringstream&, TNFe*) {
  ErroAbstract("ImprimirDANFEResumidoPDF");
}
void TVexoDFeDANFeReport::ImprimirEVENTO(TNFe*) { ErroAbstract("ImprimirEVENTO"); }
void TVexoDFeDANFeReport::ImprimirEVENTOPDF(TNFe*) { ErroAbstract("ImprimirEVENTOPDF"); }
void TVexoDFeDANFeReport::ImprimirEVENTOPDF(std::stringstream&, TNFe*) { ErroAbstract("ImprimirEVENTOPDF"); }
void TVexoDFeDANFeReport::ImprimirINUTILIZACAO(TNFe*) { ErroAbstract("ImprimirINUTILIZACAO"); }
void TVexoDFeDANFeReport::ImprimirINUTILIZACAOPDF(TNFe*) { ErroAbstract("ImprimirINUTILIZACAOPDF"); }
void TVexoDFeDANFeReport::ImprimirINUTILIZACAOPDF(std::stringstream&, TNFe*) {
  ErroAbstract("ImprimirINUTILIZACAOPDF");
}

std::string TVexoDFeDANFeReport::GetSeparadorPathPDF(const std::string& aInitialPath) {
  // With no linked component or no loaded document there is nothing to derive a folder from, so
  // the path comes back unchanged.
  if (FVexoNFe == nullptr || FVexoNFe->NotasFiscais().Count() == 0) return aInitialPath;
  const TNFe& nfe = FVexoNFe->NotasFiscais().Items(0)->NFe;
  TArquivosConfNFe& arquivos = FVexoNFe->Configuracoes().Arquivos();
  // Folders follow the issue date or today's date, depending on the setting.
  const TDateTime data = arquivos.EmissaoPathNFe ? nfe.Ide.dEmi : Now();
  std::string literal;
  if (arquivos.AdicionarLiteral) {
    switch (nfe.Ide.modelo) {
      // A document whose model is not filled in takes the name from the component's configured
      // model. Models other than 0, 55 and 65 leave the literal empty.
      case 0: literal = FVexoNFe->GetNomeModeloDFe(); break;
      case 55: literal = "NFe"; break;
      case 65: literal = "NFCe"; break;
      default: break;
    }
  }
  return arquivos.GetPath(aInitialPath, literal, nfe.Emit.CNPJCPF, nfe.Emit.IE, data);
}

// ============================================================ the printed texts
std::string TVexoDFeDANFeReport::SeparadorDetalhamentos() { return QuebraLinhaEmDetalhamentos ? "\r\n" : " - "; }

// The EAN replaces the product code only when the option is on and the trimmed value is neither
// empty nor "SEM GTIN". With the option on, "SEM GTIN" and "A1" print "A1".
std::string TVexoDFeDANFeReport::ManterCodigo(const std::string& cEAN, const std::string& cProd) {
  const std::string ean = Trim(cEAN);
  if (ImprimeCodigoEan && !ean.empty() && ean != "SEM GTIN") return ean;
  return Trim(cProd);
}

std::string TVexoDFeDANFeReport::ManterNomeImpresso(const std::string& xNome, const std::string& xFant) {
  return ImprimeNomeFantasia && !xFant.empty() ? xFant : xNome;
}

// The taxable unit goes on a second line. ManterQuantidades and ManterValoresUnitarios break the
// line in the same way, so the columns of an item stay level.
std::string TVexoDFeDANFeReport::ManterUnidades(const std::string& uCom, const std::string& uTrib) {
  const std::string tributavel = Trim(uTrib);
  return Trim(uCom) + (tributavel.empty() ? "" : "\r\n" + tributavel);
}

// A taxable quantity of zero adds no second line.
std::string TVexoDFeDANFeReport::ManterQuantidades(double qCom, double qTrib) {
  return FormatarQuantidade(qCom, true) + (qTrib > 0 ? "\r\n" + FormatarQuantidade(qTrib, true) : "");
}

std::string TVexoDFeDANFeReport::ManterValoresUnitarios(double vUnCom, double vUnTrib) {
  return FormatarValorUnitario(vUnCom) + (vUnTrib > 0 ? "\r\n" + FormatarValorUnitario(vUnTrib) : "");
}

// The length decides the label: 14 characters give CNPJ, any other non-empty length CPF. The value
// is therefore expected without punctuation.
std::string TVexoDFeDANFeReport::TrataDocumento(const std::string& CNPJCPF) {
  if (CNPJCPF.empty()) return "";
  return (CNPJCPF.size() == 14 ? " CNPJ: " : " CPF: ") + FormatarCNPJouCPF(CNPJCPF);
}

std::string TVexoDFeDANFeReport::ManterInfAdFisco(const TNFe& ANFe) {
  std::string texto = ANFe.InfAdic.infAdFisco;
  // The separator is added only when complementary text exists to follow, and not when the text
  // already ends in ";".
  if (!texto.empty() && !ANFe.InfAdic.infCpl.empty() && !EndsStr(";", texto)) texto += "; ";
  return texto;
}

std::string TVexoDFeDANFeReport::ManterinfAdProd(const TNFe& ANFe, int Index) {
  if (ExibeInforAdicProduto != infDescricao || Index < 0 || Index >= ANFe.Det.Count()) return "";
  std::string texto = FastStringReplace(Trim(ANFe.Det.Items(Index)->infAdProd), ";", SeparadorDetalhamentos());
  // The leading separator sets the text off from the description that ManterXProd puts before it.
  // With " - " as separator, "a;b" becomes " - a - b"; an empty text adds nothing.
  return texto.empty() ? texto : SeparadorDetalhamentos() + texto;
}

std::string TVexoDFeDANFeReport::ManterInfCompl(const TNFe& ANFe) { return ANFe.InfAdic.infCpl; }

namespace {
// "a: b;c: d; ": the entries joined by ";" and closed by "; ".
template <class TLista, class TTexto>
std::string ListaImpressa(const TLista& Lista, TTexto Texto) {
  std::string texto;
  for (const auto* item : Lista) texto += (texto.empty() ? "" : ";") + Texto(*item);
  return texto.empty() ? texto : texto + "; ";
}
}  // namespace

std::string TVexoDFeDANFeReport::ManterInfContr(const TNFe& ANFe) {
  if (!ImprimeInfContr) return "";
  return ListaImpressa(ANFe.InfAdic.obsCont,
                       [](const TobsContCollectionItem& o) { return o.xCampo + ": " + o.xTexto; });
}

std::string TVexoDFeDANFeReport::ManterObsFisco(const TNFe& ANFe) {
  return ListaImpressa(ANFe.InfAdic.obsFisco,
                       [](const TobsFiscoCollectionItem& o) { return o.xCampo + ": " + o.xTexto; });
}

std::string TVexoDFeDANFeReport::ManterProcreferenciado(const TNFe& ANFe) {
  return ListaImpressa(ANFe.InfAdic.procRef, [](const TprocRefCollectionItem& p) {
    return "PROCESSO OU ATO CONCESSÓRIO Nº: " + p.nProc + " - ORIGEM: " + indProcToDescrStr(p.indProc);
  });
}

// With vProd 100 and vDesc 10 it prints the value 90 when ImprimeTotalLiquido is on, and 100 when
// it is off.
std::string TVexoDFeDANFeReport::ManterVprod(double vProd, double vDesc) {
  return FormatFloatBr(ImprimeTotalLiquido ? vProd - vDesc : vProd);
}

// Only crtSimplesNacional selects the CSOSN code; every other regime prints the CST.
std::string TVexoDFeDANFeReport::ManterCst(TvuzCRT ACRT, TvuzCSOSNIcms ACSOSN, TvuzCSTIcms ACST) {
  return ACRT == crtSimplesNacional ? CSOSNIcmsToStr(ACSOSN) : CSTICMSToStr(ACST);
}

// With the option off, a formatted zero is printed, not a blank.
std::string TVexoDFeDANFeReport::ManterdvTotTrib(double vTotTrib) {
  return FormatFloatBr(ExibeTotalTributosItem ? vTotTrib : 0);
}

std::string TVexoDFeDANFeReport::ManterXProd(const TNFe& ANFe, int Index) {
  if (Index < 0 || Index >= ANFe.Det.Count()) return "";
  return ANFe.Det.Items(Index)->Prod.xProd + ManterinfAdProd(ANFe, Index);
}
