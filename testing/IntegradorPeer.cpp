/*
 * Plays a program reached through two folders. A watcher thread lists the input folder about every
 * 5 ms, and each command file found is read, deleted, parsed with libxml2 and journaled; the mode
 * then decides whether it is answered, held or dropped. Answers come from the test's handler and
 * are posted to the output folder. One mutex guards the handler, mode, journal, held commands and
 * stop flag, and it is released before handlers run or files are touched. The condition variable
 * serves both the watcher's pause and tests waiting for commands.
 */
#include "testing/IntegradorPeer.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace fs = std::filesystem;

namespace fake {

namespace {

// Quotes are left alone because the result is placed between tags, never inside an attribute.
// Working byte by byte keeps UTF-8 intact, as its multi-byte characters contain no ASCII bytes.
std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The type is checked first, since the line breaks between elements are nodes as well.
bool Named(const xmlNode* node, const char* name) {
  return node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// Looks at direct children only. A null parent gives null, so nested calls can walk a path with a
// missing step, and Content and Attribute turn that null into "".
const xmlNode* Child(const xmlNode* parent, const char* name) {
  for (const xmlNode* n = parent ? parent->children : nullptr; n; n = n->next)
    if (Named(n, name)) return n;
  return nullptr;
}

std::string Content(const xmlNode* node) {
  if (!node) return "";
  // libxml2 returns an allocated copy, which has to be freed once the string holds the text.
  xmlChar* text = xmlNodeGetContent(node);
  std::string value = text ? reinterpret_cast<const char*>(text) : "";
  xmlFree(text);
  return value;
}

std::string Attribute(const xmlNode* node, const char* name) {
  if (!node) return "";
  xmlChar* text = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  std::string value = text ? reinterpret_cast<const char*>(text) : "";
  xmlFree(text);
  return value;
}

// The Nome and Valor of every Parametro under a Parametros element.
NamedValues ParametersOf(const xmlNode* parametros) {
  // Order and repeated names are kept; a Parametro without a Valor stays in the list with an empty
  // value.
  NamedValues values;
  for (const xmlNode* n = parametros ? parametros->children : nullptr; n; n = n->next)
    if (Named(n, "Parametro")) values.emplace_back(Content(Child(n, "Nome")), Content(Child(n, "Valor")));
  return values;
}

// A command as the till writes it: Windows-1252 text, no declaration.
void Parse(IntegradorCommand& command) {
  // The encoding is passed in because the text doesn't declare one. libxml2 keeps its tree in
  // UTF-8, so the fields come out in UTF-8 while Text keeps the posted bytes.
  std::unique_ptr<xmlDoc, void (*)(xmlDoc*)> doc(
      xmlReadMemory(command.Text.data(), static_cast<int>(command.Text.size()), nullptr, "WINDOWS-1252",
                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
      xmlFreeDoc);
  const xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
  // Text that doesn't parse, or has another root, leaves the command with its defaults and
  // identifier -1; Take still journals it and handles it by mode.
  if (!root || !Named(root, "Integrador")) return;
  const std::string identifier = Content(Child(Child(root, "Identificador"), "Valor"));
  // A missing or empty identifier becomes -1, while text that is not a number becomes 0 through
  // atoi.
  command.Identifier = identifier.empty() ? -1 : std::atoi(identifier.c_str());
  const xmlNode* component = Child(root, "Componente");
  const xmlNode* method = Child(component, "Metodo");
  command.Component = Attribute(component, "Nome");
  command.Method = Attribute(method, "Nome");
  command.Constructor = ParametersOf(Child(Child(method, "Construtor"), "Parametros"));
  command.Parameters = ParametersOf(Child(method, "Parametros"));
}

}  // namespace

// ------------------------------------------------------------ command and answer

std::string IntegradorCommand::Parameter(const std::string& name) const {
  for (const auto& [n, v] : Parameters)
    if (n == name) return v;
  return "";
}

std::vector<std::string> IntegradorCommand::ParameterNames() const {
  std::vector<std::string> names;
  for (const auto& parameter : Parameters) names.push_back(parameter.first);
  return names;
}

IntegradorAnswer IntegradorAnswer::Retorno(const std::string& text) {
  IntegradorAnswer answer;
  answer.Body = "<Resposta><retorno>" + Escape(text) + "</retorno></Resposta>";
  return answer;
}

IntegradorAnswer IntegradorAnswer::Erro(const std::string& text) {
  IntegradorAnswer answer;
  answer.Code = "ER";
  answer.Value = "Erro no processamento";
  answer.Body = "<Erro>" + Escape(text) + "</Erro>";
  return answer;
}

// Value is escaped here, but Code and Body go in as they are, so a handler that fills Body itself
// must supply well-formed XML.
std::string IntegradorPeer::AnswerDocument(int identifier, const IntegradorAnswer& answer) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Integrador>\r\n  <Identificador>\r\n    <Valor>" +
         std::to_string(identifier) + "</Valor>\r\n  </Identificador>\r\n  <IntegradorResposta>\r\n    <Codigo>" +
         answer.Code + "</Codigo>\r\n    <Valor>" + Escape(answer.Value) + "</Valor>\r\n  </IntegradorResposta>\r\n  " +
         answer.Body + "\r\n</Integrador>\r\n";
}

// ------------------------------------------------------------ the peer

IntegradorPeer::IntegradorPeer(std::string inputDir, std::string outputDir)
    : input_(std::move(inputDir)), output_(std::move(outputDir)) {
  // Both folders must exist before the thread starts, since it lists one and posts into the other.
  fs::create_directories(input_);
  fs::create_directories(output_);
  thread_ = std::thread([this] { Run(); });
}

IntegradorPeer::~IntegradorPeer() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Set under the lock because the watcher's wait tests it; the notify then cuts the pause
    // short, and the join lets commands already listed finish.
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void IntegradorPeer::SetHandler(Handler handler) {
  std::lock_guard<std::mutex> guard(lock_);
  handler_ = std::move(handler);
}

void IntegradorPeer::SetMode(Mode mode) {
  std::lock_guard<std::mutex> guard(lock_);
  mode_ = mode;
}

void IntegradorPeer::ReleaseLate() {
  std::vector<IntegradorCommand> held;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // The swap empties the list under the lock, so a second call doesn't answer the same commands
    // again. Answer then runs on the caller's thread, unlocked, because it takes the lock itself.
    held.swap(held_);
  }
  for (const IntegradorCommand& command : held) Answer(command);
}

std::vector<IntegradorCommand> IntegradorPeer::Commands() const {
  std::lock_guard<std::mutex> guard(lock_);
  return commands_;
}

bool IntegradorPeer::WaitCommands(size_t count, int timeoutMs) const {
  std::unique_lock<std::mutex> guard(lock_);
  // The count covers all commands since the peer was built, not since this call, so it returns at
  // once when enough are already there.
  return changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return commands_.size() >= count; });
}

void IntegradorPeer::Post(const std::string& name, const std::string& document) const {
  // Shared by every peer and atomic, because the watcher and a test may post at the same time;
  // each document gets its own temporary name, such as gravando-1.tmp and gravando-2.tmp.
  static std::atomic<int> counter{0};
  const fs::path temporary = fs::path(output_) / ("gravando-" + std::to_string(++counter) + ".tmp");
  {
    std::ofstream out(temporary, std::ios::binary);
    out << document;
  }
  fs::rename(temporary, fs::path(output_) / name);
}

void IntegradorPeer::Answer(const IntegradorCommand& command) {
  Handler handler;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // The handler is copied so that it runs without the lock and may call SetMode or Commands.
    handler = handler_;
  }
  IntegradorAnswer answer;
  try {
    answer = handler ? handler(command) : IntegradorAnswer::Retorno(std::to_string(command.Identifier) + "|OK");
  } catch (const std::exception& e) {
    // An exception escaping on the watcher thread would end the whole program, so it becomes an
    // Erro answer with the exception's text.
    answer = IntegradorAnswer::Erro(e.what());
  }
  // Identifier 42 is posted as resposta-42.xml, so a later answer to the same identifier replaces
  // the earlier file.
  Post("resposta-" + std::to_string(command.Identifier) + ".xml", AnswerDocument(command.Identifier, answer));
}

void IntegradorPeer::Take(const std::string& path) {
  IntegradorCommand command;
  command.File = fs::path(path).filename().string();
  command.Text = ReadAll(path);
  std::error_code ignored;
  // Removed in every mode that gets here, so Silent and Late also clear the input folder, and
  // before any answer is posted.
  fs::remove(path, ignored);
  Parse(command);
  Mode mode;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // The mode is read under the same lock that journals and holds the command, so once
    // WaitCommands has seen a command taken in Late, ReleaseLate will find it.
    mode = mode_;
    commands_.push_back(command);
    if (mode == Mode::Late) held_.push_back(command);
  }
  changed_.notify_all();
  if (mode == Mode::Answer) Answer(command);
}

void IntegradorPeer::Run() {
  std::unique_lock<std::mutex> guard(lock_);
  while (!stop_) {
    const Mode mode = mode_;
    // Released for the whole scan, because Take and Answer lock the same mutex.
    guard.unlock();
    // Files left during Ignore are not lost: the first scan after the mode changes takes them.
    if (mode != Mode::Ignore) {
      std::vector<std::string> posted;
      std::error_code error;
      // Paths are collected before any is taken, so deletions don't disturb the listing. A folder
      // that can't be opened gives an empty list through the error code, and names without .xml
      // are left alone.
      for (const auto& entry : fs::directory_iterator(input_, error))
        if (entry.is_regular_file() && entry.path().extension() == ".xml") posted.push_back(entry.path().string());
      // Directory order is unspecified; sorting makes commands found in one scan go in name order.
      std::sort(posted.begin(), posted.end());
      for (const std::string& path : posted) Take(path);
    }
    guard.lock();
    // Only the stop flag ends this pause early; notifications about new commands don't.
    changed_.wait_for(guard, std::chrono::milliseconds(5), [&] { return stop_; });
  }
}

}  // namespace fake
