// The tables the DANFE, NFC-e receipt and event templates read: their fields
// and how each value is computed from the document, the printer's options
// and the event data. Their names, fields and widths are the fixed interface
// between the program and every template.
#include <cmath>

#include "fiscal/base/StrUtilsEx.h"
#include "fiscal/base/VexoUtil.h"
#include "fiscal/base/VexoValidador.h"
#include "fiscal/dfe/VexoDFeUtil.h"
#include "fiscal/nfe/VexoNFe.h"
#include "fiscal/nfe/danfe/VexoNFeDANFEFR.h"
#include "fiscal/nfe/model/vuzConversaoNFe.h"
#include "platform/Utf8.h"

namespace {

using T = TRelTipoCampo;

// The three helpers build one field description each. Only Texto takes a width; Numero and Inteiro
// pass 0 for it.
TRelCampo Texto(const char* Nome, int Tamanho) { return {Nome, T::Texto, Tamanho}; }
TRelCampo Numero(const char* Nome) { return {Nome, T::Float, 0}; }
TRelCampo Inteiro(const char* Nome) { return {Nome, T::Inteiro, 0}; }

// The mask fixes two decimals and adds no currency sign, so the item loader can use the same
// helper for percentages such as pICMS and pMVAST as well as for amounts. The Currency overload
// goes through this one, which keeps both kinds of input in one format.
std::string Dinheiro(double Valor) { return FormatFloatBr(Valor, ",0.00"); }
std::string Dinheiro(Currency Valor) { return Dinheiro(Valor.ToDouble()); }
const char* SimNao(bool Valor) { return Valor ? "S" : "N"; }
// "DD/MM/YYYY hh:nn:ss"; nothing for no date.
std::string DataHoraTexto(TDateTime Valor) { return Valor == 0 ? "" : FormatDateTimeBr(Valor); }

bool CStatCancelado(int c) { return c == 101 || c == 135 || c == 151 || c == 155; }
// Both uses of this list, the overprint message and the protocol title, test for a cancellation
// first, so a cancelled document is not shown as denied.
bool CStatDenegado(int c) { return c == 110 || c == 301 || c == 302 || c == 303; }

// The address fields of the issuer, the recipient and the pick-up and
// delivery places.
void DefinirEndereco(std::vector<TRelCampo>& Campos) {
  // Adds just the address fields whose widths are the same for all parties. CEP, CPais, XPais,
  // Fone and IE are added by the callers, because their place in the field order and the width of
  // IE differ: 18 for the recipient, 15 for the others. PreencherEndereco also writes CEP, XPais
  // and Fone, so a table handed to it must declare those too.
  for (const char* nome : {"XLgr", "Nro", "XCpl", "XBairro"}) Campos.push_back(Texto(nome, 60));
  Campos.push_back(Texto("CMun", 7));
  Campos.push_back(Texto("XMun", 60));
  Campos.push_back(Texto("UF", 2));
}

// The address fields every party's table has (the town collated, the
// postal code and the telephone formatted).
void PreencherEndereco(TRelDataSet& Tabela, const TEndereco& E) {
  // The caller must have appended the row first, since these calls fill the current one. CPais, IE
  // and the name are left to the callers, which take them from different structures.
  Tabela.SetTexto("XLgr", E.xLgr);
  Tabela.SetTexto("Nro", E.nro);
  Tabela.SetTexto("XCpl", E.xCpl);
  Tabela.SetTexto("XBairro", E.xBairro);
  Tabela.SetTexto("CMun", IntToStr(E.cMun));
  // The town is stored in capitals without accents, so "São Paulo" becomes "SAO PAULO". Code that
  // needs this form, such as the issuer's address block, reads it back from the table.
  Tabela.SetTexto("XMun", TVexoNFeFRClass::CollateBr(E.xMun));
  Tabela.SetTexto("UF", E.UF);
  Tabela.SetTexto("CEP", FormatarCEP(E.CEP));
  Tabela.SetTexto("XPais", E.xPais);
  Tabela.SetTexto("Fone", FormatarFone(E.fone));
}

// A pick-up or delivery place: one row when it has a street.
void CarregarLocal(TRelDataSet& Tabela, const TLocal& Local) {
  // Clearing comes before the street test, so a document without this place leaves the table empty
  // instead of keeping the row of the document loaded before it.
  Tabela.Limpar();
  if (Local.xLgr.empty()) return;
  Tabela.Acrescentar();
  Tabela.SetTexto("CNPJ", FormatarCNPJouCPF(Local.CNPJCPF));
  PreencherEndereco(Tabela, Local);
  Tabela.SetTexto("XNome", Local.xNome);
  Tabela.SetTexto("IE", Local.IE);
}

}  // namespace

// ============================================================ fields
void TVexoNFeFRClass::DefinirDataSets() {
  // Id is 44 wide for the bare digits of the access key, while Chave is wider because it holds the
  // same key formatted for reading. DEmi needs 19 characters for the longest form written to it,
  // "DD/MM/YYYY hh:nn:ss", which is used for model 65.
  cdsIdentificacao.DefinirCampos(
      {Texto("Id", 44), Numero("Versao"), Texto("Chave", 60), Texto("cUF", 2), Texto("cNF", 9), Texto("NatOp", 60),
       Texto("IndPag", 1), Texto("Mod_", 2), Texto("Serie", 3), Texto("NNF", 11), Texto("DEmi", 19),
       Texto("DSaiEnt", 10), Texto("TpNF", 1), Texto("CMunFG", 7), Texto("TpImp", 1), Texto("TpEmis", 1),
       Texto("CDV", 1), Texto("TpAmb", 1), Texto("FinNFe", 1), Texto("ProcEmi", 1), Texto("VerProc", 6),
       Texto("HoraSaida", 10), Texto("MensagemFiscal", 200), Texto("URL", 1000)});

  // The list is built in three steps to fix the field order: names, shared address, then the rest.
  // CNPJ is 18 wide because a punctuated CNPJ, 00.000.000/0000-00, has 18 characters.
  // DADOS_ENDERECO is wide because CarregaEmitente joins address, telephone, fax, site and e-mail
  // in it.
  std::vector<TRelCampo> emitente{Texto("CNPJ", 18), Texto("XNome", 60), Texto("XFant", 60)};
  DefinirEndereco(emitente);
  for (TRelCampo c : {Texto("CEP", 9), Texto("CPais", 4), Texto("XPais", 60), Texto("Fone", 17), Texto("IE", 15),
                      Texto("IM", 15), Texto("IEST", 15), Texto("CRT", 1), Texto("DESCR_CST", 30),
                      Texto("DADOS_ENDERECO", 1000)})
    emitente.push_back(c);
  cdsEmitente.DefinirCampos(emitente);

  // CNPJCPF is wider than the issuer's field because a foreign recipient's own identifier is
  // stored in it unformatted. Consumidor holds a multi-line block that is filled for model 65
  // alone.
  std::vector<TRelCampo> destinatario{Texto("CNPJCPF", 20), Texto("XNome", 60)};
  DefinirEndereco(destinatario);
  for (TRelCampo c : {Texto("CEP", 9), Texto("CPais", 4), Texto("XPais", 60), Texto("Fone", 17), Texto("IE", 18),
                      Texto("Consumidor", 400)})
    destinatario.push_back(c);
  cdsDestinatario.DefinirCampos(destinatario);

  // Amounts and rates are text here because the loader formats them before storing. QCom, VUnCom,
  // QTrib and vUnTrib stay numeric. Quantidade and ValorUnitario are 50 wide since they may carry
  // the commercial and the taxable figure together.
  cdsDadosProdutos.DefinirCampos(
      {Texto("CProd", 60),       Texto("cEAN", 60),          Texto("XProd", 120),     Texto("infAdProd", 1000),
       Texto("NCM", 9),          Texto("EXTIPI", 8),         Texto("genero", 8),      Texto("CFOP", 4),
       Texto("UCom", 6),         Numero("QCom"),             Numero("VUnCom"),        Texto("VProd", 18),
       Texto("cEANTrib", 60),    Texto("UTrib", 6),          Numero("QTrib"),         Numero("vUnTrib"),
       Texto("vFrete", 18),      Texto("vOutro", 18),        Texto("vSeg", 18),       Texto("vDesc", 18),
       Texto("ORIGEM", 1),       Texto("CST", 3),            Texto("vBC", 18),        Texto("pICMS", 18),
       Texto("vICMS", 18),       Texto("vIPI", 18),          Texto("vIPIDevol", 18),  Texto("pIPI", 18),
       Texto("VTotTrib", 18),    Texto("ChaveNFe", 50),      Texto("vISSQN", 18),     Texto("vBcISSQN", 18),
       Texto("vBcST", 18),       Texto("pMVAST", 18),        Texto("pICMSST", 18),    Texto("vICMSST", 18),
       Texto("DescricaoProduto", 2000), Texto("Unidade", 14), Texto("Quantidade", 50), Texto("ValorUnitario", 50),
       Texto("ValorLiquido", 18), Texto("ValorAcrescimos", 18), Texto("ValorDescontos", 18)});

  // The switches in this table do not share one form: LogoExpandido is "1" or "0", the QR code and
  // line layout switches are "S" or "N", ImprimeDescAcrescItem is an integer and
  // ExibeICMSDesoneradoComoDesconto is a Boolean. A template compares the stored value, so
  // changing the form of one breaks its conditions.
  cdsParametros.DefinirCampos(
      {Texto("poscanhoto", 1),   Texto("ResumoCanhoto", 200),     Texto("Mensagem0", 60),
       Texto("Imagem", 256),     Texto("Sistema", 300),           Texto("Usuario", 60),
       Texto("Fax", 60),         Texto("Site", 60),               Texto("Email", 60),
       Texto("Desconto", 60),    Texto("TotalLiquido", 60),       Texto("ChaveAcesso_Descricao", 90),
       Texto("Contingencia_ID", 36), Texto("Contingencia_Descricao", 60), Texto("Contingencia_Valor", 60),
       Inteiro("LinhasPorPagina"), Texto("LogoExpandido", 1),     Texto("DESCR_CST", 30),
       Texto("ConsultaAutenticidade", 300), Texto("sDisplayFormat", 25), Inteiro("iFormato"),
       Inteiro("Casas_qCom"),    Inteiro("Casas_vUnCom"),         Texto("Mask_qCom", 30),
       Texto("Mask_vUnCom", 30), {"LogoCarregado", T::Blob, 0},   {"QrCodeCarregado", T::Imagem, 1000},
       Texto("QrCodeLateral", 1), Texto("ImprimeEm1Linha", 1),    Texto("ImprimeEmDuasLinhas", 1),
       Texto("DescricaoViaEstabelec", 30), Inteiro("QtdeItens"),  Texto("ExpandirDadosAdicionaisAuto", 1),
       Inteiro("ImprimeDescAcrescItem"), Texto("nProt", 30),      {"dhRecbto", T::DataHora, 0},
       Texto("poscanhotolayout", 1), {"ExibeICMSDesoneradoComoDesconto", T::Booleano, 0}});

  cdsDuplicatas.DefinirCampos({Texto("NDup", 60), Texto("DVenc", 10), Numero("VDup"), Texto("ChaveNFe", 50)});

  // Unlike the item amounts, the totals are stored as numbers, not as formatted text.
  cdsCalculoImposto.DefinirCampos(
      {Numero("VBC"),   Numero("VICMS"),    Numero("VBCST"),      Numero("VST"),       Numero("VProd"),
       Numero("VFrete"), Numero("VSeg"),    Numero("VDesc"),      Numero("vICMSDeson"), Numero("VII"),
       Numero("VIPI"),  Numero("VPIS"),     Numero("VCOFINS"),    Numero("VOutro"),    Numero("VNF"),
       Numero("VTotTrib"), Numero("VTribPerc"), Texto("VTribFonte", 100), Numero("vTotPago"), Numero("vTroco"),
       Numero("ValorApagar"), Numero("VFCP"), Numero("VFCPST"), Numero("VFCPSTRet"), Numero("VIPIDevol")});

  cdsTransportador.DefinirCampos({Texto("ModFrete", 20), Texto("CNPJCPF", 18), Texto("XNome", 60), Texto("IE", 15),
                                  Texto("XEnder", 60), Texto("XMun", 60), Texto("UF", 2)});
  cdsVeiculo.DefinirCampos({Texto("PLACA", 8), Texto("UF", 2), Texto("RNTC", 20)});
  cdsVolumes.DefinirCampos({Numero("QVol"), Texto("Esp", 60), Texto("Marca", 60), Texto("NVol", 60),
                            Numero("PesoL"), Numero("PesoB")});
  cdsISSQN.DefinirCampos({Numero("vSERV"), Numero("vBC"), Numero("vISS"), Numero("vDescIncond"), Numero("vISSRet")});
  cdsFatura.DefinirCampos({Inteiro("iForma"), Texto("Pagamento", 20), Texto("nFat", 60), Numero("vOrig"),
                           Numero("vDesc"), Numero("vLiq")});

  // Both place tables share one field list because CarregarLocal fills either of them. A field
  // added for one must therefore exist in the other.
  std::vector<TRelCampo> local{Texto("CNPJ", 18)};
  DefinirEndereco(local);
  for (TRelCampo c : {Texto("XNome", 60), Texto("CEP", 9), Texto("CPais", 4), Texto("XPais", 60), Texto("Fone", 17),
                      Texto("IE", 15)})
    local.push_back(c);
  cdsLocalRetirada.DefinirCampos(local);
  cdsLocalEntrega.DefinirCampos(local);

  cdsInformacoesAdicionais.DefinirCampos({Texto("OBS", 6900), Inteiro("LinhasOBS"), Texto("MensagemSEFAZ", 200)});
  cdsPagamento.DefinirCampos({Texto("tPag", 50), Numero("vPag"), Numero("vTroco"), Texto("CNPJ", 50),
                              Texto("tBand", 50), Texto("cAut", 20)});
  // The widths of Modelo, Serie, Numero and MesAno match the pieces that CarregaDadosEventos cuts
  // from the access key: 2, 3 and 9 digits, and "MM/YY" with 5 characters. The justification, the
  // conditions of use and the correction are blobs, so they carry no width.
  cdsEventos.DefinirCampos(
      {Texto("DescricaoTipoEvento", 150), Texto("Modelo", 2), Texto("Serie", 3), Texto("Numero", 9),
       Texto("MesAno", 5), Texto("Barras", 44), Texto("ChaveAcesso", 60), Inteiro("cOrgao"), Texto("tpAmb", 100),
       {"dhEvento", T::DataHora, 0}, Texto("TipoEvento", 6), Texto("DescEvento", 100), Inteiro("nSeqEvento"),
       Texto("versaoEvento", 10), Inteiro("cStat"), Texto("xMotivo", 100), Texto("nProt", 20),
       {"dhRegEvento", T::DataHora, 0}, {"xJust", T::Blob, 0}, {"xCondUso", T::Blob, 0}, {"xCorrecao", T::Blob, 0}});
  cdsInutilizacao.DefinirCampos({Texto("ID", 44), Texto("CNPJ", 20), Texto("nProt", 20), Inteiro("Modelo"),
                                 Inteiro("Serie"), Inteiro("Ano"), Inteiro("nNFIni"), Inteiro("nNFFin"),
                                 Texto("xJust", 50), Texto("versao", 20), Texto("TpAmb", 32), Texto("verAplic", 20),
                                 Inteiro("cStat"), Texto("xMotivo", 50), Texto("cUF", 2),
                                 {"dhRecbto", T::DataHora, 0}});
}

// ============================================================ loading
// Destinatario reads Identificacao.Mod_, so the order matters.
void TVexoNFeFRClass::CarregaDadosNFe() {
  // NFe must be set before this call: CarregaParametros copes with a null document, but the
  // loaders after it dereference NFe without a test. Loading Parametros first also spares
  // CarregaDadosProdutos from loading it on its own.
  CarregaParametros();
  CarregaIdentificacao();
  CarregaEmitente();
  CarregaDestinatario();
  CarregaDadosProdutos();
  CarregaCalculoImposto();
  CarregaTransportador();
  CarregaVeiculo();
  CarregaVolumes();
  CarregaDuplicatas();
  CarregaISSQN();
  CarregaLocalRetirada();
  CarregaLocalEntrega();
  CarregaFatura();
  CarregaPagamento();
  CarregaInformacoesAdicionais();
}

// Fills the single row in two stages. The printer's options come first and work without a
// document, which the voiding report relies on. The overprint message and the protocol or
// contingency texts need a document with an ID and are skipped otherwise.
void TVexoNFeFRClass::CarregaParametros() {
  TVexoDFeDANFeReport& o = *DANFEClassOwner;
  // Either pointer may be null, as the printer can be of the other kind, so options that belong to
  // one kind are read behind a test.
  TVexoNFeDANFEClass* nfe = ImpressoraNFe();
  TVexoNFeDANFCEClass* nfce = ImpressoraNFCe();
  // A document whose ID is still empty counts as no document for the status texts, yet it still
  // supplies the stub summary and the item count, which test NFe alone.
  const bool comDocumento = NFe && !NFe->infNFe.ID.empty();
  TRelDataSet& p = cdsParametros;
  p.Limpar();
  p.Acrescentar();

  p.SetTexto("poscanhoto", nfe ? IntToStr(nfe->PosCanhoto) : "");
  p.SetTexto("poscanhotolayout", nfe ? IntToStr(nfe->PosCanhotoLayout) : "");
  // A stub text set in the printer wins. Without one, the summary is composed from issue date,
  // recipient and total.
  if (nfe && nfe->ExibeResumoCanhoto && NFe)
    p.SetTexto("ResumoCanhoto", !nfe->TextoResumoCanhoto.empty()
                                    ? nfe->TextoResumoCanhoto
                                    : "Emissão: " + FormatDateBr(NFe->Ide.dEmi) + "  Dest/Reme: " + NFe->Dest.xNome +
                                          "  Valor Total: " + Dinheiro(NFe->Total.ICMSTot.vNF));

  // The overprint message.
  std::string mensagem;
  if (comDocumento) {
    const TvuzTipoEmissao tpEmis = NFe->Ide.tpEmis;
    const int cStat = NFe->procNFe.cStat;
    // The test environment is decided before anything else, so its warning takes the place of the
    // production messages. Normal and offline emission get the plain warning, and the remaining
    // emission types add the contingency line.
    if (NFe->Ide.tpAmb == taHomologacao) {
      if (tpEmis == teNormal || tpEmis == teOffLine)
        mensagem = "NFe sem Valor Fiscal - HOMOLOGAÇÃO";
      else if (CStatCancelado(cStat))
        mensagem = "NFe sem Valor Fiscal - HOMOLOGAÇÃO \n\rNFe em Contingência - CANCELADA";
      else
        mensagem = "NFe sem Valor Fiscal - HOMOLOGAÇÃO\n\rNFe em Contingência";
    } else if (tpEmis == teNormal || tpEmis == teSCAN || tpEmis == teDPEC || tpEmis == teOffLine) {
      // The order of the tests is the priority: cancelled, denied, without protocol, then the
      // simplified layout. The printer's Cancelada flag is enough by itself, while a cancelled
      // status counts only together with a protocol number. With status 101, no protocol number
      // and the flag off, the result is "NFe sem Autorização de Uso da SEFAZ", provided the
      // printer's Protocolo is empty too.
      if (o.Cancelada || (!NFe->procNFe.nProt.empty() && CStatCancelado(cStat)))
        mensagem = "NFe Cancelada";
      else if (CStatDenegado(cStat))
        mensagem = "NFe denegada pelo Fisco";
      else if (o.Protocolo.empty() && NFe->procNFe.nProt.empty())
        mensagem = "NFe sem Autorização de Uso da SEFAZ";
      else if (NFe->Ide.tpImp == tiSimplificado)
        mensagem = "EMISSÃO NORMAL";
    }
  }
  // The break is added only after a status message, so a watermark text that stands alone does not
  // start with an empty line.
  if (!mensagem.empty()) mensagem += "\n\r";
  if (auto* danfe = dynamic_cast<TVexoNFeDANFEFR*>(DANFEClassOwner)) mensagem += danfe->MarcaDaguaMSG;
  p.SetTexto("Mensagem0", mensagem);

  if (!o.Logo.empty()) {
    p.SetTexto("Imagem", o.Logo);
    // Logo may hold a path or the image itself. When no file of that name exists, its content is
    // stored as the image data.
    p.SetBlob("LogoCarregado", FileExists(o.Logo) ? ReadFileBytes(o.Logo) : o.Logo);
  }
  p.SetTexto("Sistema", o.Sistema.empty() ? "Documento emitido pelo Quorsys - Frente de Caixa" : o.Sistema);
  if (!o.Usuario.empty()) p.SetTexto("Usuario", " - " + o.Usuario);
  if (!o.Fax.empty()) p.SetTexto("Fax", " - FAX " + o.Fax);
  p.SetTexto("Site", o.Site);
  p.SetTexto("Email", o.Email);
  p.SetTexto("Desconto", nfe && nfe->ImprimeDescPorPercentual ? "%" : "VALOR");
  p.SetTexto("TotalLiquido", o.ImprimeTotalLiquido ? "LÍQUIDO" : "TOTAL");
  p.SetInteiro("LinhasPorPagina", 0);
  p.SetTexto("LogoExpandido", o.ExpandeLogoMarca ? "1" : "0");
  p.SetTexto("ConsultaAutenticidade",
             "Consulta de autenticidade no portal nacional da NF-e\r"
             "www.nfe.fazenda.gov.br/portal ou no site da Sefaz autorizadora");
  // This is a pattern for building a mask, not a finished mask: the star takes the number of
  // decimals and the d takes a zero. With 2 and 0 it yields ",0.00", and with 4 and 0 ",0.0000".
  p.SetTexto("sDisplayFormat", ",0.%.*d");
  const TCasasDecimais& casas = o.CasasDecimais();
  p.SetInteiro("iFormato", casas.Formato);
  p.SetInteiro("Casas_qCom", casas.qCom());
  p.SetInteiro("Casas_vUnCom", casas.vUnCom());
  p.SetTexto("Mask_qCom", casas.MaskqCom);
  p.SetTexto("Mask_vUnCom", casas.MaskvUnCom);
  // The receipt's option is a yes or no and is stored as 1 or 0, while the DANFE's own value is
  // stored unchanged in the same field. The other fields in the first branch are set for the
  // receipt printer alone.
  if (nfce) {
    p.SetTexto("QrCodeLateral", SimNao(nfce->ImprimeQRCodeLateral));
    p.SetTexto("ImprimeEm1Linha", SimNao(nfce->ImprimeEmUmaLinha()));
    p.SetTexto("ImprimeEmDuasLinhas", SimNao(nfce->ImprimeEmDuasLinhas()));
    p.SetTexto("DescricaoViaEstabelec", nfce->ViaConsumidor ? "Via Consumidor" : "Via Estabelecimento");
    p.SetInteiro("ImprimeDescAcrescItem", nfce->ImprimeDescAcrescItem ? 1 : 0);
  } else if (nfe) {
    p.SetInteiro("ImprimeDescAcrescItem", nfe->ImprimeDescAcrescItem);
  }
  if (NFe) p.SetInteiro("QtdeItens", NFe->Det.Count());
  p.SetTexto("ExpandirDadosAdicionaisAuto", SimNao(nfe && nfe->ExpandirDadosAdicionaisAuto));
  p.SetBooleano("ExibeICMSDesoneradoComoDesconto", o.ExibeICMSDesoneradoComoDesconto);

  // The protocol and contingency texts.
  if (!comDocumento) return;
  const TProcNFe& proc = NFe->procNFe;
  // Number and date are joined with one space. When there is no receipt date, DataHoraTexto adds
  // nothing after the space.
  const std::string protocoloDoDocumento = proc.nProt + " " + DataHoraTexto(proc.dhRecbto);
  // The emission type decides which texts the protocol area shows. Types without a case of their
  // own, normal emission among them, take the default branch.
  switch (NFe->Ide.tpEmis) {
    case teContingencia:
    case teFSDA: {
      // These two types print a second key, built from the document by the linked component. It is
      // stored raw in Contingencia_ID and formatted in Contingencia_Valor.
      const std::string chave = ComponenteVinculado().GerarChaveContingencia(*NFe);
      p.SetTexto("ChaveAcesso_Descricao", "CHAVE DE ACESSO");
      p.SetTexto("Contingencia_ID", chave);
      p.SetTexto("Contingencia_Descricao", "DADOS DA NF-E");
      p.SetTexto("Contingencia_Valor", FormatarChaveAcesso(chave));
      // Clears the portal text stored earlier in this method, so this line must stay after that
      // assignment.
      p.SetTexto("ConsultaAutenticidade", "");
      break;
    }
    case teDPEC:
      // Once the document has an authorization protocol it is shown like an authorized one. Until
      // then the printer's Protocolo is taken as the DPEC registration number, and if that is
      // empty too the value stays unset under its title.
      if (!proc.nProt.empty()) {
        p.SetTexto("Contingencia_Descricao", "PROTOCOLO DE AUTORIZAÇÃO DE USO");
        p.SetTexto("Contingencia_Valor", protocoloDoDocumento);
      } else {
        p.SetTexto("Contingencia_Descricao", "NÚMERO DE REGISTRO DPEC");
        if (!o.Protocolo.empty()) p.SetTexto("Contingencia_Valor", o.Protocolo);
      }
      break;
    case teOffLine:
      p.SetTexto("Contingencia_Valor", protocoloDoDocumento);
      p.SetTexto("nProt", proc.nProt);
      p.SetDataHora("dhRecbto", proc.dhRecbto);
      break;
    default: {
      p.SetTexto("ChaveAcesso_Descricao", "CHAVE DE ACESSO");
      p.SetTexto("Contingencia_ID", "");
      const int cStat = proc.cStat;
      p.SetTexto("Contingencia_Descricao", o.Cancelada || cStat == 101 || cStat == 151 || cStat == 155
                                               ? "PROTOCOLO DE HOMOLOGAÇÃO DO CANCELAMENTO"
                                           : CStatDenegado(cStat) ? "PROTOCOLO DE DENEGAÇÃO DE USO"
                                                                  : "PROTOCOLO DE AUTORIZAÇÃO DE USO");
      // A protocol text set in the printer takes precedence over the one in the document. Only
      // when it is empty do the number and date come from procNFe, with a plain notice in place of
      // a missing number.
      if (o.Protocolo.empty()) {
        p.SetTexto("Contingencia_Valor", proc.nProt.empty() ? "NFe sem Autorização de Uso da SEFAZ" : protocoloDoDocumento);
        p.SetTexto("nProt", proc.nProt);
        p.SetDataHora("dhRecbto", proc.dhRecbto);
      } else {
        p.SetTexto("Contingencia_Valor", o.Protocolo);
        // The printer's text is expected as "number - DD/MM/YYYY hh:nn:ss". It is split at the
        // first hyphen, which works because the date uses slashes: the left part goes to nProt and
        // the right part to dhRecbto. A date that cannot be read becomes 0, and a text without a
        // hyphen is taken whole as the number.
        const size_t hifen = o.Protocolo.find('-');
        if (hifen != std::string::npos) {
          p.SetTexto("nProt", Trim(o.Protocolo.substr(0, hifen)));
          p.SetDataHora("dhRecbto", StringToDateTimeDef(Trim(o.Protocolo.substr(hifen + 1)), 0, "dd/mm/yyyy hh:nn:ss"));
        } else {
          p.SetTexto("nProt", Trim(o.Protocolo));
          p.SetDataHora("dhRecbto", 0);
        }
      }
      break;
    }
  }
}

void TVexoNFeFRClass::CarregaIdentificacao() {
  TRelDataSet& t = cdsIdentificacao;
  const TIde& ide = NFe->Ide;
  t.Limpar();
  t.Acrescentar();
  // Id keeps the digits alone, dropping the letters that the document's ID starts with. Chave, two
  // lines below, is the formatted version for people to read.
  t.SetTexto("Id", OnlyNumber(NFe->infNFe.ID));
  t.SetFloat("Versao", NFe->infNFe.GetVersao());
  t.SetTexto("Chave", FormatarChaveAcesso(NFe->infNFe.ID));
  t.SetTexto("cUF", IntToStr(ide.cUF));
  t.SetTexto("cNF", IntToStr(ide.cNF));
  t.SetTexto("NatOp", ide.natOp);
  t.SetTexto("IndPag", IndpagToStr(ide.indPag));
  t.SetTexto("Mod_", IntToStr(ide.modelo));
  t.SetTexto("Serie", IntToStr(ide.serie));
  t.SetTexto("NNF", FormatarNumeroDocumentoFiscal(IntToStr(ide.nNF)));
  // Model 65, the NFC-e, shows the time of issue as well. Other models show the date alone.
  t.SetTexto("DEmi", FormatDateTimeBr(ide.dEmi, ide.modelo == 65 ? "DD/MM/YYYY hh:nn:ss" : "DD/MM/YYYY"));
  t.SetTexto("DSaiEnt", ide.dSaiEnt == 0 ? "" : FormatDateBr(ide.dSaiEnt));
  t.SetTexto("TpNF", tpNFToStr(ide.tpNF));
  t.SetTexto("CMunFG", IntToStr(ide.cMunFG));
  t.SetTexto("TpImp", TpImpToStr(ide.tpImp));
  t.SetTexto("TpEmis", TpEmisToStr(ide.tpEmis));
  t.SetTexto("CDV", IntToStr(ide.cDV));
  t.SetTexto("TpAmb", TpAmbToStr(ide.tpAmb));
  t.SetTexto("FinNFe", FinNFeToStr(ide.finNFe));
  t.SetTexto("ProcEmi", procEmiToStr(ide.procEmi));
  t.SetTexto("VerProc", ide.verProc);
  // Layout 2.00 keeps the exit time in a field of its own; for other versions it is the time part
  // of dSaiEnt. The exact comparison holds because 2.00 has an exact binary form. A time of
  // 00:00:00 counts as not given, and HoraSaida is then left unset.
  const TDateTime hora = TimeOf(NFe->infNFe.GetVersao() == 2.00 ? ide.hSaiEnt : ide.dSaiEnt);
  if (hora > 0) t.SetTexto("HoraSaida", FormatDateTimeBr(hora, "hh:nn:ss"));
  if (ide.modelo != 65) return;

  std::string mensagem;
  // The contingency notice is dropped as soon as the document has a protocol number. The test
  // environment notice is appended after it, so both can appear together.
  if (ide.tpEmis != teNormal && NFe->procNFe.nProt.empty()) mensagem = "EMITIDA EM CONTINGÊNCIA\r\nPendente de autorização";
  if (ide.tpAmb == taHomologacao) mensagem += "\r\n\r\nEMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL";
  if (mensagem.empty()) mensagem = "ÁREA DE MENSAGEM FISCAL";
  // When the test environment notice stands alone it begins with two line breaks, and Trim removes
  // them.
  t.SetTexto("MensagemFiscal", Trim(mensagem));
  // The address carried in the document is preferred. The component works one out from state,
  // environment and layout version only when the document has none.
  t.SetTexto("URL", !NFe->infNFeSupl.urlChave.empty()
                        ? NFe->infNFeSupl.urlChave
                        : ComponenteVinculado().GetURLConsultaNFCe(ide.cUF, ide.tpAmb, NFe->infNFe.GetVersao()));
}

void TVexoNFeFRClass::CarregaEmitente() {
  TRelDataSet& t = cdsEmitente;
  const TEmit& emitente = NFe->Emit;
  const TenderEmit& e = emitente.EnderEmit;
  const TVexoDFeDANFeReport& o = *DANFEClassOwner;
  t.Limpar();
  t.Acrescentar();
  t.SetTexto("CNPJ", FormatarCNPJouCPF(emitente.CNPJCPF));
  t.SetTexto("XNome", DANFEClassOwner->ManterNomeImpresso(emitente.xNome, emitente.xFant));
  t.SetTexto("XFant", emitente.xFant);
  PreencherEndereco(t, e);
  t.SetTexto("CPais", IntToStr(e.cPais));
  t.SetTexto("IE", emitente.IE);
  t.SetTexto("IM", emitente.IM);
  t.SetTexto("IEST", emitente.IEST);
  const std::string crt = CRTToStr(emitente.CRT);
  t.SetTexto("CRT", crt);
  // Regime code "1" heads the column with CSOSN and any other value with CST. ManterCst receives
  // the same CRT for each item, so heading and codes are decided from one field.
  t.SetTexto("DESCR_CST", crt == "1" ? "CSOSN" : "CST");

  // Town, postal code and telephone are read back from the table because it holds them collated
  // and formatted, so PreencherEndereco must have run before this. The complement, fax, site and
  // e-mail add their separators only when they are not blank, which avoids stray commas and empty
  // lines.
  std::string endereco = Trim(e.xLgr) + ", " + Trim(e.nro);
  if (!Trim(e.xCpl).empty()) endereco += ", " + Trim(e.xCpl);
  endereco += " - " + Trim(e.xBairro) + " - " + Trim(t.Texto("XMun")) + " - " + Trim(e.UF) + " - CEP: " +
              Trim(t.Texto("CEP")) + "\r" + " Fone: " + Trim(t.Texto("Fone"));
  if (!Trim(o.Fax).empty()) endereco += " - FAX: " + FormatarFone(Trim(o.Fax));
  if (!Trim(o.Site).empty()) endereco += "\r" + Trim(o.Site);
  if (!Trim(o.Email).empty()) endereco += "\r" + Trim(o.Email);
  t.SetTexto("DADOS_ENDERECO", endereco);
}

void TVexoNFeFRClass::CarregaDestinatario() {
  TRelDataSet& t = cdsDestinatario;
  const TDest& dest = NFe->Dest;
  const TenderDest& e = dest.EnderDest;
  t.Limpar();
  t.Acrescentar();
  // A foreign identifier takes precedence over CNPJ or CPF and is stored as it stands, without
  // their punctuation.
  t.SetTexto("CNPJCPF", !dest.idEstrangeiro.empty() ? dest.idEstrangeiro : FormatarCNPJouCPF(dest.CNPJCPF));
  t.SetTexto("XNome", dest.xNome);
  PreencherEndereco(t, e);
  t.SetTexto("CPais", IntToStr(e.cPais));
  t.SetTexto("IE", dest.IE);
  // The model is taken from the Identificacao table, not from the document. If that table were
  // empty or stale, the consumer block would be left out or added for the wrong model.
  if (cdsIdentificacao.Texto("Mod_") != "65") return;

  // The consumer block of the NFC-e, from the values as the table keeps them.
  const std::string cnpjcpf = Trim(t.Texto("CNPJCPF")), nome = Trim(t.Texto("XNome"));
  std::string consumidor;
  // A foreign identifier is tested first, because it too is stored in CNPJCPF and would otherwise
  // be labelled as a CNPJ. The length test uses the document's raw value, where a CPF has 11
  // digits; the table's copy has punctuation. A consumer without any number is shown as not
  // identified, and the name is then left out.
  if (!dest.idEstrangeiro.empty())
    consumidor = "ESTRANGEIRO: " + cnpjcpf + " " + nome;
  else if (cnpjcpf.empty())
    consumidor = "CONSUMIDOR NÃO IDENTIFICADO";
  else
    consumidor = (dest.CNPJCPF.size() == 11 ? "CONSUMIDOR CPF: " : "CONSUMIDOR CNPJ: ") + cnpjcpf + " " + nome;
  const std::string lgr = Trim(t.Texto("XLgr")), cpl = Trim(t.Texto("XCpl")), mun = Trim(t.Texto("XMun"));
  // The street decides whether the number is printed, and the town decides whether district and
  // state are. A recipient without an address therefore adds no lines.
  if (!lgr.empty()) consumidor += "\r" + lgr + ", " + Trim(t.Texto("Nro"));
  if (!cpl.empty()) consumidor += "\r" + cpl;
  if (!mun.empty()) consumidor += "\r" + Trim(t.Texto("XBairro")) + " - " + mun + "/" + Trim(t.Texto("UF"));
  t.SetTexto("Consumidor", consumidor);
}

void TVexoNFeFRClass::CarregaDadosProdutos() {
  // Lets this loader be called by itself: the parameter row is created here if nobody has loaded
  // it yet.
  if (cdsParametros.Linhas() == 0) CarregaParametros();
  TRelDataSet& t = cdsDadosProdutos;
  t.Limpar();
  TVexoNFeDANFCEClass* nfce = ImpressoraNFCe();
  // The table has already been cleared, so a receipt printed without items gets zero rows, not the
  // items of an earlier document.
  if (nfce && !nfce->ImprimeItens) return;
  TVexoNFeDANFEClass* nfe = ImpressoraNFe();
  TVexoDFeDANFeReport& o = *DANFEClassOwner;
  // The choice between commercial and taxable units belongs to the DANFE printer. Any other
  // printer gets the commercial ones.
  const TImprimirUnidQtdeValor imprime = nfe ? nfe->ImprimeValor : iuComercial;
  for (int i = 0; i < NFe->Det.Count(); ++i) {
    const TDetCollectionItem& det = *NFe->Det.Items(i);
    const TProd& prod = det.Prod;
    const TICMS& icms = det.Imposto.ICMS;
    const double vDesc = prod.vDesc.ToDouble(), vUnCom = prod.vUnCom, qCom = prod.qCom.ToDouble();
    t.Acrescentar();
    t.SetTexto("CProd", o.ManterCodigo(prod.cEAN, prod.cProd));
    t.SetTexto("cEAN", prod.cEAN);
    // A semicolon in the product name marks a line break for the template.
    t.SetTexto("XProd", FastStringReplace(prod.xProd, ";", "\r"));
    t.SetTexto("infAdProd", o.ManterinfAdProd(*NFe, i));
    t.SetTexto("NCM", prod.NCM);
    t.SetTexto("EXTIPI", prod.EXTIPI);
    t.SetTexto("genero", "");
    t.SetTexto("CFOP", prod.CFOP);
    t.SetTexto("UCom", prod.uCom);
    t.SetFloat("QCom", qCom);
    t.SetFloat("VUnCom", vUnCom);
    t.SetTexto("VProd", o.ManterVprod(prod.vProd.ToDouble(), vDesc));
    t.SetTexto("cEANTrib", prod.cEANTrib);
    t.SetTexto("UTrib", prod.uTrib);
    t.SetFloat("QTrib", prod.qTrib.ToDouble());
    t.SetFloat("vUnTrib", prod.vUnTrib);
    t.SetTexto("vFrete", Dinheiro(prod.vFrete));
    t.SetTexto("vOutro", Dinheiro(prod.vOutro));
    t.SetTexto("vSeg", Dinheiro(prod.vSeg));
    // The DANFE printer works out the figure to show from discount, unit price and quantity. Other
    // printers show the plain discount amount.
    t.SetTexto("vDesc", Dinheiro(nfe ? nfe->ManterVDesc(vDesc, vUnCom, qCom) : vDesc));
    t.SetTexto("ORIGEM", OrigToStr(icms.orig));
    t.SetTexto("CST", o.ManterCst(NFe->Emit.CRT, icms.CSOSN, icms.CST));
    t.SetTexto("vBC", Dinheiro(icms.vBC));
    t.SetTexto("pICMS", Dinheiro(icms.pICMS));
    t.SetTexto("vICMS", Dinheiro(icms.vICMS));
    t.SetTexto("vIPI", Dinheiro(det.Imposto.IPI.vIPI));
    t.SetTexto("vIPIDevol", Dinheiro(det.vIPIDevol));
    t.SetTexto("pIPI", Dinheiro(det.Imposto.IPI.pIPI));
    t.SetTexto("VTotTrib", o.ManterdvTotTrib(det.Imposto.vTotTrib.ToDouble()));
    // Repeats the document's ID in the item row exactly as the document keeps it, whereas
    // Identificacao.Id has the digits alone.
    t.SetTexto("ChaveNFe", NFe->infNFe.ID);
    t.SetTexto("vISSQN", Dinheiro(det.Imposto.ISSQN.vISSQN));
    t.SetTexto("vBcISSQN", Dinheiro(det.Imposto.ISSQN.vBC));
    t.SetTexto("vBcST", Dinheiro(icms.vBCST));
    t.SetTexto("pMVAST", Dinheiro(icms.pMVAST));
    t.SetTexto("pICMSST", Dinheiro(icms.pICMSST));
    t.SetTexto("vICMSST", Dinheiro(icms.vICMSST));
    t.SetTexto("DescricaoProduto", o.ManterXProd(*NFe, i));
    // Showing both units makes sense only when they differ. If both are "UN", the item falls
    // through to the last branch and is printed once, in its commercial unit.
    const bool ambas = imprime == iuComercialETributavel && prod.uCom != prod.uTrib;
    if (ambas) {
      t.SetTexto("Unidade", o.ManterUnidades(prod.uCom, prod.uTrib));
      t.SetTexto("Quantidade", o.ManterQuantidades(qCom, prod.qTrib.ToDouble()));
      t.SetTexto("ValorUnitario", o.ManterValoresUnitarios(vUnCom, prod.vUnTrib));
    } else if (imprime == iuTributavel) {
      t.SetTexto("Unidade", prod.uTrib);
      t.SetTexto("Quantidade", o.FormatarQuantidade(prod.qTrib.ToDouble(), true));
      t.SetTexto("ValorUnitario", o.FormatarValorUnitario(prod.vUnTrib));
    } else {
      t.SetTexto("Unidade", prod.uCom);
      t.SetTexto("Quantidade", o.FormatarQuantidade(qCom, true));
      t.SetTexto("ValorUnitario", o.FormatarValorUnitario(vUnCom));
    }
    // With product value 100, discount 10, other costs 2, freight 5 and insurance 3, the additions
    // are 10 and the net value is 100 - 10 + 10 = 100. If the relieved ICMS is 4 and shown as a
    // discount, the net value drops to 96 and the discounts rise to 14. IPI and ICMS-ST take no
    // part in this figure.
    const Currency acrescimos = prod.vOutro + prod.vFrete + prod.vSeg;
    Currency liquido = prod.vProd - prod.vDesc + acrescimos, descontos = prod.vDesc;
    if (o.ExibeICMSDesoneradoComoDesconto) {
      liquido -= icms.vICMSDeson;
      descontos += icms.vICMSDeson;
    }
    t.SetTexto("ValorLiquido", Dinheiro(liquido));
    t.SetTexto("ValorAcrescimos", Dinheiro(acrescimos));
    t.SetTexto("ValorDescontos", Dinheiro(descontos));
  }
}

void TVexoNFeFRClass::CarregaCalculoImposto() {
  TRelDataSet& t = cdsCalculoImposto;
  const TICMSTot& tot = NFe->Total.ICMSTot;
  t.Limpar();
  t.Acrescentar();
  // Pairs each field name with its total, so a plain total needs just one more entry here and its
  // field in DefinirDataSets. ValorApagar deliberately repeats the document total under a second
  // name.
  const std::pair<const char*, Currency> valores[] = {
      {"VBC", tot.vBC},       {"VICMS", tot.vICMS},   {"VBCST", tot.vBCST},   {"VST", tot.vST},
      {"VProd", tot.vProd},   {"VFrete", tot.vFrete}, {"VSeg", tot.vSeg},     {"VDesc", tot.vDesc},
      {"vICMSDeson", tot.vICMSDeson}, {"VII", tot.vII}, {"VIPI", tot.vIPI},   {"VPIS", tot.vPIS},
      {"VCOFINS", tot.vCOFINS}, {"VOutro", tot.vOutro}, {"VNF", tot.vNF},     {"VTotTrib", tot.vTotTrib},
      {"ValorApagar", tot.vNF}, {"VFCP", tot.vFCP},   {"VFCPST", tot.vFCPST}, {"VFCPSTRet", tot.vFCPSTRet},
      {"VIPIDevol", tot.vIPIDevol}};
  for (const auto& [campo, valor] : valores) t.SetCurrency(campo, valor);
  if (TVexoNFeDANFEClass* nfe = ImpressoraNFe())
    t.SetFloat("VTribPerc", nfe->ManterVTribPerc(tot.vTotTrib.ToDouble(), tot.vProd.ToDouble(), tot.vNF.ToDouble()));
  if (!DANFEClassOwner->FonteTributos.empty()) t.SetTexto("VTribFonte", "(Fonte: " + DANFEClassOwner->FonteTributos + ")");
  // The change recorded in the document wins, and the receipt printer's value is used only when
  // that is zero. CarregaPagamento applies the same rule, so the two must be changed together or
  // the totals and the payment list would disagree.
  Currency troco = NFe->pag.vTroco;
  if (troco == Currency(0))
    if (TVexoNFeDANFCEClass* nfce = ImpressoraNFCe()) troco = nfce->vTroco;
  t.SetCurrency("vTroco", troco);
  // The amount paid is derived, not summed from the payments: a total of 80 with change of 20
  // gives 100.
  t.SetCurrency("vTotPago", tot.vNF + troco);
}

void TVexoNFeFRClass::CarregaTransportador() {
  TRelDataSet& t = cdsTransportador;
  const TTransporta& tr = NFe->Transp.Transporta;
  bool ok = false;
  t.Limpar();
  t.Acrescentar();
  // The freight wording depends on the layout version as well as on the code. This table and
  // Veiculo get their row even when the document names no carrier, whereas Volumes has one row per
  // volume and may be empty.
  t.SetTexto("ModFrete", modFreteToDesStr(NFe->Transp.modFrete, DblToVersaoDF(ok, NFe->infNFe.GetVersao())));
  t.SetTexto("CNPJCPF", FormatarCNPJouCPF(tr.CNPJCPF));
  t.SetTexto("XNome", tr.xNome);
  t.SetTexto("IE", tr.IE);
  t.SetTexto("XEnder", tr.xEnder);
  t.SetTexto("XMun", CollateBr(tr.xMun));
  t.SetTexto("UF", tr.UF);
}

void TVexoNFeFRClass::CarregaVeiculo() {
  TRelDataSet& t = cdsVeiculo;
  const TveicTransp& v = NFe->Transp.veicTransp;
  t.Limpar();
  t.Acrescentar();
  t.SetTexto("PLACA", v.placa);
  t.SetTexto("UF", v.UF);
  t.SetTexto("RNTC", v.RNTC);
}

void TVexoNFeFRClass::CarregaVolumes() {
  TRelDataSet& t = cdsVolumes;
  t.Limpar();
  for (const TVolCollectionItem* vol : NFe->Transp.Vol) {
    t.Acrescentar();
    t.SetFloat("QVol", vol->qVol);
    t.SetTexto("Esp", vol->esp);
    t.SetTexto("Marca", vol->marca);
    t.SetTexto("NVol", vol->nVol);
    t.SetFloat("PesoL", vol->pesoL.ToDouble());
    t.SetFloat("PesoB", vol->pesoB.ToDouble());
  }
}

void TVexoNFeFRClass::CarregaDuplicatas() {
  TRelDataSet& t = cdsDuplicatas;
  t.Limpar();
  TVexoNFeDANFEClass* nfe = ImpressoraNFe();
  if (!nfe) return;
  // In layouts up to 3.10, a cash sale shows its payment form in the invoice box that
  // CarregaFatura fills, so the instalments are left out when that box is enabled.
  if (nfe->ExibeCampoFatura && NFe->Ide.indPag == ipVista && NFe->infNFe.GetVersao() <= 3.10) return;
  for (const TDupCollectionItem* dup : NFe->Cobr.Dup) {
    t.Acrescentar();
    t.SetTexto("NDup", dup->nDup);
    t.SetTexto("DVenc", FormatDateBr(dup->dVenc));
    t.SetCurrency("VDup", dup->vDup);
    t.SetTexto("ChaveNFe", NFe->infNFe.ID);
  }
}

void TVexoNFeFRClass::CarregaISSQN() {
  TRelDataSet& t = cdsISSQN;
  const TISSQNtot& iss = NFe->Total.ISSQNtot;
  t.Limpar();
  t.Acrescentar();
  t.SetCurrency("vSERV", iss.vServ);
  t.SetCurrency("vBC", iss.vBC);
  t.SetCurrency("vISS", iss.vISS);
  t.SetCurrency("vDescIncond", iss.vDescIncond);
  t.SetCurrency("vISSRet", iss.vISSRet);
}

void TVexoNFeFRClass::CarregaLocalRetirada() { CarregarLocal(cdsLocalRetirada, NFe->Retirada); }

void TVexoNFeFRClass::CarregaLocalEntrega() { CarregarLocal(cdsLocalEntrega, NFe->Entrega); }

void TVexoNFeFRClass::CarregaFatura() {
  TRelDataSet& t = cdsFatura;
  t.Limpar();
  TVexoNFeDANFEClass* nfe = ImpressoraNFe();
  if (!nfe || !nfe->ExibeCampoFatura) return;
  const TvuzIndicadorPagamento indPag = NFe->Ide.indPag;
  const bool layout400 = NFe->infNFe.GetVersao() >= 4.00;
  const TFat& fat = NFe->Cobr.Fat;
  // An invoice number is required from layout 4.00 on, and in older layouts when the payment
  // indicator is ipOutras. The remaining older cases still get a row, because the payment form
  // alone is worth printing.
  if ((layout400 || indPag == ipOutras) && fat.nFat.empty()) return;
  t.Acrescentar();
  t.SetInteiro("iForma", indPag);
  // indPag is used directly as the index, so the texts must stay in the order of the enumeration
  // and cover all its values. From layout 4.00 on the table is not consulted and a fixed title is
  // used.
  static const char* const formas[] = {"PAGAMENTO À VISTA", "PAGAMENTO A PRAZO", "OUTROS", ""};
  t.SetTexto("Pagamento", layout400 ? "DADOS DA FATURA" : formas[indPag]);
  // Without an invoice number the row keeps just the payment form, and the amounts stay unset.
  if (fat.nFat.empty()) return;
  t.SetTexto("nFat", fat.nFat);
  t.SetCurrency("vOrig", fat.vOrig);
  t.SetCurrency("vDesc", fat.vDesc);
  t.SetCurrency("vLiq", fat.vLiq);
}

void TVexoNFeFRClass::CarregaPagamento() {
  TRelDataSet& t = cdsPagamento;
  t.Limpar();
  // A TVexoNFeDANFEFR printer fills this table only when payments go in a box of their own; with
  // any other setting it stays empty. Printers of other classes are not affected by the option.
  if (auto* danfe = dynamic_cast<TVexoNFeDANFEFR*>(DANFEClassOwner); danfe && danfe->ExibeCampoDePagamento != eipQuadro)
    return;
  TVexoNFeDANFCEClass* nfce = ImpressoraNFCe();
  for (const TpagCollectionItem* pag : NFe->pag) {
    t.Acrescentar();
    t.SetTexto("tPag", nfce ? nfce->ManterDescricaoPagamentos(*pag) : FormaPagamentoToDescricao(pag->tPag, pag->xPag));
    t.SetCurrency("vPag", pag->vPag);
    t.SetTexto("CNPJ", FormatarCNPJ(pag->CNPJ));
    t.SetTexto("tBand", BandeiraCartaoToDescStr(pag->tBand));
    t.SetTexto("cAut", pag->cAut);
  }
  // The change follows the rule used in CarregaCalculoImposto and is added as a last row after the
  // real payments. Code that adds up vPag over the rows would count it as a payment.
  Currency troco = NFe->pag.vTroco;
  if (troco == Currency(0) && nfce) troco = nfce->vTroco;
  if (troco > Currency(0)) {
    t.Acrescentar();
    t.SetTexto("tPag", "Troco R$");
    t.SetCurrency("vPag", troco);
  }
}

void TVexoNFeFRClass::CarregaInformacoesAdicionais() {
  TRelDataSet& t = cdsInformacoesAdicionais;
  TVexoDFeDANFeReport& o = *DANFEClassOwner;
  std::string texto;
  // The order of the pieces is the order on the page: referenced documents and payments first,
  // then the tax authority's and taxpayer's texts, and the contingency text last. The first and
  // last groups exist for the DANFE printer alone.
  if (TVexoNFeDANFEClass* nfe = ImpressoraNFe())
    texto = nfe->ManterDocreferenciados(*NFe) + nfe->ManterPagamentos(*NFe);
  texto += o.ManterInfAdFisco(*NFe) + o.ManterObsFisco(*NFe) + o.ManterProcreferenciado(*NFe) +
           o.ManterInfContr(*NFe) + o.ManterInfCompl(*NFe);
  if (TVexoNFeDANFEClass* nfe = ImpressoraNFe()) texto += nfe->ManterContingencia(*NFe);
  t.Limpar();
  t.Acrescentar();
  if (Trim(texto).empty()) {
    t.SetTexto("OBS", "");
    t.SetInteiro("LinhasOBS", 0);
  } else {
    std::string obs;
    // Semicolons separate lines in the joined text, and each part gets its own line end, the last
    // one included: "A;B" becomes "A\r\nB\r\n".
    for (const std::string& parte : Split(';', texto)) obs += parte + "\r\n";
    t.SetTexto("OBS", obs);
    // LinhasOBS tells whether there is any text, 1 or 0. It is not a count of lines.
    t.SetInteiro("LinhasOBS", 1);
  }
  t.SetTexto("MensagemSEFAZ", NFe->procNFe.xMsg);
}

void TVexoNFeFRClass::CarregaDadosEventos() {
  TRelDataSet& t = cdsEventos;
  t.Limpar();
  // The marker that stands for a line break in correction texts comes from the component's
  // settings. It is read once, as it is the same for all events.
  const std::string quebra = ComponenteVinculado().Configuracoes().WebServices().QuebradeLinha;
  for (const TInfEventoCollectionItem* item : Evento->Evento) {
    const TInfEvento& info = item->InfEvento;
    const std::string& chave = info.chNFe;
    t.Acrescentar();
    t.SetTexto("DescricaoTipoEvento", TInfEvento::DescricaoTipoEvento(info.tpEvento));
    // Positions count from 1 in the 44-digit access key: state 1-2, year 3-4, month 5-6, CNPJ
    // 7-20, model 21-22, series 23-25, number 26-34. MesAno swaps year and month, so a key with
    // 1905 at positions 3 to 6 gives "05/19".
    t.SetTexto("Modelo", CopyNativeString(chave, 21, 2));
    t.SetTexto("Serie", CopyNativeString(chave, 23, 3));
    t.SetTexto("Numero", CopyNativeString(chave, 26, 9));
    t.SetTexto("MesAno", CopyNativeString(chave, 5, 2) + "/" + CopyNativeString(chave, 3, 2));
    t.SetTexto("Barras", chave);
    t.SetTexto("ChaveAcesso", FormatarChaveAcesso(chave));
    t.SetInteiro("cOrgao", info.cOrgao());
    t.SetTexto("tpAmb", info.tpAmb == taProducao ? "PRODUÇÃO" : "HOMOLOGAÇÃO - SEM VALOR FISCAL");
    t.SetDataHora("dhEvento", info.dhEvento);
    t.SetTexto("TipoEvento", info.TipoEvento());
    t.SetTexto("DescEvento", info.DescEvento());
    t.SetInteiro("nSeqEvento", info.nSeqEvento);
    t.SetTexto("versaoEvento", info.versaoEvento);
    // The status, reason, protocol and registration time come from the reply to the event, while
    // the fields above come from the event as it was sent.
    t.SetInteiro("cStat", item->RetInfEvento.cStat);
    t.SetTexto("xMotivo", item->RetInfEvento.xMotivo);
    t.SetTexto("nProt", item->RetInfEvento.nProt);
    t.SetDataHora("dhRegEvento", item->RetInfEvento.dhRegEvento);
    // A correction letter has conditions of use and a correction text in place of a justification,
    // so each row fills either xJust or the other two blobs.
    if (info.tpEvento != teCCe) {
      t.SetBlob("xJust", info.detEvento.xJust);
    } else {
      // Breaks the legal text into readable lines: one break before the first clause, which
      // follows "com:", and one after each semicolon.
      std::string condicoes = FastStringReplace(info.detEvento.xCondUso(), "com: I", "com:\r I");
      t.SetBlob("xCondUso", FastStringReplace(condicoes, ";", ";\r"));
      // With no marker configured there is nothing to search for, so the correction is stored
      // unchanged.
      t.SetBlob("xCorrecao", quebra.empty() ? info.detEvento.xCorrecao
                                            : FastStringReplace(info.detEvento.xCorrecao, quebra, "\r"));
    }
  }
}

// The voiding report has no document: Parametros carries the printer's texts.
void TVexoNFeFRClass::CarregaDadosInutilizacao() {
  // Clearing NFe must come before CarregaParametros. Otherwise a document loaded earlier would put
  // its overprint message, protocol and item count into this report. Loaders that read NFe cannot
  // run after this until a document is set again.
  NFe = nullptr;
  CarregaParametros();
  TRelDataSet& t = cdsInutilizacao;
  const TRetInutNFe& r = *Inutilizacao;
  t.Limpar();
  t.Acrescentar();
  t.SetTexto("ID", OnlyNumber(r.Id));
  t.SetTexto("CNPJ", FormatarCNPJ(r.CNPJ));
  t.SetTexto("nProt", r.nProt);
  t.SetInteiro("Modelo", r.Modelo);
  t.SetInteiro("Serie", r.Serie);
  t.SetInteiro("Ano", r.ano);
  t.SetInteiro("nNFIni", r.nNFIni);
  t.SetInteiro("nNFFin", r.nNFFin);
  t.SetTexto("xJust", r.xJust);
  t.SetTexto("versao", r.versao);
  t.SetTexto("TpAmb", r.tpAmb == taProducao ? "PRODUÇÃO" : "HOMOLOGAÇÃO - SEM VALOR FISCAL");
  t.SetTexto("verAplic", r.verAplic);
  t.SetInteiro("cStat", r.cStat);
  t.SetTexto("xMotivo", r.xMotivo);
  // The numeric state code is turned into its two-letter abbreviation, which is what the
  // two-character field holds.
  t.SetTexto("cUF", CUFtoUF(r.cUF));
  t.SetDataHora("dhRecbto", r.dhRecbto);
}

// ============================================================ texts
std::string TVexoNFeFRClass::CollateBr(std::string_view Texto) {
  // Reduces a name to capital letters, digits, spaces, apostrophes and hyphens by walking the text
  // one character at a time. "São João d'Oeste" becomes "SAO JOAO D'OESTE". The result is plain
  // ASCII.
  std::string r;
  for (size_t i = 0; i < Texto.size();) {
    char32_t c;
    size_t n = Utf8Decode(Texto, i, c);
    // A byte that is not valid UTF-8 is taken as a character code by itself, which suits Latin-1
    // text because the first 256 Unicode codes match it: byte E3 is read as "ã" and gives "A".
    // Setting n to 1 also keeps the loop moving forward.
    if (n == 0) {
      c = static_cast<unsigned char>(Texto[i]);
      n = 1;
    }
    i += n;
    if (c < 128) {
      // Other ASCII characters are dropped without leaving a space, so "A.B" becomes "AB".
      // Characters beyond ASCII that match no case below become a space instead.
      if (c == ' ' || c == '\'' || c == '-' || (c >= '0' && c <= '9')) r += static_cast<char>(c);
      else if (c >= 'a' && c <= 'z') r += static_cast<char>(c - 32);
      else if (c >= 'A' && c <= 'Z') r += static_cast<char>(c);
      continue;
    }
    const auto entre = [&](char32_t a, char32_t b) { return c >= a && c <= b; };
    // The ranges rely on accented forms of one letter being neighbours in Unicode. Their ends
    // matter: "Ö" closes the O range just before the multiplication sign, which falls through to a
    // space.
    if (c == U'Ý' || c == U'ý' || c == U'ÿ') r += 'Y';
    else if (entre(U'À', U'Å') || entre(U'à', U'å')) r += 'A';
    else if (c == U'Ç' || c == U'ç') r += 'C';
    else if (entre(U'È', U'Ë') || entre(U'è', U'ë')) r += 'E';
    else if (entre(U'Ì', U'Ï') || entre(U'ì', U'ï')) r += 'I';
    else if (c == U'Ñ' || c == U'ñ') r += 'N';
    else if (entre(U'Ò', U'Ö') || entre(U'ò', U'ö')) r += 'O';
    else if (entre(U'Ù', U'Ü') || entre(U'ù', U'ü')) r += 'U';
    else r += ' ';
  }
  return r;
}
