// RelModelo: a report template as read from its XML (the format is described
// in report/README.md): pages, bands and the named objects inside them.
// Measures are millimetres, font sizes points. The program may change any
// object after loading (visibility, picture, text) before and while the
// report is laid out.
#pragma once

#include <QColor>
#include <QImage>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "report/RelExpressao.h"

enum class TRelAlinhamento { Esquerda, Centro, Direita };
enum class TRelVertical { Topo, Meio, Base };
// How a picture fills its box: stretched, scaled keeping its proportions,
// at its own size centred, or enlarged by whole pixels without smoothing
// (pictures whose every pixel counts, such as codes to be scanned).
enum class TRelAjuste { Esticar, Proporcional, Centro, Pixels };

struct TRelFonte {
  std::string Familia;
  double Tamanho = 0;  // points
  bool Negrito = false;
  bool Italico = false;
};

class TRelObjeto {
public:
  enum TTipo { Banda, Texto, Imagem, Barras, QRCode, Linha, Retangulo };

  explicit TRelObjeto(TTipo Tipo) : FTipo(Tipo) {}
  virtual ~TRelObjeto() = default;
  TTipo Tipo() const { return FTipo; }

  std::string Nome;
  bool Visivel = true;
  TRelCondicao ImprimirSe;
  // Position and size inside the band (a band uses Altura only).
  double X = 0, Y = 0, Largura = 0, Altura = 0;
  // Not printed (hidden, its condition false, or a text that came out
  // empty): the space it takes is given up and what lies below moves up.
  bool Recolhe = false;
  // Grows to the foot of its band (cells of a row whose borders must meet).
  bool EsticaAteBanda = false;

private:
  TTipo FTipo;
};

class TRelTexto : public TRelObjeto {
public:
  TRelTexto() : TRelObjeto(Texto) {}
  // The text with its fields; the program may set another one.
  TRelTextoExpr Conteudo;
  void SetTexto(std::string_view Texto) { Conteudo = TRelTextoExpr(Texto); }

  TRelFonte Fonte;  // empty family or size 0: the page's
  TRelAlinhamento Alinhamento = TRelAlinhamento::Esquerda;
  TRelVertical Vertical = TRelVertical::Topo;
  bool Quebra = true;   // long lines wrap at the box's width
  bool Estica = false;  // the box grows to show every line
  bool BordaEsquerda = false, BordaTopo = false, BordaDireita = false, BordaBase = false;
  double EspessuraBorda = 0.2;
  QColor Cor = Qt::black;
  QColor Fundo;  // invalid: none
  double Recuo = 0.3;  // space between the box and its text
};

class TRelImagem : public TRelObjeto {
public:
  TRelImagem() : TRelObjeto(Imagem) {}
  // The picture: from the template's file, from a field (a blob holding an
  // image file, or a picture field) when Campo is set, or put here by the
  // program (also while the report is laid out).
  QImage Figura;
  bool TemCampo = false;
  TRelReferencia Campo;
  TRelAjuste Ajuste = TRelAjuste::Proporcional;
};

class TRelBarras : public TRelObjeto {
public:
  TRelBarras() : TRelObjeto(Barras) {}
  TRelTextoExpr Conteudo;  // Code 128, or EAN-13
  double Modulo = 0.33;    // width of the narrowest bar, mm
  bool EAN13 = false;
};

class TRelQRCode : public TRelObjeto {
public:
  TRelQRCode() : TRelObjeto(QRCode) {}
  TRelTextoExpr Conteudo;  // encoded as UTF-8 without byte-order mark
};

// Lines and rectangles: what is drawn with a pen.
class TRelTraco : public TRelObjeto {
public:
  using TRelObjeto::TRelObjeto;
  double Espessura = 0.2;  // rectangles: 0 draws no frame
  QColor Cor = Qt::black;
};

class TRelLinha : public TRelTraco {
public:
  TRelLinha() : TRelTraco(Linha) {}
};

class TRelRetangulo : public TRelTraco {
public:
  TRelRetangulo() : TRelTraco(Retangulo) {}
  QColor Fundo;
};

enum class TRelTipoBanda { Titulo, CabecalhoPagina, Cabecalho, Dados, Rodape, Sumario, RodapePagina, Filha, Sobreposicao };

class TRelBanda : public TRelObjeto {
public:
  TRelBanda() : TRelObjeto(Banda) {}
  TRelTipoBanda TipoBanda = TRelTipoBanda::Titulo;
  std::string DataSet;     // data bands: the table they run over
  bool NovaPagina = false; // starts on a new page
  bool Repetir = false;    // headers: printed again on every new page of their data
  bool NoFim = false;      // summaries: at the foot of the last page
  std::vector<std::unique_ptr<TRelObjeto>> Objetos;
  // Filled when the template is read: the child bands printed after this
  // one, and a data band's headers and footers.
  std::vector<TRelBanda*> Filhas;
  std::vector<TRelBanda*> Cabecalhos;
  std::vector<TRelBanda*> Rodapes;
};

class TRelPaginaModelo {
public:
  double Largura = 210;
  double Altura = 297;  // 0: roll paper, as long as its content
  double MargemEsquerda = 10, MargemDireita = 10, MargemSuperior = 10, MargemInferior = 10;
  TRelFonte Fonte{"DejaVu Sans", 8, false, false};
  std::vector<std::unique_ptr<TRelBanda>> Bandas;

  bool Bobina() const { return Altura <= 0; }
  double LarguraUtil() const { return Largura - MargemEsquerda - MargemDireita; }
};

class TRelModelo {
public:
  // Raises ERelatorio with the line and column of the first problem: XML
  // that is not well formed, an unknown element or attribute, a bad value.
  // Picture files are found from PastaBase when relative.
  static std::unique_ptr<TRelModelo> Ler(std::string_view Xml, const std::string& PastaBase);

  std::string Titulo;
  std::vector<std::unique_ptr<TRelPaginaModelo>> Paginas;
  // Variables the template declares, with their values when the program
  // sets none.
  std::vector<std::pair<std::string, std::string>> Variaveis;

  // The band or object of that name (case ignored); nullptr when none.
  TRelObjeto* Objeto(std::string_view Nome) const;
};
