// Writes a deterministic, realistic closure list: categories in runs of 1 to
// 40 lines, organisation names of 5 to 60 bytes, about a fifth of statuses
// holding a comma, CR LF line ends and a blank line in 400.
//
//   closure-generate LINES OUTPUT [SEED]
//   closure-generate --long-line BYTES OUTPUT     (one line of BYTES status bytes)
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

const char* const kCategories[] = {"Schools", "Colleges", "Day Care", "Churches", "Government", "Businesses",
                                   "Organizations", "Hospitals", "Courts", "Libraries", "Transit", "Sports"};
const char* const kWords[] = {"Oak",    "Hill",   "River",     "Side",     "Maple",  "Grove",   "North",
                              "Lincoln", "Cedar",  "Valley",    "Lake",     "Shore",  "St.",     "Mary's",
                              "Grace",  "First",  "Community", "Regional", "Public", "Academy", "Center",
                              "School", "Church", "Library",   "Clinic",   "Office", "Hall",    "Park"};
const char* const kPlain[] = {"Closed", "Two hours late", "One hour late", "Opening at 10:00 AM",
                              "Cancelled", "Opening at noon", "Evening activities cancelled"};
const char* const kWithComma[] = {"Closed, all activities cancelled", "Two hours late, no morning kindergarten",
                                  "Closed, hearings rescheduled", "Opening late, buses on snow routes"};

std::string Organisation(Random& r) {
  const int target = 5 + r.Below(56);  // 5 to 60 bytes
  std::string name;
  while (static_cast<int>(name.size()) < target) {
    if (!name.empty()) name += ' ';
    name += kWords[r.Below(sizeof kWords / sizeof *kWords)];
  }
  name.resize(static_cast<std::size_t>(target));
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
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s LINES OUTPUT [SEED] | --long-line BYTES OUTPUT\n", argv[0]);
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
    buffer += Organisation(r);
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
