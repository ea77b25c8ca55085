/*
 * Lays a loaded template out over the registered tables and yields finished pages, measured in
 * millimetres. TRelatorio keeps the template, the tables and the variables; Preparar hands them to
 * a TRelMontador that lives for one run. That run first resolves the names in the template, then
 * walks each template page. Every band is built as items relative to its own top, and only then
 * placed on the last page at the running height FY. Expressions inside the bands come back to the
 * TRelMontador through Valor, so they see the current row and page number. The total page count is
 * known only at the end, so a placeholder character stands in for it until then.
 */
#include "report/Relatorio.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/DateUtils.h"
#include "platform/SysUtils.h"
#include "report/FontesRelatorio.h"
#include "report/RelCodigoBarras.h"

namespace {

// Slack in millimetres for comparing sums of positions, so that rounding neither forces a page
// break nor drops a line that fits exactly.
constexpr double kEps = 0.001;
// Text is measured at this resolution, so that the lines break the same
// way on every device it is drawn on.
constexpr double kDpiMedida = 1200;
// About 47.24 measuring pixels per millimetre. Widths are multiplied by it before measuring, and
// measured heights are divided by it.
constexpr double kPxPorMm = kDpiMedida / 25.4;
// Stands for the page count until the last page is known.
const QChar kTotalPaginas(0xE000);

// A variable's value: a text between apostrophes is a quoted text (its
// doubled apostrophes single), as callers that pass quoted literals expect;
// anything else is the text itself.
std::string ValorDaVariavel(const std::string& Valor) {
  // A lone apostrophe is too short to be a quoted text and comes back unchanged, while two
  // apostrophes give an empty text.
  if (Valor.size() < 2 || Valor.front() != '\'' || Valor.back() != '\'') return Valor;
  std::string r;
  for (size_t i = 1; i + 1 < Valor.size(); ++i) {
    r += Valor[i];
    // Takes one apostrophe of a pair and skips the other: 'a''b' with its outer apostrophes gives
    // a'b. A single apostrophe inside is kept as it is.
    if (Valor[i] == '\'' && Valor[i + 1] == '\'' && i + 2 < Valor.size()) ++i;
  }
  return r;
}

// A band laid out but not yet on a page. The rectangles of its items count from the band's top, so
// the same result can be measured first and placed at whatever height is decided afterwards.
struct TBandaMontada {
  double Altura = 0;
  std::vector<TRelItem> Itens;
};

}  // namespace

// Lays one run of the template out into pages.
class TRelMontador : public TRelContexto {
public:
  explicit TRelMontador(TRelatorio& Relatorio) : R(Relatorio) {
    // The setting takes whole dots per metre: 1200 / 0.0254 is rounded to 47244.
    FReferencia.setDotsPerMeterX(static_cast<int>(std::lround(kDpiMedida / 0.0254)));
    FReferencia.setDotsPerMeterY(static_cast<int>(std::lround(kDpiMedida / 0.0254)));
  }

  std::vector<TRelPaginaPreparada> Montar();
  TRelValor Valor(const TRelReferencia& Referencia) const override;
  void Resolver(const TRelReferencia& Referencia) const;

private:
  void VerificarNomes() const;
  void NovaPagina(bool Cabecalhos = true);
  void FecharPagina();
  void ImprimirCabecalhosPagina();
  void Imprimir(TRelBanda& Banda);
  void ImprimirDados(TRelBanda& Banda);
  void ImprimirNoFim(TRelBanda& Banda);
  bool Imprimivel(TRelObjeto& Objeto) const;
  TBandaMontada MontarBanda(TRelBanda& Banda);
  void Colocar(const TBandaMontada& Montada, double Y);
  double Disponivel() const;
  TRelItem MontarTexto(const TRelTexto& Texto, bool& Impresso, double& Altura);
  QImage ImagemDoCampo(const TRelImagem& Imagem) const;
  const QFontMetricsF& Metricas(const QFont& Fonte);
  TRelDataSet& Tabela(const std::string& Nome) const;

  TRelatorio& R;
  QImage FReferencia{1, 1, QImage::Format_ARGB32};
  // Keyed by the font's description. Metricas hands out references into this map, which stay valid
  // when further fonts are added.
  std::map<QString, QFontMetricsF> FMetricas;
  const TRelPaginaModelo* FModeloPagina = nullptr;
  std::vector<TRelPaginaPreparada> FPaginas;
  // Height already used on the current page, counted from below the top margin.
  double FY = 0;
  // Keeps counting across the template's pages, and starts again from 0 with each run.
  int FNumeroPagina = 0;
  // Row being printed, counted from 1; 0 outside a data band.
  int FLinha = 0;
  // The data band whose rows are being printed. It is set only then, and it is what makes a new
  // page repeat that band's headers.
  TRelBanda* FDadosAtual = nullptr;
  // Footers of the open page, built when the page starts and placed when it closes.
  std::vector<TBandaMontada> FRodapes;
  double FAlturaRodape = 0;
};

// ============================================================ names and values
TRelDataSet& TRelMontador::Tabela(const std::string& Nome) const {
  TRelDataSet* tabela = R.DataSet(Nome);
  if (!tabela) throw ERelatorio("Tabela \"" + Nome + "\" desconhecida");
  return *tabela;
}

// Checks that the name exists and keeps the table and field index inside the reference itself, so
// that Valor need not search the field for each row. Raises ERelatorio for an unknown name; kinds
// that depend on no table or variable pass untouched.
void TRelMontador::Resolver(const TRelReferencia& Ref) const {
  switch (Ref.Tipo) {
    case TRelReferencia::Campo:
    case TRelReferencia::Soma:
      Ref.Tabela = &Tabela(Ref.DataSet);
      Ref.IndiceCampo = Ref.Tabela->IndiceCampo(Ref.Nome);
      if (Ref.IndiceCampo < 0) throw ERelatorio("Campo \"" + Ref.DataSet + "." + Ref.Nome + "\" desconhecido");
      break;
    case TRelReferencia::Contagem:
      Ref.Tabela = &Tabela(Ref.DataSet);
      break;
    case TRelReferencia::Variavel: {
      const bool doPrograma = R.FVariaveis.count(UpperCase(Ref.Nome)) > 0;
      const auto& declaradas = R.FModelo->Variaveis;
      const bool declarada = std::any_of(declaradas.begin(), declaradas.end(),
                                         [&](const auto& v) { return SameText(v.first, Ref.Nome); });
      if (!doPrograma && !declarada) throw ERelatorio("Variável \"" + Ref.Nome + "\" desconhecida");
      break;
    }
    default:
      break;
  }
}

TRelValor TRelMontador::Valor(const TRelReferencia& Ref) const {
  const bool usaTabela = Ref.Tipo == TRelReferencia::Campo || Ref.Tipo == TRelReferencia::Soma ||
                         Ref.Tipo == TRelReferencia::Contagem;
  // The program may set a new text during layout, whose references were never resolved, or
  // register another table under the same name. In both cases the kept table and index are looked
  // up again.
  if (usaTabela && (!Ref.Tabela || R.DataSet(Ref.DataSet) != Ref.Tabela)) Resolver(Ref);
  switch (Ref.Tipo) {
    case TRelReferencia::Campo:
      return Ref.Tabela->Valor(Ref.Tabela->LinhaAtual(), Ref.IndiceCampo);
    // Sums the whole table whatever the current row is. Values that are neither real nor integer
    // count as nothing, and the result is a double even for an integer field.
    case TRelReferencia::Soma: {
      double soma = 0;
      for (int i = 0; i < Ref.Tabela->Linhas(); ++i) {
        const TRelValor& v = Ref.Tabela->Valor(i, Ref.IndiceCampo);
        if (const auto* d = std::get_if<double>(&v)) soma += *d;
        else if (const auto* n = std::get_if<int64_t>(&v)) soma += static_cast<double>(*n);
      }
      return soma;
    }
    case TRelReferencia::Contagem:
      return static_cast<int64_t>(Ref.Tabela->Linhas());
    case TRelReferencia::Variavel: {
      // A value set by the program wins over the one the template declares. The keys of this map
      // are upper case, hence the conversion.
      if (auto it = R.FVariaveis.find(UpperCase(Ref.Nome)); it != R.FVariaveis.end()) return ValorDaVariavel(it->second);
      for (const auto& [nome, valor] : R.FModelo->Variaveis)
        if (SameText(nome, Ref.Nome)) return ValorDaVariavel(valor);
      Resolver(Ref);  // raises for the unknown name
      return {};
    }
    case TRelReferencia::Pagina:
      return static_cast<int64_t>(FNumeroPagina);
    case TRelReferencia::TotalPaginas:
      // Text lines are broken with this placeholder in them; Montar puts the number in afterwards
      // without breaking them again.
      return QString(kTotalPaginas).toStdString();
    case TRelReferencia::Linha:
      return static_cast<int64_t>(FLinha);
    case TRelReferencia::Data:
    case TRelReferencia::Hora: {
      // A template that declares a variable of this name means its variable.
      const auto& declaradas = R.FModelo->Variaveis;
      if (std::any_of(declaradas.begin(), declaradas.end(), [&](const auto& v) { return SameText(v.first, Ref.Nome); })) {
        // The copy changes its kind to Variavel, so the nested call takes the variable branch
        // instead of coming back here.
        TRelReferencia variavel = Ref;
        variavel.Tipo = TRelReferencia::Variavel;
        return Valor(variavel);
      }
      if (Ref.Tipo == TRelReferencia::Data) return TRelDataHora{Date()};
      return FormatDateTime("hh:nn:ss", Now());
    }
  }
  return {};
}

// Every name the template uses must exist before anything is laid out.
void TRelMontador::VerificarNomes() const {
  // Adds the object's name to the error, since Resolver knows only the reference.
  const auto verificar = [&](const TRelObjeto& objeto, const std::vector<const TRelReferencia*>& refs) {
    for (const TRelReferencia* ref : refs) {
      try {
        Resolver(*ref);
      } catch (const ERelatorio& e) {
        throw ERelatorio("Objeto \"" + objeto.Nome + "\" do relatório: " + e.what());
      }
    }
  };
  for (const auto& pagina : R.FModelo->Paginas)
    for (const auto& banda : pagina->Bandas) {
      verificar(*banda, banda->ImprimirSe.Referencias());
      if (!banda->DataSet.empty() && !R.DataSet(banda->DataSet))
        throw ERelatorio("Banda \"" + banda->Nome + "\" do relatório: tabela \"" + banda->DataSet + "\" desconhecida");
      for (const auto& objeto : banda->Objetos) {
        verificar(*objeto, objeto->ImprimirSe.Referencias());
        if (const auto* t = dynamic_cast<const TRelTexto*>(objeto.get())) verificar(*t, t->Conteudo.Referencias());
        if (const auto* b = dynamic_cast<const TRelBarras*>(objeto.get())) verificar(*b, b->Conteudo.Referencias());
        if (const auto* q = dynamic_cast<const TRelQRCode*>(objeto.get())) verificar(*q, q->Conteudo.Referencias());
        // Campo has a meaning only when TemCampo is set; a picture from a file or from the program
        // has nothing to resolve.
        if (const auto* i = dynamic_cast<const TRelImagem*>(objeto.get()); i && i->TemCampo) verificar(*i, {&i->Campo});
      }
    }
}

// ============================================================ pages
std::vector<TRelPaginaPreparada> TRelMontador::Montar() {
  VerificarNomes();
  for (const auto& pagina : R.FModelo->Paginas) {
    FModeloPagina = pagina.get();
    // Opened without page headers, because the titles go above them on the first page. Pages
    // opened later by a full page or a forced break print the headers at once.
    NovaPagina(false);
    for (const auto& banda : pagina->Bandas)
      if (banda->TipoBanda == TRelTipoBanda::Titulo) Imprimir(*banda);
    ImprimirCabecalhosPagina();
    // Only data and summary bands are started from here, in template order. Headers, footers and
    // child bands are reached through the band they belong to, and page bands through the opening
    // and closing of pages.
    for (const auto& banda : pagina->Bandas) {
      if (banda->TipoBanda == TRelTipoBanda::Dados) ImprimirDados(*banda);
      if (banda->TipoBanda == TRelTipoBanda::Sumario) banda->NoFim ? ImprimirNoFim(*banda) : Imprimir(*banda);
    }
    FecharPagina();
  }
  // Counts the pages of this run over all the template's pages. Pages kept in the document from an
  // earlier run are not included.
  const QString total = QString::number(FNumeroPagina);
  for (TRelPaginaPreparada& pagina : FPaginas)
    for (TRelItem& item : pagina.Itens)
      for (QString& linha : item.Linhas) linha.replace(kTotalPaginas, total);
  return std::move(FPaginas);
}

double TRelMontador::Disponivel() const {
  // Roll paper has no foot, so the limit is set too high for a band to reach.
  if (FModeloPagina->Bobina()) return 1e12;
  // Room for bands on a page: 297 high with margins of 10 and footers of 12 leaves 265.
  return FModeloPagina->Altura - FModeloPagina->MargemSuperior - FModeloPagina->MargemInferior - FAlturaRodape;
}

void TRelMontador::NovaPagina(bool Cabecalhos) {
  TRelPaginaPreparada p;
  p.Largura = FModeloPagina->Largura;
  p.Altura = FModeloPagina->Altura;
  p.Bobina = FModeloPagina->Bobina();
  p.MargemEsquerda = FModeloPagina->MargemEsquerda;
  p.MargemDireita = FModeloPagina->MargemDireita;
  p.MargemSuperior = FModeloPagina->MargemSuperior;
  p.MargemInferior = FModeloPagina->MargemInferior;
  FPaginas.push_back(std::move(p));
  FY = 0;
  // Raised before the footers are built, since they may print the page number.
  ++FNumeroPagina;
  // The page footers are laid out now, so that the page knows the room they need.
  FRodapes.clear();
  FAlturaRodape = 0;
  // Footer fields are evaluated here, at the start of the page, with the row current at that
  // moment. The height must be complete before any header is printed, because Disponivel subtracts
  // it.
  for (const auto& banda : FModeloPagina->Bandas) {
    if (banda->TipoBanda != TRelTipoBanda::RodapePagina || !Imprimivel(*banda)) continue;
    FRodapes.push_back(MontarBanda(*banda));
    FAlturaRodape += FRodapes.back().Altura;
  }
  if (Cabecalhos) ImprimirCabecalhosPagina();
}

void TRelMontador::ImprimirCabecalhosPagina() {
  for (const auto& banda : FModeloPagina->Bandas)
    if (banda->TipoBanda == TRelTipoBanda::CabecalhoPagina) Imprimir(*banda);
  // Headers of the running data follow the page headers, but only those marked to repeat.
  if (FDadosAtual)
    for (TRelBanda* cabecalho : FDadosAtual->Cabecalhos)
      if (cabecalho->Repetir) Imprimir(*cabecalho);
}

void TRelMontador::FecharPagina() {
  // Footers start where the room for bands ends, so the last one ends at the bottom margin: with
  // 265 available and 12 of footers they fill 265 to 277. On a roll they follow the content
  // directly.
  double y = FModeloPagina->Bobina() ? FY : Disponivel();
  for (const TBandaMontada& rodape : FRodapes) {
    Colocar(rodape, y);
    y += rodape.Altura;
  }
  if (FModeloPagina->Bobina()) FPaginas.back().AlturaConteudo = y;
  // Overlays are built at closing time and start at the top of the usable area, whatever FY is.
  // They take no room and come last in the page's items.
  for (const auto& banda : FModeloPagina->Bandas)
    if (banda->TipoBanda == TRelTipoBanda::Sobreposicao && Imprimivel(*banda)) Colocar(MontarBanda(*banda), 0);
}

// ============================================================ bands
bool TRelMontador::Imprimivel(TRelObjeto& Objeto) const {
  // The program's handler runs first, so what it changes in the object counts for the tests below
  // and for the layout that follows. It may run more than once for the same object, because a band
  // moved to a new page is built again.
  if (R.AntesDeImprimir) R.AntesDeImprimir(Objeto);
  return Objeto.Visivel && (Objeto.ImprimirSe.Vazia() || Objeto.ImprimirSe.Avaliar(*this));
}

void TRelMontador::Imprimir(TRelBanda& Banda) {
  if (!Imprimivel(Banda)) return;
  // A page with nothing on it yet is already new, so the first band does not leave a blank page
  // behind.
  if (Banda.NovaPagina && FY > kEps) {
    FecharPagina();
    NovaPagina();
  }
  TBandaMontada montada = MontarBanda(Banda);
  // The band is not split: it moves whole to the next page. The test on FY lets a band taller than
  // the page be placed on an empty one instead of asking for another page.
  if (FY > kEps && FY + montada.Altura > Disponivel() + kEps) {
    FecharPagina();
    NovaPagina();
    // Built again because the page number, or what the program's handler sets, may differ on the
    // new page.
    montada = MontarBanda(Banda);
  }
  Colocar(montada, FY);
  FY += montada.Altura;
  // Each child band makes its own page check, so it may land on the page after its parent.
  for (TRelBanda* filha : Banda.Filhas) Imprimir(*filha);
}

void TRelMontador::ImprimirDados(TRelBanda& Banda) {
  TRelDataSet& tabela = Tabela(Banda.DataSet);
  // Without rows neither the headers nor the footers of the data are printed.
  if (tabela.Linhas() == 0) return;
  for (TRelBanda* cabecalho : Banda.Cabecalhos) Imprimir(*cabecalho);
  // Set after the headers, so a page break among them does not repeat them, and cleared before the
  // footers, so a page opened by a footer carries no column headers.
  FDadosAtual = &Banda;
  for (int i = 0; i < tabela.Linhas(); ++i) {
    tabela.SetLinhaAtual(i);
    FLinha = i + 1;
    Imprimir(Banda);
  }
  FDadosAtual = nullptr;
  for (TRelBanda* rodape : Banda.Rodapes) Imprimir(*rodape);
  // Goes back to the first row only after the footers, which therefore still see the last row.
  tabela.SetLinhaAtual(0);
  FLinha = 0;
}

// A summary kept at the foot of the last page, with its child bands.
void TRelMontador::ImprimirNoFim(TRelBanda& Banda) {
  if (FModeloPagina->Bobina()) return Imprimir(Banda);
  if (!Imprimivel(Banda)) return;
  // The summary and its printable child bands are measured together, so they stay on one page and
  // move as one block.
  std::vector<TBandaMontada> bloco{MontarBanda(Banda)};
  for (TRelBanda* filha : Banda.Filhas)
    if (Imprimivel(*filha)) bloco.push_back(MontarBanda(*filha));
  double altura = 0;
  for (const TBandaMontada& b : bloco) altura += b.Altura;
  if (FY > kEps && FY + altura > Disponivel() + kEps) {
    FecharPagina();
    NovaPagina();
  }
  // With 265 available and a block of 30, content ending at 180 puts the block at 235. Content
  // ending at 240 has already forced a new page above. The larger value keeps the block from
  // covering bands already placed.
  double y = std::max(FY, Disponivel() - altura);
  for (const TBandaMontada& b : bloco) {
    Colocar(b, y);
    y += b.Altura;
  }
  // Leaves the page full down to the end of the block, so a band after it finds no room there.
  FY = y;
}

void TRelMontador::Colocar(const TBandaMontada& Montada, double Y) {
  TRelPaginaPreparada& pagina = FPaginas.back();
  // Each item is copied, since the built band is const, and moved down only. Horizontal positions
  // stay as in the band, without the page margin.
  for (TRelItem item : Montada.Itens) {
    item.Ret.translate(0, Y);
    pagina.Itens.push_back(std::move(item));
  }
}

// ============================================================ objects
const QFontMetricsF& TRelMontador::Metricas(const QFont& Fonte) {
  const QString chave = Fonte.key();
  auto it = FMetricas.find(chave);
  if (it == FMetricas.end()) it = FMetricas.emplace(chave, QFontMetricsF(Fonte, &FReferencia)).first;
  return it->second;
}

namespace {

QFont FonteQt(const TRelFonte& F) {
  QFont fonte(FamiliaDoRelatorio(QString::fromStdString(F.Familia)));
  fonte.setPointSizeF(F.Tamanho > 0 ? F.Tamanho : 8);
  fonte.setBold(F.Negrito);
  fonte.setItalic(F.Italico);
  // Without hinting, glyph widths scale evenly with resolution, so line breaks found at the
  // measuring resolution hold on other devices.
  fonte.setHintingPreference(QFont::PreferNoHinting);
  return fonte;
}

// Lines of the text: at its own line breaks (CR LF, LF CR, CR or LF) and,
// when Quebra, between words, a word wider than the box cut where it must.
std::vector<QString> QuebrarLinhas(const QString& Texto, double Largura, const QFontMetricsF& M, bool Quebra) {
  QString normal = Texto;
  // The order matters: pairs are reduced before single CRs, otherwise CR LF would count as two
  // breaks.
  normal.replace("\r\n", "\n").replace("\n\r", "\n").replace('\r', '\n');
  // One final break ends the last line and does not open an empty one. Further breaks before it
  // still give blank lines.
  if (normal.endsWith('\n')) normal.chop(1);
  std::vector<QString> linhas;
  for (const QString& paragrafo : normal.split('\n')) {
    if (!Quebra || M.horizontalAdvance(paragrafo) <= Largura) {
      linhas.push_back(paragrafo);
      continue;
    }
    QString linha;
    // Repeated spaces give empty words here, so inner spacing survives within a line, while spaces
    // at the start of a wrapped line disappear.
    for (QString palavra : paragrafo.split(' ')) {
      const QString candidata = linha.isEmpty() ? palavra : linha + ' ' + palavra;
      if (M.horizontalAdvance(candidata) <= Largura) {
        linha = candidata;
        continue;
      }
      if (!linha.isEmpty()) linhas.push_back(linha);
      // Cuts off the longest piece that fits, at least one character, so the loop ends even in a
      // box of no width. The remainder starts the next line, and following words may join it.
      while (palavra.size() > 1 && M.horizontalAdvance(palavra) > Largura) {
        qsizetype cabe = 1;
        while (cabe < palavra.size() && M.horizontalAdvance(palavra.left(cabe + 1)) <= Largura) ++cabe;
        linhas.push_back(palavra.left(cabe));
        palavra = palavra.mid(cabe);
      }
      linha = palavra;
    }
    linhas.push_back(linha);
  }
  return linhas;
}

}  // namespace

// Impresso and Altura arrive with the caller's values and are changed here: the first when an
// empty text gives its room up, the second when the box grows. An empty text that does not give
// its room up still yields an item with its borders and background.
TRelItem TRelMontador::MontarTexto(const TRelTexto& T, bool& Impresso, double& Altura) {
  TRelItem item;
  item.Tipo = TRelItem::Texto;
  const std::string texto = T.Conteudo.Avaliar(*this);
  if (texto.empty() && T.Recolhe) {
    Impresso = false;
    return item;
  }
  item.Fonte = FonteQt(T.Fonte);
  const QFontMetricsF& m = Metricas(item.Fonte);
  // The inset is taken on both sides: a box 20 wide with 0.3 leaves 19.4, about 916.5 measuring
  // pixels.
  const double largura = std::max(0.0, T.Largura - 2 * T.Recuo);
  if (!texto.empty())
    item.Linhas = QuebrarLinhas(QString::fromStdString(texto), largura * kPxPorMm, m, T.Quebra);
  item.AlturaLinha = m.lineSpacing() / kPxPorMm;
  const double alturaTexto = item.Linhas.size() * item.AlturaLinha;
  if (T.Estica) {
    // The box only grows; a short text keeps the template's height.
    Altura = std::max(T.Altura, alturaTexto);
  } else {
    // Whole lines only, and at least one even in a box too low for it. A height of 10 with lines
    // of 3.4 holds 2, and the rest are dropped.
    const size_t cabem = std::max<size_t>(1, static_cast<size_t>((T.Altura + kEps) / item.AlturaLinha));
    if (item.Linhas.size() > cabem) item.Linhas.resize(cabem);
    Altura = T.Altura;
  }
  const double usada = item.Linhas.size() * item.AlturaLinha;
  // Uses the lines kept and the height after growing. With a height of 10 and 6.8 of text, the top
  // is 0, 1.6 or 3.2.
  item.TopoTexto = T.Vertical == TRelVertical::Topo ? 0
                   : T.Vertical == TRelVertical::Meio ? (Altura - usada) / 2
                                                      : Altura - usada;
  item.Alinhamento = T.Alinhamento;
  item.Recuo = T.Recuo;
  item.Bordas[0] = T.BordaEsquerda;
  item.Bordas[1] = T.BordaTopo;
  item.Bordas[2] = T.BordaDireita;
  item.Bordas[3] = T.BordaBase;
  item.Espessura = T.EspessuraBorda;
  item.Cor = T.Cor;
  item.Fundo = T.Fundo;
  return item;
}

// Accepts a picture or the bytes of an image file. Any other value, empty bytes or bytes that
// cannot be decoded give a null image, which MontarBanda treats as not printed.
QImage TRelMontador::ImagemDoCampo(const TRelImagem& I) const {
  const TRelValor v = Valor(I.Campo);
  if (const auto* imagem = std::get_if<QImage>(&v)) return *imagem;
  if (const auto* bytes = std::get_if<std::string>(&v); bytes && !bytes->empty())
    return QImage::fromData(reinterpret_cast<const uchar*>(bytes->data()), static_cast<int>(bytes->size()));
  return {};
}

// Works in three steps: builds each object's item and finds its height, then moves objects up or
// down to follow those above them, then sets the band's height and the final rectangles. It
// touches no page, so Imprimir can call it again after a page break.
TBandaMontada TRelMontador::MontarBanda(TRelBanda& Banda) {
  struct TMontado {
    TRelObjeto* Objeto = nullptr;
    bool Impresso = true;
    double Altura = 0;  // as laid out; 0 for what gave its room up
    double Topo = 0;    // new top inside the band
    TRelItem Item;
  };
  std::vector<TMontado> montados;
  montados.reserve(Banda.Objetos.size());
  for (const auto& objeto : Banda.Objetos) {
    TMontado m;
    m.Objeto = objeto.get();
    TRelObjeto& o = *objeto;
    m.Impresso = Imprimivel(o);
    // Read after Imprimivel, because the program's handler may have changed the size.
    m.Altura = o.Altura;
    try {
      if (m.Impresso) switch (o.Tipo()) {
          case TRelObjeto::Texto:
            m.Item = MontarTexto(static_cast<TRelTexto&>(o), m.Impresso, m.Altura);
            break;
          case TRelObjeto::Imagem: {
            const auto& imagem = static_cast<TRelImagem&>(o);
            m.Item.Tipo = TRelItem::Imagem;
            m.Item.Figura = imagem.TemCampo ? ImagemDoCampo(imagem) : imagem.Figura;
            m.Item.Ajuste = imagem.Ajuste;
            // A missing picture counts as not printed, so its room can be given up like that of a
            // hidden object.
            m.Impresso = !m.Item.Figura.isNull();
            break;
          }
          case TRelObjeto::Barras: {
            const auto& barras = static_cast<TRelBarras&>(o);
            const std::string texto = barras.Conteudo.Avaliar(*this);
            // An empty text is not encoded at all; the bars are simply not printed.
            m.Impresso = !texto.empty();
            if (m.Impresso) m.Item.Larguras = barras.EAN13 ? RelEAN13(texto) : RelCode128(texto);
            m.Item.Tipo = TRelItem::Barras;
            m.Item.Modulo = barras.Modulo;
            break;
          }
          case TRelObjeto::QRCode: {
            const std::string texto = static_cast<TRelQRCode&>(o).Conteudo.Avaliar(*this);
            m.Impresso = !texto.empty();
            if (m.Impresso) m.Item.Figura = RelImagemQRCode(texto);
            m.Item.Tipo = TRelItem::Imagem;
            m.Item.Ajuste = TRelAjuste::Pixels;
            break;
          }
          case TRelObjeto::Linha:
          case TRelObjeto::Retangulo: {
            const auto& traco = static_cast<TRelTraco&>(o);
            m.Item.Tipo = o.Tipo() == TRelObjeto::Linha ? TRelItem::Linha : TRelItem::Retangulo;
            m.Item.Espessura = traco.Espessura;
            m.Item.Cor = traco.Cor;
            if (const auto* ret = dynamic_cast<const TRelRetangulo*>(&o)) m.Item.Fundo = ret->Fundo;
            break;
          }
          case TRelObjeto::Banda:
            break;
        }
    } catch (const ERelatorio& e) {
      throw ERelatorio("Objeto \"" + o.Nome + "\" do relatório: " + e.what());
    }
    // An object that is not printed but does not give its room up keeps its height, and holds what
    // lies below it in place.
    if (!m.Impresso && o.Recolhe) m.Altura = 0;
    montados.push_back(std::move(m));
  }

  // What grew pushes down what lies below it, and what gave its room up
  // lets it move up: each object keeps its distance to the nearest objects
  // above it that share some of its width.
  std::vector<size_t> ordem(montados.size());
  for (size_t i = 0; i < ordem.size(); ++i) ordem[i] = i;
  // Objects above must come first, since their new tops are needed for those below. At equal Y the
  // one ending higher goes first, so a line of no height precedes a box starting on it.
  std::stable_sort(ordem.begin(), ordem.end(), [&](size_t a, size_t b) {
    const TRelObjeto &oa = *montados[a].Objeto, &ob = *montados[b].Objeto;
    return oa.Y != ob.Y ? oa.Y < ob.Y : oa.Y + oa.Altura < ob.Y + ob.Altura;
  });
  const auto mesmaColuna = [](const TRelObjeto& a, const TRelObjeto& b) {
    const double inicio = std::max(a.X, b.X), fim = std::min(a.X + a.Largura, b.X + b.Largura);
    // Boxes that merely touch side by side are not in the same column: 0 to 50 and 50 to 80 share
    // nothing. An object without width, such as a vertical line at 50, counts with both, as it
    // could never overlap by more than the slack.
    return fim - inicio > kEps || ((a.Largura < kEps || b.Largura < kEps) && fim - inicio > -kEps);
  };
  double fundoOriginal = 0, fundoNovo = 0;
  for (size_t k = 0; k < ordem.size(); ++k) {
    TMontado& m = montados[ordem[k]];
    const TRelObjeto& o = *m.Objeto;
    // Lowest original bottom among the objects above in the same column; -1 when there is none,
    // and the object then keeps its Y.
    double maisProximo = -1;
    for (size_t j = 0; j < k; ++j) {
      const TRelObjeto& p = *montados[ordem[j]].Objeto;
      if (p.Y + p.Altura <= o.Y + kEps && mesmaColuna(p, o)) maisProximo = std::max(maisProximo, p.Y + p.Altura);
    }
    m.Topo = o.Y;
    if (maisProximo >= 0) {
      // Starts from 0 and not from the original Y, or the object could never move up.
      m.Topo = 0;
      for (size_t j = 0; j < k; ++j) {
        const TMontado& p = montados[ordem[j]];
        const double fundo = p.Objeto->Y + p.Objeto->Altura;
        // Of several objects ending at that same bottom, the one reaching lowest now decides. A
        // text from 0 to 5 that grew to 12 puts an object from Y 7 to 14, keeping the gap of 2;
        // had the text given its room up, the object would go to 2.
        if (std::abs(fundo - maisProximo) <= kEps && mesmaColuna(*p.Objeto, o))
          m.Topo = std::max(m.Topo, p.Topo + p.Altura + (o.Y - fundo));
      }
    }
    fundoOriginal = std::max(fundoOriginal, o.Y + o.Altura);
    fundoNovo = std::max(fundoNovo, m.Topo + m.Altura);
  }

  TBandaMontada montada;
  // The blank space below the lowest object is kept: a band of 10 with objects down to 8 that now
  // reach 15 becomes 17. When all its objects give their room up, only that blank space remains.
  montada.Altura = montados.empty() ? Banda.Altura : fundoNovo + std::max(0.0, Banda.Altura - fundoOriginal);
  for (TMontado& m : montados) {
    if (!m.Impresso) continue;
    // Done once the band's height is final, so stretching cannot change that height, and it never
    // shortens an object.
    if (m.Objeto->EsticaAteBanda) m.Altura = std::max(m.Altura, montada.Altura - m.Topo);
    m.Item.Ret = QRectF(m.Objeto->X, m.Topo, m.Objeto->Largura, m.Altura);
    montada.Itens.push_back(std::move(m.Item));
  }
  return montada;
}

// ============================================================ the report
TRelatorio::TRelatorio() = default;
TRelatorio::~TRelatorio() = default;

// Decides by the ending alone, ignoring case and without looking at the disk. CarregarModelo takes
// anything else as the XML itself.
bool TRelatorio::NomeDeArquivo(std::string_view Modelo) {
  return Modelo.size() >= 4 && SameText(Modelo.substr(Modelo.size() - 4), ".fr3");
}

void TRelatorio::CarregarModelo(const std::string& ArquivoOuTexto) {
  if (NomeDeArquivo(ArquivoOuTexto))
    CarregarDoArquivo(ArquivoOuTexto);
  else
    CarregarDoTexto(ArquivoOuTexto);
}

void TRelatorio::CarregarDoArquivo(const std::string& Arquivo) {
  // The previous template and the variables go before the new file is opened, so a failed load
  // leaves no template and Preparar raises. Variables must therefore be set after loading.
  FModelo.reset();
  FArquivo.clear();
  FVariaveis.clear();
  QFile arquivo(QString::fromStdString(Arquivo));
  if (!arquivo.open(QIODevice::ReadOnly))
    throw ERelatorio("Arquivo de relatório \"" + Arquivo + "\" não pôde ser lido: " + arquivo.errorString().toStdString());
  const QByteArray xml = arquivo.readAll();
  try {
    // Relative picture files are looked for in the template's own folder.
    FModelo = TRelModelo::Ler(std::string_view(xml.constData(), static_cast<size_t>(xml.size())),
                              QFileInfo(arquivo).absolutePath().toStdString());
  } catch (const ERelatorio& e) {
    throw ERelatorio("Arquivo de relatório \"" + Arquivo + "\": " + e.what());
  }
  FArquivo = Arquivo;
}

void TRelatorio::CarregarDoTexto(std::string_view Xml, const std::string& PastaBase) {
  FModelo.reset();
  FArquivo.clear();
  FVariaveis.clear();
  FModelo = TRelModelo::Ler(Xml, PastaBase);
}

// The object belongs to the loaded template, so the pointer must not be kept past the next load.
TRelObjeto* TRelatorio::Objeto(std::string_view Nome) const { return FModelo ? FModelo->Objeto(Nome) : nullptr; }

void TRelatorio::LimparDataSets() { FDataSets.clear(); }

// Keeps the address and not a copy: the table must live as long as it is registered. A table of
// the same name, ignoring case, is replaced in its place.
void TRelatorio::RegistrarDataSet(TRelDataSet& DataSet) {
  for (TRelDataSet*& existente : FDataSets)
    if (SameText(existente->Nome(), DataSet.Nome())) {
      existente = &DataSet;
      return;
    }
  FDataSets.push_back(&DataSet);
}

TRelDataSet* TRelatorio::DataSet(std::string_view Nome) const {
  for (TRelDataSet* tabela : FDataSets)
    if (SameText(tabela->Nome(), Nome)) return tabela;
  return nullptr;
}

void TRelatorio::SetVariavel(const std::string& Nome, const std::string& Valor) { FVariaveis[UpperCase(Nome)] = Valor; }

// The reverse of ValorDaVariavel: D'Avila becomes 'D''Avila' with its outer apostrophes, and is
// read back as it was.
std::string TextoCitado(const std::string& texto) {
  std::string citado = "'";
  for (char c : texto) citado += c == '\'' ? std::string("''") : std::string(1, c);
  return citado + "'";
}

// For texts that must arrive unchanged. Through SetVariavel a value that begins and ends with an
// apostrophe would lose both.
void TRelatorio::SetVariavelTexto(const std::string& Nome, const std::string& Texto) { SetVariavel(Nome, TextoCitado(Texto)); }

bool TRelatorio::Preparar(bool LimparAnteriores) {
  if (!FModelo) throw ERelatorio("Nenhum modelo de relatório carregado");
  // The layout finishes before the document is touched, so an error leaves the earlier pages as
  // they were.
  std::vector<TRelPaginaPreparada> novas = TRelMontador(*this).Montar();
  if (LimparAnteriores) FDocumento.Limpar();
  const bool houve = !novas.empty();
  for (TRelPaginaPreparada& p : novas) FDocumento.Paginas.push_back(std::move(p));
  return houve;
}

// Width in millimetres of the text as a single line, without breaking it. It uses the font setup
// and resolution of the layout, so the result can be compared with the width of a box.
double RelLarguraTexto(const TRelFonte& Fonte, std::string_view Texto) {
  QImage referencia(1, 1, QImage::Format_ARGB32);
  referencia.setDotsPerMeterX(static_cast<int>(std::lround(kDpiMedida / 0.0254)));
  referencia.setDotsPerMeterY(static_cast<int>(std::lround(kDpiMedida / 0.0254)));
  const QFontMetricsF metricas(FonteQt(Fonte), &referencia);
  return metricas.horizontalAdvance(QString::fromUtf8(Texto.data(), static_cast<qsizetype>(Texto.size()))) / kPxPorMm;
}
