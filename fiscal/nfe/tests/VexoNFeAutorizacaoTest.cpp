// The road of an NFC-e through the tax authority: service status, the
// synchronous and asynchronous authorisations, the receipt query with its
// protocol merge, the refusals, and the outcomes the authority has not
// decided. Against the fake authority over HTTPS with the shop's
// certificate; the saved documents checked with xmllint and xmlsec1.
#include <gtest/gtest.h>

#include <filesystem>

#include "fiscal/dfe/tests/MensagemTeste.h"
#include "fiscal/nfe/tests/NFeSefazTeste.h"

using fake::SefazAnswer;
using nfeteste::CWsdl;
using nfeteste::NFeNaSefaz;
using nfeteste::SHA1Hex;
using teste::Mensagem;

namespace {

// Sends notes through the component and checks three sides of each outcome: the note's state, the
// file saved, and what the fake authority received. Special answers are queued before the call
// that consumes them; with nothing queued the authority authorises the note. An outcome is a
// protocol merged into the note, a refusal raised as EVexoDFeException, or
// EVexoNFeSituacaoIndefinida when the request may have arrived but no usable answer came back. The
// last tests cover refusals before sending and the service status.
const std::string CQRCodeSP = "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=";

// The month folder follows the day of saving, not the date of issue: a sale issued on 15/03/2024
// and saved in May 2025 is under 202505.
std::string Pasta(const std::string& Raiz) { return Raiz + "/" + FormatDateTime("yyyymm", Now()) + "/"; }

// ============================================================ the whole road
TEST_F(NFeNaSefaz, EmissaoCompletaDaNFCe) {
  TWebServices& ws = NFe().WebServices();
  ASSERT_TRUE(ws.StatusServico.Executar());
  EXPECT_EQ(ws.StatusServico.cStat, 107);
  EXPECT_EQ(ErroDeSchema(ws.StatusServico.RetWS, "retConsStatServ_v4.00.xsd"), "");

  NotaFiscal& nota = NovaVenda();
  // The third argument asks for the synchronous authorisation and the fourth for a compressed
  // batch. Here the protocol comes in the first answer, with no receipt query.
  ASSERT_TRUE(NFe().Enviar("1", false, true, false));
  EXPECT_EQ(ErroDeSchema(ws.Enviar.RetWS, "retEnviNFe_v4.00.xsd"), "");
  // After a synchronous send this is the status in the document's protocol, 100, not the 104 that
  // says the batch was processed.
  EXPECT_EQ(ws.Enviar.cStat, 100);
  EXPECT_FALSE(ws.Enviar.Protocolo.empty());
  EXPECT_TRUE(nota.Confirmada());
  EXPECT_EQ(nota.NFe.procNFe.nProt, ws.Enviar.Protocolo);
  EXPECT_EQ(Sefaz.DocumentStatus(nota.NumID()), 100);

  const std::string arquivo = Pasta(NFe().Configuracoes().Arquivos().PathNFe) + nota.NumID() + "-nfe.xml";
  ASSERT_TRUE(FileExists(arquivo));
  const std::string salvo = ReadFileBytes(arquivo);
  // The merge replaces the text in memory as well, so the note and its file hold the same nfeProc.
  EXPECT_EQ(salvo, nota.XMLOriginal());
  EXPECT_NE(salvo.find("<nfeProc versao=\"4.00\""), std::string::npos);
  EXPECT_EQ(ErroDeSchema(salvo, "procNFe_v4.00.xsd"), "");
  // The signature is checked on the final file, because wrapping the note in nfeProc must leave
  // the signed element intact.
  EXPECT_EQ(ErroDeAssinatura(arquivo, "infNFe"), "");

  // The QR code by the published rule, its hash made here.
  const std::string parametros = nota.NumID() + "|2|2|1";
  // The CSC is appended to the parameters only to compute the hash; the address itself carries the
  // hash and not the code.
  EXPECT_EQ(nota.NFe.infNFeSupl.qrCode, CQRCodeSP + parametros + "|" + SHA1Hex(parametros + nfeteste::CCSC));
  EXPECT_NE(salvo.find("<qrCode>" + nota.NFe.infNFeSupl.qrCode + "</qrCode>"), std::string::npos);
}

// A document the till has signed and validated goes as it is: the
// authority receives the very text that was validated, signed once; one that
// was not is signed and validated by the send.
TEST_F(NFeNaSefaz, DocumentoJaAssinadoEValidadoVaiComoFoiValidado) {
  int assinaturas = 0;
  // Counts signatures: the handler runs before each one.
  NFe().SetOnAntesDeAssinar([&](AnsiString&, const std::string&, const std::string&, const std::string&,
                                const std::string&, const std::string&) { ++assinaturas; });
  NotaFiscal& nota = NovaVenda();
  nota.Assinar();
  nota.Validar();
  EXPECT_TRUE(nota.AssinadaEValidada());
  const std::string validado = nota.XMLAssinado();
  ASSERT_TRUE(NFe().Enviar("1", false, true, false));
  // Still the one made by Assinar above: the send added none.
  EXPECT_EQ(assinaturas, 1);
  std::string corpo;
  for (const fake::SefazRequest& pedido : Sefaz.Server().Journal())
    if (pedido.Namespace == CWsdl + "NFeAutorizacao4") corpo = pedido.Body;
  // The comparison starts at the NFe element, since whatever precedes it, such as an XML
  // declaration, cannot stand inside the batch.
  const size_t inicio = validado.find("<NFe");
  ASSERT_NE(inicio, std::string::npos);
  EXPECT_NE(corpo.find(validado.substr(inicio)), std::string::npos);

  // Empties the list so the next batch holds just the new note. The reference nota must not be
  // used after this.
  NFe().NotasFiscais().Clear();
  assinaturas = 0;
  NotaFiscal& outra = NovaVenda(1, 124);
  EXPECT_FALSE(outra.AssinadaEValidada());
  ASSERT_TRUE(NFe().Enviar("2", false, true, false));
  EXPECT_EQ(assinaturas, 1);
}

TEST_F(NFeNaSefaz, NFCeEmContingenciaOfflineLevaOQRCodeOffline) {
  NFe().Configuracoes().Geral().FormaEmissao = teOffLine;
  NotaFiscal& nota = NovaVenda();
  // Offline emission is set in the component and also in the document, which then needs the time
  // and the reason of the contingency.
  nota.NFe.Ide.tpEmis = teOffLine;
  nota.NFe.Ide.dhCont = EncodeDateTime(2024, 5, 10, 10, 0, 0, 0);
  nota.NFe.Ide.xJust = "SEM COMUNICACAO COM A SEFAZ NO MOMENTO DA VENDA";
  ASSERT_TRUE(NFe().Enviar("2", false, true, false));

  const std::string arquivo = Pasta(NFe().Configuracoes().Arquivos().PathNFe) + nota.NumID() + "-nfe.xml";
  const std::string salvo = ReadFileBytes(arquivo);
  // The offline QR code includes the digest, so it can only be made after signing. It takes the
  // hexadecimal of the Base64 characters, not of the decoded bytes: a letter A in the digest
  // becomes 41.
  const std::string digest = RetornarConteudoEntre(salvo, "<DigestValue>", "</DigestValue>");
  // The sale's day of issue and its total: 15/03/2024, 3 items of 9.98.
  const std::string parametros = nota.NumID() + "|2|2|15|29.94|" + LowerCase(AsciiToHex(digest)) + "|1";
  EXPECT_EQ(nota.NFe.infNFeSupl.qrCode, CQRCodeSP + parametros + "|" + SHA1Hex(parametros + nfeteste::CCSC));
  EXPECT_EQ(ErroDeSchema(salvo, "procNFe_v4.00.xsd"), "");
  EXPECT_EQ(ErroDeAssinatura(arquivo, "infNFe"), "");
}

// The shop's CSC makes the QR code's hash and nothing else: no log line and
// no file the component saves (documents, requests, answers, SOAP texts)
// holds it, online or offline, also when a send fails.
TEST_F(NFeNaSefaz, CSCNuncaVaiParaLogNemArquivos) {
  NFe().Configuracoes().WebServices().Salvar = true;
  std::vector<std::string> log;
  NFe().OnGerarLog = [&](const std::string& linha, bool&) { log.push_back(linha); };

  ASSERT_TRUE(NFe().WebServices().StatusServico.Executar());
  NovaVenda(3, 501);
  ASSERT_TRUE(NFe().Enviar("1", false, true, false));
  // Without this, note 501, already authorised, would be part of the second batch.
  NFe().NotasFiscais().Clear();
  NFe().Configuracoes().Geral().FormaEmissao = teOffLine;
  NotaFiscal& offline = NovaVenda(3, 502);
  offline.NFe.Ide.tpEmis = teOffLine;
  offline.NFe.Ide.dhCont = EncodeDateTime(2024, 5, 10, 10, 0, 0, 0);
  offline.NFe.Ide.xJust = "SEM COMUNICACAO COM A SEFAZ NO MOMENTO DA VENDA";
  // The refusal makes the offline send fail, so the texts written on the error path are searched
  // too.
  Sefaz.QueueDocument(539);
  EXPECT_THROW(NFe().Enviar("2", false, true, false), EVexoDFeException);

  int arquivos = 0;
  // Walks the test's whole folder and not just the documents' one, so a file written in an
  // unexpected place is also searched.
  for (const auto& entrada : std::filesystem::recursive_directory_iterator(Ambiente.Pasta.File(""))) {
    if (!entrada.is_regular_file()) continue;
    ++arquivos;
    EXPECT_EQ(ReadFileBytes(entrada.path().string()).find(nfeteste::CCSC), std::string::npos) << entrada.path();
  }
  EXPECT_GE(arquivos, 8);  // documents, requests and answers with their SOAP texts
  ASSERT_FALSE(log.empty());
  for (const std::string& linha : log) EXPECT_EQ(linha.find(nfeteste::CCSC), std::string::npos) << linha;
}

TEST_F(NFeNaSefaz, CaminhoAssincronoComRecibo) {
  NotaFiscal& nota = NovaVenda();
  // The first receipt query is answered with "still in process" and the second with the result,
  // hence the two queries counted below.
  Sefaz.QueueReceipt(105);
  ASSERT_TRUE(NFe().Enviar("3", false, false, false));
  EXPECT_EQ(Pedidos("NFeAutorizacao4"), 1);
  EXPECT_EQ(Pedidos("NFeRetAutorizacao4"), 2);
  TWebServices& ws = NFe().WebServices();
  // In the asynchronous path the send itself ends at 103, batch received; the document's result,
  // 100, is found in Retorno.
  EXPECT_EQ(ws.Enviar.cStat, 103);
  EXPECT_FALSE(ws.Enviar.Recibo().empty());
  EXPECT_EQ(ws.Retorno.Recibo(), ws.Enviar.Recibo());
  EXPECT_EQ(ErroDeSchema(ws.Retorno.RetWS, "retConsReciNFe_v4.00.xsd"), "");
  EXPECT_EQ(ws.Retorno.cStat, 100);
  EXPECT_EQ(ws.Retorno.ChaveNFe, nota.NumID());
  EXPECT_TRUE(nota.Confirmada());
  EXPECT_EQ(ErroDeSchema(ReadFileBytes(nota.NomeArq), "procNFe_v4.00.xsd"), "");

  // The plain receipt query reads the answer and touches no document.
  ws.Recibo.SetRecibo(ws.Enviar.Recibo());
  EXPECT_TRUE(ws.Recibo.Executar());
  // Here cStat is the batch's own 104, while Retorno above gave the document's 100.
  EXPECT_EQ(ws.Recibo.cStat, 104);
  EXPECT_EQ(ws.Recibo.NFeRetorno().ProtDFe.Count(), 1);

  // A new run forgets the protocols of the answer it held.
  ws.Retorno.Clear();
  // Clear reaches into the documents: a note confirmed a moment ago goes back to an empty protocol
  // and status 0. Anything needed from it must be read before.
  EXPECT_EQ(nota.NFe.procNFe.nProt, "");
  EXPECT_EQ(nota.cStat(), 0);
}

TEST_F(NFeNaSefaz, SincronoRespondidoComReciboSegueParaAConsulta) {
  NotaFiscal& nota = NovaVenda();
  // The authority may answer a synchronous request with a receipt, so the next step follows the
  // answer and not the mode that was asked for.
  Sefaz.QueueBatch(103);
  ASSERT_TRUE(NFe().Enviar("4", false, true, false));
  EXPECT_EQ(Pedidos("NFeRetAutorizacao4"), 1);
  EXPECT_TRUE(nota.Confirmada());
}

TEST_F(NFeNaSefaz, LoteCompactado) {
  NotaFiscal& nota = NovaVenda();
  ASSERT_TRUE(NFe().Enviar("5", false, true, true));
  // In a synchronous send no receipt query follows, so the last request is the authorisation
  // itself.
  const fake::SefazRequest pedido = Sefaz.Server().Journal().back();
  // Compression changes both the SOAP action and the name of the data element; the quotes are part
  // of the header's value.
  EXPECT_EQ(pedido.Header("SOAPAction"), "\"" + CWsdl + "NFeAutorizacao4/nfeAutorizacaoLoteZIP\"");
  EXPECT_NE(pedido.Body.find("<nfeDadosMsgZip xmlns="), std::string::npos);
  EXPECT_TRUE(nota.Confirmada());
  EXPECT_TRUE(Sefaz.SchemaFailures().empty());
}

TEST_F(NFeNaSefaz, ProtocolosProcessadosSaoAnexados) {
  // True from Enviar means that the protocol was processed, not that the sale is authorised: 110,
  // use denied, is also attached and saved. Callers must look at cStat.
  for (int cStat : {100, 110, 150, 301, 302, 303}) {
    NFe().NotasFiscais().Clear();
    // Gives each round its own number, 300 for status 100 and 503 for status 303, and so its own
    // key and file.
    NotaFiscal& nota = NovaVenda(1, 200 + cStat);
    Sefaz.QueueDocument(cStat);
    ASSERT_TRUE(NFe().Enviar("6", false, true, false)) << cStat;
    EXPECT_EQ(nota.cStat(), cStat);
    EXPECT_TRUE(FileExists(nota.NomeArq)) << cStat;
  }
}

TEST_F(NFeNaSefaz, RecusaNuncaEhSucesso) {
  for (int cStat : {204, 539}) {
    NFe().NotasFiscais().Clear();
    NotaFiscal& nota = NovaVenda(1, 300 + cStat);
    Sefaz.QueueDocument(cStat);
    const std::string erro = Mensagem<EVexoDFeException>([&] { NFe().Enviar("7", false, true, false); });
    EXPECT_NE(erro.find("Rejeicao: Duplicidade de NF-e"), std::string::npos) << erro;
    // The refused status is in the error's text but not left on the note, which stays at 0 and can
    // be corrected and sent again.
    EXPECT_EQ(nota.cStat(), 0);
    EXPECT_FALSE(nota.Confirmada());
    EXPECT_EQ(Sefaz.DocumentStatus(nota.NumID()), 0);
  }
}

TEST_F(NFeNaSefaz, LoteRecusadoPeloSchema) {
  NotaFiscal& nota = NovaVenda();
  nota.NFe.pag.Clear();  // not validated here: the authority refuses it
  nota.Assinar();
  // Envia goes straight to the service. Enviar would validate the note first and stop it before
  // the authority saw it.
  const std::string erro = Mensagem<EVexoDFeException>([&] { NFe().WebServices().Envia("8", true); });
  EXPECT_EQ(erro, "Rejeicao: Falha no Schema XML do lote de NFe");
  EXPECT_EQ(Sefaz.SchemaFailures().size(), 1u);
  // The whole batch was refused, so cStat is the batch's status; there is no protocol for any
  // document.
  EXPECT_EQ(NFe().WebServices().Enviar.cStat, 225);
}

TEST_F(NFeNaSefaz, LoteMistoListaSoAsNaoConfirmadas) {
  NotaFiscal& primeira = NovaVenda(1, 401);
  NotaFiscal& segunda = NovaVenda(1, 402);
  // Queued statuses are used one per document, in the order of the batch: 401 gets 100 and 402
  // gets 539.
  Sefaz.QueueDocument(100);
  Sefaz.QueueDocument(539);
  // One confirmed note is enough here for true, although the other was refused. The refusals must
  // be looked for in each note or in Retorno.Msg.
  ASSERT_TRUE(NFe().Enviar("9", false, false, false));
  EXPECT_TRUE(primeira.Confirmada());
  EXPECT_TRUE(FileExists(primeira.NomeArq));
  // Unlike in the synchronous refusal above, the status stays on the note, but its XML is not
  // turned into an nfeProc.
  EXPECT_EQ(segunda.cStat(), 539);
  EXPECT_EQ(segunda.XMLOriginal().find("<nfeProc"), std::string::npos);
  EXPECT_EQ(NFe().WebServices().Retorno.Msg,
            "Nota(s) não confirmadas:\r\n402->539-Rejeicao: Duplicidade de NF-e com diferenca na Chave de Acesso\r\n");
}

// ============================================================ what the authority has not decided
TEST_F(NFeNaSefaz, TempoEsgotadoDepoisDoEnvioEhIndefinido) {
  NotaFiscal& nota = NovaVenda();
  NFe().Configuracoes().WebServices().SetTimeOut(500);
  NFe().SSL().CarregarCertificado();
  // The answer comes after 3000 ms and the component waits 500, so the wait ends with the request
  // already delivered.
  Sefaz.Server().Queue(CWsdl + "NFeAutorizacao4", SefazAnswer::Empty().After(std::chrono::milliseconds(3000)));
  try {
    NFe().Enviar("10", false, true, false);
    // FAIL records the failure and returns from the test; it does not throw, so the handler below
    // does not catch it.
    FAIL() << "nada levantado";
  } catch (const EVexoNFeSituacaoIndefinida& e) {
    // The exception carries the key, so the caller can ask for the note's situation instead of
    // sending it again blindly.
    EXPECT_EQ(e.Chave(), nota.NumID());
    EXPECT_NE(std::string(e.what()).find("Consulte a situação da NF-e " + nota.NumID()), std::string::npos);
  }
  EXPECT_FALSE(nota.Confirmada());
}

TEST_F(NFeNaSefaz, ConexaoDerrubadaDepoisDoEnvioEhIndefinida) {
  NovaVenda();
  // The connection closes without an answer, which does not tell whether the authority processed
  // the batch.
  Sefaz.Server().Queue(CWsdl + "NFeAutorizacao4", SefazAnswer::Dropped());
  EXPECT_THROW(NFe().Enviar("11", false, true, false), EVexoNFeSituacaoIndefinida);
}

TEST_F(NFeNaSefaz, RespostaIlegivelEhIndefinida) {
  NovaVenda();
  // Something answered, but not with an authorisation result, so the note may or may not be
  // registered.
  Sefaz.Server().Queue(CWsdl + "NFeAutorizacao4", SefazAnswer::Soap("<html>erro no balanceador</html>"));
  EXPECT_THROW(NFe().Enviar("12", false, true, false), EVexoNFeSituacaoIndefinida);
}

TEST_F(NFeNaSefaz, AindaEmProcessamentoDepoisDasTentativasEhIndefinido) {
  NotaFiscal& nota = NovaVenda();
  NFe().Configuracoes().WebServices().SetTentativas(2);
  // Two attempts lead to three queries, the first and two repeats. With only two of these answers
  // queued, the third query would get the normal result.
  for (int i = 0; i < 3; ++i) Sefaz.QueueReceipt(105);
  try {
    NFe().Enviar("13", false, false, false);
    FAIL() << "nada levantado";
  } catch (const EVexoNFeSituacaoIndefinida& e) {
    EXPECT_EQ(e.Chaves, std::vector<std::string>{nota.NumID()});
    // With the receipt the caller can repeat the query later without sending the batch again.
    EXPECT_EQ(e.Recibo, NFe().WebServices().Enviar.Recibo());
  }
  EXPECT_EQ(Pedidos("NFeRetAutorizacao4"), 3);
}

TEST_F(NFeNaSefaz, SemConexaoNaoEhIndefinido) {
  TStringList tabela;
  // Nothing is expected to listen on port 1 of the local machine, so the connection itself fails.
  // The QR code and consultation addresses stay in the table because the note's XML is built
  // before the send.
  tabela.SetText("[NFCe_SP_H]\r\nNfeAutorizacao_4.00=https://127.0.0.1:1/ws\r\nURL-QRCode=https://qr.exemplo\r\n"
                 "URL-ConsultaNFCe=https://consulta.exemplo\r\n");
  NFe().Configuracoes().WebServices().SetParams(tabela);
  NFe().LerParamsIni();
  NovaVenda();
  try {
    NFe().Enviar("14", false, true, false);
    // Handlers are tried in order, so the undecided type comes before the more general one, which
    // would otherwise hide the difference.
    FAIL() << "nada levantado";
  } catch (const EVexoNFeSituacaoIndefinida&) {
    FAIL() << "a request that never left is no undecided outcome";
  } catch (const EVexoDFeException& e) {
    EXPECT_NE(std::string(e.what()).find("Erro Interno: 7\r\n"), std::string::npos) << e.what();
  }
}

// A synchronous answer of the authority: processed, with the protocol of
// the key.
std::string RespostaSincrona(const std::string& Chave, const std::string& DigVal) {
  // The batch's status, 104, and the document's, 100, are separate fields. An empty DigVal leaves
  // the digVal element out altogether, so the digest does not come into play.
  return "<retEnviNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2</tpAmb><verAplic>X"
         "</verAplic><cStat>104</cStat><xMotivo>Lote processado</xMotivo><cUF>35</cUF><dhRecbto>2024-05-10T10:15:31"
         "-03:00</dhRecbto><protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>X</verAplic><chNFe>" +
         Chave + "</chNFe><dhRecbto>2024-05-10T10:15:31-03:00</dhRecbto><nProt>135240000000099</nProt>" +
         (DigVal.empty() ? "" : "<digVal>" + DigVal + "</digVal>") +
         "<cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe></retEnviNFe>";
}

TEST_F(NFeNaSefaz, ProtocoloDeOutraChaveEhIndefinido) {
  NovaVenda();
  // The key has the right length but belongs to no note of the batch. The answer says
  // "authorised", yet nothing is known about the note that was sent.
  Responder("NFeAutorizacao4", RespostaSincrona(std::string(44, '1'), ""));
  EXPECT_THROW(NFe().Enviar("15", false, true, false), EVexoNFeSituacaoIndefinida);
}

TEST_F(NFeNaSefaz, DigestDiferenteNaoEhAnexado) {
  NotaFiscal& nota = NovaVenda();
  // Signed first so that the key put into the prepared answer is the one the note will be sent
  // with.
  nota.Assinar();
  // Right key, wrong digest: the protocol refers to a different content, so the send raises and
  // the note keeps status 0.
  Responder("NFeAutorizacao4", RespostaSincrona(nota.NumID(), "AAAAAAAAAAAAAAAAAAAAAAAAAAA="));
  const std::string erro = Mensagem<EVexoDFeException>([&] { NFe().Enviar("16", false, true, false); });
  EXPECT_NE(erro.find("DigestValue do documento " + nota.NumID() + " não confere."), std::string::npos) << erro;
  EXPECT_EQ(nota.cStat(), 0);
}

// ============================================================ refusals before anything is sent
TEST_F(NFeNaSefaz, TamanhoDoLote) {
  EXPECT_EQ(Mensagem<EVexoDFeException>([&] { NFe().Enviar("1"); }), "ERRO: Nenhuma NF-e adicionada ao Lote");
  // One more than the 50 documents the layout allows in a batch.
  for (int i = 0; i < 51; ++i) NFe().NotasFiscais().Add();
  const std::string erro = Mensagem<EVexoDFeException>([&] { NFe().Enviar("1"); });
  EXPECT_TRUE(EndsStr("Quantidade atual: 51", erro)) << erro;
  // The count is checked before the first signature, so a batch that is too large leaves its notes
  // untouched.
  EXPECT_EQ(NFe().NotasFiscais().Items(0)->XMLOriginal(), "");  // nothing signed
  EXPECT_TRUE(Sefaz.Server().Journal().empty());
}

TEST_F(NFeNaSefaz, AmbienteDoDocumentoDiferenteDoConfigurado) {
  NotaFiscal& nota = NovaVenda();
  nota.NFe.Ide.tpAmb = taProducao;
  // Envia does not sign, so the note is signed here. The environment is then compared before
  // anything is sent.
  nota.Assinar();
  const std::string erro = Mensagem<EVexoDFeException>([&] { NFe().WebServices().Envia("17", true); });
  EXPECT_NE(erro.find("Ambiente do XML (tpAmb) é diferente do configurado no Componente"), std::string::npos);
  EXPECT_TRUE(Sefaz.Server().Journal().empty());
}

TEST_F(NFeNaSefaz, LoteAcimaDe500KBEhRecusado) {
  // A single note with the layout's maximum of 990 items passes the limit on documents but not the
  // one on size.
  NovaVenda(990);
  const std::string erro = Mensagem<EVexoDFeException>([&] { NFe().Enviar("18", false, true, false); });
  EXPECT_NE(erro.find("Tamanho do XML de Dados superior a 500 Kbytes. Tamanho atual: "), std::string::npos) << erro;
  EXPECT_TRUE(Sefaz.Server().Journal().empty());
}

// ============================================================ service status
TEST_F(NFeNaSefaz, StatusForaDeOperacaoEAjusteDaEspera) {
  NFe().Configuracoes().WebServices().AjustaAguardaConsultaRet = true;
  // Status 108 with an average time of 3 seconds: the adjustment turns tMed into a wait of 3000
  // milliseconds between receipt queries.
  Sefaz.SetStatus(108, 3);
  TNFeStatusServico& status = NFe().WebServices().StatusServico;
  // A paused service gives false and does not raise; the reason is in cStat and Msg.
  EXPECT_FALSE(status.Executar());
  EXPECT_EQ(status.cStat, 108);
  EXPECT_EQ(status.TMed, 3);
  EXPECT_EQ(NFe().Configuracoes().WebServices().AguardarConsultaRet, 3000u);
  EXPECT_EQ(status.Msg, "Servico Paralisado Momentaneamente (curto prazo)\r\n");
  const fake::SefazRequest pedido = Sefaz.Server().Journal().back();
  EXPECT_EQ(pedido.Header("SOAPAction"), "\"" + CWsdl + "NFeStatusServico4/nfeStatusServicoNF\"");
  EXPECT_EQ(pedido.Body.find("nfeCabecMsg"), std::string::npos);  // layout 4.00: no SOAP header
  // The component must be idle again after an unsuccessful query as well.
  EXPECT_EQ(NFe().Status(), stIdle);
}

TEST(StatusServico, HoraDaSefazVirtualCorrigidaForaDoHorarioDeVerao) {
  for (bool virtualSVAN : {true, false}) {
    nfeteste::TNFeConfigurada ambiente;
    TVexoNFe& nfe = ambiente.NFe;
    nfe.Configuracoes().Geral().SetModeloDF(moNFe);  // the virtual authorities serve the NF-e
    // The contingency form leads to the virtual authority and the normal one to the state's own,
    // so the loop runs the same answer with and without the correction.
    nfe.Configuracoes().Geral().FormaEmissao = virtualSVAN ? teSVCAN : teNormal;
    // An answer more than an hour ahead of the local clock. At 10:00 it says 11:10: from the
    // virtual authority this is read as 10:10, from the state's own it stays 11:10.
    const TDateTime adiantada = IncMinute(Now(), 70);
    std::string url;
    // The handler takes the place of the network: it must fill in the answer, the HTTP status and
    // the internal error, and it notes which address was chosen.
    nfe.OnTransmit = [&](const std::string&, const std::string& URL, const std::string&, const std::string&,
                         std::string& resposta, int& http, int& interno) {
      url = URL;
      http = 200;
      interno = 0;
      resposta = fake::SefazServer::Envelope(
          CWsdl + "NFeStatusServico4",
          "<retConsStatServ versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>X</verAplic><cStat>107</cStat><xMotivo>OK"
          "</xMotivo><cUF>35</cUF><dhRecbto>" +
              FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", adiantada) + "-03:00</dhRecbto><tMed>1</tMed></retConsStatServ>");
    };
    TNFeStatusServico& status = nfe.WebServices().StatusServico;
    ASSERT_TRUE(status.Executar());
    EXPECT_EQ(url.find("sefazvirtual.fazenda.gov.br") != std::string::npos, virtualSVAN);
    EXPECT_EQ(FormatDateTime("hh:nn", status.dhRecbto),
              FormatDateTime("hh:nn", virtualSVAN ? IncHour(adiantada, -1) : adiantada));
  }
}

}  // namespace
