// Running a shell command for its output, and writing files as an ordinary
// user would even when the tests run as root.
#pragma once

#include <linux/capability.h>
#include <linux/securebits.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>

namespace kalkulo::ostest {

// The command's standard output (standard error is not caught).
inline std::string runCommand(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    return out;
  }
  std::array<char, 4096> buffer{};
  std::size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
    out.append(buffer.data(), n);
  }
  ::pclose(pipe);
  return out;
}

// While it lives, the process and the programs it starts obey file
// permissions even as root: it drops the capabilities that override them
// from its effective set, and root's programs start without capabilities
// (SECBIT_NOROOT); both are taken back at the end. active() is false when
// that could not be done (and the process has them).
class WithoutFileOverride {
 public:
  WithoutFileOverride() {
    header_.version = _LINUX_CAPABILITY_VERSION_3;
    header_.pid = 0;
    if (::syscall(SYS_capget, &header_, saved_.data()) != 0) {
      return;
    }
    std::array<__user_cap_data_struct, 2> reduced = saved_;
    const unsigned overrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);
    reduced[0].effective &= ~overrides;
    dropped_ = (saved_[0].effective & overrides) != 0;
    if (!dropped_) {
      active_ = true;
      return;
    }
    const int bits = ::prctl(PR_GET_SECUREBITS);
    if (bits < 0 || ::prctl(PR_SET_SECUREBITS, static_cast<unsigned long>(bits) | SECBIT_NOROOT) != 0) {
      return;
    }
    savedBits_ = bits;
    active_ = ::syscall(SYS_capset, &header_, reduced.data()) == 0;
  }
  ~WithoutFileOverride() {
    if (dropped_) {
      ::syscall(SYS_capset, &header_, saved_.data());
    }
    if (savedBits_ >= 0) {
      ::prctl(PR_SET_SECUREBITS, static_cast<unsigned long>(savedBits_));
    }
  }
  WithoutFileOverride(const WithoutFileOverride&) = delete;
  WithoutFileOverride& operator=(const WithoutFileOverride&) = delete;

  bool active() const { return active_; }

 private:
  __user_cap_header_struct header_{};
  std::array<__user_cap_data_struct, 2> saved_{};
  bool dropped_ = false;
  int savedBits_ = -1;
  bool active_ = false;
};

}  // namespace kalkulo::ostest
