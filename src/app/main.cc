/*
 * Joins the arguments into one tail and returns RunProgram's result.
 */
#include <string>
#include <vector>

#include "app/run_sequence.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return dlward::RunProgram(dlward::CommandTail(arguments));
}
