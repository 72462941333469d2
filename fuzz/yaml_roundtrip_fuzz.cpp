// SPDX-License-Identifier: Apache-2.0
// Fuzzes the YAML writer by reading its output back with libyaml's parser: every text must come
// back as the same bytes (Base64-decoded under !!binary, which only texts that are not UTF-8 take),
// integers and booleans plain as themselves, a number as its text, standing plain only where a
// YAML 1.1 and a YAML 1.2 reader both read it as the same decimal (or both as a text), and plain
// wherever it is a decimal in the one form that every reader takes alike; the structure must
// match, and the keys of every mapping must stand in natural key order.

#include <fuzzer/FuzzedDataProvider.h>
#include <yaml.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "yaml/key_order.h"
#include "yaml/yaml_writer.h"

namespace {

using recompose::naturalKeyLess;
using recompose::YamlEntry;
using recompose::YamlList;
using recompose::YamlMapping;
using recompose::YamlNode;
using recompose::YamlSequence;

struct TreeEntry;

// The tree as the fuzzer made it, owning its texts.
struct Tree {
  enum Kind { kText, kList, kInt, kBool, kNumber, kMapping, kSequence } kind = kMapping;
  std::string text;  // a number's too
  std::vector<std::string> list;
  std::vector<TreeEntry> mapping;
  std::vector<Tree> sequence;
  std::int64_t integer = 0;
  bool boolean = false;
};

struct TreeEntry {
  std::string key;
  Tree value;
};

constexpr std::size_t kMaxTextLength = 300;

Tree makeMapping(FuzzedDataProvider& input, int depth);

Tree makeNode(FuzzedDataProvider& input, int depth) {
  Tree node;
  node.kind = static_cast<Tree::Kind>(
      input.ConsumeIntegralInRange<int>(0, depth < 3 ? Tree::kSequence : Tree::kNumber));
  if (node.kind == Tree::kText || node.kind == Tree::kNumber) {
    node.text = input.ConsumeRandomLengthString(kMaxTextLength);
  } else if (node.kind == Tree::kList) {
    for (int items = input.ConsumeIntegralInRange(0, 4); items > 0; --items)
      node.list.push_back(input.ConsumeRandomLengthString(kMaxTextLength));
  } else if (node.kind == Tree::kInt) {
    node.integer = input.ConsumeIntegral<std::int64_t>();
  } else if (node.kind == Tree::kBool) {
    node.boolean = input.ConsumeBool();
  } else if (node.kind == Tree::kMapping) {
    node = makeMapping(input, depth + 1);
  } else {
    for (int items = input.ConsumeIntegralInRange(0, 4); items > 0; --items)
      node.sequence.push_back(makeNode(input, depth + 1));
  }
  return node;
}

Tree makeMapping(FuzzedDataProvider& input, int depth) {
  Tree tree;
  std::set<std::string> keys;
  for (int n = input.ConsumeIntegralInRange(0, 8); n > 0 && input.remaining_bytes() > 0; --n) {
    std::string key = input.ConsumeRandomLengthString(kMaxTextLength);
    if (!keys.insert(key).second) continue;
    Tree value = makeNode(input, depth);
    tree.mapping.push_back(TreeEntry{std::move(key), std::move(value)});
  }
  return tree;
}

YamlNode viewOf(const Tree& tree) {
  switch (tree.kind) {
    case Tree::kText:
      return YamlNode{recompose::YamlText(tree.text)};
    case Tree::kList:
      return YamlNode{YamlList(tree.list)};
    case Tree::kInt:
      return YamlNode{recompose::YamlInt{tree.integer}};
    case Tree::kBool:
      return YamlNode{recompose::YamlBool{tree.boolean}};
    case Tree::kNumber:
      return YamlNode{recompose::YamlNumber{tree.text}};
    case Tree::kSequence: {
      YamlSequence sequence;
      for (const Tree& item : tree.sequence)
        sequence.push_back(viewOf(item));
      return YamlNode{std::move(sequence)};
    }
    case Tree::kMapping:
      break;
  }
  YamlMapping mapping;
  for (const auto& [key, value] : tree.mapping)
    mapping.push_back(YamlEntry{key, viewOf(value)});
  return YamlNode{std::move(mapping)};
}

// How a reader resolves a plain scalar that may be a number, by its schema's regular expressions,
// apart from the writer's own scanner: a text, a decimal (a number that every reader of either
// version takes as the value its digits say), or a number in another form (octal, hexadecimal,
// base 60, with "_", infinite, not a number), which readers of the other version read otherwise.
enum class Read { kText, kDecimal, kOther };

bool finite(const std::string& decimal) {
  return std::isfinite(std::strtod(decimal.c_str(), nullptr));
}

// YAML 1.1's int and float types, as PyYAML's resolver has them; the integers are exact.
Read readYaml11(const std::string& text) {
  static const std::regex kDecimalInt("[-+]?(0|[1-9][0-9_]*)");
  static const std::regex kDecimalFloat(
      "[-+]?[0-9][0-9_]*\\.[0-9_]*([eE][-+][0-9]+)?|\\.[0-9_]+([eE][-+][0-9]+)?");
  static const std::regex kOther(
      "[-+]?0b[0-1_]+|[-+]?0[0-7_]+|[-+]?0x[0-9a-fA-F_]+|[-+]?[1-9][0-9_]*(:[0-5]?[0-9])+|"
      "[-+]?[0-9][0-9_]*(:[0-5]?[0-9])+\\.[0-9_]*|[-+]?\\.(inf|Inf|INF)|\\.(nan|NaN|NAN)");
  const bool underscore = text.find('_') != std::string::npos;
  if (std::regex_match(text, kDecimalInt)) return underscore ? Read::kOther : Read::kDecimal;
  if (std::regex_match(text, kDecimalFloat)) {
    return underscore || !finite(text) ? Read::kOther : Read::kDecimal;
  }
  return std::regex_match(text, kOther) ? Read::kOther : Read::kText;
}

// YAML 1.2's core schema. A decimal beyond a double's range stays a text, as in Go's YAML reader,
// which compose uses.
Read readYaml12(const std::string& text) {
  static const std::regex kDecimal(
      "[-+]?[0-9]+|[-+]?(\\.[0-9]+|[0-9]+(\\.[0-9]*)?)([eE][-+]?[0-9]+)?");
  static const std::regex kOther("0o[0-7]+|0x[0-9a-fA-F]+|[-+]?\\.(inf|Inf|INF)|\\.(nan|NaN|NAN)");
  if (std::regex_match(text, kDecimal)) return finite(text) ? Read::kDecimal : Read::kText;
  return std::regex_match(text, kOther) ? Read::kOther : Read::kText;
}

// The one form of a decimal that both versions' readers take alike, in range: no sign but "-" or
// "+", no leading zero, no "_", a fraction with digits on both sides of the point, an exponent
// only after a fraction and with its sign.
bool isCanonicalDecimal(const std::string& text) {
  static const std::regex kCanonical("[-+]?(0|[1-9][0-9]*)(\\.[0-9]+([eE][-+][0-9]+)?)?");
  return std::regex_match(text, kCanonical) && finite(text);
}

std::optional<std::string> base64Decode(std::string_view encoded) {
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string clean;
  for (char c : encoded) {
    if (c != '\n') clean += c;
  }
  if (clean.size() % 4 != 0) return std::nullopt;
  std::string bytes;
  for (std::size_t i = 0; i < clean.size(); i += 4) {
    unsigned group = 0;
    int fill = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      char c = clean[i + k];
      std::size_t digit = kAlphabet.find(c);
      if (c == '=' && i + 4 == clean.size() && k >= 2 && (k == 3 || clean[i + 3] == '=')) {
        ++fill;
        digit = 0;
      } else if (digit == std::string_view::npos || fill > 0) {
        return std::nullopt;
      }
      group = group << 6 | static_cast<unsigned>(digit);
    }
    bytes += static_cast<char>(group >> 16);
    if (fill < 2) bytes += static_cast<char>(group >> 8 & 0xFF);
    if (fill < 1) bytes += static_cast<char>(group & 0xFF);
  }
  return bytes;
}

// The parser's events, one at a time, each one checked before the next is read.
class Reader {
 public:
  explicit Reader(const std::string& yaml) : yaml_(yaml) {
    yaml_parser_initialize(&parser_);
    yaml_parser_set_input_string(&parser_, reinterpret_cast<const unsigned char*>(yaml.data()),
                                 yaml.size());
  }
  ~Reader() {
    if (hasEvent_) yaml_event_delete(&event_);
    yaml_parser_delete(&parser_);
  }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  yaml_event_type_t next() {
    if (hasEvent_) yaml_event_delete(&event_);
    hasEvent_ = yaml_parser_parse(&parser_, &event_) == 1;
    if (!hasEvent_) {
      std::fprintf(stderr, "libyaml: %s at offset %zu\n", parser_.problem ? parser_.problem : "?",
                   parser_.problem_mark.index);
      fail("the output reads back as YAML");
    }
    return event_.type;
  }

  // The current scalar event standing plain, as written.
  std::optional<std::string> plain() const {
    if (event_.type != YAML_SCALAR_EVENT || event_.data.scalar.style != YAML_PLAIN_SCALAR_STYLE ||
        event_.data.scalar.tag != nullptr)
      return std::nullopt;
    return std::string(reinterpret_cast<const char*>(event_.data.scalar.value),
                       event_.data.scalar.length);
  }

  // The text of the current scalar event, its Base64 decoded.
  std::string scalar() {
    check(event_.type == YAML_SCALAR_EVENT, "a text reads back as a scalar");
    std::string value(reinterpret_cast<const char*>(event_.data.scalar.value),
                      event_.data.scalar.length);
    const char* tag = reinterpret_cast<const char*>(event_.data.scalar.tag);
    if (tag == nullptr) {
      check(fuzz::isValidUtf8(value), "a scalar without a tag is UTF-8");
      check(event_.data.scalar.style != YAML_PLAIN_SCALAR_STYLE || !reserved(value),
            "no plain scalar reads back as another type");
      return value;
    }
    check(std::string_view(tag) == "tag:yaml.org,2002:binary", "the only tag is !!binary");
    std::optional<std::string> bytes = base64Decode(value);
    check(bytes.has_value(), "!!binary holds Base64");
    check(!fuzz::isValidUtf8(*bytes), "only a text that is not UTF-8 is written as !!binary");
    return *bytes;
  }

  void fail(const char* what) {
    std::fprintf(stderr, "--- written:\n%s\n---\n", yaml_.c_str());
    fuzz::fail(what);
  }
  void check(bool condition, const char* what) {
    if (!condition) fail(what);
  }

 private:
  static bool reserved(std::string_view text) {
    static const std::set<std::string_view> kWords = {
        "y",    "Y",    "yes",  "Yes",   "YES",   "true",  "True",  "TRUE",  "on",    "On",
        "ON",   "n",    "N",    "no",    "No",    "NO",    "false", "False", "FALSE", "off",
        "Off",  "OFF",  "",     "~",     "null",  "Null",  "NULL",  ".nan",  ".NaN",  ".NAN",
        ".inf", ".Inf", ".INF", "+.inf", "+.Inf", "+.INF", "-.inf", "-.Inf", "-.INF", "<<"};
    bool decimal =
        !text.empty() && text.size() < 19 &&
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    return kWords.contains(text) || decimal;
  }

  const std::string& yaml_;
  yaml_parser_t parser_;
  yaml_event_t event_;
  bool hasEvent_ = false;
};

// Whether naturalKeyLess orders `keys` consistently (a strict weak ordering on them).
bool consistentOrder(const std::vector<std::string>& keys) {
  auto less = [](const std::string& a, const std::string& b) { return naturalKeyLess(a, b); };
  auto equivalent = [&](const std::string& a, const std::string& b) {
    return !less(a, b) && !less(b, a);
  };
  for (const auto& a : keys) {
    if (less(a, a)) return false;
    for (const auto& b : keys) {
      for (const auto& c : keys) {
        if (less(a, b) && less(b, c) && !less(a, c)) return false;
        if (equivalent(a, b) && equivalent(b, c) && !equivalent(a, c)) return false;
      }
    }
  }
  return true;
}

void readMapping(Reader& reader, const Tree& expected);

void readValue(Reader& reader, const Tree& expected) {
  yaml_event_type_t type = reader.next();
  if (expected.kind == Tree::kText) {
    reader.check(reader.scalar() == expected.text, "a text comes back as the same bytes");
  } else if (expected.kind == Tree::kInt) {
    reader.check(reader.plain() == std::to_string(expected.integer), "an integer stands plain");
  } else if (expected.kind == Tree::kBool) {
    reader.check(reader.plain() == (expected.boolean ? "true" : "false"), "a boolean stands plain");
  } else if (expected.kind == Tree::kNumber) {
    // A plain scalar's bytes as they stand: scalar() would refuse a plain one that reads as a
    // number, which is what a number may be.
    const std::optional<std::string> standing = reader.plain();
    const bool plain = standing.has_value();
    reader.check((plain ? *standing : reader.scalar()) == expected.text,
                 "a number comes back as its text");
    if (plain) {
      // A form that one version reads as another kind of number (octal, base 60, with "_", out
      // of range) is the text rules' matter (implicit_type.h), which bind the writer to one
      // reader's choices.
      reader.check((readYaml11(expected.text) == Read::kDecimal) ==
                       (readYaml12(expected.text) == Read::kDecimal),
                   "a number stands plain only where both versions read it as the same decimal, "
                   "or neither as one");
    }
    reader.check(plain || !isCanonicalDecimal(expected.text),
                 "a decimal in the form that every reader takes alike stands plain");
  } else if (expected.kind == Tree::kSequence) {
    reader.check(type == YAML_SEQUENCE_START_EVENT, "a sequence reads back as a sequence");
    for (const Tree& item : expected.sequence)
      readValue(reader, item);
    reader.check(reader.next() == YAML_SEQUENCE_END_EVENT, "a sequence has no more items");
  } else if (expected.kind == Tree::kList) {
    reader.check(type == YAML_SEQUENCE_START_EVENT, "a list reads back as a sequence");
    for (const std::string& item : expected.list) {
      reader.next();
      reader.check(reader.scalar() == item, "a list item comes back as the same bytes");
    }
    reader.check(reader.next() == YAML_SEQUENCE_END_EVENT, "a list has no more items");
  } else {
    reader.check(type == YAML_MAPPING_START_EVENT, "a mapping reads back as a mapping");
    readMapping(reader, expected);
  }
}

void readMapping(Reader& reader, const Tree& expected) {
  std::map<std::string, const Tree*> unread;
  for (const auto& [key, value] : expected.mapping)
    unread.emplace(key, &value);
  std::vector<std::string> order;
  while (reader.next() != YAML_MAPPING_END_EVENT) {
    std::string key = reader.scalar();
    auto entry = unread.find(key);
    reader.check(entry != unread.end(), "every key comes back once, as the same bytes");
    const Tree* value = entry->second;
    unread.erase(entry);
    readValue(reader, *value);
    order.push_back(std::move(key));
  }
  reader.check(unread.empty(), "no entry is lost");
  for (std::size_t i = 0; i < order.size(); ++i) {
    for (std::size_t j = i + 1; j < order.size(); ++j) {
      if (naturalKeyLess(order[j], order[i]) && consistentOrder(order)) {
        reader.fail("keys stand in natural key order");
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  Tree tree = makeMapping(input, 0);
  recompose::Result<std::string> written =
      recompose::writeYaml(std::get<YamlMapping>(viewOf(tree).value));
  fuzz::check(written.ok(), "a tree of texts is always written");
  const std::string& yaml = written.value();

  Reader reader(yaml);
  reader.check(fuzz::isValidUtf8(yaml) && !yaml.starts_with("\xEF\xBB\xBF"),
               "the file is UTF-8 without a byte-order mark");
  reader.check(yaml.find('\r') == std::string::npos, "line feeds alone end lines");
  reader.check(yaml.ends_with('\n') && yaml.find(" \n") == std::string::npos,
               "every line ends with a line feed and no blank before it");
  reader.check(reader.next() == YAML_STREAM_START_EVENT, "a stream");
  reader.check(reader.next() == YAML_DOCUMENT_START_EVENT, "one document");
  reader.check(!yaml.starts_with("---") && !yaml.starts_with("%"), "no marker or directive");
  readValue(reader, tree);
  reader.check(reader.next() == YAML_DOCUMENT_END_EVENT && reader.next() == YAML_STREAM_END_EVENT,
               "nothing after the document");
  return 0;
}
