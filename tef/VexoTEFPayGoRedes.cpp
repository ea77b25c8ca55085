/*
 * Turns the lines of a text table into acquirer records and looks them up by numeric code or by
 * name. The first lookup fills the list from the disk file or, when there is none, from the
 * embedded resource, and both sources go through the same line parser. FCarregada records that the
 * list is filled, and a changed file name clears it so the next lookup reads again.
 */
#include "tef/VexoTEFPayGoRedes.h"

#include "fiscal/base/VexoUtil.h"

TVexoTEFPayGoTabelaRedes::TVexoTEFPayGoTabelaRedes(const std::string& AFileName, const std::string& AResourceName)
    : FFileName(AFileName.empty() ? ApplicationPath() + "RedesPayGo.txt" : AFileName),
      FResourceName(AResourceName.empty() ? "RedesPayGo" : AResourceName) {}

void TVexoTEFPayGoTabelaRedes::SetFileName(const std::string& AValue) {
  if (AValue == FFileName) return;
  if (!AValue.empty() && !FileExists(AValue)) throw EVexoException(Format("Arquivo: %s não encontrado", AValue));
  FFileName = AValue;
  FCarregada = false;
}

void TVexoTEFPayGoTabelaRedes::Load() {
  // The parser only appends, so without this a second load would hold each acquirer twice.
  Clear();
  if (!LoadFromFile()) LoadFromResource();
  FCarregada = true;
}

bool TVexoTEFPayGoTabelaRedes::LoadFromFile() {
  if (FFileName.empty() || !FileExists(FFileName)) return false;
  TStringList linhas;
  linhas.LoadFromFile(FFileName);
  LoadFromStringList(linhas);
  return true;
}

bool TVexoTEFPayGoTabelaRedes::LoadFromResource() {
  std::string conteudo;
  if (!LerRecursoEmbutido(RecursosTEF(), FResourceName, conteudo))
    throw EVexoException("Recurso não encontrado: " + FResourceName);
  TStringList linhas;
  linhas.SetText(conteudo);
  LoadFromStringList(linhas);
  return true;
}

void TVexoTEFPayGoTabelaRedes::LoadFromStringList(const TStringList& Linhas) {
  for (const std::string& linha : Linhas) {
    if (!linha.empty() && linha[0] == '#') continue;
    const TSplitResult campos = Split('|', linha);
    if (campos.size() < 4) continue;
    int codigo = 0;
    if (!TryStrToInt(Trim(campos[0]), codigo)) continue;
    auto* rede = new TVexoTEFPayGoRede;
    rede->Codigo = codigo;
    rede->NomeTrad = Trim(campos[1]);
    rede->NomePGWeb = Trim(campos[2]);
    // A field that is blank or not a number gives 999, so 12|A|B||X is kept with CodSATCFe 999.
    rede->CodSATCFe = StrToIntDef(Trim(campos[3]), 999);
    rede->CNPJ = campos.size() > 4 ? campos[4] : "";
    Add(rede);
  }
}

TVexoTEFPayGoRede* TVexoTEFPayGoTabelaRedes::Find(int ACodigo) {
  if (!FCarregada) Load();
  // Where a code is repeated, the earlier line wins.
  for (TVexoTEFPayGoRede* rede : *this)
    if (rede->Codigo == ACodigo) return rede;
  return nullptr;
}

TVexoTEFPayGoRede* TVexoTEFPayGoTabelaRedes::FindPGWeb(const std::string& ANomePGWeb) {
  if (!FCarregada) Load();
  const std::string nome = UpperCase(Trim(ANomePGWeb));
  for (TVexoTEFPayGoRede* rede : *this)
    if (UpperCase(rede->NomePGWeb) == nome) return rede;
  return nullptr;
}

// Built on the first call and shared by later callers.
TVexoTEFPayGoTabelaRedes& TabelaRedes() {
  static TVexoTEFPayGoTabelaRedes tabela;
  return tabela;
}
