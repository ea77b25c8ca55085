// What the database tests measure of a piece of work: how long it took, and
// the failure it raised.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/db/Database.h"
#include "testing/TestTools.h"

using fake::Segundos;

// The failure a piece of work raises (dfOther, and a test failure, when it
// raises none).
inline TDbFailure Falha(const std::function<void()>& trabalho, std::string* texto = nullptr) {
  try {
    trabalho();
  } catch (const EDatabaseError& e) {
    if (texto) *texto = e.what();
    return e.Failure;
  }
  ADD_FAILURE() << "nada falhou";
  return TDbFailure::dfOther;
}
