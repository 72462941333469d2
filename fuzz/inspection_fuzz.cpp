// SPDX-License-Identifier: Apache-2.0
// Fuzzes the decoding of an inspection's output.
//
// An input that begins with the byte 0x01 describes a well-formed answer instead: the rest is cut
// at 0x00 bytes into texts; those before a text that is the single byte 0x02 are environment
// entries, those after it network names. Written as JSON strings byte for byte, they must come
// back exactly, or, when one of them is not UTF-8, the decoding must fail.
//
// Whatever output the plain fast path accepts, the general decoder must read the same from it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "inventory/inspection.h"
#include "inventory/inspection_decoder.h"

namespace {

using fuzz::check;
using recompose::Inspection;

constexpr std::string_view kID = "c0ffee";

// A JSON string of the bytes of `text`, escaping only what JSON requires.
std::string quoted(std::string_view text) {
  std::string json = "\"";
  for (char c : text) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (byte < 0x20) {
      static constexpr char kHex[] = "0123456789abcdef";
      json += "\\u00";
      json += kHex[byte >> 4];
      json += kHex[byte & 15];
    } else {
      json += c;
    }
  }
  return json + '"';
}

std::string encode(const Inspection& inspection, bool nullEnv) {
  std::string json = "[";
  if (nullEnv) {
    json += "null";
  } else {
    json += '[';
    for (std::size_t i = 0; i < inspection.Env.size(); ++i)
      json += (i ? "," : "") + quoted(inspection.Env[i]);
    json += ']';
  }
  for (const std::string& network : inspection.Networks)
    json += "," + quoted(network);
  return json + "]\n";
}

bool same(const Inspection& a, const Inspection& b) {
  return a.Env == b.Env && a.Networks == b.Networks;
}

// Holds the fast path to the general decoder on `output`.
void checkPlainAgrees(std::string_view output) {
  std::optional<Inspection> plain = recompose::inspection_decoder::decodePlain(output);
  if (!plain) return;
  auto general = recompose::inspection_decoder::decodeAny(kID, output);
  check(general.ok() && same(general.value(), *plain),
        "the fast path reads what the general one does");
}

void checkError(const recompose::Error& error) {
  check(error.message.starts_with("inspect " + std::string(kID) + ": "),
        "an error names the container");
  check(error.message.find('\n') == std::string::npos, "an error is one line");
}

void wellFormed(std::string_view recipe) {
  Inspection expected;
  bool networks = false;
  bool allUtf8 = true;
  for (std::size_t start = 0; start <= recipe.size();) {
    std::size_t end = std::min(recipe.find('\0', start), recipe.size());
    std::string_view text = recipe.substr(start, end - start);
    start = end + 1;
    if (text == "\x02") {
      networks = true;
      continue;
    }
    allUtf8 = allUtf8 && fuzz::isValidUtf8(text);
    if (networks) {
      expected.Networks.emplace_back(text);
    } else {
      expected.Env.push_back(text);
    }
  }
  bool nullEnv = expected.Env.empty() && recipe.size() % 2 == 0;
  std::string output = encode(expected, nullEnv);
  checkPlainAgrees(output);
  auto decoded = recompose::decodeInspection(kID, output);
  if (allUtf8) {
    check(decoded.ok() && same(decoded.value(), expected), "well-formed answers come back exactly");
  } else {
    check(!decoded.ok(), "a text that is not UTF-8 is an error");
    checkError(decoded.error());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (input.starts_with('\x01')) {
    wellFormed(input.substr(1));
    return 0;
  }

  checkPlainAgrees(input);
  auto decoded = recompose::decodeInspection(kID, input);
  if (!decoded.ok()) {
    checkError(decoded.error());
    return 0;
  }
  const Inspection& inspection = decoded.value();
  auto allUtf8 = [](const auto& texts) {
    return std::all_of(texts.begin(), texts.end(), fuzz::isValidUtf8);
  };
  check(allUtf8(inspection.Env) && allUtf8(inspection.Networks), "decoded texts are UTF-8");
  auto again = recompose::decodeInspection(kID, encode(inspection, false));
  check(again.ok() && same(again.value(), inspection), "a decoded answer encodes back the same");
  return 0;
}
