// Files as rings from the words page's button: one new ring per file that yields items, the
// report of what was imported and what failed, and imported texts kept as the text they are.
#include "settings/files_as_rings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "config/items.h"
#include "settings/imported_items.h"
#include "support/temp_dir.h"
#include "words_fixture.h"

namespace {

namespace fs = std::filesystem;
using settingstest::path_text;

// Checks the import of files as rings at two levels. The first tests call the helper functions
// directly: how one token is stored, how a file's texts become items and a report line, and how a
// ring is named. The others run a started settings window through one path: `press_import` scripts
// the dialog answers, then clicks the button, and the test reads back the in-memory config, the
// editor's variables, the list selection, the status and the recorded dialogs. The answers have to
// be scripted before the click, because the import asks for them while it runs.
const fs::path kFixtures = fs::path(REVIVOV_FIXTURES_DIR) / "rings";

// The expected stored form of a token that cannot stay a bare string: the explicit type keeps it
// text, and label and value both hold the whole token, so "a|b" is not cut into a label "a" and a
// value "b".
Json text_item(const std::string& text) {
  return Json{{"label", text}, {"type", "text"}, {"value", text}};
}

TEST(ImportedItems, TokenIsPlainOnlyWhenItReadsBackAsItself) {
  struct Row {
    const char* name;
    std::string token;
    Json stored;
  };
  // A row expects a bare JSON string where the token can stand for itself, and a `text_item` where
  // its separator or prefix would give it another meaning. Both web address rows stay bare
  // strings.
  const std::vector<Row> rows = {
      {"a word", "普通词", Json("普通词")},
      {"a web address, as files as rings want it", "https://www.example.com",
       Json("https://www.example.com")},
      {"a bare www address", "www.example.com", Json("www.example.com")},
      {"a label and an open action", "报表=>open:C:\\Tools\\a.exe", text_item("报表=>open:C:\\Tools\\a.exe")},
      {"a label and a key combination", "x|hotkey:win+r", text_item("x|hotkey:win+r")},
      {"an open prefix", "open:D:\\a.exe", text_item("open:D:\\a.exe")},
      {"a Chinese key prefix", "快捷键：ctrl+c", text_item("快捷键：ctrl+c")},
      {"a web prefix in front of another address", "网址:www.evil.example",
       text_item("网址:www.evil.example")},
      {"a text prefix", "text:你好", text_item("text:你好")},
      {"a word holding ->", "左->右", text_item("左->右")},
      {"a word holding |", "a|b", text_item("a|b")},
  };
  for (const Row& row : rows) {
    const Json stored = settings::literal_text_item(row.token);
    EXPECT_EQ(stored, row.stored) << row.name;
    // Whatever the form, the item does what the imported text says: it types that text (or
    // opens the web address that it is).
    const Json action = config::parse_item_action(stored);
    EXPECT_EQ(action["value"], row.token) << row.name;
    EXPECT_NE(action["type"], "hotkey") << row.name;
    EXPECT_NE(action["type"], "open") << row.name;
  }
}

TEST(ImportedItems, NulRepeatsAndThePerFileLimit) {
  // The explicit lengths keep the zero characters in the strings; built from a bare literal,
  // "a\0b" would end after "a". With U+0000 removed it becomes a second "ab", and the lone zero
  // becomes empty, so six texts leave four items.
  const std::vector<std::string> texts = {std::string("a\0b", 3), "ab", "c", std::string(1, '\0'), "d", "e"};
  const settings::ImportedItems all = settings::imported_ring_items(texts);
  EXPECT_EQ(all.items, Json::array({"ab", "c", "d", "e"})) << "U+0000 out, then one of each";
  EXPECT_EQ(all.left_out, 0u);
  EXPECT_EQ(settings::imported_file_line("词库.txt", all), "词库.txt（4项）");

  // The limit applies after cleaning and removing repeats: of "ab", "c", "d" and "e" two are kept
  // and two counted as left out. Counting raw texts would give four left out.
  const settings::ImportedItems capped = settings::imported_ring_items(texts, 2);
  EXPECT_EQ(capped.items, Json::array({"ab", "c"}));
  EXPECT_EQ(capped.left_out, 2u);
  // The limit in this line is the constant `kImportedItemsPerFile`, not the 2 passed above; the
  // two counts come from the result.
  EXPECT_EQ(settings::imported_file_line("大.txt", capped),
            "大.txt（2项，超出每个文件 " + std::to_string(settings::kImportedItemsPerFile) +
                " 项的上限，另有 2 项未导入）");
}

TEST(ImportedItems, RingNameIsTheFileNameWithoutItsLastSuffix) {
  struct Row {
    const char* file;
    const char* name;
  };
  // Only the last suffix goes, in any letter case, so "data.final.csv" gives "data.final". A
  // leading dot starts no suffix, a closing dot with nothing after it stays, and folders are
  // dropped.
  const std::vector<Row> rows = {
      {"a.txt", "a"},
      {"data.final.csv", "data.final"},
      {"词库.backup.TXT", "词库.backup"},
      {"README", "README"},
      {".txt", ".txt"},
      {"notes.", "notes."},
      {"/tmp/x/b.docx", "b"},
  };
  for (const Row& row : rows) EXPECT_EQ(settings::ring_name_from_file(row.file, 4), row.name) << row.file;
}

// Fixture for the window tests. Three rings exist before each test, so the first imported ring has
// index 3 and the fourth place in the list.
class FilesAsRings : public settingstest::WordsTest {
 protected:
  void SetUp() override {
    WordsTest::SetUp();
    start();  // the three built-in rings
    show_words();
  }
  // Runs one import from click to closed report. An empty `files` stands for a cancelled chooser
  // and scripts no second answer, since no report follows; otherwise the chooser gets the paths as
  // one list string and the report gets "ok".
  void press_import(const std::vector<fs::path>& files) {
    if (files.empty()) {
      app->dialogs().script({std::nullopt});
    } else {
      std::vector<tk::Obj> paths;
      for (const fs::path& file : files) paths.emplace_back(path_text(file));
      app->dialogs().script({tk::Obj::list(paths).str(), "ok"});
    }
    const std::string button = *find_by_text(app->settings().pages.at("words"), "导入文件成环");
    click_at(button, std::stoi(tcl({"winfo", "width", button})) / 2,
             std::stoi(tcl({"winfo", "height", button})) / 2);
    // Shows that the chooser, and the report if one was scripted, really appeared. A failure here
    // returns from this helper only, so the calling test still goes on to its own checks.
    ASSERT_EQ(app->dialogs().unused_answers(), 0u);
  }
  std::vector<std::string> ring_names() {
    std::vector<std::string> names;
    for (const Json& ring : app->config()["rings"]) names.push_back(ring["name"].get<std::string>());
    return names;
  }
  // The latest dialog recorded, which is the report only after an import that was not cancelled.
  const tk::DialogRequest& report() { return app->dialogs().record().back(); }
};

TEST_F(FilesAsRings, GoodAndFailingFile_OneNewRing_AndTheWarningListsBoth) {
  press_import({kFixtures / "a.txt", kFixtures / "b.csv"});
  const tk::DialogRequest chooser = app->dialogs().record().at(0);
  EXPECT_EQ(chooser.kind, tk::DialogKind::OpenFiles);
  EXPECT_EQ(chooser.title, "导入文件成环");
  EXPECT_EQ(chooser.options.at("filetypes"),
            "常见文本/表格/文档 (*.txt *.csv *.tsv *.xlsx *.xlsm *.xls *.docx *.doc *.md *.log *.rtf);"
            "文本文件 (*.txt *.md *.log *.rtf);表格文件 (*.xlsx *.xlsm *.xls *.csv *.tsv);"
            "Word 文档 (*.docx *.doc);所有文件 (*.*)");
  // Asserted, not just expected, so that the test stops before index 3 is read if no ring was
  // added.
  ASSERT_EQ(app->config()["rings"].size(), 4u);
  // The extra parentheses keep the commas inside the braces from being taken as macro argument
  // separators.
  EXPECT_EQ(app->config()["rings"][3],
            (Json{{"name", "a"}, {"shortcut", "4"}, {"items", {"苹果", "香蕉", "橙子", "葡萄", "西瓜"}}}));
  // The status counts new rings, not chosen files: two files went in and one yielded items.
  EXPECT_EQ(status(), "已导入 1 个环，点保存设置写入配置");
  EXPECT_EQ(report().title, "部分文件未导入");
  EXPECT_EQ(report().options.at("icon"), "warning");
  EXPECT_EQ(report().text, "已导入：\na.txt（5项）\n\n未导入：\nb.csv: 没有提取到可用内容");
  // The editor moves to the new ring. Its shortcut is "4" while the list selection is "3", because
  // the keys count from one and the list from zero.
  EXPECT_EQ(app->settings().ring_name_var->get(), "a");
  EXPECT_EQ(app->settings().ring_shortcut_var->get(), "4");
  EXPECT_EQ(list_selection(), std::vector<std::string>{"3"});
}

TEST_F(FilesAsRings, TwoGoodFiles_TheLastIsShown_AndTheInformationBoxListsBoth) {
  press_import({kFixtures / "词库.backup.txt", kFixtures / "data.final.csv"});
  // New rings follow the built-in ones in the order the files were chosen, so the second file
  // lands at index 4 with the key "5".
  EXPECT_EQ(ring_names(), (std::vector<std::string>{"景别", "焦段", "运镜", "词库.backup", "data.final"}));
  EXPECT_EQ(app->config()["rings"][4]["shortcut"], "5");
  EXPECT_EQ(app->settings().selected_ring_index, 4);
  EXPECT_EQ(app->settings().ring_name_var->get(), "data.final");
  EXPECT_EQ(report().title, "导入完成");
  EXPECT_EQ(report().options.at("icon"), "info");
  EXPECT_EQ(report().text,
            "已导入：\n词库.backup.txt（2项）\ndata.final.csv（4项）\n\n确认无误后点“保存设置”。");
}

TEST_F(FilesAsRings, WordFileMarkedUtf16AndAPicture_TheTextsBecomeRingsAndThePictureIsRefused) {
  const fs::path doc = fs::path(REVIVOV_FIXTURES_DIR) / "textimport" / "french.doc";
  // A byte-order mark, then "first", an unpaired surrogate half and "second".
  testsupport::write_file(dir / "marked.txt", std::string("\xFF\xFE"
                                                          "f\0i\0r\0s\0t\0\x00\xD8 \0s\0e\0c\0o\0n\0d\0",
                                                          28));
  std::string picture = "\xFF\xD8\xFF\xE0";
  // 7919 is odd, so each run of 256 steps produces every byte value once, zero included: 0, 239,
  // 222 and so on. The content is therefore the same in each run of the test.
  for (int i = 0; i < 4096; ++i) picture += static_cast<char>((i * 7919) % 256);
  testsupport::write_file(dir / "photo.jpg", picture);
  press_import({doc, dir / "marked.txt", dir / "photo.jpg"});
  ASSERT_EQ(app->config()["rings"].size(), 5u);
  EXPECT_EQ(app->config()["rings"][3]["items"], (Json{"développeur", "café", "naïve"}));
  // The unpaired half turns into U+FFFD and stays attached to "first"; the blank after it is what
  // separates the two items.
  EXPECT_EQ(app->config()["rings"][4]["items"], (Json{"first\uFFFD", "second"}));
  EXPECT_EQ(
      report().text,
      "已导入：\nfrench.doc（3项）\nmarked.txt（2项）\n\n未导入：\nphoto.jpg: 文件内容不是文本，无法导入：" +
          path_text(dir / "photo.jpg"));
}

TEST_F(FilesAsRings, RingsPastTheNinth_GetNoNumberKey) {
  // Seven copies of one path have to give seven rings: neither the repeated file nor the repeated
  // name "a" is merged. With the three built-in rings that makes ten.
  press_import(std::vector<fs::path>(7, kFixtures / "a.txt"));
  ASSERT_EQ(app->config()["rings"].size(), 10u);
  EXPECT_EQ(app->config()["rings"][8]["shortcut"], "9");
  // The ring at index 8 takes "9", the last single digit; the next one gets an empty shortcut, not
  // "10".
  EXPECT_EQ(app->config()["rings"][9]["shortcut"], "");
  EXPECT_EQ(app->settings().ring_shortcut_var->get(), "");
  EXPECT_EQ(list_entries().back(), "a · 5项");
}

TEST_F(FilesAsRings, EveryFileFailing_NoRingAndTheSelectionStays) {
  // Selects the second ring and sets a known status, so that a changed selection or an overwritten
  // status would show up below.
  click_ring_entry(1);
  app->set_status("前");
  press_import({kFixtures / "b.csv", dir / "missing.txt"});
  EXPECT_EQ(ring_names(), (std::vector<std::string>{"景别", "焦段", "运镜"}));
  EXPECT_EQ(app->settings().ring_name_var->get(), "焦段");
  EXPECT_EQ(list_selection(), std::vector<std::string>{"1"});
  EXPECT_EQ(status(), "前");
  EXPECT_EQ(report().title, "部分文件未导入");
  // Only the beginning is compared, because the reason given for the missing file is not fixed by
  // this test. With nothing imported, the first list reads "无".
  EXPECT_TRUE(report().text.starts_with("已导入：\n无\n\n未导入：\nb.csv: 没有提取到可用内容\nmissing.txt: "))
      << report().text;
}

TEST_F(FilesAsRings, CancelledChooserLeavesTheEditorsEditsUnwritten) {
  const Json before = app->config();
  // Changes the editor's variable only. A cancelled import must neither write this edit to the
  // config nor reload the row over it.
  app->settings().item_row_shown(0)->title_var->set("未保存");
  press_import({});
  EXPECT_EQ(app->config(), before);
  EXPECT_EQ(app->settings().item_row_shown(0)->title_var->get(), "未保存");
  EXPECT_EQ(app->dialogs().record().size(), 1u) << "no report";
}

TEST_F(FilesAsRings, ActionLikeTokensStayTextThroughTheImportAndTheItemTable) {
  press_import({kFixtures / "tokens.txt"});
  // Strings and objects are mixed on purpose: the comparison covers the stored form of each token
  // as well as its text, in file order.
  const Json expected = Json::array({
      "普通词",
      text_item("报表=>open:C:\\Tools\\a.exe"),
      text_item("x|hotkey:win+r"),
      text_item("open:D:\\a.exe"),
      "https://www.example.com",
      text_item("左->右"),
      text_item("快捷键:ctrl+c"),
      text_item("网址:www.evil.example"),
      text_item("text:你好"),
      "空字",
  });
  EXPECT_EQ(app->config()["rings"][3]["items"], expected);
  // The ring is in the editor; moving to another ring writes the rows back, each row the user
  // left alone as it was stored.
  click_ring_entry(0);
  // The same value is expected after the rows were written back, so an object flattened to a
  // string, or a text item reread as an action, would fail here.
  EXPECT_EQ(app->config()["rings"][3]["items"], expected);
}

TEST_F(FilesAsRings, PipesAndFoldersAreRefusedBeforeOpening_AndTheOtherFilesStillImport) {
  // Opened, a pipe nobody writes to would hold the whole program.
  const fs::path pipe = dir / "words.txt";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0) << "mkfifo";
  fs::create_directory(dir / "folder.txt");
  // The two refused entries come before the good file, so its ring shows that a refusal does not
  // end the loop over the files.
  press_import({pipe, dir / "folder.txt", kFixtures / "a.txt"});
  EXPECT_EQ(ring_names(), (std::vector<std::string>{"景别", "焦段", "运镜", "a"}));
  EXPECT_EQ(report().title, "部分文件未导入");
  EXPECT_EQ(report().text,
            "已导入：\na.txt（5项）\n\n未导入：\nwords.txt: 这不是普通文件（可能是管道或设备），已拒绝导入\n"
            "folder.txt: 这是一个文件夹，不是文件");
}

TEST_F(FilesAsRings, FileNamesWithBidirectionalControlsAreShownWithThemMadeVisible) {
  // "报告\u202Etxt.exe" would read as "报告exe.txt" in the report.
  const fs::path disguised = dir / fs::path(u8"报告\u202Etxt.exe");
  testsupport::write_file(disguised, "一\n二\n");
  const fs::path empty = dir / fs::path(u8"空\u2066.txt");
  // An empty file yields no items, which puts the second name into the failed list; the first,
  // with two lines, goes into the imported one. Both lists are thus checked for visible controls.
  testsupport::write_file(empty, "");
  press_import({disguised, empty});
  EXPECT_EQ(report().text,
            "已导入：\n报告<U+202E>txt.exe（2项）\n\n未导入：\n空<U+2066>.txt: 没有提取到可用内容");
  // Only the report replaces the control with "<U+202E>"; the ring's name loses just the suffix
  // ".exe".
  EXPECT_EQ(ring_names().back(), "报告\u202Etxt") << "the ring keeps the name as it is";
}

}  // namespace
