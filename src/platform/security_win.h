// Windows security for the platform layer: what Kalkulo makes is the user's
// alone, and what it keeps its copy in may be written by nobody else.
#pragma once

#include <windows.h>

namespace kalkulo::security {

// Security attributes with a protected DACL that lets in only the current
// user (full control, inherited by what is made inside), owned by the user.
class OwnerOnly {
 public:
  OwnerOnly();
  OwnerOnly(const OwnerOnly&) = delete;
  OwnerOnly& operator=(const OwnerOnly&) = delete;
  ~OwnerOnly();

  // Null when the descriptor could not be made: then nothing is made.
  SECURITY_ATTRIBUTES* attributes() { return descriptor_ != nullptr ? &attributes_ : nullptr; }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  SECURITY_ATTRIBUTES attributes_{};
};

// Rights that change a file or folder, its content or its permissions.
constexpr ACCESS_MASK WriteAccess = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES |
                                    FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE |
                                    GENERIC_ALL;
// Every right.
constexpr ACCESS_MASK AnyAccess = ~ACCESS_MASK{0};

// Whether the object that handle (or, without one, path) names belongs to
// the current user and no other user or group has any of rights on it; the
// system and the administrators, who may anyway, apart.
bool onlyUserMay(HANDLE handle, const wchar_t* path, ACCESS_MASK rights);

}  // namespace kalkulo::security
