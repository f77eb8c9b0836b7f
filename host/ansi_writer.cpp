#include "host/ansi_writer.h"

#include <algorithm>
#include <cstring>

#include "host/char_width.h"
#include "host/cp437.h"
#include "host/utf8_cells.h"

namespace merlox::host {
namespace {

static_assert(sizeof(Cell) == 4, "a row of cells is compared as bytes");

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

// Appends what one cell shows of `ch` drawn alone: the character where it takes one
// cell; a blank for NUL (as on the PC), for the right half of a wide character and for a
// wide character without its right half; "?" for a character of no width (a control
// among them, so no cell can send one). Without UTF-8, the ASCII look-alike of its code
// page 437 glyph, or "?". True when the glyph is of ambiguous width: the terminal may draw
// it two columns wide, so the cursor is placed anew after it.
bool AppendCellGlyph(char32_t ch, const WriterStyle& style, std::string& out) {
  if (ch >= 0x20 && ch < 0x7F) {
    out += static_cast<char>(ch);
    return false;
  }
  if (ch == 0 || ch == kWideTail) {
    out += ' ';
    return false;
  }
  if (!style.utf8) {
    const int code = Cp437FromGlyph(ch);
    out += code < 0 ? '?' : Cp437Ascii(static_cast<uint8_t>(code));
    return false;
  }
  switch (WidthOf(ch)) {
    case CharWidth::kNone:
      out += '?';
      return false;
    case CharWidth::kWide:
      out += ' ';
      return false;
    case CharWidth::kAmbiguous:
      AppendUtf8(ch, out);
      return true;
    case CharWidth::kNarrow:
      break;
  }
  AppendUtf8(ch, out);
  return false;
}

// What the writer holds for a cell whose content on the terminal is not known: no
// character of the grid (kWideTail is the highest) is this one.
constexpr Cell kUnknown{0xFFFFFF, 0};

bool IsRightHalf(const Cell& cell) { return cell.ch == kWideTail; }

// The cells drawn together from `c` of a row: 2 for a character with its right half
// beside it within the first `limit` cells, else 1.
int UnitAt(const Cell* row, int c, int limit) {
  return row[c].ch != kWideTail && c + 1 < limit && row[c + 1].ch == kWideTail ? 2 : 1;
}

// True when the unit of two cells is a wide character that the display shows as one
// glyph over both.
bool IsWideGlyph(const Cell* unit, const WriterStyle& style) {
  return style.utf8 && unit[0].ch >= 0x1100 && WidthOf(unit[0].ch) == CharWidth::kWide;
}

}  // namespace

ScreenWriter::ScreenWriter(int rows, int cols, WriterStyle style)
    : rows_(rows),
      cols_(cols),
      viewRows_(rows),
      viewCols_(cols),
      style_(style),
      shown_(rows * cols, kUnknown) {}

// Only clamps the size. Widening needs an Invalidate afterwards, because rowKnown_ vouches only
// for the columns that were visible when the row was drawn.
void ScreenWriter::SetViewport(int rows, int cols) {
  viewRows_ = std::max(0, std::min(rows, rows_));
  viewCols_ = std::max(0, std::min(cols, cols_));
}

void ScreenWriter::Invalidate() {
  std::fill(shown_.begin(), shown_.end(), kUnknown);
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

void ScreenWriter::SetAttr(int attr, std::string& out) {
  if (attr == attr_) return;
  AppendSgr(attr, style_, out);
  attr_ = attr;
}

void ScreenWriter::PutCell(int row, int col, const Cell& cell, std::string& out) {
  MoveTo(row, col, out);
  SetAttr(cell.attr, out);
  // With autowrap off the cursor stays in the last column after it is written.
  if (AppendCellGlyph(cell.ch, style_, out) || atCol_ + 1 >= viewCols_) {
    atCol_ = -1;
  } else {
    ++atCol_;
  }
}

void ScreenWriter::PutUnit(int row, int col, const Cell* unit, int span, std::string& out) {
  if (span == 2 && IsWideGlyph(unit, style_)) {
    MoveTo(row, col, out);
    SetAttr(unit[0].attr, out);
    AppendUtf8(unit[0].ch, out);
    // Terminals built on other tables may disagree on the width: the next cell is placed.
    atCol_ = -1;
    return;
  }
  for (int k = 0; k < span; ++k) PutCell(row, col + k, unit[k], out);
}

void ScreenWriter::DrawUnit(int row, int col, const Cell* cells, int span, std::string& out) {
  // Rewrite a short run of unchanged cells rather than move over it.
  if (atRow_ == row && atCol_ >= 0 && atCol_ < col && col - atCol_ <= kMaxRewrittenGap) {
    bool cheap = true;
    for (int g = atCol_; g < col && cheap; ++g) {
      cheap = cells[g].attr == attr_ && cells[g].ch >= 0x20 && cells[g].ch < 0x7F;
    }
    if (cheap) {
      for (int g = atCol_; g < col; ++g) PutCell(row, g, cells[g], out);
    }
  }
  PutUnit(row, col, cells + col, span, out);
}

void ScreenWriter::Render(const Cell* grid, bool cursorVisible, int cursorRow, int cursorCol,
                          std::string& out) {
  const size_t before = out.size();
  for (int r = 0; r < viewRows_; ++r) {
    const Cell* row = grid + r * cols_;
    Cell* shown = &shown_[r * cols_];
    // Most flushes change a few fields: rows that are shown as they stand cost one compare.
    if (std::memcmp(shown, row, viewCols_ * sizeof(Cell)) == 0) continue;
    for (int c = 0; c < viewCols_;) {
      if (shown[c] == row[c]) {
        ++c;
        continue;
      }
      // The character left of a cell that became or stopped being a right half is drawn
      // again, and drawing begins at the left half of a wide character.
      int at = c;
      if (at > 0 && IsRightHalf(shown[at]) != IsRightHalf(row[at])) --at;
      if (at > 0 && IsRightHalf(row[at]) && !IsRightHalf(row[at - 1])) --at;
      for (; at <= c;) {
        const int span = UnitAt(row, at, viewCols_);
        const int next = at + span;
        bool changed = false;
        for (int k = 0; k < span; ++k) changed = changed || shown[at + k] != row[at + k];
        // The cell after was the right half of this one: the character lost it.
        if (next < viewCols_ && IsRightHalf(shown[next]) && !IsRightHalf(row[next])) {
          changed = true;
        }
        if (changed) {
          DrawUnit(r, at, row, span, out);
          std::copy(row + at, row + next, shown + at);
          // Over the left half of a wide character the terminal blanks its right half.
          if (next < viewCols_ && IsRightHalf(shown[next])) shown[next] = kUnknown;
        }
        at = next;
      }
      c = at;
    }
  }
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
    while (end > 0 && (row[end - 1].ch == U' ' || row[end - 1].ch == 0) &&
           row[end - 1].attr == 0x07) {
      --end;
    }
    int attr = -1;
    for (int c = 0; c < end;) {
      const int span = UnitAt(row, c, end);
      const bool wide = span == 2 && IsWideGlyph(row + c, style);
      for (int k = 0; k < (wide ? 1 : span); ++k) {
        if (row[c + k].attr != attr) {
          AppendSgr(row[c + k].attr, style, out);
          attr = row[c + k].attr;
        }
        bool placeAgain = wide;
        if (wide) {
          AppendUtf8(row[c].ch, out);
        } else {
          placeAgain = AppendCellGlyph(row[c + k].ch, style, out);
        }
        const int following = wide ? c + 2 : c + k + 1;
        if (placeAgain && following < end) {
          out += "\x1B[";
          AppendNumber(following + 1, out);
          out += 'G';
        }
      }
      c += span;
    }
    out += "\x1B[0m\r\n";
  }
}

}  // namespace merlox::host
