// VexoBAL: the scale component. It owns the device that reaches the scale
// ("VexoDevice"), the driver of the configured model and a timer for
// optional monitoring. LePeso asks the scale for a weight and gives it in
// kilograms, or one of the codes below.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "devices/VexoDevice.h"
#include "fiscal/base/VexoBase.h"

// The scale model, stored by its ordinal in PARAMETROS.BALANCA_MODELO.
enum TVexoBALModelo {
  balNenhum, balFilizola, balToledo, balToledo2090, balToledo2180, balUrano, balLucasTec, balMagna, balDigitron,
  balMagellan, balUranoPOP, balLider, balRinnert, balMuller, balSaturno, balAFTS, balGenerica, balLibratek,
  balMicheletti, balAlfa, balToledo9091_8530_8540, balWeightechWT1000, balMarelCG62XL, balWeightechWT3000_ABS,
  balToledo2090N, balToledoBCS21, balPrecision, balDigitron_UL, balLibratekWT3000IR, balToledoTi420,
  balWeightechWT27R_ETH, balCapital, balMarte, balLenkeLK2500
};

// Readings: a weight in kilograms (0 or more), or one of these codes.
inline constexpr double cPesoInstavel = -1;   // weight not stable
inline constexpr double cPesoNegativo = -2;   // negative weight
inline constexpr double cPesoErroLeitura = -9; // read error, time-out, unreadable reply
inline constexpr double cPesoSobrecarga = -10; // overload
// 0: nothing on the scale, or an empty or unusable reply.

using TVexoBALLePeso = std::function<void(const AnsiString& Resposta, double Peso)>;

class TVexoBAL;

// The driver base: the request, read, wait and generic parsing of a reply;
// each model's driver overrides parts of it.
class TVexoBALClass {
public:
  // The owner must be a TVexoBAL. Restores the device's serial defaults.
  explicit TVexoBALClass(TVexoComponent* AOwner);
  virtual ~TVexoBALClass() = default;
  TVexoBALClass(const TVexoBALClass&) = delete;
  TVexoBALClass& operator=(const TVexoBALClass&) = delete;

  // Asks and reads until a reading is not "unstable" or the time is up.
  virtual double AguardarRespostaPeso(int MillisecTimeOut = 3000, bool SolicitarPeso = true);
  virtual void Ativar();
  virtual void Desativar();
  virtual void SolicitarPeso();
  virtual void LeSerial(int MillisecTimeOut = 500);
  virtual double LePeso(int MillisecTimeOut = 3000);
  virtual double InterpretarRepostaPeso(const AnsiString& aResposta);

  bool Ativo() const { return FAtivo; }
  void SetAtivo(bool AValue);
  const std::string& ModeloStr() const { return FModeloStr; }
  void GravaLog(const std::string& AString, bool Traduz = false);

  double UltimoPesoLido = 0;
  AnsiString UltimaResposta;
  std::string ArqLOG;
  int PosIni = 0;
  int PosFim = 0;

protected:
  // How LePeso reads: one request and one read, asking until the reading is
  // stable, or listening until it is.
  enum TCicloLeitura { clUmaTentativa, clAguardarPedindo, clAguardarOuvindo };

  // Logs " - time TX -> " and the bytes, clears the port when asked, sends.
  void EnviarPedido(const AnsiString& Pedido, bool LimparPorta = true);
  // " - time " (or "- time " without the blank), as the read lines start.
  static std::string Hora();
  // What the closing line of a reading puts between the weight and the reply.
  virtual std::string SeparadorFechamento() const { return " - Resposta: "; }
  // The closing line of a reading: the weight, the separator and the reply.
  void GravarFechamento(const AnsiString& Resposta);
  // Reads Quantidade frames ended by CR, each parsed; the weight is the
  // last reading when the last three agree, else "unstable". A read error
  // is kept as the reply when asked.
  void LerQuadros(int MillisecTimeOut, int Quantidade, bool GuardarErro);

  // ---- parsing helpers (positions are 1-based and clamped like Copy)
  static std::string Copia(const std::string& S, int Indice, int Quantidade = 1 << 30);
  static int Pos(const std::string& Sub, const std::string& S, int Inicio = 1);
  static int PosUltimo(const std::string& Sub, const std::string& S);
  // Every "." (and "," when asked) becomes the decimal separator of the
  // settings.
  static std::string TrocarSeparadores(const std::string& Texto, bool TambemVirgula = true);
  // A text with the settings' separator read as a decimal number, without
  // one as an integer divided by Divisor; raises EConvertError.
  static double Converter(const std::string& Texto, double Divisor);
  // A decimal number (raises EConvertError).
  static double LerDecimal(const std::string& Texto);
  // A decimal number that must show its decimal point: a whole number other
  // than zero cannot tell grams from kilograms and is a read error.
  static double LerDecimalComPonto(const std::string& Texto);
  // The status letters of an unreadable weight: "I" unstable, "N" negative,
  // "S" overload (when asked), anything else Senao.
  static double Letras(const std::string& Texto, double Senao, bool ComSobrecarga = true);

  TVexoDevice& FDevice;
  bool FAtivo = false;
  std::string FModeloStr = "Generica";
  TCicloLeitura FCiclo = clUmaTentativa;
  AnsiString FPedido = "\x05";  // ENQ; empty: the scale speaks by itself
};

class TVexoBAL : public TVexoComponent {
public:
  explicit TVexoBAL(TVexoComponent* AOwner = nullptr);
  ~TVexoBAL() override;

  TVexoBALModelo Modelo() const { return FModelo; }
  void SetModelo(TVexoBALModelo AValue);
  bool Ativo() const { return FAtivo; }
  void SetAtivo(bool AValue);
  void Ativar();
  void Desativar();
  // Reads one weight within the time-out (opening and closing the device
  // around it when the scale was inactive) and fires OnLePeso.
  double LePeso(int MillisecTimeOut = 3000);
  void SolicitarPeso() { FBAL->SolicitarPeso(); }
  virtual double InterpretarRepostaPeso(const AnsiString& aResposta) { return FBAL->InterpretarRepostaPeso(aResposta); }

  int Intervalo() const { return FIntervalo; }
  void SetIntervalo(int AValue);
  bool MonitorarBalanca() const { return FMonitorarBalanca; }
  void SetMonitorarBalanca(bool AValue);
  TVexoBALLePeso OnLePeso;

  TVexoDevice& Device() { return *FDevice; }
  TVexoBALClass& BAL() { return *FBAL; }
  double GetUltimoPesoLido() const { return FBAL->UltimoPesoLido; }
  const AnsiString& GetUltimaResposta() const { return FBAL->UltimaResposta; }
  std::string ModeloStr() const;
  const std::string& Porta() const { return FDevice->Porta(); }
  void SetPorta(const std::string& AValue) { FDevice->SetPorta(AValue); }
  const std::string& ArqLOG() const { return FBAL->ArqLOG; }
  void SetArqLOG(const std::string& AValue) { FBAL->ArqLOG = AValue; }
  int PosIni() const { return FBAL->PosIni; }
  void SetPosIni(int AValue) { FBAL->PosIni = AValue; }
  int PosFim() const { return FBAL->PosFim; }
  void SetPosFim(int AValue) { FBAL->PosFim = AValue; }

protected:
  // The monitoring timer's handler: reads what the scale sent by itself.
  virtual void LeSerial();

private:
  std::unique_ptr<TVexoDevice> FDevice;
  std::unique_ptr<TVexoThreadTimer> FTimer;
  bool FAtivo = false;
  TVexoBALModelo FModelo = balNenhum;
  std::unique_ptr<TVexoBALClass> FBAL;
  bool FMonitorarBalanca = false;
  int FIntervalo = 200;
};

// The driver of a model (the generic one for balNenhum, balGenerica and
// unknown ordinals).
std::unique_ptr<TVexoBALClass> CriarDriverBAL(TVexoBALModelo AModelo, TVexoBAL* AOwner);
