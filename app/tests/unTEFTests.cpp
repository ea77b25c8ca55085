// The older file-exchange TEF layer against a file-exchange manager whose
// folders hang from the settings' root and are written in other letter
// case: a card sale with its message form and receipt file, its
// confirmation, a refusal, the undo of an answer left by a crash, the
// card-network form, and a manager that never answers.
#include <QDialog>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include "Ambiente.h"
#include "app/Estado.h"
#include "app/unTEF.h"
#include "fiscal/base/VexoUtil.h"
#include "tef/telas/Tef_bandeira.h"
#include "testing/GerenciadorTEF.h"

namespace {

// The value of a request line, from after "key = " to the line break: for "001-000 = 2" it skips 7
// + 3 characters and gives "2". The marker for a missing field keeps it apart from one sent empty.
std::string Campo(const std::string& Texto, const std::string& Chave) {
  const size_t p = Texto.find(Chave + " = ");
  if (p == std::string::npos) return "<ausente>";
  const size_t fim = Texto.find("\r\n", p);
  return Texto.substr(p + Chave.size() + 3, fim - p - Chave.size() - 3);
}

// The manager's folders, made in lower case under the till's root.
std::string Pastas(const std::string& Raiz) {
  // Runs while the arguments of the manager's constructor are evaluated, so the folders exist
  // before the manager starts. The layer asks for REQ and RESP in capitals, so each test also goes
  // through the search without regard to case.
  ForceDirectories(Raiz + "/tef_dial/req");
  ForceDirectories(Raiz + "/tef_dial/resp");
  return Raiz + "/tef_dial/req/IntPos.001";
}

// The layer keeps its state in globals that outlive a test, so `SetUp` puts back those the tests
// depend on.
class CamadaTEF : public ::testing::Test {
protected:
  // The comma expression writes the root setting before `Raiz` gets its value, so the layer's root
  // and the manager's folders are the same place.
  CamadaTEF()
      : Raiz((ambiente.Configura("TEF", "RaizTEF", ambiente.Pasta + "raiz"), ambiente.Pasta + "raiz")),
        Gerenciador(Pastas(Raiz), Raiz + "/tef_dial/resp/intpos.sts", Raiz + "/tef_dial/resp/intpos.001") {}

  void SetUp() override {
    sTEFTemp_Path = ambiente.Pasta + "TEF_DIAL/";
    // No pause on the message form: it closes after one round of events.
    iTEFTempoMensagem = 0;
    // Up to eight pauses of one second for the status file, as the wait counts from 0 to 7.
    iTEFTempoEspera = 7;
    iTEFTecban = 0;
    // Comes after `iTEFTecban`, from which it derives `sTEFPath`; 0 selects the folder /TEF_DIAL/.
    TEFLimpaVariaveis();
    bHabilita_msg = false;
    LoadBlockInput();
    // Put in place after `LoadBlockInput`, so the layer calls this recorder: true when input is
    // blocked, false when it is released.
    xBlockInput = [this](bool Bloqueia) {
      Bloqueios.push_back(Bloqueia);
      return true;
    };
  }
  // The recorder holds `this`, so it must not outlive the fixture. The layer tests the function
  // before calling it.
  void TearDown() override { xBlockInput = nullptr; }

  // A sale as the sale screen starts it.
  void Venda(const std::string& Documento, const std::string& Centavos) {
    // Clearing comes first, because it empties the very fields set below.
    TEFLimpaVariaveis();
    sTEFDoctoVinculado = Documento;
    sTEFValorTotal = Centavos;
    sTEFMoeda = "0";
  }
  std::vector<std::string> Pedidos() const { return Gerenciador.Textos(); }
  std::string Resposta() const { return Raiz + "/tef_dial/resp/intpos.001"; }

  // The order of declaration is the order of construction: the environment provides the folder,
  // `Raiz` is built from it, and the manager needs both.
  TAmbiente ambiente;
  const std::string Raiz;
  fake::GerenciadorTEF Gerenciador;
  std::vector<bool> Bloqueios;
};

// Follows one sale to its end. The counter starts at zero in a new folder and each request takes a
// number: 1 for the activity check, 2 for the sale, 3 for the second check and 4 for the
// confirmation.
TEST_F(CamadaTEF, ACardSaleShowsItsMessageWritesItsReceiptAndIsConfirmedWithItsIdentifiers) {
  Venda("123", "1234");
  EXPECT_EQ(sTEFPath, Raiz + "/TEF_DIAL/");
  TEFVendaCartao();
  ASSERT_EQ(sTEFRetorno, "0");
  const std::vector<std::string> pedidos = Pedidos();
  ASSERT_EQ(pedidos.size(), 2u);
  // An activity check carries no sale data, although the document and value are already set: no
  // field in the request table names ATV.
  EXPECT_EQ(pedidos[0], "000-000 = ATV\r\n001-000 = 1\r\n999-999 = 0\r\n");
  EXPECT_EQ(Campo(pedidos[1], "000-000"), "CRT");
  EXPECT_EQ(Campo(pedidos[1], "001-000"), "2");
  EXPECT_EQ(Campo(pedidos[1], "002-000"), "123");
  EXPECT_EQ(Campo(pedidos[1], "003-000"), "1234");
  EXPECT_EQ(Campo(pedidos[1], "004-000"), "0");
  EXPECT_EQ(sTEFNSUTransacao, "12345");
  EXPECT_EQ(sTEFNomeDaRede, "REDECARD");
  EXPECT_EQ(sTEFStatusTransac, "0");
  // The message form showed and took the input while it did.
  EXPECT_EQ(Bloqueios, (std::vector<bool>{true, false}));
  // The receipt is written twice, each copy followed by three lines of three spaces.
  EXPECT_EQ(ReadFileBytes(TEFArquivo(sTEFTemp_Path, "TEF.Imp")),
            "COMPROVANTE CRT\r\nVALOR 1234\r\nID 2\r\n   \r\n   \r\n   \r\n"
            "COMPROVANTE CRT\r\nVALOR 1234\r\nID 2\r\n   \r\n   \r\n   \r\n");
  EXPECT_TRUE(FileExists(TEFArquivo(sTEFTemp_Path, "IntPos.001")));  // the kept copy
  EXPECT_TRUE(FileExists(Resposta()));                                // pending until confirmed

  TEFVerificaGerenciadorAtivo();
  TEFFechaOperacao();
  ASSERT_EQ(sTEFRetorno, "0");
  const std::string cnf = Pedidos().back();
  EXPECT_EQ(Campo(cnf, "000-000"), "CNF");
  EXPECT_EQ(Campo(cnf, "001-000"), "4");
  EXPECT_EQ(Campo(cnf, "010-000"), "REDECARD");
  EXPECT_EQ(Campo(cnf, "012-000"), "12345");
  EXPECT_EQ(Campo(cnf, "027-000"), "FIN2");
  // The value goes with CHQ, CRT and CNC; a confirmation identifies the transaction by network and
  // NSU.
  EXPECT_EQ(Campo(cnf, "003-000"), "<ausente>");
  EXPECT_FALSE(FileExists(Resposta()));
  EXPECT_FALSE(FileExists(TEFArquivo(sTEFTemp_Path, "TEF.Imp")));
  EXPECT_FALSE(FileExists(TEFArquivo(sTEFTemp_Path, "IntPos.001")));
  // The approval text went to the message form, so no message box was opened.
  EXPECT_TRUE(ambiente.Mensagens.empty());
}

// A status other than 0 ends the sale before the receipt step. With a line count of "0" the text
// is led by three blank lines and not by the sale's details, and the status is added to it.
TEST_F(CamadaTEF, ARefusalIsShownAndItsAnswerDeleted) {
  Gerenciador.Responder({{"009-000", "5"}, {"028-000", "0"}, {"030-000", "NAO AUTORIZADA"}});
  Venda("9", "500");
  TEFVendaCartao();
  EXPECT_EQ(sTEFRetorno, "1");
  ASSERT_EQ(ambiente.Mensagens.size(), 1u);
  EXPECT_EQ(ambiente.Mensagens[0].Titulo, "Atenção");
  EXPECT_EQ(ambiente.Mensagens[0].Texto, "\r\n\r\n\r\nNAO AUTORIZADA - Status 5");
  EXPECT_FALSE(FileExists(Resposta()));
  EXPECT_FALSE(FileExists(TEFArquivo(sTEFTemp_Path, "TEF.Imp")));
}

TEST_F(CamadaTEF, AnAnswerLeftByACrashIsRestoredAndUndone) {
  Venda("77", "2500");
  // Stops after the authorization, with the answer and its copy on disk and nothing confirmed.
  TEFPedidoAutorizacaoCartao();
  ASSERT_EQ(sTEFRetorno, "0");
  // The crash lost the manager's answer; the layer's copy remains.
  DeleteFile(Resposta());
  // Empties the globals as a restart would, so the identifiers in the undo can only come from the
  // restored file.
  TEFLimpaVariaveis();
  TEFVerificaOperacaoPendente();
  EXPECT_EQ(sTEFRetorno, "0");
  const std::string ncn = Pedidos().back();
  EXPECT_EQ(Campo(ncn, "000-000"), "NCN");
  EXPECT_EQ(Campo(ncn, "012-000"), "12345");
  EXPECT_EQ(Campo(ncn, "010-000"), "REDECARD");
  EXPECT_EQ(Campo(ncn, "027-000"), "FIN2");
  // The value is kept in cents: "2500" is shown as 25,00.
  EXPECT_EQ(texto_msg, "Cancelada a transação:\r\nRede: REDECARD\r\nDoc No: 12345\r\nValor:25,00");
  EXPECT_TRUE(ambiente.Mostrou(texto_msg));
  EXPECT_FALSE(FileExists(Resposta()));
  EXPECT_FALSE(FileExists(TEFArquivo(sTEFTemp_Path, "IntPos.001")));
  // Nothing pending: nothing more.
  const size_t pedidos = Pedidos().size();
  // With neither an answer nor a copy left, the check returns before it even asks whether the
  // manager is active, so the request count stays the same.
  TEFVerificaOperacaoPendente();
  EXPECT_EQ(sTEFRetorno, "0");
  EXPECT_EQ(Pedidos().size(), pedidos);
}

// The stale answer carries another number and is deleted while the wait goes on. Each instalment
// becomes one line: "01", the due date 10062024, then the value and the NSU padded to 12.
TEST_F(CamadaTEF, AnAnswerToAnotherRequestIsDiscardedAndInstalmentsAreListed) {
  Gerenciador.RespostaAntigaAntes();
  Gerenciador.Responder({{"009-000", "0"},
                         {"018-000", "2"},
                         {"019-001", "10062024"},
                         {"020-001", "5000"},
                         {"021-001", "111"},
                         {"019-002", "10072024"},
                         {"020-002", "5000"},
                         {"021-002", "222"},
                         {"028-000", "1"},
                         {"029-001", "\"PARCELADO\""},
                         {"030-000", "APROVADA"}});
  Venda("5", "10000");
  TEFVendaCartao();
  ASSERT_EQ(sTEFRetorno, "0");
  EXPECT_EQ(ReadFileBytes(TEFArquivo(sTEFTemp_Path, "TEFParc.txt")),
            "0110062024" + PadRight("5000", 12) + PadRight("111", 12) + "\r\n0210072024" + PadRight("5000", 12) +
                PadRight("222", 12) + "\r\n");
}

// A stated instalment count far above the lines the answer holds lists the
// instalments there are, at once.
TEST_F(CamadaTEF, AnInstalmentCountAboveTheLinesListsTheLinesThereAre) {
  // The count is cut to the highest sequence, and a sequence lacking its date, value or NSU gives
  // no line, so one line comes out.
  Gerenciador.Responder({{"009-000", "0"},
                         {"018-000", "999999999"},
                         {"019-001", "10062024"},
                         {"020-001", "5000"},
                         {"021-001", "111"},
                         {"028-000", "1"},
                         {"029-001", "\"PARCELADO\""},
                         {"030-000", "APROVADA"}});
  Venda("5", "10000");
  TEFVendaCartao();
  ASSERT_EQ(sTEFRetorno, "0");
  EXPECT_EQ(ReadFileBytes(TEFArquivo(sTEFTemp_Path, "TEFParc.txt")),
            "0110062024" + PadRight("5000", 12) + PadRight("111", 12) + "\r\n");
}

TEST_F(CamadaTEF, AManagerThatNeverAnswersLeavesTheOperatorAWayOut) {
  Gerenciador.SemStatus(true);
  // Zero still allows one pause of one second before the status is given up.
  iTEFTempoEspera = 0;
  // Yes to the first question sends a second check; No to the next one ends the loop with the
  // outcome "1", so the sale request is never sent.
  ambiente.Respostas = {TRespostaMensagem::rmSim, TRespostaMensagem::rmNao};
  Venda("1", "100");
  TEFVendaCartao();
  EXPECT_EQ(sTEFRetorno, "1");
  ASSERT_EQ(ambiente.Mensagens.size(), 2u);
  EXPECT_EQ(ambiente.Mensagens[0].Texto, "Gerenciador Padrão não está ativo!\r\nDeseja tentar novamente ?");
  EXPECT_EQ(Pedidos().size(), 2u);  // the first check and the one asked for
  EXPECT_FALSE(FileExists(TEFArquivo(sTEFTemp_Path, "TEF.Imp")));
}

TEST_F(CamadaTEF, TheCardNetworkFormChoosesTheManagersFolder) {
  ambiente.Formulario = [](QDialog& form) {
    auto* bandeira = dynamic_cast<TfrmTef_Bandeira*>(&form);
    ASSERT_NE(bandeira, nullptr);
    EXPECT_TRUE(bandeira->rb_visanet->isChecked());
    // Return on a radio button makes the choice, and the form's callback then sets the network and
    // the folder.
    QTest::keyClick(bandeira->rb_hipercard, Qt::Key_Return);
  };
  TEFEscolheBandeira();
  EXPECT_EQ(ambiente.Formularios, (std::vector<std::string>{"frmTef_Bandeira"}));
  EXPECT_EQ(Tef_Bandeira_escolhida, "4");
  EXPECT_EQ(sTEFPath, Raiz + "/HiperTEF/HiperLINK/");
  EXPECT_EQ(Bloqueios, (std::vector<bool>{false}));  // the form releases the input
}

TEST_F(CamadaTEF, AnAnswerWithoutNetworkNSUOrValueIsDroppedWithoutAnUndo) {
  // The answer is present and not empty, so it passes as pending, but nothing in it tells which
  // transaction to undo.
  WriteFileBytes(Resposta(), "000-000 = CRT\r\n001-000 = 9\r\n009-000 = 0\r\n");
  TEFNaoConfirmaOperacao();
  EXPECT_EQ(sTEFRetorno, "0");
  EXPECT_FALSE(FileExists(Resposta()));
  EXPECT_TRUE(Pedidos().empty());
  EXPECT_TRUE(ambiente.Mensagens.empty());
}

TEST_F(CamadaTEF, TheDebugSwitchShowsTheLetterOfEachFailurePoint) {
  bHabilita_msg = true;
  // "N" keeps the operator's notice back; what shows is the trace letter, "c" for a missing file.
  TEFVerificaTEFTmp("N");  // no answer
  EXPECT_EQ(sTEFRetorno, "1");
  ASSERT_EQ(ambiente.Mensagens.size(), 1u);
  EXPECT_EQ(ambiente.Mensagens[0].Texto, "c");
  WriteFileBytes(Resposta(), "");
  // An empty file gives "b", and "S" adds the notice after it, which makes three messages in all.
  TEFVerificaTEFTmp("S");  // an empty one, and the operator told
  ASSERT_EQ(ambiente.Mensagens.size(), 3u);
  EXPECT_EQ(ambiente.Mensagens[1].Texto, "b");
  EXPECT_EQ(ambiente.Mensagens[2].Texto, "Não existe nenhuma operação pendente!");
  EXPECT_EQ(ambiente.Mensagens[2].Titulo, "Atenção!");
  bHabilita_msg = false;
}

TEST(CamadaTEFArquivos, NamesAreFoundWithoutRegardToCase) {
  fake::TempDir pasta;
  ForceDirectories(pasta.File("Tef_Dial/RESP"));
  WriteFileBytes(pasta.File("Tef_Dial/RESP/intpos.STS"), "x");
  // Two folders and the file each differ in case from what is asked, and the names found on disk
  // are returned.
  EXPECT_EQ(TEFArquivo(pasta.Path() + "/TEF_DIAL/", "resp/IntPos.Sts"), pasta.File("Tef_Dial/RESP/intpos.STS"));
  // A name not there keeps the case given, under the folders found.
  EXPECT_EQ(TEFArquivo(pasta.Path() + "/TEF_DIAL/", "RESP/IntPos.001"), pasta.File("Tef_Dial/RESP/IntPos.001"));
  // Positions count from 1: "012-000 = " takes ten, so the value starts at 11, and the blanks
  // around it are trimmed.
  EXPECT_EQ(RightFromPos("012-000 =  12345 ", 11), "12345");
  EXPECT_EQ(RemoveAspas("  \"LINHA\"  "), "LINHA");
}

}  // namespace
