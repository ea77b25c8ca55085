// A date between the screens' date fields (QDate) and the till's TDateTime.
#pragma once

#include <QDate>

#include "platform/DateUtils.h"

inline TDateTime DataDe(const QDate& d) { return EncodeDate(d.year(), d.month(), d.day()); }

inline QDate DataQt(TDateTime data) {
  int a, m, d;
  DecodeDate(data, a, m, d);
  return QDate(a, m, d);
}
