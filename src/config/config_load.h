// The configuration step of a run: FASTECHO.CFG found, its revision
// checked, decoded from its bytes read a window at a time, and the
// information blocks written to the log.
#pragma once

#include "config/config_model.h"
#include "platform/failure.h"
#include "run/screen_log.h"
#include "run/settings.h"

namespace dlward {

// Fills *config from the file settings.cfgPath names, which is closed
// afterwards. Ends the run with exit code 1 (not found), 2 (another
// revision) or 3 (a mailer type below kBinkleyMailer), their lines written;
// otherwise fails as OpenConfiguration, DecodeConfiguration and
// WriteConfigurationInfo do, after the blocks of what was decoded before
// the failure. A failure in the file carries its host path.
Failure LoadConfiguration(const RunSettings& settings, Screen& screen, RunLog& log,
                          Configuration* config);

}  // namespace dlward
