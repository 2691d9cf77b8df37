#include <cstring>
#include <string>

#include "report/report.h"
#include "text/codepage.h"

namespace cr {

namespace {

// A line's three fields, as views of whatever kind the line is.
template <class View>
struct Fields {
  View Category, Org, Status;
};

// A piece of `line` from `start` for `count` bytes, where a count above zero
// keeps the piece inside the line; an empty piece points at the line's start.
inline std::string_view Piece(std::string_view line, std::size_t start, std::size_t count) {
  return std::string_view(count > 0 ? line.data() + start : line.data(), count);
}
inline SlackView Piece(SlackView line, std::size_t start, std::size_t count) { return line.Sub(start, count); }

// The category of a line whose first comma is at c1: from 1 for c1-2 bytes.
template <class View>
inline View CategoryPiece(View line, std::size_t c1) {
  return Piece(line, 1, c1 > 2 ? c1 - 2 : 0);
}

// Cuts `line` by the positions c1 < c2 < L of its first two commas: Category
// from 1 for c1-2 bytes, Org from c1+2 for c2-c1-3, Status from c2+2 for
// L-c2-3. Whenever a count is above zero its piece lies inside the line, so
// only the counts need the clamp to zero.
template <class View>
inline Fields<View> CutAt(View line, std::size_t c1, std::size_t c2) {
  const std::size_t length = line.size();
  return {CategoryPiece(line, c1), Piece(line, c1 + 2, c2 - c1 > 3 ? c2 - c1 - 3 : 0),
          Piece(line, c2 + 2, length - c2 > 3 ? length - c2 - 3 : 0)};
}

// Position of the second comma of `line` given its first, c1; npos when the
// line is unusable (nothing after c1, or no second comma).
inline std::size_t SecondComma(std::string_view line, const CodePage& page, std::size_t c1) {
  if (c1 == CodePage::npos || c1 + 1 >= line.size()) return CodePage::npos;
  return page.Find(line, ',', c1 + 1);
}

}  // namespace

std::optional<ClosureRecord> ParseClosureLine(std::string_view line) {
  const CodePage& page = ActiveCodePage();
  const std::size_t c1 = page.Find(line, ',');
  const std::size_t c2 = SecondComma(line, page, c1);
  if (c2 == CodePage::npos) return std::nullopt;
  const Fields<std::string_view> fields = CutAt(line, c1, c2);
  return ClosureRecord{fields.Category, fields.Org, fields.Status};
}

ConvertResult ConvertClosureList(TextWriter& output, LineReader* input, const ReportFragments& f) {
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
    const SlackText header(TextWriter::StoredForm(f.Header + "\n"));
    const SlackText category_open(TextWriter::StoredForm(f.CategoryOpen));
    const SlackText category_close(TextWriter::StoredForm(f.CategoryClose + "\n"));
    const SlackText org_open(TextWriter::StoredForm(f.OrgStatusOpen));
    const SlackText separator(TextWriter::StoredForm(f.OrgStatusSeparator));
    const SlackText org_close(TextWriter::StoredForm(f.OrgStatusClose + "\n"));

    const CodePage& page = ActiveCodePage();
    bool heading_written = false;
    // The last usable line up to and including its first comma; its category
    // is the current one. A line that begins with the same bytes has its
    // first comma at the same place (in any code page: the same bytes split
    // into the same characters) and the same category, so the common case,
    // a run of lines of one category, needs neither a search for the first
    // comma nor a comparison of categories. Reused: the steady state
    // allocates nothing.
    std::string start;
    SlackView line;
    while (input->ReadLine(line)) {
      if (!heading_written) {
        // Every line read before the first category heading brings one
        // heading line, blank and unusable lines too.
        output.WriteRaw(header.View());
      }
      if (line.empty()) continue;
      const bool same_start =
          !start.empty() && line.size() > start.size() && std::memcmp(line.data(), start.data(), start.size()) == 0;
      const std::size_t c1 = same_start ? start.size() - 1 : page.Find(line, ',');
      const std::size_t c2 = SecondComma(line, page, c1);
      if (c2 == CodePage::npos) continue;
      const Fields<SlackView> record = CutAt(line, c1, c2);
      if (!same_start) {
        const std::string_view current = CategoryPiece(std::string_view(start), start.empty() ? 0 : start.size() - 1);
        if (std::string_view(record.Category) != current) {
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
  output.Flush();
  return result();
}

}  // namespace cr
