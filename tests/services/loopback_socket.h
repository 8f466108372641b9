#pragma once
// A listening TCP socket on the loopback address, on a port the kernel picks:
// the endpoint that the uploader's tests and benchmark talk to.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace rf::testing {

// The socket, or -1; `port` receives its port.
inline int ListenOnLoopback(int backlog, int& port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0 || ::listen(fd, backlog) != 0) {
    ::close(fd);
    return -1;
  }
  port = ntohs(a.sin_port);
  return fd;
}

}  // namespace rf::testing
