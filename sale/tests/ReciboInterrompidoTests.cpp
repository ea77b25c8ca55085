// A receipt is never lost nor printed whole twice when the till dies while
// its printer prints it: a till that sold a cash sale on a serial printer
// (the tests' pseudo-terminal) is killed (SIGKILL) after each line the
// printer took, then started again; the paper holds the first copy cut
// where it was cut and then the receipt whole, once, and the cashier is
// told it was printed again; a copy whose text was all on paper only gets
// the feed it lacked. The same at each step of the sale, before its record
// and after, on a serial printer and on a FIFO a spooler reads, with the
// printer caught up or cut at an earlier step: the sale is finished at the
// restart and recorded once, its receipt whole once after the cut, no line
// of it printed again but in that one whole copy (or, killed wherever the
// printer was, a feed line it took and had not noted yet). The same on a print
// queue, killed once the queue took the receipt's job. A line the printer
// has counts as printed in the spool before the pause after it. And what
// the print spool holds of a sale is on disk before the sale's stage that
// counts it as printed is.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QPushButton>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <regex>

#include "Caixa.h"
#include "Documentos.h"
#include "Importacoes.h"
#include "app/Estado.h"
#include "app/modulo.h"
#include "platform/IniFiles.h"
#include "sale/ImpressaoPendente.h"
#include "sale/PassosDaVenda.h"
#include "sale/UFuncoes.h"
#include "sale/venda.h"
#include "testing/CupsServer.h"
#include "testing/DevicePeers.h"

// The till that dies: one item sold in cash, recorded; then it waits for
// its printer, and dies once the printer took `linhas` lines (or jobs).
// Given a `pausa`, its printer pauses that long (milliseconds) after each
// line, as a shop's does, instead of not at all as the tests' till.
int ReciboInterrompido(const char* pasta, const char* linhas, const char* pausa) {
  TCaixa caixa(pasta, false);
  if (pausa) TIniFile(caixa.Pasta + "cfg/cfg.ini").WriteString("Impressora", "Pausa", pausa);
  caixa.Fiscal = 1;  // the program's fiscal instance: the till's setting issues receipts
  caixa.Inicia();
  TfrmVenda& v = caixa.Venda();
  static std::atomic<int> restam;
  restam = std::atoi(linhas);
  ObservadorImpressora = [] {
    if (--restam != 0) return;
    std::cout << "MORTO" << std::endl;
    raise(SIGKILL);
  };
  Registra(v, {"6"});
  Paga(v, 0, 15);
  for (const std::string& m : caixa.Dialogos) std::cout << "DIALOGO " << m << std::endl;
  std::cout << (v.Venda.Aberta ? "VENDA ABERTA " + Mensagem(v) : std::string("VENDA GRAVADA")) << std::endl;
  for (const TMensagem& m : caixa.Mensagens) std::cout << "MENSAGEM " << m.Texto << std::endl;
  ImpressaoDoCaixa(frmmodulo->CaixaDaVenda()).Esvazia();
  std::cout << "NAO MORREU" << std::endl;
  return 3;
}

// The till that dies at the step `morte` of its sale. At the step
// `impresso` (none: "-") its printer has printed what it was given, and the
// test holds it then, once told ("SEGURE") and answering a line.
int ReciboParado(const char* pasta, const char* impresso, const char* morte) {
  TCaixa caixa(pasta, false);
  caixa.Fiscal = 1;
  caixa.Inicia();
  TfrmVenda& v = caixa.Venda();
  ObservadorPassos = [impresso = std::string(impresso), morte = std::string(morte)](const std::string& passo) {
    if (passo == impresso) ImpressaoDoCaixa(frmmodulo->CaixaDaVenda()).Esvazia();
    if (passo == impresso && passo != morte) {
      std::cout << "SEGURE" << std::endl;
      std::string segue;
      std::getline(std::cin, segue);
    }
    if (passo != morte) return;
    std::cout << "MORTO " << passo << std::endl;
    raise(SIGKILL);
  };
  Registra(v, {"6"});
  Paga(v, 0, 15);
  std::cout << "NAO MORREU" << std::endl;
  return 3;
}

// The same till started again: what its printer is given; the sales
// recorded; the notices.
int ReciboRetomado(const char* pasta) {
  TCaixa caixa(pasta, false);
  caixa.Fiscal = 1;
  caixa.Inicia();
  caixa.Venda();
  Processa();
  ImpressaoDoCaixa(frmmodulo->CaixaDaVenda()).Esvazia();
  std::cout << (caixa.Venda().Venda.Aberta ? "VENDA ABERTA" : "VENDA FECHADA") << std::endl;
  TQuery vendas(&frmmodulo->Conexao_pdv, "select count(*) as n from cupom");
  vendas.Open();
  std::cout << "VENDAS " << vendas.FieldByName("n").AsInteger() << std::endl;
  for (const std::string& aviso : caixa.Avisos) std::cout << "AVISO " << aviso << std::endl;
  return 0;
}

namespace {

// The printout's own time ("Emis: 14/03/2026 10:30") out of the way of a
// comparison between two runs.
std::string SemAHora(const std::string& bytes) {
  return std::regex_replace(bytes, std::regex("Emis: [0-9/]{10} [0-9]{2}:[0-9]{2}"), "Emis: --");
}

// The receipt's lines as the till hands them over, each ending in CR LF.
std::vector<std::string> Linhas(const std::string& recibo) {
  std::vector<std::string> linhas;
  for (size_t inicio = 0; inicio < recibo.size();) {
    const size_t fim = recibo.find("\r\n", inicio);
    const size_t ate = fim == std::string::npos ? recibo.size() : fim + 2;
    linhas.push_back(recibo.substr(inicio, ate - inicio));
    inicio = ate;
  }
  return linhas;
}

// A line that only feeds the paper: nothing but blanks and the printer's
// font bytes (an escape and the byte after it).
bool SoAvanco(const std::string& linha) {
  for (size_t i = 0; i < linha.size(); ++i) {
    if (linha[i] == '\x1B') {
      ++i;
      continue;
    }
    if (static_cast<unsigned char>(linha[i]) > ' ') return false;
  }
  return true;
}

const char* const kImpressoNovamente = "AVISO Um recibo interrompido quando o caixa parou foi impresso novamente, inteiro.";

// The paper a till that stopped left, once started again: the receipt
// whole and untouched, nothing told; or a part of it, cut where the till
// stopped, then the whole receipt once, told. Whether it was cut.
bool UmaVezInteiro(const std::string& papel, const std::string& recibo, const std::string& reinicio) {
  if (papel == recibo) {
    EXPECT_EQ(reinicio.find(kImpressoNovamente), std::string::npos) << reinicio;
    return false;
  }
  EXPECT_GT(papel.size(), recibo.size()) << papel;
  const size_t corte = papel.size() - std::min(papel.size(), recibo.size());
  EXPECT_GT(corte, 0u) << papel;
  EXPECT_LT(corte, recibo.size()) << papel;
  EXPECT_EQ(papel.substr(corte), recibo) << papel;
  EXPECT_EQ(recibo.substr(0, corte), papel.substr(0, corte)) << papel;
  EXPECT_NE(reinicio.find(kImpressoNovamente), std::string::npos) << reinicio;
  return true;
}

// The paper of a till killed after its printer took a line that only
// feeds the paper and before its spool noted it (a write to the printer and
// its note cannot be one step): the receipt whole, that line twice.
bool AvancoRepetido(const std::string& papel, const std::string& recibo) {
  std::string ate;
  for (const std::string& linha : Linhas(recibo)) {
    ate += linha;
    if (SoAvanco(linha) && papel == ate + linha + recibo.substr(ate.size())) return true;
  }
  return false;
}

template <class Impressora>
class ReciboNaPorta : public ::testing::Test {
protected:
  // A till of its own (its sales issue non-fiscal receipts), its receipt
  // printer on the port.
  std::string Caixa(const std::string& porta) {
    pastas.push_back(std::make_unique<fake::TempDir>());
    const std::string pasta = pastas.back()->Path() + "/";
    TCaixa preparo(pasta);
    PreparaLoja(preparo);
    preparo.Parametro("IMPRESSORA_PORTA", porta);
    return pasta;
  }
  // The till's sale, killed once its printer took `linhas` lines (none:
  // never), the printer holding everything until the sale is recorded;
  // what the restart wrote.
  std::string Interrompe(const std::string& pasta, Impressora* impressora, int linhas) {
    if (impressora) impressora->Hold();
    std::string saida, resto;
    {
      TProgramaFilho filho({"--recibo-interrompido", pasta, std::to_string(linhas)});
      if (impressora) {
        EXPECT_TRUE(filho.LeAte("VENDA GRAVADA\n", saida)) << saida;
        impressora->Release();
      }
      EXPECT_EQ(filho.Espera(resto), linhas > 0 ? -2 : 3) << saida << resto;
      if (linhas > 0) {
        EXPECT_NE((saida + resto).find("MORTO"), std::string::npos) << saida << resto;
      }
    }
    return Retoma(pasta, impressora);
  }
  // The till's sale, dead at the step `morte`, its printer having printed
  // what it was given at the step `impresso` and held from there (none:
  // "-"; the same step: not held); what the restart wrote.
  std::string Para(const std::string& pasta, Impressora& impressora, const std::string& impresso,
                   const std::string& morte) {
    std::string saida, resto;
    bool segura = false;
    {
      TProgramaFilho filho({"--recibo-parado", pasta, impresso, morte});
      if (impresso != "-" && impresso != morte) {
        segura = filho.LeAte("SEGURE\n", saida);
        EXPECT_TRUE(segura) << saida;
        impressora.Hold();
        filho.Escreve("\n");
      }
      EXPECT_EQ(filho.Espera(resto), -2) << saida << resto;
      EXPECT_NE((saida + resto).find("MORTO " + morte), std::string::npos) << saida << resto;
    }
    if (segura) impressora.Release();
    return Retoma(pasta, &impressora);
  }
  // The till started again: it finished the sale, recorded once, and its
  // printer printed what the spool held.
  std::string Retoma(const std::string& pasta, Impressora* impressora) {
    std::string reinicio;
    EXPECT_EQ(ProgramaFilho({"--recibo-retomado", pasta}, reinicio), 0) << reinicio;
    EXPECT_NE(reinicio.find("VENDA FECHADA"), std::string::npos) << reinicio;
    EXPECT_NE(reinicio.find("VENDAS 1\n"), std::string::npos) << reinicio;
    EXPECT_TRUE(std::filesystem::is_empty(pasta + "Impressao")) << reinicio;
    if (impressora) {
      EXPECT_TRUE(impressora->WaitDrained(30000)) << "a impressora não recebeu tudo";
    }
    return reinicio;
  }
  // The receipt as a till that is not stopped prints it, on its own till.
  std::string Recibo(Impressora& impressora) {
    Interrompe(Caixa(impressora.Port()), &impressora, 0);
    const std::string recibo = SemAHora(impressora.Received());
    EXPECT_NE(recibo.find("P R O D U T O"), std::string::npos) << recibo;
    EXPECT_NE(recibo.find("VL. PAGO"), std::string::npos) << recibo;
    impressora.ClearReceived();
    return recibo;
  }
  std::vector<std::unique_ptr<fake::TempDir>> pastas;
};

using ReciboNaImpressora = ReciboNaPorta<fake::PtyPeer>;

TEST_F(ReciboNaImpressora, NaSerialMortoDepoisDeCadaLinhaSaiInteiroUmaVez) {
  fake::PtyPeer impressora;
  const std::string recibo = Recibo(impressora);
  const std::vector<std::string> linhas = Linhas(recibo);
  ASSERT_GT(linhas.size(), 20u) << recibo;
  ASSERT_FALSE(SoAvanco(linhas.front()));
  // From the line after the last one with text, only the paper's feed.
  size_t texto = linhas.size();
  while (SoAvanco(linhas[texto - 1])) --texto;
  ASSERT_LT(texto, linhas.size()) << "o recibo termina sem avanço do papel";
  std::string cortado;
  for (size_t k = 1; k <= linhas.size(); ++k) {
    SCOPED_TRACE("morto depois da linha " + std::to_string(k) + " de " + std::to_string(linhas.size()));
    cortado += linhas[k - 1];
    impressora.ClearReceived();
    const std::string reinicio = Interrompe(Caixa(impressora.Port()), &impressora, static_cast<int>(k));
    const std::string papel = SemAHora(impressora.Received());
    if (k < texto) {
      EXPECT_EQ(papel, cortado + recibo);
      EXPECT_NE(reinicio.find(kImpressoNovamente), std::string::npos) << reinicio;
    } else {
      // Its text all on paper: what it lacked of the feed, untold.
      EXPECT_EQ(papel, recibo);
      EXPECT_EQ(reinicio.find("AVISO"), std::string::npos) << reinicio;
    }
  }
}

// How many bytes of its printout the till's spool notes its printer has:
// the count in the first line of its one device printout; none before
// there is one.
std::optional<size_t> ImpressoNoSpool(const std::string& pasta) {
  const std::string spool = pasta + "Impressao";
  if (!std::filesystem::is_directory(spool)) return std::nullopt;
  for (const auto& e : std::filesystem::directory_iterator(spool)) {
    if (!e.is_regular_file()) continue;
    const std::string conteudo = fake::ReadBinaryFile(e.path().string());
    const size_t quebra = conteudo.find('\n');
    if (quebra == std::string::npos) continue;
    const std::vector<std::string> campos = CamposDoCabecalho(conteudo.substr(0, quebra));
    int64_t impresso = 0;
    if (campos.size() >= 5 && TryStrToInt64(campos[4], impresso)) return static_cast<size_t>(impresso);
  }
  return std::nullopt;
}

// A line counts as printed once the printer has it, not once the pause
// after it is over: the spool notes it while the till still pauses after
// its first line (a pause longer than any wait of the tests), so a till
// stopped then does not send it again.
TEST_F(ReciboNaImpressora, LinhaContadaComoImpressaAntesDaPausaDepoisDela) {
  fake::PtyPeer impressora;
  const std::string pasta = Caixa(impressora.Port());
  TProgramaFilho filho({"--recibo-interrompido", pasta, "0", "3600000"});
  std::string recebido;
  fake::EsperaAte(
      [&] {
        recebido = impressora.Received();
        return !recebido.empty() && ImpressoNoSpool(pasta) == recebido.size();
      },
      "o spool anotar como impresso o que a impressora recebeu",
      [&] {
        const std::optional<size_t> anotado = ImpressoNoSpool(pasta);
        return "recebido: " + std::to_string(recebido.size()) + " bytes; anotado: " +
               (anotado ? std::to_string(*anotado) : std::string("nada"));
      });
  EXPECT_EQ(recebido.find("\r\n"), recebido.size() - 2) << "a impressora recebeu mais que a primeira linha: " << recebido;
  EXPECT_EQ(filho.Mata(SIGKILL), -2);
}

// Where the till dies: the step of its sale, and the step at which its
// printer had printed what it was given (then held; the same step: caught
// up at the death; "-": wherever the printer was). Before the record:
// the document printed (the receipt's items on paper), a step of the
// closing noted with the receipt and not yet with the sale; after it.
struct TParada {
  const char* Impresso;
  const char* Morte;
  int Cortado;  // 1: a cut copy and the whole one; 0: whole, untouched; -1: either
};

const TParada kParadas[] = {
    {"documento_impresso", "documento_impresso", 0},
    {"papel_TOTALIZADO", "papel_TOTALIZADO", 0},
    {"papel_PAGO1", "papel_PAGO1", 0},
    {"papel_FINALIZADO", "papel_FINALIZADO", 0},
    {"registros_gravados", "registros_gravados", 0},
    {"documento_impresso", "papel_TOTALIZADO", 1},
    {"documento_impresso", "papel_FINALIZADO", 1},
    {"papel_TOTALIZADO", "papel_PAGO1", 1},
    {"papel_PAGO1", "papel_FINALIZADO", 1},
    {"papel_TOTALIZADO", "registros_gravados", 1},
    {"-", "papel_TOTALIZADO", -1},
    {"-", "papel_FINALIZADO", -1},
    {"-", "registros_gravados", -1},
};

using Portas = ::testing::Types<fake::PtyPeer, fake::FifoPeer>;
TYPED_TEST_SUITE(ReciboNaPorta, Portas);

TYPED_TEST(ReciboNaPorta, MortoEmCadaPassoDaVendaSaiInteiroUmaVez) {
  TypeParam impressora;
  const std::string recibo = this->Recibo(impressora);
  for (const TParada& p : kParadas) {
    SCOPED_TRACE(std::string("impresso em ") + p.Impresso + ", morto em " + p.Morte);
    const std::string reinicio = this->Para(this->Caixa(impressora.Port()), impressora, p.Impresso, p.Morte);
    const std::string papel = SemAHora(impressora.Received());
    impressora.ClearReceived();
    // Wherever the printer was, the kill may fall between a feed line
    // taken and its note: that line once more, nothing told.
    if (p.Cortado < 0 && AvancoRepetido(papel, recibo)) {
      EXPECT_EQ(reinicio.find("AVISO"), std::string::npos) << reinicio;
      continue;
    }
    const bool cortado = UmaVezInteiro(papel, recibo, reinicio);
    if (p.Cortado >= 0) {
      EXPECT_EQ(cortado, p.Cortado == 1);
    }
  }
}

// On a print queue the receipt is one job: killed once the queue took it,
// before the spool let it go, it is not sent again.
TEST_F(ReciboNaImpressora, NaFilaMortoDepoisDoTrabalhoSaiUmaVez) {
  if (!fake::CupsServer::Available()) GTEST_SKIP() << "cupsd não está instalado";
  fake::CupsServer cups;
  cups.AddQueue("Recibos", true);
  const std::string reinicio = Interrompe(Caixa("Recibos"), nullptr, 1);
  std::string papel;
  for (const fake::CupsServer::Job& j : cups.WaitForJobs("Recibos", cups.JobsTaken("Recibos"))) papel += j.Bytes;
  size_t vezes = 0;
  for (size_t p = papel.find("P R O D U T O"); p != std::string::npos; p = papel.find("P R O D U T O", p + 1)) ++vezes;
  EXPECT_EQ(vezes, 1u) << papel;
  EXPECT_NE(papel.find("VL. PAGO"), std::string::npos) << papel;
  EXPECT_EQ(reinicio.find("AVISO"), std::string::npos) << reinicio;
}

// The page cache's count of a file's pages not yet on disk (written, or
// being written): -1 where the system cannot tell.
long NaoGravadas(const std::string& arquivo) {
  struct Faixa {
    uint64_t Inicio, Tamanho;
  } faixa{0, 0};
  struct Situacao {
    uint64_t Cache, Sujas, Gravando, Despejadas, DespejadasAgora;
  } situacao{};
  const int fd = ::open(arquivo.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  constexpr long kCachestat = 451;
  const long r = ::syscall(kCachestat, fd, &faixa, &situacao, 0);
  ::close(fd);
  return r == 0 ? static_cast<long>(situacao.Sujas + situacao.Gravando) : -1;
}

// The sale's receipt on a printer that holds it (nothing printed), its
// document's PDF waiting too: when the stage that counts the document as
// printed is on disk, so is every file of the spool.
TEST_F(ReciboNaImpressora, SpoolNoDiscoAntesDaEtapaImpressa) {
  fake::PtyPeer impressora;
  TCaixa caixa(Caixa(impressora.Port()), false);
  caixa.Fiscal = 1;  // the program's fiscal instance, as the till's interrupted runs
  caixa.Inicia();
  TfrmVenda& v = caixa.Venda();
  impressora.Hold();
  std::vector<std::string> arquivos;
  std::vector<long> naoGravadas;
  bool semSistema = false;
  ObservadorPassos = [&](const std::string& passo) {
    if (passo != PASSO_DOCUMENTO_IMPRESSO) return;
    for (const auto& e : std::filesystem::directory_iterator(caixa.Pasta + "Impressao")) {
      arquivos.push_back(e.path().string());
      naoGravadas.push_back(NaoGravadas(e.path().string()));
      if (naoGravadas.back() < 0) semSistema = true;
    }
  };
  Registra(v, {"6"});
  Paga(v, 0, 15);
  ObservadorPassos = nullptr;
  impressora.Release();
  ImpressaoDoCaixa(frmmodulo->CaixaDaVenda()).Esvazia();
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v);
  if (semSistema) GTEST_SKIP() << "o sistema não diz o que está no disco (cachestat)";
  ASSERT_FALSE(arquivos.empty()) << "o recibo não estava no spool";
  for (size_t i = 0; i < arquivos.size(); ++i) EXPECT_EQ(naoGravadas[i], 0) << arquivos[i];
}


}  // namespace
