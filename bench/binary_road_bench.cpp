// The binary road on a 20 MB file, side by side with `strings -n 3` on the same file, and the
// workbook road on 100 000 cells.
#include <benchmark/benchmark.h>
#include <zip.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

#include "textimport/binary_extract.h"
#include "textimport/xlsx_extract.h"

namespace {

// An input file in the temporary folder, removed when the program ends.
struct InputFile {
  explicit InputFile(const std::string& name) : path(std::filesystem::temp_directory_path() / name) {}
  ~InputFile() {
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
  std::filesystem::path path;
};

void append_utf8(std::string& out, char32_t cp) {
  out += static_cast<char>(0xE0 | (cp >> 12));
  out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out += static_cast<char>(0x80 | (cp & 0x3F));
}

std::string ascii_word(std::mt19937& rng) {
  std::string word;
  for (size_t n = 3 + rng() % 8; n > 0; --n) word += static_cast<char>('a' + rng() % 26);
  return word;
}

// Shaped like a legacy Word file: zero-filled sectors, binary tables, the text as UTF-16LE
// words between NULs, and ASCII names of the file's structure.
const std::filesystem::path& binary_file() {
  static const InputFile file = [] {
    InputFile f("revivov_bench_binary.doc");
    std::mt19937 rng(5);
    std::string bytes;
    constexpr size_t kTarget = 20 * 1000 * 1000;
    bytes.reserve(kTarget + 4096);
    while (bytes.size() < kTarget) {
      switch (rng() % 4) {
        case 0:
          bytes.append(512 + rng() % 2048, '\0');
          break;
        case 1:
          for (size_t n = 256 + rng() % 1024; n > 0; --n) bytes += static_cast<char>(rng());
          break;
        case 2:
          for (size_t words = 20 + rng() % 80; words > 0; --words) {
            for (size_t n = 2 + rng() % 3; n > 0; --n) {
              const auto cp = static_cast<char16_t>(0x4E00 + rng() % 0x5000);
              bytes += static_cast<char>(cp & 0xFF);
              bytes += static_cast<char>(cp >> 8);
            }
            bytes.append(2, '\0');
          }
          break;
        default:
          for (size_t words = 5 + rng() % 20; words > 0; --words) bytes += ascii_word(rng) + '\0';
          break;
      }
    }
    std::ofstream(f.path, std::ios::binary) << bytes;
    return f;
  }();
  return file.path;
}

std::string shell_quoted(const std::filesystem::path& path) {
  std::string quoted = "'";
  quoted += path.string();
  quoted += '\'';
  return quoted;
}

double seconds_of_strings(const std::filesystem::path& path) {
  const auto start = std::chrono::steady_clock::now();
  if (std::system(("strings -n 3 " + shell_quoted(path) + " > /dev/null").c_str()) != 0) {
    throw std::runtime_error("strings -n 3 failed");
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ExtractBinaryTextValues20MB(benchmark::State& state) {
  const auto& path = binary_file();
  for (auto _ : state) {
    std::vector<std::string> values = textimport::extract_binary_text_values(path);
    benchmark::DoNotOptimize(values.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_ExtractBinaryTextValues20MB)->Unit(benchmark::kMillisecond);

void BM_StringsN3_20MB(benchmark::State& state) {
  const auto& path = binary_file();
  for (auto _ : state) {
    try {
      state.SetIterationTime(seconds_of_strings(path));
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_StringsN3_20MB)->UseManualTime()->Unit(benchmark::kMillisecond);

// Both on the same file in each iteration; the counter is how many times longer the binary road takes.
void BM_BinaryRoadOverStrings(benchmark::State& state) {
  const auto& path = binary_file();
  double binary = 0;
  double strings = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::string> values = textimport::extract_binary_text_values(path);
    benchmark::DoNotOptimize(values.data());
    binary += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    try {
      strings += seconds_of_strings(path);
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      break;
    }
  }
  if (strings > 0) state.counters["ratio"] = binary / strings;
}
BENCHMARK(BM_BinaryRoadOverStrings)->Unit(benchmark::kMillisecond)->Iterations(3);

// 10 000 rows of ten cells: shared strings, numbers, inline strings and booleans.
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
        std::string ref(1, static_cast<char>('A' + col));
        ref += std::to_string(row);
        switch (col % 5) {
          case 0:
          case 1:
            sheet += "<c r=\"" + ref + "\" t=\"s\"><v>" + std::to_string(rng() % kShared) + "</v></c>";
            break;
          case 2:
            sheet += "<c r=\"" + ref + "\"><v>" + std::to_string(rng() % 100000) + "." +
                     std::to_string(rng() % 100) + "</v></c>";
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
    zip_t* archive = zip_open(f.path.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (archive == nullptr) throw std::runtime_error("zip_open failed");
    zip_file_add(archive, "xl/sharedStrings.xml", zip_source_buffer(archive, shared.data(), shared.size(), 0),
                 0);
    zip_file_add(archive, "xl/worksheets/sheet1.xml",
                 zip_source_buffer(archive, sheet.data(), sheet.size(), 0), 0);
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
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(cells));
}
BENCHMARK(BM_ExtractXlsxValues100kCells)->Unit(benchmark::kMillisecond);

}  // namespace
