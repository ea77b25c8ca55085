/*
 * Exchanges text files with the TicketCar program for payments and administrative requests.
 * FazerRequisicao clears the leftovers of an earlier exchange; RealizaTransacao writes the
 * request, renames it into place and starts the program; ProcessaRespostaRequisicao then waits for
 * the status file and loads the answer into ConteudoResp. An administrative answer is just
 * printed, while that of a payment gets the client's own fields and becomes the current response.
 * Undo and cancellation are not sent to the program: they end in an exception.
 */
#include "tef/VexoTEFDTicketCar.h"

#include <cmath>

#include "fiscal/base/VexoUtil.h"
#include "platform/CodePages.h"
#include "tef/VexoTEFD.h"
#include "tef/VexoTEFDBanese.h"

namespace {

const std::string CRLF = "\r\n";

// Rounds to the nearest integer, so that 19.99 * 100, which is slightly below 1999 in binary, is
// not cut down to 1998.
std::string Inteiro(double Valor) { return std::to_string(std::llround(Valor)); }

}  // namespace

// The fields are read by a routine shared with the Banese client, so a change there affects this
// response as well.
void TVexoTEFDRespTicketCar::ConteudoToProperty() { ConteudoToPropertyBanese(*this, false); }

TVexoTEFDTicketCar::TVexoTEFDTicketCar(TVexoTEFD* AOwner) : TVexoTEFDClass(AOwner) {
  FTipo = gpTicketCar;
  Name = "TicketCar";
  SetArqReq(CaminhoTEF("C:\\TCS\\TX\\INTTCS.001"));
  SetArqTemp(CaminhoTEF("C:\\TCS\\TX\\INTTCS.tmp"));
  SetArqResp(CaminhoTEF("C:\\TCS\\RX\\INTTCS.001"));
  SetArqSTS(CaminhoTEF("C:\\TCS\\RX\\INTTCS.RET"));
  SetGPExeName(CaminhoTEF("C:\\TCS\\tcs.exe"));
  FResp = std::make_unique<TVexoTEFDRespTicketCar>();
}

// RealizaTransacao starts the program with every request, so there is no separate activation.
void TVexoTEFDTicketCar::AtivarGP() { throw EVexoTEFDErro("CliDTEF não pode ser ativado localmente"); }

bool TVexoTEFDTicketCar::RealizaTransacao(const std::string& operacao, double Valor) {
  TStringList linhas;
  // The request is identified by the seconds since midnight: at 14:07:09 this is 50829.
  const std::string segundos = std::to_string(SecondsBetween(Now(), Date()));
  if (operacao == "ADM") {
    if (AtualizaPrecos) {
      // For a price update the handler supplies the whole request, including its header and
      // closing line; nothing is added here.
      if (OnObtemListaProdutos) OnObtemListaProdutos(linhas);
    } else {
      linhas.Add("500-000 = ADM");
      linhas.Add("501-000 = " + segundos);
      linhas.Add("999-999 = 0");
    }
  } else {
    // These defaults are what goes out if no handler is set or the handler leaves a value alone.
    int gnf = 0, coo = 0, cnf = 0, produto = 0, prodServ = 0, iss = 0, totalizador = 0;
    std::string codTCS, descricao;
    double quantidade = 0, desconto = 0, unitario = 0;
    if (OnObtemDadosVenda)
      OnObtemDadosVenda(gnf, coo, cnf, produto, prodServ, iss, totalizador, codTCS, descricao, quantidade, desconto,
                        unitario);
    // Builds one request line: key 502-000 with text 3 becomes "502-000 = 3".
    const auto campo = [&](const char* Chave, const std::string& Texto) { linhas.Add(std::string(Chave) + " = " + Texto); };
    campo("500-000", "CRT");
    campo("501-000", segundos);
    campo("502-000", std::to_string(NumCaixa));
    campo("503-000", std::to_string(gnf));
    campo("504-000", std::to_string(coo));
    campo("505-000", std::to_string(NumLoja));
    campo("506-000", codTCS);
    // Decimals travel as scaled integers: quantity, discount and total times 100, the unit price
    // times 1000. A quantity of 12.5 is sent as 1250, a unit price of 5.899 as 5899.
    campo("507-000", Inteiro(quantidade * 100));
    campo("508-000", Inteiro(desconto * 100));
    campo("509-000", std::to_string(produto));
    campo("509-001", descricao);
    campo("510-000", Inteiro(Valor * 100));
    campo("518-000", std::to_string(prodServ));
    campo("519-000", Inteiro(unitario * 1000));
    campo("520-000", std::to_string(iss));
    campo("521-000", std::to_string(cnf));
    campo("522-000", std::to_string(totalizador));
    campo("999-999", "0");
  }
  WriteToTXT(ArqTemp(), Utf8ToAnsi(linhas.Text()), false, false, false);
  // Written under the temporary name and then renamed, so that the program does not pick up a
  // half-written request.
  if (!RenameFile(ArqTemp(), ArqReq()))
    throw EVexoTEFArquivo("Erro ao Renomear:" + CRLF + ArqTemp() + "para:" + CRLF + ArqReq());
  RunCommand(GPExeName(), AtualizaPrecos ? "/A" : "", false, SW_SHOWNORMAL);
  return ProcessaRespostaRequisicao(operacao);
}

bool TVexoTEFDTicketCar::ProcessaRespostaRequisicao(const std::string&) {
  TVexoTEFD& dono = Dono();
  bool resultado = false;
  // The request file is removed in the closing step, which also covers the early returns of the
  // first block.
  Finalmente(
      [&] {
        const TDateTime inicio = Now();
        bool interromper = false;
        // While this is set, FazerRequisicao refuses a new request, for instance one made from
        // within the waiting event.
        FAguardandoResposta = true;
        Finalmente(
            [&] {
              // The loop has no time limit of its own: it ends when the status file appears or the
              // handler sets interromper.
              while (!FileExists(ArqSTS()) && !interromper) {
                Sleep(static_cast<unsigned>(dono.EsperaSleep()));
                if (dono.OnAguardaResp)
                  dono.OnAguardaResp(ArqSTS(), static_cast<int>(SecondsBetween(Now(), inicio)), interromper);
              }
            },
            [&] {
              FAguardandoResposta = false;
              // A time of -1 tells the handler that the waiting is over; what it puts in
              // interromper is no longer looked at.
              if (dono.OnAguardaResp) dono.OnAguardaResp(ArqSTS(), -1, interromper);
            });
        ConteudoRet.LeArquivo(ArqSTS());
        // A status other than zero is a refusal, with its text in 517-001. The return leaves only
        // this block, and the method then gives false.
        if (ConteudoRet.LeInformacao(517, 0).GetAsInteger() != 0) {
          ApagaEVerifica(ArqSTS());
          dono.DoExibeMsg(opmOK, ConteudoRet.LeInformacao(517, 1).GetAsString());
          ConteudoRet.Clear();
          return;
        }
        // A good status without an answer file also counts as failure.
        if (!FileExists(ArqResp())) {
          ConteudoRet.Clear();
          return;
        }
        // Both files are deleted only after the answer has been loaded into memory.
        ConteudoResp.LeArquivo(ArqResp());
        ApagaEVerifica(ArqSTS());
        ApagaEVerifica(ArqResp());
        resultado = true;
      },
      [&] { ApagaEVerifica(ArqReq()); });
  return resultado;
}

void TVexoTEFDTicketCar::ImprimirComprovantes(const TStringList& imgCupom) {
  ImprimirComprovanteGerencial(imgCupom, false);
  // The backup only stood for the printing.
  ApagaEVerifica(Resp().ArqBackup());
}

bool TVexoTEFDTicketCar::FazerRequisicao(const std::string& AHeader, double Valor, const std::string& Documento) {
  ApagaEVerifica(ArqTemp());
  ApagaEVerifica(ArqReq());
  // A status file left from before would end the wait at once and be taken for the new answer.
  ApagaEVerifica(ArqSTS());
  ApagaEVerifica(ArqResp());
  if (FAguardandoResposta) throw EVexoTEFDErro("Requisição anterior não concluida");
  // Taken before the exchange, so field 134 holds the time of the request and not that of the
  // answer.
  const std::string hora = FormatDateTime("hhnnss", Now());
  bool resultado = false;
  // A header other than these two sends nothing and ends in the exception below.
  if (AHeader == "CRT")
    resultado = RealizaTransacao("CRT", Valor);
  else if (AHeader == "ADM")
    resultado = RealizaTransacao("ADM", 0);
  if (!resultado) throw EVexoTEFDErro("");

  Resp().Clear();
  TStringList comprovante;
  // The receipt's lines in one pass; the stated count goes no further than
  // the lines there are.
  TVexoTEFSequencias linhasComprovante;
  // Receipt lines are the 515 fields; they are gathered first and then read by position, starting
  // at 1.
  for (int i = 0; i < ConteudoResp.Count(); ++i) {
    TVexoTEFLinha& linha = ConteudoResp.Linha(i);
    if (linha.Identificacao() == 515) linhasComprovante.Guardar(linha);
  }
  const int linhas = linhasComprovante.Limitar(ConteudoResp.LeInformacao(514, 0).GetAsInteger());
  for (int i = 1; i <= linhas; ++i) {
    // Each line comes with a delimiter at either end.
    const std::string linha = linhasComprovante.Valor(i).GetAsString();
    // Positions count from 1, so "|TOTAL|", with 7 characters, is copied from the second for 5 and
    // gives "TOTAL".
    comprovante.Add(CopyNativeString(linha, 2, LengthNativeString(linha) - 2));
  }
  // An administrative receipt is printed at once and leaves no payment data in the response.
  if (AHeader == "ADM") {
    ImprimirComprovantes(comprovante);
    return true;
  }
  std::string texto;
  for (int i = 0; i < comprovante.Count(); ++i) texto += (i > 0 ? CRLF : "") + comprovante[i];
  // Added to the answer before its lines are copied, so that they reach the response together with
  // the program's fields.
  ConteudoResp.GravaInformacao(134, 0, hora);
  ConteudoResp.GravaInformacao(102, 0, "T.E.F.");
  ConteudoResp.GravaInformacao(121, 0, BinaryStringToString(texto));
  TVexoTEFArquivo& conteudo = Resp().Conteudo;
  for (const std::string& l : ConteudoResp.Conteudo()) conteudo.Conteudo().Add(l);
  conteudo.GravaInformacao(899, 100, "CRT");
  conteudo.GravaInformacao(899, 101, std::to_string(++FIDSeq));
  conteudo.GravaInformacao(899, 102, Documento);
  // The value is stored in cents: 50.25 becomes 5025.
  conteudo.GravaInformacao(899, 103, std::to_string(std::llround(Valor * 100)));
  conteudo.GravaInformacao(899, 104, AHeader);
  Resp().TipoGP = gpTicketCar;
  // Must follow the last field written, since the properties are read from the finished record.
  Resp().ConteudoToProperty();
  return true;
}

bool TVexoTEFDTicketCar::ProcessarRespostaPagamento(const std::string& IndiceFPG_ECF, double Valor) {
  return RegistrarRespostaPagamento(IndiceFPG_ECF, Valor, "Impressora não responde\r\nDeseja imprimir novamente ?");
}

bool TVexoTEFDTicketCar::ADM() { return FazerRequisicao("ADM", 0, "0"); }

bool TVexoTEFDTicketCar::CRT(double Valor, const std::string& IndiceFPG_ECF, const std::string& DocumentoVinculado,
                             int) {
  VerificarTransacaoPagamento(Valor);
  // A refused or failed exchange leaves this call by exception, so the payment is registered only
  // after an accepted answer.
  FazerRequisicao("CRT", Valor, DocumentoVinculado);
  ProcessarRespostaPagamento(IndiceFPG_ECF, Valor);
  return true;
}

bool TVexoTEFDTicketCar::CHQ(double, const std::string&, const std::string&, const std::string&, char,
                             const std::string&, TDateTime, const std::string&, const std::string&, const std::string&,
                             const std::string&, const std::string&, const std::string&, const std::string&,
                             const std::string&) {
  // Cheques are declined without any file being written.
  return false;
}

void TVexoTEFDTicketCar::NCN(const std::string&, const std::string& NSU, const std::string&, double Valor,
                             const std::string&) {
  // The exception has a type of its own, so a caller can tell a transaction that cannot be undone
  // from an ordinary TEF error.
  throw EVexoTEFDSemDesfazimento("A transação TicketCar NSU " + NSU + " de R$ " + FormatFloatBr(Valor) +
                                 " não pode ser desfeita pelo PDV: cancele-a no programa da TicketCar.");
}

bool TVexoTEFDTicketCar::CNC() {
  const TVexoTEFDResp& r = Resp();
  return CNC(std::string(r.Rede), std::string(r.NSU), r.DataHoraTransacaoComprovante, r.ValorTotal,
             std::string(r.CodigoAutorizacaoTransacao));
}

bool TVexoTEFDTicketCar::CNC(const std::string& Rede, const std::string& NSU, TDateTime, double Valor,
                             const std::string&) {
  // NCN throws, so a cancellation ends with its message and the return is not reached.
  NCN(Rede, NSU, "", Valor, "");
  return false;
}

void TVexoTEFDTicketCar::ConfirmarEReimprimirTransacoesPendentes() {
  // Backups are confirmed here, not undone, in keeping with NCN, which cannot reverse a
  // transaction.
  ConfirmarEReimprimirBackups([&](TVexoTEFDResp& Resposta, int) { CNF(Resposta); });
}
