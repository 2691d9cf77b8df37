// The closure reader: the list's lines in, closure events (report/closures.h)
// out, knowing no output. Lines in the well-formed layout take a fast road
// cut at their quotes; any other record is read field by field (RecordReader).
//
//   ReadClosureLines<false>(lines, page, receiver, unusable)
//   "S","Oak Hill","Closed"   -> receiver.Category("S"), receiver.Closure({"S", "Oak Hill", "Closed", 1})
//
// The reading is a template over its receiver so that the page's receiver,
// written for it (report/page.h), is called without a virtual call per line:
// at a few instructions per byte, one call per line would be felt.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "report/closures.h"
#include "report/report.h"
#include "text/codepage.h"
#include "text/lines.h"

namespace cr {

// A closure as the reader hands it to a receiver of its own kind: the fields
// are views with copy slack after them (TextWriter::WritePieces). `breaks`:
// a field may hold a line break (LF), which the page stores as CR LF.
struct ReadClosure {
  SlackView category, organisation, status;
  std::uint64_t line;
  bool breaks;
  operator Closure() const { return Closure{category, organisation, status, line}; }
};

// Reads the list's records that the fast road leaves to be read field by
// field, and tells of the irregular ones.
class RecordReader {
 public:
  // How far a field in double quotes may run on over line ends: a record of
  // at most kLines lines and kBytes bytes. A cell with a line break holds a
  // few; past that, a quote that is never closed is far likelier.
  static constexpr std::size_t kLines = 100;
  static constexpr std::size_t kBytes = 64 * 1024;

  // Reads the record that begins with `line`, the line `input` delivered
  // last. A field in double quotes that is open at the line end runs on over
  // the lines after it, read from `input`, to its closing quote; when that
  // is not found within the bounds, or the lines would only read so with a
  // quote that is not doubled, `line` is read alone and the lines after it
  // again, each on its own (none of them runs on again). Tells of an
  // irregular record by a Note event to `notes`, by the number of its first
  // line. True when the record is a closure: Text() and Reading() then hold
  // it, a line break in a field as one LF. False for an empty row, a header
  // row on the first line (skipped without a note) or a record with fewer
  // than three fields. Lines skipped that hold two semicolons (a list
  // separated by semicolons) are told of once, at the first.
  bool Read(SlackView line, LineReader& input, const CodePage& page, ClosureReceiver& notes);
  const std::string& Text() const { return text_; }
  const LineReading& Reading() const { return reading_; }
  // How many records read so far were skipped as unusable: neither a
  // closure, nor an empty row, nor the header row.
  std::uint64_t Unusable() const { return unusable_; }

 private:
  std::string text_;
  std::string record_;
  LineReading reading_;
  std::uint64_t alone_through_ = 0;  // lines up to this one are read on their own
  bool told_semicolons_ = false;
  std::uint64_t unusable_ = 0;
};

namespace reader_detail {

// The first bytes of the last line that took the fast road, up to and
// including its first comma: `"Category",`. A line that begins with the same
// bytes has its first comma at the same place (in any code page: the same
// bytes split into the same characters) and the same category, so a run of
// lines of one category needs neither a search for the first comma nor a
// comparison of categories. Up to 16 bytes are compared as two words.
class LineStart {
 public:
  std::size_t size() const { return size_; }
  void clear() { size_ = kNone; }

  void Assign(const char* bytes, std::size_t size) {
    bytes_.assign(bytes, size);
    size_ = size;
    if (size <= 16) {
      char padded[16] = {}, mask[16] = {};
      std::memcpy(padded, bytes, size);
      std::memset(mask, 0xFF, size);
      std::memcpy(words_, padded, 16);
      std::memcpy(masks_, mask, 16);
    }
  }

  // True when `line` begins with the start and goes on past it. (No line is
  // longer than kNone: an empty start begins none.)
  bool Begins(SlackView line) const {
    if (line.size() <= size_) return false;
    if (size_ > 16) return std::memcmp(line.data(), bytes_.data(), size_) == 0;
    // A line has more than 16 readable bytes: its own and the slack after it.
    std::uint64_t a, b;
    std::memcpy(&a, line.data(), 8);
    std::memcpy(&b, line.data() + 8, 8);
    return (((a ^ words_[0]) & masks_[0]) | ((b ^ words_[1]) & masks_[1])) == 0;
  }

 private:
  static constexpr std::size_t kNone = ~std::size_t{0};
  std::size_t size_ = kNone;
  std::uint64_t words_[2] = {};
  std::uint64_t masks_[2] = {};
  std::string bytes_;
};

// The position of the first byte `byte` of `line` at or after `from`, or npos.
inline std::size_t FindByte(std::string_view line, std::size_t from, char byte) {
  const void* hit = std::memchr(line.data() + from, byte, line.size() - from);
  return hit == nullptr ? CodePage::npos : static_cast<std::size_t>(static_cast<const char*>(hit) - line.data());
}

// The position of the first double quote of `line` at or after `from`, or
// npos. A quote byte is always a quote (see ReadClosureLine).
inline std::size_t FindQuote(std::string_view line, std::size_t from) { return FindByte(line, from, '"'); }

// The position of the first comma of `line` that is a character of its own,
// or npos; without double-byte characters a plain byte search.
template <bool kDoubleByte>
inline std::size_t FindComma(std::string_view line, const CodePage& page) {
  return kDoubleByte ? page.Find(line, ',') : FindByte(line, 0, ',');
}

}  // namespace reader_detail

// Reads every line of `input` (text in `page`, double-byte when kDoubleByte)
// and hands `receiver` a Category() before every run of closures of one
// category, the first included, and a Closure() for each closure, and
// `notes` a Note() for each irregular record; stops early once
// receiver.Stopped(). Blank lines, empty rows, the header row on the first
// line and unusable records hand out nothing but their notes. `unusable`
// receives the count of records skipped as unusable. True when a closure was
// listed.
//
// `Receiver` has Category(SlackView, bool breaks), Closure(const
// ReadClosure&) and bool Stopped(); `breaks`: the category may hold a line
// break (LF).
template <bool kDoubleByte, class Receiver>
bool ReadClosureLines(LineReader& input, const CodePage& page, Receiver& receiver, ClosureReceiver& notes,
                      std::uint64_t& unusable) {
  using namespace reader_detail;
  // In a code page where a quote or a comma byte would begin a character of
  // two bytes, every line is read field by field.
  const bool fast_road = !page.IsLeadByte('"') && !page.IsLeadByte(',');
  bool any = false;
  // The category of the last run begun (none while `any` is false).
  std::string current;
  // When set, the start of a line of the current category.
  LineStart start;
  // Reused: the steady state allocates nothing.
  RecordReader records;
  SlackText read_fields{std::string()};
  const auto begin_run = [&](const SlackView& category, bool breaks) {
    receiver.Category(category, breaks);
    any = true;
    current.assign(category.data(), category.size());
  };
  SlackView line;
  while (input.ReadLine(line)) {
    if (line.empty()) continue;

    // The fast road, for a line in the well-formed layout with no double
    // quote inside its fields: "Category","Organisation","Status", the
    // organisation possibly holding commas. Such a line reads the same
    // whether cut at its quotes or read field by field, and is cut here.
    const char* const d = line.data();
    const std::size_t size = line.size();
    std::size_t c1;
    const bool same_start = start.Begins(line);
    if (same_start) {
      c1 = start.size() - 1;
    } else {
      // `"Category",` with no double quote inside. (A lead byte and the
      // byte after it make two bytes whether they are one character or a
      // lead byte and a quote, so the comma found is the reading's.)
      c1 = d[0] == '"' ? FindComma<kDoubleByte>(line, page) : CodePage::npos;
      // An empty category (which may begin an empty row) and the list's
      // first line (which may be a header row) are read field by field.
      if (c1 != CodePage::npos && (c1 < 3 || FindQuote(line, 1) != c1 - 1 || input.LineNumber() == 1)) {
        c1 = CodePage::npos;
      }
    }
    if (c1 != CodePage::npos && c1 + 1 < size && d[c1 + 1] == '"' && (!kDoubleByte || fast_road)) {
      const std::size_t q = FindQuote(line, c1 + 2);  // the organisation's closing quote
      // The comma after it is a character of its own, being right after a
      // quote; the status holds no quote.
      if (q != CodePage::npos && q + 3 < size && d[q + 1] == ',' && d[q + 2] == '"' && d[size - 1] == '"' &&
          std::memchr(d + q + 3, '"', size - q - 4) == nullptr) {
        const SlackView category = line.Sub(1, c1 - 2);
        if (!same_start) {
          if (std::string_view(category) != current || !any) begin_run(category, false);
          start.Assign(d, c1 + 1);
        }
        receiver.Closure(ReadClosure{category, line.Sub(c1 + 2, q - c1 - 2), line.Sub(q + 3, size - q - 4),
                                     input.LineNumber(), false});
        if (receiver.Stopped()) break;
        continue;
      }
    }

    // Any other line is read field by field.
    const std::uint64_t number = input.LineNumber();
    if (!records.Read(line, input, page, notes)) continue;
    const LineReading& reading = records.Reading();
    read_fields.Assign(records.Text());
    const SlackView fields = read_fields.View();
    const SlackView category = fields.Sub(0, reading.category_size);
    if (std::string_view(category) != current || !any) {
      begin_run(category, reading.lines > 1);
      start.clear();
    }
    const std::size_t org_end = reading.category_size + reading.org_size;
    receiver.Closure(ReadClosure{category, fields.Sub(reading.category_size, reading.org_size),
                                 fields.Sub(org_end, fields.size() - org_end), number, reading.lines > 1});
    if (receiver.Stopped()) break;
  }
  unusable = records.Unusable();
  return any;
}

// What a reading came to.
struct ClosureReading {
  bool read = false;  // the input was read to its end (false: a read failed)
  ListTally tally;
};

// Reads every line of `input`, text in `page`, into `receiver`'s events, as
// ReadClosureLines does, with a virtual call per event: for a receiver that
// is no page.
ClosureReading ReadClosureList(LineReader& input, const CodePage& page, ClosureReceiver& receiver);

}  // namespace cr
