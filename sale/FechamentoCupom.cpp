#include "sale/FechamentoCupom.h"

#include <functional>
#include <string>
#include <vector>

#include "app/ArquivoLog.h"
#include "app/funcoes.h"
#include "fiscal/base/VexoUtil.h"
#include "sale/BloqueioEntrada.h"
#include "sale/LinhasDoCupom.h"
#include "sale/PassosDaVenda.h"
#include "sale/RecuperacaoVenda.h"
#include "sale/TotaisVenda.h"
#include "sale/UFuncoes.h"

namespace {

// A step of the closing on paper: noted with the receipt's printout (the
// receipt of a till stopped after it goes on from there), then with the
// sale's recovery row.
void NoPapel(const TCaixaDaVenda& caixa, const TVendaAberta& venda, bool& feito, const std::string& passo) {
  feito = true;
  Imp_Marca(caixa, caixa.Ajustes().Impressora, passo);
  PassoDaVenda(venda.NumeroVenda, (PASSO_NO_PAPEL + passo).c_str());
  MarcaNoPapel(caixa.Banco(), passo);
}

// A printer step's answer as the closing reads it: "OK", or why it failed
// (a port that cannot be opened or written raises).
std::string NaImpressora(const std::function<std::string()>& passo) {
  try {
    return passo();
  } catch (const std::exception& e) {
    return e.what();
  }
}

// The receipt's footer, below the payment, as the paper prints it and the
// screen's copy shows it: what the sale came from (the imported document,
// the fuel dispensing, the table), a rule, the seller, the customer and the
// vehicle, as the sale and its customer ask. A blank line (empty) is the
// paper's spacing.
std::vector<std::string> RodapeDoFechamento(const TVendaAberta& venda) {
  const TClienteVenda& cli = venda.Cliente;
  const std::string origem = venda.Origem.Rodape() + venda.RodapePosto + venda.RodapeMesa;
  // A consumer identified apart (CPF and name) leaves the customer's block
  // out. The customer an imported document (a pre-sale...) brought is no
  // such consumer, though its CPF and name are the consumer's too: the
  // block names it, as the receipt's PDF does.
  const bool consumidorAParte = !cli.ConsumidorCPF.empty() && !cli.Importado;
  const bool cliente = !cli.Nome.empty() && (!consumidorAParte || cli.ConsumidorNome.empty());
  // A consumer's CPF taken apart gives way to the vehicle.
  const bool cpf = cliente && (!consumidorAParte || !venda.CadastraPlaca);
  const bool veiculo = venda.CadastraPlaca;

  std::vector<std::string> linhas;
  // The origin's line, blank when there is none, above the rule; a footer
  // of nobody's sale keeps no blank line there.
  if (!origem.empty() || !cli.Nome.empty() || veiculo) linhas.push_back(origem);
  linhas.push_back(std::string(48, '-'));
  if (venda.Vendedor.Identificado)
    linhas.push_back("Vendedor " +
                     PadRight(FormatFloat("000", venda.Vendedor.Codigo) + " - " + venda.Vendedor.Nome, 37));
  if (cliente) {
    linhas.push_back("Cliente: " + PadRight(cli.Nome, 37));
    linhas.push_back("Enderec: " + PadRight(cli.Endereco, 37));
    linhas.push_back("Cida/UF: " + PadRight(cli.Cidade + " " + cli.UF, 37));
  }
  if (cpf) linhas.push_back("CPF....: " + PadRight(cli.CPF, 37));
  if (veiculo)
    linhas.push_back("Placa..: " + PadRight(cli.Placa, 10) + "KM: " + PadRight(cli.Km, 10) + "VD: " +
                     PadRight(cli.Vendedor, 17));
  // No customer nor vehicle below the rule: a blank line closes it.
  if (!cliente && !veiculo) linhas.push_back("");
  return linhas;
}

}  // namespace

bool ImprimeFechamento(const TCaixaDaVenda& caixa, TVendaAberta& venda, TTelaDaVenda& tela) {
  const TAjustesVenda& ajustes = caixa.Ajustes();
  const TImpressoraCaixa& impressora = ajustes.Impressora;
  const int casas = ajustes.CasasDecimais;
  // A money value right-aligned to `n` characters, shown with the sale's
  // places.
  auto J = [casas, &venda](Currency valor, int n) {
    return PadLeft(formatfloat(FormatoValor(venda.CasasExibidas), valor, casas), n);
  };
  // Given up, the sale stays open with its document and what is on paper,
  // CONFIRMAR going on from the step that failed: the printer's answer on
  // the message line, the step with it in the log and in the order
  // module's answer.
  auto desiste = [&tela, &venda](const std::string& erro, const std::string& resposta) {
    const std::string causa = erro + " Mensagem: " + resposta;
    RegistraNoLog("Fechamento da venda " + venda.NumeroVenda + " interrompido: " + causa);
    tela.FechamentoInterrompido(causa);
    // CONFIRMAR focused first: its own prompt does not cover the answer.
    tela.LiberaConfirmar(true);
    tela.Mensagem(resposta, TTomMensagem::Erro);
    BlockInput(false);
    return false;
  };
  // A printer step tried again for as long as the cashier asks, after it
  // failed: its last answer.
  auto tenta = [&tela](const std::function<std::string()>& passo, const std::string& erro) {
    for (;;) {
      const std::string resposta = NaImpressora(passo);
      if (resposta == "OK" || !tela.TentaOutraVez(erro + "\rMensagem: " + resposta)) return resposta;
    }
  };
  // A step of the receipt itself: false once given up.
  auto imprime = [&](const std::function<std::string()>& passo, const std::string& erro) {
    const std::string resposta = tenta(passo, erro);
    return resposta == "OK" || desiste(erro, resposta);
  };
  auto linha = [&venda](const std::string& texto) { venda.Itens.Adiciona(LinhaDeTexto(texto, 0)); };
  const std::string regua(62, '-');
  // Every figure from the sale's rounded totals: the items at their prices,
  // all discounts and surcharges, what is to pay.
  const TAjustesItens itens = AjustesItens(venda.Itens, casas);
  const TPagamentoVenda& pagamento = venda.Pagamento;
  // What the forms of store credit pay: the receipt leaves room for a
  // signature, and the credit-sale voucher is printed.
  const Currency crediario = pagamento.Soma(pagamento.Regras.Formas.Tipos[tpCrediario]);
  const Currency pagar = pagamento.TotalPagar;

  // 1. Totals.
  if (!venda.bTotalizado) {
    // The receipt up to here is the items': a stop within the block prints
    // it again from its start.
    Imp_Marca(caixa, impressora, "ITENS");
    const std::string resposta = NaImpressora([&] {
      return Imp_Inicia_Fechamento(caixa, impressora, itens.Subtotal, venda.rTotal_Desconto, venda.rTotal_Acrescimo,
                                   pagar);
    });
    if (resposta != "OK") return desiste("Erro no ECF!", resposta);
    // Marked once the block is on paper: a sale cut off before that prints
    // it when it is finished.
    NoPapel(caixa, venda, venda.bTotalizado, "TOTALIZADO");
    tela.FechamentoTotalizado();
    tela.Mensagem("Iniciando o fechamento do Cupom...", TTomMensagem::Normal);
    linha(regua);
    // The screen lists the items after their own discounts: the sale's
    // discount or surcharge follows.
    const Currency desconto = Arredonda(venda.rTotal_Desconto - itens.Desconto, casas);
    const Currency acrescimo = Arredonda(venda.rTotal_Acrescimo - itens.Acrescimo, casas);
    if (desconto > 0 || acrescimo > 0) {
      linha(PadRight("</i><b>TOTAL DOS PRODUTOS R$", 52) + J(venda.rTotal_Venda, 10) + "</b>");
      if (desconto > 0)
        linha(PadRight("</b></i><FONT color=\"#FF0000\">DESCONTO R$", 75) + J(-desconto, 10) + "</FONT></b></i>");
      if (acrescimo > 0) linha(PadRight("</b></i>ACRÉSCIMO R$", 53) + J(acrescimo, 10) + "</b></i>");
      linha(std::string(40, ' ') + std::string(16, '-'));
    }
    linha(PadRight("<b></i>T O T A L   D O   C U P O M   R$", 52) + J(pagar, 10) + "</b>");
    tela.MostraUltimaLinha();
    tela.MostraAvanco();
  }

  // 2. One line per payment form.
  bool* pagos[] = {&venda.bPago1, &venda.bPago2, &venda.bPago3};
  for (int f = 1; f <= 3; ++f) {
    const std::string& nome = pagamento.Nome(f);
    const Currency valor = pagamento.Valor(f);
    if (*pagos[f - 1] || valor <= 0) continue;
    if (!imprime([&] { return Imp_Forma_Pgto(caixa, impressora, nome, valor); }, "Erro ao lançar o " + nome + "!"))
      return false;
    linha("</b></i>" + PadRight(AnsiUpperCase(nome), 45) + J(valor, 10) + "</b></i>");
    NoPapel(caixa, venda, *pagos[f - 1], "PAGO" + IntToStr(f));
    tela.MostraAvanco();
  }

  // 3. The change.
  const Currency troco = pagamento.Troco;
  if (troco > 0) {
    linha(PadRight("</b></i><FONT color=\"#FF0000\">T R O C O   R$", 75) + J(troco, 10) + "</b></i></FONT>");
    tela.MostraAvanco();
  }

  // 4. The footer, which ends the receipt: once (a sale finished again,
  // after a stop or a record that failed, has it on paper already).
  const std::vector<std::string> rodape = RodapeDoFechamento(venda);
  std::string mensagem;
  for (const std::string& l : rodape) mensagem += (&l == &rodape.front() ? "" : "\n") + l;
  if (!venda.bFinalizado) {
    if (!imprime(
            [&] {
              return Imp_Termina_Fechamento(caixa, impressora, mensagem, pagamento.Totalizador, troco,
                                            crediario > Currency());
            },
            "Erro no ECF!"))
      return false;
    NoPapel(caixa, venda, venda.bFinalizado, "FINALIZADO");
  }
  // Ended once its end is noted: a receipt a stopped till left at its end
  // (whose footer is not printed again) ends here too.
  if (!imprime([&] { return Imp_Fecha_Cupom(caixa, impressora); }, "Erro no ECF!")) return false;

  // 5. The footer's lines on the screen's copy, as printed.
  for (const std::string& l : rodape)
    if (!l.empty()) linha(LinhaSimples(l));
  linha("              Obrigado!!! Volte Sempre!!!               ");

  // 6.
  try {
    tela.MostraUltimaLinha();
  } catch (const std::exception&) {
  }
  tela.MostraAvanco();
  venda.bFinalizado = true;

  // 7. The credit-sale voucher.
  TComprovanteCrediario& comprovante = venda.Crediario;
  comprovante = TComprovanteCrediario();
  if (ajustes.CadastraCrediario && crediario > Currency() && ajustes.ComprovanteCrediario == 1) {
    tela.Mensagem("Aguarde! Imprimindo Comprovante...", TTomMensagem::Normal);
    std::string resposta = tenta([&] { return Imp_Abre_Gerencial(caixa, impressora, PadRight("CREDIÁRIO", 48)); },
                                 "Não foi possível abrir o comprovante de Crediário");
    comprovante.COO = venda.Numero;
    comprovante.GNF = venda.Contadores.GNF;
    comprovante.GRG = venda.Contadores.GRG;
    if (resposta == "OK" && ajustes.ComprovanteCrediarioProduto == 1) {
      // A line that fails ends the voucher there.
      auto usa = [&](const std::string& texto) {
        if (resposta == "OK") resposta = NaImpressora([&] { return Imp_Usa_Gerencial(caixa, impressora, texto); });
      };
      usa(PadCenter("S E G U N D A   V I A    D O    C U P O M", 48));
      usa(PadCenter("No: " + venda.Numero + " Data:" + FormatDateTime("dd/mm/yyyy", ajustes.Data) +
                        " Hora:" + FormatDateTime("hh:nn:ss", Now()),
                    48));
      usa(std::string(48, '-'));
      usa("Item Codigo        Descricao");
      usa("                    Qtde Un.  Vl.Unit    Vl.Item");
      usa(std::string(48, '-'));
      for (const TItemVenda& l : venda.Itens.Linhas()) {
        if (!l.Ativo()) continue;
        usa(PadLeft(l.Item, 3, U'0') + " " + PadLeft(IntToStr(l.Codigo), 13, U'0') + " " + PadRight(l.Produto, 30));
        usa(std::string(14, ' ') + PadLeft(FormatFloat("###,###,##0.000", l.Qtde), 10) + PadRight(l.Unidade, 2) + " " +
            PadLeft(FormatFloat("###,###,##0.000", l.Preco.ToDouble()), 10) +
            J(ValorBrutoItem(l.Preco, l.Qtde, casas), 11));
        if (l.Desconto > 0) usa("              Desconto:  -" + J(l.Desconto, 8));
        if (l.Acrescimo > 0) usa("              Acréscimo: +" + J(l.Acrescimo, 8));
      }
      usa(std::string(48, '-'));
      usa("                   Subtotal do Cupom:" + J(itens.Subtotal, 11));
      usa("                            Desconto:" + J(venda.rTotal_Desconto, 11));
      usa("                           Acrescimo:" + J(venda.rTotal_Acrescimo, 11));
      usa("                      Total do Cupom:" + J(pagar, 11));
      usa(std::string(48, '-'));
      for (int f = 1; f <= 3; ++f)
        if (!pagamento.Nome(f).empty())
          usa(PadRight(pagamento.Nome(f) + ":", 20) + " " + J(pagamento.Formas[f - 1].Valor, 11));
      usa(" ");
      usa(" ");
    }
    if (resposta != "OK") {
      tela.Mensagem("Erro na impressaão do crediário!", TTomMensagem::Erro);
    } else {
      comprovante.Fechado = tenta([&] { return Imp_Fecha_Comprovante(caixa, impressora); },
                                  "Não foi possível finalizar o comprovante de Crediário!") == "OK";
    }
  }
  return true;
}
