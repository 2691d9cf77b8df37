// Writes a deterministic, realistic closure list: categories in runs of 1 to
// 40 lines, organisation names of 5 to 60 bytes, about a fifth of statuses
// holding a comma, CR LF line ends and a blank line in 400.
//
// With a code page (gbk, sjis or big5), about a third of the words in the
// organisation names are double-byte characters of that code page, with
// trail bytes taken from its whole trail range, '[' and '\\' included.
//
//   closure-generate LINES OUTPUT [SEED [CODEPAGE]]
//   closure-generate --long-line BYTES OUTPUT     (one line of BYTES status bytes)
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Random {
  std::uint64_t state;
  std::uint64_t Next() {  // splitmix64: fast and the same everywhere
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
};

const char* const kCategories[] = {"Schools",       "Colleges",  "Day Care", "Churches",  "Government", "Businesses",
                                   "Organizations", "Hospitals", "Courts",   "Libraries", "Transit",    "Sports"};
const char* const kWords[] = {"Oak",     "Hill",   "River",     "Side",     "Maple",  "Grove",   "North",
                              "Lincoln", "Cedar",  "Valley",    "Lake",     "Shore",  "St.",     "Mary's",
                              "Grace",   "First",  "Community", "Regional", "Public", "Academy", "Center",
                              "School",  "Church", "Library",   "Clinic",   "Office", "Hall",    "Park"};
const char* const kPlain[] = {"Closed",
                              "Two hours late",
                              "One hour late",
                              "Opening at 10:00 AM",
                              "Cancelled",
                              "Opening at noon",
                              "Evening activities cancelled"};
const char* const kWithComma[] = {"Closed, all activities cancelled", "Two hours late, no morning kindergarten",
                                  "Closed, hearings rescheduled", "Opening late, buses on snow routes"};

// Byte ranges of a double-byte code page: lead bytes, and the two ranges a
// trail byte comes from.
struct DoubleByteRanges {
  const char* name;
  int lead_lo, lead_hi, lead2_lo, lead2_hi;  // second lead range empty when lo > hi
  int trail_lo, trail_hi, trail2_lo, trail2_hi;
};
const DoubleByteRanges kCodePages[] = {
    {"gbk", 0x81, 0xFE, 1, 0, 0x40, 0x7E, 0x80, 0xFE},
    {"sjis", 0x81, 0x9F, 0xE0, 0xFC, 0x40, 0x7E, 0x80, 0xFC},
    {"big5", 0xA1, 0xF9, 1, 0, 0x40, 0x7E, 0xA1, 0xFE},
};

int InRanges(Random& r, int lo, int hi, int lo2, int hi2) {
  const int first = hi - lo + 1, second = hi2 >= lo2 ? hi2 - lo2 + 1 : 0;
  const int pick = r.Below(first + second);
  return pick < first ? lo + pick : lo2 + pick - first;
}

// Two to four double-byte characters.
std::string DoubleByteWord(Random& r, const DoubleByteRanges& cp) {
  std::string word;
  for (int n = 2 + r.Below(3); n > 0; --n) {
    word += static_cast<char>(InRanges(r, cp.lead_lo, cp.lead_hi, cp.lead2_lo, cp.lead2_hi));
    word += static_cast<char>(InRanges(r, cp.trail_lo, cp.trail_hi, cp.trail2_lo, cp.trail2_hi));
  }
  return word;
}

std::string Organisation(Random& r, const DoubleByteRanges* cp) {
  const int target = 5 + r.Below(56);  // 5 to 60 bytes
  std::string name;
  std::size_t whole = 0;  // the name up to here holds whole characters
  while (static_cast<int>(name.size()) < target) {
    if (!name.empty()) name += ' ';
    if (cp != nullptr && r.Below(3) == 0) {
      const std::string word = DoubleByteWord(r, *cp);
      for (std::size_t i = 0; i < word.size(); i += 2) {
        name.append(word, i, 2);
        if (static_cast<int>(name.size()) <= target) whole = name.size();
      }
    } else {
      name += kWords[r.Below(sizeof kWords / sizeof *kWords)];
      whole = std::min<std::size_t>(name.size(), static_cast<std::size_t>(target));
    }
  }
  // Cut at the target length, but never through a double-byte character.
  name.resize(whole);
  name.resize(static_cast<std::size_t>(target), 'x');
  if (name.back() == ' ') name.back() = 'x';
  return name;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "--long-line") == 0) {
    std::FILE* out = std::fopen(argv[3], "wb");
    if (!out) return 1;
    std::string line = "\"Schools\",\"Oak Hill\",\"" + std::string(std::strtoull(argv[2], nullptr, 10), 's') + "\"\r\n";
    std::fwrite(line.data(), 1, line.size(), out);
    return std::fclose(out) == 0 ? 0 : 1;
  }
  const DoubleByteRanges* cp = nullptr;
  if (argc > 4) {
    for (const DoubleByteRanges& c : kCodePages) {
      if (std::strcmp(argv[4], c.name) == 0) cp = &c;
    }
  }
  if (argc < 3 || (argc > 4 && cp == nullptr)) {
    std::fprintf(stderr, "usage: %s LINES OUTPUT [SEED [gbk|sjis|big5]] | --long-line BYTES OUTPUT\n", argv[0]);
    return 2;
  }
  const long long lines = std::atoll(argv[1]);
  Random r{argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1};
  std::FILE* out = std::fopen(argv[2], "wb");
  if (!out) return 1;
  std::string buffer;
  const char* category = kCategories[0];
  int run_left = 0;
  for (long long i = 0; i < lines; ++i) {
    if (r.Below(400) == 0) {
      buffer += "\r\n";
      continue;
    }
    if (run_left == 0) {
      category = kCategories[r.Below(sizeof kCategories / sizeof *kCategories)];
      run_left = 1 + r.Below(40);
    }
    --run_left;
    const char* status = r.Below(5) == 0 ? kWithComma[r.Below(4)] : kPlain[r.Below(7)];
    buffer += '"';
    buffer += category;
    buffer += "\",\"";
    buffer += Organisation(r, cp);
    buffer += "\",\"";
    buffer += status;
    buffer += "\"\r\n";
    if (buffer.size() > (1 << 20)) {
      std::fwrite(buffer.data(), 1, buffer.size(), out);
      buffer.clear();
    }
  }
  std::fwrite(buffer.data(), 1, buffer.size(), out);
  return std::fclose(out) == 0 ? 0 : 1;
}
