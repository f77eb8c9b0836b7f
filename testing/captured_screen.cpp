/*
 * Turns a terminal capture with colour sequences into a grid of cells that tests can compare. The
 * constructor feeds each line to ParseLine, which applies the sequences to one running Sgr and
 * stamps each glyph with the attribute in force at that point. A wide glyph gets an empty second
 * cell, so a cell's index stays in step with its screen column. The accessors read the grid and
 * answer positions outside it with blanks or an empty row.
 */
#include "testing/captured_screen.h"

#include <locale.h>
#include <wchar.h>

#include <sstream>

#include "host/cp437.h"

namespace merlox::testing {
namespace {

// ANSI colour number to PC colour number.
const int kPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct Sgr {
  int fg = 7;
  int bg = 0;
  bool blink = false;
  bool reverse = false;
  // Reverse swaps the colours, and the background has room for three bits only: foreground 15 on 1
  // becomes 1 on 7, attribute 0x71.
  int Attr() const {
    int f = reverse ? bg : fg;
    int b = reverse ? fg & 7 : bg;
    return f | (b & 7) << 4 | (blink ? 0x80 : 0);
  }
};

// Parameters take effect from left to right, so a 0 clears only what came before it. An empty list
// is a reset too, and codes without a branch here are ignored.
void Apply(const std::vector<int>& params, Sgr& sgr) {
  if (params.empty()) sgr = Sgr{};
  for (size_t i = 0; i < params.size(); ++i) {
    int p = params[i];
    if (p == 0) sgr = Sgr{};
    else if (p == 5) sgr.blink = true;
    else if (p == 25) sgr.blink = false;
    else if (p == 7) sgr.reverse = true;
    else if (p == 27) sgr.reverse = false;
    else if (p >= 30 && p <= 37) sgr.fg = kPcColour[p - 30];
    else if (p >= 90 && p <= 97) sgr.fg = kPcColour[p - 90] + 8;
    else if (p == 39) sgr.fg = 7;
    else if (p >= 40 && p <= 47) sgr.bg = kPcColour[p - 40];
    else if (p >= 100 && p <= 107) sgr.bg = kPcColour[p - 100];
    else if (p == 49) sgr.bg = 0;
    else if ((p == 38 || p == 48) && i + 2 < params.size() && params[i + 1] == 5) {
      int n = params[i + 2];
      // Indexes 0 to 15 map like the basic colours: 9 gives 4 + 8 = 12. Higher ones count as light
      // grey.
      int pc = n < 16 ? kPcColour[n & 7] + (n & 8) : 7;
      if (p == 38) sgr.fg = pc;
      else sgr.bg = pc & 7;
      // Skips the 5 and the index, which would otherwise be read as parameters of their own, the 5
      // as blink.
      i += 2;
    }
  }
}

constexpr int kScreenCols = 80;

// The code point of one UTF-8 glyph.
uint32_t CodePointOf(const std::string& glyph) {
  const unsigned char lead = static_cast<unsigned char>(glyph[0]);
  uint32_t cp = lead >= 0xF0 ? lead & 0x07 : lead >= 0xE0 ? lead & 0x0F : lead >= 0xC0 ? lead & 0x1F : lead;
  // Each further byte adds six bits: C3 A9 gives 3, then 3 x 64 + 0x29 = 0xE9.
  for (size_t k = 1; k < glyph.size(); ++k) cp = (cp << 6) | (glyph[k] & 0x3F);
  return cp;
}

// The columns the terminal gives a character: the C library's own count, which tmux
// uses, under a UTF-8 locale of this thread only (independent of the program's table).
int TerminalWidth(uint32_t codePoint) {
  static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  // Without that locale each character counts as one column.
  if (utf8 == static_cast<locale_t>(0)) return 1;
  const locale_t before = ::uselocale(utf8);
  const int width = ::wcwidth(static_cast<wchar_t>(codePoint));
  ::uselocale(before);
  return width;
}

// One line of the capture as cells, from the colours `sgr` that the lines before it left
// (capture-pane gives a colour once, where it begins, however many lines it spans).
std::vector<ScreenCell> ParseLine(const std::string& line, Sgr& sgr) {
  std::vector<ScreenCell> cells;
  for (size_t i = 0; i < line.size();) {
    if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
      size_t end = i + 2;
      while (end < line.size() && !(line[end] >= 0x40 && line[end] <= 0x7E)) ++end;
      // Only sequences ending in 'm' change colours; others are dropped without leaving a cell.
      if (end < line.size() && line[end] == 'm') {
        std::vector<int> params;
        std::istringstream fields(line.substr(i + 2, end - i - 2));
        std::string field;
        while (std::getline(fields, field, ';')) params.push_back(field.empty() ? 0 : std::stoi(field));
        Apply(params, sgr);
      }
      // For a sequence cut off by the line's end this lies past the line, so the loop stops.
      i = end + 1;
      continue;
    }
    unsigned char lead = static_cast<unsigned char>(line[i]);
    size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    cells.push_back({line.substr(i, length), sgr.Attr()});
    // capture-pane gives a wide glyph once for its two columns.
    if (lead >= 0x80 && TerminalWidth(CodePointOf(cells.back().glyph)) == 2) {
      cells.push_back({"", sgr.Attr()});
    }
    i += length;
  }
  while (cells.size() < kScreenCols) cells.push_back({" ", 0x07});
  return cells;
}

}  // namespace

std::string Glyphs(const std::vector<ScreenCell>& cells, int col, int width) {
  std::string text;
  // Stops at the row's end, and a wide glyph's second cell adds nothing, so the text may hold
  // fewer glyphs than `width`.
  for (int c = col - 1; c < col - 1 + width && c < static_cast<int>(cells.size()); ++c) {
    text += cells[c].glyph;
  }
  return text;
}

CapturedScreen::CapturedScreen(const std::string& capture) {
  std::istringstream in(capture);
  std::string line;
  Sgr sgr;
  while (std::getline(in, line)) rows_.push_back(ParseLine(line, sgr));
}

std::vector<ScreenCell> CapturedScreen::Row(int row) const {
  return row >= 1 && row <= rows() ? rows_[row - 1] : std::vector<ScreenCell>();
}

const ScreenCell& CapturedScreen::Cell(int row, int col) const {
  // Static, because the function returns a reference that must outlive the call.
  static const ScreenCell kBlank{" ", 0x07};
  if (row < 1 || row > rows() || col < 1) return kBlank;
  const std::vector<ScreenCell>& cells = rows_[row - 1];
  return col <= static_cast<int>(cells.size()) ? cells[col - 1] : kBlank;
}

std::string CapturedScreen::Cp437Text(int row, int col, int n) const {
  std::string out;
  for (int c = col; c < col + n; ++c) {
    const std::string& glyph = Cell(row, c).glyph;
    // A wide glyph's second cell has no code point and becomes '?', which keeps the result at one
    // byte per column.
    const int code = glyph.empty() ? -1 : host::Cp437FromCodePoint(CodePointOf(glyph));
    out += static_cast<char>(code < 0 ? '?' : code);
  }
  return out;
}

std::vector<int> CapturedScreen::Attrs(int row, int col, int n) const {
  std::vector<int> out;
  for (int c = col; c < col + n; ++c) out.push_back(Cell(row, c).attr);
  return out;
}

}  // namespace merlox::testing
