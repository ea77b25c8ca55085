// The Banese client against the Banese program double: the question and
// answer files, a sale approved, confirmed at once and printed, a refusal,
// the backups after a restart, the administrative functions, and the rows
// of the answer. Each confirmation takes the program's five seconds.
#include <gtest/gtest.h>

#include "tef/VexoTEFDBanese.h"
#include "tef/tests/Fixturas.h"
#include "testing/BaneseFalso.h"

namespace {

class RaizTEF {
public:
  explicit RaizTEF(const std::string& Pasta) { sRaizTEF = Pasta; }
  ~RaizTEF() { sRaizTEF = "/"; }
};

void Configurar(TVexoTEFD& TEF, const fake::TempDir& Pasta) {
  TEF.SetPathBackup(Pasta.File("TEF"));
  TEF.SetEsperaSleep(10);
  TEF.EsperaMinimaMensagemFinal = 0;
  TEF.EsperaMensagemRelatorio = 0;
  TEF.SetAutoFinalizarCupom(false);
}

class ClienteBanese : public ::testing::Test {
protected:
  ClienteBanese() : Raiz(Pasta.Path()), Banese(Pasta.File("bcard")), Host(TEF) {}

  void SetUp() override {
    Configurar(TEF, Pasta);
    Host.SubTotal = 100;
    TEF.TEFBanese().OnObtemInformacao = [this](int& Item) { Item = Escolha; };
  }

  TStringList Arquivos(const std::string& Mascara) const {
    TStringList arquivos;
    FindFiles(Mascara, arquivos, true, fstFileName, fsdAscending);
    return arquivos;
  }
  TStringList Backups() const { return Arquivos(Pasta.File("TEF") + "/Vexo_Banese_*.tef"); }

  fake::TempDir Pasta;
  RaizTEF Raiz;
  fake::BaneseFalso Banese;
  TVexoTEFD TEF;
  THostTEF Host;
  int Escolha = -1;
};

TEST_F(ClienteBanese, ASaleIsConfirmedAtOncePrintedAndConfirmedAgainAtTheEndOfTheSale) {
  TEF.Inicializar(gpBanese);
  ASSERT_TRUE(TEF.CRT(12.5, "03", "77"));
  ASSERT_TRUE(Banese.Aguardar(2));
  EXPECT_EQ(Banese.Perguntas(), (std::vector<std::string>{"SP0001TTTTC000000001250", "CF0000TTTT00"}));
  EXPECT_EQ(ReadFileBytes(Pasta.File("bcard/resposta.txt")).substr(18, 2), "00");  // the copy of the answer

  ASSERT_EQ(TEF.RespostasPendentes().Count(), 1);
  const TVexoTEFDResp& r = *TEF.RespostasPendentes().Resposta(0);
  EXPECT_EQ(r.NSU.size(), 6u);  // the time of the request
  EXPECT_EQ(r.ModalidadePagtoDescrita, "T.E.F.");
  EXPECT_EQ(r.DocumentoVinculado, "77");
  EXPECT_EQ(r.TextoEspecialOperador, "IMPRIMINDO...");
  EXPECT_DOUBLE_EQ(r.ValorTotal, 12.5);
  EXPECT_TRUE(r.TransacaoAprovada());
  EXPECT_EQ(r.ImagemComprovante1aVia.Text(),
            "BANESE CARD - VIA CLIENTE               \r\nVALOR 000000001250                      \r\n"
            "TRANSACAO AUTORIZADA                    \r\n");
  const std::string via = r.ImagemComprovante1aVia.Text();
  ASSERT_EQ(Backups().Count(), 1);

  Host.Estado = 'L';
  TEF.ImprimirTransacoesPendentes();
  ASSERT_EQ(Host.Vias.size(), 2u);
  EXPECT_EQ(Host.Vias[0], via);
  ASSERT_TRUE(Banese.Aguardar(3));
  EXPECT_EQ(Banese.Perguntas().back(), "CF0000TTTT00");
  EXPECT_EQ(Backups().Count(), 0);
}

TEST_F(ClienteBanese, ARefusalShowsItsTextAndConfirmsNothing) {
  TEF.Inicializar(gpBanese);
  Banese.Responder("05", {"SALDO INSUFICIENTE"});
  EXPECT_FALSE(TEF.CRT(30, "03", "1"));
  EXPECT_TRUE(Host.Mostrou("opmOK:SALDO INSUFICIENTE"));
  EXPECT_EQ(Banese.Perguntas(), (std::vector<std::string>{"SP0001TTTTC000000003000"}));
  EXPECT_EQ(TEF.RespostasPendentes().Count(), 0);
  EXPECT_FALSE(FileExists(Pasta.File("bcard/resp/resposta.txt")));
  EXPECT_FALSE(TEF.CHQ(30, "02"));
}

TEST_F(ClienteBanese, BackupsAfterARestartAreConfirmedOrKeptAsUnresolved) {
  {
    TVexoTEFD anterior;
    THostTEF host(anterior);
    Configurar(anterior, Pasta);
    host.SubTotal = 40;
    anterior.Inicializar(gpBanese);
    ASSERT_TRUE(anterior.CRT(40, "03", "5"));
  }
  ASSERT_EQ(Backups().Count(), 1);
  // The sale was still open: the program confirmed it already and the till
  // cannot undo it, so its record is kept and the operator told.
  Host.Estado = 'V';
  TEF.Inicializar(gpBanese);
  EXPECT_EQ(Backups().Count(), 0);
  ASSERT_EQ(Arquivos(Pasta.File("TEF") + "/NaoResolvidas/*.tef").Count(), 1);
  EXPECT_TRUE(Host.Mostrou("Transação TEF não resolvida."));

  // A backup of a finished sale is confirmed and the last receipt asked for.
  RenameFile(Arquivos(Pasta.File("TEF") + "/NaoResolvidas/*.tef")[0], Pasta.File("TEF/Vexo_Banese_001.tef"));
  const size_t perguntas = Banese.Perguntas().size();
  TEF.TEFBanese().ConfirmarEReimprimirTransacoesPendentes();
  ASSERT_TRUE(Banese.Aguardar(perguntas + 1));
  EXPECT_EQ(Banese.Perguntas().back(), "CF0000TTTT00");
  EXPECT_TRUE(Host.Mostrou("Transação TEF efetuada.\r\nFavor Re-Imprimir Ultimo Cupom \r\nNSU: "));
  EXPECT_EQ(Backups().Count(), 0);
}

TEST_F(ClienteBanese, TheAdministrativeFunctions) {
  TEF.Inicializar(gpBanese);
  Host.Estado = 'L';
  // A reprint without the copy of an answer.
  Escolha = 1;
  EXPECT_FALSE(TEF.ADM());
  EXPECT_TRUE(Host.Mostrou("opmOK:Não existe arquivo de resposta para imprimir"));
  EXPECT_TRUE(Host.Vias.empty());
  // Nothing chosen: nothing done.
  Escolha = -1;
  EXPECT_FALSE(TEF.ADM());
  EXPECT_TRUE(Banese.Perguntas().empty());
  // The closing: its answer kept apart and printed.
  Escolha = 3;
  Banese.Responder("00", {"FECHAMENTO DO DIA", "TOTAL 10,00"});
  EXPECT_TRUE(TEF.ADM());
  EXPECT_EQ(Banese.Perguntas(), (std::vector<std::string>{"SP0001TTTTM"}));
  EXPECT_TRUE(FileExists(Pasta.File("bcard/copiamovimento.txt")));
  ASSERT_EQ(Host.Vias.size(), 1u);
  EXPECT_EQ(Host.Vias[0].substr(0, 17), "FECHAMENTO DO DIA");
  EXPECT_EQ(Backups().Count(), 0);
  // The copy a reprint prints is the last sale's, not the closing's.
  EXPECT_FALSE(FileExists(Pasta.File("bcard/resposta.txt")));
}

TEST(RespostaBanese, TheInstalmentCountGoesNoFurtherThanItsLines) {
  TVexoTEFDRespBanese r;
  r.Conteudo.GravaInformacao(505, 0, "2000000");
  r.Conteudo.GravaInformacao(141, 1, "10042024");
  r.Conteudo.GravaInformacao(142, 1, "5000");
  r.Conteudo.GravaInformacao(141, 2, "10052024");
  r.Conteudo.GravaInformacao(142, 2, "5001");
  r.ConteudoToProperty();
  ASSERT_EQ(r.Parcelas.Count(), 2);
  EXPECT_EQ(r.Parcelas.Objects(1)->Vencimento, EncodeDate(2024, 5, 10));
  EXPECT_DOUBLE_EQ(r.Parcelas.Objects(1)->Valor, 50.01);
}

TEST(RespostaBanese, TheAnswersRows) {
  sRaizTEF = "/";
  TVexoTEFD tef;
  TVexoTEFDBanese& c = tef.TEFBanese();
  TStringList linhas;
  linhas.Add(std::string(24, 'x'));
  c.MontaArquivoResposta("1", linhas, operReimpressao);
  EXPECT_EQ(linhas.Count(), 0);
  linhas.Clear();
  linhas.Add(std::string(24, 'x') + std::string(40, 'A') + "B");
  c.MontaArquivoResposta("1", linhas, operReimpressao);
  ASSERT_EQ(linhas.Count(), 1);
  EXPECT_EQ(linhas[0], std::string(40, 'A'));
  linhas.Clear();
  linhas.Add(std::string(24, 'x') + "LINHA 1" + std::string(33, ' ') + "LINHA 2");
  c.MontaArquivoResposta("123456", linhas, operCRT);
  EXPECT_EQ(linhas.Text(), "134-000 = 123456\r\n102-000 = T.E.F.\r\n121-000 = LINHA 1" + std::string(33, ' ') +
                               "\\x0D\\x0ALINHA 2\r\n");
}

}  // namespace
