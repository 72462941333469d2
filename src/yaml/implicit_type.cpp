// SPDX-License-Identifier: Apache-2.0
#include "yaml/implicit_type.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <system_error>

namespace recompose {
namespace {

constexpr std::size_t kNone = std::string_view::npos;

struct ReservedWord {
  std::string_view text;
  ImplicitType type;
};

constexpr ReservedWord kReservedWords[] = {
    {"y", ImplicitType::Bool},      {"Y", ImplicitType::Bool},      {"yes", ImplicitType::Bool},
    {"Yes", ImplicitType::Bool},    {"YES", ImplicitType::Bool},    {"true", ImplicitType::Bool},
    {"True", ImplicitType::Bool},   {"TRUE", ImplicitType::Bool},   {"on", ImplicitType::Bool},
    {"On", ImplicitType::Bool},     {"ON", ImplicitType::Bool},     {"n", ImplicitType::Bool},
    {"N", ImplicitType::Bool},      {"no", ImplicitType::Bool},     {"No", ImplicitType::Bool},
    {"NO", ImplicitType::Bool},     {"false", ImplicitType::Bool},  {"False", ImplicitType::Bool},
    {"FALSE", ImplicitType::Bool},  {"off", ImplicitType::Bool},    {"Off", ImplicitType::Bool},
    {"OFF", ImplicitType::Bool},    {"", ImplicitType::Null},       {"~", ImplicitType::Null},
    {"null", ImplicitType::Null},   {"Null", ImplicitType::Null},   {"NULL", ImplicitType::Null},
    {".nan", ImplicitType::Float},  {".NaN", ImplicitType::Float},  {".NAN", ImplicitType::Float},
    {".inf", ImplicitType::Float},  {".Inf", ImplicitType::Float},  {".INF", ImplicitType::Float},
    {"+.inf", ImplicitType::Float}, {"+.Inf", ImplicitType::Float}, {"+.INF", ImplicitType::Float},
    {"-.inf", ImplicitType::Float}, {"-.Inf", ImplicitType::Float}, {"-.INF", ImplicitType::Float},
    {"<<", ImplicitType::Merge},
};
constexpr std::size_t kLongestReservedWord = 5;

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
bool isSign(char c) {
  return c == '+' || c == '-';
}

bool isDigitIn(char c, unsigned base) {
  if (base == 16) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  }
  return c >= '0' && c < static_cast<char>('0' + base);
}

unsigned digitValue(char c) {
  if (isDigit(c)) return static_cast<unsigned>(c - '0');
  return static_cast<unsigned>((c | 0x20) - 'a' + 10);
}

// The end of a run of one or more digits starting at `pos`, or kNone. With `separated`, a single
// "_" may stand between two digits.
std::size_t skipDigits(std::string_view text, std::size_t pos, bool separated) {
  if (pos >= text.size() || !isDigit(text[pos])) return kNone;
  ++pos;
  while (pos < text.size()) {
    if (isDigit(text[pos])) {
      ++pos;
    } else if (separated && text[pos] == '_' && pos + 1 < text.size() && isDigit(text[pos + 1])) {
      pos += 2;
    } else {
      break;
    }
  }
  return pos;
}

std::size_t skipAnyDigits(std::string_view text, std::size_t pos) {
  while (pos < text.size() && isDigit(text[pos]))
    ++pos;
  return pos;
}

// The end of the run of digits at `pos` when it is one or two digits long, else kNone; its value
// in `value`.
std::size_t readSmallNumber(std::string_view text, std::size_t pos, int& value) {
  const std::size_t end = skipAnyDigits(text, pos);
  if (end == pos || end - pos > 2) return kNone;
  value = 0;
  for (std::size_t i = pos; i < end; ++i)
    value = value * 10 + (text[i] - '0');
  return end;
}

// The text with every "_" removed: a view of the text itself when it has none, else of `buffer`.
std::string_view withoutUnderscores(std::string_view text, std::string& buffer) {
  if (text.find('_') == std::string_view::npos) return text;
  buffer.reserve(text.size());
  for (const char c : text) {
    if (c != '_') buffer += c;
  }
  return buffer;
}

// For a decimal number without "_" that parses out of range: whether it is too large rather than
// too small, judged by the position of its first significant digit.
bool isTooLarge(std::string_view number) {
  std::size_t pos = isSign(number[0]) ? 1 : 0;
  std::int64_t magnitude = 0;  // decimal exponent of the first significant digit, plus one
  bool significant = false;
  for (; pos < number.size() && isDigit(number[pos]); ++pos) {
    significant = significant || number[pos] != '0';
    if (significant) ++magnitude;
  }
  if (pos < number.size() && number[pos] == '.') {
    for (++pos; pos < number.size() && isDigit(number[pos]); ++pos) {
      if (significant) break;
      if (number[pos] != '0') {
        significant = true;
      } else {
        --magnitude;
      }
    }
    pos = skipAnyDigits(number, pos);
  }
  if (pos < number.size() && (number[pos] == 'e' || number[pos] == 'E')) {
    ++pos;
    const bool negative = number[pos] == '-';
    if (isSign(number[pos])) ++pos;
    std::int64_t exponent = 0;
    constexpr std::int64_t kCap = std::int64_t{1} << 40;  // far past any double's range
    for (; pos < number.size() && exponent < kCap; ++pos)
      exponent = exponent * 10 + (number[pos] - '0');
    magnitude += negative ? -exponent : exponent;
  }
  return magnitude > 0;
}

// Whether a decimal number without "_" fits a double, that is does not round to infinity.
bool fitsDouble(std::string_view number) {
  // from_chars takes no "+".
  const std::string_view digits = number[0] == '+' ? number.substr(1) : number;
  double value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error == std::errc::result_out_of_range) return !isTooLarge(digits);
  return error == std::errc() && end == digits.data() + digits.size();
}

// A text that begins with ".": ".", digits, and an optional exponent, a single "_" allowed
// between two digits.
bool isDotFloat(std::string_view text) {
  std::size_t pos = skipDigits(text, 1, true);
  if (pos == kNone) return false;
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    ++pos;
    if (pos < text.size() && isSign(text[pos])) ++pos;
    pos = skipDigits(text, pos, true);
    if (pos == kNone) return false;
  }
  std::string buffer;
  return pos == text.size() && fitsDouble(withoutUnderscores(text, buffer));
}

bool isLeapYear(int year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int daysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// "H:M:S" with an optional fraction, from `pos`; the end, or kNone.
std::size_t skipTime(std::string_view text, std::size_t pos) {
  int hour = 0;
  int minute = 0;
  int second = 0;
  pos = readSmallNumber(text, pos, hour);
  if (pos == kNone || pos >= text.size() || text[pos] != ':') return kNone;
  pos = readSmallNumber(text, pos + 1, minute);
  if (pos == kNone || pos >= text.size() || text[pos] != ':') return kNone;
  pos = readSmallNumber(text, pos + 1, second);
  if (pos == kNone || hour > 23 || minute > 59 || second > 59) return kNone;
  if (pos < text.size() && (text[pos] == '.' || text[pos] == ',')) {
    const std::size_t end = skipAnyDigits(text, pos + 1);
    if (end == pos + 1) return kNone;
    pos = end;
  }
  return pos;
}

// "Z", or a sign and "hh:mm", making up the rest of the text.
bool isZone(std::string_view zone) {
  if (zone == "Z") return true;
  return zone.size() == 6 && isSign(zone[0]) && isDigit(zone[1]) && isDigit(zone[2]) &&
         zone[3] == ':' && isDigit(zone[4]) && isDigit(zone[5]);
}

// A date (yyyy-m-d) alone, or with "T" or "t", a time and a zone, or with blanks and a time.
bool isTimestamp(std::string_view text) {
  if (text.size() < 8 || skipAnyDigits(text, 0) != 4 || text[4] != '-') return false;
  const int year =
      (text[0] - '0') * 1000 + (text[1] - '0') * 100 + (text[2] - '0') * 10 + (text[3] - '0');
  int month = 0;
  int day = 0;
  std::size_t pos = readSmallNumber(text, 5, month);
  if (pos == kNone || pos >= text.size() || text[pos] != '-') return false;
  pos = readSmallNumber(text, pos + 1, day);
  if (pos == kNone || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) {
    return false;
  }
  if (pos == text.size()) return true;
  if (text[pos] == 'T' || text[pos] == 't') {
    pos = skipTime(text, pos + 1);
    return pos != kNone && isZone(text.substr(pos));
  }
  if (text[pos] != ' ') return false;
  while (pos < text.size() && text[pos] == ' ')
    ++pos;
  return skipTime(text, pos) == text.size();
}

// An integer without "_": "0", old-style octal, decimal, or 0x/0o/0b with digits, in the signed
// 64-bit range, or in the unsigned one when it has no sign.
bool isInt(std::string_view text) {
  const bool sign = isSign(text[0]);
  const bool negative = text[0] == '-';
  std::string_view digits = text.substr(sign ? 1 : 0);
  if (digits.empty()) return false;
  unsigned base = 10;
  if (digits[0] == '0' && digits.size() > 1) {
    const char prefix = static_cast<char>(digits[1] | 0x20);
    base = prefix == 'x' ? 16 : prefix == 'o' ? 8 : prefix == 'b' ? 2 : 0;
    if (base == 0) {
      base = 8;  // old-style octal: the leading "0" counts as a digit
    } else {
      digits.remove_prefix(2);
      if (digits.empty()) return false;
    }
  }
  const std::uint64_t limit = !sign      ? std::numeric_limits<std::uint64_t>::max()
                              : negative ? std::uint64_t{1} << 63
                                         : (std::uint64_t{1} << 63) - 1;
  std::uint64_t value = 0;
  for (const char c : digits) {
    if (!isDigitIn(c, base)) return false;
    const unsigned digit = digitValue(c);
    if (value > (limit - digit) / base) return false;
    value = value * base + digit;
  }
  return true;
}

// [-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?
bool isFloatShape(std::string_view text) {
  std::size_t pos = isSign(text[0]) ? 1 : 0;
  if (pos < text.size() && text[pos] == '.') {
    pos = skipDigits(text, pos + 1, false);
    if (pos == kNone) return false;
  } else {
    pos = skipDigits(text, pos, false);
    if (pos == kNone) return false;
    if (pos < text.size() && text[pos] == '.') pos = skipAnyDigits(text, pos + 1);
  }
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    ++pos;
    if (pos < text.size() && isSign(text[pos])) ++pos;
    pos = skipDigits(text, pos, false);
    if (pos == kNone) return false;
  }
  return pos == text.size();
}

// The sexagesimal shape, [-+]?[0-9][0-9_]*(:[0-5]?[0-9])+(\.[0-9_]*)?: an Int (1:20), or with a
// fraction a Float (-3:25:45.5). Anything else is String here.
ImplicitType base60Type(std::string_view text) {
  std::size_t pos = !text.empty() && isSign(text[0]) ? 1 : 0;
  if (pos >= text.size() || !isDigit(text[pos])) return ImplicitType::String;
  while (pos < text.size() && (isDigit(text[pos]) || text[pos] == '_'))
    ++pos;
  std::size_t groups = 0;
  while (pos < text.size() && text[pos] == ':') {
    // A group is one digit, or two whose first is 0 to 5; what follows it is never a digit.
    const std::size_t end = skipAnyDigits(text, pos + 1);
    const std::size_t length = end - pos - 1;
    if (length == 0 || length > 2 || (length == 2 && text[pos + 1] > '5'))
      return ImplicitType::String;
    pos = end;
    ++groups;
  }
  if (groups == 0) return ImplicitType::String;
  if (pos == text.size()) return ImplicitType::Int;
  if (text[pos] != '.') return ImplicitType::String;
  ++pos;
  while (pos < text.size() && (isDigit(text[pos]) || text[pos] == '_'))
    ++pos;
  return pos == text.size() ? ImplicitType::Float : ImplicitType::String;
}

}  // namespace

ImplicitType implicitType(std::string_view text) {
  if (text.size() <= kLongestReservedWord) {
    for (const ReservedWord& word : kReservedWords) {
      // The first bytes first: most short texts differ from every word there.
      if (word.text.size() == text.size() && (text.empty() || word.text[0] == text[0]) &&
          word.text == text) {
        return word.type;
      }
    }
  }
  if (text[0] == '.') return isDotFloat(text) ? ImplicitType::Float : ImplicitType::String;
  if (isDigit(text[0]) && isTimestamp(text)) return ImplicitType::Timestamp;
  if (isDigit(text[0]) || isSign(text[0])) {
    if (const ImplicitType base60 = base60Type(text); base60 != ImplicitType::String) return base60;
    std::string buffer;
    const std::string_view number = withoutUnderscores(text, buffer);
    if (isInt(number)) return ImplicitType::Int;
    if (isFloatShape(number) && fitsDouble(number)) return ImplicitType::Float;
  }
  return ImplicitType::String;
}

}  // namespace recompose
