// Reading the closure list (each record's fields, their irregularities, the
// notes on them) and writing the report page from it.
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

#include "report/closures.h"
#include "report/fragments.h"
#include "text/codepage.h"
#include "text/lines.h"

namespace cr {

// What was irregular about one field of a line.
enum class FieldNote : std::uint8_t {
  Regular,          // in double quotes, any double quote inside doubled
  NotQuoted,        // not in double quotes: taken whole, blanks around it dropped (regular CSV too)
  QuoteInUnquoted,  // not in double quotes, and holds a double quote
  Unclosed,         // its opening double quote is never closed: read to the end of the line
  UndoubledQuote,   // in double quotes, with a double quote inside that is not doubled
};

// One record of the list as read (a line, or more when a field in double
// quotes runs on over line ends), with what a CSV reader would have had to
// guess at.
struct LineReading {
  // Fields on the line: one more than the commas that separate them.
  std::size_t fields = 0;
  bool usable = false;  // three fields or more: a category, an organisation and a status
  // The fields, one after another in the text the reading was made into:
  // the category, the organisation, then the status (and, on a line of more
  // than three fields, the fields after it that hold text, each joined on by
  // ", ").
  std::size_t category_size = 0;
  std::size_t org_size = 0;
  bool byte_order_mark = false;  // a UTF-8 byte-order mark began the list: dropped
  bool trailing_cr = false;      // carriage returns ended a line: dropped
  // The category, the organisation and the status (its third field).
  FieldNote notes[3] = {FieldNote::Regular, FieldNote::Regular, FieldNote::Regular};
  bool extra_text = false;  // a field after the status holds text, joined to it
  bool all_empty = true;    // every field is empty, read without a guess: like a blank line
  // The last field is in double quotes, not closed at the end of the line,
  // and holds no quote that is not doubled: the record may run on.
  bool open_at_end = false;
  // A field that runs over a line end holds a quote that is not doubled: a
  // missing closing quote, more likely than a line break.
  bool guessed_break = false;
  std::size_t lines = 1;  // lines of the list the record spans

  // True when the notes have something to say of the record.
  bool Irregular() const;
};

// Reads `line` (without its line end) the way spreadsheets write CSV: a
// comma outside double quotes separates; a field in double quotes runs to
// the double quote that is followed by a comma or the end of the line (blanks
// between allowed), and within it "" is one double quote and a lone double
// quote is kept; a field without double quotes is taken whole; blanks
// outside double quotes are dropped; empty fields after the third are
// dropped; carriage returns at the end are dropped, and so is a UTF-8
// byte-order mark at the start of the list's `first_line`. In a double-byte
// code page the byte after a lead byte is its trail byte, never a comma, a
// blank or a carriage return of its own; a double quote always stands for
// itself. The fields go into `text` (replacing what it held).
void ReadClosureLine(std::string_view line, bool first_line, const CodePage& page, std::string& text,
                     LineReading& reading);

// True when a reading of one line is the column names "Category",
// "Organisation" (or "Organization") and "Status", in any case: the header
// row exporters write first.
bool IsHeaderRow(const LineReading& reading, std::string_view text);

// What was irregular about a record read into `reading` and `text`, and how
// it was read, for the log: "the organisation holds a double quote but is not
// in double quotes; read as \"5\" Club\"". Empty for a regular record. A
// field is shown up to 100 bytes, cut between characters of `page` (and
// never inside a UTF-8 sequence), with every control byte as \xHH.
std::string DescribeIrregularities(const LineReading& reading, std::string_view text, const CodePage& page);

// The irregular lines of a list, from a reading's Note events: the first
// kShown described, the rest counted.
struct ListNotes {
  static constexpr std::size_t kShown = 20;
  struct Note {
    std::uint64_t line_number;  // counting from 1, blank lines included
    std::string text;           // as DescribeIrregularities gives it
  };
  std::vector<Note> shown;
  std::uint64_t not_shown = 0;

  // Tells of line `line_number`: shown, in order of the lines, while fewer
  // than kShown are; else counted (and, when it comes before the last one
  // shown, shown in its place).
  void Add(std::uint64_t line_number, std::string text);
};

// Takes a reading's Note events into `notes` (when given) and nothing else.
class NoteTaker final : public ClosureReceiver {
 public:
  explicit NoteTaker(ListNotes* notes) : notes_(notes) {}
  void Category(std::string_view) override {}
  void Closure(const cr::Closure&) override {}
  void Note(std::uint64_t line, std::string_view text) override {
    if (notes_ != nullptr) notes_->Add(line, std::string(text));
  }

 private:
  ListNotes* notes_;
};

enum class ConvertResult { Ok, ReadFailed, WriteFailed };

// What the lines of a list came to, as the page writer read them.
struct ListTally {
  bool closures = false;       // at least one closure was listed
  std::uint64_t unusable = 0;  // records skipped: not a closure, an empty row or the header row
};

// Writes the whole page into `output` from the lines of `input` (or, when
// `input` is null, with the no-closure notice) and `fragments`, and flushes
// it; the list's lines are text in `page`. The same one reading is handed,
// event by event, to `more` as well, when given (the feeds). The heading
// line comes once, before the first closure; each run of closures of one category, the first
// included, opens with that category's heading (an empty one too); a list
// with no usable line gets the notice and no heading line of its own. Reads
// the input to its end. Stops at the first read or write failure and says
// which. Irregular records go into `notes`, when given, and so does, under a
// UTF-8 `page`, the first line that is not UTF-8; what the lines came to goes
// into `tally`, when given.
ConvertResult ConvertClosureList(TextWriter& output, LineReader* input, const ReportFragments& fragments,
                                 const CodePage& page, ListNotes* notes = nullptr, ListTally* tally = nullptr,
                                 ClosureReceiver* more = nullptr);

}  // namespace cr
