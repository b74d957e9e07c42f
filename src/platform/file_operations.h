// Operations on files by name: deleting, renaming, their age, and how the
// host compares names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/failure.h"

namespace dlward::platform {

Failure DeleteFile(std::string_view name);
// Gives the complete file `from` the name `to` only when no file of that
// name exists; kFileExists otherwise, and `from` stays as it was.
Failure RenameNoReplace(std::string_view from, std::string_view to);
// The same for a file the cached listing may not hold (`fromListed` is
// false for one CreateUnlistedFile made): on success the listing learns
// `to` (and drops `from` if it held it); when `from` stays because `to` is
// taken, the listing learns `from`, which it holds from then on. A
// non-empty `toLeaf` is the last component of `to`, whose rest is the text
// of the directory of `from` as `from` gives it: its host path is then found
// beside `fromHost`, in the listing of that directory, without resolving
// the directory again.
Failure RenameNoReplaceBeside(std::string_view from, const std::string& fromHost, bool fromListed,
                              std::string_view to, std::string_view toLeaf, std::string* toHost);
// Gives the complete file `from` the name `to` in one step, replacing a
// regular file of that name, so a reader sees the old file or the new one
// and never a half. Anything else of that name (a link, a directory) is not
// replaced: kAccessError, and `from` stays.
Failure RenameReplacing(std::string_view from, std::string_view to);

// Makes the names in the directory that holds `name` durable: a file
// renamed or removed there stays so after a power loss. Nothing to do on
// Windows, whose file systems log their directory changes.
Failure SyncDirectoryOf(std::string_view name);
// The same for a file whose host path the caller holds.
Failure SyncDirectoryOf(std::string_view name, const std::string& hostPath);

// What the host says about a file AutoDel was asked to delete.
struct DeletionView {
  bool exists = false;
  bool regular = false;           // a regular file, not a link, directory or device
  bool throughLink = false;       // a directory on the way is a symbolic link
  bool outsideDrives = false;     // DLWARD_DRIVES is set and maps no drive holding it
  bool writableByOthers = false;  // group or world may write it
  std::uint64_t size = 0;
  std::string canonicalPath;  // directories resolved; empty when they do not exist
};
// What the examinations of one node's files learnt about the directories
// they lie in (one or two): each directory on the way is walked once a node
// instead of once a file. A node's plan starts with an empty one, so nothing
// found earlier in the night is trusted for it.
struct ExaminedDirectories {
  struct Directory {
    std::string path;
    std::string real;  // POSIX: its real path; empty when it does not exist
    bool throughLink = false;
  };
  std::vector<Directory> known;  // the mapped drives' roots met among them (POSIX)
};
// `known`, when given, is asked before the host and learns what it says.
Failure ExamineForDeletion(std::string_view name, DeletionView* view,
                           ExaminedDirectories* known = nullptr);
// The canonical path ExamineForDeletion gives `name` (empty when its
// directories do not exist), from its directories alone: the file itself
// is not looked at.
Failure CanonicalPathOf(std::string_view name, std::string* canonicalPath,
                        ExaminedDirectories& known);

// The regular files (a link counts as what it points to) that `name`
// spells in any case, as the disk holds them now and not as a listing read
// earlier shows them: a mailer creates and removes its busy flags while the
// run goes on. Each spelling is looked up and the cached listing of the
// directory learns the answer (see RefreshDirectoryEntry). `present` is a
// spelling this run has just put in place itself: it counts as there
// without a look and is left out of *names, which get the others' names as
// stored on disk. The result is that of the search for `name` (FindNames).
int FindSpellingsOnDisk(std::string_view name, std::string_view present,
                        std::vector<std::string>* names);

// True when the program runs with the rights of the superuser.
bool RunsAsSuperuser();

// Seconds since the file was last modified (0 for a time in the future).
Failure GetFileAge(std::string_view name, std::int64_t* seconds);

// True where the host tells file names apart by case: flags that mailers
// look for by one spelling are then created in that spelling.
bool NamesAreCaseSensitive();

}  // namespace dlward::platform
