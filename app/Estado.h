// The application state that is not the till's settings (those are one
// object, TAjustesVenda, app/CaixaDaVenda.h, owned by the data module as
// Tfrmmodulo::Ajustes): what only the program's shell needs as it starts
// and logs in, and the state of the sale document the screens hand each
// other. Read and written only on the user-interface thread.
#pragma once

#include <string>

// ------------------------------------------------------------ sale status
// The status of the sale's card-payment operation, kept by the sale object
// (saved in "venda.ini" as its ordinal) and read by the TEF routines.
enum TStatusVenda {
  stsLivre = 0, stsIniciada, stsEmPagamento, stsCancelada, stsAguardandoTEF, stsOperacaoTEF, stsFinalizada
};

// ------------------------------------------------------------ the program's shell
// How the main window starts and logs in, read by it alone: whether the
// login shows with the main window (PARAMETROS CAIXA_ALOGIN 0), whether the
// sale functions are let through after the opening question, the function
// a password is asked for ("001": operator login) and whether it was given.
inline int iForcaLogin = 0;
inline bool bativa_venda = false;
inline std::string sFuncao_Senha;
inline bool busuario_autenticado = false;
// ------------------------------------------------------------ current sale document
// The document being made, handed between the sale screen and the screens
// it opens, for as long as that sale lasts.
inline bool bSair_campo = false;
inline std::string sGNF, sGRG, sCER;
inline std::string Tef_Bandeira_escolhida;
inline bool bContinua = false;

// ------------------------------------------------------------ others
inline std::string sMsg;  // last answer of the fiscal-printer bridge
