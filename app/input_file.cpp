#include "app/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace rf::app {

std::optional<std::string> ReadInputFile(const std::string& path, std::size_t maxBytes, const std::string& what,
                                         std::string& error) {
  // O_NONBLOCK so that opening a FIFO without a writer does not hang before the check below.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = path + ": cannot open the " + what + " (" + std::strerror(errno) + ")";
    return std::nullopt;
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = path + ": the " + what + " is not a regular file";
    return std::nullopt;
  }
  const std::string tooLarge =
      path + ": the " + what + " is larger than " + std::to_string(maxBytes >> 20) + " MiB";
  if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
    error = tooLarge;
    return std::nullopt;
  }
  // The size may change while reading (a file still being written); the cap holds regardless.
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = path + ": cannot read the " + what + " (" + std::strerror(errno) + ")";
      return std::nullopt;
    }
    if (n == 0) break;
    if (text.size() + static_cast<std::size_t>(n) > maxBytes) {
      error = tooLarge;
      return std::nullopt;
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

}  // namespace rf::app
