// The external order module's bridge driven as the module drives it:
// command files dropped into a temporary till's "quorsys_module/Comandos",
// one tick of the poll at a time, and the answer files read back.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFrame>
#include <QTimer>

#include <sys/file.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <unistd.h>

#include "Caixa.h"
#include "Documentos.h"
#include "app/ArquivoLog.h"
#include "app/Entities.h"
#include "app/Estado.h"
#include "app/Ganchos.h"
#include "app/modulo.h"
#include "app/tests/EsperaNaTela.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/CodePages.h"
#include "platform/DateUtils.h"
#include "platform/Process.h"
#include "report/RelDocumento.h"
#include "report/Relatorio.h"
#include "sale/ArquivosModulo.h"
#include "sale/DocumentoVenda.h"
#include "sale/ModuloExterno.h"
#include "sale/PassosDaVenda.h"
#include "sale/VendaModulo.h"
#include "sale/UFuncoes.h"
#include "sale/venda.h"
#include "testing/nfe/NFeComponenteTeste.h"
#include "testing/SefazNFe.h"
#include "testing/TelaVirtual.h"

namespace fs = std::filesystem;

namespace {

std::string Resposta(int tipo, const std::string& resposta, const std::string& mensagem = "") {
  const std::string raiz = ArquivosModulo::NomeRaiz(frmmodulo->Ajustes.NomeModulo);
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<" + raiz + ">\n  <tipo>" + IntToStr(tipo) + "</tipo>\n  <resposta>" +
         resposta + "</resposta>\n  " + "<mensagem>" + mensagem + "</mensagem>" + "\n</" + raiz + ">\n";
}

// The processes of that name this test started itself (its children, not
// theirs): a program started is one of them as soon as the start returns.
std::vector<pid_t> Filhos(const std::string& nome) {
  std::vector<pid_t> filhos;
  for (pid_t pid : FindProcesses(nome)) {
    // "pid (comm) state ppid ..."; gone meanwhile, it is none.
    std::string stat;
    try {
      stat = fake::ReadBinaryFile("/proc/" + std::to_string(pid) + "/stat");
    } catch (const std::exception&) {
    }
    const size_t fim = stat.rfind(')');
    if (fim != std::string::npos && std::atoi(stat.c_str() + fim + 4) == getpid()) filhos.push_back(pid);
  }
  return filhos;
}

std::string TextoDoPDF(const std::string& arquivo) {
  return fake::RunTool("pdftotext -layout " + fake::ShellQuote(arquivo) + " -").Output;
}

class ModuloExterno_ : public ::testing::Test {
protected:
  void SetUp() override {
    PreparaLoja(caixa);
    caixa.Parametro("MODULO_ATIVADO", 0);
    caixa.Parametro("MODULO_NUMPED", 7);
    caixa.Parametro("MODULO_LAVRENCA_NUMBAT", 3);
  }
  void TearDown() override {
    Ganchos = TGanchos{};
  }

  // The sale screen shown, its poll stopped: the test ticks it.
  TModuloExterno& Inicia() {
    IniciaCaixa();
    TfrmVenda& v = caixa.Venda();
    TModuloExterno* modulo = ModuloExterno(v);
    EXPECT_NE(modulo, nullptr);
    modulo->tmrModulo->stop();
    return *modulo;
  }
  // The data module started, its order module's name the test's (the
  // program knows no other than its own).
  void IniciaCaixa() {
    caixa.Inicia();
    frmmodulo->Ajustes.NomeModulo = NomeModulo;
  }
  std::string Comandos() const { return Modulo() + "Comandos/"; }
  std::string Modulo() const { return caixa.Pasta + NomeModulo + "_module/"; }
  void Arquivo(const std::string& caminho, const std::string& texto) {
    fs::create_directories(fs::path(caminho).parent_path());
    fake::WriteBinaryFile(caminho, texto);
  }
  void Comando(const std::string& id, const std::string& tipo, const std::string& texto = "") {
    const std::string raiz = ArquivosModulo::NomeRaiz(NomeModulo);
    Arquivo(Comandos() + "COMANDO" + id + ".xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<" + raiz + "><tipo>" + tipo +
                                                      "</tipo><texto>" + texto + "</texto></" + raiz + ">\n");
  }
  std::string Lido(const std::string& id) {
    const std::string arquivo = Comandos() + "RESPOSTA" + id + ".xml";
    return FileExists(arquivo) ? fake::ReadBinaryFile(arquivo) : "";
  }
  bool Existe(const std::string& caminho) const { return FileExists(caminho); }
  int64_t Conta(const std::string& sql) { return caixa.Valor(sql).AsInteger(); }
  std::string Campo(const std::string& sql) { return caixa.Valor(sql).AsString(); }
  std::string Log() { return FileExists(caixa.Pasta + "logPDV.txt") ? fake::ReadBinaryFile(caixa.Pasta + "logPDV.txt") : ""; }

  TCaixa caixa;
  std::string NomeModulo = "quorsys";
};

// ------------------------------------------------------------ the poll

TEST_F(ModuloExterno_, Comando1RespondidoOKEApagado) {
  TModuloExterno& m = Inicia();
  Comando("1", "50");
  m.tmrModuloTimer();
  EXPECT_EQ(Lido("1"), Resposta(50, "OK"));
  EXPECT_FALSE(Existe(Comandos() + "COMANDO1.xml"));
  // Nothing left to do: the next tick answers nothing more.
  fs::remove(Comandos() + "RESPOSTA1.xml");
  m.tmrModuloTimer();
  EXPECT_EQ(Lido("1"), "");
}

TEST_F(ModuloExterno_, OTimerDoFormularioAtendeOsComandos) {
  IniciaCaixa();
  TfrmVenda& v = caixa.Venda();
  TModuloExterno* m = ModuloExterno(v);
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(m->tmrModulo->isActive());
  EXPECT_EQ(m->tmrModulo->interval(), 500);
  Comando("77", "2");
  EsperaNaTela([&] { return !Lido("77").empty(); }, "a resposta ao comando 77, no tique do formulário");
  EXPECT_EQ(Lido("77"), Resposta(2, "OK", "7"));
}

// A command that closes the sale screen leaves its poll off.
TEST_F(ModuloExterno_, TelaFechadaDuranteOComandoDeixaOTimerDesligado) {
  NomeModulo = "qm43c";
  IniciaCaixa();
  TfrmVenda& v = caixa.Venda();
  TModuloExterno* m = ModuloExterno(v);
  ASSERT_NE(m, nullptr);
  ASSERT_TRUE(m->tmrModulo->isActive());
  Ganchos.MostrarCaixaFechamento = [&](bool, bool) { v.close(); };
  Arquivo(PastaComandosModulo() + "COMANDO1.xml", "<QM43C><tipo>8</tipo></QM43C>");
  m->tmrModuloTimer();
  EXPECT_TRUE(FileExists(PastaComandosModulo() + "RESPOSTA1.xml"));
  EXPECT_FALSE(m->tmrModulo->isActive());
}

TEST_F(ModuloExterno_, ArquivoPelaMetadeNaoETomado) {
  TModuloExterno& m = Inicia();
  const std::string arquivo = Comandos() + "COMANDO4.xml";
  Arquivo(arquivo, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<QUORSYS><tipo>2</ti");
  m.tmrModuloTimer();
  m.tmrModuloTimer();
  EXPECT_EQ(Lido("4"), "");
  EXPECT_TRUE(Existe(arquivo));
  // Written whole: taken on the next tick.
  Arquivo(arquivo, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<QUORSYS><tipo>2</tipo><texto/></QUORSYS>");
  m.tmrModuloTimer();
  EXPECT_EQ(Lido("4"), Resposta(2, "OK", "7"));
  EXPECT_FALSE(Existe(arquivo));
}

TEST_F(ModuloExterno_, ArquivoPresoPeloAutorNaoETomado) {
  TModuloExterno& m = Inicia();
  Comando("5", "3");
  const int fd = ::open((Comandos() + "COMANDO5.xml").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  m.tmrModuloTimer();
  EXPECT_EQ(Lido("5"), "");
  ::close(fd);
  m.tmrModuloTimer();
  EXPECT_EQ(Lido("5"), Resposta(3, "OK", "3"));
}

// A bad file listed last would otherwise be taken on every tick, and no
// other command would ever run.
TEST_F(ModuloExterno_, LixoRespondeERROEOProximoComandoSegue) {
  TModuloExterno& m = Inicia();
  const std::string lixo = Comandos() + "COMANDO9.xml";
  Arquivo(lixo, "isto não é um comando");
  // Left alone while it may still be being written...
  m.tmrModuloTimer();
  EXPECT_EQ(Lido("9"), "");
  // ...and answered once it has not changed for a while.
  fs::last_write_time(lixo, fs::file_time_type::clock::now() - std::chrono::minutes(1));
  m.tmrModuloTimer();
  const std::string resposta = Lido("9");
  EXPECT_NE(resposta.find("<tipo>-1</tipo>"), std::string::npos) << resposta;
  EXPECT_NE(resposta.find("<resposta>ERRO</resposta>"), std::string::npos) << resposta;
  EXPECT_NE(resposta.find("<mensagem>Node não encontrada. "), std::string::npos) << resposta;
  EXPECT_FALSE(Existe(lixo));
  EXPECT_NE(Log().find("Erro operacional -1: Node não encontrada. "), std::string::npos) << Log();
  Comando("1", "2");
  m.tmrModuloTimer();
  EXPECT_EQ(Lido("1"), Resposta(2, "OK", "7"));
}

TEST_F(ModuloExterno_, ComandosMalFormadosRespondemERRO) {
  struct TCaso {
    std::string Conteudo, Mensagem;
  };
  const TCaso casos[] = {
      {"<OUTRO><tipo>2</tipo></OUTRO>", "Node não encontrada. Elemento QUORSYS ausente"},
      {"<QUORSYS><texto>x</texto></QUORSYS>", "Problema na leitura de comando. Elemento tipo não encontrado em QUORSYS"},
      {"<QUORSYS><tipo>dois</tipo></QUORSYS>", "Problema na leitura de comando. tipo 'dois' não é um número"},
  };
  TModuloExterno& m = Inicia();
  int id = 20;
  for (const TCaso& caso : casos) {
    const std::string nome = IntToStr(++id);
    Arquivo(Comandos() + "COMANDO" + nome + ".xml", caso.Conteudo);
    m.tmrModuloTimer();
    EXPECT_EQ(Lido(nome), Resposta(-1, "ERRO", caso.Mensagem)) << caso.Conteudo;
    EXPECT_NE(Log().find("Erro operacional -1: " + caso.Mensagem), std::string::npos) << Log();
    EXPECT_FALSE(Existe(Comandos() + "COMANDO" + nome + ".xml"));
  }
}

TEST_F(ModuloExterno_, ComandoJaRespondidoNaoECumpridoDeNovo) {
  TModuloExterno& m = Inicia();
  Arquivo(Modulo() + "CLI.xml",
          "<QUORSYS><nome>ANA</nome><cpf/><cep/><endereco/><numero/><complemento/><bairro/><cidade/><uf/>"
          "<telefone1/><telefone2/></QUORSYS>");
  Comando("3", "6");
  // The bridge stopped after answering, before removing the command.
  fs::last_write_time(Comandos() + "COMANDO3.xml", fs::file_time_type::clock::now() - std::chrono::seconds(10));
  m.EnviarRespostaModulo(6, "OK", "", "3");
  m.tmrModuloTimer();
  EXPECT_FALSE(Existe(Comandos() + "COMANDO3.xml"));
  EXPECT_EQ(Conta("select count(*) from cliente where nome = 'ANA'"), 0);
  EXPECT_EQ(Lido("3"), Resposta(6, "OK"));
  // The module sends a new command under the same name: it is carried out.
  Comando("3", "6");
  m.tmrModuloTimer();
  EXPECT_EQ(Conta("select count(*) from cliente where nome = 'ANA'"), 1);
}

TEST_F(ModuloExterno_, UmComandoPorTickOUltimoDaListaPrimeiro) {
  TModuloExterno& m = Inicia();
  Comando("1", "3");
  Comando("2", "2");
  m.tmrModuloTimer();
  EXPECT_EQ(Lido("2"), Resposta(2, "OK", "7"));
  EXPECT_EQ(Lido("1"), "");
  m.tmrModuloTimer();
  EXPECT_EQ(Lido("1"), Resposta(3, "OK", "3"));
}

TEST_F(ModuloExterno_, SoNomesComandoEmMaiusculas) {
  TModuloExterno& m = Inicia();
  Arquivo(Comandos() + "comando7.xml", "<QUORSYS><tipo>2</tipo></QUORSYS>");
  m.tmrModuloTimer();
  EXPECT_EQ(Lido("7"), "");
  EXPECT_TRUE(Existe(Comandos() + "comando7.xml"));
  Arquivo(Comandos() + "COMANDO7.XML", "<QUORSYS><tipo>2</tipo></QUORSYS>");
  m.tmrModuloTimer();
  EXPECT_EQ(Lido("7"), Resposta(2, "OK", "7"));
}

// ------------------------------------------------------------ the commands of the table

TEST_F(ModuloExterno_, CadaComandoSimplesComSuaResposta) {
  std::vector<bool> fechamentos;
  bool visivelNoFechamento = true;
  std::vector<std::string> sangrias, suprimentos;
  struct TCaso {
    std::string Tipo, Texto, Resposta;
    std::function<void()> Confere;
  };
  TModuloExterno& m = Inicia();
  TfrmVenda& v = caixa.Venda();
  Ganchos.MostrarCaixaFechamento = [&](bool fecharCaixa, bool) {
    fechamentos.push_back(fecharCaixa);
    visivelNoFechamento = v.isVisible();
  };
  Ganchos.SangriaModulo = [&](const std::string& texto) {
    sangrias.push_back(texto);
    return texto != "0;NADA";
  };
  Ganchos.SuprimentoModulo = [&](const std::string& texto) {
    suprimentos.push_back(texto);
    return true;
  };
  const TCaso casos[] = {
      {"2", "", Resposta(2, "OK", "7"), [&] { EXPECT_EQ(*v.Caixa.PedidoDoModulo, 7); }},
      {"3", "", Resposta(3, "OK", "3"), [] {}},
      {"8", "", Resposta(8, "OK"),
       [&] {
         EXPECT_EQ(fechamentos, std::vector<bool>{true});
         EXPECT_FALSE(visivelNoFechamento);
         EXPECT_TRUE(v.isVisible());
       }},
      {"13", "", Resposta(13, "OK"), [&] { EXPECT_EQ(fechamentos, (std::vector<bool>{true, false})); }},
      {"9", "50,00;TROCO", Resposta(9, "OK"), [&] { EXPECT_EQ(sangrias, std::vector<std::string>{"50,00;TROCO"}); }},
      {"9", "0;NADA", Resposta(9, "ERRO", "Sangria não registrada: valor '0;NADA' recusado"), [] {}},
      {"10", "150,75;FUNDO", Resposta(10, "OK"), [&] { EXPECT_EQ(suprimentos, std::vector<std::string>{"150,75;FUNDO"}); }},
      {"14", "", Resposta(14, "OK"), [&] { EXPECT_TRUE(v.windowState() & Qt::WindowMinimized); }},
      // The order file missing: the generic answer, as an unread command.
      {"99", "REALIZAR", Resposta(-1, "OK"), [] {}},
      {"42", "", Resposta(42, "OK"), [] {}},
      {"7", "abc", Resposta(7, "ERRO", "'abc' não é um número inteiro"), [] {}},
  };
  int id = 100;
  for (const TCaso& caso : casos) {
    const std::string nome = IntToStr(++id);
    Comando(nome, caso.Tipo, caso.Texto);
    m.tmrModuloTimer();
    EXPECT_EQ(Lido(nome), caso.Resposta) << "tipo " << caso.Tipo;
    EXPECT_FALSE(Existe(Comandos() + "COMANDO" + nome + ".xml")) << "tipo " << caso.Tipo;
    caso.Confere();
  }
  EXPECT_EQ(Conta("select MODULO_NUMPED from parametros"), 7);
  EXPECT_EQ(m.ErroDaVenda, "");
}

TEST_F(ModuloExterno_, TelasDoCaixaAusentesRespondemERRO) {
  TModuloExterno& m = Inicia();
  Comando("1", "8");
  Comando("2", "9", "10;X");
  m.tmrModuloTimer();
  m.tmrModuloTimer();
  EXPECT_EQ(Lido("1"), Resposta(8, "ERRO", "Fechamento do caixa não disponível nesta versão"));
  EXPECT_EQ(Lido("2"), Resposta(9, "ERRO", "Sangria não disponível nesta versão"));
}

TEST_F(ModuloExterno_, GavetaSoComGavetaNaImpressora) {
  const std::string gaveta = caixa.Pasta + "gaveta.txt";
  caixa.Parametro("GAVETA_PORTA", gaveta);
  caixa.Parametro("IMPRESSORA_MODELO", "EPSON");
  caixa.Parametro("GAVETA_TIPO", 0);
  TModuloExterno& m = Inicia();
  Comando("1", "0");
  m.tmrModuloTimer();
  EXPECT_EQ(Lido("1"), Resposta(0, "OK"));
  EXPECT_FALSE(Existe(gaveta));
  caixa.Parametro("GAVETA_TIPO", 1);
  Comando("2", "0");
  m.tmrModuloTimer();
  EXPECT_EQ(Lido("2"), Resposta(0, "OK"));
  // Sent by the printer's worker.
  ImpressaoDoCaixa(frmmodulo->CaixaDaVenda()).Esvazia();
  EXPECT_EQ(fake::ReadBinaryFile(gaveta), std::string("\x1B\x70\x00\x0A\x64", 5));
}

TEST_F(ModuloExterno_, StatusDaSefaz) {
  fake::SefazNFe sefaz(nfeteste::CPastaSchemas);
  PreparaNFCe(caixa, sefaz);
  TModuloExterno& m = Inicia();
  Comando("1", "1");
  m.tmrModuloTimer();
  EXPECT_EQ(Lido("1"), Resposta(1, "OK"));
  sefaz.SetStatus(108);
  Comando("2", "1");
  m.tmrModuloTimer();
  EXPECT_EQ(Lido("2"), Resposta(1, "ERRO", "Erro de status : 'SEFAZ OFFLINE'"));
}

TEST_F(ModuloExterno_, CancelaAUltimaVenda) {
  TModuloExterno& m = Inicia();
  TfrmVenda& v = caixa.Venda();
  Comando("1", "4");
  m.tmrModuloTimer();
  EXPECT_EQ(Lido("1"), Resposta(4, "ERRO", "Erro de cancelamento de cupom : 'SEFAZ OFFLINE'"));
  Registra(v, {"6"});
  Paga(v, 0, 15);
  ASSERT_EQ(Conta("select count(*) from cupom"), 1);
  Comando("2", "4");
  m.tmrModuloTimer();
  EXPECT_EQ(Lido("2"), Resposta(4, "OK"));
  EXPECT_EQ(Conta("select cancelado from cupom"), 1);
}

TEST_F(ModuloExterno_, VendaAbertaNaoECancelada) {
  TModuloExterno& m = Inicia();
  TfrmVenda& v = caixa.Venda();
  Registra(v, {"6"});
  Paga(v, 0, 15);
  Registra(v, {"6"});
  ASSERT_TRUE(v.Venda.Aberta);
  Comando("1", "4");
  m.tmrModuloTimer();
  EXPECT_EQ(Lido("1"), Resposta(4, "ERRO", "Há uma venda aberta no caixa"));
  EXPECT_TRUE(v.Venda.Aberta);
  EXPECT_EQ(Conta("select count(*) from cupom where cancelado = 1"), 0);
}

// Orders 11 and 12 find the sale of the order since the till's opening by
// date and time together: a till opened before midnight finds the sale made
// after it, and never the earlier sale of the same order number.
TEST_F(ModuloExterno_, PedidoCanceladoEReimpressoDesdeAAbertura) {
  TModuloExterno& m = Inicia();
  TfrmVenda& v = caixa.Venda();
  for (int i = 0; i < 2; ++i) {
    *v.Caixa.PedidoDoModulo = 5;
    Registra(v, {"6"});
    Paga(v, 0, 15);
  }
  ASSERT_EQ(Conta("select count(*) from cupom where numped = 5"), 2);
  const TDateTime hoje = DateOf(Now());
  frmmodulo->Ajustes.AberturaCaixa = hoje - 1 + EncodeTime(23, 0, 0, 0);
  caixa.Executa("update cupom set data = :d, hora = :h where numero = '000123'",
                {{"d", Variant::FromDateTime(hoje - 1)}, {"h", Variant::FromDateTime(EncodeTime(22, 0, 0, 0))}});
  caixa.Executa("update cupom set data = :d, hora = :h where numero = '000124'",
                {{"d", Variant::FromDateTime(hoje)}, {"h", Variant::FromDateTime(EncodeTime(0, 0, 1, 0))}});

  Comando("1", "11", "9");
  m.tmrModuloTimer();
  EXPECT_EQ(Lido("1"), Resposta(11, "ERRO", "Pedido 9 não encontrado nas vendas desde a abertura do caixa"));
  EXPECT_EQ(Conta("select count(*) from cupom where cancelado = 1"), 0);

  Comando("2", "12", "4");
  m.tmrModuloTimer();
  EXPECT_EQ(Lido("2"), Resposta(12, "OK"));
  EXPECT_TRUE(Existe(caixa.Pasta + "PDF/Reimpressao-000124.pdf"));
  EXPECT_NE(Log().find("Lavrenca - Pedido 5 - 000124 reimpresso."), std::string::npos);

  Comando("3", "11", "5");
  m.tmrModuloTimer();
  EXPECT_EQ(Lido("3"), Resposta(11, "OK"));
  EXPECT_EQ(Conta("select cancelado from cupom where numero = '000124'"), 1);
  EXPECT_EQ(Conta("select cancelado from cupom where numero = '000123'"), 0);
  EXPECT_NE(Log().find("Lavrenca - Pedido 5 - 000124 Cancelado."), std::string::npos);
}

// ------------------------------------------------------------ order ticket and customers

TEST_F(ModuloExterno_, TicketDoPedido) {
  TModuloExterno& m = Inicia();
  const std::string ped = Comandos() + "PED12.xml";
  Arquivo(ped,
          "<QUORSYS><item><tamanho>G</tamanho><batido><tipo>AÇAÍ</tipo><codigo>CSB001</codigo></batido>"
          "<Frutas><f><nome>BANANA</nome></f><f><nome>MORANGO</nome></f></Frutas>"
          "<extras><e><descricao>GRANOLA</descricao></e></extras></item><outro/></QUORSYS>");
  Comando("12", "5");
  m.tmrModuloTimer();
  EXPECT_EQ(Lido("12"), Resposta(5, "OK"));
  EXPECT_FALSE(Existe(ped));
  const std::string pdf = caixa.Pasta + "PDF/Pedido-7-12.pdf";
  ASSERT_TRUE(Existe(pdf));
  const std::string texto = TextoDoPDF(pdf);
  for (const char* esperado : {"PEDIDO 7", "AÇAÍ - G", "Frutas: BANANA, MORANGO,", "Extras: GRANOLA,"})
    EXPECT_NE(texto.find(esperado), std::string::npos) << esperado << "\n" << texto;
  EXPECT_EQ(Log().find("Erro Modulo"), std::string::npos);
}

TEST_F(ModuloExterno_, TicketDeTamanhoXNaoImprimeEDeixaOArquivo) {
  TModuloExterno& m = Inicia();
  const std::string ped = Comandos() + "PED13.xml";
  Arquivo(ped, "<QUORSYS><item><tamanho>X</tamanho><batido><tipo>AÇAÍ</tipo></batido><Frutas/><extras/></item></QUORSYS>");
  Comando("13", "5");
  m.tmrModuloTimer();
  EXPECT_EQ(Lido("13"), Resposta(5, "OK"));
  EXPECT_TRUE(Existe(ped));
  EXPECT_TRUE(Arquivos(caixa.Pasta + "PDF", ".pdf").empty());
}

TEST_F(ModuloExterno_, PedidoSemElementoRespondeERROEFica) {
  TModuloExterno& m = Inicia();
  const std::string ped = Comandos() + "PED14.xml";
  Arquivo(ped, "<QUORSYS><item><tamanho>G</tamanho><Frutas/><extras/></item></QUORSYS>");
  Comando("14", "5");
  m.tmrModuloTimer();
  EXPECT_EQ(Lido("14"), Resposta(5, "ERRO", "Elemento batido não encontrado em item"));
  EXPECT_TRUE(Existe(ped));
  EXPECT_FALSE(Existe(Comandos() + "COMANDO14.xml"));
}

TEST_F(ModuloExterno_, ClientesNovosComCodigosSeguidos) {
  TModuloExterno& m = Inicia();
  caixa.Executa("delete from cliente");
  auto cliente = [&](const std::string& nome) {
    Arquivo(Modulo() + "CLI.xml",
            "<QUORSYS><nome>" + nome +
                "</nome><cpf>12345678909</cpf><cep>24000-000</cep><endereco>RUA SÃO JOÃO</endereco>"
                "<numero>12</numero><complemento>AP 3</complemento><bairro>CENTRO</bairro><cidade>NITERÓI</cidade>"
                "<uf>RJ</uf><telefone1>(21) 99999-0000</telefone1><telefone2/></QUORSYS>");
  };
  cliente("JOSÉ");
  Comando("1", "6");
  m.tmrModuloTimer();
  EXPECT_EQ(Lido("1"), Resposta(6, "OK"));
  EXPECT_FALSE(Existe(Modulo() + "CLI.xml"));
  cliente("MARIA O'HARA");
  Comando("2", "6");
  m.tmrModuloTimer();
  EXPECT_EQ(Lido("2"), Resposta(6, "OK"));
  EXPECT_EQ(Campo("select nome from cliente where codigo = 1"), "JOSÉ");
  EXPECT_EQ(Campo("select nome from cliente where codigo = 2"), "MARIA O'HARA");
  EXPECT_EQ(Campo("select cidade from cliente where codigo = 2"), "NITERÓI");
  EXPECT_EQ(Campo("select end_num from cliente where codigo = 2"), "12");
  EXPECT_EQ(Campo("select telefone2 from cliente where codigo = 2"), "");
  EXPECT_EQ(Campo("select email from cliente where codigo = 2"), "");
  EXPECT_EQ(Conta("select situacao from cliente where codigo = 2"), 1);
  EXPECT_EQ(Conta("select ex from cliente where codigo = 2"), 0);
  // An element missing: nothing registered, the file stays.
  Arquivo(Modulo() + "CLI.xml", "<QUORSYS><nome>SEM TELEFONE</nome></QUORSYS>");
  Comando("3", "6");
  m.tmrModuloTimer();
  EXPECT_EQ(Lido("3"), Resposta(6, "ERRO", "Elemento cpf não encontrado em QUORSYS"));
  EXPECT_TRUE(Existe(Modulo() + "CLI.xml"));
  EXPECT_EQ(Conta("select count(*) from cliente"), 2);
  // A file whose entities would make its name a huge text is not read.
  std::string referencias;
  for (int i = 0; i < 1000; ++i) referencias += "&e;";
  Arquivo(Modulo() + "CLI.xml", "<!DOCTYPE QUORSYS [<!ENTITY e \"" + std::string(4000, 'A') + "\">]><QUORSYS><nome>" +
                                    referencias + "</nome></QUORSYS>");
  Comando("4", "6");
  m.tmrModuloTimer();
  EXPECT_EQ(Lido("4"), Resposta(6, "ERRO", "o documento declara um tipo de documento (DOCTYPE), que não é aceito"));
  EXPECT_EQ(Conta("select count(*) from cliente"), 2);
}

TEST_F(ModuloExterno_, RelatorioDoCliente) {
  caixa.Executa("update cliente set cpf = '12345678909', cidade = 'NITERÓI' where codigo = 1");
  TModuloExterno& m = Inicia();
  Comando("1", "7", "1");
  m.tmrModuloTimer();
  EXPECT_EQ(Lido("1"), Resposta(7, "OK"));
  const std::string pdf = caixa.Pasta + "PDF/Cliente-000001.pdf";
  ASSERT_TRUE(Existe(pdf));
  const std::string texto = TextoDoPDF(pdf);
  EXPECT_NE(texto.find("CONSUMIDOR FINAL"), std::string::npos) << texto;
  EXPECT_NE(texto.find("CPF/CNPJ: 12345678909"), std::string::npos) << texto;
}

// The pickup ticket of a whole order ships beside the kitchen ticket.
TEST_F(ModuloExterno_, SenhaDeRetiradaComSuasVariaveis) {
  TRelatorio senha;
  senha.CarregarModelo(caixa.Pasta + "Report/implavrencaSenha.fr3");
  senha.SetVariavel("classebatido", "'AÇAÍ G'");
  senha.SetVariavel("numbatido", "'Pedido: 7'");
  senha.SetVariavel("nomecli", "'ANA'");
  senha.SetVariavel("infcpl", "'VOLTE SEMPRE'");
  ASSERT_TRUE(senha.Preparar());
  const std::string pdf = caixa.Pasta + "senha.pdf";
  senha.Documento().ExportarPDF(pdf, {});
  const std::string texto = TextoDoPDF(pdf);
  for (const char* esperado : {"Pedido: 7", "ANA", "AÇAÍ G", "VOLTE SEMPRE"})
    EXPECT_NE(texto.find(esperado), std::string::npos) << esperado << "\n" << texto;
}

// ------------------------------------------------------------ stock movements

TEST_F(ModuloExterno_, MovimentosDeEstoqueViramBaixas) {
  caixa.Executa("update sequencia set baixa = 40");
  TModuloExterno& m = Inicia();
  Arquivo(Modulo() + "MOVESTQ.xml",
          "<QUORSYS><m><c>6</c><q>2,5</q></m><m><c>999</c><q>1</q></m><m><c>6</c><q>1</q></m></QUORSYS>");
  Comando("1", "15");
  m.tmrModuloTimer();
  EXPECT_EQ(Lido("1"), Resposta(15, "OK"));
  EXPECT_FALSE(Existe(Modulo() + "MOVESTQ.xml"));
  TQuery q(&caixa.Banco(), "select * from baixa_itens order by codbaixa");
  q.Open();
  ASSERT_EQ(q.RecordCount(), 2);
  EXPECT_EQ(q.FieldByName("codbaixa").AsString(), "40/PBE");
  EXPECT_EQ(q.FieldByName("codproduto").AsString(), "000006");
  EXPECT_EQ(q.FieldByName("produto").AsString(), "PRODUTO DE QUINZE");
  EXPECT_EQ(q.FieldByName("unidade").AsString(), "UN");
  EXPECT_DOUBLE_EQ(q.FieldByName("qtde").AsFloat(), 2.5);
  EXPECT_DOUBLE_EQ(q.FieldByName("unitario").AsFloat(), 15);
  EXPECT_DOUBLE_EQ(q.FieldByName("total").AsFloat(), 37.5);
  EXPECT_EQ(q.FieldByName("ex").AsInteger(), 0);
  EXPECT_LE(SecondsBetween(q.FieldByName("data").AsDateTime(), Now()), 5);
  q.Next();
  EXPECT_EQ(q.FieldByName("codbaixa").AsString(), "41/PBE");
  EXPECT_DOUBLE_EQ(q.FieldByName("qtde").AsFloat(), 1);
  EXPECT_EQ(Conta("select baixa from sequencia"), 42);
}

TEST_F(ModuloExterno_, ArquivoDeEstoqueComErroNaoGravaNadaEFica) {
  TModuloExterno& m = Inicia();
  Arquivo(Modulo() + "MOVESTQ.xml", "<QUORSYS><m><c>6</c><q>1</q></m><m><c>seis</c><q>1</q></m></QUORSYS>");
  Comando("1", "15");
  m.tmrModuloTimer();
  EXPECT_EQ(Lido("1"), Resposta(15, "ERRO", "'seis' não é um número inteiro"));
  EXPECT_TRUE(Existe(Modulo() + "MOVESTQ.xml"));
  EXPECT_EQ(Conta("select count(*) from baixa_itens"), 0);
}

// The till stopped after the movements' transaction and before the stock
// file and the command were removed and answered: what it leaves is the
// lines written, the file in place and no answer. The module sends the
// command again (the commands folder is emptied when the sale screen
// starts again): it is answered without writing the lines twice. The same
// id with another file, or another id, is a new command.
TEST_F(ModuloExterno_, Comando15RepetidoDepoisDeGravadoNaoGravaDeNovo) {
  const std::string estoque = "<QUORSYS><m><c>6</c><q>2</q></m></QUORSYS>";
  {
    TModuloExterno& m = Inicia();
    Arquivo(Modulo() + "MOVESTQ.xml", estoque);
    Comando("15", "15");
    m.tmrModuloTimer();
    ASSERT_EQ(Conta("select count(*) from baixa_itens"), 1);
  }
  Arquivo(Modulo() + "MOVESTQ.xml", estoque);
  fs::remove(Comandos() + "RESPOSTA15.xml");
  caixa.Encerra();
  TModuloExterno& m = Inicia();
  Comando("15", "15");
  m.tmrModuloTimer();
  EXPECT_EQ(Lido("15"), Resposta(15, "OK"));
  EXPECT_FALSE(Existe(Modulo() + "MOVESTQ.xml"));
  EXPECT_EQ(Conta("select count(*) from baixa_itens"), 1);
  EXPECT_NE(Log().find("Movimentos de estoque do comando 15 do módulo já gravados; não foram gravados de novo"),
            std::string::npos);
  EXPECT_EQ(Campo("select comando_modulo from baixa_itens"), "15");
  const struct {
    const char* Id;
    std::string Estoque;
  } novos[] = {{"15", "<QUORSYS><m><c>6</c><q>3</q></m></QUORSYS>"}, {"16", estoque}};
  int linhas = 1;
  for (const auto& novo : novos) {
    Arquivo(Modulo() + "MOVESTQ.xml", novo.Estoque);
    Comando(novo.Id, "15");
    m.tmrModuloTimer();
    EXPECT_EQ(Lido(novo.Id), Resposta(15, "OK"));
    EXPECT_EQ(Conta("select count(*) from baixa_itens"), ++linhas) << novo.Id;
  }
}

// ------------------------------------------------------------ exports

// The fixture catalogue: groups, a subgroup, the module's products (sizes
// M, G and P of a shake, a "TRIO", an extra, a waffle and its add-on, one
// inactive) beside the till's usual ones, and customers with accents.
void Catalogo(TCaixa& caixa) {
  caixa.Executa("insert into grupo (codigo, grupo) values ('001', 'BATIDOS'), ('007', 'WAFFLES')");
  caixa.Executa("insert into subgrupo (codigo, codgrupo, subgrupo) values ('002', '001', 'COPOS')");
  caixa.Produto("10", "AÇAÍ MÉDIO", "CSB001M", "UN", 12.5, {{"GRUPO", "001"}});
  caixa.Produto("11", "AÇAÍ GRANDE", "CSB001G", "UN", 15.9, {{"GRUPO", "001"}});
  caixa.Produto("12", "BATIDO PEQUENO", "CSB002P", "UN", 9, {{"GRUPO", "001"}});
  caixa.Produto("13", "TRIO", "CSC003X", "UN", 20, {{"GRUPO", "001"}});
  caixa.Produto("14", "PAÇOCA", "CSE010", "UN", 2.5);
  caixa.Produto("15", "WAFFLE TRADICIONAL", "CSW020TR", "UN", 18, {{"GRUPO", "007"}});
  caixa.Produto("16", "COBERTURA", "CSW020M1", "UN", 3.5, {{"GRUPO", "007"}});
  caixa.Produto("17", "INATIVO", "CSB009M", "UN", 1, {{"GRUPO", "001"}, {"SITUACAO", 1}});
  caixa.Executa(
      "insert into cliente (codigo, nome, cpf, endereco, end_num, complemento, bairro, cidade, cep, telefone1, "
      "telefone2) values (2, 'JOSÉ DA CONCEIÇÃO', '12345678909', 'RUA SÃO JOÃO', '12', 'AP 3', 'CENTRO', 'NITERÓI', "
      "'24000-000', '(21) 99999-0000', '')");
}

std::string Golden(const std::string& nome) {
  return fake::ReadBinaryFile(std::string(QUORSYS_TEST_DATA_DIR) + "/modulo/" + nome);
}

TEST_F(ModuloExterno_, ExportacoesIguaisAosArquivosDeReferencia) {
  Catalogo(caixa);
  TModuloExterno& m = Inicia();
  Comando("1", "100");
  m.tmrModuloTimer();
  EXPECT_EQ(Lido("1"), Resposta(100, "OK"));
  for (const char* nome : {"Clientes.txt", "Grupos.txt", "Classes.txt", "Batidos.txt", "Extras.txt", "Waffles.txt",
                           "Formas.txt"}) {
    ASSERT_TRUE(Existe(Modulo() + nome)) << nome;
    EXPECT_EQ(fake::ReadBinaryFile(Modulo() + nome), Golden(nome)) << nome;
  }
}

TEST_F(ModuloExterno_, ExportacaoDeClientesSozinha) {
  Catalogo(caixa);
  TModuloExterno& m = Inicia();
  Comando("1", "101");
  m.tmrModuloTimer();
  EXPECT_EQ(Lido("1"), Resposta(101, "OK"));
  EXPECT_EQ(fake::ReadBinaryFile(Modulo() + "Clientes.txt"), Golden("Clientes.txt"));
  EXPECT_FALSE(Existe(Modulo() + "Grupos.txt"));
}

TEST_F(ModuloExterno_, ExportacaoSemFormasNaoGravaFormasEGrupoInvalidoRespondeERRO) {
  caixa.Executa("delete from formas");
  TModuloExterno& m = Inicia();
  Comando("1", "100");
  m.tmrModuloTimer();
  EXPECT_EQ(Lido("1"), Resposta(100, "OK"));
  EXPECT_FALSE(Existe(Modulo() + "Formas.txt"));
  EXPECT_EQ(fake::ReadBinaryFile(Modulo() + "Batidos.txt"), "");
  caixa.Executa("insert into grupo (codigo, grupo) values ('A1', 'ERRADO')");
  Comando("2", "100");
  m.tmrModuloTimer();
  EXPECT_EQ(Lido("2"), Resposta(100, "ERRO", "'A1' não é um número inteiro"));
}

// The module's files have no escape: a customer whose name holds ";" or a
// line break is written so that reading the file back gives the same
// records, each with its twelve fields.
TEST_F(ModuloExterno_, SeparadoresDentroDosCamposNaoCriamRegistros) {
  caixa.Executa("insert into cliente (codigo, nome, cpf, endereco, cidade) values "
                "(2, 'BAR DO ZE;LTDA' || char(13) || char(10) || '99;FALSO', '1;2', 'RUA A' || char(10) || 'FUNDOS', "
                "'NITERÓI'), (3, 'ANA', '', '', '')");
  TModuloExterno& m = Inicia();
  Comando("1", "101");
  m.tmrModuloTimer();
  ASSERT_EQ(Lido("1"), Resposta(101, "OK"));
  const std::string texto = AnsiToUtf8(fake::ReadBinaryFile(Modulo() + "Clientes.txt"));
  std::vector<std::vector<std::string>> registros;
  for (size_t inicio = 0; inicio < texto.size();) {
    const size_t fim = texto.find("\r\n", inicio);
    ASSERT_NE(fim, std::string::npos);
    std::vector<std::string> campos;
    const std::string linha = texto.substr(inicio, fim - inicio);
    for (size_t c = 0; c < linha.size();) {
      const size_t pv = linha.find(';', c);
      ASSERT_NE(pv, std::string::npos) << linha;
      campos.push_back(linha.substr(c, pv - c));
      c = pv + 1;
    }
    registros.push_back(campos);
    inicio = fim + 2;
  }
  ASSERT_EQ(registros.size(), 3u);  // the fixture's customer and these two
  std::map<std::string, std::vector<std::string>> porCodigo;
  for (const auto& r : registros) {
    ASSERT_EQ(r.size(), 12u);
    porCodigo[r[0]] = r;
  }
  EXPECT_EQ(porCodigo["2"][1], "BAR DO ZE,LTDA 99,FALSO");
  EXPECT_EQ(porCodigo["2"][2], "1,2");
  EXPECT_EQ(porCodigo["2"][3], "RUA A FUNDOS");
  EXPECT_EQ(porCodigo["2"][7], "NITERÓI");
  EXPECT_EQ(porCodigo["3"][1], "ANA");
}

TEST(CodigoDoGrupo, SemZerosAEsquerda) {
  EXPECT_EQ(codgrupotolavrencagrupo("007"), "7");
  EXPECT_EQ(codgrupotolavrencagrupo("120"), "120");
  EXPECT_THROW(codgrupotolavrencagrupo("A1"), Exception);
}

// The order's amounts as the module writes them, exactly: either separator,
// thousands grouped, a third decimal kept; more decimals than money keeps
// go to the ten-thousandth.
TEST(PedidoModulo, ValoresComoEscritos) {
  fake::TempDir pasta;
  const std::string arquivo = pasta.File("ENV1.xml");
  WriteFileBytes(arquivo,
                 "<QUORSYS><cab><a>true</a><b>true</b><c>false</c><d>1.234,56</d><e>0</e><f>-1</f><g>SEMCPF</g>"
                 "<h>0,285</h><i>false</i></cab><pags><pg><tipo>1</tipo><valor>19.99</valor></pg>"
                 "<pg><tipo>2</tipo><valor>0,33335</valor></pg></pags></QUORSYS>");
  const TPedidoModulo p = LePedidoModulo(arquivo, "quorsys");
  EXPECT_EQ(p.Desconto, Currency::FromString("1234.56"));
  EXPECT_EQ(p.TaxaEntrega, Currency::FromString("0.285"));
  ASSERT_EQ(p.Pagamentos.size(), 2u);
  EXPECT_EQ(p.Pagamentos[0].Valor, Currency::FromString("19.99"));
  EXPECT_EQ(p.Pagamentos[1].Valor, Currency::FromString("0.3334"));
}

// ------------------------------------------------------------ counters and life cycle

TEST_F(ModuloExterno_, ContadoresDeTodosOsCaixas) {
  // A second till: a copy of the first with its own counters.
  std::string colunas, valores;
  for (const TColunaEntidade& c : Entidade("PARAMETROS").Colunas) {
    colunas += (colunas.empty() ? "" : ", ") + c.Nome;
    const std::string valor = c.Nome == "COD_CAIXA" || c.Nome == "NFCE_ID_TOKEN" ? "2"
                              : c.Nome == "MODULO_NUMPED"          ? "20"
                              : c.Nome == "MODULO_LAVRENCA_NUMBAT" ? "30"
                                                                   : c.Nome;
    valores += (valores.empty() ? "" : ", ") + valor;
  }
  caixa.Executa("insert into parametros (" + colunas + ") select " + valores + " from parametros where cod_caixa = 1");
  Inicia();
  const TCaixaDaVenda& daVenda = caixa.Venda().Caixa;
  *daVenda.PedidoDoModulo = 7;
  IncNumPedido_modulo(daVenda, 0);
  IncNumBatido_modulo(caixa.Banco(), 3);
  IncNumBatido_modulo(caixa.Banco(), -1);
  EXPECT_EQ(*daVenda.PedidoDoModulo, 8);
  EXPECT_EQ(Conta("select modulo_numped from parametros where cod_caixa = 1"), 8);
  EXPECT_EQ(Conta("select modulo_numped from parametros where cod_caixa = 2"), 21);
  EXPECT_EQ(Conta("select modulo_lavrenca_numbat from parametros where cod_caixa = 1"), 5);
  EXPECT_EQ(Conta("select modulo_lavrenca_numbat from parametros where cod_caixa = 2"), 32);
}

TEST_F(ModuloExterno_, FormularioCriadoEsvaziaAPastaDeComandos) {
  Arquivo(Comandos() + "COMANDO1.xml", "<QUORSYS><tipo>2</tipo></QUORSYS>");
  Arquivo(Comandos() + "velhos/RESPOSTA0.xml", "x");
  Arquivo(Modulo() + "Clientes.txt", "1;A;");
  Inicia();
  EXPECT_FALSE(Existe(Comandos() + "COMANDO1.xml"));
  EXPECT_FALSE(Existe(Comandos() + "velhos/RESPOSTA0.xml"));
  EXPECT_TRUE(fs::is_directory(Comandos() + "velhos"));
  EXPECT_TRUE(Existe(Modulo() + "Clientes.txt"));
}

TEST_F(ModuloExterno_, SemModuloNaoHaPonte) {
  caixa.Parametro("MODULO_ATIVADO", 1);
  Arquivo(Comandos() + "COMANDO1.xml", "<QUORSYS><tipo>2</tipo></QUORSYS>");
  IniciaCaixa();
  EXPECT_EQ(ModuloExterno(caixa.Venda()), nullptr);
  EXPECT_TRUE(Existe(Comandos() + "COMANDO1.xml"));
}

// The module's program starts with the sale screen (" -nf" in a receipt-only
// instance), once, and stops when the screen closes. It lives in the
// module's folder, which holds the command files too.
TEST_F(ModuloExterno_, ProgramaDoModuloIniciadoUmaVezEEncerrado) {
  NomeModulo = "qm43b";
  fs::create_directories(caixa.Pasta + "qm43b_module/Comandos");
  const std::string programa = caixa.Pasta + "qm43b_module/qm43b_module";
  const std::string argumentos = caixa.Pasta + "argumentos.txt";
  fake::WriteBinaryFile(programa, "#!/bin/sh\necho \"[$*]\" >> " + fake::ShellQuote(argumentos) +
                                      "\nwhile :; do sleep 0.1; done\n");
  ::chmod(programa.c_str(), 0755);
  caixa.Fiscal = 0;
  IniciaCaixa();
  TfrmVenda& v = caixa.Venda();
  // The shell makes the file before it writes the line: the line is waited for.
  EsperaNaTela(
      [&] {
        return ProcessRunning("qm43b_module") && Existe(argumentos) && !fake::ReadBinaryFile(argumentos).empty();
      },
      "o programa do módulo iniciado, com os seus argumentos em " + argumentos);
  EXPECT_EQ(fake::ReadBinaryFile(argumentos), "[-nf]\n");
  const std::vector<pid_t> iniciado = Filhos("qm43b_module");
  EXPECT_EQ(iniciado.size(), 1u);
  // Shown again: the running program is kept (one started now would be a
  // child of this process already).
  ModuloExterno(v)->Inicia();
  EXPECT_EQ(Filhos("qm43b_module"), iniciado);
  EXPECT_EQ(fake::ReadBinaryFile(argumentos), "[-nf]\n");
  v.close();
  EXPECT_FALSE(ModuloExterno(v)->tmrModulo->isActive());
  EsperaNaTela([] { return !ProcessRunning("qm43b_module"); }, "o fim do programa do módulo");
}

// The module starts before the later steps of the screen's opening: a
// local database that refuses the stock update there does not keep it off.
TEST_F(ModuloExterno_, ModuloIniciadoAntesDosUltimosPassosDaAbertura) {
  caixa.Executa("alter table estoque drop column sem_gtin");
  IniciaCaixa();
  TModuloExterno* m = ModuloExterno(caixa.Venda());
  ASSERT_NE(m, nullptr);
  EXPECT_NE(Log().find("sem_gtin"), std::string::npos) << Log();
  EXPECT_TRUE(m->tmrModulo->isActive());
}

// Without a desktop that lets the module's window be brought forward, the
// log says why, once.
TEST_F(ModuloExterno_, SemTelaGraficaAJanelaDoModuloFicaNoLog) {
  const fake::VariavelAmbiente display("DISPLAY", nullptr), wayland("WAYLAND_DISPLAY", nullptr);
  TModuloExterno& m = Inicia();
  Comando("1", "2");
  m.tmrModuloTimer();
  Comando("2", "3");
  m.tmrModuloTimer();
  EXPECT_EQ(Lido("2"), Resposta(3, "OK", "3"));
  const std::string linha = "Janela do módulo não trazida à frente: sem tela gráfica (DISPLAY vazio)";
  const std::string log = Log();
  ASSERT_NE(log.find(linha), std::string::npos) << log;
  EXPECT_EQ(log.find(linha), log.rfind(linha)) << log;
}

// On an X desktop with a window manager the module's window comes in front
// when the sale screen opens and after every command carried out; a
// command that failed leaves the desktop as it is.
TEST_F(ModuloExterno_, JanelaDoModuloTrazidaAFrente) {
  if (const std::string falta = fake::TelaVirtual::Falta(true); !falta.empty()) GTEST_SKIP() << falta;
  fake::TelaVirtual tela(true);
  // A module's name of its own: a sale screen closed meanwhile by another
  // test program ends every module program of its name on the machine.
  NomeModulo = "qmjanela";
  const std::string modulo = "Principal - qmjanela Module";
  fs::create_directories(Modulo());
  fs::create_symlink(fake::TelaVirtual::ProgramaJanela(), Modulo() + "qmjanela_module");
  tela.AbreJanela(modulo, true, Modulo() + "qmjanela_module");
  tela.AbreJanela("Outro programa");
  TModuloExterno& m = Inicia();
  EsperaNaFrente(tela, modulo);

  tela.AbreJanela("Terceiro programa");
  Comando("1", "2");
  m.tmrModuloTimer();
  EXPECT_EQ(Lido("1"), Resposta(2, "OK", "7"));
  EsperaNaFrente(tela, modulo);

  tela.AbreJanela("Quarto programa");
  Comando("2", "7", "abc");
  m.tmrModuloTimer();
  EXPECT_EQ(Lido("2"), Resposta(7, "ERRO", "'abc' não é um número inteiro"));
  // The manager deals with what the till asked of it before it shows a
  // window opened after that in front; once that one is gone, and the
  // manager has dealt with its end, the window under it is the one that was
  // on top before it came.
  const pid_t quinto = tela.AbreJanela("Quinto programa");
  const uint32_t janela = tela.Janela("Quinto programa");
  ::kill(quinto, SIGKILL);
  fake::EsperaAte([&] { return !tela.NaPilha(janela); },
                  "a janela \"Quinto programa\" fechada e tirada da pilha pelo gerenciador");
  EXPECT_EQ(tela.NoTopo(), tela.Janela("Quarto programa"));
  EXPECT_EQ(Log().find("Janela do módulo não trazida à frente"), std::string::npos) << Log();
}

// ------------------------------------------------------------ whole sales (command 99)

// The shop's module products: shakes by size (the size "X" has no kitchen
// ticket), an extra sold and one only told to the kitchen.
void ProdutosDoModulo(TCaixa& caixa) {
  const std::map<std::string, Variant> fiscal = {{"NCM", "22021000"}, {"ALIQNACIONAL", 18.0}};
  caixa.Produto("20", "AÇAÍ MÉDIO", "CSB001M", "UN", 12.5, fiscal);
  caixa.Produto("21", "AÇAÍ VIAGEM", "CSB001X", "UN", 8, fiscal);
  caixa.Produto("22", "BATIDO GRANDE", "CSB002G", "UN", 10, fiscal);
  caixa.Produto("23", "PAÇOCA", "CSE010", "UN", 2.5, fiscal);
}

// The header of an order file, field by field in its order.
struct TCabecalho {
  std::string Imprimir = "true", Delivery = "false", Fiscal = "false", Desconto = "3,00", Acrescimo = "0",
              Cliente = "-1", Documento = "SEMCPF", Taxa = "0", NomeNoTicket = "false";
  std::string Xml() const {
    return "<cab><a>" + Imprimir + "</a><b>" + Delivery + "</b><c>" + Fiscal + "</c><d>" + Desconto + "</d><e>" +
           Acrescimo + "</e><f>" + Cliente + "</f><g>" + Documento + "</g><h>" + Taxa + "</h><i>" + NomeNoTicket +
           "</i></cab>";
  }
};

std::string Pagamento(const std::string& tipo, const std::string& valor) {
  return "<pg><tipo>" + tipo + "</tipo><valor>" + valor + "</valor></pg>";
}

std::string ItemPedido(const std::string& codigo, const std::string& tamanho, const std::string& classe,
                       const std::string& frutas = "", const std::string& extras = "") {
  return "<batido_pedido><batido><codigo>" + codigo + "</codigo><tipo>" + classe + "</tipo></batido><tamanho>" +
         tamanho + "</tamanho><Frutas>" + frutas + "</Frutas><extras>" + extras + "</extras></batido_pedido>";
}

std::string Fruta(const std::string& nome) { return "<f><nome>" + nome + "</nome></f>"; }
std::string Extra(const std::string& descricao, const std::string& codigo) {
  return "<e><descricao>" + descricao + "</descricao><codigo>" + codigo + "</codigo></e>";
}

// Three items (one with extras, one of size "X"): 12,50 + 2,50 + 10,00 +
// 8,00 = 33,00.
std::string ItensDoPedido() {
  return ItemPedido("CSB001", "M", "AÇAÍ", Fruta("BANANA") + Fruta("MORANGO"),
                    Extra("PAÇOCA", "CSE010") + Extra("SEM AÇÚCAR", "CSEB05")) +
         ItemPedido("CSB002", "G", "BATIDO") + ItemPedido("CSB001", "X", "AÇAÍ");
}

class VendaDoModulo_ : public ModuloExterno_ {
protected:
  void SetUp() override {
    ModuloExterno_::SetUp();
    ProdutosDoModulo(caixa);
    // The till issues NFC-e: an order without the fiscal document gets a
    // receipt.
    caixa.Parametro("ATIVA_N_FISCAL", 1);
  }
  std::string Env(const std::string& id) const { return Comandos() + "ENV" + id + ".xml"; }
  void Pedido(const std::string& id, const TCabecalho& cabecalho, const std::string& pagamentos,
              const std::string& itens) {
    Arquivo(Env(id), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<QUORSYS>" + cabecalho.Xml() + "<pags>" + pagamentos +
                         "</pags>" + itens + "</QUORSYS>\n");
  }
  // The usual order: its discount of 3,00 and two payments, 20,00 in cash
  // and 15,00 by debit card, 5,00 of change.
  void PedidoComum(const std::string& id, const TCabecalho& cabecalho = {}) {
    Pedido(id, cabecalho, Pagamento("1", "20,00") + Pagamento("3", "15,00"), ItensDoPedido());
  }
  std::vector<std::string> PDFs() { return Arquivos(caixa.Pasta + "PDF", ".pdf"); }
  std::string PDF(const std::string& nome) { return TextoDoPDF(caixa.Pasta + "PDF/" + nome); }
  void NadaGravado() {
    EXPECT_FALSE(caixa.Venda().Venda.Aberta);
    EXPECT_EQ(Conta("select count(*) from cupom"), 0);
    EXPECT_EQ(Conta("select count(*) from cupom_temp"), 0);
    EXPECT_EQ(Conta("select count(*) from cupom_item_temp"), 0);
    EXPECT_EQ(Conta("select count(*) from cupom_forma"), 0);
    EXPECT_EQ(Conta("select MODULO_NUMPED from parametros"), 7);
    EXPECT_EQ(Conta("select MODULO_LAVRENCA_NUMBAT from parametros"), 3);
  }
};

TEST_F(VendaDoModulo_, AsFormasDoPainel) {
  Inicia();
  TfrmVenda& v = caixa.Venda();
  ASSERT_GE(v.cb_forma1->count(), 3);
  EXPECT_EQ(v.cb_forma1->itemText(0).toStdString(), "DINHEIRO");
  EXPECT_EQ(v.cb_forma1->itemText(2).toStdString(), "CARTAO DEBITO");
}

// Rung up, paid and recorded as a receipt: the answer carries the order
// number, each item but the one of size "X" has its kitchen ticket, the
// order its pickup ticket, and both counters move on.
TEST_F(VendaDoModulo_, VendaInteiraComDescontoEDoisPagamentos) {
  TModuloExterno& m = Inicia();
  PedidoComum("31");
  Comando("31", "99", "REALIZAR");
  m.tmrModuloTimer();
  EXPECT_EQ(Lido("31"), Resposta(99, "REALIZADA", "7"));
  EXPECT_FALSE(Existe(Comandos() + "COMANDO31.xml"));
  EXPECT_FALSE(Existe(Env("31")));
  EXPECT_FALSE(caixa.Venda().Venda.Aberta) << Mensagem(caixa.Venda());
  EXPECT_EQ(Log().find("Erro Modulo"), std::string::npos) << Log();

  TQuery cupom(&caixa.Banco(), "select * from cupom");
  cupom.Open();
  ASSERT_EQ(cupom.RecordCount(), 1);
  EXPECT_EQ(cupom.FieldByName("cancelado").AsInteger(), 0);
  EXPECT_EQ(cupom.FieldByName("offline").AsInteger(), 2);
  EXPECT_EQ(cupom.FieldByName("numped").AsInteger(), 7);
  EXPECT_DOUBLE_EQ(cupom.FieldByName("valor_produto").AsFloat(), 33);
  EXPECT_DOUBLE_EQ(cupom.FieldByName("valor_desconto").AsFloat(), 3);
  EXPECT_DOUBLE_EQ(cupom.FieldByName("valor_total").AsFloat(), 30);
  EXPECT_DOUBLE_EQ(cupom.FieldByName("valor_pago").AsFloat(), 35);
  EXPECT_DOUBLE_EQ(cupom.FieldByName("valor_troco").AsFloat(), 5);
  const std::string codigo = cupom.FieldByName("codigo").AsString();
  TQuery itens(&caixa.Banco(), "select grade_codbarras from cupom_item where cod_cupom = :c and cancelado = 0 order by item");
  itens.ParamByName("c").SetString(codigo);
  std::vector<std::string> barras;
  for (itens.Open(); !itens.Eof(); itens.Next()) barras.push_back(itens.FieldByName("grade_codbarras").AsString());
  EXPECT_EQ(barras, (std::vector<std::string>{"CSB001M", "CSE010", "CSB002G", "CSB001X"}));
  TQuery formas(&caixa.Banco(), "select forma, valor from cupom_forma where cod_cupom = :c order by prestacao");
  formas.ParamByName("c").SetString(codigo);
  formas.Open();
  ASSERT_EQ(formas.RecordCount(), 2);
  EXPECT_EQ(formas.FieldByName("forma").AsString(), "DINHEIRO");
  EXPECT_DOUBLE_EQ(formas.FieldByName("valor").AsFloat(), 20);
  formas.Next();
  EXPECT_EQ(formas.FieldByName("forma").AsString(), "CARTAO DEBITO");
  EXPECT_DOUBLE_EQ(formas.FieldByName("valor").AsFloat(), 15);
  EXPECT_EQ(Conta("select count(*) from cupom_temp"), 0);

  EXPECT_EQ(Conta("select MODULO_NUMPED from parametros"), 8);
  EXPECT_EQ(Conta("select MODULO_LAVRENCA_NUMBAT from parametros"), 6);
  EXPECT_EQ(*caixa.Venda().Caixa.PedidoDoModulo, 8);

  ASSERT_TRUE(Existe(caixa.Pasta + "PDF/Pedido-7-1.pdf"));
  ASSERT_TRUE(Existe(caixa.Pasta + "PDF/Pedido-7-2.pdf"));
  EXPECT_FALSE(Existe(caixa.Pasta + "PDF/Pedido-7-3.pdf"));
  const std::string cozinha = PDF("Pedido-7-1.pdf");
  for (const char* esperado : {"PEDIDO 7", "AÇAÍ - M", "Frutas: BANANA, MORANGO,", "Extras: PAÇOCA, SEM AÇÚCAR,"})
    EXPECT_NE(cozinha.find(esperado), std::string::npos) << esperado << "\n" << cozinha;
  EXPECT_NE(PDF("Pedido-7-2.pdf").find("BATIDO - G"), std::string::npos);
  const std::string senha = PDF("Senha-7.pdf");
  for (const char* esperado : {"Pedido: 7", "AÇAÍ M", "BATIDO G", "AÇAÍ X", "VOLTE SEMPRE"})
    EXPECT_NE(senha.find(esperado), std::string::npos) << esperado << "\n" << senha;
  // The order's choices were its own: the next sale at the till prints and
  // is no delivery.
  EXPECT_TRUE(caixa.Venda().Venda.ImprimeDocumento);
  EXPECT_FALSE(caixa.Venda().Venda.Delivery);
}

// The same order issued as an NFC-e at the fake authority: authorised, its
// document valid against the official schema, with the order's discount,
// payments and number. The NFC-e was the order's choice: the till's run
// mode (a receipt-only instance here) stays, and the next sale has the
// till's kind of document.
TEST_F(VendaDoModulo_, VendaInteiraComNFCe) {
  fake::SefazNFe sefaz(nfeteste::CPastaSchemas);
  PreparaNFCe(caixa, sefaz);
  caixa.Fiscal = 0;  // the program's receipt-only instance
  TModuloExterno& m = Inicia();
  TCabecalho cabecalho;
  cabecalho.Fiscal = "TRUE";
  PedidoComum("32", cabecalho);
  Comando("32", "99", "REALIZAR");
  m.tmrModuloTimer();
  EXPECT_EQ(Lido("32"), Resposta(99, "REALIZADA", "7"));
  EXPECT_EQ(Conta("select count(*) from cupom where nfce_num = 41 and offline = 0 and cancelado = 0 and numped = 7"), 1);
  const std::vector<std::string> autorizadas = Arquivos(PastaNFCe(caixa) + "Transmitidas", "-nfe.xml");
  ASSERT_EQ(autorizadas.size(), 1u);
  const fake::ToolResult schema = fake::RunTool("xmllint --noout --schema " +
                                                fake::ShellQuote(nfeteste::CPastaSchemas + "/procNFe_v4.00.xsd") + " " +
                                                fake::ShellQuote(autorizadas[0]));
  EXPECT_EQ(schema.ExitCode, 0) << schema.Errors;
  const std::string xml = fake::ReadBinaryFile(autorizadas[0]);
  EXPECT_NE(xml.find("<vDesc>3.00</vDesc><vII>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<vNF>30.00</vNF>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<tPag>01</tPag><vPag>20.00</vPag>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<vPag>15.00</vPag>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<vTroco>5.00</vTroco>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<infCpl>VOLTE SEMPRE;Numero do Pedido: 7</infCpl>"), std::string::npos) << xml;
  EXPECT_EQ(frmmodulo->Ajustes.Fiscal, 0);
  EXPECT_EQ(Conta("select MODULO_LAVRENCA_NUMBAT from parametros"), 6);
  TfrmVenda& v = caixa.Venda();
  Registra(v, {"6"});
  Paga(v, 0, 15);
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  EXPECT_EQ(Conta("select count(*) from cupom where offline = 2 and nfce_num = 0"), 1);
  EXPECT_EQ(AutorizacoesPedidas(sefaz), 1);
}

// The authority out of reach: the order's sale is issued in contingency
// at once (no operator is there to choose), and sold.
TEST_F(VendaDoModulo_, AutoridadeForaDoArVendeEmContingencia) {
  fake::SefazNFe sefaz(nfeteste::CPastaSchemas);
  PreparaNFCe(caixa, sefaz);
  TModuloExterno& m = Inicia();
  sefaz.SetOutOfReach("NFeAutorizacao4", true);
  sefaz.SetOutOfReach("NFeConsultaProtocolo4", true);
  TCabecalho cabecalho;
  cabecalho.Fiscal = "1";
  PedidoComum("45", cabecalho);
  Comando("45", "99", "REALIZAR");
  m.tmrModuloTimer();
  EXPECT_EQ(Lido("45"), Resposta(99, "REALIZADA", "7"));
  EXPECT_FALSE(caixa.Venda().Venda.Aberta);
  EXPECT_EQ(Conta("select count(*) from cupom where offline = 1 and cancelado = 0 and numped = 7"), 1);
  EXPECT_EQ(Conta("select MODULO_NUMPED from parametros"), 8);
}

// A bad order is refused before anything is rung up: no sale, no recovery
// rows, no ticket, no counter moved, and the order file stays for the
// module to mend or cancel.
TEST_F(VendaDoModulo_, PedidoRuimRespondeERROSemGravarNada) {
  caixa.Executa("insert into cliente (codigo, nome) values (2, 'ANA')");
  struct TCaso {
    std::string Cabecalho, Pagamentos, Itens, Mensagem;
  };
  TCabecalho comCpf, semCliente, curto;
  comCpf.Documento = "12345678900";
  semCliente.Cliente = "555";
  const std::string pags = Pagamento("1", "50");
  const TCaso casos[] = {
      {TCabecalho{}.Xml(), pags, ItemPedido("CSB999", "M", "AÇAÍ") + ItensDoPedido(), "Produto não encontrado : 'CSB999M'"},
      {TCabecalho{}.Xml(), pags, ItensDoPedido() + ItemPedido("CSB002", "G", "BATIDO", "", Extra("MEL", "CSE999")),
       "EXTRA não encontrado : 'CSE999'"},
      {TCabecalho{}.Xml(), Pagamento("9", "50"), ItensDoPedido(), "Forma de pagamento 9 não existe neste caixa"},
      {TCabecalho{}.Xml(), Pagamento("1", "vinte"), ItensDoPedido(), "'vinte' não é um número"},
      {TCabecalho{}.Xml(), Pagamento("1", "-5"), ItensDoPedido(), "Pagamento negativo no pedido: -5"},
      {TCabecalho{}.Xml(), Pagamento("1", "10") + Pagamento("1", "40"), ItensDoPedido(),
       "Forma de pagamento repetida no pedido: DINHEIRO"},
      {TCabecalho{}.Xml(), pags + pags + pags + pags, ItensDoPedido(), "Pedido com 4 pagamentos; são aceitos de um a três"},
      {TCabecalho{}.Xml(), "", ItensDoPedido(), "Pedido com 0 pagamentos; são aceitos de um a três"},
      {"<cab><a>true</a><b>false</b><c>false</c><d>0</d><e>0</e><f>-1</f><g>SEMCPF</g><h>0</h></cab>", pags,
       ItensDoPedido(), "Cabeçalho do pedido com 8 campos; são 9"},
      {"<cab><a>talvez</a><b>false</b><c>false</c><d>0</d><e>0</e><f>-1</f><g>SEMCPF</g><h>0</h><i>0</i></cab>", pags,
       ItensDoPedido(), "'talvez' não é verdadeiro nem falso"},
      {comCpf.Xml(), pags, ItensDoPedido(), "CPF/CNPJ do consumidor inválido : '12345678900'"},
      {semCliente.Xml(), pags, ItensDoPedido(), "Cliente não encontrado : '555'"},
      {TCabecalho{}.Xml(), pags, "<item><tamanho>M</tamanho><Frutas/><extras/></item>",
       "Elemento batido não encontrado em item"},
  };
  TModuloExterno& m = Inicia();
  int id = 40;
  for (const TCaso& caso : casos) {
    const std::string nome = IntToStr(++id);
    Arquivo(Env(nome), "<QUORSYS>" + caso.Cabecalho + "<pags>" + caso.Pagamentos + "</pags>" + caso.Itens +
                           "</QUORSYS>");
    Comando(nome, "99", "REALIZAR");
    m.tmrModuloTimer();
    EXPECT_EQ(Lido(nome), Resposta(99, "ERRO", caso.Mensagem)) << caso.Mensagem;
    EXPECT_NE(Log().find("Erro Modulo modulo: Comando(99) " + caso.Mensagem), std::string::npos) << caso.Mensagem;
    EXPECT_TRUE(Existe(Env(nome))) << caso.Mensagem;
    EXPECT_FALSE(Existe(Comandos() + "COMANDO" + nome + ".xml")) << caso.Mensagem;
    NadaGravado();
  }
  Arquivo(Env("60"), "<QUORSYS><cab/></QUORSYS>");
  Comando("60", "99", "REALIZAR");
  m.tmrModuloTimer();
  EXPECT_EQ(Lido("60"), Resposta(99, "ERRO", "Pedido sem cabeçalho ou sem pagamentos"));
  EXPECT_TRUE(PDFs().empty());
  EXPECT_EQ(m.ErroDaVenda, "");
  // The till goes on: the mended order is sold.
  PedidoComum("61");
  Comando("61", "99", "CONTINUA");
  m.tmrModuloTimer();
  EXPECT_EQ(Lido("61"), Resposta(99, "REALIZADA", "7"));
}

// Payments that do not cover the sale are found once it is rung up: the
// sale is given up as the cashier gives it up (a cancelled record), nothing
// is sold and the counters stay.
TEST_F(VendaDoModulo_, PagamentoMenorQueOTotalDesisteDaVenda) {
  TModuloExterno& m = Inicia();
  Pedido("33", {}, Pagamento("1", "10,00"), ItensDoPedido());
  Comando("33", "99", "REALIZAR");
  m.tmrModuloTimer();
  EXPECT_EQ(Lido("33"), Resposta(99, "ERRO", "Erro na venda : 'Troco não pode ser negativo!'"));
  EXPECT_FALSE(caixa.Venda().Venda.Aberta);
  TfrmVenda& v = caixa.Venda();
  EXPECT_FALSE(v.pn_fechamento->isVisible());
  EXPECT_EQ(v.Venda.Itens.Tamanho(), 0);
  EXPECT_EQ(Conta("select count(*) from cupom where cancelado = 0"), 0);
  EXPECT_EQ(Conta("select count(*) from cupom where cancelado = 1"), 1);
  EXPECT_EQ(Conta("select count(*) from cupom_temp"), 0);
  EXPECT_EQ(Conta("select count(*) from cupom_item_temp"), 0);
  EXPECT_EQ(Conta("select MODULO_NUMPED from parametros"), 7);
  EXPECT_EQ(Conta("select MODULO_LAVRENCA_NUMBAT from parametros"), 3);
  EXPECT_TRUE(Existe(Env("33")));
  EXPECT_NE(fake::ReadBinaryFile(caixa.PortaImpressora()).find("VENDA CANCELADA"), std::string::npos);
}

// The receipt printer stops once the totals are on paper (a file port whose
// folder went away): nobody is at a till the order module drives to answer
// whether to try again, and no box asks it. The order is answered "ERRO"
// with the printer's cause, which the log keeps too; the sale stays open
// with its document and the steps on paper, for the till to finish, and
// the order's counters stay.
TEST_F(VendaDoModulo_, ImpressoraQueFalhaNoFechamentoNaoPerguntaNada) {
  const std::string pasta = caixa.Pasta + "papel", fora = caixa.Pasta + "papel-fora";
  ForceDirectories(pasta);
  caixa.Parametro("IMPRESSORA_PORTA", pasta + "/impressora.txt");
  TModuloExterno& m = Inicia();
  ObservadorPassos = [&](const std::string& passo) {
    if (passo == std::string(PASSO_NO_PAPEL) + "TOTALIZADO") fs::rename(pasta, fora);
  };
  PedidoComum("46");
  Comando("46", "99", "REALIZAR");
  m.tmrModuloTimer();
  ObservadorPassos = nullptr;

  const std::string causa = "Erro ao lançar o DINHEIRO! Mensagem: Erro de E/S";
  EXPECT_NE(Lido("46").find("<resposta>ERRO</resposta>\n  <mensagem>Erro na venda : '" + causa), std::string::npos)
      << Lido("46");
  EXPECT_NE(Log().find("Fechamento da venda 000123 interrompido: " + causa), std::string::npos) << Log();
  for (const TMensagem& mensagem : caixa.Mensagens) ADD_FAILURE() << mensagem.Texto;
  TfrmVenda& v = caixa.Venda();
  EXPECT_TRUE(v.Venda.Aberta);
  EXPECT_EQ(v.Venda.iTotal_Itens, 4);
  EXPECT_GE(DocumentoVenda::Ler(caixa.Banco()).Etapa, 2);
  EXPECT_EQ(Conta("select count(*) from cupom"), 0);
  EXPECT_EQ(Conta("select count(*) from cupom_temp where totalizado = 1 and pago1 = 0"), 1);
  EXPECT_EQ(Conta("select MODULO_NUMPED from parametros"), 7);
  EXPECT_EQ(Conta("select MODULO_LAVRENCA_NUMBAT from parametros"), 3);
  EXPECT_TRUE(Existe(Env("46")));
}

// A discount the sale cannot take is refused by the payment panel, and the
// order with it.
TEST_F(VendaDoModulo_, DescontoMaiorQueAVendaRespondeERRO) {
  TModuloExterno& m = Inicia();
  TCabecalho cabecalho;
  cabecalho.Desconto = "40";
  Pedido("34", cabecalho, Pagamento("1", "50"), ItensDoPedido());
  Comando("34", "99", "REALIZAR");
  m.tmrModuloTimer();
  EXPECT_EQ(Lido("34"), Resposta(99, "ERRO", "Erro na venda : 'DESCONTO MAIOR QUE O TOTAL DO CUPOM!'"));
  EXPECT_FALSE(caixa.Venda().Venda.Aberta);
  EXPECT_EQ(Conta("select count(*) from cupom where cancelado = 0"), 0);
}

TEST_F(VendaDoModulo_, DescontoNaoPermitidoNoCaixa) {
  caixa.Parametro("DESC_ACRES", "1010");
  TModuloExterno& m = Inicia();
  Pedido("35", {}, Pagamento("1", "50"), ItensDoPedido());
  Comando("35", "99", "REALIZAR");
  m.tmrModuloTimer();
  EXPECT_EQ(Lido("35"), Resposta(99, "ERRO", "Desconto em R$ não permitido neste caixa"));
  NadaGravado();
}

// A command already answered is never carried out again: neither the same
// file found after a stop between the answer and its removal, nor a new
// command for the order file the sale consumed.
TEST_F(VendaDoModulo_, OMesmoPedidoNaoEVendidoDuasVezes) {
  TModuloExterno& m = Inicia();
  PedidoComum("36");
  Comando("36", "99", "REALIZAR");
  fs::last_write_time(Comandos() + "COMANDO36.xml", fs::file_time_type::clock::now() - std::chrono::seconds(10));
  m.EnviarRespostaModulo(99, "REALIZADA", "6", "36");
  m.tmrModuloTimer();
  EXPECT_FALSE(Existe(Comandos() + "COMANDO36.xml"));
  EXPECT_EQ(Lido("36"), Resposta(99, "REALIZADA", "6"));
  EXPECT_EQ(Conta("select count(*) from cupom"), 0);
  EXPECT_TRUE(Existe(Env("36")));

  PedidoComum("37");
  Comando("37", "99", "REALIZAR");
  m.tmrModuloTimer();
  ASSERT_EQ(Lido("37"), Resposta(99, "REALIZADA", "7"));
  Comando("37", "99", "REALIZAR");
  m.tmrModuloTimer();
  EXPECT_EQ(Lido("37"), Resposta(-1, "OK"));
  EXPECT_EQ(Conta("select count(*) from cupom"), 1);
  EXPECT_EQ(Conta("select MODULO_NUMPED from parametros"), 8);
}

// The cashier's sale on the screen is never mixed with an order: the
// order is refused and stays; "CANCELA" drops the order and leaves the
// cashier's sale alone.
TEST_F(VendaDoModulo_, VendaAbertaNaTelaRecusaOPedido) {
  TModuloExterno& m = Inicia();
  TfrmVenda& v = caixa.Venda();
  Registra(v, {"6"});
  ASSERT_TRUE(v.Venda.Aberta);
  for (const char* texto : {"REALIZAR", "CONTINUA"}) {
    PedidoComum("38");
    Comando("38", "99", texto);
    m.tmrModuloTimer();
    EXPECT_EQ(Lido("38"), Resposta(99, "ERRO", "Há uma venda aberta no caixa")) << texto;
    EXPECT_TRUE(Existe(Env("38")));
  }
  EXPECT_EQ(v.Venda.iTotal_Itens, 1);
  Comando("38", "99", "CANCELA");
  m.tmrModuloTimer();
  EXPECT_EQ(Lido("38"), Resposta(99, "CANCELA"));
  EXPECT_FALSE(Existe(Env("38")));
  EXPECT_FALSE(Existe(Comandos() + "COMANDO38.xml"));
  EXPECT_TRUE(v.Venda.Aberta);
  EXPECT_EQ(v.Venda.iTotal_Itens, 1);
  // Without an order file "CANCELA" still answers.
  Comando("39", "99", "CANCELA");
  m.tmrModuloTimer();
  EXPECT_EQ(Lido("39"), Resposta(99, "CANCELA"));
}

// A delivery order: the payments carry the fee besides the sale's total,
// so no change; the kitchen is told, and the tickets carry the name given.
TEST_F(VendaDoModulo_, DeliveryComNomeNosTickets) {
  // A receipt layout without tickets of its own prints the common ones.
  caixa.Parametro("TIPODANFENFCE", 1);
  TModuloExterno& m = Inicia();
  TCabecalho cabecalho;
  cabecalho.Delivery = "1";
  cabecalho.Desconto = "0";
  cabecalho.Taxa = "5,00";
  cabecalho.Documento = "ANA";
  cabecalho.NomeNoTicket = "true";
  Pedido("40", cabecalho, Pagamento("1", "30,00"),
         ItemPedido("CSB001", "M", "AÇAÍ", Fruta("KIWI"), Extra("PAÇOCA", "CSE010")) + ItemPedido("CSB002", "G", "BATIDO"));
  Comando("40", "99", "REALIZAR");
  m.tmrModuloTimer();
  EXPECT_EQ(Lido("40"), Resposta(99, "REALIZADA", "7"));
  EXPECT_EQ(frmmodulo->Ajustes.TipoDanfe, " TM-T20");
  EXPECT_EQ(Conta("select count(*) from cupom where cancelado = 0 and valor_total = 25 and valor_troco = 0"), 1);
  const std::string cozinha = PDF("Pedido-7-1.pdf");
  for (const char* esperado : {"ANA", "Extras: É Delivery, PAÇOCA,"})
    EXPECT_NE(cozinha.find(esperado), std::string::npos) << esperado << "\n" << cozinha;
  EXPECT_NE(PDF("Senha-7.pdf").find("ANA"), std::string::npos);
  EXPECT_FALSE(caixa.Venda().Venda.Delivery);
  EXPECT_EQ(caixa.Venda().Venda.TaxaEntrega, Currency());
  EXPECT_EQ(Conta("select MODULO_LAVRENCA_NUMBAT from parametros"), 5);
}

// A registered customer becomes the sale's customer.
TEST_F(VendaDoModulo_, ClienteCadastradoNaVenda) {
  caixa.Executa("insert into cliente (codigo, nome, cpf, cidade, uf) values (2, 'JOSÉ', '12345678909', 'NITERÓI', 'RJ')");
  TModuloExterno& m = Inicia();
  TCabecalho cabecalho;
  cabecalho.Cliente = "2";
  cabecalho.Documento = "98765432100";
  PedidoComum("41", cabecalho);
  Comando("41", "99", "REALIZAR");
  m.tmrModuloTimer();
  EXPECT_EQ(Lido("41"), Resposta(99, "REALIZADA", "7"));
  EXPECT_EQ(Conta("select cod_cliente from cupom"), 2);
  EXPECT_EQ(Campo("select cpf_consumidor from cupom"), "12345678909");
}

// The cancellation of a finished sale takes its items made through the
// module (barcodes "CSB") off the items counter; a sale without them
// leaves it.
TEST_F(VendaDoModulo_, CancelamentoBaixaOsItensDoModulo) {
  TModuloExterno& m = Inicia();
  TfrmVenda& v = caixa.Venda();
  PedidoComum("42");
  Comando("42", "99", "REALIZAR");
  m.tmrModuloTimer();
  ASSERT_EQ(Lido("42"), Resposta(99, "REALIZADA", "7"));
  ASSERT_EQ(Conta("select MODULO_LAVRENCA_NUMBAT from parametros"), 6);
  Comando("43", "11", "7");
  m.tmrModuloTimer();
  EXPECT_EQ(Lido("43"), Resposta(11, "OK"));
  EXPECT_EQ(Conta("select cancelado from cupom where numped = 7"), 1);
  // Three shakes, the extra not counted.
  EXPECT_EQ(Conta("select MODULO_LAVRENCA_NUMBAT from parametros"), 3);

  // The cashier's own sale is of the till's kind of document, whatever the
  // order asked for its own: a receipt on a till set to issue them.
  caixa.Parametro("ATIVA_N_FISCAL", 0);
  Registra(v, {"6"});
  Paga(v, 0, 15);
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  Comando("44", "4");
  m.tmrModuloTimer();
  EXPECT_EQ(Lido("44"), Resposta(4, "OK"));
  EXPECT_EQ(Conta("select count(*) from cupom where cancelado = 1"), 2);
  EXPECT_EQ(Conta("select MODULO_LAVRENCA_NUMBAT from parametros"), 3);
}

}  // namespace
