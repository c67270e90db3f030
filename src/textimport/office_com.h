// Legacy .xls and .doc files: an installed Office exports their text through PowerShell.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace textimport {

inline constexpr std::chrono::seconds kOfficeExportTimeout{60};
inline constexpr const char* kOfficeMissingMessage = "需要安装 Microsoft Office 才能导入旧版 .xls/.doc 文件";

// The path in native form as a PowerShell single-quoted string: the apostrophe and U+2018 to
// U+201B doubled, the whole between apostrophes.
std::string quote_powershell_path(const std::filesystem::path& path);

bool is_office_export_suffix(std::string_view suffix);

// The export script for the lower-cased suffix: the spreadsheet script for ".xls" and ".xlsm",
// the word-processor script for ".doc"; ValidationError for any other. Macros, alerts, links
// and the recent list stay off, the file opens read-only, and the document and Office are
// closed whatever happens; the output file is written only after a clean export.
std::string office_export_script(std::string_view suffix, const std::filesystem::path& source,
                                 const std::filesystem::path& output);

// Windows PowerShell by its absolute path in the system folder: a search by name would find a
// planted powershell.exe in the program's or the current folder first.
std::string powershell_program();
std::vector<std::string> powershell_arguments(const std::string& script);

// One value, the decoded text of the export. Message failure (ValidationError) for a suffix
// other than ".xls", ".xlsm" and ".doc", and for a failed export; the runner's start failure and
// the time-out (OsError) pass on. The temporary folder goes on every road.
std::vector<std::string> extract_with_office_com(const std::filesystem::path& path);

}  // namespace textimport
