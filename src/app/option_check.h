// Option values a run takes with a meaning the operator may not expect:
// each gets one warning line saying what the run does instead. The run
// keeps the meaning the options have always had, so that batch files go on
// working; the warning is what makes the mistake visible.
#pragma once

#include <string>
#include <vector>

#include "config/node_table.h"
#include "run/settings.h"

namespace dlward {

// Warnings about the values of -K, -P, -G, -F and about -X without -L, read
// from `settings.cmdLine` as ParseCommandLine left it. None in a test run,
// which reads no other option.
std::vector<std::string> OptionWarnings(const RunSettings& settings);

// Warnings about -G letters that no downlink of the configuration carries.
std::vector<std::string> GroupWarnings(const RunSettings& settings, const NodeTable& nodes);

}  // namespace dlward
