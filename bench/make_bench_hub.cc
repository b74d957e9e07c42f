// Writes a hub of any size for the benchmark (bench/run.sh); the layout is
// described in tests/support/generated_hub.h.
//
//   make_bench_hub <directory> <downlinks> scan|overdue|autodel
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/generated_hub.h"

namespace {

using dlward::test::HubCase;

bool ParseCase(const std::string& text, HubCase* which) {
  if (text == "scan")
    *which = HubCase::kScan;
  else if (text == "overdue")
    *which = HubCase::kOverdue;
  else if (text == "autodel")
    *which = HubCase::kAutoDel;
  else
    return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  HubCase which = HubCase::kScan;
  if (argc != 4 || std::atoi(argv[2]) <= 0 || !ParseCase(argv[3], &which)) {
    std::fprintf(stderr, "usage: make_bench_hub <directory> <downlinks> scan|overdue|autodel\n");
    return 2;
  }
  dlward::test::WriteGeneratedHub(argv[1], std::atoi(argv[2]), which);
  return 0;
}
