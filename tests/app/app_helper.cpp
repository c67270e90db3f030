// A second process of the simulated build for the start-up tests.
//   app_helper start <app_dir>             the program's main steps under the start-up guard
//   app_helper failing-start <app_dir> <record_file>
//                                          the same, with the error box answered by scripted
//                                          dialogs; the box's kind, title, icon and text go to the file
// The exit status is the program's.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/startup.h"
#include "config/constants.h"
#include "tk/dialogs.h"
#include "tk/interp.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() < 2) {
    std::fprintf(stderr, "usage: app_helper start|failing-start APP_DIR [RECORD_FILE]\n");
    return 2;
  }
  config::set_app_dir_for_tests(args[1]);
  auto body = [] { app::run_main({}); };
  if (args[0] == "start") return app::run_with_startup_guard(body);
  if (args[0] == "failing-start" && args.size() == 3) {
    const std::string record_file = args[2];
    return app::run_with_startup_guard(body, [&](const std::string& title, const std::string& text) {
      tk::Interp interp;
      interp.call({"wm", "withdraw", "."});
      tk::Dialogs dialogs(interp);
      dialogs.script({std::nullopt});
      app::show_startup_error_box_with(dialogs, title, text);
      std::ofstream out(record_file, std::ios::binary);
      for (const tk::DialogRequest& request : dialogs.record())
        out << tk::dialog_kind_name(request.kind) << '\n'
            << request.title << '\n'
            << request.options.at("icon") << '\n'
            << request.text;
    });
  }
  std::fprintf(stderr, "app_helper: unknown mode %s\n", args[0].c_str());
  return 2;
}
