// The key-name table: every key name a user may write in a trigger or key combination, and
// every name the program's own code uses for a key, mapped to its Windows virtual-key code.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

struct KeyName {
  std::string_view name;
  int code;
};

// Constant-initialised, never written: hook threads read it without a lock. Lookup is exact
// (no case folding, no trimming); callers that take names from users lower-case them first.
class KeyNameTable {
 public:
  constexpr explicit KeyNameTable(std::span<const KeyName> entries) : entries_(entries) {}

  std::optional<int> find(std::string_view name) const;
  bool contains(std::string_view name) const { return find(name).has_value(); }
  // For the fixed names the program itself uses; throws std::out_of_range for others.
  int at(std::string_view name) const;

  std::size_t size() const { return entries_.size(); }
  // In building order.
  const KeyName* begin() const { return entries_.data(); }
  const KeyName* end() const { return entries_.data() + entries_.size(); }

 private:
  std::span<const KeyName> entries_;
};

extern const KeyNameTable VK_CODES;
