#include "fiscal/base/VexoConsts.h"

namespace VexoConsts {
// Taken once, as the program starts; read-only afterwards.
TFormatSettings fmtst = FormatSettings;
std::string CurrencyString = fmtst.CurrencyString;
uint8_t CurrencyFormat = fmtst.CurrencyFormat;
uint8_t NegCurrFormat = fmtst.NegCurrFormat;
char ThousandSeparator = fmtst.ThousandSeparator;
char DecimalSeparator = fmtst.DecimalSeparator;
uint8_t CurrencyDecimals = fmtst.CurrencyDecimals;
char DateSeparator = fmtst.DateSeparator;
std::string ShortDateFormat = fmtst.ShortDateFormat;
std::string LongDateFormat = fmtst.LongDateFormat;
char TimeSeparator = fmtst.TimeSeparator;
std::string TimeAMString = fmtst.TimeAMString;
std::string TimePMString = fmtst.TimePMString;
std::string ShortTimeFormat = fmtst.ShortTimeFormat;
std::string LongTimeFormat = fmtst.LongTimeFormat;
uint16_t TwoDigitYearCenturyWindow = fmtst.TwoDigitYearCenturyWindow;
char ListSeparator = fmtst.ListSeparator;
}  // namespace VexoConsts

const std::array<std::string, 13> cMesDescricao = {
    "",      "Janeiro", "Fevereiro", "Março",    "Abril",   "Maio",    "Junho",
    "Julho", "Agosto",  "Setembro",  "Outubro", "Novembro", "Dezembro",
};
