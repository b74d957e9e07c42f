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

#include "app/run_state.h"
#include "platform/failure.h"
#include "platform/files.h"

namespace dlward {

// What a node entry shows beyond its NodeRecord; computed while the record
// is read and not kept afterwards.
struct NodeDisplay {
  int securityLevel = 0;
  std::string groupLetters;  // letters of the node's groups, in group order
};

// "Binkley/Xenia" for 16, ...; "Unknown Mailer" for a type not in the table.
std::string MailerName(int mailerType);

// Needs the system paths (config.system) and the settings.
void WriteSystemInfo(Run& run);

// Sets config.system.mailerName. A mailer type below 16 closes the
// configuration file and ends the run with exit code 3 and its line.
Failure CheckMailer(Run& run, platform::File& configuration);

void WriteMailerInfo(Run& run);

// Needs config.outbound and config.akaTable.
void WriteAkaInfo(Run& run);

void WriteGroupInfoHead(Run& run);
// Needs config.system.groupNames[j].
void WriteGroupLine(Run& run, int j);
void WriteGroupInfoTail(Run& run);

// The entry of node i when its switch holds, it has passive-after days and
// is selected; the Node-Info heading before the first entry
// (`headWritten` tracks it over one reading). An AkaIndex outside the AKA
// table fails with kIndexOutOfRange after the lines before the SysOp line.
Failure WriteNodeInfo(Run& run, int i, const NodeDisplay& display, bool& headWritten);
void WriteNodeInfoTail(Run& run);

}  // namespace dlward
