// SPDX-License-Identifier: Apache-2.0
#include "yaml/yaml_writer.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/utf8.h"
#include "yaml/implicit_type.h"
#include "yaml/key_order.h"
#include "yaml/scalar.h"

namespace recompose {
namespace {

constexpr std::size_t kIndentStep = 2;

// A merge sort rather than std::sort: the natural key order is not a strict weak ordering for
// every set of keys, and std::sort may then run past the ends of the range. A merge compares only
// the heads of two bounded runs, so no comparison result can take it out of bounds; it is stable
// and O(n log n) as well.
void sortByKey(std::vector<const YamlEntry*>& entries) {
  const std::size_t count = entries.size();
  std::vector<const YamlEntry*> buffer(count);
  std::vector<const YamlEntry*>* from = &entries;
  std::vector<const YamlEntry*>* to = &buffer;
  for (std::size_t width = 1; width < count; width *= 2) {
    for (std::size_t low = 0; low < count; low += 2 * width) {
      const std::size_t middle = std::min(low + width, count);
      const std::size_t high = std::min(low + 2 * width, count);
      std::size_t left = low;
      std::size_t right = middle;
      std::size_t out = low;
      while (left < middle && right < high) {
        // Take from the right only when strictly less: equal keys keep their order.
        const bool takeRight = naturalKeyLess((*from)[right]->key, (*from)[left]->key);
        (*to)[out++] = takeRight ? (*from)[right++] : (*from)[left++];
      }
      while (left < middle)
        (*to)[out++] = (*from)[left++];
      while (right < high)
        (*to)[out++] = (*from)[right++];
    }
    std::swap(from, to);
  }
  if (from != &entries) entries.swap(buffer);
}

// A rough size of the output, so that it is built without repeated reallocation.
std::size_t estimateSize(const YamlNode& node, std::size_t indent);

std::size_t estimateSize(const YamlMapping& mapping, std::size_t indent) {
  std::size_t size = 0;
  for (const YamlEntry& entry : mapping)
    size += indent + entry.key.size() + 4 + estimateSize(entry.value, indent + kIndentStep);
  return size + size / 8;
}

std::size_t estimateSize(const YamlNode& node, std::size_t indent) {
  if (const auto* text = std::get_if<YamlText>(&node.value)) return text->size() + 1;
  if (const auto* list = std::get_if<YamlList>(&node.value)) {
    std::size_t size = 0;
    for (const std::string_view item : *list)
      size += indent + item.size() + 4;
    return size;
  }
  if (const auto* mapping = std::get_if<YamlMapping>(&node.value))
    return estimateSize(*mapping, indent);
  if (const auto* sequence = std::get_if<YamlSequence>(&node.value)) {
    std::size_t size = 0;
    for (const YamlNode& item : *sequence)
      size += indent + 4 + estimateSize(item, indent + kIndentStep);
    return size;
  }
  if (const auto* number = std::get_if<YamlNumber>(&node.value)) return number->text.size() + 3;
  return 21;
}

// Whether a number's text stands plain: a decimal that YAML 1.1 and 1.2 readers both take as the
// same number. Octal, hexadecimal, base-60 and underscore forms differ between them, and a
// 1.1 reader takes an exponent only after a fraction and with its sign.
bool isPlainNumber(std::string_view text) {
  std::size_t pos = 0;
  auto digits = [&] {
    const std::size_t start = pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')
      ++pos;
    return pos - start;
  };
  if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) ++pos;
  const std::size_t integerStart = pos;
  const std::size_t integerDigits = digits();
  if (integerDigits == 0 || (integerDigits > 1 && text[integerStart] == '0')) return false;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    if (digits() == 0) return false;
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
      ++pos;
      if (pos == text.size() || (text[pos] != '-' && text[pos] != '+')) return false;
      ++pos;
      if (digits() == 0) return false;
    }
  }
  if (pos != text.size()) return false;
  const ImplicitType type = implicitType(text);  // refuses a float that overflows
  return type == ImplicitType::Int || type == ImplicitType::Float;
}

// Block layout: one entry or item per line, keys in natural order, lists in their key's column.
class Layout {
 public:
  Layout(std::string& out, YamlStyle style) : out_(out), style_(style) {}

  // With `onCurrentLine`, the first entry continues the line of an explicit key's ":".
  void writeMapping(const YamlMapping& mapping, std::size_t indent, bool onCurrentLine) {
    std::vector<const YamlEntry*> entries;
    entries.reserve(mapping.size());
    for (const YamlEntry& entry : mapping)
      entries.push_back(&entry);
    sortByKey(entries);
    for (const YamlEntry* entry : entries) {
      if (!onCurrentLine) startLine(indent);
      onCurrentLine = false;
      writeEntry(*entry, indent);
    }
  }

  void finish() {
    if (lineOpen_) out_ += '\n';
  }

 private:
  void writeList(const YamlList& items, std::size_t indent, bool onCurrentLine) {
    for (const std::string_view item : items) {
      if (!onCurrentLine) startLine(indent);
      onCurrentLine = false;
      out_ += "- ";
      writeText(item, ScalarPlace::ListItem, indent + kIndentStep, indent + kIndentStep);
    }
  }

  // An item that is a mapping or a list begins on its "-" line, its further entries or items in
  // the column of its first.
  void writeSequence(const YamlSequence& items, std::size_t indent, bool onCurrentLine) {
    const std::size_t inner = indent + kIndentStep;
    for (const YamlNode& item : items) {
      if (!onCurrentLine) startLine(indent);
      onCurrentLine = false;
      out_ += '-';
      if (const auto* text = std::get_if<YamlText>(&item.value)) {
        out_ += ' ';
        writeText(*text, ScalarPlace::ListItem, inner, inner);
      } else {
        writeValue(item, inner, inner, inner, true);
      }
    }
  }

  // A simple key and its value share the line; an explicit key has a line of its own, and its
  // value begins on the next, after ":".
  void writeEntry(const YamlEntry& entry, std::size_t indent) {
    const std::size_t inner = indent + kIndentStep;
    if (isSimpleKey(entry.key)) {
      const std::size_t keyStart = out_.size();
      writeText(entry.key, ScalarPlace::SimpleKey, indent, inner);
      const std::size_t valueColumn =
          indent + countCharacters(std::string_view(out_).substr(keyStart)) + 2;
      out_ += ':';
      // A list stands in its key's column, a mapping one step in, both from the next line.
      writeValue(entry.value, valueColumn, inner, indent, false);
      return;
    }
    out_ += "? ";
    writeText(entry.key, ScalarPlace::ExplicitKey, inner, inner);
    startLine(indent);
    out_ += ':';
    writeValue(entry.value, inner, inner, inner, true);
  }

  // The value after its key's ":" (or a list item's "-"), a text starting at `column`. A list or
  // a mapping that is not empty begins on the line of the ":" when `onCurrentLine`.
  void writeValue(const YamlNode& node, std::size_t column, std::size_t indent,
                  std::size_t listIndent, bool onCurrentLine) {
    const std::string_view separator = onCurrentLine ? " " : "";
    if (const auto* text = std::get_if<YamlText>(&node.value)) {
      out_ += ' ';
      writeText(*text, ScalarPlace::MappingValue, column, indent);
    } else if (const auto* list = std::get_if<YamlList>(&node.value)) {
      out_ += list->empty() ? " []" : separator;
      writeList(*list, listIndent, onCurrentLine);
    } else if (const auto* mapping = std::get_if<YamlMapping>(&node.value)) {
      out_ += mapping->empty() ? " {}" : separator;
      writeMapping(*mapping, indent, onCurrentLine);
    } else if (const auto* sequence = std::get_if<YamlSequence>(&node.value)) {
      out_ += sequence->empty() ? " []" : separator;
      writeSequence(*sequence, listIndent, onCurrentLine);
    } else if (const auto* integer = std::get_if<YamlInt>(&node.value)) {
      out_ += ' ';
      out_ += std::to_string(integer->value);
    } else if (const auto* boolean = std::get_if<YamlBool>(&node.value)) {
      out_ += boolean->value ? " true" : " false";
    } else {
      const std::string_view number = std::get<YamlNumber>(node.value).text;
      out_ += ' ';
      if (isPlainNumber(number)) {
        out_ += number;
      } else {
        writeText(number, ScalarPlace::MappingValue, column, indent);
      }
    }
  }

  void startLine(std::size_t indent) {
    if (lineOpen_) out_ += '\n';
    out_.append(indent, ' ');
    lineOpen_ = true;
  }

  void writeText(std::string_view text, ScalarPlace place, std::size_t column, std::size_t indent) {
    lineOpen_ = !writeScalar(out_, text, place, column, indent, style_.foldPlain);
  }

  std::string& out_;
  YamlStyle style_;
  bool lineOpen_ = false;  // the last line still needs its line feed
};

}  // namespace

Result<std::string> writeYaml(const YamlMapping& root, YamlStyle style) {
  try {
    std::string out;
    if (root.empty()) {
      out = "{}\n";
      return out;
    }
    out.reserve(estimateSize(root, 0));
    Layout layout(out, style);
    layout.writeMapping(root, 0, false);
    layout.finish();
    return out;
  } catch (const std::bad_alloc&) {
    return Error{"out of memory"};
  }
}

}  // namespace recompose
