// Finds FASTECHO.CFG and checks that it has the one layout this program
// reads (revision word 6, the layout of FastEcho 1.46).
#pragma once

#include "platform/files.h"
#include "run/screen_log.h"
#include "run/settings.h"

namespace dlward {

// On success `file` is the configuration, open for reading. A missing file
// ends the run with exit code 1, another revision with exit code 2 (their
// lines written); a file shorter than 2 bytes fails with kInvalidArgument.
Failure OpenConfiguration(const RunSettings& settings, Screen& screen, RunLog& log,
                          platform::File* file);

}  // namespace dlward
