/*
 * Puts a finished price-list diff into words for people and into JSON for programs. printChanges
 * walks the diff section by section, has a helper describe each record, and lets Lines frame the
 * description with the kind of change and a line number; diffJson walks the same sections through
 * changeJson and one converter per record type. The text and the JSON share kindWord, headerName
 * and warningLine, so rewording one of these also changes JSON values. Old and new records arrive
 * already paired and classified; the helpers only choose which side to show and which fields
 * differ.
 */
#include "diff_report.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "platform/text.h"

namespace kalkulo::tool {

namespace {

using Json = nlohmann::ordered_json;

std::string u8(std::u16string_view text) { return utf16ToUtf8(text); }

// The euro sign is spelled as its three UTF-8 bytes, so the output does not depend on the encoding
// the compiler assumes for this source.
std::string euros(std::int64_t value) { return std::to_string(value) + "\xe2\x82\xac"; }

// U+2192 in UTF-8 with a space on either side. It is a plain C string, so one operand of each +
// beside it must be a std::string.
const char* const Arrow = " \xe2\x86\x92 ";

// The + flag prints a sign for rises too: 55.56 gives "+55.6%". warningText counts on that sign
// being there when it cuts off the first character.
std::string percentText(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%+.1f%%", value);
  return buffer;
}

// "450€ → 700€ (+55.6%)"
std::string figureChange(std::int64_t before, std::int64_t after) {
  std::string text = euros(before) + Arrow + euros(after);
  // Without a percentage from changePercent the bracket is left out and only the two amounts
  // remain.
  if (const std::optional<double> p = changePercent(before, after)) text += " (" + percentText(*p) + ")";
  return text;
}

std::string kindWord(ChangeKind kind) {
  switch (kind) {
    case ChangeKind::Changed:
      return "changed";
    case ChangeKind::Added:
      return "added";
    case ChangeKind::Removed:
      return "removed";
  }
  return "?";
}

// Removed records are cited by their line in the old list, the others by their line in the new
// one. The leading space belongs to the note, so callers append it directly.
std::string lineNote(ChangeKind kind, std::size_t oldLine, std::size_t newLine) {
  if (kind == ChangeKind::Removed) return " (was line " + std::to_string(oldLine) + ")";
  return " (line " + std::to_string(newLine) + ")";
}

// offered is tested first, so the amounts of a cell that is not offered are never shown.
std::string cellText(const PriceCell& cell) {
  if (!cell.offered) return "not offered";
  if (cell.split) return euros(cell.price) + " by bus / " + euros(cell.ownPart) + " own transport";
  return euros(cell.price);
}

// Figures are compared one to one, with percentages, only when both cells are offered and have the
// same form. Otherwise the whole cells are set side by side: a plain 450 that becomes split reads
// "450€ → 450€ by bus / 300€ own transport".
std::string cellChange(const PriceCell& a, const PriceCell& b) {
  if (a.offered && b.offered && a.split == b.split) {
    if (!a.split) return figureChange(a.price, b.price);
    std::string text;
    if (a.price != b.price) text = "by bus " + figureChange(a.price, b.price);
    // The conditional yields a C string, and two C strings cannot be added, hence the std::string
    // around the next literal. The comma appears only when the bus price changed as well.
    if (a.ownPart != b.ownPart) text += (text.empty() ? "" : ", ") + std::string("own transport ") + figureChange(a.ownPart, b.ownPart);
    return text;
  }
  return cellText(a) + Arrow + cellText(b);
}

std::string unitText(const UnitName& unit) {
  return u8(unit.type) + " (" + u8(unit.capacity) + " beds, " + u8(unit.key) + ")";
}

std::string fareText(const TransportPrice& fare) {
  return "adult " + euros(fare.adultPrice) + ", child " + euros(fare.childPrice);
}

// Class 0 is worded as information and its percentage is left out; any other class ends with it,
// as in ", 10%".
std::string percentClassText(const PercentDiscountClass& c) {
  return (c.classNumber == 0 ? std::string("information (class 0)") : "class " + std::to_string(c.classNumber)) +
         " \"" + u8(c.text) + "\", " + u8(c.validFrom) + "-" + u8(c.validTo) +
         (c.classNumber == 0 ? "" : ", " + std::to_string(c.percent) + "%");
}

std::string pairsText(const std::vector<EuroPair>& pairs) {
  std::string text;
  for (const EuroPair& p : pairs) {
    text += (text.empty() ? "" : ", ") + u8(p.place) + " " + std::to_string(p.percent) + "% and " + euros(p.euros);
  }
  return text.empty() ? "nothing for any place" : text;
}

// The class is text here, not a number, so only the exact string "0" counts as information.
std::string euroClassText(const EuroClass& c) {
  return (c.classId == u"0" ? std::string("information (class 0)") : "class " + u8(c.classId)) + " \"" + u8(c.text) +
         "\", " + u8(c.validFrom) + "-" + u8(c.validTo) + (c.loneTravellerRule ? ", lone-traveller rule" : "") +
         ": " + pairsText(c.pairs);
}

// What differs between two records, field by field.
class Differences {
 public:
  // Adds "name before → after" when the values differ and nothing when they are equal, then
  // returns the object so that calls can be chained. Callers must spell out T, because it cannot
  // be deduced from a plain function passed as a std::function. The parts keep the order of the
  // calls.
  template <typename T>
  Differences& field(const std::string& name, const T& before, const T& after, std::function<std::string(const T&)> show) {
    if (!(before == after)) parts_.push_back(name + " " + show(before) + Arrow + show(after));
    return *this;
  }
  std::string text() const {
    std::string out;
    for (const std::string& p : parts_) out += (out.empty() ? "" : ", ") + p;
    return out;
  }

 private:
  std::vector<std::string> parts_;
};

std::string quotedText(const std::u16string& t) { return "\"" + u8(t) + "\""; }
std::string plainText(const std::u16string& t) { return u8(t); }
std::string percentOf(const std::int32_t& p) { return std::to_string(p) + "%"; }
// The two widths have different names because an overloaded name could not be passed to field():
// std::function cannot choose between overloads.
std::string numberOf(const std::int32_t& n) { return std::to_string(n); }
std::string numberOf64(const std::int64_t& n) { return std::to_string(n); }
std::string yesNo(const bool& b) { return b ? "yes" : "no"; }

// The heading takes number and text from the new record; old values appear only in the fields that
// differ. A discount raised from 10 to 15 gives: class 3 "Early": discount 10% → 15%.
std::string percentClassChange(const PercentDiscountClass& a, const PercentDiscountClass& b) {
  return "class " + std::to_string(b.classNumber) + " \"" + u8(b.text) + "\": " +
         Differences()
             .field<std::int32_t>("class", a.classNumber, b.classNumber, numberOf)
             .field<std::int32_t>("discount", a.percent, b.percent, percentOf)
             .field<std::u16string>("from", a.validFrom, b.validFrom, plainText)
             .field<std::u16string>("to", a.validTo, b.validTo, plainText)
             .field<std::u16string>("text", a.text, b.text, quotedText)
             .text();
}

// The places whose pair changed, came or went: "Beograd 10% and 45€ → 10% and 50€".
std::string pairChanges(const std::vector<EuroPair>& before, const std::vector<EuroPair>& after) {
  // A null pointer stands for a place without a pair on that side, so a new place reads "Novi Sad
  // nothing → 5% and 20€".
  const auto pairText = [](const EuroPair* p) {
    return p == nullptr ? std::string("nothing") : std::to_string(p->percent) + "% and " + euros(p->euros);
  };
  // The pointer leads into the vector passed in and is valid only as long as that vector is; a
  // place that is not found gives null.
  const auto find = [](const std::vector<EuroPair>& pairs, const std::u16string& place) -> const EuroPair* {
    for (const EuroPair& p : pairs) {
      if (p.place == place) return &p;
    }
    return nullptr;
  };
  std::string text;
  const auto add = [&](const std::u16string& place) {
    const EuroPair* a = find(before, place);
    const EuroPair* b = find(after, place);
    if (a != nullptr && b != nullptr && *a == *b) return;
    text += (text.empty() ? "" : ", ") + u8(place) + " " + pairText(a) + Arrow + pairText(b);
  };
  // Places of the new list come first, in its order, then those found only in the old list. The
  // test in the second loop keeps a place present in both from being reported twice.
  for (const EuroPair& p : after) add(p.place);
  for (const EuroPair& p : before) {
    if (find(after, p.place) == nullptr) add(p.place);
  }
  return text;
}

std::string euroClassChange(const EuroClass& a, const EuroClass& b) {
  std::string fields = Differences()
                           .field<std::u16string>("class", a.classId, b.classId, plainText)
                           .field<std::u16string>("from", a.validFrom, b.validFrom, plainText)
                           .field<std::u16string>("to", a.validTo, b.validTo, plainText)
                           .field<std::u16string>("text", a.text, b.text, quotedText)
                           .field<bool>("lone-traveller rule", a.loneTravellerRule, b.loneTravellerRule, yesNo)
                           .text();
  // The pairs are matched by place rather than shown as one value, so they are handled outside
  // Differences and joined on after the other fields.
  if (a.pairs != b.pairs) fields += (fields.empty() ? "" : ", ") + pairChanges(a.pairs, b.pairs);
  return "class " + u8(b.classId) + " \"" + u8(b.text) + "\": " + fields;
}

std::string unitTermsChange(const UnitTerms& a, const UnitTerms& b) {
  return Differences()
      .field<bool>("a child under 6 may share", a.smallChildBed, b.smallChildBed, yesNo)
      .field<std::int64_t>("percent discount class", a.percentClass, b.percentClass, numberOf64)
      .field<std::u16string>("euro discount class", a.euroClass, b.euroClass, plainText)
      .text();
}

std::string headerName(HeaderField field) {
  switch (field) {
    case HeaderField::Date:
      return "date";
    case HeaderField::RequiredVersion:
      return "required program version";
    case HeaderField::Year:
      return "season's year";
  }
  return "?";
}

// The kind decides which side may be read: an addition shows only after, a removal only before. A
// change names just the fares that moved, as in "Beograd: adult 50€ → 60€ (+20.0%)".
std::string fareChange(const FareChange& f) {
  if (f.kind == ChangeKind::Added) return u8(f.after.place) + ": " + fareText(f.after);
  if (f.kind == ChangeKind::Removed) return u8(f.before.place) + ": " + fareText(f.before);
  std::string text = u8(f.after.place) + ":";
  if (f.before.adultPrice != f.after.adultPrice) text += " adult " + figureChange(f.before.adultPrice, f.after.adultPrice);
  if (f.before.childPrice != f.after.childPrice) {
    // The comma is needed only when an adult part was written before it.
    text += std::string(f.before.adultPrice != f.after.adultPrice ? "," : "") + " child " +
            figureChange(f.before.childPrice, f.after.childPrice);
  }
  return text;
}

// One line per change: "  changed: what (line N)".
struct Lines {
  // Held by reference, so the stream must outlive this object.
  std::ostream& out;
  void add(ChangeKind kind, const std::string& what, std::size_t oldLine, std::size_t newLine) {
    out << "  " << kindWord(kind) << ": " << what << lineNote(kind, oldLine, newLine) << "\n";
  }
};

// Calls each(kind) for changes first, then additions, then removals.
template <typename Each>
void inKindOrder(Each each) {
  // The callback runs three times and is expected to skip records of other kinds. Within one kind
  // the records therefore keep the order they have in the diff.
  for (const ChangeKind kind : {ChangeKind::Changed, ChangeKind::Added, ChangeKind::Removed}) each(kind);
}

void printHouse(std::ostream& out, const HouseDiff& h) {
  out << u8(h.resort) << ", " << u8(h.house);
  if (h.whole) {
    out << ": house " << kindWord(*h.whole) << " (" << h.unitCount << (h.unitCount == 1 ? " unit" : " units") << ")"
        << lineNote(*h.whole, h.oldLine, h.newLine) << "\n";
    return;
  }
  out << "\n";
  Lines lines{out};
  // Units, shifts and prices share each pass, so all changes of the house come before its first
  // addition, and all additions before its first removal.
  inKindOrder([&](ChangeKind kind) {
    for (const UnitChange& u : h.units) {
      if (u.kind != kind) continue;
      const std::string what = kind == ChangeKind::Changed
                                   ? "unit " + unitText(u.unit) + ": " + unitTermsChange(u.before, u.after)
                                   : "unit " + unitText(u.unit) + " (" + std::to_string(u.prices) +
                                         (u.prices == 1 ? " shift)" : " shifts)");
      lines.add(kind, what, u.oldLine, u.newLine);
    }
    for (const ShiftChange& s : h.shifts) {
      if (s.kind != kind) continue;
      lines.add(kind, "shift " + u8(s.shift) + " (" + std::to_string(s.units) + (s.units == 1 ? " unit)" : " units)"),
                s.oldLine, s.newLine);
    }
    for (const PriceChange& p : h.prices) {
      if (p.kind != kind) continue;
      // An added price exists only in after and a removed one only in before; cellChange needs
      // both.
      const std::string value = kind == ChangeKind::Changed ? cellChange(p.before, p.after)
                                : kind == ChangeKind::Added ? "price " + cellText(p.after)
                                                            : "price " + cellText(p.before);
      lines.add(kind, unitText(p.unit) + ", " + u8(p.shift) + ": " + value, p.oldLine, p.newLine);
    }
  });
}

// Any other part, including an empty one, falls through to the general wording.
std::string partName(const std::u16string& part) {
  if (part == u"bus") return "the price by bus";
  if (part == u"own") return "the price with own transport";
  if (part == u"adult") return "the adult fare";
  if (part == u"child") return "the child fare";
  return "the price";
}

// The order of the tests picks the subject: a house if one is named, then a discount, and
// otherwise a departure place. LargeDiscount is also tested by kind, so that a discount with an
// empty text is not described as a departure place.
std::string subjectOf(const DiffWarning& w) {
  if (!w.house.empty()) {
    std::string text = u8(w.resort) + ", " + u8(w.house);
    if (w.unit) text += ", " + unitText(*w.unit);
    if (!w.shift.empty()) text += ", " + u8(w.shift);
    return text;
  }
  if (!w.discount.empty() || w.kind == WarningKind::LargeDiscount) {
    return "discount \"" + u8(w.discount) + "\"" + (w.place.empty() ? "" : " from " + u8(w.place));
  }
  return "departure place " + u8(w.place);
}

std::string warningText(const DiffWarning& w, const std::optional<double>& change) {
  const std::string values = euros(w.before) + Arrow + euros(w.after);
  switch (w.kind) {
    case WarningKind::Tenfold:
      return partName(w.part) + (w.after > w.before ? " grows about tenfold: " : " falls to about a tenth: ") + values;
    case WarningKind::LargeChange:
      // abs makes the sign a plus every time, and substr(1) drops it, since the words already give
      // the direction: 450 to 700 reads "grows by 55.6%: 450€ → 700€".
      return partName(w.part) + (w.after > w.before ? " grows by " : " falls by ") +
             percentText(std::abs(change.value_or(0))).substr(1) + ": " + values;
    case WarningKind::BecomesZero:
      return partName(w.part) + " becomes 0: " + values;
    case WarningKind::LargeDiscount:
      // For this kind before and after hold percentages, not euros. A before of 0 leaves out the
      // "was" part.
      return "a discount of " + std::to_string(w.after) + "%" +
             (w.before != 0 ? " (was " + std::to_string(w.before) + "%)" : "");
    case WarningKind::SoldRemoved:
      return "sold (a customer has booked it), and the new list no longer offers it";
    case WarningKind::DepartureLosesFare:
      return "loses its bus price (it is no longer in the bus prices)";
  }
  return "?";
}

std::string warningLine(const DiffWarning& w) {
  return "line " + std::to_string(w.newLine) + ": " + subjectOf(w) + ": " + warningText(w, changePercent(w.before, w.after));
}

// These names go into the JSON as the warning's kind, apart from the sentence in its message, so
// programs can tell warnings apart without reading the words.
const char* warningKindName(WarningKind kind) {
  switch (kind) {
    case WarningKind::LargeChange:
      return "largeChange";
    case WarningKind::Tenfold:
      return "tenfold";
    case WarningKind::BecomesZero:
      return "becomesZero";
    case WarningKind::LargeDiscount:
      return "largeDiscount";
    case WarningKind::SoldRemoved:
      return "soldRemoved";
    case WarningKind::DepartureLosesFare:
      return "departureLosesFare";
  }
  return "?";
}

// The keys themselves tell the form of the cell: "offered": false alone, "bus" with "own" for a
// split price, or "price" for a single one. A reader must test which are present.
Json cellJson(const PriceCell& cell) {
  Json j;
  if (!cell.offered) {
    j["offered"] = false;
  } else if (cell.split) {
    j["bus"] = cell.price;
    j["own"] = cell.ownPart;
  } else {
    j["price"] = cell.price;
  }
  return j;
}

// nlohmann::json makes an object of a braced list when each element is a pair starting with a
// string; an element of another shape would turn the whole into an array.
Json unitJson(const UnitName& unit) {
  return Json{{"type", u8(unit.type)}, {"capacity", u8(unit.capacity)}, {"key", u8(unit.key)}};
}

Json fareJson(const TransportPrice& f) {
  return Json{{"place", u8(f.place)}, {"adult", f.adultPrice}, {"child", f.childPrice}};
}

Json percentJson(const PercentDiscountClass& c) {
  return Json{{"class", c.classNumber}, {"from", u8(c.validFrom)}, {"to", u8(c.validTo)}, {"percent", c.percent},
              {"text", u8(c.text)}};
}

Json euroJson(const EuroClass& c) {
  // Created as an array from the start, so a class without places is written as [] and not as
  // null.
  Json pairs = Json::array();
  for (const EuroPair& p : c.pairs) pairs.push_back(Json{{"place", u8(p.place)}, {"percent", p.percent}, {"euros", p.euros}});
  return Json{{"class", u8(c.classId)}, {"from", u8(c.validFrom)}, {"to", u8(c.validTo)}, {"text", u8(c.text)},
              {"loneTravellerRule", c.loneTravellerRule}, {"places", std::move(pairs)}};
}

// kind, the record before and after (null when none), the lines.
template <typename T, typename ToJson>
Json changeJson(ChangeKind kind, const T& before, const T& after, ToJson toJson, std::size_t oldLine,
                std::size_t newLine) {
  // Json() is null. All five keys are written for every kind, with null for the side that does not
  // exist, and toJson is not called for that side. Unlike oldLine, newLine is a number even for a
  // removal.
  Json j;
  j["kind"] = kindWord(kind);
  j["before"] = kind == ChangeKind::Added ? Json() : toJson(before);
  j["after"] = kind == ChangeKind::Removed ? Json() : toJson(after);
  j["oldLine"] = kind == ChangeKind::Added ? Json() : Json(oldLine);
  j["newLine"] = newLine;
  return j;
}

Json houseJson(const HouseDiff& h) {
  Json j{{"resort", u8(h.resort)}, {"house", u8(h.house)}};
  // Both are null unless the whole house came or went. As "units" is a count, the list of single
  // units goes under "unitChanges" below.
  j["whole"] = h.whole ? Json(kindWord(*h.whole)) : Json();
  j["units"] = h.whole ? Json(h.unitCount) : Json();
  Json prices = Json::array();
  for (const PriceChange& p : h.prices) {
    Json c = changeJson(p.kind, p.before, p.after, cellJson, p.oldLine, p.newLine);
    c["unit"] = unitJson(p.unit);
    c["shift"] = u8(p.shift);
    prices.push_back(std::move(c));
  }
  Json units = Json::array();
  for (const UnitChange& u : h.units) {
    const auto terms = [](const UnitTerms& t) {
      return Json{{"smallChildBed", t.smallChildBed}, {"percentClass", t.percentClass}, {"euroClass", u8(t.euroClass)}};
    };
    Json c = changeJson(u.kind, u.before, u.after, terms, u.oldLine, u.newLine);
    c["unit"] = unitJson(u.unit);
    // The number of shifts is given only for units that were added or removed, as in the printed
    // text.
    if (u.kind != ChangeKind::Changed) c["shifts"] = u.prices;
    units.push_back(std::move(c));
  }
  Json shifts = Json::array();
  for (const ShiftChange& s : h.shifts) {
    // A shift carries no before and after record, so its object is built here instead of by
    // changeJson.
    shifts.push_back(Json{{"kind", kindWord(s.kind)}, {"shift", u8(s.shift)}, {"units", s.units},
                          {"oldLine", s.kind == ChangeKind::Added ? Json() : Json(s.oldLine)}, {"newLine", s.newLine}});
  }
  j["prices"] = std::move(prices);
  j["unitChanges"] = std::move(units);
  j["shifts"] = std::move(shifts);
  return j;
}

}  // namespace

// CLI11 keeps references to the two fields and writes them while parsing, so thresholds must
// outlive the parse. An option that is not given leaves its field as it was; a value outside the
// range is a parse error.
void addThresholdOptions(CLI::App& command, DiffThresholds& thresholds) {
  command
      .add_option("--warn-change", thresholds.changePercent,
                  "warn of a price that grows or falls by more than PERCENT (default 50); a factor of about ten "
                  "(8 to 12.5) and a price that becomes 0 are always warned of")
      ->option_text("PERCENT")
      ->check(CLI::Range(0.0, 1e6));
  command
      .add_option("--warn-discount", thresholds.discountPercent,
                  "warn of a new or changed discount of more than PERCENT (default 50)")
      ->option_text("PERCENT")
      ->check(CLI::Range(0.0, 100.0));
}

// Sections without changes print no heading, so an empty diff prints nothing at all.
void printChanges(std::ostream& out, const PriceListDiff& diff) {
  Lines lines{out};
  if (!diff.header.empty()) {
    out << "header\n";
    for (const HeaderChange& h : diff.header) {
      lines.add(ChangeKind::Changed, headerName(h.field) + " " + u8(h.before) + Arrow + u8(h.after), 0, 1);
    }
  }
  if (!diff.fares.empty()) {
    out << "bus prices\n";
    inKindOrder([&](ChangeKind kind) {
      for (const FareChange& f : diff.fares) {
        if (f.kind == kind) lines.add(kind, fareChange(f), f.oldLine, f.newLine);
      }
    });
  }
  if (!diff.percentClasses.empty()) {
    out << "percent discounts\n";
    inKindOrder([&](ChangeKind kind) {
      for (const PercentClassChange& c : diff.percentClasses) {
        if (c.kind != kind) continue;
        lines.add(kind,
                  kind == ChangeKind::Changed ? percentClassChange(c.before, c.after)
                                              : percentClassText(kind == ChangeKind::Added ? c.after : c.before),
                  c.oldLine, c.newLine);
      }
    });
  }
  if (!diff.euroClasses.empty()) {
    out << "euro discounts\n";
    inKindOrder([&](ChangeKind kind) {
      for (const EuroClassChange& c : diff.euroClasses) {
        if (c.kind != kind) continue;
        lines.add(kind,
                  kind == ChangeKind::Changed ? euroClassChange(c.before, c.after)
                                              : euroClassText(kind == ChangeKind::Added ? c.after : c.before),
                  c.oldLine, c.newLine);
      }
    });
  }
  for (const HouseDiff& h : diff.houses) printHouse(out, h);
}

// Warnings are counted apart from changes, so a diff that changes nothing can still report some:
// "nothing changes for a customer; 1 warning". Otherwise it reads like "3 changed, 1 added, 0
// removed; 2 warnings".
std::string summaryLine(const PriceListDiff& diff) {
  const std::size_t warnings = diff.warnings.size();
  const std::string warned =
      warnings == 0 ? "no warnings" : std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings");
  if (diff.empty()) return "nothing changes for a customer; " + warned;
  const PriceListDiff::Counts c = diff.counts();
  return std::to_string(c.changed) + " changed, " + std::to_string(c.added) + " added, " + std::to_string(c.removed) +
         " removed; " + warned;
}

void printWarnings(std::ostream& out, const PriceListDiff& diff) {
  for (const DiffWarning& w : diff.warnings) out << "warning: " << warningLine(w) << "\n";
}

Json diffJson(const PriceListDiff& diff) {
  Json header = Json::array();
  for (const HeaderChange& h : diff.header) {
    header.push_back(Json{{"field", headerName(h.field)}, {"before", u8(h.before)}, {"after", u8(h.after)}});
  }
  Json fares = Json::array();
  for (const FareChange& f : diff.fares) fares.push_back(changeJson(f.kind, f.before, f.after, fareJson, f.oldLine, f.newLine));
  Json percent = Json::array();
  for (const PercentClassChange& c : diff.percentClasses) {
    percent.push_back(changeJson(c.kind, c.before, c.after, percentJson, c.oldLine, c.newLine));
  }
  Json euro = Json::array();
  for (const EuroClassChange& c : diff.euroClasses) {
    euro.push_back(changeJson(c.kind, c.before, c.after, euroJson, c.oldLine, c.newLine));
  }
  Json houses = Json::array();
  for (const HouseDiff& h : diff.houses) houses.push_back(houseJson(h));
  Json warnings = Json::array();
  for (const DiffWarning& w : diff.warnings) {
    // An oldLine of 0 means there is no old line and becomes null. The message is the same
    // sentence that printWarnings prints after "warning: ".
    warnings.push_back(Json{{"kind", warningKindName(w.kind)}, {"line", w.newLine},
                            {"oldLine", w.oldLine == 0 ? Json() : Json(w.oldLine)}, {"message", warningLine(w)}});
  }
  const PriceListDiff::Counts c = diff.counts();
  // ordered_json keeps keys in the order they are inserted, so these assignments fix the order of
  // the output. The arrays are moved in and must not be used afterwards.
  Json out;
  out["changesForCustomers"] = !diff.empty();
  out["summary"] = Json{{"changed", c.changed}, {"added", c.added}, {"removed", c.removed}, {"warnings", diff.warnings.size()}};
  out["header"] = std::move(header);
  out["busPrices"] = std::move(fares);
  out["percentDiscounts"] = std::move(percent);
  out["euroDiscounts"] = std::move(euro);
  out["houses"] = std::move(houses);
  out["warnings"] = std::move(warnings);
  return out;
}

}  // namespace kalkulo::tool
