// The information blocks the configuration reader writes to the log while it
// reads FASTECHO.CFG (System, AKA, Group and Node information), so that the
// operator can verify how the program understood the configuration, and the
// mailer check. The blocks go to the log only, never to the screen; each is
// written only when its switch in the run's flags holds:
//   System-Info with the mailer line, Group-Info: TestMode or LogSystem
//   AKA-Info:                                    TestMode or LogAkas
//   Node-Info:                                   TestMode or LogNodes
#pragma once

#include <string>

#include "config/config_model.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "run/screen_log.h"
#include "run/settings.h"

namespace dlward {

// What a node entry shows beyond its NodeRecord; computed while the record
// is read and not kept afterwards.
struct NodeDisplay {
  int securityLevel = 0;
  std::string groupLetters;  // letters of the node's groups, in group order
};

// "Binkley/Xenia" for 16, ...; "Unknown Mailer" for a type not in the table.
std::string MailerName(int mailerType);

// Needs the system paths.
void WriteSystemInfo(RunLog& log, const RunSettings& settings, const SystemConfig& system);

// Sets system.mailerName. A mailer type below 16 closes the
// configuration file and ends the run with exit code 3 and its line.
Failure CheckMailer(Screen& screen, RunLog& log, const RunSettings& settings, SystemConfig& system,
                    platform::File& configuration);

void WriteMailerInfo(RunLog& log, const RunSettings& settings, const SystemConfig& system);

// Needs config.outbound and config.akaTable.
void WriteAkaInfo(RunLog& log, const RunSettings& settings, const Configuration& config);

void WriteGroupInfoHead(RunLog& log, const RunSettings& settings);
// The line of group j, named `name`.
void WriteGroupLine(RunLog& log, const RunSettings& settings, int j, const std::string& name);
void WriteGroupInfoTail(RunLog& log, const RunSettings& settings);

// The entry of node i when its switch holds, it has passive-after days and
// is selected; the Node-Info heading before the first entry
// (`headWritten` tracks it over one reading). An AkaIndex outside the AKA
// table fails with kIndexOutOfRange after the lines before the SysOp line.
Failure WriteNodeInfo(RunLog& log, const RunSettings& settings, const Configuration& config, int i,
                      const NodeDisplay& display, bool& headWritten);
void WriteNodeInfoTail(RunLog& log, const RunSettings& settings);

}  // namespace dlward
