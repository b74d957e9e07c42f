/*
 * Lays out a small hub with upper-case file names and CR LF flow files, runs the program in it and
 * prepares what it wrote for comparison. MakeHub comes first, since the run starts in a directory
 * it creates; configuration and mail follow in either order before RunDlward. Mail is addressed by
 * node number alone: Base turns it into the name shared by the bundles and the flow files that
 * list them.
 */
#include "support/hub_fixture.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <utility>

#include "support/temp_dir.h"

namespace dlward::test {

namespace fs = std::filesystem;

Hub MakeHub(const fs::path& drive) {
  Hub hub{drive};
  for (const fs::path& dir : {hub.fe(), hub.out(), hub.inbound(), hub.netmail(), hub.start()}) {
    fs::create_directories(dir);
  }
  return hub;
}

void WriteConfiguration(const Hub& hub, const ConfigLayout& layout) {
  WriteFile(hub.fe() / "FASTECHO.CFG", BuildConfiguration(layout));
}

ProcessCommand DlwardCommand(const Hub& hub, std::vector<std::string> arguments) {
  // The empty program name makes RunProcess fall back to DlwardBinary().
  return {"",
          std::move(arguments),
          hub.start(),
          {"FE=C:\\FE", "DLWARD_DRIVES=C=" + hub.drive.string()}};
}

ProcessResult RunDlward(const Hub& hub, std::vector<std::string> arguments) {
  return RunProcess(DlwardCommand(hub, std::move(arguments)));
}

NodeLayout HubDownlink(int node, int passiveAfterDays, const std::string& name) {
  NodeLayout downlink;
  downlink.address = "2:240/" + std::to_string(node) + ".0";
  downlink.passiveAfterDays = passiveAfterDays;
  downlink.name = name;
  downlink.packetPassword = "PKTPW";
  downlink.areafixPassword = "FIXPW";
  return downlink;
}

NodeLayout GroupedDownlink(int node, const std::string& name, bool passive) {
  NodeLayout downlink = HubDownlink(node, 10, name);
  downlink.passive = passive;
  downlink.groups = "AC";
  return downlink;
}

std::string Log(const Hub& hub) { return ReadFile(hub.start() / "DLWARD.LOG"); }

// The stamp is the first run of eight blanks, between the date and the time.
std::string WithoutStamp(std::string log) {
  const std::size_t stamp = log.find("        ");
  // The 26 characters are 10 of date, the 8 blanks and 8 of time. Requiring 10 characters before
  // the blanks keeps stamp - 10 from wrapping below zero; a log without such a header comes back
  // unchanged.
  if (stamp != std::string::npos && stamp >= 10) log.replace(stamp - 10, 26, "<stamp>");
  return log;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::uint16_t DosDate(int year, int month, int day) {
  // 7 March 2024 gives 44 << 9 | 3 << 5 | 7 = 0x5867. Nothing is masked, so the year must lie in
  // 1980 to 2107 and month and day in their usual ranges.
  return static_cast<std::uint16_t>((year - 1980) << 9 | month << 5 | day);
}

std::uint16_t DosDateDaysAgo(int age) {
  using namespace std::chrono;
  const year_month_day date{floor<days>(system_clock::now()) - days{age}};
  return DosDate(static_cast<int>(date.year()), static_cast<int>(unsigned{date.month()}),
                 static_cast<int>(unsigned{date.day()}));
}

std::uint16_t LocalDosDateDaysAgo(int age) {
  const std::time_t then = std::time(nullptr) - static_cast<std::time_t>(age) * 86400;
  std::tm day{};
  localtime_r(&then, &day);
  return DosDate(day.tm_year + 1900, day.tm_mon + 1, day.tm_mday);
}

std::string ZipBundleDated(std::uint16_t date, std::size_t size) {
  std::string bytes(size, '\0');
  bytes.replace(0, 4, "PK\x03\x04");
  // The date word goes low byte first at offsets 12 and 13, 0x5867 as 67 58, so size must be at
  // least 14.
  bytes[12] = static_cast<char>(date & 0xFF);
  bytes[13] = static_cast<char>(date >> 8);
  return bytes;
}

std::string ZipBundle(int age, std::size_t size) {
  return ZipBundleDated(DosDateDaysAgo(age), size);
}

std::string Base(int node) {
  char name[16];
  // The fixed 00F0 is net 240 in hexadecimal; node 100 gives 00F00064.
  std::snprintf(name, sizeof name, "00F0%04X", node);
  return name;
}

void WriteWaitingBundle(const Hub& hub, int node, int age, std::size_t size,
                        const std::string& extension) {
  const std::string bundle = Base(node) + "." + extension;
  WriteFile(hub.out() / bundle, ZipBundle(age, size));
  WriteFile(hub.out() / (Base(node) + ".FLO"), "^C:\\FIDO\\OUT\\" + bundle + "\r\n");
}

void WritePausedMail(const Hub& hub, int node, const PausedMail& mail) {
  const std::string base = Base(node);
  WriteFile(hub.out() / (base + ".MO0"), ZipBundle(mail.age, mail.size));
  WriteFile(hub.out() / (base + ".TU0"), ZipBundle(mail.truncatedAge, mail.truncatedSize));
  WriteFile(hub.out() / (base + ".KEEP"), "sent, never deleted");
  WriteFile(hub.out() / (base + ".HLO"), "^C:\\FIDO\\OUT\\" + base + ".MO0\r\n#C:\\FIDO\\OUT\\" +
                                             base + ".TU0\r\n~C:\\FIDO\\OUT\\" + base +
                                             ".KEEP\r\n" + mail.rest);
  WriteFile(hub.out() / (base + ".OUT"), std::string(60, '\0'));
}

std::string WithoutTemplateWarning(std::string err) {
  const std::size_t at = err.find("Warning: no notification template ");
  // The text is returned whole unless the first match starts a line.
  if (at == std::string::npos || (at > 0 && err[at - 1] != '\n')) return err;
  const std::size_t end = err.find('\n', at);
  // Takes the line break along, so the lines around the warning close up; without a line break the
  // rest of the text goes.
  return err.erase(at, end == std::string::npos ? std::string::npos : end - at + 1);
}

}  // namespace dlward::test
