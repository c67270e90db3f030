// Throughput of the document readers: a 10 MB Word 97-2003 file read through its piece table,
// a 10 MB RTF file, and a workbook of 100 000 cells shown through their number formats.
#include <benchmark/benchmark.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

#include "../tests/textimport/word_file_builder.h"
#include "bench_data.h"
#include "textimport/import_limits.h"
#include "textimport/rtf_extract.h"
#include "textimport/value_splitting.h"
#include "textimport/word_document.h"
#include "textimport/xlsx_extract.h"

namespace {

using bench::InputFile;

// Writes three input files from random generators with fixed seeds and times one reader on each.
// Every file comes from a lambda that initialises a function-local static, so it is built once, on
// first use. The benchmarks fetch the path before their loop, which keeps that work out of the
// timing. The Word and RTF runs report bytes against the file's size on disk; the workbook run
// reports values.
void append_utf8(std::string& out, char32_t cp) {
  // This three-byte form holds only for U+0800 to U+FFFF. The caller draws from 0x4E00 to 0x9DFF;
  // 0x4E00 becomes E4 B8 80.
  out += static_cast<char>(0xE0 | (cp >> 12));
  out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out += static_cast<char>(0x80 | (cp & 0x3F));
}

std::string ascii_word(std::mt19937& rng) {
  std::string word;
  // The initialiser draws the length once, 3 to 10 letters; each letter then takes a draw of its
  // own.
  for (size_t n = 3 + rng() % 8; n > 0; --n) word += static_cast<char>('a' + rng() % 26);
  return word;
}

constexpr size_t kDocumentBytes = 10 * 1000 * 1000;

// Pieces of about 64 KB, in turn 8-bit English paragraphs and 16-bit Chinese ones with fields.
const std::filesystem::path& word_file() {
  static const InputFile file = [] {
    InputFile f("revivov_bench_document.doc");
    std::mt19937 rng(3);
    testsupport::WordFile doc;
    size_t size = 0;
    // The size is tested between pieces and counts only their text, so the last piece runs past 10
    // MB and the file's own structures come on top.
    for (bool chinese = false; size < kDocumentBytes; chinese = !chinese) {
      // The flag must agree with the branch below: true where a character takes one byte, false
      // where UTF-16LE is appended.
      testsupport::WordPiece piece{"", !chinese};
      while (piece.bytes.size() < 64 * 1024) {
        if (chinese) {
          std::u16string paragraph;
          for (size_t n = 20 + rng() % 60; n > 0; --n)
            paragraph += static_cast<char16_t>(0x4E00 + rng() % 0x5000);
          // About one paragraph in four ends in a field: 0x13 opens it, 0x14 parts the instruction
          // from the shown result, 0x15 closes it. Only 链接 is visible text. The \r ends the
          // paragraph either way.
          paragraph += rng() % 4 == 0 ? u"\x13 HYPERLINK \"x\" \x14链接\x15\r" : u"。\r";
          piece.bytes += testsupport::utf16le(paragraph);
        } else {
          for (size_t n = 5 + rng() % 15; n > 0; --n) piece.bytes += ascii_word(rng) + ' ';
          piece.bytes += "\r";
        }
      }
      size += piece.bytes.size();
      doc.pieces.push_back(std::move(piece));
    }
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a reader opens the path.
    std::ofstream(f.path, std::ios::binary) << testsupport::word_file(doc);
    return f;
  }();
  return file.path;
}

void BM_ReadWordDocument10MB(benchmark::State& state) {
  const auto& path = word_file();
  size_t items = 0;
  for (auto _ : state) {
    const std::optional<std::string> text =
        textimport::read_word_document_text(textimport::read_import_file_bytes(path));
    // An empty result means the bytes were refused. SkipWithError only marks the run as failed;
    // the break is what leaves the loop.
    if (!text) {
      state.SkipWithError("not read as a Word document");
      break;
    }
    // Splitting is timed along with reading the file and its text; the last iteration's count
    // becomes the counter.
    items = textimport::split_imported_views(*text).size();
  }
  state.counters["items"] = static_cast<double>(items);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_ReadWordDocument10MB)->Unit(benchmark::kMillisecond);

// As a word processor writes it: font table, style sheet and information, then paragraphs of
// Chinese as \u escapes with their fallback bytes, and Latin text with \'hh bytes.
const std::filesystem::path& rtf_file() {
  static const InputFile file = [] {
    InputFile f("revivov_bench_document.rtf");
    std::mt19937 rng(4);
    // The font, style and information groups hold names and a title, not body text, so a reader
    // has to step over them. The outer brace stays open until the "}" added after the loop.
    std::string rtf = R"({\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\froman\fcharset0 Times New Roman;})"
                      R"({\f1\fnil\fcharset134 SimSun;}}{\stylesheet{\s0 Normal;}}{\info{\title Bench}})"
                      "\n";
    while (rtf.size() < kDocumentBytes) {
      rtf += R"(\pard\plain \s0\f1\fs24 )";
      for (size_t n = 10 + rng() % 30; n > 0; --n)
        rtf += "\\u" + std::to_string(0x4E00 + rng() % 0x5000) + "\\'3f";
      rtf += R"(\par \pard\plain \f0 )";
      // \'e9 is é in code page 1252 and joins the word before it. The space after it is text,
      // since \'hh takes no delimiter, so the words stay apart.
      for (size_t n = 5 + rng() % 15; n > 0; --n) rtf += ascii_word(rng) + (rng() % 5 == 0 ? "\\'e9 " : " ");
      rtf += "\\par\n";
    }
    rtf += "}";
    std::ofstream(f.path, std::ios::binary) << rtf;
    return f;
  }();
  return file.path;
}

void BM_ExtractRtfValues10MB(benchmark::State& state) {
  const auto& path = rtf_file();
  for (auto _ : state) {
    // The reader opens the file itself, and the values are freed at the end of each iteration, so
    // both are in the time.
    std::vector<std::string> values = textimport::extract_rtf_values(path);
    benchmark::DoNotOptimize(values.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_ExtractRtfValues10MB)->Unit(benchmark::kMillisecond);

// A cell's s attribute is a zero-based index into cellXfs, not a format number: 1 picks the custom
// format 164, 2 the built-in 0.00%, 3 the built-in date and time. Keep the order of the xf
// elements in step with row % 4 in the sheet.
const std::string kStyles =
    R"(<?xml version="1.0" encoding="UTF-8"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<numFmts><numFmt numFmtId="164" formatCode="#,##0.00000"/></numFmts><cellXfs><xf numFmtId="0"/>)"
    R"(<xf numFmtId="164"/><xf numFmtId="10"/><xf numFmtId="22"/></cellXfs></styleSheet>)";

// 10 000 rows of ten cells: shared strings, numbers in four formats, inline strings and booleans.
const std::filesystem::path& workbook() {
  static const InputFile file = [] {
    InputFile f("revivov_bench_book.xlsx");
    std::mt19937 rng(9);
    constexpr int kRows = 10000;
    constexpr int kColumns = 10;
    std::string shared =
        R"(<?xml version="1.0" encoding="UTF-8"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)";
    constexpr int kShared = 20000;
    for (int i = 0; i < kShared; ++i) {
      shared += "<si><t>";
      for (size_t n = 2 + rng() % 4; n > 0; --n) append_utf8(shared, 0x4E00 + rng() % 0x5000);
      shared += "</t></si>";
    }
    shared += "</sst>";
    std::string sheet =
        R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)";
    for (int row = 1; row <= kRows; ++row) {
      sheet += "<row r=\"" + std::to_string(row) + "\">";
      for (int col = 0; col < kColumns; ++col) {
        // One letter is enough for columns A to J; more than 26 columns would need two.
        std::string ref(1, static_cast<char>('A' + col));
        ref += std::to_string(row);
        // Ten columns run through the five cases twice, so a row has four shared strings, two
        // numbers, two inline strings and two booleans.
        switch (col % 5) {
          case 0:
          case 1:
            sheet += "<c r=\"" + ref + "\" t=\"s\"><v>" + std::to_string(rng() % kShared) + "</v></c>";
            break;
          case 2:
            // Numbers as stored, shown through General, fixed decimals, a percentage and a date.
            sheet += "<c r=\"" + ref + "\" s=\"" + std::to_string(row % 4) + "\"><v>" +
                     std::to_string(rng() % 100000) + "." + std::to_string(rng() % 100) +
                     "9999999999</v></c>";
            break;
          case 3:
            sheet += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + ascii_word(rng) + "</t></is></c>";
            break;
          default:
            sheet += "<c r=\"" + ref + "\" t=\"b\"><v>" + std::to_string(rng() % 2) + "</v></c>";
            break;
        }
      }
      sheet += "</row>";
    }
    sheet += "</sheetData></worksheet>";

    int code = 0;
    // ZIP_TRUNCATE discards the entries of an archive left at this path, so only the three parts
    // below are in it.
    zip_t* archive = zip_open(f.path.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (archive == nullptr) throw std::runtime_error("zip_open failed");
    // The last argument of zip_source_buffer is 0, so libzip neither copies nor frees the buffer.
    // It reads it in zip_close, so shared and sheet must stay alive and unchanged until then.
    zip_file_add(archive, "xl/sharedStrings.xml", zip_source_buffer(archive, shared.data(), shared.size(), 0),
                 0);
    zip_file_add(archive, "xl/styles.xml", zip_source_buffer(archive, kStyles.data(), kStyles.size(), 0), 0);
    zip_file_add(archive, "xl/worksheets/sheet1.xml",
                 zip_source_buffer(archive, sheet.data(), sheet.size(), 0), 0);
    // The archive is written to disk here, so a failed write shows up only in this result.
    if (zip_close(archive) != 0) throw std::runtime_error("zip_close failed");
    return f;
  }();
  return file.path;
}

void BM_ExtractXlsxValues100kCells(benchmark::State& state) {
  const auto& path = workbook();
  size_t cells = 0;
  for (auto _ : state) {
    std::vector<std::string> values = textimport::extract_xlsx_values(path);
    cells = values.size();
    benchmark::DoNotOptimize(values.data());
  }
  state.counters["cells"] = static_cast<double>(cells);
  // The rate counts the values returned, not the cells written to the sheet.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(cells));
}
BENCHMARK(BM_ExtractXlsxValues100kCells)->Unit(benchmark::kMillisecond);

}  // namespace
