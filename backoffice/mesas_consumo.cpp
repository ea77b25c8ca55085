/*
 * Reads the open tables (r000001) and their lines (r000002), and lays out the table check as text.
 * MesasAbertas gives the list, while LeConsumo gathers lines, row and description for the sale.
 * The other public functions but DescricaoMesa return the check's groups, from heading to total,
 * and leave the printing to the caller.
 */
#include "backoffice/mesas_consumo.h"

#include "app/Mesa.h"
#include "app/funcoes.h"
#include "platform/Currency.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/db/Database.h"

namespace {

const std::string REGUA(48, '-');

// The check's columns: accents stripped, filled and cut to the width.
std::string Esquerda(const std::string& texto, int largura, char32_t enchimento = U' ') {
  return PadRight(TiraAcentos(texto), largura, enchimento);
}
std::string Direita(const std::string& texto, int largura, char32_t enchimento = U' ') {
  return PadLeft(TiraAcentos(texto), largura, enchimento);
}

std::string Data(TDateTime data) { return data != 0 ? DateToStr(data) : std::string(); }
std::string Hora(TDateTime hora) { return FormatDateTime("hh:nn:ss", hora); }

}  // namespace

std::vector<TMesaAberta> MesasAbertas(TConnection& conexao) {
  // The join drops a table without lines, but one whose lines are all cancelled stays, at zero. A
  // null cancelado counts as not cancelled: lines of 10.00, 5.00 cancelled and 7.50 with null add
  // up to 17.50.
  TQuery q(&conexao,
           "select sum(case when coalesce(r000002.cancelado, 0) = 0 then r000002.total else 0 end) soma,"
           " r000001.codigo, r000001.data, r000001.hora"
           " from r000001, r000002"
           " where r000001.codigo = r000002.cod_mesa"
           " group by r000001.codigo, r000001.data, r000001.hora"
           " order by r000001.codigo");
  std::vector<TMesaAberta> mesas;
  for (q.Open(); !q.Eof(); q.Next())
    mesas.push_back({static_cast<int>(q.FieldByName("codigo").AsInteger()), q.FieldByName("data").AsDateTime(),
                     q.FieldByName("hora").AsDateTime(), q.FieldByName("soma").AsCurrency()});
  return mesas;
}

std::string DescricaoMesa(const std::optional<TRegistroMesa>& registro, int numero) {
  const TRegistroMesa r = registro.value_or(TRegistroMesa{});
  return "ECF: " + Zerar(r.Ecf, 3) + " - Conferência de Mesa - " + "CER No. " + Zerar(r.Cer, 4) + " - " +
         "COO No. " + Zerar(r.Coo, 6) + " - Mesa: " + Zerar(IntToStr(numero), 6);
}

std::optional<TConsumoMesa> LeConsumo(TConnection& conexao, int numero, bool comanda) {
  std::vector<TLinhaMesa> linhas = LinhasMesa(conexao, numero);
  const std::optional<TRegistroMesa> registro = LeRegistroMesa(conexao, numero);
  // A row without lines, or lines without a row, still gives a result, so a caller that needs
  // lines must look at Linhas.
  if (linhas.empty() && !registro) return std::nullopt;
  return TConsumoMesa{comanda, numero, DescricaoMesa(registro, numero), std::move(linhas), registro};
}

std::vector<std::string> CabecalhoConferencia(int numero, const std::optional<TRegistroMesa>& registro) {
  const TRegistroMesa r = registro.value_or(TRegistroMesa{});
  // Without a row the hour is left blank, since formatting the default 0 would print 00:00:00 as
  // if the table had opened at midnight.
  return {"********    AGUARDE A EMISSAO DO CUPOM *********", REGUA, "Numero da Mesa: " + IntToStr(numero),
          "Abertura......: " + Data(r.Data) + " " + (registro ? Hora(r.Hora) : std::string())};
}

std::vector<std::string> TituloItensConferencia() {
  return {REGUA, "Item Codigo        Descricao", "                    Qtde Un.  Vl.Unit    Vl.Item", REGUA};
}

std::vector<std::string> ItemConferencia(int ordem, const TLinhaMesa& linha) {
  const std::string nome = (linha.Cancelado ? "** CANCELADO ** " : "") + linha.Produto;
  // Both lines fill the 48 columns of the rule: 3+1+13+1+30 and 14+10+2+1+10+11. The cancelled
  // mark takes 16 of the name's 30 columns, which leaves 14 for the product.
  return {Direita(IntToStr(ordem), 3, U'0') + " " + Direita(linha.CodProduto, 13, U'0') + " " + Esquerda(nome, 30),
          std::string(14, ' ') + Direita(FormatFloat("###,###,##0.000", linha.Qtde), 10) +
              Esquerda(linha.Unidade, 2) + " " + Direita(FormatFloat("###,###,##0.000", linha.Unitario.ToDouble()), 10) +
              Direita(FormatFloat("###,###,##0.00", linha.Total.ToDouble()), 11)};
}

std::vector<std::string> TotalConferencia(const std::vector<TLinhaMesa>& linhas) {
  Currency soma;
  // Leaves out cancelled lines as the sum in MesasAbertas does, so that check and list agree on
  // the same lines.
  for (const TLinhaMesa& l : linhas)
    if (!l.Cancelado) soma += l.Total;
  return {REGUA, "                               Total:" + Direita(FormatFloat("###,###,##0.00", soma.ToDouble()), 11)};
}
