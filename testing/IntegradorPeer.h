// A fake Integrador: the state's fiscal program that the till reaches
// through two folders. A thread of its own watches the input folder, takes
// every command file posted there (*.xml), journals what it read, and writes
// its answer into the output folder as the Integrador does: an XML file
// written under a temporary name and renamed into place, carrying the
// command's identifier, the Integrador's code and the method's answer.
//
// Modes: answer at once; take the command and never answer; leave the
// command where it is (an Integrador that is not running); take it and
// answer only when released (an answer that comes too late).
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fake {

using NamedValues = std::vector<std::pair<std::string, std::string>>;

// One command the fake took from its input folder.
struct IntegradorCommand {
  std::string File;         // its name in the input folder
  std::string Text;         // its bytes as posted
  int Identifier = -1;      // Identificador/Valor
  std::string Component;    // the Nome of Componente
  std::string Method;       // the Nome of Metodo
  NamedValues Parameters;   // Metodo/Parametros, in order (UTF-8)
  NamedValues Constructor;  // Construtor/Parametros (payment validator)

  // The value of the first parameter of that name; "" when none.
  std::string Parameter(const std::string& name) const;
  std::vector<std::string> ParameterNames() const;
};

// What the fake writes back for one command.
struct IntegradorAnswer {
  std::string Code = "AP";                   // IntegradorResposta/Codigo
  std::string Value = "Arquivo processado";  // IntegradorResposta/Valor
  std::string Body;                          // XML after IntegradorResposta

  // The method's answer text in Resposta/retorno.
  static IntegradorAnswer Retorno(const std::string& text);
  // An Erro element with the text.
  static IntegradorAnswer Erro(const std::string& text);
};

class IntegradorPeer {
public:
  enum class Mode { Answer, Silent, Ignore, Late };
  using Handler = std::function<IntegradorAnswer(const IntegradorCommand&)>;

  // Creates both folders when missing and starts watching.
  IntegradorPeer(std::string inputDir, std::string outputDir);
  ~IntegradorPeer();
  IntegradorPeer(const IntegradorPeer&) = delete;
  IntegradorPeer& operator=(const IntegradorPeer&) = delete;

  const std::string& InputDir() const { return input_; }
  const std::string& OutputDir() const { return output_; }

  // The answer to each command; without one, "<identifier>|OK" in retorno.
  void SetHandler(Handler handler);
  void SetMode(Mode mode);
  // Writes the answers held back in Mode::Late.
  void ReleaseLate();

  std::vector<IntegradorCommand> Commands() const;
  // True when at least `count` commands were taken within `timeoutMs`.
  bool WaitCommands(size_t count, int timeoutMs) const;

  // The answer document for an identifier.
  static std::string AnswerDocument(int identifier, const IntegradorAnswer& answer);
  // Writes a document into the output folder under `name`, whole (through
  // a temporary name), as the Integrador posts its answers.
  void Post(const std::string& name, const std::string& document) const;

private:
  void Run();
  void Take(const std::string& path);
  void Answer(const IntegradorCommand& command);

  std::string input_;
  std::string output_;
  mutable std::mutex lock_;
  mutable std::condition_variable changed_;
  Handler handler_;
  Mode mode_ = Mode::Answer;
  std::vector<IntegradorCommand> commands_;
  std::vector<IntegradorCommand> held_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace fake
