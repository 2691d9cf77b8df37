#include "os/linkname.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support.h"

namespace cr {
namespace {

#ifndef _WIN32
namespace fs = std::filesystem;

TEST(NameThroughLinks, FollowsTheLinksAtTheEndOfAPath) {
  crtest::TempDir dir;
  fs::create_directory(dir / "etc");
  crtest::WriteFile(dir / "etc/real.ini", "[HTML]\n");
  fs::create_symlink(dir / "etc/real.ini", dir / "absolute.ini");
  fs::create_symlink("etc/real.ini", dir / "relative.ini");
  fs::create_symlink("relative.ini", dir / "chain.ini");
  fs::create_symlink(dir / "etc/missing.ini", dir / "dangling.ini");
  fs::create_symlink("loop-b", dir / "loop-a");
  fs::create_symlink("loop-a", dir / "loop-b");
  const struct {
    std::string path, shown;
  } cases[] = {
      {dir / "etc/real.ini", dir / "etc/real.ini"},            // no link
      {dir / "absolute.ini", dir / "etc/real.ini"},            // absolute target
      {dir / "relative.ini", dir / "etc/real.ini"},            // from the link's folder
      {dir / "chain.ini", dir / "etc/real.ini"},               // link to a link
      {dir / "dangling.ini", dir / "etc/missing.ini"},         // the file that would be made
      {dir / "missing.ini", dir / "missing.ini"},              // nothing there
      {"relative-to-nothing.ini", "relative-to-nothing.ini"},  // a bare name stays bare
  };
  for (const auto& c : cases) EXPECT_EQ(NameThroughLinks(c.path), c.shown) << c.path;
  // A loop ends after as many links as the system follows, at one of them.
  const std::string loop = NameThroughLinks(dir / "loop-a");
  EXPECT_TRUE(loop == dir / "loop-a" || loop == dir / "loop-b") << loop;
}
#endif

}  // namespace
}  // namespace cr
