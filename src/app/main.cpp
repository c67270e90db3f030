#include <cstdio>
#include <exception>

#include "tk/interp.h"

int main() {
  try {
    tk::Interp interp;
    interp.call({"wm", "title", ".", "Revivov"});
    interp.call({"wm", "geometry", ".", "1480x840"});
    interp.main_loop();
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "revivov: %s\n", e.what());
    return 1;
  }
}
