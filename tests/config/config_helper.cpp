// A second process for the configuration store's tests.
//   config_helper save-loop <app_dir>   starts as the program does (loads the configuration),
//                                       creates <app_dir>/ready, then saves the documents of
//                                       save_documents.h in turn until it is killed
#include <cstdio>
#include <fstream>
#include <string>

#include "config/config_store.h"
#include "config/constants.h"
#include "save_documents.h"

int main(int argc, char** argv) {
  if (argc != 3 || std::string(argv[1]) != "save-loop") {
    std::fprintf(stderr, "usage: config_helper save-loop APP_DIR\n");
    return 2;
  }
  config::set_app_dir_for_tests(argv[2]);
  (void)config::load_config();
  std::ofstream(std::string(argv[2]) + "/ready").put('1');
  for (int k = 0;; k = (k + 1) % configtest::kSaveDocumentCount)
    config::save_config(configtest::save_document(k));
}
