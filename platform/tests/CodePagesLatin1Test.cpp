// Windows-1252 and UTF-8 convert byte for byte where 1252 is Latin-1
// (0xA0-0xFF); the bytes 0x80-0x9F and the characters only they hold still
// take the converter's mapping.
#include "platform/CodePages.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/Utf8.h"

TEST(CodePagesLatin1, CadaByteDoLatin1NosDoisSentidos) {
  for (int b = 0xA0; b <= 0xFF; ++b) {
    std::string utf8;
    Utf8Append(utf8, static_cast<char32_t>(b));
    const std::string byte(1, static_cast<char>(b));
    EXPECT_EQ(AnsiToUtf8(byte), utf8) << b;
    EXPECT_EQ(Utf8ToAnsi(utf8), byte) << b;
  }
}

TEST(CodePagesLatin1, TextosMistos) {
  EXPECT_EQ(Utf8ToAnsi("Ação € ñ"), "A\xE7\xE3o \x80 \xF1");
  EXPECT_EQ(AnsiToUtf8("A\xE7\xE3o \x80\x96 \xF1"), "Ação €– ñ");
  EXPECT_EQ(AnsiToUtf8("\x81\xE9"), "?é");
  EXPECT_EQ(Utf8ToAnsi("é\xC2\x85z"), "\xE9?z");  // U+0085 has no 1252 byte
  EXPECT_EQ(Utf8ToAnsi("é\xFFz"), "\xE9?z");      // malformed UTF-8
  EXPECT_EQ(Utf8ToAnsi("é😀"), "\xE9?");
}
