#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/directory_cache.h"
#include "platform/fault_injection.h"
#include "platform/file_moves.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"

namespace dlward::platform {
namespace {

using test::ReadFile;
using test::WriteFile;

class FileMovesTest : public ::testing::Test {
 protected:
  FileMovesTest() : drives("DLWARD_DRIVES", "C=" + dir.path.string()) {
    ForgetDirectoryListings();
    WriteFile(dir / "Out/00F00064.MO0", std::string(100000, 'x'));
    WriteFile(dir / "Hold/TAKEN", "taken");
  }
  ~FileMovesTest() override {
    ClearFaults();
    ForgetDirectoryListings();
  }
  test::TempDir dir;
  test::ScopedEnvironment drives;
};

// Across file systems (the rename fails with EXDEV) the file is copied,
// and a copy cut short leaves the source whole and no file under either
// name in the target directory.
TEST_F(FileMovesTest, AMoveAcrossFileSystemsIsWholeOrNotAtAll) {
  InjectFault(FaultKind::kRename, 1, EXDEV);
  InjectFault(FaultKind::kWrite, 1, ENOSPC);
  EXPECT_EQ(MoveFileWhole(R"(C:\OUT\00F00064.MO0)", R"(C:\HOLD\001)").number, 61);
  EXPECT_EQ(test::ListDirectory(dir / "Hold"), "TAKEN\n");
  EXPECT_EQ(ReadFile(dir / "Out/00F00064.MO0").size(), 100000u);

  // A copy a killed run left half is no obstacle.
  WriteFile(dir / "Hold/001.$$$", "half");
  InjectFault(FaultKind::kRename, 1, EXDEV);
  ASSERT_FALSE(MoveFileWhole(R"(C:\OUT\00F00064.MO0)", R"(C:\HOLD\001)"));
  EXPECT_EQ(test::ListDirectory(dir / "Out"), "");
  EXPECT_EQ(ReadFile(dir / "Hold/001"), std::string(100000, 'x'));

  // Never over a file of the target's name, copied or renamed.
  for (const bool across : {false, true}) {
    if (across) InjectFault(FaultKind::kRename, 1, EXDEV);
    EXPECT_EQ(MoveFileWhole(R"(C:\HOLD\001)", R"(C:\HOLD\TAKEN)").number, 58);
    EXPECT_EQ(ReadFile(dir / "Hold/TAKEN"), "taken");
    EXPECT_EQ(test::ListDirectory(dir / "Hold"), "001\nTAKEN\n");
  }
}

TEST_F(FileMovesTest, DirectoriesAreMadeListedAndRemoved) {
  ASSERT_FALSE(MakeDirectory(R"(C:\HOLD\20261217)"));
  ASSERT_FALSE(MakeDirectory(R"(C:\HOLD\20261217)")) << "one that exists is fine";
  EXPECT_EQ(MakeDirectory(R"(C:\HOLD\TAKEN)").number, 58) << "a file of that name";
  std::vector<DirectoryEntry> entries;
  ASSERT_FALSE(ListEntries(R"(C:\HOLD)", &entries));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_TRUE(entries[0].directory);
  EXPECT_EQ(entries[1].name, "TAKEN");
  EXPECT_EQ(entries[1].size, 5u);
  EXPECT_EQ(ListEntries(R"(C:\NONE)", &entries).number, 53);
  ASSERT_FALSE(RemoveEmptyDirectory(R"(C:\HOLD\20261217)"));
  EXPECT_NE(RemoveEmptyDirectory(R"(C:\HOLD)").number, 0) << "not empty";
}

}  // namespace
}  // namespace dlward::platform
