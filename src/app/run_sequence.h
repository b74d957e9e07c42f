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

// Writes "SystemError No.:", "DOS-Error      :" and the failed operation
// with its file, closes every open file without writing more to the log,
// and returns the failure number as the exit code.
int ErrorExit(Screen& screen, const Failure& failure);

}  // namespace dlward
