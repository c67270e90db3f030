#include "textimport/decoding.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucsdet.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>

#include "config/errors.h"
#include "textimport/import_limits.h"

namespace textimport {

namespace {

struct ConverterCloser {
  void operator()(UConverter* cnv) const { ucnv_close(cnv); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

struct DetectorCloser {
  void operator()(UCharsetDetector* detector) const { ucsdet_close(detector); }
};

// Counts each illegal, unassigned or truncated sequence, then lets ICU put U+FFFD in its place.
void count_and_substitute(const void* context, UConverterToUnicodeArgs* args, const char* code_units,
                          int32_t length, UConverterCallbackReason reason, UErrorCode* status) {
  if (reason == UCNV_ILLEGAL || reason == UCNV_UNASSIGNED || reason == UCNV_IRREGULAR) {
    ++*static_cast<size_t*>(const_cast<void*>(context));
  }
  UCNV_TO_U_CALLBACK_SUBSTITUTE(nullptr, args, code_units, length, reason, status);
}

// Runs the named ICU converter over the bytes. Without bad, it stops at the first illegal,
// unassigned or truncated sequence; with it, each such sequence becomes U+FFFD and is counted.
// With out null only checks the bytes. Returns the ICU status.
UErrorCode convert(const char* name, std::string_view bytes, std::u16string* out, size_t* bad = nullptr) {
  UErrorCode status = U_ZERO_ERROR;
  Converter cnv(ucnv_open(name, &status));
  if (U_FAILURE(status)) return status;
  if (bad != nullptr) {
    ucnv_setToUCallBack(cnv.get(), count_and_substitute, bad, nullptr, nullptr, &status);
  } else {
    ucnv_setToUCallBack(cnv.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  }
  if (U_FAILURE(status)) return status;

  const char* source = bytes.data();
  const char* source_end = source + bytes.size();
  std::u16string chunk(1 << 16, u'\0');
  UChar* chunk_begin = reinterpret_cast<UChar*>(chunk.data());
  do {
    status = U_ZERO_ERROR;
    UChar* target = chunk_begin;
    ucnv_toUnicode(cnv.get(), &target, chunk_begin + chunk.size(), &source, source_end, nullptr, true,
                   &status);
    if (out != nullptr) out->append(chunk.data(), static_cast<size_t>(target - chunk_begin));
  } while (status == U_BUFFER_OVERFLOW_ERROR);
  return status;
}

std::optional<std::string> to_utf8(const std::u16string& units) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  auto src = reinterpret_cast<const UChar*>(units.data());
  auto count = static_cast<int32_t>(units.size());
  u_strToUTF8(nullptr, 0, &length, src, count, &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::nullopt;
  std::string out(static_cast<size_t>(length), '\0');
  status = U_ZERO_ERROR;
  u_strToUTF8(out.data(), length, nullptr, src, count, &status);
  if (U_FAILURE(status)) return std::nullopt;
  return out;
}

// A strict decoding into UTF-8; nullopt when the bytes are not valid in it, or when what they
// give is no text (see looks_like_text).
std::optional<std::string> decode_with(const char* name, std::string_view bytes) {
  std::u16string units;
  units.reserve(bytes.size());
  if (U_FAILURE(convert(name, bytes, &units))) return std::nullopt;
  std::optional<std::string> text = to_utf8(units);
  if (text && !looks_like_text(*text)) return std::nullopt;
  return text;
}

// A decoding with U+FFFD for each bad sequence, and how many there were.
std::optional<std::string> decode_replacing(const char* name, std::string_view bytes, size_t& bad) {
  std::u16string units;
  units.reserve(bytes.size());
  bad = 0;
  if (U_FAILURE(convert(name, bytes, &units, &bad))) return std::nullopt;
  return to_utf8(units);
}

std::string normalize_line_ends(std::string text) {
  size_t w = 0;
  for (size_t r = 0; r < text.size(); ++r) {
    if (text[r] == '\r') {
      text[w++] = '\n';
      if (r + 1 < text.size() && text[r + 1] == '\n') ++r;
    } else {
      text[w++] = text[r];
    }
  }
  text.resize(w);
  return text;
}

// A byte-order mark decides the encoding whatever follows: bad sequences after it become U+FFFD.
std::optional<std::string> decode_by_mark(std::string_view bytes) {
  struct Mark {
    std::string_view bytes;
    const char* encoding;
  };
  // The UTF-32 marks first: FF FE 00 00 also starts a UTF-16LE text whose first character is NUL.
  static const Mark kMarks[] = {{std::string_view("\xFF\xFE\x00\x00", 4), "UTF-32LE"},
                                {std::string_view("\x00\x00\xFE\xFF", 4), "UTF-32BE"},
                                {"\xFF\xFE", "UTF-16LE"},
                                {"\xFE\xFF", "UTF-16BE"}};
  for (const Mark& mark : kMarks) {
    if (!bytes.starts_with(mark.bytes)) continue;
    std::string_view rest = bytes.substr(mark.bytes.size());
    const bool utf32 = mark.bytes.size() == 4;
    // A UTF-32 mark on bytes that are no UTF-32 text is a UTF-16LE mark and a NUL.
    if (utf32 && (rest.size() % 4 != 0 || !decode_with(mark.encoding, rest))) continue;
    size_t bad = 0;
    return decode_replacing(mark.encoding, rest, bad);
  }
  return std::nullopt;
}

// UTF-32 and UTF-16 without a byte-order mark, told by where their NUL bytes stand. UTF-32 holds
// a NUL in the top byte of every unit; UTF-16 text with Latin letters, digits or line breaks
// (at least one character in sixteen) holds a NUL in the high byte of those units, on one side
// only.
const char* encoding_by_nuls(std::string_view bytes) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  if (n >= 4 && n % 4 == 0) {
    bool le = true;
    bool be = true;
    for (size_t i = 0; i < n && (le || be); i += 4) {
      le = le && b[i + 3] == 0 && b[i + 2] <= 0x10;
      be = be && b[i] == 0 && b[i + 1] <= 0x10;
    }
    if (le) return "UTF-32LE";
    if (be) return "UTF-32BE";
  }
  if (n < 2 || n % 2 != 0) return nullptr;
  size_t high_nul = 0;  // units whose second byte alone is NUL
  size_t low_nul = 0;   // units whose first byte alone is NUL
  for (size_t i = 0; i < n; i += 2) {
    if ((b[i] == 0) == (b[i + 1] == 0)) continue;
    ++(b[i + 1] == 0 ? high_nul : low_nul);
  }
  const size_t units = n / 2;
  auto one_sided = [&](size_t side, size_t other) { return side * 16 >= units && other * 16 <= side; };
  if (one_sided(high_nul, low_nul)) return "UTF-16LE";
  if (one_sided(low_nul, high_nul)) return "UTF-16BE";
  return nullptr;
}

// Big5, Shift-JIS and EUC-KR are mostly valid GB18030 as well; only ICU's detector tells them
// apart, by the frequencies of their common characters. Its answer is taken only when it is
// sure and one of these is its first choice.
const char* encoding_by_detector(std::string_view bytes) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UCharsetDetector, DetectorCloser> detector(ucsdet_open(&status));
  if (U_FAILURE(status)) return nullptr;
  // The start of a long file is enough to tell.
  constexpr size_t kSample = size_t{1} << 20;
  ucsdet_setText(detector.get(), bytes.data(), static_cast<int32_t>(std::min(bytes.size(), kSample)),
                 &status);
  const UCharsetMatch* match = ucsdet_detect(detector.get(), &status);
  if (U_FAILURE(status) || match == nullptr) return nullptr;
  const int32_t confidence = ucsdet_getConfidence(match, &status);
  const char* name = ucsdet_getName(match, &status);
  if (U_FAILURE(status) || confidence < 50) return nullptr;
  for (const char* candidate : {"Big5", "Shift_JIS", "EUC-KR"}) {
    if (std::string_view(name) == candidate) return candidate;
  }
  return nullptr;
}

std::optional<std::string> decode_in_turn(std::string_view bytes) {
  if (auto text = decode_by_mark(bytes)) return text;
  if (const char* encoding = encoding_by_nuls(bytes)) {
    if (auto text = decode_with(encoding, bytes)) return text;
  }

  // UTF-8 with and without the byte-order mark: valid input is its own UTF-8 text.
  std::string_view utf8 = bytes;
  if (utf8.starts_with("\xEF\xBB\xBF")) utf8.remove_prefix(3);
  if (U_SUCCESS(convert("UTF-8", utf8, nullptr))) return std::string(utf8);

  if (const char* encoding = encoding_by_detector(bytes)) {
    if (auto text = decode_with(encoding, bytes)) return text;
  }
  if (auto text = decode_with("GB18030", bytes)) return text;
  // Without a mark, UTF-16 is read little-endian.
  if (auto text = decode_with("UTF-16LE", bytes)) return text;

  // A Chinese text with a stray bad byte (a file cut short, one damaged character) stays Chinese:
  // up to one bad sequence in a thousand bytes becomes U+FFFD.
  size_t bad = 0;
  if (auto text = decode_replacing("GB18030", bytes, bad)) {
    if (bad * 1000 <= bytes.size() && looks_like_text(*text)) return text;
  }
  std::u16string units;
  if (U_FAILURE(convert("ISO-8859-1", bytes, &units))) return std::nullopt;
  return to_utf8(units);
}

}  // namespace

bool looks_like_text(std::string_view utf8) {
  auto data = reinterpret_cast<const std::uint8_t*>(utf8.data());
  auto size = static_cast<std::int32_t>(utf8.size());
  size_t count = 0;
  size_t unreadable = 0;
  for (std::int32_t i = 0; i < size;) {
    UChar32 c = 0;
    U8_NEXT(data, i, size, c);
    ++count;
    const bool control = (c < 0x20 && (c < 0x09 || c > 0x0D)) || (c >= 0x7F && c <= 0x9F);
    const bool private_use = (c >= 0xE000 && c <= 0xF8FF) || c >= 0xF0000;
    if (c < 0 || c == 0xFFFD || control || private_use) ++unreadable;
  }
  return unreadable * 5 <= count;
}

std::string read_file_bytes(const std::filesystem::path& path) {
  // The same reader as the import's, with no size cap.
  return read_import_file_bytes(path, std::numeric_limits<std::uint64_t>::max());
}

std::string decode_text_with_fallback(std::string_view bytes) {
  std::optional<std::string> text = decode_in_turn(bytes);
  // Latin-1 takes every byte; this is reached only when ICU itself fails.
  if (!text) throw ValidationError("无法识别文本编码");
  return normalize_line_ends(std::move(*text));
}

void refuse_unless_text(std::string_view text, const std::filesystem::path& path) {
  if (looks_like_text(text)) return;
  const std::u8string name = path.u8string();
  throw ValidationError("文件内容不是文本，无法导入：" +
                        std::string(reinterpret_cast<const char*>(name.data()), name.size()));
}

std::string read_text_with_fallback(const std::filesystem::path& path) {
  std::string text = decode_text_with_fallback(read_file_bytes(path));
  refuse_unless_text(text, path);
  return text;
}

}  // namespace textimport
