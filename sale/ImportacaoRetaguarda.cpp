#include "sale/ImportacaoRetaguarda.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "app/ArquivoLog.h"
#include "app/BaseRemota.h"
#include "app/CaixaUnico.h"
#include "app/LeituraRetaguarda.h"
#include "app/Mesa.h"
#include "app/PassoRemoto.h"
#include "app/Posto.h"
#include "app/funcoes.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/db/Database.h"
#include "sale/EntradaItem.h"
#include "sale/TelaDaVenda.h"
#include "sale/PassosDaVenda.h"
#include "sale/RegistrosVenda.h"

namespace {

// The product of an imported item, as the back office describes it.
TProduto ProdutoImportado(const TItemRetaguarda& item) {
  TProduto p;
  p.Codigo = IntToStr(item.Codigo);
  p.Nome = item.Nome;
  p.Barra = item.Barra;
  p.Unidade = item.Unidade;
  p.CST = item.CST;
  p.Aliquota = item.Aliquota;
  return p;
}

// A table's consumption as the recovery row keeps it: the lines and the
// table's row as they were read, to put them back. Its amounts are JSON
// numbers, doubles whose shortest text is the amount.
std::string ConsumoEmTexto(const TConsumoMesa& c) {
  nlohmann::json linhas = nlohmann::json::array();
  for (const TLinhaMesa& l : c.Linhas)
    linhas.push_back({{"codigo", l.Codigo}, {"produto", l.CodProduto}, {"nome", l.Produto}, {"unidade", l.Unidade},
                      {"cst", l.Cst}, {"barra", l.CodBarra}, {"aliquota", l.Aliquota}, {"qtde", l.Qtde},
                      {"unitario", l.Unitario.ToDouble()}, {"total", l.Total.ToDouble()}, {"cancelado", l.Cancelado},
                      {"forma", l.FormaPagamento}, {"impresso", l.Impresso}, {"nao_aguarda", l.NaoAguarda}});
  nlohmann::json j = {{"comanda", c.Comanda}, {"numero", c.Numero}, {"descricao", c.Descricao}, {"linhas", linhas}};
  if (c.Registro)
    j["registro"] = {{"data", c.Registro->Data}, {"hora", c.Registro->Hora}, {"ecf", c.Registro->Ecf},
                     {"cer", c.Registro->Cer}, {"coo", c.Registro->Coo}};
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

TConsumoMesa ConsumoDoTexto(const std::string& texto) {
  const nlohmann::json j = nlohmann::json::parse(texto);
  TConsumoMesa c;
  c.Comanda = j.at("comanda").get<bool>();
  c.Numero = j.at("numero").get<int>();
  c.Descricao = j.at("descricao").get<std::string>();
  for (const nlohmann::json& l : j.at("linhas"))
    c.Linhas.push_back({l.at("codigo").get<int>(), l.at("produto").get<std::string>(), l.at("nome").get<std::string>(),
                        l.at("unidade").get<std::string>(), l.at("cst").get<std::string>(),
                        l.at("barra").get<std::string>(), l.at("aliquota").get<double>(), l.at("qtde").get<double>(),
                        Currency(l.at("unitario").get<double>()), Currency(l.at("total").get<double>()),
                        l.at("cancelado").get<bool>(),
                        l.at("forma").get<int>(), l.at("impresso").get<bool>(), l.at("nao_aguarda").get<bool>()});
  if (j.contains("registro")) {
    const nlohmann::json& r = j.at("registro");
    c.Registro = TRegistroMesa{r.at("data").get<double>(), r.at("hora").get<double>(), r.at("ecf").get<std::string>(),
                               r.at("cer").get<std::string>(), r.at("coo").get<std::string>()};
  }
  return c;
}

// `select` of the document's row (its code bound): its value of `coluna`,
// none when the row is gone.
std::optional<Variant> ValorDoDocumento(TConnection& servidor, const std::string& select, const std::string& codigo,
                                        const char* coluna) {
  TQuery q(&servidor, select);
  q.ParamByName("codigo").SetString(codigo);
  q.Open();
  if (q.IsEmpty()) return std::nullopt;
  return q.FieldByName(coluna).Value();
}

void MarcaOuNulo(TParam& p, const std::optional<std::string>& valor) {
  if (valor)
    p.SetString(*valor);
  else
    p.SetNull();
}

// The pre-sale or quote (c000074) from one state and mark to another, in its
// kind's column (a pre-sale's situacao, a quote's tipo); `de` null:
// cupom_fiscal empty (null).
bool MudaPreVendaOuOrcamento(TConnection& servidor, const TOrigemVenda& origem, int de, int para,
                             const std::optional<std::string>& marcaDe, const std::optional<std::string>& marcaPara,
                             const TAntesDoCommit& antes) {
  const TDadosTipoOrigem& tipo = DadosDaOrigem(origem.Tipo);
  const std::string coluna = tipo.Coluna;
  return EmTransacao(
      servidor, NomeDocumento(origem) + " de " + coluna + " " + IntToStr(de) + " para " + IntToStr(para),
      [&] {
        TQuery q(&servidor, "update c000074 set " + coluna + " = :para, cupom_fiscal = :marca where codigo = :codigo and " +
                                coluna + " = :de and " +
                                (marcaDe ? "cupom_fiscal = :marcade" : "cupom_fiscal is null") +
                                (tipo.Condicao ? std::string(" and ") + tipo.Condicao : ""));
        q.ParamByName("para").SetInteger(para);
        MarcaOuNulo(q.ParamByName("marca"), marcaPara);
        q.ParamByName("codigo").SetString(origem.Codigo);
        q.ParamByName("de").SetInteger(de);
        if (marcaDe) q.ParamByName("marcade").SetString(*marcaDe);
        return q.ExecSQL();
      },
      antes);
}

bool MudaOrdemServico(TConnection& servidor, const std::string& codigo, const std::string& de, const std::string& para,
                      const TAntesDoCommit& antes) {
  return EmTransacao(
      servidor, "O.S. nº " + codigo + " de " + de + " para " + para,
      [&] {
        TQuery q(&servidor, "update c000051 set situacao = :para where codigo = :codigo and situacao = :de");
        q.ParamByName("para").SetString(para);
        q.ParamByName("codigo").SetString(codigo);
        q.ParamByName("de").SetString(de);
        return q.ExecSQL();
      },
      antes);
}

}  // namespace

std::optional<std::string> CommitEmTexto(const TCommitNaBase& c) {
  if (c.Xid.empty()) return std::nullopt;
  return nlohmann::json{{"xid", c.Xid}, {"sessao", c.Sessao}, {"preparada", c.Preparada}}.dump();
}

TCommitNaBase CommitDoTexto(const std::string& texto) {
  const nlohmann::json j = nlohmann::json::parse(texto);
  return {j.at("xid").get<std::string>(), j.at("sessao").get<int64_t>(), j.at("preparada").get<bool>()};
}

namespace {

// One try of EmTransacao: a row held leaves the connection open, rolled
// back; any other failure closes it.
bool TentaEmTransacao(TConnection& servidor, const std::string& oque, const std::function<int64_t()>& muda,
                      const TAntesDoCommit& antes) {
  IniciaNaBase(servidor);
  try {
    if (muda() == 0) {
      servidor.Rollback();
      return false;
    }
    ConfirmaNaBase(servidor, "Retaguarda: " + oque, antes);
    return true;
  } catch (const std::exception& e) {
    try {
      if (DatabaseFailure(e) == TDbFailure::dfLocked && servidor.InTransaction())
        servidor.Rollback();
      else
        servidor.Close();
    } catch (const std::exception& falha) {
      RegistraNoLog("Retaguarda: transação não desfeita: " + std::string(falha.what()));
      servidor.Close();
    }
    throw;
  }
}

}  // namespace

bool EmTransacao(TConnection& servidor, const std::string& oque, const std::function<int64_t()>& muda,
                 const TAntesDoCommit& antes) {
  return RepeteSeLiberou(servidor, [&] { return TentaEmTransacao(servidor, oque, muda, antes); });
}

std::string RetaguardaResponde(const TCaixaDaVenda& caixa, const std::string& registro, const std::string& documento) {
  // A till without a back office tries no connection.
  if (!caixa.Retaguarda.Onde()) return "Retaguarda não configurada neste caixa";
  const int numero = caixa.Ajustes().Caixa;
  try {
    // The step's connection opens as the work asks for it.
    // A holder of the number silent a while (this till's own last run, gone
    // without giving it back) is waited for up to its own bound, whatever
    // this till's TempoLimite: only its answer tells whether it lives.
    LeNaRetaguarda([numero](TConnection& servidor, const TTrabalhoDoPasso& passo) {
      ReservaNaRetaguarda(servidor, numero, [&passo](std::chrono::milliseconds resta) { passo.Prolonga(resta); });
    });
  } catch (const ECaixaEmUso& e) {
    RecusaCaixa(numero, e);
    throw;
  } catch (const std::exception& e) {
    // The cashier reads why in Portuguese; the driver's words go to the log.
    RegistraNoLog(registro + e.what());
    return MotivoRetaguarda(e, documento);
  }
  return "";
}

bool ConectaRetaguardaPerguntando(const TCaixaDaVenda& caixa, TTelaDaVenda& tela,
                                  const std::function<std::string(const std::string& erro)>& pergunta) {
  const int TENTATIVAS = 10;
  for (int tentativa = 1; tentativa <= TENTATIVAS; ++tentativa) {
    std::string erro;
    try {
      erro = RetaguardaResponde(caixa, "Não consegui conectar na base do servidor. ", "a retaguarda");
    } catch (const ECaixaEmUso&) {
      return false;  // the program ends: nothing more is asked
    }
    if (erro.empty()) return true;
    if (tentativa == TENTATIVAS) break;
    const std::string texto =
        pergunta ? pergunta(erro) : std::string("Não foi possível se conectar ao servidor!\rDeseja tentar outra vez?");
    if (!tela.TentaRetaguardaOutraVez(texto)) return false;
  }
  tela.AvisaRetaguardaFora("Não foi possível se conectar ao servidor!\rVerifique a rede e a retaguarda e tente mais tarde.");
  return false;
}

std::string PerguntaConexaoPreVenda(const std::string& erro) {
  return "Erro na conexão com o banco de dados do servidor!\r" + erro + ".\rDeseja tentar outra vez?";
}

TConnection& Retaguarda(const TRetaguardaCaixa& retaguarda, const TTrabalhoDoPasso& passo) {
  const auto semConexao = [] {
    return EDatabaseError("Sem conexão com a retaguarda: retaguarda não configurada neste caixa");
  };
  if (!retaguarda.Conexao) throw semConexao();
  TConnection& servidor = *retaguarda.Conexao;
  // A step's work has a connection of its own (opened already).
  if (TConnection& doPasso = passo.Conexao(servidor); &doPasso != &servidor) return doPasso;
  if (!servidor.Connected()) {
    retaguarda.Abre();
    if (!servidor.Connected()) throw semConexao();
  }
  return servidor;
}

std::vector<TItemRecusado> ImportaDocumento(const TCaixaDaVenda& caixa, TVendaAberta& venda, const std::string& cupom,
                                            const TOrigemVenda& origem, const std::vector<TItemImportado>& itens) {
  TConnection& pdv = caixa.Banco();
  venda.Origem = origem;
  // A table is taken only at CONFIRMAR, for the lines the sale holds: until
  // they are all in, a stop leaves a sale that the restart gives up.
  const bool mesa = venda.Origem.Mesa() && venda.Origem.Consumo && venda.Origem.Estado == eoLivre;
  if (mesa) venda.Origem.Estado = eoLivreSemItens;
  GravaOrigem(pdv, venda.Origem);
  std::vector<TItemRecusado> recusados;
  std::vector<int> linhasNaVenda;
  for (const TItemImportado& i : itens) {
    const TItemAdicionado r =
        AdicionaItem(caixa, venda, cupom, ProdutoImportado(i.Item),
                     {i.Item.Qtde, i.Item.Preco, i.Item.Total, static_cast<int>(i.Abastecimento)});
    std::string recusa = r.Recusa;
    if (r.Adicionado()) {
      linhasNaVenda.push_back(i.LinhaMesa);
      if (i.Cancelado) recusa = CancelaItem(caixa, venda, cupom, r.Linha);
    }
    if (!recusa.empty()) {
      recusados.push_back({i.Item.Nome, recusa});
      RegistraNoLog("Item " + IntToStr(i.Item.Codigo) + " - " + i.Item.Nome + " não registrado na venda " + cupom + ": " +
               recusa);
    }
    if (r.Adicionado()) PassoDaVenda(venda.NumeroVenda, PASSO_ITEM_IMPORTADO);
  }
  // Its items are in the sale: the document is the sale's, a table's
  // consumption the lines the sale holds.
  if (mesa) {
    std::erase_if(venda.Origem.Consumo->Linhas, [&](const TLinhaMesa& l) {
      return std::find(linhasNaVenda.begin(), linhasNaVenda.end(), l.Codigo) == linhasNaVenda.end();
    });
    venda.Origem.Estado = eoLivre;
    GravaOrigem(pdv, venda.Origem);
  }
  if (venda.Origem.Estado == eoTomadaSemItens) {
    venda.Origem.Estado = eoTomada;
    GravaOrigem(pdv, venda.Origem);
  }
  return recusados;
}

void GravaOrigem(TConnection& pdv, const TOrigemVenda& origem) {
  TQuery q(&pdv,
           "update cupom_temp set ORIGEM_TIPO = :tipo, ORIGEM_CODIGO = :codigo, ORIGEM_TOMADA = :tomada, "
           "ORIGEM_CONSUMO = :consumo, ORIGEM_ANTERIOR = :anterior, ORIGEM_COMMIT = :commit");
  q.ParamByName("tipo").SetInteger(origem.Tipo);
  q.ParamByName("codigo").SetString(origem.Codigo);
  q.ParamByName("tomada").SetInteger(origem.Estado);
  if (origem.Consumo)
    q.ParamByName("consumo").SetBlob(ConsumoEmTexto(*origem.Consumo));
  else
    q.ParamByName("consumo").SetNull();
  MarcaOuNulo(q.ParamByName("anterior"), origem.Anterior);
  MarcaOuNulo(q.ParamByName("commit"), CommitEmTexto(origem.Commit));
  q.ExecSQL();
}

TOrigemVenda LeOrigem(TConnection& pdv) {
  TQuery q(&pdv,
           "select ORIGEM_TIPO, ORIGEM_CODIGO, ORIGEM_TOMADA, ORIGEM_CONSUMO, ORIGEM_ANTERIOR, ORIGEM_COMMIT from cupom_temp");
  q.Open();
  TOrigemVenda origem;
  if (q.IsEmpty() || q.FieldByName("ORIGEM_TIPO").IsNull()) return origem;
  const int64_t tipo = q.FieldByName("ORIGEM_TIPO").AsInteger();
  if (tipo < 0 || tipo >= TIPOS_ORIGEM) return origem;
  origem.Tipo = static_cast<TTipoOrigem>(tipo);
  origem.Codigo = q.FieldByName("ORIGEM_CODIGO").AsString();
  const int64_t estado = q.FieldByName("ORIGEM_TOMADA").AsInteger();
  origem.Estado = estado >= eoLivre && estado <= eoLivreSemItens ? static_cast<TEstadoOrigem>(estado) : eoLivre;
  if (!q.FieldByName("ORIGEM_CONSUMO").IsNull()) origem.Consumo = ConsumoDoTexto(q.FieldByName("ORIGEM_CONSUMO").AsString());
  if (!q.FieldByName("ORIGEM_ANTERIOR").IsNull()) origem.Anterior = q.FieldByName("ORIGEM_ANTERIOR").AsString();
  if (!q.FieldByName("ORIGEM_COMMIT").IsNull()) origem.Commit = CommitDoTexto(q.FieldByName("ORIGEM_COMMIT").AsString());
  return origem;
}

std::string MarcaDaVenda(int caixa, const std::string& numeroVenda) {
  return Zerar(IntToStr(caixa), 3) + "-" + Zerar(numeroVenda, 6);
}

std::string MarcaDaConciliacao(int caixa) { return MarcaDaVenda(caixa, "0"); }

bool TomaDocumento(TConnection& servidor, TOrigemVenda& origem, const std::string& marca,
                   const std::string& daConciliacao, const TAntesDoCommit& antes) {
  // What the change replaces, put back when it goes back: kept with the
  // origin as the change is noted, before its commit.
  std::optional<std::string> anterior;
  const TAntesDoCommit comAnterior = [&](TCommitEmCurso& commit) {
    origem.Anterior = anterior;
    if (antes) antes(commit);
  };
  const TDadosTipoOrigem& tipo = DadosDaOrigem(origem.Tipo);
  bool tomado = false;
  switch (tipo.Base) {
    case TBaseOrigem::Documento: {
      if (!daConciliacao.empty()) {
        anterior = daConciliacao;
      } else {
        const std::optional<Variant> valor = ValorDoDocumento(
            servidor, "select cupom_fiscal from c000074 where codigo = :codigo", origem.Codigo, "cupom_fiscal");
        if (!valor) return false;
        if (!valor->IsNull()) anterior = valor->AsString();
      }
      const int de = !daConciliacao.empty() && tipo.DaConciliacao ? tipo.Tomado : tipo.Aberto;
      tomado = MudaPreVendaOuOrcamento(servidor, origem, de, tipo.Tomado, anterior, marca, comAnterior);
      break;
    }
    case TBaseOrigem::OrdemServico: {
      const std::optional<Variant> situacao = ValorDoDocumento(
          servidor, "select situacao from c000051 where codigo = :codigo", origem.Codigo, "situacao");
      if (!situacao || situacao->IsNull() || !StartsStr("ABERTA", situacao->AsString())) return false;
      anterior = situacao->AsString();
      tomado = MudaOrdemServico(servidor, origem.Codigo, *anterior, "FECHADA", comAnterior);
      break;
    }
    default: return false;
  }
  if (tomado) origem.Anterior = anterior;
  return tomado;
}

bool DevolveDocumento(TConnection& servidor, const TOrigemVenda& origem, const std::string& marca,
                      const TAntesDoCommit& antes) {
  const TDadosTipoOrigem& tipo = DadosDaOrigem(origem.Tipo);
  switch (tipo.Base) {
    case TBaseOrigem::Documento:
      return MudaPreVendaOuOrcamento(servidor, origem, tipo.Tomado, tipo.Aberto, marca, origem.Anterior, antes);
    case TBaseOrigem::OrdemServico:
      return MudaOrdemServico(servidor, origem.Codigo, "FECHADA", origem.Anterior.value_or("ABERTA"), antes);
    default: return false;
  }
}

bool CancelaDocumento(TConnection& servidor, const TOrigemVenda& origem, const std::string& marca,
                      const TAntesDoCommit& antes) {
  const TDadosTipoOrigem& tipo = DadosDaOrigem(origem.Tipo);
  if (!tipo.CanceladoComAVenda) return DevolveDocumento(servidor, origem, marca, antes);
  switch (tipo.Base) {
    case TBaseOrigem::Documento:
      return MudaPreVendaOuOrcamento(servidor, origem, tipo.Tomado, tipo.Cancelado, marca, marca, antes);
    case TBaseOrigem::OrdemServico: return MudaOrdemServico(servidor, origem.Codigo, "FECHADA", "CANCELADA", antes);
    default: return false;
  }
}

bool MudaOrigem(const TRetaguardaCaixa& retaguarda, const TTrabalhoDoPasso& passo, TOrigemVenda& origem,
                TMudancaOrigem mudanca, const std::string& marca, const std::vector<int64_t>& abastecimentos,
                const TAntesDoCommit& antes, TEstadoConsumo* mesa) {
  if (origem.Posto()) {
    if (mudanca == TMudancaOrigem::Toma) return CobraAbastecimento(passo, IsInteger(origem.Codigo), antes);
    return DevolveAbastecimentos(passo, abastecimentos, antes);
  }
  if (origem.Mesa()) {
    if (!origem.Consumo) return false;
    TConnection& servidor = Retaguarda(retaguarda, passo);
    if (mudanca != TMudancaOrigem::Toma) return DevolveMesa(servidor, *origem.Consumo, antes);
    const TEstadoConsumo estado = TomaMesa(servidor, *origem.Consumo, antes);
    if (mesa) *mesa = estado;
    return estado == TEstadoConsumo::Intacto;
  }
  TConnection& servidor = Retaguarda(retaguarda, passo);
  switch (mudanca) {
    case TMudancaOrigem::Toma: return TomaDocumento(servidor, origem, marca, "", antes);
    case TMudancaOrigem::Devolve: return DevolveDocumento(servidor, origem, marca, antes);
    case TMudancaOrigem::Cancela: return CancelaDocumento(servidor, origem, marca, antes);
  }
  return false;
}

namespace {

TNaRetaguarda SituacaoNaBase(const TRetaguardaCaixa& retaguarda, const TTrabalhoDoPasso& passo,
                             const TOrigemVenda& origem, const std::string& marca, const std::string& conciliacao,
                             const std::vector<int64_t>& abastecimentos) {
  if (origem.Posto()) {
    const std::vector<int64_t> registros =
        origem.Codigo.empty() ? abastecimentos : std::vector<int64_t>{IsInteger(origem.Codigo)};
    bool algum = false, pendente = false;
    for (const int64_t r : registros)
      if (const std::optional<int> ex = ExAbastecimento(passo, r)) {
        algum = true;
        pendente = pendente || *ex == 0;
      }
    // Given back together or not at all: one pending is all of them.
    return !algum ? TNaRetaguarda::Ausente : pendente ? TNaRetaguarda::Aberto : TNaRetaguarda::Tomado;
  }
  if (origem.Mesa()) {
    if (!origem.Consumo) return TNaRetaguarda::Ausente;
    switch (ConfereConsumo(Retaguarda(retaguarda, passo), *origem.Consumo)) {
      case TEstadoConsumo::Intacto: return TNaRetaguarda::Aberto;
      case TEstadoConsumo::JaConcluido: return TNaRetaguarda::Tomado;
      case TEstadoConsumo::Alterado: return TNaRetaguarda::DeOutro;
    }
  }
  TConnection& servidor = Retaguarda(retaguarda, passo);
  const TDadosTipoOrigem& d = DadosDaOrigem(origem.Tipo);
  if (d.Base == TBaseOrigem::OrdemServico) {
    const std::optional<Variant> v =
        ValorDoDocumento(servidor, "select situacao from c000051 where codigo = :codigo", origem.Codigo, "situacao");
    if (!v) return TNaRetaguarda::Ausente;
    const std::string situacao = Trim(v->AsString());
    if (StartsStr("ABERTA", situacao)) return TNaRetaguarda::Aberto;
    if (situacao == "FECHADA") return TNaRetaguarda::Tomado;
    if (situacao == "CANCELADA") return TNaRetaguarda::Cancelado;
    return TNaRetaguarda::DeOutro;
  }
  // No origin: no document there.
  if (!d.Coluna) return TNaRetaguarda::Ausente;
  TQuery q(&servidor, "select tipo, situacao, cupom_fiscal from c000074 where codigo = :codigo");
  q.ParamByName("codigo").SetString(origem.Codigo);
  q.Open();
  if (q.IsEmpty()) return TNaRetaguarda::Ausente;
  const int64_t tipo = q.FieldByName("tipo").IsNull() ? 0 : q.FieldByName("tipo").AsInteger();
  const int64_t estado = d.Coluna == std::string("tipo") ? tipo : q.FieldByName(d.Coluna).AsInteger();
  const std::string marcada = Trim(q.FieldByName("cupom_fiscal").AsString());
  const bool nossa = marcada == marca || (d.DaConciliacao && marcada == conciliacao);
  // Taken with no mark: by a till from before the marks, maybe this one.
  const TNaRetaguarda tomada =
      nossa ? TNaRetaguarda::DestaVenda : marcada.empty() ? TNaRetaguarda::Tomado : TNaRetaguarda::DeOutro;
  // A pre-sale's row is no quote's (kCondicaoPreVenda).
  if (d.Condicao && TipoDeOrcamento(tipo)) return TNaRetaguarda::DeOutro;
  if (estado == d.Aberto) return TNaRetaguarda::Aberto;
  if (estado == d.Tomado) return tomada;
  if (d.Cancelado != 0 && estado == d.Cancelado) return TNaRetaguarda::Cancelado;
  return TNaRetaguarda::DeOutro;
}

}  // namespace

TNaRetaguarda SituacaoDaOrigem(const TCaixaDaVenda& caixa, const TOrigemVenda& origem, const std::string& marca,
                               const std::vector<int64_t>& abastecimentos) {
  const std::string conciliacao = MarcaDaConciliacao(caixa.Ajustes().Caixa);
  return ForaDaTela([retaguarda = caixa.Retaguarda, origem, marca, conciliacao,
                     abastecimentos](const TTrabalhoDoPasso& passo) {
    return SituacaoNaBase(retaguarda, passo, origem, marca, conciliacao, abastecimentos);
  });
}

std::string DescreveSituacao(const TOrigemVenda& origem, TNaRetaguarda situacao) {
  switch (situacao) {
    case TNaRetaguarda::Aberto: return "está em aberto na retaguarda";
    case TNaRetaguarda::Cancelado: return "foi cancelado na retaguarda";
    case TNaRetaguarda::Ausente: return "não existe mais na retaguarda";
    case TNaRetaguarda::DeOutro: return "foi tomado por outra venda ou alterado na retaguarda";
    case TNaRetaguarda::DestaVenda: return "está com esta venda na retaguarda";
    case TNaRetaguarda::Tomado: break;
  }
  if (origem.Posto()) return "está cobrado na base do posto";
  if (origem.Mesa()) return "não tem mais as suas linhas na retaguarda";
  return "está com a situação FECHADA na retaguarda";
}

TPosse Posse(const TOrigemVenda& origem, TNaRetaguarda situacao) {
  const bool marcada = situacao == TNaRetaguarda::DestaVenda;
  const bool tomada = marcada || situacao == TNaRetaguarda::Tomado;
  switch (origem.Estado) {
    case eoLivre:
    case eoLivreSemItens:
    case eoTomando:
    case eoDevolvida: return TPosse::Nao;
    case eoCancelandoCommit:
      // A service order this sale held and was cancelling: no other sale
      // could take it meanwhile, so one still FECHADA is this sale's.
      if (DadosDaOrigem(origem.Tipo).SoEstaVendaCancela && situacao == TNaRetaguarda::Tomado) return TPosse::Sim;
      [[fallthrough]];
    case eoTomandoCommit:
    case eoDevolvendoCommit:
      // A row that names no sale may have been taken by another one once
      // this commit was or was not made.
      return marcada ? TPosse::Sim : tomada ? TPosse::Incerta : TPosse::Nao;
    case eoTomada:
    case eoTomadaSemItens:
    case eoDevolvendo:
    case eoCancelando: return tomada ? TPosse::Sim : TPosse::Nao;
  }
  return TPosse::Nao;
}

namespace {

// The origin noted in the recovery row, tried again for a moment when the
// till's database refuses it; still refused, the till's own failure,
// `feito` saying whether the change the note is about was made on its
// database.
void AnotaOrigem(TConnection& pdv, const std::string& venda, const TOrigemVenda& origem, bool feito) {
  std::string causa;
  if (!TentaNoBanco(pdv, "Venda " + venda + ": " + NomeDocumento(origem) + " não anotado",
                    [&] { GravaOrigem(pdv, origem); }, causa))
    throw ENaoAnotado(causa, feito);
}

// The same, the step of the change at `estado`.
void Anota(TConnection& pdv, const std::string& venda, TOrigemVenda& origem, TEstadoOrigem estado, bool feito) {
  origem.Estado = estado;
  AnotaOrigem(pdv, venda, origem, feito);
}

}  // namespace

TPosse PosseDoCommit(const TCaixaDaVenda& caixa, const std::string& venda, TOrigemVenda& origem) {
  TConnection& pdv = caixa.Banco();
  const std::string oque = (origem.Posto() ? "Base do posto: " : "Retaguarda: ") + NomeDocumento(origem);
  const bool feito = ForaDaTela([&, retaguarda = caixa.Retaguarda, commit = origem.Commit, oque,
                                 posto = origem.Posto()](const TTrabalhoDoPasso& passo) {
    // A transaction found prepared is noted so before it is committed.
    const auto notaPreparada = [&] {
      passo.NaTela([&] {
        origem.Commit.Preparada = true;
        AnotaOrigem(pdv, venda, origem, false);
      });
    };
    bool feito = false;
    if (posto)
      NaBasePosto(passo, [&](TConnection& c) { feito = ResolveNaBase(c, commit, oque, notaPreparada); });
    else
      feito = ResolveNaBase(Retaguarda(retaguarda, passo), commit, oque, notaPreparada);
    return feito;
  });
  // Noted at once: a transaction the asking committed is no longer listed,
  // and asked again it must still count as made.
  origem.Commit.Preparada = feito;
  AnotaOrigem(pdv, venda, origem, feito);
  return feito == (origem.Estado == eoTomandoCommit) ? TPosse::Sim : TPosse::Nao;
}

bool NaoFeito(const std::exception& e) {
  const auto* d = dynamic_cast<const EDatabaseError*>(&e);
  return d && d->Failure != TDbFailure::dfUnconfirmed;
}

bool PassoNaRetaguarda(TConnection& pdv, const std::string& venda, TOrigemVenda& origem, const TEstadosPasso& estados,
                       const TMudancaNaBase& mudanca) {
  const TOrigemVenda inicial = origem;
  origem.Commit = {};
  try {
    Anota(pdv, venda, origem, estados.Inicio, false);
  } catch (const ENaoAnotado&) {
    // Nothing was done anywhere: the sale as it was.
    origem = inicial;
    throw;
  }
  bool commit = false;
  bool feito = false;
  try {
    // In a step, off the screen's thread on a copy of the origin; the notes
    // on the screen's (app/PassoRemoto.h), with what the change replaced.
    const auto [mudou, anterior] = ForaDaTela([&, mudanca, copia = origem](const TTrabalhoDoPasso& passo) mutable {
      const bool mudou = mudanca(copia, passo, [&](TCommitEmCurso& c) {
        // Noted with its transaction's name before it is prepared, and
        // noted prepared before it is committed: so the server can always
        // tell. A note refused stops the change before its PREPARE.
        passo.NaTela([&] {
          origem.Anterior = copia.Anterior;
          origem.Commit = c.Commit;
          Anota(pdv, venda, origem, estados.Commit, false);
          commit = true;
          PassoDaVenda(venda, PASSO_DOCUMENTO_CONFIRMANDO);
        });
        c.AoPreparar = [&] {
          passo.NaTela([&] {
            origem.Commit.Preparada = true;
            GravaOrigem(pdv, origem);
            PassoDaVenda(venda, PASSO_DOCUMENTO_PREPARADO);
          });
        };
      });
      return std::make_pair(mudou, copia.Anterior);
    });
    feito = mudou;
    origem.Anterior = anterior;
  } catch (const std::exception& e) {
    if (commit && !NaoFeito(e)) throw EPassoIncerto(e.what());
    origem.Commit = {};
    origem.Estado = estados.Falhou;
    try {
      GravaOrigem(pdv, origem);
    } catch (const std::exception& falha) {
      RegistraNoLog("Venda " + venda + ": " + NomeDocumento(origem) + " não anotado: " + falha.what());
    }
    throw;
  }
  if (!feito) {
    // A give-back that found nothing to give back: the document was no
    // longer as this sale left it (the back office or another till changed
    // it); the sale goes on without it, and the log says so.
    if (estados.Inicio != eoTomando)
      RegistraNoLog("Venda " + venda + ": " + NomeDocumento(origem) +
                    " já não estava com esta venda; nada foi devolvido.");
    Anota(pdv, venda, origem, estados.NaoFeito, false);
    return false;
  }
  PassoDaVenda(venda, estados.Inicio == eoTomando ? PASSO_DOCUMENTO_TOMADO : PASSO_DOCUMENTO_DEVOLVIDO);
  const TCommitNaBase feitoNaBase = origem.Commit;
  origem.Commit = {};
  try {
    Anota(pdv, venda, origem, estados.Feito, true);
  } catch (const ENaoAnotado&) {
    // Made there, the recovery row still noting its commit by name: so does
    // the origin, for whoever settles the sale to ask the server.
    origem.Estado = estados.Commit;
    origem.Commit = feitoNaBase;
    throw;
  }
  return true;
}

void ConcluiDocumento(const TRetaguardaCaixa& retaguarda, TTelaDaVenda& tela, const TOrigemVenda& origem,
                      const std::vector<int64_t>& abastecimentos) {
  if (origem.Mesa() && origem.Tomada() && origem.Consumo) try {
      const TPassoDaVenda passo(tela, TBaseRemota::Retaguarda);
      ForaDaTela(
          [retaguarda, consumo = *origem.Consumo](const TTrabalhoDoPasso& passo) {
            ConcluiMesa(Retaguarda(retaguarda, passo), consumo);
          });
    } catch (const std::exception& e) {
      RegistraNoLog("A " + NomeDocumento(origem) + " foi vendida mas não foi registrada como liberada: " + e.what());
    }
  if (abastecimentos.empty()) return;
  try {
    const TPassoDaVenda passo(tela, TBaseRemota::Posto);
    ForaDaTela([abastecimentos](const TTrabalhoDoPasso& passo) {
      for (const int64_t registro : abastecimentos) ConcluiAbastecimento(passo, registro);
    });
  } catch (const std::exception& e) {
    // The claim marked them already; the cause is in the log.
    RegistraNoLog("Abastecimentos vendidos não marcados de novo na base do posto: " + std::string(e.what()));
  }
}

std::string NomeDocumento(const TOrigemVenda& origem) {
  const TDadosTipoOrigem& tipo = DadosDaOrigem(origem.Tipo);
  if (!tipo.Nome) return "";
  if (origem.Codigo.empty() && tipo.NomeSemCodigo) return tipo.NomeSemCodigo;
  return tipo.Nome + origem.Codigo;
}
