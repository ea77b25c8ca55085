// Variant: one value of unknown kind, as database fields, query parameters
// and the typed settings hand them around: null, boolean, integer, floating,
// date-time or text. Conversions follow the platform's variant rules: text
// reads numbers with either decimal separator (the last "." or "," is the
// decimal one) and dates as ISO ("yyyy-mm-dd[ hh:nn:ss]") or in the
// process-wide short date format; numbers and dates become text through the
// process-wide format settings.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "platform/DateUtils.h"
#include "platform/SysUtils.h"

class EVariantError : public Exception { using Exception::Exception; };

enum class TVarType { varNull, varBoolean, varInteger, varDouble, varDate, varString };

class Variant {
public:
  Variant() = default;
  Variant(bool v) : FValue(v) {}
  Variant(int v) : FValue(int64_t(v)) {}
  Variant(long v) : FValue(int64_t(v)) {}
  Variant(long long v) : FValue(int64_t(v)) {}
  Variant(double v) : FValue(v) {}
  Variant(const char* v) : FValue(std::string(v ? v : "")) {}
  Variant(std::string v) : FValue(std::move(v)) {}
  // TDateTime is a double: dates are made explicitly.
  static Variant FromDateTime(TDateTime dt);

  TVarType VarType() const;
  bool IsNull() const { return VarType() == TVarType::varNull; }

  // Null gives "", 0, 0.0, false and 0 (the date 1899-12-30). A text that
  // is not a number or a date raises EVariantError.
  std::string AsString() const;
  int64_t AsInteger() const;   // floating values rounded to the nearest, ties to even
  double AsFloat() const;
  TDateTime AsDateTime() const;
  bool AsBoolean() const;      // numbers: non-zero; text: "1", "true" or "-1"

  friend bool operator==(const Variant& a, const Variant& b) = default;

private:
  struct Date { TDateTime value; bool operator==(const Date&) const = default; };
  std::variant<std::monostate, bool, int64_t, double, Date, std::string> FValue;
};

// Number text with either decimal separator; false when it is not one.
bool TryTextToFloat(std::string_view text, double& value);
