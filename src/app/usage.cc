/*
 * Builds the two texts the program prints about itself, the option help and the version line, and
 * returns them as strings without printing anything. The help is one raw string literal with three
 * markers in it; UsageText copies it and has Replace put values from the platform layer in their
 * place, one marker after the other. Nothing is kept between calls, so a call needs no
 * preparation. Within the literal, line ends and quotes count as typed, but a closing parenthesis
 * directly followed by a double quote would end it early.
 */
#include "app/usage.h"

#include "platform/system.h"
#include "run/settings.h"

namespace dlward {

namespace {

// Each option stands on a line of its own that begins with two blanks and
// the option as typed, so that the list can be compared with the manual.
// The places marked @LOG@, @DRIVES@, @NIGHTLY@ take this host's examples.
constexpr const char* kUsage = R"(Usage: dlward [options]

Pauses FidoNet downlinks that stopped polling and deletes their waiting mail
once they stay away too long. Reads FASTECHO.CFG (never writes it) and the
Binkley-style outbound.

Options are marks found anywhere on the command line; "/" may stand for "-",
case does not matter, a value is glued to its mark (-K3, not -K 3). A long
option may be written with "--", "-" or "/" in any case (/dry-run, --HELP).
  -T            test run: read the configuration, log all that is understood
                to DLW_TEST.LOG, touch nothing else; other options are ignored
  -L<letters>   keep a log: S system and groups, I own addresses, N downlinks,
                P processing details, K start the log afresh, G only switch
                the log on
  -I<file>      with -L: the log file instead of DLWARD.LOG, taken as written
                (a host path such as @LOG@, a name relative to
                the current directory, or a DOS path on a mapped drive)
  -X            with -L: pause only downlinks whose mail is exported to "All"
  -F<name>(<command>)  also ask the file manager <name> to pause:
                -FFileFix(PASSIVE) sends %PASSIVE to FileFix
  -K<n>         AutoDel: delete the waiting mail of a paused downlink once it
                is older than n times its passive-after days
  -P<kb>        pause only downlinks with more than <kb> kbytes waiting
  -D            when pausing, also ask to unsubscribe all areas (-*)
  -G<letters>   process only downlinks of these groups (A-Z, 1-6)
  --dry-run     decide as a real run does and change nothing on disk; the log
                (always with the processing details, naming every packet,
                message, busy flag and deletion the run would make) goes to
                standard output after the screen lines
  --status[=json]  what comes next for every downlink, most urgent first, as
                a table (or one JSON document); writes nothing
  --hold=<days>  AutoDel moves the mail into DLWARD.HLD instead of deleting
                it; held mail older than <days> days is purged
  --restore=<address>[@<date>]  put the mail held for a downlink back
                (<date> as YYYYMMDD when it was held on several days)
  --max-pause=<n>  pause at most <n> downlinks in one run, else pause and
                delete nothing and end with 14 (default: a quarter of the
                downlinks looked at, at least 4; 0: no limit)
  --max-delete=<n>  the same for the downlinks AutoDel deletes (or holds) for
  --metrics=<file>  beside any run (the two above included, for which it is
                the one file written): the run's end, exit code and duration,
                its downlinks by state and their waiting mail, in the text
                format of Prometheus' node_exporter textfile collector
  --help        this text (also -h, -?, /h, /?)
  --version     name and version

Words that no option uses, and option values the run takes otherwise than
perhaps meant (-K0, -Gz, -X without -L, ...), are named in a warning line
(standard error and the log); the run goes on. A word that looks like a
misspelt long option (/dry-runn) is a usage error, never taken as marks.
--dry-run and --status also check that the real run could write into the
outbound, inbound and netmail directories and delete what AutoDel would
delete; each problem is a warning, and the exit code is the failure number
the real run would end with.

Environment:
  FE             directory of FASTECHO.CFG; without it, the current directory
  DLWARD_DRIVES  where the DOS drives of the configuration live on this host,
                 e.g. @DRIVES@
  NO_COLOR       plain text on the screen even on a terminal
  TZ             the local time used for ages, logs and message dates

Exit codes:
  0    normal end (full run or test run)
  1    FASTECHO.CFG not found
  2    FASTECHO.CFG is not of the FastEcho 1.46 layout
  3    the configured mailer is not a Binkley-style one
  10   usage error: an unknown or misspelt long option
  12   another dlward run holds the run lock; nothing was written
  14   held back: the run would have paused or deleted for more downlinks
       than --max-pause or --max-delete allow; nothing was paused or deleted
  other  a failure number; the lines on standard error name the operation,
       the file and the host path tried. The common ones:
  53   file not found
  58   file exists
  61   disk full
  68   a drive that DLWARD_DRIVES does not map
  70   write-protected
  75   access denied
  76   path not found (a missing directory)
  5, 9, 80  damaged configuration

@NIGHTLY@)";

// Changes `text` in place, at the first occurrence of `place` only. REQUIRES: `place` occurs in
// `text`. For an absent marker find returns npos, and replace throws std::out_of_range for a
// position beyond the end, so a marker renamed in the literal must be renamed in UsageText as
// well.
void Replace(std::string& text, std::string_view place, std::string_view value) {
  // The value may be longer or shorter than its marker, and what stands behind it moves
  // accordingly. Positions found earlier would no longer fit, which is why each call searches
  // afresh.
  text.replace(text.find(place), place.size(), value);
}

}  // namespace

// Fills the markers in the order in which they stand in the literal. Each search starts at the
// beginning and so also passes over values already inserted: a value that contained a later marker
// would have that one filled instead of the real one.
std::string UsageText() {
  const platform::HostExamples examples = platform::HelpExamples();
  // A copy, since the literal is constant and the replacements edit the string itself.
  std::string text = kUsage;
  Replace(text, "@LOG@", examples.logFile);
  Replace(text, "@DRIVES@", examples.drives);
  // This marker is the last thing in the literal, with no line end behind it. The help therefore
  // ends exactly as nightlyLines ends, and the line end promised in the header has to come from
  // there. Only the break between the heading and the lines is added here.
  Replace(text, "@NIGHTLY@", examples.nightlyHeading + "\n" + examples.nightlyLines);
  return text;
}

// The std::string on the left turns each + into a concatenation; two plain character pointers
// could not be added.
std::string VersionText() { return std::string("dlward ") + kVersion + "\n"; }

}  // namespace dlward
