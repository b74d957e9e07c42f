// The drive table, and the start directory in DOS form it yields.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/drive_table.h"
#include "platform/host_names.h"
#include "platform/system.h"

namespace dlward::platform {
namespace {

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

constexpr std::string_view kDrivesEntry = "DLWARD_DRIVES=";

// Where DLWARD_DRIVES was found last in the environment.
struct DrivesEntry {
  char** environment = nullptr;
  std::size_t index = 0;
  const char* text = nullptr;  // "DLWARD_DRIVES=..."
};

// Every name the run resolves asks for the drive table, and getenv walks
// the whole environment each time: the entry found last is looked at first.
// setenv and unsetenv put a new string in its place or move the entries,
// and a string given to putenv and changed in place no longer holds the
// value parsed last, so anything but the same entry with the same text is
// looked up afresh (tests change the variable within one process).
bool SameEntry(const DrivesEntry& last, const std::string& parsedEntry) {
  return environ != nullptr && environ == last.environment && environ[last.index] == last.text &&
         std::strcmp(last.text, parsedEntry.c_str()) == 0;
}

// The value of DLWARD_DRIVES, and where it is; null when it is not set.
const char* DrivesValue(DrivesEntry& last) {
  last = {};
  for (std::size_t i = 0; environ != nullptr && environ[i] != nullptr; ++i) {
    if (std::strncmp(environ[i], kDrivesEntry.data(), kDrivesEntry.size()) == 0) {
      last = {environ, i, environ[i]};
      return environ[i] + kDrivesEntry.size();
    }
  }
  return nullptr;
}

}  // namespace

const std::vector<DriveMapping>& DriveMappings() {
  static DrivesEntry lastEntry;
  static std::string parsedValue;
  static std::string parsedEntry;  // "DLWARD_DRIVES=" and parsedValue, as the environment holds it
  static std::vector<DriveMapping> mappings;
  if (!mappings.empty() && SameEntry(lastEntry, parsedEntry)) return mappings;
  const char* value = DrivesValue(lastEntry);
  const std::string_view text = value != nullptr ? value : "";
  if (text != parsedValue || mappings.empty()) {
    parsedValue = text;
    parsedEntry.assign(kDrivesEntry).append(text);
    mappings = ParseDriveMappings(text, WithoutTrailingSlashes);
  }
  return mappings;
}

// ---------------------------------------------------------------- start directory
// Declared in system.h; it lives here beside the drive table it reads.

namespace {

std::string CurrentDirectory() {
  std::vector<char> buffer(256);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return ".";
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

// The mapping's directory as getcwd would spell it (symbolic links resolved).
std::string CanonicalDirectory(const std::string& hostDir) {
  char* canonical = realpath(hostDir.c_str(), nullptr);
  if (canonical == nullptr) return hostDir;
  std::string result = canonical;
  free(canonical);
  return result;
}

// The part of `path` below `directory` ("" for the directory itself), or
// false when it does not lie below it.
bool PathBelow(const std::string& path, const std::string& directory, std::string* below) {
  if (directory == "/") {
    *below = path.substr(1);
    return true;
  }
  if (path.compare(0, directory.size(), directory) != 0) return false;
  if (path.size() > directory.size() && path[directory.size()] != '/') return false;
  *below = path.substr(std::min(directory.size() + 1, path.size()));
  return true;
}

std::string DosDirectory(std::string below) {
  std::replace(below.begin(), below.end(), '/', '\\');
  return UpperCaseAscii(below);
}

}  // namespace

std::string StartDirectoryFileName(std::string_view fileName) {
  const std::string current = CurrentDirectory();
  std::size_t bestLength = 0;
  std::string dosForm;
  for (const auto& drive : DriveMappings()) {
    const std::string directory = CanonicalDirectory(drive.hostDir);
    std::string below;
    if (!PathBelow(current, directory, &below)) continue;
    // The longest mapping wins; of equally long ones the first.
    if (!dosForm.empty() && directory.size() <= bestLength) continue;
    bestLength = directory.size();
    dosForm = std::string{drive.letter, ':', '\\'} + DosDirectory(below);
  }
  // "C:\" + "" + "\" + name in a drive's root: the doubled backslash is kept
  // for flow files and logs that already hold it.
  if (!dosForm.empty()) return dosForm + "\\" + std::string(fileName);
  return current + "/" + std::string(fileName);
}

}  // namespace dlward::platform
