#include <algorithm>
#include <string>

#include "report/listreader.h"
#include "report/report.h"
#include "text/codepage.h"
#include "text/unicode.h"

namespace cr {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Where a record being read stands between its lines: where its last field's
// text starts, and whether that field runs over a line end.
struct RecordState {
  std::size_t last_field_start = 0;
  bool field_has_break = false;
};

// How many bytes the character at `at` takes: two for a lead byte with a byte
// after it, unless that byte is a double quote. No code page has a quote for
// a trail byte, and a list exported in a wider code page than the host's
// (Windows' Shift_JIS against the C library's) has lead bytes the host does
// not know right before its closing quotes: the quote stands for itself, as
// it did when lines were cut by position.
std::size_t CharSize(std::string_view line, std::size_t at, const CodePage& page) {
  return page.IsDoubleByte() && at + 1 < line.size() && page.IsLeadByte(static_cast<unsigned char>(line[at])) &&
                 line[at + 1] != '"'
             ? 2
             : 1;
}

// Reads on in a field in double quotes, from `at` (past its opening quote or
// at the start of a line it runs on to), into `text`; leaves `at` on the
// comma that ends it or at the end of the line. Regular when closed with
// every quote inside doubled; `undoubled` is set by a quote inside that is
// not.
FieldNote ReadQuoted(std::string_view line, std::size_t& at, const CodePage& page, std::string& text, bool& undoubled) {
  const std::size_t end = line.size();
  while (at < end) {
    const std::size_t size = CharSize(line, at, page);
    if (size == 1 && line[at] == '"') {
      if (at + 1 < end && line[at + 1] == '"') {
        text.push_back('"');
        at += 2;
        continue;
      }
      // The quote that closes the field is the one followed by the comma
      // or the end of the line; any other is taken as it stands, as the
      // lists of old, which never doubled a quote, meant it.
      std::size_t after = at + 1;
      while (after < end && IsBlank(line[after])) ++after;
      if (after == end || line[after] == ',') {
        at = after;
        return undoubled ? FieldNote::UndoubledQuote : FieldNote::Regular;
      }
      undoubled = true;
    }
    text.append(line, at, size);
    at += size;
  }
  return FieldNote::Unclosed;
}

// Reads the field at `at` into `text`; leaves `at` on the comma that ends it
// or at the end of the line.
FieldNote ReadField(std::string_view line, std::size_t& at, const CodePage& page, std::string& text, bool& undoubled) {
  const std::size_t end = line.size();
  while (at < end && IsBlank(line[at])) ++at;
  if (at < end && line[at] == '"') {
    ++at;
    return ReadQuoted(line, at, page, text, undoubled);
  }
  FieldNote note = FieldNote::NotQuoted;
  const std::size_t start = at;
  std::size_t stop = at;  // the end of the last character that is no blank
  while (at < end && line[at] != ',') {
    const std::size_t size = CharSize(line, at, page);
    if (line[at] == '"') note = FieldNote::QuoteInUnquoted;
    at += size;
    if (size == 2 || !IsBlank(line[at - 1])) stop = at;
  }
  text.append(line, start, stop - start);
  return note;
}

// True for what a CSV reader reads without guessing.
bool Plain(FieldNote note) { return note == FieldNote::Regular || note == FieldNote::NotQuoted; }

// `line` less the carriage returns at its end (the end of the last character
// that is no carriage return of its own); `cut` tells whether there were any.
std::string_view WithoutTrailingCrs(std::string_view line, std::size_t from, const CodePage& page, bool& cut) {
  std::size_t end = from;
  for (std::size_t i = from; i < line.size();) {
    const std::size_t size = CharSize(line, i, page);
    i += size;
    if (size == 2 || line[i - 1] != '\r') end = i;
  }
  cut = cut || end < line.size();
  return line.substr(0, end);
}

// Settles field `field` of the record, whose text starts at `start` in
// `text`, read with `note`.
void EndField(std::size_t field, std::size_t start, FieldNote note, bool undoubled, std::string& text,
              LineReading& reading, const RecordState& state) {
  if (field == 0) reading.category_size = text.size();
  if (field == 1) reading.org_size = text.size() - reading.category_size;
  if (field < 3) reading.notes[field] = note;
  if (text.size() > start || !Plain(note)) reading.all_empty = false;
  // An empty field after the status (a stray column of a spreadsheet) adds
  // nothing to it; one with text is joined on.
  if (field >= 3) {
    if (text.size() == start) {
      text.resize(start - 2);
    } else {
      reading.extra_text = true;
    }
  }
  if (state.field_has_break && undoubled) reading.guessed_break = true;
  reading.open_at_end = note == FieldNote::Unclosed && !undoubled;
}

// Reads the fields of `line` from `at` on, the first of them the record's
// field number `reading.fields`; `resume`: that field is one in double
// quotes that runs on from the line before.
void ReadFields(std::string_view line, std::size_t at, bool resume, const CodePage& page, std::string& text,
                LineReading& reading, RecordState& state) {
  for (;;) {
    std::size_t field;
    std::size_t start;
    FieldNote note;
    bool undoubled = false;
    if (resume) {
      field = reading.fields - 1;
      start = state.last_field_start;
      if (field >= 3 && text.size() < start) text.append(", ");  // taken off as empty at the line end
      text.push_back('\n');
      state.field_has_break = true;
      note = ReadQuoted(line, at, page, text, undoubled);
      resume = false;
    } else {
      field = reading.fields++;
      if (field >= 3) text.append(", ");
      start = text.size();
      state.field_has_break = false;
      note = ReadField(line, at, page, text, undoubled);
    }
    state.last_field_start = start;
    EndField(field, start, note, undoubled, text, reading, state);
    if (at >= line.size()) break;
    ++at;  // the comma
  }
  reading.usable = reading.fields >= 3;
}

const char* const kFieldNames[3] = {"category", "organisation", "status"};

// True for a byte that would break a note's line or steer a terminal.
bool IsControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// A field's text for the log: up to a limit, so that one long line does not
// make the log line long, cut only between characters, and with control
// bytes written as \xHH, so that the note stays one line of text.
void AppendQuoted(std::string& out, std::string_view value, const CodePage& page) {
  constexpr std::size_t kLimit = 100;
  static constexpr char kHex[] = "0123456789ABCDEF";
  const auto hex = [&out](unsigned char byte) {
    out.append("\\x").push_back(kHex[byte >> 4]);
    out.push_back(kHex[byte & 15]);
  };
  out.push_back('"');
  std::size_t at = 0;
  while (at < value.size() && at < kLimit) {
    const unsigned char byte = static_cast<unsigned char>(value[at]);
    std::size_t size = 1;
    if (page.IsDoubleByte()) {
      // A lead byte takes only a byte that is no control into its character:
      // a control byte is shown whatever stands before it, and a lead byte
      // with no character to make is shown as a byte, so that a terminal
      // does not pair it with the backslash that follows.
      if (page.IsLeadByte(byte)) {
        if (at + 1 < value.size() && !IsControl(static_cast<unsigned char>(value[at + 1]))) {
          size = 2;
        } else {
          hex(byte);
          ++at;
          continue;
        }
      }
    } else if (byte >= 0x80) {
      // A sequence that reads as one UTF-8 character stays whole: a cut inside
      // it would leave the log line invalid UTF-8. In any single-byte code
      // page a cut before it is as good as one inside it. Under UTF-8, a byte
      // that is no character is shown as one, so that the log line stays
      // text.
      if (NextUtf8(value.substr(at), size) == kNoEquivalent && page.IsUtf8()) {
        hex(byte);
        ++at;
        continue;
      }
    }
    // A character that would cross the limit is left out whole: the cut
    // comes before it, never after the limit.
    if (at + size > kLimit) break;
    if (size == 1 && IsControl(byte)) {
      hex(byte);
    } else {
      out.append(value, at, size);
    }
    at += size;
  }
  if (at < value.size()) out.append("...");
  out.push_back('"');
}

bool SameLetters(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
    if (c != lower[i]) return false;
  }
  return true;
}

void ReadRecordStart(std::string_view line, bool first_line, const CodePage& page, std::string& text,
                     LineReading& reading, RecordState& state) {
  reading = LineReading();
  text.clear();
  // The fields never hold more than the line: reserved at once, a long
  // line's fields take its size, not the double that growing them takes.
  text.reserve(line.size());
  std::size_t at = 0;
  if (first_line && line.substr(0, 3) == "\xEF\xBB\xBF") {
    reading.byte_order_mark = true;
    at = 3;
  }
  line = WithoutTrailingCrs(line, at, page, reading.trailing_cr);
  ReadFields(line, at, false, page, text, reading, state);
}

// Reads on, into `text` and `reading`, a record whose last field was open at
// the end of its last line (reading.open_at_end): that field gets a line
// feed, then goes on with `line`, the next line of the list.
void ReadRecordOn(std::string_view line, const CodePage& page, std::string& text, LineReading& reading,
                  RecordState& state) {
  ++reading.lines;
  line = WithoutTrailingCrs(line, 0, page, reading.trailing_cr);
  ReadFields(line, 0, true, page, text, reading, state);
}

}  // namespace

bool LineReading::Irregular() const {
  if (all_empty) return false;
  return !usable || trailing_cr || extra_text || !Plain(notes[0]) || !Plain(notes[1]) || !Plain(notes[2]);
}

void ReadClosureLine(std::string_view line, bool first_line, const CodePage& page, std::string& text,
                     LineReading& reading) {
  RecordState state;
  ReadRecordStart(line, first_line, page, text, reading, state);
}

bool IsHeaderRow(const LineReading& reading, std::string_view text) {
  if (!reading.usable || reading.extra_text || reading.lines > 1) return false;
  const std::string_view org = text.substr(reading.category_size, reading.org_size);
  return SameLetters(text.substr(0, reading.category_size), "category") &&
         (SameLetters(org, "organisation") || SameLetters(org, "organization")) &&
         SameLetters(text.substr(reading.category_size + reading.org_size), "status");
}

std::string DescribeIrregularities(const LineReading& reading, std::string_view text, const CodePage& page) {
  std::string out;
  if (!reading.Irregular()) return out;
  auto clause = [&out](const char* words) {
    if (!out.empty()) out.append("; ");
    out.append(words);
  };
  if (!reading.usable) {
    const bool unclosed = reading.notes[0] == FieldNote::Unclosed || reading.notes[1] == FieldNote::Unclosed ||
                          reading.notes[2] == FieldNote::Unclosed;
    clause(unclosed ? "fewer than two separating commas (a double quote is never closed); skipped"
                    : "fewer than two separating commas; skipped");
    return out;
  }
  const std::string_view values[3] = {text.substr(0, reading.category_size),
                                      text.substr(reading.category_size, reading.org_size),
                                      text.substr(reading.category_size + reading.org_size)};
  for (int i = 0; i < 3; ++i) {
    const char* problem = nullptr;
    switch (reading.notes[i]) {
      case FieldNote::Regular:
      case FieldNote::NotQuoted: continue;
      case FieldNote::QuoteInUnquoted: problem = " holds a double quote but is not in double quotes; read as "; break;
      case FieldNote::Unclosed: problem = " has no closing double quote; read to the end of the line as "; break;
      case FieldNote::UndoubledQuote: problem = " holds a double quote that is not doubled; read as "; break;
    }
    clause("the ");
    out.append(kFieldNames[i]).append(problem);
    // A status followed by more fields is shown once, joined to them, below.
    if (i == 2 && reading.extra_text) {
      out.erase(out.rfind("; read "));
    } else {
      AppendQuoted(out, values[i], page);
    }
  }
  if (reading.extra_text) {
    clause("the line has ");
    out.append(std::to_string(reading.fields)).append(" fields; the status and the fields after it read as ");
    AppendQuoted(out, values[2], page);
  }
  if (reading.trailing_cr) clause("a carriage return ends the line; read without it");
  return out;
}

void ListNotes::Add(std::uint64_t line_number, std::string text) {
  // The records' notes come in order of their lines; a note on the whole
  // list may come later and go before some of them.
  const auto at = std::upper_bound(shown.begin(), shown.end(), line_number,
                                   [](std::uint64_t number, const Note& note) { return number < note.line_number; });
  if (shown.size() < kShown) {
    shown.insert(at, Note{line_number, std::move(text)});
    return;
  }
  ++not_shown;
  if (at == shown.end()) return;
  shown.insert(at, Note{line_number, std::move(text)});
  shown.pop_back();
}

bool RecordReader::Read(SlackView line, LineReader& input, const CodePage& page, ClosureReceiver& notes) {
  const std::uint64_t number = input.LineNumber();
  std::string_view record_text = line;
  RecordState state;
  ReadRecordStart(line, number == 1, page, text_, reading_, state);
  if (reading_.open_at_end && number > alone_through_) {
    // A field in double quotes runs on over the line end, as a cell with a
    // line break does; the lines after it are read ahead until it closes.
    // (`line` goes with the next read.)
    record_.assign(line.data(), line.size());
    record_text = record_;
    input.Mark();
    std::size_t bytes = record_.size();
    std::uint64_t read_through = number;
    bool closed = false;
    SlackView next;
    while (reading_.lines < kLines && input.ReadLine(next)) {
      bytes += 1 + next.size();
      if (bytes > kBytes) break;
      ReadRecordOn(next, page, text_, reading_, state);
      if (reading_.guessed_break) break;
      read_through = input.LineNumber();
      if (!reading_.open_at_end) {
        closed = true;
        break;
      }
    }
    if (closed) {
      input.Release();
    } else {
      // The quote is never closed: the line is read to its end, as one, and
      // the lines after it again, from memory, each on its own.
      alone_through_ = read_through;
      input.Rewind();
      ReadRecordStart(record_, number == 1, page, text_, reading_, state);
    }
  }
  if (reading_.all_empty) return false;  // an empty row, like a blank line
  // The header row a spreadsheet writes first is skipped without a word: it
  // is what a normal export looks like, and a note on every run would bury
  // the notes that matter. A first line that names the columns and then has
  // more fields with text is not recognised: it is read as a record, and the
  // note on its extra fields tells of it.
  if (number == 1 && IsHeaderRow(reading_, text_)) return false;
  if (!reading_.usable && std::count(record_text.begin(), record_text.end(), ';') >= 2) {
    // A spreadsheet in a continental locale separates with semicolons. Taken
    // for the separator, one stray line first could make a comma list read
    // as nothing; so the list is not read that way, and the log says why
    // once, not on every line.
    if (!told_semicolons_) {
      told_semicolons_ = true;
      notes.Note(number,
                 "fewer than two separating commas, but semicolons: a list separated by semicolons (a spreadsheet's "
                 "CSV in a continental locale) is not read; save it with commas; this line and every one like it "
                 "skipped");
    }
    ++unusable_;
    return false;
  }
  if (reading_.Irregular()) notes.Note(number, DescribeIrregularities(reading_, text_, page));
  if (!reading_.usable) {
    ++unusable_;
    return false;
  }
  return true;
}

}  // namespace cr
