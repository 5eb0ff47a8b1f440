// A scripted FTP server on 127.0.0.1, in threads of the test process: answers
// AUTH with 500 (no TLS), logs in TestUser, answers LIST with a fixed text (or 550), and RETR of any path with
// one fixed content. It records the commands it received. For replies that
// no real server with a real file system gives.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/ftp.h"

namespace kalkulo::ftptest {

class ScriptedServer {
 public:
  struct Script {
    std::string listing;
    bool listFails = false;
    std::string file;
  };

  explicit ScriptedServer(Script script);
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;
  ~ScriptedServer();

  bool running() const { return listener_ >= 0; }
  FtpEndpoint endpoint() const;
  std::vector<std::string> commands() const;
  // From now on the 150 reply to LIST announces this size ("(N bytes)"),
  // whatever the listing's own.
  void announceListingSize(std::size_t bytes) { listingAnnounced_ = bytes; }

 private:
  static int listenOnLoopback(std::uint16_t& port);
  // Waits for fd to become readable, giving up when the server stops or
  // after limit.
  bool waitReadable(int fd, std::chrono::milliseconds limit) const;
  void acceptLoop();
  static bool sendAll(int fd, std::string_view bytes);
  void session(int control);

  Script script_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> listingAnnounced_{0};  // 0: none
  std::thread acceptor_;
  std::vector<std::thread> sessions_;
  mutable std::mutex mutex_;
  std::vector<std::string> commands_;
};

}  // namespace kalkulo::ftptest
