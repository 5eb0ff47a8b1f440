#include "platform/ftp_socket.h"

#include <winsock2.h>

namespace kalkulo::ftp_socket {

curl_socket_t open(int family, int type, int protocol) {
  // libcurl's global initialisation has started Winsock.
  const SOCKET socket = ::WSASocketW(family, type, protocol, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  return socket == INVALID_SOCKET ? CURL_SOCKET_BAD : socket;
}

int close(curl_socket_t socket) { return ::closesocket(socket); }

void shutdown(curl_socket_t socket) { (void)::shutdown(socket, SD_BOTH); }

// Verification against the Windows certificate store: OpenSSL, the back end
// whose verification callback checks the name, the pinned key and the
// fingerprint, is given the store's authorities.
long sslOptions() { return CURLSSLOPT_NATIVE_CA; }

}  // namespace kalkulo::ftp_socket
