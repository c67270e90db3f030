/*
 * Turns code page bytes into code points through one ICU converter, which holds an unfinished
 * character between calls. Both feeds and flush run through convert, but flush alone tells ICU
 * that the input has ended, and it then resets the converter so that the decoder can take a new
 * stream.
 */
#include "textimport/code_page.h"

#include <unicode/utf16.h>

#include <array>
#include <stdexcept>

namespace textimport {

namespace {

UConverter* open_code_page(int code_page) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* cnv = ucnv_open(("windows-" + std::to_string(code_page)).c_str(), &status);
  if (U_SUCCESS(status)) return cnv;
  status = U_ZERO_ERROR;
  cnv = ucnv_open("windows-1252", &status);
  if (U_FAILURE(status))
    throw std::runtime_error(std::string("ICU converter windows-1252: ") + u_errorName(status));
  return cnv;
}

}  // namespace

CodePageDecoder::CodePageDecoder(int code_page)
    : code_page_(code_page), converter_(open_code_page(code_page)) {}

void CodePageDecoder::convert(const char* begin, const char* end, bool last, std::u32string& out) {
  std::array<UChar, 4096> buffer;
  UErrorCode status = U_ZERO_ERROR;
  do {
    // ICU calls return at once on a failure status, so the overflow of the round before must be
    // cleared. ICU has moved begin past the bytes it took, so the next round goes on from there.
    status = U_ZERO_ERROR;
    UChar* target = buffer.data();
    ucnv_toUnicode(converter_.get(), &target, buffer.data() + buffer.size(), &begin, end, nullptr, last,
                   &status);
    const auto length = static_cast<int32_t>(target - buffer.data());
    for (int32_t i = 0; i < length;) {
      UChar32 cp = 0;
      U16_NEXT(buffer.data(), i, length, cp);
      out += static_cast<char32_t>(cp);
    }
  } while (status == U_BUFFER_OVERFLOW_ERROR);
}

void CodePageDecoder::feed(char byte, std::u32string& out) {
  convert(&byte, &byte + 1, false, out);
}

void CodePageDecoder::feed(std::string_view bytes, std::u32string& out) {
  convert(bytes.data(), bytes.data() + bytes.size(), false, out);
}

bool CodePageDecoder::inside_character() const {
  // A failed query counts as not being inside a character.
  UErrorCode status = U_ZERO_ERROR;
  return ucnv_toUCountPending(converter_.get(), &status) > 0 && U_SUCCESS(status);
}

void CodePageDecoder::flush(std::u32string& out) {
  const char* none = nullptr;
  convert(none, none, true, out);
  ucnv_resetToUnicode(converter_.get());
}

}  // namespace textimport
