#include "pricelist/text_table.h"

namespace kalkulo {

void TextTable::appendRow(std::u16string_view line) {
  if (rowStart_.empty()) {
    rowStart_.push_back(0);
  }
  if (columnCount_ > 0) {
    // One pass over the line: note where each kept field starts, stop at the
    // comma that would start a field beyond the grid, then copy the kept part
    // at once and close it with our own comma.
    const std::size_t base = text_.size();
    fieldStart_.push_back(base);
    std::size_t kept = 1;
    std::size_t end = line.size();
    const char16_t* const chars = line.data();
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (chars[i] == u',') {
        if (kept == columnCount_) {
          end = i;
          break;
        }
        fieldStart_.push_back(base + i + 1);
        ++kept;
      }
    }
    text_.append(line.substr(0, end));
    text_.push_back(u',');
  }
  fieldStart_.push_back(text_.size());
  rowStart_.push_back(fieldStart_.size());
}

void TextTable::reserve(std::size_t chars, std::size_t fields, std::size_t rows) {
  text_.reserve(chars);
  fieldStart_.reserve(fields);
  rowStart_.reserve(rows + 1);
}

std::u16string_view TextTable::cell(std::size_t row, std::size_t field) const {
  if (!hasRow(row) || field == 0 || field > columnCount_) {
    return {};
  }
  const std::size_t i = row - firstRow_;
  const std::size_t first = rowStart_[i];
  const std::size_t fields = rowStart_[i + 1] - first - 1;
  if (field > fields) {
    return {};
  }
  const std::size_t start = fieldStart_[first + field - 1];
  const std::size_t next = fieldStart_[first + field];
  return std::u16string_view(text_).substr(start, next - start - 1);
}

std::u16string_view TextTable::rowText(std::size_t row) const {
  if (!hasRow(row)) {
    return {};
  }
  const std::size_t i = row - firstRow_;
  const std::size_t start = fieldStart_[rowStart_[i]];
  const std::size_t end = fieldStart_[rowStart_[i + 1] - 1];
  return end > start ? std::u16string_view(text_).substr(start, end - start - 1) : std::u16string_view{};
}

std::size_t TextTable::memoryBytes() const {
  return sizeof(*this) + text_.capacity() * sizeof(char16_t) +
         (fieldStart_.capacity() + rowStart_.capacity()) * sizeof(std::size_t);
}

}  // namespace kalkulo
