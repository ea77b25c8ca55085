// The INI exchange form of one NF-e or NFC-e: NotaFiscal::LerArqIni reads a
// document from named sections of key=value lines (the current key names
// and the older ones other programs still write) and NotaFiscal::GerarNFeIni
// writes one back. Lists are numbered sections ("Produto001", "NVE001002"),
// read from 001 upward until the list's key of the end is absent, empty or
// "FIM".
//
// What one side writes the other reads back: a document written and read
// again gives the same XML. Numbers are written with the decimal comma and
// dates as dd/mm/yyyy hh:nn:ss whatever the process settings, so that a text
// written at one till reads alike at any other; either separator reads.
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "fiscal/base/VexoUtil.h"
#include "fiscal/dfe/vuzAuxiliar.h"
#include "fiscal/nfe/VexoNFe.h"
#include "fiscal/nfe/VexoNFeNotasFiscais.h"
#include "platform/IniFiles.h"

namespace {

using TChaves = std::initializer_list<std::string_view>;

constexpr std::string_view CFormatoDataHora = "DD/MM/YYYY hh:nn:ss";

// An empty value, or "FIM", ends a list.
bool Fim(const std::string& Valor) { return Valor.empty() || Valor == "FIM"; }

std::string Nome(std::string_view Base, int N) { return std::string(Base) + IntToStrZero(N, 3); }
std::string Nome(std::string_view Base, int N, int M) { return Nome(Base, N) + IntToStrZero(M, 3); }
std::string Nome(std::string_view Base, int N, int M, int K) { return Nome(Base, N, M) + IntToStrZero(K, 3); }

// ============================================================ typed values

class TLeitorIni {
public:
  explicit TLeitorIni(const TMemIniFile& AIni) : FIni(AIni) {}

  bool Existe(std::string_view Secao) const { return FIni.SectionExists(Secao); }
  // The section of the current name when there is one, else the older one.
  std::string Secao(const std::string& Atual, const std::string& Antigo) const {
    return Existe(Atual) ? Atual : Antigo;
  }

  // The value of the first of the keys present; an empty value counts.
  bool Valor(std::string_view Secao, TChaves Chaves, std::string& Resultado) const {
    for (const std::string_view chave : Chaves)
      if (FIni.ValueExists(Secao, chave)) {
        Resultado = FIni.ReadString(Secao, chave, "");
        return true;
      }
    return false;
  }
  std::string Texto(std::string_view Secao, TChaves Chaves, const std::string& Padrao = "") const {
    std::string valor;
    return Valor(Secao, Chaves, valor) ? valor : Padrao;
  }
  // A value that is no integer gives the default too.
  int Inteiro(std::string_view Secao, TChaves Chaves, int Padrao = 0) const {
    std::string valor;
    return Valor(Secao, Chaves, valor) ? StrToIntDef(valor, Padrao) : Padrao;
  }
  // An integer the document cannot do without: anything else raises
  // EConvertError, which ends the reading.
  int InteiroExigido(std::string_view Secao, TChaves Chaves) const { return StrToInt(Texto(Secao, Chaves)); }
  // "." and "," both read as the decimal separator; an empty or unreadable
  // value gives the default.
  double Real(std::string_view Secao, TChaves Chaves, double Padrao = 0) const {
    const double valor = StringToFloatDef(Texto(Secao, Chaves), Padrao);
    return std::isfinite(valor) ? valor : Padrao;
  }
  // As Real, rounded to four decimals; an amount money cannot hold gives the
  // default.
  Currency Dinheiro(std::string_view Secao, TChaves Chaves, Currency Padrao = {}) const {
    const double valor = Real(Secao, Chaves, Padrao.ToDouble());
    return std::fabs(valor) < 9e14 ? Currency(valor) : Padrao;
  }
  // Empty or "0": no date; a text that is no date raises EConvertError.
  TDateTime DataHora(std::string_view Secao, TChaves Chaves) const {
    return StringToDateTime(Texto(Secao, Chaves, "0"), CFormatoDataHora);
  }
  // The layout code through its converter; a code outside the table gives
  // the converter's first value.
  template <class E>
  E Codigo(std::string_view Secao, TChaves Chaves, const std::string& Padrao,
           E (*StrTo)(bool&, std::string_view)) const {
    bool ok = false;
    return StrTo(ok, Texto(Secao, Chaves, Padrao));
  }
  // The value of a key that opens an optional group: present, not empty
  // and not "FIM".
  bool Tem(std::string_view Secao, TChaves Chaves) const {
    std::string valor;
    return Valor(Secao, Chaves, valor) && !Fim(valor);
  }

private:
  const TMemIniFile& FIni;
};

class TEscritorIni {
public:
  explicit TEscritorIni(TMemIniFile& AIni) : FIni(AIni) {}

  // A line break would end the value's line: it goes as the XML writer
  // writes it, ";".
  void Texto(const std::string& Secao, std::string_view Chave, const std::string& Valor) {
    std::string texto = ChangeLineBreak(Valor, ";");
    if (texto.find_first_of("\r\n") != std::string::npos) texto = Trim(texto);  // nothing but blanks
    FIni.WriteString(Secao, Chave, texto);
  }
  void Inteiro(const std::string& Secao, std::string_view Chave, int64_t Valor) {
    FIni.WriteString(Secao, Chave, IntToStr(Valor));
  }
  void Dinheiro(const std::string& Secao, std::string_view Chave, Currency Valor) {
    std::string texto = Valor.ToString();
    std::replace(texto.begin(), texto.end(), '.', ',');
    FIni.WriteString(Secao, Chave, texto);
  }
  void Real(const std::string& Secao, std::string_view Chave, double Valor) {
    FIni.WriteString(Secao, Chave, FloatToString(Valor, ','));
  }
  // The time is left out at midnight; no date is an empty value.
  void DataHora(const std::string& Secao, std::string_view Chave, TDateTime Valor) {
    if (TimeOf(Valor) == 0)
      Data(Secao, Chave, Valor);
    else
      FIni.WriteString(Secao, Chave, FormatDateTimeBr(Valor, CFormatoDataHora));
  }
  void Data(const std::string& Secao, std::string_view Chave, TDateTime Valor) {
    FIni.WriteString(Secao, Chave, Valor == 0 ? "" : FormatDateBr(Valor));
  }

private:
  TMemIniFile& FIni;
};

// ============================================================ reading

// What a document takes from the configuration when the text leaves it out.
struct TPadroesIni {
  std::string Versao;  // "4.00"
  std::string tpAmb;   // "2"
  std::string tpEmis;  // "1"
};

class TLeitorIniNFe {
public:
  TLeitorIniNFe(const TMemIniFile& AIni, TNFe& ANFe, TPadroesIni APadroes)
      : L(AIni), NFe(ANFe), Padroes(std::move(APadroes)) {}

  void Ler() {
    LerInfNFe();
    LerIdentificacao();
    LerNFref();
    LerEmitente();
    LerAvulsa();
    LerDestinatario();
    LerLocal("Retirada", NFe.Retirada);
    LerLocal("Entrega", NFe.Entrega);
    LerautXML();
    int n = 1;
    while (LerItem(n)) ++n;
    LerTotal();
    LerTransporte();
    LerCobranca();
    LerPagamentos();
    LerAdicionais();
    LerExportaECompra();
    LerCana();
    LerRespTec();
  }

private:
  const TLeitorIni L;
  TNFe& NFe;
  const TPadroesIni Padroes;

  // ---------------------------------------------------- header
  void LerInfNFe() {
    const double padrao = StringToFloatDef(Padroes.Versao, 0);
    NFe.infNFe.Versao = L.Real("infNFe", {"Versao"}, padrao);
  }

  void LerIdentificacao() {
    const std::string s = L.Secao("Identificacao", "ide");
    TIde& ide = NFe.Ide;
    ide.cNF = L.Inteiro(s, {"cNF", "Codigo"});
    ide.natOp = L.Texto(s, {"natOp", "NaturezaOperacao"});
    ide.indPag = L.Codigo(s, {"indPag", "FormaPag"}, "0", StrToIndpag);
    ide.modelo = L.Inteiro(s, {"mod", "Modelo"}, 65);
    ide.serie = L.Inteiro(s, {"Serie"}, 1);
    ide.nNF = L.Inteiro(s, {"nNF", "Numero"});
    ide.dEmi = L.DataHora(s, {"dhEmi", "dEmi", "Emissao"});
    ide.dSaiEnt = L.DataHora(s, {"dhSaiEnt", "dSaiEnt", "Saida"});
    ide.hSaiEnt = L.DataHora(s, {"hSaiEnt"});
    ide.tpNF = L.Codigo(s, {"tpNF", "Tipo"}, "1", StrToTpNF);
    ide.idDest = L.Codigo(s, {"idDest"}, "1", StrToDestinoOperacao);
    ide.tpAmb = L.Codigo(s, {"tpAmb"}, Padroes.tpAmb, StrToTpAmb);
    ide.tpImp = L.Codigo(s, {"tpImp"}, "1", StrToTpImp);
    ide.tpEmis = L.Codigo(s, {"tpEmis"}, Padroes.tpEmis, StrToTpEmis);
    ide.finNFe = L.Codigo(s, {"finNFe", "Finalidade"}, "0", StrToFinNFe);
    ide.indFinal = L.Codigo(s, {"indFinal"}, "0", StrToConsumidorFinal);
    ide.indPres = L.Codigo(s, {"indPres"}, "0", StrToPresencaComprador);
    ide.indIntermed = L.Codigo(s, {"indIntermed"}, "", StrToIndIntermed);
    ide.procEmi = L.Codigo(s, {"procEmi"}, "0", StrToprocEmi);
    ide.verProc = L.Texto(s, {"verProc"}, "VexoNFe");
    ide.dhCont = L.DataHora(s, {"dhCont"});
    ide.xJust = L.Texto(s, {"xJust"});
    // The offsets of these dates are the issuer's state's at that moment.
    ide.dEmiUTC.clear();
    ide.dSaiEntUTC.clear();
    ide.dhContUTC.clear();
  }

  // The kind of a referenced document: its Tipo, else the key it carries.
  std::string TipoNFref(const std::string& s) const {
    std::string tipo;
    if (L.Valor(s, {"Tipo"}, tipo) && !Fim(tipo)) return UpperCase(tipo);
    const std::pair<std::string_view, std::string_view> chaves[] = {
        {"refNFe", "NFE"}, {"refCTe", "CTE"}, {"nECF", "ECF"}, {"IE", "NFP"}, {"CNPJ", "NF"}};
    for (const auto& [chave, tipoDaChave] : chaves)
      if (!L.Texto(s, {chave}).empty()) return std::string(tipoDaChave);
    return "";
  }

  void LerNFref() {
    for (int n = 1;; ++n) {
      const std::string s = Nome("NFref", n);
      const std::string tipo = TipoNFref(s);
      if (tipo.empty()) return;
      TNFrefCollectionItem& ref = *NFe.Ide.NFref.New();
      if (tipo == "NFE") {
        ref.refNFe = L.Texto(s, {"refNFe"});
      } else if (tipo == "NF") {
        TRefNF& nf = ref.RefNF;
        nf.cUF = L.Inteiro(s, {"cUF"});
        nf.AAMM = L.Texto(s, {"AAMM"});
        nf.CNPJ = L.Texto(s, {"CNPJ"});
        nf.modelo = L.Inteiro(s, {"mod", "Modelo"});
        nf.serie = L.Inteiro(s, {"Serie"});
        nf.nNF = L.Inteiro(s, {"nNF"});
      } else if (tipo == "NFP") {
        TRefNFP& nfp = ref.RefNFP;
        nfp.cUF = L.Inteiro(s, {"cUF"});
        nfp.AAMM = L.Texto(s, {"AAMM"});
        nfp.CNPJCPF = L.Texto(s, {"CNPJ", "CPF", "CNPJCPF"});
        nfp.IE = L.Texto(s, {"IE"});
        nfp.modelo = L.Texto(s, {"mod", "Modelo"});
        nfp.serie = L.Inteiro(s, {"Serie"});
        nfp.nNF = L.Inteiro(s, {"nNF"});
      } else if (tipo == "CTE") {
        ref.refCTe = L.Texto(s, {"refCTe"});
      } else if (tipo == "ECF") {
        // "modelo" is the key this side writes.
        ref.RefECF.modelo = L.Codigo(s, {"mod", "ModECF", "modelo"}, "", StrToECFModRef);
        ref.RefECF.nECF = L.Texto(s, {"nECF"});
        ref.RefECF.nCOO = L.Texto(s, {"nCOO"});
      }
    }
  }

  // The address fields the issuer and the recipient share; a number or a
  // complement left out keeps the one the document had.
  void LerEndereco(const std::string& s, TEndereco& End) const {
    End.xLgr = L.Texto(s, {"xLgr", "Logradouro"});
    if (const std::string nro = L.Texto(s, {"nro", "Numero"}); !nro.empty()) End.nro = nro;
    if (const std::string xCpl = L.Texto(s, {"xCpl", "Complemento"}); !xCpl.empty()) End.xCpl = xCpl;
    End.xBairro = L.Texto(s, {"xBairro", "Bairro"});
    End.cMun = L.Inteiro(s, {"cMun", "CidadeCod"});
    End.xMun = L.Texto(s, {"xMun", "Cidade"});
    End.UF = L.Texto(s, {"UF"});
    End.CEP = L.Inteiro(s, {"CEP"});
    End.cPais = L.Inteiro(s, {"cPais", "PaisCod"}, 1058);
    End.xPais = L.Texto(s, {"xPais", "Pais"}, "BRASIL");
    End.fone = L.Texto(s, {"Fone"});
  }

  void LerEmitente() {
    const std::string s = L.Secao("Emitente", "emit");
    TEmit& emit = NFe.Emit;
    emit.CNPJCPF = L.Texto(s, {"CNPJ", "CNPJCPF", "CPF"});
    emit.xNome = L.Texto(s, {"xNome", "Razao"});
    emit.xFant = L.Texto(s, {"xFant", "Fantasia"});
    emit.IE = L.Texto(s, {"IE"});
    emit.IEST = L.Texto(s, {"IEST"});
    emit.IM = L.Texto(s, {"IM"});
    emit.CNAE = L.Texto(s, {"CNAE"});
    emit.CRT = L.Codigo(s, {"CRT"}, "3", StrToCRT);
    LerEndereco(s, emit.EnderEmit);
    // The state and the municipality of the note are the issuer's unless
    // the section says otherwise.
    NFe.Ide.cUF = L.Inteiro(s, {"cUF"}, UFparaCodigo(emit.EnderEmit.UF));
    NFe.Ide.cMunFG = L.Inteiro(s, {"cMunFG", "CidadeCod"}, emit.EnderEmit.cMun);
  }

  void LerAvulsa() {
    const std::string s = "Avulsa";
    if (L.Texto(s, {"CNPJ"}).empty()) return;
    TAvulsa& avulsa = NFe.Avulsa;
    avulsa.CNPJ = L.Texto(s, {"CNPJ"});
    avulsa.xOrgao = L.Texto(s, {"xOrgao"});
    avulsa.matr = L.Texto(s, {"matr"});
    avulsa.xAgente = L.Texto(s, {"xAgente"});
    avulsa.fone = L.Texto(s, {"fone"});
    avulsa.UF = L.Texto(s, {"UF"});
    avulsa.nDAR = L.Texto(s, {"nDAR"});
    avulsa.dEmi = L.DataHora(s, {"dEmi"});
    avulsa.vDAR = L.Dinheiro(s, {"vDAR"});
    avulsa.repEmi = L.Texto(s, {"repEmi"});
    avulsa.dPag = L.DataHora(s, {"dPag"});
  }

  void LerDestinatario() {
    const std::string s = L.Secao("Destinatario", "dest");
    TDest& dest = NFe.Dest;
    dest.idEstrangeiro = L.Texto(s, {"idEstrangeiro"});
    dest.CNPJCPF = L.Texto(s, {"CNPJ", "CNPJCPF", "CPF"});
    dest.xNome = L.Texto(s, {"xNome", "NomeRazao"});
    dest.indIEDest = L.Codigo(s, {"indIEDest"}, "1", StrToindIEDest);
    dest.IE = L.Texto(s, {"IE"});
    dest.ISUF = L.Texto(s, {"ISUF"});
    dest.IM = L.Texto(s, {"IM"});
    dest.Email = L.Texto(s, {"Email"});
    LerEndereco(s, dest.EnderDest);
  }

  void LerLocal(const std::string& s, TLocal& Local) {
    Local.CNPJCPF = L.Texto(s, {"CNPJ", "CPF", "CNPJCPF"});
    if (Local.CNPJCPF.empty()) return;
    Local.xNome = L.Texto(s, {"xNome"});
    Local.xLgr = L.Texto(s, {"xLgr"});
    Local.nro = L.Texto(s, {"nro"});
    Local.xCpl = L.Texto(s, {"xCpl"});
    Local.xBairro = L.Texto(s, {"xBairro"});
    Local.cMun = L.Inteiro(s, {"cMun"});
    Local.xMun = L.Texto(s, {"xMun"});
    Local.UF = L.Texto(s, {"UF"});
    Local.CEP = L.Inteiro(s, {"CEP"});
    Local.cPais = L.Inteiro(s, {"cPais", "PaisCod"}, 1058);
    Local.xPais = L.Texto(s, {"xPais", "Pais"}, "BRASIL");
    Local.fone = L.Texto(s, {"Fone"});
    Local.Email = L.Texto(s, {"Email"});
    Local.IE = L.Texto(s, {"IE"});
  }

  void LerautXML() {
    for (int n = 1;; ++n) {
      std::string CNPJCPF = OnlyNumber(L.Texto(Nome("autXML", n), {"CNPJ", "CPF", "CNPJCPF"}));
      if (CNPJCPF.empty() && n < 100)
        CNPJCPF = OnlyNumber(L.Texto("autXML" + IntToStrZero(n, 2), {"CNPJ", "CPF", "CNPJCPF"}));
      if (CNPJCPF.empty()) return;
      NFe.autXML.New()->CNPJCPF = CNPJCPF;
    }
  }

  // ---------------------------------------------------- items
  // Item n and its groups; false at the end of the list, where the code is
  // "FIM" or the section is missing (an empty code does not end it).
  bool LerItem(int n) {
    const std::string s = L.Secao(Nome("Produto", n), Nome("det", n));
    if (L.Texto(s, {"Codigo", "cProd"}, "FIM") == "FIM") return false;

    TDetCollectionItem& det = *NFe.Det.New();
    TProd& prod = det.Prod;
    prod.nItem = n;
    det.infAdProd = L.Texto(s, {"infAdProd"});
    prod.cProd = L.Texto(s, {"cProd", "Codigo"});
    if (const std::string cEAN = L.Texto(s, {"cEAN", "EAN"}); !cEAN.empty()) prod.cEAN = cEAN;
    prod.cBarra = L.Texto(s, {"cBarra"});
    prod.xProd = L.Texto(s, {"xProd", "Descricao"});
    prod.NCM = L.Texto(s, {"NCM"});
    prod.CEST = L.Texto(s, {"CEST"});
    prod.indEscala = L.Codigo(s, {"indEscala"}, "", StrToIndEscala);
    prod.CNPJFab = L.Texto(s, {"CNPJFab"});
    prod.cBenef = L.Texto(s, {"cBenef"});
    prod.EXTIPI = L.Texto(s, {"EXTIPI"});
    prod.setCFOP(L.Texto(s, {"CFOP"}));
    prod.uCom = L.Texto(s, {"uCom", "Unidade"});
    prod.qCom = L.Dinheiro(s, {"qCom", "Quantidade"});
    prod.vUnCom = L.Real(s, {"vUnCom", "ValorUnitario"});
    prod.vProd = L.Dinheiro(s, {"vProd", "ValorTotal"});
    if (const std::string cEANTrib = L.Texto(s, {"cEANTrib"}); !cEANTrib.empty()) prod.cEANTrib = cEANTrib;
    prod.cBarraTrib = L.Texto(s, {"cBarraTrib"});
    prod.uTrib = L.Texto(s, {"uTrib"}, prod.uCom);
    prod.qTrib = L.Dinheiro(s, {"qTrib"}, prod.qCom);
    prod.vUnTrib = L.Real(s, {"vUnTrib"}, prod.vUnCom);
    prod.vFrete = L.Dinheiro(s, {"vFrete"});
    prod.vSeg = L.Dinheiro(s, {"vSeg"});
    prod.vDesc = L.Dinheiro(s, {"vDesc", "ValorDesconto"});
    prod.vOutro = L.Dinheiro(s, {"vOutro"});
    prod.IndTot = L.Codigo(s, {"indTot"}, "1", StrToindTot);
    prod.xPed = L.Texto(s, {"xPed"});
    prod.nItemPed = L.Texto(s, {"nItemPed"});
    prod.nFCI = L.Texto(s, {"nFCI"});
    prod.nRECOPI = L.Texto(s, {"nRECOPI"});
    det.pDevol = L.Dinheiro(s, {"pDevol"});
    det.vIPIDevol = L.Dinheiro(s, {"vIPIDevol"});
    det.Imposto.vTotTrib = L.Dinheiro(s, {"vTotTrib"});

    LerNVE(n, prod);
    LerRastro(n, prod);
    LerDI(n, prod);
    LerdetExport(n, prod);
    LerImpostoDevol(n, det);
    LerVeiculo(n, prod.veicProd);
    LerMedicamentos(n, prod);
    LerArmas(n, prod);
    LerCombustivel(n, prod.comb);
    LerICMS(n, det.Imposto.ICMS);
    LerICMSUFDest(n, det.Imposto.ICMSUFDest);
    LerIPI(n, det.Imposto.IPI);
    LerII(n, det.Imposto.II);
    LerPIS(n, det.Imposto.PIS);
    LerPISST(n, det.Imposto.PISST);
    LerCOFINS(n, det.Imposto.COFINS);
    LerCOFINSST(n, det.Imposto.COFINSST);
    LerISSQN(n, det.Imposto.ISSQN);
    return true;
  }

  void LerNVE(int n, TProd& prod) {
    for (int m = 1;; ++m) {
      const std::string NVE = L.Texto(Nome("NVE", n, m), {"NVE"});
      if (Fim(NVE)) return;
      prod.NVE.New()->NVE = NVE;
    }
  }

  void LerRastro(int n, TProd& prod) {
    for (int m = 1;; ++m) {
      const std::string s = Nome("rastro", n, m);
      const std::string nLote = L.Texto(s, {"nLote"});
      if (Fim(nLote)) return;
      TRastroCollectionItem& rastro = *prod.rastro.New();
      rastro.nLote = nLote;
      rastro.qLote = L.Dinheiro(s, {"qLote"});
      rastro.dFab = L.DataHora(s, {"dFab"});
      rastro.dVal = L.DataHora(s, {"dVal"});
      rastro.cAgreg = L.Texto(s, {"cAgreg"});
    }
  }

  void LerDI(int n, TProd& prod) {
    for (int m = 1;; ++m) {
      const std::string s = Nome("DI", n, m);
      const std::string nDi = L.Texto(s, {"NumeroDI", "nDi"});
      if (Fim(nDi)) return;
      TDICollectionItem& DI = *prod.DI.New();
      DI.nDi = nDi;
      DI.dDi = L.DataHora(s, {"dDi", "DataRegistroDI"});
      DI.xLocDesemb = L.Texto(s, {"xLocDesemb", "LocalDesembaraco"});
      DI.UFDesemb = L.Texto(s, {"UFDesemb", "UFDesembaraco"});
      DI.dDesemb = L.DataHora(s, {"dDesemb", "DataDesembaraco"});
      DI.tpViaTransp = L.Codigo(s, {"tpViaTransp"}, "", StrToTipoViaTransp);
      DI.vAFRMM = L.Dinheiro(s, {"vAFRMM"});
      DI.tpIntermedio = L.Codigo(s, {"tpIntermedio"}, "", StrToTipoIntermedio);
      DI.CNPJ = L.Texto(s, {"CNPJ"});
      DI.UFTerceiro = L.Texto(s, {"UFTerceiro"});
      DI.cExportador = L.Texto(s, {"cExportador", "CodigoExportador"});
      for (int k = 1;; ++k) {
        const std::string a = L.Secao(Nome("LADI", n, m, k), Nome("adi", n, m, k));
        const std::string nAdicao = L.Texto(a, {"nAdicao", "NumeroAdicao"});
        if (Fim(nAdicao)) break;
        TAdiCollectionItem& adi = *DI.adi.New();
        adi.nAdicao = StrToInt(nAdicao);
        adi.nSeqAdi = L.Inteiro(a, {"nSeqAdi"}, k);
        adi.cFabricante = L.Texto(a, {"cFabricante", "CodigoFabricante"});
        adi.vDescDI = L.Dinheiro(a, {"vDescDI", "DescontoADI"});
        adi.nDraw = L.Texto(a, {"nDraw"});
      }
    }
  }

  void LerdetExport(int n, TProd& prod) {
    for (int m = 1;; ++m) {
      const std::string s = Nome("detExport", n, m);
      const std::string nDraw = L.Texto(s, {"nDraw"});
      const std::string nRE = L.Texto(s, {"nRE"});
      const std::string chNFe = L.Texto(s, {"chNFe"});
      if (Fim(nDraw) && Fim(nRE) && Fim(chNFe)) return;
      TdetExportCollectionItem& exporta = *prod.detExport.New();
      exporta.nDraw = nDraw;
      exporta.nRE = nRE;
      exporta.chNFe = chNFe;
      exporta.qExport = L.Dinheiro(s, {"qExport"});
    }
  }

  void LerImpostoDevol(int n, TDetCollectionItem& det) {
    const std::string s = Nome("impostoDevol", n);
    if (!L.Tem(s, {"pDevol"})) return;
    det.pDevol = L.Dinheiro(s, {"pDevol"});
    det.vIPIDevol = L.Dinheiro(s, {"vIPIDevol"});
  }

  void LerVeiculo(int n, TveicProd& v) {
    const std::string s = L.Secao(Nome("Veiculo", n), Nome("veicProd", n));
    if (!L.Tem(s, {"Chassi"})) return;
    v.tpOP = L.Codigo(s, {"tpOP"}, "0", StrTotpOP);
    v.chassi = L.Texto(s, {"Chassi"});
    v.cCor = L.Texto(s, {"cCor"});
    v.xCor = L.Texto(s, {"xCor"});
    v.pot = L.Texto(s, {"pot"});
    v.Cilin = L.Texto(s, {"Cilin", "CM3"});
    v.pesoL = L.Texto(s, {"pesoL"});
    v.pesoB = L.Texto(s, {"pesoB"});
    v.nSerie = L.Texto(s, {"nSerie"});
    v.tpComb = L.Texto(s, {"tpComb"});
    v.nMotor = L.Texto(s, {"nMotor"});
    v.CMT = L.Texto(s, {"CMT", "CMKG"});
    v.dist = L.Texto(s, {"dist"});
    v.anoMod = L.Inteiro(s, {"anoMod"});
    v.anoFab = L.Inteiro(s, {"anoFab"});
    v.tpPint = L.Texto(s, {"tpPint"});
    v.tpVeic = L.Inteiro(s, {"tpVeic"});
    v.espVeic = L.Inteiro(s, {"espVeic"});
    v.VIN = L.Texto(s, {"VIN"});
    v.condVeic = L.Codigo(s, {"condVeic"}, "1", StrTocondVeic);
    v.cMod = L.Texto(s, {"cMod"});
    v.cCorDENATRAN = L.Texto(s, {"cCorDENATRAN"});
    v.lota = L.Inteiro(s, {"lota"});
    v.tpRest = L.Inteiro(s, {"tpRest"});
  }

  // A medicine of layout 4.00 is known by its ANVISA code, one of the
  // layouts before by its batch.
  void LerMedicamentos(int n, TProd& prod) {
    for (int m = 1;; ++m) {
      const std::string s = L.Secao(Nome("Medicamento", n, m), Nome("med", n, m));
      const std::string cProdANVISA = L.Texto(s, {"cProdANVISA"});
      const std::string nLote = L.Texto(s, {"nLote"});
      if (Fim(cProdANVISA) && Fim(nLote)) return;
      TmedCollectionItem& med = *prod.med.New();
      med.nLote = nLote;
      med.cProdANVISA = cProdANVISA;
      med.xMotivoIsencao = L.Texto(s, {"xMotivoIsencao"});
      med.qLote = L.Dinheiro(s, {"qLote"});
      med.dFab = L.DataHora(s, {"dFab"});
      med.dVal = L.DataHora(s, {"dVal"});
      med.vPMC = L.Dinheiro(s, {"vPMC"});
    }
  }

  void LerArmas(int n, TProd& prod) {
    for (int m = 1;; ++m) {
      const std::string s = Nome("Arma", n, m);
      const std::string nSerie = L.Texto(s, {"nSerie"});
      if (Fim(nSerie)) return;
      TarmaCollectionItem& arma = *prod.arma.New();
      arma.tpArma = L.Codigo(s, {"tpArma"}, "0", StrTotpArma);
      arma.nSerie = nSerie;
      arma.nCano = L.Texto(s, {"nCano"});
      arma.descr = L.Texto(s, {"descr"});
    }
  }

  void LerCombustivel(int n, TComb& comb) {
    const std::string s = L.Secao(Nome("Combustivel", n), Nome("comb", n));
    if (!L.Tem(s, {"cProdANP"})) return;
    comb.cProdANP = L.Inteiro(s, {"cProdANP"});
    comb.pMixGN = L.Dinheiro(s, {"pMixGN"});
    comb.descANP = L.Texto(s, {"descANP"});
    comb.pGLP = L.Dinheiro(s, {"pGLP"});
    comb.pGNn = L.Dinheiro(s, {"pGNn"});
    comb.pGNi = L.Dinheiro(s, {"pGNi"});
    comb.vPart = L.Dinheiro(s, {"vPart"});
    comb.CODIF = L.Texto(s, {"CODIF"});
    comb.qTemp = L.Dinheiro(s, {"qTemp"});
    comb.UFcons = L.Texto(s, {"UFCons"});

    const std::string cide = Nome("CIDE", n);
    comb.CIDE.qBCProd = L.Dinheiro(cide, {"qBCprod"});
    comb.CIDE.vAliqProd = L.Dinheiro(cide, {"vAliqProd"});
    comb.CIDE.vCIDE = L.Dinheiro(cide, {"vCIDE"});

    const std::string enc = Nome("encerrante", n);
    comb.encerrante.nBico = L.Inteiro(enc, {"nBico"});
    comb.encerrante.nBomba = L.Inteiro(enc, {"nBomba"});
    comb.encerrante.nTanque = L.Inteiro(enc, {"nTanque"});
    comb.encerrante.vEncIni = L.Dinheiro(enc, {"vEncIni"});
    comb.encerrante.vEncFin = L.Dinheiro(enc, {"vEncFin"});

    const std::string icms = Nome("ICMSComb", n);
    comb.ICMS.vBCICMS = L.Dinheiro(icms, {"vBCICMS"});
    comb.ICMS.vICMS = L.Dinheiro(icms, {"vICMS"});
    comb.ICMS.vBCICMSST = L.Dinheiro(icms, {"vBCICMSST"});
    comb.ICMS.vICMSST = L.Dinheiro(icms, {"vICMSST"});

    const std::string inter = Nome("ICMSInter", n);
    if (L.Tem(inter, {"vBCICMSSTDest"})) {
      comb.ICMSInter.vBCICMSSTDest = L.Dinheiro(inter, {"vBCICMSSTDest"});
      comb.ICMSInter.vICMSSTDest = L.Dinheiro(inter, {"vICMSSTDest"});
    }
    const std::string cons = Nome("ICMSCons", n);
    if (L.Tem(cons, {"vBCICMSSTCons"})) {
      comb.ICMSCons.vBCICMSSTCons = L.Dinheiro(cons, {"vBCICMSSTCons"});
      comb.ICMSCons.vICMSSTCons = L.Dinheiro(cons, {"vICMSSTCons"});
      comb.ICMSCons.UFcons = L.Texto(cons, {"UFCons"});
    }
  }

  void LerICMS(int n, TICMS& icms) {
    const std::string s = Nome("ICMS", n);
    if (!L.Tem(s, {"CST"}) && !L.Tem(s, {"CSOSN"})) return;
    icms.orig = L.Codigo(s, {"orig", "Origem"}, "0", StrToOrig);
    icms.CST = L.Codigo(s, {"CST"}, "00", StrToCSTICMS);
    icms.CSOSN = L.Codigo(s, {"CSOSN"}, "", StrToCSOSNIcms);
    icms.modBC = L.Codigo(s, {"modBC", "Modalidade"}, "0", StrTomodBC);
    icms.pRedBC = L.Dinheiro(s, {"pRedBC", "PercentualReducao"});
    icms.vBC = L.Dinheiro(s, {"vBC", "ValorBase"});
    icms.pICMS = L.Dinheiro(s, {"pICMS", "Aliquota"});
    icms.vICMS = L.Dinheiro(s, {"vICMS", "Valor"});
    icms.vBCFCP = L.Dinheiro(s, {"vBCFCP", "ValorBaseFCP"});
    icms.pFCP = L.Dinheiro(s, {"pFCP", "PercentualFCP"});
    icms.vFCP = L.Dinheiro(s, {"vFCP", "ValorFCP"});
    icms.modBCST = L.Codigo(s, {"modBCST", "ModalidadeST"}, "0", StrTomodBCST);
    icms.pMVAST = L.Dinheiro(s, {"pMVAST", "PercentualMargemST"});
    icms.pRedBCST = L.Dinheiro(s, {"pRedBCST", "PercentualReducaoST"});
    icms.vBCST = L.Dinheiro(s, {"vBCST", "ValorBaseST"});
    icms.pICMSST = L.Dinheiro(s, {"pICMSST", "AliquotaST"});
    icms.vICMSST = L.Dinheiro(s, {"vICMSST", "ValorST"});
    icms.vBCFCPST = L.Dinheiro(s, {"vBCFCPST", "ValorBaseFCPST"});
    icms.pFCPST = L.Dinheiro(s, {"pFCPST", "PercentualFCPST"});
    icms.vFCPST = L.Dinheiro(s, {"vFCPST", "ValorFCPST"});
    icms.UFST = L.Texto(s, {"UFST"});
    icms.pBCOp = L.Dinheiro(s, {"pBCOp"});
    icms.vBCSTRet = L.Dinheiro(s, {"vBCSTRet"});
    icms.pST = L.Dinheiro(s, {"pST"});
    icms.vICMSSTRet = L.Dinheiro(s, {"vICMSSTRet"});
    icms.vBCFCPSTRet = L.Dinheiro(s, {"vBCFCPSTRet", "ValorBaseFCPSTRes"});
    icms.pFCPSTRet = L.Dinheiro(s, {"pFCPSTRet", "PercentualFCPSTRet"});
    icms.vFCPSTRet = L.Dinheiro(s, {"vFCPSTRet", "ValorFCPSTRet"});
    icms.motDesICMS = L.Codigo(s, {"motDesICMS"}, "0", StrTomotDesICMS);
    icms.pCredSN = L.Dinheiro(s, {"pCredSN"});
    icms.vCredICMSSN = L.Dinheiro(s, {"vCredICMSSN"});
    icms.vBCSTDest = L.Dinheiro(s, {"vBCSTDest"});
    icms.vICMSSTDest = L.Dinheiro(s, {"vICMSSTDest"});
    icms.vICMSDeson = L.Dinheiro(s, {"vICMSDeson"});
    icms.vICMSOp = L.Dinheiro(s, {"vICMSOp"});
    icms.pDif = L.Dinheiro(s, {"pDif"});
    icms.vICMSDif = L.Dinheiro(s, {"vICMSDif"});
    icms.pRedBCEfet = L.Dinheiro(s, {"pRedBCEfet"});
    icms.vBCEfet = L.Dinheiro(s, {"vBCEfet"});
    icms.pICMSEfet = L.Dinheiro(s, {"pICMSEfet"});
    icms.vICMSEfet = L.Dinheiro(s, {"vICMSEfet"});
    icms.vICMSSubstituto = L.Dinheiro(s, {"vICMSSubstituto"});
    icms.vICMSSTDeson = L.Dinheiro(s, {"vICMSSTDeson"});
    icms.motDesICMSST = L.Codigo(s, {"motDesICMSST"}, "0", StrTomotDesICMS);
    icms.pFCPDif = L.Dinheiro(s, {"pFCPDif"});
    icms.vFCPDif = L.Dinheiro(s, {"vFCPDif"});
    icms.vFCPEfet = L.Dinheiro(s, {"vFCPEfet"});
  }

  void LerICMSUFDest(int n, TICMSUFDest& d) {
    const std::string s = Nome("ICMSUFDest", n);
    if (!L.Tem(s, {"vBCUFDest"})) return;
    d.vBCUFDest = L.Dinheiro(s, {"vBCUFDest"});
    d.vBCFCPUFDest = L.Dinheiro(s, {"vBCFCPUFDest"});
    d.pFCPUFDest = L.Dinheiro(s, {"pFCPUFDest"});
    d.pICMSUFDest = L.Dinheiro(s, {"pICMSUFDest"});
    d.pICMSInter = L.Dinheiro(s, {"pICMSInter"});
    d.pICMSInterPart = L.Dinheiro(s, {"pICMSInterPart"});
    d.vFCPUFDest = L.Dinheiro(s, {"vFCPUFDest"});
    d.vICMSUFDest = L.Dinheiro(s, {"vICMSUFDest"});
    d.vICMSUFRemet = L.Dinheiro(s, {"vICMSUFRemet"});
  }

  // The other fields are read only under a code of the table.
  void LerIPI(int n, TIPI& ipi) {
    const std::string s = Nome("IPI", n);
    if (!L.Tem(s, {"CST"})) return;
    bool ok = false;
    ipi.CST = StrToCSTIPI(ok, L.Texto(s, {"CST"}));
    if (!ok) return;
    ipi.clEnq = L.Texto(s, {"clEnq", "ClasseEnquadramento"});
    ipi.CNPJProd = L.Texto(s, {"CNPJProd", "CNPJProdutor"});
    ipi.cSelo = L.Texto(s, {"cSelo", "CodigoSeloIPI"});
    ipi.qSelo = L.Inteiro(s, {"qSelo", "QuantidadeSelos"});
    ipi.cEnq = L.Texto(s, {"cEnq", "CodigoEnquadramento"});
    ipi.vBC = L.Dinheiro(s, {"vBC", "ValorBase"});
    ipi.qUnid = L.Dinheiro(s, {"qUnid", "Quantidade"});
    ipi.vUnid = L.Dinheiro(s, {"vUnid", "ValorUnidade"});
    ipi.pIPI = L.Dinheiro(s, {"pIPI", "Aliquota"});
    ipi.vIPI = L.Dinheiro(s, {"vIPI", "Valor"});
  }

  void LerII(int n, TII& ii) {
    const std::string s = Nome("II", n);
    if (!L.Tem(s, {"vBC", "ValorBase"})) return;
    ii.vBc = L.Dinheiro(s, {"vBC", "ValorBase"});
    ii.vDespAdu = L.Dinheiro(s, {"vDespAdu", "ValorDespAduaneiras"});
    ii.vII = L.Dinheiro(s, {"vII", "ValorII"});
    ii.vIOF = L.Dinheiro(s, {"vIOF", "ValorIOF"});
  }

  void LerPIS(int n, TPIS& pis) {
    const std::string s = Nome("PIS", n);
    if (!L.Tem(s, {"CST"})) return;
    bool ok = false;
    pis.CST = StrToCSTPIS(ok, L.Texto(s, {"CST"}));
    if (!ok) return;
    pis.vBC = L.Dinheiro(s, {"vBC", "ValorBase"});
    pis.pPIS = L.Dinheiro(s, {"pPIS", "Aliquota"});
    pis.qBCProd = L.Dinheiro(s, {"qBCProd", "Quantidade"});
    pis.vAliqProd = L.Dinheiro(s, {"vAliqProd", "ValorAliquota"});
    pis.vPIS = L.Dinheiro(s, {"vPIS", "Valor"});
  }

  void LerCOFINS(int n, TCOFINS& cofins) {
    const std::string s = Nome("COFINS", n);
    if (!L.Tem(s, {"CST"})) return;
    bool ok = false;
    cofins.CST = StrToCSTCOFINS(ok, L.Texto(s, {"CST"}));
    if (!ok) return;
    cofins.vBC = L.Dinheiro(s, {"vBC", "ValorBase"});
    cofins.pCOFINS = L.Dinheiro(s, {"pCOFINS", "Aliquota"});
    cofins.qBCProd = L.Dinheiro(s, {"qBCProd", "Quantidade"});
    cofins.vAliqProd = L.Dinheiro(s, {"vAliqProd", "ValorAliquota"});
    cofins.vCOFINS = L.Dinheiro(s, {"vCOFINS", "Valor"});
  }

  // A substitution group is there when its base or its quantity is, under
  // the older keys or else the current ones.
  bool TemSubstituicao(const std::string& s) const {
    std::string teste = L.Texto(s, {"ValorBase"}, "F") + L.Texto(s, {"Quantidade"}, "IM");
    if (teste == "FIM") teste = L.Texto(s, {"vBC"}, "F") + L.Texto(s, {"qBCProd"}, "IM");
    return !Fim(teste);
  }

  void LerPISST(int n, TPISST& st) {
    const std::string s = Nome("PISST", n);
    if (!TemSubstituicao(s)) return;
    st.vBc = L.Dinheiro(s, {"vBC", "ValorBase"});
    st.pPis = L.Dinheiro(s, {"pPIS", "AliquotaPerc"});
    st.qBCProd = L.Dinheiro(s, {"qBCProd", "Quantidade"});
    st.vAliqProd = L.Dinheiro(s, {"vAliqProd", "AliquotaValor"});
    st.vPIS = L.Dinheiro(s, {"vPIS", "ValorPISST"});
    st.indSomaPISST = L.Codigo(s, {"indSomaPISST"}, "", StrToindSomaPISST);
  }

  void LerCOFINSST(int n, TCOFINSST& st) {
    const std::string s = Nome("COFINSST", n);
    if (!TemSubstituicao(s)) return;
    st.vBC = L.Dinheiro(s, {"vBC", "ValorBase"});
    st.pCOFINS = L.Dinheiro(s, {"pCOFINS", "AliquotaPerc"});
    st.qBCProd = L.Dinheiro(s, {"qBCProd", "Quantidade"});
    st.vAliqProd = L.Dinheiro(s, {"vAliqProd", "AliquotaValor"});
    st.vCOFINS = L.Dinheiro(s, {"vCOFINS", "ValorCOFINSST"});
    st.indSomaCOFINSST = L.Codigo(s, {"indSomaCOFINSST"}, "", StrToindSomaCOFINSST);
  }

  // A service item carries its base, or, exempt, its service code.
  void LerISSQN(int n, TISSQN& iss) {
    const std::string s = Nome("ISSQN", n);
    std::string base;
    const bool comBase = L.Valor(s, {"ValorBase", "vBC"}, base) && !Fim(base) && StringToFloatDef(base, 0) > 0;
    if (!comBase && L.Texto(s, {"cListServ", "CodigoServico"}).empty()) return;
    iss.vBC = L.Dinheiro(s, {"ValorBase", "vBC"});
    iss.vAliq = L.Dinheiro(s, {"vAliq", "Aliquota"});
    iss.vISSQN = L.Dinheiro(s, {"vISSQN", "ValorISSQN"});
    iss.cMunFG = L.InteiroExigido(s, {"cMunFG", "MunicipioFatoGerador"});
    iss.cListServ = L.Texto(s, {"cListServ", "CodigoServico"});
    iss.cSitTrib = L.Codigo(s, {"cSitTrib"}, "", StrToISSQNcSitTrib);
    iss.vDeducao = L.Dinheiro(s, {"vDeducao", "ValorDeducao"});
    iss.vOutro = L.Dinheiro(s, {"vOutro", "ValorOutro"});
    iss.vDescIncond = L.Dinheiro(s, {"vDescIncond", "ValorDescontoIncondicional"});
    iss.vDescCond = L.Dinheiro(s, {"vDescCond", "vDescontoCondicional"});
    iss.vISSRet = L.Dinheiro(s, {"vISSRet", "ValorISSRetido"});
    iss.indISS = L.Codigo(s, {"indISS"}, "", StrToindISS);
    iss.cServico = L.Texto(s, {"cServico"});
    iss.cMun = L.Inteiro(s, {"cMun"});
    iss.cPais = L.Inteiro(s, {"cPais"}, 1058);
    iss.nProcesso = L.Texto(s, {"nProcesso"});
    iss.indIncentivo = L.Codigo(s, {"indIncentivo"}, "", StrToindIncentivo);
  }

  // ---------------------------------------------------- totals, transport, billing, payment
  void LerTotal() {
    const std::string s = "Total";
    TICMSTot& t = NFe.Total.ICMSTot;
    t.vBC = L.Dinheiro(s, {"vBC", "BaseICMS"});
    t.vICMS = L.Dinheiro(s, {"vICMS", "ValorICMS"});
    t.vICMSDeson = L.Dinheiro(s, {"vICMSDeson"});
    t.vFCP = L.Dinheiro(s, {"vFCP", "ValorFCP"});
    t.vBCST = L.Dinheiro(s, {"vBCST", "BaseICMSSubstituicao"});
    t.vST = L.Dinheiro(s, {"vST", "ValorICMSSubstituicao"});
    t.vFCPST = L.Dinheiro(s, {"vFCPST", "ValorFCPST"});
    t.vFCPSTRet = L.Dinheiro(s, {"vFCPSTRet", "ValorFCPSTRet"});
    t.vProd = L.Dinheiro(s, {"vProd", "ValorProduto"});
    t.vFrete = L.Dinheiro(s, {"vFrete", "ValorFrete"});
    t.vSeg = L.Dinheiro(s, {"vSeg", "ValorSeguro"});
    t.vDesc = L.Dinheiro(s, {"vDesc", "ValorDesconto"});
    t.vII = L.Dinheiro(s, {"vII", "ValorII"});
    t.vIPI = L.Dinheiro(s, {"vIPI", "ValorIPI"});
    t.vIPIDevol = L.Dinheiro(s, {"vIPIDevol", "ValorIPIDevol"});
    t.vPIS = L.Dinheiro(s, {"vPIS", "ValorPIS"});
    t.vCOFINS = L.Dinheiro(s, {"vCOFINS", "ValorCOFINS"});
    t.vOutro = L.Dinheiro(s, {"vOutro", "ValorOutrasDespesas"});
    t.vNF = L.Dinheiro(s, {"vNF", "ValorNota"});
    t.vTotTrib = L.Dinheiro(s, {"vTotTrib"});
    t.vFCPUFDest = L.Dinheiro(s, {"vFCPUFDest"});
    t.vICMSUFDest = L.Dinheiro(s, {"vICMSUFDest"});
    t.vICMSUFRemet = L.Dinheiro(s, {"vICMSUFRemet"});

    const std::string i = "ISSQNtot";
    TISSQNtot& iss = NFe.Total.ISSQNtot;
    iss.vServ = L.Dinheiro(i, {"vServ", "ValorServicos"});
    iss.vBC = L.Dinheiro(i, {"vBC", "ValorBaseISS"});
    iss.vISS = L.Dinheiro(i, {"vISS", "ValorISSQN"});
    iss.vPIS = L.Dinheiro(i, {"vPIS", "ValorPISISS"});
    iss.vCOFINS = L.Dinheiro(i, {"vCOFINS", "ValorCONFINSISS"});
    iss.dCompet = L.DataHora(i, {"dCompet"});
    iss.vDeducao = L.Dinheiro(i, {"vDeducao"});
    iss.vOutro = L.Dinheiro(i, {"vOutro"});
    iss.vDescIncond = L.Dinheiro(i, {"vDescIncond"});
    iss.vDescCond = L.Dinheiro(i, {"vDescCond"});
    iss.vISSRet = L.Dinheiro(i, {"vISSRet"});
    iss.cRegTrib = L.Codigo(i, {"cRegTrib"}, "1", StrToRegTribISSQN);

    const std::string r = "retTrib";
    TretTrib& ret = NFe.Total.retTrib;
    ret.vRetPIS = L.Dinheiro(r, {"vRetPIS"});
    ret.vRetCOFINS = L.Dinheiro(r, {"vRetCOFINS"});
    ret.vRetCSLL = L.Dinheiro(r, {"vRetCSLL"});
    ret.vBCIRRF = L.Dinheiro(r, {"vBCIRRF"});
    ret.vIRRF = L.Dinheiro(r, {"vIRRF"});
    ret.vBCRetPrev = L.Dinheiro(r, {"vBCRetPrev"});
    ret.vRetPrev = L.Dinheiro(r, {"vRetPrev"});
  }

  void LerTransporte() {
    const std::string s = L.Secao("Transportador", "transp");
    TTransp& transp = NFe.Transp;
    transp.modFrete = L.Codigo(s, {"modFrete", "FretePorConta"}, "0", StrTomodFrete);
    TTransporta& t = transp.Transporta;
    t.CNPJCPF = L.Texto(s, {"CNPJCPF"});
    t.xNome = L.Texto(s, {"xNome", "NomeRazao"});
    t.IE = L.Texto(s, {"IE"});
    t.xEnder = L.Texto(s, {"xEnder", "Endereco"});
    t.xMun = L.Texto(s, {"xMun", "Cidade"});
    t.UF = L.Texto(s, {"UF"});
    TretTransp& ret = transp.retTransp;
    ret.vServ = L.Dinheiro(s, {"vServ", "ValorServico"});
    ret.vBCRet = L.Dinheiro(s, {"vBCRet", "ValorBase"});
    ret.pICMSRet = L.Dinheiro(s, {"pICMSRet", "Aliquota"});
    ret.vICMSRet = L.Dinheiro(s, {"vICMSRet", "Valor"});
    ret.CFOP = L.Texto(s, {"CFOP"});
    ret.cMunFG = L.Inteiro(s, {"cMunFG", "CidadeCod"});
    transp.veicTransp.placa = L.Texto(s, {"Placa"});
    transp.veicTransp.UF = L.Texto(s, {"UFPlaca"});
    transp.veicTransp.RNTC = L.Texto(s, {"RNTC"});
    transp.vagao = L.Texto(s, {"vagao"});
    transp.balsa = L.Texto(s, {"balsa"});

    for (int n = 1;; ++n) {
      const std::string r = Nome("Reboque", n);
      const std::string placa = L.Texto(r, {"placa"});
      if (Fim(placa)) break;
      TreboqueCollectionItem& reboque = *transp.Reboque.New();
      reboque.placa = placa;
      reboque.UF = L.Texto(r, {"UF"});
      reboque.RNTC = L.Texto(r, {"RNTC"});
    }

    for (int n = 1;; ++n) {
      const std::string v = L.Secao(Nome("Volume", n), Nome("vol", n));
      const std::string qVol = L.Texto(v, {"qVol", "Quantidade"});
      const std::string esp = L.Texto(v, {"esp", "Especie"});
      const std::string marca = L.Texto(v, {"Marca"});
      const std::string nVol = L.Texto(v, {"nVol", "Numeracao"});
      const std::string pesoL = L.Texto(v, {"pesoL", "PesoLiquido"});
      const std::string pesoB = L.Texto(v, {"pesoB", "PesoBruto"});
      if ((qVol + esp + marca + nVol + pesoL + pesoB).empty()) break;
      TVolCollectionItem& vol = *transp.Vol.New();
      vol.qVol = StrToIntDef(qVol, 0);
      vol.esp = esp;
      vol.marca = marca;
      vol.nVol = nVol;
      vol.pesoL = L.Dinheiro(v, {"pesoL", "PesoLiquido"});
      vol.pesoB = L.Dinheiro(v, {"pesoB", "PesoBruto"});
      for (int m = 1;; ++m) {
        const std::string l = L.Secao(Nome("lacres", n, m), Nome("Lacre", n, m));
        const std::string nLacre = L.Texto(l, {"nLacre"});
        if (Fim(nLacre)) break;
        vol.Lacres.New()->nLacre = nLacre;
      }
    }
  }

  void LerCobranca() {
    const std::string f = L.Secao("Fatura", "fat");
    TFat& fat = NFe.Cobr.Fat;
    fat.nFat = L.Texto(f, {"nFat", "Numero"});
    fat.vOrig = L.Dinheiro(f, {"vOrig", "ValorOriginal"});
    fat.vDesc = L.Dinheiro(f, {"vDesc", "ValorDesconto"});
    fat.vLiq = L.Dinheiro(f, {"vLiq", "ValorLiquido"});
    for (int n = 1;; ++n) {
      const std::string s = L.Secao(Nome("Duplicata", n), Nome("dup", n));
      const std::string nDup = L.Texto(s, {"nDup", "Numero"});
      if (Fim(nDup)) return;
      TDupCollectionItem& dup = *NFe.Cobr.Dup.New();
      dup.nDup = nDup;
      dup.dVenc = L.DataHora(s, {"dVenc", "DataVencimento"});
      dup.vDup = L.Dinheiro(s, {"vDup", "Valor"});
    }
  }

  // The change may come with any payment; the last one above zero holds.
  void LerPagamentos() {
    for (int n = 1;; ++n) {
      const std::string s = Nome("pag", n);
      const std::string tPag = L.Texto(s, {"tPag"});
      if (Fim(tPag)) break;
      TpagCollectionItem& pag = *NFe.pag.New();
      bool ok = false;
      pag.tPag = StrToFormaPagamento(ok, tPag);
      pag.xPag = L.Texto(s, {"xPag"});
      pag.vPag = L.Dinheiro(s, {"vPag"});
      pag.indPag = L.Codigo(s, {"indPag"}, "", StrToIndpag);
      pag.tpIntegra = L.Codigo(s, {"tpIntegra"}, "", StrTotpIntegra);
      pag.CNPJ = L.Texto(s, {"CNPJ"});
      pag.tBand = L.Codigo(s, {"tBand"}, "99", StrToBandeiraCartao);
      pag.cAut = L.Texto(s, {"cAut"});
      if (const Currency troco = L.Dinheiro(s, {"vTroco"}); troco > 0) NFe.pag.vTroco = troco;
    }
    NFe.infIntermed.CNPJ = L.Texto("infIntermed", {"CNPJ"});
    NFe.infIntermed.idCadIntTran = L.Texto("infIntermed", {"idCadIntTran"});
  }

  template <class TLista>
  void LerObservacoes(const std::string& Atual, const std::string& Antigo, TLista& Lista) {
    for (int n = 1;; ++n) {
      const std::string s = L.Secao(Nome(Atual, n), Nome(Antigo, n));
      const std::string xCampo = L.Texto(s, {"xCampo", "Campo"});
      if (Fim(xCampo)) return;
      auto& obs = *Lista.New();
      obs.xCampo = xCampo;
      obs.xTexto = L.Texto(s, {"xTexto", "Texto"});
    }
  }

  void LerAdicionais() {
    const std::string s = L.Secao("DadosAdicionais", "infAdic");
    TInfAdic& inf = NFe.InfAdic;
    inf.infAdFisco = L.Texto(s, {"infAdFisco", "Fisco"});
    inf.infCpl = L.Texto(s, {"infCpl", "Complemento"});
    LerObservacoes("obsCont", "InfAdic", inf.obsCont);
    LerObservacoes("obsFisco", "obsFisco", inf.obsFisco);
    for (int n = 1;; ++n) {
      const std::string p = Nome("procRef", n);
      const std::string nProc = L.Texto(p, {"nProc"});
      if (Fim(nProc)) return;
      TprocRefCollectionItem& proc = *inf.procRef.New();
      proc.nProc = nProc;
      proc.indProc = L.Codigo(p, {"indProc"}, "0", StrToindProc);
    }
  }

  // The export group of any layout: the place of shipment of the layouts
  // before 3.10, the place of exit after.
  void LerExportaECompra() {
    const std::string e = "exporta";
    if (L.Tem(e, {"UFembarq"}) || L.Tem(e, {"UFSaidaPais"})) {
      TExporta& exporta = NFe.exporta;
      exporta.UFembarq = L.Texto(e, {"UFembarq"});
      exporta.xLocEmbarq = L.Texto(e, {"xLocEmbarq"});
      exporta.UFSaidaPais = L.Texto(e, {"UFSaidaPais"});
      exporta.xLocExporta = L.Texto(e, {"xLocExporta"});
      exporta.xLocDespacho = L.Texto(e, {"xLocDespacho"});
    }
    const std::string c = "compra";
    const std::string xNEmp = L.Texto(c, {"xNEmp"});
    const std::string xPed = L.Texto(c, {"xPed"});
    const std::string xCont = L.Texto(c, {"xCont"});
    if (!xNEmp.empty() || !xPed.empty() || !xCont.empty()) {
      NFe.compra.xNEmp = xNEmp;
      NFe.compra.xPed = xPed;
      NFe.compra.xCont = xCont;
    }
  }

  void LerCana() {
    const std::string s = "cana";
    TCana& cana = NFe.cana;
    cana.safra = L.Texto(s, {"safra"});
    cana.ref = L.Texto(s, {"ref"});
    cana.qTotMes = L.Real(s, {"qTotMes"});
    cana.qTotAnt = L.Real(s, {"qTotAnt"});
    cana.qTotGer = L.Real(s, {"qTotGer"});
    cana.vFor = L.Dinheiro(s, {"vFor"});
    cana.vTotDed = L.Dinheiro(s, {"vTotDed"});
    cana.vLiqFor = L.Dinheiro(s, {"vLiqFor"});
    for (int n = 1;; ++n) {
      const std::string d = Nome("forDia", n);
      const std::string dia = L.Texto(d, {"dia"});
      if (Fim(dia)) break;
      TForDiaCollectionItem& fornecimento = *cana.fordia.New();
      fornecimento.dia = StrToInt(dia);
      fornecimento.qtde = L.Dinheiro(d, {"qtde"});
    }
    for (int n = 1;; ++n) {
      const std::string d = Nome("deduc", n);
      const std::string xDed = L.Texto(d, {"xDed"});
      if (Fim(xDed)) break;
      TDeducCollectionItem& deducao = *cana.deduc.New();
      deducao.xDed = xDed;
      deducao.vDed = L.Dinheiro(d, {"vDed"});
    }
  }

  void LerRespTec() {
    const std::string s = "infRespTec";
    if (!L.Existe(s)) return;
    TinfRespTec& resp = NFe.infRespTec;
    resp.CNPJ = L.Texto(s, {"CNPJ"});
    resp.xContato = L.Texto(s, {"xContato"});
    resp.email = L.Texto(s, {"email"});
    resp.fone = L.Texto(s, {"fone"});
  }
};

// ============================================================ writing

class TEscritorIniNFe {
public:
  TEscritorIniNFe(TMemIniFile& AIni, const TNFe& ANFe) : W(AIni), NFe(ANFe) {}

  void Escrever() {
    EscreverIdentificacao();
    EscreverNFref();
    EscreverEmitente();
    EscreverAvulsa();
    EscreverDestinatario();
    EscreverLocal("Retirada", NFe.Retirada);
    EscreverLocal("Entrega", NFe.Entrega);
    EscreverautXML();
    for (int i = 0; i < NFe.Det.Count(); ++i) EscreverItem(i + 1, *NFe.Det[i]);
    EscreverTotal();
    EscreverTransporte();
    EscreverCobranca();
    EscreverPagamentos();
    EscreverAdicionais();
    EscreverFechamento();
  }

private:
  TEscritorIni W;
  const TNFe& NFe;

  // ---------------------------------------------------- header
  void EscreverIdentificacao() {
    W.Texto("infNFe", "ID", NFe.infNFe.ID);
    W.Real("infNFe", "Versao", NFe.infNFe.GetVersao());

    const std::string s = "Identificacao";
    const TIde& ide = NFe.Ide;
    W.Inteiro(s, "cUF", ide.cUF);
    W.Inteiro(s, "Codigo", ide.cNF);
    W.Texto(s, "natOp", ide.natOp);
    W.Texto(s, "indPag", IndpagToStr(ide.indPag));
    W.Inteiro(s, "Modelo", ide.modelo);
    W.Inteiro(s, "Serie", ide.serie);
    W.Inteiro(s, "nNF", ide.nNF);
    W.DataHora(s, "dEmi", ide.dEmi);
    W.DataHora(s, "dSaiEnt", ide.dSaiEnt);
    W.Texto(s, "tpNF", tpNFToStr(ide.tpNF));
    W.Texto(s, "idDest", DestinoOperacaoToStr(ide.idDest));
    W.Inteiro(s, "cMunFG", ide.cMunFG);
    W.Texto(s, "tpAmb", TpAmbToStr(ide.tpAmb));
    W.Texto(s, "tpImp", TpImpToStr(ide.tpImp));
    W.Texto(s, "tpemis", TpEmisToStr(ide.tpEmis));
    W.Texto(s, "finNFe", FinNFeToStr(ide.finNFe));
    W.Texto(s, "indFinal", ConsumidorFinalToStr(ide.indFinal));
    W.Texto(s, "indPres", PresencaCompradorToStr(ide.indPres));
    W.Texto(s, "indIntermed", IndIntermedToStr(ide.indIntermed));
    W.Texto(s, "procEmi", procEmiToStr(ide.procEmi));
    W.Texto(s, "verProc", ide.verProc);
    // With its time: the XML carries it.
    W.DataHora(s, "dhCont", ide.dhCont);
    W.Texto(s, "xJust", ide.xJust);
  }

  // One section a referenced document, of its first kind; an entry of none
  // leaves its number out.
  void EscreverNFref() {
    for (int i = 0; i < NFe.Ide.NFref.Count(); ++i) {
      const TNFrefCollectionItem& ref = *NFe.Ide.NFref[i];
      const std::string s = Nome("NFRef", i + 1);
      if (!Trim(ref.refNFe).empty()) {
        W.Texto(s, "Tipo", "NFe");
        W.Texto(s, "refNFe", ref.refNFe);
      } else if (!Trim(ref.RefNF.CNPJ).empty()) {
        const TRefNF& nf = ref.RefNF;
        W.Texto(s, "Tipo", "NF");
        W.Inteiro(s, "cUF", nf.cUF);
        W.Texto(s, "AAMM", nf.AAMM);
        W.Texto(s, "CNPJ", nf.CNPJ);
        W.Inteiro(s, "Modelo", nf.modelo);
        W.Inteiro(s, "Serie", nf.serie);
        W.Inteiro(s, "nNF", nf.nNF);
      } else if (!Trim(ref.RefNFP.CNPJCPF).empty()) {
        const TRefNFP& nfp = ref.RefNFP;
        W.Texto(s, "Tipo", "NFP");
        W.Inteiro(s, "cUF", nfp.cUF);
        W.Texto(s, "AAMM", nfp.AAMM);
        W.Texto(s, "CNPJ", nfp.CNPJCPF);
        W.Texto(s, "IE", nfp.IE);
        W.Texto(s, "Modelo", nfp.modelo);
        W.Inteiro(s, "Serie", nfp.serie);
        W.Inteiro(s, "nNF", nfp.nNF);
      } else if (!Trim(ref.refCTe).empty()) {
        W.Texto(s, "Tipo", "CTe");
        W.Texto(s, "refCTe", ref.refCTe);
      } else if (!Trim(ref.RefECF.nCOO).empty()) {
        W.Texto(s, "Tipo", "ECF");
        W.Texto(s, "modelo", ECFModRefToStr(ref.RefECF.modelo));
        W.Texto(s, "nECF", ref.RefECF.nECF);
        W.Texto(s, "nCOO", ref.RefECF.nCOO);
      }
    }
  }

  void EscreverEndereco(const std::string& s, const TEndereco& End) {
    W.Texto(s, "xLgr", End.xLgr);
    W.Texto(s, "nro", End.nro);
    W.Texto(s, "xCpl", End.xCpl);
    W.Texto(s, "xBairro", End.xBairro);
    W.Inteiro(s, "cMun", End.cMun);
    W.Texto(s, "xMun", End.xMun);
    W.Texto(s, "UF", End.UF);
    W.Inteiro(s, "CEP", End.CEP);
    W.Inteiro(s, "cPais", End.cPais);
    W.Texto(s, "xPais", End.xPais);
    W.Texto(s, "Fone", End.fone);
  }

  void EscreverEmitente() {
    const std::string s = "Emitente";
    const TEmit& emit = NFe.Emit;
    W.Texto(s, "CNPJCPF", emit.CNPJCPF);
    W.Texto(s, "xNome", emit.xNome);
    W.Texto(s, "xFant", emit.xFant);
    W.Texto(s, "IE", emit.IE);
    W.Texto(s, "IEST", emit.IEST);
    W.Texto(s, "IM", emit.IM);
    W.Texto(s, "CNAE", emit.CNAE);
    W.Texto(s, "CRT", CRTToStr(emit.CRT));
    EscreverEndereco(s, emit.EnderEmit);
    // The reader takes the note's state and municipality from here: they
    // need not be the issuer's address's.
    W.Inteiro(s, "cUF", NFe.Ide.cUF);
    W.Inteiro(s, "cMunFG", NFe.Ide.cMunFG);
  }

  void EscreverAvulsa() {
    const TAvulsa& avulsa = NFe.Avulsa;
    if (avulsa.CNPJ.empty()) return;
    const std::string s = "Avulsa";
    W.Texto(s, "CNPJ", avulsa.CNPJ);
    W.Texto(s, "xOrgao", avulsa.xOrgao);
    W.Texto(s, "matr", avulsa.matr);
    W.Texto(s, "xAgente", avulsa.xAgente);
    W.Texto(s, "fone", avulsa.fone);
    W.Texto(s, "UF", avulsa.UF);
    W.Texto(s, "nDAR", avulsa.nDAR);
    W.Data(s, "dEmi", avulsa.dEmi);
    W.Dinheiro(s, "vDAR", avulsa.vDAR);
    W.Texto(s, "repEmi", avulsa.repEmi);
    W.Data(s, "dPag", avulsa.dPag);
  }

  void EscreverDestinatario() {
    const std::string s = "Destinatario";
    const TDest& dest = NFe.Dest;
    if (!dest.idEstrangeiro.empty()) W.Texto(s, "idEstrangeiro", dest.idEstrangeiro);
    W.Texto(s, "CNPJCPF", dest.CNPJCPF);
    W.Texto(s, "xNome", dest.xNome);
    W.Texto(s, "indIEDest", indIEDestToStr(dest.indIEDest));
    W.Texto(s, "IE", dest.IE);
    W.Texto(s, "ISUF", dest.ISUF);
    W.Texto(s, "IM", dest.IM);
    W.Texto(s, "Email", dest.Email);
    EscreverEndereco(s, dest.EnderDest);
  }

  void EscreverLocal(const std::string& s, const TLocal& Local) {
    if (Local.CNPJCPF.empty()) return;
    W.Texto(s, "CNPJCPF", Local.CNPJCPF);
    W.Texto(s, "xLgr", Local.xLgr);
    W.Texto(s, "nro", Local.nro);
    W.Texto(s, "xCpl", Local.xCpl);
    W.Texto(s, "xBairro", Local.xBairro);
    W.Inteiro(s, "cMun", Local.cMun);
    W.Texto(s, "xMun", Local.xMun);
    W.Texto(s, "UF", Local.UF);
    // The rest of the place, under the keys the reader reads.
    W.Texto(s, "xNome", Local.xNome);
    W.Inteiro(s, "CEP", Local.CEP);
    W.Inteiro(s, "cPais", Local.cPais);
    W.Texto(s, "xPais", Local.xPais);
    W.Texto(s, "Fone", Local.fone);
    W.Texto(s, "Email", Local.Email);
    W.Texto(s, "IE", Local.IE);
  }

  void EscreverautXML() {
    for (int i = 0; i < NFe.autXML.Count(); ++i) W.Texto(Nome("autXML", i + 1), "CNPJCPF", NFe.autXML[i]->CNPJCPF);
  }

  // ---------------------------------------------------- items
  void EscreverItem(int n, const TDetCollectionItem& det) {
    const TProd& prod = det.Prod;
    const std::string s = Nome("Produto", n);
    W.Inteiro(s, "nItem", prod.nItem);
    W.Texto(s, "infAdProd", det.infAdProd);
    W.Texto(s, "cProd", prod.cProd);
    W.Texto(s, "cEAN", prod.cEAN);
    W.Texto(s, "cBarra", prod.cBarra);
    W.Texto(s, "xProd", prod.xProd);
    W.Texto(s, "NCM", prod.NCM);
    W.Texto(s, "CEST", prod.CEST);
    W.Texto(s, "indEscala", IndEscalaToStr(prod.indEscala));
    W.Texto(s, "CNPJFab", prod.CNPJFab);
    W.Texto(s, "cBenef", prod.cBenef);
    W.Texto(s, "EXTIPI", prod.EXTIPI);
    W.Texto(s, "CFOP", prod.CFOP);
    W.Texto(s, "uCom", prod.uCom);
    W.Dinheiro(s, "qCom", prod.qCom);
    W.Real(s, "vUnCom", prod.vUnCom);
    W.Dinheiro(s, "vProd", prod.vProd);
    W.Texto(s, "cEANTrib", prod.cEANTrib);
    W.Texto(s, "cBarraTrib", prod.cBarraTrib);
    W.Texto(s, "uTrib", prod.uTrib);
    W.Dinheiro(s, "qTrib", prod.qTrib);
    W.Real(s, "vUnTrib", prod.vUnTrib);
    W.Dinheiro(s, "vFrete", prod.vFrete);
    W.Dinheiro(s, "vSeg", prod.vSeg);
    W.Dinheiro(s, "vDesc", prod.vDesc);
    W.Dinheiro(s, "vOutro", prod.vOutro);
    W.Texto(s, "IndTot", indTotToStr(prod.IndTot));
    W.Texto(s, "xPed", prod.xPed);
    W.Texto(s, "nItemPed", prod.nItemPed);
    W.Texto(s, "nFCI", prod.nFCI);
    W.Texto(s, "nRECOPI", prod.nRECOPI);
    W.Dinheiro(s, "pDevol", det.pDevol);
    W.Dinheiro(s, "vIPIDevol", det.vIPIDevol);
    W.Dinheiro(s, "vTotTrib", det.Imposto.vTotTrib);

    EscreverListasDoProduto(n, prod);
    if (det.pDevol > 0) {
      W.Dinheiro(Nome("impostoDevol", n), "pDevol", det.pDevol);
      W.Dinheiro(Nome("impostoDevol", n), "vIPIDevol", det.vIPIDevol);
    }
    EscreverVeiculo(n, prod.veicProd);
    EscreverMedicamentosEArmas(n, prod);
    EscreverCombustivel(n, prod.comb);
    EscreverICMS(n, det.Imposto.ICMS);
    EscreverICMSUFDest(n, det.Imposto.ICMSUFDest);
    EscreverIPIeII(n, det.Imposto);
    EscreverPISeCOFINS(n, det.Imposto);
    EscreverISSQN(n, det.Imposto.ISSQN);
  }

  // NVE codes, batches and import declarations end at the first entry
  // without its key, as the reader does.
  void EscreverListasDoProduto(int n, const TProd& prod) {
    for (int m = 1; m <= prod.NVE.Count() && !prod.NVE[m - 1]->NVE.empty(); ++m)
      W.Texto(Nome("NVE", n, m), "NVE", prod.NVE[m - 1]->NVE);

    for (int m = 1; m <= prod.rastro.Count() && !prod.rastro[m - 1]->nLote.empty(); ++m) {
      const TRastroCollectionItem& rastro = *prod.rastro[m - 1];
      const std::string s = Nome("Rastro", n, m);
      W.Texto(s, "nLote", rastro.nLote);
      W.Dinheiro(s, "qLote", rastro.qLote);
      W.DataHora(s, "dFab", rastro.dFab);
      W.DataHora(s, "dVal", rastro.dVal);
      W.Texto(s, "cAgreg", rastro.cAgreg);
    }

    for (int m = 1; m <= prod.DI.Count() && !prod.DI[m - 1]->nDi.empty(); ++m) {
      const TDICollectionItem& DI = *prod.DI[m - 1];
      const std::string s = Nome("DI", n, m);
      W.Texto(s, "nDi", DI.nDi);
      W.Data(s, "dDi", DI.dDi);
      W.Texto(s, "xLocDesemb", DI.xLocDesemb);
      W.Texto(s, "UFDesemb", DI.UFDesemb);
      W.Data(s, "dDesemb", DI.dDesemb);
      W.Texto(s, "cExportador", DI.cExportador);
      W.Texto(s, "tpViaTransp", TipoViaTranspToStr(DI.tpViaTransp));
      if (DI.tpViaTransp == tvMaritima) W.Dinheiro(s, "vAFRMM", DI.vAFRMM);
      W.Texto(s, "tpIntermedio", TipoIntermedioToStr(DI.tpIntermedio));
      if (DI.tpIntermedio != tiContaPropria) {
        W.Texto(s, "CNPJ", DI.CNPJ);
        W.Texto(s, "UFTerceiro", DI.UFTerceiro);
      }
      for (int k = 1; k <= DI.adi.Count(); ++k) {
        const TAdiCollectionItem& adi = *DI.adi[k - 1];
        const std::string a = Nome("LADI", n, m, k);
        W.Inteiro(a, "nAdicao", adi.nAdicao);
        W.Inteiro(a, "nSeqAdi", adi.nSeqAdi);
        W.Texto(a, "cFabricante", adi.cFabricante);
        W.Dinheiro(a, "vDescDI", adi.vDescDI);
        W.Texto(a, "nDraw", adi.nDraw);
      }
    }

    // Every export detail: one of direct export has no drawback act.
    for (int m = 1; m <= prod.detExport.Count(); ++m) {
      const TdetExportCollectionItem& exporta = *prod.detExport[m - 1];
      const std::string s = Nome("detExport", n, m);
      W.Texto(s, "nDraw", exporta.nDraw);
      W.Texto(s, "nRe", exporta.nRE);
      W.Texto(s, "chNFe", exporta.chNFe);
      W.Dinheiro(s, "qExport", exporta.qExport);
    }
  }

  void EscreverVeiculo(int n, const TveicProd& v) {
    if (v.chassi.empty()) return;
    const std::string s = Nome("Veiculo", n);
    W.Texto(s, "tpOP", tpOPToStr(v.tpOP));
    W.Texto(s, "Chassi", v.chassi);
    W.Texto(s, "cCor", v.cCor);
    W.Texto(s, "xCor", v.xCor);
    W.Texto(s, "pot", v.pot);
    W.Texto(s, "Cilin", v.Cilin);
    W.Texto(s, "pesoL", v.pesoL);
    W.Texto(s, "pesoB", v.pesoB);
    W.Texto(s, "nSerie", v.nSerie);
    W.Texto(s, "tpComb", v.tpComb);
    W.Texto(s, "nMotor", v.nMotor);
    W.Texto(s, "CMT", v.CMT);
    W.Texto(s, "dist", v.dist);
    W.Inteiro(s, "anoMod", v.anoMod);
    W.Inteiro(s, "anoFab", v.anoFab);
    W.Texto(s, "tpPint", v.tpPint);
    W.Inteiro(s, "tpVeic", v.tpVeic);
    W.Inteiro(s, "espVeic", v.espVeic);
    W.Texto(s, "VIN", v.VIN);
    W.Texto(s, "condVeic", condVeicToStr(v.condVeic));
    W.Texto(s, "cMod", v.cMod);
    W.Texto(s, "cCorDENATRAN", v.cCorDENATRAN);
    W.Inteiro(s, "lota", v.lota);
    W.Inteiro(s, "tpRest", v.tpRest);
  }

  // Every field of a medicine, whatever the layout: the reader knows one by
  // its ANVISA code or by its batch.
  void EscreverMedicamentosEArmas(int n, const TProd& prod) {
    for (int m = 1; m <= prod.med.Count(); ++m) {
      const TmedCollectionItem& med = *prod.med[m - 1];
      const std::string s = Nome("Medicamento", n, m);
      W.Texto(s, "cProdANVISA", med.cProdANVISA);
      W.Texto(s, "xMotivoIsencao", med.xMotivoIsencao);
      W.Texto(s, "nLote", med.nLote);
      W.Dinheiro(s, "qLote", med.qLote);
      W.Data(s, "dFab", med.dFab);
      W.Data(s, "dVal", med.dVal);
      W.Dinheiro(s, "vPMC", med.vPMC);
    }
    for (int m = 1; m <= prod.arma.Count(); ++m) {
      const TarmaCollectionItem& arma = *prod.arma[m - 1];
      const std::string s = Nome("Arma", n, m);
      W.Texto(s, "tpArma", tpArmaToStr(arma.tpArma));
      W.Texto(s, "nSerie", arma.nSerie);
      W.Texto(s, "nCano", arma.nCano);
      W.Texto(s, "descr", arma.descr);
    }
  }

  void EscreverCombustivel(int n, const TComb& comb) {
    if (comb.cProdANP <= 0) return;
    const std::string s = Nome("Combustivel", n);
    W.Inteiro(s, "cProdANP", comb.cProdANP);
    W.Dinheiro(s, "pMixGN", comb.pMixGN);
    W.Texto(s, "descANP", comb.descANP);
    W.Dinheiro(s, "pGLP", comb.pGLP);
    W.Dinheiro(s, "pGNn", comb.pGNn);
    W.Dinheiro(s, "pGNi", comb.pGNi);
    W.Dinheiro(s, "vPart", comb.vPart);
    W.Texto(s, "CODIF", comb.CODIF);
    W.Dinheiro(s, "qTemp", comb.qTemp);
    W.Texto(s, "UFCons", comb.UFcons);

    const std::string cide = Nome("CIDE", n);
    W.Dinheiro(cide, "qBCprod", comb.CIDE.qBCProd);
    W.Dinheiro(cide, "vAliqProd", comb.CIDE.vAliqProd);
    W.Dinheiro(cide, "vCIDE", comb.CIDE.vCIDE);

    const std::string enc = Nome("encerrante", n);
    W.Inteiro(enc, "nBico", comb.encerrante.nBico);
    W.Inteiro(enc, "nBomba", comb.encerrante.nBomba);
    W.Inteiro(enc, "nTanque", comb.encerrante.nTanque);
    W.Dinheiro(enc, "vEncIni", comb.encerrante.vEncIni);
    W.Dinheiro(enc, "vEncFin", comb.encerrante.vEncFin);

    const std::string icms = Nome("ICMSComb", n);
    W.Dinheiro(icms, "vBCICMS", comb.ICMS.vBCICMS);
    W.Dinheiro(icms, "vICMS", comb.ICMS.vICMS);
    W.Dinheiro(icms, "vBCICMSST", comb.ICMS.vBCICMSST);
    W.Dinheiro(icms, "vICMSST", comb.ICMS.vICMSST);

    if (comb.ICMSInter.vBCICMSSTDest > 0) {
      const std::string inter = Nome("ICMSInter", n);
      W.Dinheiro(inter, "vBCICMSSTDest", comb.ICMSInter.vBCICMSSTDest);
      W.Dinheiro(inter, "vICMSSTDest", comb.ICMSInter.vICMSSTDest);
    }
    if (comb.ICMSCons.vBCICMSSTCons > 0) {
      const std::string cons = Nome("ICMSCons", n);
      W.Dinheiro(cons, "vBCICMSSTCons", comb.ICMSCons.vBCICMSSTCons);
      W.Dinheiro(cons, "vICMSSTCons", comb.ICMSCons.vICMSSTCons);
      W.Texto(cons, "UFCons", comb.ICMSCons.UFcons);
    }
  }

  void EscreverICMS(int n, const TICMS& icms) {
    const std::string s = Nome("ICMS", n);
    W.Texto(s, "orig", OrigToStr(icms.orig));
    // The code that reads back as this situation: the partition and
    // substitute groups share the plain CST in the XML.
    W.Texto(s, "CST", CSTICMSToStrLeitura(icms.CST));
    W.Texto(s, "CSOSN", CSOSNIcmsToStr(icms.CSOSN));
    W.Texto(s, "modBC", modBCToStr(icms.modBC));
    W.Dinheiro(s, "pRedBC", icms.pRedBC);
    W.Dinheiro(s, "vBC", icms.vBC);
    W.Dinheiro(s, "pICMS", icms.pICMS);
    W.Dinheiro(s, "vICMS", icms.vICMS);
    W.Dinheiro(s, "vBCFCP", icms.vBCFCP);
    W.Dinheiro(s, "pFCP", icms.pFCP);
    W.Dinheiro(s, "vFCP", icms.vFCP);
    W.Texto(s, "modBCST", modBCSTToStr(icms.modBCST));
    W.Dinheiro(s, "pMVAST", icms.pMVAST);
    W.Dinheiro(s, "pRedBCST", icms.pRedBCST);
    W.Dinheiro(s, "vBCST", icms.vBCST);
    W.Dinheiro(s, "pICMSST", icms.pICMSST);
    W.Dinheiro(s, "vICMSST", icms.vICMSST);
    W.Dinheiro(s, "vBCFCPST", icms.vBCFCPST);
    W.Dinheiro(s, "pFCPST", icms.pFCPST);
    W.Dinheiro(s, "vFCPST", icms.vFCPST);
    W.Texto(s, "UFST", icms.UFST);
    W.Dinheiro(s, "pBCOp", icms.pBCOp);
    W.Dinheiro(s, "vBCSTRet", icms.vBCSTRet);
    W.Dinheiro(s, "pST", icms.pST);
    W.Dinheiro(s, "vICMSSTRet", icms.vICMSSTRet);
    W.Dinheiro(s, "vBCFCPSTRet", icms.vBCFCPSTRet);
    W.Dinheiro(s, "pFCPSTRet", icms.pFCPSTRet);
    W.Dinheiro(s, "vFCPSTRet", icms.vFCPSTRet);
    W.Texto(s, "motDesICMS", motDesICMSToStr(icms.motDesICMS));
    W.Dinheiro(s, "pCredSN", icms.pCredSN);
    W.Dinheiro(s, "vCredICMSSN", icms.vCredICMSSN);
    W.Dinheiro(s, "vBCSTDest", icms.vBCSTDest);
    W.Dinheiro(s, "vICMSSTDest", icms.vICMSSTDest);
    W.Dinheiro(s, "vICMSDeson", icms.vICMSDeson);
    W.Dinheiro(s, "vICMSOp", icms.vICMSOp);
    W.Dinheiro(s, "pDif", icms.pDif);
    W.Dinheiro(s, "vICMSDif", icms.vICMSDif);
    W.Dinheiro(s, "pRedBCEfet", icms.pRedBCEfet);
    W.Dinheiro(s, "vBCEfet", icms.vBCEfet);
    W.Dinheiro(s, "pICMSEfet", icms.pICMSEfet);
    W.Dinheiro(s, "vICMSEfet", icms.vICMSEfet);
    W.Dinheiro(s, "vICMSSubstituto", icms.vICMSSubstituto);
    W.Dinheiro(s, "vICMSSTDeson", icms.vICMSSTDeson);
    W.Texto(s, "motDesICMSST", motDesICMSToStr(icms.motDesICMSST));
    W.Dinheiro(s, "pFCPDif", icms.pFCPDif);
    W.Dinheiro(s, "vFCPDif", icms.vFCPDif);
    W.Dinheiro(s, "vFCPEfet", icms.vFCPEfet);
  }

  void EscreverICMSUFDest(int n, const TICMSUFDest& d) {
    const std::string s = Nome("ICMSUFDEST", n);
    W.Dinheiro(s, "vBCUFDest", d.vBCUFDest);
    W.Dinheiro(s, "vBCFCPUFDest", d.vBCFCPUFDest);
    W.Dinheiro(s, "pICMSUFDest", d.pICMSUFDest);
    W.Dinheiro(s, "pICMSInter", d.pICMSInter);
    W.Dinheiro(s, "pICMSInterPart", d.pICMSInterPart);
    W.Dinheiro(s, "vICMSUFDest", d.vICMSUFDest);
    W.Dinheiro(s, "vICMSUFRemet", d.vICMSUFRemet);
    W.Dinheiro(s, "pFCPUFDest", d.pFCPUFDest);
    W.Dinheiro(s, "vFCPUFDest", d.vFCPUFDest);
  }

  // Each group whenever the XML writer could write it.
  void EscreverIPIeII(int n, const TImposto& imposto) {
    const TIPI& ipi = imposto.IPI;
    if (ipi.CST != ipi00 || !ipi.cEnq.empty() || ipi.vBC > 0 || ipi.qUnid > 0 || ipi.vUnid > 0 || ipi.pIPI > 0 ||
        ipi.vIPI > 0) {
      const std::string s = Nome("IPI", n);
      W.Texto(s, "CST", CSTIPIToStr(ipi.CST));
      W.Texto(s, "cEnq", ipi.cEnq);
      W.Texto(s, "clEnq", ipi.clEnq);
      W.Texto(s, "CNPJProd", ipi.CNPJProd);
      W.Texto(s, "cSelo", ipi.cSelo);
      W.Inteiro(s, "qSelo", ipi.qSelo);
      W.Dinheiro(s, "vBC", ipi.vBC);
      W.Dinheiro(s, "qUnid", ipi.qUnid);
      W.Dinheiro(s, "vUnid", ipi.vUnid);
      W.Dinheiro(s, "pIPI", ipi.pIPI);
      W.Dinheiro(s, "vIPI", ipi.vIPI);
    }
    const TII& ii = imposto.II;
    if (ii.vBc > 0 || ii.vDespAdu > 0 || ii.vII > 0 || ii.vIOF > 0) {
      const std::string s = Nome("II", n);
      W.Dinheiro(s, "vBc", ii.vBc);
      W.Dinheiro(s, "vDespAdu", ii.vDespAdu);
      W.Dinheiro(s, "vII", ii.vII);
      W.Dinheiro(s, "vIOF", ii.vIOF);
    }
  }

  // PIS or COFINS: the values of the situation's form; the codes of other
  // operations carry both forms.
  void EscreverContribuicao(const std::string& s, const std::string& CST, std::string_view Aliquota,
                            Currency pAliquota, std::string_view Valor, Currency vValor, Currency vBC,
                            Currency qBCProd, Currency vAliqProd) {
    W.Texto(s, "CST", CST);
    const int codigo = StrToIntDef(CST, 0);
    const bool formaAliquota = codigo == 1 || codigo == 2;
    const bool formaQuantidade = codigo == 3;
    const bool naoTributado = codigo >= 4 && codigo <= 9;
    if (naoTributado) return;
    if (!formaQuantidade) {
      W.Dinheiro(s, "vBC", vBC);
      W.Dinheiro(s, Aliquota, pAliquota);
    }
    if (!formaAliquota) {
      W.Dinheiro(s, "qBCProd", qBCProd);
      W.Dinheiro(s, "vAliqProd", vAliqProd);
    }
    W.Dinheiro(s, Valor, vValor);
  }

  void EscreverSubstituicao(const std::string& s, std::string_view Base, Currency vBase, std::string_view Aliquota,
                            Currency pAliquota, Currency qBCProd, Currency vAliqProd, std::string_view Valor,
                            Currency vValor, std::string_view Indicador, const std::string& Codigo) {
    if (!(vBase > 0 || pAliquota > 0 || qBCProd > 0 || vAliqProd > 0 || vValor > 0)) return;
    W.Dinheiro(s, Base, vBase);
    W.Dinheiro(s, Aliquota, pAliquota);
    W.Dinheiro(s, "qBCProd", qBCProd);
    W.Dinheiro(s, "vAliqProd", vAliqProd);
    W.Dinheiro(s, Valor, vValor);
    W.Texto(s, Indicador, Codigo);
  }

  void EscreverPISeCOFINS(int n, const TImposto& imposto) {
    const TPIS& pis = imposto.PIS;
    EscreverContribuicao(Nome("PIS", n), CSTPISToStr(pis.CST), "pPIS", pis.pPIS, "vPIS", pis.vPIS, pis.vBC,
                         pis.qBCProd, pis.vAliqProd);
    const TPISST& pisst = imposto.PISST;
    EscreverSubstituicao(Nome("PISST", n), "vBc", pisst.vBc, "pPis", pisst.pPis, pisst.qBCProd, pisst.vAliqProd,
                         "vPIS", pisst.vPIS, "indSomaPISST", indSomaPISSTToStr(pisst.indSomaPISST));
    const TCOFINS& cofins = imposto.COFINS;
    EscreverContribuicao(Nome("COFINS", n), CSTCOFINSToStr(cofins.CST), "pCOFINS", cofins.pCOFINS, "vCOFINS",
                         cofins.vCOFINS, cofins.vBC, cofins.qBCProd, cofins.vAliqProd);
    const TCOFINSST& cofinsst = imposto.COFINSST;
    EscreverSubstituicao(Nome("COFINSST", n), "vBC", cofinsst.vBC, "pCOFINS", cofinsst.pCOFINS, cofinsst.qBCProd,
                         cofinsst.vAliqProd, "vCOFINS", cofinsst.vCOFINS, "indSomaCOFINSST",
                         indSomaCOFINSSTToStr(cofinsst.indSomaCOFINSST));
  }

  void EscreverISSQN(int n, const TISSQN& iss) {
    if (!(iss.vBC > 0) && iss.cListServ.empty()) return;
    const std::string s = Nome("ISSQN", n);
    W.Dinheiro(s, "vBC", iss.vBC);
    W.Dinheiro(s, "vAliq", iss.vAliq);
    W.Dinheiro(s, "vISSQN", iss.vISSQN);
    W.Inteiro(s, "cMunFG", iss.cMunFG);
    W.Texto(s, "cListServ", iss.cListServ);
    W.Texto(s, "cSitTrib", ISSQNcSitTribToStr(iss.cSitTrib));
    W.Dinheiro(s, "vDeducao", iss.vDeducao);
    W.Dinheiro(s, "vOutro", iss.vOutro);
    W.Dinheiro(s, "vDescIncond", iss.vDescIncond);
    W.Dinheiro(s, "vDescCond", iss.vDescCond);
    W.Dinheiro(s, "vISSRet", iss.vISSRet);
    W.Texto(s, "indISS", indISSToStr(iss.indISS));
    W.Texto(s, "cServico", iss.cServico);
    W.Inteiro(s, "cMun", iss.cMun);
    W.Inteiro(s, "cPais", iss.cPais);
    W.Texto(s, "nProcesso", iss.nProcesso);
    W.Texto(s, "indIncentivo", indIncentivoToStr(iss.indIncentivo));
  }

  // ---------------------------------------------------- totals, transport, billing, payment
  void EscreverTotal() {
    const std::string s = "Total";
    const TICMSTot& t = NFe.Total.ICMSTot;
    W.Dinheiro(s, "vBC", t.vBC);
    W.Dinheiro(s, "vICMS", t.vICMS);
    W.Dinheiro(s, "vICMSDeson", t.vICMSDeson);
    W.Dinheiro(s, "vFCP", t.vFCP);
    W.Dinheiro(s, "vICMSUFDest", t.vICMSUFDest);
    W.Dinheiro(s, "vICMSUFRemet", t.vICMSUFRemet);
    W.Dinheiro(s, "vFCPUFDest", t.vFCPUFDest);
    W.Dinheiro(s, "vBCST", t.vBCST);
    W.Dinheiro(s, "vST", t.vST);
    W.Dinheiro(s, "vFCPST", t.vFCPST);
    W.Dinheiro(s, "vFCPSTRet", t.vFCPSTRet);
    W.Dinheiro(s, "vProd", t.vProd);
    W.Dinheiro(s, "vFrete", t.vFrete);
    W.Dinheiro(s, "vSeg", t.vSeg);
    W.Dinheiro(s, "vDesc", t.vDesc);
    W.Dinheiro(s, "vII", t.vII);
    W.Dinheiro(s, "vIPI", t.vIPI);
    W.Dinheiro(s, "vIPIDevol", t.vIPIDevol);
    W.Dinheiro(s, "vPIS", t.vPIS);
    W.Dinheiro(s, "vCOFINS", t.vCOFINS);
    W.Dinheiro(s, "vOutro", t.vOutro);
    W.Dinheiro(s, "vNF", t.vNF);
    W.Dinheiro(s, "vTotTrib", t.vTotTrib);

    const std::string i = "ISSQNtot";
    const TISSQNtot& iss = NFe.Total.ISSQNtot;
    W.Dinheiro(i, "vServ", iss.vServ);
    W.Dinheiro(i, "vBC", iss.vBC);
    W.Dinheiro(i, "vISS", iss.vISS);
    W.Dinheiro(i, "vPIS", iss.vPIS);
    W.Dinheiro(i, "vCOFINS", iss.vCOFINS);
    W.DataHora(i, "dCompet", iss.dCompet);
    W.Dinheiro(i, "vDeducao", iss.vDeducao);
    W.Dinheiro(i, "vOutro", iss.vOutro);
    W.Dinheiro(i, "vDescIncond", iss.vDescIncond);
    W.Dinheiro(i, "vDescCond", iss.vDescCond);
    W.Dinheiro(i, "vISSRet", iss.vISSRet);
    W.Texto(i, "cRegTrib", RegTribISSQNToStr(iss.cRegTrib));

    const std::string r = "retTrib";
    const TretTrib& ret = NFe.Total.retTrib;
    W.Dinheiro(r, "vRetPIS", ret.vRetPIS);
    W.Dinheiro(r, "vRetCOFINS", ret.vRetCOFINS);
    W.Dinheiro(r, "vRetCSLL", ret.vRetCSLL);
    W.Dinheiro(r, "vBCIRRF", ret.vBCIRRF);
    W.Dinheiro(r, "vIRRF", ret.vIRRF);
    W.Dinheiro(r, "vBCRetPrev", ret.vBCRetPrev);
    W.Dinheiro(r, "vRetPrev", ret.vRetPrev);
  }

  void EscreverTransporte() {
    const std::string s = "Transportador";
    const TTransp& transp = NFe.Transp;
    W.Texto(s, "modFrete", modFreteToStr(transp.modFrete));
    W.Texto(s, "CNPJCPF", transp.Transporta.CNPJCPF);
    W.Texto(s, "xNome", transp.Transporta.xNome);
    W.Texto(s, "IE", transp.Transporta.IE);
    W.Texto(s, "xEnder", transp.Transporta.xEnder);
    W.Texto(s, "xMun", transp.Transporta.xMun);
    W.Texto(s, "UF", transp.Transporta.UF);
    W.Dinheiro(s, "vServ", transp.retTransp.vServ);
    W.Dinheiro(s, "vBCRet", transp.retTransp.vBCRet);
    W.Dinheiro(s, "pICMSRet", transp.retTransp.pICMSRet);
    W.Dinheiro(s, "vICMSRet", transp.retTransp.vICMSRet);
    W.Texto(s, "CFOP", transp.retTransp.CFOP);
    W.Inteiro(s, "cMunFG", transp.retTransp.cMunFG);
    W.Texto(s, "Placa", transp.veicTransp.placa);
    W.Texto(s, "UFPlaca", transp.veicTransp.UF);
    W.Texto(s, "RNTC", transp.veicTransp.RNTC);
    W.Texto(s, "vagao", transp.vagao);
    W.Texto(s, "balsa", transp.balsa);

    for (int n = 1; n <= transp.Reboque.Count(); ++n) {
      const TreboqueCollectionItem& reboque = *transp.Reboque[n - 1];
      const std::string r = Nome("Reboque", n);
      W.Texto(r, "placa", reboque.placa);
      W.Texto(r, "UF", reboque.UF);
      W.Texto(r, "RNTC", reboque.RNTC);
    }
    for (int n = 1; n <= transp.Vol.Count(); ++n) {
      const TVolCollectionItem& vol = *transp.Vol[n - 1];
      const std::string v = Nome("Volume", n);
      W.Inteiro(v, "qVol", vol.qVol);
      W.Texto(v, "esp", vol.esp);
      W.Texto(v, "marca", vol.marca);
      W.Texto(v, "nVol", vol.nVol);
      W.Dinheiro(v, "pesoL", vol.pesoL);
      W.Dinheiro(v, "pesoB", vol.pesoB);
      for (int m = 1; m <= vol.Lacres.Count(); ++m) W.Texto(Nome("Lacre", n, m), "nLacre", vol.Lacres[m - 1]->nLacre);
    }
  }

  void EscreverCobranca() {
    const std::string f = "Fatura";
    const TFat& fat = NFe.Cobr.Fat;
    W.Texto(f, "nFat", fat.nFat);
    W.Dinheiro(f, "vOrig", fat.vOrig);
    W.Dinheiro(f, "vDesc", fat.vDesc);
    W.Dinheiro(f, "vLiq", fat.vLiq);
    for (int n = 1; n <= NFe.Cobr.Dup.Count(); ++n) {
      const TDupCollectionItem& dup = *NFe.Cobr.Dup[n - 1];
      const std::string s = Nome("Duplicata", n);
      W.Texto(s, "nDup", dup.nDup);
      W.Data(s, "dVenc", dup.dVenc);
      W.Dinheiro(s, "vDup", dup.vDup);
    }
  }

  // The change goes with the last payment.
  void EscreverPagamentos() {
    const int total = NFe.pag.Count();
    for (int n = 1; n <= total; ++n) {
      const TpagCollectionItem& pag = *NFe.pag[n - 1];
      const std::string s = Nome("pag", n);
      W.Texto(s, "tPag", FormaPagamentoToStr(pag.tPag));
      W.Texto(s, "xPag", pag.xPag);
      W.Dinheiro(s, "vPag", pag.vPag);
      W.Texto(s, "indPag", IndpagToStr(pag.indPag));
      W.Texto(s, "tpIntegra", tpIntegraToStr(pag.tpIntegra));
      W.Texto(s, "CNPJ", pag.CNPJ);
      W.Texto(s, "tBand", BandeiraCartaoToStr(pag.tBand));
      W.Texto(s, "cAut", pag.cAut);
      if (n == total) W.Dinheiro(s, "vTroco", NFe.pag.vTroco);
    }
    W.Texto("infIntermed", "CNPJ", NFe.infIntermed.CNPJ);
    W.Texto("infIntermed", "idCadIntTran", NFe.infIntermed.idCadIntTran);
  }

  template <class TLista>
  void EscreverObservacoes(const std::string& Base, const TLista& Lista) {
    for (int n = 1; n <= Lista.Count(); ++n) {
      W.Texto(Nome(Base, n), "xCampo", Lista[n - 1]->xCampo);
      W.Texto(Nome(Base, n), "xTexto", Lista[n - 1]->xTexto);
    }
  }

  void EscreverAdicionais() {
    const std::string s = "DadosAdicionais";
    const TInfAdic& inf = NFe.InfAdic;
    W.Texto(s, "infAdFisco", inf.infAdFisco);
    W.Texto(s, "infCpl", inf.infCpl);
    EscreverObservacoes("InfAdic", inf.obsCont);
    EscreverObservacoes("ObsFisco", inf.obsFisco);
    for (int n = 1; n <= inf.procRef.Count(); ++n) {
      const std::string p = Nome("procRef", n);
      W.Texto(p, "nProc", inf.procRef[n - 1]->nProc);
      W.Texto(p, "indProc", indProcToStr(inf.procRef[n - 1]->indProc));
    }
  }

  void EscreverFechamento() {
    const TExporta& exporta = NFe.exporta;
    if (!exporta.UFembarq.empty() || !exporta.UFSaidaPais.empty()) {
      const std::string e = "Exporta";
      W.Texto(e, "UFembarq", exporta.UFembarq);
      W.Texto(e, "xLocEmbarq", exporta.xLocEmbarq);
      W.Texto(e, "UFSaidaPais", exporta.UFSaidaPais);
      W.Texto(e, "xLocExporta", exporta.xLocExporta);
      W.Texto(e, "xLocDespacho", exporta.xLocDespacho);
    }
    const TCompra& compra = NFe.compra;
    if (!compra.xNEmp.empty() || !compra.xPed.empty() || !compra.xCont.empty()) {
      W.Texto("Compra", "xNEmp", compra.xNEmp);
      W.Texto("Compra", "xPed", compra.xPed);
      W.Texto("Compra", "xCont", compra.xCont);
    }

    const std::string c = "cana";
    const TCana& cana = NFe.cana;
    W.Texto(c, "safra", cana.safra);
    W.Texto(c, "ref", cana.ref);
    W.Real(c, "qTotMes", cana.qTotMes);
    W.Real(c, "qTotAnt", cana.qTotAnt);
    W.Real(c, "qTotGer", cana.qTotGer);
    W.Dinheiro(c, "vFor", cana.vFor);
    W.Dinheiro(c, "vTotDed", cana.vTotDed);
    W.Dinheiro(c, "vLiqFor", cana.vLiqFor);
    for (int n = 1; n <= cana.fordia.Count(); ++n) {
      W.Inteiro(Nome("forDia", n), "dia", cana.fordia[n - 1]->dia);
      W.Dinheiro(Nome("forDia", n), "qtde", cana.fordia[n - 1]->qtde);
    }
    for (int n = 1; n <= cana.deduc.Count(); ++n) {
      W.Texto(Nome("deduc", n), "xDed", cana.deduc[n - 1]->xDed);
      W.Dinheiro(Nome("deduc", n), "vDed", cana.deduc[n - 1]->vDed);
    }

    const std::string r = "infRespTec";
    W.Texto(r, "CNPJ", NFe.infRespTec.CNPJ);
    W.Texto(r, "xContato", NFe.infRespTec.xContato);
    W.Texto(r, "email", NFe.infRespTec.email);
    W.Texto(r, "fone", NFe.infRespTec.fone);

    // The authority's protocol goes out for the record; it is never read in.
    const std::string p = "procNFe";
    const TProcNFe& proc = NFe.procNFe;
    W.Texto(p, "tpAmb", TpAmbToStr(proc.tpAmb));
    W.Texto(p, "verAplic", proc.verAplic);
    W.Texto(p, "chNFe", proc.chNFe);
    W.DataHora(p, "dhRecbto", proc.dhRecbto);
    W.Texto(p, "nProt", proc.nProt);
    W.Texto(p, "digVal", proc.digVal);
    W.Inteiro(p, "cStat", proc.cStat);
    W.Texto(p, "xMotivo", proc.xMotivo);
  }
};

}  // namespace

// ============================================================ NotaFiscal

bool NotaFiscal::LerArqIni(const std::string& AIniString) {
  TMemIniFile ini;
  LerIniArquivoOuString(AIniString, ini);
  TConfiguracoesNFe& conf = Configuracoes();
  TLeitorIniNFe(ini, NFe,
                {VersaoDFToStr(conf.Geral().VersaoDF()), TpAmbToStr(conf.WebServices().Ambiente),
                 IntToStr(conf.Geral().FormaEmissaoCodigo())})
      .Ler();
  GerarXML();
  return true;
}

std::string NotaFiscal::GerarNFeIni() {
  if (!ValidarChave(NFe.infNFe.ID))
    throw EVexoNFeException(ModeloDFToPrefixo(Configuracoes().Geral().ModeloDF()) +
                            " Inconsistente para gerar INI. Chave Inválida.");
  TMemIniFile ini;
  TEscritorIniNFe(ini, NFe).Escrever();
  // Sections one after the other, without the blank line between them.
  TStringList linhas;
  ini.GetStrings(linhas);
  TStringList texto;
  for (const std::string& linha : linhas)
    if (!linha.empty()) texto.Add(linha);
  return texto.Text();
}

// ============================================================ TNotasFiscais

bool TNotasFiscais::LoadFromIni(const std::string& AIniString) {
  Add()->LerArqIni(AIniString);
  return Count() > 0;
}

std::string TNotasFiscais::GerarIni() { return Count() == 0 ? "" : Items(0)->GerarNFeIni(); }
