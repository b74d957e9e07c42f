/*
 * Real files in a temporary directory are created, searched, renamed and deleted through DOS-style
 * names, and the outcome is compared with what the host's disk holds. The fixture maps drive
 * letters through DLWARD_DRIVES, so a test can write a file in one spelling and reach it in
 * another. Directory listings, open files and injected faults outlive a single call, so the
 * fixture's teardown resets them. File operations return a Failure that is true on error, hence
 * ASSERT_FALSE for success, while searches return a number with 0 for success. Caching is checked
 * through differences of two counters, directory reads and host calls.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "platform/fault_injection.h"
#include "platform/files.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"

namespace dlward::platform {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::ScopedEnvironment;
using test::ScopedWorkingDirectory;
using test::SetFileDate;
using test::TempDir;
using test::WriteFile;

// A temporary hub: drive C is the temporary directory, drive D its Fido
// directory. Listings are forgotten around each test, as between runs.
class FilesTest : public ::testing::Test {
 protected:
  // The value mixes a lower-case letter and no trailing slash with an upper-case letter and a
  // trailing slash, so the drive table has to accept both forms.
  FilesTest() : drives("DLWARD_DRIVES", "c=" + root() + ";D=" + root() + "/Fido/") {
    ForgetDirectoryListings();
  }
  // This body runs before the members are destroyed, so the files are closed while the directory
  // and the variable still exist. Faults are cleared first, because one that was armed and not
  // triggered could otherwise fire during the closing that follows.
  ~FilesTest() override {
    ClearFaults();
    CloseAllFiles();
    ForgetDirectoryListings();
  }
  std::string root() const { return dir.path.string(); }
  // The parts are joined as they are, so callers give the exact spelling expected on disk.
  std::string Host(const std::string& relative) const { return root() + "/" + relative; }

  // The order of these two members matters: the constructor builds the drive table's value from
  // dir, so dir must be declared first. It is then also destroyed last.
  TempDir dir;
  ScopedEnvironment drives;
};

// Names are joined in the order given, so a comparison with one string checks the sorting as well
// as the set. An empty result gives an empty string.
std::string Names(const std::vector<FoundFile>& found) {
  std::string names;
  for (const auto& file : found) names += (names.empty() ? "" : " ") + file.name;
  return names;
}

// ---------------------------------------------------------------- ResolvePath

TEST_F(FilesTest, ResolvesDosNamesAgainstDrivesAndExistingSpelling) {
  WriteFile(dir / "Fido/Out/00F004D2.flo", "");
  // These three names can exist side by side only on a case-sensitive file system. In byte order
  // capitals come before small letters, so ABc precedes Abc, which precedes abc. That is why ABC
  // and aBC, which match no spelling exactly, both resolve to ABc.
  WriteFile(dir / "Variants/ABc", "");
  WriteFile(dir / "Variants/Abc", "");
  WriteFile(dir / "Variants/abc", "");
  const struct {
    std::string name;
    std::string expected;  // below the temporary directory
  } cases[] = {
      {R"(C:\FIDO\OUT\00f004d2.FLO)", "Fido/Out/00F004D2.flo"},
      {"c:/fido/out/00F004D2.FLO", "Fido/Out/00F004D2.flo"},
      {R"(d:\OUT\00F004D2.FLO)", "Fido/Out/00F004D2.flo"},
      {R"(C:\\FIDO\OUT\\00F004D2.FLO)", "Fido/Out/00F004D2.flo"},
      {R"(C:\\DLWARD.DMY)", "DLWARD.DMY"},
      {R"(D:\)", "Fido"},
      {R"(C:\FIDO\OUT\0C22384F.PKT)", "Fido/Out/0C22384F.PKT"},
      {R"(C:\Fido\NewDir\Sub\X.y)", "Fido/NewDir/Sub/X.y"},
      {R"(C:\FIDO\.\OUT\..\OUT\00F004D2.FLO)", "Fido/Out/00F004D2.flo"},
      // ".." never climbs above the directory a drive is mapped to.
      {R"(C:\..\..\FIDO\OUT\00F004D2.FLO)", "Fido/Out/00F004D2.flo"},
      {R"(D:\..\OUT\..\..\..\X)", "Fido/X"},  // D is mapped to Fido
      {R"(C:\NEW\..\FIDO\OUT)", "Fido/Out"},
      // Exact spelling first, else the first in byte order of equal names.
      {R"(C:\VARIANTS\abc)", "Variants/abc"},
      {R"(C:\VARIANTS\Abc)", "Variants/Abc"},
      {R"(C:\VARIANTS\ABC)", "Variants/ABc"},
      {R"(C:\VARIANTS\aBC)", "Variants/ABc"},
  };
  for (const auto& c : cases) {
    std::string hostPath;
    // Success is expected for missing names too, since a file about to be created has to be
    // resolved first.
    EXPECT_FALSE(ResolvePath(c.name, &hostPath)) << c.name;
    EXPECT_EQ(hostPath, Host(c.expected)) << c.name;
  }
}

TEST_F(FilesTest, ResolvesAbsoluteAndRelativeHostPaths) {
  WriteFile(dir / "Fido/Out/00F004D2.flo", "");
  std::string hostPath;
  // The host part keeps its forward slashes and true spelling, while the rest has backslashes and
  // the wrong case, so both separators occur in one name.
  EXPECT_FALSE(ResolvePath(root() + R"(\FIDO\out\00F004D2.FLO)", &hostPath));
  EXPECT_EQ(hostPath, Host("Fido/Out/00F004D2.flo"));

  // Relative names give relative results, so the expected values below are compared directly and
  // not through Host(). An empty name stands for the current directory.
  ScopedWorkingDirectory inside(dir.path);
  const struct {
    std::string name;
    std::string expected;
  } cases[] = {
      {R"(fido\OUT\00F004D2.FLO)", "Fido/Out/00F004D2.flo"},
      {"DLWARD.LOG", "DLWARD.LOG"},
      {"", "."},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(ResolvePath(c.name, &hostPath)) << c.name;
    EXPECT_EQ(hostPath, c.expected) << c.name;
  }
}

TEST_F(FilesTest, UnmappedDriveIsUnavailable) {
  std::string hostPath;
  // A drive that is not in the table fails in the resolving step, and the failure carries the name
  // as the caller wrote it.
  Failure failure = ResolvePath(R"(E:\FIDO\X)", &hostPath);
  EXPECT_EQ(failure.number, kDeviceUnavailable);
  EXPECT_EQ(failure.operation, "resolve");
  EXPECT_EQ(failure.file, R"(E:\FIDO\X)");

  // Without the variable even C, which was mapped a moment ago, is refused, so no default mapping
  // takes its place. CreateFile hands on the same error number, since it has to resolve the name
  // first.
  unsetenv("DLWARD_DRIVES");
  EXPECT_EQ(ResolvePath(R"(C:\X)", &hostPath).number, kDeviceUnavailable);
  File file;
  EXPECT_EQ(CreateFile(R"(C:\X)", &file).number, kDeviceUnavailable);
}

// The drive table follows DLWARD_DRIVES within one run: set anew, or a
// string given to putenv and changed in place.
TEST_F(FilesTest, TheDriveTableFollowsAChangedVariable) {
  std::string hostPath;
  ASSERT_FALSE(ResolvePath(R"(C:\X)", &hostPath));
  EXPECT_EQ(hostPath, Host("X"));
  {
    // Outlives `other`, which puts the fixture's value back in its place.
    char entry[] = "DLWARD_DRIVES=C=/nowhere/first";
    // The text is the same as in entry, so the switch to putenv below changes where the value is
    // stored but not what it says.
    const ScopedEnvironment other("DLWARD_DRIVES", "C=/nowhere/first");
    ASSERT_FALSE(ResolvePath(R"(C:\X)", &hostPath));
    EXPECT_EQ(hostPath, "/nowhere/first/X");
    // putenv places the array itself in the environment instead of a copy, so a later write to
    // entry changes the variable without any further call.
    ASSERT_EQ(putenv(entry), 0);
    ASSERT_FALSE(ResolvePath(R"(C:\X)", &hostPath));
    EXPECT_EQ(hostPath, "/nowhere/first/X");
    // sizeof counts the terminating null, so taking off 1 gives the offset just after "/nowhere/".
    // "other" is as long as "first", so the terminator stays in place. The variable's address does
    // not change here, so comparing addresses alone would miss the new value.
    std::copy_n("other", 5, entry + sizeof "DLWARD_DRIVES=C=/nowhere/" - 1);
    ASSERT_FALSE(ResolvePath(R"(C:\X)", &hostPath));
    EXPECT_EQ(hostPath, "/nowhere/other/X");
  }
  ASSERT_FALSE(ResolvePath(R"(C:\X)", &hostPath));
  EXPECT_EQ(hostPath, Host("X"));
}

// ---------------------------------------------------------------- file operations

TEST_F(FilesTest, WritesAndReadsBackAFile) {
  File file;
  ASSERT_FALSE(CreateFile(R"(C:\OUT.PKT)", &file));
  ASSERT_FALSE(Append(file, "Hello, "));
  ASSERT_FALSE(Append(file, "world\n"));
  // The two pieces are 7 and 6 bytes long, 13 together, so cutting at 12 drops the newline. The
  // next Append has to write at the new end: at the old offset 13 it would leave a zero byte
  // before the exclamation mark.
  ASSERT_FALSE(SetFileSize(file, 12));
  ASSERT_FALSE(Append(file, "!"));
  ASSERT_FALSE(Close(file));
  EXPECT_EQ(file.descriptor, -1);
  EXPECT_FALSE(Close(file)) << "closing twice does nothing";
  EXPECT_EQ(ReadFile(dir / "OUT.PKT"), "Hello, world!");

  // Opening for appending keeps the 13 bytes already there, and the plus sign makes it 14.
  ASSERT_FALSE(OpenForAppending(R"(c:\out.pkt)", &file));
  ASSERT_FALSE(Append(file, "+"));
  ASSERT_FALSE(Close(file));

  ASSERT_FALSE(OpenForReading(R"(C:\Out.Pkt)", &file));
  std::uint64_t size = 0;
  ASSERT_FALSE(GetFileSize(file, &size));
  EXPECT_EQ(size, 14u);
  char buffer[8] = {};
  std::size_t got = 0;
  // From offset 7 there are 7 bytes left of 14, fewer than the 8 asked for. A short read is a
  // success, and got tells how much of the buffer counts.
  ASSERT_FALSE(ReadAt(file, 7, buffer, sizeof buffer, &got));
  EXPECT_EQ(std::string(buffer, got), "world!+");
  // Offset 20 lies past the end, which is reported as zero bytes and not as a failure.
  ASSERT_FALSE(ReadAt(file, 20, buffer, sizeof buffer, &got));
  EXPECT_EQ(got, 0u);
  EXPECT_FALSE(Close(file));
}

TEST_F(FilesTest, CreateReplacesButCreateNewRefuses) {
  WriteFile(dir / "dlward.log", "old contents");
  File file;
  // The existing file is spelled in lower case, so the host alone would see no clash and create a
  // second file. The refusal depends on comparing names without regard to case.
  EXPECT_EQ(CreateNewFile(R"(C:\DLWARD.LOG)", &file).number, kFileExists);
  EXPECT_EQ(ReadFile(dir / "dlward.log"), "old contents");

  ASSERT_FALSE(CreateFile(R"(C:\DLWARD.LOG)", &file));
  ASSERT_FALSE(Close(file));
  EXPECT_EQ(ReadFile(dir / "dlward.log"), "");
  // One entry in the old spelling shows that the existing file was emptied, and that no new one
  // was made beside it.
  EXPECT_EQ(test::ListDirectory(dir.path), "dlward.log\n");

  ASSERT_FALSE(CreateNewFile(R"(C:\12.MSG)", &file));
  ASSERT_FALSE(Close(file));
  EXPECT_EQ(test::ListDirectory(dir.path), "12.MSG\ndlward.log\n");
}

// Only regular files are files: a pipe would block the run, a link would
// have its target truncated.
TEST_F(FilesTest, PipesAndLinksAreNeitherOpenedNorReplaced) {
  // A plain open of a pipe for reading waits until a writer appears. There is none here, so a
  // missing check would hang the test instead of failing it.
  ASSERT_EQ(mkfifo((dir / "PIPE.FLO").c_str(), 0600), 0);
  WriteFile(dir / "target.txt", "kept");
  std::filesystem::create_symlink(dir / "target.txt", dir / "LINK.TMP");
  File file;
  EXPECT_EQ(OpenForReading(R"(C:\PIPE.FLO)", &file).number, kAccessError);
  EXPECT_EQ(CreateFile(R"(C:\PIPE.FLO)", &file).number, kAccessError);
  EXPECT_EQ(CreateFile(R"(C:\LINK.TMP)", &file).number, kAccessError);
  EXPECT_EQ(ReadFile(dir / "target.txt"), "kept");
  // The refusal of links applies to creating, where the target's contents would be lost. Reading
  // through the same link is allowed.
  ASSERT_FALSE(OpenForReading(R"(C:\LINK.TMP)", &file)) << "a link to a file is read";
  ASSERT_FALSE(Close(file));
}

TEST_F(FilesTest, FailuresNameTheOperationAndTheFile) {
  WriteFile(dir / "Fido/FASTECHO.CFG", "x");
  fs::create_directories(dir / "Fido/Out");
  File file;
  // The calls run while this array is being built, from top to bottom, and the loop below just
  // compares what they returned. They can share one File because each of the opens and creates is
  // expected to fail. A missing last component gives kFileNotFound, a missing or unusable
  // directory before it kPathNotFound. A rename names the source when that is missing, and the
  // target when the target's directory is.
  const struct {
    const char* what;
    Failure failure;
    int number;
    const char* operation;
    const char* name;
  } cases[] = {
      {"missing file", OpenForReading(R"(C:\FIDO\NONE.CFG)", &file), kFileNotFound, "open",
       R"(C:\FIDO\NONE.CFG)"},
      {"missing dir", OpenForReading(R"(C:\NONE\FASTECHO.CFG)", &file), kPathNotFound, "open",
       R"(C:\NONE\FASTECHO.CFG)"},
      {"through a file", OpenForReading(R"(C:\FIDO\FASTECHO.CFG\X)", &file), kPathNotFound, "open",
       R"(C:\FIDO\FASTECHO.CFG\X)"},
      {"a directory", OpenForReading(R"(C:\FIDO\OUT)", &file), kAccessError, "open",
       R"(C:\FIDO\OUT)"},
      {"append missing", OpenForAppending(R"(C:\FIDO\X.PKT)", &file), kFileNotFound, "open",
       R"(C:\FIDO\X.PKT)"},
      {"create in missing dir", CreateFile(R"(C:\NONE\X.PKT)", &file), kPathNotFound, "create",
       R"(C:\NONE\X.PKT)"},
      {"create a directory", CreateFile(R"(C:\FIDO\OUT)", &file), kAccessError, "create",
       R"(C:\FIDO\OUT)"},
      {"delete missing", DeleteFile(R"(C:\FIDO\X.PKT)"), kFileNotFound, "delete",
       R"(C:\FIDO\X.PKT)"},
      {"delete in missing dir", DeleteFile(R"(C:\NONE\X.PKT)"), kPathNotFound, "delete",
       R"(C:\NONE\X.PKT)"},
      {"delete a directory", DeleteFile(R"(C:\FIDO\OUT)"), kAccessError, "delete",
       R"(C:\FIDO\OUT)"},
      {"rename missing", RenameNoReplace(R"(C:\FIDO\X.TMP)", R"(C:\FIDO\X.PKT)"), kFileNotFound,
       "rename", R"(C:\FIDO\X.TMP)"},
      {"rename into missing dir", RenameNoReplace(R"(C:\FIDO\FASTECHO.CFG)", R"(C:\NONE\X)"),
       kPathNotFound, "rename", R"(C:\NONE\X)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.failure.number, c.number) << c.what;
    EXPECT_EQ(c.failure.operation, c.operation) << c.what;
    EXPECT_EQ(c.failure.file, c.name) << c.what;
  }
  // This file was opened as if it were a directory and was the source of a failed rename, and must
  // have come through both unchanged.
  EXPECT_EQ(ReadFile(dir / "Fido/FASTECHO.CFG"), "x");
}

TEST_F(FilesTest, RenameNeverReplaces) {
  WriteFile(dir / "Out/A.TMP", "new");
  WriteFile(dir / "Out/b.pkt", "old");
  // On the host B.PKT and b.pkt are different names and the rename would go through. It must be
  // refused because they are the same DOS name, and the failure names the target, which is what
  // stands in the way.
  Failure failure = RenameNoReplace(R"(C:\OUT\A.TMP)", R"(C:\OUT\B.PKT)");
  EXPECT_EQ(failure.number, kFileExists);
  EXPECT_EQ(failure.operation, "rename");
  EXPECT_EQ(failure.file, R"(C:\OUT\B.PKT)");
  EXPECT_EQ(ReadFile(dir / "Out/A.TMP"), "new");
  EXPECT_EQ(ReadFile(dir / "Out/b.pkt"), "old");

  ASSERT_FALSE(RenameNoReplace(R"(C:\OUT\A.TMP)", R"(C:\OUT\C.PKT)"));
  // A target that does not exist yet gets the spelling given in the call.
  EXPECT_EQ(test::ListDirectory(dir / "Out"), "C.PKT\nb.pkt\n");
  EXPECT_EQ(ReadFile(dir / "Out/C.PKT"), "new");
}

// A metrics file is replaced in one step; only a regular file is replaced.
TEST_F(FilesTest, RenameReplacingReplacesOnlyARegularFile) {
  WriteFile(dir / "Out/A.TMP", "new");
  WriteFile(dir / "Out/dlward.prom", "old");
  ASSERT_FALSE(RenameReplacing(R"(C:\OUT\A.TMP)", R"(C:\OUT\dlward.prom)"));
  EXPECT_EQ(ReadFile(dir / "Out/dlward.prom"), "new");
  EXPECT_EQ(test::ListDirectory(dir / "Out"), "dlward.prom\n");

  WriteFile(dir / "Out/B.TMP", "newer");
  std::filesystem::create_directory(dir / "Out/taken");
  std::filesystem::create_symlink(dir / "Out/dlward.prom", dir / "Out/link.prom");
  // The host's own rename would put the new file in place of the link. Here the link is refused
  // like the directory, and the failure names the target.
  for (const char* target : {R"(C:\OUT\taken)", R"(C:\OUT\link.prom)"}) {
    const Failure failure = RenameReplacing(R"(C:\OUT\B.TMP)", target);
    EXPECT_EQ(failure.number, kAccessError) << target;
    EXPECT_EQ(failure.file, target);
  }
  // After the refusals the source must still be there for the caller, and the file behind the link
  // must be untouched.
  EXPECT_EQ(ReadFile(dir / "Out/B.TMP"), "newer");
  EXPECT_EQ(ReadFile(dir / "Out/dlward.prom"), "new");
}

TEST_F(FilesTest, DeleteRemovesTheFileWhateverItsCase) {
  WriteFile(dir / "Out/0c22384f.pkt", "");
  WriteFile(dir / "Out/KEEP.PKT", "");
  // Asking the host to remove the upper-case name would find nothing, so the name has to be
  // matched to its spelling on disk first.
  ASSERT_FALSE(DeleteFile(R"(C:\OUT\0C22384F.PKT)"));
  EXPECT_EQ(test::ListDirectory(dir / "Out"), "KEEP.PKT\n");
}

TEST_F(FilesTest, CloseAllFilesClosesEveryOpenFile) {
  File first;
  File second;
  ASSERT_FALSE(CreateFile(R"(C:\A.LOG)", &first));
  ASSERT_FALSE(CreateFile(R"(C:\B.LOG)", &second));
  // A file that is already closed by the time of CloseAllFiles checks that it is passed over
  // without trouble.
  File closedEarlier;
  ASSERT_FALSE(CreateFile(R"(C:\C.LOG)", &closedEarlier));
  ASSERT_FALSE(Close(closedEarlier));
  CloseAllFiles();
  // CloseAllFiles leaves the descriptor numbers in the File objects, which is why they can still
  // be asked about here. fcntl returns -1 for a number that is no longer open.
  EXPECT_EQ(fcntl(first.descriptor, F_GETFD), -1);
  EXPECT_EQ(fcntl(second.descriptor, F_GETFD), -1);

  // A descriptor number the host hands out again is not closed by a late Close.
  const int reused = open("/dev/null", O_RDONLY);
  ASSERT_GE(reused, 0);
  // The host usually hands out the lowest free number, but the assignment makes the File hold the
  // reused one whichever it was. Close must go by its own record of open files and not by the
  // number alone.
  first.descriptor = reused;
  EXPECT_FALSE(Close(first));
  EXPECT_NE(fcntl(reused, F_GETFD), -1);
  // This descriptor came from a direct open, so the test has to close it itself.
  close(reused);
}

// ---------------------------------------------------------------- injected faults

TEST_F(FilesTest, InjectedFaultsFailTheNthMatchingCallOnce) {
  WriteFile(dir / "Out/OLD.PKT", "old");
  File other;
  File file;
  ASSERT_FALSE(CreateFile(R"(C:\OTHER.LOG)", &other));
  ASSERT_FALSE(CreateFile(R"(C:\OUT\NEW.PKT)", &file));
  // The second write to a matching path is to fail. The text is matched against the host path, in
  // which the directory is spelled Out, and not against the DOS name with its OUT. The write to
  // OTHER.LOG does not match and so does not advance the count.
  InjectFault(FaultKind::kWrite, 2, ENOSPC, "/Out/");
  ASSERT_FALSE(Append(other, "not counted")) << "another path";
  ASSERT_FALSE(Append(file, "first;"));
  // This is the second matching write. Half of its 10 bytes, "01234", still reach the file, as on
  // a disk that fills up midway, so a caller cannot assume that a failed Append wrote nothing.
  const Failure full = Append(file, "0123456789");
  EXPECT_EQ(full.number, kDiskFull);
  EXPECT_EQ(full.operation, "write");
  EXPECT_EQ(full.file, R"(C:\OUT\NEW.PKT)");
  ASSERT_FALSE(Append(file, ";after")) << "a fault fires once";
  ASSERT_FALSE(Close(file));
  EXPECT_EQ(ReadFile(dir / "Out/NEW.PKT"), "first;01234;after") << "half the bytes written";

  InjectFault(FaultKind::kClose, 1, EIO);
  ASSERT_FALSE(OpenForReading(R"(C:\OUT\NEW.PKT)", &file));
  // The number is kept aside because Close may set the File's own to -1, and fcntl has to ask
  // about the real one.
  const int descriptor = file.descriptor;
  EXPECT_EQ(Close(file).number, kDeviceError);
  EXPECT_EQ(fcntl(descriptor, F_GETFD), -1) << "a failing close still closes";

  // Without a path the next call of that kind is hit, so each fault is armed right before the call
  // it is meant for. The host's error codes come back as DOS numbers: EACCES as kAccessError,
  // EROFS as kWriteProtected and ENOSPC as kDiskFull.
  InjectFault(FaultKind::kRename, 1, EACCES);
  EXPECT_EQ(RenameNoReplace(R"(C:\OUT\NEW.PKT)", R"(C:\OUT\FINAL.PKT)").number, kAccessError);
  InjectFault(FaultKind::kDelete, 1, EROFS);
  EXPECT_EQ(DeleteFile(R"(C:\OUT\OLD.PKT)").number, kWriteProtected);
  InjectFault(FaultKind::kCreate, 1, ENOSPC);
  EXPECT_EQ(CreateNewFile(R"(C:\OUT\FLAG.BSY)", &file).number, kDiskFull);
  EXPECT_EQ(test::ListDirectory(dir / "Out"), "NEW.PKT\nOLD.PKT\n") << "nothing else changed";

  // The calls above have already read the listing of Out. Unless it is forgotten, the search is
  // answered from memory, no directory is read and the fault does not fire.
  ForgetDirectoryListings();
  // The text has no slash at the end because a directory's own path ends with its name.
  InjectFault(FaultKind::kDirectoryRead, 1, EIO, "/Out");
  std::vector<FoundFile> found;
  EXPECT_EQ(FindFiles(R"(C:\OUT\*.PKT)", &found), 5) << "a directory that cannot be read";
  InjectFault(FaultKind::kDelete, 1, EIO);
  ClearFaults();
  // That this succeeds also shows that the delete which failed earlier left the file in place.
  EXPECT_FALSE(DeleteFile(R"(C:\OUT\OLD.PKT)")) << "cleared faults do not fire";
}

// ---------------------------------------------------------------- FindFiles

TEST_F(FilesTest, AFileClosesWhenItGoesOutOfScopeAndOnlyOnceWhenMoved) {
  int descriptor = -1;
  {
    File outer;
    {
      File inner;
      ASSERT_FALSE(CreateFile(R"(C:\A.LOG)", &inner));
      descriptor = inner.descriptor;
      // The move has to take the descriptor out of inner. Otherwise inner's destructor, which runs
      // at the next brace, would close the file that outer now holds.
      outer = std::move(inner);
    }
    EXPECT_NE(fcntl(descriptor, F_GETFD), -1) << "the moved-from file closed it";
    ASSERT_FALSE(Append(outer, "kept"));
  }
  // No Close was called, so outer's destructor must have closed the descriptor.
  EXPECT_EQ(fcntl(descriptor, F_GETFD), -1);
  EXPECT_EQ(ReadFile(dir / "A.LOG"), "kept");
}

// A scan opens its files one after the other through the same File: each
// open names and reads the file it opened, whatever the File held before.
TEST_F(FilesTest, OneFileOpensFileAfterFileAndAFailedOpenLeavesItAsItWas) {
  WriteFile(dir / "Fido/Out/00f004d2.mo0", "monday");
  WriteFile(dir / "Fido/Out.001/Long-Named-Bundle.TU1", "tuesday, a longer one");
  File file;
  // Reading at offset 0 makes the helper independent of earlier reads, so it can be used again on
  // the same open file.
  const auto readsBack = [&file](const std::string& expected) {
    char buffer[64] = {};
    std::size_t got = 0;
    EXPECT_FALSE(ReadAt(file, 0, buffer, sizeof buffer, &got));
    EXPECT_EQ(std::string(buffer, got), expected);
  };
  ASSERT_FALSE(OpenForReading(R"(D:\OUT.001\LONG-NAMED-BUNDLE.TU1)", &file));
  readsBack("tuesday, a longer one");
  ASSERT_FALSE(Close(file));
  ASSERT_FALSE(OpenForReading(R"(D:\OUT\00F004D2.MO0)", &file));
  EXPECT_EQ(file.name, R"(D:\OUT\00F004D2.MO0)");
  EXPECT_EQ(file.hostPath, Host("Fido/Out/00f004d2.mo0"));
  readsBack("monday");

  // Opened again while open: the first descriptor is closed, not leaked.
  const int first = file.descriptor;
  ASSERT_FALSE(OpenForReading(R"(D:\OUT.001\long-named-bundle.tu1)", &file));
  EXPECT_EQ(file.hostPath, Host("Fido/Out.001/Long-Named-Bundle.TU1"));
  readsBack("tuesday, a longer one");
  // Had the old file been closed first, the host would usually have given its number out again. A
  // new number fits an order of opening first and closing after, which is what allows a failed
  // open to leave the old file alone.
  EXPECT_NE(file.descriptor, first);
  EXPECT_EQ(fcntl(first, F_GETFD), -1);

  // A name that fails leaves an open file open and named as it was.
  const Failure missing = OpenForReading(R"(D:\OUT\00F004D2.WE2)", &file);
  EXPECT_EQ(missing.number, kFileNotFound);
  // The failure gives the host path that was tried, with the directories in their spelling on disk
  // and the missing name as typed.
  EXPECT_EQ(missing.hostPath, Host("Fido/Out/00F004D2.WE2"));
  EXPECT_EQ(file.name, R"(D:\OUT.001\long-named-bundle.tu1)");
  readsBack("tuesday, a longer one");
  ASSERT_FALSE(Close(file));
  EXPECT_EQ(OpenForReading(R"(D:\OUT\00F004D2.WE2)", &file).number, kFileNotFound);
  EXPECT_EQ(file.descriptor, -1);
}

// Adds a directory Out whose entries differ in kind as well as in name. Several share the stem
// 00F004D2 and an extension that fits ?LO, so a single pattern meets regular files, a directory
// and links at once.
class FindFilesTest : public FilesTest {
 protected:
  FindFilesTest() {
    WriteFile(dir / "Out/00F004D2.FLO", "abc");
    WriteFile(dir / "Out/00f004d2.hlo", "0123456789");
    WriteFile(dir / "Out/00F004D2.CUT", "");
    WriteFile(dir / "Out/00F004D3.FLO", "");
    WriteFile(dir / "Out/.00F004D2.DLO", "");
    WriteFile(dir / "Out/target.dat", "1234567");
    fs::create_directories(dir / "Out/00F004D2.ILO");
    fs::create_directory_symlink(dir / "Out/00F004D2.ILO", dir / "Out/00F004D2.KLO");
    // Three links that a search must tell apart: the one above leads to a directory and this one
    // to a file, while the next leads nowhere. Just the link to a file counts as a match.
    fs::create_symlink(dir / "Out/target.dat", dir / "Out/00F004D2.LLO");
    fs::create_symlink(dir / "Out/none.dat", dir / "Out/00F004D2.NLO");
  }
};

TEST_F(FindFilesTest, MatchesRegularFilesSortedByUpperCasedName) {
  // A question mark stands for exactly one character, so F? does not match FLO, and a star also
  // runs across the dot. Nothing found gives 18 for a pattern with wildcards and 2 for a plain
  // name, and a directory part that cannot be used gives 3. Sorting by upper-cased name puts
  // 00f004d2.hlo between FLO and LLO, whereas byte order would put it after 00F004D3.FLO.
  const struct {
    const char* pattern;
    int result;
    const char* names;
  } cases[] = {
      {R"(C:\OUT\00F004D2.?LO)", 0, "00F004D2.FLO 00f004d2.hlo 00F004D2.LLO"},
      {R"(c:\out\00f004d2.?lo)", 0, "00F004D2.FLO 00f004d2.hlo 00F004D2.LLO"},
      {"C:/Out/00F004D2.?UT", 0, "00F004D2.CUT"},
      {R"(C:\OUT\*.FLO)", 0, "00F004D2.FLO 00F004D3.FLO"},
      {R"(C:\OUT\00F004D?.FLO)", 0, "00F004D2.FLO 00F004D3.FLO"},
      {R"(C:\OUT\*2.FLO)", 0, "00F004D2.FLO"},
      {R"(C:\OUT\*)", 0,
       "00F004D2.CUT 00F004D2.FLO 00f004d2.hlo 00F004D2.LLO 00F004D3.FLO target.dat"},
      {R"(C:\OUT\*.*T)", 0, "00F004D2.CUT target.dat"},
      {R"(C:\OUT\00F004D2.FL?)", 0, "00F004D2.FLO"},
      {R"(C:\OUT\00F004D2.HLO)", 0, "00f004d2.hlo"},
      {R"(C:\OUT\00F004D2.F?)", 18, ""},
      {R"(C:\OUT\*.XYZ)", 18, ""},
      {R"(C:\OUT\00F004D2.FL)", 2, ""},
      {R"(C:\OUT\00F004D2.ILO)", 2, "directory"},
      {R"(C:\OUT\00F004D2.?LO\*)", 3, ""},
      {R"(C:\OUT\00F004D2.KLO)", 2, "link to a directory"},
      {R"(C:\OUT\00F004D2.NLO)", 2, "dangling link"},
      {R"(C:\OUT\.00F004D2.DLO)", 2, "hidden"},
      {R"(C:\OUT\)", 2, ""},
      {R"(C:\NONE\*.FLO)", 3, ""},
      {R"(C:\OUT\00F004D2.FLO\*)", 3, ""},
      {R"(E:\OUT\*.FLO)", 3, ""},
  };
  for (const auto& c : cases) {
    std::vector<FoundFile> found;
    // In rows with an error the names column is just a remark on the reason, so the list is
    // expected to be empty there.
    const std::string expected = c.result == 0 ? c.names : "";
    EXPECT_EQ(FindFiles(c.pattern, &found), c.result) << c.pattern;
    EXPECT_EQ(Names(found), expected) << c.pattern;
  }
}

// Formats plain names exactly as Names() formats found files, so the results of the two searches
// can be compared as text.
std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) text += (text.empty() ? "" : " ") + name;
  return text;
}

// The names alone, as FindFiles finds them, for every kind of entry: a pipe,
// files the program created and removed, links, a directory named like a
// match. Only the entries whose type the listing leaves open cost a stat.
TEST_F(FindFilesTest, FindNamesFindsWhatFindFilesFindsAskingTheDiskOnlyForLinks) {
  ASSERT_EQ(mkfifo((root() + "/Out/00F004D2.PLO").c_str(), 0600), 0);
  std::vector<FoundFile> found;
  // This search reads the listing before the changes below, so the created and the deleted file
  // reach it through the program's own updates and not through a fresh read.
  ASSERT_EQ(FindFiles(R"(C:\OUT\*)", &found), 0);
  File created;
  ASSERT_FALSE(CreateNewFile(R"(C:\OUT\00F004D2.NEW)", &created));
  ASSERT_FALSE(Close(created));
  ASSERT_FALSE(DeleteFile(R"(C:\OUT\00F004D3.FLO)"));
  for (const char* pattern :
       {R"(C:\OUT\*)", R"(C:\OUT\00F004D2.?LO)", R"(c:\out\00f004d2.*)", R"(C:\OUT\00F004D2.ILO)",
        R"(C:\OUT\00F004D2.KLO)", R"(C:\OUT\00F004D3.FLO)", R"(C:\OUT\*.XYZ)", R"(C:\NONE\*)",
        R"(C:\OUT\00F004D2.FLO\*)", R"(E:\OUT\*)"}) {
    std::vector<std::string> names;
    // FindFiles serves as the reference. Its vector is carried over from pattern to pattern while
    // names starts empty, so a search that fails has to clear what the last one found.
    const int result = FindFiles(pattern, &found);
    EXPECT_EQ(FindNames(pattern, &names), result) << pattern;
    EXPECT_EQ(Joined(names), Names(found)) << pattern;
  }
  std::vector<std::string> names;
  // The listing is already in memory at this point, so the difference counts looks at single
  // entries and not the reading of the directory.
  const std::uint64_t calls = HostCallCount();
  ASSERT_EQ(FindNames(R"(C:\OUT\*)", &names), 0);
  EXPECT_EQ(Joined(names),
            "00F004D2.CUT 00F004D2.FLO 00f004d2.hlo 00F004D2.LLO 00F004D2.NEW "
            "target.dat");
  // Three links, the pipe and the file created since the listing was read.
  EXPECT_LE(HostCallCount() - calls, 5u);
}

TEST_F(FindFilesTest, SearchesTheCurrentDirectoryWithoutADirectoryPart) {
  ScopedWorkingDirectory inside(dir / "Out");
  std::vector<FoundFile> found;
  EXPECT_EQ(FindFiles("*.flo", &found), 0);
  EXPECT_EQ(Names(found), "00F004D2.FLO 00F004D3.FLO");
  // The file is written before the drive's root is first searched, since a listing read earlier
  // would not show it.
  WriteFile(dir / "Out.txt", "");
  // The current directory is Out, which holds no name beginning with Out, so a match proves that
  // the root was searched. The directory Out is there too, but is not a regular file.
  EXPECT_EQ(FindFiles("C:OUT.*", &found), 0) << "a drive without a directory is its root";
  EXPECT_EQ(Names(found), "Out.txt");
}

TEST_F(FindFilesTest, ReportsSizeAndPackedLocalDate) {
  SetFileDate(dir / "Out/00F004D2.FLO", 2023, 5, 17);
  SetFileDate(dir / "Out/target.dat", 1975, 6, 1);
  // 5 GiB is 5368709120 bytes, more than 32 bits can hold, so the size is expected to stop at
  // 4294967295 instead of wrapping round. The date is set afterwards because resizing changes the
  // file's modification time.
  fs::resize_file(dir / "Out/00F004D3.FLO", 5ull << 30);  // sparse
  SetFileDate(dir / "Out/00F004D3.FLO", 1980, 1, 2);
  std::vector<FoundFile> found;
  ASSERT_EQ(FindFiles(R"(C:\OUT\00F004D*.?LO)", &found), 0);
  ASSERT_EQ(Names(found), "00F004D2.FLO 00f004d2.hlo 00F004D2.LLO 00F004D3.FLO");
  EXPECT_EQ(found[0].size, 3u);
  // The years since 1980 are shifted by 9 bits and the month by 5, with the day in the lowest
  // bits. For 2023-05-17 that is 43 * 512 + 5 * 32 + 17 = 22193.
  EXPECT_EQ(found[0].dosDate, (43 << 9) | (5 << 5) | 17);
  EXPECT_EQ(found[2].size, 7u) << "a link reports its target";
  EXPECT_EQ(found[2].dosDate, (1 << 5) | 1) << "dates before 1980 are held at 1980-01-01";
  EXPECT_EQ(found[3].size, 4294967295u);
  // 1980-01-02 is one day above the lower limit and must come through as it is, packed as 34.
  EXPECT_EQ(found[3].dosDate, (1 << 5) | 2);
}

// ---------------------------------------------------------------- directory cache

TEST_F(FindFilesTest, ReadsEachDirectoryOnceForAllPatterns) {
  std::vector<FoundFile> found;
  const std::uint64_t before = DirectoryReadCount();
  ASSERT_EQ(FindFiles(R"(C:\OUT\00F004D2.?LO)", &found), 0);
  // The root has to be listed as well, because OUT must be matched to the spelling Out before that
  // directory can be read.
  EXPECT_EQ(DirectoryReadCount() - before, 2u) << "the drive's root and OUT";
  // A thousand searches for names that do not exist, through yet another spelling of the
  // directory, must all be answered from the two listings. The results do not matter, just the
  // count below.
  for (int node = 0; node < 500; ++node) {
    const std::string base = R"(C:\out\)" + std::to_string(10000000 + node);
    FindFiles(base + ".?LO", &found);
    FindFiles(base + ".?UT", &found);
  }
  File file;
  ASSERT_FALSE(OpenForReading(R"(C:\OUT\00F004D2.FLO)", &file));
  EXPECT_EQ(DirectoryReadCount() - before, 2u);

  ForgetDirectoryListings();
  ASSERT_EQ(FindFiles(R"(C:\OUT\00F004D2.?LO)", &found), 0);
  // Both listings were forgotten, so both are read again and the count goes from 2 to 4.
  EXPECT_EQ(DirectoryReadCount() - before, 4u);
}

TEST_F(FindFilesTest, ListingFollowsWhatTheProgramChanges) {
  std::vector<FoundFile> found;
  ASSERT_EQ(FindFiles(R"(C:\OUT\*.FLO)", &found), 0);
  // Taken after the first search, so that the reads it needed are not counted against the changes
  // below.
  const std::uint64_t before = DirectoryReadCount();

  File file;
  ASSERT_FALSE(CreateFile(R"(C:\OUT\0000FFFF.FLO)", &file));
  ASSERT_EQ(FindFiles(R"(C:\OUT\*.FLO)", &found), 0);
  EXPECT_EQ(Names(found), "0000FFFF.FLO 00F004D2.FLO 00F004D3.FLO");
  EXPECT_EQ(found[0].size, 0u);
  ASSERT_FALSE(Append(file, "^C:\\OUT\\X.PKT\r\n"));
  ASSERT_FALSE(Close(file));
  ASSERT_EQ(FindFiles(R"(C:\OUT\0000FFFF.FLO)", &found), 0);
  // The text written is 15 bytes long: 13 for the caret and the name, 2 for the line ending. The
  // file was empty when it entered the listing, so its size has to be asked of the disk at each
  // search.
  EXPECT_EQ(found[0].size, 15u) << "size is current, not as listed";

  ASSERT_FALSE(DeleteFile(R"(c:\out\00f004d2.flo)"));
  ASSERT_FALSE(RenameNoReplace(R"(C:\OUT\00F004D3.FLO)", R"(C:\OUT\00F004D3.DLO)"));
  ASSERT_EQ(FindFiles(R"(C:\OUT\*.?LO)", &found), 0);
  EXPECT_EQ(Names(found), "0000FFFF.FLO 00f004d2.hlo 00F004D2.LLO 00F004D3.DLO");
  EXPECT_EQ(DirectoryReadCount(), before) << "changes are applied to the cached listing";

  // Another directory name of the same directory shares the listing.
  ASSERT_EQ(FindFiles(dir.path.string() + "/Out/../Out/*.FLO", &found), 0);
  EXPECT_EQ(Names(found), "0000FFFF.FLO");

  // Files other programs create are seen by the next run.
  WriteFile(dir / "Out/FFFF0000.FLO", "");
  // The file is on disk but not in the listing, so a search within the same run does not find it.
  EXPECT_EQ(FindFiles(R"(C:\OUT\FFFF0000.FLO)", &found), 2);
  ForgetDirectoryListings();
  EXPECT_EQ(FindFiles(R"(C:\OUT\FFFF0000.FLO)", &found), 0);
}

TEST_F(FindFilesTest, RefreshingOneNameSeesWhatAnotherProgramDidToItAlone) {
  std::vector<FoundFile> found;
  ASSERT_EQ(FindFiles(R"(C:\OUT\*.FLO)", &found), 0);
  const std::uint64_t before = DirectoryReadCount();
  WriteFile(dir / "Out/00f004d2.bsy", "");  // the mailer's flag, in its spelling
  WriteFile(dir / "Out/FFFF0000.FLO", "");
  fs::remove(dir / "Out/00F004D3.FLO");
  // The flag exists by now, but the listing is older. This confirms the stale state that the
  // refresh is to mend.
  ASSERT_EQ(FindFiles(R"(C:\OUT\00F004D2.BSY)", &found), 2);

  // The name is given in upper case while the file is in lower case, so a refresh must look for
  // other spellings than the one it is handed.
  RefreshDirectoryEntry(R"(C:\OUT\00F004D2.BSY)");
  RefreshDirectoryEntry(R"(C:\OUT\00F004D3.FLO)");
  ASSERT_EQ(FindFiles(R"(C:\OUT\00F004D2.BSY)", &found), 0);
  EXPECT_EQ(Names(found), "00f004d2.bsy");
  ASSERT_EQ(FindFiles(R"(C:\OUT\*.FLO)", &found), 0);
  // 00F004D3.FLO was refreshed and is gone, while FFFF0000.FLO was not and stays unseen, although
  // it is on disk.
  EXPECT_EQ(Names(found), "00F004D2.FLO") << "only the refreshed names change";

  fs::remove(dir / "Out/00f004d2.bsy");
  // A refresh works in both directions: it adds a name that has appeared and drops one that has
  // vanished.
  RefreshDirectoryEntry(R"(C:\OUT\00F004D2.BSY)");
  EXPECT_EQ(FindFiles(R"(C:\OUT\00F004D2.BSY)", &found), 2);
  EXPECT_EQ(DirectoryReadCount(), before);
}

// What another program did to the spellings of one name since the listing
// was read, as a refresh and a search would tell it, with one look fewer
// for the spelling the run has just put in place itself.
TEST_F(FindFilesTest, SpellingsOnDiskAreWhatARefreshedSearchFinds) {
  WriteFile(dir / "Out/00F004D4.bsy", "");  // removed after the listing
  WriteFile(dir / "Out/00F004D5.CSY", "");  // ours, put in place by the run
  std::vector<FoundFile> found;
  // The listing is read between the two groups of files. Those above are in it, and what is made
  // or removed below is known to the disk alone.
  ASSERT_EQ(FindFiles(R"(C:\OUT\*)", &found), 0);
  WriteFile(dir / "Out/00f004d2.bsy", "4711\n");  // the mailer's spelling
  WriteFile(dir / "Out/00F004D2.BSY", "");
  fs::remove(dir / "Out/00F004D4.bsy");
  fs::create_symlink(dir / "Out/target.dat", dir / "Out/00F004D6.BSY");
  fs::create_directory_symlink(dir / "Out/00F004D2.ILO", dir / "Out/00F004D7.BSY");
  fs::create_directories(dir / "Out/00f004d8.bsy");
  fs::create_symlink(dir / "Out/none.dat", dir / "Out/00F004D9.BSY");
  const struct {
    const char* name;
    const char* present;
    const char* names;  // found on disk, `present` left out
  } cases[] = {
      {R"(C:\OUT\00F004D2.BSY)", "", "00F004D2.BSY 00f004d2.bsy"},
      {R"(C:\OUT\00F004D2.BSY)", "00f004d2.bsy", "00F004D2.BSY"},
      {R"(C:\OUT\00F004D4.BSY)", "", ""},
      {R"(C:\OUT\00F004D5.CSY)", "00F004D5.CSY", ""},
      {R"(C:\OUT\00F004D6.BSY)", "", "00F004D6.BSY"},
      {R"(C:\OUT\00F004D7.BSY)", "", ""},
      {R"(C:\OUT\00F004D8.BSY)", "", ""},
      {R"(C:\OUT\00F004D9.BSY)", "", ""},
      {R"(C:\NONE\00F004D2.BSY)", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> names;
    // This has to come before the refresh in the same round. Once the refresh has brought the
    // listing up to date, a right answer would no longer show that the disk was asked.
    const int result = FindSpellingsOnDisk(c.name, c.present, &names);
    EXPECT_EQ(Joined(names), c.names);
    RefreshDirectoryEntry(c.name);
    std::vector<std::string> searched;
    EXPECT_EQ(result, FindNames(c.name, &searched));
    // The search also returns the spelling passed as present, which the first call leaves out, so
    // it is removed before comparing. The result numbers still agree: for 00F004D5.CSY the list is
    // empty, yet the result is 0 because the file exists.
    std::erase(searched, std::string(c.present));
    EXPECT_EQ(Joined(searched), c.names);
  }
  // The other spelling of the name (lower case) is looked up; ours is not.
  std::vector<std::string> names;
  const std::uint64_t calls = HostCallCount();
  ASSERT_EQ(FindSpellingsOnDisk(R"(C:\OUT\00F004D5.csy)", "00F004D5.CSY", &names), 0);
  EXPECT_EQ(HostCallCount() - calls, 1u);
}

// A node's directories are examined afresh for each node: a directory on
// the way that became a symbolic link since the last node (the same files
// behind it) is seen at once. The drive's root may be a link itself.
TEST_F(FilesTest, ADirectorySwappedForALinkIsSeenByTheNextNode) {
  ScopedEnvironment oneDrive("DLWARD_DRIVES", "C=" + root());
  WriteFile(dir / "Fido/Out/00F004D2.MO0", "bundle");
  // Forgetting the listings and starting with a new ExaminedDirectories stands for moving on to
  // the next node, so nothing learned in one examination is carried into another.
  const auto examine = [] {
    ForgetDirectoryListings();
    DeletionView view;
    ExaminedDirectories node;
    EXPECT_FALSE(ExamineForDeletion(R"(C:\FIDO\OUT\00F004D2.MO0)", &view, &node));
    return view;
  };
  DeletionView view = examine();
  EXPECT_TRUE(view.exists);
  EXPECT_FALSE(view.throughLink);
  EXPECT_EQ(view.canonicalPath, Host("Fido/Out/00F004D2.MO0"));

  // A directory on the way moved aside and a link put in its place, then
  // put back for the next case.
  const struct {
    const char* what;
    const char* swapped;
    const char* movedTo;
    const char* canonical;
  } swaps[] = {
      {"the outbound itself", "Fido/Out", "Fido/Real", "Fido/Real/00F004D2.MO0"},
      {"a directory above it", "Fido", "Moved", "Moved/Out/00F004D2.MO0"},
  };
  // The file can be reached under the same DOS name throughout, so its existence alone would not
  // reveal the swap. It shows in throughLink and in the canonical path, which leads to where the
  // directory was moved.
  for (const auto& swap : swaps) {
    fs::rename(dir / swap.swapped, dir / swap.movedTo);
    fs::create_directory_symlink(dir / swap.movedTo, dir / swap.swapped);
    view = examine();
    EXPECT_TRUE(view.throughLink) << swap.what;
    EXPECT_EQ(view.canonicalPath, Host(swap.canonical)) << swap.what;
    // Removing a symbolic link leaves its target alone, so the real directory can then be moved
    // back under its old name, which the link must free first.
    fs::remove(dir / swap.swapped);
    fs::rename(dir / swap.movedTo, dir / swap.swapped);
  }

  const TempDir other;
  fs::create_directory_symlink(dir.path, other / "hub");
  // Here the link is the mapped root itself and not a directory below it, so throughLink stays
  // false. The canonical path is still followed to the real directory behind the link.
  ScopedEnvironment linkedRoot("DLWARD_DRIVES", "C=" + (other / "hub").string());
  view = examine();
  EXPECT_FALSE(view.throughLink) << "the drive's root is the sysop's to link";
  EXPECT_EQ(view.canonicalPath, Host("Fido/Out/00F004D2.MO0"));
}

// A node's search and the opens of what it found go over the same few
// entries, kept between them: a name the program removes, creates in
// another case or adds between two lookups is seen by the next one, in the
// search too.
TEST_F(FindFilesTest, ANodesNamesFollowWhatTheProgramChangesBetweenLookups) {
  std::vector<std::string> names;
  // This search comes first so that the node's entries are already held when the deletes and
  // creates below change them.
  ASSERT_EQ(FindNames(R"(C:\OUT\00F004D2.?LO)", &names), 0);
  std::string hostPath;
  ASSERT_FALSE(ResolvePath(R"(C:\OUT\00F004D2.HLO)", &hostPath));
  EXPECT_EQ(hostPath, Host("Out/00f004d2.hlo"));

  ASSERT_FALSE(DeleteFile(R"(C:\OUT\00F004D2.HLO)"));
  ASSERT_FALSE(ResolvePath(R"(C:\OUT\00F004D2.HLO)", &hostPath));
  EXPECT_EQ(hostPath, Host("Out/00F004D2.HLO")) << "gone: spelled as given";
  File file;
  // The old file was spelled in lower case. Its successor takes the upper-case spelling given
  // here, so an entry that was not updated would point to a path that no longer exists.
  ASSERT_FALSE(CreateNewFile(R"(C:\OUT\00F004D2.HLO)", &file));
  ASSERT_FALSE(Close(file));
  ASSERT_FALSE(CreateNewFile(R"(C:\OUT\00f004d2.mo0)", &file));
  ASSERT_FALSE(Close(file));
  // Each file is opened in the opposite case to the one it was created in, so an exact match
  // cannot hide a missing entry.
  for (const char* name : {R"(c:\out\00f004d2.hlo)", R"(C:\OUT\00F004D2.MO0)"}) {
    ASSERT_FALSE(OpenForReading(name, &file)) << name;
    ASSERT_FALSE(Close(file));
  }
  ASSERT_FALSE(ResolvePath(R"(C:\OUT\00f004d2.Hlo)", &hostPath));
  EXPECT_EQ(hostPath, Host("Out/00F004D2.HLO"));
  ASSERT_FALSE(ResolvePath(R"(C:\OUT\00F004D2.MO0)", &hostPath));
  EXPECT_EQ(hostPath, Host("Out/00f004d2.mo0"));
  ASSERT_EQ(FindNames(R"(C:\OUT\00F004D2.*)", &names), 0);
  EXPECT_EQ(Joined(names), "00F004D2.CUT 00F004D2.FLO 00F004D2.HLO 00F004D2.LLO 00f004d2.mo0");
  // This looks at the disk directly: the lower-case file must really be gone, and not just be
  // hidden behind the upper-case one.
  EXPECT_EQ(test::ListDirectory(dir.path / "Out").find("00f004d2.hlo"), std::string::npos);
}

// What a search found opens by the directory it listed, as its DOS name
// opens: the same file and host path, the same failure once it is gone,
// and a name holding a backslash taken as the DOS name takes it.
TEST_F(FindFilesTest, WhatASearchFoundOpensAsItsNameOpens) {
  // On the host this is one file name with a backslash in it, which ?LO matches. Read as a DOS
  // name, the backslash separates a directory "00F004D2." from a file LO, so the next two lines
  // create that as well. The differing contents tell which of the two was opened.
  WriteFile(dir / "Out/00F004D2.\\LO", "backslash");
  fs::create_directories(dir / "Out/00F004D2.");
  WriteFile(dir / "Out/00F004D2./LO", "below");
  std::vector<std::string> names;
  std::string hostDir;
  ASSERT_EQ(FindNames(R"(c:\out\00f004d2.?LO)", &names, &hostDir), 0);
  EXPECT_EQ(hostDir, Host("Out"));
  EXPECT_EQ(Joined(names), "00F004D2.FLO 00f004d2.hlo 00F004D2.LLO 00F004D2.\\LO");
  // Removed directly after the search, so the first name in the list no longer exists and both
  // ways of opening it must fail alike.
  fs::remove(dir / "Out/00F004D2.FLO");
  for (const std::string& found : names) {
    const std::string name = R"(c:\out\)" + found;
    File byName;
    File byFound;
    const Failure named = OpenForReading(name, &byName);
    const Failure listed = OpenFoundForReading(name, hostDir, found, &byFound);
    EXPECT_EQ(listed.number, named.number) << found;
    EXPECT_EQ(listed.hostPath, named.hostPath) << found;
    // A Failure is true on error, so the checks below are left out for the name that could not be
    // opened.
    if (named) continue;
    EXPECT_EQ(byFound.hostPath, byName.hostPath) << found;
    // The File carries the full DOS name passed in, and not the bare name from the listing.
    EXPECT_EQ(byFound.name, name) << found;
    char bytes[16] = {};
    std::size_t got = 0;
    ASSERT_FALSE(ReadAt(byFound, 0, bytes, sizeof bytes, &got));
    EXPECT_EQ(std::string(bytes, got), ReadFile(byName.hostPath)) << found;
  }
}

TEST_F(FilesTest, NamesGivenWhileMissingAreMatchedOnceCreated) {
  File file;
  std::string hostPath;
  // Looking the name up while it is missing gives the layer a chance to remember the lower-case
  // spelling. The creation in upper case must replace whatever was remembered.
  ASSERT_FALSE(ResolvePath(R"(C:\dlward.log)", &hostPath));
  ASSERT_FALSE(CreateFile(R"(C:\DLWARD.LOG)", &file));
  ASSERT_FALSE(Close(file));
  ASSERT_FALSE(ResolvePath(R"(C:\dlward.log)", &hostPath));
  EXPECT_EQ(hostPath, Host("DLWARD.LOG"));
  // A single entry shows that the second spelling did not lead to a second file.
  EXPECT_EQ(test::ListDirectory(dir.path), "DLWARD.LOG\n");
}

}  // namespace
}  // namespace dlward::platform
