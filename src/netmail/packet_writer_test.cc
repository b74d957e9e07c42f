#include "netmail/packet_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/netmail_fixture.h"

namespace dlward {
namespace {

using namespace std::string_literals;
using test::HexDump;
using test::ListDirectory;
using test::ReadFile;

// Offsets checked by the tests below.
constexpr std::size_t kOrigPoint = 50;
constexpr std::size_t kDestPoint = 52;
constexpr std::size_t kPassword = 26;
constexpr std::size_t kMessageText = 58 + 34 + 8 + 10 + 5;  // after AreaFix, Joe Sysop, AFPW

class WritePacketTest : public test::NetmailTest {
 protected:
  // Joe Sysop at 2:2490/1234.0 asks AreaFix of 2:2490/1000.0 to pause him.
  PacketRequest PauseRequest(const std::string& nodeText = "2:2490/1234.0",
                             const std::string& ownText = "2:2490/1000.0") const {
    PacketRequest request;
    request.orig = *ParseFtnAddress(nodeText);
    request.origText = nodeText;
    request.dest = *ParseFtnAddress(ownText);
    request.destText = ownText;
    request.toName = "AreaFix";
    request.fromName = "Joe Sysop";
    request.subject = "AFPW";
    request.packetPassword = "SECRET";
    request.bodyLine = "%PAUSE";
    return request;
  }

  std::string Written(const std::string& name) const { return ReadFile(inbound() / name); }

  // The example moment with counter 1 and the serial a first run gives it.
  static MessageStamp Stamp() {
    MessageStamp stamp = MakeMessageStamp(test::kExampleTime, 1);
    stamp.msgidSerial = "65E9B470";
    return stamp;
  }

  // The message text: from after the subject to its terminating byte 0.
  std::string TextOf(const std::string& packet) const {
    return packet.substr(kMessageText, packet.find('\0', kMessageText) - kMessageText);
  }
};

TEST_F(WritePacketTest, WritesTheWholePacketByteForByte) {
  ASSERT_FALSE(WritePacket(run.settings, run.config, run.log, run.numbering, PauseRequest()));
  ASSERT_EQ(ListDirectory(inbound()), "0C22384F.PKT\n");
  const std::string expected =
      // packet header
      "\xD2\x04"s          // origin node 1234
      "\xE8\x03"s          // destination node 1000
      "\xE8\x07"s          // year 2024, all four digits
      "\x02\x00"s          // month: March - 1
      "\x07\x00"s          // day 7
      "\x0C\x00"s          // hour 12
      "\x22\x00"s          // minute 34
      "\x38\x00"s          // second 56
      "\x00\x00"s          // baud
      "\x02\x00"s          // packet type 2
      "\xBA\x09"s          // origin net 2490
      "\xBA\x09"s          // destination net 2490
      "\x00"s              // product code, low byte
      "\x00"s              // revision, major
      "SECRET\x00\x00"s    // packet password, 8 bytes
      "\x02\x00"s          // origin zone 2
      "\x02\x00"s          // destination zone 2
      "\x00\x00"s          // auxiliary net
      "\x00\x01"s          // capability word, validation copy
      "\x00"s              // product code, high byte
      "\x00"s              // revision, minor
      "\x01\x00"s          // capability word: type 2+
      "\x02\x00"s          // origin zone 2
      "\x02\x00"s          // destination zone 2
      "\x00\x00"s          // origin point 0
      "\x00\x00"s          // destination point 0
      "\x00\x00\x00\x00"s  // product data
      // packed message
      "\x02\x00"s                            // message type 2
      "\xD2\x04"s                            // origin node 1234
      "\xE8\x03"s                            // destination node 1000
      "\xBA\x09"s                            // origin net 2490
      "\xBA\x09"s                            // destination net 2490
      "\x01\x00"s                            // attribute: private
      "\x00\x00"s                            // cost
      "07 Mar 24  12:34:56\0"s               // date text
      "AreaFix\0"s                           // to
      "Joe Sysop\0"s                         // from
      "AFPW\0"s                              // subject: the AreaFix password
      "\x01INTL 2:2490/1000 2:2490/1234\r"s  // destination first
      "\x01MSGID: 2:2490/1234 65E9B470\r"s   // the Unix time: no serial file yet
      "\x01PID: "s +
      kBanner + "\r"s +
      "%PAUSE\r"s
      "--- "s +
      kBanner + "\r"s +
      "\0"s     // end of text
      "\0\0"s;  // end of packet
  EXPECT_EQ(HexDump(Written("0C22384F.PKT")), HexDump(expected));
  EXPECT_EQ(run.numbering.counter, 1);
}

TEST_F(WritePacketTest, PointsGetTheirKludgeAndHeaderFields) {
  struct Case {
    const char* node;
    const char* own;
    const char* kludges;  // the lines before PID
    std::uint16_t origPoint;
    std::uint16_t destPoint;
  };
  const Case cases[] = {
      {"2:2490/1234.5", "2:2490/1000.0",
       "\x01INTL 2:2490/1000 2:2490/1234\r\x01"
       "FMPT 5\r\x01MSGID: 2:2490/1234.5 65E9B470\r",
       5, 0},
      {"2:2490/1234.0", "2:2490/1000.0",
       "\x01INTL 2:2490/1000 2:2490/1234\r\x01MSGID: 2:2490/1234 65E9B470\r", 0, 0},
      {"2:2490/1234.0", "2:2490/1000.7",
       "\x01INTL 2:2490/1000 2:2490/1234\r\x01TOPT 7\r\x01MSGID: 2:2490/1234 65E9B470\r", 0, 7},
      {"2:2490/1234.5", "2:2490/1000.7",
       "\x01INTL 2:2490/1000 2:2490/1234\r\x01"
       "FMPT 5\r\x01TOPT 7\r"
       "\x01MSGID: 2:2490/1234.5 65E9B470\r",
       5, 7},
  };
  for (const Case& c : cases) {
    std::string packet;
    ASSERT_FALSE(PacketBytes(PauseRequest(c.node, c.own), Stamp(), kBanner, &packet)) << c.node;
    EXPECT_EQ(packet.substr(kOrigPoint, 2), std::string({static_cast<char>(c.origPoint), 0}))
        << c.node << " " << c.own;
    EXPECT_EQ(packet.substr(kDestPoint, 2), std::string({static_cast<char>(c.destPoint), 0}))
        << c.node << " " << c.own;
    const std::string text = TextOf(packet);
    EXPECT_EQ(text.substr(0, text.find("\x01PID")), c.kludges) << c.node << " " << c.own;
  }
}

TEST_F(WritePacketTest, PasswordFillsItsEightBytes) {
  struct Case {
    const char* password;
    std::string field;
  };
  const Case cases[] = {
      {"", std::string(8, '\0')},
      {"PW", "PW\0\0\0\0\0\0"s},
      {"ABCDEFGH", "ABCDEFGH"},  // no terminator
  };
  for (const Case& c : cases) {
    PacketRequest request = PauseRequest();
    request.packetPassword = c.password;
    std::string packet;
    ASSERT_FALSE(PacketBytes(request, Stamp(), kBanner, &packet)) << c.password;
    EXPECT_EQ(packet.substr(kPassword, 8), c.field) << c.password;
    EXPECT_EQ(packet.substr(kPassword + 8, 2), "\x02\x00"s) << c.password;  // origin zone
  }
}

// The header holds the whole year (FTS-0001); the date text of the message
// keeps its two digits.
TEST_F(WritePacketTest, HeaderHoldsTheFullYear) {
  const struct {
    platform::LocalTime time;
    const char* name;
    std::string yearMonthDay;  // header offsets 4 to 9
    std::string dateText;
  } cases[] = {
      {{2000, 1, 5, 7, 8, 9, 10},
       "0708090B.PKT",
       "\xD0\x07\x00\x00\x05\x00"s,
       "05 Jan 00  07:08:09\0"s},
      {{1999, 12, 31, 23, 59, 0, 0},
       "173B0002.PKT",
       "\xCF\x07\x0B\x00\x1F\x00"s,
       "31 Dec 99  23:59:00\0"s},
      {{2026, 12, 17, 3, 15, 0, 0},
       "030F0003.PKT",
       "\xEA\x07\x0B\x00\x11\x00"s,
       "17 Dec 26  03:15:00\0"s},
  };
  for (const auto& c : cases) {
    test::FixedTime() = c.time;
    ASSERT_FALSE(WritePacket(run.settings, run.config, run.log, run.numbering, PauseRequest()));
    const std::string packet = Written(c.name);
    ASSERT_GE(packet.size(), 58u + 34u) << c.name;
    EXPECT_EQ(packet.substr(4, 6), c.yearMonthDay) << c.name;
    EXPECT_EQ(packet.substr(58 + 14, 20), c.dateText) << c.name;
  }
}

TEST_F(WritePacketTest, PacketsOfTheSameMomentDifferInNameAndSerial) {
  ASSERT_FALSE(WritePacket(run.settings, run.config, run.log, run.numbering, PauseRequest()));
  ASSERT_FALSE(WritePacket(run.settings, run.config, run.log, run.numbering, PauseRequest()));
  EXPECT_EQ(ListDirectory(inbound()), "0C22384F.PKT\n0C223850.PKT\n");
  EXPECT_NE(TextOf(Written("0C22384F.PKT")).find("65E9B470"), std::string::npos);
  EXPECT_NE(TextOf(Written("0C223850.PKT")).find("65E9B471"), std::string::npos);
}

TEST_F(WritePacketTest, TakenNameGivesTheNextCounterAndLeavesTheOtherPacketAlone) {
  // Taken in another spelling too: the tosser would see both.
  WriteOutside(inbound() / "0C22384F.PKT", "someone else's packet");
  WriteOutside(inbound() / "0c223850.pkt", "and another");
  ASSERT_FALSE(WritePacket(run.settings, run.config, run.log, run.numbering, PauseRequest()));
  EXPECT_EQ(ListDirectory(inbound()), "0C22384F.PKT\n0C223851.PKT\n0c223850.pkt\n");
  EXPECT_EQ(Written("0C22384F.PKT"), "someone else's packet");
  EXPECT_EQ(Written("0c223850.pkt"), "and another");
  // The name steps on; the serial is the run's first, whatever name it gets.
  EXPECT_NE(TextOf(Written("0C223851.PKT")).find("MSGID: 2:2490/1234 65E9B470\r"),
            std::string::npos);
  EXPECT_EQ(run.numbering.counter, 3);
}

TEST_F(WritePacketTest, TemporaryNamesLeftByOthersAreNotTouched) {
  WriteOutside(inbound() / "DLWARD00.$$$", "left by a crashed run");
  ASSERT_FALSE(WritePacket(run.settings, run.config, run.log, run.numbering, PauseRequest()));
  EXPECT_EQ(ListDirectory(inbound()), "0C22384F.PKT\nDLWARD00.$$$\n");
  EXPECT_EQ(Written("DLWARD00.$$$"), "left by a crashed run");
}

TEST_F(WritePacketTest, MissingInboundFailsNamingThePacket) {
  run.config.system.inboundDir = (temp / "gone").string() + "/";
  const Failure failure =
      WritePacket(run.settings, run.config, run.log, run.numbering, PauseRequest());
  EXPECT_EQ(failure.number, kPathNotFound);
  EXPECT_EQ(failure.file, run.config.system.inboundDir + "0C22384F.PKT");
  EXPECT_EQ(ListDirectory(temp / "gone"), "");
}

TEST_F(WritePacketTest, ReadOnlyInboundFailsNamingThePacketAndLeavesNothing) {
  if (!MakeReadOnly(inbound())) GTEST_SKIP() << "this user writes into read-only directories";
  const Failure failure =
      WritePacket(run.settings, run.config, run.log, run.numbering, PauseRequest());
  EXPECT_EQ(failure.number, kAccessError);
  EXPECT_EQ(failure.file, run.config.system.inboundDir + "0C22384F.PKT");
  EXPECT_EQ(ListDirectory(inbound()), "");
}

TEST_F(WritePacketTest, AddressTextWithoutPointFailsBeforeAnythingIsWritten) {
  PacketRequest request = PauseRequest();
  request.destText = "";  // a vacant AKA
  const Failure failure = WritePacket(run.settings, run.config, run.log, run.numbering, request);
  EXPECT_EQ(failure.number, kInvalidArgument);
  EXPECT_EQ(ListDirectory(inbound()), "");
}

// The request is checked before it takes a serial: the packet written
// after one that failed gets the run's first serial, whichever address
// text lacked its point.
TEST_F(WritePacketTest, ARequestThatFailsTakesNoSerial) {
  struct Case {
    const char* origText;
    const char* destText;
    const char* failedOn;
  };
  for (const Case& c : {Case{"2:2490/1234.0", "2:2490/1000", "2:2490/1000"},
                        Case{"2:2490/1234", "2:2490/1000.0", "2:2490/1234"}, Case{"", "", ""}}) {
    PacketRequest request = PauseRequest();
    request.origText = c.origText;
    request.destText = c.destText;
    const Failure failure = WritePacket(run.settings, run.config, run.log, run.numbering, request);
    EXPECT_EQ(failure.number, kInvalidArgument) << c.origText << " " << c.destText;
    EXPECT_EQ(failure.file, c.failedOn) << c.origText << " " << c.destText;
  }
  EXPECT_EQ(ListDirectory(inbound()), "");
  ASSERT_FALSE(WritePacket(run.settings, run.config, run.log, run.numbering, PauseRequest()));
  std::string name = ListDirectory(inbound());
  ASSERT_FALSE(name.empty());
  name.pop_back();  // its line end
  EXPECT_NE(TextOf(Written(name)).find("MSGID: 2:2490/1234 65E9B470\r"), std::string::npos);
}

}  // namespace
}  // namespace dlward
