#include "app/Clientes.h"

#include <algorithm>

#include "app/Entities.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/ChaveBusca.h"
#include "platform/db/Database.h"

namespace {

std::string Texto(const TQuery& q, const char* coluna) {
  const TField* f = q.FindField(coluna);
  return f ? f->AsString() : std::string();
}

double Numero(const TQuery& q, const char* coluna) {
  const TField* f = q.FindField(coluna);
  return f ? f->AsFloat() : 0;
}

Currency Dinheiro(const TQuery& q, const char* coluna) {
  const TField* f = q.FindField(coluna);
  return f ? f->AsCurrency() : Currency();
}

// The current row: every column of the record that the statement selected.
TCliente LeCliente(const TQuery& q) {
  TCliente c;
  c.Codigo = static_cast<int64_t>(Numero(q, "CODIGO"));
  c.Nome = Texto(q, "NOME");
  c.CPF = Texto(q, "CPF");
  c.CEP = Texto(q, "CEP");
  c.Endereco = Texto(q, "ENDERECO");
  c.EndNum = Texto(q, "END_NUM");
  c.Complemento = Texto(q, "COMPLEMENTO");
  c.Bairro = Texto(q, "BAIRRO");
  c.Cidade = Texto(q, "CIDADE");
  c.UF = Texto(q, "UF");
  c.Telefone1 = Texto(q, "TELEFONE1");
  c.Telefone2 = Texto(q, "TELEFONE2");
  c.Telefone3 = Texto(q, "TELEFONE3");
  c.Email = Texto(q, "EMAIL");
  c.Obs = Texto(q, "OBS");
  c.Atualizado = Texto(q, "ATUALIZADO");
  c.Situacao = static_cast<int>(Numero(q, "SITUACAO"));
  c.Limite = Dinheiro(q, "LIMITE");
  c.Utilizado = Dinheiro(q, "UTILIZADO");
  c.Disponivel = Dinheiro(q, "DISPONIVEL");
  c.PrecoAPrazo = static_cast<int>(Numero(q, "PRECOAPRAZO"));
  c.PrecoAVista = static_cast<int>(Numero(q, "PRECOAVISTA"));
  c.CodigoMunicipio = Texto(q, "CODIGO_MUNICIPIO");
  return c;
}

std::vector<TCliente> Clientes(TQuery& q) {
  std::vector<TCliente> lista;
  for (q.Open(); !q.Eof(); q.Next()) lista.push_back(LeCliente(q));
  return lista;
}

// Up to this many customers holding a text are sorted by name straight from
// the trigram index; more are found faster along the names, where a page of
// them comes soon (a tenth of 200,000 customers: sorting them costs less
// than walking the names to a first name late in the alphabet).
constexpr int POUCOS_CLIENTES = 20000;

// The trigram index's query for the customers whose key text holds `chave`
// as it stands, or empty for a text under three characters, which it does
// not index.
std::string FraseTrigramas(const std::string& chave) {
  const auto caracteres =
      std::count_if(chave.begin(), chave.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
  if (caracteres < 3) return {};
  std::string frase = "\"";
  for (char c : chave) frase += c == '"' ? std::string("\"\"") : std::string(1, c);
  return frase + "\"";
}

bool PoucosClientesTem(TConnection& conexao, const std::string& frase) {
  TQuery q(&conexao,
           "select count(*) as N from (select rowid from CLIENTE_BUSCA_TRI where TEXTO match :frase limit :limite)");
  q.ParamByName("frase").SetString(frase);
  q.ParamByName("limite").SetInteger(POUCOS_CLIENTES + 1);
  q.Open();
  return q.FieldByName("N").AsInteger() <= POUCOS_CLIENTES;
}

}  // namespace

std::optional<TCliente> ClientePorCodigo(TConnection& conexao, int64_t codigo) {
  TQuery q(&conexao, "select * from CLIENTE where CODIGO = :codigo");
  q.ParamByName("codigo").SetInteger(codigo);
  std::vector<TCliente> lista = Clientes(q);
  if (lista.empty()) return std::nullopt;
  return lista.front();
}

std::vector<TCliente> PesquisaClientes(TConnection& conexao, const std::string& texto) {
  // The name first, compared here as the lookups compare names.
  TQuery q(&conexao, "select CODIGO, NOME, CPF, ENDERECO from CLIENTE order by NOME");
  const std::string chave = ChaveBusca(texto);
  std::vector<TCliente> achados;
  for (q.Open(); !q.Eof(); q.Next())
    if (StartsStr(chave, ChaveBusca(q.FieldByName("NOME").AsString()))) achados.push_back(LeCliente(q));
  int64_t codigo = 0;
  if (achados.empty() && TryStrToInt64(texto, codigo))
    if (std::optional<TCliente> c = ClientePorCodigo(conexao, codigo)) achados.push_back(*c);
  if (achados.empty() && TextoCabeNaColuna("CLIENTE", "CPF", texto)) {
    q.SetSQL("select CODIGO, NOME, CPF, ENDERECO from CLIENTE where CPF = :cpf order by NOME");
    q.ParamByName("cpf").SetString(texto);
    achados = Clientes(q);
  }
  return achados;
}

std::vector<TCliente> LocalizaClientes(TConnection& conexao, const std::string& texto, int inicio, int quantos) {
  const std::string chave = ChaveBusca(texto);
  if (conexao.Dialect() == TSqlDialect::sdSQLite) {
    // The customers' key texts (name, document and telephones, as keys):
    // those of a text few customers have come from the trigram index and are
    // sorted by name; otherwise they are read in the order of the names
    // until the page is full.
    const std::string frase = FraseTrigramas(chave);
    const bool poucos = !frase.empty() && PoucosClientesTem(conexao, frase);
    TQuery q(&conexao,
             std::string("select C.*, M.CODIGO_MUNICIPIO from (select B.CODIGO from ") +
                 (poucos ? "CLIENTE_BUSCA_TRI T cross join CLIENTE_BUSCA B on B.CODIGO = T.rowid"
                           " where T.TEXTO match :frase and "
                         : "CLIENTE_BUSCA B where ") +
                 "instr(B.TEXTO, :chave) > 0 order by B.NOME, B.CODIGO limit :quantos offset :inicio) p"
                 " join CLIENTE C on C.CODIGO = p.CODIGO left join MUNICIPIOS M on (C.CIDADE = M.DESCRICAO)"
                 " order by C.NOME, C.CODIGO");
    if (poucos) q.ParamByName("frase").SetString(frase);
    q.ParamByName("chave").SetString(chave);
    q.ParamByName("quantos").SetInteger(quantos);
    q.ParamByName("inicio").SetInteger(inicio);
    return Clientes(q);
  }
  // Elsewhere the key is compared here, on every customer.
  TQuery q(&conexao,
           "SELECT C.*, M.CODIGO_MUNICIPIO FROM CLIENTE C LEFT JOIN MUNICIPIOS M ON (C.CIDADE = M.DESCRICAO)"
           " ORDER BY C.NOME, C.CODIGO");
  std::vector<TCliente> pagina;
  int lidos = 0;
  for (q.Open(); !q.Eof() && static_cast<int>(pagina.size()) < quantos; q.Next()) {
    bool achou = false;
    for (const char* coluna : {"NOME", "CPF", "TELEFONE1", "TELEFONE2", "TELEFONE3"})
      achou = achou || ContainsStr(ChaveBusca(q.FieldByName(coluna).AsString()), chave);
    if (achou && lidos++ >= inicio) pagina.push_back(LeCliente(q));
  }
  return pagina;
}
