#include "textimport/import_suffix.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ImportSuffix, LastDotOfTheFileNameLowerCased) {
  struct Row {
    const char* path;
    std::string suffix;
  };
  for (const Row& r : std::vector<Row>{
           {"NOTES.TXT", ".txt"},
           {"data.final.CSV", ".csv"},
           {"dir.d/plain", ""},
           {".txt", ""},
           {"notes.", ""},
           {"..txt", ".txt"},
           {"词库.Rtf", ".rtf"},
       }) {
    EXPECT_EQ(textimport::import_suffix(r.path), r.suffix) << r.path;
  }
}

}  // namespace
