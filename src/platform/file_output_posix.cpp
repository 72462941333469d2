// SPDX-License-Identifier: Apache-2.0
// Whole-file output on POSIX systems.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/file_output.h"
#include "platform/io_posix.h"

namespace recompose {

namespace {

Error fileError(const char* step, const std::string& path, int error) {
  return errorIn(std::string(step) + " " + path, std::strerror(error));
}

}  // namespace

Status writeWholeFile(const std::string& path, std::string_view data) {
  // A path with a NUL in it would silently name another file.
  if (path.find('\0') != std::string::npos) return fileError("open", path, EINVAL);

  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return fileError("open", path, errno);

  if (int error = writeAll(fd, data); error != 0) {
    ::close(fd);
    return fileError("write", path, error);
  }
  // close() is where a delayed write error (NFS, quota) shows up; it must not be lost.
  if (::close(fd) != 0) return fileError("close", path, errno);
  return {};
}

}  // namespace recompose
