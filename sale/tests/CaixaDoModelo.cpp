#include "CaixaDoModelo.h"

namespace {

TAjustesVenda AjustesDoBanco(TConnection& banco, int caixa) {
  TAjustesVenda a;
  a.Caixa = caixa;
  a.Parametros = LeParametrosCaixa(banco, caixa);
  if (const std::optional<TEmitenteCaixa> e = LeEmitente(banco)) a.Emitente = *e;
  return a;
}

}  // namespace

TCaixaDoModelo::TCaixaDoModelo(TConnection& banco, int caixa)
    : Ajustes(AjustesDoBanco(banco, caixa)),
      Fiscais(banco),
      Configuracao(banco, *Fiscais.NFCe, *Fiscais.DANFE),
      Caixa(banco, Fiscais, Configuracao, [this] { return Ajustes; }, Formas) {
  Caixa.Retaguarda.Conexao = &Retaguarda;
  Caixa.Posto = &Posto;
}
