#include "app/CaixaDaVenda.h"

namespace {

Variant ValorDoCaixa(TConnection& banco, int caixa, const std::string& coluna) {
  TQuery q(&banco, "SELECT " + CheckIdentifier(coluna) + " FROM PARAMETROS WHERE COD_CAIXA = :cod");
  q.ParamByName("cod").SetInteger(caixa);
  q.Open();
  return q.IsEmpty() ? Variant() : q.Fields(0).Value();
}

}  // namespace

std::optional<TEmitenteCaixa> LeEmitente(TConnection& banco) {
  TQuery q(&banco, "select * from emitente, parametros where emitente.codigo=ID_emitente OR emitente.codigo='000001'");
  q.Open();
  if (q.IsEmpty()) return std::nullopt;
  auto texto = [&q](const char* coluna) { return q.FieldByName(coluna).AsString(); };
  return TEmitenteCaixa{texto("filial"), texto("fantasia"), texto("cep"), texto("telefone"),
                        texto("cnpj"),   texto("ie"),       texto("cnae"), texto("im")};
}

int NumeroNFCeDoCaixa(TConnection& banco, int caixa) {
  return static_cast<int>(ValorDoCaixa(banco, caixa, "NFCE_NUMERO").AsInteger());
}

int NumeroPedidoDoCaixa(TConnection& banco, int caixa) {
  return static_cast<int>(ValorDoCaixa(banco, caixa, "MODULO_NUMPED").AsInteger());
}

int NumeroBatidosDoCaixa(TConnection& banco, int caixa) {
  return static_cast<int>(ValorDoCaixa(banco, caixa, "MODULO_LAVRENCA_NUMBAT").AsInteger());
}

std::string NomeDoUsuario(TConnection& banco, int codigo) {
  TQuery q(&banco, "SELECT INFO1 FROM ADM WHERE CODIGO = :cod");
  q.ParamByName("cod").SetInteger(codigo);
  q.Open();
  return q.IsEmpty() ? "" : q.Fields(0).AsString();
}

int TipoDaForma(const std::vector<TFormaPgto>& formas, const std::string& forma) {
  int tipo = -1;
  for (const TFormaPgto& f : formas)
    if (f.Nome == forma) tipo = f.forma_tipo;
  return tipo;
}
