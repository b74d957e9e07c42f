/*
 * Turns a decoded FASTECHO.CFG model into log text, one block at a time, and words the line that
 * ends a run at an unsuitable mailer. WriteConfigurationInfo is the entry point: it compares the
 * stage the decoder reached with the stage a block needs, and stops at the first block whose data
 * is not there. The block writers test their own switch first and then read the settings and the
 * model without changing either. The node block is the only one that can fail, so its AKA indices
 * are checked before it is decided whether the block is written at once or handed to the log for
 * later.
 */
#include "config/config_info.h"

#include <string>
#include <string_view>
#include <vector>

#include "common/number_text.h"
#include "platform/files.h"
#include "run/exit_codes.h"
#include "run/screen_log.h"

namespace dlward {
namespace {

// kTestMode alone satisfies this switch and the two below, so a test run shows the blocks whatever
// log flags are set.
bool SystemSwitch(const RunSettings& settings) {
  return HasFlag(settings, kTestMode) || HasFlag(settings, kLogSystem);
}

bool AkaSwitch(const RunSettings& settings) {
  return HasFlag(settings, kTestMode) || HasFlag(settings, kLogAkas);
}

bool NodeSwitch(const RunSettings& settings) {
  return HasFlag(settings, kTestMode) || HasFlag(settings, kLogNodes);
}

// The directories appear as the decoder left them: a stored C:\FIDO\MAIL is shown with a trailing
// "\", while the outbound is shown without one.
void WriteDirectories(RunLog& log, const SystemConfig& system) {
  LogLine(log, "Main Outbound : " + system.outboundDir);
  LogLine(log, "InBound - Dir : " + system.inboundDir);
  LogLine(log, "NetMail - Dir : " + system.netmailDir);
}

void WriteFileManager(RunLog& log, const RunSettings& settings) {
  LogLine(log, "FileMgr - Name   : " + settings.fileMgrName);
  LogLine(log, "FileMgr - Passive: " + settings.fileMgrPassiveCmd);
  if (!HasFlag(settings, kAutoDelete)) return;
  LogEmptyLine(log);
  LogLine(log,
          "Delete-Factor    : " + std::to_string(settings.deleteFactor) + " * PASSIVE-AFTER-DAYS");
}

// The lines of the conditions of the set-passive decision, which hold for
// every node: made once for the Node-Info block.
std::string ConditionLines(const RunSettings& settings) {
  // As wide as the label "Passive after: " (15 characters), so the conditions line up under the
  // number of days they follow.
  const std::string indent(15, ' ');
  std::string lines;
  // Each condition brings its own line end, because WriteNodeSettings passes the text on in one
  // piece; with neither flag set it stays empty.
  if (HasFlag(settings, kSizeCondition)) {
    lines += indent + "and E-Mail-Paket > " + NumberString(settings.minPacketKb) + " kbytes\r\n";
  }
  if (HasFlag(settings, kExportAllCondition)) lines += indent + "and Export Mail = All\r\n";
  return lines;
}

// With 3 own addresses the indices 0 to 2 pass. A vacant entry passes too, since only the position
// is tested; its SysOp line then shows no address.
bool NamesOwnAddress(const NodeFields& node, const Configuration& config) {
  return node.akaIndex >= 0 && node.akaIndex < static_cast<int>(config.akaTable.size());
}

// The failure of a node whose AKA index names none of our own addresses.
Failure NoSysOpAddress(const RunSettings& settings, const Configuration& config,
                       const NodeFields& node) {
  Failure failure = Fail(kIndexOutOfRange,
                         "find AKA index " + std::to_string(node.akaIndex) + " of node " +
                             std::string(node.address) + " (the own addresses are numbered 0 to " +
                             std::to_string(config.akaTable.size() - 1) + ") in",
                         settings.cfgPath);
  // A path that cannot be resolved is left empty, which lets LoadConfiguration put in the host
  // path of the file it opened if the failure names that file.
  if (platform::ResolvePath(settings.cfgPath, &failure.hostPath)) failure.hostPath.clear();
  return failure;
}

void WriteNodeSettings(RunLog& log, std::string_view conditionLines, const NodeFields& node) {
  LogLine(log, "Active Groups: ", node.groupLetters);
  LogLine(log, "Export Mail  : ", node.exportByName ? "By Name" : "All");
  LogLine(log, "Passive after: ", NumberCharsOf(node.passiveAfterDays).View(), " days");
  LogLines(log, conditionLines);
  LogLine(log, "Status       : ", kStatusText[node.passive ? 1 : 0]);
}

void WriteSystemInfo(RunLog& log, const RunSettings& settings, const SystemConfig& system) {
  if (!SystemSwitch(settings)) return;
  LogLine(log, LogHeading("System - Info"));
  LogEmptyLine(log);
  LogLine(log, "Environment: " + settings.feEnvText);
  LogLine(log, "FE-CFG     : " + settings.cfgPath);
  LogEmptyLine(log);
  LogLine(log, "Proc.Groups: " + (settings.procGroups.empty() ? "ALL" : settings.procGroups));
  LogEmptyLine(log);
  WriteDirectories(log, system);
  LogEmptyLine(log);
  WriteFileManager(log, settings);
}

// Continues the System block under the same switch; it is a step of its own because the mailer is
// decoded at a later stage than the directories.
void WriteMailerInfo(RunLog& log, const RunSettings& settings, const SystemConfig& system) {
  if (!SystemSwitch(settings)) return;
  LogEmptyLine(log);
  LogLine(log, "Mailer : " + system.mailerName);
  LogEmptyLine(log);
  LogEmptyLine(log);
}

void WriteAkaInfo(RunLog& log, const RunSettings& settings, const Configuration& config) {
  if (!AkaSwitch(settings)) return;
  LogLine(log, LogHeading("AKA - Info"));
  LogEmptyLine(log);
  for (const AkaEntry& aka : config.akaTable) {
    // Vacant records keep their place in the table, since nodes refer to it by position; they are
    // only passed over here.
    if (aka.address.empty()) continue;
    LogLine(log, "Your AKAs : " + aka.address);
    LogLine(log, "= OutBound: " + config.outbound.parentDir + aka.outboundSubdir);
    LogEmptyLine(log);
  }
  LogEmptyLine(log);
}

// The group names decoded; the closing lines once all are.
void WriteGroupInfo(RunLog& log, const RunSettings& settings, const SystemConfig& system,
                    bool complete) {
  if (!SystemSwitch(settings)) return;
  LogLine(log, LogHeading("Group - Info"));
  LogEmptyLine(log);
  for (std::size_t j = 0; j < system.groupNames.size(); ++j) {
    LogLine(log, std::string("[") + GroupLetter(static_cast<int>(j)) + "] " + system.groupNames[j]);
  }
  if (!complete) return;
  LogEmptyLine(log);
  LogEmptyLine(log);
}

// The entry of a handled node; the Node-Info heading before the first one.
Failure WriteNodeEntry(RunLog& log, const RunSettings& settings, const Configuration& config,
                       std::string_view conditionLines, const NodeFields& node, bool& headWritten) {
  if (!HandledNode(node)) return Failure{};
  // The flag belongs to WriteNodeInfo and lasts over all its calls, so the heading comes once, and
  // not at all when no node is handled.
  if (!headWritten) LogLine(log, LogHeading("Node - Info"));
  headWritten = true;
  LogEmptyLine(log);
  LogLine(log, "Node - Name  : ", node.nodeName);
  LogLine(log, "Node - Addr. : ", node.address);
  LogLine(log, "Mail - Addr. : ", node.mailAddress);
  LogLine(log, "Sec. - Level : ", NumberCharsOf(node.securityLevel).View());
  // Our own address toward the node.
  if (!NamesOwnAddress(node, config)) return NoSysOpAddress(settings, config, node);
  LogLine(log, "SysOp- Addr. : ", config.akaTable[node.akaIndex].address);
  WriteNodeSettings(log, conditionLines, node);
  return Failure{};
}

// Whether every entry the Node-Info block shows names an own address.
bool ShownAkaIndicesValid(const RunSettings& settings, const Configuration& config) {
  // With the switch off no entry is written, so no index can make the block fail.
  if (!NodeSwitch(settings)) return true;
  const NodeTable& nodes = config.nodeTable;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const NodeFields node = NodeFieldsOf(nodes, i);
    // These must remain the tests WriteNodeEntry makes: an index let through here but refused
    // there would fail in the deferred call, where the result is dropped.
    if (HandledNode(node) && !NamesOwnAddress(node, config)) return false;
  }
  return true;
}

// The entries of the nodes decoded; the closing lines once all are. The
// entries are written from the table's own texts: the block copies none.
Failure WriteNodeInfo(RunLog& log, const RunSettings& settings, const Configuration& config,
                      bool complete) {
  if (!NodeSwitch(settings)) return Failure{};
  const std::string conditionLines = ConditionLines(settings);
  const NodeTable& nodes = config.nodeTable;
  bool headWritten = false;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (Failure f = WriteNodeEntry(log, settings, config, conditionLines, NodeFieldsOf(nodes, i),
                                   headWritten)) {
      // The first bad index ends the block: later nodes and the closing lines are not written.
      return f;
    }
  }
  if (!complete) return Failure{};
  LogEmptyLine(log);
  LogEmptyLine(log);
  return Failure{};
}

}  // namespace

Failure WriteConfigurationInfo(RunLog& log, const RunSettings& settings,
                               const Configuration& config, ConfigStage reached) {
  // The comparisons rely on the ConfigStage values rising in decoding order. Damage in the group
  // names leaves kAddresses, for example: the System, mailer and AKA blocks are written, then the
  // group names read so far, and no nodes.
  if (reached < ConfigStage::kSystemPaths) return Failure{};
  WriteSystemInfo(log, settings, config.system);
  if (reached < ConfigStage::kMailer) return Failure{};
  WriteMailerInfo(log, settings, config.system);
  if (reached < ConfigStage::kAddresses) return Failure{};
  WriteAkaInfo(log, settings, config);
  WriteGroupInfo(log, settings, config.system, reached >= ConfigStage::kGroups);
  if (reached < ConfigStage::kGroups) return Failure{};
  // Damage in node record 3 leaves the stage at kGroups, so the two nodes before it can still be
  // shown, without the closing lines.
  const bool complete = reached >= ConfigStage::kNodes;
  // An entry that fails ends the run: its block is written now, up to it.
  if (!ShownAkaIndicesValid(settings, config))
    return WriteNodeInfo(log, settings, config, complete);
  // `complete` is captured by value because it is a local that is gone once this function returns.
  // The result can be dropped, as the check above has ruled out the one failure an entry returns.
  LogLater(log, [&settings, &config, complete](RunLog& later) {
    (void)WriteNodeInfo(later, settings, config, complete);
  });
  return Failure{};
}

// The decoder sets mailerName before it refuses the type, so the name is there although the stage
// is still kSystemPaths. Type 4 gives "because you have a DBridge - Mailer ;-)".
Failure EndForUnsuitableMailer(Screen& screen, RunLog& log, const RunSettings& settings,
                               const SystemConfig& system) {
  return EndRunWithMessage(screen, log, kExitUnsuitableMailer,
                           "You don't need '" + settings.progBaseName + "' because you have a " +
                               system.mailerName + " - Mailer ;-)");
}

}  // namespace dlward
