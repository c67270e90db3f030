/*
 * Checks reading the main text of a Word 97-2003 document. Most inputs are built in memory: eight
 * and sixteen make the pieces, word_file wraps them in a compound file, and the reader must give
 * back UTF-8 text or nothing. Damaged and foreign files are made by changing a few fields or bytes
 * of such a file, and two stored documents check the reader against files that this builder did
 * not make.
 */
#include "textimport/word_document.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "textimport/word_file_builder.h"

namespace {

using testsupport::utf16le;
using testsupport::WordFile;
using testsupport::WordPiece;
using textimport::read_word_document_text;

// The bytes go into the file unchanged, so how they read depends on the language set in the
// WordFile.
WordPiece eight(const std::string& bytes) {
  return {bytes, true};
}

WordPiece sixteen(const std::u16string& text) {
  return {utf16le(text), false};
}

TEST(ReadWordDocumentText, ReadsThePiecesOfTheMainText) {
  struct Row {
    const char* name;
    WordFile file;
    std::string text;
  };
  // Field marks are 0x13 for the start, 0x14 before the result and 0x15 for the end; the
  // instruction goes and the result stays, also when fields are nested. In main_text_only the
  // pieces hold 13 characters but the stated length is 5, so the text stops after "body\r". The
  // large file's 8 MiB fill 16,384 sectors, whose entries alone take 128 sectors of table at 128
  // entries each.
  for (const Row& r : std::vector<Row>{
           {"eight_bit_piece", {{eight("Hello\rWorld\r")}}, "Hello\nWorld\n"},
           {"sixteen_bit_piece", {{sixteen(u"你好，世界\r")}}, "你好，世界\n"},
           {"pieces_of_both_kinds", {{eight("caf\xE9 "), sixteen(u"中文"), eight(" end")}}, "café 中文 end"},
           {"eight_bit_in_the_code_page_of_the_language",
            {{eight("\xCF\xF0\xE8\xE2\xE5\xF2")}, 0x0419},
            "Привет"},
           {"chinese_document_keeps_windows_1252_for_eight_bit", {{eight("caf\xE9")}, 0x0804}, "café"},
           {"surrogate_pair", {{sixteen(u"a\U00020000b")}}, "a\U00020000b"},
           {"field_keeps_its_result",
            {{sixteen(u"see \x13 HYPERLINK \"http://x\" \x14here\x15.")}},
            "see here."},
           {"field_without_result", {{sixteen(u"a\x13 PAGE \x15z")}}, "az"},
           {"nested_field", {{sixteen(u"\x13 IF \x13 DATE \x14x\x15 \x14yes\x15!")}}, "yes!"},
           {"cells_and_rows",
            {{eight("a\x07"
                    "b\x07\x07")}},
            "a\tb\t\t"},
           {"line_and_page_breaks",
            {{eight("a\x0b"
                    "b\x0c"
                    "c")}},
            "a\nb\nc"},
           {"anchors_of_pictures_and_notes_go",
            {{eight("a\x01"
                    "b\x02"
                    "c\x08"
                    "d")}},
            "abcd"},
           {"non_breaking_hyphen", {{eight("e\x1Email")}}, "e-mail"},
           {"main_text_only", {{eight("body\r"), eight("footnote")}, 0x0409, 0, 0x00C1, 5}, "body\n"},
           // Over 109 sectors of allocation table: its list goes on in sectors of its own.
           {"large_file", {{eight(std::string(8 << 20, 'a') + "\r")}}, std::string(8 << 20, 'a') + "\n"},
       }) {
    EXPECT_EQ(read_word_document_text(testsupport::word_file(r.file)), std::optional<std::string>(r.text))
        << r.name;
  }
}

TEST(ReadWordDocumentText, GivesNothingForWhatItCannotRead) {
  const std::string good = testsupport::word_file({{eight("text")}});
  std::string looping = good;
  // The file has one allocation table sector, number 0, so the directory is sector 1. Its entry is
  // the second in the table, which begins right after the 512-byte header.
  testsupport::put_le(looping, 512 + 4 * 1, 1, 4);  // the directory's sector chains to itself
  struct Row {
    const char* name;
    std::string bytes;
  };
  // The cut file keeps the header and sectors 0 to 3. Its WordDocument stream is 1024 + 4 bytes
  // long and takes sectors 2 to 4, so the last one is missing, and the 1Table stream is gone
  // altogether. The looping chain must end in a refusal, not in an endless read.
  for (const Row& r : std::vector<Row>{
           {"no_compound_file", "plain text"},
           {"only_the_signature", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)},
           {"no_word_stream", testsupport::compound_file({{"Workbook", std::string(600, 'x')}})},
           {"encrypted", testsupport::word_file({{eight("text")}, 0x0409, 0x0100})},
           {"word_6_file", testsupport::word_file({{eight("text")}, 0x0409, 0, 0x0065})},
           {"cut_short", good.substr(0, 5 * 512)},
           {"chain_that_loops", looping},
       }) {
    EXPECT_EQ(read_word_document_text(r.bytes), std::nullopt) << r.name;
  }
}

TEST(ReadWordDocumentText, ReadsFilesWrittenByAWordProcessor) {
  struct Row {
    const char* file;
    const char* text;
  };
  for (const Row& r : std::vector<Row>{
           {"french.doc", "développeur café naïve\n"},
           {"chinese.doc", "床前明月光，疑是地上霜。举头望明月，低头思故乡。\n"},
       }) {
    const std::string bytes =
        testsupport::read_file(std::filesystem::path(REVIVOV_FIXTURES_DIR) / "textimport" / r.file);
    const std::optional<std::string> text = read_word_document_text(bytes);
    // ASSERT, as the next line reads through the optional.
    ASSERT_TRUE(text.has_value()) << r.file;
    // rfind from position 0 can match only at the start, so this is a prefix check; further text
    // may follow in the document.
    EXPECT_EQ(text->rfind(r.text, 0), 0u) << r.file << ": " << *text;
  }
}

}  // namespace
