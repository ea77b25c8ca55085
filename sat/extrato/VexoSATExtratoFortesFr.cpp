/*
 * Turns a CF-e, or its cancellation, into a laid-out receipt and sends it to a printer, a preview,
 * a PDF or an HTML file. The component receives the documents and the layout; for each output it
 * builds a short-lived form that copies them into five in-memory tables, loads a template and has
 * the report engine produce pages. The form reads everything through its reference to the
 * component, so documents and options must be in place before Preparar runs. Inside Preparar the
 * order matters too: item texts and font sizes are worked out from objects of the template already
 * loaded.
 */
#include "sat/extrato/VexoSATExtratoFortesFr.h"

#include <QBuffer>
#include <QByteArray>

#include <cmath>
#include <cstdlib>

#include "fiscal/base/VexoUtil.h"
#include "fiscal/base/VexoValidador.h"
#include "fiscal/dfe/VexoDFeUtil.h"
#include "sat/VexoSAT.h"
#include "sat/extrato/VexoSATExtratoModelos.h"

using namespace vuzCFe;

namespace {

// Logo sizes and the final space are given in pixels at 96 to the inch while the template works in
// millimetres: 96 pixels become 25.4 mm.
constexpr double kPx = 25.4 / 96;  // one screen pixel in millimetres

// The tables carry flags as the texts "S" and "N", since their fields have no boolean type here.
std::string SN(bool Valor) { return Valor ? "S" : "N"; }

std::string Moeda(Currency Valor) { return FormatFloatBr(Valor.ToDouble()); }

// The key's digits in groups of four joined by "_".
std::string ChaveAgrupada(const std::string& Chave) {
  // The separator goes before each group but the first, so "123456789" gives "1234_5678_9" and an
  // empty key gives an empty text.
  std::string r;
  for (size_t i = 0; i < Chave.size(); i += 4) r += (i ? "_" : "") + Chave.substr(i, 4);
  return r;
}

// A semicolon stands for a line break in the free texts of the document: "A;B" prints as two
// lines.
std::string TrocarPontoEVirgula(const std::string& Texto) {
  std::string r;
  for (char c : Texto) r += c == ';' ? std::string("\r\n") : std::string(1, c);
  return r;
}

// Every field the two templates read from a document's one-row table; the
// sale's table has them all, the cancellation's the footer's.
const std::vector<TRelCampo> CamposRodape = {
    {"Serie", TRelTipoCampo::Texto, 0},   {"DataHora", TRelTipoCampo::Texto, 0},
    {"Chave", TRelTipoCampo::Texto, 0},   {"Barras1", TRelTipoCampo::Texto, 0},
    {"Barras2", TRelTipoCampo::Texto, 0}, {"QRCode", TRelTipoCampo::Texto, 0},
    {"ConsumidorLateral", TRelTipoCampo::Texto, 0}};

// The sale's own fields come first and the footer's are appended, so that PreencherRodape can
// write the same names into either document's table.
std::vector<TRelCampo> CamposExtrato() {
  std::vector<TRelCampo> campos = {
      {"LogoLateral", TRelTipoCampo::Texto, 0},  {"Logo", TRelTipoCampo::Blob, 0},
      {"Fantasia", TRelTipoCampo::Texto, 0},     {"RazaoSocial", TRelTipoCampo::Texto, 0},
      {"Endereco", TRelTipoCampo::Texto, 0},     {"Impostos", TRelTipoCampo::Texto, 0},
      {"Numero", TRelTipoCampo::Texto, 0},       {"Teste", TRelTipoCampo::Texto, 0},
      {"Sinais", TRelTipoCampo::Texto, 0},       {"MostraConsumidor", TRelTipoCampo::Texto, 0},
      {"Consumidor", TRelTipoCampo::Texto, 0},   {"NomeConsumidor", TRelTipoCampo::Texto, 0},
      {"TemBruto", TRelTipoCampo::Texto, 0},     {"VProd", TRelTipoCampo::Float, 0},
      {"DescAcrItens", TRelTipoCampo::Texto, 0}, {"VDescSubtot", TRelTipoCampo::Float, 0},
      {"VAcresSubtot", TRelTipoCampo::Float, 0}, {"VCFe", TRelTipoCampo::Float, 0},
      {"VTroco", TRelTipoCampo::Float, 0},       {"Entrega", TRelTipoCampo::Texto, 0},
      {"ObsContribuinte", TRelTipoCampo::Texto, 0}, {"InfCpl", TRelTipoCampo::Texto, 0},
      {"VTributos", TRelTipoCampo::Float, 0},    {"NotaItens", TRelTipoCampo::Texto, 0},
      {"Lateral", TRelTipoCampo::Texto, 0},      {"MostraQR", TRelTipoCampo::Texto, 0},
      {"MsgApp", TRelTipoCampo::Texto, 0},       {"Sistema", TRelTipoCampo::Texto, 0},
      {"Site", TRelTipoCampo::Texto, 0}};
  campos.insert(campos.end(), CamposRodape.begin(), CamposRodape.end());
  return campos;
}

// The pages as pictures in one HTML file.
std::string DocumentoHTML(const TRelDocumento& Documento, const std::string& Titulo) {
  std::string html = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + ParseText(Titulo, false) +
                     "</title></head>\n<body>\n";
  // Each page is encoded as PNG in memory and embedded as a base64 data URI, so the HTML needs no
  // picture files beside it. The buffer has to be open for writing before the image is saved into
  // it.
  for (int i = 0; i < static_cast<int>(Documento.Paginas.size()); ++i) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    Documento.Imagem(i, 203).save(&buffer, "PNG");
    html += "<p><img alt=\"" + ParseText(Titulo, false) + "\" src=\"data:image/png;base64," +
            EncodeBase64(std::string_view(png.constData(), static_cast<size_t>(png.size()))) + "\"></p>\n";
  }
  return html + "</body></html>\n";
}

}  // namespace

// ============================================================ report routines

void TDFeReportFortes::DiminuirFonteSeNecessario(TRelTexto& ARLMemo, const std::string& Texto, double TamanhoMinimo) {
  // The last step is clamped to the minimum: from 9.5 with a minimum of 6 the sizes tried are 8.5,
  // 7.5, 6.5 and 6. At the minimum the loop ends even if the text is still too wide. The indent is
  // taken off both sides of the memo's width.
  const double minimo = std::max(1.0, TamanhoMinimo);
  const double largura = ARLMemo.Largura - 2 * ARLMemo.Recuo;
  while (ARLMemo.Fonte.Tamanho > minimo && RelLarguraTexto(ARLMemo.Fonte, Texto) > largura)
    ARLMemo.Fonte.Tamanho = std::max(minimo, ARLMemo.Fonte.Tamanho - 1);
}

// A name that matches no existing file is itself tried as image bytes, so a wrong path ends as a
// failed decode and returns false rather than raising a file error.
bool TDFeReportFortes::CarregarLogo(QImage& ALogoImage, const std::string& ALogo) {
  ALogoImage = QImage();
  if (Trim(ALogo).empty()) return false;
  const AnsiString bytes = FileExists(ALogo) ? ReadFileBytes(ALogo) : ALogo;
  if (ALogoImage.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size())))
    return true;
  ALogoImage = QImage();
  return false;
}

// ============================================================ the form

TVexoSATExtratoFortesFr::TVexoSATExtratoFortesFr(TVexoSATExtratoFortes& AComponente) : FComponente(AComponente) {
  // The fields and the registration with the report are set up once per form; Preparar only clears
  // and refills the rows.
  FExtrato.DefinirCampos(CamposExtrato());
  FCancelamento.DefinirCampos(CamposRodape);
  FItens.DefinirCampos({{"Seq", TRelTipoCampo::Texto, 0},
                        {"Texto", TRelTipoCampo::Texto, 0},
                        {"Valor", TRelTipoCampo::Float, 0},
                        {"VDesc", TRelTipoCampo::Float, 0},
                        {"VOutro", TRelTipoCampo::Float, 0},
                        {"VRatDesc", TRelTipoCampo::Float, 0},
                        {"VRatAcr", TRelTipoCampo::Float, 0},
                        {"VDeducISSQN", TRelTipoCampo::Float, 0},
                        {"VBCISSQN", TRelTipoCampo::Float, 0},
                        {"Espaco", TRelTipoCampo::Texto, 0}});
  FPagamentos.DefinirCampos({{"Descricao", TRelTipoCampo::Texto, 0}, {"Valor", TRelTipoCampo::Float, 0}});
  FObservacoes.DefinirCampos({{"Texto", TRelTipoCampo::Texto, 0}});
  for (TRelDataSet* tabela : {&FExtrato, &FCancelamento, &FItens, &FPagamentos, &FObservacoes})
    FRelatorio.RegistrarDataSet(*tabela);
}

// The title follows the layout: a cancellation is named after the cancellation's own key, not the
// key of the sale it cancels.
std::string TVexoSATExtratoFortesFr::Titulo() const {
  if (FComponente.LayOut == lCancelamento) return "CFeCan-" + ChaveAgrupada(FComponente.CFeCanc->infCFe.ID);
  return TVexoSATExtratoFortes::TituloExtrato(*FComponente.CFe);
}

// Decides FMostraLogo, which PreencherCabecalho reads, so it has to run first. The picture is
// stored in the component and not in the form, so a logo loaded here is still there for the
// component's next print.
void TVexoSATExtratoFortesFr::CarregarLogo() {
  FMostraLogo = false;
  if (!FComponente.LogoVisible) return;
  // A logo that loads replaces the picture; one that fails keeps it.
  QImage logo;
  if (TDFeReportFortes::CarregarLogo(logo, FComponente.Logo))
    FComponente.PictureLogo = FileExists(FComponente.Logo) ? ReadFileBytes(FComponente.Logo) : FComponente.Logo;
  const AnsiString& figura = FComponente.PictureLogo;
  // The stored picture is decoded again because it may not come from the Logo just tried. An
  // empty, unreadable or zero-sized picture leaves the receipt without a logo.
  FMostraLogo = !figura.empty() &&
                logo.loadFromData(reinterpret_cast<const uchar*>(figura.data()), static_cast<int>(figura.size())) &&
                logo.width() > 0 && logo.height() > 0;
}

// Collects the paper geometry, fills the header, loads the template for the layout, fills the
// remaining tables, shrinks fonts and only then lays out the pages. Steps that look up report
// objects must stay after CarregarModelo.
bool TVexoSATExtratoFortesFr::Preparar() {
  TVexoSATExtratoFortes& c = FComponente;
  TGeometriaExtrato g;
  g.LarguraPapel = c.LarguraBobinaMM();
  g.MargemEsquerda = c.MargemEsquerda();
  g.MargemDireita = c.MargemDireita();
  g.MargemSuperior = c.MargemSuperior();
  g.MargemInferior = c.MargemInferior();
  // The usable width is what the margins leave: paper of 80 mm with margins of 5 mm on each side
  // gives 70 mm.
  g.Largura = g.LarguraPapel - g.MargemEsquerda - g.MargemDireita;
  g.Bobina = c.FormularioContinuo;
  g.LogoLargura = c.LogoWidth * kPx;
  g.LogoAltura = c.LogoHeigth * kPx;
  g.LogoCentro = c.LogoCenter;
  g.LogoEsticar = c.LogoStretch;
  g.EspacoFinal = c.EspacoFinal * kPx;
  // Set before any filling, because PreencherItens and PreencherVenda both leave things out of the
  // summary according to it.
  FResumido = c.LayOut == lResumido;
  CarregarLogo();

  // Without this a second Preparar on the same form would add its rows to those of the first.
  for (TRelDataSet* tabela : {&FExtrato, &FCancelamento, &FItens, &FPagamentos, &FObservacoes}) tabela->Limpar();
  FExtrato.Acrescentar();
  // The header is filled from the sale in both layouts; a cancellation therefore also needs CFe,
  // the cancelled sale, beside CFeCanc.
  PreencherCabecalho(*c.CFe);
  if (c.LayOut == lCancelamento) {
    FRelatorio.CarregarModelo(ModeloExtratoCancelamento(g));
    PreencherCancelamento();
  } else {
    // The template goes in before the sale's data because PreencherItens measures the memo
    // "ItemTexto" of the loaded template to find how many characters fit a line.
    FRelatorio.CarregarModelo(ModeloExtratoVenda(g));
    PreencherVenda();
  }
  AjustarFontes();
  return FRelatorio.Preparar();
}

void TVexoSATExtratoFortesFr::PreencherCabecalho(const TCFe& CFe) {
  const TVexoSATExtratoFortes& c = FComponente;
  // The side logo needs both a usable picture and the option. The picture's bytes are handed over
  // only when it is usable, so a rejected one never reaches the report.
  FExtrato.SetTexto("LogoLateral", SN(FMostraLogo && c.ImprimeLogoLateral));
  if (FMostraLogo) FExtrato.SetBlob("Logo", c.PictureLogo);
  FExtrato.SetTexto("Fantasia", CFe.Emit.xFant);
  FExtrato.SetTexto("RazaoSocial", CFe.Emit.xNome);

  const TenderEmit& e = CFe.Emit.EnderEmit;
  std::string endereco = e.xLgr;
  if (!e.nro.empty()) endereco += ", " + e.nro;
  if (!e.xCpl.empty()) endereco += " - " + e.xCpl;
  // The break is added even when nothing stands on either side of it, which is why the address is
  // trimmed before being tested for emptiness.
  endereco += "\r\n" + e.xBairro;
  if (!e.xMun.empty()) endereco += " - " + e.xMun;
  if (e.CEP != 0) endereco += " - " + FormatarCEP(e.CEP);
  // Nothing of the address known: no blank lines in its place.
  if (Trim(endereco) != "") FExtrato.SetTexto("Endereco", endereco);

  std::string impostos = "CNPJ:" + CFe.Emit.CNPJ;
  if (!CFe.Emit.IE.empty()) impostos += " IE:" + CFe.Emit.IE;
  if (!CFe.Emit.IM.empty()) impostos += " IM:" + CFe.Emit.IM;
  FExtrato.SetTexto("Impostos", impostos);

  const bool teste = CFe.ide.tpAmb == taHomologacao;
  // In the test environment the number is six zeros whatever the document says. Otherwise a sale's
  // number is padded to six digits, 123 becoming 000123, while a cancellation shows its own number
  // unpadded. The environment is read from the sale in both cases.
  std::string numero = "000000";
  if (!teste)
    numero = c.LayOut == lCancelamento ? IntToStr(c.CFeCanc->ide.nCFe) : IntToStrZero(CFe.ide.nCFe, 6);
  FExtrato.SetTexto("Numero", "EXTRATO N° " + numero + " do CUPOM FISCAL ELETRÔNICO - SAT");
  FExtrato.SetTexto("Teste", SN(teste));
  // AjustarFontes measures one row of the same 45 signs to choose the font, so the two lengths
  // must be changed together.
  const std::string sinais(45, '>');
  FExtrato.SetTexto("Sinais", sinais + "\r\n" + sinais + "\r\n" + sinais);

  // The consumer's line, where the QR code has no panel beside it.
  const std::string documento = Trim(CFe.Dest.CNPJCPF);
  FExtrato.SetTexto("MostraConsumidor",
                    SN(!c.ImprimeQRCodeLateral && (!documento.empty() || c.ImprimeCPFNaoInformado)));
  FExtrato.SetTexto("Consumidor", "CPF/CNPJ Consumidor: " + (documento.empty() ? std::string("CONSUMIDOR NÃO IDENTIFICADO")
                                                                              : FormatarCNPJouCPF(documento)));
  if (!Trim(CFe.Dest.xNome).empty()) FExtrato.SetTexto("NomeConsumidor", "Razão Social/Nome: " + CFe.Dest.xNome);
  FExtrato.SetCurrency("VCFe", CFe.Total.vCFe);

  FExtrato.SetTexto("Lateral", SN(c.ImprimeQRCodeLateral));
  FExtrato.SetTexto("MostraQR", SN(c.ImprimeQRCode));
  FExtrato.SetTexto("MsgApp", c.MsgAppQRCode);
  FExtrato.SetTexto("Sistema", c.Sistema);
  FExtrato.SetTexto("Site", c.Site);
  // This footer belongs to the sale, also when it is the cancelled one; the cancellation's goes
  // into its own table in PreencherCancelamento.
  PreencherRodape(FExtrato, CFe.infCFe.ID, CFe.ide.nserieSAT, CFe.ide.dhEmi, CFe.Total.vCFe.ToDouble(),
                  CFe.Dest.CNPJCPF, CFe.ide.assinaturaQRCODE, ConsumidorLateral(CFe.Dest.CNPJCPF, CFe.Dest.xNome));
}

// With both document and name the result is the formatted document, " - " and the name; with one
// of them, just that one. With neither it is the "not identified" text if ImprimeCPFNaoInformado
// is on, and empty otherwise.
std::string TVexoSATExtratoFortesFr::ConsumidorLateral(const std::string& CNPJCPF, const std::string& xNome) const {
  const std::string documento = Trim(CNPJCPF);
  std::string nome = Trim(xNome);
  if (nome.empty() && FComponente.ImprimeCPFNaoInformado && documento.empty()) nome = "CONSUMIDOR NÃO IDENTIFICADO";
  if (documento.empty()) return nome;
  return FormatarCNPJouCPF(documento) + (nome.empty() ? "" : " - " + nome);
}

void TVexoSATExtratoFortesFr::PreencherRodape(TRelDataSet& Tabela, const std::string& ID, int nserieSAT,
                                              TDateTime DataHora, double vCFe, const std::string& CNPJCPF,
                                              const std::string& assinaturaQRCODE, const std::string& Consumidor) {
  // SetTexto writes into a row, so one is added if the table has none. Both present callers have
  // already added theirs, and a second would give the document two rows.
  if (Tabela.Linhas() == 0) Tabela.Acrescentar();
  Tabela.SetTexto("Serie", FormatFloatBr(nserieSAT, "000,000,000"));
  // In this mask "nn" is the minutes, since "MM" is taken by the month.
  Tabela.SetTexto("DataHora", FormatDateTimeBr(DataHora, "DD/MM/YYYY - hh:nn:ss"));
  Tabela.SetTexto("Chave", FormatarChaveAcesso(ID));
  const std::string digitos = OnlyNumber(ID);
  // The key's 44 digits are split over two barcodes of 22 each. Non-digits are dropped first so
  // that a prefix in the ID does not shift the halves. The size test matters for a short key:
  // substr raises when it starts beyond the end of the text.
  Tabela.SetTexto("Barras1", digitos.substr(0, 22));
  Tabela.SetTexto("Barras2", digitos.size() > 22 ? digitos.substr(22, 22) : "");
  Tabela.SetTexto("QRCode",
                  TVexoSATExtratoClass::CalcularConteudoQRCode(ID, DataHora, vCFe, CNPJCPF, assinaturaQRCODE));
  Tabela.SetTexto("ConsumidorLateral", Consumidor);
}

void TVexoSATExtratoFortesFr::PreencherVenda() {
  const TVexoSATExtratoFortes& c = FComponente;
  const TCFe& cfe = *c.CFe;
  PreencherItens();

  const TICMSTot& tot = cfe.Total.ICMSTot;
  const TDescAcrEntr& subtotal = cfe.Total.DescAcrEntr;
  // Additions and discounts of the items are netted into one signed amount: a discount of 5.00 and
  // an addition of 2.00 give -3.00. Equal amounts cancel out, and then only a subtotal discount or
  // addition sets TemBruto to "S".
  const Currency descAcr = tot.vOutro - tot.vDesc;
  FExtrato.SetTexto("TemBruto", SN(descAcr != Currency() || subtotal.vDescSubtot != Currency() ||
                                   subtotal.vAcresSubtot != Currency()));
  FExtrato.SetCurrency("VProd", tot.vProd);
  // The sign is written by hand, "+" included, so the amount is formatted from its absolute value.
  // At zero the field is left unset.
  if (descAcr != Currency())
    FExtrato.SetTexto("DescAcrItens", (descAcr < Currency() ? "-" : "+") +
                                          Moeda(descAcr < Currency() ? -descAcr : descAcr));
  FExtrato.SetCurrency("VDescSubtot", subtotal.vDescSubtot);
  FExtrato.SetCurrency("VAcresSubtot", subtotal.vAcresSubtot);
  FExtrato.SetCurrency("VTroco", cfe.Pagto.vTroco);

  for (const TMPCollectionItem* mp : cfe.Pagto) {
    FPagamentos.Acrescentar();
    FPagamentos.SetTexto("Descricao", CodigoMPToDescricao(mp->cMP));
    FPagamentos.SetCurrency("Valor", mp->vMP);
  }

  // Adds one row per note; the calls below fix the printed order, the Simples Nacional note ahead
  // of those addressed to the tax authority.
  auto observacao = [&](const std::string& Texto) {
    FObservacoes.Acrescentar();
    FObservacoes.SetTexto("Texto", Texto);
  };
  if (cfe.Emit.cRegTrib == RTSimplesNacional) observacao("ICMS a ser recolhido conforme LC 123/2006 - Simples Nacional");
  for (const TobsFiscoCollectionItem* obs : cfe.obsFisco) observacao(obs->xCampo + "-" + obs->xTexto);

  const TEntrega& e = cfe.Entrega;
  // Any one part of the address is enough to print the delivery line. The state is not among the
  // parts tested, and it is printed only after a city.
  if (!Trim(e.xLgr + e.nro + e.xCpl + e.xBairro + e.xMun).empty()) {
    std::string entrega = "ENDEREÇO DE ENTREGA: " + e.xLgr;
    if (!e.nro.empty()) entrega += ", " + e.nro;
    if (!e.xCpl.empty()) entrega += " " + e.xCpl;
    if (!e.xBairro.empty()) entrega += " " + e.xBairro;
    if (!e.xMun.empty()) entrega += " " + e.xMun + "-" + e.UF;
    FExtrato.SetTexto("Entrega", entrega);
  }

  const Currency tributos = cfe.Total.vCFeLei12741;
  // The flag is "S" for complementary information alone, or for a positive tax total when
  // ImprimeMsgOlhoNoImposto is on.
  FExtrato.SetTexto("ObsContribuinte",
                    SN(!cfe.InfAdic.infCpl.empty() || (c.ImprimeMsgOlhoNoImposto && tributos > Currency())));
  FExtrato.SetTexto("InfCpl", TrocarPontoEVirgula(cfe.InfAdic.infCpl));
  if (tributos > Currency()) FExtrato.SetCurrency("VTributos", tributos);
  FExtrato.SetTexto("NotaItens", SN(!FResumido && !c.ImprimeQRCodeLateral));
}

// Adds one row per item, and none for the summary. The line width is measured once, as all items
// share the same memo and font.
void TVexoSATExtratoFortesFr::PreencherItens() {
  if (FResumido) return;
  const TVexoSATExtratoFortes& c = FComponente;
  // The characters of a line: one less than the asterisks that fill the memo.
  const auto& memo = dynamic_cast<const TRelTexto&>(*FRelatorio.Objeto("ItemTexto"));
  // The cast to a reference raises if "ItemTexto" is not a text object, so the template must keep
  // that name and type.
  const double largura = memo.Largura - 2 * memo.Recuo;
  int asteriscos = 1;
  while (RelLarguraTexto(memo.Fonte, std::string(asteriscos, '*')) < largura) ++asteriscos;
  // If 48 asterisks are the first to reach the width, a line holds 47 characters. The lower bound
  // keeps one character for a memo too narrow even for a single asterisk.
  const int larguraLinha = std::max(1, asteriscos - 1);

  const TDetCollection& itens = c.CFe->Det;
  for (int i = 0; i < itens.Count(); ++i) {
    const TDetCollectionItem& item = *itens[i];
    const TProd& p = item.Prod;
    FItens.Acrescentar();
    FItens.SetTexto("Seq", IntToStrZero(item.nItem, 3));
    FItens.SetTexto("Texto", TextoItem(item, larguraLinha));
    FItens.SetCurrency("Valor", p.vProd);
    // Tells whether the item has amounts beyond its price. Discounts and additions count only when
    // the option to print them is on; the ISSQN deduction counts regardless of it.
    bool extras = false;
    if (c.ImprimeDescAcrescItem) {
      FItens.SetCurrency("VDesc", p.vDesc);
      FItens.SetCurrency("VOutro", p.vOutro);
      FItens.SetCurrency("VRatDesc", p.vRatDesc);
      FItens.SetCurrency("VRatAcr", p.vRatAcr);
      for (Currency v : {p.vDesc, p.vOutro, p.vRatDesc, p.vRatAcr}) extras = extras || v > Currency();
    }
    const TISSQN& iss = item.Imposto.ISSQN;
    FItens.SetCurrency("VDeducISSQN", iss.vDeducISSQN);
    FItens.SetCurrency("VBCISSQN", iss.vBC);
    extras = extras || iss.vDeducISSQN > Currency();
    // The space separates items, so the last one never asks for it, even when it has extra
    // amounts.
    FItens.SetTexto("Espaco", SN(extras && i + 1 < itens.Count()));
  }
}

// Builds the item in one of two shapes: everything on one line with the description fitted in, or
// the code and description first and the quantity, unit, price and tax on a line of their own.
std::string TVexoSATExtratoFortesFr::TextoItem(const TDetCollectionItem& Item, int LarguraLinha) {
  TVexoSATExtratoFortes& c = FComponente;
  const TProd& p = Item.Prod;
  // The EAN is used only when the option is on and the product has one; otherwise the product's
  // own code is printed.
  const std::string codigo = c.ImprimeCodigoEan && !Trim(p.cEAN).empty() ? Trim(p.cEAN) : Trim(p.cProd);
  const Currency tributos = Item.Imposto.vItem12741;
  const std::string imposto = tributos > Currency() ? " (" + Moeda(tributos) + ") " : "";
  // Fuel prices are shown with three decimals whatever the component's mask for unit prices says.
  const std::string preco = FormatFloatBr(p.vUnCom, p.EhCombustivel ? ",0.000" : c.CasasDecimais().MaskvUnCom);
  const std::string quantidade = c.FormatarQuantidade(p.qCom.ToDouble(), false);

  if (c.ImprimeEmUmaLinha) {
    // The description takes what the line leaves, the placeholder's length
    // kept as slack for letters wider than the asterisks that measured it.
    const std::string marca = "[DesProd]";
    const std::string padrao = codigo + " " + marca + " " + quantidade + " " + Trim(p.uCom) + " X " + preco + imposto;
    // The width left is computed with the nine-character placeholder still in the text. With a
    // line of 48 and a pattern of 40, the description gets 8 places; replacing the placeholder
    // then gives 39 characters, which leaves the nine of slack.
    const int n = LarguraLinha - LengthNativeString(padrao);
    std::string texto = padrao;
    texto.replace(texto.find(marca), marca.size(), PadRight(Trim(p.xProd), n));
    return texto;
  }
  std::string primeira = codigo + " " + Trim(p.xProd);
  if (!Trim(Item.infAdProd).empty()) primeira += "-" + TrocarPontoEVirgula(Item.infAdProd);
  // The bars mark the places where PadSpace may put blanks, so that the pieces spread over the
  // line's width instead of crowding at the left.
  const std::string segunda =
      PadSpace(quantidade + "|" + p.uCom + " X " + preco + "|" + imposto + "|" + "|", LarguraLinha, U'|', U' ');
  return primeira + "\r\n" + segunda;
}

// Total, date, consumer and QR signature come from the cancellation, not from the sale. The side
// consumer text is passed empty.
void TVexoSATExtratoFortesFr::PreencherCancelamento() {
  const TVexoSATExtratoFortes& c = FComponente;
  const TCFeCanc& canc = *c.CFeCanc;
  FCancelamento.Acrescentar();
  PreencherRodape(FCancelamento, canc.infCFe.ID, canc.ide.nserieSAT, canc.ide.dhEmi, canc.Total.vCFe.ToDouble(),
                  canc.Dest.CNPJCPF, canc.ide.assinaturaQRCODE, "");
}

// Runs after the tables are filled, as it measures their texts, and before the layout, as changed
// fonts affect it. Each text is measured as a single line.
void TVexoSATExtratoFortesFr::AjustarFontes() {
  const std::string sinais(45, '>');
  // Each entry is an object's name, the text to fit and the smallest font allowed: 6 for texts to
  // be read, 1 for the row of signs, which matters only as a full line.
  const std::pair<const char*, std::pair<std::string, double>> ajustes[] = {
      {"ImpostosTopo", {FExtrato.Texto("Impostos"), 6}},
      {"ImpostosLateral", {FExtrato.Texto("Impostos"), 6}},
      {"NumeroExtrato", {FExtrato.Texto("Numero"), 6}},
      {"TituloCancelado", {"DADOS DO CUPOM FISCAL ELETRÔNICO CANCELADO", 6}},
      {"SinaisTeste", {sinais, 1}}};
  // An object absent from the loaded template is skipped, which lets one list serve both the sale
  // and the cancellation.
  for (const auto& [nome, ajuste] : ajustes)
    if (auto* memo = dynamic_cast<TRelTexto*>(FRelatorio.Objeto(nome)))
      TDFeReportFortes::DiminuirFonteSeNecessario(*memo, ajuste.first, ajuste.second);
}

// ============================================================ the component

TVexoSATExtratoFortes::TVexoSATExtratoFortes(TVexoComponent* AOwner) : TVexoSATExtratoReportClass(AOwner) {}

// The base class is given the document first, because the form built by Imprimir takes no document
// of its own and reads CFe and LayOut from the component. The other two print methods follow the
// same order.
void TVexoSATExtratoFortes::ImprimirExtrato(TCFe* ACFe) {
  TVexoSATExtratoReportClass::ImprimirExtrato(ACFe);
  Imprimir();
}

void TVexoSATExtratoFortes::ImprimirExtratoResumido(TCFe* ACFe) {
  TVexoSATExtratoReportClass::ImprimirExtratoResumido(ACFe);
  Imprimir();
}

void TVexoSATExtratoFortes::ImprimirExtratoCancelamento(TCFe* ACFe, TCFeCanc* ACFeCanc) {
  TVexoSATExtratoReportClass::ImprimirExtratoCancelamento(ACFe, ACFeCanc);
  Imprimir();
}

// Goes through the same base calls as printing but stops at the layout, and leaves the output
// options unused. The document is returned by value since the form that holds it ends with this
// call.
TRelDocumento TVexoSATExtratoFortes::DiagramarExtrato(bool Resumido, TCFe* ACFe) {
  if (Resumido)
    TVexoSATExtratoReportClass::ImprimirExtratoResumido(ACFe);
  else
    TVexoSATExtratoReportClass::ImprimirExtrato(ACFe);
  TVexoSATExtratoFortesFr formulario(*this);
  // Unlike Imprimir, which just returns when there are no pages, this raises: the caller expects a
  // document back.
  if (!formulario.Preparar()) throw ERelatorio("O extrato do CF-e não tem páginas");
  return formulario.Relatorio().Documento();
}

std::string TVexoSATExtratoFortes::TituloExtrato(const TCFe& CFe) { return "CFe-" + ChaveAgrupada(CFe.infCFe.ID); }

void TVexoSATExtratoFortes::Imprimir() {
  TVexoSATExtratoFortesFr formulario(*this);
  if (!formulario.Preparar()) return;
  const std::string titulo = formulario.Titulo();
  // This refers to the document inside the form, so the form has to stay alive until the output
  // below is finished.
  const TRelDocumento& documento = formulario.Relatorio().Documento();

  if (Filtro == fiNenhum) {
    TRelOpcoesImpressao opcoes;
    opcoes.Impressora = Impressora;
    // A copy count of zero or less still prints one copy.
    opcoes.Copias = NumCopias() > 0 ? NumCopias() : 1;
    opcoes.MostrarDialogo = MostraSetup;
    opcoes.MostrarProgresso = false;
    opcoes.NomeDocumento = titulo;
    if (MostraPreview) {
      TRelOpcoesVisualizacao visualizacao;
      visualizacao.Titulo = titulo;
      // The preview carries the same print options, so printing from it uses the chosen printer
      // and number of copies.
      visualizacao.Impressao = opcoes;
      documento.Visualizar(visualizacao);
    } else {
      documento.Imprimir(opcoes);
    }
    return;
  }

  std::string arquivo = NomeDocumento().empty() ? titulo : NomeDocumento();
  // A name without a folder goes to the PDF folder, for HTML as well; a name that brings its own
  // folder keeps it.
  if (ExtractFilePath(arquivo).empty()) arquivo = GetPathPDF() + arquivo;
  ForceDirectories(ExtractFilePath(arquivo));
  // The extension follows the filter, whatever the given name had: "recibo.txt" becomes
  // "recibo.pdf". Filters other than fiPDF that get this far are written as HTML.
  arquivo = ChangeFileExt(arquivo, Filtro == fiPDF ? ".pdf" : ".html");
  if (Filtro == fiPDF)
    documento.ExportarPDF(arquivo, {titulo, Sistema, Sistema, Sistema, titulo, "CF-e-SAT"});
  else
    WriteFileBytes(arquivo, DocumentoHTML(documento, titulo));
  // Recorded only once the file is written, and for HTML too; printing, previewing or a receipt
  // without pages leaves the earlier value.
  FPArquivoPDF = arquivo;
}
