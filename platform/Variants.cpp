/*
 * Converts the value a Variant holds from one kind to another. Each As... method picks its
 * conversion by VarType, which reads the kind from the position of the alternative held in FValue.
 * AsFloat is the common path: AsInteger, AsDateTime and AsBoolean first handle the kinds they
 * treat specially and pass the rest to it, so null becomes 0 and unreadable text raises
 * EVariantError there. Number text goes through TryTextToFloat and date text through
 * TryIsoToDateTime, before the format settings are tried.
 */
#include "platform/Variants.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace {

// "yyyy-mm-dd", optionally followed by " hh:nn[:ss[.zzz]]" (or "T"): the
// form the databases give dates in.
bool TryIsoToDateTime(std::string_view s, TDateTime& dt) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0, ms = 0;
  // Succeeds only when the number fills its whole field, so "1x" fails as a two-character field,
  // as does a field running past the end.
  auto num = [&](size_t pos, size_t len, int& out) {
    if (pos + len > s.size()) return false;
    auto r = std::from_chars(s.data() + pos, s.data() + pos + len, out);
    return r.ec == std::errc() && r.ptr == s.data() + pos + len;
  };
  // The length test comes first, since it keeps the reads of s[4] and s[7] within the text.
  if (s.size() < 10 || s[4] != '-' || s[7] != '-' || !num(0, 4, y) || !num(5, 2, mo) || !num(8, 2, d))
    return false;
  if (s.size() > 10) {
    if ((s[10] != ' ' && s[10] != 'T') || s.size() < 16 || s[13] != ':' || !num(11, 2, h) || !num(14, 2, mi))
      return false;
    size_t pos = 16;
    if (s.size() > pos) {
      if (s[pos] != ':' || !num(pos + 1, 2, sec)) return false;
      pos += 3;
      if (s.size() > pos) {
        if (s[pos] != '.') return false;
        std::string_view frac = s.substr(pos + 1, 3);
        if (frac.empty() || !num(pos + 1, frac.size(), ms)) return false;
        // Scales a short fraction to milliseconds: ".5" reads 5, then two rounds make it 500.
        for (size_t i = frac.size(); i < 3; ++i) ms *= 10;
        // Digits past the third must still be digits but are dropped, not rounded: ".3456" gives
        // 345.
        if (s.size() > pos + 4 && s.find_first_not_of("0123456789", pos + 4) != std::string_view::npos)
          return false;
      }
    }
  }
  return TryEncodeDateTime(y, mo, d, h, mi, sec, ms, dt);
}

// The nearest integer (ties to even); a value out of the 64-bit range, or
// not a number, cannot be one.
int64_t RoundedInteger(double v, const char* from) {
  const double r = std::nearbyint(v);
  // Negated so that a NaN, for which both comparisons are false, also raises. The upper bound is
  // exclusive because 2^63 fits a double but not an int64_t.
  if (!(r >= -0x1p63 && r < 0x1p63))
    throw EVariantError(std::string("Could not convert variant of type (") + from + ") into type (Int64)");
  return static_cast<int64_t>(r);
}

}  // namespace

bool TryTextToFloat(std::string_view text, double& value) {
  std::string t = Trim(text);
  // The last separator is kept as the point and the others are dropped: "1.234,56" becomes
  // "1234.56", but "1,234" becomes 1.234.
  size_t dec = t.find_last_of(".,");
  std::string digits;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '.' || t[i] == ',') {
      if (i == dec) digits += '.';
    } else {
      digits += t[i];
    }
  }
  const char* begin = digits.data();
  const char* end = begin + digits.size();
  // One sign, then digits: from_chars would also take "nan", "inf" and "-"
  // after "+".
  const char* first = begin != end && (*begin == '+' || *begin == '-') ? begin + 1 : begin;
  if (first == end || !(std::isdigit(static_cast<unsigned char>(*first)) || *first == '.')) return false;
  // from_chars takes a leading minus but not a plus.
  if (*begin == '+') ++begin;
  auto r = std::from_chars(begin, end, value);
  // Trailing characters make it fail, though `value` may be written by then: "12x" returns false
  // and leaves 12.
  return r.ec == std::errc() && r.ptr == end;
}

Variant Variant::FromDateTime(TDateTime dt) {
  Variant v;
  v.FValue = Date{dt};
  return v;
}

TVarType Variant::VarType() const {
  // These numbers follow the order of the alternatives in FValue's declaration; the two must
  // change together.
  switch (FValue.index()) {
    case 0: return TVarType::varNull;
    case 1: return TVarType::varBoolean;
    case 2: return TVarType::varInteger;
    case 3: return TVarType::varDouble;
    case 4: return TVarType::varDate;
    default: return TVarType::varString;
  }
}

std::string Variant::AsString() const {
  switch (VarType()) {
    case TVarType::varNull: return "";
    case TVarType::varBoolean: return std::get<bool>(FValue) ? "True" : "False";
    case TVarType::varInteger: return IntToStr(std::get<int64_t>(FValue));
    case TVarType::varDouble: return FloatToStr(std::get<double>(FValue));
    case TVarType::varDate: return DateTimeToStr(std::get<Date>(FValue).value);
    case TVarType::varString: return std::get<std::string>(FValue);
  }
  return "";
}

double Variant::AsFloat() const {
  switch (VarType()) {
    case TVarType::varNull: return 0;
    // True is -1, and AsInteger gives the same through its default case.
    case TVarType::varBoolean: return std::get<bool>(FValue) ? -1 : 0;
    case TVarType::varInteger: return double(std::get<int64_t>(FValue));
    case TVarType::varDouble: return std::get<double>(FValue);
    case TVarType::varDate: return std::get<Date>(FValue).value;
    case TVarType::varString: {
      const std::string& s = std::get<std::string>(FValue);
      double v = 0;
      if (TryTextToFloat(s, v)) return v;
      throw EVariantError("Could not convert variant of type (String) into type (Double): '" + s + "'");
    }
  }
  return 0;
}

int64_t Variant::AsInteger() const {
  switch (VarType()) {
    case TVarType::varInteger: return std::get<int64_t>(FValue);
    case TVarType::varString: {
      const std::string& s = std::get<std::string>(FValue);
      int64_t i = 0;
      // Tried before the double, which cannot hold every integer past 2^53: 9007199254740993 would
      // come back as 9007199254740992.
      if (TryStrToInt64(Trim(s), i)) return i;
      return RoundedInteger(AsFloat(), "String");
    }
    case TVarType::varDate: return RoundedInteger(AsFloat(), "Date");
    default: return RoundedInteger(AsFloat(), "Double");
  }
}

TDateTime Variant::AsDateTime() const {
  // A number is taken as the date value itself, unchecked, and null as 0.
  if (VarType() != TVarType::varString) return AsFloat();
  const std::string s = Trim(std::get<std::string>(FValue));
  TDateTime dt = 0;
  if (TryIsoToDateTime(s, dt) || TryStrToDateTime(s, dt, FormatSettings)) return dt;
  throw EVariantError("Could not convert variant of type (String) into type (Date): '" + s + "'");
}

bool Variant::AsBoolean() const {
  if (VarType() == TVarType::varBoolean) return std::get<bool>(FValue);
  if (VarType() == TVarType::varString) {
    const std::string s = Trim(std::get<std::string>(FValue));
    // Text other than these two words must read as a number: "2" is true, "0" is false, and "yes"
    // or an empty text raises EVariantError.
    if (SameText(s, "true")) return true;
    if (SameText(s, "false")) return false;
  }
  return AsFloat() != 0;
}
