#include "os/hostcodepage.h"
#include "os/localtime.h"
#include "run/run.h"
#include "text/codepage.h"

int main(int argc, char** argv) {
  // One code page for the whole run, chosen before it starts: every search of
  // the paths, the settings and the list must split characters alike.
  cr::SetActiveCodePage(cr::CodePageFromEnvironment());
  return cr::RunClosureReport(argc, argv, cr::CurrentTime);
}
