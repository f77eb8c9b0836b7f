// Costs of the file queries on large directories: FileExists of names that are in the
// directory only in another case (one stat, then a lookup in the cached listing, so the
// cost per name must not grow with the directory), and FileCount + ReadDirectory of a
// directory of 100,000 files.
#include <fcntl.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "dos/file_queries.h"
#include "testing/temp_dir.h"

namespace merlox {
namespace {

// A directory of `files` empty files named "File<n>.Txt", made once per size.
const std::string& DirectoryOf(int files) {
  static testing::TempDir root;
  static std::map<int, std::string> made;
  auto it = made.find(files);
  if (it != made.end()) return it->second;
  std::string dir = root.Path("d" + std::to_string(files));
  testing::MakeDir(dir);
  for (int i = 0; i < files; ++i) {
    std::string path = dir + "/File" + std::to_string(i) + ".Txt";
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
    if (fd >= 0) ::close(fd);
  }
  // An old directory stamp, as a directory has in use: its listing is cached at once.
  testing::SetMtime(dir, 1000000000);
  return made.emplace(files, dir).first->second;
}

struct Fixture {
  explicit Fixture(const std::string& dir)
      : drives(&fs, {{'C', {dir, std::nullopt}}}, dir), dos{&fs, &drives, &error} {}
  host::PosixFileSystem fs;
  ErrorState error;
  host::Drives drives;
  Dos dos;
};

void BM_FileExistsOtherCase(benchmark::State& state) {
  const int entries = static_cast<int>(state.range(0));
  Fixture f(DirectoryOf(entries));
  constexpr int kNames = 10000;
  std::vector<std::string> names;
  for (int i = 0; i < kNames; ++i) names.push_back("C:\\FILE" + std::to_string(i % entries) + ".TXT");
  int64_t found = 0;
  for (auto _ : state) {
    for (const std::string& name : names) found += FileExists(f.dos, name);
  }
  if (found != static_cast<int64_t>(kNames) * state.iterations()) state.SkipWithError("missed");
  state.SetItemsProcessed(state.iterations() * kNames);
}
BENCHMARK(BM_FileExistsOtherCase)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_FileExistsAbsent(benchmark::State& state) {
  const int entries = static_cast<int>(state.range(0));
  Fixture f(DirectoryOf(entries));
  constexpr int kNames = 10000;
  std::vector<std::string> names;
  for (int i = 0; i < kNames; ++i) names.push_back("C:\\NONE" + std::to_string(i) + ".TXT");
  for (auto _ : state) {
    for (const std::string& name : names) benchmark::DoNotOptimize(FileExists(f.dos, name));
  }
  state.SetItemsProcessed(state.iterations() * kNames);
}
BENCHMARK(BM_FileExistsAbsent)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_CountAndReadDirectory(benchmark::State& state) {
  const int entries = static_cast<int>(state.range(0));
  Fixture f(DirectoryOf(entries));
  std::vector<DirectoryRecord> records;
  for (auto _ : state) {
    int64_t count = FileCount(f.dos, "C:\\*.*");
    records.resize(static_cast<size_t>(count));
    uint64_t total = 0;
    size_t listed = ReadDirectory(f.dos, "C:\\*.*", total, records.data(), records.size());
    if (count != entries || listed != static_cast<size_t>(entries)) state.SkipWithError("short");
  }
  state.SetItemsProcessed(state.iterations() * entries);
}
BENCHMARK(BM_CountAndReadDirectory)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace merlox

BENCHMARK_MAIN();
