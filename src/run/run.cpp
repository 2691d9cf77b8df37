#include "run/run.h"

#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "os/filetext.h"
#include "os/localtime.h"
#include "os/process.h"
#include "os/rawfile.h"
#include "os/replacefile.h"
#include "report/report.h"
#include "settings/settings.h"
#include "text/textfile.h"

namespace cr {

int RunClosureReport(int argc, const char* const* argv, Clock clock, const CodePage& page) {
  const std::int64_t start_time = clock();

  // With no argument vector at all, the program's own full name stands in.
  const std::string program_path = argc > 0 && argv[0] != nullptr ? std::string(argv[0]) : RunningExecutable();
  ProgramStart start;
  start.typed = program_path;
  start.executable = RunningExecutable();
  start.typed_links_to_executable = IsLinkToRunningExecutable(program_path);
  const ProgramPlaces places = ProgramPlacesOf(start, page);
  const std::string& settings_path = places.settings_path;

  const auto print_usage = [&] {
    std::printf(
        "Correct usage is:\n%s CSVFilename HTMLFilename\n\nThe ini file named:\n%s\nwill be used for additional "
        "program info.\n",
        program_path.c_str(), settings_path.c_str());
  };
  // Asked for, as the only argument, the usage and the version are answers,
  // not mistakes; any other command line keeps its old meaning.
  if (argc == 2 && argv[1] != nullptr && std::string_view(argv[1]) == "--help") {
    print_usage();
    return kCompleted;
  }
  if (argc == 2 && argv[1] != nullptr && std::string_view(argv[1]) == "--version") {
    std::printf("%s %s\n", CLOSURE_REPORT_NAME, CLOSURE_REPORT_VERSION);
    return kCompleted;
  }
  if (argc != 3) {
    print_usage();
    return kWrongArgumentCount;
  }

  const std::string input_path = ResolveArgument(places.argument_dir, argv[1], page);
  const std::string output_path = ResolveArgument(places.argument_dir, argv[2], page);

  // The program's file name without its folder, to begin a diagnostic with.
  const std::string program_name(BaseNameOf(program_path, page));
  FileReplacement output;
  try {
    std::vector<std::string> diagnostics;
    // An instant the system can't convert stamps the heading with nothing.
    std::optional<LocalTime> start_local;
    if (LocalTime local; ToLocalTime(start_time, local)) start_local = local;
    const ReportFragments fragments = LoadReportFragments(settings_path, start_local, page, &diagnostics);
    // Standard output is the program's own messages alone; what it has to say
    // about the settings file goes to standard error, for a scheduler's log.
    for (const std::string& text : diagnostics) {
      std::fprintf(stderr, "%s: %s\n", program_name.c_str(), text.c_str());
    }

    RawFile input;
    std::string input_reason;
    const bool input_open = input.OpenForReading(input_path, &input_reason);
    if (!input_open) std::printf("Can't open input file: %s", input_path.c_str());
    // A missing list still makes a page, by design; the log should say why
    // the page is empty, and that it is.
    const auto say_input_failed = [&](const char* consequence) {
      if (input_open) return;
      std::fprintf(stderr, "%s: can't open the closure list %s: %s%s\n", program_name.c_str(), input_path.c_str(),
                   input_reason.c_str(), consequence);
    };

    // Writing the output replaces its bytes: never when it is the closure list
    // or the settings file under another name, nor where this run's messages
    // go. The page is made in a new file beside the old one and put in its
    // place only when whole, so a reader never sees a torn page and a failed
    // run leaves the previous page as it was.
    const bool clash =
        SameFile(output_path, input_path) || SameFile(output_path, settings_path) || IsStandardOutput(output_path);
    if (clash || output.Open(output_path, ReplacePurpose::Page, page) != ReplaceOutcome::Done) {
      std::printf("Can't open output file: %s", output_path.c_str());
      say_input_failed("");
      if (!clash) {
        std::fprintf(stderr, "%s: can't open the page %s: %s\n", program_name.c_str(), output_path.c_str(),
                     output.ErrorText().c_str());
      }
      input.Close();
      return kOutputOpenFailed;
    }
    say_input_failed("; the page says there are no closures");

    ConvertResult converted;
    ListNotes notes;
    {
      const TextBlocks blocks = TextBlocksFor(input_open ? IdentityOf(input).size : 0);
      // A list in UTF-16 (PowerShell's, a spreadsheet's "Unicode text") is
      // read converted to the code page, as the settings file is.
      CodePageSource list_text(input);
      std::optional<LineReader> lines;
      if (input_open) lines.emplace(list_text, blocks.read);
      TextWriter page_text(output, blocks.write);
      converted = ConvertClosureList(page_text, lines ? &*lines : nullptr, fragments, page, &notes);
      if (list_text.Converted()) {
        notes.Add(1, "UTF-16 text; read converted to the character set of the locale");
      }
      if (list_text.FirstLackingLine() != 0) {
        notes.Add(list_text.FirstLackingLine(),
                  "a character the locale's character set lacks, from this line on; read as '?'");
      }
      if (!list_text.Reason().empty()) {
        std::fprintf(stderr, "%s: can't read the closure list %s: %s\n", program_name.c_str(), input_path.c_str(),
                     list_text.Reason().c_str());
      }
    }
    input.Close();
    // Lines that had to be guessed at are read as well as they can be and the
    // page is made all the same; the log says which, so that the export can
    // be mended. A few are enough to show the fault.
    for (const ListNotes::Note& note : notes.shown) {
      std::fprintf(stderr, "%s: %s:%llu: %s\n", program_name.c_str(), input_path.c_str(),
                   static_cast<unsigned long long>(note.line_number), note.text.c_str());
    }
    if (notes.not_shown > 0) {
      std::fprintf(stderr, "%s: %s: %llu more irregular line%s, not shown\n", program_name.c_str(), input_path.c_str(),
                   static_cast<unsigned long long>(notes.not_shown), notes.not_shown == 1 ? "" : "s");
    }

    if (converted == ConvertResult::ReadFailed) {
      output.Abandon();
      std::printf("Can't read input file: %s\n", input_path.c_str());
      return kReadOrWriteFailed;
    }
    if (converted == ConvertResult::WriteFailed || output.Commit() != ReplaceOutcome::Done) {
      output.Abandon();
      std::printf("Can't write output file: %s\n", output_path.c_str());
      return kReadOrWriteFailed;
    }
  } catch (const std::bad_alloc&) {
    // Memory ran out (a line longer than the memory the system grants): the
    // page was not made, and the previous one stays as it was.
    output.Abandon();
    std::fprintf(stderr, "%s: out of memory\n", program_name.c_str());
    std::printf("Can't write output file: %s\n", output_path.c_str());
    return kReadOrWriteFailed;
  }
  std::printf("Completed successfully.\n");
  return kCompleted;
}

}  // namespace cr
