// For the pieces of the POSIX platform layer: the count of calls to the
// host (directory reads, stats, opens, reads, writes, closes, deletes,
// renames), and the failure of one. Not part of the program's interface.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/failure.h"
#include "platform/system.h"

namespace dlward::platform {

inline std::uint64_t hostCalls = 0;

// Counts a call to the host and passes its result on.
template <typename Result>
Result Counted(Result result) {
  ++hostCalls;
  return result;
}

inline Failure HostFailure(int hostError, const char* operation, std::string_view name,
                           std::string_view hostPath) {
  return FailAt(HostFailureNumber(hostError, hostPath), operation, std::string(name),
                std::string(hostPath));
}

}  // namespace dlward::platform
