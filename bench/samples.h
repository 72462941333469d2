// SPDX-License-Identifier: Apache-2.0
#pragma once
// Environment entries of the generated stacks, shared by the in-process benchmarks and the fake
// client, so that both exercise every way the writer has of presenting a text.

#include <array>
#include <string>
#include <string_view>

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
