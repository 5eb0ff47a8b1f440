/*
 * Maps the socket operations straight onto POSIX calls, keeping no state.
 */
#include "platform/ftp_socket.h"

#include <sys/socket.h>
#include <unistd.h>

namespace kalkulo::ftp_socket {

curl_socket_t open(int family, int type, int protocol) {
  // Setting close-on-exec at creation leaves no gap for another thread's fork and exec.
  const int fd = ::socket(family, type | SOCK_CLOEXEC, protocol);
  return fd < 0 ? CURL_SOCKET_BAD : fd;
}

int close(curl_socket_t socket) { return ::close(socket); }

// The descriptor stays allocated; close() must still release it.
void shutdown(curl_socket_t socket) { (void)::shutdown(socket, SHUT_RDWR); }

long sslOptions() { return 0; }

}  // namespace kalkulo::ftp_socket
