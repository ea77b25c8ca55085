/*
 * Reads weights from a scale and turns each reply into kilograms or a negative status code. A
 * reading goes from TVexoBAL::LePeso to the driver's LePeso, then to LeSerial and
 * InterpretarRepostaPeso, which leave UltimaResposta and UltimoPesoLido for the OnLePeso handler.
 * With monitoring on, the timer goes straight to the driver's LeSerial. Component and driver share
 * one device, so the driver is made after it and destroyed before it.
 */
#include "devices/VexoBAL.h"

#include "fiscal/base/VexoUtil.h"

// ============================================================ driver base

TVexoBALClass::TVexoBALClass(TVexoComponent* AOwner)
    : FDevice([AOwner]() -> TVexoDevice& {
        auto* balanca = dynamic_cast<TVexoBAL*>(AOwner);
        if (!balanca) throw EVexoException("Essa Classe deve ser instanciada por TVexoBAL");
        return balanca->Device();
      }()) {
  FDevice.SetDefaultValues();
}

void TVexoBALClass::GravaLog(const std::string& AString, bool Traduz) { WriteLog(ArqLOG, AString, Traduz); }

void TVexoBALClass::SetAtivo(bool AValue) {
  if (AValue)
    Ativar();
  else
    Desativar();
}

std::string TVexoBALClass::Hora() { return FormatDateTime("hh:nn:ss:zzz", Now()); }

void TVexoBALClass::Ativar() {
  if (FAtivo) return;
  const std::string hifens(80, '-');
  GravaLog("\r\n" + hifens + "\r\nATIVAR - " + FormatDateTime("dd/mm/yy hh:nn:ss:zzz", Now()) +
           " - Modelo: " + FModeloStr + " - Porta: " + FDevice.Porta() + "         Device: " +
           FDevice.DeviceToString(false) + "\r\n" + hifens + "\r\n");
  // Without a port nothing is opened, yet the driver still counts as active. FAtivo is set after
  // the opening, so a failure there leaves the driver inactive.
  if (!FDevice.Porta().empty()) FDevice.Ativar();
  FAtivo = true;
  UltimaResposta.clear();
  UltimoPesoLido = 0;
}

void TVexoBALClass::Desativar() {
  if (!FAtivo) return;
  if (!FDevice.Porta().empty()) FDevice.Desativar();
  FAtivo = false;
}

void TVexoBALClass::EnviarPedido(const AnsiString& Pedido, bool LimparPorta) {
  GravaLog(" - " + Hora() + " TX -> " + Pedido, true);
  // Drops bytes left from an earlier reply, which could otherwise be read as the answer to this
  // request.
  if (LimparPorta) FDevice.Limpar();
  FDevice.EnviaString(Pedido);
}

void TVexoBALClass::SolicitarPeso() {
  if (!FPedido.empty()) EnviarPedido(FPedido);
}

void TVexoBALClass::GravarFechamento(const AnsiString& Resposta) {
  GravaLog("              UltimoPesoLido: " + FloatToStr(UltimoPesoLido) + SeparadorFechamento() +
           TranslateUnprintable(Resposta));
}

void TVexoBALClass::LeSerial(int MillisecTimeOut) {
  UltimoPesoLido = 0;
  UltimaResposta.clear();
  try {
    UltimaResposta = FDevice.LeString(MillisecTimeOut);
    GravaLog(" - " + Hora() + " RX <- " + UltimaResposta, true);
    UltimoPesoLido = InterpretarRepostaPeso(UltimaResposta);
  } catch (const std::exception&) {
    UltimoPesoLido = cPesoErroLeitura;
  }
  GravarFechamento(UltimaResposta);
}

void TVexoBALClass::LerQuadros(int MillisecTimeOut, int Quantidade, bool GuardarErro) {
  UltimoPesoLido = 0;
  UltimaResposta.clear();
  std::vector<double> leituras;
  try {
    for (int i = 0; i < Quantidade; ++i) {
      UltimaResposta = FDevice.LeString(MillisecTimeOut, 0, "\r");
      GravaLog(" - " + Hora() + " RX <- " + UltimaResposta, true);
      leituras.push_back(InterpretarRepostaPeso(UltimaResposta));
    }
    const size_t n = leituras.size();
    // Readings are compared exactly: 1.250, 1.255, 1.255 is unstable, and one more 1.255 gives
    // 1.255. With fewer than three frames the result is cPesoInstavel.
    const bool estavel = n >= 3 && leituras[n - 1] == leituras[n - 2] && leituras[n - 2] == leituras[n - 3];
    UltimoPesoLido = estavel ? leituras.back() : cPesoInstavel;
  } catch (const std::exception& e) {
    UltimoPesoLido = cPesoErroLeitura;
    if (GuardarErro) UltimaResposta = e.what();
  }
  GravarFechamento(UltimaResposta);
}

double TVexoBALClass::LePeso(int MillisecTimeOut) {
  if (FModeloStr == "Generica" || FCiclo == clAguardarPedindo) return AguardarRespostaPeso(MillisecTimeOut, true);
  if (FCiclo == clAguardarOuvindo) return AguardarRespostaPeso(MillisecTimeOut, false);
  SolicitarPeso();
  Sleep(200);
  LeSerial(MillisecTimeOut);
  return UltimoPesoLido;
}

double TVexoBALClass::AguardarRespostaPeso(int MillisecTimeOut, bool SolicitarPesoAntes) {
  // A zero or negative time-out gives a deadline already reached, so the loop is skipped and the
  // answer is cPesoInstavel. Otherwise the first reading other than cPesoInstavel ends it, zero
  // and cPesoErroLeitura included.
  const uint64_t prazo = GetTickCount64() + static_cast<uint64_t>(std::max(MillisecTimeOut, 0));
  double peso = cPesoInstavel;
  while (peso == cPesoInstavel && GetTickCount64() < prazo) {
    if (SolicitarPesoAntes) {
      SolicitarPeso();
      Sleep(200);
    }
    const uint64_t agora = GetTickCount64();
    // Each read is given the time left but at least 1000 ms, so with 100 ms left the wait can run
    // past the deadline. The comparison keeps the unsigned subtraction from wrapping.
    LeSerial(std::max<int>(1000, agora < prazo ? static_cast<int>(prazo - agora) : 0));
    peso = UltimoPesoLido;
  }
  return peso;
}

double TVexoBALClass::InterpretarRepostaPeso(const AnsiString& aResposta) {
  if (aResposta.empty() || (PosIni == 0 && PosFim == 0)) return 0;
  // PosFim serves as a number of characters, not as an end position. With PosIni 2 and PosFim 6,
  // "P001250" gives the field "001250", which has no separator and becomes 1250 / 1000 = 1.25 kg.
  const std::string campo = TrocarSeparadores(Trim(Copia(aResposta, PosIni, PosFim)));
  try {
    return Converter(campo, 1000);
  } catch (const EConvertError&) {
    return Letras(campo, 0);
  }
}

// ---- parsing helpers

std::string TVexoBALClass::Copia(const std::string& S, int Indice, int Quantidade) {
  if (Indice < 1) Indice = 1;
  if (Quantidade <= 0 || Indice > static_cast<int>(S.size())) return {};
  return S.substr(static_cast<size_t>(Indice - 1), static_cast<size_t>(Quantidade));
}

int TVexoBALClass::Pos(const std::string& Sub, const std::string& S, int Inicio) {
  if (Inicio < 1 || Sub.empty()) return 0;
  const size_t p = S.find(Sub, static_cast<size_t>(Inicio - 1));
  return p == std::string::npos ? 0 : static_cast<int>(p) + 1;
}

int TVexoBALClass::PosUltimo(const std::string& Sub, const std::string& S) {
  const size_t p = Sub.empty() ? std::string::npos : S.rfind(Sub);
  return p == std::string::npos ? 0 : static_cast<int>(p) + 1;
}

std::string TVexoBALClass::TrocarSeparadores(const std::string& Texto, bool TambemVirgula) {
  std::string t = Texto;
  // With both marks replaced, "1.234,5" ends up with two separators and NumeroDecimal refuses it.
  for (char& c : t)
    if (c == '.' || (TambemVirgula && c == ',')) c = FormatSettings.DecimalSeparator;
  return t;
}

namespace {

// A negative number read from a reply is never passed on as such: it could
// be taken for one of the status codes (-1 reads as "unstable").
double SemNegativo(double Peso) { return Peso < 0 ? cPesoNegativo : Peso; }

// A weight is written in decimal digits (a sign, one separator at most):
// the general conversions would also take "$B" as hexadecimal or "1E5" with
// an exponent, a weight out of a frame that holds none.
bool NumeroDecimal(const std::string& Numero, char Separador) {
  const std::string texto = Trim(Numero);
  size_t i = !texto.empty() && (texto[0] == '-' || texto[0] == '+') ? 1 : 0;
  bool digito = false, separador = false;
  for (; i < texto.size(); ++i) {
    if (texto[i] >= '0' && texto[i] <= '9')
      digito = true;
    else if (texto[i] == Separador && !separador)
      separador = true;
    else
      return false;
  }
  // An empty text, or a sign or separator alone, holds no digit and is refused.
  return digito;
}

void ExigirNumeroDecimal(const std::string& Texto, char Separador) {
  if (!NumeroDecimal(Texto, Separador)) throw EConvertError("\"" + Texto + "\" não é um peso");
}

int64_t LerInteiro(const std::string& Texto) {
  ExigirNumeroDecimal(Texto, '\0');
  return StrToInt64(Texto);
}

}  // namespace

double TVexoBALClass::LerDecimal(const std::string& Texto) {
  ExigirNumeroDecimal(Texto, FormatSettings.DecimalSeparator);
  return SemNegativo(StrToFloat(Texto, FormatSettings));
}

double TVexoBALClass::Converter(const std::string& Texto, double Divisor) {
  // The divisor counts only for a text without separator: with 1000, "1250" gives 1.25 and "-500"
  // gives cPesoNegativo, while a number with a separator is taken as it stands.
  if (Texto.find(FormatSettings.DecimalSeparator) != std::string::npos) return LerDecimal(Texto);
  return SemNegativo(static_cast<double>(LerInteiro(Texto)) / Divisor);
}

double TVexoBALClass::LerDecimalComPonto(const std::string& Texto) {
  if (Texto.find(FormatSettings.DecimalSeparator) != std::string::npos) return LerDecimal(Texto);
  return LerInteiro(Texto) == 0 ? 0 : cPesoErroLeitura;
}

double TVexoBALClass::Letras(const std::string& Texto, double Senao, bool ComSobrecarga) {
  // Only the first character after the blanks decides, and only as a capital: " IIIII" is
  // unstable, "i" gives Senao.
  const std::string t = Trim(Texto);
  const char c = t.empty() ? '\0' : t[0];
  if (c == 'I') return cPesoInstavel;
  if (c == 'N') return cPesoNegativo;
  if (c == 'S' && ComSobrecarga) return cPesoSobrecarga;
  return Senao;
}

// ============================================================ component

TVexoBAL::TVexoBAL(TVexoComponent* AOwner)
    : TVexoComponent(AOwner), FDevice(std::make_unique<TVexoDevice>(this)), FTimer(std::make_unique<TVexoThreadTimer>()) {
  FDevice->Name = "VexoDevice";
  FDevice->SetPorta("COM1");
  FDevice->SetTimeOutMilissegundos(1000);
  FTimer->SetEnabled(false);
  FTimer->OnTimer = [this](TVexoThreadTimer*) { LeSerial(); };
  FBAL = CriarDriverBAL(balNenhum, this);
}

TVexoBAL::~TVexoBAL() {
  try {
    Desativar();
  } catch (...) {
  }
  // The timer goes first: in the members' own reverse order the driver would be destroyed while
  // the timer, whose handler uses it, still existed.
  FTimer.reset();
  FBAL.reset();
  FDevice.reset();
}

void TVexoBAL::SetModelo(TVexoBALModelo AValue) {
  if (AValue == FModelo) return;
  if (FAtivo) throw EVexoException("Não é possível mudar o Modelo com VexoBAL Ativo");
  // The log path and the positions live in the driver, so they are saved before it is destroyed.
  // The new driver's constructor puts the device back to its default values, so serial settings
  // belong after the choice of model.
  const std::string arqLog = FBAL->ArqLOG;
  const int posIni = FBAL->PosIni, posFim = FBAL->PosFim;
  FBAL.reset();
  FBAL = CriarDriverBAL(AValue, this);
  FBAL->ArqLOG = arqLog;
  // Positions set by the program go on to the new driver; without them the
  // driver keeps its own (the Libratek's weight field).
  if (posIni != 0 || posFim != 0) {
    FBAL->PosIni = posIni;
    FBAL->PosFim = posFim;
  }
  FModelo = AValue;
}

void TVexoBAL::SetAtivo(bool AValue) {
  if (AValue)
    Ativar();
  else
    Desativar();
}

void TVexoBAL::Ativar() {
  if (FAtivo) return;
  FBAL->Ativar();
  FAtivo = true;
  // FAtivo must be true by now: SetIntervalo starts the timer only on an active scale.
  SetIntervalo(FIntervalo);
}

void TVexoBAL::Desativar() {
  if (!FAtivo) return;
  FTimer->SetEnabled(false);
  FBAL->Desativar();
  FAtivo = false;
}

double TVexoBAL::LePeso(int MillisecTimeOut) {
  const bool estavaAtivo = FAtivo;
  const bool monitorava = FMonitorarBalanca;
  // Whatever happens, the scale goes back to the state it was found in.
  struct TRestaurar {
    TVexoBAL& B;
    bool Ativo, Monitorar;
    ~TRestaurar() {
      try {
        // Closing comes first, so that giving monitoring back only stores the flag and does not
        // start the timer on a scale about to close. Exceptions stop here because this destructor
        // can run while another one is under way.
        if (!Ativo) B.Desativar();
        B.SetMonitorarBalanca(Monitorar);
      } catch (...) {
      }
    }
  } restaurar{*this, estavaAtivo, monitorava};
  // With the timer off, monitoring cannot take the reply that the driver is waiting for.
  SetMonitorarBalanca(false);
  if (!FAtivo) Ativar();
  const double peso = FBAL->LePeso(MillisecTimeOut);
  if (OnLePeso) OnLePeso(FBAL->UltimaResposta, FBAL->UltimoPesoLido);
  return peso;
}

void TVexoBAL::SetIntervalo(int AValue) {
  FTimer->SetInterval(AValue);
  // Read back from the timer, so that FIntervalo holds the interval really in use.
  FIntervalo = FTimer->Interval();
  FTimer->SetEnabled(FMonitorarBalanca && FAtivo && FIntervalo > 0);
}

void TVexoBAL::SetMonitorarBalanca(bool AValue) {
  FMonitorarBalanca = AValue;
  SetIntervalo(FIntervalo);
}

void TVexoBAL::LeSerial() {
  // Off during the read, so that a tick cannot start a second read over this one.
  FTimer->SetEnabled(false);
  // With nothing waiting the read is skipped, since it would reset the last weight and its reply.
  if (FDevice->Ativo() && FDevice->BytesParaLer() > 0) {
    FBAL->LeSerial(500);
    if (OnLePeso) OnLePeso(FBAL->UltimaResposta, FBAL->UltimoPesoLido);
  }
  FTimer->SetEnabled(FMonitorarBalanca && FAtivo && FIntervalo > 0);
}

std::string TVexoBAL::ModeloStr() const { return VexoStr(FBAL->ModeloStr()); }
