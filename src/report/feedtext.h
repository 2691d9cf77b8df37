// What the feeds share: the run's time as feeds write it, the closures'
// guids, and the list's text made safe for XML and JSON.
//
//   Rfc822Date({2024, 3, 5, 9, 7, 2, 60})   "Tue, 05 Mar 2024 09:07:02 +0100"
//   AppendXmlText(out, "A & B <1>")         "A &amp; B &lt;1&gt;"
//   AppendJsonString(out, "say \"hi\"\n")   "\"say \\\"hi\\\"\\n\""
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "report/closures.h"
#include "text/transcoder.h"

namespace cr {

// The run's local calendar time and how far local time is ahead of UTC.
struct FeedTime {
  int year, month, day;      // month 1 to 12, day 1 to 31
  int hour, minute, second;  // second 0 to 60
  int utc_offset_minutes;    // e.g. -300 for 5 hours behind UTC
};

// Days from 1970-01-01 to the given day of the proleptic Gregorian
// calendar (negative before it).
std::int64_t DaysFromCivil(int year, int month, int day);

// `time` as RSS wants it (RFC 822 with a four-digit year): "Tue, 05 Mar
// 2024 09:07:02 +0100", in English whatever the locale.
std::string Rfc822Date(const FeedTime& time);
// `time` as RFC 3339 writes it: "2024-03-05T09:07:02+01:00".
std::string Rfc3339Date(const FeedTime& time);

// FNV-1a, 64 bits (offset basis 0xcbf29ce484222325, prime 0x100000001b3),
// over `bytes`, going on from `hash`. Fixed by its definition, so a guid
// made from it is the same on every run, system and build.
constexpr std::uint64_t kFnv1a64Basis = 0xcbf29ce484222325u;
std::uint64_t Fnv1a64(std::string_view bytes, std::uint64_t hash = kFnv1a64Basis);

// The guids of one reading's closures: 16 lower-case hex digits, FNV-1a 64
// over the category, the organisation and the status (each after its length
// as eight bytes, so that no two triples run together alike) and then how
// many identical triples came before it in this reading. A closure keeps its
// guid from run to run while its three fields and the identical ones before
// it stay; a changed status gives a new one; a closure listed twice gets two.
//
// As a receiver it computes each closure's guid once for every feed that
// reads Last(): added to a fan-out before those feeds, it serves them all.
class ClosureGuids final : public ClosureReceiver {
 public:
  // The next closure's guid (valid until the next call).
  std::string_view Next(const cr::Closure& closure);
  // The guid Next() gave last.
  std::string_view Last() const { return std::string_view(guid_, sizeof guid_); }

  void Category(std::string_view) override {}
  void Closure(const cr::Closure& closure) override { Next(closure); }
  void Note(std::uint64_t, std::string_view) override {}

 private:
  // How many times `hash` came before, counting this time in.
  std::uint64_t Before(std::uint64_t hash);
  void Grow();

  // The triples' hashes seen, in open addressing (0 marks a free slot; the
  // hash 0 itself is counted in zero_seen_): 8 bytes a closure, where a map
  // of counts took some 40. Only a hash seen again gets a count, in repeats_.
  std::vector<std::uint64_t> slots_;
  std::size_t used_ = 0;
  std::uint64_t zero_seen_ = 0;
  std::unordered_map<std::uint64_t, std::uint64_t> repeats_;
  char guid_[16] = {'0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0'};
};

// Characters a feed could not carry as the list or the settings had them.
struct Unconvertible {
  std::uint64_t count = 0;       // bytes or characters replaced
  std::uint64_t first_line = 0;  // the list line of the first; 0 when none or a settings text
};

// The list's and the settings' text (in the program's code page) made into
// a feed's character set by `to`, with what it lacked counted.
class FeedText {
 public:
  explicit FeedText(Transcoder& to) : to_(to) {}
  // `text` converted (valid until the next call, and while `text` is: a text
  // the conversion leaves as it is is handed back itself); `line` is the
  // list line it came from, 0 for a settings text.
  std::string_view Convert(std::string_view text, std::uint64_t line);
  const Unconvertible& Lacking() const { return lacking_; }

 private:
  Transcoder& to_;
  std::string converted_;
  Unconvertible lacking_;
};

// Appends UTF-8 `text` as XML 1.0 character data, fit for an element or an
// attribute in double or single quotes: & < > " ' as entities, a line feed
// as &#10; and a carriage return as &#13; (so that no parser folds them), a
// tab as it is; any other control character XML 1.0 forbids, U+FFFE, U+FFFF
// and a byte that starts no UTF-8 character as U+FFFD.
void AppendXmlText(std::string& out, std::string_view text);

// Appends UTF-8 `text` as a JSON string in double quotes (RFC 8259): the
// double quote and the backslash escaped, control characters as \n \r \t \b \f or \u00XX; < > & U+2028 and
// U+2029 as \u escapes too, so that the document is safe inside a web
// page's script; a byte that starts no UTF-8 character as \ufffd.
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace cr
