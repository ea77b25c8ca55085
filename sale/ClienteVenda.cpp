#include "sale/ClienteVenda.h"

#include "app/Estado.h"
#include "app/funcoes.h"
#include "platform/db/Database.h"
#include "fiscal/base/VexoUtil.h"

void ClienteLocalizado(TClienteVenda& cliente) {
  cliente.Importado = false;
  cliente.Codigo = sCli_codigo;
  cliente.Nome = sCli_Nome;
  cliente.Endereco = sCli_Endereco;
  cliente.EndNum = sCli_End_num;
  cliente.Complemento = sCli_Complemento;
  cliente.Bairro = sCli_Bairro;
  cliente.Cidade = sCli_Cidade;
  cliente.CodigoMunicipio = sCli_Cmun;
  cliente.UF = sCli_uf;
  cliente.CEP = scli_cep;
  cliente.CPF = sCli_CPF;
}

void PlacaInformada(TClienteVenda& cliente) {
  cliente.Placa = sCli_Placa;
  cliente.Km = sCli_Km;
  cliente.Motorista = sCli_motorista;
}

void ConsumidorIdentificado(TClienteVenda& cliente) {
  cliente.ConsumidorCPF = sConsumidor_CPF;
  cliente.ConsumidorNome = sConsumidor_Nome;
  cliente.ConsumidorEndereco = sConsumidor_Endereco;
}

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

void ClienteEscolhido(const TClienteVenda& escolhido, TClienteVenda& cliente) {
  sCli_codigo = escolhido.Codigo;
  sCli_Nome = escolhido.Nome;
  sCli_Endereco = escolhido.Endereco;
  sCli_CPF = escolhido.CPF;
  sCli_Cidade = escolhido.Cidade;
  sCli_uf = escolhido.UF;
  sCli_Bairro = escolhido.Bairro;
  sCli_End_num = escolhido.EndNum;
  sCli_Complemento = escolhido.Complemento;
  sCli_Cmun = escolhido.CodigoMunicipio;
  scli_cep = escolhido.CEP;
  ClienteLocalizado(cliente);
}

TClienteVenda ClienteDoCaixa() {
  TClienteVenda cliente;
  ClienteLocalizado(cliente);
  PlacaInformada(cliente);
  ConsumidorIdentificado(cliente);
  cliente.Vendedor = scli_vendedor;
  return cliente;
}

void ParametrosClienteTemp(TQuery& q, const TClienteVenda& cli) {
  q.ParamByName("cliente").SetString(cli.Codigo);
  q.ParamByName("cpf").SetString(cli.ConsumidorCPF);
  q.ParamByName("nome").SetString(LeftStrNativeString(cli.ConsumidorNome, 40));
  q.ParamByName("importado").SetInteger(cli.Importado ? 1 : 0);
}

void GravaClienteTemp(TConnection& c, const TClienteVenda& cli) {
  TQuery q(&c,
           "update cupom_temp set COD_CLIENTE = :cliente, CPF_CONSUMIDOR = :cpf, NOME_CONSUMIDOR = :nome, "
           "CLIENTE_IMPORTADO = :importado");
  ParametrosClienteTemp(q, cli);
  q.ExecSQL();
}

void LeClienteTemp(TQuery& temp, TClienteVenda& cli) {
  if (!temp.FieldByName("COD_CLIENTE").IsNull()) {
    const std::string codigo = temp.FieldByName("COD_CLIENTE").AsString();
    if (IsInteger(codigo) != IsInteger(cli.Codigo))
      if (const std::optional<TClienteVenda> c = ClienteCadastrado(*temp.Connection, IsInteger(codigo)))
        ClienteEscolhido(*c, cli);
    cli.Codigo = codigo;
  }
  cli.Importado = temp.FieldByName("CLIENTE_IMPORTADO").AsInteger() == 1;
  cli.ConsumidorCPF = temp.FieldByName("CPF_CONSUMIDOR").AsString();
  if (!temp.FieldByName("NOME_CONSUMIDOR").IsNull())
    cli.ConsumidorNome = temp.FieldByName("NOME_CONSUMIDOR").AsString();
}

std::string CPFConsumidorVenda(const TClienteVenda& cliente) {
  return Trim(cliente.CPF).empty() ? cliente.ConsumidorCPF : Trim(cliente.CPF);
}
