// The information blocks a run writes to the log about FASTECHO.CFG (System,
// AKA, Group and Node information), so that the operator can verify how the
// program understood the configuration, and the line that ends the run at an
// unsuitable mailer. The blocks go to the log only, never to the screen; each
// is written only when its switch in the run's flags holds:
//   System-Info with the mailer line, Group-Info: TestMode or LogSystem
//   AKA-Info:                                    TestMode or LogAkas
//   Node-Info:                                   TestMode or LogNodes
#pragma once

#include "config/config_model.h"
#include "config/config_reader.h"
#include "platform/failure.h"
#include "run/screen_log.h"
#include "run/settings.h"

namespace dlward {

// Writes the blocks of the part of `config` a decoding `reached`, in the
// order of the file: a log cut short by a damaged file shows how far the
// reading got (a block the decoding did not finish shows its lines so far,
// without its closing empty lines). A node entry is written when the node
// has passive-after days and is selected; an AkaIndex outside the AKA table
// fails with kIndexOutOfRange after the entry's lines before its SysOp line.
// While the log is held (until the run lock), the Node-Info block is made
// from `config` only when the log is opened (LogLater): `settings` and
// `config` must last until then.
Failure WriteConfigurationInfo(RunLog& log, const RunSettings& settings,
                               const Configuration& config, ConfigStage reached);

// Ends the run with exit code 3 and its line, for a mailer type below
// kBinkleyMailer (system.mailerName named).
Failure EndForUnsuitableMailer(Screen& screen, RunLog& log, const RunSettings& settings,
                               const SystemConfig& system);

}  // namespace dlward
