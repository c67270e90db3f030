// Web addresses and the files, folders and programs that items open. The Windows path rules
// (drives, shares, %NAME%, ~) are pure functions, so they behave the same on every system.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace config {

// The address to open: a scheme address unchanged, or "https://" in front of a text with a
// full stop. Throws ValidationError with the user's message.
std::string normalize_url_value(std::string_view value);

// Hands a file, folder or program to the shell with the verb "open" and returns the target.
// The whole value is one path: nothing in it becomes a program argument. Throws
// ValidationError for an empty path and OsError when the shell refuses.
std::string open_external_target(std::string_view value);

}  // namespace config

namespace winpath {

// Looks an environment variable up by name; letter case does not matter.
using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The process environment, names compared without regard to letter case.
std::optional<std::string> process_environment(std::string_view name);

// "C:" or "\\server\share", then the root separator, then the rest.
struct RootedPath {
  std::string drive, root, rest;
};
RootedPath split_root(std::string_view path);

// Both a drive or share and a root folder ("C:\x", "\\server\share\x").
bool is_absolute(std::string_view path);
// A rooted path lands on the base's drive; a path on another drive stays there.
std::string join(std::string_view base, std::string_view path);
// The path without its last component.
std::string dirname(std::string_view path);

// A leading "~" (alone or before a separator) becomes the profile folder; "~name" the folder
// of that name beside it. Unchanged when no profile folder is known.
std::string expand_user(std::string_view path, const EnvLookup& env);
// %NAME%, $NAME and ${NAME}; unset variables stay as written, "%%" and "$$" become one sign,
// nothing between two apostrophes is expanded.
std::string expand_vars(std::string_view path, const EnvLookup& env);

}  // namespace winpath
