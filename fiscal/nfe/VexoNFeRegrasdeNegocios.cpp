// The tax authority's business rules checked on a document before it is
// sent (NotaFiscal::ValidarRegrasdeNegocios): local approximations of the
// authority's rejections, each reported with the authority's code and text.
// The rules run from tables, group by group, in a fixed order; each reads
// what the document holds and treats what is missing as empty or zero, so a
// broken document never stops the check.
#include <initializer_list>
#include <string>
#include <vector>

#include "fiscal/base/VexoUtil.h"
#include "fiscal/dfe/vuzAuxiliar.h"
#include "fiscal/nfe/VexoNFe.h"
#include "fiscal/nfe/VexoNFeNotasFiscais.h"

namespace {

// Money summed exactly in ten-thousandths: no sum of amounts can overflow.
using TExato = __int128;

// Both sides of a comparison of sums go through here, so they share one integer scale and need no
// tolerance: 10.25 becomes 102500, and two amounts are equal or they differ.
TExato Exato(Currency Valor) { return Valor.Raw(); }

// Blanks alone count as missing. Rules that call empty() directly differ on this: for them a text
// of blanks is filled in.
bool Vazio(const std::string& Texto) { return Trim(Texto).empty(); }

// The number of digits of a trimmed text.
size_t Digitos(const std::string& Texto) { return OnlyNumber(Trim(Texto)).size(); }

// The first two characters of a municipality code as a number (0 when
// they are no number).
int DoisPrimeiros(int Codigo) { return StrToIntDef(IntToStr(Codigo).substr(0, 2), 0); }

// The value and the list must deduce the same T, so an enum field is tested against constants of
// its own type and a mix does not compile. An empty list gives false.
template <class T>
bool Em(T Valor, std::initializer_list<T> Lista) {
  for (T item : Lista)
    if (item == Valor) return true;
  return false;
}

// A GTIN field that holds no GTIN.
bool SemGTIN(const std::string& GTIN) {
  // The marker is compared after trimming but with its case kept: " SEM GTIN " holds no GTIN,
  // while "sem gtin" counts as one and goes on to the GTIN checks.
  const std::string texto = Trim(GTIN);
  return texto.empty() || texto == "SEM GTIN";
}

// The one product code that GLP() accepts. It decides which side of the fuel rules an item falls
// on: 854, 855 and 856 bind items with this code, 461 binds the others.
constexpr int CProdANPGLP = 210203001;
// States that allow no off-line contingency of the NFC-e, and states that
// forbid its home delivery (none known: a placeholder).
constexpr std::initializer_list<const char*> CUFsSemContingenciaOffLine = {"SP"};
constexpr std::initializer_list<const char*> CUFsSemEntregaDomicilio = {"XX"};

// Em cannot do this job: with const char* elements it would compare addresses. Here each element
// is compared with a std::string, so by content, and the case must match.
bool NaLista(const std::string& UF, std::initializer_list<const char*> Lista) {
  for (const char* item : Lista)
    if (UF == item) return true;
  return false;
}

// The items' sums of the fields that the totals repeat.
struct TSomas {
  // Somar adds onto these, so they must start at zero. PIS and COFINS are kept twice, for service
  // items and for the others, because the document has a separate total for each. vPISST and
  // vCOFINSST have no total rule of their own; they are used in TotalCalculado.
  TExato vTotTrib = 0, vBC = 0, vICMS = 0, vICMSDeson = 0, vBCST = 0, vICMSST = 0, vFCP = 0, vFCPST = 0,
         vFCPSTRet = 0, vFrete = 0, vSeg = 0, vDesc = 0, vOutro = 0, vII = 0, vIPI = 0, vIPIDevol = 0,
         vPISServico = 0, vCOFINSServico = 0, vPIS = 0, vCOFINS = 0, vPISST = 0, vCOFINSST = 0, vProd = 0;
};

// What every rule reads: the document, the settings, the reference time and
// the items' sums.
struct TContexto {
  // The fields down to Somas are filled by position where ValidarRegrasdeNegocios builds the
  // context, so reordering them or inserting one means changing that list too. The two references
  // tie the context to the document's lifetime.
  const NotaFiscal& Nota;
  const TNFe& NFe;
  double Versao;
  int UFCodigo;
  TvuzTipoAmbiente Ambiente;
  TvuzTipoEmissao FormaEmissao;
  // Dates ahead of the clock are tolerated up to this point. Checked at 12:00, a document issued
  // at 12:04 passes rule 703 and one issued at 12:06 breaks it. The same shift enters the rules on
  // late dates, which count back from here and not from the clock.
  TDateTime Referencia;  // now plus 5 minutes
  // Zero until TValidacao::ValidarItens has gone through the items, so a rule that reads it
  // belongs in a table applied after that call.
  TSomas Somas;
  // Set by Somar when an item is a direct-billing vehicle sale, and not cleared by later items:
  // one such item changes the total expected of the whole document.
  bool FaturamentoDireto = false;
  // Set by an item whose CFOP starts with 3. It switches off rule 610, the check of the document's
  // total.
  bool Importacao = false;
  // Set, from version 4.00 on, by an item whose fuel is consumed in a state other than the
  // issuer's. It exempts the document from rule 772.
  bool ConsumoNoutraUF = false;

  // NFCe and NFe55 are not opposites. For a model that is neither 65 nor 55 both are false, so a
  // rule meant for one model has to ask for it and not for the absence of the other.
  bool NFCe() const { return NFe.Ide.modelo == 65; }
  bool NFe55() const { return NFe.Ide.modelo == 55; }
  bool V400() const { return Versao >= 4.00; }
  // The billing and payment rules of an NF-e or NFC-e of 4.00 that is not a
  // return or an adjustment.
  bool Cobravel() const { return V400() && Em(NFe.Ide.finNFe, {fnNormal, fnComplementar}); }
  // The invoice total the parts of the document make.
  TExato TotalCalculado() const {
    // Services enter through the document's own vServ, because Somar keeps service items out of
    // vProd. With products of 100, freight of 10, a discount of 5 and ICMS-ST of 8, this step
    // gives 105 and the next one raises it to 113.
    const TSomas& s = Somas;
    TExato total = s.vProd + s.vFrete + s.vSeg + s.vOutro + s.vII + s.vIPI + Exato(NFe.Total.ISSQNtot.vServ) +
                   s.vPISST + s.vCOFINSST - (s.vDesc + s.vICMSDeson);
    // Under direct billing the substitution tax, its FCP and the returned IPI stay out of the
    // total, so the example above would end at 105.
    if (!FaturamentoDireto) total += s.vICMSST + s.vFCPST + s.vIPIDevol;
    return total;
  }
  // The gross sum of what was paid, 0 without payments. The change (vTroco) is not taken off here;
  // rule 869 subtracts it itself.
  TExato TotalPagamentos() const {
    TExato total = 0;
    for (const TpagCollectionItem* pagamento : NFe.pag) total += Exato(pagamento->vPag);
    return total;
  }
  // Gives 0 when there are no instalments, which looks the same as instalments worth nothing. Rule
  // 872 therefore tests the count before it uses the sum.
  TExato SomaParcelas() const {
    TExato total = 0;
    for (const TDupCollectionItem* parcela : NFe.Cobr.Dup) total += Exato(parcela->vDup);
    return total;
  }
};

// A rule: its message (the authority's code and text) and when it is broken.
template <class... TArgs>
struct TRegra {
  // In the tables that run for an item the text stops at "[nItem: " and Disparar adds the number
  // and the closing bracket. Texts of the other tables must be complete, since nothing is added to
  // them.
  const char* Mensagem;
  // True means broken. It is a plain function pointer, so a rule must be a lambda without captures
  // or an ordinary function, and can read no more than the context and its arguments.
  bool (*Quebrada)(const TContexto&, const TArgs&...);
};

// ============================================================ document rules (every model)
const TRegra<> CRegrasDocumento[] = {
    {"701-Rejeição: Versão inválida", [](const TContexto& c) { return c.Versao < 3.10; }},
    {"502-Rejeição: Erro na Chave de Acesso - Campo Id não corresponde à concatenação dos campos correspondentes",
     [](const TContexto& c) { return !c.Nota.ValidarConcatChave(); }},
    {"897-Rejeição: Código numérico em formato inválido ",
     [](const TContexto& c) { return !ValidarCodigoDFe(c.NFe.Ide.cNF, c.NFe.Ide.nNF); }},
    {"226-Rejeição: Código da UF do Emitente diverge da UF autorizadora",
     [](const TContexto& c) { return DoisPrimeiros(c.NFe.Emit.EnderEmit.cMun) != c.UFCodigo; }},
    {"703-Rejeição: Data-Hora de Emissão posterior ao horário de recebimento",
     [](const TContexto& c) { return c.NFe.Ide.dEmi > c.Referencia; }},
    {"228-Rejeição: Data de Emissão muito atrasada", [](const TContexto& c) { return c.Referencia - c.NFe.Ide.dEmi > 30; }},
    {"253-Rejeição: Digito Verificador da chave de acesso composta inválida",
     [](const TContexto& c) { return !ValidarChave(c.NFe.infNFe.ID); }},
    {"270-Rejeição: Código Município do Fato Gerador: dígito inválido",
     [](const TContexto& c) { return !ValidarMunicipio(c.NFe.Ide.cMunFG); }},
    {"271-Rejeição: Código Município do Fato Gerador: difere da UF do emitente",
     [](const TContexto& c) { return DoisPrimeiros(c.NFe.Ide.cMunFG) != UFparaCodigo(c.NFe.Emit.EnderEmit.UF); }},
    {"570-Rejeição: Tipo de Emissão 3, 6 ou 7 só é válido nas contingências SCAN/SVC",
     [](const TContexto& c) { return Em(c.NFe.Ide.tpEmis, {teSCAN, teSVCAN, teSVCRS}) && c.FormaEmissao == teNormal; }},
    {"571-Rejeição: Tipo de Emissão informado diferente de 3 para contingência SCAN",
     [](const TContexto& c) { return c.NFe.Ide.tpEmis != teSCAN && c.FormaEmissao == teSCAN; }},
    {"713-Rejeição: Tipo de Emissão diferente de 6 ou 7 para contingência da SVC acessada",
     [](const TContexto& c) {
       // Speaks up only when the configured form of emission is one of the two SVC. Either SVC
       // type then satisfies it, even if it is not the configured one.
       return Em(c.FormaEmissao, {teSVCAN, teSVCRS}) && !Em(c.NFe.Ide.tpEmis, {teSVCAN, teSVCRS});
     }},
    {"252-Rejeição: Ambiente informado diverge do Ambiente de recebimento (Tipo do ambiente da NF-e difere do "
     "ambiente do Web Service)",
     [](const TContexto& c) { return c.Ambiente != c.NFe.Ide.tpAmb; }},
    {"370-Rejeição: Nota Fiscal Avulsa com tipo de emissão inválido",
     [](const TContexto& c) {
       // For the two kinds of avulsa document, normal emission is the one accepted type.
       return Em(c.NFe.Ide.procEmi, {peAvulsaFisco, peAvulsaContribuinte}) && c.NFe.Ide.tpEmis != teNormal;
     }},
    {"556-Justificativa de entrada em contingência não deve ser informada para tipo de emissão normal",
     [](const TContexto& c) {
       const TIde& ide = c.NFe.Ide;
       // A dhCont of 0 means that no date was given. Either the justification or the date is
       // enough to break the rule.
       return ide.tpEmis == teNormal && (!ide.xJust.empty() || ide.dhCont != 0);
     }},
    {"557-A Justificativa de entrada em contingência deve ser informada",
     [](const TContexto& c) {
       // The counterpart of rule 556 for the three contingencies issued without the usual service.
       // It asks for the text only; the date has its own rules, 558 and 569.
       return Em(c.NFe.Ide.tpEmis, {teContingencia, teFSDA, teOffLine}) && c.NFe.Ide.xJust.empty();
     }},
    {"558-Rejeição: Data de entrada em contingência posterior a data de recebimento",
     [](const TContexto& c) { return c.NFe.Ide.dhCont > c.Referencia; }},
    {"569-Rejeição: Data de entrada em contingência muito atrasada",
     [](const TContexto& c) { return c.NFe.Ide.dhCont > 0 && c.Referencia - c.NFe.Ide.dhCont > 30; }},
    {"207-Rejeição: CNPJ do emitente inválido",
     [](const TContexto& c) { return !vuzAuxiliar::ValidarCNPJouCPF(c.NFe.Emit.CNPJCPF); }},
    {"272-Rejeição: Código Município do Emitente: dígito inválido",
     [](const TContexto& c) { return !ValidarMunicipio(c.NFe.Emit.EnderEmit.cMun); }},
    {"273-Rejeição: Código Município do Emitente: difere da UF do emitente",
     [](const TContexto& c) {
       // The first two digits of a municipality code are those of its state: 3550308 gives 35, the
       // code of SP, so it agrees with an issuer whose UF is "SP". A code of 0 gives 0 and so
       // matches no state.
       return DoisPrimeiros(c.NFe.Emit.EnderEmit.cMun) != UFparaCodigo(c.NFe.Emit.EnderEmit.UF);
     }},
    {"229-Rejeição: IE do emitente não informada", [](const TContexto& c) { return c.NFe.Emit.IE.empty(); }},
    {"209-Rejeição: IE do emitente inválida ",
     [](const TContexto& c) { return !vuzAuxiliar::ValidarIE(c.NFe.Emit.IE, c.NFe.Emit.EnderEmit.UF); }},
    {"208-Rejeição: CNPJ do destinatário inválido",
     [](const TContexto& c) {
       // The number of digits tells a CNPJ from a CPF. Recipients with up to 11 digits are left to
       // rule 237, which is in the NF-e table only, and an empty document passes here.
       return Digitos(c.NFe.Dest.CNPJCPF) > 13 && !vuzAuxiliar::ValidarCNPJ(c.NFe.Dest.CNPJCPF);
     }},
    {"513-Rejeição: Código Município do Local de Retirada deve ser 9999999 para UF retirada = \"EX\"",
     [](const TContexto& c) { return c.NFe.Retirada.UF == "EX" && c.NFe.Retirada.cMun != 9999999; }},
    {"276-Rejeição: Código Município do Local de Retirada: dígito inválido",
     [](const TContexto& c) {
       const TRetirada& local = c.NFe.Retirada;
       // A filled xMun is taken as the sign that a pick-up place was given at all. Without that
       // test every document lacking one would be checked for the digit of municipality 0. Places
       // abroad belong to rule 513.
       return local.UF != "EX" && !local.xMun.empty() && !ValidarMunicipio(local.cMun);
     }},
    {"277-Rejeição: Código Município do Local de Retirada: difere da UF do Local de Retirada",
     [](const TContexto& c) {
       const TRetirada& local = c.NFe.Retirada;
       // Needs both the state and the municipality. With one of them missing there is nothing to
       // compare, and the rule keeps quiet.
       return !local.UF.empty() && local.cMun > 0 && DoisPrimeiros(local.cMun) != UFparaCodigo(local.UF);
     }},
    {"515-Rejeição: Código Município do Local de Entrega deve ser 9999999 para UF entrega = \"EX\"",
     [](const TContexto& c) { return c.NFe.Entrega.UF == "EX" && c.NFe.Entrega.cMun != 9999999; }},
    {"278-Rejeição: Código Município do Local de Entrega: dígito inválido",
     [](const TContexto& c) {
       const TEntrega& local = c.NFe.Entrega;
       // The delivery place is split among three rules in the same way as the pick-up place: 515
       // for abroad, this one for the check digit, 279 for the state. A change to one group
       // usually concerns the other.
       return local.UF != "EX" && !local.xMun.empty() && !ValidarMunicipio(local.cMun);
     }},
    {"279-Rejeição: Código Município do Local de Entrega: difere da UF do Local de Entrega",
     [](const TContexto& c) {
       const TEntrega& local = c.NFe.Entrega;
       return !local.UF.empty() && local.cMun > 0 && DoisPrimeiros(local.cMun) != UFparaCodigo(local.UF);
     }},
    {"542-Rejeição: CNPJ do Transportador inválido",
     [](const TContexto& c) {
       const std::string& documento = c.NFe.Transp.Transporta.CNPJCPF;
       // Documents of 14 digits or more are judged as a CNPJ here, those of up to 11 as a CPF by
       // rule 543, so the two cannot both fire for one carrier.
       return !Vazio(documento) && Digitos(documento) > 13 && !vuzAuxiliar::ValidarCNPJ(documento);
     }},
    {"543-Rejeição: CPF do Transportador inválido",
     [](const TContexto& c) {
       const std::string& documento = c.NFe.Transp.Transporta.CNPJCPF;
       // The test for an empty text is essential here: a missing document has 0 digits, which is
       // also "up to 11", and would otherwise be sent to the CPF check in every document without a
       // carrier.
       return !Vazio(documento) && Digitos(documento) <= 11 && !vuzAuxiliar::ValidarCPF(documento);
     }},
    {"559-Rejeição: UF do Transportador não informada",
     [](const TContexto& c) { return !Vazio(c.NFe.Transp.Transporta.IE) && Vazio(c.NFe.Transp.Transporta.UF); }},
    {"544-Rejeição: IE do Transportador inválida",
     [](const TContexto& c) {
       const TTransporta& transportador = c.NFe.Transp.Transporta;
       // Runs even when the carrier's UF is blank. That case is reported by rule 559 just before,
       // so one missing state can lead to two messages.
       return !Vazio(transportador.IE) && !vuzAuxiliar::ValidarIE(transportador.IE, transportador.UF);
     }},
};

// ============================================================ NFC-e rules
bool TransportadorInformado(const TTransporta& T) {
  // One filled field is enough to count as carrier data. Rule 786 does not use this test, since it
  // needs to know about two particular fields.
  return !Vazio(T.CNPJCPF) || !Vazio(T.xNome) || !Vazio(T.IE) || !Vazio(T.xEnder) || !Vazio(T.xMun) || !Vazio(T.UF);
}

// Shared by rule 756 of the NFC-e and rule 868 of the NF-e, so a new field here changes both.
// Trailers are not included; each table looks at Reboque itself.
bool VeiculoInformado(const TveicTransp& V) { return !Vazio(V.placa) || !Vazio(V.UF) || !Vazio(V.RNTC); }

// Its signature is that of a rule without arguments, and rule 794 of the NF-e table uses it
// directly as one, so the signature cannot change alone. In the NFC-e table it turns rules 786 and
// 787 on and rules 753 and 754 off.
bool EntregaDomicilio(const TContexto& c) { return c.NFe.Ide.indPres == pcEntregaDomicilio; }

// Applied to model 65 alone, after the document rules. The rules do not exclude one another: an
// NFC-e of type teSCAN, for instance, gets message 782 whatever else it gets, and the messages
// come out in the order of the table.
const TRegra<> CRegrasNFCe[] = {
    {"704-Rejeição: NFC-e com Data-Hora de emissão atrasada",
     [](const TContexto& c) {
       // Referencia is already 5 minutes ahead, so 10 minutes before it is 5 minutes before the
       // clock. Checked at 12:00 the limit is 11:55, and a document of 11:54 is late. Types
       // outside the list, such as teOffLine, are exempt here and are bound by the 30 days of rule
       // 228 alone.
       return c.NFe.Ide.dEmi < c.Referencia - 10 * OneMinute &&
              Em(c.NFe.Ide.tpEmis, {teNormal, teSCAN, teSVCAN, teSVCRS});
     }},
    {"705-Rejeição: NFC-e com data de entrada/saída", [](const TContexto& c) { return c.NFe.Ide.dSaiEnt != 0; }},
    {"706-Rejeição: NFC-e para operação de entrada", [](const TContexto& c) { return c.NFe.Ide.tpNF == tnEntrada; }},
    {"707-NFC-e para operação interestadual ou com o exterior",
     [](const TContexto& c) { return c.NFe.Ide.idDest != doInterna; }},
    {"709-Rejeição: NFC-e com formato de DANFE inválido",
     [](const TContexto& c) { return !Em(c.NFe.Ide.tpImp, {tiNFCe, tiMsgEletronica}); }},
    {"712-Rejeição: NF-e com contingência off-line",
     [](const TContexto& c) {
       // The state is the issuer's. Off-line contingency is allowed in any state that the list
       // does not name.
       return c.NFe.Ide.tpEmis == teOffLine && NaLista(c.NFe.Emit.EnderEmit.UF, CUFsSemContingenciaOffLine);
     }},
    {"782-Rejeição: NFC-e não é autorizada pelo SCAN", [](const TContexto& c) { return c.NFe.Ide.tpEmis == teSCAN; }},
    {"783-Rejeição: NFC-e não é autorizada pela SVC",
     [](const TContexto& c) { return Em(c.NFe.Ide.tpEmis, {teSVCAN, teSVCRS}); }},
    {"715-Rejeição: Rejeição: NFC-e com finalidade inválida",
     [](const TContexto& c) { return c.NFe.Ide.finNFe != fnNormal; }},
    {"716-Rejeição: NFC-e em operação não destinada a consumidor final",
     [](const TContexto& c) { return c.NFe.Ide.indFinal == cfNao; }},
    {"717-Rejeição: NFC-e em operação não presencial",
     [](const TContexto& c) { return !Em(c.NFe.Ide.indPres, {pcPresencial, pcEntregaDomicilio}); }},
    {"785-Rejeição: NFC-e com entrega a domicílio não permitida pela UF",
     [](const TContexto& c) {
       return EntregaDomicilio(c) && NaLista(c.NFe.Emit.EnderEmit.UF, CUFsSemEntregaDomicilio);
     }},
    {"708-Rejeição: NFC-e não pode referenciar documento fiscal",
     [](const TContexto& c) { return c.NFe.Ide.NFref.Count() > 0; }},
    {"718-Rejeição: NFC-e não deve informar IE de Substituto Tributário",
     [](const TContexto& c) { return !Vazio(c.NFe.Emit.IEST); }},
    {"787-Rejeição: NFC-e de entrega a domicílio sem a identificação do destinatário",
     [](const TContexto& c) {
       // The street of the delivery place or that of the recipient is enough; the rule breaks when
       // both are blank.
       return EntregaDomicilio(c) && Vazio(c.NFe.Entrega.xLgr) && Vazio(c.NFe.Dest.EnderDest.xLgr);
     }},
    {"789-Rejeição: NFC-e para destinatário contribuinte de ICMS",
     [](const TContexto& c) { return c.NFe.Dest.indIEDest != inNaoContribuinte; }},
    {"729-Rejeição: NFC-e com informação da IE do destinatário", [](const TContexto& c) { return !Vazio(c.NFe.Dest.IE); }},
    {"730-Rejeição: NFC-e com Inscrição Suframa", [](const TContexto& c) { return !Vazio(c.NFe.Dest.ISUF); }},
    {"753-Rejeição: NFC-e com Frete",
     [](const TContexto& c) { return c.NFe.Transp.modFrete != mfSemFrete && !EntregaDomicilio(c); }},
    {"754-Rejeição: NFC-e com dados do Transportador",
     [](const TContexto& c) { return !EntregaDomicilio(c) && TransportadorInformado(c.NFe.Transp.Transporta); }},
    {"786-Rejeição: NFC-e de entrega a domicílio sem dados do Transportador",
     [](const TContexto& c) {
       const TTransporta& transportador = c.NFe.Transp.Transporta;
       // A delivery needs both the document and the name of the carrier. Rule 754 covers the sales
       // that are not deliveries, so the two cannot fire together.
       return EntregaDomicilio(c) && (Vazio(transportador.CNPJCPF) || Vazio(transportador.xNome));
     }},
    {"755-Rejeição: NFC-e com dados de Retenção do ICMS no Transporte",
     [](const TContexto& c) {
       const TretTransp& r = c.NFe.Transp.retTransp;
       // An amount of zero is treated as not given, so a group that was created but left at its
       // defaults passes.
       return r.vServ > 0 || r.vBCRet > 0 || r.pICMSRet > 0 || r.vICMSRet > 0 || !Vazio(r.CFOP) || r.cMunFG > 0;
     }},
    {"756-Rejeição: NFC-e com dados do veículo de Transporte",
     [](const TContexto& c) { return VeiculoInformado(c.NFe.Transp.veicTransp); }},
    {"757-Rejeição: NFC-e com dados de Reboque do veículo de Transporte",
     [](const TContexto& c) { return c.NFe.Transp.Reboque.Count() > 0; }},
    {"758-Rejeição: NFC-e com dados do Vagão de Transporte", [](const TContexto& c) { return !Vazio(c.NFe.Transp.vagao); }},
    {"759-Rejeição: NFC-e com dados da Balsa de Transporte", [](const TContexto& c) { return !Vazio(c.NFe.Transp.balsa); }},
    {"760-Rejeição: NFC-e com dados de cobrança (Fatura, Duplicata)",
     [](const TContexto& c) {
       const TCobr& cobranca = c.NFe.Cobr;
       // The invoice and the instalments are tested together: a single instalment breaks the rule
       // even when the invoice itself is empty.
       return !Vazio(cobranca.Fat.nFat) || cobranca.Fat.vOrig > 0 || cobranca.Fat.vDesc > 0 || cobranca.Fat.vLiq > 0 ||
              cobranca.Dup.Count() > 0;
     }},
    {"769-Rejeição: NFC-e deve possuir o grupo de Formas de Pagamento",
     [](const TContexto& c) { return c.NFe.pag.Count() == 0; }},
    {"762-Rejeição: NFC-e com dados de compras (Empenho, Pedido, Contrato)",
     [](const TContexto& c) {
       const TCompra& compra = c.NFe.compra;
       // Broken as soon as one of the three texts is filled.
       return !(Vazio(compra.xNEmp) && Vazio(compra.xPed) && Vazio(compra.xCont));
     }},
    {"763-Rejeição: NFC-e com dados de aquisição de Cana",
     [](const TContexto& c) {
       const TCana& cana = c.NFe.cana;
       return !Vazio(cana.safra) || !Vazio(cana.ref) || cana.fordia.Count() > 0 || cana.deduc.Count() > 0;
     }},
};

// ============================================================ NF-e rules
// The one referenced document of a complementary NF-e.
const TNFrefCollectionItem* ReferenciaUnica(const TContexto& c) {
  // Gives null unless the document is complementary and has exactly one reference, so callers must
  // test the result. The other two cases, no reference and more than one, are reported by rules
  // 254 and 255.
  const TIde& ide = c.NFe.Ide;
  return ide.finNFe == fnComplementar && ide.NFref.Count() == 1 ? ide.NFref.Items(0) : nullptr;
}

// Compares digits alone, so a document with punctuation equals the same one without. Two texts
// that hold no digit are equal too, which is why rule 269 first asks whether the referenced one is
// filled.
bool MesmoDocumento(const std::string& A, const std::string& B) { return OnlyNumber(A) == OnlyNumber(B); }

// Applied to model 55 alone. The first rule needs no test for a missing dSaiEnt: 0 minus the
// reference time is far below 30. In rules 505 and 506 the same 0 would look like a very old date,
// so they test for it.
const TRegra<> CRegrasNFe[] = {
    {"504-Rejeição: Data de Entrada/Saída posterior ao permitido",
     [](const TContexto& c) { return c.NFe.Ide.dSaiEnt - c.Referencia > 30; }},
    {"505-Rejeição: Data de Entrada/Saída anterior ao permitido",
     [](const TContexto& c) { return c.NFe.Ide.dSaiEnt != 0 && c.Referencia - c.NFe.Ide.dSaiEnt > 30; }},
    {"506-Rejeição: Data de Saída menor que a Data de Emissão",
     [](const TContexto& c) { return c.NFe.Ide.dSaiEnt != 0 && c.NFe.Ide.dSaiEnt < c.NFe.Ide.dEmi; }},
    {"710-Rejeição: NF-e com formato de DANFE inválido",
     [](const TContexto& c) { return Em(c.NFe.Ide.tpImp, {tiNFCe, tiMsgEletronica}); }},
    {"711-Rejeição: NF-e com contingência off-line", [](const TContexto& c) { return c.NFe.Ide.tpEmis == teOffLine; }},
    {"254-Rejeição: NF-e complementar não possui NF referenciada",
     [](const TContexto& c) { return c.NFe.Ide.finNFe == fnComplementar && c.NFe.Ide.NFref.Count() == 0; }},
    {"255-Rejeição: NF-e complementar possui mais de uma NF referenciada",
     [](const TContexto& c) { return c.NFe.Ide.finNFe == fnComplementar && c.NFe.Ide.NFref.Count() > 1; }},
    {"269-Rejeição: CNPJ Emitente da NF Complementar difere do CNPJ da NF Referenciada",
     [](const TContexto& c) {
       const TNFrefCollectionItem* ref = ReferenciaUnica(c);
       // No single reference to compare with, so the rule does not apply; rules 254 and 255 speak
       // for those cases.
       if (ref == nullptr) return false;
       const std::string& emitente = c.NFe.Emit.CNPJCPF;
       // The reference may be an ordinary note (RefNF) or a producer's note (RefNFP). Each is
       // compared only when its document is filled, so the unused group does not break the rule.
       return (!ref->RefNF.CNPJ.empty() && !MesmoDocumento(ref->RefNF.CNPJ, emitente)) ||
              (!ref->RefNFP.CNPJCPF.empty() && !MesmoDocumento(ref->RefNFP.CNPJCPF, emitente));
     }},
    {"678-Rejeição: NF referenciada com UF diferente da NF-e complementar",
     [](const TContexto& c) {
       const TNFrefCollectionItem* ref = ReferenciaUnica(c);
       if (ref == nullptr) return false;
       const int uf = UFparaCodigo(c.NFe.Emit.EnderEmit.UF);
       // A note number above 0 shows which of the two groups is in use. Without that test the cUF
       // of the unused group would be compared with the issuer's state.
       return (ref->RefNF.nNF > 0 && ref->RefNF.cUF != uf) || (ref->RefNFP.nNF > 0 && ref->RefNFP.cUF != uf);
     }},
    {"321-Rejeição: NF-e devolução não possui NF referenciada",
     [](const TContexto& c) { return c.NFe.Ide.finNFe == fnDevolucao && c.NFe.Ide.NFref.Count() == 0; }},
    {"794-Rejeição: NF-e com indicativo de NFC-e com entrega a domicílio", EntregaDomicilio},
    {"237-Rejeição: CPF do destinatário inválido",
     [](const TContexto& c) {
       const size_t digitos = Digitos(c.NFe.Dest.CNPJCPF);
       // A recipient without digits, such as one identified by idEstrangeiro, is not a broken CPF.
       // For an interstate sale the missing document is reported by rule 721.
       return digitos > 0 && digitos <= 11 && !vuzAuxiliar::ValidarCPF(c.NFe.Dest.CNPJCPF);
     }},
    {"721-Rejeição: Operação interestadual deve informar CNPJ ou CPF",
     [](const TContexto& c) { return c.NFe.Ide.idDest == doInterestadual && Vazio(c.NFe.Dest.CNPJCPF); }},
    {"723-Rejeição: Operação interna com idEstrangeiro informado deve ser para consumidor final",
     [](const TContexto& c) {
       return c.NFe.Ide.idDest == doInterna && !Vazio(c.NFe.Dest.idEstrangeiro) &&
              c.NFe.Ide.indFinal != cfConsumidorFinal;
     }},
    {"724-Rejeição: NF-e sem o nome do destinatário", [](const TContexto& c) { return Vazio(c.NFe.Dest.xNome); }},
    {"726-Rejeição: NF-e sem a informação de endereço do destinatário",
     [](const TContexto& c) { return Vazio(c.NFe.Dest.EnderDest.xLgr); }},
    // The authority's rule as its text says it: a recipient abroad has the
    // municipality 9999999.
    {"509-Rejeição: Informado código de município diferente de \"9999999\" para operação com o exterior",
     [](const TContexto& c) { return c.NFe.Dest.EnderDest.UF == "EX" && c.NFe.Dest.EnderDest.cMun != 9999999; }},
    {"727-Rejeição: Operação com Exterior e UF diferente de EX",
     [](const TContexto& c) { return c.NFe.Ide.idDest == doExterior && c.NFe.Dest.EnderDest.UF != "EX"; }},
    {"771-Rejeição: Operação Interestadual e UF de destino com EX",
     [](const TContexto& c) { return c.NFe.Ide.idDest == doInterestadual && c.NFe.Dest.EnderDest.UF == "EX"; }},
    {"773-Rejeição: Operação Interna e UF de destino difere da UF do emitente - não presencial",
     [](const TContexto& c) {
       // A sale made in person is exempt: a buyer from another state may be served as an internal
       // operation.
       return c.NFe.Ide.idDest == doInterna && c.NFe.Dest.EnderDest.UF != c.NFe.Emit.EnderEmit.UF &&
              c.NFe.Ide.indPres != pcPresencial;
     }},
    {"790-Rejeição: Operação com Exterior para destinatário Contribuinte de ICMS",
     [](const TContexto& c) { return c.NFe.Ide.idDest == doExterior && c.NFe.Dest.indIEDest != inNaoContribuinte; }},
    {"769-Rejeição: NF-e deve possuir o grupo de Formas de Pagamento",
     [](const TContexto& c) { return c.V400() && c.NFe.pag.Count() == 0; }},
    {"768-Rejeição: NF-e não deve possuir o grupo de Formas de Pagamento",
     [](const TContexto& c) { return !c.V400() && c.NFe.pag.Count() > 0; }},
    {"864-Rejeição: NF-e com indicativo de Operação presencial, fora do estabelecimento e não informada NF "
     "referenciada",
     [](const TContexto& c) {
       // Has force from version 4.00 on; any one reference satisfies it, of whatever kind.
       return c.V400() && c.NFe.Ide.indPres == pcPresencialForaEstabelecimento && c.NFe.Ide.NFref.Count() == 0;
     }},
    {"868-Rejeição: Grupos Veiculo Transporte e Reboque não devem ser informados",
     [](const TContexto& c) {
       return c.V400() && c.NFe.Ide.idDest == doInterestadual &&
              (VeiculoInformado(c.NFe.Transp.veicTransp) || c.NFe.Transp.Reboque.Count() > 0);
     }},
    {"895-Rejeição: Valor do Desconto da Fatura maior que Valor Original da Fatura",
     [](const TContexto& c) { return c.Cobravel() && c.NFe.Cobr.Fat.vOrig < c.NFe.Cobr.Fat.vDesc; }},
    {"896-Rejeição: Valor Liquido da Fatura difere do Valor Original menos o Valor do Desconto",
     [](const TContexto& c) {
       const TFat& fatura = c.NFe.Cobr.Fat;
       // Compared as integers, without tolerance: 100.00 less 10.00 must give 90.00 to the cent. A
       // document without an invoice has three zeros and passes.
       return c.Cobravel() && Exato(fatura.vLiq) != Exato(fatura.vOrig) - Exato(fatura.vDesc);
     }},
};

// Each instalment, with the due date of the one before (the emission date
// for the first).
const TRegra<TDupCollectionItem, TDateTime> CRegrasParcela[] = {
    {"857-Rejeição: Número da parcela inválido ou não informado",
     [](const TContexto& c, const TDupCollectionItem& d, const TDateTime&) { return c.Cobravel() && d.nDup.empty(); }},
    {"894-Rejeição: Data de vencimento da parcela não informada ou menor que Data de Emissão",
     [](const TContexto& c, const TDupCollectionItem& d, const TDateTime&) {
       // The time is cut off the emission date because a due date falls on a day: a note issued at
       // 15:00 may be due that same day. A missing date is 0, lies before any emission and breaks
       // the rule.
       return c.Cobravel() && d.dVenc < DateOf(c.NFe.Ide.dEmi);
     }},
    {"867-Rejeição: Data de vencimento da parcela não informada ou menor que a Data de vencimento da parcela "
     "anterior",
     [](const TContexto& c, const TDupCollectionItem& d, const TDateTime& Anterior) {
       // Equal dates pass, so two instalments may fall due on the same day. ValidarParcelas
       // supplies Anterior; for the first instalment it is the emission date, so a first one
       // without a due date breaks rule 894 and this one.
       return c.Cobravel() && d.dVenc < Anterior;
     }},
};

// A table apart from the others of the NF-e, so that it runs after the instalments were checked
// one by one and its message follows theirs.
const TRegra<> CRegrasNFeParcelas[] = {
    {"872-Rejeição: Soma do valor das parcelas difere do Valor Líquido da Fatura",
     [](const TContexto& c) {
       // Without instalments the sum is 0 and would fall short of any invoice, so an invoice
       // without them is not compared.
       if (!c.Cobravel() || c.NFe.Cobr.Dup.Count() == 0) return false;
       const TFat& fatura = c.NFe.Cobr.Fat;
       const TExato parcelas = c.SomaParcelas();
       // Looks for instalments that fall short of the invoice. With an original of 100, a discount
       // of 10 and a net value of 90, two of 45 pass, while 45 and 40 make 85 and break the rule.
       // A net value of 0 counts as not given, and the second test then stands alone.
       return (fatura.vLiq > 0 && Exato(fatura.vLiq) > parcelas) ||
              parcelas < Exato(fatura.vOrig) - Exato(fatura.vDesc);
     }},
};

// ============================================================ authorised downloaders
const TRegra<TautXMLCollectionItem> CRegrasAutXML[] = {
    {"325-Rejeição: CPF autorizado para download inválido",
     [](const TContexto&, const TautXMLCollectionItem& a) {
       // The two rules of this table split at 11 digits and leave no gap, so each entry is judged
       // by exactly one of them. An entry without digits comes here.
       return Digitos(a.CNPJCPF) <= 11 && !vuzAuxiliar::ValidarCPF(a.CNPJCPF);
     }},
    {"323-Rejeição: CNPJ autorizado para download inválido",
     [](const TContexto&, const TautXMLCollectionItem& a) {
       return Digitos(a.CNPJCPF) > 11 && !vuzAuxiliar::ValidarCNPJ(a.CNPJCPF);
     }},
};

// ============================================================ item rules
// A service item: NCM "00" or a service code of the ISSQN.
bool ItemDeServico(const TDetCollectionItem& d) {
  // Either sign is enough. The answer excuses the item from the full NCM (rule 777) and tells
  // Somar where its PIS, COFINS and product value go, so a change here also moves the totals.
  return Trim(d.Prod.NCM) == "00" || !Vazio(d.Imposto.ISSQN.cListServ);
}

constexpr const char* CCFOPsNFCe = "XXXX,5101,5102,5103,5104,5115,5405,5656,5667,5933";

// Decides by the product code alone; the description and the NCM play no part.
bool GLP(const TDetCollectionItem& d) { return d.Prod.comb.cProdANP == CProdANPGLP; }

// The rules of 4.00 on the GTIN of the item (cEAN) and of its taxable unit
// (cEANTrib), read when the field holds one.
bool GTINInformado(const TContexto& c, const std::string& GTIN) { return c.V400() && !SemGTIN(GTIN); }

// Applied to each item of any model and version, so a rule meant for the NFC-e or for 4.00 has to
// say so itself. Disparar completes the texts with the item's number, so each must end in "[nItem:
// ".
const TRegra<TDetCollectionItem> CRegrasItem[] = {
    {"777-Rejeição: Obrigatória a informação do NCM completo [nItem: ",
     [](const TContexto&, const TDetCollectionItem& d) {
       // A missing NCM has length 0 and breaks the rule as well, unless the item is a service.
       return !ItemDeServico(d) && LengthNativeString(Trim(d.Prod.NCM)) < 8;
     }},
    {"725-Rejeição: NFC-e com CFOP inválido [nItem: ",
     [](const TContexto& c, const TDetCollectionItem& d) {
       const std::string cfop = OnlyNumber(d.Prod.CFOP);
       // Punctuation is dropped first, so "5.102" is looked up as "5102". The empty CFOP needs its
       // own test because a search for an empty text succeeds at the first position and would let
       // it pass.
       return c.NFCe() && (cfop.empty() || std::string_view(CCFOPsNFCe).find(cfop) == std::string_view::npos);
     }},
    {"774-Rejeição: NFC-e com indicador de item não participante do total [nItem: ",
     [](const TContexto& c, const TDetCollectionItem& d) { return c.NFCe() && d.Prod.IndTot == itNaoSomaTotalNFe; }},
    {"736-Rejeição: NFC-e com grupo de Veículos novos [nItem: ",
     [](const TContexto& c, const TDetCollectionItem& d) { return c.NFCe() && !d.Prod.veicProd.chassi.empty(); }},
    {"737-Rejeição: NFC-e com grupo de Medicamentos [nItem: ",
     [](const TContexto& c, const TDetCollectionItem& d) { return c.NFCe() && d.Prod.med.Count() > 0; }},
    {"738-Rejeição: NFC-e com grupo de Armamentos [nItem: ",
     [](const TContexto& c, const TDetCollectionItem& d) { return c.NFCe() && d.Prod.arma.Count() > 0; }},
    {"348-Rejeição: NFC-e com grupo RECOPI [nItem: ",
     [](const TContexto& c, const TDetCollectionItem& d) { return c.NFCe() && !d.Prod.nRECOPI.empty(); }},
    {"766-Rejeição: NFC-e com CST 50-Suspensão [nItem: ",
     [](const TContexto& c, const TDetCollectionItem& d) { return c.NFCe() && d.Imposto.ICMS.CST == cst50; }},
    {"740-Rejeição: NFC-e com CST 51-Diferimento [nItem: ",
     [](const TContexto& c, const TDetCollectionItem& d) { return c.NFCe() && d.Imposto.ICMS.CST == cst51; }},
    {"741-Rejeição: NFC-e com Partilha de ICMS entre UF [nItem: ",
     [](const TContexto& c, const TDetCollectionItem& d) {
       return c.NFCe() && Em(d.Imposto.ICMS.CST, {cstPart10, cstPart90});
     }},
    {"742-Rejeição: NFC-e com grupo do IPI [nItem: ",
     [](const TContexto& c, const TDetCollectionItem& d) {
       const TIPI& ipi = d.Imposto.IPI;
       const Currency zero;
       // Tested as different from zero, not as above it, so a negative amount also counts as IPI
       // data.
       return c.NFCe() && (!ipi.cEnq.empty() || ipi.vBC != zero || ipi.qUnid != zero || ipi.vUnid != zero ||
                           ipi.pIPI != zero || ipi.vIPI != zero);
     }},
    {"743-Rejeição: NFC-e com grupo do II [nItem: ",
     [](const TContexto& c, const TDetCollectionItem& d) {
       const TII& ii = d.Imposto.II;
       // A CFOP that starts with 3 marks an import, so it breaks the rule even when all the II
       // amounts are zero. Somar uses the same test for the Importacao flag.
       return c.NFCe() && (ii.vBc > 0 || ii.vDespAdu > 0 || ii.vII > 0 || ii.vIOF > 0 || StartsStr("3", d.Prod.CFOP));
     }},
    {"746-Rejeição: NFC-e com grupo do PIS-ST [nItem: ",
     [](const TContexto& c, const TDetCollectionItem& d) {
       const TPISST& st = d.Imposto.PISST;
       return c.NFCe() && (st.vBc > 0 || st.pPis > 0 || st.qBCProd > 0 || st.vAliqProd > 0 || st.vPIS > 0);
     }},
    {"749-Rejeição: NFC-e com grupo da COFINS-ST [nItem: ",
     [](const TContexto& c, const TDetCollectionItem& d) {
       const TCOFINSST& st = d.Imposto.COFINSST;
       return c.NFCe() && (st.vBC > 0 || st.pCOFINS > 0 || st.qBCProd > 0 || st.vAliqProd > 0 || st.vCOFINS > 0);
     }},
    {"856-Rejeição: Campo valor de partida não preenchido para produto GLP [nItem: ",
     [](const TContexto& c, const TDetCollectionItem& d) {
       return c.NFe55() && c.V400() && GLP(d) && !(d.Prod.comb.vPart > 0);
     }},
    {"528-Rejeição: Valor do ICMS difere do produto BC e Alíquota [nItem: ",
     [](const TContexto& c, const TDetCollectionItem& d) {
       const TICMS& icms = d.Imposto.ICMS;
       // Limited to normal documents and to the four CSTs listed. A base of 1000.00 at 18 percent
       // must give 180.00, so 179.50 breaks the rule. The product is a rounded percentage, hence
       // the tolerance of 0.01, which the comparisons of totals do not have.
       return Em(icms.CST, {cst00, cst10, cst20, cst70}) && c.NFe.Ide.finNFe == fnNormal &&
              ComparaValor(icms.vBC.ToDouble() * icms.pICMS.ToDouble() / 100, icms.vICMS.ToDouble(), 0.01) != 0;
     }},
    {"625-Rejeição: Inscrição SUFRAMA deve ser informada na venda com isenção para ZFM [nItem: ",
     [](const TContexto& c, const TDetCollectionItem& d) {
       return d.Imposto.ICMS.motDesICMS == mdiSuframa && c.NFe.Dest.ISUF.empty();
     }},
    {"530-Rejeição: Operação com tributação de ISSQN sem informar a Inscrição Municipal [nItem: ",
     [](const TContexto& c, const TDetCollectionItem& d) {
       const TISSQN& issqn = d.Imposto.ISSQN;
       // Any one trace of ISSQN on the item makes the issuer's municipal registration necessary.
       // The message repeats for each such item.
       return c.NFe.Emit.IM.empty() && (issqn.vBC > 0 || issqn.vAliq > 0 || issqn.vISSQN > 0 || issqn.cMunFG > 0 ||
                                        !issqn.cListServ.empty());
     }},
    {"287-Rejeição: Código Município do FG - ISSQN: dígito inválido [nItem: ",
     [](const TContexto&, const TDetCollectionItem& d) {
       // A code of 0 means that the item names no municipality and is not checked.
       return d.Imposto.ISSQN.cMunFG > 0 && !ValidarMunicipio(d.Imposto.ISSQN.cMunFG);
     }},
    {"611-Rejeição: GTIN (cEAN) inválido [nItem: ",
     [](const TContexto& c, const TDetCollectionItem& d) {
       // GTINInformado comes first in each GTIN rule, so neither an empty field nor "SEM GTIN"
       // reaches the validators. A bad GTIN may break this rule and 882 at once, as they are
       // independent.
       return GTINInformado(c, d.Prod.cEAN) && !vuzAuxiliar::ValidarGTIN(d.Prod.cEAN);
     }},
    {"882-Rejeição: GTIN (cEAN) com prefixo inválido [nItem: ",
     [](const TContexto& c, const TDetCollectionItem& d) {
       return GTINInformado(c, d.Prod.cEAN) && !vuzAuxiliar::ValidarPrefixoGTIN(d.Prod.cEAN);
     }},
    {"885-Rejeição: GTIN informado, mas não informado o GTIN da unidade tributável [nItem: ",
     [](const TContexto& c, const TDetCollectionItem& d) {
       // Rules 885 and 886 together require both GTIN fields to hold one or neither to.
       return GTINInformado(c, d.Prod.cEAN) && SemGTIN(d.Prod.cEANTrib);
     }},
    {"612-Rejeição: GTIN da unidade tributável (cEANTrib) inválido [nItem: ",
     [](const TContexto& c, const TDetCollectionItem& d) {
       return GTINInformado(c, d.Prod.cEANTrib) && !vuzAuxiliar::ValidarGTIN(d.Prod.cEANTrib);
     }},
    {"884-Rejeição: GTIN da unidade tributável (cEANTrib) com prefixo inválido [nItem: ",
     [](const TContexto& c, const TDetCollectionItem& d) {
       return GTINInformado(c, d.Prod.cEANTrib) && !vuzAuxiliar::ValidarPrefixoGTIN(d.Prod.cEANTrib);
     }},
    {"886-Rejeição: GTIN da unidade tributável informado, mas não informado o GTIN [nItem: ",
     [](const TContexto& c, const TDetCollectionItem& d) {
       // With cEANTrib filled, an empty cEAN breaks this rule and 889 too, while "SEM GTIN" breaks
       // this one alone, since 889 asks merely that the field is not blank.
       return GTINInformado(c, d.Prod.cEANTrib) && SemGTIN(d.Prod.cEAN);
     }},
    {"889-Rejeição: Obrigatória a informação do GTIN para o produto [nItem: ",
     [](const TContexto& c, const TDetCollectionItem& d) { return c.V400() && Vazio(d.Prod.cEAN); }},
    {"879-Rejeição: Informado item Produzido em Escala NÃO Relevante e não informado CNPJ do Fabricante [nItem: ",
     [](const TContexto& c, const TDetCollectionItem& d) {
       return c.V400() && d.Prod.indEscala == ieNaoRelevante && d.Prod.CNPJFab.empty();
     }},
    {"489-Rejeição: CNPJFab informado inválido (DV ou zeros) [nItem: ",
     [](const TContexto& c, const TDetCollectionItem& d) {
       // Completes rule 879: that one demands the manufacturer's CNPJ for items of non-relevant
       // scale, this one checks it on any item that gives it.
       return c.V400() && !d.Prod.CNPJFab.empty() && !vuzAuxiliar::ValidarCNPJ(d.Prod.CNPJFab);
     }},
    {"854-Rejeição: Unidade Tributável (tag:uTrib) incompatível com produto informado [nItem: ",
     [](const TContexto& c, const TDetCollectionItem& d) {
       // The unit's case is ignored, so "kg" passes, but blanks are not trimmed here.
       return c.V400() && GLP(d) && UpperCase(d.Prod.uTrib) != "KG";
     }},
};

// Each batch (rastro) of an item.
const TRegra<TDetCollectionItem, TRastroCollectionItem> CRegrasRastro[] = {
    {"877-Rejeição: Data de fabricação maior que a data de processamento [nItem: ",
     [](const TContexto& c, const TDetCollectionItem&, const TRastroCollectionItem& r) {
       // The date compared is the document's emission, not the clock, so the answer does not
       // depend on when the check runs.
       return c.V400() && r.dFab > c.NFe.Ide.dEmi;
     }},
    {"870-Rejeição: Data de validade incompatível com data de fabricação [nItem: ",
     [](const TContexto& c, const TDetCollectionItem&, const TRastroCollectionItem& r) {
       // A batch may be made and expire on the same day. One with a manufacturing date but no
       // expiry date breaks the rule, as the missing date is 0.
       return c.V400() && r.dFab > r.dVal;
     }},
};

// Each medicine group of an item.
const TRegra<TDetCollectionItem, TmedCollectionItem> CRegrasMedicamento[] = {
    {"873-Rejeição: Operação com medicamentos e não informado os campos de rastreabilidade [nItem: ",
     [](const TContexto& c, const TDetCollectionItem& d, const TmedCollectionItem& m) {
       // Applied once for each medicine group, so an item with two registered medicines and no
       // batch gets the message twice.
       return c.V400() && !m.cProdANVISA.empty() && d.Prod.rastro.Count() == 0;
     }},
};

// Kept apart from the other item rules so that its messages come after those of the item's batches
// and medicines.
const TRegra<TDetCollectionItem> CRegrasItemCombustivel[] = {
    {"461-Rejeição: Informado campos de percentual de GLP e/ou GLGNn e/ou GLGNi para produto diferente de GLP "
     "[nItem: ",
     [](const TContexto& c, const TDetCollectionItem& d) {
       const TComb& comb = d.Prod.comb;
       return c.V400() && !GLP(d) && (comb.pGLP > 0 || comb.pGNn > 0 || comb.pGNi > 0);
     }},
    {"855-Rejeição: Somatório percentuais de GLP derivado do petróleo, GLGNn e GLGNi diferente de 100 [nItem: ",
     [](const TContexto& c, const TDetCollectionItem& d) {
       const TComb& comb = d.Prod.comb;
       // The sum must be exactly 100, which is 1000000 in ten-thousandths: 60, 25 and 15 pass,
       // while three times 33.3333 make 999999 and break the rule.
       return c.V400() && GLP(d) && Exato(comb.pGLP) + Exato(comb.pGNn) + Exato(comb.pGNi) != Exato(Currency(100));
     }},
};

// ============================================================ rule 772 and the totals
const TRegra<> CRegrasTotais[] = {
    {"772-Rejeição: Operação Interestadual e UF de destino igual à UF do emitente",
     [](const TContexto& c) {
       // The flag comes from the items, so this rule cannot move to the NF-e table, which runs
       // before them. A transfer between addresses of the same taxpayer is exempt through the
       // comparison of the two documents.
       return !c.ConsumoNoutraUF && c.NFe.Ide.idDest == doInterestadual &&
              c.NFe.Dest.EnderDest.UF == c.NFe.Emit.EnderEmit.UF &&
              !MesmoDocumento(c.NFe.Dest.CNPJCPF, c.NFe.Emit.CNPJCPF);
     }},
    {"531-Rejeição: Total da BC ICMS difere do somatório dos itens",
     [](const TContexto& c) { return c.Somas.vBC != Exato(c.NFe.Total.ICMSTot.vBC); }},
    {"532-Rejeição: Total do ICMS difere do somatório dos itens",
     [](const TContexto& c) { return c.Somas.vICMS != Exato(c.NFe.Total.ICMSTot.vICMS); }},
    {"795-Rejeição: Total do ICMS desonerado difere do somatório dos itens",
     [](const TContexto& c) { return c.Somas.vICMSDeson != Exato(c.NFe.Total.ICMSTot.vICMSDeson); }},
    {"533-Rejeição: Total da BC ICMS-ST difere do somatório dos itens",
     [](const TContexto& c) { return c.Somas.vBCST != Exato(c.NFe.Total.ICMSTot.vBCST); }},
    {"534-Rejeição: Total do ICMS-ST difere do somatório dos itens",
     [](const TContexto& c) { return c.Somas.vICMSST != Exato(c.NFe.Total.ICMSTot.vST); }},
    {"564-Rejeição: Total do Produto / Serviço difere do somatório dos itens",
     [](const TContexto& c) { return c.Somas.vProd != Exato(c.NFe.Total.ICMSTot.vProd); }},
    {"535-Rejeição: Total do Frete difere do somatório dos itens",
     [](const TContexto& c) { return c.Somas.vFrete != Exato(c.NFe.Total.ICMSTot.vFrete); }},
    {"536-Rejeição: Total do Seguro difere do somatório dos itens",
     [](const TContexto& c) { return c.Somas.vSeg != Exato(c.NFe.Total.ICMSTot.vSeg); }},
    {"537-Rejeição: Total do Desconto difere do somatório dos itens",
     [](const TContexto& c) { return c.Somas.vDesc != Exato(c.NFe.Total.ICMSTot.vDesc); }},
    {"601-Rejeição: Total do II difere do somatório dos itens",
     [](const TContexto& c) { return c.Somas.vII != Exato(c.NFe.Total.ICMSTot.vII); }},
    {"538-Rejeição: Total do IPI difere do somatório dos itens",
     [](const TContexto& c) { return c.Somas.vIPI != Exato(c.NFe.Total.ICMSTot.vIPI); }},
    {"602-Rejeição: Total do PIS difere do somatório dos itens sujeitos ao ICMS",
     [](const TContexto& c) { return c.Somas.vPIS != Exato(c.NFe.Total.ICMSTot.vPIS); }},
    {"603-Rejeição: Total da COFINS difere do somatório dos itens sujeitos ao ICMS",
     [](const TContexto& c) { return c.Somas.vCOFINS != Exato(c.NFe.Total.ICMSTot.vCOFINS); }},
    {"604-Rejeição: Total do vOutro difere do somatório dos itens",
     [](const TContexto& c) { return c.Somas.vOutro != Exato(c.NFe.Total.ICMSTot.vOutro); }},
    {"608-Rejeição: Total do PIS difere do somatório dos itens sujeitos ao ISSQN",
     [](const TContexto& c) { return c.Somas.vPISServico != Exato(c.NFe.Total.ISSQNtot.vPIS); }},
    {"609-Rejeição: Total da COFINS difere do somatório dos itens sujeitos ao ISSQN",
     [](const TContexto& c) { return c.Somas.vCOFINSServico != Exato(c.NFe.Total.ISSQNtot.vCOFINS); }},
    {"861-Rejeição: Total do FCP difere do somatório dos itens",
     [](const TContexto& c) { return c.Somas.vFCP != Exato(c.NFe.Total.ICMSTot.vFCP); }},
    {"862-Rejeição: Total do FCP ST difere do somatório dos itens",
     [](const TContexto& c) { return c.NFe55() && c.Somas.vFCPST != Exato(c.NFe.Total.ICMSTot.vFCPST); }},
    {"859-Rejeição: Total do FCP retido anteriormente por Substituição Tributária difere do somatório dos itens",
     [](const TContexto& c) { return c.NFe55() && c.Somas.vFCPSTRet != Exato(c.NFe.Total.ICMSTot.vFCPSTRet); }},
    {"863-Rejeição: Total do IPI devolvido difere do somatório dos itens",
     [](const TContexto& c) { return c.NFe55() && c.Somas.vIPIDevol != Exato(c.NFe.Total.ICMSTot.vIPIDevol); }},
    {"610-Rejeição: Total da NF difere do somatório dos Valores compõe o valor Total da NF.",
     [](const TContexto& c) {
       // One imported item is enough to leave the total of the whole document unchecked.
       if (c.Importacao) return false;
       const TExato vNF = Exato(c.NFe.Total.ICMSTot.vNF);
       const TExato calculado = c.TotalCalculado();
       // Two totals are accepted, because TotalCalculado has already taken off the relieved ICMS
       // and the document may leave it in. With products of 100 and 12 relieved, both 88 and 100
       // pass.
       return vNF != calculado && vNF != calculado + c.Somas.vICMSDeson;
     }},
    {"685-Rejeição: Total do Valor Aproximado dos Tributos difere do somatório dos itens",
     [](const TContexto& c) { return c.Somas.vTotTrib != Exato(c.NFe.Total.ICMSTot.vTotTrib); }},
};

// ============================================================ payment rules
const TRegra<> CRegrasPagamento[] = {
    {"899-Rejeição: Informado incorretamente o campo meio de pagamento",
     [](const TContexto& c) {
       if (!c.Cobravel() || !c.NFCe()) return false;
       // One payment marked as none is enough, even beside others that carry a value.
       for (const TpagCollectionItem* pagamento : c.NFe.pag)
         if (pagamento->tPag == fpSemPagamento) return true;
       return false;
     }},
    {"865-Rejeição: Total dos pagamentos menor que o total da nota",
     [](const TContexto& c) {
       // A shortfall is reported for the NFC-e alone; an NF-e may state payments below its total.
       return c.Cobravel() && c.NFCe() && Exato(c.NFe.Total.ICMSTot.vNF) > c.TotalPagamentos();
     }},
    {"866-Rejeição: Ausência de troco quando o valor dos pagamentos informados for maior que o total da nota",
     [](const TContexto& c) {
       // Covers payments above the total with no change given. Once vTroco is above 0, rule 869
       // takes over, so the two cannot fire together. Unlike rule 865, it binds the NF-e as well.
       return c.Cobravel() && c.NFe.pag.vTroco == Currency() && Exato(c.NFe.Total.ICMSTot.vNF) < c.TotalPagamentos();
     }},
    {"869-Rejeição: Valor do troco incorreto",
     [](const TContexto& c) {
       // Payments less change must give the total exactly: for a note of 80 paid with 100, a
       // change of 20 passes and one of 15 leaves 85 and breaks the rule.
       return c.Cobravel() && c.NFe.pag.vTroco > 0 &&
              Exato(c.NFe.Total.ICMSTot.vNF) != c.TotalPagamentos() - Exato(c.NFe.pag.vTroco);
     }},
};

// Each payment of a return.
const TRegra<TpagCollectionItem> CRegrasPagamentoDevolucao[] = {
    {"871-Rejeição: O campo Meio de Pagamento deve ser preenchido com a opção Sem Pagamento",
     [](const TContexto& c, const TpagCollectionItem& p) {
       // Applied to each payment of any model, so a return with two ordinary payments gets the
       // message twice.
       return c.V400() && c.NFe.Ide.finNFe == fnDevolucao && p.tPag != fpSemPagamento;
     }},
};

// Before 4.00 the payments must equal the total, with no allowance for change. From 4.00 on, rules
// 865, 866 and 869 take its place.
const TRegra<> CRegrasPagamentoNFCe310[] = {
    {"767-Rejeição: NFC-e com somatório dos pagamentos diferente do total da Nota Fiscal",
     [](const TContexto& c) {
       return c.NFCe() && !c.V400() && c.TotalPagamentos() != Exato(c.NFe.Total.ICMSTot.vNF);
     }},
};

// ============================================================ the run
class TValidacao {
public:
  // Keeps a reference that is not const, because ValidarItens writes the sums and flags into the
  // context for later rules to read. The context must outlive this object.
  explicit TValidacao(TContexto& AContexto) : FContexto(AContexto) {}

  // Every rule of the table, in order, for the arguments; an item's rule
  // names the item at the end of its message.
  template <class... TArgs, size_t N>
  void Aplicar(const TRegra<TArgs...> (&Tabela)[N], const TArgs&... Args) {
    // Does not stop at the first broken rule, so one run lists all that it finds. The argument
    // types must match those of the table exactly, or the template does not fit.
    for (const TRegra<TArgs...>& regra : Tabela)
      if (regra.Quebrada(FContexto, Args...)) Disparar(regra.Mensagem);
  }

  void Disparar(const std::string& Mensagem) {
    // FItem tells whether the text is still open. For item 3, "... [nItem: " becomes "... [nItem:
    // 3]"; outside the items the text is stored as it is.
    FMensagens.push_back(FItem == nullptr ? Mensagem : Mensagem + IntToStr(FItem->Prod.nItem) + "]");
  }

  // Meant to run once per object: each pass adds the items to the sums again, and a second one
  // would double them and break the rules on totals.
  void ValidarItens() {
    for (const TDetCollectionItem* item : FContexto.NFe.Det) {
      // Set before any rule runs, so that the messages of the item's batches and medicines carry
      // its number too.
      FItem = item;
      Aplicar(CRegrasItem, *item);
      for (const TRastroCollectionItem* rastro : item->Prod.rastro) Aplicar(CRegrasRastro, *item, *rastro);
      for (const TmedCollectionItem* medicamento : item->Prod.med) Aplicar(CRegrasMedicamento, *item, *medicamento);
      Aplicar(CRegrasItemCombustivel, *item);
      // Cleared so that the tables applied after the items do not get an item number and a stray
      // bracket in their messages.
      FItem = nullptr;
      Somar(*item);
    }
  }

  void ValidarParcelas() {
    // Cut to the day for the same reason as in rule 894: with the time kept, a first instalment
    // due on the day of emission would come out as earlier.
    TDateTime anterior = DateOf(FContexto.NFe.Ide.dEmi);
    for (const TDupCollectionItem* parcela : FContexto.NFe.Cobr.Dup) {
      Aplicar(CRegrasParcela, *parcela, anterior);
      // Moves on even when the instalment broke a rule, so each is compared with its direct
      // neighbour. Due on days 10, 5 and 8, the second breaks rule 867 and the third passes, since
      // 8 comes after 5.
      anterior = parcela->dVenc;
    }
  }

  const std::vector<std::string>& Mensagens() const { return FMensagens; }

private:
  // The item's part of the sums and of the flags over all items.
  void Somar(const TDetCollectionItem& Item) {
    TContexto& c = FContexto;
    const TProd& prod = Item.Prod;
    // The three flags are set before the return below, so an item left out of the totals still
    // counts for them.
    if (prod.veicProd.tpOP == toFaturamentoDireto) c.FaturamentoDireto = true;
    if (StartsStr("3", prod.CFOP)) c.Importacao = true;
    if (c.V400() && !prod.comb.UFcons.empty() && prod.comb.UFcons != c.NFe.Emit.EnderEmit.UF) c.ConsumoNoutraUF = true;
    // Items marked as not part of the total add nothing to any sum, since the document's totals do
    // not include them either.
    if (prod.IndTot != itSomaTotalNFe) return;

    TSomas& s = c.Somas;
    const TImposto& imposto = Item.Imposto;
    const TICMS& icms = imposto.ICMS;
    s.vTotTrib += Exato(imposto.vTotTrib);
    s.vBC += Exato(icms.vBC);
    s.vICMS += Exato(icms.vICMS);
    s.vICMSDeson += Exato(icms.vICMSDeson);
    s.vBCST += Exato(icms.vBCST);
    s.vICMSST += Exato(icms.vICMSST);
    s.vFCP += Exato(icms.vFCP);
    s.vFCPST += Exato(icms.vFCPST);
    s.vFCPSTRet += Exato(icms.vFCPSTRet);
    s.vFrete += Exato(prod.vFrete);
    s.vSeg += Exato(prod.vSeg);
    s.vDesc += Exato(prod.vDesc);
    s.vOutro += Exato(prod.vOutro);
    s.vII += Exato(imposto.II.vII);
    s.vIPI += Exato(imposto.IPI.vIPI);
    s.vIPIDevol += Exato(Item.vIPIDevol);
    // PIS and COFINS go to one pair of sums or the other, never to both, so that rules 602 and 603
    // see the goods and rules 608 and 609 the services.
    const bool servico = ItemDeServico(Item);
    (servico ? s.vPISServico : s.vPIS) += Exato(imposto.PIS.vPIS);
    (servico ? s.vCOFINSServico : s.vCOFINS) += Exato(imposto.COFINS.vCOFINS);
    // The substitution PIS joins the document's total only when the item says that it does; the
    // COFINS below follows the same pattern.
    if (imposto.PISST.indSomaPISST == ispPISSTCompoe) s.vPISST += Exato(imposto.PISST.vPIS);
    if (imposto.COFINSST.indSomaCOFINSST == iscCOFINSSTCompoe) s.vCOFINSST += Exato(imposto.COFINSST.vCOFINS);
    // Services are left out of the product total, except on an adjustment, where every item that
    // enters the totals is summed.
    if (!servico || c.NFe.Ide.finNFe == fnAjuste) s.vProd += Exato(prod.vProd);
  }

  TContexto& FContexto;
  // Null whenever no item is being checked; Disparar relies on that. It points into the document
  // and is not owned.
  const TDetCollectionItem* FItem = nullptr;
  std::vector<std::string> FMensagens;
};

}  // namespace

bool NotaFiscal::ValidarConcatChave() const {
  // Dropping all but the digits and putting the prefix back gives the same text whether or not the
  // ID came with it, so the positions below are fixed: the first digit of the key is at 4.
  const std::string chave = "NFe" + OnlyNumber(NFe.infNFe.ID);
  // Positions count from 1; a short key gives short parts, which differ.
  const auto parte = [&chave](size_t Inicio, size_t Tamanho) {
    // The test keeps substr within bounds, since it throws when the start lies past the end. A key
    // cut short thus fails the comparison and raises nothing.
    return Inicio <= chave.size() ? chave.substr(Inicio - 1, Tamanho) : std::string();
  };
  const TIde& ide = NFe.Ide;
  int ano = 0, mes = 0, dia = 0;
  DecodeDate(ide.dEmi, ano, mes, dia);
  // Each field is padded to its width in the key: the year 2024 gives "24", note 123 gives
  // "000000123", and an issuer with an 11-digit CPF gets three zeros in front. The parts cover 43
  // digits; the last one, the check digit, is left to rule 253.
  return parte(4, 2) == vuzAuxiliar::IntToStrZero(ide.cUF, 2) &&
         parte(6, 2) == vuzAuxiliar::IntToStrZero(ano, 4).substr(2, 2) &&
         parte(8, 2) == vuzAuxiliar::IntToStrZero(mes, 2) &&
         parte(10, 14) == PadLeft(OnlyNumber(NFe.Emit.CNPJCPF), 14, U'0') &&
         parte(24, 2) == vuzAuxiliar::IntToStrZero(ide.modelo, 2) &&
         parte(26, 3) == vuzAuxiliar::IntToStrZero(ide.serie, 3) &&
         parte(29, 9) == vuzAuxiliar::IntToStrZero(ide.nNF, 9) && parte(38, 1) == TpEmisToStr(ide.tpEmis) &&
         parte(39, 8) == vuzAuxiliar::IntToStrZero(ide.cNF, 8);
}

bool NotaFiscal::ValidarRegrasdeNegocios() { return ValidarRegrasdeNegocios(Now()); }

// Takes the time as an argument so that a whole batch can be judged at one moment. The steps
// depend on their order: the items must come before the totals, and the order of the calls is that
// of the messages.
bool NotaFiscal::ValidarRegrasdeNegocios(TDateTime Agora) {
  const TConfiguracoesNFe& configuracoes = Configuracoes();
  // Filled by position, in the order of TContexto's fields. The empty braces set the sums to zero,
  // and the flags after them keep their default of false.
  TContexto contexto{*this,
                     NFe,
                     NFe.infNFe.GetVersao(),
                     configuracoes.WebServices().UFCodigo(),
                     configuracoes.WebServices().Ambiente,
                     configuracoes.Geral().FormaEmissao,
                     Agora + 5 * OneMinute,
                     {}};
  TValidacao validacao(contexto);

  validacao.Aplicar(CRegrasDocumento);
  // A document of any other model gets neither table but still goes through the common rules, the
  // items, the totals and the payments.
  if (NFe.Ide.modelo == 65) {
    validacao.Aplicar(CRegrasNFCe);
  } else if (NFe.Ide.modelo == 55) {
    validacao.Aplicar(CRegrasNFe);
    validacao.ValidarParcelas();
    validacao.Aplicar(CRegrasNFeParcelas);
  }
  for (const TautXMLCollectionItem* autorizado : NFe.autXML) validacao.Aplicar(CRegrasAutXML, *autorizado);
  // Fills the sums and flags in contexto, which the next table compares with the document's
  // totals. Swapped, that table would see sums of zero.
  validacao.ValidarItens();
  validacao.Aplicar(CRegrasTotais);
  validacao.Aplicar(CRegrasPagamento);
  for (const TpagCollectionItem* pagamento : NFe.pag) validacao.Aplicar(CRegrasPagamentoDevolucao, *pagamento);
  validacao.Aplicar(CRegrasPagamentoNFCe310);

  // Cleared before the result is known, so that a document corrected since an earlier run does not
  // keep its old messages.
  ErroRegrasdeNegocios.clear();
  const std::vector<std::string>& mensagens = validacao.Mensagens();
  if (mensagens.empty()) return true;
  ErroRegrasdeNegocios = "Erro(s) nas Regras de negócios da nota: " + IntToStr(NFe.Ide.nNF) + "\r\n";
  for (const std::string& mensagem : mensagens) ErroRegrasdeNegocios += mensagem + "\r\n";
  return false;
}

bool TNotasFiscais::ValidarRegrasdeNegocios(std::string& Erros) { return ValidarRegrasdeNegocios(Erros, Now()); }

// Goes through all the documents without stopping at the first that fails, so Erros gathers the
// texts of the whole batch. An empty list gives true.
bool TNotasFiscais::ValidarRegrasdeNegocios(std::string& Erros, TDateTime Agora) {
  Erros.clear();
  for (NotaFiscal* nota : *this)
    if (!nota->ValidarRegrasdeNegocios(Agora)) Erros += nota->ErroRegrasdeNegocios + "\r\n";
  // Erros doubles as the result: a failing document adds at least its line break, so an empty text
  // means that all passed.
  return Erros.empty();
}
