/*
 * Decodes UTF-8 one code point at a time with ICU and builds counting, white-space tests, trimming
 * and case mapping on top. Forward scans go through next_cp, which turns ill-formed bytes into
 * U+FFFD, and append_utf8 encodes the result again, so a text that was decoded and rebuilt is
 * valid UTF-8. Trimming a UTF-8 text instead cuts the original bytes at the offsets from
 * trimmed_span, so ill-formed bytes between the ends survive it. No state is kept between calls.
 */
#include "config/text.h"

#include <unicode/ustring.h>
#include <unicode/utf8.h>

namespace text {

bool is_space(char32_t cp) {
  if (cp >= 0x09 && cp <= 0x0D) return true;
  if (cp >= 0x1C && cp <= 0x20) return true;
  switch (cp) {
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return cp >= 0x2000 && cp <= 0x200A;
  }
}

// Surrogates and values above U+10FFFF have no UTF-8 form and are written as U+FFFD. The lead byte
// takes the top bits and each following byte six more: U+20AC gives E2 82 AC.
void append_utf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

namespace {

// Decodes one code point at i (advancing i); invalid sequences give U+FFFD.
char32_t next_cp(std::string_view s, size_t& i) {
  UChar32 c = 0;
  int32_t index = static_cast<int32_t>(i);
  // Moves index past the sequence even when it is ill-formed, so loops over next_cp come to an
  // end. A negative c marks the ill-formed case. Offsets are 32-bit here.
  U8_NEXT(reinterpret_cast<const uint8_t*>(s.data()), index, static_cast<int32_t>(s.size()), c);
  i = static_cast<size_t>(index);
  return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

std::u16string to_u16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    char32_t cp = next_cp(utf8, i);
    if (cp >= 0x10000) {
      // A code point beyond the 16-bit range becomes a surrogate pair: U+1F600 less 0x10000 is
      // 0xF600, which gives D83D and DE00.
      out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string from_u16(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    // A high surrogate counts as a pair only with a low one right behind it. A lone surrogate
    // passes through unchanged and append_utf8 turns it into U+FFFD.
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    append_utf8(out, cp);
  }
  return out;
}

using CaseFn = int32_t (*)(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*);

std::string map_case(std::string_view utf8, CaseFn fn) {
  std::u16string source = to_u16(utf8);
  // Mapping can lengthen a text, as upper-casing "ß" to "SS" does, so a little room is added to
  // spare most texts a second call.
  std::u16string dest(source.size() + 8, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  auto src = reinterpret_cast<const UChar*>(source.data());
  int32_t n = fn(reinterpret_cast<UChar*>(dest.data()), static_cast<int32_t>(dest.size()), src,
                 static_cast<int32_t>(source.size()), "", &status);
  // On overflow ICU returns the length it needs, so the second call gets exactly that. The status
  // must be reset first, because ICU functions do nothing when handed a failure.
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    dest.assign(static_cast<size_t>(n), u'\0');
    status = U_ZERO_ERROR;
    n = fn(reinterpret_cast<UChar*>(dest.data()), n, src, static_cast<int32_t>(source.size()), "", &status);
  }
  if (U_FAILURE(status)) return std::string(utf8);
  dest.resize(static_cast<size_t>(n));
  return from_u16(dest);
}

}  // namespace

std::u32string to_u32(std::string_view utf8) {
  std::u32string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) out += next_cp(utf8, i);
  return out;
}

std::string to_utf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t cp : text) append_utf8(out, cp);
  return out;
}

size_t length(std::string_view utf8) {
  size_t n = 0;
  for (size_t i = 0; i < utf8.size(); ++n) next_cp(utf8, i);
  return n;
}

namespace {
// Byte offsets of the first and one-past-last non-space code points. Only the white space at
// both ends is decoded, so trimming a text of megabytes looks at a few bytes.
std::pair<size_t, size_t> trimmed_span(std::string_view s) {
  size_t begin = 0;
  while (begin < s.size()) {
    size_t next = begin;
    if (!is_space(next_cp(s, next))) break;
    begin = next;
  }
  // A blank text gives an empty span at 0, which callers recognise by equal offsets.
  if (begin == s.size()) return {0, 0};
  const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
  auto end = static_cast<int32_t>(s.size());
  while (static_cast<size_t>(end) > begin) {
    int32_t before = end;
    UChar32 c = 0;
    // Reads backwards but not past begin. An ill-formed byte is no white space and ends the
    // trimming.
    U8_PREV(bytes, static_cast<int32_t>(begin), before, c);
    if (c < 0 || !is_space(static_cast<char32_t>(c))) break;
    end = before;
  }
  return {begin, static_cast<size_t>(end)};
}
}  // namespace

std::string trim(std::string_view utf8) {
  auto [b, e] = trimmed_span(utf8);
  return std::string(utf8.substr(b, e - b));
}

std::string trim_left(std::string_view utf8) {
  auto [b, e] = trimmed_span(utf8);
  // Without this test a blank text would come back whole, since its span starts at 0.
  if (b == e) return {};
  return std::string(utf8.substr(b));
}

std::string trim_right(std::string_view utf8) {
  auto [b, e] = trimmed_span(utf8);
  if (b == e) return {};
  return std::string(utf8.substr(0, e));
}

std::u32string trim(std::u32string_view t) {
  size_t b = 0;
  size_t e = t.size();
  while (b < e && is_space(t[b])) ++b;
  while (e > b && is_space(t[e - 1])) --e;
  return std::u32string(t.substr(b, e - b));
}

bool is_blank(std::string_view utf8) {
  auto [b, e] = trimmed_span(utf8);
  return b == e;
}

bool contains_space(std::string_view utf8) {
  for (size_t i = 0; i < utf8.size();) {
    if (is_space(next_cp(utf8, i))) return true;
  }
  return false;
}

std::string to_lower(std::string_view utf8) {
  // Pure ASCII skips the UTF-16 round trip; the root-locale mapping changes just A to Z there, so
  // both ways agree.
  bool ascii = true;
  for (char c : utf8) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) {
    std::string out(utf8);
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  }
  return map_case(utf8, &u_strToLower);
}

std::string to_upper(std::string_view utf8) {
  return map_case(utf8, &u_strToUpper);
}

}  // namespace text
