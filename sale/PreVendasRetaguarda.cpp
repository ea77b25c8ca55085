#include "sale/PreVendasRetaguarda.h"

#include <cmath>
#include <functional>
#include <memory>

#include <nlohmann/json.hpp>

#include "app/ArquivoLog.h"
#include "app/BaseRemota.h"
#include "app/LeituraRetaguarda.h"
#include "app/PassoRemoto.h"
#include "app/funcoes.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/db/Database.h"

namespace {

std::string TextoOuVazio(const TQuery& q, const char* campo) {
  const TField& f = q.FieldByName(campo);
  return f.IsNull() ? std::string() : f.AsString();
}

double Numero(const TQuery& q, const char* campo) {
  const TField& f = q.FieldByName(campo);
  return f.IsNull() ? 0 : f.AsFloat();
}

// A back-office code: "0" on the left up to 6 digits.
std::string Codigo6(const std::string& codigo) { return Zerar(Trim(codigo), 6); }

}  // namespace

std::vector<TPreVenda> PreVendasAbertas(TConnection& servidor) {
  TQuery q(&servidor,
           "select c000074.*, c000007.Nome Cliente, c000008.Nome Vendedor"
           " from c000074"
           " left join c000007 on c000074.codcliente = c000007.codigo"
           " left join c000008 on c000074.codvendedor = c000008.codigo"
           " where c000074.situacao = 1 and " + std::string(kCondicaoPreVenda) +
           " order by c000074.codigo");
  std::vector<TPreVenda> lista;
  for (q.Open(); !q.Eof(); q.Next()) {
    TPreVenda p;
    p.Codigo = TextoOuVazio(q, "codigo");
    p.Data = q.FieldByName("data").IsNull() ? 0 : q.FieldByName("data").AsDateTime();
    p.Cliente = TextoOuVazio(q, "Cliente");
    p.Vendedor = TextoOuVazio(q, "Vendedor");
    p.Total = q.FieldByName("total").AsCurrency();
    p.CodCliente = TextoOuVazio(q, "codcliente");
    p.CodVendedor = TextoOuVazio(q, "codvendedor");
    p.Desconto = q.FieldByName("desconto").AsCurrency();
    p.Acrescimo = q.FieldByName("acrescimo").AsCurrency();
    lista.push_back(p);
  }
  return lista;
}

std::vector<TItemRetaguarda> ItensPreVenda(TConnection& servidor, const std::string& codigo,
                                           std::optional<TDateTime> data) {
  TQuery q(&servidor,
           "select orc.*, prod.produto, prod.codbarra, prod.cst, prod.comissao, prod.aliquota"
           " from c000075 orc, c000025 prod where orc.codproduto = prod.codigo and orc.numeronota = :codigo");
  q.ParamByName("codigo").SetString(codigo);
  if (data) {
    q.AddSQL(" and orc.data = :vdat");
    q.ParamByName("vdat").SetDateTime(std::floor(*data));
  }
  q.AddSQL(" order by orc.codigo");
  std::vector<TItemRetaguarda> itens;
  for (q.Open(); !q.Eof(); q.Next()) {
    TItemRetaguarda i;
    i.Codigo = static_cast<int>(StrToIntDef(TextoOuVazio(q, "codproduto"), 0));
    i.Nome = TextoOuVazio(q, "produto");
    i.Unidade = TextoOuVazio(q, "unidade");
    i.CST = TextoOuVazio(q, "cst");
    i.Barra = TextoOuVazio(q, "codbarra");
    i.Aliquota = Numero(q, "aliquota");
    i.Qtde = Numero(q, "qtde");
    i.Preco = q.FieldByName("unitario").AsCurrency();
    i.Total = q.FieldByName("total").AsCurrency();
    i.Desconto = q.FieldByName("desconto").AsCurrency();
    i.Acrescimo = q.FieldByName("acrescimo").AsCurrency();
    itens.push_back(i);
  }
  return itens;
}

bool PreVendaEmAberto(TConnection& servidor, const std::string& codigo) {
  TQuery q(&servidor,
           std::string("select count(*) from c000074 where codigo = :codigo and situacao = 1 and ") + kCondicaoPreVenda);
  q.ParamByName("codigo").SetString(codigo);
  q.Open();
  return q.Fields(0).AsInteger() > 0;
}

bool TomaPreVenda(TConnection& servidor, const std::string& codigo, int caixa) {
  TQuery q(&servidor, std::string("update c000074 set situacao = 2, cupom_fiscal = :marca where codigo = :codigo"
                                  " and situacao = 1 and ") + kCondicaoPreVenda);
  q.ParamByName("marca").SetString(MarcaDaConciliacao(caixa));
  q.ParamByName("codigo").SetString(codigo);
  return q.ExecSQL() > 0;
}

TOrigemVenda OrigemPreVenda(const TPreVenda& p) {
  TOrigemVenda origem{toPreVenda, p.Codigo};
  origem.Cliente = StrToIntDef(p.CodCliente, 0);
  return origem;
}

Currency TotalItemConciliado(const Currency& unitario, double qtde, const Currency& desconto) {
  return Currency(RoundABNT(unitario.ToDouble() * qtde, 2)) - desconto;
}

namespace {

// ------------------------------------------------------------ the merge on the back office

// The till's note of a merge whose commit went unanswered (CONFIG, on the
// local database): from right before its commit until the till learns from
// the back office what that commit did.
const char* const NOTA_CONCILIACAO = "CONCILIACAO_PENDENTE";

struct TConciliacaoPendente {
  TCommitNaBase Commit;
  std::string Conciliada;  // the new pre-sale's code
};

std::optional<TConciliacaoPendente> ConciliacaoPendente() {
  const std::string texto = Trim(LerParametro(NOTA_CONCILIACAO, "C", "").AsString());
  if (texto.empty()) return std::nullopt;
  return TConciliacaoPendente{CommitDoTexto(texto), nlohmann::json::parse(texto).at("conciliada").get<std::string>()};
}

// The note written, or cleared (none). On the screen's thread.
void AnotaConciliacao(const std::optional<TConciliacaoPendente>& pendente) {
  std::string texto;
  if (pendente) {
    nlohmann::json nota = nlohmann::json::parse(*CommitEmTexto(pendente->Commit));
    nota["conciliada"] = pendente->Conciliada;
    texto = nota.dump();
  }
  GravarParametro(NOTA_CONCILIACAO, "C", texto);
}

// The note cleared once the merge's outcome is known. Left, it would only
// have the next merge learn the same outcome again.
void ApagaNota() {
  try {
    AnotaConciliacao(std::nullopt);
  } catch (const std::exception& e) {
    RegistraNoLog("Conciliação: a anotação não foi apagada: " + std::string(e.what()));
  }
}

std::string NomeConciliacao(const std::string& codigo) { return "conciliação na pré-venda nº " + codigo; }

// The new pre-sale's header and item rows (codes `codigo` and `codigosItens`).
void GravaConciliada(TConnection& servidor, const std::string& codigo, const std::vector<std::string>& codigosItens,
                     const TConciliacao& c) {
  Currency total;
  for (const TItemConciliado& i : c.Itens) total += i.Total;
  const std::string cliente = Codigo6(c.CodCliente);
  TQuery q(&servidor,
           "insert into c000074 (codigo, data, codcliente, codvendedor, codcaixa, total, subtotal, meio_crediario,"
           " desconto, acrescimo, retirado, obs, cupom_fiscal, tipo, situacao) values (:codigo, :data, :codcliente,"
           " :codvendedor, '000099', :total, :subtotal, :meio_crediario, 0, 0, '', '', 0, 0, 1)");
  q.ParamByName("codigo").SetString(codigo);
  q.ParamByName("data").SetDateTime(std::floor(c.Data));
  q.ParamByName("codcliente").SetString(cliente);
  q.ParamByName("codvendedor").SetString(c.Itens.empty() ? std::string() : c.Itens.front().CodVendedor);
  q.ParamByName("total").SetCurrency(total);
  q.ParamByName("subtotal").SetCurrency(total);
  q.ParamByName("meio_crediario").SetCurrency(total);
  q.ExecSQL();
  for (size_t n = 0; n < c.Itens.size(); ++n) {
    const TItemConciliado& i = c.Itens[n];
    TQuery qi(&servidor,
              "insert into c000075 (codigo, codnota, numeronota, codproduto, qtde, unitario, total, desconto,"
              " acrescimo, unidade, codcliente, codvendedor, movimento, data) values (:codigo, :codnota,"
              " :numeronota, :codproduto, :qtde, :unitario, :total, :desconto, 0, :unidade, :codcliente,"
              " :codvendedor, 2, :data)");
    qi.ParamByName("codigo").SetString(codigosItens[n]);
    qi.ParamByName("codnota").SetString(codigo);
    qi.ParamByName("numeronota").SetString(codigo);
    qi.ParamByName("codproduto").SetString(Codigo6(i.CodProduto));
    qi.ParamByName("qtde").SetFloat(i.Qtde);
    qi.ParamByName("unitario").SetCurrency(i.Unitario);
    qi.ParamByName("total").SetCurrency(i.Total);
    qi.ParamByName("desconto").SetCurrency(i.Desconto);
    qi.ParamByName("unidade").SetString(i.Unidade);
    qi.ParamByName("codcliente").SetString(cliente);
    qi.ParamByName("codvendedor").SetString(Codigo6(i.CodVendedor));
    qi.ParamByName("data").SetDateTime(std::floor(c.Data));
    qi.ExecSQL();
  }
}

// What the screen's thread has noted meanwhile (written only through NaTela).
struct TNotasConciliacao {
  bool Resolvida = false;  // the earlier merge's outcome learnt, its note cleared
  bool Anotada = false;    // this merge noted committing
};

// Whether the back office has a pre-sale of that code, whatever its state.
bool PreVendaGravada(TConnection& servidor, const std::string& codigo) {
  TQuery q(&servidor, "select count(*) from c000074 where codigo = :codigo");
  q.ParamByName("codigo").SetString(codigo);
  q.Open();
  return q.Fields(0).AsInteger() > 0;
}

// From a step's work (`passo`): whether the merge noted pending was made,
// learnt from the server on `servidor`, its note then cleared. Its transaction still
// prepared is committed; once it is no longer prepared, the new pre-sale's
// row tells (its code was drawn for that merge alone), whatever the note
// says. `resolvida` runs on the screen's thread as the note is cleared.
bool ResolveConciliacao(const TTrabalhoDoPasso& passo, TConnection& servidor, const TConciliacaoPendente& pendente,
                        const std::function<void()>& resolvida = {}) {
  const std::string nome = NomeConciliacao(pendente.Conciliada);
  const bool preparada = ResolveNaBase(servidor, pendente.Commit, "Retaguarda: " + nome, [&] {
    TConciliacaoPendente nota = pendente;
    nota.Commit.Preparada = true;
    passo.NaTela([&] { AnotaConciliacao(nota); });
  });
  const bool feita = PreVendaGravada(servidor, pendente.Conciliada);
  if (feita != preparada)
    RegistraNoLog("Retaguarda: " + nome + ": a pré-venda " + (feita ? "está" : "não está") + " na retaguarda");
  passo.NaTela([&] {
    AnotaConciliacao(std::nullopt);
    if (resolvida) resolvida();
  });
  if (!feita) RegistraNoLog("Conciliação na pré-venda nº " + pendente.Conciliada +
                            " não foi feita: as suas pré-vendas continuam em aberto");
  return feita;
}

// The step's work: an earlier merge noted pending learnt first (made, this
// one is not tried); then this one, its commit noted before it is prepared
// and noted prepared before it is committed, so that the back office can
// always tell.
TDesfechoConciliacao ConciliaNaBase(const TRetaguardaCaixa& retaguarda, const TTrabalhoDoPasso& passo,
                                    const TConciliacao& c, const std::optional<TConciliacaoPendente>& pendente,
                                    TNotasConciliacao& notas) {
  TConnection& servidor = Retaguarda(retaguarda, passo);
  if (pendente) {
    const bool feita = ResolveConciliacao(passo, servidor, *pendente, [&] { notas.Resolvida = true; });
    if (feita) return {TDesfechoConciliacao::AnteriorFeita, pendente->Conciliada, ""};
  }
  const std::string codigo = CodigosDaSequencia(servidor, "000048", 6, 1).front();
  const std::vector<std::string> codigosItens = CodigosDaSequencia(servidor, "000032", 6, c.Itens.size());
  std::string naoAberta;
  const bool feita = EmTransacao(
      servidor, NomeConciliacao(codigo),
      [&]() -> int64_t {
        for (const std::string& p : c.PreVendas)
          if (!TomaPreVenda(servidor, p, c.Caixa)) {
            naoAberta = p;
            return 0;
          }
        GravaConciliada(servidor, codigo, codigosItens, c);
        return 1;
      },
      [&](TCommitEmCurso& emCurso) {
        // Committed in one phase (a local file) it loses no answer.
        if (emCurso.Commit.Xid.empty()) return;
        TConciliacaoPendente nota{emCurso.Commit, codigo};
        passo.NaTela([&] {
          AnotaConciliacao(nota);
          notas.Anotada = true;
        });
        emCurso.AoPreparar = [nota, &passo]() mutable {
          nota.Commit.Preparada = true;
          passo.NaTela([&] { AnotaConciliacao(nota); });
        };
      });
  if (!feita) return {TDesfechoConciliacao::NaoAberta, naoAberta, ""};
  return {TDesfechoConciliacao::Feita, codigo, ""};
}

}  // namespace

TDesfechoConciliacao Concilia(const TRetaguardaCaixa& retaguarda, const TConciliacao& conciliacao) {
  const std::optional<TConciliacaoPendente> pendente = ConciliacaoPendente();
  TNotasConciliacao notas;
  TDesfechoConciliacao desfecho;
  try {
    // The merge waits as the queue's reads do.
    const std::shared_ptr<void> espera = EsperaDaLista();
    desfecho = ForaDaTela([retaguarda, conciliacao, pendente, &notas](const TTrabalhoDoPasso& passo) {
      return ConciliaNaBase(retaguarda, passo, conciliacao, pendente, notas);
    });
  } catch (const std::exception& e) {
    // Unknown while an earlier merge's outcome, or this one's commit, is.
    const bool incerta = (pendente && !notas.Resolvida) || (notas.Anotada && !NaoFeito(e));
    RegistraNoLog(std::string("Conciliação ") + (incerta ? "não confirmada" : "não realizada") + ": " + e.what());
    if (notas.Anotada && !incerta) ApagaNota();
    return {incerta ? TDesfechoConciliacao::Incerta : TDesfechoConciliacao::NaoFeita, "",
            MotivoRetaguarda(e, "as pré-vendas")};
  }
  if (notas.Anotada) ApagaNota();
  return desfecho;
}

std::string MensagemConciliacaoAnterior(bool feita, const std::string& codigo) {
  if (feita)
    return "A conciliação que não pôde ser confirmada foi feita na retaguarda: as suas pré-vendas estão na pré-venda "
           "nº " + codigo + ".";
  return "A conciliação que não pôde ser confirmada não foi feita na retaguarda: as suas pré-vendas continuam em "
         "aberto.";
}

std::optional<std::string> AcertaConciliacao(const TRetaguardaCaixa& retaguarda) {
  std::optional<TConciliacaoPendente> pendente;
  bool feita = false;
  try {
    pendente = ConciliacaoPendente();
    if (!pendente) return std::nullopt;
    // Waited for as the queue's reads are.
    const std::shared_ptr<void> espera = EsperaDaLista();
    feita = ForaDaTela([retaguarda, p = *pendente](const TTrabalhoDoPasso& passo) {
      return ResolveConciliacao(passo, Retaguarda(retaguarda, passo), p);
    });
  } catch (const std::exception& e) {
    RegistraNoLog("Conciliação não confirmada pela retaguarda: " + std::string(e.what()));
    return std::nullopt;
  }
  LogPDV("Conciliação na pré-venda nº " + pendente->Conciliada + (feita ? " feita" : " não feita") +
         ", confirmada pela retaguarda");
  return MensagemConciliacaoAnterior(feita, pendente->Conciliada);
}
