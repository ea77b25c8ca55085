// The sale's card payments end to end against the fake PayGo Web library:
// the routines the sale screen calls, the handlers that answer the TEF
// component from the sale object, the operator screens driven offscreen,
// the receipts printed, and a till killed in the middle of a sale.
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <string_view>

#include "app/Aplicacao.h"
#include "app/Dialogos.h"
#include "app/Estado.h"
#include "app/modulo.h"
#include "app/IntegracaoTEF.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/IniFiles.h"
#include "tef/telas/frExibeMensagem.h"
#include "tef/telas/frMenuTEF.h"
#include "tef/telas/frObtemCampo.h"
#include "testing/CupsServer.h"
#include "testing/PGWebFalsa.h"
#include "testing/Programas.h"
#include "testing/TestTools.h"

namespace {

using fake::PGWebFalsa;

// The sale object as the sale screen keeps it: its status saved to a file
// of the till folder on every change but to stsLivre, as "venda.ini" is.
class TVendaTeste : public TVendaTEF {
public:
  explicit TVendaTeste(std::string Pasta) : FArquivo(std::move(Pasta) + "venda_teste.txt") {
    if (FileExists(FArquivo)) FStatus = static_cast<TStatusVenda>(StrToIntDef(ReadFileBytes(FArquivo), 0));
  }
  struct TPagamento : TPagamentoTEF {
    std::string NSU;
    bool Confirmada = false;
  };

  TStatusVenda GetStatusVenda() const override { return FStatus; }
  void SetStatusVenda(TStatusVenda AValue) override {
    if (AValue == FStatus) return;
    FStatus = AValue;
    if (AValue != stsLivre) WriteFileBytes(FArquivo, std::to_string(AValue));
  }
  int NumOperacao() const override { return 7; }
  TDateTime DHInicio() const override { return EncodeDateTime(2024, 3, 5, 14, 7, 9, 0); }
  Currency ValorInicial() const override { return Valor; }
  Currency TotalDesconto() const override { return 0; }
  Currency TotalAcrescimo() const override { return 0; }
  Currency TotalVenda() const override { return Valor; }
  Currency TotalPago() const override {
    Currency total;
    for (const TPagamento& p : Pagamentos_)
      if (!p.Cancelada) total += p.ValorPago;
    return total;
  }
  Currency Troco() const override { return TotalPago() - TotalVenda(); }
  std::vector<TPagamentoTEF> Pagamentos() const override {
    return std::vector<TPagamentoTEF>(Pagamentos_.begin(), Pagamentos_.end());
  }
  bool ConfirmarPagamento(const std::string& Rede, const std::string& NSU, Currency Valor) override {
    TPagamento* p = Achar(Rede, NSU, Valor);
    if (p) p->Confirmada = true;
    return p;
  }
  bool CancelarPagamento(const std::string& Rede, const std::string& NSU, Currency Valor) override {
    TPagamento* p = Achar(Rede, NSU, Valor);
    if (p) p->Cancelada = true;
    return p;
  }
  std::string DescricaoTipoPagamento(const std::string& Codigo) const override {
    return Codigo == "03" ? "Cartão de Crédito" : Codigo == "04" ? "Cartão de Débito" : Codigo == "01" ? "Dinheiro" : "";
  }

  Currency Valor = 0;
  std::vector<TPagamento> Pagamentos_;

private:
  TPagamento* Achar(const std::string& Rede, const std::string& NSU, Currency Valor) {
    for (TPagamento& p : Pagamentos_)
      if (p.Rede == Rede && p.NSU == NSU && p.ValorPago == Valor) return &p;
    return nullptr;
  }
  std::string FArquivo;
  TStatusVenda FStatus = stsLivre;
};

// A till folder with the settings of the fake library and the receipt
// template; the operator's place taken by queued answers.
class TillTEF {
public:
  TillTEF() : Pasta(Dir.Path() + "/"), Falsa(Pasta + "TEF/PGWeb") {
    Application::Initialize({}, Pasta);
    // The operator's keys reach the TEF screens whatever an earlier test
    // left blocked.
    if (xBlockInput) xBlockInput(false);
    ForceDirectories(Pasta + "cfg");
    ForceDirectories(Pasta + "Report");
    TMemIniFile ini(Pasta + "cfg/cfg.ini");
    ini.WriteString("TEF", "Biblioteca", PGWebFalsa::PastaBiblioteca() + "/" + PGWebFalsa::NomeBiblioteca());
    ini.WriteString("TEF", "Impressora", "Bobina");
    ini.UpdateFile();
    std::filesystem::copy_file(std::string(QUORSYS_SOURCE_DIR) + "/caixa/Report/ComprovanteTEF.fr3",
                               Pasta + "Report/ComprovanteTEF.fr3");
  }

  fake::TempDir Dir;
  const std::string Pasta;
  PGWebFalsa Falsa;
};

// The sale screen's side of one card payment (as the sale screen does it).
bool PagarComCartao(TIntegracaoTEF& TEF, TVendaTeste& Venda, double Valor, const std::string& Tipo) {
  Venda.SetStatusVenda(stsIniciada);
  TEF.FIndicePagto = Tipo;
  TVexoTEFDPayGoWeb& web = TEF.VexoTEFD1.TEFPayGoWeb();
  web.ParametrosAdicionais().Clear();
  web.ParametrosAdicionais().SetValueInfo(PWINFO_CARDTYPE, Tipo == "03" ? "1" : "2");
  if (!TEF.VexoTEFD1.CRT(Valor, "0", "", 0)) return false;
  TVexoTEFDRespostasPendentes& pendentes = TEF.VexoTEFD1.RespostasPendentes();
  const TVexoTEFResp& r = *pendentes.Objects(pendentes.Count() - 1);
  TVendaTeste::TPagamento p;
  p.TipoPagamento = Tipo;
  p.ValorPago = Currency(r.ValorTotal);
  p.Rede = r.Rede;
  p.NSU = r.NSU;
  Venda.Pagamentos_.push_back(p);
  Venda.SetStatusVenda(stsEmPagamento);
  return true;
}

// The identifiers of a journal line, from the given field on.
std::string Identificadores(const std::string& Linha, size_t Desde) {
  const std::vector<std::string> c = PGWebFalsa::Campos(Linha);
  std::string ids;
  for (size_t i = Desde; i < Desde + 5 && i < c.size(); ++i) ids += (ids.empty() ? "" : "|") + c[i];
  return ids;
}

std::string TextoDoPDF(const std::string& Bytes) {
  fake::TempDir pasta;
  fake::WriteBinaryFile(pasta.File("via.pdf"), Bytes);
  return fake::RunTool("pdftotext -layout " + fake::ShellQuote(pasta.File("via.pdf")) + " -").Output;
}

class IntegracaoTEFTeste : public ::testing::Test {
protected:
  void SetUp() override {
    Dialogos::DefinirRespondedores(
        [this](const TMensagem& m) {
          Mensagens.push_back(m.Texto);
          if (m.Botoes == TBotoesMensagem::bmOk) return TRespostaMensagem::rmOk;
          if (Respostas.empty()) return TRespostaMensagem::rmNao;
          const TRespostaMensagem r = Respostas.front();
          Respostas.pop_front();
          return r;
        },
        [this](QDialog& form) { Conduzir(form); });
  }
  void TearDown() override { Dialogos::DefinirRespondedores(nullptr, nullptr); }

  // The operator at the TEF screens: picks menu options and types fields
  // from the queues, and closes the timed messages.
  void Conduzir(QDialog& form) {
    Telas.push_back(form.objectName().toStdString());
    if (auto* menu = dynamic_cast<TFormMenuTEF*>(&form)) {
      if (Teclas.empty()) return;
      QTest::keyClick(menu->lbOpcoes, Teclas.front());
      Teclas.pop_front();
    } else if (auto* campo = dynamic_cast<TFormObtemCampo*>(&form)) {
      // Each answer typed and confirmed until the field takes one.
      while (campo->isVisible() && !Digitados.empty()) {
        campo->edtResposta->clear();
        QTest::keyClicks(campo->edtResposta, QString::fromStdString(Digitados.front()));
        Digitados.pop_front();
        campo->btOk->click();
      }
    } else if (auto* mensagem = dynamic_cast<TFormExibeMensagem*>(&form)) {
      TelasMensagem.push_back(mensagem->Mensagem());
      mensagem->btOk->click();
    }
  }

  bool Mostrou(const std::string& Texto) const {
    return std::any_of(Mensagens.begin(), Mensagens.end(),
                       [&](const std::string& m) { return m.find(Texto) != std::string::npos; });
  }

  TillTEF Caixa;
  TVendaTeste Venda{Caixa.Pasta};
  std::vector<std::string> Mensagens, Telas, TelasMensagem;
  std::deque<TRespostaMensagem> Respostas;
  std::deque<char> Teclas;
  std::deque<std::string> Digitados;
};

TEST_F(IntegracaoTEFTeste, ACreditSaleWithMenuFieldAndPinPadIsApprovedConfirmedAndItsReceiptsPrinted) {
  std::unique_ptr<fake::CupsServer> cups;
  if (fake::CupsServer::Available()) {
    cups = std::make_unique<fake::CupsServer>();
    cups->AddQueue("Bobina", true);
  }
  Caixa.Falsa.Cenario(
      "transacao\n"
      "menu|info=59|prompt=FORMA DE PAGAMENTO|opcoes=A VISTA:1,PARCELADO:2|atalho=1\n"
      "digitado|info=4020|prompt=CODIGO DE SEGURANCA|tipos=1|min=3|max=3\n"
      "pinpad|tipo=6|visor=DIGITE A SENHA\n"
      "resultado|aprovada\n");
  TIntegracaoTEF tef;
  tef.SetVenda(&Venda);
  tef.PausaDestaqueVia = 0;
  tef.VexoTEFD1.EsperaMensagemRelatorio = 0;
  tef.VexoTEFD1.EsperaMinimaMensagemFinal = 0;
  std::vector<std::string> visor;
  tef.ImprimeDisplay = [&](const std::string& Texto) { visor.push_back(Texto); };
  std::vector<std::string> vias;
  const auto imprimir = tef.VexoTEFD1.OnComandaECFImprimeVia;
  tef.VexoTEFD1.OnComandaECFImprimeVia = [&](TVexoTEFDTipoRelatorio t, int via, const TStringList& img, int& r) {
    imprimir(t, via, img, r);
    if (cups) vias.push_back(TextoDoPDF(cups->WaitForJob("Bobina").Bytes));
  };
  tef.ConfigurarTEF();
  EXPECT_EQ(Caixa.Falsa.Chamadas("PW_iPPDisplay|Quorsys PDV").size(), 1u);

  Venda.Valor = Currency::FromString("12.34");
  Teclas = {'1'};
  Digitados = {"12", "123"};  // two digits are refused by the field's minimum
  ASSERT_TRUE(PagarComCartao(tef, Venda, 12.34, "03"));
  EXPECT_EQ(Telas, (std::vector<std::string>{"FormMenuTEF", "FormObtemCampo"}));
  EXPECT_TRUE(Mostrou("O Tamanho Mínimo para este campo e: 3"));
  // The transaction's parameters.
  const auto& f = Caixa.Falsa;
  EXPECT_EQ(f.Chamadas("PW_iNewTransac|33").size(), 1u);
  EXPECT_EQ(f.Chamadas("PW_iAddParam|37|1234").size(), 1u);
  EXPECT_EQ(f.Chamadas("PW_iAddParam|41|1").size(), 1u);
  EXPECT_EQ(f.Chamadas("PW_iAddParam|59|1").size(), 1u);
  EXPECT_EQ(f.Chamadas("PW_iAddParam|4020|123").size(), 1u);
  EXPECT_EQ(f.Chamadas("PW_iPPGetPIN|0").size(), 1u);
  // The backup record is there at approval.
  TStringList backups;
  FindFiles(Caixa.Pasta + "TEF/Vexo_PayGoWeb_*.tef", backups);
  ASSERT_EQ(backups.Count(), 1);
  const std::string aprovada = Identificadores(f.Chamadas("Resultado|aprovada|").at(0), 2);

  tef.FinalizarVendaTef();
  EXPECT_EQ(Venda.GetStatusVenda(), stsFinalizada);
  const auto confirmacoes = f.Chamadas("PW_iConfirmation|");
  ASSERT_EQ(confirmacoes.size(), 1u);
  EXPECT_EQ(PGWebFalsa::Campos(confirmacoes[0])[1], std::to_string(PWCNF_CNF_AUTO));
  EXPECT_EQ(Identificadores(confirmacoes[0], 2), aprovada);
  FindFiles(Caixa.Pasta + "TEF/Vexo_PayGoWeb_*.tef", backups);
  EXPECT_EQ(backups.Count(), 0);
  EXPECT_TRUE(Venda.Pagamentos_.at(0).Confirmada);
  EXPECT_NE(std::find(visor.begin(), visor.end(), "TRANSACAO APROVADA"), visor.end());
  // The operation summary, 48 columns.
  TStringList resumo;
  resumo.SetText(AnsiToNativeString(ReadFileBytes(Caixa.Pasta + "tempComprovanteTEF.txt")));
  ASSERT_EQ(resumo.Count(), 12);
  EXPECT_EQ(resumo[0], PadCenter(" COMPROVANTE DE OPERAÇÃO ", 48, U'-'));
  EXPECT_EQ(resumo[1], "Número: <b>000007</b>");
  EXPECT_EQ(resumo[2], "Data/Hora: <b>05/03/2024 14:07:09</b>");
  EXPECT_EQ(resumo[7], "VALOR FINAL.....: <b>12,34</b>");
  const std::string& pagamento = resumo[10];
  EXPECT_EQ(LengthNativeString(pagamento), 48);
  EXPECT_TRUE(StartsStr("03 - Cartão de Crédito ", pagamento)) << pagamento;
  EXPECT_TRUE(EndsStr(" REDE", pagamento)) << pagamento;
  EXPECT_NE(pagamento.find(" 12,34 "), std::string::npos) << pagamento;
  EXPECT_EQ(resumo[11], "Total Pago......: <b>12,34</b>");  // no change line
  // Both receipt copies printed, with their text.
  if (!cups) GTEST_SKIP() << "cupsd não está instalado: as vias não foram impressas";
  ASSERT_EQ(vias.size(), 2u);
  EXPECT_NE(vias[0].find("VIA DO CLIENTE"), std::string::npos) << vias[0];
  EXPECT_NE(vias[1].find("VIA DO ESTABELECIMENTO"), std::string::npos) << vias[1];
  EXPECT_NE(vias[1].find("VALOR: R$ 12,34"), std::string::npos) << vias[1];
}

TEST_F(IntegracaoTEFTeste, TwoCardsTheSecondRefusedTheSaleCancelledUndoesTheFirstWithItsOwnIdentifiers) {
  Caixa.Falsa.Cenario("transacao\nresultado|aprovada\ntransacao\nresultado|negada|msg=CARTAO RECUSADO\n");
  TIntegracaoTEF tef;
  tef.SetVenda(&Venda);
  tef.PausaDestaqueVia = 0;
  tef.VexoTEFD1.EsperaMensagemRelatorio = 0;
  tef.VexoTEFD1.OnComandaECFImprimeVia = [](TVexoTEFDTipoRelatorio, int, const TStringList&, int& r) { r = 1; };
  tef.ConfigurarTEF();
  Venda.Valor = 100;
  ASSERT_TRUE(PagarComCartao(tef, Venda, 60, "03"));
  const std::string primeira = Identificadores(Caixa.Falsa.Chamadas("Resultado|aprovada|").at(0), 2);
  EXPECT_FALSE(PagarComCartao(tef, Venda, 40, "04"));
  EXPECT_NE(std::find(TelasMensagem.begin(), TelasMensagem.end(), "CARTAO RECUSADO"), TelasMensagem.end());
  // The sale screen's "Erro na transação TEF" ends in the undo of the sale.
  tef.CancelarVendaTef();
  EXPECT_EQ(Venda.GetStatusVenda(), stsCancelada);
  const std::vector<std::string> c = PGWebFalsa::Campos(primeira);
  // Confirmed when the second card started, the first is cancelled at the
  // host with its own references.
  EXPECT_EQ(Caixa.Falsa.Chamadas("PW_iNewTransac|34").size(), 1u);
  EXPECT_EQ(Caixa.Falsa.Chamadas("PW_iAddParam|88|" + c[2]).size(), 1u);
  EXPECT_EQ(Caixa.Falsa.Chamadas("PW_iAddParam|114|" + c[0]).size(), 1u);
  EXPECT_EQ(Caixa.Falsa.Chamadas("PW_iAddParam|120|" + c[1]).size(), 1u);
  EXPECT_TRUE(Venda.Pagamentos_.at(0).Cancelada);
  TStringList backups;
  FindFiles(Caixa.Pasta + "TEF/Vexo_PayGoWeb_*.tef", backups);
  EXPECT_EQ(backups.Count(), 0);
  EXPECT_TRUE(Caixa.Falsa.Pendentes().empty());
}

TEST_F(IntegracaoTEFTeste, TheSaleAnswersTheComponentAsItsFiscalPrinter) {
  TIntegracaoTEF tef;
  tef.SetVenda(&Venda);
  Venda.Valor = 30;
  std::string r;
  for (const auto& [status, letra] : std::vector<std::pair<TStatusVenda, std::string>>{
           {stsIniciada, "V"}, {stsEmPagamento, "P"}, {stsAguardandoTEF, "L"}, {stsFinalizada, "L"}}) {
    Venda.SetStatusVenda(status);
    tef.VexoTEFD1InfoECF(ineEstadoECF, r);
    EXPECT_EQ(r, letra);
  }
  tef.VexoTEFD1InfoECF(ineSubTotal, r);
  EXPECT_EQ(StringToFloatDef(r, -1), 30);
  int retorno = -1;
  Venda.SetStatusVenda(stsIniciada);
  tef.VexoTEFD1ComandaECF(opeSubTotalizaCupom, tef.VexoTEFD1.Resp(), retorno);
  EXPECT_EQ(retorno, 1);
  EXPECT_EQ(Venda.GetStatusVenda(), stsEmPagamento);
  // A sale of nothing: only the PIN-pad's idle message.
  Venda.Valor = 0;
  tef.FinalizarVendaTef();
  EXPECT_FALSE(FileExists(Caixa.Pasta + "tempComprovanteTEF.txt"));
}

TEST_F(IntegracaoTEFTeste, FileClientRequestsGetThePaymentKindAndTheCertificationFields) {
  TIntegracaoTEF tef;
  tef.VexoTEFD1.SetGPAtual(gpPayGo);
  TVexoTEFDReq req;
  req.SetHeader("CRT");
  tef.FIndicePagto = "04";
  tef.FTestePayGo = 27;
  tef.VexoTEFD1AntesFinalizarRequisicao(req);
  EXPECT_EQ(req.Conteudo.LeInformacao(730, 0).GetAsString(), "1");
  EXPECT_EQ(req.Conteudo.LeInformacao(731, 0).GetAsString(), "2");
  EXPECT_EQ(req.Conteudo.LeInformacao(10, 0).GetAsString(), "CERTIF");
  EXPECT_EQ(req.Conteudo.LeInformacao(749, 0).GetAsString(), "8");
  EXPECT_EQ(tef.FTestePayGo, 0);
  EXPECT_TRUE(tef.FIndicePagto.empty());
  // PayGo Web requests get none of them.
  TVexoTEFDReq web;
  web.SetHeader("CRT");
  tef.VexoTEFD1.SetGPAtual(gpPayGoWeb);
  tef.FIndicePagto = "03";
  tef.VexoTEFD1AntesFinalizarRequisicao(web);
  EXPECT_EQ(web.Conteudo.AchaLinha(730, 0), -1);
}

TEST_F(IntegracaoTEFTeste, TheQRCodeGoesToTheSaleScreensPicture) {
  TIntegracaoTEF tef;
  std::vector<std::string> figuras;
  tef.ExibirQRCode = [&](const std::string& Arquivo) { figuras.push_back(Arquivo); };
  tef.VexoTEFD1ExibeQRCode("PIX-TESTE");
  tef.VexoTEFD1ExibeQRCode("");
  ASSERT_EQ(figuras, (std::vector<std::string>{Caixa.Pasta + "qrcode.bmp", ""}));
  const std::string bmp = ReadFileBytes(Caixa.Pasta + "qrcode.bmp");
  ASSERT_GT(bmp.size(), 26u);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  // One pixel a module: 21 modules and a quiet zone of two on each side.
  EXPECT_EQ(static_cast<unsigned char>(bmp[18]), 25);
}

TEST_F(IntegracaoTEFTeste, APendingTransactionIsConfirmedOnlyForAFinishedSaleAndAnExplicitYes) {
  TIntegracaoTEF tef;
  tef.SetVenda(&Venda);
  struct Caso {
    TStatusVenda Status;
    std::deque<TRespostaMensagem> Respostas;
    uint32_t Esperado;
  };
  for (const Caso& c : {Caso{stsEmPagamento, {TRespostaMensagem::rmSim}, PWCNF_REV_MANU_AUT},
                        Caso{stsFinalizada, {TRespostaMensagem::rmNao}, PWCNF_REV_MANU_AUT},
                        Caso{stsFinalizada, {}, PWCNF_REV_MANU_AUT},
                        Caso{stsFinalizada, {TRespostaMensagem::rmSim}, PWCNF_CNF_MANU_AUT}}) {
    Venda.SetStatusVenda(c.Status);
    Respostas = c.Respostas;
    uint32_t status = PWCNF_CNF_MANU_AUT;
    tef.VexoTEFD1PayGoWebAvaliarTransacaoPendente(status, "Transação Pendente.", tef.VexoTEFD1.Resp());
    EXPECT_EQ(status, c.Esperado) << c.Status;
  }
}

// A till whose TEF settings name no queue prints the card's receipts where
// its other documents go: with a file port (the demo till's), each copy is
// a PDF in the till's "PDF" folder, and the component is told it printed,
// so that no "Erro na impressão" stops a card sale on a till without a
// print server.
TEST(IntegracaoTEFVias, WithNoQueueOfItsOwnEachCopyGoesWhereTheTillPrints) {
  TillTEF caixa;
  TMemIniFile ini(caixa.Pasta + "cfg/cfg.ini");
  ini.WriteString("TEF", "Impressora", "");
  ini.UpdateFile();
  TIntegracaoTEF tef;
  tef.PortaDoCaixa = [&caixa] { return caixa.Pasta + "impressora.txt"; };
  TStringList via;
  via.Add("VIA DO CLIENTE");
  via.Add("VALOR: R$ 12,34");
  int retorno = -1;
  tef.VexoTEFD1.OnComandaECFImprimeVia(trGerencial, 1, via, retorno);
  EXPECT_EQ(retorno, 1);
  std::vector<std::string> pdfs;
  for (const auto& e : std::filesystem::directory_iterator(caixa.Pasta + "PDF"))
    pdfs.push_back(e.path().string());
  ASSERT_EQ(pdfs.size(), 1u);
  EXPECT_TRUE(pdfs[0].find("/ComprovanteTEF-") != std::string::npos) << pdfs[0];
  const std::string texto = TextoDoPDF(fake::ReadBinaryFile(pdfs[0]));
  EXPECT_NE(texto.find("VALOR: R$ 12,34"), std::string::npos) << texto;
}

// ------------------------------------------------------------ killed in the middle of a sale

// The till of the test below, run as a process of its own: a card approved
// and the sale under way when the process is killed.
TEST(IntegracaoTEFFilho, VendaInterrompida) {
  const char* pasta = std::getenv("QUORSYS_TEF_FILHO");
  if (!pasta) GTEST_SKIP() << "só como processo filho do teste de interrupção";
  Application::Initialize({}, pasta);
  TVendaTeste venda(pasta);
  TIntegracaoTEF tef;
  tef.SetVenda(&venda);
  tef.ConfigurarTEF();
  venda.Valor = 25;
  ASSERT_TRUE(PagarComCartao(tef, venda, 25, "04"));
  WriteFileBytes(std::string(pasta) + "aprovada", "1");
  // Until the test kills it.
  for (;;) pause();
}

TEST_F(IntegracaoTEFTeste, AKilledTillUndoesThePendingTransactionAtItsNextStart) {
  const std::string programa = std::filesystem::read_symlink("/proc/self/exe");
  const std::string saida = Caixa.Pasta + "filho.txt";
  // The child runs its one test whichever shard of the program this one is.
  const pid_t pid = fake::Executa({programa, "--gtest_filter=IntegracaoTEFFilho.VendaInterrompida"}, saida,
                                  {"QUORSYS_TEF_FILHO=" + Caixa.Pasta, "QT_QPA_PLATFORM=offscreen",
                                   "GTEST_SHARD_INDEX", "GTEST_TOTAL_SHARDS"});
  ASSERT_GT(pid, 0);
  bool aprovada = false, terminou = false;
  const std::string falha = fake::FalhaDaEspera(
      [&] {
        aprovada = FileExists(Caixa.Pasta + "aprovada");
        terminou = !aprovada && waitpid(pid, nullptr, WNOHANG) == pid;
        return aprovada || terminou;
      },
      "o cartão aprovado no caixa filho", [&] { return fake::Cauda(ReadFileBytes(saida)); });
  kill(pid, SIGKILL);
  if (!terminou) waitpid(pid, nullptr, 0);
  ASSERT_EQ(falha, "");
  ASSERT_TRUE(aprovada) << ReadFileBytes(saida);

  const auto& f = Caixa.Falsa;
  const std::string ids = Identificadores(f.Chamadas("Resultado|aprovada|").at(0), 2);
  ASSERT_EQ(f.Pendentes(), std::vector<std::string>{ids});
  TStringList backups;
  FindFiles(Caixa.Pasta + "TEF/Vexo_PayGoWeb_*.tef", backups);
  ASSERT_EQ(backups.Count(), 1);

  // The till starts again: the sale object says the sale was under way.
  TVendaTeste venda(Caixa.Pasta);
  ASSERT_EQ(venda.GetStatusVenda(), stsEmPagamento);
  TIntegracaoTEF tef;
  tef.SetVenda(&venda);
  Respostas = {TRespostaMensagem::rmSim};  // even a hurried "Sim" does not confirm it
  tef.ConfigurarTEF();
  const auto confirmacoes = f.Chamadas("PW_iConfirmation|");
  ASSERT_EQ(confirmacoes.size(), 1u);
  EXPECT_EQ(confirmacoes[0], "PW_iConfirmation|" + std::to_string(PWCNF_REV_MANU_AUT) + "|" + ids);
  EXPECT_TRUE(f.Pendentes().empty());
  FindFiles(Caixa.Pasta + "TEF/Vexo_PayGoWeb_*.tef", backups);
  EXPECT_EQ(backups.Count(), 0);
}

}  // namespace
