/*
 * Looks products up in ESTOQUE by barcode, code, reference, name or group and returns them as
 * TProduto records, on SQLite or another database. LocalizaProduto turns what was typed at the
 * till into one product, trying the narrower lookups in an order set by the text's length and
 * form. The lookups that return records pass their statement to Produtos, which fills whatever
 * fields the selected columns offer. PreparaBuscaProdutos must have run on a SQLite database
 * before a reference or name search, since those may read the ESTOQUE_BUSCA index it builds. The
 * page functions keep a reference to the connection, which has to outlive them.
 */
#include "app/Produtos.h"

#include <algorithm>
#include <memory>
#include <tuple>
#include <unordered_map>

#include "app/Entities.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/ChaveBusca.h"
#include "platform/db/Database.h"

namespace {

// The columns the product search lists (no picture: it lists many rows).
const char* const COLUNAS_LISTA =
    "e.CODIGO, e.COD_BARRA, e.REFERENCIA, e.COR, e.TAMANHO, e.NOME, e.UNIDADE, e.PRECO_VENDA, e.PRECO_PROMOCAO,"
    " e.INICIO_PROMOCAO, e.FINAL_PROMOCAO, e.ESTOQUE, e.ST, e.ALIQUOTA, e.IAT, e.IPPT, e.SITUACAO";

// A null date becomes 0, the value PromocaoRelampagoVencida reads as "no date".
TDateTime Data(const TField& f) { return f.IsNull() ? 0 : f.AsDateTime(); }

// How a column goes into the record.
using TLeitor = void (*)(TProduto&, const TField&);
// Names are in capitals because Produtos looks them up by the upper-cased field name. A selected
// column missing here is ignored, and a field whose column was not selected keeps its default, so
// a new field needs a line here and its column in each short select list that should fill it.
const std::pair<const char*, TLeitor> LEITORES[] = {
    {"CODIGO", [](TProduto& p, const TField& f) { p.Codigo = f.AsString(); }},
    {"NOME", [](TProduto& p, const TField& f) { p.Nome = f.AsString(); }},
    {"COD_BARRA", [](TProduto& p, const TField& f) { p.Barra = f.AsString(); }},
    {"REFERENCIA", [](TProduto& p, const TField& f) { p.Referencia = f.AsString(); }},
    {"GRUPO", [](TProduto& p, const TField& f) { p.Grupo = f.AsString(); }},
    {"SUBGRUPO", [](TProduto& p, const TField& f) { p.SubGrupo = f.AsString(); }},
    {"UNIDADE", [](TProduto& p, const TField& f) { p.Unidade = f.AsString(); }},
    {"CST", [](TProduto& p, const TField& f) { p.CST = f.AsString(); }},
    {"CSOSN", [](TProduto& p, const TField& f) { p.CSOSN = f.AsString(); }},
    {"CFOP", [](TProduto& p, const TField& f) { p.CFOP = f.AsString(); }},
    {"ST", [](TProduto& p, const TField& f) { p.St = f.AsString(); }},
    {"IAT", [](TProduto& p, const TField& f) { p.IAT = f.AsString(); }},
    {"IPPT", [](TProduto& p, const TField& f) { p.IPPT = f.AsString(); }},
    {"TAMANHO", [](TProduto& p, const TField& f) { p.Tamanho = f.AsString(); }},
    {"COR", [](TProduto& p, const TField& f) { p.Cor = f.AsString(); }},
    {"PRECO_VENDA", [](TProduto& p, const TField& f) { p.Preco = f.AsCurrency(); }},
    {"PRECO_CUSTO", [](TProduto& p, const TField& f) { p.Custo = f.AsCurrency(); }},
    {"ALIQUOTA", [](TProduto& p, const TField& f) { p.Aliquota = f.AsFloat(); }},
    {"ESTOQUE", [](TProduto& p, const TField& f) { p.Estoque = f.AsFloat(); }},
    {"DESCONTO_MAXIMO", [](TProduto& p, const TField& f) { p.DescontoMaximo = f.AsFloat(); }},
    {"PRECO_PROMOCAO", [](TProduto& p, const TField& f) { p.PrecoPromocao = f.AsCurrency(); }},
    {"INICIO_PROMOCAO", [](TProduto& p, const TField& f) { p.InicioPromocao = Data(f); }},
    {"FINAL_PROMOCAO", [](TProduto& p, const TField& f) { p.FinalPromocao = Data(f); }},
    {"DATA_PROMO_RELAMPAGO", [](TProduto& p, const TField& f) { p.PromocaoRelampago = Data(f); }},
    {"DATA_ESTOQUE", [](TProduto& p, const TField& f) { p.DataEstoque = Data(f); }},
    {"SITUACAO", [](TProduto& p, const TField& f) { p.Situacao = static_cast<int>(f.AsFloat()); }},
    {"USA_TB_PC", [](TProduto& p, const TField& f) { p.UsaTabelaPreco = f.AsString() == "SIM"; }},
    {"INVERTE_PRECO_QTD", [](TProduto& p, const TField& f) { p.InvertePrecoQtd = f.AsFloat() == 1; }},
    {"FOTO", [](TProduto& p, const TField& f) { p.Foto = f.AsString(); }},
};

// The rows as records: every column of the record that the statement
// selected (the readers are matched to the columns once).
std::vector<TProduto> Produtos(TQuery& q) {
  // Built at the first call and shared by later ones; LEITORES itself never changes.
  static const std::unordered_map<std::string, TLeitor> porColuna(std::begin(LEITORES), std::end(LEITORES));
  q.Open();
  if (q.Eof()) return {};
  // The field pointers are taken once and read again after each Next, so they rely on the query
  // keeping its field objects while it moves from row to row.
  std::vector<std::pair<const TField*, TLeitor>> leitores;
  for (int i = 0; i < q.FieldCount(); ++i) {
    const TField& f = q.Fields(i);
    if (const auto leitor = porColuna.find(UpperCase(f.FieldName())); leitor != porColuna.end())
      leitores.emplace_back(&f, leitor->second);
  }
  std::vector<TProduto> lista;
  for (; !q.Eof(); q.Next()) {
    TProduto& p = lista.emplace_back();
    for (const auto& [f, leitor] : leitores) leitor(p, *f);
  }
  return lista;
}

// Takes the list by value so that its first record can be moved out instead of copied; an empty
// list gives no product.
std::optional<TProduto> Primeiro(std::vector<TProduto> lista) {
  if (lista.empty()) return std::nullopt;
  return std::move(lista.front());
}

// Starts with " and", so it can only follow a condition. A product with SITUACAO 2 passes the
// second filter but not the first; a null SITUACAO passes neither, as SQL comparisons with null
// are not true.
std::string Filtro(TProdutosVistos vistos) {
  return vistos == TProdutosVistos::pvAtivos ? " and SITUACAO = 0" : " and SITUACAO <> 1";
}

// The pattern that finds a text inside a column as the lookups compare
// names (ChaveBusca): upper-cased, each letter that has accented forms
// standing for any one character ("CAFE" finds "CAFÉ"), LIKE's own
// characters escaped. What it finds is then compared by the key itself.
std::string PadraoContem(const std::string& texto) {
  // "cafe" becomes "%__F_%": C, A and E turn into wildcards and F stays. The loop goes over code
  // points, not bytes, because "_" stands for one whole character.
  std::u32string p = U"%";
  for (const char32_t c : Utf8ToUtf32(ChaveBusca(texto))) {
    if (std::u32string_view(U"ACEINOU").find(c) != std::u32string_view::npos) {
      p += U'_';
      continue;
    }
    if (c == U'%' || c == U'_' || c == U'\\') p += U'\\';
    p += c;
  }
  return Utf32ToUtf8(p + U"%");
}

// The first two products (inactive ones aside) whose column holds the text,
// capitals and accents aside, in the order given.
std::vector<TProduto> ProdutosCom(TConnection& c, const std::string& coluna, const std::string& ordem,
                                  std::string TProduto::*campo, const std::string& texto) {
  const std::string padrao = PadraoContem(texto);
  // The index holds the texts upper-cased: it is asked with the same
  // pattern (three characters at least, none of LIKE's own).
  const bool indice = c.Dialect() == TSqlDialect::sdSQLite && Utf8ToUtf32(texto).size() >= 3 &&
                      texto.find_first_of("%_\\") == std::string::npos;
  // The index only narrows the candidates: the condition on ESTOQUE added below applies on both
  // routes. Column names are joined into the text and so must be fixed names from the code; what
  // was typed goes in as a parameter.
  std::string sql = indice ? "select e.* from ESTOQUE_BUSCA b join ESTOQUE_BUSCA_ID m on m.ID = b.rowid "
                             "join ESTOQUE e on e.CODIGO = m.CODIGO where b." + coluna + " like :indice and "
                           : "select e.* from ESTOQUE e where ";
  // Only the first column of the order gets its "e." here; further ones must bring their own, as
  // ProdutosComReferencia does.
  sql += "upper(e." + coluna + ") like :padrao escape '\\' and e.situacao <> 1 order by e." + ordem;
  TQuery q(&c, sql);
  if (indice) q.ParamByName("indice").SetString(padrao);
  q.ParamByName("padrao").SetString(padrao);
  const std::string chave = ChaveBusca(texto);
  std::vector<TProduto> achados;
  for (TProduto& p : Produtos(q)) {
    // The wildcards let strangers through: "%__F_%" for "CAFE" also matches "GARFO", whose key
    // does not contain "CAFE" and is dropped here.
    if (!ContainsStr(ChaveBusca(p.*campo), chave)) continue;
    achados.push_back(std::move(p));
    // Two are enough for the callers to tell none, one and several apart.
    if (achados.size() == 2) break;
  }
  return achados;
}

// Reads SQLite's own catalogue, so it may be called on that dialect only. The name is compared
// with its capitals as written.
bool ExisteObjeto(TConnection& c, const std::string& tipo, const std::string& nome) {
  TQuery q(&c, "select count(*) from sqlite_master where type = :tipo and name = :nome");
  q.ParamByName("tipo").SetString(tipo);
  q.ParamByName("nome").SetString(nome);
  q.Open();
  return q.Fields(0).AsInteger() > 0;
}

// Creates the index only when the catalogue does not list it, so it can run again. Firebird stores
// unquoted names in capitals; a name given in small letters would not be found and the second run
// would try to create it again.
void IndiceFirebird(TConnection& c, const std::string& nome, const std::string& tabela, const std::string& coluna) {
  TQuery q(&c, "select count(*) from RDB$INDICES where RDB$INDEX_NAME = :nome");
  q.ParamByName("nome").SetString(nome);
  q.Open();
  if (q.Fields(0).AsInteger() == 0) c.ExecSQL("create index " + nome + " on " + tabela + " (" + coluna + ")");
}

// The active products whose column, as the lookups compare it (ChaveBusca),
// begins with the text, in the order of that key (capitals and accents
// aside, as a database's case-insensitive order has them), then of the
// columns given (the product's code last). On SQLite the till's index of
// that key, which holds the columns of the order, finds them in that order,
// and only the page's rows are read from the table. Elsewhere the active
// products are read once and compared here.
TPaginasProdutos PorInicio(TConnection& conexao, const std::string& texto, const std::string& coluna,
                           const std::vector<std::string>& ordem, std::string TProduto::*campo,
                           std::function<bool(const TProduto&, const TProduto&)> antes) {
  const std::string chave = ChaveBusca(texto);
  if (conexao.Dialect() != TSqlDialect::sdSQLite) {
    // Held by shared pointers so that copies of the returned function use the same list and the
    // products are read once. Later changes to the table do not show in pages from that function.
    auto achados = std::make_shared<std::vector<TProduto>>();
    auto lidos = std::make_shared<bool>(false);
    return [&conexao, chave, campo, antes, achados, lidos](int inicio, int quantos) {
      if (!*lidos) {
        TQuery q(&conexao, std::string("select ") + COLUNAS_LISTA + " from ESTOQUE e where SITUACAO = 0");
        for (TProduto& p : Produtos(q))
          if (StartsStr(chave, ChaveBusca(p.*campo))) achados->push_back(std::move(p));
        // The key decides first, then the columns compared by antes; rows equal in both keep the
        // order in which they were read.
        std::stable_sort(achados->begin(), achados->end(), [&](const TProduto& a, const TProduto& b) {
          const std::string ca = ChaveBusca(a.*campo), cb = ChaveBusca(b.*campo);
          return ca != cb ? ca < cb : antes(a, b);
        });
        *lidos = true;
      }
      // Both ends are cut to the list: with 45 found, start 40 and 20 wanted give 40 to 45, five
      // rows; start 60 gives 45 to 45, an empty page.
      const size_t de = std::min<size_t>(inicio, achados->size());
      const size_t ate = std::min<size_t>(de + quantos, achados->size());
      return std::vector<TProduto>(achados->begin() + de, achados->begin() + ate);
    };
  }
  // The same order is written twice: bare for the inner select, and with "e." for the outer one,
  // where CODIGO alone would be ambiguous between p and e.
  std::string interna = "CHAVE_BUSCA(" + coluna + ")", externa = "CHAVE_BUSCA(e." + coluna + ")";
  for (const std::string& c : ordem) {
    interna += ", " + c;
    externa += ", e." + c;
  }
  // The inner select cuts the page on codes alone, then the join fetches the full rows. The outer
  // order is needed because a join does not promise to keep the inner one. CHAVE_BUSCA is not
  // built into SQLite, so the connection must provide it, and SQLite uses an index on it only if
  // the expression is written as in the index.
  const std::string sql = std::string("select ") + COLUNAS_LISTA + " from (select CODIGO from ESTOQUE where CHAVE_BUSCA(" +
                          coluna + ") >= :de and CHAVE_BUSCA(" + coluna + ") < :ate and SITUACAO = 0 order by " +
                          interna + " limit :quantos offset :inicio) p join ESTOQUE e on e.CODIGO = p.CODIGO order by " +
                          externa;
  // Each call asks the database again, so products added or removed between two pages can shift
  // the rows of the next one.
  return [&conexao, chave, sql](int inicio, int quantos) {
    TQuery q(&conexao, sql);
    // An empty text gives the range from "" up to that single byte, which lists the active
    // products from the start of the order.
    q.ParamByName("de").SetString(chave);
    // Every key that begins with the text sorts below the text followed by
    // a byte that UTF-8 never uses.
    q.ParamByName("ate").SetString(chave + "\xFF");
    q.ParamByName("quantos").SetInteger(quantos);
    q.ParamByName("inicio").SetInteger(inicio);
    return Produtos(q);
  };
}

}  // namespace

// "0015" gives 15; a code that is not a number, or is too large for an int, gives 0.
int TProduto::CodigoNumero() const {
  int codigo = 0;
  return TryStrToInt(Trim(Codigo), codigo) ? codigo : 0;
}

// The start loses its time of day, so a promotion starting at 15:00 counts from midnight; the end
// is compared as it stands. A null start (0) leaves the beginning open, while a null end rules the
// promotion out for any real date.
bool TProduto::EmPromocao(TDateTime data) const {
  return PrecoPromocao > 0 && DateOf(InicioPromocao) <= data && data <= FinalPromocao;
}

// The promotion price wins whenever the promotion is valid, even if it is higher than the normal
// one.
Currency TProduto::PrecoVigente(TDateTime data) const { return EmPromocao(data) ? PrecoPromocao : Preco; }

bool TProduto::PromocaoRelampagoVencida(TDateTime agora) const {
  return PromocaoRelampago != 0 && PromocaoRelampago < agora;
}

// One of the two missing is enough, and blanks count as missing. CST is not considered.
bool TProduto::SemDadosFiscais() const { return Trim(CSOSN).empty() || Trim(CFOP).empty(); }

std::vector<TProduto> ProdutosPorBarras(TConnection& conexao, const std::string& barra, TProdutosVistos vistos) {
  if (!TextoCabeNaColuna("ESTOQUE", "COD_BARRA", barra)) return {};
  TQuery q(&conexao, "select * from ESTOQUE where COD_BARRA = :barra" + Filtro(vistos));
  q.ParamByName("barra").SetString(barra);
  return Produtos(q);
}

// For 15 the first statement finds "15"; only if it finds nothing does the second find "00015".
// The second can return several products, such as "015" and "0015".
std::vector<TProduto> ProdutosPorCodigo(TConnection& conexao, int64_t codigo, TProdutosVistos vistos) {
  const std::string texto = IntToStr(codigo);
  if (!TextoCabeNaColuna("ESTOQUE", "CODIGO", texto)) return {};
  // The code as stored without zeros in front (the key finds it), else
  // stored with them.
  TQuery q(&conexao, "select * from ESTOQUE where CODIGO = :codigo" + Filtro(vistos));
  q.ParamByName("codigo").SetString(texto);
  std::vector<TProduto> lista = Produtos(q);
  // Zero and negative codes stop here: "0" stripped of its zeros is empty and could not equal "0".
  if (!lista.empty() || codigo <= 0) return lista;
  // On SQLite this must stay the same expression as in IX_ESTOQUE_CODIGO_SEM_ZEROS, or the index
  // is not used and the whole table is read.
  const std::string semZeros =
      conexao.Dialect() == TSqlDialect::sdSQLite ? "ltrim(CODIGO, '0')" : "trim(leading '0' from CODIGO)";
  q.SetSQL("select * from ESTOQUE where " + semZeros + " = :codigo" + Filtro(vistos));
  q.ParamByName("codigo").SetString(texto);
  return Produtos(q);
}

std::vector<TProduto> ProdutosComReferencia(TConnection& conexao, const std::string& texto) {
  return ProdutosCom(conexao, "REFERENCIA", "REFERENCIA, e.COR, e.TAMANHO", &TProduto::Referencia, texto);
}

std::vector<TProduto> ProdutosComNome(TConnection& conexao, const std::string& texto) {
  return ProdutosCom(conexao, "NOME", "NOME", &TProduto::Nome, texto);
}

// Takes the code exactly as stored, zeros included, and does not filter on SITUACAO, which
// ProdutoDaGrade relies on.
std::optional<TProduto> ProdutoDoCodigo(TConnection& conexao, const std::string& codigo) {
  if (!TextoCabeNaColuna("ESTOQUE", "CODIGO", codigo)) return std::nullopt;
  TQuery q(&conexao, "select * from ESTOQUE where CODIGO = :codigo");
  q.ParamByName("codigo").SetString(codigo);
  return Primeiro(Produtos(q));
}

// Fills Nome and Codigo only; prices, stock and the rest keep their defaults. Inactive products
// are listed too.
std::vector<TProduto> ProdutosDoGrupo(TConnection& conexao, const std::string& grupo) {
  TQuery q(&conexao, "select NOME, CODIGO from ESTOQUE where GRUPO = :grupo order by NOME");
  q.ParamByName("grupo").SetString(grupo);
  return Produtos(q);
}

// Starts from the product's record and overlays the grid row: a name "TENIS" with NUMERACAO "42"
// becomes "TENIS 42", and Preco is replaced by DIFERENCA, not added to it. A grid row whose
// product no longer exists gives nothing.
std::optional<TProduto> ProdutoDaGrade(TConnection& conexao, const std::string& codbarra) {
  if (!TextoCabeNaColuna("ESTOQUE_GRADE", "CODBARRA", codbarra)) return std::nullopt;
  TQuery grade(&conexao,
               "select CODPRODUTO, NUMERACAO, COR, CODBARRA, DIFERENCA from ESTOQUE_GRADE where CODBARRA = :barra");
  grade.ParamByName("barra").SetString(codbarra);
  grade.Open();
  if (grade.IsEmpty()) return std::nullopt;
  // The grid's product is found whatever its state.
  std::optional<TProduto> p = ProdutoDoCodigo(conexao, grade.FieldByName("CODPRODUTO").AsString());
  if (!p) return std::nullopt;
  p->Grade = true;
  p->Nome += " " + grade.FieldByName("NUMERACAO").AsString();
  p->Barra = grade.FieldByName("CODBARRA").AsString();
  p->Cor = grade.FieldByName("COR").AsString();
  p->Preco = grade.FieldByName("DIFERENCA").AsCurrency();
  return p;
}

// Splits "2,5x789" into 2.5 and "789", with the comma as decimal sign. In "CAIXA 12" the X follows
// "CAI", which is no number, so there is no prefix and the text is searched whole. "*" is looked
// for only when there is no X.
std::optional<std::pair<double, std::string>> PrefixoQuantidade(const std::string& t) {
  const std::string maiuscula = UpperCase(t);
  size_t marca = maiuscula.find('X');
  if (marca == std::string::npos) marca = maiuscula.find('*');
  double qtde = 0;
  if (marca == std::string::npos || !TryStrToFloat(t.substr(0, marca), qtde, TFormatSettings::Brazilian()))
    return std::nullopt;
  return std::make_pair(qtde, t.substr(marca + 1));
}

// Under 8 characters it tries the barcode, then the code for a number, or reference and name for
// other text. From 8 to 13 characters starting with "2" it is read as a scale label. Other texts
// try reference, barcode and name. Grid barcodes come last.
TProdutoLocalizado LocalizaProduto(TConnection& conexao, std::string t, int digitosBalanca,
                                   const TEscolheProduto& escolhe, bool escolheEntreNomes) {
  TProdutoLocalizado r;
  // The prefix comes off before the length is measured: "3X1234567" is searched as the seven
  // characters "1234567".
  if (const auto prefixo = PrefixoQuantidade(t)) {
    r.Qtde = prefixo->first;
    t = prefixo->second;
  }

  const auto vistos = TProdutosVistos::pvNaoInativos;
  bool buscaGrade = true;
  // Without a search function, or when it returns 0 or less, no product is chosen. The chosen code
  // is read again with the filter, so an inactive product is not accepted.
  auto escolhido = [&](const std::string& texto) -> std::optional<TProduto> {
    const int codigo = escolhe ? escolhe(texto) : 0;
    if (codigo <= 0) return std::nullopt;
    return Primeiro(ProdutosPorCodigo(conexao, codigo, vistos));
  };
  // Several names: the product search decides, or the first is taken.
  auto porNome = [&](const std::string& texto) -> std::optional<TProduto> {
    std::vector<TProduto> nomes = ProdutosComNome(conexao, texto);
    if (nomes.size() < 2) return Primeiro(std::move(nomes));
    r.VariosNomes = true;
    if (!escolheEntreNomes) return std::move(nomes.front());
    // Once the choice is put to the search, its answer stands: a search left without a product
    // must not fall through to the grid.
    buscaGrade = false;
    return escolhido(texto);
  };

  std::optional<TProduto>& p = r.Produto;
  // Counted in characters: "AÇÚCAR" has 6 but takes 8 bytes, and by bytes it would go the long
  // way.
  const size_t tamanho = Utf8ToUtf32(t).size();
  // Also reached by a bare "3X": the quantity is kept and the search opens with no text.
  if (t.empty()) {
    p = escolhido("");
    return r;
  }
  if (tamanho < 8) {
    p = Primeiro(ProdutosPorBarras(conexao, t, vistos));
    // A number that is one product's barcode and another's code gives the barcode's product.
    // Numbers this short are not searched as reference or name.
    if (int64_t inteiro = 0; TryStrToInt64(t, inteiro)) {
      if (!p) p = Primeiro(ProdutosPorCodigo(conexao, inteiro, vistos));
    } else {
      if (!p) p = Primeiro(ProdutosComReferencia(conexao, t));
      if (!p) p = porNome(t);
    }
  } else if (t[0] == '2' && tamanho <= 13) {
    // A scale label: no grid barcode after it.
    int64_t codigo = 0, centavos = 0;
    // With 5 digits, "2001230015990" gives "00123", searched as barcode "123", so the product's
    // barcode must be stored without zeros in front. The value is the five digits from position 7,
    // "01599", giving a total of 15.99.
    if (TryStrToInt64(t.substr(1, digitosBalanca), codigo))
      p = Primeiro(ProdutosPorBarras(conexao, IntToStr(codigo), vistos));
    // A label whose value digits are not a number gives no product, rather than one without its
    // total.
    if (p && !(t.size() > 7 && TryStrToInt64(t.substr(7, 5), centavos))) p.reset();
    if (p) r.Total = centavos / 100.0;
    return r;
  } else {
    // A long text that is a reference takes that product (the first in
    // reference order).
    p = Primeiro(ProdutosComReferencia(conexao, t));
    if (!p) p = Primeiro(ProdutosPorBarras(conexao, t, vistos));
    if (!p) p = porNome(t);
  }
  if (!p && buscaGrade) p = ProdutoDaGrade(conexao, t);
  return r;
}

// Can run at every start, as each part is created only when missing; ESTOQUE and ESTOQUE_GRADE
// must exist already. Dialects other than Firebird and SQLite are left untouched.
void PreparaBuscaProdutos(TConnection& c) {
  if (c.Dialect() == TSqlDialect::sdFirebird) {
    IndiceFirebird(c, "IX_ESTOQUE_COD_BARRA", "ESTOQUE", "COD_BARRA");
    IndiceFirebird(c, "IX_ESTOQUE_GRADE_CODBARRA", "ESTOQUE_GRADE", "CODBARRA");
    return;
  }
  if (c.Dialect() != TSqlDialect::sdSQLite) return;
  c.ExecSQL("create index if not exists IX_ESTOQUE_COD_BARRA on ESTOQUE (COD_BARRA)");
  c.ExecSQL("create index if not exists IX_ESTOQUE_GRADE_CODBARRA on ESTOQUE_GRADE (CODBARRA)");
  // Codes stored with zeros in front, found by their number.
  c.ExecSQL("create index if not exists IX_ESTOQUE_CODIGO_SEM_ZEROS on ESTOQUE (ltrim(CODIGO, '0'))");
  // This one table stands for the numbers table and the triggers too, since they are all created
  // in one transaction.
  if (ExisteObjeto(c, "table", "ESTOQUE_BUSCA")) return;
  // The trigram index keeps its rows under a number of its own (ID), tied
  // to the product's code: numbers that never change, as the table's own
  // row numbers may.
  c.StartTransaction();
  try {
    c.ExecSQL("create table ESTOQUE_BUSCA_ID (ID integer primary key, CODIGO text not null unique)");
    c.ExecSQL("create virtual table ESTOQUE_BUSCA using fts5(NOME, REFERENCIA, tokenize = 'trigram', detail = 'column')");
    c.ExecSQL("insert into ESTOQUE_BUSCA_ID (CODIGO) select CODIGO from ESTOQUE");
    // The numbers are given out by the insert before this one; each product's text is stored under
    // its number as rowid, the tie ProdutosCom joins on.
    c.ExecSQL("insert into ESTOQUE_BUSCA (rowid, NOME, REFERENCIA) select m.ID, upper(e.NOME), upper(e.REFERENCIA) "
              "from ESTOQUE_BUSCA_ID m join ESTOQUE e on e.CODIGO = m.CODIGO");
    // The order inside the trigger matters: last_insert_rowid() is the ID that the first insert
    // has just given the product.
    c.ExecSQL(
        "create trigger ESTOQUE_BUSCA_INS after insert on ESTOQUE begin "
        "insert into ESTOQUE_BUSCA_ID (CODIGO) values (new.CODIGO); "
        "insert into ESTOQUE_BUSCA (rowid, NOME, REFERENCIA) values (last_insert_rowid(), upper(new.NOME), upper(new.REFERENCIA)); "
        "end");
    // The text goes first, because its rowid is found through the ID row that the second delete
    // removes.
    c.ExecSQL(
        "create trigger ESTOQUE_BUSCA_DEL after delete on ESTOQUE begin "
        "delete from ESTOQUE_BUSCA where rowid = (select ID from ESTOQUE_BUSCA_ID where CODIGO = old.CODIGO); "
        "delete from ESTOQUE_BUSCA_ID where CODIGO = old.CODIGO; "
        "end");
    // The ID row takes the new code first, as the second update looks it up by that code; the ID
    // itself stays. Changes to price or stock do not fire this trigger.
    c.ExecSQL(
        "create trigger ESTOQUE_BUSCA_UPD after update of CODIGO, NOME, REFERENCIA on ESTOQUE begin "
        "update ESTOQUE_BUSCA_ID set CODIGO = new.CODIGO where CODIGO = old.CODIGO; "
        "update ESTOQUE_BUSCA set NOME = upper(new.NOME), REFERENCIA = upper(new.REFERENCIA) "
        "where rowid = (select ID from ESTOQUE_BUSCA_ID where CODIGO = new.CODIGO); "
        "end");
    c.Commit();
  } catch (...) {
    // SQLite undoes created tables and triggers as well, so after a failure ESTOQUE_BUSCA is
    // absent and the next run builds everything again.
    c.Rollback();
    throw;
  }
}

TPaginasProdutos ProdutosPorInicio(TConnection& conexao, const std::string& texto, TColunaInicio coluna) {
  // The column list orders the pages on SQLite and the comparison orders them elsewhere, so a
  // change to one needs the same change in the other.
  if (coluna == TColunaInicio::ciReferencia)
    return PorInicio(conexao, texto, "REFERENCIA", {"REFERENCIA", "COR", "TAMANHO", "CODIGO"}, &TProduto::Referencia,
                     [](const TProduto& a, const TProduto& b) {
                       return std::tie(a.Referencia, a.Cor, a.Tamanho) < std::tie(b.Referencia, b.Cor, b.Tamanho);
                     });
  return PorInicio(conexao, texto, "NOME", {"NOME", "CODIGO"}, &TProduto::Nome,
                   [](const TProduto& a, const TProduto& b) { return a.Nome < b.Nome; });
}
