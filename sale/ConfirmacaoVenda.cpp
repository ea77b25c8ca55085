#include "sale/ConfirmacaoVenda.h"

#include "app/modulo.h"
#include "sale/DocumentoVenda.h"
#include "sale/PagamentoVenda.h"
#include "sale/uVendaClass.h"
#include "sale/venda.h"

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
