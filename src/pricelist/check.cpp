#include "pricelist/check.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>

#include "platform/text.h"
#include "pricelist/calendar.h"
#include "pricelist/format.h"
#include "pricelist/header.h"
#include "pricelist/lines.h"

namespace kalkulo {

namespace {

using detail::commaField;
using detail::LineCursor;
using detail::lineKey;

std::string quoted(std::u16string_view text) {
  std::string out(1, '"');
  out += utf16ToUtf8(text);
  out += '"';
  return out;
}

std::string number(std::int64_t value) { return std::to_string(value); }

std::string fieldsText(std::size_t count) { return std::to_string(count) + (count == 1 ? " field" : " fields"); }

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

bool isPlainNumber(std::u16string_view text) {
  if (text.empty() || (text.size() > 1 && text[0] == u'0')) {
    return false;
  }
  return std::all_of(text.begin(), text.end(), isDigit);
}

// DD.MM-DD.MM: exactly 11 characters with digits, dots and the dash in place.
bool isPeriodForm(std::u16string_view period) {
  if (period.size() != 11) {
    return false;
  }
  for (std::size_t i = 0; i < period.size(); ++i) {
    const char16_t c = period[i];
    const bool ok = (i == 2 || i == 8) ? c == u'.' : i == 5 ? c == u'-' : isDigit(c);
    if (!ok) {
      return false;
    }
  }
  return true;
}

// Calls visit(field, f) for the fields first to last of a line cut at ",",
// in one pass over the line; fields the line does not have (all empty) are
// not visited. Reading field after field with commaField would cost the
// line's length for each of them.
template <typename Visit>
void forEachField(std::u16string_view line, std::size_t first, std::size_t last, Visit visit) {
  std::size_t start = 0;
  for (std::size_t f = 1; f <= last; ++f) {
    const std::size_t comma = line.find(u',', start);
    const std::size_t end = comma == std::u16string_view::npos ? line.size() : comma;
    if (f >= first) {
      visit(line.substr(start, end - start), f);
    }
    if (comma == std::u16string_view::npos) {
      return;
    }
    start = comma + 1;
  }
}

struct StoredRow {
  std::size_t line;
  std::u16string_view text;
};

class Checker {
 public:
  explicit Checker(std::u16string_view text) : text_(text), year_(readHeader(text).priceListYear) {}

  std::vector<ContentProblem> run() {
    readLines();
    checkHeader();
    checkEuroHeader();
    checkBlocks();
    checkTerminators();
    std::stable_sort(problems_.begin(), problems_.end(),
                     [](const ContentProblem& a, const ContentProblem& b) { return a.line < b.line; });
    return std::move(problems_);
  }

 private:
  void report(std::size_t line, std::string message) { problems_.push_back({line, std::move(message)}); }

  // One pass over the lines as the model builder reads them, noting where
  // each line stands in an editor's count.
  void readLines() {
    LineCursor cursor(text_);
    std::u16string_view line;
    std::size_t editorLine = 1;
    int terminators = 0;
    std::size_t lastLine = 1;
    while (cursor.next(line)) {
      const std::size_t lineNo = editorLine;
      std::size_t lineFeeds = 0;
      for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == u'\n') {
          const bool atEnd = i + 1 == line.size() && !cursor.endedWithCrLf();
          report(lineNo + lineFeeds, atEnd ? "last line ends with LF only, not CR LF"
                                           : "line ends with LF only, not CR LF; it is read together with the next line");
          ++lineFeeds;
        }
      }
      lastLine = lineNo + lineFeeds;
      if (!cursor.endedWithCrLf()) {
        if (line.back() == u'\n') {
          --lastLine;  // the text ends with an LF, reported above
        } else {
          report(lastLine, "last line does not end with CR LF");
        }
      }
      editorLine = lastLine + 1;

      if (lineNo == 1) {
        line1_ = line;
      }
      const std::u16string_view key = lineKey(line);
      if (key == TerminatorKey) {
        ++terminators;
        if (terminators > SectionCount) {
          report(lineNo, "surplus terminator line after the " + number(SectionCount) + "th; it is not read");
        }
        continue;
      }
      switch (terminators) {
        case 0:
          if (!isSectionCaption(1, key)) {
            places_.insert(key);
          }
          break;
        case 1:
          if (!isSectionCaption(2, key)) {
            percentClasses_.insert(readInteger(key));
          }
          break;
        case 2:
          if (!isSectionCaption(3, key)) {
            if (!haveEuroHeader_) {
              euroHeader_ = {lineNo, line};
              haveEuroHeader_ = true;
            } else {
              euroClasses_.insert(key);
            }
          }
          break;
        case 3:
          if (!commaField(line, FirstPriceField).empty()) {
            rows_.push_back({lineNo, line});
          } else if (key == ColumnHeaderKey) {
            report(lineNo, "column-header row with an empty field " + std::to_string(FirstPriceField) +
                               " is dropped; the rows below join the previous block");
          }
          break;
        default:
          break;  // after the last section: not read
      }
    }
    terminators_ = terminators;
    lastLine_ = lastLine;
  }

  void checkTerminators() {
    if (terminators_ < SectionCount) {
      report(lastLine_, "missing terminator line: the text has " + number(terminators_) + " of the " +
                            number(SectionCount) + " " + quoted(TerminatorKey) + " lines that end its sections");
    }
  }

  void checkHeader() {
    const std::size_t fields = fieldCount(line1_, FieldSeparator);
    if (fields < HeaderYearField) {
      report(1, "header line has " + fieldsText(fields) + "; at least " + std::to_string(HeaderYearField) +
                    " are needed (field " + std::to_string(HeaderYearField) + " holds the season's year)");
    } else if (!isCalendarYear(year_)) {
      report(1, "season's year " + quoted(commaField(line1_, HeaderYearField)) + " is not a year from 1601 to 9999");
    }
    if (fields < FirstPriceField) {
      report(1, "grid is " + fieldsText(fields) + " wide; price columns start at field " + std::to_string(FirstPriceField));
    }
    // The date field of the whole text must end within its first DateWindow
    // characters.
    const std::size_t first = text_.find(u',');
    if (first != std::u16string_view::npos) {
      const std::size_t second = text_.find(u',', first + 1);
      const std::size_t end = second == std::u16string_view::npos ? text_.size() : second;
      if (end > DateWindow) {
        report(1, "price-list date " + quoted(commaField(line1_, HeaderDateField)) +
                      " ends after character " + std::to_string(DateWindow) + " of the text; only " +
                      quoted(readHeader(text_).priceListDate) +
                      " is used");
      }
    }
  }

  void checkEuroHeader() {
    if (!haveEuroHeader_) {
      return;
    }
    const std::size_t width = fieldCount(line1_, FieldSeparator);
    forEachField(euroHeader_.text, EuroClassField::FirstPlace, width, [&](std::u16string_view place, std::size_t) {
      if (!place.empty() && places_.count(place) == 0) {
        report(euroHeader_.line,
               "departure place " + quoted(place) + " in the euro class header has no transport price");
      }
    });
  }

  void checkPeriods(const StoredRow& row, std::size_t width) {
    forEachField(row.text, FirstPriceField, width, [&](std::u16string_view period, std::size_t f) {
      if (period.empty()) {
        return;
      }
      const std::string where = "shift period " + quoted(period) + " in field " + std::to_string(f);
      if (!isPeriodForm(period)) {
        report(row.line, where + " is not DD.MM-DD.MM");
        return;
      }
      if (!isCalendarYear(year_)) {
        return;  // reported once at the header
      }
      const std::int64_t start = dayNumber(period.substr(0, 5), year_);
      const std::int64_t end = dayNumber(period.substr(6, 5), year_);
      if (start < 0) {
        report(row.line, where + ": " + quoted(period.substr(0, 5)) + " is not a date in " + number(year_));
      }
      if (end < 0) {
        report(row.line, where + ": " + quoted(period.substr(6, 5)) + " is not a date in " + number(year_));
      }
      if (start >= 0 && end >= 0 && end < start) {
        report(row.line, where + " ends before it starts");
      }
    });
  }

  void checkUnit(const StoredRow& row) {
    const std::u16string_view capacity = commaField(row.text, UnitField::Capacity);
    if (!isPlainNumber(capacity)) {
      report(row.line, "capacity " + quoted(capacity) + " is not plain decimal digits; it never matches a party size");
    }
    const std::int64_t percentClass = readInteger(commaField(row.text, UnitField::PercentClass));
    if (percentClasses_.count(percentClass) == 0) {
      report(row.line, "percent discount class " + number(percentClass) + " is not defined");
    }
    const std::u16string_view euroClass = commaField(row.text, UnitField::EuroClass);
    if (!euroClass.empty() && euroClasses_.count(euroClass) == 0) {
      report(row.line, "euro discount class " + quoted(euroClass) + " is not defined");
    }
  }

  void checkBlocks() {
    const std::size_t width = fieldCount(line1_, FieldSeparator);
    bool inBlock = false;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      const StoredRow& row = rows_[i];
      const std::u16string_view key = lineKey(row.text);
      if (key == ColumnHeaderKey) {
        inBlock = true;
        const bool subHeader = i + 1 < rows_.size() && lineKey(rows_[i + 1].text).empty();
        if (!subHeader) {
          report(row.line,
                 "block has no sub-header row (the row after a column-header row must have an empty field 1 and a "
                 "non-empty field " +
                     std::to_string(FirstPriceField) + ")");
        }
        const bool unitRow = i + 2 < rows_.size() && !lineKey(rows_[i + 2].text).empty() &&
                             lineKey(rows_[i + 2].text) != ColumnHeaderKey;
        if (!unitRow) {
          report(row.line,
                 "block has no unit row (the block's resort and house come from the second row after the "
                 "column-header row)");
        }
        checkPeriods(row, width);
      } else if (!key.empty()) {
        if (!inBlock) {
          report(row.line, "unit row before the first column-header row; its prices belong to no shift");
        }
        checkUnit(row);
      }
    }
  }

  std::u16string_view text_;
  std::int64_t year_;
  std::u16string_view line1_;
  std::unordered_set<std::u16string_view> places_;
  std::unordered_set<std::int64_t> percentClasses_;
  std::unordered_set<std::u16string_view> euroClasses_;
  StoredRow euroHeader_{0, {}};
  bool haveEuroHeader_ = false;
  std::vector<StoredRow> rows_;
  int terminators_ = 0;
  std::size_t lastLine_ = 1;
  std::vector<ContentProblem> problems_;
};

}  // namespace

std::vector<ContentProblem> checkPriceList(std::u16string_view priceListText) {
  return Checker(priceListText).run();
}

}  // namespace kalkulo
