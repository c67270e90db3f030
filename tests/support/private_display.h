// A private X server for one test process, so that tests running side by side never share a
// display: each has its own keyboard focus, pointer and windows.
#pragma once

#include <string>

namespace testsupport {

// Starts Xvfb on a free display number, points DISPLAY at it and ends the server when this
// process ends (also when it dies). Returns an empty string on success, else what went wrong.
std::string start_private_display();

}  // namespace testsupport
