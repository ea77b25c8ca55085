/*
 * Plays the server's part of a mail dialogue, one Serve call per connection, and keeps what the
 * clients sent for the test to read. The message being built and the logged-in user are local to
 * Serve, while the journal, accepted messages, queued refusals and login are shared between
 * connections and the test under lock_. Serve journals each command, then asks Forced for a queued
 * reply before it acts on the command. Tests can therefore change refusals and the login while
 * clients are connected.
 */
#include "testing/SmtpServer.h"

#include <strings.h>

#include "platform/SysUtils.h"

namespace fake {

// Start comes in the body, when the members exist: a client may be served as soon as it listens.
SmtpServer::SmtpServer(std::vector<std::string> extensions) : extensions_(std::move(extensions)) { Start(); }

void SmtpServer::SetLogin(const std::string& user, const std::string& password) {
  std::lock_guard<std::mutex> guard(lock_);
  user_ = user;
  password_ = password;
}

// Replies are added behind those still waiting. After Refuse("MAIL", {"451 a", "451 b"}) the next
// two MAIL commands get these in order and the third is handled normally. `verb` must be in
// capitals, as Serve looks it up that way.
void SmtpServer::Refuse(const std::string& verb, const std::vector<std::string>& replies) {
  std::lock_guard<std::mutex> guard(lock_);
  auto& queue = refusals_[verb];
  queue.insert(queue.end(), replies.begin(), replies.end());
}

std::vector<SmtpMessage> SmtpServer::Messages() const {
  std::lock_guard<std::mutex> guard(lock_);
  return messages_;
}

std::vector<std::string> SmtpServer::Commands() const {
  std::lock_guard<std::mutex> guard(lock_);
  return commands_;
}

int SmtpServer::Connections() const {
  std::lock_guard<std::mutex> guard(lock_);
  return connections_;
}

void SmtpServer::Journal(const std::string& line) {
  std::lock_guard<std::mutex> guard(lock_);
  commands_.push_back(line);
}

bool SmtpServer::Forced(const std::string& verb, std::string& reply) {
  std::lock_guard<std::mutex> guard(lock_);
  auto queue = refusals_.find(verb);
  if (queue == refusals_.end() || queue->second.empty()) return false;
  reply = queue->second.front();
  queue->second.pop_front();
  return true;
}

// AUTH PLAIN [initial response] or AUTH LOGIN; true when the login is good.
bool SmtpServer::Authenticate(Connection& connection, const std::string& argument, std::string& user) {
  // Without a space, find gives npos and the whole argument is the mechanism. "PLAIN AGEAYg=="
  // splits into "PLAIN" and the initial response "AGEAYg==".
  std::string mechanism = argument.substr(0, argument.find(' '));
  std::string initial = argument.size() > mechanism.size() ? argument.substr(mechanism.size() + 1) : "";
  std::string password, line;
  try {
    if (strcasecmp(mechanism.c_str(), "PLAIN") == 0) {
      if (initial.empty()) {
        connection.Write("334 \r\n");
        if (!connection.ReadLine(initial)) return false;
        Journal(initial);
      }
      std::string decoded = DecodeBase64(initial);  // authzid NUL user NUL password
      // "AGEAYg==" decodes to NUL a NUL b: first is 0 and second is 2, so the user is the 1 byte
      // at 1 and the password starts at 3.
      size_t first = decoded.find('\0'), second = decoded.find('\0', first + 1);
      if (first == std::string::npos || second == std::string::npos) return false;
      user = decoded.substr(first + 1, second - first - 1);
      password = decoded.substr(second + 1);
    } else if (strcasecmp(mechanism.c_str(), "LOGIN") == 0) {
      connection.Write("334 VXNlcm5hbWU6\r\n");
      if (!connection.ReadLine(line)) return false;
      Journal(line);
      user = DecodeBase64(line);
      connection.Write("334 UGFzc3dvcmQ6\r\n");
      if (!connection.ReadLine(line)) return false;
      Journal(line);
      password = DecodeBase64(line);
    } else {
      return false;
    }
  } catch (const Exception&) {
    // A failure to decode becomes a refused login; an exception leaving the connection's thread
    // would end the program.
    return false;
  }
  // Locked only now: Journal takes the same non-recursive mutex, and a client slow to answer would
  // hold up the others.
  std::lock_guard<std::mutex> guard(lock_);
  return user_.empty() || (user == user_ && password == password_);
}

void SmtpServer::Serve(Connection& connection) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    ++connections_;
  }
  connection.Write("220 127.0.0.1 fake ESMTP\r\n");
  SmtpMessage message;
  std::string authUser, line, reply;
  bool mailStarted = false;
  while (connection.ReadLine(line)) {
    Journal(line);
    const std::string verb = UpperCase(line.substr(0, line.find(' ')));
    // For "MAIL FROM:<a@b>" the verb has 4 characters and the argument starts at 5, past the
    // space.
    std::string argument = line.size() > verb.size() ? line.substr(verb.size() + 1) : "";
    // A forced reply replaces the command entirely: a refused DATA reads no message, and a refused
    // QUIT leaves the connection open.
    if (Forced(verb, reply)) {
      connection.Write(reply + "\r\n");
      continue;
    }
    if (verb == "EHLO") {
      std::string answer = "250-127.0.0.1 greets " + argument + "\r\n";
      // "250-" says more lines follow and "250 " marks the last. With no extensions the greeting
      // is itself the last line, so it is written again with a space.
      for (size_t i = 0; i < extensions_.size(); ++i)
        answer += (i + 1 < extensions_.size() ? "250-" : "250 ") + extensions_[i] + "\r\n";
      if (extensions_.empty()) answer = "250 127.0.0.1 greets " + argument + "\r\n";
      connection.Write(answer);
    } else if (verb == "HELO" || verb == "NOOP") {
      connection.Write("250 OK\r\n");
    } else if (verb == "AUTH") {
      std::string user;
      if (Authenticate(connection, argument, user)) {
        authUser = user;
        connection.Write("235 2.7.0 Authentication successful\r\n");
      } else {
        connection.Write("535 5.7.8 Authentication credentials invalid\r\n");
      }
    } else if (verb == "MAIL") {
      // A new MAIL drops the recipients and data of the message before it, but keeps the login,
      // which lasts for the connection.
      message = SmtpMessage{authUser, argument, {}, {}};
      mailStarted = true;
      connection.Write("250 2.1.0 OK\r\n");
    } else if (verb == "RCPT") {
      if (!mailStarted) {
        connection.Write("503 5.5.1 MAIL first\r\n");
        continue;
      }
      message.Recipients.push_back(argument);
      connection.Write("250 2.1.5 OK\r\n");
    } else if (verb == "DATA") {
      if (message.Recipients.empty()) {
        connection.Write("503 5.5.1 RCPT first\r\n");
        continue;
      }
      connection.Write("354 End data with <CR><LF>.<CR><LF>\r\n");
      // ReadLine removes the line end, so CR LF is put back. A line "..x" is stored as ".x", and
      // "." alone ends the data.
      while (connection.ReadLine(line) && line != ".")
        message.Data += (line.starts_with(".") ? line.substr(1) : line) + "\r\n";
      if (Forced(".", reply)) {
        connection.Write(reply + "\r\n");
      } else {
        {
          // Recorded before the 250 goes out, so a client that has its answer can count on
          // Messages() holding the message.
          std::lock_guard<std::mutex> guard(lock_);
          messages_.push_back(message);
        }
        connection.Write("250 2.0.0 OK queued\r\n");
      }
      mailStarted = false;
    } else if (verb == "RSET") {
      mailStarted = false;
      connection.Write("250 2.0.0 OK\r\n");
    } else if (verb == "QUIT") {
      connection.Write("221 2.0.0 Bye\r\n");
      return;
    } else {
      connection.Write("502 5.5.2 Command not recognized\r\n");
    }
  }
}

}  // namespace fake
