// Keeping the word-like tokens of a text found in a binary file, preferring Chinese words.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace textimport {

// Names from a document's structure, matched lower-cased with "_-. " stripped from both ends.
inline constexpr std::array<std::string_view, 14> BINARY_NOISE_TOKENS = {
    "calibri", "data", "documentsummaryinformation", "entry", "new",   "normal.dot", "normal.dotm",
    "roman",   "root", "summaryinformation",         "table", "times", "wps",        "worddocument"};
// Chinese style names, matched exactly.
inline constexpr std::array<std::string_view, 4> BINARY_NOISE_CJK_TOKENS = {"普通表格", "默认段落字体",
                                                                            "文字", "正文"};

// Rewards CJK ideographs, ASCII letters and digits and the punctuation "-_./()（）", punishes every
// other character and tokens past 28 code points; -100 for an empty token or a noise name.
std::int64_t binary_token_score(std::string_view token);

// At least two ideographs making up at least 72% of at most 24 code points, no CJK noise name,
// and a score of at least 4.
bool clean_cjk_token(std::string_view token);

// The first longest row of at least two clean CJK tokens, else all clean CJK tokens when there
// are two, else the tokens that score as readable. Possibly empty.
std::vector<std::string> filter_binary_import_tokens(std::string_view text);

}  // namespace textimport
