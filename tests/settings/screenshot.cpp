/*
 * Saves a picture of one X11 window as a binary PPM file, over a display connection of its own.
 * The pixels are fetched while a temporary error handler is installed, then turned into RGB bytes
 * through the image's colour masks and written out. Success returns an empty optional and failure
 * a short reason, so a window that has vanished costs the caller a message and not the process.
 */
#include "screenshot.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace settingstest {

namespace {

// The 8-bit value of a colour channel under its mask.
unsigned char channel(unsigned long pixel, unsigned long mask) {
  // Without this return the loop below would look for a set bit that an empty mask doesn't have.
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1UL) == 0) ++shift;
  const unsigned long top = mask >> shift;
  // Scales to the full range: for the mask 0xF800 the shift is 11 and top is 31, so 31 gives 255
  // and 16 gives 131.
  return static_cast<unsigned char>(((pixel & mask) >> shift) * 255UL / top);
}

// XDestroyImage is a macro.
struct ImageFree {
  void operator()(XImage* image) const { XDestroyImage(image); }
};

// Xlib's own handler ends the process; a window that went away only fails the picture.
int x_error = 0;
int note_x_error(Display*, XErrorEvent* event) {
  x_error = event->error_code;
  return 0;
}

}  // namespace

std::filesystem::path artefacts_folder() {
  return std::filesystem::path(REVIVOV_ARTEFACTS_DIR) / "settings";
}

std::optional<std::string> save_window_picture(const std::string& window_id,
                                               const std::filesystem::path& file) {
  // Base 0 accepts hexadecimal ids with a 0x prefix as well as decimal ones.
  const Window window = std::strtoul(window_id.c_str(), nullptr, 0);
  const std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
  if (!display) return "no X display";
  x_error = 0;
  XErrorHandler previous = XSetErrorHandler(note_x_error);
  XWindowAttributes attributes{};
  const bool known = XGetWindowAttributes(display.get(), window, &attributes) != 0;
  XImage* taken = known ? XGetImage(display.get(), window, 0, 0, static_cast<unsigned>(attributes.width),
                                    static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap)
                        : nullptr;
  // Xlib's handler is global to the process, so outstanding errors are collected here before the
  // previous handler is put back.
  XSync(display.get(), False);
  XSetErrorHandler(previous);
  const std::unique_ptr<XImage, ImageFree> image(taken);
  if (!image) return "no picture of window " + window_id + " (X error " + std::to_string(x_error) + ")";
  std::vector<unsigned char> rgb;
  rgb.reserve(static_cast<size_t>(attributes.width) * static_cast<size_t>(attributes.height) * 3);
  for (int y = 0; y < attributes.height; ++y) {
    for (int x = 0; x < attributes.width; ++x) {
      const unsigned long pixel = XGetPixel(image.get(), x, y);
      rgb.push_back(channel(pixel, image->red_mask));
      rgb.push_back(channel(pixel, image->green_mask));
      rgb.push_back(channel(pixel, image->blue_mask));
    }
  }
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  std::ofstream out(file, std::ios::binary);
  out << "P6\n" << attributes.width << " " << attributes.height << "\n255\n";
  out.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
  if (!out) return "could not write " + file.string();
  return std::nullopt;
}

}  // namespace settingstest
