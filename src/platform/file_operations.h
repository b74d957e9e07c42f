// Operations on files by name: deleting, renaming, their age, and how the
// host compares names.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/failure.h"

namespace dlward::platform {

Failure DeleteFile(std::string_view name);
// Gives the complete file `from` the name `to` only when no file of that
// name exists; kFileExists otherwise, and `from` stays as it was.
Failure RenameNoReplace(std::string_view from, std::string_view to);
// Gives the complete file `from` the name `to` in one step, replacing a
// regular file of that name, so a reader sees the old file or the new one
// and never a half. Anything else of that name (a link, a directory) is not
// replaced: kAccessError, and `from` stays.
Failure RenameReplacing(std::string_view from, std::string_view to);

// Seconds since the file was last modified (0 for a time in the future).
Failure GetFileAge(std::string_view name, std::int64_t* seconds);

// True where the host tells file names apart by case: flags that mailers
// look for by one spelling are then created in that spelling.
bool NamesAreCaseSensitive();

}  // namespace dlward::platform
