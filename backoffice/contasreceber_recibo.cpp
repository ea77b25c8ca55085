/*
 * Turns a payment already written into paper and till records. ImprimeRecebimento prints the
 * report copies, then calls Recibo, which takes a number, books the receipt row and its means in
 * one transaction, and only after the commit sends the lines to the printer and books the report
 * row. The text is built apart from that: LinhasRecibo lays out the lines, and extenso cuts the
 * amount into groups of three digits that MiniExtenso words. The booking and printing steps share
 * frmmodulo's connection, query and settings.
 */
#include "backoffice/contasreceber_recibo.h"

#include "app/ArquivoLog.h"
#include "app/Dialogos.h"
#include "app/Entities.h"
#include "app/Estado.h"
#include "app/MovimentoNaoFiscal.h"
#include "app/funcoes.h"
#include "app/modulo.h"
#include "backoffice/UCaixa.h"
#include "backoffice/suprimento.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/db/Database.h"
#include "report/Relatorio.h"

namespace {

// The word tables are indexed by digit minus one, so zero has no entry and must be tested before
// each lookup. Dez starts at eleven; ten itself is the first entry of Dezenas.
const char* const Unidades[] = {"Um", "Dois", "Tres", "Quatro", "Cinco", "Seis", "Sete", "Oito", "Nove"};
const char* const Dez[] = {"Onze", "Doze", "Treze", "Quatorze", "Quinze", "Dezesseis", "Dezessete", "Dezoito",
                           "Dezenove"};
const char* const Dezenas[] = {"Dez",      "Vinte",    "Trinta",  "Quarenta", "Cinquenta",
                               "Sessenta", "Setenta", "Oitenta", "Noventa"};
const char* const Centenas[] = {"Cento",      "Duzentos",   "Trezentos",  "Quatrocentos", "Quinhentos",
                                "Seiscentos", "Setecentos", "Oitocentos", "Novecentos"};

// The paper width in characters, which the column widths in LinhasRecibo add up to.
const std::string TRACOS(48, '-');

// The two rows of one receipt in NAO_FISCAL: the receipt and its
// management report. The table's key is the code, so the report's row
// carries the receipt's code followed by "RG".
void GravaNaoFiscal(const TDadosRecibo& dados, const std::string& codigo, const std::string& indice,
                    const std::string& descricao, Currency valor, TDateTime hora, const std::string& coo) {
  // An empty coo selects the receipt row: "CN", blank COO and GNF, null GRG. Recibo passes the
  // padded document number for the report row, which becomes "RG".
  const bool relatorio = !coo.empty();
  TQuery& q = frmmodulo->qr_NAO_FISCAL;
  q.SetSQL(
      "insert into NAO_FISCAL (CODIGO, ECF, DATA, INDICE, DESCRICAO, VALOR, HORA, COO, GNF, GRG, CDC, DENOMINACAO,"
      " CODVENDEDOR) values (:CODIGO, 'NAO FISCAL', :DATA, :INDICE, :DESCRICAO, :VALOR, :HORA, :COO, :GNF, :GRG,"
      " null, :DENOMINACAO, :CODVENDEDOR)");
  q.ParamByName("CODIGO").SetString(codigo);
  q.ParamByName("DATA").SetDateTime(dados.Data);
  q.ParamByName("INDICE").SetString(CabeNaColuna("NAO_FISCAL", "INDICE", indice));
  q.ParamByName("DESCRICAO").SetString(CabeNaColuna("NAO_FISCAL", "DESCRICAO", descricao));
  q.ParamByName("VALOR").SetCurrency(valor);
  q.ParamByName("HORA").SetDateTime(hora);
  q.ParamByName("COO").SetString(relatorio ? CabeNaColuna("NAO_FISCAL", "COO", coo) : "");
  q.ParamByName("GNF").SetString(relatorio ? CabeNaColuna("NAO_FISCAL", "GNF", sGNF) : "");
  if (relatorio)
    q.ParamByName("GRG").SetString(CabeNaColuna("NAO_FISCAL", "GRG", sGRG));
  else
    q.ParamByName("GRG").SetNull();
  q.ParamByName("DENOMINACAO").SetString(relatorio ? "RG" : "CN");
  q.ParamByName("CODVENDEDOR").SetInteger(dados.Operador);
  q.ExecSQL();
}

// One line per means the money came in by, as the supply books its own.
void GravaMeios(const std::string& codigo, const std::vector<TMeioRecebido>& meios) {
  TQuery q(&frmmodulo->Conexao_pdv,
           "insert into CUPOM_FORMA (CODIGO, COD_CUPOM, FORMA, VALOR, PRESTACAO, TIPO, FORMA_TIPO, EX) values"
           " (:codigo, :cupom, :forma, :valor, :prestacao, :tipo, :forma_tipo, 0)");
  int n = 0;
  for (const TMeioRecebido& m : meios) {
    // The line's key is the receipt's code plus its position, counted from 1: the second means of
    // a receipt ends in 002. The same position goes to PRESTACAO, and COD_CUPOM ties the line to
    // its receipt.
    q.ParamByName("codigo").SetString(codigo + Zerar(IntToStr(++n), 3));
    q.ParamByName("cupom").SetString(codigo);
    q.ParamByName("forma").SetString(CabeNaColuna("CUPOM_FORMA", "FORMA", m.Forma));
    q.ParamByName("valor").SetCurrency(m.Valor);
    q.ParamByName("prestacao").SetInteger(n);
    q.ParamByName("tipo").SetString(TIPO_RECEBIMENTO);
    q.ParamByName("forma_tipo").SetInteger(m.FormaTipo);
    q.ExecSQL();
  }
}

// Day and month numbers count from 1 (DayOfWeek gives 1 for Sunday) while the name arrays count
// from 0, hence both subtractions.
std::string DataPorExtenso(TDateTime data) {
  int ano, mes, dia;
  DecodeDate(data, ano, mes, dia);
  return FormatSettings.LongDayNames[DayOfWeek(data) - 1] + ", " + IntToStr(dia) + " de " +
         FormatSettings.LongMonthNames[mes - 1] + " de " + IntToStr(ano) + ".";
}

}  // namespace

// A plain function, so both texts are evaluated whatever the condition; do not pass one that is
// valid only when the condition holds.
std::string ifs(bool condicao, const std::string& a, const std::string& b) { return condicao ? a : b; }

// Trio must hold three decimal digits, as each one indexes a table unchecked. "115" takes Dez[4]
// and gives "Cento e Quinze"; "110" skips that branch and gives "Cento e Dez"; "000" gives an
// empty text, which extenso relies on to drop a group.
std::string MiniExtenso(const std::string& Trio) {
  const char h = Trio[0], t = Trio[1], u = Trio[2];
  std::string unidades, dezenas, centenas;
  if (t == '1' && u != '0') {
    unidades = Dez[u - '1'];
  } else {
    if (t != '0') dezenas = Dezenas[t - '1'];
    if (u != '0') unidades = Unidades[u - '1'];
  }
  // An exact hundred is "Cem"; followed by anything it is "Cento", so this test has to come after
  // the tens and units are known.
  if (h == '1' && unidades.empty() && dezenas.empty())
    centenas = "Cem";
  else if (h != '0')
    centenas = Centenas[h - '1'];
  return centenas + ifs(!centenas.empty() && (!dezenas.empty() || !unidades.empty()), " e ", "") + dezenas +
         ifs(!dezenas.empty() && !unidades.empty(), " e ", "") + unidades;
}

std::string extenso(double Valor) {
  if (Valor > 999999.99 || Valor < 0) {
    ShowMessage(std::string("O valor está fora do intervalo permitido.") +
                "O número deve ser maior ou igual a zero e menor que 999.999,99." +
                " Se não for corrigido o número não será escrito por extenso.");
    return "";
  }
  // Without this return, zero would leave all three groups empty and come out as a lone full stop.
  if (Valor == 0) return "";
  TFormatSettings ponto = FormatSettings;
  // The slices below go by position: thousands at 0, units at 3, the separator at 6, cents at 7.
  // Fixing the separator to one known byte keeps them independent of the regional settings.
  ponto.DecimalSeparator = '.';
  const std::string s = FormatFloat("000000.00", Valor, ponto);
  // The cents get a leading zero to make a group of three. 1234.56 becomes "001234.56", so the
  // groups are "001", "234" and "056".
  const std::string m = MiniExtenso(s.substr(0, 3)), c = MiniExtenso(s.substr(3, 3)), k = MiniExtenso("0" + s.substr(7, 2));
  std::string r = m;
  // When the last three digits are zero the currency name must be added here, since the test
  // further down adds none for "000": 1000.00 gives "Um Mil Reais."
  if (!m.empty()) r += s.substr(3, 3) == "000" ? " Mil Reais" : " Mil, ";
  if (!m.empty() && !c.empty() && ((s.substr(3, 2) == "00" && s[5] != '0') || k.empty())) r += " e ";
  if (!(m + c).empty()) r += c;
  // The singular needs the whole part to be exactly 1; 1001 also ends in "001" but has thousands,
  // so it takes "Reais".
  if (m.empty() && s.substr(3, 3) == "001")
    r += " Real";
  else if (s.substr(3, 3) != "000")
    r += " Reais";
  if (k.empty()) return r + ".";
  // With no whole part the cents stand alone: 0.01 gives "Um Centavo."
  r = (m + c).empty() ? k : r + ", e " + k;
  return r + (s.substr(7, 2) == "01" ? " Centavo." : " Centavos.");
}

// The amount in words is the sum of the means received, the same figure Recibo books, while the
// PAGAMENTO line prints Soma.
std::vector<std::string> LinhasRecibo(const TDadosRecibo& d, TDateTime hoje) {
  std::vector<std::string> l = {
      "<e>   RECIBO DE PAGAMENTO</e>",
      TRACOS,
      "Cliente: <b>" + LeftStrNativeString(d.NomeCliente, 38) + "</b>",
      "CPF: <b>" + d.CpfCliente + "</b>",
      TRACOS,
      "Recebemos do cliente acima informado, a importânciade <b>(" + extenso(TotalRecebido(d.Recebido).ToDouble()) + ")</b>" +
          "referente ao recebimento da(s) prestção(ões) abaixo relacionada(s):",
      TRACOS,
      "Vencimento  Cupom      Documento      Valor - R$",
      TRACOS};
  // With a ten-character date the columns make 10 + 2 + 6 + 4 + 10 + 4 + 12 = 48, matching the
  // heading and the rules.
  for (const TParcela& p : d.Parcelas)
    l.push_back(DateToStr(p.DataVencimento) + "  " + texto_justifica(p.CodVenda, 6, "0", taDireita) + "    " +
                texto_justifica(p.Documento, 10, " ", taEsquerda) + "    " +
                texto_justifica(Dinheiro(p.ValorAtual), 12, " ", taDireita));
  // Each label passed here is 38 characters long, so with the 10 of the value the line fills 48.
  auto total = [](const char* rotulo, Currency valor) {
    return std::string(rotulo) + texto_justifica(Dinheiro(valor), 10, " ", taDireita);
  };
  l.push_back(TRACOS);
  l.push_back(total("                                TOTAL:", d.Liquido));
  l.push_back(total("                             DESCONTO:", d.Desconto));
  l.push_back(total("                            ACRESCIMO:", d.Juros));
  l.push_back(total("                            PAGAMENTO:", d.Soma));
  l.push_back(total("                             RESTANTE:", d.Diferenca));
  l.push_back(TRACOS);
  l.push_back("Para maior clareza firmamos o presente.         ");
  l.push_back("");
  l.push_back(DataPorExtenso(hoje));
  for (int i = 0; i < 3; ++i) l.push_back("");
  l.push_back(TRACOS);
  l.push_back("          Assinatura do Funcionário");
  return l;
}

std::string Recibo(const TDadosRecibo& dados) {
  TConnection& local = frmmodulo->Conexao_pdv;
  // Read once, so the receipt row and the report row carry the same time.
  const TDateTime hora = HoraDoRelogio();
  // The receipt, its means and its number together, or none of them.
  local.StartTransaction();
  std::string codigo, numero;
  try {
    const int64_t n = static_cast<int64_t>(Max(local));
    // A counter below 1 is treated as a failed read; throwing here rolls back before any row is
    // inserted.
    if (n < 1) throw EDatabaseError("Não foi possível ler o contador de documentos (SEQUENCIA)");
    numero = Zerar(IntToStr(n), 5);
    // The code takes the number unpadded, the printed-document number takes it padded to five: 42
    // gives a code ending in "REC42" and the number "00042".
    codigo = frmmodulo->Ajustes.Serie + "REC" + IntToStr(n);
    GravaNaoFiscal(dados, codigo, frmmodulo->Ajustes.TotalizadorRecebimento,
                   frmmodulo->Ajustes.NomeTotalizadorRecebimento.empty()
                       ? RECEBIMENTO
                       : frmmodulo->Ajustes.NomeTotalizadorRecebimento,
                   TotalRecebido(dados.Recebido), hora, "");
    GravaMeios(codigo, dados.Recebido);
    local.Commit();
  } catch (...) {
    local.Rollback();
    // Rethrown so that nothing is printed for a receipt that was not booked.
    throw;
  }
  // Printing starts after the commit, so a printer failure leaves the receipt and its means
  // booked, but skips the report row below.
  for (const std::string& linha : LinhasRecibo(dados, Date())) sMsg = LinhaGerencial(frmmodulo->Ajustes.Impressora.Porta, linha);
  // The end of the printout: the printer's answer to the whole receipt (a
  // queue that does not take it raises here).
  sMsg = FechaGerencial(frmmodulo->Ajustes.Impressora.Porta);
  // Booked with a zero value, so the amount stands only in the receipt's own row.
  GravaNaoFiscal(dados, codigo + "RG", "RG", "RELATÓRIO GERENCIAL", Currency(), hora, numero);
  return codigo;
}

namespace {

// The receipt report ("ComprovanteDeRecebimento.fr3"), three times on the
// receipt printer.
void ImprimeComprovante(const TDadosRecibo& dados) {
  // Taken once, outside the loop, so the three copies show the same time and share one document
  // name.
  const TDateTime agora = Now();
  const std::string datahora = FormatDateTime("dd/mm/yyyy hh:nn:ss", agora);
  // The loop goes on to the next copy only when the result is present but empty; no result, or a
  // file name, ends it.
  for (int via = 0; via < 3; ++via) {
    TRelatorio relatorio;
    relatorio.CarregarModelo(ModeloRelatorio("ComprovanteDeRecebimento.fr3"));
    relatorio.SetVariavel("cliente", TextoCitado(dados.NomeNaTela));
    relatorio.SetVariavel("datahora", TextoCitado(datahora));
    relatorio.SetVariavel("operador", TextoCitado(dados.NomeOperador));
    relatorio.SetVariavel("pdv", TextoCitado(IntToStr(frmmodulo->Ajustes.Caixa)));
    relatorio.SetVariavel("valor", TextoCitado("R$ " + FormatFloat("###,##0.00", dados.Soma.ToDouble())));
    TRelOpcoesImpressao opcoes;
    opcoes.Impressora = frmmodulo->Ajustes.Impressora.Porta;
    opcoes.MostrarDialogo = false;
    opcoes.MostrarProgresso = false;
    opcoes.NomeDocumento = "Comprovante de Recebimento";
    // Named to the millisecond: two payments in one second keep two files.
    const std::optional<std::string> pdf =
        ImprimirComNovaTentativa(relatorio, opcoes, "Recebimento", FormatDateTime("yyyymmdd-hhnnsszzz", agora));
    // Given up, or one file that holds the receipt: copies are for paper.
    if (!pdf || !pdf->empty()) return;
  }
}

}  // namespace

// Two separate try blocks, so a failed report does not keep Recibo from running. Each failure is
// logged before the message box, which waits for the cashier.
void ImprimeRecebimento(const TDadosRecibo& dados) {
  // The payment is written whatever fails here; the receipt is booked even
  // when the report could not be printed.
  try {
    ImprimeComprovante(dados);
  } catch (const std::exception& e) {
    LogPDV(std::string("Comprovante do recebimento não impresso: ") + e.what());
    MessageBox(std::string("O recebimento foi gravado, mas o comprovante não foi impresso!\r\n") + e.what(),
               "Atenção", TBotoesMensagem::bmOk, TIconeMensagem::imErro);
  }
  try {
    Recibo(dados);
  } catch (const std::exception& e) {
    LogPDV(std::string("Recibo do recebimento não emitido: ") + e.what());
    MessageBox(std::string("O recebimento foi gravado, mas o recibo não foi emitido!\r\n") + e.what(), "Atenção",
               TBotoesMensagem::bmOk, TIconeMensagem::imErro);
  }
}
