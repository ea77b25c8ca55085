/*
 * Fills the customer of a sale from a customer located, a row of the database, or the consumer and
 * vehicle informed, and saves it to cupom_temp and reads it back. The customer chosen and the
 * consumer identified have fields of their own: ClienteEscolhido replaces the first and leaves the
 * second, and CPFConsumidorVenda chooses between their CPFs. GravaClienteTemp and LeClienteTemp
 * must agree on the columns they use.
 */
#include "sale/ClienteVenda.h"

#include "app/Entities.h"
#include "app/funcoes.h"
#include "platform/db/Database.h"
#include "fiscal/base/VexoUtil.h"

// Starts as a customer without registration, so a Codigo of 0 ends with code "000001" and only the
// name and the CPF found. Going through ClienteEscolhido keeps the consumer and the vehicle
// already in the sale.
void ClienteLocalizado(const TCliente& localizado, TClienteVenda& cliente) {
  TClienteVenda escolhido = ClienteSemCadastro(localizado.Nome);
  if (localizado.Codigo != 0) {
    escolhido.Codigo = IntToStr(localizado.Codigo);
    escolhido.Endereco = localizado.Endereco;
    escolhido.EndNum = localizado.EndNum;
    escolhido.Complemento = localizado.Complemento;
    escolhido.Bairro = localizado.Bairro;
    escolhido.Cidade = localizado.Cidade;
    escolhido.CodigoMunicipio = localizado.CodigoMunicipio;
    escolhido.UF = localizado.UF;
    escolhido.CEP = localizado.CEP;
    escolhido.Email = localizado.Email;
  }
  escolhido.CPF = localizado.CPF;
  ClienteEscolhido(escolhido, cliente);
}

void PlacaInformada(const TVeiculo& veiculo, TClienteVenda& cliente) {
  cliente.Placa = veiculo.Placa;
  cliente.Km = veiculo.Km;
  cliente.Motorista = veiculo.Motorista;
}

void ConsumidorIdentificado(const TConsumidor& consumidor, TClienteVenda& cliente) {
  cliente.ConsumidorCPF = consumidor.CPF;
  cliente.ConsumidorNome = consumidor.Nome;
  cliente.ConsumidorEndereco = consumidor.Endereco;
}

TClienteVenda ClienteSemCadastro(const std::string& nome) {
  TClienteVenda cliente;
  cliente.Codigo = "000001";
  cliente.Nome = nome;
  return cliente;
}

// The municipality is found by the city's name; the left join still returns a customer whose city
// is not in the table, with an empty CodigoMunicipio. No row gives nullopt.
std::optional<TClienteVenda> ClienteCadastrado(TConnection& banco, int codigo) {
  TQuery q(&banco,
           "SELECT C.*, M.CODIGO_MUNICIPIO FROM CLIENTE C LEFT JOIN MUNICIPIOS M ON (C.CIDADE = M.DESCRICAO) "
           "where C.codigo = :codigo");
  q.ParamByName("codigo").SetInteger(codigo);
  q.Open();
  if (q.IsEmpty()) return std::nullopt;
  const auto campo = [&q](const char* nome) {
    return q.FieldByName(nome).IsNull() ? std::string() : q.FieldByName(nome).AsString();
  };
  TClienteVenda c;
  c.Codigo = campo("codigo");
  c.Nome = campo("nome");
  c.Endereco = campo("endereco");
  c.CPF = campo("cpf");
  c.Cidade = campo("cidade");
  c.UF = campo("uf");
  c.Bairro = campo("bairro");
  c.EndNum = campo("END_NUM");
  c.Complemento = campo("COMPLEMENTO");
  c.CodigoMunicipio = campo("CODIGO_MUNICIPIO");
  c.CEP = campo("cep");
  return c;
}

// Copied field by field, not as a whole, because the consumer's data, Placa, Km and Motorista
// belong to the sale and must survive a change of customer. A customer chosen this way no longer
// counts as imported.
void ClienteEscolhido(const TClienteVenda& escolhido, TClienteVenda& cliente) {
  cliente.Importado = false;
  cliente.Codigo = escolhido.Codigo;
  cliente.Nome = escolhido.Nome;
  cliente.Endereco = escolhido.Endereco;
  cliente.EndNum = escolhido.EndNum;
  cliente.Complemento = escolhido.Complemento;
  cliente.Bairro = escolhido.Bairro;
  cliente.Cidade = escolhido.Cidade;
  cliente.CodigoMunicipio = escolhido.CodigoMunicipio;
  cliente.UF = escolhido.UF;
  cliente.CEP = escolhido.CEP;
  cliente.CPF = escolhido.CPF;
  cliente.Email = escolhido.Email;
}

// A statement given here must have these five parameters by these names.
void ParametrosClienteTemp(TQuery& q, const TClienteVenda& cli) {
  q.ParamByName("cliente").SetString(cli.Codigo);
  q.ParamByName("cpf").SetString(cli.ConsumidorCPF);
  // The name is cut to its first 40 characters.
  q.ParamByName("nome").SetString(LeftStrNativeString(cli.ConsumidorNome, 40));
  q.ParamByName("importado").SetInteger(cli.Importado ? 1 : 0);
  q.ParamByName("email").SetString(CabeNaColuna("CUPOM_TEMP", "EMAIL_CLIENTE", cli.Email));
}

// There is no where clause: each row of cupom_temp takes the same customer, and with no rows
// nothing is kept.
void GravaClienteTemp(TConnection& c, const TClienteVenda& cli) {
  TQuery q(&c,
           "update cupom_temp set COD_CLIENTE = :cliente, CPF_CONSUMIDOR = :cpf, NOME_CONSUMIDOR = :nome, "
           "CLIENTE_IMPORTADO = :importado, EMAIL_CLIENTE = :email");
  ParametrosClienteTemp(q, cli);
  q.ExecSQL();
}

void LeClienteTemp(TQuery& temp, TClienteVenda& cli) {
  if (!temp.FieldByName("COD_CLIENTE").IsNull()) {
    const std::string codigo = temp.FieldByName("COD_CLIENTE").AsString();
    // Compared as numbers, so "000001" and "1" are the same customer and the database is not read
    // again.
    if (IsInteger(codigo) != IsInteger(cli.Codigo))
      if (const std::optional<TClienteVenda> c = ClienteCadastrado(*temp.Connection, IsInteger(codigo)))
        ClienteEscolhido(*c, cli);
    // The code stays as the row wrote it, leading zeros included, even after the registered
    // customer was copied in.
    cli.Codigo = codigo;
  }
  // Read after the customer, because ClienteEscolhido resets Importado and replaces Email.
  cli.Importado = temp.FieldByName("CLIENTE_IMPORTADO").AsInteger() == 1;
  cli.ConsumidorCPF = temp.FieldByName("CPF_CONSUMIDOR").AsString();
  // A null name leaves the one already in cli, while a null e-mail empties it.
  if (!temp.FieldByName("NOME_CONSUMIDOR").IsNull())
    cli.ConsumidorNome = temp.FieldByName("NOME_CONSUMIDOR").AsString();
  cli.Email = temp.FieldByName("EMAIL_CLIENTE").IsNull() ? std::string() : temp.FieldByName("EMAIL_CLIENTE").AsString();
}

// The chosen customer's CPF comes first; one made only of spaces counts as none, and the
// consumer's is returned as it stands, possibly empty.
std::string CPFConsumidorVenda(const TClienteVenda& cliente) {
  return Trim(cliente.CPF).empty() ? cliente.ConsumidorCPF : Trim(cliente.CPF);
}
