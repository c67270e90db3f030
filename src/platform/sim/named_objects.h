// Where the simulated desktop keeps named mutexes and events, so that two processes of the
// simulated build find each other's objects.
#pragma once

#include <filesystem>

namespace sim::detail {

// The user's own folder: $XDG_RUNTIME_DIR/revivov-sim, else /tmp/revivov-<uid>, mode 0700 and
// owned by the user (anything else is refused).
std::filesystem::path user_namespace_dir();
// REVIVOV_SIM_NAMESPACE when set, else the user's folder.
std::filesystem::path namespace_dir();
// A fresh folder inside the user's folder, published in REVIVOV_SIM_NAMESPACE for this process
// and its children.
std::filesystem::path create_private_namespace();
void remove_private_namespace(const std::filesystem::path& dir);

}  // namespace sim::detail
