/*
 * Checks how BindFeedSettings turns the feeds section of an INI file into paths, channel texts and
 * crawl texts, and how FeedTimeFor derives a zone offset. Binding starts from built-in values,
 * stamps the date and time into some of the texts, and reports a value it refuses through the
 * optional list of notes. Unlike the binding of the report texts, it leaves the INI content as it
 * was.
 */
#include "settings/feeds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expected.h"
#include "text/codepage.h"
#include "text/inifile.h"

namespace cr {
namespace {

const CodePage kSingleByte = CodePage::SingleByte();

TEST(FeedSettingsTest, NoSectionLeavesEveryFeedOffWithTheBuiltInTexts) {
  // Another section is present, so the test shows that a missing feeds section is not an error:
  // the paths stay empty and no note is made.
  const IniFile ini("[HTML]\r\nHeader=x\r\n");
  std::vector<std::string> notes;
  const FeedSettings s = BindFeedSettings(ini, crtest::kMarch5Utc, kSingleByte, &notes);
  EXPECT_EQ(s.rss_path, "");
  EXPECT_EQ(s.json_path, "");
  EXPECT_EQ(s.crawl_path, "");
  EXPECT_EQ(s.channel.title, "Closures and delays");
  EXPECT_EQ(s.channel.link, "");
  EXPECT_EQ(s.channel.description, "Closures and delays currently being reported");
  EXPECT_EQ(s.channel.ttl_minutes, 5);
  EXPECT_EQ(s.crawl.separator, " * ");
  EXPECT_EQ(s.crawl_charset, "UTF-8");
  EXPECT_TRUE(notes.empty());
}

TEST(FeedSettingsTest, ReadsTheSectionStampsOnlyItsStampedTextsAndWritesNothing) {
  // The section name is in lower case here and capitalized in the tests below; both spellings are
  // found. Quotes keep the blanks around the separator and the closing text.
  const std::string text =
      "[HTML]\r\nHeader=h\r\n[feeds]\r\n"
      "RssFile=/var/www/closures.rss\r\nJsonFile=C:\\web\\closures.json\r\nCrawlFile=crawl.txt\r\n"
      "FeedTitle=WXYZ for *DATE*\r\nFeedLink=https://wxyz.example/?a=1&b=2\r\n"
      "FeedDescription=as of *TIME*\r\nFeedTtl=15\r\n"
      "CrawlOpening=CLOSINGS *TIME*: \r\nCrawlSeparator=\" *DATE* \"\r\nCrawlClosing=\" END\"\r\n"
      "CrawlEmpty=None at *TIME*\r\nCrawlCharset=windows-1252\r\n";
  const IniFile ini(text);
  std::vector<std::string> notes;
  const FeedSettings s = BindFeedSettings(ini, crtest::kMarch5Utc, kSingleByte, &notes);
  EXPECT_EQ(s.rss_path, "/var/www/closures.rss");
  EXPECT_EQ(s.json_path, "C:\\web\\closures.json");
  EXPECT_EQ(s.crawl_path, "crawl.txt");
  EXPECT_EQ(s.channel.title, "WXYZ for March 05, 2024");
  EXPECT_EQ(s.channel.link, "https://wxyz.example/?a=1&b=2");
  EXPECT_EQ(s.channel.description, "as of 09:07:02 AM");
  EXPECT_EQ(s.channel.ttl_minutes, 15);
  EXPECT_EQ(s.crawl.opening, "CLOSINGS 09:07:02 AM:");  // the INI trims blanks outside quotes
  EXPECT_EQ(s.crawl.separator, " *DATE* ") << "the separator is not stamped";
  EXPECT_EQ(s.crawl.closing, " END");
  EXPECT_EQ(s.crawl.empty, "None at 09:07:02 AM");
  EXPECT_EQ(s.crawl_charset, "windows-1252");
  EXPECT_TRUE(notes.empty());
  // Compares the bytes as well as the flag, so that neither an added key nor a reformatted line
  // goes unnoticed.
  EXPECT_EQ(ini.Bytes(), text);
  EXPECT_FALSE(ini.Changed()) << "runs never add the section's keys";
}

TEST(FeedSettingsTest, MinutesThatAreNotUnderstoodGiveTheBuiltInValueAndANote) {
  const struct {
    const char* value;
    int minutes;
  } cases[] = {{"1", 1}, {"1440", 1440}, {"0", 5}, {"1441", 5}, {"-5", 5}, {"5 min", 5}, {"", 5}, {"99999999999", 5}};
  // The accepted range includes both ends, 1 and 1440. The last value is too large for a 32-bit
  // integer and must be refused, not wrapped into range. An empty value is refused with a note,
  // whereas a missing key gives 5 silently.
  for (const auto& c : cases) {
    const IniFile ini(std::string("[Feeds]\nFeedTtl=") + c.value + "\n");
    std::vector<std::string> notes;
    EXPECT_EQ(BindFeedSettings(ini, std::nullopt, kSingleByte, &notes).channel.ttl_minutes, c.minutes) << c.value;
    // No accepted case uses 5, so a result of 5 here means that the value was refused.
    if (c.minutes == 5) {
      ASSERT_EQ(notes.size(), 1u) << c.value;
      EXPECT_EQ(notes[0], std::string("[Feeds] FeedTtl=") + c.value +
                              " is not a whole number of minutes from 1 to 1440; 5 is used");
    } else {
      EXPECT_TRUE(notes.empty());
    }
  }
}

TEST(FeedSettingsTest, LongTextsAreCutAndNoTimeStampsNothing) {
  const IniFile ini("[Feeds]\nFeedTitle=" + std::string(5000, 't') + "\nFeedDescription=at *TIME*\n");
  // The list of notes may be null when the caller doesn't want them.
  const FeedSettings s = BindFeedSettings(ini, std::nullopt, kSingleByte, nullptr);
  // 5000 bytes are cut to 2999, the same limit that the longer report texts have.
  EXPECT_EQ(s.channel.title, std::string(2999, 't'));
  // With no time to stamp, the placeholder is replaced by nothing; it doesn't stay in the text.
  EXPECT_EQ(s.channel.description, "at ");
}

TEST(FeedSettingsTest, FeedTimeTakesTheZoneFromLocalAndUniversalTime) {
  // 2024-03-05 09:07:02 UTC.
  const std::int64_t instant = 1709629622;
  const struct {
    LocalTime local;
    int offset;
  } cases[] = {
      {{2024, 3, 5, 9, 7, 2}, 0},     {{2024, 3, 5, 4, 7, 2}, -300},
      {{2024, 3, 5, 14, 37, 2}, 330}, {{2024, 3, 4, 21, 22, 2}, -705},  // the day before
      {{2024, 3, 5, 10, 7, 3}, 60},  // a second off, as on a leap second: still whole minutes
  };
  // The offset is local time minus universal time. For 21:22:02 on March 4 against 09:07:02 on
  // March 5 the gap is 11 hours 45 minutes, so -705; ignoring the date would give +735. In the
  // last case 3601 seconds become 60 minutes.
  for (const auto& c : cases) {
    const FeedTime t = FeedTimeFor(instant, c.local);
    EXPECT_EQ(t.utc_offset_minutes, c.offset);
    EXPECT_EQ(t.hour, c.local.hour);
    EXPECT_EQ(t.day, c.local.day);
  }
}

}  // namespace
}  // namespace cr
