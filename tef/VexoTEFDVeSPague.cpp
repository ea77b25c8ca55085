/*
 * Talks to a payment service over a socket, in frames of name="value" lines, and turns its answers
 * into the TEF response the owner works with. A transaction goes from FazerRequisicao, which opens
 * the service and sends the request, to ContinuarRequisicao, where ProcessarColeta answers the
 * service's questions to the operator, and then to the printing of the receipt and the closing of
 * the service. FReqVS and FRespVS are shared by these steps, and an exchange overwrites FRespVS,
 * so what is needed from an answer must be read before the next TransmiteCmd. The sequence number
 * in FReqVS carries from one request to the next, and Finalizacao keeps the transaction's own
 * number for a later CNF or NCN.
 */
#include "tef/VexoTEFDVeSPague.h"

#include <cmath>

#include "fiscal/base/StrUtilsEx.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/CodePages.h"
#include "tef/VexoTEFD.h"
#include "tef/VexoTEFPayGoComum.h"

namespace {

const std::string CRLF = "\r\n";

// A value decoded: trimmed, one pair of quotes off, escapes made bytes, the
// bytes read in the ANSI code page.
std::string DecodificaValor(const std::string& Bruto) {
  // Each end loses its quote on its own, so an item cut out of a list, such as a" or "b, comes out
  // bare as well. Quotes go before the escapes are undone: a quote written as an escape at either
  // end stays in the value.
  std::string v = Trim(Bruto);
  if (!v.empty() && v.front() == '"') v.erase(0, 1);
  if (!v.empty() && v.back() == '"') v.pop_back();
  return AnsiToNativeString(StringToBinaryString(v));
}

// A value as a frame line keeps it: its backslashes, control and 8-bit
// bytes escaped, so that escaping undone gives the bytes back.
std::string Escapar(std::string_view Bytes) {
  std::string r;
  r.reserve(Bytes.size());
  for (const char c : Bytes) {
    // Without this a literal backslash followed by x41 would be read back as the letter A. It is
    // stored as \x5Cx41, which decodes to the same four characters.
    if (c == '\\')
      r += "\\x5C";
    else
      r += BinaryStringToString(std::string_view(&c, 1));
  }
  return r;
}

// Where a quoted value ends: at a quote followed by a line end (any CR
// before its LF) or by the end of the frame; npos when no quote ends it.
size_t FimDoValor(const std::string& Texto, size_t Inicio) {
  // Inner quotes are passed over: in "a"b" followed by CR LF, the quote after a is followed by b
  // and skipped, and the one after b ends the value. The result is the index of that closing
  // quote.
  for (size_t q = Texto.find('"', Inicio); q != std::string::npos; q = Texto.find('"', q + 1)) {
    size_t d = q + 1;
    while (d < Texto.size() && Texto[d] == '\r') ++d;
    if (d == Texto.size() || Texto[d] == '\n') return q;
  }
  return std::string::npos;
}

// Line breaks inside a value as LF, however many CR come before the LF.
std::string QuebrasEmLF(const std::string& Texto) {
  std::string r;
  r.reserve(Texto.size());
  for (size_t i = 0; i < Texto.size(); ++i) {
    // A run of CR is dropped when an LF follows, so A CR CR LF B becomes A LF B; a CR with no LF
    // after it is kept.
    if (Texto[i] == '\r') {
      size_t fim = i;
      while (fim < Texto.size() && Texto[fim] == '\r') ++fim;
      if (fim < Texto.size() && Texto[fim] == '\n') {
        // The loop's increment then lands on the LF, which is copied as the one line break.
        i = fim - 1;
        continue;
      }
    }
    r += Texto[i];
  }
  return r;
}

// The text without the line end it finishes with.
std::string SemFimDeLinha(std::string Texto) {
  // LF goes before CR, since they stand in the order CR LF. At most one of each is removed, and a
  // text cut just before its LF still loses its CR.
  if (!Texto.empty() && Texto.back() == '\n') Texto.pop_back();
  if (!Texto.empty() && Texto.back() == '\r') Texto.pop_back();
  return Texto;
}

// A card number the service might send is never written in clear.
std::string ValorGuardado(const std::string& Chave, const std::string& Valor) {
  // The key decides, in any letter case: a card number under a key without "cartao" in its name is
  // not masked here.
  return LowerCase(Chave).find("cartao") != std::string::npos ? MascararSeCartao(Valor) : Valor;
}

}  // namespace

// ============================================================ frames

void TVexoTEFDVeSPagueCmd::Clear() {
  // IsColeta falls back to false, so whoever builds a collection frame sets it again after Clear
  // and before SetSequencial or SetRetorno, which choose their field names by it.
  FParams.Clear();
  FSequencial = 0;
  IsColeta = false;
}

// The value as stored, still quoted and escaped. A missing name gives an empty text, which the
// numeric and date readers turn into 0.
std::string TVexoTEFDVeSPagueCmd::ValorBruto(const std::string& Name) const {
  const int i = FParams.IndexOfName(Name);
  return i < 0 ? "" : FParams.ValueFromIndex(i);
}

// An existing name keeps its place in the frame and gets the new value, so setting a field twice
// does not send it twice. Lines put straight into Params() skip this check.
void TVexoTEFDVeSPagueCmd::SetLinha(const std::string& Name, const std::string& Valor) {
  const int i = FParams.IndexOfName(Name);
  if (i >= 0)
    FParams.SetStrings(i, Name + "=" + Valor);
  else
    FParams.Add(Name + "=" + Valor);
}

// Zero in FSequencial means not read yet, and the number is then taken from the line that fits the
// kind of frame. Code that replaces FParams directly must zero it, or the old frame's number would
// be returned.
int TVexoTEFDVeSPagueCmd::Sequencial() {
  if (FSequencial == 0)
    FSequencial = GetParamInteger(IsColeta ? "automacao_coleta_sequencial" : "sequencial");
  return FSequencial;
}

// Cache and line change together, so IsColeta must already be right, or the number is written
// under the other kind's name.
void TVexoTEFDVeSPagueCmd::SetSequencial(int AValue) {
  FSequencial = AValue;
  AddParamInteger(IsColeta ? "automacao_coleta_sequencial" : "sequencial", AValue);
}

// A frame without the field gives 0, the same as an explicit 0.
int TVexoTEFDVeSPagueCmd::Retorno() const {
  return GetParamInteger(IsColeta ? "automacao_coleta_retorno" : "retorno");
}

void TVexoTEFDVeSPagueCmd::SetRetorno(int AValue) {
  AddParamInteger(IsColeta ? "automacao_coleta_retorno" : "retorno", AValue);
}

// Starts a new service request numbered one above the last: after 7, the frame holds sequencial 8,
// retorno 1 and the service name. The old number is read before the lines and IsColeta are reset,
// because both are needed to find it. After Clear the count begins at 1.
void TVexoTEFDVeSPagueCmd::SetServico(const std::string& AValue) {
  const int sequencial = Sequencial();
  FParams.Clear();
  IsColeta = false;
  SetSequencial(sequencial + 1);
  SetRetorno(1);
  AddParamString("servico", AValue);
}

// Lines go out in the order they were added and still escaped; Enviar turns the escapes into
// bytes.
std::string TVexoTEFDVeSPagueCmd::FrameEnvio() const {
  std::string texto;
  for (const std::string& linha : FParams) texto += linha + CRLF;
  return texto;
}

// Parses a received frame by position rather than line by line, because a quoted value, such as a
// receipt, may span several lines. FSequencial is zeroed so that the number is read from the new
// lines.
void TVexoTEFDVeSPagueCmd::SetFrameEnvio(const std::string& AValue) {
  FParams.Clear();
  FSequencial = 0;
  size_t i = 0;
  while (i < AValue.size()) {
    if (AValue[i] == '\r' || AValue[i] == '\n') {
      ++i;
      continue;
    }
    size_t fimLinha = AValue.find('\n', i);
    if (fimLinha == std::string::npos) fimLinha = AValue.size();
    const size_t igual = AValue.find('=', i);
    // The next equals sign lies beyond this line, or there is none: the line has no name and is
    // kept whole, instead of swallowing the following line as part of a name.
    if (igual == std::string::npos || igual > fimLinha) {
      FParams.Add(Escapar(SemFimDeLinha(AValue.substr(i, fimLinha - i))));
      // Leaves the position on the LF, which the top of the loop skips.
      i = fimLinha;
      continue;
    }
    const std::string nome = AValue.substr(i, igual - i);
    std::string valor;
    if (igual + 1 < AValue.size() && AValue[igual + 1] == '"') {
      // Quoted: line breaks inside belong to the value; a quote left open
      // runs to the end of the frame.
      const size_t fim = FimDoValor(AValue, igual + 2);
      if (fim == std::string::npos) {
        valor = SemFimDeLinha(AValue.substr(igual + 1));
        i = AValue.size();
      } else {
        // The length takes in both quotes: for a="b" the equals sign is at 1 and the closing quote
        // at 4, so 3 characters are copied from position 2. The quotes must stay, since
        // GetParamStrings splits at them.
        valor = AValue.substr(igual + 1, fim - igual);
        i = fim + 1;
      }
      valor = QuebrasEmLF(valor);
    } else {
      valor = SemFimDeLinha(AValue.substr(igual + 1, fimLinha - igual - 1));
      i = fimLinha;
    }
    // Received bytes are stored in the same escaped form as the fields set by AddParamString, so
    // the readers decode both alike and a line break in a value does not break the stored line.
    FParams.Add(Escapar(nome) + "=" + Escapar(valor));
  }
  // A collection frame is known by a positive number in its own sequence field. This must be
  // settled before Sequencial or Retorno is called, as both pick their field by it.
  IsColeta = GetParamInteger("automacao_coleta_sequencial") > 0;
}

// The frame as the log shows it, with card numbers masked. The frame itself is left untouched, and
// FrameEnvio still gives the real values for sending.
std::string TVexoTEFDVeSPagueCmd::Registro() const {
  std::string registro;
  // Masked in the line's bytes, so that no escape splits a number.
  for (const std::string& linha : FParams)
    registro += Escapar(MascararCartoesNoTexto(StringToBinaryString(linha))) + CRLF;
  return registro;
}

// Text comes in as UTF-8 and is stored in the ANSI code page with its 8-bit bytes escaped: in code
// page 1252, São becomes "S\xE3o". Numbers and dates pass through here too, so they are quoted as
// well.
void TVexoTEFDVeSPagueCmd::AddParamString(const std::string& Name, const std::string& Text) {
  SetLinha(Name, "\"" + Escapar(Utf8ToAnsi(Text)) + "\"");
}

void TVexoTEFDVeSPagueCmd::AddParamInteger(const std::string& Name, int Value) {
  AddParamString(Name, std::to_string(Value));
}

void TVexoTEFDVeSPagueCmd::AddParamDouble(const std::string& Name, double Value) {
  AddParamString(Name, FloatToString(Value));
}

// Type D gives the date alone, H or T the time alone, and any other letter both. In these formats
// nn stands for the minutes, since mm is the month.
void TVexoTEFDVeSPagueCmd::AddParamDateTime(const std::string& Name, TDateTime Value, char Tipo) {
  const char* formato = Tipo == 'D' ? "yyyy-mm-dd" : (Tipo == 'H' || Tipo == 'T') ? "hh:nn:ss.zzz"
                                                                                 : "yyyy-mm-dd hh:nn:ss.zzz";
  AddParamString(Name, FormatDateTime(formato, Value));
}

// Items a and b become "a";"b" inside the field's own quotes, with the last semicolon dropped. An
// empty list sends an empty value.
void TVexoTEFDVeSPagueCmd::AddParamStrings(const std::string& Name, const TStringList& List) {
  std::string texto;
  for (const std::string& item : List) texto += "\"" + item + "\";";
  if (!texto.empty()) texto.pop_back();
  AddParamString(Name, texto);
}

std::string TVexoTEFDVeSPagueCmd::GetParamString(const std::string& Name) const {
  return DecodificaValor(ValorBruto(Name));
}

// A missing field and a text that is no number both give 0, so callers cannot tell them from a
// real 0.
int TVexoTEFDVeSPagueCmd::GetParamInteger(const std::string& Name) const {
  return StrToIntDef(Trim(GetParamString(Name)), 0);
}

double TVexoTEFDVeSPagueCmd::GetParamDouble(const std::string& Name) const {
  return StringToFloatDef(GetParamString(Name), 0);
}

TDateTime TVexoTEFDVeSPagueCmd::GetParamDateTime(const std::string& Name) const {
  return VSDateTimeToDateTime(GetParamString(Name));
}

// Splits the raw value before decoding, so an escaped separator inside an item does not cut it.
// With "Sim";"Nao" the separator is found at 4, the first item is the 5 characters from 0, and the
// second starts at 6.
void TVexoTEFDVeSPagueCmd::GetParamStrings(const std::string& Name, TStringList& List) const {
  List.Clear();
  const std::string bruto = ValorBruto(Name);
  // A blank or missing field gives an empty list, but a value of just two quotes gives one empty
  // item, which a caller testing Count() sees as an option.
  if (Trim(bruto).empty()) return;
  size_t inicio = 0;
  for (;;) {
    const size_t p = bruto.find("\";\"", inicio);
    const std::string item = bruto.substr(inicio, p == std::string::npos ? std::string::npos : p + 1 - inicio);
    List.Add(VexoStr(DecodificaValor(item)));
    if (p == std::string::npos) break;
    inicio = p + 2;
  }
}

// Reads yyyy-mm-dd or dd/mm/yyyy, with or without a time, and also a time alone, which gives a
// fraction below 1. The fields are taken by fixed position, so a day or month without its leading
// zero does not fit.
TDateTime VSDateTimeToDateTime(const std::string& AString) {
  const auto numero = [&](size_t Inicio, size_t Tamanho) {
    // A part that starts beyond the end or holds anything but digits raises, and the catch below
    // turns the whole result into 0. A time without seconds therefore loses its date as well.
    if (Inicio >= AString.size()) throw EConvertError("data");
    const std::string parte = AString.substr(Inicio, Tamanho);
    if (!StrIsNumber(parte)) throw EConvertError("data");
    return std::stoi(parte);
  };
  try {
    TDateTime data = 0;
    if (AString.find('-') != std::string::npos)
      data = EncodeDate(numero(0, 4), numero(5, 2), numero(8, 2));
    else if (AString.find('/') != std::string::npos)
      data = EncodeDate(numero(6, 4), numero(3, 2), numero(0, 2));
    // The first colon anchors the time. In 2024-03-15 14:30:05.250 it is at 13, which puts the
    // hours at 11, the minutes at 14, the seconds at 17 and the milliseconds at 20; without
    // milliseconds 0 is used.
    const size_t p = AString.find(':');
    if (p != std::string::npos && p >= 2) {
      const int milissegundos = p + 7 < AString.size() ? numero(p + 7, 3) : 0;
      data += EncodeTime(numero(p - 2, 2), numero(p + 1, 2), numero(p + 4, 2), milissegundos);
    }
    return data;
  } catch (const std::exception&) {
    return 0;
  }
}

// ============================================================ response

void TVexoTEFDRespVeSPague::GravaInformacao(const std::string& Chave, const std::string& Informacao) {
  // Masked before it is escaped and stored, so a masked value is all that Conteudo holds.
  // ConteudoToProperty undoes the escapes.
  Conteudo.GravaInformacao(Chave, Escapar(ValorGuardado(Chave, Informacao)));
}

// Fills the properties from the stored lines. The total and the receipt copies are reset first;
// most other properties keep their earlier value when their key is missing, so the caller clears
// the response before a new transaction.
void TVexoTEFDRespVeSPague::ConteudoToProperty() {
  ValorTotal = 0;
  ImagemComprovante1aVia.Clear();
  ImagemComprovante2aVia.Clear();
  std::string parcelasValor, parcelasVencimento;
  for (int i = 0; i < Conteudo.Count(); ++i) {
    TVexoTEFLinha& linha = Conteudo.Linha(i);
    const std::string chave = LowerCase(linha.Chave());
    const std::string bruto = linha.Informacao().GetAsString();
    // Undoing the escapes brings back the line breaks of a receipt, which SetText needs to split
    // it into lines.
    const std::string texto = StringToBinaryString(bruto);
    if (chave == "transacao_administradora")
      NomeAdministradora = texto;
    else if (chave == "transacao_autorizacao")
      CodigoAutorizacaoTransacao = bruto;
    else if (chave == "transacao_codigo_vespague")
      NumeroLoteTransacao = StrToInt64Def(Trim(texto), 0);
    else if (chave == "transacao_comprovante_1via")
      ImagemComprovante1aVia.SetText(texto);
    else if (chave == "transacao_comprovante_2via")
      ImagemComprovante2aVia.SetText(texto);
    else if (chave == "transacao_comprovante_resumido")
      continue;
    else if (chave == "transacao_data")
      DataHoraTransacaoComprovante = VSDateTimeToDateTime(texto);
    else if (chave == "transacao_financiado")
      TipoParcelamento = LowerCase(texto) == "estabelecimento" ? 0 : 1;
    else if (chave == "transacao_nsu")
      NSU = texto;
    else if (chave == "transacao_pagamento")
      ModalidadePagto = texto;
    else if (chave == "transacao_parcela")
      QtdParcelas = StrToIntDef(Trim(texto), 0);
    else if (chave == "transacao_parcela_valor")
      parcelasValor = texto;
    else if (chave == "transacao_parcela_vencimento")
      parcelasVencimento = texto;
    else if (chave == "transacao_produto")
      ModalidadePagtoDescrita = texto;
    else if (chave == "transacao_rede")
      Rede = texto;
    else if (chave == "transacao_tipo_cartao")
      TipoTransacao = LowerCase(texto) == "debito" ? 20 : 10;
    else if (chave == "transacao_valor")
      ValorTotal = StringToFloatDef(texto, 0);
    else if (chave == "transacao_valor_ajuste")
      Desconto = StringToFloatDef(texto, 0);
    else if (chave == "transacao_valor_saque")
      Saque = StringToFloatDef(texto, 0);
    else if (chave == "transacao_valor_taxa_embarque" || chave == "transacao_valor_taxa_servico")
      continue;
    else if (chave == "transacao_vencimento")
      DataVencimento = VSDateTimeToDateTime(texto);
    else if (linha.Identificacao() == 27)
      Finalizacao = texto;
    else
      ProcessarTipoInterno(linha);
  }
  // The first copy gives the count and the second stands in when the first is empty.
  // ProcessarResposta takes 0 as nothing to print.
  QtdLinhasComprovante = ImagemComprovante1aVia.Count() > 0 ? ImagemComprovante1aVia.Count()
                                                            : ImagemComprovante2aVia.Count();

  // Values and due dates arrive as two parallel lists and are paired by position, so with either
  // one missing the instalments are left as they were.
  if (!parcelasValor.empty() && !parcelasVencimento.empty()) {
    Parcelas.Clear();
    // Borrowed as a list parser. The outer quotes are already gone, so three values look like
    // 0";"50.00";"50.00; splitting and stripping each end alone still gives 0, 50.00 and 50.00, of
    // which the last two become instalments.
    TVexoTEFDVeSPagueCmd lista;
    lista.Params().Add("valor=" + parcelasValor);
    lista.Params().Add("vencimento=" + parcelasVencimento);
    TStringList valores, vencimentos;
    lista.GetParamStrings("valor", valores);
    lista.GetParamStrings("vencimento", vencimentos);
    // The service's first entry is not an instalment.
    if (valores.Count() == vencimentos.Count())
      for (int i = 1; i < valores.Count(); ++i) {
        auto* parcela = new TVexoTEFRespParcela;
        parcela->Vencimento = VSDateTimeToDateTime(vencimentos[i]);
        parcela->Valor = StringToFloatDef(valores[i], 0);
        Parcelas.Add(parcela);
      }
  }
}

// ============================================================ client

TVexoTEFDVeSPague::TVexoTEFDVeSPague(TVexoTEFD* AOwner) : TVexoTEFDClass(AOwner) {
  FTipo = gpVeSPague;
  Name = "VeSPague";
  // No request, answer or status files are set: the exchange goes over the socket.
  SetArqReq("");
  SetArqResp("");
  SetArqSTS("");
  SetArqTemp("");
  SetGPExeName("");
  FResp = std::make_unique<TVexoTEFDRespVeSPague>();
  // The qualified name calls the base's setter directly, whatever this class does with its own.
  TVexoTEFDClass::SetNumVias(2);
}

TVexoTEFDVeSPague::~TVexoTEFDVeSPague() = default;

void TVexoTEFDVeSPague::SetTimeOut(int AValue) {
  // This wait covers one receive in TransmiteCmd. When it runs out the operator may interrupt, so
  // a larger value also makes the till slower to offer that.
  if (AValue == FTimeOut) return;
  if (AValue < 100) throw EVexoTEFDErro("Valor mínimo deve ser 100");
  FTimeOut = AValue;
}

bool TVexoTEFDVeSPague::Coleta(const TVexoTEFDVeSPagueCmd& Cmd) const { return Cmd.IsColeta; }

// ------------------------------------------------------------ connection

int TVexoTEFDVeSPague::Conectar() {
  // The socket object is made on first use and then kept. Closing first lets the same call serve
  // for a reconnection; the result is a socket error code, 0 for success.
  if (!FSocket) FSocket = std::make_unique<TVexoTEFSocket>();
  FSocket->CloseSocket();
  return FSocket->Connect(EnderecoIP, Porta);
}

// The object stays after closing, so TransmiteCmd's null test does not catch a closed connection;
// Enviar meets it as a send error and reconnects.
int TVexoTEFDVeSPague::DesConectar() {
  if (!FSocket) return 0;
  FSocket->CloseSocket();
  return FSocket->LastError();
}

// Returns true or raises, so callers need not test the result. Reconectar allows one new
// connection and one resend; the second call gets false, which ends the recursion.
bool TVexoTEFDVeSPague::Enviar(bool Reconectar) {
  const std::string quadro = FReqVS.FrameEnvio();
  GravaLog("TRANSMITINDO ->" + CRLF + FReqVS.Registro());
  const int erro = FSocket->SendString(StringToBinaryString(quadro));
  GravaLog("  TRANSMITIDO, (" + std::to_string(erro) + ") " + TVexoTEFSocket::GetErrorDesc(erro) + CRLF);
  if (erro == 0) return true;
  // A lost or closed connection is worth another try; other errors raise at once. The same FReqVS
  // is sent again with the same sequence number.
  if (Reconectar && (erro == TVexoTEFSocket::WSAECONNRESET || erro == TVexoTEFSocket::WSAENOTCONN)) {
    GravaLog("** Tentando Re-conexao");
    FSocket->CloseSocket();
    Sleep(1000);
    Conectar();
    return Enviar(false);
  }
  throw EVexoTEFDErro("Erro ao Transmitir Comando para V&SPague\r\nEndereço: " + EnderecoIP + CRLF + "Porta: " +
                      Porta + CRLF + "Erro: " + std::to_string(erro) + "-" + TVexoTEFSocket::GetErrorDesc(erro));
}

// Sends FReqVS and waits until FRespVS holds the answer to it, so a caller finds the status there
// on return. Answers that report an error raise from AvaliaErro, but FRespVS stays filled and a
// handler can still read its status, as NCN does.
void TVexoTEFDVeSPague::TransmiteCmd() {
  if (!FSocket) throw EVexoTEFDErro("TEF " + Name + " não inicializado");
  FRespVS.Clear();
  Enviar(true);
  for (;;) {
    GravaLog("Aguardando Resposta do V&SPague");
    const std::string quadro = FSocket->RecvTerminated(FTimeOut, Terminador);
    const int erro = FSocket->LastError();
    if (erro == 0) {
      FRespVS.SetFrameEnvio(quadro);
      GravaLog("<- RECEBIDO" + CRLF + FRespVS.Registro());
      // If 5 was sent and the service answers retorno 2 with sequencial 9, the same request goes
      // out again numbered 9 and the wait starts over.
      if (FRespVS.Retorno() == 2) {
        // The service asks for its own sequence number.
        FReqVS.SetSequencial(FRespVS.Sequencial());
        Enviar(false);
        continue;
      }
      AvaliaErro();
      return;
    }
    GravaLog("<- ERRO, (" + std::to_string(erro) + ") " + TVexoTEFSocket::GetErrorDesc(erro));
    // Any error but a timeout ends the exchange. A timeout means the service is still busy, often
    // with the customer, so the loop waits again without resending.
    if (erro != TVexoTEFSocket::WSAETIMEDOUT)
      throw EVexoTEFDErro("Erro ao Receber resposta do V&SPague\r\nEndereço: " + EnderecoIP + CRLF + "Porta: " +
                          Porta + CRLF + "Erro: " + std::to_string(erro) + "-" + TVexoTEFSocket::GetErrorDesc(erro));
    bool interromper = false;
    if (Dono().OnAguardaResp) Dono().OnAguardaResp("23", 0, interromper);
    // The interruption is itself a message to the service: a collection frame with the next number
    // and retorno 9. It replaces the request in FReqVS, and the loop goes on to receive the
    // service's reply to it.
    if (interromper) {
      GravaLog("** Interrompido pelo usuário **");
      const int sequencial = FReqVS.Sequencial();
      FReqVS.Clear();
      FReqVS.IsColeta = true;
      FReqVS.SetSequencial(sequencial + 1);
      FReqVS.SetRetorno(9);
      Enviar(false);
    }
  }
}

void TVexoTEFDVeSPague::AvaliaErro() {
  const int status = FRespVS.Retorno();
  // These statuses are left to the callers, 9 among them: it does not raise, and they see a
  // refusal as a status of 2 or more.
  if (status == 0 || status == 1 || status == 3 || status == 9) return;
  std::string mensagem = FRespVS.GetParamString(Coleta(FRespVS) ? "automacao_coleta_mensagem" : "mensagem");
  // The service's own message comes first, then a fixed text for known statuses. An unknown status
  // without a message returns quietly, and the caller judges it by its number.
  if (mensagem.empty()) {
    if (status == 2)
      mensagem = "Sequencial Inválido";
    else if (status == 5)
      mensagem = "Parâmetros insuficientes ou inválidos";
    else if (status == 8)
      mensagem = "Tempo limite de espera excedido";
    else
      return;
  }
  throw EVexoTEFDSTSInvalido(mensagem);
}

// ------------------------------------------------------------ start and stop

void TVexoTEFDVeSPague::Inicializar() {
  if (FInicializado) return;
  // Both events are required up front because ProcessarColeta and ADM call them without testing
  // them, in the middle of an exchange.
  if (!OnExibeMenu) throw EVexoTEFDErro("Evento \"OnExibeMenu\" não programado");
  if (!OnObtemCampo) throw EVexoTEFDErro("Evento \"OnObtemCampo\" não programado");
  int erro = Conectar();
  // A refused connection means that nothing listens on the port, so the client program may just
  // need starting. It is started once, then up to 10 connections are tried a second apart,
  // stopping at the first result other than a refusal.
  if (erro == TVexoTEFSocket::WSAECONNREFUSED && AutoAtivarGP && !GPExeName().empty() && !GPExeParams.empty()) {
    AtivarGP();
    for (int tentativas = 0; tentativas < 10 && erro == TVexoTEFSocket::WSAECONNREFUSED; ++tentativas) {
      Sleep(1000);
      GravaLog("Tentativa de conexão " + std::to_string(tentativas));
      DesConectar();
      erro = Conectar();
    }
  }
  if (erro != 0)
    throw EVexoTEFDErro("Erro ao conectar no V&SPague\r\nEndereço: " + EnderecoIP + CRLF + "Porta: " + Porta + CRLF +
                        "Erro: " + std::to_string(erro) + "-" + TVexoTEFSocket::GetErrorDesc(erro));
  GravaLog(Name + " Inicializado VeSPague");
  // The service must be open before pending transactions are settled, as settling them may send
  // requests. FInicializado is set last, so a failure on the way lets VerificaAtivo begin again.
  ServicoIniciar();
  VerificarTransacoesPendentesClass(true);
  FInicializado = true;
}

void TVexoTEFDVeSPague::DesInicializar() {
  DesConectar();
  TVexoTEFDClass::DesInicializar();
}

void TVexoTEFDVeSPague::AtivarGP() {
  if (GPExeName().empty()) throw EVexoTEFDErro("Linha de comando de execuçao do V&SPague Cliente não definida");
  if (GPExeParams.empty())
    throw EVexoTEFDErro(
        "Parametros de Execução para o V&SPague Cliente não informados\r\nEspecifique: IPSerividor Porta  "
        "Exemplo:\r\n192.168.0.1 60906");
  GravaLog("Ativando V&SPague Client: " + GPExeName() + " " + GPExeParams);
  RunCommand(GPExeName(), GPExeParams, false, SW_SHOWNORMAL);
  // Gives the program time to open its window before the focus is brought back to the application.
  Sleep(2000);
  Dono().RestaurarFocoAplicacao();
}

// The first use connects and initializes; later ones run the base's check.
void TVexoTEFDVeSPague::VerificaAtivo() {
  if (FInicializado)
    TVexoTEFDClass::VerificaAtivo();
  else
    Inicializar();
}

// ------------------------------------------------------------ services

bool TVexoTEFDVeSPague::PedirServico(const std::string& Servico, bool IgnorarFalhas) {
  // Repeats a service request until the answer has retorno 1 and names the same service, up to
  // MaximoTentativas times. With IgnorarFalhas errors are logged and count as attempts, and the
  // result is false in the end; without it the first error goes to the caller.
  for (int tentativa = 1;; ++tentativa) {
    try {
      FReqVS.SetServico(Servico);
      if (Servico == "iniciar") {
        FReqVS.AddParamString("aplicacao", Aplicacao);
        FReqVS.AddParamString("versao", AplicacaoVersao);
      }
      TransmiteCmd();
      // A lower number from the service wins, so that the next request follows its count: if 8 was
      // sent and 3 came back, the next one goes out as 4.
      if (FRespVS.Sequencial() < FReqVS.Sequencial()) FReqVS.SetSequencial(FRespVS.Sequencial());
      if (FRespVS.Retorno() == 1 && FRespVS.Servico() == Servico) return true;
    } catch (const std::exception& e) {
      if (!IgnorarFalhas) throw;
      GravaLog(Name + " " + Servico + ": " + e.what());
    }
    // A service that keeps answering otherwise does not hold the till.
    if (tentativa >= Dono().MaximoTentativas) {
      if (IgnorarFalhas) return false;
      throw EVexoTEFDErro("O V&SPague não atendeu o serviço \"" + Servico + "\"");
    }
  }
}

void TVexoTEFDVeSPague::ServicoIniciar() { PedirServico("iniciar", false); }

void TVexoTEFDVeSPague::ServicoFinalizar() {
  FReqVS.SetServico("finalizar");
  TransmiteCmd();
  if (FRespVS.Sequencial() < FReqVS.Sequencial()) FReqVS.SetSequencial(FRespVS.Sequencial());
}

int TVexoTEFDVeSPague::FinalizarServico() {
  // A question still open is answered first; the service is closed after that.
  if (Coleta(FRespVS) && FRespVS.Retorno() == 0) ProcessarColeta();
  // Message and status are saved before the closing request, which overwrites FRespVS. The message
  // is shown after it, so a waiting operator does not hold the service open.
  const std::string mensagem = FRespVS.GetParamString(Coleta(FRespVS) ? "automacao_coleta_mensagem" : "mensagem");
  const int anterior = FRespVS.Retorno();
  PedirServico("finalizar", true);
  if (!mensagem.empty()) Dono().DoExibeMsg(opmOK, mensagem);
  return anterior;
}

void TVexoTEFDVeSPague::FinalizarRequisicao() { FinalizarServico(); }

void TVexoTEFDVeSPague::FinalizarTranscaoPendente() {
  // Status 9 before the closing becomes an exception, so that the caller does not take the pending
  // transaction as settled.
  if (FinalizarServico() == 9) throw EVexoTEFDErro("A operação de desfazimento será reiniciada.");
}

// ------------------------------------------------------------ transactions

int TVexoTEFDVeSPague::FazerRequisicao(const std::string& Transacao, const std::string& AHeader, double Valor,
                                       const std::string& Documento, const std::string& ListaParams) {
  // The flag is up while ContinuarRequisicao runs, so an event called from there cannot start a
  // second transaction over the same FReqVS and FRespVS.
  if (FAguardandoResposta) throw EVexoTEFDErro("Requisição anterior não concluida");
  // Set again for each request; ProcessarColeta uses it to ask for confirmation and
  // ProcessarResposta to confirm before printing.
  FCancelandoTransacao = UpperCase(Transacao) == "ADMINISTRACAO CANCELAR";
  ServicoIniciar();
  FReqVS.SetServico("executar");
  FReqVS.AddParamString("transacao", Transacao);
  if (Valor > 0) FReqVS.AddParamDouble("transacao_valor", Valor);
  if (!TransacaoOpcao.empty()) FReqVS.AddParamString("transacao_opcao", TransacaoOpcao);
  FReqVS.AddParamInteger("transacao_valor_ajuste", 0);
  // Added as it stands, so the caller passes a complete line with its quotes, such as
  // transacao_nsu="123".
  if (!ListaParams.empty()) FReqVS.Params().Add(ListaParams);
  TransmiteCmd();

  // Cleared after the exchange: if TransmiteCmd raises, the previous response is still there.
  Resp().Clear();
  const int status = FRespVS.Retorno();
  if (status == 0 || status == 1) {
    // Without a document from the caller a running number stands in, so the response has a value
    // in 899-102.
    const std::string documento = Documento.empty() ? std::to_string(++FIDSeq) : Documento;
    const int sequencial = FReqVS.Sequencial();
    TVexoTEFArquivo& conteudo = Resp().Conteudo;
    conteudo.GravaInformacao(899, 100, AHeader);
    conteudo.GravaInformacao(899, 101, std::to_string(sequencial));
    conteudo.GravaInformacao(899, 102, documento);
    // Kept in cents and rounded, because a product such as 1.15 * 100 falls just below 115 in
    // binary and would be cut to 114.
    conteudo.GravaInformacao(899, 103, std::to_string(std::llround(Valor * 100)));
    // Transaction name and sequence number joined, as in ADMINISTRACAO CANCELAR|12. Encerrar
    // splits them again to confirm or undo this very transaction.
    conteudo.GravaInformacao(27, 0, Transacao + "|" + std::to_string(sequencial));
    Resp().TipoGP = gpVeSPague;
    TVexoTEFDReq& req = Dono().Req();
    req.Clear();
    req.SetHeader(AHeader);
    req.SetID(sequencial);
    req.SetDocumentoVinculado(documento);
    req.SetValorTotal(Valor);
  }
  return status;
}

// Carries an accepted request to its final answer and stores it in Resp(). The status returned is
// the one after the questions; from 2 up nothing is stored, and the caller closes the service.
int TVexoTEFDVeSPague::ContinuarRequisicao(bool) {
  int status = 0;
  FAguardandoResposta = true;
  Dono().BloquearMouseTeclado(true);
  Finalmente(
      [&] {
        status = FRespVS.Retorno();
        if (Coleta(FRespVS)) {
          ProcessarColeta();
          status = FRespVS.Retorno();
        }
        if (status >= 2) return;
        // The questions may have moved the number on, so the one of the final answer is recorded.
        // Field 27 keeps the number of the request, which confirming needs.
        Resp().Conteudo.GravaInformacao(899, 101, std::to_string(FRespVS.Sequencial()));
        bool comprovante = false;
        const TStringList& linhas = FRespVS.Params();
        for (int i = 0; i < linhas.Count(); ++i) {
          const std::string nome = linhas.Names(i);
          // These lines control the exchange and do not describe the transaction. An empty name
          // comes from a line without an equals sign.
          if (nome.empty() || std::string("retorno,sequencial,servico").find(nome) != std::string::npos) continue;
          RespVeSPague().GravaInformacao(nome, FRespVS.GetParamString(nome));
          if (StartsStr("transacao_comprovante_", nome)) comprovante = true;
        }
        // Nothing is left to confirm.
        if (comprovante && status == 1) Resp().Conteudo.GravaInformacao(27, 0, "");
        Resp().ConteudoToProperty();
      },
      [&] {
        FAguardandoResposta = false;
        Dono().BloquearMouseTeclado(false);
      });
  return status;
}

// Answers the service's questions one after another until a frame is no collection or its status
// is not 0. Each reply is sent with TransmiteCmd, whose answer in FRespVS is the next question or
// the final result.
void TVexoTEFDVeSPague::ProcessarColeta() {
  TVexoTEFD& dono = Dono();
  // Replies take the numbers of the questions, so the request's own number is saved here and put
  // back at the end, where the next SetServico counts on from it.
  const int sequencialSalvo = FReqVS.Sequencial();
  TStringList opcoes, extras, respostas;
  bool mostrouConfirmacao = false;
  // Refusing cancels the exchange. Accepting turns SalvarArquivoBackup off until ProcessarResposta
  // has printed the receipt. The flag mostrouConfirmacao keeps the question from coming up twice.
  const auto confirmaCancelamento = [&](const std::string& Pergunta, bool& Cancelar) {
    mostrouConfirmacao = true;
    if (dono.DoExibeMsg(opmYesNo, Pergunta) == mrNo)
      Cancelar = true;
    else
      SalvarArquivoBackup = false;
  };
  // ContinuarRequisicao locked mouse and keyboard, so they are freed while the operator uses the
  // event's screen and locked again afterwards.
  const auto comBloqueioLivre = [&](const std::function<void()>& Evento) {
    dono.BloquearMouseTeclado(false);
    Finalmente(Evento, [&] { dono.BloquearMouseTeclado(true); });
  };
  Finalmente(
      [&] {
        while (Coleta(FRespVS) && FRespVS.Retorno() == 0) {
          bool cancelar = false;
          std::string resposta;
          std::string mensagem = FRespVS.GetParamString("automacao_coleta_mensagem");
          const std::string mascara = FRespVS.GetParamString("automacao_coleta_mascara");
          const std::string tipoTexto = FRespVS.GetParamString("automacao_coleta_tipo");
          const char tipo = tipoTexto.empty() ? ' ' : tipoTexto[0];
          FRespVS.GetParamStrings("automacao_coleta_opcao", opcoes);
          FRespVS.GetParamStrings("automacao_coleta_video_mensagem", extras);
          bool mostraMsgDebito = false, mostraMsgCredito = false;
          // The moment to confirm is recognized by the service's message: one containing
          // SOLICITANDO, or one that is exactly VALOR CANCELAMENTO in any letter case.
          if (FCancelandoTransacao) {
            const std::string maiuscula = UpperCase(mensagem);
            mostraMsgDebito = maiuscula.find("SOLICITANDO") != std::string::npos;
            mostraMsgCredito = maiuscula == "VALOR CANCELAMENTO";
          }
          if (mostraMsgDebito && !mostrouConfirmacao) {
            // The answers are looked up by the number of their question: 3 for the date of the
            // sale, 4 for the document and 5 for the value.
            confirmaCancelamento("Data da Venda: " + respostas.Values("3") + CRLF + "Valor da Venda: " +
                                     respostas.Values("5") + CRLF + "Docto: " + respostas.Values("4") + CRLF + CRLF +
                                     "Confirma o cancelamento desta transação?",
                                 cancelar);
            if (cancelar) mensagem.clear();
          }

          if (opcoes.Count() > 0) {
            // A single option leaves nothing to choose, so it is sent back without asking the
            // operator.
            if (opcoes.Count() == 1) {
              resposta = opcoes[0];
            } else if (opcoes.Count() == 2 && opcoes[0] == "Sim" && opcoes[1] == "Não") {
              const int r = dono.DoExibeMsg(opmYesNo, mensagem);
              if (r == mrYes)
                resposta = "Sim";
              else if (r == mrNo)
                resposta = "Não";
              else
                cancelar = true;
            } else {
              // Starts outside the list, so an event that sets no item counts as a cancellation.
              int item = -1;
              comBloqueioLivre([&] { OnExibeMenu(VexoStr(mensagem), opcoes, extras, item); });
              if (item >= 0 && item < opcoes.Count())
                resposta = opcoes[item];
              else
                cancelar = true;
            }
          } else if (tipo == ' ') {
            // Without options or a type the frame is just a notice: it is shown, and the reply
            // goes back without a value.
            if (!mensagem.empty()) dono.DoExibeMsg(opmExibirMsgOperador, mensagem);
          } else {
            bool digitado = false;
            comBloqueioLivre([&] { OnObtemCampo(VexoStr(mensagem), mascara, tipo, resposta, digitado); });
            // Leaving the field cancels, while entering it empty does not: the reply then simply
            // has no information line.
            cancelar = !digitado;
          }

          const int sequencial = FRespVS.Sequencial();
          // Clear resets IsColeta, so the flag comes after it and before the number, which would
          // otherwise go under the plain field's name. The reply repeats the number of the
          // question.
          FReqVS.Clear();
          FReqVS.IsColeta = true;
          FReqVS.SetSequencial(sequencial);
          if (!resposta.empty()) {
            // A numeric answer goes through a double, so it is sent in the same form as the other
            // values; a text that is no number is sent as 0.
            if (tipo == 'N')
              FReqVS.AddParamDouble("automacao_coleta_informacao", StringToFloatDef(resposta, 0));
            else
              FReqVS.AddParamString("automacao_coleta_informacao", resposta);
            respostas.Add(Format("%d=%s", FReqVS.Sequencial(), resposta));
          }
          // Asked after the answer is recorded, because the text shows the value to cancel, typed
          // under number 7, and before the reply is sent, so a refusal can still go out as retorno
          // 9.
          if (mostraMsgCredito && !mostrouConfirmacao)
            confirmaCancelamento("Data da Venda: " + respostas.Values("3") + CRLF + "Valor da Venda: " +
                                     respostas.Values("5") + CRLF + "Valor a Cancelar: " + respostas.Values("7") +
                                     CRLF + "Docto: " + respostas.Values("4") + CRLF + CRLF +
                                     "Confirma o cancelamento desta transação?",
                                 cancelar);
          FReqVS.SetRetorno(cancelar ? 9 : 0);
          TransmiteCmd();
        }
      },
      [&] {
        // Clear comes first: with IsColeta still true the saved number would be written under the
        // collection's field name.
        FReqVS.Clear();
        FReqVS.SetSequencial(sequencialSalvo);
      });
}

// ------------------------------------------------------------ results

void TVexoTEFDVeSPague::ProcessarResposta() {
  TVexoTEFD& dono = Dono();
  VerificarIniciouRequisicao();
  GravaLog(dono.Name + " ProcessarResposta: " + dono.Req().Header());
  dono.SetEstadoResp(respProcessando);
  // Nothing to print, as after a refused request whose response was left empty: the operator sees
  // the message, if any, and the service is closed.
  if (Resp().QtdLinhasComprovante <= 0) {
    if (!Resp().TextoEspecialOperador.empty()) dono.DoExibeMsg(opmOK, Resp().TextoEspecialOperador);
    FinalizarRequisicao();
    return;
  }
  TVexoTEFDRespostasPendentes& pendentes = dono.RespostasPendentes();
  // The list gets a copy of its own, so that Resp() can be used again, and takes it over through
  // release().
  auto copia = std::make_unique<TVexoTEFDRespVeSPague>();
  copia->Assign(Resp());
  pendentes.Add(copia.release());
  Finalmente(
      [&] {
        if (FCancelandoTransacao) {
          const TVexoTEFDResp& r = Resp();
          dono.CNF(std::string(r.Rede), std::string(r.NSU), std::string(r.Finalizacao),
                   std::string(r.DocumentoVinculado));
        }
        // Undoes what the confirmation in ProcessarColeta turned off, so that later transactions
        // have their backup again.
        Finalmente([&] { ImprimirRelatorio(); }, [&] { SalvarArquivoBackup = true; });
        // Called before the list is cleared, so that the handler still finds the transaction in
        // it.
        if (dono.OnDepoisConfirmarTransacoes) dono.OnDepoisConfirmarTransacoes(pendentes);
      },
      [&] { pendentes.Clear(); });
}

bool TVexoTEFDVeSPague::ProcessarRespostaPagamento(const std::string& IndiceFPG_ECF, double Valor) {
  return RegistrarRespostaPagamento(IndiceFPG_ECF, Valor, "Impressora não responde\r\nDeseja imprimir novamente ?");
}

void TVexoTEFDVeSPague::VerificarTransacoesPendentesClass(bool) {
  char estado;
  try {
    // A printer that cannot give its state counts as O, one of the four states that lead to
    // cancelling the pending transactions below.
    estado = Dono().EstadoECF();
  } catch (const std::exception&) {
    estado = 'O';
  }
  Dono().SetGPAtual(Tipo());
  // Outside N, O, P and V the pending transactions are confirmed and printed. In those four
  // states, if there are backup files, the operator is warned and they are cancelled.
  if (std::string("NOPV").find(estado) == std::string::npos) {
    ConfirmarESolicitarImpressaoTransacoesPendentes();
    return;
  }
  if (!FilesExists(MascaraBackup())) return;
  Dono().DoExibeMsg(opmOK,
                    "Há pelo menos uma transação PENDENTE.\r\nFavor realizar o DESFAZIMENTO no menu Administrativo "
                    "-> pedende.\r\nCancelar o cupom fiscal!");
  CancelarTransacoesPendentesClass();
}

// ------------------------------------------------------------ operations

void TVexoTEFDVeSPague::ATV() {
  // Opening and closing the service is the whole test: no answer or an error raises from either
  // step.
  ServicoIniciar();
  ServicoFinalizar();
}

bool TVexoTEFDVeSPague::ADM() {
  bool resultado = false;
  Finalmente(
      [&] {
        std::string transacao = Trim(TransacaoADM);
        // Without a preset transaction the service is asked for its list and the operator picks
        // one.
        if (transacao.empty()) {
          ServicoIniciar();
          FReqVS.SetServico("consultar");
          TransmiteCmd();
          if (FRespVS.Retorno() == 1) {
            TStringList todas, opcoes;
            FRespVS.GetParamStrings("mensagem", todas);
            for (const std::string& t : todas)
              if (std::string("Cartao|Cheque").find(t.substr(0, 6)) == std::string::npos) opcoes.Add(t);
            opcoes.Sort();
            if (opcoes.Count() > 0) {
              // Entering with a number that is no option: nothing chosen.
              int item = todas.Count();
              TStringList memo;
              Dono().BloquearMouseTeclado(false);
              OnExibeMenu(VexoStr("Escolha a Transação"), opcoes, memo, item);
              if (item >= 0 && item < opcoes.Count()) transacao = opcoes[item];
            }
          }
        }
        if (transacao.empty()) return;
        int status = FazerRequisicao(transacao, "ADM", 0, "", "");
        if (status == 0 || status == 1) status = ContinuarRequisicao(true);
        resultado = status < 2;
        // Runs for a failed status as well: Resp() then has no receipt lines, so it just closes
        // the service.
        ProcessarResposta();
      },
      [&] {
        // Drops the last frames and their number, so the next request counts from 1 again.
        FReqVS.Clear();
        FRespVS.Clear();
      });
  return resultado;
}

bool TVexoTEFDVeSPague::CRT(double Valor, const std::string& IndiceFPG_ECF, const std::string& DocumentoVinculado,
                            int) {
  VerificarTransacaoPagamento(Valor);
  int retorno = FazerRequisicao(TransacaoCRT, "CRT", Valor, DocumentoVinculado, "");
  // Only status 0 leaves something to continue. From 2 up the service is closed and the sale gets
  // false, without a payment registered.
  if (retorno == 0) retorno = ContinuarRequisicao(false);
  if (retorno < 2) return ProcessarRespostaPagamento(IndiceFPG_ECF, Valor);
  FinalizarRequisicao();
  return false;
}

bool TVexoTEFDVeSPague::CHQ(double Valor, const std::string& IndiceFPG_ECF, const std::string& DocumentoVinculado,
                            const std::string&, char, const std::string&, TDateTime, const std::string&,
                            const std::string&, const std::string&, const std::string&, const std::string&,
                            const std::string&, const std::string&, const std::string&) {
  // Value and document are what goes into the request; the cheque's details passed in are not
  // used.
  VerificarTransacaoPagamento(Valor);
  int retorno = FazerRequisicao(TransacaoCHQ, "CHQ", Valor, DocumentoVinculado, "");
  if (retorno == 0) retorno = ContinuarRequisicao(false);
  if (retorno < 2) return ProcessarRespostaPagamento(IndiceFPG_ECF, Valor);
  FinalizarRequisicao();
  return false;
}

bool TVexoTEFDVeSPague::CNC() {
  // The texts are passed on as copies because FazerRequisicao clears Resp() while they are still
  // needed.
  const TVexoTEFDResp& r = Resp();
  return CNC(std::string(r.Rede), std::string(r.NSU), r.DataHoraTransacaoComprovante, r.ValorTotal,
             std::string(r.CodigoAutorizacaoTransacao));
}

bool TVexoTEFDVeSPague::CNC(const std::string&, const std::string& NSU, TDateTime, double Valor,
                            const std::string&) {
  // FazerRequisicao adds this line as it stands, so the quotes are put on here. Without an NSU no
  // line is sent.
  const std::string lista = NSU.empty() ? "" : "transacao_nsu=\"" + Trim(NSU) + "\"";
  int retorno = FazerRequisicao(TransacaoCNC, "CNC", Valor, "", lista);
  if (retorno == 0) retorno = ContinuarRequisicao(true);
  ProcessarResposta();
  return retorno < 2;
}

// Ends a transaction by repeating its request with its own number: ADMINISTRACAO CANCELAR|12 goes
// out as that transaction with sequencial 12, and retorno 0 to confirm or 9 to undo. Retorno and
// number are set after SetServico, which would overwrite them with 1 and the next number. Without
// a bar the number is 0.
void TVexoTEFDVeSPague::Encerrar(const std::string& Finalizacao, int Retorno) {
  const size_t barra = Finalizacao.find('|');
  FReqVS.SetServico("executar");
  FReqVS.AddParamString("transacao", Finalizacao.substr(0, barra));
  FReqVS.SetRetorno(Retorno);
  FReqVS.SetSequencial(barra == std::string::npos ? 0 : StrToIntDef(Trim(Finalizacao.substr(barra + 1)), 0));
  TransmiteCmd();
}

void TVexoTEFDVeSPague::CNF(const std::string&, const std::string&, const std::string& Finalizacao,
                            const std::string&) {
  // An empty Finalizacao means that the service needs no confirmation, and it is just closed.
  if (!Finalizacao.empty()) Encerrar(Finalizacao, 0);
  FinalizarRequisicao();
}

void TVexoTEFDVeSPague::NCN(const std::string&, const std::string& NSU, const std::string& Finalizacao, double Valor,
                            const std::string&) {
  if (Finalizacao.empty()) {
    FinalizarRequisicao();
    return;
  }
  try {
    Encerrar(Finalizacao, 9);
    FinalizarRequisicao();
  } catch (const std::exception&) {
    // The service no longer knows the transaction: settled as a pending one.
    if (FRespVS.Retorno() != 5) throw;
    // Status 5 can still be read because TransmiteCmd fills FRespVS before it raises. Other
    // failures go on to the caller.
    ExecutarTranscaoPendente(NSU, Valor);
  }
}

void TVexoTEFDVeSPague::ExecutarTranscaoPendente(const std::string& NSU, double Valor) {
  const std::string lista = NSU.empty() ? "" : "transacao_nsu=\"" + Trim(NSU) + "\"";
  // Sent by FazerRequisicao as transacao_opcao, so it must be set before that call.
  if (TemPendencias) TransacaoOpcao = "Confirmar";
  int status = FazerRequisicao(TransacaoPendente, "ADM", Valor, "", lista);
  if (status == 0) status = ContinuarRequisicao(true);
  if (TemPendencias) {
    // Lowered before the closing, which may raise, so that the flag does not stay up after a
    // failure.
    TemPendencias = false;
    FinalizarTranscaoPendente();
  } else {
    ProcessarResposta();
  }
}
