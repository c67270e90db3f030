#include "textimport/value_splitting.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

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

// The item texts seen so far, by index into the result, in an open-addressing table sized once
// for all pieces. A word list of a million items spends its time waiting for the table's cache
// lines, so callers hash pieces a batch ahead and prefetch their slots.
class SeenItems {
 public:
  SeenItems(const std::vector<std::string>& items, size_t pieces) : items_(items) {
    size_t size = 16;
    while (size < 2 * pieces) size *= 2;
    slots_.resize(size);
    mask_ = size - 1;
  }

  static uint32_t hash(std::string_view item) {
    return static_cast<uint32_t>(std::hash<std::string_view>{}(item));
  }
  void prefetch(uint32_t hash) const { __builtin_prefetch(&slots_[hash & mask_]); }

  // Records the item (about to be appended at index items.size()) unless it was seen.
  bool insert(std::string_view item, uint32_t hash) {
    for (size_t at = hash & mask_;; at = (at + 1) & mask_) {
      Slot& slot = slots_[at];
      if (slot.index == 0) {
        slot = {hash, static_cast<uint32_t>(items_.size() + 1)};
        return true;
      }
      if (slot.hash == hash && items_[slot.index - 1] == item) return false;
    }
  }

 private:
  struct Slot {
    uint32_t hash = 0;
    uint32_t index = 0;  // 1-based; 0 marks a free slot
  };

  const std::vector<std::string>& items_;
  std::vector<Slot> slots_;
  size_t mask_ = 0;
};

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

// Calls fn with every maximal run of characters that do not cut items.
template <typename Fn>
void for_each_piece(const std::string& value, Fn&& fn) {
  static const std::array<ByteKind, 256> kinds = byte_kinds();
  auto bytes = reinterpret_cast<const uint8_t*>(value.data());
  auto size = static_cast<int32_t>(value.size());
  int32_t piece = -1;
  for (int32_t i = 0; i < size;) {
    int32_t start = i;
    ByteKind kind = kinds[bytes[i++]];
    if (kind == kMaybe) {
      UChar32 cp = 0;
      int32_t next = start;
      U8_NEXT(bytes, next, size, cp);
      if (cp >= 0 && cuts_items(static_cast<char32_t>(cp))) {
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

}  // namespace

std::vector<std::string> split_imported_values(const std::vector<std::string>& values) {
  // Counting the pieces first sizes the result and the seen set once, instead of growing both
  // through a long word list.
  size_t pieces = 0;
  for (const std::string& value : values) for_each_piece(value, [&](std::string_view) { ++pieces; });
  std::vector<std::string> items;
  items.reserve(pieces);
  SeenItems seen(items, pieces);
  constexpr size_t kBatch = 32;
  std::string_view batch[kBatch];
  uint32_t hashes[kBatch];
  size_t queued = 0;
  auto drain = [&] {
    for (size_t i = 0; i < queued; ++i) {
      if (seen.insert(batch[i], hashes[i])) items.emplace_back(batch[i]);
    }
    queued = 0;
  };
  for (const std::string& value : values) {
    for_each_piece(value, [&](std::string_view piece) {
      batch[queued] = piece;
      hashes[queued] = SeenItems::hash(piece);
      seen.prefetch(hashes[queued]);
      if (++queued == kBatch) drain();
    });
  }
  drain();
  return items;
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
