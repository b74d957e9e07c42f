// The texts of --help and --version.
#pragma once

#include <string>

namespace dlward {

// Every option, every environment variable, the exit codes and an example
// cron line; ends with a line end.
std::string UsageText();

// "dlward 0.35" and a line end.
std::string VersionText();

}  // namespace dlward
