/*
 * Loads a test till's settings from its database and hands the sale's till that same settings
 * object, so later changes show through it.
 */
#include "CaixaDoModelo.h"

namespace {

TAjustesVenda AjustesDoBanco(TConnection& banco, int caixa) {
  TAjustesVenda a;
  a.Caixa = caixa;
  a.Parametros = LeParametrosCaixa(banco, caixa);
  // With no issuer found, Emitente keeps its defaults.
  if (const std::optional<TEmitenteCaixa> e = LeEmitente(banco)) a.Emitente = *e;
  a.Formas = LeFormasPorTipo(banco);
  return a;
}

}  // namespace

// Members initialise in the header's order: Formas reads Ajustes, and Configuracao dereferences
// Fiscais' components.
TCaixaDoModelo::TCaixaDoModelo(TConnection& banco, int caixa)
    : Ajustes(AjustesDoBanco(banco, caixa)),
      Formas(FormasMostradas(Ajustes.Formas, banco, caixa)),
      Fiscais(banco),
      Configuracao(banco, *Fiscais.NFCe, *Fiscais.DANFE),
      Caixa(banco, Fiscais, Configuracao, Ajustes, Formas) {
  Caixa.Retaguarda.Conexao = &Retaguarda;
  Caixa.Posto = &Posto;
}

void TCaixaDoModelo::LeParametros() {
  Ajustes.Parametros = LeParametrosCaixa(Caixa.Banco(), Ajustes.Caixa);
  Configuracao.Esquece();
}
