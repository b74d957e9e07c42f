// The read-only switch, alike on every host: it compares host paths only.
#include "platform/write_guard.h"

#include <cctype>
#include <vector>

#include "platform/path_resolver.h"
#include "platform/system.h"

namespace dlward::platform {
namespace {

struct WriteGuard {
  bool refused = false;
  std::vector<std::string> allowed;  // host paths of the outputs the operator named
};

WriteGuard& Guard() {
  static WriteGuard guard;
  return guard;
}

// The directory part of a host path ("" for a bare name) and its last component.
std::string_view ParentOf(std::string_view hostPath) {
  const std::size_t separator = hostPath.find_last_of("/\\");
  return separator == std::string_view::npos ? std::string_view() : hostPath.substr(0, separator);
}

std::string_view LeafOf(std::string_view hostPath) {
  const std::size_t separator = hostPath.find_last_of("/\\");
  return separator == std::string_view::npos ? hostPath : hostPath.substr(separator + 1);
}

// "DLWARDnn.$$$" in any case: the names the program writes a file under
// before it gets its final name.
bool IsOurTemporaryName(std::string_view leaf) {
  constexpr std::string_view kPattern = "DLWARD##.$$$";
  if (leaf.size() != kPattern.size()) return false;
  for (std::size_t i = 0; i < leaf.size(); ++i) {
    const auto letter = static_cast<unsigned char>(leaf[i]);
    if (kPattern[i] == '#' ? std::isdigit(letter) == 0
                           : std::toupper(letter) != static_cast<unsigned char>(kPattern[i])) {
      return false;
    }
  }
  return true;
}

bool IsAllowedOutput(const std::string& hostPath) {
  for (const std::string& output : Guard().allowed) {
    if (hostPath == output) return true;
    if (ParentOf(hostPath) == ParentOf(output) && IsOurTemporaryName(LeafOf(hostPath))) return true;
  }
  return false;
}

}  // namespace

void RefuseWrites() { Guard().refused = true; }

void AllowOutput(std::string_view name) {
  std::string hostPath;
  // A name that leads nowhere is not written either: its writer fails.
  if (ResolvePath(name, &hostPath)) return;
  Guard().allowed.push_back(hostPath);
}

bool WritesRefused() { return Guard().refused; }

bool MayWrite(const std::string& hostPath) { return !Guard().refused || IsAllowedOutput(hostPath); }

Failure RefuseWrite(const char* operation, std::string_view name, const std::string& hostPath) {
  if (MayWrite(hostPath)) return Failure{};
  const std::string refused = "refused to " + std::string(operation);
  WriteErrorConsole("dlward: " + refused + " " + std::string(name) + " (" + hostPath +
                    "): this run changes nothing on disk\n");
  return FailAt(kInternalError, "in a run that changes nothing on disk, " + refused,
                std::string(name), hostPath);
}

}  // namespace dlward::platform
