// The back office and the fuel database as the till changes them and tells
// the cashier about them. Their connections give up on a server that stops
// answering (platform/db/Database.h): a change it never answered was not
// done; a change whose commit it did not answer is taken as done, since the
// server had all of it with its commit and does it when it answers again
// (unless it stopped for good). That one is logged as unconfirmed, and the
// sale goes on as if the answer had come.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

class TConnection;
class TQuery;

// Runs the statement (a change): the rows it changed. `oque` names the
// change in the log ("tomada da pré-venda nº 000050").
int64_t ExecutaNaBase(TQuery& q, const std::string& oque);
// Commits the transaction of the connection, as ExecutaNaBase.
void ConfirmaNaBase(TConnection& conexao, const std::string& oque);

// Why the back office did not do what the sale asked about `documento` ("a
// mesa 7", "o documento"), for the cashier: "A retaguarda não respondeu";
// "Outro caixa ou terminal está usando " + documento (a row held past the
// wait, or a deadlock: the server answered); or "A retaguarda recusou o
// pedido" (its own words go to the log).
std::string MotivoRetaguarda(const std::exception& e, const std::string& documento);
