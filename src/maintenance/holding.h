// The holding area: with --hold=DAYS AutoDel moves a downlink's waiting mail
// aside instead of deleting it, so that a wrong -K, a wrong passive-after
// value or a downlink that was about to poll can be mended with --restore.
//
// DLWARD.HLD in the start directory holds one directory per day and per
// downlink held that day: DLWARD.HLD\20261217\2.240.100.0 (a second hold of
// the same downlink that day gets "-2", and so on). In it lie the held
// files, numbered in the order they were moved ("001-00F00064.MO0"), and
// MANIFEST.TXT, written whole before the first file moves:
//
//   DLWard holding manifest
//   Address<TAB>2:240/100.0
//   Name<TAB>Anna Berger
//   Held<TAB>20261217
//   Flag<TAB>C:\FIDO\OUT\00F00064         outbound base of each address
//   File<TAB>001-00F00064.MO0<TAB>C:\FIDO\OUT\00F00064.MO0<TAB>100
//   Line<TAB>C:\FIDO\OUT\00F00064.HLO<TAB>^C:\FIDO\OUT\00F00064.MO0
//   End<TAB>3                             the number of File lines
//
// Marks beside it tell how far things got: HELD.OK once every file is
// moved, RESTORE.GO while a restore puts them back. A run stopped at any
// point (a kill, a full disk) leaves a state the next run finishes: a hold
// without HELD.OK is completed, a restore with RESTORE.GO is completed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/calendar.h"
#include "maintenance/auto_delete.h"
#include "platform/failure.h"
#include "run/screen_log.h"

namespace dlward {

inline constexpr char kHoldingDirectory[] = "DLWARD.HLD";

// Moves `files` (AutoDel's plan for the downlink, in its order) into a new
// holding directory, under the busy flags AutoDel holds, with the bases of
// `outbound` and every line of the flow files among them in the manifest.
// The log says "Held:" for each before it moves.
Failure HoldWaitingMail(AutoDelParts& parts, const NodeRecord& node,
                        const DownlinkOutbound& outbound, const std::vector<std::string>& files);

// What a run with the run lock does before the first downlink: finishes the
// holds and restores a stopped run left, and, when `holdDays` is above 0,
// removes held downlinks older than that (a log line each).
Failure TendHoldingArea(RunLog& log, const CalendarToday& today, int holdDays);

// One held downlink, for --status and --restore.
struct HeldDownlink {
  std::string directory;  // DLWARD.HLD\20261217\2.240.100.0
  std::string address;
  std::string date;  // YYYYMMDD
  int ageDays = 0;
  std::uint64_t bytes = 0;
  int files = 0;
};

Failure ListHeldDownlinks(const CalendarToday& today, std::vector<HeldDownlink>* held);

// The lines --status adds below its table: one per held downlink.
std::string HeldListing(const std::vector<HeldDownlink>& held);

// Puts back what is held for `target` ("2:240/100", "2:240/100.0@20261217"),
// a log and screen line per file. Refuses (a failure naming the reason,
// nothing changed) when nothing is held, when several days are held and no
// date is given, when the mailer holds a busy flag of the downlink, when a
// file of a held name exists again in the outbound, or when a manifest is
// damaged.
Failure RestoreHeld(Screen& screen, RunLog& log, const CalendarToday& today,
                    const std::string& target);

}  // namespace dlward
