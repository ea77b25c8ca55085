// The V&SPague client against a V&SPague service on loopback: the frames,
// the data collection through the host's screens, a payment approved,
// printed and confirmed with its transaction and sequence, a refusal, a
// pending transaction undone at the next start, the service's own sequence,
// a reconnection, and the client program started when nobody listens.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <deque>
#include <thread>

#include "fiscal/base/VexoUtil.h"
#include "tef/VexoTEFDVeSPague.h"
#include "tef/tests/Fixturas.h"
#include "testing/VeSPagueServer.h"

namespace {

using Servidor = fake::VeSPagueServer;

// The n-th "|" field of a journal line.
std::string Campo(const std::string& Linha, size_t n) {
  // Fields count from 0. In "Confirmar|Cartao Vender|7", n = 1 starts at 10 and gives "Cartao
  // Vender". The last field has no closing bar, and substr then stops at the end. n must exist: a
  // failed find gives npos, and adding 1 wraps the start back to 0.
  size_t inicio = 0;
  for (size_t i = 0; i < n; ++i) inicio = Linha.find('|', inicio) + 1;
  return Linha.substr(inicio, Linha.find('|', inicio) - inicio);
}

void Configurar(TVexoTEFD& TEF, const std::string& Pasta, int Porta) {
  TEF.SetPathBackup(Pasta + "/TEF");
  TEF.SetEsperaSleep(10);
  TEF.EsperaMinimaMensagemFinal = 0;
  TEF.EsperaMensagemRelatorio = 0;
  // Approved payments stay pending until a test prints them, which is what lets the tests compare
  // the state before and after.
  TEF.SetAutoFinalizarCupom(false);
  TEF.SetArqLOG(Pasta + "/TEF.log");
  TVexoTEFDVeSPague& c = TEF.TEFVeSPague();
  c.Porta = std::to_string(Porta);
  c.Aplicacao = "Quorsys";
  c.AplicacaoVersao = "1.0";
}

// The service is declared before the component, so it outlives it and can still answer while the
// client is being torn down.
class ClienteVeSPague : public ::testing::Test {
protected:
  ClienteVeSPague() : Host(TEF) {}

  void SetUp() override {
    Configurar(TEF, Pasta.Path(), Servico.Port());
    Host.SubTotal = 100;
    // Records what was shown, then answers from the queue. With an empty queue Item keeps the
    // value it came with, which the client takes as a menu left without a choice.
    Cliente().OnExibeMenu = [this](const std::string& Titulo, const TStringList& Opcoes, const TStringList&,
                                   int& Item) {
      Menus.push_back(Titulo + ":" + Opcoes.CommaText());
      if (Escolhas.empty()) return;
      Item = Escolhas.front();
      Escolhas.pop_front();
    };
    // Digitado is set to true only when a queued answer exists; otherwise both outputs stay as the
    // client passed them.
    Cliente().OnObtemCampo = [this](const std::string& Titulo, const std::string&, char Tipo, std::string& Resposta,
                                    bool& Digitado) {
      Campos.push_back(Titulo + ":" + std::string(1, Tipo));
      if (Digitados.empty()) return;
      Resposta = Digitados.front();
      Digitados.pop_front();
      Digitado = true;
    };
  }

  TVexoTEFDVeSPague& Cliente() { return TEF.TEFVeSPague(); }
  void Inicializar() { TEF.Inicializar(gpVeSPague); }
  TStringList Backups() const {
    TStringList arquivos;
    FindFiles(Pasta.File("TEF") + "/Vexo_VeSPague_*.tef", arquivos, true, fstFileName, fsdAscending);
    return arquivos;
  }
  // The sequence of the last "executar" of a transaction.
  std::string SequenciaDe(const std::string& Transacao) const {
    // Each match overwrites the previous one, so the last request wins. The result is empty when
    // the transaction was never executed.
    std::string seq;
    for (const std::string& l : Servico.Chamadas("executar|" + Transacao + "|")) seq = Campo(l, 3);
    return seq;
  }

  fake::TempDir Pasta;
  Servidor Servico;
  TVexoTEFD TEF;
  THostTEF Host;
  // Answers are taken from the front, one per screen, so tests must queue them in the order in
  // which the service will ask.
  std::deque<int> Escolhas;
  std::deque<std::string> Digitados;
  std::vector<std::string> Menus, Campos;
};

TEST_F(ClienteVeSPague, ACollectedPaymentIsApprovedPrintedAndConfirmedWithItsTransactionAndSequence) {
  Servidor::Transacao venda;
  // Each step takes a different route: several options open a menu, no options ask for typed
  // input, Sim and Não become the host's yes/no question, and a single option is answered without
  // a screen.
  venda.Coletas = {{"Forma de pagamento", "X", "", {"A vista", "Parcelado"}},
                   {"Digite os 4 ultimos digitos", "N", "9999", {}},
                   {"Confirma a venda?", "X", "", {"Sim", "Não"}},
                   {"Produto", "X", "", {"Credito"}}};
  venda.Campos = {{"transacao_produto", "CRÉDITO"}, {"transacao_pagamento", "A vista"}};
  Servico.Programar("Cartao Vender", venda);
  Inicializar();
  EXPECT_EQ(Servico.Chamadas("iniciar").size(), 1u);
  // One answer per kind of screen is enough: index 0 picks "A vista", the digits go to the typed
  // field and mrYes confirms the sale.
  Escolhas = {0};
  Digitados = {"1234"};
  Host.Respostas = {mrYes};
  ASSERT_TRUE(TEF.CRT(25.5, "03", "321"));

  // CommaText quotes an entry that contains a blank, hence the quotes around "A vista" and none
  // around Parcelado.
  EXPECT_EQ(Menus, (std::vector<std::string>{"Forma de pagamento:\"A vista\",Parcelado"}));
  EXPECT_EQ(Campos, (std::vector<std::string>{"Digite os 4 ultimos digitos:N"}));
  EXPECT_TRUE(Host.Mostrou("opmYesNo:Confirma a venda?"));
  const std::vector<std::string> coletas = Servico.Chamadas("coleta|");
  // All four steps are answered to the service, including the one the operator never saw.
  ASSERT_EQ(coletas.size(), 4u);
  EXPECT_EQ(Campo(coletas[0], 3), "A vista");
  EXPECT_EQ(Campo(coletas[1], 3), "1234");
  EXPECT_EQ(Campo(coletas[2], 3), "Sim");
  EXPECT_EQ(Campo(coletas[3], 3), "Credito");  // the only option, taken without asking
  const std::string executar = Servico.Chamadas("executar|Cartao Vender|").back();
  // The value is sent with a point as decimal separator, whatever the till uses on screen.
  EXPECT_NE(executar.find("|valor=25.5|"), std::string::npos);

  ASSERT_EQ(TEF.RespostasPendentes().Count(), 1);
  const TVexoTEFDResp& r = *TEF.RespostasPendentes().Resposta(0);
  const std::string seq = SequenciaDe("Cartao Vender");
  // Finalizacao keeps the transaction name and the sequence of its request. The confirmation has
  // to quote this same pair, so it must survive until printing is over.
  EXPECT_EQ(r.Finalizacao, "Cartao Vender|" + seq);
  EXPECT_EQ(r.NSU, "500001");
  EXPECT_EQ(r.Rede, "REDECARD");
  EXPECT_EQ(r.CodigoAutorizacaoTransacao, "A500001");
  EXPECT_EQ(r.ModalidadePagtoDescrita, "CRÉDITO");  // sent in the ANSI code page
  EXPECT_DOUBLE_EQ(r.ValorTotal, 25.5);
  EXPECT_EQ(r.TipoTransacao, 10);
  EXPECT_DOUBLE_EQ(r.DataHoraTransacaoComprovante, EncodeDateTime(2024, 5, 10, 14, 30, 15, 0));
  EXPECT_EQ(Backups().Count(), 1);

  Host.Estado = 'L';
  TEF.ImprimirTransacoesPendentes();
  ASSERT_EQ(Host.Vias.size(), 2u);
  EXPECT_EQ(Host.Vias[0], "VIA CLIENTE\r\nCartao Vender 25.5\r\nNSU 500001\r\n");
  // After printing there is a single confirmation, for the stored pair, and the session is then
  // ended by "finalizar", the journal's last entry.
  EXPECT_EQ(Servico.Chamadas("Confirmar|"), (std::vector<std::string>{"Confirmar|Cartao Vender|" + seq}));
  EXPECT_EQ(Servico.Diario().back().rfind("finalizar|", 0), 0u);
  EXPECT_EQ(Backups().Count(), 0);
}

// Typed at a collection step or sent back by the service, a card number is
// masked in the TEF log.
TEST_F(ClienteVeSPague, CardNumbersAreMaskedInTheLogBothWays) {
  Servidor::Transacao venda;
  venda.Coletas = {{"Digite o numero do cartao", "X", "", {}}};
  // The service sends back a different card number from the typed one, so each direction of the
  // log can be checked on its own.
  venda.Campos = {{"transacao_cartao_numero", "5555555555554444"},
                  {"transacao_comprovante_1via", "VIA CLIENTE\r\n====="}};
  Servico.Programar("Cartao Vender", venda);
  Inicializar();
  Digitados = {"4111111111111111"};
  ASSERT_TRUE(TEF.CRT(25.5, "03", "321"));
  // Masking belongs to the log: the service must receive the whole number, or the sale could not
  // go through.
  EXPECT_EQ(Campo(Servico.Chamadas("coleta|").at(0), 3), "4111111111111111");

  const std::string log = ReadFileBytes(Pasta.File("TEF.log"));
  EXPECT_EQ(log.find("4111111111111111"), std::string::npos);
  EXPECT_EQ(log.find("5555555555554444"), std::string::npos);
  // The first six and last four digits stay readable and the rest become asterisks, so 16 digits
  // leave six of them.
  EXPECT_NE(log.find("automacao_coleta_informacao=\"411111******1111\""), std::string::npos);
  EXPECT_NE(log.find("transacao_cartao_numero=\"555555******4444\""), std::string::npos);

  // The receipt's closing rule line does not swallow the keys after it.
  const TVexoTEFDResp& r = *TEF.RespostasPendentes().Resposta(0);
  EXPECT_EQ(r.ImagemComprovante1aVia.Text(), "VIA CLIENTE\r\n=====\r\n");
  // These keys come after the first receipt in the frame, so finding them filled shows that its
  // last line, made of "=", did not run on into them.
  EXPECT_EQ(r.ImagemComprovante2aVia[0], "VIA LOJA");
  EXPECT_FALSE(r.NSU.empty());
}

TEST_F(ClienteVeSPague, ARefusalShowsTheServicesMessageAndLeavesNothingToSettle) {
  Servidor::Transacao negada;
  // A refusal arrives as a status, a message and no approval. CRT turns it into a false result
  // instead of an exception.
  negada.Retorno = 3;
  negada.Mensagem = "TRANSACAO NEGADA";
  negada.Aprovacao = false;
  Servico.Programar("Cartao Vender", negada);
  Inicializar();
  EXPECT_FALSE(TEF.CRT(10, "03", "1"));
  EXPECT_TRUE(Host.Mostrou("opmOK:TRANSACAO NEGADA"));
  EXPECT_EQ(TEF.RespostasPendentes().Count(), 0);
  EXPECT_EQ(Backups().Count(), 0);
  // There is no payment to confirm, yet the session is still closed with "finalizar".
  EXPECT_TRUE(Servico.Chamadas("Confirmar|").empty());
  EXPECT_EQ(Servico.Diario().back().rfind("finalizar|", 0), 0u);
}

TEST_F(ClienteVeSPague, AMenuLeftWithoutAChoiceCancelsTheCollection) {
  Servidor::Transacao venda;
  // No choice is queued for this two-option menu, so the handler returns without picking anything.
  venda.Coletas = {{"Forma de pagamento", "X", "", {"A vista", "Parcelado"}}};
  Servico.Programar("Cartao Vender", venda);
  Inicializar();
  EXPECT_FALSE(TEF.CRT(10, "03", "1"));
  // The client answers the step with status 9 in place of a value, which makes the service cancel
  // the operation.
  EXPECT_EQ(Campo(Servico.Chamadas("coleta|").back(), 2), "9");
  EXPECT_TRUE(Host.Mostrou("opmOK:OPERACAO CANCELADA"));
  // The last lock event must be a release, or the operator would be left with a dead keyboard
  // after cancelling.
  EXPECT_FALSE(Host.Bloqueios.back());
}

TEST_F(ClienteVeSPague, APaymentLeftByAKilledTillIsUndoneWithItsTransactionAndSequenceAtTheNextStart) {
  std::string seq;
  {
    // The earlier till lives in this scope and shares the folder and the service with the later
    // one. It ends without printing, which leaves the backup on disk and the payment unconfirmed
    // at the service.
    TVexoTEFD anterior;
    THostTEF host(anterior);
    Configurar(anterior, Pasta.Path(), Servico.Port());
    host.SubTotal = 30;
    anterior.TEFVeSPague().OnExibeMenu = [](const std::string&, const TStringList&, const TStringList&, int&) {};
    anterior.TEFVeSPague().OnObtemCampo = [](const std::string&, const std::string&, char, std::string&, bool&) {};
    anterior.Inicializar(gpVeSPague);
    ASSERT_TRUE(anterior.CRT(30, "03", "9"));
    // Taken while the sale is still the last one executed; the undo has to quote this sequence and
    // not one from the new session.
    seq = SequenciaDe("Cartao Vender");
  }
  ASSERT_EQ(Backups().Count(), 1);
  // With the sale still open ('V') the payment has nothing to belong to, so starting undoes it.
  // The next test changes this one value and gets the opposite result.
  Host.Estado = 'V';
  Inicializar();
  EXPECT_TRUE(Host.Mostrou("opmOK:Há pelo menos uma transação PENDENTE."));
  EXPECT_EQ(Servico.Chamadas("Desfazer|"), (std::vector<std::string>{"Desfazer|Cartao Vender|" + seq}));
  EXPECT_TRUE(Servico.Chamadas("Confirmar|").empty());
  EXPECT_EQ(Backups().Count(), 0);
}

TEST_F(ClienteVeSPague, AFinishedSalesPendingPaymentIsConfirmedAtTheNextStart) {
  {
    TVexoTEFD anterior;
    THostTEF host(anterior);
    Configurar(anterior, Pasta.Path(), Servico.Port());
    host.SubTotal = 30;
    anterior.TEFVeSPague().OnExibeMenu = [](const std::string&, const TStringList&, const TStringList&, int&) {};
    anterior.TEFVeSPague().OnObtemCampo = [](const std::string&, const std::string&, char, std::string&, bool&) {};
    anterior.Inicializar(gpVeSPague);
    ASSERT_TRUE(anterior.CRT(30, "03", "9"));
  }
  // 'L' means that the sale was finished before the till stopped, so the pending payment is good
  // and is confirmed instead of undone. Its number is shown to the operator.
  Host.Estado = 'L';
  Inicializar();
  EXPECT_EQ(Servico.Chamadas("Confirmar|Cartao Vender|").size(), 1u);
  EXPECT_TRUE(Host.Mostrou("NSU: 500001"));
  EXPECT_EQ(Backups().Count(), 0);
}

TEST_F(ClienteVeSPague, TheServicesOwnSequenceIsTakenAndTheRequestSentAgain) {
  Inicializar();
  // Armed after Inicializar, so that the sale's request is hit and not the opening exchange.
  Servico.SequencialInvalido();
  ASSERT_TRUE(TEF.CRT(10, "03", "1"));
  const std::string numero = Campo(Servico.Chamadas("sequencial_invalido|").back(), 1);
  const std::vector<std::string> quadros = Servico.Quadros();
  // Looks for the first frame that carries the refused number. The loop stops at the end if there
  // is none, and the assertion after it keeps the access to the following frame in range.
  size_t recusado = 0;
  while (recusado < quadros.size() && quadros[recusado].find("sequencial=\"" + numero + "\"") == std::string::npos)
    ++recusado;
  ASSERT_LT(recusado + 1, quadros.size());
  // The next frame is the same request with the service's number.
  const std::string& reenviado = quadros[recusado + 1];
  // The service proposes a number 10 above the refused one: if 2 was refused, the repeat carries
  // 12.
  EXPECT_NE(reenviado.find("sequencial=\"" + std::to_string(std::stoi(numero) + 10) + "\""), std::string::npos);
  // The sequence comes before "servico" in a frame, so comparing from there on checks that
  // everything except the number was repeated unchanged.
  EXPECT_EQ(quadros[recusado].substr(quadros[recusado].find("servico")), reenviado.substr(reenviado.find("servico")));
}

TEST_F(ClienteVeSPague, AConnectionTheServiceClosedIsOpenedAgain) {
  Inicializar();
  // Closes the connection after the next answer. ATV uses that answer up, so the sale is the first
  // request to meet a dead connection.
  Servico.FecharAposResposta();
  TEF.ATV();  // its "iniciar" is answered and the connection closed
  ASSERT_TRUE(TEF.CRT(10, "03", "1"));
  // The sale succeeds either way from the caller's side; the log line proves that it went through
  // a reconnection.
  EXPECT_NE(ReadFileBytes(Pasta.File("TEF.log")).find("** Tentando Re-conexao"), std::string::npos);
}

TEST_F(ClienteVeSPague, ACancellationIsConfirmedAsTheCancellationTransaction) {
  Inicializar();
  Host.Estado = 'L';
  // The cancellation names the original sale by network, number, date and value; the number
  // reaches the service as the "nsu" parameter.
  EXPECT_TRUE(TEF.CNC("REDECARD", "500001", EncodeDate(2024, 5, 10), 10));
  const std::string executar = Servico.Chamadas("executar|Administracao Cancelar|").back();
  EXPECT_NE(executar.find("|nsu=500001|"), std::string::npos);
  // The confirmation quotes the cancellation's own name and sequence, not those of the sale being
  // cancelled.
  EXPECT_EQ(Servico.Chamadas("Confirmar|"),
            (std::vector<std::string>{"Confirmar|Administracao Cancelar|" + SequenciaDe("Administracao Cancelar")}));
  // Both copies are printed within CNC, with no separate call to print pending transactions.
  EXPECT_EQ(Host.Vias.size(), 2u);
}

TEST_F(ClienteVeSPague, TheAdministrativeMenuOffersTheServicesOtherTransactions) {
  Inicializar();
  Host.Estado = 'L';
  // Menu choices count from 0, so 1 selects the second entry, "Administracao Reimprimir".
  Escolhas = {1};
  EXPECT_TRUE(TEF.ADM());
  EXPECT_EQ(Menus, (std::vector<std::string>{"Escolha a Transação:\"Administracao Cancelar\",\"Administracao Reimprimir\""}));
  EXPECT_EQ(Servico.Chamadas("executar|Administracao Reimprimir|").size(), 1u);
  EXPECT_EQ(Host.Vias.size(), 2u);  // its receipt, printed at once
}

TEST(ClienteVeSPagueInicio, NobodyListeningStartsTheClientProgramWithItsParameters) {
  fake::TempDir pasta;
  // Starting and stopping the service once obtains a port number on which nobody is listening, so
  // the client's first connection attempt fails as the test needs.
  Servidor servico(false);
  servico.Start();
  const int porta = servico.Port();
  servico.Stop();
  const std::string programa = pasta.File("vespague.sh");
  // The script writes to a temporary name and renames it when done. The waiting thread looks for
  // the final name, so it never sees a half-written file.
  WriteFileBytes(programa, "#!/bin/sh\necho \"$@\" > " + pasta.File("iniciado.tmp") + "\nmv " +
                               pasta.File("iniciado.tmp") + " " + pasta.File("iniciado") + "\n");
  // Without the execute permission the client could not start the script.
  chmod(programa.c_str(), 0755);
  // The program "starts" the service: the test brings it up on that port.
  std::thread porteiro([&] {
    // Waits up to 6000 × 10 ms, about a minute, for the sign that the program ran. After that the
    // service comes up anyway, so the test cannot hang here.
    for (int i = 0; i < 6000 && !FileExists(pasta.File("iniciado")); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    servico.Start(porta);
  });
  TVexoTEFD tef;
  THostTEF host(tef);
  Configurar(tef, pasta.Path(), porta);
  TVexoTEFDVeSPague& c = tef.TEFVeSPague();
  c.SetGPExeName(programa);
  c.GPExeParams = "127.0.0.1 " + std::to_string(porta);
  c.OnExibeMenu = [](const std::string&, const TStringList&, const TStringList&, int&) {};
  c.OnObtemCampo = [](const std::string&, const std::string&, char, std::string&, bool&) {};
  tef.Inicializar(gpVeSPague);
  // The thread uses local variables by reference and must be joined before they go; destroying a
  // thread that is still joinable ends the process.
  porteiro.join();
  EXPECT_TRUE(tef.Inicializado(gpVeSPague));
  // The parameters reach the program as configured; the final line break is added by echo.
  EXPECT_EQ(ReadFileBytes(pasta.File("iniciado")), "127.0.0.1 " + std::to_string(porta) + "\n");
  EXPECT_EQ(servico.Chamadas("iniciar|").size(), 1u);
}

TEST(ComandoVeSPague, FramesLinesAndValues) {
  TVexoTEFDVeSPagueCmd cmd;
  cmd.SetServico("iniciar");
  cmd.AddParamString("aplicacao", "Quorsys");
  cmd.SetServico("executar");
  // Choosing a new service starts a new request: the earlier "aplicacao" line is gone, the
  // sequence moves from 1 to 2 and the status is back to 1.
  EXPECT_EQ(cmd.FrameEnvio(), "sequencial=\"2\"\r\nretorno=\"1\"\r\nservico=\"executar\"\r\n");
  cmd.AddParamDouble("transacao_valor", 12.5);
  cmd.SetRetorno(9);
  EXPECT_EQ(cmd.Params()[1], "retorno=\"9\"");  // an existing line keeps its place
  EXPECT_EQ(cmd.Params()[3], "transacao_valor=\"12.5\"");

  TVexoTEFDVeSPagueCmd resposta;
  // Packs the hard cases into one frame: a value over two lines, a list of quoted options and a
  // value that begins with a line break.
  resposta.SetFrameEnvio("sequencial=\"7\"\r\nretorno=\"0\"\r\nmensagem=\"LINHA 1\r\nLINHA 2\"\r\n"
                         "automacao_coleta_opcao=\"A\";\"B\";\"C\"\r\nvazio=\"\r\nDEPOIS\"");
  EXPECT_FALSE(resposta.IsColeta);
  EXPECT_EQ(resposta.Sequencial(), 7);
  EXPECT_EQ(resposta.Retorno(), 0);
  // A CR LF inside a quoted value is read back as a single line feed.
  EXPECT_EQ(resposta.GetParamString("mensagem"), "LINHA 1\nLINHA 2");
  EXPECT_EQ(resposta.GetParamString("vazio"), "\nDEPOIS");
  TStringList opcoes;
  resposta.GetParamStrings("automacao_coleta_opcao", opcoes);
  EXPECT_EQ(opcoes.CommaText(), "A,B,C");

  TVexoTEFDVeSPagueCmd coleta;
  // The "automacao_coleta_" sequence marks the frame as a collection step, and Retorno then reads
  // the collection's status, 5, instead of the ordinary "retorno".
  coleta.SetFrameEnvio("automacao_coleta_sequencial=\"3\"\r\nautomacao_coleta_retorno=\"5\"");
  EXPECT_TRUE(coleta.IsColeta);
  EXPECT_EQ(coleta.Retorno(), 5);

  // Accepts year first with milliseconds or day first without a time. An impossible date such as
  // month 13 gives 0 and does not throw, so callers have to treat 0 as no date.
  EXPECT_DOUBLE_EQ(VSDateTimeToDateTime("2024-05-10 14:30:15.250"), EncodeDateTime(2024, 5, 10, 14, 30, 15, 250));
  EXPECT_DOUBLE_EQ(VSDateTimeToDateTime("10/05/2024"), EncodeDate(2024, 5, 10));
  EXPECT_DOUBLE_EQ(VSDateTimeToDateTime("2024-13-40"), 0);
}

// A quoted value runs to the quote that ends its line: a value ending in
// "=" (Base64 padding, a receipt's rule line) does not take the next line
// in, and a backslash is text.
TEST(ComandoVeSPague, FramesAreReadByTheirQuoting) {
  struct Caso {
    const char* Quadro;
    const char* Nome;
    const char* Valor;
  };
  // The pairs of cases share one frame and read a key on each side of the doubtful spot, so a
  // value that runs on too far or stops too early fails one of them. In the last case no quote
  // ends a line, so the value takes the rest of the frame.
  const Caso casos[] = {
      {"transacao_qrcode=\"AAAA==\"\r\ntransacao_nsu=\"123\"\r\n", "transacao_nsu", "123"},
      {"transacao_qrcode=\"AAAA==\"\r\ntransacao_nsu=\"123\"\r\n", "transacao_qrcode", "AAAA=="},
      {"via=\"LOJA\r\n=====\"\r\ntransacao_nsu=\"9\"", "via", "LOJA\n====="},
      {"via=\"LOJA\r\n=====\"\r\ntransacao_nsu=\"9\"", "transacao_nsu", "9"},
      {"vazio=\"\r\nDEPOIS\"\r\nx=\"1\"", "vazio", "\nDEPOIS"},
      {"vazio=\"\"\r\nx=\"1\"", "x", "1"},
      {"caminho=\"C:\\x41\\x00B\"\r\n", "caminho", "C:\\x41\\x00B"},
      {"sem_aspas=12=\r\nb=\"2\"", "sem_aspas", "12="},
      {"sem_aspas=12=\r\nb=\"2\"", "b", "2"},
      {"aberto=\"ate o fim\r\nsem=\"fechar\r\n", "aberto", "ate o fim\nsem=\"fechar"},
  };
  for (const Caso& c : casos) {
    TVexoTEFDVeSPagueCmd cmd;
    cmd.SetFrameEnvio(c.Quadro);
    EXPECT_EQ(cmd.GetParamString(c.Nome), c.Valor) << c.Quadro;
    // Written back and read again, the frame holds the same lines.
    TVexoTEFDVeSPagueCmd relido;
    // StringToBinaryString turns the escaped text of FrameEnvio into the bytes that would be sent,
    // which is the form SetFrameEnvio expects.
    relido.SetFrameEnvio(StringToBinaryString(cmd.FrameEnvio()));
    EXPECT_EQ(relido.Params().Text(), cmd.Params().Text()) << c.Quadro;
  }
}

TEST(ComandoVeSPague, ABackslashIsSentAsItIs) {
  TVexoTEFDVeSPagueCmd cmd;
  // "\x41" looks like an escape for the letter A. Sending has to protect the backslash, or the
  // conversion below would change the path.
  cmd.AddParamString("caminho", "C:\\x41\\x00B");
  const std::string fio = StringToBinaryString(cmd.FrameEnvio());
  EXPECT_EQ(fio, "caminho=\"C:\\x41\\x00B\"\r\n");
  TVexoTEFDVeSPagueCmd lido;
  lido.SetFrameEnvio(fio);
  EXPECT_EQ(lido.GetParamString("caminho"), "C:\\x41\\x00B");
}

TEST(ComandoVeSPague, TheLogMasksEveryCardNumberQuotedOrNot) {
  TVexoTEFDVeSPagueCmd cmd;
  // Covers a number alone in quotes, one without quotes and one inside a message of two lines,
  // next to a short number and a 13-digit one that must stay readable.
  cmd.SetFrameEnvio("automacao_coleta_informacao=\"4111111111111111\"\r\nsolto=5555555555554444\r\n"
                    "mensagem=\"CARTAO 4111111111111111\r\nOK\"\r\ntransacao_nsu=\"123456\"\r\n"
                    "valor=\"1234567890123\"");
  const std::string registro = cmd.Registro();
  EXPECT_EQ(registro.find("4111111111111111"), std::string::npos) << registro;
  EXPECT_EQ(registro.find("5555555555554444"), std::string::npos) << registro;
  EXPECT_NE(registro.find("automacao_coleta_informacao=\"411111******1111\""), std::string::npos) << registro;
  EXPECT_NE(registro.find("solto=555555******4444"), std::string::npos) << registro;
  // The line feed inside the message is written as the text \x0A, which keeps the value on one
  // line of the log.
  EXPECT_NE(registro.find("CARTAO 411111******1111\\x0AOK"), std::string::npos) << registro;
  EXPECT_NE(registro.find("transacao_nsu=\"123456\""), std::string::npos) << registro;
  // The Luhn sum of this number is 55, not a multiple of 10, so length alone does not make it a
  // card.
  EXPECT_NE(registro.find("valor=\"1234567890123\""), std::string::npos) << registro;  // no check digit
}

TEST(RespostaVeSPague, InstalmentsSkipTheFirstEntryAndAReceiptWithStatusOneNeedsNoConfirmation) {
  TVexoTEFDRespVeSPague r;
  // Three entries give two instalments: index 0 of Parcelas holds the second value, 20, and index
  // 1 the third date, 10 March.
  r.GravaInformacao("transacao_parcela_valor", "\"10.00\";\"20.00\";\"30.00\"");
  r.GravaInformacao("transacao_parcela_vencimento", "\"2024-01-10\";\"2024-02-10\";\"2024-03-10\"");
  r.GravaInformacao("transacao_financiado", "Estabelecimento");
  // The properties are filled from the stored lines at this point, so it must run after the lines
  // are written and before anything is read.
  r.ConteudoToProperty();
  ASSERT_EQ(r.Parcelas.Count(), 2);
  EXPECT_DOUBLE_EQ(r.Parcelas.Objects(0)->Valor, 20);
  EXPECT_DOUBLE_EQ(r.Parcelas.Objects(1)->Vencimento, EncodeDate(2024, 3, 10));
  EXPECT_EQ(r.TipoParcelamento, 0);
  EXPECT_TRUE(r.TransacaoAprovada());
  // A card number the service might send is kept masked.
  r.GravaInformacao("transacao_cartao_numero", "4111111111111111");
  r.GravaInformacao("transacao_nsu", "4111111111111111");
  const std::string texto = r.Conteudo.Conteudo().Text();
  EXPECT_NE(texto.find("transacao_cartao_numero = 411111******1111"), std::string::npos);
  EXPECT_NE(texto.find("transacao_nsu = 4111111111111111"), std::string::npos);  // not a card's key

  TVexoTEFD tef;
  // 100 is the lowest timeout accepted; 99 throws.
  EXPECT_THROW(tef.TEFVeSPague().SetTimeOut(99), EVexoTEFDErro);
  tef.TEFVeSPague().SetTimeOut(100);
  EXPECT_EQ(tef.TEFVeSPague().TimeOut(), 100);
}

TEST_F(ClienteVeSPague, ATransactionFinishedWithItsReceiptNeedsNoConfirmation) {
  Servidor::Transacao finalizada;
  // A step of type blank shows a notice and asks for nothing, so no answer is queued for it.
  finalizada.Coletas = {{"AGUARDE", " ", "", {}}};
  // Status 1 with a receipt means the service has already finished the transaction. Finalizacao
  // therefore stays empty, and printing sends no confirmation but still closes the session.
  finalizada.Retorno = 1;
  Servico.Programar("Cartao Vender", finalizada);
  Inicializar();
  ASSERT_TRUE(TEF.CRT(10, "03", "1"));
  EXPECT_EQ(TEF.RespostasPendentes().Resposta(0)->Finalizacao, "");
  Host.Estado = 'L';
  TEF.ImprimirTransacoesPendentes();
  EXPECT_TRUE(Servico.Chamadas("Confirmar|").empty());
  EXPECT_EQ(Servico.Diario().back().rfind("finalizar|", 0), 0u);
}

}  // namespace
