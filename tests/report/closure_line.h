// One list line read on its own, by the reader the page writer uses: what
// the parse tests and the fuzzer compare with their expectations.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "report/report.h"
#include "text/codepage.h"

namespace cr {

// One usable line of the closure list, as read.
struct ClosureRecord {
  std::string Category;
  std::string Org;
  std::string Status;
};

// ReadClosureLine for a line that is not the first: the record, or none when
// the line is not usable or an empty row.
inline std::optional<ClosureRecord> ParseClosureLine(std::string_view line, const CodePage& page) {
  std::string text;
  LineReading reading;
  ReadClosureLine(line, false, page, text, reading);
  if (!reading.usable || reading.all_empty) return std::nullopt;
  return ClosureRecord{text.substr(0, reading.category_size), text.substr(reading.category_size, reading.org_size),
                       text.substr(reading.category_size + reading.org_size)};
}

}  // namespace cr
