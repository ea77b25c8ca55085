// What the imports of back-office documents into the sale share: the
// back-office connection with the cashier's retry question, a document
// taken by one till only (two tills never charge it both), the rows of a
// document registered in the open sale as the keyboard registers an item,
// and the document closed or cancelled when its sale ends.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/OrdemServico.h"
#include "platform/Variants.h"

class TConnection;
class TfrmVenda;

// An item row of a back-office document (pre-sale, quote, service order) as
// the sale takes it: product, unit, tax, barcode, quantity, unit price,
// total, discount and surcharge as the back office wrote them.
using TItemRetaguarda = TItemOrdemServico;

// The back office connected (a connection closed after an earlier use is
// opened again), asking the cashier after each failure whether to try
// again: `pergunta(erro)` when given, else the plain question (Yes/No, title
// "Erro", stop icon); No gives up, and a back office that keeps failing
// stops asking after a few tries. True when connected.
bool ConectaRetaguardaPerguntando(const std::function<std::string(const std::string& erro)>& pergunta = {});

// The question of the pre-sale import, with the connection's error, which
// the service-order and tab imports ask too.
std::string PerguntaConexaoPreVenda(const std::string& erro);

// The back-office connection, opened again from the till's settings when
// it was closed (raises when it cannot be opened).
TConnection& Retaguarda();

// One statement sets `coluna` of the row `codigo` of `tabela` to `para`
// only while it still holds `de`: true when this till changed it, false
// when someone else changed it first (another till took the document). The
// names come from code and are checked as identifiers.
bool MudaSeAinda(TConnection& servidor, const std::string& tabela, const std::string& coluna,
                 const std::string& codigo, const Variant& de, const Variant& para);

// The rows registered in the open sale one by one through the sale
// screen's item entry (the item buffer and Registra_Item), pending events
// run after each; `depois` is called after each row. The number of rows the
// sale took (a row it refused shows its refusal on the screen and is
// logged).
int RegistraItensRetaguarda(TfrmVenda& venda, const std::vector<TItemRetaguarda>& itens,
                            const std::function<void()>& depois = {});

// The back-office document the open sale came from (bLanca_pre_venda,
// bLanca_OS), once the sale ends: confirmed, the pre-sale concluded and
// the service order "FECHADA"; given up, the pre-sale cancelled and the
// service order "CANCELADA". The flags are cleared; back-office failures
// are logged.
void EncerraDocumentoImportado(bool vendaCancelada);
