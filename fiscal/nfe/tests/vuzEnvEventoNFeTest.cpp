// The event batch: the envEvento text of every kind the writer details,
// kept as golden files that the official event schemas accept; the rules of
// the writer (Id, author, receiving body, EPEC recipient); the file names of
// batch requests; and the readers of answers, stored events and INI text.
#include "fiscal/nfe/vuzEnvEventoNFe.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "fiscal/dfe/tests/MensagemTeste.h"
#include "fiscal/dfe/vuzAuxiliar.h"
#include "fiscal/dfe/VexoDFeUtil.h"
#include "fiscal/nfe/vuzRetEnvEventoNFe.h"
#include "testing/nfe/NFeComponenteTeste.h"

using teste::Mensagem;

namespace {

// The macro must expand to a string literal, as it is joined to the next one at compile time. The
// closing slash lets file names be appended directly.
const std::string CPastaGolden = QUORSYS_TEST_DATA_DIR "/eventos/";
const std::string CEmitente = fake::TestCertificates::kShopCnpj;

std::string ChaveNFCe(int Serie = 1) {
  return GerarChaveAcesso(35, EncodeDate(2024, 5, 10), CEmitente, Serie, 123, 1, 45678912, 65);
}
// Model 55, with its own number and code, so this key cannot be taken for the model 65 key of
// ChaveNFCe.
std::string ChaveNFe() { return GerarChaveAcesso(35, EncodeDate(2024, 5, 10), CEmitente, 1, 4567, 1, 10203040, 55); }

TTimeZoneConf& Brasilia() {
  // Writers keep a pointer to this object, so it is static and outlives each batch. The fixed
  // -03:00 keeps the golden texts independent of the machine's time zone.
  static TTimeZoneConf conf;
  conf.SetModoDeteccao(tzManual);
  conf.SetTimeZoneStr("-03:00");
  return conf;
}

// A batch of one event of the kind, with its details filled and a
// signature block of the right shape (the schemas ask for one).
void PreencherEvento(TEventoNFe& Lote, TvuzTpEvento Tipo) {
  Lote.Gerador.TimeZoneConf = &Brasilia();
  Lote.Versao = "1.00";
  Lote.idLote = 1;
  // Each call adds one event to the batch and leaves those already there, which DoisEventosNumLote
  // uses to build a batch of two.
  TInfEventoCollectionItem& item = *Lote.Evento.New();
  TInfEvento& info = item.InfEvento;
  info.tpAmb = taHomologacao;
  info.CNPJ = CEmitente;
  // The EPEC is the one kind given a model 55 key; the others here are about an NFC-e.
  info.chNFe = Tipo == teEPECNFe ? ChaveNFe() : ChaveNFCe();
  info.dhEvento = EncodeDateTime(2024, 5, 10, 11, 0, 0, 0);
  info.tpEvento = Tipo;
  info.nSeqEvento = 1;
  // The details of all kinds are filled together, and tpEvento decides which of them the writer
  // puts in the text. A test can therefore change the kind without filling anything more.
  TDetEvento& det = info.detEvento;
  det.nProt = "135240000000001";
  det.xJust = "VENDA CANCELADA A PEDIDO DO CLIENTE";
  det.xCorrecao = "CORRECAO DO ENDERECO DO DESTINATARIO";
  // The call matters in itself: a TDetEvento whose setter never ran has no conditions of use, and
  // the writer then reports HP20a.
  det.SetxCondUso("");
  det.cOrgaoAutor = 35;
  det.tpAutor = taEmpresaEmitente;
  det.verAplic = "Quorsys 1.0";
  det.dhEmi = EncodeDateTime(2024, 5, 10, 10, 15, 30, 0);
  det.tpNF = tnSaida;
  det.IE = "110042490114";
  det.dest.UF = "RJ";
  det.dest.CNPJCPF = "11222333000181";
  det.vNF = Currency::FromString("150.00");
  det.vICMS = Currency::FromString("18.00");
  det.vST = Currency(0);
  for (int i = 1; i <= 2; ++i) {
    TitemPedidoCollectionItem* pedido = det.itemPedido.New();
    pedido->numItem = i;
    pedido->qtdeItem = Currency(i);
  }
  // The Id of an earlier event: "ID", the six-digit type, the 44-digit key and a two-digit
  // sequence, 54 characters in all.
  det.idPedidoCancelado = "ID111500" + ChaveNFCe() + "01";
  // Number 124 and code 45678913 make this key differ from chNFe, so a text with the two exchanged
  // would not match its golden file.
  det.chNFeRef = GerarChaveAcesso(35, EncodeDate(2024, 5, 10), CEmitente, 1, 124, 1, 45678913, 65);
  det.dhEntrega = EncodeDateTime(2024, 5, 11, 9, 0, 0, 0);
  det.nDoc = "12345678909";
  det.xNome = "JOSE DA SILVA";
  det.latGPS = -23.550520;
  det.longGPS = -46.633308;
  det.hashComprovante = "Yj6tF4XXbyuBNOTKyJ6hzOWamNc=";
  det.dhHashComprovante = EncodeDateTime(2024, 5, 11, 9, 1, 0, 0);
  det.nProtEvento = "135240000000002";
  // The list mixes 14-digit CNPJs with an 11-digit CPF, and its order matters:
  // EventoArmazenadoDeVoltaAoLote expects the first one back.
  for (const char* parte : {"11222333000181", "12345678909", "12345678000195"}) det.autXML.New()->CNPJCPF = parte;
  det.tpAutorizacao = taPermite;
  // Built from the type and the key, so both must be set by now. It ends in 01 to match nSeqEvento
  // 1 and does not follow later changes that a test makes to info.
  item.signature.URI = "#ID" + info.TipoEvento() + info.chNFe + "01";
  item.signature.DigestValue = "Yj6tF4XXbyuBNOTKyJ6hzOWamNc=";
  item.signature.SignatureValue = "c2lnbmF0dXJl";
  item.signature.X509Certificate = "Y2VydGlmaWNhZG8=";
}

struct TGolden {
  TvuzTpEvento Tipo;
  const char* Arquivo;
  // The two cancellations are checked against schemas of their own; the other kinds share
  // envEvento_v1.00.xsd.
  const char* Schema;
};
// A kind is checked only if it has a row here. A new row also needs its golden file, which the
// recording mode below can write.
constexpr TGolden CGoldens[] = {
    {teCancelamento, "cancelamento.xml", "envEventoCancNFe_v1.00.xsd"},
    {teCancSubst, "cancelamento-substituicao.xml", "envEventoCancSubst_v1.00.xsd"},
    {teCCe, "carta-correcao.xml", "envEvento_v1.00.xsd"},
    {teManifDestConfirmacao, "confirmacao-operacao.xml", "envEvento_v1.00.xsd"},
    {teManifDestCiencia, "ciencia-operacao.xml", "envEvento_v1.00.xsd"},
    {teManifDestDesconhecimento, "desconhecimento-operacao.xml", "envEvento_v1.00.xsd"},
    {teManifDestOperNaoRealizada, "operacao-nao-realizada.xml", "envEvento_v1.00.xsd"},
    {teEPECNFe, "epec.xml", "envEvento_v1.00.xsd"},
    {tePedProrrog1, "pedido-prorrogacao.xml", "envEvento_v1.00.xsd"},
    {teCanPedProrrog1, "cancelamento-prorrogacao.xml", "envEvento_v1.00.xsd"},
    {teComprEntregaNFe, "comprovante-entrega.xml", "envEvento_v1.00.xsd"},
    {teCancComprEntregaNFe, "cancelamento-comprovante-entrega.xml", "envEvento_v1.00.xsd"},
    {teAtorInteressadoNFe, "ator-interessado.xml", "envEvento_v1.00.xsd"},
};

// QUORSYS_GRAVAR_GOLDEN=1 writes the golden files anew from the writer.
TEST(EnvEvento, TextosDeCadaTipoConferemComOsGoldenEOsSchemas) {
  // Only the presence of the variable counts, so any value switches recording on, even 0.
  const bool gravar = std::getenv("QUORSYS_GRAVAR_GOLDEN") != nullptr;
  for (const TGolden& golden : CGoldens) {
    TEventoNFe lote;
    PreencherEvento(lote, golden.Tipo);
    EXPECT_TRUE(lote.GerarXML()) << golden.Arquivo << ": " << lote.Gerador.ListaDeAlertas.Text();
    const std::string arquivo = CPastaGolden + golden.Arquivo;
    // Writing comes before the comparison, which then reads back the same text and passes. When
    // recording, the schema check below is what still tests the content.
    if (gravar) fake::WriteBinaryFile(arquivo, lote.Gerador.ArquivoFormatoXML);
    EXPECT_EQ(lote.Gerador.ArquivoFormatoXML, fake::ReadBinaryFile(arquivo)) << golden.Arquivo;
    // The schema is applied to the stored file, not to the text in memory; the comparison above
    // ties the two together. xmllint has to be installed, and exit code 0 means the file is valid.
    const fake::ToolResult r = fake::RunTool("xmllint --noout --schema " +
                                             fake::ShellQuote(nfeteste::CPastaSchemas + "/" + golden.Schema) + " " +
                                             fake::ShellQuote(arquivo));
    EXPECT_EQ(r.ExitCode, 0) << golden.Arquivo << ": " << r.Errors;
  }
}

// ============================================================ writer rules
std::string Gerar(TEventoNFe& Lote) {
  // The result is ignored, so the text comes back even when the writer has alerts. Each call
  // builds it anew from the batch's present values, which lets a test change a field and call
  // again.
  Lote.GerarXML();
  return Lote.Gerador.ArquivoFormatoXML;
}

TEST(EnvEvento, OrgaoDaChaveOuInformado) {
  TEventoNFe lote;
  PreencherEvento(lote, teCancelamento);
  // PreencherEvento sets no receiving body, so 35 comes from the first two digits of the key. A
  // value given through SetcOrgao takes precedence over it.
  EXPECT_NE(Gerar(lote).find("<cOrgao>35</cOrgao>"), std::string::npos);
  lote.Evento.Items(0)->InfEvento.SetcOrgao(91);
  EXPECT_NE(Gerar(lote).find("<cOrgao>91</cOrgao>"), std::string::npos);
}

TEST(EnvEvento, AutorPelaChaveECPFDoProdutorRural) {
  TEventoNFe lote;
  PreencherEvento(lote, teCancelamento);
  TInfEvento& info = lote.Evento.Items(0)->InfEvento;
  // With no author given, the writer takes the issuer's CNPJ from the key.
  info.CNPJ.clear();
  EXPECT_NE(Gerar(lote).find("<CNPJ>" + CEmitente + "</CNPJ>"), std::string::npos);

  // Series 910 to 969: an individual issuer, whose CPF fills the key's field.
  info.chNFe = GerarChaveAcesso(35, EncodeDate(2024, 5, 10), "00012345678909", 920, 1, 1, 45678912, 55);
  // The key's field is 14 digits wide, so the CPF stands there as 00012345678909 and the three
  // zeros are dropped on writing.
  EXPECT_NE(Gerar(lote).find("<CPF>12345678909</CPF>"), std::string::npos);
  // The key stays the same, but this kind does not get the CPF treatment: the 14 digits are
  // written unchanged as a CNPJ.
  info.tpEvento = teManifDestCiencia;
  const std::string texto = Gerar(lote);
  EXPECT_NE(texto.find("<CNPJ>00012345678909</CNPJ>"), std::string::npos) << texto;
}

TEST(EnvEvento, SequenciaNoIdComDoisDigitos) {
  TEventoNFe lote;
  PreencherEvento(lote, teCancelamento);
  TInfEvento& info = lote.Evento.Items(0)->InfEvento;
  info.nSeqEvento = 10;
  const std::string texto = Gerar(lote);
  // Generating the text also stores the Id in info, so it can be read only after Gerar.
  EXPECT_EQ(info.id, "ID110111" + ChaveNFCe() + "10");
  EXPECT_NE(texto.find("<nSeqEvento>10</nSeqEvento>"), std::string::npos);
  info.nSeqEvento = 1;
  Gerar(lote);
  // Position 52 is where the sequence starts: 2 characters of "ID", 6 of the type and 44 of the
  // key. The Id is rewritten on each call, and 1 is padded to 01.
  EXPECT_EQ(info.id.substr(52), "01");
}

TEST(EnvEvento, CondicoesDeUsoDaCartaDeCorrecao) {
  TEventoNFe lote;
  PreencherEvento(lote, teCCe);
  EXPECT_NE(Gerar(lote).find(std::string("<xCondUso>") + CCondicaoUsoCCe + "</xCondUso>"), std::string::npos);
  TEventoNFe semCondicoes;
  PreencherEvento(semCondicoes, teCCe);
  TInfEventoCollectionItem& item = *semCondicoes.Evento.Items(0);
  // Replacing the whole object also drops the correction text, which is filled again below so that
  // the conditions of use are what is lacking.
  item.InfEvento.detEvento = TDetEvento();  // never assigned
  item.InfEvento.detEvento.xCorrecao = "CORRECAO DO ENDERECO DO DESTINATARIO";
  EXPECT_FALSE(semCondicoes.GerarXML());
  EXPECT_NE(semCondicoes.Gerador.ListaDeAlertas.Text().find("HP20a"), std::string::npos);
}

TEST(EnvEvento, DestinatarioDoEPEC) {
  TEventoNFe nfe;
  PreencherEvento(nfe, teEPECNFe);
  // For model 55 the three amounts go inside dest, after the recipient, whose 14 digits make it a
  // CNPJ and not a CPF.
  EXPECT_NE(Gerar(nfe).find("<dest><UF>RJ</UF><CNPJ>11222333000181</CNPJ><vNF>150.00</vNF><vICMS>18.00</vICMS>"
                            "<vST>0.00</vST></dest>"),
            std::string::npos);

  TEventoNFe nfce;
  PreencherEvento(nfce, teEPECNFe);
  TInfEvento& info = nfce.Evento.Items(0)->InfEvento;
  info.chNFe = ChaveNFCe();
  // PreencherEvento filled a recipient, so it has to be emptied to show an NFC-e without one.
  info.detEvento.dest = TDestinatario();
  const std::string texto = Gerar(nfce);
  EXPECT_EQ(texto.find("<dest>"), std::string::npos);
  // Without dest the amounts follow IE directly, and vST is not written at all.
  EXPECT_NE(texto.find("<IE>110042490114</IE><vNF>150.00</vNF><vICMS>18.00</vICMS></detEvento>"), std::string::npos);
}

TEST(EnvEvento, AtorInteressadoSemPermissaoNaoTemCondicoes) {
  TEventoNFe lote;
  PreencherEvento(lote, teAtorInteressadoNFe);
  EXPECT_EQ(CountStr(Gerar(lote), "<autXML>"), 3);
  lote.Evento.Items(0)->InfEvento.detEvento.tpAutorizacao = taNaoPermite;
  // The second text comes from the same batch, so the changed permission alone accounts for the
  // conditions of use being absent.
  EXPECT_EQ(Gerar(lote).find("xCondUso"), std::string::npos);
}

TEST(EnvEvento, DoisEventosNumLote) {
  TEventoNFe lote;
  PreencherEvento(lote, teCancelamento);
  PreencherEvento(lote, teCCe);
  const std::string texto = Gerar(lote);
  EXPECT_EQ(CountStr(texto, "<idLote>"), 1);
  // The blank after the name makes the search match only the opening tag of an event. The two Ids
  // differ through their type alone, as key and sequence are equal.
  EXPECT_EQ(CountStr(texto, "<evento "), 2);
  EXPECT_NE(lote.Evento.Items(0)->InfEvento.id, lote.Evento.Items(1)->InfEvento.id);
}

TEST(EnvEvento, NomeDoArquivoDoPedido) {
  TEventoNFe lote;
  PreencherEvento(lote, teCancelamento);
  lote.idLote = 7;
  // Some kinds are named after the batch number (7), others after the key of the event.
  EXPECT_EQ(lote.ObterNomeArquivo(teCCe), "7-cce.xml");
  EXPECT_EQ(lote.ObterNomeArquivo(teCancSubst), "7-can-eve.xml");
  EXPECT_EQ(lote.ObterNomeArquivo(teManifDestCiencia), "7-man-des.xml");
  EXPECT_EQ(lote.ObterNomeArquivo(teEPECNFe), ChaveNFCe() + "-ped-epec.xml");
  EXPECT_EQ(lote.ObterNomeArquivo(teCanPedProrrog2), ChaveNFCe() + "-can-prorr.xml");
  // A kind with no file name rule raises an error instead of getting a general name.
  EXPECT_EQ(Mensagem([&] { lote.ObterNomeArquivo(teComprEntregaNFe); }),
            "Obter nome do arquivo de Evento não Implementado!");
}

TEST(EnvEvento, DescricoesDosTipos) {
  TInfEvento info;
  info.tpEvento = teCancelamento;
  // DescEvento and TipoEvento use the object's own tpEvento, whereas DescricaoTipoEvento is static
  // and takes the kind as an argument. An unmapped kind still gets a text.
  EXPECT_EQ(info.DescEvento(), "Cancelamento");
  EXPECT_EQ(info.TipoEvento(), "110111");
  EXPECT_EQ(TInfEvento::DescricaoTipoEvento(teCCe), "CARTA DE CORREÇÃO ELETRÔNICA");
  EXPECT_EQ(TInfEvento::DescricaoTipoEvento(teVistoriaSuframa), "Vistoria SUFRAMA");
  EXPECT_EQ(TInfEvento::DescricaoTipoEvento(teNaoMapeado), "Não Definido");
}

// ============================================================ readers
const std::string CRetEnvEvento =
    "<retEnvEvento versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><idLote>42</idLote><tpAmb>2</tpAmb>"
    "<verAplic>SP</verAplic><cOrgao>35</cOrgao><cStat>128</cStat><xMotivo>Lote de Evento Processado</xMotivo>"
    "<retEvento versao=\"1.00\"><infEvento Id=\"ID135240000000001\"><tpAmb>2</tpAmb><verAplic>SP</verAplic>"
    "<cOrgao>35</cOrgao><cStat>135</cStat><xMotivo>Evento registrado</xMotivo><chNFe>K1</chNFe><tpEvento>110111"
    "</tpEvento><xEvento>Cancelamento</xEvento><nSeqEvento>1</nSeqEvento><CPFDest>12345678909</CPFDest>"
    "<dhRegEvento>2024-05-10T11:00:01-03:00</dhRegEvento><nProt>135240000000001</nProt></infEvento></retEvento>"
    "<retEvento versao=\"1.00\"><infEvento><tpAmb>2</tpAmb><verAplic>SP</verAplic><cOrgao>35</cOrgao>"
    "<cStat>573</cStat><xMotivo>Rejeicao: Duplicidade de evento</xMotivo><chNFe>K2</chNFe><tpEvento>110111"
    "</tpEvento><nSeqEvento>1</nSeqEvento><dhRegEvento>2024-05-10T11:00:01-03:00</dhRegEvento></infEvento>"
    "</retEvento></retEnvEvento>";

TEST(RetEnvEvento, RespostasNaOrdem) {
  TRetEventoNFe retorno;
  retorno.Leitor.Arquivo = CRetEnvEvento;
  ASSERT_TRUE(retorno.LerXml());
  EXPECT_EQ(retorno.idLote, 42);
  // 128 is the code of the batch. Each event has its own, so a processed batch can hold a
  // registered event (135) and a rejected one (573).
  EXPECT_EQ(retorno.cStat, 128);
  ASSERT_EQ(retorno.retEvento.Count(), 2);
  // This reference points into retEvento, which the next LerXml fills again, so it must not be
  // used after that call.
  const TRetInfEvento& primeiro = retorno.retEvento.Items(0)->RetInfEvento;
  EXPECT_EQ(primeiro.cStat, 135);
  EXPECT_EQ(primeiro.chNFe, "K1");
  EXPECT_EQ(primeiro.tpEvento, teCancelamento);
  // The answer has CPFDest, and the reader puts it in the same field as a CNPJ.
  EXPECT_EQ(primeiro.CNPJDest, "12345678909");
  EXPECT_EQ(primeiro.Id, "ID135240000000001");
  EXPECT_EQ(primeiro.nProt, "135240000000001");
  // The kept XML is the infEvento element with a declaration in front, without the retEvento
  // around it.
  EXPECT_TRUE(StartsStr(std::string(CUTF8DeclaracaoXML) + "<infEvento", primeiro.XML));
  EXPECT_EQ(retorno.retEvento.Items(1)->RetInfEvento.cStat, 573);

  // Read again (a later answer into the same object): its entries only.
  ASSERT_TRUE(retorno.LerXml());
  EXPECT_EQ(retorno.retEvento.Count(), 2);

  TRetEventoNFe nada;
  nada.Leitor.Arquivo = "<outro/>";
  // An answer with another root element makes LerXml return false; it does not raise an error.
  EXPECT_FALSE(nada.LerXml());
}

// A processed event as the submission service stores it.
std::string ProcEvento(TvuzTpEvento Tipo) {
  TEventoNFe lote;
  PreencherEvento(lote, Tipo);
  const std::string envio = Gerar(lote);
  // The 9 is the length of "</evento>", which keeps the end tag in the cut; the 12 below does the
  // same for "</retEvento>".
  const std::string evento = envio.substr(envio.find("<evento "), envio.find("</evento>") + 9 - envio.find("<evento "));
  // This takes the first answer, for key K1, whatever the kind asked for. It always says
  // cancellation, so only the event half depends on Tipo.
  const std::string retorno = CRetEnvEvento.substr(CRetEnvEvento.find("<retEvento"),
                                                   CRetEnvEvento.find("</retEvento>") + 12 - CRetEnvEvento.find("<retEvento"));
  return "<procEventoNFe versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">" + evento + retorno +
         "</procEventoNFe>";
}

TEST(RetEnvEvento, EventoArmazenadoDeVoltaAoLote) {
  TEventoNFe lote;
  EXPECT_TRUE(lote.LerXMLFromString(ProcEvento(teCancelamento)));
  ASSERT_EQ(lote.Evento.Count(), 1);
  const TInfEventoCollectionItem& item = *lote.Evento.Items(0);
  EXPECT_EQ(item.InfEvento.tpEvento, teCancelamento);
  EXPECT_EQ(item.InfEvento.chNFe, ChaveNFCe());
  EXPECT_EQ(item.InfEvento.detEvento.nProt, "135240000000001");
  EXPECT_EQ(item.InfEvento.detEvento.xCondUso(), CCondicaoUsoCCe);  // the setter's default
  // The version written as 1.00 comes back as a number's shortest text, "1".
  EXPECT_EQ(item.InfEvento.versaoEvento, "1");
  EXPECT_EQ(item.signature.DigestValue, "Yj6tF4XXbyuBNOTKyJ6hzOWamNc=");
  // The authority's answer lands in the same item as the event it was stored with, beside the
  // signature.
  EXPECT_EQ(item.RetInfEvento.cStat, 135);
  EXPECT_EQ(item.RetInfEvento.nProt, "135240000000001");

  // Reading another stored event adds it to the batch, so it is found at index 1 and the first one
  // stays.
  lote.LerXMLFromString(ProcEvento(teAtorInteressadoNFe));
  ASSERT_EQ(lote.Evento.Items(1)->InfEvento.detEvento.autXML.Count(), 1);  // the first party only
  EXPECT_EQ(lote.Evento.Items(1)->InfEvento.detEvento.autXML.Items(0)->CNPJCPF, "11222333000181");

  EXPECT_ANY_THROW(lote.LerXML("/inexistente/evento.xml"));  // the file's error reaches the caller
}

TEST(EventoIni, LoteDeIni) {
  TEventoNFe lote;
  // EVENTO001 has no chNFe, so it ends the list of events. The reading still succeeds and keeps
  // the batch number.
  EXPECT_TRUE(lote.LerFromIni("[EVENTO]\nidLote=9\n[EVENTO001]\ncNF=1\n"));
  EXPECT_EQ(lote.idLote, 9);
  EXPECT_EQ(lote.Evento.Count(), 0);

  // The chNFe=FIM of EVENTO002 closes the list, which leaves one event. The autXML sections belong
  // to the event before them.
  const std::string ini = "[EVENTO]\nidLote=10\n"
                          "[EVENTO001]\nchNFe=" + ChaveNFCe() + "\ncOrgao=35\nCNPJ=" + CEmitente +
                          "\ntpEvento=110150\nnSeqEvento=2\ntpAutorizacao=1\n"
                          "[autXML01]\nCNPJCPF=11.222.333/0001-81\n[autXML02]\nCNPJCPF=123.456.789-09\n"
                          "[EVENTO002]\nchNFe=FIM\n";
  ASSERT_TRUE(lote.LerFromIni(ini));
  ASSERT_EQ(lote.Evento.Count(), 1);
  const TInfEvento& info = lote.Evento.Items(0)->InfEvento;
  EXPECT_EQ(info.tpEvento, teAtorInteressadoNFe);
  EXPECT_EQ(info.nSeqEvento, 2);
  EXPECT_EQ(info.detEvento.tpAutorizacao, taPermite);
  ASSERT_EQ(info.detEvento.autXML.Count(), 2);
  // The punctuation of 123.456.789-09 is removed on reading.
  EXPECT_EQ(info.detEvento.autXML.Items(1)->CNPJCPF, "12345678909");

  // With true as second argument the event is read as a correction letter, whatever tpEvento says
  // (110150 here). Finding it at index 0 shows that an INI reading replaces the earlier events.
  ASSERT_TRUE(lote.LerFromIni(ini, true));
  EXPECT_EQ(lote.Evento.Items(0)->InfEvento.tpEvento, teCCe);
  EXPECT_EQ(Mensagem([&] { lote.LerFromIni("<xml/>"); }), "String INI informada não é válida.");
}

}  // namespace
