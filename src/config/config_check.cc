#include "config/config_check.h"

#include <cstdint>

#include "common/binary_fields.h"
#include "run/exit_codes.h"
#include "run/file_helpers.h"

namespace dlward {
namespace {

constexpr std::uint64_t kRevisionOffset = 0;
constexpr int kExpectedRevision = 6;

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
    return EndRunWithMessage(screen, log, kExitNoConfiguration, "Can't find " + path + " !");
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
