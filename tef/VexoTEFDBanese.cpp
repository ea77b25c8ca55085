/*
 * Runs card sales, cancellations and closings through one-line question and answer files, and
 * turns the answer to a sale into a numbered-field response. FazerRequisicao clears old files,
 * RealizaTransacao writes the question, and ProcessaRespostaRequisicao waits for status and
 * answer, keeps a copy and confirms. A sale's copy then passes through MontaArquivoResposta and
 * ConteudoToPropertyBanese into Resp(), which RegistrarRespostaPagamento backs up and registers;
 * the administrative functions print the rows of their copy instead. The copy has to be taken
 * before the confirmation, because CNF deletes the answer file.
 */
#include "tef/VexoTEFDBanese.h"

#include <algorithm>
#include <cmath>

#include "fiscal/base/VexoUtil.h"
#include "platform/CodePages.h"
#include "tef/VexoTEFD.h"

namespace {

const std::string CRLF = "\r\n";

// The answer's receipt rows: 40 characters each from the 25th, while a row
// starts before the end of the line.
TStringList Linhas(const std::string& Resposta) {
  // Positions count from 1. A line of 104 characters gives two rows, from 25 and from 65; a line
  // of 24 characters or fewer gives an empty list.
  TStringList linhas;
  const int tamanho = LengthNativeString(Resposta);
  for (int inicio = 25; inicio < tamanho; inicio += 40) linhas.Add(CopyNativeString(Resposta, inicio, 40));
  return linhas;
}

void GravarLinha(const std::string& Arquivo, const std::string& Linha) {
  WriteToTXT(Arquivo, Utf8ToAnsi(Linha), false, true, false);
}

// A question is written under the temporary name and only then renamed, so the operator's program
// cannot pick up a half-written file. A failed rename raises, since no answer would ever come.
void Renomear(const std::string& De, const std::string& Para) {
  if (!RenameFile(De, Para)) throw EVexoTEFArquivo("Erro ao Renomear:" + CRLF + De + "para:" + CRLF + Para);
}

}  // namespace

// ============================================================ response

void ConteudoToPropertyBanese(TVexoTEFDResp& R, bool ComParcelas) {
  // The total starts at zero because field 130 adds to it below. Instalment lines are only
  // collected in the loop and built after it, so their order in the file relative to the count in
  // 505 does not matter.
  R.ValorTotal = 0;
  R.ImagemComprovante1aVia.Clear();
  R.ImagemComprovante2aVia.Clear();
  TVexoTEFSequencias vencimentos, valores;
  for (int i = 0; i < R.Conteudo.Count(); ++i) {
    TVexoTEFLinha& linha = R.Conteudo.Linha(i);
    // The text is decoded once for nearly all fields; 133 and 134 keep the undecoded text.
    const std::string bruto = linha.Informacao().GetAsString();
    TVexoInformacao info;
    info.SetAsString(StringToBinaryString(bruto));
    const std::string texto = info.GetAsString();
    switch (linha.Identificacao()) {
      case 100: R.ModalidadePagto = texto; break;
      case 101: R.ModalidadePagtoExtenso = texto; break;
      case 102: R.ModalidadePagtoDescrita = texto; break;
      case 105:
        R.DataHoraTransacaoComprovante = info.GetAsTimeStampSQL();
        R.DataHoraTransacaoHost = R.DataHoraTransacaoComprovante;
        break;
      case 120: R.Autenticacao = texto; break;
      case 121: R.ImagemComprovante1aVia.SetText(texto); break;
      case 122: R.ImagemComprovante2aVia.SetText(texto); break;
      case 130:
        R.Saque = info.GetAsFloat();
        R.ValorTotal += R.Saque;
        break;
      case 131: R.Instituicao = texto; break;
      case 133: R.CodigoAutorizacaoTransacao = bruto; break;
      case 134: R.NSU = bruto; break;
      case 501: R.TipoPessoa = info.GetAsInteger() == 0 ? 'J' : 'F'; break;
      case 502: R.DocumentoPessoa = texto; break;
      case 505:
        if (ComParcelas) R.QtdParcelas = info.GetAsInteger();
        break;
      case 506:
        if (ComParcelas) R.DataPreDatado = info.GetAsDate();
        break;
      case 527: R.DataVencimento = info.GetAsDate(); break;
      case 141: vencimentos.Guardar(linha); break;
      case 142: valores.Guardar(linha); break;
      case 613:
        R.CMC7 = texto;
        R.Cheque = CopyNativeString(texto, 21, 6);
        break;
      case 626: R.Banco = texto; break;
      case 627: R.Agencia = texto; break;
      case 628: R.AgenciaDC = texto; break;
      case 629: R.Conta = texto; break;
      case 630: R.ContaDC = texto; break;
      default: R.ProcessarTipoInterno(linha); break;
    }
  }
  // Appended after the loop, since SetText for field 122 would otherwise replace it. With no field
  // 122 the second copy is exactly the first.
  R.ImagemComprovante2aVia.AddStrings(R.ImagemComprovante1aVia);
  R.Parcelas.Clear();
  // The stated count goes no further than the instalment lines the file holds.
  const int ultima = std::min(R.QtdParcelas, std::max(vencimentos.Maior(), valores.Maior()));
  // A stated count of 3 with instalment lines up to sequence 2 builds two instalments; with no
  // such lines it builds none.
  for (int i = 1; i <= ultima; ++i) {
    auto* parcela = new TVexoTEFRespParcela;
    parcela->Vencimento = vencimentos.Valor(i).GetAsDate();
    parcela->Valor = valores.Valor(i).GetAsFloat();
    R.Parcelas.Add(parcela);
  }
}

// Takes 899-130 as the operator's message, which FazerRequisicao writes into each sale's response.
// The base class handles the rest, including the payment index and order in 899-002 and 899-003.
void TVexoTEFDRespBanese::ProcessarTipoInterno(TVexoTEFLinha& ALinha) {
  if (ALinha.Identificacao() == 899 && ALinha.Sequencia() == 130)
    TextoEspecialOperador = ALinha.Informacao().GetAsString();
  else
    TVexoTEFDResp::ProcessarTipoInterno(ALinha);
}

// ============================================================ client

TVexoTEFDBanese::TVexoTEFDBanese(TVexoTEFD* AOwner) : TVexoTEFDClass(AOwner) {
  // The base constructor has already created a generic response; the one created here replaces it,
  // and RespBanese() relies on that type for its cast. The Windows paths are mapped by CaminhoTEF
  // to a folder under the TEF root.
  FTipo = gpBanese;
  Name = "Banese";
  SetArqReq(CaminhoTEF("C:\\bcard\\req\\pergunta.txt"));
  SetArqTemp(CaminhoTEF("C:\\bcard\\req\\pergunta.tmp"));
  SetArqResp(CaminhoTEF("C:\\bcard\\resp\\resposta.txt"));
  SetArqSTS(CaminhoTEF("C:\\bcard\\resp\\status.txt"));
  SetArqRespBkp(CaminhoTEF("C:\\bcard\\resposta.txt"));
  ArqRespMovBkp = CaminhoTEF("C:\\bcard\\copiamovimento.txt");
  SetGPExeName("");
  FResp = std::make_unique<TVexoTEFDRespBanese>();
}

void TVexoTEFDBanese::AtivarGP() { throw EVexoTEFDErro("CliBanese não pode ser ativado localmente"); }

// Polls until the file exists or the host sets the flag; there is no time limit of its own. The
// waiting flag is reset and the host gets a last call with -1 even when its event raises.
bool TVexoTEFDBanese::Aguardar(const std::string& Arquivo) {
  TVexoTEFD& dono = Dono();
  const TDateTime inicio = Now();
  bool interromper = false;
  FAguardandoResposta = true;
  Finalmente(
      [&] {
        while (!FileExists(Arquivo) && !interromper) {
          Sleep(static_cast<unsigned>(dono.EsperaSleep()));
          if (dono.OnAguardaResp)
            dono.OnAguardaResp(Arquivo, static_cast<int>(SecondsBetween(Now(), inicio)), interromper);
        }
      },
      [&] {
        FAguardandoResposta = false;
        if (dono.OnAguardaResp) dono.OnAguardaResp(Arquivo, -1, interromper);
      });
  return !interromper;
}

// True means the answer was accepted, copied and, for a sale or cancellation, confirmed. The
// question file is removed on every way out, including refusals and exceptions.
bool TVexoTEFDBanese::ProcessaRespostaRequisicao(TOperacaoTEFBanese operacao) {
  bool resultado = false;
  Finalmente(
      [&] {
        Aguardar(ArqSTS());
        DeleteFile(ArqSTS());
        Aguardar(ArqResp());
        // Stopped by the host with no answer: the read fails.
        TStringList resposta;
        resposta.LoadFromFile(ArqResp());
        const std::string linha = resposta.Count() > 0 ? resposta[0] : "";
        // Characters 19 and 20 hold the result, and only "00" is accepted. Any other value, or an
        // empty file, shows the text from character 25 on to the operator and leaves the previous
        // copy untouched.
        if (CopyNativeString(linha, 19, 2) != "00") {
          ApagaEVerifica(ArqResp());
          Dono().DoExibeMsg(opmOK, CopyNativeString(linha, 25, LengthNativeString(linha)));
          return;
        }
        // A closing has its own copy file, so it does not overwrite the last sale's. A
        // cancellation does replace the sale's copy, and a later reprint then prints the
        // cancellation.
        WriteToFile(operacao == operFechamento ? ArqRespMovBkp : ArqRespBkp(), ReadFileBytes(ArqResp()));
        ApagaEVerifica(ArqSTS());
        ApagaEVerifica(ArqResp());
        if (operacao == operCRT || operacao == operCancelamento) CNF("", "", "", "");
        resultado = true;
      },
      [&] { ApagaEVerifica(ArqReq()); });
  return resultado;
}

bool TVexoTEFDBanese::RealizaTransacao(TOperacaoTEFBanese operacao, double Valor) {
  std::string pergunta;
  switch (operacao) {
    // The value goes in cents as twelve digits: 12.50 becomes "1250" and then "000000001250".
    // Cancellation and closing carry no value.
    case operCRT: pergunta = "SP0001TTTTC" + PadLeft(OnlyNumber(FormatFloat("0.00", Valor)), 12, U'0'); break;
    case operCancelamento: pergunta = "SP0001TTTTL"; break;
    case operFechamento: pergunta = "SP0001TTTTM"; break;
    case operReimpressao: break;
  }
  if (pergunta.empty())
    WriteToFile(ArqTemp(), "");
  else
    GravarLinha(ArqTemp(), pergunta);
  Renomear(ArqTemp(), ArqReq());
  return ProcessaRespostaRequisicao(operacao);
}

// aRetorno comes in as the raw answer, of which only the first line is read, and goes out rebuilt.
// For a sale it becomes three numbered fields; for the other operations it becomes the plain
// receipt rows ready to print.
void TVexoTEFDBanese::MontaArquivoResposta(const std::string& aNSU, TStringList& aRetorno,
                                           TOperacaoTEFBanese operacao) {
  const TStringList linhas = Linhas(aRetorno.Count() > 0 ? aRetorno[0] : "");
  aRetorno.Clear();
  if (operacao != operCRT) {
    aRetorno.Assign(linhas);
    return;
  }
  std::string comprovante;
  for (int i = 0; i < linhas.Count(); ++i) comprovante += (i > 0 ? CRLF : "") + linhas[i];
  aRetorno.Add("134-000 = " + aNSU);
  aRetorno.Add("102-000 = T.E.F.");
  // The joined rows contain line breaks, so they are encoded to fit one field line;
  // ConteudoToPropertyBanese decodes them again.
  aRetorno.Add("121-000 = " + BinaryStringToString(comprovante));
}

void TVexoTEFDBanese::ImprimirComprovantes(const TStringList& SL) {
  ImprimirComprovanteGerencial(SL, true);
  // The backup only stood for the printing: a reprint, cancellation or
  // closing leaves nothing to settle.
  ApagaEVerifica(Resp().ArqBackup());
}

bool TVexoTEFDBanese::FazerRequisicao(const std::string& AHeader, double Valor, const std::string& Documento) {
  ApagaEVerifica(ArqTemp());
  ApagaEVerifica(ArqReq());
  ApagaEVerifica(ArqSTS());
  ApagaEVerifica(ArqResp());
  if (FAguardandoResposta) throw EVexoTEFDErro("Requisição anterior não concluida");
  // The time of the request stands as the sale's NSU in field 134: 14:05:09 gives "140509".
  const std::string hora = FormatDateTime("hhnnss", Now());

  int escolha = -1;
  bool resultado = false;
  if (AHeader == "ADM") {
    if (!OnObtemInformacao) throw EVexoTEFDErro("Evento \"OnObtemInformacao\" não programado");
    OnObtemInformacao(escolha);
    switch (escolha) {
      case 1:
        // A reprint exchanges no files with the operator's program; it only needs the copy of an
        // earlier answer.
        resultado = FileExists(ArqRespBkp());
        if (!resultado) Dono().DoExibeMsg(opmOK, "Não existe arquivo de resposta para imprimir");
        break;
      case 2: resultado = RealizaTransacao(operCancelamento, 0); break;
      case 3: resultado = RealizaTransacao(operFechamento, 0); break;
      default: break;  // nothing chosen: nothing done
    }
  } else if (AHeader == "CRT") {
    resultado = RealizaTransacao(operCRT, Valor);
  }
  // A refusal, no choice, or a header other than ADM and CRT ends here, before Resp() is touched.
  if (!resultado) return false;

  Resp().Clear();
  TStringList linhas;
  linhas.LoadFromFile(escolha == 3 ? ArqRespMovBkp : ArqRespBkp());
  if (AHeader == "ADM") {
    MontaArquivoResposta(hora, linhas, escolha == 1 ? operReimpressao : escolha == 2 ? operCancelamento
                                                                                     : operFechamento);
    ImprimirComprovantes(linhas);
    return true;
  }
  MontaArquivoResposta(hora, linhas, operCRT);
  TVexoTEFArquivo& conteudo = Resp().Conteudo;
  for (const std::string& linha : linhas) conteudo.Conteudo().Add(linha);
  conteudo.GravaInformacao(899, 100, AHeader);
  conteudo.GravaInformacao(899, 101, std::to_string(++FIDSeq));
  conteudo.GravaInformacao(899, 102, Documento);
  // Rounded, not truncated: 19.99 * 100 falls just under 1999 in binary and would otherwise lose a
  // cent.
  conteudo.GravaInformacao(899, 103, std::to_string(std::llround(Valor * 100)));
  conteudo.GravaInformacao(899, 104, AHeader);
  conteudo.GravaInformacao(899, 130, "IMPRIMINDO...");
  Resp().TipoGP = gpBanese;
  // The properties are filled from the lines, so this comes after the last field is written.
  Resp().ConteudoToProperty();
  return true;
}

// No answer is read here: FazerRequisicao has already filled Resp().
bool TVexoTEFDBanese::ProcessarRespostaPagamento(const std::string& IndiceFPG_ECF, double Valor) {
  return RegistrarRespostaPagamento(IndiceFPG_ECF, Valor, "Impressora não responde\r\nDeseja imprimir novamente ?");
}

// ============================================================ operations

bool TVexoTEFDBanese::ADM() { return FazerRequisicao("ADM", 0, "0"); }

bool TVexoTEFDBanese::CRT(double Valor, const std::string& IndiceFPG_ECF, const std::string& DocumentoVinculado,
                          int) {
  // The value is checked against the sale's balance before the customer's card is charged.
  VerificarTransacaoPagamento(Valor);
  if (!FazerRequisicao("CRT", Valor, DocumentoVinculado)) return false;
  ProcessarRespostaPagamento(IndiceFPG_ECF, Valor);
  return true;
}

bool TVexoTEFDBanese::CHQ(double, const std::string&, const std::string&, const std::string&, char,
                          const std::string&, TDateTime, const std::string&, const std::string&, const std::string&,
                          const std::string&, const std::string&, const std::string&, const std::string&,
                          const std::string&) {
  return false;
}

// The pauses give the program time to take the question and write its reply, which is deleted
// unread.
void TVexoTEFDBanese::CNF(const std::string&, const std::string&, const std::string&, const std::string&) {
  GravarLinha(ArqTemp(), "CF0000TTTT00");
  Sleep(1000);
  Renomear(ArqTemp(), ArqReq());
  Sleep(2000);
  ApagaEVerifica(ArqResp());
  Sleep(2000);
  ApagaEVerifica(ArqSTS());
}

void TVexoTEFDBanese::NCN(const std::string&, const std::string& NSU, const std::string&, double Valor,
                          const std::string&) {
  // CancelarTransacoesPendentesClass catches this exception type and moves the backup to the
  // unresolved folder instead of deleting it.
  throw EVexoTEFDSemDesfazimento("A transação Banese NSU " + NSU + " de R$ " + FormatFloatBr(Valor) +
                                 " já foi confirmada: cancele-a pela função administrativa (Cancelamento).");
}

bool TVexoTEFDBanese::CNC() {
  const TVexoTEFDResp& r = Resp();
  return CNC(std::string(r.Rede), std::string(r.NSU), r.DataHoraTransacaoComprovante, r.ValorTotal,
             std::string(r.CodigoAutorizacaoTransacao));
}

// Ends in the exception NCN raises, so the caller never gets a result from it.
bool TVexoTEFDBanese::CNC(const std::string& Rede, const std::string& NSU, TDateTime, double Valor,
                          const std::string&) {
  NCN(Rede, NSU, "", Valor, "");
  return false;
}

void TVexoTEFDBanese::ConfirmarEReimprimirTransacoesPendentes() {
  ConfirmarEReimprimirBackups(
      [&](TVexoTEFDResp& Resposta, int) { CNF(std::string(Resposta.Rede), std::string(Resposta.NSU), "", ""); });
}
