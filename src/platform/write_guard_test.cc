// The read-only switch: once thrown, every call that would change the disk
// refuses and changes nothing, but for the one output the operator named.
// The switch stays thrown for the rest of the process: this binary holds
// this one case alone.
#include "platform/write_guard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_moves.h"
#include "platform/files.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"

namespace dlward::platform {
namespace {

using test::WriteFile;

// Every file and directory below `root` with its bytes.
std::string Tree(const std::filesystem::path& root) {
  std::string tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    tree += std::filesystem::relative(entry.path(), root).generic_string();
    if (entry.is_regular_file()) tree += " " + test::ReadFile(entry.path());
    tree += "\n";
  }
  return tree;
}

TEST(WriteGuardTest, EveryWriteIsRefusedButTheNamedOutput) {
  test::TempDir dir;
  test::ScopedEnvironment drives("DLWARD_DRIVES", "C=" + dir.path.string());
  WriteFile(dir / "OUT/00F00064.FLO", "C:\\OUT\\00F00064.MO0\r\n");
  WriteFile(dir / "OUT/00F00064.MO0", "bundle");
  WriteFile(dir / "LOG/DLWARD.LOG", "log");
  ASSERT_FALSE(MakeDirectory(R"(C:\EMPTY)"));
  const std::string before = Tree(dir.path);

  File log;
  ASSERT_FALSE(OpenForAppending(R"(C:\LOG\DLWARD.LOG)", &log));
  RefuseWrites();
  AllowOutput(R"(C:\METRICS\DLWARD.PROM)");
  EXPECT_TRUE(WritesRefused());

  // kInternalError: a refusal is a fault of the program.
  const auto refused = [](const Failure& failure) { return failure.number == kInternalError; };
  File file;
  EXPECT_TRUE(refused(CreateFile(R"(C:\OUT\NEW.PKT)", &file)));
  EXPECT_TRUE(refused(CreateNewFile(R"(C:\OUT\NEW.PKT)", &file)));
  EXPECT_TRUE(refused(OpenForAppending(R"(C:\OUT\00F00064.FLO)", &file)));
  EXPECT_TRUE(refused(Append(log, "more")));
  EXPECT_TRUE(refused(SetFileSize(log, 0)));
  EXPECT_TRUE(refused(SyncFile(log)));
  EXPECT_FALSE(Close(log));
  bool locked = false;
  bool existed = false;
  EXPECT_TRUE(refused(LockFile(R"(C:\DLWARD.LCK)", &file, &locked, &existed)));
  EXPECT_TRUE(refused(DeleteFile(R"(C:\OUT\00F00064.MO0)")));
  EXPECT_TRUE(refused(RenameNoReplace(R"(C:\OUT\00F00064.MO0)", R"(C:\OUT\X.MO0)")));
  EXPECT_TRUE(refused(RenameReplacing(R"(C:\OUT\00F00064.MO0)", R"(C:\OUT\00F00064.FLO)")));
  EXPECT_TRUE(refused(MoveFileWhole(R"(C:\OUT\00F00064.MO0)", R"(C:\EMPTY\001)")));
  EXPECT_TRUE(refused(MakeDirectory(R"(C:\HOLD)")));
  EXPECT_TRUE(refused(RemoveEmptyDirectory(R"(C:\EMPTY)")));
  EXPECT_TRUE(refused(SyncDirectoryOf(R"(C:\OUT\00F00064.FLO)")));
  // A temporary name of ours anywhere but beside the named output.
  EXPECT_TRUE(refused(CreateNewFile(R"(C:\OUT\DLWARD00.$$$)", &file)));
  const Failure named = DeleteFile(R"(C:\OUT\00F00064.FLO)");
  EXPECT_EQ(named.file, R"(C:\OUT\00F00064.FLO)");
  EXPECT_NE(named.operation.find("refused to delete"), std::string::npos) << named.operation;
  EXPECT_EQ(Tree(dir.path), before);

  // The named output, written under a temporary name of ours beside it.
  WriteFile(dir / "METRICS/OLD", "");
  ASSERT_FALSE(CreateNewFile(R"(C:\METRICS\DLWARD07.$$$)", &file));
  EXPECT_FALSE(Append(file, "metrics"));
  EXPECT_FALSE(Close(file));
  EXPECT_FALSE(RenameReplacing(R"(C:\METRICS\DLWARD07.$$$)", R"(C:\METRICS\DLWARD.PROM)"));
  EXPECT_EQ(test::ReadFile(dir / "METRICS/DLWARD.PROM"), "metrics");
  EXPECT_TRUE(refused(CreateNewFile(R"(C:\METRICS\OTHER.PROM)", &file)));
  EXPECT_TRUE(refused(DeleteFile(R"(C:\METRICS\OLD)")));
}

}  // namespace
}  // namespace dlward::platform
