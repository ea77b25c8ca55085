// The status codes of the authority's answers as each reader reads them:
// the number written, or 0 (no code) for a damaged one, never the number its
// digits alone would make ("1A38" is no 138, "Documento localizado").
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fiscal/base/StrUtilsEx.h"
#include "fiscal/nfe/vuzConsReciDFe.h"
#include "fiscal/nfe/vuzConsSitNFe.h"
#include "fiscal/nfe/vuzConsStatServ.h"
#include "fiscal/nfe/vuzInutNFe.h"
#include "fiscal/nfe/vuzRetAdmCSCNFCe.h"
#include "fiscal/nfe/vuzRetConsCad.h"
#include "fiscal/nfe/vuzRetDistDFeInt.h"
#include "fiscal/nfe/vuzRetEnvEventoNFe.h"
#include "fiscal/nfe/vuzRetEnvNFe.h"

namespace {

// A reader over an answer whose codes are all "{c}": the codes it read.
struct TLeitorResposta {
  // Names the reader in the trace of a failed check.
  std::string Nome;
  // Each "{c}" is replaced by the same written code, so an answer with several codes tests them
  // all with one value.
  std::string Resposta;
  // Reads a completed answer and returns the codes it found; the list must not be empty.
  std::function<std::vector<int>(const std::string&)> Ler;
};

// Reads Texto into Retorno and returns the same object, so a caller can take the code in one
// expression.
template <class T>
T& Lido(T& Retorno, const std::string& Texto) {
  Retorno.Leitor.Arquivo = Texto;
  // The readers spell the method LerXML or LerXml. The choice is made at compile time, so the call
  // that a type lacks is never compiled. The result is ignored, because only the code left in the
  // object matters here.
  if constexpr (requires { Retorno.LerXML(); })
    Retorno.LerXML();
  else
    Retorno.LerXml();
  return Retorno;
}

const std::vector<TLeitorResposta>& Leitores() {
  // Built once on first use; the reference returned stays valid for the rest of the run.
  static const std::vector<TLeitorResposta> leitores = {
      {"Status", "<retConsStatServ versao=\"4.00\"><tpAmb>2</tpAmb><cStat>{c}</cStat></retConsStatServ>",
       [](const std::string& t) {
         // A new reader for each call, as in the entries below, so a code read in an earlier case
         // cannot pass for this one.
         TRetConsStatServ r;
         return std::vector<int>{Lido(r, t).cStat};
       }},
      {"Autorizacao", "<retEnviNFe versao=\"4.00\"><tpAmb>2</tpAmb><cStat>{c}</cStat></retEnviNFe>",
       [](const std::string& t) {
         TretEnvNFe r;
         return std::vector<int>{Lido(r, t).cStat};
       }},
      {"Recibo", "<retConsReciNFe versao=\"4.00\"><tpAmb>2</tpAmb><cStat>{c}</cStat></retConsReciNFe>",
       [](const std::string& t) {
         TRetConsReciDFe r;
         return std::vector<int>{Lido(r, t).cStat};
       }},
      {"Situacao", "<retConsSitNFe versao=\"4.00\"><tpAmb>2</tpAmb><cStat>{c}</cStat></retConsSitNFe>",
       [](const std::string& t) {
         TRetConsSitNFe r;
         return std::vector<int>{Lido(r, t).cStat};
       }},
      // The document's protocol, of an answer that has one; its cancellation.
      {"SituacaoProtocolo",
       "<retConsSitNFe versao=\"4.00\"><tpAmb>2</tpAmb><cStat>100</cStat><protNFe versao=\"4.00\"><infProt>"
       "<cStat>{c}</cStat></infProt></protNFe></retConsSitNFe>",
       [](const std::string& t) {
         // The outer code is a fixed, sound 100, so the damaged one is in the protocol only, and
         // protNFe.cStat is what gets returned.
         TRetConsSitNFe r;
         return std::vector<int>{Lido(r, t).protNFe.cStat};
       }},
      {"SituacaoCancelamento",
       "<retConsSitNFe versao=\"4.00\"><tpAmb>2</tpAmb><cStat>101</cStat><retCancNFe versao=\"2.00\"><infCanc>"
       "<cStat>{c}</cStat></infCanc></retCancNFe></retConsSitNFe>",
       [](const std::string& t) {
         // The outer 101 stays whole in the same way, and the code under test is the one inside
         // infCanc.
         TRetConsSitNFe r;
         return std::vector<int>{Lido(r, t).retCancNFe.cStat};
       }},
      {"Inutilizacao", "<retInutNFe versao=\"4.00\"><infInut><tpAmb>2</tpAmb><cStat>{c}</cStat></infInut></retInutNFe>",
       [](const std::string& t) {
         TRetInutNFe r;
         return std::vector<int>{Lido(r, t).cStat};
       }},
      {"Eventos",
       "<retEnvEvento versao=\"1.00\"><tpAmb>2</tpAmb><cStat>{c}</cStat><retEvento versao=\"1.00\"><infEvento>"
       "<cStat>{c}</cStat></infEvento></retEvento></retEnvEvento>",
       [](const std::string& t) {
         TRetEventoNFe r;
         Lido(r, t);
         // The batch's code comes first and then that of each event, so both levels are held to
         // the same rule.
         std::vector<int> codigos{r.cStat};
         for (const TRetInfEventoCollectionItem* e : r.retEvento) codigos.push_back(e->RetInfEvento.cStat);
         return codigos;
       }},
      {"Cadastro", "<retConsCad versao=\"2.00\"><infCons><cStat>{c}</cStat></infCons></retConsCad>",
       [](const std::string& t) {
         TRetConsCad r;
         return std::vector<int>{Lido(r, t).cStat};
       }},
      {"CSC", "<retAdmCscNFCe versao=\"1.00\"><tpAmb>2</tpAmb><cStat>{c}</cStat></retAdmCscNFCe>",
       [](const std::string& t) {
         TRetAdmCSCNFCe r;
         return std::vector<int>{Lido(r, t).cStat};
       }},
      {"Distribuicao", "<retDistDFeInt versao=\"1.01\"><tpAmb>2</tpAmb><cStat>{c}</cStat></retDistDFeInt>",
       [](const std::string& t) {
         TRetDistDFeInt r("NFe");
         return std::vector<int>{Lido(r, t).cStat};
       }},
  };
  return leitores;
}

TEST(CodigoDeStatus, ONumeroEscritoOuNenhum) {
  struct TCaso {
    std::string Escrito;
    int Lido;
  };
  // Blanks around the number and a leading zero are accepted, so " 0138\n" is 138. A letter, a
  // blank or a point inside it, or a sign, gives 0 instead of the remaining digits. 9999999999
  // gives 0 as well, being above 2147483647, the largest 32-bit int.
  const TCaso casos[] = {{"138", 138}, {" 0138\n", 138}, {"1A38", 0}, {"1 38", 0},  {"13.8", 0},
                         {"-138", 0},  {"", 0},          {"x", 0},    {"9999999999", 0}};
  // Every reader meets every case: 11 readers with 9 cases make 99 answers.
  for (const TLeitorResposta& leitor : Leitores())
    for (const TCaso& c : casos) {
      // Without this trace a failure would show two numbers but not which reader or written code
      // they belong to.
      SCOPED_TRACE(leitor.Nome + " [" + c.Escrito + "]");
      const std::vector<int> codigos = leitor.Ler(FastStringReplace(leitor.Resposta, "{c}", c.Escrito, rfReplaceAll));
      // With no codes the loop below would check nothing and the case would pass, so an empty list
      // stops the test here.
      ASSERT_FALSE(codigos.empty());
      for (int codigo : codigos) EXPECT_EQ(codigo, c.Lido);
    }
}

}  // namespace
