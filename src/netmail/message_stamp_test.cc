/*
 * Checks how stamps turn into dates and packet names, and how MSGID serials stay unique within a
 * run and from one run to the next. The stamp tests use fixed times or the fixture's held clock,
 * so the counter alone moves the names. The serial tests read DLWARD.SEQ back, since that file is
 * what one run leaves for the next.
 */
#include "netmail/message_stamp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "netmail/msgid_serial.h"
#include "netmail/packet_writer.h"
#include "netmail/requests.h"
#include "netmail/stored_message.h"
#include "support/netmail_fixture.h"

namespace dlward {
namespace {

using test::kExampleTime;
using test::WriterParts;

TEST(MessageStampTest, ExampleMomentGivesItsName) {
  // 12:34 gives 12 * 256 + 34 = 0x0C22, and 56.78 seconds give 56 * 256 + 78 = 0x384E. The counter
  // 1 makes the second half of the name 384F.
  const MessageStamp stamp = MakeMessageStamp(kExampleTime, 1);
  EXPECT_EQ(stamp.timeWord, 0x0C22);
  EXPECT_EQ(stamp.secondWord, 0x384E);
  EXPECT_EQ(PacketFileName(stamp), "0C22384F.PKT");
  EXPECT_EQ(stamp.unixTime, 1709814896);
  EXPECT_EQ(stamp.msgidSerial, "");  // given only to what is written
  EXPECT_EQ(stamp.dateText, "07 Mar 24  12:34:56");
}

TEST(MessageStampTest, DateTextAndNameAreFilledWithZeros) {
  struct Case {
    platform::LocalTime time;
    int counter;
    const char* year2Text;
    const char* dateText;
    const char* packetName;
  };
  const Case cases[] = {
      // 07:08 = 0x0708; 9 * 256 + 10 + 1 = 0x090B
      {{2000, 1, 5, 7, 8, 9, 10}, 1, "00", "05 Jan 00  07:08:09", "0708090B.PKT"},
      // 00:00 = 0x0000; 0 + 0 + 2 = 0x0002
      {{1999, 12, 31, 0, 0, 0, 0}, 2, "99", "31 Dec 99  00:00:00", "00000002.PKT"},
      // 23:59 = 0x173B; 59 * 256 + 99 + 7 = 0x3B6A
      {{2005, 6, 15, 23, 59, 59, 99}, 7, "05", "15 Jun 05  23:59:59", "173B3B6A.PKT"},
  };
  for (const Case& c : cases) {
    const MessageStamp stamp = MakeMessageStamp(c.time, c.counter);
    EXPECT_EQ(stamp.year2Text, c.year2Text) << c.dateText;
    EXPECT_EQ(stamp.dateText, c.dateText) << c.dateText;
    // The name is the time word followed by the counter word, four hexadecimal digits each, so
    // leading zeros must survive.
    EXPECT_EQ(PacketFileName(stamp), c.packetName) << c.dateText;
  }
}

class TakeMessageStampTest : public test::NetmailTest {};

TEST_F(TakeMessageStampTest, ReadsTheClockAndCountsEveryStampOfTheRun) {
  const MessageStamp first = TakeMessageStamp(run.numbering);
  const MessageStamp second = TakeMessageStamp(run.numbering);
  EXPECT_EQ(first.counter, 1);
  EXPECT_EQ(second.counter, 2);
  EXPECT_EQ(run.numbering.counter, 2);
  // The clock stands still between the two stamps, so the names below can differ only through the
  // counter.
  EXPECT_EQ(first.dateText, second.dateText);
  EXPECT_NE(PacketFileName(first), PacketFileName(second));
}

TEST_F(TakeMessageStampTest, AdvancingKeepsTheTimeAndMovesTheName) {
  MessageStamp stamp = TakeMessageStamp(run.numbering);
  AdvanceMessageCounter(run.numbering, stamp);
  EXPECT_EQ(run.numbering.counter, 2);
  EXPECT_EQ(stamp.counter, 2);
  EXPECT_EQ(stamp.dateText, "07 Mar 24  12:34:56");
  // 0x384E + 2 = 0x3850: the taken stamp had counter 1, and advancing made it 2.
  EXPECT_EQ(PacketFileName(stamp), "0C223850.PKT");
}

// ---------------------------------------------------------------- serials

class MsgidSerialTest : public test::NetmailTest {
 protected:
  std::string SerialFile() const { return test::ReadFile(temp / "DLWARD.SEQ"); }

  // `count` serials of a run at the fixed moment.
  std::vector<std::string> Serials(int count, MessageNumbering& numbering) {
    std::vector<std::string> serials;
    for (int i = 0; i < count; ++i) {
      MessageStamp stamp = TakeMessageStamp(numbering);
      // A failure ends the loop early, so the caller sees it as a list that is too short.
      if (AssignMsgidSerial(numbering, stamp)) break;
      serials.push_back(stamp.msgidSerial);
    }
    return serials;
  }
};

TEST_F(MsgidSerialTest, FirstRunStartsAtTheClockAndReservesABlock) {
  // The first serial is the clock's seconds since 1970 in hexadecimal: 1709814896 is 65E9B470.
  EXPECT_EQ(Serials(2, run.numbering), (std::vector<std::string>{"65E9B470", "65E9B471"}));
  EXPECT_EQ(SerialFile(), "65E9B570\r\n");  // 0x65E9B470 + 256
  // The block used up, the next is reserved before a serial of it is given.
  EXPECT_EQ(Serials(255, run.numbering).back(), "65E9B570");
  // 2 + 255 serials are one more than a block of 256, so the last one opens the second block and
  // the file moves on to 0x65E9B470 + 512.
  EXPECT_EQ(SerialFile(), "65E9B670\r\n");
}

TEST_F(MsgidSerialTest, ARunSoonAfterGoesOnAboveTheReservedBlock) {
  // Only 3 of the 256 reserved serials are used. The other 253 are given up, because the next run
  // knows just the end of the block from the file.
  Serials(3, run.numbering);
  MessageNumbering next;  // the next run, at the same moment
  EXPECT_EQ(Serials(1, next), (std::vector<std::string>{"65E9B570"}));
}

TEST_F(MsgidSerialTest, TheClockWinsOverAnOlderFile) {
  test::WriteFile(temp / "DLWARD.SEQ", "00001234\r\n");
  // The higher of clock and file is the start: 00001234 lies below the clock's value and is passed
  // over, while FFFFFFF0 further down lies above it and is used.
  EXPECT_EQ(Serials(1, run.numbering), (std::vector<std::string>{"65E9B470"}));
  test::WriteFile(temp / "DLWARD.SEQ", "fffffff0\n");  // lower case, a line feed alone
  MessageNumbering next;
  EXPECT_EQ(Serials(1, next), (std::vector<std::string>{"FFFFFFF0"}));
}

// Under Wine a message costs milliseconds: the Windows build writes fewer,
// still many blocks of 256 serials more than seconds go by.
#ifdef _WIN32
constexpr int kManyMessages = 1500;
#else
constexpr int kManyMessages = 30000;
#endif

// A run that writes more messages than seconds go by, and the next run
// seconds later (here: at the same held moment): no MSGID twice.
TEST_F(MsgidSerialTest, ThirtyThousandMessagesAndTheNextRunGiveNoSerialTwice) {
  StoredMessageRequest notice;
  // A Failure tests true when something went wrong, so ASSERT_FALSE demands success here and in
  // the loops below.
  ASSERT_FALSE(SysopNoticeRequest(run.config, &notice));
  constexpr int kMessages = kManyMessages;
  for (int i = 0; i < kMessages; ++i) {
    ASSERT_FALSE(WriteStoredMessage(run.settings, run.config, run.log, run.numbering, notice)) << i;
  }
  // The second run shares settings and configuration but has a numbering of its own, so it must
  // learn from the serial file which serials are taken.
  WriterParts next;
  next.settings = run.settings;
  next.config = run.config;
  for (int i = 0; i < 10; ++i) {
    ASSERT_FALSE(WriteStoredMessage(next.settings, next.config, next.log, next.numbering, notice));
  }
  std::set<std::string> serials;
  for (const auto& entry : std::filesystem::directory_iterator(netmail())) {
    const std::string bytes = test::ReadFile(entry.path());
    const std::size_t at = bytes.find("\x01MSGID: 2:2490/1000 ");
    ASSERT_NE(at, std::string::npos) << entry.path();
    serials.insert(bytes.substr(at + 21, 8));
  }
  // A set keeps equal entries once, so any repeat would leave the size below the number of
  // messages written.
  EXPECT_EQ(serials.size(), kMessages + 10u);
}

TEST_F(MsgidSerialTest, ADamagedFileFailsNamingItAndGivesNoSerial) {
  // The file must hold one plain hexadecimal number: a digit beyond F, a ninth digit, an inner
  // space, a sign, a 0x prefix and a second line are each refused, not read as far as they make
  // sense.
  for (const char* text : {"", "65E9B47G", "123456789", "12 34", "-1", "0x10", "12\r\n34"}) {
    test::WriteFile(temp / "DLWARD.SEQ", text);
    MessageNumbering numbering;
    MessageStamp stamp = TakeMessageStamp(numbering);
    const Failure failure = AssignMsgidSerial(numbering, stamp);
    EXPECT_EQ(failure.number, kInvalidArgument) << text;
    EXPECT_NE(failure.file.find("DLWARD.SEQ"), std::string::npos) << text;
    EXPECT_EQ(stamp.msgidSerial, "") << text;
    // Reserving a block over a damaged file would lose the record of what was given out, so its
    // content must survive the failure.
    EXPECT_EQ(test::ReadFile(temp / "DLWARD.SEQ"), text) << "left as it was";
  }
}

}  // namespace
}  // namespace dlward
