#include "textimport/decoding.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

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

// Runs the named ICU converter over the bytes, stopping at the first illegal, unassigned or
// truncated sequence. With out null only checks the bytes. Returns the ICU status.
UErrorCode convert_strict(const char* name, std::string_view bytes, std::u16string* out) {
  UErrorCode status = U_ZERO_ERROR;
  Converter cnv(ucnv_open(name, &status));
  if (U_FAILURE(status)) return status;
  ucnv_setToUCallBack(cnv.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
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

// Decodes through a converter into UTF-8; nullopt when the bytes are not valid in it.
std::optional<std::string> decode_with(const char* name, std::string_view bytes, UErrorCode& status) {
  std::u16string units;
  units.reserve(bytes.size());
  status = convert_strict(name, bytes, &units);
  if (U_FAILURE(status)) return std::nullopt;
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

std::optional<std::string> decode_strictly(std::string_view bytes, UErrorCode& status) {
  // UTF-8 with and without the byte-order mark: valid input is its own UTF-8 text.
  std::string_view utf8 = bytes;
  if (utf8.starts_with("\xEF\xBB\xBF")) utf8.remove_prefix(3);
  status = convert_strict("UTF-8", utf8, nullptr);
  if (U_SUCCESS(status)) return std::string(utf8);

  if (auto text = decode_with("GB18030", bytes, status)) return text;

  // ICU's plain UTF-16 would read a file without a mark as big-endian; here it is little-endian.
  std::string_view utf16 = bytes;
  const char* order = "UTF-16LE";
  if (utf16.starts_with("\xFF\xFE")) {
    utf16.remove_prefix(2);
  } else if (utf16.starts_with("\xFE\xFF")) {
    utf16.remove_prefix(2);
    order = "UTF-16BE";
  }
  if (auto text = decode_with(order, utf16, status)) return text;

  return decode_with("ISO-8859-1", bytes, status);
}

}  // namespace

std::string read_file_bytes(const std::filesystem::path& path) {
  // The same reader as the import's, with no size cap.
  return read_import_file_bytes(path, std::numeric_limits<std::uint64_t>::max());
}

std::string decode_text_with_fallback(std::string_view bytes) {
  UErrorCode status = U_ZERO_ERROR;
  std::optional<std::string> text = decode_strictly(bytes, status);
  // Latin-1 takes every byte; this is reached only when ICU itself fails.
  if (!text) throw ValidationError(std::string("无法识别文本编码：") + u_errorName(status));
  return normalize_line_ends(std::move(*text));
}

std::string read_text_with_fallback(const std::filesystem::path& path) {
  return decode_text_with_fallback(read_file_bytes(path));
}

}  // namespace textimport
