// VexoTEFCliSiTefComum: the binding of the CliSiTef library (its eleven
// functions, loaded at run time and never linked), the Portuguese texts of
// its status codes, and the response that keeps the library's answers as
// numbered field lines (the library's TipoCampo codes) and maps them onto
// the shared TEF response.
#pragma once

#include <cstdint>
#include <string>

#include "tef/VexoTEFBiblioteca.h"
#include "tef/VexoTEFDClass.h"

// The library's Linux file name; the program's settings may name another.
inline constexpr const char* CNomeLibCliSiTefPadrao = "CliSiTef32I.so";

// The library's functions: 8-bit zero-terminated texts, signed 16- and
// 32-bit integers.
using TConfiguraIntSiTefInterativoEx = int32_t (*)(const char* pEnderecoIP, const char* pCodigoLoja,
                                                   const char* pNumeroTerminal, int16_t ConfiguraResultado,
                                                   const char* pParametrosAdicionais);
using TIniciaFuncaoSiTefInterativo = int32_t (*)(int32_t Modalidade, const char* pValor,
                                                 const char* pNumeroCuponFiscal, const char* pDataFiscal,
                                                 const char* pHorario, const char* pOperador, const char* pParamAdic);
using TContinuaFuncaoSiTefInterativo = int32_t (*)(int16_t* ProximoComando, int32_t* TipoCampo,
                                                   int16_t* TamanhoMinimo, int16_t* TamanhoMaximo, char* pBuffer,
                                                   int32_t TamMaxBuffer, int32_t ContinuaNavegacao);
using TFinalizaFuncaoSiTefInterativo = void (*)(int16_t pConfirma, const char* pCupomFiscal,
                                                const char* pDataFiscal, const char* pHoraFiscal,
                                                const char* pParamAdic);
using TEscreveMensagemPermanentePinPad = int32_t (*)(const char* Mensagem);
using TObtemQuantidadeTransacoesPendentes = int32_t (*)(const char* DataFiscal, const char* CupomFiscal);
using TValidaCampoCodigoEmBarras = int32_t (*)(const char* Dados, int16_t* Tipo);
using TEnviaRecebeSiTefDireto = int32_t (*)(int16_t RedeDestino, int16_t FuncaoSiTef, int16_t OffsetCartao,
                                            const char* DadosTx, int16_t TamDadosTx, char* DadosRx,
                                            int16_t TamMaxDadosRx, int16_t* CodigoResposta, int16_t TempoEsperaRx,
                                            const char* CuponFiscal, const char* DataFiscal, const char* Horario,
                                            const char* Operador, int16_t TipoTransacao);
using TVerificaPresencaPinPad = int32_t (*)();
using TObtemDadoPinPadDiretoEx = int32_t (*)(const char* ChaveAcesso, const char* Identificador,
                                             const char* Entrada, char* Saida);
using TLeDigitoPinPad = int32_t (*)(const char* MensagemDisplay, char* Digito);

// The binding, owned by one CliSiTef client.
class TVexoTEFCliSiTefAPI {
public:
  TVexoTEFCliSiTefAPI() = default;
  ~TVexoTEFCliSiTefAPI() { SetInicializada(false); }
  TVexoTEFCliSiTefAPI(const TVexoTEFCliSiTefAPI&) = delete;
  TVexoTEFCliSiTefAPI& operator=(const TVexoTEFCliSiTefAPI&) = delete;

  // The library's folder (empty: the system's search) and file name.
  std::string PathDLL;
  std::string NomeDLL = CNomeLibCliSiTefPadrao;
  std::string LibFullName() const { return TVexoTEFBiblioteca::NomeCompleto(PathDLL, NomeDLL); }

  bool Inicializada() const { return FInicializada; }
  // True binds the eleven functions (a missing one raises EVexoTEFErro and
  // leaves the binding not done, to be tried again); False unloads.
  void SetInicializada(bool AValue);

  // Each wrapper returns -1 without calling when its function is missing.
  int ConfiguraIntSiTefInterativo(const std::string& pEnderecoIP, const std::string& pCodigoLoja,
                                  const std::string& pNumeroTerminal, int16_t ConfiguraResultado,
                                  const std::string& pParametrosAdicionais);
  int IniciaFuncaoSiTefInterativo(int Modalidade, const std::string& pValor, const std::string& pNumeroCuponFiscal,
                                  const std::string& pDataFiscal, const std::string& pHorario,
                                  const std::string& pOperador, const std::string& pParamAdic);
  int ContinuaFuncaoSiTefInterativo(int16_t& ProximoComando, int32_t& TipoCampo, int16_t& TamanhoMinimo,
                                    int16_t& TamanhoMaximo, char* pBuffer, int32_t TamMaxBuffer,
                                    int32_t ContinuaNavegacao);
  void FinalizaFuncaoSiTefInterativo(int16_t pConfirma, const std::string& pCupomFiscal,
                                     const std::string& pDataFiscal, const std::string& pHoraFiscal,
                                     const std::string& pParamAdic);
  int DefineMensagemPermanentePinPad(const std::string& Mensagem);
  // The date goes as "yyyymmdd".
  int ObtemQuantidadeTransacoesPendentes(TDateTime Data, const std::string& CupomFiscal);
  // Date and time of the call; DadosRx: the bytes received, right-trimmed.
  int EnviaRecebeSiTefDireto(int16_t RedeDestino, int16_t FuncaoSiTef, int16_t OffsetCartao,
                             const std::string& DadosTx, std::string& DadosRx, int16_t& CodigoResposta,
                             int16_t TempoEsperaRx, const std::string& CupomFiscal, bool Confirmar,
                             const std::string& Operador);
  int ValidaCampoCodigoEmBarras(const std::string& Dados, int16_t& Tipo);
  bool VerificaPresencaPinPad();
  // 1 CPF, 2 CNPJ, 3 mobile phone; '' on any failure or another kind. These
  // two PIN-pad readers use the functions only once the binding is done.
  std::string ObtemDadoPinPadDiretoEx(int TipoDocumento, const std::string& ChaveAcesso,
                                      const std::string& Identificador);
  std::string LeDigitoPinPad(const std::string& MensagemDisplay);

  static std::string TraduzirErroInicializacao(int Sts);
  static std::string TraduzirErroTransacao(int Sts);

private:
  void LoadDLLFunctions();
  void UnLoadDLLFunctions();

  bool FInicializada = false;
  TVexoTEFBiblioteca FBiblioteca;
  TConfiguraIntSiTefInterativoEx xConfiguraIntSiTefInterativoEx = nullptr;
  TIniciaFuncaoSiTefInterativo xIniciaFuncaoSiTefInterativo = nullptr;
  TContinuaFuncaoSiTefInterativo xContinuaFuncaoSiTefInterativo = nullptr;
  TFinalizaFuncaoSiTefInterativo xFinalizaFuncaoSiTefInterativo = nullptr;
  TEscreveMensagemPermanentePinPad xEscreveMensagemPermanentePinPad = nullptr;
  TObtemQuantidadeTransacoesPendentes xObtemQuantidadeTransacoesPendentes = nullptr;
  TValidaCampoCodigoEmBarras xValidaCampoCodigoEmBarras = nullptr;
  TEnviaRecebeSiTefDireto xEnviaRecebeSiTefDireto = nullptr;
  TVerificaPresencaPinPad xVerificaPresencaPinPad = nullptr;
  TObtemDadoPinPadDiretoEx xObtemDadoPinPadDiretoEx = nullptr;
  TLeDigitoPinPad xLeDigitoPinPad = nullptr;
};

// A CliSiTef response: the library's answers under their TipoCampo codes.
class TVexoTEFDRespCliSiTef : public TVexoTEFDResp {
public:
  TVexoTEFDRespCliSiTef() { TipoGP = gpCliSiTef; }
  void ConteudoToProperty() override;
  // One answer of the library, escaped; the repeating codes take the next
  // free sequence from 1, every other code sequence 0.
  void GravaInformacao(int Identificacao, const std::string& Informacao);
};

// Fills any response from its CliSiTef lines.
void ConteudoToPropertyCliSiTef(TVexoTEFResp& AVexoTEFResp);
