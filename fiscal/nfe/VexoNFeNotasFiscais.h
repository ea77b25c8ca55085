// VexoNFeNotasFiscais: the documents of the NF-e component. Each NotaFiscal
// owns one in-memory document with its writer and reader and the texts made
// from it (generated, signed, alerts, validation errors, the file it was
// saved to); TNotasFiscais is the component's list of them, with the
// operations over all of them and the loading of saved files.
#pragma once

#include <sstream>
#include <string>

#include "fiscal/base/VexoBase.h"
#include "fiscal/nfe/model/vuzNFe.h"
#include "fiscal/nfe/model/vuzNFeR.h"
#include "fiscal/nfe/model/vuzNFeW.h"

class TVexoNFe;
class TConfiguracoesNFe;
class TNotasFiscais;
class TVexoDFeDANFeReport;

class NotaFiscal {
public:
  // Presets the document from the component's configuration (model,
  // layout, environment, emission type) and the linked printer.
  explicit NotaFiscal(TNotasFiscais& AColecao);
  NotaFiscal(const NotaFiscal&) = delete;
  NotaFiscal& operator=(const NotaFiscal&) = delete;

  TNFe NFe;
  TNFeW NFeW{NFe};
  TNFeR NFeR{NFe};

  std::string Alertas;                // the writer's alerts of the last generation
  std::string ErroValidacao;          // short validation or signature error
  std::string ErroValidacaoCompleto;  // the same with the validator's text
  std::string ErroRegrasdeNegocios;
  std::string NomeArq;                // the file last written or loaded

  TConfiguracoesNFe& Configuracoes() const;

  // The last XML generated, signed, loaded or assembled, UTF-8 with its
  // declaration. Setting it keeps XMLAssinado equal to it when it holds a
  // signature, empty otherwise.
  const std::string& XMLOriginal() const { return FXMLOriginal; }
  void SetXMLOriginal(const std::string& AValue);
  // The signed XML; a document not signed yet is signed first.
  const std::string& XMLAssinado();
  // XMLOriginal; setting it reads the text into the document (LerXML).
  const std::string& XML() const { return FXMLOriginal; }
  void SetXML(const std::string& AValue) { LerXML(AValue); }

  bool Confirmada() const;
  bool Processada() const;
  bool Cancelada() const;
  int cStat() const { return NFe.procNFe.cStat; }
  const std::string& Msg() const { return NFe.procNFe.xMotivo; }
  // The 44-digit access key (the digits of infNFe.ID).
  std::string NumID() const;

  // Writes the document (the access key computed); the XML.
  std::string GerarXML();
  // Signs, reads the signature back into the document and, for an NFC-e,
  // adds the QR code and the consultation address outside the signed
  // element; saves the signed text when the configuration asks.
  void Assinar();
  // Schema validation of the NFe element; raises EVexoNFeException.
  void Validar();
  // The signed text passed the schema as it stands: the send takes it so,
  // neither signed nor validated again.
  bool AssinadaEValidada() const { return FValidada; }
  // False, with ErroValidacao, when the signature does not verify.
  bool VerificarAssinatura();
  // Reads the text into the document; XMLOriginal takes it.
  bool LerXML(const std::string& AXML);

  // The tax authority's business rules checked on the document here, before
  // it is sent: true when none is broken. ErroRegrasdeNegocios gets a line
  // of the authority's code and text for each broken rule. `Agora` stands
  // for the clock.
  bool ValidarRegrasdeNegocios();
  bool ValidarRegrasdeNegocios(TDateTime Agora);
  // The access key (infNFe.ID) is made of the document's own fields (the
  // check digit aside).
  bool ValidarConcatChave() const;

  bool GravarXML(const std::string& NomeArquivo = "", const std::string& PathArquivo = "");
  bool GravarStream(std::stringstream& AStream);
  // NumID + "-nfe.xml".
  std::string CalcularNomeArquivo() const;
  // The document folder, with a trailing delimiter.
  std::string CalcularPathArquivo();
  std::string CalcularNomeArquivoCompleto(const std::string& NomeArquivo = "", const std::string& PathArquivo = "");

  // ---- the INI exchange form (VexoNFeNotasFiscaisIni.cpp)
  // Reads INI content, or the INI file it names, into the document (which
  // is not cleared first) and generates the XML; true. Every failure raises:
  // a text that is neither, a missing file, a date or a required integer
  // that does not read. What was read before the failure stays.
  bool LerArqIni(const std::string& AIniString);
  // The document as INI text; a document without a valid access key (never
  // generated) raises EVexoNFeException.
  std::string GerarNFeIni();

  // ---- the TXT form (VexoNFeNotasFiscaisTXT.cpp)
  // Generates the XML and, in the same pass, the TXT records of the
  // document's layout version (empty for a version without records).
  std::string GerarTXT();
  // Generates the TXT, then writes it under the XML file's name of the key
  // just computed (CalcularNomeArquivoCompleto) with the extension ".txt",
  // in the ANSI code page; the folder is created. A write failure goes
  // through the component's GerarException: false when handled.
  bool GravarTXT(const std::string& NomeArquivo = "", const std::string& PathArquivo = "");

  void Imprimir();
  void ImprimirPDF();
  bool ImprimirPDF(std::stringstream& AStream);
  void EnviarEmail(const std::string& sPara, const std::string& sAssunto, const TStringList* sMensagem = nullptr,
                   bool EnviaPDF = true, const TStringList* sCC = nullptr, const TStringList* Anexos = nullptr,
                   const TStringList* sReplyTo = nullptr);

private:
  TVexoNFe& Componente() const;
  TVexoDFeDANFeReport& DANFE() const;
  // Runs the writer with the configuration's options, the TXT form too when
  // asked; the XML becomes XMLOriginal.
  void Gerar(bool ComTXT);
  // The text with the NFC-e's supplementary group (QR code and
  // consultation address) right after infNFe.
  std::string ComInfNFeSupl(const std::string& Texto);
  bool QRCodeLevaODigest() const;
  // The QR code and the consultation address into infNFeSupl.
  void PreencherInfNFeSupl();

  TNotasFiscais& FColecao;
  std::string FXMLOriginal;
  std::string FXMLAssinado;
  bool FValidada = false;
};

class TNotasFiscais : public TVexoObjectList<NotaFiscal> {
public:
  explicit TNotasFiscais(TVexoNFe& AOwner);

  TVexoNFe& Owner() const { return FOwner; }
  TConfiguracoesNFe& Configuracoes() const;

  NotaFiscal* Add();
  NotaFiscal* Insert(int Index);
  // The loaded document of the key's digits, or null.
  NotaFiscal* NotaDaChave(const std::string& Chave) const;

  void GerarNFe();
  void Assinar();
  void Validar();  // the first failure raises
  bool VerificarAssinatura(std::string& Erros);
  // Each document's business rules; Erros gathers the texts of the
  // documents that break any. True when none does.
  bool ValidarRegrasdeNegocios(std::string& Erros);
  bool ValidarRegrasdeNegocios(std::string& Erros, TDateTime Agora);

  void Imprimir();
  void ImprimirCancelado();
  void ImprimirResumido();
  void ImprimirPDF();
  bool ImprimirPDF(std::stringstream& AStream);
  void ImprimirResumidoPDF();
  bool ImprimirResumidoPDF(std::stringstream& AStream);

  // Every document of the file (nfeProc, procNFe or NFe elements one after
  // another); the added documents take the file's name in NomeArq. True
  // when the list holds a document afterwards.
  bool LoadFromFile(const std::string& CaminhoArquivo, bool AGerarNFe = false);
  bool LoadFromStream(std::istream& AStream, bool AGerarNFe = false);
  bool LoadFromString(const std::string& AXMLString, bool AGerarNFe = false);
  // Each document into its own file; the first failure ends it.
  bool GravarXML(const std::string& PathNomeArquivo = "");

  // A new document read from INI content or an INI file (LerArqIni); the
  // document stays in the list when the reading fails.
  bool LoadFromIni(const std::string& AIniString);
  // The first document as INI text; "" for an empty list.
  std::string GerarIni();
  // Every document's TXT into one file, after a line "NOTA FISCAL|" and the
  // number of documents, each followed by an empty line; without a name,
  // "NFe.TXT" in the configured folder (which must exist). False for an
  // empty list.
  bool GravarTXT(const std::string& APathNomeArquivo = "");

private:
  TVexoDFeDANFeReport& DANFE() const;

  TVexoNFe& FOwner;
};
