// 8-bit code pages through iconv. Code pages are named by their Windows
// numbers, as the system's settings and protocols name them.
#pragma once

#include <string>
#include <string_view>

#include "platform/SysUtils.h"

inline constexpr unsigned CP_ACP = 0;       // the system's ANSI code page: Windows-1252 on our tills
inline constexpr unsigned CP_UTF8 = 65001;
inline constexpr unsigned CP_WINDOWS1252 = 1252;
inline constexpr unsigned CP_ANSI = CP_WINDOWS1252;

// Known: 437, 850, 852, 858, 860, 863, 865, 866, 874, 1250-1258, 20127
// (ASCII), 28591 (ISO-8859-1), 28592, 28605 (ISO-8859-15), 65001; 0 means
// 1252. Unknown numbers raise EConvertError.
bool CodePageSupported(unsigned codePage);

// Re-encodes bytes from one code page to another. A character the target
// cannot hold becomes "?"; bytes invalid in the source become "?" too.
AnsiString ConvertCodePage(std::string_view bytes, unsigned toCodePage, unsigned fromCodePage);
// Text (UTF-8) to the bytes of a code page, and back.
AnsiString Utf8ToCodePage(std::string_view text, unsigned codePage);
std::string CodePageToUtf8(std::string_view bytes, unsigned codePage);
// Shorthands for the ANSI code page (Windows-1252).
AnsiString Utf8ToAnsi(std::string_view text);
std::string AnsiToUtf8(std::string_view bytes);
// True when the bytes are well-formed UTF-8 (no overlong forms or surrogates).
bool IsValidUtf8(std::string_view bytes);
// Text of a file's bytes: UTF-16 when the file starts with its signature
// (either byte order); otherwise a UTF-8 signature dropped, well-formed
// UTF-8 kept, and every byte that is not part of well-formed UTF-8 taken as
// Windows-1252 (files written by the Windows tills).
std::string TextFileToUtf8(std::string_view bytes);
