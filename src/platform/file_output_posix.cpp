// SPDX-License-Identifier: Apache-2.0
// Whole-file output on POSIX systems.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/file_output.h"
#include "platform/io_posix.h"

namespace recompose {

namespace {

// Writes, replaces and reads whole files and creates folders through direct POSIX calls, each
// failure becoming an error made of the step, the path and the system's text for the errno.
// replaceWholeFile builds on writeWholeFile: the data goes to a temporary name first and a rename
// then puts it in place. The functions share no state, and each closes the descriptor it opened
// before it returns.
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

// Until the rename, `path` keeps its old content, because the truncating open touches only the
// temporary name. rename() works within one file system, so that name is derived from the target's
// own path.
Status replaceWholeFile(const std::string& path, std::string_view data) {
  std::string temporary = path;
  temporary += kTemporarySuffix;
  if (Status written = writeWholeFile(temporary, data); !written.ok()) {
    ::unlink(temporary.c_str());
    return written;
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    // Saved first, since unlink() may overwrite errno.
    const int error = errno;
    ::unlink(temporary.c_str());
    return fileError("rename", path, error);
  }
  return {};
}

// Creates one level only; a missing parent is an error.
Status makeFolder(const std::string& path) {
  if (path.find('\0') != std::string::npos) return fileError("create folder", path, EINVAL);
  if (::mkdir(path.c_str(), 0755) == 0) return {};
  const int error = errno;
  struct stat info {};
  // An existing folder counts as success, also through a symbolic link, which stat() follows.
  if (error == EEXIST && ::stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return {};
    return fileError("create folder", path, ENOTDIR);
  }
  return fileError("create folder", path, error);
}

Result<std::optional<std::string>> readWholeFile(const std::string& path) {
  if (path.find('\0') != std::string::npos) return fileError("read", path, EINVAL);
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    // A missing file is a success without a value; an empty file gives a value holding "".
    if (errno == ENOENT) return std::optional<std::string>();
    return fileError("read", path, errno);
  }
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      ::close(fd);
      return fileError("read", path, error);
    }
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return std::optional<std::string>(std::move(text));
}

}  // namespace recompose
