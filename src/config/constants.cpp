/*
 * Holds the one installation in force: its resolved paths and the defaults document built from its
 * folder. The first reader builds it from the executable's folder; later readers fetch it through
 * an atomic pointer without taking the mutex. The mutex only serialises building, on that first
 * read or when the folder is switched.
 */
#include "config/constants.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

#include "config/defaults.h"
#include "config/errors.h"
#include "config/value.h"

namespace config {

InstallPaths InstallPaths::from_folder(const std::filesystem::path& folder) {
  std::error_code ec;
  // weakly_canonical accepts a folder whose last parts do not exist. If it still fails, the path
  // is only tidied as text, so links in it stay unresolved.
  std::filesystem::path dir = std::filesystem::weakly_canonical(std::filesystem::absolute(folder), ec);
  if (ec) dir = std::filesystem::absolute(folder).lexically_normal();
  InstallPaths p;
  p.app_dir = dir;
  p.config_file = dir / "config.json";
  p.default_config_file = dir / "default_config.json";
  p.readme_file = dir / "README.md";
  p.log_file = dir / "wendrix.log";
  p.icon_file = dir / "app_icon.ico";
  p.icon_png_file = dir / "app_icon.png";
  return p;
}

namespace {

struct Installation {
  InstallPaths paths;
  Json default_config;
};

// The installation in force. Replaced ones are kept alive so that references stay valid.
std::atomic<const Installation*> g_current{nullptr};
std::mutex g_mutex;
std::vector<std::unique_ptr<Installation>>& all_installations() {
  static std::vector<std::unique_ptr<Installation>> all;
  return all;
}

// The caller must hold g_mutex, which guards the list. The pointer is stored last, so a reader
// without the lock sees a finished installation, and a throw before that leaves the former one in
// force.
const Installation* install_locked(const std::filesystem::path& folder) {
  auto inst = std::make_unique<Installation>();
  inst->paths = InstallPaths::from_folder(folder);
  inst->default_config = build_default_config(inst->paths.default_config_file);
  const Installation* raw = inst.get();
  all_installations().push_back(std::move(inst));
  g_current.store(raw, std::memory_order_release);
  return raw;
}

const Installation& installation() {
  const Installation* current = g_current.load(std::memory_order_acquire);
  if (current != nullptr) return *current;
  std::lock_guard lock(g_mutex);
  // Another thread may have installed one while this thread waited for the lock.
  current = g_current.load(std::memory_order_acquire);
  if (current == nullptr) current = install_locked(executable_path().parent_path());
  return *current;
}

}  // namespace

const InstallPaths& install_paths() {
  return installation().paths;
}

const Json& DEFAULT_CONFIG() {
  return installation().default_config;
}

void set_app_dir_for_tests(const std::filesystem::path& folder) {
  std::lock_guard lock(g_mutex);
  install_locked(folder);
}

}  // namespace config
