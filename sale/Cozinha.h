// Kitchen tickets of the restaurant's consumption: the waiters' terminals
// write each ordered line into the back office (r000002) with impresso 0;
// the till prints its ticket (report Report/impConsumoMesa.fr3, variables
// mesa and produtos) on the kitchen's printer or its own, as the product
// says (ESTOQUE.IMP_ALVO), and marks the line printed only afterwards.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct TAjustesVenda;

class TConnection;

// A consumption line still without its kitchen ticket, its texts as stored.
struct TConsumoCozinha {
  int Codigo = 0;
  std::string Mesa, Qtde, Produto;
  int CodProduto = 0;
  bool NaoAguarda = false;  // paid on ordering: its table is closed at once
};

// The lines without their ticket, in their order; a cancelled line has
// none.
std::vector<TConsumoCozinha> ConsumoSemTicket(TConnection& retaguarda);

// What the till knows of the product: where its ticket goes and its name.
struct TProdutoCozinha {
  bool Cozinha = false;  // IMP_ALVO 1: the kitchen's printer
  std::string Nome;
};
// Nothing when the till does not know the product: its line waits.
std::optional<TProdutoCozinha> ProdutoCozinha(TConnection& local, int codigo);

// The kitchen's printer (PARAMETROS.IMPRESSORA_COZINHA_PORTA), or the
// till's own while the shop names none.
std::string PortaCozinha(const TAjustesVenda& ajustes);

// The ticket of the line, in the till's receipt layout (`tipoDanfe`),
// printed on that port with no dialog; raises when it could not be printed.
void ImprimeConsumoMesa(const TConsumoCozinha& linha, const std::string& porta, const std::string& tipoDanfe);
// The line marked printed (impresso 1) while still unprinted; false when it
// was not there any more.
bool MarcaImpresso(TConnection& retaguarda, int codigo);

// How long the poll leaves a back office that did not answer before trying
// it again (the tests set it to nothing).
inline std::chrono::milliseconds EsperaRetaguardaCozinha{30000};

// What the poll remembers between its ticks: a back office out of reach
// (logged once until it answers again, and tried again only after a
// while), each printer's last failure (logged once until it prints),
// the lines whose product the till lacks (logged once each), and the
// tickets printed and not yet marked so.
struct TEstadoCozinha {
  bool RetaguardaFora = false;
  std::chrono::steady_clock::time_point ProximaTentativa{};
  std::map<std::string, std::string> FalhaImpressora;
  std::set<int> SemProduto;
  // Lines whose ticket printed, marked printed by the next read.
  std::set<int> AMarcar;
};
