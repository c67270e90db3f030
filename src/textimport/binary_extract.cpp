#include "textimport/binary_extract.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <unicode/utf16.h>

#include <array>
#include <memory>
#include <stdexcept>
#include <utility>

#include "textimport/char_table.h"
#include "textimport/text_cleaner.h"
#include "textimport/token_filter.h"

namespace textimport {

namespace {

// The meaningful UTF-16 runs of one byte order appended to out, each after an LF when out is not
// empty, and the score of what was appended; each run is cleaned as its code units arrive.
// Cleaned runs neither start nor end with white space, so the runs joined with LF need no
// further clean-up, and the joined text scores the sum of the runs and the LFs between them.
struct Utf16Runs {
  std::string& out;
  std::int64_t score = 0;
  std::vector<size_t>* ends = nullptr;  // where each kept run ends in out, when asked

  void scan(std::string_view data, bool little_endian) {
    const CharFacts* facts = basic_plane_facts();
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    for (size_t alignment = 0; alignment < 2; ++alignment) {
      Run run(*this);
      for (size_t i = alignment; i + 1 < data.size(); i += 2) {
        const auto unit = static_cast<char16_t>(little_endian ? bytes[i] | (bytes[i + 1] << 8)
                                                              : (bytes[i] << 8) | bytes[i + 1]);
        const CharFacts f = facts[unit];
        // NUL, controls, surrogates and the other unextractable units end the run.
        if (f.extractable()) {
          run.push(unit, f);
        } else {
          run.flush();
        }
      }
      run.flush();
    }
  }

 private:
  // The run being read: its cleaned text stands at the end of out until it is judged.
  class Run {
   public:
    explicit Run(Utf16Runs& runs) : runs_(runs) {}
    void push(char32_t cp, CharFacts facts) {
      if (!active_) start();
      cleaner_.push(cp, facts);
    }
    void flush() {
      if (!active_) return;
      active_ = false;
      cleaner_.finish();
      if (sink_.length() >= 2 && sink_.score() >= 4 && sink_.has_alnum()) {
        runs_.score += sink_.score() + (mark_ > 0 ? 1 : 0);
        if (runs_.ends != nullptr) runs_.ends->push_back(runs_.out.size());
      } else {
        runs_.out.resize(mark_);
      }
    }

   private:
    void start() {
      active_ = true;
      mark_ = runs_.out.size();
      if (mark_ > 0) runs_.out += '\n';
      sink_.restart();
      cleaner_.reset();
    }

    Utf16Runs& runs_;
    bool active_ = false;
    size_t mark_ = 0;
    Utf8CleanSink sink_{runs_.out};
    TextCleaner<Utf8CleanSink> cleaner_{sink_};
  };
};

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

// One whole-file decoding with replacement: invalid and incomplete sequences become U+FFFD (ICU's
// default callback) and the decoding goes on. The code points are handed on chunk by chunk, so
// that no decoded copy of the whole file is made.
struct Decoding {
  const char* name;
  std::string_view bytes;

  template <typename Fn>
  void each_code_point(Fn&& fn) const {
    Converter cnv = open_converter(name);
    constexpr size_t kChunk = 1 << 14;
    std::array<UChar, kChunk> buffer;
    const char* source = bytes.data();
    const char* const source_end = source + bytes.size();
    UChar carried = 0;  // a lead surrogate whose trail comes with the next chunk
    for (;;) {
      UChar* const begin = buffer.data();
      UChar* target = begin;
      if (carried != 0) *target++ = std::exchange(carried, 0);
      UErrorCode status = U_ZERO_ERROR;
      ucnv_toUnicode(cnv.get(), &target, begin + kChunk, &source, source_end, nullptr, true, &status);
      const bool more = status == U_BUFFER_OVERFLOW_ERROR;
      if (!more && U_FAILURE(status))
        throw std::runtime_error(std::string("ICU decoding ") + name + ": " + u_errorName(status));
      for (const UChar* p = begin; p < target;) {
        const UChar unit = *p++;
        if (!U16_IS_SURROGATE(unit)) {
          fn(static_cast<char32_t>(unit));
        } else if (U16_IS_SURROGATE_LEAD(unit) && p < target && U16_IS_TRAIL(*p)) {
          fn(static_cast<char32_t>(U16_GET_SUPPLEMENTARY(unit, *p)));
          ++p;
        } else if (U16_IS_SURROGATE_LEAD(unit) && p == target && more) {
          carried = unit;
        } else {
          // A lone surrogate, which the pivot to code points replaced.
          fn(U'\uFFFD');
        }
      }
      if (!more) return;
    }
  }
};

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
  auto offer_decoding = [&](const Decoding& decoding) {
    QualityCount quality;
    const CharFacts* facts = basic_plane_facts();
    decoding.each_code_point([&](char32_t cp) { quality.add(cp < 0x10000 ? facts[cp] : char_facts(cp)); });
    if (quality.ratio() < 0.72) return;
    best.offer([&](auto& cleaner) {
      decoding.each_code_point([&](char32_t cp) { cleaner.push(cp); });
      return true;
    });
  };
  offer_decoding({"UTF-8", data});
  offer_decoding({"GB18030", data});
  // Plain UTF-16: a leading mark chooses the order and goes; little-endian without one.
  if (data.starts_with("\xFF\xFE")) {
    offer_decoding({"UTF-16LE", data.substr(2)});
  } else if (data.starts_with("\xFE\xFF")) {
    offer_decoding({"UTF-16BE", data.substr(2)});
  } else {
    offer_decoding({"UTF-16LE", data});
  }
  offer_decoding({"UTF-16LE", data});
  offer_decoding({"UTF-16BE", data});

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
