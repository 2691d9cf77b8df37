// Line cutting and grouping over arbitrary lists: every cut stays inside its
// line, and the page equals one built by a plain reference with arithmetic of
// its own: split at LF, walk each line character by character for its
// commas, cut with clamped signed positions, compare each category with a
// copy of the last one.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "report/report.h"
#include "text/textfile.h"

namespace {

constexpr std::size_t kNone = std::string_view::npos;

// The first comma at or after `from` that is a character of its own.
std::size_t RefComma(std::string_view s, std::size_t from, const std::array<bool, 256>& lead) {
  for (std::size_t i = 0; i < s.size(); i += lead[static_cast<unsigned char>(s[i])] ? 2 : 1) {
    if (i >= from && s[i] == ',') return i;
  }
  return kNone;
}

// The piece from `start` for `count`, a negative start or count taken as 0,
// a piece running past the end stopping there.
std::string RefPiece(std::string_view s, long long start, long long count) {
  if (start < 0) start = 0;
  if (count < 0) count = 0;
  const long long size = static_cast<long long>(s.size());
  if (start >= size) return std::string();
  if (count > size - start) count = size - start;
  return std::string(s.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(count)));
}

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
void CheckSearches(std::string_view s, char ch, const std::array<bool, 256>& lead) {
  const cr::CodePage& page = cr::ActiveCodePage();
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
  std::string category, org, status;
};

RefFields RefCut(std::string_view line, const std::array<bool, 256>& lead) {
  RefFields r;
  const std::size_t c1 = RefComma(line, 0, lead);
  if (c1 == kNone || c1 + 1 >= line.size()) return r;
  const std::size_t c2 = RefComma(line, c1 + 1, lead);
  if (c2 == kNone) return r;
  const long long a = static_cast<long long>(c1), b = static_cast<long long>(c2);
  const long long length = static_cast<long long>(line.size());
  r.usable = true;
  r.category = RefPiece(line, 1, a - 2);
  r.org = RefPiece(line, a + 2, b - a - 3);
  r.status = RefPiece(line, b + 2, length - b - 3);
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::array<bool, 256> lead = crfuzz::ChooseCodePage(data[0]);
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

  for (char ch : {',', '\\', '[', text.empty() ? 'x' : text.back()}) CheckSearches(text, ch, lead);

  // ParseClosureLine on the whole input as one line: the reference's fields,
  // each lying inside the line.
  const auto r = cr::ParseClosureLine(text);
  const RefFields whole = RefCut(text, lead);
  if (r.has_value() != whole.usable) __builtin_trap();
  if (r) {
    for (std::string_view field : {r->Category, r->Org, r->Status}) {
      if (!field.empty() && (field.data() < text.data() || field.data() + field.size() > text.data() + text.size()))
        __builtin_trap();
    }
    if (r->Category != whole.category || r->Org != whole.org || r->Status != whole.status) __builtin_trap();
  }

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
  if (cr::ConvertClosureList(out, &in, f) != cr::ConvertResult::Ok) __builtin_trap();

  std::string expected = "<html>\r\n<body>\r\n";
  std::string current;
  bool heading_written = false;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t lf = text.find('\n', from);
    const std::size_t next = lf == kNone ? text.size() : lf + 1;
    if (lf == kNone) lf = text.size();
    else if (lf > from && text[lf - 1] == '\r') --lf;
    const std::string_view line = text.substr(from, lf - from);
    from = next;
    if (!heading_written) expected += "H\r\n";
    const RefFields fields = RefCut(line, lead);
    if (!fields.usable) continue;
    if (fields.category != current) {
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
