// A rectangle of texts addressed by row number and field number, kept as the
// lines stood in the price list. Field numbers run from 1 to columnCount();
// row numbers from firstRow() up to, not including, endRow(). Reading outside the rectangle, or
// a field that the line did not have, gives the empty text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kalkulo {

class TextTable {
 public:
  explicit TextTable(std::size_t firstRow = 0, std::size_t columnCount = 0)
      : firstRow_(firstRow), columnCount_(columnCount) {}

  // Appends a row: the line's fields 1 to columnCount(), split at ",".
  // Fields beyond the grid width are not kept; missing fields read as empty.
  void appendRow(std::u16string_view line);

  // Room for rows still to be appended: chars characters of kept fields
  // (with their commas), fields field entries (one per kept field plus one
  // per row) and rows rows. Only a hint; appending works without it.
  void reserve(std::size_t chars, std::size_t fields, std::size_t rows);

  // Row numbers of this table: firstRow() to endRow() - 1, so that
  // endRow() == firstRow() when it has no row.
  std::size_t firstRow() const { return firstRow_; }
  std::size_t rowCount() const { return rowStart_.empty() ? 0 : rowStart_.size() - 1; }
  std::size_t endRow() const { return firstRow_ + rowCount(); }
  bool hasRow(std::size_t row) const { return row >= firstRow_ && row - firstRow_ < rowCount(); }
  std::size_t columnCount() const { return columnCount_; }

  std::u16string_view cell(std::size_t row, std::size_t field) const;

  // The kept fields of a row joined with "," again (for tools and messages).
  std::u16string_view rowText(std::size_t row) const;

  // Memory held by the table, in bytes.
  std::size_t memoryBytes() const;

 private:
  std::size_t firstRow_;
  std::size_t columnCount_;
  // All kept rows, each row's kept fields joined with "," and followed by one
  // "," of our own, so that every field ends at a comma.
  std::u16string text_;
  // fieldStart_[rowStart_[i] + k - 1] is where field k of row i starts; one
  // more entry per row marks the position just past the row's closing comma.
  std::vector<std::size_t> fieldStart_;
  std::vector<std::size_t> rowStart_;
};

}  // namespace kalkulo
