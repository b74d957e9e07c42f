/*
 * Checks the writing of stored messages against a real directory: names and numbers chosen, bytes
 * written, and failures returned. Most tests build a sysop notice from the fixture's
 * configuration, pass it to WriteStoredMessage and then read the netmail directory back. The
 * numbering in the fixture's run object is shared by the writes of one test, so a test that needs
 * a second run must set it back before the next write. A Failure counts as true when something
 * went wrong, which is why success is asserted with ASSERT_FALSE.
 */
#include "netmail/stored_message.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "netmail/requests.h"
#include "platform/files.h"
#include "support/netmail_fixture.h"

namespace dlward {
namespace {

using namespace std::string_literals;
using test::HexDump;
using test::ListDirectory;
using test::ReadFile;

// Offset of the ToName field: the sender's name fills bytes 0 to 35. Subject follows at 36 + 36 =
// 72 and the date text at 72 + 72 = 144.
constexpr std::size_t kToName = 36;

class StoredMessageTest : public test::NetmailTest {
 protected:
  // Uses EXPECT rather than ASSERT because GoogleTest's fatal assertions need a function returning
  // void. The configuration is read at the time of the call, and the body is replaced by one known
  // line so that the expected bytes stay short.
  StoredMessageRequest Notice() const {
    StoredMessageRequest notice;
    EXPECT_FALSE(SysopNoticeRequest(run.config, &notice));
    notice.body = "Line one\r";
    return notice;
  }

  std::string Written(const std::string& name) const { return ReadFile(netmail() / name); }
};

// The reference for the whole layout: a shifted or swapped field shows up here even if the other
// tests, which look at parts of a message, still pass.
TEST_F(StoredMessageTest, WritesTheSysopNoticeByteForByte) {
  std::string fileName;
  ASSERT_FALSE(
      WriteStoredMessage(run.settings, run.config, run.log, run.numbering, Notice(), &fileName));
  EXPECT_EQ(fileName, run.config.system.netmailDir + "1.MSG");
  ASSERT_EQ(ListDirectory(netmail()), "1.MSG\n");
  // The s suffix keeps the zero bytes, where a plain literal would end at the first one. Words are
  // low byte first: E8 03 is 0x03E8 = 1000, BA 09 is 0x09BA = 2490. The origin node comes after
  // the destination node, but the origin net before the destination net. The serial 65E9B470 is
  // 1709814896, the Unix time of the date text taken as UTC.
  const std::string expected = kBanner + std::string(22, '\0') +      // from: the banner
                               "SysOp"s + std::string(31, '\0') +     // to
                               "Notify"s + std::string(66, '\0') +    // subject
                               "07 Mar 24  12:34:56\0"s               // date text
                               "\x00\x00"s                            // times read
                               "\xE8\x03"s                            // destination node 1000
                               "\xE8\x03"s                            // origin node 1000
                               "\x00\x00"s                            // cost
                               "\xBA\x09"s                            // origin net 2490
                               "\xBA\x09"s                            // destination net 2490
                               "\x02\x00"s                            // destination zone 2
                               "\x02\x00"s                            // origin zone 2
                               "\x00\x00"s                            // destination point 0
                               "\x00\x00"s                            // origin point 0
                               "\x00\x00"s                            // reply-to
                               "\x01\x00"s                            // attribute: private
                               "\x00\x00"s                            // next reply
                               "\x01INTL 2:2490/1000 2:2490/1000\r"s  // the main address twice
                               "\x01MSGID: 2:2490/1000 65E9B470\r"s   // no FMPT, no TOPT
                               "Line one\r"s                          // the body
                               "\r"s                                  // the line the writer adds
                               "--- "s +
                               kBanner + "\r"s +  // tear line
                               "\0"s;             // end of text and file
  EXPECT_EQ(HexDump(Written("1.MSG")), HexDump(expected));
}

// The body may be empty, and the line the writer adds must still be there.
TEST_F(StoredMessageTest, EmptyBodyGivesOneEmptyLine) {
  StoredMessageRequest notice = Notice();
  notice.body.clear();
  ASSERT_FALSE(WriteStoredMessage(run.settings, run.config, run.log, run.numbering, notice));
  const std::string message = Written("1.MSG");
  // The last 22 bytes are 6 for the two returns and "--- ", 14 for the banner and 2 for the
  // closing return and zero. The first return ends the MSGID line, the second is the empty line
  // itself.
  EXPECT_EQ(message.substr(message.size() - 22), "\r\r--- "s + kBanner + "\r\0"s);
}

TEST_F(StoredMessageTest, NextNumberIsOneAboveTheHighest) {
  struct Case {
    std::vector<std::string> present;
    const char* next;
  };
  // What counts is the highest number a *.MSG name starts with, in either case of the extension:
  // 12ABC.MSG counts as 12 and so gives 13, while NOTE.MSG has no number and 99.TXT is no message.
  const Case cases[] = {
      {{}, "1.MSG"},
      {{"1.MSG", "2.MSG", "10.MSG"}, "11.MSG"},  // numeric, not alphabetical
      {{"1.MSG", "5.MSG"}, "6.MSG"},             // gaps are not reused
      {{"NOTE.MSG"}, "1.MSG"},
      {{"NOTE.MSG", "3.msg", "12ABC.MSG"}, "13.MSG"},
      {{"40000.MSG"}, "40001.MSG"},  // beyond 16 bits
      {{"7.MSG", "99.TXT", "DLWARD00.$$$"}, "8.MSG"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(netmail());
    std::filesystem::create_directories(netmail());
    // Left at the value of the case before, the count would go on from there: after the first case
    // the second would try 2, find it taken and settle on 3 instead of 11.
    run.numbering.lastMessageNumber = 0;  // each case is a run of its own
    std::string listing;
    for (const std::string& name : c.present) WriteOutside(netmail() / name, "old");
    std::string fileName;
    ASSERT_FALSE(
        WriteStoredMessage(run.settings, run.config, run.log, run.numbering, Notice(), &fileName))
        << c.next;
    EXPECT_EQ(fileName, run.config.system.netmailDir + c.next) << c.next;
    // Messages already present must keep their content, since a new one may never replace another.
    for (const std::string& name : c.present) {
      EXPECT_EQ(Written(name), "old") << c.next << " " << name;
    }
  }
}

// Readers keep the number in 32 bits: the last one is written, past it the
// run fails naming the message that holds the highest number.
TEST_F(StoredMessageTest, MessageNumbersStayWithinThirtyTwoBits) {
  // One below the highest number allowed, so exactly one more message fits: 4294967294 + 1 =
  // 4294967295, which is 2^32 - 1.
  WriteOutside(netmail() / "4294967294.MSG", "old");
  std::string fileName;
  ASSERT_FALSE(
      WriteStoredMessage(run.settings, run.config, run.log, run.numbering, Notice(), &fileName));
  EXPECT_EQ(fileName, run.config.system.netmailDir + "4294967295.MSG");
  // Here the limit is met through the number remembered from the write before; after the reset
  // below it is met through the directory. Both ways must give the same failure.
  const Failure next =
      WriteStoredMessage(run.settings, run.config, run.log, run.numbering, Notice(), &fileName);
  EXPECT_EQ(next.number, kOverflow);
  EXPECT_EQ(next.file, run.config.system.netmailDir + "4294967295.MSG");
  run.numbering.lastMessageNumber = 0;  // a new run finds the highest number taken
  EXPECT_EQ(WriteStoredMessage(run.settings, run.config, run.log, run.numbering, Notice()).number,
            kOverflow);
  // Neither refused write may leave a file, temporary or numbered.
  EXPECT_EQ(ListDirectory(netmail()), "4294967294.MSG\n4294967295.MSG\n");
}

// The directory gives 41 + 1 = 42 for the first message. The second would be 43, finds it taken
// and becomes 44. The third is 45, so what is remembered must be the number really used, not the
// one first tried.
TEST_F(StoredMessageTest, LaterMessagesOfARunFollowTheFirstWithoutASearch) {
  WriteOutside(netmail() / "41.MSG", "old");
  std::string first, second;
  ASSERT_FALSE(
      WriteStoredMessage(run.settings, run.config, run.log, run.numbering, Notice(), &first));
  WriteOutside(netmail() / "43.MSG", "taken by another program meanwhile");
  ASSERT_FALSE(
      WriteStoredMessage(run.settings, run.config, run.log, run.numbering, Notice(), &second));
  std::string third;
  ASSERT_FALSE(
      WriteStoredMessage(run.settings, run.config, run.log, run.numbering, Notice(), &third));
  EXPECT_EQ(first, run.config.system.netmailDir + "42.MSG");
  EXPECT_EQ(second, run.config.system.netmailDir + "44.MSG");
  EXPECT_EQ(third, run.config.system.netmailDir + "45.MSG");
  EXPECT_EQ(Written("43.MSG"), "taken by another program meanwhile");
}

// Looking up a number reserves nothing: 1 is free only at that moment, and the write that follows
// must end up at 2 with the other writer's file untouched.
TEST_F(StoredMessageTest, NumberTakenMeanwhileGivesWayToTheNext) {
  std::int64_t number = 0;
  ASSERT_FALSE(NextMessageNumber(run.config.system.netmailDir, &number));
  EXPECT_EQ(number, 1);
  // Another writer puts 1.MSG in place after the directory was looked at.
  test::WriteFile(netmail() / "1.MSG", "another writer's message");
  std::string fileName;
  ASSERT_FALSE(
      WriteStoredMessage(run.settings, run.config, run.log, run.numbering, Notice(), &fileName));
  EXPECT_EQ(fileName, run.config.system.netmailDir + "2.MSG");
  EXPECT_EQ(Written("1.MSG"), "another writer's message");
  EXPECT_EQ(ListDirectory(netmail()), "1.MSG\n2.MSG\n");
}

// A name of full length leaves no room for a closing zero, so the next field follows its last
// character directly. Neither name may be cut by one to make room for a terminator.
TEST_F(StoredMessageTest, NamesAtTheirLimitFillTheirFields) {
  StoredMessageRequest notice = Notice();
  notice.toName = std::string(36, 'T');
  notice.subject = std::string(72, 'S');
  ASSERT_FALSE(WriteStoredMessage(run.settings, run.config, run.log, run.numbering, notice));
  const std::string message = Written("1.MSG");
  EXPECT_EQ(message.substr(kToName, 36 + 72), notice.toName + notice.subject);
  EXPECT_EQ(message.substr(kToName + 36 + 72, 20), "07 Mar 24  12:34:56\0"s);
}

TEST_F(StoredMessageTest, NamesOverTheirLimitFailBeforeAnythingIsWritten) {
  struct Case {
    std::size_t toLength;
    std::size_t subjectLength;
  };
  // Each case goes one over a single limit and keeps the other name exactly at its own, so the
  // failure can come from that one check only.
  for (const Case& c : {Case{37, 72}, Case{36, 73}}) {
    StoredMessageRequest notice = Notice();
    notice.toName = std::string(c.toLength, 'T');
    notice.subject = std::string(c.subjectLength, 'S');
    const Failure failure =
        WriteStoredMessage(run.settings, run.config, run.log, run.numbering, notice);
    EXPECT_EQ(failure.number, kInvalidArgument) << c.toLength << "/" << c.subjectLength;
    // An empty directory shows that the lengths are checked before even a temporary file is made.
    EXPECT_EQ(ListDirectory(netmail()), "") << c.toLength << "/" << c.subjectLength;
  }
}

TEST_F(StoredMessageTest, MissingNetmailDirectoryFailsNamingIt) {
  // The closing separator is needed because file names are appended to this text as it stands.
  run.config.system.netmailDir = (temp / "gone").string() + "/";
  const Failure failure =
      WriteStoredMessage(run.settings, run.config, run.log, run.numbering, Notice());
  EXPECT_EQ(failure.number, kPathNotFound);
  // Without a directory to search there is no number yet, so the failure names the directory; in
  // the read-only case below the number is known and the failure names the message.
  EXPECT_EQ(failure.file, run.config.system.netmailDir);
}

TEST_F(StoredMessageTest, ReadOnlyNetmailDirectoryFailsNamingTheMessageAndLeavesNothing) {
  // Some users, such as root, can write despite the permissions, and then the failure under test
  // cannot be brought about.
  if (!MakeReadOnly(netmail())) GTEST_SKIP() << "this user writes into read-only directories";
  const Failure failure =
      WriteStoredMessage(run.settings, run.config, run.log, run.numbering, Notice());
  EXPECT_EQ(failure.number, kAccessError);
  EXPECT_EQ(failure.file, run.config.system.netmailDir + "1.MSG");
  EXPECT_EQ(ListDirectory(netmail()), "");
}

// A message is written under a temporary name the cached listing is told
// of only if it stays (its number taken meanwhile): whichever way it went,
// the listing holds the names on the disk and no other.
TEST_F(StoredMessageTest, TheCachedListingShowsTheMessagesAsTheDiskHoldsThem) {
  struct Case {
    const char* name;
    const char* takenMeanwhile;  // by another program, after the first message
    const char* onDisk;
  };
  // The last case matters on hosts that tell upper from lower case: 2.msg and 2.MSG could both
  // exist there, yet the number counts as taken in either spelling and the message becomes 3.MSG.
  const Case cases[] = {
      {"numbers free", nullptr, "1.MSG\n2.MSG\n"},
      {"the next number taken", "2.MSG", "1.MSG\n2.MSG\n3.MSG\n"},
      {"taken in another spelling", "2.msg", "1.MSG\n2.msg\n3.MSG\n"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(netmail());
    std::filesystem::create_directories(netmail());
    // The directory was just removed and made again behind the cache's back, so a listing kept
    // from the case before could still show its files.
    platform::ForgetDirectoryListings();
    // With the numbering carried over, the first message of the next case would not be 1.MSG.
    run.numbering = MessageNumbering{};
    ASSERT_FALSE(WriteStoredMessage(run.settings, run.config, run.log, run.numbering, Notice()))
        << c.name;
    if (c.takenMeanwhile != nullptr) WriteOutside(netmail() / c.takenMeanwhile, "theirs");
    ASSERT_FALSE(WriteStoredMessage(run.settings, run.config, run.log, run.numbering, Notice()))
        << c.name;
    EXPECT_EQ(ListDirectory(netmail()), c.onDisk) << c.name;
    std::vector<std::string> names;
    platform::FindNames(run.config.system.netmailDir + "*.*", &names);
    // Sorted, with one name per line, to match the form of the expected text whatever order the
    // search returns.
    std::sort(names.begin(), names.end());
    std::string listed;
    for (const std::string& name : names) listed += name + "\n";
    EXPECT_EQ(listed, c.onDisk) << c.name;
    // A temporary name the listing still held would be how this spelling
    // resolves, though nothing has that name.
    std::string hostPath;
    ASSERT_FALSE(platform::ResolvePath(run.config.system.netmailDir + "dlward00.$$$", &hostPath));
    EXPECT_EQ(hostPath, (netmail() / "dlward00.$$$").string()) << c.name;
  }
}

// An entry with an empty address and a table without entries must both be refused. The entry is
// emptied first, because after clear() there is no element 0 to write to.
TEST_F(StoredMessageTest, VacantMainAddressCannotMakeANotice) {
  run.config.akaTable[0].address = "";
  StoredMessageRequest notice;
  EXPECT_EQ(SysopNoticeRequest(run.config, &notice).number, kInvalidArgument);
  run.config.akaTable.clear();
  EXPECT_EQ(SysopNoticeRequest(run.config, &notice).number, kInvalidArgument);
}

}  // namespace
}  // namespace dlward
