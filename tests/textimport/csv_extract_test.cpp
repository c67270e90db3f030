/*
 * Checks the way from a CSV or TSV file to one flat list of cells, stage by stage: guessing the
 * dialect from a sample, cutting that sample, splitting text into lines and reading rows, then
 * extract_csv_values over whole files. The stage tests work on literal strings; the whole-file
 * tests read fixtures or write a small file into a temporary directory. Many tests loop over a
 * table, so the row's name or file is streamed into the failure message to tell which row failed.
 */
#include "textimport/csv_extract.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "textimport/csv_dialect.h"
#include "textimport/csv_reader.h"

namespace {

using namespace textimport;
using Texts = std::vector<std::string>;

// A delimiter must recur across the lines to count: "a,b\nc\nd\n" has a comma on one line of three
// and gives nullopt. Where comma and tab fit equally well, as in "a,b\tc\nd,e\tf\n", the comma
// wins. Delimiters and line ends inside quotes do not disturb the guess.
TEST(SniffCsvDialect, FindsDelimiterQuoteAndSpacing_OrFails) {
  struct Row {
    const char* name;
    std::string sample;
    std::optional<CsvDialect> dialect;
  };
  const CsvDialect comma = CsvDialect::comma();
  for (const Row& r : std::vector<Row>{
           {"comma", "a,b,c\n1,2,3\n", comma},
           {"semicolon", "a;b;c\n1;2;3\n", CsvDialect{.delimiter = ';'}},
           {"tab", "a\tb\n1\t2\n", CsvDialect::tab()},
           {"comma_preferred_over_tab", "a,b\tc\nd,e\tf\n", comma},
           {"quoted_pipe", "a|b\n\"x|y\"|d\n", CsvDialect{.delimiter = '|'}},
           {"quoted_cell_spans_lines", "id|text\n1|\"one\ntwo\"\n2|z\n", CsvDialect{.delimiter = '|'}},
           {"space_after_comma", "a, b, c\nd, e, f\n", CsvDialect{.skipinitialspace = true}},
           {"space_before_quote", "a, \"b,c\"\nd, \"e\"\n", CsvDialect{.skipinitialspace = true}},
           {"apostrophe_quotes", "'a';'b'\n'c';'d'\n", CsvDialect{.delimiter = ';', .quote = '\''}},
           {"apostrophes_inside_words", "it's,fine\nwe're,here\n", comma},
           {"one_word_per_line", "apple\nbanana\n香蕉\n", std::nullopt},
           {"addresses_and_decimals", "a@b.com\nc-d@e.org\n3.14\n", std::nullopt},
           {"delimiter_on_too_few_lines", "a,b\nc\nd\n", std::nullopt},
           {"blank", " \n\n", std::nullopt},
       }) {
    EXPECT_EQ(sniff_csv_dialect(r.sample), r.dialect) << r.name;
  }
}

TEST(CsvSample, StopsAtTheLastWholeLineWithinTheFirst2048CodePoints) {
  std::string line = std::string(1000, 'x') + ",中\n";  // 1003 code points
  // Two lines make 2006 code points and a third would end at 3009, past the limit of 2048, so the
  // sample ends after the second.
  std::string text = line + line + line;
  EXPECT_EQ(csv_sample(text), line + line);
  EXPECT_EQ(csv_sample(line), line);
  // With no line end inside the limit there is no whole line to fall back to, so the text is cut
  // at exactly 2048.
  std::string long_line(3000, 'y');
  EXPECT_EQ(csv_sample(long_line), std::string(2048, 'y'));
}

TEST(SplitCsvLines, CutsAtEveryLineBoundaryCharacter) {
  // "\r\n" is one boundary, so no empty line appears between a and b, while U+001F is not a
  // boundary and stays inside the last line. The literal is broken after \x1c because a hex escape
  // would otherwise take the following f as another digit.
  EXPECT_EQ(split_csv_lines("a\r\nb\rc\vd\fe\x1c"
                            "f\x1dg\x1eh\u0085i\u2028j\u2029k\x1fl\n"),
            (std::vector<std::string_view>{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k\x1fl"}));
  // Each leading line end yields an empty line, and a last line without a line end still counts.
  EXPECT_EQ(split_csv_lines("\n\nx"), (std::vector<std::string_view>{"", "", "x"}));
  EXPECT_TRUE(split_csv_lines("").empty());
}

// Drives the reader in the order it expects: take_row only after feed_line or finish has returned
// true. A false from feed_line means that no row is ready, either because a quoted cell is still
// open or because the line was empty.
std::vector<Texts> read_rows(const std::vector<std::string_view>& lines, CsvDialect dialect) {
  std::vector<Texts> rows;
  CsvReader reader(dialect);
  for (std::string_view line : lines) {
    if (reader.feed_line(line)) rows.push_back(reader.take_row());
  }
  // Without this call a row whose quote is never closed would be lost; {"a,\"b", "c"} gives its
  // row {"a", "bc"} only here.
  if (reader.finish()) rows.push_back(reader.take_row());
  return rows;
}

// The lines carry no line ends, so a quoted cell running over two of them joins without a break:
// "b" and "c" become "bc". A quote opens a quoted cell only at the cell's start; in a"b it is
// plain text. The line ",a," has three cells, two of them empty, but an empty line gives no row at
// all.
TEST(CsvReader, ReadsQuotedCellsLineByLine) {
  struct Row {
    const char* name;
    std::vector<std::string_view> lines;
    CsvDialect dialect;
    std::vector<Texts> rows;
  };
  for (const Row& r : std::vector<Row>{
           {"quoted_cell_joins_lines", {"a,\"b", "c\",d"}, {}, {{"a", "bc", "d"}}},
           {"doubled_quote", {"\"say \"\"hi\"\"\",x"}, {}, {{"say \"hi\"", "x"}}},
           {"quote_inside_plain_cell", {"a\"b,c"}, {}, {{"a\"b", "c"}}},
           {"text_after_closing_quote", {"\"a\"b,c"}, {}, {{"ab", "c"}}},
           {"empty_cells", {",a,", ""}, {}, {{"", "a", ""}}},
           {"empty_line_is_no_row", {"a", "", "b"}, {}, {{"a"}, {"b"}}},
           {"open_quote_at_end_keeps_text", {"a,\"b", "c"}, {}, {{"a", "bc"}}},
           {"skip_initial_space", {"a, b,  \"c\""}, {.skipinitialspace = true}, {{"a", "b", "c"}}},
           {"spaces_kept_otherwise", {"a, b "}, {}, {{"a", " b "}}},
           {"tab_dialect", {"a,b\tc"}, CsvDialect::tab(), {{"a,b", "c"}}},
       }) {
    EXPECT_EQ(read_rows(r.lines, r.dialect), r.rows) << r.name;
  }
}

std::filesystem::path fixture(const std::string& name) {
  return std::filesystem::path(REVIVOV_FIXTURES_DIR) / "textimport" / name;
}

// Cells of all rows come in one list, row after row. In single_column.csv no delimiter is found,
// and each line becomes one cell.
TEST(ExtractCsvValues, KeepsNonBlankCellsOfEachFixture) {
  struct Row {
    const char* file;
    Texts cells;
  };
  for (const Row& r : std::vector<Row>{
           {"quoted.csv", {"name", "note", "Smith, John", "say \"hi\"", "苹果"}},
           {"multiline.csv", {"id", "text", "1", "first linesecond line", "2", "plain"}},
           {"single_column.csv", {"apple", "banana", "香蕉"}},
           {"pipe.csv", {"a", "b", "c", "x|y", "d", "e", "f", "g", "h"}},
           {"sheet.tsv", {"one", "two, three", "four", "five"}},
       }) {
    EXPECT_EQ(extract_csv_values(fixture(r.file)), r.cells) << r.file;
  }
}

// Several of these columns repeat one sign on each line, such as the colon in "10:30" and "11:45",
// which a looser guess would take for a delimiter and cut the values apart.
TEST(ExtractCsvValues, KeepsEachLineOfAOneColumnFileWhole_WhateverPunctuationItHolds) {
  struct Row {
    const char* name;
    Texts lines;
  };
  for (const Row& r : std::vector<Row>{
           {"times", {"10:30", "11:45", "12:00"}},
           {"percentages", {"15%", "20%", "7.5%"}},
           {"tags", {"#苹果", "#香蕉", "#橙子"}},
           {"assignments", {"x=1", "y=2", "z=3"}},
           {"windows_paths", {"C:\\a\\b.txt", "D:\\x\\y.doc", "E:\\z.md"}},
           {"web_addresses", {"https://example.com/a?b=1&c=2", "http://example.org:8080/x", "ftp://h/p"}},
           {"mail_addresses", {"a@b.com", "c-d@e.org", "f_g@h.net"}},
           {"brackets_and_signs",
            {"(x)", "[y]", "{z}", "<w>", "a+b", "a*b", "~x", "$5", "^x", "`x`", "!x", "?x"}},
           {"dashes_and_dots", {"a-b-c", "d.e.f", "g/h/i", "j_k_l"}},
       }) {
    // A new directory for each row keeps the fixed file name from meeting the previous row's file.
    testsupport::TempDir dir;
    std::string content;
    for (const std::string& line : r.lines) content += line + "\n";
    testsupport::write_file(dir / "list.csv", content);
    EXPECT_EQ(extract_csv_values(dir / "list.csv"), r.lines) << r.name;
  }
}

// The counterpart of the one-column test: the signs kept whole there may also stand inside cells
// here, and only the real delimiter cuts. "10:30;11:00" gives two cells, not four.
TEST(ExtractCsvValues, StillSplitsFilesOfRealColumns_KeepingTheirCellsPunctuation) {
  struct Row {
    const char* name;
    std::string content;
    Texts cells;
  };
  for (const Row& r : std::vector<Row>{
           {"comma_with_addresses",
            "name,url\na,https://x.com/a:b\n",
            {"name", "url", "a", "https://x.com/a:b"}},
           {"semicolon_with_times", "start;end\n10:30;11:00\n", {"start", "end", "10:30", "11:00"}},
           {"tab_with_percentages", "item\tshare\nx\t15%\n", {"item", "share", "x", "15%"}},
           {"pipe_with_tags", "#a|#b\n#c|#d\n", {"#a", "#b", "#c", "#d"}},
           {"quoted_cells_with_colons", "\"a:b\",\"c:d\"\n\"e:f\",g\n", {"a:b", "c:d", "e:f", "g"}},
       }) {
    testsupport::TempDir dir;
    testsupport::write_file(dir / "table.csv", r.content);
    EXPECT_EQ(extract_csv_values(dir / "table.csv"), r.cells) << r.name;
  }
}

TEST(ExtractCsvValues, TsvSuffixAlwaysMeansTabs) {
  testsupport::TempDir dir;
  // The same bytes go into both files, so the suffix alone makes the difference: the .csv is
  // sniffed and the comma wins, while .TSV, matched without regard to case, takes tabs.
  const std::string content = "a,b\tc\nd,e\tf\n";
  testsupport::write_file(dir / "x.csv", content);
  testsupport::write_file(dir / "x.TSV", content);
  EXPECT_EQ(extract_csv_values(dir / "x.csv"), (Texts{"a", "b\tc", "d", "e\tf"}));
  EXPECT_EQ(extract_csv_values(dir / "x.TSV"), (Texts{"a,b", "c", "d,e", "f"}));
}

TEST(ExtractCsvValues, KeepsSpacesOfKeptCells_AndDropsBlankOnes) {
  testsupport::TempDir dir;
  // The comma before b has no space after it, and " x " keeps its leading space, so the spaces are
  // not treated as part of the dialect. Only the cell made wholly of spaces is dropped.
  testsupport::write_file(dir / "x.csv", "a, x ,   ,b\n");
  EXPECT_EQ(extract_csv_values(dir / "x.csv"), (Texts{"a", " x ", "b"}));
}

}  // namespace
