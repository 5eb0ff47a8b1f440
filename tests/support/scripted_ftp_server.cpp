#include "support/scripted_ftp_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/ftp_server.h"

namespace kalkulo::ftptest {

ScriptedServer::ScriptedServer(Script script) : script_(std::move(script)) {
  listener_ = listenOnLoopback(port_);
  if (listener_ >= 0) acceptor_ = std::thread([this] { acceptLoop(); });
}

ScriptedServer::~ScriptedServer() {
  stop_ = true;
  if (acceptor_.joinable()) acceptor_.join();
  for (std::thread& session : sessions_) session.join();
  if (listener_ >= 0) ::close(listener_);
}

FtpEndpoint ScriptedServer::endpoint() const { return FtpEndpoint{"127.0.0.1", port_, TestUser, TestPassword}; }

std::vector<std::string> ScriptedServer::commands() const {
  std::lock_guard lock(mutex_);
  return commands_;
}

int ScriptedServer::listenOnLoopback(std::uint16_t& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    return -1;
  }
  port = ntohs(address.sin_port);
  return fd;
}

bool ScriptedServer::waitReadable(int fd, std::chrono::milliseconds limit) const {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!stop_ && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) > 0) return true;
  }
  return false;
}

void ScriptedServer::acceptLoop() {
  while (!stop_) {
    if (!waitReadable(listener_, std::chrono::hours(1))) continue;
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) sessions_.emplace_back([this, fd] { session(fd); });
  }
}

bool ScriptedServer::sendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void ScriptedServer::session(int control) {
  int passive = -1;
  std::string buffer;
  auto reply = [&](const std::string& text) { sendAll(control, text + "\r\n"); };
  reply("220 scripted server");
  bool loggedIn = false;
  while (!stop_) {
    const std::size_t lf = buffer.find('\n');
    if (lf == std::string::npos) {
      if (!waitReadable(control, std::chrono::seconds(30))) break;
      char chunk[4096];
      const ssize_t n = ::recv(control, chunk, sizeof chunk, 0);
      if (n <= 0) break;
      buffer.append(chunk, static_cast<std::size_t>(n));
      continue;
    }
    std::string line = buffer.substr(0, lf);
    buffer.erase(0, lf + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    {
      std::lock_guard lock(mutex_);
      commands_.push_back(line);
    }
    const std::string verb = line.substr(0, line.find(' '));
    const std::string argument = line.size() > verb.size() + 1 ? line.substr(verb.size() + 1) : std::string();
    if (verb == "AUTH") {
      reply("500 AUTH not understood");  // no TLS here
    } else if (verb == "USER") {
      reply("331 password please");
    } else if (verb == "PASS") {
      loggedIn = argument == TestPassword;
      reply(loggedIn ? "230 logged in" : "530 login incorrect");
    } else if (!loggedIn) {
      reply("530 log in first");
    } else if (verb == "PWD") {
      reply("257 \"/\" is the current directory");
    } else if (verb == "CWD") {
      reply("250 ok");
    } else if (verb == "TYPE" || verb == "NOOP") {
      reply("200 ok");
    } else if (verb == "EPSV") {
      if (passive >= 0) ::close(passive);
      std::uint16_t port = 0;
      passive = listenOnLoopback(port);
      reply("229 Entering Extended Passive Mode (|||" + std::to_string(port) + "|)");
    } else if (verb == "SIZE") {
      reply("213 " + std::to_string(script_.file.size()));
    } else if (verb == "LIST" || verb == "NLST" || verb == "RETR") {
      const bool refuse = verb != "RETR" && script_.listFails;
      if (refuse || passive < 0 || !waitReadable(passive, std::chrono::seconds(10))) {
        reply(refuse ? "550 Permission denied" : "425 no data connection");
      } else {
        const int data = ::accept4(passive, nullptr, nullptr, SOCK_CLOEXEC);
        const std::size_t announced = verb == "RETR" ? 0 : listingAnnounced_.load();
        reply(announced == 0 ? std::string("150 here it comes")
                             : "150 Opening ASCII mode data connection for file list (" + std::to_string(announced) +
                                   " bytes)");
        const bool sent = sendAll(data, verb == "RETR" ? script_.file : script_.listing);
        ::close(data);
        reply(sent ? "226 done" : "426 transfer aborted");
      }
      if (passive >= 0) ::close(passive);
      passive = -1;
    } else if (verb == "QUIT") {
      reply("221 bye");
      break;
    } else {
      reply("502 not implemented");
    }
  }
  if (passive >= 0) ::close(passive);
  ::close(control);
}

}  // namespace kalkulo::ftptest
