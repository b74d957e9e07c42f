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
// and half a dozen downlinks with different settings. To grow the hub (mail
// waiting in the outbound, templates), add a step beside WriteConfiguration.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "support/config_builder.h"
#include "support/temp_dir.h"

namespace {

using dlward::test::ConfigSpec;
using dlward::test::NodeSpec;

ConfigSpec DemoConfiguration() {
  ConfigSpec spec;
  spec.netmailDir = "C:\\FIDO\\NETMAIL";
  spec.inboundDir = "C:\\FIDO\\INBOUND";
  spec.outboundDir = "C:\\FIDO\\OUT";
  spec.mailerType = 16;  // Binkley-style outbound with domains
  spec.addresses = {
      {"2:2490/100.0", ""},            // the main address: the main outbound
      {"2:2490/101.0", ""},            // a second address in the main zone: \OUT\ too
      {"21:4/100.0", "othernet.ftn"},  // OtherNet: \OTHERNET.015\ (zone 21 is 15 hex)
  };
  spec.groups = {"FidoNet backbone", "Regional echoes", "OtherNet"};
  spec.nodes = {
      NodeSpec{.address = "2:2490/200.0",
               .akaIndex = 0,
               .passiveAfterDays = 14,
               .packetPassword = "PKTPW1",
               .areafixPassword = "FIXPW1",
               .securityLevel = 10,
               .groups = "AB",
               .name = "Anna Berger"},
      NodeSpec{.address = "2:2490/201.0",
               .akaIndex = 1,
               .passiveAfterDays = 30,
               .exportByName = true,
               .packetPassword = "PKTPW2",
               .areafixPassword = "FIXPW2",
               .securityLevel = 20,
               .groups = "B",
               .name = "Bruno Carlsson"},
      NodeSpec{.address = "2:2490/202.0",
               .akaIndex = 0,
               .passiveAfterDays = 7,
               .passive = true,
               .packetPassword = "PKTPW3",
               .areafixPassword = "FIXPW3",
               .securityLevel = 10,
               .groups = "A",
               .name = "Clara Dufour"},
      NodeSpec{.address = "2:2490/203.5",
               .mailAddress = "2:2490/203.0",
               .akaIndex = 0,
               .passiveAfterDays = 21,
               .packetPassword = "PKTPW4",
               .areafixPassword = "FIXPW4",
               .securityLevel = 5,
               .groups = "ABC",
               .name = "Dario Esposito"},
      NodeSpec{.address = "21:4/110.0",
               .akaIndex = 2,
               .passiveAfterDays = 10,
               .packetPassword = "PKTPW5",
               .areafixPassword = "FIXPW5",
               .securityLevel = 15,
               .groups = "C",
               .name = "Eva Fischer"},
      NodeSpec{.address = "2:2490/204.0",
               .akaIndex = 0,
               .passiveAfterDays = 0,  // never handled
               .packetPassword = "PKTPW6",
               .areafixPassword = "FIXPW6",
               .securityLevel = 10,
               .groups = "A",
               .name = "Frank Gruber"},
  };
  return spec;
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
  dlward::test::WriteFile(c / "fe" / "FASTECHO.CFG",
                          dlward::test::BuildConfiguration(DemoConfiguration()));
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
  return 0;
}
