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
  CategoryLine(category);
}

void PageWriter::Closure(const cr::Closure& closure) { ClosureLine(closure); }

void PageWriter::CategoryLine(std::string_view category) {
  out_.WriteRaw(category_open_.View());
  out_.Write(category);
  out_.WriteRaw(category_close_.View());
}

void PageWriter::ClosureLine(const cr::Closure& closure) {
  // Fields with a line break in them are rare: each goes through Write,
  // which stores the break as CR LF.
  out_.WriteRaw(org_open_.View());
  out_.Write(closure.organisation);
  out_.WriteRaw(separator_.View());
  out_.Write(closure.status);
  out_.WriteRaw(org_close_.View());
}

namespace {

// The page and, with kMore, a further receiver, as one receiver of the
// reader's own kind: the page's events stay inline, and a run with no feed
// pays nothing for them.
template <bool kMore>
class PageReading {
 public:
  PageReading(PageWriter& page, ClosureReceiver* more) : page_(page), more_(more) {}
  void Category(SlackView category, bool breaks) {
    page_.Category(category, breaks);
    if (kMore) more_->Category(category);
  }
  void Closure(const ReadClosure& closure) {
    page_.Closure(closure);
    if (kMore) more_->Closure(closure);
  }
  bool Stopped() const { return page_.Stopped(); }

 private:
  PageLines page_;
  ClosureReceiver* more_;
};

// Reads the list into `reading`, in the reader made for `page`'s kind.
template <class Reading>
bool ReadInto(LineReader& input, const CodePage& page, Reading reading, ClosureReceiver& notes,
              std::uint64_t& unusable) {
  return page.IsDoubleByte() ? ReadClosureLines<true>(input, page, reading, notes, unusable)
                             : ReadClosureLines<false>(input, page, reading, notes, unusable);
}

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
    std::uint64_t unusable = 0;
    NoteTaker note_taker(notes);
    if (more != nullptr) {
      ClosureFanOut notes_and_more;
      notes_and_more.Add(note_taker);
      notes_and_more.Add(*more);
      any = ReadInto(*input, page, PageReading<true>(writer, more), notes_and_more, unusable);
    } else {
      any = ReadInto(*input, page, PageReading<false>(writer, nullptr), note_taker, unusable);
    }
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
