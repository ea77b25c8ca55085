// VexoTEFPayGoRedes: the table of the card acquirers PayGo names, by the
// network code of its file-exchange client and by the network name of PayGo
// Web, with each acquirer's CNPJ and card-network code of the fiscal layout
// (what the NFC-e and the CF-e describe a card payment with). Read from
// "RedesPayGo.txt" beside the program when there is one, else from the
// program's own resource RedesPayGo. Lines: Cod_PayGo|NomePayGo_IP|
// NomePayGo_Web|Cod_SATCFe|CNPJ; a line starting with "#" is a comment.
#pragma once

#include <span>
#include <string>

#include "fiscal/base/VexoBase.h"
#include "fiscal/base/VexoRecursos.h"
#include "platform/Classes.h"

// One acquirer.
class TVexoTEFPayGoRede {
public:
  void Clear() { *this = TVexoTEFPayGoRede(); }

  int Codigo = 0;          // Cod_PayGo
  std::string NomeTrad;    // NomePayGo_IP, trimmed
  std::string NomePGWeb;   // NomePayGo_Web, trimmed (empty for many rows)
  int CodSATCFe = 0;       // Cod_SATCFe; 999 when empty or not a number
  std::string CNPJ;        // as written, punctuation and blanks kept
};

class TVexoTEFPayGoTabelaRedes : public TVexoObjectList<TVexoTEFPayGoRede> {
public:
  // Empty names: the program's folder + "RedesPayGo.txt", and "RedesPayGo".
  explicit TVexoTEFPayGoTabelaRedes(const std::string& AFileName = "", const std::string& AResourceName = "");

  TVexoTEFPayGoRede* Objects(int Index) const { return Items(Index); }
  const std::string& FileName() const { return FFileName; }
  // A name of a file that does not exist raises "Arquivo: %s não encontrado";
  // another name is read again at the next lookup.
  void SetFileName(const std::string& AValue);
  const std::string& ResourceName() const { return FResourceName; }

  // From the file, or from the resource when there is no file.
  void Load();
  bool LoadFromFile();
  // Raises EVexoException when the program has no such resource.
  bool LoadFromResource();
  // Comments, lines of fewer than 4 fields and lines whose first field is
  // not a number are skipped; a line without the CNPJ field has an empty one.
  void LoadFromStringList(const TStringList& Linhas);

  // nullptr when none; both load the table first when needed.
  TVexoTEFPayGoRede* Find(int ACodigo);
  // The name compared upper-cased and trimmed.
  TVexoTEFPayGoRede* FindPGWeb(const std::string& ANomePGWeb);

private:
  std::string FFileName;
  std::string FResourceName;
  bool FCarregada = false;
};

// The table of the whole program.
TVexoTEFPayGoTabelaRedes& TabelaRedes();

// The resources compiled into the TEF library (tef/recursos/).
std::span<const TRecursoEmbutido> RecursosTEF();
