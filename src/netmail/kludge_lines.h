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

// The two addresses of the INTL line: the address texts shortened before
// their ".".
struct IntlAddresses {
  std::string dest;
  std::string orig;
};

// The INTL addresses of a request; a text without "." is failure
// kInvalidArgument. A request is checked this way before it takes a serial,
// and its lines are then made from what the check found.
Failure ShortenForIntl(std::string_view origText, std::string_view destText, IntlAddresses* intl);

// The room the control lines of AppendAddressKludges are given in a
// message's buffer: enough for INTL, FMPT, TOPT and MSGID of any usual
// address (longer ones grow it).
constexpr std::size_t kAddressKludgeRoom = 160;

// INTL with the destination first, FMPT only for an origin point, TOPT only
// for a destination point, MSGID with `serial`; appended to `out`.
void AppendAddressKludges(std::string& out, const FtnAddress& orig, const FtnAddress& dest,
                          const IntlAddresses& intl, std::string_view serial);

// "--- " and the banner, the last line of every netmail written, appended
// to `out` without its line end.
void AppendTearLine(std::string& out, std::string_view banner);

}  // namespace dlward
