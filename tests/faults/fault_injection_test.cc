// What a run leaves behind when a file operation fails halfway: the whole
// run, in-process, on a small generated hub, with one failure injected
// through the platform layer. Whatever fails, the run must end with a
// failure line naming what failed, leave no half-written file under a final
// name, no temporary file, work list, busy flag or lock of ours, and delete
// nothing it did not log as deleted.
#include "platform/fault_injection.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "app/run_sequence.h"
#include "platform/files.h"
#include "support/generated_hub.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"

namespace dlward {
namespace {

namespace fs = std::filesystem;
using platform::FaultKind;

constexpr int kDownlinks = 6;

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Every file below `root` by its path relative to it, with its bytes.
std::map<std::string, std::string> Files(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    files[fs::relative(entry.path(), root).generic_string()] = test::ReadFile(entry.path());
  }
  return files;
}

// The files the log says were deleted, as lower-case paths below drive C.
std::set<std::string> LoggedDeletions(const std::string& log) {
  std::set<std::string> deleted;
  const std::string marker = "Deleting: C:\\";
  for (std::size_t at = log.find(marker); at != std::string::npos; at = log.find(marker, at)) {
    at += marker.size();
    std::string name = log.substr(at, log.find('\r', at) - at);
    for (char& c : name) c = c == '\\' ? '/' : c;
    deleted.insert("c/" + Lower(name));
  }
  return deleted;
}

// A file the run may create and keep: a packet in the inbound, a message in
// the netmail directory, the log, the MSGID serial file; each complete (a
// packet ends in its two zero bytes, a message's text in its zero byte after
// the 190-byte header, the serial file holds eight digits and CR LF).
bool IsCompleteOutput(const std::string& path, const std::string& bytes) {
  const std::string name = Lower(path);
  if (name == "c/dlward/dlward.log") return true;
  if (name == "c/dlward/dlward.seq") return bytes.size() == 10 && bytes.ends_with("\r\n");
  if (name.starts_with("c/fido/inbound/") && name.ends_with(".pkt")) {
    return bytes.size() >= 60 && bytes.ends_with(std::string(2, '\0'));
  }
  if (name.starts_with("c/fido/netmail/") && name.ends_with(".msg")) {
    return bytes.size() > 190 && bytes.back() == '\0';
  }
  return false;
}

struct FaultCase {
  const char* name;
  test::HubCase hub;
  const char* options;
  FaultKind kind;
  int nthCall;
  int hostError;
  const char* pathPart;  // of the host path the failing call works on
  int exitCode;
  const char* failedLine;  // after "Failed         : "
};

struct RunResult {
  int exitCode = 0;
  std::string err;
};

RunResult RunWithFault(const test::TempDir& dir, const FaultCase& c) {
  const test::ScopedWorkingDirectory start(dir / "c/dlward");
  const test::ScopedEnvironment drives("DLWARD_DRIVES", "C=" + (dir / "c").string());
  const test::ScopedEnvironment fe("FE", "C:\\FE");
  // Listings of an earlier case's directories must not answer for this one.
  platform::ForgetDirectoryListings();
  platform::InjectFault(c.kind, c.nthCall, c.hostError, c.pathPart);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  RunResult result;
  // Every downlink of the hub acts: the guard against mass action would
  // hold the run back before any file operation of interest.
  result.exitCode = RunProgram(std::string(c.options) + " --max-pause=0 --max-delete=0");
  result.err = testing::internal::GetCapturedStderr();
  (void)testing::internal::GetCapturedStdout();
  platform::ClearFaults();
  return result;
}

TEST(FaultInjection, RunEndsCleanlyWhenAFileOperationFails) {
  const FaultCase cases[] = {
      {"disk full in the middle of a request packet", test::HubCase::kOverdue, "-LSINP",
       FaultKind::kWrite, 2, ENOSPC, "/inbound/", 61, "write C:\\FIDO\\INBOUND\\"},
      {"disk full in the middle of a stored message", test::HubCase::kOverdue, "-LSINP",
       FaultKind::kWrite, 3, ENOSPC, "/netmail/", 61, "write C:\\FIDO\\NETMAIL\\"},
      {"the final name of a packet cannot be given", test::HubCase::kOverdue, "-LSINP",
       FaultKind::kRename, 2, EACCES, "/inbound/", 75, "rename C:\\FIDO\\INBOUND\\"},
      {"closing a message fails", test::HubCase::kOverdue, "-LSINP", FaultKind::kClose, 1, EIO,
       "/netmail/", 57, "close C:\\FIDO\\NETMAIL\\"},
      {"the MSGID serial file cannot be written", test::HubCase::kOverdue, "-LSINP",
       FaultKind::kCreate, 1, EACCES, "/dlward/DLWARD00", 75, "create C:\\DLWARD\\"},
      {"the MSGID serial file cannot be given its name", test::HubCase::kOverdue, "-LSINP",
       FaultKind::kRename, 1, EACCES, "DLWARD.SEQ", 75, "rename C:\\DLWARD\\DLWARD.SEQ"},
      {"AutoDel cannot delete a bundle", test::HubCase::kAutoDel, "-LSINP -K3", FaultKind::kDelete,
       2, EACCES, ".we2", 75, "delete C:\\FIDO\\OUT.001\\00640001.WE2"},
      {"a busy flag cannot be written in its directory", test::HubCase::kAutoDel, "-LSINP -K3",
       FaultKind::kCreate, 1, EACCES, "/out.001/", 75, "create C:\\FIDO\\OUT.001\\"},
      {"a busy flag cannot be given its name", test::HubCase::kAutoDel, "-LSINP -K3",
       FaultKind::kRename, 2, EACCES, ".bsy", 75, "rename C:\\FIDO\\OUT.001\\"},
      {"closing a busy flag fails", test::HubCase::kAutoDel, "-LSINP -K3", FaultKind::kClose, 3,
       EIO, "/out/DLWARD", 57, "close C:\\FIDO\\OUT\\"},
      {"a packet cannot be put on the disk before its rename", test::HubCase::kOverdue, "-LSINP",
       FaultKind::kSync, 1, EIO, "/inbound/", 57, "write C:\\FIDO\\INBOUND\\"},
      {"the log cannot be put on the disk before AutoDel deletes", test::HubCase::kAutoDel,
       "-LSINP -K3", FaultKind::kSync, 1, EIO, "DLWARD.LOG", 57, "write "},
      {"the disk fills up under the log while AutoDel deletes", test::HubCase::kAutoDel,
       "-LSINP -K3", FaultKind::kWrite, 4, ENOSPC, "DLWARD.LOG", 61, "write "},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    test::WriteGeneratedHub(dir.path, kDownlinks, c.hub);
    const auto before = Files(dir.path);
    const RunResult result = RunWithFault(dir, c);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    EXPECT_NE(result.err.find(std::string("Failed         : ") + c.failedLine), std::string::npos)
        << result.err;
    // The operator is told the file or directory to mend, never a temporary
    // name that is gone by the time the line is read.
    EXPECT_EQ(result.err.find("$$$"), std::string::npos) << result.err;

    const auto after = Files(dir.path);
    const std::set<std::string> deleted = LoggedDeletions(after.at("c/dlward/DLWARD.LOG"));
    for (const auto& [path, bytes] : before) {
      if (after.contains(path) || path == "c/dlward/DLWARD.LOG") continue;
      EXPECT_TRUE(deleted.contains(Lower(path))) << path << " deleted without a log line";
    }
    for (const auto& [path, bytes] : after) {
      if (before.contains(path) && path != "c/dlward/DLWARD.LOG") {
        EXPECT_EQ(bytes, before.at(path)) << path << " changed";
      } else {
        EXPECT_TRUE(IsCompleteOutput(path, bytes)) << path << " left behind";
      }
    }
  }
}

}  // namespace
}  // namespace dlward
