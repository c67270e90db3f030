// Importing a 10 MB word list (about a million tokens, many repeated) as a ring: the file text
// import, the new ring and its load into the words page's item table, as the button does it.
// Needs an X display (run it under Xvfb); the application runs on the simulated desktop in a
// temporary installation folder, with its dialogs scripted.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "config/text.h"
#include "settings/files_as_rings.h"
#include "textimport/import_dispatch.h"

namespace {

namespace fs = std::filesystem;

class Installation : public bench::WordsPageProgram {
 public:
  Installation() {
    word_list = dir() / "词表.txt";
    write_word_list(word_list);
  }
  fs::path word_list;
  size_t vocabulary = 0;

 private:
  // Words of three common Chinese characters, one per line, drawn with repeats from a
  // vocabulary of 60000 (the frequent ones far more often), until the file holds 10 MB.
  void write_word_list(const fs::path& path) {
    const std::u32string chars =
        U"的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工也能下过子说产"
        U"种面而方后多定行学法所民得经十三之进着等部度家电力里如水化高自二理起小物现实加量都两体制机当使点从"
        U"业本去把性好应开它合还因由其些然前外天政四日那社义事平形相全表间样与关各重新线内数正心反你明看原又"
        U"么利比或但质气第向道命此变条只没结解问意建月公无系军很情者最立代想已通并提直题党程展五果料象员革位"
        U"入常文总次品式活设及管特件长求老头基资边流路级少图山统接知较将组见计别她手角期根论运农指几九区强放"
        U"决西被干做必战先回则任取据处府";
    std::vector<std::string> words;
    std::mt19937 random(20);
    std::uniform_int_distribution<size_t> pick(0, chars.size() - 1);
    for (size_t i = 0; i < 60000; ++i) {
      std::string word;
      for (int c = 0; c < 3; ++c) text::append_utf8(word, chars[pick(random)]);
      words.push_back(word);
    }
    std::ofstream out(path, std::ios::binary);
    std::geometric_distribution<size_t> frequent(0.0002);
    size_t written = 0;
    while (written < (size_t{10} << 20)) {
      const std::string& word = words[frequent(random) % words.size()];
      out << word << '\n';
      written += word.size() + 1;
    }
    out.close();  // every word on disk before it is counted
    vocabulary = settings::imported_ring_items(textimport::extract_items_from_file(path)).items.size();
  }
};

Installation& installation() {
  static Installation it;
  return it;
}

// The whole command: the chosen file read and split, the ring appended, listed and loaded.
void BM_ImportWordListAsRing(benchmark::State& state) {
  Installation& it = installation();
  RadialInputApp& app = *it.app;
  const Json rings = app.config()["rings"];
  const std::u8string path = it.word_list.u8string();
  for (auto _ : state) {
    app.dialogs().script({tk::Obj::list({std::string(path.begin(), path.end())}).str(), "ok"});
    app.settings().import_files_as_rings();
    app.interp().update();
    bench::settle_server(app);
    state.PauseTiming();
    const bool loaded =
        app.settings().item_entries.size() == std::min(it.vocabulary, settings::kImportedItemsPerFile);
    app.config()["rings"] = rings;
    app.settings().load_ring_editor(0);
    app.interp().update();
    bench::settle_server(app);
    state.ResumeTiming();
    if (!loaded) {
      state.SkipWithError("the new ring is not in the item table");
      break;
    }
  }
  state.counters["unique_words"] = static_cast<double>(it.vocabulary);
  state.counters["rows"] = static_cast<double>(std::min(it.vocabulary, settings::kImportedItemsPerFile));
}
BENCHMARK(BM_ImportWordListAsRing)->Unit(benchmark::kMillisecond)->Iterations(3);

// The file text import alone, the part no cap can shorten.
void BM_ExtractWordList(benchmark::State& state) {
  Installation& it = installation();
  for (auto _ : state) benchmark::DoNotOptimize(textimport::extract_items_from_file(it.word_list));
}
BENCHMARK(BM_ExtractWordList)->Unit(benchmark::kMillisecond)->Iterations(3);

// A ring of that many imported words loaded into the item table.
void BM_LoadImportedRing(benchmark::State& state) {
  Installation& it = installation();
  RadialInputApp& app = *it.app;
  std::vector<std::string> words = textimport::extract_items_from_file(it.word_list);
  words.resize(std::min(words.size(), static_cast<size_t>(state.range(0))));
  const Json small = app.config()["rings"][0];
  const settings::ImportedItems items = settings::imported_ring_items(words, words.size());
  app.config()["rings"] =
      Json::array({small, Json{{"name", "词表"}, {"shortcut", "2"}, {"items", items.items}}});
  for (auto _ : state) {
    app.settings().load_ring_editor(1);
    app.interp().update();
    bench::settle_server(app);
    state.PauseTiming();
    app.settings().load_ring_editor(0);
    app.interp().update();
    bench::settle_server(app);
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LoadImportedRing)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000)
    ->Arg(30000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->Complexity();

}  // namespace
