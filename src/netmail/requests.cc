#include "netmail/requests.h"

#include <optional>
#include <utility>

#include "netmail/packet_writer.h"
#include "run/dos_search.h"
#include "run/text_lines.h"

namespace dlward {
namespace {

constexpr std::uint16_t kNotificationAttribute =
    kAttributePrivate | kAttributeKillSent | kAttributeLocal | kAttributeHold;  // 0x0381
constexpr std::uint16_t kAttachAttribute =
    kNotificationAttribute | kAttributeFileAttached;  // 0x0391

// What a sysop notice holds besides the node's name and address and the
// event: its fixed text and the number of days.
constexpr std::size_t kSysopNoticeRoom = 72;

// The two sides of every request and notification of one node.
struct NodeAddresses {
  // Each address is kept both parsed and as text, because a request needs the numbers for its
  // binary fields and the text for its address lines.
  FtnAddress node;
  std::string nodeText;
  FtnAddress own;  // the AKA the node uses
  std::string ownText;
};

// On failure the target keeps its old value, and the failure carries the text that did not parse.
Failure ParseAddress(const std::string& text, FtnAddress* address) {
  const std::optional<FtnAddress> parsed = ParseFtnAddress(text);
  if (!parsed) return Fail(kInvalidArgument, "parse address", text);
  *address = *parsed;
  return Failure{};
}

Failure ResolveAddresses(const Configuration& config, const NodeRecord& node,
                         NodeAddresses* addresses) {
  // Checked before the table is indexed. A negative index or one equal to the table size fails, so
  // an empty table fails for every node.
  if (node.akaIndex < 0 || node.akaIndex >= static_cast<int>(config.akaTable.size())) {
    return Fail(kIndexOutOfRange, "select AKA of", node.address);
  }
  addresses->nodeText = node.address;
  addresses->ownText = config.akaTable[node.akaIndex].address;
  if (Failure f = ParseAddress(addresses->nodeText, &addresses->node)) return f;
  return ParseAddress(addresses->ownText, &addresses->own);
}

// The node is the origin and the own address the destination, the reverse of MessageToNode. The
// request also carries the node's own name and passwords, since it has to pass as mail from that
// node.
Failure WritePauseRequest(const RunSettings& settings, const Configuration& config, RunLog& log,
                          MessageNumbering& numbering, const NodeRecord& node,
                          const NodeAddresses& addresses, const std::string& toName,
                          const std::string& bodyLine) {
  PacketRequest request;
  request.orig = addresses.node;
  request.origText = addresses.nodeText;
  request.dest = addresses.own;
  request.destText = addresses.ownText;
  request.toName = toName;
  request.fromName = node.nodeName;
  request.subject = node.areafixPassword;
  request.packetPassword = node.packetPassword;
  request.bodyLine = bodyLine;
  return WritePacket(settings, config, log, numbering, request);
}

// Writes one packet per command: one with neither flag, two with either flag alone, four with
// both. The pause commands go out before the "-*" commands, and the first failure drops the
// commands after it.
Failure WritePauseRequests(const RunSettings& settings, const Configuration& config, RunLog& log,
                           MessageNumbering& numbering, const NodeRecord& node,
                           const NodeAddresses& addresses) {
  const bool fileMgr = HasFlag(settings, kFileMgrPause);
  const bool unlinkAll = HasFlag(settings, kUnlinkAll);
  if (Failure f =
          WritePauseRequest(settings, config, log, numbering, node, addresses, "AreaFix", "%PAUSE"))
    return f;
  if (fileMgr) {
    if (Failure f = WritePauseRequest(settings, config, log, numbering, node, addresses,
                                      settings.fileMgrName, settings.fileMgrPassiveCmd)) {
      return f;
    }
  }
  if (fileMgr && unlinkAll) {
    if (Failure f = WritePauseRequest(settings, config, log, numbering, node, addresses,
                                      settings.fileMgrName, "-*"))
      return f;
  }
  if (unlinkAll)
    return WritePauseRequest(settings, config, log, numbering, node, addresses, "AreaFix", "-*");
  return Failure{};
}

// From the own address to the node.
StoredMessageRequest MessageToNode(const NodeRecord& node, const NodeAddresses& addresses,
                                   const std::string& subject, std::uint16_t attribute) {
  StoredMessageRequest request;
  request.orig = addresses.own;
  request.origText = addresses.ownText;
  request.dest = addresses.node;
  request.destText = addresses.nodeText;
  request.toName = node.nodeName;
  request.subject = subject;
  request.attribute = attribute;
  return request;
}

// The notice names one day more than the limit: with passiveAfterDays 30 it says 31 days. The
// "$d$" of the template gives the plain 30.
std::string PassiveNoticeBody(const NodeRecord& node) {
  return SysopNoticeBody(node, "is set to PASSIVE automatically !", node.passiveAfterDays + 1);
}

// Stores the filled-in template, then the file attach if kAutoDelete is set, then the sysop's
// notice. Because the notice comes last, it is missing when a message to the node could not be
// stored.
Failure WriteNotifications(const RunSettings& settings, const Configuration& config, RunLog& log,
                           MessageNumbering& numbering, const NodeRecord& node,
                           const NodeAddresses& addresses,
                           const std::vector<std::string>& templateLines) {
  StoredMessageRequest notification =
      MessageToNode(node, addresses, "Notify", kNotificationAttribute);
  bool cut = false;
  notification.body = NotificationBody(templateLines, node, &cut);
  // A cut text is still sent; the log line is the only sign of it, and the size it gives is the
  // size after the cut.
  if (cut) {
    LogLine(log, "Notification to " + node.address + " cut to " +
                     std::to_string(notification.body.size()) +
                     " bytes at a line end: the filled-in template is longer than a message holds");
  }
  if (Failure f = WriteStoredMessage(settings, config, log, numbering, notification)) return f;
  if (HasFlag(settings, kAutoDelete)) {
    // The attach message names its file in the subject, so the path stands where the other
    // messages have "Notify". It gets no body here.
    const StoredMessageRequest attach =
        MessageToNode(node, addresses, settings.dummyPath, kAttachAttribute);
    if (Failure f = WriteStoredMessage(settings, config, log, numbering, attach)) return f;
  }
  StoredMessageRequest notice;
  if (Failure f = SysopNoticeRequest(config, &notice)) return f;
  notice.body = PassiveNoticeBody(node);
  return WriteStoredMessage(settings, config, log, numbering, notice);
}

// `line` with every `placeholder` replaced from left to right, appended to
// `out`; inserted text is not searched again.
void AppendReplaced(std::string& out, std::string_view line, std::string_view placeholder,
                    std::string_view value) {
  std::size_t start = 0;
  for (std::size_t found = line.find(placeholder); found != std::string_view::npos;
       found = line.find(placeholder, start)) {
    out.append(line, start, found - start).append(value);
    start = found + placeholder.size();
  }
  out.append(line, start);
}

std::string TemplateName(const RunSettings& settings) {
  return settings.progBaseName + "." + settings.templateExt;
}

Failure TemplateTooLarge(const std::string& name) {
  return Fail(kInvalidArgument,
              "use as the notification template (" + std::to_string(kLargestTemplate) +
                  " bytes at most, what a message may hold)",
              name);
}

// The size is checked again while reading: the file may have grown since
// the run began, and memory must not grow with it.
Failure ReadTemplate(const std::string& name, std::vector<std::string>* lines) {
  std::uint64_t taken = 0;
  std::uint64_t overlong = 0;
  const auto take = [&](std::string_view line) {
    // Every line counts one byte for its end besides its text, so three lines of 10 characters
    // take 33 and empty lines count too.
    taken += line.size() + 1;
    if (taken > kLargestTemplate) return TemplateTooLarge(name);
    lines->emplace_back(line);
    return Failure{};
  };
  if (Failure f = ForEachTextLine(name, kLargestTemplate, take, &overlong)) return f;
  // Overlong lines reject the whole template, so that no notification goes out with part of its
  // text missing.
  return overlong > 0 ? TemplateTooLarge(name) : Failure{};
}

// A template that fails to read is not kept: a later call fails the same way.
Failure LoadTemplate(const RunSettings& settings, NotificationTemplate& notification) {
  // This also holds for a template that was not found: its absence is remembered, and later calls
  // do not search again.
  if (notification.lookedFor) return Failure{};
  const std::string templateName = TemplateName(settings);
  FileProbe probe;
  const int result = FileFindFirst(probe, templateName);
  if (Failure f = SearchFailure(result, templateName)) return f;
  const bool found = result == kSearchFound;
  // The lines are gathered in a local list, so a read that fails halfway leaves the caller's
  // template as it was.
  std::vector<std::string> lines;
  if (found) {
    if (Failure f = ReadTemplate(templateName, &lines)) return f;
  }
  notification = NotificationTemplate{true, found, std::move(lines)};
  return Failure{};
}

}  // namespace

Failure CheckTemplateSize(const RunSettings& settings) {
  const std::string name = TemplateName(settings);
  FileProbe probe;
  const int result = FileFindFirst(probe, name);
  if (Failure f = SearchFailure(result, name)) return f;
  // A missing template passes, as notifications are optional, and so does one of exactly
  // kLargestTemplate bytes.
  if (result != kSearchFound || probe.foundSize <= kLargestTemplate) return Failure{};
  return TemplateTooLarge(name);
}

std::string SysopNoticeBody(const NodeRecord& node, std::string_view event, int days) {
  std::string body;
  body.reserve(kSysopNoticeRoom + node.nodeName.size() + node.address.size() + event.size());
  body.append("\r> ").append(node.nodeName).append(" [").append(node.address);
  body.append("] <\r\r ... ").append(event);
  body.append("\r\r The DownLink didn't poll since ").append(std::to_string(days));
  body.append(" days.\r\r\r");
  return body;
}

Failure SysopNoticeRequest(const Configuration& config, StoredMessageRequest* request) {
  // The first AKA is both sender and receiver of the notice. The check for an empty table keeps
  // the index valid, and ParseAddress then judges the empty text.
  const std::string mainText = config.akaTable.empty() ? "" : config.akaTable[0].address;
  *request = StoredMessageRequest{};
  if (Failure f = ParseAddress(mainText, &request->orig)) return f;
  request->dest = request->orig;
  request->origText = mainText;
  request->destText = mainText;
  request->toName = "SysOp";
  request->subject = "Notify";
  request->attribute = kAttributePrivate;
  return Failure{};
}

std::string FirstName(const std::string& nodeName) {
  const std::size_t blank = nodeName.find(' ');
  // "Joe Sysop" gives "Joe". A name that begins with a blank is returned whole, because its first
  // part would be empty.
  if (blank == std::string::npos || blank == 0) return nodeName;
  return nodeName.substr(0, blank);
}

std::string NotificationBody(const std::vector<std::string>& templateLines, const NodeRecord& node,
                             bool* cut) {
  const std::string name = FirstName(node.nodeName);
  const std::string days = std::to_string(node.passiveAfterDays);
  std::string body;
  if (cut != nullptr) *cut = false;
  // Each line is filled in within the same two buffers.
  std::string named;
  std::string filled;
  for (const std::string& line : templateLines) {
    named.clear();
    AppendReplaced(named, line, "$n$", name);
    filled.clear();
    AppendReplaced(filled, named, "$d$", days);
    filled += '\r';
    if (body.size() + filled.size() > kLargestNotificationText) {
      // Cut at a line end; only a first line too long for a message is cut
      // within itself.
      if (body.empty()) body = filled.substr(0, kLargestNotificationText);
      if (cut != nullptr) *cut = true;
      break;
    }
    body += filled;
  }
  return body;
}

Failure SetNodePassive(const RunSettings& settings, const Configuration& config, RunLog& log,
                       MessageNumbering& numbering, NotificationTemplate& notification,
                       const NodeRecord& node) {
  NodeAddresses addresses;
  // Comes before any writing, so a bad AKA index or address leaves no packet behind.
  if (Failure f = ResolveAddresses(config, node, &addresses)) return f;
  if (Failure f = WritePauseRequests(settings, config, log, numbering, node, addresses)) return f;
  // The requests are already written here, so a template that cannot be read fails the call but
  // does not hold back the pause itself.
  if (Failure f = LoadTemplate(settings, notification)) return f;
  // Without a template the call succeeds silently, and the sysop's notice is left out as well.
  if (!notification.found) return Failure{};
  return WriteNotifications(settings, config, log, numbering, node, addresses, notification.lines);
}

}  // namespace dlward
