// A man in the middle for tests, on 127.0.0.1: every connection to port() is
// relayed to the target port, which can change between connections, so that
// one address (one remembered server) reaches another server. Only the
// control connection passes through it; passive data connections go to the
// server's own port, on the same address.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace kalkulo::ftptest {

class TcpForwarder {
 public:
  explicit TcpForwarder(std::uint16_t target);
  TcpForwarder(const TcpForwarder&) = delete;
  TcpForwarder& operator=(const TcpForwarder&) = delete;
  ~TcpForwarder();

  bool running() const { return listener_ >= 0; }
  std::uint16_t port() const { return port_; }
  // Connections made from now on go to target.
  void retarget(std::uint16_t target) { target_ = target; }

 private:
  void acceptLoop();
  void relay(int client);

  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<std::uint16_t> target_;
  std::atomic<bool> stop_{false};
  std::thread acceptor_;
  std::mutex mutex_;
  std::vector<std::thread> relays_;
};

}  // namespace kalkulo::ftptest
