// An amount between the screens' money spin boxes (QDoubleSpinBox) and the
// till's Currency.
#pragma once

#include <QDoubleSpinBox>
#include <QString>

#include "platform/Currency.h"

// The box keeps its value rounded to its decimals, in a double (Qt's
// interface): that decimal, written with those decimals, is the amount,
// read exactly.
inline Currency ValorDoCampo(const QDoubleSpinBox& campo) {
  return Currency::FromString(QString::number(campo.value(), 'f', campo.decimals()).toStdString());
}

inline void MostraValor(QDoubleSpinBox& campo, Currency valor) { campo.setValue(valor.ToDouble()); }
