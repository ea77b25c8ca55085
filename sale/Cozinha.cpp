/*
 * Each unprinted line of consumption passes through here in steps: ConsumoSemTicket reads it from
 * the back office, ProdutoCozinha looks its product up in the till's own database, PortaCozinha
 * gives the kitchen's port, and ImprimeConsumoMesa prints. MarcaImpresso comes last, so a ticket
 * that failed to print leaves its line to be read again. No state is kept between calls.
 */
#include "sale/Cozinha.h"

#include "app/Aplicacao.h"
#include "app/CaixaDaVenda.h"
#include "app/funcoes.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/db/Database.h"
#include "report/Relatorio.h"
#include "sale/ArquivosModulo.h"

namespace {

// A column the result lacks and a null one both read as empty text, so callers need no test of
// their own.
std::string CampoAparado(const TQuery& q, const char* campo) {
  const TField* f = q.FindField(campo);
  return f == nullptr || f->IsNull() ? std::string() : Trim(f->AsString());
}

}  // namespace

std::vector<TConsumoCozinha> ConsumoSemTicket(TConnection& retaguarda) {
  // A line the waiter cancelled is not cooked: it never goes to the kitchen.
  TQuery q(&retaguarda, "select * from r000002 where impresso = 0 and coalesce(cancelado, 0) = 0 order by codigo");
  std::vector<TConsumoCozinha> linhas;
  for (q.Open(); !q.Eof(); q.Next()) {
    TConsumoCozinha l;
    l.Codigo = static_cast<int>(q.FieldByName("codigo").AsInteger());
    l.Mesa = CampoAparado(q, "cod_mesa");
    l.Qtde = CampoAparado(q, "qtde");
    // The waiter's name of the product, when the line keeps one.
    l.Produto = CampoAparado(q, "produto");
    // IsInteger is used for the number it returns, not as a yes or no: here the product's code,
    // below a flag compared with 1.
    l.CodProduto = IsInteger(CampoAparado(q, "cod_produto"));
    l.NaoAguarda = IsInteger(CampoAparado(q, "nao_aguarda")) == 1;
    linhas.push_back(std::move(l));
  }
  return linhas;
}

std::optional<TProdutoCozinha> ProdutoCozinha(TConnection& local, int codigo) {
  TQuery q(&local, "SELECT * from ESTOQUE where codigo=:cod");
  q.ParamByName("cod").SetInteger(codigo);
  q.Open();
  if (q.IsEmpty()) return std::nullopt;
  return TProdutoCozinha{IsInteger(CampoAparado(q, "IMP_ALVO")) == 1, CampoAparado(q, "NOME")};
}

std::string PortaCozinha(const TAjustesVenda& ajustes) {
  return ajustes.PortaCozinha.empty() ? ajustes.Impressora.Porta : ajustes.PortaCozinha;
}

void ImprimeConsumoMesa(const TConsumoCozinha& linha, const std::string& porta, const std::string& tipoDanfe) {
  TRelatorio impressao_mesa;
  impressao_mesa.CarregarModelo(ArquivosModulo::ModeloTicket("impConsumoMesa", tipoDanfe));
  impressao_mesa.SetVariavel("mesa", TextoCitado(linha.Mesa));
  // Quantity "2" and product "Suco" give "2 x Suco". The quantity stays the stored text, and an
  // empty Produto is not filled in here.
  impressao_mesa.SetVariavel("produtos", TextoCitado(linha.Qtde + " x " + linha.Produto));
  ArquivosModulo::Imprime(impressao_mesa, porta, "Cozinha", linha.Mesa + "-" + IntToStr(linha.Codigo),
                          "Mesa " + linha.Mesa);
}

bool MarcaImpresso(TConnection& retaguarda, int codigo) {
  // The test on impresso lets one marking succeed: a repeated call changes no row and returns
  // false.
  TQuery q(&retaguarda, "update r000002 set impresso = 1 where codigo = :codigo and impresso = 0");
  q.ParamByName("codigo").SetInteger(codigo);
  return q.ExecSQL() > 0;
}
