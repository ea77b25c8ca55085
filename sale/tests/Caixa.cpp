/*
 * Sets up a till for the tests in its own folder, answers what the program asks, and sends keys to
 * its screens. The constructor writes the configuration and the first rows; Inicia then hands the
 * database over to the module, Venda builds the sale screen on first use, and Encerra takes both
 * down. Messages, forms and notices are recorded and answered from queues or hooks that the test
 * fills. Application, Dialogos and Ganchos are shared by the process, so a till made later
 * replaces what an earlier one set there.
 */
#include "Caixa.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QWindow>

#include <cstdlib>

#include "app/Aplicacao.h"
#include "app/ConfiguracaoLocal.h"
#include "app/DatabaseManager.h"
#include "app/Entities.h"
#include "app/Estado.h"
#include "app/Ganchos.h"
#include "app/PreparaCaixa.h"
#include "app/UDialog.h"
#include "app/funcoes.h"
#include "app/modulo.h"
#include "app/tests/EsperaNaTela.h"
#include "platform/IniFiles.h"
#include "sale/Balanca.h"
#include "sale/BloqueioEntrada.h"
#include "sale/UImpressao.h"
#include "sale/uVendaClass.h"
#include "sale/venda.h"

void Processa(int vezes) {
  for (int i = 0; i < vezes; ++i) {
    QCoreApplication::processEvents();
    QTest::qWait(1);
  }
}

// An empty pasta gives the till a temporary folder of its own. With novo false the first rows are
// not inserted, which lets a test start again on a folder that already has them.
TCaixa::TCaixa(const std::string& pasta, bool novo) {
  if (pasta.empty()) {
    FTemporaria = std::make_unique<fake::TempDir>();
    Pasta = FTemporaria->Path() + "/";
  } else {
    Pasta = pasta;
  }
  Application::Initialize({}, Pasta);
  ForceDirectories(Pasta + "cfg");
  TIniFile(Pasta + "cfg/cfg.ini").WriteString("Retaguarda", "Socket", Pasta + "sem-servidor.sock");
  // A test's printer device takes the lines at once.
  TIniFile(Pasta + "cfg/cfg.ini").WriteString("Impressora", "Pausa", "0");
  // As the program's wiring does: nothing modal is answered or followed by
  // a key typed before it showed.
  Dialogos::DefinirAntesDeMostrar(DescartaAntesDeMostrar);
  // These functions keep a pointer to this object, so the destructor has to replace them before
  // the object goes. A message is answered by Responde first, then by the Respostas queue, then by
  // the default: OK where that is the one button, otherwise No.
  Dialogos::DefinirRespondedores(
      [this](const TMensagem& m) {
        Mensagens.push_back(m);
        if (Responde)
          if (const std::optional<TRespostaMensagem> r = Responde(m)) return *r;
        if (!Respostas.empty()) {
          const TRespostaMensagem r = Respostas.front();
          Respostas.pop_front();
          return r;
        }
        return m.Botoes == TBotoesMensagem::bmOk ? TRespostaMensagem::rmOk : TRespostaMensagem::rmNao;
      },
      [this](QDialog& form) {
        if (auto* dialogo = dynamic_cast<TfrmDialog*>(&form)) {
          Dialogos.push_back(dialogo->lblmen->text().toStdString());
          // The hook runs before the answer is taken, so it can still queue one for this very
          // dialog.
          if (AoDialogo) AoDialogo(Dialogos.back());
          const bool sim = !RespostasDialogo.empty() && RespostasDialogo.front();
          if (!RespostasDialogo.empty()) RespostasDialogo.pop_front();
          if (sim) form.accept();
        } else if (form.objectName() == "InputQuery") {
          if (Entradas.empty()) return;
          form.findChild<QLineEdit*>("Edit")->setText(QString::fromStdString(Entradas.front()));
          Entradas.pop_front();
          form.accept();
        } else if (Formulario) {
          Formulario(form);
        }
      },
      [this](const TMensagem& aviso) {
        Avisos.push_back(TextoNaTela(aviso.Texto).toStdString());
        if (AoAviso) AoAviso(Avisos.back());
      });
  FatorPausa = 0;
  AcertaPadraoData();
  if (!novo) return;

  // One till row: every setting 1 but those a sale needs.
  std::string colunas, marcas;
  std::map<std::string, Variant> valores;
  // Column and parameter lists grow together: columns A and B give "A, B" and ":A, :B". Taking
  // them from the entity means a column added there is filled here too.
  for (const TColunaEntidade& c : Entidade("PARAMETROS").Colunas) {
    colunas += (colunas.empty() ? "" : ", ") + c.Nome;
    marcas += (marcas.empty() ? ":" : ", :") + c.Nome;
    valores[c.Nome] = c.Tipo == TTipoColuna::tcTexto ? Variant("1") : Variant(1);
  }
  valores["NFCE_ID_TOKEN"] = "1";
  valores["COD_CAIXA"] = 1;
  valores["IMPRESSORA_TIPO"] = 1;
  valores["IMPRESSORA_PORTA"] = PortaImpressora();
  // No kitchen printer of its own: the kitchen's tickets go where the receipt goes.
  valores["IMPRESSORA_COZINHA_PORTA"] = "";
  valores["LIMITE_PRECO"] = -1;
  valores["PDV_ABERTO"] = "NAO";
  valores["CONFERE_CASA_DECIMAL"] = 0;
  valores["DESC_ACRES"] = "1111";
  valores["FORMAS_PGTO"] = "11111111111";
  valores["BALANCA_MODELO"] = 0;
  valores["BALANCA_TIMEOUT"] = 1500;
  Executa("insert into parametros (" + colunas + ") values (" + marcas + ")", valores);
  Executa("insert into emitente (codigo, filial, fantasia, endereco, cidade, cep, telefone, cnpj, cod_emp) values "
          "('000001', 'MERCADO BOM PRECO LTDA', 'MERCADO BOM PREÇO', 'RUA DAS FLORES, 100', 'NITERÓI', '24000-000', "
          "'(21) 2222-3333', '11222333000181', 1)");
  Executa("insert into sequencia (numero) values ('122')");
  Executa("insert into formas (codigo, forma_pgto, tipo) values ('1', 'DINHEIRO', 0), ('2', 'CARTAO CREDITO', 2), "
          "('3', 'CARTAO DEBITO', 3)");
  Executa("insert into adm (codigo, info1, info2, info3, info4, situacao) values (1, 'GERENTE', '4321', '4', 'GERENTE', 1)");
  Produto("1", "ARROZ TIPO 1 5KG", "7891234567895", "UN", 21.99);
  Produto("2", "FEIJÃO PRETO 1KG", "0789100000017", "UN", 8.49);
  Produto("3", "BANANA PRATA", "2000003", "KG", 5.98);
  Produto("4", "AÇÚCAR CRISTAL 1KG", "7890000000041", "UN", 4.79);
  Produto("5", "ÁGUA MINERAL 500ML", "7890000000058", "UN", 2.5);
}

TCaixa::~TCaixa() {
  Encerra();
  Dialogos::DefinirRespondedores({}, {});
  Ganchos = TGanchos{};
}

// Before Inicia this opens a connection of its own on first use; afterwards it gives the module's.
// A reference taken before Inicia must not be kept, because Inicia destroys that connection.
TConnection& TCaixa::Banco() {
  if (FModulo) return frmmodulo->Conexao_pdv;
  if (!FBanco) {
    FBanco = std::make_unique<TConnection>();
    // This till's folder, whichever till of the test was made last.
    Application::Initialize({}, Pasta);
    TConnectionParams p = ConfiguracaoLocal::BancoLocal(false);
    p.CreateDatabase = true;  // the program itself never creates one
    FBanco->Open(p);
    TDatabaseManager(*FBanco).Update();
  }
  return *FBanco;
}

void TCaixa::Executa(const std::string& sql, const std::map<std::string, Variant>& parametros) {
  TQuery q(&Banco(), sql);
  for (const auto& [nome, valor] : parametros) q.ParamByName(nome) = valor;
  q.ExecSQL();
}

Variant TCaixa::Valor(const std::string& sql) {
  TQuery q(&Banco(), sql);
  q.Open();
  return q.IsEmpty() ? Variant() : q.Fields(0).Value();
}

// A column name cannot be a bound parameter, so it is checked and joined into the text. With the
// module running, the settings are read again; before Inicia, writing the row is enough.
void TCaixa::Parametro(const std::string& coluna, const Variant& valor) {
  Executa("update parametros set " + CheckIdentifier(coluna) + " = :v", {{"v", valor}});
  if (FModulo) FModulo->LerParametrosTelas();
}

// Entries in outros replace the defaults or add columns: ESTOQUE with 0 takes the place of 100.
// The names have to be in capitals like the defaults, because the map would keep estoque and
// ESTOQUE as two entries and the insert would name the column twice.
void TCaixa::Produto(const std::string& codigo, const std::string& nome, const std::string& barra,
                     const std::string& unidade, double preco, const std::map<std::string, Variant>& outros) {
  std::map<std::string, Variant> v = {{"CODIGO", codigo}, {"NOME", nome}, {"COD_BARRA", barra}, {"UNIDADE", unidade},
                                      {"PRECO_VENDA", preco}, {"CST", "000"}, {"ALIQUOTA", 18.0}, {"ESTOQUE", 100.0},
                                      {"IAT", "A"}, {"IPPT", "T"}, {"SITUACAO", 0}, {"CSOSN", "102"}, {"CFOP", "5102"},
                                      {"FCP_PERCENT", 0.0}, {"SEM_GTIN", 0}, {"PRECO_CUSTO", preco / 2}};
  for (const auto& [k, valor] : outros) v[k] = valor;
  std::string colunas, marcas;
  for (const auto& [k, valor] : v) {
    colunas += (colunas.empty() ? "" : ", ") + k;
    marcas += (marcas.empty() ? ":" : ", :") + k;
  }
  Executa("insert into estoque (" + colunas + ") values (" + marcas + ")", v);
}

// Call it after the data is in place and before Venda. Fiscal is read at this point, so a test
// sets it beforehand; the till starts as already open with today's date.
void TCaixa::Inicia() {
  FBanco.reset();
  Ganchos.ConfigurarBalanca = ConfigurarBalanca;
  CriarVenda(Pasta + "venda.ini");
  RegistraVendaTEF();
  FModulo = std::make_unique<Tfrmmodulo>();
  frmmodulo->Ajustes.Fiscal = Fiscal;
  frmmodulo->Ajustes.CaixaAberto = true;
  frmmodulo->Ajustes.Data = Date();
  frmmodulo->Ajustes.AberturaCaixa = 0;
}

// Needs Inicia first, as the screen is built from frmmodulo; later calls give the same screen
// until Encerra.
TfrmVenda& TCaixa::Venda() {
  if (!FVenda) {
    FVenda = std::make_unique<TfrmVenda>(nullptr, frmmodulo->CaixaDaVenda());
    FVenda->show();
    // In front with the keyboard, unless its start closed it (a question
    // answered no). Shared with the benchmarks, which have no test to
    // fail: raised.
    FVenda->activateWindow();
    EsperaNaTela([&] { return FVenda->isActiveWindow() || !FVenda->isVisible(); },
                 "a tela de venda ativa, ou fechada ao se abrir");
    Processa();
  }
  return *FVenda;
}

// The screen goes first because it was built from the module. A second call finds the pointers
// empty and does nothing, which the destructor counts on after a test has called it.
void TCaixa::Encerra() {
  if (FVenda) {
    FVenda.reset();
  }
  FModulo.reset();
  FBanco.reset();
}

std::vector<TTeclaDigitada> Teclas(const QString& texto) {
  std::vector<TTeclaDigitada> teclas;
  for (const QChar c : texto) {
    if (c == '\r')
      teclas.push_back({Qt::Key_Return, "\r"});
    else
      teclas.push_back({c.toUpper().unicode(), QString(c)});  // Qt's codes of the Latin letters and digits
  }
  return teclas;
}

// Counts from 1: TeclaF(2) is Key_F1 + 1, which is F2, as Qt numbers these keys in sequence.
TTeclaDigitada TeclaF(int n) { return {Qt::Key_F1 + n - 1, ""}; }

// The events are posted and not sent: they wait in the queue, as keys typed ahead do, until the
// event loop runs. Qt deletes each one after delivery. Without a window given, the one with the
// focus at the call takes the whole text.
void TeclasChegam(QWindow* janela, const std::vector<TTeclaDigitada>& teclas) {
  if (!janela) janela = QGuiApplication::focusWindow();
  for (const TTeclaDigitada& t : teclas)
    for (const QEvent::Type tipo : {QEvent::KeyPress, QEvent::KeyRelease})
      QCoreApplication::postEvent(janela, new QKeyEvent(tipo, t.Codigo, Qt::NoModifier, t.Texto));
}

void TeclasChegam(QWidget& janela, const std::vector<TTeclaDigitada>& teclas) {
  TeclasChegam(janela.windowHandle(), teclas);
}

void Digita(QWidget* campo, const QString& texto) {
  for (const QChar c : texto) {
    if (c.unicode() < 128) {
      QTest::keyClick(campo, c.toLatin1());
      continue;
    }
    QKeyEvent pressiona(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QKeyEvent solta(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(campo, &pressiona);
    QApplication::sendEvent(campo, &solta);
  }
  Processa(1);
}

void Enter(QWidget* campo) {
  QTest::keyClick(campo, Qt::Key_Return);
  Processa();
}

void Tecla(QWidget* alvo, int tecla, Qt::KeyboardModifiers mod) {
  QTest::keyClick(alvo, static_cast<Qt::Key>(tecla), mod);
  Processa();
}

bool TCaixa::Mostrou(const std::string& texto) const {
  for (const TMensagem& m : Mensagens)
    if (m.Texto.find(texto) != std::string::npos) return true;
  // The screen's texts break lines with LF, whichever breaks the text
  // looked for has.
  const std::string naTela = TextoNaTela(texto).toStdString();
  // Breaks may differ between the text looked for and the one shown, so three comparisons are
  // made: a dialog with LF is found by a text with CR through the replaced copy.
  for (const std::vector<std::string>* telas : {&Dialogos, &Avisos})
    for (const std::string& d : *telas)
      if (QString::fromStdString(d).replace('\n', '\r').toStdString().find(texto) != std::string::npos ||
          d.find(texto) != std::string::npos || d.find(naTela) != std::string::npos)
        return true;
  return false;
}

std::string Mensagem(const TfrmVenda& venda) { return venda.lb_produto->text().toStdString(); }

// Runs PreparaCaixa with -prepara put in front of the given keys and returns its status. The
// operator's variables are set just for the call, and Initialize runs again without keys so that
// they do not carry over to what the test does next.
int PreparaComoORun(const std::string& pasta, std::vector<std::string> chaves) {
  setenv("QUORSYS_OPERADOR", "ana", 1);
  setenv("QUORSYS_SENHA", "12", 1);
  chaves.insert(chaves.begin(), "-prepara");
  Application::Initialize(chaves, pasta);
  const int status = PreparaCaixa();
  unsetenv("QUORSYS_OPERADOR");
  unsetenv("QUORSYS_SENHA");
  Application::Initialize({}, pasta);
  return status;
}
