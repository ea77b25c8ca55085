// A print server of the test's own: the system's cupsd, run in a private
// folder on a local socket, whose queues keep each job's bytes in a file
// instead of sending them to a printer. The constructor points the process'
// CUPS client (Qt's printing among them) and the programs it starts at it;
// the destructor points them back at the system's server.
#pragma once

#include <string>
#include <vector>
#include <sys/types.h>

#include "testing/TestTools.h"

namespace fake {

class CupsServer {
public:
  // Whether cupsd and lpadmin are installed (the tests skip otherwise).
  static bool Available();
  // Starts cupsd and waits until it answers an IPP request (not merely
  // takes connections); throws std::runtime_error, naming what it waited
  // for, with its log, when it ends first or has not answered within
  // kLimiteDoInicio.
  CupsServer();
  ~CupsServer();
  CupsServer(const CupsServer&) = delete;
  CupsServer& operator=(const CupsServer&) = delete;

  const std::string& Socket() const { return socket_; }
  // Adds an enabled queue taking jobs (the system's default when asked).
  void AddQueue(const std::string& name, bool isDefault = false);
  // Leaves the server without a default queue.
  void ClearDefault();
  struct Job {
    std::string Bytes;  // what the queue received (empty: no job came)
    std::string Title;
    int Copies = 0;
  };
  // The last job the queue printed, taken from it, waited for until one
  // comes; raises std::runtime_error, naming the queue, with the server's
  // log, when none came within kEsperaMaxima.
  Job WaitForJob(const std::string& name);
  // The same within `timeoutMs`: an empty job when none came by then.
  Job WaitForJob(const std::string& name, int timeoutMs);
  // Every job the queue printed so far, in the order the server numbered
  // them, waited for until `count` of them came (raising as WaitForJob).
  std::vector<Job> WaitForJobs(const std::string& name, int count);
  // The jobs the queue has taken so far, printed or not (one per print
  // request, whatever its copies).
  int JobsTaken(const std::string& name) const;
  // The requests of an IPP operation the server has answered so far
  // ("CUPS-Get-Printers": the list of queues a client asked for).
  int Requests(const std::string& operation) const;
  // Removes the queue (its jobs with it).
  void RemoveQueue(const std::string& name);
  // The queue refuses every new job (cupsreject), or takes them again.
  void RejectJobs(const std::string& name);
  void AcceptJobs(const std::string& name);
  // The log of the server, for failure messages.
  std::string Log() const;

private:
  std::string Lp(const std::string& arguments) const;

  TempDir dir_;
  std::string socket_;
  pid_t pid_ = -1;
};

}  // namespace fake
