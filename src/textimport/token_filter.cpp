#include "textimport/token_filter.h"

#include <algorithm>
#include <unordered_set>

#include "config/text.h"
#include "textimport/text_quality.h"
#include "textimport/value_splitting.h"

namespace textimport {

namespace {

constexpr std::u32string_view kTokenPunctuation = U"-_./()\uFF08\uFF09";

bool is_ascii_alnum(char32_t cp) {
  return (cp >= U'0' && cp <= U'9') || (cp >= U'A' && cp <= U'Z') || (cp >= U'a' && cp <= U'z');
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

std::vector<std::string> unique(const std::vector<std::string>& texts) {
  std::vector<std::string> out;
  std::unordered_set<std::string_view> seen;
  for (const std::string& t : texts) {
    if (seen.insert(t).second) out.push_back(t);
  }
  return out;
}

bool readable_token(std::string_view token) {
  return binary_token_score(token) >= 4 && decoded_text_quality(token) >= 0.85;
}

}  // namespace

std::int64_t binary_token_score(std::string_view token) {
  std::u32string cleaned = clean_extracted_text(text::to_u32(token));
  if (cleaned.empty()) return -100;
  std::string lowered_text = text::to_lower(text::to_utf8(cleaned));
  std::string_view lowered = strip_joiners(lowered_text);
  if (listed(BINARY_NOISE_TOKENS, lowered) || lowered.ends_with("information")) return -100;

  std::int64_t cjk = 0;
  std::int64_t ascii_alnum = 0;
  std::int64_t separators = 0;
  for (char32_t cp : cleaned) {
    if (is_cjk_char(cp)) {
      ++cjk;
    } else if (is_ascii_alnum(cp)) {
      ++ascii_alnum;
    } else if (kTokenPunctuation.find(cp) != std::u32string_view::npos) {
      ++separators;
    }
  }
  auto length = static_cast<std::int64_t>(cleaned.size());
  std::int64_t bad = length - cjk - ascii_alnum - separators;
  std::int64_t score = 5 * cjk + 2 * ascii_alnum + separators - 7 * bad;
  if (length > 28) score -= length - 28;
  return score;
}

bool clean_cjk_token(std::string_view token) {
  if (listed(BINARY_NOISE_CJK_TOKENS, token)) return false;
  std::u32string cps = text::to_u32(token);
  size_t cjk = common_cjk_count(cps);
  if (cjk < 2) return false;
  if (static_cast<double>(cjk) / static_cast<double>(std::max<size_t>(1, cps.size())) < 0.72) return false;
  if (cps.size() > 24) return false;
  return binary_token_score(token) >= 4;
}

std::vector<std::string> filter_binary_import_tokens(std::string_view text) {
  std::vector<std::string> tokens = split_imported_values({std::string(text)});
  if (tokens.empty()) return {};

  std::vector<bool> clean(tokens.size());
  std::vector<std::string> best_cluster;
  std::vector<std::string> current_cluster;
  for (size_t i = 0; i < tokens.size(); ++i) {
    clean[i] = clean_cjk_token(tokens[i]);
    if (!clean[i]) {
      current_cluster.clear();
      continue;
    }
    current_cluster.push_back(tokens[i]);
    if (current_cluster.size() > best_cluster.size()) best_cluster = current_cluster;
  }
  if (best_cluster.size() >= 2) return unique(best_cluster);

  std::vector<std::string> cjk_tokens;
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (clean[i]) cjk_tokens.push_back(tokens[i]);
  }
  if (cjk_tokens.size() >= 2) return unique(cjk_tokens);

  std::vector<std::string> readable_tokens;
  for (const std::string& token : tokens) {
    if (readable_token(token)) readable_tokens.push_back(token);
  }
  return unique(readable_tokens);
}

}  // namespace textimport
