// Renders the three feeds of one fixture list for the consumers' check
// (check_feeds.py), through the system's converter from windows-1252, the
// way a run will: one replay of the closures handed to every feed at once.
//
//   feed_render FIXTURE PREFIX   writes PREFIX.rss, PREFIX.json, PREFIX.txt
//
// FIXTURE holds one closure a line, its category, organisation and status
// as hexadecimal bytes separated by blanks ("-" for an empty field), so
// that any byte, a line feed included, can stand in a field.
#include <cstdio>
#include <string>
#include <vector>

#include "memorybytes.h"
#include "os/transcoding.h"
#include "report/feeds.h"
#include "support.h"

namespace {

std::string FromHex(const std::string& hex) {
  if (hex == "-") return std::string();
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

struct Row {
  std::string fields[3];
};

std::vector<Row> ReadFixture(const std::string& path) {
  std::vector<Row> rows;
  const std::string text = crtest::ReadFile(path);
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.empty()) continue;
    Row row;
    std::size_t from = 0;
    for (std::string& field : row.fields) {
      std::size_t blank = line.find(' ', from);
      if (blank == std::string::npos) blank = line.size();
      field = FromHex(line.substr(from, blank - from));
      from = blank + 1;
    }
    rows.push_back(row);
  }
  return rows;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: feed_render FIXTURE PREFIX\n");
    return 2;
  }
  const std::vector<Row> rows = ReadFixture(argv[1]);
  const std::string prefix = argv[2];

  cr::FeedChannel channel;
  channel.title = "WXYZ \"Storm\" Center & <News>";
  channel.link = "https://wxyz.example/closings?a=1&b=2";
  channel.description = "Closures & delays \x96 as of 4:07";
  channel.ttl_minutes = 10;
  const cr::FeedTime built{2024, 3, 5, 4, 7, 2, -300};
  const cr::CrawlTexts crawl_texts{"CLOSINGS: ", " \x95 ", " \x97 END", "No closings"};

  std::string reason;
  cr::SystemTranscoder rss_utf8, json_utf8, crawl_utf8;
  for (cr::SystemTranscoder* t : {&rss_utf8, &json_utf8, &crawl_utf8}) {
    if (!t->Open("windows-1252", "UTF-8", &reason)) {
      std::fprintf(stderr, "feed_render: %s\n", reason.c_str());
      return 1;
    }
  }
  cr::StringSink rss_sink, json_sink, crawl_sink;
  cr::TextWriter rss_out(rss_sink), json_out(json_sink), crawl_out(crawl_sink);
  cr::RssFeed rss(rss_out, channel, built, rss_utf8);
  cr::JsonFeed json(json_out, channel, built, json_utf8);
  cr::CrawlText crawl(crawl_out, crawl_texts, crawl_utf8);
  cr::ClosureFanOut all;
  all.Add(rss);
  all.Add(json);
  all.Add(crawl);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    if (i == 0 || r.fields[0] != rows[i - 1].fields[0]) all.Category(r.fields[0]);
    all.Closure(cr::Closure{r.fields[0], r.fields[1], r.fields[2], i + 1});
  }
  if (!rss.Finish() || !json.Finish() || !crawl.Finish()) return 1;
  crtest::WriteFile(prefix + ".rss", rss_sink.bytes);
  crtest::WriteFile(prefix + ".json", json_sink.bytes);
  crtest::WriteFile(prefix + ".txt", crawl_sink.bytes);
  // What each feed lacked, for the check to compare: count and first line.
  std::printf("%llu %llu\n", static_cast<unsigned long long>(rss.Lacking().count),
              static_cast<unsigned long long>(rss.Lacking().first_line));
  return 0;
}
