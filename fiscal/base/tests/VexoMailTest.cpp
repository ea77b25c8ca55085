/*
 * Sends mail through TVexoMail to a fake SMTP server on the local machine and checks both ends:
 * what the server received, and what the component reports through errors, status events and its
 * own fields. The fixture points one mail object at one server, and the tests script refusals or
 * swap in a server with other capabilities before they send. Send clears the message whether it
 * succeeds or fails but keeps the server settings, so a test that sends several times composes
 * again before each one. The threaded send is the exception: it works on a copy and leaves the
 * original filled.
 */
#include "fiscal/base/VexoMail.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>

#include "fiscal/base/StrUtilsEx.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/Threads.h"
#include "testing/SmtpServer.h"
#include "testing/TestTools.h"

namespace {

// The decoded body of the first MIME part whose headers hold `header`.
std::string PartBody(const std::string& message, const std::string& header) {
  // The blank line that ends the headers is searched from the match onward, so `header` may be any
  // piece of the part's header block. The match is the first one in the whole message, so the text
  // must not occur earlier, for example in the top headers.
  const size_t at = message.find(header);
  // The placeholder equals no body the tests expect, so a missing part shows up as a readable
  // mismatch.
  if (at == std::string::npos) return "(no such part)";
  const size_t start = message.find("\r\n\r\n", at) + 4;
  // The base64 alphabet has no hyphen, so the first CR LF followed by two hyphens after the body
  // can only be the next boundary.
  return DecodeBase64(message.substr(start, message.find("\r\n--", start) - start));
}

// The value of a top-level header, or an empty string when it is absent. The name must follow a
// line break, so the very first header of a message is not found, and of a folded header only the
// first line comes back.
std::string HeaderOf(const std::string& message, const std::string& name) {
  const size_t at = message.find("\r\n" + name + ": ");
  if (at == std::string::npos) return "";
  // Skips the two bytes of CR LF, the name, and the colon with its space: for "To" that is 2 + 2 +
  // 2 = 6 bytes past `at`.
  const size_t start = at + name.size() + 4;
  return message.substr(start, message.find("\r\n", start) - start);
}

// GoogleTest builds a new fixture for each test, so refusals, recorded statuses and mail settings
// do not carry over from one test to the next.
class VexoMailTest : public ::testing::Test {
protected:
  void SetUp() override {
    server.SetLogin("loja@quorsys.test", "s3nha");
    Configure(mail, server);
    // Records the events in order. Tests that look at `statuses` rely on this handler, and
    // assigning another OnMailProcess stops the recording.
    mail.OnMailProcess = [this](TVexoMail*, TMailStatus status) { statuses.push_back(status); };
  }
  // Takes both the mail and the server so that a test can redirect the fixture's mail to a server
  // of its own. The account matches the one given to SetLogin in SetUp.
  static void Configure(TVexoMail& target, const fake::SmtpServer& smtp) {
    target.Host = "127.0.0.1";
    target.Port = std::to_string(smtp.Port());
    target.Username = "loja@quorsys.test";
    target.Password = "s3nha";
    target.From = "loja@quorsys.test";
    target.FromName = "Loja Exemplo";
    target.TimeOut = 10000;
  }
  // Fills in only what Send clears, so it can be called again before every send. The two
  // recipients in one string exercise the splitting, and the accented subject and body exercise
  // the encoding.
  void Compose() {
    mail.AddAddress("cliente@a.test; outro@b.test");
    mail.Subject = "NFC-e nº 123";
    mail.AltBody.Add("Olá, segue a nota.");
  }
  // Gives the error text back so that a test can compare it whole. A send that unexpectedly
  // succeeds yields the placeholder, which fails such a comparison.
  std::string SendFailure() {
    try {
      mail.Send();
    } catch (const Exception& e) {
      return e.what();
    }
    return "(nothing raised)";
  }

  fake::SmtpServer server;
  TVexoMail mail;
  std::vector<TMailStatus> statuses;
};

TEST_F(VexoMailTest, SendsAPlainTextMail) {
  Compose();
  mail.Send();
  ASSERT_EQ(server.Messages().size(), 1u);
  const fake::SmtpMessage sent = server.Messages()[0];
  EXPECT_EQ(sent.AuthUser, "loja@quorsys.test");
  // Only the start is compared, because the number after SIZE= depends on the length of the
  // generated message.
  EXPECT_TRUE(sent.MailFrom.starts_with("FROM:<loja@quorsys.test> SIZE=")) << sent.MailFrom;
  const std::vector<std::string> recipients = {"TO:<cliente@a.test>", "TO:<outro@b.test>"};
  EXPECT_EQ(sent.Recipients, recipients);
  EXPECT_EQ(HeaderOf(sent.Data, "To"), "cliente@a.test, outro@b.test");
  // From is the first line of the message, with no line break before it, so HeaderOf could not
  // find it.
  EXPECT_TRUE(sent.Data.starts_with("From: \"Loja Exemplo\" <loja@quorsys.test>\r\n"));
  // The º is not ASCII, so the subject travels as a base64 encoded word that names its charset.
  EXPECT_EQ(HeaderOf(sent.Data, "Subject"), "=?UTF-8?B?" + EncodeBase64("NFC-e nº 123") + "?=");
  EXPECT_EQ(HeaderOf(sent.Data, "X-Mailer"), "Synapse - VexoMail");
  EXPECT_EQ(HeaderOf(sent.Data, "X-Priority"), "3 (Normal)");
  EXPECT_NE(sent.Data.find("Content-Type: multipart/mixed"), std::string::npos);
  EXPECT_EQ(PartBody(sent.Data, "Content-Type: text/plain; charset=UTF-8"), "Olá, segue a nota.\r\n");
  EXPECT_EQ(sent.Data.find("text/html"), std::string::npos);

  // The whole sequence is compared, order included. pmsSendTo stands once although there are two
  // recipients: it marks the step and not each address.
  const std::vector<TMailStatus> expected = {pmsStartProcess, pmsConfigHeaders, pmsAddingMimeParts, pmsLoginSMTP,
                                             pmsStartSends,   pmsSendTo,        pmsSendData,        pmsLogoutSMTP,
                                             pmsDone};
  EXPECT_EQ(statuses, expected);
  // The message is gone; the server settings stay for the next one.
  EXPECT_EQ(mail.Subject, "");
  EXPECT_EQ(mail.AltBody.Count(), 0);
  EXPECT_EQ(mail.MessageHeader().ToList.Count(), 0);
  EXPECT_EQ(mail.Host, "127.0.0.1");
  EXPECT_EQ(server.Commands().back(), "QUIT");
}

TEST_F(VexoMailTest, LogsInWithTheMechanismTheServerOffers) {
  for (const std::string mechanism : {"AUTH LOGIN", "AUTH PLAIN"}) {
    // This server offers a single mechanism and lives for one pass of the loop, so the mail has to
    // be configured again each time for the new port.
    fake::SmtpServer only({mechanism});
    only.SetLogin("loja@quorsys.test", "s3nha");
    Configure(mail, only);
    Compose();
    mail.Send();
    ASSERT_EQ(only.Messages().size(), 1u) << mechanism;
    EXPECT_EQ(only.Messages()[0].AuthUser, "loja@quorsys.test") << mechanism;
  }
}

TEST_F(VexoMailTest, ARefusedLoginIsTriedThreeTimes) {
  // One reply for each of the three login attempts. Two are equal and one differs, which lets the
  // checks below show that a repeated reply is listed once while a different one is still added.
  server.Refuse("AUTH", {"535 5.7.8 senha errada", "535 5.7.8 senha errada", "454 4.7.0 tente mais tarde"});
  Compose();
  const std::string error = SendFailure();
  EXPECT_TRUE(error.starts_with("SMTP Error: Unable to Login.\r\n535 5.7.8 senha errada\r\n")) << error;
  // The first and the last occurrence being at the same position proves that there is just one.
  EXPECT_EQ(error.find("535 5.7.8 senha errada"), error.rfind("535 5.7.8 senha errada"));  // listed once
  EXPECT_NE(error.find("454 4.7.0 tente mais tarde"), std::string::npos);
  EXPECT_NE(error.find("67 - "), std::string::npos);  // the library's code and text
  // Each login attempt opens a connection of its own, unlike the later steps, which are retried on
  // the open one.
  EXPECT_EQ(server.Connections(), 3);
  EXPECT_EQ(mail.GetLastSmtpError(), error);
  EXPECT_EQ(statuses.back(), pmsError);
  EXPECT_EQ(mail.Subject, "");  // cleared all the same
  EXPECT_TRUE(server.Messages().empty());

  // Zero attempts would mean never trying at all, so the value is raised to 1.
  mail.SetAttempts(0);
  EXPECT_EQ(mail.Attempts(), 1);
  mail.SetAttempts(5);
  EXPECT_EQ(mail.Attempts(), 5);
}

// STARTTLS chosen against a server that does not offer it: the login and
// the message never go out in clear, and the failure says why.
TEST_F(VexoMailTest, StartTlsChosenAndNotOfferedSendsNothing) {
  mail.SetTLS = true;
  Compose();
  const std::string error = SendFailure();
  EXPECT_TRUE(error.starts_with("SMTP Error: Unable to Login.\r\n")) << error;
  EXPECT_NE(error.find("O servidor não ofereceu ou recusou STARTTLS: a mensagem não foi enviada sem criptografia."),
            std::string::npos)
      << error;
  EXPECT_EQ(server.Connections(), 1);  // asking again would not help
  // The server's command log shows that no credentials were offered, which the empty message list
  // alone would not prove.
  for (const std::string& command : server.Commands()) EXPECT_FALSE(command.starts_with("AUTH")) << command;
  EXPECT_TRUE(server.Messages().empty());
  EXPECT_EQ(statuses.back(), pmsError);

  // Without STARTTLS chosen the same server takes the mail.
  mail.SetTLS = false;
  Compose();
  mail.Send();
  EXPECT_EQ(server.Messages().size(), 1u);
}

TEST_F(VexoMailTest, EachStepIsRetriedOnItsOwn) {
  // A single refusal: the first RCPT gets the 451 and the second try is accepted, so the mail
  // still goes out.
  server.Refuse("RCPT", {"451 4.3.0 ocupado"});
  Compose();
  mail.Send();
  ASSERT_EQ(server.Messages().size(), 1u);
  EXPECT_EQ(server.Messages()[0].Recipients.size(), 2u);
  int rcpt = 0;
  // The comparison adds 1 or 0. The first address is counted twice, once refused and once
  // accepted, all within one connection.
  for (const std::string& command : server.Commands()) rcpt += command.starts_with("RCPT TO:<cliente@a.test>");
  EXPECT_EQ(rcpt, 2);
  EXPECT_EQ(server.Connections(), 1);

  // Three refusals use up the attempts of this step, so the send fails and the error names the
  // step. The reply, the same each time, is listed once.
  server.Refuse("MAIL", {"452 4.3.1 cheio", "452 4.3.1 cheio", "452 4.3.1 cheio"});
  Compose();
  EXPECT_EQ(SendFailure(), "SMTP Error: Unable to send MailFrom.\r\n452 4.3.1 cheio");
  // The lone dot ends the message data, so this refuses the message after its content has been
  // transferred.
  server.Refuse(".", {"554 5.6.0 recusada", "554 5.6.0 recusada", "554 5.6.0 recusada"});
  Compose();
  EXPECT_EQ(SendFailure(), "SMTP Error: Unable to send Mail data.\r\n554 5.6.0 recusada");
  // QUIT comes after the data step, so a raised error does not by itself mean that the server
  // refused the message.
  server.Refuse("QUIT", {"500 a", "500 a", "500 a"});
  Compose();
  EXPECT_EQ(SendFailure(), "SMTP Error: Unable to Logout.\r\n500 a");
}

TEST_F(VexoMailTest, CopiesAndBlindCopies) {
  Compose();
  // The accented name must come out as an encoded word, whereas the plain ASCII name of the reply
  // address below is only quoted.
  mail.AddCC("gerente@loja.test", "Gerente Zé");
  mail.AddBCC("arquivo@loja.test|fiscal@loja.test");
  mail.AddReplyTo("sac@loja.test", "SAC");
  mail.Send();
  const fake::SmtpMessage sent = server.Messages().at(0);
  // Copies and blind copies are ordinary recipients to the server, in the order To, CC, BCC. The
  // reply address is not a recipient.
  const std::vector<std::string> recipients = {"TO:<cliente@a.test>", "TO:<outro@b.test>", "TO:<gerente@loja.test>",
                                               "TO:<arquivo@loja.test>", "TO:<fiscal@loja.test>"};
  EXPECT_EQ(sent.Recipients, recipients);
  EXPECT_EQ(HeaderOf(sent.Data, "CC"), "=?UTF-8?B?" + EncodeBase64("Gerente Zé") + "?= <gerente@loja.test>");
  EXPECT_EQ(HeaderOf(sent.Data, "Reply-To"), "\"SAC\" <sac@loja.test>");
  EXPECT_EQ(sent.Data.find("arquivo@loja.test"), std::string::npos);  // blind copies stay out of the message
  EXPECT_NE(std::find(statuses.begin(), statuses.end(), pmsSendCC), statuses.end());
  EXPECT_NE(std::find(statuses.begin(), statuses.end(), pmsSendBCC), statuses.end());
}

TEST_F(VexoMailTest, AddressLists) {
  // The comma separates with or without a space after it, and the padding around a single address
  // further down is trimmed.
  mail.AddAddress("a@x.test, b@x.test,c@x.test");
  mail.AddAddress("um@x.test", "Fulano");
  mail.AddAddress("  so@x.test  ");
  const std::vector<std::string> expected = {"a@x.test", "b@x.test", "c@x.test", "\"Fulano\" <um@x.test>", "so@x.test"};
  EXPECT_EQ(mail.MessageHeader().ToList.List(), expected);
}

// Addresses come from customer records: a line break inside one must not
// end the command or header it is written into and start another.
TEST_F(VexoMailTest, LineBreaksInAnAddressStartNoOtherCommandOrHeader) {
  // The addresses below carry the different kinds of break: CR LF here and in To, a lone LF in CC
  // and a lone CR in Reply-To.
  mail.From = "loja@quorsys.test\r\nRCPT TO:<intruso@x.test>";
  mail.AddAddress("cliente@a.test\r\nRCPT TO:intruso@x.test", "Cliente");
  mail.AddCC("gerente@loja.test\nX-Injetado: sim");
  mail.AddReplyTo("sac@loja.test\rX-Injetado: sim", "SAC");
  mail.Subject = "NFC-e";
  mail.AltBody.Add("texto");
  mail.Send();
  ASSERT_EQ(server.Messages().size(), 1u);
  const fake::SmtpMessage sent = server.Messages()[0];
  // One To and one CC. A third recipient would mean that the text after a break had been taken as
  // a command.
  EXPECT_EQ(sent.Recipients.size(), 2u);
  for (const std::string& command : server.Commands()) EXPECT_FALSE(command.starts_with("X-Injetado")) << command;
  int rcpt = 0;
  for (const std::string& command : server.Commands()) rcpt += command.starts_with("RCPT");
  EXPECT_EQ(rcpt, 2);
  const std::string headers = sent.Data.substr(0, sent.Data.find("\r\n\r\n"));
  EXPECT_EQ(headers.find("\r\nX-Injetado"), std::string::npos) << headers;
  EXPECT_EQ(headers.find("\r\nRCPT"), std::string::npos) << headers;
  // Once the regular line ends are removed, any CR or LF left over is a lone one that came from an
  // address.
  std::string semQuebras = FastStringReplace(headers, "\r\n", "");  // only whole CR LF line ends
  EXPECT_EQ(semQuebras.find_first_of("\r\n"), std::string::npos) << headers;
}

TEST_F(VexoMailTest, HtmlWithAPlainAlternativeAndAnInlinePicture) {
  mail.AddAddress("cliente@a.test");
  mail.IsHTML = true;
  mail.Body.Add("<html><body><p>Nota fiscal</p><img src=\"CID:logo.png\"></body></html>");
  mail.AltBody.Add("Nota fiscal");
  // The sample holds a byte above 0x7F and a CR LF, so it survives only if the attachment is
  // carried as binary and not treated as text.
  std::istringstream logo(std::string("\x89PNG\r\n\x1A\n", 8) + "dados");
  mail.AddAttachment(logo, "logo.png", adInline);
  mail.Send();
  const std::string data = server.Messages().at(0).Data;
  const size_t alternative = data.find("Content-Type: multipart/alternative");
  const size_t plain = data.find("Content-Type: text/plain");
  const size_t related = data.find("Content-Type: multipart/related");
  const size_t html = data.find("Content-Type: text/html");
  const size_t picture = data.find("Content-Type: image/png; name=\"logo.png\"");
  // A failed find gives npos, the largest value. With `picture` known to be found, the strictly
  // rising chain below also proves that the other four were found.
  ASSERT_NE(picture, std::string::npos) << data;
  // The order mirrors the nesting: the alternative holds the plain text first and then the related
  // group, which keeps the HTML together with its picture. MIME readers prefer the last
  // alternative they can show, so the HTML must come second.
  EXPECT_TRUE(alternative < plain && plain < related && related < html && html < picture) << data;
  EXPECT_NE(data.find("Content-ID: <logo.png>"), std::string::npos);
  EXPECT_NE(data.find("Content-Disposition: inline; filename=\"logo.png\""), std::string::npos);
  EXPECT_EQ(PartBody(data, "name=\"logo.png\""), std::string("\x89PNG\r\n\x1A\n", 8) + "dados");
  EXPECT_EQ(PartBody(data, "Content-Type: text/html"),
            "<html><body><p>Nota fiscal</p><img src=\"CID:logo.png\"></body></html>\r\n");
}

// With IsHTML off and AltBody empty, Body is ignored and the mail goes out with no text part at
// all.
TEST_F(VexoMailTest, BodyIsSentOnlyAsHtml) {
  mail.AddAddress("cliente@a.test");
  mail.Body.Add("<p>sem IsHTML</p>");
  mail.Send();
  const std::string data = server.Messages().at(0).Data;
  EXPECT_EQ(data.find("Content-Type: text/"), std::string::npos);
  // Text parts are sent in base64, so the encoded form is what has to be absent.
  EXPECT_EQ(data.find(EncodeBase64("<p>sem IsHTML</p>\r\n")), std::string::npos);
}

TEST_F(VexoMailTest, Attachments) {
  fake::TempDir dir;
  fake::WriteBinaryFile(dir.File("nfce.xml"), "<NFe>conteúdo</NFe>");
  // With an empty description the attachment takes the file's own name, without the directory.
  mail.AddAttachment(dir.File("nfce.xml"), "", adAttachment);
  std::istringstream stream("bytes do danfe");
  stream.seekg(5);  // attached whole, from the start
  mail.AddAttachment(stream);
  ASSERT_EQ(mail.Attachments().Count(), 2);
  EXPECT_EQ(mail.Attachments()[0]->Description, "nfce.xml");
  // Copied, because Send empties the attachment list and the name is needed afterwards to find the
  // part. The generated name is "file_" plus nine digits: 5 + 9 = 14 characters.
  const std::string unnamed = mail.Attachments()[1]->Description;
  EXPECT_TRUE(unnamed.starts_with("file_") && unnamed.size() == 14 && StrIsNumber(unnamed.substr(5))) << unnamed;
  EXPECT_EQ(mail.Attachments()[1]->Disposition, adInline);

  mail.AddAddress("cliente@a.test");
  mail.Send();
  const std::string data = server.Messages().at(0).Data;
  EXPECT_NE(data.find("Content-Type: application/xml; name=\"nfce.xml\""), std::string::npos);
  EXPECT_NE(data.find("Content-Disposition: attachment; filename=\"nfce.xml\""), std::string::npos);
  EXPECT_EQ(PartBody(data, "name=\"nfce.xml\""), "<NFe>conteúdo</NFe>");
  EXPECT_EQ(PartBody(data, "name=\"" + unnamed + "\""), "bytes do danfe");
  EXPECT_EQ(mail.Attachments().Count(), 0);

  try {
    mail.AddAttachment(dir.File("falta.pdf"));
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Add Attachment: File not Exists.");
  }
  // A handler that turns throwIt off makes the same call return normally, with nothing added to
  // the list.
  mail.OnMailException = [](TVexoMail*, const std::exception&, bool& throwIt) { throwIt = false; };
  mail.AddAttachment(dir.File("falta.pdf"));  // suppressed by the handler
  EXPECT_EQ(mail.Attachments().Count(), 0);
}

TEST_F(VexoMailTest, DeliveryAndReadingConfirmations) {
  mail.DeliveryConfirmation = true;
  Compose();
  // The default server does not announce DSN, so the send stops before MAIL instead of dropping
  // the requested confirmation silently.
  EXPECT_EQ(SendFailure(), "SMTP Error: The SMTP Server does not support Delivery Status Notification");
  for (const std::string& command : server.Commands()) EXPECT_FALSE(command.starts_with("MAIL")) << command;

  // The list given here is the whole set of capabilities. SIZE is not in it, which is why MAIL
  // FROM below carries no size.
  fake::SmtpServer withDsn({"AUTH PLAIN LOGIN", "DSN"});
  Configure(mail, withDsn);
  mail.DeliveryConfirmation = true;
  mail.ReadingConfirmation = true;
  Compose();
  mail.Send();
  const fake::SmtpMessage sent = withDsn.Messages().at(0);
  EXPECT_EQ(sent.Recipients.at(0), "TO:<cliente@a.test> NOTIFY=SUCCESS,FAILURE");
  EXPECT_EQ(sent.MailFrom, "FROM:<loja@quorsys.test>");  // no SIZE announced
  EXPECT_EQ(HeaderOf(sent.Data, "Return-Receipt-To"), "\"Loja Exemplo\" <loja@quorsys.test>");
  EXPECT_EQ(HeaderOf(sent.Data, "Disposition-Notification-To"), "\"Loja Exemplo\" <loja@quorsys.test>");
}

TEST_F(VexoMailTest, NoServerNoAccountBuiltIn) {
  // A mail object that Configure has not touched, to show that the defaults are empty and that a
  // send without a host is an error.
  TVexoMail bare;
  EXPECT_EQ(bare.Host, "");
  EXPECT_EQ(bare.Username, "");
  EXPECT_EQ(bare.Password, "");
  bare.AddAddress("cliente@a.test");
  try {
    bare.Send();
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "SMTP Error: Server not informed");
  }
  bool called = false;
  bare.OnMailException = [&](TVexoMail*, const std::exception& e, bool& throwIt) {
    called = true;
    EXPECT_STREQ(e.what(), "SMTP Error: Server not informed");
    throwIt = false;
  };
  bare.Send();
  EXPECT_TRUE(called);
}

TEST_F(VexoMailTest, SendsFromAWorkerThread) {
  const std::thread::id mainThread = std::this_thread::get_id();
  bool done = false;
  // Neither this vector nor `done` has a lock: the handlers run on the main thread, inside
  // CheckSynchronize, as the check on the thread ids confirms.
  std::vector<std::thread::id> eventThreads;
  mail.OnMailProcess = [&](TVexoMail*, TMailStatus) { eventThreads.push_back(std::this_thread::get_id()); };
  mail.OnAfterMailProcess = [&](TVexoMail*) { done = true; };
  mail.UseThread = true;
  Compose();
  mail.Send();
  EXPECT_EQ(mail.Subject, "NFC-e nº 123");  // the thread works on its own copy
  // Events reach the handlers only while this thread calls CheckSynchronize. The limit of 200
  // rounds turns a thread that never reports into a failed assertion instead of a hang.
  for (int i = 0; i < 200 && !done; ++i) CheckSynchronize(50);
  ASSERT_TRUE(done);
  ASSERT_EQ(server.Messages().size(), 1u);
  EXPECT_FALSE(eventThreads.empty());
  for (std::thread::id id : eventThreads) EXPECT_EQ(id, mainThread);

  // A failure in the thread only reaches the handler, with ThrowIt preset off.
  server.Refuse("AUTH", {"535 a", "535 a", "535 a"});
  std::string reported;
  // Starts as true so that finding it false later proves the value came from the handler's
  // argument.
  bool presetThrowIt = true;
  mail.OnMailException = [&](TVexoMail*, const std::exception& e, bool& throwIt) {
    presetThrowIt = throwIt;
    reported = e.what();
  };
  // No Compose is needed: the threaded send before left this object's message in place.
  mail.Send();
  // The handler writes to locals of this test, so the test must stay here until the report has
  // arrived.
  for (int i = 0; i < 200 && reported.empty(); ++i) CheckSynchronize(50);
  EXPECT_TRUE(reported.starts_with("SMTP Error: Unable to Login.")) << reported;
  EXPECT_FALSE(presetThrowIt);
  EXPECT_THROW(SendEmailByThread(nullptr), Exception);
}

TEST_F(VexoMailTest, AssignCopiesTheWholeMail) {
  Compose();
  // Values unlike those set by Configure or shown by a new mail, so a field that Assign skipped
  // would be noticed.
  mail.TimeOut = 1234;
  mail.DeliveryConfirmation = true;
  mail.SetAttempts(7);
  mail.Tag = 9;
  std::istringstream stream("anexo");
  mail.AddAttachment(stream, "a.txt", adAttachment);
  mail.MessageHeader().Organization = "Loja";
  TVexoMail copy;
  copy.Assign(mail);
  EXPECT_EQ(copy.Host, mail.Host);
  EXPECT_EQ(copy.Password, "s3nha");
  EXPECT_EQ(copy.TimeOut, 1234);
  EXPECT_TRUE(copy.DeliveryConfirmation);
  EXPECT_EQ(copy.Attempts(), 7);
  EXPECT_EQ(copy.Tag, 9);
  EXPECT_EQ(copy.Subject, mail.Subject);
  EXPECT_EQ(copy.AltBody.Text(), mail.AltBody.Text());
  EXPECT_EQ(copy.MessageHeader().ToList.List(), mail.MessageHeader().ToList.List());
  EXPECT_EQ(copy.MessageHeader().Organization, "Loja");
  ASSERT_EQ(copy.Attachments().Count(), 1);
  EXPECT_EQ(copy.Attachments()[0]->Stream, "anexo");
  // The copy owns a separate attachment object, so clearing one mail leaves the other's
  // attachments intact.
  EXPECT_NE(copy.Attachments()[0], mail.Attachments()[0]);
}

TEST_F(VexoMailTest, SavingTheMessage) {
  fake::TempDir dir;
  Compose();
  // A fixed date makes the header predictable. Only its start is compared, since the zone offset
  // that follows depends on the machine.
  mail.MessageHeader().Date = EncodeDateTime(2024, 3, 5, 14, 30, 0, 0);
  mail.SaveToFile(dir.File("mail.eml"));
  const std::string saved = fake::ReadBinaryFile(dir.File("mail.eml"));
  EXPECT_TRUE(HeaderOf(saved, "Date").starts_with("Tue, 5 Mar 2024 14:30:00 ")) << HeaderOf(saved, "Date");
  EXPECT_EQ(PartBody(saved, "text/plain"), "Olá, segue a nota.\r\n");
  // Saving clears the message just as sending does.
  EXPECT_EQ(mail.Subject, "");

  std::ostringstream none;
  // Saving an empty message is not an error: it reports success and writes nothing.
  EXPECT_TRUE(mail.SaveToStream(none));
  EXPECT_EQ(none.str(), "");  // cleared with the rest
}

TEST_F(VexoMailTest, TextsInAnotherCharset) {
  mail.DefaultCharset = CP_WINDOWS1252;
  Compose();
  mail.Send();
  const std::string data = server.Messages().at(0).Data;
  // The text is converted before it is encoded: º is two bytes in UTF-8 but the single byte BA in
  // windows-1252, as á is E1 in the body below.
  EXPECT_EQ(HeaderOf(data, "Subject"), "=?windows-1252?B?" + EncodeBase64("NFC-e n\xBA 123") + "?=");
  EXPECT_EQ(PartBody(data, "Content-Type: text/plain; charset=windows-1252"), "Ol\xE1, segue a nota.\r\n");
}

}  // namespace
