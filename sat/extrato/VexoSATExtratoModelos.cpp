/*
 * Builds, as XML text, the two templates of the SAT receipt, one for a sale and one for a
 * cancellation. Small helpers write an element apiece (text box, rule, band), shared pieces join
 * them into bands for the header, the number, the test banner and the footer, and the two public
 * functions put the bands in order and wrap them in a page and a report. The input is the geometry
 * alone: names in brackets and the print conditions go out as text, to be filled from the report's
 * tables later. Nothing is kept between calls.
 */
#include "sat/extrato/VexoSATExtratoModelos.h"

#include <algorithm>

#include "fiscal/base/VexoUtil.h"

namespace {

// One screen pixel (96 a inch) in millimetres: the receipt's sizes are
// given in pixels.
constexpr double kPx = 25.4 / 96;
// Font sizes in points of the receipt's pixel heights.
constexpr double kFonte7 = 5.25, kFonte8 = 6, kFonte9 = 6.75, kFonte11 = 8.25, kFonte13 = 9.75, kFonte16 = 12;
constexpr double kSeq = 7;     // mm of the item's sequence number
// Taken off the width of the label beside each value as well, so a larger figure here narrows the
// labels and the item texts.
constexpr double kValor = 16;  // mm of the values at the right
constexpr double kBarras = 8;  // mm of each half of the key's barcode

// The separator is fixed to a dot, as the template's numbers need whatever the receipt's own
// decimal comma: 6 * kPx goes out as 1.59.
std::string N(double Valor) { return FloatToString(Valor, '.', "0.00"); }

// The height of a line of text of that size, roughly, for the boxes'
// starting heights (texts that need more grow).
double Linha(double Tamanho) { return Tamanho * 1.2 * 25.4 / 72; }

// Starts with a space so that it can follow an element's name or another attribute directly.
std::string Caixa(double X, double Y, double Largura, double Altura) {
  return " x=\"" + N(X) + "\" y=\"" + N(Y) + "\" largura=\"" + N(Largura) + "\" altura=\"" + N(Altura) + "\"";
}

// A text box; Estilo holds its further attributes.
std::string Texto(const std::string& Nome, double X, double Y, double Largura, double Tamanho,
                  const std::string& Conteudo, const std::string& Estilo = "") {
  // Conteudo and Estilo go in as they are, so callers must hand over text already fit for XML. The
  // height is not a parameter: it follows from the font size, about 3.49 mm for kFonte11.
  return "<texto" + (Nome.empty() ? "" : " nome=\"" + Nome + "\"") + Caixa(X, Y, Largura, Linha(Tamanho)) +
         " tamanho=\"" + N(Tamanho) + "\" " + Estilo + ">" + Conteudo + "</texto>\n";
}

std::string Traco(double Y, double Largura) { return "<linha" + Caixa(0, Y, Largura, 0) + " espessura=\"0.2\"/>\n"; }

std::string Banda(const std::string& Tipo, const std::string& Nome, const std::string& Dados,
                  const std::string& Condicao, double Altura, const std::string& Objetos) {
  // Dados and Condicao left empty drop their attributes altogether instead of writing empty ones.
  std::string b = "<banda tipo=\"" + Tipo + "\" nome=\"" + Nome + "\"";
  if (!Dados.empty()) b += " dados=\"" + Dados + "\"";
  // Conditions arrive here as plain text, such as Extrato.Sistema <> '', and are converted for the
  // attribute. Those placed by hand in a text's Estilo skip this step and must already be in XML
  // form.
  if (!Condicao.empty()) b += " imprimir-se=\"" + ParseText(Condicao, false) + "\"";
  return b + " altura=\"" + N(Altura) + "\">\n" + Objetos + "</banda>\n";
}

// A band printed once, with the one row of a document's table.
std::string Uma(const std::string& Nome, const std::string& Tabela, const std::string& Condicao, double Altura,
                const std::string& Objetos) {
  return Banda("dados", Nome, Tabela, Condicao, Altura, Objetos);
}

// Besides centring, this lets the box grow in height; kDireita sets the alignment alone. These
// constants carry no spaces around them, so joining two needs a " " between or the XML is
// malformed.
const std::string kCentro = "alinhamento=\"centro\" estica=\"sim\"";
const std::string kDireita = "alinhamento=\"direita\"";
const std::string kNegrito = "negrito=\"sim\"";
// For boxes that may turn out empty or unprinted, so that they give up their height to what
// follows.
const std::string kRecolhe = "recolhe=\"sim\"";

// A roll gets height 0, a sheet 297 mm. The boxes are laid out on G.Largura and not on the paper,
// so it has to equal the paper less its side margins, 80 - 2 - 2 = 76 with the defaults; nothing
// here checks that.
std::string Pagina(const TGeometriaExtrato& G, const std::string& Bandas) {
  return "<pagina largura=\"" + N(G.LarguraPapel) + "\" altura=\"" + (G.Bobina ? "0" : "297") +
         "\" margem-esquerda=\"" + N(G.MargemEsquerda) + "\" margem-direita=\"" + N(G.MargemDireita) +
         "\" margem-superior=\"" + N(G.MargemSuperior) + "\" margem-inferior=\"" + N(G.MargemInferior) +
         "\" fonte=\"DejaVu Sans Condensed\" tamanho=\"" + N(kFonte11) + "\">\n" + Bandas + "</pagina>\n";
}

// The declared encoding covers the accented labels written in this source, which must therefore
// stay in UTF-8. Titulo is not escaped.
std::string Relatorio(const std::string& Titulo, const TGeometriaExtrato& G, const std::string& Bandas) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<relatorio titulo=\"" + Titulo + "\">\n" + Pagina(G, Bandas) +
         "</relatorio>\n";
}

// ============================================================ pieces of both receipts

// The issuer: logo on top (centred or not) or to the left of the texts.
std::string Cabecalho(const TGeometriaExtrato& G) {
  const double W = G.Largura, LW = G.LogoLargura, LH = G.LogoAltura;
  const std::string ajuste = G.LogoEsticar ? "esticar" : "proporcional";
  // Writes the issuer's four lines from X to the right edge. Both header variants use it, and
  // Sufixo keeps their box names apart.
  auto textos = [&](const std::string& Sufixo, double X, double Y) {
    const double w = W - X;
    double y = Y;
    std::string t = Texto("Fantasia" + Sufixo, X, y, w, kFonte16,
                          "[Extrato.Fantasia]", kCentro + " " + kNegrito + " " + kRecolhe);
    y += Linha(kFonte16);
    t += Texto("RazaoSocial" + Sufixo, X, y, w, kFonte9, "[Extrato.RazaoSocial]", kCentro + " " + kRecolhe);
    y += Linha(kFonte9);
    t += Texto("Endereco" + Sufixo, X, y, w, kFonte11, "[Extrato.Endereco]", kCentro + " " + kRecolhe);
    y += Linha(kFonte11);
    // Made smaller to fit; what still does not fit goes on to a second line.
    t += Texto("Impostos" + Sufixo, X, y, w, kFonte11, "[Extrato.Impostos]", kCentro);
    return t;
  };
  // A 20 mm logo on a 76 mm width starts at (76 - 20) / 2 = 28 mm.
  const double xLogo = G.LogoCentro ? (W - LW) / 2 : 0;
  // The texts start below the logo's full height; the image is marked to collapse, so without a
  // logo they can move up.
  const std::string topo =
      "<imagem nome=\"LogoTopo\"" + Caixa(xLogo, 0, LW, LH) + " campo=\"Extrato.Logo\" ajuste=\"" + ajuste +
      "\" recolhe=\"sim\"/>\n" + textos("Topo", 0, LH);
  // The texts start 1 mm past the logo, at 21 mm with the defaults, which leaves them 55 mm.
  const std::string lateral = "<imagem nome=\"LogoLateral\"" + Caixa(0, 0, LW, LH) +
                              " campo=\"Extrato.Logo\" ajuste=\"" + ajuste + "\"/>\n" +
                              textos("Lateral", LW + 1, 0);
  // Both variants are always written. Their conditions exclude each other, so the data decides
  // which one prints and the template need not know.
  return Uma("CabecalhoTopo", "Extrato", "Extrato.LogoLateral = 'N'", 0, topo) +
         Uma("CabecalhoLateral", "Extrato", "Extrato.LogoLateral = 'S'", 0, lateral);
}

// The receipt's number line between its gaps.
std::string Numero(const TGeometriaExtrato& G) {
  // The same gap goes above and below the line: 2 * 1.85 + 2.86 makes a band of about 6.56 mm.
  const double g = 7 * kPx;
  return Uma("Numero", "Extrato", "", 2 * g + Linha(kFonte9),
             Texto("NumeroExtrato", 0, g, G.Largura, kFonte9, "[Extrato.Numero]", kCentro + " " + kNegrito));
}

std::string Teste(const TGeometriaExtrato& G, bool Espacos) {
  const double g = Espacos ? 7 * kPx : 0;
  const double y = Linha(kFonte11) + g;
  // The signs' box grows to their three lines in the size that fits them.
  return Uma("Teste", "Extrato", "Extrato.Teste = 'S'", y + Linha(kFonte11) + g,
             Texto("", 0, 0, G.Largura, kFonte11, "= T E S T E =", kCentro + " " + kNegrito) +
                 Texto("SinaisTeste", 0, y, G.Largura, kFonte11, "[Extrato.Sinais]",
                       "alinhamento=\"centro\" estica=\"sim\" quebra=\"nao\""));
}

// The consumer's lines between two rules (not with the lateral QR panel).
std::string Consumidor(const TGeometriaExtrato& G) {
  const double W = G.Largura;
  // With these sizes y2 is about 3.99 and y3 about 7.99. The lower rule is drawn at y3 - 0.1 to
  // stay within the band.
  const double y1 = 0.5, y2 = y1 + Linha(kFonte11), y3 = y2 + Linha(kFonte11) + 0.5;
  return Uma("Consumidor", "Extrato", "Extrato.MostraConsumidor = 'S'", y3,
             Traco(0, W) + Texto("", 0, y1, W, kFonte11, "[Extrato.Consumidor]", "estica=\"sim\"") +
                 Texto("NomeConsumidor", 0, y2, W, kFonte11, "[Extrato.NomeConsumidor]",
                       "estica=\"sim\" " + kRecolhe) +
                 Traco(y3 - 0.1, W));
}

// The key, its two barcodes and the QR block of a document's table.
std::string Rodape(const TGeometriaExtrato& G, const std::string& T, bool PainelCompleto) {
  // T chooses the table the document's fields come from and also ends the band names, so the
  // cancellation can call this twice without clashes. The layout switches, MostraQR and Lateral,
  // are read from Extrato in either case.
  const double W = G.Largura, metade = W / 2;
  // The label ends 16 pixels left of the middle, at 38 - 4.23 = 33.77 mm on a 76 mm width, and the
  // serial starts right there, so that the pair looks centred.
  const double lSAT = metade - 16 * kPx;
  std::string r = Uma("SAT" + T, T, "Extrato.Lateral = 'N'", 0,
                      Texto("", 0, 0, lSAT, kFonte11, "SAT N°: ", kDireita) +
                          Texto("", lSAT, 0, W - lSAT, kFonte11, "[" + T + ".Serie]", kNegrito) +
                          Texto("", 0, Linha(kFonte11), W, kFonte11, "[" + T + ".DataHora]", kCentro));
  // Has no condition: the key and its barcodes print in every layout. The first barcode runs from
  // about 3.86 to 11.86 mm and the second starts at 13.86, which keeps 2 mm between them.
  r += Uma("Chave" + T, T, "", 0,
           Texto("", 0, 0.5, W, kFonte9, "[" + T + ".Chave]", kCentro) +
               "<barras nome=\"Barras1" + T + "\"" + Caixa(0, 1 + Linha(kFonte9), W, kBarras) +
               " modulo=\"0.3\">[" + T + ".Barras1]</barras>\n" + "<barras nome=\"Barras2" + T + "\"" +
               Caixa(0, 3 + Linha(kFonte9) + kBarras, W, kBarras) + " modulo=\"0.3\">[" + T +
               ".Barras2]</barras>\n");

  // QR beside its panel: consumer, serial and date at the top, the messages below.
  double y = 0;
  // The panel fills the right half, with y moving down a line per box. Lines left out by
  // PainelCompleto do not advance y, so the serial then starts at the top.
  std::string painel;
  if (PainelCompleto) {
    // This label is fixed text and never goes empty by itself, so it tests the consumer's field in
    // order to vanish along with it.
    painel += Texto("", metade, y, metade, kFonte7, "Consumidor", kRecolhe + " imprimir-se=\"" + T +
                                                                      ".ConsumidorLateral &lt;&gt; ''\"");
    y += Linha(kFonte7);
    painel += Texto("", metade, y, metade, kFonte7, "[" + T + ".ConsumidorLateral]", "estica=\"sim\" " + kRecolhe);
    y += Linha(kFonte7);
  }
  painel += Texto("", metade, y, metade, kFonte7, "N° Série SAT [" + T + ".Serie]", "estica=\"sim\"");
  y += Linha(kFonte7);
  painel += Texto("", metade, y, metade, kFonte7, "[" + T + ".DataHora]", "estica=\"sim\"");
  y += Linha(kFonte7) + 1;
  // These lines belong to the receipt as a whole, so the second document of a cancellation goes
  // without them.
  if (PainelCompleto) {
    painel += Texto("", metade, y, metade, kFonte7, "[Extrato.MsgApp]", "estica=\"sim\"");
    y += Linha(kFonte7);
    painel += Texto("", metade, y, metade, kFonte7, "* Valor Aproximado dos Tributos dos Itens", "estica=\"sim\"");
  }
  // Leaves 1 mm before the panel: on a 76 mm width the side is min(37, 40) = 37 mm.
  const double ladoQR = std::min(metade - 1, 40.0);
  r += Uma("QRLateral" + T, T, "Extrato.MostraQR = 'S' e Extrato.Lateral = 'S'", 0,
           "<qrcode nome=\"QRCodeLateral" + T + "\"" + Caixa(0, 1, ladoQR, ladoQR) + ">[" + T +
               ".QRCode]</qrcode>\n" + painel);
  // Without a panel the code may use the whole width: min(74, 40) = 40 mm, placed at x = 18. This
  // band and the lateral one need opposite values of Lateral, so at most one prints.
  const double lado = std::min(W - 2, 40.0);
  r += Uma("QRCentro" + T, T, "Extrato.MostraQR = 'S' e Extrato.Lateral = 'N'", 0,
           "<qrcode nome=\"QRCode" + T + "\"" + Caixa((W - lado) / 2, 1, lado, lado) + ">[" + T +
               ".QRCode]</qrcode>\n");
  return r;
}

// The application message, the software house and the blank end.
std::string Final(const TGeometriaExtrato& G) {
  const double W = G.Largura;
  // The message is tied to Lateral = 'N' because the full panel beside the QR code already carries
  // it. The closing rule comes after the blank, so it marks the paper's end even when EspacoFinal
  // is 0.
  return Uma("MsgApp", "Extrato", "Extrato.Lateral = 'N'", 0,
             Texto("", 0, 0.5, W, kFonte9, "[Extrato.MsgApp]", kCentro)) +
         Uma("Sistema", "Extrato", "Extrato.Sistema <> ''", 0,
             Texto("", 0, 0, W, kFonte9, "[Extrato.Sistema]", kCentro)) +
         Uma("Site", "Extrato", "Extrato.Site <> ''", 0, Texto("", 0, 0, W, kFonte9, "[Extrato.Site]", kCentro)) +
         Uma("EspacoFinal", "Extrato", "", G.EspacoFinal + 0.3, Traco(G.EspacoFinal + 0.2, W));
}

// A line of a label and a value at the right.
std::string Par(double Y, double Largura, const std::string& Rotulo, const std::string& Valor,
                double Tamanho = kFonte11, const std::string& Estilo = "") {
  // Estilo goes to both boxes, so a bold total has its label and its figure bold. On 76 mm the
  // label gets 60 mm.
  return Texto("", 0, Y, Largura - kValor, Tamanho, Rotulo, Estilo) +
         Texto("", Largura - kValor, Y, kValor, Tamanho, Valor, kDireita + " " + Estilo);
}

}  // namespace

std::string ModeloExtratoVenda(const TGeometriaExtrato& G) {
  const double W = G.Largura;
  const double l = Linha(kFonte11);
  std::string b = Cabecalho(G) + Numero(G) + Teste(G, true) + Consumidor(G);

  // Items: the legend, one band per item and its discount and surcharge lines.
  b += Banda("cabecalho", "Legenda", "", "", 0,
             Texto("", 0, 0, W, kFonte9, "#|COD|DESC|QTD|UN| VL UN R$|(VLTR R$)*| VL ITEM R$", kCentro) +
                 Traco(Linha(kFonte9) + 0.3, W));
  // The three columns add up to the width, 7 + 53 + 16 = 76 mm. The middle one alone may grow, for
  // long descriptions.
  b += Banda("dados", "Itens", "Itens", "", 0,
             Texto("", 0, 0, kSeq, kFonte11, "[Itens.Seq]") +
                 Texto("ItemTexto", kSeq, 0, W - kSeq - kValor, kFonte11, "[Itens.Texto]", "estica=\"sim\"") +
                 Texto("", W - kValor, 0, kValor, kFonte11, "[Itens.Valor|,0.00]", kDireita));
  // Lines the extras up under the item's text, past its sequence number.
  const double x = kSeq;
  // Child bands name no table of their own: their conditions and fields are those of the current
  // item, so they must follow the Itens band. The sign is fixed text before the field, which fits
  // because the conditions admit positive values alone.
  auto extra = [&](const std::string& Nome, const std::string& Condicao, const std::string& Rotulo,
                   const std::string& Valor) {
    return Banda("filha", Nome, "", Condicao, l,
                 Texto("", x, 0, W - x - kValor, kFonte11, Rotulo) +
                     Texto("", W - kValor, 0, kValor, kFonte11, Valor, kDireita));
  };
  b += extra("DescontoItem", "Itens.VDesc > 0", "desconto sobre item", "-[Itens.VDesc|,0.00]");
  b += extra("AcrescimoItem", "Itens.VOutro > 0", "acréscimo sobre item", "+[Itens.VOutro|,0.00]");
  b += extra("RateioDesconto", "Itens.VRatDesc > 0", "rateio de desconto sobre subtotal", "-[Itens.VRatDesc|,0.00]");
  b += extra("RateioAcrescimo", "Itens.VRatAcr > 0", "rateio de acréscimo sobre subtotal",
             "+[Itens.VRatAcr|,0.00]");
  // Deduction and tax base share one band of two lines, so neither prints without the other.
  b += Banda("filha", "DeducaoISSQN", "", "Itens.VDeducISSQN > 0", 2 * l,
             Texto("", x, 0, W - x - kValor, kFonte11, "Dedução para ISSQN") +
                 Texto("", W - kValor, 0, kValor, kFonte11, "-[Itens.VDeducISSQN|,0.00]", kDireita) +
                 Texto("", x, l, W - x - kValor, kFonte11, "Base de cálculo ISSQN") +
                 Texto("", W - kValor, l, kValor, kFonte11, "[Itens.VBCISSQN|,0.00]", kDireita));
  b += Banda("filha", "EspacoItem", "", "Itens.Espaco = 'S'", 6 * kPx, "");
  b += Banda("rodape", "EspacoTotais", "", "", 7 * kPx, "");

  // Totals.
  b += Uma("TotalBruto", "Extrato", "Extrato.TemBruto = 'S'", l,
           Par(0, W, "Total Bruto de Itens", "[Extrato.VProd|,0.00]"));
  // This field is tested against an empty string and printed without a sign or number format: it
  // arrives as finished text, unlike the amounts around it.
  b += Uma("DescAcrItens", "Extrato", "Extrato.DescAcrItens <> ''", l,
           Par(0, W, "Total de descontos / acréscimos sobre item", "[Extrato.DescAcrItens]"));
  b += Uma("DescontoSubtotal", "Extrato", "Extrato.VDescSubtot > 0", l,
           Par(0, W, "Desconto sobre subtotal", "-[Extrato.VDescSubtot|,0.00]"));
  b += Uma("AcrescimoSubtotal", "Extrato", "Extrato.VAcresSubtot > 0", l,
           Par(0, W, "Acréscimo sobre subtotal", "+[Extrato.VAcresSubtot|,0.00]"));
  // Unconditional, unlike the totals above it.
  b += Uma("Total", "Extrato", "", Linha(kFonte13),
           Par(0, W, "TOTAL R$", "[Extrato.VCFe|,0.00]", kFonte13, kNegrito));

  // Payments, change and the tax authority's observations.
  b += Uma("EspacoPagamentos", "Extrato", "", 6 * kPx, "");
  b += Banda("dados", "Pagamentos", "Pagamentos", "", l,
             Par(0, W, "[Pagamentos.Descricao]", "[Pagamentos.Valor|,0.00]"));
  b += Uma("Troco", "Extrato", "Extrato.VTroco > 0", Linha(kFonte13),
           Par(0, W, "Troco R$", "[Extrato.VTroco|,0.00]", kFonte13));
  b += Uma("EspacoObservacoes", "Extrato", "", 6 * kPx, "");
  b += Banda("dados", "Observacoes", "Observacoes", "", 0,
             Texto("", 0, 0, W, kFonte9, "[Observacoes.Texto]", "estica=\"sim\""));

  // Delivery and the taxpayer's observations.
  b += Uma("Entrega", "Extrato", "Extrato.Entrega <> ''", 0,
           Texto("", 0, 0.5, W, kFonte11, "[Extrato.Entrega]", "estica=\"sim\""));
  // The boxes are placed as if all of them printed, one line apart; those marked kRecolhe close up
  // when absent.
  double y = 0.5;
  std::string obs = Texto("", 0, y, W, kFonte11, "OBSERVAÇÕES DO CONTRIBUINTE", kCentro);
  y += l;
  obs += Texto("", 0, y, W, kFonte11, "[Extrato.InfCpl]", "estica=\"sim\" " + kNegrito + " " + kRecolhe);
  y += l;
  // Label and value are separate boxes, so both repeat the condition; with it on just one, half of
  // the line would remain.
  obs += Texto("", 0, y, W - kValor, kFonte11, "Valor aproximado dos Tributos deste Cupom",
               kRecolhe + " imprimir-se=\"Extrato.VTributos > 0\"");
  obs += Texto("", W - kValor, y, kValor, kFonte11, "[Extrato.VTributos|,0.00]",
               kDireita + " " + kRecolhe + " imprimir-se=\"Extrato.VTributos > 0\"");
  y += l;
  obs += Texto("", 0, y, W, kFonte11, "(Conforme Lei Fed. 12.741/2012)",
               kRecolhe + " imprimir-se=\"Extrato.VTributos > 0\"");
  y += l;
  // Has a flag of its own, apart from the tax total's: it explains the asterisk in the items'
  // legend and goes with the items.
  obs += Texto("", 0, y, W, kFonte11, "* Valor Aproximado dos Tributos dos Itens",
               kRecolhe + " imprimir-se=\"Extrato.NotaItens = 'S'\"");
  // The block's flag decides first; the conditions inside matter only once it prints.
  b += Uma("ObsContribuinte", "Extrato", "Extrato.ObsContribuinte = 'S'", 0, Traco(0, W) + obs);

  b += Uma("EspacoRodape", "Extrato", "", 0.5, Traco(0.2, W));
  b += Rodape(G, "Extrato", true) + Final(G);
  return Relatorio("Extrato do CF-e-SAT", G, b);
}

// Shows two documents in turn: the cancelled sale from the Extrato table, then the cancellation
// from Cancelamento, each with its own key, barcodes and QR code.
std::string ModeloExtratoCancelamento(const TGeometriaExtrato& G) {
  const double W = G.Largura;
  std::string b = Cabecalho(G) + Numero(G);
  b += Uma("Cancelamento", "Extrato", "", 0,
           Texto("", 0, 0, W, kFonte11, "CANCELAMENTO", kCentro + " " + kNegrito));
  b += Teste(G, false);
  // The consumer sits inside this band, without the rules and the name that Consumidor would add,
  // and collapses when not wanted. The total's two boxes take half of the width each, not the
  // narrow column of Par.
  b += Uma("DadosCancelado", "Extrato", "", 0,
           Traco(0, W) +
               Texto("TituloCancelado", 0, 0.5, W, kFonte11, "DADOS DO CUPOM FISCAL ELETRÔNICO CANCELADO",
                     kCentro + " " + kNegrito) +
               Texto("", 0, 0.5 + Linha(kFonte11), W, kFonte11, "[Extrato.Consumidor]",
                     "estica=\"sim\" " + kRecolhe + " imprimir-se=\"Extrato.MostraConsumidor = 'S'\"") +
               Texto("", 0, 0.5 + 2 * Linha(kFonte11), W / 2, kFonte11, "TOTAL R$   ", kNegrito) +
               Texto("", W / 2, 0.5 + 2 * Linha(kFonte11), W / 2, kFonte11, "[Extrato.VCFe|,0.00]",
                     kDireita + " " + kNegrito));
  b += Rodape(G, "Extrato", true);
  b += Uma("DadosCancelamento", "Cancelamento", "", 0,
           Traco(0.3, W) + Texto("", 0, 0.8, W, kFonte8, "DADOS DO CUPOM FISCAL ELETRÔNICO DE CANCELAMENTO",
                                 kCentro + " " + kNegrito));
  // The first call has already given the consumer and the messages, so this panel holds just
  // serial and date.
  b += Rodape(G, "Cancelamento", false);
  b += Uma("EspacoFinalCancelamento", "Extrato", "", 0.5, Traco(0.2, W));
  b += Final(G);
  return Relatorio("Extrato do Cancelamento do CF-e-SAT", G, b);
}
