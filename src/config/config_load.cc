#include "config/config_load.h"

#include <cstdint>
#include <string>

#include "config/config_check.h"
#include "config/config_info.h"
#include "config/config_reader.h"
#include "platform/files.h"
#include "run/exit_codes.h"

namespace dlward {

Failure LoadConfiguration(const RunSettings& settings, Screen& screen, RunLog& log,
                          Configuration* config) {
  platform::File file;
  if (Failure f = OpenConfiguration(settings, screen, log, &file)) return f;
  std::uint64_t size = 0;
  if (Failure f = platform::GetFileSize(file, &size)) return f;
  const ConfigWindowReader read = [&file](std::uint64_t offset, std::size_t want,
                                          std::string* bytes) {
    bytes->resize(want);
    std::size_t got = 0;
    Failure failure = platform::ReadAt(file, offset, bytes->data(), want, &got);
    bytes->resize(got);
    return failure;
  };
  ConfigStage reached = ConfigStage::kNothing;
  const Failure decoded =
      DecodeConfigurationFrom(size, read, file.name, settings.groupMask, config, &reached);
  const Failure closed = platform::Close(file);
  // A node entry that fails lies before whatever damage stopped the
  // decoding, which is further on in the file.
  Failure failure = WriteConfigurationInfo(log, settings, *config, reached);
  if (!failure && decoded.number == kExitUnsuitableMailer) {
    return EndForUnsuitableMailer(screen, log, settings, config->system);
  }
  if (!failure) failure = decoded;
  if (!failure) failure = closed;
  // The damage is found in the file's DOS name; the operator mends it where
  // it lies on this host.
  if (failure.file == file.name && failure.hostPath.empty()) failure.hostPath = file.hostPath;
  return failure;
}

}  // namespace dlward
