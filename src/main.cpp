#include <cstdio>
#include <string>

#include "os/hostcodepage.h"
#include "os/localtime.h"
#include "os/process.h"
#include "run/run.h"

int main(int argc, char** argv) {
  // Before any file is opened: a launcher that closed standard error would
  // otherwise have the first file the run opens (the settings, the old page)
  // become descriptor 2 and take the run's diagnostics into it.
  const cr::Failure streams = cr::OpenClosedStandardStreams();
  // One code page for the whole run, chosen before it starts: every search of
  // the paths, the settings and the list must split characters alike.
  const cr::CodePage code_page = cr::CodePageFromEnvironment();
  if (streams) {
    // Nothing is open yet that this could land in: at worst it goes nowhere.
    // Named as every other message is, by the name the program was started by.
    const std::string program_path = cr::ProgramPathOf(argc, argv);
    const std::string program_name(cr::BaseNameOf(program_path, code_page));
    std::fprintf(stderr, "%s: can't open %s in place of a closed standard stream: %s\n", program_name.c_str(),
                 cr::NullDevice(), cr::TextOf(streams).c_str());
    return cr::kFrameworkFailed;
  }
  // A page written to a pipe whose reader left, or past the file-size limit,
  // is a failed write to report, not a reason to die without a word.
  cr::IgnoreWriteSignals();
  return cr::RunClosureReport(argc, argv, cr::CurrentTime, code_page);
}
