/*
 * Composes an e-mail as MIME text and sends it through an SMTP dialogue run on a libcurl
 * connection. The free functions encode texts, addresses and bodies, and MimePart turns a tree of
 * them into bytes; BuildMimeMess joins these under the headers in FMimeMess. SendMail then opens
 * an SmtpSession, logs in and issues MAIL, RCPT, DATA and QUIT in that order, each step repeated
 * up to FAttempts times. A step that fails for good goes through SmtpError, which records the
 * text, empties the message and reports to the exception handler. For a threaded send, the mail is
 * cloned and the clone runs the same SendMail under one global mutex, its events passed to the
 * user-interface thread.
 */
#include "fiscal/base/VexoMail.h"

#include <curl/curl.h>
#include <poll.h>

#include <algorithm>
#include <istream>
#include <memory>
#include <mutex>
#include <ostream>
#include <random>
#include <thread>
#include <vector>

#include "fiscal/base/StreamUtils.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/Threads.h"

namespace {

constexpr int DefaultTimeOutMs = 60000;
const char* const Mailer = "Synapse - VexoMail";

// Only one mail is sent at a time by the worker threads of the program.
std::mutex MailCriticalSection;

// ------------------------------------------------------------ MIME writing
std::string CharsetName(unsigned ACodePage) {
  // The label must name the encoding that InCharset produces for the same code page, since the
  // receiver decodes by it. Unlisted pages are taken as Windows ones: 1251 gives "windows-1251".
  switch (ACodePage) {
    case CP_UTF8: return "UTF-8";
    case 28591: return "ISO-8859-1";
    case 28605: return "ISO-8859-15";
    case 20127: return "US-ASCII";
    case CP_ACP: return "windows-1252";
    default: return "windows-" + std::to_string(ACodePage);
  }
}

AnsiString InCharset(const std::string& AText, unsigned ACodePage) {
  // Texts are held as UTF-8 in the program, so that code page needs no conversion.
  return ACodePage == CP_UTF8 ? AText : Utf8ToCodePage(AText, ACodePage);
}

bool IsAscii(std::string_view AText) {
  // Control characters other than tab count as not ASCII. A subject holding a line break is
  // therefore sent as an encoded word by HeaderText, and the break cannot end the header line.
  for (unsigned char c : AText)
    if (c >= 0x80 || (c < 0x20 && c != '\t')) return false;
  return true;
}

// A header text: as it is when plain ASCII, otherwise encoded words of at
// most 45 bytes each (whole characters), folded onto continuation lines.
std::string HeaderText(const std::string& AText, unsigned ACodePage) {
  if (IsAscii(AText)) return AText;
  std::string result, chunk;
  const std::string prefix = "=?" + CharsetName(ACodePage) + "?B?";
  // Works character by character because an encoded word must hold whole characters. In UTF-8,
  // fifty letters of two bytes each fill chunks of 44, 44 and 12 bytes: a 23rd letter would make
  // the first 46, over the limit of 45.
  for (char32_t c : Utf8ToUtf32(AText)) {
    std::string character = InCharset(Utf32ToUtf8(std::u32string(1, c)), ACodePage);
    if (chunk.size() + character.size() > 45) {
      // The first word has no separator before it; later ones start with CRLF and a space, which
      // makes them continuation lines of the same header. 45 bytes become 60 base64 characters.
      result += (result.empty() ? "" : "\r\n ") + prefix + EncodeBase64(chunk) + "?=";
      chunk.clear();
    }
    chunk += character;
  }
  return result + (result.empty() ? "" : "\r\n ") + prefix + EncodeBase64(chunk) + "?=";
}

// An address entry without control characters: the entries come from
// customer records, and a line break inside one would end the SMTP command
// or the header it is written into and start another.
std::string SemControles(std::string_view AEntry) {
  std::string result;
  for (char c : AEntry)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) result += c;
  return result;
}

// The address inside angle brackets, or the whole entry.
std::string BareAddress(const std::string& AEntry) {
  const std::string entry = SemControles(AEntry);
  // Searching from the end finds the brackets of the address even when the display name before it
  // holds brackets too. Missing or reversed brackets make the whole trimmed entry the address.
  const size_t open = entry.rfind('<'), close = entry.rfind('>');
  if (open == std::string::npos || close == std::string::npos || close < open) return Trim(entry);
  return Trim(entry.substr(open + 1, close - open - 1));
}

// "name" <address>, with a name in other characters than ASCII encoded.
std::string HeaderAddress(const std::string& AEntry, unsigned ACodePage) {
  const std::string entry = SemControles(AEntry);
  const size_t open = entry.rfind('<');
  // An ASCII entry keeps its quotes and brackets as they are. Only the name part is encoded below;
  // everything from the last "<" on is copied unchanged, because an address may not be written as
  // an encoded word.
  if (IsAscii(entry) || open == std::string::npos) return entry;
  std::string name = Trim(entry.substr(0, open));
  // The quotes go before encoding: an encoded word is not recognised inside a quoted string, and
  // quotes left in the name would be shown as part of it.
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
  return HeaderText(name, ACodePage) + " " + entry.substr(open);
}

std::string HeaderAddresses(const TStringList& AEntries, unsigned ACodePage) {
  std::string result;
  for (const std::string& entry : AEntries) result += (result.empty() ? "" : ", ") + HeaderAddress(entry, ACodePage);
  return result;
}

std::string Base64Lines(std::string_view ABytes) {
  const std::string encoded = EncodeBase64(ABytes);
  std::string result;
  // MIME allows at most 76 characters on a base64 line. 100 bytes encode to 136 characters,
  // written as lines of 76 and 60; each line, the last included, ends with CRLF, and empty input
  // gives an empty string.
  for (size_t i = 0; i < encoded.size(); i += 76) result += encoded.substr(i, 76) + "\r\n";
  return result;
}

std::string NewBoundary() {
  static std::mt19937_64 random{std::random_device{}()};
  static std::mutex lock;
  // The generator is shared by all threads and changes with each draw, so the draw is made under
  // the lock.
  std::lock_guard<std::mutex> guard(lock);
  // The underscores do not belong to the base64 alphabet, so a base64 body cannot contain the
  // boundary.
  return "=_VexoMail_" + IntToHex(random(), 16);
}

std::string MimeType(const std::string& AFileName) {
  static const std::pair<const char*, const char*> types[] = {
      {".pdf", "application/pdf"}, {".xml", "application/xml"}, {".txt", "text/plain"}, {".htm", "text/html"},
      {".html", "text/html"},      {".png", "image/png"},       {".jpg", "image/jpeg"}, {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},       {".bmp", "image/bmp"},       {".zip", "application/zip"},
      {".csv", "text/csv"},        {".json", "application/json"},
  };
  // The type is chosen by the extension alone, in lower case: "NOTA.PDF" gives application/pdf.
  // The content is not looked at.
  const std::string extension = LowerCase(ExtractFileExt(AFileName));
  for (const auto& [known, type] : types)
    if (extension == known) return type;
  return "application/octet-stream";
}

std::string RfcDate(TDateTime ALocal) {
  static const TFormatSettings english = TFormatSettings::Invariant();
  // The bias is what must be added to local time to reach UTC, so its sign is turned for the
  // header. A bias of 180 gives offset -180 and "-0300"; a bias of -330 gives "+0530". Sign and
  // digits are written apart, which is why the divisions use the absolute value.
  const int offset = -LocalTimeBiasMinutes(ALocal);
  return FormatDateTime("ddd, d mmm yyyy hh:nn:ss ", ALocal, english) + (offset < 0 ? "-" : "+") +
         IntToStrZero(std::abs(offset) / 60, 2) + IntToStrZero(std::abs(offset) % 60, 2);
}

// A MIME entity: a leaf with its encoded body, or a multipart with children.
struct MimePart {
  std::string ContentType;
  std::vector<std::string> Headers;
  AnsiString Body;
  std::string Multipart;  // "mixed", "alternative", "related"; empty for a leaf
  std::string Charset;
  std::vector<MimePart> Children;

  // Recursive: a leaf writes its headers, a blank line and its body; a multipart writes each child
  // between boundary lines. The text starts with Content-Type, so for the top part these lines
  // complete the message header begun in BuildMimeMess.
  AnsiString Render() const {
    AnsiString result;
    if (Multipart.empty()) {
      result = "Content-Type: " + ContentType + "\r\n";
      for (const std::string& header : Headers) result += header + "\r\n";
      return result + "\r\n" + Body;
    }
    // Drawn anew for each multipart, so a nested one does not end its parent with its own closing
    // line.
    const std::string boundary = NewBoundary();
    result = "Content-Type: multipart/" + Multipart + "; charset=" + Charset + ";\r\n boundary=\"" + boundary + "\"\r\n\r\n";
    // The CRLF after a child belongs to the next boundary line, not to the child. The boundary
    // after the last child carries two more dashes, which mark the end of the multipart.
    for (const MimePart& child : Children) result += "--" + boundary + "\r\n" + child.Render() + "\r\n";
    return result + "--" + boundary + "--\r\n";
  }
};

MimePart TextPart(const std::string& AType, const std::string& ADescription, const TStringList& ALines,
                  unsigned ACodePage) {
  MimePart part;
  part.ContentType = AType + "; charset=" + CharsetName(ACodePage);
  part.Headers = {"Content-Description: " + ADescription, "Content-Disposition: inline",
                  "Content-Transfer-Encoding: base64"};
  // Base64 keeps body lines short and in ASCII whatever the code page, so the text needs nothing
  // of the server beyond plain SMTP.
  part.Body = Base64Lines(InCharset(ALines.Text(), ACodePage));
  return part;
}

// Lines starting with a dot get another one, so that none ends the data.
AnsiString DotStuffed(const AnsiString& AMessage) {
  AnsiString result;
  size_t start = 0;
  while (start < AMessage.size()) {
    size_t end = AMessage.find("\r\n", start);
    // The line break is kept with its line, so the next start is right after a CRLF. ".a" CRLF "b"
    // becomes "..a" CRLF "b" CRLF.
    end = end == AnsiString::npos ? AMessage.size() : end + 2;
    if (AMessage[start] == '.') result += '.';
    result.append(AMessage, start, end - start);
    start = end;
  }
  // Data appends a lone dot as the end mark, and that dot must stand at the beginning of a line.
  if (!result.ends_with("\r\n")) result += "\r\n";
  return result;
}

// ------------------------------------------------------------ SMTP session
// libcurl connects (TLS or STARTTLS), greets and logs in; the commands of
// the transaction are ours, each with its reply.
class SmtpSession {
public:
  // Without a port the URL has none, and libcurl takes the default of the scheme. A timeout of
  // zero or less becomes DefaultTimeOutMs.
  SmtpSession(const std::string& AHost, const std::string& APort, bool ASSL, bool ATLS, const std::string& AUser,
              const std::string& APassword, int ATimeOut)
      : FUrl(std::string(ASSL ? "smtps://" : "smtp://") + AHost + (APort.empty() ? "" : ":" + APort)),
        FUser(AUser),
        FPassword(APassword),
        FTLS(ATLS),
        FTimeOut(ATimeOut > 0 ? ATimeOut : DefaultTimeOutMs) {}
  ~SmtpSession() { Close(); }

  // Connection, greeting, EHLO, STARTTLS and AUTH.
  bool Login() {
    // Each try starts from a new handle and an empty receive buffer, so nothing of a failed
    // connection is read as a reply in the next one.
    Close();
    FCurl = curl_easy_init();
    FAnswer.clear();
    FCapabilities.clear();
    FQuitting = false;
    curl_easy_setopt(FCurl, CURLOPT_URL, FUrl.c_str());
    // Makes curl_easy_perform stop once the connection is ready instead of sending a mail itself;
    // the handle then serves curl_easy_send and curl_easy_recv.
    curl_easy_setopt(FCurl, CURLOPT_CONNECT_ONLY, 1L);
    // Keeps libcurl from using signals for its timeouts, which is needed because sessions also run
    // in worker threads.
    curl_easy_setopt(FCurl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(FCurl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(FTimeOut));
    curl_easy_setopt(FCurl, CURLOPT_TIMEOUT_MS, static_cast<long>(FTimeOut));
    curl_easy_setopt(FCurl, CURLOPT_ERRORBUFFER, FError);
    // The debug function is called only in verbose mode. It is the source of FCapabilities and of
    // the server's answer during login.
    curl_easy_setopt(FCurl, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(FCurl, CURLOPT_DEBUGFUNCTION, Dialogue);
    curl_easy_setopt(FCurl, CURLOPT_DEBUGDATA, this);
    // STARTTLS chosen means TLS or nothing: never the login in clear.
    if (FTLS) curl_easy_setopt(FCurl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    if (!FUser.empty()) {
      // With no user name no credentials are set, and the session goes on without a login.
      curl_easy_setopt(FCurl, CURLOPT_USERNAME, FUser.c_str());
      curl_easy_setopt(FCurl, CURLOPT_PASSWORD, FPassword.c_str());
    }
    FError[0] = '\0';
    FResult = curl_easy_perform(FCurl);
    return FResult == CURLE_OK;
  }

  std::string SocketError() const {
    if (FResult == CURLE_OK) return "";
    return std::to_string(FResult) + " - " + (*FError ? FError : curl_easy_strerror(FResult));
  }

  // The server did not offer STARTTLS, or refused it.
  bool TLSRecusado() const { return FResult == CURLE_USE_SSL_FAILED; }

  bool HasCapability(const std::string& AName) const {
    // The name must be the whole line or be followed by a space: "SIZE 1000" has the capability
    // SIZE, "SIZEX" has not.
    for (const std::string& line : FCapabilities)
      if (StartsText(AName, line) && (line.size() == AName.size() || line[AName.size()] == ' ')) return true;
    return false;
  }

  // Sends a command and reads its reply: true when the reply is of the
  // expected class (2 done, 3 go on).
  bool Command(const std::string& ALine, char AExpected) { return Send(ALine + "\r\n") && Reply(AExpected); }
  bool Data(const AnsiString& AMessage) { return Send(DotStuffed(AMessage) + ".\r\n") && Reply('2'); }
  const std::string& Answer() const { return FAnswer; }

private:
  static int Dialogue(CURL*, curl_infotype AType, char* AData, size_t ASize, void* ASession) {
    auto* session = static_cast<SmtpSession*>(ASession);
    std::string text(AData, ASize);
    if (AType == CURLINFO_HEADER_OUT) {
      session->FInEhlo = StartsText("EHLO", text);
      // An EHLO is sent again after STARTTLS, and the server may then offer other capabilities;
      // only those of the last one count.
      if (session->FInEhlo) session->FCapabilities.clear();
      // A refused login is followed by the library's own QUIT: its reply
      // is not the answer that tells why.
      session->FQuitting = StartsText("QUIT", text);
    } else if (AType == CURLINFO_HEADER_IN && !session->FQuitting) {
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
      session->FAnswer = text;
      // Takes off the code and the separator: "250-SIZE 1000" is kept as "SIZE 1000". FInEhlo
      // stays set until the next command goes out, so every line of a longer reply is collected.
      if (session->FInEhlo && text.size() > 4 && text.starts_with("250")) session->FCapabilities.push_back(text.substr(4));
    }
    return 0;
  }

  // Called after CURLE_AGAIN, since libcurl's send and receive here do not block. FTimeOut limits
  // each wait, not the whole transfer. False means timeout, a failed poll or no usable socket.
  bool Wait(bool AForWrite) {
    curl_socket_t socket = CURL_SOCKET_BAD;
    if (curl_easy_getinfo(FCurl, CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK || socket == CURL_SOCKET_BAD) return false;
    pollfd p{static_cast<int>(socket), static_cast<short>(AForWrite ? POLLOUT : POLLIN), 0};
    return poll(&p, 1, FTimeOut) > 0;
  }

  bool Send(std::string_view AData) {
    while (!AData.empty()) {
      size_t sent = 0;
      CURLcode result = curl_easy_send(FCurl, AData.data(), AData.size(), &sent);
      if (result == CURLE_AGAIN) {
        if (!Wait(true)) return Fail("Tempo esgotado ao enviar ao servidor SMTP");
        continue;
      }
      if (result != CURLE_OK) return Fail(curl_easy_strerror(result));
      // A call may take only part of the data, so the loop goes on with the rest.
      AData.remove_prefix(sent);
    }
    return true;
  }

  // A whole reply: lines "ddd-text" up to the last "ddd text".
  bool Reply(char AExpected) {
    FAnswer.clear();
    for (;;) {
      size_t lf;
      // Complete lines are used up before more is received. Bytes after the last line of a reply
      // stay in FBuffer for the next call.
      while ((lf = FBuffer.find('\n')) != std::string::npos) {
        std::string line = FBuffer.substr(0, lf);
        FBuffer.erase(0, lf + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        FAnswer += (FAnswer.empty() ? "" : "\r\n") + line;
        // A hyphen in the fourth place announces another line. "250-a" goes on and "250 b" ends
        // the reply; a bare "250" ends it as well. Only the first digit of that last line is
        // compared, so '2' accepts both 250 and 251.
        if (line.size() < 4 || line[3] != '-') return !line.empty() && line[0] == AExpected;
      }
      char chunk[4096];
      size_t received = 0;
      // Receives first and polls only when there is nothing to read: with TLS, data may already be
      // decrypted inside the library while the socket itself looks idle.
      CURLcode result = curl_easy_recv(FCurl, chunk, sizeof chunk, &received);
      if (result == CURLE_AGAIN) {
        if (!Wait(false)) return Fail("Tempo esgotado aguardando o servidor SMTP");
        continue;
      }
      if (result != CURLE_OK || received == 0) return Fail("Conexão encerrada pelo servidor SMTP");
      FBuffer.append(chunk, received);
    }
  }

  bool Fail(const std::string& AText) {
    // Lines the server did send before the failure tell more than this general text, so they are
    // kept.
    if (FAnswer.empty()) FAnswer = AText;
    return false;
  }

  void Close() {
    if (FCurl) curl_easy_cleanup(FCurl);
    FCurl = nullptr;
    FBuffer.clear();
  }

  CURL* FCurl = nullptr;
  std::string FUrl, FUser, FPassword;
  bool FTLS = false;
  int FTimeOut;
  CURLcode FResult = CURLE_OK;
  char FError[CURL_ERROR_SIZE] = "";
  bool FInEhlo = false;
  bool FQuitting = false;
  std::vector<std::string> FCapabilities;
  std::string FAnswer;
  std::string FBuffer;
};

// The lines of a text as entries of an error list: blank and repeated
// ones are left out.
void AddErrors(std::vector<std::string>& AList, const std::string& AText) {
  TStringList lines;
  lines.SetText(AText);
  for (const std::string& line : lines)
    if (!Trim(line).empty() && std::find(AList.begin(), AList.end(), line) == AList.end()) AList.push_back(line);
}

void AddEntries(TStringList& AList, const std::string& AEmail, const std::string& AName) {
  // An entry with a name is a single address and is not split.
  if (!Trim(AName).empty()) {
    AList.Add("\"" + Trim(AName) + "\" <" + Trim(AEmail) + ">");
    return;
  }
  const std::string emails = Trim(AEmail);
  const char delimiter = FindDelimiterInText(emails);
  if (delimiter == ' ') {
    if (!emails.empty()) AList.Add(emails);
    return;
  }
  TStringList parts;
  AddDelimitedTextToList(emails, delimiter, parts, '"');
  // Blank pieces are dropped: "a; ;b" gives the two entries a and b.
  for (const std::string& part : parts)
    if (!Trim(part).empty()) AList.Add(Trim(part));
}

}  // namespace

// ------------------------------------------------------------ TMessHeader
void TMessHeader::Clear() {
  ToList.Clear();
  CCList.Clear();
  Organization.clear();
  CustomHeaders.Clear();
  // Zero makes BuildMimeMess use the time of building.
  Date = 0;
  XMailer.clear();
}

void TMessHeader::Assign(const TMessHeader& Source) {
  ToList.Assign(Source.ToList);
  CCList.Assign(Source.CCList);
  Organization = Source.Organization;
  CustomHeaders.Assign(Source.CustomHeaders);
  Date = Source.Date;
  XMailer = Source.XMailer;
}

// ------------------------------------------------------------ TVexoMail
TVexoMail::TVexoMail(TVexoComponent* AOwner) : TVexoComponent(AOwner) {
  ReplyTo.Delimiter = ';';
  ReplyTo.StrictDelimiter = true;
  BCC.Delimiter = ';';
  BCC.StrictDelimiter = true;
}

void TVexoMail::AddAddress(const std::string& aEmail, const std::string& aName) {
  AddEntries(FHeader.ToList, aEmail, aName);
}

void TVexoMail::AddCC(const std::string& aEmail, const std::string& aName) { AddEntries(FHeader.CCList, aEmail, aName); }

void TVexoMail::AddReplyTo(const std::string& aEmail, const std::string& aName) { AddEntries(ReplyTo, aEmail, aName); }

void TVexoMail::AddBCC(const std::string& aEmail) { AddEntries(BCC, aEmail, ""); }

void TVexoMail::AddAttachment(const std::string& aFileName, const std::string& aDescription,
                              TMailAttachmentDisposition aDisposition) {
  if (!FileExists(aFileName)) {
    // Reached without an exception when a handler clears the throw flag; the attachment is then
    // left out and the mail stays as it was.
    DoException(Exception("Add Attachment: File not Exists."));
    return;
  }
  auto attachment = std::make_unique<TMailAttachment>();
  attachment->FileName = aFileName;
  attachment->Description = aDescription.empty() ? ExtractFileName(aFileName) : aDescription;
  // The bytes are read now, so the file may change or vanish before the mail is sent.
  attachment->Stream = ReadFileBytes(aFileName);
  attachment->Disposition = aDisposition;
  FAttachments.Add(attachment.release());
}

void TVexoMail::AddAttachment(const std::string& aFileName) { AddAttachment(aFileName, "", adInline); }

void TVexoMail::AddAttachment(std::istream& aStream, const std::string& aDescription,
                              TMailAttachmentDisposition aDisposition) {
  auto attachment = std::make_unique<TMailAttachment>();
  attachment->Description = Trim(aDescription).empty() ? "file_" + FormatDateTime("hhnnsszzz", Now()) : aDescription;
  // BuildMimeMess takes the MIME type from this name, so a description such as "nota.pdf" also
  // sets the type. The generated name has no extension and gives application/octet-stream.
  attachment->FileName = attachment->Description;
  attachment->Stream = StreamToBytes(aStream);
  attachment->Disposition = aDisposition;
  FAttachments.Add(attachment.release());
}

void TVexoMail::AddAttachment(std::istream& aStream) { AddAttachment(aStream, "", adInline); }

void TVexoMail::ClearAttachments() { FAttachments.Clear(); }

// FLastSmtpError is not touched, so GetLastSmtpError still answers after a failed send has emptied
// the message.
void TVexoMail::Clear() {
  ClearAttachments();
  FHeader.Clear();
  FMimeMess.clear();
  ReplyTo.Clear();
  BCC.Clear();
  Subject.clear();
  Body.Clear();
  AltBody.Clear();
}

void TVexoMail::Assign(const TVexoMail& Source) {
  Host = Source.Host;
  Port = Source.Port;
  Username = Source.Username;
  Password = Source.Password;
  SetSSL = Source.SetSSL;
  SetTLS = Source.SetTLS;
  Priority = Source.Priority;
  ReadingConfirmation = Source.ReadingConfirmation;
  DeliveryConfirmation = Source.DeliveryConfirmation;
  TimeOut = Source.TimeOut;
  IsHTML = Source.IsHTML;
  UseThread = Source.UseThread;
  FAttempts = Source.FAttempts;
  From = Source.From;
  FromName = Source.FromName;
  Subject = Source.Subject;
  DefaultCharset = Source.DefaultCharset;
  OnBeforeMailProcess = Source.OnBeforeMailProcess;
  OnMailProcess = Source.OnMailProcess;
  OnAfterMailProcess = Source.OnAfterMailProcess;
  OnMailException = Source.OnMailException;
  Tag = Source.Tag;
  // Each attachment is copied with its bytes, so the two mails share no object. The copies are
  // added to the attachments already here, while the lists below are replaced.
  for (const TMailAttachment* attachment : Source.FAttachments) FAttachments.Add(new TMailAttachment(*attachment));
  Body.Assign(Source.Body);
  AltBody.Assign(Source.AltBody);
  ReplyTo.Assign(Source.ReplyTo);
  BCC.Assign(Source.BCC);
  FHeader.Assign(Source.FHeader);
}

void TVexoMail::Status(TMailStatus AStatus) {
  if (OnMailProcess) OnMailProcess(this, AStatus);
}

void TVexoMail::DoException(const Exception& E) {
  bool throwIt = true;
  // The handler decides through its last argument; with no handler the exception is thrown.
  if (OnMailException) OnMailException(this, E, throwIt);
  if (throwIt) throw E;
}

void TVexoMail::SmtpError(const std::string& AMessage) {
  FLastSmtpError = AMessage;
  // The handler is told before Clear, so it can still look at the failed message. The exception
  // comes last because it may leave the method; when it is suppressed the method returns, and
  // callers must stop by themselves.
  Status(pmsError);
  Clear();
  DoException(Exception(AMessage));
}

void TVexoMail::BuildMimeMess() {
  // Runs before any property is read, so the handler can still change the message.
  if (OnBeforeMailProcess) OnBeforeMailProcess(this);
  Status(pmsStartProcess);
  Status(pmsConfigHeaders);
  const unsigned cp = DefaultCharset;
  const std::string from = Trim(FromName).empty() ? From : "\"" + FromName + "\" <" + From + ">";
  std::vector<std::string> headers = {"From: " + HeaderAddress(from, cp)};
  if (FHeader.ToList.Count()) headers.push_back("To: " + HeaderAddresses(FHeader.ToList, cp));
  // Blind copies get no header here, since every recipient would see it; they appear only in the
  // RCPT commands of SendMail.
  if (FHeader.CCList.Count()) headers.push_back("CC: " + HeaderAddresses(FHeader.CCList, cp));
  if (ReplyTo.Count()) headers.push_back("Reply-To: " + HeaderAddresses(ReplyTo, cp));
  headers.push_back("Subject: " + HeaderText(Subject, cp));
  headers.push_back("Date: " + RfcDate(FHeader.Date > 0 ? FHeader.Date : Now()));
  headers.push_back("X-Mailer: " + (FHeader.XMailer.empty() ? std::string(Mailer) : FHeader.XMailer));
  if (!FHeader.Organization.empty()) headers.push_back("Organization: " + HeaderText(FHeader.Organization, cp));
  if (Priority != MP_unknown)
    headers.push_back(std::string("X-Priority: ") + (Priority == MP_high ? "1 (Highest)" : Priority == MP_low ? "5 (Lowest)" : "3 (Normal)"));
  if (DeliveryConfirmation) headers.push_back("Return-Receipt-To: " + HeaderAddress(from, cp));
  if (ReadingConfirmation) headers.push_back("Disposition-Notification-To: " + HeaderAddress(from, cp));
  for (const std::string& custom : FHeader.CustomHeaders) headers.push_back(custom);
  headers.push_back("MIME-Version: 1.0");

  Status(pmsAddingMimeParts);
  // With both texts the tree is alternative, holding the plain text and a related part with the
  // HTML and the attachments. Otherwise one mixed part holds whatever there is.
  const bool alternative = IsHTML && Body.Count() > 0 && AltBody.Count() > 0;
  MimePart top;
  top.Multipart = alternative ? "alternative" : "mixed";
  top.Charset = CharsetName(cp);
  // The plain text goes first because the parts of an alternative stand in rising order of
  // preference, and a reader shows the last one it can.
  if (AltBody.Count()) top.Children.push_back(TextPart("text/plain", "Message text", AltBody, cp));
  MimePart* parent = &top;
  if (alternative) {
    MimePart related;
    related.Multipart = "related";
    related.Charset = top.Charset;
    top.Children.push_back(related);
    // Points into the vector of top.Children: nothing may be added to top after this, or the
    // pointer could dangle. Further parts go through parent.
    parent = &top.Children.back();
  }
  if (IsHTML && Body.Count()) parent->Children.push_back(TextPart("text/html", "HTML text", Body, cp));
  const std::string html = LowerCase(Body.Text());
  for (const TMailAttachment* attachment : FAttachments) {
    const std::string name = ExtractFileName(attachment->FileName);
    MimePart part;
    part.ContentType = MimeType(name) + "; name=\"" + HeaderText(name, cp) + "\"";
    part.Headers = {"Content-Description: " + HeaderText(attachment->Description, cp),
                    std::string("Content-Disposition: ") + (attachment->Disposition == adInline ? "inline" : "attachment") +
                        "; filename=\"" + HeaderText(name, cp) + "\"",
                    "Content-Transfer-Encoding: base64"};
    // An image is tied to the HTML by its description: with "logo.png" as description, a source of
    // "cid:logo.png" in the body is found and the part gets that Content-ID. The search ignores
    // case.
    if (IsHTML && html.find(":" + LowerCase(attachment->Description)) != std::string::npos)
      part.Headers.push_back("Content-ID: <" + attachment->Description + ">");
    part.Body = Base64Lines(attachment->Stream);
    parent->Children.push_back(part);
  }

  FMimeMess.clear();
  for (const std::string& header : headers) FMimeMess += header + "\r\n";
  FMimeMess += top.Render();
}

void TVexoMail::Send() { Send(UseThread); }

void TVexoMail::Send(bool UseThreadNow) {
  if (UseThreadNow)
    SendEmailByThread(this);
  else
    SendMail();
}

void TVexoMail::SendMail() {
  // Comes before the server settings are read, so a handler of OnBeforeMailProcess can also set
  // host and account.
  BuildMimeMess();
  Status(pmsLoginSMTP);
  if (Trim(Host).empty()) {
    SmtpError("SMTP Error: Server not informed");
    return;
  }

  // The destructor closes the connection on every way out of this method, exceptions included.
  SmtpSession session(Trim(Host), Trim(Port), SetSSL, SetTLS, Username, Password, TimeOut);
  std::vector<std::string> errors;
  // A step tried up to Attempts times in a row; false (the send given up)
  // when the last try fails too. A server without STARTTLS is not asked
  // again: it would not offer it the next time either.
  auto step = [&](const std::string& AMessage, const std::function<bool()>& ATry, bool ALogin = false) {
    for (int attempt = 0; attempt < FAttempts; ++attempt) {
      if (ATry()) return true;
      // The same refusal on every try is listed once. The list is shared by all steps, so a final
      // message also holds answers from earlier tries that were later overcome.
      AddErrors(errors, session.Answer());
      if (ALogin) AddErrors(errors, session.SocketError());
      if (ALogin && session.TLSRecusado()) {
        AddErrors(errors, "O servidor não ofereceu ou recusou STARTTLS: a mensagem não foi enviada sem criptografia.");
        break;
      }
    }
    std::string message = AMessage;
    for (size_t i = 0; i < errors.size(); ++i) message += (i ? "\r\n" : "") + errors[i];
    SmtpError(message);
    return false;
  };
  auto recipients = [&](const TStringList& AList, const std::string& AMessage) {
    for (const std::string& entry : AList) {
      // The command is built as its own string, so it does not depend on the entry when a failing
      // step empties the lists.
      const std::string command = "RCPT TO:<" + BareAddress(entry) + ">" + (DeliveryConfirmation ? " NOTIFY=SUCCESS,FAILURE" : "");
      // Must return at once: the failed step has called Clear, which empties the list this loop
      // walks through.
      if (!step(AMessage, [&] { return session.Command(command, '2'); })) return false;
    }
    return true;
  };

  if (!step("SMTP Error: Unable to Login.\r\n", [&] { return session.Login(); }, true)) return;
  // The NOTIFY parameter added to each RCPT is valid only with a server that offers DSN, so this
  // is checked before the transaction begins.
  if (DeliveryConfirmation && !session.HasCapability("DSN")) {
    SmtpError("SMTP Error: The SMTP Server does not support Delivery Status Notification");
    return;
  }
  Status(pmsStartSends);
  const std::string mailFrom = "MAIL FROM:<" + BareAddress(From) + ">" +
                               (session.HasCapability("SIZE") ? " SIZE=" + std::to_string(FMimeMess.size()) : "");
  if (!step("SMTP Error: Unable to send MailFrom.\r\n", [&] { return session.Command(mailFrom, '2'); })) return;
  Status(pmsSendTo);
  if (!recipients(FHeader.ToList, "SMTP Error: Unable to send MailTo.\r\n")) return;
  if (FHeader.CCList.Count()) {
    Status(pmsSendCC);
    if (!recipients(FHeader.CCList, "SMTP Error: Unable to send CC list.\r\n")) return;
  }
  if (BCC.Count()) {
    Status(pmsSendBCC);
    if (!recipients(BCC, "SMTP Error: Unable to send BCC list.\r\n")) return;
  }
  Status(pmsSendData);
  if (!step("SMTP Error: Unable to send Mail data.\r\n",
            [&] { return session.Command("DATA", '3') && session.Data(FMimeMess); }))
    return;
  Status(pmsLogoutSMTP);
  if (!step("SMTP Error: Unable to Logout.\r\n", [&] { return session.Command("QUIT", '2'); })) return;

  Status(pmsDone);
  try {
    // The message is still whole for this handler. It is emptied afterwards even when the handler
    // throws.
    if (OnAfterMailProcess) OnAfterMailProcess(this);
  } catch (...) {
    Clear();
    throw;
  }
  Clear();
}

void TVexoMail::SaveToFile(const std::string& AFileName) {
  BuildMimeMess();
  // With an empty name nothing is written, but the message is still built, with its events, and
  // emptied.
  if (!AFileName.empty()) WriteFileBytes(AFileName, FMimeMess);
  Clear();
}

bool TVexoMail::SaveToStream(std::ostream& AStream) {
  try {
    WriteStreamBytes(AStream, FMimeMess);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

// ------------------------------------------------------------ worker thread
class TVexoMailThread {
public:
  // Sends the clone; its events go to the sending component's handlers on
  // the user-interface thread, and a failure only reaches OnMailException.
  static void Execute(std::unique_ptr<TVexoMail> AMail) {
    // The handlers are copied first because the members are replaced by wrappers that call these
    // copies.
    const auto before = AMail->OnBeforeMailProcess;
    const auto status = AMail->OnMailProcess;
    const auto after = AMail->OnAfterMailProcess;
    const auto failure = AMail->OnMailException;
    // Held until the send is over, handlers included; a handler that waits for another threaded
    // mail would block both.
    std::lock_guard<std::mutex> one(MailCriticalSection);
    TVexoMail* mail = AMail.get();
    // Capturing by reference inside needs Synchronize to return only after the handler has run.
    if (before) mail->OnBeforeMailProcess = [before](TVexoMail* s) { Synchronize([&] { before(s); }); };
    if (after) mail->OnAfterMailProcess = [after](TVexoMail* s) { Synchronize([&] { after(s); }); };
    if (status) mail->OnMailProcess = [status](TVexoMail* s, TMailStatus st) { Synchronize([&] { status(s, st); }); };
    mail->OnMailException = [failure](TVexoMail* s, const std::exception& e, bool& throwIt) {
      // Stops DoException from throwing in the worker; the handler's own choice goes into a
      // variable that nobody reads.
      throwIt = false;
      bool ignored = false;
      if (failure) Synchronize([&] { failure(s, e, ignored); });
    };
    mail->UseThread = false;
    try {
      mail->SendMail();
    } catch (const std::exception& e) {
      bool ignored = false;
      if (failure) Synchronize([&] { failure(mail, e, ignored); });
    }
  }
};

void SendEmailByThread(TVexoMail* MailToClone) {
  if (!MailToClone) throw Exception("MailToClone not specified");
  // The worker owns the clone and frees it, so the caller may change or destroy its mail at once.
  // The caller's mail is not emptied, and the last error text stays with the clone.
  auto clone = std::make_unique<TVexoMail>();
  clone->Assign(*MailToClone);
  std::thread(TVexoMailThread::Execute, std::move(clone)).detach();
}
