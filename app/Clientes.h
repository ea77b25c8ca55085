// The till's customers (CLIENTE) as records, and the lookups that the sale
// screen and the back-office screens share. Every statement binds the
// operator's text as a value; names are compared without regard to case
// or accents (ChaveBusca).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Currency.h"

class TConnection;

struct TCliente {
  int64_t Codigo = 0;
  std::string Nome, CPF, CEP, Endereco, EndNum, Complemento, Bairro, Cidade, UF, Telefone1, Telefone2, Telefone3,
      Email, Obs, Atualizado;
  int Situacao = 0;  // 1, 2 or 3: the registration's status; 0 when not given
  Currency Limite, Utilizado, Disponivel;  // credit
  int PrecoAPrazo = 0, PrecoAVista = 0;
  std::string CodigoMunicipio;  // MUNICIPIOS.CODIGO_MUNICIPIO of its city, empty when the city is unknown
};

// The vehicle of the sale's customer, as the plate dialog takes it.
struct TVeiculo {
  std::string Placa, Km, Motorista;
};

// The consumer the sale's document names apart from the register: a CPF or
// CNPJ (formatted), a name and an address, as the identification takes it.
struct TConsumidor {
  std::string CPF, Nome, Endereco;
};

std::optional<TCliente> ClientePorCodigo(TConnection& conexao, int64_t codigo);

// The customer search: the customers whose name begins with the text, else
// the customer of that code (a number), else those whose document is the
// text exactly as typed; by name. Their code, name, document and address
// (ClientePorCodigo reads the whole row).
std::vector<TCliente> PesquisaClientes(TConnection& conexao, const std::string& texto);

// The customer locator: the customers in which the text occurs in the name,
// the document or a telephone, by name (then code), with the city's code;
// customers of a city the city table does not know are listed too. A page
// at a time: the rows from `inicio`, at most `quantos`.
std::vector<TCliente> LocalizaClientes(TConnection& conexao, const std::string& texto, int inicio, int quantos);
