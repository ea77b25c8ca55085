// The TEF record files and every client's answer parsing over any file:
// - read, written and read again, a record is written with the same bytes
//   (unless the written bytes are themselves well-formed UTF-8 of more than
//   ASCII or start like its signature: a Windows-1252 text that no reader
//   can tell from UTF-8);
// - a line with a key in its own form, rebuilt from its numbers and value,
//   reads the same;
// - each client's response takes from the record no more instalments than
//   the layout's sequences and no more receipt lines than the file's bytes,
//   a copy of it reads the same, and it never
//   reports success for an answer whose status says failure.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/Propriedade.h"
#include "platform/CodePages.h"
#include "platform/SysUtils.h"
#include "tef/VexoTEFCliSiTefComum.h"
#include "tef/VexoTEFComum.h"
#include "tef/VexoTEFDBanese.h"
#include "tef/VexoTEFDClass.h"
#include "tef/VexoTEFDCliDTEF.h"
#include "tef/VexoTEFDPayGo.h"
#include "tef/VexoTEFDTicketCar.h"
#include "tef/VexoTEFDVeSPague.h"
#include "tef/VexoTEFPayGoComum.h"

namespace {

// The run's scratch folder, removed at exit so that runs do not pile up in /tmp.
char gPasta[] = "/tmp/fuzz_tef_arquivo-XXXXXX";

const std::string& Pasta() {
  static const std::string pasta = [] {
    std::string criada = std::string(mkdtemp(gPasta)) + "/";
    std::atexit([] { std::filesystem::remove_all(gPasta); });
    return criada;
  }();
  return pasta;
}

bool PareceUTF8(const std::string& Bytes) {
  if (StartsStr("\xEF\xBB\xBF", Bytes)) return true;  // "ï»¿" in Windows-1252 is the UTF-8 signature
  if (!IsValidUtf8(Bytes)) return false;
  for (const char c : Bytes)
    if (static_cast<unsigned char>(c) > 127) return true;
  return false;
}

void Linhas(const TVexoTEFArquivo& Arquivo) {
  for (const std::string& texto : Arquivo.Conteudo()) {
    TVexoTEFLinha linha;
    linha.SetLinha(texto);
    if (linha.Chave() != NomeCampo(linha.Identificacao(), linha.Sequencia())) continue;
    const std::string valor = linha.Informacao().GetAsString();
    TVexoTEFLinha refeita;
    refeita.SetLinha(NomeCampo(linha.Identificacao(), linha.Sequencia()) + " = " + valor);
    fuzz::Exigir(refeita.Identificacao() == linha.Identificacao() && refeita.Sequencia() == linha.Sequencia() &&
                     refeita.Informacao().GetAsString() == valor,
                 "a linha refeita dos seus números e valor lê o mesmo", texto, refeita.Linha());
  }
}

// The response of one client from the record, and its copy.
template <class TResposta>
TResposta& Ler(TResposta& Resposta, const TVexoTEFArquivo& Arquivo, size_t Tamanho) {
  Resposta.Conteudo.Conteudo().Assign(Arquivo.Conteudo());
  Resposta.ConteudoToProperty();
  fuzz::Exigir(Resposta.Parcelas.Count() <= CMaxSequencia, "não mais parcelas do que o leiaute comporta",
               std::to_string(CMaxSequencia), std::to_string(Resposta.Parcelas.Count()));
  fuzz::Exigir(static_cast<size_t>(Resposta.ImagemComprovante1aVia.Count()) <= std::max<size_t>(CMaxSequencia, Tamanho),
               "não mais linhas de comprovante do que o arquivo tem", std::to_string(Tamanho),
               std::to_string(Resposta.ImagemComprovante1aVia.Count()));
  TResposta copia;
  copia.Assign(Resposta);
  fuzz::Exigir(copia.Conteudo.Conteudo().Text() == Resposta.Conteudo.Conteudo().Text(), "a cópia tem as mesmas linhas",
               Resposta.Conteudo.Conteudo().Text(), copia.Conteudo.Conteudo().Text());
  fuzz::Exigir(copia.Parcelas.Count() == Resposta.Parcelas.Count() && copia.NSU == Resposta.NSU &&
                   copia.ImagemComprovante1aVia.Text() == Resposta.ImagemComprovante1aVia.Text(),
               "a cópia lê o mesmo", Resposta.NSU, copia.NSU);
  return Resposta;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Dados, size_t Tamanho) {
  const std::string entrada = Pasta() + "resp.001", escrito = Pasta() + "escrito.001", reescrito = Pasta() + "de-novo.001";
  WriteFileBytes(entrada, fuzz::Texto(Dados, Tamanho));
  TVexoTEFArquivo arquivo;
  arquivo.LeArquivo(entrada);
  arquivo.GravarArquivo(escrito);
  TVexoTEFArquivo relido;
  relido.LeArquivo(escrito);
  relido.GravarArquivo(reescrito);
  const std::string primeira = ReadFileBytes(escrito), segunda = ReadFileBytes(reescrito);
  if (!PareceUTF8(primeira))
    fuzz::Exigir(segunda == primeira, "escrever, ler e escrever dá os mesmos bytes", primeira, segunda);
  Linhas(arquivo);

  TVexoTEFDRespTXT txt;
  Ler(txt, arquivo, Tamanho);
  if (txt.Sucesso) fuzz::Exigir(txt.StatusTransacao == "0", "sucesso só com o estado 0", "0", txt.StatusTransacao);
  if (txt.TransacaoAprovada()) {
    const std::string estado = UpperCase(Trim(txt.StatusTransacao));
    fuzz::Exigir(estado == "P1" || StrToIntDef(estado, -1) == 0, "aprovada só com o estado 0 ou P1", "0",
                 txt.StatusTransacao);
  }
  TVexoTEFDRespPayGo paygo;
  Ler(paygo, arquivo, Tamanho);
  TVexoTEFDRespPayGoWeb web;
  Ler(web, arquivo, Tamanho);
  if (web.Sucesso)
    fuzz::Exigir(StrToIntDef(Trim(arquivo.LeInformacao(0, 0).GetAsString()), -1) == 0,
                 "sucesso só com o retorno 0 da biblioteca", "0", arquivo.LeInformacao(0, 0).GetAsString());
  TVexoTEFDRespCliSiTef clisitef;
  Ler(clisitef, arquivo, Tamanho);
  TVexoTEFDRespBanese banese;
  Ler(banese, arquivo, Tamanho);
  TVexoTEFDRespCliDTEF dtef;
  Ler(dtef, arquivo, Tamanho);
  TVexoTEFDRespTicketCar ticketcar;
  Ler(ticketcar, arquivo, Tamanho);
  TVexoTEFDRespVeSPague vespague;
  Ler(vespague, arquivo, Tamanho);
  return 0;
}
