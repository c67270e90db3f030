// A configuration document shown in the whole settings form, and "恢复安装默认设置": the question,
// the installation's defaults prepared, saved and applied, and the two "恢复失败" boxes.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "config/config_store.h"
#include "config/defaults.h"
#include "config/errors.h"
#include "form_hand.h"

namespace {

namespace fs = std::filesystem;

// Feeds whole documents to the form, either directly through apply_config_to_ui or by pressing the
// restore button, and then compares the widgets, the running configuration, the two files and the
// recorded dialogs. Tests that expect nothing to change take their copies before the press.
class ApplyConfig : public settingstest::StartedForm {
 protected:
  // Tk keeps a newline of its own at the end of a text widget; "end-1c" leaves it out, so an empty
  // field reads as "".
  std::string segments_text() { return tcl({*app->settings().center_segments_text, "get", "1.0", "end-1c"}); }
  std::string state_of(const std::optional<std::string>& widget) { return option(widget.value(), "-state"); }

  // Presses "恢复安装默认设置" on the settings page and answers the question, then acknowledges
  // the failure box when one is expected.
  void press_restore(bool yes, bool failure_box = false) {
    app->settings().show_page("settings");
    // Answers are queued before the click because the dialogs open while the click is handled. The
    // question takes the first answer and the failure box, if expected, the second. An empty
    // optional stands for declining the question.
    app->dialogs().script({yes ? std::optional<std::string>("yes") : std::nullopt});
    if (failure_box) app->dialogs().script({"ok"});
    click(button("恢复安装默认设置"));
  }
  const tk::DialogRequest& box(size_t from_end = 0) {
    const auto& record = app->dialogs().record();
    // Counts back from the newest dialog, so 0 is the last one opened. The arithmetic is unsigned:
    // too large a from_end wraps round and is left to at() to reject.
    return record.at(record.size() - 1 - from_end);
  }

  void write_install_defaults(const std::string& bytes) {
    // Takes raw bytes rather than a Json value, so that a test can also write text that does not
    // parse.
    testsupport::write_file(dir / "default_config.json", bytes);
  }
};

// A prepared document as a restore from the built-in defaults makes it.
Json builtin_restored() {
  Json document = config::builtin_default_config();
  // The restored file is expected to hold an empty list of collections whatever the built-in
  // document has under that key; without this line the whole-document comparison would not fit.
  document["action_collections"] = Json::array();
  return document;
}

TEST_F(ApplyConfig, FillsEveryControlFromTheDocument_WithTheFallbacksOfMissingKeys) {
  // Starts from an empty object and borrows only the rings, so each key not set below is really
  // missing and its control has to show the fallback.
  Json document = Json::object();
  document["rings"] = config::builtin_default_config()["rings"];
  document["hover_delay_ms"] = 700;
  document["presentation_mode"] = "square";
  // Only fixed_x is given: the object is present but incomplete, and the missing fixed_y has to
  // fall back to 540 on its own.
  document["placement"] = {{"mode", "fixed"}, {"fixed_x", 12}};
  document["center_action"] = {{"type", "macro"}, {"value", "x"}};
  // The automatic flag is missing, which counts as automatic. The stored "9" therefore gives way
  // to 3 rings + 1 = "4", both in the field and in the configuration.
  document["center_square_shortcut"] = "9";
  // Three kinds of repair: the integer 1 is shown as "1.0" in an opacity field, thickness 0 is
  // raised to 1, and a text that is no colour is replaced by "#ffffff".
  document["appearance"] = {{"line_opacity", 1}, {"ring_thickness", 0}, {"hover_fill", "nope"}};
  document["action_collections"] = Json::array({{{"name", "集合"}}});
  app->settings().apply_config_to_ui(document);

  struct Row {
    const char* name;
    const tk::Var& var;
    const char* shown;
  };
  const std::vector<Row> rows = {
      {"hotkey fallback", *app->settings().hotkey_var, "ctrl+alt+space"},
      {"hide after select fallback", *app->settings().hide_after_select_var, "1"},
      {"hover delay", *app->settings().hover_delay_var, "700"},
      {"suffix fallback", *app->settings().insert_suffix_var, ""},
      {"presentation", *app->settings().presentation_mode_var, "方形输入法"},
      {"items per row fallback", *app->settings().square_items_per_row_var, "5"},
      {"missing selection mode ticks the box", *app->settings().selection_mode_var, "1"},
      {"placement mode", *app->settings().placement_mode_var, "fixed"},
      {"fixed x", *app->settings().fixed_x_var, "12"},
      {"fixed y fallback", *app->settings().fixed_y_var, "540"},
      {"centre trigger fallback", *app->settings().center_trigger_var, "left"},
      {"unknown centre type", *app->settings().center_action_type_var, "无"},
      {"centre value", *app->settings().center_action_value_var, "x"},
      {"automatic key from three rings", *app->settings().center_square_shortcut_var, "4"},
      {"opacity stored as 1", *app->settings().appearance_vars.at("line_opacity"), "1.0"},
      {"thickness repaired", *app->settings().appearance_vars.at("ring_thickness"), "1"},
      {"colour repaired", *app->settings().appearance_vars.at("hover_fill"), "#ffffff"},
  };
  for (const Row& row : rows) EXPECT_EQ(row.var.get(), row.shown) << row.name;

  // Repaired and computed values must reach the running configuration too, not just the controls.
  // Keys that were merely missing are the opposite case: their fallback is shown but not written
  // in.
  EXPECT_EQ(app->config()["appearance"]["ring_thickness"], 1);
  EXPECT_EQ(app->config()["center_square_shortcut"], "4");
  EXPECT_EQ(app->config()["center_square_shortcut_auto"], true);
  for (const char* key : {"hotkey", "selection_mode", "hover_auto_input"})
    EXPECT_FALSE(app->config().contains(key)) << key << " stays missing until the form is saved";
  EXPECT_EQ(segments_text(), "");
  // Showing "fixed" must leave the guard released and the mode remembered, without acting as if
  // the user had just chosen it.
  EXPECT_FALSE(app->settings().fixed_placement_change_guard);
  EXPECT_EQ(app->settings().last_placement_mode, "fixed");
  EXPECT_FALSE(app->overlay().placement_editor_active) << "an apply never opens the placement editor";
  for (const std::string& widget : app->settings().fixed_position_widgets)
    EXPECT_EQ(option(widget, "-state"), "normal");
  // The button's text speaks of the square because this document's presentation mode is "square".
  EXPECT_EQ(option(*app->settings().capture_position_button, "-text"), "调整方形位置");
  // The unknown type "macro" was shown as 无, and with that choice the record button is expected to
  // be locked.
  EXPECT_EQ(state_of(app->settings().center_action_record_button), "disabled");
  EXPECT_EQ(state_of(app->settings().center_square_shortcut_entry), "disabled");
  EXPECT_EQ(state_of(app->settings().center_square_record_button), "disabled");
  // Asking a tree for the children of "" returns its top-level rows; the one collection in the
  // document must give exactly one.
  const std::vector<std::string> items =
      app->interp().call({*app->settings().action_collection_tree, "children", ""}).strings();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(app->interp()
                .call({*app->settings().action_collection_tree, "item", items[0], "-values"})
                .strings()
                .at(0),
            "集合");
}

TEST_F(ApplyConfig, ShowsEachValueByTheFormsConventions) {
  // The variable is held by reference and read after each apply, so a row sees the value its own
  // document produced, not the one from when the table was built.
  struct Row {
    const char* name;
    Json document;  // laid over a document with rings
    const tk::Var& var;
    const char* shown;
  };
  const std::vector<Row> rows = {
      {"square in another case",
       {{"presentation_mode", "Square"}},
       *app->settings().presentation_mode_var,
       "圆环"},
      {"direct selection", {{"selection_mode", "direct"}}, *app->settings().selection_mode_var, "0"},
      {"another selection text", {{"selection_mode", "hold"}}, *app->settings().selection_mode_var, "0"},
      {"unknown placement mode",
       {{"placement", {{"mode", "middle"}}}},
       *app->settings().placement_mode_var,
       "cursor"},
      {"centre type in another case",
       {{"center_action", {{"type", "URL"}}}},
       *app->settings().center_action_type_var,
       "无"},
      {"manual centre key shown as stored",
       {{"center_square_shortcut_auto", false}, {"center_square_shortcut", " ctrl+9 "}},
       *app->settings().center_square_shortcut_var,
       " ctrl+9 "},
      {"any non-empty text is true",
       {{"hide_after_select", "no"}},
       *app->settings().hide_after_select_var,
       "1"},
      {"a fraction keeps its point", {{"hover_delay_ms", 0.5}}, *app->settings().hover_delay_var, "0.5"},
  };
  for (const Row& row : rows) {
    // Each row gets a fresh default document, so no row depends on the one before. update()
    // replaces top-level keys whole: the placement row ends up with an object that holds only
    // "mode", not one merged with the default coordinates.
    Json document = config::builtin_default_config();
    document.update(row.document);
    app->settings().apply_config_to_ui(document);
    EXPECT_EQ(row.var.get(), row.shown) << row.name;
  }
  // The manual key goes back into the document without its blanks, and its controls are enabled.
  EXPECT_EQ(app->config()["center_square_shortcut"], "4") << "the last row was automatic";
  Json manual = config::builtin_default_config();
  manual["center_square_shortcut_auto"] = false;
  manual["center_square_shortcut"] = " ctrl+9 ";
  app->settings().apply_config_to_ui(manual);
  // The field keeps the blanks as stored, while the configuration holds the trimmed text, so the
  // two differ on purpose after an apply.
  EXPECT_EQ(app->config()["center_square_shortcut"], "ctrl+9");
  EXPECT_EQ(state_of(app->settings().center_square_shortcut_entry), "normal");
}

TEST_F(ApplyConfig, CentreSegmentsAreShownOneLinePerItem_AndAnEmptyListEmptiesTheField) {
  Json document = config::builtin_default_config();
  // The three shapes a segment can have: plain text, an object and an item line. The object is
  // written out in the same "label => type:value" form as the line, so the field has one syntax
  // for both.
  document["center_segments"] = Json::array(
      {"甲", Json{{"label", "保存"}, {"type", "hotkey"}, {"value", "ctrl+s"}}, "官网 => url:example.com"});
  app->settings().apply_config_to_ui(document);
  EXPECT_EQ(segments_text(), "甲\n保存 => hotkey:ctrl+s\n官网 => url:example.com");
  document = config::builtin_default_config();
  // The key is removed altogether. The three lines from the apply before must vanish, or a later
  // save would read them as segments of this document.
  document.erase("center_segments");
  app->settings().apply_config_to_ui(document);
  EXPECT_EQ(segments_text(), "");
}

TEST_F(ApplyConfig, Restore_AnsweredNo_ReadsWritesAndChangesNothing) {
  const std::string file = config_bytes();
  const std::string backup = backup_bytes();
  // Both changes exist only in memory, one in the form and one in the running configuration. If
  // declining still reloaded the file or applied anything, one of them would be lost and the
  // checks below would notice.
  app->settings().hover_delay_var->set("123");
  app->config()["insert_suffix"] = "！";
  const Json running = app->config();
  const std::string line = status();
  press_restore(false);
  const tk::DialogRequest& question = box();
  EXPECT_EQ(question.kind, tk::DialogKind::YesNo);
  EXPECT_EQ(question.title, "恢复安装默认设置");
  EXPECT_EQ(
      question.text,
      "将恢复安装包自带的词库、中心分区、外观、快捷键和显示设置。\n\n当前自定义设置会被覆盖。是否继续？");
  EXPECT_EQ(question.options.at("icon"), "question");
  EXPECT_EQ(config_bytes(), file);
  EXPECT_EQ(backup_bytes(), backup);
  EXPECT_EQ(app->config(), running);
  EXPECT_EQ(app->settings().hover_delay_var->get(), "123");
  EXPECT_EQ(status(), line);
}

TEST_F(ApplyConfig, Restore_TakesTheInstallationDefaultsFile_PreparesSavesAndShowsIt) {
  // The file is deliberately partial and partly out of range. It has no hover delay, so 700 must
  // come from the built-in defaults, and its ring opacity of 7 must be brought down to 1.0 before
  // saving.
  write_install_defaults(R"({"hotkey": "ctrl+shift+d", "presentation_mode": "square",
    "placement": {"mode": "fixed", "fixed_x": 100, "fixed_y": 200},
    "rings": [{"name": "甲", "shortcut": "1", "items": ["一", "二"]}],
    "appearance": {"ring_opacity": 7}})");
  // A value unlike the expected 700, so that the later check proves the field was filled again.
  app->settings().hover_delay_var->set("1");
  press_restore(true);
  EXPECT_EQ(app->dialogs().record().size(), 1u) << "no box after the question";
  EXPECT_EQ(status(), "已恢复安装默认设置");

  const Json file = saved();
  EXPECT_EQ(file["config_version"], "1.0.1");
  EXPECT_EQ(file["action_collections"], Json::array());
  EXPECT_EQ(file["hotkey"], "ctrl+shift+d");
  EXPECT_EQ(file["rings"].size(), 1u);
  EXPECT_EQ(file["appearance"]["ring_opacity"], 1.0) << "prepared: the appearance is normalised";
  EXPECT_EQ(file["hover_delay_ms"], 700) << "merged over the built-in defaults";
  // The configuration file and its backup must be byte for byte the same after a restore, not
  // merely equal as JSON.
  EXPECT_EQ(config_bytes(), backup_bytes());

  EXPECT_EQ(app->settings().hotkey_var->get(), "ctrl+shift+d");
  EXPECT_EQ(app->settings().hover_delay_var->get(), "700");
  EXPECT_EQ(app->settings().presentation_mode_var->get(), "方形输入法");
  EXPECT_EQ(app->settings().fixed_x_var->get(), "100");
  // The file has one ring, so the automatic key is 1 + 1 = 2.
  EXPECT_EQ(app->settings().center_square_shortcut_var->get(), "2");
  EXPECT_FALSE(app->overlay().placement_editor_active);
  // The hook snapshot carries the new trigger as soon as the press returns; the listener's
  // confirmation reaches the status line only after events have been pumped.
  EXPECT_EQ(app->hook_state().load()->configured_trigger, "ctrl+shift+d");
  ASSERT_TRUE(pump_until([&] { return status() == "已恢复安装默认设置；快捷键已启用：ctrl+shift+d"; }));
}

TEST_F(ApplyConfig, Restore_WithoutAUsableDefaultsFile_SavesTheBuiltInDefaultsWithoutABox) {
  struct Row {
    const char* name;
    std::optional<std::string> bytes;  // none: no file
  };
  for (const Row& row :
       {Row{"no file", std::nullopt}, Row{"a JSON array", "[1, 2]"}, Row{"no JSON", "{rings"}}) {
    // Removing a file that is not there is no error, so the first row passes this line as well.
    // The later rows start without the bytes of the row before.
    fs::remove(dir / "default_config.json");
    if (row.bytes) write_install_defaults(*row.bytes);
    // A hotkey unlike the default, so that seeing "ctrl+alt+space" afterwards shows the form was
    // filled again in this very row.
    app->settings().hotkey_var->set("ctrl+q");
    // The record keeps growing over the rows, so each row compares with its own starting count.
    const size_t boxes = app->dialogs().record().size();
    press_restore(true);
    EXPECT_EQ(app->dialogs().record().size(), boxes + 1) << row.name << ": only the question";
    EXPECT_EQ(saved(), builtin_restored()) << row.name;
    EXPECT_EQ(app->settings().hotkey_var->get(), "ctrl+alt+space") << row.name;
    EXPECT_EQ(status(), "已恢复安装默认设置") << row.name;
  }
}

TEST_F(ApplyConfig, Restore_WhenTheDefaultsCannotBePrepared_ReportsItAndWritesNothing) {
  struct Row {
    const char* name;
    const char* bytes;
    const char* message;  // empty: the preparation's own message
  };
  const std::vector<Row> rows = {
      {"rings that are a number", R"({"rings": 5})", ""},
      // Saved, it would stop the next start, which needs an object there.
      {"a placement that is no object", R"({"placement": 5})",
       "安装默认设置无法读取：配置中的 placement 必须是对象，现在是：5"},
      {"a centre action that is no object", R"({"center_action": "open"})",
       "安装默认设置无法读取：配置中的 center_action 必须是对象，现在是：open"},
  };
  // Taken once for all rows: since no row may write or apply anything, the same copies stay valid
  // to the end of the loop.
  const std::string file = config_bytes();
  const Json running = app->config();
  for (const Row& row : rows) {
    write_install_defaults(row.bytes);
    press_restore(true, true);
    const tk::DialogRequest& failure = box();
    EXPECT_EQ(failure.kind, tk::DialogKind::Message) << row.name;
    EXPECT_EQ(failure.title, "恢复失败") << row.name;
    EXPECT_EQ(failure.options.at("icon"), "error") << row.name;
    // A row without a message checks only the fixed opening and that a reason follows it, leaving
    // the wording of that reason open.
    if (*row.message != '\0') {
      EXPECT_EQ(failure.text, row.message) << row.name;
    } else {
      EXPECT_TRUE(failure.text.starts_with("安装默认设置无法读取：")) << failure.text;
      EXPECT_GT(failure.text.size(), std::string("安装默认设置无法读取：").size()) << row.name;
    }
    EXPECT_EQ(config_bytes(), file) << row.name;
    EXPECT_EQ(app->config(), running) << row.name;
  }
}

TEST_F(ApplyConfig, Restore_WhenConfigJsonCannotBeWritten_ReportsItAndLeavesTheFormAsItWas) {
  const std::string file = config_bytes();
  const std::string backup = backup_bytes();
  // An unsaved edit that must outlive the failed restore, together with the running configuration
  // copied on the next line.
  app->settings().hover_delay_var->set("321");
  const Json running = app->config();
  // Swaps the step that moves the finished file into place for one that throws. The restore thus
  // gets past the question and the preparation and fails only at writing. The box is expected to
  // show just the error's message, without the operation or a path.
  config::replace_file_step() = [](const fs::path&, const fs::path&) {
    throw OsError("Read-only file system", "rename", EROFS);
  };
  press_restore(true, true);
  EXPECT_EQ(box().title, "恢复失败");
  EXPECT_EQ(box().text, "Read-only file system");
  EXPECT_EQ(config_bytes(), file);
  EXPECT_EQ(backup_bytes(), backup);
  EXPECT_EQ(app->config(), running);
  EXPECT_EQ(app->settings().hover_delay_var->get(), "321");
}

TEST_F(ApplyConfig, Restore_WhileTheOverlayIsShown_ClosesIt) {
  app->overlay().show(platform::ScreenPoint{500, 400});
  // Asserted before the press, so that the overlay being hidden afterwards can only come from the
  // restore.
  ASSERT_TRUE(app->overlay().visible);
  press_restore(true);
  EXPECT_FALSE(app->overlay().visible);
  EXPECT_EQ(status(), "已恢复安装默认设置");
}

}  // namespace
