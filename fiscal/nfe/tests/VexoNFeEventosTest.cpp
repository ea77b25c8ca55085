// After an NFC-e is issued: the protocol query, the cancellation and other
// events, and the voiding of numbers, against the fake tax authority; the
// saved processed events and voidings checked with xmllint and xmlsec1.
#include <gtest/gtest.h>

#include "fiscal/dfe/tests/MensagemTeste.h"
#include "fiscal/nfe/tests/NFeSefazTeste.h"

using fake::SefazAnswer;
using nfeteste::CWsdl;
using nfeteste::NFeNaSefaz;
using teste::Mensagem;

namespace {

const std::string CJustificativa = "VENDA CANCELADA A PEDIDO DO CLIENTE";

// Fixture for what happens to a document after its authorisation. Emitir goes through the real
// send, so the protocol, the saved file and the fake authority's own record agree before a test
// starts to cancel, query or void.
class NFeEmitida : public nfeteste::NFeNaSefaz {
protected:
  // An NFC-e authorised by the authority, loaded in the component.
  NotaFiscal& Emitir(int Numero = 123) {
    // The returned reference is to the note held by the component. After NotasFiscais().Clear() or
    // a query by key it must not be used, so tests that do either copy the key first.
    NotaFiscal& nota = NovaVenda(2, Numero);
    // EXPECT and not ASSERT, because the fatal macros of GoogleTest only work in functions that
    // return void. A failed send is recorded and the test goes on.
    EXPECT_TRUE(NFe().Enviar(std::to_string(Numero), false, true, false));
    return nota;
  }
  std::string PastaEventos() {
    return NFe().Configuracoes().Arquivos().GetPathEvento(teCancelamento, fake::TestCertificates::kShopCnpj);
  }
  // The files of a folder, by name.
  std::vector<std::string> Arquivos(const std::string& Pasta) {
    TStringList lista;
    FindFiles(PathWithDelim(Pasta) + "*.xml", lista, false);
    // Sorted so that the result does not depend on the order in which the file system lists the
    // folder.
    lista.Sort();
    return lista.List();
  }
};

// ============================================================ cancellation and protocol query
TEST_F(NFeEmitida, CancelamentoEConsultaDoProtocolo) {
  // With this setting on, a query that finds the document cancelled rewrites its saved file with
  // the cancellation's protocol. ConsultaSemAtualizarOXMLCancelado shows the result without it.
  NFe().Configuracoes().Geral().AtualizarXMLCancelado = true;
  NotaFiscal& nota = Emitir();
  const std::string chave = nota.NumID();
  const std::string autorizacao = nota.NFe.procNFe.nProt;

  ASSERT_TRUE(NFe().Cancelamento(CJustificativa, 7));
  const TInfEventoCollectionItem& evento = *NFe().EventoNFe().Evento.Items(0);
  // The Id is "ID", the event type 110111, the 44 digits of the key and the sequence in two
  // digits, "01" here. The saved file has the same name without the "ID".
  EXPECT_EQ(evento.InfEvento.id, "ID110111" + chave + "01");
  // The test never supplies this protocol: Cancelamento takes it from the loaded note.
  EXPECT_EQ(evento.InfEvento.detEvento.nProt, autorizacao);
  // Two levels of status: 135 is the answer to this event, while 128 below only says that the
  // batch was processed. A batch with 128 may still hold refused events.
  EXPECT_EQ(evento.RetInfEvento.cStat, 135);
  EXPECT_EQ(NFe().WebServices().EnvEvento.cStat, 128);
  EXPECT_EQ(ErroDeSchema(NFe().WebServices().EnvEvento.RetWS, "retEnvEvento_v1.00.xsd"), "");
  EXPECT_EQ(Sefaz.DocumentStatus(chave), 101);

  const std::string arquivo = evento.RetInfEvento.NomeArquivo;
  EXPECT_EQ(arquivo, PathWithDelim(PastaEventos()) + "110111" + chave + "01-procEventoNFe.xml");
  ASSERT_TRUE(FileExists(arquivo));
  EXPECT_EQ(ErroDeSchema(ReadFileBytes(arquivo), "procEventoCancNFe_v1.00.xsd"), "");
  EXPECT_EQ(ErroDeAssinatura(arquivo, "infEvento"), "");
  // The processed event in memory and the one on disk must be the same bytes, so a caller may use
  // either.
  EXPECT_EQ(evento.RetInfEvento.XML, ReadFileBytes(arquivo));

  // The query finds it cancelled, merges the event and keeps the
  // authorised document beside the one it rewrites.
  const std::string pastaNFe = ExtractFilePath(nota.NomeArq);
  // Must be read before the query, which rewrites the file under this same name. It is the
  // reference for the copy kept beside it.
  const std::string salvoNaAutorizacao = ReadFileBytes(nota.NomeArq);  // as the authorisation saved it
  ASSERT_TRUE(NFe().Consultar());
  TNFeConsulta& consulta = NFe().WebServices().Consulta;
  EXPECT_EQ(consulta.cStat, 101);
  EXPECT_EQ(ErroDeSchema(consulta.RetWS, "retConsSitNFe_v4.00.xsd"), "");
  EXPECT_EQ(consulta.procEventoNFe().Count(), 1);
  // After a cancellation the query holds two protocols: Protocolo is the cancellation's and
  // protNFe().nProt is still the authorisation's.
  EXPECT_EQ(consulta.Protocolo, evento.RetInfEvento.nProt);
  EXPECT_EQ(consulta.protNFe().nProt, autorizacao);
  EXPECT_EQ(nota.cStat(), 101);
  EXPECT_TRUE(nota.Cancelada());
  // The cancellation's number now stands directly before digVal, in the place in the document's
  // protocol where the authorisation's number was.
  EXPECT_NE(nota.XMLOriginal().find("<nProt>" + evento.RetInfEvento.nProt + "</nProt><digVal>"), std::string::npos);
  EXPECT_NE(nota.XMLOriginal().find("<cStat>101</cStat>"), std::string::npos);
  const std::string autorizada = ReadFileBytes(pastaNFe + chave + "-procNFe-autorizacao.xml");
  EXPECT_NE(autorizada.find("<nProt>" + autorizacao + "</nProt>"), std::string::npos);
  EXPECT_EQ(ErroDeSchema(autorizada, "procNFe_v4.00.xsd"), "");
  EXPECT_EQ(autorizada, salvoNaAutorizacao);
  EXPECT_EQ(ErroDeAssinatura(nota.NomeArq, "infNFe"), "");
  EXPECT_EQ(ErroDeSchema(ReadFileBytes(nota.NomeArq), "procNFe_v4.00.xsd"), "");
  EXPECT_TRUE(FileExists(pastaNFe + chave + "-NFeDFe.xml"));
  // The element is nested on purpose: an outer one with version 4.00 wraps each processed event as
  // it came.
  EXPECT_NE(consulta.RetNFeDFe.find("<procEventoNFe versao=\"4.00\"><procEventoNFe"), std::string::npos);

  // Queried again, the rewritten document is not taken for the authorised one.
  ASSERT_TRUE(NFe().Consultar());
  EXPECT_TRUE(nota.Cancelada());
  // The main file now says 101. If this second query copied it over the kept one, the authorised
  // document would be lost, so the kept file is compared with the bytes read before the first
  // query.
  EXPECT_EQ(ReadFileBytes(pastaNFe + chave + "-procNFe-autorizacao.xml"), salvoNaAutorizacao);
}

// The cancelled document is written again with the cancellation's time as
// the authority sent it (its "-03:00"), whatever zone the till is set to.
TEST_F(NFeEmitida, DocumentoCanceladoGuardaOFusoDaSefaz) {
  NFe().Configuracoes().Geral().AtualizarXMLCancelado = true;
  // The zone is fixed by hand at +02:00, five hours from the authority's -03:00, so a time
  // converted to the till's zone would differ from the one expected.
  NFe().Configuracoes().WebServices().TimeZoneConf.SetModoDeteccao(tzManual);
  NFe().Configuracoes().WebServices().TimeZoneConf.SetTimeZoneStr("+02:00");
  NotaFiscal& nota = Emitir();
  ASSERT_TRUE(NFe().Cancelamento(CJustificativa));
  const TRetInfEvento& registrado = NFe().EventoNFe().Evento.Items(0)->RetInfEvento;
  // Cut from the raw XML and not formatted from the parsed date, so the check below compares the
  // text that the authority sent.
  const std::string enviado = RetornarConteudoEntre(registrado.XML, "<dhRegEvento>", "</dhRegEvento>");
  ASSERT_TRUE(enviado.ends_with("-03:00")) << enviado;
  EXPECT_EQ(registrado.dhRegEventoUTC, "-03:00");

  ASSERT_TRUE(NFe().Consultar());
  ASSERT_EQ(NFe().WebServices().Consulta.cStat, 101);
  EXPECT_EQ(NFe().WebServices().Consulta.DhRecbtoUTC, "-03:00");
  const std::string reescrito = ReadFileBytes(nota.NomeArq);
  // Time and protocol number are searched for as one string, so both must come from the
  // cancellation and stand side by side in the same protocol.
  EXPECT_NE(reescrito.find("<dhRecbto>" + enviado + "</dhRecbto><nProt>" + registrado.nProt + "</nProt>"),
            std::string::npos)
      << reescrito;
  EXPECT_EQ(ErroDeSchema(reescrito, "procNFe_v4.00.xsd"), "");
}

// The setting is left as the fixture has it. The query itself still reports 101, but neither the
// note in memory nor its protocol number changes, and no second file appears.
TEST_F(NFeEmitida, ConsultaSemAtualizarOXMLCancelado) {
  NotaFiscal& nota = Emitir();
  const std::string autorizacao = nota.NFe.procNFe.nProt;
  ASSERT_TRUE(NFe().Cancelamento(CJustificativa));
  ASSERT_TRUE(NFe().Consultar());
  EXPECT_EQ(NFe().WebServices().Consulta.cStat, 101);
  // The authorisation's protocol is merged again: the document says 100.
  EXPECT_EQ(nota.cStat(), 100);
  EXPECT_EQ(nota.NFe.procNFe.nProt, autorizacao);
  EXPECT_FALSE(FileExists(ExtractFilePath(nota.NomeArq) + nota.NumID() + "-procNFe-autorizacao.xml"));
}

TEST_F(NFeEmitida, CancelamentoRecusadoLevantaOMotivoDoEvento) {
  NotaFiscal& nota = Emitir();
  const std::string antes = ReadFileBytes(nota.NomeArq);
  // The refusal is of the event alone: the batch around it still comes back with 128. The
  // exception therefore has to carry the event's reason and not the batch's.
  Sefaz.QueueEvent(573);
  const std::string erro = Mensagem<EVexoNFeException>([&] { NFe().Cancelamento(CJustificativa); });
  EXPECT_EQ(erro, "Rejeicao: Duplicidade de evento");
  EXPECT_EQ(NFe().WebServices().EnvEvento.cStat, 128);
  // A refused event gets no processed form, so nothing is saved in the events folder and the
  // authorised file keeps its bytes.
  EXPECT_EQ(NFe().EventoNFe().Evento.Items(0)->RetInfEvento.XML, "");
  EXPECT_EQ(ReadFileBytes(nota.NomeArq), antes);
  EXPECT_TRUE(Arquivos(PastaEventos()).empty());
  EXPECT_EQ(Sefaz.DocumentStatus(nota.NumID()), 100);
}

TEST_F(NFeEmitida, RespostasCasadasPorChaveTipoESequencia) {
  NotaFiscal& nota = Emitir();
  const std::string chave = nota.NumID();
  TInfEventoCollection& eventos = NFe().EventoNFe().Evento;
  eventos.Clear();
  // The two events have the same key and type and differ only in the sequence, so the sequence
  // alone can tell their answers apart.
  for (int sequencia : {1, 2}) {
    TInfEvento& evento = eventos.New()->InfEvento;
    evento.chNFe = chave;
    evento.tpEvento = teCancelamento;
    evento.nSeqEvento = sequencia;
    evento.dhEvento = Now();
    evento.detEvento.xJust = CJustificativa;
  }
  // The authority answers the second event first.
  auto infEvento = [&](int sequencia, int cStat, const std::string& xMotivo) {
    // Builds one event's answer. Only a registered event, 135, carries a protocol number; a
    // refused one is left without the tag.
    return "<retEvento versao=\"1.00\"><infEvento><tpAmb>2</tpAmb><verAplic>X</verAplic><cOrgao>35</cOrgao><cStat>" +
           std::to_string(cStat) + "</cStat><xMotivo>" + xMotivo + "</xMotivo><chNFe>" + chave +
           "</chNFe><tpEvento>110111</tpEvento><nSeqEvento>" + std::to_string(sequencia) +
           "</nSeqEvento><dhRegEvento>2024-05-10T11:00:01-03:00</dhRegEvento>" +
           (cStat == 135 ? "<nProt>135240000000777</nProt>" : "") + "</infEvento></retEvento>";
  };
  // The answer for sequence 2 comes first. Matching by position would give the first event the 573
  // and the second the 135, the reverse of what is checked below.
  Responder("NFeRecepcaoEvento4",
            "<retEnvEvento versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><idLote>3</idLote><tpAmb>2"
            "</tpAmb><verAplic>X</verAplic><cOrgao>35</cOrgao><cStat>128</cStat><xMotivo>Lote de Evento Processado"
            "</xMotivo>" +
                infEvento(2, 573, "Rejeicao: Duplicidade de evento") + infEvento(1, 135, "Evento registrado") +
                "</retEnvEvento>");
  // EnviarEvento returns true although one of the two events was refused, so a caller must look at
  // the cStat of each event.
  ASSERT_TRUE(NFe().EnviarEvento(3));
  EXPECT_EQ(eventos.Items(0)->RetInfEvento.cStat, 135);
  EXPECT_EQ(eventos.Items(0)->RetInfEvento.nProt, "135240000000777");
  EXPECT_EQ(ErroDeSchema(eventos.Items(0)->RetInfEvento.XML, "procEventoNFe_v1.00.xsd"), "");
  EXPECT_EQ(eventos.Items(1)->RetInfEvento.cStat, 573);
  EXPECT_EQ(eventos.Items(1)->RetInfEvento.XML, "");
}

TEST_F(NFeEmitida, LoteDeEventosRecusado) {
  Emitir();
  // This answer has no retEvento at all: the batch was refused as a whole. The reason raised is
  // then the batch's, and the event's own cStat stays at 0.
  Responder("NFeRecepcaoEvento4",
            "<retEnvEvento versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><idLote>0</idLote><tpAmb>2"
            "</tpAmb><verAplic>X</verAplic><cOrgao>35</cOrgao><cStat>215</cStat><xMotivo>Rejeicao: Falha no schema XML"
            "</xMotivo></retEnvEvento>");
  const std::string erro = Mensagem<EVexoNFeException>([&] { NFe().Cancelamento(CJustificativa); });
  EXPECT_EQ(erro, "Rejeicao: Falha no schema XML");
  EXPECT_EQ(NFe().WebServices().EnvEvento.cStat, 215);
  EXPECT_EQ(NFe().EventoNFe().Evento.Items(0)->RetInfEvento.cStat, 0);
}

TEST_F(NFeEmitida, EventoCompletadoPelasNotasCarregadas) {
  NotaFiscal& primeira = NovaVenda(2, 123);
  NotaFiscal& segunda = NovaVenda(2, 124);
  ASSERT_TRUE(NFe().Enviar("1", false, false, false));
  TInfEventoCollection& eventos = NFe().EventoNFe().Evento;
  eventos.Clear();
  TInfEvento& evento = eventos.New()->InfEvento;
  evento.tpEvento = teCancelamento;
  // The key is that of the second note, so values taken from the first loaded note, instead of the
  // one with this key, would fail the checks below.
  evento.chNFe = segunda.NumID();
  evento.dhEvento = Now();
  evento.detEvento.xJust = CJustificativa;
  ASSERT_TRUE(NFe().EnviarEvento(1));
  // Sequence, CNPJ and protocol were left out above. The send completes them in the caller's own
  // event object, which is why they can be read through the same reference.
  EXPECT_EQ(evento.nSeqEvento, 1);
  EXPECT_EQ(evento.CNPJ, segunda.NFe.Emit.CNPJCPF);
  EXPECT_EQ(evento.detEvento.nProt, segunda.NFe.procNFe.nProt);
  EXPECT_EQ(Sefaz.DocumentStatus(segunda.NumID()), 101);
  EXPECT_EQ(Sefaz.DocumentStatus(primeira.NumID()), 100);

  // 44 digits, the length of a real key, but matching neither loaded note. With notes loaded, an
  // event for another key is refused with an exception.
  evento.chNFe = std::string(43, '3') + "3";
  EXPECT_EQ(Mensagem<EVexoNFeException>([&] { NFe().EnviarEvento(1); }),
            "Não existe NFe com a chave [" + evento.chNFe + "] carregada");
}

TEST_F(NFeEmitida, CancelamentoSemProtocoloConsultaAntes) {
  const std::string chave = Emitir().NumID();
  // With no note loaded there is nowhere to copy the protocol from, so the send must first query
  // the authority by the key.
  NFe().NotasFiscais().Clear();
  TInfEvento& evento = NFe().EventoNFe().Evento.New()->InfEvento;
  evento.tpEvento = teCancelamento;
  evento.chNFe = chave;
  evento.CNPJ = fake::TestCertificates::kShopCnpj;
  evento.dhEvento = Now();
  evento.detEvento.xJust = CJustificativa;
  ASSERT_TRUE(NFe().EnviarEvento(1));
  // One query is enough, and the protocol it returns is written into the event before the batch
  // goes out.
  EXPECT_EQ(Pedidos("NFeConsultaProtocolo4"), 1);
  EXPECT_FALSE(evento.detEvento.nProt.empty());
}

TEST_F(NFeNaSefaz, LimitesDoLoteDeEventos) {
  EXPECT_EQ(Mensagem<EVexoDFeException>([&] { NFe().EnviarEvento(1); }), "ERRO: Nenhum Evento adicionado ao Lote");
  // The events are left empty, yet the error is about their number: the size of the batch is
  // checked before its contents. 21 is one more than the 20 that a batch may hold.
  for (int i = 0; i < 21; ++i) NFe().EventoNFe().Evento.New();
  EXPECT_TRUE(EndsStr("Quantidade atual: 21", Mensagem<EVexoDFeException>([&] { NFe().EnviarEvento(1); })));
  EXPECT_TRUE(Sefaz.Server().Journal().empty());
}

TEST_F(NFeNaSefaz, ManifestacaoVaiAoAmbienteNacional) {
  TInfEvento& evento = NFe().EventoNFe().Evento.New()->InfEvento;
  evento.tpEvento = teManifDestCiencia;
  // The issuer in the key is not the shop: a manifestation is made by the recipient about a
  // document of someone else.
  evento.chNFe = GerarChaveAcesso(35, EncodeDate(2024, 5, 10), "11222333000181", 1, 9, 1, 12345678, 55);
  evento.CNPJ = fake::TestCertificates::kShopCnpj;
  evento.dhEvento = Now();
  NFe().Configuracoes().Geral().SetModeloDF(moNFe);
  TStringList tabela;
  // Takes the addresses from the fake authority's table for model 55 in SP. LerParamsIni comes
  // after SetParams so that it reads the new table.
  tabela.SetText(Sefaz.ServicesTable("NFe", "SP"));
  NFe().Configuracoes().WebServices().SetParams(tabela);
  NFe().LerParamsIni();
  // The package has no schema of the manifestation's detail: the batch is
  // refused before it is sent, after its address was chosen.
  EXPECT_THROW(NFe().EnviarEvento(1), std::exception);
  // The table was asked for SP, yet the address is the national one under /an/: the type of the
  // event decides, not the state. Both values can be read after the exception because they are set
  // before the batch is refused.
  EXPECT_EQ(NFe().WebServices().EnvEvento.Layout, LayNFeEventoAN);
  EXPECT_NE(NFe().WebServices().EnvEvento.URL.find("/an/ws/NFeRecepcaoEvento4"), std::string::npos);
}

// ============================================================ protocol query alone
TEST_F(NFeEmitida, ConsultaDeChaveNaoCarregadaSalvaOsEventos) {
  const std::string chave = Emitir().NumID();
  NFe().Cancelamento(CJustificativa);
  // Querying by a key discards the loaded notes, hence the count of 0 below.
  ASSERT_TRUE(NFe().Consultar(chave, true));
  EXPECT_EQ(NFe().NotasFiscais().Count(), 0);
  EXPECT_EQ(NFe().WebServices().Consulta.cStat, 101);
  const std::vector<std::string> arquivos = Arquivos(PastaEventos());
  // The cancellation and the query give the event the same name, so the folder ends with one file
  // and not two.
  ASSERT_EQ(arquivos.size(), 1u);
  EXPECT_EQ(arquivos[0], "110111" + chave + "01-procEventoNFe.xml");
}

TEST_F(NFeNaSefaz, NomeDeArquivoVindoDaRespostaEConferido) {
  const std::string chave = GerarChaveAcesso(35, EncodeDate(2024, 5, 10), fake::TestCertificates::kShopCnpj, 1, 998,
                                             1, 12345678, 65);
  // The event's Id gives the name of the file to save, without its "ID". This one contains "../"
  // steps, so the name would lead out of the events folder; the query must raise an error instead
  // of saving it.
  Responder(
      "NFeConsultaProtocolo4",
          "<retConsSitNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2</tpAmb><verAplic>X"
          "</verAplic><cStat>101</cStat><xMotivo>Cancelamento de NF-e homologado</xMotivo><cUF>35</cUF><dhRecbto>"
          "2024-05-10T11:00:01-03:00</dhRecbto><chNFe>" +
              chave +
              "</chNFe><procEventoNFe versao=\"1.00\"><evento versao=\"1.00\"><infEvento Id=\"ID../../../../../../tmp/"
              "quorsys-invasor-xxxxxxxxxxxxxxxxxxxxxx\"><tpEvento>110111</tpEvento></infEvento></evento>"
              "</procEventoNFe></retConsSitNFe>");
  EXPECT_NE(Mensagem<EVexoDFeException>([&] { NFe().Consultar(chave, true); })
                .find("Identificador de evento inválido na resposta da SEFAZ: ../"),
            std::string::npos);
  // The file that the Id would have named, had it been used as it came.
  EXPECT_FALSE(FileExists("/tmp/quorsys-invasor-xxxxxxxxxxxxxxxxxxxxxx-procEventoNFe.xml"));
}

TEST_F(NFeNaSefaz, ConsultaDeChaveDesconhecidaEChaveInvalida) {
  const std::string chave = GerarChaveAcesso(35, EncodeDate(2024, 5, 10), fake::TestCertificates::kShopCnpj, 1, 999,
                                             1, 12345678, 65);
  TNFeConsulta& consulta = NFe().WebServices().Consulta;
  consulta.SetNFeChave(chave);
  // A key unknown to the authority is an ordinary answer: Executar returns false and leaves the
  // code and reason to be read, without an exception. A malformed key, such as "123" below, raises
  // as soon as it is set.
  EXPECT_FALSE(consulta.Executar());
  EXPECT_EQ(consulta.cStat, 217);
  EXPECT_EQ(consulta.Msg, "Rejeicao: NF-e nao consta na base de dados da SEFAZ");
  EXPECT_EQ(Mensagem<EVexoNFeException>([&] { consulta.SetNFeChave("123"); }), "Chave \"123\" inválida.");
  // The overload without a key works on the loaded notes, and here there are none.
  EXPECT_EQ(Mensagem<EVexoDFeException>([&] { NFe().Consultar(); }),
            "ERRO: Nenhuma Nota Fiscal Eletrônica ou Chave Informada!");
}

// ============================================================ cancellation by substitution
// An NFC-e replaced by the offline-contingency NFC-e of the same sale: the
// event 110112 names the substitute, which must be an authorised
// contingency NFC-e of the same total.
TEST_F(NFeEmitida, CancelamentoPorSubstituicao) {
  const std::string chave = Emitir(123).NumID();
  // Copied before the notes are cleared, because the event below must bring the protocol itself:
  // no note is loaded by then to complete it.
  const std::string protocolo = NFe().NotasFiscais()[0]->NFe.procNFe.nProt;
  NFe().NotasFiscais().Clear();
  // Three documents take part: 123 is the one to cancel, 125 is issued online and 124 in
  // contingency. Clearing the notes between them keeps an earlier one out of the next send.
  const std::string normal = Emitir(125).NumID();
  NFe().NotasFiscais().Clear();
  // Contingency is set twice, in the configuration and in the note's own tpEmis, with the time and
  // reason of the contingency.
  NFe().Configuracoes().Geral().FormaEmissao = teOffLine;
  NotaFiscal& contingencia = NovaVenda(2, 124);
  contingencia.NFe.Ide.tpEmis = teOffLine;
  contingencia.NFe.Ide.dhCont = Now();
  contingencia.NFe.Ide.xJust = "SEM COMUNICACAO COM A SEFAZ NO MOMENTO DA VENDA";
  ASSERT_TRUE(NFe().Enviar("124", false, true, false));
  const std::string substituta = contingencia.NumID();
  ASSERT_EQ(Sefaz.DocumentStatus(substituta), 100);
  NFe().NotasFiscais().Clear();

  // Sends one substitution event and returns the event's own code, not the batch's. The list is
  // cleared first, so the second call does not send the refused event again. EnviarEvento does not
  // raise for the refused event, unlike Cancelamento, and so 690 can be read here.
  auto substitui = [&](const std::string& referencia) {
    TInfEventoCollection& eventos = NFe().EventoNFe().Evento;
    eventos.Clear();
    TInfEvento& evento = eventos.New()->InfEvento;
    evento.CNPJ = fake::TestCertificates::kShopCnpj;
    evento.chNFe = chave;
    evento.dhEvento = Now();
    evento.tpEvento = teCancSubst;
    evento.detEvento.cOrgaoAutor = 35;
    evento.detEvento.verAplic = "Quorsys";
    evento.detEvento.nProt = protocolo;
    evento.detEvento.xJust = "VENDA CONCLUIDA COM A NFC-E EM CONTINGENCIA";
    evento.detEvento.chNFeRef = referencia;
    NFe().EnviarEvento(1);
    return NFe().WebServices().EnvEvento.EventoRetorno().retEvento[0]->RetInfEvento.cStat;
  };
  // A substitute issued online is refused.
  EXPECT_EQ(substitui(normal), 690);
  // The refusal left the original authorised, so the next attempt starts from the same state.
  EXPECT_EQ(Sefaz.DocumentStatus(chave), 100);
  EXPECT_EQ(substitui(substituta), 135);
  // Only the original is cancelled; the substitute stays authorised, as the sale must keep one
  // valid document.
  EXPECT_EQ(Sefaz.DocumentStatus(chave), 101);
  EXPECT_EQ(Sefaz.DocumentStatus(substituta), 100);
  EXPECT_TRUE(Sefaz.SchemaFailures().empty());
  const std::string arquivo = NFe().EventoNFe().Evento.Items(0)->RetInfEvento.NomeArquivo;
  ASSERT_TRUE(FileExists(arquivo));
  EXPECT_EQ(ErroDeSchema(ReadFileBytes(arquivo), "procEventoCancSubst_v1.00.xsd"), "");
}

// ============================================================ number voiding
TEST_F(NFeNaSefaz, InutilizacaoDeFaixa) {
  const std::string justificativa = "NUMERACAO PULADA POR FALHA DO SISTEMA";
  ASSERT_TRUE(NFe().Inutilizar(fake::TestCertificates::kShopCnpj, justificativa, 2024, 1, 10, 12));
  TNFeInutilizacao& inutilizacao = NFe().WebServices().Inutilizacao;
  EXPECT_EQ(inutilizacao.cStat, 102);
  // The Id is "ID", state 35, year 24, the 14 digits of the CNPJ, model 65, series 001 and the
  // first and last numbers in nine digits each, 000000010 and 000000012.
  EXPECT_EQ(inutilizacao.ID, std::string("ID3524") + fake::TestCertificates::kShopCnpj + "65001000000010000000012");
  EXPECT_FALSE(inutilizacao.Protocolo.empty());
  EXPECT_EQ(ErroDeSchema(inutilizacao.RetWS, "retInutNFe_v4.00.xsd"), "");
  const std::string arquivo = inutilizacao.NomeArquivo;
  // The file is named by the digits of the Id alone, so the same range of the same year gives the
  // same name again.
  EXPECT_EQ(ExtractFileName(arquivo), OnlyNumber(inutilizacao.ID) + "-procInutNFe.xml");
  ASSERT_TRUE(FileExists(arquivo));
  EXPECT_EQ(ErroDeSchema(ReadFileBytes(arquivo), "procInutNFe_v4.00.xsd"), "");
  EXPECT_EQ(ErroDeAssinatura(arquivo, "infInut"), "");

  // The saved voiding read back: request, signature and answer.
  TinutNFe lida;
  ASSERT_TRUE(lida.LerXML(arquivo));
  EXPECT_EQ(lida.ID, inutilizacao.ID);
  EXPECT_EQ(lida.nNFFin, 12);
  EXPECT_EQ(lida.xJust, justificativa);
  EXPECT_FALSE(lida.signature.SignatureValue.empty());
  EXPECT_EQ(lida.RetInutNFe.cStat, 102);
  EXPECT_EQ(lida.RetInutNFe.nProt, inutilizacao.Protocolo);

  // The same range again: refused, its processed form kept all the same.
  DeleteFile(arquivo);
  EXPECT_EQ(Mensagem<EVexoDFeException>(
                [&] { NFe().Inutilizar(fake::TestCertificates::kShopCnpj, justificativa, 24, 1, 10, 12); }),
            "Rejeicao: Ja existe pedido de Inutilizacao com a mesma faixa de inutilizacao");
  EXPECT_EQ(inutilizacao.cStat, 563);
  EXPECT_TRUE(FileExists(arquivo));
}

TEST_F(NFeNaSefaz, InutilizacaoRecusada) {
  // A refusal with 241 leaves no processed form, unlike the 563 of a repeated range in the test
  // above.
  Sefaz.QueueVoiding(241);
  const std::string justificativa = "NUMERACAO PULADA POR FALHA DO SISTEMA";
  EXPECT_EQ(Mensagem<EVexoDFeException>(
                [&] { NFe().Inutilizar(fake::TestCertificates::kShopCnpj, justificativa, 2024, 1, 20, 21); }),
            "Rejeicao: Um numero da faixa ja foi utilizado");
  EXPECT_TRUE(NFe().WebServices().Inutilizacao.XML_ProcInutNFe.empty());

  // The count of requests before the two calls below. Both must fail on the local checks, so the
  // journal may not grow.
  const int antes = static_cast<int>(Sefaz.Server().Journal().size());
  // Only the last digit is wrong: 11222333000181 has the right check digits.
  EXPECT_EQ(Mensagem<EVexoNFeException>([&] { NFe().Inutilizar("11222333000182", justificativa, 2024, 1, 1, 2); }),
            "CNPJ: 11222333000182, inválido.");
  EXPECT_EQ(Mensagem<EVexoDFeException>(
                [&] { NFe().Inutilizar(fake::TestCertificates::kShopCnpj, "  curta  ", 2024, 1, 1, 2); }),
            "A Justificativa para Inutilização de numeração da Nota Fiscal Eletronica deve ter no minimo 15 caracteres");
  EXPECT_EQ(static_cast<int>(Sefaz.Server().Journal().size()), antes);
}

TEST_F(NFeEmitida, NumeroDeNotaAutorizadaNaoEInutilizado) {
  // Number 30 lies inside the range 29 to 31. One used number is enough to refuse the whole range,
  // although 29 and 31 are free.
  Emitir(30);
  EXPECT_EQ(Mensagem<EVexoDFeException>([&] {
              NFe().Inutilizar(fake::TestCertificates::kShopCnpj, "NUMERACAO PULADA POR FALHA DO SISTEMA",
                               2024, 1, 29, 31);
            }),
            "Rejeicao: Um numero da faixa ja foi utilizado");
  // Number 31 can still be voided alone, which shows that the refused range was not voided in
  // part.
  ASSERT_TRUE(NFe().Inutilizar(fake::TestCertificates::kShopCnpj, "NUMERACAO PULADA POR FALHA DO SISTEMA",
                               2024, 1, 31, 31));
}

// Builds the request without the component or the server: the Id, the year in two digits and the
// alerts all come from GerarXML.
TEST(InutNFe, IdentificadorEAlertas) {
  TinutNFe inutilizacao;
  inutilizacao.cUF = 35;
  inutilizacao.ano = 2022;
  inutilizacao.CNPJ = fake::TestCertificates::kShopCnpj;
  inutilizacao.modelo = 65;
  inutilizacao.serie = 1;
  inutilizacao.nNFIni = 10;
  inutilizacao.nNFFin = 12;
  inutilizacao.xJust = "NUMERACAO PULADA POR FALHA DO SISTEMA";
  inutilizacao.Versao = "4.00";
  EXPECT_TRUE(inutilizacao.GerarXML()) << inutilizacao.Gerador.ListaDeAlertas.Text();
  const std::string id = inutilizacao.ID;
  EXPECT_EQ(id, std::string("ID3522") + fake::TestCertificates::kShopCnpj + "65001000000010000000012");
  EXPECT_EQ(id.size(), 43u);
  EXPECT_NE(inutilizacao.Gerador.ArquivoFormatoXML.find("<ano>22</ano>"), std::string::npos);
  // The year may be given as 2022 or 22. Both are written as 22 and give the same Id.
  inutilizacao.ano = 22;
  inutilizacao.GerarXML();
  EXPECT_EQ(inutilizacao.ID, id);

  inutilizacao.nNFFin = 9;  // below the first number: an alert, written all the same
  // An alert makes GerarXML return false but does not raise, so a caller has to check the result
  // or the list of alerts.
  EXPECT_FALSE(inutilizacao.GerarXML());
  EXPECT_NE(inutilizacao.Gerador.ListaDeAlertas.Text().find("O numero final não pode ser menor que o inicial"),
            std::string::npos);

  // Mato Grosso accepts a CPF, written as such and padded in the Id.
  TinutNFe produtor;
  produtor.cUF = 51;
  produtor.ano = 24;
  produtor.CNPJ = "12345678909";
  produtor.modelo = 55;
  produtor.serie = 1;
  produtor.nNFIni = produtor.nNFFin = 5;
  produtor.xJust = "NUMERACAO PULADA POR FALHA DO SISTEMA";
  produtor.GerarXML();
  // The first six characters are "ID", the state and the year. The next 14 are the CNPJ field,
  // where the 11 digits of a CPF get three zeros in front.
  EXPECT_EQ(produtor.ID.substr(6, 14), "00012345678909");
  EXPECT_NE(produtor.Gerador.ArquivoFormatoXML.find("<CPF>12345678909</CPF>"), std::string::npos);
}

}  // namespace
