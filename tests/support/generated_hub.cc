/*
 * Builds a hub of any size from a downlink count and a case. WriteGeneratedHub makes the
 * directories, writes the configuration, then each downlink's outbound files and the template.
 * Configuration and mail exchange no data: both derive a downlink's address from its index through
 * DownlinkNumber, and that shared mapping keeps node entries and file names in step. The case
 * decides the paused flag, the day limit, the file ages and one extra hold line.
 */
#include "support/generated_hub.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <string>

#include "support/config_builder.h"
#include "support/hub_fixture.h"
#include "support/temp_dir.h"

namespace dlward::test {
namespace {

namespace fs = std::filesystem;
using Case = HubCase;

struct Downlink {
  int zone = 2;
  int net = 0;
  int node = 0;
  int point = 0;
};

// Downlinks alternate between the two zones; nets hold 500 nodes each.
Downlink DownlinkNumber(int index) {
  // Indexes 2k and 2k+1 share net and node and differ in zone, so 1000 indexes fill one net in
  // both zones and no address repeats. Index 1239 gives zone 1, net 101, node 1 + 619 % 500 = 120
  // and point 1 + 1239 % 7 = 1.
  Downlink downlink;
  downlink.zone = index % 2 == 0 ? 2 : 1;
  downlink.net = 100 + index / 1000;
  downlink.node = 1 + (index / 2) % 500;
  if (index % 10 == 9) downlink.point = 1 + index % 7;
  return downlink;
}

std::string AddressText(const Downlink& d, bool withPoint) {
  return std::to_string(d.zone) + ":" + std::to_string(d.net) + "/" + std::to_string(d.node) + "." +
         std::to_string(withPoint ? d.point : 0);
}

bool Overdue(Case which, int index) { return which != Case::kScan || index % 12 == 5; }

ConfigLayout BenchConfiguration(int downlinks, Case which) {
  ConfigLayout layout;
  layout.addresses = {{"2:2490/1.0", ""}, {"1:234/1.0", ""}};
  layout.groups = {"Backbone echoes", "Regional echoes"};
  layout.nodes.clear();
  for (int i = 0; i < downlinks; ++i) {
    const Downlink d = DownlinkNumber(i);
    NodeLayout node;
    node.address = AddressText(d, true);
    if (d.point != 0) node.mailAddress = AddressText(d, false);
    // Position in layout.addresses above, where the zone 2 address comes first; the two must
    // change together.
    node.akaIndex = d.zone == 2 ? 0 : 1;
    node.passiveAfterDays = which == Case::kAutoDel ? 7 : 30;
    node.passive = which == Case::kAutoDel;
    node.packetPassword = "PKT" + std::to_string(i % 1000);
    node.areafixPassword = "FIX" + std::to_string(i % 1000);
    node.groups = i % 3 == 0 ? "AB" : "A";
    node.name = "Downlink " + std::to_string(i);
    layout.nodes.push_back(node);
  }
  return layout;
}

std::tm DayBefore(int age) {
  std::time_t now = std::time(nullptr) - static_cast<std::time_t>(age) * 86400;
  std::tm day{};
  localtime_r(&now, &day);
  return day;
}

// Hides the fixture's ZipBundle inside this unnamed namespace: bundle dates here follow the local
// zone, as Packet's do, not UTC.
std::string ZipBundle(int age, std::size_t size) {
  return ZipBundleDated(LocalDosDateDaysAgo(age), size);
}

std::string Packet(int age, std::size_t size) {
  const std::tm day = DayBefore(age);
  std::string bytes(size, '\0');
  // Stored as little-endian 16-bit words at offsets 4, 6 and 8, so size must be at least 10. The
  // month stays zero-based: 7 March 2024 becomes E8 07 02 00 07 00.
  const int fields[3] = {day.tm_year + 1900, day.tm_mon, day.tm_mday};
  for (int i = 0; i < 3; ++i) {
    bytes[4 + 2 * i] = static_cast<char>(fields[i] & 0xFF);
    bytes[5 + 2 * i] = static_cast<char>(fields[i] >> 8);
  }
  return bytes;
}

std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*x", digits, value);
  return text;
}

std::string UpperText(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The outbound directory and base name of a downlink's mail, on the host
// and in the DOS form a flow file names it.
void OutboundBase(const Downlink& d, fs::path* hostDir, std::string* dosDir, std::string* base) {
  const std::string zoneDir = d.zone == 2 ? "out" : "out.001";
  *hostDir = fs::path("fido") / zoneDir;
  *dosDir = "C:\\FIDO\\" + UpperText(zoneDir);
  *base = Hex(static_cast<unsigned>(d.net), 4) + Hex(static_cast<unsigned>(d.node), 4);
  // The directories need the node's base name, so the point number replaces it last. Index 9,
  // 1:100/5.3, ends up as fido/out.001/00640005.pnt/00000003.
  if (d.point != 0) {
    *hostDir /= *base + ".pnt";
    *dosDir += "\\" + UpperText(*base) + ".PNT";
    *base = Hex(static_cast<unsigned>(d.point), 8);
  }
}

void WriteDownlinkMail(const fs::path& c, int index, Case which) {
  const Downlink d = DownlinkNumber(index);
  fs::path hostDir;
  std::string dosDir;
  std::string base;
  OutboundBase(d, &hostDir, &dosDir, &base);
  const fs::path dir = c / hostDir;
  fs::create_directories(dir);
  // Against the 30-day limit in BenchConfiguration, 45 days is over and 5 is under. The .th3 and
  // .out files below are one and two days younger, 44 and 43, still on the same side.
  const int age = which == Case::kAutoDel ? 40 : Overdue(which, index) ? 45 : 5;
  const std::string dos = dosDir + "\\" + UpperText(base);
  std::string flow;
  for (const char* extension : {"mo0", "tu1", "we2"}) {
    WriteFile(dir / (base + "." + extension), ZipBundle(age, 600));
    flow += "^" + dos + "." + UpperText(extension) + "\n";
  }
  WriteFile(dir / (base + ".flo"), flow);
  WriteFile(dir / (base + ".th3"), ZipBundle(age - 1, 400));
  std::string hold = "#" + dos + ".TH3\n";
  if (which == Case::kAutoDel) hold += "C:\\DLWARD\\DLWARD.DMY\n";
  WriteFile(dir / (base + ".hlo"), hold);
  WriteFile(dir / (base + ".out"), Packet(age - 2, 300));
}

void WriteTemplate(const fs::path& start) {
  WriteFile(start / "DLWARD.DWT", "Hello $n$,\n\nyour system has not polled for $d$ days.\n");
}

}  // namespace

void WriteGeneratedHub(const fs::path& directory, int downlinks, HubCase which) {
  const Hub hub = MakeHub(directory / "c");
  WriteConfiguration(hub, BenchConfiguration(downlinks, which));
  for (int i = 0; i < downlinks; ++i) WriteDownlinkMail(hub.drive, i, which);
  WriteTemplate(hub.start());
}

}  // namespace dlward::test
