// Relatorio: the report engine's entry. A report loads a template, is given
// its tables and variables, lays the template out into pages (Preparar)
// and hands the prepared document to its outputs (RelDocumento). The
// template format is described in report/README.md.
//
//   TRelatorio rel;
//   rel.CarregarModelo(ApplicationPath() + "Report/Extrato.fr3");
//   rel.RegistrarDataSet(Itens);            // a TRelDataSet the caller fills
//   rel.SetVariavel("Operador", "MARIA");
//   rel.AntesDeImprimir = [&](TRelObjeto& o) { ... };
//   if (rel.Preparar()) rel.Documento().ExportarPDF("extrato.pdf", {...});
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "report/RelDados.h"
#include "report/RelDocumento.h"
#include "report/RelModelo.h"

// A report variable given as a quoted text (the template prints it as is).
std::string TextoCitado(const std::string& texto);

class TRelatorio {
public:
  TRelatorio();
  ~TRelatorio();
  TRelatorio(const TRelatorio&) = delete;
  TRelatorio& operator=(const TRelatorio&) = delete;

  // The rule for templates given by name or by content: a text whose last
  // four characters are ".fr3" (in any case) names a file; any other text
  // is the template itself.
  static bool NomeDeArquivo(std::string_view Modelo);
  void CarregarModelo(const std::string& ArquivoOuTexto);
  // Raises ERelatorio naming the file when it is missing or unreadable, or
  // when its content is not a valid template; the report keeps no template
  // then.
  void CarregarDoArquivo(const std::string& Arquivo);
  void CarregarDoTexto(std::string_view Xml, const std::string& PastaBase = {});
  // The file of the loaded template; empty when it came as text.
  const std::string& Arquivo() const { return FArquivo; }
  bool Carregado() const { return FModelo != nullptr; }
  TRelModelo* Modelo() const { return FModelo.get(); }
  // The template's band or object of that name; nullptr when it has none.
  TRelObjeto* Objeto(std::string_view Nome) const;

  // The tables the template sees, by name; the report does not own them.
  void LimparDataSets();
  void RegistrarDataSet(TRelDataSet& DataSet);
  TRelDataSet* DataSet(std::string_view Nome) const;

  // Values of the template's variables; a variable the program does not set
  // keeps the value the template declares. A value between apostrophes is a
  // quoted text ("'Relatório de Vendas'" prints Relatório de Vendas).
  // Loading a template forgets the values set before.
  void SetVariavel(const std::string& Nome, const std::string& Valor);
  // The variable as a text, quoted here: it prints exactly as given.
  void SetVariavelTexto(const std::string& Nome, const std::string& Texto);
  void LimparVariaveis() { FVariaveis.clear(); }

  // Called before each band and each object is laid out, so that the
  // program can show, hide or fill it (set Visivel, a picture, a text).
  std::function<void(TRelObjeto&)> AntesDeImprimir;

  // Lays the template out. With LimparAnteriores false the new pages are
  // added after those already prepared (one document of several runs).
  // True when pages came out of this run. Raises ERelatorio, with nothing
  // added to the document, when the template uses a table, field or
  // variable that does not exist, or a value cannot be drawn.
  bool Preparar(bool LimparAnteriores = true);
  TRelDocumento& Documento() { return FDocumento; }
  const TRelDocumento& Documento() const { return FDocumento; }

private:
  friend class TRelMontador;
  std::unique_ptr<TRelModelo> FModelo;
  std::string FArquivo;
  std::vector<TRelDataSet*> FDataSets;
  std::map<std::string, std::string> FVariaveis;
  TRelDocumento FDocumento;
};

// The width, in millimetres, that a text takes in a font, measured as the
// engine measures the texts it lays out: for programs that fit a text to
// its box before laying it out.
double RelLarguraTexto(const TRelFonte& Fonte, std::string_view Texto);
