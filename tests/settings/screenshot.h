// Pictures of windows on the test's X display, kept as test artefacts (binary PPM files).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace settingstest {

// The folder the settings tests keep their pictures in: artefacts/ of the build folder.
std::filesystem::path artefacts_folder();

// Saves what the window (an X window id as `winfo id` gives it) shows now. Returns why it could
// not, or nothing. The caller makes Tk finish drawing first (`update`).
std::optional<std::string> save_window_picture(const std::string& window_id,
                                               const std::filesystem::path& file);

}  // namespace settingstest
