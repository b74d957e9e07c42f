// What the end-to-end tests compare to show that a run changed nothing on
// disk.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace dlward::test {

// Everything about every entry below `root`, `root` included, that a run
// could change: kind, permissions, size, bytes, and the modification and
// change times.
inline std::string TreeSnapshot(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  std::vector<fs::path> entries = {root};
  for (const auto& entry : fs::recursive_directory_iterator(root)) entries.push_back(entry.path());
  std::sort(entries.begin(), entries.end());
  std::ostringstream out;
  for (const fs::path& path : entries) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    out << fs::relative(path, root).generic_string() << " " << st.st_mode << " " << st.st_size
        << " " << st.st_mtim.tv_sec << "." << st.st_mtim.tv_nsec << " " << st.st_ctim.tv_sec << "."
        << st.st_ctim.tv_nsec;
    if (S_ISREG(st.st_mode)) out << " " << std::hash<std::string>{}(ReadFile(path));
    out << "\n";
  }
  return out.str();
}

}  // namespace dlward::test
