// vuzVFPeW: the writers of Integrador commands: the envelope pieces (the
// method frame, a parameter, a constructor parameter), shared with the
// Integrador component's own commands, and the writers of the four
// payment-validator requests.
#pragma once

#include <string>

#include "fiscal/dfe/vuzGerador.h"
#include "sat/vuzVFPe.h"

// Integrador / Identificador / Componente / Metodo [/ Parametros], and their
// closing.
class TMetodo {
public:
  explicit TMetodo(TGerador& AGerador) : FGerador(AGerador) {}

  bool AdicionarParametros = true;

  void GerarMetodo(int Valor, const std::string& Componente, const std::string& Metodo);
  void FinalizarMetodo();

private:
  TGerador& FGerador;
};

// One Parametro with its Nome and Valor.
class TParametro {
public:
  explicit TParametro(TGerador& AGerador) : FGerador(AGerador) {}

  // Valor escaped for XML only with ParseTextoXML.
  void GerarParametro(const std::string& Nome, const TvuzValor& Valor, bool ParseTextoXML = true,
                      TvuzTipoCampo Tipo = tcStr);

private:
  TGerador& FGerador;
};

// Construtor / Parametros / Parametro with its Nome and Valor.
class TConstrutor {
public:
  explicit TConstrutor(TGerador& AGerador) : FGerador(AGerador) {}

  void GerarConstructor(const std::string& Nome, const std::string& Valor);

private:
  TGerador& FGerador;
};

// The frame every payment-validator request shares: the method of the
// "VFP-e" component, the validator's key as constructor parameter, then the
// request's own parameters.
class TVFPeW {
public:
  virtual ~TVFPeW() = default;
  TVFPeW(const TVFPeW&) = delete;
  TVFPeW& operator=(const TVFPeW&) = delete;

  TGerador Gerador;
  TGeradorOpcoes& Opcoes() { return Gerador.Opcoes; }

  // Writes the command into Gerador.ArquivoFormatoXML; true when no alert
  // was raised (the document is written all the same).
  bool GerarXml();

protected:
  explicit TVFPeW(std::string AMetodo) : FMetodo(std::move(AMetodo)) {}

  virtual int Identificador() const = 0;
  virtual const std::string& ChaveAcessoValidador() const = 0;
  virtual void GerarParametros(TParametro& Parametro) = 0;

private:
  std::string FMetodo;
};

class TEnviarPagamentoW : public TVFPeW {
public:
  explicit TEnviarPagamentoW(const TEnviarPagamento& AEnviarPagamento)
      : TVFPeW("EnviarPagamento"), EnviarPagamento(AEnviarPagamento) {}
  const TEnviarPagamento& EnviarPagamento;  // not owned

protected:
  int Identificador() const override { return EnviarPagamento.Identificador; }
  const std::string& ChaveAcessoValidador() const override { return EnviarPagamento.ChaveAcessoValidador; }
  void GerarParametros(TParametro& Parametro) override;
};

class TStatusPagamentoW : public TVFPeW {
public:
  explicit TStatusPagamentoW(const TStatusPagamento& AStatusPagamento)
      : TVFPeW("EnviarStatusPagamento"), StatusPagamento(AStatusPagamento) {}
  const TStatusPagamento& StatusPagamento;  // not owned

protected:
  int Identificador() const override { return StatusPagamento.Identificador; }
  const std::string& ChaveAcessoValidador() const override { return StatusPagamento.ChaveAcessoValidador; }
  void GerarParametros(TParametro& Parametro) override;
};

class TVerificarStatusValidadorW : public TVFPeW {
public:
  explicit TVerificarStatusValidadorW(const TVerificarStatusValidador& AVerificarStatusValidador)
      : TVFPeW("VerificarStatusValidador"), VerificarStatusValidador(AVerificarStatusValidador) {}
  const TVerificarStatusValidador& VerificarStatusValidador;  // not owned

protected:
  int Identificador() const override { return VerificarStatusValidador.Identificador; }
  const std::string& ChaveAcessoValidador() const override { return VerificarStatusValidador.ChaveAcessoValidador; }
  void GerarParametros(TParametro& Parametro) override;
};

class TRespostaFiscalW : public TVFPeW {
public:
  explicit TRespostaFiscalW(const TRespostaFiscal& ARespostaFiscal)
      : TVFPeW("RespostaFiscal"), RespostaFiscal(ARespostaFiscal) {}
  const TRespostaFiscal& RespostaFiscal;  // not owned

protected:
  int Identificador() const override { return RespostaFiscal.Identificador; }
  const std::string& ChaveAcessoValidador() const override { return RespostaFiscal.ChaveAcessoValidador; }
  void GerarParametros(TParametro& Parametro) override;
};
