// The locale snapshot the fiscal pack formats with, and shared constant
// tables. The snapshot is taken from the process-wide format settings when
// the program starts (Brazilian settings, never the process locale).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/SysUtils.h"

namespace VexoConsts {
extern std::string CurrencyString;
extern uint8_t CurrencyFormat;
extern uint8_t NegCurrFormat;
extern char ThousandSeparator;
extern char DecimalSeparator;
extern uint8_t CurrencyDecimals;
extern char DateSeparator;
extern std::string ShortDateFormat;
extern std::string LongDateFormat;
extern char TimeSeparator;
extern std::string TimeAMString;
extern std::string TimePMString;
extern std::string ShortTimeFormat;
extern std::string LongTimeFormat;
extern uint16_t TwoDigitYearCenturyWindow;
extern char ListSeparator;
// The same snapshot as one settings record.
extern TFormatSettings fmtst;
}  // namespace VexoConsts

// Portuguese month names, indexed by month: cMesDescricao[1] is "Janeiro"
// (entry 0 is empty).
extern const std::array<std::string, 13> cMesDescricao;
