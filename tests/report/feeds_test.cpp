/*
 * Runs lists of closures through the RSS, JSON and crawl writers into memory and compares what
 * comes out with exact expected bytes. Replay() plays the part of the list reader; Rss(), Json()
 * and CrawlOf() each join sink, writer, converter and feed, replay the rows, call Finish() and
 * hand back the text with the tally of bytes the code page lacks. The guids expected in whole
 * feeds come from a separate ClosureGuids in GuidOf(), which is itself held against a plain
 * map-based reference. The last tests swap in a UTF-16 converter, a sink that fails and receivers
 * that record events.
 */
#include "report/feeds.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "memorybytes.h"
#include "text/unicode.h"
#include "windows1252.h"

namespace cr {
namespace {

struct Row {
  std::string category, organisation, status;
};

// Hands `rows` to `to` as a reading would: a Category() at each change of
// category, the rows as lines 1, 2, ...
void Replay(const std::vector<Row>& rows, ClosureReceiver& to) {
  // Only neighbours are compared, so a category that returns after another is announced again.
  // Testing i == 0 first keeps rows[i - 1] in range and gives a first row with an empty category
  // its event too. Lines count from 1, which leaves 0 free to mean no list line.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i == 0 || rows[i].category != rows[i - 1].category) to.Category(rows[i].category);
    to.Closure(cr::Closure{rows[i].category, rows[i].organisation, rows[i].status, i + 1});
  }
}

// The bytes written, with every CR LF read back as LF once the test has
// checked that no LF came without its CR.
std::string Lines(const std::string& bytes) {
  // A CR is dropped only when an LF follows, so "a\r\nb\r" comes back as "a\nb\r" and a stray CR
  // still spoils the comparison.
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n') {
      // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function
      // returning a string cannot do.
      EXPECT_TRUE(i > 0 && bytes[i - 1] == '\r') << "a bare line feed at " << i;
    }
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    out.push_back(bytes[i]);
  }
  return out;
}

// A fixed time keeps the date lines of the expected feeds constant. The last number is the offset
// from UTC in minutes.
const FeedTime kRunTime{2024, 3, 5, 9, 7, 2, 0};

FeedChannel Channel() {
  FeedChannel c;
  c.title = "WXYZ closings";
  c.link = "https://wxyz.example/closings";
  c.description = "Closures & delays";
  c.ttl_minutes = 5;
  return c;
}

// A feed's output together with its count of bytes that had no character and the list line of the
// first of them.
struct Rendered {
  std::string text;
  Unconvertible lacking;
};

// Passing std::nullopt for `built` asks for a feed without a build date. The sink is read only
// after Finish(), since the feed cannot know that the list has ended, and so cannot write its
// closing tags, before that call.
Rendered Rss(const std::vector<Row>& rows, const std::optional<FeedTime>& built = kRunTime,
             const FeedChannel& channel = Channel()) {
  StringSink sink;
  TextWriter out(sink);
  crtest::Windows1252ToUtf8 to_utf8;
  RssFeed feed(out, channel, built, to_utf8);
  Replay(rows, feed);
  EXPECT_TRUE(feed.Finish());
  return {Lines(sink.bytes), feed.Lacking()};
}

// Same path as Rss(), with a converter and feed of its own, so neither text nor counts carry over
// from one rendering to the next.
Rendered Json(const std::vector<Row>& rows, const std::optional<FeedTime>& built = kRunTime,
              const FeedChannel& channel = Channel()) {
  StringSink sink;
  TextWriter out(sink);
  crtest::Windows1252ToUtf8 to_utf8;
  JsonFeed feed(out, channel, built, to_utf8);
  Replay(rows, feed);
  EXPECT_TRUE(feed.Finish());
  return {Lines(sink.bytes), feed.Lacking()};
}

// In order: the opening, the separator between closures, the closing, and the text that stands
// alone when the list is empty.
CrawlTexts Crawl() { return CrawlTexts{"CLOSINGS: ", " +++ ", " -- END", "No closings"}; }

// The bytes are returned without going through Lines(): the crawl is expected as one run of text
// with no line end, so a CR LF in it must show up as a difference.
Rendered CrawlOf(const std::vector<Row>& rows, const CrawlTexts& texts = Crawl()) {
  StringSink sink;
  TextWriter out(sink);
  crtest::Windows1252ToUtf8 to;
  CrawlText crawl(out, texts, to);
  Replay(rows, crawl);
  EXPECT_TRUE(crawl.Finish());
  return {sink.bytes, crawl.Lacking()};
}

// The guid of rows[index], which must exist. The rows before it are hashed too, because a
// closure's guid depends on how many identical ones came earlier: for the second of two equal
// rows, hashing that row alone would give the first one's guid.
std::string GuidOf(const std::vector<Row>& rows, std::size_t index) {
  ClosureGuids guids;
  std::string guid;
  for (std::size_t i = 0; i <= index; ++i) {
    guid = guids.Next(cr::Closure{rows[i].category, rows[i].organisation, rows[i].status, i + 1});
  }
  return guid;
}

TEST(FeedTextTest, XmlTextCannotBreakTheDocument) {
  // The string with a NUL is built with its length, 3 + 1 + 4 + 1 = 9, as it would otherwise end
  // at the NUL. Its expected text is split before "bell" because a hex escape takes in every hex
  // digit after it, and "b" and "e" are hex digits. Line breaks are expected as character
  // references, since an XML parser turns a literal CR into LF; NUL and BEL may not stand in XML
  // 1.0 even as references, hence U+FFFD.
  const struct {
    std::string in, out;
  } cases[] = {
      {"A & B", "A &amp; B"},
      {"<b>Closed</b>", "&lt;b&gt;Closed&lt;/b&gt;"},
      {"\"5\" o'clock", "&quot;5&quot; o&apos;clock"},
      {"]]>", "]]&gt;"},
      {"Closed\nreopens at noon", "Closed&#10;reopens at noon"},
      {"a\rb\tc", "a&#13;b\tc"},
      {std::string("nul\0bell\x07", 9),
       "nul\xEF\xBF\xBD"
       "bell\xEF\xBF\xBD"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"bad \xE9 byte", "bad \xEF\xBF\xBD byte"},
      {"\xEF\xBF\xBE", "\xEF\xBF\xBD"},  // U+FFFE is no XML character
      {"*DATE* at *TIME*", "*DATE* at *TIME*"},
  };
  for (const auto& c : cases) {
    std::string out;
    AppendXmlText(out, c.in);
    EXPECT_EQ(out, c.out) << c.in;
  }
}

TEST(FeedTextTest, JsonStringsAreRfc8259AndSafeInAScript) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"plain", "\"plain\""},
      {"say \"hi\" \\ bye", "\"say \\\"hi\\\" \\\\ bye\""},
      {"a\nb\rc\td\be\ff", "\"a\\nb\\rc\\td\\be\\ff\""},
      {std::string("\0\x1F", 2), "\"\\u0000\\u001f\""},
      {"</script><b>&", "\"\\u003c/script\\u003e\\u003cb\\u003e\\u0026\""},
      {"caf\xC3\xA9 \xE2\x80\xA8", "\"caf\xC3\xA9 \\u2028\""},
      {"bad \xE9", "\"bad \\ufffd\""},
      {"", "\"\""},
  };
  for (const auto& c : cases) {
    std::string out;
    AppendJsonString(out, c.in);
    EXPECT_EQ(out, c.out) << c.in;
  }
}

TEST(FeedTextTest, DatesInEnglishWithTheirZone) {
  // The clock fields are already local and are printed unshifted; the offset only supplies the
  // zone, so -330 gives -0530 (5 * 60 + 30). The weekday is not among the fields and has to be
  // worked out from the date. The cases take in a leap day with a leap second, a date before 1970,
  // and 03:14:08 on 19 January 2038, one second past the largest signed 32-bit Unix time.
  const struct {
    FeedTime time;
    const char* rfc822;
    const char* rfc3339;
  } cases[] = {
      {{2024, 3, 5, 9, 7, 2, 0}, "Tue, 05 Mar 2024 09:07:02 +0000", "2024-03-05T09:07:02+00:00"},
      {{2024, 2, 29, 23, 59, 60, 60}, "Thu, 29 Feb 2024 23:59:60 +0100", "2024-02-29T23:59:60+01:00"},
      {{2000, 1, 1, 0, 0, 0, -330}, "Sat, 01 Jan 2000 00:00:00 -0530", "2000-01-01T00:00:00-05:30"},
      {{1969, 12, 31, 19, 0, 0, -300}, "Wed, 31 Dec 1969 19:00:00 -0500", "1969-12-31T19:00:00-05:00"},
      {{2038, 1, 19, 3, 14, 8, 0}, "Tue, 19 Jan 2038 03:14:08 +0000", "2038-01-19T03:14:08+00:00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Rfc822Date(c.time), c.rfc822);
    EXPECT_EQ(Rfc3339Date(c.time), c.rfc3339);
  }
}

TEST(ClosureGuidsTest, KeptWhileTheFieldsStayNewWhenTheStatusChanges) {
  // FNV-1a 64's published test vectors: the guids rest on this exact hash.
  EXPECT_EQ(Fnv1a64(""), 0xcbf29ce484222325u);
  EXPECT_EQ(Fnv1a64("a"), 0xaf63dc4c8601ec8cu);
  EXPECT_EQ(Fnv1a64("foobar"), 0x85944171f73967e8u);

  const std::vector<Row> today = {{"Schools", "Oak Hill", "Closed"}, {"Churches", "St. Ann's", "Delayed"}};
  std::vector<Row> later = today;
  later[0].status = "Delayed 2 hours";
  // Row 1 follows a row whose status differs between the two lists, so this also shows that
  // different closures earlier in the list do not affect a guid.
  EXPECT_EQ(GuidOf(today, 1), GuidOf(later, 1)) << "an unchanged closure keeps its guid";
  EXPECT_NE(GuidOf(today, 0), GuidOf(later, 0)) << "a changed status gives a new guid";
  EXPECT_EQ(GuidOf(today, 0).size(), 16u);
  EXPECT_EQ(GuidOf(today, 0).find_first_not_of("0123456789abcdef"), std::string::npos);

  const std::vector<Row> twice = {{"S", "Oak Hill", "Closed"}, {"S", "Oak Hill", "Closed"}};
  EXPECT_NE(GuidOf(twice, 0), GuidOf(twice, 1)) << "a closure listed twice gets two guids";
  // The first of two equal closures has the guid it would have alone, so a repeat added further
  // down does not make the earlier item look new.
  EXPECT_EQ(GuidOf(twice, 0), GuidOf({twice[0]}, 0));
  // The fields' lengths go in with them: moving bytes between fields changes the guid.
  EXPECT_NE(GuidOf({{"ab", "c", "d"}}, 0), GuidOf({{"a", "bc", "d"}}, 0));
  EXPECT_NE(GuidOf({{"", "a", ""}}, 0), GuidOf({{"a", "", ""}}, 0));
}

// The guids as first defined, with a map of counts and strings of bytes: the
// compact table of hashes seen must give every closure the same guid.
TEST(ClosureGuidsTest, CompactCountsGiveTheGuidsOfAMapOfCounts) {
  // For each hash of a closure's fields, how many closures with that hash have come before.
  std::unordered_map<std::uint64_t, std::uint64_t> seen;
  const auto reference = [&](const cr::Closure& c) {
    // A number as eight bytes, lowest first: 258 becomes 02 01 and six zero bytes. Fixing the
    // order keeps the guids the same on any machine.
    const auto length = [](std::uint64_t n) {
      std::string bytes;
      for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
      return bytes;
    };
    std::uint64_t hash = kFnv1a64Basis;
    // The inner call runs first, so each field goes in as its length and then its bytes, every
    // step continuing from the hash before it.
    for (const std::string_view field : {c.category, c.organisation, c.status})
      hash = Fnv1a64(field, Fnv1a64(length(field.size()), hash));
    // The count is looked up under the hash of the fields alone and only then mixed in. A new
    // entry starts at 0, so a first closure mixes in 0, its first repeat 1. Even the 0 is hashed,
    // as eight zero bytes.
    hash = Fnv1a64(length(seen[hash]++), hash);
    // Sixteen digits and the terminating NUL; %016llx keeps leading zeros, so the length never
    // varies.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return std::string(hex);
  };
  ClosureGuids guids;
  // Enough closures for the table to grow several times, a third of them
  // repeats, some many times over, and empty fields.
  for (std::uint64_t i = 0; i < 30000; ++i) {
    // Every third i is folded into 0 to 499, the others stay themselves. For i = 3, 3 * 7919 =
    // 23757 and k is 257, the same k as at i = 257. All three fields derive from k, so those two
    // closures are equal; only their line numbers differ, and these do not enter the guid.
    const std::uint64_t k = i % 3 == 0 ? (i * 7919) % 500 : i;
    const std::string organisation = "Org " + std::to_string(k);
    const std::string status = k % 5 == 0 ? "" : "Closed";
    const cr::Closure c{k % 2 == 0 ? "Schools" : "", organisation, status, i + 1};
    const std::string guid(guids.Next(c));
    ASSERT_EQ(guid, reference(c)) << "closure " << i;
    // Asking for the guid again must not count the closure again, or its next repeat would drift
    // from the reference.
    ASSERT_EQ(guids.Last(), guid);
  }
}

TEST(RssFeedTest, WholeFeed) {
  // The three closures differ, so each expected guid can be taken from a list of one. The row with
  // an empty category must have no category element at all, not an empty one.
  const Rendered r = Rss({{"Schools", "Oak Hill School", "Closed"},
                          {"Schools", "Elm School", "Delayed"},
                          {"", "No Category Inc", "Open late"}});
  const std::string g1 = GuidOf({{"Schools", "Oak Hill School", "Closed"}}, 0);
  const std::string g2 = GuidOf({{"Schools", "Elm School", "Delayed"}}, 0);
  const std::string g3 = GuidOf({{"", "No Category Inc", "Open late"}}, 0);
  EXPECT_EQ(r.text,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\">\n<channel>\n"
            "<title>WXYZ closings</title>\n<link>https://wxyz.example/closings</link>\n"
            "<description>Closures &amp; delays</description>\n"
            "<lastBuildDate>Tue, 05 Mar 2024 09:07:02 +0000</lastBuildDate>\n<ttl>5</ttl>\n"
            "<item>\n<title>Oak Hill School: Closed</title>\n<category>Schools</category>\n"
            "<guid isPermaLink=\"false\">" +
                g1 +
                "</guid>\n</item>\n"
                "<item>\n<title>Elm School: Delayed</title>\n<category>Schools</category>\n"
                "<guid isPermaLink=\"false\">" +
                g2 +
                "</guid>\n</item>\n"
                "<item>\n<title>No Category Inc: Open late</title>\n<guid isPermaLink=\"false\">" +
                g3 + "</guid>\n</item>\n</channel>\n</rss>\n");
  EXPECT_EQ(r.lacking.count, 0u);
}

// Without a time the lastBuildDate line is left out entirely, while the ttl stays.
TEST(RssFeedTest, EmptyListAndNoTimeAreAValidChannel) {
  EXPECT_EQ(Rss({}, std::nullopt).text,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\">\n<channel>\n"
            "<title>WXYZ closings</title>\n<link>https://wxyz.example/closings</link>\n"
            "<description>Closures &amp; delays</description>\n<ttl>5</ttl>\n</channel>\n</rss>\n");
}

// The list's tricky fields, each as the item's title in RSS and JSON and
// as the crawl shows it.
const struct TrickyField {
  // Names the case in a failure message, through SCOPED_TRACE.
  const char* name;
  // Raw windows-1252 bytes, as a list would hold them; the expected texts after it are UTF-8.
  Row row;
  // The JSON title includes its surrounding quotes, the RSS one excludes its tags, and the crawl
  // text is this closure's part only, without opening or closing.
  std::string rss_title, json_title, crawl;
  // Counts bytes that windows-1252 assigns no character, such as 81 and 9D. Control bytes do have
  // one, so the NUL and ESC that RSS replaces with U+FFFD leave this at 0.
  std::uint64_t lacking;
} kTricky[] = {
    {"ampersand", {"Schools", "A & B", "Closed"}, "A &amp; B: Closed", "\"A \\u0026 B: Closed\"", "A & B: Closed", 0},
    {"markup",
     {"<i>S</i>", "<b>Oak</b>", "Closed</p>"},
     "&lt;b&gt;Oak&lt;/b&gt;: Closed&lt;/p&gt;",
     "\"\\u003cb\\u003eOak\\u003c/b\\u003e: Closed\\u003c/p\\u003e\"",
     "<b>Oak</b>: Closed</p>",
     0},
    {"quotes",
     {"S", "\"5\" Club", "Kid's day off"},
     "&quot;5&quot; Club: Kid&apos;s day off",
     "\"\\\"5\\\" Club: Kid's day off\"",
     "\"5\" Club: Kid's day off",
     0},
    {"multi-line cell",
     {"S", "Oak Hill", "Closed\nreopens at noon"},
     "Oak Hill: Closed&#10;reopens at noon",
     "\"Oak Hill: Closed\\nreopens at noon\"",
     "Oak Hill: Closed reopens at noon",
     0},
    {"windows-1252",
     {"S", "Caf\xE9 \x93Z\x94", "Closed \x80"},
     "Caf\xC3\xA9 \xE2\x80\x9CZ\xE2\x80\x9D: Closed \xE2\x82\xAC",
     "\"Caf\xC3\xA9 \xE2\x80\x9CZ\xE2\x80\x9D: Closed \xE2\x82\xAC\"",
     "Caf\xC3\xA9 \xE2\x80\x9CZ\xE2\x80\x9D: Closed \xE2\x82\xAC",
     0},
    {"byte the code page lacks",
     {"S", "Oak\x81", "Closed\x9D"},
     "Oak\xEF\xBF\xBD: Closed\xEF\xBF\xBD",
     "\"Oak\xEF\xBF\xBD: Closed\xEF\xBF\xBD\"",
     "Oak\xEF\xBF\xBD: Closed\xEF\xBF\xBD",
     2},
    {"control bytes",
     {"S", std::string("Oak\0Hill", 8), "Closed\t\x1B"},
     "Oak\xEF\xBF\xBDHill: Closed\t\xEF\xBF\xBD",
     "\"Oak\\u0000Hill: Closed\\t\\u001b\"",
     "Oak Hill: Closed  ",
     0},
    {"placeholders", {"S", "*DATE*", "*TIME*"}, "*DATE*: *TIME*", "\"*DATE*: *TIME*\"", "*DATE*: *TIME*", 0},
};

TEST(FeedsTest, TrickyFieldsAreTextInEveryFeed) {
  for (const TrickyField& t : kTricky) {
    SCOPED_TRACE(t.name);
    const std::vector<Row> rows = {{"First", "Plain", "Open"}, t.row};
    const Rendered rss = Rss(rows);
    EXPECT_NE(rss.text.find("<title>" + t.rss_title + "</title>"), std::string::npos) << rss.text;
    const Rendered json = Json(rows);
    EXPECT_NE(json.text.find("\"title\": " + t.json_title), std::string::npos) << json.text;
    const Rendered crawl = CrawlOf(rows);
    EXPECT_EQ(crawl.text, "CLOSINGS: Plain: Open +++ " + t.crawl + " -- END");
    for (const Rendered* r : {&rss, &json, &crawl}) {
      // JSON writes the organisation and status several times over, in title, content_text and the
      // extension object, yet expects the same count as RSS: a lacking byte counts once, however
      // often it is written.
      EXPECT_EQ(r->lacking.count, t.lacking);
      EXPECT_EQ(r->lacking.first_line, t.lacking ? 2u : 0u) << "the list line of the first byte lacking";
    }
  }
}

TEST(JsonFeedTest, WholeFeed) {
  // With an empty category the tags are left out but the extension object still carries
  // "category": "", so a consumer finds all three fields there. The comma stands between items and
  // not after the last, which JSON forbids.
  const Rendered r = Json({{"Schools", "Oak Hill School", "Closed"}, {"", "Elm", "Late"}});
  const std::string g1 = GuidOf({{"Schools", "Oak Hill School", "Closed"}}, 0);
  const std::string g2 = GuidOf({{"", "Elm", "Late"}}, 0);
  EXPECT_EQ(r.text,
            "{\n  \"version\": \"https://jsonfeed.org/version/1.1\",\n  \"title\": \"WXYZ closings\",\n"
            "  \"home_page_url\": \"https://wxyz.example/closings\",\n"
            "  \"description\": \"Closures \\u0026 delays\",\n"
            "  \"_closure_report\": {\"updated\": \"2024-03-05T09:07:02+00:00\"},\n  \"items\": [\n"
            "    {\"id\": \"" +
                g1 +
                "\", \"title\": \"Oak Hill School: Closed\", \"content_text\": \"Oak Hill School: Closed\", "
                "\"tags\": [\"Schools\"],\n"
                "     \"_closure_report\": {\"category\": \"Schools\", \"organisation\": \"Oak Hill School\", "
                "\"status\": \"Closed\"}},\n"
                "    {\"id\": \"" +
                g2 +
                "\", \"title\": \"Elm: Late\", \"content_text\": \"Elm: Late\",\n"
                "     \"_closure_report\": {\"category\": \"\", \"organisation\": \"Elm\", \"status\": \"Late\"}}\n"
                "  ]\n}\n");
}

TEST(JsonFeedTest, EmptyListNoLinkNoTime) {
  // A missing link drops home_page_url, while a missing time leaves the _closure_report object in
  // place but empty.
  FeedChannel channel = Channel();
  channel.link.clear();
  EXPECT_EQ(Json({}, std::nullopt, channel).text,
            "{\n  \"version\": \"https://jsonfeed.org/version/1.1\",\n  \"title\": \"WXYZ closings\",\n"
            "  \"description\": \"Closures \\u0026 delays\",\n  \"_closure_report\": {},\n  \"items\": []\n}\n");
}

TEST(CrawlTextTest, OpeningSeparatorClosingOrTheEmptyText) {
  EXPECT_EQ(CrawlOf({}).text, "No closings");
  EXPECT_EQ(CrawlOf({{"S", "Oak", "Closed"}}).text, "CLOSINGS: Oak: Closed -- END");
  // The change from S to T leaves no trace: the crawl shows organisation and status, never the
  // category.
  EXPECT_EQ(CrawlOf({{"S", "Oak", "Closed"}, {"T", "Elm", "Late"}, {"T", "Ash", "Open"}}).text,
            "CLOSINGS: Oak: Closed +++ Elm: Late +++ Ash: Open -- END");
  // The settings' texts go through the same converter as the list's.
  const Rendered r = CrawlOf({{"S", "Oak", "Closed"}}, CrawlTexts{"\x93", "", "\x94\x81", ""});
  // 93 and 94 are the curly quotes of windows-1252; 81 has no character, becomes U+FFFD and is the
  // one byte counted.
  EXPECT_EQ(r.text, "\xE2\x80\x9COak: Closed\xE2\x80\x9D\xEF\xBF\xBD");
  EXPECT_EQ(r.lacking.count, 1u);
  EXPECT_EQ(r.lacking.first_line, 0u) << "a settings text, not a list line";
}

// UTF-8 into UTF-16LE, from the character functions of src/text.
class Utf8ToUtf16Le final : public Transcoder {
 public:
  std::size_t Append(std::string_view text, std::string& out) override {
    // NextUtf8 sets `length` to the bytes the character took before the loop steps on by it; the 1
    // is only a starting value.
    for (std::size_t at = 0, length = 1; at < text.size(); at += length) {
      AppendUtf16(out, NextUtf8(text.substr(at), length), false);
    }
    // Nothing is ever lacking, as UTF-16 can hold every Unicode character.
    return 0;
  }
};

TEST(CrawlTextTest, AnyCharacterSetUtf16Too) {
  StringSink sink;
  TextWriter out(sink);
  Utf8ToUtf16Le to;
  CrawlText crawl(out, CrawlTexts{"[", "|", "]", ""}, to);
  // U+010A is 0A 01 in UTF-16LE: its 0x0A is no line feed; the cell's line
  // break and tab are.
  Replay({{"S", "\xC4\x8A", "a\nb\tc"}, {"S", "d", "e"}}, crawl);
  // A crawl that blanked out bytes of 0A after conversion would damage U+010A here; line breaks
  // and tabs have to be recognised as characters.
  ASSERT_TRUE(crawl.Finish());
  std::string expected;
  for (const char32_t c : std::u32string(U"[\x10A: a b c|d: e]")) AppendUtf16(expected, c, false);
  EXPECT_EQ(sink.bytes, expected);
}

// A sink whose every write fails, as on a full disk.
class FullSink : public ByteSink {
 public:
  bool Write(const char*, std::size_t) override { return false; }
};

// With blocks of 16 bytes the RSS and JSON openings overflow a block, so a write can fail well
// before Finish(), which must still report it. "No closings" is 11 bytes and fits in one block,
// which covers a failure of the last, part-filled one.
TEST(FeedsTest, FinishSaysAWriteFailed) {
  FullSink sink;
  crtest::Windows1252ToUtf8 to;
  {
    TextWriter out(sink, 16);
    RssFeed feed(out, Channel(), kRunTime, to);
    EXPECT_FALSE(feed.Finish());
  }
  {
    TextWriter out(sink, 16);
    JsonFeed feed(out, Channel(), kRunTime, to);
    EXPECT_FALSE(feed.Finish());
  }
  {
    TextWriter out(sink, 16);
    CrawlText crawl(out, Crawl(), to);
    EXPECT_FALSE(crawl.Finish());
  }
}

// Records the events it receives, one text each.
class Recorder : public ClosureReceiver {
 public:
  // Copies the text, since a string_view does not own its bytes and the events are compared after
  // the replay is over.
  void Category(std::string_view c) override { events.push_back("category " + std::string(c)); }
  void Closure(const cr::Closure& c) override {
    events.push_back("closure " + std::to_string(c.line) + " " + std::string(c.organisation));
  }
  void Note(std::uint64_t line, std::string_view text) override {
    events.push_back("note " + std::to_string(line) + " " + std::string(text));
  }
  std::vector<std::string> events;
};

TEST(ClosureFanOutTest, EveryReceiverGetsEveryEventInOrder) {
  Recorder a, b;
  ClosureFanOut fan;
  // The events turn up in `a` and `b` themselves, so the fan-out refers to the receivers it is
  // given; they must outlive its use.
  fan.Add(a);
  fan.Add(b);
  fan.Note(1, "odd");
  Replay({{"S", "Oak", "Closed"}, {"T", "Elm", "Late"}}, fan);
  const std::vector<std::string> expected = {"note 1 odd", "category S", "closure 1 Oak", "category T",
                                             "closure 2 Elm"};
  // Each receiver's own order is checked, notes among the rest, but not which of the two is called
  // first.
  EXPECT_EQ(a.events, expected);
  EXPECT_EQ(b.events, expected);
}

}  // namespace
}  // namespace cr
