// The metrics file end to end: the demo hub's nightly run, its status
// report and a dry run, and a run that fails, each file checked by
// promtool (Debian's prometheus package) and its values against the hub.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dlward_version.h"
#include "support/hub_fixture.h"
#include "support/temp_dir.h"

namespace dlward {
namespace {

namespace fs = std::filesystem;
using test::Hub;
using test::ProcessResult;
using test::ReadFile;

// Series name with its labels -> value, comment lines left out.
using Series = std::map<std::string, std::string>;

Series ParseMetrics(const std::string& text) {
  Series series;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t blank = line.rfind(' ');
    series[line.substr(0, blank)] = line.substr(blank + 1);
  }
  return series;
}

// The series whose name begins with `prefix`.
Series Family(const Series& all, const std::string& prefix) {
  Series some;
  for (const auto& [name, value] : all) {
    if (name.starts_with(prefix)) some[name] = value;
  }
  return some;
}

bool PromtoolInstalled() { return std::system("command -v promtool >/dev/null 2>&1") == 0; }

// CI sets this: there a missing promtool is a failure, not a skip.
bool PromtoolRequired() { return std::getenv("DLWARD_REQUIRE_PROMTOOL") != nullptr; }

constexpr char kNoPromtool[] =
    "promtool (Debian package prometheus) is not installed: the metrics files are checked "
    "against the hub but not linted";

// promtool's verdict on `file`; empty when it passes.
std::string PromtoolComplaints(const fs::path& file) {
  test::ProcessCommand command;
  command.program = "/bin/sh";
  command.arguments = {"-c", "promtool check metrics <\"$0\" 2>&1", file.string()};
  command.workingDir = file.parent_path();
  const ProcessResult result = test::RunProcess(command);
  return result.exitCode == 0
             ? ""
             : result.out + result.err + " (exit code " + std::to_string(result.exitCode) + ")";
}

// Regular files below `dir` with their sizes, by path relative to it.
std::map<std::string, std::uintmax_t> Files(const fs::path& dir) {
  std::map<std::string, std::uintmax_t> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) {
      files[fs::relative(entry.path(), dir).string()] = entry.file_size();
    }
  }
  return files;
}

int NewFilesEndingIn(const std::map<std::string, std::uintmax_t>& before,
                     const std::map<std::string, std::uintmax_t>& after,
                     const std::string& ending) {
  int count = 0;
  for (const auto& [name, size] : after) {
    if (!before.contains(name) && name.ends_with(ending)) ++count;
  }
  return count;
}

class MetricsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ProcessCommand maker;
    maker.program = DLWARD_DEMO_HUB_MAKER;
    maker.arguments = {dir_.path.string()};
    maker.workingDir = dir_.path;
    const ProcessResult made = test::RunProcess(maker);
    ASSERT_EQ(made.exitCode, 0) << made.err;
    fs::create_directories(textfiles_);
  }

  ProcessResult Run(std::vector<std::string> arguments, const std::string& file) {
    arguments.push_back("--metrics=" + (textfiles_ / file).string());
    return test::RunDlward(hub_, arguments);
  }

  Series Metrics(const std::string& file) {
    const fs::path path = textfiles_ / file;
    if (PromtoolInstalled()) {
      EXPECT_EQ(PromtoolComplaints(path), "") << ReadFile(path);
    }
    return ParseMetrics(ReadFile(path));
  }

  test::TempDir dir_;
  const Hub hub_{dir_.path / "c"};
  const fs::path textfiles_ = dir_.path / "node-exporter";
};

constexpr char kNightly[] = "-LSINP -K3 -D -FAllfix(passive)";

// The tests below lint every file they make with promtool where it is
// installed; this one says when it is not.
TEST(MetricsLint, PromtoolIsInstalled) {
  if (PromtoolInstalled()) return;
  if (PromtoolRequired()) FAIL() << kNoPromtool;
  GTEST_SKIP() << kNoPromtool;
}

TEST_F(MetricsFile, NightlyRunReportsWhatItFoundAndDid) {
  // The status report of the hub as it is before the night.
  const ProcessResult status = Run({"--status", "-K3"}, "status.prom");
  ASSERT_EQ(status.exitCode, 0) << status.err;
  const Series before = Metrics("status.prom");
  EXPECT_EQ(before.at("dlward_run_info{version=\"" DLWARD_VERSION "\",mode=\"status\"}"), "1");

  const auto filesBefore = Files(hub_.drive);
  // The system clock in full: time() may read a coarser clock a tick
  // behind, a whole second behind just after a second begins.
  const auto Now = [] {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
  const double started = Now();
  const ProcessResult night = Run({kNightly}, "dlward.prom");
  const double ended = Now();
  ASSERT_EQ(night.exitCode, 0) << night.err;
  const auto filesAfter = Files(hub_.drive);
  const Series metrics = Metrics("dlward.prom");

  EXPECT_EQ(metrics.at("dlward_run_exit_code"), "0");
  const double end = std::stod(metrics.at("dlward_run_end_timestamp_seconds"));
  // The file gives the end to the millisecond; a host clock may move in
  // steps of some 16 ms.
  constexpr double kSlack = 0.02;
  EXPECT_GE(end, started - kSlack);
  EXPECT_LE(end, ended + kSlack);
  const double duration = std::stod(metrics.at("dlward_run_duration_seconds"));
  EXPECT_GE(duration, 0);
  EXPECT_LE(duration, ended - started + kSlack);
  EXPECT_EQ(metrics.at("dlward_run_info{version=\"" DLWARD_VERSION "\",mode=\"nightly\"}"), "1");

  // The night found every downlink where the status report put it.
  EXPECT_EQ(Family(metrics, "dlward_downlinks{"), Family(before, "dlward_downlinks{"));
  EXPECT_EQ(Family(metrics, "dlward_downlink_"), Family(before, "dlward_downlink_"));
  // The demo hub: Clara's mail is deleted tonight, Anna is paused.
  const std::string clara = "{address=\"2:2490/202.0\",name=\"Clara Dufour\"}";
  EXPECT_EQ(metrics.at("dlward_downlink_waiting_bytes" + clara), "241800");
  EXPECT_EQ(metrics.at("dlward_downlink_oldest_mail_age_seconds" + clara), "2592000");  // 30 days
  EXPECT_EQ(metrics.at("dlward_downlink_passive_after_seconds" + clara), "604800");     // 7 days
  EXPECT_EQ(metrics.at("dlward_downlinks{state=\"autodel-due\"}"), "1");
  EXPECT_EQ(metrics.at("dlward_downlinks{state=\"overdue\"}"), "1");
  EXPECT_EQ(Family(metrics, "dlward_downlinks{").size(), 8u);

  // What it wrote and deleted, against the hub's files.
  EXPECT_EQ(metrics.at("dlward_requests_written"),
            std::to_string(NewFilesEndingIn(filesBefore, filesAfter, ".PKT")));
  EXPECT_EQ(metrics.at("dlward_messages_written"),
            std::to_string(NewFilesEndingIn(filesBefore, filesAfter, ".MSG")));
  int gone = 0;
  for (const auto& [name, size] : filesBefore) gone += filesAfter.contains(name) ? 0 : 1;
  EXPECT_EQ(metrics.at("dlward_deleted_files"), std::to_string(gone));
  EXPECT_GT(gone, 0);
  // Clara's waiting mail (241,800 bytes) and the flow file that named it.
  EXPECT_EQ(metrics.at("dlward_deleted_bytes"), "241873");

  // Written whole and renamed: no temporary file is left beside them.
  EXPECT_EQ(test::ListDirectory(textfiles_), "dlward.prom\nstatus.prom\n");
}

// A rehearsal writes the metrics file and nothing else; its counts of what
// was written and deleted stay 0.
TEST_F(MetricsFile, DryRunWritesOnlyTheMetricsFile) {
  const auto filesBefore = Files(hub_.drive);
  const ProcessResult result = Run({"--dry-run", kNightly}, "dlward.prom");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(Files(hub_.drive), filesBefore);
  const Series metrics = Metrics("dlward.prom");
  EXPECT_EQ(metrics.at("dlward_run_info{version=\"" DLWARD_VERSION "\",mode=\"dry-run\"}"), "1");
  EXPECT_EQ(metrics.at("dlward_downlinks{state=\"overdue\"}"), "1");
  for (const char* name : {"dlward_requests_written", "dlward_messages_written",
                           "dlward_deleted_files", "dlward_deleted_bytes"}) {
    EXPECT_EQ(metrics.at(name), "0") << name;
  }
}

// A run that fails still replaces the last night's file with its exit code
// and end time, and says nothing about downlinks it did not finish.
TEST_F(MetricsFile, FailedRunReplacesTheFileWithItsExitCode) {
  test::WriteFile(textfiles_ / "dlward.prom", "dlward_run_exit_code 0\n");
  fs::remove_all(hub_.inbound());
  const ProcessResult result = Run({kNightly}, "dlward.prom");
  ASSERT_EQ(result.exitCode, 76) << result.err;
  const Series metrics = Metrics("dlward.prom");
  EXPECT_EQ(metrics.at("dlward_run_exit_code"), "76");
  EXPECT_GT(std::stod(metrics.at("dlward_run_end_timestamp_seconds")), 1.7e9);
  EXPECT_TRUE(Family(metrics, "dlward_downlink").empty());
  EXPECT_EQ(test::ListDirectory(textfiles_), "dlward.prom\n");
}

// A metrics file that cannot be put in place is the run's failure when the
// run itself went well; what stands at the name is left alone.
TEST_F(MetricsFile, UnwritableMetricsFileEndsTheRunWithItsFailure) {
  const struct {
    const char* name;
    int exitCode;
    const char* named;  // in the failure's lines
  } cases[] = {
      {"missing/dlward.prom", 76, "node-exporter/missing/"},  // no such directory
      {"taken", 75, "node-exporter/taken"},                   // a directory has the name
  };
  fs::create_directories(textfiles_ / "taken");
  for (const auto& c : cases) {
    const ProcessResult result = Run({"--status"}, c.name);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.name << "\n" << result.err;
    EXPECT_NE(result.err.find("SystemError No.:"), std::string::npos) << c.name;
    EXPECT_NE(result.err.find(c.named), std::string::npos) << result.err;
  }
  EXPECT_TRUE(fs::is_directory(textfiles_ / "taken"));
  EXPECT_EQ(test::ListDirectory(textfiles_), "taken\n");
}

}  // namespace
}  // namespace dlward
