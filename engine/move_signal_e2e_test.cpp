// An ending signal (SIGTERM) during a move of many small files by the real program: the
// log claims exactly what went, and every file is whole in one place or the other.
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "testing/move_kill_fixture.h"

namespace merlox {
namespace {

using testing::DestinationPlace;
using testing::kDestinationPlaces;
using testing::DosPath;
using testing::MoveKillTest;
using testing::MoveMode;
using testing::WriteFile;

// An ending signal during a move of many small files, whose sources go in groups (or whose
// renames wait for one flush of them): the log tells exactly the sources that went, and
// every file is whole in one place or the other.
TEST_F(MoveKillTest, AnEndingSignalDuringAMoveLeavesATrueLog) {
  constexpr int kFiles = 3000;
  const std::string log = dir_.Path("MOVE.LOG");
  const MoveMode mode{"/M /L", {"/M", "/L@" + DosPath(log)}};
  for (const DestinationPlace& where : kDestinationPlaces) {
  if (!Destination(where.anotherDisk)) continue;
  SCOPED_TRACE(where.text);
  // What the log says of a file that went: its deletion after its copy, or its rename.
  const std::string wentLine =
      where.anotherDisk ? " has been deleted!\r\n" : "\r\n              Moved by rename.\r\n";
  auto sourcesLeft = [&] {
    int left = 0;
    DIR* d = ::opendir(dir_.Path("src").c_str());
    while (const struct dirent* entry = d != nullptr ? ::readdir(d) : nullptr) {
      left += entry->d_name[0] == 'f';
    }
    if (d != nullptr) ::closedir(d);
    return left;
  };
  // The signal comes once some sources are gone and others wait; on a machine so loaded
  // that the move ends first, the trial is made again.
  int status = 0;
  for (int trial = 0; trial < 3 && status != 128 + SIGTERM; ++trial) {
    testing::Shell("rm -rf '" + dir_.Path("src") + "' '" + dst_ + "' '" + log + "'");
    testing::MakeDir(dir_.Path("src"));
    testing::MakeDir(dst_);
    for (int i = 0; i < kFiles; ++i) {
      WriteFile(dir_.Path("src/f" + std::to_string(i)), testing::SeededBytes(4096, static_cast<uint32_t>(i)));
    }
    const pid_t pid = Start(mode, "8");
    bool ended = false;
    while (!ended && sourcesLeft() == kFiles) {
      int raw = 0;
      ended = ::waitpid(pid, &raw, WNOHANG) == pid;
    }
    if (ended) continue;
    ::kill(pid, SIGTERM);
    status = Wait(pid);
  }
  ASSERT_EQ(status, 128 + SIGTERM) << "the move ended before the signal, three times";

  const std::string text = testing::ReadFile(log);
  int gone = 0;
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = "f" + std::to_string(i);
    const std::string source = dir_.Path("src/" + name);
    const bool there = ::access(source.c_str(), F_OK) == 0;
    const bool logged = text.find("\\" + name + wentLine) != std::string::npos;
    EXPECT_EQ(logged, !there) << name;
    if (!there) {
      ++gone;
      EXPECT_EQ(testing::ReadFile(Dst(name)),
                testing::SeededBytes(4096, static_cast<uint32_t>(i)))
          << name;
    }
  }
  EXPECT_GT(gone, 0);
  }
}

}  // namespace
}  // namespace merlox
