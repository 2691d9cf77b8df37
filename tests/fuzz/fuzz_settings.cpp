// The settings file's binding over arbitrary files and code pages: the
// program's own binding reads every key and writes what it read back; the
// edits, replayed on the file, give exactly the edited text (through the
// conversion both ways for files with a byte-order mark); binding the result
// again gives the same texts and changes nothing; keys of other sections are
// never disturbed.
#include <optional>
#include <string>

#include "fuzz_common.h"
#include "os/fileencoding.h"
#include "settings/settings.h"
#include "text/inifile.h"

namespace {

bool SameTexts(const cr::ReportFragments& a, const cr::ReportFragments& b) {
  for (const cr::FragmentKey& k : cr::kFragmentKeys) {
    if (a.*k.field != b.*k.field) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the code page and whether the run has an instant.
  const cr::CodePage page = crfuzz::CodePageOf(crfuzz::ChooseLeadBytes(data[0]));
  const std::optional<cr::LocalTime> start =
      (data[0] & 4) ? std::nullopt : std::optional<cr::LocalTime>(cr::LocalTime{2024, 3, 5, 9, 7, 2});
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  cr::FileText file;
  if (!file.Decode(bytes)) return 0;
  cr::IniFile ini(file.Text());
  const std::optional<std::string> other_before = ini.Get("Other", "Key");
  const cr::ReportFragments bound = cr::BindReportFragments(ini, start, page);

  for (const cr::IniFile::Edit& e : ini.Edits()) file.Replace(e.at, e.removed, e.inserted);
  if (file.Text() != ini.Bytes()) __builtin_trap();
  if (!ini.Changed() && file.Bytes() != bytes) __builtin_trap();
  cr::FileText reread;
  if (!reread.Decode(file.Bytes()) || reread.Text() != ini.Bytes()) __builtin_trap();

  // What was written back reads back as the same texts, and binding it again
  // has nothing left to write.
  cr::IniFile again(ini.Bytes());
  if (!SameTexts(cr::BindReportFragments(again, start, page), bound)) __builtin_trap();
  if (again.Changed()) __builtin_trap();
  if (again.Get("Other", "Key") != other_before) __builtin_trap();
  return 0;
}
