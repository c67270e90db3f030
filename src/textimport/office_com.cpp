/*
 * Gets the text out of old Office files by having Excel or Word, driven by a generated PowerShell
 * script, write it to a temporary file. extract_with_office_com runs the whole path: it checks the
 * suffix, makes a private folder, builds the script with both paths quoted, runs PowerShell under
 * a time limit and reads the output back. The script reports only through its exit code and the
 * output file, so both are checked before reading. The folder lives as long as the call and takes
 * the export with it.
 */
#include "textimport/office_com.h"

#include <cstdio>
#include <random>
#include <system_error>

#include "config/errors.h"
#include "platform/winapi.h"
#include "textimport/decoding.h"
#include "textimport/import_suffix.h"

namespace textimport {

namespace {

constexpr const char* kUnsupportedMessage = "该格式不支持 Office COM 导入";

// Goes through u8string because the script is built as UTF-8; on Windows, string() would convert
// to the system code page, which cannot hold every file name.
std::string native_text(const std::filesystem::path& path) {
  std::filesystem::path native = path;
  native.make_preferred();
  std::u8string u8 = native.u8string();
  return std::string(reinterpret_cast<const char*>(u8.data()), u8.size());
}

std::string join_script(const std::vector<std::string>& lines) {
  std::string script = "\n";
  for (const std::string& line : lines) script += line + "\n";
  return script;
}

// Both arguments go into the script as they are, so they must already be quoted PowerShell
// strings. 'Stop' turns errors into exceptions, which run the finally blocks and skip the write on
// the last line. Cells are addressed relative to UsedRange: if it begins at C3, Item(1, 1) is C3.
// Empty cells are dropped, but a cell showing 0 stays, as a non-empty string is true in
// PowerShell. The $missing values hold the places of optional arguments so that the last $false
// lands on AddToMru.
std::string spreadsheet_script(const std::string& source, const std::string& output) {
  return join_script({
      "$ErrorActionPreference = 'Stop'",
      "$excel = New-Object -ComObject Excel.Application",
      "try {",
      "  $excel.Visible = $false",
      "  $excel.DisplayAlerts = $false",
      // msoAutomationSecurityForceDisable: no macro of the workbook runs.
      "  $excel.AutomationSecurity = 3",
      "  $missing = [System.Type]::Missing",
      "  $workbook = $null",
      "  try {",
      // UpdateLinks 0, ReadOnly, AddToMru off.
      "    $workbook = $excel.Workbooks.Open(" + source +
          ", 0, $true, $missing, $missing, $missing, $missing, $missing, $missing, $missing, $missing, "
          "$missing, $false)",
      "    $lines = New-Object System.Collections.Generic.List[string]",
      "    foreach ($sheet in $workbook.Worksheets) {",
      "      $range = $sheet.UsedRange",
      "      for ($row = 1; $row -le $range.Rows.Count; $row++) {",
      "        for ($col = 1; $col -le $range.Columns.Count; $col++) {",
      "          $value = $range.Cells.Item($row, $col).Text",
      "          if ($value) { $lines.Add([string]$value) }",
      "        }",
      "      }",
      "    }",
      "  } finally {",
      "    if ($null -ne $workbook) { $workbook.Close($false) }",
      "  }",
      "} finally {",
      "  $excel.Quit()",
      "  [System.Runtime.InteropServices.Marshal]::ReleaseComObject($excel) | Out-Null",
      "}",
      "[System.IO.File]::WriteAllLines(" + output + ", $lines, [System.Text.Encoding]::UTF8)",
  });
}

// Takes quoted paths, as spreadsheet_script does. The link option is saved before it is changed
// and restored in the inner finally, while Word is still running; $doc starts as null so that a
// failed Open leaves nothing to close.
std::string word_script(const std::string& source, const std::string& output) {
  return join_script({
      "$ErrorActionPreference = 'Stop'",
      "$word = New-Object -ComObject Word.Application",
      "try {",
      "  $word.Visible = $false",
      // wdAlertsNone
      "  $word.DisplayAlerts = 0",
      // msoAutomationSecurityForceDisable: no macro of the document runs.
      "  $word.AutomationSecurity = 3",
      // A user option of Word: turned off for this document only, then put back.
      "  $updateLinks = $word.Options.UpdateLinksAtOpen",
      "  $word.Options.UpdateLinksAtOpen = $false",
      "  $doc = $null",
      "  try {",
      // ConfirmConversions off, ReadOnly, AddToRecentFiles off.
      "    $doc = $word.Documents.Open(" + source + ", $false, $true, $false)",
      "    $text = $doc.Content.Text",
      "  } finally {",
      "    if ($null -ne $doc) { $doc.Close($false) }",
      "    $word.Options.UpdateLinksAtOpen = $updateLinks",
      "  }",
      "} finally {",
      "  $word.Quit()",
      "  [System.Runtime.InteropServices.Marshal]::ReleaseComObject($word) | Out-Null",
      "}",
      "[System.IO.File]::WriteAllText(" + output + ", $text, [System.Text.Encoding]::UTF8)",
  });
}

// A new folder with a unique name in the system's folder for temporary files, removed with its
// contents when the call ends.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::random_device seed;
    // Two 32-bit draws fill the 64-bit seed.
    std::mt19937_64 rng((static_cast<std::uint64_t>(seed()) << 32) ^ seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
      // The name takes 15 characters of prefix, 16 hex digits and the terminator: 32 of the 40
      // bytes.
      char name[40];
      std::snprintf(name, sizeof name, "revivov-office-%016llx", static_cast<unsigned long long>(rng()));
      std::error_code ec;
      // False with ec clear means that a folder of this name already exists. It must not be
      // adopted, because the destructor would delete its contents; another name is tried instead.
      if (std::filesystem::create_directory(base / name, ec)) {
        path_ = base / name;
        return;
      }
      if (ec)
        throw OsError("无法创建临时文件夹：" + native_text(base / name), "create_directory",
                      static_cast<std::uint32_t>(ec.value()));
    }
    throw OsError("无法创建临时文件夹：" + native_text(base), "create_directory");
  }
  ~TemporaryFolder() {
    // The error_code overload reports failure without throwing, as a destructor may run while
    // another exception is passing. A folder that cannot be removed is left behind silently.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  // A copy would delete the folder while the other object still relies on it.
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace

// Inside single quotes PowerShell expands neither "$" nor backticks, so only quote characters need
// care: C:\it's.doc becomes 'C:\it''s.doc'.
std::string quote_powershell_path(const std::filesystem::path& path) {
  const std::string text = native_text(path);
  std::string quoted = "'";
  for (size_t i = 0; i < text.size(); ++i) {
    // U+2018..U+201B are E2 80 98..9B in UTF-8; PowerShell reads each as a single quote.
    const bool typographic = i + 2 < text.size() && text[i] == '\xE2' && text[i + 1] == '\x80' &&
                             static_cast<unsigned char>(text[i + 2]) >= 0x98 &&
                             static_cast<unsigned char>(text[i + 2]) <= 0x9B;
    if (text[i] == '\'') {
      quoted += "''";
    } else if (typographic) {
      // The three bytes are written twice, and i += 2 with the loop's own step passes the whole
      // character.
      quoted.append(text, i, 3);
      quoted.append(text, i, 3);
      i += 2;
    } else {
      quoted += text[i];
    }
  }
  quoted += '\'';
  return quoted;
}

// The match is exact, so the suffix must be lower-case. A suffix added here also needs a branch in
// office_export_script.
bool is_office_export_suffix(std::string_view suffix) {
  return suffix == ".xls" || suffix == ".xlsm" || suffix == ".doc";
}

std::string office_export_script(std::string_view suffix, const std::filesystem::path& source,
                                 const std::filesystem::path& output) {
  if (suffix == ".xls" || suffix == ".xlsm") {
    return spreadsheet_script(quote_powershell_path(source), quote_powershell_path(output));
  }
  if (suffix == ".doc") return word_script(quote_powershell_path(source), quote_powershell_path(output));
  throw ValidationError(kUnsupportedMessage);
}

std::string powershell_program() {
  // On success the length excludes the terminator, so it is smaller than the buffer:
  // "C:\Windows\system32" returns 19 and the string shrinks to 19. A folder of 300 characters
  // returns 301 first, the buffer grows to that, and the second call returns 300.
  std::u16string folder(260, u'\0');
  for (;;) {
    const win::UINT length = win::GetSystemDirectoryW(folder.data(), static_cast<win::UINT>(folder.size()));
    if (length == 0) throw OsError("无法找到系统文件夹", "GetSystemDirectoryW", win::GetLastError());
    // A longer folder returns the size it needs, the terminator included.
    if (length < folder.size()) {
      folder.resize(length);
      break;
    }
    folder.resize(length);
  }
  return win::from_utf16(folder) + "\\WindowsPowerShell\\v1.0\\powershell.exe";
}

// -NoProfile keeps the user's profile scripts from running first. The execution policy given here
// applies to this process only, and the whole script travels as one argument.
std::vector<std::string> powershell_arguments(const std::string& script) {
  return {"-NoProfile", "-ExecutionPolicy", "Bypass", "-Command", script};
}

std::vector<std::string> extract_with_office_com(const std::filesystem::path& path) {
  const std::string suffix = import_suffix(path);
  // Nothing is created or started for another suffix.
  if (!is_office_export_suffix(suffix)) throw ValidationError(kUnsupportedMessage);

  // Declared before the child process runs, so its destructor clears the folder on a normal return
  // and on every exception below.
  TemporaryFolder folder;
  const std::filesystem::path output = folder.path() / "export.txt";
  const std::string script = office_export_script(suffix, path, output);
  const win::ChildProcessResult result =
      win::run_child_process(powershell_program(), powershell_arguments(script), kOfficeExportTimeout);
  // Tested before the exit code, so that a slow export is not reported as a missing Office.
  if (result.timed_out) {
    throw OsError("Office 导出超过 " + std::to_string(kOfficeExportTimeout.count()) +
                      " 秒仍未结束，已终止：" + native_text(path.filename()),
                  "WaitForSingleObject", win::WAIT_TIMEOUT);
  }
  std::error_code ec;
  // With ec passed in, a failing check does not throw but counts as no output.
  if (result.exit_code != 0 || !std::filesystem::exists(output, ec))
    throw ValidationError(kOfficeMissingMessage);
  // The text is read into the result before folder is destroyed, so the file is still there.
  return {read_text_with_fallback(output)};
}

}  // namespace textimport
