/*
 * Gives fiscal-document components their common services: settings passed on to the SSL facade,
 * lookup of web service addresses and schema files by version, XML saved to disk, mail and error
 * reporting. A service lookup starts from a table section named by model, state and environment,
 * follows redirections until a URL turns up, and may then let the schema folder settle the
 * version. The table and the schema file list are cached in the object, so changes of settings or
 * folder have to reset them. XML is written at once or put in a queue, which the destructor
 * drains. Errors pass through the log handler, which can mark them as handled and so stop the
 * exception.
 */
#include "fiscal/dfe/VexoDFe.h"

#include "fiscal/base/StrUtilsEx.h"
#include "fiscal/base/VexoUtil.h"
#include "fiscal/dfe/VexoDFeException.h"

namespace {

// "4.00": the version as the table's keys write it.
std::string VersaoComDuasCasas(double Versao) { return FloatToString(Versao, '.', "0.00"); }

// Fiscal XML written as UTF-8 into the file, its folder made first; raises
// on failure.
void GravaXML(const std::string& arquivo, const std::string& ConteudoXML, bool ConteudoEhUTF8) {
  std::string conteudo = FastStringReplace(ConteudoXML, "<-><->", "");
  // Text flagged as UTF-8 that fails XmlEhUTF8 just gets the declaration in front. Everything
  // else, flagged text that passes the check included, goes through ConverteXMLtoUTF8.
  if (ConteudoEhUTF8 && !XmlEhUTF8(conteudo))
    conteudo = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + conteudo;
  else
    conteudo = ConverteXMLtoUTF8(conteudo);
  const std::string pasta = ExtractFilePath(arquivo);
  if (!DirectoryExists(pasta)) ForceDirectories(pasta);
  WriteToTXT(arquivo, conteudo, false, false);
}

bool SecaoVisitada(const std::string& Visitadas, const std::string& Secao) {
  TStringList nomes;
  nomes.Delimiter = ';';
  // Without this a TStringList also splits at spaces, and a section name containing one would
  // never be found whole.
  nomes.StrictDelimiter = true;
  nomes.SetDelimitedText(Visitadas);
  return nomes.IndexOf(Secao) >= 0;
}

}  // namespace

// FSSL has to exist before the body runs, because CriarConfiguracoes ends up writing into it. A
// call made from a constructor does not reach overrides in derived classes, so a descendant with
// its own configuration type must call CriarConfiguracoes again from its own constructor.
TVexoDFe::TVexoDFe(TVexoComponent* AOwner) : TVexoComponent(AOwner), FSSL(std::make_unique<TDFeSSL>()) {
  CriarConfiguracoes();
}

TVexoDFe::~TVexoDFe() {
  // Queued writes are finished before the members go away. An exception leaving a destructor would
  // end the program, so one raised by the wait or by the log handler is dropped here.
  try {
    AguardarRegistros();
  } catch (const std::exception&) {
  }
}

std::unique_ptr<TConfiguracoes> TVexoDFe::CreateConfiguracoes() { return std::make_unique<TConfiguracoes>(this); }

void TVexoDFe::CriarConfiguracoes() {
  FPConfiguracoes = CreateConfiguracoes();
  FPConfiguracoes->Name = "Configuracoes";
  AtualizarSSL();
  // The cached table came from the previous configuration; clearing the flag makes the next lookup
  // copy it from the new one.
  FPIniParams.Clear();
  FPIniParamsCarregado = false;
}

// The facade takes the settings it shares with the configuration.
void TVexoDFe::AtualizarSSL() {
  TCertificadosConf& certificados = FPConfiguracoes->Certificados();
  TWebServicesConf& webServices = FPConfiguracoes->WebServices();
  TGeralConf& geral = FPConfiguracoes->Geral();
  FSSL->SetURLPFX(certificados.URLPFX());
  FSSL->SetArquivoPFX(certificados.ArquivoPFX());
  FSSL->SetDadosPFX(certificados.DadosPFX());
  // The one value here taken from the component itself and not from the configuration.
  FSSL->NameSpaceURI = GetNameSpaceURI();
  FSSL->SetNumeroSerie(certificados.NumeroSerie());
  FSSL->SetSenha(certificados.Senha());
  FSSL->StorePath = certificados.StorePath();
  FSSL->ProxyHost = webServices.ProxyHost();
  FSSL->ProxyPort = webServices.ProxyPort();
  FSSL->ProxyUser = webServices.ProxyUser();
  FSSL->ProxyPass = webServices.ProxyPass();
  FSSL->TimeOut = webServices.TimeOut();
  FSSL->TimeOutPorThread = webServices.TimeOutPorThread();
  FSSL->SSLType = webServices.SSLType();
  FSSL->ArquivoCA = webServices.ArquivoCA();
  FSSL->VerificarCertificadoServidor = webServices.VerificarCertificadoServidor();
  FSSL->SetSSLCryptLib(geral.SSLCryptLib());
  FSSL->SetSSLHttpLib(geral.SSLHttpLib());
  FSSL->SetSSLXmlSignLib(geral.SSLXmlSignLib());
}

// ============================================================ services table
void TVexoDFe::LerParamsIni(bool ApenasSeNecessario) {
  // Passing false forces a new copy from the configuration, but LerParams itself runs again just
  // when the configuration's own table is empty.
  if (ApenasSeNecessario && FPIniParamsCarregado) return;
  TWebServicesConf& webServices = FPConfiguracoes->WebServices();
  if (webServices.Params().Count() == 0) webServices.LerParams();
  FPIniParams.SetStrings(webServices.Params());
  FPIniParamsCarregado = true;
}

// Versao goes in as the highest version accepted and comes out as the one found. An exact key
// wins, else the highest version below it: asked for 4.00 with keys for 2.00, 3.10 and 5.00, it
// picks 3.10. A missing section returns an empty string and leaves Versao untouched.
std::string TVexoDFe::LerServicoChaveDeParams(const std::string& NomeSessao, const std::string& NomeServico,
                                              double& Versao) {
  LerParamsIni(true);
  if (!FPIniParams.SectionExists(NomeSessao)) return "";

  const std::string prefixo = UpperCase(NomeServico) + "_";
  std::string chave = prefixo + VersaoComDuasCasas(Versao);
  double encontrada = 0;
  if (!FPIniParams.ReadString(NomeSessao, chave, "").empty()) {
    encontrada = Versao;
  } else {
    TStringList chaves;
    FPIniParams.ReadSection(NomeSessao, chaves);
    for (const std::string& nome : chaves.List()) {
      const std::string maiusculo = UpperCase(nome);
      if (!maiusculo.starts_with(prefixo)) continue;
      // A longer service name sharing the prefix leaves a suffix that is not a number, which
      // becomes 0 and is skipped.
      const double versao = StringToFloatDef(maiusculo.substr(prefixo.size()), 0);
      if (versao > 0 && versao > encontrada && versao <= Versao) {
        encontrada = versao;
        chave = nome;
      }
    }
  }
  Versao = encontrada;
  // With no versioned key, the bare service name is the key and the caller gets version 0.
  return FPIniParams.ReadString(NomeSessao, encontrada > 0 ? chave : NomeServico, "");
}

std::string TVexoDFe::LerDeParams(const std::string& NomeSessao, const std::string& NomeServico, double& Versao) {
  return LerServicoChaveDeParams(NomeSessao, NomeServico, Versao);
}

void TVexoDFe::LerServicoDeParams(const std::string& ModeloDFe, const std::string& UF, TvuzTipoAmbiente TipoAmbiente,
                                  const std::string& NomeServico, double& Versao, std::string& URL,
                                  std::string& Servico, std::string& SoapAction) {
  if (ModeloDFe.empty()) throw EVexoDFeException(VexoStr("ModeloDFe não pode ser vazio"));
  if (UF.empty()) throw EVexoDFeException(VexoStr("UF não pode ser vazia"));
  LerParamsIni(true);

  std::string secao = ModeloDFe + "_" + UF + "_" + (TipoAmbiente == taProducao ? "P" : "H");
  double versao = Versao;
  // The three reads share versao, so the version found for the URL caps the search for the other
  // two. If the URL came from the bare key, versao is 0 and the others read their bare keys too.
  // All three outputs are overwritten on each call, so they belong to the same section.
  auto lerSecao = [&] {
    URL = LerServicoChaveDeParams(secao, NomeServico, versao);
    Servico = LerDeParams(FPIniParams.ReadString(secao, "WSDL", ""), NomeServico, versao);
    SoapAction = LerDeParams(FPIniParams.ReadString(secao, "SoapAction", ""), NomeServico, versao);
  };
  lerSecao();

  const std::string recurso = FPConfiguracoes->WebServices().ResourceName;
  std::string visitadas;
  // Each pass moves to the section named by "Usar". The loop ends with a URL or with an exception
  // for a repeated section, a missing one, or one that has neither URL nor "Usar".
  while (URL.empty()) {
    // Whole names, without regard to case (as the INI compares sections).
    if (SecaoVisitada(visitadas, secao))
      throw EVexoDFeException(VexoStr("Redirecionamento circular detectado: Sessão \"" + secao + "\" no arquivo \"" +
                                      recurso + "\""));
    visitadas += secao + ";";
    if (!FPIniParams.SectionExists(secao))
      throw EVexoDFeException(
          VexoStr("Sessão \"" + secao + "\", não encontrada no arquivo \"" + recurso + "\""));
    const std::string usar = FPIniParams.ReadString(secao, "Usar", "");
    if (usar.empty())
      throw EVexoDFeException(VexoStr("URL para o serviço \"" + NomeServico + "\" não encontrada na sessão \"" +
                                      secao + "\" no arquivo \"" + recurso + "\""));
    secao = usar;
    // The failed lookup may have set versao to 0, which would hide the versioned keys of the next
    // section.
    versao = Versao;
    lerSecao();
  }

  // The schema folder has the last word: with 4.00 requested, 3.10 in the table and a 4.00 schema
  // on disk, the result is 4.00. An empty schema name, as this class's own mapping returns, skips
  // the step.
  const std::string nomeSchema = NomeServicoToNomeSchema(NomeServico);
  if (!nomeSchema.empty()) {
    double versaoSchema = Versao;
    std::string arquivo;
    AchaArquivoSchema(nomeSchema, versaoSchema, arquivo);
    if (versaoSchema > 0) versao = versaoSchema;
  }
  // A version of 0 means an unversioned entry, so the caller's requested version stands.
  if (versao > 0) Versao = versao;
}

void TVexoDFe::LerServicoDeParams(const std::string& ModeloDFe, const std::string& UF, TvuzTipoAmbiente TipoAmbiente,
                                  const std::string& NomeServico, double& Versao, std::string& URL) {
  std::string servico, soapAction;
  LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, Versao, URL, servico, soapAction);
}

double TVexoDFe::LerVersaoDeParams(const std::string& ModeloDFe, const std::string& UF,
                                   TvuzTipoAmbiente TipoAmbiente, const std::string& NomeServico,
                                   double VersaoBase) {
  // VersaoBase is a by-value copy, so it can serve as the in-out argument without changing the
  // caller's variable.
  std::string url;
  LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, VersaoBase, url);
  return VersaoBase;
}

std::string TVexoDFe::LerURLDeParams(const std::string& ModeloDFe, const std::string& UF,
                                     TvuzTipoAmbiente TipoAmbiente, const std::string& NomeServico,
                                     double VersaoBase) {
  std::string url;
  LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, VersaoBase, url);
  return url;
}

// ============================================================ schemas
std::string TVexoDFe::NomeServicoToNomeSchema(const std::string&) { return ""; }

// Finds the schema file for exactly this version, or else the highest one below it. Version 0 asks
// for the file without a version, and finding it also leaves Versao at 0, so an empty ArqSchema is
// the sign that nothing matched. An empty NomeSchema changes neither argument.
void TVexoDFe::AchaArquivoSchema(const std::string& NomeSchema, double& Versao, std::string& ArqSchema) {
  if (NomeSchema.empty()) return;
  ArqSchema.clear();

  const std::string pasta = FPConfiguracoes->Arquivos().PathSchemas();
  // The list is valid for one folder. Files added to that same folder later are not noticed while
  // the list is filled.
  if (pasta != FPathSchemas) {
    FListaDeSchemas.Clear();
    FPathSchemas = pasta;
  }
  if (FListaDeSchemas.Count() == 0) {
    // The folder must already end in its delimiter, and the list must hold bare file names: they
    // are compared as such below, and the folder is put in front at the end.
    FindFiles(pasta + "*.xsd", FListaDeSchemas, false);
    if (FListaDeSchemas.Count() == 0)
      throw EVexoDFeException(VexoStr("Nenhum arquivo de Schema encontrado na pasta: \r\n" + pasta));
    FListaDeSchemas.Sort();
  }

  const std::string prefixo = NomeSchema + FPSeparadorVersaoSchema;
  const std::string procurado =
      Versao != 0 ? prefixo + VersaoSchemaDoubleToString(Versao) + ".xsd" : NomeSchema + ".xsd";
  double encontrada = 0;
  if (int i = FListaDeSchemas.IndexOf(procurado); i >= 0) {
    ArqSchema = FListaDeSchemas[i];
    encontrada = Versao;
  } else if (Versao > 0) {
    for (const std::string& nome : FListaDeSchemas.List()) {
      if (!nome.starts_with(prefixo)) continue;
      const double versao = VersaoSchemaStringToDouble(ExtrairVersaoNomeArquivoSchema(nome));
      if (versao > 0 && versao > encontrada && versao <= Versao) {
        encontrada = versao;
        ArqSchema = nome;
      }
    }
  }
  Versao = encontrada;
  if (!ArqSchema.empty()) ArqSchema = pasta + ArqSchema;
}

// Takes the text between the first separator and ".xsd": if the separator were "_v",
// "consulta_v3.10.xsd" would give "3.10". No separator gives an empty string, which converts to 0.
std::string TVexoDFe::ExtrairVersaoNomeArquivoSchema(const std::string& NomeArquivo) {
  const size_t separador = NomeArquivo.find(FPSeparadorVersaoSchema);
  if (separador == std::string::npos) return "";
  const size_t inicio = separador + FPSeparadorVersaoSchema.size();
  const size_t fim = NomeArquivo.find(".xsd", inicio);
  return NomeArquivo.substr(inicio, fim == std::string::npos ? std::string::npos : fim - inicio);
}

std::string TVexoDFe::VersaoSchemaDoubleToString(double Versao) {
  return Versao <= 0 ? "" : VersaoComDuasCasas(Versao);
}

double TVexoDFe::VersaoSchemaStringToDouble(const std::string& VersaoStr) { return StringToFloatDef(VersaoStr, 0); }

// ============================================================ files and mail
std::string TVexoDFe::CaminhoGravacao(const std::string& NomeArquivo, const std::string& aPath) {
  const std::string arquivo = ExtractFileName(NomeArquivo);
  if (arquivo.empty()) throw EVexoDFeException(VexoStr("Nome de arquivo não informado"));
  // A folder inside NomeArquivo wins over aPath, and aPath wins over the configured PathSalvar.
  std::string pasta = ExtractFilePath(NomeArquivo);
  if (pasta.empty()) pasta = aPath;
  if (pasta.empty()) pasta = FPConfiguracoes->Arquivos().PathSalvar();
  return PathWithDelim(pasta) + arquivo;
}

bool TVexoDFe::Gravar(const std::string& NomeArquivo, const std::string& ConteudoXML, const std::string& aPath,
                      bool ConteudoEhUTF8) {
  try {
    GravaXML(CaminhoGravacao(NomeArquivo, aPath), ConteudoXML, ConteudoEhUTF8);
    return true;
  } catch (const std::exception& E) {
    // This raises unless the log handler marks the error as handled, so false is returned just in
    // that case.
    GerarException(VexoStr("Erro ao salvar."), &E);
    return false;
  }
}

void TVexoDFe::GravarRegistro(const std::string& NomeArquivo, const std::string& ConteudoXML, const std::string& aPath,
                              bool ConteudoEhUTF8) {
  if (FRegistrosAdiados == 0) {
    Gravar(NomeArquivo, ConteudoXML, aPath, ConteudoEhUTF8);
    return;
  }
  std::string arquivo;
  try {
    // The path is settled before queuing, so later changes of settings do not move the file and a
    // bad name is reported to this caller.
    arquivo = CaminhoGravacao(NomeArquivo, aPath);
  } catch (const std::exception& E) {
    GerarException(VexoStr("Erro ao salvar."), &E);
    return;
  }
  // The job holds its own copies of the path and content, since it can run after the caller's
  // strings are gone.
  FRegistros.Poe([arquivo, ConteudoXML, ConteudoEhUTF8] {
    try {
      GravaXML(arquivo, ConteudoXML, ConteudoEhUTF8);
    } catch (const std::exception& E) {
      // Failures come back from the queue as plain text, so the file name is added here.
      throw Exception(arquivo + ": " + E.what());
    }
  });
}

void TVexoDFe::AposRegistros(std::function<void()> trabalho) {
  // Work still waiting counts even when deferral is off; otherwise this job would run ahead of
  // writes queued earlier.
  if (FRegistrosAdiados > 0 || FRegistros.Pendente())
    FRegistros.Poe(std::move(trabalho));
  else
    trabalho();
}

void TVexoDFe::AguardarRegistros() {
  for (const std::string& falha : FRegistros.Aguarda()) {
    // The handler's answer is ignored: a late write failure is logged and, unlike in
    // GerarException, not raised.
    bool tratado = false;
    FazerLog("ERRO: " + VexoStr("Erro ao salvar.") + "\r\n" + falha, tratado);
  }
}

void TVexoDFe::EnviarEmail(const std::string& sPara, const std::string& sAssunto, const TStringList* sMensagem,
                           const TStringList* sCC, const TStringList* Anexos, std::istream* StreamNFe,
                           const std::string& NomeArq, const TStringList* sReplyTo) {
  if (FMAIL == nullptr) throw EVexoDFeException(VexoStr("Componente VexoMail não associado"));
  TVexoMail& mail = *FMAIL;
  // The mail component is supplied from outside and may still hold the previous message.
  mail.Clear();
  mail.AddAddress(sPara);
  mail.Subject = sAssunto;
  if (sMensagem != nullptr) {
    mail.Body.Assign(*sMensagem);
    // The plain-text alternative is derived from the same message with its HTML removed.
    mail.AltBody.SetText(StripHTML(sMensagem->Text()));
  }
  mail.ClearAttachments();
  if (StreamNFe != nullptr) mail.AddAttachment(*StreamNFe, NomeArq);
  if (Anexos != nullptr)
    for (const std::string& anexo : Anexos->List()) mail.AddAttachment(anexo);
  if (sCC != nullptr)
    for (const std::string& endereco : sCC->List()) mail.AddCC(endereco);
  if (sReplyTo != nullptr)
    for (const std::string& endereco : sReplyTo->List()) mail.AddReplyTo(endereco);
  mail.Send();
}

// ============================================================ log and errors
void TVexoDFe::FazerLog(const std::string& Msg, bool& Tratado) {
  // Reset first, so that with no handler or an empty message the error counts as unhandled and
  // GerarException raises it.
  Tratado = false;
  if (!Msg.empty() && OnGerarLog) OnGerarLog(Msg, Tratado);
}

void TVexoDFe::GerarException(const std::string& Msg, const std::exception* E) {
  const std::string texto = E != nullptr ? Msg + "\r\n" + E->what() : Msg;
  bool tratado = false;
  FazerLog("ERRO: " + texto, tratado);
  if (!tratado) throw EVexoDFeException(texto);
}
