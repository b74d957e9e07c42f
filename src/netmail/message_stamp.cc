#include "netmail/message_stamp.h"

#include <cstring>
#include <string_view>

#include "common/digit_text.h"
#include "run/settings.h"

namespace dlward {
namespace {

// "05 Jan 00  07:08:09", filled into its fixed layout: every packet and
// message written takes one.
std::string DateText(const MessageStamp& stamp) {
  char text[] = "dd Mon yy  hh:mm:ss";
  PutTwoDigits(text, stamp.day);
  std::memcpy(text + 3, kMonthName[stamp.month - 1], 3);
  std::string_view(stamp.year2Text).copy(text + 7, 2);
  PutTwoDigits(text + 11, stamp.hour);
  PutTwoDigits(text + 14, stamp.minute);
  PutTwoDigits(text + 17, stamp.second);
  return std::string(text, sizeof text - 1);
}

}  // namespace

// The sum wraps: 59.99 seconds give 15203, and counter 50333 brings it to 65536, which becomes 0.
std::uint16_t CounterWord(const MessageStamp& stamp) {
  return static_cast<std::uint16_t>((stamp.counter + stamp.secondWord) & 0xFFFF);
}

MessageStamp MakeMessageStamp(const platform::LocalTime& time, int counter) {
  MessageStamp stamp;
  stamp.year = time.year;
  stamp.year2Text = TwoDigits(time.year % 100);
  stamp.month = time.month;
  stamp.day = time.day;
  stamp.hour = time.hour;
  stamp.minute = time.minute;
  stamp.second = time.second;
  stamp.hundredths = time.hundredths;
  stamp.timeWord = static_cast<std::uint16_t>(time.hour * 256 + time.minute);
  stamp.secondWord = static_cast<std::uint16_t>(time.second * 256 + time.hundredths);
  stamp.dateText = DateText(stamp);
  stamp.unixTime = time.unixTime;
  stamp.counter = counter;
  return stamp;
}

MessageStamp TakeMessageStamp(MessageNumbering& numbering) {
  const platform::LocalTime now = platform::ReadLocalTime();
  // The counter is raised first, so a new numbering gives its first stamp 1.
  return MakeMessageStamp(now, ++numbering.counter);
}

void AdvanceMessageCounter(MessageNumbering& numbering, MessageStamp& stamp) {
  stamp.counter = ++numbering.counter;
}

}  // namespace dlward
