/*
 * Pins the table that turns key names into Windows virtual-key codes. One pass over the table
 * checks its size, its uniqueness and its range, and two lists of names then check lookups that
 * must succeed and lookups that must fail. Names are matched exactly, so a changed or added alias
 * shows up here.
 */
#include "app/key_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

TEST(KeyNames, Holds165NamesFor113Codes) {
  // Names must be unique but codes may repeat: 165 names on 113 codes leave 52 names that are
  // further spellings of a code already present.
  std::set<std::string_view> names;
  std::set<int> codes;
  for (const KeyName& entry : VK_CODES) {
    // The second member of the insert result is false when the name was already in the set, which
    // names the duplicate in the message.
    EXPECT_TRUE(names.insert(entry.name).second) << "duplicate " << entry.name;
    codes.insert(entry.code);
    EXPECT_GE(entry.code, 8) << entry.name;
    EXPECT_LE(entry.code, 222) << entry.name;
  }
  EXPECT_EQ(VK_CODES.size(), 165u);
  EXPECT_EQ(names.size(), 165u);
  EXPECT_EQ(codes.size(), 113u);
}

TEST(KeyNames, NamesGiveTheirCodes) {
  struct Row {
    const char* name;
    int code;
  };
  // Several rows share a code on purpose, such as "plus", "+" and "=" on 187, while "numpad_plus"
  // has its own code 107.
  for (const Row& r : std::vector<Row>{{"f1", 112},        {"f24", 135},
                                       {"a", 65},          {"z", 90},
                                       {"0", 48},          {"9", 57},
                                       {"numpad0", 96},    {"num0", 96},
                                       {"numpad9", 105},   {"num9", 105},
                                       {"plus", 187},      {"+", 187},
                                       {"=", 187},         {"numpad_plus", 107},
                                       {"add", 107},       {"subtract", 109},
                                       {"decimal", 110},   {"divide", 111},
                                       {"multiply", 106},  {"menu", 93},
                                       {"apps", 93},       {"win", 91},
                                       {"lwin", 91},       {"rwin", 92},
                                       {"return", 13},     {"del", 46},
                                       {"prtsc", 44},      {"escape", 27},
                                       {"clear", 12},      {"\\", 220},
                                       {"'", 222},         {"`", 192},
                                       {"~", 192},         {"\u00b7", 192},
                                       {"quoteleft", 192}, {"ctrl", 17},
                                       {"alt", 18},        {"shift", 16}}) {
    EXPECT_EQ(VK_CODES.find(r.name), r.code) << r.name;
  }
}

TEST(KeyNames, AbsentNamesAreNotFound) {
  // Lookup neither folds case nor trims: "f1" is known, but "F1" and " a" are not.
  for (const char* name : {"f25", "f0", "F1", "CTRL", "A", "lshift", "rshift", "lctrl", "rctrl", "lalt",
                           "ralt", "separator", "numpad_enter", " a", ""}) {
    EXPECT_FALSE(VK_CODES.contains(name)) << name;
  }
  // A failed lookup through at throws, where contains just answers false.
  EXPECT_THROW(VK_CODES.at("f25"), std::out_of_range);
  EXPECT_EQ(VK_CODES.at("numpad1"), 97);
}

}  // namespace
