#include "textimport/import_dispatch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "config/errors.h"
#include "platform/sim/desktop.h"
#include "support/temp_dir.h"
#include "textimport/word_file_builder.h"
#include "textimport/zip_builder.h"

namespace {

using testsupport::utf16le;
using textimport::extract_items_from_file;
using Values = std::vector<std::string>;

// The bytes of a legacy Word file: its words stored as UTF-16 between NULs.
const std::string kDocBytes = std::string(8, '\0') + utf16le(u"苹果，香蕉") + std::string(2, '\0');

// Word files written by a word processor.
std::string word_file(const char* name) {
  return testsupport::read_file(std::filesystem::path(REVIVOV_FIXTURES_DIR) / "textimport" / name);
}

class ImportDispatch : public testing::Test {
 protected:
  void SetUp() override {
    desktop_.set_child_process_stand_in([this](const sim::ChildCall& call) {
      sim::ChildOutcome outcome;
      outcome.exit_code = exit_code_;
      outcome.hang = hang_;
      const std::string& script = call.arguments.at(4);
      const size_t begin = script.find("('", script.find("[System.IO.File]::Write")) + 2;
      const std::string output = script.substr(begin, script.find("', $", begin) - begin);
      // With no value set, no output file appears even if the exit code is 0, which is a case of
      // its own for .doc files.
      if (exported_) testsupport::write_file(output, *exported_);
      return outcome;
    });
  }

  std::filesystem::path file(const std::string& name, const std::string& bytes) {
    testsupport::write_file(dir_ / name, bytes);
    return dir_ / name;
  }

  // Catches ValidationError alone; an OsError passes through and fails the test. The text returned
  // when nothing is thrown matches none of the expected messages.
  std::string message_of(const std::filesystem::path& path) {
    try {
      extract_items_from_file(path);
    } catch (const ValidationError& e) {
      return e.what();
    }
    return "(no ValidationError)";
  }

  sim::Desktop desktop_;
  testsupport::TempDir dir_;
  // What the export does: no Office installed, unless a test says otherwise.
  win::DWORD exit_code_ = 1;
  std::optional<std::string> exported_;
  bool hang_ = false;
};

TEST_F(ImportDispatch, ChoosesTheReaderByTheLastSuffixLowerCased) {
  struct Row {
    const char* name;
    std::string bytes;
    Values items;
  };
  // "data.final.CSV" is read as CSV by its last suffix, and its cell "x y" is cut again into two
  // items. Names without a usable suffix, such as ".txt", "notes." and "noext", and the unknown
  // .bin are read as text. The second b of the first row is dropped as a repeat.
  for (const Row& r : std::vector<Row>{
           {"NOTES.TXT", "a b\nb", {"a", "b"}},
           {"data.final.CSV", "\"x y\",z\n", {"x", "y", "z"}},
           {"sheet.tsv", "p,q\tr\n", {"p", "q", "r"}},
           {".txt", "whole name", {"whole", "name"}},
           {"notes.", "trailing dot", {"trailing", "dot"}},
           {"noext",
            std::string("\xFF\xFE"
                        "a\0b\0",
                        6),
            {"ab"}},
           {"raw.bin", "caf\xE9!", {"caf\u00e9!"}},
           {"doc.rtf", "{\\rtf1 Hello \\b World\\b0}", {"Hello", "World"}},
       }) {
    EXPECT_EQ(extract_items_from_file(file(r.name, r.bytes)), r.items) << r.name;
  }
  // None of these types may start the Office export.
  EXPECT_TRUE(desktop_.child_calls().empty());
}

TEST_F(ImportDispatch, ReadsWorkbooksAndDocumentsThroughTheirPackages) {
  const std::string ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  testsupport::write_zip(dir_ / "book.XLSM",
                         {{"xl/worksheets/sheet1.xml", "<worksheet xmlns=\"" + ns +
                                                           "\"><c t=\"inlineStr\"><is><t>甲 乙</t></is></c>"
                                                           "<c><v>甲</v></c></worksheet>"}});
  // The first cell splits into two items, and the second cell only repeats one of them, so two
  // remain.
  EXPECT_EQ(extract_items_from_file(dir_ / "book.XLSM"), (Values{"甲", "乙"}));
  testsupport::write_zip(
      dir_ / "doc.docx",
      {{"word/document.xml",
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
        "<w:p><w:r><w:t>丙、丁</w:t></w:r></w:p></w:document>"}});
  EXPECT_EQ(extract_items_from_file(dir_ / "doc.docx"), (Values{"丙", "丁"}));
}

TEST_F(ImportDispatch, FailsWhenNoItemResults) {
  for (const char* name : {"empty.txt", "blank.txt", "empty.csv", "empty.rtf"}) {
    // blank.txt is not empty but holds nothing except separators, so it must end in the same
    // message as an empty file.
    const std::string bytes = std::string(name) == "blank.txt" ? " , \n,\r\n\t" : "";
    EXPECT_EQ(message_of(file(name, bytes)), "没有提取到可用内容") << name;
  }
  testsupport::write_zip(dir_ / "empty.xlsx", {{"xl/workbook.xml", "<workbook/>"}});
  EXPECT_EQ(message_of(dir_ / "empty.xlsx"), "没有提取到可用内容");
}

TEST_F(ImportDispatch, PassesExtractorAndFileSystemFailuresOn) {
  // Only part of the message is compared here; it must reach the caller from the package reader.
  EXPECT_NE(message_of(file("fake.xlsx", "not a zip")).find("不是有效的 ZIP 压缩包"), std::string::npos);
  EXPECT_THROW(extract_items_from_file(dir_ / "missing.txt"), OsError);
  EXPECT_THROW(extract_items_from_file(dir_ / "missing.docx"), OsError);
}

TEST_F(ImportDispatch, ItemsHoldNoControlCharacters) {
  struct Row {
    const char* name;
    std::string bytes;
    Values items;
  };
  // A colour code goes as a whole: dropping only the escape character of "\x1B[1;31m" would leave
  // "[1;31m" in the item. Repeats have to be removed after the controls, since "a\x02b" equals
  // "ab" only once the control is gone.
  for (const Row& r : std::vector<Row>{
           {"terminal_colours",
            "\x1B[1;31m床前明月光\x1B[0m\n\x1B[32m疑是地上霜\x1B[0m\n",
            {"床前明月光", "疑是地上霜"}},
           // U+0085 is white space and cuts items; U+0090 and DEL are controls.
           {"c0_and_c1",
            "a\x01"
            "b c\u0085\x7F"
            "d\u0090e",
            {"ab", "c", "de"}},
           {"item_of_controls_only_goes", "x \x01\x02 y", {"x", "y"}},
           {"repeat_after_removal_goes",
            "ab a\x02"
            "b",
            {"ab"}},
       }) {
    // The controls stand among enough text for the file to be a text.
    const std::string fruit = " 苹果 香蕉 橙子 葡萄 西瓜 草莓 柠檬";
    // The added text begins with a space, so its first word does not run into the row's last item;
    // its seven words follow the row's own items.
    Values items = r.items;
    for (const char* f : {"苹果", "香蕉", "橙子", "葡萄", "西瓜", "草莓", "柠檬"}) items.push_back(f);
    EXPECT_EQ(extract_items_from_file(file("list.txt", r.bytes + fruit)), items) << r.name;
  }
}

TEST_F(ImportDispatch, RefusesAFileThatIsNoText_NamingIt) {
  std::string video(4096, '\0');
  // Two bytes of every three stay NUL, and the rest take values from 0 to 250.
  for (size_t i = 0; i < video.size(); i += 3) video[i] = static_cast<char>(i * 31 % 251);
  const auto path = file("clip.mp4", video);
  EXPECT_EQ(message_of(path), "文件内容不是文本，无法导入：" + path.string());
}

TEST_F(ImportDispatch, AnXlsFileNeedsOffice) {
  // The bytes are the same ones that yield items for a .doc file, so this shows that .xls has no
  // fallback to its bytes.
  EXPECT_EQ(message_of(file("old.xls", kDocBytes)), "需要安装 Microsoft Office 才能导入旧版 .xls/.doc 文件");
  exit_code_ = 0;
  // The exported text carries a byte-order mark and "\r\n" line ends, and neither may show up in
  // the items.
  exported_ =
      "\xEF\xBB\xBF"
      "甲\r\n乙\r\n";
  EXPECT_EQ(extract_items_from_file(dir_ / "old.xls"), (Values{"甲", "乙"}));
}

// A readable export wins. A failed, absent or unreadable one gives way to the file's own bytes,
// but an unreadable export is still used when the bytes yield nothing. The Office message is left
// for the case where neither source has text.
TEST_F(ImportDispatch, ADocFileTakesItsBytesWhenTheExportFailsOrIsUnreadable) {
  struct Row {
    const char* name;
    win::DWORD exit_code;
    std::optional<std::string> exported;
    std::string bytes;
    std::optional<Values> items;  // nullopt: the Office message
  };
  for (const Row& r : std::vector<Row>{
           {"readable_export_stays", 0, "甲乙\r丙丁\r", kDocBytes, Values{"甲乙", "丙丁"}},
           {"no_office_falls_back_to_bytes", 1, std::nullopt, kDocBytes, Values{"苹果", "香蕉"}},
           {"no_output_file_falls_back_to_bytes", 0, std::nullopt, kDocBytes, Values{"苹果", "香蕉"}},
           {"unreadable_export_gives_way_to_bytes", 0, std::string("a\0b", 3), kDocBytes,
            Values{"苹果", "香蕉"}},
           {"unreadable_export_stays_when_bytes_find_nothing", 0, "x", std::string(16, '\0'), Values{"x"}},
           // A Word file is read through its piece table before its bytes are scanned.
           {"no_office_reads_the_word_file", 1, std::nullopt, word_file("french.doc"),
            Values{"développeur", "café", "naïve"}},
           {"unreadable_export_gives_way_to_the_word_file", 0, std::string("a\0b", 3),
            word_file("chinese.doc"),
            Values{"床前明月光", "疑是地上霜。举头望明月", "低头思故乡。", "春眠不觉晓",
                   "处处闻啼鸟。夜来风雨声", "花落知多少。", "北京的冬天非常寒冷",
                   "很多人喜欢在周末去公园散步", "或者在家里看书。我们的学校有一个很大的图书馆。",
                   "这个问题需要大家一起讨论", "请每个人准备自己的意见。会议将在下周三举行",
                   "地点在三楼的会议室。", "经济发展和环境保护是现代社会面临的两个重要问题",
                   "政府和企业都应该承担相应的责任。"}},
           {"failed_export_and_no_bytes_text_is_the_office_message", 1, std::nullopt, "", std::nullopt},
       }) {
    exit_code_ = r.exit_code;
    exported_ = r.exported;
    // Every row reuses the name old.doc, so its bytes replace those of the row before.
    const auto path = file("old.doc", r.bytes);
    if (r.items) {
      EXPECT_EQ(extract_items_from_file(path), *r.items) << r.name;
    } else {
      EXPECT_EQ(message_of(path), "需要安装 Microsoft Office 才能导入旧版 .xls/.doc 文件") << r.name;
    }
  }
}

// The bytes of this file would yield items, so a fallback would hide the time-out; it has to come
// out as an OsError instead.
TEST_F(ImportDispatch, ADocExportTimeOutIsNotCaught) {
  hang_ = true;
  EXPECT_THROW(extract_items_from_file(file("slow.doc", kDocBytes)), OsError);
}

// The size is 268435457 bytes, one more than the limit. big.doc gets there after its export has
// failed, and must report its size rather than the Office message.
TEST_F(ImportDispatch, RefusesAFileLargerThan256MiBOnTheTextAndBinaryRoads) {
  for (const char* name : {"big.txt", "big.csv", "big.rtf", "big.dat", "big.doc"}) {
    const auto path = file(name, "");
    // Sparse where the file system allows: nothing is written.
    std::filesystem::resize_file(path, (std::uintmax_t{256} << 20) + 1);
    const std::string message = message_of(path);
    // The message goes on after this prefix, so only its beginning is compared.
    EXPECT_EQ(message.rfind("文件超过 256 MiB，无法导入：", 0), 0u) << name << ": " << message;
    std::filesystem::remove(path);
  }
}

}  // namespace

// The plain simulated desktop is a Windows machine without Office: PowerShell runs and fails.
TEST(ImportDispatchWithoutOffice, XlsFailsWithTheOfficeMessageAndDocFallsBackToItsBytes) {
  sim::Desktop desktop;
  testsupport::TempDir dir;
  testsupport::write_file(dir / "old.xls", kDocBytes);
  testsupport::write_file(dir / "old.doc", kDocBytes);
  try {
    extract_items_from_file(dir / "old.xls");
    FAIL() << "an .xls file needs Office";
  } catch (const ValidationError& e) {
    EXPECT_STREQ(e.what(), "需要安装 Microsoft Office 才能导入旧版 .xls/.doc 文件");
  }
  EXPECT_EQ(extract_items_from_file(dir / "old.doc"), (Values{"苹果", "香蕉"}));
  // One call for each file: the .doc export was tried before its bytes were used.
  ASSERT_EQ(desktop.child_calls().size(), 2u);
}
