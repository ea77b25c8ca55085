// A whole sale taken by the order module (command 99 of the bridge): the
// order rung up item by item on the sale screen, paid as the module says and
// confirmed as the cashier's CONFIRMAR does.
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

#include "app/ArquivoLog.h"
#include "fiscal/base/VexoUtil.h"
#include "fiscal/base/VexoValidador.h"
#include "platform/db/Database.h"
#include "report/Relatorio.h"
#include "sale/ArquivosModulo.h"
#include "sale/Cozinha.h"
#include "sale/BloqueioEntrada.h"
#include "sale/GradeVenda.h"
#include "sale/ModuloExterno.h"
#include "sale/RecuperacaoVenda.h"
#include "sale/VendaModulo.h"
#include "sale/venda.h"

using namespace ArquivosModulo;

namespace {

Exception ErroNaVenda(const std::string& texto) { return Exception(Format("Erro na venda : '%s'", texto)); }

// One order rung up and confirmed on the sale screen.
class TVendaModulo {
public:
  TVendaModulo(TfrmVenda& venda, TModuloExterno& modulo, const TPedidoModulo& pedido)
      : V(venda), M(modulo), P(pedido) {}

  // The order's number, once its sale is recorded.
  int Realiza() {
    Confere();
    FNumero = V.Caixa.NumeroPedidoModulo();
    // The sale's record keeps the order it came from.
    *V.Caixa.PedidoDoModulo = FNumero;
    Abre();
    try {
      RegistraItens();
      Paga();
      Confirma();
    } catch (...) {
      Desiste();
      throw;
    }
    ImprimeSenha();
    IncNumPedido_modulo(V.Caixa, 0);
    IncNumBatido_modulo(V.Caixa.Banco(), static_cast<int>(P.Itens.size()));
    return FNumero;
  }

private:
  std::string Mensagem() const { return Trim(V.lb_produto->text().toStdString()); }

  // Everything the sale needs is there before anything is rung up: a bad
  // order leaves nothing behind.
  void Confere() {
    const std::vector<std::string> formas = FormasDoCaixa(V.Caixa).Nomes;
    for (size_t i = 0; i < P.Pagamentos.size(); ++i) {
      const int forma = P.Pagamentos[i].Forma;
      if (forma < 1 || forma > static_cast<int>(formas.size()))
        throw Exception("Forma de pagamento " + IntToStr(forma) + " não existe neste caixa");
      for (size_t j = 0; j < i; ++j)
        if (P.Pagamentos[j].Forma == forma)
          throw Exception("Forma de pagamento repetida no pedido: " + formas[forma - 1]);
    }
    const TRegrasPagamento regras = RegrasDoCaixa(V.Caixa);
    if (P.Desconto > 0 && !regras.ModoPermitido(1)) throw Exception("Desconto em R$ não permitido neste caixa");
    if (P.Desconto <= 0 && P.Acrescimo > 0 && !regras.ModoPermitido(3))
      throw Exception("Acréscimo em R$ não permitido neste caixa");
    if (P.ClienteCadastrado()) {
      FCliente = Cliente();
    } else if (P.Documento != "SEMCPF" && !P.NomeNoTicket) {
      if (const std::string erro = ValidarCNPJouCPF(P.Documento); !erro.empty())
        throw Exception(Format("CPF/CNPJ do consumidor inválido : '%s'", P.Documento));
    }
    for (const TItemPedidoModulo& item : P.Itens) {
      Localiza(item.Codigo, "Produto não encontrado : '%s'");
      for (const std::string& extra : item.ExtrasVendidos) Localiza(extra, "EXTRA não encontrado : '%s'");
    }
    V.ed_barra->clear();
  }

  TClienteVenda Cliente() const {
    int codigo = 0;
    std::optional<TClienteVenda> cliente;
    if (TryStrToInt(P.Cliente, codigo)) cliente = ClienteCadastrado(V.Caixa.Banco(), codigo);
    if (!cliente) throw Exception(Format("Cliente não encontrado : '%s'", P.Cliente));
    return *cliente;
  }

  // The product of the code in the item buffer, as the code field finds it;
  // a name of several products never opens the search.
  void Localiza(const std::string& codigo, const char* erro) {
    V.ed_barra->setText(QString::fromStdString(codigo));
    if (V.Localizar_Produto(codigo)) return;
    V.Imprime_display("PRODUTO NÃO ENCONTRADO!", clRed);
    V.ed_barra->selectAll();
    throw Exception(Format(erro, codigo));
  }

  void Abre() {
    if (!V.AbreVendaBloqueada()) {
      V.LancaMesa = V.LancaAbastecimento = false;
      throw Exception(Format("Não foi possível abrir venda : '%s'", Mensagem()));
    }
  }

  void Registra(const std::string& codigo, const char* erro) {
    Localiza(codigo, erro);
    V.ed_barra->clear();
    const int antes = V.Venda.iTotal_Itens;
    V.Registra_Item();
    if (V.Venda.iTotal_Itens == antes)
      throw Exception(Format("Produto não registrado : '%s'", codigo + " - " + Mensagem()));
    AtualizarDescontoTotal(V.Caixa, V.Venda);
    V.grid->viewport()->update();
  }

  void RegistraItens() {
    const std::string numero = IntToStr(FNumero);
    for (size_t i = 0; i < P.Itens.size(); ++i) {
      const TItemPedidoModulo& item = P.Itens[i];
      Registra(item.Codigo, "Produto não encontrado : '%s'");
      for (const std::string& extra : item.ExtrasVendidos) Registra(extra, "EXTRA não encontrado : '%s'");
      if (item.Tamanho != "X")
        ImprimeTicketCozinha(ModeloTicket("implavrencaBatido", V.Caixa.Ajustes().TipoDanfe),
                             {item.Classe, item.Tamanho, item.Frutas, item.Extras, numero, P.NomeTicket()},
                             numero + "-" + IntToStr(static_cast<int>(i) + 1), PortaCozinha(V.Caixa.Ajustes()));
    }
  }

  // The payment panel opened and filled through the payment's operations,
  // as the cashier's keys fill it: the discount or surcharge, the customer,
  // the delivery fee and the payments.
  void Paga() {
    V.FecharCupom1Click();
    if (!V.pn_fechamento->isVisible()) throw ErroNaVenda(Mensagem());
    V.Venda.ImprimeDocumento = P.ImprimirCupom;
    // The focus leaves the discount field first: leaving it later would
    // work the panel's figures out anew over the payments.
    V.bt_confirmar_fechamento->setFocus();
    if (P.Desconto > 0 || P.Acrescimo > 0) {
      const bool desconto = P.Desconto > 0;
      const TRecusaDesconto recusa =
          V.Venda.DescontoDoPagamento(desconto ? 1 : 3, desconto ? P.Desconto : P.Acrescimo);
      V.MostraPagamento();
      if (recusa) throw ErroNaVenda(recusa.Mensagem);
    }
    QCoreApplication::processEvents();
    if (FCliente) {
      ClienteEscolhido(*FCliente, V.Venda.Cliente);
    } else if (P.Documento != "SEMCPF" && !P.NomeNoTicket) {
      TCliente consumidor;
      consumidor.Nome = "Consumidor Final";
      consumidor.CPF = P.Documento;
      ClienteLocalizado(consumidor, V.Venda.Cliente);
    }
    V.Venda.Delivery = P.Delivery;
    V.Venda.TaxaEntrega = P.Delivery ? P.TaxaEntrega : Currency();

    TPagamentoVenda& pagamento = V.Venda.Pagamento;
    std::vector<std::pair<std::string, Currency>> formas;
    for (const TPagamentoModulo& p : P.Pagamentos)
      formas.push_back({pagamento.Regras.Formas.Nomes[p.Forma - 1], p.Valor});
    // The order's kind of document is its sale's: the till's run mode stays.
    V.Venda.Fiscal = P.Fiscal ? 1 : 0;
    GravaFiscalDoPedido(V.Caixa.Banco(), V.Venda.Fiscal);
    // The payments include the delivery fee; the sale's total does not.
    pagamento.PagaCom(formas, V.Venda.TaxaEntrega);
    V.MostraPagamento();
    if (const std::string recusa = V.ConfereValores(); !recusa.empty()) throw ErroNaVenda(recusa);
  }

  void Confirma() {
    M.ErroDaVenda.clear();
    try {
      V.bt_confirmar_fechamentoClick();
    } catch (const std::exception& e) {
      throw ErroNaVenda(e.what());
    }
    if (!M.ErroDaVenda.empty()) throw ErroNaVenda(M.ErroDaVenda);
    // Finished: the sale closed and the screen free for the next one.
    if (V.Venda.Aberta || V.pn_fechamento->isVisible()) throw ErroNaVenda("FAVOR VERIFICAR O PDV");
  }

  // The sale this order opened given up as the cashier does; one whose
  // document exists stays for the cashier to finish.
  void Desiste() {
    try {
      if (V.pn_fechamento->isVisible()) V.bt_cancelar_fechamentoClick();
      if (V.Venda.Aberta) V.Cancela_cupom_aberto();
    } catch (const std::exception& e) {
      RegistraNoLog("Venda do pedido " + IntToStr(FNumero) + " não cancelada: " + e.what());
    }
    if (V.Venda.Aberta)
      RegistraNoLog("Venda do pedido " + IntToStr(FNumero) + " ficou aberta no caixa: " + Mensagem());
  }

  // The pickup ticket; the sale is recorded whatever becomes of it.
  void ImprimeSenha() {
    const std::string numero = IntToStr(FNumero);
    try {
      std::string itens;
      for (const TItemPedidoModulo& item : P.Itens) itens += item.Classe + " " + item.Tamanho + "\r\n";
      TRelatorio Impressao;
      Impressao.CarregarModelo(ModeloTicket("implavrencaSenha", V.Caixa.Ajustes().TipoDanfe));
      Impressao.SetVariavel("classebatido", TextoCitado(itens));
      Impressao.SetVariavel("numbatido", TextoCitado("Pedido: " + numero));
      Impressao.SetVariavel("nomecli", TextoCitado(P.NomeTicket()));
      Impressao.SetVariavel("infcpl", TextoCitado(V.Caixa.Ajustes().Parametros.TEXTO_RODAPE + "\r\n"));
      Imprime(Impressao, V.Caixa.Ajustes().Impressora.Porta, "Senha", numero, "Senha do pedido " + numero);
    } catch (const std::exception& e) {
      RegistraNoLog("Senha do pedido " + numero + " não impressa: " + e.what());
    }
  }

  TfrmVenda& V;
  TModuloExterno& M;
  const TPedidoModulo& P;
  int FNumero = 0;
  std::optional<TClienteVenda> FCliente;
};

}  // namespace

void TfrmVenda::VendaDoModulo(TModuloExterno& modulo, const std::string& texto, const std::string& id, int& tipo) {
  const std::string arquivo = PastaComandosModulo() + "ENV" + id + ".xml";
  const std::string acao = Trim(texto);
  if (acao == "CANCELA") {
    // A failed order leaves no sale of its own open: a sale on the screen
    // is the cashier's and stays.
    DeleteFile(arquivo);
    modulo.EnviarRespostaModulo(99, "CANCELA", "", id);
    return;
  }
  if (acao != "REALIZAR" && acao != "CONTINUA") return;
  if (!FileExists(arquivo)) {
    tipo = -1;
    return;
  }
  if (Venda.Aberta) throw Exception("Há uma venda aberta no caixa");
  const TPedidoModulo pedido = LePedidoModulo(arquivo, Caixa.Ajustes().NomeModulo);
  const int numero = TVendaModulo(*this, modulo, pedido).Realiza();
  // Answered before the command file goes: a command already answered is
  // never carried out again.
  modulo.EnviarRespostaModulo(99, "REALIZADA", IntToStr(numero), id);
  DeleteFile(arquivo);
}
