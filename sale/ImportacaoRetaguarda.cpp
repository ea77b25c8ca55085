#include "sale/ImportacaoRetaguarda.h"

#include <nlohmann/json.hpp>

#include "app/ArquivoLog.h"
#include "app/BaseRemota.h"
#include "app/Dialogos.h"
#include "app/Estado.h"
#include "app/Ganchos.h"
#include "app/funcoes.h"
#include "app/modulo.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/db/Database.h"
#include "sale/EntradaItem.h"
#include "sale/venda.h"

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
// table's row as they were read, to put them back.
std::string ConsumoEmTexto(const TConsumoMesa& c) {
  nlohmann::json linhas = nlohmann::json::array();
  for (const TLinhaMesa& l : c.Linhas)
    linhas.push_back({{"codigo", l.Codigo}, {"produto", l.CodProduto}, {"nome", l.Produto}, {"unidade", l.Unidade},
                      {"cst", l.Cst}, {"barra", l.CodBarra}, {"aliquota", l.Aliquota}, {"qtde", l.Qtde},
                      {"unitario", l.Unitario}, {"total", l.Total}, {"cancelado", l.Cancelado},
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
                        l.at("unitario").get<double>(), l.at("total").get<double>(), l.at("cancelado").get<bool>(),
                        l.at("forma").get<int>(), l.at("impresso").get<bool>(), l.at("nao_aguarda").get<bool>()});
  if (j.contains("registro")) {
    const nlohmann::json& r = j.at("registro");
    c.Registro = TRegistroMesa{r.at("data").get<double>(), r.at("hora").get<double>(), r.at("ecf").get<std::string>(),
                               r.at("cer").get<std::string>(), r.at("coo").get<std::string>()};
  }
  return c;
}

bool MudaOrdemServico(TConnection& servidor, const std::string& codigo, const std::string& de,
                      const std::string& para) {
  TQuery q(&servidor, "update c000051 set situacao = :para where codigo = :codigo and situacao like :de");
  q.ParamByName("para").SetString(para);
  q.ParamByName("codigo").SetString(codigo);
  q.ParamByName("de").SetString(de);
  return ExecutaNaBase(q, "Retaguarda: O.S. nº " + codigo + " de " + de + " para " + para) == 1;
}

}  // namespace

bool ConectaRetaguardaPerguntando(const std::function<std::string(const std::string& erro)>& pergunta) {
  const int TENTATIVAS = 10;
  for (int tentativa = 1; tentativa <= TENTATIVAS; ++tentativa) {
    std::string erro;
    if (!frmmodulo->Conexao_server.Connected()) {
      frmmodulo->ConectaRetaguarda(&erro);
      if (!erro.empty()) RegistraNoLog("Não consegui conectar na base do servidor. " + erro);
    }
    bServidor_Conexao = frmmodulo->Conexao_server.Connected();
    if (bServidor_Conexao) return true;
    if (tentativa == TENTATIVAS) break;
    if (erro.empty()) erro = "Retaguarda não configurada neste caixa";
    const std::string texto =
        pergunta ? pergunta(erro) : std::string("Não foi possível se conectar ao servidor!\rDeseja tentar outra vez?");
    if (MessageBox(texto, "Erro", TBotoesMensagem::bmSimNao, TIconeMensagem::imErro) != TRespostaMensagem::rmSim)
      return false;
  }
  MessageBox("Não foi possível se conectar ao servidor!\rVerifique a rede e a retaguarda e tente mais tarde.", "Erro",
             TBotoesMensagem::bmOk, TIconeMensagem::imErro);
  return false;
}

std::string PerguntaConexaoPreVenda(const std::string& erro) {
  return "Erro na conexão com o banco de dados do servidor!\rMensagem: " + erro + "\rDeseja tentar outra vez?";
}

TConnection& Retaguarda() {
  TConnection& servidor = frmmodulo->Conexao_server;
  if (!servidor.Connected()) {
    frmmodulo->AbreRetaguarda();
    if (!servidor.Connected())
      throw EDatabaseError("Sem conexão com a retaguarda: retaguarda não configurada neste caixa");
  }
  return servidor;
}

bool MudaSeAinda(TConnection& servidor, const std::string& tabela, const std::string& coluna,
                 const std::string& codigo, const Variant& de, const Variant& para) {
  TQuery q(&servidor, "update " + CheckIdentifier(tabela) + " set " + CheckIdentifier(coluna) +
                          " = :para where codigo = :codigo and " + coluna + " = :de");
  q.ParamByName("para") = para;
  q.ParamByName("codigo").SetString(codigo);
  q.ParamByName("de") = de;
  return ExecutaNaBase(q, "Retaguarda: " + tabela + "." + coluna + " de " + codigo + " de " + de.AsString() + " para " +
                              para.AsString()) == 1;
}

std::vector<TItemRecusado> ImportaDocumento(TConnection& pdv, TVendaAberta& venda, const std::string& cupom,
                                            const TOrigemVenda& origem, const std::vector<TItemImportado>& itens) {
  venda.Origem = origem;
  GravaOrigem(pdv, origem);
  std::vector<TItemRecusado> recusados;
  for (const TItemImportado& i : itens) {
    const TItemAdicionado r =
        AdicionaItem(pdv, venda, cupom, ProdutoImportado(i.Item),
                     {i.Item.Qtde, i.Item.Preco.ToDouble(), i.Item.Total.ToDouble(), static_cast<int>(i.Abastecimento)});
    std::string recusa = r.Recusa;
    if (r.Adicionado() && i.Cancelado) recusa = CancelaItem(pdv, venda, cupom, r.Linha);
    if (!recusa.empty()) {
      recusados.push_back({i.Item.Nome, recusa});
      RegistraNoLog("Item " + IntToStr(i.Item.Codigo) + " - " + i.Item.Nome + " não registrado na venda " + cupom + ": " +
               recusa);
    }
  }
  return recusados;
}

void GravaOrigem(TConnection& pdv, const TOrigemVenda& origem) {
  TQuery q(&pdv,
           "update cupom_temp set ORIGEM_TIPO = :tipo, ORIGEM_CODIGO = :codigo, ORIGEM_TOMADA = :tomada, "
           "ORIGEM_CONSUMO = :consumo");
  q.ParamByName("tipo").SetInteger(origem.Tipo);
  q.ParamByName("codigo").SetString(origem.Codigo);
  q.ParamByName("tomada").SetInteger(origem.Tomada ? 1 : 0);
  if (origem.Consumo)
    q.ParamByName("consumo").SetBlob(ConsumoEmTexto(*origem.Consumo));
  else
    q.ParamByName("consumo").SetNull();
  q.ExecSQL();
}

TOrigemVenda LeOrigem(TConnection& pdv) {
  TQuery q(&pdv, "select ORIGEM_TIPO, ORIGEM_CODIGO, ORIGEM_TOMADA, ORIGEM_CONSUMO from cupom_temp");
  q.Open();
  TOrigemVenda origem;
  if (q.IsEmpty() || q.FieldByName("ORIGEM_TIPO").IsNull()) return origem;
  const int64_t tipo = q.FieldByName("ORIGEM_TIPO").AsInteger();
  if (tipo < toNenhuma || tipo > toComanda) return origem;
  origem.Tipo = static_cast<TTipoOrigem>(tipo);
  origem.Codigo = q.FieldByName("ORIGEM_CODIGO").AsString();
  origem.Tomada = q.FieldByName("ORIGEM_TOMADA").AsInteger() == 1;
  if (!q.FieldByName("ORIGEM_CONSUMO").IsNull()) origem.Consumo = ConsumoDoTexto(q.FieldByName("ORIGEM_CONSUMO").AsString());
  return origem;
}

bool TomaDocumento(TConnection& servidor, const TOrigemVenda& origem) {
  switch (origem.Tipo) {
    case toPreVenda: {
      TQuery q(&servidor, std::string("update c000074 set situacao = 2 where codigo = :codigo and situacao = 1 and ") +
                              kCondicaoPreVenda);
      q.ParamByName("codigo").SetString(origem.Codigo);
      return ExecutaNaBase(q, "Retaguarda: tomada da " + NomeDocumento(origem)) == 1;
    }
    case toOrcamento: return MudaSeAinda(servidor, "c000074", "tipo", origem.Codigo, 9, 10);
    case toOrdemServico: return MudaOrdemServico(servidor, origem.Codigo, "ABERTA%", "FECHADA");
    default: return true;
  }
}

void DevolveDocumento(TConnection& servidor, const TOrigemVenda& origem) {
  switch (origem.Tipo) {
    case toPreVenda: MudaSeAinda(servidor, "c000074", "situacao", origem.Codigo, 2, 1); break;
    case toOrcamento: MudaSeAinda(servidor, "c000074", "tipo", origem.Codigo, 10, 9); break;
    case toOrdemServico: MudaOrdemServico(servidor, origem.Codigo, "FECHADA", "ABERTA"); break;
    case toMesa:
    case toComanda:
      if (!origem.Tomada || !origem.Consumo) break;
      if (!Ganchos.DevolveMesa) throw Exception("Passo não disponível neste caixa: devolução da mesa");
      Ganchos.DevolveMesa(*origem.Consumo);
      break;
    case toNenhuma: break;
  }
}

void CancelaDocumento(TConnection& servidor, const TOrigemVenda& origem) {
  switch (origem.Tipo) {
    case toPreVenda: MudaSeAinda(servidor, "c000074", "situacao", origem.Codigo, 2, 3); break;
    case toOrdemServico: MudaOrdemServico(servidor, origem.Codigo, "FECHADA", "CANCELADA"); break;
    default: DevolveDocumento(servidor, origem); break;
  }
}

void ConcluiDocumento(const TOrigemVenda& origem) {
  if (!origem.Mesa() || !origem.Tomada || !origem.Consumo) return;
  try {
    Retaguarda();
    if (Ganchos.ConcluiMesa)
      Ganchos.ConcluiMesa(*origem.Consumo);
    else
      RegistraNoLog("Passo não disponível neste caixa: conclusão da " + NomeDocumento(origem));
  } catch (const std::exception& e) {
    RegistraNoLog("A " + NomeDocumento(origem) + " foi vendida mas não foi registrada como liberada: " + e.what());
  }
}

std::string NomeDocumento(const TOrigemVenda& origem) {
  switch (origem.Tipo) {
    case toPreVenda: return "pré-venda nº " + origem.Codigo;
    case toOrcamento: return "orçamento nº " + origem.Codigo;
    case toOrdemServico: return "O.S. nº " + origem.Codigo;
    case toMesa: return "mesa " + origem.Codigo;
    case toComanda: return "comanda " + origem.Codigo;
    case toNenhuma: break;
  }
  return "";
}
