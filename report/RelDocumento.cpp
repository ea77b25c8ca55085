/*
 * Draws prepared report pages and delivers them as PNG, PDF, print job or preview. DesenharPagina
 * is the common step: it turns millimetres into device units with the resolution of the painter's
 * device and paints the items in order. For paged devices PlanoDeFolhas first decides which pages
 * land on which sheet and at what scale, and PintarFolhas sets the layout, opens the painter and
 * walks through that plan. PDF output goes through the same path into memory and then gets its
 * document properties appended.
 */
#include "report/RelDocumento.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QToolBar>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>

namespace {

// The cast gives null both when there is no application object and when it is a plain
// QCoreApplication, so one test covers the two cases.
void ExigirAplicacaoGrafica() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    throw ERelatorio("Relatórios só são desenhados com a aplicação gráfica iniciada (QGuiApplication)");
}

// Null under a QGuiApplication without widgets; Imprimir then skips its dialogs and Visualizar
// refuses to run.
QApplication* AplicacaoDeJanelas() { return qobject_cast<QApplication*>(QCoreApplication::instance()); }

// ------------------------------------------------------------ drawing
void DesenharTexto(QPainter& P, const TRelItem& I, const QRectF& R, double kx, double ky) {
  // Background, text and borders are painted in this order, so neither the fill nor overlong text
  // covers the border lines.
  if (I.Fundo.isValid()) P.fillRect(R, I.Fundo);
  if (!I.Linhas.empty()) {
    P.setFont(I.Fonte);
    P.setPen(I.Cor);
    const int alinhamento = I.Alinhamento == TRelAlinhamento::Centro    ? Qt::AlignHCenter
                            : I.Alinhamento == TRelAlinhamento::Direita ? Qt::AlignRight
                                                                        : Qt::AlignLeft;
    const double recuo = I.Recuo * kx;
    for (size_t i = 0; i < I.Linhas.size(); ++i) {
      // The indent is taken from both sides. With TopoTexto 1 and AlturaLinha 4, the third line
      // starts 1 + 2 * 4 = 9 mm below the top of the box.
      const QRectF linha(R.left() + recuo, R.top() + (I.TopoTexto + i * I.AlturaLinha) * ky,
                         std::max(0.0, R.width() - 2 * recuo), I.AlturaLinha * ky);
      // Never cut: low resolutions (203 dpi thermal printers) round each
      // glyph's advance to whole dots, and a line that fills its box as
      // measured comes out up to about 2 % wider; it runs into the margin.
      P.drawText(linha, alinhamento | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, I.Linhas[i]);
    }
  }
  // The indexes stand for left, top, right and bottom. The pen is at least one device unit wide,
  // and its square caps close the corners where two borders meet.
  if (I.Bordas[0] || I.Bordas[1] || I.Bordas[2] || I.Bordas[3]) {
    P.setPen(QPen(I.Cor, std::max(1.0, I.Espessura * kx), Qt::SolidLine, Qt::SquareCap));
    if (I.Bordas[0]) P.drawLine(R.topLeft(), R.bottomLeft());
    if (I.Bordas[1]) P.drawLine(R.topLeft(), R.topRight());
    if (I.Bordas[2]) P.drawLine(R.topRight(), R.bottomRight());
    if (I.Bordas[3]) P.drawLine(R.bottomLeft(), R.bottomRight());
  }
}

// A picture enlarged by a whole number of device pixels, centred, never
// smoothed; one-bit pictures (codes to scan) are drawn as runs of dark
// rectangles so that PDF viewers do not blur them either: each run filled on
// its own (a viewer lays a lone rectangle on its pixels), with one brush set
// for all of them.
void DesenharPixels(QPainter& P, const QImage& F, const QRectF& R) {
  // A picture 29 pixels wide in a box 300 units wide is enlarged 10 times, not 10.3. The factor
  // never drops below 1, so a picture larger than the box overflows it. The caller has already
  // ruled out a zero width or height.
  const int escala = std::max(1, static_cast<int>(std::floor(std::min(R.width() / F.width(), R.height() / F.height()))));
  const int x0 = static_cast<int>(std::lround(R.center().x() - F.width() * escala / 2.0));
  const int y0 = static_cast<int>(std::lround(R.center().y() - F.height() * escala / 2.0));
  if (F.depth() != 1) {
    P.drawImage(QRect(x0, y0, F.width() * escala, F.height() * escala), F);
    return;
  }
  // White goes under the whole picture first, so the light modules and the quiet zone stay white
  // over a coloured background and only dark runs need drawing.
  P.fillRect(QRect(x0, y0, F.width() * escala, F.height() * escala), Qt::white);
  P.save();
  P.setPen(Qt::NoPen);
  P.setBrush(Qt::black);
  for (int y = 0; y < F.height(); ++y)
    for (int x = 0; x < F.width();) {
      // Decided by grey value and not by pixel index, so the order of the colour table does not
      // matter.
      if (qGray(F.pixel(x, y)) >= 128) {
        ++x;
        continue;
      }
      int fim = x;
      while (fim < F.width() && qGray(F.pixel(fim, y)) < 128) ++fim;
      // Run edges are multiples of the whole scale, so runs in neighbouring rows line up without
      // gaps or overlaps.
      P.drawRect(QRect(x0 + x * escala, y0 + y * escala, (fim - x) * escala, escala));
      x = fim;
    }
  P.restore();
}

void DesenharImagem(QPainter& P, const TRelItem& I, const QRectF& R, double kx, double ky) {
  const QImage& F = I.Figura;
  // Also guards the divisions by width and height in the modes below.
  if (F.isNull() || F.width() == 0 || F.height() == 0) return;
  switch (I.Ajuste) {
    case TRelAjuste::Esticar:
      P.drawImage(R, F);
      break;
    case TRelAjuste::Proporcional: {
      // The smaller ratio fits both sides: a 200 x 100 picture in a 100 x 100 box is drawn 100 x
      // 50, centred.
      const double escala = std::min(R.width() / F.width(), R.height() / F.height());
      const QSizeF tamanho(F.width() * escala, F.height() * escala);
      P.drawImage(QRectF(R.center() - QPointF(tamanho.width() / 2, tamanho.height() / 2), tamanho), F);
      break;
    }
    case TRelAjuste::Centro: {
      // Natural size comes from the picture's own resolution, or 96 dpi when it has none: 96
      // pixels then measure 25.4 mm.
      const double dpmX = F.dotsPerMeterX() > 0 ? F.dotsPerMeterX() : 96 / 0.0254;
      const double dpmY = F.dotsPerMeterY() > 0 ? F.dotsPerMeterY() : 96 / 0.0254;
      const QSizeF tamanho(F.width() / dpmX * 1000 * kx, F.height() / dpmY * 1000 * ky);
      P.save();
      // A picture at natural size may be larger than its box, so what sticks out is clipped.
      P.setClipRect(R);
      P.drawImage(QRectF(R.center() - QPointF(tamanho.width() / 2, tamanho.height() / 2), tamanho), F);
      P.restore();
      break;
    }
    case TRelAjuste::Pixels:
      DesenharPixels(P, F, R);
      break;
  }
}

// Bars of a whole number of device pixels per module, centred in the box.
void DesenharBarras(QPainter& P, const TRelItem& I, const QRectF& R, double kx) {
  int modulos = 0;
  for (uint8_t w : I.Larguras) modulos += w;
  // Without this an empty symbol would lead to a division by zero below.
  if (modulos == 0) return;
  // The module is rounded to whole device units so that equal bars come out equally wide. When the
  // symbol is too wide, the largest whole module that fits is used: 95 modules of 2 units need
  // 190, and a box of 180 units brings them down to 1. One unit is the least, even if the symbol
  // then passes the box.
  int modulo = std::max(1, static_cast<int>(std::lround(I.Modulo * kx)));
  if (modulos * modulo > R.width()) modulo = std::max(1, static_cast<int>(R.width()) / modulos);
  int x = static_cast<int>(std::lround(R.center().x() - modulos * modulo / 2.0));
  const int y = static_cast<int>(std::lround(R.top()));
  const int altura = static_cast<int>(std::lround(R.height()));
  for (size_t i = 0; i < I.Larguras.size(); ++i) {
    const int largura = I.Larguras[i] * modulo;
    // Widths start with a bar, so even positions are painted and odd ones only move x forward.
    if (i % 2 == 0) P.fillRect(QRect(x, y, largura, altura), Qt::black);
    x += largura;
  }
}

// ------------------------------------------------------------ sheets
struct TColocacao {
  // Index into the document's pages. X and Y are negative when the sheet shows a later part of a
  // divided page.
  int Pagina;
  double X, Y, Escala;  // mm on the sheet
};
// Measures in millimetres. Only the Juntar mode puts more than one page on a sheet.
struct TFolha {
  double Largura, Altura;
  std::vector<TColocacao> Paginas;
};

// Works out all sheets before anything is drawn, so the sheet count is known for the progress
// callback and the largest sheet for the preview.
std::vector<TFolha> PlanoDeFolhas(const std::vector<TRelPaginaPreparada>& Paginas, const TRelOpcoesImpressao& O,
                                  QSizeF FolhaDoDispositivo) {
  std::vector<TFolha> folhas;
  // An option of 0 or less falls back to the sheet the device is set to.
  const double W = O.LarguraFolha > 0 ? O.LarguraFolha : FolhaDoDispositivo.width();
  const double H = O.AlturaFolha > 0 ? O.AlturaFolha : FolhaDoDispositivo.height();
  for (int i = 0; i < static_cast<int>(Paginas.size()); ++i) {
    const double pw = Paginas[i].Largura, ph = Paginas[i].AlturaTotal();
    switch (O.Modo) {
      case TRelModoImpressao::Padrao:
        // The sheet takes the size of the page, whatever W and H are.
        folhas.push_back({pw, ph, {{i, 0, 0, 1}}});
        break;
      case TRelModoImpressao::Escala:
        // The factor may be above 1, so a small page is enlarged to the sheet as well as a large
        // one reduced.
        folhas.push_back({W, H, {{i, 0, 0, std::min(W / pw, H / ph)}}});
        break;
      case TRelModoImpressao::Dividir:
        // Cuts the page into tiles, row by row. A 210 x 297 page on 210 x 100 sheets gives three,
        // at y 0, 100 and 200. The 0.01 mm slack keeps a rounding remainder from adding a blank
        // sheet.
        for (double y = 0; y < ph - 0.01; y += H)
          for (double x = 0; x < pw - 0.01; x += W) folhas.push_back({W, H, {{i, -x, -y, 1}}});
        break;
      case TRelModoImpressao::Juntar: {
        // Capped at 1, so joined pages shrink to fit but are never enlarged.
        const double escala = std::min({1.0, W / pw, H / ph});
        double y = 0;
        if (!folhas.empty()) {
          const TColocacao& ultima = folhas.back().Paginas.back();
          // The next free height is the bottom of the last page placed, measured with that page's
          // own scale.
          y = ultima.Y + Paginas[ultima.Pagina].AlturaTotal() * ultima.Escala;
        }
        // On a 297 mm sheet two pages of 140 mm fit (280); a third would reach 420 and opens a new
        // sheet.
        if (folhas.empty() || y + ph * escala > H + 0.01) {
          folhas.push_back({W, H, {}});
          y = 0;
        }
        folhas.back().Paginas.push_back({i, 0, y, escala});
        break;
      }
    }
  }
  return folhas;
}

QPageLayout LayoutDaFolha(const TFolha& F) {
  // The size is given with its short side first and the orientation turns it; a wide sheet passed
  // as it is and also marked landscape would be turned twice. ExactMatch keeps a close standard
  // size from replacing the real one.
  const bool deitada = F.Largura > F.Altura;
  const QPageSize tamanho(QSizeF(std::min(F.Largura, F.Altura), std::max(F.Largura, F.Altura)), QPageSize::Millimeter,
                          QString(), QPageSize::ExactMatch);
  return QPageLayout(tamanho, deitada ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                     QPageLayout::Millimeter);
}

// UmaFolha: every sheet as large as the largest (the preview cannot change
// the sheet once it started drawing).
void PintarFolhas(const TRelDocumento& D, QPagedPaintDevice& Dispositivo, const TRelOpcoesImpressao& O,
                  const std::function<void(int, int)>& Progresso = {}, bool UmaFolha = false) {
  // Read before the layout is replaced below, because the plan may fall back on the device's own
  // sheet.
  const QSizeF atual = Dispositivo.pageLayout().fullRect(QPageLayout::Millimeter).size();
  std::vector<TFolha> folhas = PlanoDeFolhas(D.Paginas, O, atual);
  if (folhas.empty()) return;
  if (UmaFolha)
    for (const TFolha& f : folhas) {
      // Enlarging the first entry is enough, as with UmaFolha it is the only one a layout is made
      // from.
      folhas[0].Largura = std::max(folhas[0].Largura, f.Largura);
      folhas[0].Altura = std::max(folhas[0].Altura, f.Altura);
    }
  // Must come before begin, which opens the first sheet with the layout in force.
  Dispositivo.setPageLayout(LayoutDaFolha(folhas[0]));
  QPainter pintor;
  if (!pintor.begin(&Dispositivo)) throw ERelatorio("O dispositivo de impressão não pôde ser aberto");
  const double kx = Dispositivo.logicalDpiX() / 25.4, ky = Dispositivo.logicalDpiY() / 25.4;
  for (size_t f = 0; f < folhas.size(); ++f) {
    if (Progresso) Progresso(static_cast<int>(f), static_cast<int>(folhas.size()));
    if (f > 0) {
      // A new layout applies to the sheet that newPage starts, so it is set just before it.
      if (!UmaFolha) Dispositivo.setPageLayout(LayoutDaFolha(folhas[f]));
      Dispositivo.newPage();
    }
    for (const TColocacao& c : folhas[f].Paginas) {
      pintor.save();
      // Moved first and scaled after, so the offsets stay in sheet millimetres and only the page
      // content is scaled.
      pintor.translate(c.X * kx, c.Y * ky);
      pintor.scale(c.Escala, c.Escala);
      D.DesenharPagina(pintor, c.Pagina);
      pintor.restore();
    }
  }
  pintor.end();
}

// ------------------------------------------------------------ PDF document properties
std::string TextoPDF(const std::string& Texto) {
  static const char* hex = "0123456789ABCDEF";
  // A hexadecimal PDF string in big-endian UTF-16 with its byte-order mark: "A" becomes
  // <FEFF0041>. Written this way, parentheses and backslashes in the text need no escaping.
  std::string r = "<FEFF";
  for (QChar c : QString::fromStdString(Texto)) {
    const char16_t u = c.unicode();
    for (int s = 12; s >= 0; s -= 4) r += hex[(u >> s) & 0xF];
  }
  return r + ">";
}

// The writer sets only a title and a creator: the whole information
// dictionary is added as an incremental update, which every reader takes
// over the first one.
std::string ComInformacoes(std::string Pdf, const TRelPropriedadesPDF& P) {
  // Searched from the end, as the last trailer is the one in force.
  const size_t startxref = Pdf.rfind("startxref");
  const size_t trailer = Pdf.rfind("trailer", startxref);
  if (startxref == std::string::npos || trailer == std::string::npos)
    throw ERelatorio("PDF gerado sem trailer: propriedades do documento não gravadas");
  const std::string dic = Pdf.substr(trailer, startxref - trailer);
  // Takes what follows a key up to the next slash, closing bracket or line end: "/Root 5 0 R"
  // yields "5 0 R". A missing key yields empty text.
  const auto valorApos = [&](const char* chave) -> std::string {
    const size_t p = dic.find(chave);
    if (p == std::string::npos) return {};
    size_t i = p + std::strlen(chave);
    while (i < dic.size() && dic[i] == ' ') ++i;
    size_t fim = i;
    while (fim < dic.size() && dic[fim] != '/' && dic[fim] != '>' && dic[fim] != '\n') ++fim;
    std::string v = dic.substr(i, fim - i);
    while (!v.empty() && v.back() == ' ') v.pop_back();
    return v;
  };
  const std::string tamanho = valorApos("/Size"), raiz = valorApos("/Root");
  // Skips the 9 letters of "startxref"; what remains is the offset of the existing table with line
  // breaks around it, which stol tolerates in front and ignores behind.
  const std::string anterior = Pdf.substr(startxref + 9, Pdf.find("%%EOF", startxref) - startxref - 9);
  if (tamanho.empty() || raiz.empty()) throw ERelatorio("PDF gerado sem trailer: propriedades do documento não gravadas");
  // /Size is one more than the highest object number, so it is the first free number for the new
  // object.
  const long n = std::stol(tamanho);

  if (Pdf.back() != '\n') Pdf += '\n';
  // Offsets in the table count bytes from the start of the file, so each is noted just before its
  // part is appended.
  const size_t objeto = Pdf.size();
  const std::string agora = QDateTime::currentDateTime().toString("yyyyMMddHHmmss").toStdString();
  Pdf += std::to_string(n) + " 0 obj\n<<\n/Title " + TextoPDF(P.Titulo) + "\n/Author " + TextoPDF(P.Autor) +
         "\n/Creator " + TextoPDF(P.Criador) + "\n/Producer " + TextoPDF(P.Produtor) + "\n/Subject " +
         TextoPDF(P.Assunto) + "\n/Keywords " + TextoPDF(P.PalavrasChave) + "\n/CreationDate (D:" + agora +
         ")\n>>\nendobj\n";
  const size_t xref = Pdf.size();
  char entrada[32];
  // A table entry must be exactly 20 bytes long: 10 digits, a space, 5 digits, a space, the letter
  // and a two-byte line end.
  std::snprintf(entrada, sizeof entrada, "%010zu 00000 n\r\n", objeto);
  Pdf += "xref\n" + std::to_string(n) + " 1\n" + entrada;
  // /Prev points to the earlier table, through which readers still find all the old objects; the
  // new size counts the one object added.
  Pdf += "trailer\n<<\n/Size " + std::to_string(n + 1) + "\n/Root " + raiz + "\n/Info " + std::to_string(n) +
         " 0 R\n/Prev " + std::to_string(std::stol(anterior)) + "\n>>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return Pdf;
}

// "nota.png" with number 2 becomes "nota-2.png", and "nota" becomes "nota-2". Only the part after
// the last dot counts as the suffix.
std::string NomeNumerado(const std::string& Arquivo, int Numero) {
  const QFileInfo info(QString::fromStdString(Arquivo));
  const QString sufixo = info.suffix().isEmpty() ? QString() : "." + info.suffix();
  const QString base = info.suffix().isEmpty() ? QString::fromStdString(Arquivo)
                                               : QString::fromStdString(Arquivo).chopped(sufixo.size());
  return (base + "-" + QString::number(Numero) + sufixo).toStdString();
}

}  // namespace

// Scales by the device's resolution and leaves the painter's own transform in place, so the shift
// and scale set by PintarFolhas apply on top. An invalid page index makes at() throw.
void TRelDocumento::DesenharPagina(QPainter& Pintor, int Pagina) const {
  const TRelPaginaPreparada& pg = Paginas.at(Pagina);
  const QPaintDevice* dispositivo = Pintor.device();
  const double kx = dispositivo->logicalDpiX() / 25.4, ky = dispositivo->logicalDpiY() / 25.4;
  Pintor.save();
  Pintor.setRenderHint(QPainter::Antialiasing, false);
  Pintor.setRenderHint(QPainter::SmoothPixmapTransform, true);
  for (const TRelItem& item : pg.Itens) {
    // Item positions are relative to the page's margins, not to the paper's corner.
    const QRectF r((pg.MargemEsquerda + item.Ret.x()) * kx, (pg.MargemSuperior + item.Ret.y()) * ky,
                   item.Ret.width() * kx, item.Ret.height() * ky);
    switch (item.Tipo) {
      case TRelItem::Texto:
        DesenharTexto(Pintor, item, r, kx, ky);
        break;
      case TRelItem::Imagem:
        // Set again for every picture, since the previous one may have left smoothing in the other
        // state.
        Pintor.setRenderHint(QPainter::SmoothPixmapTransform, item.Ajuste != TRelAjuste::Pixels);
        DesenharImagem(Pintor, item, r, kx, ky);
        break;
      case TRelItem::Barras:
        DesenharBarras(Pintor, item, r, kx);
        break;
      case TRelItem::Linha:
        Pintor.setPen(QPen(item.Cor, std::max(1.0, item.Espessura * kx), Qt::SolidLine, Qt::FlatCap));
        // Drawn from corner to corner: a rectangle without height gives a horizontal line, one
        // without width a vertical line.
        Pintor.drawLine(r.topLeft(), r.bottomRight());
        break;
      case TRelItem::Retangulo:
        if (item.Fundo.isValid()) Pintor.fillRect(r, item.Fundo);
        // Zero thickness means no outline here, while a line item is still drawn one unit wide.
        if (item.Espessura > 0) {
          Pintor.setPen(QPen(item.Cor, std::max(1.0, item.Espessura * kx)));
          Pintor.setBrush(Qt::NoBrush);
          Pintor.drawRect(r);
        }
        break;
    }
  }
  Pintor.restore();
}

QImage TRelDocumento::Imagem(int Pagina, double Dpi) const {
  ExigirAplicacaoGrafica();
  const TRelPaginaPreparada& pg = Paginas.at(Pagina);
  const double k = Dpi / 25.4;
  // Rounded up so that the page's last fraction of a pixel is kept: 210 mm at 96 dpi is 793.7 and
  // gives 794 pixels.
  QImage imagem(static_cast<int>(std::ceil(pg.Largura * k)), static_cast<int>(std::ceil(pg.AlturaTotal() * k)),
                QImage::Format_RGB32);
  // Must be set before drawing: DesenharPagina reads the image's resolution to convert
  // millimetres, and would otherwise draw at the default scale.
  imagem.setDotsPerMeterX(static_cast<int>(std::lround(Dpi / 0.0254)));
  imagem.setDotsPerMeterY(static_cast<int>(std::lround(Dpi / 0.0254)));
  // A new QImage holds uninitialised pixels.
  imagem.fill(Qt::white);
  QPainter pintor(&imagem);
  DesenharPagina(pintor, Pagina);
  return imagem;
}

std::vector<std::string> TRelDocumento::ExportarPNG(const std::string& Arquivo, double Dpi) const {
  if (Vazio()) throw ERelatorio("Relatório sem páginas: nada a exportar");
  std::vector<std::string> arquivos;
  for (int i = 0; i < static_cast<int>(Paginas.size()); ++i) {
    // A single page keeps the given name; several are numbered from 1. If one cannot be written,
    // the files before it remain on disk.
    const std::string nome = Paginas.size() == 1 ? Arquivo : NomeNumerado(Arquivo, i + 1);
    if (!Imagem(i, Dpi).save(QString::fromStdString(nome), "PNG"))
      throw ERelatorio("Não foi possível gravar o arquivo \"" + nome + "\"");
    arquivos.push_back(nome);
  }
  return arquivos;
}

std::string TRelDocumento::PDF(const TRelPropriedadesPDF& Propriedades) const {
  ExigirAplicacaoGrafica();
  if (Vazio()) throw ERelatorio("Relatório sem páginas: nada a exportar");
  QBuffer saida;
  saida.open(QIODevice::WriteOnly);
  {
    // The inner block ends the writer's life before the buffer is read.
    QPdfWriter pdf(&saida);
    pdf.setTitle(QString::fromStdString(Propriedades.Titulo));
    pdf.setCreator(QString::fromStdString(Propriedades.Criador));
    PintarFolhas(*this, pdf, TRelOpcoesImpressao{});
  }
  const QByteArray& bytes = saida.data();
  return ComInformacoes(std::string(bytes.constData(), static_cast<size_t>(bytes.size())), Propriedades);
}

void TRelDocumento::ExportarPDF(const std::string& Arquivo, const TRelPropriedadesPDF& Propriedades) const {
  // The document is built in full before the file is opened, so a failure while drawing leaves an
  // existing file untouched.
  const std::string bytes = PDF(Propriedades);
  QFile arquivo(QString::fromStdString(Arquivo));
  // The steps run in order and stop at the first failure; the flush brings out write errors that
  // buffering would hide.
  if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      arquivo.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()) ||
      !arquivo.flush())
    throw ERelatorio("Não foi possível gravar o arquivo \"" + Arquivo + "\": " + arquivo.errorString().toStdString());
}

void TRelDocumento::Pintar(QPagedPaintDevice& Dispositivo, const TRelOpcoesImpressao& Opcoes) const {
  PintarFolhas(*this, Dispositivo, Opcoes);
}

// False means that nothing was sent, because the document is empty or the user cancelled the
// dialog; an absent printer raises ERelatorio.
bool TRelDocumento::Imprimir(const TRelOpcoesImpressao& Opcoes) const {
  ExigirAplicacaoGrafica();
  if (Vazio()) return false;
  QString fila = QString::fromStdString(Opcoes.Impressora);
  if (fila.isEmpty()) {
    fila = QPrinterInfo::defaultPrinterName();
    if (fila.isEmpty()) throw ERelatorio("Nenhuma impressora padrão definida no sistema de impressão (CUPS)");
  } else if (!QPrinterInfo::availablePrinterNames().contains(fila)) {
    throw ERelatorio("Impressora \"" + Opcoes.Impressora + "\" não encontrada no sistema de impressão (CUPS)");
  }
  QPrinter impressora(QPrinterInfo::printerInfo(fila), QPrinter::HighResolution);
  impressora.setDocName(QString::fromStdString(Opcoes.NomeDocumento));
  impressora.setCopyCount(std::max(1, Opcoes.Copias));
  // Places the origin at the paper's corner, as the pages bring their own margins.
  impressora.setFullPage(true);

  QApplication* janelas = Opcoes.Silencioso ? nullptr : AplicacaoDeJanelas();
  if (Opcoes.MostrarDialogo && janelas) {
    // Runs before PintarFolhas, so a sheet size chosen in the dialog is the one the plan falls
    // back on.
    QPrintDialog dialogo(&impressora);
    if (dialogo.exec() != QDialog::Accepted) return false;
  }
  std::unique_ptr<QProgressDialog> progresso;
  if (Opcoes.MostrarProgresso && janelas) {
    // The null text leaves out the cancel button. The maximum starts as the page count and is
    // replaced by the sheet count, which differs when pages are divided or joined.
    progresso = std::make_unique<QProgressDialog>(QStringLiteral("Imprimindo..."), QString(), 0,
                                                  static_cast<int>(Paginas.size()));
    progresso->setWindowModality(Qt::ApplicationModal);
    progresso->setMinimumDuration(500);
  }
  PintarFolhas(*this, impressora, Opcoes, [&](int feitas, int total) {
    if (!progresso) return;
    progresso->setMaximum(total);
    progresso->setValue(feitas);
    // Lets the progress window repaint while this thread is busy drawing.
    QCoreApplication::processEvents();
  });
  if (impressora.printerState() == QPrinter::Error)
    throw ERelatorio("A impressora \"" + fila.toStdString() + "\" não aceitou o documento");
  return true;
}

// Maps a configured port to a print queue; empty means no queue. "FILE:", "LPT1:", "COM3" and
// anything with a slash give empty, "raw:Caixa" gives "Caixa", and blank or "*" gives the default
// printer, which is empty when none is set.
std::string TRelDocumento::FilaDaPorta(const std::string& Porta) {
  const QString porta = QString::fromStdString(Porta).trimmed();
  const QString maiusculas = porta.toUpper();
  static const QRegularExpression dispositivo(QStringLiteral("^(LPT|COM)\\d+:?$"));
  // Tested before the RAW: prefix, so a RAW: name with a slash in it also gives empty.
  if (maiusculas.startsWith(QStringLiteral("FILE:")) || porta.contains(QLatin1Char('/')) ||
      dispositivo.match(maiusculas).hasMatch())
    return {};
  if (maiusculas.startsWith(QStringLiteral("RAW:"))) return porta.mid(4).toStdString();
  if (porta.isEmpty() || porta == QStringLiteral("*")) return QPrinterInfo::defaultPrinterName().toStdString();
  return porta.toStdString();
}

// Returns the path of the PDF written, or empty text when the document went to a queue.
std::string TRelDocumento::ImprimirOuGravarPDF(const TRelOpcoesImpressao& Opcoes, const std::string& ArquivoPDF,
                                               const TRelPropriedadesPDF& Propriedades) const {
  const std::string fila = FilaDaPorta(Opcoes.Impressora);
  if (!fila.empty()) {
    TRelOpcoesImpressao naFila = Opcoes;
    // Imprimir looks for the exact queue name, so the resolved one replaces the configured port.
    naFila.Impressora = fila;
    Imprimir(naFila);
    return {};
  }
  const QString pasta = QFileInfo(QString::fromStdString(ArquivoPDF)).absolutePath();
  // Succeeds too when the folder is already there.
  if (!QDir().mkpath(pasta))
    throw ERelatorio("Não foi possível criar a pasta \"" + pasta.toStdString() + "\"");
  ExportarPDF(ArquivoPDF, Propriedades);
  return ArquivoPDF;
}

void TRelDocumento::Visualizar(const TRelOpcoesVisualizacao& Opcoes) const {
  if (!AplicacaoDeJanelas()) throw ERelatorio("A visualização precisa da aplicação com janelas (QApplication)");
  QPrinter impressora(QPrinter::HighResolution);
  QString fila = QString::fromStdString(Opcoes.Impressao.Impressora);
  if (fila.isEmpty()) fila = QPrinterInfo::defaultPrinterName();
  // An unknown queue is no error here: the preview falls back to PDF format and so works without a
  // printer.
  if (!fila.isEmpty() && QPrinterInfo::availablePrinterNames().contains(fila))
    impressora.setPrinterName(fila);
  else
    impressora.setOutputFormat(QPrinter::PdfFormat);
  impressora.setDocName(QString::fromStdString(Opcoes.Impressao.NomeDocumento));
  impressora.setCopyCount(std::max(1, Opcoes.Impressao.Copias));
  impressora.setFullPage(true);

  // Over the window that asked for it, as that one is kept (above the others).
  QWidget* dono = QApplication::activeWindow();
  QPrintPreviewDialog dialogo(&impressora, dono);
  // CustomizeWindowHint drops the default title bar buttons, so only those asked for below appear.
  Qt::WindowFlags bordas = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (dono && dono->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) bordas |= Qt::WindowStaysOnTopHint;
  if (Opcoes.BotaoSistema) bordas |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (Opcoes.BotaoMinimizar) bordas |= Qt::WindowMinimizeButtonHint;
  if (Opcoes.BotaoMaximizar) bordas |= Qt::WindowMaximizeButtonHint;
  if (Opcoes.BotaoAjuda) bordas |= Qt::WindowContextHelpButtonHint;
  dialogo.setWindowFlags(bordas);
  dialogo.setWindowTitle(QString::fromStdString(Opcoes.Titulo.empty() ? "Visualização" : Opcoes.Titulo));
  // The dialog emits this whenever it has to lay the pages out again, so the whole document is
  // painted each time. Capturing by reference holds because exec below does not return before the
  // dialog closes.
  QObject::connect(&dialogo, &QPrintPreviewDialog::paintRequested,
                   [&](QPrinter* destino) { PintarFolhas(*this, *destino, Opcoes.Impressao, {}, true); });

  const QList<QToolBar*> barras = dialogo.findChildren<QToolBar*>();
  for (QToolBar* barra : barras)
    barra->setToolButtonStyle(Opcoes.LegendasNosBotoes ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
  if (Opcoes.Imprimir) {
    // The dialog's own print button gives way to one of the program's, in
    // its place.
    const QString imprimir = QCoreApplication::translate("QPrintPreviewDialog", "Print");
    // The action is recognised by its label, translated in the same context as Qt's own. The inner
    // loop runs over a copy of the list, so inserting into the bar does not disturb it.
    for (QToolBar* barra : barras)
      for (QAction* propria : barra->actions())
        if (propria->text() == imprimir) {
          auto* acao = new QAction(propria->icon(), QStringLiteral("Imprimir"), barra);
          acao->setObjectName("Imprimir");
          barra->insertAction(propria, acao);
          // Hidden and not deleted, as it still belongs to the dialog.
          propria->setVisible(false);
          QObject::connect(acao, &QAction::triggered, &dialogo, [&] { Opcoes.Imprimir(); });
        }
  }
  if (!barras.isEmpty()) {
    QAction* exportar = barras.first()->addAction(QStringLiteral("Exportar PDF"));
    exportar->setObjectName("ExportarPDF");
    QObject::connect(exportar, &QAction::triggered, &dialogo, [&] {
      const QString nome = QFileDialog::getSaveFileName(&dialogo, QStringLiteral("Exportar PDF"),
                                                        QString::fromStdString(Opcoes.Impressao.NomeDocumento),
                                                        QStringLiteral("PDF (*.pdf)"));
      // An empty name means the user cancelled the file dialog.
      if (nome.isEmpty()) return;
      // Exceptions must not travel out of a slot through Qt's event loop, so an export error is
      // reported here and the preview stays open.
      try {
        ExportarPDF(nome.toStdString(), {Opcoes.Titulo, "", "", "", "", ""});
      } catch (const ERelatorio& e) {
        if (ErroNaVisualizacao)
          ErroNaVisualizacao("Exportar PDF", e.what());
        else
          std::cerr << "Exportar PDF: " << e.what() << std::endl;
      }
    });
  }
  // Padrao keeps the dialog's own initial zoom; the other modes are applied before it is shown.
  if (auto* previa = dialogo.findChild<QPrintPreviewWidget*>()) {
    switch (Opcoes.Zoom) {
      case TRelZoom::Padrao: break;
      case TRelZoom::PaginaInteira: previa->fitInView(); break;
      case TRelZoom::LarguraPagina: previa->fitToWidth(); break;
      case TRelZoom::VariasPaginas: previa->setViewMode(QPrintPreviewWidget::AllPagesView); break;
    }
  }
  dialogo.exec();
}
