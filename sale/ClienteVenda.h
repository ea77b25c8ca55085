// The sale's customer as the till's screens leave it and as the sale's
// records keep it: the customer locator, the vehicle plate and the
// consumer's identification leave it in the till's sCli_ and sConsumidor_
// fields, and the sale takes into its customer the part each one sets as it
// returns, and the whole of it when it clears them.
#pragma once

#include <optional>
#include <string>

#include "platform/db/Database.h"
#include "sale/VendaAberta.h"

void ClienteLocalizado(TClienteVenda& cliente);
void PlacaInformada(TClienteVenda& cliente);
void ConsumidorIdentificado(TClienteVenda& cliente);
TClienteVenda ClienteDoCaixa();

// A customer of the till's register (CLIENTE, with its city's code) as the
// sale takes it; none when the till has no customer of that code.
std::optional<TClienteVenda> ClienteCadastrado(TConnection& banco, int codigo);
// A customer chosen without the locator (the order module's, an imported
// document's) left where the locator leaves its choice, and taken by the
// sale's customer as the locator's is.
void ClienteEscolhido(const TClienteVenda& escolhido, TClienteVenda& cliente);
// The sale's customer kept in its recovery row: the parameters :cliente,
// :cpf and :nome of a statement on cupom_temp, and the row updated.
void ParametrosClienteTemp(TQuery& q, const TClienteVenda& cli);
void GravaClienteTemp(TConnection& c, const TClienteVenda& cli);
// The customer the recovery row keeps (the query stands on cupom_temp)
// taken again: a registered one with its register's data, as when it was
// chosen.
void LeClienteTemp(TQuery& temp, TClienteVenda& cli);

// The consumer's CPF or CNPJ the sale's record keeps: the customer's, which
// the document carries, else the one identified when the sale opened.
std::string CPFConsumidorVenda(const TClienteVenda& cliente);
