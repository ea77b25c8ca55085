// A till that issues documents, for the confirmation's tests: a complete
// shop (the test certificates' company, in São Paulo), products with their
// tax data, the document folders and templates in the till folder, and, as
// each test asks, the fake tax authority (NFC-e), the emulated SAT library
// or the fake PayGo Web library. And the cashier's steps of a sale.
#pragma once

#include <memory>
#include <string>

#include "Caixa.h"

namespace fake {
class SefazNFe;
class PGWebFalsa;
}  // namespace fake

class TfrmVenda;

// Before Inicia: the shop, its products, the folders and templates; the
// till issues non-fiscal receipts (the NFC-e instance with ATIVA_N_FISCAL 0,
// as a new till does).
void PreparaLoja(TCaixa& caixa);
// The NFC-e at the fake authority: the certificate in the till's store, the
// official schemas, the authority's CA and its services table, homologation
// in São Paulo, the next number 41.
void PreparaNFCe(TCaixa& caixa, fake::SefazNFe& sefaz);
// How many NFC-e the fake tax authority was asked to authorise.
int AutorizacoesPedidas(fake::SefazNFe& sefaz);
// The CF-e through the emulated SAT library; a setting of that library
// ("modo": "rejeitar", "resposta-corrompida"...).
void PreparaSAT(TCaixa& caixa);
void ConfiguraEmuladorSAT(const std::string& chave, const std::string& valor);
// The emulated SAT's journal of calls, one a line ("EnviarDadosVenda|...").
std::string DiarioEmuladorSAT();
// How many lines of a journal start with `chamada` + "|".
int Chamadas(const std::string& diario, const std::string& chamada);
// Card payments through the fake PayGo Web library in the till's "TEF/PGWeb".
void PreparaTEF(TCaixa& caixa);
// After Inicia: the till's TEF set to that folder, its receipts taken by
// the test instead of a printer, no pauses.
void LigaTEF(TCaixa& caixa);

// The folder of the NFC-e files ("<till>/NFCe/").
std::string PastaNFCe(const TCaixa& caixa);

// The cashier: rings up the codes, opens the payment panel, puts the amount
// on payment form 1 (its position in the list) and confirms (Paga; the
// events that follow processed, the receipt's PDF written). AbrePagamento
// stops before CONFIRMAR.
void Registra(TfrmVenda& v, const std::vector<QString>& codigos);
void AbrePagamento(TfrmVenda& v, int forma, double valor);
void Paga(TfrmVenda& v, int forma, double valor);
// The live items of the open sale: "code x quantity".
std::vector<std::string> ItensVivos(const TfrmVenda& v);

// The text of a PDF as pdftotext lays it out.
std::string TextoDoPDF(const std::string& arquivo);

// Files under a folder (recursively) whose names end with the suffix.
std::vector<std::string> Arquivos(const std::string& pasta, const std::string& sufixo);
