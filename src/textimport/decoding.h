// Reading a text file whose encoding is not known: a fixed list of strict decoders, tried in turn.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace textimport {

// The whole file as bytes. Throws OsError when it cannot be opened or read.
std::string read_file_bytes(const std::filesystem::path& path);

// Decodes strictly as UTF-8 (a leading byte-order mark dropped), else GB18030, else UTF-16 (a
// byte-order mark choosing the order, little-endian without one), else Latin-1. Returns UTF-8
// with CR LF and lone CR turned into LF.
std::string decode_text_with_fallback(std::string_view bytes);

// read_file_bytes, then decode_text_with_fallback.
std::string read_text_with_fallback(const std::filesystem::path& path);

}  // namespace textimport
