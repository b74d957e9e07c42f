// The drive table: which host directory each DOS drive letter stands for,
// from DLWARD_DRIVES ("C=/srv/fido/c;D=/mnt/hub").
#pragma once

#include <vector>

#include "platform/dos_names.h"

namespace dlward::platform {

// The table, parsed again only when the variable has changed (tests set it).
const std::vector<DriveMapping>& DriveMappings();

}  // namespace dlward::platform
