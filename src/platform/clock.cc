// The clocks behind the run's end time and its duration. The standard
// library reads them alike on both hosts.
#include <chrono>

#include "platform/system.h"

namespace dlward::platform {

double UnixSeconds() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration<double>(now).count();
}

double SteadySeconds() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration<double>(now).count();
}

}  // namespace dlward::platform
