#include <cstdint>
#include <string>

#include "codepage.h"
#include "report.h"

namespace cr {

namespace {

// A piece of `text` by start and count, both clamped to the text: a negative
// start or count counts as zero, and a piece never runs past the end.
std::string_view Piece(std::string_view text, std::int64_t start, std::int64_t count) {
  if (start < 0) start = 0;
  if (count < 0) count = 0;
  const auto size = static_cast<std::int64_t>(text.size());
  if (start >= size) return std::string_view();
  if (count > size - start) count = size - start;
  return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(count));
}

}  // namespace

std::optional<ClosureRecord> ParseClosureLine(std::string_view line) {
  const CodePage& page = ActiveCodePage();
  const std::size_t c1 = page.Find(line, ',');
  if (c1 == CodePage::npos || c1 + 1 >= line.size()) return std::nullopt;
  const std::size_t c2 = page.Find(line, ',', c1 + 1);
  if (c2 == CodePage::npos) return std::nullopt;
  const auto p1 = static_cast<std::int64_t>(c1);
  const auto p2 = static_cast<std::int64_t>(c2);
  const auto length = static_cast<std::int64_t>(line.size());
  return ClosureRecord{Piece(line, 1, p1 - 2), Piece(line, p1 + 2, p2 - p1 - 3), Piece(line, p2 + 2, length - p2 - 3)};
}

ConvertResult ConvertClosureList(OutputFile& output, InputFile* input, const ReportFragments& f) {
  auto failed = [&]() {
    if (output.Failed()) return ConvertResult::WriteFailed;
    if (input != nullptr && input->Failed()) return ConvertResult::ReadFailed;
    return ConvertResult::Ok;
  };

  output.Write(f.HtmlOpen);
  output.Write("\n");
  output.Write(f.BodyOpen);
  output.Write("\n");

  bool heading_written = false;
  std::string current_category;  // reused, so the steady state allocates nothing
  if (input == nullptr) {
    output.Write(f.NoClosureHeader);
  } else {
    std::string_view line;
    while (input->ReadLine(line)) {
      if (!heading_written) {
        // Every line read before the first category heading brings one
        // heading line, blank and unusable lines too.
        output.Write(f.Header);
        output.Write("\n");
      }
      if (line.empty()) continue;
      const std::optional<ClosureRecord> record = ParseClosureLine(line);
      if (!record) continue;
      if (record->Category != current_category) {
        current_category.assign(record->Category);
        output.Write(f.CategoryOpen);
        output.Write(record->Category);
        output.Write(f.CategoryClose);
        output.Write("\n");
        heading_written = true;
      }
      output.Write(f.OrgStatusOpen);
      output.Write(record->Org);
      output.Write(f.OrgStatusSeparator);
      output.Write(record->Status);
      output.Write(f.OrgStatusClose);
      if (!output.Write("\n")) break;  // a failed write is sticky: no use going on
    }
    if (input->Failed() || output.Failed()) return failed();
    if (!heading_written) output.Write(f.NoClosureHeader);
  }

  output.Write(f.BodyClose);
  output.Write("\n");
  output.Write(f.HtmlClose);
  output.Write("\n");
  return failed();
}

}  // namespace cr
