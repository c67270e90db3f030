// The program's entry: the process start, the module constants, then the main steps under the
// start-up guard.
#include <exception>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/startup.h"
#include "config/constants.h"
#include "config/defaults.h"
#include "platform/winapi.h"

int main(int argc, char** argv) {
  app::prepare_process();
  try {
    (void)config::install_paths();
    (void)config::DEFAULT_CONFIG();
  } catch (const std::exception& error) {
    // No error box yet: the constants the box needs may be what failed.
    win::write_console_text(std::string("Revivov: ") + error.what() + "\n");
    return 1;
  }
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (auto wide = app::program_arguments()) arguments = std::move(*wide);
  return app::run_with_startup_guard([&] { app::run_main(arguments); });
}
