#include "outbound/bundle_analysis.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/calendar.h"
#include "platform/dos_names.h"
#include "platform/system.h"
#include "run/dos_search.h"
#include "support/temp_dir.h"

namespace dlward {
namespace {

// What a scan takes: the settings, the log, the configuration, the day.
struct ScanParts {
  RunSettings settings;
  RunLog log;
  Configuration config;
  CalendarToday today;
};

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;
using namespace std::string_literals;

// ---------------------------------------------------------------- bytes and dates

const fs::path kFixtures = fs::path(DLWARD_SOURCE_DIR) / "tests" / "fixtures" / "archives";

std::string Fixture(const std::string& name) { return ReadFile(kFixtures / name); }

std::string WithLittleEndian(std::string bytes, std::size_t offset, std::uint32_t value,
                             int width) {
  for (int i = 0; i < width; ++i) bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return bytes;
}

// The fixed day every test runs on.
constexpr auto kToday = std::chrono::year_month_day{std::chrono::year{2021}, std::chrono::month{3},
                                                    std::chrono::day{14}};

std::chrono::year_month_day DaysBeforeToday(int days) {
  return std::chrono::sys_days{kToday} - std::chrono::days{days};
}

std::uint16_t PackedDate(const std::chrono::year_month_day& date) {
  return static_cast<std::uint16_t>(((static_cast<int>(date.year()) - 1980) << 9) |
                                    (static_cast<unsigned>(date.month()) << 5) |
                                    static_cast<unsigned>(date.day()));
}

// A ZIP bundle whose first entry is `days` old (negative: in the future).
std::string ZipOfAge(int days) {
  return WithLittleEndian(Fixture("zip-deflated.zip"), 12, PackedDate(DaysBeforeToday(days)), 2);
}

// Noon UTC of the day `days` before today, and that moment's age in local
// days (the same for every time zone within eleven hours of UTC).
std::uint32_t UnixNoonOfAge(int days) {
  const auto since = std::chrono::sys_days{DaysBeforeToday(days)}.time_since_epoch();
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::seconds>(since).count() + std::int64_t{12} * 3600);
}

int LocalAgeOf(long long unixTime) {
  const platform::LocalTime local = platform::LocalTimeOf(unixTime);
  const auto date = std::chrono::year_month_day{
      std::chrono::year{local.year}, std::chrono::month{static_cast<unsigned>(local.month)},
      std::chrono::day{static_cast<unsigned>(local.day)}};
  return static_cast<int>((std::chrono::sys_days{kToday} - std::chrono::sys_days{date}).count());
}

// A packet of `size` bytes (at least 10) with the creation date words.
std::string Packet(int year, int month0, int day, std::size_t size = 60) {
  std::string bytes(size, '\0');
  bytes = WithLittleEndian(bytes, 4, static_cast<std::uint16_t>(year), 2);
  bytes = WithLittleEndian(bytes, 6, static_cast<std::uint16_t>(month0), 2);
  return WithLittleEndian(bytes, 8, static_cast<std::uint16_t>(day), 2);
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Every file below `root` with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(entry.path(), root).string();
    files[name] = entry.is_regular_file() ? ReadFile(entry.path()) : "<dir>";
  }
  return files;
}

// ---------------------------------------------------------------- identification

TEST(IdentifyArchive, DecidesByTheFirstTestThatHolds) {
  const struct {
    std::string head;
    const char* name;
    int dateOffset;
    bool unixTime;
    int unixTimeOffset;
  } cases[] = {
      {"\x1A\x08"s, "PAK", 19, false, 0},
      {"\x1A\x48"s, "HYP", 19, false, 0},
      {"\x1A\x14"s, "ARC+", 19, false, 0},
      {"\x1A\x02"s, "ARC", 19, false, 0},
      {"\x1A\x00"s, "ARC", 19, false, 0},
      {"\x1A\x02-lh5-PK"s, "ARC", 19, false, 0},  // the ARC mark comes first
      {"\x60\xEA-lh5-\x00"s, "ARJ", 14, false, 0},
      {"\x60\xEA\x1E\x00\x1E\x0B\x01\x00"s, "ARJ", 14, false, 0},  // MS-DOS
      {"\x60\xEA\x1E\x00\x1E\x0B\x01\x02"s, "ARJ", 14, true, 12},  // Unix
      {"\x60\xEA\x1E\x00\x1E\x0B\x01\x01"s, "ARJ", 14, false, 0},
      {"\x60\xEB"s, "Unknown ARC-File", 0, false, 0},
      {"PK-lh5-"s, "LZH", 17, false, 0},  // "-l" at 2 before "PK" at 0
      {"\x1F\x00-lh5-"s + std::string(13, '\0') + '\x01', "LZH", 17, false, 0},
      {"\x1F\x00-lh5-"s + std::string(13, '\0') + '\x02', "LZH", 17, true, 15},
      {"\x1F\x00-Lh5-"s, "Unknown ARC-File", 0, false, 0},
      {"PK\x03\x04"s, "ZIP", 12, false, 0},
      {"PK"s, "ZIP", 12, false, 0},
      {"pk\x03\x04"s, "Unknown ARC-File", 0, false, 0},
      {"Pk\x03\x04"s, "Unknown ARC-File", 0, false, 0},
      {"PK" + std::string(18, ' ') + "\xDC\xA7\xC4\xFD", "ZIP", 12, false, 0},
      {"Rar!" + std::string(16, ' ') + "\xDC\xA7\xC4\xFD", "ZOO", 56, false, 0},
      {"ZOO 2.10" + std::string(12, ' ') + "\xDC\xA7\xC4\xFD", "ZOO", 56, false, 0},
      {"ZOO 2.10" + std::string(12, ' ') + "\xDC\xA7\xC4", "Unknown ARC-File", 0, false, 0},
      {"Rar!\x1A\x07\x00\xCF\x90\x73\x00\x00\x0D\x00"s, "RAR", 42, false, 0},
      {"Rar!\x1A\x07\x00\xCF\x90\x73\x00\x00\x00\x01"s, "RAR", 285, false, 0},
      {"Rar!"s, "RAR", 29, false, 0},  // no header size to add
      {"rar!\x1A\x07\x00"s, "Unknown ARC-File", 0, false, 0},
      {"RAR!\x1A\x07\x00"s, "Unknown ARC-File", 0, false, 0},
      {""s, "Unknown ARC-File", 0, false, 0},
      {"AREA:FIXTURES line of echomail text"s, "Unknown ARC-File", 0, false, 0},
  };
  for (const auto& c : cases) {
    const auto* head = reinterpret_cast<const unsigned char*>(c.head.data());
    const ArchiveKind kind = IdentifyArchive(head, c.head.size());
    EXPECT_EQ(kind.name, c.name) << testing::PrintToString(c.head);
    EXPECT_EQ(kind.dateOffset, c.dateOffset) << testing::PrintToString(c.head);
    EXPECT_EQ(kind.unixTime, c.unixTime) << testing::PrintToString(c.head);
    if (c.unixTime) {
      EXPECT_EQ(kind.unixTimeOffset, c.unixTimeOffset) << testing::PrintToString(c.head);
    }
  }
}

// ---------------------------------------------------------------- scans on disk

// A run on the fixed day with the log letter P, a log file, the main
// outbound <dir>\OUT (on disk: "out") and a node with 30 passive-after days.
class OutboundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    run.today = MakeCalendarToday(2021, 3, 14);
    run.settings.flags = kLogProcessing;
    run.config.outbound = {dir.path.string(), "\\OUT"};
    run.config.akaTable = {{"2:240/5.0", 2, "\\OUT\\"}, {"1:234/5.0", 1, "\\OUT.001\\"}};
    node.address = node.mailAddress = "2:240/1234.0";
    node.passiveAfterDays = 30;
    ASSERT_FALSE(platform::CreateFile(Dos("DLWARD.LOG"), &run.log.file));
    run.log.open = true;
  }

  void TearDown() override { (void)platform::Close(run.log.file); }

  // The DOS-form name of a file in the test directory.
  std::string Dos(const std::string& name) const { return dir.path.string() + "\\" + name; }
  // The outbound directory as the scan names it, and as the log shows
  // bundle paths (in capitals).
  std::string Out() const { return Dos("OUT\\"); }
  std::string UpperOut() const { return platform::UpperCaseCp437(Out()); }

  void Put(const std::string& name, const std::string& bytes) {
    WriteFile(dir / "out" / name, bytes);
  }

  // Files written by the test appear in the cached listings only after this.
  static void FilesReady() { platform::ForgetDirectoryListings(); }

  Failure Scan(std::string_view address, bool collect = false) {
    return ScanPlace(run.log, run.settings, run.today, node, OutboundPlaceOf(run.config, address),
                     collect ? &workList : nullptr, findings);
  }

  // Analyses the flow file FLOW.FLO holding `content` into `findings`, with a
  // fresh log.
  Failure AnalyseFlow(const std::string& content) {
    Put("FLOW.FLO", content);
    FilesReady();
    ResetLog();
    return AnalyseFlowFile(run.log, run.settings, run.today, node, Out() + "FLOW.FLO", findings);
  }

  void ResetLog() {
    run.log.pending.clear();
    (void)platform::Close(run.log.file);
    ASSERT_FALSE(platform::CreateFile(Dos("DLWARD.LOG"), &run.log.file));
  }

  // The log collects lines until the run has finished a node.
  std::vector<std::string> LogLines() {
    FlushLog(run.log);
    std::vector<std::string> lines;
    const std::string log = ReadFile(dir / "DLWARD.LOG");
    for (std::size_t start = 0; start < log.size();) {
      const std::size_t end = log.find("\r\n", start);
      lines.push_back(log.substr(start, end - start));
      start = end == std::string::npos ? log.size() : end + 2;
    }
    return lines;
  }

  test::TempDir dir;
  ScanParts run;
  NodeRecord node;
  NodeFindings findings;
  std::vector<std::string> workList;
};

// Every committed bundle, named by a flow file: the format found, the date
// read from its offset, and what is counted and logged.
TEST_F(OutboundTest, DatesEveryFixtureFromItsOffset) {
  std::ifstream manifest(kFixtures / "MANIFEST.tsv");
  std::string row;
  std::getline(manifest, row);  // column names
  int rows = 0;
  while (std::getline(manifest, row)) {
    std::vector<std::string> field;
    std::stringstream columns(row);
    for (std::string cell; std::getline(columns, cell, '\t');) field.push_back(cell);
    ASSERT_GE(field.size(), 7u) << row;
    const std::string& file = field[0];
    const std::string& format = field[1];
    const std::string& expected = field[4];
    const std::string bytes = Fixture(file);
    ASSERT_EQ(std::to_string(bytes.size()), field[6]) << file;
    ++rows;

    const ArchiveKind kind =
        IdentifyArchive(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    EXPECT_EQ(kind.name, format) << file;
    EXPECT_EQ(std::to_string(kind.dateOffset), field[3]) << file;
    EXPECT_EQ(kind.unixTime, expected.rfind("unix ", 0) == 0) << file;

    Put(file + ".MO0", bytes);
    findings = NodeFindings{};
    ASSERT_FALSE(AnalyseFlow(Lines({"^" + Out() + file + ".MO0"}))) << file;
    std::vector<std::string> log = {"Found      : " + Out() + "FLOW.FLO"};
    if (bytes.size() <= 24) {
      EXPECT_EQ(LogLines().size(), 1u) << file;
      EXPECT_FALSE(findings.mailFound) << file;
      EXPECT_EQ(findings.totalBytes, 0u) << file;
      continue;
    }
    log.push_back("Analyse    : " + UpperOut() + platform::UpperCaseCp437(file) + ".MO0");
    log.push_back("Arc-Format : " + format);
    int age = 0;
    if (expected == "-") {
      log.push_back("Unknown Archiv ?");
    } else if (expected == "invalid") {
      log.push_back("Unknown Date ?");
    } else {
      if (expected.rfind("unix ", 0) == 0) {
        age = LocalAgeOf(std::stoll(expected.substr(5)));
      } else {
        const int y = std::stoi(expected.substr(0, 4));
        const auto date = std::chrono::year_month_day{
            std::chrono::year{y},
            std::chrono::month{static_cast<unsigned>(std::stoi(expected.substr(5, 2)))},
            std::chrono::day{static_cast<unsigned>(std::stoi(expected.substr(8, 2)))}};
        age =
            static_cast<int>((std::chrono::sys_days{kToday} - std::chrono::sys_days{date}).count());
      }
      log.push_back(">      Age : " + std::to_string(age) + " day(s)");
    }
    EXPECT_EQ(LogLines(), log) << file;
    EXPECT_TRUE(findings.mailFound) << file;
    EXPECT_EQ(findings.totalBytes, bytes.size()) << file;
    EXPECT_EQ(findings.oldestAge, static_cast<float>(age)) << file;
    EXPECT_EQ(findings.overdue, age > 30) << file;
  }
  EXPECT_EQ(rows, 20);
}

// A node with flow files and packets of several flavours: every file is
// found in search order, every bundle of every line analysed, the findings
// add up, the work list names each flow file and packet, and nothing in the
// outbound changes.
TEST_F(OutboundTest, ScansFlowFilesBundlesAndPacketsOfANode) {
  const std::string o = Out();
  Put("00f004d2.flo", Lines({
                          "^" + o + "00F004D2.MO0",  // age 30: not yet overdue
                          o + "00F004D2.TU0",        // a plain path, age 12
                          "^" + o + "00F004D2.WE0",  // missing: passed over
                          "^" + o + "00f004d2.th0",  // small letters: a bundle, age 99
                          "#" + o + "00F004D2.FR0",  // 24 bytes: passed over
                          "^" + o + "00F004D2.SA0",  // a directory: passed over
                          "@" + o + "NOTES.TXT",     // no day code
                          "~" + o + "BOTH.MO1.TU1",  // two day codes: analysed twice
                      }));
  Put("00F004D2.HLO", Lines({
                          "^" + o + "00F004D2.SU0",  // LZH with a Unix time, age 31
                          "^" + o + "00F004D2.MO2",  // dated in the future
                          "-" + o + "00F004D2.TU2",  // no known format
                          "!" + o + "00F004D2.WE2",  // month 13
                      }));
  Put("00F004D2.CLO", "");
  Put("00F004D2.CUT", "");
  Put("00F004D2.DUT", std::string(9, '\x01'));        // cut short before its date
  Put("00f004d2.hut", Packet(21, 1, 10));             // 2021-02-10, two-digit year
  Put("00F004D2.OUT", Packet(2021, 2, 1));            // 2021-03-01, full year
  Put("00F004D3.FLO", "^" + o + "00F004D2.MO0\r\n");  // another node's
  Put("00F004D3.OUT", Packet(2000, 0, 1));

  Put("00F004D2.MO0", ZipOfAge(30));
  Put("00F004D2.TU0",
      WithLittleEndian(Fixture("arj-dos.arj"), 14, PackedDate(DaysBeforeToday(12)), 2));
  Put("00f004d2.th0", ZipOfAge(99));
  Put("00F004D2.FR0", ZipOfAge(99).substr(0, 24));
  fs::create_directories(dir / "out" / "00f004d2.sa0");
  WriteFile(dir / "out" / "00f004d2.sa0" / "X", ZipOfAge(99));
  Put("BOTH.MO1.TU1",
      WithLittleEndian(Fixture("lzh-level1.lzh"), 17, PackedDate(DaysBeforeToday(5)), 2));
  Put("00F004D2.SU0", WithLittleEndian(Fixture("lzh-default.lzh"), 15, UnixNoonOfAge(31), 4));
  Put("00F004D2.MO2", ZipOfAge(-3));
  Put("00F004D2.TU2", Fixture("unknown.txt"));
  Put("00F004D2.WE2", Fixture("zip-month13.zip"));
  FilesReady();
  const auto before = Snapshot(dir / "out");

  ASSERT_FALSE(Scan("2:240/1234.0", true));

  const std::string u = UpperOut();
  const std::vector<std::string> log = {
      "Found      : " + o + "00f004d2.flo",
      "Analyse    : " + u + "00F004D2.MO0",
      "Arc-Format : ZIP",
      ">      Age : 30 day(s)",
      "Analyse    : " + u + "00F004D2.TU0",
      "Arc-Format : ARJ",
      ">      Age : 12 day(s)",
      "Analyse    : " + u + "00F004D2.TH0",
      "Arc-Format : ZIP",
      ">      Age : 99 day(s)",
      "Analyse    : " + u + "BOTH.MO1.TU1",
      "Arc-Format : LZH",
      ">      Age : 5 day(s)",
      "Analyse    : " + u + "BOTH.MO1.TU1",
      "Arc-Format : LZH",
      ">      Age : 5 day(s)",
      "Found      : " + o + "00F004D2.HLO",
      "Analyse    : " + u + "00F004D2.SU0",
      "Arc-Format : LZH",
      ">      Age : " + std::to_string(LocalAgeOf(UnixNoonOfAge(31))) + " day(s)",
      "Analyse    : " + u + "00F004D2.MO2",
      "Arc-Format : ZIP",
      ">      Age : -3 day(s)",
      "Analyse    : " + u + "00F004D2.TU2",
      "Arc-Format : Unknown ARC-File",
      "Unknown Archiv ?",
      "Analyse    : " + u + "00F004D2.WE2",
      "Arc-Format : ZIP",
      "Unknown Date ?",
      "Analyse    : " + o + "00F004D2.DUT",
      "Unknown Date ?",
      "Analyse    : " + o + "00f004d2.hut",
      ">      Age : 32 day(s)",
      "Analyse    : " + o + "00F004D2.OUT",
      ">      Age : 13 day(s)",
  };
  EXPECT_EQ(LogLines(), log);
  EXPECT_EQ(workList,
            std::vector<std::string>({o + "00F004D2.CLO", o + "00f004d2.flo", o + "00F004D2.HLO",
                                      o + "00F004D2.CUT", o + "00F004D2.DUT", o + "00f004d2.hut",
                                      o + "00F004D2.OUT"}));
  EXPECT_TRUE(findings.mailFound);
  EXPECT_TRUE(findings.overdue);
  EXPECT_EQ(findings.oldestAge, 99);
  // ZIP, ARJ, ZIP, LZH twice, LZH, ZIP, unknown, ZIP, then the packets.
  EXPECT_EQ(findings.totalBytes, 163u + 179 + 163 + 92 * 2 + 94 + 163 + 40 + 163 + 9 + 60 + 60);
  EXPECT_EQ(Snapshot(dir / "out"), before);
  EXPECT_FALSE(fs::exists(dir / "out" / "00F004D2.WE0"));
}

// Flow files and packets are the names of three letters after the base
// that end in "LO" and "UT", in any case: bundles of the node, names of two
// letters or of four that end alike, and a directory so named are not.
TEST_F(OutboundTest, OnlyThreeLetterExtensionsEndingInLoOrUtAreFlowFilesOrPackets) {
  const std::string o = Out();
  const std::string line = "^" + o + "00F004D2.MO0\r\n";
  for (const char* name : {"00F004D2.LO", "00F004D2.ALOO", "00f004d2.lo0"}) Put(name, line);
  for (const char* name : {"00F004D2.UT", "00F004D2.OUTX"}) Put(name, Packet(2021, 2, 1));
  Put("00f004d2.xLo", line);
  Put("00F004D2.cUt", Packet(2021, 2, 1));
  Put("00F004D2.MO0", ZipOfAge(30));
  fs::create_directories(dir / "out" / "00F004D2.PLO");
  FilesReady();

  ASSERT_FALSE(Scan("2:240/1234.0", true));

  const std::vector<std::string> log = {
      "Found      : " + o + "00f004d2.xLo",
      "Analyse    : " + UpperOut() + "00F004D2.MO0",
      "Arc-Format : ZIP",
      ">      Age : 30 day(s)",
      "Analyse    : " + o + "00F004D2.cUt",
      ">      Age : 13 day(s)",
  };
  EXPECT_EQ(LogLines(), log);
  EXPECT_EQ(workList, std::vector<std::string>({o + "00f004d2.xLo", o + "00F004D2.cUt"}));
}

TEST_F(OutboundTest, WithoutTheLetterPNothingIsLoggedButAllIsCounted) {
  run.settings.flags = kLogNodes;
  Put("00F004D2.FLO", "^" + Out() + "00F004D2.MO0\r\n");
  Put("00F004D2.MO0", ZipOfAge(40));
  Put("00F004D2.OUT", Packet(2021, 2, 1));
  FilesReady();
  ASSERT_FALSE(Scan("2:240/1234.0"));
  EXPECT_EQ(ReadFile(dir / "DLWARD.LOG"), "");
  EXPECT_TRUE(findings.overdue);
  EXPECT_EQ(findings.oldestAge, 40);
  EXPECT_EQ(findings.totalBytes, 163u + 60);
}

TEST_F(OutboundTest, OverdueOnlyBeyondThePassiveDaysAndFutureDatesNeverLowerTheAge) {
  const struct {
    int age;
    float oldestBefore;
    float oldestAfter;
    bool overdue;
  } cases[] = {
      {29, 0, 29, false}, {30, 0, 30, false},  {31, 0, 31, true},  {0, 0, 0, false},
      {-3, 0, 0, false},  {-3, 12, 12, false}, {5, 12, 12, false}, {31, 40, 40, true},
  };
  for (const auto& c : cases) {
    Put("00F004D2.MO0", ZipOfAge(c.age));
    findings = NodeFindings{};
    findings.oldestAge = c.oldestBefore;
    ASSERT_FALSE(AnalyseFlow("^" + Out() + "00F004D2.MO0\r\n")) << c.age;
    EXPECT_EQ(findings.oldestAge, c.oldestAfter) << c.age;
    EXPECT_EQ(findings.overdue, c.overdue) << c.age;
    EXPECT_EQ(LogLines().back(), ">      Age : " + std::to_string(c.age) + " day(s)") << c.age;
  }
}

TEST_F(OutboundTest, DatesPacketsByTheYearTheyHold) {
  const struct {
    std::string bytes;
    const char* ageLine;
  } cases[] = {
      {Packet(2021, 2, 1), ">      Age : 13 day(s)"},
      {Packet(21, 2, 1), ">      Age : 13 day(s)"},
      {Packet(121, 2, 1), ">      Age : 13 day(s)"},        // years since 1900
      {Packet(99, 11, 31), ">      Age : 7744 day(s)"},     // 1999-12-31
      {Packet(1980, 0, 1), ">      Age : 15048 day(s)"},    // the first full year
      {Packet(1979, 0, 1), ">      Age : -678548 day(s)"},  // taken as two digits: 3879
      {Packet(2020, 1, 29), ">      Age : 379 day(s)"},     // a leap day
      {Packet(2021, 1, 29), "Unknown Date ?"},              // no leap day in 2021
      {Packet(2021, 12, 1), "Unknown Date ?"},              // month 13
      {Packet(2021, -1, 1), "Unknown Date ?"},              // month 0
      {Packet(2021, 2, 0), "Unknown Date ?"},               // day 0
      {Packet(2021, 3, 31), "Unknown Date ?"},              // 31 April
      {Packet(21, 2, 1, 10), ">      Age : 13 day(s)"},     // just long enough
      {Packet(2021, 2, 1).substr(0, 9), "Unknown Date ?"},  // cut short
      {"\x01", "Unknown Date ?"},
  };
  int serial = 0;
  for (const auto& c : cases) {
    const std::string name = "P" + std::to_string(++serial) + ".OUT";
    Put(name, c.bytes);
    FilesReady();
    ResetLog();
    findings = NodeFindings{};
    ASSERT_FALSE(AnalysePacketFile(run.log, run.settings, run.today, node, Out() + name, findings))
        << name;
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"Analyse    : " + Out() + name, c.ageLine}))
        << name;
    EXPECT_TRUE(findings.mailFound) << name;
    EXPECT_EQ(findings.totalBytes, c.bytes.size()) << name;
  }
}

// Flow files from DOS and Unix mailers alike, and damaged ones.
TEST_F(OutboundTest, ReadsFlowFilesWithAnyLineEnds) {
  Put("00F004D2.MO0", ZipOfAge(1));
  const std::string b = Out() + "00F004D2.MO0";
  const struct {
    std::string content;
    int bundles;
  } cases[] = {
      {"^" + b + "\r\n^" + b + "\r\n", 2},
      {"^" + b + "\n^" + b + "\n", 2},
      {"^" + b + "\r^" + b, 2},
      {"\r\n\n^" + b + "\n\r\n", 1},
      {"^" + b + "\x1A^" + b + "\r\n", 1},  // byte 26 ends the file
      {"\x1A^" + b, 0},
      {"^" + b + std::string(1 << 20, 'x'), 0},  // one long line naming no file
      {std::string(1 << 20, 'x') + ".MO0", 0},
      {std::string("\0\xFF^", 3) + b, 0},
      {"^" + b + "\r\n" + std::string(70000, '.') + "MO\r\n^" + b, 2},
  };
  for (const auto& c : cases) {
    findings = NodeFindings{};
    ASSERT_FALSE(AnalyseFlow(c.content)) << testing::PrintToString(c.content.substr(0, 80));
    EXPECT_EQ(findings.totalBytes, 163u * static_cast<std::uint64_t>(c.bundles))
        << testing::PrintToString(c.content.substr(0, 80));
  }
}

// AutoDel counts the days down by the flow-file lines that name the dummy
// file: anywhere in the line, in any case, once per line.
TEST_F(OutboundTest, CountsTheLinesThatNameTheDummyFile) {
  const struct {
    std::string content;
    int dummyLines;
  } cases[] = {
      {"C:\\DLWARD\\DLWARD.DMY\r\n", 1},
      {"^c:\\dlward\\dlward.dmy\r\n#DLWard.Dmy\r\n", 2},
      {"a.b c.DLWARD.DMYX\r\n", 1},  // a name that holds it counts, as it always has
      {"DLWARD.DMY DLWARD.DMY\r\n", 1},
      {"DLWARD.DM\r\nLWARD.DMY\r\nDLWARD_DMY\r\n.DMY\r\n", 0},
      {"DLWARD.DMY" + std::string(2000, 'x') + "\r\nDLWARD.DMY",
       1},  // an overlong line is passed over
  };
  for (const auto& c : cases) {
    findings = NodeFindings{};
    ASSERT_FALSE(AnalyseFlow(c.content)) << testing::PrintToString(c.content.substr(0, 80));
    EXPECT_EQ(findings.dummyLines, c.dummyLines) << testing::PrintToString(c.content.substr(0, 80));
  }
}

// Names that lead to no normal file are passed over without waiting and
// without creating anything; a pipe would block whoever opens it.
TEST_F(OutboundTest, PassesOverNamesOfNoNormalFile) {
  Put("00F004D2.MO0", ZipOfAge(1));
  const std::string fifo = (dir / "out" / "PIPE.MO0").string();
  if (std::system(("mkfifo '" + fifo + "' 2>/dev/null").c_str()) != 0) GTEST_SKIP() << "no mkfifo";
  fs::create_directories(dir / "out" / "DIR.MO0");
  const auto before = Snapshot(dir / "out");
  findings = NodeFindings{};
  ASSERT_FALSE(AnalyseFlow(Lines({
      "^" + Out() + "PIPE.MO0",
      "^" + Out() + "DIR.MO0",
      "^" + Out() + "*.MO0",
      "^" + Out() + "00F004D2.MO?",
      "^Q:\\NOWHERE\\00F004D2.MO0",  // a drive that is not mapped
      "^" + Out() + "NEW\\00F004D2.MO0",
      "^.MO0",
  })));
  EXPECT_FALSE(findings.mailFound);
  EXPECT_EQ(LogLines().size(), 1u);
  auto after = Snapshot(dir / "out");
  after.erase("FLOW.FLO");
  EXPECT_EQ(after, before);
}

// Points and other zones, with the names on disk in small letters as Unix
// mailers write them.
TEST_F(OutboundTest, FindsPointsAndOtherZonesWhateverTheCaseOnDisk) {
  const std::string bundle = ZipOfAge(3);
  WriteFile(dir / "out" / "00f004d2.pnt" / "00000005.hlo", "^" + Out() + "00f004d2.pnt\\P.MO0\n");
  WriteFile(dir / "out" / "00f004d2.pnt" / "p.mo0", bundle);
  WriteFile(dir / "out" / "00f004d2.pnt" / "00000005.out", Packet(2021, 2, 10));
  WriteFile(dir / "out.001" / "00ea0038.clo", "");
  WriteFile(dir / "out.003" / "0279010b.flo", "^" + Dos("OUT.003\\B.SU0") + "\n");
  WriteFile(dir / "out.003" / "b.su0", bundle);
  FilesReady();
  ASSERT_FALSE(Scan("2:240/1234.5", true));
  ASSERT_FALSE(Scan("1:234/56.0", true));
  ASSERT_FALSE(Scan("3:633/267.0", true));
  ASSERT_FALSE(Scan("2:240/1234.0", true));  // the boss node has nothing
  EXPECT_EQ(workList,
            std::vector<std::string>({Out() + "00F004D2.PNT\\00000005.hlo",
                                      Out() + "00F004D2.PNT\\00000005.out",
                                      Dos("OUT.001\\00ea0038.clo"), Dos("OUT.003\\0279010b.flo")}));
  EXPECT_EQ(findings.totalBytes, 163u * 2 + 60);
  EXPECT_EQ(findings.oldestAge, 4);
}

// Downlink after downlink, each scan finds its own files alone, in its own
// outbounds: one reached under a mail address in another zone, then one
// with fewer names in the main outbound, then the first again.
TEST_F(OutboundTest, EachDownlinkOfANightFindsItsOwnFilesAlone) {
  const std::string bundle = ZipOfAge(3);
  WriteFile(dir / "out.001" / "00ea0038.flo", "^" + Dos("OUT.001\\00EA0038.MO0") + "\n");
  WriteFile(dir / "out.001" / "00ea0038.mo0", bundle);
  WriteFile(dir / "out.001" / "00ea0038.out", Packet(2021, 2, 10));
  Put("00f004d2.hlo", "^" + Out() + "00F004D2.MO0\n");
  Put("00f004d2.mo0", bundle);
  Put("00F004D3.OUT", Packet(2021, 2, 1));
  FilesReady();
  NodeRecord first = node;
  first.mailAddress = "1:234/56.0";
  NodeRecord second = node;
  second.address = second.mailAddress = "2:240/1235.0";
  const auto scan = [&](const NodeRecord& downlink) {
    workList.clear();
    findings = NodeFindings{};
    ResetLog();
    EXPECT_FALSE(ScanDownlink(run.log, run.settings, run.today, downlink,
                              DownlinkOutboundOf(run.config, downlink), &workList, findings));
    return LogLines();
  };
  const std::vector<std::string> firstLog = scan(first);
  EXPECT_EQ(workList,
            std::vector<std::string>({Dos("OUT.001\\00ea0038.flo"), Dos("OUT.001\\00ea0038.out"),
                                      Out() + "00f004d2.hlo"}));
  EXPECT_EQ(findings.totalBytes, 163u * 2 + 60);
  EXPECT_EQ(scan(second), std::vector<std::string>({"Analyse    : " + Out() + "00F004D3.OUT",
                                                    ">      Age : 13 day(s)"}));
  EXPECT_EQ(workList, std::vector<std::string>({Out() + "00F004D3.OUT"}));
  EXPECT_EQ(findings.totalBytes, 60u);
  EXPECT_EQ(scan(first), firstLog);
  EXPECT_EQ(workList.size(), 3u);
}

// The mailer sends files while the run goes on: what the listing showed but
// is gone when it is read is logged, counted nowhere and left out of the
// work list, and the scan goes on.
TEST_F(OutboundTest, FilesSentSinceTheListingAreLoggedAsGone) {
  const std::string o = Out();
  Put("00F004D2.FLO", "^" + o + "00F004D2.MO0\r\n");
  Put("00F004D2.MO0", ZipOfAge(3));
  Put("00F004D2.HLO", "^" + o + "00F004D2.TU0\r\n");
  Put("00F004D2.HUT", Packet(2021, 2, 1));
  Put("00F004D2.OUT", Packet(2021, 2, 1));
  FilesReady();
  std::vector<std::string> listed;
  ASSERT_EQ(platform::FindNames(o + "*", &listed), kSearchFound);  // the listing is read
  fs::remove(dir / "out" / "00F004D2.HLO");
  fs::remove(dir / "out" / "00F004D2.HUT");
  ASSERT_FALSE(Scan("2:240/1234.0", true));
  EXPECT_EQ(LogLines(), (std::vector<std::string>{
                            "Found      : " + o + "00F004D2.FLO",
                            "Analyse    : " + UpperOut() + "00F004D2.MO0",
                            "Arc-Format : ZIP",
                            ">      Age : 3 day(s)",
                            o + "00F004D2.HLO is gone since the scan",
                            o + "00F004D2.HUT is gone since the scan",
                            "Analyse    : " + o + "00F004D2.OUT",
                            ">      Age : 13 day(s)",
                        }));
  EXPECT_EQ(workList, (std::vector<std::string>{o + "00F004D2.FLO", o + "00F004D2.OUT"}));
  EXPECT_EQ(findings.totalBytes, 163u + 60);
}

TEST_F(OutboundTest, FilesThatCannotBeReadEndTheRunNamingThem) {
  // Removed after the search found them: "file not found", which the scan
  // passes over as sent meanwhile; any other failure would end the run.
  fs::create_directories(dir / "out");
  FilesReady();
  Failure failure =
      AnalyseFlowFile(run.log, run.settings, run.today, node, Out() + "GONE.FLO", findings);
  EXPECT_EQ(failure.number, kFileNotFound);
  EXPECT_EQ(failure.file, Out() + "GONE.FLO");
  failure = AnalysePacketFile(run.log, run.settings, run.today, node, Out() + "GONE.OUT", findings);
  EXPECT_EQ(failure.number, kFileNotFound);
  EXPECT_EQ(failure.file, Out() + "GONE.OUT");

  failure = Scan("2:-1/1.0");
  EXPECT_EQ(failure.number, kInvalidArgument);
  EXPECT_EQ(failure.file, "2:-1/1.0");
}

// A hub of 5,000 downlinks against an outbound of 20,000 files: the
// outbound is read from disk once, not once per search.
TEST_F(OutboundTest, ReadsEachDirectoryOnceForAWholeHub) {
  constexpr int kNodes = 5000;
  const std::string bundle = ZipOfAge(3);
  for (int n = 0; n < kNodes; ++n) {
    char base[16];
    std::snprintf(base, sizeof base, "%04X%04X", 240, n);
    Put(std::string(base) + ".FLO", "^" + Out() + base + ".MO0\r\n");
    Put(std::string(base) + ".MO0", bundle);
    Put(std::string(base) + ".HLO", "");
    Put(std::string(base) + ".OUT", Packet(2021, 2, 1));
  }
  FilesReady();
  ASSERT_FALSE(Scan("2:240/0.0"));
  const std::uint64_t afterFirst = platform::DirectoryReadCount();
  for (int n = 1; n < kNodes; ++n) {
    ASSERT_FALSE(Scan("2:240/" + std::to_string(n) + ".0"));
  }
  EXPECT_EQ(platform::DirectoryReadCount(), afterFirst);
  EXPECT_EQ(findings.totalBytes, static_cast<std::uint64_t>(kNodes * (163 + 60)));
}

}  // namespace
}  // namespace dlward
