#include "os/rawfile.h"

#include <gtest/gtest.h>

#include <string>

#include "support.h"

namespace cr {
namespace {

TEST(RawFile, FailedOpens) {
  crtest::TempDir dir;
  RawFile in;
  EXPECT_FALSE(in.OpenForReading(dir / "missing")) << "a missing input is not created";
  EXPECT_FALSE(crtest::FileExists(dir / "missing"));
  EXPECT_FALSE(in.OpenForReading(dir.path())) << "a folder is no input";
}

}  // namespace
}  // namespace cr
