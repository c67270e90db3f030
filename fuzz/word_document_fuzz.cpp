// Word 97-2003 files from outside, damaged compound files included: the reader gives valid UTF-8
// or nothing, and never reads outside the bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "textimport/word_document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (const auto text = textimport::read_word_document_text(bytes)) fuzzcheck::require_utf8(*text, "text");
  return 0;
}
