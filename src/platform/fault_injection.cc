#include "platform/fault_injection.h"

#include <string>
#include <vector>

namespace dlward::platform {
namespace {

struct Fault {
  FaultKind kind = FaultKind::kWrite;
  int callsLeft = 0;  // matching calls until it fires, this one included
  int hostError = 0;
  std::string pathPart;
};

// Armed is tested before anything else: unused, the seam costs a load.
bool armed = false;

std::vector<Fault>& Faults() {
  static std::vector<Fault> faults;
  return faults;
}

}  // namespace

void InjectFault(FaultKind kind, int nthCall, int hostError, std::string_view pathPart) {
  Faults().push_back({kind, nthCall, hostError, std::string(pathPart)});
  armed = true;
}

void ClearFaults() {
  Faults().clear();
  armed = false;
}

bool FaultFires(FaultKind kind, std::string_view hostPath, int* hostError) {
  if (!armed) return false;
  auto& faults = Faults();
  for (auto fault = faults.begin(); fault != faults.end(); ++fault) {
    if (fault->kind != kind || hostPath.find(fault->pathPart) == std::string_view::npos) continue;
    if (--fault->callsLeft > 0) continue;
    *hostError = fault->hostError;
    faults.erase(fault);
    armed = !faults.empty();
    return true;
  }
  return false;
}

}  // namespace dlward::platform
