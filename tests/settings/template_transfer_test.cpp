// Template export and import from the words page's buttons: the file that is written, the
// checks that refuse a file before anything changes, the confirmation of actions, and the
// settings window filled from an imported template.
#include "settings/template_transfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "config/config_store.h"
#include "config/constants.h"
#include "config/errors.h"
#include "config/items.h"
#include "settings/files_as_rings.h"
#include "support/temp_dir.h"
#include "words_fixture.h"

namespace {

namespace fs = std::filesystem;
using settingstest::path_text;

// Tests template files at two levels: the TemplateFile tests call the reader and the field
// formatter directly, while the TemplateTransfer tests click the words page's buttons and answer
// the dialogs from a scripted list, in the order they appear. An export takes the form as it
// stands, unsaved edits included. An import first checks the file, then asks a question if the
// template holds actions, then fills the form; config.json changes only when 保存设置 is clicked. The
// tests therefore look separately at the form, the document in memory and the file on disk.
const fs::path kFixtures = fs::path(REVIVOV_FIXTURES_DIR) / "templates";

// A template whose rings hold only text items, padded with spaces to `size` bytes when given.
std::string text_template(size_t size = 0) {
  std::string text = R"({"format": "revivov-template", "rings": [{"name": "甲", "items": ["一", "二"]}]})";
  // Spaces after the closing brace are legal JSON, so a padded template stays valid and only its
  // size is tested. A `size` no larger than the text adds nothing.
  if (size > text.size()) text.append(size - text.size(), ' ');
  return text;
}

// Turns the outcome into text that a table can hold: the exception's message, or "" when the file
// is read.
std::string failure_text(const fs::path& path) {
  try {
    settings::read_template_file(path);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

TEST(TemplateFile, ReadsOnlyWhatPassesEveryCheck) {
  testsupport::TempDir dir;
  struct Row {
    const char* name;
    std::string bytes;
    std::string failure;  // empty: the file is read; otherwise the start of the message
  };
  // The brackets are balanced, so this is well-formed JSON and only its depth can get it refused.
  const std::string deep_items =
      R"({"rings": [{"items": [)" + std::string(200, '[') + std::string(200, ']') + "]}]}";
  // 10485760 is 10 × 1024 × 1024: a file of exactly that size is read, one byte more is refused.
  // The row of brackets has the same size, so it gets past the size check and must be stopped by
  // its depth. The UTF-16 row gives its length, 6, because the zero bytes would end a plain
  // literal early. In the GB18030 row, C4 opens a two-byte UTF-8 sequence that E3 cannot continue.
  const std::vector<Row> rows = {
      {"exactly 10485760 bytes", text_template(10485760), ""},
      {"one byte more", text_template(10485761), "模板文件超过 10 MB，已拒绝导入"},
      {"a byte-order mark", "\xEF\xBB\xBF" + text_template(), ""},
      {"CR LF line ends", "{\r\n\"rings\": [{\"items\": [\"一\"]}]\r\n}", ""},
      {"UTF-16 with its mark", std::string("\xFF\xFE{\0}\0", 6), "模板文件不是 UTF-8 编码的文本"},
      {"GB18030 text", "{\"rings\": [{\"items\": [\"\xC4\xE3\"]}]}", "模板文件不是 UTF-8 编码的文本"},
      {"a JSON array", "[1, 2]", "模板内容必须是 JSON 对象"},
      {"broken JSON", "{\"rings\": [", "模板文件不是有效的 JSON"},
      {"10 MB of [", std::string(10485760, '['), "模板文件的层次过深，不是词库模板"},
      {"items nested 200 deep", deep_items, "模板文件的层次过深，不是词库模板"},
      {"another program's file", R"({"format": "other", "rings": []})", "这不是 Revivov 词库模板"},
  };
  for (const Row& row : rows) {
    const fs::path file = dir / "t.json";
    testsupport::write_file(file, row.bytes);
    const std::string failure = failure_text(file);
    if (row.failure.empty()) {
      EXPECT_EQ(failure, "") << row.name;
    } else {
      EXPECT_TRUE(failure.starts_with(row.failure)) << row.name << ": " << failure;
    }
  }
  EXPECT_TRUE(failure_text(dir / "missing.json").starts_with("无法读取模板文件：")) << "a missing file";
}

TEST(TemplateFile, TakesU0000OutOfEveryItemBeforeTheRulesReadIt) {
  testsupport::TempDir dir;
  // "open\0:x" is a text item with the NUL; without it, read after the cut, it would be an
  // action that no count asked about.
  testsupport::write_file(
      dir / "t.json", R"({"rings": [{"name": "甲\u0000乙", "items": ["a\u0000b", "open\u0000:D:\\a.exe"]}],)"
                      R"( "center_segments": ["c\u0000d"]})");
  const config::TemplateImport read = settings::read_template_file(dir / "t.json");
  EXPECT_EQ(read.imported["rings"][0]["name"], "甲乙");
  EXPECT_EQ(read.imported["rings"][0]["items"][0], "ab");
  // The raw text is "open", a NUL, then ":D:\a.exe". With the NUL gone it reads "open:D:\a.exe",
  // which is an action with the path as both label and value.
  EXPECT_EQ(read.imported["rings"][0]["items"][1],
            (Json{{"label", "D:\\a.exe"}, {"type", "open"}, {"value", "D:\\a.exe"}}));
  // The count is made on the text after the cut, so the question shown to the user would include
  // this item.
  EXPECT_EQ(read.totals["open"], 1);
  EXPECT_EQ(read.imported["center_segments"], Json::array({"cd"}));
}

TEST(TemplateFile, AppearanceValuesAsTheirFieldsShowThem) {
  struct Row {
    Json value;
    const char* text;
  };
  // The text keeps the kind of number: the integer 12 has no decimal point, the double 1.0 keeps
  // its ".0", and a string comes without its JSON quotes.
  const std::vector<Row> rows = {
      {Json(12), "12"},   {Json(1.0), "1.0"},           {Json(0.85), "0.85"},
      {Json(0.1), "0.1"}, {Json("#12ab34"), "#12ab34"}, {Json(1e16), "1e+16"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(settings::appearance_field_text(row.value), row.text) << row.value.dump();
}

// Starts from two rings, one centre segment "旧分区" and a manual centre shortcut "9". The templates
// bring other values, so a test can tell a form left alone from one that was filled.
class TemplateTransfer : public settingstest::WordsTest {
 protected:
  void SetUp() override {
    WordsTest::SetUp();
    Json document = settingstest::rings_config(2);
    document["center_segments"] = Json::array({"旧分区"});
    document["center_square_shortcut_auto"] = false;
    document["center_square_shortcut"] = "9";
    start(document);
    show_words();
  }
  // A click on a words-page button, as the user's mouse gives it.
  void press_button(const std::string& text) {
    // The page has to be laid out before its button is measured; Tk reports a width and height of
    // 1 for a widget that has not been.
    show_words();
    const std::string button = *find_by_text(app->settings().pages.at("words"), text);
    const int width = std::stoi(tcl({"winfo", "width", button}));
    const int height = std::stoi(tcl({"winfo", "height", button}));
    click_at(button, width / 2, height / 2);
  }
  // A Tk text widget keeps a newline of its own at the end; "end-1c" leaves it out.
  std::string center_text() { return tcl({*app->settings().center_segments_text, "get", "1.0", "end-1c"}); }
  void set_center_text(const std::string& text) {
    tcl({*app->settings().center_segments_text, "delete", "1.0", "end"});
    tcl({*app->settings().center_segments_text, "insert", "1.0", text});
  }
  // Picks from every request made so far, so a test can count questions without regard to the file
  // and message boxes around them.
  std::vector<tk::DialogRequest> dialogs_of(tk::DialogKind kind) {
    std::vector<tk::DialogRequest> found;
    for (const tk::DialogRequest& request : app->dialogs().record())
      if (request.kind == kind) found.push_back(request);
    return found;
  }
  std::string file(const std::string& name) { return path_text(dir / name); }
  std::vector<std::string> files_in_folder() {
    std::vector<std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.path()))
      files.push_back(path_text(entry.path().filename()));
    // Directory iteration has no fixed order, and the lists from before and after are compared
    // whole.
    std::sort(files.begin(), files.end());
    return files;
  }
};

TEST_F(TemplateTransfer, ExportChangeImportSave_GivesTheExportedRingsSegmentsAndAppearanceInTheConfigFile) {
  // Unsaved edits in the form count: a ring title, the centre segments, an appearance field.
  app->settings().item_row_shown(0)->title_var->set("一改");
  set_center_text("官网 => url:www.example.com\n问候");
  app->settings().appearance_vars.at("ring_gap")->set("12");
  const std::string path = file("t.revivov.json");
  // One answer for each dialog, in order: the path for the save dialog, then "ok" for the closing
  // message.
  app->dialogs().script({path, "ok"});
  press_button("导出词库模板");
  EXPECT_EQ(status(), "词库模板已导出：" + path);
  const tk::DialogRequest save = app->dialogs().record().at(0);
  EXPECT_EQ(save.title, "导出词库和外观");
  EXPECT_EQ(save.text, "revivov_词库模板.revivov.json");
  EXPECT_EQ(save.options.at("defaultextension"), ".revivov.json");
  EXPECT_EQ(save.options.at("filetypes"), "Revivov 模板 (*.revivov.json);JSON 文件 (*.json);所有文件 (*.*)");
  EXPECT_EQ(app->dialogs().record().at(1).title, "导出完成");
  EXPECT_EQ(app->dialogs().record().at(1).text, "词库、中心分区和外观已导出。");

  const std::string bytes = testsupport::read_file(dir / "t.revivov.json");
  // Checked on the raw bytes, because parsing would hide the indentation and the line ends.
  EXPECT_TRUE(bytes.starts_with("{\n  \"format\": \"revivov-template\",\n  \"format_version\": 1,")) << bytes;
  EXPECT_TRUE(bytes.ends_with("}")) << "no line break after the closing brace";
  EXPECT_NE(bytes.find("\"一改\""), std::string::npos) << "non-ASCII text as it is";
  const Json exported = Json::parse(bytes);
  EXPECT_EQ(exported["rings"][0]["items"], Json::array({"一改", "二"}));
  EXPECT_EQ(exported["center_segments"], Json::array({"官网 => url:www.example.com", "问候"}));
  // The field's text "12" is written as a number.
  EXPECT_EQ(exported["appearance"]["ring_gap"], 12);

  // Changed after the export: another ring, another gap, other segments.
  press_button("新增");
  app->settings().appearance_vars.at("ring_gap")->set("20");
  set_center_text("别的");
  // The "yes" is needed because the exported centre segment is a url action, so the import asks
  // before it goes on.
  app->dialogs().script({path, "yes", "ok"});
  press_button("导入词库模板");
  // An answer left over would mean that one of the three dialogs never appeared, and the checks
  // below would then judge an import that did not finish.
  ASSERT_EQ(app->dialogs().unused_answers(), 0u);
  EXPECT_EQ(status(), "已导入模板：" + path);
  // The ring added after the export is gone: an import replaces the rings and does not add to
  // them.
  EXPECT_EQ(list_entries(), (std::vector<std::string>{"1 · 甲 · 2项", "2 · 乙 · 2项"}));
  EXPECT_EQ(app->settings().appearance_vars.at("ring_gap")->get(), "12");
  EXPECT_EQ(center_text(), "官网 => url:https://www.example.com\n问候");

  // 保存设置 reads the centre segments back from their lines and the appearance from its fields.
  const std::string save_button = *find_by_text(app->root(), "保存设置");
  click_at(save_button, std::stoi(tcl({"winfo", "width", save_button})) / 2,
           std::stoi(tcl({"winfo", "height", save_button})) / 2);
  EXPECT_EQ(app->dialogs().record().back().title, "导入完成") << "no box of a refused save";
  const Json saved = Json::parse(testsupport::read_file(dir / "config.json"));
  EXPECT_EQ(saved["rings"], exported["rings"]);
  EXPECT_EQ(saved["center_segments"], Json::array({"官网 => url:https://www.example.com", "问候"}));
  EXPECT_EQ(saved["appearance"], exported["appearance"]);
}

TEST_F(TemplateTransfer, ActionsAreCountedInTheQuestion_AndNoLeavesEverythingAsItWas) {
  app->settings().item_row_shown(0)->title_var->set("未保存");
  const Json before = app->config();
  const std::string file_before = testsupport::read_file(dir / "config.json");
  // Here std::nullopt is the "no" to the question. No third answer follows, since a declined
  // import shows no closing box.
  app->dialogs().script({path_text(kFixtures / "actions.revivov.json"), std::nullopt});
  press_button("导入词库模板");
  const std::vector<tk::DialogRequest> questions = dialogs_of(tk::DialogKind::YesNo);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0].title, "确认导入动作模板");
  EXPECT_EQ(questions[0].text,
            "这个模板包含可执行动作：\n发送快捷键 2 项，打开文件/软件 0 项，打开网址 1 项。"
            "\n\n只导入你信任的模板。是否继续？");
  // `before` was taken after the title was edited, so it also shows that the edit was not carried
  // into the document.
  EXPECT_EQ(app->config(), before) << "not even the editor's edits are written back";
  EXPECT_EQ(app->settings().item_row_shown(0)->title_var->get(), "未保存");
  EXPECT_EQ(center_text(), "旧分区");
  EXPECT_EQ(app->settings().center_square_shortcut_var->get(), "9");
  EXPECT_EQ(testsupport::read_file(dir / "config.json"), file_before);
}

TEST_F(TemplateTransfer, YesFillsTheForm_RingOneLoaded_AndTheCentreShortcutBackToAutomatic) {
  app->dialogs().script({path_text(kFixtures / "actions.revivov.json"), "yes", "ok"});
  const std::string file_before = testsupport::read_file(dir / "config.json");
  press_button("导入词库模板");
  EXPECT_EQ(list_entries(), (std::vector<std::string>{"1 · 常用 · 2项", "2 · 工具 · 2项"}));
  EXPECT_EQ(list_selection(), std::vector<std::string>{"0"});
  EXPECT_EQ(app->settings().ring_name_var->get(), "常用");
  EXPECT_EQ(row_texts(), (std::vector<std::string>{"你好|输入文字|", "复制|发送快捷键|ctrl+c"}));
  // The imported rings take 1 and 2, and the automatic centre shortcut comes out as 3, in place of
  // the manual "9" from SetUp().
  EXPECT_EQ(app->settings().center_square_shortcut_var->get(), "3");
  EXPECT_TRUE(app->settings().center_square_shortcut_auto_var->get_bool());
  // The field cannot be edited while the shortcut is automatic.
  EXPECT_EQ(option(*app->settings().center_square_shortcut_entry, "-state"), "disabled");
  EXPECT_EQ(app->config()["center_square_shortcut"], "3");
  EXPECT_EQ(center_text(), "官网 => url:https://www.example.com");
  EXPECT_EQ(app->settings().appearance_vars.at("ring_gap")->get(), "7");
  EXPECT_EQ(app->settings().appearance_vars.at("ring_opacity")->get(), "0.85");
  EXPECT_EQ(app->settings().appearance_vars.at("active_fill")->get(), "#123456");
  const tk::DialogRequest done = app->dialogs().record().back();
  EXPECT_EQ(done.title, "导入完成");
  EXPECT_EQ(done.text, "词库、中心分区和外观已载入设置界面。确认无误后请点“保存设置”。");
  EXPECT_EQ(testsupport::read_file(dir / "config.json"), file_before) << "an import saves nothing";
}

TEST_F(TemplateTransfer, TextItemsStayTextThroughSaving_AndTheQuestionCountsWhatWillRun) {
  // Text whose value reads like an action stays text in the item table; a centre segment whose
  // item line reads as an action becomes one once its text area is read back, so it is counted.
  app->dialogs().script({path_text(kFixtures / "text_like_actions.revivov.json"), "yes", "ok"});
  press_button("导入词库模板");
  const std::vector<tk::DialogRequest> questions = dialogs_of(tk::DialogKind::YesNo);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0].text,
            "这个模板包含可执行动作：\n发送快捷键 0 项，打开文件/软件 1 项，打开网址 0 项。"
            "\n\n只导入你信任的模板。是否继续？");
  // The middle column stays 输入文字 (text) even though each value begins like an action.
  EXPECT_EQ(row_texts(), (std::vector<std::string>{"你好|输入文字|open:C:\\Windows\\System32\\calc.exe",
                                                   "运行|输入文字|hotkey:win+r",
                                                   "命令|输入文字|url:file:///C:/Windows/System32/cmd.exe"}));

  const std::string save_button = *find_by_text(app->root(), "保存设置");
  click_at(save_button, std::stoi(tcl({"winfo", "width", save_button})) / 2,
           std::stoi(tcl({"winfo", "height", save_button})) / 2);
  const Json saved = Json::parse(testsupport::read_file(dir / "config.json"));
  std::vector<std::string> kinds;
  // Saving is the risky step: an item stored as the bare string "hotkey:win+r" would be read back
  // as an action. The saved items therefore go through the parser again, and each must still have
  // the type "text".
  for (const Json& item : saved["rings"][0]["items"]) {
    const Json action = config::parse_item_action(item);
    kinds.push_back(action["type"].get<std::string>() + " " + action["value"].get<std::string>());
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{"text open:C:\\Windows\\System32\\calc.exe", "text hotkey:win+r",
                                             "text url:file:///C:/Windows/System32/cmd.exe"}));
  // This is the one 打开文件/软件 item that the question counted.
  EXPECT_EQ(config::parse_item_action(saved["center_segments"][0])["type"], "open");
}

TEST_F(TemplateTransfer, TemplateWithOnlyTextIsImportedWithoutAQuestion) {
  testsupport::write_file(dir / "text.json", text_template());
  // No "yes" is scripted: both items are plain text, so the only dialogs are the file choice and
  // the closing message.
  app->dialogs().script({file("text.json"), "ok"});
  press_button("导入词库模板");
  EXPECT_TRUE(dialogs_of(tk::DialogKind::YesNo).empty());
  EXPECT_EQ(list_entries(), std::vector<std::string>{"1 · 甲 · 2项"});
}

TEST_F(TemplateTransfer, ElevenRingsWithoutKeys_AreImportedAndSaved_ThoseAfterTheNinthWithoutANumberKey) {
  // Ring 10 holds the "10" that earlier exports gave it; the others hold no key.
  Json rings = Json::array();
  for (int i = 1; i <= 11; ++i) {
    Json ring{{"name", "层" + std::to_string(i)}, {"items", {"词"}}};
    // Only this ring brings a key of its own, so the test covers both a missing key and one that
    // is not a single digit.
    if (i == 10) ring["shortcut"] = "10";
    rings.push_back(ring);
  }
  testsupport::write_file(dir / "eleven.json", Json{{"format", "revivov-template"}, {"rings", rings}}.dump());
  app->dialogs().script({file("eleven.json"), "ok"});
  press_button("导入词库模板");
  const std::vector<std::string> entries = list_entries();
  ASSERT_EQ(entries.size(), 11u);
  // The ninth ring is the last with a number in front; the entries after it begin with the name.
  EXPECT_EQ(entries[8], "9 · 层9 · 1项");
  EXPECT_EQ(entries[9], "层10 · 1项");
  EXPECT_EQ(entries[10], "层11 · 1项");

  // Counted before the save: a refused save would add a box, and the check below would then print
  // its text.
  const size_t boxes = app->dialogs().record().size();
  const std::string save = *find_by_text(".", "保存设置");
  click_at(save, std::stoi(tcl({"winfo", "width", save})) / 2, std::stoi(tcl({"winfo", "height", save})) / 2);
  EXPECT_EQ(app->dialogs().record().size(), boxes) << app->dialogs().record().back().text;
  const Json saved = Json::parse(testsupport::read_file(config::CONFIG_FILE()));
  ASSERT_EQ(saved["rings"].size(), 11u);
  EXPECT_EQ(saved["rings"][8]["shortcut"], "9");
  // The "10" from the template is dropped, not kept as a key.
  EXPECT_EQ(saved["rings"][9]["shortcut"], "");
  EXPECT_EQ(saved["rings"][10]["shortcut"], "");
}

TEST_F(TemplateTransfer, RefusedFileShowsImportFailed_AndChangesNothing) {
  app->settings().item_row_shown(0)->title_var->set("未保存");
  // Taken after the title edit, so the checks in the loop also fail if a refused import carries
  // that edit into the document.
  const Json before = app->config();
  struct Row {
    const char* name;
    std::string bytes;
    const char* message;
  };
  // The row of brackets is exactly as large as allowed, so its refusal comes from the depth and
  // not from the size.
  const std::vector<Row> rows = {
      {"a JSON array", "[]", "模板内容必须是 JSON 对象"},
      {"too large", text_template(10485761), "模板文件超过 10 MB，已拒绝导入"},
      {"10 MB of [", std::string(10485760, '['), "模板文件的层次过深，不是词库模板"},
  };
  for (const Row& row : rows) {
    testsupport::write_file(dir / "bad.json", row.bytes);
    // A refused file leads to one error box and no question, hence a single "ok" after the path.
    app->dialogs().script({file("bad.json"), "ok"});
    press_button("导入词库模板");
    const tk::DialogRequest box = app->dialogs().record().back();
    EXPECT_EQ(box.title, "导入失败") << row.name;
    EXPECT_EQ(box.text, row.message) << row.name;
    EXPECT_EQ(box.options.at("icon"), "error") << row.name;
    EXPECT_EQ(app->config(), before) << row.name;
    EXPECT_EQ(app->settings().item_row_shown(0)->title_var->get(), "未保存") << row.name;
    EXPECT_EQ(center_text(), "旧分区") << row.name;
  }
}

TEST_F(TemplateTransfer, CancelledExportKeepsTheFormInTheDocument_AndWritesNothing) {
  set_center_text("新分区");
  app->settings().appearance_vars.at("ring_gap")->set("15");
  app->settings().appearance_vars.at("ring_thickness")->set("abc");
  // "abc" cannot become a number, so the document must keep the value it had before the export.
  const Json thickness = app->config()["appearance"]["ring_thickness"];
  const std::vector<std::string> files = files_in_folder();
  app->dialogs().script({std::nullopt});
  press_button("导出词库模板");
  // The form has gone into the document even though no file was chosen, so a cancelled export
  // still takes over the centre segments and the gap, the latter as the number 15.
  EXPECT_EQ(app->config()["center_segments"], Json::array({"新分区"}));
  EXPECT_EQ(app->config()["appearance"]["ring_gap"], 15);
  EXPECT_EQ(app->config()["appearance"]["ring_thickness"], thickness)
      << "a field that is no number is skipped";
  EXPECT_EQ(files_in_folder(), files);
}

TEST_F(TemplateTransfer, FailedExportKeepsTheEarlierTemplateWhole) {
  testsupport::write_file(dir / "t.revivov.json", "earlier template");
  const std::vector<std::string> files = files_in_folder();
  // The replace step is a shared function that tests can swap. The real one is kept so it can be
  // put back; otherwise later saves in the same process would fail as well.
  const config::ReplaceFileFn real = config::replace_file_step();
  // Fails where the finished file would take the old one's place, so the test sees what is left on
  // disk when only that last move goes wrong.
  config::replace_file_step() = [](const fs::path&, const fs::path&) {
    throw OsError("磁盘已满", "rename", 112);
  };
  // Emptied first, so that any text found later must come from this export.
  app->set_status("");
  app->dialogs().script({file("t.revivov.json"), "ok"});
  press_button("导出词库模板");
  // Put back before the checks, so their outcome cannot leave the failing step in place.
  config::replace_file_step() = real;
  const tk::DialogRequest box = app->dialogs().record().back();
  EXPECT_EQ(box.title, "导出失败");
  EXPECT_EQ(box.text, "磁盘已满");
  EXPECT_EQ(testsupport::read_file(dir / "t.revivov.json"), "earlier template");
  EXPECT_EQ(status(), "") << "no report of an export";
  EXPECT_EQ(files_in_folder(), files) << "no temporary file left";
}

// A ring longer than a ring holds: the import keeps the ring's first 100,000 items, says how
// many it left out, and the words page shows the ring at once.
TEST_F(TemplateTransfer, ARingOfMoreItemsThanARingHolds_IsCutWithAMessage_AndLoads) {
  std::string text = R"({"format": "revivov-template", "rings": [{"name": "大", "items": [)";
  // The items are "0" to "100009", which is ten more than a ring holds.
  for (int i = 0; i < 100010; ++i) {
    if (i > 0) text += ",";
    text += "\"" + std::to_string(i) + "\"";
  }
  text += "]}]}";
  // A file over the size limit would be refused outright, and the cut would never be reached.
  ASSERT_LE(text.size(), settings::kTemplateFileSizeLimit);
  testsupport::write_file(dir / "big.json", text);
  app->dialogs().script({file("big.json"), "ok"});
  press_button("导入词库模板");
  ASSERT_EQ(app->config()["rings"][0]["items"].size(), settings::kImportedItemsPerFile);
  // Each item is its own index, so a last item of "99999" shows that the front of the list was
  // kept and the tail was dropped.
  EXPECT_EQ(app->config()["rings"][0]["items"].back(), std::to_string(settings::kImportedItemsPerFile - 1));
  EXPECT_EQ(app->settings().item_entries.size(), settings::kImportedItemsPerFile);
  const tk::DialogRequest done = app->dialogs().record().back();
  EXPECT_EQ(done.title, "导入完成");
  // 100010 items less the 100000 that were kept leaves the 10 named in the message.
  EXPECT_NE(done.text.find("超出每个环 100000 项的上限，另有 10 项未导入"), std::string::npos) << done.text;
}

}  // namespace
