#include "pricelist/text_table.h"

namespace kalkulo {

void TextTable::appendRow(std::u16string_view line) {
  if (rowStart_.empty()) {
    rowStart_.push_back(0);
  }
  std::size_t kept = 0;
  std::size_t pos = 0;
  while (kept < columnCount_) {
    const std::size_t comma = line.find(u',', pos);
    const std::size_t end = comma == std::u16string_view::npos ? line.size() : comma;
    fieldStart_.push_back(text_.size());
    text_.append(line.substr(pos, end - pos));
    text_.push_back(u',');
    ++kept;
    if (comma == std::u16string_view::npos) {
      break;
    }
    pos = comma + 1;
  }
  fieldStart_.push_back(text_.size());
  rowStart_.push_back(fieldStart_.size());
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
