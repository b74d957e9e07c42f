// Reads FASTECHO.CFG (revision 6) into the configuration model: the system
// paths, the own addresses with the outbound directory of each, the group
// names and the node table. Only the fields this program needs are read,
// each with a positioned read; the file is never written.
#pragma once

#include "platform/failure.h"
#include "platform/files.h"
#include "run/run_state.h"

namespace dlward {

// Fills run.config from `file` (open, revision checked) in one pass, writing
// the information blocks to the log as it goes, and closes the file.
// Reads run.settings (flags, group mask, and the texts the blocks show).
//
// Fails with:
//  3 (exit code, line written, file closed): a mailer type below 16;
//  kInvalidArgument: a field the file ends before, a text field without its
//    NUL byte, an outbound directory without "\", a zone of 4096 or more
//    outside the main zone, a negative node record or extension area size;
//  kIndexOutOfRange: a node, AKA or group count of 0 (or a negative node
//    count); an AkaIndex outside the AKA table for a node that is shown;
//  kDamagedConfiguration: more than 32 groups, or an extension block whose
//    length does not lead the group-block search forward.
Failure ReadConfiguration(Run& run, platform::File& file);

}  // namespace dlward
