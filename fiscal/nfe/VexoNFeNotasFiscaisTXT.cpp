// The TXT form of the documents: the pipe-separated records of the
// document's layout, which the writer fills in the same pass as the XML. An
// export only: nothing reads it back.
#include "fiscal/base/VexoUtil.h"
#include "fiscal/nfe/VexoNFe.h"
#include "fiscal/nfe/VexoNFeNotasFiscais.h"
#include "platform/CodePages.h"

// The XML is the one of the same pass: the same options, offsets and
// technical contact as GerarXML's.
std::string NotaFiscal::GerarTXT() {
  Gerar(true);
  return NFeW.Gerador.ArquivoFormatoTXT;
}

// Generated first: the file is named after the key of the text it holds.
bool NotaFiscal::GravarTXT(const std::string& NomeArquivo, const std::string& PathArquivo) {
  const std::string texto = GerarTXT();
  NomeArq = CalcularNomeArquivoCompleto(NomeArquivo, PathArquivo);
  try {
    const std::string arquivo = ChangeFileExt(NomeArq, ".txt");
    const std::string pasta = ExtractFilePath(arquivo);
    if (!pasta.empty() && !DirectoryExists(pasta)) ForceDirectories(pasta);
    WriteFileBytes(arquivo, Utf8ToAnsi(texto));
    return true;
  } catch (const std::exception& E) {
    Componente().GerarException(VexoStr("Erro ao salvar."), &E);
    return false;
  }
}

bool TNotasFiscais::GravarTXT(const std::string& APathNomeArquivo) {
  TStringList textos;
  for (NotaFiscal* nota : *this) textos.Add(nota->GerarTXT());
  if (Count() == 0) return false;

  std::string conteudo = "NOTA FISCAL|" + IntToStr(Count()) + "\r\n";
  for (const std::string& texto : textos)
    if (!texto.empty()) conteudo += texto + "\r\n";
  const std::string arquivo = APathNomeArquivo.empty()
                                  ? PathWithDelim(Configuracoes().Arquivos().PathSalvar()) + "NFe.TXT"
                                  : APathNomeArquivo;
  WriteFileBytes(arquivo, Utf8ToAnsi(conteudo));
  return true;
}
