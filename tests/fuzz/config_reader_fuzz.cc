// libFuzzer target: any bytes as FASTECHO.CFG, decoded and shown the way a
// test run does it (every information block and check on, no log open).
// Whatever the bytes, the decoding must end with success or a failure
// number, never with a crash, a sanitizer report, a hang or a huge
// allocation; decoded through small windows, as a run reads the file, it
// must end the same way.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "config/config_info.h"
#include "config/config_reader.h"
#include "run/screen_log.h"
#include "run/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string name = "C:\\FE\\FASTECHO.CFG";
  dlward::RunSettings settings = dlward::InitSettings("", "DLWARD.DMY");
  settings.cfgPath = name;
  settings.flags = dlward::kTestMode;  // every block and check, the log closed
  dlward::Configuration config;
  dlward::ConfigStage reached = dlward::ConfigStage::kNothing;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const dlward::Failure decoded =
      dlward::DecodeConfiguration(bytes, name, settings.groupMask, &config, &reached);
  dlward::RunLog log;
  const dlward::Failure written = dlward::WriteConfigurationInfo(log, settings, config, reached);
  if (decoded.number < 0 || written.number < 0) std::abort();
  // Windows of 61 bytes: larger than any field, so every field is read
  // whole, at offsets where no window of the run would start.
  const dlward::ConfigWindowReader read = [bytes](std::uint64_t offset, std::size_t,
                                                  std::string* window) {
    *window = std::string(bytes.substr(offset, 61));
    return dlward::Failure{};
  };
  dlward::ConfigStage windowedReached = dlward::ConfigStage::kNothing;
  const dlward::Failure windowed = dlward::DecodeConfigurationFrom(
      size, read, name, settings.groupMask, &config, &windowedReached);
  if (windowed.number != decoded.number || windowed.operation != decoded.operation ||
      windowedReached != reached) {
    std::abort();
  }
  return 0;
}
