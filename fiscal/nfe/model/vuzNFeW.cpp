// The frame of the NF-e writer and its groups outside the items: access key,
// envelope, identification, parties, totals, transport, billing, payment,
// additional information and the closing groups. The items are in
// vuzNFeWItens.cpp.
#include "fiscal/nfe/model/vuzNFeW.h"

#include "fiscal/base/VexoUtil.h"
#include "fiscal/dfe/VexoDFeUtil.h"
#include "fiscal/dfe/vuzAuxiliar.h"
#include "platform/SysUtils.h"

namespace {

// Turns an NF-e held in memory into its XML text. GerarXml drives the run: it computes the access
// key from the identification and issuer data, stores it, and then calls the group methods in the
// order the elements must have. They append to the shared Gerador, so moving a call moves the
// element. Bad or missing values do not stop the writing; they become entries in
// Gerador.ListaDeAlertas, which decides the result of GerarXml. The identification, signature and
// hashCSRT depend on the key, so it must exist before they are written. The layout version from
// VersaoDF selects which fields appear, and sometimes where.
constexpr std::string_view CNameSpaceNFe = "http://www.portalfiscal.inf.br/nfe";

// The code of an NF-e key, its eight digits before the check digit, whatever
// model the key names (a key of the CF-e's model 59 would be read by the
// CF-e key's layout elsewhere).
int CodigoDaChaveNFe(std::string_view Chave) { return StrToIntDef(Chave.substr(35, 8), 0); }
const std::string CMsgInvalido = "Conteúdo inválido";
const std::string CMsgNenhumValor = "Nenhum valor informado";
const std::string CMsgTamanhoMaior = "Tamanho maior que o máximo permitido";
const std::string CDescCodigoUF = "Código do UF (Unidade da Federação)";
const std::string CDescMunicipio = "Código do Município";
const std::string CDescUF = "Sigla da UF";
const std::string CDescCodigoPais = "Código do País";
const std::string CxNomeHomologacao = "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";

// Texts written without the writer's filter still go out escaped.
std::string Escapar(std::string_view Texto) { return ParseText(Texto, false); }

// Text made only of blanks counts as missing here, unlike with a plain empty() test. The optional
// groups use this to decide whether to open, so a field holding "  " does not bring a group into
// the document.
bool EstaEmBranco(std::string_view Texto) { return Trim(Texto).empty(); }

// A field the layout asks for (Exigido) that the schema lets out: without a
// value it is not written, since the schema refuses an empty element, and
// the missing value is an alert.
void wCampoExigido(TGerador& Gerador, TvuzTipoCampo Tipo, std::string_view ID, std::string_view TAG, int16_t min,
                   int16_t max, bool Exigido, bool Vazio, const TvuzValor& valor, std::string_view Descricao) {
  // Only a required field raises the alert; an optional one without a value is dropped silently.
  if (Exigido && Vazio) Gerador.wAlerta(ID, TAG, Descricao, CMsgNenhumValor);
  // The minimum occurrence follows from the value and not from Exigido: 0 lets the writer leave
  // the element out, 1 asks for it. A required nFat that is blank therefore gives an alert and no
  // element.
  Gerador.wCampo(Tipo, ID, TAG, min, max, Vazio ? 0 : 1, valor, Descricao);
}

}  // namespace

// Shared text for lists that exceed their limit: MsgMaximo(500) ends in "Máximo 500". The callers
// in this unit only add the alert with it; they do not cut the list.
std::string vuzNFeW::MsgMaximo(int Maximo) {
  return "Número de ocorrências maior que o máximo permitido - Máximo " + std::to_string(Maximo);
}

using vuzNFeW::MsgMaximo;

TNFeW::TNFeW(TNFe& AOwner) : NFe(AOwner) {
  // Entries such as "NFe xmlns", "infNFe versao" and "obsCont" repeat the start of texts passed to
  // wGrupo below, attributes included. Whoever renames one of those groups or changes its first
  // attribute must look at this list too.
  Gerador.FIgnorarTagNivel = "|?xml version|NFe xmlns|infNFe versao|obsCont|obsFisco|";
  Gerador.Opcoes.QuebraLinha.assign(1, ';');  // a line break inside a text is written as ";"
}

// Only the digits of the ID are kept, so "NFe" plus the key becomes the key followed by
// "-nfe.xml". GerarXml replaces the ID, so a name asked for before it runs reflects whatever ID
// the document held until then.
std::string TNFeW::ObterNomeArquivo() const { return OnlyNumber(NFe.infNFe.ID) + "-nfe.xml"; }

// ============================================================ frame

bool TNFeW::GerarXml() {
  // The result at the end is the count of this list, so it must start empty. Alerts from an
  // earlier run, or from GerarXmlInfNFeSupl called before, are dropped here.
  Gerador.ListaDeAlertas.Clear();
  Usar_tcDe4 = VersaoDF() >= 3.10;
  // VersaoStr gives the whole attribute, and the number starts at its ninth character: from
  // versao="4.00" the four characters taken are 4.00.
  Versao = CopyNativeString(NFe.infNFe.VersaoStr(), 9, 4);

  // When the Avulsa group names a CNPJ, that one goes into the key in place of the issuer's
  // document.
  const std::string CNPJCPFChave = EstaVazio(NFe.Avulsa.CNPJ) ? NFe.Emit.CNPJCPF : NFe.Avulsa.CNPJ;
  // The key is computed anew on every run, and the ID the document had before is overwritten.
  // Changing the state, issue date, series, number, emission type, code or model afterwards needs
  // another GerarXml, or the key no longer matches the fields.
  ChaveNFe = GerarChaveAcesso(NFe.Ide.cUF, NFe.Ide.dEmi, CNPJCPFChave, NFe.Ide.serie, NFe.Ide.nNF,
                              StrToIntDef(TpEmisToStr(NFe.Ide.tpEmis), 0), NFe.Ide.cNF, NFe.Ide.modelo);
  NFe.infNFe.ID = "NFe" + ChaveNFe;
  // cDV and cNF are taken back from the finished key, so the fields of the ide group agree with
  // the Id attribute. This has to happen before GerarInfNFe, because GerarIde writes both.
  NFe.Ide.cDV = ExtrairDigitoChaveAcesso(NFe.infNFe.ID);
  // The function expects the bare key, without the "NFe" prefix: the code starts at offset 35 and
  // takes eight digits, which leaves the last of the 44 as check digit. Passing infNFe.ID instead
  // would shift the reading by three places.
  NFe.Ide.cNF = CodigoDaChaveNFe(ChaveNFe);

  // The record layout, the XML and the TXT are all reset, so the same writer can run again without
  // appending to the previous document. The layout is filled only when the TXT is wanted as well.
  Gerador.LayoutArquivoTXT.Clear();
  if (Opcoes.GerarTXTSimultaneamente) Gerador.LayoutArquivoTXT.SetText(Opcoes.LayoutTXT);
  Gerador.ArquivoFormatoXML.clear();
  Gerador.LimparTXT();
  // Room for the whole text at once (an item takes up to about a kilobyte:
  // 0.8 with the PIS and COFINS groups of a normal-regime NFC-e), so that a
  // large document is not copied as it grows.
  Gerador.ArquivoFormatoXML.reserve(4096 + 1024 * static_cast<size_t>(NFe.Det.Count()));

  const std::string xmlns = "xmlns=\"" + std::string(CNameSpaceNFe) + "\"";
  // A protocol number means the note was already processed: the document is then wrapped in
  // nfeProc, with the protocol after the note. The flag is kept so that the opening and the
  // closing of the envelope agree.
  const bool comProtocolo = !NFe.procNFe.nProt.empty();
  if (comProtocolo) Gerador.wGrupo("nfeProc " + NFe.infNFe.VersaoStr() + " " + xmlns);
  Gerador.wGrupo("NFe " + xmlns);
  // The Id attribute carries the "NFe" prefix. It is the target of the signature's reference, so
  // it must stay in step with the URI built in GerarAssinatura.
  Gerador.wGrupo("infNFe " + NFe.infNFe.VersaoStr() + " Id=\"" + NFe.infNFe.ID + "\"");
  GerarInfNFe();
  Gerador.wGrupo("/infNFe");
  // This group stands between infNFe and the signature, outside the element that the signature
  // refers to.
  if (!NFe.infNFeSupl.qrCode.empty()) GerarInfNFeSupl();
  GerarAssinatura();
  Gerador.wGrupo("/NFe");
  if (comProtocolo) {
    GerarProtNFe();
    Gerador.wGrupo("/nfeProc");
  }

  Gerador.gtAjustarRegistros(NFe.infNFe.ID);
  // False means that alerts were raised, not that the text is missing: the XML has been built in
  // full by then and can be read together with the alerts.
  return Gerador.ListaDeAlertas.Count() == 0;
}

// Writes the content of infNFe. The sequence of calls is the sequence of elements, so a new group
// has to be inserted at its place in the layout. Many of the methods called return without writing
// when their data is blank; the tests made here are those that depend on the model or the version.
void TNFeW::GerarInfNFe() {
  const double versao = VersaoDF();
  GerarIde();
  GerarEmit();
  GerarAvulsa();
  // A foreign state counts only with the address that carries it: an NFC-e
  // writes the address only when it has a street.
  const bool estrangeiro = NFe.Dest.EnderDest.UF == "EX" && !NFe.Dest.EnderDest.xLgr.empty();
  // A recipient is optional only in model 65. There it needs a document, a foreign identification
  // or a foreign address; with none of these the group is left out. In model 55 the group is
  // written even when empty, so that the required fields raise their alerts.
  if (!NFe.Dest.CNPJCPF.empty() || !NFe.Dest.idEstrangeiro.empty() || estrangeiro || NFe.Ide.modelo != 65)
    GerarDest();
  GerarRetirada();
  GerarEntrega();
  GerarautXML();
  GerarDet();
  GerarTotal();
  GerarTransp();
  GerarCobr();
  // Payment exists in layout 3.x only for models other than 55, and from 4.00 for every model. So
  // 3.10 with model 65 writes it, 3.10 with model 55 does not, and 4.00 with model 55 does.
  if ((versao >= 3.00 && NFe.Ide.modelo != 55) || versao >= 4.00) Gerarpag();
  if (versao >= 4.00) GerarInfIntermed();
  GerarInfAdic();
  GerarExporta();
  GerarCompra();
  GerarCana();
  if (versao >= 4.00) GerarinfRespTec();
}

// The QR code in its "?p=" form is escaped like any text; any other form
// goes in a CDATA section, which is what the size limits count, a "]]>" of
// the code split between two sections. A CDATA start inside the code is a
// wrapper the reader takes away: it is left out, with an alert, as are the
// characters XML forbids (first: the form is chosen by the text written).
void TNFeW::GerarInfNFeSupl() {
  std::string qrCode = RemoverCaracteresInvalidosXML(NFe.infNFeSupl.qrCode);
  // One pass is not enough, because taking out a marker can join the text around it into a new
  // one: "<![CD<![CDATA[ATA[" becomes "<![CDATA[" after the first pass and empty after the second.
  // The loop ends when a pass changes nothing.
  for (std::string anterior; anterior != qrCode;) {
    anterior = qrCode;
    qrCode = RemoveString("<![CDATA[", qrCode);
  }
  qrCode = Trim(qrCode);
  const std::string valor = qrCode.find("?p=") == std::string::npos ? EmCDATA(qrCode) : Escapar(qrCode);
  Gerador.wGrupo("infNFeSupl");
  // The comparison is with the trimmed original, so blanks around the code raise no alert, while a
  // removed character or marker does.
  if (qrCode != Trim(NFe.infNFeSupl.qrCode))
    Gerador.wAlerta("ZX02", "qrCode", "Texto com o QR-Code impresso no DANFE NFC-e.", CMsgInvalido);
  // The final false turns off the writer's own filter, since valor is already escaped or wrapped
  // in CDATA. Leaving the filter on would escape the text a second time.
  Gerador.wCampo(tcStr, "ZX02", "qrCode", 100, 600, 1, valor, "Texto com o QR-Code impresso no DANFE NFC-e.", false);
  if (VersaoDF() >= 4.00)
    Gerador.wCampo(tcStr, "ZX03", "urlChave", 21, 85, 1, Escapar(NFe.infNFeSupl.urlChave),
                   "URL de consulta por chave de acesso a ser impressa no DANFE NFC-e", false);
  Gerador.wGrupo("/infNFeSupl");
}

// Gives the supplementary group alone, for use outside a full run. It borrows the writer's buffer:
// the group is appended, copied from the remembered position and cut off again, so a document
// already in the buffer keeps its text. Only the text is rolled back; alerts raised meanwhile stay
// in the list.
std::string TNFeW::GerarXmlInfNFeSupl() {
  const size_t inicio = Gerador.ArquivoFormatoXML.size();
  GerarInfNFeSupl();
  std::string grupo = Gerador.ArquivoFormatoXML.substr(inicio);
  Gerador.ArquivoFormatoXML.resize(inicio);
  return grupo;
}

// The signature block has its own writer; its result and alerts stay its own.
void TNFeW::GerarAssinatura() {
  const TSignature& assinatura = NFe.signature;
  const bool assinada = !assinatura.DigestValue.empty() && !assinatura.SignatureValue.empty() &&
                        !assinatura.X509Certificate.empty();
  // Not the opposite of assinada. A signature with only some of its three values, say a digest
  // without a certificate, is neither signed nor without values, so both conditional options leave
  // it out.
  const bool semValores =
      assinatura.DigestValue.empty() && assinatura.SignatureValue.empty() && assinatura.X509Certificate.empty();
  // Stays false for an option that the switch does not list, so nothing is written in that case.
  bool gerar = false;
  switch (Opcoes.GerarTagAssinatura) {
    case taSempre: gerar = true; break;
    case taNunca: gerar = false; break;
    case taSomenteSeAssinada: gerar = assinada; break;
    case taSomenteParaNaoAssinada: gerar = semValores; break;
  }
  if (!gerar) return;

  // The reference must equal "#" plus the Id attribute of infNFe. Taking the digits and putting
  // the prefix back gives the same form whether or not the ID already had the prefix.
  NFe.signature.URI = "#NFe" + OnlyNumber(NFe.infNFe.ID);
  // The block comes from a separate Gerador, so the indentation setting has to be copied before it
  // is generated, or the two parts could differ in form.
  NFe.signature.Gerador.Opcoes.IdentarXML = Gerador.Opcoes.IdentarXML;
  NFe.signature.GerarXML();
  Gerador.wTexto(NFe.signature.Gerador.ArquivoFormatoXML);
}

// The protocol as one unindented text; its texts go out escaped.
void TNFeW::GerarProtNFe() {
  const TProcNFe& proc = NFe.procNFe;
  std::string dhRecbto = DateTimeTodh(proc.dhRecbto);
  // From layout 3.10 the receipt time carries its UTC offset; before that the plain date-time is
  // written. The state and the offset read with the document are both handed to GetUTC.
  if (VersaoDF() >= 3.10) dhRecbto += Gerador.GetUTC(CodigoParaUF(NFe.Ide.cUF), proc.dhRecbto, proc.dhRecbtoUTC);

  std::string texto = "<protNFe " + NFe.infNFe.VersaoStr() + "><infProt>";
  texto += proc.CamposInfProt(dhRecbto);
  // The two message fields go out as a pair as soon as one of them is filled, so a text without a
  // code is written with cMsg 0.
  if (proc.cMsg > 0 || !proc.xMsg.empty())
    texto += "<cMsg>" + std::to_string(proc.cMsg) + "</cMsg><xMsg>" + Escapar(proc.xMsg) + "</xMsg>";
  texto += "</infProt></protNFe>";
  Gerador.wTexto(texto);
}

// A zero date-time is no date: it gives the empty text, so that a required
// field raises "Nenhum valor informado" instead of carrying 1899-12-30.
std::string TNFeW::DataHoraUTC(TDateTime DataHora, const std::string& UTCLido) const {
  if (DataHora == 0) return "";
  // A date-time such as 2024-05-10T14:30:00 has 19 characters and an offset such as -03:00 has 6.
  // Together they make the 25 that callers give as both minimum and maximum length.
  return DateTimeTodh(DataHora) + Gerador.GetUTC(CodigoParaUF(NFe.Ide.cUF), DataHora, UTCLido);
}

// ============================================================ identification

void TNFeW::GerarIde() {
  const TIde& ide = NFe.Ide;
  const double versao = VersaoDF();

  Gerador.wGrupo("ide", "B01");
  Gerador.wCampo(tcInt, "B02", "cUF", 2, 2, 1, ide.cUF, CDescCodigoUF);
  // The alert does not replace the field: the code has already been written as given. The same
  // pattern of writing first and checking after is used in the other groups.
  if (!ValidarCodigoUF(ide.cUF)) Gerador.wAlerta("B02", "cUF", CDescCodigoUF, CMsgInvalido);
  // Read from the key and padded to eight digits, so a code of 1234 is written as 00001234,
  // exactly as it stands in the key.
  Gerador.wCampo(tcStr, "B03", "cNF", 8, 8, 1, IntToStrZero(CodigoDaChaveNFe(ChaveNFe), 8),
                 "Número da Nota Fiscal Eletrônica");
  Gerador.wCampo(tcStr, "B04", "natOp", 1, 60, 1, ide.natOp, "Descrição da Natureza da Operação");
  // Only before 4.00 does the payment indicator belong here; from 4.00 on Gerarpag writes it with
  // each payment.
  if (versao < 4.00)
    Gerador.wCampo(tcStr, "B05", "indPag", 1, 1, 1, IndpagToStr(ide.indPag), "Indicador da forma de pagamento");
  Gerador.wCampo(tcInt, "B06", "mod", 2, 2, 1, ide.modelo, "Modelo");
  Gerador.wCampo(tcInt, "B07", "serie", 1, 3, 1, ide.serie, "Série do Documento Fiscal");
  Gerador.wCampo(tcInt, "B08", "nNF", 1, 9, 1, ide.nNF, "Número do Documento Fiscal");
  if (versao >= 3.00) {
    Gerador.wCampo(tcStr, "B09", "dhEmi", 25, 25, 1, DataHoraUTC(ide.dEmi, ide.dEmiUTC), "Data de emissão");
    // The exit date is written only for model 55 and only when there is one. Without the test on
    // zero, DataHoraUTC would hand over an empty text.
    if (ide.modelo == 55 && ide.dSaiEnt != 0)
      Gerador.wCampo(tcStr, "B10", "dhSaiEnt", 25, 25, 0, DataHoraUTC(ide.dSaiEnt, ide.dSaiEntUTC),
                     "Data de saída ou entrada da mercadoria/produto");
  } else {
    Gerador.wCampo(tcDat, "B09", "dEmi", 10, 10, 1, TvuzValor::DataHora(ide.dEmi), "Data de emissão");
    Gerador.wCampo(tcDat, "B10", "dSaiEnt", 10, 10, 0, TvuzValor::DataHora(ide.dSaiEnt),
                   "Data de saída ou entrada da mercadoria/produto");
    // Layouts before 3.00 keep the time of exit in an element of its own, and it is written only
    // when there is a date it can belong to.
    if (ide.dSaiEnt > 0)
      Gerador.wCampo(tcHor, "B10a", "hSaiEnt", 8, 8, 0, TvuzValor::DataHora(ide.hSaiEnt),
                     "Hora de saída ou entrada da mercadoria/produto");
  }
  Gerador.wCampo(tcStr, "B11", "tpNF", 1, 1, 1, tpNFToStr(ide.tpNF), "Tipo do Documento Fiscal");
  if (versao >= 3.00)
    Gerador.wCampo(tcStr, "B11a", "idDest", 1, 1, 1, DestinoOperacaoToStr(ide.idDest), "Destino da Operação");
  Gerador.wCampo(tcInt, "B12", "cMunFG", 7, 7, 1, ide.cMunFG, "Código do Município FG");
  if (!ValidarMunicipio(ide.cMunFG)) Gerador.wAlerta("B12", "cMunFG", "Código do Município FG", CMsgInvalido);
  // The place of the referenced documents depends on the layout: before 3.00 they follow the
  // municipality, from 3.00 on they close the group. The two calls exclude each other, so the list
  // is written once.
  if (versao < 3.00) GerarIdeNFref();
  // The groups of the referenced documents set levels of their own; the fields that follow belong
  // to ide again, so its level is put back.
  Gerador.IDNivel = "B01";
  Gerador.wCampo(tcStr, "B21", "tpImp", 1, 1, 1, TpImpToStr(ide.tpImp), "Formato de Impressão do Documento Auxiliar");
  Gerador.wCampo(tcStr, "B22", "tpEmis", 1, 1, 1, TpEmisToStr(ide.tpEmis), "Forma de Emissão do DF-e");
  Gerador.wCampo(tcInt, "B23", "cDV", 1, 1, 1, ide.cDV, "Digito Verificador");
  Gerador.wCampo(tcStr, "B24", "tpAmb", 1, 1, 1, TpAmbToStr(ide.tpAmb), "Identificação do Ambiente");
  Gerador.wCampo(tcStr, "B25", "finNFe", 1, 1, 1, FinNFeToStr(ide.finNFe), "Finalidade de emissão da NFe");
  if (versao >= 3.00) {
    Gerador.wCampo(tcStr, "B25a", "indFinal", 1, 1, 1, ConsumidorFinalToStr(ide.indFinal),
                   "Indicador de Operação com Consumidor Final");
    Gerador.wCampo(tcStr, "B25b", "indPres", 1, 1, 1, PresencaCompradorToStr(ide.indPres),
                   "Indicador de Presença do Consumidor Final");
  }
  if (versao >= 4.00)
    Gerador.wCampo(tcStr, "B25b", "indIntermed", 1, 1, 0, IndIntermedToStr(ide.indIntermed),
                   "Indicador de Intermediador/marketplace");
  Gerador.wCampo(tcStr, "B26", "procEmi", 1, 1, 1, procEmiToStr(ide.procEmi), "Processo de emissão do DF-e");
  Gerador.wCampo(tcStr, "B27", "verProc", 1, 20, 1, ide.verProc, "Versão do Processo de emissão do DF-e");
  // Either value is enough to open the contingency fields, and then both are asked for. A date
  // without a justification is reported just as a justification without a date.
  if (ide.dhCont > 0 || !ide.xJust.empty()) {
    // A justification without its date-time raises the missing-value alert.
    const std::string descricao = "Data e Hora de entrada em contingencia";
    // From 3.00 the date-time has 25 characters with its offset; before, 19 without one. A zero
    // date gives an empty text in both branches.
    if (versao >= 3.00)
      Gerador.wCampo(tcStr, "B28", "dhCont", 25, 25, 1, DataHoraUTC(ide.dhCont, ide.dhContUTC), descricao);
    else
      Gerador.wCampo(tcStr, "B28", "dhCont", 19, 19, 1, ide.dhCont == 0 ? "" : DateTimeTodh(ide.dhCont), descricao);
    Gerador.wCampo(tcStr, "B29", "xJust", 1, 256, 1, ide.xJust, "Justificativa de entrada em contingencia");
  }
  if (versao >= 3.00) GerarIdeNFref();
  Gerador.wGrupo("/ide");
}

// Writes one NFref group per item. The kind of document is not stored as such: it follows from
// which reference is filled, by key, by number or by COO. The tests are independent of each other,
// so an item with two references filled writes both into the same group.
void TNFeW::GerarIdeNFref() {
  const TNFrefCollection& lista = NFe.Ide.NFref;
  for (int i = 0; i < lista.Count(); ++i) {
    const TNFrefCollectionItem& ref = *lista[i];
    Gerador.wGrupo("NFref", "B12a");
    if (!ref.refNFe.empty()) GerarIdeNFrerefNFe(i);
    if (ref.RefNF.nNF > 0) GerarIdeNFrefRefNF(i);
    if (ref.RefNFP.nNF > 0) GerarRefNFP(i);
    if (!ref.refCTe.empty()) GerarIdeNFrerefCTe(i);
    if (!ref.RefECF.nCOO.empty()) GerarRefECF(i);
    Gerador.wGrupo("/NFref");
  }
  // Exactly 500 references pass; from 501 there is an alert, although all of them have been
  // written by then.
  if (lista.Count() > 500) Gerador.wAlerta("B12a", "NFref", "Quantidade de Documento Fiscal", MsgMaximo(500));
}

// Only the digits of the key go into the element, while the check receives the text as the
// document holds it. The caller has made sure that it is not empty.
void TNFeW::GerarIdeNFrerefNFe(int i) {
  const std::string& refNFe = NFe.Ide.NFref[i]->refNFe;
  const std::string descricao = "Chave de acesso das NF-e referenciadas";
  Gerador.wCampo(tcEsp, "B13", "refNFe", 44, 44, 1, OnlyNumber(refNFe), descricao);
  if (!ValidarChave(refNFe)) Gerador.wAlerta("B13", "refNFe", descricao, CMsgInvalido);
}

// Reference to a note without an electronic key, identified by its state, period, issuer, model,
// series and number. Every field is required, since GerarIdeNFref comes here only when the number
// is above zero.
void TNFeW::GerarIdeNFrefRefNF(int i) {
  const TRefNF& ref = NFe.Ide.NFref[i]->RefNF;
  Gerador.wGrupo("refNF", "B14");
  Gerador.wCampo(tcInt, "B15", "cUF", 2, 2, 1, ref.cUF, CDescCodigoUF);
  if (!ValidarCodigoUF(ref.cUF)) Gerador.wAlerta("B15", "cUF", CDescCodigoUF, CMsgInvalido);
  Gerador.wCampo(tcEsp, "B16", "AAMM", 4, 4, 1, ref.AAMM, "Ano e Mês");
  if (!ValidarAAMM(ref.AAMM)) Gerador.wAlerta("B16", "AAMM", "Ano e Mês", "Periodo inválido");
  Gerador.wCampoCNPJCPF("B17", "B17", ref.CNPJ, true, true);
  Gerador.wCampo(tcInt, "B18", "mod", 2, 2, 1, ref.modelo, "Modelo");
  // Which models are accepted depends on the layout version, so the version goes into the check.
  if (!ValidarMod(ref.modelo, VersaoDF())) Gerador.wAlerta("B18", "mod", "Modelo", "Modelo de documento inválido");
  Gerador.wCampo(tcInt, "B19", "serie", 1, 3, 1, ref.serie, "Série do Documento Fiscal");
  Gerador.wCampo(tcInt, "B20", "nNF", 1, 9, 1, ref.nNF, "Número do Documento Fiscal");
  Gerador.wGrupo("/refNF");
}

// Like GerarIdeNFrefRefNF but for a producer's note: the issuer may be identified by CNPJ or CPF,
// hence two field ids, and the state registration is required as well.
void TNFeW::GerarRefNFP(int i) {
  const TRefNFP& ref = NFe.Ide.NFref[i]->RefNFP;
  Gerador.wGrupo("refNFP", "B20a");
  Gerador.wCampo(tcInt, "B20b", "cUF", 2, 2, 1, ref.cUF, CDescCodigoUF);
  if (!ValidarCodigoUF(ref.cUF)) Gerador.wAlerta("B20b", "cUF", CDescCodigoUF, CMsgInvalido);
  Gerador.wCampo(tcEsp, "B20c", "AAMM", 4, 4, 1, ref.AAMM, "Ano e Mês");
  if (!ValidarAAMM(ref.AAMM)) Gerador.wAlerta("B20c", "AAMM", "Ano e Mês", "Periodo inválido");
  Gerador.wCampoCNPJCPF("B20d", "B20e", ref.CNPJCPF, true, true);
  Gerador.wCampo(tcStr, "B20f", "IE", 1, 14, 1, ref.IE, "Inscrição Estadual");
  // The model is text here; one that is no number is written as 0.
  Gerador.wCampo(tcInt, "B20f", "mod", 2, 2, 1, StrToIntDef(Trim(ref.modelo), 0), "Modelo");
  Gerador.wCampo(tcInt, "B20g", "serie", 1, 3, 1, ref.serie, "Série do Documento Fiscal");
  Gerador.wCampo(tcInt, "B20h", "nNF", 1, 9, 1, ref.nNF, "Número do Documento Fiscal");
  Gerador.wGrupo("/refNFP");
}

void TNFeW::GerarIdeNFrerefCTe(int i) {
  const std::string& refCTe = NFe.Ide.NFref[i]->refCTe;
  const std::string descricao = "Chave de acesso do CT-e referenciado";
  Gerador.wCampo(tcEsp, "B20i", "refCTe", 44, 44, 1, OnlyNumber(refCTe), descricao);
  if (!ValidarChave(refCTe)) Gerador.wAlerta("B20i", "refCTe", descricao, CMsgInvalido);
}

// The COO decides whether this group exists. It is held as text in the document, so GerarIdeNFref
// tests it for emptiness and not against zero, and it is written through the integer format.
void TNFeW::GerarRefECF(int i) {
  const TRefECF& ref = NFe.Ide.NFref[i]->RefECF;
  Gerador.wGrupo("refECF", "B20j");
  Gerador.wCampo(tcStr, "B20k", "mod", 2, 2, 1, ECFModRefToStr(ref.modelo), "Modelo");
  Gerador.wCampo(tcInt, "B20l", "nECF", 3, 3, 1, ref.nECF, "Número de ordem seqüencial do ECF");
  Gerador.wCampo(tcInt, "B20m", "nCOO", 6, 6, 1, ref.nCOO, "Número do Contador de Ordem de Operação - COO");
  Gerador.wGrupo("/refECF");
}

// ============================================================ parties

void TNFeW::AjustarMunicipioUF(std::string& xUF, std::string& xMun, int& cMun, int cPais, const std::string& vxUF,
                               const std::string& vxMun, int vcMun) const {
  // Country 1058 keeps the values given. Any other code, 0 included, replaces all three: state
  // "EX", municipality "EXTERIOR" and code 9999999, whatever the document says. The results go to
  // the reference parameters; the document itself is not changed.
  if (cPais == 1058) {
    xUF = vxUF;
    xMun = vxMun;
    cMun = vcMun;
  } else {
    xUF = "EX";
    xMun = "EXTERIOR";
    cMun = 9999999;
  }
  // Without this option the values stay as set above and the municipality file is not consulted.
  if (!Opcoes.NormatizarMunicipios) return;
  // The lookup only fills a gap: a missing code is sought by name and state, a missing name by
  // code. When both are present nothing is compared or corrected, and the values set above for a
  // foreign address match neither branch.
  if (cMun == 0 && xMun != "EXTERIOR")
    cMun = ObterCodigoMunicipio(xMun, xUF, Opcoes.PathArquivoMunicipios);
  else if (cMun != 0 && xMun.empty() && cMun != 9999999)
    xMun = ObterNomeMunicipio(xUF, cMun, Opcoes.PathArquivoMunicipios);
}

void TNFeW::GerarEmit() {
  const TEmit& emit = NFe.Emit;
  Gerador.wGrupo("emit", "C01");
  Gerador.wCampoCNPJCPF("C02", "C02a", emit.CNPJCPF, true, true);
  Gerador.wCampo(tcStr, "C03", "xNome", 2, 60, 1, emit.xNome, "Razão Social ou Nome");
  Gerador.wCampo(tcStr, "C04", "xFant", 1, 60, 0, emit.xFant, "Nome de Fantasia");
  GerarEmitEnderEmit();
  // The address group has set a level of its own; the fields below belong to the issuer again.
  Gerador.IDNivel = "C01";
  const std::string descricaoIE = "Inscrição Estadual";
  // The word "ISENTO" has no digits and would vanish in OnlyNumber, so it is kept as it is. Any
  // other registration loses its punctuation: 123.456.789 becomes 123456789.
  Gerador.wCampo(tcStr, "C17", "IE", 0, 14, 1, emit.IE == "ISENTO" ? emit.IE : OnlyNumber(emit.IE), descricaoIE);
  // The check is optional and is skipped when the emission process is peAvulsaFisco. The rules
  // applied are those of the state in the identification, not of the state in the issuer's
  // address.
  if (Opcoes.ValidarInscricoes && NFe.Ide.procEmi != peAvulsaFisco) {
    if (emit.IE.empty())
      Gerador.wAlerta("C17", "IE", descricaoIE, CMsgNenhumValor);
    else if (!vuzAuxiliar::ValidarIE(emit.IE, CodigoParaUF(NFe.Ide.cUF)))
      Gerador.wAlerta("C17", "IE", descricaoIE, CMsgInvalido);
  }
  Gerador.wCampo(tcStr, "C18", "IEST", 2, 14, 0, emit.IEST, "Inscrição Estadual do Substituto tributário");
  Gerador.wCampo(tcStr, "C19", "IM", 1, 15, 0, emit.IM, "Inscrição Municipal");
  // The activity code goes only with a municipal registration; without IM it is left out even when
  // the document has it.
  if (!emit.IM.empty())
    Gerador.wCampo(tcStr, "C20", "CNAE", 7, 7, 0, emit.CNAE, "Classificação Nacional de Atividades Econômicas");
  Gerador.wCampo(tcStr, "C21", "CRT", 1, 1, 1, CRTToStr(emit.CRT), "Código de Regime Tributário");
  Gerador.wGrupo("/emit");
}

void TNFeW::GerarEmitEnderEmit() {
  const TenderEmit& ender = NFe.Emit.EnderEmit;
  std::string xUF, xMun;
  int cMun = 0;
  // The issuer's address is treated as domestic in every case: 1058 is passed here and written
  // below as cPais, whatever country the document holds for it.
  AjustarMunicipioUF(xUF, xMun, cMun, 1058, ender.UF, ender.xMun, ender.cMun);

  Gerador.wGrupo("enderEmit", "C05");
  Gerador.wCampo(tcStr, "C06", "xLgr", 2, 60, 1, ender.xLgr, "Logradouro");
  Gerador.wCampo(tcStr, "C07", "nro", 1, 60, 1, ender.nro, "Número");
  Gerador.wCampo(tcStr, "C08", "xCpl", 1, 60, 0, ender.xCpl, "Complemento (Endereço)");
  Gerador.wCampo(tcStr, "C09", "xBairro", 2, 60, 1, ender.xBairro, "Bairro");
  Gerador.wCampo(tcInt, "C10", "cMun", 1, 7, 1, cMun, CDescMunicipio);
  if (!ValidarMunicipio(cMun)) Gerador.wAlerta("C10", "cMun", CDescMunicipio, CMsgInvalido);
  Gerador.wCampo(tcStr, "C11", "xMun", 2, 60, 1, xMun, "Nome do Município");
  Gerador.wCampo(tcStr, "C12", "UF", 2, 2, 1, xUF, CDescUF);
  if (!ValidarUF(xUF)) Gerador.wAlerta("C12", "UF", CDescUF, CMsgInvalido);
  Gerador.wCampo(tcInt, "C13", "CEP", 8, 8, 1, ender.CEP, "CEP");
  Gerador.wCampo(tcInt, "C14", "cPais", 4, 4, 0, 1058, CDescCodigoPais);
  Gerador.wCampo(tcStr, "C15", "xPais", 1, 60, 0, ender.xPais, "Nome do País");
  Gerador.wCampo(tcStr, "C16", "fone", 6, 14, 0, OnlyNumber(ender.fone), "Telefone");
  Gerador.wGrupo("/enderEmit");
}

void TNFeW::GerarAvulsa() {
  const TAvulsa& avulsa = NFe.Avulsa;
  // The CNPJ decides for the whole group: without it, other values filled in Avulsa are not
  // written.
  if (EstaEmBranco(avulsa.CNPJ)) return;
  Gerador.wGrupo("avulsa", "D01");
  Gerador.wCampo(tcStr, "D02", "CNPJ", 14, 14, 1, avulsa.CNPJ, "CNPJ(MF)");
  Gerador.wCampo(tcStr, "D03", "xOrgao", 1, 60, 1, avulsa.xOrgao, "Orgão emitente");
  Gerador.wCampo(tcStr, "D04", "matr", 1, 60, 1, avulsa.matr, "Matrícula do agente");
  Gerador.wCampo(tcStr, "D05", "xAgente", 1, 60, 1, avulsa.xAgente, "Nome do agente");
  Gerador.wCampo(tcStr, "D06", "fone", 6, 14, 0, OnlyNumber(avulsa.fone), "Telefone");
  Gerador.wCampo(tcStr, "D07", "UF", 2, 2, 1, avulsa.UF, CDescUF);
  if (!ValidarUF(avulsa.UF)) Gerador.wAlerta("D07", "UF", CDescUF, CMsgInvalido);
  Gerador.wCampo(tcStr, "D08", "nDAR", 1, 60, 0, avulsa.nDAR, "Número do Documento Arrecadação de Receita");
  Gerador.wCampo(tcDat, "D09", "dEmi", 10, 10, 0, TvuzValor::DataHora(avulsa.dEmi), "Data de emissão");
  Gerador.wCampo(tcDe2, "D10", "vDAR", 1, 15, 0, avulsa.vDAR,
                 "Valor total constante no Documento de arrecadação de Receita");
  Gerador.wCampo(tcStr, "D11", "repEmi", 1, 60, 1, avulsa.repEmi, "Repartição Fiscal emitente");
  Gerador.wCampo(tcDat, "D12", "dPag", 10, 10, 0, TvuzValor::DataHora(avulsa.dPag),
                 "Data de pagamento do Documento de Arrecadação");
  Gerador.wGrupo("/avulsa");
}

void TNFeW::GerarDest() {
  // Not const, unlike the references in the other groups: for old layouts this method sets
  // indIEDest in the document itself.
  TDest& dest = NFe.Dest;
  const double versao = VersaoDF();
  const bool modelo55 = NFe.Ide.modelo == 55;
  // The country counts where the address is written: one left out would
  // not be read back.
  const bool comEndereco = modelo55 || !dest.EnderDest.xLgr.empty();
  const int cPais = comEndereco ? dest.EnderDest.cPais : 0;

  Gerador.wGrupo("dest", "E01");
  // A foreign identification, or a country other than 1058, selects this field in place of CNPJ or
  // CPF, and it is then written even when empty. For model 65 without a street cPais was set to 0,
  // so the country alone does not lead here.
  if (versao >= 3.00 && (!dest.idEstrangeiro.empty() || (cPais != 0 && cPais != 1058)))
    Gerador.wCampo(tcStr, "E03a", "idEstrangeiro", 0, 20, 1, dest.idEstrangeiro,
                   "Documento de Identificação do Estrangeiro");
  else
    Gerador.wCampoCNPJCPF("E02", "E03", dest.CNPJCPF, modelo55, true);
  // In the test environment, with the option on, a fixed text takes the place of the name. Only
  // the output changes; the document keeps the real name.
  Gerador.wCampo(tcStr, "E04", "xNome", 2, 60, modelo55 ? 1 : 0,
                 NFe.Ide.tpAmb == taHomologacao && Opcoes.TextosHomologacao ? CxNomeHomologacao : dest.xNome,
                 "Razão Social ou Nome");
  // Filled by GerarDestEnderDest with the state as corrected there, and used further down to check
  // the registration. It stays empty when no address is written.
  std::string xUF;
  if (comEndereco) GerarDestEnderDest(xUF);
  Gerador.IDNivel = "E01";
  // Before 3.10 the indicator has no element, so it is forced to inContribuinte. This keeps a
  // value left in the document from suppressing the registration in the test below.
  if (versao >= 3.10)
    Gerador.wCampo(tcStr, "E16a", "indIEDest", 1, 1, 1, indIEDestToStr(dest.indIEDest),
                   "Indicador da IE do Destinatário");
  else
    dest.indIEDest = inContribuinte;

  // An exempt recipient has no IE element. For the others an empty registration is skipped from
  // 3.00 on, while older layouts write the element even without content.
  if (dest.indIEDest != inIsento && (!dest.IE.empty() || versao < 3.00)) {
    const std::string descricaoIE = "Inscrição Estadual";
    const std::string IE = dest.IE == "ISENTO" ? dest.IE : OnlyNumber(dest.IE);
    // An IE with no digit (blanks, letters) is left out from layout 3.00 on,
    // as an empty one is: written empty it would read back as none. The
    // check below still sees it.
    if (!IE.empty() || versao < 3.00) Gerador.wCampo(tcStr, "E17", "IE", 0, 14, 1, IE, descricaoIE);
    // Uses the registration as held in the document, not the digits written, with the rules of the
    // recipient's state. Empty values and "ISENTO" are not checked.
    if (Opcoes.ValidarInscricoes && !dest.IE.empty() && dest.IE != "ISENTO" && !vuzAuxiliar::ValidarIE(dest.IE, xUF))
      Gerador.wAlerta("E17", "IE", descricaoIE, CMsgInvalido);
  }
  Gerador.wCampo(tcStr, "E18", "ISUF", 8, 9, 0, dest.ISUF, "Inscrição na SUFRAMA");
  if (Opcoes.ValidarInscricoes && !dest.ISUF.empty() && !ValidarISUF(dest.ISUF))
    Gerador.wAlerta("E18", "ISUF", "Inscrição na SUFRAMA", CMsgInvalido);
  Gerador.wCampo(tcStr, "E18a", "IM", 1, 15, 0, dest.IM, "Inscrição Municipal");
  Gerador.wCampo(tcStr, "E19", "email", 1, 60, 0, dest.Email, "Endereço de Email");
  Gerador.wGrupo("/dest");
}

// Writes the address and returns through UF the state that was really written, which is "EX" for a
// foreign country even when the document names another one. GerarDest needs that value afterwards.
void TNFeW::GerarDestEnderDest(std::string& UF) {
  const TenderDest& ender = NFe.Dest.EnderDest;
  std::string xMun;
  int cMun = 0;
  AjustarMunicipioUF(UF, xMun, cMun, ender.cPais, ender.UF, ender.xMun, ender.cMun);

  Gerador.wGrupo("enderDest", "E05");
  Gerador.wCampo(tcStr, "E06", "xLgr", 2, 60, 1, ender.xLgr, "Logradouro");
  Gerador.wCampo(tcStr, "E07", "nro", 1, 60, 1, ender.nro, "Número");
  Gerador.wCampo(tcStr, "E08", "xCpl", 1, 60, 0, ender.xCpl, "Complemento (Endereço)");
  Gerador.wCampo(tcStr, "E09", "xBairro", 1, 60, 1, ender.xBairro, "Bairro");
  Gerador.wCampo(tcInt, "E10", "cMun", 1, 7, 1, cMun, CDescMunicipio);
  if (!ValidarMunicipio(cMun)) Gerador.wAlerta("E10", "cMun", CDescMunicipio, CMsgInvalido);
  Gerador.wCampo(tcStr, "E11", "xMun", 2, 60, 1, xMun, "Nome do Município");
  Gerador.wCampo(tcStr, "E12", "UF", 2, 2, 1, UF, CDescUF);
  if (!ValidarUF(UF)) Gerador.wAlerta("E12", "UF", CDescUF, CMsgInvalido);
  Gerador.wCampo(tcInt, "E13", "CEP", 8, 8, 0, ender.CEP, "CEP");
  Gerador.wCampo(tcInt, "E14", "cPais", 2, 4, 0, ender.cPais, CDescCodigoPais);
  // The check answers with a number, and only 1 counts as valid. Country 0 is not checked, because
  // the field is optional and 0 stands for no value.
  if (ender.cPais > 0 && ValidarCodigoPais(ender.cPais) != 1)
    Gerador.wAlerta("E14", "cPais", CDescCodigoPais, CMsgInvalido);
  Gerador.wCampo(tcStr, "E15", "xPais", 2, 60, 0, ender.xPais, "Nome do País");
  Gerador.wCampo(tcStr, "E16", "fone", 6, 14, 0, OnlyNumber(ender.fone), "Telefone");
  Gerador.wGrupo("/enderDest");
}

// Common writer for the pick-up and delivery places, which have the same fields under different
// ids. L is the letter that starts each id: with "F" the second field is F02 and its CPF variant
// F02a, with "G" they are G02 and G02a. State and municipality come as separate arguments because
// the caller may have corrected them, so they must not be read from Local here.
void TNFeW::GerarLocal(const std::string& TAG, const std::string& L, const TLocal& Local, const std::string& xUF,
                       const std::string& xMun, int cMun) {
  Gerador.wGrupo(TAG, L + "01");
  Gerador.wCampoCNPJCPF(L + "02", L + "02a", Local.CNPJCPF, true, false);
  Gerador.wCampo(tcStr, L + "02b", "xNome", 2, 60, 0, Local.xNome, "Razão Social ou Nome");
  Gerador.wCampo(tcStr, L + "03", "xLgr", 2, 60, 1, Local.xLgr, "Logradouro");
  Gerador.wCampo(tcStr, L + "04", "nro", 1, 60, 1, Local.nro, "Número");
  Gerador.wCampo(tcStr, L + "05", "xCpl", 1, 60, 0, Local.xCpl, "Complemento (Endereço)");
  Gerador.wCampo(tcStr, L + "06", "xBairro", 1, 60, 1, Local.xBairro, "Bairro");
  Gerador.wCampo(tcInt, L + "07", "cMun", 1, 7, 1, cMun, CDescMunicipio);
  if (!ValidarMunicipio(cMun)) Gerador.wAlerta(L + "07", "cMun", CDescMunicipio, CMsgInvalido);
  Gerador.wCampo(tcStr, L + "08", "xMun", 2, 60, 1, xMun, "Nome do Município");
  Gerador.wCampo(tcStr, L + "09", "UF", 2, 2, 1, xUF, CDescUF);
  if (!ValidarUF(xUF)) Gerador.wAlerta(L + "09", "UF", CDescUF, CMsgInvalido);
  Gerador.wCampo(tcInt, L + "10", "CEP", 8, 8, 0, Local.CEP, "CEP");
  Gerador.wCampo(tcInt, L + "11", "cPais", 2, 4, 0, Local.cPais, CDescCodigoPais);
  if (Local.cPais > 0 && ValidarCodigoPais(Local.cPais) != 1)
    Gerador.wAlerta(L + "11", "cPais", CDescCodigoPais, CMsgInvalido);
  Gerador.wCampo(tcStr, L + "12", "xPais", 2, 60, 0, Local.xPais, "Nome do País");
  Gerador.wCampo(tcStr, L + "13", "fone", 6, 14, 0, OnlyNumber(Local.fone), "Telefone");
  Gerador.wCampo(tcStr, L + "14", "email", 1, 60, 0, Local.Email, "Endereço de Email");
  // "ISENTO" is kept as a word, since OnlyNumber would leave nothing of it. Any other registration
  // is reduced to digits and left out when none remain.
  if (Local.IE == "ISENTO")
    Gerador.wCampo(tcStr, L + "15", "IE", 0, 14, 1, Local.IE, "Inscrição Estadual");
  else
    Gerador.wCampo(tcStr, L + "15", "IE", 2, 14, 0, OnlyNumber(Local.IE), "Inscrição Estadual");
  Gerador.wGrupo("/" + TAG);
}

// The street decides whether there is a pick-up place: when it is blank, the rest of the data is
// ignored.
void TNFeW::GerarRetirada() {
  const TRetirada& retirada = NFe.Retirada;
  if (EstaEmBranco(retirada.xLgr)) return;
  std::string xUF, xMun;
  int cMun = 0;
  // The pick-up place is corrected under the issuer's country.
  AjustarMunicipioUF(xUF, xMun, cMun, NFe.Emit.EnderEmit.cPais, retirada.UF, retirada.xMun, retirada.cMun);
  GerarLocal("retirada", "F", retirada, xUF, xMun, cMun);
}

// Also governed by the street. The municipality goes out exactly as the document has it, without
// passing through AjustarMunicipioUF, so neither the country rule nor the file lookup applies
// here.
void TNFeW::GerarEntrega() {
  const TEntrega& entrega = NFe.Entrega;
  if (EstaEmBranco(entrega.xLgr)) return;
  GerarLocal("entrega", "G", entrega, entrega.UF, entrega.xMun, entrega.cMun);
}

void TNFeW::GerarautXML() {
  for (const TautXMLCollectionItem* aut : NFe.autXML) {
    Gerador.wGrupo("autXML", "G50");
    Gerador.wCampoCNPJCPF("G51", "G52", aut->CNPJCPF, true, true);
    Gerador.wGrupo("/autXML");
  }
  // Ten entries are allowed; an eleventh is still written and raises the alert.
  if (NFe.autXML.Count() > 10) Gerador.wAlerta("G50", "autXML", "", MsgMaximo(10));
}

// ============================================================ totals

void TNFeW::GerarTotal() {
  // The ICMS totals are part of every document, even when all are zero. The service and
  // withholding totals decide for themselves whether they have anything to write.
  Gerador.wGrupo("total", "W01");
  GerarTotalICMSTotal();
  GerarTotalISSQNtot();
  GerarTotalretTrib();
  Gerador.wGrupo("/total");
}

// Copies the totals stored in the document; nothing is added up from the items here, so they must
// be set before the run. A minimum occurrence of 1 asks for the element even with a zero amount,
// while 0 marks an optional one. The version tests stand between the other fields because the
// newer elements belong at those positions.
void TNFeW::GerarTotalICMSTotal() {
  const TICMSTot& tot = NFe.Total.ICMSTot;
  const double versao = VersaoDF();
  const std::string descricaoFCPST = "Valor do FCP retido por Substituição Tributária";
  Gerador.wGrupo("ICMSTot", "W02");
  Gerador.wCampo(tcDe2, "W03", "vBC", 1, 15, 1, tot.vBC, "Valor da BC do ICMS");
  Gerador.wCampo(tcDe2, "W04", "vICMS", 1, 15, 1, tot.vICMS, "Valor do ICMS");
  if (versao >= 3.10) {
    Gerador.wCampo(tcDe2, "W04a", "vICMSDeson", 1, 15, 1, tot.vICMSDeson, "Valor do ICMS Desoneração");
    Gerador.wCampo(tcDe2, "W04c", "vFCPUFDest", 1, 15, 0, tot.vFCPUFDest, "Valor do ICMS");
    Gerador.wCampo(tcDe2, "W04e", "vICMSUFDest", 1, 15, 0, tot.vICMSUFDest, "Valor do ICMS");
    Gerador.wCampo(tcDe2, "W04g", "vICMSUFRemet", 1, 15, 0, tot.vICMSUFRemet, "Valor do ICMS");
  }
  if (versao >= 4.00)
    Gerador.wCampo(tcDe2, "W04h", "vFCP", 1, 15, 1, tot.vFCP,
                   "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
  Gerador.wCampo(tcDe2, "W05", "vBCST", 1, 15, 1, tot.vBCST, "Valor da BC do ICMS ST");
  Gerador.wCampo(tcDe2, "W06", "vST", 1, 15, 1, tot.vST, "Valor TOTAL Icms substituição Tributária");
  if (versao >= 4.00) {
    Gerador.wCampo(tcDe2, "W06a", "vFCPST", 1, 15, 1, tot.vFCPST, descricaoFCPST);
    Gerador.wCampo(tcDe2, "W06b", "vFCPSTRet", 1, 15, 1, tot.vFCPSTRet, descricaoFCPST);
  }
  Gerador.wCampo(tcDe2, "W07", "vProd", 1, 15, 1, tot.vProd, "Valor Total Bruto dos Produtos ou Serviços");
  Gerador.wCampo(tcDe2, "W08", "vFrete", 1, 15, 1, tot.vFrete, "Valor Total do Frete");
  Gerador.wCampo(tcDe2, "W09", "vSeg", 1, 15, 1, tot.vSeg, "Valor Total do Seguro");
  Gerador.wCampo(tcDe2, "W10", "vDesc", 1, 15, 1, tot.vDesc, "Valor do desconto");
  Gerador.wCampo(tcDe2, "W11", "vII", 1, 15, 1, tot.vII, "Valor do Imposto de Importação");
  Gerador.wCampo(tcDe2, "W12", "vIPI", 1, 15, 1, tot.vIPI, "Valor do Imposto sobre Produtos Industrializados");
  if (versao >= 4.00)
    Gerador.wCampo(tcDe2, "W12a", "vIPIDevol", 1, 15, 1, tot.vIPIDevol, "Valor do IPI Devolvido");
  Gerador.wCampo(tcDe2, "W13", "vPIS", 1, 15, 1, tot.vPIS, "Valor do PIS");
  Gerador.wCampo(tcDe2, "W14", "vCOFINS", 1, 15, 1, tot.vCOFINS, "Valor do COFINS");
  Gerador.wCampo(tcDe2, "W15", "vOutro", 1, 15, 1, tot.vOutro, "Outras Despesas Acessórias");
  Gerador.wCampo(tcDe2, "W16", "vNF", 1, 15, 1, tot.vNF, "Valor Total do DF-e");
  Gerador.wCampo(tcDe2, "W16a", "vTotTrib", 1, 15, 0, tot.vTotTrib, "Valor Aproximado Total de Tributos");
  Gerador.wGrupo("/ICMSTot");
}

void TNFeW::GerarTotalISSQNtot() {
  const TISSQNtot& tot = NFe.Total.ISSQNtot;
  const Currency zero;
  // One of these five amounts above zero opens the group. The values added in 3.10, such as
  // vDeducao and vISSRet, do not open it by themselves.
  if (!(tot.vServ > zero || tot.vBC > zero || tot.vISS > zero || tot.vPIS > zero || tot.vCOFINS > zero)) return;
  Gerador.wGrupo("ISSQNtot", "W17");
  Gerador.wCampo(tcDe2, "W18", "vServ", 1, 15, 0, tot.vServ,
                 "Valor total dos Serviços sob não incidência ou não Tributados pelo ICMS  / Valor do Serviço");
  Gerador.wCampo(tcDe2, "W19", "vBC", 1, 15, 0, tot.vBC, "Valor da BC do ICMS");
  Gerador.wCampo(tcDe2, "W20", "vISS", 1, 15, 0, tot.vISS, "Valor do Imposto sobre Serviço");
  Gerador.wCampo(tcDe2, "W21", "vPIS", 1, 15, 0, tot.vPIS, "Valor do PIS");
  Gerador.wCampo(tcDe2, "W22", "vCOFINS", 1, 15, 0, tot.vCOFINS, "Valor do COFINS");
  if (VersaoDF() >= 3.10) {
    // Once the group is open, the date of the service is the only one of its fields that is
    // required.
    Gerador.wCampo(tcDat, "W22a", "dCompet", 10, 10, 1, TvuzValor::DataHora(tot.dCompet),
                   "Data da Prestação do Serviço");
    Gerador.wCampo(tcDe2, "W22b", "vDeducao", 1, 15, 0, tot.vDeducao, "Valor da Dedução");
    Gerador.wCampo(tcDe2, "W22c", "vOutro", 1, 15, 0, tot.vOutro, "Valor Outras Deduções");
    Gerador.wCampo(tcDe2, "W22d", "vDescIncond", 1, 15, 0, tot.vDescIncond, "Valor Desconto Incondicionado");
    Gerador.wCampo(tcDe2, "W22e", "vDescCond", 1, 15, 0, tot.vDescCond, "Valor Desconto Condicionado");
    Gerador.wCampo(tcDe2, "W22f", "vISSRet", 1, 15, 0, tot.vISSRet, "Valor Retenção ISS");
    // RTISSNenhum means that no special regime applies, and then the element is left out.
    if (tot.cRegTrib != RTISSNenhum)
      Gerador.wCampo(tcStr, "W22g", "cRegTrib", 1, 1, 0, RegTribISSQNToStr(tot.cRegTrib),
                     "Código do Regime Especial de Tributação");
  }
  Gerador.wGrupo("/ISSQNtot");
}

void TNFeW::GerarTotalretTrib() {
  const TretTrib& ret = NFe.Total.retTrib;
  const Currency zero;
  // The seven amounts tested are the same seven written below, so one positive value opens the
  // group and the fields left at zero are optional in it.
  if (!(ret.vRetPIS > zero || ret.vRetCOFINS > zero || ret.vRetCSLL > zero || ret.vBCIRRF > zero ||
        ret.vIRRF > zero || ret.vBCRetPrev > zero || ret.vRetPrev > zero))
    return;
  Gerador.wGrupo("retTrib", "W23");
  Gerador.wCampo(tcDe2, "W24", "vRetPIS", 1, 15, 0, ret.vRetPIS, "Valor Retido do PIS");
  Gerador.wCampo(tcDe2, "W25", "vRetCOFINS", 1, 15, 0, ret.vRetCOFINS, "Valor Retido do COFINS");
  Gerador.wCampo(tcDe2, "W26", "vRetCSLL", 1, 15, 0, ret.vRetCSLL,
                 "Valor Retido da CONTRIBUIÇÃO SOCIAL SOBRE O LUCRO LÍQUIDO");
  Gerador.wCampo(tcDe2, "W27", "vBCIRRF", 1, 15, 0, ret.vBCIRRF, "Base de Cálculo do IRRF");
  Gerador.wCampo(tcDe2, "W28", "vIRRF", 1, 15, 0, ret.vIRRF, "Valor do Imposto de Renda Retido na Fonte");
  Gerador.wCampo(tcDe2, "W29", "vBCRetPrev", 1, 15, 0, ret.vBCRetPrev,
                 "Base de Cálculo da Retenção da Previdência Social");
  Gerador.wCampo(tcDe2, "W30", "vRetPrev", 1, 15, 0, ret.vRetPrev, "Valor da Retenção da Previdência Social");
  Gerador.wGrupo("/retTrib");
}

// ============================================================ transport

void TNFeW::GerarTransp() {
  // The group is always written, because the freight mode is required. The carrier, withholding,
  // vehicle and trailer parts leave themselves out when they have no data, and the wagon and ferry
  // fields have their place between trailers and volumes.
  const TTransp& transp = NFe.Transp;
  Gerador.wGrupo("transp", "X01");
  Gerador.wCampo(tcStr, "X02", "modFrete", 1, 1, 1, modFreteToStr(transp.modFrete), "Modalidade do Frete");
  GerarTranspTransporta();
  GerarTranspRetTransp();
  GerarTranspVeicTransp();
  GerarTranspReboque();
  Gerador.wCampo(tcStr, "X25a", "vagao", 1, 20, 0, transp.vagao, "Identificação do vagão");
  Gerador.wCampo(tcStr, "X25b", "balsa", 1, 20, 0, transp.balsa, "Identificação da balsa");
  GerarTranspVol();
  Gerador.wGrupo("/transp");
}

void TNFeW::GerarTranspTransporta() {
  // All six fields must be blank for the carrier to be left out. A name alone is enough to open
  // the group.
  const TTransporta& t = NFe.Transp.Transporta;
  if (EstaEmBranco(t.CNPJCPF) && EstaEmBranco(t.xNome) && EstaEmBranco(t.IE) && EstaEmBranco(t.xEnder) &&
      EstaEmBranco(t.xMun) && EstaEmBranco(t.UF))
    return;
  Gerador.wGrupo("transporta", "X03");
  // The document is asked for as a required value, so the call is made only when there is one; a
  // carrier known just by name raises no alert for it.
  if (!EstaEmBranco(t.CNPJCPF)) Gerador.wCampoCNPJCPF("X04", "X05", t.CNPJCPF, true, true);
  Gerador.wCampo(tcStr, "X06", "xNome", 1, 60, 0, t.xNome, "Razão Social ou Nome");
  const std::string descricaoIE = "Inscrição Estadual";
  if (Trim(t.IE) == "ISENTO") {
    Gerador.wCampo(tcStr, "X07", "IE", 2, 14, 0, t.IE, descricaoIE);
  } else {
    Gerador.wCampo(tcStr, "X07", "IE", 2, 14, 0, OnlyNumber(t.IE), descricaoIE);
    // The registration is checked against the carrier's own state, taken from the document without
    // correction.
    if (Opcoes.ValidarInscricoes && !t.IE.empty() && !vuzAuxiliar::ValidarIE(t.IE, t.UF))
      Gerador.wAlerta("X07", "IE", descricaoIE, CMsgInvalido);
  }
  Gerador.wCampo(tcStr, "X08", "xEnder", 1, 60, 0, t.xEnder, "Endereço Completo");
  Gerador.wCampo(tcStr, "X09", "xMun", 1, 60, 0, t.xMun, "Nome do Município");
  if (!EstaEmBranco(t.UF)) {
    Gerador.wCampo(tcStr, "X10", "UF", 1, 2, 0, t.UF, CDescUF);
    if (!ValidarUF(t.UF)) Gerador.wAlerta("X10", "UF", CDescUF, CMsgInvalido);
  }
  Gerador.wGrupo("/transporta");
}

void TNFeW::GerarTranspRetTransp() {
  const TretTransp& r = NFe.Transp.retTransp;
  const Currency zero;
  // Any one of these values opens the group, but then all six fields are asked for. With only
  // vServ filled, the missing CFOP and municipality are therefore reported.
  if (!(r.vServ > zero || r.vBCRet > zero || r.pICMSRet > zero || r.vICMSRet > zero || !EstaEmBranco(r.CFOP) ||
        r.cMunFG > 0))
    return;
  Gerador.wGrupo("retTransp", "X11");
  Gerador.wCampo(tcDe2, "X12", "vServ", 1, 15, 1, r.vServ,
                 "Valor total dos Serviços sob não incidência ou não Tributados pelo ICMS  / Valor do Serviço");
  Gerador.wCampo(tcDe2, "X13", "vBCRet", 1, 15, 1, r.vBCRet, "BC da Retenção do ICMS");
  Gerador.wCampo(tcDe2, "X14", "pICMSRet", 1, 5, 1, r.pICMSRet, "Alíquota da Retenção");
  Gerador.wCampo(tcDe2, "X15", "vICMSRet", 1, 15, 1, r.vICMSRet, "Valor do ICMS Retido");
  Gerador.wCampo(tcEsp, "X16", "CFOP", 4, 4, 1, OnlyNumber(r.CFOP), "CFOP");
  // Written as text, so a missing municipality goes out as "0" and not as an empty value; the
  // check that follows looks at the number itself.
  Gerador.wCampo(tcStr, "X17", "cMunFG", 7, 7, 1, std::to_string(r.cMunFG), "Código do Município FG");
  if (!ValidarMunicipio(r.cMunFG)) Gerador.wAlerta("X17", "cMunFG", "Código do Município FG", CMsgInvalido);
  Gerador.wGrupo("/retTransp");
}

void TNFeW::GerarTranspVeicTransp() {
  const TveicTransp& v = NFe.Transp.veicTransp;
  // The plate is required once the group opens, so a state or an RNTC without a plate leads to an
  // alert and not to a silent omission.
  if (EstaEmBranco(v.placa) && EstaEmBranco(v.UF) && EstaEmBranco(v.RNTC)) return;
  Gerador.wGrupo("veicTransp", "X18");
  Gerador.wCampo(tcStr, "X19", "placa", 6, 7, 1, v.placa, "Placa do Veículo");
  Gerador.wCampo(tcStr, "X20", "UF", 2, 2, 0, v.UF, CDescUF);
  // The state is optional here, so an empty one is not validated.
  if (!v.UF.empty() && !ValidarUF(v.UF)) Gerador.wAlerta("X20", "UF", CDescUF, CMsgInvalido);
  Gerador.wCampo(tcStr, "X21", "RNTC", 1, 20, 0, v.RNTC, "Registro Nacional de Transportador de Carga (ANTT)");
  Gerador.wGrupo("/veicTransp");
}

void TNFeW::GerarTranspReboque() {
  const TreboqueCollection& lista = NFe.Transp.Reboque;
  // Up to five trailers pass. The alert comes before the loop, which still writes every one of
  // them.
  if (lista.Count() > 5) Gerador.wAlerta("X22", "reboque", "Reboque", MsgMaximo(5));
  for (const TreboqueCollectionItem* r : lista) {
    Gerador.wGrupo("reboque", "X22");
    Gerador.wCampo(tcStr, "X23", "placa", 6, 7, 1, r->placa, "Placa do Veículo");
    Gerador.wCampo(tcStr, "X24", "UF", 2, 2, 0, r->UF, CDescUF);
    if (!r->UF.empty() && !ValidarUF(r->UF)) Gerador.wAlerta("X24", "UF", CDescUF, CMsgInvalido);
    Gerador.wCampo(tcStr, "X25", "RNTC", 1, 20, 0, r->RNTC, "Registro Nacional de Transportador de Carga (ANTT)");
    Gerador.wGrupo("/reboque");
  }
}

void TNFeW::GerarTranspVol() {
  const TVolCollection& lista = NFe.Transp.Vol;
  // Runs by index because GerarTranspVolLacres fetches the same volume again to write its seals
  // inside the vol group.
  for (int i = 0; i < lista.Count(); ++i) {
    const TVolCollectionItem& vol = *lista[i];
    Gerador.wGrupo("vol", "X26");
    Gerador.wCampo(tcInt, "X27", "qVol", 1, 15, 1, vol.qVol, "Quantidade de volumes transportados");
    Gerador.wCampo(tcStr, "X28", "esp", 1, 60, 0, vol.esp, "Espécie dos volumes transportados");
    Gerador.wCampo(tcStr, "X29", "marca", 1, 60, 0, vol.marca, "Marca dos volumes transportados");
    Gerador.wCampo(tcStr, "X30", "nVol", 1, 60, 0, vol.nVol, "Numeração dos volumes transportados");
    Gerador.wCampo(tcDe3, "X31", "pesoL", 1, 15, 0, vol.pesoL, "Peso Líquido (em kg)");
    Gerador.wCampo(tcDe3, "X32", "pesoB", 1, 15, 0, vol.pesoB, "Peso Bruto (em kg)");
    GerarTranspVolLacres(i);
    Gerador.wGrupo("/vol");
  }
}

// Each seal gets a lacres group of its own, so a volume with three seals has three groups. An
// empty list writes nothing. The index must be valid in Transp.Vol.
void TNFeW::GerarTranspVolLacres(int i) {
  for (const TLacresCollectionItem* lacre : NFe.Transp.Vol[i]->Lacres) {
    Gerador.wGrupo("lacres", "X33");
    Gerador.wCampo(tcStr, "X34", "nLacre", 1, 60, 1, lacre->nLacre, "Número dos Lacres");
    Gerador.wGrupo("/lacres");
  }
}

// ============================================================ billing

namespace {
// One positive amount or an invoice number that is not blank makes an invoice. GerarCobr and
// GerarCobrFat share the test, so that the outer group is not opened for an invoice which the
// inner one then refuses.
bool TemFatura(const TFat& Fat) {
  const Currency zero;
  return !EstaEmBranco(Fat.nFat) || Fat.vOrig > zero || Fat.vDesc > zero || Fat.vLiq > zero;
}
}  // namespace

void TNFeW::GerarCobr() {
  // Instalments alone are enough for the billing group.
  if (!TemFatura(NFe.Cobr.Fat) && NFe.Cobr.Dup.Count() == 0) return;
  Gerador.wGrupo("cobr", "Y01");
  GerarCobrFat();
  GerarCobrDup();
  Gerador.wGrupo("/cobr");
}

void TNFeW::GerarCobrFat() {
  const TFat& fat = NFe.Cobr.Fat;
  // Tested again, since GerarCobr may have opened the group only for the instalments.
  if (!TemFatura(fat)) return;
  // The option has effect only from 4.00 on. With it the four fields are required, so a discount
  // of zero is asked for too; without it they are optional.
  const int ocorrencia = (Opcoes.CamposFatObrigatorios && VersaoDF() >= 4.00) ? 1 : 0;
  Gerador.wGrupo("fat", "Y02");
  // The number goes through wCampoExigido because an empty text element must not be written, even
  // when the field is required.
  wCampoExigido(Gerador, tcStr, "Y03", "nFat", 1, 60, ocorrencia == 1, EstaEmBranco(fat.nFat), fat.nFat,
                "Número da fatura");
  Gerador.wCampo(tcDe2, "Y04", "vOrig", 1, 15, ocorrencia, fat.vOrig, "Valor Original da Fatura");
  Gerador.wCampo(tcDe2, "Y05", "vDesc", 1, 15, ocorrencia, fat.vDesc, "Valor do desconto");
  Gerador.wCampo(tcDe2, "Y06", "vLiq", 1, 15, ocorrencia, fat.vLiq, "Valor Líquido da Fatura");
  Gerador.wGrupo("/fat");
}

void TNFeW::GerarCobrDup() {
  const TDupCollection& lista = NFe.Cobr.Dup;
  // Number and due date of an instalment are required only from 4.00 on. In older layouts a
  // missing one is left out without an alert, while the amount is required in all of them.
  const bool exigidos = VersaoDF() >= 4.00;
  for (const TDupCollectionItem* dup : lista) {
    Gerador.wGrupo("dup", "Y07");
    wCampoExigido(Gerador, tcStr, "Y08", "nDup", 1, 60, exigidos, EstaEmBranco(dup->nDup), dup->nDup,
                  "Número da duplicata");
    // A zero date counts as missing, so it is left out and does not appear as a date in the XML.
    wCampoExigido(Gerador, tcDat, "Y09", "dVenc", 10, 10, exigidos, dup->dVenc == 0, TvuzValor::DataHora(dup->dVenc),
                  "Data de vencimento");
    Gerador.wCampo(tcDe2, "Y10", "vDup", 1, 15, 1, dup->vDup, "Valor da duplicata");
    Gerador.wGrupo("/dup");
  }
  if (lista.Count() > 120) Gerador.wAlerta("Y07", "dup", "Numero do item", MsgMaximo(120));
}

// ============================================================ payment

void TNFeW::Gerarpag() {
  // The structure depends on the layout. From 4.00 a single pag group holds one detPag per payment
  // and the change at the end; before, each payment is a pag group of its own. With an empty list,
  // 4.00 still writes the outer group and the older form writes nothing.
  const TpagCollection& lista = NFe.pag;
  const bool v4 = VersaoDF() >= 4.00;
  if (v4) Gerador.wGrupo("pag", "YA01");
  for (const TpagCollectionItem* pag : lista) {
    const std::string grupo = v4 ? "detPag" : "pag";
    Gerador.wGrupo(grupo, v4 ? "YA01a" : "YA01");
    if (v4)
      Gerador.wCampo(tcStr, "YA01b", "indPag", 1, 1, 0, IndpagToStr(pag->indPag), "Indicador da forma de pagamento");
    Gerador.wCampo(tcStr, "YA02", "tPag", 2, 2, 1, FormaPagamentoToStr(pag->tPag), "Forma de Pagamento");
    Gerador.wCampo(tcStr, "YA02a", "xPag", 2, 60, 0, pag->xPag, "Descrição da forma de Pagamento");
    Gerador.wCampo(tcDe2, "YA03", "vPag", 1, 15, 1, pag->vPag, "Valor do Pagamento");
    // Card data goes only with credit or debit card payments, and only when there is a CNPJ or a
    // known integration type. A credit card payment with neither gets no card group, even if a
    // brand or an authorization number is filled.
    if ((pag->tPag == fpCartaoCredito || pag->tPag == fpCartaoDebito) &&
        (!pag->CNPJ.empty() || pag->tpIntegra != tiNaoInformado)) {
      Gerador.wGrupo("card", "YA04");
      Gerador.wCampo(tcStr, "YA04a", "tpIntegra", 1, 1, 1, tpIntegraToStr(pag->tpIntegra),
                     "Tipo de Integração para pagamento");
      Gerador.wCampo(tcStr, "YA05", "CNPJ", 14, 14, 0, pag->CNPJ, "CNPJ(MF)");
      Gerador.wCampo(tcStr, "YA06", "tBand", 2, 2, 0, BandeiraCartaoToStr(pag->tBand),
                     "Bandeira da Operadora de Cartão");
      Gerador.wCampo(tcStr, "YA07", "cAut", 1, 20, 0, pag->cAut, "Número da Autorização");
      Gerador.wGrupo("/card");
    }
    // Closes the name chosen at the top of the loop, so opening and closing tags agree in both
    // layouts.
    Gerador.wGrupo("/" + grupo);
  }
  if (v4) {
    // The change belongs to the list as a whole, not to one payment, so it is written once after
    // the last detPag. Older layouts have no place for it.
    Gerador.wCampo(tcDe2, "YA09", "vTroco", 1, 15, 0, lista.vTroco, "Valor do Pagamento");
    Gerador.wGrupo("/pag");
  }
  if (lista.Count() > 100) Gerador.wAlerta("YA01", "pag", "", MsgMaximo(100));
}

void TNFeW::GerarInfIntermed() {
  const TinfIntermed& intermed = NFe.infIntermed;
  // Either field opens the group and then both are required, so one given without the other raises
  // an alert.
  if (EstaEmBranco(intermed.CNPJ) && EstaEmBranco(intermed.idCadIntTran)) return;
  Gerador.wGrupo("infIntermed", "YB01");
  Gerador.wCampo(tcStr, "YB02", "CNPJ", 14, 14, 1, intermed.CNPJ, "CNPJ do Intermediador da Transação");
  Gerador.wCampo(tcStr, "YB03", "idCadIntTran", 2, 60, 1, intermed.idCadIntTran,
                 "Nome do usuário ou identificação do perfil do vendedor no site do intermediador");
  Gerador.wGrupo("/infIntermed");
}

// ============================================================ additional information

void TNFeW::GerarInfAdic() {
  const TInfAdic& inf = NFe.InfAdic;
  // Left out when nothing would be written in it.
  if (!Gerador.TextoTemCorpo(inf.infAdFisco) && !Gerador.TextoTemCorpo(inf.infCpl) && inf.obsCont.Count() == 0 &&
      inf.obsFisco.Count() == 0 && inf.procRef.Count() == 0)
    return;
  Gerador.wGrupo("infAdic", "Z01");
  Gerador.wCampo(tcStr, "Z02", "infAdFisco", 1, 2000, 0, inf.infAdFisco, "Informações adicionais de interesse do Fisco");
  Gerador.wCampo(tcStr, "Z03", "infCpl", 1, 5000, 0, inf.infCpl,
                 "Informações complementares de interesse do contribuinte");
  // The lists follow the two free texts, and each writes nothing when it is empty. All three have
  // been counted in the test above, so the group is not opened without content.
  GerarInfAdicObsCont();
  GerarInfAdicObsFisco();
  GerarInfAdicProcRef();
  Gerador.wGrupo("/infAdic");
}

namespace {
// The alert of an observation's field name (written as an attribute).
void AlertarxCampo(TGerador& Gerador, const std::string& ID, const std::string& xCampo) {
  // The name goes out as an attribute inside the text of wGrupo and so does not get the checks of
  // wCampo; they are made here. The length is measured without the surrounding blanks: 20 passes,
  // 21 raises an alert, and so does a name with nothing left.
  const std::string campo = Trim(xCampo);
  if (LengthNativeString(campo) > 20)
    Gerador.wAlerta(ID, "xCampo", "Identificação do Campo", CMsgTamanhoMaior);
  else if (campo.empty())
    Gerador.wAlerta(ID, "xCampo", "Identificação do Campo", CMsgNenhumValor);
}
}  // namespace

void TNFeW::GerarInfAdicObsCont() {
  const TobsContCollection& lista = NFe.InfAdic.obsCont;
  if (lista.Count() > 10)
    Gerador.wAlerta("Z04", "obsCont", "Observações de interesse do contribuite", MsgMaximo(10));
  for (const TobsContCollectionItem* obs : lista) {
    // The name is placed between quotes inside the tag, so it must be escaped first: a raw "&" or
    // quote would break the element. The closing call names the group without the attribute.
    Gerador.wGrupo("obsCont xCampo=\"" + Escapar(obs->xCampo) + "\"", "Z04");
    AlertarxCampo(Gerador, "ZO5", obs->xCampo);
    Gerador.wCampo(tcStr, "Z06", "xTexto", 1, 60, 1, obs->xTexto, "Conteúdo do Campo");
    Gerador.wGrupo("/obsCont");
  }
}

void TNFeW::GerarInfAdicObsFisco() {
  const TobsFiscoCollection& lista = NFe.InfAdic.obsFisco;
  if (lista.Count() > 10) Gerador.wAlerta("Z07", "obsFisco", "Observações de interesse do fisco", MsgMaximo(10));
  for (const TobsFiscoCollectionItem* obs : lista) {
    // The name is trimmed before it is escaped, so the attribute holds the same text that
    // AlertarxCampo measures.
    Gerador.wGrupo("obsFisco xCampo=\"" + Escapar(Trim(obs->xCampo)) + "\"", "Z07");
    AlertarxCampo(Gerador, "ZO8", obs->xCampo);
    Gerador.wCampo(tcStr, "Z09", "xTexto", 1, 60, 1, obs->xTexto, "Conteúdo do Campo");
    Gerador.wGrupo("/obsFisco");
  }
}

// Processes or acts the note refers to. Both fields are required in each entry, and no limit on
// the number of entries is checked here.
void TNFeW::GerarInfAdicProcRef() {
  for (const TprocRefCollectionItem* proc : NFe.InfAdic.procRef) {
    Gerador.wGrupo("procRef", "Z10");
    Gerador.wCampo(tcStr, "Z11", "nProc", 1, 60, 1, proc->nProc, "Identificador do processo ou ato concessório");
    Gerador.wCampo(tcStr, "Z12", "indProc", 1, 1, 1, indProcToStr(proc->indProc), "Indicador da origem do processo");
    Gerador.wGrupo("/procRef");
  }
}

void TNFeW::GerarExporta() {
  const TExporta& exporta = NFe.exporta;
  const std::string descricaoUF = "Sigla da UF onde ocorrerá o embarque dos produtos";
  const std::string descricaoLocal = "Local onde ocorrerá o embarque dos produtos";
  // The document holds separate fields for the two layouts, and only the pair of the current
  // version is looked at. A note filled with UFembarq and xLocEmbarq but written in 3.10 or later
  // gets no export group.
  if (VersaoDF() >= 3.10) {
    // The place of dispatch does not open the group by itself; it is an optional addition to the
    // other two.
    if (EstaEmBranco(exporta.UFSaidaPais) && EstaEmBranco(exporta.xLocExporta)) return;
    Gerador.wGrupo("exporta", "ZA01");
    Gerador.wCampo(tcStr, "ZA02", "UFSaidaPais", 2, 2, 1, exporta.UFSaidaPais, descricaoUF);
    if (!ValidarUF(exporta.UFSaidaPais)) Gerador.wAlerta("ZA02", "UFSaidaPais", descricaoUF, CMsgInvalido);
    Gerador.wCampo(tcStr, "ZA03", "xLocExporta", 1, 60, 1, exporta.xLocExporta, descricaoLocal);
    Gerador.wCampo(tcStr, "ZA04", "xLocDespacho", 1, 60, 0, exporta.xLocDespacho, "Local de Despacho");
  } else {
    if (EstaEmBranco(exporta.UFembarq) && EstaEmBranco(exporta.xLocEmbarq)) return;
    Gerador.wGrupo("exporta", "ZA01");
    Gerador.wCampo(tcStr, "ZA02", "UFEmbarq", 2, 2, 1, exporta.UFembarq, descricaoUF);
    if (!ValidarUF(exporta.UFembarq)) Gerador.wAlerta("ZA02", "UFEmbarq", descricaoUF, CMsgInvalido);
    Gerador.wCampo(tcStr, "ZA03", "xLocEmbarq", 1, 60, 1, exporta.xLocEmbarq, descricaoLocal);
  }
  Gerador.wGrupo("/exporta");
}

void TNFeW::GerarCompra() {
  const TCompra& compra = NFe.compra;
  // Each of the three references is optional, and one of them is enough for the group.
  if (EstaEmBranco(compra.xNEmp) && EstaEmBranco(compra.xPed) && EstaEmBranco(compra.xCont)) return;
  Gerador.wGrupo("compra", "ZB01");
  Gerador.wCampo(tcStr, "ZB02", "xNEmp", 1, 22, 0, compra.xNEmp, "Nota de Empenho");
  Gerador.wCampo(tcStr, "ZB03", "xPed", 1, 60, 0, compra.xPed, "Pedido");
  Gerador.wCampo(tcStr, "ZB04", "xCont", 1, 60, 0, compra.xCont, "Contrato");
  Gerador.wGrupo("/compra");
}

void TNFeW::GerarCana() {
  const TCana& cana = NFe.cana;
  // The season, the reference month, a daily supply or a deduction opens the group; totals alone
  // do not.
  if (EstaEmBranco(cana.safra) && EstaEmBranco(cana.ref) && cana.fordia.Count() == 0 && cana.deduc.Count() == 0)
    return;
  Gerador.wGrupo("cana", "ZC01");
  Gerador.wCampo(tcStr, "ZC02", "safra", 4, 9, 0, cana.safra, "Identificação da safra");
  Gerador.wCampo(tcStr, "ZC03", "ref", 4, 9, 0, cana.ref, "Mês e ano de referência");
  // The daily supplies stand between the reference month and the quantities, and the deductions
  // between the quantities and the values, so both calls must stay where they are.
  GerarforDia();
  // The totals come from the document as they are. They are not computed from the daily entries or
  // the deductions, so whoever fills the lists must set them too.
  Gerador.wCampo(tcDe10, "ZC07", "qTotMes", 1, 21, 1, cana.qTotMes, "Quantidade Total do Mês");
  Gerador.wCampo(tcDe10, "ZC08", "qTotAnt", 1, 21, 1, cana.qTotAnt, "Quantidade Total Anterior");
  Gerador.wCampo(tcDe10, "ZC09", "qTotGer", 1, 21, 1, cana.qTotGer, "Quantidade Total Geral");
  GerarDeduc();
  Gerador.wCampo(tcDe2, "ZC13", "vFor", 1, 15, 1, cana.vFor, "Valor dos Fornecimentos");
  Gerador.wCampo(tcDe2, "ZC14", "vTotDed", 1, 15, 1, cana.vTotDed, "Valor Total da Dedução");
  Gerador.wCampo(tcDe2, "ZC15", "vLiqFor", 1, 15, 1, cana.vLiqFor, "Valor Líquido dos Fornecimentos");
  Gerador.wGrupo("/cana");
}

void TNFeW::GerarforDia() {
  const TForDiaCollection& lista = NFe.cana.fordia;
  // One entry per day of a month gives the limit of 31. The entries are not checked for repeated
  // days.
  if (lista.Count() > 31)
    Gerador.wAlerta("ZC04", "forDia", "Grupo de Fornecimento diário de cana", MsgMaximo(31));
  for (const TForDiaCollectionItem* dia : lista) {
    // The day is an attribute written as a plain number, without a leading zero: the fifth gives
    // dia="5".
    Gerador.wGrupo("forDia dia=\"" + std::to_string(dia->dia) + "\"", "ZC04");
    Gerador.wCampo(tcDe10, "ZC06", "qtde", 11, 21, 1, dia->qtde, "Quantidade");
    Gerador.wGrupo("/forDia");
  }
}

void TNFeW::GerarDeduc() {
  const TDeducCollection& lista = NFe.cana.deduc;
  // Ten deductions pass; further ones raise the alert and are still written.
  if (lista.Count() > 10)
    Gerador.wAlerta("ZC10", "deduc", "Grupo de Deduções \xE2\x80\x93 Taxas e Contribuições", MsgMaximo(10));
  for (const TDeducCollectionItem* deduc : lista) {
    Gerador.wGrupo("deduc", "ZC10");
    Gerador.wCampo(tcStr, "ZC11", "xDed", 1, 60, 1, deduc->xDed, "Descrição da Dedução");
    Gerador.wCampo(tcDe2, "ZC12", "vDed", 1, 15, 1, deduc->vDed, "Valor da Dedução");
    Gerador.wGrupo("/deduc");
  }
}

// The CSRT comes from the writer's own settings; the document's idCSRT and
// hashCSRT are never written.
void TNFeW::GerarinfRespTec() {
  const TinfRespTec& resp = NFe.infRespTec;
  // The CNPJ decides for the whole group; contact data without it is not written.
  if (resp.CNPJ.empty()) return;
  Gerador.wGrupo("infRespTec", "#081");
  Gerador.wCampoCNPJ("#82", resp.CNPJ, 1058, true);
  Gerador.wCampo(tcStr, "#083", "xContato", 2, 60, 1, resp.xContato, "Nome do Contato");
  Gerador.wCampo(tcStr, "#084", "email", 6, 60, 1, resp.email, "Endereço de Email");
  Gerador.wCampo(tcStr, "#085", "fone", 7, 12, 1, resp.fone, "Telefone");
  // Identifier and code are needed together. With only one of them set, both elements are left out
  // and no alert is raised.
  if (IdCSRT != 0 && !CSRT.empty()) {
    const std::string descricao = " - Código de Segurança do Responsável Técnico";
    Gerador.wCampo(tcInt, "#086", "idCSRT", 2, 2, 1, IdCSRT, "Identificador CSRT" + descricao);
    // The hash covers the key of this very document, so ChaveNFe must already hold the value
    // computed by GerarXml. Only the hash goes into the XML, not the CSRT itself.
    Gerador.wCampo(tcStr, "#087", "hashCSRT", 28, 28, 1, CalcularHashCSRT(CSRT, ChaveNFe), "Hash do CSRT" + descricao);
  }
  Gerador.wGrupo("/infRespTec");
}
