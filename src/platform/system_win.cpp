/*
 * Carries out the platform layer's calls on Windows, where files are opened as handles and handed
 * out as C runtime descriptors. Both create functions pass their handle through descriptorOf,
 * which also turns a failure into errno; syncFile and isOwnPrivateFile fetch the handle back from
 * the descriptor. The security helpers supply the attributes for new private entries and the
 * access checks on existing files.
 */
#include "platform/system.h"

#include <windows.h>
#include <io.h>
#include <fcntl.h>

#include <cerrno>
#include <random>
#include <string>

#include "platform/security_win.h"

namespace kalkulo {

namespace {

int descriptorOf(HANDLE handle) {
  if (handle == INVALID_HANDLE_VALUE) {
    // createPrivateFile opens with CREATE_NEW, so a taken name arrives here as ERROR_FILE_EXISTS
    // and leaves as EEXIST; codes without a case of their own become EIO.
    const DWORD code = ::GetLastError();
    errno = code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS ? EEXIST
            : code == ERROR_ACCESS_DENIED                             ? EACCES
            : code == ERROR_PATH_NOT_FOUND                            ? ENOENT
                                                                      : EIO;
    return -1;
  }
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
  // Once made, the descriptor owns the handle and closeFile closes both; without a descriptor the
  // handle would leak unless closed here.
  if (fd < 0) ::CloseHandle(handle);
  return fd;
}

}  // namespace

int createOutputFile(const std::filesystem::path& file) {
  return descriptorOf(::CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

int createPrivateFile(const std::filesystem::path& file) {
  security::OwnerOnly ownerOnly;
  if (ownerOnly.attributes() == nullptr) {
    errno = EACCES;
    return -1;
  }
  // The reparse flag keeps a link from being followed to its target.
  return descriptorOf(::CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, ownerOnly.attributes(), CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

bool syncFile(int fd) { return ::FlushFileBuffers(reinterpret_cast<HANDLE>(::_get_osfhandle(fd))) != 0; }

bool closeFile(int fd) { return ::_close(fd) == 0; }

bool isOwnPrivateFile(int fd) {
  return security::onlyUserMay(reinterpret_cast<HANDLE>(::_get_osfhandle(fd)), nullptr, security::WriteAccess);
}

bool othersMayAccess(const std::filesystem::path& file) {
  return !security::onlyUserMay(nullptr, file.c_str(), security::AnyAccess);
}

std::tm localTime(std::time_t when) {
  std::tm local{};
  ::localtime_s(&local, &when);
  return local;
}

std::tm utcTime(std::time_t when) {
  std::tm utc{};
  ::gmtime_s(&utc, &when);
  return utc;
}

int standardOutputDescriptor() { return 1; }

bool standardInputIsTerminal() { return ::_isatty(0) != 0; }

std::optional<std::filesystem::path> makeTemporaryFolder(const std::filesystem::path& parent,
                                                          std::string_view prefix) {
  security::OwnerOnly ownerOnly;
  if (ownerOnly.attributes() == nullptr) return std::nullopt;
  std::random_device seed;
  std::mt19937_64 random(seed());
  static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string name(prefix);
    // sizeof counts the terminating zero, so 36 letters and digits are left to draw from.
    for (int i = 0; i < 8; ++i) name += Letters[random() % (sizeof Letters - 1)];
    const std::filesystem::path folder = parent / name;
    if (::CreateDirectoryW(folder.c_str(), ownerOnly.attributes())) return folder;
    // Only a taken name is worth another draw; other errors end the attempts at once.
    if (::GetLastError() != ERROR_ALREADY_EXISTS) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace kalkulo
