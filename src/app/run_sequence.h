// The run: start-up in its fixed order, the configuration, the node loop,
// and the one place where the run ends.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/failure.h"
#include "run/screen_log.h"

namespace dlward {

int RunProgram(std::string_view commandTail);

// The command tail: the arguments joined with single blanks.
std::string CommandTail(const std::vector<std::string>& arguments);

// The lines that name a failure: "SystemError No.:", "DOS-Error      :",
// "Failed         :" with the operation and the file, and where known the
// host path and how drives are mapped.
std::vector<std::string> FailureLines(const Failure& failure);

// Writes "SystemError No.:", "DOS-Error      :" and the failed operation
// with its file, closes every open file without writing more to the log,
// and returns the failure number as the exit code.
int ErrorExit(Screen& screen, const Failure& failure);

}  // namespace dlward
