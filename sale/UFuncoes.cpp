/*
 * Prints a sale on the till's receipt printer by turning each event, from opening to payment, into
 * text lines. The routines share one TImpressao per till: each passes through Prepara, which loads
 * the caller's settings into it and hands it back only for a non-fiscal printer, then gives its
 * lines to Imprime. A receipt expects the order open, items, totals, payments, closing lines, end,
 * because only Conclui separates one printout from the next. The drawer pulse travels through the
 * same printer's worker, so it keeps its place among the lines.
 */
#include "sale/UFuncoes.h"

#include "app/Aplicacao.h"
#include "app/ArquivoLog.h"
#include "app/funcoes.h"
#include "devices/VexoDevice.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/DateUtils.h"

namespace {

// As wide as the 48 columns in which Imprime aligns text, so a rule spans the whole line.
const std::string REGUA(48, '-');

std::string Valor(Currency v) { return FormatFloat("###,##0.00", v); }
std::string Quantidade(double v) { return FormatFloat("###,##0.000", v); }

// The till's printer pointed at the receipt printer; null when nothing is
// to be printed.
TImpressao* Prepara(const TCaixaDaVenda& caixa, const TImpressoraCaixa& impressora) {
  // The settings are loaded on every call, whatever the printer's kind, because the same
  // TImpressao serves calls that may name different printers.
  TImpressao& imp = ImpressaoDoCaixa(caixa);
  imp.SetPorta(impressora.Porta);
  // Imprime then closes after each line and the next one opens again. The destination is worked
  // out from the port at that opening, so a port changed between calls takes effect at the next
  // line.
  imp.SetConcomitante(true);
  imp.SetSerial(impressora.Serial);
  imp.SetPausaPorLinha(impressora.Pausa);
  return impressora.Tipo == NaoFiscal ? &imp : nullptr;
}

// The report's end; `aguarda`: the printer is waited for, else only one
// whose last line failed.
std::string FechaGerencial(const TCaixaDaVenda& caixa, const TImpressoraCaixa& impressora, bool aguarda) {
  TImpressao* const imp = Prepara(caixa, impressora);
  if (!imp) return "OK";
  // The bound is inclusive: a LinhasFinal of 5 feeds six lines, 0 feeds one and -1 none.
  for (int i = 0; i <= imp->LinhasFinal(); ++i) imp->Imprime(" ", {});
  // Ended before the check below, which may raise; the printout would otherwise stay open and take
  // in the next lines printed.
  imp->Conclui();
  if (aguarda)
    imp->Aguarda();
  else
    imp->Confere();
  return "OK";
}

}  // namespace

TImpressao& ImpressaoDoCaixa(const TCaixaDaVenda& caixa) {
  // Must stay a reference: the new printer is stored in the holder itself. With a copy the holder
  // would remain empty and each call would make another printer, with its own worker and queue of
  // lines.
  std::shared_ptr<TImpressao>& impressao = caixa.Impressao->Impressao;
  if (!impressao) impressao = std::make_shared<TImpressao>();
  return *impressao;
}

std::string ReciboDaVenda(const std::string& numero) { return "venda " + Zerar(numero, 6); }

std::string Imp_Abre_Cupom(const TCaixaDaVenda& caixa, const TImpressoraCaixa& impressora, TDateTime data,
                           const std::string& numero, const std::string& CPF, const std::string& Nome,
                           const std::string& Endereco, bool pbImprimirNoCabecalho) {
  TImpressao* const imp = Prepara(caixa, impressora);
  if (!imp) return "OK";
  // Comes before the first line, because the owner is written into the spool header when that line
  // creates the printout. It also ends a device printout left open under another owner.
  imp->Identifica(ReciboDaVenda(numero));
  TQuery q(&caixa.Banco(), "select FANTASIA, ENDERECO, CIDADE, CEP, TELEFONE from EMITENTE where COD_EMP = 1");
  q.Open();
  // With no company row each field is blank, and the header lines are still printed around the
  // blanks.
  auto campo = [&](const char* nome) { return q.IsEmpty() ? std::string() : q.FieldByName(nome).AsString(); };
  // Copied out while the query is open; the printing below no longer needs it.
  const std::string fantasia = campo("FANTASIA"), endereco = campo("ENDERECO"), cidade = campo("CIDADE"),
                    cep = campo("CEP"), telefone = campo("TELEFONE");
  q.Close();
  imp->Imprime(fantasia, {fNegrito, Centraliza});
  imp->Imprime(endereco, {Centraliza});
  imp->Imprime(cidade + " - CEP " + cep, {Centraliza});
  imp->Imprime("Telefone: " + telefone, {Centraliza});
  imp->Imprime(REGUA, {Centraliza});
  // Keeps hours and minutes: "14:05:33" becomes "14:05". The time is the clock's, while the date
  // beside it is the caller's.
  const std::string hora = FormatDateTime(FormatSettings.LongTimeFormat, Now()).substr(0, 5);
  imp->Imprime("No. " + Zerar(numero, 6) + "  Emis: " + FormatDateTime(FormatSettings.ShortDateFormat, data) + " " +
                   hora + " Caixa: " + "000001",
               {Centraliza});
  imp->Imprime(REGUA, {Centraliza});
  imp->Imprime("P R O D U T O  QTDE   X   UNITARIO  =  VLR.TOTAL", {Centraliza});
  imp->Imprime(REGUA, {Centraliza});
  return "OK";
}

std::string Imp_Vende_item(const TCaixaDaVenda& caixa, const TImpressoraCaixa& impressora, const std::string& Codigo,
                           const std::string& produto, const std::string& unidade, const std::string& aliquota,
                           double quantidade, Currency valor_unitario, Currency valor_desconto,
                           Currency valor_acrescimo, const std::string& tipo_desconto_acrescimo, Currency total) {
  TImpressao* const imp = Prepara(caixa, impressora);
  if (!imp) return "OK";
  imp->Imprime(Zerar(Codigo, 6) + " " + produto, {Esquerda});
  // The quantity part is filled to 16 so that the prices start in one column. For 2 UN at 10.00,
  // "2.000 UN  X " has 12 characters and gets 4 blanks; with the price, the equals sign and 20.00
  // the text is 35 wide, set to the right of the 48 columns.
  imp->Imprime(CompletaStr(Quantidade(quantidade) + " " + unidade + "  X ", " ", 16) + Valor(valor_unitario) +
                   "    =    " + Valor(total),
               {Direita});
  return "OK";
}

std::string Imp_Cancela_Item(const TCaixaDaVenda& caixa, const TImpressoraCaixa& impressora, const std::string& Item) {
  TImpressao* const imp = Prepara(caixa, impressora);
  if (!imp) return "OK";
  imp->Imprime("Item " + Item + " cancelado.", {Esquerda});
  imp->Confere();
  return "OK";
}

std::string Imp_Cancela_Cupom(const TCaixaDaVenda& caixa, const TImpressoraCaixa& impressora) {
  TImpressao* const imp = Prepara(caixa, impressora);
  if (!imp) return "OK";
  imp->Imprime("", {Centraliza});
  imp->Imprime("***** VENDA CANCELADA *****", {Centraliza});
  for (int i = 0; i < 6; ++i) imp->Imprime("", {});
  // Ended before Confere, which raises if the printer is failing; the cancelled receipt must not
  // stay open for the next sale's lines to join.
  imp->Conclui();
  imp->Confere();
  return "OK";
}

std::string Imp_Inicia_Fechamento(const TCaixaDaVenda& caixa, const TImpressoraCaixa& impressora, Currency subtotal,
                                  Currency desconto, Currency acrescimo, Currency total) {
  TImpressao* const imp = Prepara(caixa, impressora);
  if (!imp) return "OK";
  imp->Imprime(REGUA, {Centraliza});
  imp->Imprime("** Meios de  Pagamento **", {Centraliza});
  // Label and dots take 35 columns and ": " two more, leaving 11 of the 48 for the amount, enough
  // for 999,999.99.
  imp->Imprime(CompletaStr("SUBTOTAL", ".", 35) + ": " + Valor(subtotal), {Esquerda});
  // The discount line is left out only when there is a surcharge and no discount. With both at 0
  // it prints a zero discount; with a discount of 5 and a surcharge of 2 both lines appear.
  if (desconto > 0 || acrescimo <= 0)
    imp->Imprime(CompletaStr("DESCONTO($)", ".", 35) + ": " + Valor(desconto), {Esquerda});
  if (acrescimo > 0) imp->Imprime(CompletaStr("ACRESCIMO($)", ".", 35) + ": " + Valor(acrescimo), {Esquerda});
  imp->Imprime(CompletaStr("TOTAL", ".", 35) + ": " + Valor(total), {Esquerda});
  return "OK";
}

std::string Imp_Forma_Pgto(const TCaixaDaVenda& caixa, const TImpressoraCaixa& impressora,
                           const std::string& forma_pgto, Currency valor) {
  TImpressao* const imp = Prepara(caixa, impressora);
  if (!imp) return "OK";
  // Same 35-column label as the totals block, so the amounts line up under it.
  imp->Imprime(CompletaStr(forma_pgto, ".", 35) + ": " + Valor(valor), {Esquerda});
  return "OK";
}

std::string Imp_Termina_Fechamento(const TCaixaDaVenda& caixa, const TImpressoraCaixa& impressora,
                                   const std::string& Mensagem, Currency ValorPago, Currency Troco, bool assinatura) {
  TImpressao* const imp = Prepara(caixa, impressora);
  if (!imp) return "OK";
  // Prepara does not load this setting; the feed loop at the end of this routine reads it back.
  imp->SetLinhasFinal(impressora.LinhasFinal);
  imp->Imprime("                     VL. PAGO:    " + Valor(ValorPago), {Esquerda});
  imp->Imprime("                        TROCO:    " + Valor(Troco), {Esquerda});
  imp->Imprime(Mensagem, {});
  if (assinatura) {
    imp->Imprime("", {Centraliza});
    imp->Imprime("", {Centraliza});
    imp->Imprime("-----------------------", {Centraliza});
    imp->Imprime("assinatura", {Centraliza});
  }
  imp->Imprime("QuorSys", {t17cpi, Direita});
  // The printout is left open after the feed: Imp_Fecha_Cupom ends it, which lets the caller do
  // its own work in between.
  for (int i = 0; i <= imp->LinhasFinal(); ++i) imp->Imprime("", {});
  return "OK";
}

std::string Imp_Fecha_Cupom(const TCaixaDaVenda& caixa, const TImpressoraCaixa& impressora) {
  TImpressao* const imp = Prepara(caixa, impressora);
  if (!imp) return "OK";
  // Hands the end over without waiting or checking; a line that fails later is told to the screen
  // that printed it.
  imp->Conclui();
  return "OK";
}

// Looks at the holder directly instead of calling Prepara, so marking a step neither makes a
// printer nor changes the settings of the one in use.
void Imp_Marca(const TCaixaDaVenda& caixa, const TImpressoraCaixa& impressora, const std::string& passo) {
  // Only a printer that printed the receipt has a printout to mark.
  if (TImpressao* imp = caixa.Impressao->Impressao.get(); imp && impressora.Tipo == NaoFiscal) imp->Marca(passo);
}

std::string Imp_Abre_Gerencial(const TCaixaDaVenda& caixa, const TImpressoraCaixa& impressora,
                               const std::string& Texto) {
  TImpressao* const imp = Prepara(caixa, impressora);
  if (!imp) return "OK";
  imp->Imprime(Texto, {Centraliza});
  return "OK";
}

std::string Imp_Usa_Gerencial(const TCaixaDaVenda& caixa, const TImpressoraCaixa& impressora,
                              const std::string& Texto) {
  TImpressao* const imp = Prepara(caixa, impressora);
  if (!imp) return "OK";
  imp->Imprime(Texto, {});
  return "OK";
}

std::string Imp_Fecha_Gerencial(const TCaixaDaVenda& caixa, const TImpressoraCaixa& impressora) {
  return FechaGerencial(caixa, impressora, true);
}

std::string Imp_Fecha_Comprovante(const TCaixaDaVenda& caixa, const TImpressoraCaixa& impressora) {
  return FechaGerencial(caixa, impressora, false);
}

std::string Imp_Fecha_Cupom_Resumido(const TCaixaDaVenda& caixa, const TImpressoraCaixa& impressora, const std::string&,
                                     const std::string&, Currency) {
  Prepara(caixa, impressora);
  return "OK";
}

void AcionaGavetaNaoFiscal(const TCaixaDaVenda& caixa, const TAjustesVenda& ajustes) {
  const std::string& modelo = ajustes.Parametros.IMPRESSORA_MODELO;
  // The lengths are given explicitly because the EPSON sequence holds a zero byte: built from the
  // bare literal, the string would stop there with 2 of its 5 bytes.
  const std::string pulso = modelo == "BEMATECH" ? std::string("\x1B\x76", 2)
                            : modelo == "DARUMA" ? std::string("\x1B\x70", 2)
                            : modelo == "EPSON"  ? std::string("\x1B\x70\x00\x0A\x64", 5)
                                                 : std::string();
  // Another model, or the same name in other letter case, leaves here before a printer is made or
  // a command queued.
  if (pulso.empty()) return;
  // After the receipt's lines handed over before it, never inside one, and
  // with no wait of the cashier's for them.
  ImpressaoDoCaixa(caixa).EmOrdem([sPorta = ajustes.PortaGaveta, pulso, serial = ajustes.Impressora.Serial] {
    // Runs on the worker's thread, perhaps after this function has returned, so it uses only the
    // copies it captured and never caixa or ajustes.
    try {
      TVexoDevice porta;
      porta.SetPorta(sPorta);
      // The drawer hangs on the receipt printer: a serial port as it is set.
      porta.SetParamsString(serial);
      porta.Ativar();
      porta.EnviaString(pulso);
      porta.Desativar();
    } catch (const std::exception& e) {
      RegistraNoLog("Gaveta na porta " + sPorta + ": " + e.what());
    }
  });
}

std::string SystemDrive() { return "/"; }

double IsFloat(const std::string& s) {
  double v = 0;
  // A text that is not a number and the text "0" give the same answer, so a caller cannot tell
  // them apart by it.
  return TryStrToFloat(s, v) ? v : 0;
}

std::string CompletaStr(const std::string& texto, const std::string& Caractere, int largura) {
  // Only the first character of Caractere fills, taken as a whole code point so that an accented
  // letter is not split into bytes; an empty one means a blank. "TOTAL" with "." and 35 gets 30
  // dots.
  return PadRight(texto, largura, Utf8ToUtf32(Caractere.empty() ? " " : Caractere)[0]);
}
