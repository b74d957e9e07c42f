// Writes a large hub for scripts/kill-test.sh: 3,000 downlinks (or the
// number given second) in four kinds, laid out like the demo hub below the
// directory given (run dlward
// with DLWARD_DRIVES=C=<directory>/c and FE=C:\FE, started in c/dlward):
//
//   node % 4 == 0   active, a bundle 20 days old, passive after 14: paused
//   node % 4 == 1   active, a bundle 3 days old: OK
//   node % 4 == 2   paused, the dummy attach never collected, mail 60 days
//                   old, passive after 10: AutoDel deletes it (a file
//                   marked "~" stays)
//   node % 4 == 3   paused likewise, mail 15 days old: AutoDel counts down
//
// A third argument "autodel" or "overdue" writes the generated hub of the
// benchmark instead: every downlink due for AutoDel, or every one overdue.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/generated_hub.h"
#include "support/hub_fixture.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using dlward::test::WriteFile;

constexpr int kFirstNode = 1000;

// Dated in the local zone, which the kill test runs dlward in.
std::string ZipBundle(int age) {
  return dlward::test::ZipBundleDated(dlward::test::LocalDosDateDaysAgo(age), 2000);
}

std::string Base(int node) {
  char base[16];
  std::snprintf(base, sizeof base, "09ba%04x", node);
  return base;
}

void WriteNodeMail(const fs::path& out, int node) {
  const std::string base = Base(node);
  const int kind = node % 4;
  const int age = kind == 0 ? 20 : kind == 1 ? 3 : kind == 2 ? 60 : 15;
  WriteFile(out / (base + ".mo0"), ZipBundle(age));
  std::string flow = "^C:\\FIDO\\OUT\\" + base + ".MO0\n";
  if (kind >= 2) {
    WriteFile(out / (base + ".keep"), "sent, never deleted");
    flow += "~C:\\FIDO\\OUT\\" + base + ".KEEP\nC:\\DLWARD\\DLWARD.DMY\n";
  }
  WriteFile(out / (base + (kind >= 2 ? ".hlo" : ".flo")), flow);
}

dlward::test::ConfigLayout LargeHub(int downlinks) {
  dlward::test::ConfigLayout layout;
  layout.addresses = {{"2:2490/1.0", ""}};
  layout.groups = {"Backbone"};
  layout.nodes.clear();
  for (int node = kFirstNode; node < kFirstNode + downlinks; ++node) {
    dlward::test::NodeLayout downlink;
    downlink.address = "2:2490/" + std::to_string(node) + ".0";
    downlink.passiveAfterDays = node % 4 >= 2 ? 10 : 14;
    downlink.passive = node % 4 >= 2;
    downlink.packetPassword = "PKT" + std::to_string(node);
    downlink.areafixPassword = "FIX" + std::to_string(node);
    downlink.name = "Downlink " + std::to_string(node);
    layout.nodes.push_back(downlink);
  }
  return layout;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: make_large_hub <directory> [<downlinks> [autodel|overdue]]\n");
    return 2;
  }
  const int downlinks = argc >= 3 ? std::atoi(argv[2]) : 3000;
  if (argc == 4) {
    const std::string kind = argv[3];
    if (kind != "autodel" && kind != "overdue") return 2;
    dlward::test::WriteGeneratedHub(
        fs::path(argv[1]), downlinks,
        kind == "autodel" ? dlward::test::HubCase::kAutoDel : dlward::test::HubCase::kOverdue);
    return 0;
  }
  const dlward::test::Hub hub = dlward::test::MakeHub(fs::path(argv[1]) / "c");
  dlward::test::WriteConfiguration(hub, LargeHub(downlinks));
  for (int node = kFirstNode; node < kFirstNode + downlinks; ++node) WriteNodeMail(hub.out(), node);
  WriteFile(hub.start() / "DLWARD.DWT", "Hello $n$,\n\nyou have not polled for $d$ days.\n");
  return 0;
}
