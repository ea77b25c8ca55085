// RelDocumento: a prepared report, page by page, and its outputs: PDF,
// PNG, a printer (CUPS) and the preview window. Pages hold what is drawn
// in millimetres from the top-left corner of the area inside the margins,
// so a page's margins may still be changed after preparing it.
#pragma once

#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "report/RelModelo.h"

class QPainter;
class QPagedPaintDevice;

struct TRelItem {
  enum TTipo { Texto, Imagem, Barras, Linha, Retangulo };
  TTipo Tipo = Texto;
  QRectF Ret;  // mm
  // texts
  std::vector<QString> Linhas;
  QFont Fonte;
  double AlturaLinha = 0;  // mm
  double TopoTexto = 0;    // mm from the top of the box to the first line
  TRelAlinhamento Alinhamento = TRelAlinhamento::Esquerda;
  double Recuo = 0;
  bool Bordas[4] = {false, false, false, false};  // left, top, right, bottom
  // texts, lines and rectangles
  QColor Cor = Qt::black;
  QColor Fundo;
  double Espessura = 0;
  // pictures (codes to scan arrive as one pixel per module)
  QImage Figura;
  TRelAjuste Ajuste = TRelAjuste::Proporcional;
  // bar codes: widths in modules, bar first
  std::vector<uint8_t> Larguras;
  double Modulo = 0;
};

struct TRelPaginaPreparada {
  double Largura = 210;
  double Altura = 297;  // ignored for roll paper
  bool Bobina = false;
  double AlturaConteudo = 0;  // roll paper: the height the content takes
  double MargemEsquerda = 0, MargemDireita = 0, MargemSuperior = 0, MargemInferior = 0;
  std::vector<TRelItem> Itens;

  // The sheet's height: roll paper is cut after its content.
  double AlturaTotal() const { return Bobina ? MargemSuperior + AlturaConteudo + MargemInferior : Altura; }
};

// Document properties of a PDF file.
struct TRelPropriedadesPDF {
  std::string Titulo, Autor, Criador, Produtor, Assunto, PalavrasChave;
};

// Printing whole pages on sheets of another size.
enum class TRelModoImpressao {
  Padrao,   // each page on a sheet of its own size
  Dividir,  // a page larger than the sheet is spread over several sheets
  Juntar,   // small pages go one below the other on one sheet while they fit
  Escala    // each page scaled to fit one sheet
};

struct TRelOpcoesImpressao {
  std::string Impressora;  // a CUPS queue; empty: the default one
  int Copias = 1;
  bool MostrarDialogo = false;  // the print dialog first (printer, copies)
  bool MostrarProgresso = true; // a progress window while a long job is sent
  bool Silencioso = false;      // no window at all, whatever else is asked
  std::string NomeDocumento;    // the job's name in the queue
  TRelModoImpressao Modo = TRelModoImpressao::Padrao;
  double LarguraFolha = 0, AlturaFolha = 0;  // mm; 0: the printer's sheet (other modes)
};

enum class TRelZoom { Padrao, PaginaInteira, LarguraPagina, VariasPaginas };

struct TRelOpcoesVisualizacao {
  std::string Titulo;
  TRelZoom Zoom = TRelZoom::Padrao;
  bool LegendasNosBotoes = false;
  // Buttons of the window's frame.
  bool BotaoSistema = true, BotaoMinimizar = true, BotaoMaximizar = true, BotaoAjuda = false;
  // What the preview's own print button does.
  TRelOpcoesImpressao Impressao;
  // Set: the print button runs it instead (a program whose printouts go
  // where its own settings say). It must not raise.
  std::function<void()> Imprimir;
};

// How the preview tells the operator of a failure of its own (a PDF export
// that could not be written): the program fills it with its message boxes,
// this library knowing no dialogs of the program's; left empty, the failure
// goes to standard error.
inline std::function<void(const std::string& titulo, const std::string& texto)> ErroNaVisualizacao;

class TRelDocumento {
public:
  std::vector<TRelPaginaPreparada> Paginas;

  bool Vazio() const { return Paginas.empty(); }
  void Limpar() { Paginas.clear(); }

  // Draws one page on the painter's device, at the device's resolution, the
  // page's top-left corner at the device's origin.
  void DesenharPagina(QPainter& Pintor, int Pagina) const;
  // One page as a picture of that resolution (white background; PNG files
  // keep the resolution).
  QImage Imagem(int Pagina, double Dpi = 203) const;
  // PNG files: the name itself for a single page, else "-1", "-2"... before
  // the extension. Returns the names written; raises ERelatorio when a file
  // cannot be written.
  std::vector<std::string> ExportarPNG(const std::string& Arquivo, double Dpi = 203) const;

  // The PDF bytes; raises ERelatorio for an empty document.
  std::string PDF(const TRelPropriedadesPDF& Propriedades) const;
  // Writes the PDF file; its folder must exist. Raises ERelatorio naming the
  // file when it cannot be written.
  void ExportarPDF(const std::string& Arquivo, const TRelPropriedadesPDF& Propriedades) const;

  // Sends the pages to a printer; false when the operator cancelled the
  // print dialog. Raises ERelatorio for an unknown queue, no default queue,
  // or a job the queue did not take.
  bool Imprimir(const TRelOpcoesImpressao& Opcoes) const;
  // The CUPS queue a printer port names, for programs whose printer setting
  // is a port: "RAW:name" and a plain name are that queue, an empty port or
  // "*" the default queue. Empty when the port is a file or a device
  // ("FILE:...", a path, "LPT1", "COM1") or asks for the default queue and
  // there is none: such a port has no queue for a report.
  static std::string FilaDaPorta(const std::string& Porta);
  // Prints on the queue Opcoes.Impressora names as a port (FilaDaPorta) or,
  // when it names none, writes the PDF file `ArquivoPDF`, its folder made
  // first. Returns the file written; empty when the pages were printed.
  // Raises ERelatorio as Imprimir and ExportarPDF do.
  std::string ImprimirOuGravarPDF(const TRelOpcoesImpressao& Opcoes, const std::string& ArquivoPDF,
                                  const TRelPropriedadesPDF& Propriedades) const;
  // The modal preview window (needs a QApplication).
  void Visualizar(const TRelOpcoesVisualizacao& Opcoes) const;

  // Paints every page on a paged device (a printer, a PDF writer) in the
  // given mode, setting the sheet sizes itself.
  void Pintar(QPagedPaintDevice& Dispositivo, const TRelOpcoesImpressao& Opcoes) const;
};
