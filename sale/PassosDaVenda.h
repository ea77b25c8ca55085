// The steps a sale reaches, logged and told to an observer (tests stop the
// program there): the sale opened, CONFIRMAR's steps in order, and the
// instants of what the sale takes from another database.
#pragma once

#include <functional>
#include <string>

// The sale opened: its number taken, its recovery row written (the till
// marked with a sale open) and its header printed, nothing in it yet.
inline const char* const PASSO_VENDA_ABERTA = "venda_aberta";
// The steps of a confirmation, in order: the cards approved, the document
// issued (authorised, signed in contingency, or saved), printed, the sale's
// records written, the cards confirmed.
inline const char* const PASSO_CARTOES_APROVADOS = "cartoes_aprovados";
inline const char* const PASSO_DOCUMENTO_ENVIADO = "documento_enviado";  // the authority's or the SAT's answer came
inline const char* const PASSO_DOCUMENTO_EMITIDO = "documento_emitido";
inline const char* const PASSO_DOCUMENTO_IMPRESSO = "documento_impresso";
inline const char* const PASSO_REGISTROS_GRAVADOS = "registros_gravados";
inline const char* const PASSO_CARTOES_CONFIRMADOS = "cartoes_confirmados";
// Within the closing printout, between the document printed and the
// records: a step of it on paper (TOTALIZADO, PAGO1..PAGO3, FINALIZADO)
// noted with the receipt's printout and not yet with the recovery row, told
// as this prefix and the step's name.
inline const char* const PASSO_NO_PAPEL = "papel_";
// Once the screen is free: the document's copies taken by the print queue,
// before the till's print spool lets go of them.
inline const char* const PASSO_COPIAS_IMPRESSAS = "copias_impressas";
// The instants of a document of the back office or the fuel database (a
// pre-sale, a quote, a service order, a table or tab, a dispensing): its
// claim or give-back changed there and noted committing, before its
// PREPARE; prepared there and noted so, before its commit; its
// claim committed there, before the recovery row says so; its give-back (or
// cancellation) committed there, before the given-up sale is recorded; the
// given-up sale recorded, before its cancellation report.
inline const char* const PASSO_DOCUMENTO_CONFIRMANDO = "documento_confirmando";
inline const char* const PASSO_DOCUMENTO_PREPARADO = "documento_preparado";
inline const char* const PASSO_DOCUMENTO_TOMADO = "documento_tomado";
inline const char* const PASSO_DOCUMENTO_DEVOLVIDO = "documento_devolvido";
inline const char* const PASSO_VENDA_DESISTIDA = "venda_desistida";
inline std::function<void(const std::string& passo)> ObservadorPassos;
// A step of the sale of that number reached: logged, and told to the
// observer.
void PassoDaVenda(const std::string& venda, const char* passo);
// A step of the printing worker (a sale's copies), which logs its own line:
// told to the observer.
void PassoDaImpressao(const char* passo);
