#include "app/directory_check.h"

#include "platform/files.h"
#include "run/file_helpers.h"

namespace dlward {
namespace {

struct Directory {
  const char* field;  // as the System-Info section of the log labels it
  const std::string* path;
};

bool TemplateExists(const Run& run) {
  FileProbe probe;
  return FileFindFirst(probe, run.settings.progBaseName + "." + run.settings.templateExt) ==
         kSearchFound;
}

}  // namespace

std::vector<Failure> MissingDirectories(const Run& run) {
  const SystemConfig& system = run.config.system;
  std::vector<Directory> directories = {{"Main Outbound", &system.outboundDir},
                                        {"InBound - Dir", &system.inboundDir}};
  if (HasFlag(run.settings, kAutoDelete) || TemplateExists(run)) {
    directories.push_back({"NetMail - Dir", &system.netmailDir});
  }
  std::vector<Failure> missing;
  for (const Directory& directory : directories) {
    Failure failure = platform::CheckDirectory(*directory.path);
    if (!failure) continue;
    failure.operation =
        "find the directory " + std::string(directory.field) + " of " + run.settings.cfgPath + ":";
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
  return Failure{};
}

}  // namespace dlward
