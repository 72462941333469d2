// SPDX-License-Identifier: Apache-2.0
#include "platform/io_posix.h"

#include <errno.h>
#include <unistd.h>

#include <cstddef>

namespace recompose {

int writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0) {
      // A signal that arrives before any byte is written fails the call with EINTR; `data` is
      // unchanged, so the same bytes are tried again.
      if (errno == EINTR) continue;
      return errno;
    }
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

}  // namespace recompose
