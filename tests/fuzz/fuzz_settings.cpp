// The settings-file layer over arbitrary files: reading every key, writing
// each back (or a value derived from the input), and reading again gives the
// same values; keys of other sections are never disturbed. Files with a
// byte-order mark go through the conversion both ways, and what is written
// decodes to exactly the edited text.
#include <optional>
#include <string>

#include "os/filetext.h"
#include "text/inifile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const char* const kKeys[] = {"HtmlOpen", "HtmlClose", "Header", "NoClosureHeader", "OrgStatusSeparator"};
  std::string bytes(reinterpret_cast<const char*>(data), size);
  // The last 16 bytes, when there are enough, give a value to store.
  std::string extra;
  if (bytes.size() > 16) {
    extra = bytes.substr(bytes.size() - 16);
    for (char& c : extra) {
      // Plain ASCII: every code page holds it, so it converts both ways.
      c = static_cast<char>(c & 0x7F);
      if (c == '\r' || c == '\n' || c == '\0') c = ' ';
    }
  }
  cr::FileText file;
  if (!file.Decode(bytes)) return 0;
  cr::IniFile ini(file.Text());
  const std::optional<std::string> other_before = ini.Get("Other", "Key");
  std::string values[5];
  for (int i = 0; i < 5; ++i) {
    std::optional<std::string> v = ini.Get("HTML", kKeys[i]);
    values[i] = v ? *v : (i % 2 ? extra : std::string(" is "));
    if (!ini.Set("HTML", kKeys[i], values[i])) __builtin_trap();
  }
  for (const cr::IniFile::Edit& e : ini.Edits()) file.Replace(e.at, e.removed, e.inserted);
  if (file.Text() != ini.Bytes()) __builtin_trap();
  if (!ini.Changed() && file.Bytes() != bytes) __builtin_trap();
  cr::FileText reread;
  if (!reread.Decode(file.Bytes()) || reread.Text() != ini.Bytes()) __builtin_trap();
  const cr::IniFile again(ini.Bytes());
  for (int i = 0; i < 5; ++i) {
    if (again.Get("HTML", kKeys[i]) != values[i]) __builtin_trap();
  }
  if (again.Get("Other", "Key") != other_before) __builtin_trap();
  // Writing what was read changes nothing more.
  cr::IniFile third(ini.Bytes());
  for (int i = 0; i < 5; ++i) third.Set("HTML", kKeys[i], values[i]);
  if (third.Changed()) __builtin_trap();
  return 0;
}
