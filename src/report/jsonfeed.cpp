#include <string>

#include "report/feeds.h"

namespace cr {

namespace {
constexpr std::string_view kVersion = "https://jsonfeed.org/version/1.1";
}  // namespace

JsonFeed::JsonFeed(TextWriter& out, const FeedChannel& channel, const std::optional<FeedTime>& built,
                   Transcoder& to_utf8, const ClosureGuids* shared_guids)
    : out_(out), text_(to_utf8), shared_guids_(shared_guids) {
  json_.assign("{\n  \"version\": ");
  AppendJsonString(json_, kVersion);
  out_.Write(json_);
  Member("title", channel.title, 0);
  // JSON Feed wants a URL here or nothing: an empty text is no URL.
  if (!channel.link.empty()) Member("home_page_url", channel.link, 0);
  Member("description", channel.description, 0);
  // The feed itself has no time of its own in JSON Feed 1.1; its extension
  // object carries the run's.
  out_.Write(",\n  \"_closure_report\": {");
  if (built) out_.Write("\"updated\": \"" + Rfc3339Date(*built) + "\"");
  out_.Write("},\n  \"items\": [");
}

void JsonFeed::Member(std::string_view name, std::string_view text, std::uint64_t line) {
  json_.assign(",\n  ");
  AppendJsonString(json_, name);
  json_.append(": ");
  AppendJsonString(json_, text_.Convert(text, line));
  out_.Write(json_);
}

void JsonFeed::Closure(const cr::Closure& closure) {
  // Each field converted once; the title is made of the converted texts.
  category_.clear();
  organisation_.clear();
  status_.clear();
  AppendJsonString(category_, text_.Convert(closure.category, closure.line));
  AppendJsonString(organisation_, text_.Convert(closure.organisation, closure.line));
  AppendJsonString(status_, text_.Convert(closure.status, closure.line));
  // "Organisation: Status" in JSON: the two strings joined inside one pair of quotes.
  const std::string_view organisation(organisation_.data(), organisation_.size() - 1);  // no closing quote
  const std::string_view status(status_.data() + 1, status_.size() - 1);                // no opening quote

  // Escaped, a JSON string holds no line feed: the pieces go out with
  // WriteRaw(), straight into the writer's block, and so do our own, those
  // with a line end in the form the writer stores (CR LF), made once.
  static const std::string first = TextWriter::StoredForm("\n    {");
  static const std::string next = TextWriter::StoredForm(",\n    {");
  static const std::string extension = TextWriter::StoredForm(",\n     \"_closure_report\": {\"category\": ");
  out_.WriteRaw(first_item_ ? first : next);
  first_item_ = false;
  out_.WriteRaw("\"id\": \"");
  out_.WriteRaw(shared_guids_ != nullptr ? shared_guids_->Last() : guids_.Next(closure));
  out_.WriteRaw("\", \"title\": ");
  out_.WriteRaw(organisation);
  out_.WriteRaw(": ");
  out_.WriteRaw(status);
  out_.WriteRaw(", \"content_text\": ");
  out_.WriteRaw(organisation);
  out_.WriteRaw(": ");
  out_.WriteRaw(status);
  if (!closure.category.empty()) {
    out_.WriteRaw(", \"tags\": [");
    out_.WriteRaw(category_);
    out_.WriteRaw("]");
  }
  out_.WriteRaw(extension);
  out_.WriteRaw(category_);
  out_.WriteRaw(", \"organisation\": ");
  out_.WriteRaw(organisation_);
  out_.WriteRaw(", \"status\": ");
  out_.WriteRaw(status_);
  out_.WriteRaw("}}");
}

bool JsonFeed::Finish() {
  out_.Write(first_item_ ? "]\n}\n" : "\n  ]\n}\n");
  return out_.Flush();
}

}  // namespace cr
