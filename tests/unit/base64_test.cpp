// SPDX-License-Identifier: Apache-2.0
#include "yaml/base64.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace recompose {
namespace {

// The test vectors of RFC 4648, section 10, and the last two letters of the alphabet.
TEST(Base64, EncodesTheRfcVectors) {
  const std::pair<std::string, std::string> vectors[] = {{"", ""},
                                                         {"f", "Zg=="},
                                                         {"fo", "Zm8="},
                                                         {"foo", "Zm9v"},
                                                         {"foob", "Zm9vYg=="},
                                                         {"fooba", "Zm9vYmE="},
                                                         {"foobar", "Zm9vYmFy"},
                                                         {"\xFB\xFF\xBF", "+/+/"}};
  for (const auto& [bytes, encoded] : vectors) {
    std::string out = "x";
    appendBase64(out, bytes);
    EXPECT_EQ(out, "x" + encoded);
    EXPECT_EQ(base64Length(bytes.size()), encoded.size());
  }
}

}  // namespace
}  // namespace recompose
