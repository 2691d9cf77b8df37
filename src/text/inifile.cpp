#include "text/inifile.h"

namespace cr {

namespace {

// Form feed and Ctrl-Z (an old end-of-file mark) are blanks too: editors of
// other systems leave them at line ends.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1A'; }

bool IsBlankOrControl(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return IsBlank(c) || u < 0x20 || u == 0x7F;
}

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return s;
}

std::string_view Trim(std::string_view s) {
  s = TrimLeft(s);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string_view Unquote(std::string_view raw) {
  if (raw.size() >= 2 && (raw.front() == '"' || raw.front() == '\'') && raw.back() == raw.front()) {
    return raw.substr(1, raw.size() - 2);
  }
  return raw;
}

// A name or value read as a C string: a NUL ends it.
std::string_view UpToNul(std::string_view s) { return s.substr(0, s.find('\0')); }

// The first CR or LF at or after `pos`, or npos. A plain loop: find_first_of
// with a set of two calls memchr once for every byte, which made reading the
// settings cost more than converting a short list.
std::size_t LineEndFrom(std::string_view s, std::size_t pos) {
  for (; pos < s.size(); ++pos) {
    if (s[pos] == '\r' || s[pos] == '\n') return pos;
  }
  return std::string_view::npos;
}

}  // namespace

// One line of the file: its text is [begin, end), its line end [end, next).
struct IniFile::Line {
  std::size_t begin, end, next;
};

IniFile::IniFile(std::string bytes, const CodePage& page) : bytes_(std::move(bytes)), page_(page) {}

IniFile::Place IniFile::Locate(std::string_view section, std::string_view key) const {
  if (!last_valid_ || section != last_section_ || key != last_key_) {
    last_place_ = Search(section, key);
    last_section_.assign(section);
    last_key_.assign(key);
    last_valid_ = true;
  }
  return last_place_;
}

bool IniFile::HasSection(std::string_view section) const {
  // Asked on every run of a station that has no such section: a byte search
  // for a '[' that begins a line and is followed by the name rules out most
  // files at once; a hit is settled by the full reading of the lines.
  const std::string_view all(bytes_);
  for (std::size_t at = all.find('['); at != std::string_view::npos; at = all.find('[', at + 1)) {
    std::size_t before = at;
    while (before > 0 && IsBlank(all[before - 1])) --before;
    if (before > 0 && all[before - 1] != '\n' && all[before - 1] != '\r') continue;
    const std::string_view name = TrimLeft(all.substr(at + 1));
    if (EqualIgnoringCase(name.substr(0, section.size()), section))
      return Search(section, std::string_view()).section_found;
  }
  return false;
}

IniFile::Place IniFile::Search(std::string_view section, std::string_view key) const {
  Place place;
  const std::string_view all(bytes_);
  std::size_t pos = 0;
  bool inside = false;
  while (pos < all.size()) {
    Line line{pos, LineEndFrom(all, pos), 0};
    if (line.end == std::string_view::npos) line.end = all.size();
    line.next = line.end;
    if (line.next < all.size())
      line.next += (all[line.next] == '\r' && line.next + 1 < all.size() && all[line.next + 1] == '\n') ? 2 : 1;
    pos = line.next;

    std::string_view text = all.substr(line.begin, line.end - line.begin);
    std::string_view lead = TrimLeft(text);
    if (!lead.empty() && lead.front() == '[') {
      if (inside) break;  // the section has ended
      // The name runs to the last ']': "[HTML] ; see [notes]" names no HTML.
      // In Big5, GBK and Shift_JIS a trail byte may have the code of ']'; a
      // comment in those scripts after "[HTML]" must not hide the section, or
      // every run would add a second one.
      std::string_view name = lead.substr(1);
      name = UpToNul(Trim(name.substr(0, page_.FindLast(name, ']'))));
      if (!place.section_found && EqualIgnoringCase(name, section)) {
        inside = place.section_found = true;
        place.insert_at = line.next;
        place.insert_after_open = line.next == line.end;
      }
      continue;
    }
    if (!inside || lead.empty() || lead.front() == ';') continue;
    place.insert_at = line.next;
    place.insert_after_open = line.next == line.end;
    const std::size_t eq = text.find('=');
    if (eq == std::string_view::npos) {
      // A line holding only a name is that key without a value: it hides any
      // later line of the key, and a write gives it its value.
      const std::string_view name = Trim(text);
      if (EqualIgnoringCase(UpToNul(name), key)) {
        place.key_found = true;
        place.value_begin = place.value_end = static_cast<std::size_t>(name.data() + name.size() - all.data());
        break;
      }
      continue;
    }
    if (EqualIgnoringCase(UpToNul(Trim(text.substr(0, eq))), key)) {
      place.key_found = place.has_value = true;
      std::size_t b = line.begin + eq + 1, e = line.end;
      while (b < e && IsBlank(all[b])) ++b;
      while (e > b && IsBlank(all[e - 1])) --e;
      // Blanks just before a NUL stay part of the value.
      const std::size_t nul = all.substr(0, e).find('\0', b);
      if (nul != std::string_view::npos) e = nul;
      place.value_begin = b;
      place.value_end = e;
      break;
    }
  }
  return place;
}

std::optional<std::string> IniFile::Get(std::string_view section, std::string_view key) const {
  Place place = Locate(section, key);
  if (!place.has_value) return std::nullopt;
  std::string_view raw(bytes_.data() + place.value_begin, place.value_end - place.value_begin);
  return std::string(Unquote(raw));
}

std::string_view IniFile::NewLine() const {
  std::size_t at = bytes_.find_first_of("\r\n");
  if (at == std::string::npos) return "\r\n";
  if (bytes_[at] == '\n') return "\n";
  return at + 1 < bytes_.size() && bytes_[at + 1] == '\n' ? "\r\n" : "\r";
}

void IniFile::Replace(std::size_t at, std::size_t removed, std::string inserted) {
  bytes_.replace(at, removed, inserted);
  last_valid_ = false;
  edits_.push_back(Edit{at, removed, std::move(inserted)});
}

bool IniFile::Set(std::string_view section, std::string_view key, std::string_view value) {
  // A NUL would end the value on reading, a line break the line.
  if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) return false;
  Place place = Locate(section, key);
  if (place.key_found && !place.has_value) {
    Replace(place.value_begin, 0, "=" + EncodeIniValue(value));
    return true;
  }
  if (place.key_found) {
    std::string_view raw(bytes_.data() + place.value_begin, place.value_end - place.value_begin);
    if (Unquote(raw) == value) return true;
    Replace(place.value_begin, place.value_end - place.value_begin, EncodeIniValue(value));
    return true;
  }
  const std::string nl(NewLine());
  std::string entry;
  entry.append(key).append("=").append(EncodeIniValue(value));
  if (place.section_found) {
    if (place.insert_after_open) {
      Replace(place.insert_at, 0, nl + entry);
    } else {
      Replace(place.insert_at, 0, entry + nl);
    }
  } else {
    std::string added;
    if (!bytes_.empty() && bytes_.back() != '\n' && bytes_.back() != '\r') added.append(nl);
    added.append("[").append(section).append("]").append(nl).append(entry).append(nl);
    Replace(bytes_.size(), 0, std::move(added));
  }
  return true;
}

std::string EncodeIniValue(std::string_view value) {
  if (!value.empty() && (IsBlankOrControl(value.front()) || IsBlankOrControl(value.back()) || value.front() == '"' ||
                         value.front() == '\'')) {
    std::string quoted;
    quoted.reserve(value.size() + 2);
    quoted.append("\"").append(value).append("\"");
    return quoted;
  }
  return std::string(value);
}

}  // namespace cr
