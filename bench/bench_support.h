// What the benchmarks share: a scratch installation folder, and the whole program on the
// settings window's words page.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "config/constants.h"
#include "controller/radial_input_app.h"

namespace bench {

// A temporary installation folder that the program's files go to while it lives.
class ScratchInstallation {
 public:
  ScratchInstallation() {
    std::random_device rd;
    dir_ = std::filesystem::temp_directory_path() / ("revivov-bench-" + std::to_string(rd()));
    std::filesystem::create_directories(dir_);
    config::set_app_dir_for_tests(dir_);
  }
  ~ScratchInstallation() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  ScratchInstallation(const ScratchInstallation&) = delete;
  ScratchInstallation& operator=(const ScratchInstallation&) = delete;
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

// The program on the simulated desktop with its words page shown. REVIVOV_BENCH_NO_XIM=1 measures
// without X input methods, as on Windows: Xlib scans one event filter per input context, and Tk
// gives every entry and text box one, so with thousands of rows that scan outweighs the rest.
class WordsPageProgram : public ScratchInstallation {
 public:
  WordsPageProgram() : app(std::make_unique<RadialInputApp>()) {
    const char* no_xim = std::getenv("REVIVOV_BENCH_NO_XIM");
    if (no_xim != nullptr && std::string(no_xim) == "1") app->interp().call({"tk", "useinputmethods", 0});
    app->settings().show_page("words");
    app->interp().update();
  }
  ~WordsPageProgram() { app.reset(); }
  std::unique_ptr<RadialInputApp> app;
};

// A round trip to the X server, which it answers only once it has handled every earlier request.
inline void settle_server(RadialInputApp& app) {
  app.interp().call({"winfo", "pointerxy", app.root()});
}

}  // namespace bench
