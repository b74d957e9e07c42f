// A run stopped at any moment, started twice, or handed hostile flow-file
// lines: the real binary on a hub on disk, nothing lost and nothing doubled.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/hub_fixture.h"
#include "support/temp_dir.h"

namespace dlward {
namespace {

namespace fs = std::filesystem;
using test::HubDownlink;
using test::Log;
using test::ProcessResult;
using test::ReadFile;
using test::RunDlward;
using test::WriteFile;

class RunSafetyTest : public ::testing::Test {
 protected:
  void WriteHub(std::vector<test::NodeLayout> nodes) {
    test::ConfigLayout layout;
    layout.addresses = {{"2:240/1.0"}};
    layout.groups = {"Backbone"};
    layout.nodes = std::move(nodes);
    test::WriteConfiguration(hub, layout);
  }

  // One downlink overdue, two paused and due for AutoDel, a template.
  void WriteBusyNight() {
    WriteHub({HubDownlink(100, 5, "Overdue"), Paused(101), Paused(102)});
    test::WriteWaitingBundle(hub, 100, 9);
    test::WritePausedMail(hub, 101, {});
    test::WritePausedMail(hub, 102, {});
    WriteFile(hub.start() / "DLWARD.DWT", "Hello $n$\r\n");
  }

  static test::NodeLayout Paused(int node) {
    test::NodeLayout paused = HubDownlink(node, 10, "Paused " + std::to_string(node));
    paused.passive = true;
    return paused;
  }

  // Every file below the drive with its size, but the log.
  std::string State() const {
    std::vector<std::string> lines;
    for (const auto& entry : fs::recursive_directory_iterator(hub.drive)) {
      if (!entry.is_regular_file() || entry.path().filename() == "DLWARD.LOG") continue;
      lines.push_back(fs::relative(entry.path(), hub.drive).string() + " " +
                      std::to_string(entry.file_size()));
    }
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
  }

  test::TempDir dir;
  const test::Hub hub = test::MakeHub(dir / "c");
};

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// Another process holds the lock (this test, with the host's lock): the
// second run ends with 12 and one line on standard error, and leaves the
// screen, the log (even with -LK) and the hub exactly as they were.
TEST_F(RunSafetyTest, ASecondRunWritesNothingAndEndsWithTheLocksCode) {
  WriteBusyNight();
  WriteFile(hub.start() / "DLWARD.LOG", "the night's log so far\r\n");
  const int held = open((hub.out() / "DLWARD.LCK").c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  const std::string before = State();
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"-LSINP", "-K3"}, {"-LKP", "-K3"}, {"-LG"}}) {
    const ProcessResult result = RunDlward(hub, options);
    EXPECT_EQ(result.exitCode, 12) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(Count(result.err, "\n"), 1u) << result.err;
    EXPECT_NE(result.err.find("another run holds the run lock C:\\FIDO\\OUT\\DLWARD.LCK (" +
                              (hub.out() / "DLWARD.LCK").string() + ")"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(ReadFile(hub.start() / "DLWARD.LOG"), "the night's log so far\r\n");
    EXPECT_EQ(State(), before);
  }
  close(held);
  // Released: the next run works, and leaves no lock file behind.
  EXPECT_EQ(RunDlward(hub, {"-LP", "-K3"}).exitCode, 0);
  EXPECT_FALSE(fs::exists(hub.out() / "DLWARD.LCK"));
}

// What a stopped run leaves in the lock file says nothing: a process id now
// used by another program, NUL bytes, nothing at all. The run takes the
// lock, says that the run before did not end, and works.
TEST_F(RunSafetyTest, ALockFileOfAStoppedRunIsNoObstacleWhateverItHolds) {
  WriteBusyNight();
  for (const std::string& content :
       {std::string("1 DLWard\n"), std::string(3, '\0'), std::string()}) {
    WriteFile(hub.out() / "DLWARD.LCK", content);
    fs::remove(hub.start() / "DLWARD.LOG");
    const ProcessResult result = RunDlward(hub, {"-LP"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(Log(hub).find("Run lock C:\\FIDO\\OUT\\DLWARD.LCK left by a run that did not end"),
              std::string::npos)
        << Log(hub);
    EXPECT_FALSE(fs::exists(hub.out() / "DLWARD.LCK"));
  }
}

// Whether the log is whole runs one after the other: each run's header,
// then its trailer, never another run's lines in between.
bool RunsOneAfterTheOther(const std::string& log, int runs) {
  const std::string header(60, '=');
  const std::string trailer(60, '*');
  std::size_t at = 0;
  for (int run = 0; run < runs; ++run) {
    const std::size_t begins = log.find(header, at);
    const std::size_t ends = log.find(trailer, at);
    if (begins == std::string::npos || ends == std::string::npos || ends < begins) return false;
    if (log.find(header, begins + 1) < ends) return false;
    at = ends + 1;
  }
  return log.find(header, at) == std::string::npos;
}

// Runs started together, with and without a lock file a stopped run left:
// no two ever work at the same time. Those that find the lock held end with
// 12; on a loaded machine a run may start only after another has ended,
// and then works after it. DLWARD_CONCURRENCY_ROUNDS sets the rounds.
TEST_F(RunSafetyTest, OfRunsStartedTogetherNeverTwoWorkAtOnce) {
  const char* roundsText = std::getenv("DLWARD_CONCURRENCY_ROUNDS");
  const int rounds = roundsText != nullptr ? std::atoi(roundsText) : 3;
  std::vector<test::NodeLayout> nodes;
  for (int node = 100; node < 140; ++node) nodes.push_back(HubDownlink(node, 5, "Overdue"));
  WriteHub(nodes);
  int exactlyOne = 0;
  for (const int runs : {2, 5}) {
    for (const bool staleLock : {false, true}) {
      for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(std::to_string(runs) + " runs, stale lock " + std::to_string(staleLock));
        for (int node = 100; node < 140; ++node) test::WriteWaitingBundle(hub, node, 9);
        fs::remove(hub.start() / "DLWARD.LOG");
        for (const fs::path& directory : {hub.inbound(), hub.netmail()}) {
          fs::remove_all(directory);
          fs::create_directories(directory);
        }
        if (staleLock) WriteFile(hub.out() / "DLWARD.LCK", "4711 DLWard\n");
        std::vector<std::future<ProcessResult>> started;
        for (int run = 0; run < runs; ++run) {
          started.push_back(std::async(std::launch::async, [this] {
            return RunDlward(hub, {"-LP", "--max-pause=0"});
          }));
        }
        int worked = 0;
        int locked = 0;
        for (auto& future : started) {
          const ProcessResult result = future.get();
          worked += result.exitCode == 0;
          locked += result.exitCode == 12;
        }
        exactlyOne += worked == 1;
        EXPECT_GE(worked, 1);
        EXPECT_EQ(worked + locked, runs);
        EXPECT_TRUE(RunsOneAfterTheOther(Log(hub), worked)) << Log(hub);
        // The 40 downlinks are paused once: a run that works after another
        // finds that run's requests waiting in the inbound.
        EXPECT_EQ(test::ListDirectory(hub.inbound()).size(),
                  std::string("XXXXXXXX.PKT\n").size() * 40);
        EXPECT_FALSE(fs::exists(hub.out() / "DLWARD.LCK"));
      }
    }
  }
  RecordProperty("rounds_with_exactly_one_run_working", exactlyOne);
  std::printf("%d of %d rounds: exactly one run worked\n", exactlyOne, 4 * rounds);
}

// Flow-file lines that name what is not the downlink's mail: each is
// refused with its reason in the log, and each target is still there.
TEST_F(RunSafetyTest, HostileFlowFileLinesDeleteNothingButTheDownlinksMail) {
  WriteHub({Paused(100), HubDownlink(101, 30, "Neighbour")});
  test::WritePausedMail(hub, 100, {});
  const fs::path outside = dir / "outside";
  fs::create_directories(outside / "deep");
  WriteFile(outside / "victim.txt", "not the hub's");
  WriteFile(outside / "deep" / "victim.txt", "not the hub's");
  fs::create_directory_symlink(outside / "deep", hub.drive / "linked");
  fs::create_directories(hub.out() / "SUBDIR");
  WriteFile(hub.out() / "00f00065.bsy", "4711\n");
  WriteFile(hub.out() / "00F00065.FLO", "");
  WriteFile(hub.out() / "00F00065.OUT", std::string(60, '\0'));
  WriteFile(hub.inbound() / "TOSSME.PKT", "a packet");
  WriteFile(hub.netmail() / "9.MSG", "a message");
  WriteFile(hub.start() / "DLWARD.DWT", "Hello $n$\r\n");
  WriteFile(hub.start() / "DLWARD.DMY", "");
  WriteFile(hub.start() / "DLWARD.LOG", "old log\r\n");
  const struct {
    std::string line;  // as the flow file names it
    fs::path target;
    const char* reason;
  } cases[] = {
      {(outside / "victim.txt").string(), outside / "victim.txt", "outside every mapped drive"},
      {"..\\..\\..\\outside\\victim.txt", outside / "victim.txt", "outside every mapped drive"},
      {"D:\\FIDO\\VICTIM.TXT", {}, "no place on this host"},
      {"C:\\LINKED\\VICTIM.TXT", outside / "deep" / "victim.txt",
       "reached through a symbolic link"},
      {"C:\\FE\\FASTECHO.CFG", hub.fe() / "FASTECHO.CFG", "DLWard's own file or the configuration"},
      {"C:\\FIDO\\OUT\\DLWARD.LCK", {}, "DLWard's own file or the configuration"},
      {"C:\\FIDO\\OUT\\DLWARD.DEL", {}, "DLWard's own file or the configuration"},
      {"C:\\DLWARD\\DLWARD.LOG", hub.start() / "DLWARD.LOG",
       "DLWard's own file or the configuration"},
      {"C:\\DLWARD\\DLWARD.TMP", {}, "DLWard's own file or the configuration"},
      {"C:\\DLWARD\\DLWARD.DWT", hub.start() / "DLWARD.DWT",
       "DLWard's own file or the configuration"},
      {"C:\\DLWARD\\DLWARD.DMY", hub.start() / "DLWARD.DMY",
       "DLWard's own file or the configuration"},
      {"C:\\FIDO\\OUT\\00f00065.bsy", hub.out() / "00f00065.bsy", "a busy flag"},
      {"C:\\FIDO\\OUT\\00F00064.CSY", {}, "a busy flag"},
      {"C:\\FIDO\\OUT\\00F00065.FLO", hub.out() / "00F00065.FLO",
       "flow file or packet of another downlink"},
      {"C:\\FIDO\\OUT\\00F00065.OUT", hub.out() / "00F00065.OUT",
       "flow file or packet of another downlink"},
      {"C:\\FIDO\\INBOUND\\TOSSME.PKT", hub.inbound() / "TOSSME.PKT",
       "in the inbound or the netmail directory"},
      {"C:\\FIDO\\NETMAIL\\9.MSG", hub.netmail() / "9.MSG",
       "in the inbound or the netmail directory"},
      {"C:\\FIDO\\OUT\\SUBDIR", hub.out() / "SUBDIR", "not a regular file"},
  };
  std::string lines;
  for (const auto& c : cases) lines += "#" + c.line + "\r\n";
  std::ofstream(hub.out() / "00F00064.HLO", std::ios::app | std::ios::binary) << lines;

  const ProcessResult result = RunDlward(hub, {"-LP", "-K3"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    if (!c.target.empty()) {
      EXPECT_TRUE(fs::exists(c.target));
    }
    EXPECT_NE(Log(hub).find("not deleted: " + c.line + " (" + c.reason + ")\r\n"),
              std::string::npos)
        << Log(hub);
  }
  // The downlink's own mail went, the one to keep stayed.
  EXPECT_FALSE(fs::exists(hub.out() / "00F00064.MO0"));
  EXPECT_FALSE(fs::exists(hub.out() / "00F00064.HLO"));
  EXPECT_TRUE(fs::exists(hub.out() / "00F00064.KEEP"));
  // The dry run names the same refusals.
  test::WritePausedMail(hub, 100, {});
  std::ofstream(hub.out() / "00F00064.HLO", std::ios::app | std::ios::binary) << lines;
  const ProcessResult dry = RunDlward(hub, {"--dry-run", "-LP", "-K3"});
  for (const auto& c : cases) {
    EXPECT_NE(dry.out.find("not deleted: " + c.line + " (" + c.reason + ")\n"), std::string::npos)
        << c.line << "\n"
        << dry.out;
  }
}

// Run as root, a flow file others may write steers no deletion: the files
// it names, and the flow file itself, stay.
TEST_F(RunSafetyTest, AsRootAFlowFileOthersMayWriteDeletesNothingItNames) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  WriteHub({Paused(100), Paused(101)});
  test::WritePausedMail(hub, 100, {});
  test::WritePausedMail(hub, 101, {});
  fs::permissions(hub.out() / "00F00064.HLO", fs::perms::others_write, fs::perm_options::add);
  const ProcessResult result = RunDlward(hub, {"-LP", "-K3"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(fs::exists(hub.out() / "00F00064.MO0"));
  EXPECT_TRUE(fs::exists(hub.out() / "00F00064.HLO"));
  EXPECT_FALSE(fs::exists(hub.out() / "00F00065.MO0"));
  EXPECT_NE(Log(hub).find("not deleted: C:\\FIDO\\OUT\\00F00064.MO0 (named by "
                          "C:\\FIDO\\OUT\\00F00064.HLO, which others may write, in a run as root)"),
            std::string::npos)
      << Log(hub);
  EXPECT_NE(Log(hub).find("Warning: AutoDel runs as root"), std::string::npos);
}

// A bundle that cannot be deleted (here: in a directory the run may not
// write) leaves its downlink whole for the next night, flag released and
// no notice written; the next downlink is handled; the exit code is the
// failure's.
TEST_F(RunSafetyTest, ABundleThatCannotBeDeletedLeavesOnlyItsDownlinkForTheNextNight) {
  if (geteuid() != 0) GTEST_SKIP() << "runs the program as another user";
  WriteHub({Paused(100), Paused(101)});
  test::WritePausedMail(hub, 100, {});
  test::WritePausedMail(hub, 101, {});
  fs::create_directories(hub.out() / "KEPT");
  WriteFile(hub.out() / "KEPT" / "00F00064.WE0", test::ZipBundle(60));
  std::ofstream(hub.out() / "00F00064.HLO", std::ios::app | std::ios::binary)
      << "#C:\\FIDO\\OUT\\KEPT\\00F00064.WE0\r\n";
  for (const auto& entry : fs::recursive_directory_iterator(dir.path)) {
    fs::permissions(entry.path(), fs::perms::all, fs::perm_options::add);
  }
  fs::permissions(dir.path, fs::perms::all, fs::perm_options::add);
  fs::permissions(hub.out() / "KEPT", fs::perms::owner_all | fs::perms::group_read |
                                          fs::perms::group_exec | fs::perms::others_read |
                                          fs::perms::others_exec);
  const std::string before = ReadFile(hub.out() / "00F00064.HLO");
  test::ProcessCommand asOther = test::DlwardCommand(hub, {"-LP", "-K3"});
  asOther.unprivileged = true;
  const ProcessResult result = test::RunProcess(asOther);
  EXPECT_EQ(result.exitCode, 75) << result.err;
  EXPECT_EQ(ReadFile(hub.out() / "00F00064.HLO"), before);
  EXPECT_TRUE(fs::exists(hub.out() / "KEPT" / "00F00064.WE0"));
  EXPECT_FALSE(fs::exists(hub.out() / "00F00065.HLO"));
  EXPECT_FALSE(fs::exists(hub.out() / "00f00064.bsy"));
  EXPECT_FALSE(fs::exists(hub.out() / "DLWARD.DEL"));
  // One notice: the downlink whose mail went.
  EXPECT_EQ(test::ListDirectory(hub.netmail()), "1.MSG\n");
  EXPECT_NE(Log(hub).find("not deleted: C:\\FIDO\\OUT\\KEPT\\00F00064.WE0 (access denied, "
                          "read-only or in use)"),
            std::string::npos)
      << Log(hub);
}

bool HaveStrace() { return std::system("strace -V >/dev/null 2>&1") == 0; }

// strace's own run of dlward on the hub; `straceOptions` before the program.
ProcessResult RunUnderStrace(const test::Hub& hub, const std::string& straceOptions,
                             std::vector<std::string> options) {
  test::ProcessCommand run = test::DlwardCommand(hub, options);
  std::vector<std::string> arguments = {"-f", "-qq"};
  std::istringstream words(straceOptions);
  for (std::string word; words >> word;) arguments.push_back(word);
  arguments.push_back(test::DlwardBinary());
  arguments.insert(arguments.end(), options.begin(), options.end());
  run.program = "/usr/bin/strace";
  run.arguments = arguments;
  // LeakSanitizer cannot work under ptrace and would end a sanitizer
  // build's run with 1; the leak check is the other runs' business.
  run.environment.push_back("ASAN_OPTIONS=detect_leaks=0");
  return test::RunProcess(run);
}

// A run that read the directories while another held the lock, and gets
// the lock once that one has ended, reads them again: it finds the other
// run's requests waiting in the inbound and pauses no one twice. The late
// run is held back by strace between its first look and its lock.
TEST_F(RunSafetyTest, ARunThatGetsTheLockLateReadsTheDirectoriesAgain) {
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed";
  std::vector<test::NodeLayout> nodes;
  for (int node = 100; node < 110; ++node) nodes.push_back(HubDownlink(node, 5, "Overdue"));
  WriteHub(nodes);
  for (int node = 100; node < 110; ++node) test::WriteWaitingBundle(hub, node, 9);
  auto late = std::async(std::launch::async, [this] {
    return RunUnderStrace(hub, "-o /dev/null -e trace=flock -e inject=flock:delay_enter=3000000",
                          {"-LP", "--max-pause=0"});
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  const ProcessResult first = RunDlward(hub, {"-LP", "--max-pause=0"});
  EXPECT_EQ(first.exitCode, 0) << first.err;
  const ProcessResult second = late.get();
  EXPECT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(test::ListDirectory(hub.inbound()).size(), std::string("XXXXXXXX.PKT\n").size() * 10)
      << Log(hub);
  EXPECT_NE(Log(hub).find("still waits in the inbound"), std::string::npos) << Log(hub);
  EXPECT_TRUE(RunsOneAfterTheOther(Log(hub), 2)) << Log(hub);
}

// The run is stopped at each of its unlink calls in turn, by each signal
// that may end it (TERM from a shutdown, KILL from a time limit); the next
// normal run then leaves the hub as one clean run does: no flag, no lock,
// no record, no temporary file, every downlink's mail deleted or kept whole.
TEST_F(RunSafetyTest, StoppedAtEachDeletionStepTheNextRunFinishesTheDownlink) {
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed";
  WriteBusyNight();
  const test::TempDir pristine;
  fs::copy(hub.drive, pristine / "c", fs::copy_options::recursive);
  ASSERT_EQ(RunDlward(hub, {"-LP", "-K3"}).exitCode, 0);
  const std::string clean = State();
  for (const char* signal : {"SIGTERM", "SIGKILL"}) {
    for (int when = 1; when <= 12; ++when) {
      SCOPED_TRACE(std::string(signal) + " at unlink " + std::to_string(when));
      fs::remove_all(hub.drive);
      fs::copy(pristine / "c", hub.drive, fs::copy_options::recursive);
      RunUnderStrace(hub,
                     "-o /dev/null -e trace=unlink,unlinkat -e inject=unlink,unlinkat:signal=" +
                         std::string(signal) + ":when=" + std::to_string(when),
                     {"-LP", "-K3"});
      const ProcessResult next = RunDlward(hub, {"-LP", "-K3"});
      EXPECT_EQ(next.exitCode, 0) << next.err;
      // The pauses are written again by the next run (no state between
      // runs), the notices of AutoDel not: compare all but those.
      const auto withoutMail = [](const std::string& state) {
        return std::regex_replace(state, std::regex("fido/(inbound|netmail)/[^\n]*\n"), "");
      };
      EXPECT_EQ(withoutMail(State()), withoutMail(clean));
      EXPECT_GE(test::ListDirectory(hub.netmail()).size(), std::string("1.MSG\n").size() * 3);
    }
  }
}

// The order of the syncs: a file on the disk before its final name, its
// directory after; the log's lines of a deletion before the first file goes.
TEST_F(RunSafetyTest, FilesAreSyncedBeforeTheirRenameAndTheLogBeforeTheDeletion) {
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed";
  WriteBusyNight();
  const fs::path trace = dir / "trace.txt";
  RunUnderStrace(hub,
                 "-o " + trace.string() +
                     " -e trace=openat,write,fsync,fdatasync,rename,renameat2,link,unlink,unlinkat",
                 {"-LP", "-K3"});
  const std::string calls = ReadFile(trace);
  // Each temporary file synced, then renamed.
  const std::regex renamed(R"re(fsync\(\d+\)\s+= 0\n[^\n]*rename[^\n]*DLWARD\d\d\.\$\$\$")re");
  const auto renames = static_cast<std::size_t>(
      std::distance(std::sregex_iterator(calls.begin(), calls.end(), renamed), {}));
  // Every rename is such: the packet and messages for the overdue node;
  // two flags, two records and two notices for the deleted ones.
  EXPECT_GE(renames, 9u) << calls;
  EXPECT_EQ(Count(calls, "rename"), renames) << calls;
  // Directories synced once per downlink, not once per file: fewer syncs
  // than two per file put in place.
  EXPECT_LT(Count(calls, "fsync("), 2 * renames) << calls;
  // Before the first bundle goes: the record in place, then the log's lines
  // written and synced.
  std::smatch log;
  ASSERT_TRUE(std::regex_search(calls, log, std::regex(R"re("DLWARD.LOG", [^\n]*= (\d+))re")));
  const std::size_t record = calls.find("DLWARD.DEL\", RENAME_NOREPLACE");
  const std::size_t firstBundle = calls.find("unlink(\"" + (hub.out() / "00F00065.MO0").string());
  ASSERT_NE(record, std::string::npos) << calls;
  ASSERT_LT(record, firstBundle) << calls;
  const std::string between = calls.substr(record, firstBundle - record);
  const std::size_t written = between.find("write(" + log[1].str() + ",");
  const std::size_t synced = between.find("fsync(" + log[1].str() + ")");
  EXPECT_NE(written, std::string::npos) << between;
  EXPECT_NE(synced, std::string::npos) << between;
  EXPECT_LT(written, synced) << between;
  // The record's new name on the disk too: its directory synced as well.
  EXPECT_GE(Count(between, "fsync("), 2u) << between;
}

}  // namespace
}  // namespace dlward
