/*
 * Prints through a file, a socket or a fake USB device and compares the exact bytes that come out.
 * The file-based tests choose model and port, activate, print, then read back what was written.
 * Tagged text is decoded, its code page and line breaks are converted, and the send step puts the
 * initialisation bytes in front when the printer does not yet count as initialised. That flag, the
 * font state and the configuration live in the component, so within a test a call depends on the
 * ones before it.
 */
#include "devices/VexoPosPrinter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "devices/tests/Fixturas.h"
#include "fiscal/base/VexoUtil.h"
#include "fiscal/dfe/tests/MensagemTeste.h"
#include "platform/CodePages.h"
#include "testing/DevicePeers.h"
#include "testing/EscPosDecoder.h"
#include "testing/TestTools.h"
#include "testing/usb/FakeUSB.h"

namespace {

using ::testing::HasSubstr;

// A printer whose port is a file: what it sends is what the file holds.
class ImpressoraEmArquivo : public ::testing::Test {
protected:
  void Preparar(TVexoPosPrinterModelo Modelo) {
    // The model comes first because changing to another model deactivates the component; done
    // after Ativar, it would leave the printer inactive.
    pos.SetModelo(Modelo);
    pos.SetPorta(arquivo);
    pos.Ativar();
  }
  // Reads the whole file on each call, so a second call in the same test returns the earlier bytes
  // too.
  std::string Enviado() { return fake::ReadBinaryFile(arquivo); }
  fake::TempDir pasta;
  // Needs pasta declared above it, since members are initialised in declaration order. They are
  // destroyed in reverse, so pos goes before the folder it writes to.
  std::string arquivo = pasta.File("impressora.txt");
  TVexoPosPrinter pos;
};

// ------------------------------------------------------------ the sample receipt, model by model

struct TCasoFixtura {
  TVexoPosPrinterModelo Modelo;
  const char* Fixtura;
};

class Fixturas : public ImpressoraEmArquivo, public ::testing::WithParamInterface<TCasoFixtura> {};

TEST_P(Fixturas, AmostraDaOsBytesDaFixtura) {
  Preparar(GetParam().Modelo);
  pos.Imprimir(ArquivoDeDados("amostra.txt"));
  EXPECT_EQ(TranslateUnprintable(Enviado()), TranslateUnprintable(LerFixtura(GetParam().Fixtura)));
}

INSTANTIATE_TEST_SUITE_P(PorFamilia, Fixturas,
                         ::testing::Values(TCasoFixtura{ppEscPosEpson, "escpos.hex"},
                                           TCasoFixtura{ppEscBematech, "bematech.hex"},
                                           TCasoFixtura{ppEscVox, "elgin.hex"},
                                           TCasoFixtura{ppEscDaruma, "daruma.hex"},
                                           TCasoFixtura{ppEscEpsonP2, "epsonp2.hex"}));

TEST_F(ImpressoraEmArquivo, LeitorIndependenteLeDeVoltaTextoEstilosEBarras) {
  Preparar(ppEscPosEpson);
  pos.Imprimir(ArquivoDeDados("amostra.txt"));
  const auto eventos = fake::DecodeEscPos(Enviado());
  // The printed text is in page 850 and the literals here are UTF-8, hence the conversion. Centro
  // has 6 characters, so 48 columns leave 42 blanks, 21 on each side.
  EXPECT_EQ(CodePageToUtf8(fake::DescribeText(eventos), 850), "[B]Negrito[B][W]Expandido[W]Normal\n" +
                                                                  std::string(21, ' ') + "Centro" + std::string(21, ' ') +
                                                                  "\n\nPreço 5,00\n");
  std::vector<std::string> barras, qr;
  int gavetas = 0, bipes = 0, cortes = 0, paginas = 0;
  for (const auto& e : eventos) {
    if (e.What == fake::EscPosEvent::Barcode) barras.push_back(std::to_string(e.Value) + ":" + e.Data);
    if (e.What == fake::EscPosEvent::QrCode) qr.push_back(e.Data);
    gavetas += e.What == fake::EscPosEvent::Drawer;
    bipes += e.What == fake::EscPosEvent::Beep;
    cortes += e.What == fake::EscPosEvent::Cut && e.Value == 0;
    paginas += e.What == fake::EscPosEvent::CodePage && e.Value == 2;
  }
  EXPECT_EQ(barras, (std::vector<std::string>{"67:789123456789", "73:12345"}));
  EXPECT_EQ(qr, std::vector<std::string>{"https://q.br/?p=1&v=2"});
  EXPECT_EQ(gavetas, 1);
  EXPECT_EQ(bipes, 1);
  EXPECT_EQ(cortes, 1);
  EXPECT_EQ(paginas, 1);
}

TEST_F(ImpressoraEmArquivo, EstilosAninhadosDeVoltaPeloLeitor) {
  Preparar(ppEscPosEpson);
  pos.Imprimir("<a><s>AS<c>ASC</s>AC</c></a><in>I</in></fb>B</fa></ad>D</ae>E");
  // Each bracketed group lists the styles in force for the text after it. Closing s inside c takes
  // away only the U, so AC keeps H and S. D and E share one R group although a tag stands between
  // them.
  EXPECT_EQ(fake::DescribeText(fake::DecodeEscPos(Enviado())), "[U][H]AS[U][H][S]ASC[H][S]AC[I]I[S]B[R]DE");
}

TEST_F(ImpressoraEmArquivo, QRCodeVaiComoFoiDadoSemConversaoNemMarcaDeOrdem) {
  Preparar(ppEscPosEpson);
  pos.PaginaDeCodigo = pcUTF8;
  pos.Imprimir("<qrcode>São Paulo\r\n</qrcode>ç");
  std::string qr;
  for (const auto& e : fake::DecodeEscPos(Enviado()))
    if (e.What == fake::EscPosEvent::QrCode) qr = e.Data;
  EXPECT_EQ(qr, "São Paulo\r\n");
  EXPECT_EQ(Enviado().find("\xEF\xBB\xBF"), std::string::npos);
  EXPECT_TRUE(EndsStr("ç", Enviado()));
}

// ------------------------------------------------------------ the pipeline

TEST_F(ImpressoraEmArquivo, TextoVazioNaoEnviaNada) {
  Preparar(ppEscPosEpson);
  pos.Imprimir("");
  EXPECT_EQ(Enviado(), "");
}

TEST_F(ImpressoraEmArquivo, InicializacaoSoQuandoFalta) {
  Preparar(ppEscPosEpson);
  pos.EnviarStringDevice(Bytes({0x1B, 0x40}));  // the reset command goes alone
  pos.EnviarStringDevice(Bytes({0x1B, 0x32, 0x1B, 0x74, 0x02}) + "x");  // already initialises
  // No prefix here: the string before it carried the initialisation bytes, and that was enough to
  // mark the printer as initialised.
  pos.EnviarStringDevice("y");
  EXPECT_EQ(Enviado(), Bytes({0x1B, 0x40, 0x1B, 0x32, 0x1B, 0x74, 0x02}) + "xy");
}

TEST_F(ImpressoraEmArquivo, CopiasSoAPrimeiraInicializada) {
  Preparar(ppEscPosEpson);
  pos.Imprimir("ab", false, true, true, 3);
  pos.Imprimir("nada", false, true, true, 0);
  EXPECT_EQ(Enviado(), Bytes({0x1B, 0x32, 0x1B, 0x74, 0x02}) + "ababab");
}

TEST(ControleDePorta, CadaCopiaAbreAPortaEInicializaDeNovo) {
  fake::DevicePeer impressora;
  impressora.Reply = nullptr;
  TVexoPosPrinter pos;
  pos.SetModelo(ppEscPosEpson);
  pos.SetPorta("TCP:127.0.0.1:" + std::to_string(impressora.Port()));
  pos.ControlePorta = true;
  pos.Imprimir("cd", false, true, true, 2);
  const AnsiString inicio = Bytes({0x1B, 0x32, 0x1B, 0x74, 0x02});
  // The bytes cross a socket and may arrive late, so the test waits for 2 * (5 + 2) = 14 of them
  // before comparing.
  ASSERT_TRUE(impressora.WaitReceived(2 * (inicio.size() + 2), 2000));
  EXPECT_EQ(impressora.Received(), inicio + "cd" + inicio + "cd");
  EXPECT_TRUE(pos.Ativo());
  EXPECT_FALSE(pos.Device().Ativo());  // the port is closed after each send
}

TEST_F(ImpressoraEmArquivo, PaginaDeCodigoEQuebrasDeLinha) {
  Preparar(ppEscPosEpson);
  pos.PaginaDeCodigo = pcNone;
  pos.Imprimir("Ação\r\nfim\rok", true);
  // pcNone sends no page selection, so the prefix stops after ESC 2, and accented letters lose
  // their accents. CR LF and a lone CR both become one LF; the true argument adds the last one.
  EXPECT_EQ(Enviado(), Bytes({0x1B, 0x32}) + "Acao\nfim\nok\n");
}

TEST_F(ImpressoraEmArquivo, BufferSeEsvaziaSozinhoPassandoDoLimite) {
  Preparar(ppEscPosEpson);
  pos.LinhasBuffer = 2;
  pos.Buffer.Add("um");
  pos.Buffer.Add("dois");
  EXPECT_EQ(Enviado(), "");
  // Two lines only reach the limit of 2. The third passes it, and all three leave in one send,
  // hence the single initialisation.
  pos.Buffer.Add("tres");
  EXPECT_EQ(Enviado(), Bytes({0x1B, 0x32, 0x1B, 0x74, 0x02}) + "um\ndois\ntres\n");
  EXPECT_EQ(pos.Buffer.Count(), 0);
}

TEST_F(ImpressoraEmArquivo, ImprimirInativoSemControleDePorta) {
  pos.SetPorta(arquivo);
  // The qualified call uses the base class Add and bypasses the buffer's own version, which can
  // print by itself, so the line just stays in the buffer.
  pos.Buffer.TStringList::Add("linha");
  EXPECT_EQ(teste::Mensagem([&] { pos.Imprimir("x"); }), "Não está Ativo");
  EXPECT_EQ(pos.Buffer.Count(), 0);  // emptied anyway
}

TEST_F(ImpressoraEmArquivo, ComandosSimples) {
  Preparar(ppEscPosEpson);
  pos.Inicializada = true;
  pos.LinhasEntreCupons = 2;
  pos.PularLinhas();
  pos.AbrirGaveta(2);
  pos.CortarPapel(true);
  pos.Reset();
  EXPECT_FALSE(pos.Inicializada);
  pos.Zerar();
  EXPECT_TRUE(pos.Inicializada);
  // In order: two lines of one space from LinhasEntreCupons = 2, the drawer command with 01 for
  // drawer 2, the partial cut, ESC @ from Reset, then ESC @ and the initialisation from Zerar.
  // Because of that last part Zerar leaves Inicializada true and Reset does not.
  EXPECT_EQ(Enviado(), " \n \n" + Bytes({0x1B, 0x70, 0x01, 0x32, 0xC8, 0x1D, 0x56, 0x01, 0x1B, 0x40, 0x1B, 0x40, 0x1B,
                                         0x32, 0x1B, 0x74, 0x02}));
}

TEST_F(ImpressoraEmArquivo, LeituraNaoDisponivelEmArquivo) {
  Preparar(ppEscPosEpson);
  EXPECT_EQ(teste::Mensagem([&] { pos.LerInfoImpressora(); }), "Leitura de Informações não disponível na porta: dtFile");
  // A file port can only be written to. Reading the printer information raises an error, but the
  // status query reports the fact in its result and the two checks return -1.
  EXPECT_TRUE(pos.LerStatusImpressora(0) == TVexoPosPrinterStatus{stApenasEscrita});
  EXPECT_EQ(pos.TemCheque(), -1);
  EXPECT_EQ(pos.TemGuilhotina(), -1);
}

// ------------------------------------------------------------ tags of the component

TEST_F(ImpressoraEmArquivo, TagsDeLinhasAlinhamentoEColunas) {
  Preparar(ppEscPosEpson);
  EXPECT_EQ(pos.ColunasFonteCondensada(), 64);
  EXPECT_EQ(pos.ColunasFonteExpandida(), 24);
  EXPECT_EQ(pos.DecodificarTagsFormatacao("<c></linha_dupla></c>"), Bytes({0x1B, 0x21, 0x01}) + std::string(64, '=') +
                                                                         Bytes({0x1B, 0x21, 0x00}));
  EXPECT_EQ(pos.DecodificarTagsFormatacao("<ce>0123456789</ce>"), std::string(19, ' ') + "0123456789" + std::string(19, ' '));
  // Expanded text has 24 columns, so the 14 blanks split 7 and 7. The substr skips the three bytes
  // of the font command.
  EXPECT_EQ(pos.DecodificarTagsFormatacao("<e><ce>0123456789</ce></e>").substr(3, 24),
            std::string(7, ' ') + "0123456789" + std::string(7, ' '));
  EXPECT_EQ(pos.DecodificarTagsFormatacao("<ad>" + std::string(60, 'x') + "</ad>"), std::string(48, 'x'));
  EXPECT_EQ(pos.DecodificarTagsFormatacao("</linha_simples>"), std::string(48, '-'));
}

TEST_F(ImpressoraEmArquivo, ModeloTextoTemTodasAsColunasIguais) {
  Preparar(ppTexto);
  EXPECT_EQ(pos.ColunasFonteCondensada(), 48);
  EXPECT_EQ(pos.ColunasFonteExpandida(), 48);
  EXPECT_EQ(pos.DecodificarTagsFormatacao("<n>a</n></corte>b</pular_linhas>"), "ab");
}

TEST_F(ImpressoraEmArquivo, TagNaoSuportadaSomeESemMudarOEstado) {
  Preparar(ppEscPosEpson);
  EXPECT_EQ(pos.DecodificarTagsFormatacao("<i>x</i><msi>123</msi>"), "x123");
  // If the dropped tag still entered FonteStatus, the component would assume a style the printer
  // was never told about.
  EXPECT_FALSE(pos.FonteStatus.Contem(ftItalico));
}

TEST_F(ImpressoraEmArquivo, CorteConformeConfiguracao) {
  Preparar(ppEscPosEpson);
  pos.LinhasEntreCupons = 1;
  EXPECT_EQ(pos.DecodificarTagsFormatacao("</corte>"), " \n" + Bytes({0x1D, 0x56, 0x00}));
  pos.TipoCorte = ctParcial;
  EXPECT_EQ(pos.DecodificarTagsFormatacao("</corte>"), " \n" + Bytes({0x1D, 0x56, 0x01}));
  pos.CortaPapel = false;
  // CortaPapel switches off only the cut command; the blank line before it still goes out.
  EXPECT_EQ(pos.DecodificarTagsFormatacao("</corte>"), " \n");
}

TEST_F(ImpressoraEmArquivo, TagsDeConfiguracao) {
  Preparar(ppEscPosEpson);
  EXPECT_EQ(pos.DecodificarTagsFormatacao("<qrcode_largura>40</qrcode_largura><qrcode_error>2</qrcode_error>"), "");
  // 40 is above the accepted range and is held at 16. The empty tag further down leaves this value
  // as it was instead of clearing it.
  EXPECT_EQ(pos.ConfigQRCode.LarguraModulo(), 16);
  EXPECT_EQ(pos.ConfigQRCode.ErrorLevel(), 2);
  pos.DecodificarTagsFormatacao("<qrcode_largura></qrcode_largura><barra_mostrar>true</barra_mostrar>");
  EXPECT_EQ(pos.ConfigQRCode.LarguraModulo(), 16);
  EXPECT_TRUE(pos.ConfigBarras.MostrarCodigo);
  pos.DecodificarTagsFormatacao("<barra_altura>80</barra_altura><barra_largura>3</barra_largura><logo_kc1>305</logo_kc1>");
  EXPECT_EQ(pos.ConfigBarras.Altura, 80);
  EXPECT_EQ(pos.ConfigBarras.LarguraLinha, 3);
  EXPECT_EQ(pos.ConfigLogo.KeyCode1, 305 & 0xFF);
  EXPECT_EQ(pos.DecodificarTagsFormatacao("<logo_imprimir>0</logo_imprimir></logo>"), "");
  EXPECT_TRUE(pos.ConfigLogo.IgnorarLogo);
  EXPECT_EQ(pos.DecodificarTagsFormatacao("<mp_direcao>x</mp_direcao><mp_espaco>20</mp_espaco>"), "");
  EXPECT_EQ(pos.ConfigModoPagina.Direcao, dirEsquerdaParaDireita);
  EXPECT_EQ(pos.ConfigModoPagina.EspacoEntreLinhas, 20);
  // Each coordinate goes as two bytes, low byte first: 10 becomes 0A 00 and 3 becomes 03 00.
  EXPECT_EQ(pos.DecodificarTagsFormatacao("<mp_pos>10,3</mp_pos>"), Bytes({0x1B, 0x24, 0x0A, 0x00, 0x1D, 0x24, 0x03, 0x00}));
  // The arguments run left, top, height, width, with height before width. The spacing that is left
  // out becomes 0, not the 20 configured by the tag above.
  EXPECT_EQ(pos.ConfigurarRegiaoModoPagina(1, 2, 3, 4),
            "<mp_esquerda>1</mp_esquerda><mp_topo>2</mp_topo><mp_altura>3</mp_altura><mp_largura>4</mp_largura>"
            "<mp_espaco>0</mp_espaco></mp_configurar>");
}

TEST_F(ImpressoraEmArquivo, EstadoDasTags) {
  Preparar(ppEscPosEpson);
  pos.DecodificarTagsFormatacao("<n><e></fb></ce><mp>");
  EXPECT_TRUE(pos.FonteStatus.Contem(ftNegrito));
  EXPECT_TRUE(pos.FonteStatus.Contem(ftExpandido));
  EXPECT_EQ(pos.Alinhamento, alCentro);
  EXPECT_TRUE(pos.ModoPagina);
  pos.DecodificarTagsFormatacao("</zera>");
  EXPECT_TRUE(pos.Inicializada);
  // The zera tag drops bold and expanded but keeps font B; the fn tag below removes that and the
  // underline too.
  EXPECT_TRUE(pos.FonteStatus == (TVexoPosFonte{ftNormal, ftFonteB}));
  pos.DecodificarTagsFormatacao("<s></fn>");
  EXPECT_TRUE(pos.FonteStatus == TVexoPosFonte{ftNormal});
  pos.DecodificarTagsFormatacao("</reset>");
  EXPECT_FALSE(pos.Inicializada);
}

TEST(NormalizacaoDeBarras, PorTipo) {
  TVexoPosPrinter pos;
  // Characters a type cannot hold are dropped and the length is then fixed: 12-34 becomes 1234 and
  // is padded to 0001234 for ean8, while 13 digits lose the last one for ean13. The inter type
  // needs an even length, so 12345 gains a zero. The code93 literal is split in two because the
  // hex escape would otherwise swallow the b.
  const struct {
    const char *Tag, *Codigo, *Normalizado;
  } casos[] = {
      {"<ean13>", "7891234", "000007891234"},  {"<ean13>", "7891234567895", "789123456789"},
      {"<ean8>", "12-34", "0001234"},          {"<upca>", "1", "00000000001"},
      {"<inter>", "12345", "012345"},          {"<code39>", "abc-1", "-1"},
      {"<codabar>", "a1:Z", "a1:"},            {"<code128>", "Ab 1", "Ab 1"},
      {"<code93>", "a\x80" "b", "ab"},         {"<msi>", "1a2", "12"},
  };
  for (const auto& c : casos) EXPECT_EQ(pos.AjustarCodBarras(c.Codigo, c.Tag), c.Normalizado) << c.Tag << c.Codigo;
  EXPECT_EQ(pos.AjustarCodBarras(std::string(300, 'x'), "<code128>").size(), 255u);
}

TEST(Modelos, TrocaDeModeloEModeloExterno) {
  TVexoPosPrinter pos;
  EXPECT_EQ(pos.PosPrinter().ModeloStr, "Texto");
  EXPECT_EQ(teste::Mensagem([&] { pos.SetModelo(ppExterno); }), "Nenhum Modelo Externo atribuído");
  // The test owns this object. Declared after pos, it is destroyed first, and by then pos has
  // moved on to another model.
  TVexoPosPrinterClass externo(&pos);
  externo.ModeloStr = "Externo";
  pos.SetModeloExterno(&externo);
  EXPECT_EQ(pos.Modelo(), ppExterno);
  EXPECT_EQ(pos.PosPrinter().ModeloStr, "Externo");
  pos.SetModelo(ppEscDatecs);
  EXPECT_EQ(pos.PosPrinter().ModeloStr, "EscDatecs");
  EXPECT_EQ(externo.ModeloStr, "Externo");  // the external model is never freed
}

TEST(Modelos, MesmoModeloNaoDesativa) {
  fake::TempDir pasta;
  TVexoPosPrinter pos;
  pos.SetModelo(ppEscPosEpson);
  pos.SetPorta(pasta.File("x.txt"));
  pos.Ativar();
  pos.SetModelo(ppEscPosEpson);
  EXPECT_TRUE(pos.Ativo());
  pos.SetModelo(ppEscBematech);
  EXPECT_FALSE(pos.Ativo());
}

TEST(Modelos, ImpressoraUSBConhecidaEscolheOModelo) {
  fake::FakeUSB usb;
  fake::FakeUSB::Device& bematech = usb.Add("0b1b", "0003", "");
  TVexoPosPrinter pos;
  pos.SetPorta("USB");
  pos.Ativar();
  // SetModelo is not called: activation recognised the device and replaced the default text model.
  EXPECT_EQ(pos.Modelo(), ppEscBematech);
  pos.Imprimir("ok");
  EXPECT_EQ(bematech.Written, Bytes({0x1D, 0xF9, 0x20, 0x00, 0x1B, 0x32, 0x1B, 0x74, 0x02}) + "ok");
}

TEST(Modelos, EtiquetadoraUSBNaoEhImpressoraDeCupom) {
  fake::FakeUSB usb;
  usb.Add("0a5f", "00d3", "");
  TVexoPosPrinter pos;
  pos.SetPorta("USB");
  EXPECT_EQ(teste::Mensagem([&] { pos.Ativar(); }), "Porta: USB não está conectada a uma Impressora");
  EXPECT_FALSE(pos.Ativo());
}

TEST(Alturas, TextoELinhas) {
  TVexoPosPrinter pos;
  EXPECT_EQ(pos.CalcularAlturaTexto(3), 186);
  EXPECT_EQ(pos.CalcularLinhasAltura(186), 93);
  pos.EspacoEntreLinhas = 30;
  // 64 for two lines is 32 a line, so a height of 100 holds three whole lines and the remaining 4
  // are dropped.
  EXPECT_EQ(pos.CalcularAlturaTexto(2), 64);
  EXPECT_EQ(pos.CalcularLinhasAltura(100), 3);
  EXPECT_EQ(pos.CalcularAlturaQRCodeAlfaNumM(std::string(19, 'A')), 248);
  // The height grows in steps: 19 characters are the last to fit the smaller size, and the
  // twentieth moves to the next, 280 - 248 = 32 higher. In the same way 599 is the last length
  // accepted.
  EXPECT_EQ(pos.CalcularAlturaQRCodeAlfaNumM(std::string(20, 'A')), 280);
  EXPECT_EQ(pos.CalcularAlturaQRCodeAlfaNumM(std::string(599, 'A')), 696);
  EXPECT_EQ(teste::Mensagem([&] { pos.CalcularAlturaQRCodeAlfaNumM(std::string(600, 'A')); }), "QRCode muito grande");
}

TEST_F(ImpressoraEmArquivo, ListaDeTagsImpressaSemTraducao) {
  Preparar(ppEscPosEpson);
  TStringList tags;
  pos.RetornarTags(tags, true);
  // The first six groups make 52 of the 78 entries, so index 56 below is the fifth entry of the
  // last group.
  EXPECT_EQ(tags.Count(), 13 + 7 + 3 + 10 + 3 + 16 + 26);
  EXPECT_EQ(tags[0], "<e> - Liga Expandido");
  EXPECT_EQ(tags[56], "<qrcode> - Bloco - Imprime QRCode de acordo com \"ConfigQRCode\"");
  pos.ImprimirTags();
  const std::string enviado = Enviado();
  EXPECT_THAT(enviado, HasSubstr("<ean13> - Bloco - Cod.Barras EAN13 - 12 numeros e 1 dig.verificador\n"));
  EXPECT_TRUE(EndsStr(Bytes({0x1D, 0x56, 0x00}) + "\n", enviado));
}

TEST_F(ImpressoraEmArquivo, LogDaImpressora) {
  // Set before Preparar, or the activation would be missing from the log.
  pos.ArqLOG = pasta.File("pos.log");
  Preparar(ppEscPosEpson);
  pos.Imprimir("<n>x</n>");
  const std::string log = fake::ReadBinaryFile(pos.ArqLOG);
  EXPECT_THAT(log, HasSubstr("ATIVAR - "));
  EXPECT_THAT(log, HasSubstr("  - Modelo.: EscPosEpson\r\n  - TimeOut: 3\r\n  - Porta..: " + arquivo +
                             "\r\n  - Tipo...: File\r\n"));
  EXPECT_THAT(log, HasSubstr(" - Imprimir, Copias:1, DecodificarTags:SIM, TraduzirTags:SIM"));
  // Control bytes are logged by name, so 1B shows as [ESC] and 02 as [STX].
  EXPECT_THAT(log, HasSubstr(" - TraduzirTag(<n>) -> [ESC]!"));
  EXPECT_THAT(log, HasSubstr(" - EnviarStringDevice - Inicializando: [ESC]2[ESC]t[STX]"));
}

}  // namespace
