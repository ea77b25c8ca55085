// The closed sale written to the database: the rest of the non-fiscal
// receipt and the credit-sale voucher printed first, then the sale header
// with its document, its items, payment forms, voucher row and customer, the
// imported records closed, and the copies for the web upload.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QString>

#include <filesystem>

#include "app/Aplicacao.h"
#include "app/ArquivoLog.h"
#include "app/Dialogos.h"
#include "app/Estado.h"
#include "app/funcoes.h"
#include "app/Posto.h"
#include "app/modulo.h"
#include "fiscal/base/VexoUtil.h"
#include "fiscal/nfe/VexoNFe.h"
#include "sale/BloqueioEntrada.h"
#include "sale/DocumentoVenda.h"
#include "sale/GradeVenda.h"
#include "sale/UFuncoes.h"
#include "sale/Troca.h"
#include "sale/ImportacaoRetaguarda.h"
#include "sale/venda.h"

namespace {

// A money value right-aligned to `n` characters.
std::string J(double valor, int n) { return PadLeft(formatfloat(fCasasDecimais, valor), n); }

// The printer's answer: "OK", or what went wrong.
bool Pergunta(const std::string& texto) {
  BlockInput(false);
  return MessageBox(texto, "Erro", TBotoesMensagem::bmSimNao, TIconeMensagem::imErro) == TRespostaMensagem::rmSim;
}

// The voucher of a credit sale as it was printed (its management report).
struct TComprovanteCrediario {
  // Set once Imp_Fecha_Gerencial answers anything but "ERRO". GravaVenda writes the NAO_FISCAL row
  // only when it is true, so a voucher that opened and never closed leaves no record.
  bool Fechado = false;
  std::string COO, GNF, GRG;
};
// Carries the voucher from ImprimeFechamento, which fills it, to GravaVenda, which records it.
// ImprimeFechamento empties it before its voucher step, so a sale without a voucher does not
// record the one before it.
TComprovanteCrediario comprovante;

}  // namespace

// ============================================================ the closing printout

bool TfrmVenda::ImprimeFechamento() {
  // The closing can be resumed. A false return means the cashier gave up on a printer error, and
  // bTotalizado and bPago1 to bPago3 keep what is already on paper, so the next call skips those
  // blocks and goes on from the one that failed.
  const std::string porta = sPortaNaoFiscal;
  auto desiste = [this](const std::string& resposta) {
    // CONFIRMAR focused first: its own prompt does not cover the answer.
    bt_confirmar_fechamento->setEnabled(true);
    // The button has to be enabled before this: Qt gives no focus to a disabled widget.
    bt_confirmar_fechamento->setFocus();
    Imprime_display(resposta, clRed);
    BlockInput(false);
    return false;
  };
  // The screen's copy of the receipt goes into Venda.Itens, the same list that holds the items
  // sold. Code that walks the list must therefore pick its lines by type, as GravaItens does with
  // tlItem and tlCancelado.
  auto linha = [this](const std::string& texto) {
    Venda.Itens.Adiciona(LinhaDeTexto(texto, 0));
  };
  auto rolaGrade = [this] {
    grid->SelecionaUltima();
    grid->setFocus();
  };
  // Parentheses, not braces: std::string{62, '-'} would be a text of two characters instead of a
  // ruler of 62 dashes.
  const std::string regua(62, '-');
  // Every figure from the sale's rounded totals: the items at their prices,
  // all discounts and surcharges, what is to pay.
  const TAjustesItens itens = AjustesItens(Venda.Itens);
  const TPagamentoVenda& pagamento = Venda.Pagamento;
  // What the forms of store credit pay: the receipt leaves room for a
  // signature, and the credit-sale voucher is printed.
  const Currency crediario = pagamento.Soma(pagamento.Regras.Formas.Tipos[tpCrediario]);
  const double pagar = pagamento.TotalPagar.ToDouble();

  // 1. Totals.
  if (!Venda.bTotalizado) {
    // The printer gets the full discount and surcharge, those on items included, next to the
    // subtotal of the items before them. Only the screen's lines below take the items' own share
    // out.
    const std::string resposta =
        Imp_Inicia_Fechamento(porta, itens.Subtotal, Venda.rTotal_Desconto, Venda.rTotal_Acrescimo, pagar);
    if (resposta != "OK") return desiste(resposta);
    // Marked once the block is on paper: a sale cut off before that prints
    // it when it is finished.
    Venda.bTotalizado = true;
    frmmodulo->TEMP_EDIT("TOTALIZADO");
    pn_principal->setEnabled(true);
    Imprime_display("Iniciando o fechamento do Cupom...", clWhite);
    linha(regua);
    // The screen lists the items after their own discounts: the sale's
    // discount or surcharge follows.
    const double desconto = Arredonda(Venda.rTotal_Desconto - itens.Desconto);
    // With 7.00 of discount in all, 2.00 of it on items, the screen shows 5.00; with all 7.00 on
    // items the difference is 0 and no line is added. Surcharges work the same way. The rounding
    // keeps a leftover binary fraction from passing the tests for > 0 below.
    const double acrescimo = Arredonda(Venda.rTotal_Acrescimo - itens.Acrescimo);
    if (desconto > 0 || acrescimo > 0) {
      linha(PadRight("</i><b>TOTAL DOS PRODUTOS R$", 52) + J(Venda.rTotal_Venda, 10) + "</b>");
      if (desconto > 0)
        linha(PadRight("</b></i><FONT color=\"#FF0000\">DESCONTO R$", 75) + J(-desconto, 10) + "</FONT></b></i>");
      if (acrescimo > 0) linha(PadRight("</b></i>ACRÉSCIMO R$", 53) + J(acrescimo, 10) + "</b></i>");
      linha(std::string(40, ' ') + std::string(16, '-'));
    }
    linha(PadRight("<b></i>T O T A L   D O   C U P O M   R$", 52) + J(pagar, 10) + "</b>");
    rolaGrade();
    Application::ProcessMessages();
  }

  // 2. One line per payment form.
  bool* pagos[] = {&Venda.bPago1, &Venda.bPago2, &Venda.bPago3};
  // Forms are numbered from 1 to 3 in Nome, Valor and the "PAGO" marks, while the arrays start at
  // 0, hence f - 1.
  for (int f = 1; f <= 3; ++f) {
    const std::string& nome = pagamento.Nome(f);
    const double valor = pagamento.Valor(f).ToDouble();
    // Passes over a form printed by an earlier attempt, which would otherwise be on the receipt
    // twice, and a form with no value.
    if (*pagos[f - 1] || valor <= 0) continue;
    // Repeats until the printer takes the form or the cashier says no. The flag is set only after
    // "OK": if form 2 fails and the cashier gives up, the next call finds bPago1 true and starts
    // at form 2.
    for (;;) {
      const std::string resposta = Imp_Forma_Pgto(porta, nome, valor);
      if (resposta == "OK") {
        linha("</b></i>" + PadRight(AnsiUpperCase(nome), 45) + J(valor, 10) + "</b></i>");
        *pagos[f - 1] = true;
        frmmodulo->TEMP_EDIT("PAGO" + IntToStr(f));
        Application::ProcessMessages();
        break;
      }
      if (!Pergunta("Erro ao lançar o " + nome + "!\rMensagem: " + resposta + "\rDeseja tentar outra vez?"))
        return desiste(resposta);
    }
  }

  // 3. The change.
  const double troco = pagamento.Troco.ToDouble();
  // These lines only show the change on the screen; the printer receives it with the footer, in
  // Imp_Termina_Fechamento.
  if (troco > 0) {
    linha(PadRight("</b></i><FONT color=\"#FF0000\">T R O C O   R$", 75) + J(troco, 10) + "</b></i></FONT>");
    Application::ProcessMessages();
  }

  // 4. The footer.
  const std::string LF = "\n";
  // Built before the customer's lines further down clear sPosto_rodape and sMesa_Numero; after
  // that the texts are gone from the globals.
  const std::string P = Venda.Origem.Rodape() + sPosto_rodape + sMesa_Numero;
  const std::string D = std::string(48, '-') + LF;
  // The flag reads backwards: 0 is the value that prints the seller, here, in the screen's copy
  // below and in GravaVenda's choice of seller. Code 7 is printed as "007 - " and the name.
  const std::string S = bIdentificarVendedor == 0
                            ? "Vendedor " + PadRight(FormatFloat("000", iVendedorCodigo) + " - " + sVendedorNome, 37) + LF
                            : "";
  const TClienteVenda& cli = Venda.Cliente;
  const std::string C = "Cliente: " + PadRight(cli.Nome, 37) + LF + "Enderec: " + PadRight(cli.Endereco, 37) + LF +
                        "Cida/UF: " + PadRight(cli.Cidade + " " + cli.UF, 37);
  const std::string CPF = LF + "CPF....: " + PadRight(cli.CPF, 37);
  const std::string V = "Placa..: " + PadRight(cli.Placa, 10) + "KM: " + PadRight(cli.Km, 10) + "VD: " +
                        PadRight(cli.Vendedor, 17);
  // A consumer identified apart (CPF and name) leaves the customer's block
  // out. The customer an imported document (a pre-sale...) brought is no
  // such consumer, though its CPF and name are the consumer's too: the
  // block names it, as the receipt's PDF does.
  std::string mensagem;
  // Four cases. No customer name: no customer block. A name without a consumer CPF, or an imported
  // customer: the block with its CPF, and the plate line if plates are kept. A consumer CPF
  // without a consumer name: the block, ending in the plate line or else the CPF. Both consumer
  // fields: no block, only the plate line if plates are kept.
  if (cli.Nome.empty())
    mensagem = bCadastra_Placa ? P + LF + D + S + V : P + D + S;
  else if (cli.ConsumidorCPF.empty() || cli.Importado)
    mensagem = P + LF + D + S + C + CPF + (bCadastra_Placa ? LF + V : "");
  else if (cli.ConsumidorNome.empty())
    mensagem = bCadastra_Placa ? P + LF + D + S + C + LF + V : P + LF + D + S + C + CPF;
  else
    mensagem = P + LF + D + S + (bCadastra_Placa ? V : "");
  for (;;) {
    const std::string resposta =
        Imp_Termina_Fechamento(porta, mensagem, pagamento.Totalizador.ToDouble(), troco, crediario > Currency());
    if (resposta == "OK") {
      // The receipt is finished from here on. What follows is the screen's copy and the voucher,
      // and no answer of the printer there makes the method return false.
      Venda.bFinalizado = true;
      frmmodulo->TEMP_EDIT("FINALIZADO");
      break;
    }
    if (!Pergunta("Erro no ECF!\rMensagem: " + resposta + "\rDeseja tentar outra vez?")) return desiste(resposta);
  }

  // 5. The customer's lines on the screen's copy.
  linha(regua);
  if (!cli.Nome.empty()) {
    sPosto_rodape.clear();
    sMesa_Numero.clear();
    if (bIdentificarVendedor == 0)
      linha("Vended. " + PadRight(FormatFloat("000", iVendedorCodigo) + " - " + sVendedorNome, 47));
    // The label's 8 characters and the 47 of the text make 55 columns, the width of the amount
    // lines above (45 and 10).
    linha("Cliente " + PadRight(cli.Nome, 47));
    linha("Endere: " + PadRight(cli.Endereco, 47));
    linha("Cid/UF: " + PadRight(cli.Cidade + "/" + cli.UF + " " + cli.CEP, 47));
    linha("CPF...: " + PadRight(cli.CPF, 47));
    if (bCadastra_Placa)
      linha("Placa.: " + PadRight(cli.Placa + "  Km: " + cli.Km + "  Vendedor: " + cli.Vendedor, 47));
    linha(regua);
  }
  linha("              Obrigado!!! Volte Sempre!!!               ");

  // 6.
  try {
    // Scrolling and focus matter only to the screen. The receipt is already on paper, so an
    // exception here must not keep the sale from being recorded.
    rolaGrade();
  } catch (const std::exception&) {
  }
  Application::ProcessMessages();
  Venda.bFinalizado = true;

  // 7. The credit-sale voucher.
  comprovante = TComprovanteCrediario();
  // Three conditions together: credit sales are in use, some of this sale is paid with store
  // credit, and the till is set to print the voucher.
  if (bCadastra_Crediario && crediario > Currency() && iComprovente_Crediario == 1) {
    Imprime_display("Aguarde! Imprimindo Comprovante...", clWhite);
    std::string resposta;
    for (;;) {
      resposta = Imp_Abre_Gerencial(porta, PadRight("CREDIÁRIO", 48));
      // Copied right after the opening because these globals do not last: GravaVenda puts the
      // sale's own number back into sNumero_Cupom. A failed attempt fills the fields too, but
      // without Fechado they are not recorded.
      comprovante.COO = sNumero_Cupom;
      comprovante.GNF = sGNF;
      comprovante.GRG = sGRG;
      // Only "ERRO" leads to the question. Another answer leaves the loop at once, and unless it
      // is "OK" the voucher is neither filled nor closed, just reported on the display.
      if (resposta != "ERRO") break;
      if (!Pergunta("Não foi possível abrir o comprovante de Crediário\rMensagem: " + resposta +
                    "\rDeseja tentar outra vez?"))
        break;
    }
    // The second copy of the receipt is optional. Without it the report is still closed below, and
    // recorded, with nothing added to it here.
    if (resposta == "OK" && iComprovante_Crediario_produto == 1) {
      auto usa = [&](const std::string& texto) { Imp_Usa_Gerencial(porta, texto); };
      usa(PadCenter("S E G U N D A   V I A    D O    C U P O M", 48));
      usa(PadCenter("No: " + sNumero_Cupom + " Data:" + FormatDateTime("dd/mm/yyyy", dData_Sistema) +
                        " Hora:" + FormatDateTime("hh:nn:ss", Now()),
                    48));
      usa(std::string(48, '-'));
      usa("Item Codigo        Descricao");
      usa("                    Qtde Un.  Vl.Unit    Vl.Item");
      usa(std::string(48, '-'));
      for (const TItemVenda& l : Venda.Itens.Linhas()) {
        if (!l.Ativo()) continue;
        usa(PadLeft(l.Item, 3, U'0') + " " + PadLeft(IntToStr(l.Codigo), 13, U'0') + " " + PadRight(l.Produto, 30));
        // The item's value is printed before its discount and surcharge, which get lines of their
        // own below. That way the values add up to the subtotal, and the sale's totals then take
        // off or add the rest.
        usa(std::string(14, ' ') + PadLeft(FormatFloat("###,###,##0.000", l.Qtde), 10) + PadRight(l.Unidade, 2) + " " +
            PadLeft(FormatFloat("###,###,##0.000", l.Preco), 10) + J(ValorBrutoItem(l.Preco, l.Qtde), 11));
        if (l.Desconto > 0) usa("              Desconto:  -" + J(l.Desconto, 8));
        if (l.Acrescimo > 0) usa("              Acréscimo: +" + J(l.Acrescimo, 8));
      }
      usa(std::string(48, '-'));
      usa("                   Subtotal do Cupom:" + J(itens.Subtotal, 11));
      usa("                            Desconto:" + J(Venda.rTotal_Desconto, 11));
      usa("                           Acrescimo:" + J(Venda.rTotal_Acrescimo, 11));
      usa("                      Total do Cupom:" + J(pagar, 11));
      usa(std::string(48, '-'));
      for (int f = 1; f <= 3; ++f)
        if (!pagamento.Nome(f).empty())
          usa(PadRight(pagamento.Nome(f) + ":", 20) + " " + J(pagamento.Formas[f - 1].Valor.ToDouble(), 11));
      usa(" ");
      usa(" ");
    }
    if (resposta != "OK") {
      Imprime_display("Erro na impressaão do crediário!", clRed);
    } else {
      for (;;) {
        resposta = Imp_Fecha_Gerencial(porta);
        // Any answer but "ERRO" counts as closed, even one that is not "OK" and brings the
        // question up. Once set, the mark stays through further attempts.
        if (resposta != "ERRO") comprovante.Fechado = true;
        if (resposta == "OK") break;
        if (!Pergunta("Não foi possível finalizar o comprovante de Crediário!\rMensagem: " + resposta +
                      "\rDeseja tentar outra vez?"))
          break;
      }
    }
  }
  // True also when the voucher failed: the receipt itself is complete, and the sale has to be
  // recorded either way.
  return true;
}

// ============================================================ the records

std::string CPFConsumidorVenda(const TClienteVenda& cliente) {
  // The customer's own CPF comes first, trimmed; one made only of spaces counts as missing and
  // gives way to the consumer's, which is returned as it stands.
  return Trim(cliente.CPF).empty() ? cliente.ConsumidorCPF : Trim(cliente.CPF);
}

// Leaves two files in the "snd/" folder: the copy, and next to it a small XML with the customer's
// code. For "a.xml" they are "a.xml" and "a.xml.xml_adc"; for a cancelled sale, "a.xml.cancxml"
// and "a.xml.cancxml.xml_adc". A copy already there is overwritten. A failed copy throws before
// the second file is written, so the caller must be ready for it.
void TfrmVenda::SubirCupomWeb(const std::string& arquivo, bool cancelado, const std::string& codcli) {
  const std::string pasta = Application::Folder() + "snd/";
  ForceDirectories(pasta);
  const std::string copia = pasta + ExtractFileName(arquivo) + (cancelado ? ".cancxml" : "");
  std::error_code erro;
  std::filesystem::copy_file(arquivo, copia, std::filesystem::copy_options::overwrite_existing, erro);
  // With an error_code the copy reports its failure there instead of throwing filesystem_error, so
  // it is turned into an Exception that names both paths.
  if (erro) throw Exception("Não foi possível copiar " + arquivo + " para " + copia + ": " + erro.message());
  // The code is escaped because characters such as & or < in it would make the XML invalid.
  const std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CUPOMADC>\n  <codcli>" +
                          QString::fromStdString(codcli).toHtmlEscaped().toStdString() + "</codcli>\n</CUPOMADC>\n";
  WriteFileBytes(copia + ".xml_adc", xml);
}

namespace {

// The customer code of a record: null for none, or for a code the local
// customers table does not have (its record is never lost for it).
void ClienteOuNulo(TParam& p, const std::string& codigo) {
  // An empty or blank code is settled here without asking the database.
  if (Trim(codigo).empty()) {
    p.SetNull();
    return;
  }
  // IsInteger gives the number itself, not a yes or no: its result is what is searched for and
  // then stored. The search runs on Conexao_pdv, not on a connection handed in by the caller.
  TQuery q(&frmmodulo->Conexao_pdv, "select count(*) from cliente where codigo = :codigo");
  q.ParamByName("codigo").SetInteger(IsInteger(codigo));
  q.Open();
  if (q.Fields(0).AsInteger() > 0)
    p.SetInteger(IsInteger(codigo));
  else
    p.SetNull();
}

// Whether a sale header with this key already exists (another sale with the
// same number: the recovery row would be gone with this sale's own).
bool CupomExiste(const std::string& codigo) {
  TQuery q(&frmmodulo->Conexao_pdv, "select count(*) from cupom where codigo = :codigo");
  q.ParamByName("codigo").SetString(codigo);
  q.Open();
  return q.Fields(0).AsInteger() > 0;
}

}  // namespace

// Fills what the open sale and the number globals can tell. Totals, payment, change, seller and
// document are left to the caller, as GravaVenda does. The key is built from the globals at this
// moment, so the sale's number must be settled before the call.
TCupomVenda CupomDaVenda(const TVendaAberta& venda) {
  TCupomVenda cupom;
  cupom.Codigo = codifica_cupom();
  cupom.Numero = sNumero_Cupom;
  cupom.CCF = sNumero_contador_cupom;
  cupom.Hora = hHora_Cupom;
  cupom.QtdeItem = venda.iTotal_Itens;
  cupom.ValorProduto = venda.rTotal_Venda;
  cupom.Desconto = venda.rTotal_Desconto;
  cupom.Acrescimo = venda.rTotal_Acrescimo;
  cupom.Cliente = venda.Cliente;
  cupom.Supervisor = venda.Pagamento.Autorizacao.Supervisor;
  return cupom;
}

// Inserts one header on the caller's connection and neither starts nor commits a transaction: the
// caller decides what is saved along with it. Besides the fields of the cupom it reads the till's
// globals for the date, the printer's serial, the till, the operator and the order number.
void GravaCupom(TConnection& c, const TCupomVenda& cupom) {
  TQuery q(&c,
           "insert into cupom (codigo, numero, ccf, ECF, data, hora, qtde_item, valor_produto, Valor_Desconto, "
           "Valor_Acrescimo, valor_total, valor_pago, valor_troco, cod_cliente, cancelado, cpf_consumidor, "
           "nome_consumidor, cod_caixa, ecf_caixa, EX, WEB_EX, CANC_EX, cod_vendedor, cod_operador, NFCE_NUM, "
           "CHAVE_NFCE, NFCE_CANCELADA, NFCE_PROTOCOLO, OFFLINE, CHAVE_NFCE_OFF, NFCE_SERIE, NUMPED, COD_SUP_AUT) values "
           "(:codigo, :numero, :ccf, :ECF, :data, :hora, :qtde_item, :valor_produto, :Valor_Desconto, "
           ":Valor_Acrescimo, :valor_total, :valor_pago, :valor_troco, :cod_cliente, :cancelado, :cpf_consumidor, "
           ":nome_consumidor, :cod_caixa, '01', 0, 0, 1, :cod_vendedor, :cod_operador, :NFCE_NUM, :CHAVE_NFCE, "
           ":NFCE_CANCELADA, :NFCE_PROTOCOLO, :OFFLINE, :CHAVE_NFCE_OFF, :NFCE_SERIE, :NUMPED, :COD_SUP_AUT)");
  q.ParamByName("codigo").SetString(cupom.Codigo);
  q.ParamByName("numero").SetString(cupom.Numero);
  q.ParamByName("ccf").SetString(cupom.CCF);
  q.ParamByName("ECF").SetString(sECF_Serial);
  q.ParamByName("data").SetDateTime(dData_Sistema);
  q.ParamByName("hora").SetDateTime(cupom.Hora);
  q.ParamByName("qtde_item").SetInteger(cupom.QtdeItem);
  q.ParamByName("valor_produto").SetFloat(cupom.ValorProduto);
  q.ParamByName("Valor_Desconto").SetFloat(cupom.Desconto);
  q.ParamByName("Valor_Acrescimo").SetFloat(cupom.Acrescimo);
  q.ParamByName("valor_total").SetFloat(cupom.Total);
  q.ParamByName("valor_pago").SetFloat(cupom.Pago);
  q.ParamByName("valor_troco").SetFloat(cupom.Troco);
  ClienteOuNulo(q.ParamByName("cod_cliente"), cupom.Cliente.Codigo);
  q.ParamByName("cancelado").SetInteger(cupom.Cancelado);
  // Without ComConsumidor both columns are null, even if the customer has a CPF or a name.
  if (cupom.ComConsumidor) {
    q.ParamByName("cpf_consumidor").SetString(CPFConsumidorVenda(cupom.Cliente));
    q.ParamByName("nome_consumidor").SetString(LeftStrNativeString(cupom.Cliente.ConsumidorNome, 40));
  } else {
    q.ParamByName("cpf_consumidor").SetNull();
    q.ParamByName("nome_consumidor").SetNull();
  }
  q.ParamByName("cod_caixa").SetInteger(iNumCaixa);
  q.ParamByName("cod_vendedor").SetInteger(cupom.Vendedor);
  q.ParamByName("cod_operador").SetInteger(icodigo_Usuario);
  auto inteiroOuNulo = [&q](const char* campo, const std::optional<int>& valor) {
    if (valor)
      q.ParamByName(campo).SetInteger(*valor);
    else
      q.ParamByName(campo).SetNull();
  };
  inteiroOuNulo("NFCE_NUM", cupom.NFCeNum);
  inteiroOuNulo("NFCE_SERIE", cupom.NFCeSerie);
  // Supervisor 0 means that nobody authorized the sale, and it is stored as null rather than as
  // code 0.
  inteiroOuNulo("COD_SUP_AUT", cupom.Supervisor ? std::optional<int>(cupom.Supervisor) : std::nullopt);
  const TDocumentoVenda& doc = cupom.Documento;
  // An empty Tipo means a sale without a fiscal document: its five columns are null. The
  // document's number and series are bound above and do not depend on this test.
  if (doc.Tipo.empty()) {
    for (const char* campo : {"CHAVE_NFCE", "NFCE_CANCELADA", "NFCE_PROTOCOLO", "OFFLINE", "CHAVE_NFCE_OFF"})
      q.ParamByName(campo).SetNull();
  } else {
    q.ParamByName("CHAVE_NFCE").SetString(doc.Chave);
    q.ParamByName("NFCE_CANCELADA").SetString("N");
    q.ParamByName("NFCE_PROTOCOLO").SetString(doc.Protocolo);
    q.ParamByName("OFFLINE").SetInteger(doc.Offline);
    q.ParamByName("CHAVE_NFCE_OFF").SetString(doc.ChaveOff);
  }
  q.ParamByName("NUMPED").SetInteger(iModuloNumeroPedido);
  q.ExecSQL();
}

namespace {

// The values an item row has both in the sale's records and in its recovery
// copy.
void DefineValoresItem(TQuery& q, const TItemVenda& l) {
  // The query must have a parameter for each name below; item number, key, cancellation and
  // dispensing are left to the caller. The subtotal is worked out from price and quantity, while
  // the total is taken from the line as it stands. 3 units at 2.50 with 0.50 off are stored as
  // subtotal 7.50 and discount 0.50, next to the line's own total.
  q.ParamByName("cod_produto").SetInteger(l.Codigo);
  q.ParamByName("unidade").SetString(l.Unidade);
  q.ParamByName("qtde").SetFloat(l.Qtde);
  q.ParamByName("valor_unitario").SetFloat(l.Preco);
  q.ParamByName("valor_custo").SetFloat(l.PrecoCusto);
  q.ParamByName("valor_subtotal").SetFloat(ValorBrutoItem(l.Preco, l.Qtde));
  q.ParamByName("valor_desconto").SetFloat(l.Desconto);
  q.ParamByName("valor_acrescimo").SetFloat(l.Acrescimo);
  q.ParamByName("valor_total").SetFloat(l.Total);
  q.ParamByName("cst").SetString(l.CST);
  q.ParamByName("aliquota").SetFloat(l.Aliquota);
  q.ParamByName("tamanho").SetString(l.Tamanho);
  q.ParamByName("cor").SetString(l.Cor);
  q.ParamByName("grade").SetInteger(l.Grade);
  q.ParamByName("grade_codbarras").SetString(l.CodigoBarras);
  q.ParamByName("cod_totalizador").SetString(CodTotalizador(l.CST, l.Aliquota));
}

}  // namespace

void GravaItemTemp(TConnection& c, const std::string& cupom, const TItemVenda& linha, const std::string& sufixo) {
  const int item = IsInteger(linha.Item);
  // 0 for a line in force, 2 for a cancelled line of type tlDesconto, 1 for any other cancelled
  // line.
  const int cancelado = linha.Cancelado == 0 ? 0 : linha.Tipo == tlDesconto ? 2 : 1;
  TQuery q(&c,
           "insert into cupom_item_temp (codigo, cod_cupom, item, cod_produto, unidade, qtde, valor_unitario, "
           "valor_custo, valor_subtotal, valor_desconto, valor_acrescimo, valor_total, cst, aliquota, cancelado, "
           "tamanho, cor, GRADE, GRADE_CODBARRAS, cod_totalizador, NUMABAST, PRODUTO) values (:codigo, :cod_cupom, "
           ":item, :cod_produto, :unidade, :qtde, :valor_unitario, :valor_custo, :valor_subtotal, :valor_desconto, "
           ":valor_acrescimo, :valor_total, :cst, :aliquota, :cancelado, :tamanho, :cor, :grade, :grade_codbarras, "
           ":cod_totalizador, :NUMABAST, :PRODUTO)");
  // The suffix is part of the key, so one item number can have more than one row here as long as
  // the suffixes differ.
  q.ParamByName("codigo").SetString(codifica_item(item) + sufixo);
  q.ParamByName("cod_cupom").SetString(cupom);
  q.ParamByName("item").SetInteger(item);
  q.ParamByName("cancelado").SetInteger(cancelado);
  // The fuel dispensing the item took, and its name as sold (an imported
  // item's, or a product the till's stock no longer has).
  q.ParamByName("NUMABAST").SetInteger(IsInteger(linha.Abastecimento));
  q.ParamByName("PRODUTO").SetString(LeftStrNativeString(linha.Produto, 100));
  DefineValoresItem(q, linha);
  q.ExecSQL();
}

// Writes the items under the sale's key K, using one query whose parameters are all set again for
// each row. Like GravaCupom it runs inside the caller's transaction.
void GravaItens(TConnection& c, const TItensVenda& itens, const std::string& K, bool vendaCancelada) {
  TQuery item(&c,
              "insert into cupom_item (ex, codigo, cod_cupom, item, cod_produto, unidade, qtde, valor_unitario, "
              "valor_custo, valor_subtotal, valor_desconto, valor_acrescimo, valor_total, cst, aliquota, cancelado, "
              "tamanho, cor, grade, grade_codbarras, NUMABAST, cod_totalizador) values (0, :codigo, :cod_cupom, "
              ":item, :cod_produto, :unidade, :qtde, :valor_unitario, :valor_custo, :valor_subtotal, "
              ":valor_desconto, :valor_acrescimo, :valor_total, :cst, :aliquota, :cancelado, :tamanho, :cor, "
              ":grade, :grade_codbarras, :NUMABAST, :cod_totalizador)");
  std::vector<int> gravados;
  for (const TItemVenda& l : itens.Linhas()) {
    // Leaves out the other lines of the list, such as the text lines ImprimeFechamento adds for
    // the screen.
    if (l.Tipo != tlItem && l.Tipo != tlCancelado) continue;
    const int numero = IsInteger(l.Item);
    // One row per item number: the key comes from the number, so a second line with the same one
    // would repeat it. Of two lines numbered 3, the first in the list is stored.
    if (std::find(gravados.begin(), gravados.end(), numero) != gravados.end()) continue;
    gravados.push_back(numero);
    item.ParamByName("codigo").SetString(codifica_item(numero));
    item.ParamByName("cod_cupom").SetString(K);
    item.ParamByName("item").SetInteger(numero);
    // In a cancelled sale every item is stored as cancelled, whatever its own state; otherwise the
    // line's own mark is kept.
    item.ParamByName("cancelado").SetInteger(vendaCancelada ? 1 : l.Cancelado);
    DefineValoresItem(item, l);
    item.ParamByName("NUMABAST").SetInteger(IsInteger(l.Abastecimento));
    item.ExecSQL();
  }
}

// The document and the voucher's key are taken first, before the number globals change. Everything
// up to the commit is saved together or not at all; a failure is thrown on to the caller after the
// rollback. The rollback does not restore the globals: a new number given to the sale stays in
// them.
void GravaVenda(TConnection& c, const TVendaAberta& venda) {
  const TDocumentoVenda doc = DocumentoVenda::Ler();
  // The key the open sale took its voucher under.
  const std::string reserva = codifica_cupom();
  // Opening the voucher's report may have left another number here, and the keys below must be
  // built from the sale's.
  sNumero_Cupom = sNumero_Venda;
  c.StartTransaction();
  try {
    // A number another sale already took: the sequence's next number.
    for (int tentativa = 0; CupomExiste(codifica_cupom()); ++tentativa) {
      // Each new number is checked again by the loop's condition. Up to ten are tried; if the
      // tenth is taken as well, or the sequence gives nothing from 1 up, the sale is not saved and
      // the exception says so.
      const double n = Max("");
      if (n < 1 || tentativa >= 10) throw Exception("Não foi possível obter um número livre para a venda");
      std::string numero = Zerar(FormatFloat("0", n), 5), contador = numero;
      // A number of exactly five characters gets a 9 in front: 123 becomes "00123" and then
      // "900123". A longer one, such as 123456, stays as it is.
      if (LengthNativeString(numero) == 5) numero = "9" + numero;
      if (LengthNativeString(contador) == 5) contador = "9" + contador;
      RegistraNoLog("Venda " + sNumero_Venda + ": número já usado por outra venda, gravada como " + numero);
      sNumero_Cupom = sNumero_Venda = numero;
      sNumero_contador_cupom = contador;
    }
    // Taken only after the loop, when the number is final, and kept in K because sNumero_Cupom
    // changes again for the voucher's row below.
    const std::string K = codifica_cupom();

    TCupomVenda cupom = CupomDaVenda(venda);
    cupom.Total = venda.Pagamento.TotalPagar.ToDouble();
    cupom.Pago = venda.Pagamento.Totalizador.ToDouble();
    cupom.Troco = venda.Pagamento.Troco.ToDouble();
    // The identified seller if sellers are in use, otherwise the operator. The next line covers a
    // sale in which no seller was chosen: code 0 gives the operator too.
    cupom.Vendedor = bIdentificarVendedor == 0 ? iVendedorCodigo : icodigo_Usuario;
    if (iVendedorCodigo == 0) cupom.Vendedor = icodigo_Usuario;
    // The document of the sale, as it was noted when it was issued.
    cupom.NFCeNum = doc.NFCeNum;
    cupom.NFCeSerie = ParametrosCaixa.NFCE_SERIE;
    cupom.Documento = doc;
    GravaCupom(c, cupom);

    frmmodulo->ApagaTemp();

    GravaItens(c, venda.Itens, K, false);

    DeletaFormaTemp(c);
    const std::vector<TFormaVenda> formas = venda.Pagamento.FormasPagas();
    GravaFormas(c, formas, K);
    // The voucher was taken under the key the sale had while open. If the number changed above,
    // say from "00123" to "900123", reserva still has the old key and K the new one, so both are
    // needed here.
    ResgataVouchers(c, formas, reserva, K, venda.rTotal_Venda, icodigo_Usuario);

    // The credit-sale voucher's management report.
    if (comprovante.Fechado) {
      // codifica_cupom builds its key from this global, so it is lent to the voucher's number for
      // the row below. A COO of "1234" becomes "001234"; one without digits becomes "000000" and
      // no row is written.
      sNumero_Cupom = Zerar(somenteNumero(comprovante.COO), 6);
      if (sNumero_Cupom != "000000") {
        TQuery nf(&c,
                  "insert into NAO_FISCAL (codigo, ecf, data, hora, indice, descricao, valor, COO, GNF, GRG, CDC, "
                  "DENOMINACAO) values (:codigo, :ecf, :data, :hora, 'RG', 'RELATÓRIO GERENCIAL', 0, :COO, :GNF, :GRG, "
                  "null, 'RG')");
        nf.ParamByName("codigo").SetString(codifica_cupom());
        nf.ParamByName("ecf").SetString(sECF_Serial);
        nf.ParamByName("data").SetDateTime(dData_Sistema);
        nf.ParamByName("hora").SetDateTime(Time());
        nf.ParamByName("COO").SetString(comprovante.COO);
        nf.ParamByName("GNF").SetString(comprovante.GNF);
        nf.ParamByName("GRG").SetString(comprovante.GRG);
        nf.ExecSQL();
      }
    }

    TQuery consumidor(&c,
                      "insert into CUPOM_CONSUMIDOR (codigo, ex, cod_cliente, nome, endereco, cidade, uf, cep, cpf, "
                      "placa, km, vendedor) values (:codigo, 0, :cod_cliente, :nome, :endereco, :cidade, :uf, :cep, "
                      ":cpf, :placa, :km, :vendedor)");
    // K and not a new codifica_cupom(): by now sNumero_Cupom may hold the voucher's number, and
    // the row would be tied to the wrong key.
    consumidor.ParamByName("codigo").SetString(K);
    const TClienteVenda& cli = venda.Cliente;
    // The code becomes null when the customers table does not have it, but the name, address and
    // the rest are still stored as the sale had them, each cut to a maximum length.
    ClienteOuNulo(consumidor.ParamByName("cod_cliente"), cli.Codigo);
    consumidor.ParamByName("nome").SetString(LeftStrNativeString(cli.Nome, 80));
    consumidor.ParamByName("endereco").SetString(LeftStrNativeString(cli.Endereco, 80));
    consumidor.ParamByName("cidade").SetString(LeftStrNativeString(cli.Cidade, 50));
    consumidor.ParamByName("uf").SetString(LeftStrNativeString(cli.UF, 2));
    consumidor.ParamByName("cep").SetString(LeftStrNativeString(cli.CEP, 9));
    consumidor.ParamByName("cpf").SetString(LeftStrNativeString(cli.CPF, 18));
    consumidor.ParamByName("placa").SetString(LeftStrNativeString(cli.Placa, 10));
    consumidor.ParamByName("km").SetString(LeftStrNativeString(cli.Km, 10));
    consumidor.ParamByName("vendedor").SetString(LeftStrNativeString(cli.Vendedor, 50));
    consumidor.ExecSQL();

    // No sale is open on the till any more.
    TQuery situacao(&c, "update parametros set PDV_ABERTO = :SIT");
    // Part of the same transaction, so the till is marked as free only if the whole sale was
    // saved.
    situacao.ParamByName("SIT").SetString("NAO");
    situacao.ExecSQL();
    c.Commit();
  } catch (...) {
    // A failure may come when no transaction is open any more, in which case there is nothing to
    // roll back.
    if (c.InTransaction()) c.Rollback();
    throw;
  }

  // Outside the local transaction: what other databases and folders keep.
  frmmodulo->VEXONFCe->NotasFiscais().Clear();
  // Offline 1 copies the file named by ChaveOff, 2 the one named by Chave; with other values
  // nothing is copied. The sale is already committed here, so a failed copy is logged and not
  // thrown: the caller would take it for a sale that was not saved.
  if (bWeb && (doc.Offline == 1 || doc.Offline == 2)) try {
      TfrmVenda::SubirCupomWeb(doc.Offline == 1 ? doc.ChaveOff : doc.Chave, false, venda.Cliente.Codigo);
    } catch (const std::exception& e) {
      RegistraNoLog("Cópia para a web da venda " + sNumero_Venda + ": " + e.what());
    }
}
