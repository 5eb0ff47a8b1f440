// Text helpers shared by the whole program: UTF-8 <-> UTF-16, the lenient
// integer reader, the field rule, character positions and money text.
//
// Wide text is UTF-16 (std::u16string): positions, lengths and comparisons
// count UTF-16 code units.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kalkulo {

// UTF-8 to UTF-16. Every invalid sequence becomes one U+FFFD, as utfcpp's
// replace_invalid has it: a byte that begins no sequence (a continuation
// byte, F8 to FF) on its own; a sequence cut short, overlong, encoding a
// surrogate or a value beyond U+10FFFF together with the continuation bytes
// that follow its first byte.
std::u16string utf8ToUtf16(std::string_view utf8);

// The same, into out (replacing its content and reusing its storage).
void utf8ToUtf16(std::string_view utf8, std::u16string& out);

// The same, with the text ending at the first zero byte (or at the end).
void utf8ToUtf16UntilZero(std::string_view utf8, std::u16string& out);

// The same as utf8ToUtf16, appended to out's content.
void appendUtf8AsUtf16(std::string_view utf8, std::u16string& out);

// UTF-8 that arrives in pieces (a large file read piece by piece) converted
// onto the end of out, with the same result as utf8ToUtf16 of the whole: a
// character cut by a piece's end is completed by the next piece. out must
// outlive the appender.
class Utf8ToUtf16Appender {
 public:
  explicit Utf8ToUtf16Appender(std::u16string& out) : out_(out) {}
  void append(std::string_view piece);
  // The same, with the text ending at the first zero byte: true when piece
  // holds one (nothing after it is converted; finish the text then).
  bool appendUntilZero(std::string_view piece);
  // The end of the text: a character still cut becomes U+FFFD.
  void finish();

 private:
  template <bool StopAtZero>
  bool appendPiece(std::string_view piece);

  static constexpr std::size_t MaxCut = 3;  // a cut sequence lacks at least one of its four bytes at most
  std::u16string& out_;
  std::array<char, MaxCut> carry_{};
  std::size_t carryBytes_ = 0;
  bool skipping_ = false;  // continuation bytes still belong to an invalid sequence
};

namespace detail {
// Whether the conversion may use the processor's AVX2 instructions where it
// has them (it may unless told otherwise); the tests convert without them
// too, as on processors that lack them.
void allowAvx2Conversion(bool allowed);
}  // namespace detail

// UTF-16 to UTF-8. A lone surrogate becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view utf16);

// Convenience for literals in code and tests: u8"..." text as UTF-16.
inline std::u16string u16(std::string_view utf8) { return utf8ToUtf16(utf8); }

// The integer reader: skip leading blanks and tabs, take one optional "+" or
// "-", then decimal digits up to the first other character ("$" starts
// hexadecimal digits, "%" binary digits instead). No digits read as 0.
// A number beyond the 64-bit range saturates at INT64_MAX (or INT64_MIN when
// negative); reading never has undefined behaviour.
std::int64_t readInteger(std::u16string_view text);

// The integer reader's reading of a text: the value, whether a digit was
// read, and how many characters it took (blanks, sign, "$" or "%", digits);
// what follows is not read.
struct IntegerReading {
  std::int64_t value = 0;
  bool digits = false;
  std::size_t end = 0;
};
IntegerReading readIntegerPrefix(std::u16string_view text);

// Field k (counted from 1) of text split at separator, which may be several
// characters long: the text between the (k-1)-th and the k-th occurrence.
// k beyond the last field, k == 0, or an empty separator give the empty text.
std::u16string_view field(std::u16string_view text, std::u16string_view separator, std::size_t k);

// Number of fields of text split at separator (1 plus the occurrences).
std::size_t fieldCount(std::u16string_view text, std::u16string_view separator);

// The first n characters; the whole text when it is shorter.
std::u16string_view leftChars(std::u16string_view text, std::size_t n);

// n characters from position pos (counted from 1); fewer, or none, when the
// text is shorter. pos 0 is taken as 1.
std::u16string_view midChars(std::u16string_view text, std::size_t pos, std::size_t n);

// The last n characters; the whole text when it is shorter.
std::u16string_view rightChars(std::u16string_view text, std::size_t n);

// Decimal text of a number: "-" when negative, no separators, no leading zeros.
std::u16string decimalText(std::int64_t value);

// Whole euros as shown: decimal text followed directly by "€".
std::u16string moneyText(std::int64_t euros);

}  // namespace kalkulo
