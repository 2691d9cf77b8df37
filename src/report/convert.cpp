#include <cstring>
#include <string>

#include "codepage.h"
#include "report.h"

namespace cr {

namespace {

// A piece of `line` from `start` for `count` bytes, where a count above zero
// keeps the piece inside the line; an empty piece points at the line's start.
inline std::string_view Piece(const char* line, std::size_t start, std::size_t count) {
  return std::string_view(count > 0 ? line + start : line, count);
}

// The category of a line whose first comma is at c1: from 1 for c1-2 bytes.
inline std::string_view CategoryPiece(const char* line, std::size_t c1) {
  return Piece(line, 1, c1 > 2 ? c1 - 2 : 0);
}

// Cuts `line` into `record` by the positions c1 < c2 < L of its first two
// commas: Category from 1 for c1-2 bytes, Org from c1+2 for c2-c1-3, Status
// from c2+2 for L-c2-3. Whenever a count is above zero its piece lies inside
// the line, so only the counts need the clamp to zero.
inline void CutAt(std::string_view line, std::size_t c1, std::size_t c2, ClosureRecord& record) {
  const std::size_t length = line.size();
  const char* at = line.data();
  record.Category = CategoryPiece(at, c1);
  record.Org = Piece(at, c1 + 2, c2 - c1 > 3 ? c2 - c1 - 3 : 0);
  record.Status = Piece(at, c2 + 2, length - c2 > 3 ? length - c2 - 3 : 0);
}

// Position of the second comma of `line` given its first, c1; npos when the
// line is unusable (nothing after c1, or no second comma).
inline std::size_t SecondComma(std::string_view line, const CodePage& page, std::size_t c1) {
  if (c1 == CodePage::npos || c1 + 1 >= line.size()) return CodePage::npos;
  return page.Find(line, ',', c1 + 1);
}

// Cuts `line` into `record`; false when it holds fewer than two commas.
inline bool Cut(std::string_view line, const CodePage& page, ClosureRecord& record) {
  const std::size_t c1 = page.Find(line, ',');
  const std::size_t c2 = SecondComma(line, page, c1);
  if (c2 == CodePage::npos) return false;
  CutAt(line, c1, c2, record);
  return true;
}

}  // namespace

std::optional<ClosureRecord> ParseClosureLine(std::string_view line) {
  ClosureRecord record;
  if (!Cut(line, ActiveCodePage(), record)) return std::nullopt;
  return record;
}

ConvertResult ConvertClosureList(OutputFile& output, InputFile* input, const ReportFragments& f) {
  auto result = [&]() {
    if (output.Failed()) return ConvertResult::WriteFailed;
    if (input != nullptr && input->Failed()) return ConvertResult::ReadFailed;
    return ConvertResult::Ok;
  };

  output.Write(f.HtmlOpen);
  output.Write("\n");
  output.Write(f.BodyOpen);
  output.Write("\n");

  if (input == nullptr) {
    output.Write(f.NoClosureHeader);
  } else {
    // The texts of every line, translated once: a line read holds no LF, so
    // its fields go to the page as they are.
    const SlackText header(OutputFile::StoredForm(f.Header + "\n"));
    const SlackText category_open(OutputFile::StoredForm(f.CategoryOpen));
    const SlackText category_close(OutputFile::StoredForm(f.CategoryClose + "\n"));
    const SlackText org_open(OutputFile::StoredForm(f.OrgStatusOpen));
    const SlackText separator(OutputFile::StoredForm(f.OrgStatusSeparator));
    const SlackText org_close(OutputFile::StoredForm(f.OrgStatusClose + "\n"));

    const CodePage& page = ActiveCodePage();
    ClosureRecord record;
    bool heading_written = false;
    // The last usable line up to and including its first comma; its category
    // is the current one. A line that begins with the same bytes has its
    // first comma at the same place (in any code page: the same bytes split
    // into the same characters) and the same category, so the common case,
    // a run of lines of one category, needs neither a search for the first
    // comma nor a comparison of categories. Reused: the steady state
    // allocates nothing.
    std::string start;
    std::string_view line;
    while (input->ReadLine(line)) {
      if (!heading_written) {
        // Every line read before the first category heading brings one
        // heading line, blank and unusable lines too.
        output.WriteRaw(header.View());
      }
      if (line.empty()) continue;
      const bool same_start = !start.empty() && line.size() > start.size() &&
                              std::memcmp(line.data(), start.data(), start.size()) == 0;
      const std::size_t c1 = same_start ? start.size() - 1 : page.Find(line, ',');
      const std::size_t c2 = SecondComma(line, page, c1);
      if (c2 == CodePage::npos) continue;
      CutAt(line, c1, c2, record);
      if (!same_start) {
        const std::string_view current = CategoryPiece(start.data(), start.empty() ? 0 : start.size() - 1);
        if (record.Category != current) {
          output.WritePieces({category_open.View(), record.Category, category_close.View()});
          heading_written = true;
        }
        start.assign(line.data(), c1 + 1);
      }
      output.WritePieces({org_open.View(), record.Org, separator.View(), record.Status, org_close.View()});
      if (output.Failed()) break;  // a failed write is sticky: no use going on
    }
    if (input->Failed() || output.Failed()) return result();
    if (!heading_written) output.Write(f.NoClosureHeader);
  }

  output.Write(f.BodyClose);
  output.Write("\n");
  output.Write(f.HtmlClose);
  output.Write("\n");
  return result();
}

}  // namespace cr
