#include "run/settings.h"

namespace dlward {

RunSettings InitSettings(const std::string& feValue, const std::string& dummyPath) {
  RunSettings settings;
  settings.creditLine = kCreditLine;
  settings.banner = kBanner;
  settings.description = kDescription;
  settings.cfgPath = "FASTECHO.CFG";
  settings.feEnvText = "Not found";
  if (!feValue.empty()) {
    // Used unchanged: a trailing "\" in FE gives a doubled one, kept so that
    // logs read the same from night to night.
    settings.cfgPath = feValue + "\\FASTECHO.CFG";
    settings.feEnvText = feValue;
  }
  settings.progBaseName = "DLWARD";
  settings.templateExt = "DWT";
  settings.dummyPath = dummyPath;
  settings.logName = settings.progBaseName + ".LOG";
  return settings;
}

}  // namespace dlward
