#include <string>

#include "report/report.h"
#include "text/codepage.h"

namespace cr {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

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

// Reads the field at `at` into `text`; leaves `at` on the comma that ends it
// or at the end of the line.
FieldNote ReadField(std::string_view line, std::size_t& at, const CodePage& page, std::string& text) {
  const std::size_t end = line.size();
  while (at < end && IsBlank(line[at])) ++at;
  if (at < end && line[at] == '"') {
    FieldNote note = FieldNote::Regular;
    ++at;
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
          return note;
        }
        note = FieldNote::UndoubledQuote;
      }
      text.append(line, at, size);
      at += size;
    }
    return FieldNote::Unclosed;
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

const char* const kFieldNames[3] = {"category", "organisation", "status"};

// A field's text for the log: up to a limit, so that one long line does not
// make the log line long, and with control bytes written as \xHH, so that
// the note stays one line of text.
void AppendQuoted(std::string& out, std::string_view value, const CodePage& page) {
  constexpr std::size_t kLimit = 100;
  out.push_back('"');
  std::size_t at = 0;
  while (at < value.size() && at < kLimit) {
    const std::size_t size = CharSize(value, at, page);
    const unsigned char byte = static_cast<unsigned char>(value[at]);
    if (size == 1 && (byte < 0x20 || byte == 0x7F)) {
      constexpr char kHex[] = "0123456789ABCDEF";
      out.append("\\x").push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 15]);
    } else {
      out.append(value, at, size);
    }
    at += size;
  }
  if (at < value.size()) out.append("...");
  out.push_back('"');
}

}  // namespace

bool LineReading::Irregular() const {
  return !usable || byte_order_mark || trailing_cr || fields > 3 || notes[0] != FieldNote::Regular ||
         notes[1] != FieldNote::Regular || notes[2] != FieldNote::Regular;
}

void ReadClosureLine(std::string_view line, bool first_line, const CodePage& page, std::string& text,
                     LineReading& reading) {
  reading = LineReading();
  text.clear();
  std::size_t at = 0;
  if (first_line && line.substr(0, 3) == "\xEF\xBB\xBF") {
    reading.byte_order_mark = true;
    at = 3;
  }
  // The end of the last character that is no carriage return of its own.
  std::size_t end = at;
  for (std::size_t i = at; i < line.size();) {
    const std::size_t size = CharSize(line, i, page);
    i += size;
    if (size == 2 || line[i - 1] != '\r') end = i;
  }
  reading.trailing_cr = end < line.size();
  line = line.substr(0, end);

  for (;;) {
    const std::size_t field = reading.fields++;
    if (field >= 3) text.append(", ");
    const FieldNote note = ReadField(line, at, page, text);
    if (field == 0) reading.category_size = text.size();
    if (field == 1) reading.org_size = text.size() - reading.category_size;
    // Fields after the third are told of as such, whatever their form.
    if (field < 3) reading.notes[field] = note;
    if (at >= line.size()) break;
    ++at;  // the comma
  }
  reading.usable = reading.fields >= 3;
}

std::string DescribeIrregularities(const LineReading& reading, std::string_view text, const CodePage& page) {
  std::string out;
  auto clause = [&out](const char* words) {
    if (!out.empty()) out.append("; ");
    out.append(words);
  };
  if (reading.byte_order_mark) clause("a byte-order mark begins the list; read without it");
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
      case FieldNote::Regular: continue;
      case FieldNote::NotQuoted: problem = " is not in double quotes; read as "; break;
      case FieldNote::QuoteInUnquoted: problem = " holds a double quote but is not in double quotes; read as "; break;
      case FieldNote::Unclosed: problem = " has no closing double quote; read to the end of the line as "; break;
      case FieldNote::UndoubledQuote: problem = " holds a double quote that is not doubled; read as "; break;
    }
    clause("the ");
    out.append(kFieldNames[i]).append(problem);
    // A status followed by more fields is shown once, joined to them, below.
    if (i == 2 && reading.fields > 3) {
      out.erase(out.rfind("; read "));
    } else {
      AppendQuoted(out, values[i], page);
    }
  }
  if (reading.fields > 3) {
    clause("the line has ");
    out.append(std::to_string(reading.fields)).append(" fields; the status and the fields after it read as ");
    AppendQuoted(out, values[2], page);
  }
  if (reading.trailing_cr) clause("a carriage return ends the line; read without it");
  return out;
}

std::optional<ClosureRecord> ParseClosureLine(std::string_view line, const CodePage& page) {
  std::string text;
  LineReading reading;
  ReadClosureLine(line, false, page, text, reading);
  if (!reading.usable) return std::nullopt;
  return ClosureRecord{text.substr(0, reading.category_size), text.substr(reading.category_size, reading.org_size),
                       text.substr(reading.category_size + reading.org_size)};
}

}  // namespace cr
