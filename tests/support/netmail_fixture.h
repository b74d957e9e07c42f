// Shared by the netmail tests: a run whose inbound and netmail directories
// lie in a fresh temporary directory (also the current directory, where the
// template is looked for), a clock fixed at a chosen moment, and a readable
// comparison of byte strings.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_model.h"
#include "netmail/message_stamp.h"
#include "platform/files.h"
#include "platform/system.h"
#include "run/screen_log.h"
#include "run/settings.h"
#include "support/temp_dir.h"

namespace dlward::test {

// 2024-03-07 12:34:56.78 UTC: with counter 1 the packet 0C22384F.PKT; the
// first MSGID serial of a run without a serial file is the Unix time,
// 65E9B470.
inline constexpr platform::LocalTime kExampleTime{2024, 3, 7, 12, 34, 56, 78, 1709814896};

inline platform::LocalTime& FixedTime() {
  static platform::LocalTime time = kExampleTime;
  return time;
}

inline platform::LocalTime ReadFixedTime() { return FixedTime(); }

// One line per 16 bytes: offset, hex, printable text, so that a mismatch
// shows where the two differ.
inline std::string HexDump(std::string_view bytes) {
  std::string dump;
  for (std::size_t row = 0; row < bytes.size(); row += 16) {
    char line[128];
    int used = std::snprintf(line, sizeof line, "%04zx ", row);
    std::string text;
    for (std::size_t i = row; i < row + 16 && i < bytes.size(); ++i) {
      const auto byte = static_cast<unsigned char>(bytes[i]);
      used +=
          std::snprintf(line + used, sizeof line - static_cast<std::size_t>(used), " %02x", byte);
      text.push_back(byte >= 32 && byte < 127 ? static_cast<char>(byte) : '.');
    }
    dump += std::string(line) + std::string(static_cast<std::size_t>(56 - used), ' ') + text + "\n";
  }
  return dump;
}

// What the netmail writers take.
struct WriterParts {
  RunSettings settings;
  Configuration config;
  RunLog log;
  MessageNumbering numbering;
};

class NetmailTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FixedTime() = kExampleTime;
    platform::ReplaceClock(&ReadFixedTime);
    previousDir_ = std::filesystem::current_path();
    std::filesystem::current_path(temp.path);
    std::filesystem::create_directories(inbound());
    std::filesystem::create_directories(netmail());
    run.settings = InitSettings("", "C:\\DLWARD.DMY");
    run.config.system.inboundDir = inbound().string() + "/";
    run.config.system.netmailDir = netmail().string() + "/";
    run.config.akaTable = {AkaEntry{"2:2490/1000.0", 2, "\\OUT\\"},
                           AkaEntry{"2:2490/1000.5", 2, "\\OUT\\"}};
    platform::ForgetDirectoryListings();
  }

  void TearDown() override {
    for (const auto& dir : readOnly_) {
      std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
    }
    platform::ReplaceClock(nullptr);
    std::filesystem::current_path(previousDir_);
    platform::ForgetDirectoryListings();
  }

  std::filesystem::path inbound() const { return temp / "in"; }
  std::filesystem::path netmail() const { return temp / "netmail"; }

  // Files put on disk behind the program's back: its listings are stale.
  void WriteOutside(const std::filesystem::path& file, std::string_view bytes) {
    WriteFile(file, bytes);
    platform::ForgetDirectoryListings();
  }

  // Takes the write permission from `dir`, given back at the end of the
  // test. False when this user (the superuser) can still write there.
  bool MakeReadOnly(const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    readOnly_.push_back(dir);
    const fs::path probe = dir / "probe";
    if (!std::ofstream(probe)) return true;
    fs::remove(probe);
    return false;
  }

  TempDir temp;
  WriterParts run;

 private:
  std::filesystem::path previousDir_;
  std::vector<std::filesystem::path> readOnly_;
};

}  // namespace dlward::test
