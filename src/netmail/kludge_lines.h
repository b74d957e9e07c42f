// The control lines that open the text of every netmail written: INTL, FMPT
// and TOPT (FTS-4001) and MSGID (FTS-0009). Each starts with byte 1 and ends
// with a carriage return.
#pragma once

#include <string>
#include <string_view>

#include "common/ftn_address.h"
#include "platform/failure.h"

namespace dlward {

constexpr char kKludgeMarker = '\x01';
constexpr char kLineEnd = '\r';

// INTL with the destination first, FMPT only for an origin point, TOPT only
// for a destination point, MSGID with `serial`. The INTL addresses are the
// texts shortened before their "."; a text without one is failure
// kInvalidArgument.
Failure AddressKludges(const FtnAddress& orig, std::string_view origText, const FtnAddress& dest,
                       std::string_view destText, std::string_view serial, std::string* lines);
// The failure AddressKludges returns for these texts, without making the
// lines: a request is checked before it takes a serial.
Failure CheckKludgeAddresses(std::string_view origText, std::string_view destText);

// "--- " and the banner, the last line of every netmail written.
std::string TearLine(std::string_view banner);

}  // namespace dlward
