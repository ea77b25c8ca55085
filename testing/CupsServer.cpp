/*
 * Runs a private CUPS scheduler out of a temporary folder, so that tests can print and inspect the
 * result. The constructor lays out the folders and configuration, points the environment and this
 * process's CUPS client at its socket, starts cupsd and waits for it to answer. Queues made with
 * AddQueue print through a small shell backend that leaves each job as files in the jobs folder,
 * where WaitForJob and WaitForJobs poll for them. The server address is process-wide state, so two
 * instances cannot be in use side by side.
 */
#include "testing/CupsServer.h"

#include <cups/cups.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "testing/Programas.h"

namespace fake {

namespace {

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The backend of the test queues: "captura:<file>" keeps the job in <file>.
const char* kBackend =
    "#!/bin/sh\n"
    "if [ $# -eq 0 ]; then echo 'direct captura \"Unknown\" \"Captura\"'; exit 0; fi\n"
    "destino=${DEVICE_URI#captura:}\n"
    "if [ -n \"$6\" ]; then cat \"$6\" > \"$destino.tmp\"; else cat > \"$destino.tmp\"; fi\n"
    "printf '%s\\n%s\\n' \"$3\" \"$4\" > \"$destino.job\"\n"
    "cp \"$destino.job\" \"$destino.$1.job\"\n"
    "cp \"$destino.tmp\" \"$destino.$1.tmp\"\n"
    "mv \"$destino.$1.tmp\" \"$destino.$1\"\n"
    "mv \"$destino.tmp\" \"$destino\"\n";

// Whether the scheduler on that socket answers an IPP request (the default
// queue asked for: whatever it says, it answered), by `prazo`.
bool Respondeu(const std::string& socket, TPrazo prazo) {
  using namespace std::chrono;
  const int falta = static_cast<int>(duration_cast<milliseconds>(prazo - steady_clock::now()).count());
  // With the deadline already past, no connection is tried.
  if (falta <= 0) return false;
  http_t* http = httpConnect2(socket.c_str(), ippPort(), nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1, falta, nullptr);
  if (!http) return false;
  // The limit given to httpConnect2 covers only connecting; this one, in seconds, covers the
  // request itself (1500 ms gives 1.5).
  httpSetTimeout(http, falta / 1000.0, nullptr, nullptr);
  // cupsDoRequest frees the request it is given, so only the answer is released here.
  ipp_t* resposta = cupsDoRequest(http, ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/");
  const bool respondeu = resposta != nullptr;
  ippDelete(resposta);
  httpClose(http);
  return respondeu;
}

}  // namespace

// Both programs are needed: one to run the scheduler, the other to create its queues.
bool CupsServer::Available() { return access("/usr/sbin/cupsd", X_OK) == 0 && access("/usr/sbin/lpadmin", X_OK) == 0; }

CupsServer::CupsServer() {
  namespace fs = std::filesystem;
  const std::string d = dir_.Path();
  socket_ = dir_.File("cups.sock");
  for (const char* sub : {"spool", "cache", "state", "log", "tmp", "ppd", "bin/backend", "jobs"})
    fs::create_directories(dir_.File(sub));
  // ServerBin points into this folder, so the system's helper programs are linked in, while the
  // backend folder is a separate one that holds only the capture script.
  for (const char* sub : {"filter", "daemon", "cgi-bin", "notifier", "monitor"})
    fs::create_directory_symlink(std::string("/usr/lib/cups/") + sub, dir_.File(std::string("bin/") + sub));
  WriteBinaryFile(dir_.File("bin/backend/captura"), kBackend);
  // The mode matters to CUPS: a backend closed to other users is run as root, when the scheduler
  // is root, instead of as the unprivileged print user.
  chmod(dir_.File("bin/backend/captura").c_str(), 0700);
  // cupsd hands the spool and the temporary folder to its own user.
  for (const char* sub : {"", "/tmp", "/log", "/jobs"}) chmod((d + sub).c_str(), 0777);
  // The open policy lets lpadmin work without a login, and logging all accesses is what gives
  // Requests its lines to count.
  WriteBinaryFile(dir_.File("cupsd.conf"),
                  "Listen " + socket_ +
                      "\nLogLevel info\nAccessLogLevel all\nWebInterface No\nBrowsing No\nDefaultAuthType None\n"
                      "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                      "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
                      "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
  // Keeps the spool, cache, state and logs inside the temporary folder, apart from the system's
  // own scheduler.
  WriteBinaryFile(dir_.File("cups-files.conf"), "ServerRoot " + d + "\nServerBin " + d + "/bin\nRequestRoot " + d +
                                                    "/spool\nCacheDir " + d + "/cache\nStateDir " + d +
                                                    "/state\nTempDir " + d + "/tmp\nErrorLog " + d +
                                                    "/log/error_log\nAccessLog " + d + "/log/access_log\nPageLog " +
                                                    d + "/log/page_log\n");
  // Programs started from here find it through the environment; this
  // process' CUPS client, which keeps the first server it talked to, is
  // pointed at it directly.
  setenv("CUPS_SERVER", socket_.c_str(), 1);
  cupsSetServer(socket_.c_str());

  // With -f cupsd stays in the foreground, so this process number remains the scheduler's and the
  // destructor can stop it.
  pid_ = Executa({"/usr/sbin/cupsd", "-f", "-c", dir_.File("cupsd.conf"), "-s", dir_.File("cups-files.conf")},
                 dir_.File("log/cupsd.out"));
  if (pid_ < 0) throw std::runtime_error("cupsd não iniciou");
  // The scheduler takes connections before it serves them: it is ready once
  // it has answered a request.
  EsperaResposta(
      pid_, "CupsServer", "um pedido IPP em " + socket_, [&](TPrazo prazo) { return Respondeu(socket_, prazo); },
      {dir_.File("log/error_log"), dir_.File("log/cupsd.out")});
}

CupsServer::~CupsServer() {
  // The check matters, as kill with zero or a negative number addresses groups of processes.
  // Waiting afterwards collects the child and makes sure it has stopped before the members are
  // destroyed.
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  unsetenv("CUPS_SERVER");
  cupsSetServer(nullptr);
}

// Takes a whole shell command, so callers quote the names they put in it. A non-zero exit becomes
// an exception carrying the command, its error output and the scheduler's log.
std::string CupsServer::Lp(const std::string& arguments) const {
  const ToolResult r = RunTool(arguments);
  if (r.ExitCode != 0) throw std::runtime_error(arguments + ": " + r.Errors + "\n" + Log());
  return r.Output;
}

void CupsServer::AddQueue(const std::string& name, bool isDefault) {
  // Placed after -p, the -E option enables the queue and makes it accept jobs. The device address
  // carries the output path: a queue "caixa" prints to jobs/caixa.prn.
  Lp("lpadmin -p " + ShellQuote(name) + " -E -v " + ShellQuote("captura:" + dir_.File("jobs/" + name + ".prn")));
  if (isDefault) Lp("lpadmin -d " + ShellQuote(name));
}

void CupsServer::ClearDefault() {
  // Removing and adding back the default queue leaves none marked.
  const std::string atual = RunTool("lpstat -d").Output;
  const size_t p = atual.find(": ");
  // When no default is set, the answer has no ": " and there is nothing to clear.
  if (p == std::string::npos) return;
  std::string fila = atual.substr(p + 2);
  while (!fila.empty() && (fila.back() == '\n' || fila.back() == ' ')) fila.pop_back();
  RemoveQueue(fila);
  AddQueue(fila);
}

namespace {

// The backend leaves the title and the number of copies on two lines of the .job file. Without a
// line break the whole text is the title, and the position plus one wraps to 0, so the copies are
// read from the start.
CupsServer::Job LeTrabalho(const std::string& file) {
  CupsServer::Job job;
  job.Bytes = ReadBinaryFile(file);
  const std::string info = ReadBinaryFile(file + ".job");
  const size_t quebra = info.find('\n');
  job.Title = info.substr(0, quebra);
  job.Copies = std::atoi(info.c_str() + quebra + 1);
  return job;
}

}  // namespace

// The backend moves the .prn file into place last, so once it exists the .job file is there too.
// Removing it makes the next call wait for a new print; the numbered copies stay for WaitForJobs.
CupsServer::Job CupsServer::WaitForJob(const std::string& name) {
  const std::string file = dir_.File("jobs/" + name + ".prn");
  EsperaAte([&] { return access(file.c_str(), F_OK) == 0; }, "um trabalho impresso na fila " + name,
            [&] { return "trabalhos tomados: " + std::to_string(JobsTaken(name)) + "\n" + Cauda(Log()); },
            [] { Pause(50); });
  Job job = LeTrabalho(file);
  unlink(file.c_str());
  return job;
}

// Differs from the call without a limit in its ending: when the time runs out it returns an empty
// Job, which suits checks that nothing was printed.
CupsServer::Job CupsServer::WaitForJob(const std::string& name, int timeoutMs) {
  const std::string file = dir_.File("jobs/" + name + ".prn");
  if (!FalhaDaEspera([&] { return access(file.c_str(), F_OK) == 0; }, "", {}, [] { Pause(50); },
                     std::chrono::milliseconds(timeoutMs))
           .empty())
    return {};
  Job job = LeTrabalho(file);
  unlink(file.c_str());
  return job;
}

// Reads the numbered copies and leaves them in place, so jobs already handed out by WaitForJob
// count again, and more than `count` may be returned.
std::vector<CupsServer::Job> CupsServer::WaitForJobs(const std::string& name, int count) {
  namespace fs = std::filesystem;
  const std::string prefix = name + ".prn.";
  std::vector<std::pair<int, std::string>> files;
  EsperaAte(
      [&] {
        // Each poll lists the folder afresh; without this, files seen earlier would be counted
        // twice.
        files.clear();
        for (const fs::directory_entry& e : fs::directory_iterator(dir_.File("jobs"))) {
          const std::string file = e.path().filename().string();
          if (file.rfind(prefix, 0) != 0) continue;
          const std::string id = file.substr(prefix.size());
          // Drops the companions: "caixa.prn.12.job" leaves "12.job", which is not a plain number.
          if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos) continue;
          files.emplace_back(std::atoi(id.c_str()), e.path().string());
        }
        return static_cast<int>(files.size()) >= count;
      },
      std::to_string(count) + " trabalhos impressos na fila " + name,
      [&] { return "impressos: " + std::to_string(files.size()) + "\n" + Cauda(Log()); }, [] { Pause(50); });
  // A folder lists its files in no set order. Sorting by the number, not the text, puts job 9
  // before job 10.
  std::sort(files.begin(), files.end());
  std::vector<Job> jobs;
  for (const auto& [id, file] : files) jobs.push_back(LeTrabalho(file));
  return jobs;
}

int CupsServer::JobsTaken(const std::string& name) const {
  // Asks for finished jobs as well as waiting ones.
  const std::string lista = Lp("lpstat -W all -o " + ShellQuote(name));
  int jobs = 0;
  // Counts a match only at the start of a line, so "caixa-" inside "minicaixa-7" is not taken for
  // queue "caixa".
  for (size_t p = lista.find(name + "-"); p != std::string::npos; p = lista.find(name + "-", p + 1))
    if (p == 0 || lista[p - 1] == '\n') ++jobs;
  return jobs;
}

int CupsServer::Requests(const std::string& operation) const {
  std::string log;
  try {
    log = ReadBinaryFile(dir_.File("log/access_log"));
  } catch (...) {
    // A log that cannot be read counts as no requests.
    return 0;
  }
  // A line per request, ending with its operation and status.
  int requests = 0;
  // The blanks on both sides make the operation match as a whole word.
  for (size_t p = log.find(" " + operation + " "); p != std::string::npos; p = log.find(" " + operation + " ", p + 1))
    ++requests;
  return requests;
}

void CupsServer::RemoveQueue(const std::string& name) { Lp("lpadmin -x " + ShellQuote(name)); }

void CupsServer::RejectJobs(const std::string& name) { Lp("cupsreject " + ShellQuote(name)); }

void CupsServer::AcceptJobs(const std::string& name) { Lp("cupsaccept " + ShellQuote(name)); }

// Returns an empty text when the log cannot be read, so that an error message being built with it
// is not lost to a second exception.
std::string CupsServer::Log() const {
  try {
    return ReadBinaryFile(dir_.File("log/error_log"));
  } catch (...) {
    return {};
  }
}

}  // namespace fake
