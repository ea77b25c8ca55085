/*
 * Drives the life of NF-e and NFC-e documents against the tax authority: signing, validating and
 * sending batches, events such as cancellation and correction letters, queries, QR code addresses,
 * printing and mail. The component owns the document list, the event batch and the web service
 * objects, and its methods mostly fill those shared objects and then run a service. Results are
 * left in the same objects, so one operation replaces what an earlier one left there.
 * Cancellations and correction letters are first turned into entries of the event batch and then
 * go out through EnviarEvento, which completes missing fields. Service addresses and schema names
 * depend on the configured model, version and emission form.
 */
#include "fiscal/nfe/VexoNFe.h"

#include <vector>

#include "fiscal/base/VexoUtil.h"
#include "fiscal/dfe/VexoDFeOpenSSL.h"
#include "fiscal/dfe/vuzAuxiliar.h"
#include "fiscal/nfe/VexoNFeDANFEClass.h"

namespace {

// Money with two decimals and a point.
std::string ValorQRCode(Currency Valor) { return FloatToString(Valor.ToDouble(), '.', "0.00"); }

// The check digit of the contingency key: modulo 11 of the 35 digits,
// weights 2 to 9 from the right; 0 for a remainder of 0 or 1, and 0 when
// the body is not 35 digits.
int DigitoChaveContingencia(const std::string& Corpo) {
  // The loop below reads index 34 down to 0, so a shorter body must be turned away before it.
  if (Corpo.size() < 35) return 0;
  int soma = 0;
  for (int i = 0; i < 35; ++i) {
    const char c = Corpo[34 - i];
    if (c < '0' || c > '9') return 0;
    // The weight restarts after eight digits: the last digit weighs 2, the eighth from the right
    // 9, the ninth 2 again.
    soma += (c - '0') * (2 + i % 8);
  }
  const int resto = soma % 11;
  // A sum of 24 leaves 2 and gives the digit 9; a sum of 12 leaves 1, which would give the
  // two-digit 10, hence the 0.
  return resto <= 1 ? 0 : 11 - resto;
}

// The value in cents, halves to even.
int64_t Centavos(Currency Valor) {
  // The raw value counts ten-thousandths, so 100 of them make a cent. For 1.0050 the raw 10050
  // gives 100 cents and a rest of 50, and 100 is even, so it stays; 1.0150 gives 101 and a rest of
  // 50, and becomes 102.
  const int64_t bruto = Valor.Raw();
  int64_t centavos = bruto / 100;
  const int64_t resto = bruto % 100;
  if (resto > 50 || (resto == 50 && centavos % 2 != 0)) ++centavos;
  // Division in C++ truncates toward zero, so a negative value has a negative rest and is rounded
  // by its own test: -1.0150 gives -101 and -50, and becomes -102.
  if (resto < -50 || (resto == -50 && centavos % 2 != 0)) --centavos;
  return centavos;
}

}  // namespace

// TNotasFiscais and TWebServices receive a reference to this component while it is still being
// built. The settings are therefore created first and the web services last, when the documents
// and events they work with already exist.
TVexoNFe::TVexoNFe(TVexoComponent* AOwner) : TVexoDFe(AOwner) {
  CriarConfiguracoes();
  FNotasFiscais = std::make_unique<TNotasFiscais>(*this);
  FCartaCorrecao = std::make_unique<TCartaCorrecao>();
  FEventoNFe = std::make_unique<TEventoNFe>();
  FInutNFe = std::make_unique<TinutNFe>();
  FWebServices = std::make_unique<TWebServices>(*this);
}

// The report is not owned: it is told that this component is going away, not deleted.
TVexoNFe::~TVexoNFe() {
  if (FDANFE != nullptr) FDANFE->NotificarRemocao(this);
}

std::unique_ptr<TConfiguracoes> TVexoNFe::CreateConfiguracoes() { return std::make_unique<TConfiguracoesNFe>(this); }

// Keeps the link between component and report the same on both sides. FDANFE changes before either
// report is called, so a call back into SetDANFE with the new report ends at the first test. The
// old report is released only if it still points here; one already linked to another component is
// left alone.
void TVexoNFe::SetDANFE(TVexoDFeDANFeReport* ADANFE) {
  if (ADANFE == FDANFE) return;
  TVexoDFeDANFeReport* antigo = FDANFE;
  FDANFE = ADANFE;
  if (antigo != nullptr && antigo->VexoNFe() == this) antigo->SetVexoNFE(nullptr);
  if (ADANFE != nullptr && ADANFE->VexoNFe() != this) ADANFE->SetVexoNFE(this);
}

// The new status is stored before the handler runs, so the handler sees it; setting the same
// status again raises no event.
void TVexoNFe::SetStatus(TStatusVexoNFe AValue) {
  if (AValue == FStatus) return;
  FStatus = AValue;
  if (OnStatusChange) OnStatusChange(this);
}

std::string TVexoNFe::GetNomeModeloDFe() { return ModeloDFToPrefixo(Configuracoes().Geral().ModeloDF()); }

// Goes from service name to layout to schema name; an unknown service gives an empty text, which
// GerarNomeArqSchema takes as having no schema.
std::string TVexoNFe::NomeServicoToNomeSchema(const std::string& NomeServico) {
  bool ok = false;
  const TLayOut layout = ServicoToLayOut(ok, NomeServico);
  return ok ? SchemaNFeToStr(LayOutToSchema(layout)) : "";
}

// ============================================================ status codes
bool TVexoNFe::CstatConfirmada(int AValue) {
  switch (AValue) {
    case 100: case 110: case 150: case 301: case 302: case 303: return true;
    default: return false;
  }
}

bool TVexoNFe::CstatProcessado(int AValue) { return CstatConfirmada(AValue); }

// Cancelamento does not use this list but its own (135, 136 and 155), so a change to the accepted
// codes has to be weighed in both places.
bool TVexoNFe::CstatCancelada(int AValue) {
  switch (AValue) {
    case 101: case 135: case 151: case 155: return true;
    default: return false;
  }
}

// ============================================================ layouts and schemas
bool TVexoNFe::EhAutorizacao(TvuzVersaoDF AVersaoDF, TvuzModeloDF AModeloDF, int AUF) {
  if (AVersaoDF < ve310) return false;
  return !(AModeloDF == moNFCe && AVersaoDF == ve310 && AUF == 13);
}

// Recognises the document by the first of these elements found, in this order, so a text holding
// both an infNFe and an event counts as an invoice. The tags are searched without their closing
// bracket because attributes may follow the name. A text with none of them is treated as an
// invoice, and an event type not listed as a correction letter.
TSchemaNFe TVexoNFe::IdentificaSchema(const std::string& AXML) {
  if (AXML.find("<infNFe") != std::string::npos) return schNfe;
  if (AXML.find("<infCanc") != std::string::npos) return schcancNFe;
  if (AXML.find("<infInut") != std::string::npos) return schInutNFe;
  if (AXML.find("<infEvento") == std::string::npos) return schNfe;
  const std::string evento = Trim(RetornarConteudoEntre(AXML, "<tpEvento>", "</tpEvento>"));
  if (evento == "110111") return schEnvEventoCancNFe;
  if (evento == "210200" || evento == "210210" || evento == "210220" || evento == "210240") return schEnvConfRecebto;
  if (evento == "110140") return schEnvEPEC;
  return schEnvCCe;
}

std::string TVexoNFe::GerarNomeArqSchema(TLayOut ALayOut, double VersaoServico) {
  const std::string nomeSchema = NomeServicoToNomeSchema(LayOutToServico(ALayOut));
  if (nomeSchema.empty()) return "";
  std::string arquivo;
  // The path is returned as this call leaves it, and it starts out empty.
  AchaArquivoSchema(nomeSchema, VersaoServico, arquivo);
  return arquivo;
}

// Loads the schema for the service that Enviar would use under the current settings, so it has to
// be called again after the version, model or state changes.
void TVexoNFe::PrepararValidacao() {
  const TvuzVersaoDF versao = Configuracoes().Geral().VersaoDF();
  const TLayOut layout = EhAutorizacao(versao, Configuracoes().Geral().ModeloDF(), Configuracoes().WebServices().UFCodigo())
                             ? LayNfeAutorizacao
                             : LayNfeRecepcao;
  SSL().PrepararSchema(GerarNomeArqSchema(layout, VersaoDFToDbl(versao)));
}

// Builds the path directly instead of searching for a file. Only the EPEC name carries the model
// prefix, so that schema follows the configured model; a version of 0 gives no path.
std::string TVexoNFe::GerarNomeArqSchemaEvento(TSchemaNFe ASchemaEventoNFe, double VersaoServico) {
  if (VersaoServico == 0) return "";
  return PathWithDelim(Configuracoes().Arquivos().PathSchemas()) + SchemaEventoToStr(ASchemaEventoNFe) +
         (ASchemaEventoNFe == schEnvEPEC ? GetNomeModeloDFe() : "") + "_v" + VersaoSchemaDoubleToString(VersaoServico) +
         ".xsd";
}

std::string TVexoNFe::LerVersaoDeParams(TLayOut LayOutServico) {
  TWebServicesConf& ws = Configuracoes().WebServices();
  return VersaoSchemaDoubleToString(LerVersaoDeParams(GetNomeModeloDFe(), ws.UF(), ws.Ambiente, LayOutToServico(LayOutServico),
                                       VersaoDFToDbl(Configuracoes().Geral().VersaoDF())));
}

void TVexoNFe::LerServicoDeParams(TLayOut LayOutServico, double& Versao, std::string& URL, std::string& Servico,
                                  std::string& SoapAction) {
  TWebServicesConf& ws = Configuracoes().WebServices();
  std::string uf = ws.UF();
  // In the two SVC contingency forms the addresses come from the entry of the contingency
  // authority instead of the issuer's state.
  switch (Configuracoes().Geral().FormaEmissao) {
    case teSVCAN: uf = "SVC-AN"; break;
    case teSVCRS: uf = "SVC-RS"; break;
    default: break;
  }
  // Versao goes into the base lookup holding the configured version. The three texts are emptied
  // so that no address from an earlier call remains if the lookup fills nothing.
  Versao = VersaoDFToDbl(Configuracoes().Geral().VersaoDF());
  URL.clear();
  Servico.clear();
  SoapAction.clear();
  TVexoDFe::LerServicoDeParams(GetNomeModeloDFe(), uf, ws.Ambiente, LayOutToServico(LayOutServico), Versao, URL,
                               Servico, SoapAction);
}

bool TVexoNFe::GravarStream(std::stringstream& AStream) {
  // An event text already in the writer is used as it stands; it is generated only when the writer
  // is empty, so later changes to the events do not show here.
  if (FEventoNFe->Gerador.ArquivoFormatoXML.empty()) FEventoNFe->GerarXML();
  AStream.str("");
  // Emptying the text does not reset the stream's state flags: a stream read to its end before
  // would refuse the write below.
  AStream.clear();
  AStream << FEventoNFe->Gerador.ArquivoFormatoXML;
  return true;
}

// ============================================================ QR code, consultation, contingency key
TvuzVersaoQrCode TVexoNFe::AjustarVersaoQRCode(TvuzVersaoQrCode AVersaoQRCode, TvuzVersaoDF AVersaoXML) {
  if (AVersaoXML < ve400) return veqr000;
  return AVersaoQRCode == veqr000 ? veqr100 : AVersaoQRCode;
}

// The address is looked up by QR code version, adjusted as in GetURLQRCode, so that both addresses
// of a document follow the same version. The lookup uses the NFC-e entries whatever model is
// configured.
std::string TVexoNFe::GetURLConsultaNFCe(int CUF, TvuzTipoAmbiente TipoAmbiente, double VersaoNFe) {
  bool ok = false;
  const TvuzVersaoQrCode versao =
      AjustarVersaoQRCode(Configuracoes().Geral().VersaoQRCode, DblToVersaoDF(ok, VersaoNFe));
  return LerURLDeParams("NFCe", CUFtoUF(CUF), TipoAmbiente, "URL-ConsultaNFCe", VersaoQrCodeToDbl(versao));
}

void TVexoNFe::VerificarCSC() {
  const TGeralConfNFe& geral = Configuracoes().Geral();
  // An identifier that is not a number reads as 0 and is refused just like an empty one.
  if (!geral.CSC().empty() && StrToInt64Def(geral.IdCSC(), 0) > 0) return;
  const std::string texto =
      "CSC não configurado: informe o identificador (IdCSC) e o Código de Segurança do Contribuinte (CSC) "
      "fornecidos pela SEFAZ para gerar o QR Code da NFC-e.";
  bool tratado = false;
  FazerLog("ERRO: " + texto, tratado);
  throw EVexoNFeException(texto);
}

// Builds the text that the QR code carries: the parameters, the token number and a SHA-1 hash over
// both plus the CSC. The CSC enters only the hash and is not part of the returned address. The
// authority repeats the hash over the same text, so the order, separators and letter case of the
// parameters must stay exactly as they are.
std::string TVexoNFe::GetURLQRCode(int CUF, TvuzTipoAmbiente TipoAmbiente, const std::string& AChaveNFe,
                                   const std::string& DestCNPJCPF, TDateTime DataHoraEmissao, Currency ValorTotalNF,
                                   Currency ValorTotalICMS, const std::string& DigestValue, double VersaoNFe) {
  VerificarCSC();
  const TGeralConfNFe& geral = Configuracoes().Geral();
  bool ok = false;
  const TvuzVersaoQrCode versao = AjustarVersaoQRCode(geral.VersaoQRCode, DblToVersaoDF(ok, VersaoNFe));
  const std::string uf = CUFtoUF(CUF);
  const std::string base = LerURLDeParams("NFCe", uf, TipoAmbiente, "URL-QRCode", VersaoQrCodeToDbl(versao));

  const std::string chave = OnlyNumber(AChaveNFe);
  const std::string destinatario = Trim(DestCNPJCPF);
  std::string dhEmi = AsciiToHex(DateTimeTodh(DataHoraEmissao) +
                                 GetUTC(uf, DataHoraEmissao, Configuracoes().WebServices().TimeZoneConf));
  std::string digVal = AsciiToHex(DigestValue);
  // These state codes take the hexadecimal values in lower case. The change is made before the
  // parameters are put together, so the hash and the address contain the same text.
  if (CUF == 35 || CUF == 41 || CUF == 50) {
    dhEmi = LowerCase(dhEmi);
    digVal = LowerCase(digVal);
  }
  const int64_t idToken = StrToInt64Def(geral.IdCSC(), 0);
  // Identifier 1 is written as 000001 before version 2.00 and as 1 from then on.
  const std::string token = versao < veqr200 ? Poem_Zeros(idToken, 6) : IntToStr(idToken);
  const std::string vNF = ValorQRCode(ValorTotalNF);
  const std::string ambiente = TpAmbToStr(TipoAmbiente);

  std::string parametros;
  // Both forms end where the token has to follow, the old one in "cIdToken=" and the new one in a
  // bar, so the hash and the return lines can append it in the same way.
  if (versao < veqr200) {
    parametros = "chNFe=" + chave + "&nVersao=100&tpAmb=" + ambiente +
                 (destinatario.empty() ? "" : "&cDest=" + destinatario) + "&dhEmi=" + dhEmi + "&vNF=" + vNF +
                 "&vICMS=" + ValorQRCode(ValorTotalICMS) + "&digVal=" + digVal + "&cIdToken=";
  } else {
    parametros = chave + "|" + VersaoQrCodeToStr(versao) + "|" + ambiente + "|";
    // The emission type is read from the access key, not from the settings. Only type 9 adds the
    // day, the total and the digest; other documents carry just key, version and environment, and
    // the recipient, the full date and the ICMS total do not appear in this form.
    if (ExtrairTipoEmissaoChaveAcesso(chave) == 9)
      parametros += FormatDateTime("dd", DataHoraEmissao) + "|" + vNF + "|" + digVal + "|";
  }
  EVP_MDPtr sha1 = CarregarDigest(dgstSHA1);
  const std::string hash = AsciiToHex(CalcularDigest(parametros + token + geral.CSC(), sha1.get()));

  // The configured address may already have a query of its own, and the parameters then join it
  // with an ampersand; in the newer form below it may already end in its "?p=".
  if (versao < veqr200)
    return base + (base.find('?') != std::string::npos ? "&" : "?") + parametros + token + "&cHashQRCode=" + hash;
  return base + (base.find("?p=") != std::string::npos ? "" : "?p=") + parametros + token + "|" + hash;
}

// Puts together 35 digits and their check digit: state 2, emission form 1, recipient's document
// 14, total in cents 14, ICMS flag 1, ICMS-ST flag 1, day 2. A total of 1234.56 becomes
// 00000000123456; with ICMS but no ST on the 7th, the body ends in 1207. A recipient abroad has
// state 99 and a document of zeros.
std::string TVexoNFe::GerarChaveContingencia(const TNFe& FNFe) {
  const bool exterior = FNFe.Dest.EnderDest.UF == "EX";
  // On an outgoing invoice the state is the recipient's, on an incoming one the issuer's; the
  // first two digits of the city code give it, so 3550308 gives 35.
  const int cMun = FNFe.Ide.tpNF == tnSaida ? FNFe.Dest.EnderDest.cMun : FNFe.Emit.EnderEmit.cMun;
  std::string corpo = exterior ? "99" : IntToStr(cMun).substr(0, 2);
  switch (FNFe.Ide.tpEmis) {
    case teContingencia:
    case teFSDA:
    case teSVCAN:
    case teSVCRS: corpo += TpEmisToStr(FNFe.Ide.tpEmis); break;
    default: corpo += "0"; break;
  }
  corpo += exterior ? std::string(14, '0') : Poem_Zeros(Trim(FNFe.Dest.CNPJCPF), 14);
  corpo += vuzAuxiliar::IntToStrZero(Centavos(FNFe.Total.ICMSTot.vNF), 14);
  corpo += FNFe.Total.ICMSTot.vICMS.Raw() != 0 ? "1" : "2";
  corpo += FNFe.Total.ICMSTot.vST.Raw() != 0 ? "1" : "2";
  corpo += FormatDateTime("dd", FNFe.Ide.dEmi);
  return corpo + IntToStr(DigitoChaveContingencia(corpo));
}

// ============================================================ the authority
bool TVexoNFe::Enviar(int64_t ALote, bool Imprimir, bool Sincrono, bool Zipado) {
  return Enviar(IntToStr(ALote), Imprimir, Sincrono, Zipado);
}

bool TVexoNFe::Enviar(const std::string& ALote, bool Imprimir, bool Sincrono, bool Zipado) {
  // The earlier answers are dropped before the batch is checked, so a refused batch does not leave
  // them behind as if they were its own.
  FWebServices->Enviar.Clear();
  FWebServices->Retorno.Clear();
  const int quantidade = FNotasFiscais->Count();
  if (quantidade <= 0) {
    GerarException("ERRO: Nenhuma NF-e adicionada ao Lote");
    return false;
  }
  if (quantidade > 50) {
    GerarException("ERRO: Conjunto de NF-e transmitidas (máximo de 50 NF-e) excedido. Quantidade atual: " +
                   IntToStr(quantidade));
    return false;
  }
  // A document the caller has signed and validated goes as it is: signing
  // it again would only repeat the work (and the text that was validated is
  // the one sent).
  std::vector<NotaFiscal*> pendentes;
  // The list is fixed before anything is signed, so the documents validated are the ones just
  // signed. An exception in either loop keeps the whole batch from being sent.
  for (NotaFiscal* nota : *FNotasFiscais)
    if (!nota->AssinadaEValidada()) pendentes.push_back(nota);
  for (NotaFiscal* nota : pendentes) nota->Assinar();
  for (NotaFiscal* nota : pendentes) nota->Validar();
  const bool resultado = FWebServices->Envia(ALote, Sincrono, Zipado);
  // Printing follows each document's own confirmation, not the result of the batch, and is skipped
  // when no report is linked.
  if (Imprimir && FDANFE != nullptr)
    for (NotaFiscal* nota : *FNotasFiscais)
      if (nota->Confirmada()) nota->Imprimir();
  return resultado;
}

// Completes the events in place and sends them as one batch. With documents loaded, each event
// must belong to one of them, and its blank fields are taken from that document; with none loaded,
// the events go with what the caller filled in, apart from the defaults set here.
bool TVexoNFe::EnviarEvento(int64_t ALote) {
  TInfEventoCollection& eventos = FEventoNFe->Evento;
  if (eventos.Count() <= 0) {
    GerarException("ERRO: Nenhum Evento adicionado ao Lote");
    return false;
  }
  if (eventos.Count() > 20) {
    GerarException("ERRO: Conjunto de Eventos transmitidos (máximo de 20) excedido. Quantidade atual: " +
                   IntToStr(eventos.Count()));
    return false;
  }
  TWebServices& ws = *FWebServices;
  ws.EnvEvento.idLote = ALote;
  for (TInfEventoCollectionItem* item : eventos) {
    TInfEvento& evento = item->InfEvento;
    if (evento.nSeqEvento == 0) evento.nSeqEvento = 1;
    // The configured environment replaces whatever the event carried, including the one copied by
    // EnviarCartaCorrecao.
    evento.tpAmb = Configuracoes().WebServices().Ambiente;
    if (FNotasFiscais->Count() > 0) {
      const std::string chave = OnlyNumber(evento.chNFe);
      // An event without a key is tied to the first document loaded, and receives its key below.
      NotaFiscal* nota = chave.empty() ? FNotasFiscais->Items(0) : FNotasFiscais->NotaDaChave(chave);
      if (nota == nullptr) throw EVexoNFeException("Não existe NFe com a chave [" + chave + "] carregada");
      if (Trim(evento.CNPJ).empty()) evento.CNPJ = nota->NFe.Emit.CNPJCPF;
      if (chave.empty()) evento.chNFe = nota->NumID();
      if (evento.tpEvento == teCancelamento && Trim(evento.detEvento.nProt).empty())
        evento.detEvento.nProt = nota->NFe.procNFe.nProt;
    }
    // Comes after the document has had its chance to supply the protocol: the authority is asked
    // only when the number is still missing.
    if (evento.tpEvento == teCancelamento && Trim(evento.detEvento.nProt).empty()) {
      ws.Consulta.SetNFeChave(evento.chNFe);
      if (!ws.Consulta.Executar()) GerarException(ws.Consulta.Msg);
      evento.detEvento.nProt = ws.Consulta.Protocolo;
    }
  }
  const bool resultado = ws.EnvEvento.Executar();
  if (!resultado) GerarException(ws.EnvEvento.Msg);
  return resultado;
}

// Cancels the loaded documents one at a time, each in a batch of one event under the same batch
// number. A failure stops the loop, but the cancellations already registered stay registered.
// Afterwards the event batch holds only the last document's event.
bool TVexoNFe::Cancelamento(const std::string& AJustificativa, int64_t ALote) {
  if (FNotasFiscais->Count() == 0) {
    GerarException("ERRO: Nenhuma Nota Fiscal Eletrônica Informada!");
    return false;
  }
  TWebServices& ws = *FWebServices;
  for (NotaFiscal* nota : *FNotasFiscais) {
    // The query supplies the protocol the event needs, so EnviarEvento has no need to ask again
    // when one came back.
    ws.Consulta.SetNFeChave(nota->NumID());
    if (!ws.Consulta.Executar()) GerarException(ws.Consulta.Msg);

    FEventoNFe->Evento.Clear();
    TInfEvento& evento = FEventoNFe->Evento.New()->InfEvento;
    evento.CNPJ = nota->NFe.Emit.CNPJCPF;
    // The first two digits of an access key are the state code, used here as the receiving body.
    evento.SetcOrgao(StrToIntDef(ws.Consulta.NFeChave().substr(0, 2), 0));
    evento.dhEvento = Now();
    evento.tpEvento = teCancelamento;
    evento.chNFe = ws.Consulta.NFeChave();
    evento.detEvento.nProt = ws.Consulta.Protocolo;
    evento.detEvento.xJust = AJustificativa;

    // The batch may be processed and its event refused: only the event's
    // own status says the cancellation was registered.
    const TRetInfEvento& resposta = FEventoNFe->Evento.Items(0)->RetInfEvento;
    // The component's own exceptions pass unchanged and must be caught before the general ones.
    // For others the authority's reason, from the event or else from the batch, replaces the
    // message when there is one.
    try {
      EnviarEvento(ALote);
    } catch (const EVexoNFeException&) {
      throw;
    } catch (const std::exception& E) {
      const std::string motivo = resposta.cStat != 0 ? resposta.xMotivo : ws.EnvEvento.EventoRetorno().xMotivo;
      if (motivo.empty()) throw;
      throw EVexoNFeException(motivo);
    }
    if (resposta.cStat != 135 && resposta.cStat != 136 && resposta.cStat != 155) {
      // A status of 0 means that no answer reached this event, so the message names the batch
      // instead of a reason.
      const std::string motivo = resposta.cStat != 0 ? resposta.xMotivo : "Evento sem resposta da SEFAZ no lote " + IntToStr(ALote);
      bool tratado = false;
      FazerLog("ERRO: " + motivo, tratado);
      throw EVexoNFeException(motivo);
    }
  }
  return true;
}

// With a key, the loaded documents are discarded and only that key is queried; without one, each
// loaded document is. True says that the queries were made, and their outcome has to be read from
// the query service.
bool TVexoNFe::Consultar(const std::string& AChave, bool AExtrairEventos) {
  if (FNotasFiscais->Count() == 0 && AChave.empty()) {
    GerarException("ERRO: Nenhuma Nota Fiscal Eletrônica ou Chave Informada!");
    return false;
  }
  TNFeConsulta& consulta = FWebServices->Consulta;
  if (!AChave.empty()) {
    FNotasFiscais->Clear();
    consulta.SetNFeChave(AChave);
    consulta.ExtrairEventos = AExtrairEventos;
    consulta.Executar();
    return true;
  }
  for (NotaFiscal* nota : *FNotasFiscais) {
    consulta.SetNFeChave(nota->NumID());
    consulta.Executar();
  }
  return true;
}

// Copies the letters into the event batch, replacing what it held, and sends them as events.
// EnviarEvento fills in sequence, environment and issuer on the copies, so the letters themselves
// stay as the caller wrote them.
bool TVexoNFe::EnviarCartaCorrecao(int64_t ALote) {
  FEventoNFe->Evento.Clear();
  for (const TInfEventoCollectionItem* carta : FCartaCorrecao->CCe.Evento) {
    const TInfEvento& de = carta->InfEvento;
    TInfEvento& para = FEventoNFe->Evento.New()->InfEvento;
    para.id = de.id;
    para.SetcOrgao(de.cOrgao());
    para.tpAmb = de.tpAmb;
    para.CNPJ = de.CNPJ;
    para.chNFe = de.chNFe;
    para.dhEvento = de.dhEvento;
    para.nSeqEvento = de.nSeqEvento;
    para.versaoEvento = de.versaoEvento;
    para.detEvento.versao = de.detEvento.versao;
    para.detEvento.descEvento = de.detEvento.descEvento;
    para.detEvento.SetxCondUso(de.detEvento.xCondUso());
    para.detEvento.xCorrecao = de.detEvento.xCorrecao;
    para.tpEvento = teCCe;
  }
  return EnviarEvento(ALote);
}

// The model is not a parameter: the range is voided for the model in the settings.
bool TVexoNFe::Inutilizar(const std::string& ACNPJ, const std::string& AJustificativa, int Ano, int Serie,
                          int NumeroInicial, int NumeroFinal) {
  FWebServices->Inutiliza(ACNPJ, AJustificativa, Ano, Configuracoes().Geral().ModeloDFCodigo(), Serie, NumeroInicial,
                          NumeroFinal);
  return true;
}

bool TVexoNFe::AdministrarCSC(const std::string& ARaizCNPJ, TvuzIndOperacao AIndOperacao, int AIdCSC,
                              const std::string& ACodigoCSC) {
  TAdministrarCSCNFCe& servico = FWebServices->AdministrarCSCNFCe;
  servico.RaizCNPJ = ARaizCNPJ;
  servico.indOP = AIndOperacao;
  servico.idCsc = AIdCSC;
  servico.codigoCsc = ACodigoCSC;
  const bool resultado = servico.Executar();
  if (!resultado) GerarException(servico.Msg);
  return resultado;
}

// Sets all the search fields, empty ones too, because the service object is reused and a value
// left from an earlier search would change the next one.
bool TVexoNFe::Distribuicao(int AcUFAutor, const std::string& ACNPJCPF, const std::string& AultNSU,
                            const std::string& ANSU, const std::string& AchNFe) {
  TDistribuicaoDFe& servico = FWebServices->DistribuicaoDFe;
  servico.cUFAutor = AcUFAutor;
  servico.CNPJCPF = ACNPJCPF;
  servico.ultNSU = AultNSU;
  servico.NSU = ANSU;
  servico.chNFe = AchNFe;
  const bool resultado = servico.Executar();
  if (!resultado) GerarException(servico.Msg);
  return resultado;
}

bool TVexoNFe::DistribuicaoDFe(int AcUFAutor, const std::string& ACNPJCPF, const std::string& AultNSU,
                               const std::string& ANSU, const std::string& AchNFe) {
  return Distribuicao(AcUFAutor, ACNPJCPF, AultNSU, ANSU, AchNFe);
}

// This search and the two after it each fill one of last NSU, NSU or key and pass the other two
// empty.
bool TVexoNFe::DistribuicaoDFePorUltNSU(int AcUFAutor, const std::string& ACNPJCPF, const std::string& AultNSU) {
  return Distribuicao(AcUFAutor, ACNPJCPF, AultNSU, "", "");
}

bool TVexoNFe::DistribuicaoDFePorNSU(int AcUFAutor, const std::string& ACNPJCPF, const std::string& ANSU) {
  return Distribuicao(AcUFAutor, ACNPJCPF, "", ANSU, "");
}

bool TVexoNFe::DistribuicaoDFePorChaveNFe(int AcUFAutor, const std::string& ACNPJCPF, const std::string& AchNFe) {
  return Distribuicao(AcUFAutor, ACNPJCPF, "", "", AchNFe);
}

// ============================================================ printing and mail
TVexoDFeDANFeReport* TVexoNFe::DANFEAssociado() {
  if (FDANFE == nullptr) GerarException("Componente DANFE não associado.");
  return FDANFE;
}

void TVexoNFe::ImprimirEvento() {
  if (TVexoDFeDANFeReport* danfe = DANFEAssociado()) danfe->ImprimirEVENTO();
}

void TVexoNFe::ImprimirEventoPDF() {
  if (TVexoDFeDANFeReport* danfe = DANFEAssociado()) danfe->ImprimirEVENTOPDF();
}

void TVexoNFe::ImprimirInutilizacao() {
  if (TVexoDFeDANFeReport* danfe = DANFEAssociado()) danfe->ImprimirINUTILIZACAO();
}

void TVexoNFe::ImprimirInutilizacaoPDF() {
  if (TVexoDFeDANFeReport* danfe = DANFEAssociado()) danfe->ImprimirINUTILIZACAOPDF();
}

void TVexoNFe::EnviarEmail(const std::string& sPara, const std::string& sAssunto, const TStringList* sMensagem,
                           const TStringList* sCC, const TStringList* Anexos, std::istream* StreamNFe,
                           const std::string& NomeArq, const TStringList* sReplyTo) {
  SetStatus(stNFeEmail);
  // The guard's destructor returns the status to idle both on a normal end and when sending
  // raises. The status handler then runs inside a destructor, so it must not raise.
  struct TVoltarAoOcioso {
    TVexoNFe& NFe;
    ~TVoltarAoOcioso() { NFe.SetStatus(stIdle); }
  } ocioso{*this};
  TVexoDFe::EnviarEmail(sPara, sAssunto, sMensagem, sCC, Anexos, StreamNFe, NomeArq, sReplyTo);
}

void TVexoNFe::EnviarEmailEvento(const std::string& sPara, const std::string& sAssunto,
                                 const TStringList* sMensagem, const TStringList* sCC, const TStringList* Anexos,
                                 const TStringList* sReplyTo) {
  // The PDF is added to a copy, leaving the caller's list of attachments unchanged.
  TStringList anexos;
  if (Anexos != nullptr) anexos.Assign(*Anexos);
  std::stringstream xml;
  GravarStream(xml);
  // The PDF has to be produced before its path is read from the report below.
  ImprimirEventoPDF();
  if (FDANFE != nullptr) anexos.Add(FDANFE->ArquivoPDF());
  // Without an event the identifier is empty and the attachment is called just
  // "-procEventoNFe.xml"; otherwise the digits of the identifier come first.
  const std::string id = FEventoNFe->Evento.Count() > 0 ? FEventoNFe->Evento.Items(0)->InfEvento.id : "";
  EnviarEmail(sPara, sAssunto, sMensagem, sCC, &anexos, &xml, OnlyNumber(id) + "-procEventoNFe.xml", sReplyTo);
}
