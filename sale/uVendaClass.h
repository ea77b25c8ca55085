// TVenda: the card-payment operation of the sale being paid (operation
// number, start, status, amounts and the payments with their card data),
// kept in "venda.ini" so that the operation numbering goes on across sales
// and restarts. It holds no items: those live on the sale screen.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/Estado.h"
#include "platform/Currency.h"
#include "platform/DateUtils.h"


// The text of a payment type code ("01" cash ... "99" others); empty for an
// unknown code (exact comparison).
std::string DescricaoTipoPagamento(const std::string& ATipoPagamento);

class TPagamento {
public:
  TPagamento() { Clear(); }
  void Clear();

  std::string TipoPagamento;
  Currency ValorPago = 0;
  TDateTime Hora = 0;
  std::string NSU;
  std::string Rede;
  std::string RedeCNPJ;
  Currency Acrescimo = 0;
  Currency Desconto = 0;
  Currency Saque = 0;
  bool Confirmada = false;
  bool Cancelada = false;
};

class TListaPagamentos {
public:
  int Count() const { return static_cast<int>(FItens.size()); }
  TPagamento& Objects(int Index) { return *FItens.at(Index); }
  const TPagamento& Objects(int Index) const { return *FItens.at(Index); }
  void SetObjects(int Index, std::unique_ptr<TPagamento> Obj) { FItens.at(Index) = std::move(Obj); }

  // A cleared payment stamped with the current time, appended.
  TPagamento& New();
  int Add(std::unique_ptr<TPagamento> Obj);
  void Insert(int Index, std::unique_ptr<TPagamento> Obj);
  void Clear() { FItens.clear(); }

  // The first payment of that network, NSU and amount; null when none.
  TPagamento* AcharPagamento(const std::string& ARede, const std::string& ANSU, Currency AValor);
  bool ConfirmarPagamento(const std::string& ARede, const std::string& ANSU, Currency AValor);
  bool CancelarPagamento(const std::string& ARede, const std::string& ANSU, Currency AValor);
  // Sum of the payments not cancelled, rounded to cents with ties to even.
  Currency TotalPago() const;

private:
  std::vector<std::unique_ptr<TPagamento>> FItens;
};

class TVenda {
public:
  // Does not read the file.
  explicit TVenda(std::string ArqVenda);

  void Clear();
  // Replaces the whole file with the object; raises when it cannot be written.
  void Gravar();
  // Clear, then the object as the file holds it (defaults for what is
  // missing or unreadable).
  void Ler();

  const std::string& ArqVenda() const { return FArqVenda; }
  TDateTime DHInicio = 0;
  int NumOperacao = 0;
  TStatusVenda Status = stsLivre;
  Currency ValorInicial = 0;
  Currency TotalAcrescimo = 0;
  Currency TotalDesconto = 0;
  TListaPagamentos& Pagamentos() { return FPagamentos; }
  const TListaPagamentos& Pagamentos() const { return FPagamentos; }

  Currency TotalVenda() const { return ValorInicial - TotalDesconto + TotalAcrescimo; }
  Currency TotalPago() const { return FPagamentos.TotalPago(); }
  Currency Troco() const { return TotalPago() - TotalVenda(); }

private:
  static std::string SecPag(int I);
  std::string FArqVenda;
  TListaPagamentos FPagamentos;
};

// The one card sale object of the program (VendaDoCartao), made when
// the main window is created, and its status property: a change to a status
// other than stsLivre is saved at once; the status already held saves nothing.
void CriarVenda(const std::string& ArqVenda);
TVenda* VendaDoCartao();
void SetStatusVenda(TStatusVenda AValue);

// The sale object registered with the TEF routines, at the program's start;
// whether it holds a card payment neither confirmed nor cancelled.
void RegistraVendaTEF();
bool PagamentosCartaoPendentes();
