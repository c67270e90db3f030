// The binary road on a 20 MB file, side by side with `strings -n 3` on the same file, each
// timed from the start of the call to its end. strings runs as a process of its own, started
// directly rather than through a shell.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

#include "bench_data.h"
#include "textimport/binary_extract.h"

namespace {

using bench::InputFile;

std::string ascii_word(std::mt19937& rng) {
  std::string word;
  for (size_t n = 3 + rng() % 8; n > 0; --n) word += static_cast<char>('a' + rng() % 26);
  return word;
}

// Shaped like a legacy Word file: zero-filled sectors, binary tables, the text as UTF-16LE
// words between NULs, and ASCII names of the file's structure.
const std::filesystem::path& binary_file() {
  static const InputFile file = [] {
    InputFile f("revivov_bench_binary.doc");
    std::mt19937 rng(5);
    std::string bytes;
    constexpr size_t kTarget = 20 * 1000 * 1000;
    bytes.reserve(kTarget + 4096);
    while (bytes.size() < kTarget) {
      switch (rng() % 4) {
        case 0:
          bytes.append(512 + rng() % 2048, '\0');
          break;
        case 1:
          for (size_t n = 256 + rng() % 1024; n > 0; --n) bytes += static_cast<char>(rng());
          break;
        case 2:
          for (size_t words = 20 + rng() % 80; words > 0; --words) {
            for (size_t n = 2 + rng() % 3; n > 0; --n) {
              const auto cp = static_cast<char16_t>(0x4E00 + rng() % 0x5000);
              bytes += static_cast<char>(cp & 0xFF);
              bytes += static_cast<char>(cp >> 8);
            }
            bytes.append(2, '\0');
          }
          break;
        default:
          for (size_t words = 5 + rng() % 20; words > 0; --words) bytes += ascii_word(rng) + '\0';
          break;
      }
    }
    std::ofstream(f.path, std::ios::binary) << bytes;
    return f;
  }();
  return file.path;
}

extern "C" char** environ;

// strings -n 3 on the file, its output to /dev/null: the time from its start to its end.
double seconds_of_strings(const std::filesystem::path& path) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  std::string file = path.string();
  char program[] = "strings";
  char minimum[] = "-n";
  char three[] = "3";
  char* argv[] = {program, minimum, three, file.data(), nullptr};
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "strings", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("strings could not be started");
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("strings -n 3 failed");
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ExtractBinaryTextValues20MB(benchmark::State& state) {
  const auto& path = binary_file();
  for (auto _ : state) {
    std::vector<std::string> values = textimport::extract_binary_text_values(path);
    benchmark::DoNotOptimize(values.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_ExtractBinaryTextValues20MB)->Unit(benchmark::kMillisecond);

void BM_StringsN3_20MB(benchmark::State& state) {
  const auto& path = binary_file();
  for (auto _ : state) {
    try {
      state.SetIterationTime(seconds_of_strings(path));
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_StringsN3_20MB)->UseManualTime()->Unit(benchmark::kMillisecond);

// Both on the same file in each iteration; the counter is how many times longer the binary road takes.
void BM_BinaryRoadOverStrings(benchmark::State& state) {
  const auto& path = binary_file();
  double binary = 0;
  double strings = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::string> values = textimport::extract_binary_text_values(path);
    benchmark::DoNotOptimize(values.data());
    binary += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    try {
      strings += seconds_of_strings(path);
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      break;
    }
  }
  if (strings > 0) state.counters["ratio"] = binary / strings;
}
BENCHMARK(BM_BinaryRoadOverStrings)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
