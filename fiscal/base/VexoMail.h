// VexoMail: composes a MIME e-mail (plain text, HTML or both, attachments
// from files or streams) and sends it over SMTP, retrying each protocol step,
// optionally in a worker thread. libcurl makes the connection (TLS, STARTTLS,
// login); the component writes the message and speaks the rest of the
// dialogue itself. The server and the account come from the properties:
// nothing is compiled in.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <iosfwd>
#include <string>

#include "fiscal/base/VexoBase.h"
#include "platform/Classes.h"
#include "platform/CodePages.h"
#include "platform/DateUtils.h"
#include "platform/SysUtils.h"

enum TMessPriority { MP_unknown, MP_low, MP_normal, MP_high };
enum TMailAttachmentDisposition { adAttachment = 0, adInline = 1 };
enum TMailStatus {
  pmsStartProcess = 0, pmsConfigHeaders, pmsAddingMimeParts, pmsLoginSMTP, pmsStartSends, pmsSendTo, pmsSendCC,
  pmsSendBCC, pmsSendReplyTo, pmsSendData, pmsLogoutSMTP, pmsDone, pmsError
};

class TMailAttachment {
public:
  std::string FileName;
  std::string Description;
  AnsiString Stream;  // the bytes attached
  TMailAttachmentDisposition Disposition = adInline;
};

class TMailAttachments : public TVexoObjectList<TMailAttachment> {};

// The message header fields kept beside the component's properties.
class TMessHeader {
public:
  TStringList ToList;
  TStringList CCList;
  std::string Organization;
  TStringList CustomHeaders;  // whole lines, "Name: value"
  TDateTime Date = 0;         // 0: the moment the message is built
  std::string XMailer;
  void Clear();
  void Assign(const TMessHeader& Source);
};

class TVexoMail : public TVexoComponent {
public:
  explicit TVexoMail(TVexoComponent* AOwner = nullptr);

  std::string Host, Port, Username, Password;
  bool SetSSL = false;  // implicit TLS (smtps)
  bool SetTLS = false;  // STARTTLS required: a server without it gets nothing
  TMessPriority Priority = MP_normal;
  bool ReadingConfirmation = false;
  bool DeliveryConfirmation = false;
  bool IsHTML = false;
  bool UseThread = false;
  int TimeOut = 0;  // ms; the library's own when 0
  uint8_t Attempts() const { return FAttempts; }
  void SetAttempts(uint8_t AValue) { FAttempts = AValue < 1 ? 1 : AValue; }
  std::string From, FromName, Subject;
  TStringList Body;     // HTML, sent only when IsHTML
  TStringList AltBody;  // plain text
  TMailAttachments& Attachments() { return FAttachments; }
  TStringList ReplyTo;
  TStringList BCC;
  unsigned DefaultCharset = CP_UTF8;  // code page of the texts in the message
  TMessHeader& MessageHeader() { return FHeader; }
  std::string GetLastSmtpError() const { return FLastSmtpError; }
  int Tag = 0;

  std::function<void(TVexoMail* Sender)> OnBeforeMailProcess;
  std::function<void(TVexoMail* Sender, TMailStatus aStatus)> OnMailProcess;
  std::function<void(TVexoMail* Sender)> OnAfterMailProcess;
  // ThrowIt comes set; a handler that clears it suppresses the exception.
  std::function<void(TVexoMail* Sender, const std::exception& E, bool& ThrowIt)> OnMailException;

  // With a name: one entry "name" <address>. Without: the text split on
  // the first of ";", "," and "|" that it holds, one entry per address.
  void AddAddress(const std::string& aEmail, const std::string& aName = "");
  void AddCC(const std::string& aEmail, const std::string& aName = "");
  void AddReplyTo(const std::string& aEmail, const std::string& aName = "");
  void AddBCC(const std::string& aEmail);
  void AddAttachment(const std::string& aFileName, const std::string& aDescription,
                     TMailAttachmentDisposition aDisposition = adInline);
  void AddAttachment(const std::string& aFileName);
  // The whole stream from position 0; without a description the file is
  // named "file_" and the time (hhnnsszzz).
  void AddAttachment(std::istream& aStream, const std::string& aDescription,
                     TMailAttachmentDisposition aDisposition = adInline);
  void AddAttachment(std::istream& aStream);
  void ClearAttachments();
  // Empties the message (attachments, header, recipients, subject, bodies);
  // the server settings and the sender stay.
  void Clear();

  void Send();
  void Send(bool UseThreadNow);
  // Builds the message, writes it to the file (when named), then Clear.
  void SaveToFile(const std::string& AFileName);
  // The message built last.
  bool SaveToStream(std::ostream& AStream);
  void Assign(const TVexoMail& Source);

private:
  friend class TVexoMailThread;
  void SendMail();
  void BuildMimeMess();
  void Status(TMailStatus AStatus);
  void DoException(const Exception& E);
  void SmtpError(const std::string& AMessage);

  uint8_t FAttempts = 3;
  TMailAttachments FAttachments;
  TMessHeader FHeader;
  std::string FLastSmtpError;
  AnsiString FMimeMess;  // the message built last
};

// Sends a copy of the mail in a worker thread; only one mail is sent at a
// time in the whole program. Its events reach the handlers on the
// user-interface thread; its failures never raise.
void SendEmailByThread(TVexoMail* MailToClone);
