// Pausing a downlink without touching the mail processor's configuration:
// the same AreaFix and file-manager requests the downlink itself could
// send, a notification to the downlink and a notice to the own sysop.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_model.h"
#include "netmail/stored_message.h"
#include "platform/failure.h"
#include "run/screen_log.h"
#include "run/settings.h"

namespace dlward {

// A notice to the own sysop: "SysOp" at the main address (AKA 0), from and
// to that address, subject "Notify", private, empty body for the caller to
// fill. A missing or vacant main address is kInvalidArgument.
Failure SysopNoticeRequest(const Configuration& config, StoredMessageRequest* request);

// The notification template holds at most this many bytes, the most a
// message text may hold for the mail software that reads it.
inline constexpr std::uint64_t kLargestTemplate = 65536;

// Fails (kInvalidArgument, naming the file and the limit) when the template
// is larger than kLargestTemplate; a missing template is fine. Meant for
// the start of the run, before any node is touched.
Failure CheckTemplateSize(const RunSettings& settings);

// The notification template of one run: looked for and read when the
// first downlink is paused, the same text for every further one.
struct NotificationTemplate {
  bool lookedFor = false;
  bool found = false;
  std::vector<std::string> lines;
};

// Sets `node` passive: writes the pause packets into the inbound directory
// ("%PAUSE" to AreaFix; with -F the file manager's command; with -D "-*" to
// the file manager, with -F, and to AreaFix) and, when the template
// DLWARD.DWT is in the current directory, the notification to the node,
// with -K the attach of the dummy file, and the notice to the own sysop.
// The first failure ends it; what was written before stays. The template
// is taken from `notification`, read into it on first use.
Failure SetNodePassive(const RunSettings& settings, const Configuration& config, RunLog& log,
                       MessageNumbering& numbering, NotificationTemplate& notification,
                       const NodeRecord& node);

// The body of a notice to the own sysop about `node`: its name and address,
// "... " + `event`, and how many days it has not polled.
std::string SysopNoticeBody(const NodeRecord& node, std::string_view event, int days);

// The text that stands for "$n$": the part of the name before its first
// blank when that blank is not the first character, else the whole name.
std::string FirstName(const std::string& nodeName);

// The notification text: each template line with every "$n$" replaced by
// the first name and then every "$d$" by the passive-after days, ended by a
// carriage return.
// The text of a message is kept within 64 KiB: the filled-in template gets
// what is left beside the kludge lines and the tear line, cut at a line end
// (*cut is then true).
inline constexpr std::size_t kLargestNotificationText = 65536 - 512;
std::string NotificationBody(const std::vector<std::string>& templateLines, const NodeRecord& node,
                             bool* cut = nullptr);

}  // namespace dlward
