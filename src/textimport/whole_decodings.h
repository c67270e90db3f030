// The five whole-file decodings of the binary road, with replacement: an invalid or incomplete
// sequence becomes U+FFFD and the decoding goes on. They hand on code points one by one instead
// of making a decoded copy of the file. UTF-8 goes through ICU's U8_NEXT, which groups invalid
// bytes as ICU's converter does; UTF-16 is read unit by unit, as the converter reads it; GB18030
// goes through ICU's converter in chunks.
#pragma once

#include <unicode/ucnv.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace textimport {

enum class WholeDecoding { Utf8, Gb18030, Utf16, Utf16Le, Utf16Be };

namespace decoding_detail {

// fn(code point, bound) returns whether to go on; bound is at least the number of code points
// still to come.
template <typename Fn>
bool utf8_each(std::string_view bytes, Fn& fn) {
  auto data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  auto size = static_cast<std::int32_t>(bytes.size());
  for (std::int32_t i = 0; i < size;) {
    UChar32 c = 0;
    U8_NEXT(data, i, size, c);
    if (!fn(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c), static_cast<std::size_t>(size - i))) return false;
  }
  return true;
}

// An unpaired surrogate is replaced; so is a byte left over at the end, together with a lead
// surrogate just before it.
template <typename Fn>
bool utf16_each(std::string_view bytes, bool little_endian, Fn& fn) {
  auto data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const std::size_t size = bytes.size();
  auto unit_at = [&](std::size_t i) -> char16_t {
    return static_cast<char16_t>(little_endian ? data[i] | (data[i + 1] << 8) : (data[i] << 8) | data[i + 1]);
  };
  std::size_t i = 0;
  while (i + 1 < size) {
    const char16_t unit = unit_at(i);
    i += 2;
    char32_t cp = unit;
    if (U16_IS_LEAD(unit)) {
      if (i + 1 < size && U16_IS_TRAIL(unit_at(i))) {
        cp = U16_GET_SUPPLEMENTARY(unit, unit_at(i));
        i += 2;
      } else {
        cp = U'\uFFFD';
        if (i + 1 == size) i = size;  // the lead and the odd byte after it make one sequence
      }
    } else if (U16_IS_TRAIL(unit)) {
      cp = U'\uFFFD';
    }
    // Each code point still to come takes two bytes, but a last odd one.
    if (!fn(cp, (size - i + 1) / 2)) return false;
  }
  if (i < size) return fn(U'\uFFFD', 0);
  return true;
}

struct ConverterCloser {
  void operator()(UConverter* cnv) const { ucnv_close(cnv); }
};

template <typename Fn>
bool converter_each(const char* name, std::string_view bytes, Fn& fn) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, ConverterCloser> cnv(ucnv_open(name, &status));
  if (U_FAILURE(status))
    throw std::runtime_error(std::string("ICU converter ") + name + ": " + u_errorName(status));
  constexpr std::size_t kChunk = 1 << 14;
  std::array<UChar, kChunk> buffer;
  const char* source = bytes.data();
  const char* const source_end = source + bytes.size();
  UChar carried = 0;  // a lead surrogate whose trail comes with the next chunk
  for (;;) {
    UChar* const begin = buffer.data();
    UChar* target = begin;
    if (carried != 0) {
      *target++ = carried;
      carried = 0;
    }
    status = U_ZERO_ERROR;
    ucnv_toUnicode(cnv.get(), &target, begin + kChunk, &source, source_end, nullptr, true, &status);
    const bool more = status == U_BUFFER_OVERFLOW_ERROR;
    if (!more && U_FAILURE(status))
      throw std::runtime_error(std::string("ICU decoding ") + name + ": " + u_errorName(status));
    // Every code point still to come takes a byte, a unit of this chunk or one of the few bytes
    // the converter holds back.
    const auto bytes_left = static_cast<std::size_t>(source_end - source) + 4;
    for (const UChar* p = begin; p < target;) {
      const UChar unit = *p++;
      char32_t cp = unit;
      if (U16_IS_SURROGATE(unit)) {
        if (U16_IS_SURROGATE_LEAD(unit) && p < target && U16_IS_TRAIL(*p)) {
          cp = U16_GET_SUPPLEMENTARY(unit, *p);
          ++p;
        } else if (U16_IS_SURROGATE_LEAD(unit) && p == target && more) {
          carried = unit;
          break;
        } else {
          cp = U'\uFFFD';  // the converter gives no lone surrogate; replaced as a pivot would
        }
      }
      if (!fn(cp, bytes_left + static_cast<std::size_t>(target - p))) return false;
    }
    if (!more) return true;
  }
}

}  // namespace decoding_detail

// Calls fn(code point, bound) for each code point of the decoding while it returns true; bound
// is never less than the number of code points still to come. Returns whether it reached the end.
// "Utf16" takes its byte order from a leading mark and drops it, little-endian without one;
// "Utf16Le" and "Utf16Be" keep a leading mark as U+FEFF, and so does "Utf8".
template <typename Fn>
bool decode_each(WholeDecoding decoding, std::string_view bytes, Fn&& fn) {
  switch (decoding) {
    case WholeDecoding::Utf8:
      return decoding_detail::utf8_each(bytes, fn);
    case WholeDecoding::Gb18030:
      return decoding_detail::converter_each("GB18030", bytes, fn);
    case WholeDecoding::Utf16:
      if (bytes.starts_with("\xFE\xFF")) return decoding_detail::utf16_each(bytes.substr(2), false, fn);
      if (bytes.starts_with("\xFF\xFE")) bytes.remove_prefix(2);
      return decoding_detail::utf16_each(bytes, true, fn);
    case WholeDecoding::Utf16Le:
      return decoding_detail::utf16_each(bytes, true, fn);
    case WholeDecoding::Utf16Be:
      return decoding_detail::utf16_each(bytes, false, fn);
  }
  return true;
}

}  // namespace textimport
