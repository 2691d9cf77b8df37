// Line cutting and grouping over arbitrary lists: every cut stays inside its
// line, and the page equals one built by a plain reference: split at LF, cut
// each line on its own, compare each category with a copy of the last one.
#include <string>

#include "fuzz_common.h"
#include "report.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  crfuzz::ChooseCodePage(data[0]);
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

  // ParseClosureLine on the whole input as one line: fields lie inside it.
  if (auto r = cr::ParseClosureLine(text)) {
    for (std::string_view field : {r->Category, r->Org, r->Status}) {
      if (!field.empty() && (field.data() < text.data() || field.data() + field.size() > text.data() + text.size()))
        __builtin_trap();
    }
    if (r->Category.size() + r->Org.size() + r->Status.size() + 2 > text.size()) __builtin_trap();
  }

  const std::string& in_path = crfuzz::ScratchPath("convert-in");
  const std::string& out_path = crfuzz::ScratchPath("convert-out");
  crfuzz::WriteScratch(in_path, data + 1, size - 1);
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
  cr::InputFile in(1 + data[0] % 32);
  cr::OutputFile out;
  if (!in.Open(in_path) || !out.Open(out_path)) __builtin_trap();
  if (cr::ConvertClosureList(out, &in, f) != cr::ConvertResult::Ok) __builtin_trap();
  in.Close();
  if (!out.Close()) __builtin_trap();

  std::string expected = "<html>\r\n<body>\r\n";
  std::string current;
  bool heading_written = false;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t lf = text.find('\n', from);
    const std::size_t next = lf == std::string_view::npos ? text.size() : lf + 1;
    if (lf == std::string_view::npos) lf = text.size();
    else if (lf > from && text[lf - 1] == '\r') --lf;
    const std::string_view line = text.substr(from, lf - from);
    from = next;
    if (!heading_written) expected += "H\r\n";
    if (line.empty()) continue;
    const auto r = cr::ParseClosureLine(line);
    if (!r) continue;
    if (r->Category != current) {
      current = std::string(r->Category);
      expected += "<c>" + current + "</c>\r\n";
      heading_written = true;
    }
    expected += "<o>" + std::string(r->Org) + " is " + std::string(r->Status) + "</o>\r\n";
  }
  if (!heading_written) expected += "N\r\n";
  expected += "</body>\r\n</html>\r\n";
  if (crfuzz::ReadScratch(out_path) != expected) __builtin_trap();
  return 0;
}
