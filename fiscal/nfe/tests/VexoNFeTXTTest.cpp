// The TXT form of the documents: produced with the XML in one pass, saved
// beside the XML in the Windows code page, and a list saved into one file.
#include "fiscal/nfe/VexoNFeNotasFiscais.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fiscal/base/VexoUtil.h"
#include "fiscal/dfe/tests/MensagemTeste.h"
#include "platform/CodePages.h"
#include "testing/nfe/NFeComponenteTeste.h"

using ::testing::HasSubstr;
using ::testing::StartsWith;
using teste::Mensagem;

namespace {

class NFeTXT : public ::testing::Test {
protected:
  TNotasFiscais& Notas() { return ambiente.NFe.NotasFiscais(); }
  nfeteste::TNFeConfigurada ambiente;
};

TEST_F(NFeTXT, TXTEXMLNaMesmaPassagem) {
  NotaFiscal& nota = ambiente.NovaVenda(2);
  const std::string txt = nota.GerarTXT();
  EXPECT_THAT(txt, StartsWith("A|4.00|" + nota.NFe.infNFe.ID + "\r\nB|35|"));
  EXPECT_THAT(txt, HasSubstr("\r\nH|2|\r\nI|1002|"));
  EXPECT_EQ(nota.Alertas, "");
  // The XML of the same pass is the one GerarXML writes, which goes back
  // to XML alone.
  const std::string xml = nota.XMLOriginal();
  EXPECT_EQ(nota.GerarXML(), xml);
  EXPECT_EQ(nota.NFeW.Gerador.ArquivoFormatoTXT, "");
}

TEST_F(NFeTXT, VersaoDoDocumento) {
  NotaFiscal& nota = ambiente.NovaVenda(1);
  nota.NFe.infNFe.Versao = 3.10;
  EXPECT_THAT(nota.GerarTXT(), StartsWith("A|3.10|"));
  nota.NFe.infNFe.Versao = 3.00;  // no records for this one
  EXPECT_EQ(nota.GerarTXT(), "");
  EXPECT_NE(nota.XMLOriginal(), "");
}

// Named after the key of the text it holds, also when the document was
// never generated or changed since.
TEST_F(NFeTXT, GravarAoLadoDoXML) {
  NotaFiscal& nota = ambiente.NovaVenda(1);
  nota.NFe.InfAdic.infCpl = "VOLTE JÁ";
  ASSERT_TRUE(nota.GravarTXT());
  EXPECT_EQ(ExtractFileName(nota.NomeArq), nota.NumID() + "-nfe.xml");
  const std::string arquivo = ChangeFileExt(nota.NomeArq, ".txt");
  const std::string bytes = ReadFileBytes(arquivo);
  EXPECT_THAT(bytes, HasSubstr("\r\nZ||VOLTE J\xC1\r\n"));
  EXPECT_EQ(AnsiToUtf8(bytes), nota.NFeW.Gerador.ArquivoFormatoTXT);
  // Into a folder of its own, created.
  nota.NFe.Ide.nNF = 999;
  ASSERT_TRUE(nota.GravarTXT());
  EXPECT_THAT(nota.NomeArq, HasSubstr(nota.NumID()));
  EXPECT_THAT(nota.NumID(), HasSubstr("000000999"));
  ASSERT_TRUE(nota.GravarTXT("nota.xml", ambiente.Pasta.File("txt/novo")));
  EXPECT_TRUE(FileExists(ambiente.Pasta.File("txt/novo/nota.txt")));
}

TEST_F(NFeTXT, FalhasAoGravar) {
  // A file where the folder should be.
  const std::string bloqueio = ambiente.Pasta.File("arquivo");
  WriteFileBytes(bloqueio, "x");
  NotaFiscal& nota = ambiente.NovaVenda(1);
  EXPECT_THAT(Mensagem<EVexoDFeException>([&] { nota.GravarTXT("nota.xml", bloqueio + "/pasta"); }),
              StartsWith("Erro ao salvar."));
  std::string registro;
  ambiente.NFe.OnGerarLog = [&](const std::string& linha, bool& tratado) {
    registro = linha;
    tratado = true;
  };
  EXPECT_FALSE(nota.GravarTXT("nota.xml", bloqueio + "/pasta"));
  EXPECT_THAT(registro, StartsWith("ERRO: Erro ao salvar."));
}

TEST_F(NFeTXT, ListaNumSoArquivo) {
  EXPECT_FALSE(Notas().GravarTXT(ambiente.Pasta.File("vazia.txt")));
  EXPECT_FALSE(FileExists(ambiente.Pasta.File("vazia.txt")));

  NotaFiscal& primeira = ambiente.NovaVenda(1, 123);
  NotaFiscal& segunda = ambiente.NovaVenda(2, 124);
  ForceDirectories(ambiente.NFe.Configuracoes().Arquivos().PathSalvar());
  ASSERT_TRUE(Notas().GravarTXT());
  const std::string texto = ReadFileBytes(ambiente.NFe.Configuracoes().Arquivos().PathSalvar() + "NFe.TXT");
  EXPECT_EQ(texto, "NOTA FISCAL|2\r\n" + primeira.NFeW.Gerador.ArquivoFormatoTXT + "\r\n" +
                       segunda.NFeW.Gerador.ArquivoFormatoTXT + "\r\n");
  EXPECT_THAT(primeira.NFeW.Gerador.ArquivoFormatoTXT, StartsWith("A|4.00|"));

  // A document without records adds no empty entry; the folder must exist.
  segunda.NFe.infNFe.Versao = 3.00;
  ASSERT_TRUE(Notas().GravarTXT(ambiente.Pasta.File("duas.txt")));
  EXPECT_EQ(ReadFileBytes(ambiente.Pasta.File("duas.txt")),
            "NOTA FISCAL|2\r\n" + primeira.NFeW.Gerador.ArquivoFormatoTXT + "\r\n");
  EXPECT_ANY_THROW(Notas().GravarTXT(ambiente.Pasta.File("falta/NFe.TXT")));
}

}  // namespace
