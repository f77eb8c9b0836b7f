/*
 * Turns a grid of character cells into escape sequences and glyphs, sending only what differs from
 * what the terminal already shows. Render walks the visible cells and passes each changed one to
 * MoveTo and then PutGlyph, which share a record of the cursor position and the attribute in
 * force. The record holds only if the bytes of each Render reach the terminal in order; after
 * anything else writes there, Invalidate must come first. AppendPlainGrid stands apart: it keeps
 * no record and writes the rows as ordinary lines.
 */
#include "host/ansi_writer.h"

#include <algorithm>
#include <cstring>

#include "host/cp437.h"

namespace merlox::host {
namespace {

// Padding bytes would have no fixed value and could make equal rows compare as different.
static_assert(sizeof(Cell) == 2, "a row of cells is compared as bytes");

// PC colour number -> ANSI colour number.
static const int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// A short gap of unchanged cells is cheaper to write again than to jump over.
constexpr int kMaxRewrittenGap = 3;

// Takes n from 0 up. Digits come out last first, so they are buffered and copied backwards; the do
// loop makes 0 give one digit.
void AppendNumber(int n, std::string& out) {
  char digits[12];
  int len = 0;
  do {
    digits[len++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  while (len > 0) out += digits[--len];
}

void AppendGlyph(uint8_t ch, const WriterStyle& style, std::string& out) {
  if (style.utf8) {
    out += Cp437Utf8(ch);
  } else {
    out += Cp437Ascii(ch);
  }
}

}  // namespace

ScreenWriter::ScreenWriter(int rows, int cols, WriterStyle style)
    : rows_(rows),
      cols_(cols),
      viewRows_(rows),
      viewCols_(cols),
      style_(style),
      shown_(rows * cols),
      known_(rows * cols, false),
      rowKnown_(rows, false) {}

// Only clamps the size. Widening needs an Invalidate afterwards, because rowKnown_ vouches only
// for the columns that were visible when the row was drawn.
void ScreenWriter::SetViewport(int rows, int cols) {
  viewRows_ = std::max(0, std::min(rows, rows_));
  viewCols_ = std::max(0, std::min(cols, cols_));
}

void ScreenWriter::Invalidate() {
  std::fill(known_.begin(), known_.end(), false);
  std::fill(rowKnown_.begin(), rowKnown_.end(), false);
  atRow_ = atCol_ = attr_ = -1;
  cursorKnown_ = false;
}

void ScreenWriter::AppendSgr(int attr, const WriterStyle& style, std::string& out) {
  out += "\x1B[0";
  if (attr & kBlinkBit) out += ";5";
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  if (style.monochrome) {
    if (fg & 0x08) out += ";1";
    // Reverse stands for dark text on a coloured ground: 0x70 gets it, while 0x1E is only bold.
    if (bg != 0 && (fg & 0x07) == 0) out += ";7";
  } else {
    out += ';';
    // For 0x1E the foreground is 14, so 90 + kAnsiColour[6] gives 93, and background 1 gives 44.
    AppendNumber((fg & 0x08 ? 90 : 30) + kAnsiColour[fg & 0x07], out);
    out += ';';
    AppendNumber(40 + kAnsiColour[bg], out);
  }
  out += 'm';
}

void ScreenWriter::MoveTo(int row, int col, std::string& out) {
  if (atRow_ == row && atCol_ == col) return;
  // The column may be unknown here, since CR returns to column 0 from anywhere; only the row must
  // be known.
  if (col == 0 && atRow_ >= 0 && row == atRow_ + 1) {
    out += "\r\n";  // the next row's start, never from the last row: nothing scrolls
    atRow_ = row;
    atCol_ = 0;
    return;
  }
  out += "\x1B[";
  if (atRow_ == row) {
    AppendNumber(col + 1, out);  // same row: column only
    out += 'G';
  } else {
    AppendNumber(row + 1, out);
    out += ';';
    AppendNumber(col + 1, out);
    out += 'H';
  }
  atRow_ = row;
  atCol_ = col;
}

void ScreenWriter::PutGlyph(const Cell& cell, std::string& out) {
  if (cell.attr != attr_) {
    AppendSgr(cell.attr, style_, out);
    attr_ = cell.attr;
  }
  AppendGlyph(cell.ch, style_, out);
  // A glyph of ambiguous width may take two columns: the next one is placed anew. With
  // autowrap off the cursor stays in the last column after it is written.
  if (style_.utf8 && Cp437Ambiguous(cell.ch)) {
    atCol_ = -1;
  } else if (atCol_ + 1 < viewCols_) {
    ++atCol_;
  } else {
    // The row stays known, so the next row can still be reached by a line end.
    atCol_ = -1;
  }
}

void ScreenWriter::Render(const Cell* grid, bool cursorVisible, int cursorRow, int cursorCol,
                          std::string& out) {
  const size_t before = out.size();
  for (int r = 0; r < viewRows_; ++r) {
    const int base = r * cols_;
    // Most flushes change a few fields: rows that are shown as they stand cost one compare.
    if (rowKnown_[r] && std::memcmp(&shown_[base], &grid[base], viewCols_ * sizeof(Cell)) == 0) {
      continue;
    }
    for (int c = 0; c < viewCols_; ++c) {
      const Cell& want = grid[base + c];
      if (known_[base + c] && shown_[base + c] == want) continue;
      // Rewrite a short run of unchanged cells rather than move over it.
      if (atRow_ == r && atCol_ >= 0 && atCol_ < c && c - atCol_ <= kMaxRewrittenGap) {
        bool cheap = true;
        for (int g = atCol_; g < c && cheap; ++g) {
          const Cell& gap = grid[base + g];
          cheap = gap.attr == attr_ && gap.ch >= 0x20 && gap.ch < 0x7F;
        }
        if (cheap) {
          for (int g = atCol_; g < c; ++g) PutGlyph(grid[base + g], out);
        }
      }
      MoveTo(r, c, out);
      PutGlyph(want, out);
      shown_[base + c] = want;
      known_[base + c] = true;
    }
    rowKnown_[r] = true;
  }
  // Drawing moves the terminal's cursor, so a visible one has to be put back even if its own
  // position is the same.
  const bool drew = out.size() != before;
  if (cursorVisible) {
    if (drew || !cursorKnown_ || !cursorShown_ || cursorRow != cursorRow_ ||
        cursorCol != cursorCol_) {
      MoveTo(cursorRow - 1, cursorCol - 1, out);
    }
    if (!cursorKnown_ || !cursorShown_) out += "\x1B[4 q\x1B[?25h";
  } else if (!cursorKnown_ || cursorShown_) {
    out += "\x1B[?25l";
  }
  cursorKnown_ = true;
  cursorShown_ = cursorVisible;
  cursorRow_ = cursorRow;
  cursorCol_ = cursorCol;
}

void ScreenWriter::AppendPlainGrid(const Cell* grid, int rows, int cols, int viewRows,
                                   int viewCols, const WriterStyle& style, std::string& out) {
  for (int r = 0; r < std::min(rows, viewRows); ++r) {
    const Cell* row = grid + r * cols;
    int end = std::min(cols, viewCols);
    // Only blanks in attribute 0x07 are dropped; a blank with another attribute may show colour
    // and is kept.
    while (end > 0 && (row[end - 1].ch == ' ' || row[end - 1].ch == 0) &&
           row[end - 1].attr == 0x07) {
      --end;
    }
    // Each line ends with a reset, so the attribute has to be selected again on the next.
    int attr = -1;
    for (int c = 0; c < end; ++c) {
      if (row[c].attr != attr) {
        AppendSgr(row[c].attr, style, out);
        attr = row[c].attr;
      }
      AppendGlyph(row[c].ch, style, out);
      // Column c + 2 is the next cell counted from 1; after the last cell the line end does the
      // placing.
      if (style.utf8 && Cp437Ambiguous(row[c].ch) && c + 1 < end) {
        out += "\x1B[";
        AppendNumber(c + 2, out);
        out += 'G';
      }
    }
    out += "\x1B[0m\r\n";
  }
}

}  // namespace merlox::host
