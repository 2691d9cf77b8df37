// The report texts: their built-in values, their binding to the settings
// file, and the stamping of the heading with the run's date and time.
//
//   [HTML]
//   Header=<h2>On-Air report for *DATE* at *TIME*</h2>   stamped each run
//   NoClosureHeader=No closures today.[n]                [n]: a line feed
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os/localtime.h"
#include "report/fragments.h"
#include "text/codepage.h"

namespace cr {

// The settings file's one section.
inline constexpr std::string_view kSettingsSection = "HTML";

// The no-closure notice's built-in text after the heading.
inline constexpr std::string_view kNoClosureSuffix =
    "[n]<BR>[n]<BR>[n]There are no closures or delays currently being reported.[n]<BR>[n]<BR>[n]";

// What becomes of a key's text once it has been read and written back.
enum class Settle {
  AsRead,   // the fragment is the text read
  Heading,  // the text read, then the first stamping pass
  Notice,   // read with the built-in notice (composed from the heading as the
            // first pass left it) as fallback, then its line markers expanded;
            // then the second stamping pass on the heading
};

// One key of the settings file and the fragment it settles.
struct FragmentKey {
  std::string_view key;                 // the key's name, also the field's
  std::string ReportFragments::*field;  // where the text goes
  std::string_view builtin;             // the fallback (the Notice's is composed)
  std::size_t read_size;                // a value keeps at most read_size - 1 bytes
  Settle settle;
};

// The eleven keys, in the order every run reads and writes them back.
inline constexpr FragmentKey kFragmentKeys[] = {
    {"HtmlOpen", &ReportFragments::HtmlOpen, "<html>", 3000, Settle::AsRead},
    {"HtmlClose", &ReportFragments::HtmlClose, "</html>", 300, Settle::AsRead},
    {"BodyOpen", &ReportFragments::BodyOpen, "<body bgcolor=\"#C0C0C0\">", 3000, Settle::AsRead},
    {"BodyClose", &ReportFragments::BodyClose, "</body>", 3000, Settle::AsRead},
    {"Header", &ReportFragments::Header, "<h2><font color=\"#FF0000\">On-Air report for *DATE* at *TIME* </font></h2>",
     3000, Settle::Heading},
    {"NoClosureHeader", &ReportFragments::NoClosureHeader, "", 3000, Settle::Notice},
    {"CategoryOpen", &ReportFragments::CategoryOpen, "<h4><font color=\"#FF0000\"><u>", 3000, Settle::AsRead},
    {"CategoryClose", &ReportFragments::CategoryClose, "</u></font></h4>", 3000, Settle::AsRead},
    {"OrgStatusOpen", &ReportFragments::OrgStatusOpen, "<p><font color=\"#0000FF\">", 3000, Settle::AsRead},
    {"OrgStatusClose", &ReportFragments::OrgStatusClose, "</font></p>", 3000, Settle::AsRead},
    {"OrgStatusSeparator", &ReportFragments::OrgStatusSeparator, " is ", 3000, Settle::AsRead},
};

// The built-in no-closure notice: `heading` followed directly by the notice
// suffix, line markers included.
std::string ComposeNoClosureDefault(std::string_view heading);

// `text` with every line marker "[n]" turned into one line feed, left to
// right, without overlap; a trail byte of a double-byte character of `page`
// starts none. "a[n]b" gives "a\nb".
std::string ExpandLineMarkers(std::string_view text, const CodePage& page);

// `time` formatted with the directives %B %d %Y %I %M %S %p (and %%) in
// English whatever the locale; other characters are copied. The empty text
// when the result would exceed 127 bytes. "%B %d, %Y" gives "March 05, 2024".
std::string FormatTimeText(const LocalTime& time, std::string_view format);

// One stamping pass: the first "*DATE*" and then the first "*TIME*" of
// `heading` (text in `page`) are replaced with the date and time of
// `start`, each only when it stands at a position greater than zero. With no
// start (an instant the system could not convert) they are replaced with
// nothing.
void StampHeader(std::string& heading, const std::optional<LocalTime>& start, const CodePage& page);

// The settings phase: every text read from section HTML of the settings file
// at `settings_path`, with its built-in value as fallback, and written back;
// the heading stamped from `start`; the texts are in `page`. A missing or unwritable settings
// file is no error: the run goes on with the values read. What the operator
// should hear about the file (it could not be read, was not understood, could
// not be written...) is appended to `diagnostics`, one sentence each, without
// the program's name or a line end.
ReportFragments LoadReportFragments(const std::string& settings_path, const std::optional<LocalTime>& start,
                                    const CodePage& page, std::vector<std::string>* diagnostics = nullptr);

}  // namespace cr
