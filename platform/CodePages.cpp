#include "platform/CodePages.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <map>
#include <memory>
#include <utility>

#include "platform/Utf8.h"

namespace {

// iconv's name of a Windows code page number; nullptr when unknown.
const char* IconvName(unsigned codePage) {
  switch (codePage) {
    case CP_ACP:
    case 1252: return "CP1252";
    case 437: return "CP437";
    case 850: return "CP850";
    case 852: return "CP852";
    case 858: return "CP858";
    case 860: return "CP860";
    case 863: return "CP863";
    case 865: return "CP865";
    case 866: return "CP866";
    case 874: return "CP874";
    case 1250: return "CP1250";
    case 1251: return "CP1251";
    case 1253: return "CP1253";
    case 1254: return "CP1254";
    case 1255: return "CP1255";
    case 1256: return "CP1256";
    case 1257: return "CP1257";
    case 1258: return "CP1258";
    case 20127: return "ASCII";
    case 28591: return "ISO-8859-1";
    case 28592: return "ISO-8859-2";
    case 28605: return "ISO-8859-15";
    case CP_UTF8: return "UTF-8";
    default: return nullptr;
  }
}

const char* CheckedName(unsigned codePage) {
  const char* name = IconvName(codePage);
  if (!name) throw EConvertError("No mapping for the code page " + IntToStr(codePage));
  return name;
}

// One open conversion descriptor per direction and thread: opening one costs
// far more than converting a product name, and the writers convert every
// field.
class Iconv {
public:
  static Iconv& For(const char* to, const char* from) {
    thread_local std::map<std::pair<std::string, std::string>, std::unique_ptr<Iconv>> open;
    std::unique_ptr<Iconv>& cd = open[{to, from}];
    if (!cd) cd.reset(new Iconv(to, from));
    return *cd;
  }
  ~Iconv() { iconv_close(cd_); }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  // Converts everything; where iconv stops on an invalid or unmappable
  // sequence, `onError` gives the replacement bytes and the number of input
  // bytes to skip.
  template <class OnError>
  std::string Run(std::string_view in, OnError onError) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state
    std::string out;
    std::string buf(in.size() * 4 + 16, '\0');
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    while (srcLeft > 0) {
      char* dst = buf.data();
      std::size_t dstLeft = buf.size();
      const std::size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
      const int err = errno;
      out.append(buf.data(), buf.size() - dstLeft);
      if (r != static_cast<std::size_t>(-1)) break;
      if (err == E2BIG) continue;
      const std::size_t skip = std::min(onError(out), srcLeft);
      src += skip;
      srcLeft -= skip;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
  }

private:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1))
      throw EConvertError(std::string("Cannot convert from ") + from + " to " + to);
  }
  iconv_t cd_;
};

// Code points as UTF-32LE bytes, the form both conversion halves share.
void AppendUtf32(std::string& out, char32_t cp) {
  for (int k = 0; k < 4; ++k) out += static_cast<char>((cp >> (8 * k)) & 0xFF);
}

std::string DecodeToUtf32(std::string_view bytes, unsigned codePage) {
  if (codePage == CP_UTF8) {
    std::string out;
    out.reserve(bytes.size() * 4);
    for (std::size_t i = 0; i < bytes.size();) {
      char32_t cp;
      const std::size_t len = Utf8Decode(bytes, i, cp);
      AppendUtf32(out, len ? cp : U'?');
      i += len ? len : 1;
    }
    return out;
  }
  return Iconv::For("UTF-32LE", CheckedName(codePage)).Run(bytes, [](std::string& out) {
    AppendUtf32(out, U'?');
    return std::size_t(1);
  });
}

std::string EncodeFromUtf32(std::string_view utf32, unsigned codePage) {
  if (codePage == CP_UTF8) {
    std::string out;
    for (std::size_t i = 0; i + 4 <= utf32.size(); i += 4) {
      char32_t cp = 0;
      for (int k = 3; k >= 0; --k) cp = (cp << 8) | static_cast<unsigned char>(utf32[i + k]);
      Utf8Append(out, cp);
    }
    return out;
  }
  return Iconv::For(CheckedName(codePage), "UTF-32LE").Run(utf32, [](std::string& out) {
    out += '?';
    return std::size_t(4);
  });
}

// Windows-1252 is Latin-1 outside 0x80-0x9F: text within those code points
// converts byte for byte, without a converter. False (and nothing decided)
// when the text holds anything else, malformed UTF-8 included.
bool Utf8ParaLatin1(std::string_view bytes, std::string& out) {
  out.clear();
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    char32_t cp;
    const std::size_t len = Utf8Decode(bytes, i, cp);
    if (len == 0 || (cp >= 0x80 && cp < 0xA0) || cp > 0xFF) return false;
    out += static_cast<char>(cp);
    i += len;
  }
  return true;
}

// Windows-1252 to UTF-8: 0x80-0x9F go through the converter (some of them
// are not mapped), every other byte is its own code point.
std::string Latin1ParaUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b >= 0x80 && b < 0xA0) {
      std::size_t fim = i;
      while (fim < bytes.size() && static_cast<unsigned char>(bytes[fim]) >= 0x80 &&
             static_cast<unsigned char>(bytes[fim]) < 0xA0)
        ++fim;
      out += EncodeFromUtf32(DecodeToUtf32(bytes.substr(i, fim - i), CP_WINDOWS1252), CP_UTF8);
      i = fim;
    } else {
      Utf8Append(out, b);
      ++i;
    }
  }
  return out;
}

}  // namespace

bool CodePageSupported(unsigned codePage) { return IconvName(codePage) != nullptr; }

AnsiString ConvertCodePage(std::string_view bytes, unsigned toCodePage, unsigned fromCodePage) {
  if (toCodePage == CP_ACP) toCodePage = CP_WINDOWS1252;
  if (fromCodePage == CP_ACP) fromCodePage = CP_WINDOWS1252;
  CheckedName(toCodePage);
  CheckedName(fromCodePage);
  if (toCodePage == fromCodePage && (toCodePage != CP_UTF8 || IsValidUtf8(bytes))) return std::string(bytes);
  // Every code page here keeps the ASCII bytes as they are.
  if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return std::string(bytes);
  std::string latin1;
  if (fromCodePage == CP_UTF8 && toCodePage == CP_WINDOWS1252 && Utf8ParaLatin1(bytes, latin1)) return latin1;
  if (fromCodePage == CP_WINDOWS1252 && toCodePage == CP_UTF8) return Latin1ParaUtf8(bytes);
  return EncodeFromUtf32(DecodeToUtf32(bytes, fromCodePage), toCodePage);
}

AnsiString Utf8ToCodePage(std::string_view text, unsigned codePage) { return ConvertCodePage(text, codePage, CP_UTF8); }
std::string CodePageToUtf8(std::string_view bytes, unsigned codePage) { return ConvertCodePage(bytes, CP_UTF8, codePage); }
AnsiString Utf8ToAnsi(std::string_view text) { return Utf8ToCodePage(text, CP_ANSI); }
std::string AnsiToUtf8(std::string_view bytes) { return CodePageToUtf8(bytes, CP_ANSI); }

bool IsValidUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    char32_t cp;
    const std::size_t len = Utf8Decode(bytes, i, cp);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

namespace {

// UTF-16 text after its signature, little- or big-endian; an unpaired
// surrogate becomes U+FFFD, a last odd byte is dropped.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
  auto unit = [&](std::size_t i) -> char32_t {
    const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
    return bigEndian ? (a << 8 | b) : (b << 8 | a);
  };
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char32_t cp = unit(i);
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < bytes.size()) {
      const char32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    Utf8Append(out, cp);
  }
  return out;
}

}  // namespace

std::string TextFileToUtf8(std::string_view bytes) {
  if (bytes.substr(0, 2) == "\xFF\xFE") return Utf16ToUtf8(bytes.substr(2), false);
  if (bytes.substr(0, 2) == "\xFE\xFF") return Utf16ToUtf8(bytes.substr(2), true);
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t start = i;  // a run of bytes that are not UTF-8
    char32_t cp;
    while (i < bytes.size() && Utf8Decode(bytes, i, cp) == 0) ++i;
    if (i > start) out += CodePageToUtf8(bytes.substr(start, i - start), CP_WINDOWS1252);
    start = i;
    std::size_t len;
    while (i < bytes.size() && (len = Utf8Decode(bytes, i, cp)) != 0) i += len;
    out.append(bytes.substr(start, i - start));
  }
  return out;
}
