#include "config/config_check.h"

#include <cstdint>
#include <string>
#include <vector>

#include "common/binary_fields.h"
#include "platform/dos_names.h"
#include "platform/files.h"
#include "run/dos_search.h"
#include "run/exit_codes.h"

namespace dlward {
namespace {

constexpr std::uint64_t kRevisionOffset = 0;
constexpr int kExpectedRevision = 6;

// What the operator needs to mend a configuration that cannot be found: the
// host path tried, how drives are mapped, what of DLWARD_DRIVES was ignored,
// and that FE is not set.
std::vector<std::string> WhereLookedFor(const RunSettings& settings) {
  std::vector<std::string> lines;
  const std::string hostPath = platform::FullHostPath(settings.cfgPath);
  lines.push_back("Host path      : " +
                  (hostPath.empty() ? "none, its drive is not mapped" : hostPath));
  if (platform::HasDrive(settings.cfgPath)) {
    lines.push_back("Drives         : " + platform::DriveMappingHint());
  }
  for (const std::string& problem : platform::DriveTableProblems()) {
    lines.push_back("DLWARD_DRIVES  : " + problem);
  }
  if (settings.feEnvText == "Not found") {
    lines.push_back(
        "FE             : not set, so FASTECHO.CFG is looked for in the current directory; set FE "
        "to its directory, as in FE=C:\\FE");
  }
  return lines;
}

Failure EndRunWithoutConfiguration(const RunSettings& settings, Screen& screen, RunLog& log) {
  const std::string message = "Can't find " + settings.cfgPath + " !";
  WriteMessageLine(screen, message);
  LogLine(log, message);
  for (const std::string& line : WhereLookedFor(settings)) {
    WriteMessageLine(screen, line);
    LogLine(log, line);
  }
  WriteMessageLine(screen, "ErrorCode " + std::to_string(kExitNoConfiguration));
  if (Failure f = CloseLog(log)) return f;
  return Fail(kExitNoConfiguration, "", "");
}

}  // namespace

Failure OpenConfiguration(const RunSettings& settings, Screen& screen, RunLog& log,
                          platform::File* file) {
  const std::string& path = settings.cfgPath;
  // A normal-file search: a hidden file or a directory of that name counts
  // as missing, as the operator's file manager would not show it either.
  FileProbe probe;
  const int result = FileFindFirst(probe, path);
  if (Failure f = SearchFailure(result, path)) return f;
  if (result != kSearchFound) {
    return EndRunWithoutConfiguration(settings, screen, log);
  }
  if (Failure f = platform::OpenForReading(path, file)) return f;
  unsigned char bytes[2] = {0, 0};
  std::size_t got = 0;
  if (Failure f = platform::ReadAt(*file, kRevisionOffset, bytes, sizeof bytes, &got)) return f;
  if (got < sizeof bytes) {
    return FailAt(kInvalidArgument, "read the revision word of", path, file->hostPath);
  }
  const std::int16_t revision = GetInt16(bytes);
  if (revision != kExpectedRevision) {
    // Opened for reading only: nothing can be lost by a failed close, and
    // the revision is what the operator must hear about.
    (void)platform::Close(*file);
    return EndRunWithMessage(screen, log, kExitWrongRevision, "It's not a FastEcho 1.46 - CFG !");
  }
  return Failure{};
}

}  // namespace dlward
