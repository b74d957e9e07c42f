#include "run/settings.h"

#include "common/number_text.h"

namespace dlward {

RunSettings InitSettings(const std::string& feValue, const std::string& dummyPath) {
  RunSettings settings;
  settings.creditLine = kCreditLine;
  settings.banner = kBanner;
  settings.description = kDescription;
  settings.cfgPath = "FASTECHO.CFG";
  settings.feEnvText = "Not found";
  // Blanks around the value are a slip of "set FE=C:\FE " in a batch file,
  // never part of a directory name.
  const std::string fe = TrimText(feValue);
  if (!fe.empty()) {
    // Otherwise used unchanged: a trailing "\" in FE gives a doubled one, kept
    // so that logs read the same from night to night.
    settings.cfgPath = fe + "\\FASTECHO.CFG";
    settings.feEnvText = fe;
  }
  settings.progBaseName = "DLWARD";
  settings.templateExt = "DWT";
  settings.dummyPath = dummyPath;
  settings.logName = settings.progBaseName + ".LOG";
  return settings;
}

}  // namespace dlward
