#include "os/hostcodepage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "support.h"

#ifndef _WIN32
#include "os/hostcodepage_posix.h"
#endif

namespace cr {
namespace {

#ifndef _WIN32
TEST(CodePage, EnvironmentWithUtf8OrCLocaleSearchesBytes) {
  for (const char* locale : {"C", "C.UTF-8", "en_US.utf8", "POSIX", "no_such_locale"}) {
    ::setenv("LC_ALL", locale, 1);
    EXPECT_FALSE(CodePageFromEnvironment().IsDoubleByte()) << locale;
    // Files in UTF-16 are converted to UTF-8 in all of these: the C locale
    // passes bytes through, and a locale that is not there counts as C.
    EXPECT_EQ(HostCharacterSet(), "UTF-8") << locale;
  }
  ::unsetenv("LC_ALL");
}

TEST(CodePage, DoubleByteSetsKnownByNameAgreeWithTheCLibrary) {
  // Each locale is compiled into a folder of the test's own, so that the C
  // library can be asked whatever the machine has installed.
  crtest::TempDir dir;
  ::setenv("LOCPATH", dir.path().c_str(), 1);
  int compared = 0;
  for (const char* locale : {"zh_CN GBK", "zh_TW BIG5", "zh_HK BIG5-HKSCS", "ja_JP SHIFT_JIS", "ko_KR EUC-KR"}) {
    const std::string language(locale, std::strchr(locale, ' ')), set(std::strchr(locale, ' ') + 1);
    const std::string name = language + "." + set;
    // -c: the compiled locale is usable despite the warnings some charmaps give.
    const std::string command =
        "localedef -c -i " + language + " -f " + set + " '" + (dir / name) + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) == -1 || !std::filesystem::exists(dir / name)) continue;
    ::setenv("LC_ALL", name.c_str(), 1);
    const CodePage by_name = CodePageFromEnvironment(), asked = CodePageOfLocale();
    ASSERT_TRUE(asked.IsDoubleByte()) << name << " did not load";
    for (int b = 0; b < 256; ++b) {
      EXPECT_EQ(by_name.IsLeadByte(static_cast<unsigned char>(b)), asked.IsLeadByte(static_cast<unsigned char>(b)))
          << name << " byte " << b;
    }
    ++compared;
  }
  ::unsetenv("LC_ALL");
  ::unsetenv("LOCPATH");
  if (compared == 0) GTEST_SKIP() << "localedef could not compile any of the locales";
}
#endif

}  // namespace
}  // namespace cr
