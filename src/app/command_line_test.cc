/*
 * These tests hand command tails to ParseCommandLine, mostly row by row from tables, and compare
 * what comes out. The settings are an in-out argument: InitSettings makes them, the parser fills
 * them from the tail, and what to do next comes back separately in the CommandLineResult. Tests of
 * the settings alone go through Parse; those that need the action or the unused words keep the
 * result too. OptionValueNumber is tested directly.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

namespace dlward {
namespace {

// Drops the CommandLineResult, so a usage error or a request for help does not fail a test here by
// itself.
RunSettings Parse(const char* tail) {
  RunSettings settings = InitSettings("", "C:\\DLWARD.DMY");
  ParseCommandLine(settings, tail);
  return settings;
}

// The mask a bare -G gives; letters and digits named after -G clear bits in it. Without -G the
// mask is 0.
constexpr std::uint32_t kAll = 0xFFFFFFFFu;
// Groups count down from bit 31: A is 31, L, eleven further on, is 31 - 11 = 20, Z is 6 and the
// digit 1 is 5. `bit` must stay within 0 to 31, or the shift is undefined.
constexpr std::uint32_t Bit(int bit) { return 1u << bit; }

TEST(ParseCommandLine, SetsFlagsAndValues) {
  struct Case {
    const char* tail;
    // The bits of the marks are ORed, but -T overrides the rest: "-lsinp -t -k3" gives just 16 and
    // leaves the delete factor at 0.
    unsigned flags;
    // Takes the value of -I, letter case kept, when -L is given too. Without -L, or with nothing
    // glued to -I, the default name stays.
    const char* logName;
    // Rounded with halves going to the even number (2.5 gives 2, 3.5 gives 4) and held within 16
    // bits, so 99999 becomes 32767. Flag 128 needs a factor above 0: -K-3 stores -3 but sets no
    // flag.
    int deleteFactor;
    float minPacketKb;
    std::uint32_t groupMask;
    // A mark inside the value still counts: -GA-LP keeps "A-LP" here, clears the bits of A, L and
    // P, and also sets flag 8 through its -LP.
    const char* procGroups;
    const char* fileMgrName;
    // The text in the first pair of parentheses, with a % put in front unless it has one; empty
    // parentheses give a lone %. With no ")" behind the "(", as in -FFM(PASSIVE or -FFM)X(, the
    // whole mark is ignored.
    const char* fileMgrCmd;
  } cases[] = {
      {"/lsinp -K3 -gab -ffilemgr(passive)", 1 | 2 | 4 | 8 | 128 | 64, "DLWARD.LOG", 3, 0,
       kAll & ~Bit(31) & ~Bit(30), "AB", "FILEMGR", "%PASSIVE"},
      {"", 0, "DLWARD.LOG", 0, 0, 0, "", "", ""},
      {"  \t ", 0, "DLWARD.LOG", 0, 0, 0, "", "", ""},
      {"-ID:\\A-T.LOG -LSP", 1 | 8, "D:\\A-T.LOG", 0, 0, 0, "", "", ""},
      {"-lsinp -t -k3", 16, "DLW_TEST.LOG", 0, 0, 0, "", "", ""},
      {"-IRUN.LOG -X", 0, "DLWARD.LOG", 0, 0, 0, "", "", ""},
      {"-L SINP", 0, "DLWARD.LOG", 0, 0, 0, "", "", ""},
      {"-LP -ID:/LOGS/RUN.LOG", 8, "D:/LOGS/RUN.LOG", 0, 0, 0, "", "", ""},
      {"-LP -Ia/x.log", 8, "a/x.log", 0, 0, 0, "", "", ""},
      {"-LP -I/tmp/dlward.log", 8, "/tmp/dlward.log", 0, 0, 0, "", "", ""},
      {"-LP-I/var/log/Run.Log -K3", 8 | 128, "/var/log/Run.Log", 3, 0, 0, "", "", ""},
      {"--dry-run -LS", 1, "DLWARD.LOG", 0, 0, 0, "", "", ""},
      {"-LKG -I", 32 | 1024, "DLWARD.LOG", 0, 0, 0, "", "", ""},
      {"-LQZ", 0, "DLWARD.LOG", 0, 0, 0, "", "", ""},
      {"-K2.5", 128, "DLWARD.LOG", 2, 0, 0, "", "", ""},
      {"-K3.5", 128, "DLWARD.LOG", 4, 0, 0, "", "", ""},
      {"-K0", 0, "DLWARD.LOG", 0, 0, 0, "", "", ""},
      {"-KX", 0, "DLWARD.LOG", 0, 0, 0, "", "", ""},
      {"-K-3", 0, "DLWARD.LOG", -3, 0, 0, "", "", ""},
      {"-K99999", 128, "DLWARD.LOG", 32767, 0, 0, "", "", ""},
      {"-K-99999", 0, "DLWARD.LOG", -32768, 0, 0, "", "", ""},
      {"-P0.5", 256, "DLWARD.LOG", 0, 0.5f, 0, "", "", ""},
      {"-P100KB", 256, "DLWARD.LOG", 0, 100, 0, "", "", ""},
      {"-P.", 0, "DLWARD.LOG", 0, 0, 0, "", "", ""},
      {"-P1E99", 256, "DLWARD.LOG", 0, 3.4028235e38f, 0, "", "", ""},
      {"-D", 512, "DLWARD.LOG", 0, 0, 0, "", "", ""},
      {"-G", 0, "DLWARD.LOG", 0, 0, kAll, "", "", ""},
      {"-G1Z!", 0, "DLWARD.LOG", 0, 0, kAll & ~Bit(5) & ~Bit(6), "1Z!", "", ""},
      {"-GA-LP", 8, "DLWARD.LOG", 0, 0, kAll & ~Bit(31) & ~Bit(20) & ~Bit(16), "A-LP", "", ""},
      {"-FFM()", 64, "DLWARD.LOG", 0, 0, 0, "", "FM", "%"},
      {"-FFM(PASSIVE", 0, "DLWARD.LOG", 0, 0, 0, "", "", ""},
      {"-FFM)X(", 0, "DLWARD.LOG", 0, 0, 0, "", "", ""},
      {"-FFileFix(%pause)x(y)", 64, "DLWARD.LOG", 0, 0, 0, "", "FILEFIX", "%PAUSE"},
  };
  for (const auto& c : cases) {
    const RunSettings s = Parse(c.tail);
    EXPECT_EQ(s.flags, c.flags) << c.tail;
    EXPECT_EQ(s.logName, c.logName) << c.tail;
    EXPECT_EQ(s.deleteFactor, c.deleteFactor) << c.tail;
    EXPECT_FLOAT_EQ(s.minPacketKb, c.minPacketKb) << c.tail;
    EXPECT_EQ(s.groupMask, c.groupMask) << c.tail;
    EXPECT_EQ(s.procGroups, c.procGroups) << c.tail;
    EXPECT_EQ(s.fileMgrName, c.fileMgrName) << c.tail;
    EXPECT_EQ(s.fileMgrPassiveCmd, c.fileMgrCmd) << c.tail;
  }
}

// The long options of the read-only modes are whole words, taken off before
// the marks are searched: "--dry-run" holds "-D" and "-R", "--status" "-S".
TEST(ParseCommandLine, TakesTheReadOnlyModesOffTheTail) {
  const struct {
    const char* tail;
    bool dryRun;
    StatusReport status;
    unsigned flags;
    // What is left for the marks, in upper case and without the gap the long option leaves. Glued
    // to a mark, a long option is no word of its own: -LP--dry-run stays whole, and its letters
    // give P (8), N (4) and -D (512).
    const char* cmdLine;
  } cases[] = {
      {"--dry-run", true, StatusReport::kNone, 0, ""},
      {"-LP --dry-run -K3", true, StatusReport::kNone, 8 | 128, "-LP -K3"},
      {"--status -K3", false, StatusReport::kText, 128, "-K3"},
      {"-K3 --status=json", false, StatusReport::kJson, 128, "-K3"},
      {"-LP--dry-run", false, StatusReport::kNone, 8 | 4 | 512, "-LP--DRY-RUN"},
  };
  for (const auto& c : cases) {
    const RunSettings s = Parse(c.tail);
    EXPECT_EQ(s.dryRun, c.dryRun) << c.tail;
    EXPECT_EQ(s.statusReport, c.status) << c.tail;
    EXPECT_EQ(s.flags, c.flags) << c.tail;
    EXPECT_EQ(s.cmdLine, c.cmdLine) << c.tail;
  }
}

TEST(ParseCommandLine, UpperCasesCodePage437Letters) {
  // In code page 437 the bytes 0x84 and 0x94 are small a and o with umlaut, their capitals 0x8E
  // and 0x99. Upper-casing limited to ASCII would leave them unchanged.
  const RunSettings s = Parse("-F\x84rger(\x94l) -L");
  EXPECT_EQ(s.fileMgrName,
            "\x8E"
            "RGER");
  EXPECT_EQ(s.fileMgrPassiveCmd, "%\x99L");
}

// An exponent counts only when digits follow: "1E+" stops at 1, while "0.25E-1" is 0.025. Digits
// on one side of the point are enough.
TEST(OptionValueNumber, ReadsTheLongestNumberAtTheStart) {
  const struct {
    const char* text;
    double value;
  } cases[] = {{"3", 3},     {"2.5", 2.5}, {"-1.5X", -1.5}, {".5", 0.5},       {"5.", 5},
               {"1E2", 100}, {"1E", 1},    {"1E+", 1},      {"X3", 0},         {"", 0},
               {"-", 0},     {"+7", 7},    {"12ab", 12},    {"0.25E-1", 0.025}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(OptionValueNumber(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace dlward

namespace dlward {
namespace {

// Long options and help aliases are whole words; their letters never form
// marks, and the first unknown one makes the line a usage error.
TEST(ParseCommandLine, LongOptionsComeFirst) {
  const struct {
    // Known long options also work with a single "-" or "/" and in either case. The help letter
    // must stand alone: -h asks for help, -hx does not.
    const char* tail;
    // An unknown long option outranks help, even when help comes first: "--help --bogus" is a
    // usage error.
    CommandAction action;
    const char* badWord;
    bool dryRun;
    StatusReport status;
  } cases[] = {
      {"--help", CommandAction::kShowHelp, "", false, StatusReport::kNone},
      {"-LSINP -h", CommandAction::kShowHelp, "", false, StatusReport::kNone},
      {"/?", CommandAction::kShowHelp, "", false, StatusReport::kNone},
      {"-? --version", CommandAction::kShowHelp, "", false, StatusReport::kNone},
      {"--version", CommandAction::kShowVersion, "", false, StatusReport::kNone},
      {"--dry-run", CommandAction::kRun, "", true, StatusReport::kNone},
      {"--status", CommandAction::kRun, "", false, StatusReport::kText},
      {"--status=json -K3", CommandAction::kRun, "", false, StatusReport::kJson},
      {"--help --bogus", CommandAction::kUsageError, "--bogus", false, StatusReport::kNone},
      {"-LP --DRY-RUN", CommandAction::kRun, "", true, StatusReport::kNone},
      {"/dry-run -LSINP -K3", CommandAction::kRun, "", true, StatusReport::kNone},
      {"-Dry-Run", CommandAction::kRun, "", true, StatusReport::kNone},
      {"/STATUS", CommandAction::kRun, "", false, StatusReport::kText},
      {"-status=JSON", CommandAction::kRun, "", false, StatusReport::kJson},
      {"/help -K3", CommandAction::kShowHelp, "", false, StatusReport::kNone},
      {"--HELP", CommandAction::kShowHelp, "", false, StatusReport::kNone},
      {"-Version", CommandAction::kShowVersion, "", false, StatusReport::kNone},
      {"/dry-runn -LSINP", CommandAction::kUsageError, "/dry-runn", false, StatusReport::kNone},
      {"-stat-us", CommandAction::kUsageError, "-stat-us", false, StatusReport::kNone},
      {"/dryrun", CommandAction::kUsageError, "/dryrun", false, StatusReport::kNone},
      {"-verison", CommandAction::kUsageError, "-verison", false, StatusReport::kNone},
      {"/hlep", CommandAction::kUsageError, "/hlep", false, StatusReport::kNone},
      {"-log-off", CommandAction::kUsageError, "-log-off", false, StatusReport::kNone},
      {"--", CommandAction::kUsageError, "--", false, StatusReport::kNone},
      {"--status=xml", CommandAction::kUsageError, "--status=xml", false, StatusReport::kNone},
      {"-hx", CommandAction::kRun, "", false, StatusReport::kNone},
      // Marks and values that only resemble long options stay what they are.
      {"-GA-LP -LSINP-K3 -Ffile-fix(pause) -I/var/log/dry-run.log", CommandAction::kRun, "", false,
       StatusReport::kNone},
      {"-LSIP -K3 -D -X -P100", CommandAction::kRun, "", false, StatusReport::kNone},
      {"-LSINP-Ilog-file", CommandAction::kRun, "", false, StatusReport::kNone},
  };
  for (const auto& c : cases) {
    // Fresh settings for each row, since a dryRun left over from one row would spoil the next.
    RunSettings s = InitSettings("", "C:\\DLWARD.DMY");
    const CommandLineResult result = ParseCommandLine(s, c.tail);
    EXPECT_EQ(result.action, c.action) << c.tail;
    EXPECT_EQ(result.badWord, c.badWord) << c.tail;
    EXPECT_EQ(s.dryRun, c.dryRun) << c.tail;
    EXPECT_EQ(s.statusReport, c.status) << c.tail;
    // Limited to dry runs because -D as a mark of its own is valid, as in "-LSIP -K3 -D".
    if (c.action == CommandAction::kRun && s.dryRun) {
      EXPECT_EQ(s.flags & kUnlinkAll, 0) << c.tail << ": the D of dry-run is no mark";
    }
  }
}

// The metrics file's name is a long option's value: its letters are never
// marks, and a name is required.
TEST(ParseCommandLine, TakesTheMetricsFileAsWritten) {
  const struct {
    const char* tail;
    CommandAction action;
    const char* file;
    unsigned flags;
  } cases[] = {
      {"-K3 --metrics=/var/lib/node-exporter/Dl-Ward.prom", CommandAction::kRun,
       "/var/lib/node-exporter/Dl-Ward.prom", 128},
      {"--metrics=C:\\METRICS\\DLWARD.PROM --status", CommandAction::kRun,
       "C:\\METRICS\\DLWARD.PROM", 0},
      {"--metrics=", CommandAction::kUsageError, "", 0},
      {"--metrics", CommandAction::kUsageError, "", 0},
  };
  for (const auto& c : cases) {
    RunSettings s = InitSettings("", "C:\\DLWARD.DMY");
    const CommandLineResult result = ParseCommandLine(s, c.tail);
    EXPECT_EQ(result.action, c.action) << c.tail;
    EXPECT_EQ(s.metricsFile, c.file) << c.tail;
    EXPECT_EQ(s.flags, c.flags) << c.tail;
    // Holds for the usage errors too: a long option without its file name is reported through the
    // action, not a second time as an unused word.
    EXPECT_TRUE(result.unusedWords.empty()) << c.tail;
  }
}

TEST(ParseCommandLine, NamesTheWordsNoMarkUses) {
  const struct {
    const char* tail;
    // A word counts as used once a mark claims it, even if it changes nothing: -LSINP beside -T is
    // not listed. Of a repeated mark the first counts, so "-K3 -K5" lists -K5.
    std::vector<std::string> unused;
  } cases[] = {
      {"-LSINP -K3 -G A", {"A"}}, {"-Q -LP", {"-Q"}},         {"-L SINP", {"SINP"}},
      {"-K3 -K5", {"-K5"}},       {"- / -x", {"-", "/"}},     {"-GA-LP", {}},
      {"-X -I/tmp/x.log", {}},    {"-T -LSINP foo", {"foo"}}, {"\xE4\xF6 -D", {"\xE4\xF6"}},
  };
  for (const auto& c : cases) {
    RunSettings s = InitSettings("", "C:\\DLWARD.DMY");
    EXPECT_EQ(ParseCommandLine(s, c.tail).unusedWords, c.unused) << c.tail;
  }
}

}  // namespace
}  // namespace dlward
