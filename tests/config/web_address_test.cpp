/*
 * Checks the path from what a user typed to the request handed to the Windows shell. Web addresses
 * are trimmed, checked and given a scheme. File targets lose their quotes, have variables
 * expanded, are looked up on disk, and reach the shell either as a canonical path or unchanged.
 * The path rules are tested on plain strings with a made-up environment, while the opening tests
 * run against a simulated desktop that records each shell request.
 */
#include "config/web_address.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "config/constants.h"
#include "config/errors.h"
#include "config/text.h"
#include "platform/sim/desktop.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Shared by the refusals about the form of an address; empty input and inner spaces have messages
// of their own.
const std::string kFormMessage = "网址需要类似 https://example.com 或 www.example.com";

// Returns the message of the expected error type. Another exception type passes through and fails
// the test, and a call that does not throw yields a text that matches no expected message. Error
// comes first in the parameter list so that error_of<OsError>(...) can name it while the callable
// is deduced.
template <typename Error = ValidationError>
std::string error_of(auto&& call) {
  try {
    call();
  } catch (const Error& e) {
    return e.what();
  }
  return "<no error>";
}

TEST(NormalizeUrlValue, SchemeKeptOrSecureSchemeAdded) {
  struct Row {
    const char* name;
    std::string in, out;
  };
  for (const Row& r :
       std::vector<Row>{{"web_prefix", "www.example.com", "https://www.example.com"},
                        {"web_prefix_upper", " WWW.Example.com ", "https://WWW.Example.com"},
                        {"scheme_kept", "http://example.com/a?b=1", "http://example.com/a?b=1"},
                        {"other_scheme_kept", "ftp://files", "ftp://files"},
                        {"bare_domain", "example.com", "https://example.com"},
                        {"ip", "127.0.0.1:8080", "https://127.0.0.1:8080"}}) {
    EXPECT_EQ(config::normalize_url_value(r.in), r.out) << r.name;
  }
}

// Trimming comes first, so two spaces are reported as empty. The space check goes before the check
// of the form, as a space gets its own message. A full stop is not enough to pass: "/a.b" has one
// but is refused for its leading slash.
TEST(NormalizeUrlValue, RefusesWithTheUsersMessage) {
  struct Row {
    const char* name;
    std::string in, message;
  };
  for (const Row& r : std::vector<Row>{{"empty", "", "网址不能为空"},
                                       {"two_spaces", "  ", "网址不能为空"},
                                       {"inner_space", "www.a .com", "网址中不能包含空格"},
                                       {"inner_ideographic_space", "a.b\u3000c", "网址中不能包含空格"},
                                       {"no_full_stop", "abc", kFormMessage},
                                       {"slash_start", "/a.b", kFormMessage},
                                       {"backslash_start", "\\\\server\\a.b", kFormMessage},
                                       {"scheme_without_rest", "https://", kFormMessage}}) {
    EXPECT_EQ(error_of([&] { config::normalize_url_value(r.in); }), r.message) << r.name;
  }
}

// In each row drive, root and rest put together spell the input again, so splitting loses nothing.
// A path is absolute only with both a drive (or share) and a root: "C:Windows" lacks the root, and
// "\Windows" and "/tmp/a" lack the drive.
TEST(WindowsPaths, RootsAndAbsoluteness) {
  struct Row {
    const char* name;
    std::string path, drive, root, rest;
    bool absolute;
  };
  for (const Row& r : std::vector<Row>{
           {"drive_root", "C:\\Windows", "C:", "\\", "Windows", true},
           {"drive_forward_slash", "c:/x/y", "c:", "/", "x/y", true},
           {"drive_relative", "C:Windows", "C:", "", "Windows", false},
           {"root_only", "\\Windows", "", "\\", "Windows", false},
           {"unc", "\\\\server\\share\\dir", "\\\\server\\share", "\\", "dir", true},
           {"unc_forward", "//server/share/x", "//server/share", "/", "x", true},
           {"unc_share_only", "\\\\server\\share", "\\\\server\\share", "", "", false},
           {"long_unc", "\\\\?\\UNC\\srv\\sh\\x", "\\\\?\\UNC\\srv\\sh", "\\", "x", true},
           {"relative", "notes\\a.txt", "", "", "notes\\a.txt", false},
           {"posix_absolute", "/tmp/a", "", "/", "tmp/a", false},
       }) {
    winpath::RootedPath parts = winpath::split_root(r.path);
    EXPECT_EQ(parts.drive, r.drive) << r.name;
    EXPECT_EQ(parts.root, r.root) << r.name;
    EXPECT_EQ(parts.rest, r.rest) << r.name;
    EXPECT_EQ(winpath::is_absolute(r.path), r.absolute) << r.name;
  }
}

// A rooted path keeps the drive of the base, and a path on another drive replaces the base
// completely. "c:x" counts as the same drive as "C:\App" since case is ignored, but the later
// spelling wins, giving "c:\App\x". The separator added follows the style of the base.
TEST(WindowsPaths, JoinFollowsTheDriveRules) {
  struct Row {
    const char* name;
    std::string base, path, out;
  };
  for (const Row& r : std::vector<Row>{
           {"relative", "C:\\App", "a\\b.txt", "C:\\App\\a\\b.txt"},
           {"base_with_separator", "C:\\App\\", "b.txt", "C:\\App\\b.txt"},
           {"rooted_lands_on_base_drive", "C:\\App", "\\Windows", "C:\\Windows"},
           {"other_drive_stays", "C:\\App", "D:\\x", "D:\\x"},
           {"other_drive_relative_stays", "C:\\App", "D:x", "D:x"},
           {"same_drive_other_case", "C:\\App", "c:x", "c:\\App\\x"},
           {"unc_base", "\\\\srv\\share", "x", "\\\\srv\\share\\x"},
           {"absolute_replaces", "C:\\App", "E:\\y", "E:\\y"},
           {"slash_base_keeps_slashes", "/opt/app", "notes.txt", "/opt/app/notes.txt"},
       }) {
    EXPECT_EQ(winpath::join(r.base, r.path), r.out) << r.name;
  }
  EXPECT_EQ(winpath::dirname("C:\\Users\\me"), "C:\\Users");
  // The root separator stays, because "C:" alone would mean the current folder of that drive.
  EXPECT_EQ(winpath::dirname("C:\\me"), "C:\\");
  // Trailing separators end an empty last name, so the folder itself comes back and not its
  // parent.
  EXPECT_EQ(winpath::dirname("\\\\srv\\share\\u\\me\\\\"), "\\\\srv\\share\\u\\me");
}

// Stands in for the process environment and ignores case in names, as Windows does. The map is
// captured by value, so the returned lookup outlives the argument.
winpath::EnvLookup env_of(std::map<std::string, std::string> vars) {
  return [vars](std::string_view name) -> std::optional<std::string> {
    for (const auto& [key, value] : vars) {
      if (text::to_upper(key) == text::to_upper(name)) return value;
    }
    return std::nullopt;
  };
}

// "~bob" is taken as a neighbour of the current home: the parent of C:\Users\me is C:\Users, which
// gives C:\Users\bob. The rest of the path is appended as typed, so "~/a" keeps its forward slash.
TEST(WindowsPaths, HomeFolderExpansion) {
  auto env = env_of({{"USERPROFILE", "C:\\Users\\me"}});
  struct Row {
    const char* name;
    std::string in, out;
  };
  for (const Row& r : std::vector<Row>{{"alone", "~", "C:\\Users\\me"},
                                       {"backslash", "~\\Desktop\\a.txt", "C:\\Users\\me\\Desktop\\a.txt"},
                                       {"slash", "~/a", "C:\\Users\\me/a"},
                                       {"other_user", "~bob\\x", "C:\\Users\\bob\\x"},
                                       {"not_leading", "a\\~\\b", "a\\~\\b"}}) {
    EXPECT_EQ(winpath::expand_user(r.in, env), r.out) << r.name;
  }
  // Without USERPROFILE the home is HOMEDRIVE followed by HOMEPATH; with none of them set the path
  // stays as it was.
  EXPECT_EQ(winpath::expand_user("~\\x", env_of({{"HOMEDRIVE", "D:"}, {"HOMEPATH", "\\home\\u"}})),
            "D:\\home\\u\\x");
  EXPECT_EQ(winpath::expand_user("~\\x", env_of({})), "~\\x");
}

// Unknown names and unclosed signs are left in place, so a path that merely contains % or $
// survives. A doubled sign gives one literal sign. Text in single quotes is copied with its
// quotes, and an unclosed quote protects the rest. A $ name may contain a dash, so "$tool-dir" is
// looked up whole.
TEST(WindowsPaths, EnvironmentVariableExpansion) {
  auto env = env_of({{"AppData", "C:\\Users\\me\\AppData"}, {"TOOL-DIR", "D:\\t"}, {"X", "1"}});
  struct Row {
    const char* name;
    std::string in, out;
  };
  for (const Row& r : std::vector<Row>{
           {"percent", "%APPDATA%\\app", "C:\\Users\\me\\AppData\\app"},
           {"case_ignored", "%appdata%", "C:\\Users\\me\\AppData"},
           {"dollar", "$AppData\\x", "C:\\Users\\me\\AppData\\x"},
           {"dollar_name_with_dash", "$tool-dir\\y", "D:\\t\\y"},
           {"braces", "${X}y", "1y"},
           {"unset_stays", "%NOPE%\\$NOPE\\${NOPE}", "%NOPE%\\$NOPE\\${NOPE}"},
           {"doubled_signs", "100%% $$x", "100% $x"},
           {"quoted_not_expanded", "'%X%' %X%", "'%X%' 1"},
           {"unclosed_quote", "a'%X%", "a'%X%"},
           {"unclosed_percent", "50%X", "50%X"},
           {"lone_dollar", "a$ b", "a$ b"},
           {"unclosed_brace", "${X", "${X"},
           {"non_ascii_kept", "文件\\%X%", "文件\\1"},
       }) {
    EXPECT_EQ(winpath::expand_vars(r.in, env), r.out) << r.name;
  }
}

// Points the installation folder at a temporary one for the length of a test. That folder is
// global state, so the old value is saved before the change and put back afterwards.
class OpenExternalTarget : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_app_dir_ = config::APP_DIR();
    fs::create_directories(app_.path());
    config::set_app_dir_for_tests(app_.path());
  }
  void TearDown() override { config::set_app_dir_for_tests(previous_app_dir_); }

  // Resolves ".." and symbolic links, and throws if the path does not exist, so create the file or
  // folder first.
  static std::string canonical(const fs::path& p) { return fs::canonical(p).string(); }

  // Reports a wrong count but still returns, with an empty request if there is none, because a
  // fatal assertion cannot be used in a function that returns a value.
  sim::ShellRequest only_request() {
    std::vector<sim::ShellRequest> requests = desktop_.shell_requests();
    EXPECT_EQ(requests.size(), 1u);
    return requests.empty() ? sim::ShellRequest{} : requests.back();
  }

  sim::Desktop desktop_;
  testsupport::TempDir app_;
  testsupport::TempDir data_;
  fs::path previous_app_dir_;
};

TEST_F(OpenExternalTarget, QuotedFolderOpensWithoutWorkingFolder) {
  fs::create_directories(data_ / "文件夹");
  // Blanks outside and two layers of quotes: both must be peeled off before the folder can be
  // found.
  std::string quoted = "  \"\"" + (data_ / "文件夹").string() + "\"\" ";
  EXPECT_EQ(config::open_external_target(quoted), canonical(data_ / "文件夹"));
  sim::ShellRequest request = only_request();
  EXPECT_EQ(request.verb, "open");
  EXPECT_EQ(request.file, canonical(data_ / "文件夹"));
  EXPECT_EQ(request.params, "");
  // A folder is opened without a working folder; a file gets the folder that contains it.
  EXPECT_EQ(request.dir, "");
  EXPECT_EQ(request.show, 5);
}

TEST_F(OpenExternalTarget, ExistingFileOpensInItsOwnFolder) {
  fs::create_directories(data_ / "sub");
  testsupport::write_file(data_ / "a.txt", "x");
  // The detour through sub/.. shows that both the result and the working folder come from the
  // resolved path, not from the typed one.
  std::string path = (data_ / "sub" / ".." / "a.txt").string();
  EXPECT_EQ(config::open_external_target(path), canonical(data_ / "a.txt"));
  EXPECT_EQ(only_request().dir, canonical(data_.path()));
}

TEST_F(OpenExternalTarget, RelativeNameFoundInInstallationFolder) {
  // Written to the installation folder that SetUp installed, so the bare name is found there.
  testsupport::write_file(app_ / "说明.txt", "x");
  EXPECT_EQ(config::open_external_target("说明.txt"), canonical(app_ / "说明.txt"));
  EXPECT_EQ(only_request().dir, canonical(app_.path()));
}

// What is not found on disk may still mean something to the shell. It is passed on whole, without
// its outer quotes: "tool.exe --flag" is not split, so the params stay empty.
TEST_F(OpenExternalTarget, UnknownTargetsGoToTheShellUnchanged) {
  for (std::string value : std::vector<std::string>{"notepad.exe", "\"C:\\Windows\"",
                                                    (data_ / "tool.exe").string() + " --flag"}) {
    std::string expected = value == "\"C:\\Windows\"" ? "C:\\Windows" : value;
    EXPECT_EQ(config::open_external_target(value), expected) << value;
    // Requests pile up over the loop, so the newest is taken here; only_request would fail from
    // the second round on.
    sim::ShellRequest request = desktop_.shell_requests().back();
    EXPECT_EQ(request.file, expected) << value;
    EXPECT_EQ(request.params, "") << value;
    EXPECT_EQ(request.dir, "") << value;
  }
}

TEST_F(OpenExternalTarget, EnvironmentVariablesAreExpanded) {
  testsupport::write_file(data_ / "b.txt", "x");
  win::set_environment_variable("REVIVOV_TEST_DATA", data_.path().string());
  EXPECT_EQ(config::open_external_target("%revivov_test_data%/b.txt"), canonical(data_ / "b.txt"));
  // Removing the variable cleans up the process environment and also sets up the next check, in
  // which the unknown name stays in the text.
  win::set_environment_variable("REVIVOV_TEST_DATA", std::nullopt);
  EXPECT_EQ(config::open_external_target("%REVIVOV_TEST_DATA%\\c"), "%REVIVOV_TEST_DATA%\\c");
}

TEST_F(OpenExternalTarget, EmptyPathIsRefusedBeforeTheShell) {
  // Quotes and blanks are peeled until nothing is left, so quotes around nothing count as empty
  // too.
  for (std::string value : {"", "   ", "\"\"", " \"\"\"\" "}) {
    EXPECT_EQ(error_of([&] { config::open_external_target(value); }), "文件或文件夹路径不能为空") << value;
  }
  EXPECT_TRUE(desktop_.shell_requests().empty());
}

TEST_F(OpenExternalTarget, ShellFailureIsAnOsErrorWithCodeAndTarget) {
  // The simulated shell returns this code. ShellExecuteW reports success by a value above 32, so
  // 32 below is still an error and 33 is the first success.
  desktop_.set_shell_result(2);
  try {
    config::open_external_target("missing.exe");
    // Without this line a call that does not throw would pass the test unnoticed.
    FAIL() << "no error";
  } catch (const OsError& e) {
    EXPECT_STREQ(e.what(), "Windows 无法打开目标（错误 2）：missing.exe");
    EXPECT_EQ(e.call(), "ShellExecuteW");
    EXPECT_EQ(e.code(), 2u);
  }
  desktop_.set_shell_result(32);
  // The type is named because error_of catches ValidationError by default.
  EXPECT_EQ(error_of<OsError>([] { config::open_external_target("x"); }),
            "Windows 无法打开目标（错误 32）：x");
  desktop_.set_shell_result(33);
  EXPECT_EQ(config::open_external_target("x"), "x");
}

}  // namespace
