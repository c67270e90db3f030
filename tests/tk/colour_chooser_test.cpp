/*
 * Opens Tk's real colour chooser with and without a title and checks what its window shows.
 * choose_color blocks in its own event loop, so a polling job queued beforehand reads the title
 * and closes the window from inside that loop.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/tk_fixture.h"
#include "tk/dialogs.h"

namespace {

using ColourChooserTest = testsupport::TkTest;

// The real chooser, closed from its title bar once it is on screen.
TEST_F(ColourChooserTest, ColourChooser_WithoutATitle_KeepsItsOwnDefaultTitle) {
  // Looked up in the ::tk namespace's message catalogue, so the expected title follows the
  // locale's translation.
  const std::string default_title = interp().call({"namespace", "eval", "::tk", "::msgcat::mc Color"}).str();
  struct Row {
    const char* name;
    const char* title;
    std::string shown;
  };
  const std::vector<Row> rows = {{"no title", "", default_title}, {"a title", "颜色", "颜色"}};
  for (const Row& row : rows) {
    tk::Dialogs dialogs(interp());
    const std::string chooser = ".__tk__color";
    std::string shown;
    std::function<void()> look;
    std::vector<tk::Job> jobs;
    // Captures itself by reference to re-arm every 10 ms until the chooser is viewable, so the
    // variable must exist before this assignment.
    look = [&] {
      if (interp().call({"winfo", "exists", chooser}).str() == "1" &&
          interp().call({"winfo", "viewable", chooser}).str() == "1") {
        shown = interp().call({"wm", "title", chooser}).str();
        // The user closes it from its title bar.
        interp().call({"uplevel", "#0", interp().call({"wm", "protocol", chooser, "WM_DELETE_WINDOW"})});
        return;
      }
      jobs.push_back(interp().after(10, look));
    };
    jobs.push_back(interp().after(10, look));
    EXPECT_EQ(dialogs.choose_color(row.title, "#336699"), std::nullopt) << row.name;
    EXPECT_EQ(shown, row.shown) << row.name;
  }
}

}  // namespace
