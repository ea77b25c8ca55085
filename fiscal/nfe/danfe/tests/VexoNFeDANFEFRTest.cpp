// The printers end to end: documents loaded into the NF-e component as the
// sale loads them, printed through the shipped templates; the results read
// back by pdftotext, pdfinfo and zbarimg.
#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>

#include "fiscal/nfe/danfe/tests/DanfeTeste.h"
#include "report/tests/VisualizacaoTeste.h"
#include "testing/CupsServer.h"

using danfeteste::TImpressoraNFCe;
using danfeteste::TextoDoPDF;

namespace {

// The document's nfeProc as the NF-e writer makes it.
std::string XMLProcessado(TNFe& NFe) {
  // GerarXml has to run first, since it fills the ArquivoFormatoXML that is returned.
  TNFeW escritor(NFe);
  escritor.GerarXml();
  return escritor.Gerador.ArquivoFormatoXML;
}

// All symbologies are switched off and then one is switched on, so another code on the same page
// cannot answer for the expected one. zbarimg ends each decoded code with a line break, which is
// why callers append "\n" to the expected text.
std::string Zbar(const std::string& Png, const char* Simbolo) {
  return fake::RunTool(std::string("zbarimg -q --raw -Sdisable -S") + Simbolo + ".enable " + fake::ShellQuote(Png))
      .Output;
}

// The key's eleven groups of four, in order, anywhere in the text.
bool TemChaveEmGrupos(const std::string& Texto, const std::string& Chave) {
  // The search for each group starts behind the one before it, which enforces the order. Chave
  // must have 44 digits, because substr throws when it starts past the end.
  size_t pos = 0;
  for (size_t i = 0; i < 44; i += 4) {
    pos = Texto.find(Chave.substr(i, 4), pos);
    if (pos == std::string::npos) return false;
    pos += 4;
  }
  // Four digits can turn up by chance in other numbers, so the formatted key must also appear in
  // one piece. TextoDoPDF turns line breaks into blanks, so a wrapped key still matches.
  return Texto.find(FormatarChaveAcesso(Chave)) != std::string::npos;
}

// Documents go through XML on their way into the component, so these tests cover writing, reading
// and printing together. Each test has its own temporary folder, and the PDF files land in its
// "pdf" subfolder.
class Impressao : public ::testing::Test {
protected:
  // The sample sale, authorised, loaded into the component's list.
  TNFe& Carregar(void (*Ajustar)(TNFe&) = nullptr) {
    // venda is just the source of the XML. The caller gets the note read back from it, which lives
    // in the component's list.
    TNFe venda;
    danfeteste::NFCeAutorizada(venda);
    // The adjustment runs after key, QR code and protocol are set, so it can change or remove
    // them. The parameter is a plain function pointer: lambdas passed here cannot capture
    // anything.
    if (Ajustar) Ajustar(venda);
    // EXPECT is used because gtest's ASSERT macros return without a value and do not compile in a
    // function that returns a reference.
    EXPECT_TRUE(impressora.NFe.NotasFiscais().LoadFromString(XMLProcessado(venda)));
    // The note just loaded is the last one. Earlier notes stay in the list, so a second call adds
    // a document and a test wanting just the new one has to clear the list first.
    return impressora.NFe.NotasFiscais().Items(impressora.NFe.NotasFiscais().Count() - 1)->NFe;
  }
  // Prints all the loaded notes, not just the last, and returns the text of the file that was
  // written.
  std::string PDF() {
    impressora.DANFE.ImprimirDANFEPDF();
    return TextoDoPDF(impressora.DANFE.ArquivoPDF());
  }
  TImpressoraNFCe impressora;
};

}  // namespace

TEST_F(Impressao, AnAuthorisedReceiptWritesItsPdfAndItsCodesScan) {
  const TNFe& nfe = Carregar();
  const std::string chave = OnlyNumber(nfe.infNFe.ID);
  // The call goes through the component, so it also checks that SetVexoNFE linked the printer to
  // it.
  impressora.NFe.NotasFiscais().ImprimirPDF();  // as the sale asks for it
  const std::string arquivo = impressora.DANFE.ArquivoPDF();
  // The file is named after the 44 digits of the key, inside the folder given to SetPathPDF.
  EXPECT_EQ(arquivo, impressora.Pasta.File("pdf/") + chave + "-nfe.pdf");
  ASSERT_TRUE(FileExists(arquivo));

  const std::string texto = TextoDoPDF(arquivo);
  EXPECT_TRUE(TemChaveEmGrupos(texto, chave)) << texto;
  for (const char* trecho : {danfeteste::CProtocolo, "CONSUMIDOR NÃO IDENTIFICADO", "MERCADO EXEMPLO",
                             "Consulte pela Chave de Acesso", "Troco R$", "Via Estabelecimento", "NFC-e nº 000.000.123"})
    EXPECT_NE(texto.find(trecho), std::string::npos) << trecho << "\n" << texto;
  // A receipt authorised in the normal way must carry neither notice; their presence is checked in
  // the next test.
  EXPECT_EQ(texto.find("HOMOLOGAÇÃO"), std::string::npos);
  EXPECT_EQ(texto.find("CONTINGÊNCIA"), std::string::npos);

  const std::string info = fake::RunTool("pdfinfo " + fake::ShellQuote(arquivo)).Output;
  // pdfinfo pads its labels to a fixed column, so the blanks are part of the expected text. The
  // author below is the printer's Sistema.
  EXPECT_NE(info.find("Title:           Nota Fiscal Eletrônica"), std::string::npos) << info;
  EXPECT_NE(info.find("Author:          QuorSys PDV"), std::string::npos) << info;

  TRelDocumento* documento = impressora.DANFE.PreparedReport();
  ASSERT_NE(documento, nullptr);
  // One image is written per page; at(0) takes the first and throws if there is none.
  const std::string png = documento->ExportarPNG(impressora.Pasta.File("cupom.png"), 203).at(0);
  EXPECT_EQ(Zbar(png, "qrcode"), nfe.infNFeSupl.qrCode + "\n");
  // At 203 dots per inch the 80 mm roll is 80 / 25.4 * 203 = 639.4 dots wide, which gives an image
  // of 640.
  EXPECT_EQ(QImage(QString::fromStdString(png)).width(), 640);
}

TEST_F(Impressao, HomologationAndOfflineContingencyNotices) {
  Carregar([](TNFe& n) { n.Ide.tpAmb = taHomologacao; });
  std::string texto = PDF();
  EXPECT_NE(texto.find("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL"), std::string::npos) << texto;

  // Without this the first note would print again and its homologation text would mix with the
  // second one's.
  impressora.NFe.NotasFiscais().Clear();
  Carregar([](TNFe& n) {
    n.Ide.tpEmis = teOffLine;
    danfeteste::SemProtocolo(n);
  });
  texto = PDF();
  // Both contingency blocks: under the header and with the identification.
  size_t primeira = texto.find("EMITIDA EM CONTINGÊNCIA");
  // Has to stop the test on failure: npos + 1 wraps to 0, so the next search would start over from
  // the beginning of the text.
  ASSERT_NE(primeira, std::string::npos) << texto;
  EXPECT_NE(texto.find("EMITIDA EM CONTINGÊNCIA", primeira + 1), std::string::npos) << texto;
  EXPECT_NE(texto.find("Pendente de autorização"), std::string::npos);
}

TEST_F(Impressao, TheQrCodeIsBuiltWhenTheDocumentHasNone) {
  // The code is removed after it was made, so the loaded note arrives without one and the printer
  // has to build it.
  TNFe& nfe = Carregar([](TNFe& n) { n.infNFeSupl.qrCode.clear(); });
  TRelDocumento* documento = impressora.DANFE.PreparedReport();
  ASSERT_NE(documento, nullptr);
  // The expected address is computed from the loaded note through the same component, so it uses
  // the CSC and its id set in TImpressoraNFCe.
  const std::string esperado =
      impressora.NFe.GetURLQRCode(nfe.Ide.cUF, nfe.Ide.tpAmb, OnlyNumber(nfe.infNFe.ID), nfe.Dest.CNPJCPF, nfe.Ide.dEmi,
                                  nfe.Total.ICMSTot.vNF, nfe.Total.ICMSTot.vICMS, nfe.signature.DigestValue,
                                  nfe.infNFe.GetVersao());
  const std::string png = documento->ExportarPNG(impressora.Pasta.File("qr.png"), 203).at(0);
  EXPECT_EQ(Zbar(png, "qrcode"), esperado + "\n");
}

TEST_F(Impressao, EveryLoadedNoteGoesIntoOneReport) {
  for (int i = 0; i < 3; ++i) Carregar();
  TRelDocumento* documento = impressora.DANFE.PreparedReport();
  ASSERT_NE(documento, nullptr);
  // Each receipt fits on one page, so three notes give three pages in a single document.
  EXPECT_EQ(documento->Paginas.size(), 3u);
  // The printer's margins above zero replace the template's.
  for (const TRelPaginaPreparada& pagina : documento->Paginas) {
    EXPECT_DOUBLE_EQ(pagina.MargemEsquerda, 0.6);
    EXPECT_DOUBLE_EQ(pagina.MargemDireita, 0.51);
  }
  // Zero means that the template's margin applies. The report has to be prepared again for the
  // change to show.
  impressora.DANFE.SetMargemEsquerda(0);
  documento = impressora.DANFE.PreparedReport();
  EXPECT_DOUBLE_EQ(documento->Paginas[0].MargemEsquerda, 4);  // the template's

  impressora.NFe.NotasFiscais().Clear();
  // An empty list gives no report at all. Printing then does not throw; it just leaves the name of
  // the PDF empty.
  EXPECT_EQ(impressora.DANFE.PreparedReport(), nullptr);
  impressora.DANFE.ImprimirDANFEPDF();
  EXPECT_EQ(impressora.DANFE.ArquivoPDF(), "");
}

TEST_F(Impressao, TemplatesByNameOrByTextAndTheirFailures) {
  Carregar();
  // A name made of blanks counts as not set. The second case shows that a name ending in
  // upper-case .FR3 is still taken as a path and not as the text of a template.
  const struct {
    std::string Modelo;
    std::string Mensagem;
  } falhas[] = {
      {"  ", "Caminho do arquivo de impressão do DANFE não assinalado."},
      {impressora.Pasta.File("falta.FR3"),
       "Caminho do arquivo de impressão do DANFE \"" + impressora.Pasta.File("falta.FR3") + "\" inválido."},
  };
  for (const auto& f : falhas) {
    impressora.DANFE.SetFastFile(f.Modelo);
    // The setter accepts and keeps a bad value as it is; the error comes at printing time.
    EXPECT_EQ(impressora.DANFE.FastFile(), f.Modelo);
    try {
      impressora.DANFE.ImprimirDANFEPDF();
      // Reached only when nothing was thrown, which would otherwise pass unnoticed.
      ADD_FAILURE() << f.Modelo;
    } catch (const EVexoNFeDANFEFR& e) {
      EXPECT_EQ(std::string(e.what()), f.Mensagem);
    }
  }
  // A file that is not a template: the message names it, nothing is written.
  const std::string quebrado = impressora.Pasta.File("quebrado.fr3");
  // The tags are left open, so the file exists but cannot be read as a template.
  fake::WriteBinaryFile(quebrado, "<relatorio><pagina>");
  impressora.DANFE.SetFastFile(quebrado);
  try {
    impressora.DANFE.ImprimirDANFEPDF();
    ADD_FAILURE();
  } catch (const EVexoNFeDANFEFR& e) {
    // rfind with position 0 tests for a prefix. The reason that follows the line break is not
    // compared.
    EXPECT_EQ(std::string(e.what()).rfind("Caminho do arquivo de impressão do DANFE \"" + quebrado + "\" inválido.\n", 0), 0u)
        << e.what();
  }
  // After all three failures the output folder does not exist, so it must not be created before a
  // template has been read.
  EXPECT_FALSE(std::filesystem::exists(impressora.Pasta.File("pdf")));
  // The template itself as text.
  impressora.DANFE.SetFastFile(
      "<relatorio><pagina formato=\"bobina58\"><banda tipo=\"titulo\" altura=\"5\"><texto largura=\"40\" altura=\"5\">"
      "NOTA [Identificacao.NNF]</texto></banda></pagina></relatorio>");
  // The field in brackets is replaced by the NNF column of the Identificacao table, here the note
  // number 123.
  EXPECT_NE(PDF().find("NOTA 000.000.123"), std::string::npos);
}

TEST_F(Impressao, CancelledReceiptAndTheOperationsThePrinterDoesNotOffer) {
  Carregar();
  // The flag is put back also when printing fails (here: no printer at all).
  EXPECT_THROW(impressora.DANFE.ImprimirDANFECancelado(&impressora.NFe.NotasFiscais().Items(0)->NFe), EVexoNFeDANFEFR);
  EXPECT_FALSE(impressora.DANFE.Cancelada);
  // Set by hand this time, so that the normal PDF request prints the cancelled form; the call
  // above left the flag false.
  impressora.DANFE.Cancelada = true;
  const std::string texto = PDF();
  EXPECT_NE(texto.find("NFe Cancelada"), std::string::npos) << texto;
  EXPECT_NE(texto.find("PROTOCOLO DE HOMOLOGAÇÃO DO CANCELAMENTO"), std::string::npos);
  std::stringstream saida;
  try {
    // Writing to a stream is not offered by this printer, and the message names the concrete
    // class.
    impressora.DANFE.ImprimirDANFEPDF(saida);
    ADD_FAILURE();
  } catch (const EVexoNFeException& e) {
    EXPECT_EQ(std::string(e.what()), "ImprimirDANFEPDF não implementado em: TVexoNFeDANFCEFR");
  }
  EXPECT_THROW(impressora.DANFE.ImprimirDANFEResumidoPDF(), EVexoNFeException);
}

TEST_F(Impressao, WithoutApproximateTaxesTheTaxBandStaysOut) {
  Carregar([](TNFe& n) {
    // Items and total are both cleared, so that no approximate tax is left anywhere in the
    // document.
    for (TDetCollectionItem* det : n.Det) det->Imposto.vTotTrib = Currency(0);
    n.Total.ICMSTot.vTotTrib = Currency(0);
  });
  EXPECT_EQ(PDF().find("Tributos Totais Incidentes"), std::string::npos);
  impressora.NFe.NotasFiscais().Clear();
  Carregar([](TNFe& n) { n.Total.ICMSTot.vTotTrib = Currency(9.3); });
  EXPECT_NE(PDF().find("R$ 9,30"), std::string::npos);
}

TEST_F(Impressao, NFeOnA4WithItsKeyAsCode128) {
  // A component and printer of its own, because the fixture's pair is configured for receipts. The
  // fixture still lends its temporary folder and its loading helpers.
  TVexoNFe componente;
  TVexoNFeDANFEFR danfe;
  danfe.SetVexoNFE(&componente);
  danfe.MostraPreview = false;
  danfe.SetFastFile(danfeteste::CModelos + "Report/DANFeRetrato.fr3");
  danfe.SetPathPDF(impressora.Pasta.File("a4"));
  TNFe venda;
  // Sixty items do not fit on one sheet, which makes the numbering FOLHA 1/2 and 2/2 appear.
  danfeteste::NFeAutorizada(venda, 60);
  ASSERT_TRUE(componente.NotasFiscais().LoadFromString(XMLProcessado(venda)));
  const std::string chave = OnlyNumber(venda.infNFe.ID);

  danfe.ImprimirDANFEPDF();
  const std::string texto = TextoDoPDF(danfe.ArquivoPDF());
  for (const char* trecho : {"DANFE", "CLIENTE EXEMPLO LTDA", "DADOS DOS PRODUTOS / SERVIÇOS", "VALOR TOTAL DA NOTA",
                             "FOLHA 1/2", "FOLHA 2/2", danfeteste::CProtocolo})
    EXPECT_NE(texto.find(trecho), std::string::npos) << trecho << "\n" << texto;
  EXPECT_TRUE(TemChaveEmGrupos(texto, chave));
  const std::string info = fake::RunTool("pdfinfo " + fake::ShellQuote(danfe.ArquivoPDF())).Output;
  EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
  // A4 in points: 210 / 25.4 * 72 = 595 by 297 / 25.4 * 72 = 842.
  EXPECT_NE(info.find("595 x 842 pts"), std::string::npos) << info;

  // The first page carries the barcode, which must hold the bare 44 digits without the blanks of
  // the printed key.
  const std::string png = danfe.PreparedReport()->ExportarPNG(impressora.Pasta.File("danfe.png"), 203).at(0);
  EXPECT_EQ(Zbar(png, "code128"), chave + "\n");
}

TEST_F(Impressao, EveryShippedTemplatePrintsTheReceipt) {
  Carregar();
  // The search covers all subfolders, so a new receipt template is tested as soon as it is added
  // under a name beginning with DANFe.
  for (const auto& entrada : std::filesystem::recursive_directory_iterator(danfeteste::CModelos)) {
    const std::string arquivo = entrada.path().string();
    // The receipts' templates; the other printouts of the till have theirs too.
    const std::string nome = entrada.path().filename().string();
    // Event and voiding templates are left out because they print other data than a note. The
    // extension is compared with its case, so a file ending in .FR3 would be passed over.
    if (entrada.path().extension() != ".fr3" || nome.rfind("DANFe", 0) != 0 || nome.find("Evento") != std::string::npos ||
        nome.find("Inutilizacao") != std::string::npos)
      continue;
    impressora.DANFE.SetFastFile(arquivo);
    const std::string texto = PDF();
    EXPECT_NE(texto.find("000.000.123"), std::string::npos) << arquivo << "\n" << texto;
  }
}

TEST_F(Impressao, StraightToTheTillsPrinter) {
  // Needs a local cupsd. Where there is none the test is skipped, not failed.
  if (!fake::CupsServer::Available()) GTEST_SKIP() << "cupsd não está instalado";
  fake::CupsServer cups;
  cups.AddQueue("Bobina");
  Carregar();
  impressora.DANFE.Impressora = "Bobina";
  impressora.DANFE.SetNumCopias(2);
  // Thread-safe printing must give the same job as the normal path: right queue, two copies,
  // complete text.
  impressora.DANFE.SetThreadSafe(true);
  impressora.DANFE.ImprimirDANFE();
  const fake::CupsServer::Job job = cups.WaitForJob("Bobina");
  EXPECT_EQ(job.Copies, 2);
  // pdftotext reads a file, so the bytes of the job are saved first; this relies on the job
  // reaching the queue as a PDF.
  fake::WriteBinaryFile(impressora.Pasta.File("job.pdf"), job.Bytes);
  EXPECT_NE(TextoDoPDF(impressora.Pasta.File("job.pdf")).find("CONSUMIDOR NÃO IDENTIFICADO"), std::string::npos)
      << cups.Log();
}

TEST_F(Impressao, CancellationEventReport) {
  // The note stays loaded because the event report takes the issuer from it.
  TNFe& nfe = Carregar();
  impressora.DANFE.SetFastFileEvento(danfeteste::CModelos + "Report/DANFeEvento.fr3");
  EXPECT_THROW(impressora.DANFE.ImprimirEVENTOPDF(), EVexoNFeDANFEFR);  // no event yet
  TInfEventoCollectionItem* evento = impressora.NFe.EventoNFe().Evento.New();
  TInfEvento& info = evento->InfEvento;
  // The id is made of the event type, the note's key and the sequence number in two digits, and
  // must agree with the fields set below.
  info.id = "ID110111" + OnlyNumber(nfe.infNFe.ID) + "01";
  info.chNFe = OnlyNumber(nfe.infNFe.ID);
  info.tpEvento = teCancelamento;
  info.nSeqEvento = 1;
  info.versaoEvento = "1.00";
  info.dhEvento = EncodeDateTime(2024, 3, 15, 15, 0, 0, 0);
  info.detEvento.nProt = danfeteste::CProtocolo;
  info.detEvento.xJust = "VENDA CANCELADA A PEDIDO DO CLIENTE";
  evento->RetInfEvento.cStat = 135;
  evento->RetInfEvento.xMotivo = "Evento registrado e vinculado a NF-e";
  evento->RetInfEvento.nProt = "135240000654321";
  impressora.DANFE.ImprimirEVENTOPDF();
  // The file name keeps just the digits of the id, so the leading "ID" is dropped.
  EXPECT_EQ(impressora.DANFE.ArquivoPDF(), impressora.Pasta.File("pdf/") + OnlyNumber(info.id) + "-procEventoNFe.pdf");
  const std::string texto = TextoDoPDF(impressora.DANFE.ArquivoPDF());
  for (const std::string& trecho : {std::string("DOCUMENTO AUXILIAR DE EVENTO"), TInfEvento::DescricaoTipoEvento(teCancelamento),
                                   std::string("VENDA CANCELADA A PEDIDO DO CLIENTE"), std::string("135240000654321"),
                                   std::string("MERCADO EXEMPLO")})  // the note's issuer: PossuiNFe
    EXPECT_NE(texto.find(trecho), std::string::npos) << trecho << "\n" << texto;
  const std::string info2 = fake::RunTool("pdfinfo " + fake::ShellQuote(impressora.DANFE.ArquivoPDF())).Output;
  EXPECT_NE(info2.find("Title:           Eventos Nota Fiscal Eletrônica"), std::string::npos) << info2;

}

TEST_F(Impressao, NumberVoidingReport) {
  impressora.DANFE.SetFastFileInutilizacao(danfeteste::CModelos + "Report/DANFeInutilizacao.fr3");
  // Nothing has been filled in yet, so the request must be refused with this message and not print
  // an empty form.
  try {
    impressora.DANFE.ImprimirINUTILIZACAOPDF();
    ADD_FAILURE();
  } catch (const EVexoNFeDANFEFR& e) {
    EXPECT_EQ(std::string(e.what()), "INUTILIZAÇÃO não foi assinalada.");
  }
  // The report is filled from the tax authority's answer, RetInutNFe, so that is the part the test
  // sets.
  TRetInutNFe& r = impressora.NFe.InutNFe().RetInutNFe;
  r.Id = "ID35241122233300018165001000000010000000015";
  r.CNPJ = "11222333000181";
  // This value brings the "HOMOLOGAÇÃO - SEM VALOR FISCAL" text expected below.
  r.tpAmb = taHomologacao;
  r.cUF = 35;
  r.ano = 24;
  r.Modelo = 65;
  r.Serie = 1;
  r.nNFIni = 10;
  r.nNFFin = 15;
  r.xJust = "FALHA NO SISTEMA AO EMITIR A SEQUENCIA";
  r.cStat = 102;
  r.xMotivo = "Inutilizacao de numero homologado";
  r.nProt = "135240000777777";
  r.dhRecbto = EncodeDateTime(2024, 3, 15, 16, 0, 0, 0);
  impressora.DANFE.ImprimirINUTILIZACAOPDF();
  EXPECT_EQ(impressora.DANFE.ArquivoPDF(), impressora.Pasta.File("pdf/") + OnlyNumber(r.Id) + "-procInutNFe.pdf");
  const std::string texto = TextoDoPDF(impressora.DANFE.ArquivoPDF());
  // The stored values come out formatted: cUF 35 as SP, the CNPJ with its mask, status and reason
  // joined as "102 - ...".
  for (const char* trecho : {"INUTILIZAÇÃO DE NUMERAÇÃO DA NF-e", "11.222.333/0001-81", "SP", "135240000777777",
                             "FALHA NO SISTEMA AO EMITIR A SEQUENCIA", "HOMOLOGAÇÃO - SEM VALOR FISCAL",
                             "102 - Inutilizacao de numero homologado", "15/03/2024 16:00:00"})
    EXPECT_NE(texto.find(trecho), std::string::npos) << trecho << "\n" << texto;
  const std::string info = fake::RunTool("pdfinfo " + fake::ShellQuote(impressora.DANFE.ArquivoPDF())).Output;
  EXPECT_NE(info.find("Title:           Inutilização de Numeração"), std::string::npos) << info;
}

TEST_F(Impressao, PreviewAsThePrinterAsks) {
  Carregar();
  // With the preview on, ImprimirDANFE opens the viewer and does not need a printer.
  impressora.DANFE.MostraPreview = true;
  impressora.DANFE.SetZoomModePadrao(zmWholePage);
  impressora.DANFE.SetBorderIcon({biSystemMenu, biMaximize});
  // The capture has to be in place before the print call; vista is filled while that call runs.
  const auto vista = relteste::CapturarVisualizacao();
  impressora.DANFE.ImprimirDANFE();
  EXPECT_EQ(vista->Titulo, "DANFE NFC-e");
  EXPECT_EQ(vista->Paginas, 1);
  // The icon set passed above has no minimise entry, so that button must be missing while maximise
  // stays.
  EXPECT_FALSE(vista->Bordas.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_TRUE(vista->Bordas.testFlag(Qt::WindowMaximizeButtonHint));
}
