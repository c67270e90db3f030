// The child-process runner: CreateProcessW with both output streams captured through pipes,
// read on threads of their own so that neither pipe fills up and stalls the child.
#include <string>
#include <thread>

#include "config/errors.h"
#include "platform/win32/native.h"

namespace win {
namespace {

std::wstring widen(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int size = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), size);
  return out;
}

// Undecodable bytes become U+FFFD, so reading the capture never fails.
std::string clean_utf8(const std::string& bytes) {
  const std::wstring wide = widen(bytes);
  if (wide.empty()) return {};
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                         nullptr, nullptr);
  std::string out(static_cast<size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), size, nullptr,
                        nullptr);
  return out;
}

// One argument by the Windows command-line rules: quoted when empty or holding a space or tab;
// a quote becomes \" with the backslashes before it doubled, and so do trailing backslashes of
// a quoted argument.
void append_quoted(std::wstring& line, const std::wstring& argument) {
  const bool quote = argument.empty() || argument.find_first_of(L" \t") != std::wstring::npos;
  if (quote) line += L'"';
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      line.append(backslashes * 2 + 1, L'\\');
    } else {
      line.append(backslashes, L'\\');
    }
    backslashes = 0;
    line += c;
  }
  line.append(quote ? backslashes * 2 : backslashes, L'\\');
  if (quote) line += L'"';
}

struct Pipe {
  ::HANDLE read = nullptr;
  ::HANDLE write = nullptr;
  ~Pipe() {
    if (read != nullptr) ::CloseHandle(read);
    if (write != nullptr) ::CloseHandle(write);
  }
};

bool make_pipe(Pipe& pipe) {
  ::SECURITY_ATTRIBUTES inherit{sizeof(::SECURITY_ATTRIBUTES), nullptr, TRUE};
  if (!::CreatePipe(&pipe.read, &pipe.write, &inherit, 0)) return false;
  // Only the child's end is inherited.
  return ::SetHandleInformation(pipe.read, HANDLE_FLAG_INHERIT, 0) != 0;
}

void drain(::HANDLE handle, std::string& out) {
  char buffer[4096];
  ::DWORD got = 0;
  while (::ReadFile(handle, buffer, sizeof buffer, &got, nullptr) && got > 0) out.append(buffer, got);
}

}  // namespace

ChildProcessResult run_child_process(const std::string& program, const std::vector<std::string>& arguments,
                                     std::chrono::milliseconds timeout) {
  std::wstring line;
  append_quoted(line, widen(program));
  for (const auto& argument : arguments) {
    line += L' ';
    append_quoted(line, widen(argument));
  }
  Pipe out;
  Pipe err;
  if (!make_pipe(out) || !make_pipe(err)) {
    const ::DWORD code = ::GetLastError();
    throw OsError("无法启动程序：" + program, "CreatePipe", code);
  }
  ::STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = out.write;
  startup.hStdError = err.write;
  ::PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process)) {
    const ::DWORD code = ::GetLastError();
    throw OsError("无法启动程序：" + program, "CreateProcessW", code);
  }
  ::CloseHandle(process.hThread);
  // Our copies of the write ends go, so the readers see the end when the child ends.
  ::CloseHandle(out.write);
  out.write = nullptr;
  ::CloseHandle(err.write);
  err.write = nullptr;

  ChildProcessResult result;
  std::string output;
  std::string errors;
  std::thread out_reader([&] { drain(out.read, output); });
  std::thread err_reader([&] { drain(err.read, errors); });
  const auto ms = timeout.count() < 0 ? 0 : timeout.count();
  const ::DWORD wait =
      ::WaitForSingleObject(process.hProcess, ms >= INFINITE ? INFINITE - 1 : static_cast<::DWORD>(ms));
  if (wait != WAIT_OBJECT_0) {
    result.timed_out = true;
    ::TerminateProcess(process.hProcess, 1);
    ::WaitForSingleObject(process.hProcess, 5000);
    // A grandchild may still hold the pipes: stop reading rather than wait for it.
    ::CancelIoEx(out.read, nullptr);
    ::CancelIoEx(err.read, nullptr);
  }
  out_reader.join();
  err_reader.join();
  ::DWORD code = 1;
  ::GetExitCodeProcess(process.hProcess, &code);
  ::CloseHandle(process.hProcess);
  result.exit_code = code;
  result.output = clean_utf8(output);
  result.errors = clean_utf8(errors);
  return result;
}

}  // namespace win
