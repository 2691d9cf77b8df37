#include "os/transcoding.h"

#include <gtest/gtest.h>

#include <string>

namespace cr {
namespace {

TEST(SystemTranscoderTest, ConvertsAndCountsWhatTheTargetLacks) {
  const struct {
    const char* from;
    const char* to;
    std::string in, out;
    std::size_t replaced;
  } cases[] = {
      {"windows-1252", "UTF-8", "Caf\xE9 \x93Z\x94 \x80", "Caf\xC3\xA9 \xE2\x80\x9CZ\xE2\x80\x9D \xE2\x82\xAC", 0},
      {"UTF-8", "windows-1252", "Caf\xC3\xA9 \xE2\x82\xAC", "Caf\xE9 \x80", 0},
      {"UTF-8", "windows-1252", "\xCE\xA9 ok \xE6\x97\xA5", "? ok ?", 2},
      {"UTF-8", "UTF-8", "ok \xC3\xA9 \xFF \xC3", "ok \xC3\xA9 \xEF\xBF\xBD \xEF\xBF\xBD", 2},
      {"utf8", "windows-1252", "bad \xFF", "bad ?", 1},
      {"ISO-8859-15", "UTF-8", "\xA4", "\xE2\x82\xAC", 0},
      {"windows-1252", "windows-1252", "plain & \xE9", "plain & \xE9", 0},
#ifndef _WIN32
      // ASCII is not passed through as it is into a character set in which
      // it is other bytes (Windows offers no such target).
      {"UTF-8", "UTF-16LE", "ok\xC3\xA9", std::string("o\0k\0\xE9\0", 6), 0},
#endif
  };
  for (const auto& c : cases) {
    SystemTranscoder t;
    std::string reason;
    ASSERT_TRUE(t.Open(c.from, c.to, &reason)) << c.from << " to " << c.to << ": " << reason;
    std::string out = "kept ";
    EXPECT_EQ(t.Append(c.in, out), c.replaced) << c.in;
    EXPECT_EQ(out, "kept " + c.out);
  }
}

TEST(SystemTranscoderTest, AnUnknownCharacterSetIsRefusedByName) {
  SystemTranscoder t;
  std::string reason;
  EXPECT_FALSE(t.Open("UTF-8", "no-such-charset-42", &reason));
  EXPECT_EQ(reason, "this system knows no character set named no-such-charset-42");
}

}  // namespace
}  // namespace cr
