// The sample NFC-e of the tests and the benchmarks: a sale at a
// normal-regime shop in São Paulo whose CNPJ is the e-CNPJ of the signing
// tests' certificates, number 123 of series 1, issued 15/03/2024 14:25:36.
#pragma once

#include <string>

class TNFe;

namespace fake {

// The head of the sample: identification (model 65, layout 4.00,
// production), issuer, no transport, technical contact; no items, payments
// or customer.
void PreencherNFCe(TNFe& NFe);

// The sample sale: the head with `Itens` items of 2 cans at 4.99, ICMS 00 at
// 18% and 60 (tax withheld before) alternating, PIS and COFINS 01, with its
// totals; paid in cash, with 10.00 of change, and by an integrated credit
// card for the first item; to a consumer who is no ICMS taxpayer and gives
// no document. No QR code: the component adds it after signing
// (IncluirQRCode).
void MontarNFCe(TNFe& NFe, int Itens);

// The sample's QR code and consultation address.
void IncluirQRCode(TNFe& NFe);

// The sample sale as the NF-e writer makes it, unsigned; raises with the
// writer's alerts when it has any.
std::string NFCeDoEscritor(int Itens);

}  // namespace fake
