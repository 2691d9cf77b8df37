#include "report/feedtext.h"

#include "text/unicode.h"

namespace cr {

namespace {

// Our own names: a feed reads the same whatever the system's locale.
constexpr std::string_view kDays[7] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};  // from 1970-01-01
constexpr std::string_view kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

void AppendDigits(std::string& out, int value, int digits) {
  char buffer[12];
  int n = 0;
  // The magnitude in unsigned arithmetic, where even INT_MIN's has a value.
  unsigned v = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  do {
    buffer[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0 || n < digits);
  while (n > 0) out.push_back(buffer[--n]);
}

// "+0100" or, with a colon, "+01:00".
void AppendOffset(std::string& out, int minutes, bool colon) {
  out.push_back(minutes < 0 ? '-' : '+');
  const int magnitude = minutes < 0 ? -minutes : minutes;
  AppendDigits(out, magnitude / 60, 2);
  if (colon) out.push_back(':');
  AppendDigits(out, magnitude % 60, 2);
}

// The bytes each escaping writes as they are: printable ASCII but those
// it escapes. A table, so that the run's loop is one load and one test a byte.
struct PlainBytes {
  bool plain[256] = {};
  constexpr explicit PlainBytes(std::string_view escaped) {
    for (int b = 0x20; b < 0x7F; ++b) plain[b] = true;
    for (const char c : escaped) plain[static_cast<unsigned char>(c)] = false;
  }
};
constexpr PlainBytes kXmlPlain("&<>\"'");
constexpr PlainBytes kJsonPlain("\"\\<>&");

// How many bytes from `at` on are plain.
std::size_t PlainRun(std::string_view text, std::size_t at, const PlainBytes& bytes) {
  std::size_t end = at;
  while (end < text.size() && bytes.plain[static_cast<unsigned char>(text[end])]) ++end;
  return end - at;
}

}  // namespace

std::int64_t DaysFromCivil(int year, int month, int day) {
  // Howard Hinnant's days_from_civil: years counted from March, so that the
  // leap day is the last of its year.
  const std::int64_t y = static_cast<std::int64_t>(year) - (month <= 2 ? 1 : 0);
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t year_of_era = y - era * 400;
  const std::int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

std::string Rfc822Date(const FeedTime& t) {
  const std::int64_t days = DaysFromCivil(t.year, t.month, t.day);
  std::string out;
  out.append(kDays[((days % 7) + 7) % 7]).append(", ");
  AppendDigits(out, t.day, 2);
  out.push_back(' ');
  out.append(kMonths[(static_cast<unsigned>(t.month) + 11u) % 12]).push_back(' ');
  AppendDigits(out, t.year, 4);
  out.push_back(' ');
  AppendDigits(out, t.hour, 2);
  out.push_back(':');
  AppendDigits(out, t.minute, 2);
  out.push_back(':');
  AppendDigits(out, t.second, 2);
  out.push_back(' ');
  AppendOffset(out, t.utc_offset_minutes, false);
  return out;
}

std::string Rfc3339Date(const FeedTime& t) {
  std::string out;
  AppendDigits(out, t.year, 4);
  out.push_back('-');
  AppendDigits(out, t.month, 2);
  out.push_back('-');
  AppendDigits(out, t.day, 2);
  out.push_back('T');
  AppendDigits(out, t.hour, 2);
  out.push_back(':');
  AppendDigits(out, t.minute, 2);
  out.push_back(':');
  AppendDigits(out, t.second, 2);
  AppendOffset(out, t.utc_offset_minutes, true);
  return out;
}

std::uint64_t Fnv1a64(std::string_view bytes, std::uint64_t hash) {
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3u;
  }
  return hash;
}

std::string_view ClosureGuids::Next(const cr::Closure& closure) {
  // The eight length bytes go through the hash as they come, with no string
  // made for them: each closure is hashed for every feed's item.
  const auto add_length = [](std::uint64_t hash, std::uint64_t length) {
    for (int i = 0; i < 8; ++i) {
      hash ^= (length >> (8 * i)) & 0xFF;
      hash *= 0x100000001b3u;
    }
    return hash;
  };
  std::uint64_t hash = kFnv1a64Basis;
  for (const std::string_view field : {closure.category, closure.organisation, closure.status}) {
    hash = Fnv1a64(field, add_length(hash, field.size()));
  }
  hash = add_length(hash, Before(hash));
  static constexpr char kHex[] = "0123456789abcdef";
  for (int i = 15; i >= 0; --i, hash >>= 4) guid_[i] = kHex[hash & 0xF];
  return Last();
}

std::uint64_t ClosureGuids::Before(std::uint64_t hash) {
  if (hash == 0) return zero_seen_++;
  if ((used_ + 1) * 2 > slots_.size()) Grow();
  const std::size_t mask = slots_.size() - 1;
  // FNV-1a's low bits are mixed well enough, but its high ones are better:
  // folded in, a list of near-alike names spreads as evenly.
  for (std::size_t at = static_cast<std::size_t>(hash ^ (hash >> 32)) & mask;; at = (at + 1) & mask) {
    if (slots_[at] == hash) return ++repeats_[hash];
    if (slots_[at] == 0) {
      slots_[at] = hash;
      ++used_;
      return 0;
    }
  }
}

void ClosureGuids::Grow() {
  std::vector<std::uint64_t> old(slots_.empty() ? 1024 : slots_.size() * 2, 0);
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  for (const std::uint64_t hash : old) {
    if (hash == 0) continue;
    std::size_t at = static_cast<std::size_t>(hash ^ (hash >> 32)) & mask;
    while (slots_[at] != 0) at = (at + 1) & mask;
    slots_[at] = hash;
  }
}

std::string_view FeedText::Convert(std::string_view text, std::uint64_t line) {
  // Most fields are ASCII, the same bytes in every feed's character set:
  // no copy is made of them.
  if (to_.Unchanged(text)) return text;
  converted_.clear();
  const std::size_t replaced = to_.Append(text, converted_);
  if (replaced != 0) {
    if (lacking_.count == 0) lacking_.first_line = line;
    lacking_.count += replaced;
  }
  return converted_;
}

void AppendXmlText(std::string& out, std::string_view text) {
  for (std::size_t at = 0, length = 1; at < text.size(); at += length) {
    // Most of a list is printable ASCII that stays as it is: appended in
    // runs, not byte by byte.
    length = PlainRun(text, at, kXmlPlain);
    if (length != 0) {
      out.append(text, at, length);
      continue;
    }
    const unsigned char byte = static_cast<unsigned char>(text[at]);
    length = 1;
    switch (byte) {
      case '&': out.append("&amp;"); continue;
      case '<': out.append("&lt;"); continue;
      case '>': out.append("&gt;"); continue;
      case '"': out.append("&quot;"); continue;
      case '\'': out.append("&apos;"); continue;
      case '\n': out.append("&#10;"); continue;
      case '\r': out.append("&#13;"); continue;
      case '\t': out.push_back('\t'); continue;
      default: break;
    }
    if (byte < 0x20) {
      AppendUtf8(out, U'\xFFFD');
    } else if (byte < 0x80) {
      out.push_back(static_cast<char>(byte));
    } else {
      const char32_t c = NextUtf8(text.substr(at), length);
      if (c == kNoEquivalent || c == 0xFFFE || c == 0xFFFF) {
        AppendUtf8(out, U'\xFFFD');
      } else {
        out.append(text, at, length);
      }
    }
  }
}

void AppendJsonString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  const auto escape = [&](char32_t c) {
    out.append("\\u");
    for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(c >> shift) & 0xF]);
  };
  out.push_back('"');
  for (std::size_t at = 0, length = 1; at < text.size(); at += length) {
    length = PlainRun(text, at, kJsonPlain);
    if (length != 0) {
      out.append(text, at, length);
      continue;
    }
    const unsigned char byte = static_cast<unsigned char>(text[at]);
    length = 1;
    switch (byte) {
      case '"': out.append("\\\""); continue;
      case '\\': out.append("\\\\"); continue;
      case '\n': out.append("\\n"); continue;
      case '\r': out.append("\\r"); continue;
      case '\t': out.append("\\t"); continue;
      case '\b': out.append("\\b"); continue;
      case '\f': out.append("\\f"); continue;
      case '<':
      case '>':
      case '&': escape(byte); continue;
      default: break;
    }
    if (byte < 0x20) {
      escape(byte);
    } else if (byte < 0x80) {
      out.push_back(static_cast<char>(byte));
    } else {
      const char32_t c = NextUtf8(text.substr(at), length);
      if (c == kNoEquivalent || c == 0x2028 || c == 0x2029) {
        escape(c == kNoEquivalent ? 0xFFFD : c);
      } else {
        out.append(text, at, length);
      }
    }
  }
  out.push_back('"');
}

}  // namespace cr
