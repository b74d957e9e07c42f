#include "run/temporary_file.h"

#include "platform/files.h"
#include "platform/system.h"
#include "run/dos_path.h"
#include "run/dos_search.h"

namespace dlward {
namespace {

// Two runs writing into the same directory, or a file a crashed run left
// behind, take one of these names each.
constexpr int kTemporaryNames = 100;

std::string TemporaryName(const std::string& directory, int index) {
  std::string name = directory + "DLWARD00.$$$";
  name[name.size() - 6] = static_cast<char>('0' + index / 10);
  name[name.size() - 5] = static_cast<char>('0' + index % 10);
  return name;
}

// A failure told by the directory, with the directory's host path: the
// temporary name is gone or was never made, and means nothing to the operator.
void NameTheDirectory(Failure& failure, const std::string& directory) {
  failure.file = directory;
  if (platform::ResolvePath(directory, &failure.hostPath)) failure.hostPath.clear();
}

Failure CreateTemporaryFile(const std::string& directory, platform::File* file, std::string* name) {
  Failure failure;
  for (int index = 0; index < kTemporaryNames; ++index) {
    *name = TemporaryName(directory, index);
    // Known to the signal handler before it exists: a signal between the
    // create and the registration would leave it. A name of ours taken
    // already is a leftover the next run removes anyway.
    platform::RemoveIfInterrupted(*name);
    failure = platform::CreateNewFile(*name, file);
    if (failure.number != kFileExists) break;
    platform::ForgetIfInterrupted(*name);
  }
  // A missing or read-only directory is what the operator has to mend.
  if (failure) {
    platform::ForgetIfInterrupted(*name);
    NameTheDirectory(failure, directory);
  }
  return failure;
}

}  // namespace

Failure OpenTemporaryFile(const std::string& directory, platform::File* file, std::string* name) {
  return CreateTemporaryFile(directory, file, name);
}

Failure WriteTemporaryFile(const std::string& directory, std::string_view bytes,
                           std::string* name) {
  platform::File file;
  if (Failure failure = OpenTemporaryFile(directory, &file, name)) return failure;
  Failure failure = platform::Append(file, bytes);
  // On the disk before it gets its final name, so that name never holds less.
  if (!failure) failure = platform::SyncFile(file);
  const Failure closed = platform::Close(file);
  if (!failure) failure = closed;
  if (failure) {
    DiscardTemporaryFile(*name);
    NameTheDirectory(failure, directory);
  }
  return failure;
}

namespace {

// A file put in place in each directory whose new names are not yet synced.
std::vector<std::string>& UnsyncedNames() {
  static std::vector<std::string> names;
  return names;
}

void NoteNewName(const std::string& finalName) {
  const std::string directory = DirectoryPart(finalName);
  for (const std::string& name : UnsyncedNames()) {
    if (DirectoryPart(name) == directory) return;
  }
  UnsyncedNames().push_back(finalName);
}

}  // namespace

Failure PutInPlace(const std::string& temporaryName, const std::string& finalName) {
  Failure failure = platform::RenameNoReplace(temporaryName, finalName);
  if (!failure) {
    platform::ForgetIfInterrupted(temporaryName);
    NoteNewName(finalName);
  }
  if (failure && failure.number != kFileExists) DiscardTemporaryFile(temporaryName);
  return failure;
}

Failure SyncNewNames() {
  std::vector<std::string> names;
  names.swap(UnsyncedNames());
  for (const std::string& name : names) {
    if (Failure f = platform::SyncDirectoryOf(name)) return f;
  }
  return Failure{};
}

Failure RemoveLeftoverTemporaryFiles(const std::string& directory,
                                     std::vector<std::string>* removed) {
  const std::string pattern = directory + "DLWARD??.$$$";
  std::vector<platform::FoundFile> found;
  const int result = platform::FindFiles(pattern, &found);
  if (Failure f = SearchFailure(result, pattern)) return f;
  if (result != kSearchFound) return Failure{};
  for (const platform::FoundFile& file : found) {
    const std::string name = directory + file.name;
    Failure failure = platform::DeleteFile(name);
    if (failure && failure.number != kFileNotFound) return failure;
    removed->push_back(name);
  }
  return Failure{};
}

Failure AboutFinalFile(Failure failure, const std::string& finalName) {
  failure.file = finalName;
  if (platform::ResolvePath(finalName, &failure.hostPath)) failure.hostPath.clear();
  return failure;
}

void DiscardTemporaryFile(const std::string& temporaryName) {
  // The failure that brought us here is the one to report.
  (void)platform::DeleteFile(temporaryName);
  platform::ForgetIfInterrupted(temporaryName);
}

}  // namespace dlward
