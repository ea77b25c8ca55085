#include "app/PreparaCaixa.h"

#include <QString>

#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <span>

#include "app/Aplicacao.h"
#include "app/ArquivoLog.h"
#include "app/ConfiguracaoLocal.h"
#include "app/DatabaseManager.h"
#include "app/FireDacFirebirdConnection.h"
#include "app/modulo.h"
#include "platform/IniFiles.h"

namespace {

void Diz(const std::string& texto) {
  std::cout << texto << std::endl;
  try {
    LogPDV(texto);
  } catch (const std::exception&) {
  }
}

int Falha(const std::string& texto) {
  std::cerr << texto << std::endl;
  try {
    LogPDV(texto);
  } catch (const std::exception&) {
  }
  return 1;
}

// ------------------------------------------------------------ the terminal

termios terminalOriginal;

// Ctrl-C while the password is typed: the terminal gets its echo back first.
void RestauraTerminal(int sinal) {
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &terminalOriginal);
  std::signal(sinal, SIG_DFL);
  std::raise(sinal);
}

class TSemEco {
public:
  TSemEco() : FAtivo(tcgetattr(STDIN_FILENO, &terminalOriginal) == 0) {
    if (!FAtivo) return;
    termios t = terminalOriginal;
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    std::signal(SIGINT, RestauraTerminal);
    std::signal(SIGTERM, RestauraTerminal);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &t);
  }
  ~TSemEco() {
    if (!FAtivo) return;
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &terminalOriginal);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    std::cerr << std::endl;
  }

private:
  bool FAtivo;
};

std::string Pergunta(const std::string& texto, bool oculta = false) {
  std::cerr << texto << std::flush;
  std::string linha;
  bool lida;
  if (oculta) {
    const TSemEco semEco;
    lida = static_cast<bool>(std::getline(std::cin, linha));
  } else {
    lida = static_cast<bool>(std::getline(std::cin, linha));
  }
  if (!lida) throw Exception("a entrada do terminal terminou antes da resposta");
  return linha;
}

std::string Ambiente(const char* nome) {
  const char* valor = std::getenv(nome);
  return valor ? valor : "";
}

// As the login's user field types it.
std::string NomeDeLogin(const std::string& nome) { return QString::fromStdString(nome).trimmed().toUpper().toStdString(); }

// The operator from the environment, or asked on the terminal. The first
// operator of a new till may go without a name ("CAIXA"), never without a
// password.
TOperadorNovo LeOperador(bool primeiro) {
  TOperadorNovo operador;
  operador.Nome = Ambiente("QUORSYS_OPERADOR");
  operador.Senha = Ambiente("QUORSYS_SENHA");
  operador.Supervisor = primeiro || NomeDeLogin(Ambiente("QUORSYS_SUPERVISOR")) == "S";
  const bool terminal = isatty(STDIN_FILENO);
  if (operador.Senha.empty() && terminal) {
    if (operador.Nome.empty())
      operador.Nome = Pergunta(primeiro ? "Nome do primeiro operador [CAIXA]: " : "Nome do operador: ");
    if (!primeiro && Ambiente("QUORSYS_SUPERVISOR").empty())
      operador.Supervisor = NomeDeLogin(Pergunta("Supervisor (S/N) [N]: ")) == "S";
    while (operador.Senha.empty()) {
      operador.Senha = Pergunta("Senha do operador: ", true);
      if (operador.Senha.empty()) std::cerr << "A senha não pode ficar vazia." << std::endl;
    }
  }
  operador.Nome = NomeDeLogin(operador.Nome);
  if (operador.Nome.empty() && primeiro) operador.Nome = "CAIXA";
  if (operador.Nome.empty())
    throw Exception("o nome do operador não foi informado (QUORSYS_OPERADOR, ou rode o comando num terminal)");
  if (operador.Senha.empty())
    throw Exception("a senha do operador não foi informada (QUORSYS_SENHA, ou rode o comando num terminal)");
  return operador;
}

bool TemOperador(TConnection& conexao) {
  TQuery q(&conexao, "select count(*) from adm");
  q.Open();
  return q.Fields(0).AsInteger() > 0;
}

std::string Descricao(const TOperadorNovo& operador) {
  return "Operador " + operador.Nome + " cadastrado" + (operador.Supervisor ? " (supervisor)." : ".");
}

// A demo product: code, name, barcode, unit, price, CST, ICMS rate, CSOSN,
// CFOP, cost, group, NCM.
struct TProdutoDemo {
  const char *Codigo, *Nome, *Barra, *Unidade;
  double Preco;
  const char* Cst;
  double Aliquota;
  const char *Csosn, *Cfop;
  double Custo;
  const char *Grupo, *NCM;
};

const TProdutoDemo PRODUTOS_DEMO[] = {
    {"1", "ARROZ TIPO 1 5KG", "7891234567895", "UN", 24.90, "000", 18, "102", "5102", 15, "1", "10063021"},
    {"2", "FEIJÃO PRETO 1KG", "7891234567901", "UN", 8.49, "000", 18, "102", "5102", 5, "1", "07133319"},
    {"3", "AÇÚCAR CRISTAL 1KG", "7891234567918", "UN", 4.79, "000", 18, "102", "5102", 3, "1", "17019900"},
    {"4", "CAFÉ TORRADO 500G", "7891234567925", "UN", 17.90, "000", 18, "102", "5102", 11, "1", "09012100"},
    {"5", "LEITE INTEGRAL 1L", "7891234567932", "UN", 5.29, "060", 0, "500", "5405", 3, "2", "04012010"},
    {"6", "PÃO FRANCÊS", "2000006", "KG", 15.90, "000", 18, "102", "5102", 8, "3", "19059090"},
    {"7", "BANANA PRATA", "2000007", "KG", 6.98, "040", 0, "102", "5102", 3, "4", "08039000"},
    {"8", "ÁGUA MINERAL 500ML", "7891234567949", "UN", 2.50, "060", 0, "500", "5405", 1, "2", "22011000"},
    {"9", "SABÃO EM PÓ 1KG", "7891234567956", "UN", 12.90, "000", 18, "102", "5102", 7, "5", "34022000"},
    {"10", "DETERGENTE LÍQUIDO 500ML", "7891234567963", "UN", 2.99, "000", 18, "102", "5102", 1, "5", "34022000"}};

// The fuel the demo back office's nozzle dispenses: the fuel station's
// dispensings are charged as the till's product of the fuel's name.
const TProdutoDemo COMBUSTIVEL_DEMO[] = {
    {"11", "GASOLINA COMUM", "2000011", "L", 5.89, "060", 0, "500", "5656", 5, "6", "27101259"}};

void InsereProdutos(TConnection& conexao, std::span<const TProdutoDemo> produtos) {
  TQuery q(&conexao,
           "insert into estoque (codigo, nome, cod_barra, unidade, preco_venda, cst, aliquota, aliqnacional, ncm, "
           "estoque, iat, ippt, situacao, csosn, cfop, fcp_percent, sem_gtin, preco_custo, grupo) values (:codigo, "
           ":nome, :barra, :unidade, :preco, :cst, :aliquota, :aliquota, :ncm, 100, 'A', 'T', 0, :csosn, :cfop, 0, 0, "
           ":custo, :grupo)");
  for (const TProdutoDemo& p : produtos) {
    q.ParamByName("codigo").SetString(p.Codigo);
    q.ParamByName("nome").SetString(p.Nome);
    q.ParamByName("barra").SetString(p.Barra);
    q.ParamByName("unidade").SetString(p.Unidade);
    q.ParamByName("preco").SetFloat(p.Preco);
    q.ParamByName("cst").SetString(p.Cst);
    q.ParamByName("aliquota").SetFloat(p.Aliquota);
    q.ParamByName("csosn").SetString(p.Csosn);
    q.ParamByName("cfop").SetString(p.Cfop);
    q.ParamByName("custo").SetFloat(p.Custo);
    q.ParamByName("grupo").SetString(p.Grupo);
    q.ParamByName("ncm").SetString(p.NCM);
    q.ExecSQL();
  }
}

// A till to try the program with: the sale prints a non-fiscal receipt into
// "impressora.txt" in the till folder, and a demo shop with three payment
// forms (and TROCA, which exchange vouchers pay with), the document counter
// and ten products is there to sell. Only on a
// database with no product yet.
void PreparaDemonstracao(TConnection& conexao) {
  TQuery q(&conexao, "select count(*) from estoque");
  q.Open();
  if (q.Fields(0).AsInteger() > 0) return;
  q.Close();
  // Receipts at once: their lines in "impressora.txt", their PDF in "PDF";
  // NFC-e in homologation of São Paulo once the till is switched to it.
  q.SetSQL(
      "update parametros set impressora_tipo = 1, impressora_porta = :porta, ativa_n_fiscal = 0, limite_preco = -1, "
      "formas_pgto = '11111111111', desc_acres = '1111', pdv_aberto = 'NAO', confere_casa_decimal = 0, "
      "balanca_modelo = 0, balanca_puxa_peso = 1, mostra_balao_produto = 1, identifica_vendedor = 1, "
      "solicita_id_cupom = 1, pergunta_placa = 1, modulo_ativado = 1, hab_tef = 1, nfce_sat = 0, habilita_mesa = 0, "
      "autoriza_can_item = 1, autoriza_desc_acres = 0, autoriza_can_cupom = 0, block_estq_neg = 1, danfe_copias = 0, "
      "nfce_gerar_pdf = 0, imp_fechamento = 0, qtd_vias_fechamento = 1, "
      "texto_rodape = 'OBRIGADO PELA PREFERÊNCIA! VOLTE SEMPRE.', "
      "nfce_tipo_danfe = 1, tipodanfenfce = 0, nfce_serie = 1, nfce_numero = 1, nfce_uf = 'SP', nfce_ambiente = 1, "
      "nfce_forma_emissao = 1");
  q.ParamByName("porta").SetString(Application::Folder() + "impressora.txt");
  q.ExecSQL();
  conexao.ExecSQL(
      "insert into emitente (codigo, filial, fantasia, endereco, endereco_numero, bairro, cidade, uf, "
      "cod_municipio_ibge, cep, telefone, cnpj, ie, crt, cnae, cod_emp) values ('000001', 'LOJA DE DEMONSTRACAO LTDA', "
      "'LOJA DEMONSTRAÇÃO', 'RUA DO COMÉRCIO', '100', 'CENTRO', 'SÃO PAULO', 'SP', '3550308', '01000-000', "
      "'(11) 3000-0000', '11222333000181', '110042490114', '1', '4711302', 1)");
  q.SetSQL("insert into formas (codigo, forma_pgto, tipo) values (:codigo, :nome, :tipo)");
  const struct { const char* Codigo; const char* Nome; int Tipo; } formas[] = {
      {"1", "DINHEIRO", 0}, {"2", "CARTAO CREDITO", 2}, {"3", "CARTAO DEBITO", 3}, {"4", "TROCA", 10}};
  for (const auto& f : formas) {
    q.ParamByName("codigo").SetString(f.Codigo);
    q.ParamByName("nome").SetString(f.Nome);
    q.ParamByName("tipo").SetInteger(f.Tipo);
    q.ExecSQL();
  }
  InsereProdutos(conexao, PRODUTOS_DEMO);
}

// A new till starts closed, its counters at zero: the first login offers
// its opening (the shop's settings row, code 1, says closed) and the first
// sale takes number 1.
void PreparaSituacaoEContadores(TConnection& conexao) {
  TQuery q(&conexao, "select count(*) from config where codigo = 1");
  q.Open();
  if (q.Fields(0).AsInteger() == 0) conexao.ExecSQL("insert into config (codigo, caixa_situacao) values (1, 'FECHADO')");
  conexao.ExecSQL("update config set caixa_situacao = 'FECHADO' where codigo = 1 and caixa_situacao is null");
  q.SetSQL("select count(*) from sequencia");
  q.Open();
  if (q.Fields(0).AsInteger() == 0)
    conexao.ExecSQL("insert into sequencia (numero, sangria, suprimento, fechamento) values ('0', 0, 0, 1)");
}

// The document folders of a new till inside its folder (a new till row
// names none), and the consumer that sales without a customer are made to.
void PreparaPastasEConsumidor(TConnection& conexao) {
  const std::string pasta = Application::Folder();
  const std::pair<const char*, std::string> pastas[] = {
      {"NFCE_PASTA_TRANSMITIDAS", pasta + "NFCe/Transmitidas"}, {"NFCE_PASTA_VALIDADAS", pasta + "NFCe/Validadas"},
      {"NFCE_PASTA_CONTINGENCIAS", pasta + "NFCe/Contingencias"}, {"NFCE_PASTA_CANCELADAS", pasta + "NFCe/Canceladas"},
      {"NFCE_PASTA_INUTILIZADAS", pasta + "NFCe/Inutilizadas"},   {"NFCE_PATHSALVAR", pasta + "NFCe"},
      {"NFCE_PASTA_PDF", pasta + "PDF"},                          {"PASTA_XML_COMPROVANTES", pasta + "Comprovantes"}};
  TQuery q(&conexao);
  for (const auto& [coluna, valor] : pastas) {
    q.SetSQL("update parametros set " + std::string(coluna) + " = :pasta where " + coluna + " = '1' or " + coluna +
             " is null");
    q.ParamByName("pasta").SetString(valor);
    q.ExecSQL();
  }
  q.SetSQL("select count(*) from cliente where codigo = 1");
  q.Open();
  if (q.Fields(0).AsInteger() == 0) conexao.ExecSQL("insert into cliente (codigo, nome) values (1, 'CONSUMIDOR FINAL')");
}

// The new database under its provisional name, with SQLite's side files.
void ApagaProvisorio(const std::string& provisorio) {
  for (const char* sufixo : {"", "-journal", "-wal", "-shm"}) DeleteFile(provisorio + sufixo);
}

// The position of a switch on the command line (after the command); 0
// when absent.
int PosicaoDaChave(const std::string& chave) {
  for (int i = 2; i <= Application::ParamCount(); ++i)
    if (Application::ParamStr(i) == chave) return i;
  return 0;
}

bool PedeDemonstracao() { return PosicaoDaChave("-demo") > 0; }

// The socket of "-retaguarda <socket>": the run command's demo back office;
// empty without the switch.
std::string SocketRetaguardaDemo() {
  const int i = PosicaoDaChave("-retaguarda");
  if (i == 0) return "";
  if (i == Application::ParamCount() || Application::ParamStr(i + 1).empty())
    throw Exception("-retaguarda pede o socket do servidor MariaDB");
  return Application::ParamStr(i + 1);
}

// The back office's customers the till has not got, as a till gets them
// from its back office: a pre-sale, quote or order is sold to its customer.
void CopiaClientes(TConnection& local, TConnection& retaguarda) {
  TQuery origem(&retaguarda, "select codigo, nome, cpf, endereco, bairro, cidade, uf from c000007");
  TQuery existe(&local, "select count(*) from cliente where codigo = :codigo");
  TQuery insere(&local,
                "insert into cliente (codigo, nome, cpf, endereco, bairro, cidade, uf) values (:codigo, :nome, :cpf, "
                ":endereco, :bairro, :cidade, :uf)");
  for (origem.Open(); !origem.Eof(); origem.Next()) {
    const int64_t codigo = StrToIntDef(origem.FieldByName("codigo").AsString(), 0);
    existe.ParamByName("codigo").SetInteger(codigo);
    existe.Open();
    const bool tem = existe.Fields(0).AsInteger() > 0;
    existe.Close();
    if (tem || codigo <= 0) continue;
    insere.ParamByName("codigo").SetInteger(codigo);
    for (const char* campo : {"nome", "cpf", "endereco", "bairro", "cidade", "uf"})
      insere.ParamByName(campo).SetString(origem.FieldByName(campo).AsString());
    insere.ExecSQL();
  }
}

// The till pointed at the run command's demo back office: the back office
// ("retaguarda") and the fuel station's database ("f_auto") on the MariaDB
// of the socket, as root without a password; pre-sales, the fuel panel's
// entry and the service orders shown; the fuel its nozzle dispenses in the
// stock and the back office's customers in the till's. On a till already
// prepared as well, so that a demo till can be given the back office later.
void LigaRetaguardaDemo(const std::string& socket) {
  TIniFile ini(ConfiguracaoLocal::Arquivo());
  for (const char* secao : {"Retaguarda", "Posto"}) {
    ini.WriteString(secao, "Usuario", "root");
    ini.WriteString(secao, "Senha", "");
    ini.WriteString(secao, "Socket", socket);
  }
  ini.WriteString("Retaguarda", "OrdensServico", "1");
  TConnection retaguarda;
  retaguarda.Open(ConfiguracaoLocal::BancoMySQL("Retaguarda", "localhost", "retaguarda"));
  TConnection conexao;
  ConfiguracaoLocal::AbreBancoLocal(conexao, ConfiguracaoLocal::BancoLocal(UsaFirebirdLocal()));
  conexao.StartTransaction();
  try {
    conexao.ExecSQL(
        "update parametros set banco_host = 'localhost', banco_caminho_base = 'retaguarda', "
        "host_posto = 'localhost', ativa_pre_venda = 0, hab_posto = 0");
    TQuery q(&conexao, "select count(*) from estoque where nome = :nome");
    q.ParamByName("nome").SetString(COMBUSTIVEL_DEMO[0].Nome);
    q.Open();
    const bool temCombustivel = q.Fields(0).AsInteger() > 0;
    q.Close();
    if (!temCombustivel) InsereProdutos(conexao, COMBUSTIVEL_DEMO);
    CopiaClientes(conexao, retaguarda);
    conexao.Commit();
  } catch (...) {
    if (conexao.InTransaction()) conexao.Rollback();
    throw;
  }
  Diz("Caixa ligado à retaguarda de demonstração (" + socket + ").");
}

}  // namespace

void InsereOperador(TConnection& conexao, const TOperadorNovo& operador) {
  TQuery q(&conexao, "select count(*) from adm where upper(info1) = :nome or upper(info4) = :nome");
  q.ParamByName("nome").SetString(operador.Nome);
  q.Open();
  if (q.Fields(0).AsInteger() > 0) throw Exception("já existe um usuário chamado " + operador.Nome);
  q.SetSQL("select coalesce(max(codigo), 0) + 1 from adm");
  q.Open();
  const int64_t codigo = q.Fields(0).AsInteger();
  q.SetSQL(
      "insert into adm (codigo, info1, info2, info3, info4, situacao) values (:codigo, :nome, :senha, :nivel, :nome, 1)");
  q.ParamByName("codigo").SetInteger(codigo);
  q.ParamByName("nome").SetString(operador.Nome);
  q.ParamByName("senha").SetString(operador.Senha);
  q.ParamByName("nivel").SetString(operador.Supervisor ? "4" : "1");
  q.ExecSQL();
}

void PreparaBanco(TConnection& conexao, const TOperadorNovo& operador) {
  conexao.StartTransaction();
  try {
    TQuery q(&conexao, "select count(*) from parametros");
    q.Open();
    if (q.Fields(0).AsInteger() == 0) InsereLinhaCaixa(conexao);
    q.Close();
    conexao.ExecSQL("update parametros set caixa_alogin = 0");
    for (const char* coluna : {"banco_host", "banco_caminho_base", "host_posto", "impressora_cozinha_porta"})
      conexao.ExecSQL("update parametros set " + std::string(coluna) + " = '' where " + coluna + " = '1'");
    PreparaPastasEConsumidor(conexao);
    PreparaSituacaoEContadores(conexao);
    InsereOperador(conexao, operador);
    if (PedeDemonstracao()) PreparaDemonstracao(conexao);
    conexao.Commit();
  } catch (...) {
    // A failed commit has already ended the transaction.
    if (conexao.InTransaction()) conexao.Rollback();
    throw;
  }
}

namespace {

int PreparaBancoLocal() {
  const TConnectionParams params = ConfiguracaoLocal::BancoLocal(UsaFirebirdLocal());
  // A database on a Firebird server is never a missing or empty file here.
  const bool arquivo = params.Dialect == TSqlDialect::sdSQLite || params.Server.empty();
  const bool novo = arquivo && FileSize(params.Database) <= 0;
  const std::string provisorio = params.Database + ".novo";
  try {
    if (novo) {
      const TOperadorNovo operador = LeOperador(true);
      Diz("Preparando o caixa novo em " + Application::Folder());
      ApagaProvisorio(provisorio);
      {
        TConnectionParams p = params;
        p.Database = provisorio;
        p.CreateDatabase = true;
        TConnection conexao;
        conexao.Open(p);
        TDatabaseManager(conexao).Update();
        PreparaBanco(conexao, operador);
      }
      // Replaces an empty file of the same name at once.
      if (::rename(provisorio.c_str(), params.Database.c_str()) != 0)
        throw EOSError("não foi possível dar o nome " + params.Database + " ao banco novo", errno);
      Diz(Descricao(operador));
      return 0;
    }
    TConnection conexao;
    ConfiguracaoLocal::AbreBancoLocal(conexao, params);
    TDatabaseManager(conexao).Update();
    if (TemOperador(conexao)) {
      std::cout << "O caixa em " << Application::Folder() << " já está preparado." << std::endl;
      return 0;
    }
    const TOperadorNovo operador = LeOperador(true);
    Diz("Completando a preparação do caixa em " + Application::Folder());
    PreparaBanco(conexao, operador);
    Diz(Descricao(operador));
    return 0;
  } catch (const std::exception& e) {
    if (novo) ApagaProvisorio(provisorio);
    return Falha("Não foi possível preparar o caixa: " + std::string(e.what()));
  }
}

}  // namespace

int PreparaCaixa() {
  std::string socket;
  try {
    socket = SocketRetaguardaDemo();
  } catch (const std::exception& e) {
    return Falha("Não foi possível preparar o caixa: " + std::string(e.what()));
  }
  if (const int status = PreparaBancoLocal(); status != 0 || socket.empty()) return status;
  try {
    LigaRetaguardaDemo(socket);
    return 0;
  } catch (const std::exception& e) {
    return Falha("Não foi possível ligar o caixa à retaguarda de demonstração: " + std::string(e.what()));
  }
}

int CadastraOperador() {
  try {
    TConnection conexao;
    ConfiguracaoLocal::AbreBancoLocal(conexao, ConfiguracaoLocal::BancoLocal(UsaFirebirdLocal()));
    const TOperadorNovo operador = LeOperador(false);
    InsereOperador(conexao, operador);
    Diz(Descricao(operador));
    return 0;
  } catch (const std::exception& e) {
    return Falha("Não foi possível cadastrar o operador: " + std::string(e.what()));
  }
}
