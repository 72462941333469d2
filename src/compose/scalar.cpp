#include "compose/scalar.h"

#include <algorithm>

#include "compose/base64.h"
#include "compose/implicit_type.h"
#include "compose/utf8.h"

namespace recompose {
namespace {

constexpr std::size_t kBase64LineWidth = 70;
constexpr std::string_view kBinaryTag = "!!binary";

bool isLineBreak(char32_t c) {
  return c == '\n' || c == '\r' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isPrintable(char32_t c) {
  return c == '\n' || (c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD && c != 0xFEFF);
}

bool isBlank(char32_t c) {
  return c == ' ' || c == '\t';
}

bool isLeadingIndicator(char c) {
  return std::string_view("#,[]{}&*!|>'\"%@`").find(c) != std::string_view::npos;
}

// U+2028 or U+2029, the two line breaks that single-quoted and literal forms write unchanged.
bool isSeparatorAt(std::string_view text, std::size_t i) {
  return text.size() - i >= 3 && text[i] == '\xE2' && text[i + 1] == '\x80' &&
         (text[i + 2] == '\xA8' || text[i + 2] == '\xA9');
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

// Which forms the characters of a non-empty, well-formed text allow.
struct Content {
  bool hasLineFeed = false;
  bool plainAllowed = true;
  bool singleQuotedAllowed = true;
  bool blockAllowed = true;
};

Content analyze(std::string_view text) {
  Content content;
  const auto followedByBlankOrEnd = [&](std::size_t next) {
    return next == text.size() || isBlank(static_cast<unsigned char>(text[next]));
  };
  if (text.starts_with("---") || text.starts_with("...") || isLeadingIndicator(text[0]) ||
      ((text[0] == '-' || text[0] == '?' || text[0] == ':') && followedByBlankOrEnd(1)) ||
      text[0] == ' ' || text.back() == ' ') {
    content.plainAllowed = false;
  }
  if (text.back() == ' ') content.blockAllowed = false;
  char32_t previous = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte > ' ' && byte < 0x7F && byte != ':' && byte != '#') {
      // Most characters: printable ASCII that no rule looks at.
      previous = byte;
      ++i;
      continue;
    }
    const char32_t c = decodeUtf8(text, i);  // well-formed: never U+FFFD for a bad byte
    if (!isPrintable(c)) {
      content.plainAllowed = content.singleQuotedAllowed = content.blockAllowed = false;
    }
    if (isLineBreak(c)) {
      content.plainAllowed = false;
      content.hasLineFeed = content.hasLineFeed || c == '\n';
      if (previous == ' ') content.singleQuotedAllowed = content.blockAllowed = false;
    }
    if (c == ' ' && isLineBreak(previous)) content.singleQuotedAllowed = false;
    if ((c == ':' && followedByBlankOrEnd(i)) || (c == '#' && isBlank(previous))) {
      content.plainAllowed = false;
    }
    previous = c;
  }
  return content;
}

enum class Form { Plain, SingleQuoted, DoubleQuoted, Literal };

Form chooseForm(std::string_view text, ScalarPlace place) {
  if (text.empty()) return Form::DoubleQuoted;
  const Content content = analyze(text);
  if (content.hasLineFeed) {
    return content.blockAllowed && place != ScalarPlace::SimpleKey ? Form::Literal
                                                                   : Form::DoubleQuoted;
  }
  if (implicitType(text) != ImplicitType::String || isBase60(text)) return Form::DoubleQuoted;
  if (content.plainAllowed) return Form::Plain;
  return content.singleQuotedAllowed ? Form::SingleQuoted : Form::DoubleQuoted;
}

// Writes a text's characters, tracking the column, and folds it at the preferred width.
class FoldingWriter {
 public:
  FoldingWriter(std::string& out, std::string_view text, bool fold, std::size_t column,
                std::size_t indent)
      : out_(out), text_(text), fold_(fold), column_(column), indent_(indent) {}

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
    column_ += countCharacters(run);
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
      // Up to the next byte that may need care; U+2028 and U+2029 begin with E2.
      std::size_t end = i + 1;
      while (end < text.size() && text[end] != ' ' && text[end] != '\'' && text[end] != '\xE2') {
        ++end;
      }
      i = writer.copy(i, end);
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
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte > 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
      writer.put(text[i]);
      ++i;
      continue;
    }
    const std::string_view escape = escapeFor(codePointAt(text, i), buffer);
    if (escape.empty()) {
      i = writer.copy(i, i + sequenceLength(text[i]));
    } else {
      writer.put(escape);
      i += sequenceLength(text[i]);
    }
  }
  writer.put('"');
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
  bool lineStart = true;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = sequenceLength(text[i]);
    if (text[i] == '\n') {
      out += '\n';
      lineStart = true;
    } else if (isSeparatorAt(text, i)) {
      out.append(text.substr(i, length));
      lineStart = true;
    } else {
      if (lineStart) out.append(indent, ' ');
      lineStart = false;
      out.append(text.substr(i, length));
    }
    i += length;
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
  for (std::size_t i = 0; i < key.size();) {
    if (isLineBreak(decodeUtf8(key, i))) return false;
  }
  if (!isWellFormedUtf8(key)) {
    const std::size_t encoded = base64Length(key.size());
    return encoded < kBase64LineWidth && encoded + kBinaryTag.size() <= kLongestSimpleKey;
  }
  return key.size() <= kLongestSimpleKey;
}

bool writeScalar(std::string& out, std::string_view text, ScalarPlace place, std::size_t column,
                 std::size_t indent) {
  if (!isWellFormedUtf8(text)) return writeBinary(out, text, indent);
  const Form form = chooseForm(text, place);
  if (form == Form::Literal) return writeLiteral(out, text, indent);
  FoldingWriter writer(out, text, place != ScalarPlace::SimpleKey, column, indent);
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
