#include "textimport/binary_extract.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "textimport/char_table.h"
#include "textimport/text_cleaner.h"
#include "textimport/token_filter.h"
#include "textimport/whole_decodings.h"

namespace textimport {

namespace {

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

// What the scan asks of a code unit, one byte each: 0 for a unit that ends a run; else bit 0,
// bit 1 for a letter or digit, bit 2 for a unit the clean-up may change (a blank or a line
// break), its signal score in bits 3 to 5 (1, 2 or 4 for an extractable unit), and bit 6 for an
// ASCII unit.
constexpr unsigned kInRun = 1;
constexpr unsigned kAlnum = 2;
constexpr unsigned kTouched = 4;
constexpr unsigned kSignalShift = 3;
constexpr unsigned kAsciiShift = 6;

const std::uint8_t* scan_table() {
  static const std::vector<std::uint8_t> table = [] {
    const CharFacts* facts = basic_plane_facts();
    std::vector<std::uint8_t> t(0x10000);
    for (char32_t unit = 0; unit < t.size(); ++unit) {
      const CharFacts f = facts[unit];
      if (!f.extractable()) continue;
      t[unit] = static_cast<std::uint8_t>(kInRun | (f.alnum() ? kAlnum : 0) | (f.untouched() ? 0 : kTouched) |
                                          (f.signal << kSignalShift) | (ascii_unit(unit) << kAsciiShift));
    }
    return t;
  }();
  return table.data();
}

template <bool kLittle>
char16_t unit_at(const std::uint8_t* bytes, size_t i) {
  return static_cast<char16_t>(kLittle ? bytes[i] | (bytes[i + 1] << 8) : (bytes[i] << 8) | bytes[i + 1]);
}

// The first offset from at, in steps of eight, where the eight bytes are not all zero: binary
// files hold long zero-filled stretches, and these are passed over a word at a time.
size_t past_zeros(const std::uint8_t* bytes, size_t at, size_t size) {
  for (; at + 8 <= size; at += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes + at, 8);
    if (word != 0) break;
  }
  return at;
}

// The sums of a run taken while it is read.
struct RunSums {
  size_t start = 0;
  size_t length = 0;
  unsigned traits = 0;  // the bits of the run's units, or-ed
  std::int64_t score = 0;
  size_t ascii_units = 0;
};

// The meaningful UTF-16 runs of one byte order appended to out as UTF-8, each after an LF when
// out is not empty, and the score of what was appended. A run without blanks and line breaks is
// its own clean-up and is judged from its sums; only the others go through the clean-up. Cleaned
// runs neither start nor end with white space, so the runs joined with LF need no further
// clean-up, and the joined text scores the sum of the runs and the LFs between.
class Utf16Runs {
 public:
  // ends, when given, gets where each kept run ends in out_.
  explicit Utf16Runs(std::string& out, std::vector<size_t>* ends = nullptr) : out_(out), ends_(ends) {}

  std::int64_t score() const { return score_; }

  void scan(std::string_view data, bool little_endian) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
    used_ = out_.size();
    for (size_t alignment = 0; alignment < 2; ++alignment) {
      if (little_endian) {
        scan_alignment<true>(bytes, data.size(), alignment);
      } else {
        scan_alignment<false>(bytes, data.size(), alignment);
      }
    }
    out_.resize(used_);
  }

 private:
  // The sums are taken without branching on the unit; the state stays in registers, and the run
  // is judged only when it ends.
  template <bool kLittle>
  void scan_alignment(const std::uint8_t* bytes, size_t size, size_t alignment) {
    const std::uint8_t* table = scan_table();
    RunSums run;
    for (size_t i = alignment; i + 1 < size; i += 2) {
      const unsigned unit = table[unit_at<kLittle>(bytes, i)];
      // NUL, controls, surrogates and the other unextractable units end the run. The clean-up
      // never adds characters, so a single one can never make a run.
      if (unit == 0) {
        if (run.length >= 2) end_run<kLittle>(bytes, run);
        run = RunSums();
        // The zero units that follow change nothing.
        const size_t past = past_zeros(bytes, i, size);
        if (past > i) i = past - 2;
        continue;
      }
      run.start = run.length == 0 ? i : run.start;
      ++run.length;
      run.traits |= unit;
      run.score += (unit >> kSignalShift) & 7;
      run.ascii_units += unit >> kAsciiShift;
    }
    if (run.length >= 2) end_run<kLittle>(bytes, run);
  }

  template <bool kLittle>
  void end_run(const std::uint8_t* bytes, const RunSums& run) {
    // A run of more than half ASCII units is ASCII bytes out of step, no text of its own.
    if (run.ascii_units * 2 > run.length) return;
    if ((run.traits & kTouched) != 0) {
      keep_cleaned<kLittle>(bytes, run);
    } else if (run.score >= 4 && (run.traits & kAlnum) != 0) {
      keep_whole<kLittle>(bytes, run);
    }
  }

  // out_ is resized a step ahead of what is used, so that a run is written through a pointer;
  // its capacity grows as a string's does.
  char* room(size_t n) {
    constexpr size_t kStep = size_t{1} << 16;
    if (out_.size() - used_ < n) out_.resize(used_ + n + kStep);
    return out_.data() + used_;
  }

  template <bool kLittle>
  void keep_whole(const std::uint8_t* bytes, const RunSums& run) {
    char* const begin = room(1 + 3 * run.length);
    char* p = begin;
    if (used_ > 0) {
      *p++ = '\n';
      ++score_;
    }
    for (size_t k = 0; k < run.length; ++k) p = put_utf8(p, unit_at<kLittle>(bytes, run.start + 2 * k));
    used_ += static_cast<size_t>(p - begin);
    score_ += run.score;
    if (ends_ != nullptr) ends_->push_back(used_);
  }

  template <bool kLittle>
  void keep_cleaned(const std::uint8_t* bytes, const RunSums& run) {
    const CharFacts* facts = basic_plane_facts();
    cleaned_.clear();
    Utf8CleanSink sink(cleaned_);
    TextCleaner cleaner(sink);
    for (size_t k = 0; k < run.length; ++k) {
      const char16_t unit = unit_at<kLittle>(bytes, run.start + 2 * k);
      cleaner.push(unit, facts[unit]);
    }
    cleaner.finish();
    if (sink.length() < 2 || sink.score() < 4 || !sink.has_alnum()) return;
    char* p = room(1 + cleaned_.size());
    if (used_ > 0) {
      *p++ = '\n';
      ++used_;
      ++score_;
    }
    std::copy(cleaned_.begin(), cleaned_.end(), p);
    used_ += cleaned_.size();
    score_ += sink.score();
    if (ends_ != nullptr) ends_->push_back(used_);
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

  std::string& out_;
  std::vector<size_t>* ends_;
  std::int64_t score_ = 0;
  size_t used_ = 0;      // how much of out_ holds text
  std::string cleaned_;  // a run through the clean-up; its buffer is reused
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

// TAB, LF, CR and the printable ASCII characters make the ASCII runs.
const std::array<std::uint8_t, 256> kAsciiRunBytes = [] {
  std::array<std::uint8_t, 256> bytes{};
  for (unsigned b = 0x20; b <= 0x7E; ++b) bytes[b] = 1;
  bytes['\t'] = bytes['\n'] = bytes['\r'] = 1;
  return bytes;
}();

// The maximal runs of at least three such bytes, joined with LF, fed to the cleaner. In binary
// data whether a byte is one of them is a coin toss, so the length of the run is counted with a
// product, and the only branch is the end of a run long enough.
template <typename Cleaner>
bool push_ascii_runs(std::string_view data, Cleaner& cleaner) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
  bool any = false;
  auto push_run = [&](size_t end, size_t length) {
    if (any) cleaner.push(U'\n');
    any = true;
    for (size_t k = end - length; k < end; ++k) cleaner.push(bytes[k]);
  };
  size_t length = 0;  // of the run before i
  for (size_t i = 0; i < data.size(); ++i) {
    const size_t in = kAsciiRunBytes[bytes[i]];
    if (length * (1 - in) >= 3) push_run(i, length);
    length = (length + 1) * in;
  }
  if (length >= 3) push_run(data.size(), length);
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
  joined.reserve(data.size());  // room for most files, which avoids the first copies
  Utf16Runs runs(joined, &ends);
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

  // The runs of both byte orders are often longer than the bytes (three UTF-8 bytes for the two
  // of an ideograph, four readings of each unit); room for twice as many avoids most copies.
  best.text.reserve(2 * data.size());
  Utf16Runs runs(best.text);
  runs.scan(data, true);
  runs.scan(data, false);
  if (runs.score() >= 4) {
    best.score = runs.score();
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
