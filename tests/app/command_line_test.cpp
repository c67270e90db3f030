/*
 * Checks the text that a relaunch hands to Windows as a command line. Fixed tables pin the quoting
 * of single arguments and the joining of several, and a round trip then feeds a joined line to the
 * system's own splitter and expects the same words back. The tables show which form is produced,
 * while the round trip shows that a started program can read it.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/winapi.h"

namespace {

TEST(CommandLine, QuotesEachArgumentByTheWindowsRules) {
  struct Row {
    const char* name;
    std::string argument;
    std::string quoted;
  };
  // A backslash is special just in front of a quote. Two backslashes and an inner quote become
  // four plus one that escapes the quote, and the end of an enclosed argument is doubled because
  // the closing quote follows it.
  const std::vector<Row> rows = {
      {"plain word stays", "abc", "abc"},
      {"empty is quoted", "", "\"\""},
      {"space is quoted", "a b", "\"a b\""},
      {"tab is quoted", "a\tb", "\"a\tb\""},
      {"inner quote is escaped without enclosing", "a\"b", "a\\\"b"},
      {"backslashes before a quote are doubled", "a\\\\\"b", "a\\\\\\\\\\\"b"},
      {"lone quote", "\"", "\\\""},
      {"backslashes elsewhere stay", "C:\\dir\\file", "C:\\dir\\file"},
      {"trailing backslash of an unquoted argument stays", "C:\\dir\\", "C:\\dir\\"},
      {"trailing backslashes of a quoted argument are doubled", "C:\\my dir\\", "\"C:\\my dir\\\\\""},
      {"two trailing backslashes of a quoted argument", "a b\\\\", "\"a b\\\\\\\\\""},
      {"quote and space", "say \"hi\"", "\"say \\\"hi\\\"\""},
      {"non-ASCII stays", "配置 文件", "\"配置 文件\""},
  };
  for (const Row& row : rows) EXPECT_EQ(app::quote_windows_argument(row.argument), row.quoted) << row.name;
}

TEST(CommandLine, JoinsArgumentsWithSingleSpaces) {
  EXPECT_EQ(app::join_windows_command_line({"first arg", "second", "--admin-relaunch-attempted"}),
            "\"first arg\" second --admin-relaunch-attempted");
  // An empty argument must leave a pair of quotes behind, or the later words would move up by one.
  EXPECT_EQ(app::join_windows_command_line({"", "x"}), "\"\" x");
  EXPECT_EQ(app::join_windows_command_line({}), "");
}

// What the started program reads back: the system's own splitting (under Wine and on Windows,
// shell32's), so a relaunch passes each argument on unchanged, Chinese ones included.
TEST(CommandLine, JoinedArguments_SplitBackUnchanged) {
  const std::vector<std::string> arguments = {
      "配置 文件", "测试\\文件夹\\",    "说\"明\"",         "",
      "a\\\\\"b",  "C:\\测试 文件夹\\", "\\\\服务器\\共享", "\t",
  };
  // The splitter treats the first word as the program's path, so one is put in front and the
  // comparison starts at index 1.
  const std::u16string line = win::to_utf16("C:\\revivov.exe " + app::join_windows_command_line(arguments));
  int count = 0;
  win::WCHAR** words = win::CommandLineToArgvW(line.c_str(), &count);
  ASSERT_NE(words, nullptr);
  std::vector<std::string> split;
  for (int n = 1; n < count; ++n) split.push_back(win::from_utf16(words[n]));
  // The word array is one block that the caller has to free, after the words have been copied out.
  win::LocalFree(words);
  EXPECT_EQ(split, arguments);
}

}  // namespace
