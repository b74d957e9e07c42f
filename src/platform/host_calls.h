// For the pieces of the platform layer: the count of calls to the host
// (directory reads, stats, opens, reads, writes, closes, deletes, renames),
// kept by the test build only (DLWARD_TEST_HOOKS), and the failure of one.
// Not part of the program's interface.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/failure.h"
#include "platform/system.h"

namespace dlward::platform {

#ifdef DLWARD_TEST_HOOKS
inline std::uint64_t hostCalls = 0;
#endif

// Counts a call to the host and passes its result on. The shipped build
// only passes it on, inlined even without optimisation.
#ifdef DLWARD_TEST_HOOKS
template <typename Result>
Result Counted(Result result) {
  ++hostCalls;
  return result;
}
#else
template <typename Result>
[[gnu::always_inline]] inline Result Counted(Result result) {
  return result;
}
#endif

inline Failure HostFailure(int hostError, const char* operation, std::string_view name,
                           std::string_view hostPath) {
  return FailAt(HostFailureNumber(hostError, hostPath), operation, std::string(name),
                std::string(hostPath));
}

}  // namespace dlward::platform
