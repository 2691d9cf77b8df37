#include "os/hostcodepage.h"

#include <gtest/gtest.h>

#include <cstdlib>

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
#endif

}  // namespace
}  // namespace cr
