// SPDX-License-Identifier: Apache-2.0
#include "json/json_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

#include "base/utf8.h"

namespace recompose::json {

namespace {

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
  if (!started_) {
    started_ = true;
    skipByteOrderMark();
    skipBlanks();
    if (at_ == end_ || *at_ != '[') {
      // As the first byte of another JSON value shows it, whatever follows.
      const bool value =
          at_ != end_ && std::string_view("{\"-0123456789tfn").find(*at_) != std::string_view::npos;
      return refuse(value ? Refusal::not_array : Refusal::not_json);
    }
    ++at_;
    skipBlanks();
    if (at_ < end_ && *at_ == ']') {
      ++at_;
      skipBlanks();
      return at_ == end_ ? Next::end : refuse(Refusal::not_json);
    }
  } else {
    skipBlanks();
    if (at_ == end_) return refuse(Refusal::not_json);
    if (*at_ == ']') {
      ++at_;
      skipBlanks();
      return at_ == end_ ? Next::end : refuse(Refusal::not_json);
    }
    if (*at_ != ',') return refuse(Refusal::not_json);
    ++at_;
    skipBlanks();
  }
  const char* begin = at_;
  // The array is the first level.
  if (!value(true, keep_, 1)) return refuse(tooDeep_ ? Refusal::too_deep : Refusal::not_json);
  element_ = std::string_view(begin, static_cast<std::size_t>(at_ - begin));
  return Next::element;
}

// The byte order mark that may open a text, as a few programs write one.
void ArrayReader::skipByteOrderMark() {
  if (end_ - at_ >= 3 && std::memcmp(at_, "\xEF\xBB\xBF", 3) == 0) at_ += 3;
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
  if (*at_ == '{' || *at_ == '[') {
    if (!build) return skip();
    if (depth >= kMaxDepth) {
      tooDeep_ = true;
      return false;
    }
    if (depth >= buildDepth_) {
      Node& node = document_->nodes.emplace_back();
      node.type = *at_ == '{' ? Node::Type::object : Node::Type::array;
      node.flag = true;
      node.end = static_cast<std::uint32_t>(document_->nodes.size());
      return skip();
    }
    return *at_ == '{' ? object(keep, depth) : array(depth);
  }
  Node* node = nullptr;
  if (build) {
    node = &document_->nodes.emplace_back();
    node->end = static_cast<std::uint32_t>(document_->nodes.size());
  }
  switch (*at_) {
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

// Checks the array or object at the reader's place without building it, level after level in one
// loop, with no call per level: what is not built may nest as deep as the text goes.
bool ArrayReader::skip() {
  std::string& open = open_;  // the closing bracket of each level open
  open.clear();
  // After an object's opening brace or comma: the key, its colon, and the blanks up to the value.
  const auto key = [&] {
    if (at_ == end_ || *at_ != '"' || !string(nullptr)) return false;
    skipBlanks();
    if (at_ == end_ || *at_ != ':') return false;
    ++at_;
    skipBlanks();
    return true;
  };
  while (true) {
    // A value begins here.
    if (at_ == end_) return false;
    if (*at_ == '{' || *at_ == '[') {
      const char close = *at_ == '{' ? '}' : ']';
      ++at_;
      skipBlanks();
      if (at_ < end_ && *at_ == close) {
        ++at_;
      } else {
        open.push_back(close);
        if (close == '}' && !key()) return false;
        continue;
      }
    } else if (!value(false, {}, 0)) {
      return false;
    }
    // A value has ended: close the levels that end with it, or go on to the next member.
    while (true) {
      if (open.empty()) return true;
      skipBlanks();
      if (at_ == end_) return false;
      if (*at_ == ',') {
        ++at_;
        skipBlanks();
        if (open.back() == '}' && !key()) return false;
        break;
      }
      if (*at_ != open.back()) return false;
      ++at_;
      open.pop_back();
    }
  }
}

bool ArrayReader::object(std::span<const Member> keep, std::size_t depth) {
  ++at_;
  const auto at = static_cast<std::uint32_t>(document_->nodes.size());
  document_->nodes.emplace_back().type = Node::Type::object;
  if (!keep.empty()) document_->limited.emplace_back(at, keep);
  skipBlanks();
  if (at_ < end_ && *at_ == '}') {
    ++at_;
    closeObject(at);
    return true;
  }
  std::string_view key;
  while (true) {
    if (at_ == end_ || *at_ != '"') return false;
    if (!string(&key)) return false;
    skipBlanks();
    if (at_ == end_ || *at_ != ':') return false;
    ++at_;
    skipBlanks();
    bool kept = keep.empty();
    std::span<const Member> inner;
    for (const Member& member : keep) {
      if (member.key == key) {
        kept = true;
        inner = member.inner;
        break;
      }
    }
    const auto member = static_cast<std::uint32_t>(document_->nodes.size());
    if (!value(kept, inner, depth + 1)) return false;
    if (kept) document_->nodes[member].key = key;
    skipBlanks();
    if (at_ == end_) return false;
    if (*at_ == '}') {
      ++at_;
      closeObject(at);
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

bool ArrayReader::array(std::size_t depth) {
  ++at_;
  const auto at = static_cast<std::uint32_t>(document_->nodes.size());
  document_->nodes.emplace_back().type = Node::Type::array;
  skipBlanks();
  if (at_ < end_ && *at_ == ']') {
    ++at_;
    document_->nodes[at].end = static_cast<std::uint32_t>(document_->nodes.size());
    return true;
  }
  while (true) {
    if (!value(true, {}, depth + 1)) return false;
    skipBlanks();
    if (at_ == end_) return false;
    if (*at_ == ']') {
      ++at_;
      document_->nodes[at].end = static_cast<std::uint32_t>(document_->nodes.size());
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
    char32_t point = 0;
    const std::size_t length =
        decodeSequence(std::string_view(at_, static_cast<std::size_t>(end_ - at_)), 0, point);
    if (length == 0) return false;
    at_ += length;
  }
}

// The escape whose backslash is at the reader's place: \u0000 too, which makes a NUL byte.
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
      if (unit < 0) return false;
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
      if (out) appendUtf8(*out, static_cast<char32_t>(point));
      return true;
    }
    default:
      return false;
  }
  if (out) *out += plain;
  return true;
}

// A number: a whole one without a sign unsigned, with one signed, where it fits in 64 bits; any
// other a double, through std::from_chars, which reads as strtod does, correctly rounded and with
// no locale. A number beyond a double's range is refused, even where it is not built, as the
// JSON libraries refuse it; one too small for a double's range reads as zero.
bool ArrayReader::number(Node* out) {
  const char* const start = at_;
  bool negative = false;
  if (*at_ == '-') {
    negative = true;
    ++at_;
  }
  if (at_ == end_) return false;
  std::uint64_t magnitude = 0;
  bool whole = true;
  // Where the first digit that is not 0 stands, in powers of ten (1 for the units, 0 for the
  // tenths, ...): enough to tell a double's overflow from its underflow.
  long scale = 0;
  if (*at_ == '0') {
    ++at_;
  } else if (*at_ >= '1' && *at_ <= '9') {
    const char* const digits = at_;
    for (; at_ < end_ && isDigit(*at_); ++at_) {
      const auto digit = static_cast<std::uint64_t>(*at_ - '0');
      if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) whole = false;
      magnitude = magnitude * 10 + digit;
    }
    scale = at_ - digits;
  } else {
    return false;
  }
  if (at_ < end_ && *at_ == '.') {
    ++at_;
    if (at_ == end_ || !isDigit(*at_)) return false;
    for (bool zeros = scale == 0; at_ < end_ && isDigit(*at_); ++at_) {
      zeros = zeros && *at_ == '0';
      if (zeros) --scale;
    }
    whole = false;
  }
  if (at_ < end_ && (*at_ == 'e' || *at_ == 'E')) {
    ++at_;
    bool below = false;
    if (at_ < end_ && (*at_ == '+' || *at_ == '-')) below = *at_++ == '-';
    if (at_ == end_ || !isDigit(*at_)) return false;
    long exponent = 0;
    for (; at_ < end_ && isDigit(*at_); ++at_) {
      if (exponent < 100000) exponent = exponent * 10 + (*at_ - '0');
    }
    scale += below ? -exponent : exponent;
    whole = false;
  }
  constexpr auto kMostNegative = static_cast<std::uint64_t>(1) << 63;
  if (whole && (!negative || magnitude <= kMostNegative)) {
    if (!out) return true;
    if (!negative) {
      out->type = Node::Type::unsigned_integer;
      out->number.unsigned_integer = magnitude;
    } else {
      out->type = Node::Type::integer;
      out->number.integer = magnitude == kMostNegative ? std::numeric_limits<std::int64_t>::min()
                                                       : -static_cast<std::int64_t>(magnitude);
    }
    return true;
  }
  // Below 10^308 a double cannot overflow: only then may a number that is not built go unread.
  if (!out && scale <= 308) return true;
  double value = 0;
  const std::from_chars_result read = std::from_chars(start, at_, value);
  if (read.ec == std::errc::result_out_of_range) {
    if (scale > 0) return false;
    value = negative ? -0.0 : 0.0;
  } else if (read.ec != std::errc() || read.ptr != at_) {
    return false;
  }
  if (out) {
    out->type = Node::Type::floating;
    out->number.floating = value;
  }
  return true;
}

bool ArrayReader::literal(std::string_view word) {
  if (static_cast<std::size_t>(end_ - at_) < word.size() ||
      std::memcmp(at_, word.data(), word.size()) != 0)
    return false;
  at_ += word.size();
  return true;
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

std::span<const Member> Document::membersKept(std::uint32_t object) const {
  for (const auto& [at, members] : limited) {
    if (at == object) return members;
  }
  return {};
}

std::string_view refusalText(Refusal refusal) {
  switch (refusal) {
    case Refusal::not_array:
      return "output is not a JSON array";
    case Refusal::too_deep:
      return "output nests deeper than 512 levels";
    case Refusal::not_json:
      break;
  }
  return "output is not JSON";
}

bool readValue(std::string_view text, Document& document, Refusal& refusal,
               std::size_t buildDepth) {
  document.clear();
  ArrayReader reader(text, {}, buildDepth);
  reader.document_ = &document;
  reader.skipByteOrderMark();
  reader.skipBlanks();
  bool read = reader.value(true, {}, 0);
  if (read) {
    reader.skipBlanks();
    read = reader.at_ == reader.end_;
  }
  if (!read) refusal = reader.tooDeep_ ? Refusal::too_deep : Refusal::not_json;
  return read;
}

}  // namespace recompose::json
