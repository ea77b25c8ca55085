// The main of the benchmarks that draw (receipts, reports) or drive screens:
// Qt's offscreen platform and the application object they need
// (QApplication for screens).
#pragma once

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cstdlib>

template <class Aplicacao = QGuiApplication>
int ExecutarBenchmarksComQt(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  Aplicacao aplicacao(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
