/*
 * Checks tk::Dialogs with scripted answers: each dialog takes the next one instead of opening a
 * window, and leaves a record of what was asked. The tests cover the order of answers, the form of
 * returned paths and a script that has run out.
 */
#include "tk/dialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/tk_fixture.h"

namespace {

using DialogsTest = testsupport::TkTest;

// Tk answers with "/" everywhere: the same path in the separators of the platform's own paths.
std::string platform_form(const std::string& path) {
  // Going through char8_t has the bytes read as UTF-8; on Windows a plain std::string would be
  // read in the code page and garble Chinese names.
  std::filesystem::path native(std::u8string(path.begin(), path.end()));
  const std::u8string text = native.make_preferred().u8string();
  return std::string(text.begin(), text.end());
}

TEST_F(DialogsTest, ScriptedAnswersAreTakenInOrderAndRecorded) {
  tk::Dialogs dialogs(interp());
  // One answer per dialog, the message box included; nullopt stands for a cancelled dialog.
  dialogs.script({"/tmp/a.txt", std::nullopt, "yes", "#123456", "ok"});
  EXPECT_EQ(dialogs.open_file("导入文件", {{"文本", "*.txt"}}), platform_form("/tmp/a.txt"));
  EXPECT_EQ(dialogs.choose_folder("选择文件夹"), std::nullopt);
  EXPECT_TRUE(dialogs.ask_yes_no("确认", "继续吗？"));
  EXPECT_EQ(dialogs.choose_color("颜色", "#ffffff"), "#123456");
  dialogs.message("设置有误", "快捷键不能为空", "error");
  EXPECT_EQ(dialogs.unused_answers(), 0u);

  const auto& record = dialogs.record();
  ASSERT_EQ(record.size(), 5u);
  EXPECT_EQ(record[0].kind, tk::DialogKind::OpenFile);
  EXPECT_EQ(record[0].title, "导入文件");
  EXPECT_EQ(record[0].options.at("filetypes"), "文本 (*.txt)");
  EXPECT_EQ(record[4].title, "设置有误");
  EXPECT_EQ(record[4].text, "快捷键不能为空");
  EXPECT_EQ(record[4].options.at("icon"), "error");
  EXPECT_EQ(record[4].options.at("parent"), ".") << "each record names the dialog's parent";
}

TEST_F(DialogsTest, FileAndFolderAnswers_ComeInThePlatformsOwnForm) {
  tk::Dialogs dialogs(interp());
  const std::string file = "C:/Users/测试 文件夹/词库.txt";
  const std::string other = "C:/Users/测试 文件夹/b.csv";
  // open_files takes a single answer holding a Tcl list. Obj::list quotes its elements, without
  // which the space in the folder name would split a path.
  dialogs.script({file, tk::Obj::list({file, other}).str(), file, "C:/Users/测试 文件夹"});
  EXPECT_EQ(dialogs.open_file("导入文件", {}), platform_form(file));
  EXPECT_EQ(dialogs.open_files("导入文件", {}),
            (std::vector<std::string>{platform_form(file), platform_form(other)}));
  EXPECT_EQ(dialogs.save_file("导出", {}), platform_form(file));
  EXPECT_EQ(dialogs.choose_folder("选择文件夹"), platform_form("C:/Users/测试 文件夹"));
  EXPECT_EQ(dialogs.unused_answers(), 0u);
}

TEST_F(DialogsTest, UnscriptedDialogFailsAtOnceInsteadOfBlocking) {
  tk::Dialogs dialogs(interp());
  dialogs.script({});
  EXPECT_THROW(dialogs.ask_yes_no("确认", "继续吗？"), tk::UnscriptedDialog);
  // The dialog is recorded before the missing answer throws.
  EXPECT_EQ(dialogs.record().size(), 1u);
}

}  // namespace
