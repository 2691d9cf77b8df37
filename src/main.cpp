#include "codepage.h"
#include "localtime.h"
#include "run.h"

int main(int argc, char** argv) {
  // The code page is fixed once at start-up, the way the Windows run-time
  // library selects the system's; nothing of it can be seen before the run
  // takes its start time.
  cr::SetActiveCodePage(cr::CodePageFromEnvironment());
  return cr::RunClosureReport(argc, argv, cr::CurrentTime);
}
