// Reading the price-list text line by line, shared by the model builder and
// the content checker so that both see exactly the same lines.
//
// A line ends with CR LF; the line end is not part of the line. Text after
// the last CR LF that is not empty is read as one more, final line (an editor
// that drops the last line end loses no row); the checker reports it. A lone
// LF or a lone CR is an ordinary character of its line.
#pragma once

#include <cstddef>
#include <string_view>

namespace kalkulo::detail {

// Position of the next CR LF at or after pos, or npos.
inline std::size_t findCrLf(std::u16string_view text, std::size_t pos) {
  const std::size_t size = text.size();
  const char16_t* const data = text.data();
  for (std::size_t i = pos; i + 1 < size; ++i) {
    if (data[i] == u'\r' && data[i + 1] == u'\n') {
      return i;
    }
  }
  return std::u16string_view::npos;
}

class LineCursor {
 public:
  explicit LineCursor(std::u16string_view text) : text_(text) {}

  // The next line, or false at the end of the text. Always advances, so a
  // loop over next() ends after at most one call per line.
  bool next(std::u16string_view& line) {
    if (pos_ >= text_.size()) {
      return false;
    }
    lineStart_ = pos_;
    const std::size_t end = findCrLf(text_, pos_);
    if (end == std::u16string_view::npos) {
      line = text_.substr(pos_);
      pos_ = text_.size();
      endedWithCrLf_ = false;
    } else {
      line = text_.substr(pos_, end - pos_);
      pos_ = end + 2;
      endedWithCrLf_ = true;
    }
    return true;
  }

  // Of the line last returned: where it starts in the text and whether a
  // CR LF ended it.
  std::size_t lineStart() const { return lineStart_; }
  // Where the next line starts.
  std::size_t position() const { return pos_; }
  bool endedWithCrLf() const { return endedWithCrLf_; }

 private:
  std::u16string_view text_;
  std::size_t pos_ = 0;
  std::size_t lineStart_ = 0;
  bool endedWithCrLf_ = false;
};

// Field 1 of a line: the text up to its first ",".
inline std::u16string_view lineKey(std::u16string_view line) {
  const std::size_t comma = line.find(u',');
  return comma == std::u16string_view::npos ? line : line.substr(0, comma);
}

// Field k (from 1) of a line cut at ",", without building anything.
inline std::u16string_view commaField(std::u16string_view line, std::size_t k) {
  if (k == 0) {
    return {};
  }
  std::size_t start = 0;
  for (std::size_t i = 1; i < k; ++i) {
    const std::size_t comma = line.find(u',', start);
    if (comma == std::u16string_view::npos) {
      return {};
    }
    start = comma + 1;
  }
  const std::size_t comma = line.find(u',', start);
  return comma == std::u16string_view::npos ? line.substr(start) : line.substr(start, comma - start);
}

}  // namespace kalkulo::detail
