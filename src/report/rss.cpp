#include <string>

#include "report/feeds.h"

namespace cr {

RssFeed::RssFeed(TextWriter& out, const FeedChannel& channel, const std::optional<FeedTime>& built, Transcoder& to_utf8,
                 const ClosureGuids* shared_guids)
    : out_(out), text_(to_utf8), shared_guids_(shared_guids) {
  out_.Write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\">\n<channel>\n");
  Element("title", channel.title, 0);
  Element("link", channel.link, 0);
  Element("description", channel.description, 0);
  // The date is ours, ASCII only: it needs neither conversion nor escaping.
  if (built) out_.Write("<lastBuildDate>" + Rfc822Date(*built) + "</lastBuildDate>\n");
  out_.Write("<ttl>" + std::to_string(channel.ttl_minutes) + "</ttl>\n");
}

// Escaped, a text holds no line feed (XML text writes it as &#10;): it goes
// out with WriteRaw(), straight into the writer's block, and so do our own
// pieces, those with a line end in the form the writer stores (CR LF),
// made once.
void RssFeed::Element(std::string_view name, std::string_view text, std::uint64_t line) {
  xml_.clear();
  AppendXmlText(xml_, text_.Convert(text, line));
  out_.WriteRaw("<");
  out_.WriteRaw(name);
  out_.WriteRaw(">");
  out_.WriteRaw(xml_);
  out_.WriteRaw("</");
  out_.WriteRaw(name);
  static const std::string end = TextWriter::StoredForm(">\n");
  out_.WriteRaw(end);
}

void RssFeed::Closure(const cr::Closure& closure) {
  // Converted whole, so that the separator between the two is ours.
  xml_.clear();
  AppendXmlText(xml_, text_.Convert(closure.organisation, closure.line));
  xml_.append(": ");
  AppendXmlText(xml_, text_.Convert(closure.status, closure.line));
  static const std::string title_open = TextWriter::StoredForm("<item>\n<title>");
  static const std::string title_close = TextWriter::StoredForm("</title>\n");
  static const std::string guid_close = TextWriter::StoredForm("</guid>\n</item>\n");
  out_.WriteRaw(title_open);
  out_.WriteRaw(xml_);
  out_.WriteRaw(title_close);
  if (!closure.category.empty()) Element("category", closure.category, closure.line);
  out_.WriteRaw("<guid isPermaLink=\"false\">");
  out_.WriteRaw(shared_guids_ != nullptr ? shared_guids_->Last() : guids_.Next(closure));
  out_.WriteRaw(guid_close);
}

bool RssFeed::Finish() {
  out_.Write("</channel>\n</rss>\n");
  return out_.Flush();
}

}  // namespace cr
