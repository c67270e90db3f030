// "保存设置": every field of the form converted and checked in its order, written to config.json
// and its backup; a refused field shown in "设置有误" naming the field, a failing file in "保存失败",
// clashing switch keys asked about first; every way that saves nothing leaves the running
// configuration, the hook threads' snapshot and both files exactly as they were.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "config/config_store.h"
#include "config/defaults.h"
#include "config/errors.h"
#include "form_hand.h"

namespace {

namespace fs = std::filesystem;

// The appearance fields as text, the way the form holds them, keyed like appearance_vars.
// reset_form() writes each entry through at(), so a key without a matching variable throws instead
// of being skipped.
const Json kAppearanceTexts = {{"first_ring_radius", "126"},  {"ring_thickness", "58"},
                               {"inner_radius", "68"},        {"ring_gap", "8"},
                               {"line_width", "2"},           {"line_opacity", "1.0"},
                               {"ring_opacity", "1.0"},       {"line_color", "#f5f5f5"},
                               {"active_fill", "#f7f7f8"},    {"inactive_fill", "#303136"},
                               {"hover_fill", "#ffffff"},     {"text_color", "#f4f4f5"},
                               {"dim_text_color", "#a8a8ad"}, {"ring_name_color", "#ffffff"},
                               {"divider_color", "#777a82"},  {"center_color", "#101114"}};

// Fills the form, presses the save button and compares the saved file, its backup, the running
// configuration, the status line and the recorded dialogs. The table tests put the form back with
// reset_form() before each row, then let the row change what it is about, then press.
class SaveSettings : public settingstest::StartedForm {
 protected:
  // The form as the built-in defaults show it, whatever a row before changed.
  void reset_form() {
    // Only the fields listed here are put back. A new row that changes some other field, such as
    // the selection mode, needs a line here too, or its value leaks into the rows after it.
    app->settings().hotkey_var->set("ctrl+alt+space");
    app->settings().hover_delay_var->set("700");
    app->settings().square_items_per_row_var->set("5");
    app->settings().placement_mode_var->set("cursor");
    app->settings().fixed_x_var->set("960");
    app->settings().fixed_y_var->set("540");
    app->settings().center_trigger_var->set("left");
    app->settings().center_action_type_var->set("无");
    app->settings().center_action_value_var->set("");
    // Rows for the manual centre key switch this off; the later rows count on the automatic key
    // again.
    app->settings().center_square_shortcut_auto_var->set(tk::Obj::boolean(true));
    app->settings().run_as_admin_var->set(tk::Obj::boolean(false));
    segments_text("");
    for (const auto& [key, text] : kAppearanceTexts.items()) appearance(key, text.get<std::string>());
    // Rows edit the rings straight in the running configuration, so they are restored there and
    // not through a widget.
    app->config()["rings"] = config::builtin_default_config()["rings"];
  }
  void segments_text(const std::string& text) {
    // The widget has no variable behind it, so the old text has to be deleted before the new one
    // goes in; inserting alone would put it in front of what is there.
    tcl({*app->settings().center_segments_text, "delete", "1.0", "end"});
    tcl({*app->settings().center_segments_text, "insert", "1.0", text});
  }
  void appearance(const std::string& key, const std::string& text) {
    app->settings().appearance_vars.at(key)->set(text);
  }

  // Presses "保存设置" expecting no box.
  void press_save() {
    // Compares counts instead of expecting an empty record, because earlier presses in the same
    // test may have left boxes in it.
    const size_t boxes = app->dialogs().record().size();
    click(button("保存设置"));
    EXPECT_EQ(app->dialogs().record().size(), boxes) << "a box opened: " << last_box_text();
  }
  // Presses "保存设置" expecting an error box with this title ("设置有误" for a refused field);
  // its text.
  std::string press_save_refused(const std::string& title = "设置有误") {
    const size_t boxes = app->dialogs().record().size();
    // The answer has to be queued before the click, since the box opens while the click is being
    // handled.
    app->dialogs().script({"ok"});
    click(button("保存设置"));
    // Without a new box, back() would return an older dialog or touch an empty record. The failure
    // is therefore reported here, and the empty text then fails the caller's comparison too.
    if (app->dialogs().record().size() != boxes + 1) {
      ADD_FAILURE() << "no box opened";
      return "";
    }
    const tk::DialogRequest& box = app->dialogs().record().back();
    EXPECT_EQ(box.kind, tk::DialogKind::Message);
    EXPECT_EQ(box.title, title);
    EXPECT_EQ(box.options.at("icon"), "error");
    return box.text;
  }
  std::string last_box_text() {
    return app->dialogs().record().empty() ? "" : app->dialogs().record().back().text;
  }

  // config.json's replace step fails as a read-only folder or a full disk makes it fail.
  void fail_file_writes() {
    // Only the final replace step is swapped, so conversion, checks and whatever comes before that
    // step still run as usual.
    config::replace_file_step() = [](const fs::path&, const fs::path&) {
      throw OsError("No space left on device", "rename", ENOSPC);
    };
  }
};

// One valid save: fill changes the form or the running configuration after a reset, and the value
// is then looked up by JSON pointer. Array positions in a pointer count from 0, so
// "/rings/1/items/0" is the first item of the second ring.
struct Row {
  const char* name;
  std::function<void(SettingsWindow&)> fill;
  const char* pointer;  // where the saved document holds the value
  Json value;
};

TEST_F(SaveSettings, EachFieldIsConvertedByItsRule_IntoTheFileAndTheConfiguration) {
  // Fractions are cut toward zero: "12.9" gives 12 and "-20.5" gives -20. Items per row are then
  // held within 1 to 9, which is why "1e999" is accepted there and stored as 9, while the same
  // text in the hover delay is refused in the table further down.
  const std::vector<Row> rows = {
      {"empty hover delay takes 700", [](SettingsWindow& a) { a.hover_delay_var->set(""); },
       "/hover_delay_ms", 700},
      {"hover delay truncated", [](SettingsWindow& a) { a.hover_delay_var->set("12.9"); }, "/hover_delay_ms",
       12},
      {"negative hover delay kept", [](SettingsWindow& a) { a.hover_delay_var->set("-5"); },
       "/hover_delay_ms", -5},
      {"empty per row takes 5", [](SettingsWindow& a) { a.square_items_per_row_var->set(""); },
       "/square_items_per_row", 5},
      {"per row 0 held at 1", [](SettingsWindow& a) { a.square_items_per_row_var->set("0"); },
       "/square_items_per_row", 1},
      {"per row 12 held at 9", [](SettingsWindow& a) { a.square_items_per_row_var->set("12"); },
       "/square_items_per_row", 9},
      {"per row 3.7", [](SettingsWindow& a) { a.square_items_per_row_var->set("3.7"); },
       "/square_items_per_row", 3},
      {"per row 1e999 held at 9", [](SettingsWindow& a) { a.square_items_per_row_var->set("1e999"); },
       "/square_items_per_row", 9},
      {"fixed x truncated", [](SettingsWindow& a) { a.fixed_x_var->set("-20.5"); }, "/placement/fixed_x",
       -20},
      {"empty fixed y takes 0", [](SettingsWindow& a) { a.fixed_y_var->set(""); }, "/placement/fixed_y", 0},
      {"unknown placement mode", [](SettingsWindow& a) { a.placement_mode_var->set("middle"); },
       "/placement/mode", "cursor"},
      {"empty hotkey", [](SettingsWindow& a) { a.hotkey_var->set("  "); }, "/hotkey", "ctrl+alt+space"},
      {"hotkey kept as typed", [](SettingsWindow& a) { a.hotkey_var->set(" Ctrl+Shift+K "); }, "/hotkey",
       "Ctrl+Shift+K"},
      {"mouse trigger as hotkey", [](SettingsWindow& a) { a.hotkey_var->set("mouse_x1"); }, "/hotkey",
       "mouse_x1"},
      {"size 0.5 held at 1", [](SettingsWindow& a) { a.appearance_vars.at("ring_gap")->set("0.5"); },
       "/appearance/ring_gap", 1},
      {"opacity 2 held at 1.0", [](SettingsWindow& a) { a.appearance_vars.at("line_opacity")->set("2"); },
       "/appearance/line_opacity", 1.0},
      {"opacity 0 held at 0.05", [](SettingsWindow& a) { a.appearance_vars.at("ring_opacity")->set("0"); },
       "/appearance/ring_opacity", 0.05},
      {"colour trimmed, case kept",
       [](SettingsWindow& a) { a.appearance_vars.at("hover_fill")->set(" #ABCDEF "); },
       "/appearance/hover_fill", "#ABCDEF"},
      {"empty centre trigger", [](SettingsWindow& a) { a.center_trigger_var->set(""); },
       "/center_action/trigger", "left"},
      {"no centre check for 无",
       [](SettingsWindow& a) {
         // With 无 chosen, neither the trigger nor the empty content is checked, so the save goes
         // through and stores the type "none".
         a.center_trigger_var->set("nonsense+key");
         a.center_action_value_var->set("");
       },
       "/center_action/type", "none"},
      {"centre type that is no label",
       [](SettingsWindow& a) {
         // A text that is none of the form's labels is treated like 无. The invalid trigger is
         // therefore not looked at either.
         a.center_action_type_var->set("macro");
         a.center_trigger_var->set("bad+bad");
       },
       "/center_action/type", "none"},
      {"centre web address gains its scheme",
       [](SettingsWindow& a) {
         // The centre action's address is completed when saved. A ring item with a similar address
         // stays as typed, as the last row of this table shows.
         a.center_action_type_var->set("打开网址");
         a.center_action_value_var->set("www.example.com");
       },
       "/center_action/value", "https://www.example.com"},
      {"automatic centre key with three rings",
       [](SettingsWindow& a) { a.center_square_shortcut_var->set("7"); }, "/center_square_shortcut", "4"},
      {"manual centre key left empty",
       [](SettingsWindow& a) {
         // An empty manual key falls back to the computed one, 3 rings + 1 = "4", rather than
         // being stored empty.
         a.center_square_shortcut_auto_var->set(tk::Obj::boolean(false));
         a.center_square_shortcut_var->set("");
       },
       "/center_square_shortcut", "4"},
      {"manual invalid centre key without segments",
       [](SettingsWindow& a) {
         // reset_form() left the segments empty, and without them the centre layer's key is not
         // checked. The invalid text is stored unchanged; the refusal table has the counterpart
         // with two segments.
         a.center_square_shortcut_auto_var->set(tk::Obj::boolean(false));
         a.center_square_shortcut_var->set("bad+bad");
       },
       "/center_square_shortcut", "bad+bad"},
      {"full-width digits in the hover delay", [](SettingsWindow& a) { a.hover_delay_var->set("０９"); },
       "/hover_delay_ms", 9},
      {"full-width sign and digits in fixed x", [](SettingsWindow& a) { a.fixed_x_var->set("－２０"); },
       "/placement/fixed_x", -20},
      {"full-width fraction in an opacity",
       [](SettingsWindow& a) { a.appearance_vars.at("line_opacity")->set("０．５"); },
       "/appearance/line_opacity", 0.5},
      {"full-width size", [](SettingsWindow& a) { a.appearance_vars.at("ring_gap")->set("　１２　"); },
       "/appearance/ring_gap", 12},
      {"web-address item stays as typed",
       [](SettingsWindow& a) { a.config["rings"][1]["items"][0] = "官网 => url:www.example.com"; },
       "/rings/1/items/0", "官网 => url:www.example.com"},
  };
  for (const Row& row : rows) {
    // The reset must come before fill, which changes only what its row is about and relies on
    // valid values everywhere else.
    reset_form();
    row.fill(app->settings());
    press_save();
    const Json::json_pointer where(row.pointer);
    // Json compares numbers by value, so 1 and 1.0 count as equal here. The rows settle the value,
    // not whether it is written as an integer or a fraction.
    EXPECT_EQ(saved()[where], row.value) << row.name;
    EXPECT_EQ(app->config()[where], row.value) << row.name;
    EXPECT_EQ(status(), "设置已保存") << row.name;
  }
  // The field shows what was stored for the automatic key.
  reset_form();
  // Automatic mode is on after the reset, so the typed "7" is replaced in the field itself;
  // otherwise the form would go on showing a key that is not the stored one.
  app->settings().center_square_shortcut_var->set("7");
  press_save();
  EXPECT_EQ(app->settings().center_square_shortcut_var->get(), "4");
}

TEST_F(SaveSettings, WritesTheMarkersAndKeepsWhatTheFormDoesNotShow) {
  // Four things the form has no field for: a collection, a version marker, an unknown top-level
  // key and an unknown key inside placement. The first three must survive the save.
  app->config()["action_collections"] = Json::array({{{"name", "A"}}});
  app->config()["hide_after_select_default_version"] = "V9";
  app->config()["extra_key"] = "kept";
  app->config()["placement"]["old_field"] = 1;
  press_save();
  const Json file = saved();
  EXPECT_EQ(file["config_version"], "1.0.1");
  // This marker is written by the save, whereas the marker set to "V9" above must not be
  // overwritten.
  EXPECT_EQ(file["selection_mode_default_version"], "V33");
  EXPECT_EQ(file["hide_after_select_default_version"], "V9");
  EXPECT_EQ(file["action_collections"], Json::array({{{"name", "A"}}}));
  EXPECT_EQ(file["extra_key"], "kept");
  // Unknown keys are kept at the top level but not here: placement is expected to hold exactly
  // these three keys, so old_field is gone.
  EXPECT_EQ(file["placement"], (Json{{"mode", "cursor"}, {"fixed_x", 960}, {"fixed_y", 540}}));
  EXPECT_EQ(config_bytes(), backup_bytes());
  EXPECT_EQ(app->config(), file);
}

TEST_F(SaveSettings, CentreSegments_ASinglePlainLineIsSplit_AnItemLineWithACommaIsNot) {
  struct SegmentRow {
    const char* name;
    const char* text;
    Json segments;
  };
  // A single line without an action is split at its commas into three segments. As soon as a line
  // has the "=>" form, its comma belongs to the content: "你好，欢迎" stays one text and "q=a,b" one
  // address. With two lines, each line is one segment.
  const std::vector<SegmentRow> rows = {
      {"plain list", "苹果，香蕉，橙子", Json::array({"苹果", "香蕉", "橙子"})},
      {"text action with a comma", "问候 => text:你好，欢迎", Json::array({"问候 => text:你好，欢迎"})},
      {"web address with a comma", "搜索 => url:https://example.com/?q=a,b",
       Json::array({"搜索 => url:https://example.com/?q=a,b"})},
      {"two lines", "甲\n乙 => hotkey:ctrl+c", Json::array({"甲", "乙 => hotkey:ctrl+c"})},
  };
  for (const SegmentRow& row : rows) {
    reset_form();
    segments_text(row.text);
    press_save();
    EXPECT_EQ(saved()["center_segments"], row.segments) << row.name;
    // Saving again keeps them: the line the form shows back is read the same way.
    press_save();
    EXPECT_EQ(saved()["center_segments"], row.segments) << row.name << " (second save)";
  }
}

// One refused save: fill may break several things at once, and message is the complete text of the
// box. It shows which of the problems was met first.
struct Refusal {
  const char* name;
  std::function<void(SettingsWindow&)> fill;
  const char* message;
};

TEST_F(SaveSettings, RefusesWithTheFirstFailingConversionOrCheck_InTheirOrder) {
  // The rows with two or more faults fix the order. Number and colour conversions come before the
  // ring check, the rings' keys and the segments come before the hotkey, and the hotkey comes
  // before the centre action. Moving a check changes which message the user sees first.
  const std::vector<Refusal> rows = {
      {"blank hover delay", [](SettingsWindow& a) { a.hover_delay_var->set(" "); },
       "悬停延迟 ms 需要填写数字，当前内容：“ ”"},
      {"hover delay before items per row",
       [](SettingsWindow& a) {
         // Both fields are unreadable as numbers; only the hover delay, the earlier one, is
         // reported.
         a.hover_delay_var->set("later");
         a.square_items_per_row_var->set("many");
       },
       "悬停延迟 ms 需要填写数字，当前内容：“later”"},
      {"hover delay beyond what it can hold", [](SettingsWindow& a) { a.hover_delay_var->set("1e999"); },
       "悬停延迟 ms 超出范围，当前内容：“1e999”"},
      {"nan in items per row", [](SettingsWindow& a) { a.square_items_per_row_var->set("nan"); },
       "方形每行数量 需要填写数字，当前内容：“nan”"},
      {"twenty digits in fixed X", [](SettingsWindow& a) { a.fixed_x_var->set("12345678901234567890"); },
       "固定 X 超出范围，当前内容：“12345678901234567890”"},
      {"inf in fixed Y", [](SettingsWindow& a) { a.fixed_y_var->set("inf"); },
       "固定 Y 超出范围，当前内容：“inf”"},
      {"empty size field", [](SettingsWindow& a) { a.appearance_vars.at("ring_thickness")->set(""); },
       "环宽度 需要填写数字，当前内容：（空）"},
      {"size 1e999", [](SettingsWindow& a) { a.appearance_vars.at("line_width")->set("1e999"); },
       "连线宽度 超出范围，当前内容：“1e999”"},
      {"sizes before opacities before colours",
       [](SettingsWindow& a) {
         // The faults are set in the reverse of the expected order. The size "y" is named,
         // although the colour and the opacity are wrong as well.
         a.appearance_vars.at("center_color")->set("blue");
         a.appearance_vars.at("line_opacity")->set("x");
         a.appearance_vars.at("ring_gap")->set("y");
       },
       "环间距 需要填写数字，当前内容：“y”"},
      {"three-digit colour", [](SettingsWindow& a) { a.appearance_vars.at("hover_fill")->set("#abc"); },
       "高亮颜色 需要 #RRGGBB 格式颜色，当前内容：“#abc”"},
      {"conversion before the ring check",
       [](SettingsWindow& a) {
         // The empty list of rings would be refused too, but the opacity has to be converted first
         // and so gives the message.
         a.appearance_vars.at("line_opacity")->set("half");
         a.config["rings"] = Json::array();
       },
       "连线透明度 需要填写数字，当前内容：“half”"},
      {"no rings", [](SettingsWindow& a) { a.config["rings"] = Json::array(); }, "至少需要一个环"},
      {"a ring without items", [](SettingsWindow& a) { a.config["rings"][1]["items"] = Json::array(); },
       "第 2 个环「焦段」 没有词条，每个环至少需要一个词条"},
      {"ring shortcut before the hotkey",
       [](SettingsWindow& a) {
         // Messages count from 1: index 2 is the third ring, 运镜. Its missing key is reported
         // before the unknown key in the hotkey.
         a.config["rings"][2]["shortcut"] = "";
         a.hotkey_var->set("ctrl+nokey");
       },
       "第 3 个环「运镜」的切换键 触发键不能为空，当前内容：（空）"},
      {"mouse trigger as an item's keys",
       [](SettingsWindow& a) { a.config["rings"][1]["items"][2] = "返回 => hotkey:mouse_x1"; },
       "第 2 个环「焦段」第 3 行「返回」的快捷键 只能填写键盘快捷键，不能使用鼠标按键，当前内容：“mouse_x1”"},
      // Ring 1: ring 0 is in the ring editor, whose write-back comes first.
      {"open item without a path",
       [](SettingsWindow& a) {
         a.config["rings"][1]["items"][1] = Json{{"type", "open"}, {"value", ""}};
       },
       "第 2 个环「焦段」第 2 行 打开动作需要填写路径"},
      {"segment before the hotkey",
       [](SettingsWindow& a) {
         // The segment has an action but nothing after its colon. It is reported although the
         // hotkey is wrong too, which puts the segments before the hotkey.
         a.hotkey_var->set("ctrl+nokey");
         a.interp.call({*a.center_segments_text, "insert", "1.0", "素材 => open:"});
       },
       "中心分区第 1 行「素材」 打开动作需要填写路径"},
      {"manual centre key with segments",
       [](SettingsWindow& a) {
         // The two segments bring the centre layer's key into the check. "ctrl" is a known key and
         // "layer" is not, so the message names the unknown part as well as the whole text.
         a.center_square_shortcut_auto_var->set(tk::Obj::boolean(false));
         a.center_square_shortcut_var->set("ctrl+layer");
         a.interp.call({*a.center_segments_text, "insert", "1.0", "甲\n乙"});
       },
       "方形模式层快捷键 不认识的按键：layer，当前内容：“ctrl+layer”"},
      {"hotkey before the centre action",
       [](SettingsWindow& a) {
         // The centre action lacks its content, but the hotkey is checked earlier and is the one
         // reported.
         a.hotkey_var->set("ctrl+nokey");
         a.center_action_type_var->set("输入文字");
       },
       "唤起快捷键 不认识的按键：nokey，当前内容：“ctrl+nokey”"},
      {"centre action without content", [](SettingsWindow& a) { a.center_action_type_var->set("输入文字"); },
       "中心区动作需要填写内容"},
      {"centre keys that are a mouse trigger",
       [](SettingsWindow& a) {
         // A mouse trigger is valid as the hotkey that opens the overlay, but not as keys to be
         // sent, so the same kind of text is refused here.
         a.center_action_type_var->set("发送快捷键");
         a.center_action_value_var->set("mouse_left");
       },
       "无分区兜底动作的内容 只能填写键盘快捷键，不能使用鼠标按键，当前内容：“mouse_left”"},
      {"centre address with a blank",
       [](SettingsWindow& a) {
         // The blank is refused even though the address would otherwise be completed with its
         // scheme. The message quotes the text as typed, without that scheme.
         a.center_action_type_var->set("打开网址");
         a.center_action_value_var->set("www.a b.com");
       },
       "无分区兜底动作的内容 网址中不能包含空格，当前内容：“www.a b.com”"},
  };
  for (const Refusal& row : rows) {
    reset_form();
    row.fill(app->settings());
    // Comparing the whole text also proves that a single problem is reported per press and not a
    // list of them.
    EXPECT_EQ(press_save_refused(), row.message) << row.name;
  }
}

TEST_F(SaveSettings, ARefusedSave_LeavesTheConfigurationTheHookSnapshotAndTheFilesAsTheyWere) {
  const Json running = app->config();
  const std::string file = config_bytes();
  const std::string backup = backup_bytes();
  const auto snapshot = app->hook_state().load();
  // Copies of two snapshot values are taken, one for the selection mode and one for the hotkey,
  // because both fields are changed below.
  const bool right_hold = snapshot->right_hold_mode;
  const std::string trigger = snapshot->configured_trigger;

  // Every kind of field changed, then one check refuses.
  app->settings().appearance_vars.at("hover_fill")->set("#123456");
  // Unticking this box stands for "direct", which would turn right_hold_mode off. The snapshot
  // must not show that until a save succeeds.
  app->settings().selection_mode_var->set(tk::Obj::boolean(false));
  app->settings().placement_mode_var->set("fixed");
  app->settings().fixed_x_var->set("5");
  app->settings().hover_delay_var->set("10");
  app->settings().hotkey_var->set("ctrl+shift+k");
  // The type now needs content while its value is still empty. This is the one fault, and it is
  // found after the other changed fields have been converted, so a save that stored values as it
  // went along would be caught.
  app->settings().center_action_type_var->set("打开应用/文件夹");
  EXPECT_EQ(press_save_refused(), "中心区动作需要填写内容");

  EXPECT_EQ(app->config(), running);
  EXPECT_EQ(app->hook_state().load()->right_hold_mode, right_hold);
  EXPECT_EQ(app->hook_state().load()->configured_trigger, trigger);
  EXPECT_EQ(config_bytes(), file);
  EXPECT_EQ(backup_bytes(), backup);
  // The form keeps what the user typed, so the next press saves it once it is complete.
  EXPECT_EQ(app->settings().hotkey_var->get(), "ctrl+shift+k");
  // Supplying the missing path is the only correction made. The checks that follow prove that the
  // earlier edits were still waiting in the form and are all saved now.
  app->settings().center_action_value_var->set("C:\\素材");
  press_save();
  EXPECT_EQ(saved()["appearance"]["hover_fill"], "#123456");
  EXPECT_EQ(saved()["selection_mode"], "direct");
  EXPECT_FALSE(app->hook_state().load()->right_hold_mode);
  EXPECT_EQ(app->hook_state().load()->configured_trigger, "ctrl+shift+k");
}

TEST_F(SaveSettings, AFileThatCannotBeWritten_IsReportedAndBothFilesAndTheConfigurationStay) {
  const Json running = app->config();
  const std::string file = config_bytes();
  const std::string backup = backup_bytes();
  const std::string status_before = status();
  app->settings().hover_delay_var->set("300");
  // Installed only after the files and the status were read, and with a valid form, so the write
  // is the only thing that can fail.
  fail_file_writes();
  // The settings are right: the box says the save failed, and the status line says why too.
  EXPECT_EQ(press_save_refused("保存失败"), "No space left on device");
  EXPECT_EQ(status(), "设置未保存：No space left on device");
  EXPECT_NE(status(), status_before);
  EXPECT_EQ(config_bytes(), file);
  EXPECT_EQ(backup_bytes(), backup);
  // The new delay of 300 must not be in the running configuration: it may change only after the
  // file has been written, or the program would run on settings that are lost at the next start.
  EXPECT_EQ(app->config(), running);
  // No temporary file is left behind.
  std::vector<std::string> names;
  // The whole directory is listed, not one expected name, so a leftover is found whatever the rest
  // of its name is.
  for (const auto& entry : fs::directory_iterator(dir.path()))
    names.push_back(entry.path().filename().string());
  for (const std::string& name : names) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

TEST_F(SaveSettings, TheStatusLineAsksForElevationOnlyWhenTheProgramIsNotElevated) {
  app->settings().run_as_admin_var->set(tk::Obj::boolean(true));
  // The setting stays ticked for both presses and only the state of the process changes, so the
  // longer status text can depend on nothing else.
  desk.set_admin(false);
  press_save();
  EXPECT_EQ(status(), "设置已保存；下次启动会请求管理员权限");
  EXPECT_EQ(saved()["run_as_admin"], true);
  desk.set_admin(true);
  press_save();
  EXPECT_EQ(status(), "设置已保存");
}

TEST_F(SaveSettings, SavingWithoutAChange_RewritesBothFilesAndReArmsTheListener) {
  // With both files gone, finding them again after the press proves they were written even though
  // no field had changed.
  fs::remove(config::CONFIG_FILE());
  fs::remove(config::config_backup_path());
  press_save();
  EXPECT_EQ(status(), "设置已保存");
  EXPECT_EQ(saved(), app->config());
  EXPECT_EQ(config_bytes(), backup_bytes());
  // Reporting the trigger again shows that the listener was armed anew although the hotkey is the
  // same as before.
  ASSERT_TRUE(pump_until([&] { return status() == "设置已保存；快捷键已启用：ctrl+alt+space"; }));
}

TEST_F(SaveSettings, ASavedHotkey_ReArmsTheListener_WhichReportsItThroughTheQueue) {
  app->settings().hotkey_var->set("ctrl+shift+k");
  press_save();
  // Right after the press only the save itself is reported. The listener's part is appended later,
  // while the test pumps events, so this check has to come before the pumping.
  EXPECT_EQ(status(), "设置已保存");
  ASSERT_TRUE(pump_until([&] { return status() == "设置已保存；快捷键已启用：ctrl+shift+k"; }));
  // A mouse trigger is confirmed with a different wording from a keyboard hotkey, and the snapshot
  // must carry it as well.
  app->settings().hotkey_var->set("mouse_x1");
  press_save();
  ASSERT_TRUE(pump_until([&] { return status() == "设置已保存；鼠标启动键已启用：mouse_x1"; }));
  EXPECT_EQ(app->hook_state().load()->configured_trigger, "mouse_x1");
}

TEST_F(SaveSettings, ClashingSwitchKeys_AreToldBeforeSaving_AndNoKeepsTheFileAsItWas) {
  struct ClashRow {
    const char* name;
    std::function<void(SettingsWindow&)> fill;
    // Fragments and not the whole text, because the question may say more than the clash itself.
    std::vector<std::string> told;  // each must stand in the question
  };
  const std::vector<ClashRow> rows = {
      {"two rings with one key",
       [](SettingsWindow& a) { a.config["rings"][2]["shortcut"] = " 2 "; },
       {"第 2 个环「焦段」、第 3 个环「运镜」的切换键相同：“2”"}},
      {"keys that differ only in how they are written",
       [](SettingsWindow& a) {
         // Case and separator differ, yet both spellings mean the same keys. The question quotes
         // the spelling of the first ring concerned, "Ctrl+Q".
         a.config["rings"][1]["shortcut"] = "Ctrl+Q";
         a.config["rings"][2]["shortcut"] = "ctrl-q";
       },
       {"第 2 个环「焦段」、第 3 个环「运镜」的切换键相同：“Ctrl+Q”"}},
      {"a ring's key is the trigger",
       [](SettingsWindow& a) { a.config["rings"][1]["shortcut"] = "ctrl+alt+space"; },
       {"第 2 个环「焦段」的切换键“ctrl+alt+space”与唤起快捷键相同"}},
      {"the centre layer's key is a ring's",
       [](SettingsWindow& a) {
         // In manual mode, and with two segments in the field, the centre layer's key is compared
         // with the rings' keys; "1" is already the first ring's.
         a.center_square_shortcut_auto_var->set(tk::Obj::boolean(false));
         a.center_square_shortcut_var->set("1");
         a.interp.call({*a.center_segments_text, "insert", "1.0", "甲\n乙"});
       },
       {"第 1 个环「景别」、中心分区层的切换键相同：“1”"}},
  };
  for (const ClashRow& row : rows) {
    reset_form();
    // Saves the form without the clash first, so that the file has known contents. After this, No
    // must leave it untouched and Yes must change it.
    press_save();
    const std::string file = config_bytes();
    row.fill(app->settings());
    const size_t boxes = app->dialogs().record().size();
    app->dialogs().script({"no"});
    click(button("保存设置"));
    ASSERT_EQ(app->dialogs().record().size(), boxes + 1) << row.name;
    const tk::DialogRequest& question = app->dialogs().record().back();
    EXPECT_EQ(question.title, "切换键冲突") << row.name;
    for (const std::string& line : row.told)
      EXPECT_NE(question.text.find(line), std::string::npos) << row.name << ": " << question.text;
    EXPECT_EQ(config_bytes(), file) << row.name;
    EXPECT_EQ(status(), "设置未保存：切换键冲突") << row.name;

    // The user may keep them.
    app->dialogs().script({"yes"});
    // fill is not run again: the clash is still there after No, so the same press asks again and
    // this time saves.
    click(button("保存设置"));
    EXPECT_EQ(status(), "设置已保存") << row.name;
    // An accepted clash is really stored; the answer does not quietly drop or alter the keys.
    EXPECT_NE(config_bytes(), file) << row.name;
  }
}

TEST_F(SaveSettings, TenRingsAddedOnTheWordsPage_AreSaved_RingsPastTheNinthWithoutANumberKey) {
  // The add button belongs to the words page, so that page is shown before the button is looked up
  // and pressed.
  app->settings().show_page("words");
  const auto press_add = [&](int times) {
    for (int i = 0; i < times; ++i) click(button("新增"));
  };
  // Nine rings: the automatic key of the centre layer would be the tenth number, so it has none.
  press_add(6);
  // Segments are present, so the layer exists and its missing key is not just the result of an
  // empty field.
  segments_text("甲\n乙");
  press_save();
  EXPECT_EQ(saved()["rings"][8]["shortcut"], "9");
  // 9 + 1 would be 10, which is no single number key, so the automatic key is stored as an empty
  // text instead of "10".
  EXPECT_EQ(saved()["center_square_shortcut"], "");

  // Now 9 + 2 = 11 rings. The list counts from 0, so entries 9 and 10 are the tenth and eleventh
  // ring.
  press_add(2);
  const std::vector<std::string> entries =
      app->interp().call({*app->settings().ring_list, "get", 0, "end"}).strings();
  ASSERT_EQ(entries.size(), 11u);
  EXPECT_EQ(entries[9], "新环10 · 4项");
  EXPECT_EQ(entries[10], "新环11 · 4项");
  // The newest ring is the one open in the editor, and its key field must be empty.
  EXPECT_EQ(app->settings().ring_shortcut_var->get(), "");
  press_save();
  EXPECT_EQ(status(), "设置已保存");
  EXPECT_EQ(saved()["rings"].size(), 11u);
  // An empty key on these added rings is accepted, whereas clearing the key of the third ring is
  // refused in the table above.
  EXPECT_EQ(saved()["rings"][9]["shortcut"], "");
  EXPECT_EQ(saved()["rings"][10]["shortcut"], "");

  // A key the user types for such a ring is checked, and the refusal names the ring.
  type_into("words", *app->settings().ring_shortcut_var, "10");
  EXPECT_EQ(press_save_refused(), "第 11 个环「新环11」的切换键 不认识的按键：10，当前内容：“10”");
  // A named key outside the digits is a valid choice for a ring past the ninth, and it replaces
  // the refused text.
  type_into("words", *app->settings().ring_shortcut_var, "f2");
  press_save();
  EXPECT_EQ(saved()["rings"][10]["shortcut"], "f2");
}

}  // namespace
