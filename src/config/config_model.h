// The in-memory model of FASTECHO.CFG: filled once by ReadConfiguration,
// only read afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dlward {

struct SystemConfig {
  int nodeCount = 0;
  std::string netmailDir;   // with a trailing "\"
  std::string inboundDir;   // with a trailing "\"
  std::string outboundDir;  // as stored (a trailing "\" removed)
  int akaCount = 0;
  int groupCount = 0;
  int mailerType = 0;
  std::string mailerName;
  int nodeRecordSize = 0;
  std::int32_t extensionAreaSize = 0;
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

struct NodeRecord {
  std::string address;      // canonical text of the node address
  std::string mailAddress;  // canonical text of the mail address
  int akaIndex = 0;
  int passiveAfterDays = 0;
  bool passive = false;
  bool exportByName = false;
  std::string packetPassword;   // at most 8 characters
  std::string areafixPassword;  // at most 8 characters
  std::string nodeName;         // at most 35 characters
  bool selected = false;
  std::string groupLetters;  // letters of the node's groups, in group order
};

struct Configuration {
  SystemConfig system;
  OutboundPaths outbound;
  std::vector<AkaEntry> akaTable;
  std::vector<NodeRecord> nodeTable;
};

}  // namespace dlward
