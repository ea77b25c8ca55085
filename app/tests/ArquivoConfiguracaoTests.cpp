// The settings file the run command writes into a till folder that has none
// (scripts/cfg.ini): every section the program reads, every key commented
// out, so that writing it changes nothing until the shop sets a key.
#include <gtest/gtest.h>

#include "platform/Classes.h"
#include "platform/IniFiles.h"
#include "platform/SysUtils.h"

namespace {

const std::string kArquivo = std::string(QUORSYS_SOURCE_DIR) + "/scripts/cfg.ini";

TEST(ArquivoConfiguracao, EverySectionIsThereAndNoKeyIsSet) {
  ASSERT_TRUE(FileExists(kArquivo));
  TMemIniFile ini(kArquivo);
  TStringList secoes;
  ini.ReadSections(secoes);
  const std::vector<std::string> esperadas = {"BancoLocal", "Retaguarda", "Posto", "Impressora", "Programas",
                                              "Atualizacao", "TEF",       "ECF",   "NFCe",       "SAT",
                                              "ResponsavelTecnico", "Email"};
  ASSERT_EQ(secoes.Count(), static_cast<int>(esperadas.size()));
  for (size_t i = 0; i < esperadas.size(); ++i) {
    EXPECT_EQ(secoes[static_cast<int>(i)], esperadas[i]);
    TStringList chaves;
    ini.ReadSection(esperadas[i], chaves);
    EXPECT_EQ(chaves.Count(), 0) << esperadas[i] << ": " << chaves.Text();
  }
  // The keys are there to be uncommented.
  const std::string texto = ReadFileBytes(kArquivo);
  for (const char* chave : {";Arquivo=BD/DATPDV.db", ";TabelaServicos=", ";SenhaCertificado=", ";Senha=", ";PermitirSemTLS=0",
                            ";Serial=BAUD=9600 DATA=8 PARITY=N STOP=1"})
    EXPECT_NE(texto.find(chave), std::string::npos) << chave;
}

}  // namespace
