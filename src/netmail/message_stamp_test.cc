#include "netmail/message_stamp.h"

#include <gtest/gtest.h>

#include "netmail/netmail_test_fixture.h"
#include "netmail/packet_writer.h"

namespace dlward {
namespace {

using test::kExampleTime;

TEST(MessageStampTest, ExampleMomentGivesItsNameAndSerial) {
  const MessageStamp stamp = MakeMessageStamp(kExampleTime, 1);
  EXPECT_EQ(stamp.timeWord, 0x0C22);
  EXPECT_EQ(stamp.secondWord, 0x384E);
  EXPECT_EQ(PacketFileName(stamp), "0C22384F.PKT");
  EXPECT_EQ(stamp.msgidSerial, "0BF63FE9");
  EXPECT_EQ(stamp.dateText, "07 Mar 24  12:34:56");
}

TEST(MessageStampTest, DateTextAndSerialAreFilledWithZeros) {
  struct Case {
    platform::LocalTime time;
    int counter;
    const char* year2Text;
    const char* dateText;
    const char* serial;
    const char* packetName;
  };
  const Case cases[] = {
      // 07:08 = 0x0708, ^ 0x07D4 = 0x00DC; 9 * 256 + 10 + 1 = 0x090B, ^ 0x07A6 = 0x0EAD
      {{2000, 1, 5, 7, 8, 9, 10}, 1, "00", "05 Jan 00  07:08:09", "00DC0EAD", "0708090B.PKT"},
      // 00:00 = 0x0000; 0 + 0 + 2 = 0x0002, ^ 0x07A6 = 0x07A4
      {{1999, 12, 31, 0, 0, 0, 0}, 2, "99", "31 Dec 99  00:00:00", "07D407A4", "00000002.PKT"},
      // 23:59 = 0x173B, ^ 0x07D4 = 0x10EF; 59 * 256 + 99 + 7 = 0x3B6A, ^ 0x07A6 = 0x3CCC
      {{2005, 6, 15, 23, 59, 59, 99}, 7, "05", "15 Jun 05  23:59:59", "10EF3CCC", "173B3B6A.PKT"},
  };
  for (const Case& c : cases) {
    const MessageStamp stamp = MakeMessageStamp(c.time, c.counter);
    EXPECT_EQ(stamp.year2Text, c.year2Text) << c.dateText;
    EXPECT_EQ(stamp.dateText, c.dateText) << c.dateText;
    EXPECT_EQ(stamp.msgidSerial, c.serial) << c.dateText;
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
  EXPECT_EQ(first.dateText, second.dateText);
  EXPECT_NE(PacketFileName(first), PacketFileName(second));
  EXPECT_NE(first.msgidSerial, second.msgidSerial);
}

TEST_F(TakeMessageStampTest, AdvancingKeepsTheTimeAndMovesNameAndSerialTogether) {
  MessageStamp stamp = TakeMessageStamp(run.numbering);
  AdvanceMessageCounter(run.numbering, stamp);
  EXPECT_EQ(run.numbering.counter, 2);
  EXPECT_EQ(stamp.counter, 2);
  EXPECT_EQ(stamp.dateText, "07 Mar 24  12:34:56");
  EXPECT_EQ(PacketFileName(stamp), "0C223850.PKT");
  EXPECT_EQ(stamp.msgidSerial, "0BF63FF6");  // 0x3850 ^ 0x07A6
}

}  // namespace
}  // namespace dlward
