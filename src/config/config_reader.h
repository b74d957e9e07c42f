// Reads FASTECHO.CFG (revision 6) into the configuration model: the system
// paths, the own addresses with the outbound directory of each, the group
// names and the node table. Only the fields this program needs are read,
// each with a positioned read; the file is never written.
#pragma once

#include "config/config_model.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "run/screen_log.h"
#include "run/settings.h"

namespace dlward {

// Fills *config from `file` (open, revision checked) in one pass, writing
// the information blocks to the log as it goes, and closes the file.
// Reads `settings` (flags, group mask, and the texts the blocks show).
//
// The address records come from the extension block of type 7 (the first
// block when there is none), the group names from the block of type 12.
//
// Fails with:
//  3 (exit code, line written, file closed): a mailer type below 16;
//  kInvalidArgument: a header field the file ends before, a text field
//    without its NUL byte, an outbound directory without "\", a zone of
//    4096 or more outside the main zone, no group block;
//  kIndexOutOfRange: a node, AKA or group count of 0 (or a negative node
//    count); an AkaIndex outside the AKA table for a node that is shown;
//  kDamagedConfiguration: more than 32 groups; a node record size below the
//    95 bytes read of each node; an extension area or node table reaching
//    past the end of the file; an extension block whose length leads back
//    or past the end of the area; an address or group block too small for
//    the AKA or group count.
Failure ReadConfiguration(const RunSettings& settings, Screen& screen, RunLog& log,
                          platform::File& file, Configuration* config);

}  // namespace dlward
