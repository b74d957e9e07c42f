#include "netmail/requests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/netmail_fixture.h"

namespace dlward {
namespace {

using namespace std::string_literals;

// A pause on its own, as the first of a run: the template is read for it.
Failure SetNodePassive(const RunSettings& settings, const Configuration& config, RunLog& log,
                       MessageNumbering& numbering, const NodeRecord& node) {
  NotificationTemplate notification;
  return dlward::SetNodePassive(settings, config, log, numbering, notification, node);
}
using test::HexDump;
using test::ListDirectory;
using test::ReadFile;

// A field of a written file up to its first byte 0.
std::string TextAt(const std::string& bytes, std::size_t offset, std::size_t size = 1000) {
  const std::string field = bytes.substr(offset, size);
  return field.substr(0, field.find('\0'));
}

// "to|from|subject|command" of a request packet.
std::string RequestOf(const std::string& packet) {
  std::size_t offset = 58 + 34;
  std::string fields[4];
  for (std::string& field : fields) {
    field = TextAt(packet, offset);
    offset += field.size() + 1;
  }
  const std::size_t command = fields[3].find('\r', fields[3].find("\x01PID")) + 1;
  return fields[0] + "|" + fields[1] + "|" + fields[2] + "|" +
         fields[3].substr(command, fields[3].find('\r', command) - command);
}

// "to|subject|attribute" of a stored message.
std::string HeaderOf(const std::string& message) {
  const auto attribute = static_cast<unsigned>(static_cast<unsigned char>(message.at(186)) +
                                               256 * static_cast<unsigned char>(message.at(187)));
  char hex[8];
  std::snprintf(hex, sizeof hex, "%04X", attribute);
  return TextAt(message, 36, 36) + "|" + TextAt(message, 72, 72) + "|" + hex;
}

// The body of a stored message: after the MSGID line, before the line the
// writer adds and the tear line.
std::string BodyOf(const std::string& message) {
  const std::string text = TextAt(message, 190, std::string::npos);
  const std::size_t start = text.find('\r', text.find("\x01MSGID")) + 1;
  return text.substr(start, text.rfind("\r--- ") - start);
}

class SetNodePassiveTest : public test::NetmailTest {
 protected:
  void SetUp() override {
    NetmailTest::SetUp();
    run.settings.fileMgrName = "Allfix";
    run.settings.fileMgrPassiveCmd = "%PASSIVE";
    node.address = "2:2490/1234.0";
    node.mailAddress = node.address;
    node.akaIndex = 0;
    node.passiveAfterDays = 14;
    node.packetPassword = "SECRET";
    node.areafixPassword = "AFPW";
    node.nodeName = "Joe Sysop";
  }

  void WriteTemplate(std::string_view text) { WriteOutside(temp / "DLWARD.DWT", text); }

  // Every file of `dir` in name order, which is the order of writing here.
  std::vector<std::string> Files(const std::filesystem::path& dir) const {
    std::vector<std::string> files;
    std::string names = ListDirectory(dir);
    for (std::size_t end; (end = names.find('\n')) != std::string::npos;) {
      files.push_back(ReadFile(dir / names.substr(0, end)));
      names.erase(0, end + 1);
    }
    return files;
  }

  std::vector<std::string> Requests() const {
    std::vector<std::string> requests;
    for (const std::string& packet : Files(inbound())) requests.push_back(RequestOf(packet));
    return requests;
  }

  std::vector<std::string> Messages() const {
    std::vector<std::string> headers;
    for (const std::string& message : Files(netmail())) headers.push_back(HeaderOf(message));
    return headers;
  }

  NodeRecord node;
};

TEST_F(SetNodePassiveTest, OptionsChooseThePauseRequests) {
  struct Case {
    const char* options;
    std::uint16_t flags;
    std::vector<std::string> requests;
  };
  const Case cases[] = {
      {"none", 0, {"AreaFix|Joe Sysop|AFPW|%PAUSE"}},
      {"-D", kUnlinkAll, {"AreaFix|Joe Sysop|AFPW|%PAUSE", "AreaFix|Joe Sysop|AFPW|-*"}},
      {"-F", kFileMgrPause, {"AreaFix|Joe Sysop|AFPW|%PAUSE", "Allfix|Joe Sysop|AFPW|%PASSIVE"}},
      {"-F -D",
       kFileMgrPause | kUnlinkAll,
       {"AreaFix|Joe Sysop|AFPW|%PAUSE", "Allfix|Joe Sysop|AFPW|%PASSIVE",
        "Allfix|Joe Sysop|AFPW|-*", "AreaFix|Joe Sysop|AFPW|-*"}},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(inbound());
    std::filesystem::create_directories(inbound());
    platform::ForgetDirectoryListings();
    run.numbering.counter = 0;
    run.settings.flags = c.flags;
    ASSERT_FALSE(SetNodePassive(run.settings, run.config, run.log, run.numbering, node))
        << c.options;
    EXPECT_EQ(Requests(), c.requests) << c.options;
    EXPECT_EQ(run.numbering.counter, static_cast<int>(c.requests.size())) << c.options;
    // Without a template nothing goes to the netmail directory.
    EXPECT_EQ(ListDirectory(netmail()), "") << c.options;
  }
}

TEST_F(SetNodePassiveTest, WritesTheThreeStoredMessagesByteForByte) {
  run.settings.flags = kAutoDelete;
  WriteTemplate("Hello $n$,\r\nyou have not polled for $d$ days.\r\n");
  ASSERT_FALSE(SetNodePassive(run.settings, run.config, run.log, run.numbering, node));
  ASSERT_EQ(ListDirectory(inbound()), "0C22384F.PKT\n");  // counter 1
  ASSERT_EQ(ListDirectory(netmail()), "1.MSG\n2.MSG\n3.MSG\n");
  const std::string banner = kBanner + std::string(22, '\0');       // from
  const std::string toNode = "Joe Sysop"s + std::string(27, '\0');  // to
  const std::string nodeAddresses =
      "07 Mar 24  12:34:56\0"s  // date text
      "\x00\x00"s               // times read
      "\xD2\x04"s               // destination node 1234
      "\xE8\x03"s               // origin node 1000
      "\x00\x00"s               // cost
      "\xBA\x09"s               // origin net 2490
      "\xBA\x09"s               // destination net 2490
      "\x02\x00"s               // destination zone 2
      "\x02\x00"s               // origin zone 2
      "\x00\x00"s               // destination point 0
      "\x00\x00"s               // origin point 0
      "\x00\x00"s;              // reply-to
  const std::string notification =
      banner + toNode + "Notify"s + std::string(66, '\0') +  // subject
      nodeAddresses +
      "\x81\x03"s                            // attribute: private, kill, local, hold
      "\x00\x00"s                            // next reply
      "\x01INTL 2:2490/1234 2:2490/1000\r"s  // the node first
      "\x01MSGID: 2:2490/1000 65E9B471\r"s   // the serial after the packet's
      "Hello Joe,\r"s                        // "$n$": the first name
      "you have not polled for 14 days.\r"s  // "$d$": the passive-after days
      "\r"s                                  // the line the writer adds
      "--- "s +
      kBanner + "\r\0"s;  // tear line, end of file
  const std::string dummySubject = "C:\\DLWARD.DMY"s + std::string(59, '\0');  // the dummy file
  const std::string attach = banner + toNode + dummySubject + nodeAddresses +  // same addresses
                             "\x91\x03"s                            // attribute: also file attached
                             "\x00\x00"s                            // next reply
                             "\x01INTL 2:2490/1234 2:2490/1000\r"s  // the node first
                             "\x01MSGID: 2:2490/1000 65E9B472\r"s   // one serial further
                             "\r"s                                  // the empty body's line
                             "--- "s +
                             kBanner + "\r\0"s;  // tear line, end of file
  const std::string notice =
      banner + "SysOp"s + std::string(31, '\0') +    // to
      "Notify"s + std::string(66, '\0') +            // subject
      "07 Mar 24  12:34:56\0"s                       // date text
      "\x00\x00"s                                    // times read
      "\xE8\x03"s                                    // destination node 1000
      "\xE8\x03"s                                    // origin node 1000
      "\x00\x00"s                                    // cost
      "\xBA\x09"s                                    // origin net 2490
      "\xBA\x09"s                                    // destination net 2490
      "\x02\x00"s                                    // destination zone 2
      "\x02\x00"s                                    // origin zone 2
      "\x00\x00"s                                    // destination point 0
      "\x00\x00"s                                    // origin point 0
      "\x00\x00"s                                    // reply-to
      "\x01\x00"s                                    // attribute: private
      "\x00\x00"s                                    // next reply
      "\x01INTL 2:2490/1000 2:2490/1000\r"s          // the main address twice
      "\x01MSGID: 2:2490/1000 65E9B473\r"s           // and one more
      "\r"s                                          // body: an empty line first
      "> Joe Sysop [2:2490/1234.0] <\r"s             // name and address of the node
      "\r"s                                          // an empty line
      " ... is set to PASSIVE automatically !\r"s    // what happened
      "\r"s                                          // an empty line
      " The DownLink didn't poll since 15 days.\r"s  // passive-after days + 1
      "\r\r"s                                        // two empty lines end the body
      "\r"s                                          // the line the writer adds
      "--- "s +
      kBanner + "\r\0"s;  // tear line, end of file
  EXPECT_EQ(HexDump(ReadFile(netmail() / "1.MSG")), HexDump(notification));
  EXPECT_EQ(HexDump(ReadFile(netmail() / "2.MSG")), HexDump(attach));
  EXPECT_EQ(HexDump(ReadFile(netmail() / "3.MSG")), HexDump(notice));
}

TEST_F(SetNodePassiveTest, FileAttachOnlyWithAutoDelete) {
  WriteTemplate("Hi\r\n");
  ASSERT_FALSE(SetNodePassive(run.settings, run.config, run.log, run.numbering, node));
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Joe Sysop|Notify|0381", "SysOp|Notify|0001"}));
  std::filesystem::remove_all(netmail());
  std::filesystem::create_directories(netmail());
  platform::ForgetDirectoryListings();
  run.settings.flags = kAutoDelete;
  ASSERT_FALSE(SetNodePassive(run.settings, run.config, run.log, run.numbering, node));
  EXPECT_EQ(Messages(),
            (std::vector<std::string>{"Joe Sysop|Notify|0381", "Joe Sysop|C:\\DLWARD.DMY|0391",
                                      "SysOp|Notify|0001"}));
}

TEST_F(SetNodePassiveTest, TemplateLinesBecomeTheNotification) {
  struct Case {
    const char* what;
    std::string templateText;
    std::string body;
  };
  const std::string longLine(5000, 'x');
  const Case cases[] = {
      {"placeholders", "Dear $n$, dear $n$!\r\n$N$ and $D$ stay\r\n$d$ days\r\n",
       "Dear Joe, dear Joe!\r$N$ and $D$ stay\r14 days\r"},
      {"empty template", "", ""},
      {"no final line end", "one\r\ntwo", "one\rtwo\r"},
      {"byte 26 ends the input", "one\r\ntw\x1ao\r\nthree\r\n", "one\rtw\r"},
      {"CR, LF and CR LF end lines", "a\rb\nc\r\n\r\nd\r\n", "a\rb\rc\r\rd\r"},
      {"a very long line", longLine + "$n$\r\n", longLine + "Joe\r"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(netmail());
    std::filesystem::create_directories(netmail());
    run.numbering.lastMessageNumber = 0;  // each case is a run of its own
    WriteTemplate(c.templateText);
    ASSERT_FALSE(SetNodePassive(run.settings, run.config, run.log, run.numbering, node)) << c.what;
    ASSERT_EQ(ListDirectory(netmail()), "1.MSG\n2.MSG\n") << c.what;
    EXPECT_EQ(BodyOf(ReadFile(netmail() / "1.MSG")), c.body) << c.what;
  }
}

// One run reads the template once, when it pauses its first downlink: a
// template changed or added later in the run is not looked at.
TEST_F(SetNodePassiveTest, ARunReadsTheTemplateOnce) {
  NotificationTemplate notification;
  WriteTemplate("First $n$\r\n");
  ASSERT_FALSE(
      SetNodePassive(run.settings, run.config, run.log, run.numbering, notification, node));
  WriteTemplate("Second $n$\r\n");
  platform::ForgetDirectoryListings();
  ASSERT_FALSE(
      SetNodePassive(run.settings, run.config, run.log, run.numbering, notification, node));
  ASSERT_EQ(ListDirectory(netmail()), "1.MSG\n2.MSG\n3.MSG\n4.MSG\n");
  EXPECT_EQ(BodyOf(ReadFile(netmail() / "1.MSG")), "First Joe\r");
  EXPECT_EQ(BodyOf(ReadFile(netmail() / "3.MSG")), "First Joe\r");

  std::filesystem::remove(temp / "DLWARD.DWT");
  platform::ForgetDirectoryListings();
  NotificationTemplate missing;
  ASSERT_FALSE(SetNodePassive(run.settings, run.config, run.log, run.numbering, missing, node));
  WriteTemplate("Late\r\n");
  platform::ForgetDirectoryListings();
  ASSERT_FALSE(SetNodePassive(run.settings, run.config, run.log, run.numbering, missing, node));
  EXPECT_EQ(ListDirectory(netmail()), "1.MSG\n2.MSG\n3.MSG\n4.MSG\n");
}

TEST(NotificationBodyTest, FirstNameStandsForTheNamePlaceholder) {
  struct Case {
    const char* nodeName;
    const char* firstName;
  };
  const Case cases[] = {
      {"Joe Sysop", "Joe"},
      {"Joe Bob Sysop", "Joe"},
      {"Joe", "Joe"},
      {" Joe", " Joe"},
      {" Joe Sysop", " Joe Sysop"},  // a leading blank: the whole name
      {"Joe ", "Joe"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FirstName(c.nodeName), c.firstName) << '"' << c.nodeName << '"';
  }
  // Inserted text is not searched again for the same placeholder.
  NodeRecord node;
  node.nodeName = "$n$$n$ Sysop";
  node.passiveAfterDays = 7;
  EXPECT_EQ(NotificationBody({"<$n$>", "$$n$$"}, node), "<$n$$n$>\r$$n$$n$$\r");
}

// A template within its 64 KiB can grow when filled in: the text is cut at
// a line end within what a message holds; a single line longer than that
// is cut within itself.
TEST(NotificationBodyTest, FilledInTextIsCutAtALineEndWithinAMessage) {
  NodeRecord node;
  node.nodeName = "Maximilian Sysop";
  node.passiveAfterDays = 32767;
  const std::vector<std::string> lines(65535 / 9, "$n$$d$");  // 8 bytes each, 21 filled in
  bool cut = false;
  const std::string body = NotificationBody(lines, node, &cut);
  EXPECT_TRUE(cut);
  EXPECT_LE(body.size(), kLargestNotificationText);
  EXPECT_GT(body.size(), kLargestNotificationText - 22);
  EXPECT_TRUE(body.ends_with("Maximilian32767\r"));
  const std::string oneLine = NotificationBody({std::string(65535, 'x')}, node, &cut);
  EXPECT_TRUE(cut);
  EXPECT_EQ(oneLine.size(), kLargestNotificationText);
  EXPECT_EQ(NotificationBody({"short"}, node, &cut), "short\r");
  EXPECT_FALSE(cut);
}

TEST_F(SetNodePassiveTest, PointNodeGetsFmptInRequestsAndToptInItsNotification) {
  node.address = "2:2490/1234.5";
  WriteTemplate("Hi\r\n");
  ASSERT_FALSE(SetNodePassive(run.settings, run.config, run.log, run.numbering, node));
  const std::string packet = ReadFile(inbound() / "0C22384F.PKT");
  EXPECT_EQ(packet.substr(50, 4), "\x05\x00\x00\x00"s);  // origin point 5, destination point 0
  EXPECT_NE(packet.find("\x01INTL 2:2490/1000 2:2490/1234\r\x01"
                        "FMPT 5\r\x01MSGID: "
                        "2:2490/1234.5 "),
            std::string::npos);
  EXPECT_EQ(packet.find("TOPT"), std::string::npos);
  const std::string notification = ReadFile(netmail() / "1.MSG");
  EXPECT_EQ(notification.substr(176, 8), "\x02\x00\x02\x00\x05\x00\x00\x00"s);  // zones, points
  EXPECT_NE(notification.find("\x01INTL 2:2490/1234 2:2490/1000\r\x01TOPT 5\r\x01MSGID: "
                              "2:2490/1000 "),
            std::string::npos);
  EXPECT_EQ(notification.find("FMPT"), std::string::npos);
}

TEST_F(SetNodePassiveTest, FailuresEndItAndWhatWasWrittenStays) {
  WriteTemplate("Hi\r\n");
  run.config.system.netmailDir = (temp / "gone").string() + "/";
  Failure failure = SetNodePassive(run.settings, run.config, run.log, run.numbering, node);
  EXPECT_EQ(failure.number, kPathNotFound);
  EXPECT_EQ(failure.file, run.config.system.netmailDir);
  EXPECT_EQ(ListDirectory(inbound()), "0C22384F.PKT\n");

  run.config.system.inboundDir = (temp / "gone").string() + "/";
  failure = SetNodePassive(run.settings, run.config, run.log, run.numbering, node);
  EXPECT_EQ(failure.number, kPathNotFound);
  EXPECT_EQ(failure.file, run.config.system.inboundDir + "0C223851.PKT");

  run.config.system.inboundDir = inbound().string() + "/";
  run.config.akaTable[0].address = "";  // the node uses a vacant AKA
  failure = SetNodePassive(run.settings, run.config, run.log, run.numbering, node);
  EXPECT_EQ(failure.number, kInvalidArgument);
  EXPECT_EQ(ListDirectory(inbound()), "0C22384F.PKT\n");
}

}  // namespace
}  // namespace dlward
