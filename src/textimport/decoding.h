// Reading a text file whose encoding is not known: a byte-order mark, the pattern of NUL bytes,
// strict decoders tried in turn, and ICU's detector where those cannot tell.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace textimport {

// The whole file as bytes. Throws OsError when it cannot be opened or read.
std::string read_file_bytes(const std::filesystem::path& path);

// Decodes, taking the first that fits: the encoding a byte-order mark names (UTF-8, UTF-16 or
// UTF-32; for UTF-16 and UTF-32 whatever follows, bad sequences as U+FFFD); UTF-32 or UTF-16
// told by their NUL bytes; strict UTF-8; Big5, Shift-JIS or EUC-KR where ICU's detector is sure;
// strict GB18030; strict UTF-16LE; GB18030 with up to one bad sequence in a thousand bytes
// replaced; Latin-1. A strict decoding that gives no text (looks_like_text) is passed over.
// Returns UTF-8 with CR LF and lone CR turned into LF.
std::string decode_text_with_fallback(std::string_view bytes);

// False when more than one code point in five is a control character other than TAB, LF, VT, FF
// and CR, a private-use character or U+FFFD: the bytes of a picture or a program, not a text.
bool looks_like_text(std::string_view utf8);

// ValidationError naming the file when the decoded text is no text.
void refuse_unless_text(std::string_view text, const std::filesystem::path& path);

// read_file_bytes, then decode_text_with_fallback; refused when the file holds no text.
std::string read_text_with_fallback(const std::filesystem::path& path);

}  // namespace textimport
