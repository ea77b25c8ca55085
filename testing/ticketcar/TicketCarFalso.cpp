// The TicketCar fleet-card program ("tcs") for the tests of the TicketCar
// TEF client. The client starts it for every exchange (with "/A" in
// price-update mode); it takes the request TX/INTTCS.001 of the folder named
// by QUORSYS_TICKETCAR_FALSO, writes the answer RX/INTTCS.001 (receipt lines
// 515-001.. between quotes, their count in 514-000) and then the status
// RX/INTTCS.RET (517-000 the error code, 517-001 its message), and ends.
//
//   cenario.txt  one block per exchange (testing/CenarioFalso.h), used in
//                turn: "erro|<code>|<message>", "linhas|<line>|<line>..." or
//                "contagem|<count stated in 514-000>|<line>|<line>...";
//                beyond the last block: an approval with a three-line receipt.
//   diario.txt   Requisicao|<parameters>|<request lines...>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "testing/CenarioFalso.h"

using namespace fake::cenario;

namespace {

std::string LerArquivo(const std::string& Arquivo) {
  std::ifstream f(Arquivo, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void Gravar(const std::string& Arquivo, const std::string& Texto) {
  const std::string temporario = Arquivo + ".tmp";
  {
    std::ofstream f(temporario, std::ios::binary | std::ios::trunc);
    f << Texto;
  }
  std::filesystem::rename(temporario, Arquivo);
}

std::string CampoDe(const std::string& Requisicao, const std::string& Chave) {
  std::istringstream linhas(Requisicao);
  std::string l;
  while (std::getline(linhas, l)) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (l.rfind(Chave + " = ", 0) == 0) return l.substr(Chave.size() + 3);
  }
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  const char* pasta = std::getenv("QUORSYS_TICKETCAR_FALSO");
  if (!pasta) return 2;
  const std::string base = pasta;
  const std::string requisicao = base + "/TX/INTTCS.001";
  // The client renames its request into place before it starts the program.
  for (int i = 0; i < 3000 && !std::filesystem::exists(requisicao); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const std::string texto = LerArquivo(requisicao);
  std::filesystem::remove(requisicao);

  TLinha diario = {"Requisicao", argc > 1 ? argv[1] : ""};
  std::istringstream linhas(texto);
  for (std::string l; std::getline(linhas, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    diario.push_back(l);
  }
  Anotar(base + "/diario.txt", diario);

  const TCenario cenario = fake::cenario::Ler(base + "/cenario.txt");
  TEstado estado = LerEstado(base + "/estado.txt");
  const int usados = Numero(estado, "blocos");
  DefinirNumero(estado, "blocos", usados + 1);
  GravarEstado(base + "/estado.txt", estado);
  TLinha bloco = {"linhas", "TICKETCAR - VIA CLIENTE", "VALOR " + CampoDe(texto, "510-000"), "AUTORIZADO"};
  if (usados < static_cast<int>(cenario.Blocos.size()) && !cenario.Blocos[usados].empty())
    bloco = cenario.Blocos[usados][0];

  std::filesystem::create_directories(base + "/RX");
  if (bloco[0] == "erro") {
    Gravar(base + "/RX/INTTCS.RET",
           "517-000 = " + bloco.at(1) + "\r\n517-001 = " + bloco.at(2) + "\r\n999-999 = 0\r\n");
    return 0;
  }
  const size_t primeira = bloco[0] == "contagem" ? 2 : 1;
  const std::string contagem = primeira == 2 ? bloco.at(1) : std::to_string(bloco.size() - 1);
  std::string resposta = "514-000 = " + contagem + "\r\n";
  for (size_t i = primeira; i < bloco.size(); ++i) {
    const std::string sequencia = std::to_string(i - primeira + 1);
    resposta += "515-" + std::string(3 - sequencia.size(), '0') + sequencia + " = \"" + bloco[i] + "\"\r\n";
  }
  resposta += "999-999 = 0\r\n";
  Gravar(base + "/RX/INTTCS.001", resposta);
  Gravar(base + "/RX/INTTCS.RET", "517-000 = 0\r\n999-999 = 0\r\n");
  return 0;
}
