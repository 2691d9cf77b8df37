// Line cutting and grouping over arbitrary lists: every cut stays inside its
// line, and the whole page is written with its openings and closings.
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
  cr::InputFile in(1 + data[0] % 32);
  cr::OutputFile out;
  if (!in.Open(in_path) || !out.Open(out_path)) __builtin_trap();
  if (cr::ConvertClosureList(out, &in, f) != cr::ConvertResult::Ok) __builtin_trap();
  in.Close();
  if (!out.Close()) __builtin_trap();
  return 0;
}
