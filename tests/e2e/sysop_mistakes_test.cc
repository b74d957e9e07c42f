// The mistakes of a sysop's first week, end to end: long options in every
// spelling and misspelt ones, option values the run takes otherwise than
// meant, FE and DLWARD_DRIVES set wrong, a missing template, a failure at
// the end of the log, rehearsals on a hub the real run could not write, a
// second run before the inbound is tossed, and the night's summary.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/hub_fixture.h"
#include "support/temp_dir.h"

namespace dlward {
namespace {

namespace fs = std::filesystem;
using test::Log;
using test::ProcessResult;
using test::ReadFile;
using test::RunDlward;
using test::WriteFile;

// Every file and directory below `root` with its contents.
std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(entry.path(), root).string();
    tree[name] = entry.is_regular_file() ? ReadFile(entry.path()) : "<dir>";
  }
  return tree;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

constexpr int kOverdue = 100;  // active, an 11-day-old bundle, passive after 10 days
constexpr int kDue = 101;      // paused, its mail 60 days old: AutoDel with -K3 deletes it
constexpr int kPending = 102;  // paused, its mail 20 days old: 11 days to go with -K3

class SysopMistakesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ConfigLayout layout;
    layout.addresses = {{"2:240/1.0"}};
    layout.nodes = {test::HubDownlink(kOverdue, 10, "Gone Away"),
                    test::HubDownlink(kDue, 10, "Long Gone"),
                    test::HubDownlink(kPending, 10, "Soon Gone")};
    layout.nodes[1].passive = true;
    layout.nodes[2].passive = true;
    test::WriteConfiguration(hub, layout);
    test::WriteWaitingBundle(hub, kOverdue, 11);
    test::WritePausedMail(hub, kDue, {.age = 60});
    test::WritePausedMail(hub, kPending, {.age = 20, .truncatedAge = 19});
  }

  void WriteTemplate() { WriteFile(hub.start() / "DLWARD.DWT", "Hello $n$\r\n"); }

  // The program runs as another user, so that directories made read-only
  // are read-only to it; what it must write stays open to it.
  ProcessResult RunAsOther(std::vector<std::string> arguments) {
    fs::permissions(dir.path, fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::add);
    for (const fs::path& open : {hub.drive, hub.drive / "fido", hub.start()}) {
      fs::permissions(open, fs::perms::all);
    }
    test::ProcessCommand command = test::DlwardCommand(hub, std::move(arguments));
    command.unprivileged = true;
    return test::RunProcess(command);
  }

  test::TempDir dir;
  const test::Hub hub = test::MakeHub(dir / "c");
};

// A word that spells a long option after "--", "-" or "/" in any case is
// that option; one that looks like a misspelt long option is a usage error.
// Neither ever becomes marks: /dry-run holds -D, which unsubscribes all.
TEST_F(SysopMistakesTest, LongOptionsInEverySpellingLeaveTheHubAsItWas) {
  const auto before = Tree(dir.path);
  const struct {
    std::vector<std::string> arguments;
    int exitCode;
    const char* outPart;  // in standard output
    const char* errPart;  // in standard error
  } cases[] = {
      {{"/dry-run", "-LSINP", "-K3"}, 0, "Would delete: C:\\FIDO\\OUT\\00F00065.MO0", ""},
      {{"-LSINP", "-K3", "-DRY-RUN"}, 0, "Dry run: nothing on disk is changed", ""},
      {{"--Dry-Run", "-K3"}, 0, "Would write : packet", ""},
      {{"/status", "-K3"}, 0, "Gone Away", ""},
      {{"-STATUS=json", "-K3"}, 0, "\"downlinks\"", ""},
      {{"/help", "-LSINP", "-K3"}, 0, "Usage: dlward [options]", ""},
      {{"--HELP"}, 0, "Usage: dlward [options]", ""},
      {{"-Help"}, 0, "Usage: dlward [options]", ""},
      {{"--Version"}, 0, "dlward 0.35", ""},
      {{"/VERSION", "-K3"}, 0, "dlward 0.35", ""},
      {{"/dry-runn", "-LSINP", "-K3"}, 10, "", "unknown option \"/dry-runn\""},
      {{"-stat-us", "-K3"}, 10, "", "unknown option \"-stat-us\""},
      {{"/dryrun", "-K3", "-D"}, 10, "", "unknown option \"/dryrun\""},
      {{"-K3", "/statsu"}, 10, "", "unknown option \"/statsu\""},
      {{"--dry-runs"}, 10, "", "unknown option \"--dry-runs\""},
  };
  for (const auto& c : cases) {
    const ProcessResult result = RunDlward(hub, c.arguments);
    const std::string name = c.arguments.front() + " " + c.arguments.back();
    EXPECT_EQ(result.exitCode, c.exitCode) << name << "\n" << result.err;
    EXPECT_TRUE(Contains(result.out, c.outPart)) << name << "\n" << result.out;
    EXPECT_TRUE(Contains(result.err, c.errPart)) << name << "\n" << result.err;
    EXPECT_EQ(Tree(dir.path), before) << name;
  }
}

// Each value the run takes otherwise than perhaps meant gets one warning
// line, on standard error and in the log, saying what the run does.
TEST_F(SysopMistakesTest, OptionValueMistakesAreWarnedAboutOnScreenAndInTheLog) {
  const std::string autoDelOff = "\": AutoDel is off: -K needs a number of 1 or more, as in -K3";
  const struct {
    std::vector<std::string> arguments;
    std::string warning;
  } cases[] = {
      {{"-LP", "-K"}, "Warning: \"-K" + autoDelOff},
      {{"-LP", "-Kx"}, "Warning: \"-KX" + autoDelOff},
      {{"-LP", "-K0"}, "Warning: \"-K0" + autoDelOff},
      {{"-LP", "-K-5"}, "Warning: \"-K-5" + autoDelOff},
      {{"-LP", "-K99999999999999999999"},
       "Warning: \"-K99999999999999999999\": AutoDel counts with -K32767, the largest factor"},
      {{"-LP", "-K2.5"}, "Warning: \"-K2.5\": read as -K2"},
      {{"-LP", "-P"},
       "Warning: \"-P\": every overdue downlink is paused, whatever waits: -P needs a number "
       "of kbytes above 0, as in -P100"},
      {{"-LP", "-P100KB"}, "Warning: \"-P100KB\": read as -P100 (kbytes)"},
      {{"-LP", "-G"},
       "Warning: \"-G\" without group letters: no downlink is processed; name the groups, as "
       "in -GAB"},
      {{"-LP", "-G7"},
       "Warning: \"-G7\": \"7\" is no group letter (A-Z, 1-6) and selects no "
       "downlink"},
      {{"-LP", "-Gz"}, "Warning: \"-GZ\": no downlink of the configuration is in group Z"},
      {{"-K3", "-X"},
       "Warning: \"-X\" is passed over without -L: overdue downlinks are paused whatever their "
       "export mode"},
      {{"-LP", "-FFileFix"},
       "Warning: \"-FFILEFIX\" is passed over: -F needs a command in parentheses, as in "
       "-FFileFix(PASSIVE)"},
      {{"-LP", "-FFileFix(PASSIVE"},
       "Warning: \"-FFILEFIX(PASSIVE\" is passed over: -F needs a command in parentheses, as "
       "in -FFileFix(PASSIVE)"},
      {{"-LP", "-F(PASSIVE)"},
       "Warning: \"-F(PASSIVE)\": no file manager named, the request goes to an empty name; "
       "write it as -FFileFix(PASSIVE)"},
      {{"-LP", "-FFileFix(%PASSIVE)"},
       "Warning: \"-FFILEFIX(%PASSIVE)\": the \"%\" is added by dlward; \"%PASSIVE\" is sent "
       "as written"},
  };
  WriteTemplate();
  for (const auto& c : cases) {
    const ProcessResult result = RunDlward(hub, c.arguments);
    const std::string name = c.arguments.back();
    EXPECT_EQ(result.exitCode, 0) << name << "\n" << result.err;
    EXPECT_EQ(result.err, c.warning + "\n") << name;
    EXPECT_TRUE(Contains(Log(hub), "\r\n" + c.warning + "\r\n")) << name << "\n" << Log(hub);
    EXPECT_TRUE(Contains(result.out, "1 warning;")) << name << "\n" << result.out;
    if (name == "-FFileFix(%PASSIVE)") {
      std::string packets;
      for (const auto& entry : fs::directory_iterator(hub.inbound())) {
        packets += ReadFile(entry.path());
      }
      EXPECT_TRUE(Contains(packets, std::string("\r%PASSIVE\r", 10))) << name;
      EXPECT_FALSE(Contains(packets, "%%")) << name;
    }
    fs::remove_all(hub.inbound());
    fs::create_directories(hub.inbound());
    fs::remove_all(hub.netmail());
    fs::create_directories(hub.netmail());
    fs::remove(hub.start() / "DLWARD.LOG");
  }
}

// "Can't find" names the host path tried, how drives are mapped, what of
// DLWARD_DRIVES is ignored and why, and an unset FE; blanks around FE are
// a slip, not part of the name.
TEST_F(SysopMistakesTest, ConfigurationNotFoundSaysHowToMendIt) {
  const std::string drive = hub.drive.string();
  const std::string missing = (dir / "missing").string();
  const struct {
    std::vector<std::string> env;
    std::vector<std::string> errParts;
  } cases[] = {
      {{"DLWARD_DRIVES=C=" + drive},
       {"Can't find FASTECHO.CFG !\n",
        "Host path      : " + (hub.start() / "FASTECHO.CFG").string() + "\n",
        "FE             : not set, so FASTECHO.CFG is looked for in the current directory"}},
      {{"FE=C:\\FE"},
       {"Can't find C:\\FE\\FASTECHO.CFG !\n", "Host path      : none, its drive is not mapped\n",
        "Drives         : DLWARD_DRIVES is not set, so no drive letter is mapped"}},
      {{"FE=C:\\FE", "DLWARD_DRIVES=C=" + dir.path.string()},
       {"Host path      : " + (dir / "FE" / "FASTECHO.CFG").string() + "\n",
        "Drives         : drives are mapped by DLWARD_DRIVES=C=" + dir.path.string()}},
      {{"FE=C:\\FE", "DLWARD_DRIVES=C:" + drive},
       {"DLWARD_DRIVES  : \"C:" + drive +
        "\" is ignored: a drive is mapped as LETTER=directory, not with \":\"\n"}},
      {{"FE=C:\\FE", "DLWARD_DRIVES=C = " + drive},
       {"DLWARD_DRIVES  : \"C = " + drive +
        "\" is ignored: blanks or more than one letter before \"=\"\n"}},
      {{"FE=C:\\FE", "DLWARD_DRIVES=" + drive},
       {"DLWARD_DRIVES  : \"" + drive + "\" is ignored: no \"=\": an entry is LETTER=directory\n"}},
      {{"FE=C:\\FE", "DLWARD_DRIVES=C=" + missing},
       {"Host path      : " + missing + "/FE/FASTECHO.CFG\n",
        "DLWARD_DRIVES  : \"C=" + missing + "\": no such directory on this host\n"}},
  };
  for (const auto& c : cases) {
    test::ProcessCommand command = test::DlwardCommand(hub, {"-LP"});
    command.environment = c.env;
    const ProcessResult result = test::RunProcess(command);
    const std::string name = c.env.back();
    EXPECT_EQ(result.exitCode, 1) << name << "\n" << result.err;
    for (const std::string& part : c.errParts) {
      EXPECT_TRUE(Contains(result.err, part)) << name << "\n" << part << "\n" << result.err;
      std::string logPart = part;
      if (logPart.ends_with("\n")) logPart.insert(logPart.size() - 1, "\r");
      EXPECT_TRUE(Contains(Log(hub), logPart)) << name << "\n" << Log(hub);
    }
    EXPECT_TRUE(result.err.ends_with("ErrorCode 1\n")) << name;
    fs::remove(hub.start() / "DLWARD.LOG");
  }

  test::ProcessCommand blanks = test::DlwardCommand(hub, {"-LSP"});
  blanks.environment = {"FE= C:\\FE ", "DLWARD_DRIVES=C=" + drive};
  const ProcessResult trimmed = test::RunProcess(blanks);
  EXPECT_EQ(trimmed.exitCode, 0) << trimmed.err;
  EXPECT_TRUE(Contains(Log(hub), "Environment: C:\\FE\r\n")) << Log(hub);
}

// Without DLWARD.DWT no notification and no dummy attach are written, so
// AutoDel can never count down: every kind of run says so, once.
TEST_F(SysopMistakesTest, AMissingTemplateIsNamedByEveryRun) {
  const std::string warning =
      "Warning: no notification template C:\\DLWARD\\DLWARD.DWT (host path " +
      test::HostPathOf(hub.start() / "DLWARD.DWT") + "): a downlink paused gets no notification";
  const std::string withAutoDel =
      warning +
      " and no dummy attach (so AutoDel never counts down for it), and the sysop gets "
      "no notice\n";
  const ProcessResult full = RunDlward(hub, {"-LP", "-K3"});
  EXPECT_EQ(full.err, withAutoDel);
  EXPECT_TRUE(Contains(Log(hub), "\r\n" + withAutoDel.substr(0, withAutoDel.size() - 1) + "\r\n"));
  const ProcessResult withoutAutoDel = RunDlward(hub, {"-LS"});
  EXPECT_EQ(withoutAutoDel.err, warning + ", and the sysop gets no notice\n");
  const ProcessResult testRun = RunDlward(hub, {"-T"});
  EXPECT_EQ(testRun.err, withAutoDel);
  EXPECT_TRUE(Contains(ReadFile(hub.start() / "DLW_TEST.LOG"), warning));
  const ProcessResult status = RunDlward(hub, {"--status", "-K3"});
  EXPECT_EQ(status.err, withAutoDel);

  WriteTemplate();
  EXPECT_EQ(RunDlward(hub, {"-T"}).err, "");
}

// The log of a night that failed ends with why: the failure's lines follow
// the last line written before it.
TEST_F(SysopMistakesTest, AFailureEndsTheLogWithItsLines) {
  fs::permissions(hub.inbound(), fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
  fs::permissions(hub.out(), fs::perms::all);
  const ProcessResult result = RunAsOther({"-LP"});
  EXPECT_EQ(result.exitCode, 75) << result.err;
  const std::string log = Log(hub);
  const std::size_t at = log.rfind(
      "\r\nSystemError No.: 75 \r\nDOS-Error      : 0 \r\n"
      "Failed         : create C:\\FIDO\\INBOUND\\");
  ASSERT_NE(at, std::string::npos) << log;
  EXPECT_TRUE(log.substr(0, at).ends_with("Result     : Set PASSIVE")) << log;
  EXPECT_TRUE(log.ends_with("\r\nHost path      : " + hub.inbound().string() + "/" +
                            log.substr(log.size() - 14, 12) + "\r\n"))
      << log.substr(at);
}

// A rehearsal on a hub the real run could not write warns about each
// problem and ends with the failure number the real run would end with.
TEST_F(SysopMistakesTest, RehearsalsCheckWhatTheRealRunWouldWriteAndDelete) {
  // Node 101's flow file also names a bundle in a directory of its own.
  const fs::path files = hub.drive / "fido" / "files";
  WriteFile(files / "BIG.ZIP", test::ZipBundle(60));
  test::WritePausedMail(
      hub, kDue, {.age = 60, .rest = "^C:\\FIDO\\FILES\\BIG.ZIP\r\nC:\\DLWARD\\DLWARD.DMY\r\n"});
  WriteTemplate();
  const fs::perms readOnly = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec;
  const struct {
    fs::path directory;
    std::string warning;
  } cases[] = {
      {hub.out(),
       "Warning: the real run could not write into Main Outbound C:\\FIDO\\OUT (host "
       "path " +
           hub.out().string() + "): access denied; it would end with 75"},
      {hub.inbound(),
       "Warning: the real run could not write into InBound - Dir "
       "C:\\FIDO\\INBOUND\\ (host path " +
           hub.inbound().string() + "): access denied; it would end with 75"},
      {files, "Warning: the real run could not delete " + (files / "BIG.ZIP").string() +
                  ": access denied; it would end with 75"},
  };
  for (const auto& c : cases) {
    for (const fs::path& open : {hub.out(), hub.inbound(), hub.netmail(), files}) {
      fs::permissions(open, fs::perms::all);
    }
    fs::permissions(c.directory, readOnly);
    const auto before = Tree(dir.path);
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--dry-run", "-LP", "-K3"},
          std::vector<std::string>{"--status", "-K3"}}) {
      const ProcessResult result = RunAsOther(arguments);
      const std::string name = c.directory.filename().string() + " " + arguments[0];
      EXPECT_EQ(result.exitCode, 75) << name << "\n" << result.err;
      EXPECT_EQ(result.err, c.warning + "\n") << name;
      EXPECT_EQ(Tree(dir.path), before) << name;
    }
  }
  for (const fs::path& open : {hub.out(), hub.inbound(), files}) {
    fs::permissions(open, fs::perms::all);
  }
  EXPECT_EQ(RunAsOther({"--dry-run", "-LP", "-K3"}).exitCode, 0);
}

// Run twice before the mail processor has tossed the first run's requests,
// a downlink is asked to pause, and told, once.
TEST_F(SysopMistakesTest, ASecondRunBeforeTheTossWritesTheRequestsOnce) {
  WriteTemplate();
  const std::vector<std::string> nightly = {"-LP", "-D", "-FFileFix(PASSIVE)"};
  ASSERT_EQ(RunDlward(hub, nightly).exitCode, 0);
  const auto inbound = Tree(hub.inbound());
  const auto netmail = Tree(hub.netmail());
  ASSERT_EQ(inbound.size(), 4u);
  ASSERT_EQ(netmail.size(), 2u);
  fs::remove(hub.start() / "DLWARD.LOG");

  const ProcessResult again = RunDlward(hub, nightly);
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(Tree(hub.inbound()), inbound);
  EXPECT_EQ(Tree(hub.netmail()), netmail);
  EXPECT_TRUE(Contains(again.out, "Gone Away  2:240/100.0  Pause request waits\n")) << again.out;
  EXPECT_TRUE(Contains(again.out, " 0 paused,")) << again.out;
  const std::string log = Log(hub);
  EXPECT_TRUE(Contains(log, "Result     : Pause request waits\r\nWaiting    : pause request of "))
      << log;
  EXPECT_TRUE(Contains(log, " still waits in the inbound (C:\\FIDO\\INBOUND\\")) << log;

  // Once the processor has tossed them, the next night asks again; the
  // same request written by another program (its PID) is not ours.
  std::string foreign = inbound.begin()->second;
  const std::size_t pid = foreign.find("\x01PID: DLWard");
  ASSERT_NE(pid, std::string::npos);
  foreign.replace(pid + 6, 6, "Others");
  fs::remove_all(hub.inbound());
  fs::create_directories(hub.inbound());
  WriteFile(hub.inbound() / "FOREIGN0.PKT", foreign);
  EXPECT_EQ(RunDlward(hub, nightly).exitCode, 0);
  EXPECT_EQ(Tree(hub.inbound()).size(), 5u);
}

// The cron mail of a night: one line per downlink AutoDel emptied, and a
// summary after the last downlink.
TEST_F(SysopMistakesTest, ANightEndsWithItsSummary) {
  WriteTemplate();
  const ProcessResult result = RunDlward(hub, {"-LP", "-K3", "-Q"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(result.out.ends_with(
      "Processing NODE > Gone Away  2:240/100.0  Set PASSIVE\n"
      "Processing NODE > Long Gone  2:240/101.0  AutoDel: 4 files, 364 bytes deleted\n"
      "Processing NODE > Soon Gone  2:240/102.0  \n"
      "Night: 3 downlinks looked at, 1 paused, 1 counting down to AutoDel, 1 deleted (4 files, "
      "364 bytes), 1 warning; log " +
      test::HostPathOf(hub.start() / "DLWARD.LOG") + "\n"))
      << result.out;
}

}  // namespace
}  // namespace dlward
