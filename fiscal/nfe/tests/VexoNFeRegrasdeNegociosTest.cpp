// The business-rule pre-validation: the writer's valid sample documents
// (the NFC-e sale and the NF-e to a company in Rio de Janeiro) break no
// rule; each case of the table changes one of them so that it breaks one
// rule, and gets exactly that rule's code and text. The clock is fixed one
// minute after the samples' emission.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "fiscal/nfe/model/tests/NFeTeste.h"
#include "testing/nfe/NFeComponenteTeste.h"

namespace {

// A TDateTime counts days, so in the cases below adding 30 means thirty days, while minutes and
// hours need OneMinute and OneHour.
const TDateTime CEmissao = EncodeDateTime(2024, 3, 15, 14, 25, 36, 0);
// Handed to each ValidarRegrasdeNegocios call as the current time, so the results do not depend on
// the day the tests run. It must stay below CEmissao, since constants of a file are initialised
// from top to bottom.
const TDateTime CAgora = CEmissao + OneMinute;

// The NFC-e sale of the tests, to a consumer.
void NFCeValida(TNFe& NFe) { nfeteste::PreencherVenda(NFe, 2); }

// The same sale made an NF-e to a company of another state.
void NFeValida(TNFe& NFe) {
  nfeteste::PreencherVenda(NFe, 2);
  NFeTeste::PreencherNFe(NFe);
  // Set last, after both fillers, because the test component is configured for homologation and a
  // document of another environment would break rule 252 in each NF-e case.
  NFe.Ide.tpAmb = taHomologacao;
}

// Builds the key from the document's own fields, except for cNF, which the caller gives. Passing
// the document's cNF gives the matching key; passing another number gives a well-formed key that
// belongs to a different document, as the 502 case and the referenced notes need.
std::string ChaveDe(const TNFe& NFe, int cNF) {
  const TIde& ide = NFe.Ide;
  // The emission type is an enum counted from zero while the key carries a code counted from one,
  // hence the + 1; the issuer's CNPJ may be written with punctuation, so only its digits go in.
  return GerarChaveAcesso(ide.cUF, ide.dEmi, OnlyNumber(NFe.Emit.CNPJCPF), ide.serie, ide.nNF, ide.tpEmis + 1, cNF,
                          ide.modelo);
}

// The index counts from zero, while the messages count from one: Item(n, 2) is the item reported
// as [nItem: 3].
TDetCollectionItem& Item(TNFe& NFe, int i = 0) { return *NFe.Det.Items(i); }
TTransp& Transp(TNFe& NFe) { return NFe.Transp; }

// A case: the sample (65 or 55), what breaks it, and the lines expected. A
// change that leaves infNFe.ID empty gets the key of the document's fields.
struct TCaso {
  // Becomes the suffix of the generated test's name, so it must be unique in the table. That is
  // why rule 769, tested for both models, has the names 769 NFC-e and 769 NF-e.
  std::string Nome;
  int Modelo;
  // Runs after the sample is filled and before the key is made. It also receives the
  // configuration, because some rules compare the document with the component's state, environment
  // or emission form.
  std::function<void(TNFe&, TConfiguracoesNFe&)> Quebrar;
  // The whole expected report without its heading, in the order in which the rules are reported.
  // An additional or missing line fails the case.
  std::vector<std::string> Linhas;
};

// googletest finds this by its name and namespace when it prints a parameter; without it a failing
// case would be shown as a dump of the structure's bytes.
void PrintTo(const TCaso& c, std::ostream* os) { *os << c.Nome; }

// The component of a till in São Paulo, homologation, normal emission.
struct TValidacao {
  nfeteste::TNFeConfigurada Ambiente;
  // Members are initialised in the order of their declaration, so Ambiente must stay above Nota,
  // whose initialiser already uses it. The list inside Ambiente holds the note; this is only a
  // pointer to it.
  NotaFiscal* Nota = Ambiente.NFe.NotasFiscais().Add();

  explicit TValidacao(const TCaso& Caso) {
    TNFe& nfe = Nota->NFe;
    if (Caso.Modelo == 65)
      NFCeValida(nfe);
    else
      NFeValida(nfe);
    // The change comes before the key is computed, so a case may alter the emission date, the
    // number or the emission type without also breaking rule 502. Cases about the key itself fill
    // infNFe.ID here, and the next line then leaves it alone.
    Caso.Quebrar(nfe, Ambiente.NFe.Configuracoes());
    if (nfe.infNFe.ID.empty()) nfe.infNFe.ID = "NFe" + ChaveDe(nfe, nfe.Ide.cNF);
  }

  // Splits the note's error text into its lines, without the heading and without the line breaks.
  // A text with the heading and two broken rules gives a vector of two strings; an empty text
  // gives an empty vector.
  std::vector<std::string> Linhas() {
    std::vector<std::string> linhas;
    const std::string texto = Nota->ErroRegrasdeNegocios;
    const std::string cabeca = "Erro(s) nas Regras de negócios da nota: " + IntToStr(Nota->NFe.Ide.nNF) + "\r\n";
    if (texto.empty()) return linhas;
    // EXPECT is used because the ASSERT macros return without a value and do not compile in a
    // function that returns one.
    EXPECT_TRUE(StartsStr(cabeca, texto)) << texto;
    size_t inicio = cabeca.size();
    for (size_t fim = texto.find("\r\n", inicio); fim != std::string::npos; fim = texto.find("\r\n", inicio)) {
      linhas.push_back(texto.substr(inicio, fim - inicio));
      // Skips the two characters of the line break, so the next search begins at the first
      // character of the following line.
      inicio = fim + 2;
    }
    // After the last line break the start must have reached the end of the text. Anything left
    // over would be a line without its ending, which the loop does not collect.
    EXPECT_EQ(inicio, texto.size()) << "each line ends with a line break";
    return linhas;
  }
};

// The change of a case that must stay valid. An empty std::function would throw when the
// constructor calls it, so a function that does nothing is given instead.
void Nada(TNFe&, TConfiguracoesNFe&) {}

TEST(RegrasdeNegocios, AmostrasDoEscritorValidas) {
  for (int modelo : {65, 55}) {
    TValidacao v({"", modelo, Nada, {}});
    EXPECT_TRUE(v.Nota->ValidarRegrasdeNegocios(CAgora)) << v.Nota->ErroRegrasdeNegocios;
    EXPECT_EQ(v.Nota->ErroRegrasdeNegocios, "");
    // The comparison of the key with the document's fields can also be called alone, and has to
    // agree with the full validation.
    EXPECT_TRUE(v.Nota->ValidarConcatChave());
  }
  // The NFC-e as the writer writes it and a reader reads it back.
  nfeteste::TNFeConfigurada ambiente;
  // Rule 252 compares the document's environment with the configured one. The writer's sample was
  // issued for production, so the homologation set up by the test environment has to change or
  // that rule would be broken.
  ambiente.NFe.Configuracoes().WebServices().Ambiente = taProducao;
  NotaFiscal& lida = *ambiente.NFe.NotasFiscais().Add();
  // Stops the test when the text can't be read; validating an empty note would only add a long
  // list of unrelated errors.
  ASSERT_TRUE(lida.LerXML(fake::NFCeDoEscritor(3)));
  EXPECT_TRUE(lida.ValidarRegrasdeNegocios(CAgora)) << lida.ErroRegrasdeNegocios;
}

// Has to stay above CCasos, which copies it while the table is being initialised.
const std::string CNFCeFrete = "753-Rejeição: NFC-e com Frete";

// ============================================================ every rule
// The NFC-e's item 1 and its totals, without the item (for a rule that
// takes the item out of the sums).
void ForaDoTotal(TNFe& NFe) {
  TDetCollectionItem& item = Item(NFe);
  item.Prod.IndTot = itNaoSomaTotalNFe;
  // Each total gives up what item 1 had contributed. If one were left as it was, its own sum rule
  // (531, 532, 564, 602, 603 or 685) would be reported beside 774.
  TICMSTot& total = NFe.Total.ICMSTot;
  total.vBC -= item.Imposto.ICMS.vBC;
  total.vICMS -= item.Imposto.ICMS.vICMS;
  total.vProd -= item.Prod.vProd;
  total.vPIS -= item.Imposto.PIS.vPIS;
  total.vCOFINS -= item.Imposto.COFINS.vCOFINS;
  total.vTotTrib -= item.Imposto.vTotTrib;
  total.vNF -= item.Prod.vProd;
  // The payment falls by the same value as the note's total, so the change already in the sale
  // stays right and the payment rules remain silent.
  NFe.pag.Items(0)->vPag -= item.Prod.vProd;
}

// Fills a complete home delivery, with address and carrier, so that a case can take out one piece
// and break one rule: clearing xLgr gives 787 and clearing the carrier's xNome gives 786.
void EntregaEmDomicilio(TNFe& NFe) {
  NFe.Ide.indPres = pcEntregaDomicilio;
  NFe.Entrega.xLgr = "RUA DAS PALMEIRAS";
  NFe.Transp.Transporta.CNPJCPF = "11444777000161";
  NFe.Transp.Transporta.xNome = "ENTREGAS RAPIDAS LTDA";
}

// Sets the emission type together with its justification, because a contingency without one breaks
// rule 557. The entry date is not touched; cases about dhCont set it after this call.
void Contingencia(TNFe& NFe, TvuzTipoEmissao Tipo) {
  NFe.Ide.tpEmis = Tipo;
  NFe.Ide.xJust = "SEM COMUNICACAO COM A SEFAZ AUTORIZADORA";
}

// A GLP item that breaks none of the other GLP rules.
void GLP(TNFe& NFe) {
  // Meets at once the conditions that cases 854, 855 and 856 break one by one: the unit is KG, the
  // percentages add up to 100 and the starting value is not zero. Those cases call this first and
  // then spoil a single field.
  TProd& prod = Item(NFe).Prod;
  prod.comb.cProdANP = 210203001;
  prod.comb.descANP = "GLP";
  prod.uTrib = "KG";
  prod.comb.pGLP = 100;
  prod.comb.vPart = 1;
}

// Texts are compared character by character, so they are kept as the component writes them: 897
// and 209 end with a space, and 556, 557 and 707 lack the word Rejeição after the code. A new case
// must leave the other rules satisfied, or list their lines too, in the order of the report.
const TCaso CCasos[] = {
    // ---------------------------------------------------------------- document
    {"701", 55, [](TNFe& n, TConfiguracoesNFe&) { n.infNFe.Versao = 3.00; n.pag.Clear(); n.pag.vTroco = 0; },
     {"701-Rejeição: Versão inválida"}},
    {"502", 65, [](TNFe& n, TConfiguracoesNFe&) { n.infNFe.ID = "NFe" + ChaveDe(n, n.Ide.cNF + 1); },
     {"502-Rejeição: Erro na Chave de Acesso - Campo Id não corresponde à concatenação dos campos correspondentes"}},
    {"897", 65, [](TNFe& n, TConfiguracoesNFe&) { n.Ide.cNF = n.Ide.nNF; },
     {"897-Rejeição: Código numérico em formato inválido "}},
    {"226", 65, [](TNFe&, TConfiguracoesNFe& c) { c.WebServices().SetUF("RJ"); },
     {"226-Rejeição: Código da UF do Emitente diverge da UF autorizadora"}},
    {"703", 65, [](TNFe& n, TConfiguracoesNFe&) { n.Ide.dEmi = CAgora + 10 * OneMinute; },
     {"703-Rejeição: Data-Hora de Emissão posterior ao horário de recebimento"}},
    {"228", 55, [](TNFe& n, TConfiguracoesNFe&) { n.Ide.dEmi = CAgora - 30; n.Ide.dSaiEnt = 0; },
     {"228-Rejeição: Data de Emissão muito atrasada"}},
    {"253", 65,
     [](TNFe& n, TConfiguracoesNFe&) {
       std::string chave = ChaveDe(n, n.Ide.cNF);
       // Turns a final 0 into 1 and any other digit into 0, so the check digit is wrong whatever
       // the right one was. The remaining digits still match the document, and rule 502 is not
       // expected beside 253.
       chave.back() = chave.back() == '0' ? '1' : '0';
       n.infNFe.ID = "NFe" + chave;
     },
     {"253-Rejeição: Digito Verificador da chave de acesso composta inválida"}},
    {"270", 65, [](TNFe& n, TConfiguracoesNFe&) { n.Ide.cMunFG = 3550309; },
     {"270-Rejeição: Código Município do Fato Gerador: dígito inválido"}},
    {"271", 65, [](TNFe& n, TConfiguracoesNFe&) { n.Ide.cMunFG = 3304557; },
     {"271-Rejeição: Código Município do Fato Gerador: difere da UF do emitente"}},
    {"570", 55, [](TNFe& n, TConfiguracoesNFe&) { n.Ide.tpEmis = teSVCAN; },
     {"570-Rejeição: Tipo de Emissão 3, 6 ou 7 só é válido nas contingências SCAN/SVC"}},
    {"571", 65, [](TNFe&, TConfiguracoesNFe& c) { c.Geral().FormaEmissao = teSCAN; },
     {"571-Rejeição: Tipo de Emissão informado diferente de 3 para contingência SCAN"}},
    {"713", 65, [](TNFe&, TConfiguracoesNFe& c) { c.Geral().FormaEmissao = teSVCAN; },
     {"713-Rejeição: Tipo de Emissão diferente de 6 ou 7 para contingência da SVC acessada"}},
    {"252", 65, [](TNFe&, TConfiguracoesNFe& c) { c.WebServices().Ambiente = taProducao; },
     {"252-Rejeição: Ambiente informado diverge do Ambiente de recebimento (Tipo do ambiente da NF-e difere do "
      "ambiente do Web Service)"}},
    {"370", 55, [](TNFe& n, TConfiguracoesNFe&) { n.Ide.procEmi = peAvulsaFisco; Contingencia(n, teFSDA); },
     {"370-Rejeição: Nota Fiscal Avulsa com tipo de emissão inválido"}},
    {"556", 65, [](TNFe& n, TConfiguracoesNFe&) { n.Ide.dhCont = CEmissao - OneHour; },
     {"556-Justificativa de entrada em contingência não deve ser informada para tipo de emissão normal"}},
    {"557", 55, [](TNFe& n, TConfiguracoesNFe&) { n.Ide.tpEmis = teContingencia; },
     {"557-A Justificativa de entrada em contingência deve ser informada"}},
    {"558", 55,
     [](TNFe& n, TConfiguracoesNFe&) { Contingencia(n, teContingencia); n.Ide.dhCont = CAgora + 10 * OneMinute; },
     {"558-Rejeição: Data de entrada em contingência posterior a data de recebimento"}},
    {"569", 55, [](TNFe& n, TConfiguracoesNFe&) { Contingencia(n, teContingencia); n.Ide.dhCont = CAgora - 31; },
     {"569-Rejeição: Data de entrada em contingência muito atrasada"}},
    {"207", 65, [](TNFe& n, TConfiguracoesNFe&) { n.Emit.CNPJCPF += "X"; }, {"207-Rejeição: CNPJ do emitente inválido"}},
    {"272", 65, [](TNFe& n, TConfiguracoesNFe&) { n.Emit.EnderEmit.cMun = 3550309; },
     {"272-Rejeição: Código Município do Emitente: dígito inválido"}},
    {"273", 65,
     [](TNFe& n, TConfiguracoesNFe& c) { n.Emit.EnderEmit.cMun = 3304557; c.WebServices().SetUF("RJ"); },
     {"273-Rejeição: Código Município do Emitente: difere da UF do emitente"}},
    {"229", 65, [](TNFe& n, TConfiguracoesNFe&) { n.Emit.IE.clear(); },
     {"229-Rejeição: IE do emitente não informada", "209-Rejeição: IE do emitente inválida "}},
    {"209", 65, [](TNFe& n, TConfiguracoesNFe&) { n.Emit.IE = "110042490115"; },
     {"209-Rejeição: IE do emitente inválida "}},
    {"208", 55, [](TNFe& n, TConfiguracoesNFe&) { n.Dest.CNPJCPF = "11444777000162"; },
     {"208-Rejeição: CNPJ do destinatário inválido"}},
    {"513", 65, [](TNFe& n, TConfiguracoesNFe&) { n.Retirada.UF = "EX"; },
     {"513-Rejeição: Código Município do Local de Retirada deve ser 9999999 para UF retirada = \"EX\""}},
    {"276", 65,
     [](TNFe& n, TConfiguracoesNFe&) { n.Retirada.UF = "SP"; n.Retirada.xMun = "SAO PAULO"; n.Retirada.cMun = 3550309; },
     {"276-Rejeição: Código Município do Local de Retirada: dígito inválido"}},
    {"277", 65, [](TNFe& n, TConfiguracoesNFe&) { n.Retirada.UF = "RJ"; n.Retirada.cMun = 3550308; },
     {"277-Rejeição: Código Município do Local de Retirada: difere da UF do Local de Retirada"}},
    {"515", 65, [](TNFe& n, TConfiguracoesNFe&) { n.Entrega.UF = "EX"; },
     {"515-Rejeição: Código Município do Local de Entrega deve ser 9999999 para UF entrega = \"EX\""}},
    {"278", 65,
     [](TNFe& n, TConfiguracoesNFe&) { n.Entrega.UF = "SP"; n.Entrega.xMun = "SAO PAULO"; n.Entrega.cMun = 3550309; },
     {"278-Rejeição: Código Município do Local de Entrega: dígito inválido"}},
    {"279", 65, [](TNFe& n, TConfiguracoesNFe&) { n.Entrega.UF = "RJ"; n.Entrega.cMun = 3550308; },
     {"279-Rejeição: Código Município do Local de Entrega: difere da UF do Local de Entrega"}},
    {"542", 55, [](TNFe& n, TConfiguracoesNFe&) { Transp(n).Transporta.CNPJCPF = "11444777000162"; },
     {"542-Rejeição: CNPJ do Transportador inválido"}},
    {"543", 55, [](TNFe& n, TConfiguracoesNFe&) { Transp(n).Transporta.CNPJCPF = "12345678900"; },
     {"543-Rejeição: CPF do Transportador inválido"}},
    {"559", 55, [](TNFe& n, TConfiguracoesNFe&) { Transp(n).Transporta.IE = "ISENTO"; },
     {"559-Rejeição: UF do Transportador não informada"}},
    {"544", 55,
     [](TNFe& n, TConfiguracoesNFe&) { Transp(n).Transporta.IE = "110042490115"; Transp(n).Transporta.UF = "SP"; },
     {"544-Rejeição: IE do Transportador inválida"}},

    // ---------------------------------------------------------------- NFC-e
    {"704", 65, [](TNFe& n, TConfiguracoesNFe&) { n.Ide.dEmi = CAgora - 6 * OneMinute; },
     {"704-Rejeição: NFC-e com Data-Hora de emissão atrasada"}},
    {"705", 65, [](TNFe& n, TConfiguracoesNFe&) { n.Ide.dSaiEnt = CEmissao; },
     {"705-Rejeição: NFC-e com data de entrada/saída"}},
    {"706", 65, [](TNFe& n, TConfiguracoesNFe&) { n.Ide.tpNF = tnEntrada; },
     {"706-Rejeição: NFC-e para operação de entrada"}},
    {"707", 65, [](TNFe& n, TConfiguracoesNFe&) { n.Ide.idDest = doInterestadual; },
     {"707-NFC-e para operação interestadual ou com o exterior"}},
    {"709", 65, [](TNFe& n, TConfiguracoesNFe&) { n.Ide.tpImp = tiRetrato; },
     {"709-Rejeição: NFC-e com formato de DANFE inválido"}},
    {"712", 65, [](TNFe& n, TConfiguracoesNFe&) { Contingencia(n, teOffLine); n.Ide.dhCont = CEmissao - OneHour; },
     {"712-Rejeição: NF-e com contingência off-line"}},
    {"782", 65,
     [](TNFe& n, TConfiguracoesNFe& c) { n.Ide.tpEmis = teSCAN; c.Geral().FormaEmissao = teSCAN; },
     {"782-Rejeição: NFC-e não é autorizada pelo SCAN"}},
    {"783", 65,
     [](TNFe& n, TConfiguracoesNFe& c) { n.Ide.tpEmis = teSVCRS; c.Geral().FormaEmissao = teSVCRS; },
     {"783-Rejeição: NFC-e não é autorizada pela SVC"}},
    {"715", 65, [](TNFe& n, TConfiguracoesNFe&) { n.Ide.finNFe = fnComplementar; },
     {"715-Rejeição: Rejeição: NFC-e com finalidade inválida"}},
    {"716", 65, [](TNFe& n, TConfiguracoesNFe&) { n.Ide.indFinal = cfNao; },
     {"716-Rejeição: NFC-e em operação não destinada a consumidor final"}},
    {"717", 65, [](TNFe& n, TConfiguracoesNFe&) { n.Ide.indPres = pcInternet; },
     {"717-Rejeição: NFC-e em operação não presencial"}},
    // No state forbids the home delivery: only an issuer of the placeholder
    // state breaks the rule, and with it the rules of the issuer's state.
    {"785", 65, [](TNFe& n, TConfiguracoesNFe&) { EntregaEmDomicilio(n); n.Emit.EnderEmit.UF = "XX"; },
     {"271-Rejeição: Código Município do Fato Gerador: difere da UF do emitente",
      "273-Rejeição: Código Município do Emitente: difere da UF do emitente", "209-Rejeição: IE do emitente inválida ",
      "785-Rejeição: NFC-e com entrega a domicílio não permitida pela UF"}},
    {"708", 65, [](TNFe& n, TConfiguracoesNFe&) { n.Ide.NFref.New()->refNFe = ChaveDe(n, 1); },
     {"708-Rejeição: NFC-e não pode referenciar documento fiscal"}},
    {"718", 65, [](TNFe& n, TConfiguracoesNFe&) { n.Emit.IEST = "123456"; },
     {"718-Rejeição: NFC-e não deve informar IE de Substituto Tributário"}},
    {"787", 65, [](TNFe& n, TConfiguracoesNFe&) { EntregaEmDomicilio(n); n.Entrega.xLgr.clear(); },
     {"787-Rejeição: NFC-e de entrega a domicílio sem a identificação do destinatário"}},
    {"789", 65, [](TNFe& n, TConfiguracoesNFe&) { n.Dest.indIEDest = inIsento; },
     {"789-Rejeição: NFC-e para destinatário contribuinte de ICMS"}},
    {"729", 65, [](TNFe& n, TConfiguracoesNFe&) { n.Dest.IE = "110042490114"; },
     {"729-Rejeição: NFC-e com informação da IE do destinatário"}},
    {"730", 65, [](TNFe& n, TConfiguracoesNFe&) { n.Dest.ISUF = "123456789"; },
     {"730-Rejeição: NFC-e com Inscrição Suframa"}},
    {"753", 65, [](TNFe& n, TConfiguracoesNFe&) { Transp(n).modFrete = mfContaEmitente; }, {CNFCeFrete}},
    {"754", 65, [](TNFe& n, TConfiguracoesNFe&) { Transp(n).Transporta.xMun = "SAO PAULO"; },
     {"754-Rejeição: NFC-e com dados do Transportador"}},
    {"786", 65, [](TNFe& n, TConfiguracoesNFe&) { EntregaEmDomicilio(n); Transp(n).Transporta.xNome.clear(); },
     {"786-Rejeição: NFC-e de entrega a domicílio sem dados do Transportador"}},
    {"755", 65, [](TNFe& n, TConfiguracoesNFe&) { Transp(n).retTransp.CFOP = "5353"; },
     {"755-Rejeição: NFC-e com dados de Retenção do ICMS no Transporte"}},
    {"756", 65, [](TNFe& n, TConfiguracoesNFe&) { Transp(n).veicTransp.RNTC = "12345678"; },
     {"756-Rejeição: NFC-e com dados do veículo de Transporte"}},
    {"757", 65, [](TNFe& n, TConfiguracoesNFe&) { Transp(n).Reboque.New(); },
     {"757-Rejeição: NFC-e com dados de Reboque do veículo de Transporte"}},
    {"758", 65, [](TNFe& n, TConfiguracoesNFe&) { Transp(n).vagao = "V1"; },
     {"758-Rejeição: NFC-e com dados do Vagão de Transporte"}},
    {"759", 65, [](TNFe& n, TConfiguracoesNFe&) { Transp(n).balsa = "B1"; },
     {"759-Rejeição: NFC-e com dados da Balsa de Transporte"}},
    {"760", 65, [](TNFe& n, TConfiguracoesNFe&) { n.Cobr.Dup.New(); },
     {"760-Rejeição: NFC-e com dados de cobrança (Fatura, Duplicata)"}},
    // Without payments the total is not paid either.
    {"769 NFC-e", 65, [](TNFe& n, TConfiguracoesNFe&) { n.pag.Clear(); n.pag.vTroco = 0; },
     {"769-Rejeição: NFC-e deve possuir o grupo de Formas de Pagamento",
      "865-Rejeição: Total dos pagamentos menor que o total da nota"}},
    {"762", 65, [](TNFe& n, TConfiguracoesNFe&) { n.compra.xCont = "C-1"; },
     {"762-Rejeição: NFC-e com dados de compras (Empenho, Pedido, Contrato)"}},
    {"763", 65, [](TNFe& n, TConfiguracoesNFe&) { n.cana.deduc.New(); },
     {"763-Rejeição: NFC-e com dados de aquisição de Cana"}},

    // ---------------------------------------------------------------- NF-e
    {"504", 55, [](TNFe& n, TConfiguracoesNFe&) { n.Ide.dSaiEnt = CAgora + 31; },
     {"504-Rejeição: Data de Entrada/Saída posterior ao permitido"}},
    // An exit date that old is older than the emission as well.
    {"505", 55, [](TNFe& n, TConfiguracoesNFe&) { n.Ide.dSaiEnt = CAgora - 31; },
     {"505-Rejeição: Data de Entrada/Saída anterior ao permitido",
      "506-Rejeição: Data de Saída menor que a Data de Emissão"}},
    {"506", 55, [](TNFe& n, TConfiguracoesNFe&) { n.Ide.dSaiEnt = CEmissao - OneHour; },
     {"506-Rejeição: Data de Saída menor que a Data de Emissão"}},
    {"710", 55, [](TNFe& n, TConfiguracoesNFe&) { n.Ide.tpImp = tiMsgEletronica; },
     {"710-Rejeição: NF-e com formato de DANFE inválido"}},
    {"711", 55, [](TNFe& n, TConfiguracoesNFe&) { Contingencia(n, teOffLine); },
     {"711-Rejeição: NF-e com contingência off-line"}},
    {"254", 55, [](TNFe& n, TConfiguracoesNFe&) { n.Ide.finNFe = fnComplementar; },
     {"254-Rejeição: NF-e complementar não possui NF referenciada"}},
    {"255", 55,
     [](TNFe& n, TConfiguracoesNFe&) {
       // A complementary note needs exactly one reference: none breaks rule 254, two break this
       // one. The numbers 1 and 2 only make the two referenced keys different.
       n.Ide.finNFe = fnComplementar;
       n.Ide.NFref.New()->refNFe = ChaveDe(n, 1);
       n.Ide.NFref.New()->refNFe = ChaveDe(n, 2);
     },
     {"255-Rejeição: NF-e complementar possui mais de uma NF referenciada"}},
    {"269", 55,
     [](TNFe& n, TConfiguracoesNFe&) {
       n.Ide.finNFe = fnComplementar;
       // The reference is given by its fields instead of a key, with a CNPJ other than the
       // issuer's, which is all that rule 269 compares here.
       n.Ide.NFref.New()->RefNF.CNPJ = "11444777000161";
     },
     {"269-Rejeição: CNPJ Emitente da NF Complementar difere do CNPJ da NF Referenciada"}},
    {"678", 55,
     [](TNFe& n, TConfiguracoesNFe&) {
       n.Ide.finNFe = fnComplementar;
       TRefNF& ref = n.Ide.NFref.New()->RefNF;
       // The same company as the issuer, so that rule 269 is satisfied and the difference of state
       // is the only thing left to report.
       ref.CNPJ = "11222333000181";  // the issuer's, written without punctuation
       // Not the code of the issuer's state, which is what breaks rule 678.
       ref.cUF = 33;
       ref.nNF = 5;
     },
     {"678-Rejeição: NF referenciada com UF diferente da NF-e complementar"}},
    {"321", 55,
     [](TNFe& n, TConfiguracoesNFe&) {
       n.Ide.finNFe = fnDevolucao;
       // A return must be marked as without payment, otherwise rule 871 would be reported too.
       // That leaves the absent reference as the only error.
       for (TpagCollectionItem* pagamento : n.pag) pagamento->tPag = fpSemPagamento;
     },
     {"321-Rejeição: NF-e devolução não possui NF referenciada"}},
    {"794", 55, [](TNFe& n, TConfiguracoesNFe&) { n.Ide.indPres = pcEntregaDomicilio; },
     {"794-Rejeição: NF-e com indicativo de NFC-e com entrega a domicílio"}},
    {"237", 55, [](TNFe& n, TConfiguracoesNFe&) { n.Dest.CNPJCPF = "12345678900"; },
     {"237-Rejeição: CPF do destinatário inválido"}},
    {"721", 55, [](TNFe& n, TConfiguracoesNFe&) { n.Dest.CNPJCPF = " "; },
     {"721-Rejeição: Operação interestadual deve informar CNPJ ou CPF"}},
    {"723", 55,
     [](TNFe& n, TConfiguracoesNFe&) {
       n.Ide.idDest = doInterna;
       // The recipient is in another state, which breaks rule 773 in an internal operation that is
       // not in person. Marking the sale as in person keeps that rule quiet, and only the foreign
       // identification is wrong.
       n.Ide.indPres = pcPresencial;
       n.Dest.idEstrangeiro = "AB123456";
     },
     {"723-Rejeição: Operação interna com idEstrangeiro informado deve ser para consumidor final"}},
    {"724", 55, [](TNFe& n, TConfiguracoesNFe&) { n.Dest.xNome = "  "; },
     {"724-Rejeição: NF-e sem o nome do destinatário"}},
    {"726", 55, [](TNFe& n, TConfiguracoesNFe&) { n.Dest.EnderDest.xLgr.clear(); },
     {"726-Rejeição: NF-e sem a informação de endereço do destinatário"}},
    {"509", 55,
     [](TNFe& n, TConfiguracoesNFe&) {
       // Rules 509, 727 and 790 all look at operations abroad. State EX satisfies 727 and a
       // recipient who is not a taxpayer satisfies 790, so the Brazilian city code left in the
       // address is the one error.
       n.Ide.idDest = doExterior;
       n.Dest.EnderDest.UF = "EX";
       n.Dest.indIEDest = inNaoContribuinte;
     },
     {"509-Rejeição: Informado código de município diferente de \"9999999\" para operação com o exterior"}},
    {"727", 55, [](TNFe& n, TConfiguracoesNFe&) { n.Ide.idDest = doExterior; n.Dest.indIEDest = inNaoContribuinte; },
     {"727-Rejeição: Operação com Exterior e UF diferente de EX"}},
    {"771", 55, [](TNFe& n, TConfiguracoesNFe&) { n.Dest.EnderDest.UF = "EX"; n.Dest.EnderDest.cMun = 9999999; },
     {"771-Rejeição: Operação Interestadual e UF de destino com EX"}},
    {"773", 55, [](TNFe& n, TConfiguracoesNFe&) { n.Ide.idDest = doInterna; },
     {"773-Rejeição: Operação Interna e UF de destino difere da UF do emitente - não presencial"}},
    {"790", 55,
     [](TNFe& n, TConfiguracoesNFe&) {
       // The counterpart of case 509: state and city code are both right for an operation abroad,
       // and the recipient is left as the ICMS taxpayer of the sample.
       n.Ide.idDest = doExterior;
       n.Dest.EnderDest.UF = "EX";
       n.Dest.EnderDest.cMun = 9999999;
     },
     {"790-Rejeição: Operação com Exterior para destinatário Contribuinte de ICMS"}},
    {"769 NF-e", 55, [](TNFe& n, TConfiguracoesNFe&) { n.pag.Clear(); n.pag.vTroco = 0; },
     {"769-Rejeição: NF-e deve possuir o grupo de Formas de Pagamento"}},
    {"768", 55, [](TNFe& n, TConfiguracoesNFe&) { n.infNFe.Versao = 3.10; },
     {"768-Rejeição: NF-e não deve possuir o grupo de Formas de Pagamento"}},
    {"864", 55, [](TNFe& n, TConfiguracoesNFe&) { n.Ide.indPres = pcPresencialForaEstabelecimento; },
     {"864-Rejeição: NF-e com indicativo de Operação presencial, fora do estabelecimento e não informada NF "
      "referenciada"}},
    {"868", 55, [](TNFe& n, TConfiguracoesNFe&) { Transp(n).veicTransp.placa = "ABC1D23"; },
     {"868-Rejeição: Grupos Veiculo Transporte e Reboque não devem ser informados"}},
    {"895", 55,
     [](TNFe& n, TConfiguracoesNFe&) {
       n.Cobr.Fat.vOrig = 10;
       n.Cobr.Fat.vDesc = 20;
       // The net value is kept equal to original minus discount, 10 - 20 = -10, so rule 896 has
       // nothing to report and only the oversized discount is found.
       n.Cobr.Fat.vLiq = -10;
     },
     {"895-Rejeição: Valor do Desconto da Fatura maior que Valor Original da Fatura"}},
    {"896", 55, [](TNFe& n, TConfiguracoesNFe&) { n.Cobr.Fat.vOrig = 100; n.Cobr.Fat.vLiq = 90; },
     {"896-Rejeição: Valor Liquido da Fatura difere do Valor Original menos o Valor do Desconto"}},
    {"857", 55,
     [](TNFe& n, TConfiguracoesNFe&) {
       // The single instalment equals the net value of 100 and falls due thirty days after the
       // emission, so the amount and date rules hold. Only nDup is left unfilled.
       n.Cobr.Fat.vOrig = n.Cobr.Fat.vLiq = 100;
       TDupCollectionItem& parcela = *n.Cobr.Dup.New();
       parcela.dVenc = CEmissao + 30;
       parcela.vDup = 100;
     },
     {"857-Rejeição: Número da parcela inválido ou não informado"}},
    // An instalment due before the emission is due before the one before it.
    {"894", 55,
     [](TNFe& n, TConfiguracoesNFe&) {
       n.Cobr.Fat.vOrig = n.Cobr.Fat.vLiq = 100;
       TDupCollectionItem& parcela = *n.Cobr.Dup.New();
       parcela.nDup = "001";
       // DateOf drops the time of day, so this is 14 March 2024 at midnight, one day before the
       // emission. The instalment has a number and the full amount, which leaves only its date to
       // report.
       parcela.dVenc = DateOf(CEmissao) - 1;
       parcela.vDup = 100;
     },
     {"894-Rejeição: Data de vencimento da parcela não informada ou menor que Data de Emissão",
      "867-Rejeição: Data de vencimento da parcela não informada ou menor que a Data de vencimento da parcela "
      "anterior"}},
    {"867", 55,
     [](TNFe& n, TConfiguracoesNFe&) {
       n.Cobr.Fat.vOrig = n.Cobr.Fat.vLiq = 100;
       // Due on 14 April and then on 25 March 2024: both are later than the emission, but the
       // second is earlier than the first. Two times 50 matches the net value of 100, so rule 872
       // stays quiet.
       for (const auto& [numero, dias] : {std::pair<const char*, int>{"001", 30}, {"002", 10}}) {
         TDupCollectionItem& parcela = *n.Cobr.Dup.New();
         parcela.nDup = numero;
         parcela.dVenc = DateOf(CEmissao) + dias;
         parcela.vDup = 50;
       }
     },
     {"867-Rejeição: Data de vencimento da parcela não informada ou menor que a Data de vencimento da parcela "
      "anterior"}},
    {"872", 55,
     [](TNFe& n, TConfiguracoesNFe&) {
       n.Cobr.Fat.vOrig = n.Cobr.Fat.vLiq = 100;
       TDupCollectionItem& parcela = *n.Cobr.Dup.New();
       parcela.nDup = "001";
       parcela.dVenc = DateOf(CEmissao) + 30;
       // The only instalment adds up to 90 against a net value of 100; its number and due date are
       // valid.
       parcela.vDup = 90;
     },
     {"872-Rejeição: Soma do valor das parcelas difere do Valor Líquido da Fatura"}},

    // ---------------------------------------------------------------- authorised downloaders
    {"325", 65, [](TNFe& n, TConfiguracoesNFe&) { n.autXML.New()->CNPJCPF = "12345678900"; },
     {"325-Rejeição: CPF autorizado para download inválido"}},
    {"323", 65, [](TNFe& n, TConfiguracoesNFe&) { n.autXML.New()->CNPJCPF = "11.444.777/0001-62"; },
     {"323-Rejeição: CNPJ autorizado para download inválido"}},

    // ---------------------------------------------------------------- items
    {"777", 65, [](TNFe& n, TConfiguracoesNFe&) { Item(n).Prod.NCM = "2202"; },
     {"777-Rejeição: Obrigatória a informação do NCM completo [nItem: 1]"}},
    {"725", 65, [](TNFe& n, TConfiguracoesNFe&) { Item(n).Prod.CFOP = "5949"; },
     {"725-Rejeição: NFC-e com CFOP inválido [nItem: 1]"}},
    {"774", 65, [](TNFe& n, TConfiguracoesNFe&) { ForaDoTotal(n); },
     {"774-Rejeição: NFC-e com indicador de item não participante do total [nItem: 1]"}},
    {"736", 65, [](TNFe& n, TConfiguracoesNFe&) { Item(n).Prod.veicProd.chassi = "9BWZZZ377VT004251"; },
     {"736-Rejeição: NFC-e com grupo de Veículos novos [nItem: 1]"}},
    {"737", 65, [](TNFe& n, TConfiguracoesNFe&) { Item(n).Prod.med.New(); },
     {"737-Rejeição: NFC-e com grupo de Medicamentos [nItem: 1]"}},
    {"738", 65, [](TNFe& n, TConfiguracoesNFe&) { Item(n).Prod.arma.New(); },
     {"738-Rejeição: NFC-e com grupo de Armamentos [nItem: 1]"}},
    {"348", 65, [](TNFe& n, TConfiguracoesNFe&) { Item(n).Prod.nRECOPI = "20240315142536123456"; },
     {"348-Rejeição: NFC-e com grupo RECOPI [nItem: 1]"}},
    {"766", 65, [](TNFe& n, TConfiguracoesNFe&) { Item(n).Imposto.ICMS.CST = cst50; },
     {"766-Rejeição: NFC-e com CST 50-Suspensão [nItem: 1]"}},
    {"740", 65, [](TNFe& n, TConfiguracoesNFe&) { Item(n).Imposto.ICMS.CST = cst51; },
     {"740-Rejeição: NFC-e com CST 51-Diferimento [nItem: 1]"}},
    {"741", 65, [](TNFe& n, TConfiguracoesNFe&) { Item(n).Imposto.ICMS.CST = cstPart90; },
     {"741-Rejeição: NFC-e com Partilha de ICMS entre UF [nItem: 1]"}},
    {"742", 65, [](TNFe& n, TConfiguracoesNFe&) { Item(n).Imposto.IPI.cEnq = "999"; },
     {"742-Rejeição: NFC-e com grupo do IPI [nItem: 1]"}},
    {"743", 65, [](TNFe& n, TConfiguracoesNFe&) { Item(n).Imposto.II.vDespAdu = 1; },
     {"743-Rejeição: NFC-e com grupo do II [nItem: 1]"}},
    {"746", 65, [](TNFe& n, TConfiguracoesNFe&) { Item(n).Imposto.PISST.pPis = Currency::FromString("1.65"); },
     {"746-Rejeição: NFC-e com grupo do PIS-ST [nItem: 1]"}},
    {"749", 65, [](TNFe& n, TConfiguracoesNFe&) { Item(n).Imposto.COFINSST.qBCProd = 1; },
     {"749-Rejeição: NFC-e com grupo da COFINS-ST [nItem: 1]"}},
    {"856", 55, [](TNFe& n, TConfiguracoesNFe&) { GLP(n); Item(n).Prod.comb.vPart = 0; },
     {"856-Rejeição: Campo valor de partida não preenchido para produto GLP [nItem: 1]"}},
    {"528", 65,
     [](TNFe& n, TConfiguracoesNFe&) {
       // Two cents is over the tolerance of one cent that ToleranciaDoICMSDoItem pins down. The
       // total receives the same two cents, or rule 532 would report a difference between it and
       // the items.
       Item(n).Imposto.ICMS.vICMS += Currency::FromString("0.02");
       n.Total.ICMSTot.vICMS += Currency::FromString("0.02");
     },
     {"528-Rejeição: Valor do ICMS difere do produto BC e Alíquota [nItem: 1]"}},
    {"625", 65, [](TNFe& n, TConfiguracoesNFe&) { Item(n).Imposto.ICMS.motDesICMS = mdiSuframa; },
     {"625-Rejeição: Inscrição SUFRAMA deve ser informada na venda com isenção para ZFM [nItem: 1]"}},
    {"530", 65, [](TNFe& n, TConfiguracoesNFe&) { Item(n).Imposto.ISSQN.vAliq = 2; },
     {"530-Rejeição: Operação com tributação de ISSQN sem informar a Inscrição Municipal [nItem: 1]"}},
    {"287", 65, [](TNFe& n, TConfiguracoesNFe&) { n.Emit.IM = "12345"; Item(n).Imposto.ISSQN.cMunFG = 3550309; },
     {"287-Rejeição: Código Município do FG - ISSQN: dígito inválido [nItem: 1]"}},
    // A GTIN with a wrong check digit has no valid prefix either.
    {"611", 65, [](TNFe& n, TConfiguracoesNFe&) { Item(n).Prod.cEAN = "7891000100104"; },
     {"611-Rejeição: GTIN (cEAN) inválido [nItem: 1]", "882-Rejeição: GTIN (cEAN) com prefixo inválido [nItem: 1]"}},
    {"882", 65, [](TNFe& n, TConfiguracoesNFe&) { Item(n).Prod.cEAN = "1500000000004"; },
     {"882-Rejeição: GTIN (cEAN) com prefixo inválido [nItem: 1]"}},
    {"885", 65, [](TNFe& n, TConfiguracoesNFe&) { Item(n).Prod.cEANTrib = "SEM GTIN"; },
     {"885-Rejeição: GTIN informado, mas não informado o GTIN da unidade tributável [nItem: 1]"}},
    {"612", 65, [](TNFe& n, TConfiguracoesNFe&) { Item(n).Prod.cEANTrib = "7891000100104"; },
     {"612-Rejeição: GTIN da unidade tributável (cEANTrib) inválido [nItem: 1]",
      "884-Rejeição: GTIN da unidade tributável (cEANTrib) com prefixo inválido [nItem: 1]"}},
    {"884", 65, [](TNFe& n, TConfiguracoesNFe&) { Item(n).Prod.cEANTrib = "1500000000004"; },
     {"884-Rejeição: GTIN da unidade tributável (cEANTrib) com prefixo inválido [nItem: 1]"}},
    {"886", 65, [](TNFe& n, TConfiguracoesNFe&) { Item(n).Prod.cEAN = "SEM GTIN"; },
     {"886-Rejeição: GTIN da unidade tributável informado, mas não informado o GTIN [nItem: 1]"}},
    {"889", 65, [](TNFe& n, TConfiguracoesNFe&) { Item(n).Prod.cEAN = " "; Item(n).Prod.cEANTrib = "SEM GTIN"; },
     {"889-Rejeição: Obrigatória a informação do GTIN para o produto [nItem: 1]"}},
    {"879", 65, [](TNFe& n, TConfiguracoesNFe&) { Item(n).Prod.indEscala = ieNaoRelevante; },
     {"879-Rejeição: Informado item Produzido em Escala NÃO Relevante e não informado CNPJ do Fabricante "
      "[nItem: 1]"}},
    {"489", 65, [](TNFe& n, TConfiguracoesNFe&) { Item(n).Prod.CNPJFab = "00000000000000"; },
     {"489-Rejeição: CNPJFab informado inválido (DV ou zeros) [nItem: 1]"}},
    {"854", 65, [](TNFe& n, TConfiguracoesNFe&) { GLP(n); Item(n).Prod.uTrib = "UN"; },
     {"854-Rejeição: Unidade Tributável (tag:uTrib) incompatível com produto informado [nItem: 1]"}},
    {"877", 65,
     [](TNFe& n, TConfiguracoesNFe&) {
       TRastroCollectionItem& lote = *Item(n).Prod.rastro.New();
       // One day after the emission is also later than CAgora, the processing time. The expiry
       // date comes after the manufacture, so rule 870 is satisfied.
       lote.dFab = CEmissao + 1;
       lote.dVal = CEmissao + 100;
     },
     {"877-Rejeição: Data de fabricação maior que a data de processamento [nItem: 1]"}},
    {"870", 65,
     [](TNFe& n, TConfiguracoesNFe&) {
       TRastroCollectionItem& lote = *Item(n).Prod.rastro.New();
       lote.dFab = CEmissao - 10;
       // Expires ten days before it was made. Both dates are in the past, so rule 877 is not
       // involved.
       lote.dVal = CEmissao - 20;
     },
     {"870-Rejeição: Data de validade incompatível com data de fabricação [nItem: 1]"}},
    {"873", 55, [](TNFe& n, TConfiguracoesNFe&) { Item(n).Prod.med.New()->cProdANVISA = "1234567890123"; },
     {"873-Rejeição: Operação com medicamentos e não informado os campos de rastreabilidade [nItem: 1]"}},
    {"461", 65,
     [](TNFe& n, TConfiguracoesNFe&) {
       Item(n).Prod.comb.cProdANP = 320101001;
       // Any percentage of the GLP group is out of place here, because the product code is not
       // that of GLP.
       Item(n).Prod.comb.pGNn = 10;
     },
     {"461-Rejeição: Informado campos de percentual de GLP e/ou GLGNn e/ou GLGNi para produto diferente de GLP "
      "[nItem: 1]"}},
    {"855", 65,
     [](TNFe& n, TConfiguracoesNFe&) {
       GLP(n);
       // GLP has set 100 per cent; the parts now add up to 60 + 39.99 = 99.99, so a difference of
       // one hundredth is already enough to break the rule.
       Item(n).Prod.comb.pGLP = 60;
       Item(n).Prod.comb.pGNi = Currency::FromString("39.99");
     },
     {"855-Rejeição: Somatório percentuais de GLP derivado do petróleo, GLGNn e GLGNi diferente de 100 "
      "[nItem: 1]"}},

    // ---------------------------------------------------------------- rule 772 and the totals
    {"772", 55, [](TNFe& n, TConfiguracoesNFe&) { n.Dest.EnderDest.UF = "SP"; },
     {"772-Rejeição: Operação Interestadual e UF de destino igual à UF do emitente"}},
    {"531", 65, [](TNFe& n, TConfiguracoesNFe&) { n.Total.ICMSTot.vBC += 1; },
     {"531-Rejeição: Total da BC ICMS difere do somatório dos itens"}},
    {"532", 65, [](TNFe& n, TConfiguracoesNFe&) { n.Total.ICMSTot.vICMS += 1; },
     {"532-Rejeição: Total do ICMS difere do somatório dos itens"}},
    {"795", 65, [](TNFe& n, TConfiguracoesNFe&) { n.Total.ICMSTot.vICMSDeson += 1; },
     {"795-Rejeição: Total do ICMS desonerado difere do somatório dos itens"}},
    {"533", 65, [](TNFe& n, TConfiguracoesNFe&) { n.Total.ICMSTot.vBCST += 1; },
     {"533-Rejeição: Total da BC ICMS-ST difere do somatório dos itens"}},
    {"534", 65, [](TNFe& n, TConfiguracoesNFe&) { n.Total.ICMSTot.vST += 1; },
     {"534-Rejeição: Total do ICMS-ST difere do somatório dos itens"}},
    {"564", 65, [](TNFe& n, TConfiguracoesNFe&) { n.Total.ICMSTot.vProd += 1; },
     {"564-Rejeição: Total do Produto / Serviço difere do somatório dos itens"}},
    {"535", 65, [](TNFe& n, TConfiguracoesNFe&) { n.Total.ICMSTot.vFrete += 1; },
     {"535-Rejeição: Total do Frete difere do somatório dos itens"}},
    {"536", 65, [](TNFe& n, TConfiguracoesNFe&) { n.Total.ICMSTot.vSeg += 1; },
     {"536-Rejeição: Total do Seguro difere do somatório dos itens"}},
    {"537", 65, [](TNFe& n, TConfiguracoesNFe&) { n.Total.ICMSTot.vDesc += 1; },
     {"537-Rejeição: Total do Desconto difere do somatório dos itens"}},
    {"601", 65, [](TNFe& n, TConfiguracoesNFe&) { n.Total.ICMSTot.vII += 1; },
     {"601-Rejeição: Total do II difere do somatório dos itens"}},
    {"538", 65, [](TNFe& n, TConfiguracoesNFe&) { n.Total.ICMSTot.vIPI += 1; },
     {"538-Rejeição: Total do IPI difere do somatório dos itens"}},
    {"602", 65, [](TNFe& n, TConfiguracoesNFe&) { n.Total.ICMSTot.vPIS += 1; },
     {"602-Rejeição: Total do PIS difere do somatório dos itens sujeitos ao ICMS"}},
    {"603", 65, [](TNFe& n, TConfiguracoesNFe&) { n.Total.ICMSTot.vCOFINS += 1; },
     {"603-Rejeição: Total da COFINS difere do somatório dos itens sujeitos ao ICMS"}},
    {"604", 65, [](TNFe& n, TConfiguracoesNFe&) { n.Total.ICMSTot.vOutro += 1; },
     {"604-Rejeição: Total do vOutro difere do somatório dos itens"}},
    {"608", 65, [](TNFe& n, TConfiguracoesNFe&) { n.Total.ISSQNtot.vPIS = 1; },
     {"608-Rejeição: Total do PIS difere do somatório dos itens sujeitos ao ISSQN"}},
    {"609", 65, [](TNFe& n, TConfiguracoesNFe&) { n.Total.ISSQNtot.vCOFINS = 1; },
     {"609-Rejeição: Total da COFINS difere do somatório dos itens sujeitos ao ISSQN"}},
    {"861", 65, [](TNFe& n, TConfiguracoesNFe&) { n.Total.ICMSTot.vFCP += 1; },
     {"861-Rejeição: Total do FCP difere do somatório dos itens"}},
    {"862", 55, [](TNFe& n, TConfiguracoesNFe&) { n.Total.ICMSTot.vFCPST += 1; },
     {"862-Rejeição: Total do FCP ST difere do somatório dos itens"}},
    {"859", 55, [](TNFe& n, TConfiguracoesNFe&) { n.Total.ICMSTot.vFCPSTRet += 1; },
     {"859-Rejeição: Total do FCP retido anteriormente por Substituição Tributária difere do somatório dos itens"}},
    {"863", 55, [](TNFe& n, TConfiguracoesNFe&) { n.Total.ICMSTot.vIPIDevol += 1; },
     {"863-Rejeição: Total do IPI devolvido difere do somatório dos itens"}},
    {"610", 65, [](TNFe& n, TConfiguracoesNFe&) { n.Total.ICMSTot.vNF += 1; n.pag.Items(0)->vPag += 1; },
     {"610-Rejeição: Total da NF difere do somatório dos Valores compõe o valor Total da NF."}},
    {"685", 65, [](TNFe& n, TConfiguracoesNFe&) { n.Total.ICMSTot.vTotTrib += 1; },
     {"685-Rejeição: Total do Valor Aproximado dos Tributos difere do somatório dos itens"}},

    // ---------------------------------------------------------------- payments
    {"899", 65, [](TNFe& n, TConfiguracoesNFe&) { n.pag.Items(1)->tPag = fpSemPagamento; },
     {"899-Rejeição: Informado incorretamente o campo meio de pagamento"}},
    {"865", 65, [](TNFe& n, TConfiguracoesNFe&) { n.pag.vTroco = 0; n.pag.Items(0)->vPag -= 11; },
     {"865-Rejeição: Total dos pagamentos menor que o total da nota"}},
    {"866", 65, [](TNFe& n, TConfiguracoesNFe&) { n.pag.vTroco = 0; },
     {"866-Rejeição: Ausência de troco quando o valor dos pagamentos informados for maior que o total da nota"}},
    {"869", 65, [](TNFe& n, TConfiguracoesNFe&) { n.pag.vTroco = 5; }, {"869-Rejeição: Valor do troco incorreto"}},
    {"871", 55,
     [](TNFe& n, TConfiguracoesNFe&) {
       n.Ide.finNFe = fnDevolucao;
       // The reference satisfies rule 321, which a return without one would break.
       n.Ide.NFref.New()->refNFe = ChaveDe(n, 1);
       // Only the second payment is marked as without payment. The first keeps its means, and in a
       // return that mixture is rejected.
       n.pag.Items(1)->tPag = fpSemPagamento;
     },
     {"871-Rejeição: O campo Meio de Pagamento deve ser preenchido com a opção Sem Pagamento"}},
    {"767", 65, [](TNFe& n, TConfiguracoesNFe&) { n.infNFe.Versao = 3.10; },
     {"767-Rejeição: NFC-e com somatório dos pagamentos diferente do total da Nota Fiscal"}},
};

class Regra : public ::testing::TestWithParam<TCaso> {};

// Runs once for each row of CCasos. Comparing the complete list of lines also shows that the
// change broke no rule beyond those the row names.
TEST_P(Regra, QuebradaSozinha) {
  TValidacao v(GetParam());
  EXPECT_FALSE(v.Nota->ValidarRegrasdeNegocios(CAgora));
  EXPECT_EQ(v.Linhas(), GetParam().Linhas);
}

INSTANTIATE_TEST_SUITE_P(RegrasdeNegocios, Regra, ::testing::ValuesIn(CCasos),
                         [](const ::testing::TestParamInfo<TCaso>& info) {
                           std::string nome;
                           // Test names may hold only letters, digits and underscores, so 769 NF-e
                           // becomes Regra769_NF_e. The cast is needed because isalnum is
                           // undefined for negative values, which a plain char can have.
                           for (char c : info.param.Nome) nome += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return "Regra" + nome;
                         });

// ============================================================ the Part's edge cases
TEST(RegrasdeNegocios, VersaoNaoInformadaEhDois) {
  // The payments are cleared as in case 701, because layouts before 4.00 must not have the payment
  // group and rule 768 would be reported as well.
  TValidacao v({"", 55, [](TNFe& n, TConfiguracoesNFe&) { n.infNFe.Versao = 0; n.pag.Clear(); n.pag.vTroco = 0; }, {}});
  // An unset version reads as 2, not as 0, and is then refused as an invalid layout.
  EXPECT_EQ(v.Nota->NFe.infNFe.GetVersao(), 2);
  v.Nota->ValidarRegrasdeNegocios(CAgora);
  EXPECT_EQ(v.Linhas(), std::vector<std::string>{"701-Rejeição: Versão inválida"});
}

TEST(RegrasdeNegocios, AtrasoDaNFCeConformeOTipoDeEmissao) {
  const std::string atrasada = "704-Rejeição: NFC-e com Data-Hora de emissão atrasada";
  // Six minutes is late for a normal emission and four is not, so the limit lies between them. An
  // off-line sale is sent after the fact, and neither six minutes nor an hour counts as a delay.
  const struct {
    int Minutos;
    TvuzTipoEmissao Tipo;
    bool Atrasada;
  } casos[] = {{6, teNormal, true}, {4, teNormal, false}, {6, teOffLine, false}, {60, teOffLine, false}};
  for (const auto& caso : casos) {
    // Capturing caso by reference is enough here, since the constructor calls the change before it
    // returns and the function is not kept.
    TValidacao v({"", 65, [&](TNFe& n, TConfiguracoesNFe&) {
                    n.Ide.dEmi = CAgora - caso.Minutos * OneMinute;
                    if (caso.Tipo == teOffLine) Contingencia(n, teOffLine);
                  }, {}});
    v.Ambiente.NFe.Configuracoes().WebServices().SetUF("SP");
    // São Paulo has no off-line contingency: its own rule, not the delay.
    v.Nota->NFe.Emit.EnderEmit.UF = "SP";
    v.Nota->ValidarRegrasdeNegocios(CAgora);
    const std::vector<std::string> linhas = v.Linhas();
    // Looks for the delay's line alone instead of comparing the whole list, because the off-line
    // rows are also reported for the contingency itself.
    EXPECT_EQ(std::find(linhas.begin(), linhas.end(), atrasada) != linhas.end(), caso.Atrasada)
        << caso.Minutos << " " << int(caso.Tipo);
  }
}

TEST(RegrasdeNegocios, TrintaDiasComAReferenciaCincoMinutosAFrente) {
  // An emission exactly thirty days before CAgora is already too old, while one of twenty-nine
  // days is accepted.
  for (const auto& [dias, atrasada] : {std::pair<int, bool>{30, true}, {29, false}}) {
    // The copy in the capture is needed because C++17 does not let a lambda capture a structured
    // binding directly. The exit date is set to zero so that its own rules, 504 to 506, have
    // nothing to compare.
    TValidacao v({"", 55, [dias = dias](TNFe& n, TConfiguracoesNFe&) { n.Ide.dEmi = CAgora - dias; n.Ide.dSaiEnt = 0; }, {}});
    EXPECT_EQ(!v.Nota->ValidarRegrasdeNegocios(CAgora), atrasada) << dias << v.Nota->ErroRegrasdeNegocios;
  }
}

TEST(RegrasdeNegocios, ItemDeServicoForaDoNCMEDosBens) {
  // An NCM "00" makes item 1 a service: no NCM rule, its value out of the
  // goods' total, its PIS and COFINS in the ISSQN's.
  TValidacao v({"", 65, [](TNFe& n, TConfiguracoesNFe&) {
                  TDetCollectionItem& item = Item(n);
                  item.Prod.NCM = "00";
                  n.Total.ICMSTot.vProd -= item.Prod.vProd;
                  n.Total.ICMSTot.vPIS -= item.Imposto.PIS.vPIS;
                  n.Total.ICMSTot.vCOFINS -= item.Imposto.COFINS.vCOFINS;
                  n.Total.ISSQNtot.vPIS = item.Imposto.PIS.vPIS;
                  n.Total.ISSQNtot.vCOFINS = item.Imposto.COFINS.vCOFINS;
                  // The note's total is not changed: what was taken from the goods in vProd comes
                  // back as the value of services, so rule 610 still adds up.
                  n.Total.ISSQNtot.vServ = item.Prod.vProd;
                }, {}});
  EXPECT_TRUE(v.Nota->ValidarRegrasdeNegocios(CAgora)) << v.Nota->ErroRegrasdeNegocios;
  // In an adjustment the service's value is summed as well.
  v.Nota->NFe.Ide.finNFe = fnAjuste;
  v.Nota->ValidarRegrasdeNegocios(CAgora);
  const std::vector<std::string> linhas = v.Linhas();
  // vProd still leaves the service out while the sum of the items now includes it, hence the
  // difference. Only this line is searched for, since changing the purpose of an NFC-e can break
  // other rules too.
  EXPECT_NE(std::find(linhas.begin(), linhas.end(), "564-Rejeição: Total do Produto / Serviço difere do somatório dos itens"),
            linhas.end());
}

TEST(RegrasdeNegocios, DuasRegrasNoTerceiroItem) {
  TValidacao v({"", 65, [](TNFe& n, TConfiguracoesNFe&) {
                  // The constructor has already filled a sale of two items, so items, payments and
                  // totals are emptied before the sale is filled again with three.
                  n.Det.Clear();
                  n.pag.Clear();
                  n.Total.ICMSTot = TICMSTot();
                  nfeteste::PreencherVenda(n, 3);
                  Item(n, 2).Prod.NCM = "2202";
                  Item(n, 2).Prod.arma.New();
                }, {}});
  v.Nota->ValidarRegrasdeNegocios(CAgora);
  // Both rules name the third item, and they appear in the order in which the item is checked: NCM
  // before weapons.
  EXPECT_EQ(v.Linhas(), (std::vector<std::string>{"777-Rejeição: Obrigatória a informação do NCM completo [nItem: 3]",
                                                  "738-Rejeição: NFC-e com grupo de Armamentos [nItem: 3]"}));
}

TEST(RegrasdeNegocios, ToleranciaDoICMSDoItem) {
  // The exact tax is 100 x 18% = 18.00. One cent more is accepted as rounding, two cents more is
  // not.
  for (const auto& [icms, quebra] : {std::pair<const char*, bool>{"18.01", false}, {"18.02", true}}) {
    TValidacao v({"", 55, [icms = icms](TNFe& n, TConfiguracoesNFe&) {
                    TICMS& item = Item(n).Imposto.ICMS;
                    // The totals move by the difference between the new and the old value, so they
                    // must be adjusted while the item still holds its old amounts. In the reverse
                    // order the difference would be zero and the total rules would fail.
                    n.Total.ICMSTot.vBC += Currency(100) - item.vBC;
                    n.Total.ICMSTot.vICMS += Currency::FromString(icms) - item.vICMS;
                    item.vBC = 100;
                    item.pICMS = 18;
                    item.vICMS = Currency::FromString(icms);
                  }, {}});
    EXPECT_EQ(!v.Nota->ValidarRegrasdeNegocios(CAgora), quebra) << icms << v.Nota->ErroRegrasdeNegocios;
  }
}

TEST(RegrasdeNegocios, ImportacaoDispensaOTotalDaNota) {
  TValidacao v({"", 55, [](TNFe& n, TConfiguracoesNFe&) {
                  // A CFOP that begins with 3 marks an entry from abroad. Once an item has one,
                  // the note's total may differ from the sum of its parts, so the 50 added below
                  // do not break rule 610.
                  Item(n).Prod.CFOP = "3102";
                  n.Total.ICMSTot.vNF += 50;
                  n.pag.Items(0)->vPag += 50;
                }, {}});
  EXPECT_TRUE(v.Nota->ValidarRegrasdeNegocios(CAgora)) << v.Nota->ErroRegrasdeNegocios;
}

TEST(RegrasdeNegocios, InterestadualParaOProprioCNPJ) {
  TValidacao v({"", 55, [](TNFe& n, TConfiguracoesNFe&) {
                  n.Dest.EnderDest.UF = "SP";
                  // The issuer's own CNPJ. With another recipient, an interstate operation inside
                  // the same state breaks rule 772, as its case in the table shows; a company
                  // dealing with itself is excused.
                  n.Dest.CNPJCPF = "11222333000181";
                }, {}});
  EXPECT_TRUE(v.Nota->ValidarRegrasdeNegocios(CAgora)) << v.Nota->ErroRegrasdeNegocios;
}

// A document with nothing in it, or with values out of any range, is
// reported, never a crash.
TEST(RegrasdeNegocios, DocumentoQuebradoERelatado) {
  // Model 0 is neither of the two known ones, so the rules shared by both models must also cope
  // with a document of no recognised kind.
  for (int modelo : {65, 55, 0}) {
    nfeteste::TNFeConfigurada ambiente;
    NotaFiscal& nota = *ambiente.NFe.NotasFiscais().Add();
    nota.NFe.Ide.modelo = modelo;
    // Much too short to be a key: taking fields or a check digit out of it at fixed positions has
    // to be guarded. It must be reported as 253.
    nota.NFe.infNFe.ID = "NFe12";
    EXPECT_FALSE(nota.ValidarRegrasdeNegocios(CAgora));
    EXPECT_FALSE(nota.ValidarConcatChave());
    // Only some of the errors are looked for, because an empty document breaks many rules and the
    // full list differs between the models.
    EXPECT_NE(nota.ErroRegrasdeNegocios.find("253-Rejeição"), std::string::npos);
    EXPECT_NE(nota.ErroRegrasdeNegocios.find("229-Rejeição: IE do emitente não informada"), std::string::npos);
  }

  TValidacao v({"", 55, [](TNFe& n, TConfiguracoesNFe&) {
                  // The largest and smallest values a Currency can store. Adding the items,
                  // multiplying base by rate or negating the minimum would all leave the range of
                  // a 64-bit integer, and the validation must still come to an end.
                  const Currency maximo = Currency::FromRaw(std::numeric_limits<int64_t>::max());
                  const Currency minimo = Currency::FromRaw(std::numeric_limits<int64_t>::min());
                  for (TDetCollectionItem* item : n.Det) {
                    item->Prod.vProd = maximo;
                    item->Imposto.ICMS.vBC = maximo;
                    item->Imposto.ICMS.pICMS = maximo;
                    item->Prod.vDesc = minimo;
                    item->Imposto.vTotTrib = maximo;
                  }
                  n.Cobr.Fat.vOrig = minimo;
                  n.Cobr.Fat.vDesc = maximo;
                  n.pag.Items(0)->vPag = maximo;
                  n.pag.vTroco = minimo;
                  // A NaN makes ordinary comparisons false, so a date rule can't rely on one of
                  // two opposite tests being true; 1e300 is far beyond any calendar date.
                  n.Ide.dEmi = std::numeric_limits<double>::quiet_NaN();
                  n.Ide.dSaiEnt = 1e300;
                  n.Ide.cNF = -1;
                  n.Ide.cMunFG = -35;
                  // The smallest int has no positive counterpart, so code that takes its digits
                  // can't simply change the sign first.
                  n.Emit.EnderEmit.cMun = std::numeric_limits<int>::min();
                  // Not empty on purpose: the constructor would otherwise build a key from the NaN
                  // date and the negative number before the validation even starts.
                  n.infNFe.ID = "NFe";
                }, {}});
  EXPECT_FALSE(v.Nota->ValidarRegrasdeNegocios(CAgora));
  // The totals are checked after the items, so finding 531 and 610 shows that the validation went
  // on past the broken values instead of stopping at them.
  EXPECT_NE(v.Nota->ErroRegrasdeNegocios.find("531-Rejeição"), std::string::npos);
  EXPECT_NE(v.Nota->ErroRegrasdeNegocios.find("610-Rejeição"), std::string::npos);
}

TEST(RegrasdeNegocios, ListaJuntaOsErrosDasNotas) {
  nfeteste::TNFeConfigurada ambiente;
  TNotasFiscais& notas = ambiente.NFe.NotasFiscais();
  // Starts with old text to show that the call replaces it. An empty list is valid here and leaves
  // an empty string, unlike the list's signature check, which fails when there are no notes.
  std::string erros = "antes";
  EXPECT_TRUE(notas.ValidarRegrasdeNegocios(erros, CAgora));
  EXPECT_EQ(erros, "");

  for (int numero : {123, 124, 125}) {
    TNFe& nfe = notas.Add()->NFe;
    NFCeValida(nfe);
    nfe.Ide.nNF = numero;
    // The number is part of the key, so the key is made after nNF is set; the other order would
    // break rule 502 in the notes whose number changed.
    nfe.infNFe.ID = "NFe" + ChaveDe(nfe, nfe.Ide.cNF);
  }
  EXPECT_TRUE(notas.ValidarRegrasdeNegocios(erros, CAgora)) << erros;
  // IEST does not enter the key, so changing it after the key was made breaks rule 718 alone.
  notas.Items(1)->NFe.Emit.IEST = "123";
  EXPECT_FALSE(notas.ValidarRegrasdeNegocios(erros, CAgora));
  // Only the note with errors appears, under a heading with its number. Its own text ends with a
  // line break and the list adds another, which leaves a blank line between notes.
  EXPECT_EQ(erros, "Erro(s) nas Regras de negócios da nota: 124\r\n"
                   "718-Rejeição: NFC-e não deve informar IE de Substituto Tributário\r\n\r\n");
  EXPECT_EQ(notas.Items(0)->ErroRegrasdeNegocios, "");
  // Each call starts again.
  notas.Items(1)->NFe.Emit.IEST.clear();
  EXPECT_TRUE(notas.ValidarRegrasdeNegocios(erros, CAgora));
  // The note's own error text is emptied as well, so a corrected note does not keep the message of
  // the earlier call.
  EXPECT_EQ(notas.Items(1)->ErroRegrasdeNegocios, "");
}

}  // namespace
