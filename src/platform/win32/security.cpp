// Security descriptors of the named objects: the current user's, at medium integrity.
#include <memory>
#include <string>

#include "platform/win32/native.h"
// (after windows.h)
#include <aclapi.h>
#include <sddl.h>

namespace win {
namespace {

// The user of the process's token as a string SID ("S-1-5-21-..."); empty on failure.
std::wstring current_user_sid(DWORD& error) {
  ::HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
    error = ::GetLastError();
    return {};
  }
  ::DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[size > 0 ? size : 1]);
  std::wstring text;
  if (size > 0 && ::GetTokenInformation(token, TokenUser, buffer.get(), size, &size)) {
    wchar_t* sid = nullptr;
    if (::ConvertSidToStringSidW(reinterpret_cast<::TOKEN_USER*>(buffer.get())->User.Sid, &sid)) {
      text = sid;
      ::LocalFree(sid);
    } else {
      error = ::GetLastError();
    }
  } else {
    error = ::GetLastError();
  }
  ::CloseHandle(token);
  return text;
}

}  // namespace

SameUserSecurity::SameUserSecurity() {
  const std::wstring sid = current_user_sid(error_);
  if (sid.empty()) return;
  // Protected access list: the user alone, full access. Label: medium, no write up, so that
  // processes of the user below high integrity may still open and signal the object.
  const std::wstring sddl = L"D:P(A;;GA;;;" + sid + L")S:(ML;;NW;;;ME)";
  ::PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor,
                                                              nullptr)) {
    error_ = ::GetLastError();
    return;
  }
  auto* attributes = new ::SECURITY_ATTRIBUTES{sizeof(::SECURITY_ATTRIBUTES), descriptor, FALSE};
  descriptor_ = descriptor;
  attributes_ = attributes;
}

SameUserSecurity::~SameUserSecurity() {
  delete static_cast<::SECURITY_ATTRIBUTES*>(attributes_);
  if (descriptor_ != nullptr) ::LocalFree(descriptor_);
}

namespace {

constexpr ::SECURITY_INFORMATION kDaclAndLabel = DACL_SECURITY_INFORMATION | LABEL_SECURITY_INFORMATION;

std::string descriptor_text(::PSECURITY_DESCRIPTOR descriptor) {
  wchar_t* text = nullptr;
  std::string result;
  if (::ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, kDaclAndLabel,
                                                             &text, nullptr)) {
    result = from_utf16(reinterpret_cast<const WCHAR*>(text));
    ::LocalFree(text);
  }
  return result;
}

}  // namespace

std::string SameUserSecurity::description() const {
  return descriptor_ != nullptr ? descriptor_text(descriptor_) : std::string();
}

std::string object_security_text(HANDLE object) {
  ::PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetSecurityInfo(object, SE_KERNEL_OBJECT, kDaclAndLabel, nullptr, nullptr, nullptr, nullptr,
                        &descriptor) != ERROR_SUCCESS)
    return {};
  std::string result = descriptor_text(descriptor);
  ::LocalFree(descriptor);
  return result;
}

}  // namespace win
