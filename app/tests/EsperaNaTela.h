// The waits of the tests that drive screens: fake::EsperaAte and
// fake::FalhaDaEspera (testing/TestTools.h) with the screens' events
// running between two looks.
#pragma once

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <functional>
#include <string>

#include "testing/TelaVirtual.h"
#include "testing/TestTools.h"

inline void EsperaNaTela(const std::function<bool()>& condicao, const std::string& oQue,
                         const std::function<std::string()>& estado = {}) {
  fake::EsperaAte(condicao, oQue, estado, [] { QTest::qWait(10); });
}

// Inside the screens' events (a dialog's answer, a hook), which must not
// raise: the failure's text, "" once the condition holds.
inline std::string FalhaDaEsperaNaTela(const std::function<bool()>& condicao, const std::string& oQue,
                                       const std::function<std::string()>& estado = {}) {
  return fake::FalhaDaEspera(condicao, oQue, estado, [] { QTest::qWait(10); });
}

// The window of `janela` brought in front and waited for until it has the
// keyboard. Also inside a dialog's answer, which must not raise: the
// failure's text, "" once it is active (EXPECT_EQ(AtivaJanela(form), "")).
inline std::string AtivaJanela(QWidget& janela) {
  janela.activateWindow();
  return FalhaDaEsperaNaTela([&] { return janela.isActiveWindow(); },
                             "a janela \"" + janela.window()->objectName().toStdString() + "\" ativa", [] {
                               const QWidget* ativa = QApplication::activeWindow();
                               return "ativa: " + (ativa ? "\"" + ativa->objectName().toStdString() + "\""
                                                         : std::string("nenhuma"));
                             });
}

// The window of that title on the virtual display `tela` in front: the one
// with the keyboard, above all others.
inline void EsperaNaFrente(const fake::TelaVirtual& tela, const std::string& titulo) {
  fake::EsperaAte(
      [&] {
        const uint32_t janela = tela.Janela(titulo);
        return janela != 0 && tela.Ativa() == janela && tela.NoTopo() == janela;
      },
      "a janela \"" + titulo + "\" na frente da tela " + tela.Nome(), [&] {
        return "janela " + std::to_string(tela.Janela(titulo)) + ", ativa " + std::to_string(tela.Ativa()) +
               ", no topo " + std::to_string(tela.NoTopo());
      });
}
