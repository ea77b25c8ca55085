// The NF-e services' handling of the tax authority's answer (TratarResposta)
// over any text taken as the SOAP answer as it came: no service reports
// success for an answer whose status code says otherwise. The code is read
// here apart from the tag reader, with libxml2: in a well-formed answer (its
// body given as XML or as escaped text), a success needs an answer element
// of the service whose own status is a success code; in any text, the
// success code must be written in it.
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <stdlib.h>

#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "fiscal/nfe/VexoNFe.h"
#include "fiscal/nfe/VexoNFeWebServices.h"
#include "fuzz/Propriedade.h"

namespace {

// A service with its answer handling open to the target.
template <class TServico>
struct TAberto : TServico {
  using TServico::TServico;
  using TServico::TratarResposta;
};

// The component of a till, its folders in a temporary one removed at the
// end; nothing is saved.
TVexoNFe& Componente() {
  static TVexoNFe* nfe = [] {
    static std::string pasta = (std::filesystem::temp_directory_path() / "fuzz_tratar_resposta-XXXXXX").string();
    if (mkdtemp(pasta.data()) == nullptr) std::abort();
    std::atexit([] { std::filesystem::remove_all(pasta); });
    auto* componente = new TVexoNFe();
    TConfiguracoesNFe& cfg = componente->Configuracoes();
    cfg.Geral().SetModeloDF(moNFCe);
    cfg.Geral().SetVersaoDF(ve400);
    cfg.Geral().Salvar = false;
    cfg.WebServices().SetUF("SP");
    cfg.WebServices().Ambiente = taHomologacao;
    cfg.Arquivos().SetPathSchemas(QUORSYS_SHARED_DIR "/schemas/nfe-4.00");  // the versions of the layouts
    cfg.Arquivos().Salvar = false;
    cfg.Arquivos().SalvarEvento = false;
    cfg.Arquivos().SetPathSalvar(pasta + "/docs");
    cfg.Arquivos().PathNFe = pasta + "/nfe";
    cfg.Arquivos().PathEvento = pasta + "/eventos";
    cfg.Arquivos().PathInu = pasta + "/inu";
    cfg.Arquivos().DownloadDFe.PathDownload = pasta + "/down";
    // A cancellation sent, for the answers of events to be matched with.
    TInfEventoCollectionItem& evento = *componente->EventoNFe().Evento.New();
    evento.InfEvento.chNFe = "35240311222333000181650010000001231102030407";
    evento.InfEvento.tpEvento = teCancelamento;
    evento.InfEvento.nSeqEvento = 1;
    return componente;
  }();
  return *nfe;
}

// ------------------------------------------------------------ the code read apart

std::string Nome(const xmlNode* No) { return reinterpret_cast<const char*>(No->name); }

std::string TextoDe(const xmlNode* No) {
  xmlChar* conteudo = xmlNodeGetContent(No);
  std::string texto = conteudo == nullptr ? "" : reinterpret_cast<const char*>(conteudo);
  xmlFree(conteudo);
  return texto;
}

const xmlNode* Filho(const xmlNode* No, const std::string& Nome_) {
  for (const xmlNode* f = No->children; f != nullptr; f = f->next)
    if (f->type == XML_ELEMENT_NODE && Nome(f) == Nome_) return f;
  return nullptr;
}

// The code of a status text: digits alone between XML whitespace; -1 otherwise.
int Codigo(std::string Texto) {
  const size_t inicio = Texto.find_first_not_of(" \t\r\n");
  if (inicio == std::string::npos) return -1;
  Texto = Texto.substr(inicio, Texto.find_last_not_of(" \t\r\n") - inicio + 1);
  if (Texto.size() > 9 || Texto.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::stoi(Texto);
}

// A service's answer: the element's name, the path of its status below it,
// and the codes of success.
struct TResposta {
  std::string Elemento;
  std::vector<std::string> Caminho;
  std::set<int> Sucesso;
};

bool Parse(const std::string& Texto, std::vector<xmlDoc*>& Documentos);

// The answer elements of a tree, and the documents escaped as the text of
// its elements; Inteira false when one of those is not well-formed.
void Procurar(const xmlNode* No, const TResposta& Resposta, std::vector<int>& Codigos,
              std::vector<xmlDoc*>& Documentos, bool& Inteira) {
  for (; No != nullptr; No = No->next) {
    if (No->type != XML_ELEMENT_NODE) continue;
    if (Nome(No) == Resposta.Elemento) {
      const xmlNode* status = No;
      for (const std::string& passo : Resposta.Caminho)
        if (status != nullptr) status = Filho(status, passo);
      if (status != nullptr) Codigos.push_back(Codigo(TextoDe(status)));
    }
    if (No->children != nullptr && No->children->type == XML_TEXT_NODE && No->children->next == nullptr) {
      const std::string texto = TextoDe(No);
      if (texto.find('<') != std::string::npos && !Parse(texto, Documentos)) Inteira = false;
    }
    Procurar(No->children, Resposta, Codigos, Documentos, Inteira);
  }
}

bool Parse(const std::string& Texto, std::vector<xmlDoc*>& Documentos) {
  xmlDoc* doc = xmlReadMemory(Texto.data(), static_cast<int>(Texto.size()), nullptr, "UTF-8",
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (doc != nullptr) Documentos.push_back(doc);
  return doc != nullptr;
}

// The status codes of the service's answer elements of a text well-formed
// down to its escaped bodies; false when it is not one.
bool CodigosDaResposta(const std::string& Texto, const TResposta& Resposta, std::vector<int>& Codigos) {
  std::vector<xmlDoc*> documentos;
  bool inteira = Parse(Texto, documentos);
  for (size_t i = 0; i < documentos.size(); ++i)  // grows as escaped bodies are found
    Procurar(xmlDocGetRootElement(documentos[i]), Resposta, Codigos, documentos, inteira);
  for (xmlDoc* doc : documentos) xmlFreeDoc(doc);
  return inteira;
}

// ------------------------------------------------------------ the services

struct TCaso {
  TResposta Resposta;
  // The service's handling of the answer: its result, false when it raised.
  std::function<bool(const std::string&)> Tratar;
};

template <class TServico>
bool Tratar(TServico& Servico, const std::string& Resposta) {
  Servico.RetornoWS = Resposta;
  try {
    return Servico.TratarResposta();
  } catch (const std::exception&) {
    return false;  // an answer that cannot be read is no success
  }
}

template <class TServico>
std::function<bool(const std::string&)> Servico() {
  return [](const std::string& Resposta) {
    TAberto<TServico> servico(Componente());
    return Tratar(servico, Resposta);
  };
}

// A service made with a list of the component's (documents or events).
template <class TServico, class TLista>
std::function<bool(const std::string&)> Servico(TLista& Lista) {
  return [lista = &Lista](const std::string& Resposta) {
    TAberto<TServico> servico(Componente(), *lista);
    return Tratar(servico, Resposta);
  };
}

const std::set<int> CProcessadas = {100, 110, 150, 301, 302, 303, 101, 135, 151, 155};

const std::vector<TCaso>& Casos() {
  static const std::vector<TCaso> casos = [] {
    TVexoNFe& nfe = Componente();
    return std::vector<TCaso>{
        {{"retConsStatServ", {"cStat"}, {107}}, Servico<TNFeStatusServico>()},
        {{"retEnviNFe", {"cStat"}, {103}}, Servico<TNFeRecepcao>(nfe.NotasFiscais())},
        {{"retEnviNFe", {"cStat"}, {103}},
         [&nfe](const std::string& Resposta) {
           TAberto<TNFeRecepcao> servico(Componente(), nfe.NotasFiscais());
           servico.Sincrono = true;
           return Tratar(servico, Resposta);
         }},
        {{"retConsReciNFe", {"cStat"}, {105}}, Servico<TNFeRetRecepcao>(nfe.NotasFiscais())},
        {{"retConsReciNFe", {"cStat"}, {104}}, Servico<TNFeRecibo>(nfe.NotasFiscais())},
        {{"retConsSitNFe", {"cStat"}, CProcessadas}, Servico<TNFeConsulta>(nfe.NotasFiscais())},
        {{"retInutNFe", {"infInut", "cStat"}, {102}}, Servico<TNFeInutilizacao>()},
        {{"retEnvEvento", {"cStat"}, {128}}, Servico<TNFeEnvEvento>(nfe.EventoNFe())},
        {{"retConsCad", {"infCons", "cStat"}, {111, 112}}, Servico<TNFeConsultaCadastro>()},
        {{"retAdmCscNFCe", {"cStat"}, {150, 151, 152, 153}}, Servico<TAdministrarCSCNFCe>()},
        {{"retDistDFeInt", {"cStat"}, {137, 138}}, Servico<TDistribuicaoDFe>()},
    };
  }();
  return casos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Dados, size_t Tamanho) {
  const std::string resposta = fuzz::Texto(Dados, Tamanho);
  for (const TCaso& caso : Casos()) {
    if (!caso.Tratar(resposta)) continue;
    const TResposta& r = caso.Resposta;
    bool escrito = false;
    for (int codigo : r.Sucesso) escrito = escrito || resposta.find(std::to_string(codigo)) != std::string::npos;
    fuzz::Exigir(escrito, "sucesso só com o código de sucesso escrito na resposta", r.Elemento, resposta);
    std::vector<int> codigos;
    if (!CodigosDaResposta(resposta, r, codigos)) continue;
    bool algumSucesso = false;
    for (int codigo : codigos) algumSucesso = algumSucesso || r.Sucesso.count(codigo) > 0;
    fuzz::Exigir(algumSucesso, "sucesso só com uma resposta do serviço de código de sucesso", r.Elemento, resposta);
  }
  return 0;
}
