// The clock snapshot and run-wide message counter that every packet and
// stored message takes when it is written; its MSGID serial comes from
// msgid_serial.h.
#pragma once

#include <cstdint>
#include <string>

#include "platform/system.h"

namespace dlward {

// How a run numbers what it writes. The counter grows for the whole run and
// packets and messages share it; only TakeMessageStamp and
// AdvanceMessageCounter advance it. The last message number is that of the
// last stored message written (or named by a dry run): the next one takes
// the number above it without searching the netmail directory again.
struct MessageNumbering {
  int counter = 0;
  std::int64_t lastMessageNumber = 0;  // 0: none yet
  // MSGID serials (msgid_serial.h): the next one to give, and the end of
  // the block this run has reserved in the serial file (0: none yet).
  std::uint64_t nextSerial = 0;
  std::uint64_t reservedSerialEnd = 0;
  std::string serialFile;  // empty: DLWARD.SEQ in the start directory
  int packetsWritten = 0;  // put in place by this run, for its tally
  int messagesWritten = 0;
};

struct MessageStamp {
  int year = 0;           // four digits
  std::string year2Text;  // last two digits: "99", "00", "05"
  int month = 0;          // 1..12
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int hundredths = 0;
  std::uint16_t timeWord = 0;    // hour * 256 + minute
  std::uint16_t secondWord = 0;  // second * 256 + hundredths
  long long unixTime = 0;        // the same moment in seconds since 1970 (UTC)
  int counter = 0;               // MessageNumbering::counter after this stamp's increment
  std::string msgidSerial;       // 8 upper-case hexadecimal digits; empty until assigned
  std::string dateText;          // "05 Jan 00  07:08:09"
};

// Reads the local date and time and advances the counter.
MessageStamp TakeMessageStamp(MessageNumbering& numbering);

// The stamp of `time` with the counter value `counter` (no clock, no
// counter change).
MessageStamp MakeMessageStamp(const platform::LocalTime& time, int counter);

// Keeps the stamp's time, advances the counter and gives the stamp
// the new counter value: the next name for a packet whose name is taken.
void AdvanceMessageCounter(MessageNumbering& numbering, MessageStamp& stamp);

// The 16-bit word that, with the time word, names a packet:
// counter + secondWord, modulo 65536.
std::uint16_t CounterWord(const MessageStamp& stamp);

}  // namespace dlward
