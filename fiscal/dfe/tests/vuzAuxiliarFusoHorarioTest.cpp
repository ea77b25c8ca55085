// UTC offsets of fiscal date-times: settings, the rule by state against the
// system's time-zone database, the daylight-saving calendar and Easter.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <optional>
#include <string>

#include "fiscal/dfe/vuzAuxiliar.h"

namespace {

// Sets TZ for the life of the object.
class FusoDoProcesso {
public:
  // Saves the current TZ and then replaces it. The text is copied into a std::string because
  // setenv may invalidate the pointer that getenv returned. Nested objects must end in reverse
  // order of creation, as block scope gives, or the wrong zone is restored.
  explicit FusoDoProcesso(const char* zona) {
    if (const char* atual = std::getenv("TZ")) FAnterior = atual;
    setenv("TZ", zona, 1);
    // localtime_r is not required to read TZ by itself, so the C library is told of the change
    // here and again after the restore.
    tzset();
  }
  ~FusoDoProcesso() {
    // A TZ that was unset is removed again rather than left as empty text, which the C library
    // would take for UTC.
    if (FAnterior)
      setenv("TZ", FAnterior->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

private:
  // Holds no value when TZ was not set at construction, which differs from TZ set to empty text.
  std::optional<std::string> FAnterior;
};

// Minutes east of UTC of a local wall time in the current TZ, from the C library.
int MinutosLesteDaBase(int ano, int mes, int dia, int hora) {
  // mktime turns the wall time into an instant and localtime_r gives the offset in force at that
  // instant. Noon on 10 January 2019 in America/Sao_Paulo has tm_gmtoff -7200, so the result is
  // -120.
  std::tm t{};
  t.tm_year = ano - 1900;
  t.tm_mon = mes - 1;
  t.tm_mday = dia;
  t.tm_hour = hora;
  // With -1 mktime finds out from the zone whether daylight time applies; a fixed 0 or 1 could
  // move the instant by an hour.
  t.tm_isdst = -1;
  std::time_t instante = std::mktime(&t);
  std::tm local{};
  localtime_r(&instante, &local);
  return static_cast<int>(local.tm_gmtoff / 60);
}

// The sign is written apart from the absolute value: -210 gives "-03:30" from 210 / 60 and 210 %
// 60, while a plain -210 % 60 would bring a second minus into the minutes. Zero gets "+".
std::string TextoDoDeslocamento(int minutosLeste) {
  char texto[32];
  std::snprintf(texto, sizeof texto, "%c%02d:%02d", minutosLeste < 0 ? '-' : '+', std::abs(minutosLeste) / 60,
                std::abs(minutosLeste) % 60);
  return texto;
}

TTimeZoneConf ConfiguracaoNoModo(TTimeZoneModoDeteccao modo) {
  TTimeZoneConf conf;
  conf.SetModoDeteccao(modo);
  return conf;
}

// The zone of each state's capital in the time-zone database.
const std::map<std::string, const char*> CZonaDoEstado = {
    {"AC", "America/Rio_Branco"}, {"AL", "America/Maceio"},      {"AP", "America/Belem"},
    {"AM", "America/Manaus"},     {"BA", "America/Bahia"},       {"CE", "America/Fortaleza"},
    {"DF", "America/Sao_Paulo"},  {"ES", "America/Sao_Paulo"},   {"GO", "America/Sao_Paulo"},
    {"MA", "America/Fortaleza"},  {"MT", "America/Cuiaba"},      {"MS", "America/Campo_Grande"},
    {"MG", "America/Sao_Paulo"},  {"PA", "America/Belem"},       {"PB", "America/Fortaleza"},
    {"PR", "America/Sao_Paulo"},  {"PE", "America/Recife"},      {"PI", "America/Fortaleza"},
    {"RJ", "America/Sao_Paulo"},  {"RN", "America/Fortaleza"},   {"RS", "America/Sao_Paulo"},
    {"RO", "America/Porto_Velho"}, {"RR", "America/Boa_Vista"},  {"SC", "America/Sao_Paulo"},
    {"SP", "America/Sao_Paulo"},  {"SE", "America/Maceio"},      {"TO", "America/Araguaina"}};

// Where the rule by state departs from the database, and why. The rule
// keeps one offset per state and one list of daylight-saving states for the
// whole period.
struct DiferencaDitada {
  const char* uf;
  TDateTime de, ate;  // local days, inclusive
  // Shown in the failure message when the database no longer has the difference.
  const char* motivo;
};
// The days are those whose noon differs, so Bahia ends on 25 February: the clocks went back at the
// midnight that opens the 26th. A state may have one entry only, because the test compares the
// state's total of differing days with the length of each of its entries.
const DiferencaDitada CDiferencas[] = {
    {"BA", EncodeDate(2011, 10, 16), EncodeDate(2012, 2, 25),
     "Bahia kept daylight saving in 2011/2012 only; the rule gives Bahia none"},
    {"TO", EncodeDate(2012, 10, 21), EncodeDate(2013, 2, 16),
     "Tocantins kept daylight saving in 2012/2013 only; the rule gives Tocantins none"},
    {"AC", EncodeDate(2008, 6, 24), EncodeDate(2013, 11, 9),
     "Acre was on UTC-4 from June 2008 to November 2013; the rule always gives -05:00"},
};

// Expects a day without time of day: noon of the last day would already be greater than ate and
// fall outside the span. A null result means that rule and database must agree on that day.
const DiferencaDitada* DiferencaEm(const std::string& uf, TDateTime dia) {
  for (const auto& d : CDiferencas)
    if (uf == d.uf && dia >= d.de && dia <= d.ate) return &d;
  return nullptr;
}

}  // namespace

TEST(FusoHorario, RegraPorEstadoConfereComABaseDeFusos) {
  const TTimeZoneConf porEstado = ConfiguracaoNoModo(tzVUZ);
  for (const auto& [uf, zona] : CZonaDoEstado) {
    SCOPED_TRACE(uf + " " + zona);
    // Lives for one turn of the loop, so each state is read in its own zone and TZ is restored
    // before the next.
    FusoDoProcesso fuso(zona);
    int diferencasVistas = 0;
    // TDateTime counts days, so adding 1 goes to the next day. The range holds 4383 days for each
    // state and runs past the last daylight-saving period, which ended in February 2019.
    for (TDateTime dia = EncodeDate(2008, 1, 1); dia <= EncodeDate(2019, 12, 31); dia += 1) {
      int ano, mes, d;
      DecodeDate(dia, ano, mes, d);
      // Both sides are asked at noon, hour 12 here and dia + 0.5 below. The clock changes fall
      // around midnight, where the offset is ambiguous or depends on which side of the limit is
      // read.
      std::string daBase = TextoDoDeslocamento(MinutosLesteDaBase(ano, mes, d, 12));
      std::string daRegra = GetUTC(uf, dia + 0.5, porEstado);
      if (const DiferencaDitada* diferenca = DiferencaEm(uf, dia)) {
        ++diferencasVistas;
        // A listed difference must really exist. If the rule or the database changes and the two
        // agree, this fails and the entry has to be corrected.
        EXPECT_NE(daRegra, daBase) << DateTimeTodh(dia) << ": listed difference not in the database: "
                                   << diferenca->motivo;
      } else {
        // Stops the test at the first unexpected day, instead of reporting thousands of days for
        // one wrong offset.
        ASSERT_EQ(daRegra, daBase) << DateTimeTodh(dia);
      }
    }
    // Proves that the walk met the whole span, both ends included. For Tocantins, 21 October 2012
    // to 16 February 2013 is 11 + 30 + 31 + 31 + 16 = 119 days. A span reaching outside the tested
    // years would fail here.
    for (const auto& d : CDiferencas) {
      if (uf == d.uf) {
        EXPECT_EQ(diferencasVistas, static_cast<int>(d.ate - d.de) + 1);
      }
    }
  }
}

// The period starts at the start day's midnight and its last moment is the
// end day's midnight. In the database daylight time ends at that midnight, so
// that one moment is a difference the rule dictates.
TEST(FusoHorario, LimitesDoPeriodo) {
  const TTimeZoneConf porEstado = ConfiguracaoNoModo(tzVUZ);
  EXPECT_EQ(GetUTC("SP", EncodeDateTime(2018, 11, 3, 23, 59, 59, 0), porEstado), "-03:00");
  EXPECT_EQ(GetUTC("SP", EncodeDate(2018, 11, 4), porEstado), "-02:00");
  EXPECT_EQ(GetUTC("SP", EncodeDate(2019, 2, 17), porEstado), "-02:00");
  EXPECT_EQ(GetUTC("SP", EncodeDateTime(2019, 2, 17, 0, 0, 1, 0), porEstado), "-03:00");
  // Mato Grosso follows the same calendar from a base of -04:00, so its limits are the same local
  // moments one hour further west.
  EXPECT_EQ(GetUTC("MT", EncodeDate(2019, 2, 17), porEstado), "-03:00");
  EXPECT_EQ(GetUTC("MT", EncodeDateTime(2019, 2, 17, 0, 0, 1, 0), porEstado), "-04:00");
}

TEST(FusoHorario, CasosDaRegraPorEstado) {
  const TTimeZoneConf porEstado = ConfiguracaoNoModo(tzVUZ);
  EXPECT_EQ(GetUTC("SP", EncodeDate(2019, 1, 10), porEstado), "-02:00");
  EXPECT_EQ(GetUTC("SP", EncodeDate(2019, 2, 20), porEstado), "-03:00");
  EXPECT_EQ(GetUTC("MT", EncodeDate(2018, 1, 10), porEstado), "-03:00");
  EXPECT_EQ(GetUTC("AM", EncodeDate(2018, 1, 10), porEstado), "-04:00");
  EXPECT_EQ(GetUTC("BA", EncodeDate(2018, 1, 10), porEstado), "-03:00");
  EXPECT_EQ(GetUTC("AC", EncodeDate(2018, 1, 10), porEstado), "-05:00");
  EXPECT_EQ(GetUTC("AC", EncodeDate(2018, 7, 10), porEstado), "-05:00");
  // The federal district, the codes 90 and 91 and an empty state get Brasília time with daylight
  // saving. The unknown states below get -03:00 on the same summer day, without it.
  for (const char* df : {"DF", "90", "91", ""})
    EXPECT_EQ(GetUTC(df, EncodeDate(2018, 1, 10), porEstado), "-02:00") << df;
  EXPECT_EQ(GetUTC("XX", EncodeDate(2018, 1, 10), porEstado), "-03:00");
  EXPECT_EQ(GetUTC("sp", EncodeDate(2018, 1, 10), porEstado), "-03:00");  // letters compared exactly
  EXPECT_EQ(GetUTC("S", EncodeDate(2018, 1, 10), porEstado), "-03:00");   // not a state
  // The year 2019 starts in March because its January and half of February still belong to the
  // last period.
  for (int ano = 2019; ano <= 2030; ++ano)
    for (int mes = (ano == 2019 ? 3 : 1); mes <= 12; ++mes)
      ASSERT_FALSE(IsHorarioDeVerao("SP", EncodeDate(ano, mes, 15))) << ano << "-" << mes;
}

TEST(FusoHorario, CalendarioDoHorarioDeVerao) {
  // Keyed by the year in which the period starts: the third Sunday of October up to 2017, the
  // first Sunday of November in 2018, and 0 for a year without a start.
  const std::map<int, TDateTime> inicios = {
      {2008, EncodeDate(2008, 10, 19)}, {2009, EncodeDate(2009, 10, 18)}, {2010, EncodeDate(2010, 10, 17)},
      {2011, EncodeDate(2011, 10, 16)}, {2012, EncodeDate(2012, 10, 21)}, {2013, EncodeDate(2013, 10, 20)},
      {2014, EncodeDate(2014, 10, 19)}, {2015, EncodeDate(2015, 10, 18)}, {2016, EncodeDate(2016, 10, 16)},
      {2017, EncodeDate(2017, 10, 15)}, {2018, EncodeDate(2018, 11, 4)},  {2019, 0}, {2020, 0}};
  // Keyed by the year in which the period ends, so 2019 has an end but no start. The day is the
  // third Sunday of February, or a week later when that is carnival Sunday: in 2012 the 19th
  // precedes carnival Tuesday the 21st, which gives the 26th, and 2015 moves from the 15th to the
  // 22nd.
  const std::map<int, TDateTime> fins = {
      {2008, EncodeDate(2008, 2, 17)}, {2009, EncodeDate(2009, 2, 15)}, {2010, EncodeDate(2010, 2, 21)},
      {2011, EncodeDate(2011, 2, 20)}, {2012, EncodeDate(2012, 2, 26)}, {2013, EncodeDate(2013, 2, 17)},
      {2014, EncodeDate(2014, 2, 16)}, {2015, EncodeDate(2015, 2, 22)}, {2016, EncodeDate(2016, 2, 21)},
      {2017, EncodeDate(2017, 2, 19)}, {2018, EncodeDate(2018, 2, 18)}, {2019, EncodeDate(2019, 2, 17)},
      {2020, 0}, {2021, 0}};
  for (const auto& [ano, data] : inicios) EXPECT_EQ(GetInicioDoHorarioDeVerao(ano), data) << ano;
  for (const auto& [ano, data] : fins) EXPECT_EQ(GetFimDoHorarioDeVerao(ano), data) << ano;
  EXPECT_EQ(GetPrimeiroDomingoDoMes(2018, 11), EncodeDate(2018, 11, 4));
  // October 2017 begins on a Sunday, so the first day itself must be returned.
  EXPECT_EQ(GetPrimeiroDomingoDoMes(2017, 10), EncodeDate(2017, 10, 1));
  EXPECT_EQ(GetTerceiroDomingoDoMes(2012, 2), EncodeDate(2012, 2, 19));
  // Carnival is 47 days before Easter: 8 April 2012 gives 21 February, across a leap day.
  EXPECT_EQ(GetDataDoCarnaval(2012), EncodeDate(2012, 2, 21));
  EXPECT_EQ(GetDataDoCarnaval(2024), EncodeDate(2024, 2, 13));
}

namespace {

// Gauss's Easter rule with the century terms and both April exceptions,
// written apart from the code under test.
TDateTime PascoaDeGauss(int ano) {
  // Here d leads to the full moon and e to the Sunday after it. For 2019, M = 24 and N = 5, a = 5,
  // b = 3, c = 3, so d = 119 % 30 = 29 and e = 197 % 7 = 1; 22 + 29 + 1 = 52 is 52 - 31 = 21
  // April.
  int k = ano / 100, p = (13 + 8 * k) / 25, q = k / 4;
  int M = (15 - p + k - q) % 30, N = (4 + k - q) % 7;
  int a = ano % 19, b = ano % 4, c = ano % 7;
  int d = (19 * a + M) % 30;
  int e = (2 * b + 4 * c + 6 * d + N) % 7;
  // Without this case 22 + 29 + 6 = 57 would give 26 April, one day beyond the latest Easter; 1981
  // takes this branch.
  if (d == 29 && e == 6) return EncodeDate(ano, 4, 19);
  // The sum would give 25 April; 1954, with d = 28 and e = 6, moves to the 18th. In 1943 the 25th
  // stands, because there d = 29 and e = 5.
  if (d == 28 && e == 6 && (11 * M + 11) % 30 < 19) return EncodeDate(ano, 4, 18);
  int dia = 22 + d + e;
  return dia > 31 ? EncodeDate(ano, 4, dia - 31) : EncodeDate(ano, 3, dia);
}

}  // namespace

TEST(FusoHorario, PascoaEmTodosOsAnos) {
  // Published dates, among them the years of the April 25/26 corrections.
  const std::map<int, TDateTime> conhecidas = {
      {1818, EncodeDate(1818, 3, 22)}, {1943, EncodeDate(1943, 4, 25)}, {1954, EncodeDate(1954, 4, 18)},
      {1981, EncodeDate(1981, 4, 19)}, {2000, EncodeDate(2000, 4, 23)}, {2008, EncodeDate(2008, 3, 23)},
      {2019, EncodeDate(2019, 4, 21)}, {2038, EncodeDate(2038, 4, 25)}, {2049, EncodeDate(2049, 4, 18)},
      {2076, EncodeDate(2076, 4, 19)}, {2285, EncodeDate(2285, 3, 22)}};
  for (const auto& [ano, data] : conhecidas) EXPECT_EQ(GetDataDaPascoa(ano), data) << ano;
  // Starts with the first full year of the Gregorian calendar. The comparison catches an error in
  // either formula, and the weekday check, where 1 is Sunday, would catch one common to both.
  for (int ano = 1583; ano <= 4099; ++ano) {
    TDateTime pascoa = GetDataDaPascoa(ano);
    ASSERT_EQ(pascoa, PascoaDeGauss(ano)) << ano;
    ASSERT_EQ(DayOfWeek(pascoa), 1) << ano;
  }
}

TEST(FusoHorario, HorarioManual) {
  TTimeZoneConf conf;
  conf.SetModoDeteccao(tzManual);
  conf.SetTimeZoneStr("-03:00");
  EXPECT_EQ(conf.TimeZoneStr(), "-03:00");
  struct Caso {
    const char* texto;
    const char* mensagem;
  };
  // The texts show the order of the checks: length, sign, colon, hour, minutes. "03:00" lacks its
  // sign but is reported for its length of 5, and a letter in the hour or minutes gets the range
  // message of that part.
  const Caso recusados[] = {
      {"-3:00", "Tamanho de TimeZone deve ser 6. Ex: -03:00"},
      {"03:00", "Tamanho de TimeZone deve ser 6. Ex: -03:00"},
      {"-03:000", "Tamanho de TimeZone deve ser 6. Ex: -03:00"},
      {"*03:00", "Primeiro caractere deve ser \"+,-\". Ex: -03:00"},
      {"-03-00", "Quarto caractere deve ser \":\". Ex: -03:00"},
      {"+15:00", "Hora deve estar entre -11 a +14. Ex: -03:00"},
      {"-12:00", "Hora deve estar entre -11 a +14. Ex: -03:00"},
      {"-0A:00", "Hora deve estar entre -11 a +14. Ex: -03:00"},
      {"-03:60", "Minuto deve estar entre 0 a 59. Ex: -03:00"},
      {"-03:x0", "Minuto deve estar entre 0 a 59. Ex: -03:00"},
  };
  for (const auto& c : recusados) {
    try {
      conf.SetTimeZoneStr(c.texto);
      ADD_FAILURE() << c.texto << " was accepted";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), c.mensagem) << c.texto;
    }
    // A refused text must leave the last accepted offset in place.
    EXPECT_EQ(conf.TimeZoneStr(), "-03:00") << "changed by " << c.texto;
  }
  // Both ends of the hour range, a half-hour offset, and "-00:00", which keeps its minus sign.
  for (const char* aceito : {"+14:00", "-11:00", "+05:30", "-00:00"}) {
    conf.SetTimeZoneStr(aceito);
    EXPECT_EQ(conf.TimeZoneStr(), aceito);
    // In manual mode state and date have no say; the rule by state would give -02:00 here.
    EXPECT_EQ(GetUTC("SP", EncodeDate(2019, 1, 10), conf), aceito);
  }
}

TEST(FusoHorario, ModosETextoDoHorario) {
  // Fixes the computer's offset at "+00:00", so the values expected below do not depend on the
  // machine.
  FusoDoProcesso fuso("UTC");
  TTimeZoneConf conf;
  EXPECT_EQ(conf.ModoDeteccao(), tzSistema);
  EXPECT_EQ(conf.TimeZoneStr(), "");
  conf.SetTimeZoneStr("-03:00");  // ignored outside tzManual
  EXPECT_EQ(conf.TimeZoneStr(), "");
  conf.SetModoDeteccao(tzManual);  // takes the computer's offset
  EXPECT_EQ(conf.TimeZoneStr(), "+00:00");
  conf.SetTimeZoneStr("-04:00");
  conf.SetTimeZoneStr("   ");  // blank: the computer's offset again
  EXPECT_EQ(conf.TimeZoneStr(), "+00:00");
  // Leaving manual mode drops the text.
  conf.SetModoDeteccao(tzVUZ);
  EXPECT_EQ(conf.TimeZoneStr(), "");

  TTimeZoneConf copia;
  TTimeZoneConf origem;
  // The mode has to come first, since a text set outside tzManual is ignored.
  origem.SetModoDeteccao(tzManual);
  origem.SetTimeZoneStr("+02:00");
  copia.Assign(origem);
  EXPECT_EQ(copia.ModoDeteccao(), tzManual);
  EXPECT_EQ(copia.TimeZoneStr(), "+02:00");
}

// Each writer may carry its own settings; the process-wide ones stay for the
// callers that use them.
TEST(FusoHorario, ConfiguracaoPorDocumento) {
  // São Paulo differs from the Amazonas offset, so -03:00 can only come from the computer's zone
  // and -04:00 from the rule by state.
  FusoDoProcesso fuso("America/Sao_Paulo");
  TTimeZoneConf manual;
  manual.SetModoDeteccao(tzManual);
  manual.SetTimeZoneStr("+05:30");
  const TTimeZoneConf porEstado = ConfiguracaoNoModo(tzVUZ);
  const TDateTime data = EncodeDateTime(2015, 7, 10, 12, 0, 0, 0);
  EXPECT_EQ(GetUTC("AM", data, manual), "+05:30");
  EXPECT_EQ(GetUTC("AM", data, porEstado), "-04:00");
  EXPECT_EQ(TimeZoneConf().ModoDeteccao(), tzSistema);
  EXPECT_EQ(GetUTC("AM", data), "-03:00");  // process-wide: the computer's zone

  // The process-wide settings outlive this test, so they are saved here and put back at the end.
  // The checks between are EXPECT, which do not return early and skip the restore.
  TTimeZoneConf anterior;
  anterior.Assign(TimeZoneConf());
  TimeZoneConf().Assign(manual);
  EXPECT_EQ(GetUTC("AM", data), "+05:30");
  EXPECT_EQ(GetUTC("AM", data, porEstado), "-04:00");
  TimeZoneConf().Assign(anterior);
}

// The computer's zone gives each date-time the offset in force at that date,
// not the offset of today.
TEST(FusoHorario, ZonaDoComputadorNaPropriaData) {
  const TTimeZoneConf sistema = ConfiguracaoNoModo(tzSistema);
  {
    FusoDoProcesso fuso("America/Sao_Paulo");
    EXPECT_EQ(GetUTC("SP", EncodeDateTime(2015, 1, 10, 12, 0, 0, 0), sistema), "-02:00");
    EXPECT_EQ(GetUTC("SP", EncodeDateTime(2015, 7, 10, 12, 0, 0, 0), sistema), "-03:00");
    EXPECT_EQ(GetUTCSistema(EncodeDateTime(2015, 1, 10, 12, 0, 0, 0)), "-02:00");
    // January 2024 is summer too, but daylight saving had ended by then, unlike in January 2015.
    EXPECT_EQ(GetUTCSistema(EncodeDateTime(2024, 1, 10, 12, 0, 0, 0)), "-03:00");
  }
  {
    // An offset with half an hour shows that minutes are kept, and that the state passed is
    // ignored in this mode.
    FusoDoProcesso fuso("Asia/Kolkata");
    EXPECT_EQ(GetUTC("SP", EncodeDate(2020, 1, 1), sistema), "+05:30");
  }
  {
    FusoDoProcesso fuso("America/Manaus");
    std::time_t agora = std::time(nullptr);
    std::tm local{};
    localtime_r(&agora, &local);
    // Without an argument the offset is that of the present moment. The expected text is worked
    // out from the C library rather than written down, so a later change of the zone's rules does
    // not break the test.
    EXPECT_EQ(GetUTCSistema(), TextoDoDeslocamento(static_cast<int>(local.tm_gmtoff / 60)));
  }
}
