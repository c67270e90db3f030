// The documents the kill-loop test's helper saves in turn: large enough that a save takes a
// while, and each one different.
#pragma once

#include <string>

#include "config/defaults.h"
#include "config/value.h"

namespace configtest {

inline constexpr int kSaveDocumentCount = 6;

inline Json save_document(int k) {
  Json doc = config::builtin_default_config();
  doc["hotkey"] = "f" + std::to_string(k + 1);
  Json rings = Json::array();
  for (int r = 0; r < 20; ++r) {
    Json items = Json::array();
    for (int i = 0; i < 100; ++i)
      items.push_back("词条 " + std::to_string(k) + "-" + std::to_string(r) + "-" + std::to_string(i));
    rings.push_back({{"name", "环 " + std::to_string(r)}, {"shortcut", ""}, {"items", items}});
  }
  doc["rings"] = rings;
  doc["center_square_shortcut"] = "21";  // automatic: the ring count plus one, so a start keeps it
  return doc;
}

}  // namespace configtest
