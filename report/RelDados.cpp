/*
 * Keeps report tables in memory as rows of variant cells, one cell per field, addressed by field
 * index. Writers look the field up by name, check its declared type and fill the last row, so a
 * row must be appended before anything is set. Readers take a row number and give a neutral value
 * for a cell that is unset, out of range or of another type, but an unknown field name raises
 * ERelatorio.
 */
#include "report/RelDados.h"

#include "platform/SysUtils.h"
#include "platform/Utf8.h"

// Steps over whole code points, so a multibyte character is not split. A decoded length of 0 still
// advances one byte, which keeps the loop from stalling; a count of 0 or less gives empty text.
std::string RelCortarTexto(std::string_view Texto, int Caracteres) {
  size_t pos = 0;
  for (int n = 0; n < Caracteres && pos < Texto.size(); ++n) {
    char32_t cp;
    size_t len = Utf8Decode(Texto, pos, cp);
    pos += len ? len : 1;
  }
  return std::string(Texto.substr(0, pos));
}

// Old rows have one cell per old field and would not match the new indexes, so they go.
void TRelDataSet::DefinirCampos(std::vector<TRelCampo> Campos) {
  FCampos = std::move(Campos);
  Limpar();
}

// With two fields of the same name the first one is found.
int TRelDataSet::IndiceCampo(std::string_view Campo) const {
  for (size_t i = 0; i < FCampos.size(); ++i)
    if (SameText(FCampos[i].Nome, Campo)) return static_cast<int>(i);
  return -1;
}

void TRelDataSet::Limpar() {
  FLinhas.clear();
  FLinhaAtual = 0;
}

// One cell per field, each starting as monostate, the unset value.
void TRelDataSet::Acrescentar() { FLinhas.emplace_back(FCampos.size()); }

void TRelDataSet::RemoverUltima() {
  if (!FLinhas.empty()) FLinhas.pop_back();
}

int TRelDataSet::CampoObrigatorio(std::string_view Campo, TRelTipoCampo Tipo) const {
  const int i = IndiceCampo(Campo);
  if (i < 0) throw ERelatorio("Campo " + FNome + "." + std::string(Campo) + " não existe");
  if (FCampos[i].Tipo != Tipo) throw ERelatorio("Campo " + FNome + "." + std::string(Campo) + " é de outro tipo");
  return i;
}

// The index is not checked here: callers pass one that CampoObrigatorio returned.
TRelValor& TRelDataSet::Celula(int Campo) {
  if (FLinhas.empty()) throw ERelatorio("Tabela " + FNome + " sem linha para preencher");
  return FLinhas.back()[Campo];
}

void TRelDataSet::SetTexto(std::string_view Campo, std::string_view Valor) {
  const int i = CampoObrigatorio(Campo, TRelTipoCampo::Texto);
  const int tamanho = FCampos[i].Tamanho;
  Celula(i) = tamanho > 0 ? RelCortarTexto(Valor, tamanho) : std::string(Valor);
}

void TRelDataSet::SetFloat(std::string_view Campo, double Valor) {
  Celula(CampoObrigatorio(Campo, TRelTipoCampo::Float)) = Valor;
}

void TRelDataSet::SetCurrency(std::string_view Campo, Currency Valor) { SetFloat(Campo, Valor.ToDouble()); }

void TRelDataSet::SetInteiro(std::string_view Campo, int64_t Valor) {
  Celula(CampoObrigatorio(Campo, TRelTipoCampo::Inteiro)) = Valor;
}

void TRelDataSet::SetBooleano(std::string_view Campo, bool Valor) {
  Celula(CampoObrigatorio(Campo, TRelTipoCampo::Booleano)) = Valor;
}

void TRelDataSet::SetDataHora(std::string_view Campo, double Dias) {
  // The wrapper keeps a date apart from a plain double in the variant, so Float does not read it
  // as a number.
  Celula(CampoObrigatorio(Campo, TRelTipoCampo::DataHora)) = TRelDataHora{Dias};
}

void TRelDataSet::SetBlob(std::string_view Campo, std::string Bytes) {
  Celula(CampoObrigatorio(Campo, TRelTipoCampo::Blob)) = std::move(Bytes);
}

void TRelDataSet::SetImagem(std::string_view Campo, const QImage& Imagem) {
  Celula(CampoObrigatorio(Campo, TRelTipoCampo::Imagem)) = Imagem;
}

const TRelValor& TRelDataSet::Valor(int Linha, int Campo) const {
  // Static, so the reference handed out for a missing cell stays valid after the call.
  static const TRelValor vazio;
  if (Linha < 0 || Linha >= Linhas() || Campo < 0 || Campo >= static_cast<int>(FCampos.size())) return vazio;
  return FLinhas[Linha][Campo];
}

const TRelValor& TRelDataSet::ValorDe(std::string_view Campo, int Linha) const {
  const int i = IndiceCampo(Campo);
  if (i < 0) throw ERelatorio("Campo " + FNome + "." + std::string(Campo) + " não existe");
  return Valor(Linha, i);
}

// Blobs are held as std::string too, so this also returns the bytes of a blob field.
std::string TRelDataSet::Texto(std::string_view Campo, int Linha) const {
  const TRelValor& v = ValorDe(Campo, Linha);
  return std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : std::string();
}

double TRelDataSet::Float(std::string_view Campo, int Linha) const {
  const TRelValor& v = ValorDe(Campo, Linha);
  return std::holds_alternative<double>(v) ? std::get<double>(v) : 0.0;
}

int64_t TRelDataSet::Inteiro(std::string_view Campo, int Linha) const {
  const TRelValor& v = ValorDe(Campo, Linha);
  return std::holds_alternative<int64_t>(v) ? std::get<int64_t>(v) : 0;
}

bool TRelDataSet::Booleano(std::string_view Campo, int Linha) const {
  const TRelValor& v = ValorDe(Campo, Linha);
  return std::holds_alternative<bool>(v) && std::get<bool>(v);
}

double TRelDataSet::DataHora(std::string_view Campo, int Linha) const {
  const TRelValor& v = ValorDe(Campo, Linha);
  return std::holds_alternative<TRelDataHora>(v) ? std::get<TRelDataHora>(v).Dias : 0.0;
}
