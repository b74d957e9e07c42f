// What AutoDel never deletes, whatever a flow file names. Flow files are
// written by local software the sysop trusts, but AutoDel deletes without
// any transfer, often with more rights (root from cron) than the software
// that wrote them: a line naming the configuration, a file of ours, another
// downlink's mail or flag, or anything outside the hub is refused. The real
// run and the dry run ask the same questions, so they name the same
// refusals.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "config/config_model.h"
#include "platform/failure.h"
#include "platform/file_operations.h"
#include "run/screen_log.h"
#include "run/settings.h"

namespace dlward {

// DLWard's own files, as the run names them: with the run lock and the
// deletion record in the main outbound.
inline constexpr char kRunLockLeaf[] = "DLWARD.LCK";
inline constexpr char kRecordLeaf[] = "DLWARD.DEL";

std::string RunLockName(const Configuration& config);
std::string DeletionRecordName(const Configuration& config);

// Looked up once a run: where the protected files and directories are.
struct ProtectedFiles {
  std::vector<std::string> ownFiles;  // canonical paths, upper case
  std::vector<std::string> mailDirs;  // canonical inbound and netmail, upper case, with "/"
  bool superuser = false;
};
ProtectedFiles FindProtectedFiles(const RunSettings& settings, const Configuration& config);

// The canonical, upper-cased names of a node's outbound files without their
// extension, from NodeFileBase bases. `examined`: the node's plan's.
std::vector<std::string> CanonicalBases(const std::vector<std::string>& bases,
                                        platform::ExaminedDirectories& examined);

// Why `name` is not deleted for the node whose bases are `nodeBases`; ""
// when it may go (a file that does not exist may go: the deletion finds it
// gone). *view: what the host said about it; `examined`: the node's plan's.
std::string RefusalReason(const ProtectedFiles& protectedFiles,
                          const std::vector<std::string>& nodeBases, const std::string& name,
                          platform::DeletionView* view, platform::ExaminedDirectories& examined);
// Why the files a flow file names are not deleted: "" unless the run is
// root's and others than its owner may write the flow file. *view: what
// the host said about the flow file when it was asked (in root's run),
// for the plan to go on with; left alone otherwise.
std::string FlowFileRefusal(const ProtectedFiles& protectedFiles, const std::string& flowFile,
                            platform::ExaminedDirectories& examined,
                            std::optional<platform::DeletionView>* view);

// "not deleted: <name> (<reason>)", in the log whatever its letters.
void LogRefusal(RunLog& log, const std::string& name, const std::string& reason);

}  // namespace dlward
