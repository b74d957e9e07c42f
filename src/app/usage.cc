#include "app/usage.h"

#include "run/settings.h"

namespace dlward {

// Each option stands on a line of its own that begins with two blanks and
// the option as typed, so that the list can be compared with the manual.
std::string UsageText() {
  return R"(Usage: dlward [options]

Pauses FidoNet downlinks that stopped polling and deletes their waiting mail
once they stay away too long. Reads FASTECHO.CFG (never writes it) and the
Binkley-style outbound.

Options are marks found anywhere on the command line; "/" may stand for "-",
case does not matter, a value is glued to its mark (-K3, not -K 3).
  -T            test run: read the configuration, log all that is understood
                to DLW_TEST.LOG, touch nothing else; other options are ignored
  -L<letters>   keep a log: S system and groups, I own addresses, N downlinks,
                P processing details, K start the log afresh, G only switch
                the log on
  -I<file>      with -L: the log file instead of DLWARD.LOG, taken as written
                (a host path such as /var/log/dlward.log, a name relative to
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
  --help        this text (also -h, -?, /h, /?)
  --version     name and version

Words that no option uses are named in a warning; the run goes on.

Environment:
  FE             directory of FASTECHO.CFG; without it, the current directory
  DLWARD_DRIVES  where the DOS drives of the configuration live on this host,
                 e.g. C=/srv/fido/c;D=/mnt/hub
  NO_COLOR       plain text on the screen even on a terminal
  TZ             the local time used for ages, logs and message dates

Exit codes:
  0    normal end (full run or test run)
  1    FASTECHO.CFG not found
  2    FASTECHO.CFG is not of the FastEcho 1.46 layout
  3    the configured mailer is not a Binkley-style one
  10   usage error: an unknown long option
  12   another dlward run holds the run lock; nothing was written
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

Example crontab line (every night at 03:15; cron's PATH lacks /usr/local/bin):
  15 3 * * * cd /srv/fido/c/dlward && FE='C:\FE' DLWARD_DRIVES=C=/srv/fido/c /usr/local/bin/dlward -LSINP -K3 '-FFileFix(PASSIVE)'
)";
}

std::string VersionText() { return std::string("dlward ") + kVersion + "\n"; }

}  // namespace dlward
