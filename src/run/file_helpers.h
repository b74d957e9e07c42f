// The directory search in its DOS form, and the small text helpers every
// part uses.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/directory_search.h"
#include "platform/files.h"

namespace dlward {

// What a directory search (FileFindFirst, FileFindNext, platform::FindFiles)
// returns: the platform search's own results.
using platform::kSearchAccessDenied;
using platform::kSearchFound;
using platform::kSearchNoFile;
using platform::kSearchNoMoreFiles;
using platform::kSearchNoPath;

// A directory that cannot be listed is not an empty one: a search result of
// kSearchAccessDenied becomes access denied (75) naming the directory part
// of `pattern` and its host path, so the run ends rather than taking the
// directory for empty. No failure for any other result.
Failure SearchFailure(int result, std::string_view pattern);

// Result of the directory search. One search runs at a time; FileFindFirst
// starts a new one.
struct FileProbe {
  std::string foundDir;         // the pattern up to and including its last "\"
  std::string foundName;        // name of the match as stored; empty after a miss
  std::uint32_t foundDate = 0;  // packed date of the match
  std::uint32_t foundSize = 0;
  std::vector<platform::FoundFile> matches;  // of the running search
  std::size_t nextMatch = 0;
};

// kSearchFound on a match (fields set), else kSearchNoFile, kSearchNoPath,
// kSearchAccessDenied or kSearchNoMoreFiles; a miss leaves foundDate and foundSize unchanged.
int FileFindFirst(FileProbe& probe, std::string_view pattern);
int FileFindNext(FileProbe& probe);

// Reads a text file line by line, in pieces of bounded size, so that memory
// does not grow with the file. A line ends at a carriage return, a line
// feed, or the pair CR LF; byte 26 or the end of the file ends the input; a
// last line without a line end is still read. (DOS tools end lines with
// CR LF, the mailers of a Unix hub with LF alone: both are read alike.)
// A line longer than `longestLine` bytes is not handed on but counted in
// *overlongLines (when given). A failure returned by `onLine` ends the
// reading and is returned.
using TextLineHandler = std::function<Failure(std::string_view line)>;
Failure ForEachTextLine(std::string_view name, std::size_t longestLine,
                        const TextLineHandler& onLine, std::uint64_t* overlongLines = nullptr);
// The same for a file already open, read from its start and left open.
Failure ForEachTextLine(const platform::File& file, std::size_t longestLine,
                        const TextLineHandler& onLine, std::uint64_t* overlongLines = nullptr);

// The directory part of a DOS name or pattern, its last separator included
// ("C:\\FIDO\\OUT\\" of "C:\\FIDO\\OUT\\*.FLO"); empty when it has none.
std::string DirectoryPart(std::string_view name);

// 1-based position of the last occurrence of needle in text, 0 when none.
int LastPos(std::string_view text, std::string_view needle);

// A number as text: a leading blank or "-", at most `digits` significant
// digits, no "0" before the point, the exponent form beyond `digits` digits
// ("1.234568E+07", ".5", "1E+07").
std::string NumberText(double value, int digits);

// Tabs become blanks; leading and trailing blanks are removed.
std::string TrimText(std::string_view text);

// TrimText(NumberText(value, 7)): how numbers appear in every text.
std::string NumberString(double value);

// Upper case: a-z and the code-page-437 letters ä ö ü é ñ å ç.
std::string UpperCase(std::string_view text);

}  // namespace dlward
