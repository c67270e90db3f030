/*
 * Tests loading and saving of the configuration in a temporary folder: which file is trusted, what
 * is repaired, when the result is written back and what is kept of a replaced file. Most tests
 * write raw files, load, and then compare the returned document, the files' bytes and the folder's
 * listing. The fixture wraps the step that puts a finished temporary file in place, so a test can
 * count writes or make them fail. Pure rules, such as merging and message texts, are tested
 * without files.
 */
#include "config/config_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <thread>
#include <vector>

#include "config/constants.h"
#include "config/defaults.h"
#include "config/errors.h"
#include "config/file_ops.h"
#include "platform/winapi.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::write_file;

// The replace step is process-wide state, so the fixture saves it, wraps it and puts it back.
// Without TearDown the wrapper would outlive the test object it points to.
class Store : public ::testing::Test {
 protected:
  void SetUp() override {
    config::set_app_dir_for_tests(dir_.path());
    saved_step_ = config::replace_file_step();
    config::replace_file_step() = [this](const fs::path& from, const fs::path& to) {
      // Counted before the possible failure, so attempts count too. The failure comes before the
      // real step, which leaves the target untouched.
      ++replaces_;
      if (fail_replace_) throw OsError("Read-only file system", "rename", EROFS);
      saved_step_(from, to);
    };
  }
  void TearDown() override { config::replace_file_step() = saved_step_; }

  fs::path config_path() const { return config::CONFIG_FILE(); }
  fs::path backup_path() const { return config::config_backup_path(); }
  // Writes the file directly and not through the store, so it neither raises the counter nor
  // counts as a save by this process.
  void write_config(const Json& doc) { write_file(config_path(), config::config_file_text(doc)); }
  void write_backup(const Json& doc) { write_file(backup_path(), config::config_file_text(doc)); }
  Json read_json(const fs::path& path) { return Json::parse(read_file(path)); }

  // File names in the installation folder, sorted.
  std::vector<std::string> listing() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.path()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Finds files such as "config.json.broken-..." by their beginning, since the rest of the name
  // differs from copy to copy. The order of the result is not defined.
  std::vector<fs::path> kept_copies(const std::string& name, const std::string& tag = "broken") const {
    std::vector<fs::path> copies;
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      // rfind with position 0 can match at the start alone, so this is a test for a prefix.
      if (entry.path().filename().string().rfind(name + "." + tag + "-", 0) == 0)
        copies.push_back(entry.path());
    }
    return copies;
  }

  // A document that loading takes as it is: current version, both markers, automatic centre
  // trigger equal to the ring count plus one, a valid selection mode, first_ring_radius.
  static Json current() { return config::builtin_default_config(); }

  testsupport::TempDir dir_;
  config::ReplaceFileFn saved_step_;
  // Covers the backup's writes as well as the main file's. Tests set it to 0 just before the load
  // they judge.
  int replaces_ = 0;
  bool fail_replace_ = false;
};

// The first start returns the defaults as they are, while a later start prepares what it reads.
// That is why the same member is 58 at first and 68 after the second load.
TEST_F(Store, WritesBothFilesByteIdentical_OnFirstStart) {
  Json doc = config::load_config();
  EXPECT_EQ(doc, config::builtin_default_config());
  EXPECT_EQ(doc["appearance"]["inner_radius"], 58);  // not prepared
  EXPECT_EQ(listing(), (std::vector<std::string>{"config.backup.json", "config.json"}));
  EXPECT_EQ(read_file(config_path()), read_file(backup_path()));
  EXPECT_EQ(read_file(config_path()), config::config_file_text(doc));
  EXPECT_EQ(read_file(config_path()).back(), '\n');

  replaces_ = 0;
  Json again = config::load_config();
  // The prepared value differs from the file, yet nothing may be written for that alone.
  EXPECT_EQ(replaces_, 0);
  EXPECT_EQ(again["appearance"]["inner_radius"], 68);
}

TEST_F(Store, RecoversFromBackup_AndKeepsTheBrokenFilesBytes) {
  write_file(config_path(), "{\"hotkey\": broken");
  Json backup = current();
  backup["hotkey"] = "f9";
  write_backup(backup);
  Json doc = config::load_config();
  EXPECT_EQ(doc["hotkey"], "f9");
  EXPECT_EQ(read_json(config_path())["hotkey"], "f9");
  // Recovery writes the backup's settings over the broken file, so both files end up equal.
  EXPECT_EQ(read_file(config_path()), read_file(backup_path()));
  auto copies = kept_copies("config.json");
  ASSERT_EQ(copies.size(), 1u);
  // The broken text is kept byte for byte, so the user can still repair it by hand.
  EXPECT_EQ(read_file(copies[0]), "{\"hotkey\": broken");
}

// This file is valid JSON but its rings are a number, so it fails in preparation and not in
// parsing. Both kinds of failure lead to the backup.
TEST_F(Store, FallsBackToBackupThenDefaults_WhenConfigCannotBePrepared) {
  Json unpreparable = current();
  unpreparable["rings"] = 5;
  write_config(unpreparable);
  const std::string original = read_file(config_path());
  Json backup = current();
  backup["hotkey"] = "f8";
  write_backup(backup);
  EXPECT_EQ(config::load_config()["hotkey"], "f8");
  EXPECT_EQ(read_json(config_path())["hotkey"], "f8");
  ASSERT_EQ(kept_copies("config.json").size(), 1u);
  EXPECT_EQ(read_file(kept_copies("config.json")[0]), original);

  // Without a usable backup the defaults replace both files; each replaced file is kept.
  testsupport::TempDir other;
  // From here the paths follow the other folder. The fixture's helper looks in the first one, so
  // the kept copy is searched for by hand below.
  config::set_app_dir_for_tests(other.path());
  write_config(unpreparable);
  Json doc = config::load_config();
  EXPECT_EQ(doc, config::builtin_default_config());
  EXPECT_EQ(read_json(config_path()), doc);
  EXPECT_EQ(read_json(backup_path()), doc);
  int kept = 0;
  for (const auto& entry : fs::directory_iterator(other.path())) {
    if (entry.path().filename().string().rfind("config.json.broken-", 0) == 0) {
      EXPECT_EQ(read_file(entry.path()), original);
      ++kept;
    }
  }
  EXPECT_EQ(kept, 1);
}

// A missing main file with an unusable backup still gives a start with defaults, and the backup is
// set aside before it is overwritten.
TEST_F(Store, WritesDefaults_WhenConfigIsMissingAndBackupCannotBePrepared) {
  Json backup = current();
  backup["rings"] = true;
  write_backup(backup);
  const std::string original = read_file(backup_path());
  Json doc = config::load_config();
  EXPECT_EQ(doc, config::builtin_default_config());
  EXPECT_EQ(read_json(config_path()), doc);
  EXPECT_EQ(read_json(backup_path()), doc);
  ASSERT_EQ(kept_copies("config.backup.json").size(), 1u);
  EXPECT_EQ(read_file(kept_copies("config.backup.json")[0]), original);
}

// With both files present and both unusable, there is nothing left to fall back on but the
// defaults, and those would replace two files the user may want. The load throws and leaves the
// folder as it was.
TEST_F(Store, RaisesAndChangesNothing_WhenNeitherFileCanBePrepared) {
  Json bad = current();
  bad["rings"] = 3;
  write_config(bad);
  // A different wrong value makes the two files differ, so a copy from one to the other would be
  // noticed.
  bad["rings"] = true;
  write_backup(bad);
  auto before = listing();
  std::string config_bytes = read_file(config_path());
  std::string backup_bytes = read_file(backup_path());
  EXPECT_THROW(config::load_config(), ValidationError);
  EXPECT_EQ(listing(), before);
  EXPECT_EQ(read_file(config_path()), config_bytes);
  EXPECT_EQ(read_file(backup_path()), backup_bytes);
}

// Out-of-range values are limited in memory: 3 becomes 1.0 for the program, while the file keeps 3
// until something else causes a write.
TEST_F(Store, LoadsCurrentFileWithoutWrite_EvenWhenNormalisationChangesIt) {
  Json doc = current();
  doc["appearance"]["line_opacity"] = 3;
  write_config(doc);
  Json loaded = config::load_config();
  EXPECT_EQ(replaces_, 0);
  EXPECT_EQ(loaded["appearance"]["line_opacity"], 1.0);
  EXPECT_EQ(read_json(config_path())["appearance"]["line_opacity"], 3);
}

// A value that still equals the old theme's is moved to the new one: 0.78 becomes 1.0. The ring
// opacity of 0.5 is the user's own choice and stays.
TEST_F(Store, MigratesOldThemeValues_OnlyFromAnEarlierVersion) {
  Json doc = current();
  doc["config_version"] = "1.0.0";
  doc["appearance"]["line_opacity"] = 0.78;
  doc["appearance"]["center_color"] = "#0d1117";
  doc["appearance"]["ring_opacity"] = 0.5;
  write_config(doc);
  Json loaded = config::load_config();
  EXPECT_EQ(loaded["appearance"]["line_opacity"], 1.0);
  EXPECT_EQ(loaded["appearance"]["center_color"], "#101114");
  EXPECT_EQ(loaded["appearance"]["ring_opacity"], 0.5);
  EXPECT_EQ(loaded["config_version"], "1.0.1");
  EXPECT_EQ(read_json(config_path()), loaded);

  // The same values under the current version are taken as chosen by the user, so 0.78 now stays
  // and nothing is written.
  doc["config_version"] = "1.0.1";
  write_config(doc);
  replaces_ = 0;
  EXPECT_EQ(config::load_config()["appearance"]["line_opacity"], 0.78);
  EXPECT_EQ(replaces_, 0);
}

// The marker records that the change of default has been applied. Without it the mode is set once
// and the marker is written, so a later choice of "direct" survives the next start.
TEST_F(Store, ForcesRightHoldOnce_WhenSelectionMarkerIsAbsent) {
  Json doc = current();
  doc.erase("selection_mode_default_version");
  doc["selection_mode"] = "direct";
  write_config(doc);
  Json loaded = config::load_config();
  EXPECT_EQ(loaded["selection_mode"], "right_hold_release");
  EXPECT_EQ(loaded["selection_mode_default_version"], "V33");
  EXPECT_EQ(read_json(config_path())["selection_mode_default_version"], "V33");

  Json marked = current();
  marked["selection_mode"] = "direct";
  write_config(marked);
  replaces_ = 0;
  EXPECT_EQ(config::load_config()["selection_mode"], "direct");
  EXPECT_EQ(replaces_, 0);

  // An unknown mode is replaced even with the marker present, and this repair is written back.
  marked["selection_mode"] = "hover";
  write_config(marked);
  EXPECT_EQ(config::load_config()["selection_mode"], "right_hold_release");
  EXPECT_EQ(read_json(config_path())["selection_mode"], "right_hold_release");
}

// Here the marker is added by itself: a user who had turned the setting off keeps it off.
TEST_F(Store, AddsHideAfterSelectMarker_WithoutChangingTheSetting) {
  Json doc = current();
  doc.erase("hide_after_select_default_version");
  doc["hide_after_select"] = false;
  write_config(doc);
  Json loaded = config::load_config();
  EXPECT_EQ(loaded["hide_after_select"], false);
  EXPECT_EQ(read_json(config_path())["hide_after_select_default_version"], "V25");
}

// In automatic mode the trigger is the ring count plus one, so five rings turn a stale "4" into
// "6". A manual trigger is left alone, apart from trimming, unless it is empty.
TEST_F(Store, CentreLayerTriggerFollowsRingCount_WhenAutomatic) {
  struct Row {
    const char* name;
    Json shortcut;  // null: member absent
    Json automatic;
    int rings;
    const char* expected_shortcut;
    bool expected_auto;
    bool written;
  };
  // The trimmed row is the exception in writing: the blanks, a full-width one included, go away in
  // memory but the file is not touched.
  for (const Row& r : std::vector<Row>{
           {"auto_stale", "4", true, 5, "6", true, true},
           {"auto_current", "4", true, 3, "4", true, false},
           {"manual_trimmed_in_memory", " f2\u3000", false, 3, "f2", false, false},
           {"manual_empty_turns_auto", "", false, 3, "4", true, true},
           {"shortcut_absent", nullptr, true, 3, "4", true, true},
           {"auto_absent", "4", nullptr, 3, "4", true, true},
       }) {
    Json doc = current();
    doc["rings"] = Json::array();
    for (int i = 0; i < r.rings; ++i)
      doc["rings"].push_back({{"name", "r"}, {"shortcut", ""}, {"items", {}}});
    // Null in the table stands for a member that is not in the file, so it is erased and not
    // stored as null.
    if (r.shortcut.is_null()) {
      doc.erase("center_square_shortcut");
    } else {
      doc["center_square_shortcut"] = r.shortcut;
    }
    if (r.automatic.is_null()) {
      doc.erase("center_square_shortcut_auto");
    } else {
      doc["center_square_shortcut_auto"] = r.automatic;
    }
    write_config(doc);
    replaces_ = 0;
    Json loaded = config::load_config();
    EXPECT_EQ(loaded["center_square_shortcut"], r.expected_shortcut) << r.name;
    EXPECT_EQ(loaded["center_square_shortcut_auto"], r.expected_auto) << r.name;
    // A load may write more than one file, so the test asks just whether a write happened.
    EXPECT_EQ(replaces_ > 0, r.written) << r.name;
  }
}

// The old version number forces a write, which lets the test read the merged order of members from
// the file.
TEST_F(Store, MergesDefaultsAndKeepsUnknownMembersInPlace) {
  Json doc = current();
  doc["placement"] = {{"mode", "fixed"}};
  doc["rings"] = Json::array();
  // With no rings, the automatic trigger is 0 + 1.
  doc["center_square_shortcut"] = "1";
  doc["zzz_future"] = {{"kept", true}};
  doc.erase("hover_delay_ms");
  doc["config_version"] = "0.9";
  write_config(doc);
  Json loaded = config::load_config();
  EXPECT_EQ(loaded["placement"], Json::parse(R"({"mode": "fixed", "fixed_x": 960, "fixed_y": 540})"));
  // An empty list is a valid choice. Arrays are replaced and not merged, so the default rings do
  // not come back.
  EXPECT_EQ(loaded["rings"], Json::array());
  EXPECT_EQ(loaded["hover_delay_ms"], 700);
  Json file = read_json(config_path());
  std::vector<std::string> keys;
  for (auto it = file.begin(); it != file.end(); ++it) keys.push_back(it.key());
  ASSERT_EQ(keys.size(), 20u);
  // A missing member returns to its place among the defaults, and a member this program does not
  // know is kept at the end.
  EXPECT_EQ(keys[5], "hover_delay_ms");
  EXPECT_EQ(keys[19], "zzz_future");
  EXPECT_EQ(file["zzz_future"]["kept"], true);
}

// An appearance that is no object is replaced by the default one in memory. The broken value stays
// in the file, as nothing here calls for a write.
TEST_F(Store, AppearanceRepairs_WriteBackOnlyForMissingFirstRingRadius) {
  for (const Json& appearance : {Json(nullptr), Json("dark")}) {
    Json doc = current();
    doc["appearance"] = appearance;
    write_config(doc);
    replaces_ = 0;
    Json loaded = config::load_config();
    EXPECT_EQ(loaded["appearance"]["inner_radius"], 68) << appearance.dump();
    EXPECT_EQ(replaces_, 0) << appearance.dump();
  }
  // A file from before first_ring_radius: written back, its own centre radius carried over.
  Json doc = current();
  doc["appearance"] = {{"inner_radius", 40}, {"ring_thickness", 50}, {"line_color", "#123456"}};
  write_config(doc);
  replaces_ = 0;
  Json loaded = config::load_config();
  EXPECT_GT(replaces_, 0);
  EXPECT_EQ(loaded["appearance"]["first_ring_radius"], 90);
  // A radius of 40 taken from the file must not turn into the 68 that the defaults give.
  EXPECT_EQ(loaded["appearance"]["inner_radius"], 40);
  EXPECT_EQ(loaded["appearance"]["line_color"], "#123456");
  EXPECT_EQ(read_json(config_path())["appearance"]["first_ring_radius"], 90);
}

// Loading needs write access just when something has to be written: the first start must create
// its files and fails, but an existing current file loads even though its backup is missing.
TEST_F(Store, ReadOnlyFolder_FailsFirstStartButLoadsCurrentFile) {
  fail_replace_ = true;
  EXPECT_THROW(config::load_config(), OsError);
  // The failed start must remove its temporary file too.
  EXPECT_EQ(listing(), std::vector<std::string>{});

  fail_replace_ = false;
  write_config(current());
  fail_replace_ = true;
  EXPECT_EQ(config::load_config()["hotkey"], "ctrl+alt+space");
}

// The new text goes to a temporary file first, so a failure in the last step leaves the old files
// complete.
TEST_F(Store, FailedReplaceLeavesConfigAsItWasAndNoTemporaryFile) {
  write_config(current());
  write_backup(current());
  const std::string before = read_file(config_path());
  fail_replace_ = true;
  Json changed = current();
  changed["hotkey"] = "f7";
  EXPECT_THROW(config::save_config(changed), OsError);
  EXPECT_EQ(read_file(config_path()), before);
  EXPECT_EQ(read_file(backup_path()), before);
  EXPECT_EQ(listing(), (std::vector<std::string>{"config.backup.json", "config.json"}));
}

// The backup is second in rank: if it cannot be written, the save of the main file still counts as
// done.
TEST_F(Store, SaveSucceeds_WhenBackupCannotBeWritten) {
  fs::create_directory(backup_path());  // a folder where the backup file should go
  Json doc = current();
  doc["hotkey"] = "f6";
  config::save_config(doc);
  EXPECT_EQ(read_json(config_path())["hotkey"], "f6");
  EXPECT_TRUE(fs::is_directory(backup_path()));
  // The listing also shows that the failed backup left no temporary file.
  EXPECT_EQ(listing(), (std::vector<std::string>{"config.backup.json", "config.json"}));
}

TEST_F(Store, SerialisesBeforeTouchingAnyFile) {
  write_config(current());
  const std::string before = read_file(config_path());
  Json bad = current();
  // A lone 0xFF byte is not valid UTF-8, so turning the document into text throws. That has to
  // happen before a file is opened, or the old settings could be lost to a document that cannot be
  // stored.
  bad["hotkey"] = "\xff";
  EXPECT_THROW(config::save_config(bad), Json::type_error);
  EXPECT_EQ(read_file(config_path()), before);
  // Not even a backup has been started.
  EXPECT_EQ(listing(), std::vector<std::string>{"config.json"});
}

// Four threads save 15 times each, 60 saves in all, without a lock in the test. Any finished file
// must equal one of the four documents in full.
TEST_F(Store, ConcurrentSavesNeverMixFilesNorTouchOthersTemporaryFiles) {
  write_file(dir_ / "config.json.tmp", "someone else's");
  std::vector<Json> docs;
  for (int i = 0; i < 4; ++i) {
    Json doc = current();
    doc["hotkey"] = "f" + std::to_string(i + 1);
    // The extra items make a document long enough for overlapping writes to show.
    for (int k = 0; k < 200; ++k) doc["rings"][0]["items"].push_back("词条 " + std::to_string(k));
    docs.push_back(doc);
  }
  std::vector<std::thread> writers;
  for (int i = 0; i < 4; ++i) {
    // The index is captured by value because the loop changes it while the thread runs. The list
    // is complete before the first thread starts, so it does not move.
    writers.emplace_back([&docs, i] {
      for (int n = 0; n < 15; ++n) {
        try {
          config::save_config(docs[i]);
        } catch (const OsError&) {
          // Windows refuses to replace a file that another save is replacing at that moment: that
          // save fails and removes its own temporary file, which is all this test asks of it.
        }
      }
    });
  }
  for (auto& t : writers) t.join();
  // The two files are checked separately, since they may come from different writers.
  for (const fs::path& file : {config_path(), backup_path()}) {
    Json written = read_json(file);
    EXPECT_NE(std::find(docs.begin(), docs.end(), written), docs.end());
  }
  EXPECT_EQ(read_file(dir_ / "config.json.tmp"), "someone else's");
  EXPECT_EQ(listing(), (std::vector<std::string>{"config.backup.json", "config.json", "config.json.tmp"}));
}

// The folder's own default file is usable as JSON but not as a configuration, so the built-in
// defaults are taken in its place.
TEST_F(Store, FlawedInstallationDefaultsAreNotUsed) {
  write_file(dir_ / "default_config.json", R"({"rings": 7, "appearance": {}})");
  config::set_app_dir_for_tests(dir_.path());
  EXPECT_EQ(config::load_config(), config::builtin_default_config());
}

TEST_F(Store, TemporaryFileNameHoldsProcessIdAndStartTime) {
  std::vector<std::string> temporaries;
  config::ReplaceFileFn counting = config::replace_file_step();
  // Wraps the fixture's wrapper and notes the temporary file's name while it still exists; after
  // the step that name is gone.
  config::replace_file_step() = [&](const fs::path& from, const fs::path& to) {
    temporaries.push_back(from.filename().string());
    counting(from, to);
  };
  config::save_config(current());
  // One save makes two replacements, the main file and its backup.
  ASSERT_EQ(temporaries.size(), 2u);
  const win::ProcessStamp own = win::current_process_stamp();
  for (const std::string& name : temporaries) {
    // The base name ends after the first ".json", so "config.json.12-345-0.tmp" is checked against
    // "config.json".
    std::optional<win::ProcessStamp> owner =
        config::temporary_file_owner(name, name.substr(0, name.find(".json") + 5));
    ASSERT_TRUE(owner.has_value()) << name;
    EXPECT_EQ(owner->id, own.id) << name;
    EXPECT_EQ(owner->start, own.start) << name;
  }
  EXPECT_TRUE(win::process_is_running(own));
}

// A name is ours if it begins with the given file name and ends in three numbers and ".tmp". A
// kept copy's tag and time may stand between. Names that fail this must stay untouched when
// orphans are cleared, as they belong to someone else.
TEST(StoreRules, TemporaryFileOwnerReadsOnlyOurOwnNames) {
  struct Row {
    const char* name;
    std::string file;
    bool ours;
  };
  for (const Row& r : std::vector<Row>{
           {"config", "config.json.12-345-0.tmp", true},
           {"kept_copy", "config.json.broken-20260101-101010.12-345-7.tmp", true},
           {"other_file", "config.backup.json.12-345-0.tmp", false},
           {"someone_elses", "config.json.tmp", false},
           {"not_numbers", "config.json.12-x-0.tmp", false},
           {"two_numbers", "config.json.12-345.tmp", false},
           {"no_suffix", "config.json.12-345-0", false},
           {"name_only_begins_alike", "config.jsonx.12-345-0.tmp", false},
       }) {
    EXPECT_EQ(config::temporary_file_owner(r.file, "config.json").has_value(), r.ours) << r.name;
  }
  // The middle number is the start time, here 345.
  EXPECT_EQ(config::temporary_file_owner("config.json.12-345-0.tmp", "config.json")->start, 345u);
}

// A process id alone does not identify an owner, because systems reuse ids. The file is removed
// unless a process with both the same id and the same start time is running.
TEST_F(Store, StartRemovesOrphanTemporaryFiles_OfProcessesThatNoLongerRun) {
  write_config(current());
  const win::ProcessStamp own = win::current_process_stamp();
  // This file belongs to the running test, so it must survive, like the file without numbers.
  const std::string live =
      "config.json." + std::to_string(own.id) + "-" + std::to_string(own.start) + "-99.tmp";
  // An id no system hands out, and this process's id with another start time (a reused id).
  const std::string dead = "config.json.99999999999-1-0.tmp";
  const std::string reused =
      "config.json." + std::to_string(own.id) + "-" + std::to_string(own.start + 1) + "-0.tmp";
  const std::string dead_copy = "config.json.broken-20260101-101010.99999999999-1-3.tmp";
  const std::string dead_backup = "config.backup.json.99999999999-1-0.tmp";
  for (const std::string& name : {live, dead, reused, dead_copy, dead_backup, std::string("config.json.tmp")})
    write_file(dir_ / name, "partial");
  config::load_config();
  // The current configuration needed no write, so no backup appears in the list either.
  EXPECT_EQ(listing(), (std::vector<std::string>{"config.json", live, "config.json.tmp"}));
}

// The same broken text comes up twice and is kept once, so a program that keeps writing the same
// broken file cannot fill the folder with copies.
TEST_F(Store, KeepsOneCopyPerDistinctBrokenContent) {
  Json backup = current();
  backup["hotkey"] = "f9";
  for (const char* broken : {"{broken", "{broken", "{other"}) {
    // The previous load has repaired the file, so it is broken again for each pass.
    write_file(config_path(), broken);
    write_backup(backup);
    EXPECT_EQ(config::load_config()["hotkey"], "f9");
  }
  std::vector<std::string> kept;
  for (const fs::path& copy : kept_copies("config.json")) kept.push_back(read_file(copy));
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<std::string>{"{broken", "{other"}));
  for (const std::string& name : listing()) EXPECT_FALSE(name.ends_with(".tmp")) << name;
}

// A folder cannot be read as settings and must not be moved out of the way, since it may hold the
// user's data. The load uses the backup for this run and explains why nothing is saved.
TEST_F(Store, FolderNamedConfigJson_UsesTheBackupWritesNothingAndSaysSo) {
  fs::create_directory(config_path());
  Json backup = current();
  backup["hotkey"] = "f4";
  write_backup(backup);
  const std::string backup_bytes = read_file(backup_path());
  config::LoadedConfig loaded = config::load_config_with_notice();
  EXPECT_EQ(loaded.config["hotkey"], "f4");
  EXPECT_NE(loaded.notice.find("是一个文件夹"), std::string::npos) << loaded.notice;
  EXPECT_NE(loaded.notice.find("config.backup.json"), std::string::npos) << loaded.notice;
  EXPECT_TRUE(fs::is_directory(config_path()));
  EXPECT_EQ(listing(), (std::vector<std::string>{"config.backup.json", "config.json"}));  // no kept copy
  EXPECT_EQ(read_file(backup_path()), backup_bytes);

  // Written as try and catch because the message is checked too; reaching the line after the save
  // is itself a failure.
  try {
    config::save_config(backup);
    ADD_FAILURE() << "a folder in the way was replaced";
  } catch (const OsError& error) {
    EXPECT_NE(std::string(error.what()).find("是一个文件夹，不是文件。请删除或改名这个文件夹"),
              std::string::npos)
        << error.what();
  }
  EXPECT_EQ(listing(), (std::vector<std::string>{"config.backup.json", "config.json"}));

  // With the backup gone as well, the defaults serve this run alone: the listing below shows that
  // not even a new backup is written.
  fs::remove(backup_path());
  loaded = config::load_config_with_notice();
  EXPECT_EQ(loaded.config, config::DEFAULT_CONFIG());
  EXPECT_NE(loaded.notice.find("已使用默认设置"), std::string::npos) << loaded.notice;
  EXPECT_EQ(listing(), std::vector<std::string>{"config.json"});
}

// The text is built from a path and a kind of failure, so no real failing disk is needed. The
// system's own words appear just for the kind that has no sentence of its own.
TEST(StoreRules, WriteFailuresNameTheFolderAndTheReason) {
  const fs::path file = fs::path("inst") / "config.json";
  const std::string folder = "文件夹“inst”";
  struct Row {
    const char* name;
    win::FileFailure kind;
    std::string text;
  };
  for (const Row& r : std::vector<Row>{
           {"read_only", win::FileFailure::read_only, "无法写入 config.json：" + folder + "是只读的。"},
           {"access_denied", win::FileFailure::access_denied,
            "无法写入 config.json：没有写入" + folder + "的权限。"},
           {"disk_full", win::FileFailure::disk_full, "无法写入 config.json：" + folder + "所在的磁盘已满。"},
           {"missing", win::FileFailure::not_found, "无法写入 config.json：" + folder + "不存在。"},
           {"other", win::FileFailure::other, "无法写入 config.json：" + folder + "无法写入（I/O error）。"},
       }) {
    EXPECT_EQ(config::write_failure_text(file, r.kind, "I/O error"), r.text) << r.name;
  }
}

TEST_F(Store, SaveNamesTheFolder_WhenItCannotBeCreated) {
  // A regular file stands where a parent folder is needed, so the installation folder cannot be
  // created on any system.
  write_file(dir_ / "file", "x");
  config::set_app_dir_for_tests(dir_ / "file" / "inst");
  try {
    config::save_config(current());
    ADD_FAILURE() << "saved into a folder below a file";
  } catch (const OsError& error) {
    const std::string text = error.what();
    // The message must begin with the file's name and mention the folder, so the user can tell
    // where to look.
    EXPECT_EQ(text.rfind("无法写入 config.json：", 0), 0u) << text;
    EXPECT_NE(text.find("inst"), std::string::npos) << text;
  }
}

// Objects are merged member by member at any depth. Anything else in the loaded document wins,
// even a null over a text or a number over an object.
TEST(StoreRules, DeepMergeMergesObjectsAndReplacesEverythingElse) {
  Json defaults = Json::parse(R"({"a": {"x": 1, "y": {"z": 2}}, "b": [1, 2], "c": "s"})");
  Json loaded = Json::parse(R"({"c": null, "a": {"y": {"w": 3}, "n": 4}, "b": [9], "new": true})");
  Json merged = config::deep_merge(defaults, loaded);
  // The order is part of the result: defaults first in their own order, new members after them,
  // although the loaded text names "c" first.
  EXPECT_EQ(merged.dump(), R"({"a":{"x":1,"y":{"z":2,"w":3},"n":4},"b":[9],"c":null,"new":true})");
  // The merge works on a copy, so the nested default object still has its single member.
  EXPECT_EQ(defaults["a"]["y"].size(), 1u);
  EXPECT_EQ(config::deep_merge(defaults, Json::parse(R"({"a": 5})"))["a"], 5);
}

// Old theme values are recognised by their text form. A colour in other letter case is therefore
// taken as the user's own, while the text "0.9" matches the number 0.9 and is migrated.
TEST(StoreRules, MigrationComparesEachThemeMemberAsTheFileStoresIt) {
  Json defaults = config::builtin_default_config();
  Json loaded = Json::parse(R"({"config_version": "1.0.0",
    "appearance": {"line_color": "#14B8A6", "divider_color": "#334155", "ring_opacity": "0.9"}})");
  Json doc = config::deep_merge(defaults, loaded);
  config::migrate_config(doc, loaded, defaults);
  EXPECT_EQ(doc["appearance"]["line_color"], "#14B8A6");  // text forms differ in case
  EXPECT_EQ(doc["appearance"]["divider_color"], "#777a82");
  EXPECT_EQ(doc["appearance"]["ring_opacity"], 1.0);  // the text "0.9" has the theme's text form
  EXPECT_EQ(doc["config_version"], "1.0.1");

  // A file without a version counts as old, and an appearance that is a text must not stop the
  // migration.
  Json no_version = Json::parse(R"({"appearance": "old"})");
  Json doc2 = config::deep_merge(defaults, no_version);
  config::migrate_config(doc2, no_version, defaults);
  EXPECT_EQ(doc2["config_version"], "1.0.1");
}

}  // namespace

namespace {

// `depth` arrays inside each other in a junk member.
std::string nested_config(int depth) {
  // A depth of 3 gives {"junk": [[[]]]}. The enclosing object is a level too, so 64 arrays make a
  // document of 65 levels.
  return R"({"junk": )" + std::string(static_cast<size_t>(depth), '[') +
         std::string(static_cast<size_t>(depth), ']') + "}";
}

}  // namespace

// Runs the same recovery for each way a file can be unusable and compares the whole notice: the
// reason, the name of the kept copy and the source of the settings now in use.
TEST_F(Store, UnusableConfigIsKeptAside_TheBackupUsed_AndTheUserTold) {
  struct Row {
    const char* name;
    std::string bytes;
    const char* reason;
  };
  // The first row is far beyond the limit, so a parser that went down level by level without
  // checking could exhaust the stack before it reported anything.
  const std::vector<Row> rows = {
      {"100,000 levels deep", nested_config(100000), "内容嵌套超过 64 层"},
      {"65 levels", nested_config(64), "内容嵌套超过 64 层"},
      {"broken JSON", "{\"hotkey\": ", "内容不是有效的 UTF-8 JSON 文本"},
      {"not UTF-8", "{\"hotkey\": \"\xC4\xE3\"}", "内容不是有效的 UTF-8 JSON 文本"},
      {"an array", "[1, 2]", "内容不是 JSON 对象"},
      {"placement not an object", R"({"placement": 5})",
       "设置内容有误（配置中的 placement 必须是对象，现在是：5）"},
      {"center_action not an object", R"({"center_action": "open"})",
       "设置内容有误（配置中的 center_action 必须是对象，现在是：open）"},
  };
  Json backup = current();
  backup["hotkey"] = "f9";
  for (const Row& row : rows) {
    // Copies from the row before are removed, so the one found below must be this row's.
    for (const fs::path& copy : kept_copies("config.json")) fs::remove(copy);
    write_file(config_path(), row.bytes);
    write_backup(backup);
    config::LoadedConfig loaded = config::load_config_with_notice();
    EXPECT_EQ(loaded.config["hotkey"], "f9") << row.name;
    EXPECT_EQ(read_json(config_path())["hotkey"], "f9") << row.name;
    const std::vector<fs::path> copies = kept_copies("config.json");
    ASSERT_EQ(copies.size(), 1u) << row.name;
    EXPECT_EQ(read_file(copies[0]), row.bytes) << row.name;
    EXPECT_EQ(loaded.notice, "config.json 无法使用：" + std::string(row.reason) + "。原文件已另存为 " +
                                 copies[0].filename().string() + "。已改用 config.backup.json 中的设置。")
        << row.name;
  }
  // 64 levels are a document like any other.
  write_file(config_path(), nested_config(63));
  // The file has 63 arrays inside the object, exactly the limit. It loads without a notice and the
  // unknown member is kept.
  config::LoadedConfig deep_enough = config::load_config_with_notice();
  EXPECT_EQ(deep_enough.notice, "");
  EXPECT_TRUE(deep_enough.config.contains("junk"));
}

// A file too large to read is judged by its size and moved aside by a rename, so neither memory
// nor disk space is needed for its content.
TEST_F(Store, ConfigOverTheSizeBound_IsRenamedAsideUnread) {
  // Sparse where the file system allows: no 2 GB are written or read.
  const std::uintmax_t huge = std::uintmax_t{2} << 30;
  { std::ofstream create(config_path(), std::ios::binary); }
  std::error_code ec;
  fs::resize_file(config_path(), huge, ec);
  // Without room for such a file the test has no subject, so it is skipped and not failed.
  if (ec) GTEST_SKIP() << "this file system cannot make a 2 GB sparse file: " << ec.message();
  Json backup = current();
  backup["hotkey"] = "f7";
  write_backup(backup);
  config::LoadedConfig loaded = config::load_config_with_notice();
  EXPECT_EQ(loaded.config["hotkey"], "f7");
  const std::vector<fs::path> kept = kept_copies("config.json");
  ASSERT_EQ(kept.size(), 1u);
  // The full size shows that the kept file was neither cut short nor rewritten.
  EXPECT_EQ(fs::file_size(kept[0]), huge) << "the file itself, renamed";
  EXPECT_EQ(read_json(config_path())["hotkey"], "f7");
  EXPECT_NE(loaded.notice.find("config.json 无法使用：文件超过 64 MB。原文件已另存为 config.json.broken-"),
            std::string::npos)
      << loaded.notice;

  // A file one byte over the bound is refused too; one at the bound is read.
  for (const std::uintmax_t size : {config::CONFIG_FILE_SIZE_LIMIT + 1, config::CONFIG_FILE_SIZE_LIMIT}) {
    for (const fs::path& copy : kept_copies("config.json")) fs::remove(copy);
    std::string text = config::config_file_text(backup);
    // Blanks after a JSON document are allowed, so padding changes the size and leaves the
    // settings valid.
    text.resize(size, ' ');
    write_file(config_path(), text);
    const std::string notice = config::load_config_with_notice().notice;
    // The bound itself is still accepted: the notice is empty at the limit and filled one byte
    // above it.
    EXPECT_EQ(notice.empty(), size == config::CONFIG_FILE_SIZE_LIMIT) << size << ": " << notice;
  }
}

// The one text is already as long as the limit, so its quotes and the rest of the document push
// the total over it. Saving such a document would produce a file that the next start refuses.
TEST_F(Store, DocumentOverTheSizeBound_IsNeverWritten) {
  write_config(current());
  const std::string before = read_file(config_path());
  Json big = current();
  big["rings"][0]["items"].push_back(std::string(config::CONFIG_FILE_SIZE_LIMIT, 'x'));
  EXPECT_THROW(config::save_config(big), ValidationError);
  EXPECT_EQ(read_file(config_path()), before);
}

TEST_F(Store, InstallationDefaultsThatWouldStopTheStart_AreNotUsed) {
  struct Row {
    const char* name;
    const char* defaults;
  };
  // Rings and appearance are in order in both rows, so the one wrong member must be the reason for
  // the refusal.
  const std::vector<Row> rows = {
      {"placement a number",
       R"({"rings": [{"name": "甲", "items": ["一"]}], "appearance": {}, "placement": 5})"},
      {"centre action a text",
       R"({"rings": [{"name": "甲", "items": ["一"]}], "appearance": {}, "center_action": "x"})"},
  };
  for (const Row& row : rows) {
    // Both files are removed to make this a first start, the case in which defaults are written
    // out.
    for (const fs::path& file : {config_path(), backup_path()}) fs::remove(file);
    write_file(dir_ / "default_config.json", row.defaults);
    config::set_app_dir_for_tests(dir_.path());
    EXPECT_EQ(config::load_config(), config::builtin_default_config()) << row.name;
    EXPECT_TRUE(read_json(config_path())["placement"].is_object()) << row.name;
    // Defaults with a fault would be written once and then rejected at the next start, so a second
    // load must have nothing to report.
    EXPECT_EQ(config::load_config_with_notice().notice, "")
        << row.name << ": the next start reads what was written";
  }
}

// The store compares the file on disk with what this process last wrote. A difference means that
// someone else edited it, and that edit is kept under the tag "changed" before the save replaces
// it.
TEST_F(Store, ConfigChangedByAnotherProgram_IsKeptBeforeTheSaveReplacesIt) {
  // This first load creates the file, which gives the store a text of its own to compare with.
  config::load_config();
  Json mine = current();
  mine["hotkey"] = "f2";
  EXPECT_EQ(config::save_config(mine), "") << "unchanged since this process wrote it";
  EXPECT_TRUE(kept_copies("config.json").empty());

  const std::string outside = "{\"hotkey\": \"f3\"}\n";
  write_file(config_path(), outside);
  mine["hotkey"] = "f4";
  const std::string notice = config::save_config(mine);
  const std::vector<fs::path> kept = kept_copies("config.json", "changed");
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(read_file(kept[0]), outside);
  // The save still succeeds; its return value is the notice for the user, empty when there is
  // nothing to tell.
  EXPECT_EQ(notice, "config.json 在本程序运行期间被其他程序改动过，那份内容已另存为 " +
                        kept[0].filename().string() + "。");
  EXPECT_EQ(read_json(config_path())["hotkey"], "f4");
  // The save before has made the file this process's own again, so the same edit is not reported
  // twice.
  EXPECT_EQ(config::save_config(mine), "") << "the file is this process's own again";

  fs::remove(config_path());
  EXPECT_EQ(config::save_config(mine), "") << "a deleted file has nothing to keep";
}
