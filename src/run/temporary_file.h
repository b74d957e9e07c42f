// Files that a tosser or mailer reads are written complete under a
// temporary name in their own directory and only then given their real
// name, never replacing a file: nothing ever sees a half-written packet or
// message, and no unrelated file is overwritten.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/failure.h"
#include "platform/open_files.h"

namespace dlward {

// A temporary file written complete: its name, and its host path, which
// putting it in place takes instead of resolving the name again. Written in
// this form, the cached listing of its directory learns of it only when it
// stays after a try to put it in place (`listed`): until then nothing but
// its writer looks for it, which saves two changes of the listing for
// every packet and message. One known by its name alone is listed at once.
struct TemporaryFile {
  std::string name;
  std::string hostPath;
  bool listed = false;
};

// Writes `bytes` into a new file of `directory` (a directory text ending in
// a separator) named DLWARD00.$$$ to DLWARD99.$$$, the first that is free;
// no tosser picks up such a name. *name is its full name. A failure (the
// directory missing or read-only, the disk full) names `directory`, and
// nothing is left behind.
Failure WriteTemporaryFile(const std::string& directory, std::string_view bytes,
                           TemporaryFile* file);
// The same where only the name is kept.
Failure WriteTemporaryFile(const std::string& directory, std::string_view bytes, std::string* name);

// The same file opened for a caller that writes it in pieces: created new
// under the first free name of `directory`, registered for removal should a
// terminating signal end the run. A failure names `directory`.
Failure OpenTemporaryFile(const std::string& directory, platform::File* file, std::string* name);

// Gives the temporary file the name `finalName` only when no file has that
// name: kFileExists when it is taken, and the temporary file stays for the
// next try. Any other failure removes the temporary file.
// The file itself was synced by WriteTemporaryFile; its new name is on the
// disk once SyncNewNames has synced its directory.
Failure PutInPlace(TemporaryFile& temporary, const std::string& finalName);
Failure PutInPlace(const std::string& temporaryName, const std::string& finalName);

// Syncs each directory a file was put in place in since the last call, once:
// a downlink's packets, messages and flags cost one directory sync per
// directory instead of one per file. Called at the end of each downlink,
// before anything is deleted, and before the run ends.
Failure SyncNewNames();

// Removes the temporary files of our naming a killed run left in
// `directory` (only call it while the run lock is held: no other run of
// ours is writing); *removed gets their names.
Failure RemoveLeftoverTemporaryFiles(const std::string& directory,
                                     std::vector<std::string>* removed);

// `failure` of writing or placing the file that was to be `finalName`, told
// with that name and its host path: the temporary name means nothing to the
// operator, and the file that was being written says where to look.
Failure AboutFinalFile(Failure failure, const std::string& finalName);

// Removes a temporary file that will not be put in place.
void DiscardTemporaryFile(const std::string& temporaryName);

}  // namespace dlward
