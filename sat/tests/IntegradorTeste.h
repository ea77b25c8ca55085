// The tests' side of the Integrador: a clock of their own for the exchange's
// waits (25 seconds pass in no time), a component on the fake Integrador's
// folders, and the MF-e behind the fake Integrador, answered by the
// emulated SAT library.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "fiscal/base/VexoUtil.h"
#include "platform/DateUtils.h"
#include "platform/SysUtils.h"
#include "sat/VexoIntegrador.h"
#include "sat/tests/EmuladorSAT.h"
#include "testing/IntegradorPeer.h"
#include "testing/TestTools.h"

namespace integradorteste {

// While it lives, the exchange's clock moves only when the exchange pauses,
// by the pause; Antes runs before each pause with the seconds gone so far.
class RelogioVirtual {
public:
  explicit RelogioVirtual(TComandoIntegrador& Comando) : FComando(Comando) {
    Comando.Relogio = [this] { return Agora; };
    Comando.Pausa = [this](unsigned Milissegundos) {
      if (Antes) Antes(Segundos());
      Agora += Milissegundos / 86400000.0;
      FPausas += Milissegundos;
    };
  }
  ~RelogioVirtual() {
    FComando.Relogio = [] { return Now(); };
    FComando.Pausa = [](unsigned Milissegundos) { Sleep(Milissegundos); };
  }
  RelogioVirtual(const RelogioVirtual&) = delete;
  RelogioVirtual& operator=(const RelogioVirtual&) = delete;

  double Segundos() const { return FPausas / 1000.0; }

  TDateTime Agora = EncodeDateTime(2024, 5, 23, 14, 0, 0, 0);
  std::function<void(double Segundos)> Antes;

private:
  TComandoIntegrador& FComando;
  uint64_t FPausas = 0;
};

// The files left in a folder.
inline int Arquivos(const std::string& Pasta) {
  TStringList lista;
  FindFiles(PathWithDelim(Pasta) + "*", lista);
  return lista.Count();
}

// An Integrador component on the folders of a fake Integrador, logging to
// a file of the test's folder.
class IntegradorFixture : public ::testing::Test {
protected:
  IntegradorFixture() {
    Integrador.SetPastaInput(Peer.InputDir());
    Integrador.SetPastaOutput(Peer.OutputDir());
    Integrador.ArqLOG = Pasta.File("LogIntegrador.txt");
  }

  std::string Log() const { return FileExists(Integrador.ArqLOG) ? ReadFileBytes(Integrador.ArqLOG) : ""; }

  fake::TempDir Pasta;
  fake::IntegradorPeer Peer{Pasta.File("Integrador/Input"), Pasta.File("Integrador/Output")};
  TVexoIntegrador Integrador;
};

// The MF-e behind the Integrador: each of its methods answered by the
// emulated SAT library's function of that operation, under the command's
// session. The MF-e takes the access key without its "CFe" prefix.
inline fake::IntegradorAnswer ResponderMFe(const EmuladorSAT& Emulador, const fake::IntegradorCommand& Comando) {
  using TSessao = const char* (*)(int);
  using TCodigo = const char* (*)(int, const char*);
  using TTexto = const char* (*)(int, const char*, const char*);
  using TDoisTextos = const char* (*)(int, const char*, const char*, const char*);
  const int sessao = std::stoi(Comando.Parameter("numeroSessao"));
  const std::string codigo = Comando.Parameter("codigoDeAtivacao");
  auto p = [&](const char* Nome) { return Comando.Parameter(Nome); };
  auto codigoApenas = [&](const char* Funcao) {
    return Emulador.Funcao<TCodigo>(Funcao)(sessao, codigo.c_str());
  };
  auto comTexto = [&](const char* Funcao, const std::string& Texto) {
    return Emulador.Funcao<TTexto>(Funcao)(sessao, codigo.c_str(), Texto.c_str());
  };
  const std::string& m = Comando.Method;
  const char* linha = nullptr;
  if (m == "AssociarAssinatura")
    linha = Emulador.Funcao<TDoisTextos>("AssociarAssinatura")(sessao, codigo.c_str(), p("cnpjValue").c_str(),
                                                                p("assinaturaCNPJs").c_str());
  else if (m == "AtivarMFe")
    linha = Emulador.Funcao<const char* (*)(int, int, const char*, const char*, int)>("AtivarSAT")(
        sessao, std::stoi(p("subComando")), codigo.c_str(), p("CNPJ").c_str(), std::stoi(p("cUF")));
  else if (m == "AtualizarSoftwareMFe")
    linha = codigoApenas("AtualizarSoftwareSAT");
  else if (m == "BloquearMFe")
    linha = codigoApenas("BloquearSAT");
  else if (m == "CancelarUltimaVenda")
    linha = Emulador.Funcao<TDoisTextos>("CancelarUltimaVenda")(sessao, codigo.c_str(), ("CFe" + p("chave")).c_str(),
                                                                 p("dadosCancelamento").c_str());
  else if (m == "ComunicarCertificadoICPBRASIL")
    linha = comTexto("ComunicarCertificadoICPBRASIL", p("certificado"));
  else if (m == "ConfigurarInterfaceDeRedeMFE")
    linha = comTexto("ConfigurarInterfaceDeRede", p("dadosConfiguracao"));
  else if (m == "ConsultarNumeroSessao")
    linha = Emulador.Funcao<const char* (*)(int, const char*, int)>("ConsultarNumeroSessao")(
        sessao, codigo.c_str(), std::stoi(p("cNumeroDeSessao")));
  else if (m == "ConsultarMFe")
    linha = Emulador.Funcao<TSessao>("ConsultarSAT")(sessao);
  else if (m == "ConsultarStatusOperacionalMFE")
    linha = codigoApenas("ConsultarStatusOperacional");
  else if (m == "DesbloquearMFe")
    linha = codigoApenas("DesbloquearSAT");
  else if (m == "EnviarDadosVenda")
    linha = comTexto("EnviarDadosVenda", p("dadosVenda"));
  else if (m == "ExtrairLogs")
    linha = codigoApenas("ExtrairLogs");
  else if (m == "TesteFimAFim")
    linha = comTexto("TesteFimAFim", p("dadosVenda"));
  else if (m == "TrocarCodigoDeAtivacao")
    linha = Emulador.Funcao<const char* (*)(int, const char*, int, const char*, const char*)>(
        "TrocarCodigoDeAtivacao")(sessao, codigo.c_str(), std::stoi(p("opcao")), p("novoCodigo").c_str(),
                                  p("confNovoCodigo").c_str());
  else
    throw std::runtime_error("Método desconhecido do MF-e: " + m);
  return fake::IntegradorAnswer::Retorno(linha);
}

}  // namespace integradorteste
