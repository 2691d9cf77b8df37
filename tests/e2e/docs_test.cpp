// The documents' examples, run against the built program: every list → page
// example of docs/list-format.md, and the runnable examples and message
// texts of the manual page. A changed example, or a changed program, fails.
#include <cstddef>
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

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// One example of docs/list-format.md: a `list` block, the `page` block after
// it and, where the reading has something to say, a `notes` block.
struct ListExample {
  int line = 0;
  std::string list, page, notes;
};

std::string DocsFile(const std::string& name) { return std::string(DOCS_DIR) + kSeparator + name; }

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
    // The markers that stand for bytes a page of text can't show.
    example.list = Replaced(Replaced(Replaced(blocks[i].text, "→", "\t"), "␍", "\r"), "‹BOM›", "\xEF\xBB\xBF");
    if (i + 1 < blocks.size() && blocks[i + 1].info == "page") {
      example.page = blocks[++i].text;
    } else {
      ADD_FAILURE() << "list-format.md:" << example.line << ": a list block without a page block after it";
      continue;
    }
    if (i + 1 < blocks.size() && blocks[i + 1].info == "notes") example.notes = blocks[++i].text;
    doc.examples.push_back(example);
  }
  return doc;
}

class ListFormatExamples : public EndToEnd {};

TEST_F(ListFormatExamples, GiveTheirPagesAndNotes) {
  const ListFormat doc = ReadListFormat();
  ASSERT_FALSE(doc.settings.empty()) << "list-format.md has no ini block with the examples' settings";
  ASSERT_GE(doc.examples.size(), 10u) << "list-format.md: its examples were not found";
  for (const ListExample& example : doc.examples) {
    SCOPED_TRACE("docs/list-format.md:" + std::to_string(example.line));
    WriteFile(File("closure-report.ini"), doc.settings);
    WriteFile(File("closures.csv"), example.list);
    const ProcessResult r = Run({"closures.csv", "closures.html"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Completed successfully.\n");
    // Notes name the list as given and the program as on Linux.
    const std::string notes = Replaced("\n" + Replaced(r.err, dir_.path() + kSeparator, ""),
                                       "\n" + std::string(kProgramName) + ": ", "\nclosure-report: ");
    EXPECT_EQ(notes.substr(1), example.notes);
    // The page block is the page between the body's opening and closing
    // lines, with LF line ends.
    const std::string page = Replaced(ReadFile(File("closures.html")), "\r\n", "\n");
    EXPECT_EQ(page, "<html>\n<body>\n" + example.page + "</body>\n</html>\n");
    // The settings file is complete, so no example may change it.
    EXPECT_EQ(ReadFile(File("closure-report.ini")), doc.settings);
  }
}

}  // namespace
}  // namespace crtest
