/*
 * Carries fiscal notes from data to signed XML, and on to validation, files, print and mail. A
 * note holds its data in NFe and its text in FXMLOriginal, with FXMLAssinado filled only while
 * that text is signed; SetXMLOriginal is the one place here that changes the two texts. Assinar
 * writes the XML again from the data, so changes to NFe belong before it, and Validar after it.
 * The list creates the notes, splits loaded text into them and repeats the operations over them in
 * order.
 */
#include "fiscal/nfe/VexoNFeNotasFiscais.h"

#include "fiscal/base/StrUtilsEx.h"
#include "fiscal/base/VexoUtil.h"
#include "fiscal/dfe/VexoDFeUtil.h"
#include "fiscal/nfe/VexoNFe.h"
#include "fiscal/nfe/VexoNFeDANFEClass.h"
#include "fiscal/nfe/model/vuzLayoutTXT.h"

// ============================================================ NotaFiscal
NotaFiscal::NotaFiscal(TNotasFiscais& AColecao) : FColecao(AColecao) {
  // The defaults are taken from the settings once, when the note is created. Gerar reads the
  // writer's options afresh, but does not refresh model, version, environment or emission type
  // from the settings.
  TConfiguracoesNFe& conf = Configuracoes();
  TIde& ide = NFe.Ide;
  ide.modelo = conf.Geral().ModeloDFCodigo();
  NFe.infNFe.Versao = VersaoDFToDbl(conf.Geral().VersaoDF());
  ide.tpNF = tnSaida;
  ide.indPag = ipVista;
  ide.verProc = "VexoNFe";
  ide.tpAmb = conf.WebServices().Ambiente;
  ide.tpEmis = conf.Geral().FormaEmissao;
  // Without a report attached, tpImp keeps its own initial value.
  if (TVexoDFeDANFeReport* danfe = Componente().DANFE()) ide.tpImp = danfe->TipoDANFE();
  NFe.Emit.EnderEmit.xPais = "BRASIL";
  NFe.Emit.EnderEmit.cPais = 1058;
  NFe.Emit.EnderEmit.nro = "SEM NUMERO";
  NFe.Dest.EnderDest.xPais = "BRASIL";
  NFe.Dest.EnderDest.cPais = 1058;
}

TVexoNFe& NotaFiscal::Componente() const { return FColecao.Owner(); }

TConfiguracoesNFe& NotaFiscal::Configuracoes() const { return Componente().Configuracoes(); }

TVexoDFeDANFeReport& NotaFiscal::DANFE() const {
  TVexoDFeDANFeReport* danfe = Componente().DANFE();
  if (danfe == nullptr)
    throw EVexoNFeException("Componente DA" + Componente().GetNomeModeloDFe() + " não associado.");
  return *danfe;
}

void NotaFiscal::SetXMLOriginal(const std::string& AValue) {
  // New text has not been validated, whatever held for the old one. An empty FXMLAssinado is how
  // XMLAssinado, Validar and VerificarAssinatura recognise an unsigned note.
  FValidada = false;
  FXMLOriginal = ConverteXMLtoUTF8(AValue);
  if (XmlEstaAssinado(FXMLOriginal))
    FXMLAssinado = FXMLOriginal;
  else
    FXMLAssinado.clear();
}

const std::string& NotaFiscal::XMLAssinado() {
  // Reading the signed text can thus start a whole signing, with its certificate check, its
  // exceptions and the saving of the file.
  if (FXMLAssinado.empty()) Assinar();
  return FXMLAssinado;
}

bool NotaFiscal::Confirmada() const { return TVexoNFe::CstatConfirmada(NFe.procNFe.cStat); }
bool NotaFiscal::Processada() const { return TVexoNFe::CstatProcessado(NFe.procNFe.cStat); }
bool NotaFiscal::Cancelada() const { return TVexoNFe::CstatCancelada(NFe.procNFe.cStat); }
std::string NotaFiscal::NumID() const { return OnlyNumber(NFe.infNFe.ID); }

std::string NotaFiscal::GerarXML() {
  Gerar(false);
  return FXMLOriginal;
}

void NotaFiscal::Gerar(bool ComTXT) {
  // Remembered because the ID may differ after GerarXml. When it does, a file name already set is
  // rebuilt from the new ID in the same folder, so the note does not stay under the name of its
  // former key.
  const std::string idAnterior = NFe.infNFe.ID;
  TConfiguracoesNFe& conf = Configuracoes();
  TGeradorOpcoes& opcoes = NFeW.Gerador.Opcoes;
  opcoes.FormatoAlerta = conf.Geral().FormatoAlerta();
  opcoes.RetirarAcentos = conf.Geral().RetirarAcentos;
  opcoes.RetirarEspacos = conf.Geral().RetirarEspacos;
  opcoes.IdentarXML = conf.Geral().IdentarXML;
  NFeW.Opcoes.NormatizarMunicipios = conf.Arquivos().NormatizarMunicipios;
  NFeW.Opcoes.PathArquivoMunicipios = conf.Arquivos().PathArquivoMunicipios;
  NFeW.Opcoes.CamposFatObrigatorios = conf.Geral().CamposFatObrigatorios;
  NFeW.Opcoes.ForcarGerarTagRejeicao938 = conf.Geral().ForcarGerarTagRejeicao938;
  NFeW.Opcoes.GerarTXTSimultaneamente = ComTXT;
  // The layout is loaded only when the TXT form is wanted; otherwise the writer gets an empty one.
  NFeW.Opcoes.LayoutTXT = ComTXT ? CarregarLayoutTXT(CopyNativeString(NFe.infNFe.VersaoStr(), 9, 4)) : "";
  NFeW.Gerador.TimeZoneConf = &conf.WebServices().TimeZoneConf;
  NFeW.IdCSRT = conf.RespTec().IdCSRT;
  NFeW.CSRT = conf.RespTec().CSRT;

  NFeW.GerarXml();
  SetXMLOriginal(NFeW.Gerador.ArquivoFormatoXML);
  if (!NomeArq.empty() && idAnterior != NFe.infNFe.ID)
    NomeArq = CalcularNomeArquivoCompleto("", ExtractFilePath(NomeArq));
  // Kept for Validar, which puts these alerts ahead of the schema error.
  Alertas = NFeW.Gerador.ListaDeAlertas.Text();
}

void NotaFiscal::Assinar() {
  TVexoNFe& nfe = Componente();
  // A handler for OnAntesDeAssinar switches this check off: the certificate is compared with the
  // issuer only when none is set.
  if (!nfe.OnAntesDeAssinar()) nfe.SSL().ValidarCNPJCertificado(NFe.Emit.CNPJCPF);
  const bool nfce = NFe.Ide.modelo == 65;
  // The QR code needs the shop's CSC: without it nothing is signed.
  if (nfce) nfe.VerificarCSC();

  // The writer writes no signature of an earlier signing.
  NFe.signature.Clear();
  // Signing starts from the current fields, not from the text held so far, so what is signed
  // matches NFe.
  Gerar(false);
  // A QR code that does not carry the digest goes in before signing: the
  // document is then signed once, as it is sent.
  const bool qrCodeAntes = nfce && !QRCodeLevaODigest();
  std::string comQRCode;
  if (qrCodeAntes) {
    PreencherInfNFeSupl();
    comQRCode = ComInfNFeSupl(FXMLOriginal);
  }

  const std::string assinado = nfe.SSL().Assinar(qrCodeAntes ? comQRCode : FXMLOriginal, "NFe", "infNFe");
  SetXMLOriginal(assinado);
  // The signature closes the document: its values are read from there.
  const std::string_view bloco = std::string_view(assinado).substr(std::min(assinado.rfind("<Signature "), assinado.size()));
  // Without a signature block rfind gives npos, which the min turns into the length of the text;
  // the view is then empty instead of substr throwing.
  TSignature& assinatura = NFe.signature;
  assinatura.URI = RetornarConteudoEntre(bloco, "Reference URI=\"", "\"");
  assinatura.DigestValue = RetornarConteudoEntre(bloco, "<DigestValue>", "</DigestValue>");
  assinatura.SignatureValue = RetornarConteudoEntre(bloco, "<SignatureValue>", "</SignatureValue>");
  assinatura.X509Certificate = RetornarConteudoEntre(bloco, "<X509Certificate>", "</X509Certificate>");

  // These forms of the QR code use DigestValue, which is known only now that the signature has
  // been read back.
  if (nfce && !qrCodeAntes) {
    PreencherInfNFeSupl();
    SetXMLOriginal(ComInfNFeSupl(assinado));
  }

  TArquivosConfNFe& arquivos = Configuracoes().Arquivos();
  // A signed note is saved at once, unless only processed ones are wanted. A name computed here is
  // used for this file but not kept in NomeArq.
  if (arquivos.Salvar && !arquivos.SalvarApenasNFeProcessadas)
    nfe.Gravar(NomeArq.empty() ? CalcularNomeArquivoCompleto() : NomeArq, FXMLAssinado);
}

// The QR code of version 1 and the offline form of version 2 carry the
// signature's digest.
bool NotaFiscal::QRCodeLevaODigest() const {
  // The configured version is first adjusted to the layout of the note. Version 2 with normal
  // emission gives false, so Assinar inserts the code before signing; version 2 offline gives
  // true, and the code goes in afterwards.
  bool ok = false;
  const TvuzVersaoQrCode versao = TVexoNFe::AjustarVersaoQRCode(Configuracoes().Geral().VersaoQRCode,
                                                                DblToVersaoDF(ok, NFe.infNFe.GetVersao()));
  return versao < veqr200 || NFe.Ide.tpEmis == teOffLine;
}

void NotaFiscal::PreencherInfNFeSupl() {
  TVexoNFe& nfe = Componente();
  const TIde& ide = NFe.Ide;
  // A foreign identification takes precedence over the CNPJ or CPF.
  const std::string destinatario = Trim(NFe.Dest.idEstrangeiro.empty() ? NFe.Dest.CNPJCPF : NFe.Dest.idEstrangeiro);
  const double versao = NFe.infNFe.GetVersao();
  NFe.infNFeSupl.qrCode = nfe.GetURLQRCode(ide.cUF, ide.tpAmb, NumID(), destinatario, ide.dEmi, NFe.Total.ICMSTot.vNF,
                                           NFe.Total.ICMSTot.vICMS, NFe.signature.DigestValue, versao);
  // The consultation address is filled from layout 4.00 on and left empty for older ones.
  NFe.infNFeSupl.urlChave = versao >= 4.00 ? nfe.GetURLConsultaNFCe(ide.cUF, ide.tpAmb, versao) : "";
}

// The group goes right after the signed element (before the signature,
// when there is one), replacing an earlier one: the signed element is not
// written again, so a signature stays valid whatever the writer's options.
std::string NotaFiscal::ComInfNFeSupl(const std::string& Texto) {
  const std::string grupo = NFeW.GerarXmlInfNFeSupl();
  const size_t fimInfNFe = Texto.find("</infNFe>");
  if (fimInfNFe == std::string::npos) return Texto;
  // Nine is the length of the closing tag. If the tag starts at 100, inicio is 109; a signature
  // also at 109 makes the replaced span empty, a plain insertion, while one at 300 means the 191
  // characters between are replaced. When either end is not found, the text goes back unchanged.
  const size_t inicio = fimInfNFe + 9;
  size_t fim = Texto.find("<Signature", inicio);
  if (fim == std::string::npos) fim = Texto.find("</NFe>", inicio);
  if (fim == std::string::npos) return Texto;
  std::string resultado = Texto;
  resultado.replace(inicio, fim - inicio, grupo);
  return resultado;
}

void NotaFiscal::Validar() {
  TVexoNFe& nfe = Componente();
  // The signed text is preferred, as it is the one to be sent; the original serves only while
  // there is no signature.
  const std::string& texto = FXMLAssinado.empty() ? FXMLOriginal : FXMLAssinado;
  bool ok = false;
  const TvuzVersaoDF versao = DblToVersaoDF(ok, NFe.infNFe.GetVersao());
  const TvuzModeloDF modelo = StrToModeloDF(ok, IntToStr(NFe.Ide.modelo));
  const TLayOut layout = TVexoNFe::EhAutorizacao(versao, modelo, NFe.Ide.cUF) ? LayNfeAutorizacao : LayNfeRecepcao;

  // Only the NFe element goes to the schema, so a note loaded inside a processed envelope is
  // checked without its protocol.
  const std::string elemento = ObterDFeXML(texto, "NFe", CNameSpaceNFe);
  std::string erro;
  bool valido = false;
  if (elemento.empty())
    erro = "NFe não encontrada no XML";
  else
    valido = nfe.SSL().Validar(elemento, nfe.GerarNomeArqSchema(layout, NFe.infNFe.GetVersao()), erro);
  if (valido) {
    // Text that passes unsigned returns without an error but does not mark the note as validated.
    FValidada = !FXMLAssinado.empty();
    return;
  }

  ErroValidacao = "Falha na validação dos dados da nota: " + IntToStr(NFe.Ide.nNF) + "\r\n" + Alertas;
  ErroValidacaoCompleto = ErroValidacao + "\r\n" + erro;
  // Both messages stay in the note whichever is thrown; the setting only decides whether the
  // exception shows the schema detail.
  throw EVexoNFeException(Configuracoes().Geral().ExibirErroSchema ? ErroValidacaoCompleto : ErroValidacao);
}

// Unlike Validar, an invalid signature is told by the result and ErroValidacao, not by an
// exception raised here.
bool NotaFiscal::VerificarAssinatura() {
  const std::string elemento =
      ObterDFeXML(FXMLAssinado.empty() ? FXMLOriginal : FXMLAssinado, "NFe", CNameSpaceNFe);
  std::string erro;
  bool valido = false;
  if (elemento.empty())
    erro = "NFe não encontrada no XML";
  else
    valido = Componente().SSL().VerificarAssinatura(elemento, erro, "infNFe");
  if (!valido) ErroValidacao = "Falha na validação da assinatura da nota: " + IntToStr(NFe.Ide.nNF) + "\r\n" + erro;
  return valido;
}

bool NotaFiscal::LerXML(const std::string& AXML) {
  // The reader decodes each value itself: the text goes to it as UTF-8,
  // entities and all, so that a value holding "&lt;" or "&amp;" reads right.
  const std::string texto = DecodificarXML(AXML);
  SetXMLOriginal(texto);
  // Only the reader's copy loses the namespace. The stored text keeps it, because the element is
  // later looked up under that namespace and a signature covers the text as it stands.
  NFeR.Leitor.Arquivo = FastStringReplace(texto, " xmlns=\"" + std::string(CNameSpaceNFe) + "\"", "");
  return NFeR.LerXml();
}

bool NotaFiscal::GravarXML(const std::string& NomeArquivo, const std::string& PathArquivo) {
  // XML is written only when there is none yet. Fields changed since then reach the file only
  // after another GerarXML or Assinar.
  if (FXMLOriginal.empty()) GerarXML();
  NomeArq = CalcularNomeArquivoCompleto(NomeArquivo, PathArquivo);
  return Componente().Gravar(NomeArq, FXMLOriginal);
}

bool NotaFiscal::GravarStream(std::stringstream& AStream) {
  if (FXMLOriginal.empty()) GerarXML();
  // str empties the buffer and clear resets the error flags; a stream already read to its end
  // needs both before it can be written again.
  AStream.str("");
  AStream.clear();
  AStream << FXMLOriginal;
  return true;
}

std::string NotaFiscal::CalcularNomeArquivo() const {
  const std::string id = NumID();
  // Without digits in the ID, every such note would be saved as "-nfe.xml", one over the other.
  if (id.empty()) throw EVexoNFeException("ID Inválido. Impossível Salvar XML");
  return id + "-nfe.xml";
}

std::string NotaFiscal::CalcularPathArquivo() {
  TArquivosConfNFe& arquivos = Configuracoes().Arquivos();
  // The dated folder follows the issue date or today, as the setting says.
  const TDateTime data = arquivos.EmissaoPathNFe ? NFe.Ide.dEmi : Now();
  return PathWithDelim(arquivos.GetPathNFe(data, NFe.Emit.CNPJCPF, NFe.Emit.IE, NFe.Ide.modelo));
}

std::string NotaFiscal::CalcularNomeArquivoCompleto(const std::string& NomeArquivo, const std::string& PathArquivo) {
  const std::string nome = NomeArquivo.empty() ? CalcularNomeArquivo() : NomeArquivo;
  // A name that brings its own folder wins over PathArquivo: "d:/a/n.xml" is returned as it is,
  // while "n.xml" goes into PathArquivo or, failing that, into the computed folder.
  if (!ExtractFilePath(nome).empty()) return nome;
  return (PathArquivo.empty() ? CalcularPathArquivo() : PathWithDelim(PathArquivo)) + nome;
}

void NotaFiscal::Imprimir() { DANFE().ImprimirDANFE(&NFe); }

void NotaFiscal::ImprimirPDF() { DANFE().ImprimirDANFEPDF(&NFe); }

bool NotaFiscal::ImprimirPDF(std::stringstream& AStream) {
  // Fetched before the stream is emptied, so that a missing report throws with the caller's
  // contents still in place.
  TVexoDFeDANFeReport& danfe = DANFE();
  AStream.str("");
  AStream.clear();
  danfe.ImprimirDANFEPDF(AStream, &NFe);
  return true;
}

void NotaFiscal::EnviarEmail(const std::string& sPara, const std::string& sAssunto, const TStringList* sMensagem,
                             bool EnviaPDF, const TStringList* sCC, const TStringList* Anexos,
                             const TStringList* sReplyTo) {
  TVexoNFe& nfe = Componente();
  if (nfe.MAIL() == nullptr) throw EVexoNFeException("Componente VexoMail não associado");
  TStringList anexos;
  // Works on a copy, so the PDF added below does not turn up in the caller's list.
  if (Anexos != nullptr) anexos.Assign(*Anexos);
  std::stringstream xml;
  GravarStream(xml);
  // With no report attached the mail goes out without the PDF and raises no error for it.
  if (EnviaPDF && nfe.DANFE() != nullptr) {
    nfe.DANFE()->ImprimirDANFEPDF(&NFe);
    anexos.Add(nfe.DANFE()->ArquivoPDF());
  }
  nfe.EnviarEmail(sPara, sAssunto, sMensagem, sCC, &anexos, &xml, NumID() + "-nfe.xml", sReplyTo);
}

// ============================================================ TNotasFiscais
TNotasFiscais::TNotasFiscais(TVexoNFe& AOwner) : FOwner(AOwner) {}

TConfiguracoesNFe& TNotasFiscais::Configuracoes() const { return FOwner.Configuracoes(); }

NotaFiscal* TNotasFiscais::Add() {
  auto* nota = new NotaFiscal(*this);
  TVexoObjectList<NotaFiscal>::Add(nota);
  return nota;
}

NotaFiscal* TNotasFiscais::Insert(int Index) {
  auto* nota = new NotaFiscal(*this);
  try {
    // If the insertion throws, the list has not taken the note, so it is deleted here before the
    // exception goes on.
    TVexoObjectList<NotaFiscal>::Insert(Index, nota);
  } catch (...) {
    delete nota;
    throw;
  }
  return nota;
}

NotaFiscal* TNotasFiscais::NotaDaChave(const std::string& Chave) const {
  // The key may come with a prefix or punctuation, as only its digits are compared. An empty key
  // finds nothing, even though a note without an ID also has empty digits.
  const std::string digitos = OnlyNumber(Chave);
  for (NotaFiscal* nota : *this)
    if (!digitos.empty() && nota->NumID() == digitos) return nota;
  return nullptr;
}

void TNotasFiscais::GerarNFe() {
  for (NotaFiscal* nota : *this) nota->GerarXML();
}

void TNotasFiscais::Assinar() {
  // An exception ends the loop at the failing note: those before it stay signed and those after it
  // are not reached. Generation and validation of the list behave the same way.
  for (NotaFiscal* nota : *this) nota->Assinar();
}

void TNotasFiscais::Validar() {
  for (NotaFiscal* nota : *this) nota->Validar();
}

bool TNotasFiscais::VerificarAssinatura(std::string& Erros) {
  Erros.clear();
  // An empty list is reported as a failure; the loop alone would have let it pass as all valid.
  if (Count() == 0) {
    Erros = "Nenhuma " + FOwner.GetNomeModeloDFe() + " carregada";
    return false;
  }
  bool todas = true;
  for (NotaFiscal* nota : *this) {
    // All notes are checked even after a failure, so that Erros gathers the message of each bad
    // one.
    if (nota->VerificarAssinatura()) continue;
    todas = false;
    Erros += nota->ErroValidacao + "\r\n";
  }
  return todas;
}

TVexoDFeDANFeReport& TNotasFiscais::DANFE() const {
  if (FOwner.DANFE() == nullptr) throw EVexoNFeException("Componente DANFE não associado.");
  return *FOwner.DANFE();
}

void TNotasFiscais::Imprimir() { DANFE().ImprimirDANFE(); }
void TNotasFiscais::ImprimirCancelado() { DANFE().ImprimirDANFECancelado(); }
void TNotasFiscais::ImprimirResumido() { DANFE().ImprimirDANFEResumido(); }
void TNotasFiscais::ImprimirPDF() { DANFE().ImprimirDANFEPDF(); }
void TNotasFiscais::ImprimirResumidoPDF() { DANFE().ImprimirDANFEResumidoPDF(); }

bool TNotasFiscais::ImprimirPDF(std::stringstream& AStream) {
  TVexoDFeDANFeReport& danfe = DANFE();
  AStream.str("");
  AStream.clear();
  danfe.ImprimirDANFEPDF(AStream);
  return true;
}

bool TNotasFiscais::ImprimirResumidoPDF(std::stringstream& AStream) {
  TVexoDFeDANFeReport& danfe = DANFE();
  AStream.str("");
  AStream.clear();
  danfe.ImprimirDANFEResumidoPDF(AStream);
  return true;
}

bool TNotasFiscais::LoadFromFile(const std::string& CaminhoArquivo, bool AGerarNFe) {
  // Only notes added by this load take the path; those already in the list keep their names.
  const int antes = Count();
  const bool resultado = LoadFromString(ReadFileBytes(CaminhoArquivo), AGerarNFe);
  for (int i = antes; i < Count(); ++i) Items(i)->NomeArq = CaminhoArquivo;
  return resultado;
}

bool TNotasFiscais::LoadFromStream(std::istream& AStream, bool AGerarNFe) {
  // Error flags left by an earlier read would make seekg fail, so they are cleared before going
  // back to the start.
  AStream.clear();
  AStream.seekg(0);
  std::stringstream texto;
  texto << AStream.rdbuf();
  return LoadFromString(texto.str(), AGerarNFe);
}

bool TNotasFiscais::LoadFromString(const std::string& AXMLString, bool AGerarNFe) {
  // Decoded once, by the declaration at its start, for every document it holds.
  std::string resto = RemoverDeclaracaoXML(DecodificarXML(AXMLString));
  // Each pass cuts one document off the front, until no closing NFe tag is left. Two envelopes in
  // a row give two passes, and the trimmed remainder is then empty.
  while (resto.find("</NFe>") != std::string::npos) {
    // The envelope's end is looked for before the bare note's, so that the protocol after </NFe>
    // stays with its document. The 10 and the 6 are the lengths of the closing tags, putting fim
    // just past them.
    size_t fim = resto.find("</nfeProc>");
    if (fim != std::string::npos) {
      fim += 10;
    } else if ((fim = resto.find("</procNFe>")) != std::string::npos) {
      fim += 10;
    } else {
      fim = resto.find("</NFe>") + 6;
    }
    const std::string documento = resto.substr(0, fim);
    resto = Trim(resto.substr(fim));
    NotaFiscal* nota = Add();
    nota->LerXML(documento);
    // This replaces the text just read with one written from the fields; a caller who needs the
    // document as it was received passes false.
    if (AGerarNFe) nota->GerarXML();
  }
  return Count() > 0;
}

bool TNotasFiscais::GravarXML(const std::string& PathNomeArquivo) {
  // Given only a folder, such as "c:/notas/", the name part is empty and each note is named after
  // its ID. The first note that cannot be saved ends the loop, leaving the earlier files written.
  for (NotaFiscal* nota : *this)
    if (!nota->GravarXML(ExtractFileName(PathNomeArquivo), ExtractFilePath(PathNomeArquivo))) return false;
  return true;
}
