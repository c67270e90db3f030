#include "textimport/binary_extract.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "textimport/char_table.h"
#include "textimport/text_cleaner.h"
#include "textimport/token_filter.h"
#include "textimport/whole_decodings.h"

namespace textimport {

namespace {

// What the scan asks of a code unit, one byte each: 0 for a unit that ends a run; else bit 0,
// bit 1 for a letter or digit, bit 2 for a unit the clean-up may change (a blank or a line
// break), and its signal score in bits 3 to 5 (1, 2 or 4 for an extractable unit).
const std::uint8_t* scan_table() {
  static const std::vector<std::uint8_t> table = [] {
    const CharFacts* facts = basic_plane_facts();
    std::vector<std::uint8_t> t(0x10000);
    for (size_t unit = 0; unit < t.size(); ++unit) {
      const CharFacts f = facts[unit];
      if (!f.extractable()) continue;
      t[unit] =
          static_cast<std::uint8_t>(1 | (f.alnum() ? 2 : 0) | (f.untouched() ? 0 : 4) | (f.signal << 3));
    }
    return t;
  }();
  return table.data();
}

// Whether a code unit is made of ASCII letters, digits or spaces, or of one of them and a NUL:
// how 8-bit text looks read as UTF-16 ("Mi" as 楍), or UTF-16 text read one byte out of step
// ("S\0i\0" as 匀椀). Few ideographs are made so.
bool ascii_unit(char32_t unit) {
  auto plain = [](char32_t b) {
    return b == 0x20 || (b >= 0x30 && b <= 0x39) || ((b | 0x20) >= 0x61 && (b | 0x20) <= 0x7A);
  };
  const char32_t high = unit >> 8;
  const char32_t low = unit & 0xFF;
  return unit < 0x10000 && plain(high) && (plain(low) || low == 0);
}

template <bool kLittle>
char16_t unit_at(const std::uint8_t* bytes, size_t i) {
  return static_cast<char16_t>(kLittle ? bytes[i] | (bytes[i + 1] << 8) : (bytes[i] << 8) | bytes[i + 1]);
}

// The meaningful UTF-16 runs of one byte order appended to out as UTF-8, each after an LF when
// out is not empty, and the score of what was appended. A run without blanks and line breaks is
// its own clean-up and is judged from sums taken while it is read; only the others go through
// the clean-up. Cleaned runs neither start nor end with white space, so the runs joined with LF
// need no further clean-up, and the joined text scores the sum of the runs and the LFs between.
struct Utf16Runs {
  std::string& out;
  std::int64_t score = 0;
  std::vector<size_t>* ends = nullptr;  // where each kept run ends in out, when asked

  void scan(std::string_view data, bool little_endian) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
    for (size_t alignment = 0; alignment < 2; ++alignment) {
      if (little_endian) {
        scan_alignment<true>(bytes, data.size(), alignment);
      } else {
        scan_alignment<false>(bytes, data.size(), alignment);
      }
    }
  }

 private:
  // The sums are taken without branching on the unit; the state stays in registers, and the run
  // is judged only when it ends.
  template <bool kLittle>
  void scan_alignment(const std::uint8_t* bytes, size_t size, size_t alignment) {
    const std::uint8_t* table = scan_table();
    size_t start = 0;
    size_t length = 0;
    unsigned traits = 0;  // the bits of the run's units, or-ed
    std::int64_t run_score = 0;
    for (size_t i = alignment; i + 1 < size; i += 2) {
      const unsigned unit = table[unit_at<kLittle>(bytes, i)];
      // NUL, controls, surrogates and the other unextractable units end the run.
      if (unit == 0) {
        if (length != 0) {
          end_run<kLittle>(bytes, start, length, traits, run_score);
          length = 0;
          traits = 0;
          run_score = 0;
        }
        continue;
      }
      start = length == 0 ? i : start;
      ++length;
      traits |= unit;
      run_score += unit >> 3;
    }
    if (length != 0) end_run<kLittle>(bytes, start, length, traits, run_score);
  }

  template <bool kLittle>
  void end_run(const std::uint8_t* bytes, size_t start, size_t length, unsigned traits,
               std::int64_t run_score) {
    // The clean-up never adds characters, so a single one can never make a run.
    if (length < 2) return;
    if (mostly_ascii_units<kLittle>(bytes, start, length)) return;
    if ((traits & 4) != 0) {
      keep_cleaned<kLittle>(bytes, start, length);
    } else if (run_score >= 4 && (traits & 2) != 0) {
      keep_whole<kLittle>(bytes, start, length, run_score);
    }
  }

  template <bool kLittle>
  void keep_whole(const std::uint8_t* bytes, size_t start, size_t length, std::int64_t run_score) {
    if (!out.empty()) {
      out += '\n';
      ++score;
    }
    // Room for the longest encoding first, then written through a pointer.
    const size_t at = out.size();
    out.resize(at + 3 * length);
    char* p = out.data() + at;
    for (size_t k = 0; k < length; ++k) p = put_utf8(p, unit_at<kLittle>(bytes, start + 2 * k));
    out.resize(static_cast<size_t>(p - out.data()));
    score += run_score;
    if (ends != nullptr) ends->push_back(out.size());
  }

  template <bool kLittle>
  void keep_cleaned(const std::uint8_t* bytes, size_t start, size_t length) {
    const CharFacts* facts = basic_plane_facts();
    const size_t mark = out.size();
    if (mark > 0) out += '\n';
    Utf8CleanSink sink(out);
    TextCleaner cleaner(sink);
    for (size_t k = 0; k < length; ++k) {
      const char16_t unit = unit_at<kLittle>(bytes, start + 2 * k);
      cleaner.push(unit, facts[unit]);
    }
    cleaner.finish();
    if (sink.length() >= 2 && sink.score() >= 4 && sink.has_alnum()) {
      score += sink.score() + (mark > 0 ? 1 : 0);
      if (ends != nullptr) ends->push_back(out.size());
    } else {
      out.resize(mark);
    }
  }

  // A run of more than half ASCII units is ASCII bytes out of step, no text of its own.
  template <bool kLittle>
  static bool mostly_ascii_units(const std::uint8_t* bytes, size_t start, size_t length) {
    size_t units = 0;
    for (size_t k = 0; k < length; ++k) units += ascii_unit(unit_at<kLittle>(bytes, start + 2 * k));
    return units * 2 > length;
  }

  static char* put_utf8(char* p, char16_t unit) {
    if (unit < 0x80) {
      *p++ = static_cast<char>(unit);
    } else if (unit < 0x800) {
      *p++ = static_cast<char>(0xC0 | (unit >> 6));
      *p++ = static_cast<char>(0x80 | (unit & 0x3F));
    } else {
      *p++ = static_cast<char>(0xE0 | (unit >> 12));
      *p++ = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
      *p++ = static_cast<char>(0x80 | (unit & 0x3F));
    }
    return p;
  }
};

// Whether the decoding's quality ratio reaches 0.72. It stops early once that is out of reach:
// even if every code point still to come were useful, the ratio would stay below 0.71, a margin
// that keeps the decision the same as the ratio's own.
bool quality_admits(WholeDecoding decoding, std::string_view data) {
  const CharFacts* facts = basic_plane_facts();
  const bool utf16 = decoding != WholeDecoding::Utf8 && decoding != WholeDecoding::Gb18030;
  QualityCount quality;
  std::size_t countdown = 0;
  std::size_t code_points = 0;
  std::size_t ascii_units = 0;
  const bool whole = decode_each(decoding, data, [&](char32_t cp, std::size_t bound) {
    quality.add(cp < 0x10000 ? facts[cp] : char_facts(cp));
    ++code_points;
    ascii_units += utf16 && ascii_unit(cp);
    if (++countdown < 4096) return true;
    countdown = 0;
    const auto best_useful = quality.useful + static_cast<std::int64_t>(bound);
    return best_useful * 100 >= 71 * (best_useful + quality.bad);
  });
  // A UTF-16 reading of text that is mostly ASCII bytes out of step is no candidate.
  return whole && quality.ratio() >= 0.72 && ascii_units * 2 <= code_points;
}

bool ascii_run_byte(unsigned char b) {
  return b == 0x09 || b == 0x0A || b == 0x0D || (b >= 0x20 && b <= 0x7E);
}

// The maximal runs of at least three such bytes, joined with LF, fed to the cleaner.
template <typename Cleaner>
bool push_ascii_runs(std::string_view data, Cleaner& cleaner) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  bool any = false;
  for (size_t i = 0; i < data.size();) {
    if (!ascii_run_byte(bytes[i])) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < data.size() && ascii_run_byte(bytes[end])) ++end;
    if (end - i >= 3) {
      if (any) cleaner.push(U'\n');
      any = true;
      for (size_t k = i; k < end; ++k) cleaner.push(bytes[k]);
    }
    i = end;
  }
  return any;
}

// The best candidate so far: the first of the highest score, which must be at least 4.
struct BestText {
  std::int64_t score = 3;
  std::string text;
  std::string scratch;  // the candidate being made; its buffer is reused

  template <typename Fill>
  void offer(Fill&& fill) {
    scratch.clear();
    Utf8CleanSink sink(scratch);
    TextCleaner cleaner(sink);
    if (!fill(cleaner)) return;
    cleaner.finish();
    if (sink.score() > score) {
      score = sink.score();
      text.swap(scratch);
    }
  }
};

}  // namespace

std::vector<std::string> extract_utf16_runs(std::string_view data, std::string_view byteorder) {
  std::string joined;
  std::vector<size_t> ends;
  Utf16Runs runs{joined, 0, &ends};
  runs.scan(data, byteorder == "little");
  std::vector<std::string> out;
  size_t begin = 0;
  for (size_t end : ends) {
    if (begin > 0) ++begin;  // the LF before the run
    out.push_back(joined.substr(begin, end - begin));
    begin = end;
  }
  return out;
}

std::vector<std::string> binary_text_values(std::string_view data) {
  BestText best;

  Utf16Runs runs{best.text};
  runs.scan(data, true);
  runs.scan(data, false);
  if (runs.score >= 4) {
    best.score = runs.score;
  } else {
    best.text.clear();
  }

  // A decoding is a candidate only when its quality ratio, taken as decoded, is at least 0.72;
  // it is made into text only then.
  auto offer_decoding = [&](WholeDecoding decoding) {
    if (!quality_admits(decoding, data)) return;
    best.offer([&](auto& cleaner) {
      decode_each(decoding, data, [&](char32_t cp, size_t) {
        cleaner.push(cp);
        return true;
      });
      return true;
    });
  };
  const bool marked = data.starts_with("\xFF\xFE") || data.starts_with("\xFE\xFF");
  for (WholeDecoding decoding : {WholeDecoding::Utf8, WholeDecoding::Gb18030, WholeDecoding::Utf16,
                                 WholeDecoding::Utf16Le, WholeDecoding::Utf16Be}) {
    // Without a mark "utf-16" reads as "utf-16-le" does, and an equal later candidate never wins.
    if (decoding == WholeDecoding::Utf16Le && !marked) continue;
    offer_decoding(decoding);
  }

  best.offer([&](auto& cleaner) { return push_ascii_runs(data, cleaner); });

  if (best.score < 4) return {};
  std::vector<std::string> filtered = filter_binary_import_tokens(best.text);
  if (!filtered.empty()) return filtered;
  return {std::move(best.text)};
}

std::vector<std::string> extract_binary_text_values(const std::filesystem::path& path, std::uint64_t limit) {
  return binary_text_values(read_import_file_bytes(path, limit));
}

}  // namespace textimport
