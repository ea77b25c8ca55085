/*
 * Books a stock write-off by copying the product's name, unit and price into a new line numbered
 * from the shared counter, then advancing that counter. Neither routine opens or commits a
 * transaction, so the line and the counter stand or fall together only inside the caller's. A
 * caller carrying out a module command can ask first whether its lines exist, as the insert itself
 * does not check.
 */
#include "app/BaixaEstoque.h"

#include "app/Entities.h"
#include "app/funcoes.h"
#include "platform/DateUtils.h"
#include "platform/SysUtils.h"
#include "platform/db/Database.h"

namespace {

// An empty text is stored as NULL, which no "=" matches, so lines booked without a command are
// never found by BaixaDoComandoGravada.
Variant TextoOuNulo(const std::string& texto) { return texto.empty() ? Variant() : Variant(texto); }

}  // namespace

bool GravaBaixaEstoque(TConnection& c, const char* coluna, const std::string& valor, double qtde,
                       const TComandoBaixa& comando) {
  // No join condition: the product's row comes paired with the counter's, so an empty sequencia
  // also gives no row and returns false.
  TQuery q(&c, std::string("select estoque.codigo, estoque.Nome, estoque.unidade, estoque.preco_venda, sequencia.baixa"
                           " from estoque, sequencia where estoque.") +
                   coluna + " = :valor");
  q.ParamByName("valor").SetString(valor);
  q.Open();
  if (q.IsEmpty()) return false;
  const Currency preco = q.FieldByName("preco_venda").AsCurrency();
  TQuery grava(&c,
               "insert into BAIXA_ITENS (CODBAIXA, DATA, CODPRODUTO, PRODUTO, UNIDADE, QTDE, UNITARIO, TOTAL, EX, "
               "COMANDO_MODULO, ARQUIVO_MODULO)"
               " values (:codigo, :data, :produto, :nome, :unidade, :qtde, :preco, :total, 0, :comando, :arquivo)");
  grava.ParamByName("codigo").SetString(IntToStr(q.FieldByName("baixa").AsInteger()) + "/PBE");
  grava.ParamByName("data").SetDateTime(Now());
  grava.ParamByName("produto").SetString(Zerar(Trim(q.FieldByName("codigo").AsString()), 6));
  grava.ParamByName("nome").SetString(CabeNaColuna("BAIXA_ITENS", "PRODUTO", q.FieldByName("Nome").AsString()));
  grava.ParamByName("unidade").SetString(CabeNaColuna("BAIXA_ITENS", "UNIDADE", q.FieldByName("unidade").AsString()));
  grava.ParamByName("qtde").SetFloat(qtde);
  grava.ParamByName("preco").SetCurrency(preco);
  grava.ParamByName("total").SetCurrency(preco * qtde);
  grava.ParamByName("comando") = TextoOuNulo(CabeNaColuna("BAIXA_ITENS", "COMANDO_MODULO", comando.Id));
  grava.ParamByName("arquivo") = TextoOuNulo(comando.Arquivo);
  grava.ExecSQL();
  // With the counter at 41 the line above is "41/PBE" and 42 is left for the next; coalesce lets a
  // NULL counter start, as NULL + 1 stays NULL.
  grava.SetSQL("update sequencia set baixa = coalesce(baixa, 0) + 1");
  grava.ExecSQL();
  return true;
}

bool BaixaDoComandoGravada(TConnection& c, const TComandoBaixa& comando) {
  TQuery q(&c, "select count(*) from BAIXA_ITENS where COMANDO_MODULO = :comando and ARQUIVO_MODULO = :arquivo");
  // Fitted to the column as when written, so the id is compared in the form it was stored.
  q.ParamByName("comando").SetString(CabeNaColuna("BAIXA_ITENS", "COMANDO_MODULO", comando.Id));
  q.ParamByName("arquivo").SetString(comando.Arquivo);
  q.Open();
  return q.Fields(0).AsInteger() > 0;
}
