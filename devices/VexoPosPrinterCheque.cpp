// The receipt printer's auxiliary functions: cheques (with the amount in
// words and the CMC7 line), stored logos, images, status, information and
// capabilities.
#include <istream>

#include "devices/VexoCMC7.h"
#include "devices/VexoDeviceRecursos.h"
#include "devices/VexoExtenso.h"
#include "devices/VexoPosPrinter.h"
#include "fiscal/base/VexoConsts.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/CodePages.h"
#include "platform/IniFiles.h"

// ============================================================ cheque layouts

TVexoPosCheques::TVexoPosCheques() : FFileName(ApplicationPath() + "VexoPosCheque.ini") {}

// Restores the default size and bank along with emptying the list. FCarregado is left alone, so
// after a Clear on a loaded list FindPosCheque searches the empty list instead of reading the file
// again.
void TVexoPosCheques::Clear() {
  TVexoObjectList<TVexoPosCheque>::Clear();
  Dimensao = {154, 93};
  BancoPadrao = 0;
}

// Setting the current name again keeps the loaded layouts. An empty name is accepted and selects
// the built-in layouts, while a name without a file throws before anything changes, so the former
// file stays in use.
void TVexoPosCheques::SetFileName(const std::string& AValue) {
  if (AValue == FFileName) return;
  if (!AValue.empty() && !FileExists(AValue)) throw EVexoException(Format("Arquivo: %s não encontrado", AValue));
  FFileName = AValue;
  FCarregado = false;
}

// Starts from an empty list, so loading twice does not double the layouts. An exception on the way
// leaves FCarregado false, if it was false before, and the next lookup tries again.
void TVexoPosCheques::Carregar() {
  Clear();
  std::string conteudo;
  // A file on disk takes precedence over the built-in resource, so the positions can be adjusted
  // without rebuilding the program. A missing file is no error here; failing to read the resource
  // is.
  if (!FFileName.empty() && FileExists(FFileName))
    conteudo = TextFileToUtf8(ReadFileBytes(FFileName));
  else if (!LerRecursoDevices(ResourceName, conteudo))
    throw EVexoException("Erro ao carregar Posições de Cheques");
  TStringList linhas;
  linhas.SetText(conteudo);
  TMemIniFile ini;
  ini.SetStrings(linhas);
  Dimensao = StrToPoint(ini.ReadString("Cheque", "Dimensao", ""));
  BancoPadrao = ini.ReadInteger("Cheque", "BancoPadrao", 0);
  TStringList secoes;
  ini.ReadSections(secoes);
  for (const std::string& secao : secoes) {
    int codigo;
    // Each bank's section is named by its number, so "Cheque", which holds the general settings,
    // is passed over here like any other name that is not a positive integer.
    if (!TryStrToInt(secao, codigo) || codigo <= 0) continue;
    auto* c = new TVexoPosCheque();
    c->CodBanco = codigo;
    c->Nome = ini.ReadString(secao, "Nome", "");
    const auto ponto = [&](const char* Chave) { return StrToPoint(ini.ReadString(secao, Chave, "")); };
    c->Valor = ponto("Valor");
    c->Extenso = ponto("Extenso");
    c->Favorecido = ponto("Favorecido");
    c->Cidade = ponto("Cidade");
    c->Dia = ponto("Dia");
    c->Mes = ponto("Mes");
    c->Ano = ponto("Ano");
    c->Complemento = ponto("Complemento");
    Add(c);
  }
  // Must come before the lookup below: FindPosCheque calls Carregar while this is false, and the
  // two would call each other without end.
  FCarregado = true;
  // The default bank has to have a layout of its own. If it has none, the first bank in the list
  // takes its place, so that a lookup for an unknown bank still finds something.
  if (FindPosCheque(BancoPadrao, false)) return;
  if (Count() > 0) {
    BancoPadrao = Items(0)->CodBanco;
    return;
  }
  // No layout at all: one with the coordinates of Banco do Brasil.
  auto* padrao = new TVexoPosCheque{{17, 38}, {100, 38}, 0, {165, 10}, {70, 38}, {145, 60}, {165, 45}, {55, 38},
                                    "PADRAO", {43, 63}};
  Insert(0, padrao);
}

// Searches in list order, so the first of two layouts with the same bank wins. The pointer is to
// the list's own item and is of no use after a Clear or a reload.
TVexoPosCheque* TVexoPosCheques::FindPosCheque(int CodBanco, bool UsarPadrao) {
  if (!FCarregado) Carregar();
  for (TVexoPosCheque* c : *this)
    if (c->CodBanco == CodBanco) return c;
  // The second search passes false, so it goes one level deep and no further. When the bank sought
  // is already the default one, it was just not found and searching again would be pointless.
  return UsarPadrao && CodBanco != BancoPadrao ? FindPosCheque(BancoPadrao, false) : nullptr;
}

// ============================================================ cheques

AnsiString TVexoPosPrinter::ComandoTextoPosCheque(const AnsiString& ATexto, TVexoPoint APosicao,
                                                   TVexoPoint ADimensao) {
  // Layout positions are counted from the opposite edges, so each is subtracted from the size and
  // then scaled. On a 154 by 93 cheque the point 43,63 leaves 111 and 30, giving 627 and 186 after
  // truncation. A position past the edge, such as X 165, would go negative; it is held at 1 and
  // gives 5.
  const TVexoPoint ponto{static_cast<int>(std::max(ADimensao.X - APosicao.X, 1) * 5.65),
                         static_cast<int>(std::max(ADimensao.Y - APosicao.Y, 1) * 6.2)};
  // The text is converted to the printer's code page before its tags are decoded, so the command
  // bytes the tags produce do not go through the conversion.
  return FPosPrinter->ComandoPosicionaModoPagina(ponto) + DecodificarTagsFormatacao(CodificarPaginaDeCodigo(ATexto)) +
         FPosPrinter->Cmd.PuloDeLinha;
}

AnsiString TVexoPosPrinter::ComandoConfigurarModoPaginaCheque() {
  // ComandoConfiguraModoPagina takes no arguments, so the area has to be stored in the component
  // first. This replaces the caller's page mode settings, and they stay replaced after the cheque
  // is printed.
  ConfigModoPagina = TVexoConfigModoPagina{dirBaixoParaTopo, 0, 540, 858, 0, 0};
  return FPosPrinter->Cmd.LigaModoPagina + FPosPrinter->ComandoConfiguraModoPagina();
}

// The order matters: the page is printed while page mode is still on, then the mode is left, and
// the form feed comes last, in normal mode.
AnsiString TVexoPosPrinter::FinalizarCheque() {
  const TVexoPosComandos& c = FPosPrinter->Cmd;
  return c.ImprimePagina + c.DesligaModoPagina + c.PuloDePagina;
}

// Loads the cheque, reads its bank from the CMC7 band when asked to and able to, finds that bank's
// layout and sends all the fields at once. A wait that fails ends the method without printing and
// without an exception.
void TVexoPosPrinter::ImprimirCheque(int CodBanco, double AValor, TDateTime ADataEmissao,
                                     const std::string& AFavorecido, const std::string& ACidade,
                                     const std::string& AComplemento, bool LerCMC7, int SegundosEspera) {
  GravarLog("ImprimirCheque( " + IntToStr(CodBanco) + ", " + FormatFloatBr(AValor) + ", " +
                DateToStr(ADataEmissao) + ", " + AFavorecido + ", " + ACidade + ", " + AComplemento + ", " +
                (LerCMC7 ? "LerCMC7" : "NaoLerCMC7") + ", " + IntToStr(SegundosEspera) + " )",
            false, true);
  // Only a definite 0 stops the cheque: with -1 the port cannot be read, nothing is known about
  // the printer, and printing goes ahead.
  if (TemCheque() == 0) throw EPosPrinterException("Sem Impressora de Cheques");
  // Reading the band needs an answer from the printer, so a port that cannot be read, or a TemMICR
  // other than 1, turns the request off and the cheque is printed with the bank given.
  const bool lerCMC7 = LerCMC7 && PodeLerDaPorta() && TemMICR() == 1;
  // Lines left over from a receipt are dropped, so they cannot end up on the cheque.
  Buffer.Clear();
  ImprimirCmd(FPosPrinter->ComandoCarregaCheque(lerCMC7, SegundosEspera));
  if (lerCMC7) {
    if (!AguardarCheque(agcImpressao, SegundosEspera)) return;
    try {
      TVexoCMC7 cmc7;
      cmc7.SetCMC7(LeituraCheque());
      const int banco = StrToIntDef(cmc7.Banco(), 0);
      // The band overrides the argument, as it belongs to the paper in the printer: called with 1
      // and reading 237, the method goes on with 237. StrToIntDef gives 0 for a bank that is not a
      // number, which keeps the argument.
      if (banco > 0 && banco != CodBanco) {
        GravarLog(Format("   Usando CodBanco %d, lido do CMC7", banco), false, true);
        CodBanco = banco;
      }
    } catch (const std::exception&) {
      // A band that cannot be read leaves the bank given.
    }
  }
  TVexoPosCheque* layout = FPosCheques.FindPosCheque(CodBanco, true);
  if (!layout) throw EPosPrinterException("Erro ao ler coordenadas do Banco: " + IntToStr(CodBanco));
  if (layout->CodBanco != CodBanco)
    GravarLog(Format("   Banco %d nao encontrado, usando Banco: %d", CodBanco, layout->CodBanco), false, true);

  TVexoExtenso extenso;
  extenso.SetValor(AValor);
  int ano, mes, dia;
  DecodeDate(ADataEmissao, ano, mes, dia);
  // Taken after FindPosCheque, since that call may load the layouts and set Dimensao with them.
  const TVexoPoint dimensao = FPosCheques.Dimensao;
  // Everything goes out as one string, with page mode opened before the eight fields and closed
  // after them. Each field carries its own position, so the order among the fields does not decide
  // where they land. The # signs on both sides of the amounts leave no blank edge where something
  // could be written in.
  ImprimirCmd(ComandoConfigurarModoPaginaCheque() +
              ComandoTextoPosCheque("#" + FormatFloatBr(AValor) + "#", layout->Valor, dimensao) +
              ComandoTextoPosCheque("#" + extenso.Texto() + "#", layout->Extenso, dimensao) +
              ComandoTextoPosCheque(AFavorecido, layout->Favorecido, dimensao) +
              ComandoTextoPosCheque(ACidade, layout->Cidade, dimensao) +
              ComandoTextoPosCheque(IntToStrZero(dia, 2), layout->Dia, dimensao) +
              ComandoTextoPosCheque(cMesDescricao[mes], layout->Mes, dimensao) +
              ComandoTextoPosCheque(IntToStr(ano), layout->Ano, dimensao) +
              ComandoTextoPosCheque(AComplemento, layout->Complemento, dimensao) + FinalizarCheque());
}

// Prints one text at a free position, without a bank's layout. The position and the text follow
// the same path as a field of ImprimirCheque.
void TVexoPosPrinter::ImprimirTextoCheque(int X, int Y, const AnsiString& AString, bool AguardaCheque,
                                          int SegundosEspera) {
  GravarLog("ImprimirTextoCheque( " + IntToStr(X) + ", " + IntToStr(Y) + ", " + AString + " )", false, true);
  if (TemCheque() == 0) throw EPosPrinterException("Sem Impressora de Cheques");
  Buffer.Clear();
  ImprimirCmd(FPosPrinter->ComandoCarregaCheque(false, SegundosEspera));
  // On a port that cannot be read there is nothing to wait on, so AguardaCheque is ignored and the
  // text is sent straight away.
  if (AguardaCheque && PodeLerDaPorta() && !AguardarCheque(agcImpressao, SegundosEspera)) return;
  ImprimirCmd(ComandoConfigurarModoPaginaCheque() +
              ComandoTextoPosCheque(AString, TVexoPoint{X, Y}, FPosCheques.Dimensao) + FinalizarCheque());
}

// Polls the printer until it reports stTOF, the handler cancels, or the time is up. When it gives
// up, the cheque is ejected before it returns false.
bool TVexoPosPrinter::AguardarCheque(TVexoPosOperacaoCheque Operacao, int SegundosEspera) {
  // Unlike the check in ImprimirCheque, this demands a definite 1: waiting makes sense just where
  // the printer can report on the cheque.
  if (!PodeLerDaPorta() || TemCheque() != 1) return false;
  TVexoPosPrinterStatus status;
  // Asks the model directly, not through LerStatusImpressora, which could close the port or
  // deactivate the component after each reading in the middle of the wait.
  FPosPrinter->LerStatus(status);
  // A printer that is not asking for a slip gives false at once, with no call to the handler and
  // no ejection.
  if (!status.Contem(stAguardandoSlip)) return false;
  FCancelarCheque = false;
  // The printer's wait has its time: past it (a minute when none was given)
  // the cheque is given up, as when the operator cancels.
  const uint64_t prazo = GetTickCount64() + static_cast<uint64_t>(SegundosEspera > 0 ? SegundosEspera : 60) * 1000;
  while (!FCancelarCheque && !status.Contem(stTOF)) {
    if (OnAguardarCheque) OnAguardarCheque(status, Operacao, FCancelarCheque);
    if (FCancelarCheque || GetTickCount64() >= prazo) {
      FCancelarCheque = true;
      break;
    }
    // Half a second between readings, cut into ten sleeps of 50 ms so that the handler runs often
    // and a cancellation takes effect quickly.
    for (int i = 0; i < 10 && !FCancelarCheque; ++i) {
      Sleep(50);
      if (OnAguardarCheque) OnAguardarCheque(status, agcSleep, FCancelarCheque);
    }
    if (FCancelarCheque) break;
    // LerStatus adds to the set it is given, so without a new one a flag from an earlier reading
    // would linger.
    status = TVexoPosPrinterStatus();
    FPosPrinter->LerStatus(status);
  }
  // Saved before the final event and EjetarCheque, because the latter sets FCancelarCheque itself.
  // What the handler answers to the final event goes into a throwaway variable, as there is
  // nothing left to cancel.
  const bool concluido = !FCancelarCheque;
  bool cancelar = false;
  if (OnAguardarCheque) OnAguardarCheque(status, concluido ? agcConcluido : agcCancelado, cancelar);
  if (!concluido) EjetarCheque();
  FCancelarCheque = false;
  return concluido;
}

void TVexoPosPrinter::EjetarCheque() {
  GravarLog("EjetarCheque", false, true);
  ImprimirCmd(FPosPrinter->ComandoEjetarCheque());
  // Lets a handler of OnAguardarCheque eject the cheque and end the wait with it. Outside a wait
  // the flag has no effect, since AguardarCheque clears it before looping.
  FCancelarCheque = true;
}

// Starts the reading; the text itself is fetched later with LeituraCheque. The outcome of the wait
// is not returned, so a caller that needs it has to follow OnAguardarCheque.
void TVexoPosPrinter::LerCMC7(bool AguardaCheque, int SegundosEspera) {
  GravarLog("LerCMC7", false, true);
  VerificaPodeLerDaPorta();
  if (TemMICR() == 0) throw EPosPrinterException("Sem leitor MICR");
  // The command is given no waiting time; SegundosEspera applies to AguardarCheque below.
  ImprimirCmd(FPosPrinter->ComandoLerCMC7(0));
  if (AguardaCheque) AguardarCheque(agcLerCMC7, SegundosEspera);
}

AnsiString TVexoPosPrinter::LeituraCheque() {
  GravarLog("GetLeituraCheque", false, true);
  return FPosPrinter->LeituraCheque();
}

// ============================================================ logos and images

void TVexoPosPrinter::GuardarLogo(int AKC1, int AKC2, int AFatorX, int AFatorY) {
  // Negative means not given, so the defaults of -1 leave ConfigLogo as it was. Zero is a real
  // value and is stored. The fields have eight bits, so values should stay within 0 to 255: 300
  // would be kept as 44.
  if (AKC1 >= 0) ConfigLogo.KeyCode1 = static_cast<uint8_t>(AKC1);
  if (AKC2 >= 0) ConfigLogo.KeyCode2 = static_cast<uint8_t>(AKC2);
  if (AFatorX >= 0) ConfigLogo.FatorX = static_cast<uint8_t>(AFatorX);
  if (AFatorY >= 0) ConfigLogo.FatorY = static_cast<uint8_t>(AFatorY);
}

void TVexoPosPrinter::ImprimirLogo(int AKC1, int AKC2, int AFatorX, int AFatorY) {
  GravarLog("ImprimirLogo( " + IntToStr(AKC1) + ", " + IntToStr(AKC2) + ", " + IntToStr(AFatorX) + ", " +
                IntToStr(AFatorY) + " )",
            false, true);
  // Has to come before ComandoLogo, which takes no arguments and can learn of the new codes and
  // factors just from ConfigLogo.
  GuardarLogo(AKC1, AKC2, AFatorX, AFatorY);
  ImprimirCmd(FPosPrinter->ComandoLogo());
}

void TVexoPosPrinter::GravarLogoArquivo(const std::string& ArquivoBMP, int AKC1, int AKC2) {
  GravarLog("GravarLogoArquivo( " + ArquivoBMP + ", " + IntToStr(AKC1) + ", " + IntToStr(AKC2) + " )", false, true);
  GuardarLogo(AKC1, AKC2);
  ImprimirCmd(FPosPrinter->ComandoGravarLogoArquivo(ArquivoBMP));
}

namespace {

// Counts from the current position to the end, not the whole stream: 1000 bytes with 200 already
// read give 800.
int64_t TamanhoStream(std::istream& S) {
  const auto atual = S.tellg();
  S.seekg(0, std::ios::end);
  const auto fim = S.tellg();
  // Puts the position back, since the caller passes the same stream on to the model, which would
  // otherwise find itself at the end.
  S.seekg(atual);
  return static_cast<int64_t>(fim - atual);
}

}  // namespace

void TVexoPosPrinter::GravarLogoStream(std::istream& ABMPStream, int AKC1, int AKC2) {
  GravarLog("GravarLogoStream( " + IntToStr(TamanhoStream(ABMPStream)) + " bytes, " + IntToStr(AKC1) + ", " +
                IntToStr(AKC2) + " )",
            false, true);
  GuardarLogo(AKC1, AKC2);
  ImprimirCmd(FPosPrinter->ComandoGravarLogoStream(ABMPStream));
}

void TVexoPosPrinter::ApagarLogo(int AKC1, int AKC2) {
  GravarLog("ApagarLogo( " + IntToStr(AKC1) + ", " + IntToStr(AKC2) + " )", false, true);
  GuardarLogo(AKC1, AKC2);
  ImprimirCmd(FPosPrinter->ComandoApagarLogo());
}

void TVexoPosPrinter::ImprimirImagemArquivo(const std::string& ArquivoBMP) {
  GravarLog("ImprimirImagemArquivo( " + ArquivoBMP + " )", false, true);
  ImprimirCmd(FPosPrinter->ComandoImprimirImagemArquivo(ArquivoBMP));
}

void TVexoPosPrinter::ImprimirImagemStream(std::istream& ABMPStream) {
  GravarLog("ImprimirImagemStream( " + IntToStr(TamanhoStream(ABMPStream)) + " bytes )", false, true);
  ImprimirCmd(FPosPrinter->ComandoImprimirImagemStream(ABMPStream));
}

// Takes a raster already prepared, so no BMP is read; width and height travel with it because the
// bytes alone do not give the shape.
void TVexoPosPrinter::ImprimirImagemRasterStr(const AnsiString& RasterStr, int AWidth, int AHeight) {
  GravarLog("ImprimirImagemRasterStr( " + IntToStr(static_cast<int64_t>(RasterStr.size())) + " bytes, " +
                IntToStr(AWidth) + ", " + IntToStr(AHeight) + " )",
            false, true);
  ImprimirCmd(FPosPrinter->ComandoImprimirImagemRasterStr(RasterStr, AWidth, AHeight));
}

// Looks for the first limit above the text's length and adds 32 to the height for each step. A
// length of 100 is past 20, 38, 61 and 90 but below 122, so the step is 4 and the height 248 + 128
// = 376. The limits are exclusive: 20 already gives 280, and 600 or more throws.
int TVexoPosPrinter::CalcularAlturaQRCodeAlfaNumM(const std::string& QRCodeData) {
  static const int limites[] = {20, 38, 61, 90, 122, 154, 178, 221, 262, 311, 366, 419, 483, 528, 600};
  const int n = LengthNativeString(QRCodeData);
  for (int i = 0; i < 15; ++i)
    if (n < limites[i]) return 248 + 32 * i;
  throw EPosPrinterException("QRCode muito grande");
}

// ============================================================ status and information

namespace {

// Puts the component back as it was found (active or not), closing the
// port when it is opened for each use.
struct TRestaurarAtivo {
  TVexoPosPrinter& P;
  // The state before Ativar, so it must be captured ahead of that call; otherwise the component
  // would be left active.
  bool Ativo;
  // Runs however the reading ends, by return or by exception. Nothing may escape from here: an
  // exception leaving a destructor ends the program, so a failure to close is swallowed.
  ~TRestaurarAtivo() {
    try {
      if (P.ControlePorta) P.DesativarPorta();
      P.SetAtivo(Ativo);
    } catch (...) {
    }
  }
};

}  // namespace

// Activates the component and opens the port just for the reading, then leaves things as they
// were. Failed readings come back as stErroLeitura in the result.
TVexoPosPrinterStatus TVexoPosPrinter::LerStatusImpressora(int Tentativas) {
  if (Tentativas < 1) Tentativas = 1;
  GravarLog("LerStatusImpressora( " + IntToStr(Tentativas) + " )", false, true);
  TVexoPosPrinterStatus status;
  if (!PodeLerDaPorta()) {
    status = {stApenasEscrita};
  } else {
    // Built before Ativar, so that a failure in activating or in opening the port is also undone.
    const TRestaurarAtivo restaurar{*this, FAtivo};
    Ativar();
    AtivarPorta();
    for (int i = 0; i < Tentativas; ++i) {
      // Begins each attempt with an empty set, so a stErroLeitura from a failed one does not
      // survive into a good reading.
      status = TVexoPosPrinterStatus();
      FPosPrinter->LerStatus(status);
      // Any reading without this flag is accepted at once, even if it reports other trouble such
      // as missing paper.
      if (!status.Contem(stErroLeitura)) break;
    }
    // Done once, after the loop: flipping inside it would be repeated for each attempt.
    if (ConfigGaveta.SinalInvertido) status.Alternar(stGavetaAberta);
  }
  if (!status.Vazio()) {
    std::string nomes;
    for (int s = stErro; s <= stBOF; ++s)
      if (status.Contem(static_cast<TVexoPosTipoStatus>(s)))
        nomes += PosTipoStatusToStr(static_cast<TVexoPosTipoStatus>(s)) + ", ";
    GravarLog("   " + nomes, false, true);
  }
  return status;
}

// Unlike LerStatusImpressora, which answers with a flag, this first calls VerificaPodeLerDaPorta,
// as an information text has no way to say that the port cannot be read.
std::string TVexoPosPrinter::LerInfoImpressora() {
  GravarLog("LerInfoImpressora", false, true);
  VerificaPodeLerDaPorta();
  const TRestaurarAtivo restaurar{*this, FAtivo};
  Ativar();
  AtivarPorta();
  const std::string info = FPosPrinter->LerInfo();
  GravarLog("   " + info, false, true);
  return info;
}

// Fills all four capabilities from one request to the printer, so later Tem calls do not go to the
// port. If the request throws, they keep their former values, and a -2 is asked for again next
// time.
void TVexoPosPrinter::LerCapacidades() {
  if (!PodeLerDaPorta()) {
    // Checked first because LerInfoImpressora insists on a readable port; -1 also differs from -2,
    // so the question is not repeated at each call.
    FTemGuilhotina = FTemCheque = FTemAutenticacao = FTemMICR = -1;
    return;
  }
  TStringList info;
  info.SetText(LerInfoImpressora());
  // A key that is missing or not a number counts as 0, that is, as equipment the printer lacks.
  FTemGuilhotina = StrToIntDef(info.Values("Guilhotina"), 0);
  FTemCheque = StrToIntDef(info.Values("Cheque"), 0);
  FTemAutenticacao = StrToIntDef(info.Values("Autenticacao"), 0);
  FTemMICR = StrToIntDef(info.Values(" MICR"), 0);
}

int TVexoPosPrinter::TemGuilhotina() {
  if (FTemGuilhotina == -2) LerCapacidades();
  return FTemGuilhotina;
}

int TVexoPosPrinter::TemCheque() {
  if (FTemCheque == -2) LerCapacidades();
  return FTemCheque;
}

int TVexoPosPrinter::TemAutenticacao() {
  if (FTemAutenticacao == -2) LerCapacidades();
  return FTemAutenticacao;
}

int TVexoPosPrinter::TemMICR() {
  if (FTemMICR == -2) LerCapacidades();
  return FTemMICR;
}
