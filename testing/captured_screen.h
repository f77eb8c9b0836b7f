#ifndef MERLOX_TESTING_CAPTURED_SCREEN_H_
#define MERLOX_TESTING_CAPTURED_SCREEN_H_

#include <string>
#include <vector>

namespace merlox::testing {

// One cell of the terminal as the user sees it: the glyph (UTF-8) and the PC attribute
// that its colours stand for (PC colour order, bright foreground +8, blink +128; the
// terminal's default colours count as light grey on black).
struct ScreenCell {
  std::string glyph;
  int attr = 0x07;
};

// The glyphs of `width` cells from column `col` (from 1) of a row of cells.
std::string Glyphs(const std::vector<ScreenCell>& cells, int col, int width);

// A whole capture-pane -e screen, rows from 1, columns from 1: its SGR sequences applied
// (a colour holds from where it is given, across lines), one cell per glyph and a second
// one of glyph "" after a wide glyph (which takes two columns), each row at least 80
// cells with blanks of the default colours after its last glyph. A cell outside it reads
// as such a blank.
class CapturedScreen {
 public:
  explicit CapturedScreen(const std::string& capture);

  int rows() const { return static_cast<int>(rows_.size()); }
  // The cells of a row; none past the last.
  std::vector<ScreenCell> Row(int row) const;
  const ScreenCell& Cell(int row, int col) const;
  // The glyphs of cells (row, col) .. (row, col + n - 1) as code page 437 bytes ('?' for
  // a glyph outside it), so that frame and block characters compare as the program drew
  // them.
  std::string Cp437Text(int row, int col, int n) const;
  // The attributes of the same cells.
  std::vector<int> Attrs(int row, int col, int n) const;

 private:
  std::vector<std::vector<ScreenCell>> rows_;
};

}  // namespace merlox::testing

#endif  // MERLOX_TESTING_CAPTURED_SCREEN_H_
