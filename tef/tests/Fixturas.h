// The TEF component's host for the tests: a fiscal printer kept in memory
// (state letter, subtotal, amount paid) that records every command and keeps
// the receipt copies it is given, and an operator whose answers are queued;
// and a PayGo Web client on the fake library, whose screens are answered
// from queues too.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "fiscal/base/VexoUtil.h"
#include "tef/VexoTEFD.h"
#include "tef/VexoTEFDPayGoWeb.h"
#include "testing/PGWebFalsa.h"
#include "testing/TestTools.h"

// The constructor hooks lambdas that hold this into the component, so a host must stay where it
// was built and be alive whenever the component raises an event. A second host on the same
// component would take over its events.
struct THostTEF {
  explicit THostTEF(TVexoTEFD& ATEF) : TEF(ATEF) {
    TEF.OnExibeMsg = [this](TVexoTEFDOperacaoMensagem Operacao, const std::string& Mensagem, int& Resultado) {
      // Each record is the operation's name, a colon and the text, as in "opmOK:SALDO
      // INSUFICIENTE", so a test can look for the kind of message along with its words.
      Mensagens.push_back(NomeOperacaoMensagem(Operacao) + ":" + Mensagem);
      if (Operacao == opmYesNo) {
        // The front is read before it is popped. An exhausted queue answers No, so a question the
        // test did not foresee cannot block it.
        Resultado = Respostas.empty() ? mrNo : Respostas.front();
        if (!Respostas.empty()) Respostas.pop_front();
      } else if (Operacao == opmOK) {
        Resultado = mrOk;
      }
    };
    TEF.OnComandaECF = [this](TVexoTEFDOperacaoECF Operacao, TVexoTEFDResp&, int& Retorno) {
      Comandos.push_back(NomeOperacaoECF(Operacao));
      // The state goes to 'L' before the result is chosen, so it changes even for a command set to
      // fail.
      if (Operacao == opeFechaGerencial || Operacao == opeFechaVinculado || Operacao == opeFechaCupom ||
          Operacao == opeCancelaCupom)
        Estado = 'L';
      // Here 0 means failure and 1 success. FalharComando is not cleared by use, so the named
      // command fails on each call until the test changes it.
      Retorno = FalharComando == NomeOperacaoECF(Operacao) ? 0 : 1;
    };
    TEF.OnComandaECFAbreVinculado = [this](const std::string& COO, const std::string& Indice, double Valor,
                                           int& Retorno) {
      Comandos.push_back("AbreVinculado:" + Indice + ":" + FormatFloat("0.00", Valor));
      Retorno = 1;
    };
    TEF.OnComandaECFImprimeVia = [this](TVexoTEFDTipoRelatorio Tipo, int Via, const TStringList& Imagem,
                                        int& Retorno) {
      Comandos.push_back("ImprimeVia:" + NomeTipoRelatorio(Tipo) + ":" + std::to_string(Via));
      Vias.push_back(Imagem.Text());
      // The copy is recorded before the outcome, so failed attempts appear in Comandos and Vias
      // too. With FalharImpressao at 2, two calls return 0 and the third returns 1.
      Retorno = FalharImpressao > 0 ? (--FalharImpressao, 0) : 1;
    };
    TEF.OnComandaECFPagamento = [this](const std::string& Indice, double Valor, int& Retorno) {
      Comandos.push_back("Pagamento:" + Indice + ":" + FormatFloat("0.00", Valor));
      Retorno = 1;
    };
    TEF.OnInfoECF = [this](TVexoTEFDInfoECF Operacao, std::string& Retorno) {
      if (Operacao == ineEstadoECF)
        Retorno = std::string(1, Estado);
      else if (Operacao == ineSubTotal)
        Retorno = FloatToStr(SubTotal);
      else
        Retorno = FloatToStr(TotalPago);
    };
    TEF.OnBloqueiaMouseTeclado = [this](bool Bloqueia, bool& Tratado) {
      Bloqueios.push_back(Bloqueia);
      // Tells the component that the host has dealt with the blocking itself.
      Tratado = true;
    };
  }

  // Whether a message containing the text was shown.
  bool Mostrou(const std::string& Texto) const {
    // The text may lie anywhere in the record, the operation's name included.
    for (const std::string& m : Mensagens)
      if (m.find(Texto) != std::string::npos) return true;
    return false;
  }

  TVexoTEFD& TEF;
  // A host starts with a sale open; a test that prints outside a sale sets 'L' first.
  char Estado = 'V';
  double SubTotal = 0;
  double TotalPago = 0;
  std::vector<std::string> Comandos;
  std::vector<std::string> Vias;
  std::vector<std::string> Mensagens;
  std::deque<int> Respostas;  // answers to the Yes/No questions; then No
  std::vector<bool> Bloqueios;
  std::string FalharComando;
  int FalharImpressao = 0;
};

// A component on a till folder of its own, its PayGo Web client on the fake
// library, with the program's settings and scripted screens.
class PayGoWebTeste : public ::testing::Test {
protected:
  PayGoWebTeste() : Falsa(Pasta.File("PGWeb")), Host(TEF) {}

  // Settings only: the component is not started here, so a test can still change them or put files
  // in the folder before it calls Inicializar.
  void SetUp() override {
    TEF.SetPathBackup(Pasta.File("TEF"));
    TEF.SetArqLOG(Pasta.File("TEF.log"));
    // The waits are cut to almost nothing so that the tests do not spend the operator's reading
    // time.
    TEF.SetEsperaSleep(10);
    TEF.EsperaMinimaMensagemFinal = 0;
    TEF.EsperaMensagemRelatorio = 0;
    TEF.Identificacao.SetNomeAplicacao("Quorsys");
    TEF.Identificacao.SetVersaoAplicacao("1.0");
    TEF.Identificacao.SetSoftwareHouse("Quorsys");
    TVexoTEFDPayGoWeb& cliente = TEF.TEFPayGoWeb();
    cliente.SetPathDLL(fake::PGWebFalsa::PastaBiblioteca());
    cliente.SetNomeDLL(fake::PGWebFalsa::NomeBiblioteca());
    cliente.SetDiretorioTrabalho(Falsa.Pasta());
    cliente.SetPortaPinPad(3);
    cliente.OnExibeMenu() = [this](const std::string& Titulo, const TStringList& Opcoes, int& Item, bool& Cancelado) {
      Menus.push_back(Titulo + ":" + Opcoes.CommaText());
      // The menu is recorded first, then cancelled when no choice is queued, so an unexpected menu
      // ends the operation and still shows up in Menus.
      if (Escolhas.empty()) {
        Cancelado = true;
        return;
      }
      Item = Escolhas.front();
      Escolhas.pop_front();
    };
    cliente.OnObtemCampo() = [this](const TVexoTEFPGWebAPIDefinicaoCampo& Definicao, std::string& Resposta, bool&,
                                    bool& Cancelado) {
      // The whole definition is kept, even for a field then cancelled, so that tests can check the
      // lengths, masks and kinds the client asked for.
      Campos.push_back(Definicao);
      if (Digitados.empty()) {
        Cancelado = true;
        return;
      }
      Resposta = Digitados.front();
      Digitados.pop_front();
    };
    cliente.OnExibeMensagem() = [this](const std::string& Mensagem, TVexoTEFPGWebAPITerminalMensagem Terminal,
                                       int Tempo) {
      // Records read terminal, message and time, joined by colons. Empty messages are left out.
      if (!Mensagem.empty()) Telas.push_back(NomeTerminal(Terminal) + ":" + Mensagem + ":" + std::to_string(Tempo));
    };
    cliente.OnAguardaPinPad() = [this](TVexoTEFPGWebAPIOperacaoPinPad Operacao, bool& Cancelar) {
      EsperasPinPad.push_back(NomeOperacaoPinPad(Operacao));
      // Read at each wait, so a test can switch the cancelling on between two operations.
      Cancelar = CancelarPinPad;
    };
  }

  // The client initialised as the program does it, on a sale under way.
  void Inicializar() {
    TEF.SetMultiplosCartoes(true);
    TEF.SetAutoFinalizarCupom(false);
    TEF.ConfirmarAntesDosComprovantes = true;
    TEF.Inicializar(gpPayGoWeb);
  }

  bool MostrouTela(const std::string& Texto) const {
    for (const std::string& t : Telas)
      if (t.find(Texto) != std::string::npos) return true;
    return false;
  }
  // Read afresh at each call; a log not yet created counts as empty text.
  std::string Log() const { return FileExists(Pasta.File("TEF.log")) ? ReadFileBytes(Pasta.File("TEF.log")) : ""; }
  TStringList Backups() const {
    TStringList arquivos;
    FindFiles(Pasta.File("TEF") + "/Vexo_PayGoWeb_*.tef", arquivos, true, fstFileName, fsdAscending);
    return arquivos;
  }

  // Members are built in this order: Falsa takes its folder from Pasta and Host binds to TEF, so
  // each must stay below the one it uses.
  fake::TempDir Pasta;
  fake::PGWebFalsa Falsa;
  TVexoTEFD TEF;
  THostTEF Host;
  std::deque<int> Escolhas;
  std::deque<std::string> Digitados;
  bool CancelarPinPad = false;
  std::vector<std::string> Menus;
  std::vector<TVexoTEFPGWebAPIDefinicaoCampo> Campos;
  std::vector<std::string> Telas;
  std::vector<std::string> EsperasPinPad;
};
