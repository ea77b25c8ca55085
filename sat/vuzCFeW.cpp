/*
 * Turns a CF-e document into XML, as the application's request or as the whole CF-e, and holds the
 * pieces the cancellation writer shares. GerarXml clears the output, stores the chosen form and
 * calls the group methods in layout order; they append to the same Gerador, so moving a call moves
 * its tags. Completo tells the two forms apart, Versao007 and Versao008 the layouts. Bad data
 * raises alerts without stopping the writing. The document is not just read: GerarDetProd sets
 * each item's rounding rule and GerarAssinatura the signature's URI.
 */
#include "sat/vuzCFeW.h"

#include "fiscal/base/VexoUtil.h"
#include "fiscal/dfe/vuzAuxiliar.h"

using namespace vuzCFe;

namespace {

constexpr std::string_view CMsgConteudoInvalido = "Conteúdo inválido";
constexpr std::string_view CMsgNenhumValor = "Nenhum valor informado";
constexpr std::string_view CMsgTamanhoMaior = "Tamanho maior que o máximo permitido";

std::string MsgMaximo(int Maximo) {
  return "Número de ocorrências maior que o máximo permitido - Máximo " + IntToStr(Maximo);
}

// The layout versions the writer tells apart.
constexpr Currency C007 = Currency::FromRaw(700);
// Raw values count ten-thousandths, so 700 above is 0.07 and 800 is 0.08.
constexpr Currency C008 = Currency::FromRaw(800);

// PIS and COFINS are written alike: their tags, IDs and texts.
struct TContribuicao {
  std::string_view Tag;            // "PIS"
  std::string_view L;              // ID letter of the group ("Q")
  std::string_view LST;            // ID letter of the substitution group ("R")
  std::string_view TagAliquota;    // "pPIS"
  std::string_view TagValor;       // "vPIS"
  std::string_view DescAliquota;   // "Alíquota do PIS (em percentual)"
  std::string_view DescValor;      // "Valor do PIS"
  std::string_view DescOutr;       // description of the conflict alert
  int OcorrenciaValorST;           // the substitution group's value: required or not
};

// The closing 1 makes the value of the PIS substitution group required; COFINS passes 0 below and
// leaves it optional.
constexpr TContribuicao CPIS{"PIS", "Q", "R", "pPIS", "vPIS", "Alíquota do PIS (em percentual)",
                             "Valor do PIS", "Grupo PIS outras operações", 1};
constexpr TContribuicao CCOFINS{"COFINS", "S", "T", "pCOFINS", "vCOFINS", "Alíquota da COFINS (em percentual)",
                                "Valor do COFINS", "Grupo PIS outras operações", 0};

// The values of one PIS or COFINS group.
struct TValoresContribuicao {
  std::string CST;  // two-digit code
  // vBC with Aliquota and qBCProd with vAliqProd are two alternative ways to state the tax. The
  // situation code, or for codes from 50 on the values themselves, decide which pair is written.
  Currency vBC, Aliquota, Valor, qBCProd, vAliqProd;
};

// Zeros and negative values do not count, and an empty list gives false. The callers use it to
// leave out groups that would hold nothing but zeros.
bool Positivo(std::initializer_list<Currency> Valores) {
  for (Currency v : Valores)
    if (v > Currency()) return true;
  return false;
}

// The PIS or COFINS group; its inner group follows the situation code.
void GerarContribuicao(TGerador& G, const TContribuicao& C, const TValoresContribuicao& V, bool Completo) {
  const std::string L(C.L);
  const std::string tag(C.Tag);
  // A code that is not a number counts as 0. Neither 0 nor a code from 10 to 48 matches a branch
  // below, so the outer group is then written with nothing inside.
  const int cst = StrToIntDef(V.CST, 0);
  G.wGrupo(tag, L + "01");

  // The four steps below are shared by the branches. The order in which a branch calls them is the
  // order of its tags.
  auto campoCST = [&] { G.wCampo(tcStr, L + "07", "CST", 2, 2, 1, V.CST, "Código da situação tributária"); };
  auto porcentagem = [&] {
    G.wCampo(tcDe2, L + "08", "vBC", 3, 15, 1, V.vBC, "Valor da BC do ICMS");
    G.wCampo(tcDe4, L + "09", C.TagAliquota, 5, 5, 1, V.Aliquota, C.DescAliquota);
  };
  auto quantidade = [&] {
    G.wCampo(tcDe4, L + "11", "qBCProd", 5, 16, 1, V.qBCProd, "BC da CIDE");
    G.wCampo(tcDe4, L + "12", "vAliqProd", 5, 15, 1, V.vAliqProd, "Valor da alíquota (em reais)");
  };
  // The amount goes into the whole document only. Testing that here covers the three branches that
  // call this step.
  auto valor = [&] {
    if (Completo) G.wCampo(tcDe2, L + "10", C.TagValor, 3, 15, 1, V.Valor, C.DescValor);
  };

  std::string interno;
  // Taxed by percentage. For PIS, code 1 gives PISAliq with CST, vBC, pPIS and, in the whole
  // document, vPIS.
  if (cst == 1 || cst == 2 || cst == 5) {
    G.wGrupo(tag + "Aliq", L + "02");
    campoCST();
    porcentagem();
    valor();
    interno = "Aliq";
  } else if (cst == 3) {
    // Taxed by quantity: the base is a number of units and the rate an amount in reais for each.
    G.wGrupo(tag + "Qtde", L + "03");
    campoCST();
    quantidade();
    valor();
    interno = "Qtde";
  } else if (cst == 4 || (cst >= 6 && cst <= 9)) {
    // These codes carry no tax figures, so the situation code stands alone in the group; the same
    // goes for 49 below.
    G.wGrupo(tag + "NT", L + "04");
    campoCST();
    interno = "NT";
  } else if (cst == 49) {
    G.wGrupo(tag + "SN", L + "05");
    campoCST();
    interno = "SN";
  } else if (cst >= 50) {
    // One filled value of the quantity pair is enough to choose it. With vBC 100 and qBCProd 2
    // both pairs are in use: the alert is raised, the quantity pair is written and vBC is left
    // out.
    const bool porQuantidade = V.vAliqProd + V.qBCProd > Currency();
    if (V.Aliquota + V.vBC > Currency() && porQuantidade)
      G.wAlerta(L + "06", tag + "Outr", C.DescOutr,
                "As TAG <vBC> e <" + std::string(C.TagAliquota) +
                    "> não podem ser informadas em conjunto com as TAG <qBCProd> e <vAliqProd>");
    G.wGrupo(tag + "Outr", L + "06");
    campoCST();
    if (porQuantidade)
      quantidade();
    else
      porcentagem();
    valor();
    interno = "Outr";
  }
  // Holds the suffix of the inner group opened above, so the closing tag matches it; empty means
  // that none was opened.
  if (!interno.empty()) G.wGrupo("/" + tag + interno);
  G.wGrupo("/" + tag);
}

// PISST or COFINSST, written when any of its values is above 0.
void GerarContribuicaoST(TGerador& G, const TContribuicao& C, const TValoresContribuicao& V, bool Completo) {
  if (!Positivo({V.vBC, V.Aliquota, V.qBCProd, V.vAliqProd, V.Valor})) return;
  const std::string L(C.LST);
  const std::string tag = std::string(C.Tag) + "ST";
  G.wGrupo(tag, L + "01");
  // As in the main group, one filled quantity value selects the quantity pair; here no alert is
  // raised when both pairs are filled.
  if (V.vAliqProd + V.qBCProd <= Currency()) {
    G.wCampo(tcDe2, L + "02", "vBC", 3, 15, 0, V.vBC, "Valor da BC do ICMS");
    G.wCampo(tcDe4, L + "03", C.TagAliquota, 5, 5, 0, V.Aliquota, C.DescAliquota);
  } else {
    G.wCampo(tcDe4, L + "04", "qBCProd", 5, 16, 0, V.qBCProd, "BC da CIDE");
    G.wCampo(tcDe4, L + "05", "vAliqProd", 5, 15, 0, V.vAliqProd, "Valor da alíquota (em reais)");
  }
  if (Completo)
    G.wCampo(tcDe2, L + "06", C.TagValor, 3, 15, static_cast<int16_t>(C.OcorrenciaValorST), V.Valor, C.DescValor);
  G.wGrupo("/" + tag);
}

}  // namespace

// ============================================================ shared pieces

std::string vuzCFeW::Atributo(std::string_view Nome, std::string_view Valor) {
  // The blank in front lets calls be chained onto a tag name: "infCFe" with versao 0.08 becomes
  // infCFe versao="0.08", and the next attribute can follow directly.
  return " " + std::string(Nome) + "=\"" + ParseText(Valor, false) + "\"";
}

void vuzCFeW::GerarAssinatura(TGerador& Gerador, TSignature& Signature, TvuzTagAssinatura Regra,
                              const std::string& ID) {
  // Signed means that all three values are there, unsigned that all three are missing. A signature
  // with only one or two of them is neither, and is written under taSempre alone.
  const bool assinada =
      !Signature.DigestValue.empty() && !Signature.SignatureValue.empty() && !Signature.X509Certificate.empty();
  const bool semAssinatura =
      Signature.DigestValue.empty() && Signature.SignatureValue.empty() && Signature.X509Certificate.empty();
  const bool gerar = Regra == taSempre || (Regra == taSomenteSeAssinada && assinada) ||
                     (Regra == taSomenteParaNaoAssinada && semAssinatura);
  if (!gerar) return;
  // Changes the document's own signature: whatever URI it had is replaced by the digits of the
  // key. This happens only when the signature is written, after the return above.
  Signature.URI = OnlyNumber(ID);
  // The signature has a generator of its own, which must indent like the main one, as its text is
  // appended to the main one's below.
  Signature.Gerador.Opcoes.IdentarXML = Gerador.Opcoes.IdentarXML;
  Signature.GerarXML();
  Gerador.ArquivoFormatoXML += Signature.Gerador.ArquivoFormatoXML;
}

std::string vuzCFeW::IEParaEscrita(std::string_view IE) {
  std::string digitos = Trim(OnlyNumber(IE));
  // Fills with blanks on the right up to twelve characters and does not cut: "123456789" gains
  // three blanks, while fourteen digits stay as they are. An IE without digits becomes twelve
  // blanks.
  if (digitos.size() < 12) digitos.resize(12, ' ');
  return digitos;
}

// The street number as it will be written: zero-filled by what is left of
// it after the writer's text filter (accents and invalid characters off),
// so that the text read back is filled the same.
std::string vuzCFeW::NroAjustado(const TGerador& Gerador, bool AjustarTagNro, std::string_view Nro) {
  const ::TGeradorOpcoes& o = Gerador.Opcoes;
  const std::string filtrado =
      ReverterFiltroTextoXML(FiltrarTextoXML(o.RetirarEspacos, Nro, o.RetirarAcentos, true, o.QuebraLinha));
  return ExecutarAjusteTagNro(AjustarTagNro, filtrado);
}

// Ocorrencia tells whether the address fields are required: the cancellation passes 1 and the CF-e
// 0. The complement is optional in both.
void vuzCFeW::GerarEnderEmit(TGerador& Gerador, const TenderEmit& Ender, bool AjustarTagNro, int16_t Ocorrencia) {
  Gerador.wGrupo("enderEmit", "C05");
  Gerador.wCampo(tcStr, "C06", "xLgr", 2, 60, Ocorrencia, Ender.xLgr, "Logradouro");
  Gerador.wCampo(tcStr, "C07", "nro", 1, 60, Ocorrencia, NroAjustado(Gerador, AjustarTagNro, Ender.nro), "Número");
  Gerador.wCampo(tcStr, "C08", "xCpl", 1, 60, 0, Ender.xCpl, "Complemento (Endereço)");
  Gerador.wCampo(tcStr, "C09", "xBairro", 2, 60, Ocorrencia, Ender.xBairro, "Bairro");
  Gerador.wCampo(tcStr, "C10", "xMun", 2, 60, Ocorrencia, Ender.xMun, "Nome do Município");
  Gerador.wCampo(tcInt, "C11", "CEP", 8, 8, Ocorrencia, Ender.CEP, "CEP");
  Gerador.wGrupo("/enderEmit");
}

// The tags are the same wherever observations are written. The IDs differ with the layout and with
// the place, so the callers supply them.
void vuzCFeW::GerarObsFisco(TGerador& Gerador, const TobsFiscoCollection& Lista, std::string_view IDLista,
                            std::string_view IDCampo, std::string_view IDGrupo, std::string_view IDTexto) {
  // Eleven observations raise one alert, and all eleven are still written.
  if (Lista.Count() > 10) Gerador.wAlerta(IDLista, "obsFisco", "Observações de interesse do fisco", MsgMaximo(10));
  for (const TobsFiscoCollectionItem* obs : Lista) {
    const std::string xCampo = Trim(obs->xCampo);
    // The length is taken after trimming: 20 characters pass and 21 raise the alert. A name that
    // is too long or blank still goes into the tag below.
    if (LengthNativeString(xCampo) > 20)
      Gerador.wAlerta(IDCampo, "xCampo", "Identificação do Campo", CMsgTamanhoMaior);
    else if (xCampo.empty())
      Gerador.wAlerta(IDCampo, "xCampo", "Identificação do Campo", CMsgNenhumValor);
    Gerador.wGrupo("obsFisco" + Atributo("xCampo", xCampo), IDGrupo);
    Gerador.wCampo(tcStr, IDTexto, "xTexto", 1, 60, 1, obs->xTexto, "Conteúdo do Campo");
    Gerador.wGrupo("/obsFisco");
  }
}

// ============================================================ frame

TCFeW::TCFeW(TCFe& AOwner) : CFe(AOwner) { Gerador.FIgnorarTagNivel = std::string(vuzCFeW::CIgnorarTagNivel); }

// The layout is chosen by versaoDadosEnt, the version that both forms write, while the reader's
// tests use versao.
bool TCFeW::Versao008() const { return CFe.infCFe.versaoDadosEnt >= C008; }
// Not the opposite of Versao008: a version strictly between 0.07 and 0.08 answers false to both.
bool TCFeW::Versao007() const { return CFe.infCFe.versaoDadosEnt <= C007; }

std::string TCFeW::ObterNomeArquivo() const { return OnlyNumber(CFe.infCFe.ID) + "-cfe.xml"; }

bool TCFeW::GerarXml(bool AApenasTagsAplicacao) {
  Gerador.LayoutArquivoTXT.Clear();
  // The text starts empty: no XML declaration is put in front, unlike in the cancellation writer.
  Gerador.ArquivoFormatoXML.clear();
  Gerador.ArquivoFormatoTXT.clear();
  // Stored before the first group, because the group methods choose their fields by it.
  ApenasTagsAplicacao = AApenasTagsAplicacao;

  Gerador.wGrupo("CFe");
  std::string infCFe = "infCFe";
  // Only versaoDadosEnt goes into both forms. The reader keeps the document's versao when the
  // attribute is missing, as it is in a request.
  if (Completo()) infCFe += vuzCFeW::Atributo("versao", CFe.infCFe.versao.ToString(2));
  infCFe += vuzCFeW::Atributo("versaoDadosEnt", CFe.infCFe.versaoDadosEnt.ToString(2));
  if (Completo()) {
    // Six digits; a longer number keeps its first six.
    infCFe += vuzCFeW::Atributo("versaoSB", IntToStrZero(CFe.infCFe.versaoSB, 6));
    infCFe += vuzCFeW::Atributo("Id", CFe.infCFe.ID);
  }
  Gerador.wGrupo(infCFe, "A01");
  GerarInfCFe();
  Gerador.wGrupo("/infCFe");
  // Placed between the closing tags of infCFe and CFe, which makes the signature a sibling of
  // infCFe.
  vuzCFeW::GerarAssinatura(Gerador, CFe.signature, Opcoes.GerarTagAssinatura, CFe.infCFe.ID);
  Gerador.wGrupo("/CFe");
  // False does not mean that there is no XML: the text is complete by now and ListaDeAlertas says
  // what was found in the data.
  return Gerador.ListaDeAlertas.Count() == 0;
}

void TCFeW::GerarInfCFe() {
  GerarIde();
  GerarEmit();
  GerarDest();
  GerarEntrega();
  GerarDet();
  GerarTotal();
  GerarPagto();
  GerarInfAdic();
  // From layout 0.08 on the observations follow infAdic as groups of their own, taken from the
  // document's list. Up to 0.07 GerarInfAdic writes them inside its group, from the list of
  // InfAdic.
  if (Versao008()) GerarCFeObsFisco();
}

// ============================================================ identification and parties

void TCFeW::GerarIde() {
  const Tide& ide = CFe.ide;
  Gerador.wGrupo("ide", "B01");
  if (Completo()) {
    Gerador.wCampo(tcInt, "B02", "cUF", 2, 2, 0, ide.cUF, "Código do UF (Unidade da Federação)");
    // The code has been handed to the generator by now; an unknown state adds an alert and changes
    // nothing in the text.
    if (!ValidarCodigoUF(ide.cUF))
      Gerador.wAlerta("B02", "cUF", "Código do UF (Unidade da Federação)", CMsgConteudoInvalido);
    Gerador.wCampo(tcInt, "B03", "cNF", 6, 6, 0, ide.cNF, "Número da Nota Fiscal Eletrônica");
    Gerador.wCampo(tcInt, "B04", "mod", 2, 2, 0, ide.modelo, "Modelo");
    Gerador.wCampo(tcInt, "B05", "nserieSAT", 9, 9, 0, ide.nserieSAT, "Série do Documento Fiscal");
    // Six digits first; a longer number keeps its first six.
    Gerador.wCampo(tcInt, "B06", "nCFe", 6, 6, 0, IntToStrZero(ide.nCFe, 6), "Número do Cupom Fiscal Eletronico");
    Gerador.wCampo(tcDatCFe, "B07", "dEmi", 8, 8, 0, TvuzValor::DataHora(ide.dhEmi), "Data de emissão");
    Gerador.wCampo(tcHorCFe, "B08", "hEmi", 6, 6, 0, TvuzValor::DataHora(ide.dhEmi), "Hora de emissão");
    // A check digit 0 is a digit like the others: one key in eleven has it.
    Gerador.wCampo(tcInt, "B09", "cDV", 1, 1, 1, ide.cDV, "Digito Verificador");
    Gerador.wCampo(tcStr, "B10", "tpAmb", 1, 1, 0, TpAmbToStr(ide.tpAmb), "Identificação do Ambiente");
  }
  // The application supplies this field, signAC and numeroCaixa, so they go into both forms. The
  // QR signature between them belongs to the whole document.
  Gerador.wCampoCNPJCPF("B11", "B11", ide.CNPJ);
  Gerador.wCampo(tcStr, "B12", "signAC", 1, 344, 1, ide.signAC, "Assinatura do Aplicativo Comercial");
  if (Completo())
    Gerador.wCampo(tcStr, "B13", "assinaturaQRCODE", 344, 344, 0, ide.assinaturaQRCODE,
                   "Assinatura Digital para uso em QRCODE");
  Gerador.wCampo(tcInt, "B14", "numeroCaixa", 3, 3, 1, ide.numeroCaixa,
                 "Número do Caixa ao qual o SAT está conectado");
  Gerador.wGrupo("/ide");
}

void TCFeW::GerarEmit() {
  const TEmit& emit = CFe.Emit;
  Gerador.wGrupo("emit", "C01");
  Gerador.wCampoCNPJCPF("C02", "C02", emit.CNPJ);
  // The request names the issuer by its registrations only. TCFeR::LerEmit counts on this and
  // keeps the name and address already in the document when it reads a request.
  if (Completo()) {
    Gerador.wCampo(tcStr, "C03", "xNome", 1, 60, 0, emit.xNome, "Razão Social ou Nome");
    Gerador.wCampo(tcStr, "C04", "xFant", 1, 60, 0, emit.xFant, "Razão Social ou Nome");
    GerarEmitEnderEmit();
  }
  Gerador.wCampo(tcStrOrig, "C12", "IE", 2, 14, 1, vuzCFeW::IEParaEscrita(emit.IE), "Inscrição Estadual");
  // The ISSQN regime further down depends on this as well: an issuer without a municipal
  // registration gets neither tag.
  const bool temIM = !Trim(emit.IM).empty();
  if (temIM) Gerador.wCampo(tcStr, "C13", "IM", 1, 15, 1, emit.IM, "Inscrição Municipal");
  if (Completo()) Gerador.wCampo(tcInt, "C14", "cRegTrib", 1, 1, 1, RegTribToStr(emit.cRegTrib), "Código de Regime Tributário");
  // RTISSNenhum is expressed by leaving the tag out. The reader then keeps the value the document
  // already has.
  if (temIM && emit.cRegTribISSQN != RTISSNenhum)
    Gerador.wCampo(tcInt, "C15", "cRegTribISSQN", 1, 1, 1, RegTribISSQNToStr(emit.cRegTribISSQN),
                   "Regime Especial de Tributação do ISSQN");
  Gerador.wCampo(tcStr, "C16", "indRatISSQN", 1, 1, 1, indRatISSQNToStr(emit.indRatISSQN),
                 "Indicador de rateio do Desconto sobre subtotal entre itens sujeitos à tributação pelo ISSQN.");
  Gerador.wGrupo("/emit");
}

void TCFeW::GerarEmitEnderEmit() { vuzCFeW::GerarEnderEmit(Gerador, CFe.Emit.EnderEmit, Opcoes.AjustarTagNro, 0); }

void TCFeW::GerarDest() {
  // The group is written for an unnamed consumer too, unlike entrega, which disappears when it has
  // no data.
  Gerador.wGrupo("dest", "E01");
  // A blank number is held back here, so an unnamed consumer gets no CNPJ or CPF tag.
  if (!Trim(CFe.Dest.CNPJCPF).empty()) Gerador.wCampoCNPJCPF("E02", "E03", CFe.Dest.CNPJCPF, false);
  Gerador.wCampo(tcStr, "E04", "xNome", 1, 60, 0, CFe.Dest.xNome, "Razão Social ou Nome");
  Gerador.wGrupo("/dest");
}

void TCFeW::GerarEntrega() {
  const TEntrega& entrega = CFe.Entrega;
  // Leaving early keeps the required address fields below from being asked of a sale without
  // delivery.
  if (!entrega.TemDados()) return;
  Gerador.wGrupo("entrega", "G01");
  Gerador.wCampo(tcStr, "G02", "xLgr", 2, 60, 1, entrega.xLgr, "Logradouro");
  Gerador.wCampo(tcStr, "G03", "nro", 1, 60, 1, vuzCFeW::NroAjustado(Gerador, Opcoes.AjustarTagNro, entrega.nro), "Número");
  Gerador.wCampo(tcStr, "G04", "xCpl", 1, 60, 0, entrega.xCpl, "Complemento (Endereço)");
  Gerador.wCampo(tcStr, "G05", "xBairro", 1, 60, 1, entrega.xBairro, "Bairro");
  Gerador.wCampo(tcStr, "G06", "xMun", 2, 60, 1, entrega.xMun, "Nome do Município");
  Gerador.wCampo(tcStr, "G07", "UF", 2, 2, 1, entrega.UF, "Sigla da UF");
  if (!ValidarUF(entrega.UF)) Gerador.wAlerta("G07", "UF", "Sigla da UF", CMsgConteudoInvalido);
  Gerador.wGrupo("/entrega");
}

// ============================================================ items

void TCFeW::GerarDet() {
  // The items are not const here, because GerarDetProd writes the rounding rule back into them.
  for (TDetCollectionItem* item : CFe.Det) {
    Gerador.wGrupo("det" + vuzCFeW::Atributo("nItem", IntToStr(item->nItem)), "H01");
    GerarDetProd(*item);
    GerarDetImposto(*item);
    // Follows prod and imposto as a direct child of det, which is where the reader looks for it.
    Gerador.wCampo(tcStr, "V01", "infAdProd", 1, 500, 0, item->infAdProd, "Informações adicionais do Produto");
    Gerador.wGrupo("/det");
  }
  // Checked once after the loop: 501 items give a single alert, and all of them are in the text.
  if (CFe.Det.Count() > 500) Gerador.wAlerta("H02", "nItem", "Numero do item", MsgMaximo(500));
}

// A rule the caller put in indRegra is lost: the fuel flag alone decides it, for both forms. To
// change how an item is rounded, change EhCombustivel before writing.
void TCFeW::GerarDetProd(TDetCollectionItem& Item) {
  TProd& prod = Item.Prod;
  // Fuel is priced with three decimals and truncated; the model learns the rule.
  prod.indRegra = prod.EhCombustivel ? irTruncamento : irArredondamento;

  Gerador.wGrupo("prod", "I01");
  Gerador.wCampo(tcStr, "I02", "cProd", 1, 60, 1, prod.cProd, "Código do produto ou serviço");
  Gerador.wCampo(tcStr, "I03", "cEAN", 8, 14, 0, prod.cEAN, "Código de Barra do Item");
  Gerador.wCampo(tcStr, "I04", "xProd", 1, 120, 1, prod.xProd, "Descrição do Produto ou Serviço");
  Gerador.wCampo(tcStr, "I05", "NCM", 2, 8, 0, prod.NCM, "Código NCM");
  if (Versao008())
    Gerador.wCampo(tcStr, "I05w", "CEST", 7, 7, 0, prod.CEST, "Código Identificador da Substitução Tributária");
  // Only the digits go out, so a CFOP kept as "5.102" is written as 5102.
  Gerador.wCampo(tcEsp, "I06", "CFOP", 4, 4, 1, OnlyNumber(prod.CFOP), "CFOP");
  Gerador.wCampo(tcStr, "I07", "uCom", 1, 6, 1, prod.uCom, "Unidade Comercial");
  Gerador.wCampo(tcDe4, "I08", "qCom", 5, 15, 1, prod.qCom, "Quantidade Comercial");
  // Three decimals keep a fuel price such as 5.899 whole; other prices are written with two.
  Gerador.wCampo(prod.EhCombustivel ? tcDe3 : tcDe2, "I09", "vUnCom", 3, 15, 1, prod.vUnCom,
                 "Valor Unitário de Comercialização");
  if (Completo())
    Gerador.wCampo(tcDe2, "I10", "vProd", 3, 15, 1, prod.vProd, "Valor Total Bruto dos Produtos ou Serviços");
  Gerador.wCampo(tcStr, "I11", "indRegra", 1, 1, 1, indRegraToStr(prod.indRegra),
                 "Item do Pedido de Compra da DI – adição");
  Gerador.wCampo(tcDe2, "I12", "vDesc", 3, 15, 0, prod.vDesc, "Valor do desconto");
  Gerador.wCampo(tcDe2, "I13", "vOutro", 3, 15, 0, prod.vOutro, "Outras Despesas Acessórias");
  // The net value and the item's shares of the subtotal discount and surcharge belong to the whole
  // document, like vProd above.
  if (Completo()) {
    Gerador.wCampo(tcDe2, "I14", "vItem", 3, 15, 1, prod.vItem, "Valor líquido do Item");
    Gerador.wCampo(tcDe2, "I15", "vRatDesc", 3, 15, 0, prod.vRatDesc, "Rateio do desconto sobre subtotal");
    Gerador.wCampo(tcDe2, "I16", "vRatAcr", 3, 15, 0, prod.vRatAcr, "Rateio do acréscimo sobre subtotal");
  }
  GerarDetobsFiscoDet(prod);
  Gerador.wGrupo("/prod");
}

void TCFeW::GerarDetobsFiscoDet(const TProd& Prod) {
  // Written in both forms. Unlike GerarObsFisco, this loop checks neither the number of
  // observations nor the length of their names.
  for (const TobsFiscoDetCollectionItem* obs : Prod.obsFiscoDet) {
    Gerador.wGrupo("obsFiscoDet" + vuzCFeW::Atributo("xCampoDet", obs->xCampoDet), "I18");
    Gerador.wCampo(tcStr, "I19", "xTextoDet", 1, 60, 1, obs->xTextoDet, "Conteúdo do Campo");
    Gerador.wGrupo("/obsFiscoDet");
  }
}

void TCFeW::GerarDetImposto(const TDetCollectionItem& Item) {
  const TImposto& imposto = Item.Imposto;
  Gerador.wGrupo("imposto", "M01");
  Gerador.wCampo(tcDe2, "M02", "vItem12741", 3, 15, 0, imposto.vItem12741,
                 "Valor aproximado dos tributos do Produto ou serviço – Lei 12741/12");
  // cNatOp decides what the item is: 0 or less makes it goods with an ICMS group, anything above a
  // service with an ISSQN group. Exactly one of the two is written, while the PIS and COFINS steps
  // below run for both.
  if (imposto.ISSQN.cNatOp <= 0)
    GerarDetImpostoICMS(imposto.ICMS);
  else
    GerarDetImpostoISSQN(imposto.ISSQN);
  GerarDetImpostoPIS(imposto.PIS);
  GerarDetImpostoPISST(imposto.PISST);
  GerarDetImpostoCOFINS(imposto.COFINS);
  GerarDetImpostoCOFINSST(imposto.COFINSST);
  Gerador.wGrupo("/imposto");
}

void TCFeW::GerarDetImpostoICMS(const TICMS& ICMS) {
  auto origem = [&] { Gerador.wCampo(tcStr, "N06", "Orig", 1, 1, 1, OrigToStr(ICMS.orig), "Origem da mercadoria"); };
  auto aliquota = [&] {
    Gerador.wCampo(tcDe2, "N08", "pICMS", 3, 5, 1, ICMS.pICMS, "Alíquota do imposto");
    if (Completo()) Gerador.wCampo(tcDe2, "N09", "vICMS", 3, 15, 1, ICMS.vICMS, "Valor do ICMS");
  };
  auto cst = [&] {
    Gerador.wCampo(tcStr, "N07", "CST", 2, 2, 1, CSTICMSToStr(ICMS.CST), "Código da situação tributária");
  };
  auto csosn = [&] {
    Gerador.wCampo(tcStr, "N10", "CSOSN", 3, 3, 1, CSOSNIcmsToStr(ICMS.CSOSN),
                   "Código de Situação da Operação – Simples Nacional");
  };

  Gerador.wGrupo("ICMS", "N01");
  std::string interno;
  // The issuer's regime chooses which code counts: CST under RTRegimeNormal, CSOSN under any
  // other. The code that does not apply is ignored, even when it is filled.
  if (CFe.Emit.cRegTrib == RTRegimeNormal) {
    // The inner group is named after one code but serves several: cst20 also goes into ICMS00,
    // with its origin, code and rate and, in the whole document, the tax value.
    if (ICMS.CST == cst00 || ICMS.CST == cst20 || ICMS.CST == cst90) {
      interno = "ICMS00";
      Gerador.wGrupo(interno);
      origem();
      cst();
      aliquota();
    } else if (ICMS.CST == cst40 || ICMS.CST == cst41 || ICMS.CST == cst50 || ICMS.CST == cst60) {
      // The codes of this group have no rate or value to state, so the origin and the code are all
      // it holds.
      interno = "ICMS40";
      Gerador.wGrupo(interno);
      origem();
      cst();
    }
  } else if (ICMS.CSOSN == csosn102 || ICMS.CSOSN == csosn300 || ICMS.CSOSN == csosn400 ||
             ICMS.CSOSN == csosn500) {
    interno = "ICMSSN102";
    Gerador.wGrupo(interno);
    origem();
    csosn();
  } else if (ICMS.CSOSN == csosn900) {
    // The one simplified-regime group that calls aliquota, and so carries a rate like ICMS00.
    interno = "ICMSSN900";
    Gerador.wGrupo(interno);
    origem();
    csosn();
    aliquota();
  }
  // A code found in none of the lists leaves interno empty, and ICMS is then written with nothing
  // inside.
  if (!interno.empty()) Gerador.wGrupo("/" + interno);
  Gerador.wGrupo("/ICMS");
}

// Written for every service item, its values at 0 too: the SAT takes an
// item only with its ICMS or its ISSQN group, and without one the item would
// read back as goods with an ICMS group it never had.
void TCFeW::GerarDetImpostoISSQN(const TISSQN& ISSQN) {
  Gerador.wGrupo("ISSQN", "U01");
  Gerador.wCampo(tcDe2, "U02", "vDeducISSQN", 3, 15, 1, ISSQN.vDeducISSQN, "Valor das deduções para ISSQN");
  // The base and the tax value are kept for the whole document; the request states the deductions
  // and the rate.
  if (Completo()) Gerador.wCampo(tcDe2, "U03", "vBC", 3, 15, 1, ISSQN.vBC, "Valor da Base de Cálculo do ISSQN");
  Gerador.wCampo(tcDe2, "U04", "vAliq", 5, 5, 1, ISSQN.vAliq, "Alíquota");
  if (Completo())
    Gerador.wCampo(tcDe2, "U05", "vISSQN", 3, 15, 1, ISSQN.vISSQN,
                   "Valor do Imposto sobre Serviço de Qualquer Natureza");
  Gerador.wCampo(tcInt, "U06", "cMunFG", 7, 7, 0, ISSQN.cMunFG, "Código do Município FG");
  if (!ValidarMunicipio(ISSQN.cMunFG))
    Gerador.wAlerta("U06", "cMunFG", "Código do Município FG", CMsgConteudoInvalido);
  Gerador.wCampo(tcStr, "U07", "cListServ", 5, 5, 0, ISSQN.cListServ, "Lista Prestação de Serviços");
  // The service code is checked only if the option is on and the code is filled. It is compared as
  // a number without its point: "14.01" is looked up as 1401.
  if (Opcoes.ValidarListaServicos && !Trim(ISSQN.cListServ).empty() &&
      !ValidarCListServ(StrToIntDef(OnlyNumber(ISSQN.cListServ), 0)))
    Gerador.wAlerta("U07", "cListServ", "Lista Prestação de Serviços", CMsgConteudoInvalido);
  Gerador.wCampo(tcStr, "U08", "cServTribMun", 20, 20, 0, ISSQN.cServTribMun,
                 "Codigo de tributação pelo ISSQN do municipio");
  Gerador.wCampo(tcInt, "U09", "cNatOp", 2, 2, 1, ISSQN.cNatOp, "Natureza da Operação de ISSQN");
  Gerador.wCampo(tcStr, "U10", "indIncFisc", 1, 1, 1, indIncentivoToStr(ISSQN.indIncFisc),
                 "Indicador de Incentivo Fiscal do ISSQN");
  Gerador.wGrupo("/ISSQN");
}

void TCFeW::GerarDetImpostoPIS(const TPIS& PIS) {
  // The values must follow the member order of TValoresContribuicao: code, vBC, rate, tax value,
  // quantity base, rate in reais. All but the code are Currency, so two of them exchanged would
  // still compile and land in the wrong tags.
  GerarContribuicao(Gerador, CPIS, {CSTPISToStr(PIS.CST), PIS.vBC, PIS.pPIS, PIS.vPIS, PIS.qBCProd, PIS.vAliqProd},
                    Completo());
}

void TCFeW::GerarDetImpostoPISST(const TPISST& PISST) {
  // The substitution groups have no situation code. The empty text only fills the member's place,
  // and GerarContribuicaoST does not read it.
  GerarContribuicaoST(Gerador, CPIS, {"", PISST.vBc, PISST.pPis, PISST.vPIS, PISST.qBCProd, PISST.vAliqProd},
                      Completo());
}

void TCFeW::GerarDetImpostoCOFINS(const TCOFINS& COFINS) {
  // Same member order as for PIS, with the tax value in fourth place, before the quantity pair;
  // CCOFINS supplies the tags and IDs.
  GerarContribuicao(Gerador, CCOFINS,
                    {CSTCOFINSToStr(COFINS.CST), COFINS.vBC, COFINS.pCOFINS, COFINS.vCOFINS, COFINS.qBCProd,
                     COFINS.vAliqProd},
                    Completo());
}

void TCFeW::GerarDetImpostoCOFINSST(const TCOFINSST& COFINSST) {
  GerarContribuicaoST(Gerador, CCOFINS,
                      {"", COFINSST.vBC, COFINSST.pCOFINS, COFINSST.vCOFINS, COFINSST.qBCProd, COFINSST.vAliqProd},
                      Completo());
}

// ============================================================ totals, payments, observations

void TCFeW::GerarTotal() {
  Gerador.wGrupo("total", "W01");
  // The request has no totals to state yet. It carries just the subtotal discount or surcharge and
  // the approximate taxes written below.
  if (Completo()) {
    GerarTotalICMSTotal();
    Gerador.wCampo(tcDe2, "W11", "vCFe", 3, 15, 1, CFe.Total.vCFe, "Valor Total do CF-e");
    GerarTotalISSQNtot();
  }
  GerarDescAcrEntr();
  Gerador.wCampo(tcDe2, "W22", "vCFeLei12741", 3, 15, 1, CFe.Total.vCFeLei12741,
                 "Valor aproximado dos tributos do CFe-SAT – Lei 12741/12.");
  Gerador.wGrupo("/total");
}

void TCFeW::GerarTotalICMSTotal() {
  const TICMSTot& t = CFe.Total.ICMSTot;
  // One value above zero brings in all eight fields, each marked as required; with none the group
  // is left out.
  if (!Positivo({t.vICMS, t.vProd, t.vDesc, t.vPIS, t.vCOFINS, t.vPISST, t.vCOFINSST, t.vOutro})) return;
  Gerador.wGrupo("ICMSTot", "W02");
  Gerador.wCampo(tcDe2, "W03", "vICMS", 3, 15, 1, t.vICMS, "Valor do ICMS");
  Gerador.wCampo(tcDe2, "W04", "vProd", 3, 15, 1, t.vProd, "Valor Total Bruto dos Produtos ou Serviços");
  Gerador.wCampo(tcDe2, "W05", "vDesc", 3, 15, 1, t.vDesc, "Valor do desconto");
  Gerador.wCampo(tcDe2, "W06", "vPIS", 3, 15, 1, t.vPIS, "Valor do PIS");
  Gerador.wCampo(tcDe2, "W07", "vCOFINS", 3, 15, 1, t.vCOFINS, "Valor do COFINS");
  Gerador.wCampo(tcDe2, "W08", "vPISST", 3, 15, 1, t.vPISST, "Valor do PIS ST");
  Gerador.wCampo(tcDe2, "W09", "vCOFINSST", 3, 15, 1, t.vCOFINSST, "Valor do COFINS ST");
  Gerador.wCampo(tcDe2, "W10", "vOutro", 3, 15, 1, t.vOutro, "Outras Despesas Acessórias");
  Gerador.wGrupo("/ICMSTot");
}

void TCFeW::GerarTotalISSQNtot() {
  const TISSQNtot& t = CFe.Total.ISSQNtot;
  // Same rule as ICMSTot, tested on its own six values, so a CF-e may have either group, both or
  // neither.
  if (!Positivo({t.vBC, t.vISS, t.vPIS, t.vCOFINS, t.vPISST, t.vCOFINSST})) return;
  Gerador.wGrupo("ISSQNtot", "W12");
  Gerador.wCampo(tcDe2, "W13", "vBC", 3, 15, 1, t.vBC, "Valor da BC do ICMS");
  Gerador.wCampo(tcDe2, "W14", "vISS", 3, 15, 1, t.vISS, "Valor do Imposto sobre Serviço");
  Gerador.wCampo(tcDe2, "W15", "vPIS", 3, 15, 1, t.vPIS, "Valor do PIS");
  Gerador.wCampo(tcDe2, "W16", "vCOFINS", 3, 15, 1, t.vCOFINS, "Valor do COFINS");
  Gerador.wCampo(tcDe2, "W17", "vPISST", 3, 15, 1, t.vPISST, "Valor do PIS ST");
  Gerador.wCampo(tcDe2, "W18", "vCOFINSST", 3, 15, 1, t.vCOFINSST, "Valor do COFINS ST");
  Gerador.wGrupo("/ISSQNtot");
}

void TCFeW::GerarDescAcrEntr() {
  const TDescAcrEntr& d = CFe.Total.DescAcrEntr;
  // With a discount of 5.00 and no surcharge the group is written. Both fields are optional, so
  // the one at zero is not demanded.
  if (!Positivo({d.vDescSubtot, d.vAcresSubtot})) return;
  Gerador.wGrupo("DescAcrEntr", "W19");
  Gerador.wCampo(tcDe2, "W20", "vDescSubtot", 3, 15, 0, d.vDescSubtot, "Valor de Desconto sobre Subtotal");
  Gerador.wCampo(tcDe2, "W21", "vAcresSubtot", 3, 15, 0, d.vAcresSubtot, "Valor de Acréscimo sobre Subtotal");
  Gerador.wGrupo("/DescAcrEntr");
}

void TCFeW::GerarPagto() {
  // Eleven payments raise the alert once, and the loop below still writes every one of them.
  if (CFe.Pagto.Count() > 10)
    Gerador.wAlerta("WA02", "MP", "Grupo de informações sobre Pagamento do CFe", MsgMaximo(10));
  Gerador.wGrupo("pgto", "WA01");
  for (const TMPCollectionItem* mp : CFe.Pagto) {
    Gerador.wGrupo("MP", "WA02");
    Gerador.wCampo(tcStr, "WA03", "cMP", 2, 2, 0, CodigoMPToStr(mp->cMP), "Código do Meio de Pagamento");
    Gerador.wCampo(tcDe2, "WA04", "vMP", 3, 15, 1, mp->vMP, "Valor do Meio de Pagamento");
    Gerador.wCampo(tcInt, "WA05", "cAdmC", 3, 3, 0, mp->cAdmC, "Credenciadora de cartão de débito ou crédito");
    Gerador.wGrupo("/MP");
  }
  // The change stands beside the MP groups and not inside one; the request does not have it.
  if (Completo()) Gerador.wCampo(tcDe2, "WA06", "vTroco", 3, 15, 1, CFe.Pagto.vTroco, "Valor do troco");
  Gerador.wGrupo("/pgto");
}

void TCFeW::GerarInfAdic() {
  // The taxpayer's text keeps its runs of blanks. The group is left out when
  // nothing would be written in it (a text the filter leaves nothing of,
  // observations this layout keeps outside it): read back, it would be gone.
  const bool retirarEspacos = Gerador.Opcoes.RetirarEspacos;
  // The option has to be off while TextoTemCorpo judges the text, because the text is written with
  // it off further down. It is restored right away, since the other fields share it and this
  // method may return early.
  Gerador.Opcoes.RetirarEspacos = false;
  const bool complemento = Gerador.TextoTemCorpo(CFe.InfAdic.infCpl);
  Gerador.Opcoes.RetirarEspacos = retirarEspacos;
  // In a request, or outside the layouts up to 0.07, observations do not count here, so they
  // cannot by themselves cause the group to be written.
  const bool observacoes = Versao007() && Completo() && CFe.InfAdic.obsFisco.Count() > 0;
  if (!complemento && !observacoes) return;
  Gerador.wGrupo("infAdic", "Z01");
  Gerador.Opcoes.RetirarEspacos = false;
  Gerador.wCampo(tcStr, "Z02", "infCpl", 1, 5000, 0, CFe.InfAdic.infCpl,
                 "Informações complementares de interesse do contribuinte");
  // Restored before the observations, which are written with the caller's setting like the rest of
  // the document.
  Gerador.Opcoes.RetirarEspacos = retirarEspacos;
  if (observacoes) GerarInfAdicObsFisco();
  Gerador.wGrupo("/infAdic");
}

void TCFeW::GerarInfAdicObsFisco() { vuzCFeW::GerarObsFisco(Gerador, CFe.InfAdic.obsFisco, "Z03", "Z04", "Z04", "Z05"); }

void TCFeW::GerarCFeObsFisco() {
  // Takes the document's own list, not the one in InfAdic. The reader fills it in either layout,
  // so a CF-e read at 0.07 has its observations here too. The request leaves them out.
  if (Completo()) vuzCFeW::GerarObsFisco(Gerador, CFe.obsFisco, "ZA01", "ZA02", "ZA02", "ZA03");
}
