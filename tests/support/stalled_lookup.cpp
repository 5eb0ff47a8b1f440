#include "support/stalled_lookup.h"

#include <dlfcn.h>
#include <netdb.h>

#include <condition_variable>
#include <cstring>
#include <mutex>

namespace kalkulo::stalledlookup {
namespace {

struct Shared {
  std::mutex mutex;
  std::condition_variable changed;
  bool stalling = false;
  bool released = false;
  int waiting = 0;
};

Shared& shared() {
  static Shared state;
  return state;
}

using GetAddrInfo = int (*)(const char*, const char*, const addrinfo*, addrinfo**);

GetAddrInfo systemResolver() {
  static const auto next = reinterpret_cast<GetAddrInfo>(::dlsym(RTLD_NEXT, "getaddrinfo"));
  return next;
}

}  // namespace

void stallFromNow() {
  const std::lock_guard lock(shared().mutex);
  shared().stalling = true;
}

int waiting() {
  const std::lock_guard lock(shared().mutex);
  return shared().waiting;
}

void release() {
  {
    const std::lock_guard lock(shared().mutex);
    shared().released = true;
  }
  shared().changed.notify_all();
}

}  // namespace kalkulo::stalledlookup

extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** result) {
  using namespace kalkulo::stalledlookup;
  if (node != nullptr && std::strcmp(node, StalledHost) == 0) {
    Shared& state = shared();
    std::unique_lock lock(state.mutex);
    if (!state.stalling) {
      lock.unlock();
      return systemResolver()(("127.0.0.1"), service, hints, result);
    }
    ++state.waiting;
    state.changed.wait(lock, [&state] { return state.released; });
    --state.waiting;
    return EAI_AGAIN;
  }
  return systemResolver()(node, service, hints, result);
}
