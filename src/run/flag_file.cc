#include "run/flag_file.h"

#include <cstdlib>

#include "platform/files.h"
#include "platform/system.h"
#include "run/dos_path.h"
#include "run/temporary_file.h"

namespace dlward {
namespace {

constexpr char kMarker[] = "DLWard";

// The process id does not change while the program runs: asked once.
const std::string& FlagText() {
  static const std::string text = std::to_string(platform::ProcessId()) + " " + kMarker + "\n";
  return text;
}

// "<digits> DLWard" at the start of the flag's first bytes.
bool ParseFlagText(std::string_view text, long* processId) {
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  if (digits == 0 || digits > 9) return false;
  const std::string_view rest = text.substr(digits);
  if (!rest.starts_with(std::string(" ") + kMarker)) return false;
  *processId = std::strtol(std::string(text.substr(0, digits)).c_str(), nullptr, 10);
  return true;
}

}  // namespace

Failure PlaceFlag(std::string_view name) {
  const std::string flag(name);
  std::string temporary;
  if (Failure f = WriteTemporaryFile(DirectoryPart(flag), FlagText(), &temporary)) return f;
  Failure failure = PutInPlace(temporary, flag);
  // Another program holds the flag: our copy goes.
  if (failure.number == kFileExists) DiscardTemporaryFile(temporary);
  if (failure) return failure;
  platform::RemoveIfInterrupted(flag);
  return Failure{};
}

Failure RemoveFlag(std::string_view name) {
  Failure failure = platform::DeleteFile(name);
  platform::ForgetIfInterrupted(name);
  if (failure.number == kFileNotFound) return Failure{};
  return failure;
}

FlagHolder InspectFlag(std::string_view name) {
  FlagHolder holder;
  // A flag whose age cannot be read (gone meanwhile) counts as new: the
  // age only words the message and the grace of an empty lock.
  (void)platform::GetFileAge(name, &holder.ageSeconds);
  platform::File flag;
  if (platform::OpenForReading(name, &flag)) return holder;
  char bytes[32];
  std::size_t got = 0;
  const Failure read = platform::ReadAt(flag, 0, bytes, sizeof bytes, &got);
  // Opened for reading only: a failed close loses nothing.
  (void)platform::Close(flag);
  holder.empty = !read && got == 0;
  if (read || !ParseFlagText(std::string_view(bytes, got), &holder.processId)) return holder;
  holder.ours = true;
  return holder;
}

std::string AgeText(std::int64_t seconds) {
  constexpr std::int64_t kHour = 3600;
  constexpr std::int64_t kDay = 24 * kHour;
  if (seconds < kHour) return std::to_string(seconds / 60) + " min";
  if (seconds < kDay) return std::to_string(seconds / kHour) + " h";
  return std::to_string(seconds / kDay) + " days";
}

}  // namespace dlward
