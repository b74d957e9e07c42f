// The run's configuration step on a real file: read, decoded and shown in
// the log; a failure with the file's host path; the exit code 3 of an
// unsuitable mailer with its lines.
#include "config/config_load.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/directory_cache.h"
#include "support/config_builder.h"
#include "support/temp_dir.h"

namespace dlward {
namespace {

class ConfigLoadTest : public ::testing::Test {
 protected:
  // Loads `bytes` as FASTECHO.CFG in a test run whose log is kept in
  // memory.
  Failure Load(const std::string& bytes) {
    test::WriteFile(path, bytes);
    // Listings cached by an earlier test in this process do not show this
    // test's directory.
    platform::ForgetDirectoryListings();
    settings = InitSettings("", "DLWARD.DMY");
    settings.cfgPath = path;
    settings.flags = kTestMode;
    log = RunLog{};
    log.open = log.toConsole = true;
    return LoadConfiguration(settings, screen, log, &config);
  }

  test::TempDir dir;
  const std::string path = (dir / "FASTECHO.CFG").string();
  RunSettings settings;
  Screen screen;
  RunLog log;
  Configuration config;
};

TEST_F(ConfigLoadTest, ReadsTheFileAndLogsItsBlocks) {
  test::ConfigLayout layout;
  layout.nodes = {test::NodeLayout{.address = "2:240/5.0"},
                  test::NodeLayout{.address = "2:240/6.0"}};
  ASSERT_FALSE(Load(test::BuildConfiguration(layout)));
  ASSERT_EQ(config.nodeTable.size(), 2u);
  EXPECT_EQ(config.nodeTable[1].address, "2:240/6.0");
  EXPECT_NE(log.consoleText.find("Node - Addr. : 2:240/6.0\r\n"), std::string::npos);
}

// A failure in the file names it with the path where it lies.
TEST_F(ConfigLoadTest, DamageEndsWithTheBlocksBeforeItAndTheHostPath) {
  const std::string whole = test::BuildConfiguration(test::ConfigLayout{});
  const Failure failure = Load(whole.substr(0, 4800));  // in the first node record
  EXPECT_EQ(failure.number, kDamagedConfiguration);
  EXPECT_EQ(failure.hostPath, path);
  // The node table reaches past the end: the blocks before the tables.
  EXPECT_NE(log.consoleText.find("Mailer : Binkley/Xenia\r\n"), std::string::npos);
  EXPECT_EQ(log.consoleText.find("AKA - Info"), std::string::npos);
}

TEST_F(ConfigLoadTest, AnUnsuitableMailerEndsWithExitCode3AndItsLine) {
  test::ConfigLayout layout;
  layout.mailerType = 4;
  screen.held = true;  // the lines for standard error kept in heldErrors
  const Failure failure = Load(test::BuildConfiguration(layout));
  EXPECT_EQ(failure.number, 3);
  const std::string line = "You don't need 'DLWARD' because you have a DBridge - Mailer ;-)";
  EXPECT_EQ(screen.heldErrors, line + "\nErrorCode 3\n");
  ASSERT_GE(log.consoleText.size(), line.size() + 2);
  EXPECT_EQ(log.consoleText.substr(log.consoleText.size() - line.size() - 2), line + "\r\n");
}

}  // namespace
}  // namespace dlward
