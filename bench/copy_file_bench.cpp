// Time to copy one large file with CopyFile and the run's 12,288-byte buffer, against cp
// of the same file. The size is MERLOX_BENCH_BYTES (default 1 GiB); the page cache is
// dropped before each copy when possible, so both read from the device alike.
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "dos/copy_file.h"
#include "testing/dos_fixture.h"
#include "testing/temp_dir.h"

namespace merlox {
namespace {

uint64_t BenchBytes() {
  const char* text = std::getenv("MERLOX_BENCH_BYTES");
  return text ? std::strtoull(text, nullptr, 10) : (1ull << 30);
}

struct BigFile {
  testing::TempDir dir;
  std::string source = dir.Path("big.bin");
  BigFile() {
    testing::Shell("head -c " + std::to_string(BenchBytes()) + " /dev/urandom > " + source);
  }
};

BigFile& Big() {
  static BigFile big;
  return big;
}

void DropCaches() { testing::Shell("sync; echo 1 > /proc/sys/vm/drop_caches 2>/dev/null"); }

void BM_CopyFile(benchmark::State& state) {
  BigFile& big = Big();
  testing::DosWorld world;
  std::vector<char> buffer(12288);
  int stage = 0;
  for (auto _ : state) {
    state.PauseTiming();
    testing::Shell("rm -f " + big.dir.Path("copy.bin"));
    DropCaches();
    state.ResumeTiming();
    CopyFile(world.dos, testing::DosPath(big.source), testing::DosPath(big.dir.Path("copy.bin")),
             buffer, stage);
    if (world.error.ErrorFlag()) state.SkipWithError("copy failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * BenchBytes()));
}

void BM_Cp(benchmark::State& state) {
  BigFile& big = Big();
  for (auto _ : state) {
    state.PauseTiming();
    testing::Shell("rm -f " + big.dir.Path("copy.bin"));
    DropCaches();
    state.ResumeTiming();
    testing::Shell("cp --preserve=timestamps " + big.source + " " + big.dir.Path("copy.bin"));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * BenchBytes()));
}

BENCHMARK(BM_CopyFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Cp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace merlox

BENCHMARK_MAIN();
