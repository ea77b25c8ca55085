/*
 * Brings a till up and keeps its settings in Ajustes, which the later steps read. The constructor
 * opens the local database first, repairs empty settings, takes the till number from PARAMETROS
 * and reads that till's row. It then reserves the number at the back office, prepares the fuel
 * station's parameters, and loads payment forms and remaining settings. Only a failure in the
 * local database steps ends the program; later ones leave the till running with what it has.
 * Afterwards the same object hands the sale screens a bundle of data and callbacks, and answers
 * small lookups through one shared query.
 */
#include "app/modulo.h"

#include <QLabel>

#include <algorithm>

#include "app/Aplicacao.h"
#include "app/ArquivoLog.h"
#include "app/BaseRemota.h"
#include "app/CaixaUnico.h"
#include "app/ConfiguracaoLocal.h"
#include "app/Dialogos.h"
#include "app/Entities.h"
#include "app/Estado.h"
#include "app/FireDacFirebirdConnection.h"
#include "app/Ganchos.h"
#include "app/PassoRemoto.h"
#include "app/msg_operador.h"
#include "app/UDialog.h"
#include "app/funcoes.h"
#include "fiscal/nfe/VexoNFe.h"
#include "fiscal/nfe/danfe/VexoNFeDANFEFR.h"
#include "sat/VexoSAT.h"
#include "sat/extrato/VexoSATExtratoFortesFr.h"

namespace {

// This till's PARAMETROS row, read once for the many settings start-up
// copies from it; like the one-value lookups, a missing row or a null reads
// as 0 or empty.
class TLinhaCaixa {
public:
  // The query runs once here and stays open on its row, so every later read comes from the same
  // snapshot and costs no further round trip.
  TLinhaCaixa(TConnection& conexao, int caixa)
      : FQuery(&conexao, "SELECT * FROM PARAMETROS WHERE COD_CAIXA = :cod") {
    FQuery.ParamByName("cod").SetInteger(caixa);
    FQuery.Open();
  }
  int Inteiro(const std::string& coluna) const { return static_cast<int>(Valor(coluna).AsInteger()); }
  std::string Texto(const std::string& coluna) const { return Valor(coluna).AsString(); }

private:
  // The empty test must come before FieldByName: without a row there is no value to fetch, and the
  // null Variant returned instead is what turns into 0 or an empty text.
  Variant Valor(const std::string& coluna) const {
    return FQuery.IsEmpty() ? Variant() : FQuery.FieldByName(coluna).Value();
  }
  TQuery FQuery;
};

// The settings of the screens from the till's row.
TParametrosCaixa ParametrosDaLinha(const TLinhaCaixa& caixa) {
  // Each member bears the name of its column and takes the raw value, so the meaning of 0 and 1 is
  // left to whoever reads it. A new screen setting needs its own line here, or it keeps the
  // struct's initial value.
  TParametrosCaixa p;
  p.ATIVA_N_FISCAL = caixa.Inteiro("ATIVA_N_FISCAL");
  p.ATIVA_PRE_VENDA = caixa.Inteiro("ATIVA_PRE_VENDA");
  p.BALANCA_PUXA_PESO = caixa.Inteiro("BALANCA_PUXA_PESO");
  p.CONFERE_CASA_DECIMAL = caixa.Inteiro("CONFERE_CASA_DECIMAL");
  p.ENVIA_EST = caixa.Inteiro("ENVIA_EST");
  p.GAVETA_TIPO = caixa.Inteiro("GAVETA_TIPO");
  p.HAB_2V_SANGRIA = caixa.Inteiro("HAB_2V_SANGRIA");
  p.IDENTIFICA_VENDEDOR = caixa.Inteiro("IDENTIFICA_VENDEDOR");
  p.IMP_ENC = caixa.Inteiro("IMP_ENC");
  p.IMP_PRODUTOS = caixa.Inteiro("IMP_PRODUTOS");
  p.IMPRESSORA_TIPO = caixa.Inteiro("IMPRESSORA_TIPO");
  p.LIMITE_PRECO = caixa.Inteiro("LIMITE_PRECO");
  p.MOSTRA_BALAO_PRODUTO = caixa.Inteiro("MOSTRA_BALAO_PRODUTO");
  p.NFCE_GERAR_PDF = caixa.Inteiro("NFCE_GERAR_PDF");
  p.NFCE_MOSTRAPREVIEW_DANFE = caixa.Inteiro("NFCE_MOSTRAPREVIEW_DANFE");
  p.NFCE_SAT = caixa.Inteiro("NFCE_SAT");
  p.NFCE_SERIE = caixa.Inteiro("NFCE_SERIE");
  p.NFCE_TIPO_DANFE = caixa.Inteiro("NFCE_TIPO_DANFE");
  p.PERGUNTA_DELIVERY = caixa.Inteiro("PERGUNTA_DELIVERY");
  p.PERGUNTA_EMAIL = caixa.Inteiro("PERGUNTA_EMAIL");
  p.PERGUNTA_IMPRESSAO = caixa.Inteiro("PERGUNTA_IMPRESSAO");
  p.PERGUNTA_PLACA = caixa.Inteiro("PERGUNTA_PLACA");
  p.PERGUNTAR_NFCE = caixa.Inteiro("PERGUNTAR_NFCE");
  p.QTD_VIAS_FECHAMENTO = caixa.Inteiro("QTD_VIAS_FECHAMENTO");
  p.SOLICITA_DES = caixa.Inteiro("SOLICITA_DES");
  p.TIPO_Z = caixa.Inteiro("TIPO_Z");
  p.IMPRESSORA_MODELO = caixa.Texto("IMPRESSORA_MODELO");
  p.MODULO_TIPO = caixa.Texto("MODULO_TIPO");
  p.NFCE_PASTA_CANCELADAS = caixa.Texto("NFCE_PASTA_CANCELADAS");
  p.NFCE_PASTA_CONTINGENCIAS = caixa.Texto("NFCE_PASTA_CONTINGENCIAS");
  p.NFCE_PASTA_PDF = caixa.Texto("NFCE_PASTA_PDF");
  p.NFCE_PASTA_TRANSMITIDAS = caixa.Texto("NFCE_PASTA_TRANSMITIDAS");
  p.NFCE_PASTA_VALIDADAS = caixa.Texto("NFCE_PASTA_VALIDADAS");
  p.NFCE_PATHSALVAR = caixa.Texto("NFCE_PATHSALVAR");
  p.PASTA_XML_COMPROVANTES = caixa.Texto("PASTA_XML_COMPROVANTES");
  p.TEXTO_RODAPE = caixa.Texto("TEXTO_RODAPE");
  return p;
}

}  // namespace

// Queries the row afresh, for use after the settings have changed; start-up calls
// ParametrosDaLinha on the row it already holds.
TParametrosCaixa LeParametrosCaixa(TConnection& banco, int caixa) { return ParametrosDaLinha(TLinhaCaixa(banco, caixa)); }

// Gathers what a sale needs into one object. Its callbacks capture this module, and it holds
// pointers to the module's connection and station parameters, so it must not outlive the module.
TCaixaDaVenda Tfrmmodulo::CaixaDaVenda() {
  TCaixaDaVenda caixa(Conexao_pdv, Fiscais, FConfiguracaoNFCe, Ajustes, tbForma_Pgto);
  // The back office's parameters are passed as a function rather than a value, so each use reads
  // the current server and path from the database.
  caixa.Retaguarda = {&Conexao_server, [this] { return ParametrosRetaguarda(); }, [this] { AbreRetaguarda(); },
                      ConfereNumeroCaixa, RetaguardaFora};
  caixa.Posto = &ParametrosPosto;
  caixa.Contingencia = JanelaContingencia;
  caixa.PedidoDoModulo = PedidoDoModulo;
  // Besides answering yes or no, a successful call records the supervisor's code in Ajustes.
  caixa.GerenteLiberou = [this](const std::string& senha, const std::string& nivel) {
    return GerenteLiberou(senha, nivel);
  };
  caixa.CarregaEmitente = [this] { return CarregaDadosEmitente(); };
  caixa.RelerParametros = [this] { LerParametrosTelas(); };
  caixa.TrocaImpressora = [this](int tipo) { TrocaImpressora(tipo); };
  caixa.LeColunaConsulta = [this] { LeColunaConsultaProdutos(); };
  caixa.EnviarEmail = [this](const std::string& titulo, const std::string& corpo, const std::string& anexo,
                             const std::string& email) { return EnviarFEmail(titulo, corpo, anexo, email); };
  caixa.Impressao = Impressao;
  return caixa;
}

// Decides between Firebird and MySQL from the shape of the path. "c:\dados\loja.fdb" passes on its
// first two letters and "/dados/loja.fdb" on its slash and extension; "loja" or an empty path
// fails both tests and is taken as a MySQL database name.
bool RetaguardaFirebird(const std::string& caminho) {
  return UpperCase(caminho.substr(0, 2)) == "C:" || (StartsStr("/", caminho) && SameText(ExtractFileExt(caminho), ".fdb"));
}

Tfrmmodulo::Tfrmmodulo() {
  // The global pointer is set before any other step, so code that reaches the module through it
  // during start-up finds this object.
  frmmodulo = this;
  LigaComponentesFiscais();
  // Nothing more can be read after these fail: the program ends.
  try {
    // After a failure here the constructor still returns normally: the object exists, but none of
    // the later reads have run.
    ConectaBancoLocal();
  } catch (const std::exception& e) {
    FalhaBancoLocal(e.what());
    return;
  }
  // A separate block from the connection, so that the message can say the database opened but its
  // settings could not be read or written.
  try {
    NormalizaParametros();
    LerParametrosCaixa();
  } catch (const std::exception& e) {
    FalhaBancoLocal("Banco de dados local " + Conexao_pdv.Params().Database +
                    ": as configurações do caixa não puderam ser lidas ou gravadas (" + e.what() + ").");
    return;
  }
  // Their failures are logged; a log that cannot be written gets the
  // standard error message and start-up goes on.
  Application::Protect([this] { IniciaRetaguarda(); });
  // Protected separately from the back office, so an error escaping one does not keep the other
  // from running.
  Application::Protect([this] { PreparaPosto(); });
  // The order matters: LerConfig sets TEFTecBan and LerParametrosRestantes may switch it off
  // again. The first failure skips the steps left in this block, and the till goes on with the
  // values already in Ajustes.
  try {
    CarregaFormas();
    LerConfig();
    LerParametrosRestantes();
    LerConfiguracaoLocal();
    CarregaDadosEmitente();
  } catch (const std::exception& e) {
    Application::HandleException(e);
  }
}

Tfrmmodulo::~Tfrmmodulo() {
  LiberaNumeroCaixa();
  // Cleared only if it still points here, so that destroying an older module does not wipe out the
  // pointer to a newer one.
  if (frmmodulo == this) frmmodulo = nullptr;
}

// Closing first lets the method be called again on an open connection. Ajustes.Firebird has to be
// set before the open, because it chooses which local database is used.
void Tfrmmodulo::ConectaBancoLocal() {
  Conexao_pdv.Close();
  Ajustes.Firebird = UsaFirebirdLocal();
  ConfiguracaoLocal::AbreBancoLocal(Conexao_pdv, ConfiguracaoLocal::BancoLocal(Ajustes.Firebird));
}

// The one message of a local database the till cannot work with, its real
// cause in the log (run from the terminal, the message itself goes there),
// and the end of the program with a failure status.
void Tfrmmodulo::FalhaBancoLocal(const std::string& causa) {
  // A log that cannot be written is ignored on purpose: the operator must still get the message
  // and the program must still end.
  if (!Dialogos::ModoTexto()) try {
      LogPDV("Não foi possível conectar ao banco de dados local! " + causa);
    } catch (const std::exception&) {
    }
  KDialog("Não foi possível conectar ao banco de dados local!\r\n" + causa + "\r\n O sistema será finalizado!",
          "QuorSys", tdtErro, false, 0);
  Application::SetExitCode(1);
  Application::Terminate();
}

namespace {

// The columns that name the back office's and the fuel station's servers:
// a "1" there would send the till looking for a server called "1", so an
// empty setting stays empty (no server: no connection is tried).
bool ColunaDeServidor(const std::string& coluna) {
  return SameText(coluna, "BANCO_HOST") || SameText(coluna, "BANCO_CAMINHO_BASE") || SameText(coluna, "HOST_POSTO");
}

// What an empty setting of a till row gets: 1 ("1" for a text), or nothing
// for a server.
void ValorPadrao(TParam& p, const TField& campo) {
  // The server columns are tested before the types; tested later, they would be caught as texts
  // and receive "1". Blobs count as texts here.
  if (ColunaDeServidor(campo.FieldName()))
    p.SetString("");
  else if (campo.DataType() == TFieldType::ftString || campo.DataType() == TFieldType::ftBlob)
    p.SetString("1");
  else
    p.SetInteger(1);
}

}  // namespace

// Builds the insert from the columns the table really has, so it needs no change when a column is
// added. With columns A and B it sends "insert into parametros (A, B) values (:v0, :v1)".
// COD_CAIXA gets 1 like the other settings, which makes a new database till 1.
void InsereLinhaCaixa(TConnection& conexao) {
  TQuery q(&conexao, "select * from parametros");
  q.Open();
  std::string colunas, valores;
  for (int i = 0; i < q.FieldCount(); ++i) {
    // Column names cannot be bound as parameters, so they go into the text through
    // CheckIdentifier; the values are always bound.
    colunas += (i ? ", " : "") + CheckIdentifier(q.Fields(i).FieldName());
    valores += (i ? ", :v" : ":v") + IntToStr(i);
  }
  TQuery grava(&conexao, "insert into parametros (" + colunas + ") values (" + valores + ")");
  // The same index names the parameter and picks the column, which keeps each default matched to
  // its column's type.
  for (int i = 0; i < q.FieldCount(); ++i) ValorPadrao(grava.ParamByName("v" + IntToStr(i)), q.Fields(i));
  grava.ExecSQL();
}

// The settings tables as start-up expects them: the shop's defaults for
// tables, kitchen printer and stock display applied once per database, no
// empty setting in the first till row (a new database gets a row of 1s
// without servers), and every user with a login name and a state.
void Tfrmmodulo::NormalizaParametros() {
  // The mark is written after the update. If the update fails, the mark stays absent and the
  // defaults are tried again at the next start.
  if (!LerParametro("PARAMETROS_PADROES", "B", false).AsBoolean()) {
    Conexao_pdv.ExecSQL("update parametros set habilita_mesa = 1, habilita_imp_coz = 1, exibe_estq_venda = 1;");
    GravarParametro("PARAMETROS_PADROES", "B", true);
  }

  // Read after the defaults above, so columns they have just filled no longer count as empty.
  TQuery q(&Conexao_pdv, "select * from parametros");
  q.Open();
  TQuery grava(&Conexao_pdv);
  if (q.IsEmpty()) {
    InsereLinhaCaixa(Conexao_pdv);
  } else {
    std::string sets;
    // Parameters carry the field's index, not a running count. If only fields 2 and 5 are null,
    // the text holds :v2 and :v5, and the binding loop below, which makes the same null test,
    // finds exactly those two.
    for (int i = 0; i < q.FieldCount(); ++i)
      if (q.Fields(i).IsNull()) sets += (sets.empty() ? "" : ", ") + CheckIdentifier(q.Fields(i).FieldName()) + " = :v" + IntToStr(i);
    if (!sets.empty()) {
      // The first row alone: its key and its till. Rows of an older table
      // all got the same key when the column was added.
      const std::string identifica[] = {Entidade("PARAMETROS").Chave, "COD_CAIXA"};
      // A null needs "is null", since "= :x" never matches one in SQL. With a key of 4 and no till
      // number the result is the key's column "= :" its name, joined by "and" to "COD_CAIXA is
      // null". The old values are compared, so the same statement can fill COD_CAIXA.
      std::string onde;
      for (const std::string& coluna : identifica)
        onde += (onde.empty() ? " where " : " and ") + coluna +
                (q.FieldByName(coluna).IsNull() ? " is null" : " = :" + coluna);
      grava.SetSQL("update parametros set " + sets + onde);
      for (int i = 0; i < q.FieldCount(); ++i)
        if (q.Fields(i).IsNull()) ValorPadrao(grava.ParamByName("v" + IntToStr(i)), q.Fields(i));
      // Only the columns compared by value have a parameter in the text, so the null ones are
      // skipped here too.
      for (const std::string& coluna : identifica)
        if (!q.FieldByName(coluna).IsNull()) grava.ParamByName(coluna) = q.FieldByName(coluna).Value();
      grava.ExecSQL();
    }
  }

  Conexao_pdv.ExecSQL("update adm set info4 = info1 where info4 is null");
  // GerenteLiberou accepts only users whose SITUACAO is 1, so one left null could never authorise
  // anything.
  Conexao_pdv.ExecSQL("update adm set situacao = 1 where situacao is null");
}

// Must run before anything that uses Ajustes.Caixa: the number reservation, the payment forms and
// LerParametrosRestantes all depend on it. The number is that of the first row PARAMETROS returns,
// and the settings then come from the row with that number.
void Tfrmmodulo::LerParametrosCaixa() {
  Ajustes.Caixa = static_cast<int>(RetornaCampoTabela("COD_CAIXA", "PARAMETROS").AsInteger());
  Ajustes.Serie = "CX" + Zerar(IntToStr(Ajustes.Caixa), 3);
  const TLinhaCaixa caixa(Conexao_pdv, Ajustes.Caixa);

  // A number other than 0 or 1 leaves the printer type as it was.
  switch (caixa.Inteiro("IMPRESSORA_TIPO")) {
    case 0: Ajustes.Impressora.Tipo = SemImpressora; break;
    case 1: Ajustes.Impressora.Tipo = NaoFiscal; break;
    default: break;
  }
  Ajustes.Impressora.Serial = ConfiguracaoLocal::Ler("Impressora", "Serial");
  // A text that is not a number gives the standard pause, and a negative one is raised to zero:
  // "abc" becomes kPausaImpressoraPadrao, "-5" becomes 0.
  Ajustes.Impressora.Pausa =
      std::max(0, StrToIntDef(ConfiguracaoLocal::Ler("Impressora", "Pausa"), kPausaImpressoraPadrao));
  Ajustes.Impressora.Porta = caixa.Texto("IMPRESSORA_PORTA");
  Ajustes.PortaCozinha = caixa.Texto("IMPRESSORA_COZINHA_PORTA");
  Ajustes.PortaGaveta = caixa.Texto("GAVETA_PORTA");
  switch (caixa.Inteiro("GAVETA_TIPO")) {
    case 0: Ajustes.Gaveta = SemGaveta; break;
    case 1: Ajustes.Gaveta = GavImpNaoFiscal; break;
    default: break;
  }
  iForcaLogin = caixa.Inteiro("CAIXA_ALOGIN");
  Ajustes.CopiasDanfe = caixa.Inteiro("DANFE_COPIAS");
  Ajustes.IdentificaCodCupom = caixa.Inteiro("SOLICITA_ID_CUPOM");
  // In these comparisons 0 means yes. A missing row also reads as 0 and so turns them on, while a
  // null that NormalizaParametros filled with 1 counts as no.
  Ajustes.BloqueiaEstoqueNegativo = caixa.Inteiro("BLOCK_ESTQ_NEG") == 0;
  Ajustes.FechamentoAgrupaVendedor = caixa.Inteiro("FECHAMENTO_AGRUPARVENDEDOR") == 0;
  Ajustes.ExibirEstoque = caixa.Inteiro("EXIBE_ESTQ_VENDA") == 0;
  Ajustes.Web = caixa.Inteiro("WEB") == 0;
  Ajustes.DescontoAcrescimo = caixa.Texto("DESC_ACRES");
  Ajustes.Posto = caixa.Inteiro("HAB_POSTO") == 0;
  Ajustes.ImprimeFechamento = caixa.Inteiro("IMP_FECHAMENTO") == 0;
  switch (caixa.Inteiro("TIPODANFENFCE")) {
    case 1: Ajustes.TipoDanfe = " TM-T20"; break;
    case 2: Ajustes.TipoDanfe = " 48mm"; break;
    case 3: Ajustes.TipoDanfe = " EH"; break;
    case 4: Ajustes.TipoDanfe = "[Reduzida]"; break;
    default: Ajustes.TipoDanfe = ""; break;
  }
  Ajustes.Touch = caixa.Inteiro("HAB_TOUCH") == 0;
  // Uses the row already in hand, so the screens' settings and the ones above come from the same
  // read.
  Ajustes.Parametros = ParametrosDaLinha(caixa);

  // The scale: a failure here leaves the till without it.
  try {
    const int modelo = caixa.Inteiro("BALANCA_MODELO");
    const int velocidade = caixa.Inteiro("BALANCA_VELOCIDADE");
    const std::string porta = caixa.Texto("BALANCA_PORTA");
    // The hook may be unset. When it is set it is called even for model 0, so it also learns that
    // there is no scale.
    if (Ganchos.ConfigurarBalanca) Ganchos.ConfigurarBalanca(modelo, velocidade, porta);
    // Without a scale the timeout is not read and TempoBalanca keeps its value.
    if (modelo != 0) Ajustes.TempoBalanca = caixa.Inteiro("BALANCA_TIMEOUT");
  } catch (const std::exception&) {
    // A scale that cannot be set up leaves the till selling without it.
  }
}

// Reads the server and path anew at each call. No value means that this till has no back office,
// which callers treat as a normal case and not as an error.
std::optional<TConnectionParams> Tfrmmodulo::ParametrosRetaguarda() {
  qr_parametros.Open();
  const std::string caminho = qr_parametros.FieldByName("BANCO_CAMINHO_BASE").AsString();
  const std::string servidor = qr_parametros.FieldByName("BANCO_HOST").AsString();
  qr_parametros.Close();
  // One of the two is enough: a Firebird path may stand without a server name.
  if (Trim(caminho).empty() && Trim(servidor).empty()) return std::nullopt;
  TConnectionParams p;
  if (RetaguardaFirebird(caminho)) {
    p.Dialect = TSqlDialect::sdFirebird;
    p.Server = servidor;
    p.Database = caminho;
    p.UserName = ConfiguracaoLocal::Ler("Retaguarda", "UsuarioFirebird", "SYSDBA");
    p.Password = ConfiguracaoLocal::Ler("Retaguarda", "SenhaFirebird");
    ConfiguracaoLocal::LeTempos("Retaguarda", p);
  } else {
    p = ConfiguracaoLocal::BancoMySQL("Retaguarda", servidor, caminho);
  }
  return p;
}

// Lets connection errors through to the caller. Because the old connection is closed first, a till
// whose back office setting was emptied ends up disconnected.
void Tfrmmodulo::AbreRetaguarda() {
  Conexao_server.Close();
  // A till without a back office tries no connection.
  const std::optional<TConnectionParams> p = ParametrosRetaguarda();
  if (!p) return;
  Conexao_server.Open(*p);
  // Runs on the connection just opened, since the till's number is checked against the back office
  // itself.
  ConfereCaixaUnico(Conexao_server, Ajustes.Caixa);
}

// Never lets a standard exception out. With falha given, the reason goes there and nothing is
// logged; without it, the reason goes to the log. On success falha is left untouched.
void Tfrmmodulo::ConectaRetaguarda(std::string* falha) {
  try {
    AbreRetaguarda();
  } catch (const std::exception& e) {
    if (falha)
      *falha = e.what();
    else
      LogPDV(std::string("Não consegui conectar na base do servidor. ") + e.what());
  }
}

// Reserves the till's number on a connection of its own, off the screen, and only then opens the
// module's connection. A failed reservation returns early, so Conexao_server is not opened here.
void Tfrmmodulo::IniciaRetaguarda() {
  const std::optional<TConnectionParams> retaguarda = ParametrosRetaguarda();
  if (!retaguarda) return;
  // Both are declared outside the try because the callbacks below hold references to them: they
  // must outlive the step. The text is kept apart from the window because it can change before the
  // window exists.
  std::unique_ptr<TfrmMsg_Operador> aviso;
  std::string texto = "Aguarde! Conectando à retaguarda...";
  try {
    TPassoRemoto passo(TBaseRemota::Retaguarda, [&aviso, &texto](bool esperando) {
      if (!esperando) {
        aviso->hide();
        aviso.reset();
        return;
      }
      aviso = std::make_unique<TfrmMsg_Operador>();
      aviso->lb_msg->setText(QString::fromStdString(texto));
      aviso->show();
    });
    // The till number and the connection's address are copied into the work, while the window and
    // its text are shared by reference with this method.
    ForaDaTela([servidor = &Conexao_server, caixa = Ajustes.Caixa, &aviso, &texto](const TTrabalhoDoPasso& passo) {
      // A holder of the number that has been silent a while is waited for
      // up to its own bound, whatever this till's TempoLimite: only its
      // answer tells whether it lives.
      ReservaNaRetaguarda(passo.Conexao(*servidor), caixa, [&](std::chrono::milliseconds resta) {
        // The step is extended before the notice changes, so its own limit does not run out while
        // the other holder is being waited for.
        passo.Prolonga(resta);
        // Widgets may be touched only from the interface thread, so the change of text is passed
        // back to it.
        passo.NaTela([&] {
          // The division rounds milliseconds up to whole seconds: 1500 shows 2, 1000 shows 1, and
          // 1 shows 1, so the notice does not say 0 while time remains.
          texto = "Aguarde! O caixa número " + Zerar(IntToStr(caixa), 3) +
                  " consta aberto em outro computador que não responde. Aguardando a retaguarda dizer se ele "
                  "ainda está ligado (até " + IntToStr((resta.count() + 999) / 1000) + " segundos)...";
          // If the window is not up yet, the new text waits in texto and is used when the window
          // is created.
          if (aviso) aviso->lb_msg->setText(QString::fromStdString(texto));
        });
      });
    });
  } catch (const ECaixaEmUso& e) {
    // A number in use is not a connection failure: it goes to RecusaCaixa with its own exception,
    // and no attempt to connect follows.
    RecusaCaixa(Ajustes.Caixa, e);
    return;
  } catch (const EMissingTables& e) {
    // The till goes on without its back office, as without a server that
    // answers; told, since only an administrator mends it.
    const std::string mensagem = MensagemTabelasFaltando(e, retaguarda->UserName);
    LogPDV(mensagem + "\r\n" + e.what());
    KDialog(mensagem, "QuorSys", tdtErro, false, 0);
    return;
  } catch (const std::exception& e) {
    LogPDV(std::string("Não consegui conectar na base do servidor. ") + e.what());
    return;
  }
  // It answered a moment ago: the data module's own connection.
  ConectaRetaguarda();
}

// Only fills ParametrosPosto, which the sale bundle points to; no connection is opened here. Any
// station connection still open is closed first, as it may belong to the old host.
void Tfrmmodulo::PreparaPosto() {
  try {
    conexao_posto.Close();
    qr_parametros.Open();
    ParametrosPosto = ConfiguracaoLocal::BancoMySQL("Posto", qr_parametros.FieldByName("HOST_POSTO").AsString(), "f_auto");
    qr_parametros.Close();
  } catch (const std::exception& e) {
    LogPDV(std::string("Não consegui conectar na base do posto. ") + e.what());
  }
}

void Tfrmmodulo::LerFormas() { Ajustes.Formas = LeFormasPorTipo(Conexao_pdv); }

// LerFormas must come first, because LerFormasPagto builds the shown list from Ajustes.Formas.
void Tfrmmodulo::CarregaFormas() {
  LerFormas();
  LerFormasPagto();
}

// Reports its own failure and returns false. The assignment happens only after the list is built,
// so on an error the previous list stays in use.
bool Tfrmmodulo::LerFormasPagto() {
  try {
    tbForma_Pgto = FormasMostradas(Ajustes.Formas, Conexao_pdv, Ajustes.Caixa);
    return true;
  } catch (const std::exception&) {
    ShowMessage("Erro ao carregar formas de pagamento");
    return false;
  }
}

int Tfrmmodulo::tbeFormaparaIntTipo(const std::string& forma) const { return TipoDaForma(tbForma_Pgto, forma); }

// The shop's row comes first: key-value rows never take its code.
void Tfrmmodulo::LerConfig() {
  TQuery q(&Conexao_pdv, "select * from config order by codigo");
  q.Open();
  // An empty table leaves these settings as they were.
  if (q.IsEmpty()) return;
  Ajustes.SenhaDesconto = static_cast<int>(q.FieldByName("SENHA_DESCONTO").AsInteger());
  Ajustes.DescontoMaximo = q.FieldByName("DESCONTO_MAXIMO").AsFloat();
  Ajustes.ComprovanteCrediario = static_cast<int>(q.FieldByName("COMPROVANTE_CREDIARIO").AsInteger());
  Ajustes.ComprovanteCrediarioProduto = static_cast<int>(q.FieldByName("COMPROVANTE_CREDIARIO_PRODUTO").AsInteger());
  Ajustes.TotalizadorRecebimento = q.FieldByName("TOTALIZADOR_NF_RECEBIMENTO").AsString();
  Ajustes.NomeTotalizadorRecebimento = q.FieldByName("NOME_TOTALIZADOR_NF_RECEBIMENTO").AsString();
  Ajustes.IndiceSangria = q.FieldByName("TOTALIZADOR_SANGRIA").AsString();
  Ajustes.IndiceSuprimento = q.FieldByName("TOTALIZADOR_SUPRIMENTO").AsString();
  // In this table 1 means yes, the reverse of the 0 used by the till row's switches.
  Ajustes.MudaQuantidade = q.FieldByName("MUDA_QTDE").AsInteger() == 1;
  Ajustes.MudaUnitario = q.FieldByName("MUDA_UNITARIO").AsInteger() == 1;
  Ajustes.MudaTotal = q.FieldByName("MUDA_TOTAL").AsInteger() == 1;
  // Not final: LerParametrosRestantes clears it when TEF is off for this till.
  Ajustes.TEFTecBan = q.FieldByName("USA_TEF_TECBAN").AsInteger() == 1;
}

void Tfrmmodulo::LerParametrosRestantes() {
  const TLinhaCaixa caixa(Conexao_pdv, Ajustes.Caixa);
  Ajustes.SenhaCancelaItem = caixa.Inteiro("AUTORIZA_CAN_ITEM") == 0;
  Ajustes.SenhaCancelaCupom = caixa.Inteiro("AUTORIZA_CAN_CUPOM") == 0;
  Ajustes.SenhaDescontoAcrescimo = caixa.Inteiro("AUTORIZA_DESC_ACRES") == 0;
  Ajustes.SenhaFechamento = caixa.Inteiro("AUTORIZA_FECHAMENTO") == 0;
  Ajustes.CadastraCrediario = caixa.Inteiro("CADASTRA_CRED") == 0;
  Ajustes.DigitosBalanca = caixa.Inteiro("BALANCA_NDIGITOS");
  Ajustes.LogoHabilitado = caixa.Inteiro("HAB_LOGO") == 0;
  Ajustes.CaminhoLogo = caixa.Texto("CAMINHO_LOGO");
  Ajustes.ModuloExterno = caixa.Inteiro("MODULO_ATIVADO") == 0;
  // Zero gives two decimal places and any other value three, so an empty setting that was filled
  // with 1 gives three.
  Ajustes.CasasDecimais = caixa.Inteiro("CONFERE_CASA_DECIMAL") == 0 ? 2 : 3;
  // The till's switch overrides the shop's: when it is off, the TecBan choice read by LerConfig
  // goes off too. When it is on, that choice stands.
  if (caixa.Inteiro("HAB_TEF") == 0) {
    Ajustes.TEF = true;
  } else {
    Ajustes.TEF = false;
    Ajustes.TEFTecBan = false;
  }
  // Only the first character counts, and an empty text means no.
  Ajustes.EmailFechamento = StartsStr("1", caixa.Texto("EMAIL_OP"));
  femail_strDest = caixa.Texto("EMAIL_ENDREC");
}

// These come from the local configuration and not from the database. Only the exact text "1" turns
// the first two on; an absent entry counts as "0".
void Tfrmmodulo::LerConfiguracaoLocal() {
  Ajustes.PermiteOS = ConfiguracaoLocal::Ler("Retaguarda", "OrdensServico", "0") == "1";
  Ajustes.PermiteDAV = ConfiguracaoLocal::Ler("Retaguarda", "ImprimeDAV", "0") == "1";
  Ajustes.Ramo = ConfiguracaoLocal::Ler("Posto", "Ramo");
}

// Refreshes the screens' settings only. Values copied elsewhere in Ajustes at start-up, such as
// CasasDecimais or TipoDanfe, keep what they had.
void Tfrmmodulo::LerParametrosTelas() {
  Ajustes.Parametros = LeParametrosCaixa(Conexao_pdv, Ajustes.Caixa);
  FConfiguracaoNFCe.Esquece();  // the NF-e component's settings are read again at their next use
}

void Tfrmmodulo::TrocaImpressora(int tipo) {
  // A number outside the enumeration is not cast, so the type in use stays, although the number is
  // still stored below.
  if (tipo >= SemImpressora && tipo <= Fiscal) Ajustes.Impressora.Tipo = static_cast<TImpressora>(tipo);
  TQuery q(&Conexao_pdv, "update parametros set IMPRESSORA_TIPO = :TIPO");
  q.ParamByName("TIPO").SetInteger(tipo);
  q.ExecSQL();
  // Re-read after the update, so that the screens' copy of IMPRESSORA_TIPO agrees with the
  // database.
  LerParametrosTelas();
}

void Tfrmmodulo::LeColunaConsultaProdutos() {
  Ajustes.ColunaConsultaProdutos = static_cast<int>(LerParametro("COLUNA_CONSULTA_PRODUTOS", "I", 0).AsInteger());
}

int Tfrmmodulo::NumeroNFCe() { return NumeroNFCeDoCaixa(Conexao_pdv, Ajustes.Caixa); }

// Returns the first row's value without any filter, or null from an empty table. QConsulta is
// shared by the lookups here, so the value is taken out and the query closed before returning.
Variant Tfrmmodulo::RetornaCampoTabela(const std::string& CampoRetorno, const std::string& TABELA) {
  QConsulta.SetSQL("SELECT " + CheckIdentifier(CampoRetorno) + " FROM " + CheckIdentifier(TABELA));
  QConsulta.Open();
  Variant valor = QConsulta.IsEmpty() ? Variant() : QConsulta.Fields(0).Value();
  QConsulta.Close();
  return valor;
}

namespace {

// Table and column names become part of the SQL text and so pass through CheckIdentifier; the
// key's value is bound.
Variant ValorDaChave(TQuery& q, const std::string& campo, const std::string& tabela, int valor, const std::string& chave) {
  q.SetSQL("SELECT " + CheckIdentifier(campo) + " FROM " + CheckIdentifier(tabela) + " WHERE " +
           CheckIdentifier(chave) + " = :cod");
  q.ParamByName("cod").SetInteger(valor);
  q.Open();
  Variant v = q.IsEmpty() ? Variant() : q.Fields(0).Value();
  q.Close();
  return v;
}

}  // namespace

// A missing row and a null both come back as 0, so a caller cannot tell them from a stored 0. The
// text version does the same with an empty string.
int Tfrmmodulo::RetornaIntegerTabela(const std::string& CampoRetorno, const std::string& TABELA, int ValorChave,
                                     const std::string& Campochave) {
  return static_cast<int>(ValorDaChave(QConsulta, CampoRetorno, TABELA, ValorChave, Campochave).AsInteger());
}

std::string Tfrmmodulo::RetornaStringTabela(const std::string& CampoRetorno, const std::string& TABELA,
                                            int ValorChave, const std::string& Campochave) {
  return ValorDaChave(QConsulta, CampoRetorno, TABELA, ValorChave, Campochave).AsString();
}

// The level must match exactly: a user of another level is refused even with the right password,
// and so is one who is not active.
bool Tfrmmodulo::GerenteLiberou(const std::string& senha, const std::string& nivel) {
  QConsulta.SetSQL("SELECT CODIGO,INFO2 FROM ADM WHERE INFO3 = :NIVEL AND INFO2 = :SENHA AND SITUACAO = 1");
  QConsulta.ParamByName("NIVEL").SetString(nivel);
  QConsulta.ParamByName("SENHA").SetString(senha);
  QConsulta.Open();
  const bool liberou = !QConsulta.IsEmpty();
  // A refusal leaves the previous supervisor's code in place, so the code is meaningful only after
  // a true result.
  if (liberou) Ajustes.Supervisor = static_cast<int>(QConsulta.FieldByName("CODIGO").AsInteger());
  QConsulta.Close();
  return liberou;
}

// Without an issuer in the database the one already in Ajustes is kept and the result is false.
bool Tfrmmodulo::CarregaDadosEmitente() {
  const std::optional<TEmitenteCaixa> e = LeEmitente(Conexao_pdv);
  if (e) Ajustes.Emitente = *e;
  return e.has_value();
}
