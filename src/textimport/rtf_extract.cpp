/*
 * Turns RTF source into plain text in one forward walk over its code points, then cleans the
 * result. A stack of groups carries the settings that a closing brace must undo. Text reaches the
 * output by two routes: whole characters, and \'hh bytes that wait in a code page decoder until
 * their character is complete. Waiting bytes have to be flushed before other text is written, or
 * the order would break. Skipped groups are still walked, since the font table supplies the code
 * pages for later bytes.
 */
#include "textimport/rtf_extract.h"

#include <algorithm>
#include <map>
#include <optional>

#include "config/text.h"
#include "textimport/code_page.h"
#include "textimport/decoding.h"
#include "textimport/text_quality.h"

namespace textimport {

namespace {

bool is_ascii_letter(char32_t cp) {
  return (cp >= U'a' && cp <= U'z') || (cp >= U'A' && cp <= U'Z');
}

bool is_ascii_digit(char32_t cp) {
  return cp >= U'0' && cp <= U'9';
}

int hex_value(char32_t cp) {
  if (cp >= U'0' && cp <= U'9') return static_cast<int>(cp - U'0');
  if (cp >= U'a' && cp <= U'f') return static_cast<int>(cp - U'a' + 10);
  if (cp >= U'A' && cp <= U'F') return static_cast<int>(cp - U'A' + 10);
  return -1;
}

// The code page of a font's \fcharset; 0 (ANSI) and 1 (default) leave the document's own.
std::optional<int> code_page_of_charset(int charset) {
  static const std::map<int, int> kCodePages = {
      {77, 10000}, {128, 932},  {129, 949},  {134, 936},  {136, 950},  {161, 1253}, {162, 1254},
      {163, 1258}, {177, 1255}, {178, 1256}, {186, 1257}, {204, 1251}, {222, 874},  {238, 1250}};
  const auto found = kCodePages.find(charset);
  if (found == kCodePages.end()) return std::nullopt;
  return found->second;
}

// Groups whose text is not the document's: tables, the document information, pictures and
// embedded data, field instructions. Every group that starts with \* is skipped too.
bool is_skipped_destination(std::string_view word) {
  static const std::string_view kSkipped[] = {
      "fonttbl",   "colortbl",           "stylesheet", "info",         "pict",     "objdata",   "fldinst",
      "listtable", "listoverridetable",  "revtbl",     "rsidtbl",      "filetbl",  "generator", "xmlnstbl",
      "themedata", "colorschememapping", "datastore",  "latentstyles", "pgdsctbl", "template",  "userprops",
      "nonshppict"};
  return std::find(std::begin(kSkipped), std::end(kSkipped), word) != std::end(kSkipped);
}

// Control words that stand for a character of the text.
std::optional<char32_t> character_word(std::string_view word) {
  static const std::map<std::string_view, char32_t> kCharacters = {
      {"par", U'\n'},           {"line", U'\n'},       {"sect", U'\n'},        {"page", U'\n'},
      {"row", U'\n'},           {"cell", U'\t'},       {"tab", U'\t'},         {"emdash", U'\u2014'},
      {"endash", U'\u2013'},    {"lquote", U'\u2018'}, {"rquote", U'\u2019'},  {"ldblquote", U'\u201C'},
      {"rdblquote", U'\u201D'}, {"bullet", U'\u2022'}, {"emspace", U'\u2003'}, {"enspace", U'\u2002'}};
  const auto found = kCharacters.find(word);
  if (found == kCharacters.end()) return std::nullopt;
  return found->second;
}

class RtfReader {
 public:
  // The bottom group is pushed here and never popped, so group() has settings to return even for
  // text outside all braces.
  explicit RtfReader(std::u32string_view s) : s_(s) { groups_.push_back(Group{}); }

  std::u32string read() {
    while (i_ < s_.size()) step();
    end_bytes();
    return std::move(out_);
  }

 private:
  // Settings that a group inherits and may change for itself: an opening brace pushes a copy, a
  // closing one brings the outer values back.
  struct Group {
    int uc = 1;  // fallback characters after each \u
    bool skip = false;
    bool font_table = false;
    int font = -1;  // the font chosen by \f, for its code page
  };

  Group& group() { return groups_.back(); }

  void step() {
    const char32_t c = s_[i_];
    if (c == U'{') {
      ++i_;
      pending_skip_ = 0;
      end_bytes();
      groups_.push_back(group());
      group_start_ = true;
      return;
    }
    if (c == U'}') {
      ++i_;
      pending_skip_ = 0;
      end_bytes();
      if (groups_.size() > 1) groups_.pop_back();
      group_start_ = false;
      return;
    }
    if (c == U'\\') {
      control();
      return;
    }
    ++i_;
    group_start_ = false;
    // Line ends in the file are no text; a paragraph is \par (or a backslash before the line end).
    if (c == U'\r' || c == U'\n') return;
    // The line-end return above comes before end_bytes, so the two bytes of a character stay
    // together when the file wraps between them.
    if (skip_fallback()) return;
    end_bytes();
    emit(c);
  }

  void control() {
    const bool at_group_start = group_start_;
    group_start_ = false;
    ++i_;
    if (i_ >= s_.size()) return;
    const char32_t c = s_[i_];
    if (is_ascii_letter(c)) {
      control_word(at_group_start);
      return;
    }
    ++i_;
    // Handled ahead of skip_fallback because its two digits must be consumed first; otherwise a
    // skipped \'97 would leave 97 in the text.
    if (c == U'\'') {
      hex_byte();
      return;
    }
    if (skip_fallback()) return;
    switch (c) {
      case U'*':
        group().skip = true;
        return;
      case U'\\':
      case U'{':
      case U'}':
        end_bytes();
        emit(c);
        return;
      case U'\n':
      case U'\r':
        end_bytes();
        emit(U'\n');
        return;
      case U'~':
        end_bytes();
        emit(U'\u00A0');
        return;
      case U'_':
        end_bytes();
        emit(U'-');
        return;
      case U'\t':
        end_bytes();
        emit(U'\t');
        return;
      default:  // \- (optional hyphen), \| and \: (index marks) show nothing
        return;
    }
  }

  void control_word(bool at_group_start) {
    const size_t start = i_;
    while (i_ < s_.size() && is_ascii_letter(s_[i_])) ++i_;
    const std::string word = text::to_utf8(s_.substr(start, i_ - start));
    bool negative = false;
    if (i_ < s_.size() && s_[i_] == U'-' && i_ + 1 < s_.size() && is_ascii_digit(s_[i_ + 1])) {
      negative = true;
      ++i_;
    }
    std::optional<long long> number;
    while (i_ < s_.size() && is_ascii_digit(s_[i_])) {
      // The cap of 2^40 keeps the multiplication by ten from overflowing, however many digits
      // follow.
      number =
          std::min<long long>(number.value_or(0) * 10 + static_cast<long long>(s_[i_] - U'0'), 1LL << 40);
      ++i_;
    }
    if (number && negative) *number = -*number;
    if (i_ < s_.size() && s_[i_] == U' ') ++i_;

    if (word == "bin") {
      // Binary data of the given length follows.
      i_ = std::min(s_.size(), i_ + static_cast<size_t>(std::max<long long>(number.value_or(0), 0)));
      return;
    }
    // These names count only as the first control of a group: {\info ...} is dropped, while the
    // same word later in a group has no effect. Groups opened inside copy the flag, and the
    // closing brace restores the outer state.
    if (at_group_start && is_skipped_destination(word)) {
      group().skip = true;
      group().font_table = word == "fonttbl";
    }
    // A control word ends the fallback of a \u before it.
    pending_skip_ = 0;
    if (word == "u" && number) {
      unicode_escape(*number);
      return;
    }
    if (word == "uc" && number) {
      group().uc = static_cast<int>(std::clamp<long long>(*number, 0, 16));
    } else if (word == "ansicpg" && number) {
      document_code_page_ = static_cast<int>(*number);
    } else if (word == "deff" && number) {
      default_font_ = static_cast<int>(*number);
    } else if (word == "f" && number) {
      font_word(static_cast<int>(*number));
    } else if (word == "fcharset" && number) {
      // \fcharset names no font itself, so it applies to the last \f seen inside the font table.
      if (in_font_table() && font_defined_ >= 0) font_charsets_[font_defined_] = static_cast<int>(*number);
    } else if (const auto character = character_word(word)) {
      end_bytes();
      emit(*character);
    }
  }

  bool in_font_table() const {
    // All open groups are asked, because a skipped destination nested in the font table clears the
    // flag in its own copy.
    return std::any_of(groups_.begin(), groups_.end(), [](const Group& g) { return g.font_table; });
  }

  // The same \f has two meanings: inside the font table it opens an entry, elsewhere it selects
  // the font for the current group. Bytes waiting under the old font are flushed before the
  // switch.
  void font_word(int font) {
    if (in_font_table()) {
      font_defined_ = font;
    } else {
      end_bytes();
      group().font = font;
    }
  }

  void unicode_escape(long long number) {
    end_bytes();
    if (number < 0) number += 65536;
    pending_skip_ = group().uc;
    if (number < 0 || number > 0x10FFFF) return;
    const auto cp = static_cast<char32_t>(number);
    // Outside the basic plane RTF writes the two halves of a surrogate pair.
    if (cp >= 0xDC00 && cp <= 0xDFFF && !out_.empty() && out_.back() >= 0xD800 && out_.back() <= 0xDBFF &&
        !group().skip) {
      // The high half was emitted as it stood and waits at the end of the output for its partner:
      // 0xD83D then 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      out_.back() = 0x10000 + ((out_.back() - 0xD800) << 10) + (cp - 0xDC00);
      return;
    }
    emit(cp);
  }

  // The fallback characters after \u are skipped: a character, or a byte written as \'hh, each.
  bool skip_fallback() {
    if (pending_skip_ == 0) return false;
    --pending_skip_;
    return true;
  }

  void hex_byte() {
    const int high = i_ < s_.size() ? hex_value(s_[i_]) : -1;
    const int low = i_ + 1 < s_.size() ? hex_value(s_[i_ + 1]) : -1;
    if (high < 0 || low < 0) return;
    i_ += 2;
    if (skip_fallback()) return;
    if (group().skip) return;
    CodePageDecoder& decoder = decoder_for(code_page());
    // The decoder outlives the call: under code page 936, \'d6 waits and a following \'d0
    // completes U+4E2D.
    decoder.feed(static_cast<char>(high * 16 + low), out_);
    // A double-byte code page may write a trail byte as the plain character it equals.
    while (decoder.inside_character() && i_ < s_.size() && s_[i_] >= 0x21 && s_[i_] < 0x7F &&
           s_[i_] != U'\\' && s_[i_] != U'{' && s_[i_] != U'}') {
      // Under code page 932, \'83 followed by a plain A makes the bytes 83 41, one katakana
      // character. The backslash and braces are left out above since they keep their RTF meaning.
      decoder.feed(static_cast<char>(s_[i_++]), out_);
    }
  }

  // The group's own font wins over \deff; a font without a listed charset falls back to \ansicpg,
  // or to 1252 when there was none. Charset 134 gives 936, charset 0 the document's page.
  int code_page() const {
    const int font = groups_.back().font >= 0 ? groups_.back().font : default_font_;
    const auto charset = font_charsets_.find(font);
    if (charset != font_charsets_.end()) {
      if (const auto from_font = code_page_of_charset(charset->second)) return *from_font;
    }
    return document_code_page_;
  }

  CodePageDecoder& decoder_for(int code_page) {
    if (!decoder_ || decoder_->code_page() != code_page) {
      // Bytes left from the old page are written out before the decoder that holds them is
      // replaced.
      end_bytes();
      decoder_.emplace(code_page);
    }
    return *decoder_;
  }

  void end_bytes() {
    if (decoder_) decoder_->flush(out_);
  }

  void emit(char32_t c) {
    if (!group().skip) out_ += c;
  }

  std::u32string_view s_;
  size_t i_ = 0;
  std::vector<Group> groups_;
  bool group_start_ = false;
  int pending_skip_ = 0;
  int document_code_page_ = 1252;
  int font_defined_ = -1;
  int default_font_ = -1;
  std::map<int, int> font_charsets_;
  std::optional<CodePageDecoder> decoder_;
  std::u32string out_;
};

}  // namespace

std::string strip_rtf_to_text(std::string_view rtf) {
  // The reader keeps a view, not a copy. The converted text is a temporary that lives to the end
  // of this statement, which is long enough because read() runs within it.
  std::u32string text = RtfReader(text::to_u32(rtf)).read();
  return text::to_utf8(clean_extracted_text(text));
}

std::vector<std::string> extract_rtf_values(const std::filesystem::path& path) {
  std::string stripped = strip_rtf_to_text(read_text_with_fallback(path));
  if (stripped.empty()) return {};
  return {stripped};
}

}  // namespace textimport
