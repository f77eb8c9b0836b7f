/*
 * Checks the hidden names in both directions: names built by TemporaryName and SetAsideNamesFor
 * are parsed back with ParseOwnName, and names written by hand are parsed or refused. MakerGone is
 * then asked about parsed names whose process id and boot id are chosen to reach its different
 * answers. No file is made under these names; the tests work on strings, this process's id and the
 * running system's boot id.
 */
#include "host/own_names.h"

#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "testing/own_files.h"

namespace merlox::host {
namespace {

using testing::ThisBootId;

// Must stay 32 lowercase hex digits, or ParseOwnName refuses the name before MakerGone can compare
// boots.
const std::string kOtherBoot = "0123456789abcdef0123456789abcdef";

TEST(OwnNamesTest, TheNamesMadeTellTheirKindAndTheirMaker) {
  const std::string pid = std::to_string(::getpid());
  const std::string temporary = TemporaryName(0);
  const std::string stem = temporary.substr(0, temporary.size() - 4);
  // The prefix takes 4 characters and the random part 8, so the process id's dot stands at index
  // 12.
  EXPECT_EQ(temporary.substr(12), "." + pid + "." + ThisBootId() + ".tmp") << temporary;
  const std::optional<OwnName> parsed = ParseOwnName(temporary);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->kind, OwnName::Kind::kTemporary);
  EXPECT_EQ(parsed->stem, stem);
  EXPECT_TRUE(parsed->makerKnown);
  EXPECT_EQ(parsed->pid, ::getpid());
  EXPECT_EQ(parsed->bootId, ThisBootId());
  EXPECT_FALSE(MakerGone(*parsed)) << "this process made it";
  EXPECT_TRUE(IsOwnName(temporary));
  EXPECT_NE(TemporaryName(0), temporary) << "drawn afresh on every call";

  const SetAsideNames short_ = SetAsideNamesFor(1, "Report 2024.txt");
  EXPECT_EQ(short_.record, "");
  const std::optional<OwnName> aside = ParseOwnName(short_.aside);
  ASSERT_TRUE(aside);
  EXPECT_EQ(aside->kind, OwnName::Kind::kSetAside);
  EXPECT_EQ(aside->keptName, "Report 2024.txt");
  EXPECT_EQ(short_.aside, aside->stem + ".del.Report 2024.txt");

  // A name that would pass NAME_MAX inside the hidden name, or a record asked for.
  for (const auto& [name, record] : {std::pair{std::string(230, 'n'), false},
                                     std::pair{std::string("short"), true}}) {
    // Even with a one-digit process id the stem has 12 + 1 + 1 + 1 + 32 = 47 bytes; ".del." and
    // 230 more make 282, past NAME_MAX (255). The short name would fit and gets a record because
    // it is asked for.
    const SetAsideNames names = SetAsideNamesFor(2, name, record);
    const std::optional<OwnName> set = ParseOwnName(names.aside);
    const std::optional<OwnName> kept = ParseOwnName(names.record);
    ASSERT_TRUE(set && kept) << name;
    EXPECT_EQ(set->kind, OwnName::Kind::kSetAside);
    EXPECT_EQ(set->keptName, "");
    EXPECT_EQ(kept->kind, OwnName::Kind::kNameRecord);
    EXPECT_EQ(names.aside, set->stem + ".del");
    // Compared with the stem of the set-aside name, not the record's own: a stem drawn separately
    // for each would break the pairing.
    EXPECT_EQ(names.record, set->stem + ".nam");
  }
}

TEST(OwnNamesTest, OnlyTheProgramsOwnNamesParse) {
  const std::string boot = ThisBootId();
  struct Case {
    std::string name;
    bool own;
    bool makerKnown;
  };
  // The refused names mostly differ from a valid one in a single detail: a boot id of 31 digits,
  // process id 0, or ".del." with no name after the dot.
  const Case cases[] = {
      {".~mxabcdefgh.tmp", true, false},  // an earlier build's
      {".~mx0a1b2c3d.4711." + boot + ".tmp", true, true},
      {".~mx0a1b2c3d.4711." + boot + ".del.x", true, true},
      {".~mx0a1b2c3d.4711." + boot + ".del", true, true},
      {".~mx0a1b2c3d.4711." + boot + ".nam", true, true},
      {".~mx0a1b2c3d.4711." + boot + ".del.a.b.c", true, true},
      {".~mx", false, false},
      {".~mxABCDEFGH.tmp", false, false},
      {".~mxabcdefg.tmp", false, false},
      {".~mxabcdefgh.txt", false, false},
      {"~mxabcdefgh.tmp", false, false},
      {".~mxabcdefgh.tmp.txt", false, false},
      {".~mx0a1b2c3d.4711." + boot.substr(1) + ".tmp", false, false},
      {".~mx0a1b2c3d.0." + boot + ".tmp", false, false},
      {".~mx0a1b2c3d.." + boot + ".tmp", false, false},
      {".~mx0a1b2c3d.4711." + boot + ".del.", false, false},
      {".~mx0a1b2c3d.4711." + boot + ".tmpx", false, false},
      {".~mx0a1b2c3d.4711." + boot + ".namx", false, false},
      {".~mx0a1b2c3d.4711.0123456789ABCDEF0123456789ABCDEF.tmp", false, false},
      {"report.txt", false, false},
  };
  for (const Case& c : cases) {
    const std::optional<OwnName> parsed = ParseOwnName(c.name);
    EXPECT_EQ(parsed.has_value(), c.own) << c.name;
    // IsOwnName tests the prefix itself before parsing, so its answer is checked separately.
    EXPECT_EQ(IsOwnName(c.name), c.own) << c.name;
    if (parsed) {
      EXPECT_EQ(parsed->makerKnown, c.makerKnown) << c.name;
    }
  }
}

TEST(OwnNamesTest, AMakerIsGoneWhenItsBootOrItsProcessIs) {
  struct Case {
    const char* label;
    std::string boot;
    int64_t pid;
    bool gone;
  };
  // Process 1 may answer EPERM to an ordinary user, which still counts as running. The last case
  // pairs this process's id with another boot: the boot must be compared first, or the maker would
  // seem alive.
  const Case cases[] = {
      {"this process", ThisBootId(), ::getpid(), false},
      {"a process that runs", ThisBootId(), 1, false},
      {"no such process", ThisBootId(), testing::EndedProcessId(), true},
      {"another boot", kOtherBoot, ::getpid(), true},
  };
  for (const Case& c : cases) {
    // Built by hand because TemporaryName can put in no process id or boot id but the current
    // ones.
    const std::string name =
        ".~mx0a1b2c3d." + std::to_string(c.pid) + "." + c.boot + ".tmp";
    const std::optional<OwnName> parsed = ParseOwnName(name);
    ASSERT_TRUE(parsed) << c.label;
    EXPECT_EQ(MakerGone(*parsed), c.gone) << c.label;
  }
  // A name that tells no maker is never taken for one that ended.
  EXPECT_FALSE(MakerGone(*ParseOwnName(".~mxabcdefgh.tmp")));
}

}  // namespace
}  // namespace merlox::host
