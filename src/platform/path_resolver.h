// DOS-form names to host paths.
#pragma once

#include <string>
#include <string_view>

#include "platform/failure.h"

namespace dlward::platform {

// Host path of a DOS-form name: "\" and "/" separate components; a leading
// drive letter is looked up in DLWARD_DRIVES ("C=/srv/c;D=/mnt/hub"); each
// existing component is matched without regard to case (an exact match
// first, else the first in byte order whose upper-cased name is equal);
// missing components keep their spelling. An unmapped drive gives failure
// kDeviceUnavailable.
Failure ResolvePath(std::string_view name, std::string* hostPath);

}  // namespace dlward::platform
