#include "textimport/ooxml_package.h"

#include <gtest/gtest.h>

#include <zip.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "config/errors.h"
#include "support/temp_dir.h"
#include "textimport/xlsx_extract.h"
#include "textimport/zip_builder.h"

namespace {

using textimport::ZipPackage;

const std::string kSheetStart =
    R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData><row>)";
const std::string kSheetEnd = "</row></sheetData></worksheet>";

// Rewrites the uncompressed size of the archive's only entry in its local header and in the
// central directory, as a forged archive would.
void forge_uncompressed_size(const std::filesystem::path& path, std::uint32_t size) {
  std::string bytes = testsupport::read_file(path);
  auto put = [&](size_t offset) {
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
  };
  put(bytes.find("PK\x03\x04") + 22);
  put(bytes.find("PK\x01\x02") + 24);
  testsupport::write_file(path, bytes);
}

std::string error_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const ValidationError& e) {
    return e.what();
  }
  return "(no ValidationError)";
}

TEST(ZipPackage, RefusesAnEntryPastTheLimit_ByItsDirectorySizeAndWhileInflating) {
  testsupport::TempDir dir;
  // 4 MiB of one letter deflates to a few KiB.
  const std::string bomb = kSheetStart + "<c><v>" + std::string(4 << 20, 'a') + "</v></c>" + kSheetEnd;
  testsupport::write_zip(dir / "honest.xlsx", {{"xl/worksheets/sheet1.xml", bomb}});
  testsupport::write_zip(dir / "forged.xlsx", {{"xl/worksheets/sheet1.xml", bomb}});
  forge_uncompressed_size(dir / "forged.xlsx", 100);
  const std::string expected = "文件中的 xl/worksheets/sheet1.xml 解压后超过 1 MiB，无法导入：";
  for (const char* name : {"honest.xlsx", "forged.xlsx"}) {
    const std::string message = error_of([&] { textimport::extract_xlsx_values(dir / name, 1 << 20); });
    EXPECT_EQ(message.rfind(expected, 0), 0u) << name << ": " << message;
  }
  // At the default limit the honest archive reads.
  EXPECT_EQ(textimport::extract_xlsx_values(dir / "honest.xlsx").size(), 1u);
}

TEST(ZipPackage, ListsEntriesInDirectoryOrder) {
  testsupport::TempDir dir;
  testsupport::write_zip(dir / "p.zip", {{"b.xml", "<b/>"}, {"a.xml", "<a/>"}, {"dir/c.xml", ""}});
  ZipPackage package(dir / "p.zip", 1 << 20);
  EXPECT_EQ(package.entry_names(), (std::vector<std::string>{"b.xml", "a.xml", "dir/c.xml"}));
  EXPECT_EQ(package.read(1), "<a/>");
}

TEST(ZipPackage, AMissingFileIsAnOsError) {
  testsupport::TempDir dir;
  EXPECT_THROW(ZipPackage(dir / "missing.xlsx", 1 << 20), OsError);
}

// Overwrites n little-endian bytes at offset.
void put(std::string& bytes, size_t offset, std::uint32_t value, int n) {
  for (int i = 0; i < n; ++i) bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

TEST(ZipPackage, ADamagedArchiveIsAValidationErrorWithLibzipsText_NotAFileSystemError) {
  testsupport::TempDir dir;
  testsupport::write_zip(dir / "good.xlsx",
                         {{"xl/worksheets/sheet1.xml", kSheetStart + "<c><v>1</v></c>" + kSheetEnd}});
  const std::string good = testsupport::read_file(dir / "good.xlsx");
  const size_t end_record = good.rfind("PK\x05\x06");
  const size_t directory = good.find("PK\x01\x02");
  struct Row {
    const char* name;
    std::string bytes;
    std::string reason;  // the start of libzip's text, shown in brackets
  };
  std::vector<Row> rows = {
      {"directory_points_past_the_end", good, "Zip archive inconsistent"},
      {"entry_count_disagrees", good, "Zip archive inconsistent"},
      {"cut_short", good.substr(0, good.size() - 10), "Not a zip archive"},
      {"no_archive_at_all", "just some text, no archive", "Not a zip archive"},
      {"entry_points_past_the_end", good, "Invalid argument"},
      // A ZIP64 locator before the end record, pointing far past the end of the file.
      {"zip64_locator_points_past_the_end",
       good.substr(0, end_record) + std::string("PK\x06\x07\0\0\0\0\0\0\0\0\0\0\0\x80\x01\0\0\0", 20) +
           good.substr(end_record),
       "Seek error"},
  };
  put(rows[0].bytes, end_record + 16, 0x10000, 4);
  put(rows[1].bytes, end_record + 8, 0x00020002, 4);
  put(rows[4].bytes, directory + 42, 0x10000, 4);
  for (const Row& r : rows) {
    const auto path = dir / (std::string(r.name) + ".xlsx");
    testsupport::write_file(path, r.bytes);
    try {
      textimport::extract_xlsx_values(path);
      ADD_FAILURE() << r.name << ": no error";
    } catch (const ValidationError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(path.string()), std::string::npos) << r.name << ": " << message;
      EXPECT_NE(message.find("（" + r.reason), std::string::npos) << r.name << ": " << message;
    } catch (const std::exception& e) {
      ADD_FAILURE() << r.name << ": " << error_type_name(e) << ": " << e.what();
    }
  }
}

TEST(ZipFailureIsFileSystem, OnlyWhenTheFileIsMissingOrTheSystemRefusedIt) {
  struct Row {
    const char* name;
    int zip_code;
    int system_type;
    int system_code;
    bool file_exists;
    bool file_system;
  };
  for (const Row& r : std::vector<Row>{
           {"no_such_file_for_a_missing_file", ZIP_ER_NOENT, ZIP_ET_NONE, 0, false, true},
           {"no_such_file_for_a_file_that_exists", ZIP_ER_NOENT, ZIP_ET_NONE, 0, true, false},
           {"cannot_open", ZIP_ER_OPEN, ZIP_ET_SYS, EACCES, true, true},
           {"read_refused", ZIP_ER_READ, ZIP_ET_SYS, EIO, true, true},
           {"seek_to_an_offset_of_the_archive", ZIP_ER_SEEK, ZIP_ET_SYS, EINVAL, true, false},
           {"seek_past_what_the_system_takes", ZIP_ER_SEEK, ZIP_ET_SYS, EFBIG, true, false},
           {"seek_in_a_file_gone_meanwhile", ZIP_ER_SEEK, ZIP_ET_SYS, EINVAL, false, true},
           {"read_without_system_error", ZIP_ER_READ, ZIP_ET_NONE, 0, true, false},
           {"inconsistent", ZIP_ER_INCONS, ZIP_ET_NONE, 0, true, false},
           {"not_a_zip", ZIP_ER_NOZIP, ZIP_ET_NONE, 0, true, false},
           {"damaged_deflate", ZIP_ER_ZLIB, ZIP_ET_ZLIB, -3, true, false},
       }) {
    EXPECT_EQ(textimport::zip_failure_is_file_system(r.zip_code, r.system_type, r.system_code, r.file_exists),
              r.file_system)
        << r.name;
  }
}

TEST(ParseXmlPart, LoadsNoExternalEntity) {
  testsupport::TempDir dir;
  testsupport::write_file(dir / "secret.txt", "secret");
  const std::string sheet = "<!DOCTYPE worksheet [<!ENTITY e SYSTEM \"" + (dir / "secret.txt").string() +
                            "\">]>" + kSheetStart + "<c><v>&e;x</v></c>" + kSheetEnd;
  testsupport::write_zip(dir / "entity.xlsx", {{"xl/worksheets/sheet1.xml", sheet}});
  // Without an external-entity handler expat skips the reference.
  EXPECT_EQ(textimport::extract_xlsx_values(dir / "entity.xlsx"), (std::vector<std::string>{"x"}));
}

TEST(ParseXmlPart, StopsAnEntityExpansionBomb) {
  std::string dtd = "<!DOCTYPE r [<!ENTITY a0 \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">";
  for (int i = 1; i < 10; ++i) {
    dtd += "<!ENTITY a" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) dtd += "&a" + std::to_string(i - 1) + ";";
    dtd += "\">";
  }
  dtd += "]>";
  size_t characters = 0;
  textimport::XmlPartEvents events;
  events.start = [](std::string_view, const char**) {};
  events.end = [](std::string_view) {};
  events.text = [&](std::string_view data) { characters += data.size(); };
  EXPECT_THROW(textimport::parse_xml_part(dtd + "<r>&a9;</r>", "bomb.xml", events), ValidationError);
  EXPECT_LT(characters, size_t{1} << 30);
}

TEST(ParseXmlPart, ReportsOnlyTextBeforeTheFirstChild) {
  std::vector<std::string> seen;
  textimport::XmlPartEvents events;
  events.start = [&](std::string_view name, const char**) { seen.push_back("<" + std::string(name)); };
  events.end = [&](std::string_view) { seen.push_back(">"); };
  events.text = [&](std::string_view data) { seen.push_back(std::string(data)); };
  textimport::parse_xml_part(R"(<r xmlns:p="urn:p">a&amp;<!--c-->b<p:e><![CDATA[c]]></p:e>tail</r>)", "t.xml",
                             events);
  std::string joined;
  for (const auto& s : seen) joined += s + "|";
  EXPECT_EQ(joined, "<r|a|&|b|<urn:p e|c|>|>|");
}

}  // namespace
