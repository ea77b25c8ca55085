/*
 * Empties a cancellation document and moves it to and from XML. The reader and the writer are
 * built on the document for a single call, and XMLOriginal keeps the text last read or written.
 */
#include "sat/vuzCFeCanc.h"

#include "fiscal/base/VexoUtil.h"
#include "sat/vuzCFeCancR.h"
#include "sat/vuzCFeCancW.h"

using namespace vuzCFeCanc;

void TCFeCanc::Clear() {
  // The emission of the cancelled sale stays.
  infCFe.versao = 0;
  infCFe.ID.clear();
  infCFe.chCanc.clear();
  ide.Clear();
  Emit.Clear();
  ClearSessao();
}

void TCFeCanc::ClearSessao() {
  XMLOriginal.clear();
  NomeArquivo.clear();
  ide.ClearSessao();
  Dest = TDest();
  Total = TTotal();
  InfAdic.obsFisco.Clear();
  signature.Clear();
}

AnsiString TCFeCanc::GerarXML(bool ApenasTagsAplicacao) {
  TCFeCancW writer(*this);
  CopiarOpcoes(writer.Gerador.Opcoes);
  writer.GerarXml(ApenasTagsAplicacao);
  XMLOriginal = writer.Gerador.ArquivoFormatoXML;
  return XMLOriginal;
}

void TCFeCanc::SetXMLString(const AnsiString& AValue) {
  TCFeCancR reader(*this);
  reader.Leitor.Arquivo = RemoverDeclaracaoXML(DecodificarXML(AValue));
  reader.LerXml();
  // Stored last, because LerXml clears the document and XMLOriginal with it.
  XMLOriginal = AValue;
}
