#include "os/fileencoding.h"

#include <algorithm>
#include <cerrno>

#include "text/unicode.h"

#ifdef _WIN32
#include "os/systemcalls_windows.h"
#else
#include "os/hostcodepage_posix.h"
#include "os/systemcalls_linux.h"
#endif

namespace cr {

// Between Unicode characters and the program's code page, by the system.
// Characters below 0x80 are the same in every code page the program runs in,
// and skip the system.
class FileText::Converter {
 public:
#ifdef _WIN32
  bool Open(std::string*) { return true; }

  // Appends `c` in the code page; false when the code page lacks it and
  // '?' stands for it.
  bool ToCodePage(char32_t c, std::string& out) const {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      return true;
    }
    wchar_t units[2];
    int count = 1;
    if (c < 0x10000) {
      units[0] = static_cast<wchar_t>(c);
    } else {
      units[0] = static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
      units[1] = static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
      count = 2;
    }
    char buffer[16];
    // The system tells of a default character used, except for UTF-8.
    BOOL used_default = FALSE;
    const int n = sys.WideCharToMultiByte(CP_ACP, 0, units, count, buffer, sizeof buffer, nullptr,
                                          sys.GetACP() == CP_UTF8 ? nullptr : &used_default);
    if (n <= 0) {
      out.push_back('?');
      return false;
    }
    out.append(buffer, static_cast<std::size_t>(n));
    return !used_default;
  }

  std::u32string FromCodePage(std::string_view text) const {
    std::u32string out;
    if (text.empty()) return out;
    std::wstring wide(text.size(), L'\0');
    int n = sys.MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                                    static_cast<int>(wide.size()));
    for (int i = 0; i < n; ++i) {
      const char32_t unit = static_cast<char16_t>(wide[i]);
      if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < n && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
        out.push_back(0x10000 + ((unit - 0xD800) << 10) + (static_cast<char16_t>(wide[i + 1]) - 0xDC00));
        ++i;
      } else {
        out.push_back(IsSurrogate(unit) ? kNoEquivalent : unit);
      }
    }
    return out;
  }
#else
  ~Converter() {
    if (to_ != reinterpret_cast<iconv_t>(-1)) sys.iconv_close(to_);
    if (from_ != reinterpret_cast<iconv_t>(-1)) sys.iconv_close(from_);
  }

  bool Open(std::string* reason) {
    const std::string charset = HostCharacterSet();
    // UTF-32 in a fixed byte order: one character per four bytes, whatever
    // the machine.
    to_ = sys.iconv_open(charset.c_str(), "UTF-32LE");
    from_ = sys.iconv_open("UTF-32LE", charset.c_str());
    if (to_ != reinterpret_cast<iconv_t>(-1) && from_ != reinterpret_cast<iconv_t>(-1)) return true;
    if (reason != nullptr) *reason = "this system cannot convert it to " + charset;
    return false;
  }

  bool ToCodePage(char32_t c, std::string& out) const {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      return true;
    }
    char in[4] = {static_cast<char>(c & 0xFF), static_cast<char>((c >> 8) & 0xFF), static_cast<char>((c >> 16) & 0xFF),
                  static_cast<char>(c >> 24)};
    char buffer[32];
    char* in_at = in;
    std::size_t in_left = sizeof in;
    char* out_at = buffer;
    std::size_t out_left = sizeof buffer;
    sys.iconv(to_, nullptr, nullptr, nullptr, nullptr);
    if (sys.iconv(to_, &in_at, &in_left, &out_at, &out_left) == static_cast<std::size_t>(-1) ||
        sys.iconv(to_, nullptr, nullptr, &out_at, &out_left) == static_cast<std::size_t>(-1)) {
      out.push_back('?');
      return false;
    }
    out.append(buffer, static_cast<std::size_t>(out_at - buffer));
    return true;
  }

  std::u32string FromCodePage(std::string_view text) const {
    std::u32string out;
    std::string in(text);
    std::string buffer(4 * (in.size() + 1), '\0');
    char* in_at = in.data();
    std::size_t in_left = in.size();
    sys.iconv(from_, nullptr, nullptr, nullptr, nullptr);
    while (in_left > 0) {
      char* out_at = buffer.data();
      std::size_t out_left = buffer.size();
      const std::size_t rc = sys.iconv(from_, &in_at, &in_left, &out_at, &out_left);
      const std::size_t made = static_cast<std::size_t>(out_at - buffer.data());
      for (std::size_t i = 0; i + 3 < made; i += 4) {
        const auto b = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(buffer[i + k])); };
        out.push_back(b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24);
      }
      if (rc != static_cast<std::size_t>(-1)) break;
      if (errno == E2BIG) continue;
      // A byte that starts no character (EILSEQ), or a character cut off at
      // the end (EINVAL): one character with no equivalent.
      out.push_back(kNoEquivalent);
      ++in_at;
      --in_left;
      sys.iconv(from_, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
  }

 private:
  iconv_t to_ = reinterpret_cast<iconv_t>(-1);
  iconv_t from_ = reinterpret_cast<iconv_t>(-1);
#endif
};

FileText::FileText() = default;
FileText::FileText(FileText&&) noexcept = default;
FileText& FileText::operator=(FileText&&) noexcept = default;
FileText::~FileText() = default;

bool FileText::Decode(std::string bytes, std::string* reason) {
  const auto refuse = [&](const char* why) {
    if (reason != nullptr) *reason = why;
    return false;
  };
  text_.clear();
  bytes_.clear();
  boundaries_.clear();
  converter_.reset();
  encoding_ = FileEncoding::CodePage;
  std::size_t mark = 0;
  const std::string_view all(bytes);
  // UTF-32 marks first: the little-endian one begins like UTF-16's.
  if (all.substr(0, 4) == std::string_view("\xFF\xFE\0\0", 4) ||
      all.substr(0, 4) == std::string_view("\0\0\xFE\xFF", 4)) {
    return refuse("it is UTF-32 text");
  }
  if (all.substr(0, 3) == "\xEF\xBB\xBF") {
    encoding_ = FileEncoding::Utf8Mark, mark = 3;
  } else if (all.substr(0, 2) == "\xFF\xFE") {
    encoding_ = FileEncoding::Utf16Le, mark = 2;
  } else if (all.substr(0, 2) == "\xFE\xFF") {
    encoding_ = FileEncoding::Utf16Be, mark = 2;
  }
  if (encoding_ == FileEncoding::CodePage) {
    text_ = std::move(bytes);
    return true;
  }
  const bool utf16 = encoding_ != FileEncoding::Utf8Mark;
  if (utf16 && all.size() % 2 != 0) return refuse("it is UTF-16 text with an odd number of bytes");
  auto converter = std::make_unique<Converter>();
  if (!converter->Open(reason)) return false;
  text_.reserve(all.size());
  for (std::size_t at = mark, length = 0; at < all.size(); at += length) {
    const std::string_view rest = all.substr(at);
    const char32_t c = utf16 ? NextUtf16(rest, encoding_ == FileEncoding::Utf16Be, length) : NextUtf8(rest, length);
    boundaries_.push_back(Boundary{text_.size(), at});
    converter->ToCodePage(c, text_);
  }
  boundaries_.push_back(Boundary{text_.size(), all.size()});
  bytes_ = std::move(bytes);
  converter_ = std::move(converter);
  return true;
}

std::string FileText::Encode(std::string_view text) const {
  std::string out;
  for (const char32_t c : converter_->FromCodePage(text)) {
    if (encoding_ == FileEncoding::Utf8Mark) {
      AppendUtf8(out, c);
    } else {
      AppendUtf16(out, c, encoding_ == FileEncoding::Utf16Be);
    }
  }
  return out;
}

void FileText::Replace(std::size_t at, std::size_t removed, std::string_view inserted) {
  if (encoding_ == FileEncoding::CodePage) {
    text_.replace(at, removed, inserted);
    return;
  }
  const std::size_t end = at + removed;
  // The characters the change overlaps: from the last one starting at or
  // before `at` to the first boundary at or after its end. Whole characters
  // only, so that the part re-encoded is text that decoded from them.
  const auto first = std::upper_bound(boundaries_.begin(), boundaries_.end(), at,
                                      [](std::size_t t, const Boundary& b) { return t < b.text; }) -
                     1;
  const auto last = std::lower_bound(boundaries_.begin(), boundaries_.end(), end,
                                     [](const Boundary& b, std::size_t t) { return b.text < t; });
  std::string part = text_.substr(first->text, at - first->text);
  part.append(inserted).append(text_, end, last->text - end);
  const std::string encoded = Encode(part);

  const Boundary from = *first;
  const std::size_t old_text = last->text - from.text, old_file = last->file - from.file;
  bytes_.replace(from.file, old_file, encoded);
  text_.replace(from.text, old_text, part);

  // The changed part counts as one character from now on: a later change
  // that touches it re-encodes it whole, which is exact, as it came from
  // the text.
  std::vector<Boundary> updated(boundaries_.begin(), first);
  updated.reserve(boundaries_.size() + 1);
  if (!part.empty()) updated.push_back(from);
  for (auto b = last; b != boundaries_.end(); ++b) {
    updated.push_back(Boundary{b->text - old_text + part.size(), b->file - old_file + encoded.size()});
  }
  boundaries_ = std::move(updated);
}

CodePageSource::CodePageSource(ByteSource& file) : file_(file) {}
CodePageSource::~CodePageSource() = default;

bool CodePageSource::Start() {
  // Up to four bytes tell a byte-order mark; a short read may bring a part.
  char four[4];
  while (head_.size() < 4) {
    const std::int64_t n = file_.Read(four, 4 - head_.size());
    if (n < 0) return false;
    if (n == 0) break;
    head_.append(four, static_cast<std::size_t>(n));
  }
  // UTF-32, as the settings file: refused, not guessed at. Its little-endian
  // mark begins like UTF-16's, and read as UTF-16 it would put a NUL
  // between every two characters of the page.
  if (head_ == std::string_view("\xFF\xFE\0\0", 4) || head_ == std::string_view("\0\0\xFE\xFF", 4)) {
    reason_ = "it is UTF-32 text";
    return false;
  }
  const std::string_view mark = std::string_view(head_).substr(0, 2);
  if (mark == "\xFF\xFE" || mark == "\xFE\xFF") {
    auto converter = std::make_unique<FileText::Converter>();
    if (!converter->Open(&reason_)) return false;
    converter_ = std::move(converter);
    mode_ = head_[0] == '\xFF' ? Mode::Utf16Le : Mode::Utf16Be;
    raw_ = head_.substr(2);  // the characters after the mark, converted with the rest
    head_.clear();
  } else {
    mode_ = Mode::Plain;
  }
  return true;
}

void CodePageSource::Put(char32_t c, bool broken) {
  const bool kept = converter_->ToCodePage(c, out_) && !broken;
  if (!kept && first_lacking_line_ == 0) first_lacking_line_ = line_feeds_ + 1;
  if (c == U'\n') ++line_feeds_;
}

bool CodePageSource::Convert() {
  constexpr std::size_t kBlock = 64 * 1024;
  const std::size_t kept = raw_.size();
  raw_.resize(kept + kBlock);
  const std::int64_t n = file_.Read(&raw_[kept], kBlock);
  raw_.resize(kept + (n > 0 ? static_cast<std::size_t>(n) : 0));
  if (n < 0) return false;
  if (n == 0) at_end_ = true;
  out_.clear();
  out_at_ = 0;
  const bool big_endian = mode_ == Mode::Utf16Be;
  std::size_t at = 0;
  for (std::size_t length = 0; raw_.size() - at >= 2; at += length) {
    const std::string_view rest(raw_.data() + at, raw_.size() - at);
    // A high surrogate whose pair lies in the next block waits for it.
    const unsigned char high = static_cast<unsigned char>(rest[big_endian ? 0 : 1]);
    if (!at_end_ && rest.size() < 4 && high >= 0xD8 && high <= 0xDB) break;
    const char32_t c = NextUtf16(rest, big_endian, length);
    // An unpaired surrogate reads as '?', as a character the code page lacks.
    const char32_t unit = big_endian ? (high << 8 | static_cast<unsigned char>(rest[1]))
                                     : (high << 8 | static_cast<unsigned char>(rest[0]));
    Put(c, c == kNoEquivalent && unit != kNoEquivalent);
  }
  if (at_end_ && at < raw_.size()) {
    Put(kNoEquivalent, true);  // an odd byte at the end: no character
    at = raw_.size();
  }
  raw_.erase(0, at);
  return true;
}

std::int64_t CodePageSource::Read(char* data, std::size_t size) {
  if (mode_ == Mode::Unknown && !Start()) return -1;
  if (mode_ == Mode::Plain) {
    if (head_.empty()) return file_.Read(data, size);
    const std::size_t n = std::min(size, head_.size());
    head_.copy(data, n);
    head_.erase(0, n);
    return static_cast<std::int64_t>(n);
  }
  while (out_at_ == out_.size()) {
    if (at_end_) return 0;
    if (!Convert()) return -1;
  }
  const std::size_t n = std::min(size, out_.size() - out_at_);
  out_.copy(data, n, out_at_);
  out_at_ += n;
  return static_cast<std::int64_t>(n);
}

}  // namespace cr
