// The report page: one receiver of a reading of the list (report/closures.h)
// that turns its events into the page's fragments.
//
//   Category("Schools")                    -> Header (before the first), <h4>...Schools...</h4>
//   Closure({"Schools", "Oak Hill", ...})   -> <p>...Oak Hill is Closed...</p>
#pragma once

#include <cstring>
#include <string>
#include <string_view>

#include "report/closures.h"
#include "report/fragments.h"
#include "report/listreader.h"
#include "text/lines.h"

namespace cr {

class PageWriter final : public ClosureReceiver {
 public:
  // Writes to `out` the page made of `fragments`; nothing until Begin().
  PageWriter(TextWriter& out, const ReportFragments& fragments);

  // Writes the page's opening: HtmlOpen and BodyOpen, each a line.
  void Begin();
  // Writes the page's end: the no-closure notice when `any_closure` is false,
  // then BodyClose and HtmlClose, each a line; flushes. False once a write failed.
  bool Finish(bool any_closure);

  // The reader's events, inline: the heading line before the first category,
  // a category heading, a closure's line. A line break in a field is stored as
  // every line end of the page, CR LF.
  void Category(SlackView category) {
    // Only a category read over several lines holds a line break.
    if (std::memchr(category.data(), '\n', category.size()) != nullptr) {
      Category(std::string_view(category));
      return;
    }
    if (!heading_written_) out_.WriteRaw(header_.View());
    out_.WritePieces({category_open_.View(), category, category_close_.View()});
    heading_written_ = true;
  }
  void Closure(const ReadClosure& closure) {
    if (closure.breaks) {
      Closure(static_cast<cr::Closure>(closure));
      return;
    }
    out_.WritePieces({org_open_.View(), closure.organisation, separator_.View(), closure.status, org_close_.View()});
  }
  bool Stopped() const { return out_.Failed(); }

  // The same events from any reading, fields with LF line breaks.
  void Category(std::string_view category) override;
  void Closure(const cr::Closure& closure) override;
  void Note(std::uint64_t, std::string_view) override {}

 private:
  TextWriter& out_;
  const ReportFragments& fragments_;
  // The texts of every line, translated once: a line read holds no LF, so its
  // fields go to the page as they are.
  SlackText header_, category_open_, category_close_, org_open_, separator_, org_close_;
  bool heading_written_ = false;
};

}  // namespace cr
