// The ESC/POS printer's status, information and cheque answers, from a
// printer on a pseudo-terminal that answers every query with the input's
// bytes:
// - the status is exactly what the answers' bits say;
// - the information has one "key=value" line per key, the printer's texts
//   on their own lines, and the capabilities come from their byte only;
// - a cheque reading has no blank and starts at its "=" when it holds one.
//
// Input: the answer bytes of the three status queries, of the two cheque
// status queries and of the capabilities query; then, split at each 0xFF,
// the maker, firmware, model, serial and cheque-reading texts.
#include <set>
#include <string>
#include <vector>

#include "devices/VexoPosPrinter.h"
#include "fiscal/base/VexoUtil.h"
#include "fuzz/Propriedade.h"
#include "testing/DevicePeers.h"

namespace {

struct TPeriferico {
  fake::FakePrinter Impressora;
  TVexoPosPrinter Pos;
  TPeriferico() {
    Pos.SetModelo(ppEscPosEpson);
    Pos.SetPorta(Impressora.Port());
  }
};

TPeriferico& Periferico() {
  static auto* p = new TPeriferico;
  return *p;
}

bool Bit(uint8_t b, int n) { return (b >> n) & 1; }

// The status the bits of the answers give.
std::set<int> Esperado(const uint8_t* r, bool Cheque) {
  std::set<int> s;
  if (!Bit(r[0], 2)) s.insert(stGavetaAberta);
  if (Bit(r[0], 3)) s.insert(stOffLine);
  if (Bit(r[0], 5)) s.insert(stErro);
  if (Bit(r[0], 6)) s.insert(stImprimindo);
  if (Bit(r[1], 2)) s.insert(stTampaAberta);
  if (Bit(r[1], 3)) s.insert(stImprimindo);
  if (Bit(r[1], 5)) s.insert(stSemPapel);
  if (Bit(r[1], 6)) s.insert(stErro);
  if (Bit(r[2], 2) && Bit(r[2], 3)) s.insert(stPoucoPapel);
  if (Bit(r[2], 5) && Bit(r[2], 6)) s.insert(stSemPapel);
  if (Cheque)
    for (int i : {3, 4}) {
      if (!Bit(r[i], 2)) s.insert(i == 3 ? stSlip : stMICR);
      if (Bit(r[i], 3)) s.insert(stAguardandoSlip);
      if (!Bit(r[i], 5)) s.insert(stTOF);
      if (!Bit(r[i], 6)) s.insert(stBOF);
    }
  return s;
}

std::set<int> Obtido(const TVexoPosPrinterStatus& Status) {
  std::set<int> s;
  for (int i = stErro; i <= stBOF; ++i)
    if (Status.Contem(static_cast<TVexoPosTipoStatus>(i))) s.insert(i);
  return s;
}

std::string Nomes(const std::set<int>& s) {
  std::string r;
  for (int i : s) r += PosTipoStatusToStr(static_cast<TVexoPosTipoStatus>(i)) + " ";
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Dados, size_t Tamanho) {
  if (Tamanho < 6 || Tamanho > 4096) return 0;
  std::vector<std::string> textos(5);
  size_t t = 0;
  for (size_t i = 6; i < Tamanho; ++i) {
    if (Dados[i] == 0xFF) {
      if (++t == textos.size()) break;
    } else if (Dados[i] != 0) {
      textos[t] += static_cast<char>(Dados[i]);
    }
  }
  TPeriferico& p = Periferico();
  fake::FakePrinter& impressora = p.Impressora;
  impressora.ClearAnswers();
  impressora.Answer(Bytes({0x10, 0x04, 0x01}), std::string(1, static_cast<char>(Dados[0])));
  impressora.Answer(Bytes({0x10, 0x04, 0x02}), std::string(1, static_cast<char>(Dados[1])));
  impressora.Answer(Bytes({0x10, 0x04, 0x04}), std::string(1, static_cast<char>(Dados[2])));
  impressora.Answer(Bytes({0x10, 0x04, 0x05}), std::string(1, static_cast<char>(Dados[3])));
  impressora.Answer(Bytes({0x10, 0x04, 0x08, 0x01}), std::string(1, static_cast<char>(Dados[4])));
  impressora.Answer(Bytes({0x1D, 0x49, 0x32}), std::string(1, static_cast<char>(Dados[5])));
  impressora.Answer(Bytes({0x1D, 0x49, 0x42}), textos[0] + '\0');
  impressora.Answer(Bytes({0x1D, 0x49, 0x41}), textos[1] + '\0');
  impressora.Answer(Bytes({0x1D, 0x49, 0x43}), textos[2] + '\0');
  impressora.Answer(Bytes({0x1D, 0x49, 0x44}), (textos[3].empty() ? std::string("X") : textos[3]) + '\0');
  impressora.Answer(Bytes({0x1C, 0x62}), textos[4] + '\0');

  TVexoPosPrinter& pos = p.Pos;
  const std::string info = pos.LerInfoImpressora();
  TStringList linhas;
  linhas.SetText(info);
  const std::set<std::string> chaves = {"Fabricante", "Firmware", "Modelo", "Serial", "Guilhotina", "Cheque", " MICR",
                                        "Autenticacao"};
  std::set<std::string> vistas;
  for (const std::string& linha : linhas) {
    const std::string chave = linha.substr(0, linha.find('='));
    fuzz::Exigir(chaves.count(chave) == 1 && vistas.insert(chave).second, "uma linha por chave da informação", "",
                 info);
  }
  const bool cheque = Bit(Dados[5], 3);
  const std::string capacidades = "Guilhotina=" + std::to_string(Bit(Dados[5], 1)) + " Cheque=" + std::to_string(cheque) +
                                  " Autenticacao=" + std::to_string(Bit(Dados[5], 6));
  const std::string lidas = "Guilhotina=" + std::to_string(pos.TemGuilhotina()) + " Cheque=" +
                            std::to_string(pos.TemCheque()) + " Autenticacao=" + std::to_string(pos.TemAutenticacao());
  fuzz::Exigir(lidas == capacidades, "as capacidades vêm do seu byte", capacidades, lidas);

  const std::set<int> status = Obtido(pos.LerStatusImpressora());
  const std::set<int> esperado = Esperado(Dados, cheque);
  fuzz::Exigir(status == esperado, "o estado é o que os bits das respostas dizem", Nomes(esperado), Nomes(status));

  pos.Ativar();
  const std::string leitura = pos.LeituraCheque();
  pos.Desativar();
  fuzz::Exigir(leitura.find(' ') == std::string::npos, "a leitura do cheque não tem brancos", "", leitura);
  fuzz::Exigir(leitura.find('=') == std::string::npos || leitura[0] == '=', "a leitura começa no seu =", "", leitura);
  return 0;
}
