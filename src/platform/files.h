// File access on the host, the pieces of the platform layer the rest of
// the program includes together. Every name is a DOS-form text as the program
// knows it (from FASTECHO.CFG, a flow file, FE, the command line): it is
// turned into a host path by ResolvePath, so "C:\FIDO\OUT\00F004D2.FLO"
// finds /srv/fido/c/fido/out/00f004d2.flo when DLWARD_DRIVES maps C.
//
// Failures carry the failure number of the host error (HostFailureNumber),
// the operation and the name as given.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/directory_cache.h"
#include "platform/directory_search.h"
#include "platform/failure.h"
#include "platform/file_operations.h"
#include "platform/open_files.h"
#include "platform/path_resolver.h"

namespace dlward::platform {

// True when `name` names an existing directory. Otherwise the failure says
// why: kDeviceUnavailable for a drive DLWARD_DRIVES does not map,
// kPathNotFound (or the host error) with the host path that was tried; both
// with a hint on how drives are mapped.
Failure CheckDirectory(std::string_view name);

// How DOS drive letters reach host directories here: the value of
// DLWARD_DRIVES, or that it is not set, with an example.
std::string DriveMappingHint();

// What is wrong with DLWARD_DRIVES, one text each: the entries that are
// ignored and why, and mapped directories that do not exist.
std::vector<std::string> DriveTableProblems();

// The full host path `name` leads to (the current directory put in front
// of a relative one); "" when its drive is not mapped.
std::string FullHostPath(std::string_view name);

// Whether the run could create and delete files in the directory `name`
// (an existing one): the failure number the attempt would end with
// (kAccessError, kWriteProtected for a read-only file system), with the
// host path.
Failure CheckWritableDirectory(std::string_view name);

// Whether the file at `hostPath` could be deleted: its directory must let
// the run remove entries (and, on Windows, the file must not be read-only).
Failure CheckDeletable(const std::string& hostPath);

// For the host-call test: how many calls to the host the file operations
// have made since the program started. The test build of the platform
// layer alone counts them: the program as shipped has no such count.
std::uint64_t HostCallCount();

}  // namespace dlward::platform
