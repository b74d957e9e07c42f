#include "netmail/waiting_requests.h"

#include <cstddef>
#include <cstdint>

#include "common/binary_fields.h"
#include "common/ftn_address.h"
#include "platform/dos_names.h"
#include "platform/files.h"
#include "run/dos_search.h"
#include "run/settings.h"

namespace dlward {
namespace {

// A request packet of ours holds one short message: anything larger is
// another program's and is not read.
constexpr std::size_t kLargestRequest = 4096;

// The packet header and the packed message as the packet writer lays them.
constexpr std::size_t kHeaderSize = 58;
constexpr std::size_t kOrigNodeAt = 0;
constexpr std::size_t kPacketTypeAt = 18;
constexpr std::size_t kOrigNetAt = 20;
constexpr std::size_t kOrigZoneAt = 46;
constexpr std::size_t kOrigPointAt = 50;
constexpr std::size_t kMessageTypeAt = kHeaderSize;
constexpr std::size_t kDateTextAt = kHeaderSize + 14;
constexpr std::size_t kDateTextSize = 20;
constexpr std::size_t kToNameAt = kHeaderSize + 34;

// The PID kludge names the program, whatever its version.
std::string OurPid() {
  const std::string_view banner = kBanner;
  return std::string("\x01PID: ") + std::string(banner.substr(0, banner.find('v') + 1));
}

// The text from `*at` to the next byte 0, and *at behind it; false when
// the bytes end first.
bool TakeText(std::string_view bytes, std::size_t* at, std::string_view* text) {
  const std::size_t end = bytes.find('\0', *at);
  if (end == std::string_view::npos) return false;
  *text = bytes.substr(*at, end - *at);
  *at = end + 1;
  return true;
}

bool ParseRequest(std::string_view bytes, WaitingRequest* request) {
  if (bytes.size() < kToNameAt || GetUint16(bytes.data() + kPacketTypeAt) != 2 ||
      GetUint16(bytes.data() + kMessageTypeAt) != 2) {
    return false;
  }
  std::size_t at = kToNameAt;
  std::string_view toName;
  std::string_view fromName;
  std::string_view subject;
  std::string_view text;
  if (!TakeText(bytes, &at, &toName) || !TakeText(bytes, &at, &fromName) ||
      !TakeText(bytes, &at, &subject) || !TakeText(bytes, &at, &text)) {
    return false;
  }
  // One message, then the 16-bit zero that ends the packet.
  if (bytes.size() != at + 2 || text.find(OurPid()) == std::string_view::npos) return false;
  FtnAddress origin;
  origin.zone = GetInt16(bytes.data() + kOrigZoneAt);
  origin.net = GetInt16(bytes.data() + kOrigNetAt);
  origin.node = GetInt16(bytes.data() + kOrigNodeAt);
  origin.point = GetInt16(bytes.data() + kOrigPointAt);
  const std::string_view date = bytes.substr(kDateTextAt, kDateTextSize);
  request->nodeAddress = FormatFtnAddress(origin);
  request->toName = std::string(toName);
  request->dateText = std::string(date.substr(0, date.find('\0')));
  return true;
}

// A packet gone since the listing (tossed meanwhile) or unreadable is not
// one that waits.
void ReadRequest(const std::string& name, std::uint32_t size, std::vector<WaitingRequest>* found) {
  if (size > kLargestRequest || size < kToNameAt) return;
  platform::File file;
  if (platform::OpenForReading(name, &file)) return;
  std::string bytes(size, '\0');
  std::size_t got = 0;
  const Failure read = platform::ReadAt(file, 0, bytes.data(), bytes.size(), &got);
  (void)platform::Close(file);  // opened for reading: a failed close loses nothing
  if (read) return;
  bytes.resize(got);
  WaitingRequest request;
  if (!ParseRequest(bytes, &request)) return;
  request.packet = name;
  found->push_back(std::move(request));
}

}  // namespace

Failure FindWaitingRequests(const Configuration& config, std::vector<WaitingRequest>* found) {
  const std::string pattern = config.system.inboundDir + "*.PKT";
  std::vector<platform::FoundFile> packets;
  const int result = platform::FindFiles(pattern, &packets);
  if (Failure f = SearchFailure(result, pattern)) return f;
  for (const platform::FoundFile& packet : packets) {
    ReadRequest(config.system.inboundDir + packet.name, packet.size, found);
  }
  return Failure{};
}

const WaitingRequest* WaitingRequestOf(const std::vector<WaitingRequest>& waiting,
                                       std::string_view nodeAddress, std::string_view manager) {
  const std::string wanted = platform::UpperCaseCp437(manager);
  for (const WaitingRequest& request : waiting) {
    if (request.nodeAddress == nodeAddress && platform::UpperCaseCp437(request.toName) == wanted) {
      return &request;
    }
  }
  return nullptr;
}

}  // namespace dlward
