// The operating system's side of the FTP connections: the sockets that the
// cancel token shuts down, and where TLS finds the system's authorities.
#pragma once

#include <curl/curl.h>

namespace kalkulo::ftp_socket {

// A socket that child processes do not inherit; CURL_SOCKET_BAD when none.
curl_socket_t open(int family, int type, int protocol);

// Closes it; 0 on success, as libcurl's close-socket callback returns.
int close(curl_socket_t socket);

// Ends both directions at once, so that every wait on it returns.
void shutdown(curl_socket_t socket);

// CURLOPT_SSL_OPTIONS for connections that verify certificates: on Windows
// the system's certificate store (CURLSSLOPT_NATIVE_CA), elsewhere none, as
// libcurl's default there is the system's authorities.
long sslOptions();

}  // namespace kalkulo::ftp_socket
