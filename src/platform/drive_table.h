// The drive table: which host directory each DOS drive letter stands for,
// from DLWARD_DRIVES ("C=/srv/fido/c;D=/mnt/hub").
#pragma once

#include <string>
#include <vector>

namespace dlward::platform {

struct DriveMapping {
  char letter = 0;  // upper case
  std::string hostDir;
};

// DLWARD_DRIVES, e.g. "C=/srv/fido/c;D=/mnt/hub". Entries without a letter,

// The table, parsed again only when the variable has changed (tests set it).
const std::vector<DriveMapping>& DriveMappings();
// The mapping of `letter` (either case); nullptr when it is not mapped.
const DriveMapping* FindDrive(const std::vector<DriveMapping>& mappings, char letter);

}  // namespace dlward::platform
