/*
 * Works out which configured directories the run needs, probes them on the host and turns each one
 * missing into a Failure. WrittenDirectories makes the list, MissingDirectories checks it, and
 * CheckDirectories either hands back the first failure or prints them as warnings. Whether the
 * notification template exists is looked up anew at each call, not remembered.
 */
#include "app/directory_check.h"

#include "platform/files.h"
#include "platform/system.h"
#include "run/dos_search.h"

namespace dlward {
namespace {

// Looks in the start directory, as the name has no path. A search that ends in an error counts as
// no template.
bool TemplateExists(const Run& run) {
  FileProbe probe;
  return FileFindFirst(probe, run.settings.progBaseName + "." + run.settings.templateExt) ==
         kSearchFound;
}

}  // namespace

std::vector<WrittenDirectory> WrittenDirectories(const Run& run) {
  // The entries point into run.config, so the list must not outlive the run or a change of its
  // configuration.
  const SystemConfig& system = run.config.system;
  std::vector<WrittenDirectory> directories = {{"Main Outbound", &system.outboundDir},
                                               {"InBound - Dir", &system.inboundDir}};
  if (HasFlag(run.settings, kAutoDelete) || TemplateExists(run)) {
    directories.push_back({"NetMail - Dir", &system.netmailDir});
  }
  return directories;
}

void WarnAboutMissingTemplate(Run& run) {
  if (TemplateExists(run)) return;
  const std::string name = run.settings.progBaseName + "." + run.settings.templateExt;
  const std::string dosName = platform::StartDirectoryFileName(name);
  const std::string hostPath = platform::FullHostPath(name);
  std::string line = "Warning: no notification template " + dosName;
  if (hostPath != dosName) line += " (host path " + hostPath + ")";
  line += ": a downlink paused gets no notification";
  if (HasFlag(run.settings, kAutoDelete) || HasFlag(run.settings, kTestMode)) {
    line += " and no dummy attach (so AutoDel never counts down for it)";
  }
  Warn(run, line + ", and the sysop gets no notice");
}

std::vector<Failure> MissingDirectories(const Run& run) {
  std::vector<Failure> missing;
  for (const WrittenDirectory& directory : WrittenDirectories(run)) {
    Failure failure = platform::CheckDirectory(*directory.path);
    if (!failure) continue;
    failure.operation =
        "find the directory " + std::string(directory.field) + " of " + run.settings.cfgPath + ":";
    // An unmapped drive has no host path; this text fills the gap in the warning's "host path"
    // part.
    if (failure.number == kDeviceUnavailable && failure.hostPath.empty()) {
      failure.hostPath = "none, its drive is not mapped";
    }
    missing.push_back(std::move(failure));
  }
  return missing;
}

std::string MissingDirectoryWarning(const Failure& failure) {
  return "Warning: cannot " + failure.operation + " " + failure.file + " (host path " +
         failure.hostPath + "; " + failure.hint + ")";
}

Failure CheckDirectories(Run& run) {
  const std::vector<Failure> missing = MissingDirectories(run);
  if (!HasFlag(run.settings, kTestMode)) {
    return missing.empty() ? Failure{} : missing.front();
  }
  for (const Failure& failure : missing) {
    const std::string warning = MissingDirectoryWarning(failure);
    WriteMessageLine(run.screen, warning);
    LogLine(run.log, warning);
  }
  // An empty Failure tells the caller to go on, even after warnings.
  return Failure{};
}

}  // namespace dlward
