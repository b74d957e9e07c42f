// A hub on disk for the end-to-end tests, laid out as the demo hub is:
// drive C is `drive`, FASTECHO.CFG in C:\FE, the outbound C:\FIDO\OUT, the
// inbound C:\FIDO\INBOUND, the netmail directory C:\FIDO\NETMAIL, and
// dlward started in C:\DLWARD.
//
//   const Hub hub = MakeHub(dir / "c");
//   WriteConfiguration(hub, layout);
//   WriteWaitingBundle(hub, 100, 11);  // 2:240/100, a bundle 11 days old
//   const ProcessResult result = RunDlward(hub, {"-LP"});
//   EXPECT_NE(Log(hub).find("Set PASSIVE"), std::string::npos);
//
// Ages are in days before today in UTC, the zone RunProcess gives the child.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/config_builder.h"
#include "support/run_binary.h"

namespace dlward::test {

struct Hub {
  std::filesystem::path drive;  // drive C

  std::filesystem::path fe() const { return drive / "fe"; }
  std::filesystem::path out() const { return drive / "fido" / "out"; }
  std::filesystem::path inbound() const { return drive / "fido" / "inbound"; }
  std::filesystem::path netmail() const { return drive / "fido" / "netmail"; }
  std::filesystem::path start() const { return drive / "dlward"; }
};

// Creates the directories of a hub whose drive C is `drive`.
Hub MakeHub(const std::filesystem::path& drive);
void WriteConfiguration(const Hub& hub, const ConfigLayout& layout);

// A run of dlward in the start directory with FE=C:\FE and the drive
// mapped; change the layout for anything else (another program, user or
// directory, more variables).
ProcessCommand DlwardCommand(const Hub& hub, std::vector<std::string> arguments);
ProcessResult RunDlward(const Hub& hub, std::vector<std::string> arguments);

// Downlink 2:240/<node> of own address 2:240/1 in group A, with packet
// password PKTPW and areafix password FIXPW.
NodeLayout HubDownlink(int node, int passiveAfterDays, const std::string& name);
// The same with 10 passive-after days, in groups A and C, paused or not
// in the configuration.
NodeLayout GroupedDownlink(int node, const std::string& name, bool passive = false);

// DLWARD.LOG in the start directory, as written.
std::string Log(const Hub& hub);
// A log with the date and time of its first run header replaced by
// "<stamp>", for comparing whole logs.
std::string WithoutStamp(std::string log);
// Standard error without the warning line about a missing notification
// template, which every run of a hub without DLWARD.DWT writes.
std::string WithoutTemplateWarning(std::string err);

// Lines joined with CR LF, each ended by it.
std::string Lines(const std::vector<std::string>& lines);

// The DOS date word: bits 9-15 years since 1980, 5-8 month, 0-4 day.
std::uint16_t DosDate(int year, int month, int day);
// The date of the day `age` days before today, in UTC; and in the local
// zone, for hubs run outside the tests (benchmark, kill test).
std::uint16_t DosDateDaysAgo(int age);
std::uint16_t LocalDosDateDaysAgo(int age);
// A stand-in for a mail bundle: a ZIP local file header whose first member
// is dated `date`, padded with zero bytes to `size`.
std::string ZipBundleDated(std::uint16_t date, std::size_t size);
std::string ZipBundle(int age, std::size_t size = 100);

// The outbound base name of node 2:240/<node>: "00F0" and the node in four
// hexadecimal digits.
std::string Base(int node);

// A flow file (.FLO) of node 2:240/<node> naming one bundle `age` days old
// with the day code `extension`, to be deleted after sending.
void WriteWaitingBundle(const Hub& hub, int node, int age, std::size_t size = 100,
                        const std::string& extension = "MO0");

// The mail of a downlink paused earlier: a hold flow file (.HLO) naming a
// bundle to delete after sending (.MO0), one to truncate (.TU0), one to
// keep (.KEEP), then `rest`; and a netmail packet (.OUT) of 60 zero bytes.
struct PausedMail {
  int age = 60;  // of the bundle to delete
  int truncatedAge = 59;
  std::size_t size = 100;
  std::size_t truncatedSize = 100;
  std::string rest = "C:\\DLWARD\\DLWARD.DMY\r\n";  // the dummy attach never collected
};

void WritePausedMail(const Hub& hub, int node, const PausedMail& mail);

}  // namespace dlward::test
