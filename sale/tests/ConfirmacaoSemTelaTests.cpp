// The sale's document, what it holds on the back office and its whole
// CONFIRMAR driven through the model with no sale window: a screen of the
// test (TTelaDaVenda) takes the message line, the warnings, the questions,
// the give-up, CONFIRMAR and the printouts; the NFC-e goes to the fake tax
// authority.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Caixa.h"
#include "CaixaDoModelo.h"
#include "Documentos.h"
#include "app/ConfiguracaoLocal.h"
#include "app/Estado.h"
#include "app/funcoes.h"
#include "app/modulo.h"
#include "app/Produtos.h"
#include "sale/ConfirmacaoVenda.h"
#include "sale/DocumentoDaVenda.h"
#include "sale/DocumentoVenda.h"
#include "sale/EntradaItem.h"
#include "sale/FechamentoCupom.h"
#include "sale/ImportacaoRetaguarda.h"
#include "sale/OrigemDaVenda.h"
#include "sale/UFuncoes.h"
#include "sale/UImpressao.h"
#include "sale/venda.h"
#include "testing/nfe/NFeComponenteTeste.h"
#include "testing/SefazNFe.h"

namespace {

// What the model asked of the screen, in order.
class TTelaDeTeste : public TTelaDaVenda {
public:
  std::vector<std::string> Linha, Avisos, Perguntas, Recusas;
  std::vector<bool> Desistencias;  // each give-up asked: cancelling the document or giving it back
  std::vector<bool> Status;        // the authority's status shown
  std::vector<std::string> SefazOffline;  // the authority's refusals of the status query told
  std::vector<std::string> NaoGravadas, NaoConcluidas;
  std::vector<std::pair<TNaoEmitido, std::string>> NaoEmitidos;  // each document not issued: why, and the cause told
  std::vector<std::string> Desfeitas;  // why each undone attempt was undone
  std::vector<std::string> Interrompidos;  // why each closing printout was given up
  bool DesisteResponde = true;
  std::deque<bool> Respostas;
  std::vector<std::string> Impressos;  // the documents printed: their kind, and whether loaded from their file
  int Liberacoes = 0, Restauracoes = 0, VoltasAosItens = 0, Concluidas = 0;
  int Fechamentos = 0;  // the closings whose totals reached the paper
  std::vector<bool> Recuperadas;  // each restart's sale drawn: whether it had its recovery row
  std::vector<std::string> Obrigatorias;  // the questions only their buttons answer
  std::function<void(const std::string&)> AoMensagem;  // told each text of the message line
  std::function<void(const std::string&)> AoPerguntar;  // told each question before it is answered

  void Mensagem(const std::string& texto, TTomMensagem) override {
    Linha.push_back(texto);
    if (AoMensagem) AoMensagem(texto);
  }
  void MensagemAnterior() override {}
  void Recusa(const std::string& texto) override { Recusas.push_back(texto); }
  void Avisa(const std::string& texto) override { Avisos.push_back(texto); }
  bool Pergunta(const std::string& texto) override {
    Perguntas.push_back(texto);
    if (AoPerguntar) AoPerguntar(texto);
    const bool sim = !Respostas.empty() && Respostas.front();
    if (!Respostas.empty()) Respostas.pop_front();
    return sim;
  }
  bool Desiste(bool cancela) override {
    Desistencias.push_back(cancela);
    return DesisteResponde;
  }
  void RetaguardaSilenciosa(const std::string&) override {}
  bool TentaRetaguardaOutraVez(const std::string& texto) override { return Pergunta(texto); }
  void AvisaRetaguardaFora(const std::string& texto) override { Avisos.push_back(texto); }
  void MostraStatusSefaz(bool emOperacao) override { Status.push_back(emOperacao); }
  void AvisaSefazOffline(const std::string& texto) override { SefazOffline.push_back(texto); }
  void AvisaVendaNaoGravada(const std::string& causa) override { NaoGravadas.push_back(causa); }
  void AvisaDocumentoNaoEmitido(const std::string& causa, TNaoEmitido porque) override {
    NaoEmitidos.emplace_back(porque, causa);
  }
  void Recusa(const std::string& texto, bool) override { Recusas.push_back(texto); }
  void Informa(const std::string& texto) override { Avisos.push_back(texto); }
  void AvisaCartoesDesfeitos(const std::string& texto) override { Avisos.push_back(texto); }
  void AvisaErro(const std::string& texto) override { Avisos.push_back(texto); }
  bool PerguntaAoCaixa(const std::string& texto) override { return Pergunta(texto); }
  void AvisaVendaNaoConcluida(const std::string& causa) override { NaoConcluidas.push_back(causa); }
  void ConfirmacaoDesfeita(const std::string& motivo) override { Desfeitas.push_back(motivo); }
  void Exige(const std::string& texto) override { Recusas.push_back(texto); }
  void LiberaConfirmar(bool) override { ++Liberacoes; }
  void PagamentoRestaurado() override { ++Restauracoes; }
  void PagaComCartoes(const TCartoesPagamento&) override { ADD_FAILURE() << "cartões numa venda em dinheiro"; }
  void MostraModoDoDocumento() override {}
  void ImprimeDocumento(const TDocumentoVenda& doc, bool carregar) override {
    Impressos.push_back(doc.Tipo + (carregar ? " carregado" : ""));
  }
  void AvisaDocumentoNaoImpresso(const std::string& causa) override { Avisos.push_back(causa); }
  void FechamentoTotalizado() override { ++Fechamentos; }
  void MostraUltimaLinha() override {}
  void MostraAvanco() override {}
  bool TentaOutraVez(const std::string& falha) override { return Pergunta(falha); }
  void FechamentoInterrompido(const std::string& causa) override { Interrompidos.push_back(causa); }
  void VoltaAosItens() override { ++VoltasAosItens; }
  void VendaConcluida() override { ++Concluidas; }
  void VendaRecuperada(bool achada) override { Recuperadas.push_back(achada); }
  bool PerguntaObrigatoria(const std::string& texto) override {
    Obrigatorias.push_back(texto);
    return Pergunta(texto);
  }
  bool Disse(const std::string& texto) const {
    for (const std::string& l : Linha)
      if (l.find(texto) != std::string::npos) return true;
    return false;
  }
};

class ConfirmacaoSemTela : public ::testing::Test {
protected:
  ConfirmacaoSemTela() : sefaz(nfeteste::CPastaSchemas) {}
  void SetUp() override {
    PreparaLoja(caixa);
    PreparaNFCe(caixa, sefaz);
    modelo.emplace(caixa.Banco());
    ASSERT_EQ(frmmodulo, nullptr);
    ASSERT_FALSE(modelo->Ajustes.Emitente.CNPJ.empty());
    // A till that issues NFC-e, open today, its receipt printer the test's
    // file (the printer's routines print only on a non-fiscal printer).
    TAjustesVenda& ajustes = modelo->Ajustes;
    ajustes.Fiscal = 1;
    ajustes.Serie = "CX001";
    ajustes.CaixaAberto = true;
    ajustes.Data = Date();
    ajustes.Impressora.Tipo = NaoFiscal;
    ajustes.Impressora.Porta = caixa.PortaImpressora();
    caixaDaVenda = &modelo->Caixa;
  }
  // An open sale with its recovery row: a product of 15,00 paid with 20,00
  // in cash, its payment kept with the recovery row as CONFIRMAR keeps it.
  void AbreVendaEmDinheiro(const std::string& numero = "000123") {
    venda.Numero = venda.NumeroVenda = venda.Contador = numero;
    caixa.Executa("insert into cupom_temp (numero, ccf, ecf, data, hora, totalizado, pago1, pago2, pago3, finalizado) "
                  "values (:numero, :numero, 'X', 0, 0, 1, 1, 0, 0, 1)",
                  {{"numero", Variant(numero)}});
    TProduto p;
    p.Codigo = "6";
    p.Nome = "PRODUTO DE QUINZE";
    p.Unidade = "UN";
    p.CST = "000";
    ASSERT_TRUE(AdicionaItem(*caixaDaVenda, venda, venda.Numero, p, {1, 15, 15, 0}).Adicionado());
    venda.Pagamento.Formas = {{{"DINHEIRO", 20, 0, true}, {}, {}}};
    venda.Pagamento.TotalPagar = 15;
    venda.Pagamento.Totalizador = 20;
    venda.Pagamento.Troco = 5;
    venda.Pagamento.Regras = RegrasDoCaixa(*caixaDaVenda);
    GravaPagamento(*caixaDaVenda, venda.Pagamento);
    caixaDaVenda->ReaplicarNFCe();
  }
  // The open sale's opening today at 10:00, as a restart reads it back.
  void AbertaAsDez() {
    caixa.Executa("update cupom_temp set data = :d, hora = :h",
                  {{"d", Variant::FromDateTime(Date())}, {"h", Variant::FromDateTime(EncodeTime(10, 0, 0, 0))}});
  }
  // A restart: a sale, a screen and the sale's rooms of their own, nothing
  // of the run before but the recovery rows.
  struct TReinicio {
    TReinicio(const TCaixaDaVenda& caixa, TStatusSefaz& status)
        : Caixa(caixa),
          Documento(caixa, Venda, Tela, status),
          Origem(caixa, Venda, Tela),
          Confirmacao(caixa, Venda, Tela, Documento, Origem) {}
    TRetomadaVenda Retoma() { return TRecuperacaoVenda(Caixa, Venda, Tela, Origem, Confirmacao).Retoma(); }
    const TCaixaDaVenda& Caixa;
    TVendaAberta Venda;
    TTelaDeTeste Tela;
    TDocumentoDaVenda Documento;
    TOrigemDaVenda Origem;
    TConfirmacaoVenda Confirmacao;
  };
  // That sale stopped at CONFIRMAR once its NFC-e was authorised and noted,
  // before printing it, as a till killed there; the opening's date and time
  // set, as a restart reads them back.
  void ParaAposODocumento() {
    AbreVendaEmDinheiro();
    AbertaAsDez();
    struct TParada {};
    ObservadorPassos = [](const std::string& passo) {
      if (passo == PASSO_DOCUMENTO_EMITIDO) throw TParada{};
    };
    TDocumentoDaVenda documento(*caixaDaVenda, venda, tela, status);
    TOrigemDaVenda origem(*caixaDaVenda, venda, tela);
    TConfirmacaoVenda confirmacao(*caixaDaVenda, venda, tela, documento, origem);
    EXPECT_THROW(confirmacao.Confirma(), TParada);
    ObservadorPassos = nullptr;
  }
  // The steps of the confirmation reached, in order, as they are logged.
  std::vector<std::string> PassosDaConfirmacao() {
    std::vector<std::string> r;
    for (const std::string& p : passos)
      if (p == PASSO_DOCUMENTO_EMITIDO || p == PASSO_DOCUMENTO_IMPRESSO || p == PASSO_REGISTROS_GRAVADOS) r.push_back(p);
    return r;
  }
  void TearDown() override { ObservadorPassos = nullptr; }
  std::vector<std::string> passos;
  TCaixa caixa;
  // The till the models are handed: the test's own, no data module.
  std::optional<TCaixaDoModelo> modelo;
  const TCaixaDaVenda* caixaDaVenda = nullptr;
  fake::SefazNFe sefaz;
  TVendaAberta venda;
  TTelaDeTeste tela;
  TStatusSefaz status;
};

// The NFC-e of a sale paid in cash, authorised: the sale's progress and the
// recovery row say so, the screen was told each step and the authority's
// status; and the change is on the document.
TEST_F(ConfirmacaoSemTela, NFCeEmDinheiroAutorizada) {
  ASSERT_EQ(frmVenda, nullptr);
  AbreVendaEmDinheiro();
  TDocumentoDaVenda documento(*caixaDaVenda, venda, tela, status);
  ASSERT_TRUE(documento.PrepararNFCE());
  EXPECT_TRUE(venda.Documento.Autorizada);
  EXPECT_FALSE(venda.Documento.Contingencia);
  EXPECT_EQ(venda.Documento.NumeroEmitido, 41);
  const TDocumentoVenda doc = DocumentoVenda::Ler(caixa.Banco());
  EXPECT_EQ(doc.Etapa, 1);  // handed over: the confirmation notes it issued
  EXPECT_EQ(doc.Tipo, "N");
  EXPECT_EQ(doc.NFCeNum, 41);
  EXPECT_EQ(sefaz.DocumentStatus(doc.Chave), 100);
  EXPECT_TRUE(tela.Disse("GERANDO NFC-E"));
  EXPECT_TRUE(tela.Disse("ENVIANDO NFC-E"));
  EXPECT_EQ(tela.Status, std::vector<bool>{true});
  EXPECT_TRUE(tela.NaoGravadas.empty());
  EXPECT_FALSE(documento.PorAnotar);
  EXPECT_TRUE(caixa.Mensagens.empty());
  const std::string xml = fake::ReadBinaryFile(PastaNFCe(caixa) + "Validadas/" + FormatDateTime("yyyymm", Now()) + "/" +
                                               doc.Chave + "-nfe.xml");
  EXPECT_NE(xml.find("<vTroco>5.00</vTroco>"), std::string::npos);
  EXPECT_NE(xml.find("<nProt>"), std::string::npos);
}

// The authority refuses the status query with an HTTP error: the model has
// the screen tell the cashier its status and the fault's text, and opens
// no box of its own.
TEST_F(ConfirmacaoSemTela, RecusaHTTPDaSefazAvisadaPelaTela) {
  const fake::HttpResponse falha = fake::HttpResponse::Text(
      500, "application/soap+xml; charset=utf-8",
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\">"
      "<soap:Body><soap:Fault><soap:Code><soap:Value>soap:Receiver</soap:Value></soap:Code><soap:Reason><soap:Text "
      "xml:lang=\"pt\">Servico em manutencao</soap:Text></soap:Reason></soap:Fault></soap:Body></soap:Envelope>");
  sefaz.Server().Queue("http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4", fake::SefazAnswer::Reply(falha));
  AbreVendaEmDinheiro();
  TDocumentoDaVenda documento(*caixaDaVenda, venda, tela, status);
  documento.PrepararNFCE();
  EXPECT_EQ(tela.SefazOffline, std::vector<std::string>{"A SEFAZ recusou a consulta do status do serviço (HTTP 500: "
                                                        "Servico em manutencao).\rAs vendas seguem em contingência."});
  EXPECT_EQ(tela.Status, std::vector<bool>{false});
  EXPECT_TRUE(caixa.Dialogos.empty());
}

// The authority refuses the NFC-e: the model has the screen tell the
// cashier the document was not issued, and why, and opens no box of its
// own.
TEST_F(ConfirmacaoSemTela, NFCeRecusadaAvisadaPelaTela) {
  sefaz.QueueDocument(778);
  AbreVendaEmDinheiro();
  TDocumentoDaVenda documento(*caixaDaVenda, venda, tela, status);
  EXPECT_FALSE(documento.PrepararNFCE());
  EXPECT_FALSE(venda.Documento.Autorizada);
  ASSERT_EQ(tela.NaoEmitidos.size(), 1u);
  EXPECT_EQ(tela.NaoEmitidos[0].first, TNaoEmitido::Erro);
  // The authority's own words of its refusal.
  EXPECT_NE(tela.NaoEmitidos[0].second.find("Rejeicao"), std::string::npos) << tela.NaoEmitidos[0].second;
  EXPECT_TRUE(caixa.Dialogos.empty());
}

// A run stopped once the authority authorised the sale's NFC-e, before the
// sale noted it: the next run, asking the authority, finds it issued and
// notes it with the sale (the next number taken), issuing nothing again.
TEST_F(ConfirmacaoSemTela, NFCeAutorizadaAntesDaParadaRecuperadaNoReinicio) {
  AbreVendaEmDinheiro();
  std::string chave;
  {
    TDocumentoDaVenda documento(*caixaDaVenda, venda, tela, status);
    ASSERT_TRUE(documento.PrepararNFCE());
    chave = DocumentoVenda::Ler(caixa.Banco()).Chave;
  }
  // The restart: a sale and a document of its own, nothing of the run
  // before but the recovery row.
  TVendaAberta recuperada;
  TTelaDeTeste outra;
  TStatusSefaz novo;
  TDocumentoDaVenda documento(*caixaDaVenda, recuperada, outra, novo);
  EXPECT_EQ(documento.RecuperaDocumentoPendente(), ddEmitido);
  const TDocumentoVenda doc = DocumentoVenda::Ler(caixa.Banco());
  EXPECT_EQ(doc.Etapa, 2);
  EXPECT_EQ(doc.Chave, chave);
  EXPECT_FALSE(doc.Protocolo.empty());
  EXPECT_TRUE(recuperada.Documento.Autorizada);
  EXPECT_EQ(recuperada.Documento.NumeroEmitido, 41);
  EXPECT_EQ(caixa.Valor("select nfce_numero from parametros").AsInteger(), 42);
  EXPECT_TRUE(outra.Disse("CONSULTANDO NFC-E 41"));
  EXPECT_EQ(AutorizacoesPedidas(sefaz), 1);
  EXPECT_TRUE(caixa.Mensagens.empty());
}

// A sale recovered at the start, or confirmed, while it was taking a fuel
// dispensing for its first item: nothing to go on with, it is given up
// through the screen (the dispensing left as the fuel database has it) and
// the cashier told; a give-up the screen could not finish keeps the sale
// as it is. A sale that holds nothing goes on with nothing asked.
TEST_F(ConfirmacaoSemTela, VendaRecuperadaDesistidaPeloModelo) {
  TOrigemVenda cobrando;
  cobrando.Tipo = toAbastecimento;
  cobrando.Codigo = "7";
  cobrando.Estado = eoTomando;
  const struct {
    const char* Nome;
    TOrigemVenda Origem;
    bool Reinicio, DesisteResponde;
    TAcertoOrigem Acerto;
    size_t Desistencias, Avisos;
    const char* Aviso;
  } casos[] = {
      {"sem documento", {}, true, true, TAcertoOrigem::Segue, 0, 0, ""},
      {"abastecimento sendo cobrado", cobrando, true, true, TAcertoOrigem::Desistida, 1, 1,
       "A venda nº 000124 foi interrompida enquanto cobrava o abastecimento 7."},
      {"abastecimento sendo cobrado, na confirmação", cobrando, false, true, TAcertoOrigem::Desistida, 1, 1,
       "O abastecimento 7 não entrou na venda nº 000124, aberta para ele."},
      {"desistência que não termina", cobrando, true, false, TAcertoOrigem::SemResposta, 1, 0, ""},
  };
  caixa.Executa("insert into cupom_temp (numero, ccf, ecf, data, hora, totalizado, pago1, pago2, pago3, finalizado) "
                "values ('000124', '000124', 'X', 0, 0, 0, 0, 0, 0, 0)");
  for (const auto& c : casos) {
    TVendaAberta aberta;
    aberta.Numero = aberta.NumeroVenda = "000124";
    aberta.Origem = c.Origem;
    GravaOrigem(caixa.Banco(), aberta.Origem);
    TTelaDeTeste t;
    t.DesisteResponde = c.DesisteResponde;
    TOrigemDaVenda origem(*caixaDaVenda, aberta, t);
    EXPECT_EQ(c.Reinicio ? origem.Acerta(true, false) : origem.Acerta(false), c.Acerto) << c.Nome;
    EXPECT_EQ(t.Desistencias, std::vector<bool>(c.Desistencias, true)) << c.Nome;
    ASSERT_EQ(t.Avisos.size(), c.Avisos) << c.Nome;
    if (c.Avisos > 0) {
      EXPECT_EQ(t.Avisos[0].find(std::string(c.Aviso) + "\rA venda, sem itens, foi cancelada; o abastecimento ficou "
                                 "como está na base do posto."),
                0u)
          << t.Avisos[0];
    }
    // What the recovery row keeps of the origin is settled: nothing held.
    EXPECT_EQ(LeOrigem(caixa.Banco()).Tipo, toNenhuma) << c.Nome;
    EXPECT_TRUE(t.Perguntas.empty()) << c.Nome;
  }
}

// A till stopped in the middle of a sale: the next start, with nothing of
// the run before but the recovery rows, rebuilds the open sale (its number,
// counter and time, its marks on paper, its line and figures, its payment
// left for CONFIRMAR), draws it and asks the cashier, with a question only
// its buttons answer, whether to go on; "no" leaves it to F4's
// cancellation. A sale with no row is left to be cancelled, the cashier
// told.
TEST_F(ConfirmacaoSemTela, VendaInterrompidaRetomadaPeloModelo) {
  ASSERT_EQ(frmVenda, nullptr);
  AbreVendaEmDinheiro();
  AbertaAsDez();
  for (const bool segue : {true, false}) {
    SCOPED_TRACE(segue);
    TReinicio reinicio(*caixaDaVenda, status);
    TVendaAberta& recuperada = reinicio.Venda;
    TTelaDeTeste& t = reinicio.Tela;
    t.Respostas = {segue};
    EXPECT_EQ(reinicio.Retoma(), segue ? TRetomadaVenda::Segue : TRetomadaVenda::Cancelar);
    EXPECT_EQ(t.Recuperadas, std::vector<bool>{true});
    EXPECT_TRUE(recuperada.Aberta);
    EXPECT_EQ(recuperada.Numero, "000123");
    EXPECT_EQ(recuperada.NumeroVenda, "000123");
    EXPECT_EQ(recuperada.Contador, "000123");
    EXPECT_EQ(FormatDateTime("hh:nn:ss", recuperada.Hora), "10:00:00");
    EXPECT_LT(recuperada.Hora, 1.0);
    ASSERT_EQ(recuperada.Itens.Tamanho(), 1);
    EXPECT_EQ(recuperada.Itens[0].Codigo, 6);
    EXPECT_EQ(recuperada.rTotal_Venda, Currency(15));
    EXPECT_EQ(recuperada.iTotal_Itens, 1);
    EXPECT_EQ(recuperada.iItem, 2);
    EXPECT_TRUE(recuperada.bTotalizado);
    EXPECT_TRUE(recuperada.bPago1);
    EXPECT_FALSE(recuperada.bPago2);
    EXPECT_TRUE(recuperada.bFinalizado);
    ASSERT_EQ(t.Obrigatorias.size(), 1u);
    EXPECT_EQ(t.Obrigatorias[0].find("Existe um cupom que não foi finalizado!\rNúmero: 000123\rData: " +
                                     FormatDateTime("dd/mm/yyyy", Date()) + "\rHora: 10:00:00\r"),
              0u)
        << t.Obrigatorias[0];
    EXPECT_NE(t.Obrigatorias[0].find("Deseja prosseguir com o seu fechamento?"), std::string::npos);
    EXPECT_TRUE(t.Avisos.empty());
    EXPECT_TRUE(t.Desistencias.empty());
    // The payment stays in its rows for CONFIRMAR to restore.
    EXPECT_EQ(LePagamento(*caixaDaVenda, recuperada.Numero).Totalizador, Currency(20));
    EXPECT_EQ(caixa.Valor("select count(*) from cupom_temp").AsInteger(), 1);
  }

  caixa.Executa("delete from cupom_temp");
  TReinicio reinicio(*caixaDaVenda, status);
  TVendaAberta& perdida = reinicio.Venda;
  TTelaDeTeste& t = reinicio.Tela;
  EXPECT_EQ(reinicio.Retoma(), TRetomadaVenda::SemRegistro);
  EXPECT_EQ(t.Recuperadas, std::vector<bool>{false});
  ASSERT_EQ(t.Avisos.size(), 1u);
  EXPECT_EQ(t.Avisos[0].find("Existe um cupom que não foi finalizado!\rNúmero: "), 0u) << t.Avisos[0];
  EXPECT_NE(t.Avisos[0].find("O cupom será cancelado automaticamente!"), std::string::npos);
  EXPECT_TRUE(t.Obrigatorias.empty());
  EXPECT_EQ(perdida.Itens.Tamanho(), 0);
}

// A sale found open at a start with its only item cancelled, and gone on
// with: CONFIRMAR issues nothing and tells the cashier why and what to do
// (register an item or cancel the sale), back at the item's code; the sale
// stays open with its recovery row.
TEST_F(ConfirmacaoSemTela, VendaRecuperadaSemItensDizPorQueNaoConfirma) {
  AbreVendaEmDinheiro();
  AbertaAsDez();
  ASSERT_EQ(CancelaItem(*caixaDaVenda, venda, venda.Numero, 0), "");
  TReinicio reinicio(*caixaDaVenda, status);
  reinicio.Tela.Respostas = {true};
  ASSERT_EQ(reinicio.Retoma(), TRetomadaVenda::Segue);
  reinicio.Venda.Pagamento = venda.Pagamento;
  EXPECT_EQ(reinicio.Confirmacao.Confirma(), TDesfechoConfirmacao::Recusada);
  EXPECT_EQ(reinicio.Tela.Recusas,
            std::vector<std::string>{"VENDA SEM ITENS! REGISTRE UM ITEM OU CANCELE A VENDA (F4)."});
  EXPECT_EQ(reinicio.Tela.VoltasAosItens, 1);
  EXPECT_EQ(AutorizacoesPedidas(sefaz), 0);
  EXPECT_EQ(DocumentoVenda::Ler(caixa.Banco()).Etapa, 0);
  EXPECT_EQ(caixa.Valor("select count(*) from cupom").AsInteger(), 0);
  EXPECT_EQ(caixa.Valor("select count(*) from cupom_temp").AsInteger(), 1);
  // Nothing logged at all, with no data module's start to log: no log file.
  const std::string log = caixa.Pasta + "logPDV.txt";
  EXPECT_EQ((FileExists(log) ? fake::ReadBinaryFile(log) : std::string()).find("Erro na geração"), std::string::npos);
}

// A whole confirmation of a sale paid in cash with an NFC-e, through the
// model alone: the payment kept, the NFC-e authorised and noted with the
// next number, its printing noted and the sale recorded with it; each step
// logged in its order, and nothing asked of the screen but the message line
// and the authority's status.
TEST_F(ConfirmacaoSemTela, ConfirmacaoEmDinheiroComNFCe) {
  ASSERT_EQ(frmVenda, nullptr);
  AbreVendaEmDinheiro();
  std::vector<std::string> passos;
  ObservadorPassos = [&passos](const std::string& passo) { passos.push_back(passo); };
  TDocumentoDaVenda documento(*caixaDaVenda, venda, tela, status);
  TOrigemDaVenda origem(*caixaDaVenda, venda, tela);
  TConfirmacaoVenda confirmacao(*caixaDaVenda, venda, tela, documento, origem);
  confirmacao.GravaPagamento();
  EXPECT_EQ(caixa.Valor("select tef from cupom_temp").AsInteger(), 0);
  ASSERT_TRUE(documento.PrepararNFCE());
  ASSERT_EQ(DocumentoVenda::Ler(caixa.Banco()).Etapa, 1);
  ASSERT_TRUE(confirmacao.NFCeEmitida());
  EXPECT_FALSE(documento.PorAnotar);
  const TDocumentoVenda doc = DocumentoVenda::Ler(caixa.Banco());
  EXPECT_EQ(doc.Etapa, 2);
  EXPECT_FALSE(doc.Protocolo.empty());
  EXPECT_EQ(caixa.Valor("select nfce_numero from parametros").AsInteger(), 42);
  ASSERT_TRUE(confirmacao.DocumentoImpresso());
  EXPECT_TRUE(confirmacao.Impresso);
  GravaVenda(*caixaDaVenda, venda);
  ObservadorPassos = nullptr;

  EXPECT_EQ(caixa.Valor("select chave_nfce from cupom where numero = '000123'").AsString(), doc.Chave);
  EXPECT_EQ(caixa.Valor("select nfce_num from cupom where numero = '000123'").AsInteger(), 41);
  EXPECT_EQ(caixa.Valor("select count(*) from cupom_temp").AsInteger(), 0);
  EXPECT_EQ(sefaz.DocumentStatus(doc.Chave), 100);
  ASSERT_GE(passos.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(passos.end() - 2, passos.end()),
            (std::vector<std::string>{PASSO_DOCUMENTO_EMITIDO, PASSO_DOCUMENTO_IMPRESSO}));
  EXPECT_TRUE(tela.NaoGravadas.empty());
  EXPECT_TRUE(tela.Recusas.empty());
  EXPECT_TRUE(tela.Avisos.empty());
  EXPECT_TRUE(tela.Perguntas.empty());
  EXPECT_EQ(tela.Status, std::vector<bool>{true});
  EXPECT_TRUE(caixa.Mensagens.empty());
}

// A confirmation given up before its document: a document never handed
// over is undone with the kept payment (the next CONFIRMAR writes it
// again); one handed over to the authority stays with its payment, for the
// next attempt to ask the authority first.
TEST_F(ConfirmacaoSemTela, ConfirmacaoDesistidaAntesDoDocumento) {
  const struct {
    const char* Nome;
    bool Entregue;
    bool Guardado;
  } casos[] = {{"nunca entregue", false, false}, {"entregue a autoridade", true, true}};
  for (const auto& c : casos) {
    caixa.Executa("delete from cupom_temp");
    caixa.Executa("delete from cupom_item_temp");
    venda = {};
    AbreVendaEmDinheiro();
    TDocumentoDaVenda documento(*caixaDaVenda, venda, tela, status);
    TOrigemDaVenda origem(*caixaDaVenda, venda, tela);
    TConfirmacaoVenda confirmacao(*caixaDaVenda, venda, tela, documento, origem);
    confirmacao.GravaPagamento();
    if (c.Entregue) DocumentoVenda::EmEmissao(caixa.Banco(), "N", 41, "CHAVE41");
    EXPECT_EQ(confirmacao.DesfazDocumentoNaoEmitido(), c.Guardado) << c.Nome;
    EXPECT_EQ(DocumentoVenda::Ler(caixa.Banco()).Etapa, c.Entregue ? 1 : 0) << c.Nome;
    EXPECT_EQ(caixa.Valor("select count(*) from cupom_forma").AsInteger() > 0, c.Guardado) << c.Nome;
    EXPECT_TRUE(tela.NaoGravadas.empty()) << c.Nome;
  }
}

// A whole CONFIRMAR of a sale paid in cash, through the model alone: the
// payment checked and kept, the NFC-e chosen, authorised by the authority
// and noted, printed by the screen, the closing printed and the sale
// recorded with it; the screen made ready for the next sale, nothing asked
// of the cashier.
TEST_F(ConfirmacaoSemTela, CONFIRMARInteiroEmDinheiroComNFCe) {
  ASSERT_EQ(frmVenda, nullptr);
  AbreVendaEmDinheiro();
  ObservadorPassos = [this](const std::string& passo) { passos.push_back(passo); };
  TDocumentoDaVenda documento(*caixaDaVenda, venda, tela, status);
  TOrigemDaVenda origem(*caixaDaVenda, venda, tela);
  TConfirmacaoVenda confirmacao(*caixaDaVenda, venda, tela, documento, origem);
  EXPECT_EQ(confirmacao.Confirma(), TDesfechoConfirmacao::Gravada);

  const std::string chave = caixa.Valor("select chave_nfce from cupom where numero = '000123'").AsString();
  EXPECT_EQ(sefaz.DocumentStatus(chave), 100);
  EXPECT_EQ(caixa.Valor("select nfce_num from cupom where numero = '000123'").AsInteger(), 41);
  EXPECT_EQ(caixa.Valor("select offline from cupom where numero = '000123'").AsInteger(), 0);
  EXPECT_EQ(caixa.Valor("select forma from cupom_forma where cod_cupom <> 'temp'").AsString(), "DINHEIRO");
  EXPECT_EQ(caixa.Valor("select count(*) from cupom_forma where cod_cupom = 'temp'").AsInteger(), 0);
  EXPECT_EQ(caixa.Valor("select count(*) from cupom_temp").AsInteger(), 0);
  EXPECT_EQ(caixa.Valor("select nfce_numero from parametros").AsInteger(), 42);
  EXPECT_EQ(PassosDaConfirmacao(), (std::vector<std::string>{PASSO_DOCUMENTO_EMITIDO, PASSO_DOCUMENTO_IMPRESSO,
                                                             PASSO_REGISTROS_GRAVADOS}));
  EXPECT_EQ(tela.Impressos, std::vector<std::string>{"N"});
  EXPECT_EQ(tela.Fechamentos, 1);
  EXPECT_EQ(tela.Concluidas, 1);
  EXPECT_TRUE(tela.Disse("GRAVANDO NFC-E NO BANCO"));
  EXPECT_TRUE(tela.Recusas.empty());
  EXPECT_TRUE(tela.NaoGravadas.empty());
  EXPECT_TRUE(tela.Avisos.empty());
  EXPECT_EQ(tela.Status, std::vector<bool>{true});
  EXPECT_TRUE(caixa.Mensagens.empty());
}

// A CONFIRMAR given up: refused by its amounts before anything is written or
// sent; or its NFC-e refused by the authority, the attempt undone (no
// payment rows, no record) and the sale left on the payment panel, where a
// second CONFIRMAR issues and records it.
TEST_F(ConfirmacaoSemTela, CONFIRMARDesistido) {
  AbreVendaEmDinheiro();
  TDocumentoDaVenda documento(*caixaDaVenda, venda, tela, status);
  TOrigemDaVenda origem(*caixaDaVenda, venda, tela);
  TConfirmacaoVenda confirmacao(*caixaDaVenda, venda, tela, documento, origem);

  venda.Pagamento.Formas = {{{"DINHEIRO", 10, 0, true}, {}, {}}};
  venda.Pagamento.Totalizador = 10;
  venda.Pagamento.Troco = 0;
  EXPECT_EQ(confirmacao.Confirma(), TDesfechoConfirmacao::Recusada);
  EXPECT_EQ(tela.Recusas, std::vector<std::string>{"Valor lançado é inferior ao total do cupom!"});
  EXPECT_EQ(AutorizacoesPedidas(sefaz), 0);
  EXPECT_EQ(DocumentoVenda::Ler(caixa.Banco()).Etapa, 0);
  EXPECT_TRUE(tela.Impressos.empty());

  venda.Pagamento.Formas = {{{"DINHEIRO", 20, 0, true}, {}, {}}};
  venda.Pagamento.Totalizador = 20;
  venda.Pagamento.Troco = 5;
  sefaz.QueueBatch(225);
  EXPECT_EQ(confirmacao.Confirma(), TDesfechoConfirmacao::Desfeita);
  EXPECT_EQ(tela.Desfeitas, std::vector<std::string>{"Erro na Sefaz, Favor tentar novamente"});
  EXPECT_EQ(caixa.Valor("select count(*) from cupom").AsInteger(), 0);
  EXPECT_EQ(caixa.Valor("select count(*) from cupom_forma").AsInteger(), 0);
  EXPECT_EQ(caixa.Valor("select count(*) from cupom_temp").AsInteger(), 1);
  EXPECT_TRUE(tela.Impressos.empty());
  EXPECT_EQ(tela.VoltasAosItens, 0);  // still on the payment panel
  EXPECT_EQ(tela.Concluidas, 0);

  EXPECT_EQ(confirmacao.Confirma(), TDesfechoConfirmacao::Gravada);
  EXPECT_EQ(caixa.Valor("select count(*) from cupom where offline = 0").AsInteger(), 1);
  EXPECT_EQ(tela.Impressos, std::vector<std::string>{"N"});
  EXPECT_EQ(tela.Recusas.size(), 1u);
}

// A till stopped once its NFC-e was authorised and noted, before printing
// it: the next start, with nothing of the run before but the recovery rows,
// restores the payment the document was issued with, prints the document
// from its file and records the sale with it, asking the authority nothing.
TEST_F(ConfirmacaoSemTela, ParadaAposODocumentoConcluidaNoReinicio) {
  ParaAposODocumento();
  ObservadorPassos = [this](const std::string& passo) { passos.push_back(passo); };
  const TDocumentoVenda emitido = DocumentoVenda::Ler(caixa.Banco());
  ASSERT_EQ(emitido.Etapa, 2);
  EXPECT_EQ(caixa.Valor("select count(*) from cupom").AsInteger(), 0);
  EXPECT_TRUE(tela.Impressos.empty());

  TVendaAberta recuperada;
  // The stopped sale's number goes on, as its recovery row keeps it.
  recuperada.Numero = recuperada.NumeroVenda = recuperada.Contador = venda.Numero;
  recuperada.Aberta = true;
  const TItensRecuperados itens =
      RecuperaItens(caixa.Banco(), recuperada.Itens, caixaDaVenda->Ajustes().CasasDecimais, recuperada.CasasExibidas);
  recuperada.rTotal_Venda = itens.Total;
  recuperada.iTotal_Itens = itens.TotalItens;
  recuperada.iItem = itens.ProximoItem;
  recuperada.Pagamento.Regras = RegrasDoCaixa(*caixaDaVenda);
  TTelaDeTeste outra;
  TStatusSefaz novo;
  TDocumentoDaVenda documento(*caixaDaVenda, recuperada, outra, novo);
  TOrigemDaVenda origem(*caixaDaVenda, recuperada, outra);
  TConfirmacaoVenda confirmacao(*caixaDaVenda, recuperada, outra, documento, origem);
  confirmacao.RestauraPagamento();
  EXPECT_EQ(outra.Restauracoes, 1);
  EXPECT_EQ(recuperada.Pagamento.Troco, Currency(5));
  EXPECT_EQ(confirmacao.ConcluiVendaRecuperada(), TDesfechoConfirmacao::Gravada);

  EXPECT_EQ(outra.Impressos, std::vector<std::string>{"N carregado"});
  EXPECT_EQ(PassosDaConfirmacao(), (std::vector<std::string>{PASSO_DOCUMENTO_IMPRESSO, PASSO_REGISTROS_GRAVADOS}));
  EXPECT_EQ(caixa.Valor("select chave_nfce from cupom where numero = '000123'").AsString(), emitido.Chave);
  EXPECT_EQ(caixa.Valor("select nfce_num from cupom where numero = '000123'").AsInteger(), 41);
  EXPECT_EQ(caixa.Valor("select valor_troco from cupom where numero = '000123'").AsFloat(), 5);
  EXPECT_EQ(caixa.Valor("select count(*) from cupom_temp").AsInteger(), 0);
  EXPECT_EQ(AutorizacoesPedidas(sefaz), 1);
  EXPECT_EQ(outra.Concluidas, 1);
  EXPECT_TRUE(outra.NaoGravadas.empty());
  EXPECT_TRUE(caixa.Mensagens.empty());
}

// The paper receipt as the printer of the till has it.
std::string PapelDoCaixa(TCaixa& caixa, const TCaixaDaVenda& caixaDaVenda) {
  ImpressaoDoCaixa(caixaDaVenda).Aguarda();
  return fake::ReadBinaryFile(caixa.PortaImpressora());
}

size_t VezesNoPapel(const std::string& texto, const std::string& trecho) {
  size_t n = 0;
  for (size_t p = texto.find(trecho); p != std::string::npos; p = texto.find(trecho, p + 1)) ++n;
  return n;
}

// The question of the sale's document asked through the screen: answered
// Yes, the sale takes the non-fiscal receipt and the authority is asked
// nothing; No, its NFC-e. No window shows.
TEST_F(ConfirmacaoSemTela, PerguntaDoComprovanteRespondidaPelaTela) {
  caixa.Parametro("PERGUNTAR_NFCE", 0);
  modelo->LeParametros();
  const struct {
    const char* Nome;
    const char* Numero;
    bool Resposta;
    const char* Documento;
    int Autorizacoes;
  } casos[] = {{"comprovante", "000123", true, "C", 0}, {"NFC-e", "000124", false, "N", 1}};
  for (const auto& c : casos) {
    venda = {};
    tela = {};
    AbreVendaEmDinheiro(c.Numero);
    tela.Respostas = {c.Resposta};
    const int antes = AutorizacoesPedidas(sefaz);
    TDocumentoDaVenda documento(*caixaDaVenda, venda, tela, status);
    TOrigemDaVenda origem(*caixaDaVenda, venda, tela);
    TConfirmacaoVenda confirmacao(*caixaDaVenda, venda, tela, documento, origem);
    EXPECT_EQ(confirmacao.Confirma(), TDesfechoConfirmacao::Gravada) << c.Nome;
    EXPECT_EQ(tela.Perguntas, std::vector<std::string>{"Cancelar impressão de Nota Fiscal?"}) << c.Nome;
    EXPECT_EQ(tela.Impressos, std::vector<std::string>{c.Documento}) << c.Nome;
    EXPECT_EQ(AutorizacoesPedidas(sefaz) - antes, c.Autorizacoes) << c.Nome;
    const std::string numero = std::string("numero = '") + c.Numero + "'";
    EXPECT_EQ(caixa.Valor("select count(*) from cupom where " + numero).AsInteger(), 1) << c.Nome;
    EXPECT_EQ(caixa.Valor("select offline from cupom where " + numero).AsInteger(), c.Resposta ? 2 : 0) << c.Nome;
  }
  EXPECT_TRUE(caixa.Dialogos.empty());
  EXPECT_TRUE(caixa.Mensagens.empty());
}

// The records fail once (another program holds the till's database as
// they are written) and their second try records the sale: the closing was
// printed once, before them, and the screen's copy has its lines once.
TEST_F(ConfirmacaoSemTela, RegistrosTentadosDeNovoNaoImprimemOFechamentoDeNovo) {
  AbreVendaEmDinheiro();
  // Nothing of the closing on paper yet.
  caixa.Executa("update cupom_temp set totalizado = 0, pago1 = 0, finalizado = 0");
  TConnection outro;
  outro.Open(ConfiguracaoLocal::BancoLocal(false));
  int tentativas = 0;
  tela.AoMensagem = [&](const std::string& texto) {
    if (texto != "Aguarde!Finalizando Venda!") return;
    if (++tentativas == 1) {
      outro.StartTransaction();
      outro.ExecSQL("update emitente set fantasia = fantasia");
    } else if (outro.InTransaction()) {
      outro.Rollback();
    }
  };
  TDocumentoDaVenda documento(*caixaDaVenda, venda, tela, status);
  TOrigemDaVenda origem(*caixaDaVenda, venda, tela);
  TConfirmacaoVenda confirmacao(*caixaDaVenda, venda, tela, documento, origem);
  EXPECT_EQ(confirmacao.Confirma(), TDesfechoConfirmacao::Gravada);
  tela.AoMensagem = nullptr;
  if (outro.InTransaction()) outro.Rollback();

  EXPECT_EQ(tentativas, 2);
  EXPECT_EQ(tela.Fechamentos, 1);
  EXPECT_EQ(caixa.Valor("select count(*) from cupom where numero = '000123'").AsInteger(), 1);
  EXPECT_TRUE(tela.NaoGravadas.empty());
  const std::string papel = PapelDoCaixa(caixa, *caixaDaVenda);
  EXPECT_EQ(VezesNoPapel(papel, "SUBTOTAL"), 1u) << papel;
  EXPECT_EQ(VezesNoPapel(papel, "DINHEIRO"), 1u) << papel;
  EXPECT_EQ(VezesNoPapel(papel, "VL. PAGO"), 1u) << papel;
  EXPECT_EQ(VezesNoPapel(papel, "QuorSys"), 1u) << papel;
  size_t obrigado = 0;
  for (const TItemVenda& l : venda.Itens.Linhas()) obrigado += l.Texto.find("Obrigado!!!") != std::string::npos;
  EXPECT_EQ(obrigado, 1u);
  const std::string log = fake::ReadBinaryFile(caixa.Pasta + "logPDV.txt");
  EXPECT_NE(log.find("Erro na venda 000123 (tentativa 1): "), std::string::npos) << log;
  EXPECT_EQ(log.find("(tentativa 2)"), std::string::npos) << log;
}

// The receipt printer fails in the middle of the closing, the sale's NFC-e
// authorised (a file port whose folder went away once the totals were on
// paper): the cashier is asked whether to try again, told the step and the
// printer's answer. Yes with the printer back finishes and records the sale;
// No leaves it open with its document (the step and the printer's answer
// told for the order module), and the next CONFIRMAR goes on from the step
// that failed. Each step is on paper once, the NFC-e issued once.
TEST_F(ConfirmacaoSemTela, ImpressoraQueFalhaNoFechamentoPerguntaENaoPerdeAVenda) {
  const std::string pasta = caixa.Pasta + "papel", fora = caixa.Pasta + "papel-fora";
  const std::string porta = pasta + "/impressora.txt";
  modelo->Ajustes.Impressora.Porta = porta;
  const struct {
    const char* Numero;
    bool TentaDeNovo;
  } casos[] = {{"000201", true}, {"000202", false}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Numero);
    caixa.Executa("delete from cupom_temp");
    caixa.Executa("delete from cupom_item_temp");
    venda = {};
    TTelaDeTeste t;
    ForceDirectories(pasta);
    std::ofstream(porta, std::ios::trunc).close();
    AbreVendaEmDinheiro(c.Numero);
    AbertaAsDez();
    // Nothing of the closing on paper yet.
    caixa.Executa("update cupom_temp set totalizado = 0, pago1 = 0, finalizado = 0");
    const int autorizacoes = AutorizacoesPedidas(sefaz);
    ObservadorPassos = [&](const std::string& passo) {
      if (passo == std::string(PASSO_NO_PAPEL) + "TOTALIZADO") std::filesystem::rename(pasta, fora);
    };
    // The printer back before the answer that tries again.
    t.AoPerguntar = [&](const std::string&) {
      if (c.TentaDeNovo) std::filesystem::rename(fora, pasta);
    };
    t.Respostas = {c.TentaDeNovo};
    TDocumentoDaVenda documento(*caixaDaVenda, venda, t, status);
    TOrigemDaVenda origem(*caixaDaVenda, venda, tela);
    TConfirmacaoVenda confirmacao(*caixaDaVenda, venda, t, documento, origem);
    const TDesfechoConfirmacao desfecho = confirmacao.Confirma();
    ObservadorPassos = nullptr;
    ASSERT_EQ(t.Perguntas.size(), 1u);
    EXPECT_EQ(t.Perguntas[0].rfind("Erro ao lançar o DINHEIRO!\rMensagem: Erro de E/S", 0), 0u) << t.Perguntas[0];
    EXPECT_TRUE(t.Perguntas[0].ends_with(porta)) << t.Perguntas[0];
    EXPECT_TRUE(t.NaoGravadas.empty());
    const std::string numero = std::string("numero = '") + c.Numero + "'";
    if (!c.TentaDeNovo) {
      EXPECT_NE(desfecho, TDesfechoConfirmacao::Gravada);
      EXPECT_EQ(caixa.Valor("select count(*) from cupom_temp").AsInteger(), 1);
      EXPECT_EQ(caixa.Valor("select count(*) from cupom where " + numero).AsInteger(), 0);
      EXPECT_GE(DocumentoVenda::Ler(caixa.Banco()).Etapa, 2);
      EXPECT_EQ(t.Linha.back().rfind("Erro de E/S", 0), 0u) << t.Linha.back();
      // Why, with the step, for the order module's answer.
      ASSERT_EQ(t.Interrompidos.size(), 1u);
      EXPECT_EQ(t.Interrompidos[0], "Erro ao lançar o DINHEIRO! Mensagem: " + t.Linha.back());
      // The printer back, CONFIRMAR again.
      std::filesystem::rename(fora, pasta);
      EXPECT_EQ(confirmacao.Confirma(), TDesfechoConfirmacao::Gravada);
    } else {
      EXPECT_EQ(desfecho, TDesfechoConfirmacao::Gravada);
      EXPECT_TRUE(t.Interrompidos.empty());
    }
    EXPECT_EQ(caixa.Valor("select count(*) from cupom where " + numero).AsInteger(), 1);
    EXPECT_EQ(caixa.Valor("select count(*) from cupom_temp").AsInteger(), 0);
    EXPECT_EQ(AutorizacoesPedidas(sefaz), autorizacoes + 1);
    const std::string papel = fake::ReadBinaryFile(porta);
    for (const char* passo : {"SUBTOTAL", "DINHEIRO", "VL. PAGO"}) EXPECT_EQ(VezesNoPapel(papel, passo), 1u) << passo << papel;
  }
}

// The receipt's footer (the origin, the seller, the customer, the vehicle)
// comes from one place: the screen's copy shows the lines the paper
// printed, in their order, for every kind of customer.
TEST_F(ConfirmacaoSemTela, RodapeDoFechamentoNoPapelENaTelaIguais) {
  TClienteVenda joana;
  joana.Nome = "JOANA D'ARC";
  joana.Endereco = "RUA A, 1";
  joana.Cidade = "SAO PAULO";
  joana.UF = "SP";
  joana.CPF = "123.456.789-09";
  TClienteVenda aParte;  // a consumer identified by CPF and name apart
  aParte.Nome = aParte.ConsumidorNome = "JOSE";
  aParte.CPF = aParte.ConsumidorCPF = "987.654.321-00";
  TClienteVenda importada = joana;  // brought by a pre-sale
  importada.ConsumidorCPF = joana.CPF;
  importada.ConsumidorNome = joana.Nome;
  importada.Importado = true;
  TOrigemVenda preVenda;
  preVenda.Tipo = toPreVenda;
  preVenda.Codigo = "11";
  const struct {
    const char* Nome;
    TClienteVenda Cliente;
    TOrigemVenda Origem;
    bool Placa, Vendedor;
    std::vector<std::string> Tem, NaoTem;
  } casos[] = {
      {"sem cliente", {}, {}, false, false, {}, {"Cliente: ", "CPF....: "}},
      {"cliente", joana, {}, false, true,
       {"Vendedor 007 - BIA", "Cliente: JOANA D'ARC", "Enderec: RUA A, 1", "Cida/UF: SAO PAULO SP",
        "CPF....: 123.456.789-09"},
       {"Placa..: "}},
      {"consumidor à parte, com placa", aParte, {}, true, false, {"Placa..: ABC1234"}, {"Cliente: ", "CPF....: "}},
      {"cliente da pré-venda", importada, preVenda, false, false,
       {"PV0000000011", "Cliente: JOANA D'ARC", "CPF....: 123.456.789-09"}, {}},
      {"pré-venda sem cliente", {}, preVenda, false, false, {"PV0000000011\n" + std::string(48, '-')}, {}},
  };
  for (const auto& c : casos) {
    caixa.Executa("delete from cupom_temp");
    caixa.Executa("delete from cupom_item_temp");
    venda = {};
    AbreVendaEmDinheiro();
    venda.Cliente = c.Cliente;
    venda.Cliente.Placa = "ABC1234";
    venda.Origem = c.Origem;
    venda.CadastraPlaca = c.Placa;
    venda.Vendedor = {7, "BIA", c.Vendedor};
    std::ofstream(caixa.PortaImpressora(), std::ios::trunc).close();
    ASSERT_TRUE(ImprimeFechamento(*caixaDaVenda, venda, tela)) << c.Nome;
    const std::string papel = PapelDoCaixa(caixa, *caixaDaVenda);
    for (const std::string& t : c.Tem) EXPECT_NE(papel.find(t), std::string::npos) << c.Nome << ": " << t << "\n" << papel;
    for (const std::string& t : c.NaoTem) EXPECT_EQ(papel.find(t), std::string::npos) << c.Nome << ": " << t << "\n" << papel;
    // The screen's lines from the footer's rule to the thanks, found on
    // the paper in the same order.
    const std::vector<TItemVenda>& linhas = venda.Itens.Linhas();
    auto regra = std::find_if(linhas.begin(), linhas.end(),
                              [](const TItemVenda& l) { return l.Texto == std::string(48, '-'); });
    ASSERT_NE(regra, linhas.end()) << c.Nome;
    size_t depois = 0, naTela = 0;
    for (auto l = regra; l != linhas.end() && l->Texto.find("Obrigado!!!") == std::string::npos; ++l, ++naTela) {
      const size_t onde = papel.find(l->Texto, depois);
      ASSERT_NE(onde, std::string::npos) << c.Nome << ": " << l->Texto << "\n" << papel;
      depois = onde + l->Texto.size();
    }
    EXPECT_GT(naTela, 0u) << c.Nome;
    for (const std::string& t : c.Tem) {
      if (t.find('\n') != std::string::npos) continue;
      EXPECT_TRUE(std::any_of(linhas.begin(), linhas.end(),
                              [&t](const TItemVenda& l) { return l.Texto.find(t) != std::string::npos; }))
          << c.Nome << ": " << t;
    }
  }
}

// The closing's figures are shown with the places the sale's last item
// switched it to, rounded to the till's: on the screen's copy of the
// receipt and on the credit-sale voucher's paper.
TEST_F(ConfirmacaoSemTela, FechamentoComAsCasasExibidasDaVenda) {
  modelo->Ajustes.CadastraCrediario = true;
  modelo->Ajustes.ComprovanteCrediario = modelo->Ajustes.ComprovanteCrediarioProduto = 1;
  const struct {
    int Exibidas;
    const char *Total, *Pago, *Troco;
  } casos[] = {{2, "15,00", "20,00", "5,00"}, {3, "15,000", "20,000", "5,000"}};
  for (const auto& c : casos) {
    caixa.Executa("delete from cupom_temp");
    caixa.Executa("delete from cupom_item_temp");
    venda = {};
    AbreVendaEmDinheiro();
    venda.CasasExibidas = c.Exibidas;
    // The cash paid as store credit: the voucher prints the sale again.
    venda.Pagamento.Regras.Formas.Tipos[tpCrediario] = {"DINHEIRO"};
    std::ofstream(caixa.PortaImpressora(), std::ios::trunc).close();
    ASSERT_TRUE(ImprimeFechamento(*caixaDaVenda, venda, tela)) << c.Exibidas;
    const std::string papel = PapelDoCaixa(caixa, *caixaDaVenda);
    for (const std::string& t :
         {"Total do Cupom:" + PadLeft(c.Total, 11), "DINHEIRO:" + std::string(12, ' ') + PadLeft(c.Pago, 11)})
      EXPECT_NE(papel.find(t), std::string::npos) << c.Exibidas << ": " << t << "\n" << papel;
    std::string copia;
    for (const TItemVenda& l : venda.Itens.Linhas()) copia += l.Texto + "\n";
    for (const std::string& t : {PadLeft(c.Total, 10) + "</b>\n", PadLeft(c.Pago, 10) + "</b></i>\n",
                                 PadLeft(c.Troco, 10) + "</b></i></FONT>\n"})
      EXPECT_NE(copia.find(t), std::string::npos) << c.Exibidas << ": " << t << "\n" << copia;
  }
}

// The same stop, the next start driven whole by the restart: the sale
// rebuilt from its rows, its payment restored, its seller (identified: its
// pre-sale's, though the till asks for none), the till's non-fiscal
// counters and the order's kind of document as it had them, and the
// cashier told it is finished with its document, nothing asked; the finish
// records it with its seller.
TEST_F(ConfirmacaoSemTela, ParadaAposODocumentoRetomadaPeloModelo) {
  ASSERT_NE(modelo->Ajustes.Parametros.IDENTIFICA_VENDEDOR, 0);
  ParaAposODocumento();
  ASSERT_EQ(DocumentoVenda::Ler(caixa.Banco()).Etapa, 2);
  GravaVendedor(caixa.Banco(), {7, "BIA", true});
  GravaFiscalDoPedido(caixa.Banco(), 1);
  caixa.Executa("update cupom_temp set gnf = '000055', grg = '000066'");

  TVendaAberta recuperada;
  TTelaDeTeste outra;
  TStatusSefaz novo;
  TDocumentoDaVenda documento(*caixaDaVenda, recuperada, outra, novo);
  TOrigemDaVenda origem(*caixaDaVenda, recuperada, outra);
  TConfirmacaoVenda confirmacao(*caixaDaVenda, recuperada, outra, documento, origem);
  TRecuperacaoVenda recuperacao(*caixaDaVenda, recuperada, outra, origem, confirmacao);
  EXPECT_EQ(recuperacao.Retoma(), TRetomadaVenda::DocumentoEmitido);
  EXPECT_EQ(outra.Recuperadas, std::vector<bool>{true});
  EXPECT_EQ(outra.Restauracoes, 1);
  EXPECT_EQ(recuperada.rTotal_Venda, Currency(15));
  EXPECT_EQ(recuperada.Pagamento.Troco, Currency(5));
  EXPECT_EQ(recuperada.Vendedor.Codigo, 7);
  EXPECT_EQ(recuperada.Vendedor.Nome, "BIA");
  EXPECT_TRUE(recuperada.Vendedor.Identificado);
  EXPECT_EQ(recuperada.Fiscal, std::optional<int>(1));
  EXPECT_EQ(recuperada.Contadores.GNF, "000055");
  EXPECT_EQ(recuperada.Contadores.GRG, "000066");
  EXPECT_EQ(outra.Avisos, std::vector<std::string>{"Existe uma venda com o documento já emitido!\rNúmero: 000123\r"
                                                   "A venda será concluída com o seu documento."});
  EXPECT_TRUE(outra.Perguntas.empty());
  EXPECT_TRUE(outra.Obrigatorias.empty());
  EXPECT_EQ(confirmacao.ConcluiVendaRecuperada(), TDesfechoConfirmacao::Gravada);
  EXPECT_EQ(outra.Impressos, std::vector<std::string>{"N carregado"});
  EXPECT_EQ(caixa.Valor("select nfce_num from cupom where numero = '000123'").AsInteger(), 41);
  EXPECT_EQ(caixa.Valor("select cod_vendedor from cupom where numero = '000123'").AsInteger(), 7);
  EXPECT_EQ(caixa.Valor("select count(*) from cupom_temp").AsInteger(), 0);
  EXPECT_EQ(AutorizacoesPedidas(sefaz), 1);
  EXPECT_TRUE(caixa.Mensagens.empty());
}

// A back office that does not answer before a list of it opens: the
// cashier asked through the screen whether to try again, and, after the
// tenth try, told through it that the back office is out; No gives up at
// once. No box of the program's own.
TEST_F(ConfirmacaoSemTela, RetaguardaForaPerguntadaPelaTela) {
  ASSERT_FALSE(modelo->Caixa.Retaguarda.Onde());
  const std::string pergunta = "Não foi possível se conectar ao servidor!\rDeseja tentar outra vez?";
  const std::string fora = "Não foi possível se conectar ao servidor!\rVerifique a rede e a retaguarda e tente mais tarde.";
  struct TCaso {
    bool Tenta;
    std::vector<std::string> Perguntas, Avisos;
  };
  for (const TCaso& c : {TCaso{false, {pergunta}, {}}, TCaso{true, std::vector<std::string>(9, pergunta), {fora}}}) {
    SCOPED_TRACE(c.Tenta);
    TTelaDeTeste tela;
    tela.Respostas.assign(9, c.Tenta);
    EXPECT_FALSE(ConectaRetaguardaPerguntando(modelo->Caixa, tela));
    EXPECT_EQ(tela.Perguntas, c.Perguntas);
    EXPECT_EQ(tela.Avisos, c.Avisos);
  }
  EXPECT_TRUE(caixa.Mensagens.empty());
  EXPECT_TRUE(caixa.Dialogos.empty());
}

}  // namespace
