#include "os/transcoding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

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

// Append() copies ASCII runs and UTF-8 straight where it can; character by
// character through the system is what it must still give, byte for byte
// and in the count, whatever the text: broken and cut-off sequences next to
// ASCII, characters the target lacks, double-byte text whose trail bytes
// are ASCII.
TEST(SystemTranscoderTest, AppendGivesWhatEachCharacterThroughTheSystemGives) {
  const char* const pairs[][2] = {
      {"UTF-8", "UTF-8"},        {"UTF-8", "windows-1252"}, {"UTF-8", "ISO-8859-15"},
      {"windows-1252", "UTF-8"}, {"CP936", "UTF-8"},        {"CP936", "windows-1252"},
#ifndef _WIN32
      {"UTF-8", "UTF-16LE"},
#endif
  };
  // Pieces a text is made of: ASCII, valid UTF-8 of two to four bytes
  // (\xC3\xA9 is also GBK, \x81\x5C a GBK character with '\' as its trail),
  // lone and stray bytes, overlong forms, a surrogate, cut-off sequences.
  const std::string pieces[] = {"Oak Hill ",    "a",        ", \"x\"\t",         std::string(9, 'z'), "\xC3\xA9",
                                "\xE2\x82\xAC", "\xCE\xA9", "\xE6\x97\xA5",      "\xF0\x9F\x98\x80",  "\x81\x5C",
                                "\xFF",         "\x80",     "\xC0\xAF",          "\xED\xA0\x80",      "\xE2\x82",
                                "\xF0\x9F",     "\xC3",     std::string("\0", 1)};
  std::vector<std::string> texts = {""};
  for (const std::string& piece : pieces) texts.push_back(piece);
  std::uint64_t state = 42;  // a fixed sequence of mixtures, the same every run
  for (int i = 0; i < 400; ++i) {
    std::string text;
    for (int n = static_cast<int>(i % 9); n >= 0; --n) {
      state = state * 6364136223846793005u + 1442695040888963407u;
      text += pieces[(state >> 33) % (sizeof pieces / sizeof pieces[0])];
    }
    texts.push_back(text);
  }
  for (const auto& [from, to] : pairs) {
    SystemTranscoder fast, slow;
    std::string reason;
    ASSERT_TRUE(fast.Open(from, to, &reason)) << from << " to " << to << ": " << reason;
    ASSERT_TRUE(slow.Open(from, to, &reason)) << reason;
    for (const std::string& text : texts) {
      std::string fast_out = "kept ", slow_out = "kept ";
      const std::size_t fast_replaced = fast.Append(text, fast_out);
      EXPECT_EQ(fast_replaced, slow.AppendEachCharacter(text, slow_out)) << from << " to " << to << ": " << text;
      EXPECT_EQ(fast_out, slow_out) << from << " to " << to << ": " << text;
      if (fast.Unchanged(text)) {
        EXPECT_EQ(slow_out, "kept " + text) << from << " to " << to << ": " << text;
      }
    }
    // ASCII is left as it is, but where the target writes it otherwise.
    EXPECT_EQ(fast.Unchanged("Oak Hill, \"x\"\t"), std::string(to) != "UTF-16LE") << from << " to " << to;
    EXPECT_FALSE(fast.Unchanged("caf\xC3\xA9")) << from << " to " << to;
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
