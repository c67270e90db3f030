/*
 * Checks how text is drawn out of binary files, in two parts. The first gives small handmade byte
 * strings to the extraction functions and states the exact values expected. The second builds
 * larger inputs from fixture files and seeded generators, reduces each result to a short digest or
 * a number and compares it with a recorded JSON file. The generated bytes depend on the seeds and
 * on the order of the random draws, so a change to a builder can change the results even when the
 * extraction stays the same.
 */
#include "textimport/binary_extract.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "config/errors.h"
#include "config/text.h"
#include "support/temp_dir.h"
#include "textimport/generated_inputs.h"
#include "textimport/text_quality.h"
#include "textimport/token_filter.h"

namespace {

using textimport::binary_text_values;
using textimport::extract_utf16_runs;
using Values = std::vector<std::string>;

// Writes one 16-bit unit for each code point and makes no surrogate pairs, so it suits only text
// up to U+FFFF. For 中 (U+4E2D) the bytes are 2D 4E in little endian and 4E 2D in big endian.
std::string utf16(const std::string& utf8, bool little_endian) {
  std::string bytes;
  for (char32_t cp : text::to_u32(utf8)) {
    const auto hi = static_cast<char>(cp >> 8);
    const auto lo = static_cast<char>(cp & 0xFF);
    bytes += little_endian ? lo : hi;
    bytes += little_endian ? hi : lo;
  }
  return bytes;
}

// The length is given explicitly, since a literal would end at its first NUL when turned into a
// string.
std::string nuls(size_t n) {
  return std::string(n, '\0');
}

TEST(BinaryTextValues, PicksTheBestCandidateAndFiltersItsTokens) {
  struct Row {
    const char* name;
    std::string bytes;
    Values values;
  };
  // The rows set the readings of the same bytes against each other. 2D 4E 87 65 is 中文 in UTF-16
  // little endian but not valid UTF-8, while "ab" could also be the single unit U+6261 and must
  // stay two letters. "a~b" shows the fallback: when the filter leaves no token, the whole text is
  // returned as one value.
  for (const Row& r : std::vector<Row>{
           {"empty", "", {}},
           {"utf16le_pair_beats_the_decodings", "\x2D\x4E\x87\x65", {"中文"}},
           {"two_letters_utf8_wins_the_tie", "ab", {"ab"}},
           {"utf16le_words_between_nuls",
            nuls(8) + utf16("苹果，香蕉、橙子", true) + nuls(2),
            {"苹果", "香蕉", "橙子"}},
           {"utf16_with_mark", "\xFF\xFE" + utf16("苹果，香蕉", true), {"苹果", "香蕉"}},
           {"filter_keeps_nothing_returns_the_text", "a~b", {"a~b"}},
           {"no_readable_text", nuls(64), {}},
           {"ascii_run_amid_invalid_bytes",
            std::string(8, '\xFF') + "%+%+%" + std::string(8, '\xFF'),
            {"%+%+%"}},
       }) {
    EXPECT_EQ(binary_text_values(r.bytes), r.values) << r.name;
  }
}

// Any two ASCII bytes also form a valid UTF-16 unit, often an ideograph. These rows require that
// such readings neither replace the real words nor appear beside them.
TEST(BinaryTextValues, AsciiBytesReadAsUtf16AreNoCandidate) {
  struct Row {
    const char* name;
    std::string bytes;
    Values values;
  };
  for (const Row& r : std::vector<Row>{
           // Pairs of letters read as one unit are ideographs ("he" as 敨).
           {"ascii_text", "hello world\n", {"hello", "world"}},
           // The names every Word file carries, as they stand, not as 楍牣獯景.
           {"ansi_names",
            nuls(8) + "Microsoft Word-Dokument" + nuls(4) + "MSWordDoc" + nuls(4) + "Word.Document.8" +
                nuls(8),
            {"Microsoft", "Word-Dokument", "MSWordDoc", "Word.Document.8"}},
           // UTF-16 text read one byte out of step ("S\0i\0" as 匀椀).
           {"utf16_ascii_out_of_step",
            nuls(7) + utf16("Simple English", true) + nuls(7),
            {"Simple", "English"}},
       }) {
    EXPECT_EQ(binary_text_values(r.bytes), r.values) << r.name;
  }
}

TEST(ExtractUtf16Runs, FindsEachByteOrdersTextAmongTheOtherOrderAndAsciiRuns) {
  // Each piece has an even length, so all the texts start at even offsets. The byte order alone,
  // not the alignment, decides which of them a scan can read.
  const std::string bytes = nuls(4) + utf16("苹果汁", true) + nuls(2) + utf16("橙子酱", true) + nuls(4) +
                            utf16("香蕉皮", false) + nuls(4) + "Root#+#+" + nuls(4) + utf16("葡萄", false) +
                            nuls(4);
  // Compares whole runs, so a text found only as part of a longer run does not count.
  auto holds = [](const Values& runs, const std::string& run) {
    return std::find(runs.begin(), runs.end(), run) != runs.end();
  };
  const Values little = extract_utf16_runs(bytes, "little");
  // An assertion that stops the test, because the next lines index the first two runs. They also
  // fix the order: runs come in the order of the file.
  ASSERT_GE(little.size(), 2u);
  EXPECT_EQ(little[0], "苹果汁");
  EXPECT_EQ(little[1], "橙子酱");
  EXPECT_FALSE(holds(little, "香蕉皮") || holds(little, "葡萄"));
  const Values big = extract_utf16_runs(bytes, "big");
  EXPECT_TRUE(holds(big, "香蕉皮") && holds(big, "葡萄"));
  EXPECT_FALSE(holds(big, "苹果汁") || holds(big, "橙子酱"));
  // "Ro" and "ot" read as ideographs are ASCII out of step: no run.
  EXPECT_FALSE(holds(big, "\u526F\u6F74"));
}

// A run may begin at an even or an odd offset, and the runs of both alignments are returned
// together for one byte order.
TEST(ExtractUtf16Runs, ScansBothAlignmentsOfOneByteOrder) {
  struct Row {
    const char* name;
    std::string bytes;
    const char* order;
    Values runs;
  };
  // In the surrogate row, alignment 0 reads U+4E2D, D840, DC00, U+6587: the surrogates leave two
  // single characters, too short for a run. Alignment 1 reads 4E 40, D8 00, DC 87 as U+404E,
  // U+00D8, U+87DC, one run of three. Rows with NULs inside pass a length, and their literals are
  // split so that a hex escape does not swallow the letter after it ("\x00a" would be one byte,
  // 0A).
  for (const Row& r : std::vector<Row>{
           {"le_alignment_0", "\x2D\x4E\x87\x65", "little", {"中文"}},
           {"be_reads_other_units", "\x2D\x4E\x87\x65", "big", {"\u2D4E\u8765"}},
           {"any_other_text_is_big_endian", "\x4E\x2D\x65\x87", "BIG", {"中文"}},
           // Read one byte out of step, ASCII gives no run.
           {"alignment_1_after_0", nuls(1) + utf16("ab", true) + nuls(1), "little", {"ab"}},
           // At alignment 0 neither ideograph stands in a run; alignment 1 reads other units.
           {"surrogates_end_runs_and_pair_with_nothing",
            std::string("\x2D\x4E\x40\xD8\x00\xDC\x87\x65", 8),
            "little",
            {"\u404E\u00D8\u87DC"}},
           {"odd_length_last_byte_only_in_alignment_1",
            std::string("\x00"
                        "a\x00"
                        "b\x00"
                        "c\x00",
                        7),
            "little",
            {"abc"}},
           {"nul_unit_ends_a_run", utf16("ab", true) + nuls(2) + utf16("cd", true), "little", {"ab", "cd"}},
           {"single_character_is_no_run", utf16("a", true) + nuls(2), "little", {}},
       }) {
    EXPECT_EQ(extract_utf16_runs(r.bytes, r.order), r.runs) << r.name;
  }
}

TEST(ExtractBinaryTextValues, ReadsTheFileAndRefusesOnePastTheLimit) {
  testsupport::TempDir dir;
  testsupport::write_file(dir / "a.bin", "\x2D\x4E\x87\x65");
  EXPECT_EQ(textimport::extract_binary_text_values(dir / "a.bin"), (Values{"中文"}));
  // The file has four bytes, so a limit of three is the smallest excess; the two failures must
  // also differ in type.
  EXPECT_THROW(textimport::extract_binary_text_values(dir / "a.bin", 3), ValidationError);
  EXPECT_THROW(textimport::extract_binary_text_values(dir / "missing.bin"), OsError);
}

}  // namespace

// The results of the binary road on the fixtures and on generated files, compared with those
// recorded in binary_road_results.json. Faster code must not change a single one. Run with
// REVIVOV_UPDATE_GOLDEN=1 to record them again, only after a change of rule.
namespace {

using testsupport::Generator;

// FNV-1a over the texts, each closed by a byte that UTF-8 never holds.
std::string digest(const Values& texts) {
  // The multiplication is meant to wrap; unsigned arithmetic keeps it modulo 2^64 on every
  // platform.
  std::uint64_t h = 14695981039346656037ull;
  auto eat = [&](unsigned char b) { h = (h ^ b) * 1099511628211ull; };
  for (const std::string& t : texts) {
    for (char c : t) eat(static_cast<unsigned char>(c));
    // Without this byte {"ab"} and {"a", "b"} would hash alike.
    eat(0xFF);
  }
  // Sixteen hex digits and the closing NUL.
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  // The count stands in front, so a mismatch shows at once whether the number of texts changed or
  // only their contents.
  return std::to_string(texts.size()) + " " + hex;
}

// Hashes each code point as a decimal number. Nothing has to be encoded, so surrogates and other
// invalid values take part as they are.
std::string digest(std::u32string_view text) {
  Values units;
  for (char32_t cp : text) units.push_back(std::to_string(static_cast<std::uint32_t>(cp)));
  return digest(units);
}

// UTF-8 written without checks, so surrogates and values past U+10FFFF give invalid sequences.
std::string raw_utf8(std::u32string_view text) {
  std::string out;
  for (char32_t cp : text) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      // 中 (U+4E2D) becomes E4 B8 AD: the top 4 bits, then 6 and 6. Surrogates take this branch
      // too.
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      // The mask keeps the lead byte within F0 to F7 for oversized values. U+110000 gives F4 90 80
      // 80, which a strict decoder refuses.
      out += static_cast<char>(0xF0 | ((cp >> 18) & 0x07));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

// Both bounds are included: 0x20 and 0x7E ask for one of 95 values. One draw is made for each
// byte.
std::string random_bytes(Generator& g, size_t n, unsigned low = 0, unsigned high = 255) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += static_cast<char>(low + g.below(high - low + 1));
  return out;
}

// Shaped like a legacy Word file: zero-filled sectors, binary tables, the text as UTF-16 between
// NULs, and the ASCII names of the file's structure.
std::string document_file(std::uint32_t seed, size_t size, bool little_endian) {
  static const std::vector<std::string> names = {"Root Entry",         "WordDocument", "1Table",
                                                 "SummaryInformation", "Normal.dotm",  "Times New Roman",
                                                 "Microsoft Word 97"};
  Generator g(seed);
  std::string bytes;
  // The size is a lower bound: the loop ends after the piece that reaches it, and that piece is
  // kept whole.
  while (bytes.size() < size) {
    switch (g.below(4)) {
      case 0:
        bytes.append(512 + g.below(2048), '\0');
        break;
      case 1:
        // The length may be odd, so the UTF-16 text that follows can begin at either alignment.
        bytes += random_bytes(g, 256 + g.below(1024));
        break;
      case 2:
        bytes += testsupport::utf16_of(testsupport::document_text(g, 20 + g.below(80)), little_endian);
        bytes.append(2, '\0');
        break;
      default:
        // Writes 5 to 24 names, each closed by a NUL, about half from the list and the rest random
        // words.
        for (std::uint32_t n = 5 + g.below(20); n > 0; --n) {
          bytes += g.one_in(2) ? g.pick(names) : raw_utf8(testsupport::ascii_word(g));
          bytes += '\0';
        }
        break;
    }
  }
  return bytes;
}

// Replaces about one byte in 200 by a random one and keeps the length, so the damage can break
// UTF-8 sequences but does not shift what follows.
std::string damaged(std::string bytes, std::uint32_t seed) {
  Generator g(seed);
  for (char& b : bytes) {
    if (g.one_in(200)) b = static_cast<char>(g.below(256));
  }
  return bytes;
}

// The name becomes part of the keys in the recorded results, so it has to be unique; a second
// input of the same name would overwrite the first one's entries.
struct Input {
  std::string name;
  std::string bytes;
};

// Collects the files for the whole extraction: the fixtures in several encodings, then generated
// ones that each stress one case. Each generated input has its own generator, so one can be added
// or changed without altering the bytes of the others.
std::vector<Input> byte_inputs() {
  using testsupport::document_text;
  using testsupport::utf16_of;
  std::vector<Input> inputs;
  for (const char* file :
       {"gb18030.txt", "latin1.txt", "multiline.csv", "pipe.csv", "quoted.csv", "sample.rtf", "sheet.tsv",
        "single_column.csv", "utf16be_bom.txt", "utf16le_bom.txt", "utf8_bom_crlf.txt"}) {
    inputs.push_back(
        {std::string("fixture/") + file,
         testsupport::read_file(std::filesystem::path(REVIVOV_FIXTURES_DIR) / "textimport" / file)});
  }
  auto text = [](std::uint32_t seed, size_t words) {
    Generator g(seed);
    return document_text(g, words);
  };
  inputs.push_back({"document_file_le", document_file(5, 96 << 10, true)});
  inputs.push_back({"document_file_be", document_file(6, 48 << 10, false)});
  {
    Generator g(1);
    inputs.push_back({"random_bytes", random_bytes(g, 24 << 10)});
  }
  inputs.push_back({"utf8_document", raw_utf8(text(2, 3000))});
  inputs.push_back({"utf8_document_with_mark_damaged", damaged("\xEF\xBB\xBF" + raw_utf8(text(3, 3000)), 3)});
  inputs.push_back({"gb18030_document", testsupport::gb18030_of(raw_utf8(text(4, 3000)))});
  inputs.push_back({"utf16le_document_with_mark", "\xFF\xFE" + utf16_of(text(7, 2000), true)});
  inputs.push_back({"utf16be_document_with_mark", "\xFE\xFF" + utf16_of(text(8, 2000), false)});
  // One extra byte makes the length odd, so the last unit is incomplete at alignment 0.
  inputs.push_back({"utf16le_document_odd_length", utf16_of(text(9, 2000), true) + "\x01"});
  {
    Generator g(10);
    std::string bytes;
    while (bytes.size() < (32 << 10)) {
      bytes += random_bytes(g, 1 + g.below(20), 0x20, 0x7E);
      if (g.one_in(4)) bytes += g.pick(std::vector<std::string>{"\t", "\n", "\r\n"});
      // Either 1 to 3 NULs or 1 to 4 bytes from 0x80 upwards end each ASCII stretch, so the
      // stretches are short and their offsets vary.
      bytes += g.one_in(3) ? std::string(1 + g.below(3), '\0') : random_bytes(g, 1 + g.below(4), 0x80, 0xFF);
    }
    inputs.push_back({"ascii_among_binary", bytes});
  }
  {
    Generator g(11);
    std::string bytes;
    for (char32_t cp : testsupport::any_code_points(g, 12000)) {
      testsupport::append_utf16(bytes, cp, true);
      // A stray byte after about one code point in 50 moves the rest to the other alignment, so
      // readable stretches alternate between the two.
      if (g.one_in(50)) bytes += static_cast<char>(g.below(256));
    }
    inputs.push_back({"utf16_any_units", bytes});
  }
  {
    Generator g(12);
    inputs.push_back({"utf8_any_code_points", raw_utf8(testsupport::any_code_points(g, 12000))});
  }
  {
    Generator g(13);
    std::string bytes;
    for (int i = 0; i < 3000; ++i) {
      // ASCII words are rare here, about one in 200, so long rows of Chinese words stand next to
      // each other, separated by one NUL unit.
      bytes += utf16_of(g.one_in(200) ? testsupport::ascii_word(g) : testsupport::cjk_word(g, 2, 3), true);
      bytes.append(2, '\0');
    }
    inputs.push_back({"utf16_cjk_clusters", bytes});
  }
  {
    Generator g(14);
    inputs.push_back({"latin1_range", random_bytes(g, 16 << 10, 0x20, 0xFF)});
  }
  {
    Generator g(15);
    // Built from a list of characters, so the final NUL is an element and not an end mark. The set
    // mixes several kinds of blanks and line breaks with control characters and a few letters.
    const std::u32string alphabet = {U' ',  U'\t',     U'\n',     U'\r',   U'a', U'b', U'中',
                                     U'文', U'\u3000', U'\u0085', U'\x01', U',', U'\0'};
    std::u32string text;
    for (int i = 0; i < 20000; ++i) text += alphabet[g.below(static_cast<std::uint32_t>(alphabet.size()))];
    inputs.push_back({"utf8_blanks_and_breaks", raw_utf8(text)});
  }
  {
    // No token scores as readable: the whole best text is the value.
    Generator g(16);
    const std::string symbols = " !\"#$%&'*+:;<=>?\n";
    std::string bytes;
    for (int i = 0; i < 8000; ++i) bytes += symbols[g.below(static_cast<std::uint32_t>(symbols.size()))];
    inputs.push_back({"ascii_symbols", bytes});
  }
  return inputs;
}

// These texts go straight to the token filter, without the decoding step, so they are shaped by
// which tokens stand next to each other.
std::vector<Input> token_texts() {
  std::vector<Input> texts;
  {
    Generator g(21);
    texts.push_back({"document_words", raw_utf8(testsupport::document_text(g, 5000))});
  }
  {
    Generator g(22);
    std::u32string text;
    for (int i = 0; i < 20000; ++i) {
      text += g.one_in(2000) ? testsupport::ascii_word(g) : testsupport::cjk_word(g, 2, 3);
      text += U' ';
    }
    texts.push_back({"long_clusters", raw_utf8(text)});
  }
  {
    Generator g(23);
    std::u32string text;
    for (int i = 0; i < 3000; ++i) {
      // Distinct words between the Chinese ones, so that no two of these stand side by side.
      text += testsupport::cjk_word(g, 2, 3);
      // The running number makes each separating word distinct, even when the generator repeats a
      // word.
      text += U" " + testsupport::ascii_word(g) + text::to_u32(std::to_string(i)) + U"\n";
    }
    texts.push_back({"scattered_cjk", raw_utf8(text)});
  }
  {
    Generator g(24);
    std::u32string text = U"苹果 ";
    for (int i = 0; i < 3000; ++i) {
      // Each token joins the first character of a document word to an ASCII word, and a space ends
      // it.
      text += testsupport::document_word(g).substr(0, 1);
      text += testsupport::ascii_word(g) + U" ";
    }
    texts.push_back({"readable_words", raw_utf8(text)});
  }
  return texts;
}

// Computes all results under stable keys: three digests for each file, one for each token text and
// four measures for each mixed text. The ordered object keeps the order of insertion, so a new
// recording differs from the old one only where results differ.
nlohmann::ordered_json results() {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  for (const Input& in : byte_inputs()) {
    out[in.name + " values"] = digest(binary_text_values(in.bytes));
    out[in.name + " little"] = digest(extract_utf16_runs(in.bytes, "little"));
    out[in.name + " big"] = digest(extract_utf16_runs(in.bytes, "big"));
  }
  for (const Input& in : token_texts()) {
    out["tokens/" + in.name] = digest(textimport::filter_binary_import_tokens(in.bytes));
  }
  for (std::uint32_t seed : {31u, 32u, 33u}) {
    Generator g(seed);
    std::u32string text = testsupport::any_code_points(g, 4000);
    // Arbitrary code points come first and ordinary document text after them, so the measures see
    // both in one string.
    text += testsupport::document_text(g, 500);
    const std::string name = "measures/" + std::to_string(seed);
    char quality[32];
    // Seventeen significant digits identify a double exactly. Stored as text, the value is
    // compared digit for digit, so even a change in the last bit shows.
    std::snprintf(quality, sizeof quality, "%.17g", textimport::decoded_text_quality(text));
    out[name + " clean"] = digest(textimport::clean_extracted_text(text));
    out[name + " score"] = textimport::text_signal_score(text);
    out[name + " quality"] = quality;
    out[name + " meaningful"] = textimport::meaningful_text_run(text);
  }
  return out;
}

TEST(BinaryRoadResults, StayAsRecorded_OnFixturesAndGeneratedFiles) {
  const auto golden_path =
      std::filesystem::path(REVIVOV_FIXTURES_DIR) / "textimport" / "binary_road_results.json";
  const nlohmann::ordered_json actual = results();
  // The variable only has to exist; its value is not looked at. The test then counts as skipped,
  // so a recording run is not mistaken for a passed comparison.
  if (std::getenv("REVIVOV_UPDATE_GOLDEN") != nullptr) {
    testsupport::write_file(golden_path, actual.dump(2) + "\n");
    GTEST_SKIP() << "recorded " << golden_path;
  }
  const auto golden = nlohmann::ordered_json::parse(testsupport::read_file(golden_path));
  for (const auto& [key, value] : actual.items()) {
    // A key absent from the recording gives null, which differs from every result here, so a new
    // input fails under its own name instead of throwing.
    EXPECT_EQ(golden.value(key, nlohmann::ordered_json()), value) << key;
  }
  // The loop sees only the current keys; the sizes also reveal recorded entries that are no longer
  // produced.
  EXPECT_EQ(golden.size(), actual.size());
}

}  // namespace
