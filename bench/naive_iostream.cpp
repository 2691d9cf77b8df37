// What a user might write instead: std::getline and std::ofstream <<, built
// with the same compiler and options, for comparison only.
#include <fstream>
#include <iostream>
#include <string>

// Each line is cut at its first two commas, and a heading goes out when the category differs from
// the last one kept; lines with fewer than two commas give no entry.
int main(int argc, char** argv) {
  if (argc != 3) return 2;
  std::ifstream in(argv[1], std::ios::binary);
  std::ofstream out(argv[2], std::ios::binary);
  out << "<html>\r\n<body bgcolor=\"#C0C0C0\">\r\n";
  const std::string header = "<h2><font color=\"#FF0000\">On-Air report for *DATE* at *TIME* </font></h2>";
  bool heading = false;
  std::string line, current;
  while (std::getline(in, line)) {
    // Binary mode leaves the CR of a CR LF end in the line, where it would shift the count taken
    // from the line's length.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!heading) out << header << "\r\n";
    if (line.empty()) continue;
    std::size_t c1 = line.find(',');
    if (c1 == std::string::npos || c1 + 1 >= line.size()) continue;
    std::size_t c2 = line.find(',', c1 + 1);
    if (c2 == std::string::npos) continue;
    // Signed, because a comma at index 0 makes the count -2; substr would take that as a huge
    // length, and would throw on a start past the end.
    auto mid = [&](long start, long count) {
      if (start < 0) start = 0;
      if (count <= 0 || start >= static_cast<long>(line.size())) return std::string();
      return line.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(count));
    };
    const long p1 = static_cast<long>(c1), p2 = static_cast<long>(c2), len = static_cast<long>(line.size());
    std::string category = mid(1, p1 - 2);
    if (category != current) {
      current = category;
      out << "<h4><font color=\"#FF0000\"><u>" << category << "</u></font></h4>\r\n";
      heading = true;
    }
    // The offsets step over quotes: in "A","B","C" the commas are at 3 and 7 of 11, so B is mid(5,
    // 1) and C is mid(9, 1). Later commas stay in the status.
    out << "<p><font color=\"#0000FF\">" << mid(p1 + 2, p2 - p1 - 3) << " is " << mid(p2 + 2, len - p2 - 3)
        << "</font></p>\r\n";
  }
  out << "</body>\r\n</html>\r\n";
  return out ? 0 : 1;
}
