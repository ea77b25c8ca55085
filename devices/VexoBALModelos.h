// The scale model drivers, one source file each (VexoBAL<Model>.cpp): the
// bytes that ask for a weight, how the answer is read and how the weight or
// a status comes out of it. Created by TVexoBAL::SetModelo.
#pragma once

#include "devices/VexoBAL.h"

// Declares a driver whose constructor sets its name, request and cycle, and
// whose parser reads its replies.
#define VEXO_BAL_DRIVER(Classe)                                                 \
  class Classe : public TVexoBALClass {                                         \
  public:                                                                       \
    explicit Classe(TVexoComponent* AOwner);                                    \
    double InterpretarRepostaPeso(const AnsiString& aResposta) override;        \
  };

VEXO_BAL_DRIVER(TVexoBALUrano)
VEXO_BAL_DRIVER(TVexoBALMagna)
VEXO_BAL_DRIVER(TVexoBALDigitron)
VEXO_BAL_DRIVER(TVexoBALSaturno)
VEXO_BAL_DRIVER(TVexoBALAFTS)
VEXO_BAL_DRIVER(TVexoBALMicheletti)
VEXO_BAL_DRIVER(TVexoBALAlfa)
VEXO_BAL_DRIVER(TVexoBALToledo9091_8530_8540)
VEXO_BAL_DRIVER(TVexoBALMarelCG62XL)
VEXO_BAL_DRIVER(TVexoBALToledo2090N)
VEXO_BAL_DRIVER(TVexoBALToledoBCS21)
VEXO_BAL_DRIVER(TVexoBALPrecision)
VEXO_BAL_DRIVER(TVexoBALDigitron_UL)
VEXO_BAL_DRIVER(TVexoBALLibratekWT3000IR)
VEXO_BAL_DRIVER(TVexobalWeightechWT27R_ETH)
VEXO_BAL_DRIVER(TVexoBALCapital)
VEXO_BAL_DRIVER(TVexoBALLenkeLK2500)

#undef VEXO_BAL_DRIVER

class TVexoBALFilizola : public TVexoBALClass {
public:
  explicit TVexoBALFilizola(TVexoComponent* AOwner);
  double InterpretarRepostaPeso(const AnsiString& aResposta) override;
  // The weight of a text (separators already replaced): below eleven
  // characters in grams, else its first six characters in grams with their
  // point; raises EConvertError.
  static double ConverterTexto(const std::string& Texto);
};

// The seven characters after "+", in kilograms with their point.
class TVexoBALRinnert : public TVexoBALClass {
public:
  explicit TVexoBALRinnert(TVexoComponent* AOwner);
  double InterpretarRepostaPeso(const AnsiString& aResposta) override;
};

// As the Rinnert, each reply ended by ETX.
class TVexoBALMuller : public TVexoBALRinnert {
public:
  explicit TVexoBALMuller(TVexoComponent* AOwner);
  double InterpretarRepostaPeso(const AnsiString& aResposta) override;
};

// A line of fixed length after LF: "1" first is unstable, the weight stands
// at a fixed place.
class TVexoBALWeightechWT1000 : public TVexoBALClass {
public:
  explicit TVexoBALWeightechWT1000(TVexoComponent* AOwner);
  double InterpretarRepostaPeso(const AnsiString& aResposta) override;

protected:
  int FTamanho = 25;
  int FInicioPeso = 19;
  int FTamanhoPeso = 7;
};

class TVexoBALWeightechWT3000_ABS : public TVexoBALWeightechWT1000 {
public:
  explicit TVexoBALWeightechWT3000_ABS(TVexoComponent* AOwner);
};

class TVexoBALToledo : public TVexoBALClass {
public:
  explicit TVexoBALToledo(TVexoComponent* AOwner);
  double InterpretarRepostaPeso(const AnsiString& aResposta) override;
  // The last protocol recognised ("Protocolo A", "B", "C" or "Eth").
  std::string Protocolo = "Não Definido";
  // Divisor of whole weights; a frame of protocol A may make it 100.
  int Decimais = 1000;

protected:
  std::string SeparadorFechamento() const override;
};

class TVexoBALToledo2090 : public TVexoBALClass {
public:
  explicit TVexoBALToledo2090(TVexoComponent* AOwner);
  void SolicitarPeso() override;  // ENQ without clearing the port
  double InterpretarRepostaPeso(const AnsiString& aResposta) override;
};

// Five frames a reading; the same frames for the Ti420.
class TVexoBALToledo2180 : public TVexoBALClass {
public:
  explicit TVexoBALToledo2180(TVexoComponent* AOwner);
  void LeSerial(int MillisecTimeOut = 500) override;
  double InterpretarRepostaPeso(const AnsiString& aResposta) override;
};

class TVexoBALToledoTi420 : public TVexoBALToledo2180 {
public:
  explicit TVexoBALToledoTi420(TVexoComponent* AOwner);
};

// Four frames a reading, each with net, tare and gross weights.
class TVexoBALLucasTec : public TVexoBALClass {
public:
  explicit TVexoBALLucasTec(TVexoComponent* AOwner);
  void LeSerial(int MillisecTimeOut = 500) override;
  double InterpretarRepostaPeso(const AnsiString& aResposta) override;

protected:
  std::string SeparadorFechamento() const override;
};

class TVexoBALMagellan : public TVexoBALClass {
public:
  explicit TVexoBALMagellan(TVexoComponent* AOwner);
  double InterpretarRepostaPeso(const AnsiString& aResposta) override;
  int Decimais = 1000;
};

// One request, a pause of 600 ms, one read.
class TVexoBALUranoPOP : public TVexoBALClass {
public:
  explicit TVexoBALUranoPOP(TVexoComponent* AOwner);
  double LePeso(int MillisecTimeOut = 3000) override;
  double InterpretarRepostaPeso(const AnsiString& aResposta) override;
};

class TVexoBALLider : public TVexoBALClass {
public:
  explicit TVexoBALLider(TVexoComponent* AOwner);
  double InterpretarRepostaPeso(const AnsiString& aResposta) override;

protected:
  std::string SeparadorFechamento() const override;
};

// Listens (no request) until a positive weight arrives.
class TVexoBALLibratek : public TVexoBALClass {
public:
  explicit TVexoBALLibratek(TVexoComponent* AOwner);
  void LeSerial(int MillisecTimeOut = 500) override;
  double LePeso(int MillisecTimeOut = 3000) override;
  double InterpretarRepostaPeso(const AnsiString& aResposta) override;

protected:
  std::string SeparadorFechamento() const override;

private:
  std::string FTextoPeso;
};

// ENQ, then "D05"; replies read by the generic parser (PosIni, PosFim).
class TVexoBALMarte : public TVexoBALClass {
public:
  explicit TVexoBALMarte(TVexoComponent* AOwner);
  void SolicitarPeso() override;
};
