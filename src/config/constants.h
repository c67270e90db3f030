// The installation folder, the files in it, and the names and versions shared by the program.
// Built once at start from the executable's folder and never changed afterwards, except by
// tests, which point the program at a temporary installation folder.
#pragma once

#include <filesystem>
#include <string_view>

namespace config {

inline constexpr std::string_view APP_NAME = "Revivov";
inline constexpr std::string_view APP_DISPLAY_NAME = APP_NAME;
inline constexpr std::string_view APP_SUBTITLE = "效率工具";
// From the build (the project's version), as the manifest and the package name are.
inline constexpr std::string_view APP_VERSION = REVIVOV_VERSION;
inline constexpr std::string_view HIDE_AFTER_SELECT_DEFAULT_VERSION = "V25";
inline constexpr std::string_view SELECTION_MODE_DEFAULT_VERSION = "V33";
inline constexpr std::string_view ADMIN_RELAUNCH_FLAG = "--admin-relaunch-attempted";

// Every file of the program, addressed relative to one folder.
struct InstallPaths {
  std::filesystem::path app_dir;
  std::filesystem::path config_file;
  std::filesystem::path default_config_file;
  std::filesystem::path readme_file;
  std::filesystem::path log_file;
  std::filesystem::path icon_file;
  std::filesystem::path icon_png_file;

  // The paths of an installation in `folder` (made absolute, "." and ".." and links resolved).
  static InstallPaths from_folder(const std::filesystem::path& folder);
};

// The installation in force. The first call builds it from the executable's folder (and builds
// DEFAULT_CONFIG from its default_config.json); it throws OsError when that folder cannot be
// determined. Safe to read from any thread.
const InstallPaths& install_paths();

// Module constants of the installation in force.
inline const std::filesystem::path& APP_DIR() {
  return install_paths().app_dir;
}
inline const std::filesystem::path& CONFIG_FILE() {
  return install_paths().config_file;
}
inline const std::filesystem::path& DEFAULT_CONFIG_FILE() {
  return install_paths().default_config_file;
}
inline const std::filesystem::path& README_FILE() {
  return install_paths().readme_file;
}
inline const std::filesystem::path& LOG_FILE() {
  return install_paths().log_file;
}
inline const std::filesystem::path& ICON_FILE() {
  return install_paths().icon_file;
}
inline const std::filesystem::path& ICON_PNG_FILE() {
  return install_paths().icon_png_file;
}

// Points the program at another installation folder and rebuilds DEFAULT_CONFIG from the
// default_config.json there. For tests, before any thread that reads the constants starts.
// References handed out earlier stay valid.
void set_app_dir_for_tests(const std::filesystem::path& folder);

// The absolute path of the running executable, links resolved. Throws OsError when it cannot
// be determined. Each platform supplies its own (the executable_path source file).
std::filesystem::path executable_path();

}  // namespace config
