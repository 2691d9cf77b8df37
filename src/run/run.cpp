#include "run/run.h"

#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "os/fileencoding.h"
#include "os/linkname.h"
#include "os/localtime.h"
#include "os/process.h"
#include "os/rawfile.h"
#include "publish/replacefile.h"
#include "report/report.h"
#include "run/feedoutputs.h"
#include "settings/feeds.h"
#include "settings/settings.h"
#include "text/lines.h"

namespace cr {

namespace {

// How often a list that changes while it is read is read in all, and the
// first pause between two readings, doubled before each next one: an
// exporter caught at work has some 0.7 s to finish before the run gives up.
constexpr int kListReadings = 4;
constexpr int kRereadPauseMs = 100;

// One line of the program's own on standard error, after its name.
void Say(const std::string& program_name, const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", program_name.c_str(), text.c_str());
}

// A command line that makes a page: where its two paths are in the argument
// vector, and what a list that does not exist does.
struct PageArguments {
  int list = 1;                  // the list's index; the page's follows it
  bool keep_on_missing = false;  // --missing-list=keep: a missing list keeps the last page
};

// The two paths alone, or after `--missing-list=keep` or `--missing-list=clear`;
// none for any other command line.
std::optional<PageArguments> PageArgumentsOf(int argc, const char* const* argv) {
  if (argc == 3) return PageArguments{};
  if (argc != 4 || argv[1] == nullptr) return std::nullopt;
  const std::string_view option(argv[1]);
  if (option == "--missing-list=keep") return PageArguments{2, true};
  if (option == "--missing-list=clear") return PageArguments{2, false};
  return std::nullopt;
}

// The runs that make no page: the version or the usage asked for, a wrong
// number of arguments, or no settings file to be found. Their exit status;
// none when the run goes on to make the page.
std::optional<int> AnswerWithoutAList(int argc, const char* const* argv, const std::string& program_path,
                                      const std::string& program_name, const std::string& settings_path) {
  const auto print_usage = [&] {
    // The file the run reads: through a link (the Debian package's), the
    // one an operator edits.
    std::printf(
        "Correct usage is:\n%s CSVFilename HTMLFilename\n%s --missing-list=keep|clear CSVFilename HTMLFilename\n"
        "(keep: a list that does not exist keeps the last page and fails; clear, the default: the page says there "
        "are no closures)\n\nThe ini file named:\n%s\nwill be used for additional program info.\n",
        program_path.c_str(), program_path.c_str(), NameThroughLinks(settings_path).c_str());
  };
  // Asked for, as the only argument, the usage and the version are answers,
  // not mistakes; any other command line keeps its old meaning.
  if (argc == 2 && argv[1] != nullptr && std::string_view(argv[1]) == "--version") {
    std::printf("%s %s\n", CLOSURE_REPORT_NAME, CLOSURE_REPORT_VERSION);
    return kCompleted;
  }
  if (settings_path.empty()) {
    // Started by bare name where the system won't say which file runs (no
    // /proc): the current folder is not the program's, and a settings file
    // someone left there must not become the page's HTML.
    Say(program_name,
        "can't tell where the program's file is (is /proc mounted?), so its settings file can't be found; start it "
        "by its full path");
    return kFrameworkFailed;
  }
  if (argc == 2 && argv[1] != nullptr && std::string_view(argv[1]) == "--help") {
    print_usage();
    return kCompleted;
  }
  if (!PageArgumentsOf(argc, argv)) {
    print_usage();
    return kWrongArgumentCount;
  }
  return std::nullopt;
}

// The page's texts from the settings file, stamped with the run's start,
// the file written back where the run added to it; the feeds' settings
// from the same reading into `feeds`, and the run's time as feeds write it
// into `feed_time`.
ReportFragments PageTextsFromSettings(const std::string& settings_path, std::int64_t start_time, const CodePage& page,
                                      const std::string& program_name, FeedSettings& feeds,
                                      std::optional<FeedTime>& feed_time) {
  std::vector<std::string> diagnostics;
  // An instant the system can't convert stamps the heading with nothing.
  std::optional<LocalTime> start_local;
  if (LocalTime local; ToLocalTime(start_time, local)) {
    start_local = local;
    feed_time = FeedTimeFor(start_time, local);
  }
  const ReportFragments fragments = LoadReportFragments(settings_path, start_local, page, &diagnostics, &feeds);
  // Standard output is the program's own messages alone; what it has to say
  // about the settings file goes to standard error, for a scheduler's log.
  for (const std::string& text : diagnostics) Say(program_name, text);
  return fragments;
}

// Lines that had to be guessed at are read as well as they can be and the
// page is made all the same; the log says which, so that the export can be
// mended. A few are enough to show the fault.
void SayIrregularLines(const std::string& program_name, const std::string& input_path, const ListNotes& notes) {
  for (const ListNotes::Note& note : notes.shown) {
    Say(program_name, input_path + ":" + std::to_string(note.line_number) + ": " + note.text);
  }
  if (notes.not_shown > 0) {
    Say(program_name, input_path + ": " + std::to_string(notes.not_shown) + " more irregular line" +
                          (notes.not_shown == 1 ? "" : "s") + ", not shown");
  }
}

// Puts the page made in the old one's place; false, having said why, when
// it can't be (the old page then stays).
bool PutPageInPlace(FileReplacement& output, ConvertResult converted, const std::string& program_name,
                    const std::string& output_path) {
  const ReplaceOutcome committed = converted == ConvertResult::WriteFailed ? ReplaceOutcome::Failed : output.Commit();
  if (committed != ReplaceOutcome::Done) {
    // A full disk, an I/O error and a lost race call for different
    // remedies: the log says which it was.
    const std::string reason = committed == ReplaceOutcome::Changed  ? "replaced by another run meanwhile"
                               : committed == ReplaceOutcome::Locked ? "kept locked by another process"
                                                                     : output.ErrorText();
    output.Abandon();
    std::printf("Can't write output file: %s\n", output_path.c_str());
    Say(program_name, "can't write the page " + output_path + ": " + reason);
    return false;
  }
  return true;
}

// What reading the list into the page came to.
struct ListReading {
  // The exit status of a run whose list was not read whole: the page made
  // was let go and the reason said. None when the page may go in place.
  std::optional<int> failed;
  ConvertResult converted = ConvertResult::Ok;
  ListNotes notes;  // of the last reading, the one the page was made from
  ListTally tally;  // likewise
};

// Makes the page in `output` from the list open in `input` (or, when the
// list is missing, the page of no closures). A list an exporter is still
// writing would give a page of its first closures only. The list read must
// be the list that stands when the reading ends: the same size and times of
// the open file before and after. A list that changed is read again, after
// a pause that lets its writer finish; one that never holds still keeps the
// last page. So does an empty list that changed moments ago and stays so: an
// exporter that empties the list and then writes it may be between the two.
ListReading ReadListIntoPage(RawFile& input, bool input_open, const std::string& input_path, FileReplacement& output,
                             const std::string& output_path, const ReportFragments& fragments, const CodePage& page,
                             const std::string& program_name, FeedOutputs& feeds,
                             const std::vector<std::string>& not_feeds) {
  ListReading read;
  // A list that could not be read whole: the page made is let go and the
  // last one stays on air.
  const auto list_not_read = [&](const std::string& why) {
    output.Abandon();
    feeds.Abandon();
    std::printf("Can't read input file: %s\n", input_path.c_str());
    Say(program_name, why + "; the last page is kept");
    read.failed = kReadOrWriteFailed;
    return read;
  };
  for (int reading = 1;; ++reading) {
    const SystemError reopened = reading > 1 && input_open ? input.OpenForReading(input_path) : SystemError();
    if (reopened) {
      return list_not_read("can't open the closure list " + input_path + " again: " + TextOf(reopened));
    }
    if (reading > 1 && output.Open(output_path, ReplacePurpose::Page, page) != ReplaceOutcome::Done) {
      feeds.Abandon();
      std::printf("Can't write output file: %s\n", output_path.c_str());
      Say(program_name, "can't open the page " + output_path + " again: " + output.ErrorText());
      read.failed = kReadOrWriteFailed;
      return read;
    }
    read.notes = ListNotes();
    const FileVersion before = VersionOf(input);
    std::string conversion_reason;
    {
      const TextBlocks blocks = TextBlocksFor(input_open ? before.size : 0);
      // A list in UTF-16 (PowerShell's, a spreadsheet's "Unicode text") is
      // read converted to the code page, as the settings file is.
      CodePageSource list_text(input);
      std::optional<LineReader> lines;
      if (input_open) lines.emplace(list_text, blocks.read);
      TextWriter page_text(output, blocks.write);
      // With no feed on, nothing is opened: the run is the page's alone.
      if (feeds.Any()) feeds.Open(not_feeds);
      read.converted = ConvertClosureList(page_text, lines ? &*lines : nullptr, fragments, page, &read.notes,
                                          &read.tally, feeds.Receiver());
      if (list_text.Converted()) {
        read.notes.Add(1, "UTF-16 text; read converted to the character set of the locale");
      }
      if (list_text.FirstLackingLine() != 0) {
        read.notes.Add(list_text.FirstLackingLine(),
                       "a character the locale's character set lacks, from this line on; read as '?'");
      }
      conversion_reason = list_text.Reason();
      if (lines && lines->TooLongLine() != 0) {
        conversion_reason = "line " + std::to_string(lines->TooLongLine()) + " is longer than " +
                            std::to_string(LineReader::kDefaultMaxLine >> 20) + " MiB";
      }
    }
    // Only a regular file can be read again, and only its size and times
    // say whether it changed; a pipe is read as it comes.
    const bool held_still = !input_open || !before.regular || VersionOf(input) == before;
    if (read.converted == ConvertResult::ReadFailed) {
      return list_not_read("can't read the closure list " + input_path + ": " +
                           (conversion_reason.empty() ? TextOf(input.ReadError()) : conversion_reason));
    }
    input.Close();
    // Empty, and changed moments ago by the clock of the page's file system:
    // perhaps emptied by an exporter that has yet to write it. Old, it is a
    // station's way to clear the page.
    const bool just_emptied =
        held_still && input_open && before.regular && before.size == 0 && output.ChangedMomentsAgo(before.modified);
    if (read.converted == ConvertResult::WriteFailed || (held_still && !just_emptied)) return read;
    // A page that went straight out (a FIFO, a device) can't be taken back
    // to be written again.
    if (reading == kListReadings || output.Way() == ReplaceWay::Straight) {
      if (just_emptied) {
        return list_not_read("the closure list " + input_path +
                             " is empty and changed moments ago, perhaps while being written; read " +
                             std::to_string(reading) + (reading == 1 ? " time" : " times"));
      }
      return list_not_read("the closure list " + input_path + " changed while it was read, " + std::to_string(reading) +
                           (reading == 1 ? " time" : " times"));
    }
    output.Abandon();
    feeds.Abandon();
    WaitBeforeRereading(kRereadPauseMs << (reading - 1));
  }
}

}  // namespace

std::string ProgramPathOf(int argc, const char* const* argv) {
  // With no argument vector at all, the program's own full name stands in.
  return argc > 0 && argv[0] != nullptr ? std::string(argv[0]) : RunningExecutable("");
}

int RunClosureReport(int argc, const char* const* argv, Clock clock, const CodePage& page) {
  const std::int64_t start_time = clock();

  const std::string program_path = ProgramPathOf(argc, argv);
  ProgramStart start;
  start.typed = program_path;
  start.executable = RunningExecutable(program_path);
  start.typed_links_to_executable = IsLinkToRunningExecutable(program_path, start.executable);
  const ProgramPlaces places = ProgramPlacesOf(start, page);
  const std::string& settings_path = places.settings_path;
  // The program's file name without its folder, to begin a diagnostic with.
  const std::string program_name(BaseNameOf(program_path, page));

  if (const std::optional<int> answered = AnswerWithoutAList(argc, argv, program_path, program_name, settings_path)) {
    return *answered;
  }
  const PageArguments arguments = *PageArgumentsOf(argc, argv);

  const std::string input_path = ResolveArgument(places.argument_dir, argv[arguments.list], page);
  const std::string output_path = ResolveArgument(places.argument_dir, argv[arguments.list + 1], page);

  FileReplacement output;
  try {
    FeedSettings feed_settings;
    std::optional<FeedTime> feed_time;
    const ReportFragments fragments =
        PageTextsFromSettings(settings_path, start_time, page, program_name, feed_settings, feed_time);
    FeedOutputs feeds(feed_settings, feed_time, places.argument_dir, page, program_name);

    // A list that is not there is how a station may clear its page: the page
    // says there are no closures, unless the station chose that a missing
    // list (an export that failed, a share not mounted) keeps the last page.
    // One that is there but can't be opened (no permission, a folder, an I/O
    // error) says nothing about the closures, so the last page stays on air
    // and the run fails.
    RawFile input;
    const SystemError input_error = input.OpenForReading(input_path);
    const bool input_open = !input_error;
    if (!input_open) std::printf("Can't open input file: %s", input_path.c_str());
    const std::string cant_open_list = "can't open the closure list " + input_path + ": " + TextOf(input_error);
    if (!input_open && (!IsMissing(input_error) || arguments.keep_on_missing)) {
      Say(program_name, cant_open_list + "; the last page is kept");
      return kReadOrWriteFailed;
    }

    // Writing the output replaces its bytes: never when it is the closure list
    // or the settings file under another name, nor where this run's messages
    // go. The page is made in a new file beside the old one and put in its
    // place only when whole, so a reader never sees a torn page and a failed
    // run leaves the previous page as it was.
    const char* const clash = SameFile(output_path, input_path)      ? "it is the closure list"
                              : SameFile(output_path, settings_path) ? "it is the settings file"
                              : IsStandardOutput(output_path)        ? "it is where standard output goes"
                                                                     : nullptr;
    const bool opened =
        clash == nullptr && output.Open(output_path, ReplacePurpose::Page, page) == ReplaceOutcome::Done;
    for (const std::string& note : output.Notes()) Say(program_name, note);
    if (!opened) {
      std::printf("Can't open output file: %s", output_path.c_str());
      if (!input_open) Say(program_name, cant_open_list);
      Say(program_name, "can't open the page " + output_path + ": " + (clash != nullptr ? clash : output.ErrorText()));
      return kOutputOpenFailed;
    }
    if (!input_open) Say(program_name, cant_open_list + "; the page says there are no closures");

    // The files no feed may write; none to compare with when no feed is on.
    const std::vector<std::string> not_feeds =
        feeds.Any() ? std::vector<std::string>{input_path, settings_path, output_path} : std::vector<std::string>();
    const ListReading read = ReadListIntoPage(input, input_open, input_path, output, output_path, fragments, page,
                                              program_name, feeds, not_feeds);
    if (read.failed) return *read.failed;

    SayIrregularLines(program_name, input_path, read.notes);

    // Lines none of which is a closure (a list separated by semicolons, a
    // file that is no list) are not a list of no closures: the page would
    // clear every closure off air on a wrong export. The notes above say
    // what the lines were.
    if (read.tally.unusable > 0 && !read.tally.closures) {
      output.Abandon();
      feeds.Abandon();
      std::printf("Can't read input file: %s\n", input_path.c_str());
      Say(program_name, "the closure list " + input_path + " lists no closure, only lines that can't be read as one (" +
                            std::to_string(read.tally.unusable) + "); the last page is kept");
      return kReadOrWriteFailed;
    }

    if (!PutPageInPlace(output, read.converted, program_name, output_path)) return kReadOrWriteFailed;
    // The page is on air; a feed that fails now keeps its last file and
    // fails the run with a status of its own.
    if (!feeds.Publish()) return kFeedFailed;
  } catch (const std::bad_alloc&) {
    // Memory ran out (a line longer than the memory the system grants): the
    // page was not made, and the previous one stays as it was.
    output.Abandon();
    // Straight to the stream: no text is built while memory is short.
    std::fprintf(stderr, "%s: out of memory\n", program_name.c_str());
    std::printf("Can't write output file: %s\n", output_path.c_str());
    return kReadOrWriteFailed;
  }
  std::printf("Completed successfully.\n");
  return kCompleted;
}

}  // namespace cr
