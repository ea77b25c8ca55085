// The main of the benchmarks that draw (receipts, reports): Qt's offscreen
// platform and the application object every drawing needs.
#pragma once

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cstdlib>

inline int ExecutarBenchmarksComQt(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication aplicacao(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
