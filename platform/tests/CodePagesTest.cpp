/*
 * Checks conversion between UTF-8 and numbered code pages from three sides: known byte pairs in
 * both directions, the replacement of what has no counterpart, and survival of arbitrary bytes.
 * Unconvertible data turns into question marks, while an unknown code page number throws. Text
 * files are tested apart, since there the encoding has to be found from the content.
 */
#include "platform/CodePages.h"

#include <gtest/gtest.h>
#include <random>

namespace {

// Shared by KnownNumbers and NoCrashOnAnyInput, so a number added here is checked for support and
// also fed random bytes.
const unsigned kCodePages[] = {437,  850,  852,  858,  860,  863,  865,   866,   874,   1250,  1251, 1252,
                               1253, 1254, 1255, 1256, 1257, 1258, 20127, 28591, 28592, 28605, 65001};

TEST(CodePages, Windows1252BothWays) {
  const std::string text = "Ação É ñ € ‰ “aspas” ü";
  const AnsiString bytes = Utf8ToAnsi(text);
  // The literal is split after \x93 because the "a" that follows is a hex digit and would be read
  // as part of the escape.
  EXPECT_EQ(bytes, "A\xE7\xE3o \xC9 \xF1 \x80 \x89 \x93" "aspas\x94 \xFC");
  EXPECT_EQ(AnsiToUtf8(bytes), text);
  EXPECT_EQ(Utf8ToCodePage(text, CP_ACP), bytes);
}

TEST(CodePages, OtherCodePages) {
  const struct {
    unsigned codePage;
    const char* text;
    const char* bytes;
  } cases[] = {
      {850, "ç", "\x87"},        {437, "é", "\x82"},         {858, "€", "\xD5"},       {28591, "ção", "\xE7\xE3o"},
      {28605, "€", "\xA4"},      {866, "Ж", "\x86"},         {1251, "Ж", "\xC6"},      {1250, "ő", "\xF5"},
      {20127, "abc", "abc"},     {65001, "ção", "ção"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToCodePage(c.text, c.codePage), c.bytes) << c.codePage;
    EXPECT_EQ(CodePageToUtf8(c.bytes, c.codePage), c.text) << c.codePage;
  }
  // The target page comes before the source: 0x87 is "ç" in 850, which is 0xE7 in Windows-1252.
  EXPECT_EQ(ConvertCodePage("\x87", CP_WINDOWS1252, 850), "\xE7");
  EXPECT_EQ(ConvertCodePage("\x87", 850, 850), "\x87");
}

TEST(CodePages, WhatCannotBeConvertedBecomesAQuestionMark) {
  EXPECT_EQ(Utf8ToCodePage("€", 28591), "?");
  EXPECT_EQ(Utf8ToAnsi("日本 ok"), "?? ok");
  // Each of the two accented letters becomes one mark, although each takes two bytes in UTF-8.
  EXPECT_EQ(Utf8ToCodePage("ação", 20127), "a??o");
  EXPECT_EQ(Utf8ToCodePage("😀x", 850), "?x");  // one mark per character, not per byte
  EXPECT_EQ(AnsiToUtf8("a\x81z"), "a?z");      // a byte Windows-1252 leaves undefined
  EXPECT_EQ(Utf8ToAnsi("\xC3\x28"), "?(");      // invalid UTF-8
  // Malformed input is counted by byte instead: the two bytes of the cut sequence give two marks.
  EXPECT_EQ(Utf8ToAnsi("\xE2\x82"), "??");      // cut sequence
  // Equal source and target pages do not skip the check when both are UTF-8.
  EXPECT_EQ(ConvertCodePage("a\xFF", CP_UTF8, CP_UTF8), "a?");
  EXPECT_EQ(CodePageToUtf8("\x80\xFF", 20127), "??");
}

TEST(CodePages, KnownNumbers) {
  for (unsigned cp : kCodePages) EXPECT_TRUE(CodePageSupported(cp)) << cp;
  EXPECT_TRUE(CodePageSupported(CP_ACP));
  EXPECT_FALSE(CodePageSupported(12345));
  EXPECT_THROW(Utf8ToCodePage("a", 12345), EConvertError);
  EXPECT_THROW(CodePageToUtf8("a", 12345), EConvertError);
}

TEST(CodePages, NoCrashOnAnyInput) {
  // The fixed seed makes a failing input come back on the next run.
  std::mt19937 rng(42);
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  for (unsigned cp : kCodePages) {
    for (int round = 0; round < 20; ++round) {
      std::string bytes = all;
      // Round 0 feeds every byte value once; later rounds use 0 to 63 random bytes.
      if (round > 0) {
        bytes.resize(rng() % 64);
        for (char& b : bytes) b = static_cast<char>(rng());
      }
      const std::string text = CodePageToUtf8(bytes, cp);
      ASSERT_TRUE(IsValidUtf8(text)) << cp;
      // The bytes are mostly not valid UTF-8 here; the results are dropped because only returning
      // normally matters.
      Utf8ToCodePage(bytes, cp);
      ConvertCodePage(bytes, 1252, cp);
    }
  }
}

TEST(CodePages, Utf8Validity) {
  // The refused forms include overlong encodings (C0 AF), a surrogate (ED A0 80) and a value past
  // U+10FFFF (F4 90 80 80); F4 8F BF BF is that last code point and passes.
  const struct {
    const char* bytes;
    bool valid;
  } cases[] = {
      {"", true},          {"abc", true},          {"€ ção 😀", true},       {"\xC0\xAF", false},
      {"\xE0\x80\xAF", false}, {"\xED\xA0\x80", false}, {"\xF4\x90\x80\x80", false}, {"\xE2\x82", false},
      {"\x80", false},     {"\xFE", false},        {"\xF4\x8F\xBF\xBF", true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
}

TEST(CodePages, TextFiles) {
  EXPECT_EQ(TextFileToUtf8("\xEF\xBB\xBF" "a"), "a");
  EXPECT_EQ(TextFileToUtf8("Jo\xE3o e João"), "João e João");
  EXPECT_EQ(TextFileToUtf8("\xE3\xE7"), "ãç");
  EXPECT_EQ(TextFileToUtf8(""), "");
  // UTF-16 by its signature, in either byte order, beyond the first plane.
  EXPECT_EQ(TextFileToUtf8(std::string("\xFF\xFE" "a\0\xE7\0\x3D\xD8\x00\xDE", 10)), "aç\U0001F600");
  // The length is given explicitly because the zero bytes would end a plain C string early.
  EXPECT_EQ(TextFileToUtf8(std::string("\xFE\xFF\0a\0\xE7", 6)), "aç");
  EXPECT_EQ(TextFileToUtf8(std::string("\xFF\xFE\x00\xD8z", 5)), "\uFFFD");  // unpaired, odd byte
}

}  // namespace
