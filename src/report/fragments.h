// The texts a report page is made of. The page writer defines what it
// consumes; the settings phase fills it.
#pragma once

#include <string>

namespace cr {

// The eleven texts a page is made of, each named after its settings key.
// Any of them may be empty; none changes once the page is being written.
struct ReportFragments {
  std::string HtmlOpen;
  std::string HtmlClose;
  std::string BodyOpen;
  std::string BodyClose;
  std::string Header;           // already stamped with the run's date and time
  std::string NoClosureHeader;  // line markers already turned into line feeds
  std::string CategoryOpen;
  std::string CategoryClose;
  std::string OrgStatusOpen;
  std::string OrgStatusClose;
  std::string OrgStatusSeparator;
};

}  // namespace cr
