/*
 * Exercises three parts of the engine apart from any layout: texts with bracketed references,
 * conditions, and the in-memory table. Texts and conditions are parsed when constructed, so a
 * malformed one raises ERelatorio there, and are then evaluated against a context; a fixed map
 * stands in for it, so no template or table is needed. The table test runs alone, on rows it fills
 * itself.
 */
#include <gtest/gtest.h>

#include <map>

#include "report/RelDados.h"
#include "report/RelExpressao.h"

namespace {

// Values by the reference's description ("Tabela.Campo", "Variavel").
class TContextoFixo : public TRelContexto {
public:
  std::map<std::string, TRelValor> Valores;
  TRelValor Valor(const TRelReferencia& R) const override {
    // The key must equal Descricao() to the letter. A miss returns an empty TRelValor instead of
    // raising, which is how the cases on Nota.Falta print nothing and count as false.
    auto it = Valores.find(R.Descricao());
    return it == Valores.end() ? TRelValor{} : it->second;
  }
};

TContextoFixo Contexto() {
  TContextoFixo c;
  c.Valores["Nota.Total"] = 1234.5;
  c.Valores["Nota.Itens"] = int64_t{3};
  c.Valores["Nota.Nome"] = std::string("MARIA");
  c.Valores["Nota.Vazio"] = std::string("  ");
  // The fraction is the time of day: 0.6011111111 x 86400 = 51936 seconds, or 14:25:36. Nota.Dia
  // has no fraction and so prints as a date alone.
  c.Valores["Nota.Emissao"] = TRelDataHora{45366.6011111111};  // 15/03/2024 14:25:36
  c.Valores["Nota.Dia"] = TRelDataHora{45366};
  c.Valores["Nota.Ok"] = true;
  c.Valores["Flag"] = std::string("S");
  return c;
}

}  // namespace

TEST(RelTextoExpr, ReplacesFieldsWithTheirFormattedValues) {
  const TContextoFixo c = Contexto();
  // The part after the bar is a mask: 1234.5 gives "1.234,50" with ",0.00" but "1234,5" without
  // one. A doubled "[[" yields one literal bracket, and a "]" outside a reference passes through.
  // A true boolean prints as S.
  const struct {
    const char* Fonte;
    const char* Esperado;
  } casos[] = {
      {"Total: [Nota.Total|,0.00]", "Total: 1.234,50"},
      {"[Nota.Total]", "1234,5"},
      {"[Nota.Itens] itens", "3 itens"},
      {"[Nota.Itens|000]", "003"},
      {"[Nota.Emissao]", "15/03/2024 14:25:36"},
      {"[Nota.Dia]", "15/03/2024"},
      {"[Nota.Emissao|dd/mm/yyyy]", "15/03/2024"},
      {"[Nota.Ok][Flag]", "SS"},
      {"[[literal] [Nota.Nome]", "[literal] MARIA"},
      {"[Nota.Falta]", ""},
      {"sem campos", "sem campos"},
  };
  for (const auto& caso : casos) EXPECT_EQ(TRelTextoExpr(caso.Fonte).Avaliar(c), caso.Esperado) << caso.Fonte;
}

TEST(RelTextoExpr, ReadsReferencesOfEveryKind) {
  const auto ref = [](const char* t) { return RelLerReferencia(t); };
  // Keywords are matched in any case and with spaces around them; a name without a dot that is no
  // keyword, such as PossuiNFe, is a variable.
  EXPECT_EQ(ref("Tabela.Campo").Tipo, TRelReferencia::Campo);
  EXPECT_EQ(ref(" SOMA( Itens.Valor ) ").Tipo, TRelReferencia::Soma);
  EXPECT_EQ(ref("soma(Itens.Valor)").Nome, "Valor");
  EXPECT_EQ(ref("CONTAGEM(Itens)").DataSet, "Itens");
  EXPECT_EQ(ref("TotalPaginas").Tipo, TRelReferencia::TotalPaginas);
  EXPECT_EQ(ref("pagina").Tipo, TRelReferencia::Pagina);
  EXPECT_EQ(ref("PossuiNFe").Tipo, TRelReferencia::Variavel);
  EXPECT_EQ(ref("Nota.DEmi|dd/mm/yyyy hh:nn").Formato, "dd/mm/yyyy hh:nn");
}

TEST(RelTextoExpr, RefusesBrokenTexts) {
  // SOMA needs a table and a field, unlike CONTAGEM, which takes the table alone.
  for (const char* fonte : {"abc [Nota.Total", "[]", "[ |0.00]", "[Tabela.]", "[SOMA(Itens)]"})
    EXPECT_THROW(TRelTextoExpr{fonte}, ERelatorio) << fonte;
}

TEST(RelCondicao, ComparesFieldsWithLiterals) {
  const TContextoFixo c = Contexto();
  // A value standing alone is true unless it is missing, false or blank. Numbers accept comma or
  // point as the decimal mark. The " e " inside 'a e b' belongs to the quoted text and must not be
  // read as a connective.
  const struct {
    const char* Fonte;
    bool Esperado;
  } casos[] = {
      {"Nota.Nome", true},
      {"Nota.Vazio", false},
      {"nao Nota.Vazio", true},
      {"Nota.Falta", false},
      {"Nota.Total > 1000", true},
      {"Nota.Total >= 1234,5", true},
      {"Nota.Total < 1234.5", false},
      {"Nota.Itens = 3", true},
      {"Nota.Itens <> 3", false},
      {"Flag = 'S'", true},
      {"Flag <> 'S'", false},
      {"Nota.Nome = 'MARIA' e Nota.Itens > 5", false},
      {"Nota.Nome = 'JOSE' ou Nota.Itens > 2", true},
      {"Nota.Vazio ou Nota.Falta ou Flag = 'N'", false},
      {"Nota.Nome = 'a e b'", false},
      {"Nota.Ok", true},
  };
  for (const auto& caso : casos) EXPECT_EQ(TRelCondicao(caso.Fonte).Avaliar(c), caso.Esperado) << caso.Fonte;
  EXPECT_TRUE(TRelCondicao("").Vazia());
  // An unquoted word on the right of a comparison is refused, not taken as text.
  EXPECT_THROW(TRelCondicao("Nota.Nome = MARIA"), ERelatorio);
}

TEST(RelDataSet, CutsTextsToTheFieldWidthInCharacters) {
  TRelDataSet t("Emitente");
  // The width counts characters, not bytes: "São" takes four bytes in UTF-8, yet all of it fits in
  // a width of 3.
  t.DefinirCampos({{"XMun", TRelTipoCampo::Texto, 3}, {"Total", TRelTipoCampo::Float, 0}});
  t.Acrescentar();
  t.SetTexto("xmun", "São Paulo");
  t.SetFloat("Total", 2.5);
  EXPECT_EQ(t.Texto("XMUN"), "São");
  EXPECT_DOUBLE_EQ(t.Float("Total"), 2.5);
  EXPECT_EQ(t.Texto("XMun", 5), "");  // no such row: empty
  EXPECT_THROW(t.SetTexto("Total", "x"), ERelatorio);
  EXPECT_THROW(t.SetTexto("Falta", "x"), ERelatorio);
  // Defining the fields again drops the rows, so a new row must be appended before a field can be
  // set.
  t.DefinirCampos({{"A", TRelTipoCampo::Texto, 0}});
  EXPECT_EQ(t.Linhas(), 0);
  EXPECT_THROW(t.SetTexto("A", "x"), ERelatorio);  // no row to fill
}
