#include "config/config_load.h"

#include <cstdint>
#include <string>

#include "config/config_check.h"
#include "config/config_info.h"
#include "config/config_reader.h"
#include "platform/files.h"
#include "run/exit_codes.h"

namespace dlward {
namespace {

// The whole file in one read into a buffer of its known size, closed
// afterwards. Even a node table of 32,767 downlinks in records of a few
// hundred bytes makes a file of a few megabytes.
Failure ReadWholeFile(platform::File& file, std::string* bytes) {
  std::uint64_t size = 0;
  if (Failure f = platform::GetFileSize(file, &size)) return f;
  bytes->resize(static_cast<std::size_t>(size));
  std::size_t got = 0;
  if (Failure f = platform::ReadAt(file, 0, bytes->data(), bytes->size(), &got)) return f;
  bytes->resize(got);
  return platform::Close(file);
}

}  // namespace

Failure LoadConfiguration(const RunSettings& settings, Screen& screen, RunLog& log,
                          Configuration* config) {
  platform::File file;
  if (Failure f = OpenConfiguration(settings, screen, log, &file)) return f;
  std::string bytes;
  if (Failure f = ReadWholeFile(file, &bytes)) return f;
  ConfigStage reached = ConfigStage::kNothing;
  const Failure decoded =
      DecodeConfiguration(bytes, file.name, settings.groupMask, config, &reached);
  // The model holds its own copies: the bytes (megabytes on a large hub)
  // go before the information blocks, which may wait in memory until the
  // run lock is held.
  std::string().swap(bytes);
  // A node entry that fails lies before whatever damage stopped the
  // decoding, which is further on in the file.
  Failure failure = WriteConfigurationInfo(log, settings, *config, reached);
  if (!failure && decoded.number == kExitUnsuitableMailer) {
    return EndForUnsuitableMailer(screen, log, settings, config->system);
  }
  if (!failure) failure = decoded;
  // The damage is found in the file's DOS name; the operator mends it where
  // it lies on this host.
  if (failure.file == file.name && failure.hostPath.empty()) failure.hostPath = file.hostPath;
  return failure;
}

}  // namespace dlward
