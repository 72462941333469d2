// SPDX-License-Identifier: Apache-2.0
#include "inventory/json_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace recompose::json_fields {

namespace {

using Json = nlohmann::json;

// Deeper than any inspection nests; deeper text is left to the library, which keeps no stack of
// calls for it.
constexpr std::size_t kMaxDepth = 64;

// The bytes that stand for themselves inside a string: printable ASCII but the quote and the
// backslash. Control characters are not JSON; the bytes above ASCII are checked as UTF-8.
constexpr std::array<bool, 256> kPlain = [] {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 0x80; ++c)
    plain[c] = c != '"' && c != '\\';
  return plain;
}();

constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHighs = 0x8080808080808080u;

// The high bit of each of the 8 bytes of `word` that is not plain (above). It may also be set for a
// plain byte above one that is not, never for one below: the lowest bit set is the first byte that
// is not plain.
std::uint64_t notPlain(std::uint64_t word) {
  const auto below = [](std::uint64_t w, std::uint64_t n) { return (w - kOnes * n) & ~w & kHighs; };
  return (word & kHighs) | below(word, 0x20) | below(word ^ (kOnes * '"'), 1) |
         below(word ^ (kOnes * '\\'), 1);
}

bool isBlank(char c) {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// The length of the well-formed UTF-8 sequence (RFC 3629) of more than one byte at `at`, or 0:
// no overlong forms, no surrogates, nothing above U+10FFFF.
std::size_t utf8Length(const char* at, const char* end) {
  const auto byte = [&](std::size_t i, unsigned low, unsigned high) {
    if (end - at <= static_cast<std::ptrdiff_t>(i)) return false;
    const auto c = static_cast<unsigned char>(at[i]);
    return c >= low && c <= high;
  };
  const auto c = static_cast<unsigned char>(at[0]);
  if (c >= 0xC2 && c <= 0xDF) return byte(1, 0x80, 0xBF) ? 2 : 0;
  if (c == 0xE0) return byte(1, 0xA0, 0xBF) && byte(2, 0x80, 0xBF) ? 3 : 0;
  if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF)
    return byte(1, 0x80, 0xBF) && byte(2, 0x80, 0xBF) ? 3 : 0;
  if (c == 0xED) return byte(1, 0x80, 0x9F) && byte(2, 0x80, 0xBF) ? 3 : 0;
  if (c == 0xF0) return byte(1, 0x90, 0xBF) && byte(2, 0x80, 0xBF) && byte(3, 0x80, 0xBF) ? 4 : 0;
  if (c >= 0xF1 && c <= 0xF3)
    return byte(1, 0x80, 0xBF) && byte(2, 0x80, 0xBF) && byte(3, 0x80, 0xBF) ? 4 : 0;
  if (c == 0xF4) return byte(1, 0x80, 0x8F) && byte(2, 0x80, 0xBF) && byte(3, 0x80, 0xBF) ? 4 : 0;
  return 0;
}

// The four hex digits at `at`, or -1.
long hex4(const char* at, const char* end) {
  if (end - at < 4) return -1;
  long value = 0;
  for (int i = 0; i < 4; ++i) {
    const char c = at[i];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return -1;
    }
    value = value * 16 + digit;
  }
  return value;
}

void appendUtf8(std::string& out, std::uint32_t point) {
  if (point < 0x80) {
    out += static_cast<char>(point);
  } else if (point < 0x800) {
    out += static_cast<char>(0xC0 | (point >> 6));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    out += static_cast<char>(0xE0 | (point >> 12));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (point >> 18));
    out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  }
}

// A hash of a key from its length and its first and last 8 bytes: the same key, the same hash.
std::uint64_t keyHash(std::string_view key) {
  std::uint64_t head = 0;
  std::uint64_t tail = 0;
  const std::size_t part = key.size() < 8 ? key.size() : 8;
  std::memcpy(&head, key.data(), part);
  std::memcpy(&tail, key.data() + key.size() - part, part);
  std::uint64_t hash = (head * 0x9E3779B97F4A7C15u) ^ (tail * 0xC2B2AE3D27D4EB4Fu) ^ key.size();
  return hash ^ (hash >> 29);
}

}  // namespace

ArrayReader::Next ArrayReader::next(Document& element) {
  element.clear();
  document_ = &element;
  skipBlanks();
  if (!started_) {
    started_ = true;
    if (at_ == end_ || *at_ != '[') return Next::declined;
    ++at_;
    skipBlanks();
    if (at_ < end_ && *at_ == ']') {
      ++at_;
      skipBlanks();
      return at_ == end_ ? Next::end : Next::declined;
    }
  } else {
    if (at_ == end_) return Next::declined;
    if (*at_ == ']') {
      ++at_;
      skipBlanks();
      return at_ == end_ ? Next::end : Next::declined;
    }
    if (*at_ != ',') return Next::declined;
    ++at_;
    skipBlanks();
  }
  return value(true, keep_, 0) ? Next::element : Next::declined;
}

void ArrayReader::skipBlanks() {
  // Indented output is a third blanks, most in runs of spaces: those go 8 at a time.
  constexpr std::uint64_t kSpaces = kOnes * ' ';
  while (at_ < end_) {
    if (end_ - at_ >= 8) {
      std::uint64_t word;
      std::memcpy(&word, at_, sizeof word);
      if (word == kSpaces) {
        at_ += 8;
        continue;
      }
    }
    if (!isBlank(*at_)) return;
    ++at_;
  }
}

bool ArrayReader::value(bool build, std::span<const Member> keep, std::size_t depth) {
  if (at_ == end_) return false;
  Node* node = nullptr;
  if (build && *at_ != '{' && *at_ != '[') {
    node = &document_->nodes.emplace_back();
    node->end = static_cast<std::uint32_t>(document_->nodes.size());
  }
  switch (*at_) {
    case '{':
      return object(build, keep, depth);
    case '[':
      return array(build, depth);
    case '"':
      if (!node) return string(nullptr);
      node->type = Node::Type::string;
      return string(&node->text);
    case 't':
      if (!literal("true")) return false;
      if (node) {
        node->type = Node::Type::boolean;
        node->flag = true;
      }
      return true;
    case 'f':
      if (!literal("false")) return false;
      if (node) node->type = Node::Type::boolean;
      return true;
    case 'n':
      return literal("null");
    default:
      return number(node);
  }
}

bool ArrayReader::object(bool build, std::span<const Member> keep, std::size_t depth) {
  if (depth >= kMaxDepth) return false;
  ++at_;
  std::uint32_t at = 0;
  if (build) {
    at = static_cast<std::uint32_t>(document_->nodes.size());
    document_->nodes.emplace_back().type = Node::Type::object;
  }
  skipBlanks();
  if (at_ < end_ && *at_ == '}') {
    ++at_;
    if (build) closeObject(at);
    return true;
  }
  std::string_view key;
  while (true) {
    if (at_ == end_ || *at_ != '"') return false;
    if (!string(build ? &key : nullptr)) return false;
    skipBlanks();
    if (at_ == end_ || *at_ != ':') return false;
    ++at_;
    skipBlanks();
    bool kept = false;
    std::span<const Member> inner;
    if (build) {
      kept = keep.empty();
      for (const Member& member : keep) {
        if (member.key == key) {
          kept = true;
          inner = member.inner;
          break;
        }
      }
    }
    const auto member = static_cast<std::uint32_t>(document_ ? document_->nodes.size() : 0);
    if (!value(kept, inner, depth + 1)) return false;
    if (kept) document_->nodes[member].key = key;
    skipBlanks();
    if (at_ == end_) return false;
    if (*at_ == '}') {
      ++at_;
      if (build) closeObject(at);
      return true;
    }
    if (*at_ != ',') return false;
    ++at_;
    skipBlanks();
  }
}

// Finds whether the object's keys are in byte order, each once, as they mostly are (the engine
// writes its maps sorted); otherwise marks every member that a later one of its key replaces.
void ArrayReader::closeObject(std::uint32_t at) {
  std::vector<Node>& nodes = document_->nodes;
  const auto end = static_cast<std::uint32_t>(nodes.size());
  nodes[at].end = end;
  bool ordered = true;
  std::size_t count = 0;
  for (std::uint32_t i = at + 1, previous = 0; i < end; previous = i, i = nodes[i].end, ++count) {
    if (ordered && previous && !(nodes[previous].key < nodes[i].key)) ordered = false;
  }
  nodes[at].flag = ordered;
  if (ordered) return;
  // An open-addressed table of the members seen so far, by key, at most half full.
  std::size_t size = 16;
  while (size < 2 * count)
    size *= 2;
  members_.assign(size, 0);
  for (std::uint32_t i = at + 1; i < end; i = nodes[i].end) {
    for (std::size_t slot = keyHash(nodes[i].key) & (size - 1);; slot = (slot + 1) & (size - 1)) {
      std::uint32_t& seen = members_[slot];
      if (seen == 0) {
        seen = i;
        break;
      }
      if (nodes[seen].key == nodes[i].key) {
        nodes[seen].shadowed = true;
        seen = i;
        break;
      }
    }
  }
}

bool ArrayReader::array(bool build, std::size_t depth) {
  if (depth >= kMaxDepth) return false;
  ++at_;
  std::uint32_t at = 0;
  if (build) {
    at = static_cast<std::uint32_t>(document_->nodes.size());
    document_->nodes.emplace_back().type = Node::Type::array;
  }
  skipBlanks();
  if (at_ < end_ && *at_ == ']') {
    ++at_;
    if (build) document_->nodes[at].end = static_cast<std::uint32_t>(document_->nodes.size());
    return true;
  }
  while (true) {
    if (!value(build, {}, depth + 1)) return false;
    skipBlanks();
    if (at_ == end_) return false;
    if (*at_ == ']') {
      ++at_;
      if (build) document_->nodes[at].end = static_cast<std::uint32_t>(document_->nodes.size());
      return true;
    }
    if (*at_ != ',') return false;
    ++at_;
    skipBlanks();
  }
}

// The string whose opening quote is at the reader's place, into `out` when given: a view of the
// text, or, when it holds an escape, of its unescaped bytes kept by the document.
bool ArrayReader::string(std::string_view* out) {
  ++at_;
  const char* run = at_;
  std::string* unescaped = nullptr;
  while (true) {
    while (end_ - at_ >= 8) {
      std::uint64_t word;
      std::memcpy(&word, at_, sizeof word);
      const std::uint64_t stop = notPlain(word);
      if (stop) {
        // The first byte in memory is the lowest of the word on a little-endian machine; elsewhere
        // the bytes are looked at one by one below.
        if constexpr (std::endian::native == std::endian::little) at_ += std::countr_zero(stop) / 8;
        break;
      }
      at_ += 8;
    }
    while (at_ < end_ && kPlain[static_cast<unsigned char>(*at_)])
      ++at_;
    if (at_ == end_) return false;
    const auto c = static_cast<unsigned char>(*at_);
    if (c == '"') {
      if (out) {
        if (unescaped) {
          unescaped->append(run, at_);
          *out = *unescaped;
        } else {
          *out = std::string_view(run, static_cast<std::size_t>(at_ - run));
        }
      }
      ++at_;
      return true;
    }
    if (c == '\\') {
      if (out) {
        if (!unescaped) unescaped = &document_->unescaped.emplace_back();
        unescaped->append(run, at_);
      }
      if (!escape(unescaped)) return false;
      run = at_;
      continue;
    }
    if (c < 0x80) return false;
    const std::size_t length = utf8Length(at_, end_);
    if (length == 0) return false;
    at_ += length;
  }
}

// The escape whose backslash is at the reader's place. \u0000 is left to the library.
bool ArrayReader::escape(std::string* out) {
  if (end_ - at_ < 2) return false;
  const char letter = at_[1];
  at_ += 2;
  char plain;
  switch (letter) {
    case '"':
    case '\\':
    case '/':
      plain = letter;
      break;
    case 'b':
      plain = '\b';
      break;
    case 'f':
      plain = '\f';
      break;
    case 'n':
      plain = '\n';
      break;
    case 'r':
      plain = '\r';
      break;
    case 't':
      plain = '\t';
      break;
    case 'u': {
      const long unit = hex4(at_, end_);
      if (unit <= 0) return false;
      at_ += 4;
      std::uint32_t point = static_cast<std::uint32_t>(unit);
      if (point >= 0xDC00 && point <= 0xDFFF) return false;
      if (point >= 0xD800 && point <= 0xDBFF) {
        if (end_ - at_ < 2 || at_[0] != '\\' || at_[1] != 'u') return false;
        const long low = hex4(at_ + 2, end_);
        if (low < 0xDC00 || low > 0xDFFF) return false;
        at_ += 6;
        point = 0x10000 + ((point - 0xD800) << 10) + (static_cast<std::uint32_t>(low) - 0xDC00);
      }
      if (out) appendUtf8(*out, point);
      return true;
    }
    default:
      return false;
  }
  if (out) *out += plain;
  return true;
}

// A number as the library reads it: a whole one without a sign as unsigned, with one as signed.
// Fractions, exponents and whole numbers beyond 64 bits, which the library reads as floating
// point, are left to it.
bool ArrayReader::number(Node* out) {
  bool negative = false;
  if (*at_ == '-') {
    negative = true;
    ++at_;
  }
  if (at_ == end_) return false;
  std::uint64_t magnitude = 0;
  bool whole = true;
  if (*at_ == '0') {
    ++at_;
  } else if (*at_ >= '1' && *at_ <= '9') {
    for (; at_ < end_ && isDigit(*at_); ++at_) {
      const auto digit = static_cast<std::uint64_t>(*at_ - '0');
      if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) whole = false;
      magnitude = magnitude * 10 + digit;
    }
  } else {
    return false;
  }
  if (at_ < end_ && *at_ == '.') {
    ++at_;
    if (at_ == end_ || !isDigit(*at_)) return false;
    while (at_ < end_ && isDigit(*at_))
      ++at_;
    whole = false;
  }
  if (at_ < end_ && (*at_ == 'e' || *at_ == 'E')) {
    ++at_;
    if (at_ < end_ && (*at_ == '+' || *at_ == '-')) ++at_;
    if (at_ == end_ || !isDigit(*at_)) return false;
    while (at_ < end_ && isDigit(*at_))
      ++at_;
    whole = false;
  }
  if (!out) return true;
  if (!whole) return false;
  if (!negative) {
    out->type = Node::Type::unsigned_integer;
    out->number.unsigned_integer = magnitude;
    return true;
  }
  constexpr auto kMostNegative = static_cast<std::uint64_t>(1) << 63;
  if (magnitude > kMostNegative) return false;
  out->type = Node::Type::integer;
  out->number.integer = magnitude == kMostNegative ? std::numeric_limits<std::int64_t>::min()
                                                   : -static_cast<std::int64_t>(magnitude);
  return true;
}

bool ArrayReader::literal(std::string_view word) {
  if (static_cast<std::size_t>(end_ - at_) < word.size() ||
      std::memcmp(at_, word.data(), word.size()) != 0)
    return false;
  at_ += word.size();
  return true;
}

void Document::assign(const Json& value) {
  Node& node = nodes.emplace_back();
  const auto at = static_cast<std::uint32_t>(nodes.size() - 1);
  switch (value.type()) {
    case Json::value_t::boolean:
      node.type = Node::Type::boolean;
      node.flag = value.get<bool>();
      break;
    case Json::value_t::number_integer:
      node.type = Node::Type::integer;
      node.number.integer = value.get<std::int64_t>();
      break;
    case Json::value_t::number_unsigned:
      node.type = Node::Type::unsigned_integer;
      node.number.unsigned_integer = value.get<std::uint64_t>();
      break;
    case Json::value_t::number_float:
      node.type = Node::Type::floating;
      node.number.floating = value.get<double>();
      break;
    case Json::value_t::string:
      node.type = Node::Type::string;
      node.text = value.get_ref<const std::string&>();
      break;
    case Json::value_t::array:
      node.type = Node::Type::array;
      for (const Json& item : value)
        assign(item);
      break;
    case Json::value_t::object:
      // The library keeps an object's keys in byte order, each once.
      node.type = Node::Type::object;
      node.flag = true;
      for (auto member = value.begin(); member != value.end(); ++member) {
        const auto index = static_cast<std::uint32_t>(nodes.size());
        assign(member.value());
        nodes[index].key = member.key();
      }
      break;
    default:
      break;
  }
  nodes[at].end = static_cast<std::uint32_t>(nodes.size());
}

std::vector<std::uint32_t> Document::sortedMembers(std::uint32_t object) const {
  std::vector<std::uint32_t> members;
  for (std::uint32_t i = object + 1; i < nodes[object].end; i = nodes[i].end) {
    if (!nodes[i].shadowed) members.push_back(i);
  }
  if (!nodes[object].flag) {
    std::sort(members.begin(), members.end(),
              [&](std::uint32_t a, std::uint32_t b) { return nodes[a].key < nodes[b].key; });
  }
  return members;
}

}  // namespace recompose::json_fields
