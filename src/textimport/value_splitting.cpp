#include "textimport/value_splitting.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_set>

#include "config/text.h"
#include "textimport/text_quality.h"

namespace textimport {

namespace {

bool cuts_items(char32_t cp) {
  switch (cp) {
    case U',':
    case U'\uFF0C':
    case U';':
    case U'\uFF1B':
    case U'\u3001':
      return true;
    default:
      return text::is_space(cp);  // takes in CR, LF and TAB
  }
}

// What one byte of UTF-8 says about cutting: an ASCII byte decides at once; only the lead bytes
// of the non-ASCII cutting characters need the code point decoded; any other byte (a
// continuation byte or another lead byte) is part of a piece. Built once from cuts_items.
enum ByteKind : uint8_t { kPart, kCut, kMaybe };

std::array<ByteKind, 256> byte_kinds() {
  std::array<ByteKind, 256> kinds{};
  for (char32_t b = 0; b < 0x80; ++b) kinds[b] = cuts_items(b) ? kCut : kPart;
  for (char32_t cp = 0x80; cp <= 0x10FFFF; ++cp) {
    if (!cuts_items(cp)) continue;
    std::string encoded;
    text::append_utf8(encoded, cp);
    kinds[static_cast<uint8_t>(encoded[0])] = kMaybe;
  }
  return kinds;
}

// cuts_items for the basic plane, one bit each: the lead bytes of the cutting characters also
// begin many characters that do not cut.
const std::vector<bool>& basic_plane_cuts() {
  static const std::vector<bool> cuts = [] {
    std::vector<bool> bits(0x10000);
    for (char32_t cp = 0; cp < 0x10000; ++cp) bits[cp] = cuts_items(cp);
    return bits;
  }();
  return cuts;
}

// Calls fn with every maximal run of characters that do not cut items.
template <typename Fn>
void for_each_piece(std::string_view value, Fn&& fn) {
  static const std::array<ByteKind, 256> kinds = byte_kinds();
  const std::vector<bool>& cuts = basic_plane_cuts();
  auto bytes = reinterpret_cast<const uint8_t*>(value.data());
  auto size = static_cast<int32_t>(value.size());
  int32_t piece = -1;
  for (int32_t i = 0; i < size;) {
    if (kinds[bytes[i]] == kPart) {
      // Most bytes are part of a piece: skip them in a loop of their own.
      if (piece < 0) piece = i;
      for (++i; i < size && kinds[bytes[i]] == kPart;) ++i;
      continue;
    }
    int32_t start = i;
    ByteKind kind = kinds[bytes[i++]];
    if (kind == kMaybe) {
      UChar32 cp = 0;
      int32_t next = start;
      U8_NEXT(bytes, next, size, cp);
      if (cp >= 0 &&
          (cp < 0x10000 ? bool(cuts[static_cast<size_t>(cp)]) : cuts_items(static_cast<char32_t>(cp)))) {
        kind = kCut;
        i = next;
      }
    }
    if (kind != kCut) {
      if (piece < 0) piece = start;
    } else if (piece >= 0) {
      fn(std::string_view(value.data() + piece, static_cast<size_t>(start - piece)));
      piece = -1;
    }
  }
  if (piece >= 0) fn(std::string_view(value.data() + piece, static_cast<size_t>(size - piece)));
}

// A hash of a piece, eight bytes at a time: only how it spreads the pieces matters.
std::uint32_t piece_hash(std::string_view piece) {
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  auto mix = [](std::uint64_t h, std::uint64_t word) {
    h = (h ^ word) * kMultiplier;
    return h ^ (h >> 29);
  };
  const char* p = piece.data();
  size_t n = piece.size();
  std::uint64_t h = n;
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, p, 8);
    h = mix(h, word);
  }
  std::uint64_t tail = 0;
  for (size_t k = 0; k < n; ++k) tail |= std::uint64_t{static_cast<std::uint8_t>(p[k])} << (8 * k);
  h = mix(mix(h, tail), 0);
  return static_cast<std::uint32_t>(h >> 32);
}

// The pieces of a text in their order, and the hash of each.
struct Pieces {
  std::vector<std::string_view> views;
  std::vector<std::uint32_t> hashes;

  void add(std::string_view piece) {
    views.push_back(piece);
    hashes.push_back(piece_hash(piece));
  }
};

// Which pieces repeat an earlier one. A single hash table over a long word list is too large for
// the caches, and each look-up waits for memory; so the pieces are first spread by their hash
// over partitions small enough for a table that stays in the cache, keeping their order within
// each, and each partition is then checked on its own.
class RepeatFinder {
 public:
  // repeat[i] is set when piece i equals an earlier piece.
  static std::vector<bool> find(const Pieces& pieces) {
    const size_t count = pieces.views.size();
    std::vector<bool> repeat(count);
    unsigned bits = 0;
    while (bits < 16 && (count >> bits) > kPartitionSize) ++bits;
    const size_t partitions = size_t{1} << bits;
    auto partition_of = [&](std::uint32_t h) { return bits == 0 ? 0 : h >> (32 - bits); };

    std::vector<size_t> starts(partitions + 1);
    for (const std::uint32_t h : pieces.hashes) ++starts[partition_of(h) + 1];
    for (size_t k = 0; k < partitions; ++k) starts[k + 1] += starts[k];
    std::vector<Entry> spread(count);
    std::vector<size_t> next(starts.begin(), starts.end() - 1);
    for (size_t i = 0; i < count; ++i) {
      const std::uint32_t h = pieces.hashes[i];
      spread[next[partition_of(h)]++] = {h, static_cast<std::uint32_t>(i)};
    }

    std::vector<Entry> table;
    for (size_t k = 0; k < partitions; ++k) {
      // At most two in three slots taken keeps the probes short.
      size_t size = 16;
      while (2 * size < 3 * (starts[k + 1] - starts[k])) size *= 2;
      table.assign(size, Entry{0, kFree});
      const size_t mask = size - 1;
      for (size_t at = starts[k]; at < starts[k + 1]; ++at) {
        const Entry e = spread[at];
        for (size_t slot = e.hash & mask;; slot = (slot + 1) & mask) {
          if (table[slot].index == kFree) {
            table[slot] = e;
            break;
          }
          if (table[slot].hash == e.hash && pieces.views[table[slot].index] == pieces.views[e.index]) {
            repeat[e.index] = true;
            break;
          }
        }
      }
    }
    return repeat;
  }

 private:
  struct Entry {
    std::uint32_t hash;
    std::uint32_t index;
  };
  static constexpr std::uint32_t kFree = 0xFFFFFFFF;
  static constexpr size_t kPartitionSize = 4096;
};

std::vector<std::string_view> first_appearances(Pieces pieces) {
  const std::vector<bool> repeat = RepeatFinder::find(pieces);
  std::vector<std::string_view>& items = pieces.views;
  size_t kept = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    if (!repeat[i]) items[kept++] = items[i];
  }
  items.resize(kept);
  return std::move(items);
}

}  // namespace

std::vector<std::string_view> split_imported_views(const std::vector<std::string>& values) {
  Pieces pieces;
  for (const std::string& value : values) {
    for_each_piece(value, [&](std::string_view piece) { pieces.add(piece); });
  }
  return first_appearances(std::move(pieces));
}

std::vector<std::string_view> split_imported_views(std::string_view text) {
  Pieces pieces;
  // Room for a piece in every eight bytes, more than most texts hold.
  pieces.views.reserve(text.size() / 8);
  pieces.hashes.reserve(text.size() / 8);
  for_each_piece(text, [&](std::string_view piece) { pieces.add(piece); });
  return first_appearances(std::move(pieces));
}

std::vector<std::string> split_imported_values(const std::vector<std::string>& values) {
  const std::vector<std::string_view> views = split_imported_views(values);
  return std::vector<std::string>(views.begin(), views.end());
}

std::string without_terminal_escapes(std::string value) {
  if (value.find('\x1B') == std::string::npos) return value;
  std::string out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size();) {
    if (value[i] != '\x1B' || i + 1 >= value.size() || value[i + 1] != '[') {
      out += value[i++];
      continue;
    }
    // Parameter bytes 0x30-0x3F, intermediate bytes 0x20-0x2F, then the final byte 0x40-0x7E.
    size_t j = i + 2;
    while (j < value.size() && value[j] >= 0x30 && value[j] <= 0x3F) ++j;
    while (j < value.size() && value[j] >= 0x20 && value[j] <= 0x2F) ++j;
    if (j < value.size() && value[j] >= 0x40 && value[j] <= 0x7E) {
      i = j + 1;
    } else {
      out += value[i++];  // no whole sequence: the ESC alone goes with the other controls
    }
  }
  return out;
}

std::vector<std::string> without_control_characters(std::vector<std::string> items) {
  auto is_control = [](char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); };
  bool changed = false;
  for (std::string& item : items) {
    const bool c1 = item.find('\xC2') != std::string::npos;  // U+0080..U+009F start with C2
    if (!c1 && std::none_of(item.begin(), item.end(),
                            [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; })) {
      continue;
    }
    std::string kept;
    for (char32_t cp : text::to_u32(item)) {
      if (!is_control(cp)) text::append_utf8(kept, cp);
    }
    changed = changed || kept != item;
    item = std::move(kept);
  }
  if (!changed) return items;
  std::vector<std::string> out;
  std::vector<std::string> kept_views(items.size());
  std::unordered_set<std::string_view> seen;
  for (std::string& item : items) {
    if (item.empty() || !seen.insert(item).second) continue;
    out.push_back(item);
  }
  return out;
}

bool imported_values_look_readable(const std::vector<std::string>& values) {
  std::vector<std::string> items = split_imported_values(values);
  if (items.empty()) return false;
  size_t meaningful = 0;
  for (const std::string& item : items) {
    if (item.find('\0') != std::string::npos) return false;
    if (meaningful_text_run(std::string_view(item))) ++meaningful;
  }
  size_t required = std::max<size_t>(1, (2 * items.size() + 4) / 5);
  return meaningful >= required;
}

}  // namespace textimport
