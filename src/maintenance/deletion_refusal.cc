/*
 * Answers whether AutoDel must leave a file alone, with a reason in words, or an empty string when
 * nothing here speaks against deleting it. FindProtectedFiles gathers the protected places and
 * CanonicalBases the downlink's own outbound names; RefusalReason then holds a candidate against
 * both. The two sides of those comparisons are canonical paths in CP437 upper case, so plain
 * equality and prefix tests are enough. FlowFileRefusal judges the flow file itself rather than a
 * file it names.
 */
#include "maintenance/deletion_refusal.h"

#include "outbound/downlink_outbound.h"
#include "platform/dos_names.h"
#include "platform/files.h"

namespace dlward {
namespace {

constexpr char kWorkListLeaf[] = "DLWARD.TMP";

// Only the name matters here, not the file: it is not looked at.
std::string Canonical(const std::string& name, platform::ExaminedDirectories& examined) {
  std::string canonical;
  // Callers leave out an empty result instead of storing it.
  if (platform::CanonicalPathOf(name, &canonical, examined)) return "";
  return platform::UpperCaseCp437(canonical);
}

std::string CanonicalAlone(const std::string& name) {
  platform::ExaminedDirectories examined;
  return Canonical(name, examined);
}

// Whether `name` ends in one of the extensions (upper case, each three
// letters and a space), whatever the case of its letters.
bool HasExtension(std::string_view name, std::string_view extensions) {
  // Slashes are searched for along with the dot, so a dot in a directory name, as in OUT.1\FILE,
  // is not taken for the extension. The size test wants the dot and three letters: in A.BSY the
  // dot is at 1, and 5 - 1 is 4.
  const std::size_t dot = name.find_last_of("./\\");
  if (dot == std::string_view::npos || name[dot] != '.' || name.size() - dot != 4) return false;
  const std::string extension = platform::UpperCaseCp437(name.substr(dot + 1));
  for (std::size_t at = 0; at + 3 <= extensions.size(); at += 4) {
    if (extension == extensions.substr(at, 3)) return true;
  }
  return false;
}

bool OfTheNode(const std::string& canonical, const std::vector<std::string>& nodeBases) {
  // Cuts off the dot and three letters, as CanonicalBases does, so that bare bases are compared.
  const std::string base = canonical.substr(0, canonical.size() - 4);
  for (const std::string& nodeBase : nodeBases) {
    if (base == nodeBase) return true;
  }
  return false;
}

std::string PlaceRefusal(const ProtectedFiles& protectedFiles,
                         const std::vector<std::string>& nodeBases, const std::string& canonical) {
  for (const std::string& own : protectedFiles.ownFiles) {
    if (canonical == own) return "DLWard's own file or the configuration";
  }
  for (const std::string& directory : protectedFiles.mailDirs) {
    // The entries end in a separator, so /IN/ covers what lies below it but not /INBOUND/X.
    if (canonical.starts_with(directory)) return "in the inbound or the netmail directory";
  }
  // Any letter before "LO" or "UT": mailers invent flavours.
  if (IsFlowFileOrPacket(canonical) && !OfTheNode(canonical, nodeBases)) {
    return "flow file or packet of another downlink";
  }
  return "";
}

}  // namespace

std::string RunLockName(const Configuration& config) {
  return config.system.outboundDir + "\\" + kRunLockLeaf;
}

std::string DeletionRecordName(const Configuration& config) {
  return config.system.outboundDir + "\\" + kRecordLeaf;
}

ProtectedFiles FindProtectedFiles(const RunSettings& settings, const Configuration& config) {
  ProtectedFiles found;
  for (const std::string& name :
       {RunLockName(config), DeletionRecordName(config), settings.logName,
        std::string(kWorkListLeaf), settings.progBaseName + "." + settings.templateExt,
        settings.dummyPath, settings.cfgPath}) {
    if (std::string canonical = CanonicalAlone(name); !canonical.empty()) {
      found.ownFiles.push_back(canonical);
    }
  }
  for (const std::string* directory : {&config.system.inboundDir, &config.system.netmailDir}) {
    // The X stands in for a file name and is cut off again, which leaves the directory with its
    // separator: /FIDO/IN/X gives /FIDO/IN/. An empty entry must not get in, since every path
    // starts with the empty string.
    std::string canonical = CanonicalAlone(*directory + "X");
    if (canonical.size() > 1) found.mailDirs.push_back(canonical.substr(0, canonical.size() - 1));
  }
  found.superuser = platform::RunsAsSuperuser();
  return found;
}

std::vector<std::string> CanonicalBases(const std::vector<std::string>& bases,
                                        platform::ExaminedDirectories& examined) {
  std::vector<std::string> canonical;
  for (const std::string& base : bases) {
    // The extension only completes a file name and is cut off again. A base without a canonical
    // path is dropped, and flow files under it then count as another downlink's.
    const std::string name = Canonical(base + ".FLO", examined);
    if (!name.empty()) canonical.push_back(name.substr(0, name.size() - 4));
  }
  return canonical;
}

std::string RefusalReason(const ProtectedFiles& protectedFiles,
                          const std::vector<std::string>& nodeBases, const std::string& name,
                          platform::DeletionView* view, platform::ExaminedDirectories& examined) {
  // Judged by the name alone, before the host is asked, so *view is not filled for a busy flag.
  if (HasExtension(name, "BSY CSY HSY")) return "a busy flag";
  if (Failure f = platform::ExamineForDeletion(name, view, &examined)) {
    return "no place on this host";
  }
  if (view->outsideDrives) return "outside every mapped drive";
  if (view->canonicalPath.empty()) return "";
  if (view->throughLink) return "reached through a symbolic link";
  // Our own files are refused whether they exist yet or not: the deletion
  // record, for one, is written after the plan.
  std::string reason =
      PlaceRefusal(protectedFiles, nodeBases, platform::UpperCaseCp437(view->canonicalPath));
  if (reason.empty() && view->exists && !view->regular) reason = "not a regular file";
  return reason;
}

std::string FlowFileRefusal(const ProtectedFiles& protectedFiles, const std::string& flowFile,
                            platform::ExaminedDirectories& examined,
                            std::optional<platform::DeletionView>* view) {
  if (!protectedFiles.superuser) return "";
  platform::DeletionView seen;
  // The answer goes into a local first, so a failed look leaves *view as it was; a successful one
  // is handed over even when the flow file is not refused.
  if (platform::ExamineForDeletion(flowFile, &seen, &examined)) return "";
  *view = seen;
  if (!seen.writableByOthers) return "";
  return "named by " + flowFile + ", which others may write, in a run as root";
}

void LogRefusal(RunLog& log, const std::string& name, const std::string& reason) {
  LogLine(log, "not deleted: " + name + " (" + reason + ")");
}

}  // namespace dlward
