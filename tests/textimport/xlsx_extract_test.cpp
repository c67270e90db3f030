/*
 * Checks which cell values are read from an .xlsx archive, in what order and in what form. The
 * helpers wrap short fragments of markup in shared strings, styles and worksheet parts; the
 * fixture zips them into a workbook in a temporary directory and runs the extraction on that file.
 * The tests cover cell types, number formats, shared-string lookups, blank cells, the choice of
 * parts and nested cells, and the last ones expect a ValidationError for input that cannot be
 * read.
 */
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

// All cells go into one row. The namespace can be replaced, to show that a sheet in another one is
// not read.
std::string sheet(const std::string& cells, const std::string& ns = kNs) {
  return R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns=")" + ns + R"("><sheetData><row r="1">)" +
         cells + "</row></sheetData></worksheet>";
}

// gtest makes a new fixture object for each test, so a workbook written by one test is not in the
// directory of another.
class XlsxExtract : public testing::Test {
 protected:
  Values extract(const testsupport::ZipEntries& entries) {
    testsupport::write_zip(dir_ / "book.xlsx", entries);
    return extract_xlsx_values(dir_ / "book.xlsx");
  }
  testsupport::TempDir dir_;
};

TEST_F(XlsxExtract, ReadsEveryCellKindInSheetNameOrder) {
  // Indexes count from 0. Sheet10's " +1 " still finds the second string, so blanks and a plus
  // sign around an index are accepted, and the phonetic text is joined on as well, giving
  // "Helloph". The third string loses its outer blanks, the ideographic space included.
  const std::string strings =
      sst("<si><t>苹果</t></si>"
          // Rich-text runs and a phonetic run are joined with nothing between them.
          "<si><r><t>Hel</t></r><r><rPr><b/></rPr><t>lo</t></r><rPh sb=\"0\" eb=\"1\"><t>ph</t></rPh></si>"
          "<si><t xml:space=\"preserve\">  padded\u3000</t></si>");
  // For the formula cell the stored result counts and not the formula. G1 names a style, but this
  // workbook has no styles part, so its number stays as it is.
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
            (Values{"Helloph", "padded", "苹果", "inline", "3.25", "TRUE", "#DIV/0!", "cached", "45123"}));
}

// The xf under cellStyleXfs is there to be passed over: a cell's s attribute counts only those
// under cellXfs, and including this one would shift each style by one.
std::string styles(const std::string& formats, const std::string& cell_formats) {
  return R"(<?xml version="1.0" encoding="UTF-8"?><styleSheet xmlns=")" + kNs + R"("><numFmts>)" + formats +
         "</numFmts><cellStyleXfs><xf numFmtId=\"99\"/></cellStyleXfs><cellXfs>" + cell_formats +
         "</cellXfs></styleSheet>";
}

TEST_F(XlsxExtract, ShowsNumbersAndBooleansAsTheSpreadsheetDoes) {
  // The s attribute picks an xf by position, and its numFmtId is either built in (14, 22, 10 and 4
  // here) or defined in the part (164 and 165).
  const std::string style_part =
      styles(R"(<numFmt numFmtId="164" formatCode="0.00000"/>)"
             R"(<numFmt numFmtId="165" formatCode="yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;"/>)",
             R"(<xf numFmtId="0"/><xf numFmtId="164"/><xf numFmtId="14"/><xf numFmtId="22"/>)"
             R"(<xf numFmtId="10"/><xf numFmtId="4"/><xf numFmtId="165"/>)");
  // Without a number format, a value is rounded enough to hide binary noise: 0.10299999999999999
  // shows as 0.103. The fraction of 39339.640277777777 is 55,320 seconds of a day, hence 15:22:00.
  // Style 99 does not exist and is treated as no format, and text that is no number passes through
  // unchanged.
  const std::string cells = R"(<c><v>0.10299999999999999</v></c>)"
                            R"(<c s="0"><v>-4.5999999999999996</v></c>)"
                            R"(<c s="1"><v>0.10299999999999999</v></c>)"
                            R"(<c s="2"><v>39339</v></c>)"
                            R"(<c s="3"><v>39339.640277777777</v></c>)"
                            R"(<c s="4"><v>0.12345</v></c>)"
                            R"(<c s="5"><v>1234567.891</v></c>)"
                            R"(<c s="6"><v>39339.5</v></c>)"
                            R"(<c s="99"><v>2.0000000000000004</v></c>)"
                            R"(<c t="b"><v>0</v></c>)"
                            R"(<c t="n" s="2"><v>not a number</v></c>)";
  EXPECT_EQ(extract({{"xl/styles.xml", style_part}, {"xl/worksheets/sheet1.xml", sheet(cells)}}),
            (Values{"0.103", "-4.6", "0.10300", "2007-09-14", "2007-09-14 15:22:00", "12.35%", "1,234,567.89",
                    "2007年9月14日", "2", "FALSE", "not a number"}));
  // Dates of a workbook that counts from 1904.
  const std::string workbook = R"(<workbook xmlns=")" + kNs + R"("><workbookPr date1904="1"/></workbook>)";
  // The two calendars lie 1,462 days apart, so 37877 here is the same day as 39339 above.
  EXPECT_EQ(extract({{"xl/styles.xml", style_part},
                     {"xl/workbook.xml", workbook},
                     {"xl/worksheets/sheet1.xml", sheet(R"(<c s="2"><v>37877</v></c>)")}}),
            (Values{"2007-09-14"}));
}

TEST_F(XlsxExtract, KeepsTheRawValueOfASharedStringCellOutsideTheTable) {
  const std::string strings = sst("<si><t>a</t></si><si><t>b</t></si><si><t>c</t></si>");
  // Valid indexes are 0 to 2, so 3 is the first one outside. A negative index does not count from
  // the end, and one too large for an integer is kept as text instead of wrapping round; "-0" is
  // still 0 and gives "a".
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
  // A cell whose text is empty after stripping gives no value at all, so the result does not show
  // which cells were blank. Repeated values are both kept; nothing is merged at this stage.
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
  // Besides sheet1, each part breaks one condition: a capital letter, no digits, a further suffix,
  // another folder. Sheet4 has a proper name but the namespace of the strict format, so its cells
  // are not recognised.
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
  // The outer cell collects both of its own t texts, even the one after the inner cell, but not
  // the inner value. It still comes first, so the order follows where cells begin and not where
  // they end.
  const std::string cells =
      sheet(R"(<c t="inlineStr"><is><t>outer</t></is><c><v>inner</v></c><t>tail</t></c>)");
  EXPECT_EQ(extract({{"xl/worksheets/sheet1.xml", cells}}), (Values{"outertail", "inner"}));
}

TEST_F(XlsxExtract, IsEmptyWithoutWorksheets) {
  // A workbook without sheets is no error; it just gives no values.
  EXPECT_TRUE(extract({{"xl/workbook.xml", "<workbook/>"}}).empty());
}

TEST_F(XlsxExtract, FailsWithTheReaderErrorForAFileThatIsNoArchive) {
  testsupport::write_file(dir_ / "fake.xlsx", "just text");
  // FAIL is reached only if nothing is thrown. An exception of another type is not caught here,
  // and gtest reports it as a failure.
  try {
    extract_xlsx_values(dir_ / "fake.xlsx");
    FAIL() << "no error";
  } catch (const ValidationError& e) {
    EXPECT_NE(std::string(e.what()).find("不是有效的 ZIP 压缩包"), std::string::npos) << e.what();
  }
}

TEST_F(XlsxExtract, FailsOnAPartThatIsNotWellFormed) {
  try {
    // The v element is still open when c closes. The message has to name the part, so that the
    // user can tell which one in the archive is broken.
    extract({{"xl/worksheets/sheet1.xml", sheet("<c><v>one</c>")}});
    FAIL() << "no error";
  } catch (const ValidationError& e) {
    EXPECT_NE(std::string(e.what()).find("xl/worksheets/sheet1.xml"), std::string::npos) << e.what();
  }
}

}  // namespace
