/*
 * Links the till to an order program that runs beside it and talks through files. A 500 ms timer
 * looks for one command file at a time, has it carried out on the database, the printers or the
 * sale screen, and writes an answer file under the same id. Failures travel as exceptions up to
 * the dispatcher, which turns them into "ERRO" answers. The other half writes the catalogue as
 * text files and keeps the order counters. The busy flag and the active flag decide whether a tick
 * may run and whether the timer starts again after a command.
 */
#include "sale/ModuloExterno.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "app/Aplicacao.h"
#include "app/ArquivoLog.h"
#include "app/BaixaEstoque.h"
#include "app/Entities.h"
#include "app/Ganchos.h"
#include "app/ImpressaoRelatorio.h"
#include "app/funcoes.h"
#include "fiscal/base/StrUtilsEx.h"
#include "fiscal/base/VexoUtil.h"
#include "fiscal/nfe/VexoNFe.h"
#include "platform/CodePages.h"
#include "platform/DateUtils.h"
#include "platform/Process.h"
#include "platform/db/Database.h"
#include "platform/desktop/Desktop.h"
#include "report/RelDocumento.h"
#include "report/Relatorio.h"
#include "sale/ArquivosEnvio.h"
#include "sale/ArquivosModulo.h"
#include "sale/Cozinha.h"
#include "sale/UFuncoes.h"
#include "sale/VendaAberta.h"

namespace fs = std::filesystem;
using namespace ArquivosModulo;

namespace {

// The module's program, in its own folder: beside it, under the folder's
// name, it could not be.
std::string ProgramaModulo(const std::string& nome) { return PastaModulo() + nome + "_module"; }

// False when the time cannot be read, a vanished file included; `quando` is then of no use. The
// error_code form keeps a file that disappears between two steps from raising.
bool Modificado(const std::string& arquivo, fs::file_time_type& quando) {
  std::error_code erro;
  quando = fs::last_write_time(arquivo, erro);
  return !erro;
}

// ------------------------------------------------------------ exports

// One line of the module's files: every field followed by ";", CR LF. The
// format has no escape: a ";" inside a field becomes "," and a line break a
// blank, so that no field can end a record or start a false one.
std::string Linha(const std::vector<std::string>& campos) {
  // {"7", "A;B"} gives "7;A,B;" and CR LF. The CR LF pair is replaced first so that it becomes one
  // blank; the single CR and LF replacements below would make two of it.
  std::string r;
  for (const std::string& c : campos) {
    std::string campo = FastStringReplace(c, "\r\n", " ");
    std::replace(campo.begin(), campo.end(), ';', ',');
    std::replace(campo.begin(), campo.end(), '\r', ' ');
    std::replace(campo.begin(), campo.end(), '\n', ' ');
    r += campo + ";";
  }
  return r + "\r\n";
}

// Text is UTF-8 until here and is converted once, as the file is written. Callers pass the whole
// content, not a piece to append.
void Exporta(const std::string& nome, const std::string& texto) { GravaArquivo(PastaModulo() + nome, Utf8ToAnsi(texto)); }

// A null column gives an empty field, so a record keeps its number of fields.
std::string Campo(TQuery& q, const char* nome) { return q.FieldByName(nome).IsNull() ? "" : q.FieldByName(nome).AsString(); }

// Reads the current row: the query must stand on one and must have selected preco_venda.
std::string Preco(TQuery& q) { return FloatToStr(q.FieldByName("preco_venda").AsCurrency().ToDouble()); }

// The code point at a position counted from 1; 0 past the end.
char32_t Caractere(const std::u32string& texto, size_t posicao) {
  // `posicao` has to be 1 or more, since it is lowered by one for the index. A barcode shorter
  // than the position gives 0, which matches no letter the callers compare with.
  return posicao <= texto.size() ? texto[posicao - 1] : 0;
}

// rfind from position 0 can only match at the very start, so the rest of the text is not searched.
// Upper and lower case count as different.
bool Comeca(const std::string& texto, const char* prefixo) { return texto.rfind(prefixo, 0) == 0; }

// The price of the product with that barcode; empty when there is none.
std::string PrecoDoCodigo(TConnection& c, const std::string& barra) {
  // With several products under one barcode the first row returned gives the price. The empty
  // result lets the caller choose between "0" and an empty field.
  TQuery q(&c, "select * from estoque where cod_barra = :cod");
  q.ParamByName("cod").SetString(barra);
  q.Open();
  return q.IsEmpty() ? "" : Preco(q);
}

// Groups go to both files, subgroups to Grupos.txt alone. The third field there is the parent:
// empty for a group, the group's code for a subgroup, whose own code gets "99" in front. Subgroup
// "05" of group "003" gives "995;name;3;". Both files are written at the end, so a code that is
// not an integer raises before either is touched.
void ExportaGrupos(TConnection& c) {
  std::string grupos, classes;
  TQuery q(&c, "select * from grupo");
  for (q.Open(); !q.Eof(); q.Next()) {
    const std::string codigo = codgrupotolavrencagrupo(Campo(q, "codigo"));
    grupos += Linha({codigo, Campo(q, "grupo"), ""});
    classes += Linha({codigo, Campo(q, "grupo")});
  }
  q.SetSQL("select * from subgrupo");
  for (q.Open(); !q.Eof(); q.Next())
    grupos += Linha({"99" + codgrupotolavrencagrupo(Campo(q, "codigo")), Campo(q, "subgrupo"),
                     codgrupotolavrencagrupo(Campo(q, "codgrupo"))});
  Exporta("Grupos.txt", grupos);
  Exporta("Classes.txt", classes);
}

// Sorts the products into three files by barcode: the first six characters are the base that the
// sizes of a product share, and what follows tells the size. Products that fit no branch are left
// out. The files are written only after the whole loop.
void ExportaProdutos(TConnection& c) {
  std::string batidos, extras, waffles;
  TQuery q(&c, "select * from estoque where situacao <> 1");
  for (q.Open(); !q.Eof(); q.Next()) {
    const std::string barra = Campo(q, "cod_barra");
    const std::u32string b = Utf8ToUtf32(barra);
    const std::string base = Utf32ToUtf8(b.substr(0, 6));
    // A "G" row gets no line of its own, unless it is named TRIO: its price is the second one on
    // the "M" line. "CSB001M" gives base "CSB001", its own price and that of "CSB001G".
    if ((Comeca(barra, "CSB") || Comeca(barra, "CSC")) &&
        (Caractere(b, 7) == U'M' || Caractere(b, 7) == U'P' || Campo(q, "nome") == "TRIO")) {
      std::string segundo = Preco(q);
      // For "P" both price fields hold the product's own price. The others look up the "G"
      // barcode, and "0" stands in when no such product exists.
      if (Caractere(b, 7) != U'P') {
        segundo = PrecoDoCodigo(c, base + "G");
        if (segundo.empty()) segundo = "0";
      }
      batidos += Linha({base, codgrupotolavrencagrupo(Campo(q, "GRUPO")), Preco(q), segundo});
    } else if (Comeca(barra, "CSE")) {
      // Here the second field is a fixed "0" instead of the product's group.
      extras += Linha({base, "0", "Extra " + Campo(q, "nome"), Preco(q)});
    } else if (Comeca(barra, "CSW") && Caractere(b, 7) == U'T' && Caractere(b, 8) == U'R') {
      // One line per base, made from the "TR" row, with the prices of base + "M1" and base + "M2"
      // after its own. A missing one stays an empty field, not "0" as above.
      waffles += Linha({base, codgrupotolavrencagrupo(Campo(q, "GRUPO")), Preco(q), PrecoDoCodigo(c, base + "M1"),
                        PrecoDoCodigo(c, base + "M2")});
    }
  }
  Exporta("Batidos.txt", batidos);
  Exporta("Extras.txt", extras);
  Exporta("Waffles.txt", waffles);
}

void ExportaFormas(TConnection& c) {
  std::string formas;
  TQuery q(&c, "select * from formas order by tipo, codigo asc");
  for (q.Open(); !q.Eof(); q.Next()) formas += Linha({Campo(q, "forma_pgto"), Campo(q, "tipo")});
  // With no payment forms the earlier Formas.txt stays as it was; the other exports write their
  // file even when it is empty.
  if (!formas.empty()) Exporta("Formas.txt", formas);
}

// ------------------------------------------------------------ stock

template <typename F>
void EmTransacao(TConnection& c, F&& trabalho) {
  // `trabalho` may leave early with a plain return: the transaction is then committed. Only an
  // exception rolls back, and it goes on to the caller. The InTransaction test covers a failed
  // Commit that has already ended the transaction.
  c.StartTransaction();
  try {
    trabalho();
    c.Commit();
  } catch (...) {
    if (c.InTransaction()) c.Rollback();
    throw;
  }
}

// ------------------------------------------------------------ counters

void AtualizaContador(TConnection& c, const char* sql, int num) {
  // The sum is done inside the update, so no stale value read earlier is written back. The
  // statement must have a :num parameter.
  try {
    TQuery q(&c, sql);
    q.ParamByName("num").SetInteger(num);
    q.ExecSQL();
  } catch (const std::exception& e) {
    RegistraNoLog(std::string("Erro ao somar num batidos: ") + e.what());
  }
}

}  // namespace

// ============================================================ paths and counters

std::string PastaComandosModulo() { return PastaModulo() + "Comandos/"; }

// With the counter at 40, `num` 2 takes it to 43. The copy in memory moves on even when the update
// failed and was only logged.
void IncNumPedido_modulo(const TCaixaDaVenda& caixa, int num) {
  AtualizaContador(caixa.Banco(), "update parametros set MODULO_NUMPED = MODULO_NUMPED + :num + 1", num);
  *caixa.PedidoDoModulo += num + 1;
}

void IncNumBatido_modulo(TConnection& c, int num) {
  AtualizaContador(c, "update parametros set MODULO_LAVRENCA_NUMBAT = MODULO_LAVRENCA_NUMBAT + :num", num);
}

// count(*) returns one row even for a sale with no such items or an unknown key, so the result is
// then 0 and no test for an empty query is needed.
int BatidosDaVenda(TConnection& c, const std::string& codigo) {
  TQuery q(&c,
           "select count(*) as n from cupom_item where cod_cupom = :codigo and cancelado = 0 and grade_codbarras like "
           "'CSB%'");
  q.ParamByName("codigo").SetString(codigo);
  q.Open();
  return static_cast<int>(q.FieldByName("n").AsInteger());
}

// Used for a group's own code and for references to it alike, so that "007" and "7" meet as the
// same code in the exported files.
std::string codgrupotolavrencagrupo(const std::string& s) { return IntToStr(Inteiro(s)); }

// ============================================================ exports and stock

void ExportaClientesModulo(TConnection& c) {
  // The order of this list is the order of the fields in the file, which has no heading line;
  // moving a name changes what its reader finds in each position.
  std::string clientes;
  TQuery q(&c, "select * from cliente");
  for (q.Open(); !q.Eof(); q.Next()) {
    std::vector<std::string> campos;
    for (const char* nome : {"codigo", "nome", "cpf", "endereco", "end_num", "complemento", "bairro", "cidade", "cep",
                             "telefone1", "telefone2", "telefone3"})
      campos.push_back(Campo(q, nome));
    clientes += Linha(campos);
  }
  Exporta("Clientes.txt", clientes);
}

// The files are written one after another, not as a unit: when one export raises, those before it
// are already replaced and those after it keep their old content.
void ExportaCatalogoModulo(TConnection& c) {
  ExportaClientesModulo(c);
  ExportaGrupos(c);
  ExportaProdutos(c);
  ExportaFormas(c);
}

void ImprimeDadosCliente(const TCaixaDaVenda& caixa, int codigo) {
  TQuery q(&caixa.Banco(), "select * from cliente where codigo = :codigo");
  q.ParamByName("codigo").SetInteger(codigo);
  q.Open();
  // The variables are set even when the customer does not exist, with empty quoted text, so the
  // template finds all of them. The first name of a pair is the report's, the second the column's:
  // "numero" comes from end_num.
  TRelatorio Impressao;
  Impressao.CarregarModelo(Application::Folder() + "Report/InformacoesCliente.fr3");
  for (const auto& [nome, coluna] : std::initializer_list<std::pair<const char*, const char*>>{
           {"nome", "nome"}, {"cpf", "cpf"}, {"endereco", "endereco"}, {"numero", "end_num"},
           {"complemento", "complemento"}, {"bairro", "bairro"}, {"cidade", "cidade"}, {"cep", "cep"},
           {"telefone1", "telefone1"}, {"telefone2", "telefone2"}, {"telefone3", "telefone3"}})
    Impressao.SetVariavel(nome, TextoCitado(q.IsEmpty() ? "" : Campo(q, coluna)));
  Imprime(Impressao, caixa.Ajustes().Impressora.Porta, "Cliente", Zerar(IntToStr(codigo), 6), "Informações do cliente");
}

// ============================================================ the bridge

struct TModuloExterno::TComando {
  // Id is the part of the file name between "COMANDO" and ".xml"; it also names the answer. Tipo
  // stays -1 until a number has been read, and a command with Erro set is answered with that -1.
  std::string Arquivo, Id, Texto;
  int Tipo = -1;
  std::string Erro;  // not empty: the file is not a command
};

// The timer is created here but runs only from Inicia on. The object name set below is what
// ModuloExterno searches for. The folder is emptied before the first tick can read it, and Protect
// wraps the tick because an exception must not pass through Qt's event loop.
TModuloExterno::TModuloExterno(QObject& dono, TTelaDoModulo& tela, const TCaixaDaVenda& caixa)
    : QObject(&dono), FTela(tela), FCaixa(caixa) {
  setObjectName("ModuloExterno");
  tmrModulo = new QTimer(this);
  tmrModulo->setObjectName("tmrModulo");
  tmrModulo->setInterval(500);
  connect(tmrModulo, &QTimer::timeout, this, [this] { Application::Protect([this] { tmrModuloTimer(); }); });
  DelFilesFromDir(PastaComandosModulo());
}

// The class has no Q_OBJECT macro, so findChild cannot look for its type; the child is found by
// name as a plain QObject and then cast. The cast of a null result is null too.
TModuloExterno* ModuloExterno(QObject& venda) {
  return dynamic_cast<TModuloExterno*>(venda.findChild<QObject*>("ModuloExterno", Qt::FindDirectChildrenOnly));
}

// Does nothing while the till is closed. A program that fails to start is logged and the poll runs
// on regardless. "-nf" is passed for any Fiscal other than 1.
void TModuloExterno::Inicia() {
  const TAjustesVenda& ajustes = FCaixa.Ajustes();
  if (!ajustes.CaixaAberto) return;
  FAtivo = true;
  tmrModulo->start();
  if (!ProcessRunning(ajustes.NomeModulo + "_module")) {
    const std::vector<std::string> parametros =
        ajustes.Fiscal == 1 ? std::vector<std::string>{} : std::vector<std::string>{"-nf"};
    const std::string programa = ProgramaModulo(ajustes.NomeModulo);
    if (RunProgram(programa, parametros, false) != 0) RegistraNoLog("Programa do módulo não iniciado: " + programa);
  }
  TrazParaFrente();
}

void TModuloExterno::TrazParaFrente() {
  const std::string nome = FCaixa.Ajustes().NomeModulo;
  const WindowActivation r = ActivateProcessWindow(FindProcesses(nome + "_module"), "Principal - " + nome + " Module");
  // Logged once while the reason stays the same: on a desktop that never
  // allows it, not after every command.
  if (!r.Done && r.Reason != FSemFrente) RegistraNoLog("Janela do módulo não trazida à frente: " + r.Reason);
  // Stored after a success too, so the next failure is compared with the latest attempt and not
  // with an old one.
  FSemFrente = r.Reason;
}

void TModuloExterno::Encerra() {
  // Cleared before the stop because a command may be under way with the timer already off:
  // tmrModuloTimer reads this flag afterwards and would otherwise start the poll again.
  FAtivo = false;
  tmrModulo->stop();
  KillProcesses(FCaixa.Ajustes().NomeModulo + "_module", 1000);
}

void TModuloExterno::EnviarRespostaModulo(int tipo, const std::string& resposta, const std::string& mensagem,
                                          const std::string& id) {
  // The smart pointer frees the document, and with it the nodes hung below the root.
  // xmlNewTextChild escapes "&" and "<" in the message, which may be any exception's text. The
  // dumped buffer belongs to libxml2 and must go back through xmlFree. The bytes are UTF-8 already
  // and are written without conversion.
  TDocumentoXml doc(xmlNewDoc(BAD_CAST "1.0"));
  xmlNode* raiz = xmlNewNode(nullptr, BAD_CAST NomeRaiz(FCaixa.Ajustes().NomeModulo).c_str());
  xmlDocSetRootElement(doc.get(), raiz);
  xmlNewTextChild(raiz, nullptr, BAD_CAST "tipo", BAD_CAST IntToStr(tipo).c_str());
  xmlNewTextChild(raiz, nullptr, BAD_CAST "resposta", BAD_CAST resposta.c_str());
  xmlNewTextChild(raiz, nullptr, BAD_CAST "mensagem", BAD_CAST mensagem.c_str());
  xmlChar* texto = nullptr;
  int tamanho = 0;
  xmlDocDumpFormatMemoryEnc(doc.get(), &texto, &tamanho, "utf-8", 1);
  const std::string bytes(reinterpret_cast<const char*>(texto), static_cast<size_t>(tamanho));
  xmlFree(texto);
  GravaArquivo(PastaComandosModulo() + "RESPOSTA" + id + ".xml", bytes);
}

bool TModuloExterno::ProximoComando(TComando& comando) {
  const std::string pasta = PastaComandosModulo();
  std::vector<std::string> nomes;
  std::error_code erro;
  // The error_code forms make a missing or unreadable folder look like one without commands,
  // instead of raising at every tick.
  for (fs::directory_iterator i(pasta, erro), fim; !erro && i != fim; i.increment(erro)) {
    const std::string nome = i->path().filename().string();
    if (!i->is_directory(erro) && Comeca(nome, "COMANDO") && SameText(ExtractFileExt(nome), ".xml"))
      nomes.push_back(nome);
  }
  // Sorting the reverse range puts the highest name first. Names compare as text: "COMANDO9.xml"
  // comes before "COMANDO10.xml".
  std::sort(nomes.rbegin(), nomes.rend());
  for (const std::string& nome : nomes) {
    const std::string arquivo = pasta + nome;
    fs::file_time_type escrito, respondido;
    // Its writer still holds it.
    if (IsFileInUse(arquivo)) continue;
    // The file may have gone since the folder was listed. One that is there but whose time cannot
    // be read is left for a later tick.
    if (!Modificado(arquivo, escrito)) {
      if (!FileExists(arquivo)) RegistraNoLog("Erro operacional -1: Arquivo desapereceu.");
      continue;
    }
    // 7 is the length of "COMANDO" and 11 that plus ".xml": the 14 characters of "COMANDO123.xml"
    // leave 3, "123". The filter above guarantees at least 11 characters, so the subtraction
    // cannot wrap; "COMANDO.xml" has an empty id.
    const std::string id = nome.substr(7, nome.size() - 11);
    // Answered after it was written: carried out already (the bridge
    // stopped before removing it).
    if (Modificado(pasta + "RESPOSTA" + id + ".xml", respondido) && respondido > escrito) {
      RegistraNoLog("Comando do módulo já respondido, descartado: " + nome);
      fs::remove(arquivo, erro);
      continue;
    }
    // A fresh object, so nothing of a candidate skipped earlier in the loop remains in Tipo or
    // Erro.
    comando = TComando{arquivo, id};
    TDocumentoXml doc;
    try {
      doc = LeArquivoXml(arquivo);
    } catch (const std::exception& e) {
      // Not whole yet, unless it has not changed for a while.
      if (!ArquivoParado(arquivo, EsperaArquivoIncompletoMs)) continue;
      comando.Erro = std::string("Node não encontrada. ") + e.what();
      return true;
    }
    // The XML is well formed by now, so the file is complete and a wrong root is an error at once,
    // without the waiting time.
    const xmlNode* raiz = nullptr;
    try {
      raiz = Raiz(doc.get(), FCaixa.Ajustes().NomeModulo);
    } catch (const std::exception& e) {
      comando.Erro = e.what();
      return true;
    }
    try {
      const std::string tipo = Trim(TextoDe(raiz, "tipo"));
      const xmlNode* texto = Filho(raiz, "texto");
      comando.Texto = texto ? Texto(texto) : "";
      if (!TryStrToInt(tipo, comando.Tipo)) throw Exception("tipo '" + tipo + "' não é um número");
    } catch (const std::exception& e) {
      // The failed conversion may have changed Tipo, so it is set back. The command is still
      // returned as ready, so that its sender gets an "ERRO" answer.
      comando.Tipo = -1;
      comando.Erro = std::string("Problema na leitura de comando. ") + e.what();
    }
    return true;
  }
  return false;
}

void TModuloExterno::Responde(const TComando& comando, int tipo, const std::string& resposta,
                              const std::string& mensagem) {
  // The answer before the removal: a command still there after its answer
  // is known as carried out. One whose answer cannot be written is removed
  // all the same, so that it is not carried out again.
  try {
    EnviarRespostaModulo(tipo, resposta, mensagem, comando.Id);
  } catch (...) {
    DeleteFile(comando.Arquivo);
    throw;
  }
  DeleteFile(comando.Arquivo);
}

void TModuloExterno::tmrModuloTimer() {
  // The stopped timer alone is not enough: Inicia starts it whatever is under way, and this method
  // can be called directly. A command that shows a screen may let events through meanwhile.
  if (FOcupado) return;
  TComando comando;
  try {
    if (!ProximoComando(comando)) return;
  } catch (const std::exception& e) {
    RegistraNoLog(std::string("Erro Modulo modulo: ") + e.what());
    return;
  }
  FOcupado = true;
  // Read before the stop, so that a tick called by hand while the timer is off does not switch it
  // on.
  const bool ligado = tmrModulo->isActive();
  tmrModulo->stop();
  Cumpre(comando);
  FOcupado = false;
  // On again, unless the sale screen closed meanwhile.
  if (ligado && FAtivo) tmrModulo->start();
}

// Works on a copy of the type, since Executa may change it and the answer carries the changed one.
// An "OK" answer that cannot be written also lands in the catch, where an "ERRO" answer is tried
// under the same id; if that fails too it is only logged.
void TModuloExterno::Cumpre(const TComando& comando) {
  int tipo = comando.Tipo;
  try {
    if (!comando.Erro.empty()) throw Exception(comando.Erro);
    const std::string mensagem = Executa(tipo, comando.Texto, comando.Id);
    // The sale writes its own answer to command 99, so only the command file is removed. The test
    // comes after Executa: a missing order file has turned the type into -1 by then, and that is
    // answered here.
    if (tipo == 99)
      DeleteFile(comando.Arquivo);
    else
      Responde(comando, tipo, "OK", mensagem);
    TrazParaFrente();
  } catch (const std::exception& e) {
    RegistraNoLog(comando.Erro.empty() ? "Erro Modulo modulo: Comando(" + IntToStr(tipo) + ") " + e.what()
                                  : "Erro operacional -1: " + comando.Erro);
    // The reason belongs to the command that failed; left in place it would still be there when
    // the next sale is answered.
    ErroDaVenda.clear();
    try {
      Responde(comando, tipo, "ERRO", e.what());
    } catch (const std::exception& falha) {
      RegistraNoLog(std::string("Erro ao gerar Erro(kkk): ") + falha.what());
    }
  }
}

// ============================================================ the commands

std::string TModuloExterno::Executa(int& tipo, const std::string& texto, const std::string& id) {
  // A return means "OK" with that text as the message, an exception means "ERRO" with its text.
  // Unknown numbers reach the default and are answered "OK" with an empty message.
  switch (tipo) {
    case 0:
      // With any other drawer type nothing is triggered and the answer is still "OK".
      if (const TAjustesVenda& a = FCaixa.Ajustes(); a.Parametros.GAVETA_TIPO == 1) AcionaGavetaNaoFiscal(FCaixa, a);
      return "";
    case 1: {
      FCaixa.ConfigurarNFCe();
      // Only 107 passes; any other status is reported to the module as offline.
      if (StatusGuardado(FCaixa.NFCe()).cStat != 107) throw Exception(Format("Erro de status : '%s'", "SEFAZ OFFLINE"));
      return "";
    }
    // The number is stored before it is returned, so the copy that IncNumPedido_modulo advances
    // starts from what the module was told.
    case 2:
      *FCaixa.PedidoDoModulo = FCaixa.NumeroPedidoModulo();
      return IntToStr(*FCaixa.PedidoDoModulo);
    case 3:
      return IntToStr(FCaixa.NumeroBatidosModulo());
    case 4:
      if (FTela.VendaAberta()) throw Exception("Há uma venda aberta no caixa");
      if (!FTela.Cancela_cupom_fechado(""))
        throw Exception(Format("Erro de cancelamento de cupom : '%s'", "SEFAZ OFFLINE"));
      return "";
    case 5:
      ImprimePedido(id, tipo);
      return "";
    case 6:
      CadastraCliente(id, tipo);
      return "";
    case 7:
      ImprimeDadosCliente(FCaixa, Inteiro(texto));
      return "";
    case 8:
      Fechamento(true);
      return "";
    case 9:
    case 10: {
      // The hooks may be unset; that is told apart from a hook that returns false, which means the
      // text was refused.
      const auto& gancho = tipo == 9 ? Ganchos.SangriaModulo : Ganchos.SuprimentoModulo;
      const char* nome = tipo == 9 ? "Sangria" : "Suprimento";
      if (!gancho) throw Exception(std::string(nome) + " não disponível nesta versão");
      if (!gancho(texto)) throw Exception(std::string(nome) + " não registrada: valor '" + texto + "' recusado");
      return "";
    }
    case 11:
    case 12: {
      if (FTela.VendaAberta()) throw Exception("Há uma venda aberta no caixa");
      // Cancelling takes the order number as sent, reprinting takes the next one: with "41",
      // command 11 looks for order 41 and command 12 for order 42.
      const std::string codigo = PedidoDoModulo(texto, tipo == 11 ? 0 : 1);
      if (tipo == 11 && !FTela.CancelaVendaGravada(codigo))
        throw Exception(Format("Erro de cancelamento de cupom : '%s'", "SEFAZ OFFLINE"));
      // The screen reprints by document number, not by key, so the key found above is turned into
      // `numero` first.
      if (tipo == 12) {
        TQuery q(&FCaixa.Banco(), "select numero from cupom where codigo = :codigo");
        q.ParamByName("codigo").SetString(codigo);
        q.Open();
        if (!FTela.reimprime_cupom_fechado(q.FieldByName("numero").AsString()))
          throw Exception(Format("Erro de reimpressao de cupom : '%s'", "?"));
      }
      return "";
    }
    case 13:
      Fechamento(false);
      return "";
    case 14:
      FTela.Minimiza();
      return "";
    case 15:
      MovimentaEstoque(id, tipo);
      return "";
    case 99:
      FTela.VendaDoModulo(*this, texto, id, tipo);
      return "";
    case 100:
      ExportaCatalogoModulo(FCaixa.Banco());
      return "";
    case 101:
      ExportaClientesModulo(FCaixa.Banco());
      return "";
    default:
      return "";
  }
}

// The key of the sale of module order n + incremento made since the till's
// opening (the combined date and time: a till open across midnight finds it).
std::string TModuloExterno::PedidoDoModulo(const std::string& texto, int incremento) {
  const int pedido = Inteiro(texto) + incremento;
  const TDateTime agora = Now();
  const TDateTime abertura = FCaixa.Ajustes().AberturaCaixa;
  TQuery q(&FCaixa.Banco(),
           "select codigo, numero, data, hora from cupom where data between :datai and :dataf and numped = :num");
  // The query narrows by whole days only; the loop compares the exact times. For a till opened at
  // 20:00 and a command at 01:00 both days are read, a sale at 15:00 before the opening is dropped
  // and one at 00:30 is kept.
  q.ParamByName("datai").SetDateTime(DateOf(abertura));
  q.ParamByName("dataf").SetDateTime(DateOf(agora));
  q.ParamByName("num").SetInteger(pedido);
  std::string codigo, numero;
  TDateTime achada = 0;
  for (q.Open(); !q.Eof(); q.Next()) {
    const TDateTime quando = DateOf(q.FieldByName("data").AsDateTime()) + TimeOf(q.FieldByName("hora").AsDateTime());
    // Among sales with the same order number the latest wins, and of two at the same moment the
    // row read last.
    if (quando < abertura || quando > agora || quando < achada) continue;
    achada = quando;
    codigo = q.FieldByName("codigo").AsString();
    numero = q.FieldByName("numero").AsString();
  }
  if (codigo.empty()) throw Exception("Pedido " + IntToStr(pedido) + " não encontrado nas vendas desde a abertura do caixa");
  RegistraNoLog("Lavrenca - Pedido " + IntToStr(pedido) + " - " + numero + (incremento == 0 ? " Cancelado." : " reimpresso."));
  return codigo;
}

void TModuloExterno::Fechamento(bool bFecharCaixa) {
  // Tested before SobOutraTela, so the sale screen is not hidden for a closing screen that does
  // not exist.
  if (!Ganchos.MostrarCaixaFechamento) throw Exception("Fechamento do caixa não disponível nesta versão");
  FTela.SobOutraTela([bFecharCaixa] { Ganchos.MostrarCaixaFechamento(bFecharCaixa, false); });
}

void TModuloExterno::ImprimePedido(const std::string& id, int& tipo) {
  const std::string arquivo = PastaComandosModulo() + "PED" + id + ".xml";
  // A missing order file is no error: the command ends and is answered "OK" with nothing printed.
  if (!FileExists(arquivo)) return;
  tipo = 5;
  const TDocumentoXml doc = LeArquivoXml(arquivo);
  const std::vector<const xmlNode*> itens = Elementos(Raiz(doc.get(), FCaixa.Ajustes().NomeModulo));
  if (itens.empty()) throw Exception("Pedido sem item: " + arquivo);
  // Only the first item of the file is printed.
  const xmlNode* item = itens.front();
  const std::string tamanho = TextoDe(item, "tamanho");
  const std::string classe = TextoDe(FilhoObrigatorio(item, "batido"), "tipo");
  const std::string frutas = Lista(FilhoObrigatorio(item, "Frutas"), "nome");
  const std::string extras = Lista(FilhoObrigatorio(item, "extras"), "descricao");
  if (tamanho == "X") return;
  const std::string pedido = IntToStr(FCaixa.NumeroPedidoModulo());
  ImprimeTicketCozinha(Application::Folder() + "Report/implavrencaBatido.fr3", {classe, tamanho, frutas, extras, pedido, ""},
                       pedido + "-" + id, PortaCozinha(FCaixa.Ajustes()));
  // Removed after the ticket is printed: when printing raises, the order file stays in place.
  DeleteFile(arquivo);
  EnviarRespostaModulo(5, "REALIZAR", "", id);
}

void TModuloExterno::CadastraCliente(const std::string& id, int& tipo) {
  const std::string arquivo = PastaModulo() + "CLI.xml";
  if (!FileExists(arquivo)) return;
  tipo = 6;
  const TDocumentoXml doc = LeArquivoXml(arquivo);
  const xmlNode* raiz = Raiz(doc.get(), FCaixa.Ajustes().NomeModulo);
  // Pairs of XML element and column. The column names of the insert come only from this fixed
  // table, and the customer's data goes in as parameters, so no text from the file becomes part of
  // the SQL.
  static const std::pair<const char*, const char*> campos[] = {
      {"nome", "NOME"},         {"cpf", "CPF"},       {"cep", "CEP"},       {"endereco", "ENDERECO"},
      {"numero", "END_NUM"},    {"complemento", "COMPLEMENTO"},             {"bairro", "BAIRRO"},
      {"cidade", "CIDADE"},     {"uf", "UF"},         {"telefone1", "TELEFONE1"}, {"telefone2", "TELEFONE2"}};
  std::string colunas = "CODIGO, EMAIL, SITUACAO, EX", valores = ":CODIGO, '', 1, 0";
  for (const auto& [elemento, coluna] : campos) {
    colunas += std::string(", ") + coluna;
    valores += std::string(", :") + coluna;
  }
  TConnection& c = FCaixa.Banco();
  TQuery insere(&c, "insert into cliente (" + colunas + ") values (" + valores + ")");
  for (const auto& [elemento, coluna] : campos) insere.ParamByName(coluna).SetString(TextoDe(raiz, elemento));
  // The highest code is read in the same transaction as the insert that uses it plus one: with 57
  // as the highest, the new customer gets 58. If either step fails nothing is kept and CLI.xml
  // stays, as it is deleted only after the commit.
  EmTransacao(c, [&] {
    TQuery maior(&c, "select max(CODIGO) as codigo from cliente");
    maior.Open();
    insere.ParamByName("CODIGO").SetInteger(maior.FieldByName("codigo").AsInteger() + 1);
    insere.ExecSQL();
  });
  DeleteFile(arquivo);
  EnviarRespostaModulo(6, "REALIZAR", "", id);
}

// Every movement of the file or none: a file that fails stays whole and a
// repeated command writes no line twice. The lines keep the command's id
// and the file's digest, written in the same transaction: when the till
// stopped after writing them and before removing the file, the command that
// comes again with the same file is answered without writing them again.
void TModuloExterno::MovimentaEstoque(const std::string& id, int& tipo) {
  const std::string arquivo = PastaModulo() + "MOVESTQ.xml";
  if (!FileExists(arquivo)) return;
  tipo = 15;
  const TComandoBaixa comando{id, Sha256Arquivo(arquivo)};
  const TDocumentoXml doc = LeArquivoXml(arquivo);
  // The whole file is read into the list before the transaction opens, so a malformed movement
  // raises with nothing written. Product and quantity are taken by position, first and second
  // child, whatever the elements are called.
  std::vector<std::pair<int, double>> movimentos;
  for (const xmlNode* movimento : Elementos(Raiz(doc.get(), FCaixa.Ajustes().NomeModulo))) {
    const std::vector<const xmlNode*> campos = Elementos(movimento);
    if (campos.size() < 2) throw Exception("Movimento de estoque sem produto e quantidade");
    movimentos.emplace_back(Inteiro(Texto(campos[0])), Decimal(Texto(campos[1])));
  }
  TConnection& c = FCaixa.Banco();
  EmTransacao(c, [&] {
    // This return leaves only the lambda: the transaction commits without changes and the file is
    // still deleted below, which finishes the interrupted command.
    if (BaixaDoComandoGravada(c, comando)) {
      RegistraNoLog("Movimentos de estoque do comando " + id + " do módulo já gravados; não foram gravados de novo");
      return;
    }
    // An unknown product is logged and the remaining movements go on; only an exception undoes
    // them all.
    for (const auto& [codigo, qtde] : movimentos)
      if (!GravaBaixaEstoque(c, "codigo", IntToStr(codigo), qtde, comando))
        RegistraNoLog("Movimento de estoque do módulo: produto " + IntToStr(codigo) + " não encontrado");
  });
  DeleteFile(arquivo);
}
