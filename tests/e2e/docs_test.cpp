// The documents' examples, run against the built program: every list → page
// example of docs/list-format.md, and the runnable examples and message
// texts of the manual page. A changed example, or a changed program, fails.
#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e.h"

namespace crtest {
namespace {

// One fenced block of a Markdown file: its info string, its text (each line
// ending in a line feed) and the line of the file it starts on.
struct Block {
  std::string info;
  std::string text;
  int line = 0;
};

std::vector<Block> FencedBlocks(const std::string& markdown) {
  std::vector<Block> blocks;
  std::istringstream lines(markdown);
  bool inside = false;
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    if (line.rfind("```", 0) == 0) {
      if (inside) {
        inside = false;
      } else {
        inside = true;
        blocks.push_back(Block{line.substr(3), "", number});
      }
    } else if (inside) {
      blocks.back().text += line + "\n";
    }
  }
  EXPECT_FALSE(inside) << "a fenced block is never closed";
  return blocks;
}

// One example of docs/list-format.md: a `list` block, the `page` block after
// it and, where the reading has something to say, a `notes` block; for an
// example of a feed, an `ini feeds` block before the list (added to the
// settings) and an `rss` block after it (the feed the run writes).
struct ListExample {
  int line = 0;
  std::string list, page, notes;
  std::string feeds, rss;
};

std::string DocsFile(const std::string& name) { return NativePath(std::string(DOCS_DIR) + "/" + name); }

// The settings of every example (the document's `ini` block) and the examples.
struct ListFormat {
  std::string settings;
  std::vector<ListExample> examples;
};

ListFormat ReadListFormat() {
  ListFormat doc;
  const std::vector<Block> blocks = FencedBlocks(ReadFile(DocsFile("list-format.md")));
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (blocks[i].info == "ini" && doc.settings.empty()) doc.settings = blocks[i].text;
    if (blocks[i].info != "list") continue;
    ListExample example;
    example.line = blocks[i].line;
    if (i > 0 && blocks[i - 1].info == "ini feeds") example.feeds = blocks[i - 1].text;
    // The markers that stand for bytes a page of text can't show.
    example.list = Replaced(Replaced(Replaced(blocks[i].text, "→", "\t"), "␍", "\r"), "‹BOM›", "\xEF\xBB\xBF");
    if (i + 1 < blocks.size() && blocks[i + 1].info == "page") {
      example.page = blocks[++i].text;
    } else {
      ADD_FAILURE() << "list-format.md:" << example.line << ": a list block without a page block after it";
      continue;
    }
    if (i + 1 < blocks.size() && blocks[i + 1].info == "notes") example.notes = blocks[++i].text;
    if (i + 1 < blocks.size() && blocks[i + 1].info == "rss") example.rss = blocks[++i].text;
    if (example.feeds.empty() != example.rss.empty()) {
      ADD_FAILURE() << "list-format.md:" << example.line << ": a feed example needs its ini feeds and rss blocks";
    }
    doc.examples.push_back(example);
  }
  return doc;
}

class ListFormatExamples : public EndToEnd {};

TEST_F(ListFormatExamples, GiveTheirPagesAndNotes) {
  const ListFormat doc = ReadListFormat();
  ASSERT_FALSE(doc.settings.empty()) << "list-format.md has no ini block with the examples' settings";
  ASSERT_GE(doc.examples.size(), 10u) << "list-format.md: its examples were not found";
  ASSERT_TRUE(std::any_of(doc.examples.begin(), doc.examples.end(), [](const ListExample& e) {
    return !e.rss.empty();
  })) << "list-format.md: its example of a feed was not found";
  for (const ListExample& example : doc.examples) {
    SCOPED_TRACE("docs/list-format.md:" + std::to_string(example.line));
    const std::string settings = doc.settings + (example.feeds.empty() ? "" : "\n" + example.feeds);
    WriteFile(File("closure-report.ini"), settings);
    std::filesystem::remove(File("closures.rss"));
    WriteOldFile(File("closures.csv"), example.list);
    const std::string last_page = "the last page\r\n";
    WriteFile(File("closures.html"), last_page);
    const ProcessResult r = Run({"closures.csv", "closures.html"});
    // A page block that says so: the run keeps the last page and fails.
    const bool kept = example.page == "‹the last page is kept›\n";
    EXPECT_EQ(r.status, kept ? 5 : 0);
    EXPECT_EQ(r.out, kept ? "Can't read input file: " + File("closures.csv") + "\n" : "Completed successfully.\n");
    // Notes name the list as given and the program as on Linux.
    const std::string notes = Replaced("\n" + Replaced(r.err, dir_.path() + kSeparator, ""),
                                       "\n" + std::string(kProgramName) + ": ", "\nclosure-report: ");
    EXPECT_EQ(notes.substr(1), example.notes);
    // The page block is the page between the body's opening and closing
    // lines, with LF line ends.
    if (kept) {
      EXPECT_EQ(ReadFile(File("closures.html")), last_page);
    } else {
      const std::string page = Replaced(ReadFile(File("closures.html")), "\r\n", "\n");
      EXPECT_EQ(page, "<html>\n<body>\n" + example.page + "</body>\n</html>\n");
    }
    if (!example.rss.empty()) {
      std::string rss = Replaced(ReadFile(File("closures.rss")), "\r\n", "\n");
#ifdef _WIN32
      // Under Wine the clock is the machine's: the run's time is not compared.
      const std::size_t from = rss.find("<lastBuildDate>"), to = rss.find("</lastBuildDate>");
      const std::size_t doc_from = example.rss.find("<lastBuildDate>"), doc_to = example.rss.find("</lastBuildDate>");
      if (from != std::string::npos && to != std::string::npos && doc_from != std::string::npos)
        rss.replace(from, to - from, example.rss.substr(doc_from, doc_to - doc_from));
#endif
      EXPECT_EQ(rss, example.rss);
    }
    // The settings file is complete, so no example may change it.
    EXPECT_EQ(ReadFile(File("closure-report.ini")), settings);
  }
}

#ifndef _WIN32
// The manual page, as lines of one section (".SH NAME" up to the next .SH),
// or all of it for an empty name.
std::vector<std::string> ManSection(const std::string& name) {
  std::vector<std::string> section;
  std::istringstream lines(ReadFile(MAN_PAGE));
  bool inside = name.empty();
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(".SH ", 0) == 0) {
      std::string title = line.substr(4);
      if (!title.empty() && title.front() == '"') title = title.substr(1, title.size() - 2);
      inside = name.empty() || title == name;
      continue;
    }
    if (inside) section.push_back(line);
  }
  EXPECT_FALSE(section.empty()) << "the manual page has no section " << name;
  return section;
}

// A line of roff as it reads, with a placeholder (italic) as `hole`.
std::string Unroff(std::string line, const std::string& hole) {
  line = Replaced(Replaced(Replaced(line, "\\-", "-"), "\\(dq", "\""), "\\e", "\\");
  for (std::size_t at = line.find("\\fI"); at != std::string::npos; at = line.find("\\fI", at + hole.size())) {
    const std::size_t end = line.find("\\f", at + 3);
    line.replace(at, (end == std::string::npos ? line.size() : end + 3) - at, hole);
  }
  return Replaced(Replaced(line, "\\fB", ""), "\\fP", "");
}

// The text lines of the .nf blocks of `section`, roff undone.
std::vector<std::string> Unfilled(const std::vector<std::string>& section, const std::string& hole) {
  std::vector<std::string> found;
  bool inside = false;
  for (const std::string& line : section) {
    if (line == ".nf") inside = true;
    if (line == ".fi") inside = false;
    if (inside && line != ".nf") found.push_back(Unroff(line, hole));
  }
  return found;
}

// The arguments of a macro line such as `.BI "text " path ": "`.
std::vector<std::string> MacroArguments(const std::string& line) {
  std::vector<std::string> arguments;
  for (std::size_t at = line.find(' '); at != std::string::npos && at < line.size();) {
    while (at < line.size() && line[at] == ' ') ++at;
    if (at >= line.size()) break;
    std::size_t end;
    if (line[at] == '"') {
      end = line.find('"', at + 1);
      while (end != std::string::npos && end + 1 < line.size() && line[end + 1] == '"') end = line.find('"', end + 2);
      arguments.push_back(Replaced(line.substr(at + 1, end - at - 1), "\"\"", "\""));
      at = end == std::string::npos ? end : end + 1;
    } else {
      end = line.find(' ', at);
      arguments.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
      at = end;
    }
  }
  return arguments;
}

std::string RegexQuoted(const std::string& text) {
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  return std::regex_replace(text, special, R"(\$&)");
}

constexpr const char* kHole = "\x01";

// A template as a regular expression: its placeholders match any text but a
// semicolon, which joins the notes of a line.
std::string Pattern(const std::string& text) { return Replaced(RegexQuoted(text), kHole, "[^;]+?"); }

// The message texts of DIAGNOSTICS: the tags `.B "..."` and `.BI "..." path`
// of its list, and the lines of its .nf blocks, placeholders as kHole.
struct Messages {
  std::vector<std::string> out, err, notes;
};

Messages ManMessages() {
  Messages messages;
  const std::vector<std::string> section = ManSection("DIAGNOSTICS");
  std::vector<std::string> texts = Unfilled(section, kHole);
  for (const std::string& line : section) {
    if (line.rfind(".B ", 0) != 0 && line.rfind(".BI ", 0) != 0) continue;
    const std::vector<std::string> arguments = MacroArguments(line);
    std::string text;
    for (std::size_t i = 0; i < arguments.size(); ++i)
      text += i % 2 == 0 || line[2] != 'I' ? Unroff(arguments[i], kHole) : kHole;
    texts.push_back(text);
  }
  for (const std::string& text : texts) {
    if (text.rfind("closure-report: ", 0) == 0) {
      messages.err.push_back(Pattern(text));
    } else if (text.rfind("Can't ", 0) == 0 || text.rfind("Completed ", 0) == 0) {
      messages.out.push_back(Pattern(text));
    } else {
      messages.notes.push_back(Pattern(text));
    }
  }
  return messages;
}

std::string Alternatives(const std::vector<std::string>& patterns) {
  std::string joined;
  for (const std::string& pattern : patterns) joined += (joined.empty() ? "(?:" : "|(?:") + pattern + ")";
  return "(?:" + joined + ")";
}

class ManPage : public EndToEnd {
 protected:
  // Checks that everything a run printed is among the manual's messages: its
  // standard output a sequence of them, each line of its standard error one,
  // a note of an irregular line a sequence of its notes.
  void ExpectDocumented(const ProcessResult& r) {
    static const Messages messages = ManMessages();
    const std::regex out("(?:" + Alternatives(messages.out) + "\n?)*");
    EXPECT_TRUE(std::regex_match(r.out, out)) << "standard output the manual page does not show: " << r.out;
    const std::string note = Alternatives(messages.notes);
    const std::regex err(Alternatives(messages.err) + "|closure-report: .+?:[0-9]+: " + note + "(?:; " + note + ")*");
    std::istringstream lines(r.err);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_TRUE(std::regex_match(line, err)) << "a diagnostic the manual page does not show: " << line;
    }
  }
};

TEST_F(ManPage, ShowsEveryMessageTheProgramPrints) {
  namespace fs = std::filesystem;
  const Messages messages = ManMessages();
  ASSERT_GE(messages.out.size(), 4u);
  ASSERT_GE(messages.err.size(), 10u);
  ASSERT_GE(messages.notes.size(), 6u);
  const std::string list = File("closures.csv"), page = File("closures.html"), settings = Settings();
  std::string irregular;
  for (int i = 0; i < 24; ++i) irregular += "Schools,\"Oak \"Hill\",\"Closed\",\"x\"\r\r\n\"only\",\"two\"\n";
  struct Case {
    std::string what, list;      // the list's bytes; "-" for none, "/" for a folder
    std::string page, settings;  // the page's path; the settings file's bytes ("/": a folder)
    bool read_only;
    int status;
    std::string option = "";  // an option before the paths
    bool old_list = true;     // the list written an hour ago, not moments ago
  };
  const std::vector<Case> cases{
      {"a clean list", "\"a\",\"b\",\"c\"\n", page, "", false, 0},
      {"no list", "-", page, "", false, 0},
      {"a list that is a folder", "/", page, "", false, 5},
      {"a page in no folder", "\"a\",\"b\",\"c\"\n", File("none") + "/p.html", "", false, 4},
      {"a page that is the list", "\"a\",\"b\",\"c\"\n", list, "", false, 4},
      {"a page that is the settings file", "\"a\",\"b\",\"c\"\n", settings, "[HTML]\n", false, 4},
      {"irregular lines", irregular, page, "", false, 0},
      {"a header row and semicolons", "Category,Organisation,Status\na;b;c\n", page, "", false, 5},
      {"a list of lines none of which is a closure", "a\nb\n", page, "", false, 5},
      {"a UTF-16 list", std::string("\xFF\xFE\"\0a\0\"\0,\0b\0,\0\xE9\0\n\0", 18), page, "", false, 0},
      {"a UTF-32 list", std::string("\0\0\xFE\xFF\0\0\0a", 8), page, "", false, 5},
      {"an empty list that changed moments ago", "", page, "", false, 5, "", false},
      {"no list, the last page kept", "-", page, "", false, 5, "--missing-list=keep"},
      {"no list, the page cleared", "-", page, "", false, 0, "--missing-list=clear"},
      {"a settings folder", "-", page, "/", false, 0},
      {"a settings file of 2 MiB", "-", page, std::string(2 << 20, ';'), false, 0},
      {"a UTF-32 settings file", "-", page, std::string("\xFF\xFE\0\0", 4), false, 0},
      {"a write-protected settings file", "-", page, "[HTML]\n", true, 0},
      {"feeds that can't be opened or converted, and a field the locale lacks", "\"a\",\"caf\xE9\",\"c\"\n", page,
       "[Feeds]\nRssFile=none/f.rss\nJsonFile=f.json\nCrawlFile=c.txt\nCrawlCharset=NO-SUCH-SET\nFeedTtl=abc\n", false,
       6},
      {"a feed title the locale lacks, a feed that is the list", "\"a\",\"b\",\"c\"\n", page,
       "[Feeds]\nRssFile=f.rss\nFeedTitle=caf\xE9\nCrawlFile=" + list + "\n", false, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(list);
    fs::remove_all(settings);
    if (c.list == "/") fs::create_directory(list);
    if (c.list != "/" && c.list != "-") (c.old_list ? WriteOldFile : WriteFile)(list, c.list);
    if (c.settings == "/") fs::create_directory(settings);
    if (c.settings != "/" && !c.settings.empty()) WriteFile(settings, c.settings);
    if (c.read_only) fs::permissions(settings, fs::perms::all, fs::perm_options::remove);
    const ProcessResult r = c.option.empty() ? Run({list, c.page}) : Run({c.option, list, c.page});
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    ExpectDocumented(r);
    if (fs::exists(settings)) fs::permissions(settings, fs::perms::owner_all, fs::perm_options::add);
  }
}

// The examples of the manual page's EXAMPLES section that can run here: the
// command lines (the program on PATH, or installed in a folder of its own,
// every absolute path moved into a scratch root), the settings file and the
// cron line.
TEST_F(ManPage, ExamplesRun) {
  namespace fs = std::filesystem;
  const std::vector<std::string> examples = Unfilled(ManSection("EXAMPLES"), "");
  std::string settings;
  int commands = 0;
  bool cron = false;
  for (const std::string& line : examples) {
    const std::size_t equals = line.find('=');
    if (line == "[HTML]" || (!settings.empty() && equals != std::string::npos && line.find(' ') > equals)) {
      settings += line + "\n";
      continue;
    }
    if (line.rfind("*/5 ", 0) == 0) {
      std::string shipped;
      std::istringstream cron_file(ReadFile(CRON_FILE));
      for (std::string entry; std::getline(cron_file, entry);) {
        if (entry.rfind("*/5 ", 0) == 0) shipped = entry;
      }
      EXPECT_EQ(line, shipped) << "the cron example is not the shipped cron line";
      cron = true;
      continue;
    }
    std::vector<std::string> argv = MacroArguments(" " + line);
    if (argv.size() != 3 || (argv[0] != "closure-report" && argv[0].find("/closure-report") == std::string::npos)) {
      continue;
    }
    SCOPED_TRACE(line);
    ++commands;
    // The program's folder: where the example installs it, or any other for
    // one found on PATH, which is started by its bare name from the root.
    TempDir root;
    const std::string installed = argv[0][0] == '/' ? root.path() + argv[0] : root / "usr-bin/closure-report";
    fs::create_directories(fs::path(installed).parent_path());
    fs::copy_file(program_, installed);
    const std::string kept = program_;
    program_ = installed;
    const std::string folder = argv[0][0] == '/' ? fs::path(installed).parent_path().string() : root.path();
    for (std::size_t i = 0; i < 3; ++i) {
      if (argv[i][0] == '/') argv[i] = root.path() + argv[i];
    }
    const std::string list = argv[1][0] == '/' ? argv[1] : folder + "/" + argv[1];
    const std::string page = argv[2][0] == '/' ? argv[2] : folder + "/" + argv[2];
    fs::create_directories(fs::path(list).parent_path());
    fs::create_directories(fs::path(page).parent_path());
    fs::copy_file(EXAMPLES_DIR "/closures.csv", list);
    const ProcessResult r = RunWithVector(argv, kMarch5, "UTC0", root.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Completed successfully.\n");
    EXPECT_NE(ReadFile(page).find(Org("Oak Hill Elementary School", "Closed")), std::string::npos);
    program_ = kept;
  }
  EXPECT_GE(commands, 2) << "the manual page's example command lines were not found";
  EXPECT_TRUE(cron) << "the manual page's cron example was not found";

  ASSERT_FALSE(settings.empty()) << "the manual page's example settings file was not found";
  WriteFile(Settings(), settings);
  fs::copy_file(EXAMPLES_DIR "/closures.csv", File("closures.csv"));
  const ProcessResult r = Run({"closures.csv", "closures.html"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string html = ReadFile(File("closures.html"));
  EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u) << html;
  EXPECT_NE(html.find("Updated March 05, 2024 at 09:07:02 AM"), std::string::npos) << html;
}
#endif

}  // namespace
}  // namespace crtest
