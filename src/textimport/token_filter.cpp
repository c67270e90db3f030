#include "textimport/token_filter.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <climits>
#include <cstddef>

#include "config/text.h"
#include "textimport/char_table.h"
#include "textimport/text_cleaner.h"
#include "textimport/text_quality.h"
#include "textimport/value_splitting.h"

namespace textimport {

namespace {

bool is_ascii_alnum(char32_t cp) {
  return (cp >= U'0' && cp <= U'9') || (cp >= U'A' && cp <= U'Z') || (cp >= U'a' && cp <= U'z');
}

bool is_token_punctuation(char32_t cp) {
  switch (cp) {
    case U'-':
    case U'_':
    case U'.':
    case U'/':
    case U'(':
    case U')':
    case U'\uFF08':
    case U'\uFF09':
      return true;
    default:
      return false;
  }
}

template <size_t N>
bool listed(const std::array<std::string_view, N>& table, std::string_view token) {
  return std::find(table.begin(), table.end(), token) != table.end();
}

std::string_view strip_joiners(std::string_view s) {
  constexpr std::string_view kJoiners = "_-. ";
  size_t b = s.find_first_not_of(kJoiners);
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(kJoiners) - b + 1);
}

char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool is_noise_name(std::string_view lowered) {
  lowered = strip_joiners(lowered);
  return listed(BINARY_NOISE_TOKENS, lowered) || lowered.ends_with("information");
}

// Whether the lower-cased cleaned token is a noise name. When lower-casing changes only ASCII
// letters (ideographs, for one, have no case), the token is lower-cased byte by byte; only other
// cased letters need the full mapping.
bool is_noise_token(std::string_view cleaned, bool lowers_bytewise) {
  if (!lowers_bytewise) return is_noise_name(text::to_lower(cleaned));
  // The joiners are ASCII, so they strip the same before and after lower-casing.
  const std::string_view stripped = strip_joiners(cleaned);
  constexpr std::string_view kTail = "information";
  if (stripped.size() >= kTail.size()) {
    const std::string_view tail = stripped.substr(stripped.size() - kTail.size());
    if (std::equal(tail.begin(), tail.end(), kTail.begin(),
                   [](char a, char b) { return ascii_lower(a) == b; }))
      return true;
  }
  constexpr size_t kLongestName = 26;
  if (stripped.size() > kLongestName) return false;
  char lowered[kLongestName];
  std::transform(stripped.begin(), stripped.end(), lowered, ascii_lower);
  return listed(BINARY_NOISE_TOKENS, std::string_view(lowered, stripped.size()));
}

// Whether lower-casing and the clean-up leave every ideograph of U+4E00..U+9FFF as it is, as they
// do in the Unicode versions so far: then an ideograph needs no look-up of its facts.
bool plain_ideographs() {
  static const bool plain = [] {
    const CharFacts* facts = basic_plane_facts();
    for (char32_t cp = 0x4E00; cp <= 0x9FFF; ++cp) {
      if (!facts[cp].lower_same() || !facts[cp].untouched()) return false;
    }
    return true;
  }();
  return plain;
}

// The counts of the score over the code points of a cleaned token.
struct TokenCounts {
  std::int64_t length = 0;
  std::int64_t cjk = 0;
  std::int64_t ascii_alnum = 0;
  std::int64_t separators = 0;
  bool lowers_bytewise = true;
  bool needs_cleaning = false;  // it holds characters that the clean-up changes or removes

  void add(char32_t cp) {
    ++length;
    if (is_cjk_char(cp)) {
      ++cjk;
      if (plain_ideographs()) return;
    } else if (is_ascii_alnum(cp)) {
      ++ascii_alnum;
    } else if (is_token_punctuation(cp)) {
      ++separators;
    }
    const CharFacts facts = char_facts(cp);
    lowers_bytewise = lowers_bytewise && (cp < 0x80 || facts.lower_same());
    needs_cleaning = needs_cleaning || !facts.untouched();
  }
};

// The counts of a token, or of its first code points past limit, which is all a length test needs.
TokenCounts count_token(std::string_view utf8, std::int64_t limit = INT64_MAX) {
  TokenCounts counts;
  auto bytes = reinterpret_cast<const std::uint8_t*>(utf8.data());
  auto size = static_cast<std::int32_t>(utf8.size());
  for (std::int32_t i = 0; i < size && counts.length <= limit;) {
    UChar32 c = 0;
    U8_NEXT(bytes, i, size, c);
    counts.add(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
  }
  return counts;
}

std::int64_t score_of_cleaned(std::string_view cleaned, const TokenCounts& counts) {
  if (cleaned.empty()) return -100;
  // Every noise name holds ASCII letters, and a lower case of ASCII letters needs some already.
  const bool may_be_noise = counts.ascii_alnum > 0 || !counts.lowers_bytewise;
  if (may_be_noise && is_noise_token(cleaned, counts.lowers_bytewise)) return -100;
  const std::int64_t bad = counts.length - counts.cjk - counts.ascii_alnum - counts.separators;
  std::int64_t score = 5 * counts.cjk + 2 * counts.ascii_alnum + counts.separators - 7 * bad;
  if (counts.length > 28) score -= counts.length - 28;
  return score;
}

std::int64_t token_score(std::string_view token, const TokenCounts& counts) {
  // A token split from a text holds no white space; one without controls is its own clean-up.
  if (!counts.needs_cleaning) return score_of_cleaned(token, counts);
  std::string cleaned;
  Utf8CleanSink sink(cleaned);
  TextCleaner cleaner(sink);
  for_each_code_point(token, [&](char32_t cp) { cleaner.push(cp); });
  cleaner.finish();
  return score_of_cleaned(cleaned, count_token(cleaned));
}

constexpr std::int64_t kLongestCleanCjk = 24;

// A clean CJK token holds 2 ideographs or more, at least 72% of its code points, and at most 24
// code points.
bool cjk_share_admits(std::int64_t cjk, std::int64_t length) {
  return cjk >= 2 && length <= kLongestCleanCjk &&
         static_cast<double>(cjk) / static_cast<double>(length) >= 0.72;
}

bool clean_cjk(std::string_view token, const TokenCounts& counts) {
  if (listed(BINARY_NOISE_CJK_TOKENS, token)) return false;
  if (!cjk_share_admits(counts.cjk, counts.length)) return false;
  return token_score(token, counts) >= 4;
}

// Bounds read from the bytes without decoding them, which is all most tokens need: at most as
// many ideographs U+4E00 to U+9FFF as bytes E4 to E9 (their lead bytes in UTF-8), and at least
// as many code points as bytes that are no continuation byte (each starts one; a stray
// continuation byte adds a U+FFFD).
struct CjkBounds {
  std::int64_t most_cjk = 0;
  std::int64_t least_points = 0;
};

CjkBounds cjk_bounds(std::string_view token) {
  CjkBounds bounds;
  for (const char c : token) {
    const auto b = static_cast<std::uint8_t>(c);
    bounds.most_cjk += static_cast<std::uint8_t>(b - 0xE4) < 6 ? 1 : 0;
    bounds.least_points += (b & 0xC0) != 0x80 ? 1 : 0;
  }
  return bounds;
}

// Whether the token is nothing but 2 to 24 ideographs of the CJK range, as most tokens of a
// Chinese text are: U+4E00 to U+9FFF are E4 B8 80 to E9 BF BF in UTF-8.
bool only_cjk_ideographs(std::string_view token) {
  if (token.size() % 3 != 0 || token.size() > 3 * kLongestCleanCjk) return false;
  auto bytes = reinterpret_cast<const std::uint8_t*>(token.data());
  for (size_t i = 0; i < token.size(); i += 3) {
    const std::uint8_t lead = bytes[i];
    const std::uint8_t second = bytes[i + 1];
    if (lead < 0xE4 || lead > 0xE9 || (lead == 0xE4 && second < 0xB8) || (second & 0xC0) != 0x80 ||
        (bytes[i + 2] & 0xC0) != 0x80) {
      return false;
    }
  }
  return true;
}

// All the tests above are needed, so the cheap ones go first: two ideographs take six bytes, and
// the share of ideographs rules out most other tokens before they are decoded.
bool clean_cjk(std::string_view token) {
  if (token.size() < 6) return false;
  const CjkBounds bounds = cjk_bounds(token);
  // Even the most ideographs among the fewest code points fall short.
  if (!cjk_share_admits(bounds.most_cjk, bounds.least_points)) return false;
  // Such a token scores 5 for each ideograph, at least 10: it is clean unless it is noise.
  if (3 * static_cast<size_t>(bounds.most_cjk) == token.size() && only_cjk_ideographs(token))
    return !listed(BINARY_NOISE_CJK_TOKENS, token);
  auto bytes = reinterpret_cast<const std::uint8_t*>(token.data());
  auto size = static_cast<std::int32_t>(token.size());
  TokenCounts counts;
  for (std::int32_t i = 0; i < size;) {
    UChar32 c = 0;
    U8_NEXT(bytes, i, size, c);
    counts.add(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
    if (counts.length > kLongestCleanCjk) return false;
  }
  return clean_cjk(token, counts);
}

bool readable_token(std::string_view token, const TokenCounts& counts) {
  return token_score(token, counts) >= 4 && decoded_text_quality(token) >= 0.85;
}

}  // namespace

std::int64_t binary_token_score(std::string_view token) {
  return token_score(token, count_token(token));
}

bool clean_cjk_token(std::string_view token) {
  return clean_cjk(token);
}

std::vector<std::string> filter_binary_import_tokens(std::string_view text) {
  const std::vector<std::string_view> tokens = split_imported_views(text);
  if (tokens.empty()) return {};

  // Clusters are kept as positions: copying the best one each time it grows made a long row of
  // Chinese words take time that grew with the square of its length.
  std::vector<bool> clean(tokens.size());
  size_t best_start = 0;
  size_t best_size = 0;
  size_t current_start = 0;
  size_t current_size = 0;
  for (size_t i = 0; i < tokens.size(); ++i) {
    clean[i] = clean_cjk(tokens[i]);
    if (!clean[i]) {
      current_size = 0;
      continue;
    }
    if (current_size == 0) current_start = i;
    if (++current_size > best_size) {
      best_start = current_start;
      best_size = current_size;
    }
  }
  // The split gives each token once, so the kept ones need no second removal of repeats.
  auto pick = [&](auto&& keep) {
    std::vector<std::string> kept;
    for (size_t i = 0; i < tokens.size(); ++i) {
      if (keep(i)) kept.emplace_back(tokens[i]);
    }
    return kept;
  };
  if (best_size >= 2) {
    return std::vector<std::string>(tokens.begin() + static_cast<std::ptrdiff_t>(best_start),
                                    tokens.begin() + static_cast<std::ptrdiff_t>(best_start + best_size));
  }
  const auto cjk_tokens = static_cast<size_t>(std::count(clean.begin(), clean.end(), true));
  if (cjk_tokens >= 2) return pick([&](size_t i) { return bool(clean[i]); });
  return pick([&](size_t i) { return readable_token(tokens[i], count_token(tokens[i])); });
}

}  // namespace textimport
