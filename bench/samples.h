// SPDX-License-Identifier: Apache-2.0
#pragma once
// Environment entries of the generated stacks, shared by the in-process benchmarks and the fake
// client, so that both exercise every way the writer has of presenting a text.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace recompose::bench {

inline constexpr std::array<std::string_view, 20> kEnvSamples = {
    "APP_ENV=production",
    "PORT=8080",
    "DATABASE_URL=postgres://app:secret@db:5432/app?sslmode=disable",
    "LOG_LEVEL=info",
    // Longer than a line: folded at a blank.
    "JAVA_OPTS=-Xms512m -Xmx1024m -XX:+UseG1GC -XX:MaxGCPauseMillis=200 -Dfile.encoding=UTF-8 "
    "-Duser.timezone=UTC",
    // A tab needs double quotes, and the long line folds inside them.
    "GREETING=\tHello there, this value is long enough to pass the preferred width of  eighty "
    "columns",
    // Line feeds: literal blocks, the second one keeping its final line break.
    "MOTD=first line\nsecond line\nthird line",
    "CERT=-----BEGIN CERTIFICATE-----\nMIIBszCCAVmgAwIBAgIUQ2FyZWZ1bGx5\n-----END "
    "CERTIFICATE-----\n",
    // Single quotes: a comment indicator, a mapping indicator, a trailing blank.
    "SEARCH=a #b",
    "MAPPING=key: value",
    "TRAILING=blank ",
    "QUOTE=it's \"fine\"",
    "GREETING_FR=café crème brûlée",
    // Outside the Basic Multilingual Plane: escaped in double quotes.
    "ICON=\xF0\x9F\x98\x80",
    "PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin",
    "TZ=Europe/Berlin",
    "WORKERS=4",
    "DEBUG",
    // Reads back as a bool and as a float unless quoted.
    "yes",
    "3.10",
};

// The environments a benchmark can give its containers.
enum class EnvShape {
  // Every sample, escapes and non-ASCII included, so that every way of writing a text occurs.
  Mix,
  // Only the samples in printable ASCII that JSON carries without an escape, as most real
  // environments are: the inspection decoder's fast path.
  Plain,
  // Words, "VAR_17=value 17 with words, yes: 00000000002a" (the last word the container's ID),
  // about 45 bytes each, or cut or lengthened to a given size. The ": " makes the writer quote it.
  Words,
};

inline bool needsNoEscape(std::string_view text) {
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F || c == '"' || c == '\\') return false;
  }
  return true;
}

// The first `count` environment entries of the container `id`, all distinct. Past the samples,
// the samples come again under a prefix. Words entries take `wordsBytes` bytes each, unless it is
// 0; at least 8 keep them distinct.
inline std::vector<std::string> envEntries(EnvShape shape, std::size_t count, std::string_view id,
                                           std::size_t wordsBytes = 0) {
  std::vector<std::string> entries;
  entries.reserve(count);
  for (std::size_t k = 0; entries.size() < count; ++k) {
    std::string entry;
    if (shape == EnvShape::Words) {
      const std::string n = std::to_string(k);
      // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "X" + std::string.
      entry = "VAR_";
      entry += n;
      entry += "=value ";
      entry += n;
      entry += " with words, yes: ";
      entry += id;
      if (wordsBytes > 0) {
        while (entry.size() < wordsBytes)
          entry += " and more words";
        entry.resize(wordsBytes);
      }
    } else {
      if (k >= kEnvSamples.size()) {
        entry = "X";
        entry += std::to_string(k / kEnvSamples.size());
        entry += '_';
      }
      entry += kEnvSamples[k % kEnvSamples.size()];
      if (shape == EnvShape::Plain && !needsNoEscape(entry)) continue;
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

inline constexpr std::array<std::string_view, 2> kNetworkSamples = {"shop_default", "shop_back"};

inline constexpr std::string_view kStackName = "shop";

// Appends `text` as a JSON string, the way the client's json function prints it.
inline void appendJsonString(std::string& out, std::string_view text) {
  constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (byte < 0x20) {
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  out += '"';
}

}  // namespace recompose::bench
