/*
 * Checks the program's fixed names and versions, the file paths derived from an install folder,
 * and the path of the running executable. Folder results are compared with canonical paths,
 * because a temporary folder may itself be reached through a link. The last test redirects the
 * path functions to such a folder before it reads them.
 */
#include "config/constants.h"

#include <gtest/gtest.h>

#include "config/defaults.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(Constants, NamesAndVersions) {
  EXPECT_EQ(config::APP_NAME, config::APP_DISPLAY_NAME);
  EXPECT_EQ(config::APP_VERSION, "1.0.1");
  EXPECT_EQ(config::HIDE_AFTER_SELECT_DEFAULT_VERSION, "V25");
  EXPECT_EQ(config::SELECTION_MODE_DEFAULT_VERSION, "V33");
  EXPECT_EQ(config::ADMIN_RELAUNCH_FLAG, "--admin-relaunch-attempted");
}

TEST(Constants, PathsLieInTheRealFolder_WhenGivenThroughDotsAndLinks) {
  testsupport::TempDir dir;
  fs::create_directories(dir / "real" / "sub");
  std::error_code ec;
  // Passing ec keeps a refused link from throwing, so the test can skip instead of failing.
  fs::create_directory_symlink(dir / "real", dir / "link", ec);
  // Windows grants symbolic links only with a privilege, and Wine does not make them at all.
  if (ec) GTEST_SKIP() << "no symbolic link: " << ec.message();
  // The link leads to real/sub, ".." climbs back to real and "." changes nothing, so every path
  // must start at real.
  auto paths = config::InstallPaths::from_folder(dir / "link" / "sub" / ".." / ".");
  fs::path real = fs::canonical(dir / "real");
  EXPECT_EQ(paths.app_dir, real);
  EXPECT_EQ(paths.config_file, real / "config.json");
  EXPECT_EQ(paths.default_config_file, real / "default_config.json");
  EXPECT_EQ(paths.readme_file, real / "README.md");
  EXPECT_EQ(paths.log_file, real / "wendrix.log");
  EXPECT_EQ(paths.icon_file, real / "app_icon.ico");
  EXPECT_EQ(paths.icon_png_file, real / "app_icon.png");
}

TEST(Constants, ExecutablePathIsTheRunningProgram) {
  fs::path exe = config::executable_path();
  EXPECT_TRUE(exe.is_absolute());
  EXPECT_TRUE(fs::is_regular_file(exe));
  EXPECT_EQ(exe.stem(), "config_tests");  // config_tests.exe on Windows
}

TEST(Constants, TestsCanPointTheProgramAtAnotherFolder) {
  testsupport::TempDir dir;
  // Without first_ring_radius the file would be rejected and the built-in rings would answer
  // instead of "x".
  testsupport::write_file(dir / "default_config.json", R"({"rings": [{"name": "x"}], "appearance": {
    "first_ring_radius": 100}})");
  config::set_app_dir_for_tests(dir.path());
  EXPECT_EQ(config::APP_DIR(), fs::canonical(dir.path()));
  EXPECT_EQ(config::CONFIG_FILE(), fs::canonical(dir.path()) / "config.json");
  EXPECT_EQ(config::DEFAULT_CONFIG()["rings"][0]["name"], "x");
}

}  // namespace
