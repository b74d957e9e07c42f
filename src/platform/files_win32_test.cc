// The Win32 file layer where its behaviour is the program's: drive mapping,
// names without regard to case, the directory search, creating, renaming
// and deleting, and the failure numbers a log shows on every host.
// Instead of windows.h: it keeps the interface names free of its macros.
#include <filesystem>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/files.h"
#include "platform/system.h"
#include "platform/win32_text.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"

namespace dlward::platform {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::ScopedEnvironment;
using test::SetFileDate;
using test::TempDir;
using test::WriteFile;

// Drive C is a temporary directory, as a test hub maps it.
class FilesTest : public ::testing::Test {
 protected:
  // `dir` is declared above `drives`, so its path exists when this mapping is built; swapping the
  // two members would read an unconstructed path. Listings are kept between calls, so one left by
  // an earlier test would otherwise answer for this test's drive C.
  FilesTest() : drives("DLWARD_DRIVES", "c=" + dir.path.string() + "\\") {
    ForgetDirectoryListings();
  }
  // The body runs before the members are destroyed, so files a failed ASSERT left open are closed
  // while the directory and the mapping are still there.
  ~FilesTest() override {
    CloseAllFiles();
    ForgetDirectoryListings();
  }

  // What FindFiles finds; the names-only search must find the same.
  std::vector<std::string> Names(std::string_view pattern, int expected = 0) {
    // `expected` is the number both searches must return: 0 when something was found, else the
    // failure number. The names are compared in order, so the two searches must also sort alike.
    std::vector<FoundFile> found;
    EXPECT_EQ(FindFiles(pattern, &found), expected) << pattern;
    std::vector<std::string> names;
    for (const auto& file : found) names.push_back(file.name);
    std::vector<std::string> namesAlone;
    EXPECT_EQ(FindNames(pattern, &namesAlone), expected) << pattern;
    EXPECT_EQ(namesAlone, names) << pattern;
    return names;
  }

  TempDir dir;
  ScopedEnvironment drives;
};

// A Failure tests true when something went wrong, so ASSERT_FALSE around a call means that it
// succeeded. In the first path one ".." cancels FIDO, the two left over stop at the root of the
// drive, and "." drops out, which leaves OUT\A.FLO below the mapped directory.
TEST_F(FilesTest, MappedDrivesStayBelowTheirDirectory) {
  std::string hostPath;
  ASSERT_FALSE(ResolvePath("C:\\FIDO\\..\\..\\..\\OUT\\.\\A.FLO", &hostPath));
  EXPECT_EQ(hostPath, dir.path.string() + "\\OUT\\A.FLO");
  // A network path has no drive letter to map and comes back unchanged.
  ASSERT_FALSE(ResolvePath("\\\\server\\fido\\out", &hostPath));
  EXPECT_EQ(hostPath, "\\\\server\\fido\\out");
  // A drive that is neither mapped nor on the machine.
  for (char letter = 'Y'; letter > 'D'; --letter) {
    const char root[] = {letter, ':', '\\', '\0'};
    if (GetDriveTypeA(root) != DRIVE_NO_ROOT_DIR) continue;
    EXPECT_EQ(ResolvePath(std::string(1, letter) + ":\\RUN.LOG", &hostPath).number,
              kDeviceUnavailable);
    break;
  }
}

// Hidden files, system files and directories are left out. The order is CLO, flo, HLO because
// names compare in upper case; by plain bytes "00f00064.flo" would come last, since "f" sorts
// after "F".
TEST_F(FilesTest, SearchFindsVisibleFilesWithoutRegardToCaseSortedByUpperName) {
  WriteFile(dir / "OUT" / "00f00064.flo", "a");
  WriteFile(dir / "OUT" / "00F00064.HLO", "bb");
  WriteFile(dir / "OUT" / "00F00064.CLO", "");
  WriteFile(dir / "OUT" / "00F00064.DLO", "hidden");
  WriteFile(dir / "OUT" / "00F00064.ILO", "system");
  fs::create_directory(dir / "OUT" / "00F00064.SEP");
  SetFileAttributesW((dir / "OUT" / "00F00064.DLO").wstring().c_str(), FILE_ATTRIBUTE_HIDDEN);
  SetFileAttributesW((dir / "OUT" / "00F00064.ILO").wstring().c_str(), FILE_ATTRIBUTE_SYSTEM);
  EXPECT_EQ(Names("c:/out/00F00064.*"),
            (std::vector<std::string>{"00F00064.CLO", "00f00064.flo", "00F00064.HLO"}));
  EXPECT_EQ(Names("C:\\OUT\\00F00064.FLO"), std::vector<std::string>{"00f00064.flo"});
  // The number tells the kinds of nothing apart: 2 for a plain name without a visible match, 18
  // for a wildcard without one, 3 for a directory that does not exist.
  EXPECT_TRUE(Names("C:\\OUT\\00F00064.DLO", 2).empty());
  EXPECT_TRUE(Names("C:\\OUT\\*.PKT", 18).empty());
  EXPECT_TRUE(Names("C:\\NONE\\*.*", 3).empty());
}

TEST_F(FilesTest, SearchGivesSizeAndTheLocalDateOfTheLastWrite) {
  WriteFile(dir / "OUT" / "A.OUT", std::string(60, 'x'));
  SetFileDate(dir / "OUT" / "A.OUT", 2021, 2, 1);
  std::vector<FoundFile> found;
  ASSERT_EQ(FindFiles("C:\\OUT\\A.OUT", &found), 0);
  EXPECT_EQ(found[0].size, 60u);
  // A DOS date packs years since 1980 above bit 9, the month above bit 5 and the day below: 41 *
  // 512 + 2 * 32 + 1 = 21057.
  EXPECT_EQ(found[0].dosDate, ((2021 - 1980) << 9) | (2 << 5) | 1);
}

TEST_F(FilesTest, EachDirectoryIsReadOnceAndSeesTheProgramsOwnChanges) {
  WriteFile(dir / "OUT" / "A.FLO", "");
  // The count runs on through the whole process, so only its growth is compared.
  const std::uint64_t before = DirectoryReadCount();
  EXPECT_EQ(Names("C:\\OUT\\*.*").size(), 1u);
  File file;
  // The directory is spelled "c:\out" here, "C:\OUT" above and "C:\Out" below. All three must
  // reach the same kept listing, or the last search would miss a change or read again.
  ASSERT_FALSE(CreateNewFile("c:\\out\\B.FLO", &file));
  ASSERT_FALSE(Close(file));
  ASSERT_FALSE(RenameNoReplace("C:\\OUT\\A.FLO", "C:\\OUT\\A.HLO"));
  ASSERT_FALSE(DeleteFile("C:\\OUT\\B.flo"));
  EXPECT_EQ(Names("C:\\Out\\*.*"), std::vector<std::string>{"A.HLO"});
  EXPECT_EQ(DirectoryReadCount(), before + 1);
}

TEST_F(FilesTest, FilesAreCreatedAppendedAndReadAtPositions) {
  fs::create_directory(dir / "OUT");
  File file;
  ASSERT_FALSE(CreateNewFile("C:\\OUT\\A.PKT", &file));
  // The refused create must leave `file` alone: the Append that follows still writes through the
  // handle opened before it.
  EXPECT_EQ(CreateNewFile("C:\\OUT\\a.pkt", &file).number, kFileExists);
  ASSERT_FALSE(Append(file, "0123456789"));
  ASSERT_FALSE(Close(file));
  ASSERT_FALSE(OpenForAppending("C:\\OUT\\A.PKT", &file));
  ASSERT_FALSE(Append(file, "AB"));
  // Ten bytes and two more make 12; the cut to 11 drops the "B". Reading 8 bytes from offset 8
  // then meets the end after three, "89A", and is no failure.
  ASSERT_FALSE(SetFileSize(file, 11));
  char buffer[8] = {};
  std::size_t got = 0;
  ASSERT_FALSE(ReadAt(file, 8, buffer, sizeof buffer, &got));
  EXPECT_EQ(std::string(buffer, got), "89A");
  std::uint64_t size = 0;
  ASSERT_FALSE(GetFileSize(file, &size));
  EXPECT_EQ(size, 11u);
  ASSERT_FALSE(Close(file));
  // Unlike CreateNewFile, this accepts the existing name and empties the file.
  ASSERT_FALSE(CreateFile("C:\\OUT\\A.PKT", &file));
  ASSERT_FALSE(Close(file));
  EXPECT_EQ(ReadFile(dir / "OUT" / "A.PKT"), "");
}

// A metrics file is replaced in one step; a directory of its name is not.
TEST_F(FilesTest, RenameReplacingReplacesOnlyAFile) {
  WriteFile(dir / "OUT" / "A.TMP", "new");
  WriteFile(dir / "OUT" / "DLWARD.PROM", "old");
  ASSERT_FALSE(RenameReplacing("C:\\OUT\\A.TMP", "C:\\OUT\\DLWARD.PROM"));
  EXPECT_EQ(ReadFile(dir / "OUT" / "DLWARD.PROM"), "new");
  WriteFile(dir / "OUT" / "B.TMP", "newer");
  fs::create_directory(dir / "OUT" / "TAKEN");
  // A refused rename must leave the source where it was, with its content.
  EXPECT_EQ(RenameReplacing("C:\\OUT\\B.TMP", "C:\\OUT\\TAKEN").number, kAccessError);
  EXPECT_EQ(ReadFile(dir / "OUT" / "B.TMP"), "newer");
}

TEST_F(FilesTest, RenameNeverReplacesAndFailuresCarryTheHostsNumbers) {
  WriteFile(dir / "OUT" / "A.FLO", "from");
  WriteFile(dir / "OUT" / "A.BSY", "held");
  WriteFile(dir / "OUT" / "HELD.LOG", "old");
  // A file another program holds open without sharing it (root under Wine
  // passes over the read-only attribute, so that is not what is shown here).
  const HANDLE held = CreateFileW((dir / "OUT" / "HELD.LOG").wstring().c_str(), GENERIC_READ, 0,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  // The target differs from A.BSY on disk only in case and still counts as existing. The failure
  // carries the name as the caller spelled it.
  const Failure exists = RenameNoReplace("C:\\OUT\\A.FLO", "C:\\OUT\\a.bsy");
  EXPECT_EQ(exists.number, kFileExists);
  EXPECT_EQ(exists.file, "C:\\OUT\\a.bsy");
  EXPECT_EQ(ReadFile(dir / "OUT" / "A.BSY"), "held");
  EXPECT_EQ(ReadFile(dir / "OUT" / "A.FLO"), "from");
  File file;
  // A missing file and a missing directory above it give different numbers.
  EXPECT_EQ(OpenForReading("C:\\OUT\\NONE.FLO", &file).number, kFileNotFound);
  EXPECT_EQ(OpenForReading("C:\\NODIR\\A.FLO", &file).number, kPathNotFound);
  EXPECT_EQ(DeleteFile("C:\\OUT\\NONE.FLO").number, kFileNotFound);
  const Failure inUse = OpenForAppending("C:\\OUT\\HELD.LOG", &file);
  EXPECT_EQ(inUse.number, kAccessError);
  EXPECT_EQ(inUse.operation, "open");
  CloseHandle(held);
  EXPECT_EQ(OpenForReading("C:\\OUT", &file).number, kAccessError);
}

TEST_F(FilesTest, NamesAboveByte127AndLongPathsAreKept) {
  // 0x8E is "A" with diaeresis in the DOS code pages a hub uses.
  const std::string name =
      "C:\\OUT\\M\x8E"
      "RZ.TXT";
  fs::create_directory(dir / "OUT");
  File file;
  ASSERT_FALSE(CreateNewFile(name, &file));
  ASSERT_FALSE(Close(file));
  // The byte must survive the way to the host's wide characters and back.
  EXPECT_EQ(Names("C:\\OUT\\M*.*"), std::vector<std::string>{"M\x8ERZ.TXT"});
  ASSERT_FALSE(DeleteFile(name));

  std::string deep = "C:";
  // The name alone is 2 + 6 * 61 = 368 characters, before the mapping puts the temporary directory
  // in place of "C:".
  for (int level = 0; level < 6; ++level) deep += "\\" + std::string(60, 'D');
  // Six levels of 60 letters: beyond the 260 characters of a plain path.
  std::string made = dir.path.string();
  for (int level = 0; level < 6; ++level) {
    made += "\\" + std::string(60, 'D');
    // CreateDirectoryW makes only the last component, hence one call per level, and the prefix
    // lifts the length limit. The names given to the platform layer below carry no prefix.
    CreateDirectoryW((L"\\\\?\\" + fs::path(made).wstring()).c_str(), nullptr);
  }
  ASSERT_FALSE(CreateNewFile(deep + "\\LONG.FLO", &file));
  ASSERT_FALSE(Append(file, "x"));
  ASSERT_FALSE(Close(file));
  EXPECT_EQ(Names(deep + "\\*.FLO"), std::vector<std::string>{"LONG.FLO"});
  EXPECT_FALSE(DeleteFile(deep + "\\LONG.FLO"));
}

TEST_F(FilesTest, FailuresNameTheNativePathAndMissingDirectoriesTheDriveMapping) {
  WriteFile(dir / "OUT" / "A.FLO", "");
  EXPECT_FALSE(CheckDirectory("c:\\out"));
  const Failure missing = CheckDirectory("C:\\INBOUND");
  EXPECT_EQ(missing.number, kPathNotFound);
  EXPECT_EQ(missing.hostPath, dir.path.string() + "\\INBOUND");
  EXPECT_NE(missing.hint.find("DLWARD_DRIVES=c="), std::string::npos) << missing.hint;
  // A file where a directory is wanted counts as a missing path.
  EXPECT_EQ(CheckDirectory("C:\\OUT\\A.FLO").number, kPathNotFound);
  // Q: is neither mapped nor (under Wine's default prefix) a drive.
  const Failure unmapped = CheckDirectory("Q:\\OUT");
  EXPECT_EQ(unmapped.number, kDeviceUnavailable);
  EXPECT_FALSE(unmapped.hint.empty());
  File file;
  const Failure notFound = OpenForReading("C:\\OUT\\NONE.FLO", &file);
  EXPECT_EQ(notFound.hostPath, dir.path.string() + "\\OUT\\NONE.FLO");
  // An opened file's host path keeps the caller's spelling "a.flo", while a search reports the one
  // on disk.
  ASSERT_FALSE(OpenForReading("C:\\OUT\\a.flo", &file));
  EXPECT_EQ(file.hostPath, dir.path.string() + "\\OUT\\a.flo");
  ASSERT_FALSE(Close(file));
}

TEST_F(FilesTest, AgesFlagsAndNamesWithoutRegardToCase) {
  EXPECT_FALSE(NamesAreCaseSensitive());
  WriteFile(dir / "OUT" / "OLD.BSY", "");
  SetFileDate(dir / "OUT" / "OLD.BSY", 2020, 1, 1);
  std::int64_t seconds = 0;
  ASSERT_FALSE(GetFileAge("C:\\OUT\\old.bsy", &seconds));
  // 365 days are 31,536,000 seconds; a file dated January 2020 is older than that on any clock
  // from 2021 on.
  EXPECT_GT(seconds, 86400 * 365);
  EXPECT_EQ(GetFileAge("C:\\OUT\\NONE.BSY", &seconds).number, kFileNotFound);
}

TEST_F(FilesTest, ARefreshedEntryShowsWhatAnotherProgramDidInTheSpellingOnDisk) {
  WriteFile(dir / "OUT" / "A.FLO", "");
  EXPECT_EQ(Names("C:\\OUT\\*.BSY", 18).size(), 0u);
  // Both counts are taken after the first search, which has already read the directory.
  const std::uint64_t reads = DirectoryReadCount();
  const std::uint64_t calls = HostCallCount();
  // The mailer creates its flag in small letters behind the program's back.
  WriteFile(dir / "OUT" / "a.bsy", "");
  // The kept listing does not know of the new file yet, so the search still gives 18.
  EXPECT_EQ(Names("C:\\OUT\\*.BSY", 18).size(), 0u);
  // Asked for as A.BSY, the entry is looked up on the host and listed as "a.bsy". The second
  // refresh, after the removal, takes it out again.
  RefreshDirectoryEntry("C:\\OUT\\A.BSY");
  EXPECT_EQ(Names("C:\\OUT\\*.BSY"), std::vector<std::string>{"a.bsy"});
  fs::remove(dir / "OUT" / "a.bsy");
  RefreshDirectoryEntry("C:\\OUT\\A.BSY");
  EXPECT_EQ(Names("C:\\OUT\\*.BSY", 18).size(), 0u);
  // No further directory read, yet more host calls: the refresh asks about the one entry instead
  // of listing everything again.
  EXPECT_EQ(DirectoryReadCount(), reads);
  EXPECT_GT(HostCallCount(), calls);
}

// Several Windows errors share one number, such as access denied and sharing violation, so a log
// does not tell them apart by number.
TEST(HostFailureNumber, WindowsErrorsGiveTheNumbersOfTheSameConditionsOnPosix) {
  const struct {
    DWORD error;
    int number;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, kFileNotFound},
      {ERROR_PATH_NOT_FOUND, kPathNotFound},
      {ERROR_ACCESS_DENIED, kAccessError},
      {ERROR_SHARING_VIOLATION, kAccessError},
      {ERROR_DISK_FULL, kDiskFull},
      {ERROR_HANDLE_DISK_FULL, kDiskFull},
      {ERROR_WRITE_PROTECT, kWriteProtected},  // a write-protected disk or medium
      {ERROR_FILE_EXISTS, kFileExists},
      {ERROR_ALREADY_EXISTS, kFileExists},
      {ERROR_TOO_MANY_OPEN_FILES, kTooManyOpenFiles},
      {ERROR_NOT_READY, kDeviceUnavailable},
      {ERROR_INVALID_FUNCTION, kInternalError},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HostFailureNumber(static_cast<int>(c.error), ""), c.number) << c.error;
  }
}

}  // namespace
}  // namespace dlward::platform
