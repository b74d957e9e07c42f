// Writes the demo hub: a small FastEcho hub on drive C, laid out below the
// directory given as the only argument (run dlward with DLWARD_DRIVES set to
// C=<that directory>/c and FE=C:\FE).
//
//   c/fe/FASTECHO.CFG       the configuration
//   c/fido/netmail, inbound  netmail and inbound directories
//   c/fido/out, othernet.015 outbounds of zone 2 and of OtherNet (zone 21)
//   c/dlward                 where dlward is started
//
// The hub has own addresses in two zones (one with a domain), three groups
// and eight downlinks, each showing one thing dlward does:
//
//   Anna Berger     2:2490/200   mail 20 days old, passive after 14: paused
//   Bruno Carlsson  2:2490/201   mail 3 days old, exported by name: OK
//   Clara Dufour    2:2490/202   paused earlier, never collected the dummy
//                                attach, mail 30 days old: AutoDel deletes it
//   Dario Esposito  2:2490/203.5 a point, mail 5 days old under 2:2490/203: OK
//   Eva Fischer     21:4/110     OtherNet, nothing waiting
//   Frank Gruber    2:2490/204   passive after 0 days: never handled
//   Greta Hansen    2:2490/205   paused, mail 15 days old: AutoDel counts down
//   Hugo Ivanov     2:2490/206   in no group: never handled
//
// Dates are relative to today, so every run of the demo shows the same.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include "support/config_builder.h"

namespace {

using dlward::test::ConfigLayout;
using dlward::test::NodeLayout;

ConfigLayout DemoConfiguration() {
  ConfigLayout layout;
  layout.netmailDir = "C:\\FIDO\\NETMAIL";
  layout.inboundDir = "C:\\FIDO\\INBOUND";
  layout.outboundDir = "C:\\FIDO\\OUT";
  layout.mailerType = 16;  // Binkley-style outbound with domains
  layout.addresses = {
      {"2:2490/100.0", ""},            // the main address: the main outbound
      {"2:2490/101.0", ""},            // a second address in the main zone: \OUT\ too
      {"21:4/100.0", "othernet.ftn"},  // OtherNet: \OTHERNET.015\ (zone 21 is 15 hex)
  };
  layout.groups = {"FidoNet backbone", "Regional echoes", "OtherNet"};
  layout.nodes = {
      NodeLayout{.address = "2:2490/200.0",
                 .akaIndex = 0,
                 .passiveAfterDays = 14,
                 .packetPassword = "PKTPW1",
                 .areafixPassword = "FIXPW1",
                 .securityLevel = 10,
                 .groups = "AB",
                 .name = "Anna Berger"},
      NodeLayout{.address = "2:2490/201.0",
                 .akaIndex = 1,
                 .passiveAfterDays = 30,
                 .exportByName = true,
                 .packetPassword = "PKTPW2",
                 .areafixPassword = "FIXPW2",
                 .securityLevel = 20,
                 .groups = "B",
                 .name = "Bruno Carlsson"},
      NodeLayout{.address = "2:2490/202.0",
                 .akaIndex = 0,
                 .passiveAfterDays = 7,
                 .passive = true,
                 .packetPassword = "PKTPW3",
                 .areafixPassword = "FIXPW3",
                 .securityLevel = 10,
                 .groups = "A",
                 .name = "Clara Dufour"},
      NodeLayout{.address = "2:2490/203.5",
                 .mailAddress = "2:2490/203.0",
                 .akaIndex = 0,
                 .passiveAfterDays = 21,
                 .packetPassword = "PKTPW4",
                 .areafixPassword = "FIXPW4",
                 .securityLevel = 5,
                 .groups = "ABC",
                 .name = "Dario Esposito"},
      NodeLayout{.address = "21:4/110.0",
                 .akaIndex = 2,
                 .passiveAfterDays = 10,
                 .packetPassword = "PKTPW5",
                 .areafixPassword = "FIXPW5",
                 .securityLevel = 15,
                 .groups = "C",
                 .name = "Eva Fischer"},
      NodeLayout{.address = "2:2490/204.0",
                 .akaIndex = 0,
                 .passiveAfterDays = 0,  // never handled
                 .packetPassword = "PKTPW6",
                 .areafixPassword = "FIXPW6",
                 .securityLevel = 10,
                 .groups = "A",
                 .name = "Frank Gruber"},
      NodeLayout{.address = "2:2490/205.0",
                 .akaIndex = 0,
                 .passiveAfterDays = 7,
                 .passive = true,
                 .packetPassword = "PKTPW7",
                 .areafixPassword = "FIXPW7",
                 .securityLevel = 10,
                 .groups = "B",
                 .name = "Greta Hansen"},
      NodeLayout{.address = "2:2490/206.0",
                 .akaIndex = 0,
                 .passiveAfterDays = 14,
                 .packetPassword = "PKTPW8",
                 .areafixPassword = "FIXPW8",
                 .securityLevel = 10,
                 .groupField = 0xFFFFFFFFu,  // a member of no group
                 .name = "Hugo Ivanov"},
  };
  return layout;
}

// Writes `bytes` as `file`, its directory created first; a file that
// cannot be written ends the program.
void WriteFile(const std::filesystem::path& file, std::string_view bytes) {
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (error || !out) {
    std::fprintf(stderr, "make_demo_hub: cannot write %s\n", file.c_str());
    std::exit(1);
  }
}

bool MakeDirectories(const std::filesystem::path& c) {
  for (const char* dir :
       {"fido/netmail", "fido/inbound", "fido/out", "fido/othernet.015", "dlward"}) {
    std::error_code error;
    std::filesystem::create_directories(c / dir, error);
    if (error) {
      std::fprintf(stderr, "make_demo_hub: cannot create %s: %s\n", (c / dir).c_str(),
                   error.message().c_str());
      return false;
    }
  }
  return true;
}

void WriteConfiguration(const std::filesystem::path& c) {
  WriteFile(c / "fe" / "FASTECHO.CFG", dlward::test::BuildConfiguration(DemoConfiguration()));
}

// The packed date (bits 0-4 day, 5-8 month, 9-15 years since 1980) of the
// day `age` days before today, local time.
std::uint16_t PackedDateDaysAgo(int age) {
  std::time_t now = std::time(nullptr);
  std::tm day{};
  localtime_r(&now, &day);
  day.tm_mday -= age;
  day.tm_hour = 12;
  day.tm_isdst = -1;
  std::time_t then = std::mktime(&day);
  localtime_r(&then, &day);
  return static_cast<std::uint16_t>((day.tm_year - 80) << 9 | (day.tm_mon + 1) << 5 | day.tm_mday);
}

// A stand-in for a mail bundle: a ZIP local file header whose date is that
// of a member `age` days old, padded to `size` bytes. dlward reads the
// signature and the date; what follows does not matter to it.
std::string ZipBundle(int age, std::size_t size) {
  std::string bytes(size, '\0');
  bytes.replace(0, 4, "PK\x03\x04");
  const std::uint16_t date = PackedDateDaysAgo(age);
  bytes[12] = static_cast<char>(date & 0xFF);
  bytes[13] = static_cast<char>(date >> 8);
  return bytes;
}

// A netmail packet header dated `age` days ago (year, month - 1, day at
// offsets 4, 6 and 8), padded to `size` bytes.
std::string Packet(int age, std::size_t size) {
  std::time_t then = std::time(nullptr) - static_cast<std::time_t>(age) * 86400;
  std::tm day{};
  localtime_r(&then, &day);
  std::string bytes(size, '\0');
  const int fields[3] = {day.tm_year + 1900, day.tm_mon, day.tm_mday};
  for (int i = 0; i < 3; ++i) {
    bytes[4 + 2 * i] = static_cast<char>(fields[i] & 0xFF);
    bytes[5 + 2 * i] = static_cast<char>(fields[i] >> 8);
  }
  return bytes;
}

// The mail waiting in the outbound, as a Binkley-style mailer on this host
// leaves it: lower-case names, LF line ends.
void WriteOutbound(const std::filesystem::path& c) {
  const std::filesystem::path out = c / "fido" / "out";
  // Anna Berger, 2:2490/200 = 09ba00c8: a bundle 20 days old and a packet.
  WriteFile(out / "09ba00c8.we0", ZipBundle(20, 48000));
  WriteFile(out / "09ba00c8.flo", "^C:\\FIDO\\OUT\\09BA00C8.WE0\n");
  WriteFile(out / "09ba00c8.out", Packet(12, 2300));
  // Bruno Carlsson, 2:2490/201: a fresh bundle, held for pickup.
  WriteFile(out / "09ba00c9.fr1", ZipBundle(3, 12000));
  WriteFile(out / "09ba00c9.hlo", "^C:\\FIDO\\OUT\\09BA00C9.FR1\n");
  // Clara Dufour, 2:2490/202: paused, the dummy attach still waiting.
  WriteFile(out / "09ba00ca.mo0", ZipBundle(30, 150000));
  WriteFile(out / "09ba00ca.tu0", ZipBundle(23, 90000));
  WriteFile(out / "09ba00ca.hlo",
            "^C:\\FIDO\\OUT\\09BA00CA.MO0\n#C:\\FIDO\\OUT\\09BA00CA.TU0\n"
            "C:\\DLWARD\\DLWARD.DMY\n");
  WriteFile(out / "09ba00ca.out", Packet(25, 1800));
  // Dario Esposito's boss node 2:2490/203: a bundle 5 days old.
  WriteFile(out / "09ba00cb.sa0", ZipBundle(5, 20000));
  WriteFile(out / "09ba00cb.flo", "^C:\\FIDO\\OUT\\09BA00CB.SA0\n");
  // Greta Hansen, 2:2490/205: paused, mail 15 days old.
  WriteFile(out / "09ba00cd.th0", ZipBundle(15, 30000));
  WriteFile(out / "09ba00cd.hlo", "^C:\\FIDO\\OUT\\09BA00CD.TH0\nC:\\DLWARD\\DLWARD.DMY\n");
}

// The notification dlward sends to a downlink it pauses.
void WriteTemplate(const std::filesystem::path& c) {
  WriteFile(c / "dlward" / "DLWARD.DWT",
            "Hello $n$,\n\n"
            "your system has not polled for more than $d$ days, so your\n"
            "echomail areas are paused now. Poll again and send %RESUME\n"
            "to AreaFix to get your mail flowing again.\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_demo_hub <directory>\n");
    return 2;
  }
  const std::filesystem::path c = std::filesystem::path(argv[1]) / "c";
  if (!MakeDirectories(c)) return 1;
  WriteConfiguration(c);
  WriteOutbound(c);
  WriteTemplate(c);
  return 0;
}
