// The sale's customer as the till's screens return it and as the sale's
// records keep it: the customer locator returns a customer, the vehicle
// plate a vehicle and the consumer's identification a consumer, and the
// sale takes each into the part of its customer it sets.
#pragma once

#include <optional>
#include <string>

#include "app/Clientes.h"
#include "platform/db/Database.h"
#include "sale/VendaAberta.h"

// The customer the locator returned: a registered one with its register's
// data; one of no register (code 0: a consumer by document alone) as the
// till's consumer of that name and document.
void ClienteLocalizado(const TCliente& localizado, TClienteVenda& cliente);
void PlacaInformada(const TVeiculo& veiculo, TClienteVenda& cliente);
void ConsumidorIdentificado(const TConsumidor& consumidor, TClienteVenda& cliente);
// The till's consumer of no register (code "000001") of that name, with no
// address, vehicle or consumer identified.
TClienteVenda ClienteSemCadastro(const std::string& nome);

// A customer of the till's register (CLIENTE, with its city's code) as the
// sale takes it; none when the till has no customer of that code.
std::optional<TClienteVenda> ClienteCadastrado(TConnection& banco, int codigo);
// A customer chosen (the locator's, the order module's, an imported
// document's) taken by the sale's customer in place of the one before, as
// one the cashier identified; the vehicle and the consumer identified stay.
void ClienteEscolhido(const TClienteVenda& escolhido, TClienteVenda& cliente);
// The sale's customer kept in its recovery row: the parameters :cliente,
// :cpf, :nome, :importado and :email of a statement on cupom_temp, and the
// row updated.
void ParametrosClienteTemp(TQuery& q, const TClienteVenda& cli);
void GravaClienteTemp(TConnection& c, const TClienteVenda& cli);
// The customer the recovery row keeps (the query stands on cupom_temp)
// taken again: a registered one with its register's data, as when it was
// chosen, and the address its document is offered to be mailed to.
void LeClienteTemp(TQuery& temp, TClienteVenda& cli);

// The consumer's CPF or CNPJ the sale's record keeps: the customer's, which
// the document carries, else the one identified when the sale opened.
std::string CPFConsumidorVenda(const TClienteVenda& cliente);
