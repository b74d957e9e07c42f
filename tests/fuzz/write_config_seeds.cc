// Writes the seed corpus of the configuration-reader fuzz target into the
// directory given as the only argument: valid configurations of different
// shapes, written by the test support's builder.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/config_builder.h"
#include "support/temp_dir.h"

namespace {

using dlward::test::ConfigLayout;
using dlward::test::NodeLayout;

std::vector<ConfigLayout> Seeds() {
  std::vector<ConfigLayout> seeds(8);
  // 0: the defaults. 1: domains, zones and a vacant record.
  seeds[1].outboundDir = "C:\\FIDO\\out";
  seeds[1].addresses = {{"2:240/5.0", ""},
                        {"1:234/5.0", "fidonet.org"},
                        {"21:1/100.0", "othernet-mail"},
                        {"0:0/0.0", ""}};
  // 2: other blocks before and after the group block, three groups.
  seeds[2].groups = {"A", "B", "C"};
  seeds[2].blocksBeforeGroups = {{.type = 3, .data = "data"}, {.type = 7, .data = ""}};
  seeds[2].blocksAfterGroups = {{.type = 12, .data = std::string(36, 'x')}};
  // 3: node records smaller than their fields (damaged), several nodes.
  seeds[3].nodeRecordSize = 40;
  seeds[3].nodes = {NodeLayout{}, NodeLayout{.address = "2:240/2.0"}, NodeLayout{.passive = true}};
  // 4: unread bytes filled, every group letter.
  seeds[4].filler = 0xA5;
  seeds[4].groups.clear();
  for (int j = 0; j < 32; ++j) seeds[4].groups.push_back("Group " + std::to_string(j));
  // 5: a mailer that ends the run.
  seeds[5].mailerType = 1;
  // 6: nodes of every kind, large records.
  seeds[6].nodeRecordSize = 300;
  seeds[6].addresses = {{"2:240/1.0", ""}, {"2:240/2.0", ""}};
  seeds[6].nodes = {NodeLayout{.akaIndex = 1, .exportByName = true, .groupField = 0xFFFFFFFE},
                    NodeLayout{.passiveAfterDays = 0, .groups = ""}};
  // 7: padding after the blocks inside the extension area.
  seeds[7].extensionTail = std::string(64, '\0');
  return seeds;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_config_seeds <corpus directory>\n");
    return 2;
  }
  const std::vector<ConfigLayout> seeds = Seeds();
  for (std::size_t i = 0; i < seeds.size(); ++i) {
    dlward::test::WriteFile(std::filesystem::path(argv[1]) / ("seed-" + std::to_string(i)),
                            dlward::test::BuildConfiguration(seeds[i]));
  }
  return 0;
}
