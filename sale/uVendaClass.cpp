/*
 * Keeps the one card sale of the program in memory, mirrors it to an INI file and shows it to the
 * TEF routines. CriarVenda makes the object cleared; Ler then fills it from the file and Gravar
 * rewrites the file whole. A new status other than stsLivre and a payment marked through the TEF
 * view are saved at once, while a field changed directly waits in memory for the next Gravar. The
 * TEF view holds no data: it looks the object up at each call and answers with neutral values
 * while there is none.
 */
#include "sale/uVendaClass.h"

#include <algorithm>
#include <cmath>

#include "app/IntegracaoTEF.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/IniFiles.h"
#include "platform/SysUtils.h"

namespace {

// Codes are compared as text: "01" is found, "1" is not.
const std::pair<const char*, const char*> cPagamentos[] = {{"01", "Dinheiro"},          {"02", "Cheque"},
                                                           {"03", "Cartão de Crédito"}, {"04", "Cartão de Débito"},
                                                           {"05", "Carteira Digital"},  {"99", "Outros"}};

// Null until CriarVenda runs, so the functions here test it first. A second CriarVenda destroys
// the object, and pointers taken from VendaDoCartao before it are no longer valid.
std::unique_ptr<TVenda> venda;

// An amount of the file: its exact decimal with the system's decimal
// separator, shortest text ("60,5"), as the file has always held it.
std::string Valor(Currency valor) {
  std::string texto = valor.ToString();
  std::replace(texto.begin(), texto.end(), '.', FormatSettings.DecimalSeparator);
  return texto;
}
// Read exactly; a file written with a longer decimal is taken to the
// ten-thousandth; nothing readable is 0.
Currency LerValor(const TMemIniFile& ini, const std::string& secao, const char* chave) {
  const std::string texto = ini.ReadString(secao, chave, "");
  Currency valor;
  // The exact reading comes first, so an ordinary amount does not pass through a double. The
  // fallback lets in finite numbers only, as infinity or NaN has no Currency value.
  if (Currency::TryFromString(texto, valor)) return valor;
  double longo = 0;
  return TryStrToFloat(texto, longo) && std::isfinite(longo) ? Currency(longo) : Currency();
}
// The caller chooses what an unreadable date becomes: Ler takes the current time for the sale's
// start and 0 for a payment's hour.
TDateTime LerDataHora(const TMemIniFile& ini, const std::string& secao, const char* chave, TDateTime def) {
  TDateTime valor = 0;
  return TryStrToDateTime(ini.ReadString(secao, chave, ""), valor, FormatSettings) ? valor : def;
}

}  // namespace

std::string DescricaoTipoPagamento(const std::string& ATipoPagamento) {
  for (const auto& [codigo, texto] : cPagamentos)
    if (ATipoPagamento == codigo) return texto;
  return "";
}

// Also the constructor's body, so a new payment starts as "01", cash.
void TPagamento::Clear() {
  TipoPagamento = "01";
  ValorPago = 0;
  Hora = 0;
  NSU.clear();
  Rede.clear();
  RedeCNPJ.clear();
  Acrescimo = Desconto = Saque = 0;
  Confirmada = Cancelada = false;
}

// The reference stays valid as the list grows, since the vector moves pointers and not the
// payments; it ends with Clear or when SetObjects replaces that entry.
TPagamento& TListaPagamentos::New() {
  auto p = std::make_unique<TPagamento>();
  p->Hora = Now();
  FItens.push_back(std::move(p));
  return *FItens.back();
}

// Takes ownership and returns the index given: with two payments held, the new one is 2. Obj must
// not be null, as the searches and TotalPago dereference each entry.
int TListaPagamentos::Add(std::unique_ptr<TPagamento> Obj) {
  FItens.push_back(std::move(Obj));
  return Count() - 1;
}

// Index goes from 0 to Count(), which appends. Unlike Objects, it is not range-checked.
void TListaPagamentos::Insert(int Index, std::unique_ptr<TPagamento> Obj) {
  FItens.insert(FItens.begin() + Index, std::move(Obj));
}

// The flags take no part in the match: a payment already confirmed or cancelled is still found.
TPagamento* TListaPagamentos::AcharPagamento(const std::string& ARede, const std::string& ANSU, Currency AValor) {
  for (auto& p : FItens)
    if (p->Rede == ARede && p->NSU == ANSU && p->ValorPago == AValor) return p.get();
  return nullptr;
}

// Marks the payment in memory only; saving is left to the caller, as Marca does.
bool TListaPagamentos::ConfirmarPagamento(const std::string& ARede, const std::string& ANSU, Currency AValor) {
  TPagamento* p = AcharPagamento(ARede, ANSU, AValor);
  if (p) p->Confirmada = true;
  return p != nullptr;
}

bool TListaPagamentos::CancelarPagamento(const std::string& ARede, const std::string& ANSU, Currency AValor) {
  TPagamento* p = AcharPagamento(ARede, ANSU, AValor);
  if (p) p->Cancelada = true;
  return p != nullptr;
}

Currency TListaPagamentos::TotalPago() const {
  // Rounded once, after the sum: two payments of 0.125 give 0.25, where rounding each would give
  // 0.24.
  Currency total;
  for (const auto& p : FItens)
    if (!p->Cancelada) total += p->ValorPago;
  // Cents, an exact half to the even cent.
  return RoundABNT(total, 2);
}

// The saved operation is still only in the file: a Gravar before Ler would replace it with zeros.
TVenda::TVenda(std::string ArqVenda) : FArqVenda(std::move(ArqVenda)) { Clear(); }

void TVenda::Clear() {
  NumOperacao = 0;
  Status = stsLivre;
  DHInicio = 0;
  ValorInicial = TotalAcrescimo = TotalDesconto = 0;
  FPagamentos.Clear();
}

// Gravar and Ler share these names: 0 gives "Pagto000" and 12 gives "Pagto012".
std::string TVenda::SecPag(int I) { return "Pagto" + FormatFloat("000", I); }

void TVenda::Gravar() {
  TMemIniFile ini(FArqVenda);
  // Drops what was loaded from the old file. Otherwise a sale saved with three payments and then
  // with two would keep "Pagto002", and Ler would bring the third back.
  ini.Clear();
  ini.WriteInteger("Venda", "NumOperacao", NumOperacao);
  ini.WriteString("Venda", "DHInicio", DateTimeToStr(DHInicio));
  ini.WriteInteger("Venda", "Status", Status);
  ini.WriteString("Valores", "ValorInicial", Valor(ValorInicial));
  ini.WriteString("Valores", "TotalAcrescimo", Valor(TotalAcrescimo));
  ini.WriteString("Valores", "TotalDesconto", Valor(TotalDesconto));
  for (int i = 0; i < FPagamentos.Count(); ++i) {
    const TPagamento& p = FPagamentos.Objects(i);
    const std::string s = SecPag(i);
    ini.WriteString(s, "TipoPagamento", p.TipoPagamento);
    ini.WriteString(s, "Valor", Valor(p.ValorPago));
    ini.WriteString(s, "Hora", DateTimeToStr(p.Hora));
    ini.WriteString(s, "NSU", p.NSU);
    ini.WriteString(s, "Rede", p.Rede);
    ini.WriteString(s, "RedeCNPJ", p.RedeCNPJ);
    ini.WriteString(s, "Acrescimo", Valor(p.Acrescimo));
    ini.WriteString(s, "Desconto", Valor(p.Desconto));
    ini.WriteString(s, "Saque", Valor(p.Saque));
    ini.WriteString(s, "Confirmada", p.Confirmada ? "1" : "0");
    ini.WriteString(s, "Cancelada", p.Cancelada ? "1" : "0");
  }
  // The writes above change the copy in memory; this one puts it on disk.
  ini.UpdateFile();
}

void TVenda::Ler() {
  Clear();
  const TMemIniFile ini(FArqVenda);
  NumOperacao = ini.ReadInteger("Venda", "NumOperacao", 0);
  DHInicio = LerDataHora(ini, "Venda", "DHInicio", Now());
  const int status = ini.ReadInteger("Venda", "Status", 0);
  // Checked before the cast, so that a stray number in the file becomes stsLivre and not a status
  // outside the enumeration.
  Status = status >= stsLivre && status <= stsFinalizada ? static_cast<TStatusVenda>(status) : stsLivre;
  ValorInicial = LerValor(ini, "Valores", "ValorInicial");
  TotalAcrescimo = LerValor(ini, "Valores", "TotalAcrescimo");
  TotalDesconto = LerValor(ini, "Valores", "TotalDesconto");
  // Stops at the first gap: with "Pagto000" and "Pagto002" only the first is read. Gravar numbers
  // them without gaps.
  for (int i = 0; ini.SectionExists(SecPag(i)); ++i) {
    const std::string s = SecPag(i);
    auto p = std::make_unique<TPagamento>();
    // A missing type becomes "99", others, and so is not taken for the "01", cash, of a fresh
    // payment.
    p->TipoPagamento = ini.ReadString(s, "TipoPagamento", "99");
    p->ValorPago = LerValor(ini, s, "Valor");
    p->Hora = LerDataHora(ini, s, "Hora", 0);
    p->NSU = ini.ReadString(s, "NSU", "");
    p->Rede = ini.ReadString(s, "Rede", "");
    p->RedeCNPJ = ini.ReadString(s, "RedeCNPJ", "");
    p->Acrescimo = LerValor(ini, s, "Acrescimo");
    p->Desconto = LerValor(ini, s, "Desconto");
    p->Saque = LerValor(ini, s, "Saque");
    // Anything but "1" is false, so a payment with its flags missing counts as pending.
    p->Confirmada = ini.ReadString(s, "Confirmada", "0") == "1";
    p->Cancelada = ini.ReadString(s, "Cancelada", "0") == "1";
    FPagamentos.Add(std::move(p));
  }
}

void CriarVenda(const std::string& ArqVenda) { venda = std::make_unique<TVenda>(ArqVenda); }
TVenda* VendaDoCartao() { return venda.get(); }

// Does nothing without an object. A return to stsLivre stays in memory, and the file holds the
// earlier status until the next Gravar.
void SetStatusVenda(TStatusVenda AValue) {
  if (!venda || venda->Status == AValue) return;
  venda->Status = AValue;
  if (AValue != stsLivre) venda->Gravar();
}

// ============================================================ the sale object as the TEF routines see it

namespace {

// The sale object (FVenda) as the TEF routines read and change it; every
// change of a payment is saved at once, so that a restarted till knows what
// the card host holds.
class TVendaTEFPrincipal : public TVendaTEF {
public:
  TStatusVenda GetStatusVenda() const override { return VendaDoCartao() ? VendaDoCartao()->Status : stsLivre; }
  // The leading :: picks the free function; without it the method would call itself without end.
  void SetStatusVenda(TStatusVenda AValue) override { ::SetStatusVenda(AValue); }
  int NumOperacao() const override { return VendaDoCartao() ? VendaDoCartao()->NumOperacao : 0; }
  TDateTime DHInicio() const override { return VendaDoCartao() ? VendaDoCartao()->DHInicio : 0; }
  Currency ValorInicial() const override { return VendaDoCartao() ? VendaDoCartao()->ValorInicial : Currency(); }
  Currency TotalDesconto() const override { return VendaDoCartao() ? VendaDoCartao()->TotalDesconto : Currency(); }
  Currency TotalAcrescimo() const override { return VendaDoCartao() ? VendaDoCartao()->TotalAcrescimo : Currency(); }
  Currency TotalVenda() const override { return VendaDoCartao() ? VendaDoCartao()->TotalVenda() : Currency(); }
  Currency TotalPago() const override { return VendaDoCartao() ? VendaDoCartao()->TotalPago() : Currency(); }
  Currency Troco() const override { return VendaDoCartao() ? VendaDoCartao()->Troco() : Currency(); }
  // A copy: changing it does not touch the sale. Marks go through ConfirmarPagamento and
  // CancelarPagamento.
  std::vector<TPagamentoTEF> Pagamentos() const override {
    std::vector<TPagamentoTEF> pagamentos;
    if (!VendaDoCartao()) return pagamentos;
    const TListaPagamentos& lista = VendaDoCartao()->Pagamentos();
    for (int i = 0; i < lista.Count(); ++i) {
      const TPagamento& p = lista.Objects(i);
      pagamentos.push_back({p.TipoPagamento, p.ValorPago, p.Rede, p.Cancelada});
    }
    return pagamentos;
  }
  bool ConfirmarPagamento(const std::string& Rede, const std::string& NSU, Currency Valor) override {
    return Marca(Rede, NSU, Valor, true);
  }
  bool CancelarPagamento(const std::string& Rede, const std::string& NSU, Currency Valor) override {
    return Marca(Rede, NSU, Valor, false);
  }
  std::string DescricaoTipoPagamento(const std::string& Codigo) const override { return ::DescricaoTipoPagamento(Codigo); }

private:
  // Saves only when a payment matched. If Gravar raises, the mark is already set in memory.
  static bool Marca(const std::string& Rede, const std::string& NSU, Currency Valor, bool confirmado) {
    if (!VendaDoCartao()) return false;
    TListaPagamentos& lista = VendaDoCartao()->Pagamentos();
    const bool achou = confirmado ? lista.ConfirmarPagamento(Rede, NSU, Valor) : lista.CancelarPagamento(Rede, NSU, Valor);
    if (achou) VendaDoCartao()->Gravar();
    return achou;
  }
};

// Static, so the address given to the TEF routines stays good while the program runs.
TVendaTEFPrincipal vendaTEF;

}  // namespace

void RegistraVendaTEF() { IntegracaoTEF().SetVenda(&vendaTEF); }

// The payment type is not looked at: any entry with both flags false counts.
bool PagamentosCartaoPendentes() {
  if (!VendaDoCartao()) return false;
  const TListaPagamentos& lista = VendaDoCartao()->Pagamentos();
  for (int i = 0; i < lista.Count(); ++i)
    if (!lista.Objects(i).Confirmada && !lista.Objects(i).Cancelada) return true;
  return false;
}
