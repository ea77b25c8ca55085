// The running program as its forms see it: the command line, the till
// folder (the executable's folder: settings, database, logs), the title,
// the request to end, and the standard handling of an error that reaches
// an event.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "platform/SysUtils.h"

// The silent exception: ends the current operation without a message.
class EAbort : public Exception {
public:
  EAbort() : Exception("Operation aborted") {}
};
[[noreturn]] void Abort();

namespace Application {

// `args`: the command line without the program; `folder`: the till folder
// (empty: the executable's folder).
void Initialize(std::vector<std::string> args, std::string folder = "");
// The n-th argument (1-based); empty past the end.
std::string ParamStr(int index);
int ParamCount();
// The till folder, ending with "/".
const std::string& Folder();

const std::string& Title();
void SetTitle(const std::string& title);

// Ends the message loop, or keeps it from starting.
void Terminate();
bool Terminated();
// The program's exit status: 0 unless a failure set it (a local database
// that cannot be used, an error while running from the terminal).
int ExitCode();
void SetExitCode(int code);

// The standard error message: the exception's text in a message box with
// the error icon and the application's title, and in the log; EAbort shows
// nothing.
void HandleException(const std::exception& e);
// Runs an event's work, handing any error to HandleException (errors must
// not leave an event handler).
void Protect(const std::function<void()>& work);
// A slot running the form's method under Protect.
template <typename T>
std::function<void()> Protegido(T* form, void (T::*acao)()) {
  return [form, acao] { Protect([form, acao] { (form->*acao)(); }); };
}
void ProcessMessages();

}  // namespace Application
