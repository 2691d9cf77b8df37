// The report texts: their built-in values, their binding to the settings
// file's text (pure: BindReportFragments), the settings phase that reads and
// saves the file around the binding (LoadReportFragments), and the stamping
// of the heading with the run's date and time.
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
#include "text/inifile.h"

namespace cr {

struct FeedSettings;  // settings/feeds.h

// The settings file's one section.
inline constexpr std::string_view kSettingsSection = "HTML";

// The no-closure notice's built-in text after the heading.
inline constexpr std::string_view kNoClosureSuffix =
    "[n]<BR>[n]<BR>[n]There are no closures or delays currently being reported.[n]<BR>[n]<BR>[n]";

// What the binding does with a key beyond reading it and writing it back.
// Both the heading and the notice are stamped with the run's date and time
// after they are read, and the file keeps their placeholders: a notice
// composed from the heading is composed from the heading as read, so the
// notice a run adds shows each later run's date, not the date it was added.
enum class KeyRole {
  Plain,    // the fragment is the text read
  Heading,  // the text read, stamped
  Notice,   // fallback composed from the heading as read; stamped and its
            // line markers expanded
};

// One key of the settings file and the fragment it binds.
struct FragmentKey {
  std::string_view key;                 // the key's name, also the field's
  std::string ReportFragments::*field;  // where the text goes
  std::string_view builtin;             // the fallback (the Notice's is composed)
  std::size_t max_bytes;                // a longer value is cut to this many bytes
  KeyRole role;
};

// The eleven keys, in the order every run reads and writes them back.
inline constexpr FragmentKey kFragmentKeys[] = {
    {"HtmlOpen", &ReportFragments::HtmlOpen, "<html>", 2999, KeyRole::Plain},
    {"HtmlClose", &ReportFragments::HtmlClose, "</html>", 299, KeyRole::Plain},
    {"BodyOpen", &ReportFragments::BodyOpen, "<body bgcolor=\"#C0C0C0\">", 2999, KeyRole::Plain},
    {"BodyClose", &ReportFragments::BodyClose, "</body>", 2999, KeyRole::Plain},
    {"Header", &ReportFragments::Header, "<h2><font color=\"#FF0000\">On-Air report for *DATE* at *TIME* </font></h2>",
     2999, KeyRole::Heading},
    {"NoClosureHeader", &ReportFragments::NoClosureHeader, "", 2999, KeyRole::Notice},
    {"CategoryOpen", &ReportFragments::CategoryOpen, "<h4><font color=\"#FF0000\"><u>", 2999, KeyRole::Plain},
    {"CategoryClose", &ReportFragments::CategoryClose, "</u></font></h4>", 2999, KeyRole::Plain},
    {"OrgStatusOpen", &ReportFragments::OrgStatusOpen, "<p><font color=\"#0000FF\">", 2999, KeyRole::Plain},
    {"OrgStatusClose", &ReportFragments::OrgStatusClose, "</font></p>", 2999, KeyRole::Plain},
    {"OrgStatusSeparator", &ReportFragments::OrgStatusSeparator, " is ", 2999, KeyRole::Plain},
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

// Every "*DATE*" and then every "*TIME*" of `text` (text in `page`),
// wherever it stands, is replaced with the date and time of `start`; with
// no start (an instant the system could not convert) each is replaced with
// nothing. "*DATE* at *TIME*" gives "March 05, 2024 at 09:07:02 AM".
void StampHeader(std::string& text, const std::optional<LocalTime>& start, const CodePage& page);

// Binds the report texts to `ini`: every key of kFragmentKeys read from
// section HTML in table order, with its fallback and length limit, and
// written back to `ini` as read (a stored value cut by the limit is left
// whole); the heading and the notice stamped from `start`; texts in `page`.
// Touches no file: the edits stay in `ini` for the caller to save.
ReportFragments BindReportFragments(IniFile& ini, const std::optional<LocalTime>& start, const CodePage& page);

// The settings phase: the settings file at `settings_path` read, decoded,
// bound (BindReportFragments) and saved when binding changed it. A missing or
// unwritable settings file is no error: the run goes on with the values read.
// What the operator should hear about the file (it could not be read, was not
// understood, could not be written...) is appended to `diagnostics`, one
// sentence each, without the program's name or a line end.
// When `feeds` is given and the file has a [Feeds] section, the feeds'
// settings are bound from the same text (BindFeedSettings, settings/feeds.h),
// which adds nothing to the file; without one, `feeds` is left as it was.
ReportFragments LoadReportFragments(const std::string& settings_path, const std::optional<LocalTime>& start,
                                    const CodePage& page, std::vector<std::string>* diagnostics = nullptr,
                                    FeedSettings* feeds = nullptr);

}  // namespace cr
