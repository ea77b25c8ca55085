// Opening a sale, the product lookup, item entry and registration, the scale.
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QTimer>

#include <cmath>

#include "app/Aplicacao.h"
#include "app/Dialogos.h"
#include "app/Ganchos.h"
#include "app/UDialog.h"
#include "app/funcoes.h"
#include "app/identifica.h"
#include "app/senha_supervisor.h"
#include "app/ArquivoLog.h"
#include "devices/VexoBAL.h"
#include "fiscal/base/VexoUtil.h"
#include "sale/Balanca.h"
#include "sale/BloqueioEntrada.h"
#include "app/Produtos.h"
#include "sale/EntradaItem.h"
#include "sale/GradeVenda.h"
#include "sale/PainelPosto.h"
#include "sale/UFuncoes.h"
#include "sale/venda.h"

void LogGancho(const std::string& nome);

namespace {

// Above it a quantity typed in the prefix is confirmed first.
constexpr double CQuantidadeAlta = 999;

bool ContemPrefixo(const std::string& texto) {
  const std::string u = UpperCase(texto);
  return u.find('X') != std::string::npos || u.find('*') != std::string::npos;
}

}  // namespace

// ============================================================ opening a sale

void TfrmVenda::DefineSitPDV() {
  TQuery q(&Caixa.Banco(), "update parametros set PDV_ABERTO = :SIT");
  q.ParamByName("SIT").SetString(Venda.Aberta ? "SIM" : "NAO");
  q.ExecSQL();
}

bool TfrmVenda::RecusaSeVendaAberta() {
  if (!Venda.Aberta) return false;
  MostraRecusa("Venda Aberta!");
  return true;
}

bool TfrmVenda::AbreVendaBloqueada(const TOrigemVenda& origem) {
  // Held as it was afterwards: the item that opened the sale is still
  // being registered.
  const TTrabalhoCaixa trabalho;
  return Abre_Venda(origem);
}

bool TfrmVenda::AbreVendaImportada(const TOrigemVenda& origem, const std::function<void()>& desfaz) {
  bool aberta = false;
  try {
    aberta = AbreVendaBloqueada(origem);
  } catch (...) {
    if (desfaz) desfaz();
    throw;
  }
  // Abre_Venda said why.
  if (!aberta && desfaz) desfaz();
  return aberta;
}

bool TfrmVenda::CancelaNaVenda(const TOrigemVenda& documento, const std::vector<TItemImportado>& itens,
                               bool daConciliacao) {
  TOrigemVenda origem = documento;
  if (!FOrigem.Toma(origem, daConciliacao)) return false;
  ImportaDocumento(Caixa, Venda, Venda.Numero, origem, itens);
  Cancela_cupom_aberto();
  return !Venda.Aberta;
}

bool TfrmVenda::ImportaNaVenda(const TOrigemVenda& documento, const std::vector<TItemImportado>& itens,
                               bool parcial) {
  TOrigemVenda origem = documento;
  if (!FOrigem.Toma(origem)) return false;
  const std::string nome = NomeDocumento(origem);
  const std::vector<TItemRecusado> recusados =
      ImportaDocumento(Caixa, Venda, Venda.Numero, origem, itens);
  grid->SelecionaUltima();
  AtualizaTotais();
  if (Venda.iTotal_Itens > 0) Imprime_display(Venda.Itens[Venda.Itens.Tamanho() - 1].Produto, clWhite);
  if (recusados.empty()) return true;
  std::string texto = "Itens recusados pela venda (" + nome + ", " + IntToStr(static_cast<int>(recusados.size())) +
                      " de " + IntToStr(static_cast<int>(itens.size())) + "):";
  for (const TItemRecusado& r : recusados) texto += "\r" + r.Produto + ": " + r.Motivo;
  if (parcial && Venda.iTotal_Itens > 0 &&
      MessageBox(texto + "\rDeseja vender os demais itens?", "Atenção", TBotoesMensagem::bmSimNao,
                 TIconeMensagem::imAviso) == TRespostaMensagem::rmSim) {
    LogPDV(texto + " Vendidos os demais.");
    return true;
  }
  LogPDV(texto + " A venda foi cancelada.");
  DesistirDaVenda(false);
  if (Venda.Aberta) return false;  // the back office kept the sale open: the cashier was told
  if (!FMesaConsumir.empty()) return false;  // a table closed with no one at the till
  MessageBox(texto + "\rA venda foi cancelada e o documento continua em aberto na retaguarda.", "Atenção",
             TBotoesMensagem::bmOk, TIconeMensagem::imAviso);
  return false;
}

bool TfrmVenda::Abre_Venda(const TOrigemVenda& origem) {
  TimerTroco->stop();
  // The till asks for the seller (IDENTIFICA_VENDEDOR 0) as each sale opens:
  // the sale identifies its seller from now on, whatever becomes of the
  // setting, and a restart records it so.
  Venda.Vendedor = {};
  Venda.Vendedor.Identificado = Caixa.Ajustes().Parametros.IDENTIFICA_VENDEDOR == 0;
  Venda.CadastraPlaca = PN_POSTO->Modelo.PlacaNasVendas;
  const auto [gnf, grg] = Caixa.ContadoresNaoFiscais();
  Venda.Contadores = {gnf, grg};
  MostraVendedor();
  if (Venda.Vendedor.Identificado) {
    BlockInput(false);
    if (Ganchos.Vendedor) {
      int codigo = 0;
      std::string nome;
      if (Ganchos.Vendedor(codigo, nome)) {
        Venda.Vendedor = {codigo, nome, true};
        MostraVendedor();
      }
    } else {
      LogGancho("TfrmVendedor");
    }
    BlockInput(true);
  }

  if (origem.Retaguarda()) {
    // The document's customer is the sale's: shown, printed on the receipt
    // and recorded with the sale; the fiscal document names it only once the
    // cashier identifies it.
    if (const std::optional<TClienteVenda> c = ClienteCadastrado(Caixa.Banco(), origem.Cliente)) {
      ClienteEscolhido(*c, Venda.Cliente);
      Venda.Cliente.Importado = true;
      Venda.Cliente.ConsumidorCPF = c->CPF;
      Venda.Cliente.ConsumidorNome = c->Nome;
      Venda.Cliente.ConsumidorEndereco = c->Endereco + " " + c->Bairro + "  " + c->Cidade + "  " + c->UF;
    }
  } else if (LancaAbastecimento) {
    Venda.Cliente.ConsumidorCPF.clear();
    Venda.Cliente.ConsumidorNome.clear();
    Venda.Cliente.ConsumidorEndereco.clear();
  } else if (Caixa.Ajustes().IdentificaConsumidor) {
    TfrmIdentifica identifica(this);
    ShowModal(identifica);
    ConsumidorIdentificado(identifica.Consumidor(), Venda.Cliente);
  }

  // No sale opens under a till number the till may have lost.
  if (const std::string recusa = Caixa.RecusaDoNumero([this] { Imprime_display(kConfirmandoNumero, clWhite); });
      !recusa.empty()) {
    MostraRecusa(recusa);
    return false;
  }
  // The sale's number, the recovery row and the till's mark of a sale open
  // are written together (one commit): a stop between the last two would
  // leave a row no restart recovers, beside which the next sale writes its
  // own; a sale that does not open leaves its number to the next.
  TConnection& pdv = Caixa.Banco();
  pdv.StartTransaction();
  // Why the sale did not open stays on the message line until the
  // cashier's next key: the callers show nothing over it.
  auto desiste = [&](const std::string& mensagem) {
    pdv.Rollback();
    MostraRecusa(mensagem);
    return false;
  };
  try {
    // The number of the document; no sale opens without one.
    const double n = Max(Caixa.Banco());
    if (n < 1) return desiste("NÃO FOI POSSÍVEL LER O NÚMERO DO CUPOM!");
    Venda.Numero = Zerar(FormatFloat("0", n), 5);
    Venda.Contador = Venda.Numero;
    if (LengthNativeString(Venda.Numero) == 5) Venda.Numero = "0" + Venda.Numero;
    if (LengthNativeString(Venda.Contador) == 5) Venda.Contador = "0" + Venda.Contador;

    std::string resposta;
    try {
      const TClienteVenda& cli = Venda.Cliente;
      const TAjustesVenda& a = Caixa.Ajustes();
      resposta = Imp_Abre_Cupom(Caixa, a.Impressora, a.Data, Venda.Numero, cli.ConsumidorCPF, cli.Nome,
                                cli.ConsumidorEndereco, a.IdentificaConsumidor);
    } catch (const std::exception& e) {
      resposta = e.what();
    }
    lblconsumidor->setText(QString::fromStdString("Consumidor: " + Venda.Cliente.Nome));
    if (resposta != "OK") {
      desiste(resposta);
      DefineSitPDV();
      return false;
    }

    for (const std::string* numero : {&Venda.Numero, &Venda.Contador})
      if (LengthNativeString(*numero) != 6) return desiste(*numero);
    Venda.NumeroVenda = Venda.Numero;

    // The time of the document, whole seconds.
    Venda.Hora = std::floor(Time() * SecsPerDay) / SecsPerDay;

    AbreRecuperacao(Caixa, Venda);
    Venda.Aberta = true;
    DefineSitPDV();
    pdv.Commit();
  } catch (...) {
    Venda.Aberta = false;
    if (pdv.InTransaction()) pdv.Rollback();
    throw;
  }

  MostraDisplay("ABRINDO O CUPOM...", clWhite);
  lb_item->setText("000");
  lb_total->setText("R$ 0,00");
  Cabecalho(Venda.Numero, Venda.Hora);
  PassoDaVenda(Venda.NumeroVenda, PASSO_VENDA_ABERTA);
  Venda.Inicia();
  // The paper document's number is asked once the first item is in.
  if (Caixa.Ajustes().IdentificaCodCupom == 0)
    QTimer::singleShot(0, this, [this] { Application::Protect([this] { alterar_num_cupomClick(); }); });
  return true;
}

// ============================================================ product lookup

bool TfrmVenda::Localizar_Produto(std::string t, bool pesquisa) {
  ItemDigitado = {};

  const TProdutoLocalizado achado = LocalizaProduto(
      Caixa.Banco(), t, Caixa.Ajustes().DigitosBalanca,
      [](const std::string& texto) {
        if (Ganchos.ProdutoConsulta) return Ganchos.ProdutoConsulta(texto);
        LogGancho("TfrmProduto_consulta");
        return 0;
      },
      pesquisa);
  ItemDigitado.Qtde = achado.Qtde;
  if (achado.VariosNomes) ItemDigitado.Codigo = 0;
  if (!achado.Produto) return false;
  const TProduto& p = *achado.Produto;
  ItemDigitado.Total = Currency(achado.Total);

  bool resultado = true;
  if (p.PromocaoRelampagoVencida(Now())) {
    MostraRecusa("PRODUTO FORA DE DATA DE PROMOÇÃO");
    resultado = false;
  }
  ItemDigitado.Nome = p.Nome;
  ItemDigitado.Barra = p.Barra;
  ItemDigitado.Preco = p.Preco;
  ItemDigitado.Cor = p.Cor;
  ItemDigitado.Tamanho = p.Tamanho;
  ItemDigitado.Grupo = p.Grupo;
  ItemDigitado.SubGrupo = p.SubGrupo;
  ItemDigitado.Unidade = p.Unidade;
  ItemDigitado.Codigo = p.CodigoNumero();
  ItemDigitado.CST = p.CST;
  ItemDigitado.Aliquota = p.Aliquota;
  ItemDigitado.Estoque = p.Estoque;
  ItemDigitado.Custo = p.Custo;
  ItemDigitado.Grade = p.Grade;
  ItemDigitado.Promocao = false;
  ItemDigitado.Desconto = 0;
  ItemDigitado.Acrescimo = 0;

  if (p.UsaTabelaPreco) {
    if (Ganchos.TabelaPreco) {
      // Closed by its exit picture, the price table leaves the price as it was.
      if (const std::optional<Currency> preco = Ganchos.TabelaPreco(p.Codigo, ItemDigitado.Nome))
        ItemDigitado.Preco = *preco;
    } else
      LogGancho("Tfrmtabela_preco");
  }

  if (p.SemDadosFiscais()) resultado = false;

  if (p.EmPromocao(Caixa.Ajustes().Data)) {
    ItemDigitado.Preco = p.PrecoPromocao;
    ItemDigitado.Promocao = true;
  }

  // A price of 0 gives no quantity (item entry then refuses the item).
  if (ItemDigitado.Total > 0)
    ItemDigitado.Qtde = ItemDigitado.Preco > 0 ? ItemDigitado.Total.ToDouble() / ItemDigitado.Preco.ToDouble() : 0;
  const int casas = Casas();
  if (ItemDigitado.Total == 0) ItemDigitado.Total = ValorBrutoItem(ItemDigitado.Preco, ItemDigitado.Qtde, casas);
  if (p.InvertePrecoQtd) {
    ItemDigitado.Total = Currency(Arredonda(ItemDigitado.Qtde, casas));
    ItemDigitado.Qtde = ItemDigitado.Preco > 0 ? RoundABNT(ItemDigitado.Qtde / ItemDigitado.Preco.ToDouble(), 3) : 0;
  }

  Venda.CasasExibidas = CasasExibidasDoItem(ItemDigitado.Total, Caixa.Ajustes().Parametros.CONFERE_CASA_DECIMAL);

  if (p.Foto.empty()) {
    img_foto_produto->hide();
  } else {
    QPixmap foto;
    foto.loadFromData(reinterpret_cast<const uchar*>(p.Foto.data()), static_cast<int>(p.Foto.size()));
    img_foto_produto->setPixmap(foto);
    img_foto_produto->show();
  }
  AtualizaFormatoCasasDecimais();
  return resultado;
}

// ============================================================ item entry

void TfrmVenda::ed_barraKeyPress(QKeyEvent* key, bool& tratada) {
  const int k = key->key();
  if (k == Qt::Key_Return || k == Qt::Key_Enter) {
    tratada = true;
    EntradaItem();
    return;
  }
  if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return;
  const QString texto = key->text();
  if (texto.isEmpty()) return;  // movement and function keys
  const QChar c = texto[0];
  // Accented letters too: names are searched with them ("feijão").
  const bool letra = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c.isLetter() && c.unicode() >= 0xC0 && c.unicode() < 0x250);
  // The minus sign too, so that a negative quantity is told, not turned
  // into a positive one.
  const bool aceita = (c >= '0' && c <= '9') || letra || c == '*' || c == ',' || c == '-' || c.unicode() == 7 ||
                      c.unicode() == 8 || c == ' ';
  if (!aceita) {
    tratada = true;
    return;
  }
  if (Caixa.Ajustes().ModeloTeclado == 1 && c.unicode() != 7 && c.unicode() != 8 && c != ' ') {
    if (FLimpaDisplay) Imprime_display_teclado("", "");
    FLimpaDisplay = false;
    Imprime_display_teclado(texto.toStdString(), "");
  }
}

// A negative quantity is refused before any sale opens; a very high one is
// confirmed (a code typed into the quantity is the usual cause).
bool TfrmVenda::QuantidadeAceita(const std::string& texto) {
  const auto prefixo = PrefixoQuantidade(texto);
  if (!prefixo) return true;
  const double qtde = prefixo->first;
  if (qtde < 0) {
    RecusaItem("QUANTIDADE NÃO PODE SER NEGATIVA!");
    return false;
  }
  if (qtde > CQuantidadeAlta &&
      !KDialog("Quantidade de " + FormatFloat("###,###,##0.000", qtde) + " em um só item.\rConfirma a quantidade?",
               "Ponto de Venda", tdtPergunta, false, 0)) {
    RecusaItem("QUANTIDADE NÃO CONFIRMADA!");
    return false;
  }
  return true;
}

void TfrmVenda::RecusaItem(const std::string& mensagem) {
  MostraRecusa(mensagem);
}

void TfrmVenda::EntradaItem() {
  const std::string texto = Trim(ed_barra->text().toStdString());
  if (texto.empty()) {
    FocoCodigo();
    return;
  }
  if (!QuantidadeAceita(texto)) {
    ed_barra->setFocus();
    ed_barra->selectAll();
    return;
  }
  FPesoDaBalanca = false;
  if (FBalancaLigada) {
    FBalancaLigada = false;
    timer_balanca->stop();
    try {
      balanca().Desativar();
    } catch (const std::exception&) {
    }
    FPesoDaBalanca = true;
  }

  // The product first: a code that finds nothing opens no sale.
  ItemDigitado.Barra = texto;
  if (!Localizar_Produto(texto, true)) {
    MostraRecusa("PRODUTO NÃO ENCONTRADO!");
    if (Caixa.Ajustes().Parametros.MOSTRA_BALAO_PRODUTO == 0)
      KDialog("Produto não encontrado!", "Ponto de Venda", tdtErro, false, 0);
    ed_barra->setFocus();
    ed_barra->selectAll();
    PassoFinal();
    return;
  }

  if (!Venda.Aberta) {
    // Abre_Venda said why.
    if (!AbreVendaBloqueada()) {
      LancaMesa = LancaAbastecimento = false;
      return;
    }
  }

  if (!ContemPrefixo(texto) && texto[0] != '2' && Utf8ToUtf32(texto).size() <= 13 &&
      Caixa.Ajustes().Parametros.BALANCA_PUXA_PESO == 0 && AnsiUpperCase(ItemDigitado.Unidade) == "KG") {
    try {
      balanca().SetAtivo(true);
      FPesagem = LePesagem(Caixa.Ajustes().TempoBalanca, FPesagem);
    } catch (const std::exception& e) {
      FPesagem = {0, e.what()};
    }
    Imprime_display("Peso: " + FormatFloat("###,###,##0.000", FPesagem.Peso), clYellow);
    if (FPesagem.Peso <= 0) {
      MostraRecusa(FPesagem.Resposta);
      try {
        balanca().Desativar();
      } catch (const std::exception&) {
      }
      return;
    }
    FPesoDaBalanca = true;
    try {
      balanca().Desativar();
    } catch (const std::exception&) {
    }
  }

  const int limite = Caixa.Ajustes().Parametros.LIMITE_PRECO;
  if (limite >= 0 && ItemDigitado.Total > limite) return RecusaItem("VALOR MÁXIMO DE ITEM ATINGIDO!");
  if (ItemDigitado.Qtde != std::trunc(ItemDigitado.Qtde) && ItemDigitado.Unidade == "UN")
    return RecusaItem("PRODUTO UN NÃO PODE SER FRACIONADO.");
  if (Caixa.Ajustes().BloqueiaEstoqueNegativo && ItemDigitado.Estoque - ItemDigitado.Qtde < 0)
    return RecusaItem("PRODUTO NãO PODE VENDER COM ESTOQUE NEGATIVO.");
  if (FPesoDaBalanca) {
    const int casas = Casas();
    ItemDigitado.Qtde = Arredonda(FPesagem.Peso, casas);
    ItemDigitado.Total = ValorBrutoItem(ItemDigitado.Preco, ItemDigitado.Qtde, casas);
  }
  ed_qtde->SetValue(ItemDigitado.Qtde);
  ed_unitario->SetValue(ItemDigitado.Preco);
  ed_total_item->SetValue(ItemDigitado.Total);

  if (Caixa.Ajustes().MudaQuantidade || Caixa.Ajustes().MudaUnitario || Caixa.Ajustes().MudaTotal) {
    Imprime_display(ItemDigitado.Nome, clWhite);
    ed_qtde->setReadOnly(!Caixa.Ajustes().MudaQuantidade);
    ed_unitario->setReadOnly(!Caixa.Ajustes().MudaUnitario || ItemDigitado.Promocao);
    ed_total_item->setReadOnly(!Caixa.Ajustes().MudaTotal || ItemDigitado.Promocao);
    ed_qtde->setFocus();
    return;
  }
  if (ItemDigitado.Total <= 0 || ItemDigitado.Qtde <= 0 || ItemDigitado.Preco <= 0)
    return RecusaItem("TOTAL NÃO PODE SER ZERADO OU NEGATIVO!");

  ed_barra->clear();
  Registra_Item();
  AtualizarDescontoTotal(Caixa, Venda);
  PassoFinal();
}

void TfrmVenda::PassoFinal() {
  grid->viewport()->update();
  if (Caixa.Ajustes().Touch && ManterTelaProd) {
    const int codigo = Ganchos.ProdutoConsulta ? Ganchos.ProdutoConsulta("") : 0;
    ManterTelaProd = codigo > 0;
    if (ManterTelaProd) {
      ed_barra->setText(QString::number(codigo));
      FocoCodigo();
      QTimer::singleShot(0, this, [this] { Application::Protect([this] { EntradaItem(); }); });
    }
  }
}

// ============================================================ editable fields

void TfrmVenda::ed_qtdeExit() {
  if (!ed_qtde->isReadOnly() || !ed_unitario->isReadOnly())
    ed_total_item->SetValue(ValorBrutoItem(ed_unitario->Dinheiro(), ed_qtde->Value(), Casas()));
}

void TfrmVenda::ed_unitarioExit() { ed_qtdeExit(); }

void TfrmVenda::ed_total_itemKeyPress() {
  if (ItemDigitado.Barra.empty()) return RecusaItem("ERRO! CÓDIGO EM BRANCO!");
  const Currency unitario = ed_unitario->Dinheiro(), digitado = ed_total_item->Dinheiro();
  if (unitario <= 0 || ed_qtde->Value() <= 0 || digitado <= 0)
    return RecusaItem("TOTAL NÃO PODE SER ZERADO OU NEGATIVO!");
  ed_barra->clear();
  if (Caixa.Ajustes().MudaTotal) {
    // The quantity that gives the typed total at this price; the steps of
    // 0.001 end at the first one that reaches or passes it.
    double qtde = RoundABNT(digitado.ToDouble() / unitario.ToDouble(), 3);
    const int casas = Casas();
    Currency total = ValorBrutoItem(unitario, qtde, casas);
    const auto texto = [this, casas](Currency v) { return formatfloat(FormatoGrade(Venda.CasasExibidas), v, casas); };
    if (texto(total) != texto(digitado)) {
      const bool sobe = digitado > total;
      while (texto(total) != texto(digitado)) {
        qtde = RoundABNT(qtde + (sobe ? 0.001 : -0.001), 3);
        total = ValorBrutoItem(unitario, qtde, casas);
        if (sobe ? total >= digitado : total <= digitado) break;
      }
    }
    ItemDigitado.Qtde = qtde;
    ItemDigitado.Total = total;
    ed_qtde->SetValue(qtde);
  } else {
    ItemDigitado.Qtde = ed_qtde->Value();
    ItemDigitado.Total = digitado;
  }
  ItemDigitado.Desconto = 0;
  ItemDigitado.Acrescimo = 0;
  // Set against the product's price to the cent, as the cashier sees both.
  if (Caixa.Ajustes().MudaUnitario && unitario.Rounded(2) != ItemDigitado.Preco.Rounded(2)) {
    const Currency preco = unitario;
    if (preco > ItemDigitado.Preco) {
      ItemDigitado.Acrescimo = preco - ItemDigitado.Preco;
    } else {
      ItemDigitado.Desconto = ItemDigitado.Preco - preco;
      // Only a discount past the maximum waits for the supervisor.
      if (Caixa.Ajustes().SenhaDesconto == 1 && ItemDigitado.Desconto > 0 &&
          (Caixa.Ajustes().DescontoMaximo <= 0 ||
           DescontoAcimaDoMaximo(ItemDigitado.Desconto, ItemDigitado.Preco, Caixa.Ajustes().DescontoMaximo))) {
        if (!TfrmSenha_Supervisor::Autoriza(this)) return;
      }
    }
  }
  Registra_Item();
}

// ============================================================ registration

namespace {

// The product the lookup left in the item being typed.
TProduto ProdutoDoItem(const TItemDigitado& item) {
  TProduto p;
  p.Codigo = IntToStr(item.Codigo);
  p.Nome = item.Nome;
  p.Barra = item.Barra;
  p.Unidade = item.Unidade;
  p.CST = item.CST;
  p.Grupo = item.Grupo;
  p.SubGrupo = item.SubGrupo;
  p.Tamanho = item.Tamanho;
  p.Cor = item.Cor;
  p.Aliquota = item.Aliquota;
  p.Custo = item.Custo;
  p.Estoque = item.Estoque;
  p.Grade = item.Grade;
  return p;
}

}  // namespace

void TfrmVenda::Registra_Item() {
  MostraLogo();
  const TItemAdicionado r = AdicionaItem(Caixa, Venda, Venda.Numero, ProdutoDoItem(ItemDigitado),
                                         {ItemDigitado.Qtde, ItemDigitado.Preco, ItemDigitado.Total});
  if (!r.Adicionado()) {
    MostraRecusa(r.Recusa);
    return;
  }
  grid->SelecionaUltima();
  FocoCodigo();
  // The item is painted whole once its key returns, not once here and again
  // for its totals.
  MostraDisplay(ItemDigitado.Nome, clWhite);
  Imprime_display_teclado(lb_produto->text().toStdString(),
                          FormatFloat("###,###,##0.000", ItemDigitado.Qtde) + " x R$ " +
                              FormatFloat("###,###,##0.000", ItemDigitado.Preco) + " = R$ " +
                              formatfloat(FormatoValor(Venda.CasasExibidas), ItemDigitado.Total, Casas()));
  AtualizaTotais();
  ed_barra->clear();
}

// ============================================================ scale and search

void TfrmVenda::AcionaBalana1Click() {
  if (balanca().Modelo() == balNenhum) return;
  try {
    balanca().SetAtivo(true);
  } catch (const std::exception&) {
  }
  FBalancaLigada = true;
  timer_balanca->start();
}

void TfrmVenda::timer_balancaTimer() {
  // The reading pumps messages: no tick runs inside another.
  timer_balanca->stop();
  try {
    FPesagem = LePesagem(Caixa.Ajustes().TempoBalanca, FPesagem);
  } catch (const std::exception&) {
    FPesagem.Peso = 0;
  }
  Imprime_display("Peso: " + FormatFloat("###,###,##0.000", FPesagem.Peso), clYellow);
  if (FBalancaLigada) timer_balanca->start();
}

void TfrmVenda::PesquisaProdutos1Click() {
  if (!Ganchos.ProdutoConsulta) {
    LogGancho("TfrmProduto_consulta");
    return;
  }
  const int codigo = Ganchos.ProdutoConsulta(ed_barra->text().toStdString());
  if (codigo <= 0) return;
  ed_barra->setText(QString::number(codigo));
  FocoCodigo();
  // On a touch till the product screen comes back after this item.
  ManterTelaProd = true;
  EntradaItem();
}
