/*
 * Checks how ParseClosureLine cuts a line into category, organisation and status by position: the
 * first two commas set the bounds, and the bytes where quotes would stand are dropped whether or
 * not they are quotes. A table pairs lines with their expected pieces for the parameterised test.
 * A separate test covers a double-byte code page, where a comma's code can be half a character.
 */
#include <gtest/gtest.h>

#include "codepage_scope.h"

#include "text/codepage.h"
#include "report/report.h"

namespace cr {
namespace {

struct ParseCase {
  std::string line;
  // When false, no record is expected and the three strings are not compared.
  bool usable;
  std::string category, org, status;
};
void PrintTo(const ParseCase& c, std::ostream* os) { *os << testing::PrintToString(c.line); }

class Parsing : public testing::TestWithParam<ParseCase> {};

TEST_P(Parsing, CutsByTheFirstTwoCommas) {
  const ParseCase& c = GetParam();
  const std::optional<ClosureRecord> r = ParseClosureLine(c.line);
  ASSERT_EQ(r.has_value(), c.usable);
  // Both sides agree there is no record, so there is nothing to dereference.
  if (!r) return;
  EXPECT_EQ(r->Category, c.category);
  EXPECT_EQ(r->Org, c.org);
  EXPECT_EQ(r->Status, c.status);
}

// In Schools,Riverside,Closed the commas are at 7 and 17 of 24 bytes: the category is 5 bytes from
// 1, "chool", the organisation 7 from 9, "iversid", the status 4 from 19, "lose". The line with a
// NUL needs its explicit length, 13, or it would end there.
INSTANTIATE_TEST_SUITE_P(
    Report, Parsing,
    testing::Values(ParseCase{R"("Schools","Oak Hill School","Closed")", true, "Schools", "Oak Hill School", "Closed"},
                    ParseCase{R"("Schools","Riverside","Closed, buses delayed")", true, "Schools", "Riverside",
                              "Closed, buses delayed"},
                    ParseCase{R"("Schools","Parks, Trails","Closed")", true, "Schools", "Park", R"(Trails","Closed)"},
                    ParseCase{R"("Schools", "Riverside", "Closed")", true, "Schools", R"("Riverside)", R"("Closed)"},
                    ParseCase{"Schools,Riverside,Closed", true, "chool", "iversid", "lose"},
                    ParseCase{R"("","","")", true, "", "", ""},
                    ParseCase{"a,b,c", true, "", "", ""},
                    ParseCase{",,", true, "", "", ""},
                    ParseCase{R"("S","O",)", true, "S", "O", ""},
                    ParseCase{R"("Schools",,"Closed")", true, "Schools", "", "Closed"},
                    ParseCase{R"("The ""Corner"" Cafe","x","Open")", true, R"(The ""Corner"" Cafe)", "x", "Open"},
                    ParseCase{R"("Schools","Riverside","Closed","Extra")", true, "Schools", "Riverside",
                              R"(Closed","Extra)"},
                    ParseCase{"\"Schools\",\"Riverside\",\"Closed\"\r", true, "Schools", "Riverside", "Closed\""},
                    ParseCase{std::string("\"A\0\",\"B\",\"C\x1A\"", 13), true, std::string("A\0", 2), "B",
                              "C\x1A"},
                    ParseCase{R"("Schools","Riverside")", false, "", "", ""},
                    ParseCase{"one,", false, "", "", ""},
                    ParseCase{",", false, "", "", ""},
                    ParseCase{"", false, "", "", ""}));

TEST(Parsing, CommasThatAreTrailBytesDoNotCut) {
  // Must be in place before the parse, which is given no code page.
  crtest::DoubleByteScope double_byte;
  // 0x82 0x2C is one character; its second byte has the comma's code.
  const std::optional<ClosureRecord> r = ParseClosureLine("\"A\x82,\",\"B\",\"C\"");
  ASSERT_TRUE(r);
  // The comma at 3 is passed over, so the cut falls at 5 and leaves 3 bytes from 1.
  EXPECT_EQ(r->Category, "A\x82,");
  EXPECT_EQ(r->Org, "B");
  EXPECT_EQ(r->Status, "C");
}

}  // namespace
}  // namespace cr
