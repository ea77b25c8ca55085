#include "sale/ImportacaoRetaguarda.h"

#include <QCoreApplication>
#include <QLabel>

#include "app/ArquivoLog.h"
#include "app/Dialogos.h"
#include "app/Estado.h"
#include "app/funcoes.h"
#include "app/modulo.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/db/Database.h"
#include "sale/venda.h"

namespace {

void Registra(const std::string& texto) {
  try {
    LogPDV(texto);
  } catch (const std::exception&) {
  }
}

}  // namespace

bool ConectaRetaguardaPerguntando(const std::function<std::string(const std::string& erro)>& pergunta) {
  const int TENTATIVAS = 10;
  for (int tentativa = 1; tentativa <= TENTATIVAS; ++tentativa) {
    std::string erro;
    if (!frmmodulo->Conexao_server.Connected()) {
      frmmodulo->ConectaRetaguarda(&erro);
      if (!erro.empty()) Registra("Não consegui conectar na base do servidor. " + erro);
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
    std::string erro;
    frmmodulo->ConectaRetaguarda(&erro);
    if (!servidor.Connected())
      throw EDatabaseError("Sem conexão com a retaguarda" + (erro.empty() ? std::string() : ": " + erro));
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
  return q.ExecSQL() == 1;
}

int RegistraItensRetaguarda(TfrmVenda& venda, const std::vector<TItemRetaguarda>& itens,
                            const std::function<void()>& depois) {
  int registrados = 0;
  for (const TItemRetaguarda& item : itens) {
    PreencheItemVenda(item);
    const int antes = venda.Venda.iTotal_Itens;
    venda.Registra_Item();
    if (venda.Venda.iTotal_Itens > antes)
      ++registrados;
    else
      Registra("Item " + IntToStr(item.Codigo) + " - " + item.Nome + " não registrado na venda " + sNumero_Cupom +
               ": " + venda.lb_produto->text().toStdString());
    QCoreApplication::processEvents();
    if (depois) depois();
  }
  return registrados;
}

void EncerraDocumentoImportado(bool vendaCancelada) {
  if (bLanca_pre_venda) {
    const std::string codigo = Zerar(IntToStr(iPre_venda_codigo), 6);
    try {
      // The pre-sale was taken (2) by this till when it was imported: a
      // sale given up cancels it only while it is still this till's.
      if (!vendaCancelada) {
        TQuery q(&Retaguarda(), "update c000074 set situacao = 2 where codigo = :codigo");
        q.ParamByName("codigo").SetString(codigo);
        q.ExecSQL();
      } else if (!MudaSeAinda(Retaguarda(), "c000074", "situacao", codigo, 2, 3)) {
        Registra("Pré-venda " + codigo + " não cancelada: não estava mais com este caixa na retaguarda");
      }
    } catch (const std::exception& e) {
      Registra("Retaguarda: pré-venda " + codigo + ": " + e.what());
    }
  }
  if (bLanca_OS) {
    const std::string codigo = Zerar(IntToStr(iOS_codigo), 6);
    try {
      TQuery q(&Retaguarda(), "update c000051 set situacao = :situacao where codigo = :codigo");
      q.ParamByName("situacao").SetString(vendaCancelada ? "CANCELADA" : "FECHADA");
      q.ParamByName("codigo").SetString(codigo);
      q.ExecSQL();
    } catch (const std::exception& e) {
      Registra("Retaguarda: O.S. " + codigo + ": " + e.what());
    }
  }
  bLanca_pre_venda = bLanca_OS = false;
}
