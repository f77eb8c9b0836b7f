// What drawing costs: the bytes the writer sends to the terminal and the time to build
// and write them, for a change of the whole screen, of one number field, and of the
// fields a copy run changes per file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "host/ansi_writer.h"
#include "testing/memory_terminal.h"
#include "screen/cell_text.h"
#include "screen/direct_output.h"
#include "screen/number_picture.h"

namespace merlox {
namespace {

struct Screen {
  host::MemoryTerminal terminal;
  host::ManualClock clock;
  host::MemorySpeaker speaker;
  Console console{&terminal, &speaker, &clock, {}};
  host::ScreenWriter writer{25, 80, host::WriterStyle{}};
  std::string out;

  // A panel like the copy run's: a framed window over a background, labels and fields.
  Screen() {
    FillRect(console, 1, 1, 25, 80, 0x17, 0xB0);
    FillRect(console, 4, 5, 20, 75, 0x1F, ' ');
    DrawBox(console, 4, 5, 20, 75, 2, 0x1F);
    PrintAt(console, "File        :", 6, 8, 0x1B);
    PrintAt(console, "Size        :", 7, 8, 0x1B);
    PrintAt(console, "Date / Time :", 8, 8, 0x1B);
    PrintAt(console, "  COPYING  ", 18, 35, 0x9E);
    Render();
  }
  size_t Render() {
    out.clear();
    writer.Render(terminal.Grid(), false, 1, 1, out);
    return out.size();
  }
};

int DevNull() {
  static int fd = ::open("/dev/null", O_WRONLY);
  return fd;
}

void Report(benchmark::State& state, size_t bytes) {
  state.counters["bytes_per_change"] =
      benchmark::Counter(static_cast<double>(bytes) / state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

// Every cell changes: two full panels in turn.
void BM_FullScreenChange(benchmark::State& state) {
  Screen screen;
  const bool write = state.range(0) != 0;
  size_t bytes = 0;
  int flip = 0;
  for (auto _ : state) {
    flip ^= 1;
    FillRect(screen.console, 1, 1, 25, 80, flip ? 0x1E : 0x70, flip ? 0xB1 : 'x');
    bytes += screen.Render();
    if (write && ::write(DevNull(), screen.out.data(), screen.out.size()) < 0) state.SkipWithError("write");
  }
  Report(state, bytes);
}
BENCHMARK(BM_FullScreenChange)->Arg(0)->Arg(1)->ArgName("write");

// One ten-cell number field, as a counter moves on.
void BM_SingleFieldChange(benchmark::State& state) {
  Screen screen;
  const bool write = state.range(0) != 0;
  size_t bytes = 0;
  int64_t n = 1000000;
  for (auto _ : state) {
    PrintNumberAt(screen.console, NumberText(++n), "#########,", 0x1B, 0x1E, -1, 10, 22);
    bytes += screen.Render();
    if (write && ::write(DevNull(), screen.out.data(), screen.out.size()) < 0) state.SkipWithError("write");
  }
  Report(state, bytes);
}
BENCHMARK(BM_SingleFieldChange)->Arg(0)->Arg(1)->ArgName("write");

// What one small file of a copy run changes: its name, size, date and time, and the
// counters of files and bytes.
void BM_PerFileFields(benchmark::State& state) {
  Screen screen;
  size_t bytes = 0;
  int64_t n = 0;
  for (auto _ : state) {
    ++n;
    const std::string name = "FILE" + std::to_string(n % 10000) + ".TXT";
    PrintAt(screen.console, name + std::string(12 - name.size(), ' '), 6, 22, 0x1E);
    PrintNumberAt(screen.console, NumberText(n * 37 % 100000), "#########,", 0x1B, 0x1E, -1, 7, 22);
    PrintAt(screen.console, n % 2 ? "12-22-26  10:15a" : "01-03-27  09:42p", 8, 22, 0x1E);
    PrintNumberAt(screen.console, NumberText(n), "File No    :   #########,", 0x1B, 0x1E, -1, 12, 8);
    PrintNumberAt(screen.console, NumberText(n * 4096), "Bytes Used :   #########,", 0x1B, 0x1E, -1, 13, 8);
    bytes += screen.Render();
  }
  Report(state, bytes);
}
BENCHMARK(BM_PerFileFields);

// The same with names in three scripts on a UTF-8 display, shown as the panel shows
// them: turned into cells, fitted to an 18-cell field and drawn.
void BM_PerFileNamesInScripts(benchmark::State& state) {
  Screen screen;
  screen.terminal.SetUtf8(true);
  static const char* const kNames[] = {"Отчёт за квартал.txt", "Ελληνικά.txt",
                                       "日本語メモ.txt", "letter.txt"};
  size_t bytes = 0;
  int64_t n = 0;
  for (auto _ : state) {
    ++n;
    const CellText name = FitMiddle(NameCells(screen.console, kNames[n % 4]), 18);
    PrintAt(screen.console, std::string(18, ' '), 6, 22, 0x1E);
    PrintCellsAt(screen.console, name, 6, 22, 0x1E);
    PrintNumberAt(screen.console, NumberText(n * 37 % 100000), "#########,", 0x1B, 0x1E, -1, 7, 22);
    PrintNumberAt(screen.console, NumberText(n), "File No    :   #########,", 0x1B, 0x1E, -1, 12, 8);
    bytes += screen.Render();
  }
  Report(state, bytes);
}
BENCHMARK(BM_PerFileNamesInScripts);

// Nothing changed: the cost of a flush that has nothing to send.
void BM_NoChange(benchmark::State& state) {
  Screen screen;
  size_t bytes = 0;
  for (auto _ : state) bytes += screen.Render();
  Report(state, bytes);
}
BENCHMARK(BM_NoChange);

}  // namespace
}  // namespace merlox

BENCHMARK_MAIN();
