// Decodes FASTECHO.CFG (revision 6) into the configuration model: the system
// paths, the own addresses with the outbound directory of each, the group
// names and the node table. Only the fields this program needs are read;
// the decoder works on the file's bytes, whole or a window at a time, and
// writes nothing anywhere, so the run (LoadConfiguration), the tests and the
// fuzzer call it alike.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "config/config_model.h"
#include "platform/failure.h"

namespace dlward {

// How far a decoding got, in the order of the file. A decoding that fails
// leaves the model filled up to here, so that the information blocks can
// show what was understood before the damaged part.
enum class ConfigStage {
  kNothing,
  kSystemPaths,  // the node count and the directories; the outbound split
                 // and the counts may still be missing
  kMailer,       // the counts, a suitable mailer type and its name
  kAddresses,    // the own addresses; groupNames holds the names decoded
  kGroups,       // every group name; nodeTable holds the nodes decoded
  kNodes,        // the whole node table: all of it
};

// "Binkley/Xenia" for kBinkleyMailer, ...; "Unknown Mailer" for a type not in
// MailerType.
std::string MailerName(int mailerType);

// Fills *config from `bytes`, the whole file (whose revision is checked),
// and sets *reached. `fileName` names the file in failures; `groupMask`
// (the run's -G) decides each node's `selected`.
//
// The address records come from the extension block of type 7 (the first
// block when there is none), the group names from the block of type 12.
//
// Fails with:
//  kExitUnsuitableMailer (3): a mailer type below kBinkleyMailer; the
//    decoding stops after the system paths, and its line is the caller's
//    to write (EndForUnsuitableMailer);
//  kInvalidArgument: a header field the file ends before, a text field
//    without its NUL byte, an outbound directory without "\", no group
//    block;
//  kIndexOutOfRange: a node, AKA or group count of 0 (or a negative node
//    count);
//  kDamagedConfiguration: more than 32 groups; a node record size below the
//    95 bytes read of each node; an extension area or node table reaching
//    past the end of the file; an extension block whose length leads back
//    or past the end of the area; an address or group block too small for
//    the AKA or group count.
Failure DecodeConfiguration(std::string_view bytes, const std::string& fileName,
                            std::uint32_t groupMask, Configuration* config, ConfigStage* reached);

// Puts into *bytes the `size` bytes of the file at `offset`, fewer where the
// file ends.
using ConfigWindowReader =
    std::function<Failure(std::uint64_t offset, std::size_t size, std::string* bytes)>;

// As DecodeConfiguration, for a file of `fileSize` bytes that `read` gives a
// window at a time: a node table of thousands of records is never in memory
// twice, as bytes and as the model. A failed read ends the decoding with
// that failure.
Failure DecodeConfigurationFrom(std::uint64_t fileSize, const ConfigWindowReader& read,
                                const std::string& fileName, std::uint32_t groupMask,
                                Configuration* config, ConfigStage* reached);

}  // namespace dlward
