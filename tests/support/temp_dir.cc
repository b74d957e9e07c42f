/*
 * Gives tests a scratch directory tied to the lifetime of an object, and helpers to write, read,
 * date and list files. WriteFile and SetFileDate abort the test program when they detect a
 * failure, while ReadFile and ListDirectory give empty text for a path that cannot be opened.
 */
#include "support/temp_dir.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace dlward::test {

// A new directory with a random name (portable: no mkdtemp on Windows);
// create_directory reports an existing one, so two tests never share one.
TempDir::TempDir() {
  static std::mt19937_64 random{std::random_device{}()};
  const auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "dlward-test-%08llx",
                  static_cast<unsigned long long>(random() & 0xFFFFFFFFu));
    std::error_code error;
    // False for an existing name as well as for an error; either way the loop draws another name,
    // up to 100 times, before the abort below.
    if (std::filesystem::create_directory(base / name, error)) {
      path = base / name;
      return;
    }
  }
  std::abort();
}

TempDir::~TempDir() {
  // With an error code, a file system error does not throw out of the destructor; what could not
  // be removed stays behind.
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

void WriteFile(const std::filesystem::path& file, std::string_view bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) std::abort();
}

std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void SetFileDate(const std::filesystem::path& file, int year, int month, int day) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  // At noon, an hour's shift still falls on the same day; tm_isdst at -1 makes mktime work out
  // daylight saving itself.
  local.tm_hour = 12;
  local.tm_isdst = -1;
  const auto when = std::chrono::system_clock::from_time_t(std::mktime(&local));
  std::error_code error;
  std::filesystem::last_write_time(file, std::chrono::file_clock::from_sys(when), error);
  if (error) std::abort();
}

std::string ListDirectory(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory order is unspecified; sorting lets a test compare the listing as one string.
  std::sort(names.begin(), names.end());
  std::ostringstream joined;
  for (const auto& name : names) joined << name << "\n";
  return joined.str();
}

}  // namespace dlward::test
