#include "run/temporary_file.h"

#include <utility>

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

// `listed`: the cached listing learns of the file at once, as it must where
// it is known by its name alone (see TemporaryFile).
Failure CreateTemporaryFile(const std::string& directory, bool listed, platform::File* file,
                            std::string* name) {
  Failure failure;
  std::string hostPath;
  for (int index = 0; index < kTemporaryNames; ++index) {
    *name = TemporaryName(directory, index);
    // Resolved once for the registration and the create.
    failure = platform::ResolvePath(*name, &hostPath);
    if (failure) break;
    // Known to the signal handler before it exists: a signal between the
    // create and the registration would leave it. A name of ours taken
    // already is a leftover the next run removes anyway.
    platform::RemoveIfInterrupted(*name, hostPath);
    failure = listed ? platform::CreateNewFile(*name, file)
                     : platform::CreateUnlistedFile(*name, std::move(hostPath), file);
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
  return CreateTemporaryFile(directory, true, file, name);
}

Failure WriteTemporaryFile(const std::string& directory, std::string_view bytes,
                           TemporaryFile* temporary) {
  platform::File file;
  if (Failure failure =
          CreateTemporaryFile(directory, temporary->listed, &file, &temporary->name)) {
    return failure;
  }
  Failure failure = platform::Append(file, bytes);
  // On the disk before it gets its final name, so that name never holds less.
  if (!failure) failure = platform::SyncFile(file);
  const Failure closed = platform::Close(file);
  if (!failure) failure = closed;
  if (failure) {
    DiscardTemporaryFile(temporary->name);
    NameTheDirectory(failure, directory);
  }
  temporary->hostPath.swap(file.hostPath);
  return failure;
}

Failure WriteTemporaryFile(const std::string& directory, std::string_view bytes,
                           std::string* name) {
  TemporaryFile temporary;
  temporary.listed = true;
  Failure failure = WriteTemporaryFile(directory, bytes, &temporary);
  name->swap(temporary.name);
  return failure;
}

namespace {

// The files put in place whose new names are not yet synced, one for each
// directory: the file's name, the length of its directory part, and its
// host path.
struct NewName {
  std::string name;
  std::size_t directorySize = 0;
  std::string hostPath;
};

std::vector<NewName>& UnsyncedNames() {
  static std::vector<NewName> names;
  return names;
}

void NoteNewName(const std::string& finalName, std::string&& hostPath) {
  const std::size_t directorySize = DirectoryPartSize(finalName);
  const std::string_view directory(finalName.data(), directorySize);
  for (const NewName& name : UnsyncedNames()) {
    if (std::string_view(name.name).substr(0, name.directorySize) == directory) return;
  }
  UnsyncedNames().push_back({finalName, directorySize, std::move(hostPath)});
}

// The last component of `finalName` when the rest of it is the temporary
// file's directory as its name gives it (as the names a writer tries one
// after another are); empty otherwise.
std::string_view LeafBeside(const std::string& temporaryName, const std::string& finalName) {
  const std::size_t directorySize = DirectoryPartSize(temporaryName);
  if (directorySize == 0 || finalName.size() <= directorySize ||
      finalName.compare(0, directorySize, temporaryName, 0, directorySize) != 0) {
    return {};
  }
  const std::string_view leaf = std::string_view(finalName).substr(directorySize);
  if (platform::LastSeparator(leaf) != std::string_view::npos || leaf == "." || leaf == "..") {
    return {};
  }
  return leaf;
}

Failure RenameToFinal(TemporaryFile& temporary, const std::string& finalName,
                      std::string* finalHost) {
  Failure failure =
      platform::RenameNoReplaceBeside(temporary.name, temporary.hostPath, temporary.listed,
                                      finalName, LeafBeside(temporary.name, finalName), finalHost);
  // Staying for the next try, it is in the listing now.
  if (failure.number == kFileExists) temporary.listed = true;
  return failure;
}

}  // namespace

Failure PutInPlace(TemporaryFile& temporary, const std::string& finalName) {
  std::string finalHost;
  Failure failure = RenameToFinal(temporary, finalName, &finalHost);
  if (!failure) {
    platform::ForgetIfInterrupted(temporary.name);
    NoteNewName(finalName, std::move(finalHost));
  }
  if (failure && failure.number != kFileExists) DiscardTemporaryFile(temporary.name);
  return failure;
}

Failure PutInPlace(const std::string& temporaryName, const std::string& finalName) {
  TemporaryFile temporary{temporaryName, {}, true};
  if (Failure failure = platform::ResolvePath(temporaryName, &temporary.hostPath)) {
    DiscardTemporaryFile(temporaryName);
    return failure;
  }
  return PutInPlace(temporary, finalName);
}

Failure SyncNewNames() {
  // Called for every downlink, most of which put nothing in place.
  std::vector<NewName>& names = UnsyncedNames();
  if (names.empty()) return Failure{};
  Failure failure;
  for (const NewName& name : names) {
    failure = platform::SyncDirectoryOf(name.name, name.hostPath);
    if (failure) break;
  }
  // Synced or not, they are done with; the list keeps its room for the
  // next downlink's.
  names.clear();
  return failure;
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
  // The failure that brought us here is the one to report. A file that
  // stays is one the cached listing must show from now on: it was never
  // entered there.
  if (platform::DeleteFile(temporaryName)) platform::RefreshDirectoryEntry(temporaryName);
  platform::ForgetIfInterrupted(temporaryName);
}

}  // namespace dlward
