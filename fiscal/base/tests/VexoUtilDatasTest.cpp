/*
 * Fixes how dates and times turn into text and back: Brazilian layouts, free formats and plain
 * digit strings. Most expectations compare with one shared moment or its date alone, so formatting
 * and parsing are held to the same values. The parsers differ on bad input: StringToDateTime
 * raises, StringToDateTimeDef gives the caller's default and StoD gives 0.
 */
#include <string>

#include <gtest/gtest.h>

#include "fiscal/base/VexoUtil.h"

namespace {

// Zero milliseconds matter: the texts stop at seconds, and the parsed values are compared for
// exact equality.
const TDateTime kMomento = EncodeDateTime(2022, 5, 23, 10, 11, 12, 0);
const TDateTime kDia = EncodeDate(2022, 5, 23);

TEST(FormatDateTimeBr, BarraEDoisPontosSempre) {
  EXPECT_EQ(FormatDateTimeBr(kMomento), "23/05/2022 10:11:12");
  EXPECT_EQ(FormatDateTimeBr(kMomento, "DD/MM/YY hh:nn"), "23/05/22 10:11");
  EXPECT_EQ(FormatDateTimeBr(kMomento, "YYYY-MM-DD"), "2022-05-23");
  EXPECT_EQ(FormatDateTimeBr(kMomento, "hh:nn:ss"), "10:11:12");
}

// The settings are process-wide, so both texts are produced first and the settings restored before
// anything is checked; later tests then see the usual separators.
TEST(FormatDateTimeBr, NaoSegueOsSeparadoresDoProcesso) {
  const TFormatSettings salvas = FormatSettings;
  FormatSettings.DateSeparator = '-';
  FormatSettings.TimeSeparator = '.';
  const std::string texto = FormatDateTimeBr(kMomento);
  const std::string data = FormatDateBr(kMomento);
  FormatSettings = salvas;
  EXPECT_EQ(texto, "23/05/2022 10:11:12");
  EXPECT_EQ(data, "23/05/2022");
}

TEST(FormatDateBr, SoAData) {
  EXPECT_EQ(FormatDateBr(kMomento), "23/05/2022");
  // The time is dropped before formatting, so a format that asks for it prints 00:00 instead of
  // 10:11.
  EXPECT_EQ(FormatDateBr(kMomento, "DD/MM/YYYY hh:nn"), "23/05/2022 00:00");
  EXPECT_EQ(FormatDateBr(EncodeDate(2000, 1, 2), "YYYYMMDD"), "20000102");
}

TEST(StringToDateTime, SeparadoresTrocadosEFormato) {
  // Separators in text and format need not match, but the order of the parts must. An empty format
  // reads day, month, year.
  struct {
    const char* texto;
    const char* formato;
    TDateTime esperado;
  } casos[] = {
      {"23-05-2022 10:11:12", "DD/MM/YYYY hh:nn:ss", kMomento},
      {"23/05/2022 10:11:12", "", kMomento},
      {"23.05.2022 10:11:12", "", kMomento},
      {" 23/05/2022 ", "", kDia},
      {"23/05/2022", "DD/MM/YYYY", kDia},
      {"2022-05-23", "YYYY-MM-DD", kDia},
      {"2022/05/23 10:11:12", "yyyy-mm-dd hh:nn:ss", kMomento},
      {"2022.05.23", "yyyy.mm.dd", kDia},
      {"05/23/2022", "MM/DD/YYYY", kDia},
      {"0", "", 0},
      {"", "", 0},
  };
  for (const auto& c : casos)
    EXPECT_EQ(StringToDateTime(c.texto, c.formato), c.esperado) << c.texto << " com " << c.formato;
}

TEST(StringToDateTime, TextoIlegivelLevanta) {
  for (const char* texto : {"32/05/2022", "23/13/2022", "abc", "23/05/2022 25:00:00"})
    EXPECT_THROW(StringToDateTime(texto), EConvertError) << texto;
  // Year-first text against a day-first format is an error; the order is not guessed.
  EXPECT_THROW(StringToDateTime("2022-05-23", "DD/MM/YYYY"), EConvertError);
}

TEST(StringToDateTimeDef, PadraoSemLevantar) {
  EXPECT_EQ(StringToDateTimeDef("abc", 7), 7);
  EXPECT_EQ(StringToDateTimeDef("", 7), 7);
  EXPECT_EQ(StringToDateTimeDef("31/02/2022", 7), 7);
  // "0" is a readable value and gives 0, while an empty text gives the default.
  EXPECT_EQ(StringToDateTimeDef("0", 7), 0);
  EXPECT_EQ(StringToDateTimeDef("23-05-2022", 7), kDia);
  EXPECT_EQ(StringToDateTimeDef("2022-05-23 10:11:12", 7, "YYYY-MM-DD hh:nn:ss"), kMomento);
}

TEST(StoD, DigitosDeDataEHora) {
  // Ten digits stop at the hour, leaving minutes and seconds at 0. An invalid hour discards the
  // valid date too, giving 0.
  struct {
    const char* texto;
    TDateTime esperado;
  } casos[] = {
      {"20220523101112", kMomento},
      {"20220523", kDia},
      {" 20220523 ", kDia},
      {"2022052310", EncodeDateTime(2022, 5, 23, 10, 0, 0, 0)},
      {"2022", 0},              // month 0
      {"20221332", 0},          // invalid date
      {"20220523251112", 0},    // invalid hour
      {"2022AB23", 0},          // month not a number
      {"", 0},
  };
  for (const auto& c : casos) EXPECT_EQ(StoD(c.texto), c.esperado) << c.texto;
}

TEST(DTtoS, DigitosIdaEVolta) {
  EXPECT_EQ(DTtoS(kMomento), "20220523101112");
  // Midnight is written out in full, so a pure date also takes fourteen digits.
  EXPECT_EQ(DTtoS(kDia), "20220523000000");
  EXPECT_EQ(StoD(DTtoS(kMomento)), kMomento);
}

}  // namespace
