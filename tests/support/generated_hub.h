// Hubs of any size for the benchmark and the host-call test: FASTECHO.CFG
// from the configuration builder and an outbound laid out as a BSO mailer on
// this host leaves it (lower-case names, LF line ends), below `directory` as
// the demo hub is: drive C is <directory>/c, FASTECHO.CFG in C:\FE, dlward
// started in C:\DLWARD (which holds a notification template).
//
// Two zones (2 and 1, the second beside the main outbound as out.001), every
// tenth downlink a point, and seven outbound files per downlink: a flow file
// naming three bundles, a hold flow file naming one, a netmail packet.
// Dates are relative to today.
#pragma once

#include <filesystem>

namespace dlward::test {

enum class HubCase {
  kScan,     // every 12th downlink overdue (about 8 % paused), the rest fresh
  kOverdue,  // every downlink overdue: a request packet and messages each
  kAutoDel,  // every downlink paused earlier, the dummy attach waiting and
             // mail past its AutoDel age: -K3 deletes all of it
};

void WriteGeneratedHub(const std::filesystem::path& directory, int downlinks, HubCase which);

}  // namespace dlward::test
