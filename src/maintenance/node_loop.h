// The main work of a run: every handled downlink in table order, its screen
// line and log block, and the decision to leave it ("OK"), pause it
// ("Set PASSIVE") or, for a downlink already passive, hand it to AutoDel.
#pragma once

#include "app/run_state.h"
#include "outbound/node_findings.h"
#include "platform/failure.h"

namespace dlward {

// Handles every node with passive-after days above 0 that belongs to a
// processed group. With kLogProcessing the log gets a block per node and the
// closing trailer, and is closed.
Failure ProcessNodes(Run& run);

// A node the loop handles: passive-after days above 0, in a processed group.
bool HandledNode(const NodeRecord& node);

// The scan of an active node: its mail address, then its node address when
// that differs, into one `findings`.
Failure ScanNode(Run& run, const NodeRecord& node, NodeFindings& findings);

// The decision for an active node with mail waiting.
bool ShouldSetPassive(const RunSettings& settings, const NodeRecord& node,
                      const NodeFindings& findings);

// "FileLen    : <bytes> bytes  ( <kbytes> kbytes )"
std::string FileLengthLine(float totalBytes);

}  // namespace dlward
