#include "textimport/xlsx_extract.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/errors.h"
#include "support/temp_dir.h"
#include "textimport/zip_builder.h"

namespace {

using textimport::extract_xlsx_values;
using Values = std::vector<std::string>;

const std::string kNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

std::string sst(const std::string& items) {
  return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><sst xmlns=")" + kNs + R"(">)" + items +
         "</sst>";
}

std::string sheet(const std::string& cells, const std::string& ns = kNs) {
  return R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns=")" + ns + R"("><sheetData><row r="1">)" +
         cells + "</row></sheetData></worksheet>";
}

class XlsxExtract : public testing::Test {
 protected:
  Values extract(const testsupport::ZipEntries& entries) {
    testsupport::write_zip(dir_ / "book.xlsx", entries);
    return extract_xlsx_values(dir_ / "book.xlsx");
  }
  testsupport::TempDir dir_;
};

TEST_F(XlsxExtract, ReadsEveryCellKindInSheetNameOrder) {
  const std::string strings =
      sst("<si><t>苹果</t></si>"
          // Rich-text runs and a phonetic run are joined with nothing between them.
          "<si><r><t>Hel</t></r><r><rPr><b/></rPr><t>lo</t></r><rPh sb=\"0\" eb=\"1\"><t>ph</t></rPh></si>"
          "<si><t xml:space=\"preserve\">  padded\u3000</t></si>");
  const std::string sheet2 =
      sheet(R"(<c r="A1" t="s"><v>0</v></c>)"
            R"(<c r="B1" t="inlineStr"><is><r><t>in</t></r><r><t>line</t></r></is></c>)"
            R"(<c r="C1"><v>3.25</v></c>)"
            R"(<c r="D1" t="b"><v>1</v></c>)"
            R"(<c r="E1" t="e"><v>#DIV/0!</v></c>)"
            R"(<c r="F1" t="str"><f>A1&amp;"x"</f><v>cached</v></c>)"
            R"(<c r="G1" s="3"><v>45123</v></c>)");
  const std::string sheet10 = sheet(R"(<c r="A1" t="s"><v> +1 </v></c><c r="B1" t="s"><v>2</v></c>)");
  const Values values = extract({
      {"xl/worksheets/sheet2.xml", sheet2},
      {"xl/sharedStrings.xml", strings},
      {"xl/worksheets/sheet10.xml", sheet10},
  });
  // sheet10 sorts before sheet2 as a plain string.
  EXPECT_EQ(values,
            (Values{"Helloph", "padded", "苹果", "inline", "3.25", "1", "#DIV/0!", "cached", "45123"}));
}

TEST_F(XlsxExtract, KeepsTheRawValueOfASharedStringCellOutsideTheTable) {
  const std::string strings = sst("<si><t>a</t></si><si><t>b</t></si><si><t>c</t></si>");
  const Values values = extract({
      {"xl/sharedStrings.xml", strings},
      {"xl/worksheets/sheet1.xml",
       sheet(R"(<c t="s"><v>3</v></c><c t="s"><v>x1</v></c><c t="s"><v>-1</v></c>)"
             R"(<c t="s"><v>99999999999999999999999</v></c><c t="s"><v>-0</v></c>)")},
  });
  EXPECT_EQ(values, (Values{"3", "x1", "-1", "99999999999999999999999", "a"}));
}

TEST_F(XlsxExtract, GivesTheIndexNumberWithoutASharedStringTable) {
  EXPECT_EQ(extract({{"xl/worksheets/sheet1.xml", sheet(R"(<c t="s"><v>0</v></c><c t="s"><v>7</v></c>)")}}),
            (Values{"0", "7"}));
}

TEST_F(XlsxExtract, SkipsEmptyCellsAndStripsValues) {
  const std::string strings = sst("<si><t>  </t></si><si><t/></si>");
  const Values values = extract({
      {"xl/sharedStrings.xml", strings},
      {"xl/worksheets/sheet1.xml",
       sheet(R"(<c r="A1" s="2"/><c><v/></c><c t="s"><v>0</v></c><c t="s"><v>1</v></c>)"
             R"(<c><v>  42 </v></c><c><v>&#x3000;x&#x3000;</v></c><c t="inlineStr"><is><t> </t></is></c>)"
             // Only the first v child counts, and the escapes for control characters stay as written.
             R"(<c><v></v><v>second</v></c><c t="inlineStr"><is><t>a_x000D_b</t></is></c>)"
             R"(<c><v>dup</v></c><c><v>dup</v></c>)")},
  });
  EXPECT_EQ(values, (Values{"42", "x", "a_x000D_b", "dup", "dup"}));
}

TEST_F(XlsxExtract, ReadsOnlyWorksheetPartsNamedExactly) {
  const Values values = extract({
      {"xl/worksheets/sheet1.xml", sheet("<c><v>one</v></c>")},
      {"xl/worksheets/Sheet2.xml", sheet("<c><v>capital</v></c>")},
      {"xl/worksheets/sheet.xml", sheet("<c><v>no digits</v></c>")},
      {"xl/worksheets/sheet3.xml.bak", sheet("<c><v>suffix</v></c>")},
      {"xl/worksheets/sheet4.xml",
       sheet("<c><v>strict</v></c>", "http://purl.oclc.org/ooxml/spreadsheetml/main")},
      {"xl/chartsheets/sheet5.xml", sheet("<c><v>chart</v></c>")},
  });
  EXPECT_EQ(values, (Values{"one"}));
}

TEST_F(XlsxExtract, NestedCellsKeepDocumentOrder) {
  const std::string cells =
      sheet(R"(<c t="inlineStr"><is><t>outer</t></is><c><v>inner</v></c><t>tail</t></c>)");
  EXPECT_EQ(extract({{"xl/worksheets/sheet1.xml", cells}}), (Values{"outertail", "inner"}));
}

TEST_F(XlsxExtract, IsEmptyWithoutWorksheets) {
  EXPECT_TRUE(extract({{"xl/workbook.xml", "<workbook/>"}}).empty());
}

TEST_F(XlsxExtract, FailsWithTheReaderErrorForAFileThatIsNoArchive) {
  testsupport::write_file(dir_ / "fake.xlsx", "just text");
  try {
    extract_xlsx_values(dir_ / "fake.xlsx");
    FAIL() << "no error";
  } catch (const ValidationError& e) {
    EXPECT_NE(std::string(e.what()).find("不是有效的 ZIP 压缩包"), std::string::npos) << e.what();
  }
}

TEST_F(XlsxExtract, FailsOnAPartThatIsNotWellFormed) {
  try {
    extract({{"xl/worksheets/sheet1.xml", sheet("<c><v>one</c>")}});
    FAIL() << "no error";
  } catch (const ValidationError& e) {
    EXPECT_NE(std::string(e.what()).find("xl/worksheets/sheet1.xml"), std::string::npos) << e.what();
  }
}

}  // namespace
