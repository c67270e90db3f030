// Simulated shell and process facts: shell requests (recorded, answered as the test chose),
// elevation, the executable's path, optional exports.
#include <cctype>
#include <cstring>
#include <filesystem>

#include "platform/sim/core.h"

namespace sim::detail {
namespace {

// Answers shell, elevation and path calls from settings in the shared core, which Desktop's
// setters change under the same mutex. ShellExecuteW starts nothing: it chooses a result, records
// the request and returns that result. Exports are tracked by absence under keys such as
// "user32:Name", built here for both remove_export and library_exports; the screen code looks up
// one such key as a literal, so the format must stay. Extensions likewise go through extension_of
// both when stored and when looked up, so letter case does not matter.
std::string library_key(win::Library library, const std::string& function) {
  switch (library) {
    case win::Library::user32:
      return "user32:" + function;
    case win::Library::kernel32:
      return "kernel32:" + function;
    case win::Library::shell32:
      break;
  }
  return "shell32:" + function;
}

// Copies text with its terminating 0 as the Windows path functions do; returns what they return.
win::DWORD copy_out(const std::u16string& text, win::WCHAR* buffer, win::DWORD size, bool report_needed) {
  if (buffer == nullptr || size == 0) {
    set_last_error(win::ERROR_INSUFFICIENT_BUFFER);
    return report_needed ? static_cast<win::DWORD>(text.size() + 1) : 0;
  }
  // Sizes count characters, including the terminating 0. The 19 characters of the system folder
  // need size 20; with size 19, report_needed returns 20 and leaves the buffer alone.
  if (text.size() + 1 > size) {
    set_last_error(win::ERROR_INSUFFICIENT_BUFFER);
    if (report_needed) return static_cast<win::DWORD>(text.size() + 1);
    // Cuts the text to fit and returns size itself. Success returns less than size, which is how a
    // caller tells the two apart. The earlier test for 0 keeps size - 1 from wrapping.
    std::memcpy(buffer, text.data(), (size - 1) * sizeof(win::WCHAR));
    buffer[size - 1] = 0;
    return size;
  }
  std::memcpy(buffer, text.data(), text.size() * sizeof(win::WCHAR));
  buffer[text.size()] = 0;
  return static_cast<win::DWORD>(text.size());
}

}  // namespace

std::string extension_of(const std::string& file) {
  const size_t name = file.find_last_of("\\/");
  const size_t dot = file.rfind('.');
  // A dot before the last separator belongs to a folder: "C:\docs.v2\readme" has no extension,
  // while "Report.DOCX" gives ".docx".
  if (dot == std::string::npos || (name != std::string::npos && dot < name)) return {};
  std::string extension = file.substr(dot);
  // tolower is undefined for negative values, which a plain char can hold for non-ASCII bytes.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

}  // namespace sim::detail

namespace win {

using sim::detail::current;
using sim::detail::set_last_error;

HINSTANCE ShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                        int show) {
  auto core = current();
  std::lock_guard lock(core->mutex);
  sim::ShellRequest request{
      from_utf16(verb),  from_utf16(file), from_utf16(parameters), from_utf16(directory), show,
      core->shell_result};
  // A declined elevation is decided before the file association. An accepted one skips the
  // association test, which covers only the empty verb and open, and returns the test's result.
  if (request.verb == "runas" && !core->elevation_accepted) {
    request.result = SE_ERR_ACCESSDENIED;
    set_last_error(ERROR_CANCELLED);
  } else if ((request.verb.empty() || request.verb == "open") &&
             core->unassociated_extensions.count(sim::detail::extension_of(request.file)) != 0) {
    request.result = SE_ERR_NOASSOC;
    set_last_error(ERROR_NO_ASSOCIATION);
  }
  // Refused requests are recorded as well, with the result that was returned.
  core->shell_requests.push_back(request);
  core->note({{"event", "shell"},
              {"verb", request.verb},
              {"file", request.file},
              {"params", request.params},
              {"dir", request.dir},
              {"show", show},
              {"result", request.result}});
  core->note_call("ShellExecuteW", {static_cast<std::int64_t>(handle_value(owner)), show}, request.result);
  // The handle only carries the result number and points at nothing.
  return reinterpret_cast<HINSTANCE>(static_cast<std::intptr_t>(request.result));
}

BOOL IsUserAnAdmin() {
  auto core = current();
  std::lock_guard lock(core->mutex);
  return core->admin ? 1 : 0;
}

HRESULT SetCurrentProcessExplicitAppUserModelID(LPCWSTR id) {
  auto core = current();
  std::lock_guard lock(core->mutex);
  core->app_user_model_id = from_utf16(id);
  core->note_call("SetCurrentProcessExplicitAppUserModelID", {}, 0);
  return 0;
}

BOOL SetDllDirectoryW(LPCWSTR path) {
  auto core = current();
  std::lock_guard lock(core->mutex);
  // The transcript shows 0 for an empty string and 1 for a path or null; no search order changes.
  core->note_call("SetDllDirectoryW", {path != nullptr && *path == 0 ? 0 : 1}, 1);
  return 1;
}

DWORD GetModuleFileNameW(HINSTANCE, WCHAR* buffer, DWORD size) {
  auto core = current();
  std::string path;
  {
    std::lock_guard lock(core->mutex);
    if (core->module_file_name) path = *core->module_file_name;
  }
  // Without a chosen name, or with an empty one, the real executable's path is used. If the link
  // cannot be read, the path stays empty and the function returns 0.
  if (path.empty()) {
    std::error_code error;
    path = std::filesystem::read_symlink("/proc/self/exe", error).string();
  }
  // Too small a buffer truncates here, whereas GetSystemDirectoryW asks for the needed size.
  return sim::detail::copy_out(to_utf16(path), buffer, size, false);
}

UINT GetSystemDirectoryW(WCHAR* buffer, UINT size) {
  return sim::detail::copy_out(u"C:\\Windows\\System32", buffer, size, true);
}

bool library_exports(Library library, const char* function) {
  auto core = current();
  std::lock_guard lock(core->mutex);
  return core->missing_exports.count(sim::detail::library_key(library, function)) == 0;
}

}  // namespace win

namespace sim {

// Stays in force for later requests, except where ShellExecuteW overrides it for a declined
// elevation or a missing association.
void Desktop::set_shell_result(std::int64_t result) {
  std::lock_guard lock(core_->mutex);
  core_->shell_result = result;
}

void Desktop::remove_file_association(const std::string& extension) {
  std::lock_guard lock(core_->mutex);
  // The extension needs its dot: ".PDF" is stored as ".pdf". Without a dot the stored key is empty
  // and matches files that have no extension.
  core_->unassociated_extensions.insert(detail::extension_of("x" + extension));
}

std::vector<ShellRequest> Desktop::shell_requests() const {
  std::lock_guard lock(core_->mutex);
  return core_->shell_requests;
}

// Independent of set_elevation_answer: accepting a runas request does not turn this on.
void Desktop::set_admin(bool admin) {
  std::lock_guard lock(core_->mutex);
  core_->admin = admin;
}

void Desktop::set_elevation_answer(bool accept) {
  std::lock_guard lock(core_->mutex);
  core_->elevation_accepted = accept;
}

void Desktop::remove_export(win::Library library, const std::string& function) {
  std::lock_guard lock(core_->mutex);
  core_->missing_exports.insert(detail::library_key(library, function));
}

void Desktop::set_module_file_name(const std::string& path) {
  std::lock_guard lock(core_->mutex);
  core_->module_file_name = path;
}

std::string Desktop::app_user_model_id() const {
  std::lock_guard lock(core_->mutex);
  return core_->app_user_model_id;
}

}  // namespace sim
