// The program as a Unix operator meets it: --help and --version, usage
// errors, -I with a host path, warnings about words no option uses, the
// directory check before the node loop, lower-case bundle names, and the
// README's cron line run by /bin/sh. The real binary on a hub built on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "run/settings.h"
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
using test::ZipBundle;

// Every file and directory below `root` with its contents: two snapshots
// are equal only when nothing was created, changed or removed.
std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(entry.path(), root).string();
    tree[name] = entry.is_regular_file() ? ReadFile(entry.path()) : "<dir>";
  }
  return tree;
}

// A tree without the inbound and without `log`.
std::map<std::string, std::string> Others(std::map<std::string, std::string> tree,
                                          const fs::path& log) {
  // The packet goes to the inbound, and its MSGID serial is kept in the
  // start directory; nothing else is written.
  std::erase_if(tree, [&](const auto& entry) {
    return entry.first.starts_with("c/fido/inbound/") || entry.first == "c/dlward/DLWARD.SEQ" ||
           fs::path(entry.first) == log;
  });
  return tree;
}

class UnixHostTest : public ::testing::Test {
 protected:
  // Node 2:240/100 (passive after 10 days) has an 11-day-old bundle waiting.
  void SetUp() override {
    WriteHub(test::ConfigLayout{});
    test::WriteWaitingBundle(hub, 100, 11);
  }

  void WriteHub(test::ConfigLayout layout) {
    layout.addresses = {{"2:240/1.0"}};
    layout.nodes = {{.address = "2:240/100.0", .passiveAfterDays = 10, .name = "Gone Away"}};
    test::WriteConfiguration(hub, layout);
  }

  test::TempDir dir;
  const test::Hub hub = test::MakeHub(dir / "c");
};

TEST_F(UnixHostTest, HelpVersionAndUsageErrorsLeaveTheHubAsItWas) {
  const auto before = Tree(dir.path);
  const std::string versionLine = std::string("dlward ") + kVersion + "\n";
  const struct {
    std::vector<std::string> arguments;
    int exitCode;
    const char* outStart;  // what standard output begins with
    const char* err;
  } cases[] = {
      {{"--help"}, 0, "Usage: dlward [options]\n", ""},
      {{"-h"}, 0, "Usage: dlward [options]\n", ""},
      {{"/h"}, 0, "Usage: dlward [options]\n", ""},
      {{"-?"}, 0, "Usage: dlward [options]\n", ""},
      {{"/?"}, 0, "Usage: dlward [options]\n", ""},
      {{"-LSINP", "-K3", "--help"}, 0, "Usage: dlward [options]\n", ""},
      {{"--version"}, 0, versionLine.c_str(), ""},
      {{"--bogus"},
       10,
       "",
       "dlward: unknown option \"--bogus\"; dlward --help lists the options\n"},
      {{"-LSINP", "--help", "--DRY"},
       10,
       "",
       "dlward: unknown option \"--DRY\"; dlward --help lists the options\n"},
      {{"--"}, 10, "", "dlward: unknown option \"--\"; dlward --help lists the options\n"},
      {{"--dry-runs"},
       10,
       "",
       "dlward: unknown option \"--dry-runs\"; dlward --help lists the options\n"},
      {{"--status=xml"},
       10,
       "",
       "dlward: unknown option \"--status=xml\"; dlward --help lists the options\n"},
  };
  for (const auto& c : cases) {
    const ProcessResult result = RunDlward(hub, c.arguments);
    const std::string words = c.arguments.back();
    EXPECT_EQ(result.exitCode, c.exitCode) << words << "\n" << result.err;
    EXPECT_TRUE(result.out.starts_with(c.outStart)) << words << "\n" << result.out;
    EXPECT_EQ(result.err, c.err) << words;
    EXPECT_EQ(Tree(dir.path), before) << words;
  }
}

// Odd command lines end in order, never by a signal; a usage error names
// the word and leaves everything as it was.
TEST_F(UnixHostTest, OddCommandLinesEndInOrder) {
  const std::string longWord(100000, 'L');
  const struct {
    std::vector<std::string> arguments;
    int exitCode;
  } cases[] = {
      {{""}, 0},
      {{"", " ", "\t"}, 0},
      {{"-"}, 0},
      {{"/"}, 0},
      {{"-L" + longWord}, 0},
      {{"-I" + longWord, "-LP"}, 64},
      {{"\xFF\x81\xE4", "-K3", "-K3"}, 0},
      {{"--" + longWord}, 10},
      {{"--\xFF"}, 10},
  };
  for (const auto& c : cases) {
    const auto before = Tree(dir.path);
    const ProcessResult result = RunDlward(hub, c.arguments);
    const std::string name = c.arguments[0].substr(0, 20);
    EXPECT_EQ(result.signal, 0) << name;
    EXPECT_EQ(result.exitCode, c.exitCode) << name << "\n" << result.err.substr(0, 300);
    if (c.exitCode == 10) {
      EXPECT_NE(result.err.find(c.arguments[0]), std::string::npos) << name;
      EXPECT_EQ(Tree(dir.path), before) << name;
    }
    fs::remove_all(hub.inbound());
    fs::create_directories(hub.inbound());
    fs::remove(hub.start() / "DLWARD.LOG");
  }
}

// The help names every option on a line of its own, every environment
// variable, the exit codes and a cron line.
TEST_F(UnixHostTest, HelpNamesEveryOptionAndVariable) {
  const std::string help = RunDlward(hub, {"--help"}).out;
  for (const char* option :
       {"-T", "-L<letters>", "-I<file>", "-X", "-F<name>(<command>)", "-K<n>", "-P<kb>", "-D",
        "-G<letters>", "--dry-run", "--status[=json]", "--help", "--version"}) {
    EXPECT_NE(help.find(std::string("\n  ") + option + " "), std::string::npos) << option;
  }
  for (const char* text : {"FE ", "DLWARD_DRIVES ", "NO_COLOR ", "TZ ", "\n  10 ", "\n  76"}) {
    EXPECT_NE(help.find(text), std::string::npos) << text;
  }
  // The examples are this host's: a crontab line or batch-file lines, and
  // a drive table with ";" quoted as the host's command line needs it.
  const bool windows = test::DlwardRunsOnWindows();
  for (const char* text :
       windows ? std::vector<const char*>{"\n  cd /d C:\\DLWARD\n", "\n  set FE=C:\\FE\n",
                                          "\"C=D:\\HUBCOPY;E="}
               : std::vector<const char*>{"* * * cd ", "'C=/srv/fido/c;D=/mnt/hub'"}) {
    EXPECT_NE(help.find(text), std::string::npos) << text << "\n" << help;
  }
  EXPECT_EQ(help.find(windows ? "* * *" : "set FE="), std::string::npos) << help;
}

// -I takes the name as written: its "/" never become marks (-T, -D), and
// the log lands where the name says and nowhere else.
TEST_F(UnixHostTest, TheLogNameIsTakenAsWritten) {
  fs::create_directories(dir / "var" / "log");
  fs::create_directories(hub.start() / "logs");
  fs::create_directories(hub.drive / "t-d");
  const struct {
    std::string option;
    fs::path log;
  } cases[] = {
      {"-I" + (dir / "var" / "log" / "dlward-t.log").string(), dir / "var/log/dlward-t.log"},
      {"-Ilogs/Dlw.Log", hub.start() / "logs" / "Dlw.Log"},
      {"-IC:\\T-D\\RUN.LOG", hub.drive / "t-d" / "RUN.LOG"},
      {"-IC:/t-d/dl.log", hub.drive / "t-d" / "dl.log"},
  };
  for (const auto& c : cases) {
    const auto before = Tree(dir.path);
    const ProcessResult result = RunDlward(hub, {"-LP", c.option});
    ASSERT_EQ(result.exitCode, 0) << c.option << "\n" << result.err;
    EXPECT_EQ(test::WithoutTemplateWarning(result.err), "") << c.option;
    const std::string log = ReadFile(c.log);
    EXPECT_NE(log.find("Result     : Set PASSIVE"), std::string::npos) << c.option << log;
    // One packet: no -D (a second packet) and no test run switched on.
    const std::string packets = test::ListDirectory(hub.inbound());
    EXPECT_EQ(std::count(packets.begin(), packets.end(), '\n'), 1) << c.option;
    const fs::path logName = fs::relative(c.log, dir.path);
    EXPECT_EQ(Others(Tree(dir.path), logName), Others(before, logName))
        << c.option << ": a file written beside the log";
    fs::remove_all(hub.inbound());
    fs::create_directories(hub.inbound());
    fs::remove(c.log);
  }
}

TEST_F(UnixHostTest, WordsNoOptionUsesAreWarnedAboutAndTheRunGoesOn) {
  const ProcessResult result = RunDlward(hub, {"-LP", "-G", "A", "-Q", "-K"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  const std::string warning =
      "Warning: no option uses \"A\" \"-Q\"; dlward --help lists the options";
  EXPECT_TRUE(result.err.starts_with(warning + "\n")) << result.err;
  EXPECT_NE(Log(hub).find(warning + "\r\n"), std::string::npos);
}

// The directories a run needs are checked before the first node: a full run
// ends with the failure number, naming the configuration field, the DOS
// path, the host path tried and the drive table; a test run warns.
TEST_F(UnixHostTest, MissingDirectoriesAreFoundBeforeAnyNode) {
  const std::string host = hub.drive.string();
  const struct {
    const char* name;
    std::string field;
    std::string dosPath;
    std::string hostPath;
    int exitCode;
    std::vector<std::string> extra;  // options beyond -LP
  } cases[] = {
      {"outbound missing", "Main Outbound", "C:\\FIDO\\OUTX", host + "/fido/OUTX", 76, {}},
      {"inbound missing", "InBound - Dir", "C:\\FIDO\\INX\\", host + "/fido/INX", 76, {}},
      {"netmail missing, -K", "NetMail - Dir", "C:\\FIDO\\NMX\\", host + "/fido/NMX", 76, {"-K3"}},
      {"inbound unmapped", "InBound - Dir", "Q:\\IN\\", "none, its drive is not mapped", 68, {}},
      {"outbound unmapped", "Main Outbound", "Q:\\OUT", "none, its drive is not mapped", 68, {}},
  };
  for (const auto& c : cases) {
    test::ConfigLayout layout;
    if (c.field == "Main Outbound") layout.outboundDir = c.dosPath;
    // The configuration keeps these two without their trailing "\".
    const std::string stored = c.dosPath.substr(0, c.dosPath.size() - 1);
    if (c.field == "InBound - Dir") layout.inboundDir = stored;
    if (c.field == "NetMail - Dir") layout.netmailDir = stored;
    WriteHub(layout);
    const std::string failed =
        "find the directory " + c.field + " of C:\\FE\\FASTECHO.CFG: " + c.dosPath;
    const std::string drives = "drives are mapped by DLWARD_DRIVES=C=" + host;

    std::vector<std::string> arguments = {"-LP"};
    arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
    const auto before = Tree(dir.path);
    ProcessResult result = RunDlward(hub, arguments);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.name << "\n" << result.err;
    EXPECT_NE(result.err.find("Failed         : " + failed + "\n"), std::string::npos)
        << c.name << "\n"
        << result.err;
    EXPECT_NE(result.err.find("Host path      : " + c.hostPath + "\n"), std::string::npos)
        << c.name << "\n"
        << result.err;
    EXPECT_NE(result.err.find("Drives         : " + drives), std::string::npos) << c.name;
    EXPECT_EQ(result.out.find("Processing NODE"), std::string::npos) << c.name;
    EXPECT_EQ(test::ListDirectory(hub.inbound()), "") << c.name;
    fs::remove(hub.start() / "DLWARD.LOG");
    EXPECT_EQ(Tree(dir.path), before) << c.name;

    result = RunDlward(hub, {"-T"});
    EXPECT_EQ(result.exitCode, 0) << c.name << "\n" << result.err;
    const std::string warning =
        "Warning: cannot " + failed + " (host path " + c.hostPath + "; " + drives;
    if (c.field == "NetMail - Dir") {  // a test run takes no -K: no template, no check
      EXPECT_EQ(test::WithoutTemplateWarning(result.err), "") << c.name;
      continue;
    }
    EXPECT_TRUE(result.err.starts_with(warning)) << c.name << "\n" << result.err;
    EXPECT_NE(ReadFile(hub.start() / "DLW_TEST.LOG").find("\r\n" + warning), std::string::npos)
        << c.name;
  }
}

// Without a template and without -K the netmail directory is not needed.
TEST_F(UnixHostTest, TheNetmailDirectoryIsCheckedOnlyWhenItWillBeWritten) {
  fs::remove(hub.netmail());
  EXPECT_EQ(RunDlward(hub, {"-LP"}).exitCode, 0);
  WriteFile(hub.start() / "DLWARD.DWT", "Hello $n$\r\n");
  const ProcessResult result = RunDlward(hub, {"-T"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_NE(result.err.find("NetMail - Dir"), std::string::npos) << result.err;
  EXPECT_EQ(RunDlward(hub, {"-LP"}).exitCode, 76);
}

TEST_F(UnixHostTest, LowerCaseBundleNamesAreAged) {
  fs::remove(hub.out() / "00F00064.MO0");
  WriteFile(hub.out() / "00f00064.we0", ZipBundle(11));
  WriteFile(hub.out() / "00F00064.FLO", "^C:\\FIDO\\OUT\\00f00064.we0\n");
  const ProcessResult result = RunDlward(hub, {"-LP"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::string log = Log(hub);
  EXPECT_NE(log.find(">      Age : 11 day(s)\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Result     : Set PASSIVE"), std::string::npos) << log;
}

// The cron line of the README, pasted into a script for /bin/sh, runs: its
// quoting survives the shell, and the -F request reaches the file manager.
TEST_F(UnixHostTest, TheReadmeCronLineRunsInBinSh) {
  std::ifstream readme(DLWARD_SOURCE_DIR "/README.md");
  std::string line;
  std::string cronLine;
  while (std::getline(readme, line)) {
    if (line.find("* * * cd ") != std::string::npos) cronLine = line;
  }
  ASSERT_FALSE(cronLine.empty()) << "no cron line in README.md";
  // Five time fields, then the command as cron hands it to /bin/sh.
  std::size_t command = cronLine.find_first_not_of(' ');
  for (int field = 0; field < 5; ++field) {
    command = cronLine.find_first_not_of(' ', cronLine.find(' ', command));
  }
  std::string script = cronLine.substr(command);
  auto replace = [&](const std::string& from, const std::string& to) {
    const std::size_t at = script.find(from);
    ASSERT_NE(at, std::string::npos) << from << " in " << script;
    script.replace(at, from.size(), to);
  };
  replace("/srv/fido/c", hub.drive.string());
  replace("/srv/fido/c", hub.drive.string());
  replace("/usr/local/bin/dlward", test::DlwardBinary());
  WriteFile(dir / "nightly.sh", script + "\n");
  const ProcessResult result =
      test::RunProcess({"/bin/sh", {(dir / "nightly.sh").string()}, dir.path, {}});
  ASSERT_EQ(result.exitCode, 0) << script << "\n" << result.err;
  EXPECT_EQ(test::WithoutTemplateWarning(result.err), "") << script;
  const std::string log = Log(hub);
  EXPECT_NE(log.find("FileMgr    : Set PASSIVE"), std::string::npos) << log;
  EXPECT_NE(log.find("FileMgr - Name   : FILEFIX"), std::string::npos) << log;
}

}  // namespace
}  // namespace dlward
