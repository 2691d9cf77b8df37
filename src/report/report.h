// Reading the closure list and writing the report page.
//
//   "Schools","Oak Hill School","Closed"     one line of the list
//   <h4>...Schools...</h4>                   a heading where the category changes
//   <p>...Oak Hill School is Closed...</p>   one line per usable list line
#pragma once

#include <optional>
#include <string_view>

#include "report/fragments.h"
#include "text/textfile.h"

namespace cr {

// One usable line of the closure list, cut apart by position. The fields are
// views into the line they were cut from.
struct ClosureRecord {
  std::string_view Category;
  std::string_view Org;
  std::string_view Status;
};

// Cuts `line` (without its line end) by the positions c1 and c2 of its first
// two commas: Category from 1 for c1-2 bytes, Org from c1+2 for c2-c1-3,
// Status from c2+2 for L-c2-3, each clamped to the line. None when the line
// holds fewer than two commas. `"a","b","c"` gives a, b and c.
std::optional<ClosureRecord> ParseClosureLine(std::string_view line);

enum class ConvertResult { Ok, ReadFailed, WriteFailed };

// Writes the whole page into `output` from the lines of `input` (or, when
// `input` is null, with the no-closure notice) and `fragments`, and flushes
// it. Reads the input to its end. Stops at the first read or write failure
// and says which.
ConvertResult ConvertClosureList(TextWriter& output, LineReader* input, const ReportFragments& fragments);

}  // namespace cr
