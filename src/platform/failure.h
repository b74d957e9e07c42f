// The outcome of an operation that can fail: success, or the failure number
// the run ends with together with what failed, so the operator knows what to
// mend. Operations return it; only the run sequence ends the run.
#pragma once

#include <string>
#include <utility>

namespace dlward {

struct [[nodiscard]] Failure {
  // Success. The constructor is written out, not defaulted: for an
  // aggregate or a defaulted constructor `Failure{}` zeroes all 136 bytes
  // (a microcoded store loop) before it sets up the strings, and nearly
  // every host call of a night returns a success.
  Failure() noexcept {}
  Failure(int failureNumber, std::string what, std::string name, std::string host, std::string mend)
      : number(failureNumber),
        operation(std::move(what)),
        file(std::move(name)),
        hostPath(std::move(host)),
        hint(std::move(mend)) {}

  // 0: success. 1 to 4: an expected end of the run whose messages the
  // detecting operation has already written (exit codes 1 to 4). Above 4: a
  // failure number for ErrorExit.
  int number = 0;
  std::string operation;  // what was attempted, e.g. "open", "read", "create"
  std::string file;       // the file or directory as the program named it
  // Where the name led on this host, when it was resolved ("" otherwise),
  // and a hint on how to mend it (such as how drives are mapped).
  std::string hostPath;
  std::string hint;

  explicit operator bool() const { return number != 0; }
};

// Failure numbers that are not host errors (see also HostFailureNumber).
constexpr int kInvalidArgument = 5;  // a text or conversion operation got bad input
constexpr int kOverflow = 6;
constexpr int kOutOfMemory = 7;
constexpr int kIndexOutOfRange = 9;
constexpr int kInternalError = 51;
constexpr int kFileNotFound = 53;
constexpr int kDeviceError = 57;
constexpr int kFileExists = 58;
constexpr int kDiskFull = 61;
constexpr int kReadPastEnd = 62;
constexpr int kNameTooLong = 64;
constexpr int kTooManyOpenFiles = 67;
constexpr int kDeviceUnavailable = 68;
constexpr int kWriteProtected = 70;  // a read-only disk or file system
constexpr int kAccessError = 75;
constexpr int kPathNotFound = 76;
// A configuration whose structure cannot be followed (a block chain that does
// not advance, more groups than group letters): outside the host's numbers.
constexpr int kDamagedConfiguration = 80;

inline Failure Fail(int number, std::string operation, std::string file) {
  return Failure{number, std::move(operation), std::move(file), "", ""};
}

inline Failure FailAt(int number, std::string operation, std::string file, std::string hostPath) {
  return Failure{number, std::move(operation), std::move(file), std::move(hostPath), ""};
}

}  // namespace dlward
