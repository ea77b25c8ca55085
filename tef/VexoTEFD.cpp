/*
 * Puts one component in front of a set of payment clients: FClientes owns them, FTEF points at the
 * current one, and a call such as CRT or ADM goes straight to it. The clients reach the host
 * program back through the component's events for questions, receipt printer commands and printer
 * state, where a missing or failed answer is turned into an exception. Approved responses gather
 * in FRespostasPendentes; FinalizarCupom registers their payments and closes the sale's receipt,
 * then ImprimirTransacoesPendentes prints their receipts and confirms or cancels them. Inicializar
 * comes before transactions, since it checks the required events and creates the backup folder.
 * Many methods change the current client as they work, so code that needs a given one selects it
 * first.
 */
#include "tef/VexoTEFD.h"

#include <cctype>

#include "fiscal/base/VexoUtil.h"
#include "platform/Threads.h"
#include "tef/VexoTEFDAuttar.h"
#include "tef/VexoTEFDBanese.h"
#include "tef/VexoTEFDCappta.h"
#include "tef/VexoTEFDCliDTEF.h"
#include "tef/VexoTEFDCliSiTef.h"
#include "tef/VexoTEFDConvCard.h"
#include "tef/VexoTEFDCrediShop.h"
#include "tef/VexoTEFDDial.h"
#include "tef/VexoTEFDDisc.h"
#include "tef/VexoTEFDFoxWin.h"
#include "tef/VexoTEFDGoodCard.h"
#include "tef/VexoTEFDGpu.h"
#include "tef/VexoTEFDHiper.h"
#include "tef/VexoTEFDPayGo.h"
#include "tef/VexoTEFDPayGoWeb.h"
#include "tef/VexoTEFDPetroCard.h"
#include "tef/VexoTEFDTicketCar.h"
#include "tef/VexoTEFDVeSPague.h"

namespace {

const std::string CRLF = "\r\n";

// Amounts in the log lines have two decimals: 12.5 is written with a 5 and a 0 after the decimal
// separator.
std::string Valor2(double Valor) { return FormatFloat("0.00", Valor); }

}  // namespace

// The enum value is the index into the table, so the names must stay in the order of the enum and
// grow with it; a value past the last name would read outside the array. The two functions that
// follow work the same way.
std::string NomeOperacaoECF(TVexoTEFDOperacaoECF AValue) {
  static const char* const nomes[] = {"opeAbreGerencial", "opeFechaGerencial",  "opePulaLinhas",
                                      "opeSubTotalizaCupom", "opeFechaCupom",   "opeFechaVinculado",
                                      "opeCancelaCupom",  "opeImprimePagamentos"};
  return nomes[AValue];
}

std::string NomeInfoECF(TVexoTEFDInfoECF AValue) {
  static const char* const nomes[] = {"ineSubTotal", "ineEstadoECF", "ineTotalAPagar"};
  return nomes[AValue];
}

std::string NomeOperacaoMensagem(TVexoTEFDOperacaoMensagem AValue) {
  static const char* const nomes[] = {"opmOK",                "opmYesNo",           "opmExibirMsgOperador",
                                      "opmRemoverMsgOperador", "opmExibirMsgCliente", "opmRemoverMsgCliente",
                                      "opmDestaqueVia"};
  return nomes[AValue];
}

// Two values need no table: whatever is not trGerencial reads as trVinculado.
std::string NomeTipoRelatorio(TVexoTEFDTipoRelatorio AValue) {
  return AValue == trGerencial ? "trGerencial" : "trVinculado";
}

// ============================================================ creation and settings

TVexoTEFD::TVexoTEFD(TVexoComponent* AOwner) : TVexoComponent(AOwner) {
  Name = "VexoTEFD";
  // One client of every kind, in the order of the component's stored
  // settings; the current one at creation is the PayGo file client.
  auto paygo = std::make_unique<TVexoTEFDPayGo>(this);
  // The plain pointer is taken before the move, which empties the unique_ptr. It stays valid while
  // FClientes grows, because the vector moves the owning pointers and not the clients themselves.
  FTEFPayGo = paygo.get();
  FClientes.push_back(std::move(paygo));
  auto paygoWeb = std::make_unique<TVexoTEFDPayGoWeb>(this);
  FTEFPayGoWeb = paygoWeb.get();
  FClientes.push_back(std::move(paygoWeb));
  FClientes.push_back(std::make_unique<TVexoTEFDDial>(this));
  FClientes.push_back(std::make_unique<TVexoTEFDAuttar>(this));
  FClientes.push_back(std::make_unique<TVexoTEFDDisc>(this));
  FClientes.push_back(std::make_unique<TVexoTEFDHiper>(this));
  FClientes.push_back(std::make_unique<TVexoTEFDCliSiTef>(this));
  FClientes.push_back(std::make_unique<TVexoTEFDVeSPague>(this));
  FClientes.push_back(std::make_unique<TVexoTEFDGpu>(this));
  FClientes.push_back(std::make_unique<TVexoTEFDBanese>(this));
  FClientes.push_back(std::make_unique<TVexoTEFDGoodCard>(this));
  FClientes.push_back(std::make_unique<TVexoTEFDFoxWin>(this));
  FClientes.push_back(std::make_unique<TVexoTEFDCliDTEF>(this));
  FClientes.push_back(std::make_unique<TVexoTEFDPetroCard>(this));
  FClientes.push_back(std::make_unique<TVexoTEFDCrediShop>(this));
  FClientes.push_back(std::make_unique<TVexoTEFDTicketCar>(this));
  FClientes.push_back(std::make_unique<TVexoTEFDConvCard>(this));
  FClientes.push_back(std::make_unique<TVexoTEFDCappta>(this));
  // Later calls go through FTEF without a null test, so it must point at a client before the
  // constructor ends.
  FTEF = FTEFPayGo;
}

TVexoTEFD::~TVexoTEFD() {
  // The pending responses go before the clients. Both are emptied in the destructor body, while
  // the members of the component still exist, since the clients were built with a pointer back to
  // it.
  FRespostasPendentes.Clear();
  FClientes.clear();
}

// Finds a client by the type it reports, not by its position, so the order of FClientes does not
// matter here. The result is nullptr when no client reports that type.
TVexoTEFDClass* TVexoTEFD::Cliente(TVexoTEFDTipo ATipo) const {
  for (const auto& cliente : FClientes)
    if (cliente->Tipo() == ATipo) return cliente.get();
  return nullptr;
}

// These typed accessors dereference and cast without a check. They hold only while the constructor
// creates a client of each of these types and its Tipo() matches the class named here; a new
// client needs both.
TVexoTEFDDial& TVexoTEFD::TEFDial() const { return static_cast<TVexoTEFDDial&>(*Cliente(gpTefDial)); }
TVexoTEFDAuttar& TVexoTEFD::TEFAuttar() const { return static_cast<TVexoTEFDAuttar&>(*Cliente(gpTefAuttar)); }
TVexoTEFDDisc& TVexoTEFD::TEFDisc() const { return static_cast<TVexoTEFDDisc&>(*Cliente(gpTefDisc)); }
TVexoTEFDHiper& TVexoTEFD::TEFHiper() const { return static_cast<TVexoTEFDHiper&>(*Cliente(gpHiperTef)); }
TVexoTEFDCliSiTef& TVexoTEFD::TEFCliSiTef() const { return static_cast<TVexoTEFDCliSiTef&>(*Cliente(gpCliSiTef)); }
TVexoTEFDVeSPague& TVexoTEFD::TEFVeSPague() const { return static_cast<TVexoTEFDVeSPague&>(*Cliente(gpVeSPague)); }
TVexoTEFDGpu& TVexoTEFD::TEFGPU() const { return static_cast<TVexoTEFDGpu&>(*Cliente(gpTefGpu)); }
TVexoTEFDBanese& TVexoTEFD::TEFBanese() const { return static_cast<TVexoTEFDBanese&>(*Cliente(gpBanese)); }
TVexoTEFDGoodCard& TVexoTEFD::TEFGood() const { return static_cast<TVexoTEFDGoodCard&>(*Cliente(gpGoodCard)); }
TVexoTEFDFoxWin& TVexoTEFD::TEFFoxWin() const { return static_cast<TVexoTEFDFoxWin&>(*Cliente(gpFoxWin)); }
TVexoTEFDCliDTEF& TVexoTEFD::TEFCliDTEF() const { return static_cast<TVexoTEFDCliDTEF&>(*Cliente(gpCliDTEF)); }
TVexoTEFDPetroCard& TVexoTEFD::TEFPetrocard() const { return static_cast<TVexoTEFDPetroCard&>(*Cliente(gpPetrocard)); }
TVexoTEFDCrediShop& TVexoTEFD::TEFCrediShop() const { return static_cast<TVexoTEFDCrediShop&>(*Cliente(gpCrediShop)); }
TVexoTEFDTicketCar& TVexoTEFD::TEFTicketCar() const { return static_cast<TVexoTEFDTicketCar&>(*Cliente(gpTicketCar)); }
TVexoTEFDConvCard& TVexoTEFD::TEFConvCard() const { return static_cast<TVexoTEFDConvCard&>(*Cliente(gpConvCard)); }
TVexoTEFDCappta& TVexoTEFD::TEFCappta() const { return static_cast<TVexoTEFDCappta&>(*Cliente(gpCappta)); }

void TVexoTEFD::SetGPAtual(TVexoTEFDTipo AValue) {
  // gpNenhum is recorded as the current type but leaves FTEF on the client it had, because the
  // logging and the operations still dereference it.
  if (AValue != gpNenhum) FTEF = Cliente(AValue);
  FGPAtual = AValue;
}

// Guards the settings that decide how a sale is paid and closed: changing one between the approval
// and the end of the sale would handle responses of the same sale by two different rules.
void TVexoTEFD::RaiseSePendentes(const std::string& Propriedade) const {
  if (FRespostasPendentes.Count() > 0)
    throw EVexoTEFDErro("Existem Respostas Pendentes. Não é possível alterar \"" + Propriedade + "\"");
}

void TVexoTEFD::SetAutoFinalizarCupom(bool AValue) {
  // Setting the value already in force returns before the check, so it raises nothing even with
  // responses pending.
  if (AValue == FAutoFinalizarCupom) return;
  RaiseSePendentes("AutoFinalizarCupom");
  FAutoFinalizarCupom = AValue;
}

void TVexoTEFD::SetAutoEfetuarPagamento(bool AValue) {
  if (AValue == FAutoEfetuarPagamento) return;
  RaiseSePendentes("AutoEfetuarPagamento");
  FAutoEfetuarPagamento = AValue;
}

void TVexoTEFD::SetMultiplosCartoes(bool AValue) {
  if (AValue == FMultiplosCartoes) return;
  RaiseSePendentes("MultiplosCartoes");
  FMultiplosCartoes = AValue;
}

void TVexoTEFD::SetEsperaSleep(int AValue) {
  // Both limits are allowed values: 10 and 500 pass, 9 and 501 raise and leave the old value.
  // Aguardar hands the number to Sleep, so it sets how often a waiting loop turns.
  if (AValue < 10) throw EVexoTEFDErro("Valor mínimo de EsperaSleep deve ser: 10");
  if (AValue > 500) throw EVexoTEFDErro("Valor máximo de EsperaSleep deve ser: 500");
  FEsperaSleep = AValue;
}

void TVexoTEFD::SetEsperaSTS(int AValue) {
  // Only a client still holding the component's old value follows the change; one set on its own
  // keeps its setting. With the component and client A at 7 and client B at 20, setting 10 gives
  // 10, 10 and 20. Clients that are not TVexoTEFDClassTXT are passed over.
  for (const auto& cliente : FClientes)
    if (dynamic_cast<TVexoTEFDClassTXT*>(cliente.get()) && cliente->EsperaSTS == FEsperaSTS)
      cliente->EsperaSTS = AValue;
  // Stored last, because the loop compares the clients with the old value.
  FEsperaSTS = AValue;
}

void TVexoTEFD::SetNumVias(int AValue) {
  // The same rule as SetEsperaSTS, here for clients of every class: a number of copies that
  // differs from the component's old one was set individually and stays.
  for (const auto& cliente : FClientes)
    if (cliente->NumVias() == FNumVias) cliente->SetNumVias(AValue);
  FNumVias = AValue;
}

void TVexoTEFD::SetArqLOG(const std::string& AValue) {
  // A client with a log file of its own keeps it; the others move together with the component.
  for (const auto& cliente : FClientes)
    if (cliente->ArqLOG == FArqLOG) cliente->ArqLOG = AValue;
  FArqLOG = AValue;
}

std::string TVexoTEFD::PathBackup() {
  // The default folder is worked out at the first use and then kept, so later calls return the
  // same path.
  if (FPathBackup.empty()) FPathBackup = ApplicationPath() + "TEF";
  return FPathBackup;
}

void TVexoTEFD::SetPathBackup(const std::string& AValue) {
  // The text is brought to its stored form before the comparison, so that setting the same folder
  // again is no change and does not raise while initialised.
  const std::string caminho = PathWithoutDelim(Trim(AValue));
  if (caminho == FPathBackup) return;
  if (FTEF->Inicializado())
    throw EVexoTEFDErro("PathBackup não pode ser modificado com o VexoTEFD Inicializado");
  FPathBackup = caminho;
}

void TVexoTEFD::SetEstadoReq(TVexoTEFDReqEstado AValue) {
  if (AValue == FEstadoReq) return;
  // The new state is stored before the event runs, so a handler that reads the component sees the
  // state it is told about. Setting an unchanged state fires nothing.
  FEstadoReq = AValue;
  if (OnMudaEstadoReq) OnMudaEstadoReq(AValue);
}

void TVexoTEFD::SetEstadoResp(TVexoTEFDRespEstado AValue) {
  if (AValue == FEstadoResp) return;
  FEstadoResp = AValue;
  if (OnMudaEstadoResp) OnMudaEstadoResp(AValue);
}

namespace {
// Calls the method only on clients that work through exchange files; for another client the file
// names read as empty text. The method pointer has its own template type so that one helper serves
// all five accessors.
template <class M>
std::string DoTXT(TVexoTEFDClass& Cliente, M Metodo) {
  if (auto* txt = dynamic_cast<TVexoTEFDClassTXT*>(&Cliente)) return (txt->*Metodo)();
  return "";
}
}  // namespace

std::string TVexoTEFD::ArqTemp() const { return DoTXT(*FTEF, &TVexoTEFDClass::ArqTemp); }
std::string TVexoTEFD::ArqReq() const { return DoTXT(*FTEF, &TVexoTEFDClass::ArqReq); }
std::string TVexoTEFD::ArqSTS() const { return DoTXT(*FTEF, &TVexoTEFDClass::ArqSTS); }
std::string TVexoTEFD::ArqResp() const { return DoTXT(*FTEF, &TVexoTEFDClass::ArqResp); }
std::string TVexoTEFD::GPExeName() const { return DoTXT(*FTEF, &TVexoTEFDClass::GPExeName); }

// ============================================================ operations

bool TVexoTEFD::CRT(double Valor, const std::string& IndiceFPG_ECF, const std::string& DocumentoVinculado, int Moeda) {
  // This and the operations after it hand their arguments unchanged to the current client and
  // return its answer; an error of the client passes through to the caller.
  return FTEF->CRT(Valor, IndiceFPG_ECF, DocumentoVinculado, Moeda);
}

bool TVexoTEFD::CHQ(double Valor, const std::string& IndiceFPG_ECF, const std::string& DocumentoVinculado,
                    const std::string& CMC7, char TipoPessoa, const std::string& DocumentoPessoa, TDateTime DataCheque,
                    const std::string& Banco, const std::string& Agencia, const std::string& AgenciaDC,
                    const std::string& Conta, const std::string& ContaDC, const std::string& Cheque,
                    const std::string& ChequeDC, const std::string& Compensacao) {
  return FTEF->CHQ(Valor, IndiceFPG_ECF, DocumentoVinculado, CMC7, TipoPessoa, DocumentoPessoa, DataCheque, Banco,
                   Agencia, AgenciaDC, Conta, ContaDC, Cheque, ChequeDC, Compensacao);
}

bool TVexoTEFD::CNC(const std::string& Rede, const std::string& NSU, TDateTime DataHoraTransacao, double Valor,
                    const std::string& CodigoAutorizacaoTransacao) {
  return FTEF->CNC(Rede, NSU, DataHoraTransacao, Valor, CodigoAutorizacaoTransacao);
}

void TVexoTEFD::CNF(const std::string& Rede, const std::string& NSU, const std::string& Finalizacao,
                    const std::string& DocumentoVinculado) {
  FTEF->CNF(Rede, NSU, Finalizacao, DocumentoVinculado);
}

void TVexoTEFD::NCN(const std::string& Rede, const std::string& NSU, const std::string& Finalizacao, double Valor,
                    const std::string& DocumentoVinculado) {
  FTEF->NCN(Rede, NSU, Finalizacao, Valor, DocumentoVinculado);
}

bool TVexoTEFD::PRE(double Valor, const std::string& DocumentoVinculado, int Moeda) {
  return FTEF->PRE(Valor, DocumentoVinculado, Moeda);
}

bool TVexoTEFD::CDP(const std::string& EntidadeCliente, std::string& Resposta) {
  return FTEF->CDP(EntidadeCliente, Resposta);
}

void TVexoTEFD::ExibirMensagemPinPad(const std::string& MsgPinPad) { FTEF->ExibirMensagemPinPad(MsgPinPad); }

void TVexoTEFD::ATV(TVexoTEFDTipo GP) {
  // A named client stays the current one after the call, so the operations that follow go to it as
  // well. gpNenhum means the client already in use.
  if (GP != gpNenhum) SetGPAtual(GP);
  FTEF->ATV();
}

bool TVexoTEFD::ADM(TVexoTEFDTipo GP) {
  if (GP != gpNenhum) SetGPAtual(GP);
  return FTEF->ADM();
}

bool TVexoTEFD::Inicializado(TVexoTEFDTipo GP) {
  // Asking about a named client also makes it the current one, so this query changes where the
  // next operation goes.
  if (GP != gpNenhum) SetGPAtual(GP);
  return FTEF->Inicializado();
}

void TVexoTEFD::Inicializar(TVexoTEFDTipo GP) {
  // The events are checked before a folder is created or a client touched, so a host that is not
  // fully wired fails here and not in the middle of a sale. OnAguardaResp is demanded only when
  // gpCliSiTef is the client named.
  if (!OnExibeMsg) throw EVexoTEFDErro("Evento \"OnExibeMsg\" não programado");
  if (!OnComandaECF) throw EVexoTEFDErro("Evento \"OnComandaECF\" não programado");
  if (GP == gpCliSiTef && !OnAguardaResp) throw EVexoTEFDErro("Evento \"OnAguardaResp\" não programado");
  if (!OnComandaECFAbreVinculado) throw EVexoTEFDErro("Evento \"OnComandaECFAbreVinculado\" não programado");
  if (!OnComandaECFImprimeVia) throw EVexoTEFDErro("Evento \"OnComandaECFImprimeVia\" não programado");
  if (!OnInfoECF) throw EVexoTEFDErro("Evento \"OnInfoECF\" não programado");

  const std::string pasta = PathBackup();
  ForceDirectories(pasta);
  // The test on the folder itself covers both cases, a folder that was there before and one just
  // created.
  if (!DirectoryExists(pasta)) throw EVexoTEFDErro("Diretório de Backup não existente:" + CRLF + pasta);

  // Turns one client on and marks it enabled only once that worked. When it fails the client is
  // turned off again, and an error of that step is dropped so that the bare throw passes on the
  // first error, the one that tells the cause.
  const auto inicializa = [](TVexoTEFDClass& cliente) {
    try {
      cliente.SetInicializado(true);
      cliente.Habilitado = true;
    } catch (...) {
      try {
        cliente.SetInicializado(false);
      } catch (...) {
      }
      throw;
    }
  };
  // Naming a client initialises it even when it was not enabled before, and inicializa then
  // enables it.
  if (GP != gpNenhum) {
    SetGPAtual(GP);
    inicializa(*FTEF);
    return;
  }
  // Without a name the enabled clients are all tried, and the failures are gathered into one
  // message. If the second of three fails, the first and third stay initialised and the exception
  // carries only the second's text.
  std::string erros;
  for (const auto& cliente : FClientes) {
    if (!cliente->Habilitado) continue;
    try {
      inicializa(*cliente);
    } catch (const std::exception& e) {
      erros += std::string(e.what()) + CRLF;
    }
  }
  if (!erros.empty()) throw EVexoTEFDErro(erros);
}

void TVexoTEFD::DesInicializar(TVexoTEFDTipo GP) {
  if (GP != gpNenhum) {
    // The client is looked up without SetGPAtual, so turning one off leaves the current client as
    // it was. An unknown type does nothing.
    TVexoTEFDClass* cliente = Cliente(GP);
    if (cliente) cliente->SetInicializado(false);
    return;
  }
  for (const auto& cliente : FClientes)
    if (cliente->Habilitado) cliente->SetInicializado(false);
}

void TVexoTEFD::AtivarGP(TVexoTEFDTipo GP) {
  if (GP != gpNenhum) {
    SetGPAtual(GP);
    FTEF->AtivarGP();
    return;
  }
  // Here the enabled clients are called directly and the current one does not change, unlike the
  // call that names a client.
  for (const auto& cliente : FClientes)
    if (cliente->Habilitado) cliente->AtivarGP();
}

// ============================================================ host services

char TVexoTEFD::EstadoECF() {
  const std::string resposta = InfoECFAsString(ineEstadoECF);
  // Only the first letter of the answer counts and its case is ignored: "livre" gives 'L'. The
  // cast to unsigned char is needed because toupper is undefined for the negative char values of
  // accented letters.
  const char estado = resposta.empty() ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(resposta[0])));
  // A letter outside the list raises at once, so the callers can compare with these eight states
  // alone.
  if (std::string("CGLNOPRV").find(estado) == std::string::npos)
    throw EVexoTEFDECF("Retorno de \"OnInfoEcf( ineEstadoECF, Retorno )\" deve ser:" + CRLF + "\"L\" = Livre" + CRLF +
                       "\"V\" = Venda de Itens" + CRLF + "\"P\" - Pagamento (ou SubTotal efetuado)" + CRLF +
                       "\"C\" ou \"R\" - CDC ou Cupom Vinculado" + CRLF + "\"G\" ou \"R\" - Relatório Gerencial" +
                       CRLF + "\"N\" - Recebimento Não Fiscal" + CRLF + "\"O\" - Outro");
  return estado;
}

std::string TVexoTEFD::InfoECFAsString(TVexoTEFDInfoECF Operacao) {
  FTEF->GravaLog("InfoECF: " + NomeInfoECF(Operacao));
  if (!OnInfoECF) throw EVexoTEFDErro("Evento \"OnInfoECF\" não programado");
  std::string resposta;
  int vazias = 0;
  // Keeps asking the host until it gives some text, so callers never get an empty answer. An error
  // of the handler goes to the operator as a question, and anything but mrYes turns it into
  // EVexoTEFDECF, the class the printing loops catch for a retry.
  while (resposta.empty()) {
    try {
      OnInfoECF(Operacao, resposta);
    } catch (const std::exception& e) {
      FTEF->GravaLog(FTEF->Name + "   Erro: " + e.what());
      if (DoExibeMsg(opmYesNo, "Impressora não responde." + CRLF + "Deseja continuar ?") != mrYes)
        throw EVexoTEFDECF(e.what());
      continue;
    }
    // A host that keeps answering nothing gets a way out too.
    if (resposta.empty() && ++vazias % MaximoTentativas == 0 &&
        DoExibeMsg(opmYesNo, "Impressora não responde." + CRLF + "Deseja continuar ?") != mrYes)
      throw EVexoTEFDECF("Impressora não responde.");
  }
  // Reached only with an answer, so the log shows pairs of question and result.
  FTEF->GravaLog("    Ret: " + resposta);
  return resposta;
}

double TVexoTEFD::InfoECFAsDouble(TVexoTEFDInfoECF Operacao, int DefaultValue) {
  // Text that is no number becomes DefaultValue, and the result is rounded to 2 decimals. It
  // raises only when this gives CValorInvalidoInfoECF; a caller that passes another default, as
  // FinalizarCupom does with 0 for ineTotalAPagar, gets that default in place of the error.
  const double valor = static_cast<double>(
      SimpleRoundToEX(StringToFloatDef(InfoECFAsString(Operacao), DefaultValue), -2));
  if (valor == CValorInvalidoInfoECF)
    throw EVexoTEFDErro("Erro na conversão do Valor Retornado de: OnInfoECF( " + NomeInfoECF(Operacao) + ")");
  return valor;
}

int TVexoTEFD::DoExibeMsg(TVexoTEFDOperacaoMensagem Operacao, const std::string& Mensagem, bool ManterTempoMinimo) {
  FTEF->GravaLog(FTEF->Name + " DoExibeMsg: Oper: " + NomeOperacaoMensagem(Operacao) + " Mensagem: " + Mensagem);
  // The message shown to the customer keeps its own start time, so it does not hold up the
  // operator's messages. The reference lets the lines below read and reset whichever of the two
  // applies.
  TDateTime& inicio = Operacao == opmExibirMsgCliente ? FTempoInicioMsgCliente : FTempoInicioMsgOperador;
  // A start time above 0 means an earlier message asked for its minimum time, so the new one waits
  // until that time is over.
  if (inicio > 0) AguardarTempoMinimoDeExibicao(inicio);
  if (Operacao == opmOK || Operacao == opmYesNo || Operacao == opmDestaqueVia) RestaurarFocoAplicacao();
  // A question is answered with the keyboard free.
  const bool desbloquear = (Operacao == opmOK || Operacao == opmYesNo) && FTecladoBloqueado;
  // Without a handler, or with one that sets nothing, the result stays mrNone, and the callers
  // that compare with mrYes take that as a refusal.
  int resultado = mrNone;
  if (desbloquear) BloquearMouseTeclado(false);
  Finalmente(
      [&] {
        if (OnExibeMsg) OnExibeMsg(Operacao, Mensagem, resultado);
      },
      [&] {
        if (desbloquear) BloquearMouseTeclado(true);
      });
  // Only a message sent with ManterTempoMinimo starts the clock; any other clears it, so the next
  // one appears without a wait.
  inicio = ManterTempoMinimo ? Now() : 0;
  return resultado;
}

void TVexoTEFD::AguardarTempoMinimoDeExibicao(TDateTime TempoInicial) {
  // Time already gone since TempoInicial counts: a message shown long enough ago returns at once.
  // The host hears of each turn in whole seconds, so 2.7 seconds are passed as 2.
  while (SecondsBetween(Now(), TempoInicial) < EsperaMinimaMensagemFinal) {
    const double segundos = MilliSecondsBetween(Now(), TempoInicial) / 1000.0;
    FTEF->GravaLog(Name + " AguardarTempoMinimoDeExibicao: " + FormatFloat("###.##", segundos) + " segundos");
    bool interromper = false;
    if (OnAguardaResp) OnAguardaResp("TempoMinimoMensagemFinal", static_cast<int>(segundos), interromper);
    Aguardar();
  }
}

// One turn of a waiting loop: the sleep keeps the processor free and the message step keeps the
// host's window alive.
void TVexoTEFD::Aguardar() {
  Sleep(static_cast<unsigned>(FEsperaSleep));
  ProcessarMensagens();
}

void TVexoTEFD::ProcessarMensagens() {
  // A host with its own message loop takes over completely; CheckSynchronize runs only when no
  // handler is set.
  if (OnProcessaMensagens)
    OnProcessaMensagens();
  else
    CheckSynchronize();
}

void TVexoTEFD::DoExibeQRCode(const std::string& Dados) {
  // A host without a QR code event still gets the data, as a customer message that it can tell by
  // the prefix "QRCODE=".
  if (OnExibeQRCode)
    OnExibeQRCode(Dados);
  else
    DoExibeMsg(opmExibirMsgCliente, "QRCODE=" + Dados);
}

int TVexoTEFD::ComandoEvento(const std::string& Nome, const std::string& NaoTratado, const std::string& Erro,
                             const std::function<void(int&)>& Evento) {
  // The handler reports through retorno: it starts at -1, so a missing handler or one that ignores
  // the command gives the "não tratada" text, 0 gives the failure text, and a positive number is
  // success and is returned. Both failures raise EVexoTEFDECF, which lets the printing loops offer
  // another try.
  int retorno = -1;
  Evento(retorno);
  if (retorno <= 0) {
    const std::string msg = retorno < 0 ? NaoTratado : Erro;
    FTEF->GravaLog(FTEF->Name + " " + Nome + ": " + msg);
    throw EVexoTEFDECF(msg);
  }
  return retorno;
}

int TVexoTEFD::ComandarECF(TVexoTEFDOperacaoECF Operacao) {
  const std::string nome = NomeOperacaoECF(Operacao);
  FTEF->GravaLog(FTEF->Name + " ComandarECF: Oper: " + nome);
  // The empty event is tested inside the lambda, so a missing OnComandaECF leaves -1 and ends as
  // an untreated command. The handler gets the response of the current client, so the caller must
  // have selected the right one.
  return ComandoEvento("ComandarECF", "Operação [" + nome + "] não tratada em \"OnComandaECF\"",
                       "Erro ao executar Operação: [" + nome + "]", [&](int& retorno) {
                         if (OnComandaECF) OnComandaECF(Operacao, FTEF->Resp(), retorno);
                       });
}

int TVexoTEFD::ECFSubtotaliza(double DescAcres) {
  FTEF->GravaLog(FTEF->Name + " ECFSubtotaliza: DescAcres: " + Valor2(DescAcres));
  // Without the special event the plain subtotal command is used, and that one carries no discount
  // or surcharge. With it, the subtotal is followed by the command for the payments, whose result
  // is what the caller gets.
  if (!OnComandaECFSubtotaliza) return ComandarECF(opeSubTotalizaCupom);
  ComandoEvento("ECFSubtotaliza", "\"OnComandaECFSubtotaliza\" não tratada",
                "Erro ao executar \"OnComandaECFSubtotaliza\"",
                [&](int& retorno) { OnComandaECFSubtotaliza(DescAcres, retorno); });
  return ComandarECF(opeImprimePagamentos);
}

int TVexoTEFD::ECFPagamento(const std::string& Indice, double Valor) {
  FTEF->GravaLog(FTEF->Name + " ECFPagamento: Indice: " + Indice + " Valor: " + Valor2(Valor));
  // The handler gets the payment form's index and the amount; here too an unset event counts as an
  // untreated command and raises.
  return ComandoEvento("ECFPagamento", "\"OnComandaECFPagamento\" não tratada",
                       "Erro ao executar \"OnComandaECFPagamento\"", [&](int& retorno) {
                         if (OnComandaECFPagamento) OnComandaECFPagamento(Indice, Valor, retorno);
                       });
}

int TVexoTEFD::ECFAbreVinculado(const std::string& COO, const std::string& Indice, double Valor) {
  FTEF->GravaLog(FTEF->Name + " ECFAbreVinculado: COO: " + COO + " Indice: " + Indice + " Valor: " + Valor2(Valor));
  return ComandoEvento("ECFAbreVinculado", "\"OnComandaECFAbreVinculado\" não tratado",
                       "Erro ao executar \"OnComandaECFAbreVinculado\"", [&](int& retorno) {
                         if (OnComandaECFAbreVinculado) OnComandaECFAbreVinculado(COO, Indice, Valor, retorno);
                       });
}

int TVexoTEFD::ECFImprimeVia(TVexoTEFDTipoRelatorio TipoRelatorio, int Via, const TStringList& ImagemComprovante) {
  FTEF->GravaLog(FTEF->Name + " ECFImprimeVia: " + NomeTipoRelatorio(TipoRelatorio) + " Via: " + std::to_string(Via));
  return ComandoEvento("ECFImprimeVia", "\"OnComandaECFImprimeVia\" não tratado",
                       "Erro ao executar \"OnComandaECFImprimeVia\"", [&](int& retorno) {
                         if (OnComandaECFImprimeVia) OnComandaECFImprimeVia(TipoRelatorio, Via, ImagemComprovante, retorno);
                       });
}

void TVexoTEFD::BloquearMouseTeclado(bool Bloqueia) {
  // The flag follows the request even when the host does the locking itself, because DoExibeMsg
  // relies on it to know whether a question needs the keyboard freed.
  FTecladoBloqueado = Bloqueia;
  FTEF->GravaLog(std::string("BloquearMouseTeclado: ") + (Bloqueia ? "SIM" : "NAO"));
  bool tratado = false;
  if (OnBloqueiaMouseTeclado) OnBloqueiaMouseTeclado(Bloqueia, tratado);
  // Comes before the return for a handled event, so the host's clearing event also runs on each
  // unlock it handles itself.
  if (!Bloqueia) LimparTeclado();
  if (tratado) return;
  // The system function is looked up when first needed; where it is not available the pointer is
  // null and nothing is locked.
  if (!BlockInputLoaded) LoadBlockInput();
  if (xBlockInput) xBlockInput(Bloqueia);
}

void TVexoTEFD::LimparTeclado() {
  bool tratado = false;
  if (OnLimpaTeclado) OnLimpaTeclado(tratado);
}

void TVexoTEFD::RestaurarFocoAplicacao() {
  bool tratado = false;
  if (OnRestauraFocoAplicacao) OnRestauraFocoAplicacao(tratado);
}

// ============================================================ pending responses

void TVexoTEFD::AgruparRespostasPendentes(TVexoTEFDArrayGrupoRespostasPendentes& Grupo) {
  // Sums the responses by payment form and payment order together: A/0 with 50, B/0 with 30 and
  // A/0 with 20 give A/0 with 70 and B/0 with 30. The groups are copies, so later changes to a
  // response's order do not reach a list already built.
  Grupo.clear();
  for (int i = 0; i < FRespostasPendentes.Count(); ++i) {
    const TVexoTEFDResp* r = FRespostasPendentes.Resposta(i);
    if (!r) continue;
    bool achou = false;
    for (TVexoTEFDGrupoRespostasPendentes& g : Grupo)
      if (g.IndiceFPG_ECF == r->IndiceFPG_ECF() && g.OrdemPagamento == r->OrdemPagamento()) {
        g.Total += r->ValorTotal;
        achou = true;
        break;
      }
    if (!achou) Grupo.push_back({r->IndiceFPG_ECF(), r->OrdemPagamento(), r->ValorTotal});
  }
  // Bubble sort that swaps only strictly smaller orders.
  for (size_t i = 0; i + 1 < Grupo.size(); ++i)
    for (size_t j = 0; j + 1 < Grupo.size() - i; ++j)
      if (Grupo[j + 1].OrdemPagamento < Grupo[j].OrdemPagamento) std::swap(Grupo[j], Grupo[j + 1]);
}

// Drives the open receipt step by step to its end: it asks for the state, does the step that state
// calls for and asks again until the printer is free. A printer error can be retried; giving up
// cancels the receipt and the pending transactions and returns normally, so the caller must look
// at the pending list afterwards. Any other error cancels the transactions and is raised again.
void TVexoTEFD::FinalizarCupom(bool DesbloquearMouseTecladoNoTermino) {
  FTEF->GravaLog(std::string("FinalizarCupom") +
                 (DesbloquearMouseTecladoNoTermino ? ", DesbloquearMouseTecladoNoTermino" : ""));
  bool desistiu = false;
  int tentativas = 0;
  try {
    for (bool feito = false; !feito;) {
      try {
        Finalmente(
            [&] {
              BloquearMouseTeclado(true);
              char estado = EstadoECF();
              // Taken from the first state only, so the whole run treats the receipt as one kind.
              const bool ehNaoFiscal = estado == 'N';
              char estadoNaoFiscal = 'N';
              // A host that never gets free would keep this loop going.
              for (int passos = 0; estado != 'L'; ++passos) {
                if (passos >= 100) throw EVexoTEFDECF("ECF não está LIVRE");
                bool encerrar = false;
                try {
                  if (estado == 'O') throw EVexoTEFDECF("Erro ao obter Estado do ECF");
                  // A non-fiscal sale keeps answering N: its steps are simulated.
                  if (ehNaoFiscal) {
                    // The simulated states run N, V, P, N: the first turn makes the subtotal, the
                    // second registers the payments and tries to close, the third only tries to
                    // close. For a fiscal receipt this variable stays 'N'.
                    estadoNaoFiscal = estadoNaoFiscal == 'N' ? 'V' : estadoNaoFiscal == 'V' ? 'P' : 'N';
                    estado = estadoNaoFiscal;
                  }
                  if (estado == 'V') {
                    ECFSubtotaliza(FRespostasPendentes.TotalDesconto());
                  } else if (estado == 'P' || estado == 'N') {
                    // With FAutoEfetuarPagamento off the payments are registered here, one for
                    // each group. Once registered, a response has an order other than 0, so a
                    // later turn or a retry skips its group and does not pay twice.
                    if (estado == 'P' && !FAutoEfetuarPagamento) {
                      TVexoTEFDArrayGrupoRespostasPendentes grupos;
                      AgruparRespostasPendentes(grupos);
                      int ordem = 0;
                      for (const TVexoTEFDGrupoRespostasPendentes& g : grupos) {
                        if (g.OrdemPagamento != 0) {
                          ordem = g.OrdemPagamento;
                          continue;
                        }
                        // New groups are numbered from 1 in list order. A cheque to be printed in
                        // the non-fiscal report gets 999 and gives its number back: groups of a
                        // card, one cheque and another card get 1, 999 and 2.
                        ++ordem;
                        // The order is set only after the payment command succeeded, so a group
                        // whose command raised is still at 0 and is sent again by the retry.
                        if (InfoECFAsDouble(ineSubTotal) > 0 && g.Total > 0) ECFPagamento(g.IndiceFPG_ECF, g.Total);
                        for (int k = 0; k < FRespostasPendentes.Count(); ++k) {
                          TVexoTEFDResp* r = FRespostasPendentes.Resposta(k);
                          if (!r || r->IndiceFPG_ECF() != g.IndiceFPG_ECF) continue;
                          if (r->Header == "CHQ" && CHQEmGerencial) {
                            r->SetOrdemPagamento(999);
                            --ordem;
                          } else {
                            r->SetOrdemPagamento(ordem);
                          }
                        }
                      }
                    }
                    // The closing step.
                    if (InfoECFAsDouble(ineSubTotal) > 0) {
                      if (InfoECFAsDouble(ineTotalAPagar, 0) <= 0) {
                        encerrar = true;
                      } else {
                        ComandarECF(opeImprimePagamentos);
                        if (InfoECFAsDouble(ineSubTotal) > 0) encerrar = true;
                      }
                    } else {
                      ComandarECF(opeFechaCupom);
                    }
                  } else {
                    throw EVexoTEFDErro("ECF deve estar em Venda ou Pagamento");
                  }
                } catch (const std::exception&) {
                  // Errors are let pass only in the simulated V and P turns of a non-fiscal
                  // receipt. In the fiscal case, and in the simulated N turn, they go on to the
                  // retry.
                  if (estadoNaoFiscal == 'N') throw;
                }
                if (encerrar) break;
                estado = EstadoECF();
              }
              feito = true;
            },
            [&] {
              // Runs after a failed attempt too, before the question below. When the keyboard
              // stays locked, DoExibeMsg frees it for the answer.
              if (DesbloquearMouseTecladoNoTermino) BloquearMouseTeclado(false);
            });
      } catch (const EVexoTEFDECF&) {
        // Once the number of failures reaches MaximoTentativas the operator is no longer asked.
        // The error of the cancel command is dropped, because the transactions must be undone
        // whatever the printer does.
        if (++tentativas >= MaximoTentativas ||
            DoExibeMsg(opmYesNo, "Erro na impressão." + CRLF + "Deseja tentar novamente ?") != mrYes) {
          try {
            ComandarECF(opeCancelaCupom);
          } catch (const std::exception&) {
          }
          desistiu = true;
          break;
        }
      }
    }
  } catch (...) {
    CancelarTransacoesPendentes();
    throw;
  }
  // Done outside the try block, so that an error raised by this cancellation does not start a
  // second one in the handler above.
  if (desistiu) CancelarTransacoesPendentes();
}

// Prints the receipts of all groups once. Gerencial goes in as true on a retry and may come out
// true after a cheque group, so its first value is kept apart in umRelatorio. A printer error
// leaves at once, and the caller decides about another attempt, which starts from the first
// response again.
void TVexoTEFD::ImprimirTentativa(const TVexoTEFDArrayGrupoRespostasPendentes& Grupos, bool& Gerencial,
                                  std::string& MsgAutenticacao) {
  // A retry prints everything in one non-fiscal report.
  const bool umRelatorio = Gerencial;
  bool gerencialAberto = false;
  bool vinculadoAberto = false;
  int ultimaOrdemAberta = -1;
  bool removerMsg = false;
  const int total = FRespostasPendentes.Count();
  int impressas = 0;

  // Called after each group of a first attempt, so each payment order has its own report; a
  // single-report retry stays open until the last group.
  const auto fecharRelatorio = [&] {
    if (gerencialAberto) {
      ComandarECF(opeFechaGerencial);
      gerencialAberto = false;
    } else if (vinculadoAberto) {
      ComandarECF(opeFechaVinculado);
    }
    vinculadoAberto = false;
  };

  // The failed attempt may have left a report open, and a new one can only start on a free
  // printer. State 'R' is closed as a non-fiscal report here.
  if (umRelatorio) {
    const char estado = EstadoECF();
    if (estado == 'C')
      ComandarECF(opeFechaVinculado);
    else if (estado == 'G' || estado == 'R')
      ComandarECF(opeFechaGerencial);
    if (EstadoECF() != 'L') throw EVexoTEFDECF("ECF não está LIVRE");
  }

  Finalmente(
      [&] {
        for (const TVexoTEFDGrupoRespostasPendentes& g : Grupos) {
          // Orders above 998 are the cheques FinalizarCupom marked. Their groups sort last, so
          // switching to the non-fiscal report does not affect the linked receipts before them.
          if (!umRelatorio && g.OrdemPagamento > 998) Gerencial = true;
          for (int k = 0; k < total; ++k) {
            TVexoTEFDResp* r = FRespostasPendentes.Resposta(k);
            if (!r || r->OrdemPagamento() != g.OrdemPagamento || r->IndiceFPG_ECF() != g.IndiceFPG_ECF) continue;
            ++impressas;
            // The responses may come from different clients. The right one must be current before
            // NumVias is read and before the commands pass its response to the host.
            SetGPAtual(r->TipoGP);
            const TDateTime inicio = Now();
            int nVias = FTEF->NumVias();
            // An empty image lowers the number of copies: a setting of 2 with no second image
            // prints 1. The first image is tested last, so without it nothing is printed whatever
            // the second holds.
            if (r->ImagemComprovante2aVia.Count() == 0) nVias = 1;
            if (r->ImagemComprovante1aVia.Count() == 0) nVias = 0;
            removerMsg = false;
            // With nothing to print, both texts go into one message the operator closes. Otherwise
            // they stay on display during printing and are removed afterwards.
            if (nVias == 0) {
              if (!r->TextoEspecialOperador.empty() || !r->TextoEspecialCliente.empty())
                DoExibeMsg(opmOK, r->TextoEspecialOperador + (r->TextoEspecialOperador.empty() ? "" : CRLF + CRLF) +
                                      r->TextoEspecialCliente);
            } else {
              if (!r->TextoEspecialOperador.empty()) {
                DoExibeMsg(opmExibirMsgOperador, r->TextoEspecialOperador);
                removerMsg = true;
              }
              if (!r->TextoEspecialCliente.empty()) {
                DoExibeMsg(opmExibirMsgCliente, r->TextoEspecialCliente);
                removerMsg = true;
              }
            }
            if (nVias > 0) {
              if (umRelatorio) {
                if (!gerencialAberto) {
                  ComandarECF(opeAbreGerencial);
                  gerencialAberto = true;
                }
              } else if (r->OrdemPagamento() != ultimaOrdemAberta || (!gerencialAberto && !vinculadoAberto)) {
                if (Gerencial) {
                  ComandarECF(opeAbreGerencial);
                  gerencialAberto = true;
                } else {
                  ECFAbreVinculado(r->DocumentoVinculado, g.IndiceFPG_ECF, g.Total);
                  vinculadoAberto = true;
                }
                ultimaOrdemAberta = r->OrdemPagamento();
              }
            }
            for (int via = 1; via <= nVias; ++via) {
              ECFImprimeVia(Gerencial || umRelatorio ? trGerencial : trVinculado, via,
                            via == 1 ? r->ImagemComprovante1aVia : r->ImagemComprovante2aVia);
              // The feed and the request to tear off are left out only after the very last copy.
              // With 2 responses of 2 copies each, they come after the first three.
              if (!(via == nVias && impressas == total)) {
                ComandarECF(opePulaLinhas);
                DoExibeMsg(opmDestaqueVia, Format("Destaque a %dª Via", via));
              }
            }
            if (removerMsg) {
              // The wait is counted from before the texts were shown, so the printing time is part
              // of it and a slow printer adds no delay.
              AguardarTempoMinimoDeExibicao(inicio);
              DoExibeMsg(opmRemoverMsgOperador, "");
              DoExibeMsg(opmRemoverMsgCliente, "");
              removerMsg = false;
            }
            if (ExibirMsgAutenticacao && !r->Autenticacao.empty()) {
              MsgAutenticacao = "Favor anotar no verso do Cheque:" + CRLF + r->Autenticacao;
              // The text of the last response is not shown here but left for the caller, which
              // shows it once the keyboard is free. Earlier ones are shown at once and cleared, so
              // that they do not appear twice.
              if (impressas < total) {
                DoExibeMsg(opmOK, MsgAutenticacao);
                MsgAutenticacao.clear();
              }
            }
          }
          if (!umRelatorio) fecharRelatorio();
        }
        if (umRelatorio && gerencialAberto) {
          ComandarECF(opeFechaGerencial);
          gerencialAberto = false;
        }
      },
      [&] {
        // Takes the messages off the displays when printing stopped with an error; after a normal
        // run removerMsg is already false.
        if (removerMsg) {
          DoExibeMsg(opmRemoverMsgOperador, "");
          DoExibeMsg(opmRemoverMsgCliente, "");
        }
      });
}

void TVexoTEFD::ImprimirTransacoesPendentes() {
  if (FRespostasPendentes.Count() == 0) return;
  FTEF->GravaLog("ImprimirTransacoesPendentes");
  // An open report is closed and an open sale is finished first, since the receipts need a free
  // printer. FinalizarCupom gets false because the keyboard is locked again for the printing that
  // follows.
  const char estado = EstadoECF();
  if (estado == 'C')
    ComandarECF(opeFechaVinculado);
  else if (estado == 'G' || estado == 'R')
    ComandarECF(opeFechaGerencial);
  else if (estado == 'N' || estado == 'P' || estado == 'V')
    FinalizarCupom(false);
  if (FRespostasPendentes.Count() == 0) return;  // undone by FinalizarCupom
  if (EstadoECF() != 'L') throw EVexoTEFDECF("ECF não está LIVRE");

  // In this mode the transactions are confirmed before anything is printed, and their files are
  // kept for now. A printing failure can then no longer cancel them, which is why the end of this
  // method only deletes the files.
  if (ConfirmarAntesDosComprovantes) ConfirmarTransacoesPendentes(false);

  TVexoTEFDArrayGrupoRespostasPendentes grupos;
  // Grouped only after FinalizarCupom, which gives the responses the payment orders that the
  // groups and their printing sequence are built on.
  AgruparRespostasPendentes(grupos);
  BloquearMouseTeclado(true);
  bool impressaoOk = false;
  bool gerencial = false;
  std::string msgAutenticacao;
  int tentativas = 0;
  Finalmente(
      [&] {
        while (!impressaoOk) {
          try {
            ImprimirTentativa(grupos, gerencial, msgAutenticacao);
            impressaoOk = true;
          } catch (const EVexoTEFDECF&) {
            impressaoOk = false;
            if (++tentativas >= MaximoTentativas ||
                DoExibeMsg(opmYesNo, "Erro na impressão." + CRLF + "Deseja tentar novamente ?") != mrYes)
              break;
            // The retry prints all the receipts again in one non-fiscal report, because a linked
            // receipt that was interrupted is not opened a second time.
            gerencial = true;
          }
        }
        if (ConfirmarAntesDosComprovantes) {
          ApagarRespostasPendentes();
        } else if (impressaoOk) {
          ConfirmarTransacoesPendentes(true);
        } else {
          // An error of the cancel command must not keep the transactions from being undone.
          try {
            ComandarECF(opeCancelaCupom);
          } catch (const std::exception&) {
          }
          CancelarTransacoesPendentes();
        }
      },
      [&] {
        // The keyboard is freed before the last message, which the operator has to answer. The
        // list is emptied on success and on error alike, so nothing of this sale reaches the next
        // one.
        BloquearMouseTeclado(false);
        if (!msgAutenticacao.empty()) DoExibeMsg(opmOK, msgAutenticacao);
        FRespostasPendentes.Clear();
      });
}

void TVexoTEFD::ParaCadaPendente(const std::string& Nome, const std::function<void(TVexoTEFDResp&)>& Acao) {
  // Runs the action on the pending responses, each with its own client current. The index moves on
  // only after success or over an empty entry; when a response is deleted, the next one slides
  // into its place. The action itself must not add to or remove from the list. After the loop the
  // last client selected stays current.
  for (int i = 0; i < FRespostasPendentes.Count();) {
    TVexoTEFDResp* r = FRespostasPendentes.Resposta(i);
    if (!r) {
      ++i;
      continue;
    }
    int tentativas = 0;
    for (;;) {
      try {
        SetGPAtual(r->TipoGP);
        Acao(*r);
        ++i;
        break;
      } catch (const std::exception& e) {
        // A failed action is repeated on the same response for as long as the client says so, and
        // the action must therefore bear being run twice.
        if (FTEF->TentarNovamente(Nome + ": " + e.what(), tentativas)) continue;
        // Given up: the response leaves the list; its backup file stays and
        // is settled at the next start.
        FTEF->GravaLog(Nome + ": desistência, Rede: " + r->Rede + " NSU: " + r->NSU + " Arq: " + r->ArqBackup());
        // The list owns the response, so it may not be used after this line; the log entry has to
        // come first.
        FRespostasPendentes.Delete(i);
        break;
      }
    }
  }
}

// The parameter has the name of a method and hides it in this body: inside, it is the switch that
// says whether the files and the list go away after the confirmation.
void TVexoTEFD::ConfirmarTransacoesPendentes(bool ApagarRespostasPendentes) {
  FTEF->GravaLog("ConfirmarTransacoesPendentes");
  Finalmente(
      [&] {
        ParaCadaPendente("ConfirmarTransacoesPendentes", [&](TVexoTEFDResp& r) {
          // Makes a repeat harmless: when deleting a file fails after the confirmation was sent,
          // the next try finds the mark and does not send it again.
          if (!r.CNFEnviado()) {
            FTEF->CNF(r);
            r.SetCNFEnviado(true);
            // The confirmation is on disk until the record goes away.
            if (!ApagarRespostasPendentes && !r.ArqBackup().empty() && FileExists(r.ArqBackup()))
              r.Conteudo.GravarArquivo(r.ArqBackup(), true);
          }
          if (ApagarRespostasPendentes) {
            // The backup goes last, so a failure on the other file still leaves the record of the
            // transaction on disk.
            ApagaEVerifica(r.ArqRespPendente);
            ApagaEVerifica(r.ArqBackup());
          }
        });
        // The host sees the list before it is emptied. Responses given up in the loop have left
        // it, so it holds those that were dealt with.
        if (OnDepoisConfirmarTransacoes && FRespostasPendentes.Count() > 0)
          OnDepoisConfirmarTransacoes(FRespostasPendentes);
      },
      [&] {
        if (ApagarRespostasPendentes) FRespostasPendentes.Clear();
      });
}

void TVexoTEFD::CancelarTransacoesPendentes() {
  // Remembered because the loop makes each enabled client current in turn. The work goes by client
  // and not by the pending list, so clients with nothing in the list are called too.
  const TVexoTEFDTipo atual = FGPAtual;
  Finalmente(
      [&] {
        for (const auto& cliente : FClientes) {
          if (!cliente->Habilitado) continue;
          // The client settles its files as the current one (its receipts
          // and backups go through the current client's response).
          SetGPAtual(cliente->Tipo());
          cliente->CancelarTransacoesPendentesClass();
        }
      },
      [&] {
        // Runs also when a client raises, which ends the loop before the clients after it: the
        // list is emptied and the earlier type is selected again in both cases.
        FRespostasPendentes.Clear();
        SetGPAtual(atual);
      });
}

void TVexoTEFD::ApagarRespostasPendentes() {
  FTEF->GravaLog("ApagarRespostasPendentes");
  Finalmente(
      [&] {
        // Deletes the files without sending anything to the client, so it belongs after a
        // confirmation, as in ImprimirTransacoesPendentes. A response whose files could not be
        // deleted is given up by ParaCadaPendente, and the list ends empty either way.
        ParaCadaPendente("ApagarRespostasPendentes", [&](TVexoTEFDResp& r) {
          ApagaEVerifica(r.ArqRespPendente);
          ApagaEVerifica(r.ArqBackup());
        });
      },
      [&] { FRespostasPendentes.Clear(); });
}
