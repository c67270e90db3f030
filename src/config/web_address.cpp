/*
 * Turns typed addresses and paths into something Windows can open. The winpath part works on path
 * text alone: split_root cuts a path into drive, root and rest, and join, dirname and is_absolute
 * build on that cut. open_external_target expands "~" and then variables, looks for the result on
 * disk and hands it to the shell, while normalize_url_value checks and completes an address
 * without opening it. Environment access goes through a lookup argument, so the expansion
 * functions do not depend on the real process environment. Bad input and shell failures are
 * reported by exceptions.
 */
#include "config/web_address.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "config/constants.h"
#include "config/errors.h"
#include "config/items.h"
#include "config/path_text.h"
#include "config/text.h"
#include "platform/winapi.h"

namespace fs = std::filesystem;

namespace winpath {
namespace {

bool is_sep(char c) {
  return c == '\\' || c == '/';
}

// A hyphen belongs to the name, so "$A-B" looks up "A-B" and not "A".
bool is_var_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// Folds just s to upper case, so the prefix must be given in upper case.
bool starts_with_ci(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char a = s[i], b = prefix[i];
    if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
    if (a != b) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> process_environment(std::string_view name) {
  return win::get_environment_variable(name);
}

// "C:\a" splits into "C:", "\" and "a"; "C:a" has no root, "\a" has no drive, and
// "\\server\share\a" has the whole share as its drive. The three pieces put together give the
// input again.
RootedPath split_root(std::string_view p) {
  // The copy with uniform separators serves for searching. It has the same length as p, so its
  // offsets also cut p, and the pieces keep the slashes as typed.
  std::string norm(p);
  for (char& c : norm) {
    if (c == '/') c = '\\';
  }
  if (!norm.empty() && norm[0] == '\\') {
    if (norm.size() > 1 && norm[1] == '\\') {
      // A share (\\server\share) or a device (\\.\name, \\?\UNC\server\share).
      size_t start = starts_with_ci(norm, "\\\\?\\UNC\\") ? 8 : 2;
      size_t index = norm.find('\\', start);
      if (index == std::string::npos) return {std::string(p), "", ""};
      size_t index2 = norm.find('\\', index + 1);
      if (index2 == std::string::npos) return {std::string(p), "", ""};
      return {std::string(p.substr(0, index2)), std::string(p.substr(index2, 1)),
              std::string(p.substr(index2 + 1))};
    }
    return {"", std::string(p.substr(0, 1)), std::string(p.substr(1))};
  }
  if (norm.size() > 1 && norm[1] == ':') {
    if (norm.size() > 2 && norm[2] == '\\') {
      return {std::string(p.substr(0, 2)), std::string(p.substr(2, 1)), std::string(p.substr(3))};
    }
    return {std::string(p.substr(0, 2)), "", std::string(p.substr(2))};
  }
  return {"", "", std::string(p)};
}

// Both parts are needed: "C:a" depends on the current folder of its drive and "\a" on the current
// drive.
bool is_absolute(std::string_view path) {
  RootedPath parts = split_root(path);
  return !parts.drive.empty() && !parts.root.empty();
}

std::string join(std::string_view base, std::string_view path) {
  // The separator the base already uses, so a folder written with "/" stays usable.
  const char sep =
      base.find('/') != std::string_view::npos && base.find('\\') == std::string_view::npos ? '/' : '\\';
  RootedPath result = split_root(base);
  RootedPath next = split_root(path);
  // A rooted path replaces the folder of the base but keeps its drive if it names none: "C:\a" and
  // "\b" give "C:\b".
  if (!next.root.empty()) {
    if (!next.drive.empty() || result.drive.empty()) result.drive = next.drive;
    result.root = next.root;
    result.rest = next.rest;
  } else {
    if (!next.drive.empty() && next.drive != result.drive) {
      // On another drive the base has no meaning, so the path is returned alone. If just the case
      // differs, as with "C:\a" and "c:b", the folder is kept and the drive takes the new
      // spelling: "c:\a\b".
      if (text::to_lower(next.drive) != text::to_lower(result.drive)) return std::string(path);
      result.drive = next.drive;
    }
    if (!result.rest.empty() && !is_sep(result.rest.back())) result.rest += sep;
    result.rest += next.rest;
  }
  // A share followed by a relative path still needs its separator.
  if (!result.rest.empty() && result.root.empty() && !result.drive.empty() && result.drive.back() != ':' &&
      !is_sep(result.drive.back())) {
    return result.drive + sep + result.rest;
  }
  return result.drive + result.root + result.rest;
}

// Trailing separators go but the root stays: "C:\a\b" gives "C:\a", and "C:\a" gives "C:\". A path
// ending in a separator loses just that.
std::string dirname(std::string_view path) {
  RootedPath parts = split_root(path);
  size_t i = parts.rest.size();
  while (i > 0 && !is_sep(parts.rest[i - 1])) --i;
  std::string head = parts.rest.substr(0, i);
  while (!head.empty() && is_sep(head.back())) head.pop_back();
  return parts.drive + parts.root + head;
}

std::string expand_user(std::string_view path, const EnvLookup& env) {
  if (!path.starts_with('~')) return std::string(path);
  // Ends at the first separator, so "~\x" gives 1 and a name after the tilde gives more.
  size_t i = 1;
  while (i < path.size() && !is_sep(path[i])) ++i;
  std::string home;
  if (auto profile = env("USERPROFILE")) {
    home = *profile;
  } else if (auto home_path = env("HOMEPATH")) {
    home = join(env("HOMEDRIVE").value_or(""), *home_path);
  } else {
    return std::string(path);
  }
  // A named user's folder is taken to lie beside the current profile: with the profile
  // "C:\Users\me", "~other\x" becomes "C:\Users\other\x".
  if (i != 1) home = join(dirname(home), path.substr(1, i - 1));
  return home + std::string(path.substr(i));
}

// Makes a single pass from left to right and does not scan inserted values again, so a value
// holding "%" cannot expand further. Unknown variables stay as written, and doubled "%%" and "$$"
// stand for one character.
std::string expand_vars(std::string_view path, const EnvLookup& env) {
  if (path.find('$') == std::string_view::npos && path.find('%') == std::string_view::npos) {
    return std::string(path);
  }
  std::string out;
  size_t i = 0;
  const size_t n = path.size();
  while (i < n) {
    char c = path[i];
    if (c == '\'') {
      // Quoted: copied as written, up to and with the closing apostrophe.
      size_t close = path.find('\'', i + 1);
      if (close == std::string_view::npos) {
        out += path.substr(i);
        break;
      }
      out += path.substr(i, close - i + 1);
      i = close + 1;
    } else if (c == '%') {
      if (i + 1 < n && path[i + 1] == '%') {
        out += '%';
        i += 2;
        continue;
      }
      size_t close = path.find('%', i + 1);
      // Without a closing mark the rest is copied unchanged, and nothing behind it is expanded.
      if (close == std::string_view::npos) {
        out += path.substr(i);
        break;
      }
      std::string_view name = path.substr(i + 1, close - i - 1);
      auto value = env(name);
      out += value ? *value : "%" + std::string(name) + "%";
      i = close + 1;
    } else if (c == '$') {
      if (i + 1 < n && path[i + 1] == '$') {
        out += '$';
        i += 2;
      } else if (i + 1 < n && path[i + 1] == '{') {
        size_t close = path.find('}', i + 2);
        if (close == std::string_view::npos) {
          out += path.substr(i);
          break;
        }
        std::string_view name = path.substr(i + 2, close - i - 2);
        auto value = env(name);
        out += value ? *value : "${" + std::string(name) + "}";
        i = close + 1;
      } else {
        size_t end = i + 1;
        while (end < n && is_var_char(path[end])) ++end;
        std::string_view name = path.substr(i + 1, end - i - 1);
        auto value = env(name);
        out += value ? *value : "$" + std::string(name);
        i = end;
      }
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

}  // namespace winpath

namespace config {
namespace {

fs::path to_fs_path(const std::string& utf8) {
  // The char8_t string makes the library read the bytes as UTF-8; a plain char string would be
  // read in the system's code page on Windows.
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string from_fs_path(const fs::path& path) {
  std::u8string s = path.u8string();
  return std::string(reinterpret_cast<const char*>(s.data()), s.size());
}

bool path_exists(const std::string& path) {
  // The error code overload does not throw for a failed query, which then counts as not existing.
  std::error_code ec;
  return fs::exists(to_fs_path(path), ec);
}

}  // namespace

std::string normalize_url_value(std::string_view value) {
  std::string s = text::trim(value);
  if (s.empty()) throw ValidationError("网址不能为空");
  // The ends are already trimmed, so this finds white space inside the address.
  if (text::contains_space(s)) throw ValidationError("网址中不能包含空格");
  if (is_scheme_address(s)) return s;
  if (s.find('.') != std::string::npos && s[0] != '/' && s[0] != '\\') return "https://" + s;
  throw ValidationError("网址需要类似 https://example.com 或 www.example.com");
}

std::string open_external_target(std::string_view value) {
  std::string raw = text::trim(value);
  // Paths are often pasted in quotes. Quotes at both ends go, and a text of nothing but quotes
  // becomes empty and is refused below.
  size_t first = raw.find_first_not_of('"');
  raw = first == std::string::npos ? std::string() : raw.substr(first, raw.find_last_not_of('"') - first + 1);
  if (raw.empty()) throw ValidationError("文件或文件夹路径不能为空");

  const winpath::EnvLookup env = winpath::process_environment;
  // The tilde goes first, so it counts just where it was typed at the start and not when a
  // variable's value begins with one.
  std::string expanded = winpath::expand_vars(winpath::expand_user(raw, env), env);

  std::string candidate = expanded;
  if (!winpath::is_absolute(expanded)) {
    std::string joined = winpath::join(from_fs_path(APP_DIR()), expanded);
    // The program's own folder is tried first for a relative path, and used only if something is
    // there. Otherwise the candidate is checked as it stands, against the current folder.
    if (path_exists(joined)) candidate = joined;
  }

  // If nothing is found on disk the expanded text goes to the shell unchanged, which lets it
  // resolve a bare program name such as "notepad.exe" by its own search.
  std::string target = expanded;
  std::optional<std::string> working_dir;
  if (path_exists(candidate)) {
    std::error_code ec;
    fs::path path = to_fs_path(candidate);
    // canonical also follows links. If it fails, the absolute path with "." and ".." removed is
    // used instead.
    fs::path resolved = fs::canonical(path, ec);
    if (ec) resolved = fs::absolute(path, ec).lexically_normal();
    target = from_fs_path(resolved);
    // A file is started in the folder it was named in, taken from the path before links were
    // followed. A folder gets no working directory.
    if (!fs::is_directory(path, ec))
      working_dir = from_fs_path(fs::absolute(path, ec).lexically_normal().parent_path());
  }

  // Both strings must outlive the call, which receives pointers into them.
  std::u16string file = win::to_utf16(target);
  std::u16string dir = working_dir ? win::to_utf16(*working_dir) : std::u16string();
  win::HINSTANCE result = win::ShellExecuteW(nullptr, u"open", file.c_str(), nullptr,
                                             working_dir ? dir.c_str() : nullptr, win::SW_SHOW);
  auto code = reinterpret_cast<std::intptr_t>(result);
  // ShellExecuteW reports success by a value above 32; the handle type is historical and the value
  // is just a number.
  if (code <= 32) {
    throw OsError("Windows 无法打开目标（错误 " + std::to_string(code) + "）：" + shown_text(target),
                  "ShellExecuteW", static_cast<std::uint32_t>(code));
  }
  return target;
}

}  // namespace config
