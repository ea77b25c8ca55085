// The message of the exception of type E that a call raises, or
// "(nada levantado)" when it raises none; another exception goes on.
#pragma once

#include <exception>
#include <functional>
#include <string>

namespace teste {

template <class E = std::exception>
std::string Mensagem(const std::function<void()>& f) {
  try {
    f();
  } catch (const E& e) {
    return e.what();
  }
  return "(nada levantado)";
}

}  // namespace teste
