// The emulated SAT library of testing/sat, held open by the test so that its
// state lives across the component's loading and unloading, with its control
// functions, and a SAT component set up against it as the till's data module
// sets it.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/SysUtils.h"
#include "sat/VexoSAT.h"
#include "testing/CFeVenda.h"
#include "testing/TestTools.h"

class EmuladorSAT {
public:
  explicit EmuladorSAT(const std::string& Caminho = QUORSYS_SAT_EMULADOR) : FCaminho(Caminho) {
    FHandle = dlopen(Caminho.c_str(), RTLD_NOW);
    if (!FHandle) throw Exception(dlerror());
    FConfigurar = reinterpret_cast<const char* (*)(const char*, const char*)>(dlsym(FHandle, "EmuladorSAT_Configurar"));
    FDiario = reinterpret_cast<const char* (*)()>(dlsym(FHandle, "EmuladorSAT_Diario"));
    reinterpret_cast<void (*)()>(dlsym(FHandle, "EmuladorSAT_Reiniciar"))();
  }
  ~EmuladorSAT() { dlclose(FHandle); }
  EmuladorSAT(const EmuladorSAT&) = delete;
  EmuladorSAT& operator=(const EmuladorSAT&) = delete;

  const std::string& Caminho() const { return FCaminho; }
  void Configurar(const std::string& Chave, const std::string& Valor) { FConfigurar(Chave.c_str(), Valor.c_str()); }
  // The calls so far, one a line: function|session|arguments...
  std::string Diario() const { return FDiario(); }
  // A function of the library, as its type.
  template <class F>
  F Funcao(const char* Nome) const {
    return reinterpret_cast<F>(dlsym(FHandle, Nome));
  }

private:
  std::string FCaminho;
  void* FHandle;
  const char* (*FConfigurar)(const char*, const char*);
  const char* (*FDiario)();
};

// A SAT component on the emulator, as the data module sets it up: files
// filed by year and month, session validation on, UTF-8 answers.
class SATTeste : public ::testing::Test {
protected:
  void SetUp() override {
    Emulador.Configurar("tpAmb", "1");
    SAT.SetModelo(satDinamico_stdcall);
    SAT.SetNomeDLL(Emulador.Caminho());
    SAT.ValidarNumeroSessaoResposta = true;
    SAT.ArqLOG = Pasta.File("LogSAT.txt");
    SAT.OnGetcodigoDeAtivacao = [](AnsiString& Chave) { Chave = "12345678"; };
    SAT.OnGetsignAC = [](AnsiString& Chave) { Chave = vendateste::SignAC; };
    SAT.Config.infCFe_versaoDadosEnt = 0.08;
    SAT.Config.ide_CNPJ = vendateste::CNPJSoftwareHouse;
    SAT.Config.ide_numeroCaixa = 1;
    SAT.Config.ide_tpAmb = taProducao;
    SAT.Config.emit_CNPJ = vendateste::CNPJEmitente;
    SAT.Config.emit_IE = vendateste::IEEmitente;
    SAT.Config.emit_cRegTribISSQN = RTISSNenhum;
    SAT.Config.emit_indRatISSQN = irNao;
    SAT.Config.SetEhUTF8(true);
    TVexoSATConfigArquivos& arquivos = SAT.ConfigArquivos;
    arquivos.SalvarCFe = arquivos.SalvarCFeCanc = arquivos.SalvarEnvio = true;
    arquivos.SepararPorAno = true;
    arquivos.SetSepararPorMes(true);
    arquivos.SetPastaCFeVenda(Pasta.File("SAT/Transmitidas"));
    arquivos.SetPastaCFeCancelamento(Pasta.File("SAT/Cancelamentos"));
    arquivos.SetPastaEnvio(Pasta.File("SAT/Enviadas"));
    arquivos.PrefixoArqCFe = "AD";
    arquivos.PrefixoArqCFeCanc = "ADC";
  }

  // The sale of the sale screen, preset by the component and sent.
  std::string Vender() {
    SAT.InicializaCFe();
    vendateste::PreencherVenda(SAT.CFe);
    return SAT.EnviarDadosVenda(SAT.CFe.GerarXML(true));
  }

  std::string Log() const { return FileExists(SAT.ArqLOG) ? ReadFileBytes(SAT.ArqLOG) : ""; }

  fake::TempDir Pasta;
  EmuladorSAT Emulador;
  TVexoSAT SAT;
};
