/*
 * Keeps a TEF answer as text lines of the form "id-sequence = value" and turns them into typed
 * fields and back. A file is decoded to UTF-8, its lines go into a sorted list without repeats,
 * and the response then derives its properties from them through ConteudoToProperty. Lookups go
 * through one line object held by the record file, so each read replaces the result of the one
 * before. The program's own data travels in the same lines under code 899, and the pending lists
 * add up the resulting fields.
 */
#include "tef/VexoTEFComum.h"

#include <algorithm>

#include "fiscal/base/VexoUtil.h"
#include "platform/CodePages.h"

// Sempre runs once on either path. When Trabalho throws, an exception from Sempre is swallowed so
// that the caller still receives the first one; when Trabalho succeeds, an exception from Sempre
// reaches the caller.
void Finalmente(const std::function<void()>& Trabalho, const std::function<void()>& Sempre) {
  try {
    Trabalho();
  } catch (...) {
    try {
      Sempre();
    } catch (...) {
    }
    throw;
  }
  Sempre();
}

// Pads to three digits without cutting longer codes: 1 and 0 give "001-000", while 1234 and 5 give
// "1234-005".
std::string NomeCampo(int Identificacao, int Sequencia) {
  std::string id = std::to_string(Identificacao);
  if (id.size() < 3) id.insert(0, 3 - id.size(), '0');
  return id + "-" + IntToStrZero(Sequencia, 3);
}

std::string AjustaLinhaImagemComprovante(std::string ALinha) {
  if (!ALinha.empty() && ALinha.front() == '"') ALinha.erase(0, 1);
  if (!ALinha.empty() && ALinha.back() == '"') ALinha.pop_back();
  return ALinha;
}

// ============================================================ line

void TVexoTEFLinha::SetLinha(const std::string& AValue) {
  if (AValue == FLinha) return;
  FLinha = AValue;
  // The blank appended lets "001-000 =" (nothing after the sign) be a field.
  const size_t p = (AValue + " ").find(" = ");
  if (p == std::string::npos) {
    FChave.clear();
    FInformacao.SetAsString("");
    FIdentificacao = FSequencia = 0;
    return;
  }
  FChave = AValue.substr(0, p);
  FInformacao.SetAsString(p + 3 <= AValue.size() ? AValue.substr(p + 3) : "");
  // The "-" is taken at the fourth character at least (1-based).
  const size_t traco = FChave.find('-');
  // For "899-100" pos is 4: the code is the three characters before the dash and the sequence
  // starts right after it. For "1234-005" pos is 5, so longer codes also parse. A key without a
  // dash has its first three characters read as the code.
  const size_t pos = std::max<size_t>(traco == std::string::npos ? 0 : traco + 1, 4);
  FIdentificacao = StrToIntDef(FChave.substr(0, pos - 1), 0);
  // The bound check keeps substr inside the key; a key that ends at the dash gets sequence 0.
  FSequencia = pos < FChave.size() ? StrToIntDef(FChave.substr(pos, 3), 0) : 0;
}

// ============================================================ record file

TVexoTEFArquivo::TVexoTEFArquivo() {
  FConteudo.CaseSensitive = true;
  // Sorted together with dupIgnore makes Add drop a line already present; lines that share a key
  // but differ in value both stay.
  FConteudo.SetSorted(true);
  FConteudo.Duplicates = TDuplicates::dupIgnore;
}

void TVexoTEFArquivo::GravaInformacao(const std::string& Chave, const std::string& Informacao) {
  // Every line of the key goes: a file that repeats a key holds it once
  // after, and a value replaced (a card number masked) leaves no copy.
  const std::string prefixo = Chave + " = ";
  // Runs from the end because Delete shifts the later lines down.
  for (int i = FConteudo.Count() - 1; i >= 0; --i)
    if (StartsStr(prefixo, FConteudo[i])) FConteudo.Delete(i);
  // An empty value therefore removes the field instead of storing a blank one.
  if (!Informacao.empty()) FConteudo.Add(prefixo + Informacao);
}

void TVexoTEFArquivo::GravaInformacao(int Identificacao, int Sequencia, const std::string& Informacao) {
  GravaInformacao(NomeCampo(Identificacao, Sequencia), Informacao);
}

void TVexoTEFArquivo::GravaInformacao(int Identificacao, int Sequencia, const TVexoInformacao& Informacao) {
  GravaInformacao(Identificacao, Sequencia, Informacao.GetAsString());
}

int TVexoTEFArquivo::AchaLinha(int Identificacao, int Sequencia) const {
  // Including " = " in the prefix makes the whole key match, not just its beginning.
  const std::string prefixo = NomeCampo(Identificacao, Sequencia) + " = ";
  for (int i = 0; i < FConteudo.Count(); ++i)
    if (StartsStr(prefixo, FConteudo[i])) return i;
  return -1;
}

// A missing field reads as a single blank, not as an error. The reference points at the shared
// FLinha, so copy what is needed before the next LeLinha, LeInformacao or Linha call.
TVexoTEFLinha& TVexoTEFArquivo::LeLinha(int Identificacao, int Sequencia) {
  const int i = AchaLinha(Identificacao, Sequencia);
  FLinha.SetLinha(i >= 0 ? FConteudo[i] : NomeCampo(Identificacao, Sequencia) + " =  ");
  return FLinha;
}

TVexoInformacao& TVexoTEFArquivo::LeInformacao(int Identificacao, int Sequencia) {
  return LeLinha(Identificacao, Sequencia).Informacao();
}

TVexoTEFLinha& TVexoTEFArquivo::Linha(int Index) {
  FLinha.SetLinha(FConteudo.Strings(Index));
  return FLinha;
}

void TVexoTEFArquivo::GravarArquivo(const std::string& NomeArquivo, bool DoFlushToDisk) const {
  // The lines as the file carries them (Windows-1252: a character it has not
  // is written as "?"), in the order and without the repeats the file read
  // back has: read and written again, it gives the same bytes.
  std::vector<std::string> linhas;
  for (const std::string& linha : FConteudo) linhas.push_back(AnsiToUtf8(Utf8ToAnsi(linha)));
  // Sorted again because the conversion to "?" can change the order and make two lines equal;
  // unique only removes neighbours.
  std::stable_sort(linhas.begin(), linhas.end());
  linhas.erase(std::unique(linhas.begin(), linhas.end()), linhas.end());
  std::string texto;
  for (const std::string& linha : linhas) texto += linha + "\r\n";
  WriteToTXT(NomeArquivo, Utf8ToAnsi(texto), false, false, false);
  if (DoFlushToDisk) FlushFileToDisk(NomeArquivo);
}

void TVexoTEFArquivo::LeArquivo(const std::string& NomeArquivo) {
  // The old lines go before the file is read, so a missing file raises with the record already
  // empty.
  FConteudo.Clear();
  TStringList linhas;
  linhas.SetText(LerTextoArquivoTEF(NomeArquivo));
  for (const std::string& linha : linhas) FConteudo.Add(linha);
}

std::string LerTextoArquivoTEF(const std::string& NomeArquivo) {
  if (!FileExists(NomeArquivo)) throw EVexoTEFArquivo(Format("Arquivo: %s não encontrado", NomeArquivo));
  std::string bytes = ReadFileBytes(NomeArquivo);
  const bool assinatura = StartsStr("\xEF\xBB\xBF", bytes);
  if (assinatura) bytes.erase(0, 3);
  // Without a signature, valid UTF-8 is accepted only if it survives a round trip through
  // Windows-1252. Bytes C3 A9 pass as "é"; a lone E9 is not valid UTF-8 and is converted from
  // Windows-1252.
  if (IsValidUtf8(bytes) && (assinatura || AnsiToUtf8(Utf8ToAnsi(bytes)) == bytes)) return bytes;
  return AnsiToUtf8(bytes);
}

// ============================================================ repeated lines

void TVexoTEFSequencias::Guardar(TVexoTEFLinha& ALinha) {
  // The sequence is the index itself, so slot 0 stays unused. Sequences outside 1 to CMaxSequencia
  // are ignored, and a repeated one replaces the earlier value.
  const int s = ALinha.Sequencia();
  if (s < 1 || s > CMaxSequencia) return;
  if (static_cast<int>(FValores.size()) <= s) FValores.resize(static_cast<size_t>(s) + 1);
  FValores[static_cast<size_t>(s)] = ALinha.Informacao().GetAsString();
}

TVexoInformacao TVexoTEFSequencias::Valor(int Sequencia) const {
  TVexoInformacao info;
  const bool presente = Sequencia > 0 && Sequencia < static_cast<int>(FValores.size()) &&
                        FValores[static_cast<size_t>(Sequencia)].has_value();
  // An absent sequence gives one blank, the same as a missing field in LeLinha.
  info.SetAsString(presente ? *FValores[static_cast<size_t>(Sequencia)] : std::string(" "));
  return info;
}

// ============================================================ lists of sub-records

void TVexoTEFRespParcelas::Assign(const TVexoTEFRespParcelas& Source) {
  // Records are cloned, so the two lists share no pointers.
  Clear();
  for (const TVexoTEFRespParcela* p : Source) Add(new TVexoTEFRespParcela(*p));
}

void TVexoTEFRespListaCB::Assign(const TVexoTEFRespListaCB& Source) {
  Clear();
  for (const TVexoTEFRespCB* cb : Source) Add(new TVexoTEFRespCB(*cb));
  TotalTitulos = Source.TotalTitulos;
  TotalTitulosNaoPago = Source.TotalTitulosNaoPago;
}

// ============================================================ response

void TVexoTEFResp::SetArqBackup(const std::string& AValue) { FArqBackup = Trim(AValue); }

void TVexoTEFResp::SetCNFEnviado(bool AValue) {
  FCNFEnviado = AValue;
  Conteudo.GravaInformacao(899, 1, AValue ? "S" : "N");
}

void TVexoTEFResp::Clear() {
  static_cast<TVexoTEFRespCampos&>(*this) = TVexoTEFRespCampos();
  Conteudo.Clear();
  CorrespBancarios.Clear();
  CorrespBancarios.TotalTitulos = CorrespBancarios.TotalTitulosNaoPago = 0;
  Parcelas.Clear();
}

void TVexoTEFResp::Assign(const TVexoTEFResp& Source) {
  // Self-assignment must stop here, since the list copies below clear their target before reading
  // the source.
  if (&Source == this) return;
  Conteudo.Conteudo().Assign(Source.Conteudo.Conteudo());
  static_cast<TVexoTEFRespCampos&>(*this) = Source;
  CorrespBancarios.Assign(Source.CorrespBancarios);
  Parcelas.Assign(Source.Parcelas);
  ConteudoToProperty();
}

void TVexoTEFResp::LeArquivo(const std::string& NomeArquivo) {
  Clear();
  Conteudo.LeArquivo(NomeArquivo);
  ConteudoToProperty();
}

void TVexoTEFResp::ProcessarTipoInterno(TVexoTEFLinha& ALinha) {
  if (ALinha.Identificacao() != 899) return;
  const TVexoInformacao& info = ALinha.Informacao();
  switch (ALinha.Sequencia()) {
    case 1: FCNFEnviado = UpperCase(info.GetAsString()) == "S"; break;
    case 100: Header = info.GetAsString(); break;
    case 101: ID = info.GetAsInteger(); break;
    case 102: DocumentoVinculado = info.GetAsString(); break;
    // Added to what ValorTotal already holds, whereas the other cases replace their field.
    case 103: ValorTotal += info.GetAsFloat(); break;
    case 104: Rede = info.GetAsString(); break;
    case 500: IdPagamento = info.GetAsInteger(); break;
    case 501: IdRespostaFiscal = info.GetAsInteger(); break;
    case 502: SerialPOS = info.GetAsString(); break;
    case 503: Estabelecimento = info.GetAsString(); break;
    default: break;
  }
}

// ============================================================ pending lists

double TVexoTEFRespostasPendentes::TotalPago() const {
  double total = 0;
  // Cash withdrawn is not payment: 100.00 with a Saque of 20.00 counts as 80.00. Rounding to cents
  // happens once, on the sum.
  for (const TVexoTEFResp* r : *this) total += r->ValorTotal - r->Saque;
  return static_cast<double>(SimpleRoundToEX(total, -2));
}

double TVexoTEFRespostasPendentes::TotalDesconto() const {
  double total = 0;
  for (const TVexoTEFResp* r : *this) total += r->Desconto;
  // The sign is turned: discounts of 5.00 and 2.50 return -7.50.
  return static_cast<double>(SimpleRoundToEX(-total, -2));
}
