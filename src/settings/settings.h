// The report texts: their built-in values, their binding to the settings
// file, and the stamping of the heading with the run's date and time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cr {

// The eleven texts a page is made of, each named after its settings key.
struct ReportFragments {
  std::string HtmlOpen;
  std::string HtmlClose;
  std::string BodyOpen;
  std::string BodyClose;
  std::string Header;           // stamped with the run's date and time
  std::string NoClosureHeader;  // line markers already turned into line feeds
  std::string CategoryOpen;
  std::string CategoryClose;
  std::string OrgStatusOpen;
  std::string OrgStatusClose;
  std::string OrgStatusSeparator;
};

// Built-in values, used where the settings file gives none.
namespace builtin {
inline constexpr std::string_view kHtmlOpen = "<html>";
inline constexpr std::string_view kHtmlClose = "</html>";
inline constexpr std::string_view kBodyOpen = "<body bgcolor=\"#C0C0C0\">";
inline constexpr std::string_view kBodyClose = "</body>";
inline constexpr std::string_view kHeader =
    "<h2><font color=\"#FF0000\">On-Air report for *DATE* at *TIME* </font></h2>";
inline constexpr std::string_view kNoClosureSuffix =
    "[n]<BR>[n]<BR>[n]There are no closures or delays currently being reported.[n]<BR>[n]<BR>[n]";
inline constexpr std::string_view kCategoryOpen = "<h4><font color=\"#FF0000\"><u>";
inline constexpr std::string_view kCategoryClose = "</u></font></h4>";
inline constexpr std::string_view kOrgStatusOpen = "<p><font color=\"#0000FF\">";
inline constexpr std::string_view kOrgStatusClose = "</font></p>";
inline constexpr std::string_view kOrgStatusSeparator = " is ";
}  // namespace builtin

// The settings file's section and its keys, in the order they are settled.
inline constexpr std::string_view kSettingsSection = "HTML";

// The built-in no-closure notice: `heading` followed directly by the notice
// suffix, line markers included.
std::string ComposeNoClosureDefault(std::string_view heading);

// `text` with every line marker "[n]" turned into one line feed, left to
// right, without overlap; a trail byte of a double-byte character starts none.
std::string ExpandLineMarkers(std::string_view text);

// Local time of `time` formatted with the directives %B %d %Y %I %M %S %p
// (and %%) in English whatever the locale; other characters are copied. The
// empty text when the conversion fails or the result would exceed 127 bytes.
std::string FormatTimeText(std::int64_t time, std::string_view format);

// One stamping pass: the first "*DATE*" and then the first "*TIME*" of
// `heading` are replaced with the date and time of `start_time`, each only
// when it stands at a position greater than zero.
void StampHeader(std::string& heading, std::int64_t start_time);

// The settings phase: every text read from section HTML of the settings file
// at `settings_path`, with its built-in value as fallback, and written back;
// the heading stamped from `start_time`. A missing or unwritable settings
// file is no error: the run goes on silently with the values read.
ReportFragments LoadReportFragments(const std::string& settings_path, std::int64_t start_time);

}  // namespace cr
