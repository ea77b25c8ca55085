/*
 * Reads the XML of a template in one forward pass and builds the tree of pages, bands and objects
 * from it. The methods share one reader position: a method that reads an element starts on its
 * opening tag and leaves the position on its closing tag, which keeps the nested loops in step.
 * Attributes are read between Abrir and Fechar, before the position moves on, and those left
 * unread are errors. Once a page's bands are all in, LigarBandas ties them together by their
 * order. The first error ends the reading with an ERelatorio that carries line and column.
 */
#include "report/RelModelo.h"

#include <QFileInfo>
#include <QXmlStreamReader>

#include <charconv>
#include <functional>
#include <map>
#include <set>

#include "fiscal/base/VexoUtil.h"
#include "platform/SysUtils.h"

namespace {

struct TFormato {
  const char* Nome;
  double Largura, Altura;
};
// Sizes are in millimetres, upright. The two rolls have no fixed height, hence their 0.
const TFormato kFormatos[] = {{"A4", 210, 297},      {"A5", 148, 210},       {"A3", 297, 420},
                              {"carta", 215.9, 279.4}, {"oficio", 215.9, 355.6}, {"bobina80", 80, 0},
                              {"bobina58", 58, 0}};

// Reads one element: its attributes are taken one by one, and whatever is
// left over when the element is done is an unknown attribute.
class TLeitor {
public:
  // The bytes are copied into the reader, so Xml need not outlive this call.
  TLeitor(std::string_view Xml, std::string PastaBase)
      : FXml(QByteArray(Xml.data(), static_cast<qsizetype>(Xml.size()))), FPastaBase(std::move(PastaBase)) {}

  std::unique_ptr<TRelModelo> Ler();

private:
  // The position is where the reader stands at the call, so a fault in an object's text is
  // reported at the end of its element. Being noreturn, it can close functions such as Logico and
  // Escolha without a return value.
  [[noreturn]] void Erro(const std::string& Texto) const {
    throw ERelatorio("Modelo de relatório inválido, linha " + std::to_string(FXml.lineNumber()) + ", coluna " +
                     std::to_string(FXml.columnNumber()) + ": " + Texto);
  }

  // Call it on an opening tag, before the first attribute is read. There is one FRestantes for the
  // whole reader, so an element must be through Fechar before a child element calls Abrir.
  void Abrir() {
    FRestantes.clear();
    for (const QXmlStreamAttribute& a : FXml.attributes()) FRestantes.insert(a.name().toString().toStdString());
  }
  void Fechar() {
    if (!FRestantes.empty())
      Erro("atributo desconhecido \"" + *FRestantes.begin() + "\" em <" + FXml.name().toString().toStdString() + ">");
  }
  // Only looks: the attribute stays in FRestantes until Texto takes it.
  bool Tem(const char* Nome) const { return FXml.attributes().hasAttribute(QLatin1String(Nome)); }
  // Taking an attribute here is what makes it a known one. An absent attribute gives Padrao, while
  // one present but empty gives an empty string.
  std::string Texto(const char* Nome, const std::string& Padrao = {}) {
    if (!Tem(Nome)) return Padrao;
    FRestantes.erase(Nome);
    return FXml.attributes().value(QLatin1String(Nome)).toString().toStdString();
  }
  // Accepts "12,5" and "12.5" alike; "12mm" fails because the number must fill the whole text, and
  // a negative measure is refused.
  double Numero(const char* Nome, double Padrao) {
    if (!Tem(Nome)) return Padrao;
    std::string t = Trim(Texto(Nome));
    for (char& c : t)
      if (c == ',') c = '.';
    double v = 0;
    auto [p, e] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (e != std::errc() || p != t.data() + t.size() || v < 0)
      Erro("valor \"" + t + "\" de " + Nome + " não é uma medida");
    return v;
  }
  bool Logico(const char* Nome, bool Padrao) {
    if (!Tem(Nome)) return Padrao;
    const std::string t = Texto(Nome);
    if (SameText(t, "sim")) return true;
    if (SameText(t, "nao") || SameText(t, "não")) return false;
    Erro(std::string(Nome) + " deve ser \"sim\" ou \"nao\"");
  }
  // The spelling is matched without regard to case. Padrao stands in only for an absent attribute:
  // an unlisted value is an error, an empty one included unless Opcoes lists it.
  template <class E>
  E Escolha(const char* Nome, E Padrao, std::initializer_list<std::pair<const char*, E>> Opcoes) {
    if (!Tem(Nome)) return Padrao;
    const std::string t = Texto(Nome);
    for (const auto& [n, v] : Opcoes)
      if (SameText(t, n)) return v;
    Erro("valor \"" + t + "\" de " + Nome + " desconhecido");
  }
  QColor Cor(const char* Nome, QColor Padrao) {
    if (!Tem(Nome)) return Padrao;
    const std::string t = Texto(Nome);
    QColor c = QColor::fromString(QString::fromStdString(t));
    if (!c.isValid()) Erro("cor \"" + t + "\" inválida");
    return c;
  }
  // Runs a parser that knows nothing of the XML and raises its ERelatorio again with the line and
  // column added. T is named at the call because it cannot be deduced from a lambda.
  template <class T>
  T Protegido(const std::function<T()>& f) {
    try {
      return f();
    } catch (const ERelatorio& e) {
      Erro(e.what());
    }
  }
  // Leaves the reader on the closing tag, as the callers' loops expect. A child element inside the
  // text is an error, and blanks around the text are dropped.
  std::string ConteudoDoElemento() {
    std::string t = FXml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement).toStdString();
    if (FXml.hasError()) Erro(FXml.errorString().toStdString());
    return Trim(t);
  }

  // Ends an element that has attributes only.
  void SemConteudo(const std::string& Elemento) {
    // The attributes must be checked first, since moving the reader loses the element they belong
    // to.
    Fechar();
    ProximoElemento();
    if (!FXml.isEndElement()) Erro("<" + Elemento + "> não tem conteúdo");
  }

  void LerPagina(TRelModelo& Modelo);
  void LerBanda(TRelPaginaModelo& Pagina);
  std::unique_ptr<TRelObjeto> LerObjeto(const TRelPaginaModelo& Pagina);
  void LerComuns(TRelObjeto& Objeto);
  void LerFonte(TRelFonte& Fonte, const TRelFonte& Padrao);
  void LigarBandas(TRelPaginaModelo& Pagina);
  void ProximoElemento();

  QXmlStreamReader FXml;
  std::string FPastaBase;
  // Attributes of the element being read that no method has asked for yet.
  std::set<std::string> FRestantes;
  // Upper-case names of the bands and objects read so far, over all pages.
  std::set<std::string> FNomes;
};

// Moves to the next start or end element, skipping text between elements.
void TLeitor::ProximoElemento() {
  // At the end of the document it returns on neither kind of tag, which also stops the callers'
  // loops, as they go on only while a start tag is found.
  while (!FXml.atEnd()) {
    FXml.readNext();
    if (FXml.isStartElement() || FXml.isEndElement()) return;
    if (FXml.isCharacters() && !FXml.isWhitespace()) Erro("texto fora de um objeto");
  }
  if (FXml.hasError()) Erro(FXml.errorString().toStdString());
}

std::unique_ptr<TRelModelo> TLeitor::Ler() {
  auto modelo = std::make_unique<TRelModelo>();
  ProximoElemento();
  if (FXml.hasError()) Erro(FXml.errorString().toStdString());
  if (!FXml.isStartElement() || FXml.name() != QLatin1String("relatorio")) Erro("o elemento raiz deve ser <relatorio>");
  Abrir();
  modelo->Titulo = Texto("titulo");
  Fechar();
  // Each branch leaves the reader on the child's closing tag, so the next step finds either a
  // sibling or </relatorio>, which ends the loop.
  for (ProximoElemento(); FXml.isStartElement(); ProximoElemento()) {
    if (FXml.name() == QLatin1String("variavel")) {
      Abrir();
      const std::string nome = Trim(Texto("nome"));
      if (nome.empty()) Erro("variável sem nome");
      modelo->Variaveis.emplace_back(nome, Texto("valor"));
      SemConteudo("variavel");
    } else if (FXml.name() == QLatin1String("pagina")) {
      LerPagina(*modelo);
    } else {
      Erro("elemento <" + FXml.name().toString().toStdString() + "> desconhecido em <relatorio>");
    }
  }
  if (FXml.hasError()) Erro(FXml.errorString().toStdString());
  if (modelo->Paginas.empty()) Erro("o relatório não tem <pagina>");
  return modelo;
}

// Fonte and Padrao may be the same object, as in LerPagina: each field is read with its own old
// value as the default before it is overwritten.
void TLeitor::LerFonte(TRelFonte& Fonte, const TRelFonte& Padrao) {
  Fonte.Familia = Texto("fonte", Padrao.Familia);
  Fonte.Tamanho = Numero("tamanho", Padrao.Tamanho);
  Fonte.Negrito = Logico("negrito", Padrao.Negrito);
  Fonte.Italico = Logico("italico", Padrao.Italico);
}

void TLeitor::LerPagina(TRelModelo& Modelo) {
  auto pagina = std::make_unique<TRelPaginaModelo>();
  Abrir();
  // The named format comes first so that "largura" and "altura" can override one side of it.
  if (Tem("formato")) {
    const std::string f = Texto("formato");
    const TFormato* achado = nullptr;
    for (const TFormato& k : kFormatos)
      if (SameText(f, k.Nome)) achado = &k;
    if (!achado) Erro("formato de página \"" + f + "\" desconhecido");
    pagina->Largura = achado->Largura;
    pagina->Altura = achado->Altura;
  }
  pagina->Largura = Numero("largura", pagina->Largura);
  pagina->Altura = Numero("altura", pagina->Altura);
  // The swap comes after the explicit sizes, so it turns those too: A4 in "paisagem" becomes 297 x
  // 210. A roll keeps its width across the paper.
  if (Escolha("orientacao", false, {{"retrato", false}, {"paisagem", true}}) && !pagina->Bobina())
    std::swap(pagina->Largura, pagina->Altura);
  pagina->MargemEsquerda = Numero("margem-esquerda", pagina->MargemEsquerda);
  pagina->MargemDireita = Numero("margem-direita", pagina->MargemDireita);
  pagina->MargemSuperior = Numero("margem-superior", pagina->MargemSuperior);
  pagina->MargemInferior = Numero("margem-inferior", pagina->MargemInferior);
  LerFonte(pagina->Fonte, pagina->Fonte);
  // Must come before the bands are read, because they reuse the list of unread attributes.
  Fechar();
  // Margins that use up the paper exactly are refused too: 100 and 110 on a width of 210 leave 0.
  // The height is checked for sheets only, a roll being cut after its content.
  if (pagina->LarguraUtil() <= 0) Erro("as margens não deixam espaço na página");
  if (!pagina->Bobina() && pagina->Altura - pagina->MargemSuperior - pagina->MargemInferior <= 0)
    Erro("as margens não deixam espaço na página");
  for (ProximoElemento(); FXml.isStartElement(); ProximoElemento()) {
    if (FXml.name() != QLatin1String("banda")) Erro("em <pagina> só há <banda>");
    LerBanda(*pagina);
  }
  // Waits for the last band, since headers are tied to a data band that comes after them.
  LigarBandas(*pagina);
  Modelo.Paginas.push_back(std::move(pagina));
}

void TLeitor::LerComuns(TRelObjeto& Objeto) {
  Objeto.Nome = Trim(Texto("nome"));
  if (!Objeto.Nome.empty()) {
    // Names that differ only in case count as repeated, also between a band and an object or
    // between two pages. Unnamed ones are not recorded, so there may be many.
    std::string chave = UpperCase(Objeto.Nome);
    if (!FNomes.insert(chave).second) Erro("nome \"" + Objeto.Nome + "\" repetido");
  }
  Objeto.Visivel = Logico("visivel", true);
  const std::string condicao = Texto("imprimir-se");
  // Parsed now rather than at printing, so that a bad condition is reported with its place in the
  // template. Without the attribute the condition is empty.
  Objeto.ImprimirSe = Protegido<TRelCondicao>([&] { return TRelCondicao(condicao); });
  Objeto.X = Numero("x", 0);
  Objeto.Y = Numero("y", 0);
  Objeto.Largura = Numero("largura", 0);
  Objeto.Altura = Numero("altura", 0);
  Objeto.Recolhe = Logico("recolhe", false);
  // 0 is fixed, 1 follows the content and 2 reaches for the band's height. A text with "maximo"
  // gets both EsticaAteBanda and Estica, any other object only the first, and a band neither.
  const int estica = Escolha("estica", 0, {{"nao", 0}, {"não", 0}, {"sim", 1}, {"maximo", 2}, {"máximo", 2}});
  if (estica == 1 && Objeto.Tipo() != TRelObjeto::Texto) Erro("só textos esticam com o conteúdo (use \"maximo\")");
  if (estica == 2 && Objeto.Tipo() == TRelObjeto::Banda) Erro("bandas não têm \"estica\"");
  Objeto.EsticaAteBanda = estica == 2;
  if (auto* texto = dynamic_cast<TRelTexto*>(&Objeto)) texto->Estica = estica > 0;
}

void TLeitor::LerBanda(TRelPaginaModelo& Pagina) {
  auto banda = std::make_unique<TRelBanda>();
  Abrir();
  banda->TipoBanda = Escolha("tipo", TRelTipoBanda::Dados,
                             {{"titulo", TRelTipoBanda::Titulo},
                              {"cabecalho-pagina", TRelTipoBanda::CabecalhoPagina},
                              {"cabecalho", TRelTipoBanda::Cabecalho},
                              {"dados", TRelTipoBanda::Dados},
                              {"rodape", TRelTipoBanda::Rodape},
                              {"sumario", TRelTipoBanda::Sumario},
                              {"rodape-pagina", TRelTipoBanda::RodapePagina},
                              {"filha", TRelTipoBanda::Filha},
                              {"sobreposicao", TRelTipoBanda::Sobreposicao}});
  // The Dados default above is only a placeholder, as a band without a type is refused here. Tem
  // still answers after the value was taken because it asks the reader, not FRestantes.
  if (!Tem("tipo")) Erro("banda sem tipo");
  LerComuns(*banda);
  banda->DataSet = Trim(Texto("dados"));
  banda->NovaPagina = Logico("nova-pagina", false);
  banda->Repetir = Logico("repetir", false);
  banda->NoFim = Logico("no-fim", false);
  Fechar();
  if (banda->TipoBanda == TRelTipoBanda::Dados && banda->DataSet.empty()) Erro("banda de dados sem \"dados\"");
  if (banda->TipoBanda != TRelTipoBanda::Dados && !banda->DataSet.empty()) Erro("só bandas de dados têm \"dados\"");
  for (ProximoElemento(); FXml.isStartElement(); ProximoElemento()) banda->Objetos.push_back(LerObjeto(Pagina));
  // The page owns the band through a unique_ptr, so the plain pointers LigarBandas stores stay
  // valid when this vector grows.
  Pagina.Bandas.push_back(std::move(banda));
}

std::unique_ptr<TRelObjeto> TLeitor::LerObjeto(const TRelPaginaModelo& Pagina) {
  // Copied, because the name is still needed for messages after the reader has moved past the
  // opening tag.
  const std::string elemento = FXml.name().toString().toStdString();
  Abrir();
  std::unique_ptr<TRelObjeto> objeto;
  std::string conteudo;
  // Has to be the last step of an object: it closes the attributes and reads on to the closing
  // tag, after which no attribute can be read.
  const auto expressao = [&](TRelTextoExpr& destino) {
    Fechar();
    conteudo = ConteudoDoElemento();
    destino = Protegido<TRelTextoExpr>([&] { return TRelTextoExpr(conteudo); });
  };
  if (elemento == "texto") {
    auto t = std::make_unique<TRelTexto>();
    LerComuns(*t);
    // The page's font fills in what the text leaves out, which is why LerPagina reads it before
    // the bands.
    LerFonte(t->Fonte, Pagina.Fonte);
    t->Alinhamento = Escolha("alinhamento", TRelAlinhamento::Esquerda,
                             {{"esquerda", TRelAlinhamento::Esquerda},
                              {"centro", TRelAlinhamento::Centro},
                              {"direita", TRelAlinhamento::Direita}});
    t->Vertical = Escolha("vertical", TRelVertical::Topo,
                          {{"topo", TRelVertical::Topo}, {"meio", TRelVertical::Meio}, {"base", TRelVertical::Base}});
    t->Quebra = Logico("quebra", true);
    const std::string borda = Texto("borda");
    // "topo, base" sets two sides and "todas" all four. Empty pieces are passed over, so a missing
    // attribute or a trailing comma draws no border and raises nothing.
    for (const std::string& lado : Split(',', borda)) {
      const std::string l = Trim(lado);
      const bool todas = SameText(l, "todas");
      if (todas || SameText(l, "esquerda")) t->BordaEsquerda = true;
      if (todas || SameText(l, "topo")) t->BordaTopo = true;
      if (todas || SameText(l, "direita")) t->BordaDireita = true;
      if (todas || SameText(l, "base")) t->BordaBase = true;
      if (!todas && !l.empty() && !SameText(l, "esquerda") && !SameText(l, "topo") && !SameText(l, "direita") &&
          !SameText(l, "base"))
        Erro("borda \"" + l + "\" desconhecida");
    }
    t->EspessuraBorda = Numero("espessura-borda", t->EspessuraBorda);
    t->Cor = Cor("cor", t->Cor);
    t->Fundo = Cor("fundo", t->Fundo);
    t->Recuo = Numero("recuo", t->Recuo);
    expressao(t->Conteudo);
    objeto = std::move(t);
  } else if (elemento == "imagem") {
    auto i = std::make_unique<TRelImagem>();
    LerComuns(*i);
    i->Ajuste = Escolha("ajuste", TRelAjuste::Proporcional,
                        {{"esticar", TRelAjuste::Esticar},
                         {"proporcional", TRelAjuste::Proporcional},
                         {"centro", TRelAjuste::Centro},
                         {"pixels", TRelAjuste::Pixels}});
    if (Tem("campo")) {
      const std::string campo = Texto("campo");
      i->Campo = Protegido<TRelReferencia>([&] { return RelLerReferencia(campo); });
      // RelLerReferencia also accepts variables, sums and counts, none of which is a table's
      // field, so they are turned away here.
      if (i->Campo.Tipo != TRelReferencia::Campo) Erro("campo de imagem deve ser Tabela.Campo");
      i->TemCampo = true;
    }
    if (Tem("arquivo")) {
      QString arquivo = QString::fromStdString(Texto("arquivo"));
      // "logo.png" with the base folder "/modelos" is read from "/modelos/logo.png"; an absolute
      // path is left alone. The picture is loaded at once, so an unreadable file stops the reading
      // of the template.
      if (QFileInfo(arquivo).isRelative() && !FPastaBase.empty())
        arquivo = QString::fromStdString(FPastaBase) + "/" + arquivo;
      if (!i->Figura.load(arquivo)) Erro("imagem \"" + arquivo.toStdString() + "\" não pôde ser lida");
    }
    SemConteudo(elemento);
    objeto = std::move(i);
  } else if (elemento == "barras") {
    auto b = std::make_unique<TRelBarras>();
    LerComuns(*b);
    b->Modulo = Numero("modulo", b->Modulo);
    b->EAN13 = Escolha("tipo", false, {{"code128", false}, {"ean13", true}});
    expressao(b->Conteudo);
    objeto = std::move(b);
  } else if (elemento == "qrcode") {
    auto q = std::make_unique<TRelQRCode>();
    LerComuns(*q);
    expressao(q->Conteudo);
    objeto = std::move(q);
  } else if (elemento == "linha" || elemento == "retangulo") {
    std::unique_ptr<TRelTraco> t;
    if (elemento == "linha") t = std::make_unique<TRelLinha>();
    else t = std::make_unique<TRelRetangulo>();
    LerComuns(*t);
    t->Espessura = Numero("espessura", t->Espessura);
    t->Cor = Cor("cor", t->Cor);
    // Only rectangles take "fundo". On a line it stays unread, and SemConteudo reports it as an
    // unknown attribute.
    if (auto* r = dynamic_cast<TRelRetangulo*>(t.get())) r->Fundo = Cor("fundo", r->Fundo);
    SemConteudo(elemento);
    objeto = std::move(t);
  } else {
    Erro("elemento <" + elemento + "> desconhecido em <banda>");
  }
  return objeto;
}

// Child bands follow the band before them; a data band's headers are the
// header bands just before it, its footers the footer bands just after.
void TLeitor::LigarBandas(TRelPaginaModelo& Pagina) {
  // pai is the last band that is not a child, cabecalhos the headers still waiting for a data
  // band, and ultimaDados the data band that may still receive footers.
  TRelBanda* pai = nullptr;
  std::vector<TRelBanda*> cabecalhos;
  TRelBanda* ultimaDados = nullptr;
  for (auto& b : Pagina.Bandas) {
    TRelBanda* banda = b.get();
    switch (banda->TipoBanda) {
      case TRelTipoBanda::Filha:
        if (!pai) Erro("banda filha \"" + banda->Nome + "\" sem banda antes dela");
        pai->Filhas.push_back(banda);
        // Skips the update of pai, so several children in a row all join the same band. It leaves
        // ultimaDados alone too: in data, child, footer the footer still belongs to the data band.
        continue;
      case TRelTipoBanda::Cabecalho:
        cabecalhos.push_back(banda);
        // A new header closes the data band before it, so a footer placed after this header is an
        // error until another data band comes.
        ultimaDados = nullptr;
        break;
      case TRelTipoBanda::Dados:
        // The headers collected so far go to this band alone; the next data band starts with an
        // empty list.
        banda->Cabecalhos = std::move(cabecalhos);
        cabecalhos.clear();
        ultimaDados = banda;
        break;
      case TRelTipoBanda::Rodape:
        if (!ultimaDados) Erro("rodapé \"" + banda->Nome + "\" não segue uma banda de dados");
        // ultimaDados is kept, so several footers in a row gather on the same data band in their
        // order.
        ultimaDados->Rodapes.push_back(banda);
        break;
      default:
        // Any other kind of band between a header and its data band breaks the link, so headers
        // still waiting are refused.
        if (!cabecalhos.empty()) Erro("cabeçalho \"" + cabecalhos.front()->Nome + "\" não precede uma banda de dados");
        ultimaDados = nullptr;
        break;
    }
    if (banda->TipoBanda != TRelTipoBanda::Dados && banda->TipoBanda != TRelTipoBanda::Rodape &&
        banda->TipoBanda != TRelTipoBanda::Cabecalho)
      ultimaDados = nullptr;
    pai = banda;
  }
  // Headers at the end of the page have no data band left to come.
  if (!cabecalhos.empty()) Erro("cabeçalho \"" + cabecalhos.front()->Nome + "\" não precede uma banda de dados");
}

}  // namespace

std::unique_ptr<TRelModelo> TRelModelo::Ler(std::string_view Xml, const std::string& PastaBase) {
  // A new reader for each call, so the names of one template do not clash with those of another.
  return TLeitor(Xml, PastaBase).Ler();
}

// Looks through bands and objects alike, in template order and without regard to case. The model
// keeps ownership of what is returned, and an unknown name gives nullptr.
TRelObjeto* TRelModelo::Objeto(std::string_view Nome) const {
  for (const auto& pagina : Paginas)
    for (const auto& banda : pagina->Bandas) {
      if (SameText(banda->Nome, Nome)) return banda.get();
      for (const auto& objeto : banda->Objetos)
        if (SameText(objeto->Nome, Nome)) return objeto.get();
    }
  return nullptr;
}
