// The fuel station's automation database (f_auto): what the dispensings
// list and the sale screen do with its dispensings. A dispensing is charged
// (or calibrated) once: its row is claimed in that database before anything
// is recorded at the till, and only while it is still pending.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/BaseRemota.h"
#include "app/PassoRemoto.h"
#include "platform/Currency.h"
#include "platform/SysUtils.h"

class TConnection;

// The fuel database did not answer (or refused a statement); the message is
// the cashier's, the cause is in the log.
class EPostoSemResposta : public Exception {
public:
  EPostoSemResposta(const std::string& mensagem, std::string causa)
      : Exception(mensagem), Causa(std::move(causa)) {}
  std::string Causa;  // the database's own words
};
// The fuel database did not answer, for that cause.
EPostoSemResposta PostoSemResposta(std::string causa);
// The fuel database answered that another till or terminal holds the
// dispensing (a row held past the wait): caught as the silence above
// wherever the cashier is not told which it was.
class EPostoOcupado : public EPostoSemResposta {
public:
  explicit EPostoOcupado(std::string causa);
};

// Why the fuel database did not do what the sale asked about `documento`
// ("o abastecimento 501"), for the cashier: "Outro caixa ou terminal está
// usando " + documento (EPostoOcupado), or "A base do posto não respondeu".
std::string MotivoPosto(const std::exception& e, const std::string& documento);

// One dispensing charged from the list: the item the sale registers for it
// (the item buffer, with the dispensing's register number in Registro).
struct TItemAbastecimento {
  int64_t Registro = 0;
  std::string Codigo;  // ESTOQUE.CODIGO of the fuel
  std::string Nome;
  std::string Unidade;
  std::string CST;
  std::string CodBarra;
  double Aliquota = 0;
  double Qtde = 0;   // litres: the amount over the price per litre
  Currency Preco;  // price per litre
  Currency Total;
};

// The item that sells a dispensing of `combustivel` (the product of the
// till's stock of that name): `total` over `preco` litres at `preco` per
// litre. Empty when the stock has no product of that name.
std::optional<TItemAbastecimento> ItemDoAbastecimento(TConnection& pdv, int64_t registro, const std::string& combustivel,
                                                      Currency total, Currency preco);

// Runs `trabalho` on the fuel database, connecting it first, on the
// connection `passo` has for it (a step's work: the step's own,
// app/PassoRemoto.h); a connection opened here first commits what tills
// that are gone left prepared there (ConcluiSemDono). A database that does not answer, or an error of the
// work on it, is logged with its cause and raised as EPostoSemResposta
// (EPostoOcupado for a row held); the connection is closed then, so that
// the next use connects again. Without `registra` the cause is left to the
// caller (a poll logs an outage once, not at every tick).
void NaBasePosto(const TTrabalhoDoPasso& passo, const std::function<void(TConnection&)>& trabalho,
                 bool registra = true);

// Whether the dispensing is still pending (neither charged nor calibrated).
// The lists of pending dispensings commit first what tills that are gone
// left prepared there (ConcluiSemDono): a dispensing one of them was giving
// back is pending.
bool AbastecimentoPendente(const TTrabalhoDoPasso& passo, int64_t registro);
// The dispensing's `ex` (0 pending, 1 charged or calibrated); none when the
// fuel database has no such dispensing.
std::optional<int> ExAbastecimento(const TTrabalhoDoPasso& passo, int64_t registro);
// Marks the dispensing charged when it is still pending, in a transaction
// whose commit `antesDoCommit` precedes; false when another till (or a
// calibration) took it first: nothing is to be recorded for it. A row held
// by a transaction a till that is gone left prepared is committed first
// (RepeteSeLiberou, app/BaseRemota.h), as for the give-backs below.
bool CobraAbastecimento(const TTrabalhoDoPasso& passo, int64_t registro, const TAntesDoCommit& antesDoCommit = {});
// Makes a charged dispensing pending again (its sale was cancelled, or its
// recording at the till failed); false, logged, when it was not charged.
bool DevolveAbastecimento(const TTrabalhoDoPasso& passo, int64_t registro);
// The dispensings still charged made pending again together, in one
// transaction whose commit `antesDoCommit` precedes; false when none was.
bool DevolveAbastecimentos(const TTrabalhoDoPasso& passo, const std::vector<int64_t>& registros,
                           const TAntesDoCommit& antesDoCommit = {});
// Marks the dispensing charged, whatever it was: the sale that sold it is
// recorded.
void ConcluiAbastecimento(const TTrabalhoDoPasso& passo, int64_t registro);

// The meter line printed on the receipt of a dispensing sold from the fuel
// panel: "Bomba" + pump + "Bico" + nozzle + "EI" + start meter + "EF" + end
// meter, each meter's text left-padded with "0" to six characters, then
// reduced to its digits.
std::string RodapePosto(const std::string& bomba, const std::string& bico, const std::string& ei,
                        const std::string& ef);
