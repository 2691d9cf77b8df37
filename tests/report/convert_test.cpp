#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>

#include "codepages.h"
#include "memorybytes.h"
#include "report/listreader.h"
#include "report/report.h"
#include "support.h"
#include "text/codepage.h"

namespace cr {
namespace {

// Short fragments make each page line's origin plain to see.
ReportFragments Short() {
  ReportFragments f;
  f.HtmlOpen = "<html>";
  f.HtmlClose = "</html>";
  f.BodyOpen = "<body>";
  f.BodyClose = "</body>";
  f.Header = "H";
  f.NoClosureHeader = "N\n";
  f.CategoryOpen = "<c>";
  f.CategoryClose = "</c>";
  f.OrgStatusOpen = "<o>";
  f.OrgStatusClose = "</o>";
  f.OrgStatusSeparator = " is ";
  return f;
}

const CodePage kSingleByte = CodePage::SingleByte();

std::string Convert(const std::string* input_bytes, const ReportFragments& f = Short(),
                    TextBlocks blocks = {LineReader::kDefaultBlock, TextWriter::kWriteBlock}) {
  MemorySource source(input_bytes != nullptr ? *input_bytes : std::string_view());
  LineReader input(source, blocks.read);
  StringSink sink;
  TextWriter output(sink, blocks.write);
  EXPECT_EQ(ConvertClosureList(output, input_bytes ? &input : nullptr, f, kSingleByte), ConvertResult::Ok);
  SlackView rest;
  if (input_bytes != nullptr) {
    EXPECT_FALSE(input.ReadLine(rest)) << "the input is read to its end";
  }
  return sink.bytes;
}

// The page and the notes of a conversion of `input` in `page`, read in
// blocks of `read_block` bytes.
struct Converted {
  std::string page;
  ListNotes notes;
  ListTally tally;
};
Converted ConvertNoting(const std::string& input, const CodePage& page = kSingleByte,
                        std::size_t read_block = LineReader::kDefaultBlock) {
  MemorySource source(input);
  LineReader in(source, read_block);
  StringSink sink;
  TextWriter out(sink);
  Converted got;
  EXPECT_EQ(ConvertClosureList(out, &in, Short(), page, &got.notes, &got.tally), ConvertResult::Ok);
  got.page = sink.bytes;
  return got;
}

struct PageCase {
  const char* name;
  std::string input;
  std::vector<std::string> body;  // page lines between the openings and the closings
};
void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

class Pages : public testing::TestWithParam<PageCase> {};

TEST_P(Pages, GroupRunsOfEqualCategories) {
  std::vector<std::string> lines{"<html>", "<body>"};
  for (const std::string& l : GetParam().body) lines.push_back(l);
  lines.push_back("</body>");
  lines.push_back("</html>");
  EXPECT_EQ(Convert(&GetParam().input), crtest::PageOf(lines));
  // Lines read ahead for a record that runs on are kept across the blocks
  // the list is read in, however small.
  EXPECT_EQ(Convert(&GetParam().input, Short(), {3, 5}), crtest::PageOf(lines)) << "in blocks of 3 bytes";
}

using V = std::vector<std::string>;
INSTANTIATE_TEST_SUITE_P(
    Report, Pages,
    testing::Values(
        PageCase{"empty_file", "", V{"N"}}, PageCase{"three_blank_lines", "\n\n\n", V{"N"}},
        PageCase{"blank_lines_before_first_heading", "\n\r\n\"S\",\"O\",\"C\"\n\n\"S\",\"P\",\"D\"\n\n",
                 V{"H", "<c>S</c>", "<o>O is C</o>", "<o>P is D</o>"}},
        PageCase{"new_category_new_heading",
                 "\"Schools\",\"Oak Hill School\",\"Closed\"\r\n\"Schools\",\"Riverside\",\"Late\"\r\n"
                 "\"Churches\",\"Grace Chapel\",\"Cancelled\"\r\n",
                 V{"H", "<c>Schools</c>", "<o>Oak Hill School is Closed</o>", "<o>Riverside is Late</o>",
                   "<c>Churches</c>", "<o>Grace Chapel is Cancelled</o>"}},
        PageCase{"returning_category_gets_a_heading_again", "\"A\",\"1\",\"x\"\n\"B\",\"2\",\"y\"\n\"A\",\"3\",\"z\"",
                 V{"H", "<c>A</c>", "<o>1 is x</o>", "<c>B</c>", "<o>2 is y</o>", "<c>A</c>", "<o>3 is z</o>"}},
        PageCase{"categories_compare_by_case", "\"Schools\",\"a\",\"x\"\n\"schools\",\"b\",\"y\"\n",
                 V{"H", "<c>Schools</c>", "<o>a is x</o>", "<c>schools</c>", "<o>b is y</o>"}},
        PageCase{"empty_category_first", "\"\",\"a\",\"x\"\n\"S\",\"b\",\"y\"\n\"S\",\"c\",\"z\"\n",
                 V{"H", "<c></c>", "<o>a is x</o>", "<c>S</c>", "<o>b is y</o>", "<o>c is z</o>"}},
        PageCase{"all_categories_empty", "\"\",\"a\",\"x\"\n\"\",\"b\",\"y\"\n",
                 V{"H", "<c></c>", "<o>a is x</o>", "<o>b is y</o>"}},
        PageCase{"empty_category_on_the_fast_road_then_read_field_by_field", "\"\",\"a\",\"x\"\n,b,y\n",
                 V{"H", "<c></c>", "<o>a is x</o>", "<o>b is y</o>"}},
        PageCase{"unusable_lines_only", "one comma,\nnone\n\n", V{"N"}},
        PageCase{"empty_category_after_named", "\"S\",\"a\",\"x\"\n\"\",\"b\",\"y\"\n",
                 V{"H", "<c>S</c>", "<o>a is x</o>", "<c></c>", "<o>b is y</o>"}},
        PageCase{"unusable_lines_skipped", "one comma,\nnone\n\"S\",\"a\",\"x\"\nbad\n\n\"S\",\"b\",\"y\"",
                 V{"H", "<c>S</c>", "<o>a is x</o>", "<o>b is y</o>"}},
        // One line: its inner CRs stay, the last one goes; the quotes around
        // them are no field ends, so the line holds five fields.
        PageCase{"lone_cr_file_is_one_line", "\"S\",\"a\",\"x\"\r\"T\",\"b\",\"y\"\r",
                 V{"H", "<c>S</c>", "<o>a is x\"\r\"T, b, y</o>"}},
        PageCase{"cr_cr_lf_loses_its_cr", "\"S\",\"a\",\"x\"\r\r\n", V{"H", "<c>S</c>", "<o>a is x</o>"}},
        // Only at the start of the list is the mark no text.
        PageCase{"byte_order_mark_is_dropped", "\xEF\xBB\xBF\"S\",\"a\",\"x\"\n\xEF\xBB\xBF\"S\",\"b\",\"y\"\n",
                 V{"H", "<c>S</c>", "<o>a is x</o>", "<c>\xEF\xBB\xBF\"S\"</c>", "<o>b is y</o>"}},
        PageCase{"unquoted_fields_whole", "\"S\",\"a\",\"x\"\nS,b,y\n 'S' , 'c' , 'z' \n",
                 V{"H", "<c>S</c>", "<o>a is x</o>", "<o>b is y</o>", "<c>'S'</c>", "<o>'c' is 'z'</o>"}},
        PageCase{"lines_that_begin_like_the_one_before_but_are_unusable",
                 "\"S\",\"a\",\"x\"\n\"S\",\n\"S\",\"b\n\"S\"\n\"S\",\"c\",\"z\"\n",
                 V{"H", "<c>S</c>", "<o>a is x</o>", "<o>c is z</o>"}},
        // The quote after S is no field end: the category runs to "b".
        PageCase{"a_category_that_only_begins_like_the_current_one", "\"S\",\"a\",\"x\"\n\"S\"x,\"b\",\"y\",\"z\"\n",
                 V{"H", "<c>S</c>", "<o>a is x</o>", "<c>S\"x,\"b</c>", "<o>y is z</o>"}},
        PageCase{"same_beginning_then_more_fields", "\"S\",\"a\",\"x\"\n\"S\",\"\",\"b\",\"y\"\n",
                 V{"H", "<c>S</c>", "<o>a is x</o>", "<o> is b, y</o>"}},
        // Read field by field, then cut again on the fast road: the category
        // stays current across both.
        PageCase{"quoted_commas_and_doubled_quotes_between_plain_lines",
                 "\"S\",\"a, b\",\"x\"\n\"S\",\"The \"\"C\"\"\",\"y\"\n\"S\",\"c\",\"z\"\n\"T\",\"d\",\"5\" snow\"\n",
                 V{"H", "<c>S</c>", "<o>a, b is x</o>", "<o>The \"C\" is y</o>", "<o>c is z</o>", "<c>T</c>",
                   "<o>d is 5\" snow</o>"}},
        // Lists as spreadsheets and other exporters write them.
        PageCase{
            "cell_with_a_line_break",
            "\"Day Care\",\"Hilltop Centre\",\"Closed\nReopens Tuesday, 9 am, if roads are clear\"\n"
            "\"Day Care\",\"Elm Nursery\",\"Closed\"\n",
            V{"H", "<c>Day Care</c>", "<o>Hilltop Centre is Closed\r\nReopens Tuesday, 9 am, if roads are clear</o>",
              "<o>Elm Nursery is Closed</o>"}},
        PageCase{"cells_with_line_breaks_crlf_and_doubled_quotes",
                 "Schools,\"Oak\r\nHill\",\"Closed\r\n\r\n\"\"Snow\"\" day\"\r\nSchools,Elm,\"Open\"\r\n",
                 V{"H", "<c>Schools</c>", "<o>Oak\r\nHill is Closed\r\n\r\n\"Snow\" day</o>", "<o>Elm is Open</o>"}},
        PageCase{"category_with_a_line_break_then_the_fast_road",
                 "\"Day\nCare\",\"a\",\"x\"\n\"Day\nCare\",\"b\",\"y\"\n\"Day Care\",\"c\",\"z\"\n",
                 V{"H", "<c>Day\r\nCare</c>", "<o>a is x</o>", "<o>b is y</o>", "<c>Day Care</c>", "<o>c is z</o>"}},
        // A quote that is never closed takes no line after it.
        PageCase{"unclosed_quote_before_a_regular_line", "\"S\",\"a\",\"Closed\n\"S\",\"b\",\"Open\"\n",
                 V{"H", "<c>S</c>", "<o>a is Closed</o>", "<o>b is Open</o>"}},
        PageCase{"unclosed_quote_to_the_end_of_the_list", "\"S\",\"a\",\"x\nS,b,y\nS,c,z",
                 V{"H", "<c>S</c>", "<o>a is x</o>", "<o>b is y</o>", "<o>c is z</o>"}},
        PageCase{"unclosed_quote_whose_close_lies_past_the_bound",
                 [] {
                   std::string list = "\"S\",\"a\",\"x\n";
                   for (int i = 0; i < 120; ++i) list += "S,b" + std::to_string(i) + ",y\n";
                   return list + "z\"\nS,c,z\n";
                 }(),
                 [] {
                   V body{"H", "<c>S</c>", "<o>a is x</o>"};
                   for (int i = 0; i < 120; ++i) body.push_back("<o>b" + std::to_string(i) + " is y</o>");
                   body.push_back("<o>c is z</o>");
                   return body;
                 }()},
        PageCase{"unclosed_quote_whose_close_lies_past_the_byte_bound",
                 "\"S\",\"a\",\"x\nS,b," + std::string(70000, 'y') + "\"\nS,c,z\n",
                 V{"H", "<c>S</c>", "<o>a is x</o>", "<o>b is " + std::string(70000, 'y') + "\"</o>", "<o>c is z</o>"}},
        PageCase{"empty_rows_are_blank_lines",
                 "\"Sports\",\"A\",\"x\"\n,,\n\"\",\"\",\"\"\n , \n\"Sports\",\"B\",\"y\"\n",
                 V{"H", "<c>Sports</c>", "<o>A is x</o>", "<o>B is y</o>"}},
        PageCase{"empty_rows_first", "\"\",\"\",\"\"\n,,\r\n\"S\",\"A\",\"x\"\n", V{"H", "<c>S</c>", "<o>A is x</o>"}},
        PageCase{"a_stray_column",
                 "Schools,Oak Hill Elementary,Closed,\r\nSchools,Riverside,\"Two hours late\",\r\n"
                 "\"Schools\",\"Elm\",\"Open\",\"\"\r\n",
                 V{"H", "<c>Schools</c>", "<o>Oak Hill Elementary is Closed</o>", "<o>Riverside is Two hours late</o>",
                   "<o>Elm is Open</o>"}},
        PageCase{"header_row", "Category,Organisation,Status\nSchools,Oak,Closed\n",
                 V{"H", "<c>Schools</c>", "<o>Oak is Closed</o>"}},
        PageCase{"header_row_quoted_in_another_case",
                 "\xEF\xBB\xBF\"CATEGORY\",\"organization\",\"Status\"\r\n\"S\",\"O\",\"C\"\r\n",
                 V{"H", "<c>S</c>", "<o>O is C</o>"}},
        // Nothing else is taken for a header row.
        PageCase{"column_names_further_down", "\"S\",\"O\",\"C\"\n\"Category\",\"Organisation\",\"Status\"\n",
                 V{"H", "<c>S</c>", "<o>O is C</o>", "<c>Category</c>", "<o>Organisation is Status</o>"}},
        PageCase{"column_names_with_another_field", "Category,Organisation,Status,Notes\n",
                 V{"H", "<c>Category</c>", "<o>Organisation is Status, Notes</o>"}},
        // A list separated by semicolons is not guessed at: its lines are
        // skipped (the log says why, once).
        PageCase{"semicolons", "Schools;Oak;Closed\n\"S\",\"O\",\"C\"\nSchools;Elm;\"Open; late\"\n",
                 V{"H", "<c>S</c>", "<o>O is C</o>"}},
        PageCase{"markup_and_percent_unchanged", "\"<b>&amp;\",\"%s %d\\n\",\"100%\"\n",
                 V{"H", "<c><b>&amp;</c>", "<o>%s %d\\n is 100%</o>"}}),
    [](const testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

TEST(Convert, NoInputGivesTheNoticeAndNoHeading) {
  EXPECT_EQ(Convert(nullptr), crtest::PageOf({"<html>", "<body>", "N", "</body>", "</html>"}));
}

TEST(Convert, CrLfAndLfListsGiveTheSamePage) {
  const std::string lf = "\"S\",\"a\",\"x\"\n\"T\",\"b\",\"y\"\n";
  const std::string crlf = "\"S\",\"a\",\"x\"\r\n\"T\",\"b\",\"y\"\r\n";
  EXPECT_EQ(Convert(&lf), Convert(&crlf));
}

TEST(Convert, NoticeWithoutLineEndRunsIntoBodyClose) {
  ReportFragments f = Short();
  f.NoClosureHeader = "none";
  f.OrgStatusSeparator = "";
  const std::string empty;
  EXPECT_EQ(Convert(&empty, f), crtest::PageOf({"<html>", "<body>", "none</body>", "</html>"}));
  const std::string one = "\"S\",\"Org\",\"Closed\"";
  EXPECT_EQ(Convert(&one, f),
            crtest::PageOf({"<html>", "<body>", "H", "<c>S</c>", "<o>OrgClosed</o>", "</body>", "</html>"}));
}

TEST(Convert, LongLinesAndManyLinesConvertWhole) {
  const std::string status(50000, 's');
  std::string input = "\"S\",\"a\",\"" + status + "\"\n";
  for (int i = 0; i < 20000; ++i) input += "\"S\",\"o" + std::to_string(i) + "\",\"x\"\n";
  const std::string page = Convert(&input);
  EXPECT_NE(page.find("<o>a is " + status + "</o>\r\n"), std::string::npos);
  EXPECT_NE(page.find("<o>o19999 is x</o>\r\n</body>\r\n</html>\r\n"), std::string::npos);
  EXPECT_EQ(page.find("<c>S</c>"), page.rfind("<c>S</c>"));
}

// Short pieces are copied as fixed-size blocks that run past their ends:
// every length around the block size, at the very end of the list and
// across the output's write blocks, must still come out exact.
TEST(Convert, PiecesOfEveryLengthComeOutExact) {
  const std::size_t lengths[] = {0, 1, 7, 8, 9, 31, 32, 33, 63, 64, 65, 66, 127, 128, 300};
  ReportFragments f = Short();
  f.OrgStatusOpen = std::string(64, 'o');
  f.OrgStatusSeparator = std::string(65, '-');
  f.CategoryOpen = std::string(63, 'c');
  const auto page_line = [&](const std::string& org, const std::string& status) {
    return f.OrgStatusOpen + org + f.OrgStatusSeparator + status + "</o>";
  };

  for (std::size_t n : lengths) {  // one line, the last bytes of the list
    const std::string org(n, 'a'), status(n, 'b');
    const std::string input = "\"S\",\"" + org + "\",\"" + status + "\"";
    EXPECT_EQ(Convert(&input, f), crtest::PageOf({"<html>", "<body>", "H", f.CategoryOpen + "S</c>",
                                                  page_line(org, status), "</body>", "</html>"}))
        << n;
  }

  std::string input;
  std::vector<std::string> body{"H"};
  for (int i = 0; i < 30000; ++i) {
    const std::string org(lengths[i % 15], static_cast<char>('a' + i % 26));
    const std::string status(lengths[(i / 15) % 15], 'z');
    const std::string category = "K" + std::to_string(i / 7);
    input += "\"" + category + "\",\"" + org + "\",\"" + status + "\"\r\n";
    if (i % 7 == 0) body.push_back(f.CategoryOpen + category + "</c>");
    body.push_back(page_line(org, status));
  }
  std::vector<std::string> lines{"<html>", "<body>"};
  lines.insert(lines.end(), body.begin(), body.end());
  lines.push_back("</body>");
  lines.push_back("</html>");
  const std::string expected = crtest::PageOf(lines);
  ASSERT_GT(expected.size(), 4 * TextWriter::kWriteBlock);
  // Through the blocks of a short list, a middling one and a long one: every
  // block edge falls somewhere else in the lines.
  for (const TextBlocks blocks :
       {TextBlocksFor(0), TextBlocksFor(std::uint64_t{4} << 20), TextBlocksFor(std::uint64_t{1} << 30)}) {
    EXPECT_EQ(Convert(&input, f, blocks), expected) << "blocks of " << blocks.read << " and " << blocks.write;
  }
}

// The page the converter writes, with its fast road for well-formed lines,
// against one made of each line read field by field, over lists of random
// lines from the bytes that matter: quotes, commas, blanks, CRs, letters and,
// in a double-byte code page, lead bytes. The notes name the same lines.
TEST(Convert, TheFastRoadReadsLikeTheFieldByFieldReading) {
  static const char kBytes[] = {'"', '"', '"', ',', ',', ' ', '\t', '\r', 'a', 'b', 'S', '\x82'};
  for (bool double_byte : {false, true}) {
    const CodePage page = double_byte ? crtest::EastAsianCodePage() : kSingleByte;
    std::mt19937 gen(7);
    for (int list = 0; list < 2000; ++list) {
      std::string input, body;
      std::string current;
      bool heading = false;
      std::vector<std::uint64_t> irregular;
      for (int n = 1 + static_cast<int>(gen() % 8), number = 1; n > 0; --n, ++number) {
        std::string line;
        if (gen() % 2 == 0) {
          // Mostly well-formed, sometimes with the category of the line before.
          line = "\"" + (gen() % 2 ? current : std::string(1, "ST"[gen() % 2])) + "\",\"o" +
                 std::string(gen() % 3, ',') + "\",\"s\"";
        }
        for (int k = static_cast<int>(gen() % 12); k > 0; --k) {
          line.insert(gen() % (line.size() + 1), 1, kBytes[gen() % (double_byte ? 12 : 11)]);
        }
        std::string text;
        LineReading reading;
        // (A line whose quote runs on over its end is left to the tests of
        // records of several lines.)
        ReadClosureLine(line, number == 1, page, text, reading);
        if (reading.open_at_end) line.clear();
        input += line + "\n";
        if (!line.empty() && line.back() == '\r') line.pop_back();  // the CR of CR LF is the line end's
        ReadClosureLine(line, number == 1, page, text, reading);
        if (!line.empty() && reading.Irregular()) irregular.push_back(static_cast<std::uint64_t>(number));
        if (line.empty() || !reading.usable || reading.all_empty) continue;
        const std::string category = text.substr(0, reading.category_size);
        if (category != current || !heading) {
          if (!heading) body += "H\r\n";
          current = category;
          body += "<c>" + category + "</c>\r\n";
          heading = true;
        }
        body += "<o>" + text.substr(reading.category_size, reading.org_size) + " is " +
                text.substr(reading.category_size + reading.org_size) + "</o>\r\n";
      }
      if (!heading) body += "N\r\n";
      const Converted got = ConvertNoting(input, page);
      ASSERT_EQ(got.page, "<html>\r\n<body>\r\n" + body + "</body>\r\n</html>\r\n") << testing::PrintToString(input);
      std::vector<std::uint64_t> noted;
      for (const ListNotes::Note& note : got.notes.shown) noted.push_back(note.line_number);
      ASSERT_EQ(noted, irregular) << testing::PrintToString(input);
    }
  }
}

// Records that run on over line ends are read ahead and, when they do not
// close, read again from memory: the page and the notes must not depend on
// where the blocks the list is read in end.
TEST(Convert, RecordsOverSeveralLinesReadAlikeInAnyBlocks) {
  static const char kBytes[] = {'"', '"', ',', ',', '\n', '\n', '\r', 'a', 'S'};
  std::mt19937 gen(27);
  for (int list = 0; list < 300; ++list) {
    std::string input;
    for (int n = static_cast<int>(gen() % 400); n > 0; --n) input.push_back(kBytes[gen() % sizeof kBytes]);
    const auto convert = [&input](std::size_t block) {
      const Converted got = ConvertNoting(input, kSingleByte, block);
      std::string all = got.page;
      for (const ListNotes::Note& note : got.notes.shown) all += std::to_string(note.line_number) + note.text + "\n";
      return all + std::to_string(got.notes.not_shown);
    };
    const std::string whole = convert(LineReader::kDefaultBlock);
    ASSERT_EQ(convert(1), whole) << testing::PrintToString(input);
    ASSERT_EQ(convert(3), whole) << testing::PrintToString(input);
  }
}

TEST(Convert, TwentyIrregularLinesAreDescribedAndTheRestCounted) {
  std::string input;
  for (int i = 0; i < 25; ++i) input += "\"S\",\"o\",5\" s\n\"S\",\"o\",\"s\"\n";
  const ListNotes notes = ConvertNoting(input).notes;
  ASSERT_EQ(notes.shown.size(), 20u);
  EXPECT_EQ(notes.shown[0].line_number, 1u);
  EXPECT_EQ(notes.shown[19].line_number, 39u);
  EXPECT_EQ(notes.shown[19].text, "the status holds a double quote but is not in double quotes; read as \"5\" s\"");
  EXPECT_EQ(notes.not_shown, 5u);
}

// A sink that takes `room` bytes and then fails, like a full disk; a source
// that fails after its first block, like a failing drive.
struct FullSink : ByteSink {
  explicit FullSink(std::size_t room) : room(room) {}
  bool Write(const char*, std::size_t size) override {
    ++calls;
    if (size > room) return false;
    room -= size;
    return true;
  }
  std::size_t room;
  int calls = 0;
};
struct FailingSource : ByteSource {
  explicit FailingSource(std::string first) : first(std::move(first)) {}
  std::int64_t Read(char* data, std::size_t size) override {
    if (first.empty()) return -1;
    const std::size_t n = std::min(size, first.size());
    first.copy(data, n);
    first.erase(0, n);
    return static_cast<std::int64_t>(n);
  }
  std::string first;
};

// What a list came to, which tells a list of no closures (nothing, blank
// lines, empty rows, a header row alone) from lines none of which is one.
TEST(Convert, TheTallyTellsNoClosuresFromNoClosureList) {
  struct TallyCase {
    const char* name;
    std::string input;
    bool closures;
    std::uint64_t unusable;
  };
  const TallyCase cases[] = {
      {"empty", "", false, 0},
      {"blank lines and blanks", "\n\r\n  \n", false, 0},
      {"empty rows", ",,\n\"\",\"\",\"\"\n", false, 0},
      {"a header row alone", "Category,Organisation,Status\r\n", false, 0},
      {"semicolons", "Category;Organisation;Status\na;b;c\nd;e;f\n", false, 3},
      {"one field a line", "Closed\nOpen\n", false, 2},
      {"a header row and unusable lines", "Category,Organisation,Status\na,b\n", false, 1},
      {"unusable lines and a closure", "a\nb,c\n\"S\",\"O\",\"C\"\n", true, 2},
      // The column names followed by more with text: read as a record.
      {"a header row with more columns", "Category,Organisation,Status,Notes\n", true, 0},
  };
  for (const TallyCase& c : cases) {
    const ListTally tally = ConvertNoting(c.input).tally;
    EXPECT_EQ(tally.closures, c.closures) << c.name;
    EXPECT_EQ(tally.unusable, c.unusable) << c.name;
  }
}

// The notes name a record by its first line, and count every line of a
// record that runs on; a record read ahead for and then read alone is told
// of once.
TEST(Convert, NotesNameTheFirstLineOfARecord) {
  const std::string input =
      "Category,Organization,Status\n"  // 1: a header row, skipped without a note
      "\"S\",\"a\",\"x\n"               // 2: runs on
      "y\"\n"                           // 3
      "\"S\",\"b\",5\" c\n"             // 4
      "\"S\",\"c\",\"never closed\n"    // 5
      "\"S\",\"d\",\"e\"\n"             // 6
      "\"S\",\"e\",\"f\",\"g\"\n";      // 7
  const ListNotes notes = ConvertNoting(input).notes;
  std::vector<std::pair<std::uint64_t, std::string>> got;
  for (const ListNotes::Note& note : notes.shown) got.emplace_back(note.line_number, note.text);
  EXPECT_EQ(got, (std::vector<std::pair<std::uint64_t, std::string>>{
                     {4, "the status holds a double quote but is not in double quotes; read as \"5\" c\""},
                     {5, "the status has no closing double quote; read to the end of the line as \"never closed\""},
                     {7, "the line has 4 fields; the status and the fields after it read as \"f, g\""}}));
}

TEST(Convert, ASemicolonListIsToldOfOnce) {
  std::string input;
  for (int i = 0; i < 50; ++i) input += "Schools;School " + std::to_string(i) + ";Closed\r\n";
  input += "Schools,Oak\r\n";
  const ListNotes notes = ConvertNoting(input).notes;
  ASSERT_EQ(notes.shown.size(), 2u);
  EXPECT_EQ(notes.shown[0].line_number, 1u);
  EXPECT_EQ(notes.shown[0].text,
            "fewer than two separating commas, but semicolons: a list separated by semicolons (a spreadsheet's CSV in "
            "a continental locale) is not read; save it with commas; this line and every one like it skipped");
  EXPECT_EQ(notes.shown[1].line_number, 51u);
  EXPECT_EQ(notes.not_shown, 0u);
}

// What a receiver that is no page gets: every event in the order of the
// list, from the fast road and from the field-by-field one alike, a line
// break in a field as one LF, the header row and blank lines as nothing, a
// note before the closure it tells of. The page's own reading of the same
// list is the one the feeds get alongside it.
TEST(Convert, TheReaderHandsOutEventsWithLfLineBreaks) {
  struct Recorder final : ClosureReceiver {
    std::string events;
    void Category(std::string_view c) override { events += "C[" + std::string(c) + "]"; }
    void Closure(const cr::Closure& c) override {
      events += std::to_string(c.line) + "[" + std::string(c.category) + "|" + std::string(c.organisation) + "|" +
                std::string(c.status) + "]";
    }
    void Note(std::uint64_t line, std::string_view) override { events += "N" + std::to_string(line); }
  };
  const std::string input =
      "Category,Organisation,Status\r\n\r\n\"S\",\"a\",\"b\"\r\n\"S\",\"c\",\"d\ne\"\r\nS,x\"y,z\n\"T\",\"f\",\"g\"\n";
  const std::string expected = "C[S]3[S|a|b]4[S|c|d\ne]N66[S|x\"y|z]C[T]7[T|f|g]";
  MemorySource source(input);
  LineReader in(source);
  Recorder alone;
  const ClosureReading read = ReadClosureList(in, kSingleByte, alone);
  EXPECT_TRUE(read.read);
  EXPECT_TRUE(read.tally.closures);
  EXPECT_EQ(alone.events, expected);
  MemorySource again(input);
  LineReader lines(again);
  StringSink sink;
  TextWriter out(sink);
  Recorder beside_the_page;
  ASSERT_EQ(ConvertClosureList(out, &lines, Short(), kSingleByte, nullptr, nullptr, &beside_the_page),
            ConvertResult::Ok);
  EXPECT_EQ(beside_the_page.events, expected);
  EXPECT_NE(sink.bytes.find("<o>c is d\r\ne</o>\r\n"), std::string::npos) << sink.bytes;
}

TEST(Convert, AFailingOutputStopsTheConversion) {
  std::string input;
  for (int i = 0; i < 100000; ++i) input += "\"S\",\"org\",\"closed\"\n";
  MemorySource source(input);
  LineReader in(source);
  FullSink sink(1000);
  TextWriter out(sink);
  EXPECT_EQ(ConvertClosureList(out, &in, Short(), kSingleByte), ConvertResult::WriteFailed);
  EXPECT_EQ(sink.calls, 1) << "nothing more is tried after the first failed write";
}

TEST(Convert, AFailingInputIsReportedAsSuch) {
  FailingSource source("\"S\",\"a\",\"b\"\n\"S\",\"c\"");
  LineReader in(source);
  StringSink sink;
  TextWriter out(sink);
  EXPECT_EQ(ConvertClosureList(out, &in, Short(), kSingleByte), ConvertResult::ReadFailed);
}

}  // namespace
}  // namespace cr
