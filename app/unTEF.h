// unTEF: the program's own older TEF layer, independent of the TEF
// component. It talks to a TEF manager ("Gerenciador Padrão") through
// request and answer files of numbered field lines in the manager's folder,
// keeps the transaction's data in the globals below, and reports the
// outcome of every procedure in sTEFRetorno: "0" success, "1" failure.
//
// A card or cheque sale: set iTEFTecban; TEFLimpaVariaveis; set
// sTEFDoctoVinculado, sTEFValorTotal (the amount in cents, digits) and
// sTEFMoeda "0"; TEFVendaCartao or TEFVendaCheque; print the receipt file
// TEF.Imp with the fiscal document; then confirm (TEFVerificaGerenciadorAtivo,
// TEFFechaOperacao) or undo (TEFVerificaGerenciadorAtivo,
// TEFNaoConfirmaOperacao, TEFVerificaArquivosPendentes,
// TEFVerificaOperacaoPendente). A pending answer left by an interrupted run
// is undone by TEFVerificaOperacaoPendente.
//
// The managers' folders hang from a root folder of the settings (cfg/cfg.ini,
// [TEF] RaizTEF, default "/"), where Windows had the system drive; the files
// are found without regard to letter case.
#pragma once

#include <string>

// Seconds to wait for the manager's status file.
inline int iTEFTempoEspera = 7;
// Seconds the TEF message stays on screen.
inline int iTEFTempoMensagem = 5;
// Seconds of waiting for an answer after which the operator is asked
// whether to go on waiting.
inline int iTEFTempoResposta = 180;
// The identifier of the last request.
inline int iTEFProximoNSU = 0;
// The manager's folder: 0 TEF_DIAL, 1 TEF_DISC, 2 HiperTEF/HiperLINK.
inline int iTEFTecban = 0;
inline std::string sTEFPath = "/TEF_DIAL/";
// The layer's own folder (the kept answer, receipt, instalments, counter).
inline std::string sTEFTemp_Path = "./TEF_DIAL/";
inline std::string sTEFRetorno;
inline std::string texto_msg;  // the last warning shown
// The layer's debug trace: a one-letter message box at each failure point
// ("a" to "t"). Off; whoever debugs the layer turns it on.
inline bool bHabilita_msg = false;

// The request data and the answer read back (their field in brackets).
inline std::string sTEFDoctoVinculado;  // 002
inline std::string sTEFValorTotal;      // 003, cents
inline std::string sTEFMoeda;           // 004
inline std::string sTEFCMC7;            // 005
inline std::string sTEFTipoDePessoa;    // 006
inline std::string sTEFDoctoPessoa;     // 007
inline std::string sTEFDataDoCheque;    // 008
inline std::string sTEFStatusTransac;   // 009, "0" approved
inline std::string sTEFNomeDaRede;      // 010
inline std::string sTEFTipoTransac;     // 011
inline std::string sTEFNSUTransacao;    // 012
inline std::string sTEFCodAutorizacao;  // 013
inline std::string sTEFNumeroLote;      // 014
inline std::string sTEFTsTransacaoH;    // 015
inline std::string sTEFTsTransacaoL;    // 016
inline std::string sTEFTipoParcela;     // 017
inline std::string sTEFDataTransacao;   // 022
inline std::string sTEFHoraTransacao;   // 023
inline std::string sTEFDataPreDatado;   // 024
inline std::string sTEFNumTransCanc;    // 025
inline std::string sTEFTsTransCanc;     // 026
inline std::string sTEFFinalizacao;     // 027
inline std::string sTEFMensOperador;    // 030
inline std::string sTEFMensCliente;     // 031
inline std::string sTEFAutenticacao;    // 032
inline std::string sTEFBanco;           // 033
inline std::string sTEFAgencia;         // 034
inline std::string sTEFAgenciaDC;       // 035
inline std::string sTEFCtaCorrente;     // 036
inline std::string sTEFCtaCorrenteDC;   // 037
inline std::string sTEFNumCheque;       // 038
inline std::string sTEFNumChequeDC;     // 039
inline std::string sTEFAdministradora;  // 040

// The text from iPos (1-based) to the end, trimmed.
std::string RightFromPos(const std::string& sString, int iPos);
// Trimmed, without one double quote at the start and one at the end.
std::string RemoveAspas(const std::string& sString);
// The root the managers' folders hang from (the settings' RaizTEF).
std::string TEFSystemDrive();
// A file of the layer's folders, found without regard to letter case.
std::string TEFArquivo(const std::string& Pasta, const std::string& Nome);

void TEFLimpaVariaveis();
void TEFVerificaArquivosPendentes();
void TEFVerificaTEFTmp(const std::string& sExibeErro);
void TEFVerificaTEFParam();
void TEFProximoNSU();
void TEFCriaArquivoREQIntPos001();
void TEFGravaOperacao(const std::string& sOperacao);
void TEFVerificaIntPosSts(const std::string& sOperacao, int iNSU);
void TEFVerificaIntPos001(const std::string& sOperacao, int iNSU);
void TEFVerificaGerenciadorAtivo();
void TEFPedidoAutorizacaoCartao();
void TEFPedidoAutorizacaoCheque();
void TEFConfirmaOperacao();
void TEFVendaCartao();
void TEFVendaCheque();
void TEFFechaOperacao();
void TEFNaoConfirmaOperacao();
void TEFVerificaOperacaoPendente();
void TEFMensagem(const std::string& sLinha1, const std::string& sLinha2, const std::string& sLinha3,
                 const std::string& sLinha4);
// The card-network choice (TfrmTef_Bandeira), modal: the choice into
// Tef_Bandeira_escolhida and its manager's folder into sTEFPath.
void TEFEscolheBandeira();
