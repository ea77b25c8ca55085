#include "fiscal/dfe/vuzSignature.h"

#include "fiscal/base/VexoUtil.h"

namespace {
constexpr const char* CNamespaceDSig = "http://www.w3.org/2000/09/xmldsig#";
constexpr const char* CAlgC14N = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
constexpr const char* CAlgRSASHA1 = "http://www.w3.org/2000/09/xmldsig#rsa-sha1";
constexpr const char* CAlgEnveloped = "http://www.w3.org/2000/09/xmldsig#enveloped-signature";
constexpr const char* CAlgSHA1 = "http://www.w3.org/2000/09/xmldsig#sha1";

std::string Algoritmo(const char* Elemento, const char* Identificador) {
  return std::string(Elemento) + " Algorithm=\"" + Identificador + "\"/";
}

// The values come back from signed texts read as text (entities decoded):
// they go out escaped, so that no value turns into markup.
std::string Escapar(const std::string& Valor) { return ParseText(Valor, false); }
}  // namespace

void TSignature::Clear() {
  URI.clear();
  DigestValue.clear();
  SignatureValue.clear();
  X509Certificate.clear();
}

void TSignature::Assign(const TSignature& Source) {
  URI = Source.URI;
  DigestValue = Source.DigestValue;
  SignatureValue = Source.SignatureValue;
  X509Certificate = Source.X509Certificate;
}

bool TSignature::GerarXML() {
  Gerador.ArquivoFormatoXML.clear();
  Gerador.Opcoes.TagVaziaNoFormatoResumido = false;
  // The self-closing groups raise the level like opening ones; these texts
  // bring the lines that follow them back to their place. The canonical
  // transform is told from the enveloped one by its "/TR" address.
  Gerador.FIgnorarTagIdentacao =
      "|Reference URI|SignatureMethod|Transform Algorithm=\"http://www.w3.org/TR|/Transforms|/Reference|";

  Gerador.wGrupo(std::string("Signature xmlns=\"") + CNamespaceDSig + "\"", "XS01");
  Gerador.wGrupo("SignedInfo", "XS02");
  Gerador.wGrupo(Algoritmo("CanonicalizationMethod", CAlgC14N), "XS03");
  Gerador.wGrupo(Algoritmo("SignatureMethod", CAlgRSASHA1), "XS05");
  Gerador.wGrupo("Reference URI=\"" + Escapar(URI) + "\"", "XS07");
  Gerador.wGrupo("Transforms", "XS10");
  Gerador.wGrupo(Algoritmo("Transform", CAlgEnveloped), "SX12");
  Gerador.wGrupo(Algoritmo("Transform", CAlgC14N), "SX12");
  Gerador.wGrupo("/Transforms");
  Gerador.wGrupo(Algoritmo("DigestMethod", CAlgSHA1), "XS15");
  Gerador.wCampo(tcStr, "XS17", "DigestValue", 0, 999, 1, Escapar(DigestValue), "Digest Value", false);
  Gerador.wGrupo("/Reference");
  Gerador.wGrupo("/SignedInfo");
  Gerador.wCampo(tcStr, "XS18", "SignatureValue", 0, 999, 1, Escapar(SignatureValue), "Signature Value", false);
  Gerador.wGrupo("KeyInfo", "XS19");
  Gerador.wGrupo("X509Data", "XS20");
  Gerador.wCampo(tcStr, "XS21", "X509Certificate", 0, 999, 1, Escapar(X509Certificate), "X509 Certificate", false);
  Gerador.wGrupo("/X509Data");
  Gerador.wGrupo("/KeyInfo");
  Gerador.wGrupo("/Signature");

  return Gerador.ListaDeAlertas.Count() == 0;
}
