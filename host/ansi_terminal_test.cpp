/*
 * Runs the terminal class on plain files in place of the three standard streams, so that the keys
 * come from fixed bytes and whatever is drawn or reported can be read back and compared.
 */
#include "host/ansi_terminal.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace merlox::host {
namespace {

// Standard input a file of bytes, standard output and error files: no terminal at all.
class NoTerminalTest : public ::testing::Test {
 protected:
  NoTerminalTest() {
    testing::WriteFile(dir_.Path("in"), "y\x1B[A\r\n");
    in_ = ::open(dir_.Path("in").c_str(), O_RDONLY);
    out_ = ::open(dir_.Path("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    err_ = ::open(dir_.Path("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  // The descriptors are closed before dir_, a member, is destroyed.
  ~NoTerminalTest() override {
    ::close(in_);
    ::close(out_);
    ::close(err_);
  }
  testing::TempDir dir_;
  int in_, out_, err_;
};

TEST_F(NoTerminalTest, KeysFromBytesThenEscAndReportsOnStandardError) {
  AnsiTerminal terminal(in_, out_, err_);
  EXPECT_FALSE(terminal.Visible());
  EXPECT_FALSE(terminal.KeyWaiting());  // a script's bytes are answers, not typed ahead
  EXPECT_EQ(terminal.ReadKey(), 'y');
  // The three bytes Esc [ A make one key, and the CR LF after them a single 13.
  EXPECT_EQ(terminal.ReadKey(), -72);
  EXPECT_EQ(terminal.ReadKey(), 13);
  EXPECT_EQ(terminal.ReadKey(), 27);
  EXPECT_EQ(terminal.ReadKey(), 27);

  terminal.Grid()[0] = Cell{'X', 0x1E};
  terminal.SetCursor(true, 2, 2);
  terminal.Flush(true);
  terminal.Report("File \x1B[31mred\x1B[0m not found");
  terminal.Restore(true);
  // Even a forced flush and a kept grid write nothing here.
  EXPECT_EQ(testing::ReadFile(dir_.Path("out")), "");
  EXPECT_EQ(testing::ReadFile(dir_.Path("err")), "merlox: File ^[[31mred^[[0m not found\n");
}

}  // namespace
}  // namespace merlox::host
