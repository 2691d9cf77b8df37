// The end-to-end fixture: a copy of the built program in a fresh folder,
// started with a fixed clock and time zone, with real files beside it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support.h"

namespace crtest {

constexpr std::int64_t kMarch5 = 1709629622;  // 2024-03-05 09:07:02 UTC
constexpr std::int64_t kNov30 = 1732981500;   // 2024-11-30 15:45:00 UTC

inline std::string Heading(const std::string& when = "March 05, 2024 at 09:07:02 AM") {
  return "<h2><font color=\"#FF0000\">On-Air report for " + when + " </font></h2>";
}

// The built-in notice as page lines, after `heading`.
inline std::vector<std::string> NoticeLines(const std::string& heading = Heading()) {
  return {heading, "<BR>", "<BR>", "There are no closures or delays currently being reported.", "<BR>", "<BR>"};
}

// A page of the built-in fragments around `body`.
inline std::string BuiltInPage(const std::vector<std::string>& body) {
  std::vector<std::string> lines{"<html>", "<body bgcolor=\"#C0C0C0\">"};
  lines.insert(lines.end(), body.begin(), body.end());
  lines.push_back("</body>");
  lines.push_back("</html>");
  return PageOf(lines);
}

inline std::string Org(const std::string& org, const std::string& status) {
  return "<p><font color=\"#0000FF\">" + org + " is " + status + "</font></p>";
}
inline std::string Category(const std::string& name) { return "<h4><font color=\"#FF0000\"><u>" + name + "</u></font></h4>"; }

// The settings file a first run at `when` leaves behind.
inline std::string FirstRunSettings(const std::string& when = "March 05, 2024 at 09:07:02 AM") {
  const std::string nl = "\r\n";
  return "[HTML]" + nl + "HtmlOpen=<html>" + nl + "HtmlClose=</html>" + nl + "BodyOpen=<body bgcolor=\"#C0C0C0\">" +
         nl + "BodyClose=</body>" + nl +
         "Header=<h2><font color=\"#FF0000\">On-Air report for *DATE* at *TIME* </font></h2>" + nl +
         "NoClosureHeader=" + Heading(when) +
         "[n]<BR>[n]<BR>[n]There are no closures or delays currently being reported.[n]<BR>[n]<BR>[n]" + nl +
         "CategoryOpen=<h4><font color=\"#FF0000\"><u>" + nl + "CategoryClose=</u></font></h4>" + nl +
         "OrgStatusOpen=<p><font color=\"#0000FF\">" + nl + "OrgStatusClose=</font></p>" + nl +
         "OrgStatusSeparator=\" is \"" + nl;
}

class EndToEnd : public testing::Test {
 protected:
  EndToEnd() : program_(dir_ / "closure-report") {
    std::filesystem::copy_file(CLOSURE_REPORT_EXE, program_);
  }

  // The environment of a run: a frozen clock at `at`, time zone `tz`.
  static std::vector<std::string> Environment(std::int64_t at, const std::string& tz) {
    return {"TZ=" + tz, "LD_PRELOAD=" LIBFAKETIME, "FAKETIME_FMT=%s", "FAKETIME=" + std::to_string(at),
            // The sanitizer build must tolerate the preloaded clock library.
            "ASAN_OPTIONS=verify_asan_link_order=0", "LC_ALL=C"};
  }

  // Runs the program by its full path with `args` after it, from `cwd`
  // (the program's folder unless given).
  ProcessResult Run(const std::vector<std::string>& args, std::int64_t at = kMarch5, const std::string& tz = "UTC",
                    const std::string& cwd = "") const {
    std::vector<std::string> argv{program_};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProcess(program_, argv, cwd.empty() ? dir_.path() : cwd, Environment(at, tz));
  }

  std::string Settings() const { return program_ + ".ini"; }
  std::string File(const std::string& name) const { return dir_ / name; }

  TempDir dir_;
  std::string program_;
};

}  // namespace crtest
