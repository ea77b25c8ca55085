// The lookups of the sale screen over a large till: the product search
// (TfrmProduto_consulta) by name and by reference over 1,000,000 products,
// and the customer locator (Tfrmxloc_cliente) over 200,000 customers, as the
// cashier types each letter. Each search is timed through its window,
// offscreen, from the text to the list filled.
// Goal: p99 under 50 ms per search (counter p99_ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTableWidget>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "bench/BenchQt.h"
#include "bench/CaixaBench.h"
#include "app/Estado.h"
#include "app/funcoes.h"
#include "app/modulo.h"
#include "backoffice/produto_consulta.h"
#include "backoffice/xloc_cliente.h"
#include "platform/ChaveBusca.h"
#include "testing/TestTools.h"

namespace {

constexpr int PRODUTOS = 1000000;
constexpr int CLIENTES = 200000;

const char* const PRIMEIRAS[] = {"ARROZ", "FEIJÃO", "AÇÚCAR", "CAFÉ", "MACARRÃO", "ÓLEO", "SABÃO", "BISCOITO",
                                 "LEITE", "FARINHA", "SUCO", "REFRIGERANTE", "CERVEJA", "DETERGENTE", "SHAMPOO",
                                 "CHOCOLATE", "MOLHO", "SARDINHA", "IOGURTE", "QUEIJO"};
const char* const SEGUNDAS[] = {"TIPO 1", "INTEGRAL", "PREMIUM", "LIGHT", "TRADICIONAL", "ECONÔMICO", "ZERO",
                                "ORGÂNICO"};
const char* const NOMES[] = {"JOSÉ", "MARIA", "ANA", "JOÃO", "ANTÔNIO", "FRANCISCO", "CARLOS", "PAULO", "PEDRO",
                             "LUCAS", "LUIZ", "MARCOS", "LUÍS", "GABRIEL", "RAFAEL", "FRANCISCA", "DANIEL",
                             "MARCELO", "BRUNO", "EDUARDO", "FELIPE", "RAIMUNDO", "RODRIGO", "ANTÔNIA", "ADRIANA",
                             "JULIANA", "MÁRCIA", "FERNANDA", "PATRÍCIA", "ALINE"};
const char* const SOBRENOMES[] = {"SILVA", "SANTOS", "OLIVEIRA", "SOUZA", "RODRIGUES", "FERREIRA", "ALVES",
                                  "PEREIRA", "LIMA", "GOMES", "COSTA", "RIBEIRO", "MARTINS", "CARVALHO", "ALMEIDA",
                                  "LOPES", "SOARES", "FERNANDES", "VIEIRA", "BARBOSA", "ROCHA", "DIAS",
                                  "NASCIMENTO", "ANDRADE", "MOREIRA", "NUNES", "MARQUES", "MACHADO", "MENDES",
                                  "FREITAS", "CARDOSO", "RAMOS", "GONÇALVES", "SANTANA", "TEIXEIRA"};

// A SQL "case" choosing the word of list `lista` by the expression.
template <size_t N>
std::string Escolha(const std::string& expressao, const char* const (&lista)[N]) {
  std::string sql = "(case (" + expressao + ") % " + IntToStr(static_cast<int64_t>(N));
  for (size_t i = 0; i < N; ++i) sql += " when " + IntToStr(static_cast<int64_t>(i)) + " then '" + lista[i] + "'";
  return sql + " end)";
}

// A till with a million products and 200,000 customers, made once.
struct TCaixaGrande {
  fake::TempDir pasta;
  std::unique_ptr<Tfrmmodulo> modulo;

  TCaixaGrande() {
    const std::string p = pasta.Path() + "/";
    TConnection banco;
    AbreBancoDoCaixa(p, banco);
    banco.StartTransaction();
    // Names of two words from lists and a number; a reference for each
    // product ("R" and 7 digits, scattered), sizes and colours; one product
    // in twenty inactive.
    banco.ExecSQL("with recursive n(i) as (select 1 union all select i + 1 from n where i < " + IntToStr(PRODUTOS) +
                  ") insert into estoque (codigo, nome, cod_barra, unidade, preco_venda, cst, aliquota, estoque, iat,"
                  " ippt, situacao, csosn, cfop, fcp_percent, sem_gtin, referencia, cor, tamanho) select i, " +
                  Escolha("i", PRIMEIRAS) + " || ' ' || " + Escolha("i / 20", SEGUNDAS) +
                  " || ' ' || i, printf('789%010d', i), 'UN', 1 + (i % 500) / 10.0, '000', 18, 1000, 'A', 'T',"
                  " case when i % 20 = 0 then 1 else 0 end, '102', '5102', 0, 0,"
                  " printf('R%07d', (i * 7919) % 10000000), case i % 3 when 0 then 'AZUL' when 1 then 'PRETO'"
                  " else 'BRANCO' end, case i % 4 when 0 then 'P' when 1 then 'M' when 2 then 'G' else 'GG' end"
                  " from n");
    banco.ExecSQL("insert into municipios (codigo_municipio, descricao, uf) values (3304557, 'RIO DE JANEIRO', 'RJ'),"
                  " (3303302, 'NITERÓI', 'RJ'), (3550308, 'SÃO PAULO', 'SP')");
    // A first name and two surnames; CPF and telephones of digits spread by
    // multiplication, so that a part of them finds a few customers.
    banco.ExecSQL("with recursive n(i) as (select 1 union all select i + 1 from n where i < " + IntToStr(CLIENTES) +
                  ") insert into cliente (codigo, nome, cpf, cidade, uf, telefone1, telefone2, endereco, bairro,"
                  " limite, disponivel, situacao, email) select i, " +
                  Escolha("i", NOMES) + " || ' ' || " + Escolha("i / 30", SOBRENOMES) + " || ' ' || " +
                  Escolha("i / 7", SOBRENOMES) +
                  ", printf('%03d.%03d.%03d-%02d', (i * 37) % 1000, (i * 7) % 1000, (i * 13) % 1000, i % 100),"
                  " case i % 3 when 0 then 'RIO DE JANEIRO' when 1 then 'NITERÓI' else 'SÃO PAULO' end, 'RJ',"
                  " printf('21 9%04d-%04d', (i * 7919) % 10000, i % 10000), printf('21 3%03d-%04d', i % 1000,"
                  " (i * 31) % 10000), 'RUA DAS FLORES, ' || i, 'CENTRO', 500, 120, 1, 'CLIENTE' || i || '@EX.COM'"
                  " from n");
    banco.Commit();
    banco.ExecSQL("analyze");
    modulo = std::make_unique<Tfrmmodulo>();
    frmmodulo->Ajustes.Data = Date();
  }
};

TCaixaGrande& Caixa() {
  static TCaixaGrande caixa;
  return caixa;
}

// Times each search (the text given by the generator) through `busca`,
// which fills the list and returns its rows; p50 and p99 as counters.
void Medir(benchmark::State& state, const std::function<std::string(std::mt19937&)>& texto,
           const std::function<int(const std::string&)>& busca) {
  std::mt19937 gerador(42);
  std::vector<double> tempos;
  int64_t linhas = 0;
  for (auto _ : state) {
    const std::string t = texto(gerador);
    const auto inicio = std::chrono::steady_clock::now();
    linhas += busca(t);
    tempos.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio).count());
  }
  std::sort(tempos.begin(), tempos.end());
  if (tempos.empty()) return;
  state.counters["p50_ms"] = tempos[tempos.size() / 2];
  state.counters["p99_ms"] = tempos[std::min(tempos.size() - 1, tempos.size() * 99 / 100)];
  state.counters["linhas"] = static_cast<double>(linhas) / static_cast<double>(tempos.size());
}

template <size_t N>
std::string Sorteia(std::mt19937& g, const char* const (&lista)[N]) {
  return lista[std::uniform_int_distribution<size_t>(0, N - 1)(g)];
}

// The start of a word, two letters or more, typed without accents.
std::string Comeco(std::mt19937& g, const std::string& palavra) {
  const std::string plana = SemAcentos(palavra);
  return plana.substr(0, std::uniform_int_distribution<size_t>(2, plana.size())(g));
}

// By name: the beginning of the first word, or the first word and the
// beginning of the second, in small letters or capitals.
void BM_ProdutoPorNome(benchmark::State& state) {
  Caixa();
  TfrmProduto_consulta form;
  Medir(
      state,
      [](std::mt19937& g) {
        std::string t = Comeco(g, Sorteia(g, PRIMEIRAS));
        if (g() % 2) t = SemAcentos(Sorteia(g, PRIMEIRAS)) + " " + Comeco(g, Sorteia(g, SEGUNDAS));
        return g() % 2 ? AnsiLowerCase(t) : t;
      },
      [&](const std::string& t) {
        form.LocalizarProduto(AnsiUpperCase(t));
        return form.grid->rowCount();
      });
}
BENCHMARK(BM_ProdutoPorNome)->Unit(benchmark::kMillisecond)->Iterations(500);

// By reference: "R" and 1 to 7 of its digits (a text that is no number).
void BM_ProdutoPorReferencia(benchmark::State& state) {
  Caixa();
  TfrmProduto_consulta form;
  Medir(
      state,
      [](std::mt19937& g) {
        const std::string referencia = "R" + Zerar(IntToStr(std::uniform_int_distribution<int>(0, 9999999)(g)), 7);
        return referencia.substr(0, std::uniform_int_distribution<size_t>(2, 8)(g));
      },
      [&](const std::string& t) {
        form.LocalizarProduto(t);
        return form.grid->rowCount();
      });
}
BENCHMARK(BM_ProdutoPorReferencia)->Unit(benchmark::kMillisecond)->Iterations(500);

// The locator as the cashier types: every keystroke of a surname, of a
// first name and surname, or of a part of a telephone or CPF is a search.
void BM_LocalizadorDeClientes(benchmark::State& state) {
  Caixa();
  Tfrmxloc_cliente form;
  std::vector<std::string> teclados;
  Medir(
      state,
      [&](std::mt19937& g) {
        if (teclados.empty()) {
          std::string alvo;
          switch (g() % 4) {
            case 0: alvo = SemAcentos(Sorteia(g, SOBRENOMES)); break;
            case 1: alvo = SemAcentos(Sorteia(g, NOMES)) + " " + SemAcentos(Sorteia(g, SOBRENOMES)); break;
            case 2: alvo = Zerar(IntToStr(std::uniform_int_distribution<int>(0, 9999)(g)), 4); break;
            default: alvo = Zerar(IntToStr(std::uniform_int_distribution<int>(0, 999)(g)), 3) + "."; break;
          }
          for (size_t n = alvo.size(); n >= 1; --n) teclados.push_back(alvo.substr(0, n));
        }
        const std::string t = teclados.back();
        teclados.pop_back();
        return t;
      },
      [&](const std::string& t) {
        form.Pesquisa(t);
        return form.lista->rowCount();
      });
}
BENCHMARK(BM_LocalizadorDeClientes)->Unit(benchmark::kMillisecond)->Iterations(1000);

}  // namespace

int main(int argc, char** argv) { return ExecutarBenchmarksComQt<QApplication>(argc, argv); }
