#include <cstring>
#include <string>

#include "report/report.h"
#include "text/codepage.h"

namespace cr {

namespace {

// The first bytes of the last line that took the fast road, up to and
// including its first comma: `"Category",`. A line that begins with the same
// bytes has its first comma at the same place (in any code page: the same
// bytes split into the same characters) and the same category, so a run of
// lines of one category needs neither a search for the first comma nor a
// comparison of categories. Up to 16 bytes are compared as two words.
class LineStart {
 public:
  std::size_t size() const { return size_; }
  void clear() { size_ = kNone; }

  void Assign(const char* bytes, std::size_t size) {
    bytes_.assign(bytes, size);
    size_ = size;
    if (size <= 16) {
      char padded[16] = {}, mask[16] = {};
      std::memcpy(padded, bytes, size);
      std::memset(mask, 0xFF, size);
      std::memcpy(words_, padded, 16);
      std::memcpy(masks_, mask, 16);
    }
  }

  // True when `line` begins with the start and goes on past it. (No line is
  // longer than kNone: an empty start begins none.)
  bool Begins(SlackView line) const {
    if (line.size() <= size_) return false;
    if (size_ > 16) return std::memcmp(line.data(), bytes_.data(), size_) == 0;
    // A line has more than 16 readable bytes: its own and the slack after it.
    std::uint64_t a, b;
    std::memcpy(&a, line.data(), 8);
    std::memcpy(&b, line.data() + 8, 8);
    return (((a ^ words_[0]) & masks_[0]) | ((b ^ words_[1]) & masks_[1])) == 0;
  }

 private:
  static constexpr std::size_t kNone = ~std::size_t{0};
  std::size_t size_ = kNone;
  std::uint64_t words_[2] = {};
  std::uint64_t masks_[2] = {};
  std::string bytes_;
};

// The position of the first byte `byte` of `line` at or after `from`, or npos.
inline std::size_t FindByte(std::string_view line, std::size_t from, char byte) {
  const void* hit = std::memchr(line.data() + from, byte, line.size() - from);
  return hit == nullptr ? CodePage::npos : static_cast<std::size_t>(static_cast<const char*>(hit) - line.data());
}

// The position of the first double quote of `line` at or after `from`, or
// npos. A quote byte is always a quote (see ReadClosureLine).
inline std::size_t FindQuote(std::string_view line, std::size_t from) { return FindByte(line, from, '"'); }

// The position of the first comma of `line` that is a character of its own,
// or npos; without double-byte characters a plain byte search.
template <bool kDoubleByte>
inline std::size_t FindComma(std::string_view line, const CodePage& page) {
  return kDoubleByte ? page.Find(line, ',') : FindByte(line, 0, ',');
}

// The texts of every line, translated once: a line read holds no LF, so its
// fields go to the page as they are.
struct LineTexts {
  explicit LineTexts(const ReportFragments& f)
      : header(TextWriter::StoredForm(f.Header + "\n")),
        category_open(TextWriter::StoredForm(f.CategoryOpen)),
        category_close(TextWriter::StoredForm(f.CategoryClose + "\n")),
        org_open(TextWriter::StoredForm(f.OrgStatusOpen)),
        separator(TextWriter::StoredForm(f.OrgStatusSeparator)),
        org_close(TextWriter::StoredForm(f.OrgStatusClose + "\n")) {}
  SlackText header, category_open, category_close, org_open, separator, org_close;
};

// Writes the page lines of every line of `input`; true when a closure was
// listed. `unusable` receives the count of records skipped as unusable. The heading line comes once, right before the
// first closure, and every run of closures opens with its category heading, the first one included: closures of an
// empty category at the top of the list stand under an empty category heading, as they do anywhere else in it. Lines
// before the first closure that list nothing (blank or unusable) put nothing on the page.
template <bool kDoubleByte>
bool ConvertLines(TextWriter& output, LineReader& input, const LineTexts& t, const CodePage& page, ListNotes* notes,
                  std::uint64_t& unusable) {
  // In a code page where a quote or a comma byte would begin a character of
  // two bytes, every line is read field by field.
  const bool fast_road = !page.IsLeadByte('"') && !page.IsLeadByte(',');
  bool heading_written = false;
  // The category of the last heading written (none while heading_written is
  // false).
  std::string current;
  // When set, the start of a line of the current category.
  LineStart start;
  // Reused: the steady state allocates nothing.
  RecordReader records;
  SlackText read_fields{std::string()};
  // A run of closures opens with its category's heading, the first one with
  // the page's heading before it.
  const auto open_category = [&](const SlackView& category) {
    if (!heading_written) output.WriteRaw(t.header.View());
    output.WritePieces({t.category_open.View(), category, t.category_close.View()});
    heading_written = true;
    current.assign(category.data(), category.size());
  };
  SlackView line;
  while (input.ReadLine(line)) {
    if (line.empty()) continue;

    // The fast road, for a line in the well-formed layout with no double
    // quote inside its fields: "Category","Organisation","Status", the
    // organisation possibly holding commas. Such a line reads the same
    // whether cut at its quotes or read field by field, and is cut here.
    const char* const d = line.data();
    const std::size_t size = line.size();
    std::size_t c1;
    const bool same_start = start.Begins(line);
    if (same_start) {
      c1 = start.size() - 1;
    } else {
      // `"Category",` with no double quote inside. (A lead byte and the
      // byte after it make two bytes whether they are one character or a
      // lead byte and a quote, so the comma found is the reading's.)
      c1 = d[0] == '"' ? FindComma<kDoubleByte>(line, page) : CodePage::npos;
      // An empty category (which may begin an empty row) and the list's
      // first line (which may be a header row) are read field by field.
      if (c1 != CodePage::npos && (c1 < 3 || FindQuote(line, 1) != c1 - 1 || input.LineNumber() == 1)) {
        c1 = CodePage::npos;
      }
    }
    if (c1 != CodePage::npos && c1 + 1 < size && d[c1 + 1] == '"' && (!kDoubleByte || fast_road)) {
      const std::size_t q = FindQuote(line, c1 + 2);  // the organisation's closing quote
      // The comma after it is a character of its own, being right after a
      // quote; the status holds no quote.
      if (q != CodePage::npos && q + 3 < size && d[q + 1] == ',' && d[q + 2] == '"' && d[size - 1] == '"' &&
          std::memchr(d + q + 3, '"', size - q - 4) == nullptr) {
        if (!same_start) {
          const SlackView category = line.Sub(1, c1 - 2);
          if (std::string_view(category) != current || !heading_written) open_category(category);
          start.Assign(d, c1 + 1);
        }
        output.WritePieces({t.org_open.View(), line.Sub(c1 + 2, q - c1 - 2), t.separator.View(),
                            line.Sub(q + 3, size - q - 4), t.org_close.View()});
        if (output.Failed()) break;  // a failed write is sticky: no use going on
        continue;
      }
    }

    // Any other line is read field by field.
    if (!records.Read(line, input, page, notes)) continue;
    const std::string& read_text = records.Text();
    const LineReading& reading = records.Reading();
    read_fields.Assign(read_text);
    const SlackView fields = read_fields.View();
    const SlackView category = fields.Sub(0, reading.category_size);
    if (std::string_view(category) != current || !heading_written) {
      open_category(category);
      start.clear();
    }
    const std::size_t org_end = reading.category_size + reading.org_size;
    output.WritePieces({t.org_open.View(), fields.Sub(reading.category_size, reading.org_size), t.separator.View(),
                        fields.Sub(org_end, fields.size() - org_end), t.org_close.View()});
    if (output.Failed()) break;
  }
  unusable = records.Unusable();
  return heading_written;
}

}  // namespace

ConvertResult ConvertClosureList(TextWriter& output, LineReader* input, const ReportFragments& f, const CodePage& page,
                                 ListNotes* notes, ListTally* tally) {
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
    // Under UTF-8, a list in another character set (a Windows export) shows
    // as gibberish in a browser that is told the page is UTF-8: the log says
    // so, once. The bytes go to the page as they are all the same.
    if (page.IsUtf8()) input->CheckUtf8();
    const LineTexts texts(f);
    std::uint64_t unusable = 0;
    const bool heading_written = page.IsDoubleByte()
                                     ? ConvertLines<true>(output, *input, texts, page, notes, unusable)
                                     : ConvertLines<false>(output, *input, texts, page, notes, unusable);
    if (tally != nullptr) *tally = ListTally{heading_written, unusable};
    if (notes != nullptr && input->FirstNonUtf8Line() != 0) {
      notes->Add(input->FirstNonUtf8Line(),
                 "not UTF-8, the character set of the locale, from this line on; its bytes go to the page as they are "
                 "(save the export as UTF-8, e.g. iconv -f WINDOWS-1252 -t UTF-8, or run under a locale of its "
                 "character set)");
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
