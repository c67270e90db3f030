#include "textimport/binary_extract.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <array>
#include <bit>
#include <bitset>
#include <memory>

#include "config/errors.h"
#include "config/text.h"
#include "textimport/text_quality.h"
#include "textimport/token_filter.h"

namespace textimport {

namespace {

// is_extractable_text_char over the 16-bit range, taken once: the scanner asks it for every
// code unit of four passes over the file.
bool extractable_unit(char16_t unit) {
  static const std::bitset<0x10000> table = [] {
    std::bitset<0x10000> bits;
    for (char32_t cp = 0; cp < 0x10000; ++cp) bits[cp] = is_extractable_text_char(cp);
    return bits;
  }();
  return table[unit];
}

std::vector<std::u32string> utf16_runs(std::string_view data, bool little_endian) {
  std::vector<std::u32string> runs;
  std::u32string buffer;
  auto flush = [&] {
    // The clean-up never adds characters, so a single one can never make a run.
    if (buffer.size() < 2) {
      buffer.clear();
      return;
    }
    // Among extractable characters only TAB, LF, CR and the space are touched by the clean-up.
    const bool blank_free = buffer.find_first_of(U"\t\n\r ") == std::u32string::npos;
    std::u32string value = blank_free ? buffer : clean_extracted_text(buffer);
    if (meaningful_text_run(value)) runs.push_back(std::move(value));
    buffer.clear();
  };
  for (size_t alignment = 0; alignment < 2; ++alignment) {
    for (size_t i = alignment; i + 1 < data.size(); i += 2) {
      const auto first = static_cast<unsigned char>(data[i]);
      const auto second = static_cast<unsigned char>(data[i + 1]);
      const auto unit = static_cast<char16_t>(little_endian ? first | (second << 8) : (first << 8) | second);
      // NUL, controls, surrogates and the other unextractable units end the run.
      if (extractable_unit(unit)) {
        buffer += unit;
      } else {
        flush();
      }
    }
    flush();
  }
  return runs;
}

struct ConverterCloser {
  void operator()(UConverter* cnv) const { ucnv_close(cnv); }
};

using Converter = std::unique_ptr<UConverter, ConverterCloser>;

Converter open_converter(const char* name) {
  UErrorCode status = U_ZERO_ERROR;
  Converter cnv(ucnv_open(name, &status));
  if (U_FAILURE(status))
    throw std::runtime_error(std::string("ICU converter ") + name + ": " + u_errorName(status));
  return cnv;
}

// The whole bytes through the named ICU converter straight into code points; invalid and
// incomplete sequences become U+FFFD (ICU's default callback) and the decoding goes on.
std::u32string decode_with_replacement(const char* name, std::string_view bytes) {
  Converter from = open_converter(name);
  Converter to = open_converter(std::endian::native == std::endian::little ? "UTF-32LE" : "UTF-32BE");
  // Every byte yields at most one code point.
  std::u32string out(bytes.size() + 4, U'\0');
  char* base = reinterpret_cast<char*>(out.data());
  char* target = base;
  const char* source = bytes.data();
  std::array<UChar, 4096> pivot;
  UChar* pivot_source = pivot.data();
  UChar* pivot_target = pivot.data();
  UErrorCode status = U_ZERO_ERROR;
  ucnv_convertEx(to.get(), from.get(), &target, base + out.size() * sizeof(char32_t), &source,
                 bytes.data() + bytes.size(), pivot.data(), &pivot_source, &pivot_target,
                 pivot.data() + pivot.size(), true, true, &status);
  if (U_FAILURE(status))
    throw std::runtime_error(std::string("ICU decoding ") + name + ": " + u_errorName(status));
  out.resize(static_cast<size_t>(target - base) / sizeof(char32_t));
  return out;
}

// Plain UTF-16: a leading mark chooses the order and goes; little-endian without one.
std::u32string decode_utf16_with_mark(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xFE")) return decode_with_replacement("UTF-16LE", bytes.substr(2));
  if (bytes.starts_with("\xFE\xFF")) return decode_with_replacement("UTF-16BE", bytes.substr(2));
  return decode_with_replacement("UTF-16LE", bytes);
}

bool ascii_run_byte(unsigned char b) {
  return b == 0x09 || b == 0x0A || b == 0x0D || (b >= 0x20 && b <= 0x7E);
}

// The maximal runs of at least three such bytes, joined with LF; empty when there is none.
std::u32string joined_ascii_runs(std::string_view data) {
  std::u32string joined;
  for (size_t i = 0; i < data.size();) {
    if (!ascii_run_byte(static_cast<unsigned char>(data[i]))) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < data.size() && ascii_run_byte(static_cast<unsigned char>(data[end]))) ++end;
    if (end - i >= 3) {
      if (!joined.empty()) joined += U'\n';
      for (size_t k = i; k < end; ++k) joined += static_cast<char32_t>(static_cast<unsigned char>(data[k]));
    }
    i = end;
  }
  return joined;
}

template <typename Runs>
std::u32string join_lines(const Runs& runs) {
  std::u32string joined;
  for (const auto& run : runs) {
    if (!joined.empty()) joined += U'\n';
    joined += run;
  }
  return joined;
}

struct Candidate {
  std::int64_t score;
  std::u32string text;
};

}  // namespace

std::vector<std::string> extract_utf16_runs(std::string_view data, std::string_view byteorder) {
  std::vector<std::string> runs;
  for (const std::u32string& run : utf16_runs(data, byteorder == "little"))
    runs.push_back(text::to_utf8(run));
  return runs;
}

std::vector<std::string> binary_text_values(std::string_view data) {
  std::vector<Candidate> candidates;
  auto add_candidate = [&](std::u32string_view text) {
    std::u32string cleaned = clean_extracted_text(text);
    const std::int64_t score = text_signal_score(cleaned);
    if (score >= 4) candidates.push_back({score, std::move(cleaned)});
  };

  std::vector<std::u32string> runs = utf16_runs(data, true);
  for (std::u32string& run : utf16_runs(data, false)) runs.push_back(std::move(run));
  if (!runs.empty()) add_candidate(join_lines(runs));
  runs.clear();

  auto add_decoding = [&](const std::u32string& decoded) {
    if (decoded_text_quality(decoded) >= 0.72) add_candidate(decoded);
  };
  add_decoding(decode_with_replacement("UTF-8", data));
  add_decoding(decode_with_replacement("GB18030", data));
  add_decoding(decode_utf16_with_mark(data));
  add_decoding(decode_with_replacement("UTF-16LE", data));
  add_decoding(decode_with_replacement("UTF-16BE", data));

  const std::u32string ascii = joined_ascii_runs(data);
  if (!ascii.empty()) add_candidate(ascii);

  if (candidates.empty()) return {};
  const Candidate* best = &candidates.front();
  for (const Candidate& candidate : candidates) {
    if (candidate.score > best->score) best = &candidate;
  }
  std::string best_text = text::to_utf8(best->text);
  std::vector<std::string> filtered = filter_binary_import_tokens(best_text);
  if (!filtered.empty()) return filtered;
  return {std::move(best_text)};
}

std::vector<std::string> extract_binary_text_values(const std::filesystem::path& path, std::uint64_t limit) {
  return binary_text_values(read_import_file_bytes(path, limit));
}

}  // namespace textimport
