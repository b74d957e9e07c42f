#include "netmail/message_stamp.h"

#include "common/digit_text.h"
#include "run/settings.h"

namespace dlward {
namespace {

// A date text's 19 characters, given their room at once.
constexpr std::size_t kDateTextRoom = 19;

void AppendTwoDigits(std::string& text, int value) {
  text.push_back(static_cast<char>('0' + value / 10 % 10));
  text.push_back(static_cast<char>('0' + value % 10));
}

// "05 Jan 00  07:08:09", put together in one buffer: every packet and
// message written takes one.
std::string DateText(const MessageStamp& stamp) {
  std::string text;
  text.reserve(kDateTextRoom);
  AppendTwoDigits(text, stamp.day);
  text.append(" ").append(kMonthName[stamp.month - 1]).append(" ").append(stamp.year2Text);
  text.append("  ");
  AppendTwoDigits(text, stamp.hour);
  text.push_back(':');
  AppendTwoDigits(text, stamp.minute);
  text.push_back(':');
  AppendTwoDigits(text, stamp.second);
  return text;
}

}  // namespace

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
  return MakeMessageStamp(now, ++numbering.counter);
}

void AdvanceMessageCounter(MessageNumbering& numbering, MessageStamp& stamp) {
  stamp.counter = ++numbering.counter;
}

}  // namespace dlward
