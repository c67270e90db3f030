// Modal dialogs in one place, with a scripted mode so tests never block on one.
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tk/interp.h"

namespace tk {

enum class DialogKind { OpenFile, OpenFiles, SaveFile, Folder, Color, Message, YesNo };

const char* dialog_kind_name(DialogKind kind);

struct FileType {
  std::string label;
  std::string patterns;  // for example "*.txt *.csv"
};

// What a dialog was asked: kept in the record of every call.
struct DialogRequest {
  DialogKind kind;
  std::string title;
  std::string text;                            // message text, initial file or colour
  std::map<std::string, std::string> options;  // also "parent", the window it belongs to
};

// A scripted dialog was opened with no answer queued.
class UnscriptedDialog : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

class Dialogs {
 public:
  explicit Dialogs(Interp& interp) : interp_(interp) {}

  // Each returns nothing when the user cancels. Paths come in the platform's own form ("\\" on
  // Windows), scripted answers too.
  std::optional<std::string> open_file(const std::string& title, const std::vector<FileType>& types,
                                       const std::string& initial_dir = {}, const std::string& parent = ".");
  // Several existing files; empty when the user cancels. A scripted answer is a Tcl list of paths.
  std::vector<std::string> open_files(const std::string& title, const std::vector<FileType>& types,
                                      const std::string& parent = ".");
  std::optional<std::string> save_file(const std::string& title, const std::vector<FileType>& types,
                                       const std::string& initial_file = {},
                                       const std::string& default_extension = {},
                                       const std::string& parent = ".");
  std::optional<std::string> choose_folder(const std::string& title, const std::string& initial_dir = {},
                                           const std::string& parent = ".");
  std::optional<std::string> choose_color(const std::string& title, const std::string& initial,
                                          const std::string& parent = ".");
  // icon: "info", "warning" or "error".
  void message(const std::string& title, const std::string& text, const std::string& icon = "info",
               const std::string& parent = ".");
  bool ask_yes_no(const std::string& title, const std::string& text, const std::string& parent = ".");

  // Scripted mode: answers are taken in order; an empty optional answers "cancel" (or "no").
  // For message boxes any answer acknowledges. Opening a dialog with no answer left throws.
  void script(std::vector<std::optional<std::string>> answers);
  bool scripted() const { return scripted_; }
  size_t unused_answers() const { return answers_.size(); }
  const std::vector<DialogRequest>& record() const { return record_; }

 private:
  std::optional<std::string> run(DialogRequest request, const std::vector<Obj>& command);
  Interp& interp_;
  bool scripted_ = false;
  std::deque<std::optional<std::string>> answers_;
  std::vector<DialogRequest> record_;
};

}  // namespace tk
