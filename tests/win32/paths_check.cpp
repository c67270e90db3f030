// Non-ASCII names under Windows (or Wine): an installation folder and an import file named in
// Chinese, and arguments in Chinese passed to another process. Windows' ANSI code page cannot
// hold such names; the program must keep them in UTF-16 and UTF-8 all the way.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "config/config_store.h"
#include "config/constants.h"
#include "config/errors.h"
#include "config/file_ops.h"
#include "config/path_text.h"
#include "platform/winapi.h"
#include "support/temp_dir.h"
#include "textimport/import_dispatch.h"

namespace {

class Win32Paths : public testing::Test {
 protected:
  Win32Paths() : folder(dir.path() / u8"测试 文件夹") {
    std::filesystem::create_directories(folder);
    config::set_app_dir_for_tests(folder);
  }

  testsupport::TempDir dir;
  std::filesystem::path folder;
};

TEST_F(Win32Paths, ConfigurationIsSavedAndLoadedInAChineseNamedInstallationFolder) {
  EXPECT_EQ(config::path_text(config::APP_DIR().filename()), "测试 文件夹");
  Json loaded = config::load_config();  // the first start writes both files
  EXPECT_TRUE(std::filesystem::is_regular_file(folder / u8"config.json"));
  loaded["run_as_admin"] = true;
  config::save_config(loaded);
  EXPECT_TRUE(std::filesystem::is_regular_file(config::config_backup_path()));
  EXPECT_EQ(config::config_backup_path().parent_path(), config::APP_DIR());
  EXPECT_EQ(config::load_config().at("run_as_admin"), true);
}

TEST_F(Win32Paths, ErrorsNameTheChineseFolderInUtf8) {
  try {
    (void)config::read_file_bytes(folder / u8"缺少.json");
    FAIL() << "a missing file was read";
  } catch (const OsError& error) {
    EXPECT_NE(std::string(error.what()).find("测试 文件夹\\缺少.json"), std::string::npos) << error.what();
  }
}

TEST_F(Win32Paths, AnImportFileWithAChineseNameIsRead) {
  const std::filesystem::path file = folder / u8"导入 列表.txt";
  config::write_new_file_synced(file, "甲\n乙\n甲\n");
  EXPECT_EQ(textimport::extract_items_from_file(file), (std::vector<std::string>{"甲", "乙"}));
}

// The started program reads its arguments from the wide command line, as the elevated copy does.
TEST(Win32Arguments, ChineseArgumentsReachTheStartedProgramUnchanged) {
  const std::vector<std::string> arguments = {"配置 文件", "C:\\测试 文件夹\\", "说\"明\"", "",
                                              "--admin-relaunch-attempted"};
  std::vector<std::string> command = {"arguments"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  const auto program = config::executable_path().parent_path() / u8"win32_helper.exe";
  const win::ChildProcessResult result =
      win::run_child_process(config::path_text(program), command, std::chrono::seconds(60));
  ASSERT_EQ(result.exit_code, 0u) << result.errors;
  std::vector<std::string> received;
  std::size_t start = 0;
  for (std::size_t end; (end = result.output.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string line = result.output.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();  // the text-mode stream's line end
    received.push_back(line);
  }
  EXPECT_EQ(received, arguments) << result.output;
}

}  // namespace
