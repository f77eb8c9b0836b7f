// Files in flight in the copy run: with later copies in flight, a failure that ends the
// loop names none of them and makes none of their backups, and a box waits with them
// unnamed.
#include "engine/files_in_flight.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "testing/in_flight_fixture.h"

namespace merlox {
namespace {

using testing::DosPath;
using testing::FsCall;
using testing::ListDir;
using testing::ReadFile;
using testing::WriteFile;

using testing::InFlightTest;
using testing::kFiles;

// The copies ahead of their turn take room on the disk that a run one file at a time would
// still have: a file is called too large only by the room measured with none in flight.
// Four files of 60 KiB fit a tmpfs of 256 KiB; as the second is tested, the first is
// named and the three after it are made ahead of their turn, which leaves 16 KiB.
TEST_F(InFlightTest, AFileIsTooLargeOnlyForTheRoomMeasuredWithNoneInFlight) {
  testing::ScratchMount medium("256k");
  if (!medium.mounted()) GTEST_SKIP() << "mounting needs root";
  std::vector<std::string> order = Prepare(8, false, 4, 60 << 10);
  for (std::string& name : order) name = Src() + "/" + name;
  // The first file's first read waits until each later one has been read twice (its
  // bytes are in its copy, the next read finds its end): all three are made as the
  // second file is tested.
  std::mutex mutex;
  std::condition_variable read;
  std::map<std::string, int> reads;
  bool released = false;
  bool madeAhead = false;
  world_.fs.beforeRead = [&](const std::string& path) {
    std::unique_lock<std::mutex> lock(mutex);
    ++reads[path];
    read.notify_all();
    if (path != order[0] || released) return;
    released = true;
    madeAhead = read.wait_for(lock, std::chrono::seconds(60), [&] {
      return reads[order[1]] >= 2 && reads[order[2]] >= 2 && reads[order[3]] >= 2;
    });
  };
  EXPECT_FALSE(Run(medium.path()));
  world_.fs.beforeRead = nullptr;
  // The later copies were made while the first one's worker waited.
  EXPECT_TRUE(madeAhead);
  EXPECT_EQ(boxes_.texts, std::vector<std::string>{});
  EXPECT_EQ(ListDir(medium.path()), "f1.dat f2.dat f3.dat f4.dat");
  EXPECT_FALSE(outcome_.notDone);
}

// The sixth file's transfer fails with an I/O error while the files after it are in
// flight: the run ends as one at a time ends, with the same destination.
TEST_F(InFlightTest, AFailedTransferNamesNoLaterFileAndMakesNoLaterBackup) {
  std::string oneAtATime;
  int errorOneAtATime = 0;
  for (int jobs : {1, 8}) {
    const std::vector<std::string> order = Prepare(jobs, /*old=*/true);
    world_.fs.Fail(FsCall::kCopyRange, EIO, Src() + "/" + order[5]);
    EXPECT_FALSE(Run()) << jobs;
    const std::string destination = Destination();
    // The five before it copied, each with its backup; its own backup made before its
    // transfer, and no copy under its name; every later file as it was, without a
    // backup, and no copy left unnamed or hidden.
    std::string expected;
    for (size_t i = 0; i < order.size(); ++i) {
      const std::string stem = order[i].substr(0, order[i].find('.'));
      if (i <= 5) expected += stem + ".SAV=old-" + order[i] + " ";
      if (i < 5) expected += order[i] + "=new ";
      if (i > 5) expected += order[i] + "=old-" + order[i] + " ";
    }
    EXPECT_EQ(destination, SortedWords(expected)) << jobs;
    if (jobs == 1) {
      oneAtATime = destination;
      errorOneAtATime = world_.error.ErrorNumber();
      // One at a time, no file after the failed one was begun.
      EXPECT_EQ(Staged(), 6) << jobs;
    } else {
      EXPECT_EQ(destination, oneAtATime);
      EXPECT_EQ(world_.error.ErrorNumber(), errorOneAtATime);
      // Later files were in flight when the failure was taken back.
      EXPECT_GT(Staged(), 6) << jobs;
    }
    EXPECT_NE(world_.error.ErrorNumber(), 0) << jobs;
  }
}

// The sixth file's source cannot be opened. In stop mode its box comes after the five
// before it are named and logged, while later copies wait unnamed, and ends the run with
// none of them named. Otherwise it has no box: its line is told in its turn, after the
// five before it are named, and the run goes on; the one box after the last file finds
// every other file named.
TEST_F(InFlightTest, AFailureIsToldAfterEarlierFilesAndLaterOnesStayUnnamedAtItsBox) {
  for (bool stop : {false, true}) {
    for (int jobs : {1, 8}) {
      const std::string what = std::to_string(jobs) + (stop ? " jobs, stop mode" : " jobs");
      const std::vector<std::string> order = Prepare(jobs, /*old=*/false);
      options_.stopOnError = stop;
      world_.fs.Fail(FsCall::kOpen, EACCES, Src() + "/" + order[5]);
      std::string atTheBox;
      int stagedAtTheBox = 0;
      boxes_.atBox = [&](int) {
        atTheBox = Destination();
        stagedAtTheBox = Staged();
      };
      std::vector<std::string> told;
      std::string atTheLine;
      terminal_.OnReport([&](const std::string& line) {
        told.push_back(line);
        atTheLine = Destination();
      });
      const bool ended = Run();
      boxes_.atBox = nullptr;
      terminal_.OnReport(nullptr);
      options_.stopOnError = false;
      EXPECT_EQ(ended, stop) << what;
      EXPECT_EQ(told, std::vector<std::string>{"Access denied - " + DosPath(Src()) + "\\" +
                                               order[5]})
          << what;
      std::string before;
      std::string all;
      for (size_t i = 0; i < order.size(); ++i) {
        if (i < 5) before += order[i] + "=new ";
        if (i != 5) all += order[i] + "=new ";
      }
      EXPECT_EQ(atTheLine, SortedWords(before)) << what;
      EXPECT_EQ(Destination(), SortedWords(stop ? before : all)) << what;
      if (!stop) {
        EXPECT_EQ(boxes_.texts,
                  std::vector<std::string>{"1 files could not be copied - listed after the run"})
            << what;
        EXPECT_EQ(atTheBox, SortedWords(all)) << what;
        continue;
      }
      ASSERT_EQ(boxes_.texts.size(), 1u) << what;
      EXPECT_EQ(atTheBox, SortedWords(before)) << what;
      // Five copies named and, with eight jobs, later ones staged and waiting.
      if (jobs == 1) {
        EXPECT_EQ(stagedAtTheBox, 5) << what;
      } else {
        EXPECT_GT(stagedAtTheBox, 5) << what;
      }
    }
  }
}

}  // namespace
}  // namespace merlox

namespace merlox {
namespace {

// A copy to be verified is written out and read back from the device by its worker: its
// turn compares it with its source without dropping it again, reading it by its name.
// With one job nothing is made ahead: the comparison at the file's turn drops the named
// copy's pages itself.
TEST_F(InFlightTest, AVerifiedCopyIsReadBackFromTheDeviceAheadOfItsTurn) {
  for (int jobs : {1, 8}) {
    Prepare(jobs, /*old=*/false);
    options_.verifyCopies = true;
    EXPECT_FALSE(Run()) << jobs;
    EXPECT_FALSE(outcome_.notDone) << jobs;
    int prefetched = 0;
    int droppedUnnamed = 0;
    int droppedByName = 0;
    int readByName = 0;
    for (const std::string& e : world_.fs.events) {
      const bool unnamed = e.find("/(unnamed)") != std::string::npos;
      if (e.rfind("prefetch ", 0) == 0) prefetched += unnamed;
      if (e.rfind("drop ", 0) == 0) (unnamed ? droppedUnnamed : droppedByName) += 1;
      if (e.rfind("read " + Dst() + "/f", 0) == 0) ++readByName;
    }
    const int ahead = jobs > 1 ? kFiles : 0;
    EXPECT_EQ(prefetched, ahead) << jobs;
    EXPECT_EQ(droppedUnnamed, ahead) << jobs;
    EXPECT_EQ(droppedByName, kFiles - ahead) << jobs;
    EXPECT_GE(readByName, kFiles) << jobs;
    std::string expected;
    for (int i = 1; i <= kFiles; ++i) expected += "f" + std::to_string(i) + ".dat=new ";
    EXPECT_EQ(Destination(), SortedWords(expected)) << jobs;
  }
}

}  // namespace
}  // namespace merlox
