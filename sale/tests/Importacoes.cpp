#include "Importacoes.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <random>

#include <gtest/gtest.h>

#include "Caixa.h"
#include "Documentos.h"
#include "app/Aplicacao.h"
#include "app/ConfiguracaoLocal.h"
#include "app/Estado.h"
#include "app/Ganchos.h"
#include "app/funcoes.h"
#include "app/OrdemServico.h"
#include "app/modulo.h"
#include "app/tests/Ambiente.h"
#include "app/tests/EsperaNaTela.h"
#include "backoffice/comanda.h"
#include "backoffice/mesas.h"
#include "backoffice/os.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/IniFiles.h"
#include "sale/Orcamento.h"
#include "sale/PainelPosto.h"
#include "sale/Troca.h"
#include "sale/prevenda.h"
#include "sale/venda.h"
#include "testing/Programas.h"
#include "testing/ServidorFirebird.h"
#include "testing/TestTools.h"

extern char** environ;

namespace {

const std::string PRE_VENDA = "000050", ORCAMENTO = "000060", ORDEM = "000070";
const int MESA = 7, COMANDA = 8, ABASTECIMENTO = 501;

void Executa(const std::string& banco, const std::string& sql, const std::map<std::string, Variant>& parametros = {}) {
  TConnection c;
  c.Open(ParametrosDaBase(banco));
  TQuery q(&c, sql);
  for (const auto& [nome, valor] : parametros) q.ParamByName(nome) = valor;
  q.ExecSQL();
}

// The back office the till was started with.
std::string RetaguardaDoCaixa() { return frmmodulo->Conexao_server.Params().Database; }

// A pre-sale (tipo 0) or a quote (tipo 9) with its items: two products, and
// one without price when `recusado`.
void PreVendaOuOrcamento(const std::string& banco, const std::string& codigo, int tipo, bool recusado) {
  struct {
    const char* Produto;
    double Qtde, Unitario;
  } itens[] = {{"000001", 2, 21.99}, {"000005", 3, 2.5}, {"000002", 1, 0}};
  const int n = recusado ? 3 : 2;
  Executa(banco,
          "insert into c000074 (codigo, data, codcliente, codvendedor, codcaixa, total, subtotal, tipo, situacao, dav)"
          " values (:codigo, :data, '000001', '000003', '000001', 51.48, 51.48, :tipo, 1, '')",
          {{"codigo", codigo}, {"data", Variant::FromDateTime(Date())}, {"tipo", tipo}});
  for (int i = 0; i < n; ++i)
    Executa(banco,
            "insert into c000075 (codigo, codnota, numeronota, codproduto, qtde, unitario, total, desconto, acrescimo,"
            " unidade, codcliente, codvendedor, movimento, data) values (:item, :codigo, :codigo2, :produto, :qtde,"
            " :unitario, :total, 0, 0, 'UN', '000001', '000003', 2, :data)",
            {{"item", codigo + "-" + IntToStr(i)}, {"codigo", codigo}, {"codigo2", codigo},
             {"produto", std::string(itens[i].Produto)}, {"qtde", itens[i].Qtde}, {"unitario", itens[i].Unitario},
             {"total", itens[i].Qtde * itens[i].Unitario}, {"data", Variant::FromDateTime(Date())}});
}

void MesaOuComanda(const std::string& banco, int numero, bool recusado) {
  Executa(banco, "insert into r000001 (codigo, data, hora, ecf, cer, coo) values (:c, :d, :h, '01', '1', '123')",
          {{"c", numero}, {"d", Variant::FromDateTime(Date())}, {"h", Variant::FromDateTime(EncodeTime(20, 0, 0, 0))}});
  struct {
    const char* Produto;
    double Qtde, Unitario;
  } linhas[] = {{"000001", 2, 21.99}, {"000005", 3, 2.5}, {"000002", 1, 0}};
  for (int i = 0; i < (recusado ? 3 : 2); ++i)
    Executa(banco,
            "insert into r000002 (codigo, cod_mesa, cod_produto, qtde, unitario, total, cancelado, forma_pagamento,"
            " impresso, nao_aguarda) values (:c, :m, :p, :q, :u, :t, 0, 0, 1, 0)",
            {{"c", numero * 100 + i}, {"m", numero}, {"p", std::string(linhas[i].Produto)}, {"q", linhas[i].Qtde},
             {"u", linhas[i].Unitario}, {"t", linhas[i].Qtde * linhas[i].Unitario}});
}

void OrdemServico(const std::string& banco, bool recusado) {
  const std::string dav = "9000000070";
  Executa(banco,
          "insert into c000051 (codigo, codcliente, codatendente, situacao, data, total, dav_atual, dav_impresso)"
          " values (:c, '000001', '000003', 'ABERTA', :d, 51.99, :dav, 1)",
          {{"c", ORDEM}, {"d", Variant::FromDateTime(Date())}, {"dav", dav}});
  GravaDAV(frmmodulo->Conexao_pdv, dav, "", dav, "OS", Currency(51.99));
  Executa(banco, "insert into c000053 (codigo, codos, servico, valor) values ('S1', :os, 'MÃO DE OBRA', 30)",
          {{"os", ORDEM}});
  struct {
    const char* Produto;
    double Unitario;
  } pecas[] = {{"000001", 21.99}, {"000002", 0}};
  for (int i = 0; i < (recusado ? 2 : 1); ++i)
    Executa(banco,
            "insert into c000032 (codigo, codnota, codproduto, qtde, unitario, total, desconto, acrescimo, unidade, cst,"
            " aliquota, codbarra) values (:c, :os, :p, 1, :u, :t, 0, 0, 'UN', '000', 18, '')",
            {{"c", "P" + IntToStr(i)}, {"os", ORDEM}, {"p", std::string(pecas[i].Produto)}, {"u", pecas[i].Unitario},
             {"t", pecas[i].Unitario}});
}

// A sale of this till of ARROZ paid in cash, exchanged: its voucher of 21,99.
void Voucher(TCaixa& caixa) {
  TfrmVenda& v = caixa.Venda();
  Registra(v, {"1"});
  Paga(v, 0, 21.99);
  const std::optional<TVendaTroca> venda = VendaParaTroca(frmmodulo->Conexao_pdv, v.Venda.Numero, false);
  ASSERT_TRUE(venda && venda->Itens.size() == 1u);
  EmiteVoucherTroca(frmmodulo->Conexao_pdv, *venda, {venda->Itens[0].Codigo});
}

// The modal form of that class driven by `conduz` when it shows. The driver
// runs inside the form's event loop: it works the form through its keys and
// grid, as the cashier does (the form reads its own rows), and calls no step
// that may raise, which would leave Qt's event handling.
template <class F>
void AoMostrar(TCaixa& caixa, const std::function<void(F&)>& conduz) {
  caixa.Formulario = [conduz](QDialog& form) {
    auto* f = dynamic_cast<F*>(&form);
    if (!f) return;
    EXPECT_EQ(AtivaJanela(form), "");
    Processa();
    conduz(*f);
    if (form.isVisible()) form.reject();
  };
}

// The row whose first column holds the text selected; false when none.
bool SelecionaLinha(QTableWidget* grade, const std::string& texto) {
  for (int linha = 0; linha < grade->rowCount(); ++linha)
    if (grade->item(linha, 0) && grade->item(linha, 0)->text().toStdString() == texto) {
      grade->setCurrentCell(linha, 0);
      grade->selectRow(linha);
      return true;
    }
  return false;
}

}  // namespace

TConnectionParams ParametrosDaBase(const std::string& banco) {
  TConnectionParams p;
  if (RetaguardaFirebird(banco)) {
    const fake::ServidorFirebird& servidor = fake::ServidorFirebirdDoPrograma();
    p.Dialect = TSqlDialect::sdFirebird;
    p.Server = servidor.Servidor();
    p.UserName = servidor.Usuario();
    p.Password = servidor.Senha();
  } else {
    p.Dialect = TSqlDialect::sdMySQL;
    p.Socket = SocketMySQL();
    p.UserName = "root";
  }
  p.Database = banco;
  return p;
}

Variant ValorNaBase(const std::string& banco, const std::string& sql) {
  TConnection c;
  c.Open(ParametrosDaBase(banco));
  TQuery q(&c, sql);
  q.Open();
  return q.IsEmpty() ? Variant() : q.Fields(0).Value();
}

const char* TomadaDaPreVenda(bool firebird) {
  return firebird ? "update c000074 set situacao = ?, cupom_fiscal = ? where codigo = ? and situacao = ? and "
                    "cupom_fiscal is null"
                  : "update c000074 set situacao = 2";
}

const char* DevolucaoDaPreVenda(bool firebird) {
  return firebird ? "update c000074 set situacao = ?, cupom_fiscal = ? where codigo = ? and situacao = ? and "
                    "cupom_fiscal = ?"
                  : "update c000074 set situacao = 3";
}

std::string NomeImportacao(TTipoImportacao tipo) {
  static const char* const nomes[] = {"PreVenda", "Orcamento", "OrdemServico", "Mesa",
                                      "Comanda",  "Abastecimento", "Voucher"};
  return nomes[tipo];
}

namespace {

// A database of the shops': on the MariaDB server of `Socket` by its name,
// or a file of this program's Firebird server (no socket).
struct TBaseDaLoja {
  std::string Socket, Nome;
  bool Posto = false;  // the fuel database's tables (else the back office's)
};

TConnectionParams ParametrosNoServidor(const TBaseDaLoja& base) {
  if (!base.Socket.empty()) {
    TConnectionParams p;
    p.Dialect = TSqlDialect::sdMySQL;
    p.Socket = base.Socket;
    p.UserName = "root";
    p.Database = base.Nome;
    return p;
  }
  return ParametrosDaBase(base.Nome);
}

// How long emptying a database waits for a row or a table another session
// held: the sessions it ended roll back what they had meanwhile.
constexpr int ESPERA_ESVAZIANDO = 10;

// Every session on the database ended (what it had not prepared rolled
// back), then every row of its tables deleted, in one transaction: the
// database as its tables were made (the table of committed transactions'
// names a till makes stays, empty, as the till leaves it after its first
// commit). Raises when it cannot.
void Esvazia(const TBaseDaLoja& base) {
  const bool mysql = !base.Socket.empty();
  TConnectionParams p = ParametrosNoServidor(base);
  p.LockWaitTimeout = ESPERA_ESVAZIANDO;
  // On MariaDB the server's own session: a session on the database is
  // one whose current database it is.
  if (mysql) p.Database.clear();
  TConnection c;
  c.Open(p);
  // The first column of what `sql` reads, its parameter :base the
  // database's name (MariaDB's ask which database; Firebird's are of it).
  const auto le = [&](const std::string& sql) {
    TQuery q(&c, sql);
    if (mysql) q.ParamByName("base").SetString(base.Nome);
    std::vector<std::string> valores;
    for (q.Open(); !q.Eof(); q.Next()) valores.push_back(q.Fields(0).AsString());
    return valores;
  };
  for (const std::string& id :
       le(mysql ? "select id from information_schema.processlist where db = :base and id <> connection_id()"
                : "select mon$attachment_id from mon$attachments where mon$attachment_id <> current_connection"
                  " and mon$system_flag = 0"))
    c.EndSession(StrToInt64(id));
  const std::vector<std::string> nomes =
      le(mysql ? "select table_name from information_schema.tables where table_schema = :base and table_type = 'BASE TABLE'"
               : "select trim(rdb$relation_name) from rdb$relations where coalesce(rdb$system_flag, 0) = 0"
                 " and rdb$view_blr is null");
  c.StartTransaction();
  for (const std::string& tabela : nomes)
    c.ExecSQL("delete from " + (mysql ? CheckIdentifier(base.Nome) + "." : std::string()) + CheckIdentifier(tabela));
  c.Commit();
}

// The shops' databases of this test program. Making a database's tables
// costs its server a synced write for each (some thirty for a back
// office), which a loaded machine makes slow; each is made once on its
// server and lent to one shop at a time, which leaves it empty for the
// next. The MariaDB ones are dropped once the program's tests ended (the
// Firebird ones go with their server's folder; those of a server a test
// started and ended went with it).
class TBasesDoPrograma : public ::testing::Environment {
public:
  static TBasesDoPrograma& Do() {
    static TBasesDoPrograma* const bases = [] {
      auto* novas = new TBasesDoPrograma;
      ::testing::AddGlobalTestEnvironment(novas);  // gtest owns it
      return novas;
    }();
    return *bases;
  }

  // A database of the kind free on that MariaDB server (none: the
  // program's Firebird server), with its tables and no rows; made when
  // none is.
  TBaseDaLoja Toma(const std::string& socket, bool posto) {
    for (auto b = FLivres.begin(); b != FLivres.end(); ++b)
      if (b->Socket == socket && b->Posto == posto) {
        TBaseDaLoja base = *b;
        FLivres.erase(b);
        return base;
      }
    TBaseDaLoja base{socket, "", posto};
    ++FFeitas;
    if (socket.empty()) {
      base.Nome = fake::ServidorFirebirdDoPrograma().CriaBase("retaguarda-" + IntToStr(FFeitas) + ".fdb");
    } else {
      base.Nome = std::string(posto ? "imp_posto_" : "imp_retaguarda_") + IntToStr(getpid()) + "_" + IntToStr(FFeitas);
      TConnectionParams p = ParametrosNoServidor(base);
      p.Database.clear();
      TConnection servidor;
      servidor.Open(p);
      servidor.ExecSQL("create database " + base.Nome);
      FNaMariaDB.push_back(base);
    }
    TConnection c;
    c.Open(ParametrosNoServidor(base));
    if (posto)
      CriaPosto(c);
    else
      CriaRetaguarda(c);
    return base;
  }

  // The shop's database back, emptied for the next shop; one that cannot
  // be emptied fails the test and is lent no more.
  void Devolve(const TBaseDaLoja& base) {
    try {
      Esvazia(base);
      FLivres.push_back(base);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "a base " << base.Nome << " não pôde ser esvaziada para a próxima loja: " << e.what();
    }
  }

  void TearDown() override {
    for (const TBaseDaLoja& base : FNaMariaDB) {
      TConnectionParams p = ParametrosNoServidor(base);
      p.Database.clear();
      p.LockWaitTimeout = ESPERA_ESVAZIANDO;
      TConnection servidor;
      try {
        servidor.Open(p);
      } catch (const EDatabaseError&) {
        continue;  // a server of a test's own, gone with its databases
      }
      try {
        servidor.ExecSQL("drop database " + base.Nome);
      } catch (const std::exception& e) {
        ADD_FAILURE() << "drop database " << base.Nome << ": " << e.what();
      }
    }
    FNaMariaDB.clear();
    FLivres.clear();
  }

private:
  std::vector<TBaseDaLoja> FLivres, FNaMariaDB;
  int FFeitas = 0;
};

}  // namespace

TLojaImportacao::TLojaImportacao(bool firebird) {
  if (SocketMySQL()) FSocket = SocketMySQL();
  if (!firebird && FSocket.empty()) return;
  TBasesDoPrograma& bases = TBasesDoPrograma::Do();
  Retaguarda = bases.Toma(firebird ? "" : FSocket, false).Nome;
  TConnection retaguarda;
  retaguarda.Open(ParametrosDaBase(Retaguarda));
  retaguarda.ExecSQL("insert into c000007 (codigo, nome, cpf) values ('000001', 'CONSUMIDOR FINAL', '')");
  retaguarda.ExecSQL("insert into c000008 (codigo, nome) values ('000003', 'CARLOS VENDEDOR')");
  for (const char* produto : {"('000001', 'ARROZ TIPO 1 5KG', 'UN', '000', 18, '7891234567895', 0)",
                              "('000002', 'FEIJÃO PRETO 1KG', 'UN', '000', 18, '0789100000017', 0)",
                              "('000005', 'ÁGUA MINERAL 500ML', 'UN', '000', 18, '7890000000058', 0)"})
    retaguarda.ExecSQL("insert into c000025 (codigo, produto, unidade, cst, aliquota, codbarra, comissao) values " +
                       std::string(produto));
  if (FSocket.empty()) return;
  Posto = bases.Toma(FSocket, true).Nome;
  TConnection posto;
  posto.Open(ParametrosDaBase(Posto));
  posto.ExecSQL("insert into bicos (bico, hexa, combustivel) values (1, '01', 'GASOLINA COMUM')");
}

TLojaImportacao::~TLojaImportacao() {
  TBasesDoPrograma& bases = TBasesDoPrograma::Do();
  const bool firebird = RetaguardaFirebird(Retaguarda);
  if (!Retaguarda.empty()) bases.Devolve({firebird ? "" : FSocket, Retaguarda, false});
  if (!Posto.empty()) bases.Devolve({FSocket, Posto, true});
}

void PreparaCaixaImportacao(TCaixa& caixa, const std::string& retaguarda, const std::string& posto,
                            TTipoImportacao tipo) {
  PreparaLoja(caixa);
  TIniFile cfg(caixa.Pasta + "cfg/cfg.ini");
  cfg.WriteString("Retaguarda", "OrdensServico", "1");
  const TConnectionParams base = ParametrosDaBase(retaguarda);
  caixa.Parametro("BANCO_HOST", base.Dialect == TSqlDialect::sdFirebird ? base.Server : "localhost");
  caixa.Parametro("BANCO_CAMINHO_BASE", retaguarda);
  cfg.WriteString("Retaguarda", "SenhaFirebird", base.Password);
  caixa.Parametro("HOST_POSTO", "localhost");
  caixa.Parametro("ATIVA_PRE_VENDA", 0);
  caixa.Parametro("HABILITA_MESA", 0);
  caixa.Executa("insert into formas (codigo, forma_pgto, tipo) values ('9', 'TROCA', 10)");
  caixa.Produto("10", "GASOLINA COMUM", "7890000000102", "LT", 6.09,
                {{"CST", "060"}, {"NCM", "27101259"}, {"ALIQNACIONAL", 18.0}});
  // The services of a service order are sold as this product.
  caixa.Produto("999999", "PRESTAC.DE SERVICO MUNICIPAL", "9999999999999", "UN", 1,
                {{"CST", "041"}, {"NCM", "00000000"}, {"ALIQNACIONAL", 0.0}});
  if (tipo == tiAbastecimento) {
    cfg.WriteString("Posto", "Ramo", "3");
    caixa.Parametro("HAB_POSTO", 0);
  }
  (void)posto;
}

TfrmVenda& IniciaCaixaImportacao(TCaixa& caixa, const std::string& posto) {
  // The test run's server, whatever the till's folder said before.
  TIniFile cfg(caixa.Pasta + "cfg/cfg.ini");
  for (const char* secao : {"Retaguarda", "Posto"}) {
    if (SocketMySQL()) cfg.WriteString(secao, "Socket", SocketMySQL());
    cfg.WriteString(secao, "Usuario", "root");
  }
  // The program runs as its NFC-e instance: ATIVA_N_FISCAL says the document.
  caixa.Fiscal = 1;
  caixa.Inicia();
  // The fuel database of the test's server, with the times the till's
  // settings give it.
  if (!posto.empty()) {
    frmmodulo->ParametrosPosto = ParametrosDaBase(posto);
    ConfiguracaoLocal::LeTempos("Posto", frmmodulo->ParametrosPosto);
  }
  Ganchos.Mesas = [](const std::string& mesa) { return TfrmMesas::Executar(mesa, frmVenda); };
  Ganchos.Comandas = [] { return TFComanda::Executar(frmVenda); };
  Ganchos.OrdemServico = [] { return TfrmOS::Executar(frmVenda); };
  Ganchos.EsperaRetaguarda = [] {
    return std::make_shared<TPassoDaVenda>(*frmVenda, TBaseRemota::Retaguarda);
  };
  Ganchos.ECF_Numero_Serie = [](int) { return frmmodulo->Ajustes.Serie; };
  return caixa.Venda();
}

void CriaDocumento(TCaixa& caixa, TTipoImportacao tipo, bool recusado) {
  const std::string retaguarda = RetaguardaDoCaixa();
  switch (tipo) {
    case tiPreVenda: PreVendaOuOrcamento(retaguarda, PRE_VENDA, 0, recusado); break;
    case tiOrcamento: PreVendaOuOrcamento(retaguarda, ORCAMENTO, 9, recusado); break;
    case tiOrdemServico: OrdemServico(retaguarda, recusado); break;
    case tiMesa: MesaOuComanda(retaguarda, MESA, recusado); break;
    case tiComanda: MesaOuComanda(retaguarda, COMANDA, recusado); break;
    case tiAbastecimento:
      Executa(frmmodulo->ParametrosPosto.Database,
              "insert into abastecimentos (registro, canal, hora, total_Lt, total_r, ppu, encerrante, ex)"
              " values (:r, '01', :h, 10, 60.9, 6.09, '1000', 0)",
              {{"r", ABASTECIMENTO}, {"h", Variant::FromDateTime(EncodeTime(7, 30, 0, 0))}});
      break;
    case tiVoucher: Voucher(caixa); break;
  }
}

void Importa(TCaixa& caixa, TfrmVenda& v, TTipoImportacao tipo) {
  caixa.Respostas = {TRespostaMensagem::rmSim};
  switch (tipo) {
    case tiPreVenda:
      AoMostrar<TfrmPre_Venda>(caixa, [](TfrmPre_Venda& fila) {
        if (SelecionaLinha(fila.grid_venda, PRE_VENDA)) QTest::keyClick(fila.grid_venda, Qt::Key_F2);
      });
      Tecla(v.ed_barra, Qt::Key_F9);
      break;
    case tiOrcamento:
      AoMostrar<TfrmOrcamento_Abrir>(caixa, [](TfrmOrcamento_Abrir& lista) {
        lista.grid->setCurrentCell(-1, -1);
        if (SelecionaLinha(lista.grid, ORCAMENTO)) Tecla(lista.grid, Qt::Key_F3);
      });
      Tecla(v.ed_barra, Qt::Key_M, Qt::ControlModifier);
      break;
    case tiOrdemServico:
      AoMostrar<TfrmOS>(caixa, [](TfrmOS& lista) {
        if (SelecionaLinha(lista.grid, ORDEM)) QTest::keyClick(lista.grid, Qt::Key_F2);
      });
      v.Menu_os->trigger();
      break;
    case tiMesa:
      AoMostrar<TfrmMesas>(caixa, [](TfrmMesas& lista) {
        if (SelecionaLinha(lista.grid, IntToStr(MESA))) QTest::keyClick(lista.grid, Qt::Key_F2);
      });
      Tecla(v.ed_barra, Qt::Key_E, Qt::ControlModifier);
      break;
    case tiComanda:
      AoMostrar<TFComanda>(caixa, [](TFComanda& dialogo) {
        dialogo.ed_comanda->selectAll();
        QTest::keyClicks(dialogo.ed_comanda, QString::number(COMANDA));
        QTest::keyClick(dialogo.ed_comanda, Qt::Key_Return);
      });
      Tecla(v.ed_barra, Qt::Key_C, Qt::ControlModifier);
      break;
    case tiAbastecimento: {
      // The panel's poll brings the new dispensing (its code in the hidden column 10).
      v.PN_POSTO->Modelo.Atualiza();
      v.PN_POSTO->Mostra();
      QTableWidget* g = v.PN_POSTO->grid_abastecimento;
      for (int r = 0; r < g->rowCount(); ++r)
        if (g->item(r, 10) && g->item(r, 10)->text() == QString::number(ABASTECIMENTO)) {
          g->setFocus();
          g->setCurrentCell(r, 0);
          Tecla(g, Qt::Key_Return);
        }
      break;
    }
    case tiVoucher: {
      const std::string ident = caixa.Valor("select ident from troca order by codigo").AsString();
      Registra(v, {"1", "5"});
      Tecla(v.ed_barra, Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier);
      Digita(v.rz_voucher_troca, QString::fromStdString(ident));
      Enter(v.rz_voucher_troca);
      break;
    }
  }
  caixa.Formulario = nullptr;
  Processa();
}

std::vector<std::string> FilaDePreVendas(TCaixa& caixa, TfrmVenda& v) {
  std::vector<std::string> codigos;
  AoMostrar<TfrmPre_Venda>(caixa, [&codigos](TfrmPre_Venda& fila) {
    for (const TPreVenda& p : fila.PreVendas()) codigos.push_back(p.Codigo);
  });
  Tecla(v.ed_barra, Qt::Key_F9);
  caixa.Formulario = nullptr;
  return codigos;
}

std::string CodigoDocumento(TTipoImportacao tipo) {
  switch (tipo) {
    case tiPreVenda: return PRE_VENDA;
    case tiOrcamento: return ORCAMENTO;
    case tiOrdemServico: return ORDEM;
    case tiMesa: return IntToStr(MESA);
    case tiComanda: return IntToStr(COMANDA);
    case tiAbastecimento: return IntToStr(ABASTECIMENTO);
    case tiVoucher: break;
  }
  return "";
}

void ConfirmaImportada(TfrmVenda& v) {
  if (!v.pn_fechamento->isVisible()) Tecla(v.ed_barra, Qt::Key_F3);
  // A voucher pays form 1, and form 2 shows the rest in cash.
  if (AnsiUpperCase(v.Venda.Pagamento.Nome(1)) != "TROCA") {
    v.cb_forma1->setCurrentIndex(0);
    v.ed_forma1->setFocus();
    Processa();
    v.ed_forma1->setText(QString::fromStdString(FormatFloat("0.00", v.Venda.Pagamento.TotalPagar.ToDouble())).replace('.', ','));
    Enter(v.ed_forma1);
  } else if (v.ed_forma2->isVisible()) {
    v.ed_forma2->setFocus();
    Processa();
    Enter(v.ed_forma2);
  }
  v.bt_confirmar_fechamento->click();
  Processa();
}

void DesisteDaVenda(TfrmVenda& v) {
  if (v.pn_fechamento->isVisible()) Tecla(v.bt_cancelar_fechamento, Qt::Key_Escape);
  Tecla(v.ed_barra, Qt::Key_F4);
  if (v.pn_senha_cancelar->isVisible()) {
    Digita(v.ed_senha, "4321");
    Enter(v.ed_senha);
  }
  Processa();
}

double TotalImportado(TTipoImportacao tipo) {
  switch (tipo) {
    case tiOrdemServico: return 51.99;
    case tiAbastecimento: return 60.9;
    case tiVoucher: return 24.49;
    default: return 51.48;
  }
}

namespace {

// The n-th numbered document: an open pre-sale or quote of one item, 2,50
// times n of it.
TDocumentoNumerado PreVendaNumerada(const std::string& retaguarda, int n, const std::string& codigo, bool orcamento) {
  const double total = 2.5 * n;
  Executa(retaguarda,
          "insert into c000074 (codigo, data, codcliente, codvendedor, codcaixa, total, subtotal, tipo, situacao, dav)"
          " values (:codigo, :data, '000001', '000003', '000001', :total, :total2, :tipo, 1, '')",
          {{"codigo", codigo}, {"data", Variant::FromDateTime(Date())}, {"total", total}, {"total2", total},
           {"tipo", orcamento ? 9 : 0}});
  Executa(retaguarda,
          "insert into c000075 (codigo, codnota, numeronota, codproduto, qtde, unitario, total, desconto, acrescimo,"
          " unidade, codcliente, codvendedor, movimento, data) values (:item, :codigo, :codigo2, '000005', :qtde,"
          " 2.5, :total, 0, 0, 'UN', '000001', '000003', 2, :data)",
          {{"item", codigo + "-1"}, {"codigo", codigo}, {"codigo2", codigo}, {"qtde", static_cast<double>(n)},
           {"total", total}, {"data", Variant::FromDateTime(Date())}});
  return {orcamento ? tiOrcamento : tiPreVenda, codigo, 250L * n, {{5, 1000L * n}}};
}

// The n-th numbered document: the open table `mesa`, with n of that item
// and one ARROZ at 21,99.
TDocumentoNumerado MesaNumerada(const std::string& retaguarda, int mesa, int n) {
  Executa(retaguarda, "insert into r000001 (codigo, data, hora) values (:c, :d, :h)",
          {{"c", mesa}, {"d", Variant::FromDateTime(Date())}, {"h", Variant::FromDateTime(EncodeTime(20, 0, 0, 0))}});
  Executa(retaguarda,
          "insert into r000002 (codigo, cod_mesa, cod_produto, qtde, unitario, total, cancelado, forma_pagamento,"
          " impresso, nao_aguarda) values (:c, :m, '000005', :q, 2.5, :t, 0, 0, 1, 0), (:c2, :m2, '000001', 1,"
          " 21.99, 21.99, 0, 0, 1, 0)",
          {{"c", 10 * mesa}, {"m", mesa}, {"q", static_cast<double>(n)}, {"t", 2.5 * n}, {"c2", 10 * mesa + 1},
           {"m2", mesa}});
  return {tiMesa, IntToStr(mesa), 250L * n + 2199, {{5, 1000L * n}, {1, 1000}}};
}

}  // namespace

std::vector<TDocumentoNumerado> CriaDocumentosNumerados(const std::string& retaguarda, int preVendas, int orcamentos,
                                                        int caixas, int mesasPorCaixa) {
  std::vector<TDocumentoNumerado> documentos;
  for (int n = 1; n <= preVendas + orcamentos; ++n) {
    const bool orcamento = n > preVendas;
    const std::string codigo = Zerar(IntToStr(orcamento ? 200 + n - preVendas : 100 + n), 6);
    documentos.push_back(PreVendaNumerada(retaguarda, n, codigo, orcamento));
  }
  for (TDocumentoNumerado& mesa : CriaMesasNumeradas(retaguarda, caixas, 1, mesasPorCaixa, preVendas + orcamentos))
    documentos.push_back(std::move(mesa));
  return documentos;
}

TDocumentoNumerado CriaPreVendaNumerada(const std::string& retaguarda, int n) {
  return PreVendaNumerada(retaguarda, n, Zerar(IntToStr(500 + n), 6), false);
}

std::vector<TDocumentoNumerado> CriaMesasNumeradas(const std::string& retaguarda, int caixas, int primeira,
                                                   int mesasPorCaixa, int feitos) {
  std::vector<TDocumentoNumerado> mesas;
  int n = feitos;
  for (int caixa = 1; caixa <= caixas; ++caixa)
    for (int k = primeira; k < primeira + mesasPorCaixa; ++k)
      mesas.push_back(MesaNumerada(retaguarda, 100 * caixa + k, ++n));
  return mesas;
}

bool ImportaAoAcaso(TCaixa& caixa, TfrmVenda& v, TTipoImportacao tipo, unsigned semente) {
  caixa.Respostas = {TRespostaMensagem::rmSim};
  std::mt19937 acaso(semente);
  // A row of those `daqui` says, picked at random.
  auto escolhe = [&acaso](QTableWidget* grade, const std::function<bool(int linha)>& daqui = {}) {
    std::vector<int> linhas;
    for (int linha = 0; linha < grade->rowCount(); ++linha)
      if (!daqui || daqui(linha)) linhas.push_back(linha);
    if (linhas.empty()) return false;
    const int linha = linhas[std::uniform_int_distribution<size_t>(0, linhas.size() - 1)(acaso)];
    grade->setCurrentCell(linha, 0);
    grade->selectRow(linha);
    return true;
  };
  switch (tipo) {
    case tiOrcamento:
      AoMostrar<TfrmOrcamento_Abrir>(caixa, [&](TfrmOrcamento_Abrir& lista) {
        if (escolhe(lista.grid)) Tecla(lista.grid, Qt::Key_F3);
      });
      Tecla(v.ed_barra, Qt::Key_M, Qt::ControlModifier);
      break;
    case tiMesa:
      AoMostrar<TfrmMesas>(caixa, [&](TfrmMesas& lista) {
        // As its own timer does: a back office out of reach is told, never
        // thrown out of Qt's event.
        Application::Protect([&lista] { lista.Atualiza(); });
        const auto desteCaixa = [&lista](int linha) {
          return lista.grid->item(linha, 0) && lista.grid->item(linha, 0)->text().toInt() / 100 == frmmodulo->Ajustes.Caixa;
        };
        if (escolhe(lista.grid, desteCaixa)) QTest::keyClick(lista.grid, Qt::Key_F2);
      });
      Tecla(v.ed_barra, Qt::Key_E, Qt::ControlModifier);
      break;
    default:
      AoMostrar<TfrmPre_Venda>(caixa, [&](TfrmPre_Venda& fila) {
        if (escolhe(fila.grid_venda)) QTest::keyClick(fila.grid_venda, Qt::Key_F2);
      });
      Tecla(v.ed_barra, Qt::Key_F9);
      break;
  }
  caixa.Formulario = nullptr;
  caixa.Respostas.clear();
  Processa();
  return v.Venda.Aberta;
}

void CancelaNoEscritorio(const TLojaImportacao& loja, TTipoImportacao tipo) {
  if (tipo == tiPreVenda) Executa(loja.Retaguarda, "update c000074 set situacao = 3 where codigo = '" + PRE_VENDA + "'");
  if (tipo == tiOrdemServico)
    Executa(loja.Retaguarda, "update c000051 set situacao = 'CANCELADA' where codigo = '" + ORDEM + "'");
}

std::string EstadoDocumento(TCaixa& caixa, const TLojaImportacao& loja, TTipoImportacao tipo) {
  return EstadoDocumento(caixa, loja.Retaguarda, loja.Posto, tipo);
}

std::string EstadoDocumento(TCaixa& caixa, const std::string& retaguarda, const std::string& posto,
                            TTipoImportacao tipo) {
  switch (tipo) {
    case tiPreVenda:
    case tiOrcamento: {
      const std::string codigo = tipo == tiPreVenda ? PRE_VENDA : ORCAMENTO;
      const std::string onde = " from c000074 where codigo = '" + codigo + "'";
      return "tipo=" + ValorNaBase(retaguarda, "select tipo" + onde).AsString() +
             " situacao=" + ValorNaBase(retaguarda, "select situacao" + onde).AsString();
    }
    case tiOrdemServico:
      return "situacao=" +
             ValorNaBase(retaguarda, "select situacao from c000051 where codigo = '" + ORDEM + "'").AsString();
    case tiMesa:
    case tiComanda: {
      const std::string numero = IntToStr(tipo == tiMesa ? MESA : COMANDA);
      return "mesa=" + ValorNaBase(retaguarda, "select count(*) from r000001 where codigo = " + numero).AsString() +
             " linhas=" + ValorNaBase(retaguarda, "select count(*) from r000002 where cod_mesa = " + numero).AsString();
    }
    case tiAbastecimento:
      return "ex=" +
             ValorNaBase(posto, "select ex from abastecimentos where registro = " + IntToStr(ABASTECIMENTO)).AsString();
    case tiVoucher:
      return caixa.Valor("select count(*) from troca where data_resgate is null").AsInteger() == 1 ? "aberto"
                                                                                                   : "resgatado";
  }
  return "";
}

namespace {

// This program with the arguments.
std::vector<std::string> EstePrograma(const std::vector<std::string>& argumentos) {
  std::vector<std::string> args = {"/proc/self/exe"};
  args.insert(args.end(), argumentos.begin(), argumentos.end());
  return args;
}

}  // namespace

pid_t ProgramaFilhoAoFundo(const std::vector<std::string>& argumentos, const std::string& saida) {
  return fake::Executa(EstePrograma(argumentos), saida);
}

namespace {

int Estado(pid_t pid) {
  int estado = 0;
  waitpid(pid, &estado, 0);
  return WIFSIGNALED(estado) ? -2 : WEXITSTATUS(estado);
}

}  // namespace

TProgramaFilho::TProgramaFilho(const std::vector<std::string>& argumentos, bool comErros) {
  // Closed at exec: no other child holds the ends, whose end of file the
  // test waits for.
  int entrada[2], saida[2];
  if (pipe2(entrada, O_CLOEXEC) != 0) return;
  if (pipe2(saida, O_CLOEXEC) != 0) {
    close(entrada[0]);
    close(entrada[1]);
    return;
  }
  std::vector<std::string> args = EstePrograma(argumentos);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  FPid = fake::ProcessoFilho([&] {
    dup2(entrada[0], STDIN_FILENO);
    dup2(saida[1], STDOUT_FILENO);
    if (comErros) dup2(saida[1], STDERR_FILENO);
    execv(argv[0], argv.data());
  });
  close(entrada[0]);
  close(saida[1]);
  FEntrada = entrada[1];
  FSaida = fdopen(saida[0], "r");
  // Read line by line and then whole (Espera reads its descriptor): no
  // buffer of the stream may hold what comes after a line.
  if (FSaida) setvbuf(FSaida, nullptr, _IONBF, 0);
}

TProgramaFilho::~TProgramaFilho() {
  if (FPid > 0) Mata(SIGKILL);
  if (FEntrada >= 0) close(FEntrada);
  if (FSaida) fclose(FSaida);
}

bool TProgramaFilho::LeAte(const std::string& linha, std::string& antes) {
  char buffer[4096];
  while (FSaida && fgets(buffer, sizeof buffer, FSaida)) {
    if (buffer == linha) return true;
    antes += buffer;
  }
  return false;
}

bool TProgramaFilho::Escreve(const std::string& texto) {
  return FEntrada >= 0 && write(FEntrada, texto.data(), texto.size()) == static_cast<ssize_t>(texto.size());
}

int TProgramaFilho::Espera(std::string& resto) {
  if (FEntrada >= 0) close(FEntrada);
  FEntrada = -1;
  // Its output until it ends, for as long as a loaded machine could take:
  // one that never ends fails the test with where it stood.
  const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(ESPERA_MAXIMA_MS);
  char buffer[4096];
  while (FSaida) {
    const auto resta =
        std::chrono::duration_cast<std::chrono::milliseconds>(limite - std::chrono::steady_clock::now()).count();
    pollfd fd{fileno(FSaida), POLLIN, 0};
    if (resta <= 0 || poll(&fd, 1, static_cast<int>(resta)) == 0) {
      ADD_FAILURE() << "o programa filho não terminou em " << ESPERA_MAXIMA_MS / 1000 << " s; escreveu:\n"
                    << resto << "\nonde estava:\n"
                    << fake::PilhasDoProcesso(FPid);
      Mata(SIGKILL);
      return -3;
    }
    const ssize_t n = read(fd.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    resto.append(buffer, static_cast<size_t>(n));
  }
  const int estado = FPid > 0 ? Estado(FPid) : -1;
  FPid = -1;
  return estado;
}

int TProgramaFilho::Mata(int sinal) {
  if (FPid <= 0) return -1;
  kill(FPid, sinal);
  const int estado = Estado(FPid);
  FPid = -1;
  return estado;
}

bool TProgramaFilho::Parou() {
  if (FPid <= 0) return false;
  int estado = 0;
  if (waitpid(FPid, &estado, WUNTRACED) != FPid) return false;
  if (WIFSTOPPED(estado)) return true;
  FPid = -1;
  return false;
}

void TProgramaFilho::Continua() {
  if (FPid > 0) kill(FPid, SIGCONT);
}

int ProgramaFilho(const std::vector<std::string>& argumentos, std::string& saida) {
  TProgramaFilho filho(argumentos, true);
  return filho.Iniciado() ? filho.Espera(saida) : -1;
}
