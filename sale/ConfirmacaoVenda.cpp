#include "sale/ConfirmacaoVenda.h"

#include "app/modulo.h"
#include "fiscal/base/VexoUtil.h"
#include "fiscal/nfe/VexoNFe.h"
#include "sale/DocumentoVenda.h"
#include "sale/PagamentoVenda.h"
#include "sale/uVendaClass.h"
#include "sale/venda.h"
#include "sat/VexoSAT.h"

void TConfirmacaoVenda::GravaPagamento() {
  TConnection& c = frmmodulo->Conexao_pdv;
  c.StartTransaction();
  try {
    ::GravaPagamento(c, FVenda.Pagamento);
    TQuery etapa(&c, "update cupom_temp set DOC_ETAPA = 0, TEF = :tef");
    etapa.ParamByName("tef").SetInteger(TEF ? 1 : 0);
    etapa.ExecSQL();
    GravaClienteTemp(c, FVenda.Cliente);
    c.Commit();
  } catch (...) {
    if (c.InTransaction()) c.Rollback();
    throw;
  }
}

bool TConfirmacaoVenda::DocumentoEmitido(const TDocumentoPorAnotar& emitido) {
  Impresso = false;
  return AnotaDocumento(emitido);
}

bool TConfirmacaoVenda::AnotaDocumento(const TDocumentoPorAnotar& emitido) {
  FDocumento.PorAnotar = emitido;
  std::string causa;
  if (!TentaNoBanco("Documento da venda " + sNumero_Venda,
                    [&emitido] { DocumentoVenda::Emitido(emitido.Documento, emitido.ProximoNumero, emitido.ChavePendente); },
                    causa)) {
    FTela.AvisaVendaNaoGravada(causa);
    return false;
  }
  FDocumento.PorAnotar.reset();
  if (TEF) SetStatusVenda(stsFinalizada);
  PassoDaVenda(PASSO_DOCUMENTO_EMITIDO);
  return true;
}

bool TConfirmacaoVenda::NFCeEmitida() {
  FVenda.Documento.Numero += 1;
  NotaFiscal& nota = *frmmodulo->VEXONFCe->NotasFiscais()[0];
  TDocumentoVenda doc;
  doc.Tipo = "N";
  doc.NFCeNum = FVenda.Documento.Numero - 1;
  doc.Protocolo = nota.NFe.procNFe.nProt;
  if (FVenda.Documento.Contingencia) {
    doc.Chave = nota.NumID();
    doc.ChaveOff = nota.NomeArq;
    doc.Offline = 1;
  } else {
    doc.Chave = nota.NFe.procNFe.chNFe;
    doc.Offline = 0;
  }
  return DocumentoEmitido(
      {doc, FVenda.Documento.Numero, FVenda.Documento.Contingencia ? FDocumento.ChavePendente : ""});
}

bool TConfirmacaoVenda::CFeEmitido() {
  const TCFe& cfe = frmmodulo->VexoSAT->CFe;
  TDocumentoVenda doc;
  doc.Tipo = "S";
  doc.NFCeNum = cfe.ide.nCFe;
  doc.Chave = cfe.NomeArquivo;
  doc.Offline = 0;
  return DocumentoEmitido({doc, 0, ""});
}

bool TConfirmacaoVenda::ComprovanteEmitido() {
  FVenda.Documento.Numero += 1;
  TDocumentoVenda doc;
  doc.Tipo = "C";
  doc.NFCeNum = 0;
  doc.Chave = PathWithDelim(ParametrosCaixa.PASTA_XML_COMPROVANTES) + "CP" + sNumero_Cupom + ".xml";
  doc.Offline = 2;
  return DocumentoEmitido({doc, 0, ""});
}

bool TConfirmacaoVenda::DocumentoImpresso() {
  // Not printed again by this run, noted or not.
  Impresso = true;
  std::string causa;
  if (!TentaNoBanco("Impressão do documento da venda " + sNumero_Venda, [] { DocumentoVenda::Impresso(); }, causa)) {
    FTela.AvisaVendaNaoGravada(causa);
    return false;
  }
  PassoDaVenda(PASSO_DOCUMENTO_IMPRESSO);
  return true;
}

bool TConfirmacaoVenda::DesfazDocumentoNaoEmitido() {
  const TDocumentoVenda doc = DocumentoVenda::Ler();
  const bool guardado = doc.Etapa >= 2 || (doc.Etapa == 1 && (doc.Tipo == "N" || doc.Tipo == "S"));
  if (!guardado) {
    std::string causa;
    TentaNoBanco("Desfazendo o documento da venda " + sNumero_Venda, [] {
      DeletaFormaTemp(frmmodulo->Conexao_pdv);
      DocumentoVenda::Desfeito();
    }, causa);
  }
  return guardado;
}
