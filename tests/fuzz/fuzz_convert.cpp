// Line reading and grouping over arbitrary lists: the page equals one built
// by a plain reference of its own: split at LF, split each line into
// characters, read its fields from those, compare each category with a copy
// of the last one.
#include <algorithm>
#include <string>
#include <vector>

#include "../report/closure_line.h"
#include "../support/memorybytes.h"
#include "fuzz_common.h"
#include "report/report.h"
#include "text/lines.h"

namespace {

constexpr std::size_t kNone = std::string_view::npos;

// Every position where a character `ch` of its own starts.
std::vector<std::size_t> RefAll(std::string_view s, char ch, const std::array<bool, 256>& lead) {
  std::vector<std::size_t> found;
  for (std::size_t i = 0; i < s.size(); i += lead[static_cast<unsigned char>(s[i])] ? 2 : 1) {
    if (!lead[static_cast<unsigned char>(s[i])] && s[i] == ch) found.push_back(i);
  }
  return found;
}

// The code page's searches against the walk above: every character `ch`
// found in turn, the last one, the first from a few character boundaries
// inside the text, and a needle starting at a boundary.
void CheckSearches(std::string_view s, char ch, const std::array<bool, 256>& lead, const cr::CodePage& page) {
  const std::vector<std::size_t> all = RefAll(s, ch, lead);
  std::size_t at = page.Find(s, ch);
  for (std::size_t expected : all) {
    if (at != expected) __builtin_trap();
    at = page.Find(s, ch, at + 1);
  }
  if (at != kNone) __builtin_trap();
  if (page.FindLast(s, ch) != (all.empty() ? kNone : all.back())) __builtin_trap();

  const std::string needle{ch, '['};
  std::size_t next_check = 0;
  for (std::size_t i = 0; i <= s.size(); i += i < s.size() && lead[static_cast<unsigned char>(s[i])] ? 2 : 1) {
    if (i < next_check) continue;
    next_check = i + 1 + s.size() / 4;  // a few boundaries: each check walks the rest of the text
    const auto later = std::lower_bound(all.begin(), all.end(), i);
    if (page.Find(s, ch, i) != (later == all.end() ? kNone : *later)) __builtin_trap();
    std::size_t ref_needle = kNone;
    for (std::size_t j = i; j + needle.size() <= s.size(); j += lead[static_cast<unsigned char>(s[j])] ? 2 : 1) {
      if (s.compare(j, needle.size(), needle) == 0) {
        ref_needle = j;
        break;
      }
    }
    if (page.Find(s, needle, i) != ref_needle) __builtin_trap();
  }
}

struct RefFields {
  bool usable = false;
  // A quoted field still open at the end of the line: the record may run on
  // over the next lines, which this reference does not follow.
  bool open_at_end = false;
  bool header_row = false;
  std::string category, org, status;
};

bool SameLetters(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
    if (c != lower[i]) return false;
  }
  return true;
}

// The list's reading, on a line split into characters first (a lead byte
// and the byte after it are one, unless that byte is a quote): a comma
// outside quotes separates; a field that begins (after blanks) with a quote
// runs to the quote followed (after blanks) by a comma or the end, "" inside
// being one quote and any other quote kept; any other field runs to the next
// comma, less the blanks at its end; carriage returns at the end of the line
// and a byte-order mark at the start of the list are dropped; fields after
// the third that hold text are joined to the status with ", ", empty ones
// add nothing; a row of empty fields is no record; the list's first line
// naming the three columns is a header row.
RefFields RefRead(std::string_view line, bool first_line, const std::array<bool, 256>& lead) {
  if (first_line && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
  std::vector<std::string_view> chars;
  for (std::size_t i = 0; i < line.size();) {
    // A quote is never a trail byte: a lead byte before one stands alone.
    const std::size_t size =
        lead[static_cast<unsigned char>(line[i])] && i + 1 < line.size() && line[i + 1] != '"' ? 2 : 1;
    chars.push_back(line.substr(i, size));
    i += size;
  }
  while (!chars.empty() && chars.back() == "\r") chars.pop_back();
  const auto blank = [](std::string_view c) { return c == " " || c == "\t"; };
  const std::size_t n = chars.size();
  std::vector<std::string> fields;
  bool open_at_end = false;
  std::size_t i = 0;
  for (;;) {
    std::string field;
    while (i < n && blank(chars[i])) ++i;
    if (i < n && chars[i] == "\"") {
      bool closed = false;
      for (++i; i < n; ++i) {
        if (chars[i] == "\"") {
          if (i + 1 < n && chars[i + 1] == "\"") {
            field += '"';
            ++i;
            continue;
          }
          std::size_t j = i + 1;
          while (j < n && blank(chars[j])) ++j;
          if (j == n || chars[j] == ",") {
            i = j;
            closed = true;
            break;
          }
        }
        field += chars[i];
      }
      if (!closed) open_at_end = true;
    } else {
      const std::size_t start = i;
      std::size_t end = i;
      for (; i < n && chars[i] != ","; ++i) {
        if (!blank(chars[i])) end = i + 1;
      }
      for (std::size_t k = start; k < end; ++k) field += chars[k];
    }
    fields.push_back(field);
    if (i >= n) break;
    ++i;  // the comma
  }
  RefFields r;
  r.open_at_end = open_at_end;
  bool all_empty = true;
  for (const std::string& field : fields) all_empty = all_empty && field.empty();
  if (fields.size() < 3 || all_empty) return r;
  r.usable = true;
  r.category = fields[0];
  r.org = fields[1];
  r.status = fields[2];
  bool extra_text = false;
  for (std::size_t k = 3; k < fields.size(); ++k) {
    if (fields[k].empty()) continue;
    r.status += ", " + fields[k];
    extra_text = true;
  }
  r.header_row = first_line && !extra_text && SameLetters(r.category, "category") &&
                 (SameLetters(r.org, "organisation") || SameLetters(r.org, "organization")) &&
                 SameLetters(r.status, "status");
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::array<bool, 256> lead = crfuzz::ChooseLeadBytes(data[0]);
  const cr::CodePage page = crfuzz::CodePageOf(lead);
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

  for (char ch : {',', '\\', '[', text.empty() ? 'x' : text.back()}) CheckSearches(text, ch, lead, page);

  // ParseClosureLine on the whole input as one line: the reference's fields.
  const auto r = cr::ParseClosureLine(text, page);
  const RefFields whole = RefRead(text, false, lead);
  if (r.has_value() != whole.usable) __builtin_trap();
  if (r && (r->Category != whole.category || r->Org != whole.org || r->Status != whole.status)) __builtin_trap();

  cr::ReportFragments f;
  f.HtmlOpen = "<html>";
  f.BodyOpen = "<body>";
  f.Header = "H";
  f.NoClosureHeader = "N\n";
  f.BodyClose = "</body>";
  f.HtmlClose = "</html>";
  f.CategoryOpen = "<c>";
  f.CategoryClose = "</c>";
  f.OrgStatusOpen = "<o>";
  f.OrgStatusSeparator = " is ";
  f.OrgStatusClose = "</o>";
  cr::MemorySource source(text);
  cr::LineReader in(source, 1 + data[0] % 32);
  cr::StringSink sink;
  cr::TextWriter out(sink);
  if (cr::ConvertClosureList(out, &in, f, page) != cr::ConvertResult::Ok) __builtin_trap();

  // Records over several lines are left to the unit tests of the reading.
  std::string expected = "<html>\r\n<body>\r\n";
  std::string current;
  bool heading_written = false;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t lf = text.find('\n', from);
    const std::size_t next = lf == kNone ? text.size() : lf + 1;
    if (lf == kNone)
      lf = text.size();
    else if (lf > from && text[lf - 1] == '\r')
      --lf;
    const std::string_view line = text.substr(from, lf - from);
    from = next;
    const RefFields fields = RefRead(line, line.data() == text.data(), lead);
    if (fields.open_at_end) return 0;
    if (!fields.usable || fields.header_row) continue;
    // The heading once, before the first closure, which always opens with
    // its category's heading.
    if (fields.category != current || !heading_written) {
      if (!heading_written) expected += "H\r\n";
      current = fields.category;
      expected += "<c>" + current + "</c>\r\n";
      heading_written = true;
    }
    expected += "<o>" + fields.org + " is " + fields.status + "</o>\r\n";
  }
  if (!heading_written) expected += "N\r\n";
  expected += "</body>\r\n</html>\r\n";
  if (sink.bytes != expected) __builtin_trap();
  return 0;
}
