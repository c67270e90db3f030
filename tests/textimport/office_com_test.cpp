#include "textimport/office_com.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "config/errors.h"
#include "platform/sim/desktop.h"
#include "support/temp_dir.h"

namespace {

using textimport::office_export_script;
using textimport::quote_powershell_path;
using Values = std::vector<std::string>;

const char* const kPowerShell = "C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe";

TEST(QuotePowershellPath, DoublesEverySingleQuoteMarkPowerShellKnows) {
  struct Row {
    const char* name;
    std::string path, quoted;
  };
  for (const Row& r : std::vector<Row>{
           {"plain", "C:/data/词库.xls", "'C:/data/词库.xls'"},
           {"apostrophe", "it's.doc", "'it''s.doc'"},
           {"typographic_marks", "\u2018a\u2019b\u201Ac\u201B.doc",
            "'\u2018\u2018a\u2019\u2019b\u201A\u201Ac\u201B\u201B.doc'"},
           {"dollar_and_backtick_stay", "$env `n.doc", "'$env `n.doc'"},
           {"neighbours_of_the_marks_stay", "\u201C\u201D\u2017.doc", "'\u201C\u201D\u2017.doc'"},
       }) {
    EXPECT_EQ(quote_powershell_path(r.path), r.quoted) << r.name;
  }
}

TEST(OfficeExportScript, WordScriptDisablesMacrosOpensReadOnlyAndAlwaysQuits) {
  EXPECT_EQ(office_export_script(".doc", "it's \u2019x\u2019.doc", "out/export.txt"),
            "\n"
            "$ErrorActionPreference = 'Stop'\n"
            "$word = New-Object -ComObject Word.Application\n"
            "try {\n"
            "  $word.Visible = $false\n"
            "  $word.DisplayAlerts = 0\n"
            "  $word.AutomationSecurity = 3\n"
            "  $updateLinks = $word.Options.UpdateLinksAtOpen\n"
            "  $word.Options.UpdateLinksAtOpen = $false\n"
            "  $doc = $null\n"
            "  try {\n"
            "    $doc = $word.Documents.Open('it''s \u2019\u2019x\u2019\u2019.doc', $false, $true, $false)\n"
            "    $text = $doc.Content.Text\n"
            "  } finally {\n"
            "    if ($null -ne $doc) { $doc.Close($false) }\n"
            "    $word.Options.UpdateLinksAtOpen = $updateLinks\n"
            "  }\n"
            "} finally {\n"
            "  $word.Quit()\n"
            "  [System.Runtime.InteropServices.Marshal]::ReleaseComObject($word) | Out-Null\n"
            "}\n"
            "[System.IO.File]::WriteAllText('out/export.txt', $text, [System.Text.Encoding]::UTF8)\n");
}

TEST(OfficeExportScript, SpreadsheetScriptDisablesMacrosOpensReadOnlyAndAlwaysQuits) {
  const std::string expected =
      "\n"
      "$ErrorActionPreference = 'Stop'\n"
      "$excel = New-Object -ComObject Excel.Application\n"
      "try {\n"
      "  $excel.Visible = $false\n"
      "  $excel.DisplayAlerts = $false\n"
      "  $excel.AutomationSecurity = 3\n"
      "  $missing = [System.Type]::Missing\n"
      "  $workbook = $null\n"
      "  try {\n"
      "    $workbook = $excel.Workbooks.Open('a''b\u2018\u2018.xls', 0, $true, $missing, $missing, $missing, "
      "$missing, "
      "$missing, $missing, $missing, $missing, $missing, $false)\n"
      "    $lines = New-Object System.Collections.Generic.List[string]\n"
      "    foreach ($sheet in $workbook.Worksheets) {\n"
      "      $range = $sheet.UsedRange\n"
      "      for ($row = 1; $row -le $range.Rows.Count; $row++) {\n"
      "        for ($col = 1; $col -le $range.Columns.Count; $col++) {\n"
      "          $value = $range.Cells.Item($row, $col).Text\n"
      "          if ($value) { $lines.Add([string]$value) }\n"
      "        }\n"
      "      }\n"
      "    }\n"
      "  } finally {\n"
      "    if ($null -ne $workbook) { $workbook.Close($false) }\n"
      "  }\n"
      "} finally {\n"
      "  $excel.Quit()\n"
      "  [System.Runtime.InteropServices.Marshal]::ReleaseComObject($excel) | Out-Null\n"
      "}\n"
      "[System.IO.File]::WriteAllLines('o''ut.txt', $lines, [System.Text.Encoding]::UTF8)\n";
  EXPECT_EQ(office_export_script(".xls", "a'b\u2018.xls", "o'ut.txt"), expected);
  EXPECT_EQ(office_export_script(".xlsm", "a'b\u2018.xls", "o'ut.txt"), expected);
  EXPECT_THROW(office_export_script(".xlsx", "a.xlsx", "o.txt"), ValidationError);
}

// What the stand-in of PowerShell does with one call.
struct Export {
  win::DWORD exit_code = 0;
  std::optional<std::string> output;  // the bytes it writes to the output file, if any
  bool hang = false;
  bool not_found = false;
};

class OfficeCom : public testing::Test {
 protected:
  void SetUp() override {
    desktop_.set_child_process_stand_in([this](const sim::ChildCall& call) {
      sim::ChildOutcome outcome;
      outcome.not_found = export_.not_found;
      outcome.hang = export_.hang;
      outcome.exit_code = export_.exit_code;
      if (call.arguments.size() == 5) {
        const std::string& script = call.arguments[4];
        const size_t line = script.find("[System.IO.File]::Write");
        const size_t begin = script.find("('", line) + 2;
        output_ = std::filesystem::path(script.substr(begin, script.find("', $", begin) - begin));
        folder_existed_ = std::filesystem::is_directory(output_.parent_path());
        if (export_.output && !export_.hang && !export_.not_found)
          testsupport::write_file(output_, *export_.output);
      }
      return outcome;
    });
  }

  void expect_folder_removed(const std::string& row) {
    EXPECT_TRUE(folder_existed_) << row;
    EXPECT_FALSE(output_.empty()) << row;
    EXPECT_FALSE(std::filesystem::exists(output_.parent_path())) << row;
  }

  sim::Desktop desktop_;
  testsupport::TempDir dir_;
  Export export_;
  std::filesystem::path output_;
  bool folder_existed_ = false;
};

TEST_F(OfficeCom, StartsPowerShellByItsAbsolutePath_WithTheScriptAsOneArgument) {
  export_.output =
      "\xEF\xBB\xBF"
      "a\r\nb\r\n";
  const auto source = dir_ / "Report.XLS";
  EXPECT_EQ(textimport::extract_with_office_com(source), (Values{"a\nb\n"}));
  ASSERT_EQ(desktop_.child_calls().size(), 1u);
  const sim::ChildCall call = desktop_.child_calls()[0];
  EXPECT_EQ(call.program, kPowerShell);
  EXPECT_EQ(call.timeout, std::chrono::seconds(60));
  EXPECT_EQ(call.arguments, (std::vector<std::string>{"-NoProfile", "-ExecutionPolicy", "Bypass", "-Command",
                                                      office_export_script(".xls", source, output_)}));
  EXPECT_EQ(output_.filename(), "export.txt");
  expect_folder_removed("success");
}

TEST_F(OfficeCom, EachRoadEndsAsItsExitCodeAndOutputFileSay_AndRemovesTheFolder) {
  struct Row {
    const char* name;
    Export export_;
    std::optional<Values> values;  // nullopt: fails
    const char* error = "";        // the failure's kind
  };
  for (const Row& r : std::vector<Row>{
           {"exit_0_with_output", {0, "苹果\r\n香蕉"}, Values{"苹果\n香蕉"}},
           {"exit_0_empty_output", {0, ""}, Values{""}},
           {"exit_1", {1, "partial"}, std::nullopt, "message"},
           {"exit_0_without_output_file", {0, std::nullopt}, std::nullopt, "message"},
           {"time_out", {0, "late", true}, std::nullopt, "time-out"},
       }) {
    export_ = r.export_;
    output_.clear();
    folder_existed_ = false;
    try {
      const Values values = textimport::extract_with_office_com(dir_ / "old.doc");
      EXPECT_EQ(std::optional<Values>(values), r.values) << r.name;
    } catch (const ValidationError& e) {
      EXPECT_STREQ(r.error, "message") << r.name;
      EXPECT_STREQ(e.what(), "需要安装 Microsoft Office 才能导入旧版 .xls/.doc 文件") << r.name;
    } catch (const OsError& e) {
      EXPECT_STREQ(r.error, "time-out") << r.name << ": " << e.what();
      EXPECT_EQ(e.code(), win::WAIT_TIMEOUT) << r.name;
    }
    expect_folder_removed(r.name);
  }
}

TEST_F(OfficeCom, AStartFailurePassesOnUnchanged) {
  export_.not_found = true;
  try {
    textimport::extract_with_office_com(dir_ / "old.xls");
    FAIL() << "no error";
  } catch (const OsError& e) {
    EXPECT_EQ(e.call(), "CreateProcessW");
  }
  expect_folder_removed("not found");
}

TEST_F(OfficeCom, RefusesAnotherSuffixWithoutStartingAnything) {
  for (const char* name : {"a.docx", "a.txt", "noext"}) {
    try {
      textimport::extract_with_office_com(dir_ / name);
      FAIL() << name;
    } catch (const ValidationError& e) {
      EXPECT_STREQ(e.what(), "该格式不支持 Office COM 导入") << name;
    }
  }
  EXPECT_TRUE(desktop_.child_calls().empty());
}

TEST_F(OfficeCom, HandsOfficeTheSourcePathQuoted) {
  export_.output = "x";
  const auto source = dir_ / "it's \u2018q\u2019.doc";
  textimport::extract_with_office_com(source);
  ASSERT_EQ(desktop_.child_calls().size(), 1u);
  const std::string script = desktop_.child_calls()[0].arguments.at(4);
  EXPECT_NE(script.find("Open('" + (dir_.path() / "it''s \u2018\u2018q\u2019\u2019.doc").string() + "', "),
            std::string::npos)
      << script;
}

}  // namespace
