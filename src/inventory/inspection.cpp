// SPDX-License-Identifier: Apache-2.0
#include "inventory/inspection.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "inventory/inspection_decoder.h"

namespace recompose {

namespace {

Error malformed(std::string_view containerID, std::string_view what) {
  return errorIn("inspect " + std::string(containerID), what);
}

// Takes the parser's events straight into an Inspection, with no document in between. The shape
// is checked as the values arrive; the first fault is kept, and reported only once the whole
// output has proved to be JSON, since not being JSON takes precedence. After a fault the events
// are merely let through: the depth needs no bookkeeping beyond one counter, and deep nesting
// needs no stack here.
class InspectionReader final : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit InspectionReader(Inspection& inspection) : inspection_(inspection) {}

  // What is wrong with the shape of the output; null when it is laid out as expected.
  const char* fault() const { return fault_; }

  bool null() override {
    if (!fault_) {
      Slot slot = next();
      if (slot != Slot::Env) fault_ = faultIn(slot);
    }
    return true;
  }
  bool boolean(bool) override { return other(); }
  bool number_integer(number_integer_t) override { return other(); }
  bool number_unsigned(number_unsigned_t) override { return other(); }
  bool number_float(number_float_t, const string_t&) override { return other(); }
  bool binary(binary_t&) override { return other(); }

  // Copied, not moved: the parser then keeps its grown buffer for the next string. An entry joins
  // the environment's one buffer; a network name costs one allocation of its exact size.
  bool string(string_t& text) override {
    if (!fault_) {
      Slot slot = next();
      if (slot == Slot::Entry) {
        inspection_.Env.push_back(text);
      } else if (slot == Slot::Network) {
        inspection_.Networks.push_back(text);
      } else {
        fault_ = faultIn(slot);
      }
    }
    return true;
  }

  bool start_array(std::size_t) override {
    if (!fault_) {
      Slot slot = next();
      if (slot == Slot::Top || slot == Slot::Env) {
        ++depth_;
      } else {
        fault_ = faultIn(slot);
      }
    }
    return true;
  }

  bool end_array() override {
    // Leaving the top array ends the output; it must not have been empty.
    if (!fault_ && --depth_ == 0 && elements_ == 0) fault_ = faultIn(Slot::Top);
    return true;
  }

  bool start_object(std::size_t) override { return other(); }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  // Where a value stands: the whole output, the first element of the top array, a later one, or
  // an element of the environment.
  enum class Slot { Top, Env, Network, Entry };

  // The slot of the value that begins now. Only asked while the shape is right, so that depth 2
  // is inside the environment.
  Slot next() {
    if (depth_ == 0) return Slot::Top;
    if (depth_ == 2) return Slot::Entry;
    return elements_++ == 0 ? Slot::Env : Slot::Network;
  }

  static const char* faultIn(Slot slot) {
    switch (slot) {
      case Slot::Top:
        return "output is not an array that begins with the environment";
      case Slot::Env:
        return "environment is neither an array nor null";
      case Slot::Network:
        return "network name is not a string";
      case Slot::Entry:
        break;
    }
    return "environment entry is not a string";
  }

  // A value that is neither a string, nor null, nor an array is wrong wherever it stands.
  bool other() {
    if (!fault_) fault_ = faultIn(next());
    return true;
  }

  Inspection& inspection_;
  const char* fault_ = nullptr;
  // Arrays open around the next value while the shape is right: 1 in the top array, 2 in the
  // environment.
  int depth_ = 0;
  // Values begun so far in the top array.
  std::size_t elements_ = 0;
};

// The bytes that a JSON string holds as they are, with no escape and no UTF-8 to check: printable
// ASCII but for the quote and the backslash.
constexpr std::array<bool, 256> kStandsForItself = [] {
  std::array<bool, 256> table{};
  for (int c = 0x20; c <= 0x7E; ++c)
    table[c] = c != '"' && c != '\\';
  return table;
}();

}  // namespace

namespace inspection_decoder {

// The client's output is nearly always this simple, and reading it directly takes about a sixth of
// the instructions that the general parser does. Any output it does not take, however close, goes
// whole to the general decoder, so results and error texts never depend on the path taken.
std::optional<Inspection> decodePlain(std::string_view output) {
  std::size_t at = 0;
  auto eat = [&](std::string_view token) {
    if (!output.substr(at).starts_with(token)) return false;
    at += token.size();
    return true;
  };
  // A string whose JSON text is its value: no escapes, nothing beyond printable ASCII. Appended
  // to the environment's TextList or the networks' strings.
  auto text = [&](auto& list) {
    if (!eat("\"")) return false;
    std::size_t end = at;
    while (end < output.size() && kStandsForItself[static_cast<unsigned char>(output[end])])
      ++end;
    if (end == output.size() || output[end] != '"') return false;
    using Item = typename std::remove_reference_t<decltype(list)>::value_type;
    list.push_back(Item(output.substr(at, end - at)));
    at = end + 1;
    return true;
  };

  // Escapes are what most often keeps an output from being plain: one quick search for them spares
  // building what would be thrown away.
  if (output.find('\\') != std::string_view::npos) return std::nullopt;
  Inspection inspection;
  if (!eat("[")) return std::nullopt;
  if (!eat("null")) {
    if (!eat("[")) return std::nullopt;
    if (!eat("]")) {
      do {
        if (!text(inspection.Env)) return std::nullopt;
      } while (eat(","));
      if (!eat("]")) return std::nullopt;
    }
  }
  while (eat(","))
    if (!text(inspection.Networks)) return std::nullopt;
  if (!eat("]") || output.find_first_not_of(" \t\n\r", at) != std::string_view::npos)
    return std::nullopt;
  return inspection;
}

Result<Inspection> decodeAny(std::string_view containerID, std::string_view output) {
  // The parser takes a NUL byte for the end of its input and would pass over whatever follows
  // it; no JSON text holds one, raw, anywhere.
  if (output.find('\0') != std::string_view::npos) {
    return malformed(containerID, "output is not valid JSON");
  }
  Inspection inspection;
  InspectionReader reader(inspection);
  if (!nlohmann::json::sax_parse(output, &reader, nlohmann::json::input_format_t::json,
                                 /*strict=*/true, /*ignore_comments=*/false)) {
    return malformed(containerID, "output is not valid JSON");
  }
  if (reader.fault()) return malformed(containerID, reader.fault());
  return inspection;
}

}  // namespace inspection_decoder

Result<Inspection> decodeInspection(std::string_view containerID, std::string_view output) {
  // No entry is longer than its JSON text, so that the environment's entries, which share one
  // TextList, always fit when the output does.
  if (output.size() > TextList::kMaxBytes) return malformed(containerID, "output is over 4 GiB");
  std::optional<Inspection> plain = inspection_decoder::decodePlain(output);
  Result<Inspection> decoded =
      plain ? std::move(*plain) : inspection_decoder::decodeAny(containerID, output);
  // The records live until the program ends: their lists keep no room to grow into.
  if (decoded.ok()) {
    decoded.value().Env.shrink_to_fit();
    decoded.value().Networks.shrink_to_fit();
  }
  return decoded;
}

}  // namespace recompose
