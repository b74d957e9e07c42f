// Runs a command and appends its wall, user and system time in seconds
// (microseconds, from wait4) to a file: the benchmark's clock.
//
//   timed <file> <command> [arguments...]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

namespace {

double Seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

double Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: timed <file> <command> [arguments...]\n");
    return 2;
  }
  const double start = Now();
  const pid_t child = fork();
  if (child == 0) {
    execvp(argv[2], argv + 2);
    std::perror(argv[2]);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child) return 127;
  const double wall = Now() - start;
  std::FILE* out = std::fopen(argv[1], "a");
  if (out == nullptr) return 127;
  std::fprintf(out, "%.6f %.6f %.6f\n", wall, Seconds(usage.ru_utime), Seconds(usage.ru_stime));
  std::fclose(out);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}
