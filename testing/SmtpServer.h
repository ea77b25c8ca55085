// A fake mail server for tests: speaks the server side of SMTP (EHLO/HELO,
// AUTH PLAIN and LOGIN, MAIL, RCPT, DATA, RSET, NOOP, QUIT), records every
// command line and every message accepted, and can be told to refuse a
// command with a chosen answer.
#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "testing/TcpServer.h"

namespace fake {

struct SmtpMessage {
  std::string AuthUser;                 // empty when the client did not log in
  std::string MailFrom;                 // the argument of MAIL, e.g. "FROM:<a@b> SIZE=10"
  std::vector<std::string> Recipients;  // the arguments of RCPT, e.g. "TO:<c@d> NOTIFY=SUCCESS"
  std::string Data;                     // the message as received, dots unstuffed, CR LF kept
};

class SmtpServer final : public TcpServer {
public:
  // Extensions announced after EHLO, one per line.
  explicit SmtpServer(std::vector<std::string> extensions = {"AUTH PLAIN LOGIN", "SIZE 10485760"});
  ~SmtpServer() override { Stop(); }

  // Accepted login; without one any user and password are accepted.
  void SetLogin(const std::string& user, const std::string& password);
  // The next uses of `verb` ("AUTH", "MAIL", "RCPT", "DATA", "QUIT"; "." is
  // the end of the message data) are answered with these replies, one each.
  void Refuse(const std::string& verb, const std::vector<std::string>& replies);

  std::vector<SmtpMessage> Messages() const;
  std::vector<std::string> Commands() const;  // every line the clients sent outside DATA
  int Connections() const;

protected:
  void Serve(Connection& connection) override;

private:
  bool Forced(const std::string& verb, std::string& reply);
  bool Authenticate(Connection& connection, const std::string& argument, std::string& user);
  void Journal(const std::string& line);
  std::vector<std::string> extensions_;
  std::string user_, password_;
  mutable std::mutex lock_;
  std::map<std::string, std::deque<std::string>> refusals_;
  std::vector<SmtpMessage> messages_;
  std::vector<std::string> commands_;
  int connections_ = 0;
};

}  // namespace fake
