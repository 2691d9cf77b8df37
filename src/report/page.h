// The report page: one receiver of a reading of the list (report/closures.h)
// that turns its events into the page's fragments.
//
//   Category("Schools")                    -> Header (before the first), <h4>...Schools...</h4>
//   Closure({"Schools", "Oak Hill", ...})   -> <p>...Oak Hill is Closed...</p>
#pragma once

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

  // The same events from any reading, fields with LF line breaks.
  void Category(std::string_view category) override;
  void Closure(const cr::Closure& closure) override;
  void Note(std::uint64_t, std::string_view) override {}

 private:
  friend class PageLines;
  // A category's heading and a closure's line alone, a line break in a field
  // stored as every line end of the page, CR LF.
  void CategoryLine(std::string_view category);
  void ClosureLine(const cr::Closure& closure);

  TextWriter& out_;
  const ReportFragments& fragments_;
  // The texts of every line, translated once: a line read holds no LF, so its
  // fields go to the page as they are.
  SlackText header_, category_open_, category_close_, org_open_, separator_, org_close_;
  bool heading_written_ = false;
};

// The page's events as the reader's template takes them (report/listreader.h),
// inline: the heading line before the first category, a category's heading,
// a closure's line. A value of plain views, made for one reading: kept in
// registers, not read again from the page after every byte written.
class PageLines {
 public:
  explicit PageLines(PageWriter& page)
      : page_(&page),
        out_(&page.out_),
        header_(page.header_.View()),
        category_open_(page.category_open_.View()),
        category_close_(page.category_close_.View()),
        org_open_(page.org_open_.View()),
        separator_(page.separator_.View()),
        org_close_(page.org_close_.View()) {}

  void Category(SlackView category, bool breaks) {
    if (!heading_written_) out_->WriteRaw(header_);
    heading_written_ = true;
    if (breaks) {
      page_->CategoryLine(category);
      return;
    }
    out_->WritePieces({category_open_, category, category_close_});
  }
  void Closure(const ReadClosure& closure) {
    if (closure.breaks) {
      page_->ClosureLine(closure);
      return;
    }
    out_->WritePieces({org_open_, closure.organisation, separator_, closure.status, org_close_});
  }
  bool Stopped() const { return out_->Failed(); }

 private:
  PageWriter* page_;
  TextWriter* out_;
  SlackView header_, category_open_, category_close_, org_open_, separator_, org_close_;
  bool heading_written_ = false;
};

}  // namespace cr
