// Run-wide settings: the fixed texts and tables set at start-up and the
// option values of the command line. Filled once, read afterwards.
#pragma once

#include <cstdint>
#include <string>

#include "dlward_version.h"

namespace dlward {

// Bits of RunSettings::flags. The log is written when any bit is set.
enum RunFlag : std::uint16_t {
  kLogSystem = 1,              // -L S: System-Info with the mailer line, Group-Info
  kLogAkas = 2,                // -L I: AKA-Info
  kLogNodes = 4,               // -L N: Node-Info
  kLogProcessing = 8,          // -L P: per-node processing details, trailer
  kTestMode = 16,              // -T
  kNewLog = 32,                // -L K: replace an existing log
  kFileMgrPause = 64,          // -F name(command)
  kAutoDelete = 128,           // -K above 0
  kSizeCondition = 256,        // -P above 0
  kUnlinkAll = 512,            // -D
  kLetterG = 1024,             // -L G: only makes the flags non-zero
  kExportAllCondition = 2048,  // -X with -L
};

// What a --status run reports instead of doing the nightly job.
enum class StatusReport { kNone, kText, kJson };

struct RunSettings {
  std::string banner;
  std::string description;
  std::string creditLine;
  std::string cfgPath;
  std::string feEnvText;
  std::string progBaseName;
  std::string templateExt;
  std::string dummyPath;
  std::string logName;

  std::string cmdLine;
  std::uint16_t flags = 0;
  std::int16_t deleteFactor = 0;
  float minPacketKb = 0;
  std::uint32_t groupMask = 0;
  std::string procGroups;
  std::string fileMgrName;
  std::string fileMgrPassiveCmd;
  bool dryRun = false;
  StatusReport statusReport = StatusReport::kNone;
  // --hold=DAYS: AutoDel moves the mail into the holding area instead of
  // deleting it, and held mail older than this many days is purged. 0: off.
  int holdDays = 0;
  // --restore=ADDRESS[@YYYYMMDD]: put held mail back instead of the run.
  std::string restoreTarget;
  // --max-pause=N, --max-delete=N: the most downlinks one run may pause, or
  // AutoDel may delete (or hold) for; -1: the default share, 0: no limit.
  int maxPause = -1;
  int maxDelete = -1;
  std::string metricsFile;  // --metrics=FILE; empty: none
};

inline bool HasFlag(const RunSettings& settings, RunFlag flag) {
  return (settings.flags & flag) != 0;
}

// Name and version as the packets' PID line, the messages' tear line and the
// screen header carry them: 14 characters while the version has four.
inline constexpr char kBanner[] = "DLWard  v" DLWARD_VERSION " ";
inline constexpr char kVersion[] = DLWARD_VERSION;
inline constexpr char kDescription[] = "   An Util for FE- and BinkleyStyle-User";
inline constexpr char kCreditLine[] =
    "   Keeps your downlinks polling - or pauses them, nightly   ";
inline constexpr char kGroupAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ123456";
inline constexpr const char* kMonthName[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
inline constexpr const char* kWeekdayName[7] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};
inline constexpr const char* kStatusText[2] = {"Active", "< Passive >"};

// The letter of group j (0..31): "A".."Z", "1".."6".
inline char GroupLetter(int j) { return kGroupAlphabet[j]; }

// The fixed fields. `feValue` is the value of FE (empty when unset);
// `dummyPath` the name of DLWARD.DMY in the start directory.
RunSettings InitSettings(const std::string& feValue, const std::string& dummyPath);

}  // namespace dlward
