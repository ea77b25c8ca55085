// The main of the benchmarks that draw (receipts, reports) or drive screens:
// Qt's offscreen platform and the application object they need
// (QApplication for screens). The heap is kept as the till program keeps it.
#pragma once

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cstdlib>

#include "bench/BenchPrincipal.h"
#include "platform/Process.h"

template <class Aplicacao = QGuiApplication>
int ExecutarBenchmarksComQt(int argc, char** argv) {
  ManterMemoriaLiberada();
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  Aplicacao aplicacao(argc, argv);
  return ExecutarBenchmarks(argc, argv);
}
