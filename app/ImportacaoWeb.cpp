/*
 * Reads one back-office XML file and writes its records into the till's tables inside a single
 * database transaction. ImportaArquivoWeb loads the document, opens the transaction and hands the
 * root element to TImportacao, which walks the sections in a fixed order; its section methods turn
 * XML text into typed columns and pass them to Grava, which inserts or updates by key. Bad data is
 * signalled by throwing, so one bad value undoes the whole file. TImportacao keeps the current
 * step and record as it goes, and on failure both travel in EImportacaoWeb to LinhasDoErroWeb,
 * which turns them into log lines.
 */
#include "app/ImportacaoWeb.h"

#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "app/ArquivoLog.h"
#include "app/ArquivoXml.h"
#include "app/Entities.h"
#include "fiscal/base/StrUtilsEx.h"
#include "fiscal/base/VexoIBGE.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/DateUtils.h"
#include "platform/Variants.h"
#include "platform/db/Database.h"

// The first child element of that name decides: if it is empty the search stops and `def` is
// returned, even when a later sibling has text. A null node also gives `def`, so the result of
// Filho can be passed in unchecked.
std::string read_xml_field(const xmlNode* node, const std::string& name, const std::string& def) {
  if (!node) return def;
  for (const xmlNode* filho = node->children; filho; filho = filho->next) {
    if (filho->type != XML_ELEMENT_NODE || name != reinterpret_cast<const char*>(filho->name)) continue;
    // xmlNodeGetContent returns a copy the caller must free; the unique_ptr releases it on each
    // way out, including a throw while the string is built.
    std::unique_ptr<xmlChar, decltype(xmlFree)> texto(xmlNodeGetContent(filho), xmlFree);
    const std::string valor = texto ? reinterpret_cast<const char*>(texto.get()) : "";
    return valor.empty() ? def : valor;
  }
  return def;
}

// Works by turning each point into a comma and parsing with the comma as decimal separator: "
// 12.50 " is trimmed, becomes "12,50" and gives 12.5. Text that already has a decimal comma passes
// through unchanged.
double dottocommafloat(const std::string& text) {
  std::string s = Trim(text);
  if (s.empty()) return 0;
  std::replace(s.begin(), s.end(), '.', ',');
  TFormatSettings fs = TFormatSettings::Brazilian();
  fs.DecimalSeparator = ',';
  return StrToFloat(s, fs);
}

// `pasta` must end with its path delimiter, because names are appended to it directly. The last
// name is picked by plain string comparison, so "RECV9.xml" comes after "RECV10.xml". A folder
// that cannot be opened gives the same empty answer as one with no file.
std::string ProximoArquivoWeb(const std::string& pasta) {
  std::vector<std::string> nomes;
  std::unique_ptr<DIR, decltype(&closedir)> dir(opendir(pasta.c_str()), closedir);
  if (!dir) return "";
  while (const dirent* e = readdir(dir.get())) {
    const std::string nome = e->d_name;
    if (nome.rfind("RECV", 0) != 0 || !SameText(ExtractFileExt(nome), ".xml")) continue;
    if (FileExists(pasta + nome)) nomes.push_back(nome);
  }
  if (nomes.empty()) return "";
  return pasta + *std::max_element(nomes.begin(), nomes.end());
}

namespace {

// "yyyy-mm-ddThh:nn:ss[.zzz][Z|+hh:mm|-hh:mm]" as universal time; without a
// zone the text is the till's local time.
TDateTime Iso8601ParaUTC(const std::string& texto) {
  const std::string s = Trim(texto);
  int ano, mes, dia, hora = 0, minuto = 0, segundo = 0, lidos = 0;
  // `%n` stores how many characters were read and is not counted in sscanf's result, so 6 means
  // that date and time are complete; a date alone is refused. For "2024-03-05T10:20:30.123-03:00"
  // lidos is 19 and the rest starts at ".123".
  if (std::sscanf(s.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &ano, &mes, &dia, &hora, &minuto, &segundo, &lidos) < 6)
    throw EConvertError("'" + s + "' não é uma data e hora ISO 8601 válida");
  size_t pos = static_cast<size_t>(lidos);
  // Fractions of a second are stepped over, not kept: the time is encoded with 0 milliseconds.
  // What follows the digits is taken as the zone.
  if (pos < s.size() && (s[pos] == '.' || s[pos] == ','))
    for (++pos; pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos]));) ++pos;
  TDateTime dt;
  // sscanf accepts digits such as month 13 as they come, so the range check is left to this call.
  if (!TryEncodeDateTime(ano, mes, dia, hora, minuto, segundo, 0, dt))
    throw EConvertError("'" + s + "' não é uma data e hora ISO 8601 válida");
  const std::string zona = s.substr(pos);
  if (zona.empty()) return LocalToUniversal(dt);
  if (zona == "Z") return dt;
  int zh = 0, zm = 0;
  // Both "+03:00" and "+0300" are accepted. On the second, the first pattern reads 03 and stops at
  // the missing colon with 1 field, and the pattern without a colon then reads both.
  if ((zona[0] != '+' && zona[0] != '-') ||
      (std::sscanf(zona.c_str() + 1, "%2d:%2d", &zh, &zm) != 2 && std::sscanf(zona.c_str() + 1, "%2d%2d", &zh, &zm) != 2))
    throw EConvertError("'" + s + "' não é uma data e hora ISO 8601 válida");
  // The offset is how far local time is ahead of universal time, so it is subtracted: 10:20 with
  // "-03:00" gives desvio -180, and adding 180 minutes yields 13:20.
  const int desvio = (zh * 60 + zm) * (zona[0] == '-' ? -1 : 1);
  return IncMinute(dt, -desvio);
}

// Takes the words true and false in any letter case, or a number where zero is false and the rest
// true. Other text throws, which fails the file instead of picking a value silently.
bool LeBooleano(const std::string& texto) {
  const std::string s = Trim(texto);
  if (SameText(s, "true")) return true;
  if (SameText(s, "false")) return false;
  double n;
  if (TryStrToFloat(s, n, TFormatSettings::Invariant())) return n != 0;
  throw EConvertError("'" + s + "' não é um valor lógico válido");
}

// Callers pass an empty default for the numbers they require, so a missing element arrives here as
// empty text and not as an invented value.
int LeInteiro(const std::string& texto) { return StrToInt(Trim(texto)); }

// Looks at direct children only and returns the first match, by exact case. A null parent gives
// null, so lookups can be chained.
const xmlNode* Filho(const xmlNode* node, const char* nome) {
  for (const xmlNode* f = node ? node->children : nullptr; f; f = f->next)
    if (f->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(f->name), nome) == 0) return f;
  return nullptr;
}

// Items are taken by position, whatever their element name; the text nodes that indentation leaves
// between them are skipped. `secao` must not be null, which Secao guarantees.
std::vector<const xmlNode*> Itens(const xmlNode* secao) {
  std::vector<const xmlNode*> itens;
  for (const xmlNode* f = secao->children; f; f = f->next)
    if (f->type == XML_ELEMENT_NODE) itens.push_back(f);
  return itens;
}

// One file's import; the step and the record being written are kept for
// the error log.
class TImportacao {
public:
  // The connection is only borrowed: it must outlive this object, and the caller opens and closes
  // the transaction on it.
  explicit TImportacao(TConnection& conexao) : FConexao(conexao) {}

  // Each section must be present, though it may be empty. The step is set before its section is
  // looked up, so a missing section is reported under its own step name.
  void Executa(const xmlNode* sync) {
    Passo("LeituraProdutos");
    for (const xmlNode* item : Itens(Secao(sync, "produtos"))) Produto(item);
    Passo("LeituraPromocoes");
    for (const xmlNode* item : Itens(Secao(sync, "promocoes"))) Promocao(item);
    Passo("LeituraClientes");
    for (const xmlNode* item : Itens(Secao(sync, "clientes"))) Cliente(item);
    Passo("LeituraFuncionarios");
    for (const xmlNode* item : Itens(Secao(sync, "funcionarios"))) Funcionario(item);
    Passo("LeituraFormas");
    for (const xmlNode* item : Itens(Secao(sync, "formas"))) Forma(item);
    Passo("LeituraEmitente");
    Emitente(Secao(sync, "emitente"));
  }

  // Read by ImportaArquivoWeb after an exception, which is why the object must still exist when
  // the error is caught.
  std::string FPasso;
  // Column and value pairs as text, in the order they are logged. It is filled before the work
  // that can fail, so that the failure can show it.
  std::vector<std::pair<std::string, std::string>> FRegistro;

private:
  using TCampos = std::vector<std::pair<std::string, Variant>>;

  // Clearing the record keeps a failure before the section's first item from showing the last row
  // of the previous section.
  void Passo(const char* nome) {
    FPasso = nome;
    FRegistro.clear();
  }

  static const xmlNode* Secao(const xmlNode* sync, const char* nome) {
    const xmlNode* secao = Filho(sync, nome);
    if (!secao) throw Exception(std::string("Seção \"") + nome + "\" não encontrada no arquivo");
    return secao;
  }

  // The key of the row, when the table has it.
  Variant Existe(const std::string& tabela, const std::string& chave, const Variant& valor) {
    // Names cannot be bound as query parameters, so they go through CheckIdentifier and into the
    // text, while the value is bound. Callers only test the result for null, which means no row.
    TQuery q(&FConexao, "select " + CheckIdentifier(chave) + " from " + CheckIdentifier(tabela) + " where " + chave +
                            " = :cod");
    q.ParamByName("cod") = valor;
    q.Open();
    return q.IsEmpty() ? Variant() : q.Fields(0).Value();
  }

  // Inserts the row with its key, or updates the one that has it. A text
  // longer than its column refuses the file.
  void Grava(const std::string& tabela, const std::string& chave, const Variant& valorChave, bool existe,
             const TCampos& campos) {
    // The record is filled before the size checks and the SQL, so a failure in either is logged
    // with the complete row.
    FRegistro.clear();
    FRegistro.emplace_back(chave, valorChave.AsString());
    for (const auto& [nome, valor] : campos) FRegistro.emplace_back(nome, valor.AsString());
    // The key is checked as well as the fields, and all of it before any statement is run.
    ConfereTamanho(tabela, chave, valorChave);
    for (const auto& [nome, valor] : campos) ConfereTamanho(tabela, nome, valor);
    std::string sql;
    if (existe) {
      // Each column name doubles as its parameter name. For FORMAS the outline is: update FORMAS
      // set TIPO = :TIPO, FORMA_PGTO = :FORMA_PGTO where CODIGO = :chave.
      for (const auto& [nome, valor] : campos) sql += (sql.empty() ? "" : ", ") + CheckIdentifier(nome) + " = :" + nome;
      sql = "update " + CheckIdentifier(tabela) + " set " + sql + " where " + CheckIdentifier(chave) + " = :chave";
    } else {
      std::string colunas = CheckIdentifier(chave), marcas = ":chave";
      for (const auto& [nome, valor] : campos) {
        colunas += ", " + CheckIdentifier(nome);
        marcas += ", :" + nome;
      }
      sql = "insert into " + CheckIdentifier(tabela) + " (" + colunas + ") values (" + marcas + ")";
    }
    TQuery q(&FConexao, sql);
    // Both statements name the key parameter `chave`, so one piece of binding code serves insert
    // and update. A column called CHAVE in `campos` would collide with it.
    q.ParamByName("chave") = valorChave;
    for (const auto& [nome, valor] : campos) q.ParamByName(nome) = valor;
    q.ExecSQL();
  }

  // Only string values going to text columns of known size are measured. Numbers, dates, and
  // columns that Entidade does not describe pass without a check.
  static void ConfereTamanho(const std::string& tabela, const std::string& coluna, const Variant& valor) {
    if (valor.VarType() != TVarType::varString) return;
    const TColunaEntidade* c = Entidade(tabela).Coluna(coluna);
    if (!c || c->Tipo != TTipoColuna::tcTexto || c->Tamanho <= 0) return;
    const int tamanho = LengthNativeString(valor.AsString());
    if (tamanho > c->Tamanho)
      throw Exception("O campo " + coluna + " tem " + IntToStr(tamanho) + " caracteres; o máximo é " +
                      IntToStr(c->Tamanho));
  }

  // The next product code of SEQUENCIA (1 on a new till), stored + 1. A
  // code a product holds already (one that came some other way: the demo's,
  // a shop's own) is passed over.
  std::string ProximoProduto() {
    TQuery q(&FConexao, "select numero, produto from sequencia");
    q.Open();
    if (q.IsEmpty()) throw Exception("A tabela SEQUENCIA não tem registro para numerar os produtos");
    // Kept to address this same row in the update further down.
    const std::string numero = q.FieldByName("numero").AsString();
    const int64_t atual = q.FieldByName("produto").IsNull() ? 0 : q.FieldByName("produto").AsInteger();
    // A null, zero or negative counter starts the numbering at 1.
    int64_t codigo = atual > 0 ? atual : 1;
    TQuery usado(&FConexao, "select count(*) from estoque where codigo = :c");
    // With 7 stored and products 7 and 8 already present, the loop stops at 9, which is returned,
    // and 10 is stored. The query is closed before it is opened again with the next code.
    for (;; ++codigo) {
      usado.ParamByName("c").SetString(IntToStr(codigo));
      usado.Open();
      if (usado.Fields(0).AsInteger() == 0) break;
      usado.Close();
    }
    TQuery u(&FConexao, "update sequencia set produto = :p where numero = :n");
    u.ParamByName("p").SetInteger(codigo + 1);
    u.ParamByName("n").SetString(numero);
    // This runs inside the file's transaction, so a file that fails later gives its codes back to
    // the sequence.
    u.ExecSQL();
    return IntToStr(codigo);
  }

  // Products are matched by barcode, not by the till's own code, which the file does not supply. A
  // `movimentacao` of "2" deletes the match; anything else, or no such element, writes the
  // product.
  void Produto(const xmlNode* item) {
    const xmlNode* produto = Filho(item, "produto");
    const std::string barra = read_xml_field(produto, "codbarra", "");
    // Set before any conversion, so that a bad price is logged with the barcode it belongs to;
    // Grava later replaces it with the full row.
    FRegistro = {{"COD_BARRA", barra}};
    TQuery q(&FConexao, "select codigo from estoque where cod_barra = :cod");
    q.ParamByName("cod").SetString(barra);
    q.Open();
    const bool existe = !q.IsEmpty();
    const std::string codigoAtual = existe ? q.FieldByName("codigo").AsString() : "";
    if (read_xml_field(item, "movimentacao", "1") == "2") {
      // A removal of a product this till has not got has nothing to remove.
      if (existe) {
        TQuery d(&FConexao, "delete from estoque where codigo = :c");
        d.ParamByName("c").SetString(codigoAtual);
        d.ExecSQL();
      }
      return;
    }
    // An update writes this whole list, so elements missing from the file put their defaults over
    // the stored values, and the quantity replaces ESTOQUE instead of being added to it.
    const TCampos campos = {
        {"NOME", read_xml_field(produto, "nome", "SEM NOME")},
        {"PRECO_VENDA", dottocommafloat(read_xml_field(produto, "preco_venda", "0"))},
        {"UNIDADE", read_xml_field(produto, "unidade", "UN")},
        {"COD_BARRA", barra},
        {"NCM", read_xml_field(produto, "ncm", "")},
        {"CFOP", read_xml_field(produto, "cfop", "5102")},
        {"CSOSN", read_xml_field(produto, "csosn", "102")},
        {"CEST", read_xml_field(produto, "cest", "")},
        {"CST", read_xml_field(produto, "cst", "040")},
        {"ALIQUOTA", dottocommafloat(read_xml_field(produto, "aliquota", "0"))},
        {"ESTOQUE", dottocommafloat(read_xml_field(item, "quantidade", "0"))},
        {"IAT", "1"},
        {"IPPT", "1"},
        {"ST", "0"},
        {"ALIQNACIONAL", 0},
        {"SITUACAO", 0},
        {"FCP_PERCENT", 0},
        {"SEM_GTIN", 0},
        {"IMP_ALVO", 0},
        {"PRED_BC", 0},
        {"EX", 0},
    };
    // Only the chosen branch of the conditional is evaluated, so the sequence moves forward for
    // new products and stays put on updates.
    Grava("ESTOQUE", "CODIGO", existe ? codigoAtual : ProximoProduto(), existe, campos);
  }

  void Promocao(const xmlNode* item) {
    // The trip through an integer normalises the key: " 007 " becomes "7", and the same text is
    // used to look the row up and to write it.
    const std::string id = IntToStr(LeInteiro(read_xml_field(item, "id", "")));
    const std::string inicio = read_xml_field(item, "data_inicio", "");
    const std::string fim = read_xml_field(item, "data_fim", "");
    const bool indeterminada = LeBooleano(read_xml_field(item, "data_indeterminada", "false"));
    // The file's dates count only when both are present and the promotion is not open-ended.
    // Otherwise both are replaced, by 1999 and 2999, so the stored range is never half open; the
    // explicit -02:00 makes those limits independent of the machine's zone.
    const bool comDatas = !inicio.empty() && !fim.empty() && !indeterminada;
    const TCampos campos = {
        {"ATIVO", 1},
        {"DESCRICAO", read_xml_field(item, "descricao", "")},
        {"TIPO", LeInteiro(read_xml_field(item, "tipo", ""))},
        {"TIPO_ENTRADA", LeInteiro(read_xml_field(item, "tipo_entrada", ""))},
        {"ENTRADA", read_xml_field(item, "entrada", "")},
        {"TIPO_DESC", LeInteiro(read_xml_field(item, "tipo_desconto", ""))},
        {"DESCONTO", dottocommafloat(read_xml_field(item, "desconto", ""))},
        {"DATA_INICIO", Variant::FromDateTime(Iso8601ParaUTC(comDatas ? inicio : "1999-01-01T00:00:00-02:00"))},
        {"DATA_FIM", Variant::FromDateTime(Iso8601ParaUTC(comDatas ? fim : "2999-01-01T00:00:00-02:00"))},
    };
    Grava("PROMOCAO", "CODIGO", id, !Existe("PROMOCAO", "CODIGO", id).IsNull(), campos);
  }

  // The customer's key is the back office's own code, so importing the same customer again updates
  // the row.
  void Cliente(const xmlNode* item) {
    const int codigo = LeInteiro(read_xml_field(item, "codigo", ""));
    const TCampos campos = {
        {"NOME", read_xml_field(item, "razao_social_nome", "")},
        {"CPF", read_xml_field(item, "cpf_cnpj", "")},
        {"CEP", read_xml_field(item, "cep", "")},
        {"ENDERECO", read_xml_field(item, "endereco", "")},
        {"END_NUM", read_xml_field(item, "numero", "")},
        {"COMPLEMENTO", read_xml_field(item, "complemento", "")},
        {"UF", read_xml_field(item, "uf", "")},
        {"CIDADE", read_xml_field(item, "cidade", "RIO DE JANEIRO")},
        {"BAIRRO", read_xml_field(item, "bairro", "")},
        {"EX", 0},
    };
    Grava("CLIENTE", "CODIGO", codigo, !Existe("CLIENTE", "CODIGO", codigo).IsNull(), campos);
  }

  // Every imported user is an active supervisor (level 4).
  void Funcionario(const xmlNode* item) {
    // The login fills INFO1 and INFO4, and the password goes to INFO2. LinhasDoErroWeb masks by
    // the name INFO2, so moving the password to another column means changing both places.
    const int codigo = LeInteiro(read_xml_field(item, "id", ""));
    const std::string login = read_xml_field(item, "funcionario_loginpdv", "");
    const TCampos campos = {
        {"INFO1", login},
        {"INFO2", read_xml_field(item, "funcionario_senhapdv", "")},
        {"INFO3", "4"},
        {"INFO4", login},
        {"SITUACAO", 1},
    };
    Grava("ADM", "CODIGO", codigo, !Existe("ADM", "CODIGO", codigo).IsNull(), campos);
  }

  // The back office numbers the kinds from 1; FORMAS.TIPO from 0.
  void Forma(const xmlNode* item) {
    // A `forma` of 1 is stored as TIPO 0. The id stays text here and is not normalised through an
    // integer as a promotion's is.
    const std::string id = read_xml_field(item, "id", "");
    const TCampos campos = {
        {"TIPO", LeInteiro(read_xml_field(item, "forma", "")) - 1},
        {"FORMA_PGTO", read_xml_field(item, "finalizadora", "")},
    };
    Grava("FORMAS", "CODIGO", id, !Existe("FORMAS", "CODIGO", id).IsNull(), campos);
  }

  // Writes the issuer, then points PARAMETROS at it with its NFC-e series and number. An id of "0"
  // means there is no issuer to import and leaves both tables as they are.
  void Emitente(const xmlNode* emitente) {
    const std::string id = read_xml_field(emitente, "id", "");
    if (id == "0") return;
    const std::string numero = read_xml_field(emitente, "numero", "");
    const std::string cidade = read_xml_field(emitente, "cidade", "");
    const std::string uf = read_xml_field(emitente, "uf", "");
    // Resolved before anything is written for the issuer; 0 is the not-found answer, and it fails
    // the whole file.
    const int municipio = CodigoMunicipioIBGE(cidade, uf);
    if (municipio == 0)
      throw Exception("Cidade do emitente não encontrada na tabela de municípios do IBGE: " + cidade + "/" + uf +
                      ". Sem o código do município nenhuma NFC-e pode ser emitida: corrija a cidade do emitente na "
                      "retaguarda");
    const TCampos campos = {
        {"CNPJ", read_xml_field(emitente, "cnpj", "")},
        {"IE", read_xml_field(emitente, "ie", "")},
        {"IM", read_xml_field(emitente, "im", "")},
        {"FILIAL", read_xml_field(emitente, "razao_social", "")},
        {"FANTASIA", read_xml_field(emitente, "nome_fantasia", "")},
        {"CEP", read_xml_field(emitente, "cep", "")},
        {"ENDERECO", read_xml_field(emitente, "endereco", "")},
        {"NUMERO", numero},
        {"ENDERECO_NUMERO", numero},
        {"COMPLEMENTO", read_xml_field(emitente, "complemento", "")},
        {"UF", uf},
        {"CIDADE", cidade},
        {"BAIRRO", read_xml_field(emitente, "bairro", "")},
        {"CRT", read_xml_field(emitente, "crt", "")},
        {"COD_EMP", 1},
        {"COD_MUNICIPIO_IBGE", IntToStr(municipio)},
    };
    Grava("EMITENTE", "CODIGO", id, !Existe("EMITENTE", "CODIGO", id).IsNull(), campos);

    const std::string serie = read_xml_field(emitente, "nfce_serie", "");
    const std::string numeroNFCe = read_xml_field(emitente, "nfce_numero", "");
    // Grava left the issuer's row here. It is replaced so that a series or number that is not an
    // integer is logged with the values at fault.
    FRegistro = {{"ID_EMITENTE", id}, {"NFCE_SERIE", serie}, {"NFCE_NUMERO", numeroNFCe}};
    // There is no where clause: the update reaches each row of PARAMETROS.
    TQuery p(&FConexao, "update parametros set id_emitente = :em, nfce_serie = :ns, nfce_numero = :nn");
    p.ParamByName("em").SetString(id);
    p.ParamByName("ns").SetInteger(LeInteiro(serie));
    p.ParamByName("nn").SetInteger(LeInteiro(numeroNFCe));
    p.ExecSQL();
    // Comes last, once PARAMETROS already refers to the imported issuer.
    TQuery d(&FConexao, "delete from emitente where cnpj = :cp");
    d.ParamByName("cp").SetString("99999999999999");
    d.ExecSQL();
  }

  TConnection& FConexao;
};

}  // namespace

void ImportaArquivoWeb(TConnection& conexao, const std::string& arquivo) {
  // Declared outside the try block so that the handler can still read its step and record.
  TImportacao importacao(conexao);
  TDocumentoXml doc;
  try {
    doc = LeArquivoXml(arquivo);
  } catch (const std::exception& e) {
    throw EImportacaoWeb(std::string("O arquivo XML não pode ser lido: ") + e.what(), "LeituraArquivo", {});
  }
  const xmlNode* raiz = xmlDocGetRootElement(doc.get());
  // A document without a root gives null, hence the test before the name is compared. Up to here
  // no transaction is open, so there is nothing to roll back.
  if (!raiz || std::strcmp(reinterpret_cast<const char*>(raiz->name), "sync") != 0)
    throw EImportacaoWeb("O elemento \"sync\" não foi encontrado no arquivo", "LeituraArquivo", {});
  conexao.StartTransaction();
  try {
    importacao.Executa(raiz);
    // Inside the try block, so a commit the database refuses is rolled back and reported like any
    // other failure.
    conexao.Commit();
  } catch (const std::exception& e) {
    // A rollback that fails too is swallowed: letting it out would hide the error that caused it,
    // which is the one worth logging.
    try {
      conexao.Rollback();
    } catch (const std::exception&) {
    }
    throw EImportacaoWeb(e.what(), importacao.FPasso, importacao.FRegistro);
  }
}

namespace {
// Counted in LengthNativeString's units. A value of 250 is logged as its first 200, then "... (250
// caracteres)".
constexpr int MAXIMO_VALOR_LOG = 200;
}  // namespace

std::vector<std::string> LinhasDoErroWeb(const EImportacaoWeb& erro) {
  // The database's message may quote the statement's values too.
  std::string causa = erro.Message();
  // Only the value between double quotes is matched, so a short password such as "1" does not
  // blank out each 1 in the message. An empty value is skipped.
  for (const auto& [campo, valor] : erro.Registro)
    if (SameText(campo, "INFO2") && !valor.empty()) causa = FastStringReplace(causa, "\"" + valor + "\"", "\"******\"");
  std::vector<std::string> linhas = {"Erro ao receber dados do WEB modulo: " + causa + ". Passo: " + erro.Passo +
                                     ". Registro: "};
  for (const auto& [campo, valor] : erro.Registro) {
    // A refused over-long value is named by its start and its size.
    const int tamanho = LengthNativeString(valor);
    // The password test comes before the length test, so an over-long password is not shown by its
    // start either.
    const std::string texto = SameText(campo, "INFO2")     ? std::string("******")
                              : tamanho > MAXIMO_VALOR_LOG ? LeftStrNativeString(valor, MAXIMO_VALOR_LOG) + "... (" +
                                                                 IntToStr(tamanho) + " caracteres)"
                                                           : valor;
    linhas.push_back("Campo: " + campo + ". Valor: " + texto);
  }
  return linhas;
}
