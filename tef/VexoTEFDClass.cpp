/*
 * Carries out the TEF operations through files exchanged with a payment manager: a request is
 * built, renamed into place, acknowledged by a status file and answered by an answer file.
 * IniciarRequisicao, FinalizarRequisicao and LerRespostaRequisicao form that cycle and must run in
 * this order, sharing Req(), Resp() and the four file paths. An approved payment is then backed
 * up, put in the owner's pending list and registered at the fiscal printer, while the other
 * operations print their receipt as a report. The backups on disk let a later start confirm or
 * undo whatever was left unsettled.
 */
#include "tef/VexoTEFDClass.h"

#include <algorithm>
#include <cctype>
#include <functional>

#include "fiscal/base/VexoUtil.h"
#include "tef/VexoTEFD.h"
#include "tef/VexoTEFDBanese.h"
#include "tef/VexoTEFDCliDTEF.h"
#include "tef/VexoTEFDCliSiTef.h"
#include "tef/VexoTEFDPayGo.h"
#include "tef/VexoTEFDTicketCar.h"
#include "tef/VexoTEFDVeSPague.h"
#include "tef/VexoTEFPayGoComum.h"

namespace {

const std::string CRLF = "\r\n";

std::string Valor2(double Valor) { return FormatFloat("0.00", Valor); }

// Backup files listed in name order (the order they were written in).
TStringList ListarArquivos(const std::string& Mascara) {
  // Settling works through the list from the front, so the name order decides which transaction is
  // treated first.
  TStringList arquivos;
  FindFiles(Mascara, arquivos, true, fstFileName, fsdAscending);
  return arquivos;
}

// Recognises the same transaction read from two files, such as a backup and the answer file it
// came from. Values within 0.001 count as equal, so binary rounding does not make them differ.
bool MesmaTransacao(const TVexoTEFResp& A, const TVexoTEFResp& B) {
  return A.Rede == B.Rede && A.NSU == B.NSU && A.Finalizacao == B.Finalizacao &&
         ComparaValor(A.ValorTotal, B.ValorTotal, 0.001) == 0;
}

}  // namespace

// Turns "C:\bcard\req\pergunta.txt" into "bcard/req/pergunta.txt" under sRaizTEF. Only a drive
// letter followed by a colon and a backslash is cut; a path without them just gets its slashes
// changed.
std::string CaminhoTEF(const std::string& CaminhoWindows) {
  std::string caminho = CaminhoWindows;
  if (caminho.size() >= 3 && caminho[1] == ':' && caminho[2] == '\\') caminho.erase(0, 3);
  for (char& c : caminho)
    if (c == '\\') c = '/';
  return PathWithDelim(sRaizTEF) + caminho;
}

// The check is on the file and not on the delete call, so a file that was never there passes and
// one that survives raises. A stale file left behind could be taken for the answer to the next
// request.
void ApagaEVerifica(const std::string& Arquivo) {
  if (Arquivo.empty()) return;
  DeleteFile(Arquivo);
  if (FileExists(Arquivo)) throw EVexoTEFArquivo("Erro ao apagar o arquivo:" + CRLF + Arquivo);
}

// ============================================================ request

void TVexoTEFDReq::Clear() {
  Conteudo.Clear();
  FID = 0;
  FHeader.clear();
  FDocumentoVinculado.clear();
  FMoeda = 0;
  FValorTotal = 0;
  FDataHoraTransacaoComprovante = 0;
}

// The header is also kept in a member: VerificarIniciouRequisicao takes an empty one as no request
// under way, and the answer's header is compared with it.
void TVexoTEFDReq::SetHeader(const std::string& AValue) {
  FHeader = AValue;
  Grava(0, AValue);
}

void TVexoTEFDReq::SetID(int AValue) {
  FID = AValue;
  FInformacao.SetAsInteger(AValue);
  Grava(1, FInformacao.GetAsString());
}

// The member keeps the text as given while the file gets only its digits: "A-123/4" is sent as
// "1234".
void TVexoTEFDReq::SetDocumentoVinculado(const std::string& AValue) {
  FDocumentoVinculado = AValue;
  Grava(2, OnlyNumber(AValue));
}

// FInformacao is a shared converter: it turns the value into the protocol's text and is
// overwritten by the next setter that uses it.
void TVexoTEFDReq::SetValorTotal(double AValue) {
  FValorTotal = AValue;
  FInformacao.SetAsFloat(AValue);
  Grava(3, FInformacao.GetAsString());
}

void TVexoTEFDReq::SetMoeda(int AValue) {
  FMoeda = AValue;
  Grava(4, std::to_string(AValue));
}

void TVexoTEFDReq::SetCMC7(const std::string& AValue) { Grava(5, AValue); }
void TVexoTEFDReq::SetTipoPessoa(char AValue) { Grava(6, std::string(1, AValue)); }
void TVexoTEFDReq::SetDocumentoPessoa(const std::string& AValue) { Grava(7, AValue); }

void TVexoTEFDReq::SetDataCheque(TDateTime AValue) {
  FInformacao.SetAsDate(AValue);
  Grava(8, FInformacao.GetAsString());
}

void TVexoTEFDReq::SetRede(const std::string& AValue) { Grava(10, AValue); }
void TVexoTEFDReq::SetNSU(const std::string& AValue) { Grava(12, Trim(AValue)); }
void TVexoTEFDReq::SetCodigoAutorizacaoTransacao(const std::string& AValue) { Grava(13, Trim(AValue)); }

// Date and time travel as two fields, 22 and 23, which TVexoTEFDRespTXT adds together again when
// it reads an answer.
void TVexoTEFDReq::SetDataHoraTransacaoComprovante(TDateTime AValue) {
  FDataHoraTransacaoComprovante = AValue;
  FInformacao.SetAsDate(AValue);
  Grava(22, FInformacao.GetAsString());
  FInformacao.SetAsTime(AValue);
  Grava(23, FInformacao.GetAsString());
}

void TVexoTEFDReq::SetFinalizacao(const std::string& AValue) { Grava(27, AValue); }
void TVexoTEFDReq::SetBanco(const std::string& AValue) { Grava(33, AValue); }
void TVexoTEFDReq::SetAgencia(const std::string& AValue) { Grava(34, AValue); }
void TVexoTEFDReq::SetAgenciaDC(const std::string& AValue) { Grava(35, AValue); }
void TVexoTEFDReq::SetConta(const std::string& AValue) { Grava(36, AValue); }
void TVexoTEFDReq::SetContaDC(const std::string& AValue) { Grava(37, AValue); }
void TVexoTEFDReq::SetCheque(const std::string& AValue) { Grava(38, AValue); }
void TVexoTEFDReq::SetChequeDC(const std::string& AValue) { Grava(39, AValue); }

// ============================================================ responses

void TVexoTEFDResp::Assign(const TVexoTEFResp& Source) {
  // TipoGP is set only when the source is also a TVexoTEFDResp; from a plain response the current
  // type stays.
  TVexoTEFResp::Assign(Source);
  if (const auto* origem = dynamic_cast<const TVexoTEFDResp*>(&Source)) TipoGP = origem->TipoGP;
}

// Reads back the two fields that SetIndiceFPG_ECF and SetOrdemPagamento add, so a response loaded
// from a backup knows its payment index and order. The rest of the internal fields belong to the
// base class.
void TVexoTEFDResp::ProcessarTipoInterno(TVexoTEFLinha& ALinha) {
  if (ALinha.Identificacao() == 899 && ALinha.Sequencia() == 2)
    FIndiceFPG_ECF = ALinha.Informacao().GetAsString();
  else if (ALinha.Identificacao() == 899 && ALinha.Sequencia() == 3)
    FOrdemPagamento = ALinha.Informacao().GetAsInteger();
  else
    TVexoTEFResp::ProcessarTipoInterno(ALinha);
}

void TVexoTEFDResp::Clear() {
  TVexoTEFResp::Clear();
  FIndiceFPG_ECF.clear();
  FOrdemPagamento = 0;
}

// Written to the member and to the content, so a backup saved afterwards carries it. It has to be
// called before CopiarResposta for that reason.
void TVexoTEFDResp::SetIndiceFPG_ECF(const std::string& AValue) {
  FIndiceFPG_ECF = AValue;
  Conteudo.GravaInformacao(899, 2, AValue);
}

void TVexoTEFDResp::SetOrdemPagamento(int AValue) {
  FOrdemPagamento = AValue;
  Conteudo.GravaInformacao(899, 3, std::to_string(AValue));
}

// "0" and "00" both approve, as does "P1" in either case. An empty or non-numeric status becomes
// -1 and is a refusal.
bool TVexoTEFDRespTXT::GetTransacaoAprovada() const {
  const std::string status = Trim(StatusTransacao);
  return StrToIntDef(status, -1) == 0 || UpperCase(status) == "P1";
}

// Works in two steps: the loop maps each line to a property and collects the repeated fields by
// sequence, and the code after it builds the receipts, the instalments and the type of operation.
// That part needs the whole file read, because the counts and the lines they govern may come in
// any order.
void TVexoTEFDRespTXT::ConteudoToProperty() {
  // Fields 22 and 23 are added to this value, so it must start at zero or a second reading would
  // add to the first.
  DataHoraTransacaoComprovante = 0;
  ImagemComprovante1aVia.Clear();
  ImagemComprovante2aVia.Clear();
  bool temParcelas = false;
  TVexoTEFSequencias vencimentos, valores, nsus, comprovante;
  for (int i = 0; i < Conteudo.Count(); ++i) {
    TVexoTEFLinha& linha = Conteudo.Linha(i);
    const TVexoInformacao& info = linha.Informacao();
    const std::string texto = info.GetAsString();
    switch (linha.Identificacao()) {
      case 0: Header = texto; break;
      case 1: ID = info.GetAsInteger(); break;
      case 2: DocumentoVinculado = texto; break;
      case 3: ValorTotal = info.GetAsFloat(); break;
      case 4: Moeda = info.GetAsInteger(); break;
      case 5: CMC7 = texto; break;
      // A blank stands for not stated; CHQ and CNC leave the field out of their request in that
      // case.
      case 6: TipoPessoa = texto.empty() ? ' ' : texto[0]; break;
      case 7: DocumentoPessoa = texto; break;
      case 8: DataCheque = info.GetAsDate(); break;
      case 9: StatusTransacao = texto; break;
      case 10:
        if (linha.Sequencia() == 0)
          Rede = texto;
        else if (linha.Sequencia() == 4)
          BIN = texto;
        else if (linha.Sequencia() == 5)
          NFCeSAT.UltimosQuatroDigitos = texto;
        break;
      case 11: TipoTransacao = info.GetAsInteger(); break;
      case 12: NSU = texto; break;
      case 13: CodigoAutorizacaoTransacao = texto; break;
      case 14: NumeroLoteTransacao = info.GetAsInt64(); break;
      case 15: DataHoraTransacaoHost = info.GetAsTimeStamp(); break;
      case 16: DataHoraTransacaoLocal = info.GetAsTimeStamp(); break;
      case 17:
        TipoParcelamento = info.GetAsInteger();
        // 0 is instalments by the shop, 1 by the card administrator, and any other number neither.
        ParceladoPor = TipoParcelamento == 0 ? parcLoja : TipoParcelamento == 1 ? parcADM : parcNenhum;
        break;
      case 18: QtdParcelas = info.GetAsInteger(); break;
      case 19:
        // Only due-date lines switch the instalments on; values or NSUs alone build none.
        temParcelas = true;
        vencimentos.Guardar(linha);
        break;
      case 20: valores.Guardar(linha); break;
      case 21: nsus.Guardar(linha); break;
      case 22: DataHoraTransacaoComprovante += info.GetAsDate(); break;
      case 23: DataHoraTransacaoComprovante += info.GetAsTime(); break;
      case 24: DataPreDatado = info.GetAsDate(); break;
      case 25: NSUTransacaoCancelada = texto; break;
      case 26: DataHoraTransacaoCancelada = info.GetAsTimeStamp(); break;
      case 27: Finalizacao = texto; break;
      // A negative or oversized count from the file is brought into range before it is used as a
      // loop limit.
      case 28: QtdLinhasComprovante = std::clamp(info.GetAsInteger(), 0, CMaxSequencia); break;
      case 29: comprovante.Guardar(linha); break;
      case 30: TextoEspecialOperador = texto; break;
      case 31: TextoEspecialCliente = texto; break;
      case 32: Autenticacao = texto; break;
      case 33: Banco = texto; break;
      case 34: Agencia = texto; break;
      case 35: AgenciaDC = texto; break;
      case 36: Conta = texto; break;
      case 37: ContaDC = texto; break;
      case 38: Cheque = texto; break;
      case 39: ChequeDC = texto; break;
      case 40: NomeAdministradora = texto; break;
      case 131: Instituicao = texto; break;
      case 132: CodigoBandeiraPadrao = texto; break;
      case 136: BIN = texto; break;
      case 300:
        if (linha.Sequencia() == 1)
          NFCeSAT.DataExpiracao = texto;
        else if (linha.Sequencia() == 2)
          NFCeSAT.DonoCartao = texto;
        break;
      case 600: NFCeSAT.CNPJCredenciadora = texto; break;
      case 601: NFCeSAT.Bandeira = texto; break;
      case 602: NFCeSAT.Autorizacao = texto; break;
      case 603: NFCeSAT.CodCredenciadora = texto; break;
      case 999: Trailer = texto; break;
      default: ProcessarTipoInterno(linha); break;
    }
  }

  // The receipt: the first via has the stated number of lines, the second
  // the non-empty lines that follow (a copy of the first when none).
  const auto ajusta = AjustaLinhaImagemComprovante;
  // The stated counts go no further than the lines the file holds.
  if (QtdLinhasComprovante > 0) {
    const int primeira = comprovante.Limitar(QtdLinhasComprovante);
    for (int k = 1; k <= primeira; ++k) ImagemComprovante1aVia.Add(ajusta(comprovante.Valor(k).GetAsString()));
    for (int k = QtdLinhasComprovante + 1; k <= comprovante.Maior(); ++k) {
      const std::string l = comprovante.Valor(k).GetAsString();
      if (Trim(l).empty()) break;
      ImagemComprovante2aVia.Add(ajusta(l));
    }
    if (ImagemComprovante2aVia.Count() == 0) ImagemComprovante2aVia.Assign(ImagemComprovante1aVia);
  }
  // A printed receipt is what makes a transaction need settling: ImprimirRelatorio sends CNF or
  // NCN only when this is set.
  Confirmar = QtdLinhasComprovante > 0;
  // This takes the exact text "0", a narrower test than GetTransacaoAprovada.
  Sucesso = StatusTransacao == "0";

  Parcelas.Clear();
  if (temParcelas) {
    // A stated count of 12 with lines up to sequence 3 builds three instalments. Within that range
    // the three fields are matched by sequence.
    const int ultima = std::min(QtdParcelas, std::max({vencimentos.Maior(), valores.Maior(), nsus.Maior()}));
    for (int k = 1; k <= ultima; ++k) {
      auto* parcela = new TVexoTEFRespParcela;
      parcela->Vencimento = vencimentos.Valor(k).GetAsDate();
      parcela->Valor = valores.Valor(k).GetAsFloat();
      parcela->NSUParcela = nsus.Valor(k).GetAsString();
      Parcelas.Add(parcela);
    }
  }

  // The transaction number decides both card kind and operation: 10 is credit paid at once, 22 is
  // debit in instalments, 24 is post-dated debit. Number 40 is debit in instalments by the
  // administrator, whatever field 17 said, and numbers outside the lists are neither debit nor
  // credit.
  const int t = TipoTransacao;
  Debito = (t >= 20 && t <= 25) || t == 40;
  Credito = t >= 10 && t <= 12;
  if (t == 10 || t == 20 || t == 23)
    TipoOperacao = opAvista;
  else if (t == 11 || t == 12 || t == 22)
    TipoOperacao = opParcelado;
  else if (t == 21 || t == 24 || t == 25) {
    TipoOperacao = opPreDatado;
    DataPreDatado = Conteudo.LeInformacao(24, 0).GetAsDate();
  } else if (t == 40) {
    TipoOperacao = opParcelado;
    ParceladoPor = parcADM;
  } else
    TipoOperacao = opOutras;
}

// Gives what is still to be paid. Only responses with payment order 0 are subtracted, since the
// registered ones have already lowered SaldoAPagar and would count twice. With 100 to pay and one
// unregistered response of 30 that includes 10 of withdrawal, 20 is covered and 80 remains.
double TVexoTEFDRespostasPendentes::SaldoRestante() const {
  double registrar = 0;
  for (const TVexoTEFResp* r : *this)
    if (const auto* d = dynamic_cast<const TVexoTEFDResp*>(r); d && d->OrdemPagamento() == 0)
      registrar += d->ValorTotal - d->Saque + d->Desconto;
  // Rounded to cents after the sum, so small binary errors do not leave a balance that is not
  // really there.
  registrar = static_cast<double>(SimpleRoundToEX(registrar, -2));
  return static_cast<double>(SimpleRoundToEX(SaldoAPagar - registrar, -2));
}

// Null when the item is not a TVexoTEFDResp, so callers that walk the list must allow for it.
TVexoTEFDResp* TVexoTEFDRespostasPendentes::Resposta(int Index) const {
  return dynamic_cast<TVexoTEFDResp*>(Items(Index));
}

// ============================================================ client

TVexoTEFDClass::TVexoTEFDClass(TVexoTEFD* AOwner) : TVexoComponent(AOwner), FDono(AOwner) {
  if (!AOwner) throw EVexoTEFDErro("TVexoTEFDClass deve ser criado por TVexoTEFD");
  // Derived clients replace FResp in their own constructors with the response class that
  // understands their fields.
  FReq = std::make_unique<TVexoTEFDReq>();
  FResp = std::make_unique<TVexoTEFDResp>();
  // Request numbers start from the seconds since midnight, so 10:00:00 gives 36000 and the first
  // request 36001. A restart therefore does not begin again at 1.
  FIDSeq = static_cast<int>(SecondsBetween(Now(), Date()));
  FDono->SetEstadoReq(reqNenhum);
  FDono->SetEstadoResp(respNenhum);
}

TVexoTEFDClass::~TVexoTEFDClass() = default;

// Setting the present value does nothing; a change runs the virtual start or stop, so the flag
// itself is set there and not here.
void TVexoTEFDClass::SetInicializado(bool AValue) {
  if (AValue == FInicializado) return;
  if (AValue)
    Inicializar();
  else
    DesInicializar();
}

// The search is for a substring of the list, so it is meant for whole three-letter headers. The
// empty header is excluded first because it would be found in any text.
bool TVexoTEFDClass::TransacaoEPagamento(const std::string& AHeader) {
  return !AHeader.empty() && std::string("CRT|CHQ").find(AHeader) != std::string::npos;
}

void TVexoTEFDClass::VerificaInicializado() const {
  if (!FInicializado)
    throw EVexoTEFDGPNaoInicializado("Gerenciador Padrão: " + Name + " não foi inicializado");
}

// A header is present from IniciarRequisicao until FinalizarResposta clears the request, so steps
// called outside that span are refused here.
void TVexoTEFDClass::VerificarIniciouRequisicao() {
  if (Req().Header().empty()) throw EVexoTEFDErro("Nenhuma Requisição Iniciada");
}

std::unique_ptr<TVexoTEFDResp> TVexoTEFDClass::CriarResposta(TVexoTEFDTipo ATipo) {
  // Every client that writes its responses in its own way reads them back
  // in that way: a backup read as a file answer would lose its NSU.
  switch (ATipo) {
    case gpCliSiTef: return std::make_unique<TVexoTEFDRespCliSiTef>();
    case gpVeSPague: return std::make_unique<TVexoTEFDRespVeSPague>();
    case gpPayGo: return std::make_unique<TVexoTEFDRespPayGo>();
    case gpPayGoWeb: return std::make_unique<TVexoTEFDRespPayGoWeb>();
    case gpCliDTEF: return std::make_unique<TVexoTEFDRespCliDTEF>();
    case gpBanese: return std::make_unique<TVexoTEFDRespBanese>();
    case gpTicketCar: return std::make_unique<TVexoTEFDRespTicketCar>();
    // This type has no response class of its own, so its TipoGP is set by hand; copies and backups
    // would otherwise lose which client they belong to.
    case gpCappta: {
      auto resposta = std::make_unique<TVexoTEFDResp>();
      resposta->TipoGP = gpCappta;
      return resposta;
    }
    default: return std::make_unique<TVexoTEFDRespTXT>();
  }
}

// Must match the names CopiarResposta builds, such as "Vexo_Banese_001.tef". A changed Name would
// leave existing backups unseen at the next start.
std::string TVexoTEFDClass::MascaraBackup() const {
  return Dono().PathBackup() + PathDelim + "Vexo_" + Name + "_*.tef";
}

void TVexoTEFDClass::GravaLog(const std::string& AString, bool Traduz) {
  const std::string linha = Traduz ? TranslateUnprintable(AString) : AString;
  bool tratado = false;
  // The host sees each line first and can set the flag to keep it out of the log file. With no log
  // file name the line goes to the host alone.
  if (Dono().OnGravarLog) Dono().OnGravarLog(Dono().GPAtual(), linha, tratado);
  if (tratado || ArqLOG.empty()) return;
  WriteLog(ArqLOG, "-- " + FormatDateTime("dd/mm hh:nn:ss:zzz", Now()) + " - " + linha);
}

// Counts a failure and says whether the same item should be tried again. With a maximum of 3, the
// first two failures ask the operator and the third returns false without asking. The caller owns
// the counter and resets it when it moves to another file.
bool TVexoTEFDClass::TentarNovamente(const std::string& Erro, int& Tentativas) {
  ++Tentativas;
  GravaLog(Name + " Falha (" + std::to_string(Tentativas) + "): " + Erro);
  if (Tentativas >= Dono().MaximoTentativas) return false;
  return Dono().DoExibeMsg(opmYesNo, Erro + CRLF + "Deseja tentar novamente ?") == mrYes;
}

// Keeps the record of a transaction that could not be undone, outside the folder the next start
// searches, and tells the operator where it is.
void TVexoTEFDClass::MoverParaNaoResolvidas(const std::string& Arquivo, const TVexoTEFResp& Resposta) {
  const std::string pasta = Dono().PathBackup() + PathDelim + "NaoResolvidas";
  ForceDirectories(pasta);
  std::string destino = pasta + PathDelim + ExtractFileName(Arquivo);
  // CopiarResposta reuses freed numbers, so the same name can already be here: a second
  // "Vexo_X_001.tef" becomes "Vexo_X_001_1.tef" and the earlier record is not overwritten.
  for (int k = 1; FileExists(destino); ++k)
    destino = pasta + PathDelim + ChangeFileExt(ExtractFileName(Arquivo), "") + "_" + std::to_string(k) + ".tef";
  // The record is never lost: when it cannot be moved it stays where it is.
  const bool movido = RenameFile(Arquivo, destino);
  GravaLog(Name + " Transação não resolvida: " + Arquivo + (movido ? " movida para: " + destino : " mantida") +
           " Rede: " + Resposta.Rede + " NSU: " + Resposta.NSU + " Valor: " + Valor2(Resposta.ValorTotal));
  Dono().DoExibeMsg(opmOK, "Transação TEF não resolvida." + CRLF + "Rede: " + Resposta.Rede + CRLF +
                               "NSU: " + Resposta.NSU + CRLF + "Valor: " + Valor2(Resposta.ValorTotal) + CRLF +
                               "Registro guardado em: " + (movido ? destino : Arquivo));
}

// ------------------------------------------------------------ request cycle

void TVexoTEFDClass::IniciarRequisicao(const std::string& AHeader, int AID) {
  // The checks come first and change nothing. Only after them are the request and response
  // cleared, so values the caller still needs from Resp() must be copied beforehand.
  if (FAguardandoResposta) throw EVexoTEFDErro("Requisição anterior não concluida");
  GravaLog(Name + " IniciarRequisicao: " + AHeader);
  VerificaInicializado();
  // A client that exchanges no files has no such operation.
  if (ArqReq().empty()) throw EVexoTEFDErro("Operação " + AHeader + " não disponível para: " + Name);
  // Confirming sends CNF requests through this same method and uses the same Req() and files, so
  // it must finish before they are prepared for the new payment. CNF is not a payment header, so
  // it does not come back into this branch.
  if (TransacaoEPagamento(AHeader) && Dono().MultiplosCartoes()) ConfirmarTransacoesAnteriores();
  // VerificaAtivo itself sends an ATV, which would call this method again without end if it were
  // not left out.
  if (AHeader != "ATV") VerificaAtivo();
  Dono().SetEstadoReq(reqIniciando);
  Req().Clear();
  Resp().Clear();
  // A status or answer left from an earlier request would end the coming waits at once, so all
  // four files must be gone before the new request exists.
  ApagaEVerifica(ArqTemp());
  ApagaEVerifica(ArqReq());
  ApagaEVerifica(ArqResp());
  ApagaEVerifica(ArqSTS());
  // A positive AID becomes the new number, and later requests count on from it.
  FIDSeq = AID > 0 ? AID : FIDSeq + 1;
  Req().SetHeader(AHeader);
  Req().SetID(FIDSeq);
  if (!ArqTemp().empty()) Req().Conteudo.GravarArquivo(ArqTemp());
}

// Closes the request, hands it to the manager and waits for its acknowledgement. On return the
// manager has accepted the request; the answer itself is read by LerRespostaRequisicao where the
// operation has one.
void TVexoTEFDClass::FinalizarRequisicao() {
  VerificarIniciouRequisicao();
  Dono().SetEstadoReq(reqCriandoArquivo);
  // The last point at which the host can add or change fields, since the trailer is written right
  // after.
  if (Dono().OnAntesFinalizarRequisicao) Dono().OnAntesFinalizarRequisicao(Req());
  const std::string log = Name + " FinalizarRequisicao: " + Req().Header();
  GravaLog(log + ", Fechando arquivo: " + ArqTemp());
  Req().GravaInformacao(999, 999, "0");
  Req().Conteudo.GravarArquivo(ArqTemp(), true);
  if (LogDebug) GravaLog(Req().Conteudo.Conteudo().Text());

  GravaLog(log + ", Renomeando: " + ArqTemp() + " para: " + ArqReq());
  // The manager watches for the final name, so renaming a finished file keeps it from reading half
  // a request.
  if (!RenameFile(ArqTemp(), ArqReq()))
    throw EVexoTEFArquivo("Erro ao Renomear:" + CRLF + ArqTemp() + "para:" + CRLF + ArqReq());

  Dono().SetEstadoReq(reqAguardandoResposta);
  // The wait ends with the file, the time limit or the host's flag. The body runs before the test,
  // so there is always at least one pause, and the host is given the seconds left here, not those
  // elapsed.
  const TDateTime limite = IncSecond(Now(), EsperaSTS);
  bool interromper = false;
  FAguardandoResposta = true;
  GravaLog(log + ", Aguardando: " + ArqSTS());
  Finalmente(
      [&] {
        do {
          Sleep(static_cast<unsigned>(Dono().EsperaSleep()));
          if (Dono().OnAguardaResp)
            Dono().OnAguardaResp(ArqSTS(), static_cast<int>(SecondsBetween(limite, Now())), interromper);
        } while (!FileExists(ArqSTS()) && Now() <= limite && !interromper);
        GravaLog(log + ", Fim da Espera de: " + ArqSTS() + " " + (FileExists(ArqSTS()) ? "Recebido" : "Não recebido"));
      },
      [&] {
        FAguardandoResposta = false;
        // The call with -1 tells the host that the wait is over, for instance to close a progress
        // window. It comes on every way out.
        if (Dono().OnAguardaResp) Dono().OnAguardaResp(ArqSTS(), -1, interromper);
      });

  // What counts is the file and not why the loop ended: a status that arrived as the time ran out
  // is still accepted.
  if (!FileExists(ArqSTS())) throw EVexoTEFDGPNaoResponde(Format("O gerenciador padrão %s não está ativo !", Name));

  Dono().SetEstadoReq(reqConferindoResposta);
  GravaLog(log + ", Verificando conteudo de: " + ArqSTS());
  Resp().LeArquivo(ArqSTS());
  ApagaEVerifica(ArqTemp());
  ApagaEVerifica(ArqSTS());
  // A status for another request means the exchange is out of step, so the answer file goes too
  // and both objects are cleared before raising.
  if (!VerificarRespostaRequisicao()) {
    ApagaEVerifica(ArqResp());
    Req().Clear();
    Resp().Clear();
    throw EVexoTEFDSTSInvalido("Falha na comunicação com o Gereciador Padrão: " + Name);
  }
  Dono().SetEstadoReq(reqFinalizada);
}

// For a file answer, header and number must equal those sent and the trailer must be present: an
// answer numbered 36000 is refused for request 36001. Responses of other classes are accepted
// without a check.
bool TVexoTEFDClass::VerificarRespostaRequisicao() {
  if (const auto* txt = dynamic_cast<const TVexoTEFDRespTXT*>(&Resp()))
    return txt->Header == Req().Header() && txt->ID == Req().ID() && txt->TrailerOk();
  return true;
}

// Leaves the answer to the current request in Resp(). An answer that fails
// VerificarRespostaRequisicao is deleted and the wait starts again; only the host can end a wait
// for a file that does not come.
void TVexoTEFDClass::LerRespostaRequisicao() {
  VerificarIniciouRequisicao();
  Resp().Clear();
  // The manager's own screens need the keyboard while the answer is awaited.
  if (std::string("CNF|ATV").find(Req().Header()) == std::string::npos && Dono().TecladoBloqueado())
    Dono().BloquearMouseTeclado(false);
  Dono().SetEstadoResp(respAguardandoResposta);
  bool interromper = false;
  const std::string log = Name + " LerRespostaRequisicao: " + Req().Header();
  Finalmente(
      [&] {
        bool aceita = false;
        while (!aceita) {
          // Taken anew for each wait, so after a rejected answer the seconds shown to the host
          // start from zero.
          const TDateTime inicio = Now();
          FAguardandoResposta = true;
          GravaLog(log + ", Aguardando: " + ArqResp());
          Finalmente(
              [&] {
                do {
                  Sleep(static_cast<unsigned>(Dono().EsperaSleep()));
                  if (Dono().OnAguardaResp)
                    Dono().OnAguardaResp(ArqResp(), static_cast<int>(SecondsBetween(Now(), inicio)), interromper);
                } while (!FileExists(ArqResp()) && !interromper);
                GravaLog(log + ", Fim da Espera de: " + ArqResp() + " " +
                         (FileExists(ArqResp()) ? "Recebido" : "Não recebido"));
              },
              [&] {
                FAguardandoResposta = false;
                if (Dono().OnAguardaResp) Dono().OnAguardaResp(ArqResp(), -1, interromper);
              });
          GravaLog(log + ", Verificando conteudo de: " + ArqResp());
          // Abandoned with no answer file: the read raises "não encontrado".
          Resp().LeArquivo(ArqResp());
          aceita = VerificarRespostaRequisicao();
          if (!aceita) {
            GravaLog(log + ", Arquivo inválido desprezado: \"" + ArqResp() + "\"" + CRLF +
                     Resp().Conteudo.Conteudo().Text());
            Resp().Clear();
            ApagaEVerifica(ArqResp());
            // With the wait abandoned and only an invalid answer found, the method returns with an
            // empty response instead of raising.
            if (interromper) break;
          } else if (LogDebug) {
            GravaLog(Resp().Conteudo.Conteudo().Text());
          }
        }
      },
      [&] {
        // Done on failure too: the response always knows its client, and the request file does not
        // stay behind for the manager to take later.
        Resp().TipoGP = Tipo();
        Dono().SetEstadoResp(respNenhum);
        ApagaEVerifica(ArqReq());
      });
}

// Ends the cycle begun by IniciarRequisicao. Passing false keeps the answer file, which after a
// restart still shows a payment that was not settled.
void TVexoTEFDClass::FinalizarResposta(bool ApagarArqResp) {
  Dono().SetEstadoResp(respConcluida);
  GravaLog(Name + " FinalizarResposta: " + Req().Header());
  if (ApagarArqResp) ApagaEVerifica(ArqResp());
  Req().Clear();
  Resp().Clear();
}

// Saves the owner's current response under the first free number and notes the path in it. Whoever
// settles the transaction later uses that path to delete or rewrite the file.
void TVexoTEFDClass::CopiarResposta() {
  std::string arquivo;
  for (int k = 1;; ++k) {
    arquivo = Dono().PathBackup() + PathDelim + "Vexo_" + Name + "_" + IntToStrZero(k, 3) + ".tef";
    if (!FileExists(arquivo)) break;
  }
  TVexoTEFDResp& resp = Dono().Resp();
  GravaLog(Dono().Name + " CopiarResposta: " + resp.Header + " - " + std::to_string(resp.ID) + " Arq: " + arquivo);
  resp.Conteudo.GravarArquivo(arquivo, true);
  resp.SetArqBackup(arquivo);
}

// Handles an answer that is not a payment to register. Without receipt lines there is only a
// message to show; with them the receipt is printed as a report and ImprimirRelatorio settles the
// transaction.
void TVexoTEFDClass::ProcessarResposta() {
  VerificarIniciouRequisicao();
  GravaLog(Name + " ProcessarResposta: " + Req().Header());
  Dono().SetEstadoResp(respProcessando);
  if (Resp().QtdLinhasComprovante <= 0) {
    if (!Resp().TextoEspecialOperador.empty()) Dono().DoExibeMsg(opmOK, Resp().TextoEspecialOperador);
    return;
  }
  TVexoTEFDRespostasPendentes& pendentes = Dono().RespostasPendentes();
  // The host's event gets a list, so a copy of this response is put there for the time of the
  // printing. It is created in the client's own class, or the fields only that class reads would
  // be lost.
  std::unique_ptr<TVexoTEFDResp> copia = CriarResposta(Tipo());
  copia->Assign(Resp());
  pendentes.Add(copia.release());
  Finalmente(
      [&] {
        ImprimirRelatorio();
        if (Dono().OnDepoisConfirmarTransacoes) Dono().OnDepoisConfirmarTransacoes(pendentes);
      },
      [&] { pendentes.Clear(); });
}

// Reads the answer to a payment and carries it to the fiscal printer: backup, pending list,
// payment, and the end of the coupon when nothing is left to pay. A failed payment undoes the
// pending transactions.
bool TVexoTEFDClass::ProcessarRespostaPagamento(const std::string& IndiceFPG_ECF, double Valor) {
  LerRespostaRequisicao();
  GravaLog(Name + " ProcessarRespostaPagamento: " + Resp().Header + " - " + std::to_string(Resp().ID) +
           " Indice: " + IndiceFPG_ECF + " Valor:" + Valor2(Valor));
  const bool aprovada = Resp().TransacaoAprovada();
  TVexoTEFDRespostasPendentes& pendentes = Dono().RespostasPendentes();
  // Worked out before this payment joins the list. With 50 left and a request of 50 it would have
  // closed the sale.
  const bool ultimaTransacao = pendentes.SaldoRestante() <= Valor;

  if (!aprovada) {
    ProcessarResposta();
    FinalizarResposta(true);
    // Asked only when the refused card would have completed the sale and others are already
    // charged. Any reply but yes cancels the coupon and undoes those cards.
    if (ultimaTransacao && pendentes.Count() > 0 &&
        Dono().DoExibeMsg(opmYesNo, "Gostaria de continuar a transação com outra(s) forma(s) de pagamento ?") !=
            mrYes) {
      Dono().ComandarECF(opeCancelaCupom);
      Dono().CancelarTransacoesPendentes();
    }
    return false;
  }

  // The backup exists before anything is printed or confirmed.
  Resp().SetIndiceFPG_ECF(IndiceFPG_ECF);
  // The index was set just before, so it is in the file: from here on, a restart finds the
  // transaction and can settle it.
  CopiarResposta();
  // ConfirmarTransacoesAnteriores deletes this file once the payment is confirmed.
  Dono().Resp().ArqRespPendente = Dono().ArqResp();
  Dono().Resp().ViaClienteReduzida = Dono().ImprimirViaClienteReduzida;
  std::unique_ptr<TVexoTEFDResp> copia = CriarResposta(Tipo());
  // FinalizarResposta clears Resp() further down, so the list needs its own object. The raw
  // pointer stays valid while the list holds it.
  copia->Assign(Resp());
  TVexoTEFDResp* pendente = copia.get();
  pendentes.Add(copia.release());

  // When the host registers payments itself, the loop is skipped and the response keeps order 0,
  // so SaldoRestante goes on subtracting it.
  bool impressaoOk = true;
  if (Dono().AutoEfetuarPagamento()) {
    impressaoOk = false;
    int tentativas = 0;
    while (!impressaoOk) {
      // The keyboard is released afterwards only if it was free before, so a lock set by the
      // caller is not lifted here.
      const bool tecladoEstavaLivre = !Dono().TecladoBloqueado();
      try {
        Finalmente(
            [&] {
              Dono().BloquearMouseTeclado(true);
              Dono().ECFPagamento(IndiceFPG_ECF, Valor);
              // Lowered only after the printer took the payment. The order set next is above zero
              // and takes the response out of SaldoRestante's sum; both changes belong together,
              // or the amount counts twice or not at all.
              pendentes.SaldoAPagar = static_cast<double>(SimpleRoundToEX(pendentes.SaldoAPagar - Valor, -2));
              pendente->SetOrdemPagamento(pendente->Header == "CHQ" && Dono().CHQEmGerencial ? 999
                                                                                              : pendentes.Count() + 1);
              impressaoOk = true;
            },
            [&] {
              if (tecladoEstavaLivre) Dono().BloquearMouseTeclado(false);
            });
      } catch (const EVexoTEFDECF& e) {
        if (++tentativas >= Dono().MaximoTentativas ||
            Dono().DoExibeMsg(opmYesNo, "Erro na impressão." + CRLF + "Deseja tentar novamente ?") != mrYes) {
          try {
            // A failure to cancel the coupon is ignored so that the cards are still undone below.
            Dono().ComandarECF(opeCancelaCupom);
          } catch (const std::exception&) {
          }
          break;
        }
      }
    }
    if (!impressaoOk) Dono().CancelarTransacoesPendentes();
  }

  if (impressaoOk) {
    FinalizarResposta(false);  // the answer file stays until the confirmation
    // The coupon is closed as soon as the balance reaches zero, and the receipts are printed after
    // it.
    if (Dono().AutoFinalizarCupom() && pendentes.SaldoRestante() <= 0) {
      Dono().FinalizarCupom(false);
      Dono().ImprimirTransacoesPendentes();
    }
  }
  // True says the card was approved, even when registering it failed and it was then cancelled.
  return true;
}

// Refuses a payment before any card is charged: the value must be positive, the printer must be in
// a state that takes payments, and the value must fit the balance and the limit of cards. It also
// refreshes SaldoAPagar from the printer, which SaldoRestante depends on.
void TVexoTEFDClass::VerificarTransacaoPagamento(double Valor) {
  Valor = static_cast<double>(SimpleRoundToEX(Valor, -2));
  if (Valor <= 0) throw EVexoTEFDErro("Valor inválido");
  const char estado = Dono().EstadoECF();
  if (estado != 'N' && estado != 'P' && estado != 'V')
    throw EVexoTEFDErro("ECF deve estar em Estado de \"Venda\", \"Pagamento\" ou \"Não Fiscal\"");
  TVexoTEFDRespostasPendentes& pendentes = Dono().RespostasPendentes();
  pendentes.SaldoAPagar = static_cast<double>(
      SimpleRoundToEX(Dono().InfoECFAsDouble(ineSubTotal) - Dono().InfoECFAsDouble(ineTotalAPagar, 0), -2));
  const double saldo = pendentes.SaldoRestante();
  // Without change allowed, the value may not pass the balance. With a balance of 50 and change up
  // to 10, a payment of 60 is accepted and one of 60.02 refused.
  if (Dono().TrocoMaximo <= 0) {
    if (ComparaValor(Valor, saldo, 0.001) > 0)
      throw EVexoTEFDErro("Operação TEF deve ser limitada ao Saldo restante a Pagar");
  } else if (ComparaValor(Valor - (saldo + Dono().TrocoMaximo), 0.01, 0.001) > 0) {
    throw EVexoTEFDErro("Operação TEF permite Troco Máximo de R$ " + Valor2(Dono().TrocoMaximo));
  }
  if (Dono().MultiplosCartoes() && Dono().NumeroMaximoCartoes() > 0) {
    const int maximo = Dono().NumeroMaximoCartoes();
    const std::string msg = "Multiplos Cartões Limitado a " + std::to_string(maximo) + " operações.";
    if (pendentes.Count() >= maximo) throw EVexoTEFDErro(msg);
    // With a limit of 3 cards and two pending, the third is the last one possible and must pay the
    // exact balance, since no other card could cover the rest. The rule is applied to the
    // file-exchange clients only.
    if (dynamic_cast<TVexoTEFDClassTXT*>(this) && maximo - pendentes.Count() <= 1 &&
        ComparaValor(Valor, saldo, 0.001) != 0)
      throw EVexoTEFDErro(msg + CRLF + "Esta Operação TEF deve ser igual ao Saldo a Pagar");
  }
}

// ------------------------------------------------------------ receipts

void TVexoTEFDClass::ImprimirRelatorio() {
  // With no receipt text there is nothing to print and no backup is made.
  if (Resp().ImagemComprovante1aVia.Count() == 0 && Resp().ImagemComprovante2aVia.Count() == 0) return;
  VerificarIniciouRequisicao();
  GravaLog(Name + " ImprimirRelatorio: " + Req().Header());
  // Written before printing, so a stop in the middle leaves a file that the next start can settle.
  if (SalvarArquivoBackup) CopiarResposta();

  TVexoTEFD& dono = Dono();
  dono.BloquearMouseTeclado(true);
  bool impressaoOk = false;
  int tentativas = 0;
  Finalmente(
      [&] {
        while (!impressaoOk) {
          bool removerMsg = false;
          TDateTime inicio = Now();
          try {
            Finalmente(
                [&] {
                  // The printer must be free before a report opens, and a failed attempt may have
                  // left one open. Whatever is open is closed, or the coupon cancelled, and any
                  // state but 'L' after that counts as a printer error.
                  const char estado = dono.EstadoECF();
                  if (estado == 'C')
                    dono.ComandarECF(opeFechaVinculado);
                  else if (estado == 'G' || estado == 'R')
                    dono.ComandarECF(opeFechaGerencial);
                  else if (estado == 'N' || estado == 'P' || estado == 'V')
                    dono.ComandarECF(opeCancelaCupom);
                  if (dono.EstadoECF() != 'L') throw EVexoTEFDECF("ECF não está LIVRE");

                  inicio = Now();
                  if (!Resp().TextoEspecialOperador.empty()) {
                    dono.DoExibeMsg(opmExibirMsgOperador, Resp().TextoEspecialOperador);
                    removerMsg = true;
                  }
                  if (!Resp().TextoEspecialCliente.empty()) {
                    dono.DoExibeMsg(opmExibirMsgCliente, Resp().TextoEspecialCliente);
                    removerMsg = true;
                  }
                  // The report is opened by the first copy that has text, so an empty first copy
                  // causes neither blank lines nor a request to tear the paper. A retry starts
                  // again from the first copy.
                  bool aberto = false;
                  for (int via = 1; via <= NumVias(); ++via) {
                    const TStringList& imagem = via == 1 ? Resp().ImagemComprovante1aVia : Resp().ImagemComprovante2aVia;
                    if (imagem.Count() == 0) continue;
                    if (!aberto) {
                      dono.ComandarECF(opeAbreGerencial);
                      aberto = true;
                    } else if (via > 1) {
                      dono.ComandarECF(opePulaLinhas);
                      dono.DoExibeMsg(opmDestaqueVia, Format("Destaque a %dª Via", via));
                    }
                    dono.ECFImprimeVia(trGerencial, via, imagem);
                  }
                  if (aberto) dono.ComandarECF(opeFechaGerencial);
                  impressaoOk = true;
                },
                [&] {
                  if (!removerMsg) return;
                  // After a good print the messages stay until EsperaMensagemRelatorio seconds
                  // have passed since they were shown; zero removes them at once. After a failure
                  // they go immediately so the question can be seen.
                  if (impressaoOk)
                    while (SecondsBetween(Now(), inicio) <= dono.EsperaMensagemRelatorio &&
                           dono.EsperaMensagemRelatorio > 0)
                      dono.Aguardar();
                  dono.DoExibeMsg(opmRemoverMsgOperador, "");
                  dono.DoExibeMsg(opmRemoverMsgCliente, "");
                });
          } catch (const EVexoTEFDECF&) {
            // Only a printer error is retried. Any other exception leaves the method with the
            // backup still on disk.
            impressaoOk = false;
            if (++tentativas >= dono.MaximoTentativas ||
                dono.DoExibeMsg(opmYesNo, "Erro na impressão." + CRLF + "Deseja tentar novamente ?") != mrYes)
              break;
          }
        }
        // The receipt is settled: confirmed after a good print, undone otherwise.
        const std::string backup = dono.Resp().ArqBackup();
        if (!backup.empty() && FileExists(backup)) {
          if (dono.Resp().Confirmar) {
            try {
              if (impressaoOk)
                CNF();
              else
                NCN();
            } catch (const std::exception& e) {
              GravaLog(Name + " ImprimirRelatorio: " + e.what());
            }
          }
          ApagaEVerifica(backup);
        }
      },
      [&] { dono.BloquearMouseTeclado(false); });
  // Raised last, after the transaction was settled and the keyboard released.
  if (!impressaoOk) throw EVexoTEFDECF("Impressão de Relatório Falhou");
}

// ------------------------------------------------------------ pending transactions

void TVexoTEFDClass::ConfirmarTransacoesAnteriores() {
  // With several cards in one sale, the earlier ones are confirmed before the next is charged.
  // Skipped are those already confirmed, those of another client and those that are not payments.
  GravaLog("ConfirmarTransacoesAnteriores");
  TVexoTEFDRespostasPendentes& pendentes = Dono().RespostasPendentes();
  for (int i = 0; i < pendentes.Count(); ++i) {
    TVexoTEFDResp* resp = pendentes.Resposta(i);
    if (!resp || resp->CNFEnviado() || resp->TipoGP != Dono().GPAtual() || !TransacaoEPagamento(resp->Header))
      continue;
    CNF(*resp);
    resp->SetCNFEnviado(true);
    // The backup is saved again with the confirmation marked. After a restart
    // CancelarTransacoesPendentesClass then asks for a cancellation with CNC, because NCN is only
    // for transactions not yet confirmed.
    if (!resp->ArqBackup().empty()) resp->Conteudo.GravarArquivo(resp->ArqBackup(), true);
    ApagaEVerifica(resp->ArqRespPendente);
  }
}

// Used at start when the sale was completed: each backup is confirmed, deleted and passed on to
// the host's event, and the operator is asked to reprint. A file is deleted only after its
// confirmation went through.
void TVexoTEFDClass::ConfirmarESolicitarImpressaoTransacoesPendentes() {
  TVexoTEFDRespostasPendentes& pendentes = Dono().RespostasPendentes();
  pendentes.Clear();
  TStringList arquivos = ListarArquivos(MascaraBackup());
  std::string nsus;
  bool achou = false;
  int tentativas = 0;
  Finalmente(
      [&] {
        while (arquivos.Count() > 0) {
          const std::string arquivo = arquivos[0];
          // A file that has vanished since the listing is simply dropped.
          if (!FileExists(arquivo)) {
            arquivos.Delete(0);
            continue;
          }
          achou = true;
          try {
            Resp().LeArquivo(arquivo);
            // Copied before the confirmation's request clears the response.
            std::unique_ptr<TVexoTEFDResp> copia = CriarResposta(Resp().TipoGP);
            copia->Assign(Resp());
            CNF();
            if (!Trim(copia->NSU).empty()) nsus += "NSU: " + copia->NSU + CRLF;
            pendentes.Add(copia.release());
            ApagaEVerifica(arquivo);
            arquivos.Delete(0);
            tentativas = 0;
          } catch (const std::exception& e) {
            // Given up, the file stays for the next start.
            if (!TentarNovamente(e.what(), tentativas)) {
              arquivos.Delete(0);
              tentativas = 0;
            }
          }
        }
        if (Dono().OnDepoisConfirmarTransacoes && pendentes.Count() > 0) Dono().OnDepoisConfirmarTransacoes(pendentes);
      },
      [&] { pendentes.Clear(); });
  if (achou)
    Dono().DoExibeMsg(opmOK, "Transação TEF efetuada." + CRLF + "Favor reimprimir último Cupom." + CRLF + nsus + CRLF +
                                 "(Para Cielo utilizar os 6 últimos dígitos.)");
}

void TVexoTEFDClass::ConfirmarEReimprimirBackups(
    const std::function<void(TVexoTEFDResp& Resposta, int Restantes)>& Confirmar) {
  // Does the same work for clients that confirm in their own way, without filling the pending list
  // or calling the host's event.
  TStringList arquivos = ListarArquivos(MascaraBackup());
  const bool achou = arquivos.Count() > 0;
  std::string nsus;
  int tentativas = 0;
  while (arquivos.Count() > 0) {
    const std::string arquivo = arquivos[0];
    if (!FileExists(arquivo)) {
      arquivos.Delete(0);
      continue;
    }
    try {
      Resp().LeArquivo(arquivo);
      // Copied first, because the confirmation may clear Resp().
      const std::string nsu = Resp().NSU;
      // The count includes the file in hand, so three backups give 3, 2 and 1; a client can tell
      // the last one by the 1.
      Confirmar(Resp(), arquivos.Count());
      if (!nsu.empty()) nsus += CRLF + "NSU: " + nsu;
      ApagaEVerifica(arquivo);
      arquivos.Delete(0);
      tentativas = 0;
    } catch (const std::exception& e) {
      // Given up, the file stays for the next start.
      if (!TentarNovamente(e.what(), tentativas)) {
        arquivos.Delete(0);
        tentativas = 0;
      }
    }
  }
  if (achou)
    Dono().DoExibeMsg(opmOK, "Transação TEF efetuada." + CRLF + "Favor Re-Imprimir Ultimo Cupom " + nsus);
}

// The counterpart of ProcessarRespostaPagamento for clients that already have an approved answer
// in Resp(). It reads no file and checks no approval, so the caller must do both first, and it
// returns true in every case.
bool TVexoTEFDClass::RegistrarRespostaPagamento(const std::string& IndiceFPG_ECF, double Valor,
                                                const std::string& PerguntaImpressora) {
  TVexoTEFD& dono = Dono();
  Resp().SetIndiceFPG_ECF(IndiceFPG_ECF);
  CopiarResposta();  // the backup exists before anything is registered
  dono.Resp().ViaClienteReduzida = dono.ImprimirViaClienteReduzida;
  TVexoTEFDRespostasPendentes& pendentes = dono.RespostasPendentes();
  std::unique_ptr<TVexoTEFDResp> copia = CriarResposta(Tipo());
  copia->Assign(Resp());
  TVexoTEFDResp* pendente = copia.get();
  pendentes.Add(copia.release());

  if (dono.AutoEfetuarPagamento()) {
    bool registrado = false;
    int tentativas = 0;
    while (!registrado) {
      try {
        dono.ECFPagamento(IndiceFPG_ECF, Valor);
        pendentes.SaldoAPagar = static_cast<double>(SimpleRoundToEX(pendentes.SaldoAPagar - Valor, -2));
        // From here SaldoRestante no longer subtracts this response, as the line above has taken
        // its value off the balance.
        pendente->SetOrdemPagamento(pendentes.Count() + 1);
        registrado = true;
      } catch (const EVexoTEFDECF&) {
        if (++tentativas >= dono.MaximoTentativas || dono.DoExibeMsg(opmYesNo, PerguntaImpressora) != mrYes) {
          try {
            dono.ComandarECF(opeCancelaCupom);
          } catch (const std::exception&) {
          }
          break;
        }
      }
    }
    // When the payment could not be registered, the transactions charged so far are undone.
    if (!registrado) dono.CancelarTransacoesPendentes();
  }
  if (pendentes.SaldoRestante() <= 0 && dono.AutoFinalizarCupom()) {
    dono.FinalizarCupom(false);
    dono.ImprimirTransacoesPendentes();
  }
  return true;
}

// Prints rows as a single report and says whether that worked. It writes a backup first and does
// not delete it; that is left to the caller, who knows whether anything must be settled.
bool TVexoTEFDClass::ImprimirComprovanteGerencial(const TStringList& Linhas, bool MensagemImprimindo) {
  TVexoTEFD& dono = Dono();
  CopiarResposta();
  bool impressaoOk = false;
  bool gerencialAberto = false;
  bool fecharAberto = false;
  int tentativas = 0;
  if (MensagemImprimindo) dono.BloquearMouseTeclado(true);
  Finalmente(
      [&] {
        for (;;) {
          TDateTime inicio = Now();
          try {
            Finalmente(
                [&] {
                  // Set only after a failed attempt, so the first attempt leaves an open document
                  // of the host alone.
                  if (fecharAberto) {
                    // A retry: the host is brought back to free first.
                    const char estado = dono.EstadoECF();
                    if (estado == 'C')
                      dono.ComandarECF(opeFechaVinculado);
                    else if (estado == 'G' || estado == 'R')
                      dono.ComandarECF(opeFechaGerencial);
                    else if (estado == 'P' || estado == 'V')
                      dono.ComandarECF(opeCancelaCupom);
                    gerencialAberto = fecharAberto = false;
                    if (dono.EstadoECF() != 'L') throw EVexoTEFDECF("ECF não está LIVRE");
                  }
                  inicio = Now();
                  if (MensagemImprimindo) dono.DoExibeMsg(opmExibirMsgOperador, "IMPRIMINDO...");
                  // Blank text opens no report and leaves the result false, which leads to the
                  // question below.
                  if (!Trim(Linhas.Text()).empty()) {
                    if (!gerencialAberto) {
                      dono.ComandarECF(opeAbreGerencial);
                      gerencialAberto = true;
                    }
                    dono.ECFImprimeVia(trGerencial, 1, Linhas);
                    impressaoOk = true;
                  }
                  if (gerencialAberto) {
                    dono.ComandarECF(opeFechaGerencial);
                    gerencialAberto = false;
                  }
                },
                [&] {
                  if (!MensagemImprimindo) return;
                  if (impressaoOk)
                    while (dono.EsperaMensagemRelatorio > 0 &&
                           SecondsBetween(Now(), inicio) <= dono.EsperaMensagemRelatorio)
                      dono.Aguardar();
                  dono.DoExibeMsg(opmRemoverMsgOperador, "");
                });
          } catch (const EVexoTEFDECF&) {
            // The flag may already be true if the rows came out and closing the report failed, so
            // it is taken back and a retry prints the receipt again.
            impressaoOk = false;
          }
          if (impressaoOk) break;
          // An empty receipt prints nothing: the operator decides too.
          if (++tentativas >= dono.MaximoTentativas ||
              dono.DoExibeMsg(opmYesNo, "Impressora não responde" + CRLF + "Deseja imprimir novamente ?") != mrYes)
            break;
          fecharAberto = true;
        }
      },
      [&] {
        if (MensagemImprimindo) dono.BloquearMouseTeclado(false);
      });
  return impressaoOk;
}

// Chooses between undoing and confirming the backups left on disk. With the check off everything
// is undone; otherwise the printer tells whether the sale was completed.
void TVexoTEFDClass::VerificarTransacoesPendentesClass(bool aVerificarCupom) {
  if (!aVerificarCupom) {
    CancelarTransacoesPendentesClass();
    return;
  }
  char estado;
  try {
    estado = Dono().EstadoECF();
  } catch (const std::exception&) {
    // A printer that cannot be asked counts as 'O', which is in the list below and leads to
    // undoing.
    estado = 'O';
  }
  Dono().SetGPAtual(Tipo());
  // These states mean the sale is not known to be finished. Any other, such as 'L' for free, means
  // the coupon was closed, so the customer has paid and the cards are confirmed.
  if (std::string("NOPV").find(estado) != std::string::npos)
    CancelarTransacoesPendentesClass();
  else
    ConfirmarESolicitarImpressaoTransacoesPendentes();
}

// Undoes what the backups and a leftover answer file hold. Each file ends in one of three ways:
// deleted once undone or found to be a repeat, moved to the unresolved folder, or left for the
// next start.
void TVexoTEFDClass::CancelarTransacoesPendentesClass() {
  GravaLog(Name + " CancelarTransacoesPendentesClass ");
  TStringList arquivos = ListarArquivos(MascaraBackup());

  // Files that still need undoing come first.
  for (int i = 0, j = arquivos.Count() - 1; j > i;) {
    if (!FileExists(arquivos[j])) {
      --j;
      continue;
    }
    Resp().LeArquivo(arquivos[j]);
    const std::string& header = Resp().Header;
    // Positions before i hold files that need undoing, those after j confirmed payments. With A
    // and C confirmed and B not, C is passed over and B moves to the front, giving B, A, C.
    if ((!header.empty() && std::string("CNC,ADM").find(header) != std::string::npos) || !Resp().CNFEnviado()) {
      arquivos.Move(j, i);
      ++i;
    } else {
      --j;
    }
  }
  // Comes last on purpose. If it repeats a backup, that transaction is already among the undone
  // ones and no second request is sent; if the program stopped before the backup was written, this
  // is its only record.
  if (FileExists(ArqResp())) arquivos.Add(ArqResp());

  TVexoTEFDRespostasPendentes desfeitas;
  int tentativas = 0;
  while (arquivos.Count() > 0) {
    const std::string arquivo = arquivos[0];
    if (!FileExists(arquivo)) {
      arquivos.Delete(0);
      continue;
    }
    try {
      Resp().LeArquivo(arquivo);
      bool tratada = false;
      for (int k = 0; k < desfeitas.Count() && !tratada; ++k) {
        const TVexoTEFDResp* d = desfeitas.Resposta(k);
        // File answers are compared by network, NSU, finalisation and value. For the other clients
        // one undoing covers all files of the same document, and the repeated response still joins
        // the list given to the host.
        if (dynamic_cast<const TVexoTEFDRespTXT*>(d) || Tipo() == gpVeSPague) {
          tratada = MesmaTransacao(*d, Resp());
        } else if (d->DocumentoVinculado == Resp().DocumentoVinculado) {
          tratada = true;
          std::unique_ptr<TVexoTEFDResp> outra = CriarResposta(Resp().TipoGP);
          outra->Assign(Resp());
          desfeitas.Add(outra.release());
        }
      }
      if (tratada) {
        ApagaEVerifica(arquivo);
        arquivos.Delete(0);
        continue;
      }

      // The request clears Resp(), so the copy is what remains for the event, the unresolved
      // record and the list.
      std::unique_ptr<TVexoTEFDResp> copia = CriarResposta(Resp().TipoGP);
      copia->Assign(Resp());
      if (Dono().OnAntesCancelarTransacao) {
        // An exception in the host's event must not stop the undoing.
        try {
          Dono().OnAntesCancelarTransacao(*copia);
        } catch (const std::exception&) {
        }
      }
      // Unconfirmed transactions, and cheques in any case, take the NCN path.
      if (Resp().CNFEnviado() && Resp().Header != "CHQ") {
        // A confirmed transaction is cancelled at the host.
        if (!CNC()) {
          // The file is still at the front of the list, so continue reads it again and repeats the
          // whole step.
          if (++tentativas < Dono().MaximoTentativas &&
              Dono().DoExibeMsg(opmYesNo, "Não foi possível Cancelar a Transação TEF." + CRLF +
                                              "Deseja tentar novamente ?") == mrYes)
            continue;
          // Still charged to the customer: its record is kept, never deleted.
          MoverParaNaoResolvidas(arquivo, *copia);
          arquivos.Delete(0);
          tentativas = 0;
          continue;
        }
      } else {
        NCN();
      }
      // Reached only when CNC was approved or NCN raised nothing.
      ApagaEVerifica(arquivo);
      arquivos.Delete(0);
      desfeitas.Add(copia.release());
      tentativas = 0;
    } catch (const EVexoTEFDSemDesfazimento& e) {
      // Charged and beyond this client's reach: kept for the operator.
      GravaLog(Name + " " + e.what());
      // Banese raises this before any request starts, so Resp() still holds the transaction just
      // read.
      MoverParaNaoResolvidas(arquivo, Resp());
      arquivos.Delete(0);
      tentativas = 0;
    } catch (const std::exception& e) {
      // Given up, the file stays for the next start.
      if (!TentarNovamente(e.what(), tentativas)) {
        arquivos.Delete(0);
        tentativas = 0;
      }
    }
  }
  if (Dono().OnDepoisCancelarTransacoes) Dono().OnDepoisCancelarTransacoes(desfeitas);
  // NCN shows no message for this client, so a single one is given here for all the transactions
  // undone.
  if (Tipo() == gpTefAuttar && desfeitas.Count() > 0)
    Dono().DoExibeMsg(opmOK, "Transação TEF não Efetuada Reter o Cupom Fiscal!");
}

// ------------------------------------------------------------ start and stop

void TVexoTEFDClass::Inicializar() {
  // Brings the client to a known state: old files removed, pending transactions settled and the
  // manager checked.
  if (FInicializado) return;
  // The answer file is not deleted with the others, because it may be the only trace of a payment
  // and CancelarTransacoesPendentesClass looks for it.
  DeleteFile(ArqTemp());
  DeleteFile(ArqReq());
  DeleteFile(ArqSTS());
  // Set before the rest, since settling and the ATV check send requests and IniciarRequisicao
  // demands an initialised client.
  FInicializado = true;
  GravaLog(Name + " Inicializado");
  if (!ArqResp().empty() && FileExists(ArqResp())) {
    Resp().LeArquivo(ArqResp());
    const std::string status = UpperCase(Trim(Resp().StatusTransacao));
    // An answer with one of these two statuses is dropped here, so the settling below does not
    // take it for a transaction to undo.
    if (status == "FF" || status == "101") DeleteFile(ArqResp());
  }
  Resp().Clear();
  VerificarTransacoesPendentesClass(Dono().ConfirmarAntesDosComprovantes);
  VerificaAtivo();
}

void TVexoTEFDClass::DesInicializar() {
  FInicializado = false;
  GravaLog(Name + " DesInicializado");
}

// Sends an ATV and, when no status comes back, may start the manager's program and ask once more.
// A second silence is passed on to the caller, as is the first when AutoAtivarGP is off.
void TVexoTEFDClass::VerificaAtivo() {
  try {
    ATV();
  } catch (const EVexoTEFDGPNaoResponde&) {
    if (!AutoAtivarGP) throw;
    Dono().DoExibeMsg(opmOK, "O Gerenciador Padrão não está ativo e será ativado automaticamente!");
    AtivarGP();
    ATV();
  }
}

void TVexoTEFDClass::AtivarGP() {
  if (GPExeName().empty()) throw EVexoTEFDErro("Nome do executável do Gerenciador Padrão não definido");
  VerificaInicializado();
  RunCommand(GPExeName(), "", false, SW_SHOWNORMAL);
  // Gives the program time to start before the next ATV; the focus is then brought back from its
  // window to the application.
  Sleep(2000);
  Dono().RestaurarFocoAplicacao();
}

// ------------------------------------------------------------ operations

void TVexoTEFDClass::ATV() {
  // Only the status file matters here, so no answer is read.
  IniciarRequisicao("ATV");
  FinalizarRequisicao();
}

bool TVexoTEFDClass::ADM() {
  IniciarRequisicao("ADM");
  AdicionarIdentificacao();
  FinalizarRequisicao();
  LerRespostaRequisicao();
  // Taken now because FinalizarResposta clears Resp(), and it does so even when the printing
  // raises. CNC and PRE follow the same order.
  const bool aprovada = Resp().TransacaoAprovada();
  Finalmente([&] { ProcessarResposta(); }, [&] { FinalizarResposta(true); });
  return aprovada;
}

bool TVexoTEFDClass::CRT(double Valor, const std::string& IndiceFPG_ECF, const std::string& DocumentoVinculado,
                         int Moeda) {
  // The checks come before the request, so a refused value never reaches the manager.
  VerificarTransacaoPagamento(Valor);
  IniciarRequisicao("CRT");
  Req().SetDocumentoVinculado(DocumentoVinculado);
  Req().SetValorTotal(Valor);
  Req().SetMoeda(Moeda);
  AdicionarIdentificacao();
  FinalizarRequisicao();
  return ProcessarRespostaPagamento(IndiceFPG_ECF, Valor);
}

bool TVexoTEFDClass::CHQ(double Valor, const std::string& IndiceFPG_ECF, const std::string& DocumentoVinculado,
                         const std::string& CMC7, char TipoPessoa, const std::string& DocumentoPessoa,
                         TDateTime DataCheque, const std::string& Banco, const std::string& Agencia,
                         const std::string& AgenciaDC, const std::string& Conta, const std::string& ContaDC,
                         const std::string& Cheque, const std::string& ChequeDC, const std::string& Compensacao) {
  VerificarTransacaoPagamento(Valor);
  IniciarRequisicao("CHQ");
  TVexoTEFDReq& req = Req();
  req.SetDocumentoVinculado(DocumentoVinculado);
  req.SetValorTotal(Valor);
  req.SetCMC7(CMC7);
  // A blank means the kind of person was not stated, and the field is then left out.
  if (TipoPessoa != ' ') req.SetTipoPessoa(TipoPessoa);
  req.SetDocumentoPessoa(DocumentoPessoa);
  req.SetDataCheque(DataCheque);
  req.SetBanco(Banco);
  req.SetAgencia(Agencia);
  req.SetAgenciaDC(AgenciaDC);
  req.SetConta(Conta);
  req.SetContaDC(ContaDC);
  req.SetCheque(Cheque);
  req.SetChequeDC(ChequeDC);
  req.SetMoeda(0);
  AdicionarIdentificacao();
  FinalizarRequisicao();
  LerRespostaRequisicao();
  if (Resp().QtdLinhasComprovante <= 0 && Resp().StatusTransacao == "0") ProcessarResposta();
  return ProcessarRespostaPagamento(IndiceFPG_ECF, Valor);
}

bool TVexoTEFDClass::CDP(const std::string& EntidadeCliente, std::string& Resposta) {
  // Emptied first, so a failed query does not leave the caller with an old document.
  Resposta.clear();
  IniciarRequisicao("CDP");
  Req().GravaInformacao(6, 0, EntidadeCliente);
  AdicionarIdentificacao();
  FinalizarRequisicao();
  bool aprovada = false;
  Finalmente(
      [&] {
        LerRespostaRequisicao();
        // Copied before the last step clears the response; a refused query still returns whatever
        // document the answer held.
        Resposta = Resp().DocumentoPessoa;
        aprovada = Resp().TransacaoAprovada();
      },
      [&] { FinalizarResposta(true); });
  return aprovada;
}

// The current response is cleared when the request starts: its values go as copies.
void TVexoTEFDClass::NCN() {
  const TVexoTEFDResp& r = Resp();
  NCN(std::string(r.Rede), std::string(r.NSU), std::string(r.Finalizacao), r.ValorTotal,
      std::string(r.DocumentoVinculado));
}

void TVexoTEFDClass::NCN(const std::string& Rede, const std::string& NSU, const std::string& Finalizacao, double Valor,
                         const std::string& DocumentoVinculado) {
  // The parameters are references and this call clears Resp(), so they must not point into it. The
  // version without arguments makes the copies.
  IniciarRequisicao("NCN");
  Req().SetDocumentoVinculado(DocumentoVinculado);
  Req().SetRede(Rede);
  Req().SetNSU(NSU);
  Req().SetFinalizacao(Finalizacao);
  FinalizarRequisicao();
  // For this client CancelarTransacoesPendentesClass tells the operator once at the end.
  if (Tipo() == gpTefAuttar) return;
  std::string detalhes;
  if (!Rede.empty()) detalhes += "Rede: " + Rede + CRLF;
  if (!NSU.empty()) detalhes += "NSU: " + NSU + CRLF;
  if (Valor != 0) detalhes += "Valor: " + Valor2(Valor);
  Dono().DoExibeMsg(opmOK, "Última Transação TEF foi cancelada" + (detalhes.empty() ? "" : CRLF + CRLF + detalhes));
}

void TVexoTEFDClass::CNF() {
  const TVexoTEFDResp& r = Resp();
  CNF(std::string(r.Rede), std::string(r.NSU), std::string(r.Finalizacao), std::string(r.DocumentoVinculado));
}

// Ends with the manager's status file; no answer file follows a confirmation, and a missing status
// raises from FinalizarRequisicao.
void TVexoTEFDClass::CNF(const std::string& Rede, const std::string& NSU, const std::string& Finalizacao,
                         const std::string& DocumentoVinculado) {
  IniciarRequisicao("CNF");
  Req().SetDocumentoVinculado(DocumentoVinculado);
  Req().SetRede(Rede);
  Req().SetNSU(NSU);
  Req().SetFinalizacao(Finalizacao);
  FinalizarRequisicao();
}

void TVexoTEFDClass::CNF(TVexoTEFDResp& Resposta) {
  // The fields go by reference, so the response given here must be another object than the current
  // Resp(), such as one from the pending list.
  CNF(Resposta.Rede, Resposta.NSU, Resposta.Finalizacao, Resposta.DocumentoVinculado);
}

bool TVexoTEFDClass::CNC() {
  // The request repeats most of the original transaction, and IniciarRequisicao clears it from
  // Resp(), hence the full copy.
  std::unique_ptr<TVexoTEFDResp> copia = CriarResposta(Tipo());
  copia->Assign(Resp());
  IniciarRequisicao("CNC");
  TVexoTEFDReq& req = Req();
  req.SetDocumentoVinculado(copia->DocumentoVinculado);
  req.SetValorTotal(copia->ValorTotal);
  req.SetCMC7(copia->CMC7);
  if (copia->TipoPessoa != ' ') req.SetTipoPessoa(copia->TipoPessoa);
  req.SetDocumentoPessoa(copia->DocumentoPessoa);
  req.SetDataCheque(copia->DataCheque);
  req.SetRede(copia->Rede);
  req.SetNSU(copia->NSU);
  req.SetDataHoraTransacaoComprovante(copia->DataHoraTransacaoComprovante);
  req.SetCodigoAutorizacaoTransacao(copia->CodigoAutorizacaoTransacao);
  req.SetBanco(copia->Banco);
  req.SetAgencia(copia->Agencia);
  req.SetAgenciaDC(copia->AgenciaDC);
  req.SetConta(copia->Conta);
  req.SetContaDC(copia->ContaDC);
  req.SetCheque(copia->Cheque);
  req.SetChequeDC(copia->ChequeDC);
  req.SetMoeda(copia->Moeda);
  AdicionarIdentificacao();
  FinalizarRequisicao();
  LerRespostaRequisicao();
  const bool aprovada = Resp().TransacaoAprovada();
  Finalmente([&] { ProcessarResposta(); }, [&] { FinalizarResposta(true); });
  return aprovada;
}

// Cancels from values the caller supplies, without a stored response; the linked document and the
// cheque data are therefore not sent.
bool TVexoTEFDClass::CNC(const std::string& Rede, const std::string& NSU, TDateTime DataHoraTransacao, double Valor,
                         const std::string& CodigoAutorizacaoTransacao) {
  IniciarRequisicao("CNC");
  Req().SetValorTotal(Valor);
  Req().SetRede(Rede);
  Req().SetNSU(NSU);
  Req().SetDataHoraTransacaoComprovante(DataHoraTransacao);
  if (!CodigoAutorizacaoTransacao.empty()) Req().SetCodigoAutorizacaoTransacao(CodigoAutorizacaoTransacao);
  AdicionarIdentificacao();
  FinalizarRequisicao();
  LerRespostaRequisicao();
  const bool aprovada = Resp().TransacaoAprovada();
  Finalmente([&] { ProcessarResposta(); }, [&] { FinalizarResposta(true); });
  return aprovada;
}

// Unlike CRT it does not check the sale's balance and does not join the pending payments: the
// answer is printed as a report and settled there.
bool TVexoTEFDClass::PRE(double Valor, const std::string& DocumentoVinculado, int Moeda) {
  IniciarRequisicao("PRE");
  Req().SetDocumentoVinculado(DocumentoVinculado);
  Req().SetValorTotal(Valor);
  Req().SetMoeda(Moeda);
  AdicionarIdentificacao();
  FinalizarRequisicao();
  LerRespostaRequisicao();
  const bool aprovada = Resp().TransacaoAprovada();
  Finalmente([&] { ProcessarResposta(); }, [&] { FinalizarResposta(true); });
  return aprovada;
}

void TVexoTEFDClass::ExibirMensagemPinPad(const std::string& MsgPinPad) {
  // The default for clients without this function; the message names the class so the host can
  // tell which one refused.
  throw EVexoTEFDErro("ExibirMensagemPinPad não disponível para: " + NomeClasse());
}

// ============================================================ file-exchange client

TVexoTEFDClassTXT::TVexoTEFDClassTXT(TVexoTEFD* AOwner, TVexoTEFDTipo ATipo, const std::string& AName)
    : TVexoTEFDClass(AOwner) {
  // The generic response made by the base class is replaced by the file-answer one, which maps the
  // numbered fields and which VerificarRespostaRequisicao needs to check header, number and
  // trailer.
  FTipo = ATipo;
  Name = AName;
  FResp = std::make_unique<TVexoTEFDRespTXT>();
  FResp->TipoGP = ATipo;
}
