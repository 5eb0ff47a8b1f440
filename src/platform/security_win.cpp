/*
 * Builds a security descriptor that admits only the process's user, and checks whether an existing
 * object is closed to others. Both start from the SID in the process's token, and both treat a
 * failure to get it as a refusal: no descriptor in the one case, false in the other.
 */
#include "platform/security_win.h"

#include <aclapi.h>
#include <sddl.h>

#include <memory>
#include <string>
#include <vector>

namespace kalkulo::security {

namespace {

// For memory that the security functions allocate with LocalAlloc, which delete must not free.
struct LocalFreeDeleter {
  void operator()(void* memory) const { ::LocalFree(memory); }
};

// The SID of the process's user.
std::vector<BYTE> userSid() {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  DWORD length = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &length);
  std::vector<BYTE> buffer(length);
  // The SID that TOKEN_USER points to lies inside buffer, so its bytes are copied out before
  // buffer goes.
  std::vector<BYTE> sid;
  if (length > 0 && ::GetTokenInformation(token, TokenUser, buffer.data(), length, &length)) {
    const PSID user = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    sid.assign(static_cast<BYTE*>(user), static_cast<BYTE*>(user) + ::GetLengthSid(user));
  }
  ::CloseHandle(token);
  return sid;
}

bool isWellKnown(PSID sid, WELL_KNOWN_SID_TYPE type) { return ::IsWellKnownSid(sid, type) != 0; }

}  // namespace

// A failure at any step leaves descriptor_ null; callers must test attributes() before they create
// anything with it.
OwnerOnly::OwnerOnly() {
  const std::vector<BYTE> sid = userSid();
  if (sid.empty()) return;
  wchar_t* text = nullptr;
  if (!::ConvertSidToStringSidW(const_cast<BYTE*>(sid.data()), &text)) return;
  const std::unique_ptr<wchar_t, LocalFreeDeleter> sidText(text);
  // Owner: the user; DACL protected from inheritance: the user, full
  // control, inherited by files and folders inside.
  const std::wstring sddl = L"O:" + std::wstring(text) + L"D:P(A;OICI;FA;;;" + std::wstring(text) + L")";
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor_,
                                                              nullptr)) {
    descriptor_ = nullptr;
    return;
  }
  attributes_.nLength = sizeof attributes_;
  // Only a pointer is stored, so this object must outlive each call that is given its attributes.
  attributes_.lpSecurityDescriptor = descriptor_;
  attributes_.bInheritHandle = FALSE;
}

OwnerOnly::~OwnerOnly() {
  if (descriptor_ != nullptr) ::LocalFree(descriptor_);
}

// The object is looked up by handle when there is one, otherwise by path. Any failure to read its
// security counts as no.
bool onlyUserMay(HANDLE handle, const wchar_t* path, ACCESS_MASK rights) {
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const SECURITY_INFORMATION wanted = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  const DWORD status =
      handle != nullptr
          ? ::GetSecurityInfo(handle, SE_FILE_OBJECT, wanted, &owner, nullptr, &dacl, nullptr, &descriptor)
          : ::GetNamedSecurityInfoW(path, SE_FILE_OBJECT, wanted, &owner, nullptr, &dacl, nullptr, &descriptor);
  if (status != ERROR_SUCCESS) return false;
  // owner and dacl point into this one allocation, so it must be held until the loop is done.
  const std::unique_ptr<void, LocalFreeDeleter> held(descriptor);
  const std::vector<BYTE> user = userSid();
  // The owner has to be the user as well, since an owner can rewrite the DACL whatever it says
  // now.
  if (user.empty() || owner == nullptr || !::EqualSid(owner, const_cast<BYTE*>(user.data()))) return false;
  // No DACL at all lets everybody in.
  if (dacl == nullptr) return false;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* entry = nullptr;
    if (!::GetAce(dacl, i, &entry)) return false;
    const auto* header = static_cast<ACE_HEADER*>(entry);
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
    // One shared bit is enough to make an entry count. An entry that grants others none of the
    // asked rights, such as reading when rights covers only writing, does no harm.
    if ((allowed->Mask & rights) == 0) continue;
    // The SID is stored inside the entry and begins at SidStart, so this pointer is good only
    // while the descriptor is held.
    const PSID sid = const_cast<DWORD*>(&allowed->SidStart);
    const bool trusted = ::EqualSid(sid, const_cast<BYTE*>(user.data())) || isWellKnown(sid, WinLocalSystemSid) ||
                         isWellKnown(sid, WinBuiltinAdministratorsSid) || isWellKnown(sid, WinCreatorOwnerSid);
    if (!trusted) return false;
  }
  // A DACL that is present but has no entries also ends here: it grants nobody access, unlike a
  // missing one.
  return true;
}

}  // namespace kalkulo::security
