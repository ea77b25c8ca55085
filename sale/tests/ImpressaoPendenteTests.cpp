// The print spool's files and the start that takes over what a stopped till
// left: a file a running program holds is never taken, not while it is
// being made, nor once its holder deleted it or set it aside and let go of
// it between the start's look at the folder and its lock.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/Aplicacao.h"
#include "sale/ImpressaoPendente.h"
#include "testing/TestTools.h"

namespace {

// A till printing on, as fast as it can, while another start looks at the
// same folder again and again: every file it makes is held until it
// deletes it or sets it aside, so the start finds nothing to take. The
// printouts are counted, not timed: a loaded machine only interleaves the
// two less often.
TEST(ArquivoPendente, NadaDoQueUmCaixaSeguraETomadoPorOutroInicio) {
  fake::TempDir raiz;
  Application::Initialize({}, raiz.Path() + "/");
  std::atomic<bool> fim{false};
  std::vector<std::string> tomados;
  std::thread inicio([&] {
    while (!fim)
      for (const char* extensao : {".aberta", ".prn"})
        for (const std::unique_ptr<TArquivoPendente>& a : TArquivoPendente::Abandonados(extensao))
          tomados.push_back(a->Caminho());
  });
  for (int i = 0; i < 3000; ++i) {
    std::unique_ptr<TArquivoPendente> a = TArquivoPendente::Novo(".aberta");
    a->Acrescenta("Recibos\tRecibos\nlinha " + std::to_string(i) + "\n");
    a->MudaExtensao(".prn");
    if (i % 3 == 0)
      a->Separa();
    else
      a->Apaga();
  }
  fim = true;
  inicio.join();
  std::string nomes;
  for (const std::string& t : tomados) nomes += t + "\n";
  EXPECT_TRUE(tomados.empty()) << nomes;
  // Nothing but the printouts set aside is left.
  std::vector<std::string> restam;
  for (const auto& e : std::filesystem::directory_iterator(PastaImpressaoPendente()))
    restam.push_back(e.path().filename().string());
  EXPECT_EQ(restam, std::vector<std::string>{"Separadas"});
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(PastaImpressoesSeparadas()), {}), 1000);
}

// What a stopped till left is still taken over, oldest first.
TEST(ArquivoPendente, DeixadoPorUmCaixaParadoETomado) {
  fake::TempDir raiz;
  Application::Initialize({}, raiz.Path() + "/");
  std::string primeiro, segundo;
  {
    std::unique_ptr<TArquivoPendente> a = TArquivoPendente::Novo(".prn");
    std::unique_ptr<TArquivoPendente> b = TArquivoPendente::Novo(".prn");
    primeiro = a->Caminho();
    segundo = b->Caminho();
    EXPECT_TRUE(TArquivoPendente::Abandonados(".prn").empty());
  }
  const std::vector<std::unique_ptr<TArquivoPendente>> deixados = TArquivoPendente::Abandonados(".prn");
  ASSERT_EQ(deixados.size(), 2u);
  EXPECT_EQ(deixados[0]->Caminho(), primeiro);
  EXPECT_EQ(deixados[1]->Caminho(), segundo);
  // Taken: held by this start now.
  EXPECT_TRUE(TArquivoPendente::Abandonados(".prn").empty());
}

}  // namespace
