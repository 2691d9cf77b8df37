#include "report/page.h"

#include <string>

#include "report/listreader.h"
#include "report/report.h"
#include "text/codepage.h"

namespace cr {

PageWriter::PageWriter(TextWriter& out, const ReportFragments& f)
    : out_(out),
      fragments_(f),
      header_(TextWriter::StoredForm(f.Header + "\n")),
      category_open_(TextWriter::StoredForm(f.CategoryOpen)),
      category_close_(TextWriter::StoredForm(f.CategoryClose + "\n")),
      org_open_(TextWriter::StoredForm(f.OrgStatusOpen)),
      separator_(TextWriter::StoredForm(f.OrgStatusSeparator)),
      org_close_(TextWriter::StoredForm(f.OrgStatusClose + "\n")) {}

void PageWriter::Begin() {
  out_.Write(fragments_.HtmlOpen);
  out_.Write("\n");
  out_.Write(fragments_.BodyOpen);
  out_.Write("\n");
}

bool PageWriter::Finish(bool any_closure) {
  if (!any_closure) out_.Write(fragments_.NoClosureHeader);
  out_.Write(fragments_.BodyClose);
  out_.Write("\n");
  out_.Write(fragments_.HtmlClose);
  out_.Write("\n");
  return out_.Flush();
}

void PageWriter::Category(std::string_view category) {
  if (!heading_written_) out_.WriteRaw(header_.View());
  heading_written_ = true;
  out_.WriteRaw(category_open_.View());
  out_.Write(category);
  out_.WriteRaw(category_close_.View());
}

void PageWriter::Closure(const cr::Closure& closure) {
  // Fields with a line break in them are rare: each goes through its stored
  // form, one piece at a time.
  out_.WriteRaw(org_open_.View());
  out_.Write(closure.organisation);
  out_.WriteRaw(separator_.View());
  out_.Write(closure.status);
  out_.WriteRaw(org_close_.View());
}

namespace {

// The page, the notes and any further receiver, as one receiver of the
// reader's own kind: the page's events stay inline.
class PageReading final : public ClosureReceiver {
 public:
  PageReading(PageWriter& page, ListNotes* notes, ClosureReceiver* more) : page_(page), notes_(notes), more_(more) {}
  void Category(SlackView category) {
    page_.Category(category);
    if (more_ != nullptr) more_->Category(category);
  }
  void Closure(const ReadClosure& closure) {
    page_.Closure(closure);
    if (more_ != nullptr) more_->Closure(closure);
  }
  bool Stopped() const { return page_.Stopped(); }
  void Category(std::string_view category) override { page_.Category(category); }
  void Closure(const cr::Closure& closure) override { page_.Closure(closure); }
  void Note(std::uint64_t line, std::string_view text) override {
    notes_.Note(line, text);
    if (more_ != nullptr) more_->Note(line, text);
  }

 private:
  PageWriter& page_;
  NoteTaker notes_;
  ClosureReceiver* more_;
};

}  // namespace

ConvertResult ConvertClosureList(TextWriter& output, LineReader* input, const ReportFragments& f, const CodePage& page,
                                 ListNotes* notes, ListTally* tally, ClosureReceiver* more) {
  auto result = [&]() {
    if (output.Failed()) return ConvertResult::WriteFailed;
    if (input != nullptr && input->Failed()) return ConvertResult::ReadFailed;
    return ConvertResult::Ok;
  };

  PageWriter writer(output, f);
  writer.Begin();
  bool any = false;
  if (input != nullptr) {
    // Under UTF-8, a list in another character set (a Windows export) shows
    // as gibberish in a browser that is told the page is UTF-8: the log says
    // so, once. The bytes go to the page as they are all the same.
    if (page.IsUtf8()) input->CheckUtf8();
    PageReading reading(writer, notes, more);
    std::uint64_t unusable = 0;
    any = page.IsDoubleByte() ? ReadClosureLines<true>(*input, page, reading, unusable)
                              : ReadClosureLines<false>(*input, page, reading, unusable);
    if (tally != nullptr) *tally = ListTally{any, unusable};
    if (notes != nullptr && input->FirstNonUtf8Line() != 0) {
      notes->Add(input->FirstNonUtf8Line(),
                 "not UTF-8, the character set of the locale, from this line on; its bytes go to the page as they are "
                 "(save the export as UTF-8, e.g. iconv -f WINDOWS-1252 -t UTF-8, or run under a locale of its "
                 "character set)");
    }
    if (input->Failed() || output.Failed()) return result();
  }
  writer.Finish(any);
  return result();
}

}  // namespace cr
