// Replacement in one allocation, for whole fiscal documents and batches.
#pragma once

#include <string>
#include <string_view>

enum TReplaceFlag : unsigned { rfReplaceAll = 1, rfIgnoreCase = 2 };
using TReplaceFlags = unsigned;

std::string FastStringReplace(std::string_view S, std::string_view OldPattern, std::string_view NewPattern,
                              TReplaceFlags Flags = rfReplaceAll);
