// A settings file in INI format, held in memory as text in the program's code
// page (the file's own encoding is undone before and redone after, see
// os/fileencoding.h), read the way the Windows profile functions read it and
// written back one value at a time without reformatting anything else.
//
// Reading: lines end at CR LF, LF or a lone CR. Blanks (space, tab, vertical
// tab, form feed, Ctrl-Z) are trimmed around section names, key names and
// values. A line whose first non-blank byte is ';' is a comment. '[' starts a
// section header whose name runs to the last ']' of the line that is a
// character of its own in the file's code page (to the line's end when there
// is none): a double-byte character's trail byte closes nothing. Any other
// line is a key: with '=', the name before the first '=' and the value after
// it; without, the whole line is the name of a key with no value, which reads
// as missing. A NUL ends a name or a value (blanks just before it stay in the
// value). Names match without regard to ASCII case; only the first section of
// a name counts, and in it the first line of a matching key. A value of two
// bytes or more that begins and ends with the same quote (" or ') loses that
// pair.
//
// Writing: a value is quoted when it would not read back as written; an
// existing key keeps its line and only its value bytes change (a key without a
// value gets "=value" after its name); a new key follows the last key of its
// section; a new section goes at the end. Every other byte stays as it was.
//
// Where these rules differ from the Windows functions, on purpose: blanks at
// either end of a value survive a write and a read (the value is written in
// quotes, which a read removes); a header without its ']' still names a
// section.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/codepage.h"

namespace cr {

class IniFile {
 public:
  // Takes the file's text, in code page `page`.
  explicit IniFile(std::string bytes = std::string(), const CodePage& page = CodePage::SingleByte());

  // The stored value of `key` in section `section`, or none.
  std::optional<std::string> Get(std::string_view section, std::string_view key) const;
  // True when the text has a section named `section` (in any case).
  bool HasSection(std::string_view section) const;

  // Makes `key` in `section` hold `value`, adding the key or the section as
  // needed. A key that already reads back as `value` is left as it is. False,
  // and nothing changed, when the value holds a CR, LF or NUL.
  bool Set(std::string_view section, std::string_view key, std::string_view value);

  const std::string& Bytes() const { return bytes_; }
  // True once Set() has changed the bytes.
  bool Changed() const { return !edits_.empty(); }

  // One change Set() made: `removed` bytes at `at` replaced by `inserted`,
  // positions counted in the text as it stood just before.
  struct Edit {
    std::size_t at, removed;
    std::string inserted;
  };
  // Every change, in the order made; replaying them on the text as read gives
  // Bytes().
  const std::vector<Edit>& Edits() const { return edits_; }

 private:
  struct Line;
  // What Locate() learned about a section and a key.
  struct Place {
    bool section_found = false;
    std::size_t insert_at = 0;       // where a new key line of the section goes
    bool insert_after_open = false;  // the line before insert_at has no line end
    bool key_found = false;
    bool has_value = false;  // false: the key's line holds only its name
    // The stored value, trimmed and ended by a NUL; for a key without a value,
    // the place just after its name where "=value" goes.
    std::size_t value_begin = 0, value_end = 0;
  };
  Place Locate(std::string_view section, std::string_view key) const;
  Place Search(std::string_view section, std::string_view key) const;
  std::string_view NewLine() const;
  void Replace(std::size_t at, std::size_t removed, std::string inserted);

  std::string bytes_;
  CodePage page_;
  std::vector<Edit> edits_;
  // The last place searched for, until the bytes change: every key is read
  // and then written back, and a search goes through the file line by line.
  mutable bool last_valid_ = false;
  mutable std::string last_section_, last_key_;
  mutable Place last_place_;
};

// The form in which `value` is stored so that it reads back unchanged: wrapped
// in double quotes when it begins or ends with a blank or a control byte, or
// begins with a quote; as it is otherwise.
std::string EncodeIniValue(std::string_view value);

}  // namespace cr
