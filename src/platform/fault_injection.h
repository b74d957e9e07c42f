// Failures on demand, for tests: the n-th write, close, rename, delete,
// create or directory read from now on fails with a host error, as it
// would on a disk that fills up or a network share that drops, so a test
// can hold the program to what it promises in those cases (nothing
// half-written under a final name, nothing of ours left behind). Only the
// test build of the platform layer (DLWARD_TEST_HOOKS) has them: in the
// program as shipped no fault ever fires and none can be armed.
#pragma once

#include <string_view>

namespace dlward::platform {

enum class FaultKind {
  kWrite,          // appending to an open file
  kClose,          // closing a file opened for writing or reading
  kRename,         // giving a file its final name
  kDelete,         // deleting a file
  kCreate,         // creating a file
  kDirectoryRead,  // reading a directory's listing from disk
  kSync,           // putting a written file or a directory on the disk
};

// The `nthCall`-th call of `kind` (1: the next one) whose host path contains
// `pathPart` ("" for any) fails with the host error `hostError` (ENOSPC,
// EIO, EACCES ...), which becomes its failure number as a real one would.
// A failing write first writes half of its bytes, as a disk that fills up
// in the middle of a file does; a failing close still closes the file;
// other failing calls change nothing on disk. Each armed fault fires once.
void InjectFault(FaultKind kind, int nthCall, int hostError, std::string_view pathPart = "");
// Disarms every fault not yet fired.
void ClearFaults();

// For the file operations: true when this call is to fail; *hostError is
// the error to fail with.
#ifdef DLWARD_TEST_HOOKS
bool FaultFires(FaultKind kind, std::string_view hostPath, int* hostError);
#else
// Inlined even without optimisation, so that no trace of it is left.
[[gnu::always_inline]] inline bool FaultFires(FaultKind /*kind*/, std::string_view /*hostPath*/,
                                              int* /*hostError*/) {
  return false;
}
#endif

}  // namespace dlward::platform
