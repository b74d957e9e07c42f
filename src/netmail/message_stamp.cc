#include "netmail/message_stamp.h"

#include <cstdio>

#include "run/settings.h"

namespace dlward {
namespace {

// The serial hides the plain clock words that the packet name shows.
constexpr std::uint16_t kTimeWordMask = 0x07D4;
constexpr std::uint16_t kCounterWordMask = 0x07A6;

std::string TwoDigits(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

std::string DateText(const MessageStamp& stamp) {
  return TwoDigits(stamp.day) + " " + kMonthName[stamp.month - 1] + " " + stamp.year2Text + "  " +
         TwoDigits(stamp.hour) + ":" + TwoDigits(stamp.minute) + ":" + TwoDigits(stamp.second);
}

void SetCounter(MessageStamp& stamp, int counter) {
  stamp.counter = counter;
  stamp.msgidSerial = Hex4(static_cast<std::uint16_t>(stamp.timeWord ^ kTimeWordMask)) +
                      Hex4(static_cast<std::uint16_t>(CounterWord(stamp) ^ kCounterWordMask));
}

}  // namespace

std::string Hex4(std::uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(value));
  return text;
}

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
  SetCounter(stamp, counter);
  return stamp;
}

MessageStamp TakeMessageStamp(MessageNumbering& numbering) {
  const platform::LocalTime now = platform::ReadLocalTime();
  return MakeMessageStamp(now, ++numbering.counter);
}

void AdvanceMessageCounter(MessageNumbering& numbering, MessageStamp& stamp) {
  SetCounter(stamp, ++numbering.counter);
}

}  // namespace dlward
