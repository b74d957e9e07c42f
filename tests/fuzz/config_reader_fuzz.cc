// libFuzzer target: any bytes as FASTECHO.CFG, read the way a test run reads
// it (every information block and check on, no log open). Whatever the
// bytes, the reading must end with success or a failure number, never with a
// crash, a sanitizer report, a hang or a huge allocation.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/config_reader.h"
#include "platform/files.h"
#include "run/screen_log.h"
#include "run/settings.h"

namespace {

std::string* configDir = nullptr;
std::string* configPath = nullptr;

void RemoveConfiguration() {
  std::remove(configPath->c_str());
  std::remove(configDir->c_str());
}

// One file in a directory of its own for the whole session, rewritten for
// every input.
const std::string& ConfigPath() {
  if (configPath == nullptr) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/dlward-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    configDir = new std::string(pattern);
    configPath = new std::string(pattern + "/FASTECHO.CFG");
    std::atexit(RemoveConfiguration);
  }
  return *configPath;
}

// Written around the platform layer, which drops its cached listing of a
// directory whenever the program itself writes there.
void WriteConfiguration(const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(ConfigPath().c_str(), "wb");
  if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  WriteConfiguration(data, size);
  dlward::RunSettings settings = dlward::InitSettings("", "DLWARD.DMY");
  settings.cfgPath = ConfigPath();
  settings.flags = dlward::kTestMode;  // every block and check, the log closed
  dlward::Screen screen;
  dlward::RunLog log;
  dlward::Configuration config;
  dlward::platform::File file;
  if (dlward::platform::OpenForReading(ConfigPath(), &file)) std::abort();
  const dlward::Failure failure = dlward::ReadConfiguration(settings, screen, log, file, &config);
  if (failure.number < 0) std::abort();
  dlward::platform::CloseAllFiles();
  return 0;
}
