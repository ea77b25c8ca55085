/*
 * Keeps the NF-e settings in memory and carries them to and from an ini section, and works out the
 * folders for document, voiding and event files. The configuration root creates the general part
 * and the file part, and each part reaches the root again through fpConfiguracoes, for the section
 * name and the owning component. Copying, writing and reading run the base class first and then
 * add the NF-e fields. A new setting therefore has to be added to Assign, GravarIni and LerIni
 * alike, under the same key in the last two.
 */
#include "fiscal/nfe/VexoNFeConfiguracoes.h"

#include "fiscal/base/VexoUtil.h"

// ============================================================ TGeralConfNFe
TGeralConfNFe::TGeralConfNFe(TConfiguracoes& AConfiguracoes) : TGeralConf(AConfiguracoes) {}

// The numeric code is derived here and nowhere else, so the model has to be changed through this
// setter: moNFCe gives "65" and then 65. A text that is no number would give 0.
void TGeralConfNFe::SetModeloDF(TvuzModeloDF AValue) {
  FModeloDF = AValue;
  FModeloDFCodigo = StrToIntDef(ModeloDFToStr(AValue), 0);
}

// " 1 " is stored as "000001" and "abc" as "000000". The early return lets an id that was never
// set stay empty when it is given an empty text, instead of turning into zeros.
void TGeralConfNFe::SetIdCSC(const std::string& AValue) {
  if (AValue == FIdCSC) return;
  FIdCSC = Poem_Zeros(IntToStr(StrToInt64Def(Trim(AValue), 0)), 6);
}

void TGeralConfNFe::SetCSC(const std::string& AValue) {
  if (AValue == FCSC) return;
  FCSC = Trim(AValue);
}

void TGeralConfNFe::Assign(const TGeralConf& Source) {
  TGeralConf::Assign(Source);
  const auto* nfe = dynamic_cast<const TGeralConfNFe*>(&Source);
  // A source of another component's type shares just the base settings, which are copied by now;
  // the NF-e fields keep their values.
  if (nfe == nullptr) return;
  // Going through the setter brings the numeric model code along.
  SetModeloDF(nfe->ModeloDF());
  SetVersaoDF(nfe->VersaoDF());
  AtualizarXMLCancelado = nfe->AtualizarXMLCancelado;
  SetIdCSC(nfe->IdCSC());
  SetCSC(nfe->CSC());
  VersaoQRCode = nfe->VersaoQRCode;
  CamposFatObrigatorios = nfe->CamposFatObrigatorios;
  ForcarGerarTagRejeicao938 = nfe->ForcarGerarTagRejeicao938;
}

void TGeralConfNFe::GravarIni(TCustomIniFile& AIni) {
  TGeralConf::GravarIni(AIni);
  const std::string& s = fpConfiguracoes.SessaoIni;
  // Without a section name there is nowhere to write, so the NF-e settings are skipped silently.
  if (s.empty()) return;
  AIni.WriteString(s, "IdCSC", FIdCSC);
  AIni.WriteString(s, "CSC", FCSC);
  // Enumerations are stored by ordinal, so inserting or reordering enumerators changes the meaning
  // of ini files already written.
  AIni.WriteInteger(s, "ModeloDF", FModeloDF);
  AIni.WriteInteger(s, "VersaoDF", FVersaoDF);
  AIni.WriteBool(s, "AtualizarXMLCancelado", AtualizarXMLCancelado);
  AIni.WriteInteger(s, "VersaoQRCode", VersaoQRCode);
  AIni.WriteBool(s, "CamposFatObrigatorios", CamposFatObrigatorios);
  // The key differs from the field's name; LerIni looks for this same key, and renaming it would
  // orphan saved values.
  AIni.WriteInteger(s, "TagNT2018005", ForcarGerarTagRejeicao938);
}

// The current value serves as the default of each read, so a key absent from the ini leaves its
// setting as it was. The setters normalise what was typed by hand, such as an id of "1".
void TGeralConfNFe::LerIni(const TCustomIniFile& AIni) {
  TGeralConf::LerIni(AIni);
  const std::string& s = fpConfiguracoes.SessaoIni;
  if (s.empty()) return;
  SetIdCSC(AIni.ReadString(s, "IdCSC", FIdCSC));
  SetCSC(AIni.ReadString(s, "CSC", FCSC));
  SetModeloDF(LerEnumeracao(AIni, s, "ModeloDF", FModeloDF, moNFCe));
  SetVersaoDF(LerEnumeracao(AIni, s, "VersaoDF", FVersaoDF, ve400));
  AtualizarXMLCancelado = AIni.ReadBool(s, "AtualizarXMLCancelado", AtualizarXMLCancelado);
  VersaoQRCode = LerEnumeracao(AIni, s, "VersaoQRCode", VersaoQRCode, veqr200);
  CamposFatObrigatorios = AIni.ReadBool(s, "CamposFatObrigatorios", CamposFatObrigatorios);
  ForcarGerarTagRejeicao938 = LerEnumeracao(AIni, s, "TagNT2018005", ForcarGerarTagRejeicao938, fgtSempre);
}

// ============================================================ TArquivosConfNFe
TArquivosConfNFe::TArquivosConfNFe(TConfiguracoes& AConfiguracoes) : TArquivosConf(AConfiguracoes) {}

void TArquivosConfNFe::Assign(TArquivosConf& Source) {
  TArquivosConf::Assign(Source);
  const auto* nfe = dynamic_cast<const TArquivosConfNFe*>(&Source);
  if (nfe == nullptr) return;
  EmissaoPathNFe = nfe->EmissaoPathNFe;
  SalvarEvento = nfe->SalvarEvento;
  SalvarApenasNFeProcessadas = nfe->SalvarApenasNFeProcessadas;
  NormatizarMunicipios = nfe->NormatizarMunicipios;
  PathNFe = nfe->PathNFe;
  PathInu = nfe->PathInu;
  PathEvento = nfe->PathEvento;
  PathArquivoMunicipios = nfe->PathArquivoMunicipios;
}

void TArquivosConfNFe::GravarIni(TCustomIniFile& AIni) {
  TArquivosConf::GravarIni(AIni);
  const std::string& s = fpConfiguracoes.SessaoIni;
  if (s.empty()) return;
  AIni.WriteBool(s, "SalvarEvento", SalvarEvento);
  AIni.WriteBool(s, "SalvarApenasNFeProcessadas", SalvarApenasNFeProcessadas);
  AIni.WriteBool(s, "EmissaoPathNFe", EmissaoPathNFe);
  AIni.WriteBool(s, "NormatizarMunicipios", NormatizarMunicipios);
  AIni.WriteString(s, "PathNFe", PathNFe);
  AIni.WriteString(s, "PathInu", PathInu);
  AIni.WriteString(s, "PathEvento", PathEvento);
  AIni.WriteString(s, "PathArquivoMunicipios", PathArquivoMunicipios);
}

void TArquivosConfNFe::LerIni(const TCustomIniFile& AIni) {
  TArquivosConf::LerIni(AIni);
  const std::string& s = fpConfiguracoes.SessaoIni;
  if (s.empty()) return;
  SalvarEvento = AIni.ReadBool(s, "SalvarEvento", SalvarEvento);
  SalvarApenasNFeProcessadas = AIni.ReadBool(s, "SalvarApenasNFeProcessadas", SalvarApenasNFeProcessadas);
  EmissaoPathNFe = AIni.ReadBool(s, "EmissaoPathNFe", EmissaoPathNFe);
  NormatizarMunicipios = AIni.ReadBool(s, "NormatizarMunicipios", NormatizarMunicipios);
  PathNFe = AIni.ReadString(s, "PathNFe", PathNFe);
  PathInu = AIni.ReadString(s, "PathInu", PathInu);
  PathEvento = AIni.ReadString(s, "PathEvento", PathEvento);
  PathArquivoMunicipios = AIni.ReadString(s, "PathArquivoMunicipios", PathArquivoMunicipios);
}

// Modelo 0 asks the owning component for its model name, with "NFe" when there is no owner; 55 and
// 65 are fixed whatever the configuration says. Another model leaves the literal empty.
std::string TArquivosConfNFe::GetPathNFe(TDateTime Data, const std::string& CNPJ, const std::string& IE, int Modelo) {
  std::string literal;
  switch (Modelo) {
    case 0: {
      IVexoDFeOwner* dono = fpConfiguracoes.DFeOwner();
      literal = dono == nullptr ? "NFe" : dono->GetNomeModeloDFe();
      break;
    }
    case 55: literal = "NFe"; break;
    case 65: literal = "NFCe"; break;
    default: break;
  }
  return GetPath(PathNFe, literal, CNPJ, IE, Data, literal);
}

std::string TArquivosConfNFe::GetPathInu(const std::string& CNPJ, const std::string& IE) {
  return GetPath(PathInu, "Inu", CNPJ, IE);
}

std::string TArquivosConfNFe::GetPathEvento(TvuzTpEvento tipoEvento, const std::string& CNPJ, const std::string& IE,
                                            TDateTime Data) {
  return PastaDoEvento(PathEvento, tipoEvento, CNPJ, IE, Data);
}

// ============================================================ TConfiguracoesNFe
TConfiguracoesNFe::TConfiguracoesNFe(TVexoComponent* AOwner) : TConfiguracoes(AOwner) {
  // The parts are created here because a virtual call from the base constructor would not reach
  // this class's Create methods. It comes first, as WebServices() below is one of the parts in
  // use.
  CriarPartes();
  // GravarIni and LerIni do nothing for the NF-e fields while this name is empty.
  SessaoIni = "NFe";
  WebServices().ResourceName = "VexoNFeServicos";
}

// Geral() casts to TGeralConfNFe without a check, so this must return that class or one derived
// from it.
std::unique_ptr<TGeralConf> TConfiguracoesNFe::CreateGeralConf() { return std::make_unique<TGeralConfNFe>(*this); }

// The same holds here for the unchecked cast in Arquivos().
std::unique_ptr<TArquivosConf> TConfiguracoesNFe::CreateArquivosConf() {
  return std::make_unique<TArquivosConfNFe>(*this);
}
