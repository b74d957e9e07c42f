// The start of every run, end to end: the real binary in a fresh directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "run/settings.h"
#include "support/hub_fixture.h"
#include "support/temp_dir.h"

namespace dlward {
namespace {

using test::ProcessResult;
using test::ReadFile;
using test::TempDir;
using test::WithoutStamp;
using test::WriteFile;

// Heads a log that the run creates or starts afresh. A log that is appended to gets only
// kRunHeader, so the two stay separate constants.
const std::string kBannerLines =
    kBanner + std::string("\r\n   Keeps your downlinks polling - or pauses them, nightly   \r\n");

class StartupTest : public ::testing::Test {
 protected:
  // Runs with the test's own directory as the current one, so DLWARD.LOG and other names without a
  // directory can be read back below dir.
  ProcessResult Run(std::vector<std::string> arguments, std::vector<std::string> env = {}) {
    return test::RunProcess({"", std::move(arguments), dir.path, std::move(env)});
  }

  TempDir dir;
};

// WithoutStamp puts <stamp> in place of the run's date and time, which lets the tests compare a
// whole log with a fixed text.
const std::string kRunHeader = "\r\n<stamp>\r\n" + std::string(60, '=') + "\r\n\r\n\r\n";

// Expected for an empty FE as well as for an unset one.
const std::string kFeNotSet =
    "FE             : not set, so FASTECHO.CFG is looked for in the current directory; set FE "
    "to its directory, as in FE=C:\\FE";

// The lines that follow "Can't find FASTECHO.CFG !" when FE is not set.
std::string NotFoundInCurrentDirectory(const TempDir& dir, const char* lineEnd) {
  // The same two lines go to standard error with "\n" and to the log with "\r\n", so the caller
  // passes the line end.
  return "Host path      : " + test::HostPathOf(dir / "FASTECHO.CFG") + lineEnd + kFeNotSet +
         lineEnd;
}

TEST_F(StartupTest, MissingConfigurationWithoutOptionsWritesNoFile) {
  const ProcessResult result = Run({});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "Can't find FASTECHO.CFG !\n" + NotFoundInCurrentDirectory(dir, "\n") +
                            "ErrorCode 1\n");
  EXPECT_EQ(result.out.find('\x1b'), std::string::npos) << "plain output has no escapes";
  EXPECT_EQ(test::ListDirectory(dir.path), "");
}

TEST_F(StartupTest, MissingConfigurationIsLoggedWithALog) {
  const ProcessResult result = Run({"-LS"});
  EXPECT_EQ(result.exitCode, 1);
  // The comparison covers the whole file, so it also shows that the closing "ErrorCode 1" goes to
  // standard error but not into the log.
  EXPECT_EQ(WithoutStamp(ReadFile(dir / "DLWARD.LOG")),
            kBannerLines + kRunHeader + "Can't find FASTECHO.CFG !\r\n" +
                NotFoundInCurrentDirectory(dir, "\r\n"));
}

TEST_F(StartupTest, FeNamesTheConfigurationDirectory) {
  // The length is given because the literal holds a NUL: without it the string would end after one
  // byte, and the run would fail with 5, as for a one-byte file, instead of reaching the revision
  // check. The names on disk are lower case while FE is upper case, so the lookup must ignore
  // case.
  WriteFile(dir / "fe" / "fastecho.cfg", std::string("\x07\x00", 2));
  const ProcessResult result = Run({"-LS"}, {"FE=" + (dir / "FE").string()});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.err, "It's not a FastEcho 1.46 - CFG !\nErrorCode 2\n");
  const std::string log = ReadFile(dir / "DLWARD.LOG");
  EXPECT_TRUE(log.ends_with("\r\n\r\nIt's not a FastEcho 1.46 - CFG !\r\n")) << log;
}

TEST_F(StartupTest, EmptyFeMeansTheCurrentDirectory) {
  const ProcessResult result = Run({}, {"FE="});
  EXPECT_EQ(result.err, "Can't find FASTECHO.CFG !\n" + NotFoundInCurrentDirectory(dir, "\n") +
                            "ErrorCode 1\n");
}

TEST_F(StartupTest, FeWithADriveMapping) {
  const ProcessResult result = Run({}, {"FE=C:\\FE\\", "DLWARD_DRIVES=C=" + dir.path.string()});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err,
            "Can't find C:\\FE\\\\FASTECHO.CFG !\nHost path      : " +
                (dir / "FE" / "FASTECHO.CFG").string() +
                "\nDrives         : drives are mapped by DLWARD_DRIVES=C=" + dir.path.string() +
                " (LETTER=host directory, ';' between, e.g. "
                "'C=/srv/fido/c;D=/mnt/hub')\nErrorCode 1\n");
}

TEST_F(StartupTest, AOneByteConfigurationEndsThroughErrorExit) {
  // The file exists but is shorter than the two-byte revision word, so the read itself fails: 5,
  // not 1 for a missing file or 2 for a wrong revision.
  WriteFile(dir / "FASTECHO.CFG", "\x06");
  const ProcessResult result = Run({});
  EXPECT_EQ(result.exitCode, 5);
  EXPECT_EQ(result.err,
            "SystemError No.: 5 \nDOS-Error      : 0 \n"
            "Failed         : read the revision word of FASTECHO.CFG\n");
}

TEST_F(StartupTest, ExistingLogIsAppendedAtItsEndOfFileMark) {
  // Both 0x1A bytes, the DOS end-of-file mark, must go: the new header follows "old run\r\n"
  // directly, with no banner in between.
  WriteFile(dir / "DLWARD.LOG", "old run\r\n\x1a\x1a");
  Run({"-LS"});
  EXPECT_EQ(WithoutStamp(ReadFile(dir / "DLWARD.LOG")),
            "old run\r\n" + kRunHeader + "Can't find FASTECHO.CFG !\r\n" +
                NotFoundInCurrentDirectory(dir, "\r\n"));
}

TEST_F(StartupTest, NewLogAndTestModeStartTheLogAfresh) {
  for (const char* option : {"-LSK", "-T"}) {
    // The second character tells the options apart: "-T" logs to DLW_TEST.LOG, "-LSK" to
    // DLWARD.LOG.
    const std::string logName = option[1] == 'T' ? "DLW_TEST.LOG" : "DLWARD.LOG";
    WriteFile(dir / logName, "old run\r\n");
    const ProcessResult result = Run({option});
    EXPECT_EQ(WithoutStamp(ReadFile(dir / logName)), kBannerLines + kRunHeader +
                                                         "Can't find FASTECHO.CFG !\r\n" +
                                                         NotFoundInCurrentDirectory(dir, "\r\n"))
        << option;
  }
}

TEST_F(StartupTest, UnusableLogNamesEndWithTheirFailureNumber) {
  std::filesystem::create_directory(dir / "ISDIR.LOG");
  const struct {
    std::vector<std::string> arguments;
    std::vector<std::string> env;
    int exitCode;
  } cases[] = {
      {{"-LS", "-INODIR\\RUN.LOG"}, {}, 76},
      {{"-LS", "-IQ:\\RUN.LOG"}, {}, 68},
      {{"-LS", "-IISDIR.LOG"}, {}, 58},
  };
  for (const auto& c : cases) {
    const ProcessResult result = Run(c.arguments, c.env);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments[1] << "\n" << result.err;
    // The run must end by itself with its code, not be killed by a signal.
    EXPECT_EQ(result.signal, 0);
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir / "ISDIR.LOG"));
  // The failure lines name the host path tried beside the DOS name, and for
  // a drive that is not mapped how drives are mapped. On Windows a relative
  // name is its own host path, and no line repeats it.
  const std::string noDir = Run({"-LS", "-INODIR\\RUN.LOG"}).err;
  if (test::DlwardRunsOnWindows()) {
    EXPECT_EQ(noDir.find("Host path"), std::string::npos) << noDir;
  } else {
    // The relative DOS name stays relative on the host; just its backslash becomes a slash.
    EXPECT_NE(noDir.find("Host path      : NODIR/RUN.LOG\n"), std::string::npos) << noDir;
  }
  EXPECT_NE(Run({"-LS", "-IQ:\\RUN.LOG"}).err.find("Drives         : DLWARD_DRIVES is not set"),
            std::string::npos);
}

TEST_F(StartupTest, ReadOnlyLogEndsWithAccessFailure) {
  namespace fs = std::filesystem;
  WriteFile(dir / "DLWARD.LOG", "old\r\n");
  // Replaces the permissions, so not even the owner may write the log.
  fs::permissions(dir / "DLWARD.LOG",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // The other user needs to list and enter the directory to get as far as the log.
  fs::permissions(dir.path, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  // The last field runs the program unprivileged, since root would write the log despite its
  // permissions.
  const ProcessResult result = test::RunProcess({"", {"-LS"}, dir.path, {}, true});
  EXPECT_EQ(result.exitCode, 75) << result.err;
  EXPECT_NE(result.err.find("DLWARD.LOG"), std::string::npos) << result.err;
  EXPECT_EQ(ReadFile(dir / "DLWARD.LOG"), "old\r\n");
}

}  // namespace
}  // namespace dlward
