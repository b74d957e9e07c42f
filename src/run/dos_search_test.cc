/*
 * Runs several searches through one probe against a temporary directory, so that what a miss
 * leaves behind can be checked as well as what a match sets.
 */
#include "run/dos_search.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace dlward {
namespace {

TEST(FileFind, FindsTheFirstMatchAndKeepsTheLastSizeAfterAMiss) {
  test::TempDir dir;
  test::WriteFile(dir / "b.flo", "12345");
  test::WriteFile(dir / "A.HLO", "1");
  test::WriteFile(dir / ".hidden.flo", "1");
  std::filesystem::create_directory(dir / "C.FLO");
  const std::string pattern = dir.path.string() + "\\*.?LO";
  FileProbe probe;
  ASSERT_EQ(FileFindFirst(probe, pattern), 0);
  EXPECT_EQ(probe.foundDir, dir.path.string() + "\\");
  // A.HLO is expected first although b.flo was written before it.
  EXPECT_EQ(probe.foundName, "A.HLO");
  EXPECT_EQ(probe.foundSize, 1u);
  ASSERT_EQ(FileFindFirst(probe, dir.path.string() + "\\B.FLO"), 0);
  // The pattern's case differs, yet the name comes back as stored.
  EXPECT_EQ(probe.foundName, "b.flo");
  EXPECT_EQ(probe.foundSize, 5u);
  // A wildcard without a match gives 18, a plain missing name 2, a missing directory 3.
  EXPECT_EQ(FileFindFirst(probe, dir.path.string() + "\\*.XYZ"), 18);
  EXPECT_EQ(probe.foundName, "");
  EXPECT_EQ(FileFindFirst(probe, dir.path.string() + "\\NONE.TXT"), 2);
  EXPECT_EQ(probe.foundSize, 5u);
  EXPECT_EQ(FileFindFirst(probe, dir.path.string() + "\\NODIR\\*.*"), 3);
}

}  // namespace
}  // namespace dlward
