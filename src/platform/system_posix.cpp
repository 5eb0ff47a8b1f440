/*
 * Carries out the platform layer's file, terminal and time calls with POSIX calls, turning their
 * results into a bool, a descriptor or an empty optional. No state is kept between calls, and an
 * opened descriptor stays the caller's to close.
 */
#include "platform/system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace kalkulo {

int createOutputFile(const std::filesystem::path& file) {
  return ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

int createPrivateFile(const std::filesystem::path& file) {
  return ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
}

bool syncFile(int fd) { return ::fsync(fd) == 0; }

bool closeFile(int fd) { return ::close(fd) == 0; }

bool isOwnPrivateFile(int fd) {
  struct stat st {};
  // 022 is the write bits of group and others: mode 0644 passes, 0664 does not.
  return ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 022) == 0;
}

bool othersMayAccess(const std::filesystem::path& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 && (st.st_mode & (S_IRWXG | S_IRWXO)) != 0;
}

std::tm localTime(std::time_t when) {
  std::tm local{};
  ::localtime_r(&when, &local);
  return local;
}

std::tm utcTime(std::time_t when) {
  std::tm utc{};
  ::gmtime_r(&when, &utc);
  return utc;
}

int standardOutputDescriptor() { return STDOUT_FILENO; }

bool standardInputIsTerminal() { return ::isatty(STDIN_FILENO) != 0; }

std::optional<std::filesystem::path> makeTemporaryFolder(const std::filesystem::path& parent,
                                                          std::string_view prefix) {
  // mkdtemp replaces the six X in place, so the string must be writable and afterwards holds the
  // folder's real name.
  std::string pattern = (parent / (std::string(prefix) + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) return std::nullopt;
  return std::filesystem::path(pattern);
}

}  // namespace kalkulo
