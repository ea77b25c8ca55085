// The INI exchange form of the documents: the fixtures of an NF-e and an
// NFC-e with every section read, signed and validated against the official
// schema; a document written and read back gives the same XML; the older
// keys and section names read as the current ones; the rules of lists,
// defaults, numbers, dates and file encodings.
#include "fiscal/nfe/VexoNFeNotasFiscais.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "fiscal/base/VexoUtil.h"
#include "fiscal/dfe/tests/MensagemTeste.h"
#include "platform/IniFiles.h"
#include "testing/nfe/NFeComponenteTeste.h"

using ::testing::HasSubstr;
using ::testing::Not;
using teste::Mensagem;

namespace {

// QUORSYS_TEST_DATA_DIR has to expand to a string, set by the build. The golden case below also
// writes through this path, so the directory must be writable when the golden text is regenerated.
std::string Fixture(const std::string& Nome) { return std::string(QUORSYS_TEST_DATA_DIR) + "/ini/" + Nome; }

// The INI text of a fixture after a change.
std::string FixtureMudada(const std::string& Nome, const std::function<void(TMemIniFile&)>& Mudar) {
  // The change happens only in the memory copy: UpdateFile is not called, so the fixture on disk
  // stays as it is and each case starts from the same content. The result is INI text, which Ler
  // takes just as it takes a file name.
  TMemIniFile ini(Fixture(Nome));
  Mudar(ini);
  TStringList linhas;
  ini.GetStrings(linhas);
  return linhas.Text();
}

// Where two texts part, for the failure message (the documents are long).
std::string Diferenca(const std::string& A, const std::string& B) {
  // i stops at the first byte that differs. If one text is the beginning of the other, it stops at
  // the length of the shorter one.
  size_t i = 0;
  while (i < A.size() && i < B.size() && A[i] == B[i]) ++i;
  // Up to 60 bytes before the difference are shown as context. With i = 200 the window starts at
  // 140 and covers bytes 140 to 299; with i = 20 it starts at 0. The start is never past the end
  // of either text, so substr cannot throw.
  const size_t inicio = i < 60 ? 0 : i - 60;
  return "at " + std::to_string(i) + ":\n  " + A.substr(inicio, 160) + "\n  " + B.substr(inicio, 160);
}

// Moves the keys of a section to another name. The values must be copied out before EraseSection,
// because nothing is left to read afterwards. If Para already existed, its keys would be merged
// with the moved ones.
void RenomearSecao(TMemIniFile& Ini, const std::string& De, const std::string& Para) {
  TStringList linhas;
  Ini.ReadSectionValues(De, linhas);
  Ini.EraseSection(De);
  for (int i = 0; i < linhas.Count(); ++i) Ini.WriteString(Para, linhas.Names(i), linhas.ValueFromIndex(i));
}

// GoogleTest builds a new fixture object for each case, so each one starts with its own component
// and list. Configuration changed in one case does not reach the next.
class NFeIni : public ::testing::Test {
protected:
  TNotasFiscais& Notas() { return ambiente.NFe.NotasFiscais(); }

  // A new document read from the text (content or file name).
  NotaFiscal& Ler(const std::string& Texto) {
    // The document just read is the last of the list, since loading appends. Several cases keep
    // the reference of an earlier document while they load another, so adding to the list must not
    // move the documents already in it.
    EXPECT_TRUE(Notas().LoadFromIni(Texto));
    return *Notas().Items(Notas().Count() - 1);
  }
  // The XML a text reads as, in a list of its own.
  std::string XMLDe(const std::string& Texto) {
    // Clearing first keeps one document in the list however many texts a case compares. It also
    // ends the life of the documents read before, so a reference obtained from Ler must not be
    // used after this call; the XML is returned as a string for that reason.
    Notas().Clear();
    return Ler(Texto).XMLOriginal();
  }
  // The document of a few lines of INI under a section of their own.
  NotaFiscal& LerSecao(const std::string& Secao, const std::string& Linhas) {
    // The name goes in without brackets. Linhas needs no line break at its end, and a key in it
    // belongs to Secao until another section header appears.
    return Ler("[" + Secao + "]\r\n" + Linhas);
  }

  // Supplies the configured component, the ready-made sales of NovaVenda and the folder for the
  // files a case writes.
  nfeteste::TNFeConfigurada ambiente;
};

// ============================================================ the fixtures

TEST_F(NFeIni, FixturasAssinamEValidamNoSchema) {
  for (const char* arquivo : {"nfe.ini", "nfce.ini"}) {
    NotaFiscal& nota = Ler(Fixture(arquivo));
    // The alerts are checked before signing, so they are those of the reading alone. Both
    // documents stay in the same list.
    EXPECT_EQ(nota.Alertas, "") << arquivo;
    // Signing comes before validation because the official schema requires the signature element.
    // The text of ErroValidacaoCompleto is streamed only when the expectation fails, after Validar
    // has filled it.
    nota.Assinar();
    EXPECT_NO_THROW(nota.Validar()) << arquivo << "\n" << nota.ErroValidacaoCompleto;
  }
}

// Every group of the NF-e fixture reaches the XML.
TEST_F(NFeIni, FixturaDaNFeTemTodosOsGrupos) {
  const std::string xml = Ler(Fixture("nfe.ini")).XMLOriginal();
  // Tags are searched with their closing bracket so that "<refNF>" is not satisfied by "<refNFe>"
  // or "<refNFP>". The three that end in a space, such as "<obsCont ", are elements that carry an
  // attribute, where the bracket does not follow the name.
  for (const char* grupo :
       {"<refNFe>", "<refNF>", "<refNFP>", "<refCTe>", "<refECF>", "<avulsa>", "<retirada>", "<entrega>", "<autXML>",
        "<NVE>", "<DI>", "<adi>", "<rastro>", "<med>", "<comb>", "<CIDE>", "<encerrante>", "<arma>", "<veicProd>",
        "<detExport>", "<ICMSPart>", "<IPITrib>", "<II>", "<PISOutr>", "<PISST>", "<COFINSST>", "<ISSQN>",
        "<ICMSUFDest>", "<impostoDevol>", "<ISSQNtot>", "<retTrib>", "<retTransp>", "<reboque>", "<lacres>",
        "<dup>", "<card>", "<infIntermed>", "<obsCont ", "<obsFisco ", "<procRef>", "<exporta>", "<compra>",
        "<forDia ", "<deduc>", "<infRespTec>"})
    EXPECT_THAT(xml, HasSubstr(grupo));
}

// The text the writer makes, key for key: the names other programs read.
TEST_F(NFeIni, TextoEscritoDaNFe) {
  const std::string texto = Ler(Fixture("nfe.ini")).GerarNFeIni();
  const std::string arquivo = Fixture("nfe-escrita.ini");
  // With the variable set, to whatever value, the golden file is replaced before it is read, so
  // the comparison below sees its own output and a changed key goes unnoticed. Only a run without
  // the variable checks the text. After regenerating, compare the file with its former content,
  // because other programs depend on these names.
  if (std::getenv("QUORSYS_GRAVAR_GOLDEN")) WriteFileBytes(arquivo, texto);
  EXPECT_EQ(texto, ReadFileBytes(arquivo));
}

// ============================================================ both ways

// Written and read back, a document gives the same XML, and the text
// written again is the same text.
TEST_F(NFeIni, IdaEVoltaDaoOMesmoXML) {
  for (const char* arquivo : {"nfe.ini", "nfce.ini"}) {
    NotaFiscal& nota = Ler(Fixture(arquivo));
    const std::string texto = nota.GerarNFeIni();
    // This adds a second document beside the first; nota is still used below, for its XML and in
    // the failure message.
    NotaFiscal& lida = Ler(texto);
    // EXPECT_TRUE on the equality, not EXPECT_EQ, keeps a failure from printing both documents in
    // full; Diferenca shows just the stretch where they part.
    EXPECT_TRUE(lida.XMLOriginal() == nota.XMLOriginal()) << arquivo << Diferenca(nota.XMLOriginal(), lida.XMLOriginal());
    // Comparing the INI text as well catches a field that is lost on reading but has no effect on
    // the XML.
    EXPECT_EQ(lida.GerarNFeIni(), texto) << arquivo;
  }
}

// A sale built in memory, with what the fixtures leave out: a line break in
// a text, partition and substitute ICMS groups, a drawback act, the
// Simples Nacional situation beside the normal one.
TEST_F(NFeIni, IdaEVoltaDeUmaVenda) {
  NotaFiscal& nota = ambiente.NovaVenda(4);
  // An INI value has to fit on one line, so the writer turns the break into ";". The XML
  // comparison at the end then requires that the text with the break and the text with ";" give
  // the same XML.
  nota.NFe.InfAdic.infCpl = "Obrigado pela preferência!\r\nVolte sempre";
  // Each of the four items takes a different ICMS situation. The partition form of 10 has to be
  // written as "10part": a plain "10" would read back as the ordinary situation and produce
  // another group.
  nota.NFe.Det[0]->Imposto.ICMS.CST = cstPart10;
  nota.NFe.Det[1]->Imposto.ICMS.CST = cstRep41;
  nota.NFe.Det[2]->Imposto.ICMS.CST = cstRep60;
  nota.NFe.Det[3]->Imposto.ICMS.CSOSN = csosn500;
  TdetExportCollectionItem& exporta = *nota.NFe.Det[3]->Prod.detExport.New();
  exporta.nDraw = "20240000010";
  nota.NFe.Ide.dhCont = EncodeDateTime(2024, 3, 15, 13, 0, 0, 0);
  nota.NFe.Ide.xJust = "Sem comunicacao com a autorizadora";
  // GerarXML runs before GerarNFeIni in the cases that write a sale built in memory. A document
  // without a valid key is refused by the writer, as EscreverSemChaveValida shows.
  const std::string xml = nota.GerarXML();
  const std::string texto = nota.GerarNFeIni();
  EXPECT_THAT(texto, HasSubstr("\r\ninfCpl=Obrigado pela preferência!;Volte sempre\r\n"));
  EXPECT_THAT(texto, HasSubstr("\r\nCST=10part\r\n"));
  const std::string lido = Ler(texto).XMLOriginal();
  EXPECT_TRUE(lido == xml) << Diferenca(xml, lido);
}

// Layout 3.10 medicines are known by their batch.
TEST_F(NFeIni, MedicamentoDaVersao310VoltaPeloLote) {
  NotaFiscal& nota = ambiente.NovaVenda(1);
  // The version must be set before the XML is made, since it decides the layout. The section
  // written below has an empty cProdANVISA, so a reader that ended the list at an empty code would
  // lose this medicine; nLote is what identifies it here.
  nota.NFe.infNFe.Versao = 3.10;
  TmedCollectionItem& med = *nota.NFe.Det[0]->Prod.med.New();
  med.nLote = "LT-1";
  med.qLote = Currency(5);
  med.dFab = EncodeDate(2024, 1, 1);
  med.dVal = EncodeDate(2026, 1, 1);
  med.vPMC = Currency(9.9);
  const std::string xml = nota.GerarXML();
  const std::string texto = nota.GerarNFeIni();
  // The section number joins item and medicine, three digits each: item 1, medicine 1 gives
  // 001001. Empty keys are written too, and a whole quantity has no decimals.
  EXPECT_THAT(texto, HasSubstr("[Medicamento001001]\r\ncProdANVISA=\r\nxMotivoIsencao=\r\nnLote=LT-1\r\nqLote=5\r\n"
                               "dFab=01/01/2024\r\n"));
  NotaFiscal& lida = Ler(texto);
  // An ASSERT, because a lost medicine makes the XML comparison below a less direct message about
  // the same fault.
  ASSERT_EQ(lida.NFe.Det[0]->Prod.med.Count(), 1);
  EXPECT_EQ(lida.XMLOriginal(), xml);
}

// ============================================================ older names

struct TAlias {
  // Numbered sections take three digits for each level. ICMS005 belongs to item 5, and
  // LADI001001001 is the first addition of the first import declaration of item 1.
  const char* Secao;
  const char* Chave;
  const char* Antiga;
  const char* Valor;  // not the default, so that a key not read shows
};

// GoogleTest finds this overload by the type's namespace and uses it to name the failing case.
// Without it the parameter would be printed as raw bytes.
void PrintTo(const TAlias& a, std::ostream* os) { *os << a.Secao << "/" << a.Chave << " as " << a.Antiga; }

// Joins the helpers of NFeIni to a parameter, so each alias runs with a component of its own.
class AliasDoIni : public NFeIni, public ::testing::WithParamInterface<TAlias> {};

// The older key gives what the current one gives; without either the XML
// changes.
TEST_P(AliasDoIni, LidoComoONomeAtual) {
  const TAlias& a = GetParam();
  // Three readings of the same fixture are compared. For qCom with the value 3, the first has
  // qCom=3, the second has Quantidade=3 and no qCom, and the third has no qCom and no key added in
  // its place.
  const std::string atual = XMLDe(FixtureMudada("nfe.ini", [&](TMemIniFile& ini) {
    ini.WriteString(a.Secao, a.Chave, a.Valor);
  }));
  const std::string antiga = XMLDe(FixtureMudada("nfe.ini", [&](TMemIniFile& ini) {
    // The current key must go, otherwise its fixture value could be the one read and the older key
    // would not be put to the test.
    ini.DeleteKey(a.Secao, a.Chave);
    ini.WriteString(a.Secao, a.Antiga, a.Valor);
  }));
  std::string sem;
  // Some keys stop the reading when missing. An ISSQN with a base but no cMunFG, for instance,
  // raises EConvertError, as the case Falhas shows. The message then stands in for the XML and
  // differs from it, which is the result the last check needs.
  try {
    sem = XMLDe(FixtureMudada("nfe.ini", [&](TMemIniFile& ini) { ini.DeleteKey(a.Secao, a.Chave); }));
  } catch (const std::exception& e) {
    sem = e.what();  // a key the document cannot do without
  }
  // The first check proves the alias. The second guards the first: if dropping the key gave the
  // same XML, the first would pass even with an alias nobody reads.
  EXPECT_TRUE(antiga == atual) << Diferenca(atual, antiga);
  EXPECT_FALSE(sem == atual) << "the value is the default: the case shows nothing";
}

// A new row needs a value the reader would not supply by itself: the model is 55 because a missing
// one reads as 65, and the country is 1600 and BRAZIL because the defaults are 1058 and BRASIL.
// Numbers use the decimal comma and dates the order day, month, year. GoogleTest numbers the cases
// by position, so a row inserted in the middle shifts the names of those after it.
INSTANTIATE_TEST_SUITE_P(
    Chaves, AliasDoIni,
    ::testing::Values(
        TAlias{"Identificacao", "cNF", "Codigo", "55667788"},
        TAlias{"Identificacao", "natOp", "NaturezaOperacao", "REMESSA"},
        TAlias{"Identificacao", "mod", "Modelo", "55"},
        TAlias{"Identificacao", "nNF", "Numero", "77"},
        TAlias{"Identificacao", "dhEmi", "dEmi", "01/02/2024 10:00:00"},
        TAlias{"Identificacao", "dhEmi", "Emissao", "01/02/2024 10:00:00"},
        TAlias{"Identificacao", "dhSaiEnt", "dSaiEnt", "02/02/2024 11:00:00"},
        TAlias{"Identificacao", "dhSaiEnt", "Saida", "02/02/2024 11:00:00"},
        TAlias{"Identificacao", "tpNF", "Tipo", "0"},
        TAlias{"Identificacao", "finNFe", "Finalidade", "4"},
        TAlias{"NFref002", "mod", "Modelo", "02"},
        TAlias{"NFref003", "CPF", "CNPJ", "11144477735"},
        TAlias{"NFref003", "CPF", "CNPJCPF", "11144477735"},
        TAlias{"NFref003", "mod", "Modelo", "01"},
        TAlias{"NFref005", "mod", "ModECF", "2B"},
        TAlias{"Emitente", "CNPJ", "CNPJCPF", "11222333000181"},
        TAlias{"Emitente", "CNPJ", "CPF", "11222333000181"},
        TAlias{"Emitente", "xNome", "Razao", "OUTRA RAZAO"},
        TAlias{"Emitente", "xFant", "Fantasia", "OUTRA FANTASIA"},
        TAlias{"Emitente", "xLgr", "Logradouro", "RUA NOVA"},
        TAlias{"Emitente", "nro", "Numero", "120"},
        TAlias{"Emitente", "xCpl", "Complemento", "FUNDOS"},
        TAlias{"Emitente", "xBairro", "Bairro", "LUZ"},
        TAlias{"Emitente", "cMun", "CidadeCod", "3509502"},
        TAlias{"Emitente", "xMun", "Cidade", "CAMPINAS"},
        TAlias{"Emitente", "cPais", "PaisCod", "1600"},
        TAlias{"Emitente", "xPais", "Pais", "BRAZIL"},
        TAlias{"Destinatario", "CNPJ", "CNPJCPF", "11222333000181"},
        TAlias{"Destinatario", "CNPJ", "CPF", "11144477735"},
        TAlias{"Destinatario", "xNome", "NomeRazao", "OUTRO CLIENTE"},
        TAlias{"Destinatario", "xLgr", "Logradouro", "RUA DO CLIENTE"},
        TAlias{"Destinatario", "cMun", "CidadeCod", "3303302"},
        TAlias{"Retirada", "CNPJ", "CPF", "11144477735"},
        TAlias{"Retirada", "CNPJ", "CNPJCPF", "11222333000181"},
        TAlias{"Retirada", "cPais", "PaisCod", "1600"},
        TAlias{"Retirada", "xPais", "Pais", "BRAZIL"},
        TAlias{"autXML001", "CNPJ", "CPF", "11144477735"},
        TAlias{"autXML001", "CNPJ", "CNPJCPF", "11444777000161"},
        TAlias{"Produto001", "cProd", "Codigo", "X-1"},
        TAlias{"Produto001", "cEAN", "EAN", "7891000100103"},
        TAlias{"Produto001", "xProd", "Descricao", "MOTOR NOVO"},
        TAlias{"Produto001", "uCom", "Unidade", "PC"},
        TAlias{"Produto001", "qCom", "Quantidade", "3"},
        TAlias{"Produto001", "vUnCom", "ValorUnitario", "1499,99"},
        TAlias{"Produto001", "vProd", "ValorTotal", "2999,98"},
        TAlias{"Produto001", "vDesc", "ValorDesconto", "1,5"},
        TAlias{"DI001001", "nDi", "NumeroDI", "2499999999"},
        TAlias{"DI001001", "dDi", "DataRegistroDI", "19/02/2024"},
        TAlias{"DI001001", "xLocDesemb", "LocalDesembaraco", "PORTO DO RIO"},
        TAlias{"DI001001", "UFDesemb", "UFDesembaraco", "RJ"},
        TAlias{"DI001001", "dDesemb", "DataDesembaraco", "23/02/2024"},
        TAlias{"DI001001", "cExportador", "CodigoExportador", "EXP002"},
        TAlias{"LADI001001001", "nAdicao", "NumeroAdicao", "2"},
        TAlias{"LADI001001001", "cFabricante", "CodigoFabricante", "FAB09"},
        TAlias{"LADI001001001", "vDescDI", "DescontoADI", "4,25"},
        TAlias{"Veiculo005", "Cilin", "CM3", "2000"},
        TAlias{"Veiculo005", "CMT", "CMKG", "1900"},
        TAlias{"ICMS005", "orig", "Origem", "2"},
        TAlias{"ICMS005", "modBC", "Modalidade", "1"},
        TAlias{"ICMS005", "vBC", "ValorBase", "97000"},
        TAlias{"ICMS005", "pICMS", "Aliquota", "7"},
        TAlias{"ICMS005", "vICMS", "Valor", "6790"},
        TAlias{"ICMS005", "vBCFCP", "ValorBaseFCP", "97000"},
        TAlias{"ICMS005", "pFCP", "PercentualFCP", "1"},
        TAlias{"ICMS005", "vFCP", "ValorFCP", "970"},
        TAlias{"ICMS005", "modBCST", "ModalidadeST", "5"},
        TAlias{"ICMS005", "pMVAST", "PercentualMargemST", "35"},
        TAlias{"ICMS005", "pRedBCST", "PercentualReducaoST", "6"},
        TAlias{"ICMS005", "vBCST", "ValorBaseST", "127000"},
        TAlias{"ICMS005", "pICMSST", "AliquotaST", "19"},
        TAlias{"ICMS005", "vICMSST", "ValorST", "13000"},
        TAlias{"ICMS005", "vBCFCPST", "ValorBaseFCPST", "127000"},
        TAlias{"ICMS005", "pFCPST", "PercentualFCPST", "1"},
        TAlias{"ICMS005", "vFCPST", "ValorFCPST", "1270"},
        TAlias{"ICMS002", "pRedBC", "PercentualReducao", "40"},
        TAlias{"ICMS003", "vBCFCPSTRet", "ValorBaseFCPSTRes", "2900"},
        TAlias{"ICMS003", "pFCPSTRet", "PercentualFCPSTRet", "2"},
        TAlias{"ICMS003", "vFCPSTRet", "ValorFCPSTRet", "58"},
        TAlias{"IPI001", "CNPJProd", "CNPJProdutor", "11222333000181"},
        TAlias{"IPI001", "cSelo", "CodigoSeloIPI", "SELO999"},
        TAlias{"IPI001", "qSelo", "QuantidadeSelos", "3"},
        TAlias{"IPI001", "cEnq", "CodigoEnquadramento", "301"},
        TAlias{"IPI001", "vBC", "ValorBase", "2900"},
        TAlias{"IPI001", "pIPI", "Aliquota", "4"},
        TAlias{"IPI001", "vIPI", "Valor", "116"},
        TAlias{"IPI004", "qUnid", "Quantidade", "2"},
        TAlias{"IPI004", "vUnid", "ValorUnidade", "21"},
        TAlias{"II001", "vBC", "ValorBase", "2700"},
        TAlias{"II001", "vDespAdu", "ValorDespAduaneiras", "90"},
        TAlias{"II001", "vII", "ValorII", "270"},
        TAlias{"II001", "vIOF", "ValorIOF", "9"},
        TAlias{"PIS001", "vBC", "ValorBase", "2900"},
        TAlias{"PIS001", "pPIS", "Aliquota", "1"},
        TAlias{"PIS001", "vPIS", "Valor", "29"},
        TAlias{"PIS003", "qBCProd", "Quantidade", "400"},
        TAlias{"PIS003", "vAliqProd", "ValorAliquota", "0,2"},
        TAlias{"COFINS001", "vBC", "ValorBase", "2900"},
        TAlias{"COFINS001", "pCOFINS", "Aliquota", "3"},
        TAlias{"COFINS001", "vCOFINS", "Valor", "87"},
        TAlias{"PISST003", "qBCProd", "Quantidade", "400"},
        TAlias{"PISST003", "vAliqProd", "AliquotaValor", "0,03"},
        TAlias{"PISST003", "vPIS", "ValorPISST", "12"},
        TAlias{"COFINSST003", "vBC", "ValorBase", "2900"},
        TAlias{"COFINSST003", "pCOFINS", "AliquotaPerc", "2"},
        TAlias{"COFINSST003", "vCOFINS", "ValorCOFINSST", "58"},
        TAlias{"ISSQN007", "vBC", "ValorBase", "450"},
        TAlias{"ISSQN007", "vAliq", "Aliquota", "3"},
        TAlias{"ISSQN007", "vISSQN", "ValorISSQN", "13,5"},
        TAlias{"ISSQN007", "cMunFG", "MunicipioFatoGerador", "3509502"},
        TAlias{"ISSQN007", "cListServ", "CodigoServico", "14.02"},
        TAlias{"ISSQN007", "vDeducao", "ValorDeducao", "11"},
        TAlias{"ISSQN007", "vOutro", "ValorOutro", "6"},
        TAlias{"ISSQN007", "vDescIncond", "ValorDescontoIncondicional", "3"},
        TAlias{"ISSQN007", "vDescCond", "vDescontoCondicional", "2"},
        TAlias{"ISSQN007", "vISSRet", "ValorISSRetido", "4"},
        TAlias{"Total", "vBC", "BaseICMS", "100"},
        TAlias{"Total", "vICMS", "ValorICMS", "101"},
        TAlias{"Total", "vFCP", "ValorFCP", "102"},
        TAlias{"Total", "vBCST", "BaseICMSSubstituicao", "103"},
        TAlias{"Total", "vST", "ValorICMSSubstituicao", "104"},
        TAlias{"Total", "vFCPST", "ValorFCPST", "105"},
        TAlias{"Total", "vFCPSTRet", "ValorFCPSTRet", "106"},
        TAlias{"Total", "vProd", "ValorProduto", "107"},
        TAlias{"Total", "vFrete", "ValorFrete", "108"},
        TAlias{"Total", "vSeg", "ValorSeguro", "109"},
        TAlias{"Total", "vDesc", "ValorDesconto", "110"},
        TAlias{"Total", "vII", "ValorII", "111"},
        TAlias{"Total", "vIPI", "ValorIPI", "112"},
        TAlias{"Total", "vIPIDevol", "ValorIPIDevol", "113"},
        TAlias{"Total", "vPIS", "ValorPIS", "114"},
        TAlias{"Total", "vCOFINS", "ValorCOFINS", "115"},
        TAlias{"Total", "vOutro", "ValorOutrasDespesas", "116"},
        TAlias{"Total", "vNF", "ValorNota", "117"},
        TAlias{"ISSQNtot", "vServ", "ValorServicos", "400"},
        TAlias{"ISSQNtot", "vBC", "ValorBaseISS", "401"},
        TAlias{"ISSQNtot", "vISS", "ValorISSQN", "402"},
        TAlias{"ISSQNtot", "vPIS", "ValorPISISS", "403"},
        TAlias{"ISSQNtot", "vCOFINS", "ValorCONFINSISS", "404"},
        TAlias{"Transportador", "modFrete", "FretePorConta", "1"},
        TAlias{"Transportador", "xNome", "NomeRazao", "OUTRA TRANSPORTADORA"},
        TAlias{"Transportador", "xEnder", "Endereco", "RUA DA GARAGEM"},
        TAlias{"Transportador", "xMun", "Cidade", "SANTOS"},
        TAlias{"Transportador", "vServ", "ValorServico", "300"},
        TAlias{"Transportador", "vBCRet", "ValorBase", "300"},
        TAlias{"Transportador", "pICMSRet", "Aliquota", "7"},
        TAlias{"Transportador", "vICMSRet", "Valor", "21"},
        TAlias{"Transportador", "cMunFG", "CidadeCod", "3548500"},
        TAlias{"Volume001", "qVol", "Quantidade", "13"},
        TAlias{"Volume001", "esp", "Especie", "FARDO"},
        TAlias{"Volume001", "nVol", "Numeracao", "1-13"},
        TAlias{"Volume001", "pesoL", "PesoLiquido", "451"},
        TAlias{"Volume001", "pesoB", "PesoBruto", "481"},
        TAlias{"Fatura", "nFat", "Numero", "9999"},
        TAlias{"Fatura", "vOrig", "ValorOriginal", "200"},
        TAlias{"Fatura", "vDesc", "ValorDesconto", "1"},
        TAlias{"Fatura", "vLiq", "ValorLiquido", "199"},
        TAlias{"Duplicata001", "nDup", "Numero", "009"},
        TAlias{"Duplicata001", "dVenc", "DataVencimento", "20/04/2024"},
        TAlias{"Duplicata001", "vDup", "Valor", "67000"},
        TAlias{"DadosAdicionais", "infAdFisco", "Fisco", "OUTRA INFORMACAO AO FISCO"},
        TAlias{"DadosAdicionais", "infCpl", "Complemento", "OUTRA INFORMACAO"},
        TAlias{"obsCont001", "xCampo", "Campo", "Pedido2"},
        TAlias{"obsCont001", "xTexto", "Texto", "PED-779"},
        TAlias{"obsFisco001", "xCampo", "Campo", "Regime2"},
        TAlias{"obsFisco001", "xTexto", "Texto", "OUTRO"}));

// A section under its older name reads as under the current one.
TEST_F(NFeIni, SecoesComNomesAntigos) {
  const std::string base = XMLDe(Fixture("nfe.ini"));
  // The first name is the one the fixture uses, the second the older one. The names are close but
  // not interchangeable: "infAdic" stands for the additional data, while "InfAdic001" stands for
  // the first obsCont.
  const std::pair<const char*, const char*> secoes[] = {
      {"Identificacao", "ide"},       {"Emitente", "emit"},           {"Destinatario", "dest"},
      {"Produto001", "det001"},       {"Veiculo005", "veicProd005"},  {"Medicamento002001", "med002001"},
      {"Combustivel003", "comb003"},  {"LADI001001001", "adi001001001"}, {"Volume001", "vol001"},
      {"lacres001001", "Lacre001001"}, {"Fatura", "fat"},              {"Duplicata001", "dup001"},
      {"DadosAdicionais", "infAdic"}, {"obsCont001", "InfAdic001"},   {"Transportador", "transp"},
  };
  for (const auto& secao : secoes) {
    // Each pass starts from the untouched fixture, so one section is renamed at a time. Renaming
    // only Produto001 leaves the other items under the current name, which also shows that one
    // list may mix both.
    const std::string renomeada =
        FixtureMudada("nfe.ini", [&](TMemIniFile& ini) { RenomearSecao(ini, secao.first, secao.second); });
    const std::string xml = XMLDe(renomeada);
    EXPECT_TRUE(xml == base) << secao.second << Diferenca(base, xml);
  }
}

// ============================================================ header rules

TEST_F(NFeIni, TextoVazioDaOsPadroes) {
  // The emission form has to be configured before the reading, since it is what tpEmis falls back
  // to when the text has no such key.
  ambiente.NFe.Configuracoes().Geral().FormaEmissao = teContingencia;
  // A section nobody reads is used because an empty text is refused altogether, as Falhas shows.
  NotaFiscal& nota = LerSecao("x", "y=1");
  const TNFe& nfe = nota.NFe;
  EXPECT_EQ(nfe.Ide.modelo, 65);
  EXPECT_EQ(nfe.Ide.serie, 1);
  EXPECT_EQ(nfe.Ide.nNF, 0);
  EXPECT_EQ(nfe.Ide.tpNF, tnSaida);
  EXPECT_EQ(nfe.Ide.tpEmis, teContingencia);
  EXPECT_EQ(nfe.Ide.tpAmb, taHomologacao);
  EXPECT_EQ(nfe.Ide.verProc, "VexoNFe");
  EXPECT_DOUBLE_EQ(nfe.infNFe.Versao, 4.00);
  EXPECT_EQ(nfe.Emit.EnderEmit.cPais, 1058);
  EXPECT_EQ(nfe.Emit.EnderEmit.xPais, "BRASIL");
  EXPECT_EQ(nfe.Det.Count(), 0);
  EXPECT_THAT(nota.XMLOriginal(), HasSubstr("<infNFe versao=\"4.00\""));
  // Missing content does not stop the reading: the XML is still made and what is lacking appears
  // as alerts.
  EXPECT_NE(nota.Alertas, "");
}

TEST_F(NFeIni, SecaoAtualAntesDaAntiga) {
  NotaFiscal& nota = Ler("[ide]\r\nnNF=1\r\nnatOp=ANTIGA\r\n[Identificacao]\r\nnNF=2\r\n");
  // The choice is made for the whole section, not key by key. With [Identificacao] present, [ide]
  // is ignored even for natOp, which only it has. Being first in the text gives [ide] no
  // precedence.
  EXPECT_EQ(nota.NFe.Ide.nNF, 2);
  EXPECT_EQ(nota.NFe.Ide.natOp, "");
}

TEST_F(NFeIni, PrimeiraChavePresenteVale) {
  struct Caso {
    const char* linhas;
    TDateTime dEmi;
  };
  // The keys are tried in the order dhEmi, dEmi, Emissao, and the search ends at the first one
  // that exists, even without a value. That is why "dEmi=" gives 0 in the second case although
  // Emissao holds a date.
  const Caso casos[] = {
      {"dhEmi=15/03/2024 14:25:36\r\ndEmi=01/01/2020", EncodeDateTime(2024, 3, 15, 14, 25, 36, 0)},
      {"dEmi=\r\nEmissao=01/01/2020", 0},  // present and empty: no date
      {"Emissao=01/01/2020", EncodeDate(2020, 1, 1)},
      {"dEmi=15-03-2024 10:20", EncodeDateTime(2024, 3, 15, 10, 20, 0, 0)},  // any separator
      {"dEmi=15.03.2024", EncodeDate(2024, 3, 15)},
  };
  for (const Caso& caso : casos) EXPECT_DOUBLE_EQ(LerSecao("Identificacao", caso.linhas).NFe.Ide.dEmi, caso.dEmi);
}

TEST_F(NFeIni, DocumentosReferenciados) {
  // No 001: the list is empty.
  EXPECT_EQ(LerSecao("NFref002", "Tipo=NFe\r\nrefNFe=1").NFe.Ide.NFref.Count(), 0);
  // Kind in lower case; kind from the keys; the list ends at a section
  // without any of them.
  const TNFrefCollection& refs =
      Ler("[NFref001]\r\nTipo=nfe\r\nrefNFe=35240211444777000161550010000012341123456788\r\n"
          "[NFRef002]\r\nCNPJ=11444777000161\r\nnNF=5\r\n"
          "[NFref003]\r\nrefCTe=35240211444777000161570010000007771876543219\r\n"
          "[NFref004]\r\nIE=123\r\nCPF=11144477735\r\n"
          "[NFref005]\r\nnECF=2\r\nnCOO=9\r\nModECF=2C\r\n"
          "[NFref006]\r\nxNada=1\r\n[NFref007]\r\nTipo=NFe\r\nrefNFe=1\r\n")
          .NFe.Ide.NFref;
  // Sections 001 to 005 are read. 006 has no key that tells a kind, so it ends the list and 007 is
  // not reached, although it is complete. Section 002 is spelled NFRef: section names match in
  // either case.
  ASSERT_EQ(refs.Count(), 5);
  EXPECT_EQ(refs[0]->refNFe, "35240211444777000161550010000012341123456788");
  // Without Tipo the keys decide: CNPJ with nNF gives RefNF, IE with CPF gives RefNFP, and nECF
  // with nCOO gives RefECF.
  EXPECT_EQ(refs[1]->RefNF.CNPJ, "11444777000161");
  EXPECT_EQ(refs[1]->RefNF.nNF, 5);
  EXPECT_EQ(refs[2]->refCTe, "35240211444777000161570010000007771876543219");
  EXPECT_EQ(refs[3]->RefNFP.CNPJCPF, "11144477735");
  EXPECT_EQ(refs[4]->RefECF.modelo, ECFModRef2C);
  EXPECT_EQ(refs[4]->RefECF.nCOO, "9");
}

TEST_F(NFeIni, EnderecoDoEmitente) {
  const TNFe& semNumero = LerSecao("Emitente", "UF=SP\r\ncMun=3550308").NFe;
  EXPECT_EQ(semNumero.Emit.EnderEmit.nro, "SEM NUMERO");  // what a new document has
  // With no cUF in the text it is derived from the state, SP giving 35, and cMunFG takes the city
  // of the address.
  EXPECT_EQ(semNumero.Ide.cUF, 35);
  EXPECT_EQ(semNumero.Ide.cMunFG, 3550308);
  // Explicit cUF and cMunFG win over the derived values. UF=XX matches no state, so the 33 can
  // only come from the key; the last check shows that XX alone gives 0.
  const TNFe& numero = LerSecao("Emitente", "Numero=120\r\nUF=XX\r\ncUF=33\r\ncMunFG=3304557").NFe;
  EXPECT_EQ(numero.Emit.EnderEmit.nro, "120");
  EXPECT_EQ(numero.Ide.cUF, 33);
  EXPECT_EQ(numero.Ide.cMunFG, 3304557);
  EXPECT_EQ(LerSecao("Emitente", "UF=XX").NFe.Ide.cUF, 0);
}

TEST_F(NFeIni, AutorizadosPeloNomeDeDoisDigitos) {
  const TautXMLCollection& aut = Ler("[autXML01]\r\nCPF=111.444.777-35\r\n[autXML002]\r\nCNPJ=x\r\n").NFe.autXML;
  // The punctuation of the document number is removed, 111.444.777-35 becoming 11144477735. The
  // second section, whose CNPJ has no digit, adds no entry.
  ASSERT_EQ(aut.Count(), 1);
  EXPECT_EQ(aut[0]->CNPJCPF, "11144477735");
}

// ============================================================ items

TEST_F(NFeIni, ListaDeItens) {
  const TDetCollection& itens = Ler("[Produto001]\r\ncProd=A\r\n[det001]\r\ncProd=B\r\n"
                                    "[Produto002]\r\ncProd=\r\n[det003]\r\nCodigo=C\r\n"
                                    "[Produto004]\r\ncProd=FIM\r\n[Produto005]\r\ncProd=E\r\n")
                                    .NFe.Det;
  // Item 1 comes from Produto001, which wins over det001. Item 2 counts despite its empty code,
  // and item 3 is found under the older section and key. The code FIM in 004 ends the list, so 005
  // is not read.
  ASSERT_EQ(itens.Count(), 3);
  EXPECT_EQ(itens[0]->Prod.cProd, "A");
  EXPECT_EQ(itens[1]->Prod.cProd, "");  // an empty code does not end the list
  EXPECT_EQ(itens[2]->Prod.cProd, "C");
  EXPECT_EQ(itens[2]->Prod.nItem, 3);
}

TEST_F(NFeIni, NumerosDoItem) {
  const TProd& prod = LerSecao("Produto001", "cProd=1\r\nuCom=KG\r\nqCom=1.234,5678\r\nvUnCom=0,123456789\r\n"
                                             "vProd=10,12346\r\nvFrete=abc")
                          .NFe.Det[0]->Prod;
  // The dot is a thousands separator and is dropped; the comma marks the decimals.
  EXPECT_EQ(prod.qCom, Currency::FromString("1234.5678"));
  EXPECT_DOUBLE_EQ(prod.vUnCom, 0.123456789);
  EXPECT_EQ(prod.vProd, Currency::FromString("10.1235"));
  // A value that is not a number reads as zero here and raises nothing, unlike the dates and
  // addition numbers in Falhas.
  EXPECT_EQ(prod.vFrete, Currency());
  // The taxable unit, quantity and price are the commercial ones.
  EXPECT_EQ(prod.uTrib, "KG");
  EXPECT_EQ(prod.qTrib, prod.qCom);
  EXPECT_DOUBLE_EQ(prod.vUnTrib, prod.vUnCom);
}

TEST_F(NFeIni, GruposDeImpostoPorCondicao) {
  // A tax section is attached to the item of its number, so the product has to be there for the
  // group to be read.
  const std::string item = "[Produto001]\r\ncProd=1\r\n";
  // ISSQN: a base of 0 leaves the group out, the older key comes first.
  EXPECT_EQ(Ler(item + "[ISSQN001]\r\nvBC=0\r\ncMunFG=3550308\r\n").NFe.Det[0]->Imposto.ISSQN.cMunFG, 0);
  // cMunFG is given in both texts because a base other than zero makes it mandatory. Here the
  // older ValorBase prevails over vBC, so 100 is kept and 50 ignored.
  EXPECT_EQ(Ler(item + "[ISSQN001]\r\nValorBase=100\r\nvBC=50\r\ncMunFG=3550308\r\n").NFe.Det[0]->Imposto.ISSQN.vBC,
            Currency(100));
  // PIS-ST with its quantity alone.
  EXPECT_EQ(Ler(item + "[PISST001]\r\nqBCProd=7\r\n").NFe.Det[0]->Imposto.PISST.qBCProd, Currency(7));
  // ICMS of the Simples Nacional alone.
  const TICMS& icms = Ler(item + "[ICMS001]\r\nCSOSN=102\r\n").NFe.Det[0]->Imposto.ICMS;
  // CST keeps its initial value, so a document of the Simples Nacional is recognised by CSOSN and
  // not by CST.
  EXPECT_EQ(icms.CST, cst00);
  EXPECT_EQ(icms.CSOSN, csosn102);
  // An IPI code outside the table leaves the rest unread.
  const TIPI& ipi = Ler(item + "[IPI001]\r\nCST=77\r\nvIPI=5\r\n").NFe.Det[0]->Imposto.IPI;
  EXPECT_EQ(ipi.vIPI, Currency());
}

TEST_F(NFeIni, CombustivelComONumeroDoItem) {
  NotaFiscal& nota = Ler(Fixture("nfe.ini"));
  const std::string texto = nota.GerarNFeIni();
  // The fuel groups carry only the item number, with no second index as the medicines have, since
  // an item holds a single fuel group.
  for (const char* secao : {"[Combustivel003]", "[CIDE003]", "[encerrante003]", "[ICMSComb003]"})
    EXPECT_THAT(texto, HasSubstr(secao));
  EXPECT_EQ(nota.NFe.Det[2]->Prod.comb.encerrante.nTanque, 3);
}

// ============================================================ closing sections

TEST_F(NFeIni, Volumes) {
  const TVolCollection& antigo = LerSecao("vol001", "Marca=ACME").NFe.Transp.Vol;
  // A first volume with neither quantity nor kind still counts, and its quantity is 0. In the last
  // check both keys exist but are empty: that ends the list, and Volume002 behind it is not read.
  ASSERT_EQ(antigo.Count(), 1);
  EXPECT_EQ(antigo[0]->marca, "ACME");
  EXPECT_EQ(antigo[0]->qVol, 0);
  EXPECT_EQ(Ler("[Volume001]\r\nqVol=\r\nesp=\r\n[Volume002]\r\nqVol=2\r\n").NFe.Transp.Vol.Count(), 0);
}

TEST_F(NFeIni, TrocoEBandeira) {
  // The text stops inside [pag003], so the vTroco line appended by the checks belongs to the third
  // payment. The change is one value for all the payments, the last that is not zero: 5, 0, 2
  // gives 2, and 5, 0, 0 gives 5.
  const std::string pag = "[pag001]\r\ntPag=01\r\nvTroco=5\r\n[pag002]\r\ntPag=01\r\nvTroco=0\r\n[pag003]\r\ntPag=01\r\n";
  EXPECT_EQ(Ler(pag + "vTroco=2\r\n").NFe.pag.vTroco, Currency(2));
  EXPECT_EQ(Ler(pag + "vTroco=0\r\n").NFe.pag.vTroco, Currency(5));
  EXPECT_EQ(Ler(pag).NFe.pag[0]->tBand, bcOutros);
}

TEST_F(NFeIni, ExportacaoECompra) {
  // The lower-case section names are accepted, though the writer uses [Exporta] and [Compra].
  EXPECT_EQ(LerSecao("exporta", "UFSaidaPais=SP\r\nxLocExporta=SANTOS").NFe.exporta.xLocExporta, "SANTOS");
  EXPECT_EQ(LerSecao("compra", "xPed=P1").NFe.compra.xPed, "P1");
  // Both written back, though neither has the key the older writers tested.
  NotaFiscal& nota = ambiente.NovaVenda(1);
  nota.NFe.compra.xPed = "P1";
  nota.NFe.exporta.UFSaidaPais = "SP";
  nota.NFe.exporta.xLocExporta = "SANTOS";
  nota.GerarXML();
  const std::string texto = nota.GerarNFeIni();
  EXPECT_THAT(texto, HasSubstr("[Compra]\r\nxNEmp=\r\nxPed=P1\r\n"));
  EXPECT_THAT(texto, HasSubstr("[Exporta]\r\nUFembarq=\r\nxLocEmbarq=\r\nUFSaidaPais=SP\r\n"));
  NotaFiscal& lida = Ler(texto);
  EXPECT_EQ(lida.NFe.compra.xPed, "P1");
  EXPECT_EQ(lida.NFe.exporta.UFSaidaPais, "SP");
  EXPECT_EQ(lida.XMLOriginal(), nota.XMLOriginal());
}

TEST_F(NFeIni, ResponsavelTecnicoSoComASecao) {
  // LerArqIni is called on a document added beforehand, because LoadFromIni would create a new one
  // and leave no chance to fill the field first. Reading a text without the section must not erase
  // what the document already has.
  NotaFiscal& nota = *Notas().Add();
  nota.NFe.infRespTec.CNPJ = "11222333000181";
  nota.LerArqIni("[x]\r\ny=1");
  EXPECT_EQ(nota.NFe.infRespTec.CNPJ, "11222333000181");
}

TEST_F(NFeIni, SemPagamentoSemTroco) {
  NotaFiscal& nota = ambiente.NovaVenda(1);
  // The change belongs to the payments, so without one there is no section for vTroco to be
  // written in.
  nota.NFe.pag.Clear();
  nota.GerarXML();
  EXPECT_THAT(nota.GerarNFeIni(), Not(HasSubstr("vTroco")));
}

// ============================================================ failures

TEST_F(NFeIni, Falhas) {
  // This document takes position 0. The positions 1 to 4 checked further down count on it, so
  // adding another document before the loop would shift them.
  NotaFiscal& nota = *Notas().Add();
  // Two failures are told apart: text that is not INI, and text taken as a file name whose file is
  // missing.
  EXPECT_EQ(Mensagem([&] { nota.LerArqIni("<NFe/>"); }), "String INI informada não é válida.");
  EXPECT_EQ(Mensagem([&] { nota.LerArqIni(""); }), "String INI informada não é válida.");
  EXPECT_EQ(Mensagem([&] { nota.LerArqIni("/nao/existe.ini"); }), "Arquivo: /nao/existe.ini não encontrado.");
  // What does not convert ends the reading; what was read stays.
  for (const char* texto :
       {"[Identificacao]\r\nnNF=9\r\ndhEmi=31/02/2024", "[Produto001]\r\ncProd=1\r\n[DI001001]\r\nnDi=1\r\n"
                                                         "[LADI001001001]\r\nnAdicao=x",
        "[Produto001]\r\ncProd=1\r\n[ISSQN001]\r\nvBC=1\r\n", "[forDia001]\r\ndia=um"}) {
    NotaFiscal& parcial = *Notas().Add();
    // In order: a day that does not exist, an addition number that is not a number, an ISSQN with
    // a base but no cMunFG, and a day of the month written as a word.
    EXPECT_THROW(parcial.LerArqIni(texto), EConvertError) << texto;
    EXPECT_EQ(parcial.XMLOriginal(), "") << texto;
  }
  // Reading fills the document as it goes and does not undo it on failure. The number precedes the
  // bad date and stays; the addition and the day were already in their lists when their values
  // failed, so the counts are 1. The XML is still empty, as the loop checks.
  EXPECT_EQ(Notas().Items(1)->NFe.Ide.nNF, 9);
  EXPECT_EQ(Notas().Items(2)->NFe.Det[0]->Prod.DI[0]->adi.Count(), 1);
  EXPECT_EQ(Notas().Items(4)->NFe.cana.fordia.Count(), 1);
  // LoadFromIni keeps the document it added.
  const int antes = Notas().Count();
  // A caller that catches the exception finds one more, partly filled document at the end of the
  // list and has to deal with it.
  EXPECT_THROW(Notas().LoadFromIni("[Identificacao]\r\ndhEmi=x"), EConvertError);
  EXPECT_EQ(Notas().Count(), antes + 1);
}

TEST_F(NFeIni, EscreverSemChaveValida) {
  NotaFiscal& nota = *Notas().Add();
  // The document type in the message follows the configured model, which is NFC-e until
  // SetModeloDF changes it below.
  EXPECT_EQ(Mensagem<EVexoNFeException>([&] { nota.GerarNFeIni(); }),
            "NFCe Inconsistente para gerar INI. Chave Inválida.");
  ambiente.NFe.Configuracoes().Geral().SetModeloDF(moNFe);
  EXPECT_EQ(Mensagem<EVexoNFeException>([&] { nota.GerarNFeIni(); }),
            "NFe Inconsistente para gerar INI. Chave Inválida.");
}

TEST_F(NFeIni, ListaVaziaNaoTemTexto) {
  EXPECT_EQ(Notas().GerarIni(), "");
  NotaFiscal& nota = ambiente.NovaVenda(1);
  nota.GerarXML();
  // The second sale has another size and number so that its text differs. The expectation then
  // proves that GerarIni returns only the first document, not both joined.
  ambiente.NovaVenda(2, 124).GerarXML();
  EXPECT_EQ(Notas().GerarIni(), nota.GerarNFeIni());
}

// ============================================================ texts and files

// Numbers and dates do not follow the process settings.
TEST_F(NFeIni, NumerosEDatasSemAsConfiguracoesDoProcesso) {
  struct TConfiguracoesDoTeste {
    // The initialiser runs before the constructor body, so the copy holds the settings as they
    // were. The destructor puts them back however the case ends, because they are global and would
    // otherwise affect the cases that follow.
    TFormatSettings salvas = FormatSettings;
    TConfiguracoesDoTeste() {
      FormatSettings.DecimalSeparator = '.';
      FormatSettings.ThousandSeparator = ',';
      FormatSettings.DateSeparator = '-';
      FormatSettings.ShortDateFormat = "yyyy-mm-dd";
    }
    ~TConfiguracoesDoTeste() { FormatSettings = salvas; }
  } configuracoes;
  NotaFiscal& nota = ambiente.NovaVenda(1);
  // A value above one thousand with decimals shows both separators at once. Under the settings
  // above, a writer that followed the process would use "." for the decimals, and the date would
  // start with the year.
  nota.NFe.Det[0]->Prod.vUnCom = 1234.5;
  nota.GerarXML();
  const std::string texto = nota.GerarNFeIni();
  NotaFiscal& lida = Ler(texto);
  EXPECT_THAT(texto, HasSubstr("\r\nvUnCom=1234,5\r\n"));
  EXPECT_THAT(texto, HasSubstr("\r\ndEmi=15/03/2024 14:25:36\r\n"));
  EXPECT_DOUBLE_EQ(lida.NFe.Det[0]->Prod.vUnCom, 1234.5);
  EXPECT_EQ(lida.XMLOriginal(), nota.XMLOriginal());
}

// A file in UTF-8 with or without its signature, in UTF-16 or in the
// Windows code page.
TEST_F(NFeIni, CodificacoesDoArquivo) {
  const std::string ini = "[Produto001]\r\ncProd=1\r\nxProd=CAFÉ COM AÇÚCAR\r\n";
  std::string utf16 = "\xFF\xFE";
  // Each character becomes two bytes, the low one first, as the FF FE signature announces: É,
  // U+00C9, gives C9 00. This holds only up to U+FFFF; a character beyond that would need a
  // surrogate pair.
  for (const char32_t c : std::u32string(U"[Produto001]\r\ncProd=1\r\nxProd=CAFÉ COM AÇÚCAR\r\n")) {
    utf16 += static_cast<char>(c & 0xFF);
    utf16 += static_cast<char>(c >> 8);
  }
  // The same text in four encodings. In the last, the literal is split after \xDA because C and A
  // are hexadecimal digits too and would be taken as part of the escape.
  const std::pair<const char*, std::string> arquivos[] = {
      {"utf8.ini", ini},
      {"bom.ini", "\xEF\xBB\xBF" + ini},
      {"utf16.ini", utf16},
      {"ansi.ini", "[Produto001]\r\ncProd=1\r\nxProd=CAF\xC9 COM A\xC7\xDA" "CAR\r\n"},
  };
  for (const auto& [nome, bytes] : arquivos) {
    // Ler receives the path and not the content, so the bytes go through the decoding of files.
    // The accented letters must come back as UTF-8 in all four cases.
    const std::string arquivo = ambiente.Pasta.File(nome);
    WriteFileBytes(arquivo, bytes);
    EXPECT_EQ(Ler(arquivo).NFe.Det[0]->Prod.xProd, "CAFÉ COM AÇÚCAR") << nome;
  }
}

}  // namespace
