// Reading the closure list and writing the report page.
//
//   "Schools","Oak Hill School","Closed"     one line of the list (CSV)
//   <h4>...Schools...</h4>                   a heading where the category changes
//   <p>...Oak Hill School is Closed...</p>   one line per usable list line
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/fragments.h"
#include "text/codepage.h"
#include "text/textfile.h"

namespace cr {

// One usable line of the closure list, as read.
struct ClosureRecord {
  std::string Category;
  std::string Org;
  std::string Status;
};

// What was irregular about one field of a line.
enum class FieldNote : std::uint8_t {
  Regular,          // in double quotes, any double quote inside doubled
  NotQuoted,        // not in double quotes: taken whole, blanks around it dropped
  QuoteInUnquoted,  // not in double quotes, and holds a double quote
  Unclosed,         // its opening double quote is never closed: read to the end of the line
  UndoubledQuote,   // in double quotes, with a double quote inside that is not doubled
};

// One line of the list as read, with what departed from the well-formed
// layout: "Category","Organisation","Status", a double quote inside a field
// written twice.
struct LineReading {
  // Fields on the line: one more than the commas that separate them.
  std::size_t fields = 0;
  bool usable = false;  // three fields or more: a category, an organisation and a status
  // The fields, one after another in the text the reading was made into:
  // the category, the organisation, then the status (and, on a line of more
  // than three fields, the fields after it, each joined on by ", ").
  std::size_t category_size = 0;
  std::size_t org_size = 0;
  bool byte_order_mark = false;  // a UTF-8 byte-order mark began the list: dropped
  bool trailing_cr = false;      // carriage returns ended the line: dropped
  // The category, the organisation and the status (its third field).
  FieldNote notes[3] = {FieldNote::Regular, FieldNote::Regular, FieldNote::Regular};

  bool Irregular() const;
};

// Reads `line` (without its line end) the way spreadsheets write CSV: a
// comma outside double quotes separates; a field in double quotes runs to
// the double quote that is followed by a comma or the end of the line (blanks
// between allowed), and within it "" is one double quote and a lone double
// quote is kept; a field without double quotes is taken whole; blanks
// outside double quotes are dropped; carriage returns at the end are
// dropped, and so is a UTF-8 byte-order mark at the start of the list's
// `first_line`. In a double-byte code page the byte after a lead byte is its
// trail byte, never a comma, a blank or a carriage return of its own; a
// double quote always stands for itself. The fields go into `text`
// (replacing what it held).
void ReadClosureLine(std::string_view line, bool first_line, const CodePage& page, std::string& text,
                     LineReading& reading);

// What was irregular about a line read into `reading` and `text`, and how it
// was read, for the log: "the organisation is not in double quotes; read as
// \"Adams Elementary\"". Empty for a regular line. `page` is the one the
// line was read in.
std::string DescribeIrregularities(const LineReading& reading, std::string_view text, const CodePage& page);

// ReadClosureLine for a line that is not the first: the record, or none when
// the line is not usable.
std::optional<ClosureRecord> ParseClosureLine(std::string_view line, const CodePage& page);

// The irregular lines of a list, as the page writer found them: the first
// kShown described, the rest counted.
struct ListNotes {
  static constexpr std::size_t kShown = 20;
  struct Note {
    std::uint64_t line_number;  // counting from 1, blank lines included
    std::string text;           // as DescribeIrregularities gives it
  };
  std::vector<Note> shown;
  std::uint64_t not_shown = 0;
};

enum class ConvertResult { Ok, ReadFailed, WriteFailed };

// Writes the whole page into `output` from the lines of `input` (or, when
// `input` is null, with the no-closure notice) and `fragments`, and flushes
// it; the list's lines are text in `page`. The heading line comes once,
// before the first closure; each run of closures of one category, the first
// included, opens with that category's heading (an empty one too); a list
// with no usable line gets the notice and no heading line of its own. Reads the input to its end. Stops
// at the first read or write failure and says which. Irregular lines go into
// `notes`, when given.
ConvertResult ConvertClosureList(TextWriter& output, LineReader* input, const ReportFragments& fragments,
                                 const CodePage& page, ListNotes* notes = nullptr);

}  // namespace cr
