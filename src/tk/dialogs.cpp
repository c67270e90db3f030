/*
 * Wraps Tk's dialog commands. Each public dialog method builds a Tk command and a matching
 * DialogRequest and passes both to run, which records the request and then either takes the next
 * scripted answer or calls Tk. Path answers are converted after run returns, so scripted and real
 * ones take the same way. An empty result from Tk means cancel and becomes nullopt.
 */
#include "tk/dialogs.h"

#include <filesystem>

namespace tk {

// The switch has no default label, so a compiler that warns about unhandled enum values points
// here when a kind is added. The last return serves values outside the enum.
const char* dialog_kind_name(DialogKind kind) {
  switch (kind) {
    case DialogKind::OpenFile:
      return "open_file";
    case DialogKind::OpenFiles:
      return "open_files";
    case DialogKind::SaveFile:
      return "save_file";
    case DialogKind::Folder:
      return "folder";
    case DialogKind::Color:
      return "color";
    case DialogKind::Message:
      return "message";
    case DialogKind::YesNo:
      return "yes_no";
  }
  return "unknown";
}

namespace {

// Builds the nested list that -filetypes expects, one label and pattern pair per type. Tk reads
// the pattern string as a list itself, so "*.txt *.csv" counts as two patterns.
Obj file_types_obj(const std::vector<FileType>& types) {
  std::vector<Obj> entries;
  for (const FileType& t : types) entries.push_back(Obj::list({t.label, t.patterns}));
  return Obj::list(entries);
}

// The readable form kept in the record, for example "Text (*.txt *.csv);All (*)".
std::string file_types_text(const std::vector<FileType>& types) {
  std::string text;
  for (const FileType& t : types) {
    if (!text.empty()) text += ";";
    text += t.label + " (" + t.patterns + ")";
  }
  return text;
}

std::optional<std::string> non_empty(std::string value) {
  if (value.empty()) return std::nullopt;
  return value;
}

// Tk's dialogs answer with "/" on every platform; the program shows and stores the platform's
// own separators.
std::string native_path(const std::string& path) {
  // Going through u8string makes the library read the bytes as UTF-8; a plain std::string would be
  // taken in the narrow code page on Windows.
  std::filesystem::path native(std::u8string(path.begin(), path.end()));
  native.make_preferred();
  const std::u8string text = native.u8string();
  return std::string(text.begin(), text.end());
}

std::optional<std::string> native_path(const std::optional<std::string>& path) {
  if (!path) return std::nullopt;
  return native_path(*path);
}

}  // namespace

// Answers are added behind those still queued, so a script can be given in several calls. Even an
// empty list switches scripted mode on, and the next dialog then throws.
void Dialogs::script(std::vector<std::optional<std::string>> answers) {
  scripted_ = true;
  for (auto& a : answers) answers_.push_back(std::move(a));
}

std::optional<std::string> Dialogs::run(DialogRequest request, const std::vector<Obj>& command) {
  // Every dialog names its parent window, which the record keeps too.
  for (size_t i = 0; i + 1 < command.size(); ++i)
    if (command[i].str() == "-parent") request.options["parent"] = command[i + 1].str();
  // Recorded before an answer is looked for, so the record also shows a dialog that was cancelled
  // or that throws for want of an answer.
  record_.push_back(request);
  if (scripted_) {
    if (answers_.empty()) {
      throw UnscriptedDialog(std::string("dialog opened with no scripted answer: ") +
                             dialog_kind_name(request.kind) + " \"" + request.title + "\"");
    }
    // A scripted answer is returned as queued: nullopt means cancel, while an empty string stays
    // an empty string, unlike one from Tk.
    std::optional<std::string> answer = std::move(answers_.front());
    answers_.pop_front();
    return answer;
  }
  return non_empty(interp_.call(command).str());
}

std::optional<std::string> Dialogs::open_file(const std::string& title, const std::vector<FileType>& types,
                                              const std::string& initial_dir, const std::string& parent) {
  std::vector<Obj> command = {"tk_getOpenFile", "-parent", parent, "-title", title};
  if (!types.empty()) {
    command.insert(command.end(), {"-filetypes", file_types_obj(types)});
  }
  if (!initial_dir.empty()) command.insert(command.end(), {"-initialdir", initial_dir});
  return native_path(
      run({DialogKind::OpenFile, title, initial_dir, {{"filetypes", file_types_text(types)}}}, command));
}

std::vector<std::string> Dialogs::open_files(const std::string& title, const std::vector<FileType>& types,
                                             const std::string& parent) {
  std::vector<Obj> command = {"tk_getOpenFile", "-parent", parent, "-title", title, "-multiple", 1};
  if (!types.empty()) command.insert(command.end(), {"-filetypes", file_types_obj(types)});
  const std::optional<std::string> answer =
      run({DialogKind::OpenFiles, title, {}, {{"filetypes", file_types_text(types)}}}, command);
  if (!answer) return {};
  // With -multiple Tk answers with a Tcl list, so it is split by list rules and not at spaces:
  // "{C:/my docs/a.txt} C:/b.txt" gives two paths.
  std::vector<std::string> paths = Obj(*answer).strings();
  for (std::string& path : paths) path = native_path(path);
  return paths;
}

std::optional<std::string> Dialogs::save_file(const std::string& title, const std::vector<FileType>& types,
                                              const std::string& initial_file,
                                              const std::string& default_extension,
                                              const std::string& parent) {
  std::vector<Obj> command = {"tk_getSaveFile", "-parent", parent, "-title", title};
  if (!types.empty()) command.insert(command.end(), {"-filetypes", file_types_obj(types)});
  if (!initial_file.empty()) command.insert(command.end(), {"-initialfile", initial_file});
  if (!default_extension.empty()) command.insert(command.end(), {"-defaultextension", default_extension});
  return native_path(run({DialogKind::SaveFile,
                          title,
                          initial_file,
                          {{"filetypes", file_types_text(types)}, {"defaultextension", default_extension}}},
                         command));
}

std::optional<std::string> Dialogs::choose_folder(const std::string& title, const std::string& initial_dir,
                                                  const std::string& parent) {
  // With -mustexist the user cannot confirm a folder that does not exist.
  std::vector<Obj> command = {"tk_chooseDirectory", "-parent", parent, "-title", title, "-mustexist", 1};
  if (!initial_dir.empty()) command.insert(command.end(), {"-initialdir", initial_dir});
  return native_path(run({DialogKind::Folder, title, initial_dir, {}}, command));
}

std::optional<std::string> Dialogs::choose_color(const std::string& title, const std::string& initial,
                                                 const std::string& parent) {
  std::vector<Obj> command = {"tk_chooseColor", "-parent", parent};
  // No title of our own: the chooser keeps its default one rather than an empty title bar.
  if (!title.empty()) command.insert(command.end(), {"-title", title});
  if (!initial.empty()) command.insert(command.end(), {"-initialcolor", initial});
  // The answer is a colour and not a path, so it skips native_path.
  return run({DialogKind::Color, title, initial, {}}, command);
}

void Dialogs::message(const std::string& title, const std::string& text, const std::string& icon,
                      const std::string& parent) {
  // The answer is dropped, but in scripted mode the call still uses one up, so a script needs an
  // entry for each message box.
  run({DialogKind::Message, title, text, {{"icon", icon}}},
      {"tk_messageBox", "-parent", parent, "-title", title, "-message", text, "-icon", icon, "-type", "ok"});
}

bool Dialogs::ask_yes_no(const std::string& title, const std::string& text, const std::string& parent) {
  auto answer = run({DialogKind::YesNo, title, text, {{"icon", "question"}}},
                    {"tk_messageBox", "-parent", parent, "-title", title, "-message", text, "-icon",
                     "question", "-type", "yesno"});
  // Anything but "yes" counts as no, including a scripted cancel.
  return answer.has_value() && *answer == "yes";
}

}  // namespace tk
