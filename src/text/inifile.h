// A settings file in INI format, held in memory, read the way the Windows
// profile functions read it and written back one value at a time without
// reformatting anything else.
//
// Reading: lines end at CR LF, LF or a lone CR; a UTF-8 byte-order mark at
// the start is skipped. Blanks (space, tab, vertical tab) are trimmed around
// section names, key names and values. A line whose first non-blank byte is
// ';' is a comment. '[' starts a section header whose name runs to the first
// ']'. Any other line with '=' is a key: the name before the first '=', the
// value after it. Names match without regard to ASCII case; only the first
// section of a name counts, and in it the first matching key. A value of two
// bytes or more that begins and ends with the same quote (" or ') loses that
// pair.
//
// Writing: a value is quoted when it would not read back as written; an
// existing key keeps its line and only its value bytes change; a new key
// follows the last key of its section; a new section goes at the end. Every
// other byte of the file stays as it was.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cr {

class IniFile {
 public:
  // Takes the file's bytes. A file that begins with a UTF-16 byte-order mark
  // is not understood: it holds no values and is never changed.
  explicit IniFile(std::string bytes = std::string());

  bool Understood() const { return understood_; }

  // The stored value of `key` in section `section`, or none.
  std::optional<std::string> Get(std::string_view section, std::string_view key) const;

  // Makes `key` in `section` hold `value`, adding the key or the section as
  // needed. A key that already reads back as `value` is left as it is. False,
  // and nothing changed, when the value holds a CR or LF or the file is not
  // understood.
  bool Set(std::string_view section, std::string_view key, std::string_view value);

  const std::string& Bytes() const { return bytes_; }
  // True once Set() has changed the bytes.
  bool Changed() const { return changed_; }

 private:
  struct Line;
  struct Place;
  Place Locate(std::string_view section, std::string_view key) const;
  std::string_view NewLine() const;

  std::string bytes_;
  bool understood_ = true;
  bool changed_ = false;
};

// The form in which `value` is stored so that it reads back unchanged: wrapped
// in double quotes when it begins or ends with a blank or a control byte, or
// begins with a quote; as it is otherwise.
std::string EncodeIniValue(std::string_view value);

}  // namespace cr
