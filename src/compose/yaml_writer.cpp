#include "compose/yaml_writer.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <utility>
#include <variant>
#include <vector>

#include "compose/key_order.h"
#include "compose/scalar.h"
#include "base/utf8.h"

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
std::size_t estimateSize(const YamlMapping& mapping, std::size_t indent) {
  std::size_t size = 0;
  for (const YamlEntry& entry : mapping) {
    size += indent + entry.key.size() + 4;
    if (const auto* text = std::get_if<YamlText>(&entry.value.value)) {
      size += text->size() + 1;
    } else if (const auto* list = std::get_if<YamlList>(&entry.value.value)) {
      for (const std::string_view item : *list)
        size += indent + item.size() + 4;
    } else {
      size += estimateSize(std::get<YamlMapping>(entry.value.value), indent + kIndentStep);
    }
  }
  return size + size / 8;
}

// Block layout: one entry or item per line, keys in natural order, lists in their key's column.
class Layout {
 public:
  explicit Layout(std::string& out) : out_(out) {}

  // With `onCurrentLine`, the first entry continues the line of an explicit key's ":".
  void mapping(const YamlMapping& mapping, std::size_t indent, bool onCurrentLine) {
    std::vector<const YamlEntry*> entries;
    entries.reserve(mapping.size());
    for (const YamlEntry& entry : mapping)
      entries.push_back(&entry);
    sortByKey(entries);
    for (const YamlEntry* entry : entries) {
      if (!onCurrentLine) startLine(indent);
      onCurrentLine = false;
      write(*entry, indent);
    }
  }

  void finish() {
    if (lineOpen_) out_ += '\n';
  }

 private:
  void list(const YamlList& items, std::size_t indent, bool onCurrentLine) {
    for (const std::string_view item : items) {
      if (!onCurrentLine) startLine(indent);
      onCurrentLine = false;
      out_ += "- ";
      text(item, ScalarPlace::ListItem, indent + kIndentStep, indent + kIndentStep);
    }
  }

  void write(const YamlEntry& entry, std::size_t indent) {
    const std::size_t inner = indent + kIndentStep;
    const auto& value = entry.value.value;
    if (isSimpleKey(entry.key)) {
      const std::size_t keyStart = out_.size();
      text(entry.key, ScalarPlace::SimpleKey, indent, inner);
      const std::size_t valueColumn =
          indent + countCharacters(std::string_view(out_).substr(keyStart)) + 2;
      out_ += ':';
      if (const auto* text = std::get_if<YamlText>(&value)) {
        out_ += ' ';
        this->text(*text, ScalarPlace::MappingValue, valueColumn, inner);
      } else if (const auto* list = std::get_if<YamlList>(&value)) {
        if (list->empty()) {
          out_ += " []";
        } else {
          this->list(*list, indent, false);
        }
      } else if (const auto& mapping = std::get<YamlMapping>(value); mapping.empty()) {
        out_ += " {}";
      } else {
        this->mapping(mapping, inner, false);
      }
      return;
    }
    out_ += "? ";
    text(entry.key, ScalarPlace::ExplicitKey, inner, inner);
    startLine(indent);
    out_ += ':';
    if (const auto* text = std::get_if<YamlText>(&value)) {
      out_ += ' ';
      this->text(*text, ScalarPlace::MappingValue, inner, inner);
    } else if (const auto* list = std::get_if<YamlList>(&value)) {
      out_ += list->empty() ? " []" : " ";
      this->list(*list, inner, true);
    } else {
      const auto& mapping = std::get<YamlMapping>(value);
      out_ += mapping.empty() ? " {}" : " ";
      this->mapping(mapping, inner, true);
    }
  }

  void startLine(std::size_t indent) {
    if (lineOpen_) out_ += '\n';
    out_.append(indent, ' ');
    lineOpen_ = true;
  }

  void text(std::string_view text, ScalarPlace place, std::size_t column, std::size_t indent) {
    lineOpen_ = !writeScalar(out_, text, place, column, indent);
  }

  std::string& out_;
  bool lineOpen_ = false;  // the last line still needs its line feed
};

}  // namespace

Result<std::string> writeYaml(const YamlMapping& root) {
  try {
    std::string out;
    if (root.empty()) {
      out = "{}\n";
      return out;
    }
    out.reserve(estimateSize(root, 0));
    Layout layout(out);
    layout.mapping(root, 0, false);
    layout.finish();
    return out;
  } catch (const std::bad_alloc&) {
    return Error{"out of memory"};
  }
}

}  // namespace recompose
