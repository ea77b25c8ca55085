// The locale snapshot the fiscal pack formats with, and shared constant
// tables. The snapshot is taken from the process-wide format settings when
// the program starts (Brazilian settings, never the process locale).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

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

// The tags of the receipt printer's tag language and their help texts, as
// the receipt-printer component registers them: font attributes, font type
// and alignment, lines, functions, aligned blocks and barcodes. Each help
// list has the length of its tag list.
extern const std::vector<std::string> cTAGS_CARACTER, cTAGS_CARACTER_HELP;
extern const std::vector<std::string> CTAGS_TIPOFONTE, CTAGS_TIPOFONTE_HELP;
extern const std::vector<std::string> cTAGS_LINHAS, cTAGS_LINHAS_HELP;
extern const std::vector<std::string> cTAGS_FUNCOES, cTAGS_FUNCOES_HELP;
extern const std::vector<std::string> cTAGS_ALINHAMENTO, cTAGS_ALINHAMENTO_HELP;
extern const std::vector<std::string> cTAGS_BARRAS, cTAGS_BARRAS_HELP;
