#include "sale/UImpressao.h"

#include "app/funcoes.h"
#include "devices/VexoDevice.h"
#include "platform/CodePages.h"

TImpressao::TImpressao() : FDevice(std::make_unique<TVexoDevice>()) {}
TImpressao::~TImpressao() = default;

bool TImpressao::AbreImpressao() {
  try {
    FDevice->Desativar();
    FDevice->SetPorta(FPorta);
    FDevice->Ativar();
    FImpressaoAberta = true;
  } catch (const std::exception&) {
    FImpressaoAberta = false;
  }
  return FImpressaoAberta;
}

void TImpressao::FechaImpressao() {
  FImpressaoAberta = false;
  FDevice->Desativar();
}

void TImpressao::Escreve(const AnsiString& bytes) {
  if (!FImpressaoAberta) throw EInOutError("Erro de E/S: a porta " + FPorta + " não está aberta");
  FDevice->EnviaString(bytes);
}

bool TImpressao::Imprime(const std::string& sTexto, const TFonte& Fonte) {
  if (!FImpressaoAberta) AbreImpressao();
  AnsiString sFonte;
  if (Fonte.Tem(fNegrito)) sFonte += cINegrito;
  if (Fonte.Tem(fItalico)) sFonte += cIItalico;
  if (Fonte.Tem(tExp)) sFonte += cIExpandido;
  if (Fonte.Tem(t10cpi)) sFonte += c10cpi;
  if (Fonte.Tem(t12cpi)) sFonte += c12cpi;
  if (Fonte.Tem(t17cpi)) sFonte += c17cpi;
  if (Fonte.Tem(Justif)) sFonte += cJustif;
  const AnsiString sFonteDeslig = cFNegrito + cFExpandido + cFItalico;
  // An aligned line is already in the printer's bytes; any other text is
  // converted to the ANSI code page as it is written.
  AnsiString texto = Utf8ToAnsi(sTexto);
  for (TFonteItem alinhamento : {Esquerda, Centraliza, Direita})
    if (Fonte.Tem(alinhamento)) texto = JustificaTexto(sTexto, 48, TFonte{alinhamento}, " ");
  try {
    if (Fonte.Tem(Justif))
      Escreve(sFonte + cJustif + texto + sFonteDeslig + "\r\n");
    else
      Escreve(sFonte + texto + sFonteDeslig + "\r\n");
  } catch (const EInOutError&) {
    throw;
  } catch (const std::exception& e) {
    throw EInOutError(std::string("Erro de E/S na porta ") + FPorta + ": " + e.what());
  }
  Sleep(iPausaLinhaImpressao);
  if (FConcomitante) FechaImpressao();
  return true;
}

std::string TImpressao::JustificaTexto(const std::string& texto, int qtde_caracteres, const TFonte& tipo,
                                       const std::string& caracter) {
  if (tipo.Tem(Direita)) return texto_justifica(texto, qtde_caracteres, caracter, taDireita);
  if (tipo.Tem(Esquerda)) return texto_justifica(texto, qtde_caracteres, caracter, taEsquerda);
  if (tipo.Tem(Centraliza)) return texto_justifica(texto, qtde_caracteres, caracter, taCentralizado);
  return tiraacento(texto);
}

std::string TImpressao::tiraacento(const std::string& texto) { return ::tiraacento(texto); }

void TImpressao::Expulsa() {
  if (FLinhasFinal < 0) return;
  if (!FImpressaoAberta) AbreImpressao();
  for (int i = 0; i <= FLinhasFinal; ++i) Escreve("\x0C");
  if (FConcomitante) FechaImpressao();
}
