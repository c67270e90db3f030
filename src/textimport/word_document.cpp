#include "textimport/word_document.h"

#include <unicode/utf16.h>

#include <algorithm>

#include "config/text.h"
#include "textimport/code_page.h"
#include "textimport/compound_file.h"

namespace textimport {

namespace {

constexpr std::uint16_t kWordIdent = 0xA5EC;
constexpr std::uint16_t kFirstWord97Fib = 0x00C1;

// The ANSI code page of the document's language (the primary language of its identifier). The
// languages of double-byte code pages keep Windows-1252: Word writes their characters in 16-bit
// pieces, so an 8-bit piece holds only characters of that set.
int code_page_of_language(std::uint16_t lid) {
  switch (lid & 0x3FF) {
    case 0x05:
    case 0x0E:
    case 0x15:
    case 0x18:
    case 0x1A:
    case 0x1B:
    case 0x1C:
    case 0x24:
      return 1250;  // Czech, Hungarian, Polish, Romanian, Croatian, Slovak, Albanian, Slovenian
    case 0x02:
    case 0x19:
    case 0x22:
    case 0x23:
    case 0x2F:
    case 0x3F:
    case 0x40:
    case 0x44:
    case 0x50:
      return 1251;  // Bulgarian, Russian, Ukrainian, Belarusian, Macedonian, Kazakh, Kyrgyz, Tatar, Mongolian
    case 0x08:
      return 1253;  // Greek
    case 0x1F:
    case 0x2C:
    case 0x43:
      return 1254;  // Turkish, Azeri, Uzbek
    case 0x0D:
      return 1255;  // Hebrew
    case 0x01:
    case 0x20:
    case 0x29:
      return 1256;  // Arabic, Urdu, Farsi
    case 0x25:
    case 0x26:
    case 0x27:
      return 1257;  // Estonian, Latvian, Lithuanian
    case 0x2A:
      return 1258;  // Vietnamese
    case 0x1E:
      return 874;  // Thai
    default:
      return 1252;
  }
}

struct Piece {
  std::uint32_t cp_start;
  std::uint32_t cp_end;
  std::uint32_t fc;  // where its text starts in the WordDocument stream, in bytes
  bool eight_bit;
};

// The piece table of the CLX: skips the property groups, then reads the PlcPcd.
std::vector<Piece> read_pieces(std::string_view table, std::uint32_t fc_clx, std::uint32_t lcb_clx) {
  if (std::uint64_t{fc_clx} + lcb_clx > table.size())
    throw CompoundFileError("piece table outside its stream");
  const std::string_view clx = table.substr(fc_clx, lcb_clx);
  std::size_t at = 0;
  while (at < clx.size() && clx[at] == 0x01) at += 3 + le16_at(clx, at + 1);
  if (at >= clx.size() || clx[at] != 0x02) throw CompoundFileError("no piece table");
  const std::uint32_t lcb = le32_at(clx, at + 1);
  if (at + 5 + std::uint64_t{lcb} > clx.size() || lcb < 4) throw CompoundFileError("piece table cut short");
  const std::string_view plc = clx.substr(at + 5, lcb);
  const std::size_t count = (plc.size() - 4) / 12;
  std::vector<Piece> pieces;
  pieces.reserve(count);
  for (std::size_t k = 0; k < count; ++k) {
    const std::uint32_t fc = le32_at(plc, 4 * (count + 1) + 8 * k + 2);
    const bool eight_bit = (fc & 0x40000000) != 0;
    const std::uint32_t offset = fc & 0x3FFFFFFF;
    pieces.push_back(
        {le32_at(plc, 4 * k), le32_at(plc, 4 * (k + 1)), eight_bit ? offset / 2 : offset, eight_bit});
  }
  return pieces;
}

// The characters of the main text, as Word's own control characters stand: a field keeps its
// result and loses its instructions; paragraph, line, page and cell marks become line breaks and
// tabs; anchors of pictures, notes and objects go.
class TextBuilder {
 public:
  void put(char32_t c) {
    switch (c) {
      case 0x13:  // field start: its instructions follow
        fields_.push_back(true);
        return;
      case 0x14:  // field separator: its result follows
        if (!fields_.empty()) fields_.back() = false;
        return;
      case 0x15:
        if (!fields_.empty()) fields_.pop_back();
        return;
      default:
        break;
    }
    if (std::find(fields_.begin(), fields_.end(), true) != fields_.end()) return;
    switch (c) {
      case 0x0D:
      case 0x0B:
      case 0x0C:
        text::append_utf8(out_, U'\n');
        return;
      case 0x07:
        text::append_utf8(out_, U'\t');
        return;
      case 0x1E:  // non-breaking hyphen
        text::append_utf8(out_, U'-');
        return;
      default:
        if (c < 0x20 && c != U'\t') return;
        text::append_utf8(out_, c);
    }
  }
  std::string take() { return std::move(out_); }

 private:
  std::vector<bool> fields_;  // per open field: whether its instructions are still running
  std::string out_;
};

}  // namespace

std::optional<std::string> read_word_document_text(std::string_view bytes) {
  if (!CompoundFile::has_signature(bytes)) return std::nullopt;
  try {
    const CompoundFile file(bytes);
    if (!file.has_root_stream(u"WordDocument")) return std::nullopt;
    const std::string document = file.root_stream(u"WordDocument");
    if (le16_at(document, 0) != kWordIdent || le16_at(document, 2) < kFirstWord97Fib) return std::nullopt;
    const std::uint16_t flags = le16_at(document, 0x0A);
    const bool encrypted = (flags & 0x0100) != 0;
    const bool obfuscated = (flags & 0x8000) != 0;
    if (encrypted || obfuscated) return std::nullopt;
    const std::string table = file.root_stream((flags & 0x0200) != 0 ? u"1Table" : u"0Table");
    const int code_page = code_page_of_language(le16_at(document, 0x06));

    // The variable parts of the file information block: 16-bit words, 32-bit words, then the
    // pairs of offset and length of which the 34th locates the piece table.
    const std::size_t words = 0x22 + 2 * std::size_t{le16_at(document, 0x20)};
    const std::size_t longs = words + 2;
    const std::size_t pairs = longs + 4 * std::size_t{le16_at(document, words)} + 2;
    if (le16_at(document, pairs - 2) < 34) return std::nullopt;
    const std::uint32_t text_length = le32_at(document, longs + 12);
    const std::uint32_t fc_clx = le32_at(document, pairs + 33 * 8);
    const std::uint32_t lcb_clx = le32_at(document, pairs + 33 * 8 + 4);

    TextBuilder builder;
    CodePageDecoder decoder(code_page);
    std::u32string decoded;
    for (const Piece& piece : read_pieces(table, fc_clx, lcb_clx)) {
      if (piece.cp_start >= text_length || piece.cp_end <= piece.cp_start) continue;
      const std::uint32_t count = std::min(piece.cp_end, text_length) - piece.cp_start;
      const std::uint64_t size = std::uint64_t{count} * (piece.eight_bit ? 1 : 2);
      if (piece.fc + size > document.size()) throw CompoundFileError("piece outside the document");
      const std::string_view run(document.data() + piece.fc, static_cast<std::size_t>(size));
      decoded.clear();
      if (piece.eight_bit) {
        decoder.feed(run, decoded);
        decoder.flush(decoded);
      } else {
        const auto* p = reinterpret_cast<const unsigned char*>(run.data());
        for (std::size_t k = 0; k < count; ++k) {
          const auto unit = static_cast<char16_t>(p[2 * k] | p[2 * k + 1] << 8);
          if (U16_IS_LEAD(unit) && k + 1 < count) {
            const auto next = static_cast<char16_t>(p[2 * k + 2] | p[2 * k + 3] << 8);
            if (U16_IS_TRAIL(next)) {
              decoded += static_cast<char32_t>(U16_GET_SUPPLEMENTARY(unit, next));
              ++k;
              continue;
            }
          }
          decoded += U16_IS_SURROGATE(unit) ? U'\uFFFD' : static_cast<char32_t>(unit);
        }
      }
      for (char32_t c : decoded) builder.put(c);
    }
    return builder.take();
  } catch (const CompoundFileError&) {
    return std::nullopt;
  }
}

}  // namespace textimport
