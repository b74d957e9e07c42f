// The in-memory model of FASTECHO.CFG: filled once by DecodeConfiguration,
// only read afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/node_table.h"

namespace dlward {

// The mailer types FASTECHO.CFG knows. The mailers of types below
// kBinkleyMailer keep no Binkley-style outbound, the only kind this program
// reads: a run ends with exit code 3 for them. Only under kBinkleyMailer
// does a domain give its own outbound directory.
enum MailerType : int {
  kFrontDoorMailer = 1,
  kInterMailMailer = 2,
  kDBridgeMailer = 4,
  kBinkleyMailer = 16,
  kPortalOfPowerMailer = 32,
  kMcMailMailer = 64,
};

struct SystemConfig {
  int nodeCount = 0;
  std::string netmailDir;   // with a trailing "\"
  std::string inboundDir;   // with a trailing "\"
  std::string outboundDir;  // as stored (a trailing "\" removed)
  int akaCount = 0;
  int groupCount = 0;
  int mailerType = 0;
  std::string mailerName;  // "Unknown Mailer" for a type not in MailerType
  int nodeRecordSize = 0;
  std::int32_t extensionAreaSize = 0;
  // One per group; fewer only in a model whose decoding failed in the
  // group block.
  std::vector<std::string> groupNames;
};

// The main outbound split at its last "\": C:\FIDO\OUT gives C:\FIDO and
// \OUT.
struct OutboundPaths {
  std::string parentDir;
  std::string leaf;
};

struct AkaEntry {
  std::string address;         // canonical text; empty for a vacant entry
  int zone = 0;                // 0 for a vacant entry
  std::string outboundSubdir;  // relative to parentDir: "\OUT\", "\OUT.001\"
};

struct Configuration {
  SystemConfig system;
  OutboundPaths outbound;
  std::vector<AkaEntry> akaTable;
  NodeTable nodeTable;
};

}  // namespace dlward
