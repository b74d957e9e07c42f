// Where the mail waiting for an address lies in the Binkley-style outbound:
// one directory per zone, in it the files of each node named after its net
// and node number in hexadecimal, and for points a directory of their own
// inside the outbound of their boss node.
#pragma once

#include <string>
#include <string_view>

#include "config/config_model.h"
#include "platform/failure.h"

namespace dlward {

// The outbound path and base name (without extension) of `addressText`
// (zone:net/node.point), for example C:\FIDO\OUT\00F004D2 or
// C:\FIDO\OUT\00F004D2.PNT\00000005. The zone directory is that of the first
// own address of the same zone; a zone without an own address lies where a
// BSO mailer puts it, beside the main outbound with the zone in three
// hexadecimal digits (C:\FIDO\OUT.015\). Fails with kInvalidArgument, naming
// the address, for a text that is no address, a negative net, node or point,
// and a zone without an own address outside 0..4095: they have no
// hexadecimal name. Reads nothing from disk.
Failure NodeFileBase(const Configuration& config, std::string_view addressText,
                     std::string* basePath);

}  // namespace dlward
