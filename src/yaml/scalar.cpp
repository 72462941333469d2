// SPDX-License-Identifier: Apache-2.0
#include "yaml/scalar.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "base/utf8.h"
#include "yaml/base64.h"
#include "yaml/implicit_type.h"

namespace recompose {
namespace {

constexpr std::size_t kBase64LineWidth = 70;
constexpr std::string_view kBinaryTag = "!!binary";

// What a byte means to each scanning loop below. Every loop copies or skips the bytes without
// its flag as a run and looks closer only at the others, so that the printable ASCII of most
// texts costs one table look-up a byte.
enum ByteFlag : std::uint8_t {
  // Anything but printable ASCII other than ':' and '#': the bytes the form rules look at.
  kFormRuleByte = 1 << 0,
  // Anything but printable ASCII other than '"' and '\\': the bytes that the double-quoted form
  // may have to escape, and the space, where it may fold.
  kEscapeOrFold = 1 << 1,
  // The space, where the single-quoted form may fold, its quote, which it doubles, and E2, which
  // begins U+2028 and U+2029.
  kQuoteOrFold = 1 << 2,
  // The line feed and E2: where a line of a literal block may end.
  kLiteralBreakByte = 1 << 3,
  // The bytes that begin a line break: '\n', '\r', and C2 and E2, which begin U+0085, U+2028 and
  // U+2029.
  kLineBreakStart = 1 << 4,
  // The indicators that keep a text from standing plain when it begins with one.
  kLeadingIndicator = 1 << 5,
};

constexpr std::array<std::uint8_t, 256> kByteFlags = [] {
  std::array<std::uint8_t, 256> flags{};
  for (std::size_t byte = 0; byte < flags.size(); ++byte) {
    const bool printableAscii = byte > ' ' && byte < 0x7F;
    if (!printableAscii || byte == ':' || byte == '#') flags[byte] |= kFormRuleByte;
    if (!printableAscii || byte == '"' || byte == '\\') flags[byte] |= kEscapeOrFold;
  }
  for (const unsigned char byte : {' ', '\'', '\xE2'})
    flags[byte] |= kQuoteOrFold;
  for (const unsigned char byte : {'\n', '\xE2'})
    flags[byte] |= kLiteralBreakByte;
  for (const unsigned char byte : {'\n', '\r', '\xC2', '\xE2'})
    flags[byte] |= kLineBreakStart;
  for (const unsigned char byte : std::string_view("#,[]{}&*!|>'\"%@`"))
    flags[byte] |= kLeadingIndicator;
  return flags;
}();

bool hasFlag(char byte, ByteFlag flag) {
  return (kByteFlags[static_cast<unsigned char>(byte)] & flag) != 0;
}

// The first position at or after `i` whose byte has `flag`, or the end of the text.
std::size_t findFlagged(std::string_view text, std::size_t i, ByteFlag flag) {
  while (i < text.size() && !hasFlag(text[i], flag))
    ++i;
  return i;
}

bool isLineBreak(char32_t c) {
  return c == '\n' || c == '\r' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isPrintable(char32_t c) {
  return c == '\n' || (c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD && c != 0xFEFF);
}

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

// U+2028 or U+2029, the two line breaks that single-quoted and literal forms write unchanged.
bool isSeparatorAt(std::string_view text, std::size_t i) {
  return text.size() - i >= 3 && text[i] == '\xE2' && text[i + 1] == '\x80' &&
         (text[i + 2] == '\xA8' || text[i + 2] == '\xA9');
}

// Whether well-formed text ends with a line break. C2 and E2 only ever begin a sequence, so the
// bytes before the end tell the last character.
bool endsWithLineBreak(std::string_view text) {
  const std::size_t n = text.size();
  if (n >= 1 && (text[n - 1] == '\n' || text[n - 1] == '\r')) return true;
  if (n >= 2 && text[n - 2] == '\xC2' && text[n - 1] == '\x85') return true;
  return n >= 3 && isSeparatorAt(text, n - 3);
}

// The position of the next line break at or after `i`, or the end of the text.
std::size_t findLineBreak(std::string_view text, std::size_t i) {
  for (;; ++i) {
    i = findFlagged(text, i, kLineBreakStart);
    if (i == text.size() || text[i] == '\n' || text[i] == '\r' || isSeparatorAt(text, i) ||
        (text[i] == '\xC2' && i + 1 < text.size() && text[i + 1] == '\x85')) {
      return i;
    }
  }
}

char32_t codePointAt(std::string_view text, std::size_t i) {
  char32_t c = 0;
  decodeSequence(text, i, c);
  return c;
}

// Where the last character of non-empty, well-formed text begins.
std::size_t lastCharacterStart(std::string_view text) {
  std::size_t i = text.size() - 1;
  while (i > 0 && isContinuationByte(text[i]))
    --i;
  return i;
}

// What the characters of a text allow: whether it is UTF-8 at all, and which forms can carry it.
struct Content {
  bool wellFormed = true;
  bool hasLineFeed = false;
  bool plainAllowed = true;
  bool singleQuotedAllowed = true;
  bool literalAllowed = true;

  bool onlyDoubleQuotedAllowed() const {
    return !plainAllowed && !singleQuotedAllowed && !literalAllowed;
  }
};

// The rules for the character `c` that begins at `i`, one the form analysis looks at.
void noteCharacter(Content& content, std::string_view text, std::size_t i, char32_t c) {
  const std::string_view before = text.substr(0, i);
  if (!isPrintable(c)) {
    content.plainAllowed = content.singleQuotedAllowed = content.literalAllowed = false;
  }
  if (isLineBreak(c)) {
    content.plainAllowed = false;
    content.hasLineFeed = content.hasLineFeed || c == '\n';
    if (before.ends_with(' ')) content.singleQuotedAllowed = content.literalAllowed = false;
  } else if (c == ' ') {
    if (endsWithLineBreak(before)) content.singleQuotedAllowed = false;
  } else if (c == ':') {
    if (i + 1 == text.size() || isBlank(text[i + 1])) content.plainAllowed = false;
  } else if (c == '#') {
    if (!before.empty() && isBlank(before.back())) content.plainAllowed = false;
  }
}

// Checks well-formedness on the way, which the decoding of every non-ASCII character gives.
Content analyze(std::string_view text) {
  Content content;
  if (text.empty()) return content;
  const auto followedByBlankOrEnd = [&](std::size_t next) {
    return next == text.size() || isBlank(text[next]);
  };
  if (text.starts_with("---") || text.starts_with("...") || hasFlag(text[0], kLeadingIndicator) ||
      ((text[0] == '-' || text[0] == '?' || text[0] == ':') && followedByBlankOrEnd(1)) ||
      text[0] == ' ' || text.back() == ' ') {
    content.plainAllowed = false;
  }
  if (text.back() == ' ') content.literalAllowed = false;
  for (std::size_t i = findFlagged(text, 0, kFormRuleByte); i < text.size();
       i = findFlagged(text, i, kFormRuleByte)) {
    char32_t c = static_cast<unsigned char>(text[i]);
    const std::size_t length = c < 0x80 ? 1 : decodeSequence(text, i, c);
    if (length == 0) {
      content.wellFormed = false;
      return content;
    }
    noteCharacter(content, text, i, c);
    i += length;
    // Nothing the rest holds can change the form now, only whether it is UTF-8.
    if (content.onlyDoubleQuotedAllowed()) {
      content.wellFormed = isWellFormedUtf8(text.substr(i));
      return content;
    }
  }
  return content;
}

enum class Form { Plain, SingleQuoted, DoubleQuoted, Literal };

Form chooseForm(std::string_view text, const Content& content, ScalarPlace place) {
  if (text.empty()) return Form::DoubleQuoted;
  if (content.hasLineFeed) {
    return content.literalAllowed && place != ScalarPlace::SimpleKey ? Form::Literal
                                                                     : Form::DoubleQuoted;
  }
  if (implicitType(text) != ImplicitType::String) return Form::DoubleQuoted;
  if (content.plainAllowed) return Form::Plain;
  return content.singleQuotedAllowed ? Form::SingleQuoted : Form::DoubleQuoted;
}

// The most columns that one byte of text can take in a form, its escapes or doubled quotes
// included: \xNN for one byte is the widest.
std::size_t widestColumnsPerByte(Form form) {
  switch (form) {
    case Form::Plain:
      return 1;
    case Form::SingleQuoted:
      return 2;
    default:
      return 4;
  }
}

// Writes a text's characters, tracking the column, and folds it at the preferred width. A text
// that cannot reach the preferred width never folds, and then no column is counted.
class FoldingWriter {
 public:
  FoldingWriter(std::string& out, std::string_view text, bool fold, std::size_t column,
                std::size_t indent)
      : out_(out), text_(text), fold_(fold), column_(column), indent_(indent) {}

  bool folds() const { return fold_; }

  // Whether the space at `i` is to become a line break. A space next to another space stays
  // unless `pairsMayBreak`: only the double-quoted form can carry a broken run of spaces.
  bool breaksAt(std::size_t i, bool pairsMayBreak) const {
    return fold_ && column_ > kPreferredWidth && i > 0 && i + 1 < text_.size() &&
           text_[i - 1] != ' ' && (pairsMayBreak || text_[i + 1] != ' ');
  }

  void lineBreak() {
    out_ += '\n';
    indent();
  }

  void indent() {
    out_.append(indent_, ' ');
    column_ = indent_;
  }

  // Writes ASCII that stands in one column per byte.
  void put(std::string_view ascii) {
    out_ += ascii;
    column_ += ascii.size();
  }
  void put(char ascii) {
    out_ += ascii;
    ++column_;
  }

  // Writes the characters from `i` up to `end` unchanged and returns `end`.
  std::size_t copy(std::size_t i, std::size_t end) {
    const std::string_view run = text_.substr(i, end - i);
    out_ += run;
    if (fold_) column_ += countCharacters(run);
    return end;
  }

  // After U+2028 or U+2029: the line has ended without a line feed.
  std::size_t copySeparator(std::size_t i) {
    out_.append(text_.substr(i, 3));
    column_ = 0;
    return i + 3;
  }

 private:
  std::string& out_;
  std::string_view text_;
  bool fold_;
  std::size_t column_;
  std::size_t indent_;
};

// The next space at or after `i`, or the end of the text.
std::size_t nextSpace(std::string_view text, std::size_t i) {
  return std::min(text.find(' ', i), text.size());
}

void writePlain(FoldingWriter& writer, std::string_view text) {
  if (!writer.folds()) {
    writer.copy(0, text.size());
    return;
  }
  for (std::size_t i = writer.copy(0, nextSpace(text, 0)); i < text.size();) {
    if (writer.breaksAt(i, false)) {
      writer.lineBreak();
    } else {
      writer.put(' ');
    }
    i = writer.copy(i + 1, nextSpace(text, i + 1));
  }
}

void writeSingleQuoted(FoldingWriter& writer, std::string_view text) {
  writer.put('\'');
  bool lineEnded = false;
  for (std::size_t i = 0; i < text.size();) {
    if (isSeparatorAt(text, i)) {
      i = writer.copySeparator(i);
      lineEnded = true;
      continue;
    }
    if (lineEnded) {
      writer.indent();
      lineEnded = false;
    }
    if (text[i] == ' ') {
      if (writer.breaksAt(i, false)) {
        writer.lineBreak();
      } else {
        writer.put(' ');
      }
      ++i;
    } else if (text[i] == '\'') {
      writer.put("''");
      ++i;
    } else {
      // Up to the next byte that may need care.
      i = writer.copy(i, findFlagged(text, i + 1, kQuoteOrFold));
    }
  }
  writer.put('\'');
}

void appendHex(char* out, char32_t value, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (int i = digits - 1; i >= 0; --i) {
    out[i] = kDigits[value & 0xF];
    value >>= 4;
  }
}

// The escape sequence of a character that the double-quoted form cannot carry as it is, or an
// empty view.
std::string_view escapeFor(char32_t c, char (&buffer)[10]) {
  switch (c) {
    case 0x00:
      return "\\0";
    case 0x07:
      return "\\a";
    case 0x08:
      return "\\b";
    case 0x09:
      return "\\t";
    case 0x0A:
      return "\\n";
    case 0x0B:
      return "\\v";
    case 0x0C:
      return "\\f";
    case 0x0D:
      return "\\r";
    case 0x1B:
      return "\\e";
    case '"':
      return "\\\"";
    case '\\':
      return "\\\\";
    case 0x85:
      return "\\N";
    case 0x2028:
      return "\\L";
    case 0x2029:
      return "\\P";
    default:
      break;
  }
  if (isPrintable(c)) return {};
  buffer[0] = '\\';
  if (c <= 0xFF) {
    buffer[1] = 'x';
    appendHex(buffer + 2, c, 2);
    return {buffer, 4};
  }
  if (c <= 0xFFFF) {
    buffer[1] = 'u';
    appendHex(buffer + 2, c, 4);
    return {buffer, 6};
  }
  buffer[1] = 'U';
  appendHex(buffer + 2, c, 8);
  return {buffer, 10};
}

void writeDoubleQuoted(FoldingWriter& writer, std::string_view text) {
  writer.put('"');
  char buffer[10];
  for (std::size_t i = 0; i < text.size();) {
    if (const std::size_t end = findFlagged(text, i, kEscapeOrFold); end > i) {
      i = writer.copy(i, end);
      continue;
    }
    if (text[i] == ' ') {
      if (writer.breaksAt(i, true)) {
        writer.lineBreak();
        // A reader drops the blanks that begin a continuation line: escape the next one.
        if (text[i + 1] == ' ') writer.put('\\');
      } else {
        writer.put(' ');
      }
      ++i;
      continue;
    }
    char32_t c = 0;
    const std::size_t length = decodeSequence(text, i, c);
    const std::string_view escape = escapeFor(c, buffer);
    if (escape.empty()) {
      writer.copy(i, i + length);
    } else {
      writer.put(escape);
    }
    i += length;
  }
  writer.put('"');
}

// The next line feed, U+2028 or U+2029 at or after `i`: the line breaks a literal block writes as
// they are. Or the end of the text.
std::size_t findLiteralBreak(std::string_view text, std::size_t i) {
  for (;; ++i) {
    i = findFlagged(text, i, kLiteralBreakByte);
    if (i == text.size() || text[i] == '\n' || isSeparatorAt(text, i)) return i;
  }
}

// Returns whether the text ends with a line break, which has then ended the last line.
bool writeLiteral(std::string& out, std::string_view text, std::size_t indent) {
  const auto isBreak = [](char32_t c) { return c == '\n' || c == 0x2028 || c == 0x2029; };
  out += '|';
  if (text[0] == ' ' || isBreak(codePointAt(text, 0))) out += '2';
  const std::size_t last = lastCharacterStart(text);
  const bool endsWithBreak = isBreak(codePointAt(text, last));
  if (!endsWithBreak) {
    out += '-';
  } else if (last == 0 || isBreak(codePointAt(text, lastCharacterStart(text.substr(0, last))))) {
    out += '+';
  }
  out += '\n';
  // Line by line: a line that holds anything is indented, an empty one stays empty.
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t end = findLiteralBreak(text, i);
    if (end > i) {
      out.append(indent, ' ');
      out.append(text.substr(i, end - i));
    }
    if (end == text.size()) break;
    const std::size_t breakLength = text[end] == '\n' ? 1 : 3;
    out.append(text.substr(end, breakLength));
    i = end + breakLength;
  }
  return endsWithBreak;
}

bool writeBinary(std::string& out, std::string_view bytes, std::size_t indent) {
  out += kBinaryTag;
  out += ' ';
  if (base64Length(bytes.size()) < kBase64LineWidth) {
    appendBase64(out, bytes);
    return false;
  }
  std::string encoded;
  appendBase64(encoded, bytes);
  out += "|\n";
  for (std::size_t i = 0; i < encoded.size(); i += kBase64LineWidth) {
    out.append(indent, ' ');
    out.append(std::string_view(encoded).substr(i, kBase64LineWidth));
    out += '\n';
  }
  return true;
}

}  // namespace

bool isSimpleKey(std::string_view key) {
  if (key.size() > kLongestSimpleKey) return false;
  if (findLineBreak(key, 0) != key.size()) return false;
  if (!isWellFormedUtf8(key)) {
    const std::size_t encoded = base64Length(key.size());
    return encoded < kBase64LineWidth && encoded + kBinaryTag.size() <= kLongestSimpleKey;
  }
  return true;
}

bool writeScalar(std::string& out, std::string_view text, ScalarPlace place, std::size_t column,
                 std::size_t indent, bool foldPlain) {
  const Content content = analyze(text);
  if (!content.wellFormed) return writeBinary(out, text, indent);
  const Form form = chooseForm(text, content, place);
  if (form == Form::Literal) return writeLiteral(out, text, indent);
  // The opening quote, then each byte at its widest.
  const bool mayFold = place != ScalarPlace::SimpleKey && (foldPlain || form != Form::Plain) &&
                       column + 1 + text.size() * widestColumnsPerByte(form) > kPreferredWidth;
  FoldingWriter writer(out, text, mayFold, column, indent);
  switch (form) {
    case Form::Plain:
      writePlain(writer, text);
      break;
    case Form::SingleQuoted:
      writeSingleQuoted(writer, text);
      break;
    default:
      writeDoubleQuoted(writer, text);
      break;
  }
  return false;
}

}  // namespace recompose
