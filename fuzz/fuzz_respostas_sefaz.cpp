// The readers of the tax authority's answers over any text (status,
// authorisation, receipt, protocol, events, voiding, register, CSC and
// distribution, with the documents inside the distribution): a reader that
// read this answer before reads it again to the same values (lists are not
// added to, nothing of the first reading stays), and a receipt answer whose
// status is not "processed" carries no protocol.
#include <exception>
#include <functional>
#include <string>

#include "fiscal/nfe/vuzConsReciDFe.h"
#include "fiscal/nfe/vuzConsSitNFe.h"
#include "fiscal/nfe/vuzConsStatServ.h"
#include "fiscal/nfe/vuzInutNFe.h"
#include "fiscal/nfe/vuzRetAdmCSCNFCe.h"
#include "fiscal/nfe/vuzRetConsCad.h"
#include "fiscal/nfe/vuzRetDistDFeInt.h"
#include "fiscal/nfe/vuzRetEnvEventoNFe.h"
#include "fiscal/nfe/vuzRetEnvNFe.h"
#include "fuzz/Propriedade.h"

namespace {

template <class TLista, class TDescrever>
std::string Itens(TLista& Lista, TDescrever Descrever) {
  std::string texto = "[" + std::to_string(Lista.Count()) + "]";
  for (int i = 0; i < Lista.Count(); ++i) texto += "{" + Descrever(*Lista.Items(i)) + "}";
  return texto;
}

std::string Resumo(TRetConsStatServ& r) { return std::to_string(r.cStat) + "|" + r.xMotivo; }
std::string Resumo(TretEnvNFe& r) { return std::to_string(r.cStat) + "|" + r.xMotivo; }
std::string Resumo(TRetInutNFe& r) { return std::to_string(r.cStat) + "|" + r.xMotivo; }
std::string Resumo(TRetConsReciDFe& r) {
  return std::to_string(r.cStat) + "|" + r.xMotivo +
         Itens(r.ProtDFe, [](TProtDFeCollectionItem& p) { return std::to_string(p.cStat) + p.chDFe + p.nProt; });
}
std::string Resumo(TRetConsSitNFe& r) {
  return std::to_string(r.cStat) + "|" + r.xMotivo +
         Itens(r.procEventoNFe, [](TRetEventoNFeCollectionItem& e) { return e.XML; });
}
std::string Resumo(TRetEventoNFe& r) {
  return std::to_string(r.cStat) + "|" + r.xMotivo +
         Itens(r.retEvento, [](auto& e) {
           return std::to_string(e.RetInfEvento.cStat) + e.RetInfEvento.nProt + "/" +
                  std::to_string(e.RetInfEvento.chNFePend.Count());
         });
}
std::string Resumo(TRetConsCad& r) {
  return std::to_string(r.cStat) + "|" + r.xMotivo +
         Itens(r.InfCad, [](TInfCadCollectionItem& c) { return c.IE + c.xNome; });
}
std::string Resumo(TRetAdmCSCNFCe& r) {
  return std::to_string(r.cStat) + "|" + r.xMotivo +
         Itens(r.dadosCsc, [](TRetdadosCscCollectionItem& d) { return std::to_string(d.idCsc) + d.codigoCsc; });
}
std::string Resumo(TRetDistDFeInt& r) {
  return std::to_string(r.cStat) + "|" + r.xMotivo + "|" + r.ultNSU + "|" + r.maxNSU +
         Itens(r.docZip(), [](TdocZipCollectionItem& d) { return d.NSU + d.XML + d.resDFe.chDFe; });
}

// Each reader's reading, whatever its name.
template <class T>
void Ler(T& Leitor) {
  if constexpr (requires { Leitor.LerXML(); })
    Leitor.LerXML();
  else
    Leitor.LerXml();
}

// The reader made by Novo, fresh and after reading the answer once.
template <class TLeitorResposta>
void Confere(const std::string& Texto, const std::function<std::unique_ptr<TLeitorResposta>()>& Novo) {
  std::unique_ptr<TLeitorResposta> leitor = Novo();
  leitor->Leitor.Arquivo = Texto;
  try {
    Ler(*leitor);
  } catch (const std::exception&) {
    return;  // a damaged document in a distribution ends its reading, as it should
  }
  const std::string primeira = Resumo(*leitor);
  leitor->Leitor.Arquivo = Texto;
  Ler(*leitor);
  fuzz::Exigir(Resumo(*leitor) == primeira, "ler de novo a mesma resposta dá o mesmo", primeira, Resumo(*leitor));
}

template <class T>
std::function<std::unique_ptr<T>()> Padrao() {
  return [] { return std::make_unique<T>(); };
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Dados, size_t Tamanho) {
  const std::string texto = fuzz::Texto(Dados, Tamanho);
  Confere<TRetConsStatServ>(texto, Padrao<TRetConsStatServ>());
  Confere<TretEnvNFe>(texto, Padrao<TretEnvNFe>());
  Confere<TRetInutNFe>(texto, Padrao<TRetInutNFe>());
  Confere<TRetConsSitNFe>(texto, Padrao<TRetConsSitNFe>());
  Confere<TRetEventoNFe>(texto, Padrao<TRetEventoNFe>());
  Confere<TRetConsCad>(texto, Padrao<TRetConsCad>());
  Confere<TRetAdmCSCNFCe>(texto, Padrao<TRetAdmCSCNFCe>());
  Confere<TRetDistDFeInt>(texto, [] { return std::make_unique<TRetDistDFeInt>("NFe"); });
  Confere<TRetConsReciDFe>(texto, Padrao<TRetConsReciDFe>());

  TRetConsReciDFe recibo;
  recibo.Leitor.Arquivo = texto;
  Ler(recibo);
  fuzz::Exigir(recibo.cStat == 104 || recibo.ProtDFe.Count() == 0,
               "um recibo que não foi processado não traz protocolo", "", std::to_string(recibo.cStat));
  return 0;
}
