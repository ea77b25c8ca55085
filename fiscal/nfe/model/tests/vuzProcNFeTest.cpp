// The processed document nfeProc: from texts, from answer files and from the
// protocol fields.
#include "fiscal/nfe/model/vuzProcNFe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fiscal/dfe/vuzAuxiliar.h"
#include "fiscal/nfe/model/tests/NFeTeste.h"
#include "platform/SysUtils.h"

namespace {

// The leading 35 is the state code, which DeslocamentoPorVersaoEPorEstado relies on to expect
// -03:00 when verAplic names no state.
const std::string CChave = "35240111222333000181650010000000011123456780";
// The note as a file holds it, with a declaration and line breaks around the element. The expected
// documents contain CNFeElemento alone, so these tests also prove that the declaration and both
// line breaks are dropped.
const std::string CNota = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                          "<infNFe versao=\"4.00\" Id=\"NFe" + CChave + "\"><ide/></infNFe></NFe>\r\n";
// Must stay equal, byte for byte, to the element inside CNota: one is written to disk and the
// other is what the result is compared with.
const std::string CNFeElemento = "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" Id=\"NFe" +
                                 CChave + "\"><ide/></infNFe></NFe>";
const std::string CDeclaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
const std::string CAbertura = "<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">";

// Rebuilds the full alert line, so the tests check id, tag, description and message together.
// Alerta("XR04", "NFE", "NFE", "Arquivo não encontrado") gives "TAG: ID:XR04/NFE(NFE) - Arquivo
// não encontrado."
std::string Alerta(const std::string& id, const std::string& tag, const std::string& descricao,
                   const std::string& msg) {
  return "TAG: ID:" + id + "/" + tag + "(" + descricao + ") - " + msg + ".";
}

// The tests compare the whole list, so an extra alert or a changed order fails as much as a
// missing one.
std::vector<std::string> Alertas(const TProcNFe& p) { return p.Gerador.ListaDeAlertas.List(); }

// The protocol fields of an authorised note, offsets by the state rule.
class ProcNFeCampos : public ::testing::Test {
protected:
  // googletest builds a new fixture for each TEST_F, so what one test changes in Proc does not
  // reach the next.
  void SetUp() override {
    // The expected offsets are literals in the tests, so the detection mode is set here and not
    // left at its default.
    Fusos.SetModoDeteccao(tzVUZ);
    Proc.Gerador.TimeZoneConf = &Fusos;
    Proc.XML_NFe.clear();
    Proc.tpAmb = taHomologacao;
    Proc.verAplic = "SP_NFE_PL009_V4";
    // The value carries no offset of its own. With dhRecbtoUTC left empty, the offset has to come
    // from the version and the state.
    Proc.dhRecbto = EncodeDateTime(2024, 1, 15, 10, 30, 5, 0);
    Proc.nProt = "135240000000001";
    Proc.digVal = "vFL68WETQ+mvj1aJAMDx+oVi928=";
    Proc.cStat = 100;
    Proc.xMotivo = "Autorizado o uso da NF-e";
    Proc.Versao = "4.00";
  }

  // The protocol built from the own fields with the note of CNota.
  std::string Protocolo() {
    // The folder is local, so each call gets a new one and has to set PathNFe and write the note
    // again.
    NFeTeste::TPastaTemporaria pasta;
    Proc.PathNFe = pasta.Arquivo("nota.xml");
    WriteFileBytes(Proc.PathNFe, CNota);
    // Tests call this several times on the same Proc. Texts already present are used as given, so
    // a protocol left from the previous call could hide the change in the fields.
    Proc.XML_NFe.clear();
    Proc.XML_prot.clear();
    // EXPECT and not ASSERT, because a fatal assertion can only be used in a function returning
    // void.
    EXPECT_TRUE(Proc.GerarXML()) << Proc.Gerador.ListaDeAlertas.Text();
    return Proc.XML_prot;
  }

  // Declared before Proc and so destroyed after it: Proc.Gerador keeps the address of this object.
  TTimeZoneConf Fusos;
  TProcNFe Proc;
};

TEST(ProcNFe, DosTextosMontaONfeProc) {
  TProcNFe p;
  p.Versao = "4.00";
  // Not a key on purpose: with both texts given, chNFe must be neither derived from the note nor
  // checked.
  p.chNFe = "fica como está";
  // The text around the element must be cut off, which the exact comparison below confirms.
  p.XML_NFe = "lixo antes " + CNFeElemento + " lixo depois";
  p.XML_prot = "<protNFe versao=\"4.00\"><infProt/></protNFe>";
  ASSERT_TRUE(p.GerarXML());
  EXPECT_EQ(p.Gerador.ArquivoFormatoXML,
            CDeclaracao + CAbertura + CNFeElemento + "<protNFe versao=\"4.00\"><infProt/></protNFe></nfeProc>");
  EXPECT_EQ(p.chNFe, "fica como está");
}

// Nothing to write is a failure, with its reason, never a success.
TEST(ProcNFe, SemProtocoloOuSemNotaNadaEscreveEFalha) {
  TProcNFe p;
  // A failed call must leave the earlier output as it was, not empty it.
  p.Gerador.ArquivoFormatoXML = "anterior";
  p.XML_NFe = CNFeElemento;
  EXPECT_FALSE(p.GerarXML());
  EXPECT_EQ(p.Gerador.ArquivoFormatoXML, "anterior");
  EXPECT_EQ(Alertas(p), std::vector<std::string>{Alerta("XR01", "PROTOCOLO", "PROTOCOLO", "Nenhum valor informado")});

  TProcNFe semNFe;
  // A text that is present but holds no NFe element counts as no note at all, and gives the same
  // alert as an absent value.
  semNFe.XML_NFe = "<outra/>";
  semNFe.XML_prot = "<protNFe/>";
  EXPECT_FALSE(semNFe.GerarXML());
  EXPECT_EQ(semNFe.Gerador.ArquivoFormatoXML, "");
  EXPECT_EQ(Alertas(semNFe), std::vector<std::string>{Alerta("XR01", "NFE", "NFE", "Nenhum valor informado")});
}

TEST(ProcNFe, ArquivosAusentesDaoAlertas) {
  NFeTeste::TPastaTemporaria pasta;
  TProcNFe p;
  p.PathNFe = pasta.Arquivo("nao-existe.xml");
  EXPECT_FALSE(p.GerarXML());
  // The failures add up instead of stopping at the first: the note's file is missing, then no key
  // can be had from it, then no answer file was named.
  EXPECT_EQ(Alertas(p), (std::vector<std::string>{
                            Alerta("XR04", "NFE", "NFE", "Arquivo não encontrado"),
                            Alerta("XR01", "ID/NFE", "Numero da chave da NFe", "Nenhum valor informado"),
                            Alerta("XR06", "RECIBO/SITUAÇÃO", "RECIBO/SITUAÇÃO", "Arquivo não encontrado"),
                        }));
  EXPECT_EQ(p.Gerador.ArquivoFormatoXML, "");

  // Now the note exists, so the single alert left is about the receipt's answer, whose path is set
  // but whose file is not written.
  TProcNFe recibo;
  recibo.PathNFe = pasta.Arquivo("nota.xml");
  WriteFileBytes(recibo.PathNFe, CNota);
  recibo.PathRetConsReciNFe = pasta.Arquivo("recibo.xml");
  EXPECT_FALSE(recibo.GerarXML());
  EXPECT_EQ(Alertas(recibo), std::vector<std::string>{Alerta("XR06", "PROTOCOLO", "PROTOCOLO", "Arquivo não encontrado")});

  TProcNFe situacao;
  // The same case through the other path. The tag, SITUAÇÃO instead of PROTOCOLO, tells which
  // answer was missing.
  situacao.PathNFe = recibo.PathNFe;
  situacao.PathRetConsSitNFe = pasta.Arquivo("situacao.xml");
  EXPECT_FALSE(situacao.GerarXML());
  EXPECT_EQ(Alertas(situacao), std::vector<std::string>{Alerta("XR06", "SITUAÇÃO", "SITUAÇÃO", "Arquivo não encontrado")});
}

TEST_F(ProcNFeCampos, ProtocoloDosCampos) {
  const std::string protocolo = Protocolo();
  // taHomologacao goes out as 2, and the Id is "ID" followed by nProt. With cMsg and xMsg unset,
  // neither element appears.
  EXPECT_EQ(protocolo,
            "<protNFe versao=\"4.00\"><infProt Id=\"ID135240000000001\"><tpAmb>2</tpAmb>"
            "<verAplic>SP_NFE_PL009_V4</verAplic><chNFe>" + CChave + "</chNFe>"
            "<dhRecbto>2024-01-15T10:30:05-03:00</dhRecbto><nProt>135240000000001</nProt>"
            "<digVal>vFL68WETQ+mvj1aJAMDx+oVi928=</digVal><cStat>100</cStat>"
            "<xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe>");
  EXPECT_EQ(Proc.chNFe, CChave);  // taken from the note
  EXPECT_EQ(Proc.Gerador.ArquivoFormatoXML,
            CDeclaracao + CAbertura + CNFeElemento + protocolo + "</nfeProc>");
}

TEST_F(ProcNFeCampos, IdDoProtocoloEMensagem) {
  // A number that already carries the prefix must not get it twice.
  Proc.nProt = "ID135240000000001";
  Proc.cMsg = 200;
  Proc.xMsg = "Aviso";
  const std::string protocolo = Protocolo();
  EXPECT_NE(protocolo.find("<infProt Id=\"ID135240000000001\">"), std::string::npos);
  EXPECT_NE(protocolo.find("<cMsg>200</cMsg><xMsg>Aviso</xMsg>"), std::string::npos);
}

// The texts of the protocol go out escaped.
TEST_F(ProcNFeCampos, TextosEscapados) {
  // Quotation marks are escaped too, though in element text XML does not require it; accented
  // letters pass unchanged.
  Proc.xMotivo = "Rejeição: <a> & \"b\"";
  const std::string protocolo = Protocolo();
  EXPECT_NE(protocolo.find("<xMotivo>Rejeição: &lt;a&gt; &amp; &quot;b&quot;</xMotivo>"), std::string::npos)
      << protocolo;
}

TEST_F(ProcNFeCampos, DeslocamentoPorVersaoEPorEstado) {
  Proc.Versao = "2.00";
  EXPECT_NE(Protocolo().find("<dhRecbto>2024-01-15T10:30:05</dhRecbto>"), std::string::npos);
  // An empty version is written as an empty attribute and, like 2.00, leaves the offset out.
  Proc.Versao = "";
  const std::string semVersao = Protocolo();
  EXPECT_NE(semVersao.find("<dhRecbto>2024-01-15T10:30:05</dhRecbto>"), std::string::npos);
  EXPECT_NE(semVersao.find("<protNFe versao=\"\">"), std::string::npos);
  Proc.Versao = "3.10";
  EXPECT_NE(Protocolo().find("<dhRecbto>2024-01-15T10:30:05-03:00</dhRecbto>"), std::string::npos);

  // "SV" names no state: the key's state (35, São Paulo) decides.
  Proc.Versao = "4.00";
  Proc.verAplic = "SVRS202401";
  EXPECT_NE(Protocolo().find("-03:00</dhRecbto>"), std::string::npos);
  // The first two letters, AM, name a state and win over the key's 35, so the offset becomes
  // -04:00.
  Proc.verAplic = "AM_NFE";
  EXPECT_NE(Protocolo().find("<dhRecbto>2024-01-15T10:30:05-04:00</dhRecbto>"), std::string::npos);

  // An offset read with the value is written back as it was.
  Proc.dhRecbtoUTC = "-02:00";
  EXPECT_NE(Protocolo().find("<dhRecbto>2024-01-15T10:30:05-02:00</dhRecbto>"), std::string::npos);
}

TEST(ProcNFe, RespostaDaSituacao) {
  // The answer carries both a protocol and an infCanc, so the cStat put in place of %s is all that
  // differs between the two cases.
  const std::string S =
      "<retConsSitNFe versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>SP_NFE</verAplic><cStat>%s</cStat>"
      "<xMotivo>Motivo</xMotivo><cUF>35</cUF><chNFe>" + CChave + "</chNFe>"
      "<protNFe versao=\"4.00\"><infProt><dhRecbto>2024-01-15T10:30:05-03:00</dhRecbto>"
      "<nProt>135240000000001</nProt><digVal>DV</digVal></infProt></protNFe>"
      "<infCanc><dhRecbto>2024-01-16T08:00:00-03:00</dhRecbto><nProt>135240000000099</nProt></infCanc>"
      "</retConsSitNFe>";
  NFeTeste::TPastaTemporaria pasta;
  const std::string nota = pasta.Arquivo("nota.xml");
  WriteFileBytes(nota, CNota);

  // The file name includes cStat, so both answers can stand in the same folder.
  const auto Montar = [&](const std::string& cStat) {
    TProcNFe p;
    p.Versao = "4.00";
    p.PathNFe = nota;
    p.PathRetConsSitNFe = pasta.Arquivo("sit-" + cStat + ".xml");
    std::string texto = S;
    texto.replace(texto.find("%s"), 2, cStat);
    WriteFileBytes(p.PathRetConsSitNFe, texto);
    EXPECT_TRUE(p.GerarXML()) << p.Gerador.ListaDeAlertas.Text();
    return p.XML_prot;
  };
  // The inner infProt has no Id, tpAmb, verAplic, chNFe, cStat or xMotivo. The result takes these
  // values from the outer answer and builds the Id from nProt.
  EXPECT_EQ(Montar("100"),
            "<protNFe versao=\"4.00\"><infProt Id=\"ID135240000000001\"><tpAmb>2</tpAmb><verAplic>SP_NFE</verAplic>"
            "<chNFe>" + CChave + "</chNFe><dhRecbto>2024-01-15T10:30:05-03:00</dhRecbto>"
            "<nProt>135240000000001</nProt><digVal>DV</digVal><cStat>100</cStat><xMotivo>Motivo</xMotivo>"
            "</infProt></protNFe>");
  // With 101 the date, the number and the Id come from infCanc: the number ends in 099, not 001.
  const std::string cancelada = Montar("101");
  EXPECT_NE(cancelada.find("<infProt Id=\"ID135240000000099\">"), std::string::npos);
  EXPECT_NE(cancelada.find("<dhRecbto>2024-01-16T08:00:00-03:00</dhRecbto><nProt>135240000000099</nProt>"),
            std::string::npos);
}

std::string ProtNFe(const std::string& chave, const std::string& nProt) {
  return "<protNFe versao=\"4.00\"><infProt><chNFe>" + chave + "</chNFe><nProt>" + nProt +
         "</nProt></infProt></protNFe>";
}

TEST(ProcNFe, RespostaDoRecibo) {
  NFeTeste::TPastaTemporaria pasta;
  const std::string outra = "35240111222333000181650010000000021123456781";
  const std::string recibo = pasta.Arquivo("recibo.xml");
  // The wanted element comes last, after one of another note without a number and one with a
  // number. The spaces and line breaks around it must not reach XML_prot.
  WriteFileBytes(recibo, "<retConsReciNFe>\r\n" + ProtNFe(outra, "") + "\r\n" + ProtNFe(outra, "135240000000002") +
                             "\r\n" + ProtNFe(CChave, "135240000000003") + "  \r\n</retConsReciNFe>\r\n");
  const std::string nota = pasta.Arquivo("nota.xml");
  WriteFileBytes(nota, CNota);

  // The two elements before are alerts, cleared when the note's is found.
  TProcNFe p;
  p.PathNFe = nota;
  p.PathRetConsReciNFe = recibo;
  ASSERT_TRUE(p.GerarXML()) << p.Gerador.ListaDeAlertas.Text();
  // The element is taken over as it stands, without an Id being added, and its number is also read
  // into nProt.
  EXPECT_EQ(p.XML_prot, ProtNFe(CChave, "135240000000003"));
  EXPECT_EQ(p.nProt, "135240000000003");

  // A protocol number set beforehand does not take another note's element.
  TProcNFe comNumero;
  comNumero.PathNFe = nota;
  comNumero.PathRetConsReciNFe = recibo;
  comNumero.nProt = "135240000000002";
  ASSERT_TRUE(comNumero.GerarXML());
  EXPECT_EQ(comNumero.XML_prot, ProtNFe(CChave, "135240000000003"));

  // No element of the note: one alert per element.
  TProcNFe semNota;
  semNota.PathNFe = nota;
  semNota.PathRetConsReciNFe = pasta.Arquivo("outro.xml");
  // A bare element, with no retConsReciNFe around it, is still examined.
  WriteFileBytes(semNota.PathRetConsReciNFe, ProtNFe(outra, "135240000000002"));
  EXPECT_FALSE(semNota.GerarXML());
  EXPECT_EQ(Alertas(semNota),
            std::vector<std::string>{Alerta("XR01", "PROTOCOLO/NFe", "Numero do protocolo", "Nenhum valor informado")});
}

TEST(ProcNFe, AssignCopiaTudoMenosOGerador) {
  TProcNFe a, b;
  a.nProt = "1";
  // 45000.5 is exact in binary, so comparing the doubles for equality is reliable.
  a.dhRecbto = 45000.5;
  a.dhRecbtoUTC = "-03:00";
  a.XML_prot = "<protNFe/>";
  // Only a has generated text; b's must still be empty after the copy.
  a.Gerador.ArquivoFormatoXML = "texto";
  b.Assign(a);
  EXPECT_EQ(b.nProt, "1");
  EXPECT_EQ(b.dhRecbto, 45000.5);
  EXPECT_EQ(b.dhRecbtoUTC, "-03:00");
  EXPECT_EQ(b.XML_prot, "<protNFe/>");
  EXPECT_EQ(b.Gerador.ArquivoFormatoXML, "");
}

}  // namespace
