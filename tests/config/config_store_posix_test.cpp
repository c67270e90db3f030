// The configuration store against the things a POSIX system lets a test do: kill a saving
// process at any moment, and put symbolic links where the files are.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "config/config_store.h"
#include "config/constants.h"
#include "config/defaults.h"
#include "config/errors.h"
#include "save_documents.h"
#include "support/temp_dir.h"

// Declared outside the unnamed namespace so that it names the C library's variable. It is handed
// to the child as its environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::write_file;

// Directory iteration has no fixed order, so the names are sorted before they are compared with a
// list.
std::vector<std::string> listing(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Starts the helper's save loop in dir and returns once it has started saving (bounded).
pid_t start_save_loop(const fs::path& dir) {
  // argv wants writable character pointers, hence named strings that live until the spawn call has
  // returned.
  std::string program = REVIVOV_CONFIG_HELPER, mode = "save-loop", folder = dir.string();
  char* argv[] = {program.data(), mode.data(), folder.data(), nullptr};
  pid_t pid = 0;
  // posix_spawn returns an error number and 0 on success, so any other value means that there is
  // no child.
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) != 0) return -1;
  // Waits at most about 10 seconds, 2000 steps of 5 ms. The process id is returned even if the
  // file never came, so the caller checks for it.
  for (int step = 0; step < 2000 && !fs::exists(dir / "ready"); ++step)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return pid;
}

// Kills a saving process 40 times in the same folder, so a later round starts from whatever the
// earlier kill left. After a kill both files must hold one complete known document.
TEST(StoreKillLoop, SavesKilledAtRandomMomentsLeaveWholeFilesAndNoOrphanAfterTheNextStart) {
  testsupport::TempDir dir;
  // Collects the documents that may legally be found: the defaults, those the helper saves and the
  // prepared form of each. The count is fixed before the second loop, because that loop appends to
  // the list it reads.
  std::vector<Json> documents{config::builtin_default_config()};
  for (int k = 0; k < configtest::kSaveDocumentCount; ++k) documents.push_back(configtest::save_document(k));
  // A start writes back what it prepared, where preparing changed something.
  for (size_t k = 0, n = documents.size(); k < n; ++k)
    documents.push_back(config::prepare_loaded_config(documents[k]).config);
  // The fixed seed repeats the same delays, each below 30 ms, though the point a save has reached
  // still varies with the machine.
  std::mt19937 random(25);
  int orphans_seen = 0;
  for (int round = 0; round < 40; ++round) {
    // A file left by the last round would end the wait before the new child had loaded anything.
    fs::remove(dir / "ready");
    pid_t pid = start_save_loop(dir.path());
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(fs::exists(dir / "ready")) << "round " << round;
    // The kill lands at a random moment of the saves, not after some wait for a condition.
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 30000));
    kill(pid, SIGKILL);
    int status = 0;
    // Waiting for the child makes sure that it is gone before its files are read, and it leaves no
    // zombie behind.
    waitpid(pid, &status, 0);
    for (const fs::path& file : {dir / "config.json", dir / "config.backup.json"}) {
      ASSERT_TRUE(fs::is_regular_file(file)) << "round " << round << ": " << file;
      Json written = Json::parse(read_file(file));  // whole: it parses
      EXPECT_NE(std::find(documents.begin(), documents.end(), written), documents.end())
          << "round " << round << ": " << file << " holds a mixed document";
    }
    // Leftovers are counted but not asserted, since a kill may also fall between two saves.
    for (const std::string& name : listing(dir.path())) orphans_seen += name.ends_with(".tmp") ? 1 : 0;
  }
  // The next start clears what the last kill left.
  fs::remove(dir / "ready");
  config::set_app_dir_for_tests(dir.path());
  config::load_config();
  // An exact list, so a leftover of any name would fail the check.
  EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"config.backup.json", "config.json"}));
  RecordProperty("orphans_seen", orphans_seen);
}

// The installation folder is a subfolder here, which leaves room beside it for link targets
// outside of it.
class StoreLinks : public ::testing::Test {
 protected:
  void SetUp() override { config::set_app_dir_for_tests(dir_ / "inst"); }
  testsupport::TempDir dir_;
};

// A plain rename onto the link would replace the link itself and leave the user's real file stale.
TEST_F(StoreLinks, SaveWritesThroughALinkToItsTarget) {
  struct Row {
    const char* name;
    std::string link_text;  // as the link stores it
  };
  // The relative text is resolved from the folder that holds the link, so from "inst" it leads to
  // the same file as the absolute one.
  for (const Row& r : std::vector<Row>{{"absolute", (dir_ / "real" / "settings.json").string()},
                                       {"relative", "../real/settings.json"}}) {
    fs::remove_all(dir_ / "inst");
    fs::remove_all(dir_ / "real");
    fs::create_directories(dir_ / "inst");
    fs::create_directories(dir_ / "real");
    Json old_doc = config::builtin_default_config();
    write_file(dir_ / "real" / "settings.json", config::config_file_text(old_doc));
    fs::create_symlink(r.link_text, config::CONFIG_FILE());

    Json doc = old_doc;
    doc["hotkey"] = "f3";
    config::save_config(doc);
    EXPECT_TRUE(fs::is_symlink(config::CONFIG_FILE())) << r.name;
    EXPECT_EQ(Json::parse(read_file(dir_ / "real" / "settings.json"))["hotkey"], "f3") << r.name;
    EXPECT_EQ(config::load_config()["hotkey"], "f3") << r.name;
    // The temporary file must be gone from the target's folder too.
    EXPECT_EQ(listing(dir_ / "real"), std::vector<std::string>{"settings.json"}) << r.name;
  }
}

// Here not even the target's folder exists, so the save has to create the folder as well as the
// file.
TEST_F(StoreLinks, DanglingLinkGetsItsTargetCreated_AndALinkToAFolderIsRefused) {
  fs::create_directories(dir_ / "inst");
  fs::create_symlink(dir_ / "real" / "settings.json", config::CONFIG_FILE());
  config::save_config(config::builtin_default_config());
  EXPECT_TRUE(fs::is_symlink(config::CONFIG_FILE()));
  EXPECT_EQ(Json::parse(read_file(dir_ / "real" / "settings.json")), config::builtin_default_config());

  // Removing a link removes the link alone; the document it pointed to stays.
  fs::remove(config::CONFIG_FILE());
  fs::create_directories(dir_ / "folder");
  fs::create_symlink(dir_ / "folder", config::CONFIG_FILE());
  EXPECT_THROW(config::save_config(config::builtin_default_config()), OsError);
  // The refusal must come before anything is put into the folder.
  EXPECT_TRUE(fs::is_empty(dir_ / "folder"));
}

}  // namespace
